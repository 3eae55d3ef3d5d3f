/*
 * Answers a route's questions about the road graph from one shared graph section, translating its
 * edge records, composite edges, class entries and junction data into the route's own types. Ids
 * and directions pass through unchanged, so an element id is the section's edge index.
 * readElement() checks an id against the edge count, and the other methods expect an id that
 * passed there. Edge reads hand in a local record as working space, so what they return is used up
 * before the method ends.
 */
#include "routing/route/RouteSection.h"

#include <algorithm>

#include "base/datetime/DateTime.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/RoutingProfileSection.h"
#include "routing/graph/SharedGraphSection.h"

namespace routing {

RouteSection::~RouteSection() = default;

// Kind 3 matches codes 8 to 15 and gives bits 18 to 25; kind 0 matches the odd codes and gives
// bits 11, 13 and so on to 25.
std::uint32_t RouteSection::featureBits(std::uint32_t kind) {
    if (kind > 3) return 0;
    std::uint32_t bits = 0;
    for (std::uint32_t code = 0; code < 16; ++code) {
        if ((code & (1u << kind)) != 0) bits |= 1u << (10 + code);
    }
    return bits;
}

// Takes over the caller's reference: none is added here, and the destructor releases one.
MapRouteSection::MapRouteSection(SharedGraphSection* section, std::uint8_t profileMask,
                                 std::shared_ptr<void> keepAlive)
    : section_(section), profileMask_(profileMask), keepAlive_(std::move(keepAlive)) {}

// The body runs before the members are destroyed, so keepAlive_ still holds what the section reads
// from while it is released.
MapRouteSection::~MapRouteSection() { SharedGraphSection::release(section_); }

std::uint32_t MapRouteSection::elementCount() { return section_->edgeCount(); }

bool MapRouteSection::readElement(std::int32_t id, RouteElementRecord& out) {
    if (id < 0 || static_cast<std::uint32_t>(id) >= section_->edgeCount()) return false;
    map::EdgeRecord edge;
    const map::EdgeRecord& e = section_->readEdgeVirtual(static_cast<std::uint32_t>(id), edge, nullptr);
    out.id = id;
    out.startNode = e.nodeA;
    out.endNode = e.nodeB;
    // A negative cost becomes the largest value, so the element does not look cheap. Adding to
    // that value would wrap.
    out.cost = e.cost < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.cost);
    out.lengthWord = e.flags & (RouteElementRecord::kLengthMask | RouteElementRecord::kTimedAttributes |
                                map::EdgeRecord::kForward | map::EdgeRecord::kBackward);
    // The shortcut bit is not copied from the flags but set here for both composite forms.
    if (e.isNewerComposite() || e.isOlderComposite()) out.lengthWord |= RouteElementRecord::kShortcut;
    out.classWord = e.classWords[0];
    out.attributeWord = e.classWords[2];
    // The section's coordinate precision is the element's detail level.
    out.levelWord = e.nodeWord & (31u << 26);
    out.featureSummary = e.accessMask;
    return true;
}

void MapRouteSection::readShape(const RouteElementRecord& element, std::vector<os::Point3>& out) {
    // Emptied first, so a negative id leaves no points of an earlier element behind.
    out.clear();
    if (element.id < 0) return;
    map::EdgeRecord edge;
    const map::EdgeRecord& e =
        section_->readEdgeVirtual(static_cast<std::uint32_t>(element.id), edge, nullptr);
    section_->edgePolyline3D(e, out);
}

void MapRouteSection::readLabel(const RouteElementRecord& element, RouteLabel& out) {
    out = RouteLabel();
    if (element.id < 0) return;
    map::EdgeRecord edge;
    const map::EdgeRecord& e =
        section_->readEdgeVirtual(static_cast<std::uint32_t>(element.id), edge, nullptr);
    map::EdgeInfo info;
    section_->edgeInfo(e, info);
    out.kind = info.attribute;
    out.name = info.nameAText;
    out.second = info.nameBText;
}

bool MapRouteSection::splitShortcut(const RouteElementRef& shortcut, RouteElementRef& first,
                                    RouteElementRef& second) {
    if (shortcut.id < 0) return false;
    map::EdgeReference a;
    map::EdgeReference b;
    if (!section_->splitCompositeEdge({shortcut.forward, static_cast<std::uint32_t>(shortcut.id)}, a, b)) {
        return false;
    }
    // Written once the split has succeeded; on false both halves keep their old values.
    first = {a.direction, static_cast<std::int32_t>(a.edge)};
    second = {b.direction, static_cast<std::int32_t>(b.edge)};
    return true;
}

os::Rect MapRouteSection::bounds() {
    os::Rect r;
    section_->bounds(r);
    return r;
}

void MapRouteSection::attributes(std::uint32_t profile, std::uint32_t list,
                                 std::vector<RouteAttribute>& out) {
    out.clear();
    std::uint32_t count = 0;
    const map::ClassEntry* first = section_->classEntry(profile, list, count);
    if (first == nullptr) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A class entry holds its number in b (minutes, as a rule's penalty
        // does), the profiles it applies to in value and its condition group
        // in extra.
        out.push_back({first[i].kind, first[i].b, first[i].value, first[i].extra});
    }
}

bool MapRouteSection::conditionHolds(std::uint32_t condition) {
    // The time is taken anew at each call, so an answer should not be kept for later.
    return section_->conditionGroupMatches(condition, os::DateTime(false));
}

bool MapRouteSection::transitionAttributes(const RouteElementRef& from, const RouteElementRef& to,
                                           ElementAttributeList& out) {
    out.clear();
    if (from.id < 0 || to.id < 0) return false;
    map::JunctionInfo info;
    if (!section_->junctionInfo({from.forward, static_cast<std::uint32_t>(from.id)},
                                {to.forward, static_cast<std::uint32_t>(to.id)}, info)) {
        return false;
    }
    for (const map::SignpostGroup& group : info.groups) {
        // A signpost group without lanes still gives a group, so true does not promise an
        // attribute.
        ElementAttributeGroup attributes;
        for (const map::LaneItem& item : group.lanes)
            attributes.push_back({item.value, item.kind, item.text});
        out.push_back(std::move(attributes));
    }
    return !out.empty();
}

// The mask keeps the index inside the 32 entries: 35 reads entry 3.
std::int32_t MapRouteSection::speed(std::uint32_t index) { return section_->profile().speeds[index & 31u]; }

std::uint32_t MapRouteSection::plainCost(std::uint32_t length) {
    const map::RoutingProfileState state(0, section_->profile());
    const std::int32_t cost = state.edgeCost(length, 0, {});
    // A negative cost gets the same mark as in readElement().
    return cost < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cost);
}

}  // namespace routing
