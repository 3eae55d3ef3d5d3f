// Route calculation reads the program's traffic sources through the jam
// source of the routing seam: TrafficJamSource stands over a combined
// traffic source and hands out, map by map, a jam source over that map's
// traffic source.  Both speak the same jam classes (3 free, 4 closed, 5 no
// information, lower ones slower traffic); a ratio a / b a source gives
// scales a free-road time or cost.
#pragma once

#include <cstdint>
#include <memory>

#include "routing/multimap/routes/MapRoute.h"

namespace app {
class TrafficSource;
}

namespace routing::multimap {

// The jam status of a traffic source's jam class: classes outside the
// range of jam classes are taken as no information.
std::int32_t jamStatusOfTrafficClass(std::int32_t trafficClass);

// The jams of one map: its traffic source is asked with the map-local
// directed element references of the route calculation.
class TrafficMapJamSource final : public app::JamSource {
public:
    explicit TrafficMapJamSource(std::unique_ptr<app::TrafficSource> source);
    ~TrafficMapJamSource() override;

    std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) override;
    bool hasInfo(std::uint32_t ref) override;
    // The class of the speed ratio base / delayed, as the source sorts it.
    std::int32_t statusForDelay(std::uint32_t delayedCost, std::uint32_t baseCost) override;
    void attach(app::LocationIndex* index, const os::Rect& area) override;
    bool coverage(os::Rect& out) override;
    std::uint32_t stamp() override;
    bool isActive(std::int32_t what) override;

    app::TrafficSource& source() { return *source_; }

private:
    std::unique_ptr<app::TrafficSource> source_;
};

class TrafficJamSource final : public MultiMapJamSource {
public:
    // combined is not owned and must outlive the jam source.
    explicit TrafficJamSource(app::TrafficSource& combined) : combined_(combined) {}

    // Over the combined source's map source for the map, made for kind (the
    // weights, the drawing or the times); null when no source has data for
    // the map.
    std::unique_ptr<app::JamSource> forMap(std::int32_t mapNumber, std::int32_t kind,
                                           float speedKmh) override;

    // A reference of no map in particular: nothing is known of it.
    std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) override;
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t delayedCost, std::uint32_t baseCost) override;
    void attach(app::LocationIndex* index, const os::Rect& area) override;
    bool coverage(os::Rect& out) override;
    std::uint32_t stamp() override;
    bool isActive(std::int32_t what) override;

    app::TrafficSource& combined() { return combined_; }

private:
    app::TrafficSource& combined_;
};

}  // namespace routing::multimap
