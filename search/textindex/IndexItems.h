// The records a text index hands out: the contents of one entry
// (SearchQuery), the pooled result item that loads it on first use, and the
// iterators over a query's items.
//
// Items come from one process-wide pool in blocks of 1024 and are never given
// back one by one: when the last live iterator (or other user) goes, the
// whole pool is released, and every item taken from it with it.  A query
// with thousands of results thus allocates a few blocks, and nothing holds an
// item longer than the results it came from.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace search {

class TextIndexFile;

// One contact entry, or a typed free-text query (kind 8).
struct SearchQuery {
    static constexpr std::uint32_t kTextCount = 5;
    // The kind bit that makes the extra word meaningful.
    static constexpr std::uint32_t kHasExtra = 1u << 4;

    // The words are the filler's; they start at 0 so that an unfilled record
    // reads the same every time.
    std::uint32_t kind = 0;
    os::String texts[kTextCount];
    std::uint32_t extra = 0;
};

class IndexResultItem {
public:
    // Record number of an item that the caller fills itself.
    static constexpr std::uint32_t kNoRecord = 0xFFFFFFFFu;

    IndexResultItem() = default;
    virtual ~IndexResultItem();
    IndexResultItem(const IndexResultItem&) = delete;
    IndexResultItem& operator=(const IndexResultItem&) = delete;

    // Names the record and the file it is loaded from; drops a loaded one.
    void assign(std::uint32_t recordNumber, TextIndexFile* owner);
    std::uint32_t recordNumber() const { return recordNumber_; }
    TextIndexFile* owner() const { return owner_; }
    bool isLoaded() const { return loaded_; }

    // The record, loaded through the owner on first use; the one shared
    // empty record when it cannot be loaded.
    const SearchQuery& query();
    // Stores a loaded record (the owner's part of loading).
    void setQuery(const SearchQuery& query);

    // The record given when none can be loaded; built on first use.
    static const SearchQuery& emptyQuery();

private:
    std::uint32_t recordNumber_ = kNoRecord;
    TextIndexFile* owner_ = nullptr;
    std::unique_ptr<SearchQuery> query_;
    bool loaded_ = false;
};

class IndexItemPool {
public:
    static constexpr std::uint32_t kBlockSize = 1024;

    static IndexItemPool& instance();

    IndexItemPool() = default;
    ~IndexItemPool();
    IndexItemPool(const IndexItemPool&) = delete;
    IndexItemPool& operator=(const IndexItemPool&) = delete;

    // The last free item; a new block gives its item 1023 first.  Null when
    // memory runs out.
    IndexResultItem* allocate();
    // Destroys every block, with its items and their loaded records.
    void releaseAll();

    // Iterators and open result screens count as users.  Removing the last
    // one releases the pool.
    void addUser() { ++users_; }
    void removeUser();
    std::int32_t users() const { return users_; }

    std::uint32_t blockCount() const { return blocks_.size(); }
    std::uint32_t freeCount() const { return free_.size(); }

private:
    os::Vector<IndexResultItem*> blocks_;
    os::Vector<IndexResultItem*> free_;
    std::int32_t users_ = 0;
};

// A query's results, handed to the caller, who deletes it.
class IndexItemIterator {
public:
    virtual ~IndexItemIterator() = default;
    // The current item, or null at the end.
    virtual IndexResultItem* current() = 0;
    // Moves on; the new current item, or null.
    virtual IndexResultItem* next() = 0;
};

// Results gathered beforehand.
class IndexResultList final : public IndexItemIterator {
public:
    IndexResultList();
    ~IndexResultList() override;

    // False when memory runs out.
    bool append(IndexResultItem* item) { return items_.pushBack(item); }
    std::uint32_t size() const { return items_.size(); }

    IndexResultItem* current() override;
    IndexResultItem* next() override;

private:
    os::Vector<IndexResultItem*> items_;
    std::uint32_t position_ = 0;
};

}  // namespace search
