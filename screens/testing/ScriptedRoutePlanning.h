// A route planner whose state, limit and alternatives a test sets, for the
// route alternatives screen and its widgets; announce tells the listeners of
// a new state as the planner does.  Routes are the test's and stay its own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/route/RouteRecords.h"
#include "base/geometry/Geometry.h"
#include "base/threads/EventDispatcher.h"
#include "guidance/planning/RouteCalcModule.h"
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
    void alternativeNodes(std::uint32_t index, std::vector<os::Point>& out) override {
        out = index < alternatives.size() && index < nodes.size() ? nodes[index] : std::vector<os::Point>();
    }
    bool alternativeBounds(std::uint32_t index, os::Rect& out) override {
        std::vector<os::Point> of;
        alternativeNodes(index, of);
        if (of.empty()) return false;
        out = os::Rect();
        for (const os::Point& p : of) out.extendByPoint(p);
        return true;
    }
    void planPoints(std::vector<os::Point>& out) override { out = plan; }
    bool pendingStart(app::RoutePlanPoint& out) override {
        if (!start) return false;
        out = *start;
        return true;
    }
    os::EventDispatcher& events() override { return events_; }
    void setScreen(const void* s) override { screen = s; }
    bool canAvoidHighways() override { return highways; }

    // The state changes and the listeners hear of it.
    void announce(std::int32_t s) {
        state = s;
        guidance::RouteCalcStateEvent event(s);
        events_.dispatch(event);
    }

    std::int32_t state = kCalculating;
    std::int32_t limit = 3;
    std::vector<Alternative> alternatives;
    // The positions of each alternative's route nodes, by alternative; their
    // bounds are the route's.
    std::vector<std::vector<os::Point>> nodes;
    const void* screen = nullptr;
    bool highways = false;
    std::vector<os::Point> plan;
    std::optional<app::RoutePlanPoint> start;

private:
    os::EventDispatcher events_;
};

}  // namespace screens::testing
