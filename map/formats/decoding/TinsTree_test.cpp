// The TINS node tree: nodes decoded from writer-made trees, the walk's
// caching, pruning and releases, and the pools that recycle the nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/Memory.h"
#include "base/memory/MemoryPressure.h"
#include "base/system/Exception.h"
#include "base/testing/RefusingHeap.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;

// The default payload is a single byte, enough for tests that look only at the tree's shape. Tests
// that pass their own bytes do so to give leaves different contents.
w::TinsNodeContent leafNode(std::vector<std::uint8_t> payload = {0xAA}) {
    w::TinsNodeContent n;
    n.kind = 160;
    n.payload = std::move(payload);
    return n;
}

// An inner node with boxes that shrink by (i, i, 0) and (0, i, i) for child i.
w::TinsNodeContent innerNode(std::uint8_t kind, std::vector<w::TinsNodeContent> children) {
    w::TinsNodeContent n;
    n.kind = kind;
    const auto count = static_cast<std::int32_t>(children.size());
    // The six values are three cuts at the low corner, then three at the high corner. Child 2 gets
    // (2, 2, 0) and (0, 2, 2), so child 0 keeps the whole parent box.
    for (std::int32_t i = 0; i < count; ++i) n.shrinks.push_back({i, i, 0, 0, i, i});
    // Child i stores i + 1, i + 2 and i + 3, so child 5 stores 6, 7 and 8. Three different values
    // show which stored byte ends up in which array of the node.
    if (kind == 3)
        for (std::int32_t i = 0; i < count; ++i)
            n.levels.push_back({static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 2),
                                static_cast<std::uint8_t>(i + 3)});
    // The children are moved last because the count and the loops above need them in place.
    n.children = std::move(children);
    return n;
}

// Writes a tree to file bytes and opens a block over them, so each test decodes real stored data.
// The block's source gets a raw pointer into file.bytes. For that reason file is declared before
// block: members are destroyed in reverse order, and the bytes outlive their reader.
struct TreeData {
    TreeData(w::TinsContent content, int deltaWidthBase = 0) {
        // The level is derived from the finished content, so the trees must be complete before a
        // TreeData is built from it.
        content.levels = {w::tinsTreeLevel(content)};
        // Zero keeps the coders that the level came with. Any other base replaces coder 30, which
        // serves the first tree, with a fixed width one.
        if (deltaWidthBase)
            content.levels[0].coders.at(30) = w::FieldCoderTables::fixedWidth(5, deltaWidthBase);
        file = w::writeTins(content);
        block =
            std::make_unique<TinsDataBlock>(new testing::BorrowedSource(file.bytes.data(), file.bytes.size()),
                                            os::String(u"tree.y3d"), 208, nullptr);
        // ADD_FAILURE records the failure and lets the constructor go on; the ASSERT macros return
        // from the function, which a constructor does not allow.
        if (!block->readHeader(nullptr, nullptr) || !block->loadTables(false)) ADD_FAILURE() << "not loaded";
    }
    // Enters a child of the node the walk is in, or the root when the path is empty. Entering an
    // inner node puts it on the path, so the next index counts among its children; a leaf is not
    // put there.
    TinsNode* enter(std::uint32_t index, bool& created, std::uint32_t shift = 0, bool skip = false,
                    bool second = false) {
        return block->enterChild(index, 0, shift, skip, second, created);
    }
    // A bool variable as second argument picks the overload above, since it binds to the
    // reference. A number lands here as the shift: enter(2, 4) is child 2 with shift 4.
    TinsNode* enter(std::uint32_t index, std::uint32_t shift = 0) {
        bool created;
        return enter(index, created, shift);
    }
    w::TinsFile file;
    std::unique_ptr<TinsDataBlock> block;
};

w::TinsContent contentOf(std::uint32_t version, w::TinsNodeContent root) {
    w::TinsContent s;
    s.version = version;
    // Low corner first, then high corner. The box tests below start from these numbers.
    s.box = {-1000, -1000, -100, 1000, 1000, 100};
    if (version >= 3) s.levelEntries = {};
    s.treeA = std::move(root);
    return s;
}

// The cast is unchecked: callers must know that the node is an inner one, not a leaf of kind 160.
TinsInnerNode* inner(TinsNode* n) { return static_cast<TinsInnerNode*>(n); }

// Passes only when f throws os::IOException with exactly this message and code. An exception of
// another type leaves the helper and fails the test in the framework.
template <class F>
void expectDataError(F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        EXPECT_EQ(e.errorCode(), -1);
    }
}

