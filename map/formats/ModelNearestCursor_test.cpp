#include "map/formats/ModelNearestCursor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "base/collections/BitSet.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {
namespace {

using Box = ModelTreeSource::Box;

constexpr std::int32_t kUnit = 1 << 16;

Box box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    Box b;
    b.x0 = x0 * kUnit;
    b.y0 = y0 * kUnit;
    b.x1 = x1 * kUnit;
    b.y1 = y1 * kUnit;
    return b;
}

// A tree of nodes by position and the objects' places by id.
class FakeTree : public ModelTreeSource, public ModelObjectDescriber {
public:
    os::CacheBase* holder() override { return &blockHolder; }
    std::uint8_t levelCount() override { return levels; }
    void readNode(std::uint32_t position, const Box&, std::uint8_t level, std::uint8_t shift,
                  std::uint8_t flag, Node& out) override {
        EXPECT_GT(blockHolder.busyCount(), 0) << "a node read outside the block's hold";
        reads.push_back(position);
        // A walk that does not end fails its test instead of hanging it.
        if (reads.size() > kReadLimit) {
            out = Node();
            return;
        }
        readArguments[position] = {level, shift, flag};
        out = nodes.at(position);
    }
    bool describe(std::uint32_t id, ObjectInfo& out, const os::Point&, std::uint32_t flags) override {
        EXPECT_EQ(flags, 0x100u);
        const auto it = places.find(id);
        if (it == places.end()) return false;
        out.position = it->second;
        out.typeCode = 7;
        out.kind = 1;
        return true;
    }

    void leaf(std::uint32_t position, std::uint32_t firstObject) {
        Node n;
        n.kind = 6;
        n.childCount = 1;
        n.positions[0] = firstObject;
        nodes[position] = n;
    }
    void inner(std::uint32_t position, const std::vector<std::pair<std::uint32_t, Box>>& children) {
        Node n;
        n.kind = 1;
        n.childCount = static_cast<std::uint32_t>(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            n.positions[i] = children[i].first;
            n.boxes[i] = children[i].second;
        }
        nodes[position] = n;
    }
    void object(std::uint32_t id, std::int32_t x, std::int32_t y) {
        places[id] = os::Point{x * kUnit, y * kUnit};
    }

    ModelObjectIds ids() const {
        ModelObjectIds out;
        std::uint32_t i = 0;
        for (const auto& [id, place] : places) out.push_back({id, i++});
        sortModelObjectIds(out);
        return out;
    }

    static constexpr std::size_t kReadLimit = 1000;

    class Holder : public os::CacheBase {
    public:
        Holder() : os::CacheBase(0) {}
        std::uint32_t release(std::uint32_t) override { return 0; }
    };
    Holder blockHolder;
    Holder mapHolder;
    std::uint8_t levels = 1;
    std::map<std::uint32_t, Node> nodes;
    std::map<std::uint32_t, os::Point> places;
    std::vector<std::uint32_t> reads;
    std::map<std::uint32_t, std::array<std::uint8_t, 3>> readArguments;
};

struct Cursor {
    ModelObjectIds ids;
    std::unique_ptr<ModelNearestCursor> cursor;

    std::vector<std::uint32_t> drain() {
        std::vector<std::uint32_t> out;
        for (FoundObject* f = cursor->current(); f; f = cursor->next()) out.push_back(f->objectKey[0]);
        return out;
    }
};

Cursor start(FakeTree& tree, os::Point center, const os::BitSet* filter = nullptr, std::uint32_t end = 1000) {
    Cursor c;
    c.ids = tree.ids();
    ModelNearestCursor::Start s;
    s.filter = filter;
    s.ids = &c.ids;
    s.requestValue = 42;
    s.center = os::Point{center.x * kUnit, center.y * kUnit};
    s.maximumLevel = 20;
    s.minimumLevel = 0;
    s.rootPosition = 0;
    s.dataSize = end;
    s.rootBox = box(-100, -100, 100, 100);
    c.cursor = std::make_unique<ModelNearestCursor>(s, tree, tree, tree.mapHolder);
    return c;
}

// Two leaves: west (objects 110, 120, 130) and east (210, 220).
void twoLeaves(FakeTree& tree) {
    tree.inner(0, {{100, box(-100, -10, -1, 10)}, {200, box(1, -10, 100, 10)}});
    tree.leaf(100, 110);
    tree.leaf(200, 210);
    tree.object(110, -50, 0);
    tree.object(120, -5, 0);
    tree.object(130, -30, 0);
    tree.object(210, 3, 0);
    tree.object(220, 60, 0);
}

