// Items of one size from 4060-byte pages, the first of which lives inside
// the owner, so owners that stay small never touch the heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

class ChunkAllocator {
public:
    static constexpr std::size_t PageItemBytes = 4060;

    explicit ChunkAllocator(std::uint32_t itemSize);
    ~ChunkAllocator();
    ChunkAllocator(const ChunkAllocator&) = delete;
    ChunkAllocator& operator=(const ChunkAllocator&) = delete;

    void* allocate();
    // Returns an item for the next allocate(); its first word becomes the
    // free-list link (items smaller than a pointer are not taken back).
    void free(void* item);
    // Frees every page but the built-in one and returns to the constructed
    // state; returns the bytes so released.
    std::size_t reset();

    std::uint32_t itemSize() const { return itemSize_; }
    // Grows by the item size on every allocate(), a reused item included, and
    // free() leaves it alone: it counts requests since the last reset(), not
    // the items in use.
    std::size_t bytesHandedOut() const { return handedOut_; }
    std::size_t bytesOwned() const { return owned_; }

private:
    struct Page {
        unsigned char items[PageItemBytes];
        Page* next;
    };

public:
    // Bytes one page takes (4060 for items plus the link to the next page).
    static constexpr std::size_t PageBytes = sizeof(Page);

private:
    void freePages();

    Page* current_;
    Page* last_;
    std::size_t fill_ = 0;
    std::uint32_t itemSize_;
    void* freeList_ = nullptr;
    Page first_{};
    std::size_t handedOut_ = 0;
    std::size_t owned_ = PageBytes;
};

}  // namespace os
