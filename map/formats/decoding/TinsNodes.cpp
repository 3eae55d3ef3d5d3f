/*
 * Hands out tree nodes from three pools, one each for leaves, short inner nodes and long inner
 * nodes, chosen by the node's kind. A pool cuts elements from its current page and links returned
 * ones into a free list that is used up first. The kind stored in a node leads it back to its pool
 * on release, so it must not change to one of another pool. A reset frees the pages past the first
 * and makes every node handed out before it invalid.
 */
#include "map/formats/decoding/TinsNodes.h"

#include <cstring>
#include <new>

#include "base/memory/Memory.h"

namespace map {

// Sizes are rounded up to a multiple of 8 so that elements stay aligned and a returned one has
// room for the free list's link. A 6-byte leaf takes 8 bytes, so a page of 4060 holds 507.
TinsNodePool::TinsNodePool(std::uint32_t elementSize, std::uint32_t pageItemBytes)
    : elementSize_((elementSize + 7) & ~7u), pageItemBytes_(pageItemBytes) {
    const std::size_t bytes = sizeof(Page) + pageItemBytes_;
    first_ = static_cast<Page*>(os::Memory::allocate(bytes));
    std::memset(first_, 0, bytes);
    current_ = first_;
    pageBytes_ = bytes;
}

TinsNodePool::~TinsNodePool() {
    reset();
    os::Memory::free(first_);
}

// The contents are not cleared here: a reused element still has its link and old data in it, and
// so may the first page after a reset. The byte count handed out grows with reuse as well and does
// not fall in free().
void* TinsNodePool::allocate() {
    handedOut_ += elementSize_;
    ++inUse_;
    if (freeList_) {
        void* e = freeList_;
        freeList_ = *static_cast<void**>(e);
        return e;
    }
    if (used_ + elementSize_ > pageItemBytes_) {
        if (!current_->next) {
            const std::size_t bytes = sizeof(Page) + pageItemBytes_;
            Page* page = static_cast<Page*>(os::Memory::allocate(bytes));
            std::memset(page, 0, bytes);
            current_->next = page;
            pageBytes_ += bytes;
        }
        current_ = current_->next;
        used_ = 0;
    }
    void* e = items(current_) + used_;
    used_ += elementSize_;
    return e;
}

void TinsNodePool::free(void* element) {
    if (!element) return;
    *static_cast<void**>(element) = freeList_;
    freeList_ = element;
    --inUse_;
}

// No destructors run, and the first page is kept for the next walk.
std::size_t TinsNodePool::reset() {
    std::size_t freed = 0;
    for (Page* p = first_->next; p;) {
        Page* next = p->next;
        os::Memory::free(p);
        freed += sizeof(Page) + pageItemBytes_;
        p = next;
    }
    first_->next = nullptr;
    current_ = first_;
    used_ = 0;
    freeList_ = nullptr;
    handedOut_ = 0;
    inUse_ = 0;
    pageBytes_ = sizeof(Page) + pageItemBytes_;
    return freed;
}

TinsNodePools::TinsNodePools()
    : long_(sizeof(TinsLongNode), kLongPageItems),
      leaf_(sizeof(TinsNode), kPageItems),
      short_(sizeof(TinsInnerNode), kPageItems) {}

TinsNodePool* TinsNodePools::poolOf(std::uint8_t kind) {
    if (kind >= 160) return &leaf_;
    switch (kind) {
    case 1:
    case 6:
    case 8:
    case 9:
        return &short_;
    case 2:
    case 3:
    case 4:
        return &long_;
    default:
        return nullptr;
    }
}

TinsNode* TinsNodePools::allocate(std::uint8_t kind) {
    TinsNodePool* pool = poolOf(kind);
    if (!pool) return nullptr;
    void* e = pool->allocate();
    TinsNode* node;
    // The empty parentheses matter: they zero the members that have no initialiser, also in an
    // element that was used before.
    if (pool == &leaf_)
        node = new (e) TinsNode();
    else if (pool == &short_)
        node = new (e) TinsInnerNode();
    else
        node = new (e) TinsLongNode();
    node->kind = kind;
    return node;
}

void TinsNodePools::release(TinsNode* node, bool withChildren) {
    if (!node) return;
    // The pool is looked up before the element is returned, because the free list's link
    // overwrites the first bytes, where the kind lies.
    TinsNodePool* pool = poolOf(node->kind);
    if (!pool) return;
    if (withChildren && node->isInner()) {
        // Every slot: a reference node's leaves lie past its child count
        // of 0.  Last child first, the node itself last: the free list then
        // hands the elements out again in the order a walk decodes them.
        auto* inner = static_cast<TinsInnerNode*>(node);
        for (std::uint32_t i = TinsNode::kMaxChildren; i-- > 0;) {
            if (inner->children[i]) release(inner->children[i], true);
            inner->children[i] = nullptr;
        }
    }
    pool->free(node);
}

std::size_t TinsNodePools::reset() { return long_.reset() + leaf_.reset() + short_.reset(); }

std::size_t TinsNodePools::pageBytes() const {
    return long_.pageBytes() + leaf_.pageBytes() + short_.pageBytes();
}

std::uint32_t TinsNodePools::inUse() const { return long_.inUse() + leaf_.inUse() + short_.inUse(); }

}  // namespace map
