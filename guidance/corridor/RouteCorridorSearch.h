// Objects of a search request along the roads ahead, handed out one at a
// time, nearest along the walk first, each with its driving distance,
// bearing and road path.  A time budget per call keeps a caller on the
// application thread responsive: it may get null with timedOut() set and
// go on later.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/Geometry.h"
#include "guidance/corridor/CorridorAtlas.h"
#include "guidance/corridor/CorridorQueue.h"

namespace map {
struct SearchRequest;
}

namespace guidance {

// The road ahead as the search takes it: the elements in driving order.
struct CorridorPath {
    // The items of the continuation ahead; the second is the first element
    // of the route when there are two or more.
    std::vector<std::int32_t> continuation;
    std::vector<std::int32_t> elements;
};

class RouteCorridorSearch final : private CorridorCallbacks {
public:
    static constexpr std::int32_t kWidth = 1000;
    static constexpr std::uint32_t kNoBudget = ~0u;

    // Null without an atlas.  The first result is ready (or the first
    // budget spent) on return.  budgetMs -1: no budget.
    static std::unique_ptr<RouteCorridorSearch> create(CorridorAtlas* atlas, const app::RouteOptions& options,
                                                       os::Point start, os::Point origin,
                                                       const os::Rect& area, const CorridorPath& path,
                                                       const map::SearchRequest& request,
                                                       std::int32_t budgetMs);
    ~RouteCorridorSearch() override;
    RouteCorridorSearch(const RouteCorridorSearch&) = delete;
    RouteCorridorSearch& operator=(const RouteCorridorSearch&) = delete;

    // The current result, null when none is ready (see timedOut) or none is left.
    const CorridorResult* current();
    // Drops the current result and answers the next.
    const CorridorResult* next();
    bool timedOut() const { return timedOut_; }

    const std::vector<std::int32_t>& routeElements() const { return routeElements_; }
    std::int32_t originElement() const { return originElement_; }

private:
    RouteCorridorSearch(CorridorAtlas& atlas, const app::RouteOptions& options, os::Point start,
                        os::Point origin, const os::Rect& area, const CorridorPath& path,
                        const map::SearchRequest& request, std::int32_t budgetMs);

    bool onSegment(const CorridorSegment& segment) override;
    bool isRouteElement(std::int32_t elementId) override;
    std::int32_t width() override { return width_; }

    void step();
    bool overBudget(std::uint32_t start) const;
    void advanceAlongRoute();

    CorridorAtlas& atlas_;
    CorridorSegment segment_;
    std::unique_ptr<CorridorWalker> walker_;
    std::unordered_map<std::int32_t, std::uint32_t> routeIndex_;
    std::vector<std::int32_t> routeElements_;
    std::int32_t currentElement_ = -1;
    std::int32_t originElement_ = -1;
    std::int32_t remaining_ = 0;
    std::int32_t width_ = kWidth;
    std::uint32_t budget_ = kNoBudget;
    bool timedOut_ = false;
    std::unique_ptr<CorridorQueue> queue_;
    app::RouteOptions options_;
};

}  // namespace guidance
