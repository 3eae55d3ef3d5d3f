/*
 * Keeps recently read blocks of files in memory, within a fixed budget, and hands them out pinned.
 * A file is registered for an id; find looks up a block by id and offset through the hash chains,
 * and after a miss insert takes a node, links it and has the loader fill it. New blocks enter the
 * probation list, and a later find moves them to the protected list. Callers pin a block through
 * its useCount and must release it, since pinned blocks are never evicted or freed. Under memory
 * pressure, whole chunks are given back while their nodes stay for reuse.
 */
#include "base/streams/BlockCache.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "base/memory/Memory.h"
#include "base/memory/MemoryPressure.h"
#include "base/system/Clock.h"
#include "base/threads/Mutex.h"

namespace os {

namespace {

bool insideChunk(const std::uint8_t* data, const std::uint8_t* chunk) {
    // Compared as integers, because ordering pointers into different allocations is not defined.
    // Testing d >= c first keeps the subtraction from wrapping.
    const auto d = reinterpret_cast<std::uintptr_t>(data), c = reinterpret_cast<std::uintptr_t>(chunk);
    return data && d >= c && d - c < Cache::ChunkSize;
}

constexpr std::uint32_t kMiB = 1048576;

// Bucket counts for budgets of 2b MiB, b = 4 .. 32: primes near four times
// the block capacity.
constexpr std::uint32_t kBucketCounts[29] = {8233,  10243, 12289, 14341, 16411, 18433, 20483, 22531,
                                             24593, 26627, 28687, 30727, 32771, 34819, 36871, 38917,
                                             40961, 43013, 45061, 47111, 49157, 51203, 53267, 55313,
                                             57347, 59393, 61441, 63493, 65537};
constexpr std::uint32_t kLargeBucketCounts[4] = {65537, 131101, 262147, 524309};

// A chunk allocation that failed is not tried again for this long.
constexpr std::uint32_t kAllocationHoldOffMs = 30000;

// Between a path and its identity in a key of the registry: no path holds
// this unit.
constexpr char16_t kVersionMark = u'\x01';

void appendHex(String& out, std::uint64_t value) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    char16_t digits[16];
    // Filled from the last digit back, always 16 digits with leading zeros, so that neighbouring
    // fields of a key cannot run together: 0x1F ends in "1f" after fourteen zeros.
    for (int i = 15; i >= 0; --i) {
        digits[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    out.appendChars(digits, 16);
}

// The registry's key for the file of that identity at the path.
String versionKey(const String& path, const FileIdentity& identity) {
    // A file without a known identity is keyed by its bare path, the same key that
    // registerFile(path) uses.
    if (!identity.known()) return path;
    String key = path;
    key.appendChar(kVersionMark);
    for (const std::uint64_t field : {identity.device, identity.inode, identity.size,
                                      static_cast<std::uint64_t>(identity.modifiedSeconds),
                                      static_cast<std::uint64_t>(identity.modifiedNanoseconds),
                                      static_cast<std::uint64_t>(identity.changedSeconds),
                                      static_cast<std::uint64_t>(identity.changedNanoseconds)})
        appendHex(key, field);
    return key;
}

bool isKeyOf(const String& key, const String& path) {
    if (key.length() == path.length()) return key.equals(path);
    // The mark must follow the path directly. For the path "map", the key "map" and any "map" plus
    // mark and digits match, but "map2" does not.
    return key.length() > path.length() && *key.charAt(path.length()) == kVersionMark &&
           key.compareRange(path, 0, path.length()) == 0;
}

}  // namespace

// --- Sizing ------------------------------------------------------------------------

CacheSizing CacheSizing::forBudget(std::uint32_t budgetBytes, std::uint32_t bucketCount) {
    CacheSizing s;
    s.budgetBytes = budgetBytes;
    // At least one bucket, since the hash is taken modulo this count.
    s.bucketCount = bucketCount > 0 ? bucketCount : 1;
    s.capacity = budgetBytes / Cache::BlockSize;
    // A quarter of the capacity: chooseVictim evicts from probation once that list has reached
    // this size.
    s.probationQuota = s.capacity / 4;
    return s;
}

CacheSizing CacheSizing::forAvailableBytes(std::size_t availableBytes) {
    const std::size_t m = availableBytes >> 20;
    std::uint32_t budget = 8 * kMiB;
    std::uint32_t buckets = kBucketCounts[0];
    if (m > 30) {
        // About 0.13 m rounded, in single precision as the device computes it.
        const float product = static_cast<float>(m) * 26.0f;
        // For 100 MiB available this is 13.5, cut to 13: a budget of 26 MiB and the bucket count
        // at index 9. Above 30 MiB b is at least 4, so the index b - 4 cannot fall below 0.
        const std::uint64_t b = static_cast<std::uint64_t>(product * 0.005f + 0.5f);
        if (2 * b <= 64) {
            budget = static_cast<std::uint32_t>(2 * b) * kMiB;
            buckets = kBucketCounts[b - 4];
        } else {
            // Larger budgets are rounded down to a power of two and end at 512 MiB. With 1000 MiB
            // available, b is 130 and 2b is 260, so k is 2 and the budget 256 MiB.
            int k = static_cast<int>(std::floor(std::log2(static_cast<double>(2 * b)))) - 6;
            if (k > 3) k = 3;
            budget = (64u << k) * kMiB;
            buckets = kLargeBucketCounts[k];
        }
    }
    return forBudget(budget, buckets);
}

// --- Life -----------------------------------------------------------------------------

namespace {

// The sizing for the process cache, kept until the cache is made.
struct ProcessCacheSizing {
    Mutex mutex;
    bool configured = false;
    bool cacheMade = false;
    CacheSizing sizing;
};

ProcessCacheSizing& processCacheSizing() {
    static ProcessCacheSizing pending;
    return pending;
}

CacheSizing takeProcessCacheSizing() {
    ProcessCacheSizing& pending = processCacheSizing();
    MutexLock lock(pending.mutex);
    // Set under the same mutex that configure takes, so a sizing is either used by the cache or
    // refused, never accepted too late.
    pending.cacheMade = true;
    return pending.configured ? pending.sizing : CacheSizing::forAvailableBytes(Memory::availableBytes());
}

}  // namespace

Cache& Cache::instance() {
    // The argument is evaluated only when the static is first initialized, so the sizing is taken
    // once.
    static Cache cache(takeProcessCacheSizing());
    return cache;
}

bool Cache::configure(const CacheSizing& sizing) {
    ProcessCacheSizing& pending = processCacheSizing();
    MutexLock lock(pending.mutex);
    // Once the cache has taken its sizing, a new one is refused. Before that, the last call wins.
    if (pending.cacheMade) return false;
    pending.sizing = sizing;
    pending.configured = true;
    return true;
}

Cache::Cache(const CacheSizing& sizing) : sizing_(sizing) {
    // Each list is a ring through its head, which stands for both ends. An empty list points at
    // itself, so linking and unlinking need no null checks.
    for (LruList* list : {&probation_, &protected_}) {
        list->head.lruNext = &list->head;
        list->head.lruPrev = &list->head;
    }
    buckets_ = static_cast<Block**>(Memory::allocate(std::size_t(sizing_.bucketCount) * sizeof(Block*)));
    for (std::uint32_t i = 0; i < sizing_.bucketCount; ++i) buckets_[i] = nullptr;
    // Registered last, because releaseMemory may be called from then on and needs the lists and
    // buckets in place. The destructor removes the registration first for the same reason.
    holderHandle_ = MemoryPressure::instance().add(this, &Cache::releaseMemory, 0);
    holder_ = MemoryPressure::holderOf(holderHandle_);
}

Cache::~Cache() {
    MemoryPressure::instance().remove(holderHandle_);
    for (std::uint8_t* chunk : chunks_) Memory::free(chunk);
    for (Block* node : nodes_) {
        // Nodes are built with placement new in raw memory, so the destructor is called by hand
        // before the memory is freed.
        node->~Block();
        Memory::free(node);
    }
    Memory::free(buckets_);
}

// --- Lists and chains ---------------------------------------------------------------------

void Cache::linkLast(LruList& list, Block* block) {
    Block* head = &list.head;
    // The place before the head is the newest end; head.lruNext is the oldest block.
    block->lruPrev = head->lruPrev;
    block->lruNext = head;
    head->lruPrev->lruNext = block;
    head->lruPrev = block;
    // Remembered so that unlinkLru can lower the right count without being told the list.
    block->listKind = &list == &protected_ ? 1 : 0;
    block->state = Block::State::Listed;
    ++list.count;
}

void Cache::unlinkLru(Block* block) {
    block->lruPrev->lruNext = block->lruNext;
    block->lruNext->lruPrev = block->lruPrev;
    block->lruNext = block->lruPrev = nullptr;
    // Relies on the listKind of the list being left, so a move must unlink before linkLast sets
    // the new one.
    --(block->listKind == 1 ? protected_ : probation_).count;
}

void Cache::linkHash(Block* block) {
    // The bucket follows from fileId and offset, so both must be set before linking and stay
    // unchanged until unlinkHash.
    Block*& head = buckets_[blockHash(block->fileId, block->offset) % sizing_.bucketCount];
    block->hashPrev = nullptr;
    block->hashNext = head;
    if (head) head->hashPrev = block;
    head = block;
}

void Cache::unlinkHash(Block* block) {
    // Without a predecessor the block heads its chain, and the bucket is found again from its
    // fileId and offset.
    if (block->hashPrev)
        block->hashPrev->hashNext = block->hashNext;
    else
        buckets_[blockHash(block->fileId, block->offset) % sizing_.bucketCount] = block->hashNext;
    if (block->hashNext) block->hashNext->hashPrev = block->hashPrev;
    block->hashNext = block->hashPrev = nullptr;
}

void Cache::takeOut(Block* block) {
    // Must come before pushFree, which overwrites the fileId needed to find the bucket and the
    // links that hold the list together.
    unlinkLru(block);
    unlinkHash(block);
}

void Cache::pushFree(Block* block) {
    block->state = Block::State::Free;
    block->fileId = FreeId;
    block->useCount = 0;
    block->lruPrev = nullptr;
    // Free nodes form a single chain through lruNext. The data pointer is kept, so a node that
    // still has memory can be used again at once.
    block->lruNext = freeNodes_;
    freeNodes_ = block;
    ++freeCount_;
}

Cache::Block* Cache::popFree() {
    Block* block = freeNodes_;
    if (block) {
        freeNodes_ = block->lruNext;
        block->lruNext = nullptr;
        --freeCount_;
    }
    return block;
}

std::uint32_t Cache::blockHash(std::uint32_t fileId, std::int64_t offset) {
    const std::uint32_t low =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) >> HashShift) & 0xFFFFF;
    const std::uint32_t id = fileId;
    // The last three hex digits of the id land reversed in the top 12 bits, above the 20 bits of
    // the offset: id 0x123 gives 0x32100000. Higher digits of the id are shifted out, so find must
    // compare the full id and offset.
    const std::uint32_t high = ((id & 0xF00) | ((id & 0xF0) << 8) | (id << 16)) << 12;
    return low | high;
}

