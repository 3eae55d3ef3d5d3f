// The allocator behind every os::String buffer.
//
// A string asks for room for n units (its capacity plus the terminator) and
// gives the block back with the same n.  Every request of one or more units
// goes straight to os::Memory with an exact size, (n + 4) * 2 bytes: the
// 8-byte string header and n units.  The pool also keeps eighteen size
// classes for small strings, each a BlockPool behind its own mutex; only a
// request for zero units is routed to them, and strings never make one, so
// they are built at start-up and torn down at exit without serving a string.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/collections/PtrArray.h"
#include "base/threads/Mutex.h"

namespace os {

// Fixed-size blocks carved from chunks of about 4 KiB.  Every block slot is
// the block and a 4-byte link back to its chunk, so a free needs no search;
// chunks whose blocks are all free are returned at once, except the newest.
// Not thread-safe.
class BlockPool {
public:
    BlockPool() = default;
    ~BlockPool() { freeChunks(); }
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A block of at least size bytes (the block size becomes max(size, 4)).
    // Null only when a new chunk was needed and its allocation failed; with
    // noRetry set that allocation is a single heap attempt.
    void* allocate(std::uint32_t size, bool noRetry = false);
    // Gives a block of this pool back.  Null is ignored.
    void free(void* block);
    // Frees every chunk, newest first; live blocks become invalid.
    void freeChunks();

    std::uint32_t blockSize() const { return blockSize_; }
    std::uint32_t chunkCount() const { return chunkCount_; }
    std::uint32_t liveCount() const { return liveCount_; }

    // Bytes of block slots in a chunk: a whole number of slots of
    // blockSize + 4 bytes within 4068.
    static std::uint32_t usableBytes(std::uint32_t blockSize);
    // Bytes allocated for one chunk: its header and the usable bytes.
    static std::uint32_t chunkBytes(std::uint32_t blockSize);

private:
    struct Chunk;
    void* carve(Chunk* chunk);

    std::uint32_t blockSize_ = 0;
    std::uint32_t used_ = 0;  // bytes carved from the newest chunk
    Chunk* oldest_ = nullptr;
    Chunk* newest_ = nullptr;
    Chunk* freeChunks_ = nullptr;  // chunks holding freed blocks
    std::uint32_t chunkCount_ = 0;
    std::uint32_t liveCount_ = 0;
};

class StringPool {
public:
    // One size class: counts in (low, high]; its blocks hold a string of
    // capacity high - 1 and the terminator, (high + 4) * 2 bytes.
    class SizeClass {
    public:
        SizeClass(std::uint32_t low, std::uint32_t high) : low_(low), high_(high) {}
        virtual ~SizeClass() = default;

        std::uint32_t low() const { return low_; }
        std::uint32_t high() const { return high_; }
        std::uint32_t blockBytes() const { return (high_ + 4) * 2; }
        const BlockPool& blocks() const { return blocks_; }

        void* allocate();
        void free(void* block);

    private:
        std::uint32_t low_;
        std::uint32_t high_;
        BlockPool blocks_;
        Mutex lock_;
    };

    static constexpr std::uint32_t kClassCount = 18;

    // The process-wide pool, built on first use; the first call registers
    // releaseAtExit.
    static StringPool& instance();
    // Called first by static initialisers so that the pool exists before any
    // static string is built.
    static void ensureInstance();
    // Destroys every size class (exit time).
    static void releaseAtExit();

    // n units, terminator included.  n >= 1: (n + 4) * 2 bytes from
    // os::Memory (with release-and-retry) and *capacity = n.  n = 0: a block
    // of the class classFor gives, *capacity = that class's high.  A null
    // result sets *capacity to 0.
    static void* allocate(std::size_t n, std::uint32_t* capacity);
    // Gives back a block allocated with the same n.  Null is ignored.
    static void free(void* block, std::size_t n);

    // n <= 24: class (n - 1) / 2; up to 62 the class among 12..17 whose
    // bounds hold n; above 62 (and for 0): class 0.
    static std::uint32_t classFor(std::uint32_t n);

    std::uint32_t classCount() const { return classes_.count(); }
    SizeClass& sizeClass(std::uint32_t i) { return *classes_[i]; }

    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

private:
    StringPool();
    ~StringPool();

    PtrArray<SizeClass> classes_{true};
};

}  // namespace os
