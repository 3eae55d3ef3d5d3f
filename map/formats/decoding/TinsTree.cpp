// The walk over the TINS node tree and the decoding of its stored nodes.
#include <new>

#include "base/streams/Stream.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

namespace {

// The vector reports a failed growth by its result. Turned into an exception, it cannot leave the
// path and its stacks silently out of step.
template <class T>
void push(os::Vector<T>& v, const T& value) {
    if (!v.pushBack(value)) throw std::bad_alloc();
}

// Each kind accepted here must have a pool, because makeNode uses the element without a null
// check. Kind 5 is missing since it is a style marker in front of the real kind.
bool isStoredKind(std::uint32_t kind) {
    return (kind >= 1 && kind <= 4) || kind == 6 || kind == 8 || kind == 9 || (kind >= 160 && kind <= 164);
}

// A shift by 32 or more is undefined in C++, so it is answered with 0. The unsigned type lets
// negative values shift as plain bits.
std::uint32_t shifted(std::int32_t value, std::uint32_t shift) {
    return shift >= 32 ? 0 : static_cast<std::uint32_t>(value) << shift;
}

// Counted from the start of the stream, so the difference of two results is the number of bits
// read between them, however the reader moved its base meanwhile.
std::uint64_t bitAt(const os::BitReader& r) {
    return static_cast<std::uint64_t>(r.basePosition + r.wordOffset) * 8 + r.bitPosition;
}

}  // namespace

// Empties the path and stacks but keeps the decoded nodes. Without a new frame, nodes entered by
// an earlier walk of this frame still count as current when pruning.
void TinsDataBlock::beginWalk(bool usePath2, bool newFrame) {
    path_ = usePath2 ? &path2_ : &path1_;
    path_->resizeNoInit(0);
    boxStack_.resizeNoInit(0);
    positionStack_.resizeNoInit(0);
    if (newFrame) ++frame_;
}

// The new node has the current frame, so pruning in this frame keeps it. Clearing all 33 child
// slots is essential, because release and prune visit each of them whatever the child count.
TinsNode* TinsDataBlock::makeNode(std::uint8_t kind, std::uint16_t style) {
    TinsNode* node = pools_.allocate(kind);
    node->style = style;
    node->frame = frame_;
    if (node->isInner()) {
        auto* inner = static_cast<TinsInnerNode*>(node);
        inner->children.fill(nullptr);
        inner->positions.fill(0);
        inner->boxes.fill(kEmptyTinsBox);
        inner->extra.fill(0);
        inner->referenceCount = 0;
        inner->styleBits = 0;
    }
    return node;
}

// Enters the root when the path is empty, else a child of the last node on the path. A node
// decoded before is taken from its slot; otherwise it is made and stored there, with created set.
// Box and position are pushed for each node entered, but the path takes inner nodes alone.
TinsNode* TinsDataBlock::enterChild(std::uint32_t index, std::uint32_t level, std::uint32_t boxShift,
                                    bool skipReferences, bool secondTree, bool& created) {
    created = false;
    os::Vector<TinsNode*>& path = *path_;
    TinsInnerNode* parent = nullptr;
    TinsNode** slot;
    if (path.isEmpty()) {
        push(boxStack_, static_cast<const TinsBox*>(&box_));
        push(positionStack_, static_cast<std::uint32_t>(secondTree ? rootB_ : rootA_));
        // 255 is no child index: the box getters below take it as the root and answer with the box
        // of the whole data.
        currentChild_ = 255;
        slot = secondTree ? &rootNodeB_ : &rootNodeA_;
        if (TinsNode* root = *slot) {
            // A leaf root stays off the path, as when it was decoded: the
            // path holds only nodes whose children can be entered and pruned.
            if (root->isInner()) push(path, root);
            root->frame = frame_;
            return root;
        }
    } else {
        // Slots past the node's 33 are no child of any node.
        if (index >= TinsNode::kMaxChildren) throwTinsDataError();
        parent = static_cast<TinsInnerNode*>(path.back());
        if (path.size() == 1) rootChild_ = static_cast<std::uint8_t>(index);
        // The stack holds a pointer into the parent, not a copy, so the parent must stay allocated
        // as long as the entry is used.
        push(boxStack_, static_cast<const TinsBox*>(&parent->boxes[index]));
        push(positionStack_, parent->positions[index]);
        currentChild_ = static_cast<std::uint8_t>(index);
        slot = &parent->children[index];
        if (TinsNode* node = *slot) {
            if (node->isInner()) push(path, node);
            // The boxes of kind 6 are not read from the data, so those collected under the old
            // view are set back to unknown.
            if (viewChanged_ && node->kind == 6) static_cast<TinsInnerNode*>(node)->boxes.fill(kEmptyTinsBox);
            node->frame = frame_;
            return node;
        }
    }
    created = true;
    // The first slots of a kind-8 node hold reference values, not byte positions, so nothing is
    // decoded for them. The cell is made empty, with its parent's style.
    if (parent && parent->kind == 8 && index < parent->referenceCount) {
        TinsNode* reference = makeNode(9, parent->style);
        *slot = reference;
        push(path, reference);
        return reference;
    }
    // A cell's objects have no stored node of their own; a plain leaf stands for each.
    if (parent && parent->kind == 9) {
        TinsNode* leaf = makeNode(160, parent->style);
        *slot = leaf;
        return leaf;
    }
    // The slot is filled after this returns, so a failed read leaves it null and a later walk
    // tries again.
    TinsNode* node =
        readNode(positionStack_.back(), *boxStack_.back(), level, boxShift, skipReferences, secondTree);
    // A stored style is an odd number, index * 4 + 1, so 0 can only mean that the node has none
    // and takes its parent's.
    if (node->style == 0 && parent) node->style = parent->style;
    *slot = node;
    if (node->isInner()) push(path, node);
    return node;
}

