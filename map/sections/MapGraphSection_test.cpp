/*
 * Writes small road graphs into memory with the map writer, opens them as map sections and
 * compares what the sections decode with the values put in. Tests start from the shared graph()
 * description, change the fields they need and, where tables matter, add a GraphTables before
 * writing. Some run the base section alone, so results come from the written bytes; others run
 * ScriptedSection, whose overrides hand back records set by the test, so that the base class's own
 * work shows when its virtual calls land in them. Damaged input has to end in MapFormatException
 * rather than in a huge allocation, an endless loop or a wrong answer.
 */
#include "map/sections/MapGraphSection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/sections/GraphSectionUtilities.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/LegacyEdges.h"
#include "map/testing/RoutingNetworks.h"
#include "mapwriter/GraphRecordWriter.h"
#include "mapwriter/GraphTablesWriter.h"
#include "mapwriter/LegacyGraphRecordWriter.h"

namespace map {
namespace {

namespace w = writer;
using testing::GraphSectionMap;

// Six edges, two road classes, one turn table of 2 x 3 slots and a profile
// whose turn costs make code 4 forbidden.
w::RoadGraphDescription graph(std::uint32_t version) {
    w::RoadGraphDescription d;
    d.version = version;
    d.nodeCount = 5;
    d.edgeCount = 6;
    d.viaTables = true;
    d.classes = {w::RoadClassRecord{}, w::RoadClassRecord{}};
    // Two rows by three columns, with codes stored row by row. The code of a turn is at (from - 1)
    // * 3 + (to - 1), as slots count from 1: from 2 to 2 is index 4, which holds code 4.
    d.dictionary.tables.push_back({2, 3, {0, 1, 2, 3, 4, 6}, {}});
    d.dictionary.tables.push_back({1, 1, {5}, {}});
    d.dictionary.slotValues = {1, 2, 3};
    // Indexed by turn code, so code 4 costs -1 (kForbidden) and code 6 costs 99. Seven entries
    // make 6 the last valid code.
    d.profile0.turnCosts = {0, 5, 10, 20, -1, 7, 99};
    // Lane distances of junctions from version 30 take 16 to 31 bits.
    d.maskC = 0x0000FFFFu;
    return d;
}

// Records the test gives instead of the record reader's, so that what the
// section does with them can be checked on its own.
class ScriptedSection : public testing::SplittingSection {
public:
    using SplittingSection::SplittingSection;

    // Ids without a scripted record give a default record that carries the id alone. Tests that
    // check just which edges are visited therefore need no script.
    EdgeRecord& readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation*) override {
        auto it = edges.find(edge);
        if (it != edges.end()) {
            out = it->second;
        } else {
            out = EdgeRecord{};
            out.edgeId = edge;
        }
        ++edgeReads;
        return out;
    }
    // Throws std::out_of_range for a node that was not scripted, so a test must set each node the
    // section will read, and an unexpected read makes the test fail.
    NodeRecord& readNode(std::uint32_t node, NodeRecord& out) override {
        out = nodes.at(node);
        return out;
    }
    // Scripted shapes win. Other edges go to the base class by a qualified call, which a virtual
    // call would turn into endless recursion. For a composite edge the base then asks for the
    // shapes of the parts, which come back through here.
    std::uint32_t edgePolyline(const EdgeRecord& edge, std::vector<os::Point>& out) override {
        auto it = shapes.find(edge.edgeId);
        if (it == shapes.end()) return MapGraphSection::edgePolyline(edge, out);
        out = it->second;
        return static_cast<std::uint32_t>(out.size());
    }
    // Scripted points get height 0, so a height other than 0 in a composite's result was put there
    // by the section and not by its parts.
    std::uint32_t edgePolyline3D(const EdgeRecord& edge, std::vector<os::Point3>& out) override {
        auto it = shapes.find(edge.edgeId);
        if (it == shapes.end()) return MapGraphSection::edgePolyline3D(edge, out);
        out.clear();
        for (const os::Point& p : it->second) out.push_back({p.x, p.y, 0});
        return static_cast<std::uint32_t>(out.size());
    }
    std::uint32_t edgeStartNode(const EdgeRecord& edge) override { return edge.nodeA; }
    // Throws for a node without a scripted point. Only the end nodes of edges whose heights are
    // computed need one.
    os::Point3& nodePoint(std::uint32_t node, os::Point3& out) override {
        out = points.at(node);
        return out;
    }
    // The base section answers 0 here, so classMaskValue would read column 0 for each key. This
    // override gives it the real column.
    std::uint32_t classIndex(std::uint32_t, std::uint32_t key) override {
        return classMaskColumn(*this, key);
    }

