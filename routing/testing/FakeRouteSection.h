// A route section from tables: elements with records, shapes and labels,
// shortcut halves, attribute lists, conditions that do not hold, transition
// texts and a speed table, for the tests of the engine route and its store.
// Also the route ends of a path over such a section, and a jam source whose
// statuses and ratios are set per directed element.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/route/JamSource.h"
#include "base/geometry/Geometry.h"
#include "routing/route/RouteEnds.h"
#include "routing/route/RouteSection.h"

namespace routing::testing {

struct FakeRouteElement {
    RouteElementRecord record;
    // Stored direction.
    std::vector<os::Point3> shape;
    RouteLabel label;
    // For travel the stored way; the other way they come reversed and
    // flipped.
    bool split = false;
    RouteElementRef first;
    RouteElementRef second;
};

class FakeRouteSection final : public RouteSection {
public:
    FakeRouteSection();

    // A plain element from node to node along the points (stored direction),
    // of the given length and cost; returns its id.
    std::int32_t addElement(std::uint32_t startNode, std::uint32_t endNode, std::vector<os::Point3> shape,
                            std::uint32_t length, std::uint32_t cost);
    // A shortcut standing for first then second (stored direction), its shape
    // theirs joined, its length and cost their sums unless given.
    std::int32_t addShortcut(RouteElementRef first, RouteElementRef second);
    FakeRouteElement& at(std::int32_t id) { return elements_.at(static_cast<std::size_t>(id)); }

    std::uint32_t elementCount() override { return static_cast<std::uint32_t>(elements_.size()); }
    bool readElement(std::int32_t id, RouteElementRecord& out) override;
    void readShape(const RouteElementRecord& element, std::vector<os::Point3>& out) override;
    void readLabel(const RouteElementRecord& element, RouteLabel& out) override;
    bool splitShortcut(const RouteElementRef& shortcut, RouteElementRef& first,
                       RouteElementRef& second) override;
    os::Rect bounds() override { return sectionBounds; }
    std::uint8_t profileMask() override { return mask; }
    void attributes(std::uint32_t profile, std::uint32_t list, std::vector<RouteAttribute>& out) override;
    bool conditionHolds(std::uint32_t condition) override { return failing.count(condition) == 0; }
    bool transitionAttributes(const RouteElementRef& from, const RouteElementRef& to,
                              ElementAttributeList& out) override;
    std::int32_t speed(std::uint32_t index) override { return speeds[index & 31u]; }
    std::uint32_t plainCost(std::uint32_t length) override { return length * plainCostPerMetre; }

    std::int32_t speeds[32];
    std::uint32_t plainCostPerMetre = 1;
    std::uint8_t mask = 1;
    os::Rect sectionBounds{-1000000, -1000000, 1000000, 1000000};
    // Attribute lists by index (profile masks as stored).
    std::map<std::uint32_t, std::vector<RouteAttribute>> lists;
    std::set<std::uint32_t> failing;
    // Texts of the transition text attribute, by (from, to) directed refs.
    std::map<std::pair<std::uint32_t, std::uint32_t>, os::String> transitionTexts;
    std::uint32_t shapeReads = 0;

private:
    std::vector<FakeRouteElement> elements_;
};

// Ends of a path that starts on element start at along metres (segment:
// the first point after the projection) and ends on element target likewise,
// entering the network at the given node ids.
RouteEnds makeEnds(FakeRouteSection& section, std::int32_t start, std::uint32_t startAlong,
                   std::int32_t startSegment, std::int32_t startNode, std::int32_t target,
                   std::uint32_t targetAlong, std::int32_t targetSegment, std::int32_t targetNode,
                   std::uint32_t weight = 1000);

class FakeJamSource final : public app::JamSource {
public:
    struct Entry {
        std::int32_t status = kNoInfo;
        std::int32_t a = 1;
        std::int32_t b = 1;
    };

    std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) override;
    bool hasInfo(std::uint32_t ref) override { return info.count(ref) != 0 || entries.count(ref) != 0; }
    std::int32_t statusForDelay(std::uint32_t delayedCost, std::uint32_t baseCost) override {
        return delayedCost > baseCost * 2 ? 1 : kFree;
    }
    void attach(app::LocationIndex*, const os::Rect&) override { ++attaches; }
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return currentStamp; }
    bool isActive(std::int32_t) override { return true; }

    std::map<std::uint32_t, Entry> entries;
    std::set<std::uint32_t> info;
    std::uint32_t currentStamp = 1;
    std::uint32_t statusCalls = 0;
    std::uint32_t attaches = 0;
};

}  // namespace routing::testing