TEST(TinsTreeTest, StyleMarkersAndInheritedStyles) {
    for (std::uint32_t version : {4u, 8u}) {
        SCOPED_TRACE(version);
        w::TinsNodeContent marked = innerNode(1, {leafNode()});
        marked.styleIndex = 3;
        w::TinsNodeContent markedLeaf = leafNode();
        markedLeaf.styleIndex = 7;
        // Three children cover the cases: a marked inner node with an unmarked leaf, an unmarked
        // inner node, and a marked leaf.
        TreeData t(contentOf(version, innerNode(1, {marked, innerNode(6, {leafNode()}), markedLeaf})));
        TinsNode* root = t.enter(0);
        EXPECT_EQ(root->style, 0);
        TinsNode* child = t.enter(0);
        // A stored index becomes 4 * index + 1: index 3 gives 13, and index 7 further down gives
        // 29.
        EXPECT_EQ(child->style, 13);
        TinsNode* grandChild = t.enter(0);
        EXPECT_EQ(grandChild->kind, 160);
        // The leaf has no marker of its own and takes 13 from its parent, while the unmarked child
        // 1 takes the root's 0.
        EXPECT_EQ(grandChild->style, 13);
        // The argument tells what is being left: false for a leaf, which is not on the path, and
        // true for an inner node, which has to come off it.
        t.block->leave(false);
        t.block->leave(true);
        EXPECT_EQ(t.enter(1)->style, 0);
        t.block->leave(true);
        TinsNode* leaf = t.enter(2);
        EXPECT_EQ(leaf->style, 29);
        // Marker, index and kind: the renderer's bits start after them.
        const std::uint32_t kindBits = grandChild->childCount;
        // For a leaf, childCount holds a number of bits instead of children, so the marked leaf's
        // count is larger than that of a leaf with only a kind.
        EXPECT_GT(leaf->childCount, kindBits);
    }
}

TEST(TinsTreeTest, ReferenceNodesComeBeforeTheStoredChildren) {
    w::TinsNodeContent refs = innerNode(8, {leafNode({1}), innerNode(1, {leafNode()}), leafNode({3})});
    refs.shrinks.clear();
    refs.references = {0x123, 0x7FFFFFF};
    TreeData t(contentOf(5, innerNode(1, {refs})));
    t.enter(0);
    bool created = false;
    TinsNode* node = t.enter(0, created);
    ASSERT_EQ(node->kind, 8);
    EXPECT_TRUE(created);
    // 2 references and a child number of 3.
    EXPECT_EQ(node->childCount, 5);
    EXPECT_EQ(inner(node)->referenceCount, 2);
    EXPECT_EQ(inner(node)->positions[0], 0x123u);
    EXPECT_EQ(inner(node)->positions[1], 0x7FFFFFFu);
    // The first stored child lies right after the node's record.
    const std::vector<std::size_t>& at = t.file.nodeAt;  // root, kind 8, leaf, kind 1, leaf, leaf
    EXPECT_EQ(inner(node)->positions[2], at[2]);
    EXPECT_EQ(inner(node)->positions[3], at[3]);
    // nodeAt lists a node before its descendants. Entry 4 is the leaf inside the kind 1 child, so
    // the third stored child is entry 5.
    EXPECT_EQ(inner(node)->positions[4], at[5]);

    TinsNode* reference = t.enter(1, created);
    EXPECT_TRUE(created);
    EXPECT_EQ(reference->kind, 9);
    EXPECT_EQ(reference->childCount, 0);
    EXPECT_EQ(inner(reference)->boxes[0], kEmptyTinsBox);
    // A reference node reports no children, yet a leaf can be entered below it.
    TinsNode* referred = t.enter(4, created);
    EXPECT_EQ(referred->kind, 160);
    // Root, kind 8 node and reference node are on the path; the leaf is not.
    EXPECT_EQ(t.block->path().size(), 3u);
    t.block->leave(false);
    t.block->leave(true);
    TinsNode* stored = t.enter(3);
    EXPECT_EQ(stored->kind, 1);

    // Without references read, the children start at slot 0.
    w::TinsNodeContent skipped = refs;
    skipped.referencesStored = false;
    skipped.children = {leafNode(), leafNode(), leafNode(), leafNode(), leafNode()};
    TreeData s(contentOf(5, innerNode(1, {skipped})));
    s.enter(0);
    TinsNode* all = s.enter(0, created, 0, true);
    // The count is the five stored leaves alone. The two references are not added, unlike the 2 +
    // 3 above.
    EXPECT_EQ(all->childCount, 5);
    EXPECT_EQ(inner(all)->positions[0], s.file.nodeAt[2]);
    EXPECT_EQ(inner(all)->positions[2], s.file.nodeAt[4]);
    // The reference slots still make reference nodes.
    bool leafCreated = false;
    EXPECT_EQ(s.block->enterChild(1, 0, 0, true, false, leafCreated)->kind, 9);
}