// Decodes in stored order: kind, counts, the fields of the kind, child boxes, then the distances
// between children. The order of the reads is the format, so none can be moved or left out without
// shifting those after it.
TinsNode* TinsDataBlock::readNode(std::uint32_t position, const TinsBox& parentBox, std::uint32_t level,
                                  std::uint32_t boxShift, bool skipReferences, bool secondTree) {
    if (!main_ || levels_.empty()) throwTinsDataError();
    TinsLevelRecord& record = levelRecord(level);
    os::BitReader bits = os::BitReader::BitReaderAt(*main_, position, 0);
    const std::uint64_t start = bitAt(bits);
    std::uint32_t kind = record.w45.decode(bits);
    std::uint16_t style = 0;
    // The marker is followed by the style index and then the real kind; index 3 gives style 13.
    if (kind == 5) {
        const std::uint32_t index = version8_ ? record.w61.decode(bits) : record.w45.decode(bits);
        kind = record.w45.decode(bits);
        style = static_cast<std::uint16_t>(index * 4 + 1);
    }
    // Kinds no pool holds, and leaf kinds past what a leaf element can be.
    if (!isStoredKind(kind)) throwTinsDataError();
    TinsNode* node = makeNode(static_cast<std::uint8_t>(kind), style);
    if (kind >= 160) {
        node->childCount = static_cast<std::uint8_t>(bitAt(bits) - start);
        return node;
    }
    auto* inner = static_cast<TinsInnerNode*>(node);
    // The node is not in the tree yet, so if a read throws, nothing else could return it to its
    // pool. It has no children at that point.
    try {
        std::uint32_t references = 0;
        if (kind == 8) references = static_cast<std::uint16_t>(record.w57.decode(bits)) & 0xFF;
        inner->referenceCount = static_cast<std::uint8_t>(references);
        const std::uint32_t number = record.w47.decode(bits);
        std::uint32_t count = (references + number) & 0xFF;
        // The child arrays end at 33. With 40 references and 2 other children, 42 becomes 33.
        if (count > TinsNode::kMaxChildren) count = TinsNode::kMaxChildren;
        std::uint32_t first = 0;
        if (kind == 8 && !skipReferences) {
            // Every stored value is passed; slots past 33 hold none.
            for (std::uint32_t i = 0; i < references; ++i) {
                const std::uint32_t value = bits.read(27);
                if (i < TinsNode::kMaxChildren) inner->positions[i] = value;
            }
            first = references;
        }
        if (kind == 2 || kind == 4)
            static_cast<TinsLongNode*>(inner)->value = static_cast<std::uint16_t>(bits.read(16));
        if (kind == 3) {
            // The arrays a, b and c have 32 entries, one fewer than the child slots.
            if (count > 32) count = 32;
            auto* longNode = static_cast<TinsLongNode*>(inner);
            for (std::uint32_t i = 0; i < count; ++i) {
                // Where c is stored it comes before a and b; otherwise it repeats a and costs no
                // bits.
                const std::uint32_t c = version5_ ? bits.read(5) : 0;
                longNode->a[i] = static_cast<std::uint8_t>(bits.read(5));
                longNode->b[i] = static_cast<std::uint8_t>(bits.read(5));
                longNode->c[i] = static_cast<std::uint8_t>(version5_ ? c : longNode->a[i]);
            }
        }
        inner->childCount = static_cast<std::uint8_t>(count);
        // Kinds 6 and 8 store no boxes, so theirs stay unknown as makeNode set them.
        if (kind != 6 && kind != 8)
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto low = record.w32.decode(bits);
                const auto high = record.w32.decode(bits);
                TinsBox& box = inner->boxes[i];
                for (int k = 0; k < 3; ++k) {
                    // A box is stored as insets from its parent's. With a shift of 4 and a parent
                    // from 0 to 1000, a low value of 3 and a high one of 2 give 48 to 968.
                    // Unsigned arithmetic makes an overflow wrap.
                    box[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(parentBox[k]) +
                                                       shifted(low[k], boxShift));
                    box[k + 3] = static_cast<std::int32_t>(static_cast<std::uint32_t>(parentBox[k + 3]) -
                                                           shifted(high[k], boxShift));
                }
            }
        // The references may exceed the capped count, and count - first would then wrap to a huge
        // number.
        if (first > count) first = count;
        std::uint32_t deltas[TinsNode::kMaxChildren] = {};
        // The first child needs no distance, so with fewer than two the width is not stored
        // either.
        if (count - first > 1) {
            const std::int32_t width = (secondTree ? record.w31 : record.w30).decode(bits);
            // A delta wider than a word is no position.
            if (width < 0 || width > 32) throwTinsDataError();
            for (std::uint32_t i = first + 1; i < count; ++i)
                deltas[i] = bits.read(static_cast<std::uint32_t>(width));
        }
        if (count > first) {
            // The first child starts at the next whole byte after this node. For a node at 1000
            // that took 61 bits, the length is 8 and the child is at 1008; distances of 20 and 30
            // put the next ones at 1028 and 1058. The distances must be read before this, as their
            // bits count too.
            const std::uint64_t length = (bitAt(bits) - start + 7) / 8;
            inner->positions[first] = position + static_cast<std::uint32_t>(length);
            for (std::uint32_t i = first + 1; i < count; ++i)
                inner->positions[i] = inner->positions[i - 1] + deltas[i];
        }
    } catch (...) {
        pools_.release(node, false);
        throw;
    }
    return node;
}