    // Scripts for the overrides above, keyed by edge or node id. The parts of composite edges are
    // set in parts, which is inherited from SplittingSection.
    std::map<std::uint32_t, EdgeRecord> edges;
    std::map<std::uint32_t, NodeRecord> nodes;
    std::map<std::uint32_t, std::vector<os::Point>> shapes;
    std::map<std::uint32_t, os::Point3> points;
    int edgeReads = 0;
};

using Scripted = GraphSectionMap<ScriptedSection>;
using Plain = GraphSectionMap<>;

// Takes a callable because the exception has to be thrown inside EXPECT_THROW. Another exception
// type fails the test as well as none at all; the failure is not fatal, so the checks after it
// still run.
template <class F>
void expectFormatError(F&& f) {
    EXPECT_THROW(f(), MapFormatException);
}

TEST(MapGraphSection, CountsAndBoundsFollowTheHeader) {
    struct Case {
        std::uint32_t coordinateBits;
        os::Rect expected;
    };
    // Minimum (-100, 50), maximum (900, 300).
    const Case cases[] = {
        {31, {-100, 50, 900, 300}},
        {24, {-100 * 128, 50 * 128, 900 * 128, 300 * 128}},
        {40, {0, 0, 0, 0}},
    };
    // Coordinates are scaled up to 31 bits: a 24-bit graph is 7 bits short, so each value is
    // multiplied by 2^7 = 128 and -100 becomes -12800. With 40 bits, more than the 31, the
    // rectangle comes out as all zeros.
    for (const Case& c : cases) {
        w::RoadGraphDescription d = graph(28);
        d.coordinateBits = c.coordinateBits;
        Plain map(w::writeRoadGraph(d));
        os::Rect r{};
        map.section().bounds(r);
        EXPECT_EQ(r.x0, c.expected.x0) << c.coordinateBits;
        EXPECT_EQ(r.y0, c.expected.y0) << c.coordinateBits;
        EXPECT_EQ(r.x1, c.expected.x1) << c.coordinateBits;
        EXPECT_EQ(r.y1, c.expected.y1) << c.coordinateBits;
        EXPECT_EQ(map.section().nodeCount(), 5u);
        EXPECT_EQ(map.section().edgeCount(), 6u);
        EXPECT_FALSE(map.section().isRawMode());
        // Starts at a value other than 0, so that the zero expected next cannot be one that was
        // already there.
        std::uint32_t word = 77;
        EXPECT_EQ(*map.section().defaultValue(&word), 0u);
    }
}

TEST(MapGraphSection, AdjacencyAndIncomingEdgesReadTheAdjacencyTable) {
    w::GraphTables t;
    t.adjacency = {4, 0, 3, 1, 2, 5};
    Scripted map(w::writeGraphWithTables(graph(28), t));
    ScriptedSection& s = map.section();

    // The leftover 99 shows that adjacency replaces the contents of the vector instead of adding
    // to them. Ranges are half open: 1 to 4 covers table positions 1, 2 and 3, which hold 0, 3 and
    // 1.
    std::vector<std::uint32_t> ids{99};
    EXPECT_EQ(s.adjacency(1, 4, ids), 3u);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 3, 1}));
    EXPECT_EQ(s.adjacency(5, 6, ids), 1u);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{5}));
    // An empty range is valid, not damage, and still clears what the previous call left in the
    // vector.
    EXPECT_EQ(s.adjacency(2, 2, ids), 0u);
    EXPECT_TRUE(ids.empty());

    NodeRecord node;
    // The node's range selects positions in the adjacency table, not edge ids. Positions 3 to 5
    // hold 1, 2 and 5, and those are the edges that must come back.
    node.firstIncoming = 3;
    node.incomingEnd = 6;
    std::vector<EdgeRecord> incoming;
    EXPECT_EQ(s.incomingEdges(node, incoming), 3u);
    ASSERT_EQ(incoming.size(), 3u);
    EXPECT_EQ(incoming[0].edgeId, 1u);
    EXPECT_EQ(incoming[1].edgeId, 2u);
    EXPECT_EQ(incoming[2].edgeId, 5u);

    // A range a node record cannot give: beyond the table, or backwards.
    expectFormatError([&] { s.adjacency(4, 7, ids); });
    expectFormatError([&] { s.adjacency(4, 3, ids); });

    // A header that claims 2^25 edges over a table of two: no vector of 2^25
    // entries, but damage.
    w::RoadGraphDescription big = graph(28);
    big.edgeCount = 1u << 25;
    w::GraphTables two;
    two.adjacency = {1, 2};
    Plain bigMap(w::writeGraphWithTables(big, two));
    // The range is valid by the edge count in the header, so checking it against edgeCount would
    // let it pass. It has to be compared with the size of the stored table before the vector is
    // sized.
    expectFormatError([&] { bigMap.section().adjacency(0, 1u << 25, ids); });
}

// Notes what it is told and copies the values out of each record, because visitOutgoingEdges is
// given a single buffer and a kept reference could show a later edge.
class CountingVisitor : public EdgeVisitor {
public:
    void count(std::uint32_t n) override { counted = n; }
    void visit(const EdgeRecord& edge) override {
        ids.push_back(edge.edgeId);
        lengths.push_back(edge.length());
    }
    std::uint32_t counted = 0;
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> lengths;
};

TEST(MapGraphSection, OutgoingEdgesComeThroughTheMostDerivedReadEdge) {
    Scripted map(w::writeRoadGraph(graph(28)));
    ScriptedSection& s = map.section();
    for (std::uint32_t id = 0; id < 6; ++id) {
        EdgeRecord e;
        e.edgeId = id;
        // The length is read from the low part of flags, so edge 5 has length 105. Such lengths
        // are not in the written graph, which shows that the records came through the overridden
        // readEdge.
        e.flags = 100 + id;
        s.edges[id] = e;
    }
    NodeRecord node;
    node.firstOutgoing = 3;
    node.outgoingEnd = 6;  // the last node's range ends at the edge count
    // The low 16 bits give 3, the same as outgoingEnd - firstOutgoing. The bit set above them must
    // not get into the count the visitor receives.
    node.countWord = 3 | 0x10000;

    std::vector<EdgeRecord> out;
    EXPECT_EQ(s.outgoingEdges(node, out), 3u);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].edgeId, 5u);
    EXPECT_EQ(out[2].length(), 105u);

    CountingVisitor visitor;
    EdgeRecord buffer;
    s.visitOutgoingEdges(node, visitor, buffer);
    EXPECT_EQ(visitor.counted, 3u);
    EXPECT_EQ(visitor.ids, (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(visitor.lengths, (std::vector<std::uint32_t>{103, 104, 105}));

    EdgeRecord record;
    EXPECT_EQ(s.readEdgeVirtual(4, record, nullptr).length(), 104u);
}

TEST(MapGraphSection, BorderNodesAreReadFromTheBorderList) {
    w::RoadGraphDescription d = graph(28);
    d.borderNodes = {3, 1, 4};
    Plain map(w::writeRoadGraph(d));
    // Longer than the result, to show that the vector is cut down to the three entries. They keep
    // the order of the stored list and are not sorted.
    std::vector<std::uint32_t> ids{7, 7, 7, 7, 7};
    EXPECT_EQ(map.section().borderNodes(ids), 3u);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 1, 4}));

    // A graph without border nodes gives an empty list, not an error.
    Plain none(w::writeRoadGraph(graph(28)));
    EXPECT_EQ(none.section().borderNodes(ids), 0u);
    EXPECT_TRUE(ids.empty());
}

TEST(MapGraphSection, MatrixBitReadsRowsOfTheFlagMatrix) {
    w::GraphTables t;
    t.flagMatrix = {{true, false, true, false, false}, {false, true, true, false, true}};
    Plain map(w::writeGraphWithTables(graph(29), t));
    struct Case {
        std::uint32_t row, column, bit;
    };
    const Case cases[] = {{0, 0, 1},
                          {0, 1, 0},
                          {0, 2, 1},
                          {1, 0, 0},
                          {1, 1, 1},
                          {1, 4, 1},
                          {1, 3, 0},
                          // The row count itself is past the matrix.
                          {2, 0, 0},
                          {1000, 4, 0}};
    // A row beyond the matrix reads as 0 and raises no format error, unlike a range beyond the
    // adjacency table.
    for (const Case& c : cases)
        EXPECT_EQ(map.section().matrixBit(c.row, c.column), c.bit) << c.row << "," << c.column;
}