// --- Replacement ------------------------------------------------------------------------------

Cache::Block* Cache::oldestUnpinned(LruList& list) {
    // Goes from oldest to newest and passes over pinned blocks; null means that all are pinned or
    // the list is empty.
    for (Block* b = list.head.lruNext; b != &list.head; b = b->lruNext)
        if (b->useCount == 0) return b;
    return nullptr;
}

Cache::Block* Cache::chooseVictim() {
    Block* victim = nullptr;
    // With a capacity of 100 the quota is 25. From 25 blocks on, probation gives up its oldest, so
    // a long run of blocks read once does not push out those found again. Below that the protected
    // list pays, which lets probation grow back.
    if (probation_.count >= sizing_.probationQuota) victim = oldestUnpinned(probation_);
    if (!victim && protected_.count > 0) victim = oldestUnpinned(protected_);
    // The last resort, when probation is under its quota and the protected list has nothing
    // unpinned. The count test avoids searching probation twice.
    if (!victim && probation_.count > 0 && probation_.count < sizing_.probationQuota)
        victim = oldestUnpinned(probation_);
    if (victim) takeOut(victim);
    return victim;
}

Cache::Block* Cache::newNode() {
    // One plain attempt: the memory registry is never entered from under the
    // cache's own lock.
    void* memory = Memory::allocate(sizeof(Block), true);
    if (!memory) return nullptr;
    Block* node = new (memory) Block;
    // From here on nodes_ owns the node until the destructor; other methods only change its state
    // and memory.
    if (!nodes_.pushBack(node)) {
        node->~Block();
        Memory::free(memory);
        return nullptr;
    }
    return node;
}

