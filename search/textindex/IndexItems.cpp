#include "search/textindex/IndexItems.h"

#include <new>

#include "search/textindex/TextIndexFile.h"

namespace search {

// --- IndexResultItem -------------------------------------------------------------------

IndexResultItem::~IndexResultItem() = default;

void IndexResultItem::assign(std::uint32_t recordNumber, TextIndexFile* owner) {
    recordNumber_ = recordNumber;
    owner_ = owner;
    query_.reset();
    loaded_ = false;
}

const SearchQuery& IndexResultItem::query() {
    if (!loaded_ && owner_ != nullptr) owner_->loadRecord(*this);
    return loaded_ ? *query_ : emptyQuery();
}

void IndexResultItem::setQuery(const SearchQuery& query) {
    if (query_ == nullptr) query_ = std::make_unique<SearchQuery>();
    *query_ = query;
    loaded_ = true;
}

const SearchQuery& IndexResultItem::emptyQuery() {
    static const SearchQuery empty;
    return empty;
}

// --- IndexItemPool ---------------------------------------------------------------------

IndexItemPool& IndexItemPool::instance() {
    static IndexItemPool pool;
    return pool;
}

IndexItemPool::~IndexItemPool() { releaseAll(); }

IndexResultItem* IndexItemPool::allocate() {
    if (!free_.isEmpty()) {
        IndexResultItem* item = free_.back();
        free_.popBack();
        return item;
    }
    if (!free_.reserve(kBlockSize - 1) || !blocks_.reserveMore(1)) return nullptr;
    IndexResultItem* block = new (std::nothrow) IndexResultItem[kBlockSize];
    if (block == nullptr) return nullptr;
    blocks_.pushBack(block);
    for (std::uint32_t i = 0; i + 1 < kBlockSize; ++i) free_.pushBack(block + i);
    return block + kBlockSize - 1;
}

void IndexItemPool::releaseAll() {
    for (IndexResultItem* block : blocks_) delete[] block;
    blocks_.clearAndFree();
    free_.clearAndFree();
}

void IndexItemPool::removeUser() {
    if (users_ < 2) releaseAll();
    if (users_ > 0) --users_;
}

// --- IndexResultList -------------------------------------------------------------------

IndexResultList::IndexResultList() { IndexItemPool::instance().addUser(); }

IndexResultList::~IndexResultList() { IndexItemPool::instance().removeUser(); }

IndexResultItem* IndexResultList::current() {
    return position_ < items_.size() ? items_[position_] : nullptr;
}

IndexResultItem* IndexResultList::next() {
    if (position_ >= items_.size()) return nullptr;
    ++position_;
    return current();
}

}  // namespace search