void TinsDataBlock::leave(bool popPath) {
    if (path_->size() < 2) return;
    if (popPath) path_->popBack();
    boxStack_.popBack();
    positionStack_.popBack();
}

// Releases children but not the node itself, which must be an inner one. With keepCurrent, a child
// of this frame stays and is searched in turn, while an older one goes with its whole subtree.
void TinsDataBlock::prune(TinsNode* node, bool keepCurrent) {
    // Every slot: the leaves of a reference node lie past its child count.
    auto* inner = static_cast<TinsInnerNode*>(node);
    // Last child first, as the pools release subtrees.
    for (std::uint32_t i = TinsNode::kMaxChildren; i-- > 0;) {
        TinsNode*& child = inner->children[i];
        if (!child) continue;
        if (!keepCurrent || child->frame != frame_) {
            pools_.release(child, true);
            child = nullptr;
        } else if (child->isInner()) {
            prune(child, keepCurrent);
        }
    }
}

void TinsDataBlock::pruneUntouched() {
    // The work is done once per frame; further calls return at once.
    if (frame_ == lastPruned_) return;
    lastPruned_ = frame_;
    if (!path_->isEmpty()) prune((*path_)[0], true);
}

// Drops the children of the last node on the path whatever their frame. The node stays, so
// entering a child again makes it anew.
void TinsDataBlock::dropChildren() {
    if (!path_->isEmpty()) prune(path_->back(), false);
}

void TinsDataBlock::releaseNode(TinsNode* node) {
    if (!node) return;
    // A root pointer left in place would make the next walk enter an element that is back in the
    // pool.
    if (node == rootNodeA_) rootNodeA_ = nullptr;
    if (node == rootNodeB_) rootNodeB_ = nullptr;
    pools_.release(node, false);
}

// Marks a child as used in this frame without entering it, so that pruning keeps it. Leaves have
// no child slots and are passed over.
void TinsDataBlock::touchChild(TinsNode* node, std::uint32_t index) {
    if (!node || !node->isInner() || index >= TinsNode::kMaxChildren) return;
    if (TinsNode* child = static_cast<TinsInnerNode*>(node)->children[index]) child->frame = frame_;
}

// Fits a child that is a leaf, whose parent is still the last node on the path. An inner child is
// on the path itself, so its box is found one node further up, by parentChildBox.
const TinsBox& TinsDataBlock::currentChildBox() const {
    if (path_->isEmpty() || currentChild_ >= TinsNode::kMaxChildren) return box_;
    return static_cast<const TinsInnerNode*>(path_->back())->boxes[currentChild_];
}

const TinsBox& TinsDataBlock::parentChildBox() const {
    if (path_->size() < 2 || currentChild_ >= TinsNode::kMaxChildren) return box_;
    return static_cast<const TinsInnerNode*>((*path_)[path_->size() - 2])->boxes[currentChild_];
}

// Gives memory back in steps and stops once the amount asked for is reached: first the path and
// stack lists, then the whole node tree.
std::uint32_t TinsDataBlock::releaseMemory(std::uint32_t bytes) {
    std::uint32_t total = 0;
    auto drop = [&](auto& v) {
        total += v.capacity() * static_cast<std::uint32_t>(sizeof(v[0]));
        v.clearAndFree();
        return total >= bytes;
    };
    if (drop(path1_) || drop(path2_) || drop(boxStack_) || drop(positionStack_)) return total;
    // By now the four lists, which held pointers to nodes and their boxes, are empty. The roots
    // must be forgotten too, as the reset takes back every node.
    rootNodeA_ = rootNodeB_ = nullptr;
    total += static_cast<std::uint32_t>(pools_.pageBytes());
    pools_.reset();
    return total;
}

}  // namespace map
