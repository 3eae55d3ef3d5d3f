// A fuzz seed in the layout of routing/testing/GraphImageFuzzInput.h: the
// placement byte, as many zero bytes as it places the image behind, then the
// graph image the map file writer makes of the description.
#pragma once

#include <cstdint>
#include <vector>

#include "mapwriter/RoutingGraphFileWriter.h"

namespace routing::testing {

inline std::vector<std::uint8_t> graphImageSeed(const map::writer::RoutingGraphFileDescription& d,
                                                std::uint8_t place = 0) {
    std::vector<std::uint8_t> bytes{place};
    bytes.insert(bytes.end(), place & 3, 0);
    const std::vector<std::uint8_t> image = map::writer::writeRoutingGraphFile(d).bytes;
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
}

}  // namespace routing::testing