TEST(ModelNearestCursorTest, HandsOutObjectsNearestFirstFromTheRootBoxHoldingTheCenter) {
    FakeTree tree;
    twoLeaves(tree);
    Cursor c = start(tree, {0, 0});
    ASSERT_TRUE(c.cursor->foundAny());
    // The root is read first; it lies at position 0.
    ASSERT_FALSE(tree.reads.empty());
    EXPECT_EQ(tree.reads.front(), 0u);
    FoundObject* first = c.cursor->current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectKey[0], 210u);
    EXPECT_EQ(first->requestId, 42);
    EXPECT_EQ(first->typeCode, 7);
    EXPECT_EQ(first->position, (os::Point{3 * kUnit, 0}));
    EXPECT_EQ(c.drain(), (std::vector<std::uint32_t>{210, 120, 130, 110, 220}));
}

TEST(ModelNearestCursorTest, ObjectsOfOneRunComeOutInAscendingDistance) {
    FakeTree tree;
    twoLeaves(tree);
    Cursor c = start(tree, {-42, 0});
    EXPECT_EQ(c.drain(), (std::vector<std::uint32_t>{110, 130, 120, 210, 220}));
}

TEST(ModelNearestCursorTest, EqualDistancesKeepTheOrderOfNodePositionsAndOfRuns) {
    // Two subtrees at the same distance from the center and one object in
    // each at the same distance: the node at the lower position is read
    // first and its object comes out first, whether it lies east or west.
    FakeTree tree;
    tree.inner(0, {{100, box(1, -10, 100, 10)}, {300, box(-100, -10, -1, 10)}});
    tree.leaf(100, 110);
    tree.leaf(300, 310);
    tree.object(110, 20, 0);
    tree.object(310, -20, 0);
    Cursor c = start(tree, {0, 0}, nullptr, 400);
    const std::vector<std::uint32_t> reads(tree.reads.begin(), tree.reads.begin() + 3);
    EXPECT_EQ(reads, (std::vector<std::uint32_t>{0, 100, 300}));
    EXPECT_EQ(c.drain(), (std::vector<std::uint32_t>{110, 310}));
}

TEST(ModelNearestCursorTest, FilterDecidesWhichObjectsAndSubtreesCount) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> admitted;  // id table positions
        std::vector<std::uint32_t> expected;
        bool anything;
    };
    // Positions follow the ids: 110 -> 0, 120 -> 1, 130 -> 2, 210 -> 3, 220 -> 4.
    const Case cases[] = {
        {"none", {}, {}, false},
        {"one", {2}, {130}, true},
        {"one per leaf", {0, 4}, {110, 220}, true},
        {"a gap inside a run", {0, 2}, {130, 110}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeTree tree;
        twoLeaves(tree);
        os::BitSet filter = os::BitSet::create(5);
        for (std::uint32_t p : k.admitted) filter.set(p, true);
        Cursor c = start(tree, {0, 0}, &filter);
        EXPECT_EQ(c.cursor->foundAny(), k.anything);
        EXPECT_EQ(c.drain(), k.expected);
        // A leaf without an admitted object is never read.
        const bool eastRead = std::find(tree.reads.begin(), tree.reads.end(), 200u) != tree.reads.end();
        const bool eastAdmitted = std::find_if(k.admitted.begin(), k.admitted.end(),
                                               [](std::uint32_t p) { return p >= 3; }) != k.admitted.end();
        EXPECT_EQ(eastRead, eastAdmitted);
    }
}

TEST(ModelNearestCursorTest, OneAdmittedObjectGivesItAndThenNothing) {
    FakeTree tree;
    twoLeaves(tree);
    os::BitSet filter = os::BitSet::create(5);
    filter.set(4, true);
    Cursor c = start(tree, {0, 0}, &filter);
    ASSERT_NE(c.cursor->current(), nullptr);
    EXPECT_EQ(c.cursor->current()->objectKey[0], 220u);
    EXPECT_EQ(c.cursor->next(), nullptr);
    EXPECT_EQ(c.cursor->current(), nullptr);
    EXPECT_EQ(c.cursor->next(), nullptr);
}

