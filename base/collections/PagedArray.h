// A large array kept in pages of 1024 slots, so that no single allocation of
// a big table exceeds one page (4096 bytes for 32-bit slots).  The last page
// holds exactly the slots that do not fill a whole page.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/collections/Vector.h"
#include "base/memory/Memory.h"

namespace os {

template <class T = std::uint32_t>
class PagedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "slots are plain values");

public:
    static constexpr std::uint32_t kPageShift = 10;
    static constexpr std::uint32_t kPageSlots = 1u << kPageShift;

    PagedArray() = default;
    // Check count() afterwards: it stays 0 when the pages could not be had.
    explicit PagedArray(std::uint32_t n) { resize(n); }
    PagedArray(const PagedArray&) = delete;
    PagedArray& operator=(const PagedArray&) = delete;
    ~PagedArray() { clearAndFree(); }

    std::uint32_t count() const { return count_; }
    std::uint32_t pageCount() const { return pages_.size(); }
    // Slots in page p (the last page may be short).
    std::uint32_t pageSlots(std::uint32_t p) const {
        return p + 1 < pages_.size() || (count_ & (kPageSlots - 1)) == 0 ? kPageSlots
                                                                         : count_ & (kPageSlots - 1);
    }
    const T* page(std::uint32_t p) const { return pages_[p]; }

    // No bounds check: the caller keeps i < count().
    T& operator[](std::uint32_t i) { return pages_[i >> kPageShift][i & (kPageSlots - 1)]; }
    const T& operator[](std::uint32_t i) const { return pages_[i >> kPageShift][i & (kPageSlots - 1)]; }

    // Whole pages below both the old and the new size keep their slots; the
    // other pages are made anew and hold undefined values until clear().
    // False when out of memory, and the array is unchanged.
    bool resize(std::uint32_t n) {
        std::uint32_t old = count_;
        if (n == old) return true;
        std::uint32_t keep = (old >> kPageShift) < (n >> kPageShift) ? old >> kPageShift : n >> kPageShift;
        std::uint32_t full = n >> kPageShift;
        std::uint32_t rest = n & (kPageSlots - 1);
        std::uint32_t total = full + (rest ? 1 : 0);

        // Take every new page first, so that a refusal (or std::bad_alloc
        // from the out-of-memory handler) changes nothing.
        struct Fresh {
            Vector<T*> pages;
            ~Fresh() {
                for (T* q : pages) Memory::free(q);
            }
        } fresh;
        if (!fresh.pages.reserve(total - keep) || !pages_.reserve(total)) return false;
        for (std::uint32_t p = keep; p < total; ++p) {
            std::uint32_t slots = p < full ? kPageSlots : rest;
            T* page = static_cast<T*>(Memory::allocate(static_cast<std::size_t>(slots) * sizeof(T)));
            if (!page) return false;
            fresh.pages.pushBack(page);  // reserved above: cannot fail
        }
        for (std::uint32_t p = keep; p < pages_.size(); ++p) Memory::free(pages_[p]);
        pages_.resize(keep);
        pages_.append(fresh.pages.begin(), fresh.pages.size());  // reserved above
        fresh.pages.resize(0);
        count_ = n;
        return true;
    }

    // Zeroes every slot.
    void clear() {
        for (std::uint32_t p = 0; p < pages_.size(); ++p) {
            T* page = pages_[p];
            std::uint32_t slots = pageSlots(p);
            for (std::uint32_t i = 0; i < slots; ++i) page[i] = T();
        }
    }

    // Frees every page and the page vector.
    void clearAndFree() {
        for (T* page : pages_) Memory::free(page);
        pages_.clearAndFree();
        count_ = 0;
    }

    void swap(PagedArray& other) noexcept {
        std::uint32_t c = count_;
        count_ = other.count_;
        other.count_ = c;
        Vector<T*> t(std::move(pages_));
        pages_ = std::move(other.pages_);
        other.pages_ = std::move(t);
    }

private:
    std::uint32_t count_ = 0;
    Vector<T*> pages_;
};

}  // namespace os