TEST(TinsTreeTest, ChildBoxesShrinkTheParentBoxByTheShift) {
    for (bool heights : {true, false}) {
        SCOPED_TRACE(heights);
        w::TinsContent s = contentOf(2, innerNode(2, {leafNode(), leafNode(), leafNode()}));
        s.heights = heights;
        s.treeA->value = 0xBEEF;
        s.treeB = innerNode(1, {leafNode(), leafNode()});
        TreeData t(s);
        TinsNode* root = t.enter(0, 4);
        ASSERT_EQ(root->kind, 2);
        EXPECT_EQ(static_cast<TinsLongNode*>(root)->value, 0xBEEF);
        // Without heights the z range collapses to 0 and the stored z shrinks have no effect.
        const std::int32_t z = heights ? 100 : 0;
        // Child 2: low (2, 2, 0), high (0, 2, 2), shifted by 4.
        EXPECT_EQ(inner(root)->boxes[2],
                  (TinsBox{-1000 + 32, -1000 + 32, -z, 1000, 1000 - 32, z - (heights ? 32 : 0)}));
        EXPECT_EQ(inner(root)->boxes[0], (TinsBox{-1000, -1000, -z, 1000, 1000, z}));
        t.enter(2, 4);
        // Entering a child makes its box, already computed while the parent was decoded, the
        // current one.
        EXPECT_EQ(t.block->currentChildBox(), inner(root)->boxes[2]);
        // A shift of 32 or more is no shrink.
        t.block->beginWalk(false, true);
        // The boxes are computed when a node is decoded, so the cached root must go before another
        // shift can show. The walk is restarted first, which takes the root off the path.
        t.block->releaseNode(root);
        TinsNode* again = t.enter(0, 40);
        EXPECT_EQ(inner(again)->boxes[2], (TinsBox{-1000, -1000, -z, 1000, 1000, z}));

        // The second tree takes its delta widths from word 31.
        t.block->beginWalk(true, true);
        bool created;
        TinsNode* second = t.block->enterChild(0, 0, 0, false, true, created);
        EXPECT_EQ(second, t.block->cachedRoot(true));
        // The second tree's nodes end the list, so its second leaf is the very last entry.
        EXPECT_EQ(inner(second)->positions[1], t.file.nodeAt[t.file.nodeAt.size() - 1]);
    }
}

TEST(TinsTreeTest, ChildCountsAreCut) {
    std::vector<w::TinsNodeContent> leaves(33, leafNode());
    w::TinsNodeContent wide = innerNode(1, leaves);
    // The stored number, 40, is larger than the 33 children written, so the decoder has to cut it
    // itself.
    wide.childNumber = 40;
    w::TinsNodeContent levels = innerNode(3, leaves);
    for (std::uint32_t version : {4u, 5u}) {
        SCOPED_TRACE(version);
        TreeData t(contentOf(version, innerNode(1, {wide, levels})));
        t.enter(0);
        TinsNode* w33 = t.enter(0);
        EXPECT_EQ(w33->childCount, 33);
        // Root and wide node are entries 0 and 1, so the leaf for slot 32, the last one, is entry
        // 34.
        EXPECT_EQ(inner(w33)->positions[32], t.file.nodeAt[2 + 32]);
        t.block->leave(true);
        TinsNode* w32 = t.enter(1);
        // Kind 3 holds one child less than kind 1: the same 33 leaves are cut to 32.
        EXPECT_EQ(w32->childCount, 32);
        auto* l = static_cast<TinsLongNode*>(w32);
        // Child 5 stores 6, 7 and 8, and A is the second of them.
        EXPECT_EQ(l->a[5], 7);
        EXPECT_EQ(l->b[5], 8);
        // Before version 5 C is A.
        EXPECT_EQ(l->c[5], version >= 5 ? 6 : 7);
    }
}

