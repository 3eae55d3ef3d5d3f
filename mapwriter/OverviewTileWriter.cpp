#include "mapwriter/OverviewTileWriter.h"

#include <stdexcept>
#include <utility>

namespace map::writer {

namespace {

using Keys = OverviewTileKeyLayout;

// The one road class of a tile's edges: a road open to every route type
// and vehicle (category 4, class value C 3, flags 25, 26, 30 and 31), of
// speed class 0.
constexpr std::uint32_t kOverviewClassWord = 4u << 16 | 3u << 23 | 1u << 25 | 1u << 26 | 1u << 30 | 1u << 31;

// Speed 576 with factor 1 turns a cost value into 576 x value / 576.
RoutingProfileRecord overviewTileProfile() {
    RoutingProfileRecord p;
    p.tagged = true;
    p.recordVersion = 4;
    p.tableI = std::vector<std::int32_t>(8, 1);
    p.tableH = std::vector<std::int32_t>(8, 1);
    p.kindWord = 1;
    p.speeds = std::vector<std::int32_t>(32, 576);
    return p;
}

}  // namespace

RoutingTileDescription overviewTileDescription(const OverviewTilePlan& plan) {
    RoutingTileDescription d;
    d.version = 4;
    d.lengthWidth = 24;
    d.costWidth = 24;
    d.keyWidth = Keys::kWidth;
    d.classWords = {kOverviewClassWord};
    d.profile = overviewTileProfile();
    const auto count = static_cast<std::uint32_t>(plan.members.size());
    d.firstInnerNode = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!Keys::fits(plan.members[i]) || (i > 0 && plan.members[i] <= plan.members[i - 1]))
            throw std::invalid_argument("overviewTileDescription: members out of order or too large");
        TileNodeRecord node;
        node.key = Keys::memberKey(plan.members[i]);
        d.nodes.push_back(node);
    }
    for (const OverviewTilePlan::Crossing& c : plan.crossings) {
        if (c.from >= count || c.to >= count)
            throw std::invalid_argument("overviewTileDescription: a crossing names no member");
        d.nodes[c.from].edges.push_back({c.to, c.length, c.cost, 0, 0, 0});
    }
    std::vector<std::pair<std::uint32_t, std::vector<TileKeyLink>>> keyed;
    for (std::uint32_t i = 0; i < count; ++i)
        keyed.push_back({Keys::memberKey(plan.members[i]), {{i, 0, true, true}}});
    const auto member = [count](std::uint32_t m, std::vector<bool>& flags) {
        if (m >= count) throw std::invalid_argument("overviewTileDescription: an element names no member");
        return flags[m];
    };
    std::uint32_t previous = 0;
    for (std::size_t e = 0; e < plan.elements.size(); ++e) {
        const OverviewTilePlan::Element& element = plan.elements[e];
        if (!Keys::fits(element.element) || (e > 0 && element.element <= previous))
            throw std::invalid_argument("overviewTileDescription: elements out of order or too large");
        previous = element.element;
        std::vector<bool> from(count, false);
        std::vector<bool> toward(count, false);
        for (const std::uint32_t m : element.reached) member(m, from) = true;
        for (const std::uint32_t m : element.reaching) member(m, toward) = true;
        std::vector<TileKeyLink> links;
        for (std::uint32_t m = 0; m < count; ++m)
            if (from[m] || toward[m]) links.push_back({m, 0, from[m], toward[m]});
        if (!links.empty()) keyed.push_back({Keys::elementKey(element.element), std::move(links)});
    }
    // The table finds a key by the range it falls in, and a record that
    // leads to the last list matches every key above its own.  So every
    // key is followed by the next one or by a key that leads to the empty
    // list (the first), and a last key beyond the key space leads to the
    // last list, empty as well.
    d.keyLists.push_back({});
    const std::uint32_t empty = 0;
    for (std::uint32_t k = 0; k < keyed.size(); ++k) {
        d.keyLists.push_back(keyed[k].second);
        d.keys.push_back({keyed[k].first, k + 1});
        const bool followed = k + 1 < keyed.size() && keyed[k + 1].first == keyed[k].first + 1;
        if (!followed) d.keys.push_back({keyed[k].first + 1, empty});
    }
    d.keyLists.push_back({});
    d.keys.push_back({Keys::kBeyond, static_cast<std::uint32_t>(d.keyLists.size() - 1)});
    return d;
}

}  // namespace map::writer
