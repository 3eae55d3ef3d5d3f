// The node records of the multi-map searches: one fixed-size record per
// graph element a search reaches, addressed by a dense index and kept in
// pages just under 4 KB that never move, so that pointers into a page stay
// valid while the search runs.  Pages are given back only together (clear
// keeps them for the next run, release frees them).
//
// A page that cannot be had makes the growing call fail before any index is
// handed out: a search must never write into a page that does not exist.
// Pages come from os::Memory, so on the route calculation thread a refusal
// arrives as std::bad_alloc from its out-of-memory handling (the store is
// then unchanged); a page vector that cannot grow is a plain false.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/collections/Vector.h"
#include "base/memory/Memory.h"

namespace routing::multimap {

// Records in pages of kPerPage; record i lies in page i / kPerPage at slot
// i % kPerPage (both by a constant).  Pages in use come first in the page
// vector, spares kept by clear() after them.
template <class Record, std::uint32_t kPerPage>
class PagedRecordArray {
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>,
                  "records are plain words");
    static_assert(kPerPage > 0, "a page holds records");

public:
    static constexpr std::uint32_t kRecordsPerPage = kPerPage;
    static constexpr std::size_t kPageBytes = sizeof(Record) * kPerPage;
    // Prepares every record of a page that is taken into use; null leaves
    // them as allocated.
    using Prepare = void (*)(Record* record);

    explicit PagedRecordArray(Prepare prepare = nullptr) : prepare_(prepare) {}
    PagedRecordArray(const PagedRecordArray&) = delete;
    PagedRecordArray& operator=(const PagedRecordArray&) = delete;
    ~PagedRecordArray() { release(); }

    // (pages in use - 1) * kPerPage + fill, 0 without pages.
    std::uint32_t count() const { return used_ == 0 ? 0 : (used_ - 1) * kPerPage + fill_; }
    std::uint32_t pageCount() const { return used_; }
    std::uint32_t fill() const { return fill_; }
    // Pages held, spares included.
    std::uint32_t heldPages() const { return pages_.size(); }

    // No bounds check: the caller keeps i < count().
    Record& operator[](std::uint32_t i) { return pages_[i / kPerPage][i % kPerPage]; }
    const Record& operator[](std::uint32_t i) const { return pages_[i / kPerPage][i % kPerPage]; }

    // Room for one more record, at index count() - 1 afterwards: the next
    // slot of the last page, or the first of a new one.  False, and nothing
    // changed, when the page cannot be had.
    bool add() {
        if (used_ > 0 && fill_ < kPerPage) {
            ++fill_;
            return true;
        }
        if (!takePage()) return false;
        fill_ = 1;
        return true;
    }

    // Takes one more page into use with no record of it used yet (fill 0).
    bool newPage() {
        if (!takePage()) return false;
        fill_ = 0;
        return true;
    }

    // n records in ceil(n / kPerPage) pages: further pages are taken into
    // use (prepared) one at a time, surplus pages and the spares are freed.
    // When a page cannot be had the pages taken so far stay in use, whole,
    // and the count covers only them.
    bool resize(std::uint32_t n) {
        const std::uint32_t pages = n / kPerPage + (n % kPerPage != 0 ? 1 : 0);
        freeFrom(pages > used_ ? used_ : pages);
        if (used_ > pages) used_ = pages;
        // The pages in use are whole while more are taken, so that a page
        // refused on the way (false or std::bad_alloc) leaves a count that
        // covers exactly the pages there are.
        if (used_ < pages) fill_ = kPerPage;
        while (used_ < pages) {
            if (!takePage()) return false;
        }
        fill_ = n == 0 ? 0 : (n - 1) % kPerPage + 1;
        return true;
    }

    // Drops the last record; an emptied page stays as a spare.
    void removeLast() {
        if (fill_ > 1) {
            --fill_;
        } else if (used_ > 0) {
            --used_;
            fill_ = used_ > 0 ? kPerPage : 0;
        }
    }

    // Count 0; the pages stay as spares and are prepared again when reused.
    void clear() {
        used_ = 0;
        fill_ = 0;
    }

    // Count 0 and every page freed.
    void release() {
        freeFrom(0);
        pages_.clearAndFree();
        used_ = 0;
        fill_ = 0;
    }

private:
    bool takePage() {
        Record* page;
        if (used_ < pages_.size()) {
            page = pages_[used_];
        } else {
            page = static_cast<Record*>(os::Memory::allocate(kPageBytes));
            if (page == nullptr) return false;
            if (!pages_.pushBack(page)) {
                os::Memory::free(page);
                return false;
            }
        }
        if (prepare_ != nullptr) {
            for (std::uint32_t i = 0; i < kPerPage; ++i) prepare_(page + i);
        }
        ++used_;
        return true;
    }