TEST(MapGraphSection, LinkedEdgesFollowTheNodeLinks) {
    // Links of the even direction of each edge; the last edge's list ends
    // at the total link count.
    w::GraphTables t;
    // The lists belong to directed edges 0, 2, 4, 6, 8 and 10. Odd ones have no list of their own:
    // for 11 the list of 10 is read and bit 0 of each entry flipped, so {1, 8} becomes {0, 9}.
    t.nodeLinks = std::vector<std::vector<std::uint32_t>>{{4, 11}, {}, {}, {}, {}, {1, 8}};
    t.linkIndexWidth = 5;
    Plain map(w::writeGraphWithTables(graph(28), t));
    MapGraphSection& s = map.section();
    struct Case {
        std::uint32_t directed;
        std::vector<std::uint32_t> links;
    };
    const Case cases[] = {
        {0, {4, 11}}, {1, {5, 10}},  // the reverse direction flips bit 0
        {2, {}},      {10, {1, 8}}, {11, {0, 9}},
    };
    for (const Case& c : cases) {
        // linkedEdges adds to the vector, unlike adjacency, and returns only the number it added.
        // The 42 in front has to survive.
        std::vector<std::uint32_t> out{42};
        EXPECT_EQ(s.linkedEdges(c.directed, out), c.links.size()) << c.directed;
        std::vector<std::uint32_t> expected{42};
        expected.insert(expected.end(), c.links.begin(), c.links.end());
        EXPECT_EQ(out, expected) << c.directed;
    }
}

TEST(MapGraphSection, CollectLinkedEdgesEndsOnCyclicLinks) {
    // 0 -> 4, 11; 11 (edge 5 reversed) -> 0, 9; 9 (edge 4 reversed) -> 0:
    // both lead back to where the chain began.
    w::GraphTables t;
    // Directed edge 4 has an empty list, so the chain goes on through 11 and 9 alone. Both of
    // those name 0 again; it must be collected once, since following it again would never end.
    t.nodeLinks = std::vector<std::vector<std::uint32_t>>{{4, 11}, {}, {}, {}, {1}, {1, 8}};
    Plain map(w::writeGraphWithTables(graph(28), t));
    std::vector<std::uint32_t> out;
    EXPECT_EQ(map.section().collectLinkedEdges(0, out), 4u);
    // Collected 0, 4, 11, 9, then the first and the last swapped.
    EXPECT_EQ(out, (std::vector<std::uint32_t>{9, 4, 11, 0}));

    // Without a link table the walk still returns its starting edge, so the result is never
    // shorter than one.
    Plain none(w::writeRoadGraph(graph(28)));
    out.clear();
    EXPECT_EQ(none.section().collectLinkedEdges(6, out), 1u);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{6}));
}

TEST(MapGraphSection, TurnCostsComeFromTheTurnTableAndProfileZero) {
    Plain map(w::writeRoadGraph(graph(29)));
    MapGraphSection& s = map.section();
    struct Case {
        std::uint32_t key, from, to;
        os::Point3 cost;
    };
    // A cost comes back as {code, 0, cost of that code in profile 0}. From slot 1 to slot 3 is
    // index 2, which holds code 2, costing 10.
    const Case cases[] = {
        {0, 1, 1, {0, 0, 0}},
        {0, 1, 3, {2, 0, 10}},
        {0, 2, 2, {4, 0, -1}},
        {0, 2, 3, {6, 0, 99}},
        {1, 1, 1, {5, 0, 7}},
        // Slot 0 means no turn; slots beyond the table give no cost either.
        {0, 0, 2, {0, 0, 0}},
        {0, 2, 0, {0, 0, 0}},
        {0, 3, 1, {0, 0, 0}},
        {0, 1, 4, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Filled with nines because turns outside the table have to overwrite the point with
        // zeros, not leave it as it was.
        os::Point3 cost{9, 9, 9};
        s.turnCost(c.key, c.from, c.to, cost);
        EXPECT_EQ(cost, c.cost) << c.key << ":" << c.from << "," << c.to;
    }

    std::vector<os::Point3> line;
    // Entry 0 is a zero cost for slot 0, which means no turn, so that the index in the line equals
    // the slot number. A row of three columns therefore gives four entries, and a column of two
    // rows gives three.
    EXPECT_EQ(s.turnCosts(0, 2, false, line), 4u);  // row 2: codes 3, 4, 6
    EXPECT_EQ(line, (std::vector<os::Point3>{{0, 0, 0}, {3, 0, 20}, {4, 0, -1}, {6, 0, 99}}));
    EXPECT_EQ(s.turnCosts(0, 3, true, line), 3u);  // column 3: codes 2, 6
    EXPECT_EQ(line, (std::vector<os::Point3>{{0, 0, 0}, {2, 0, 10}, {6, 0, 99}}));
    // Row 3, column 4 and slot 0 are outside the table. The count is then 0, without even the
    // entry for slot 0.
    EXPECT_EQ(s.turnCosts(0, 3, false, line), 0u);
    EXPECT_EQ(s.turnCosts(0, 4, true, line), 0u);
    EXPECT_EQ(s.turnCosts(0, 0, true, line), 0u);

    // Looks a code up in the profile directly, with no turn table. Codes below 0 or past the seven
    // costs give 0, which is also the cost of code 0.
    EXPECT_EQ(s.profileValue(6), 99);
    EXPECT_EQ(s.profileValue(7), 0);
    EXPECT_EQ(s.profileValue(-1), 0);
}

// 9 March 2026 is a Monday, the 10th a Tuesday.
os::DateTime at(int day, int hour, int minute) {
    return os::DateTime::fromFields(2026, 3, day, hour, minute, 0, 0, false);
}

TEST(MapGraphSection, ConditionGroupsMatchWhenAnyOfTheirRulesDoes) {
    w::RoadGraphDescription d = graph(29);
    // Group 1: rules 1 and 2 (8-10 and 16-18 every day); group 2: rule 3
    // (12-13 on Mondays).
    w::TimeRuleRecord morning{{0, 0, 8, 0}, {0, 0, 10, 0}, 127, false, false, false};
    // The last flag closes a group: it is false for morning and true here, so rules 1 and 2 belong
    // together. The number before the flags is a weekday mask; 127 sets all seven days, and bit 1,
    // used for noon, is Monday.
    w::TimeRuleRecord evening{{0, 0, 16, 0}, {0, 0, 18, 0}, 127, false, false, true};
    w::TimeRuleRecord noon{{0, 0, 12, 0}, {0, 0, 13, 0}, 1u << 1, false, false, true};
    d.conditions = std::vector<w::TimeRuleRecord>{morning, evening, noon};
    Plain map(w::writeRoadGraph(d));
    struct Case {
        std::uint32_t rule;
        os::DateTime when;
        bool matches;
    };
    // Matching starts at the given rule and goes on to the end of its group. Rule 1 at 17:00 fails
    // on 8-10 but matches through rule 2, while rule 2 at 9:00 does not look back at rule 1. Rule
    // 4 is past the table and never matches, and neither does a default date against a real rule.
    const Case cases[] = {
        {0, os::DateTime(), true},  // no rule, whatever the date
        {1, os::DateTime(), false}, {1, at(10, 9, 0), true},    {1, at(10, 17, 0), true},
        {1, at(10, 12, 30), false}, {2, at(10, 9, 0), false},   {2, at(10, 17, 0), true},
        {3, at(9, 12, 30), true},   {3, at(10, 12, 30), false}, {4, at(9, 12, 30), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.section().conditionGroupMatches(c.rule, c.when), c.matches)
            << c.rule << " at " << c.when.hour << ":" << c.when.minute;

    // With no condition table at all, even a rule index of 5 matches. That differs from rule 4
    // above, where a table exists but is too short.
    Plain none(w::writeRoadGraph(graph(29)));
    EXPECT_TRUE(none.section().conditionGroupMatches(5, at(10, 12, 30)));
}

TEST(MapGraphSection, ConditionRecordsAreReadOnFirstUse) {
    w::GraphTables t;
    // The third number is a distance back from the start of the list, so 40 gives list - 40 and 0
    // gives the list itself. An absent value reads as -1, which keeps it apart from a stored 0 in
    // the second record.
    t.conditionRecords =
        std::vector<w::ConditionListRecord>{{std::nullopt, std::nullopt, 40, 7}, {std::nullopt, 0u, 0, 255}};
    Plain map(w::writeGraphWithTables(graph(29), t));
    const std::uint64_t list = map.at("recordlist");
    const std::vector<ConditionRecord>& records = map.section().conditionRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].position, list - 40);
    EXPECT_EQ(records[0].value, -1);
    EXPECT_EQ(records[0].further, 7u);
    EXPECT_TRUE(records[0].text.isEmpty());
    EXPECT_EQ(records[1].position, list);
    EXPECT_EQ(records[1].value, 0);
    EXPECT_EQ(records[1].further, 255u);
    // The same vector comes back on the second call: the section keeps the decoded records, so the
    // reference stays usable between calls.
    EXPECT_EQ(&map.section().conditionRecords(), &records);

    w::GraphTables empty;
    empty.conditionRecords = std::vector<w::ConditionListRecord>{};
    Plain emptyMap(w::writeGraphWithTables(graph(29), empty));
    // Asked twice, because an empty result looks the same as a list that has not been read yet.
    // The second call must work as well as the first.
    EXPECT_TRUE(emptyMap.section().conditionRecords().empty());
    EXPECT_TRUE(emptyMap.section().conditionRecords().empty());

    // A list that points before the start of the file.
    w::GraphTables far;
    // Going back 4000 bytes from the list would pass the start of the file, and an unsigned
    // position would wrap to a huge one. The distance has to be checked before it is subtracted.
    far.conditionRecords = std::vector<w::ConditionListRecord>{{std::nullopt, std::nullopt, 4000, 0}};
    Plain farMap(w::writeGraphWithTables(graph(29), far));
    expectFormatError([&] { farMap.section().conditionRecords(); });
}

