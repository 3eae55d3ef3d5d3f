// os::Cache: the process-wide cache of 4096-byte file blocks that map and
// index readers share.
//
// A file is registered under a small numeric id; blocks are found by (file
// id, offset), loaded on a miss by a loader the caller supplies, pinned while
// a reader copies from them, and replaced by a two-list LRU policy: a new
// block starts on the probation list and moves to the protected list when it
// is found again.  Block memory comes in 128 KiB chunks; the budget follows
// the memory the device has, and chunks go back when the memory registry
// asks its holders for memory.
//
// Every operation runs under the mutex of the cache's memory-holder
// registration and raises its busy count, loader calls included, so file
// reads for misses are serialised.  A reader copies from a pinned block
// outside the lock; pinning keeps the block's bytes from being reused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/collections/List.h"
#include "base/collections/StringHashMap.h"
#include "base/collections/Vector.h"
#include "base/streams/FileIdentity.h"

namespace os {

class CacheBase;

struct CacheSizing {
    std::uint32_t budgetBytes = 0;
    std::uint32_t bucketCount = 0;
    std::uint32_t capacity = 0;        // blocks: budgetBytes / 4096
    std::uint32_t probationQuota = 0;  // capacity / 4

    // The sizing for a device with that much memory available: 8 MiB up to
    // 30 MiB, then about 0.26 of it, at most 512 MiB.
    static CacheSizing forAvailableBytes(std::size_t availableBytes);
    // An explicit budget (tests use tiny ones).
    static CacheSizing forBudget(std::uint32_t budgetBytes, std::uint32_t bucketCount);
};

class Cache {
public:
    static constexpr std::uint32_t BlockSize = 4096;
    static constexpr std::uint32_t ChunkSize = 131072;
    static constexpr std::uint32_t HashShift = 11;
    static constexpr std::uint32_t FreeId = 0xFFFF;

    struct Block {
        Block* lruNext = nullptr;
        Block* lruPrev = nullptr;
        Block* hashNext = nullptr;
        Block* hashPrev = nullptr;
        std::uint8_t* data = nullptr;  // BlockSize bytes inside a chunk, or none
        std::int64_t offset = 0;       // a multiple of BlockSize
        std::uint32_t fileId = FreeId;
        std::int32_t useCount = 0;
        std::uint8_t listKind = 0;     // 0 probation, 1 protected
        std::uint32_t validBytes = 0;  // less than BlockSize at the end of a file
        // Free (on the free stack), on one of the two lists, or detached: the
        // file was invalidated while a reader held the block; it is freed
        // when the last reader releases it.
        enum class State : std::uint8_t { Free, Listed, Detached };
        State state = State::Free;
    };

    // Fills a new block: reads up to BlockSize bytes of the file at the
    // block's offset into its data and stores the count in validBytes.
    class Loader {
    public:
        virtual void load(Block& block) = 0;

    protected:
        ~Loader() = default;
    };

    // The cache of the process, made at first use with the sizing given to
    // configure, or else with the one for the memory available then.
    static Cache& instance();
    // Sets the sizing the process cache is made with.  The application
    // sizes it once, when it starts, from the memory free at that moment:
    //   Cache::configure(CacheSizing::forAvailableBytes(Memory::availableBytes()));
    // False, with nothing changed, when the process cache exists already.
    static bool configure(const CacheSizing& sizing);

    explicit Cache(const CacheSizing& sizing);
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // The path's file id; a known path gets its reference count raised.
    // A new path takes the most recently freed id, else the number of paths
    // registered.  -1 when the registry cannot grow.
    std::int32_t registerFile(const String& path);
    // The same for the file of that identity at the path: a file replaced
    // or rewritten under its name has another identity and gets an id of its
    // own, so its readers never see the blocks of what stood there before,
    // while readers that still hold the old file keep theirs.  Versions of
    // the path that nobody has registered any more are forgotten then.  An
    // unknown identity registers the path alone, as above.
    std::int32_t registerFile(const String& path, const FileIdentity& identity);
    // Lowers the path's reference count; its blocks stay until a purge or
    // an invalidation.
    void unregisterFile(const String& path);
    void unregisterFile(const String& path, const FileIdentity& identity);
    // Forgets the path, every version of it, and their blocks (the file has
    // changed).  Blocks a reader holds leave the cache at once and are freed
    // when released.  Unknown paths are ignored.
    void invalidate(const String& path);
    // Invalidates every path whose reference count is 0.
    void purge();

    // The block, pinned and moved to the protected list; null on a miss.
    Block* find(std::uint32_t fileId, std::int64_t offset);
    // A new pinned block on the probation list, filled by the loader while
    // the cache is locked; null when no block can be had.  Does not look for
    // an existing block: callers call find first.  A loader that throws
    // leaves no block behind.
    Block* insert(std::uint32_t fileId, std::int64_t offset, Loader& loader);
    template <class F>
    requires requires(F f, Block& b) { f(b); }
    Block* insert(std::uint32_t fileId, std::int64_t offset, F&& load) {
        struct Adapter final : Loader {
            F& f;
            explicit Adapter(F& function) : f(function) {}
            void load(Block& block) override { f(block); }
        } adapter(load);
        return insert(fileId, offset, static_cast<Loader&>(adapter));
    }
    // Unpins the block and clears the caller's pointer; null is ignored.
    void release(Block** block);

    // The memory holder's release: gives back whole chunks whose blocks are
    // not pinned, newest first; returns the bytes freed.
    std::uint32_t releaseMemory(std::uint32_t bytes);

    static std::uint32_t blockHash(std::uint32_t fileId, std::int64_t offset);

    // --- Inspection -------------------------------------------------------------
    const CacheSizing& sizing() const { return sizing_; }
    std::uint32_t probationCount();
    std::uint32_t protectedCount();
    std::uint32_t chunkCount();
    std::uint32_t freeNodeCount();
    std::uint32_t nodeCount();

private:
    struct FileEntry {
        std::int32_t id = 0;
        std::uint16_t refCount = 0;
    };
    struct LruList {
        Block head;  // sentinel: head.lruNext is the oldest
        std::uint32_t count = 0;
    };

    void linkLast(LruList& list, Block* block);
    void unlinkLru(Block* block);
    void linkHash(Block* block);
    void unlinkHash(Block* block);
    void pushFree(Block* block);
    Block* popFree();
    Block* oldestUnpinned(LruList& list);
    Block* chooseVictim();
    Block* obtainNode();
    Block* newNode();
    // Takes a listed block out of its list and hash chain.
    void takeOut(Block* block);
    // Forgets one key of files_ and its blocks.
    void invalidateLocked(const String& key);
    // The keys of files_ that are the path or a version of it; with
    // onlyUnused those that nobody has registered.
    Vector<String> keysOf(const String& path, bool onlyUnused);

    CacheSizing sizing_;
    Block** buckets_ = nullptr;
    HashMap<String, FileEntry> files_{16};
    Vector<std::int32_t> freeIds_;
    // Ids handed out new so far.  While no id is free this is the number of
    // registered paths; it stays unique even when a forgotten file's id
    // could not be kept for reuse (out of memory).
    std::int32_t freshIds_ = 0;
    Vector<Block*> nodes_;
    List<std::uint8_t*> chunks_;
    std::uint32_t chunkFill_ = ChunkSize;
    LruList probation_;
    LruList protected_;
    Block* freeNodes_ = nullptr;
    std::uint32_t freeCount_ = 0;
    std::uint32_t lastAllocationFailure_ = 0;
    ListLink* holderHandle_ = nullptr;
    CacheBase* holder_ = nullptr;
};

}  // namespace os
