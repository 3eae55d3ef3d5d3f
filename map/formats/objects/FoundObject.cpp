#include "map/formats/objects/FoundObject.h"

#include "map/formats/Map.h"

namespace map {

FoundObject::~FoundObject() = default;

float FoundObject::distance() const { return distance_; }

void FoundObject::reset() {
    requestId = -1;
    recordPosition = 0;
    context[0] = context[1] = 0;
    objectId[0] = objectId[1] = 0;
    dataReference = 0;
    mapNumber = 0;
    kind = 0;
    typeCode = 0;
    categoryIndex = 0;
    matchStart = 0;
    group = 0;
    position = os::Point{};
    center = os::Point{};
    requestValue = 0;
    info_ = SearchItem{};
    resolved_ = false;
    textsPending_ = false;
    extras_.reset();
    distance_ = 0.0f;
}

FoundObject* FoundObject::acquire() { return SharedObjectList::instance().acquire(); }

void FoundObject::release(FoundObject* object) { SharedObjectList::instance().release(object); }

const SearchItem& FoundObject::info(FoundObject& object) {
    static const SearchItem empty;
    if (object.resolved_) return object.info_;
    Map* map = Map::currentMap();
    if (map != nullptr && map->resolveObjectInfo(object) && object.resolved_) return object.info_;
    return empty;
}

void FoundObject::setInfo(FoundObject& object, const SearchItem& record) {
    if (&record != &object.info_) object.info_ = record;
    object.resolved_ = true;
}

void FoundObject::setHandle(FoundObject& object, SearchItemExtension* extras) {
    object.extras_.reset(extras);
}

SharedObjectList& SharedObjectList::instance() {
    static SharedObjectList pool;
    return pool;
}

FoundObject* SharedObjectList::acquire() {
    if (!free_.empty()) {
        FoundObject* object = free_.back();
        free_.pop_back();
        object->free_ = false;
        return object;
    }
    auto object = std::make_unique<FoundObject>();
    all_.push_back(nullptr);
    // Room for every object on the free list, so that release never allocates.
    if (free_.capacity() < all_.size()) {
        try {
            free_.reserve(all_.capacity());
        } catch (...) {
            all_.pop_back();
            throw;
        }
    }
    all_.back() = std::move(object);
    return all_.back().get();
}

void SharedObjectList::release(FoundObject* object) {
    if (object == nullptr) return;
    // A repeated release would hand one object out twice.
    if (object->free_) return;
    object->reset();
    object->free_ = true;
    free_.push_back(object);
}

void SharedObjectList::clear() {
    free_.clear();
    all_.clear();
}

FoundObjectStream::FoundObjectStream() { SharedObjectList::instance().addHolder(); }

FoundObjectStream::~FoundObjectStream() {
    SharedObjectList& pool = SharedObjectList::instance();
    if (pool.holderCount() < 2) pool.clear();
    pool.removeHolder();
}

}  // namespace map
