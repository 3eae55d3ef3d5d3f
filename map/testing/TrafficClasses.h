// A traffic provider for the drawing tests: the traffic class of each
// direction id a test sets (none for the others), and the ids asked for.
// The path search's questions find no traffic data.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "map/sections/TrafficProvider.h"

namespace map::testing {

class TrafficClasses : public TrafficProvider {
public:
    std::map<std::uint32_t, std::int32_t> classes;
    std::vector<std::uint32_t> asked;

    std::int32_t classOf(std::uint32_t directionId) override {
        asked.push_back(directionId);
        const auto it = classes.find(directionId);
        return it == classes.end() ? kNoData : it->second;
    }
    bool hasCapability(std::uint32_t) override { return false; }
    bool hasData(const EdgeCostEvaluator&) override { return false; }
    std::int32_t valueState(std::uint32_t, std::int32_t& s, std::int32_t& r) override {
        s = r = 0;
        return kNoData;
    }
    void costRecord(std::uint32_t, TrafficCostRecord& out) override { out = {}; }
    void setLocationTable(TmcLocationTable*, const os::Rect&) override {}
    std::int32_t jamLevel(std::uint32_t) override { return 0; }
    std::int32_t jamRecord(std::uint32_t, std::array<std::uint32_t, 4>& out) override {
        out = {};
        return 0;
    }
    std::int32_t dataVersion() override { return 0; }
};

}  // namespace map::testing
