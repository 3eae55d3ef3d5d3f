#include "base/collections/PagedArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "base/memory/Heap.h"

namespace os {

namespace {

std::vector<std::uint32_t> pageSizes(const PagedArray<>& a) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t p = 0; p < a.pageCount(); ++p) out.push_back(a.pageSlots(p));
    return out;
}

TEST(PagedArray, LastPageHoldsExactlyTheRemainder) {
    PagedArray<> a;
    ASSERT_TRUE(a.resize(1500));
    EXPECT_EQ(a.count(), 1500u);
    EXPECT_EQ(pageSizes(a), (std::vector<std::uint32_t>{1024, 476}));
    a.clear();
    for (std::uint32_t i = 0; i < 1500; ++i) ASSERT_EQ(a[i], 0u);
    for (std::uint32_t i = 0; i < 1500; ++i) a[i] = i * 3;
    EXPECT_EQ(a.page(1), &a[1024]);  // slot i is page[i >> 10][i & 1023]

    // Shrinking to a whole page frees the partial one and keeps the first.
    const std::uint32_t* first = a.page(0);
    ASSERT_TRUE(a.resize(1024));
    EXPECT_EQ(pageSizes(a), (std::vector<std::uint32_t>{1024}));
    EXPECT_EQ(a.page(0), first);
    for (std::uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(a[i], i * 3);
}

TEST(PagedArray, ResizeTable) {
    struct Case {
        std::uint32_t from, to;
        std::vector<std::uint32_t> pages;
        std::uint32_t keptSlots;  // slots that must keep their values
    };
    const Case cases[] = {
        {0, 1, {1}, 0},
        {0, 1024, {1024}, 0},
        {0, 1025, {1024, 1}, 0},
        {1500, 1200, {1024, 176}, 1024},  // the partial page is made anew
        {3000, 1500, {1024, 476}, 1024},
        {1500, 5000, {1024, 1024, 1024, 1024, 904}, 1024},
        {5000, 2048, {1024, 1024}, 2048},
        {2048, 0, {}, 0},
        {700, 700, {700}, 700},  // same size: untouched
    };
    for (const Case& c : cases) {
        PagedArray<> a(c.from);
        ASSERT_EQ(a.count(), c.from);
        for (std::uint32_t i = 0; i < c.from; ++i) a[i] = i + 1;
        ASSERT_TRUE(a.resize(c.to));
        EXPECT_EQ(a.count(), c.to);
        EXPECT_EQ(pageSizes(a), c.pages) << c.from << " -> " << c.to;
        for (std::uint32_t i = 0; i < c.keptSlots; ++i) ASSERT_EQ(a[i], i + 1) << c.from << " -> " << c.to;
    }
}

// Records the sizes of the blocks asked for (the pages; the page vector
// grows through reallocation and is not recorded).
class PagedArrayRecordingHeap final : public Heap {
public:
    PagedArrayRecordingHeap() : backing_(&Heap::current()) { Heap::install(this); }
    ~PagedArrayRecordingHeap() { Heap::install(backing_); }
    void* allocate(std::size_t size) override {
        sizes.push_back(size);
        return backing_->allocate(size);
    }
    void free(void* p) override { backing_->free(p); }
    void* reallocate(void* p, std::size_t size) override { return backing_->reallocate(p, size); }
    void trim(std::size_t pad) override { backing_->trim(pad); }
    HeapStatistics statistics() const override { return backing_->statistics(); }

    std::vector<std::size_t> sizes;

private:
    Heap* backing_;
};

// Only the pages that change are allocated, the partial last one with
// exactly its slots, and the whole pages below both sizes keep their
// place and contents.
TEST(PagedArray, ResizeAllocatesOnlyTheChangedPagesExactly) {
    struct Case {
        std::uint32_t from, to;
        std::vector<std::size_t> allocated;
        bool firstPageKept;
    };
    const Case cases[] = {
        {0, 1024, {4096}, false},    {1024, 1025, {4}, true},
        {1500, 1000, {4000}, false},  // 1000 >> 10 is 0: nothing is kept
        {2048, 3000, {3808}, true},  {3000, 1024, {}, true},
        {700, 700, {}, true},
    };
    for (const Case& c : cases) {
        PagedArray<> a(c.from);
        for (std::uint32_t i = 0; i < c.from; ++i) a[i] = i + 7;
        const std::uint32_t* first = a.pageCount() > 0 ? a.page(0) : nullptr;
        std::vector<std::size_t> sizes;
        {
            PagedArrayRecordingHeap heap;
            ASSERT_TRUE(a.resize(c.to));
            sizes = heap.sizes;
        }
        EXPECT_EQ(sizes, c.allocated) << c.from << " -> " << c.to;
        EXPECT_EQ(a.count(), c.to);
        if (c.firstPageKept) {
            EXPECT_EQ(a.page(0), first) << c.from << " -> " << c.to;
            const std::uint32_t kept = c.from == c.to ? c.from : std::min(c.from >> 10, c.to >> 10) << 10;
            for (std::uint32_t i = 0; i < kept; ++i) ASSERT_EQ(a[i], i + 7) << c.from << " -> " << c.to;
        }
    }
}

TEST(PagedArray, ClearAndFreeEmptiesEverything) {
    PagedArray<void*> a(3000);
    a.clear();
    EXPECT_EQ(a[2999], nullptr);
    a.clearAndFree();
    EXPECT_EQ(a.count(), 0u);
    EXPECT_EQ(a.pageCount(), 0u);
    ASSERT_TRUE(a.resize(10));
    EXPECT_EQ(a.pageCount(), 1u);
}

TEST(PagedArray, RandomResizesKeepWholeLeadingPages) {
    std::mt19937 rng(99);
    PagedArray<> a;
    std::vector<std::uint32_t> model;
    for (int step = 0; step < 200; ++step) {
        std::uint32_t n = rng() % 6000;
        std::uint32_t keep = std::min(a.count() >> 10, n >> 10) << 10;
        ASSERT_TRUE(a.resize(n));
        model.resize(n);
        for (std::uint32_t i = keep; i < n; ++i) a[i] = model[i] = rng();  // fresh slots
        for (std::uint32_t i = 0; i < keep; ++i) ASSERT_EQ(a[i], model[i]);
        ASSERT_EQ(a.pageCount(), (n + 1023) / 1024);
    }
}

}  // namespace

}  // namespace os
