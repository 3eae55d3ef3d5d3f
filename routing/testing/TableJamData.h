// Routing jam data held in tables, for tests of what follows jams: factors
// by directed edge (edge x 2 + direction), a threshold level, levels by
// element and class offsets; the two queries answer numbers made of their
// arguments, so that a test sees what was asked.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "routing/multimap/mapgraphs/CostAdjusters.h"

namespace routing::testing {

struct TableJamFactor {
    std::int32_t kind = multimap::kJamKindNone;
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
};

class TableJamData final : public multimap::RoutingJamData {
public:
    std::int32_t jamFactor(std::uint32_t directedEdge, std::int32_t& numerator,
                           std::int32_t& denominator) override {
        const auto it = factors.find(directedEdge);
        if (it == factors.end()) return multimap::kJamKindNone;
        numerator = it->second.numerator;
        denominator = it->second.denominator;
        return it->second.kind;
    }
    void stamp(std::uint32_t& out) override { out = stampValue; }
    bool thresholdLevel(std::uint32_t& level) override {
        if (!threshold) return false;
        level = *threshold;
        return true;
    }
    bool elementLevel(std::uint32_t element, std::uint32_t& level, std::uint32_t) override {
        const auto it = levels.find(element);
        if (it == levels.end()) return false;
        level = it->second;
        return true;
    }
    bool levelOffset(std::uint32_t b, std::int8_t& offset) override {
        const auto it = offsets.find(b);
        if (it == offsets.end()) return false;
        offset = it->second;
        return true;
    }
    std::int32_t query(std::int32_t a, std::int32_t b) override { return a * 100 + b; }
    std::int32_t queryForMap(std::int32_t map, std::int32_t a, std::int32_t b, std::int32_t c) override {
        return map * 1000 + a * 100 + b * 10 + c;
    }
    bool check() override { return true; }

    std::map<std::uint32_t, TableJamFactor> factors;
    std::optional<std::uint32_t> threshold;
    std::map<std::uint32_t, std::uint32_t> levels;
    std::map<std::uint32_t, std::int8_t> offsets;
    std::uint32_t stampValue = 0;
};

}  // namespace routing::testing
