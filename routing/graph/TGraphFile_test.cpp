// The routing graph image as the map file writer writes it: a small graph of
// two slots read through every operation, each header check in its order,
// and every count, index and offset beyond its table refused.
#include "routing/graph/TGraphFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "map/MapExceptions.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/RoutingProfile.h"
#include "map/testing/TestMap.h"
#include "mapwriter/RoutingGraphFileWriter.h"

namespace routing {
namespace {

namespace w = map::writer;

// Bytes in front of the image make offsets within the image differ from positions in the source,
// so a reader that mixes up the two fails here.
constexpr std::size_t kTgImageOffset = 37;
constexpr std::uint32_t kTgKeys[3] = {0x100, 0x200, 0x300};

w::RoutingGraphNodeRecord tgNode(std::uint32_t costClass, std::uint32_t turnTable,
                                 std::vector<w::RoutingGraphEdge> edges, std::vector<std::uint32_t> costs) {
    w::RoutingGraphNodeRecord n;
    n.costClass = costClass;
    n.turnTable = turnTable;
    n.edges = std::move(edges);
    n.costs = std::move(costs);
    return n;
}

// The code is the mark by which tests tell which profile was served. The turn costs have one value
// per turn class, while some of the tables are kept shorter than the profile's own so that
// defaults remain visible behind them.
w::RoutingProfileRecord tgProfile(std::int32_t code, std::int32_t version) {
    w::RoutingProfileRecord p;
    p.tagged = true;
    p.recordVersion = version;
    p.kindWord = code;
    p.parameterA = 3;
    p.parameterD = 70;
    p.speeds = {11, 22, 33};
    p.turnCosts = {0, 10, 20, 30, -1, 50, 60};
    p.tableF = {1, 2};
    p.tableG = {3};
    p.tableH = {4};
    p.tableI = {5, 6};
    return p;
}

// Slot 0: three nodes, slot 1: two; cost class 0 has one column for every
// key, class 1 a column for key 0 and one for keys 1 and 2.
w::RoutingGraphFileDescription tgSample() {
    w::RoutingGraphFileDescription d;
    d.slots.resize(2);
    // Two edges and the two columns of class 1 need four costs.
    d.slots[0].push_back(tgNode(1, 1, {{5 | 1u << 18, 0x00100003}, {6, 0x00200004}}, {10, 11, 20, 21}));
    d.slots[0].push_back(tgNode(0, 0, {{7, 0x80000009}}, {7}));
    // A node without edges has no costs either and is a head alone.
    d.slots[0].push_back(tgNode(0, 0, {}, {}));
    d.slots[1].push_back(tgNode(1, 1, {{8, 0x00300001}}, {30, 40}));
    d.slots[1].push_back(tgNode(0, 0, {}, {}));
    d.sharedElementCounts[0] = 2;
    d.identities[0] = {2020, 5, 6, 111};
    d.identities[1] = {2021, 1, 2, -5};
    // Repeats the identity of slot 0, so that a search has two slots to choose from.
    d.identities[3] = {2020, 5, 6, 111};
    // Node 2 of slot 0 comes twice, first in group 9 and last in group 7. Slot 40 is above 31 and
    // so takes the second form of the element id.
    d.equivalences = {{w::routingGraphElementId(0, 1), 7},
                      {w::routingGraphElementId(1, 0), 7},
                      {w::routingGraphElementId(0, 2), 9},
                      {w::routingGraphElementId(40, 3), 9},
                      {w::routingGraphElementId(0, 2), 7}};
    // The second table uses 6, the highest turn class allowed, so a limit set one too low would
    // show.
    d.turnTables.tables = {{1, 1, {0}, {}}, {2, 2, {0, 1, 2, 6}, {0, 1, 0, 2}}};
    d.conditionGroups = {{{3, 0, 0, 0, 0x04, 1}}, {{6, 0, 5, 0, 0x10, 0}, {5, 0, 0, 0, 0x01, 2}}};
    d.ruleLists = {{{1, 1, 6, 0, 12, 31, 22, 0, 0x3E, 0, 0, 1}},
                   {{3, 1, 0, 0, 3, 31, 23, 59, 0x7F, 1, 0, 0}, {0, 0, 7, 30, 0, 0, 9, 0, 0x41, 0, 1, 1}}};
    d.profileKeys = {kTgKeys[0], kTgKeys[1], kTgKeys[2]};
    // Bit p of a mask stands for key p. The three columns of three keys make 9 bits, so the table
    // runs into a second byte and the last column straddles the border between the two.
    d.costClasses = {{{0b111}}, {{0b001}, {0b110}}};
    d.profiles.clear();
    // Six profiles with the codes 100 to 105: the code minus 100 is the index that was served.
    for (int i = 0; i < 6; ++i) d.profiles.push_back(tgProfile(100 + i, 4));
    d.profileList = true;
    return d;
}

// The defaults describe a routable map; a test changes the type or flags to get one that ends the
// map list.
map::RoutableMap tgMap(const w::RoutingGraphMapIdentity& id, std::uint8_t type = 26, std::uint8_t flags = 1) {
    return {id.stamp, id.number, id.firstPart, id.secondPart, type, flags};
}

// Owns the bytes behind the source. The filler is not zero, so reading from the wrong place does
// not pass for an empty table.
struct TgImage {
    explicit TgImage(const std::vector<std::uint8_t>& image) {
        std::vector<std::uint8_t> bytes(kTgImageOffset, 0xEE);
        bytes.insert(bytes.end(), image.begin(), image.end());
        source = std::make_unique<map::testing::MemorySource>(std::move(bytes));
    }
    void read(TGraphFile& graph, const map::RoutableMapList& maps = {}) {
        graph.readHeader(*source, kTgImageOffset, maps);
    }
    std::unique_ptr<map::testing::MemorySource> source;
};

// Returns the text of a format error. Other exceptions pass through and fail the test that called
// it. Cutting each character to 8 bits loses nothing as long as the messages are ASCII.
std::string tgMessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const map::MapFormatException& e) {
        std::string text;
        for (const char16_t* c = e.message(); *c != 0; ++c) text.push_back(static_cast<char>(*c));
        return text;
    }
    return "(no exception)";
}

