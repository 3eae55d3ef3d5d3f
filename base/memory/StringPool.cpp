/*
 * Cuts equal-sized blocks out of chunks of about a page and builds the string buffer allocator on
 * top of them. Each chunk keeps its own live count and free list, and a 4-byte offset behind every
 * block leads back to its chunk, so neither taking nor returning a block searches. The block pool
 * takes no lock itself; a size class wraps one in a mutex. Buffers of one unit or more come
 * straight from Memory, and only requests for zero units reach a size class.
 */
#include "base/memory/StringPool.h"

#include <cstdlib>
#include <cstring>

#include "base/memory/Memory.h"

namespace os {

// --- BlockPool ---------------------------------------------------------------

namespace {

// Room in a chunk for block slots; chunks stay within about one page.
constexpr std::uint32_t kChunkArea = 4068;

// Links inside the data area are 4-byte offsets from the chunk start, stored
// byte by byte since slots of odd sizes are not aligned.
inline std::uint32_t read32(const void* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void write32(void* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

struct BlockPool::Chunk {
    Chunk* older;
    Chunk* newer;
    Chunk* prevFree;
    Chunk* nextFree;
    // Zero can mean none because the header sits at the chunk's start, so no block has offset 0. A
    // chunk is on the freeChunks_ list exactly while this is nonzero.
    std::uint32_t freeHead;  // offset of the first freed block, 0 = none
    std::uint32_t usable;
    std::uint32_t live;

    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this); }
    unsigned char* data() { return bytes() + sizeof(Chunk); }
};

// Rounds the area down to whole slots, a slot being the block plus its 4-byte offset. Blocks of 24
// bytes give slots of 28, so 4060 bytes are usable for 145 blocks.
std::uint32_t BlockPool::usableBytes(std::uint32_t blockSize) {
    const std::uint32_t slot = (blockSize < 4 ? 4 : blockSize) + 4;
    return kChunkArea - kChunkArea % slot;
}

std::uint32_t BlockPool::chunkBytes(std::uint32_t blockSize) {
    return static_cast<std::uint32_t>(sizeof(Chunk)) + usableBytes(blockSize);
}

void* BlockPool::carve(Chunk* chunk) {
    unsigned char* block = chunk->data() + used_;
    write32(block + blockSize_, static_cast<std::uint32_t>(block - chunk->bytes()));
    used_ += blockSize_ + 4;
    ++chunk->live;
    return block;
}

// Freed blocks are reused first, then the newest chunk's unused tail, then a new chunk. One pool
// must keep to one size, since free finds the offset behind a block through blockSize_. The
// minimum of 4 bytes leaves room for the free-list link.
void* BlockPool::allocate(std::uint32_t size, bool noRetry) {
    blockSize_ = size < 4 ? 4 : size;
    void* block;
    if (Chunk* c = freeChunks_) {
        unsigned char* b = c->bytes() + c->freeHead;
        c->freeHead = read32(b);
        ++c->live;
        // That was the chunk's last freed block, so the chunk leaves the list; it was the head, so
        // its prevFree is already null.
        if (c->freeHead == 0) {
            freeChunks_ = c->nextFree;
            if (freeChunks_) freeChunks_->prevFree = nullptr;
            c->nextFree = nullptr;
        }
        block = b;
    } else if (newest_ && used_ + blockSize_ + 4 <= newest_->usable) {
        block = carve(newest_);
    } else {
        auto* c = static_cast<Chunk*>(Memory::allocate(chunkBytes(blockSize_), noRetry));
        if (!c) return nullptr;
        // Only the header is cleared; the blocks themselves are handed out uninitialised.
        std::memset(c, 0, sizeof(Chunk));
        c->usable = usableBytes(blockSize_);
        ++chunkCount_;
        c->older = newest_;
        if (newest_)
            newest_->newer = c;
        else
            oldest_ = c;
        newest_ = c;
        used_ = 0;
        block = carve(c);
    }
    ++liveCount_;
    return block;
}

void BlockPool::free(void* block) {
    if (!block) return;
    auto* b = static_cast<unsigned char*>(block);
    auto* c = reinterpret_cast<Chunk*>(b - read32(b + blockSize_));
    --c->live;
    // The newest chunk stays even when empty, because used_ describes its tail and carving
    // continues there.
    if (c->live > 0 || c == newest_) {
        const bool listed = c->freeHead != 0;
        write32(b, c->freeHead);
        c->freeHead = static_cast<std::uint32_t>(b - c->bytes());
        if (!listed) {
            c->prevFree = nullptr;
            c->nextFree = freeChunks_;
            if (freeChunks_) freeChunks_->prevFree = c;
            freeChunks_ = c;
        }
    } else {
        // The last block of an older chunk: the whole chunk goes back.
        if (c->prevFree)
            c->prevFree->nextFree = c->nextFree;
        else if (freeChunks_ == c)
            freeChunks_ = c->nextFree;
        if (c->nextFree) c->nextFree->prevFree = c->prevFree;
        if (c->older)
            c->older->newer = c->newer;
        else
            oldest_ = c->newer;
        if (c->newer)
            c->newer->older = c->older;
        else
            newest_ = c->older;
        Memory::free(c);
        --chunkCount_;
    }
    --liveCount_;
}

// Blocks still handed out become invalid, as their chunks go regardless of the live counts.
void BlockPool::freeChunks() {
    Chunk* c = newest_;
    while (c) {
        Chunk* older = c->older;
        Memory::free(c);
        c = older;
    }
    used_ = 0;
    oldest_ = newest_ = freeChunks_ = nullptr;
    chunkCount_ = 0;
    liveCount_ = 0;
}

// --- StringPool ----------------------------------------------------------------

void* StringPool::SizeClass::allocate() {
    MutexLock guard(lock_);
    return blocks_.allocate(blockBytes());
}

void StringPool::SizeClass::free(void* block) {
    MutexLock guard(lock_);
    blocks_.free(block);
}

namespace {

StringPool* gPool = nullptr;

// Bounds of classes 12 to 17, in their creation order; classes 0 to 11 are
// (i, i + 2] for i = 0, 2, ..., 22.
constexpr std::uint32_t kLateBounds[6][2] = {{54, 62}, {32, 36}, {44, 54}, {24, 28}, {28, 32}, {36, 44}};

}  // namespace

StringPool::StringPool() {
    auto add = [this](std::uint32_t low, std::uint32_t high) {
        auto* c = new SizeClass(low, high);
        if (!classes_.append(c)) delete c;
    };
    // Fills indices 0 to 11, so the late bounds land at 12 to 17, where classFor expects them.
    for (std::uint32_t i = 0; i <= 22; i += 2) add(i, i + 2);
    for (const auto& b : kLateBounds) add(b[0], b[1]);
}

StringPool::~StringPool() = default;

StringPool& StringPool::instance() {
    static StringPool pool;
    // Registered after the pool is constructed, so at exit the handler runs before the pool's
    // destructor. The static makes it register once.
    static const bool registered = std::atexit(&StringPool::releaseAtExit) == 0;
    (void)registered;
    return pool;
}

void StringPool::ensureInstance() {
    if (!gPool) gPool = &instance();
}

void StringPool::releaseAtExit() { instance().classes_.clear(); }

// Bounds exclude the low end and include the high one: 24 gives class 11, 25 gives class 15 and 40
// gives class 17.
std::uint32_t StringPool::classFor(std::uint32_t n) {
    if (n == 0) return 0;
    if (n <= 24) return (n - 1) / 2;
    for (std::uint32_t i = 0; i < 6; ++i) {
        if (kLateBounds[i][0] < n && n <= kLateBounds[i][1]) return 12 + i;
    }
    return 0;
}

void* StringPool::allocate(std::size_t n, std::uint32_t* capacity) {
    void* block;
    std::uint32_t granted;
    if (n >= 1) {
        // Units are two bytes, with four more than asked for: n = 10 takes 28 bytes, while the
        // reported capacity stays 10.
        block = Memory::allocate((n + 4) * 2);
        granted = static_cast<std::uint32_t>(n);
    } else {
        // No string asks for zero units; after releaseAtExit there is no
        // class left to ask.
        StringPool& pool = instance();
        const std::uint32_t i = classFor(0);
        if (i >= pool.classes_.count()) {
            block = nullptr;
            granted = 0;
        } else {
            block = pool.classes_[i]->allocate();
            granted = pool.classes_[i]->high();
        }
    }
    if (capacity) *capacity = block ? granted : 0;
    return block;
}

// The n given here must be zero exactly when it was zero in allocate, since it alone decides
// whether the block returns to Memory or to class 0.
void StringPool::free(void* block, std::size_t n) {
    if (!block) return;
    if (n >= 1) {
        Memory::free(block);
        return;
    }
    StringPool& pool = instance();
    const std::uint32_t i = classFor(0);
    if (i < pool.classes_.count()) pool.classes_[i]->free(block);
}

}  // namespace os