TEST(MapGraphSection, ClassEntriesAreFoundByGroupAndKindBit) {
    w::RoadGraphDescription d = graph(29);
    w::ClassEntryRecord a;
    a.kind = 1;
    a.value = 0x02;
    w::ClassEntryRecord b;
    b.kind = 2;
    b.value = 0x04;
    w::ClassEntryRecord c;
    c.kind = 3;
    c.value = 0x01;
    d.classEntryGroups = std::vector<std::vector<w::ClassEntryRecord>>{{a, b}, {c}};
    d.newerClassEntryLayout = true;
    Plain map(w::writeRoadGraph(d));
    MapGraphSection& s = map.section();
    struct Case {
        std::uint32_t kindBit, group;
        std::uint32_t firstKind;  // 0: none
        std::uint32_t count;
    };
    // kindBit is a bit number within the entry values. Bit 2 is set only in b (0x04), yet the
    // answer starts at a and counts 2: a match in any entry returns the whole group. Bit 0 is in
    // neither a nor b but is in c, so it matches group 1 alone.
    const Case cases[] = {{1, 0, 1, 2}, {2, 0, 1, 2}, {0, 0, 0, 0}, {0, 1, 3, 1},
                          {1, 1, 0, 0}, {0, 2, 0, 0}, {9, 0, 0, 0}};
    for (const Case& k : cases) {
        std::uint32_t count = 0;
        const ClassEntry* entry = s.classEntry(k.kindBit, k.group, count);
        if (k.firstKind == 0) {
            EXPECT_EQ(entry, nullptr) << k.kindBit << "/" << k.group;
            continue;
        }
        ASSERT_NE(entry, nullptr) << k.kindBit << "/" << k.group;
        EXPECT_EQ(entry->kind, k.firstKind);
        EXPECT_EQ(count, k.count);
    }
    std::uint32_t count = 0;
    // A graph without class entry groups answers null, as does a group number past the last one.
    Plain none(w::writeRoadGraph(graph(29)));
    EXPECT_EQ(none.section().classEntry(0, 0, count), nullptr);
}

TEST(MapGraphSection, ClassMaskValuesByRowAndColumn) {
    w::RoadGraphDescription d = graph(29);
    d.classMasks = {0x10, 0x20, 0x40};
    d.classMaskWidth = 2;
    // Two rows of three columns, one column for each mask. Row 1 with key 0x40 is index 1 * 3 + 2
    // = 5, which holds 6.
    d.classMaskValues = {1, 2, 3, 4, 5, 6};
    Scripted map(w::writeRoadGraph(d));
    ScriptedSection& s = map.section();
    EXPECT_EQ(classMaskColumn(s, 0x40), 2u);
    EXPECT_EQ(classMaskColumn(s, 0x10), 0u);
    // Keys must equal a mask exactly. 0x30 shares bits with 0x10 and 0x20 but is neither of them,
    // so it falls back to column 0, and the result cannot be told from that of 0x10.
    EXPECT_EQ(classMaskColumn(s, 0x30), 0u);
    EXPECT_EQ(s.classMaskValue(1, 0x40), 6u);
    EXPECT_EQ(s.classMaskValue(0, 0x20), 2u);
    EXPECT_EQ(s.classMaskValue(1, 0x33), 4u);  // an unknown key reads column 0
    // The base section's class index is 0.
    Plain plain(w::writeRoadGraph(d));
    EXPECT_EQ(plain.section().classIndex(1, 0x40), 0u);
    EXPECT_EQ(plain.section().classMaskValue(1, 0x40), 4u);
    expectFormatError([&] { s.classMaskValue(2, 0x10); });

    // Version 28 keeps no sorted masks: every key is column 0, and the
    // value is the mask of that column itself.
    w::RoadGraphDescription old = graph(28);
    old.classMasks = {0x21, 0x13};
    old.classMaskCount = 2;
    Scripted oldMap(w::writeRoadGraph(old));
    // 0x13 is the second mask, so a search would have found column 1. Both the key and the row are
    // ignored in this layout, which is why row 1 with 0x13 gives the first mask, 0x21.
    for (std::uint32_t key : {0x21u, 0x13u, 0u}) EXPECT_EQ(classMaskColumn(oldMap.section(), key), 0u);
    EXPECT_EQ(oldMap.section().classMaskValue(1, 0x13), 0x21u);
}