TEST(ModelNearestCursorTest, LevelsOfDetailOutsideTheSearchedRangeAreSkipped) {
    // A kind-3 node with three children: levels 25-30 (above the maximum of
    // 20), 5-10 and 0-3 with a third byte that matches its shift.
    FakeTree tree;
    tree.levels = 2;
    ModelTreeSource::Node lod;
    lod.kind = 3;
    lod.childCount = 3;
    const std::uint32_t positions[] = {100, 200, 300};
    const std::uint8_t low[] = {25, 5, 0}, high[] = {30, 10, 3}, third[] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        lod.positions[i] = positions[i];
        lod.boxes[i] = box(-100, -100, 100, 100);
        lod.low[i] = low[i];
        lod.high[i] = high[i];
        lod.third[i] = third[i];
    }
    tree.nodes[0] = lod;
    tree.leaf(100, 110);
    tree.leaf(200, 210);
    tree.leaf(300, 310);
    tree.object(110, 1, 1);
    tree.object(210, 2, 2);
    tree.object(310, 3, 3);
    Cursor c = start(tree, {0, 0}, nullptr, 400);
    EXPECT_EQ(c.drain(), (std::vector<std::uint32_t>{210, 310}));
    EXPECT_EQ(tree.readArguments.count(100), 0u);
    // Child 1: level index 2 (not below L = 2, so 2 + (2 - 2)), shift 27,
    // flag 0; child 2: level index 3 + (2 - 2) = 3, shift 32 and flag 1
    // (32 - third byte 0).
    EXPECT_EQ(tree.readArguments.at(200), (std::array<std::uint8_t, 3>{2, 27, 0}));
    EXPECT_EQ(tree.readArguments.at(300), (std::array<std::uint8_t, 3>{3, 32, 1}));
}

TEST(ModelNearestCursorTest, HoldsTheMapsEntryForItsWholeLife) {
    FakeTree tree;
    twoLeaves(tree);
    {
        Cursor c = start(tree, {0, 0});
        EXPECT_EQ(tree.mapHolder.busyCount(), 1);
        c.drain();
        EXPECT_EQ(tree.mapHolder.busyCount(), 1);
        EXPECT_EQ(tree.blockHolder.busyCount(), 0);
    }
    EXPECT_EQ(tree.mapHolder.busyCount(), 0);
}

TEST(ModelNearestCursorTest, IdsOrderByPositionFirstThenPartNumber) {
    // Part 1 of object 5 sorts before part 0 of object 6, and after part 0
    // of object 5, whatever the plain values say.
    ModelObjectIds ids = {{6, 0}, {(1u << 27) | 5, 1}, {5, 2}, {(31u << 27) | 4, 3}};
    sortModelObjectIds(ids);
    std::vector<std::uint32_t> order;
    for (const auto& entry : ids) order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 2, 1, 0}));
}

TEST(ModelNearestCursorTest, ChildrenOutsideTheirParentAreNotWalked) {
    // Child positions are sums of stored deltas that may wrap around: a
    // child can point back at a node already walked, or overlap the sibling
    // before it.
    struct Case {
        const char* name;
        std::map<std::uint32_t, std::vector<std::uint32_t>> inner;  // children by node
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        // 0 -> 100 -> {0, 150}: the way back to the root would never end.
        // A leaf's run reaches to its range's end: 150 holds 160 to 310.
        {"back to an ancestor", {{0, {100}}, {100, {0, 150}}}, {160, 210, 310}},
        // 0 -> {100, 300, 200}: [100, 300) and [200, end) share 210; the
        // first of them holds 110 to 210.
        {"overlapping siblings", {{0, {100, 300, 200}}}, {110, 160, 210}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeTree tree;
        for (const auto& [position, children] : k.inner) {
            std::vector<std::pair<std::uint32_t, Box>> boxes;
            for (std::uint32_t child : children) boxes.push_back({child, box(-100, -100, 100, 100)});
            tree.inner(position, boxes);
        }
        for (std::uint32_t leaf : {100u, 150u, 200u, 300u})
            if (!tree.nodes.count(leaf)) tree.leaf(leaf, leaf + 10);
        tree.object(110, -5, 0);
        tree.object(160, 7, 0);
        tree.object(210, 10, 0);
        tree.object(310, 20, 0);
        Cursor c = start(tree, {0, 0}, nullptr, 400);
        EXPECT_EQ(c.drain(), k.expected);
        std::map<std::uint32_t, int> readCount;
        for (std::uint32_t position : tree.reads) ++readCount[position];
        for (const auto& [position, count] : readCount) EXPECT_EQ(count, 1) << "node " << position;
    }
}

TEST(ModelNearestCursorTest, DataPastTheIdRangeEndsAboveEveryId) {
    // Ids hold 27 bits of position: an end at 2^27 or beyond still lies
    // behind every object, so the last subtree keeps its objects.
    for (std::uint32_t end : {1u << 27, (1u << 27) + 200, 0xFFFFFFFFu}) {
        SCOPED_TRACE(end);
        FakeTree tree;
        twoLeaves(tree);
        Cursor c = start(tree, {0, 0}, nullptr, end);
        EXPECT_EQ(c.drain(), (std::vector<std::uint32_t>{210, 120, 130, 110, 220}));
    }
}

}  // namespace
}  // namespace map
