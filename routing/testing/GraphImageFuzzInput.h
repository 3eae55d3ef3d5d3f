// The input layout of the fuzz targets over routing graph images, so that
// one corpus layout serves every target that reads these images: one byte
// whose low 2 bits place the image in the map bytes, then the map bytes; the
// routable maps 0 to 3 are the identities of graph slots 0 to 3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/MapExceptions.h"
#include "map/testing/BorrowedSource.h"
#include "routing/graph/TGraphFile.h"

namespace routing::testing {

inline std::uint32_t graphImageWordAt(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

// Runs f; a map format error ends it quietly, as the readers' way of
// refusing an image.
template <class F>
void tolerateFormatErrors(F&& f) {
    try {
        f();
    } catch (const map::MapFormatException&) {
    }
}

class GraphImageFuzzInput {
public:
    static constexpr std::size_t kPrefix = 1;
    static constexpr std::size_t kIdentities = 2120;

    // Inputs shorter than the placement byte give an input without bytes.
    GraphImageFuzzInput(const std::uint8_t* data, std::size_t size)
        : offset_(size < kPrefix ? 0 : data[0] & 3),
          bytes_(size < kPrefix ? data : data + kPrefix),
          length_(size < kPrefix ? 0 : size - kPrefix),
          source_(bytes_, length_) {
        for (std::size_t s = 0; s < 4; ++s) {
            const std::size_t at = offset_ + kIdentities + 8 * s;
            if (at + 8 > length_) break;
            const std::uint8_t* e = bytes_ + at;
            maps_.push_back({static_cast<std::int32_t>(graphImageWordAt(e + 4)),
                             static_cast<std::uint16_t>(e[0] | e[1] << 8), e[2], e[3],
                             map::RoutableMap::kRoutableType, map::RoutableMap::kRoutableFlag});
        }
        for (const map::RoutableMap& m : maps_) list_.push_back(&m);
    }
    GraphImageFuzzInput(const GraphImageFuzzInput&) = delete;
    GraphImageFuzzInput& operator=(const GraphImageFuzzInput&) = delete;

    bool empty() const { return length_ == 0; }
    // Reads the image's header into graph, which reads through this input
    // afterwards: the input must outlive it.  False on a map format error.
    bool readHeader(TGraphFile& graph) {
        try {
            graph.readHeader(source_, offset_, list_);
        } catch (const map::MapFormatException&) {
            return false;
        }
        return true;
    }

    std::uint64_t offset() const { return offset_; }
    const std::uint8_t* bytes() const { return bytes_; }
    std::size_t length() const { return length_; }
    const map::RoutableMapList& maps() const { return list_; }

private:
    std::uint64_t offset_;
    const std::uint8_t* bytes_;
    std::size_t length_;
    map::testing::BorrowedSource source_;
    std::vector<map::RoutableMap> maps_;
    map::RoutableMapList list_;
};

}  // namespace routing::testing