TEST(TinsTreeTest, StoredKindsOutsideTheNodeKindsAreTheDataError) {
    for (std::uint8_t kind : {0, 5, 7, 10, 159, 165, 255}) {
        SCOPED_TRACE(int(kind));
        w::TinsNodeContent bad = leafNode();
        bad.kind = kind;
        if (kind == 5) bad.styleIndex = 1;
        TreeData t(contentOf(8, innerNode(1, {bad})));
        t.enter(0);
        // Counted after the root is in, so the comparison below shows that a failed decode gives
        // its node back to the pools.
        const std::uint32_t before = t.block->pools().inUse();
        expectDataError([&] { t.enter(0); });
        EXPECT_EQ(t.block->pools().inUse(), before);
    }
}

TEST(TinsTreeTest, DeltaWidthsPastAWordAreTheDataError) {
    // One base lies above the 32 bits of a word and the other below zero, so both ends of the
    // range are tried.
    for (int base : {33, -40}) {
        TreeData t(contentOf(1, innerNode(1, {leafNode(), leafNode()})), base);
        expectDataError([&] { t.enter(0); });
        // The root itself fails here, because its own child positions need the widths; nothing may
        // stay allocated.
        EXPECT_EQ(t.block->pools().inUse(), 0u);
    }
}

TEST(TinsTreeTest, ReferencesPastTheSlotsAreReadButNotKept) {
    // 40 references: the count is cut to 33 and every reference is passed.
    w::TinsNodeContent refs = innerNode(8, {});
    refs.references.resize(40);
    for (std::uint32_t i = 0; i < 40; ++i) refs.references[i] = 1000 + i;
    w::TinsNodeContent after = leafNode();
    TreeData t(contentOf(5, innerNode(1, {refs, after})));
    t.enter(0);
    TinsNode* node = t.enter(0);
    EXPECT_EQ(node->childCount, 33);
    // The full number is kept although only 33 slots are filled, so childCount, not
    // referenceCount, bounds the positions.
    EXPECT_EQ(inner(node)->referenceCount, 40);
    EXPECT_EQ(inner(node)->positions[32], 1032u);
    t.block->leave(true);
    EXPECT_EQ(t.enter(1)->kind, 160);
}

// Root, two kind-1 children with two leaves each.
w::TinsContent twoBranches() {
    return contentOf(1, innerNode(1, {innerNode(1, {leafNode(), leafNode()}),
                                      innerNode(1, {leafNode(), leafNode()})}));
}

// One whole frame that visits a single branch and prunes the other. The root is not left at the
// end; the next beginWalk starts from an empty path anyway.
void walkBranch(TreeData& t, std::uint32_t branch) {
    t.block->beginWalk(false, true);
    t.enter(0);
    t.enter(branch);
    t.enter(0);
    t.block->leave(false);
    t.enter(1);
    t.block->leave(false);
    t.block->leave(true);
    // The prune comes after all entering, since it releases the children that this frame has not
    // touched.
    t.block->pruneUntouched();
}

TEST(TinsTreeTest, NodesStayCachedForAFrameAndArePrunedAfter) {
    TreeData t(twoBranches());
    t.block->beginWalk(false, true);
    bool created = false;
    TinsNode* root = t.enter(0, created);
    EXPECT_TRUE(created);
    TinsNode* left = t.enter(0, created);
    EXPECT_TRUE(created);
    t.block->leave(true);
    // The same pointer with created false means that the node came from the cache and was not
    // decoded again.
    EXPECT_EQ(t.enter(0, created), left);
    EXPECT_FALSE(created);
    t.block->leave(true);
    TinsNode* right = t.enter(1);
    t.block->leave(true);
    EXPECT_EQ(t.block->rootChildIndex(), 1);
    EXPECT_EQ(t.block->pools().inUse(), 3u);

    // Next frame: only the left branch; the right one goes at the prune.
    t.block->beginWalk(false, true);
    EXPECT_EQ(t.enter(0, created), root);
    EXPECT_FALSE(created);
    t.enter(0);
    t.block->leave(true);
    t.block->pruneUntouched();
    EXPECT_EQ(inner(root)->children[1], nullptr);
    EXPECT_EQ(inner(root)->children[0], left);
    EXPECT_EQ(t.block->pools().inUse(), 2u);
    // Once per frame.
    t.block->beginWalk(false, false);
    // The second argument of beginWalk was false, so no new frame began and this prune does
    // nothing; left stays although this walk has not entered it.
    t.block->pruneUntouched();
    EXPECT_EQ(inner(root)->children[0], left);
    (void)right;

    // Touching keeps a child without entering it; dropping lets all go.
    t.block->beginWalk(false, true);
    t.enter(0);
    t.block->touchChild(root, 0);
    t.block->pruneUntouched();
    EXPECT_EQ(inner(root)->children[0], left);
    // Releases what lies below the root but keeps the root itself, hence one node in use.
    t.block->dropChildren();
    EXPECT_EQ(inner(root)->children[0], nullptr);
    EXPECT_EQ(t.block->pools().inUse(), 1u);
}

