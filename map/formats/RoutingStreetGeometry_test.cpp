/*
 * Checks how a routing map turns a street's road references, or the street grid where there are
 * none, into polylines and addresses. The map tests run on one small town that writeTown encodes
 * to bytes and opens again. A Streets object supplies the names that the roads' details are
 * compared with, and collect runs the search. StreetSeeds carries state between calls: mode 0
 * floods the named street and fills nodes, visited marks and tree, and mode 1 spends that tree on
 * the bounded expansion. The last test compares the tree alone with a std::set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/text/SearchPattern.h"
#include "map/MapExceptions.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/StreetExpansion.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/FoundObjectStreams.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/formats/objects/SubObjectFilter.h"
#include "map/testing/ObjectMap.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/TestMap.h"
#include "map/testing/TestStreetGrid.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/RoutingMapWriter.h"
#include "mapwriter/StreetReferenceWriter.h"

namespace map {
namespace {

namespace w = writer;

constexpr std::uint16_t kEnglish = 1033;
constexpr std::uint16_t kMapNumber = 9;
// The map's texts.
enum Text : std::int32_t { kMillLane, kNorthby, kSouthby, kQuay, k12, k14, kRear21 };
constexpr std::int32_t kNone = -1;
// The section that holds the street references.
constexpr std::size_t kReferenceSection = 3;

using NodePair = std::pair<std::uint32_t, std::uint32_t>;
using Polylines = std::vector<std::vector<os::Point>>;

w::RoadNetworkEdge road(std::uint32_t from, std::uint32_t to, std::uint32_t length, std::int32_t name,
                        std::int32_t area) {
    w::RoadNetworkEdge e;
    e.from = from;
    e.to = to;
    e.length = length;
    e.nameA = name;
    e.nameB = area;
    return e;
}

// Nodes 0 to 8 along a line (7 and 8 off it):
//   0 -Mill Lane/Northby- 1 -Mill Lane/Northby- 2 -unnamed (30)- 3
//   2 -unnamed (10)- 7 -unnamed (10)- 3 -Mill Lane/Southby- 4 -Quay/Southby- 5
//   5 -Mill Lane/no area- 6;  7 -Mill Lane/Northby, closed both ways- 8
w::RoutingMapDescription townMap(std::uint16_t version) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.header.version = version;
    d.header.language = kEnglish;
    d.graph.language = kEnglish;
    // A text's place in this list is its id, so the order has to follow enum Text: kQuay is 3 and
    // names the fourth text.
    d.texts = {u"Mill Lane", u"Northby", u"Southby", u"Quay", u"12", u"14", u"Rear 21"};
    w::RoadNetwork n;
    n.graph = d.graph;
    n.graph.classes = {w::RoadClassRecord{}};
    n.textIdWidth = 3;
    // Puts nodes 0 to 6 at x = 1000, 1200 and so on to 2200. No two nodes of the town share a
    // point, which ends relies on.
    for (std::int32_t i = 0; i < 7; ++i) n.nodes.push_back({1000 + 200 * i, 2000, 0});
    n.nodes.push_back({1600, 2300, 0});
    n.nodes.push_back({1600, 2600, 0});
    // Its names match Mill Lane in Northby, so the missing directions are what keeps the grid
    // search from seeding node 7. flood itself does not look at the directions.
    w::RoadNetworkEdge closed = road(7, 8, 100, kMillLane, kNorthby);
    closed.forward = false;
    closed.backward = false;
    // detailsOf and the tests call an edge by its index in this list, and from and to decide at
    // which node it counts as incoming. Since flood and expand take a node's incoming edges first,
    // reordering or turning a road can change the order of polylines the tests expect.
    n.edges = {road(0, 1, 100, kMillLane, kNorthby),
               road(1, 2, 100, kMillLane, kNorthby),
               road(2, 3, 30, kNone, kNone),
               road(2, 7, 10, kNone, kNone),
               road(3, 4, 100, kMillLane, kSouthby),
               road(4, 5, 100, kQuay, kSouthby),
               road(5, 6, 100, kMillLane, kNone),
               road(7, 3, 10, kNone, kNone),
               closed};
    d.network = n;
    return d;
}

// A written map, opened, with what is needed to find its entries again. Entry positions count from
// the start of the reference section, so entry adds the section's place in the file to get a
// street's dataReference.
struct Town {
    w::StreetReferenceData data;
    w::WrittenStreetReferences references;
    std::uint32_t referencesAt = 0;
    std::unique_ptr<Map> map;

    RoutingVectorMap& routing() const { return *dynamic_cast<RoutingVectorMap*>(map.get()); }
    MapGraphSection& section() const { return *routing().roadSection(); }
    std::uint32_t entry(std::size_t i) const { return referencesAt + references.entries.at(i); }
    os::Point node(std::uint32_t n) const {
        os::Point3 p;
        return section().nodePoint(n, p).xy();
    }
};

// The map with the entries in a section and the street record header
// behind the directory (word 4 reaches it).
Town writeTown(std::vector<w::StreetReferenceEntry> entries,
               std::vector<std::vector<std::uint32_t>> shared = {}, std::uint8_t level = 5,
               std::uint16_t version = 22) {
    Town town;
    w::RoutingMapDescription d = townMap(version);
    // Has to match the width of the graph's node ids, because the reader takes it from the graph's
    // header. Nine nodes need four bits, which leaves 9 to 15 as ids that can be written but name
    // no node.
    town.data.nodeIdBits = static_cast<std::uint32_t>(w::bitWidth(d.network->nodes.size()));
    town.data.entries = std::move(entries);
    town.data.sharedLists = std::move(shared);
    town.references = w::writeStreetReferences(town.data);
    d.sections[kReferenceSection].bytes = town.references.bytes;
    d.afterDirectory = w::writeStreetRecordHeader(w::streetRecordHeaderFor(town.data, level));
    d.directory[4] = 32;
    const w::WrittenRoutingMap written = w::writeRoutingMap(d);
    town.referencesAt = written.sectionPositions[kReferenceSection];
    town.map = testing::openRoutingMap(written.bytes, 0x01, kEnglish);
    // A fatal ASSERT_NE would not compile here, because it returns without a value and this
    // function returns a Town.
    EXPECT_NE(town.map, nullptr);
    return town;
}

w::StreetReferenceItem item(std::uint32_t node, w::StreetNodeList list = w::StreetNodeList::None,
                            std::vector<std::uint32_t> nodes = {}, std::size_t shared = 0,
                            std::uint32_t name = k12) {
    w::StreetReferenceItem i;
    i.nameText = name;
    i.node = node;
    i.list = list;
    i.nodes = std::move(nodes);
    i.sharedList = shared;
    return i;
}

// By default an entry has two name fields, which openRoadReferences passes over by reading their
// count and skipping count times w0 bits. An empty list makes that count 0.
w::StreetReferenceEntry entryOf(std::vector<w::StreetReferenceItem> items,
                                std::vector<std::uint32_t> nameFields = {3, 9}) {
    w::StreetReferenceEntry e;
    e.nameFields = std::move(nameFields);
    e.items = std::move(items);
    return e;
}

// Streets and settlements as the current map (the atlas, in the program)
// answers them.
struct Streets {
    // Names, owners and languages are looked up by object address, and the owner points into this
    // same object. A Streets has to stay where it was built, as a copy's tables would still refer
    // to the first one's members.
    testing::ObjectMap current;
    MapObject northby;
    MapObject southby;
    MapObject street;

    // A street named name in the settlement (null: none).
    Streets(const char16_t* name, MapObject Streets::*area, std::uint32_t reference) {
        northby.kind = MapObject::kCity;
        southby.kind = MapObject::kCity;
        street.kind = MapObject::kStreet;
        street.mapNumber = kMapNumber;
        street.dataReference = reference;
        current.names[&northby] = {{kEnglish, u"Northby"}};
        current.names[&southby] = {{kEnglish, u"Southby"}};
        current.names[&street] = {{kEnglish, name}};
        if (area != nullptr) current.owners[&street] = &(this->*area);
        for (MapObject* m : {&northby, &southby, &street}) current.languages[m] = kEnglish;
    }
};

constexpr MapObject Streets::*kNoArea = nullptr;

// Each polyline as the pair of nodes at its ends, smaller first.
std::vector<NodePair> ends(const Town& town, const Polylines& lines) {
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> nodes;
    for (std::uint32_t n = 0; n < town.section().nodeCount(); ++n) {
        const os::Point p = town.node(n);
        nodes[{p.x, p.y}] = n;
    }
    std::vector<NodePair> out;
    for (const std::vector<os::Point>& line : lines) {
        EXPECT_GE(line.size(), 2u);
        if (line.size() < 2) continue;
        // End points are turned back into node numbers by an exact match. at throws for a point
        // that is no node's, so a polyline cut short cannot pass unnoticed.
        const std::uint32_t a = nodes.at({line.front().x, line.front().y});
        const std::uint32_t b = nodes.at({line.back().x, line.back().y});
        out.push_back({std::min(a, b), std::max(a, b)});
    }
    return out;
}

std::set<std::uint32_t> nodesOf(const StreetSeeds& seeds) {
    std::set<std::uint32_t> out;
    for (const auto& [node, entry] : seeds.nodes) out.insert(node);
    return out;
}

// The limit counts only when seeds.mode is not 0. The call changes the seeds, so a second call
// with the same ones goes on from where the first stopped.
Polylines collect(Town& town, MapObject& street, StreetSeeds& seeds, std::uint32_t limit = 0) {
    Polylines out;
    town.routing().collectStreetGeometry(limit, street, out, seeds);
    return out;
}

// seeds.visited marks an edge under the offset of its details, not under its number; this gives
// the key to look it up with.
std::uint64_t detailsOf(const Town& town, std::uint32_t edge) {
    EdgeRecord record;
    return town.section().edgeGeometryOffset(town.section().readEdge(edge, record));
}

TEST(RoutingStreetGeometry, StreetsOfOneNameInTwoSettlementsStayApart) {
    Town town = writeTown({entryOf({item(1)}), entryOf({item(4)})});
    struct Case {
        const char* what;
        MapObject Streets::*area;
        std::size_t entry;
        std::vector<NodePair> edges;
        std::set<std::uint32_t> nodes;
    };
    const Case cases[] = {
        // Edges come once their far end is in, incoming edges first.
        {"Northby", &Streets::northby, 0, {{0, 1}, {1, 2}}, {0, 1, 2}},
        {"Southby", &Streets::southby, 1, {{3, 4}}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Streets s(u"Mill Lane", c.area, town.entry(c.entry));
        StreetSeeds seeds;
        // From node 1, edge 0 leads to node 0, where no other road goes on, so 0-1 is drawn first.
        // Edge 1 then leads to node 2, whose other roads are unnamed and end the flood.
        EXPECT_EQ(ends(town, collect(town, s.street, seeds)), c.edges);
        EXPECT_EQ(nodesOf(seeds), c.nodes);
        // Every node of the street waits in the tree at cost 0.
        EXPECT_EQ(seeds.tree.size(), c.nodes.size());
        for (std::uint32_t n : c.nodes) EXPECT_TRUE(seeds.tree.contains({0, n, 0})) << n;
    }
}

TEST(RoutingStreetGeometry, DetailsWithoutANameOrAreaNeverPass) {
    // Node 5 touches "Quay" and "Mill Lane" without an area (text id -1),
    // node 3 touches roads without any name.  A street without a settlement
    // would match an absent area text, one without a name an absent name.
    Town town = writeTown({entryOf({item(5)}), entryOf({item(3)})});
    struct Case {
        const char* what;
        const char16_t* name;
        std::size_t entry;
    };
    const Case cases[] = {{"area id -1", u"Mill Lane", 0}, {"name id -1", u"", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Streets s(c.name, kNoArea, town.entry(c.entry));
        StreetSeeds seeds;
        EXPECT_TRUE(collect(town, s.street, seeds).empty());
        // flood adds its start node before it tests any road, so the entry's own node is there
        // although nothing was drawn.
        EXPECT_EQ(nodesOf(seeds).size(), 1u);
    }
}

TEST(RoutingStreetGeometry, ItemsNameTheirNodes) {
    // "Nowhere" matches no road, so the nodes are exactly those read.
    using L = w::StreetNodeList;
    const std::vector<std::vector<std::uint32_t>> shared = {{0, 1}, {8}};
    // In the second entry's list, 4 has its continuation bit set and 6 has it clear. In the last
    // entry, item 6 reads its shared list through a second reader, so the first one still stands
    // before item 7 afterwards; moving it would lose the place in the entry.
    Town town = writeTown(
        {
            entryOf({item(5)}),
            entryOf({item(2, L::Inline, {4, 6})}),
            entryOf({item(3, L::Shared, {}, 0)}),
            entryOf({item(5), item(6, L::Shared, {}, 1), item(7, L::Inline, {2})}, {}),
        },
        shared);
    struct Case {
        const char* what;
        std::size_t entry;
        std::set<std::uint32_t> nodes;
    };
    const Case cases[] = {
        {"both continuation bits clear: one node", 0, {5}},
        {"a list at the next byte", 1, {2, 4, 6}},
        {"a list shared from earlier", 2, {3, 0, 1}},
        {"several items, no name fields", 3, {5, 6, 8, 7, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Streets s(u"Nowhere", kNoArea, town.entry(c.entry));
        StreetSeeds seeds;
        EXPECT_TRUE(collect(town, s.street, seeds).empty());
        EXPECT_EQ(nodesOf(seeds), c.nodes);
        EXPECT_EQ(seeds.tree.size(), c.nodes.size());
    }
}

TEST(RoutingStreetGeometry, NoStreetsWithoutReferencesOrBelowLevelThree) {
    struct Case {
        const char* what;
        std::uint16_t version;
        std::uint8_t level;
        bool withReference;
    };
    const Case cases[] = {
        {"the variant without traffic locations", 21, 5, true},
        {"header level 2", 22, 2, true},
        {"no reference and no street grid", 22, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Town town = writeTown({entryOf({item(1)})}, {}, c.level, c.version);
        for (std::uint32_t reference : {town.entry(0), 0u, MapObject::kNoDataReference}) {
            // The cases with a reference run once, with the entry's position. The case without
            // runs twice, since 0 and kNoDataReference both stand for no reference.
            if ((reference == town.entry(0)) != c.withReference) continue;
            Streets s(u"Mill Lane", &Streets::northby, reference);
            const os::Point middle{1 << 20, 1 << 21};
            s.street.setGeometry(&middle, nullptr);
            StreetSeeds seeds;
            EXPECT_TRUE(collect(town, s.street, seeds).empty());
            EXPECT_TRUE(seeds.nodes.empty());

            os::SearchPattern pattern(os::String(u""), true);
            std::vector<std::uint8_t> characters(SubObjectFilter::kCharacterSetBytes, 0);
            SubObjectFilter filter(pattern, nullptr, characters.data(), 0, kEnglish, kEnglish);
            FoundObjectIterator* exact = nullptr;
            FoundObjectIterator* other = nullptr;
            town.routing().listStreetAddresses(s.street, filter, exact, other);
            // Both pointers keep the null they came with, because listStreetAddresses returns
            // before it hands out any list.
            EXPECT_EQ(exact, nullptr);
            EXPECT_EQ(other, nullptr);
        }
    }
}

TEST(RoutingStreetGeometry, TheStreetGridFindsAStreetWithoutReferences) {
    Town town = writeTown({entryOf({item(1)})});
    testing::TestStreetGrid grid(testing::TestStreetGrid::everyEdge(town.section()));
    Streets s(u"Mill Lane", &Streets::northby, 0);
    const os::Point middle{1 << 20, 3 << 20};
    s.street.setGeometry(&middle, nullptr);
    StreetSeeds seeds;
    // Edge 0 seeds node 0, whose flood draws the far edge first.  Edge 8
    // names the street too, but is closed both ways: its start node 7 is
    // no seed.
    EXPECT_EQ(ends(town, collect(town, s.street, seeds)), (std::vector<NodePair>{{1, 2}, {0, 1}}));
    // Edge 1 passes the name test as well and floods from node 1, but both edges are marked
    // visited by then, so no polyline comes twice.
    EXPECT_EQ(nodesOf(seeds), (std::set<std::uint32_t>{0, 1, 2}));
    ASSERT_EQ(grid.queries.size(), 1u);
    // 24 coordinate bits: shifted by 7.
    EXPECT_EQ(grid.queries[0].point, (os::Point{1 << 13, 3 << 13}));
    EXPECT_EQ(grid.queries[0].cosine, os::fixedCos(3 << 20));
}

TEST(RoutingStreetGeometry, TheBoundedExpansionReachesNoFurtherThanTheLimit) {
    Town town = writeTown({entryOf({item(1)})});
    Streets s(u"Mill Lane", &Streets::northby, town.entry(0));
    StreetSeeds seeds;
    const Polylines street = collect(town, s.street, seeds);
    ASSERT_EQ(street.size(), 2u);

    // The same seeds now go into the expansion. From node 2 the unnamed roads give node 3 the cost
    // 30 and node 7 the cost 10. Both are recorded, but with a limit of 0 neither enters the tree,
    // so it runs empty.
    seeds.mode = 1;
    EXPECT_TRUE(collect(town, s.street, seeds, 0).empty());
    EXPECT_TRUE(seeds.tree.empty());
    // The unnamed roads from node 2 were looked at, nothing beyond them.
    EXPECT_EQ(nodesOf(seeds), (std::set<std::uint32_t>{0, 1, 2, 3, 7}));
    EXPECT_EQ(seeds.nodes.at(3).predecessor, 2);
    EXPECT_EQ(seeds.nodes.at(3).cost, 30u);
    // A visited mark of 0 means looked at but not drawn, and 1 means drawn. drawBack turns a 0
    // into 1 when it draws the edge.
    EXPECT_EQ(seeds.visited.at(detailsOf(town, 2)), 0);
    EXPECT_EQ(seeds.visited.at(detailsOf(town, 0)), 1);
}

TEST(RoutingStreetGeometry, MeetingFrontsDrawTheWayBetweenThem) {
    Town town = writeTown({entryOf({item(1)})});
    struct Case {
        const char* what;
        std::vector<std::uint32_t> seeds;
        std::vector<NodePair> edges;
        // Node 3: reached at this cost over this edge.
        std::uint32_t cost;
        std::uint32_t edge;
    };
    const Case cases[] = {
        // 2 meets the seed 3 directly; 3 meets 2's front at 7 and draws
        // back to 2.
        {"two seeds", {2, 3}, {{2, 3}, {3, 7}, {2, 7}}, 0, 0},
        // From one seed the fronts through 3 and 7 meet at 3, which moves
        // to the cheaper way.
        {"one seed", {2}, {{3, 7}, {2, 3}, {2, 7}}, 20, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Streets s(u"Nowhere", kNoArea, town.entry(0));
        StreetSeeds seeds;
        // Sets up by hand what a first pass would leave: seeds without a predecessor at cost 0,
        // each waiting in the tree.
        seeds.mode = 1;
        for (std::uint32_t n : c.seeds) {
            seeds.nodes[n] = StreetNodeEntry{};
            seeds.tree.insert({0, n, 0});
        }
        // With one seed, node 3 is first reached over edge 2 at cost 30. Node 7, at cost 10,
        // leaves the tree earlier and reaches 3 at 10 + 10 = 20. Edge 7 is drawn there, then the
        // chain back from 3 (edge 2), then the one from 7 (edge 3). The limit of 1000 is above the
        // costs that arise, so it cuts nothing off.
        EXPECT_EQ(ends(town, collect(town, s.street, seeds, 1000)), c.edges);
        EXPECT_TRUE(seeds.tree.empty());
        const StreetNodeEntry& three = seeds.nodes.at(3);
        EXPECT_EQ(three.cost, c.cost);
        // A seed has the details offset 0, which is no key in visited, and so drawBack stops at
        // it. Cost 0 marks the case where 3 is a seed and the case's edge does not count.
        EXPECT_EQ(three.detailsOffset, c.cost == 0 ? 0 : detailsOf(town, c.edge));
        for (std::uint32_t e : {2u, 3u, 7u}) EXPECT_EQ(seeds.visited.at(detailsOf(town, e)), 1) << e;
    }
}

TEST(RoutingStreetGeometry, DamagedReferencesThrow) {
    using L = w::StreetNodeList;
    // A shared list said to lie before the start of the file.
    w::StreetReferenceItem before = item(1, L::Shared, {}, 0);
    // Replaces the distance back that gets stored. The entry lies less than 4095 bytes into the
    // file, so the reader throws before it would subtract below zero.
    before.storedBack = 4095;
    struct Case {
        const char* what;
        w::StreetReferenceItem item;
    };
    // 15 and 12 fit the four id bits, so they are read as they stand, and it is the comparison
    // with nodeCount that turns them down.
    const Case cases[] = {
        {"a node beyond the graph", item(15)},
        {"an inline node beyond the graph", item(1, L::Inline, {12})},
        {"a shared list before the file", before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Town town = writeTown({entryOf({c.item})}, {{1}});
        Streets s(u"Mill Lane", &Streets::northby, town.entry(0));
        StreetSeeds seeds;
        EXPECT_THROW(collect(town, s.street, seeds), MapFormatException);
        os::SearchPattern pattern(os::String(u""), true);
        std::vector<std::uint8_t> characters(SubObjectFilter::kCharacterSetBytes, 0);
        SubObjectFilter filter(pattern, nullptr, characters.data(), 0, kEnglish, kEnglish);
        FoundObjectIterator* exact = nullptr;
        FoundObjectIterator* other = nullptr;
        EXPECT_THROW(town.routing().listStreetAddresses(s.street, filter, exact, other), MapFormatException);
        // The lists are handed out after the last item has been read, so an exception on the way
        // leaves both pointers null.
        EXPECT_EQ(exact, nullptr);
        EXPECT_EQ(other, nullptr);
    }
}

// One search for a typed text, with the lists it brings back and has to delete. pattern and
// characters must stay declared before filter: members are built in declaration order, and the
// filter's constructor takes both.
struct Search {
    explicit Search(const char16_t* typed)
        : pattern(os::String(typed), true),
          characters(SubObjectFilter::kCharacterSetBytes, 0),
          filter(pattern, nullptr, characters.data(), 0, kEnglish, kEnglish) {}
    ~Search() {
        delete exact;
        delete other;
    }
    os::SearchPattern pattern;
    std::vector<std::uint8_t> characters;
    SubObjectFilter filter;
    FoundObjectIterator* exact = nullptr;
    FoundObjectIterator* other = nullptr;
};

// Sorted by key text, not in the order listed; if a text came twice, the later item would replace
// the earlier. A null list counts as empty.
std::map<std::u16string, ObjectInfo> itemsOf(FoundObjectIterator* list) {
    std::map<std::u16string, ObjectInfo> out;
    if (list == nullptr) return out;
    for (FoundObject* f = list->current(); f != nullptr; f = list->next()) {
        const ObjectInfo& item = FoundObject::info(*f);
        EXPECT_EQ(f->mapNumber, kMapNumber);
        out[std::u16string(item.read.keyText.c_str(), item.read.keyText.length())] = item;
    }
    return out;
}

std::vector<std::u16string> keys(const std::map<std::u16string, ObjectInfo>& items) {
    std::vector<std::u16string> out;
    for (const auto& [key, item] : items) out.push_back(key);
    return out;
}

TEST(RoutingStreetGeometry, AddressesMatchWholeOrInPart) {
    using L = w::StreetNodeList;
    Town town = writeTown({entryOf({item(1, L::None, {}, 0, k12), item(2, L::Inline, {0, 3}, 0, k14),
                                    item(0, L::Shared, {}, 0, kRear21)})},
                          {{4, 5}});
    Streets s(u"Mill Lane", &Streets::northby, town.entry(0));

    Search all(u"");
    town.routing().listStreetAddresses(s.street, all.filter, all.exact, all.other);
    const std::map<std::u16string, ObjectInfo> found = itemsOf(all.exact);
    EXPECT_EQ(all.other, nullptr);
    ASSERT_EQ(keys(found), (std::vector<std::u16string>{u"12", u"14", u"Rear 21"}));
    const ObjectInfo& twelve = found.at(u"12");
    EXPECT_EQ(twelve.position, town.node(1));
    EXPECT_EQ(twelve.street, os::String(u"Mill Lane"));
    EXPECT_EQ(twelve.address, os::String(u"Northby"));
    EXPECT_EQ(twelve.names.get(kEnglish), os::String(u"12"));
    EXPECT_EQ(twelve.read.coordinateBits, 24);
    EXPECT_EQ(twelve.read.dataReference, MapObject::kNoDataReference);
    EXPECT_EQ(found.at(u"14").position, town.node(2));
    // The inline list starts at the byte after the item's bits: the entry's
    // second byte at the earliest, and before the next item.
    EXPECT_GT(found.at(u"14").read.dataReference, town.entry(0));
    EXPECT_LT(found.at(u"14").read.dataReference, town.entry(0) + 8);
    // Listing stores where the shared list starts without reading its nodes. An inline list has to
    // be read through, because the next item follows it.
    EXPECT_EQ(found.at(u"Rear 21").read.dataReference, town.referencesAt + town.references.sharedLists[0]);
    EXPECT_EQ(found.at(u"Rear 21").position, town.node(0));

    // A match at the start of the text is whole, one further in partial;
    // each list is made only when it gets an item.
    struct Case {
        const char16_t* typed;
        std::vector<std::u16string> exact;
        std::vector<std::u16string> other;
    };
    const Case cases[] = {
        {u"12", {u"12"}, {}},
        {u"1", {u"12", u"14"}, {}},
        {u"21", {}, {u"Rear 21"}},
        {u"3", {}, {}},
    };
    for (const Case& c : cases) {
        Search typed(c.typed);
        town.routing().listStreetAddresses(s.street, typed.filter, typed.exact, typed.other);
        EXPECT_EQ(keys(itemsOf(typed.exact)), c.exact);
        EXPECT_EQ(keys(itemsOf(typed.other)), c.other);
        EXPECT_EQ(typed.exact == nullptr, c.exact.empty());
        EXPECT_EQ(typed.other == nullptr, c.other.empty());
    }
}

TEST(StreetExpansionTree, KeepsKeysInOrderOnceEach) {
    std::mt19937 random(7);
    StreetExpansionTree tree;
    std::set<StreetExpansionKey> model;
    // Only 40 * 8 * 3 = 960 keys are possible, so 4000 steps often insert a key that is already
    // there or erase one that is present. The braces also fix the order of the three draws, which
    // keeps the run repeatable.
    auto randomKey = [&random] {
        return StreetExpansionKey{static_cast<std::uint32_t>(random() % 40),
                                  static_cast<std::uint32_t>(random() % 8), random() % 3};
    };
    for (int i = 0; i < 4000; ++i) {
        const StreetExpansionKey key = randomKey();
        switch (random() % 4) {
        case 0:
        case 1:
            EXPECT_EQ(tree.insert(key), model.insert(key).second);
            break;
        case 2:
            EXPECT_EQ(tree.erase(key), model.erase(key) == 1);
            break;
        default:
            if (!model.empty()) {
                EXPECT_EQ(tree.takeSmallest(), *model.begin());
                model.erase(model.begin());
            }
        }
        // Stops at the first broken step, since once tree and model differ, later failures would
        // say nothing new.
        ASSERT_TRUE(tree.isValid()) << i;
        ASSERT_EQ(tree.size(), model.size());
        ASSERT_EQ(tree.empty(), model.empty());
        EXPECT_EQ(tree.contains(key), model.count(key) == 1);
    }
    std::vector<StreetExpansionKey> drained;
    while (!tree.empty()) drained.push_back(tree.takeSmallest());
    EXPECT_EQ(drained, std::vector<StreetExpansionKey>(model.begin(), model.end()));
}

}  // namespace
}  // namespace map