// One sample goes through every look-up, with the expected values taken from the description or
// worked out from the packing by hand.
TEST(TGraphFile, ReadsEveryTableOfAWrittenImage) {
    const w::RoutingGraphFileDescription d = tgSample();
    TgImage image(w::writeRoutingGraphFile(d).bytes);
    const map::RoutableMap first = tgMap(d.identities[1]);
    const map::RoutableMap third = tgMap(d.identities[0]);
    const map::RoutableMap unknown = tgMap({1, 2, 3, 4});
    // The type is other than the routable one, so the map list ends here. The entry after it has
    // the identity of slot 1 and would take that slot from map 0 if the reader went on.
    const map::RoutableMap notRoutable = tgMap(d.identities[1], 25);
    const map::RoutableMap afterTheEnd = tgMap(d.identities[1]);
    TGraphFile graph;
    EXPECT_FALSE(graph.isLoaded());
    // The place in this list is the map number: map 0 has slot 1, map 1 is a gap, map 2 has slot 0
    // and map 3 is not in the graph.
    image.read(graph, {&first, nullptr, &third, &unknown, &notRoutable, &afterTheEnd});
    ASSERT_TRUE(graph.isLoaded());

    // Map numbers and slots; slot 3 repeats slot 0's identity, the first wins.
    EXPECT_EQ(graph.graphSlotOfMap(0), 1);
    EXPECT_EQ(graph.graphSlotOfMap(1), -1);
    EXPECT_EQ(graph.graphSlotOfMap(2), 0);
    EXPECT_EQ(graph.graphSlotOfMap(3), -1);
    EXPECT_EQ(graph.graphSlotOfMap(5), -1);
    // One behind the last map number, so the bounds test answers and not the table.
    EXPECT_EQ(graph.graphSlotOfMap(158), -1);
    EXPECT_EQ(graph.mapOfGraphSlot(0), 2);
    EXPECT_EQ(graph.mapOfGraphSlot(1), 0);
    // Map 2 was matched to slot 0, the first of the two equal identities, so slot 3 has no map.
    EXPECT_EQ(graph.mapOfGraphSlot(3), -1);
    std::uint32_t slot = 99;
    ASSERT_TRUE(graph.findMapSlot(-5, 2021, 1, 2, slot));
    EXPECT_EQ(slot, 1u);
    // The right parts in the wrong order must not match.
    EXPECT_FALSE(graph.findMapSlot(-5, 2021, 2, 1, slot));

    // Slot 0 has a shared count of 2, so ids 0 and 1 are shared and 2 is the first that is not;
    // slot 1 has a count of 0.
    EXPECT_TRUE(graph.isSharedElement(0, 1));
    EXPECT_FALSE(graph.isSharedElement(0, 2));
    EXPECT_FALSE(graph.isSharedElement(1, 0));

    // Both directions and the turn index stream, interleaved.
    map::TGraphNode a;
    map::TGraphNode b;
    // The results are compared only after all three reads, so a stream shared by mistake or a
    // buffer kept inside the graph would show in the values.
    graph.readNode(0, 0, 0, a);
    graph.readNode(1, 1, 0, b);
    EXPECT_EQ(graph.turnTableIndex(0, 1), 0u);
    EXPECT_EQ(a.edgeCount(), 2u);
    EXPECT_EQ(a.costClass(), 1u);
    EXPECT_EQ(a.turnTableIndex(), 1u);
    ASSERT_EQ(a.edges.size(), 2u);
    EXPECT_EQ(a.edges[0].w0, 5 | 1u << 18);
    EXPECT_EQ(a.edges[1].w1, 0x00200004u);
    EXPECT_EQ(a.costs, (std::vector<std::uint32_t>{10, 11, 20, 21}));
    // The offset counts from the start of the node data, so the first record has 0.
    EXPECT_EQ(a.offset, 0u);
    EXPECT_EQ(b.costs, (std::vector<std::uint32_t>{30, 40}));
    EXPECT_EQ(b.edges[0].w0, 8u);
    // The vectors of a are used again for a smaller node; its costs must shrink from four to one.
    graph.readNode(0, 0, 1, a);
    EXPECT_EQ(a.costs, std::vector<std::uint32_t>{7});
    EXPECT_EQ(a.edges[0].w1, 0x80000009u);
    EXPECT_EQ(graph.turnTableIndex(0, 0), 1u);
    // The last record of the image: nothing is read behind its head.
    graph.readNode(1, 1, 1, b);
    EXPECT_TRUE(b.edges.empty());
    EXPECT_TRUE(b.costs.empty());

    ASSERT_EQ(graph.turnTableCount(), 2u);
    const map::TurnTable* t = graph.turnTable(1);
    EXPECT_EQ(t->rows, 2);
    EXPECT_EQ(t->columns, 2);
    EXPECT_EQ(t->turnCode(1, 1), 6u);
    EXPECT_EQ(t->extra(1, 1), 2u);
    EXPECT_EQ(t->extra(0, 1), 1u);

    ASSERT_EQ(graph.conditionGroupCount(), 2u);
    // The first group has one item from item 0 with flag 0x04. The second has two items from item
    // 1, and its flags 0x10 and 0x01 join to 0x11.
    EXPECT_EQ(graph.conditionGroupEntries(),
              (std::vector<std::uint32_t>{1u << 24 | 0x04, 2u << 24 | 1u << 8 | 0x11}));
    std::uint32_t count = 0;
    const map::ConditionItem* items = graph.conditionGroup(1, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(items[0].type(), 6u);
    EXPECT_EQ(items[0].value(), 5u);
    EXPECT_EQ(items[1].type(), 5u);
    EXPECT_EQ(items[1].ruleList(), 2u);
    EXPECT_EQ(graph.conditionGroup(0, count)->ruleList(), 1u);

    // One rule from rule 0, then two from rule 1, with the start in the low 24 bits.
    EXPECT_EQ(graph.ruleListEntries(), (std::vector<std::uint32_t>{1u << 24, 2u << 24 | 1}));
    const map::DateTimeRule* rules = graph.ruleList(1, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(rules[0].start.month, 3);
    EXPECT_EQ(rules[0].end.minute, 59);
    EXPECT_EQ(rules[0].weekdays, 0x7F);
    EXPECT_EQ(rules[0].needsConditionA, 1);
    EXPECT_EQ(rules[0].lastInGroup, 0);
    EXPECT_EQ(rules[1].start.minute, 30);
    EXPECT_EQ(rules[1].needsConditionB, 1);

    // Keys, classes and their columns.
    EXPECT_EQ(graph.costClassCount(), 2u);
    EXPECT_EQ(graph.costClassEntries(), (std::vector<std::uint32_t>{1u << 24, 2u << 24 | 1}));
    const std::uint32_t absent = 0x999;
    EXPECT_EQ(graph.findProfileKey(&kTgKeys[0]), 0u);
    EXPECT_EQ(graph.findProfileKey(&kTgKeys[2]), 2u);
    // An absent key gives position 0, just as the first key does.
    EXPECT_EQ(graph.findProfileKey(&absent), 0u);
    EXPECT_EQ(graph.costColumn(1, 0), 0u);
    // Class 1 starts at column 1. For key 1, column 0 of the class tests bit 1 x 3 + 1 = 4, which
    // is clear, and column 1 tests bit 7, which is set.
    EXPECT_EQ(graph.costColumn(1, 1), 1u);
    EXPECT_EQ(graph.costColumn(1, 2), 1u);
    EXPECT_EQ(graph.costColumn(0, 2), 0u);

    // The later pair of an id replaces its group.
    std::vector<std::uint32_t> same;
    graph.equivalentElements(w::routingGraphElementId(0, 1), same);
    // The results come in the order of the hash map, so they are sorted before the comparison.
    std::sort(same.begin(), same.end());
    EXPECT_EQ(same,
              (std::vector<std::uint32_t>{w::routingGraphElementId(0, 1), w::routingGraphElementId(0, 2),
                                          w::routingGraphElementId(1, 0)}));
    graph.equivalentElements(w::routingGraphElementId(40, 3), same);
    EXPECT_EQ(same, std::vector<std::uint32_t>{w::routingGraphElementId(40, 3)});
    // This element is in no pair and gives nothing, not even itself.
    graph.equivalentElements(w::routingGraphElementId(0, 0), same);
    EXPECT_TRUE(same.empty());

    ASSERT_EQ(graph.profileCount(), 6u);
    // Kind 1 and variant 1 give 1 + 4 x 1 = 5, the last of the six.
    EXPECT_EQ(graph.profile(1, 1)->kindWord, 105);
}

// An image with two faults must name the one checked first. The cut images show what missing bytes
// do: they count as zero, so four bytes fail on the version and none at all on the signature,
// while a header short by its last byte gets as far as the size.
TEST(TGraphFile, HeaderChecksComeInTheirOrder) {
    struct Case {
        const char* what;
        std::function<void(w::RoutingGraphFileDescription&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"signature", [](auto& d) { d.magic = "YRTX"; }, "TG: invalid file signature!"},
        {"signature before version", [](auto& d) { d.magic = "GRTY", d.version = 2; },
         "TG: invalid file signature!"},
        {"version 2", [](auto& d) { d.version = 2; }, "TG: invalid file format version!"},
        {"version before size", [](auto& d) { d.version = 4, d.headerSize = 4000; },
         "TG: invalid file format version!"},
        {"size", [](auto& d) { d.headerSize = 4164; }, "TG: invalid size of file header!"},
        {"short header", [](auto& d) { d.cutTo = 4167; }, "TG: invalid size of file header!"},
        {"only the signature", [](auto& d) { d.cutTo = 4; }, "TG: invalid file format version!"},
        {"no bytes", [](auto& d) { d.cutTo = 0; }, "TG: invalid file signature!"},
    };
    for (const Case& c : cases) {
        w::RoutingGraphFileDescription d = tgSample();
        c.change(d);
        TgImage image(w::writeRoutingGraphFile(d).bytes);
        TGraphFile graph;
        EXPECT_EQ(tgMessageOf([&] { image.read(graph); }), c.message) << c.what;
        EXPECT_FALSE(graph.isLoaded()) << c.what;
    }
}

// Each case changes one thing in the sample, and all must fail inside readHeader, with the graph
// still unloaded. Errors found only when a node is read have a test of their own.
TEST(TGraphFile, CountsIndexesAndOffsetsBeyondTheirTablesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(w::RoutingGraphFileDescription&)> change;
    };
    const std::vector<Case> cases = {
        {"equivalence count beyond the image", [](auto& d) { d.equivalenceCount = 0x10000000; }},
        {"negative equivalence count", [](auto& d) { d.equivalenceCount = 0xFFFFFFFF; }},
        {"equivalence slot 158",
         [](auto& d) {
             // 158 is the first map number out of range; the id below, with all bits set, yields
             // the largest the field can give, 32 + 127 = 159.
             d.equivalences.push_back({w::routingGraphElementId(158, 1), 1});
         }},
        {"equivalence id -1",
         [](auto& d) {
             d.equivalences.push_back({0xFFFFFFFF, 1});
         }},
        {"turn class beyond the turn costs", [](auto& d) { d.turnTables.tables[1].codes[3] = 7; }},
        {"broken turn table section", [](auto& d) { d.turnTables.magic = "YRCX"; }},
        {"more turn tables than a node can name",
         [](auto& d) {
             // One more than 15 bits can number. The offsets are all equal, so the entries share
             // their data and the count is the fault that remains.
             d.turnTables.entryCount = 32769;
             d.turnTables.offsets = std::vector<std::uint32_t>(32769, 0);
         }},
        {"turn tables sharing their data beyond all measure",
         [](auto& d) {
             // One table has 255 x 255 = 65025 cells. 258 of them still stay within the limit of
             // 2^24 = 16777216 cells, and the 259th passes it, so 300 entries are refused although
             // the image holds the data once.
             w::TurnTableContent big{255, 255, std::vector<std::uint32_t>(255 * 255, 1), {}};
             d.turnTables.tables = {big};
             d.turnTables.entryCount = 300;
             d.turnTables.offsets = std::vector<std::uint32_t>(300, 0);
         }},
        {"condition items fewer than the groups hold", [](auto& d) { d.conditionItemCount = 2; }},
        {"condition groups beyond the section", [](auto& d) { d.conditionGroupCount = 3; }},
        {"condition items beyond the image", [](auto& d) { d.conditionItemCount = 0x7FFFFFFF; }},
        {"rules fewer than the lists hold", [](auto& d) { d.ruleCount = 1; }},
        {"rule lists beyond the image", [](auto& d) { d.ruleListCount = 0x7FFFFFFF; }},
        {"column total other than the classes' columns", [](auto& d) { d.columnTotal = 4; }},
        {"cost classes beyond the image", [](auto& d) { d.costClassCount = 0x7FFFFFFF; }},
        {"profile list of no profiles", [](auto& d) { d.profileListCount = 0; }},
        {"profile list beyond the section", [](auto& d) { d.profileListCount = 1000; }},
        {"condition section beyond the image", [](auto& d) { d.sectionOffsets[3] = 0x100000000ull; }},
        {"rule section beyond the image", [](auto& d) { d.sectionOffsets[4] = 1u << 30; }},
        {"cost class section beyond the image", [](auto& d) { d.sectionOffsets[5] = 1u << 30; }},
        {"profile section beyond the image", [](auto& d) { d.sectionOffsets[6] = 1u << 30; }},
        {"turn table section beyond the image", [](auto& d) { d.sectionOffsets[2] = 1u << 30; }},
        {"image cut inside the profiles",
         [](auto& d) {
             // The section's place is found by writing the image once uncut. Ten bytes are fewer
             // than the 20 that the smallest profile needs, so the first record cannot be
             // complete.
             const w::WrittenRoutingGraphFile full = w::writeRoutingGraphFile(d);
             d.cutTo = full.section(w::RoutingGraphSection::Profiles) + 10;
         }},
    };
    for (const Case& c : cases) {
        w::RoutingGraphFileDescription d = tgSample();
        c.change(d);
        TgImage image(w::writeRoutingGraphFile(d).bytes);
        TGraphFile graph;
        EXPECT_THROW(image.read(graph), map::MapFormatException) << c.what;
        EXPECT_FALSE(graph.isLoaded()) << c.what;
    }
}

// Whatever a damaged turn table section holds, the graph reports the map
// format error (its value tables call a code that runs past them a read
// error), or reads.
TEST(TGraphFile, DamagedTurnTableSectionsGiveTheFormatErrorOnly) {
    const w::WrittenRoutingGraphFile written = w::writeRoutingGraphFile(tgSample());
    const std::size_t first = written.section(w::RoutingGraphSection::TurnTables);
    const std::size_t end = written.section(w::RoutingGraphSection::Conditions);
    // The loop ends where the next section starts, so bytes outside the turn tables stay as
    // written.
    for (std::size_t at = first; at < end; ++at) {
        for (std::uint8_t flip : {0x01, 0x10, 0xFF}) {
            std::vector<std::uint8_t> bytes = written.bytes;
            bytes[at] ^= flip;
            TgImage image(bytes);
            TGraphFile graph;
            try {
                image.read(graph);
            } catch (const map::MapFormatException&) {
                // A refused image must leave the graph unloaded. An image that still reads is
                // accepted as well, since a changed byte may give another valid table.
                EXPECT_FALSE(graph.isLoaded());
            } catch (...) {
                // Reached by any other type of exception; the message names the byte and the
                // change, so that the case can be repeated.
                ADD_FAILURE() << "byte " << at - first << " ^ " << int(flip);
            }
        }
    }
}

// The faults planted here lie in the index starts and node records, which loading does not follow,
// so the image loads and each request has to find its own.
TEST(TGraphFile, NodesAndLookUpsOutsideTheirTablesAreRefused) {
    w::RoutingGraphFileDescription d = tgSample();
    // Slot 2 starts far behind the index; node (1, 1) claims 31 edges at
    // the end of the image; node (1, 0) names a cost class that is not there.
    d.nodeIndexStarts[2] = 0x3FFFFFFF;
    // Local id 2 wraps around to entry 1, which belongs to slot 0.
    d.nodeIndexStarts[3] = 0xFFFFFFFF;
    d.slots[1][1].storedEdgeCount = 31;
    d.slots[1][0].costClass = 2;
    // The head stores this number as it is, and nothing compares it with the two tables until the
    // table is asked for.
    d.slots[0][2].turnTable = 5;
    TgImage image(w::writeRoutingGraphFile(d).bytes);
    TGraphFile graph;
    map::TGraphNode node;
    // The streams do not exist before loading, so both calls must stop at the loaded check.
    EXPECT_THROW(graph.readNode(0, 0, 0, node), map::MapFormatException) << "not loaded";
    EXPECT_THROW(graph.turnTableIndex(0, 0), map::MapFormatException) << "not loaded";
    image.read(graph);

    // Entry 0x3FFFFFFF lies almost 4 GiB behind the start of the index.
    EXPECT_THROW(graph.readNode(0, 2, 0, node), map::MapFormatException);
    EXPECT_THROW(graph.readNode(0, 0, 0x40000000, node), map::MapFormatException);
    // Slots run to 255, so 256 is the first that would read beyond its table in the header.
    EXPECT_THROW(graph.readNode(0, 256, 0, node), map::MapFormatException);
    EXPECT_THROW(graph.readNode(2, 0, 0, node), map::MapFormatException);
    // Fails while reading edges, after the head and the cost class have been accepted.
    EXPECT_THROW(graph.readNode(1, 1, 1, node), map::MapFormatException);
    EXPECT_THROW(graph.readNode(0, 1, 0, node), map::MapFormatException);
    EXPECT_THROW(graph.isSharedElement(256, 0), map::MapFormatException);
    // Reading the index succeeds; the refusal comes from turnTable on the next line.
    EXPECT_EQ(graph.turnTableIndex(0, 2), 5u);
    EXPECT_THROW(graph.turnTable(5), map::MapFormatException);
    std::uint32_t count = 0;
    EXPECT_THROW(graph.conditionGroup(2, count), map::MapFormatException);
    EXPECT_THROW(graph.ruleList(2, count), map::MapFormatException);
    EXPECT_THROW(graph.costColumn(2, 0), map::MapFormatException);
    // The sample has three keys, so position 3 is the first outside.
    EXPECT_THROW(graph.costColumn(0, 3), map::MapFormatException);
    // What still lies inside its tables reads as written; the entry number
    // wraps in 32 bits (slot 3 starts at 2^32 - 1, so its local id 2 is
    // entry 1).
    graph.readNode(1, 3, 2, node);
    // These are the costs of the second node of slot 0.
    EXPECT_EQ(node.costs, std::vector<std::uint32_t>{7});
}

// The numbering depends on the record version of the first profile alone, so only that one changes
// between the cases and the others keep version 4.
TEST(TGraphFile, ProfilesByKindAndVariant) {
    struct Case {
        const char* what;
        std::int32_t firstVersion;
        int count;  // 0: no "TGRC" list
        std::uint32_t kind, variant;
        std::int32_t code;  // of the profile served
    };
    const std::vector<Case> cases = {
        {"version 4: kind + 4 x variant", 4, 8, 1, 1, 105},
        {"version 3 as well", 3, 8, 2, 1, 106},
        {"version 2: the kind alone", 2, 8, 1, 1, 101},
        {"beyond the last: the last", 4, 3, 1, 1, 102},
        {"cut to 8 bits", 4, 8, 1, 64, 101},
        {"without a list: the one profile", 4, 0, 3, 1, 100},
    };
    for (const Case& c : cases) {
        w::RoutingGraphFileDescription d = tgSample();
        d.profiles.clear();
        // At least one profile is written even without a list, because the section begins with a
        // single record in either case.
        for (int i = 0; i < std::max(c.count, 1); ++i) d.profiles.push_back(tgProfile(100 + i, 4));
        d.profiles[0].recordVersion = c.firstVersion;
        d.profileList = c.count > 0;
        TgImage image(w::writeRoutingGraphFile(d).bytes);
        TGraphFile graph;
        image.read(graph);
        EXPECT_EQ(graph.profileCount(), static_cast<std::uint32_t>(std::max(c.count, 1))) << c.what;
        EXPECT_EQ(graph.profile(c.kind, c.variant)->kindWord, c.code) << c.what;
    }
}

// Three records cover the ways a stored profile can differ from the one in memory: tables longer
// than their place, an untagged record of an old version, and a code with the top bit set.
TEST(TGraphFile, ProfileFieldsFromTheStream) {
    w::RoutingGraphFileDescription d = tgSample();
    d.profiles.clear();
    w::RoutingProfileRecord longTables = tgProfile(27, 4);
    // Each speed differs from the next, so a reader that is one value off shows at once.
    longTables.speeds.assign(40, 0);
    for (int i = 0; i < 40; ++i) longTables.speeds[i] = 1000 + i;
    longTables.turnCosts = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    longTables.tableF.assign(10, 44);
    d.profiles.push_back(longTables);
    w::RoutingProfileRecord plain = tgProfile(26, 1);
    plain.tagged = false;
    d.profiles.push_back(plain);
    // As a signed number this code is negative and would copy parameterD, giving 70 in place of 1.
    d.profiles.push_back(tgProfile(static_cast<std::int32_t>(0x80000001u), 3));
    d.profileList = true;
    TgImage image(w::writeRoutingGraphFile(d).bytes);
    TGraphFile graph;
    image.read(graph);
    ASSERT_EQ(graph.profileCount(), 3u);

    // With variant 0 the index is the kind, so the three profiles are fetched as kinds 0, 1 and 2.
    const map::RoutingProfile& a = *graph.profile(0, 0);
    EXPECT_EQ(a.recordVersion, 4);
    EXPECT_EQ(a.speeds[31], 1031);
    EXPECT_EQ(a.turnCosts[6], 7);
    EXPECT_EQ(a.tableF[7], 44);
    // Read from behind the skipped values.
    EXPECT_EQ(a.tableG[0], 3);
    EXPECT_EQ(a.tableG[1], 10);  // the default behind the one stored value
    EXPECT_EQ(a.tableH[0], 4);
    EXPECT_EQ(a.tableI[1], 6);
    EXPECT_EQ(a.parameterA, 3);
    EXPECT_EQ(a.parameterD, 70);
    EXPECT_EQ(a.parameterE, 1) << "code 27";

    const map::RoutingProfile& b = *graph.profile(1, 0);
    EXPECT_EQ(b.recordVersion, 1);
    EXPECT_EQ(b.parameterA, 0) << "not stored before version 4";
    EXPECT_EQ(b.parameterE, 70) << "code 26 copies parameter 4";
    EXPECT_EQ(b.speeds[3], 60) << "the default behind the stored speeds";

    EXPECT_EQ(graph.profile(2, 0)->parameterE, 1) << "the code is compared unsigned";
}

// An unloaded graph must still give a usable profile and answer map look-ups with -1 instead of
// failing.
TEST(TGraphFile, DefaultsBeforeLoadingAndTheDefaultTable) {
    const std::unique_ptr<map::TGraph> made = createTGraphFile();
    EXPECT_FALSE(made->isLoaded());
    // The index would be 5 + 4 x 3 = 17, but the one default profile is also the last and is
    // served.
    const map::RoutingProfile* p = made->profile(5, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kindWord, 31);
    EXPECT_EQ(p->recordVersion, 4);
    EXPECT_EQ(p->parameterC, 9676800);
    EXPECT_EQ(made->graphSlotOfMap(0), -1);
    EXPECT_EQ(made->mapOfGraphSlot(0), -1);

    struct Case {
        std::uint32_t entry;
        std::int32_t parameterA;
        std::int32_t turnCost1;
        std::int32_t tableH0;
        std::int32_t tableI4;
    };
    // Entries 2 and 3 differ from the rest. 31 is the last entry of the table, and 32 lies behind
    // it and must give the values of entry 0.
    for (const Case& c : std::vector<Case>{{0, 0, 80, 5, 12},
                                           {1, 0, 80, 5, 12},
                                           {2, 2, 160, 10, 8},
                                           {3, 0, 160, 8, 6},
                                           {31, 0, 80, 5, 12},
                                           {32, 0, 80, 5, 12}}) {
        const map::RoutingProfile& d = defaultRoutingProfile(c.entry);
        EXPECT_EQ(d.kindWord, 31) << c.entry;
        EXPECT_EQ(d.parameterA, c.parameterA) << c.entry;
        EXPECT_EQ(d.turnCosts[1], c.turnCost1) << c.entry;
        EXPECT_EQ(d.tableH[0], c.tableH0) << c.entry;
        EXPECT_EQ(d.tableI[4], c.tableI4) << c.entry;
    }
}

}  // namespace
}  // namespace routing