// Trees whose roots are leaves: the roots are cached but never on the path,
// so a prune has no children to look for in a leaf's element.
TEST(TinsTreeTest, LeafRootsStayOffThePath) {
    w::TinsContent s = contentOf(1, leafNode({1, 2}));
    s.treeB = leafNode({3});
    TreeData t(s);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        for (bool second : {false, true}) {
            t.block->beginWalk(second, true);
            bool created = false;
            TinsNode* root = t.enter(0, created, 0, false, second);
            EXPECT_EQ(root->kind, 160);
            // Only the first frame decodes. Neither the prune nor dropChildren takes a cached
            // root, so later frames find it again.
            EXPECT_EQ(created, frame == 0);
            EXPECT_EQ(root, t.block->cachedRoot(second));
            ASSERT_TRUE(t.block->path().isEmpty());
            t.block->leave(false);
            t.block->pruneUntouched();
            t.block->dropChildren();
        }
    }
    EXPECT_EQ(t.block->pools().inUse(), 2u);
}

TEST(TinsTreeTest, LeavesOfReferenceNodesArePrunedWithThem) {
    w::TinsNodeContent refs = innerNode(8, {leafNode()});
    refs.shrinks.clear();
    refs.references = {1};
    TreeData t(contentOf(5, innerNode(1, {refs, leafNode()})));
    t.block->beginWalk(false, true);
    t.enter(0);
    t.enter(0);
    t.enter(0);
    t.enter(3);
    EXPECT_EQ(t.block->pools().inUse(), 4u);
    t.block->beginWalk(false, true);
    t.enter(0);
    t.enter(1);
    t.block->leave(false);
    t.block->pruneUntouched();
    // Four nodes, plus the leaf entered in the second frame, less the kind 8 node, its reference
    // node and the leaf below that: the root and the new leaf remain.
    EXPECT_EQ(t.block->pools().inUse(), 2u);
}

TEST(TinsTreeTest, AChangedViewEmptiesTheBoxesOfCachedKindSixNodes) {
    TreeData t(contentOf(1, innerNode(1, {innerNode(6, {leafNode()})})));
    t.enter(0);
    TinsNode* six = t.enter(0);
    // A recognisable box put in by hand: if it is still there after entering again, the node's
    // boxes were left alone.
    inner(six)->boxes[0] = {1, 2, 3, 4, 5, 6};
    t.block->leave(true);
    t.enter(0);
    EXPECT_EQ(inner(six)->boxes[0], (TinsBox{1, 2, 3, 4, 5, 6}));
    t.block->leave(true);
    // The change takes effect on a cached node when it is next entered, so the node is left before
    // and entered after.
    t.block->setViewParameter(7, false);
    EXPECT_TRUE(t.block->viewChanged());
    t.enter(0);
    EXPECT_EQ(inner(six)->boxes[0], kEmptyTinsBox);
}

TEST(TinsTreeTest, AWarmWalkAllocatesNothing) {
    TreeData t(twoBranches());
    // Two frames of each branch: every node has been made once and the
    // pools' free lists serve the rest.
    for (int i = 0; i < 4; ++i) walkBranch(t, i % 2);
    // Serves only as a counter here and refuses nothing. It is created after the warm-up, so the
    // first allocations are not counted.
    os::testing::RefusingHeap heap;
    const std::uint32_t before = heap.requests();
    for (int i = 0; i < 6; ++i) walkBranch(t, i % 2);
    EXPECT_EQ(heap.requests(), before);
    // Root, one branch and its two leaves; the other branch was pruned in the last frame.
    EXPECT_EQ(t.block->pools().inUse(), 4u);
}

