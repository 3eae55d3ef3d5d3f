// A growing array of fixed-size records in pages of about 4 KB: records
// never move while it grows, so indices and references stay valid, and a
// large search never reallocates one big block.  Pages come from
// os::Memory, whose out-of-memory handling raises std::bad_alloc on the
// routing thread; a push that cannot have its page stores nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "base/memory/Memory.h"

namespace routing {

template <class T, std::uint32_t kPerPage>
class PagedStore {
    static_assert(std::is_trivially_copyable_v<T>, "records are plain values");

public:
    PagedStore() = default;
    PagedStore(const PagedStore&) = delete;
    PagedStore& operator=(const PagedStore&) = delete;
    ~PagedStore() {
        for (T* page : pages_) os::Memory::free(page);
        freeSpares();
    }

    static constexpr std::uint32_t perPage() { return kPerPage; }
    std::uint32_t size() const {
        return pages_.empty() ? 0 : static_cast<std::uint32_t>(pages_.size() - 1) * kPerPage + fill_;
    }
    std::uint32_t pageCount() const { return static_cast<std::uint32_t>(pages_.size()); }
    // Pages kept for the next pushes.
    std::uint32_t spareCount() const { return static_cast<std::uint32_t>(spares_.size() - spare_); }

    T& operator[](std::uint32_t i) { return pages_[i / kPerPage][i % kPerPage]; }
    const T& operator[](std::uint32_t i) const { return pages_[i / kPerPage][i % kPerPage]; }
    T& back() { return (*this)[size() - 1]; }

    // False, and nothing stored, when a new page could not be had.  fresh
    // fills every record of a new page.
    bool push(const T& value, const T& fresh = T{}) {
        if (pages_.empty() || fill_ == kPerPage) {
            if (spare_ < spares_.size()) {
                pages_.push_back(spares_[spare_]);
                spares_[spare_++] = nullptr;
            } else {
                T* page = static_cast<T*>(os::Memory::allocate(sizeof(T) * kPerPage));
                if (page == nullptr) return false;
                try {
                    pages_.push_back(page);
                } catch (const std::bad_alloc&) {
                    os::Memory::free(page);
                    return false;
                }
            }
            T* page = pages_.back();
            for (std::uint32_t i = 0; i < kPerPage; ++i) page[i] = fresh;
            fill_ = 0;
        }
        pages_.back()[fill_++] = value;
        return true;
    }

    void popBack() {
        if (fill_ > 0) --fill_;
        if (fill_ == 0 && pages_.size() > 1) {
            keep(pages_.back());
            pages_.pop_back();
            fill_ = kPerPage;
        } else if (fill_ == 0 && pages_.size() == 1) {
            keep(pages_.back());
            pages_.pop_back();
        }
    }

    // Empties the store; the pages wait for the next pushes, so a store
    // that is filled again to the same size allocates nothing.
    void clear() {
        while (!pages_.empty()) {
            keep(pages_.back());
            pages_.pop_back();
        }
        fill_ = 0;
    }

    // Shrinks to n records, keeping ceil(n / perPage) pages and freeing the
    // rest, spares included.  A larger n changes nothing.
    void resize(std::uint32_t n) {
        if (n > size()) return;
        const std::uint32_t pages = (n + kPerPage - 1) / kPerPage;
        while (pages_.size() > pages) {
            os::Memory::free(pages_.back());
            pages_.pop_back();
        }
        freeSpares();
        fill_ = n == 0 ? 0 : ((n - 1) % kPerPage) + 1;
    }

private:
    void keep(T* page) {
        // Spares are taken from the front, so put the page where the next
        // push finds it.
        if (spare_ > 0) {
            spares_[--spare_] = page;
            return;
        }
        try {
            spares_.insert(spares_.begin(), page);
        } catch (const std::bad_alloc&) {
            os::Memory::free(page);
        }
    }
    void freeSpares() {
        for (std::size_t i = spare_; i < spares_.size(); ++i) os::Memory::free(spares_[i]);
        spares_.clear();
        spare_ = 0;
    }

    std::vector<T*> pages_;
    std::uint32_t fill_ = 0;
    // Pages given back by clear and popBack: spares_[spare_..] are free.
    std::vector<T*> spares_;
    std::size_t spare_ = 0;
};

}  // namespace routing
