// A map for the TMC stores and views: location n leads to n + 1 in direction
// 0 and to n - 1 in direction 1, and every location has a point of its own
// in each direction.  A chain walks as the atlas's does: the primary
// location, one more per extent, and the location the walk ends on.
#pragma once

#include <cstdint>
#include <vector>

#include "services/traffic/tmc/TmcStore.h"

namespace services::traffic::testing {

class FakeTmcMap : public TmcMapLocations {
public:
    bool open = true;
    std::uint32_t stamp = 1;
    // The most locations a chain has beyond its first.
    std::uint32_t chainLimit = 99;
    std::uint32_t lastTable = 0;
    std::int32_t chainCalls = 0;

    static os::Point pointOf(std::uint16_t code, std::uint32_t direction) {
        return {std::int32_t{code} * 1000 + static_cast<std::int32_t>(direction) * 10,
                std::int32_t{code} * 100 + 1};
    }

    bool mapOpen() override { return open; }
    std::uint32_t mapStamp() override { return stamp; }
    void chain(std::uint32_t word, std::uint32_t table, std::uint32_t extent,
               std::vector<std::uint16_t>& out) override {
        ++chainCalls;
        lastTable = table;
        out.clear();
        const auto code = static_cast<std::int32_t>(word & 0xFFFF);
        const std::int32_t step = (word >> 16) != 0 ? -1 : 1;
        const std::uint32_t steps = extent + 1 < chainLimit ? extent + 1 : chainLimit;
        for (std::uint32_t i = 0; i <= steps; ++i)
            out.push_back(static_cast<std::uint16_t>(code + step * static_cast<std::int32_t>(i)));
    }
    os::Point point(std::uint32_t table, std::uint16_t code, std::uint32_t direction) override {
        lastTable = table;
        return pointOf(code, direction);
    }
};

}  // namespace services::traffic::testing
