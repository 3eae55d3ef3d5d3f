// File names from a skin package, as the skin's index reads them: any name
// is either refused or read into a lane whose picture has a place in the
// lane block and whose own name reads back into it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/route/LaneImages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t units = size / 2;
    std::vector<char16_t> text(units + 1);
    if (units) std::memcpy(text.data(), data, units * 2);
    const os::String name(text.data(), static_cast<std::uint32_t>(units));
    app::LaneDescriptor lane;
    if (!app::parseLaneImageName(name, lane)) return 0;
    const std::uint8_t direction = lane.ours & app::LaneDescriptor::kDirections;
    if (lane.mask == 0 || (lane.mask & app::LaneDescriptor::kNoRoute) != 0) std::abort();
    if ((direction & (direction - 1)) != 0 || (direction & ~lane.mask) != 0) std::abort();
    const std::int32_t id = app::laneImageId(lane, true);
    if (id < 0 || id >= 3072) std::abort();
    app::LaneDescriptor again;
    if (!app::parseLaneImageName(app::laneImageName(lane, true), again) || !(again == lane)) std::abort();
    return 0;
}
