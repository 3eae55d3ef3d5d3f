// Every lane the lane guidance can describe, for the tests that check that
// each has a picture of its own in the skin.
#pragma once

#include <cstdint>
#include <vector>

#include "app/route/RouteRecords.h"

namespace app::testing {

// A lane and the variant the lanes gauge asks for: the route's where the
// route takes one of the lane's directions, the plain one otherwise.
struct LanePicture {
    LaneDescriptor lane;
    bool withRoute = false;
};

// Each mask without a route, with the route off the lane, and with the
// route taking each of the lane's directions.
inline std::vector<LanePicture> describableLanePictures() {
    std::vector<LanePicture> pictures;
    for (int mask = 1; mask <= LaneDescriptor::kDirections; ++mask) {
        const auto m = static_cast<std::uint8_t>(mask);
        pictures.push_back({{m, LaneDescriptor::kNoRoute}, false});
        pictures.push_back({{m, 0}, false});
        for (int bit = 0; bit < 7; ++bit)
            if ((mask & (1 << bit)) != 0)
                pictures.push_back({{m, static_cast<std::uint8_t>(1 << bit)}, true});
    }
    return pictures;
}

}  // namespace app::testing
