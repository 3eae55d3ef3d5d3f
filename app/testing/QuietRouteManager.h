// A route manager without a route that does nothing it is asked; tests
// override what they look at.
#pragma once

#include <cstdint>
#include <memory>

#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"

namespace app::testing {

// Commands change nothing a later query could show: after startCalculation or routeToPoint,
// hasRoute still answers false.
class QuietRouteManager : public RouteManagerSeam {
public:
    bool hasRoute() override { return false; }
    float getRouteLength() override { return 0; }
    // The caller owns a fresh iterator, not a null pointer, so a loop that tests isValid first
    // simply runs zero times. The argument makes no difference.
    std::unique_ptr<RouteIterator> getRouteIterator3(std::int32_t) override {
        return std::make_unique<NoPoints>();
    }
    // False comes with the output left as it was, so the caller must not read the point.
    bool getPendingPoint(RoutePlanPoint&) override { return false; }
    bool firstRoutePoint(double[2]) override { return false; }
    std::uint32_t distanceOffset() override { return 0; }
    // The listener is not kept, so nothing is reported to it from here.
    void addListener(RouteManagerListener*) override {}
    void removeListener(RouteManagerListener*) override {}
    void startCalculation(const RoutePlanPoint&) override {}
    void routeToPoint(const RoutePlanPoint&) override {}
    void clearRoute() override {}
    void clearHolderFlag() override {}
    void repeatPrompt() override {}
    void setLanguage(std::uint16_t) override {}
    void setJamsOptions(bool, bool, bool) override {}

private:
    class NoPoints final : public RouteIterator {
    public:
        bool isValid() const override { return false; }
        // Refers to the iterator's own record, so the reference ends with the iterator.
        const RoutePointRecord& current() const override { return none_; }
        void advance() override {}

    private:
        RoutePointRecord none_;
    };
};

}  // namespace app::testing
