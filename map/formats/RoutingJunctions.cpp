// What route guidance asks of a junction between two consecutive edges of a
// route: whether the turn is allowed, its two junction values, the
// signposts and lane signs standing there, and which lanes lead on.
#include "map/formats/RoutingVectorMap.h"

namespace map {

namespace {

// Directed id d is edge d / 2; even ids travel it the stored way.
EdgeReference referenceOf(std::uint32_t directed) {
    // Id 6 becomes edge 3 with the flag at 1, id 7 the same edge with 0.
    return {static_cast<std::uint8_t>((directed & 1u) == 0 ? 1 : 0), directed >> 1};
}

// Lane items with these values carry nothing a driver is shown.
bool isShownLane(std::uint16_t value) { return value != 0x3006 && value != 0x6000; }

}  // namespace

// A turn counts as allowed unless junction data refuses it: with no road section or no entry for
// the pair, the result is true and both values stay 0.
bool RoutingVectorMap::turnInfo(std::uint32_t from, std::uint32_t to, std::uint8_t& first,
                                std::uint8_t& second, const app::RouteOptions* parameters) {
    first = 0;
    second = 0;
    if (!roadSection_) return true;
    roadSection_->apply(parameters);
    JunctionInfo info;
    if (!roadSection_->junctionInfo(referenceOf(from), referenceOf(to), info)) return true;
    first = info.values[0];
    second = info.values[1];
    // A first value of 0 refuses the turn only when flag is set, so a pair that has signposts but
    // no values stays allowed. Values 0 and 4 refuse and still hand back the 4; 9 and 0 allow.
    return !(info.flag != 0 && first == 0);
}

// Appends to list and returns its whole length, not the number added: one entry already there plus
// two shown groups gives 3.
std::uint32_t RoutingVectorMap::junctionSignposts(std::uint32_t from, std::uint32_t to,
                                                  std::vector<SignpostItem>& list) {
    if (!roadSection_) return static_cast<std::uint32_t>(list.size());
    JunctionInfo info;
    if (!roadSection_->junctionInfo(referenceOf(from), referenceOf(to), info) || info.groups.empty())
        return static_cast<std::uint32_t>(list.size());
    for (const SignpostGroup& group : info.groups) {
        SignpostItem item;
        item.texts = group.texts;
        for (const LaneItem& lane : group.lanes) {
            if (!isShownLane(lane.value)) continue;
            // Kind keeps its low 8 bits and distance its low 16, so a distance of 70000 is stored
            // as 4464.
            item.lanes.push_back({static_cast<std::uint8_t>(lane.kind & 0xFFu), lane.value,
                                  static_cast<std::uint16_t>(lane.distance & 0xFFFFu), lane.text});
        }
        // A group with no texts whose lanes were all skipped would leave a blank signpost, so it
        // is dropped.
        if (!item.texts.empty() || !item.lanes.empty()) list.push_back(std::move(item));
    }
    return static_cast<std::uint32_t>(list.size());
}

// Whenever this returns false, out holds its defaults.
bool RoutingVectorMap::turnLanes(std::uint32_t from, std::uint32_t to, TurnLanes& out) {
    out = {};
    // Shifting off the direction bit gives the edge index: with four edges, id 7 passes and id 8
    // does not.
    if (!roadSection_ || (from >> 1) >= roadSection_->edgeCount() || (to >> 1) >= roadSection_->edgeCount())
        return false;
    JunctionInfo info;
    if (!roadSection_->junctionInfo(referenceOf(from), referenceOf(to), info)) return false;
    // The same test by which turnInfo refuses a turn.
    if (info.flag != 0 && info.values[0] == 0) return false;
    bool connected = false;
    for (const SignpostGroup& group : info.groups)
        for (const LaneItem& lane : group.lanes) {
            // One value packs both sides of the junction: 0x0203 gives 3 for the from edge and 2
            // for the to edge.
            const auto low = static_cast<std::uint8_t>(lane.value & 0xFFu);
            const auto high = static_cast<std::uint8_t>(lane.value >> 8);
            if (lane.kind == kLaneConnectionKind) {
                out.fromLanes = low;
                out.toLanes = high;
                connected = true;
            } else if (lane.kind == kLaneCountKind) {
                out.fromCount = low;
                out.toCount = high;
            }
        }
    // Counts may have been filled in without a connection item; they are cleared rather than
    // returned half complete.
    if (!connected) out = {};
    return connected;
}

std::int32_t RoutingVectorMap::getEdgePair(std::int32_t a, std::int32_t b, std::uint8_t& out1,
                                           std::uint8_t& out2, std::int32_t) {
    return turnInfo(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), out1, out2, nullptr) ? 1
                                                                                                       : 0;
}

// The list starts empty, so the total is just the signposts shown for this pair, 0 if there are
// none.
std::int32_t RoutingVectorMap::connectElements(std::int32_t a, std::int32_t b, std::int32_t) {
    std::vector<SignpostItem> items;
    return static_cast<std::int32_t>(
        junctionSignposts(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), items));
}

}  // namespace map