TEST(MapGraphSection, LaneEntriesSpreadLanesOverTheMaskGroups) {
    w::RoadGraphDescription d = graph(28);
    // Mask 0: one lane in group 0, none in group 1, two in group 2; mask 1:
    // three in group 0.
    d.classMasks = {0x201, 0x3};
    d.classMaskCount = 2;
    d.laneFieldCount = 2;
    Plain map(w::writeRoadGraph(d));
    // Two runs of lanes. Run 0 covers lanes 10, 11 and 12, and mask 0x201, read from its lowest
    // hex digit, spreads them as 1, 0 and 2 over groups 0 to 2. Run 1 has 6 - 4 = 2 lanes, both in
    // group 0 by mask 0x3.
    LaneRequest request;
    request.firstA = 10;
    request.endA = 13;
    request.classIndexA = 0;
    request.startB = 4;
    request.endB = 6;
    request.classIndexB = 1;
    request.value = 7;
    const std::vector<os::String> texts{os::String(u"left")};
    // Smaller than the five entries needed, so laneEntries has to grow it. The returned pointer
    // must then be that of the grown vector, not of the old storage.
    std::vector<LaneEntry> out(3);
    std::uint32_t count = 0;
    const LaneEntry* entries = map.section().laneEntries(request, texts, 1, out, count);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(entries, out.data());
    struct Expected {
        std::uint32_t laneId, group, run;
        const os::String* text;
    };
    // Lanes of run 1 have id 0 and take the texts in order; the second one is past textCount and
    // gets null. The text pointers lead into the caller's vector, so texts must outlive the
    // entries.
    const Expected expected[] = {{10, 0, 0, nullptr},
                                 {11, 2, 0, nullptr},
                                 {12, 2, 0, nullptr},
                                 {0, 0, 1, &texts[0]},
                                 {0, 0, 1, nullptr}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].laneId, expected[i].laneId) << i;
        EXPECT_EQ(out[i].group, expected[i].group) << i;
        EXPECT_EQ(out[i].run, expected[i].run) << i;
        EXPECT_EQ(out[i].text, expected[i].text) << i;
        EXPECT_EQ(out[i].value, 7u) << i;
    }

    // More lanes than the mask holds would shift it empty looking for a
    // group: damage, not an endless loop.  So is a class index beyond the
    // masks.
    LaneRequest tooMany = request;
    // Four lanes against a mask that accounts for 1 + 0 + 2 = 3.
    tooMany.endA = 14;
    expectFormatError([&] { map.section().laneEntries(tooMany, texts, 1, out, count); });
    LaneRequest unknown = request;
    unknown.classIndexB = 2;
    expectFormatError([&] { map.section().laneEntries(unknown, texts, 1, out, count); });
}

// Junctions of a version: one with values and a signpost group, two plain.
w::GraphTables junctions(std::uint32_t version) {
    w::GraphTables t;
    w::JunctionRecord signposted;
    signposted.fromEdge = 1;
    signposted.fromDirection = true;
    signposted.toEdge = 2;
    signposted.toDirection = true;
    signposted.values = std::array<std::uint32_t, 2>{3, 5};
    w::JunctionSignpostRecord group;
    group.texts = {std::nullopt, std::nullopt};
    // 70000 needs 17 bits, so it is used only from version 30 on, where distances may be that
    // wide. Older versions get 0 here, and 5000 is the same in both.
    group.lanes = {{std::nullopt, 2, 300, 5000}, {std::nullopt, 4, 12, version < 30 ? 0u : 70000u}};
    signposted.groups = {group, w::JunctionSignpostRecord{}};
    w::JunctionRecord low{0, false, 3, true, std::nullopt, {}};
    w::JunctionRecord high{4, true, 0, false, std::nullopt, {}};
    // Differs from the signposted junction only in the direction of the second edge. A lookup that
    // compared edge ids alone could return the wrong one of the two.
    w::JunctionRecord sameEdges{1, true, 2, false, std::nullopt, {}};
    // Listed out of key order on purpose: the lookup bisects, so the table in the file has to be
    // sorted whatever order the records are given in.
    t.junctions = {high, signposted, low, sameEdges};
    return t;
}

TEST(MapGraphSection, JunctionInfoFindsKeysByBisection) {
    for (std::uint32_t version : {29u, 30u}) {
        w::RoadGraphDescription d = graph(version);
        Plain map(w::writeGraphWithTables(d, junctions(version)));
        MapGraphSection& s = map.section();
        struct Case {
            EdgeReference from, to;
            bool found;
            std::size_t groups;
        };
        // An EdgeReference starts with the direction and a JunctionRecord with the edge, so {1, 4}
        // is edge 4 travelled the stored way. The misses cover a wrong direction of either edge,
        // an edge above the highest key and a pair that falls between two keys.
        const Case cases[] = {
            {{0, 0}, {1, 3}, true, 0},  {{1, 4}, {0, 0}, true, 0},  {{1, 1}, {0, 2}, true, 0},
            {{1, 1}, {1, 2}, true, 2},  {{0, 0}, {0, 3}, false, 0}, {{0, 5}, {0, 0}, false, 0},
            {{1, 2}, {1, 2}, false, 0}, {{0, 1}, {1, 2}, false, 0},
        };
        for (const Case& c : cases) {
            JunctionInfo info;
            // Leftover groups from an earlier call must go. A junction without signposts has to
            // end with none, and the signposted one with exactly two.
            info.groups.resize(3);
            EXPECT_EQ(s.junctionInfo(c.from, c.to, info), c.found)
                << version << ": " << c.from.edge << "/" << int(c.from.direction) << " " << c.to.edge;
            if (c.found) {
                EXPECT_EQ(info.groups.size(), c.groups) << version;
            }
        }

        JunctionInfo info;
        ASSERT_TRUE(s.junctionInfo({1, 1}, {1, 2}, info));
        EXPECT_EQ(info.flag, 1);
        EXPECT_EQ(info.values, (std::array<std::uint8_t, 2>{3, 5}));
        ASSERT_EQ(info.groups.size(), 2u);
        // Both texts were written as absent, yet they keep their places in the list as empty
        // strings.
        EXPECT_EQ(info.groups[0].texts.size(), 2u);
        ASSERT_EQ(info.groups[0].lanes.size(), 2u);
        EXPECT_EQ(info.groups[0].lanes[0].kind, 2);
        EXPECT_EQ(info.groups[0].lanes[0].value, 300);
        EXPECT_EQ(info.groups[0].lanes[0].distance, 5000u);
        EXPECT_EQ(info.groups[0].lanes[1].kind, 4);
        EXPECT_EQ(info.groups[0].lanes[1].distance, version < 30 ? 0u : 70000u);
        EXPECT_TRUE(info.groups[1].lanes.empty());
    }
    // A graph without a junction table simply has no junctions; the lookup returns false and does
    // not fail.
    Plain none(w::writeRoadGraph(graph(29)));
    JunctionInfo info;
    EXPECT_FALSE(none.section().junctionInfo({1, 1}, {1, 2}, info));
}

