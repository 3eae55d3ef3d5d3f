/*
 * Keeps found objects in a shared pool and fills in their information records on demand. acquire()
 * takes an object from the free list or builds a new block, and release() puts it back. info()
 * returns a resolved record at once; otherwise it sends the object to the current map, which has
 * to store the result through setInfo(). handle() takes the same path with the full parts mask.
 * Each FoundObjectIterator counts as a user of the pool, and the last one to go destroys the
 * objects, so no pointer may be kept beyond it.
 */
#include "map/formats/objects/FoundObject.h"

#include "map/formats/Map.h"

namespace map {
namespace {

// What an object that cannot be resolved answers: callers never get null.
const ObjectInfo& emptyObjectInfo() {
    static const ObjectInfo empty;
    return empty;
}

class NoHandle final : public ObjectHandle {};

const ObjectHandle& noHandle() {
    static const NoHandle none;
    return none;
}

}  // namespace

PriorityItem::~PriorityItem() = default;
void PriorityItem::setPriority(float priority) { priority_ = priority; }
float PriorityItem::priority() const { return priority_; }

FoundObject::~FoundObject() = default;

// Leaves info_, handle_, partsMask_ and resolved_ alone: release() has already put the last three
// back, and the record is kept for reuse.
void FoundObject::resetForUse() {
    setPriority(0.0f);
    position = os::Point{};
    mapNumber = 0;
    objectIndex = 0;
    objectKey[0] = objectKey[1] = 0;
    kind = 0;
    typeCode = 0;
    tag = 0;
    routeDistance = 0.0f;
    bearing = 0;
    routeCost = 0;
    routeGeometry_.reset();
    requestId = -1;
    context[0] = context[1] = 0;
    dataReference = 0;
    categoryIndex = 0;
    matchStart = 0;
    center = os::Point{};
    textsPending_ = false;
}

FoundObject* FoundObject::acquire() { return SharedObjectList::instance().acquire(); }

void FoundObject::release(FoundObject* object) { SharedObjectList::instance().release(object); }

const ObjectInfo& FoundObject::info(FoundObject& object) {
    if (object.resolved_ && object.info_) return *object.info_;
    Map* map = Map::currentMap();
    // A true answer is not enough: the object must also be marked resolved and own a record.
    if (map != nullptr && map->resolveObjectInfo(object) && object.resolved_ && object.info_) {
        object.info_->mapNumber = static_cast<std::uint32_t>(object.mapNumber);
        return *object.info_;
    }
    return emptyObjectInfo();
}

// A second call assigns in place, so references from info() stay valid but show the new contents.
void FoundObject::setInfo(FoundObject& object, const ObjectInfo& record) {
    if (!object.info_) {
        object.info_ = std::make_unique<ObjectInfo>(record);
    } else if (&record != object.info_.get()) {
        *object.info_ = record;
    }
    object.resolved_ = true;
}

ObjectInfo& FoundObject::recordToFill(FoundObject& object) {
    if (!object.info_) object.info_ = std::make_unique<ObjectInfo>();
    return *object.info_;
}

const ObjectHandle& FoundObject::handle(FoundObject& object) {
    if (object.handle_) return *object.handle_;
    // The mask stays widened until release(). Clearing resolved_ makes info() ask the map again
    // even when a record is there.
    object.partsMask_ = kAllParts;
    object.resolved_ = false;
    info(object);
    if (object.handle_) return *object.handle_;
    return noHandle();
}

void FoundObject::setHandle(FoundObject& object, ObjectHandle* handle) { object.handle_.reset(handle); }

void FoundObject::setRouteGeometry(const std::vector<RoutePoint>& points) {
    routeGeometry_.reset();
    routeGeometry_ = std::make_unique<std::vector<RoutePoint>>(points);
}

SharedObjectList::~SharedObjectList() = default;

SharedObjectList& SharedObjectList::instance() {
    static SharedObjectList pool;
    return pool;
}

FoundObject* SharedObjectList::acquire() {
    if (free_.empty()) {
        auto block = std::make_unique<FoundObject[]>(kBlockSize);
        // Room for the whole pool on the free array first, so that release
        // never allocates and a failure here loses nothing.
        free_.reserve((blocks_.size() + 1) * kBlockSize);
        blocks_.push_back(std::move(block));
        FoundObject* objects = blocks_.back().get();
        // The block's last object goes straight to the caller, the other 1023 to the free list.
        // Newly constructed, it needs no reset.
        for (std::size_t i = 0; i + 1 < kBlockSize; ++i) {
            objects[i].free_ = true;
            free_.push_back(&objects[i]);
        }
        return &objects[kBlockSize - 1];
    }
    FoundObject* object = free_.back();
    free_.pop_back();
    object->free_ = false;
    // A producer that leaves a field alone must not inherit the previous
    // user's value (a stale tag would reorder the merged results).
    object->resetForUse();
    return object;
}

void SharedObjectList::release(FoundObject* object) {
    if (object == nullptr) return;
    // A repeated release would hand one object out twice.
    if (object->free_) return;
    object->handle_.reset();
    object->partsMask_ = FoundObject::kDefaultParts;
    object->resolved_ = false;
    object->free_ = true;
    free_.push_back(object);
}

void SharedObjectList::clear() {
    free_.clear();
    blocks_.clear();
}

void SharedObjectList::removeUser() {
    // The count still includes the leaving user, so 1 means the last. The check below keeps a
    // surplus call from wrapping the unsigned count.
    if (users_ <= 1) clear();
    if (users_ > 0) --users_;
}

FoundObjectIterator::FoundObjectIterator() { SharedObjectList::instance().addUser(); }

FoundObjectIterator::~FoundObjectIterator() { SharedObjectList::instance().removeUser(); }

}  // namespace map
