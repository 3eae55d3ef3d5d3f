// A route planner whose state, limit and alternatives a test sets, for the
// pieces of the route alternatives screen.  Routes are the test's and stay
// its own.
#pragma once

#include <cstdint>
#include <vector>

#include "app/route/RouteRecords.h"
#include "base/geometry/Geometry.h"
#include "base/threads/EventDispatcher.h"
#include "guidance/route/Route.h"
#include "screens/dialogs/route/RoutePlanning.h"

namespace screens::testing {

class ScriptedRoutePlanning final : public RoutePlanning {
public:
    struct Alternative {
        guidance::RouteBase* route = nullptr;
        std::int32_t length = 0;
        std::int32_t seconds = 0;
        std::uint32_t features = 0;
    };

    std::int32_t planningState() override { return state; }
    std::int32_t alternativeLimit() override { return limit; }
    std::uint32_t alternativeCount() override { return static_cast<std::uint32_t>(alternatives.size()); }
    guidance::RouteBase* alternativeRoute(std::uint32_t index) override {
        return index < alternatives.size() ? alternatives[index].route : nullptr;
    }
    std::int32_t alternativeLength(std::uint32_t index) override {
        return index < alternatives.size() ? alternatives[index].length : 0;
    }
    std::int32_t alternativeSeconds(std::uint32_t index) override {
        return index < alternatives.size() ? alternatives[index].seconds : -1;
    }
    std::uint32_t alternativeFeatures(std::uint32_t index) override {
        return index < alternatives.size() ? alternatives[index].features : 0;
    }
    void alternativeNodes(std::uint32_t, std::vector<os::Point>& out) override { out.clear(); }
    bool alternativeBounds(std::uint32_t, os::Rect&) override { return false; }
    void planPoints(std::vector<os::Point>& out) override { out.clear(); }
    bool pendingStart(app::RoutePlanPoint&) override { return false; }
    os::EventDispatcher& events() override { return events_; }
    void setScreen(const void* s) override { screen = s; }
    bool canAvoidHighways() override { return highways; }

    std::int32_t state = kCalculating;
    std::int32_t limit = 3;
    std::vector<Alternative> alternatives;
    const void* screen = nullptr;
    bool highways = false;

private:
    os::EventDispatcher events_;
};

}  // namespace screens::testing