Cache::Block* Cache::obtainNode() {
    // Only listed blocks count towards the capacity. At the limit a block is replaced, and its
    // memory goes with it to the new content.
    if (probation_.count + protected_.count >= sizing_.capacity) return chooseVictim();

    Block* node = popFree();
    if (!node) node = newNode();
    if (!node) return chooseVictim();
    if (node->data) return node;

    bool appended = false;
    // chunkFill_ is the offset of the next unused slot in the last chunk; ChunkSize means that a
    // new chunk is needed.
    if (chunkFill_ >= ChunkSize) {
        std::uint8_t* memory = nullptr;
        const std::uint32_t now = getTickCount();
        // 0 stands for no failure so far. The unsigned difference stays right when the tick count
        // wraps.
        if (lastAllocationFailure_ == 0 || now - lastAllocationFailure_ >= kAllocationHoldOffMs) {
            memory = static_cast<std::uint8_t*>(Memory::allocate(ChunkSize, true));
            if (!memory) lastAllocationFailure_ = now;
        }
        // A null is appended too when there is no memory, so that back() yields null and not the
        // previous chunk, whose slots are used up. It is removed again below.
        chunks_.pushBack(memory);
        appended = true;
        if (memory) chunkFill_ = 0;
    }
    std::uint8_t* last = chunks_.isEmpty() ? nullptr : chunks_.back();
    if (last) {
        node->data = last + chunkFill_;
        chunkFill_ += BlockSize;
        return node;
    }
    if (appended) chunks_.remove(chunks_.lastPosition());
    // The node waits without memory for a later call, and an existing block is replaced in its
    // stead.
    pushFree(node);
    return chooseVictim();
}

