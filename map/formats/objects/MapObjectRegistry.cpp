/*
 * Keeps a single MapObject per identity in a hash table and hands out pointers to it. obtain looks
 * the identity up through a scratch key and, on a miss, takes an object from the pool, fills in
 * its identity and chains it into a bucket. The pool owns the memory in blocks, so the buckets
 * hold plain pointers that stay valid until the object is removed or the registry is cleared.
 * Holders are counted with addRef and release, and the last release empties table and pool
 * together.
 */
#include "map/formats/objects/MapObject.h"

namespace map {

namespace {

// A multiple of 16 keeps the limit in insert exact: 16 / 16 * 15 allows 15 objects, and doubling
// in grow keeps the multiple.
constexpr std::uint32_t kInitialBuckets = 16;

// Back to the state of a freshly constructed object: an object taken from
// the free list must not carry the names, caches or links of the one that
// was removed before.
void resetObject(MapObject& o) {
    o.position = os::Point{};
    o.bounds = os::Rect(0, 0, 0, 0);
    o.details.reset();
    o.parent = nullptr;
    o.owner = nullptr;
    o.nextPart = nullptr;
    o.chainHead = &o;
    o.nextInBucket = nullptr;
    o.nameLanguage = MapObject::kNoLanguage;
    o.addressLanguage = MapObject::kNoLanguage;
    o.language = MapObject::kNoLanguage;
    o.addressCache = ComposedText();
    o.addressLevel = MapObject::kNoAddressLevel;
    o.kind = MapObject::kBelowParent;
    o.flags = MapObject::kSubDataUnknown << MapObject::kSubDataShift;
    o.detail = 0;
    o.typeCode = MapObject::kDefaultTypeCode;
    o.identityFlag = false;
    o.preferMatch = false;
    o.delivered = false;
    o.objectId = 0;
    o.dataReference = 0;
    o.mapNumber = 0;
    o.resetMatch();
}

}  // namespace

MapObjectPool::~MapObjectPool() = default;

void MapObjectPool::clear() {
    // The free list points into the blocks, so it is emptied before they go. Objects still in use
    // die here as well.
    free_.clear();
    free_.shrink_to_fit();
    blocks_.clear();
}

MapObject* MapObjectPool::take() {
    if (free_.empty()) {
        std::unique_ptr<MapObject[]> block(new MapObject[kBlockSize]);
        // The free list is empty here, so this capacity covers the whole block and the push_backs
        // below can't throw. If the reserve itself fails, the pool is unchanged.
        free_.reserve(kBlockSize);
        blocks_.push_back(std::move(block));
        MapObject* objects = blocks_.back().get();
        // Last in, first out: the block's first object is handed out first.
        for (std::uint32_t i = kBlockSize; i > 0; --i) free_.push_back(&objects[i - 1]);
    }
    MapObject* object = free_.back();
    free_.pop_back();
    resetObject(*object);
    return object;
}

MapObjectRegistry& MapObjectRegistry::instance() {
    static MapObjectRegistry registry;
    return registry;
}

MapObjectRegistry::MapObjectRegistry() : buckets_(kInitialBuckets, nullptr) {}

MapObjectRegistry::~MapObjectRegistry() = default;

// On a hit only the name language and a missing data reference, with its sub-data state, are
// updated; the position, bounds, type code and detail passed in are ignored. The name language
// changes even for an object in use elsewhere, which NameIndexObjectSource::next undoes for
// matched objects it passes over.
MapObject* MapObjectRegistry::obtain(MapObject* parent, std::uint16_t mapNumber, std::uint32_t objectId,
                                     std::uint32_t dataReference, const os::Point* position,
                                     const os::Rect* bounds, std::uint16_t nameLanguage,
                                     std::uint32_t typeCode, std::uint8_t detail, std::uint8_t kind,
                                     bool identityFlag) {
    // Resolved before the lookup because kind is part of the key: a parent at level 2 gives kind
    // 3, no parent gives 0.
    if (kind == MapObject::kBelowParent) kind = parent ? static_cast<std::uint8_t>(parent->level() + 1) : 0;
    if (MapObject* found = find(parent, mapNumber, objectId, dataReference, kind, identityFlag)) {
        found->nameLanguage = nameLanguage;
        const bool missing = found->dataReference == 0 || found->dataReference == MapObject::kNoDataReference;
        if (missing && dataReference != 0) {
            // The bucket depends on objectId alone, so the object stays findable with its new
            // reference.
            found->dataReference = dataReference;
            if (found->subDataState() == MapObject::kSubDataNone && found->kind != MapObject::kStreet) {
                found->setSubDataState(MapObject::kSubDataPresent);
            }
        }
        return found;
    }
    MapObject* object = take();
    object->identityFlag = identityFlag;
    object->parent = parent;
    object->mapNumber = mapNumber;
    object->objectId = objectId;
    object->dataReference = dataReference;
    object->kind = kind;
    insert(object);
    if (kind == MapObject::kStreet) {
        object->setSubDataState(MapObject::kSubDataUnknown);
    } else {
        object->setSubDataState(dataReference != 0 ? MapObject::kSubDataPresent : MapObject::kSubDataNone);
    }
    object->setGeometry(position, bounds);
    object->nameLanguage = nameLanguage;
    object->detail = detail;
    object->typeCode = typeCode;
    return object;
}

MapObject* MapObjectRegistry::obtainTopLevel(std::uint8_t kind, std::uint16_t mapNumber,
                                             std::uint32_t objectId, std::uint32_t dataReference,
                                             const os::Point* position, const os::Rect* bounds,
                                             std::uint16_t nameLanguage, std::uint32_t typeCode,
                                             std::uint8_t detail, bool identityFlag) {
    return obtain(nullptr, mapNumber, objectId, dataReference, position, bounds, nameLanguage, typeCode,
                  detail, kind, identityFlag);
}

MapObject* MapObjectRegistry::find(MapObject* parent, std::uint16_t mapNumber, std::uint32_t objectId,
                                   std::uint32_t dataReference, std::uint8_t kind, bool identityFlag) {
    key_.parent = parent;
    key_.mapNumber = mapNumber;
    key_.objectId = objectId;
    key_.dataReference = dataReference;
    key_.kind = kind;
    key_.identityFlag = identityFlag;
    MapObject* found = findKey();
    // The key must not keep a pointer into objects that a clear may free.
    key_.parent = nullptr;
    return found;
}

MapObject* MapObjectRegistry::findKey() {
    // Ids that are equal modulo the table size share a bucket: with 16 buckets, 5 and 21 both go
    // to bucket 5. The comparison with the whole key decides.
    for (MapObject* candidate = buckets_[key_.objectId % buckets_.size()]; candidate;
         candidate = candidate->nextInBucket) {
        if (MapObjectHandle::equals(*candidate, key_)) return candidate;
    }
    return nullptr;
}

// An object that isn't in its bucket is left alone, so the count drops only for registered ones.
// The search relies on objectId being unchanged since insert.
void MapObjectRegistry::remove(MapObject* object) {
    if (!object) return;
    MapObject** link = &buckets_[object->objectId % buckets_.size()];
    while (*link && *link != object) link = &(*link)->nextInBucket;
    if (!*link) return;
    *link = object->nextInBucket;
    object->nextInBucket = nullptr;
    --count_;
    giveBack(object);
}

void MapObjectRegistry::insert(MapObject* object) {
    // Growing comes before the bucket is chosen, since the index depends on the table size. The
    // 16th object doubles 16 buckets to 32.
    if (count_ + 1 > bucketCount() / 16 * 15) grow();
    // At the chain's end, so that lookups meet objects in the order they came.
    MapObject** link = &buckets_[object->objectId % buckets_.size()];
    while (*link) link = &(*link)->nextInBucket;
    object->nextInBucket = nullptr;
    *link = object;
    ++count_;
}

void MapObjectRegistry::grow() {
    std::vector<MapObject*> larger(buckets_.size() * 2, nullptr);
    std::vector<MapObject**> tails(larger.size());
    // Each tail is the slot where its bucket's next object goes, so the old order survives: of 5,
    // 21 and 37 in bucket 5 of 16, 5 and 37 stay together in that order and 21 moves to bucket 21
    // of 32.
    for (std::size_t i = 0; i < larger.size(); ++i) tails[i] = &larger[i];
    for (MapObject* object : buckets_) {
        while (object) {
            MapObject* next = object->nextInBucket;
            const std::size_t target = object->objectId % larger.size();
            object->nextInBucket = nullptr;
            *tails[target] = object;
            tails[target] = &object->nextInBucket;
            object = next;
        }
    }
    buckets_.swap(larger);
}

void MapObjectRegistry::addRef() { ++holders_; }

void MapObjectRegistry::release() {
    if (holders_ < 2) clear();
    // A release without a matching addRef must not leave a debt that the
    // next holder's addRef pays off, or that holder's objects vanish under
    // it at the next release of someone else.
    if (holders_ > 0) --holders_;
}

void MapObjectRegistry::clearMatches() {
    for (MapObject* head : buckets_) {
        for (MapObject* object = head; object; object = object->nextInBucket) {
            object->preferMatch = false;
            object->delivered = false;
            object->resetMatch();
        }
    }
}

void MapObjectRegistry::clear() {
    // The buckets are dropped before the pool frees the objects they point to. The holder count
    // stays as it is.
    buckets_.assign(kInitialBuckets, nullptr);
    count_ = 0;
    MapObjectPool::clear();
    resetObject(key_);
}

}  // namespace map