TEST(MapGraphSection, ForbiddenTurnsAreJunctionsFromVersion31) {
    Scripted map(w::writeGraphWithTables(graph(31), junctions(31)));
    ScriptedSection& s = map.section();
    // Edge 3 ends at node 2 with slot 2; edge 5 leaves node 2 with slot 2
    // (turn code 4, forbidden) or, against its direction, slot 3 (code 6).
    EdgeRecord from;
    from.edgeId = 3;
    from.nodeA = 0;
    from.nodeB = 2;
    // The first slot belongs to nodeA and the second to nodeB. Travelled the stored way, edge 3
    // arrives at node 2 in slot 2 and edge 5 leaves it in slot 2, which is table index 4 and so
    // code 4.
    from.slots = {1, 2};
    EdgeRecord to;
    to.edgeId = 5;
    to.nodeA = 2;
    to.nodeB = 4;
    to.slots = {2, 3};
    s.edges = {{3, from}, {5, to}};
    // Both nodes a turn can pass here have to be scripted, since readNode throws for others: edge
    // 3 ends at node 2, or at node 0 when travelled backwards. Default records refer to turn table
    // 0.
    s.nodes[2] = NodeRecord{};
    s.nodes[0] = NodeRecord{};

    JunctionInfo info;
    // Old values that a forbidden turn has to reset to 0, as no key record supplies any.
    info.values = {9, 9};
    EXPECT_TRUE(s.junctionInfo({1, 3}, {1, 5}, info));
    EXPECT_EQ(info.flag, 1);
    EXPECT_EQ(info.values, (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_TRUE(info.groups.empty());
    // Allowed turns go on to the keys, where these are not.
    EXPECT_FALSE(s.junctionInfo({1, 3}, {0, 5}, info));
    // Edge 3 backwards arrives in slot 1, and slot 1 to slot 2 is code 1, costing 5: allowed, so
    // the keys decide.
    EXPECT_FALSE(s.junctionInfo({0, 3}, {1, 5}, info));
    // The version 29 section does not look at the turn.
    Scripted older(w::writeGraphWithTables(graph(29), junctions(29)));
    // The nodes are left out, so a section that did look at the turn would throw in readNode
    // instead of returning false.
    older.section().edges = s.edges;
    EXPECT_FALSE(older.section().junctionInfo({1, 3}, {1, 5}, info));
}

TEST(MapGraphSection, PolylinesOfOlderCompositeEdgesJoinTheirParts) {
    Scripted map(w::writeRoadGraph(graph(28)));
    ScriptedSection& s = map.section();
    // Composite 4 = edge 1 forward, then edge 2 against its direction.
    EdgeRecord composite;
    composite.edgeId = 4;
    composite.nodeA = 0;
    composite.nodeB = 3;
    composite.flags = EdgeRecord::kOlderComposite | 50;
    // Each part is a direction and an edge id. Edge 2 is stored from (20, 0) to (10, 0), so
    // reversing it makes the line run on from where edge 1 ends.
    s.parts[4] = {{1, 1}, {0, 2}};
    s.shapes[1] = {{0, 0}, {10, 0}};
    s.shapes[2] = {{20, 0}, {15, 5}, {10, 0}};
    s.points[0] = {0, 0, 2};
    s.points[3] = {20, 0, 5};

    // edgePolyline replaces what the vector held. The parts are joined without merging, so the
    // shared point (10, 0) appears twice and 2 + 3 points make 5.
    std::vector<os::Point> line{{9, 9}};
    EXPECT_EQ(s.edgePolyline(composite, line), 5u);
    EXPECT_EQ(line, (std::vector<os::Point>{{0, 0}, {10, 0}, {10, 0}, {15, 5}, {20, 0}}));

    // Heights go from the first node's to the last's by point index.
    std::vector<os::Point3> line3;
    EXPECT_EQ(s.edgePolyline3D(composite, line3), 5u);
    std::vector<std::int32_t> heights;
    for (const os::Point3& p : line3) heights.push_back(p.z);
    // Node heights are scaled by 512: 2 and 5 become 1024 and 2560. Five points make four equal
    // steps of 1536 / 4 = 384, whatever the distances between the points.
    EXPECT_EQ(heights, (std::vector<std::int32_t>{1024, 1408, 1792, 2176, 2560}));

    // A composite edge of the newer layout has no shape of its own.
    EdgeRecord newer;
    newer.nodeWord = EdgeRecord::kNewerComposite;
    // The vector still holds the five points from before, and an edge without a shape has to clear
    // them.
    EXPECT_EQ(s.edgePolyline(newer, line), 0u);
    EXPECT_TRUE(line.empty());

    // Chains reverse the edges travelled against their direction.
    std::vector<os::Point> chain{{7, 7}};
    // chainPolyline adds to the vector, unlike edgePolyline, and returns the total size: the old
    // point plus two for edge 1 each way.
    EXPECT_EQ(s.chainPolyline({{1, 1}, {0, 1}}, chain), 5u);
    EXPECT_EQ(chain, (std::vector<os::Point>{{7, 7}, {0, 0}, {10, 0}, {10, 0}, {0, 0}}));
}

w::RoadNetwork triangle(std::uint32_t version, std::uint32_t lengthOfEdge0) {
    // The length stored for edge 0 is a parameter of its own, independent of the node positions,
    // so a test can make it disagree with the geometry.
    return testing::triangleNetwork(graph(version), lengthOfEdge0);
}

std::vector<std::int32_t> heightsOf(const std::vector<os::Point3>& points) {
    std::vector<std::int32_t> z;
    for (const os::Point3& p : points) z.push_back(p.z);
    return z;
}

TEST(MapGraphSection, SimpleEdgePolylinesRunFromNodeAToNodeB) {
    // 128,000 map units along the equator are 2,386.7 m.
    Plain map(w::writeRoutingGraph(triangle(29, 2387)));
    MapGraphSection& s = map.section();
    EdgeRecord edge;
    std::vector<os::Point> line;
    EXPECT_EQ(s.edgePolyline(s.readEdge(0, edge), line), 4u);
    EXPECT_EQ(line, (std::vector<os::Point>{{0, 0}, {32000, 0}, {64000, 0}, {128000, 0}}));
    EXPECT_EQ(s.edgePolyline(s.readEdge(1, edge), line), 3u);
    EXPECT_EQ(line, (std::vector<os::Point>{{128000, 0}, {128000, 76800}, {128000, 128000}}));

    // Heights 512 and 1536 at the ends; inner points by their distance
    // along the edge over its length.
    std::vector<os::Point3> line3;
    EXPECT_EQ(s.edgePolyline3D(s.readEdge(0, edge), line3), 4u);
    // The inner points lie at a quarter and a half of the line, so they rise by 256 and 512 of the
    // 1024 between the ends. They are compared with a tolerance because the stored length is
    // rounded to whole metres; the ends must be exact.
    const std::vector<std::int32_t> z = heightsOf(line3);
    EXPECT_EQ(z[0], 512);
    EXPECT_NEAR(z[1], 512 + 1024 / 4, 2);
    EXPECT_NEAR(z[2], 512 + 1024 / 2, 2);
    EXPECT_EQ(z[3], 1536);
    EXPECT_EQ(line3[2].xy(), (os::Point{64000, 0}));

    // Two points: the first height, then the second.
    EXPECT_EQ(s.edgePolyline3D(s.readEdge(2, edge), line3), 2u);
    EXPECT_EQ(heightsOf(line3), (std::vector<std::int32_t>{1536, 512}));
    // Equal heights at both ends stay flat.
    EXPECT_EQ(heightsOf((s.edgePolyline3D(s.readEdge(1, edge), line3), line3)),
              (std::vector<std::int32_t>{1536, 1536, 1536}));

    std::vector<os::Point> chain;
    // Back from node 2 to node 0: both edges against their direction.
    EXPECT_EQ(s.chainPolyline({{0, 1}, {0, 0}}, chain), 7u);
    // Edge 1 reversed gives three points and edge 0 reversed gives four. The node between them is
    // kept from both, so (128000, 0) appears twice.
    EXPECT_EQ(
        chain,
        (std::vector<os::Point>{
            {128000, 128000}, {128000, 76800}, {128000, 0}, {128000, 0}, {64000, 0}, {32000, 0}, {0, 0}}));
}

TEST(MapGraphSection, HeightsAlongAShortEdgeStayBetweenTheEnds) {
    // A stored length of half the true one would carry the heights past the
    // end's; they are kept at it.
    Plain map(w::writeRoutingGraph(triangle(29, 1190)));
    EdgeRecord edge;
    std::vector<os::Point3> line3;
    map.section().edgePolyline3D(map.section().readEdge(0, edge), line3);
    const std::vector<std::int32_t> z = heightsOf(line3);
    ASSERT_EQ(z.size(), 4u);
    // The first inner point is about 597 m along, half of the stored 1190, so it already has half
    // the rise. The second, at about 1193 m, is past the stored length and would go above 1536 if
    // it were not held there.
    EXPECT_NEAR(z[1], 512 + 1024 / 2, 3);
    EXPECT_EQ(z[2], 1536);
    EXPECT_EQ(z[3], 1536);
}

TEST(MapGraphSection, ForbiddenTurnsOnWrittenRecords) {
    w::RoadNetwork net = triangle(31, 2387);
    w::GraphTables t;
    w::JunctionRecord allowed{2, true, 0, true, std::array<std::uint32_t, 2>{1, 2}, {}};
    t.junctions = {allowed};
    describeGraphTables(net.graph, t);
    const w::RoadGraphDescription d = w::describeRoadNetwork(net);
    // The callback supplies the node and edge records of net by section name, so the file holds
    // real records as well as the tables in t. Unlike the scripted test above, the turn is found
    // from slots and nodes decoded from the file.
    Plain map(w::writeGraphWithTables(d, t, [&](const std::string& name, const w::WrittenRoadGraph& written) {
        return w::graphRecordContent(net, d, name, written);
    }));
    MapGraphSection& s = map.section();
    JunctionInfo info;
    // Edge 0 arrives at node 1 in slot 2, edge 1 leaves it in slot 2: code 4.
    EXPECT_TRUE(s.junctionInfo({1, 0}, {1, 1}, info));
    EXPECT_EQ(info.flag, 1);
    EXPECT_TRUE(info.groups.empty());
    // Edge 2 into node 0 (slot 1) and on along edge 0 (slot 1): allowed, and
    // the junction keys have it.
    ASSERT_TRUE(s.junctionInfo({1, 2}, {1, 0}, info));
    EXPECT_EQ(info.values, (std::array<std::uint8_t, 2>{1, 2}));
    // Neither forbidden nor among the keys, so there is nothing to report.
    EXPECT_FALSE(s.junctionInfo({1, 1}, {1, 2}, info));

    // Outgoing and incoming edges of node 1 through the written records.
    NodeRecord node;
    // Node 1 lies between edge 0, which ends there, and edge 1, which starts there, so each
    // direction yields one edge.
    s.readNode(1, node);
    std::vector<EdgeRecord> edges;
    EXPECT_EQ(s.outgoingEdges(node, edges), 1u);
    EXPECT_EQ(edges[0].edgeId, 1u);
    edges.clear();
    EXPECT_EQ(s.incomingEdges(node, edges), 1u);
    EXPECT_EQ(edges[0].edgeId, 0u);
}

// The map's own language is 1049 (the graph header's); English and German
// beside it.  Text 1 has no English, text 2 no German.
testing::GraphMapTexts threeLanguages() {
    return testing::GraphMapTexts({1049, {u"Ulitsa", u"Most", u"Reka"}},
                                  {{1033, {u"Street", u"", u"River"}},
                                   {1031, {u"Strasse", u"Bruecke", u""}}});
}

TEST(MapGraphSection, LocalTextsFallBackToEnglishThenTheMapsLanguage) {
    testing::GraphMapTexts texts = threeLanguages();
    Plain map(w::writeRoadGraph(graph(29)), texts.strings());
    MapGraphSection& s = map.section();
    struct Case {
        std::uint16_t selected;
        std::int32_t id;
        const char16_t* text;
    };
    // With 0xFFFF no language is selected and the map's own comes first, even though English has
    // the text. With 1033, text 1 is empty in English and falls to the map's own; with 1031, text
    // 2 is empty in German and takes the English one before the map's own.
    const Case cases[] = {
        {0xFFFF, 0, u"Ulitsa"}, {0xFFFF, -1, u""},     {1033, 0, u"Street"}, {1033, 1, u"Most"},
        {1031, 0, u"Strasse"},  {1031, 1, u"Bruecke"}, {1031, 2, u"River"},
    };
    for (const Case& c : cases) {
        // The selection is kept in the strings object that the map shares, so it lasts until the
        // next case. If selecting failed, the check after it would run in the language of the case
        // before.
        ASSERT_TRUE(texts.strings()->selectLanguage(c.selected));
        EXPECT_EQ(s.localText(c.id), os::String(c.text)) << c.selected << " " << c.id;
    }

    os::String out(u"kept");
    // Language 0xFFFF succeeds without touching the output. The calls below ask for one exact
    // language: text has no fallback as localText does, so a language the map lacks, or an id past
    // its three texts, returns false.
    EXPECT_TRUE(s.text(0, 0xFFFF, out));
    EXPECT_EQ(out, os::String(u"kept"));
    EXPECT_TRUE(s.text(2, 1049, out));
    EXPECT_EQ(out, os::String(u"Reka"));
    EXPECT_FALSE(s.text(0, 1036, out));
    EXPECT_FALSE(s.text(9, 1033, out));

    // A map opened without strings has no texts; localText then gives an empty string, not an
    // error.
    Plain without(w::writeRoadGraph(graph(29)));
    EXPECT_FALSE(without.section().text(0, 1033, out));
    EXPECT_TRUE(without.section().localText(0).isEmpty());
}

TEST(MapGraphSection, JunctionsAndConditionRecordsCarryLocalTexts) {
    testing::GraphMapTexts texts = threeLanguages();
    w::GraphTables t;
    // Three texts: ids of two bits.
    t.textIdWidth = 2;
    w::JunctionRecord j{1, true, 2, true, std::nullopt, {}};
    w::JunctionSignpostRecord group;
    group.texts = {2u, std::nullopt};
    group.lanes = {{0u, 1, 2, 3000}};
    j.groups = {group};
    t.junctions = {j};
    t.conditionRecords = std::vector<w::ConditionListRecord>{{1u, 2u, 8, 1}};
    Plain map(w::writeGraphWithTables(graph(29), t), texts.strings());
    // Text ids are packed with this many bits. If reader and writer disagreed on the width, the
    // fields after an id would be read from the wrong bits, so the checks below would mean
    // nothing.
    ASSERT_EQ(map.context().textIdWidth(), 2u);

    JunctionInfo info;
    ASSERT_TRUE(map.section().junctionInfo({1, 1}, {1, 2}, info));
    // This junction stores no values, and its flag is 0; the one with values in the bisection test
    // has 1.
    EXPECT_EQ(info.flag, 0);
    ASSERT_EQ(info.groups.size(), 1u);
    // The missing text stays in its place as an empty string, so positions within the group do not
    // shift.
    EXPECT_EQ(info.groups[0].texts, (std::vector<os::String>{os::String(u"Reka"), os::String()}));
    ASSERT_EQ(info.groups[0].lanes.size(), 1u);
    EXPECT_EQ(info.groups[0].lanes[0].text, os::String(u"Ulitsa"));
    EXPECT_EQ(info.groups[0].lanes[0].distance, 3000u);

    const std::vector<ConditionRecord>& records = map.section().conditionRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, os::String(u"Most"));
    EXPECT_EQ(records[0].value, 2);
}

TEST(MapGraphSection, JunctionCountsBeyondTheKeyTableAreDamage) {
    w::RoadGraphDescription d = graph(29);
    d.junctions = true;
    // Claims 2^28 junctions with no keys behind them. The count has to be checked against the size
    // of the key table before the bisection reads at positions derived from it.
    d.junctionCount = 0x10000000;
    d.junctionKeyExtraWidth = 8;
    Plain map(w::writeRoadGraph(d));
    JunctionInfo info;
    expectFormatError([&] { map.section().junctionInfo({1, 1}, {1, 2}, info); });
}

// Version 26: edge 0 leaves node 0 as a composite over node 1, whose
// outgoing edges 1 (1 -> 0) and 2 (1 -> 2) are its parts; the first is
// travelled against its direction.
w::LegacyRoadNetwork olderComposite() {
    w::LegacyRoadNetwork n;
    n.nodes = {{0, 0, 2, 0}, {500, 0, 4, 0}, {1000, 0, 6, 0}};
    n.classes = {w::RoadClassRecord{}};
    w::LegacyEdge on = testing::simpleLegacyEdge(1, 2, 1194);
    // Shape points are offsets from the start node: 500 + 250 is 750, and scaled by 128 that gives
    // x = 96000, while 10 becomes y = 1280.
    on.details.shape = {{250, 10}};
    n.edges = {testing::compositeLegacyEdge(0, 1, 2, 2387, 0, 1), testing::simpleLegacyEdge(1, 0, 1193), on};
    return n;
}

TEST(MapGraphSection, OlderCompositeEdgesOnWrittenRecords) {
    Plain map(w::writeLegacyRoadGraph(olderComposite()).graph);
    MapGraphSection& s = map.section();
    std::vector<EdgeReference> parts;
    // Edge 0 is replaced by its two parts and edge 2, being simple, passes through unchanged. Edge
    // 1 is stored from node 1 to node 0, so as the first part it is travelled with direction 0.
    EXPECT_EQ(s.expandCompositeEdges({{1, 0}, {1, 2}}, parts), 3u);
    EXPECT_EQ(parts, (std::vector<EdgeReference>{{0, 1}, {1, 2}, {1, 2}}));

    EdgeRecord edge;
    std::vector<os::Point> line;
    // Two points from edge 1 reversed and three from edge 2; the middle node (64000, 0) comes from
    // both.
    EXPECT_EQ(s.edgePolyline(s.readEdge(0, edge), line), 5u);
    EXPECT_EQ(line, (std::vector<os::Point>{{0, 0}, {64000, 0}, {64000, 0}, {96000, 1280}, {128000, 0}}));
}

TEST(MapGraphSection, CompositesThatContainThemselvesAreDamage) {
    // The composite's first part is its own first outgoing edge: itself.
    w::LegacyRoadNetwork n = olderComposite();
    // Both parts now lead back to edge 0, so expanding it would go on for ever. Expansion and
    // polyline each follow the parts, and each has to notice this and raise the format error.
    n.edges[0].middleNode = 0;
    n.edges[0].secondPartOffset = 0;
    Plain map(w::writeLegacyRoadGraph(n).graph);
    MapGraphSection& s = map.section();
    std::vector<EdgeReference> parts;
    expectFormatError([&] { s.expandCompositeEdges({{1, 0}}, parts); });
    EdgeRecord edge;
    std::vector<os::Point> line;
    expectFormatError([&] { s.edgePolyline(s.readEdge(0, edge), line); });
}

}  // namespace
}  // namespace map