// --- Operations -----------------------------------------------------------------------------------

std::int32_t Cache::registerFile(const String& path) {
    CacheWork work(*holder_);
    if (FileEntry* entry = files_.find(path)) {
        // An entry outlives its last reader, so registering the same key again gives the same id
        // and finds the blocks still cached.
        ++entry->refCount;
        return entry->id;
    }
    FileEntry entry;
    const bool reused = !freeIds_.isEmpty();
    entry.id = reused ? freeIds_.back() : freshIds_;
    entry.refCount = 1;
    // The id is taken from its source only after the insert succeeded, so a failure uses up no id.
    if (!files_.insert(path, entry)) return -1;
    if (reused)
        freeIds_.popBack();
    else
        ++freshIds_;
    return entry.id;
}

std::int32_t Cache::registerFile(const String& path, const FileIdentity& identity) {
    if (!identity.known()) return registerFile(path);
    CacheWork work(*holder_);
    const String key = versionKey(path, identity);
    if (!files_.find(key)) {
        // The file at the path has changed: what nobody reads any more
        // would only take room.
        for (const String& unused : keysOf(path, true)) invalidateLocked(unused);
    }
    // This opens a second CacheWork inside the one held here, so that type has to allow nesting.
    return registerFile(key);
}

void Cache::unregisterFile(const String& path) {
    CacheWork work(*holder_);
    FileEntry* entry = files_.find(path);
    // Only the count drops. The entry and its blocks stay until they are replaced, purged or
    // invalidated.
    if (entry && entry->refCount > 0) --entry->refCount;
}

void Cache::unregisterFile(const String& path, const FileIdentity& identity) {
    // The key is rebuilt, so the caller must pass the identity it registered with, not the file's
    // current one.
    unregisterFile(versionKey(path, identity));
}

Vector<String> Cache::keysOf(const String& path, bool onlyUnused) {
    // Keys are gathered first because invalidateLocked erases from files_, which must not happen
    // during the iteration.
    Vector<String> keys;
    HashMap<String, FileEntry>::Iterator it(files_);
    while (FileEntry* entry = it.next())
        if ((!onlyUnused || entry->refCount == 0) && isKeyOf(it.key(), path)) keys.pushBack(it.key());
    return keys;
}

void Cache::invalidateLocked(const String& key) {
    FileEntry* entry = files_.find(key);
    if (!entry) return;
    // Copied out because erasing the key ends the entry's life.
    const std::uint32_t id = static_cast<std::uint32_t>(entry->id);
    for (Block* block : nodes_) {
        if (block->state != Block::State::Listed || block->fileId != id) continue;
        takeOut(block);
        if (block->useCount > 0) {
            // A reader is copying from it: it leaves the cache now, and the
            // last release frees it, so its bytes are never another file's
            // while they are read.
            block->state = Block::State::Detached;
            block->fileId = FreeId;
        } else {
            pushFree(block);
        }
    }
    // The id becomes free only after every listed block has lost it; otherwise the next file given
    // this id would find the old file's blocks.
    files_.erase(key);
    freeIds_.pushBack(static_cast<std::int32_t>(id));
}

void Cache::invalidate(const String& path) {
    CacheWork work(*holder_);
    for (const String& key : keysOf(path, false)) invalidateLocked(key);
}