TEST(TinsTreeTest, MemoryReleasesTakeTheStacksFirstThenTheNodes) {
    std::vector<w::TinsNodeContent> many(20, innerNode(1, {leafNode()}));
    TreeData t(contentOf(1, innerNode(1, many)));
    t.block->beginWalk(false, true);
    t.enter(0);
    for (std::uint32_t i = 0; i < 20; ++i) {
        t.enter(i);
        t.enter(0);
        t.block->leave(false);
        t.block->leave(true);
    }
    // Leaves the walk in the middle of the tree, so that the path has entries when memory is asked
    // for.
    t.enter(3);
    const std::uint32_t nodes = t.block->pools().inUse();
    // The root and 20 children with one leaf each: 1 + 2 * 20.
    ASSERT_EQ(nodes, 41u);
    // Less than the path and stack storage: every node stays.
    const std::uint32_t freed = t.block->releaseMemory(1);
    EXPECT_GT(freed, 0u);
    EXPECT_EQ(t.block->pools().inUse(), nodes);
    EXPECT_EQ(t.block->cachedRoot(false)->kind, 1);

    // A request the heap refuses makes the registry ask the block.
    {
        os::testing::RefusingHeap heap;
        heap.refuseNext(1);
        void* p = os::Memory::allocate(64);
        os::Memory::free(p);
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(t.block->pools().inUse(), 0u);
    EXPECT_EQ(t.block->cachedRoot(false), nullptr);
    EXPECT_TRUE(t.block->path().isEmpty());
    // The next walk decodes the tree again.
    t.block->beginWalk(false, true);
    bool created = false;
    TinsNode* root = t.enter(0, created);
    EXPECT_TRUE(created);
    EXPECT_EQ(root->childCount, 20);

    // While a walk holds the block, the registry passes it by.
    t.enter(5);
    {
        // The guard marks the block as in use for this scope, so even a request to release
        // everything leaves the root and child 5 alone.
        os::CacheWork busy(t.block->memoryHolder());
        os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    }
    EXPECT_EQ(t.block->pools().inUse(), 2u);
}

// Dropped nodes come back in the order the walk decodes them, so the next
// walk touches memory in the order the first one did.
TEST(TinsTreeTest, DroppedNodesAreReusedInWalkOrder) {
    TreeData t(twoBranches());
    auto walkAll = [&] {
        std::vector<TinsNode*> order;
        t.block->beginWalk(false, true);
        order.push_back(t.enter(0));
        for (std::uint32_t b = 0; b < 2; ++b) {
            order.push_back(t.enter(b));
            for (std::uint32_t l = 0; l < 2; ++l) {
                order.push_back(t.enter(l));
                t.block->leave(false);
            }
            t.block->leave(true);
        }
        return order;
    };
    const std::vector<TinsNode*> first = walkAll();
    t.block->dropChildren();
    // dropChildren keeps the root, so the root is released separately, after its children.
    t.block->releaseNode(first[0]);
    EXPECT_EQ(t.block->pools().inUse(), 0u);
    // Equal pointers in equal order: each of the seven nodes gets back the memory it had in the
    // first walk.
    EXPECT_EQ(walkAll(), first);
}

TEST(TinsTreeTest, PoolsRecycleAndDropTheirPages) {
    TinsNodePools pools;
    std::vector<TinsNode*> nodes;
    for (int i = 0; i < 10; ++i) nodes.push_back(pools.allocate(2));
    for (int i = 0; i < 10; ++i) nodes.push_back(pools.allocate(1));
    for (int i = 0; i < 1000; ++i) nodes.push_back(pools.allocate(161));
    // Kinds without a pool give null and are not counted, which leaves 10 + 10 + 1000 nodes in
    // use.
    EXPECT_EQ(pools.allocate(0), nullptr);
    EXPECT_EQ(pools.allocate(5), nullptr);
    EXPECT_EQ(pools.allocate(7), nullptr);
    EXPECT_EQ(pools.allocate(100), nullptr);
    EXPECT_EQ(pools.inUse(), 1020u);
    const std::size_t pages = pools.pageBytes();
    TinsNode* last = nodes.back();
    pools.release(last, true);
    // Kinds 161 and 163 share a pool, and the node released last is handed out first.
    EXPECT_EQ(pools.allocate(163), last);
    EXPECT_EQ(pools.pageBytes(), pages);
    // Takes back all nodes at once, without a release for each, and returns the bytes it freed.
    // The pointers in nodes must not be used after this.
    const std::size_t freed = pools.reset();
    EXPECT_EQ(pools.pageBytes() + freed, pages);
    // Some pages are kept for reuse. With 8-byte pointers the last term adds 3 * 4 = 12 bytes,
    // 12864 in total; with 4-byte pointers it adds nothing.
    EXPECT_EQ(pools.pageBytes(), 4724u + 4064u + 4064u + 3 * (sizeof(void*) - 4));
    EXPECT_EQ(pools.inUse(), 0u);
}

}  // namespace
}  // namespace map