    // Frees the held pages from index first on (in use or spare).
    void freeFrom(std::uint32_t first) {
        for (std::uint32_t p = first; p < pages_.size(); ++p) os::Memory::free(pages_[p]);
        if (first < pages_.size()) pages_.resize(first);
    }

    os::Vector<Record*> pages_;
    std::uint32_t used_ = 0;
    std::uint32_t fill_ = 0;
    Prepare prepare_;
};

// Node records of kWords 32-bit words.  Word 0 is the node's cost (-1 while
// the node has not been reached); the last word is its position in the
// search heap (0: not queued).
template <std::uint32_t kWords, std::uint32_t kPerPage>
class PagedNodeStore {
public:
    using Record = std::array<std::uint32_t, kWords>;
    using Prepare = typename PagedRecordArray<Record, kPerPage>::Prepare;
    static constexpr std::uint32_t kRecordWords = kWords;
    static constexpr std::uint32_t kRecordsPerPage = kPerPage;
    static constexpr std::size_t kPageBytes = PagedRecordArray<Record, kPerPage>::kPageBytes;
    static constexpr std::uint32_t kCostWord = 0;
    static constexpr std::uint32_t kPositionWord = kWords - 1;
    static constexpr std::uint32_t kUnreached = 0xFFFFFFFFu;
    static_assert(kPageBytes <= 4096, "pages stay within 4 KB");

    explicit PagedNodeStore(Prepare fresh) : records_(fresh) {}

    // One more record, at index nodeCount() - 1; a new page's records are
    // fresh.  False when the page or the page vector cannot grow.
    bool addNode() { return records_.add(); }
    // A fresh page taken into use with fill 0; false on failure.
    bool newPage() { return records_.newPage(); }
    std::uint32_t nodeCount() const { return records_.count(); }
    std::uint32_t pageCount() const { return records_.pageCount(); }
    std::uint32_t fill() const { return records_.fill(); }
    bool isUnreached(std::uint32_t node) const { return records_[node][kCostWord] == kUnreached; }

    std::uint32_t* record(std::uint32_t node) { return records_[node].data(); }
    const std::uint32_t* record(std::uint32_t node) const { return records_[node].data(); }

    bool resize(std::uint32_t n) { return records_.resize(n); }
    void clear() { records_.clear(); }
    void release() { records_.release(); }

protected:
    // Cost -1, every other word 0.
    static void freshUnreached(Record* r) {
        r->fill(0);
        (*r)[kCostWord] = kUnreached;
    }

private:
    PagedRecordArray<Record, kPerPage> records_;
};

// Labels of the overview search: five words, 204 to a 4080-byte page.
class OverviewLabelStore final : public PagedNodeStore<5, 204> {
public:
    OverviewLabelStore() : PagedNodeStore(&freshUnreached) {}
};

// Labels of the bidirectional searches: six words, 170 to a 4080-byte page.
// The search that owns the store decides what a fresh label holds; by
// default cost -1 and zeros.
class SearchLabelStore final : public PagedNodeStore<6, 170> {
public:
    explicit SearchLabelStore(Prepare fresh = &freshUnreached) : PagedNodeStore(fresh) {}
};

// Labels of the road exploration: nine words, 113 to a 4068-byte page.
class ExplorerLabelStore final : public PagedNodeStore<9, 113> {
public:
    ExplorerLabelStore() : PagedNodeStore(&freshUnreached) {}
};

// Nodes of the path search: nine words, 113 to a 4068-byte page.  A fresh
// node has cost -1 and words 4, 5, 6 and 8 zero; the search writes words
// 1, 2, 3 and 7 before it reads them.
class PathNodeStore final : public PagedNodeStore<9, 113> {
public:
    PathNodeStore() : PagedNodeStore(&freshPathNode) {}

private:
    static void freshPathNode(Record* r) {
        (*r)[0] = kUnreached;
        (*r)[4] = 0;
        (*r)[5] = 0;
        (*r)[6] = 0;
        (*r)[8] = 0;
    }
};

// Raw 4080-byte pages for a caller that lays out their contents itself.
class RawPageStore {
public:
    static constexpr std::size_t kPageBytes = 4080;

    // A new page, or null when it cannot be had.
    void* newPage();
    std::uint32_t pageCount() const { return pages_.pageCount(); }
    void* page(std::uint32_t p) { return pages_[p].bytes; }
    void clear() { pages_.clear(); }
    void release() { pages_.release(); }

private:
    struct Bytes {
        unsigned char bytes[kPageBytes];
    };
    PagedRecordArray<Bytes, 1> pages_;
};

}  // namespace routing::multimap