void Cache::purge() {
    CacheWork work(*holder_);
    Vector<String> unused;
    HashMap<String, FileEntry>::Iterator it(files_);
    while (FileEntry* entry = it.next())
        if (entry->refCount == 0) unused.pushBack(it.key());
    for (const String& path : unused) invalidateLocked(path);
}

Cache::Block* Cache::find(std::uint32_t fileId, std::int64_t offset) {
    CacheWork work(*holder_);
    for (Block* b = buckets_[blockHash(fileId, offset) % sizing_.bucketCount]; b; b = b->hashNext) {
        if (b->fileId == fileId && b->offset == offset) {
            // A hit pins the block and moves it to the newest end of the protected list, even when
            // it was there already. The caller owes one release for each hit.
            ++b->useCount;
            unlinkLru(b);
            linkLast(protected_, b);
            return b;
        }
    }
    return nullptr;
}

Cache::Block* Cache::insert(std::uint32_t fileId, std::int64_t offset, Loader& loader) {
    CacheWork work(*holder_);
    // Meant to follow a find that returned null, as no search is made for a block already present.
    // Null here means that no node could be had, for instance with all blocks pinned.
    Block* block = obtainNode();
    if (!block) return nullptr;
    block->fileId = fileId;
    block->offset = offset;
    // Pinned before the loader runs, so neither chooseVictim nor releaseMemory can take the memory
    // being filled.
    block->useCount = 1;
    block->validBytes = 0;
    linkLast(probation_, block);
    linkHash(block);
    try {
        loader.load(*block);
    } catch (...) {
        // Half-loaded bytes must never be found.
        takeOut(block);
        pushFree(block);
        throw;
    }
    return block;
}

void Cache::release(Block** block) {
    if (!block || !*block) return;
    CacheWork work(*holder_);
    Block* b = *block;
    if (b->useCount > 0) --b->useCount;
    // A detached block left the list and its chain in invalidateLocked, so it goes straight to the
    // free nodes without takeOut.
    if (b->useCount == 0 && b->state == Block::State::Detached) pushFree(b);
    *block = nullptr;
}

std::uint32_t Cache::releaseMemory(std::uint32_t bytes) {
    CacheWork work(*holder_);
    // Rounded up by a whole chunk: even a request for 0 bytes asks for one, and exactly two
    // chunks' worth asks for three.
    std::uint32_t wanted = bytes / ChunkSize + 1;
    if (chunks_.count() < 2) return 0;
    std::uint32_t released = 0;
    ListLink* end = chunks_.endPosition();
    for (ListLink* p = chunks_.lastPosition(); p != end && wanted > 0;) {
        // Fetched now, since p is no longer valid once its link is removed.
        ListLink* previous = p->prev;
        std::uint8_t* chunk = List<std::uint8_t*>::valueAt(p);
        bool pinned = false;
        for (Block* b : nodes_) {
            // One pinned block holds the whole chunk. The state is not asked, so detached blocks
            // still being read count as well.
            if (insideChunk(b->data, chunk) && b->useCount > 0) {
                pinned = true;
                break;
            }
        }
        if (chunk && !pinned) {
            for (Block* b : nodes_) {
                if (!insideChunk(b->data, chunk)) continue;
                if (b->state == Block::State::Listed) {
                    takeOut(b);
                    pushFree(b);
                }
                // Nodes that were already free lose their memory too; the null tells obtainNode to
                // give them a new slot.
                b->data = nullptr;
            }
            Memory::free(chunk);
            chunks_.remove(p);
            // The last chunk may be the one just freed, so the old fill offset no longer applies
            // and the next slot has to open a new chunk.
            chunkFill_ = ChunkSize;
            released += ChunkSize;
            --wanted;
        }
        p = previous;
    }
    return released;
}

// --- Inspection ----------------------------------------------------------------------------------

std::uint32_t Cache::probationCount() {
    CacheWork work(*holder_);
    return probation_.count;
}

std::uint32_t Cache::protectedCount() {
    CacheWork work(*holder_);
    return protected_.count;
}

std::uint32_t Cache::chunkCount() {
    CacheWork work(*holder_);
    return chunks_.count();
}

std::uint32_t Cache::freeNodeCount() {
    CacheWork work(*holder_);
    // Includes free nodes that have no memory at present.
    return freeCount_;
}

std::uint32_t Cache::nodeCount() {
    CacheWork work(*holder_);
    // Counts listed, detached and free nodes alike, and does not fall when chunks are released.
    return nodes_.size();
}

}  // namespace os
