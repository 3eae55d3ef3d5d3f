/*
 * Keeps route elements in a vector whose index is the element id, and answers the section's
 * queries from it and from the public tables a test fills. The halves of a shortcut must be stored
 * before it, since its ends, shape, length, cost and level are all worked out from theirs. Queries
 * hand out copies, so a caller that changes a result leaves the tables as they were. Route ends
 * are made from the same elements, and the jam source looks up its answers by directed reference.
 */
#include "routing/testing/FakeRouteSection.h"

#include <algorithm>

namespace routing::testing {

FakeRouteSection::FakeRouteSection() {
    // Each index has its own value, so a result shows which one was read: 0 gives 36 and 31 gives
    // 1152. speed() masks the index, so 32 gives 36 again.
    for (std::int32_t i = 0; i < 32; ++i) speeds[i] = 36 * (i + 1);
}

// The id is the element count before the push, so ids run from 0 without gaps. The push can move
// the storage: a reference got from at() must not be kept across this call.
std::int32_t FakeRouteSection::addElement(std::uint32_t startNode, std::uint32_t endNode,
                                          std::vector<os::Point3> shape, std::uint32_t length,
                                          std::uint32_t cost) {
    FakeRouteElement e;
    e.record.id = static_cast<std::int32_t>(elements_.size());
    e.record.startNode = startNode;
    e.record.endNode = endNode;
    e.record.cost = cost;
    e.record.lengthWord = length;
    // Full detail: bounds grow by one map unit.
    e.record.levelWord = 31u << 26;
    e.shape = std::move(shape);
    elements_.push_back(std::move(e));
    return elements_.back().record.id;
}

std::int32_t FakeRouteSection::addShortcut(RouteElementRef first, RouteElementRef second) {
    std::vector<os::Point3> shape;
    std::uint32_t length = 0;
    std::uint32_t cost = 0;
    // Starts at the level addElement gives: two plain halves make a shortcut of level 30, halves
    // of levels 31 and 30 one of 29. Level 0 stays 0, where the unsigned subtraction would wrap.
    std::uint32_t level = 31;
    for (const RouteElementRef& r : {first, second}) {
        FakeRouteElement& half = at(r.id);
        std::vector<os::Point3> points = half.shape;
        if (r.forward == 0) std::reverse(points.begin(), points.end());
        // Where the halves meet, the shared point goes in once: 2 points and 3 points join to 4.
        // Ends that differ are both kept.
        if (!shape.empty() && !points.empty() && shape.back() == points.front()) shape.pop_back();
        shape.insert(shape.end(), points.begin(), points.end());
        length += half.record.length();
        cost += half.record.cost;
        level = std::min(level, half.record.level());
    }
    const FakeRouteElement& a = at(first.id);
    const FakeRouteElement& b = at(second.id);
    // A half travelled against its stored direction begins at its end node, so its nodes swap
    // roles. The ids are copied here because addElement can leave a and b dangling.
    const std::uint32_t startNode = first.forward != 0 ? a.record.startNode : a.record.endNode;
    const std::uint32_t endNode = second.forward != 0 ? b.record.endNode : b.record.startNode;
    const std::int32_t id = addElement(startNode, endNode, std::move(shape), length, cost);
    FakeRouteElement& e = at(id);
    e.record.lengthWord |= RouteElementRecord::kShortcut;
    // One level coarser than its halves.
    e.record.levelWord = (level > 0 ? level - 1 : 0) << 26;
    e.split = true;
    e.first = first;
    e.second = second;
    return id;
}

bool FakeRouteSection::readElement(std::int32_t id, RouteElementRecord& out) {
    if (id < 0 || static_cast<std::size_t>(id) >= elements_.size()) return false;
    out = elements_[static_cast<std::size_t>(id)].record;
    return true;
}

void FakeRouteSection::readShape(const RouteElementRecord& element, std::vector<os::Point3>& out) {
    ++shapeReads;
    out = at(element.id).shape;
}

void FakeRouteSection::readLabel(const RouteElementRecord& element, RouteLabel& out) {
    out = at(element.id).label;
}

bool FakeRouteSection::splitShortcut(const RouteElementRef& shortcut, RouteElementRef& first,
                                     RouteElementRef& second) {
    if (shortcut.id < 0 || static_cast<std::size_t>(shortcut.id) >= elements_.size()) return false;
    const FakeRouteElement& e = at(shortcut.id);
    if (!e.split) return false;
    if (shortcut.forward != 0) {
        first = e.first;
        second = e.second;
    } else {
        // Travelled backwards, the halves swap places and each turns round: a shortcut of {1, 4}
        // then {0, 7} comes apart as {1, 7} then {0, 4}.
        first = {static_cast<std::uint8_t>(e.second.forward != 0 ? 0 : 1), e.second.id};
        second = {static_cast<std::uint8_t>(e.first.forward != 0 ? 0 : 1), e.first.id};
    }
    return true;
}

void FakeRouteSection::attributes(std::uint32_t, std::uint32_t list, std::vector<RouteAttribute>& out) {
    out.clear();
    auto it = lists.find(list);
    if (it != lists.end()) out = it->second;
}

bool FakeRouteSection::transitionAttributes(const RouteElementRef& from, const RouteElementRef& to,
                                            ElementAttributeList& out) {
    out.clear();
    // The key is ordered and directed, so a text set for one transition is not found for the way
    // back.
    auto it = transitionTexts.find({from.directed(), to.directed()});
    if (it == transitionTexts.end()) return false;
    out.resize(1);
    out[0].push_back({0, ElementAttributes::kTransitionTextKey, it->second});
    return true;
}

RouteEnds makeEnds(FakeRouteSection& section, std::int32_t start, std::uint32_t startAlong,
                   std::int32_t startSegment, std::int32_t startNode, std::int32_t target,
                   std::uint32_t targetAlong, std::int32_t targetSegment, std::int32_t targetNode,
                   std::uint32_t weight) {
    auto candidate = [&section](std::int32_t id, std::uint32_t along, std::int32_t segment) {
        SeedCandidate c;
        const RouteElementRecord& r = section.at(id).record;
        c.element.index = static_cast<std::uint32_t>(id);
        c.element.cost = r.cost;
        c.element.startNode = r.startNode;
        c.element.endNode = r.endNode;
        c.element.lengthFlags = r.lengthWord;
        c.along = along;
        c.segment = segment;
        // The projection: along the stored shape by the share of the length.
        const std::vector<os::Point3>& shape = section.at(id).shape;
        // The projection is the midpoint of points segment - 1 and segment, clamped to the shape,
        // which needs at least one point: (0, 0) and (10, 0) with segment 1 give (5, 0). The value
        // of along matters only at 0 and at the full length, which take the end points.
        const os::Point3& a = shape[static_cast<std::size_t>(std::max(segment - 1, 0))];
        const os::Point3& b = shape[static_cast<std::size_t>(
            std::min<std::int32_t>(segment, static_cast<std::int32_t>(shape.size()) - 1))];
        c.projected = {(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
        if (along == 0) c.projected = shape.front();
        if (along == r.length()) c.projected = shape.back();
        c.query = c.projected.xy();
        return c;
    };
    RouteEnds ends;
    ends.start = candidate(start, startAlong, startSegment);
    ends.target = candidate(target, targetAlong, targetSegment);
    ends.startNode.id = static_cast<std::uint32_t>(startNode);
    ends.targetNode.id = static_cast<std::uint32_t>(targetNode);
    ends.weight = weight;
    return ends;
}

std::int32_t FakeJamSource::status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) {
    ++statusCalls;
    auto it = entries.find(ref);
    // An unlisted reference leaves a and b as the caller set them, though the call has been
    // counted.
    if (it == entries.end()) return kNoInfo;
    a = it->second.a;
    b = it->second.b;
    return it->second.status;
}

}  // namespace routing::testing
