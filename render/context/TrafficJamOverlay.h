// The jams of the program's traffic sources as a frame draws them: for
// each map of the atlas that a frame draws, the combined source's map
// source for the drawing, whose levels become the traffic classes of the
// map's road directions beside which side lines are drawn.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "map/sections/TrafficProvider.h"
#include "render/context/RoadFrameState.h"

namespace app {
class TrafficSource;
}

namespace render {

// The traffic classes of one map: the levels its source's jam layer hands
// over for the area drawn first, and for the directions it does not list
// the source's own jam class.  Direction ids are the routing graph's
// directed element references.
class TrafficLevelProvider final : public map::TrafficProvider {
public:
    TrafficLevelProvider(std::unique_ptr<app::TrafficSource> source, const os::Rect& area);
    ~TrafficLevelProvider() override;

    std::int32_t classOf(std::uint32_t directionId) override;

    // What a road query would read of the same source: its jam classes,
    // with the speed ratio a / b as the speeds r (free) and s (with
    // traffic).
    std::int32_t jamLevel(std::uint32_t element) override;
    std::int32_t jamRecord(std::uint32_t element, std::array<std::uint32_t, 4>& out) override;
    std::int32_t dataVersion() override;
    bool hasCapability(std::uint32_t capability) override;
    bool hasData(const map::EdgeCostEvaluator& evaluator) override;
    std::int32_t valueState(std::uint32_t value, std::int32_t& s, std::int32_t& r) override;
    // The source adds nothing to a search's costs by record.
    void costRecord(std::uint32_t requestMask, map::TrafficCostRecord& out) override;
    // The map's location table is the map layer's type; the sources read
    // theirs through their own road data, which a drawing has none of.
    void setLocationTable(map::TmcLocationTable*, const os::Rect&) override {}

    // The number of levels the jam layer handed over.
    std::uint32_t listedLevels() const { return static_cast<std::uint32_t>(classes_.size()); }

private:
    std::int32_t sourceClass(std::uint32_t element, std::int32_t& a, std::int32_t& b);

    std::unique_ptr<app::TrafficSource> source_;
    std::unordered_map<std::uint32_t, std::int32_t> classes_;
};

class TrafficJamOverlay final : public JamOverlay {
public:
    // combined is not owned and must outlive the overlay.
    explicit TrafficJamOverlay(app::TrafficSource& combined) : combined_(combined) {}
    ~TrafficJamOverlay() override;

    bool animatesChevrons() const override { return false; }
    // Forgets the maps of the frame before.
    void prepareFrame(map::Map& atlas) override;
    // Made on the first question of a frame for the map and kept for it.
    map::TrafficProvider* sideLines(std::int32_t mapNumber, const os::Rect& area) override;

private:
    app::TrafficSource& combined_;
    // Null where the map has no traffic.
    std::map<std::int32_t, std::unique_ptr<TrafficLevelProvider>> maps_;
};

}  // namespace render
