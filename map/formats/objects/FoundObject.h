// Search results as the map searches hand them out: pooled found objects,
// each resolved to its information record on demand, and the stream
// interface every list of them shares.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/formats/objects/ObjectInfoExtras.h"

namespace map {

// Everything that is ordered by a search priority: metres from the search
// center, or whatever distance the producer measures.
class PriorityItem {
public:
    virtual ~PriorityItem();
    virtual void setPriority(float priority);
    virtual float priority() const;

protected:
    PriorityItem() = default;
    PriorityItem(const PriorityItem&) = default;
    PriorityItem& operator=(const PriorityItem&) = default;

private:
    float priority_ = 0.0f;
};

// One point of a route geometry: map units and a third word the producer
// carries.
struct RoutePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t value = 0;
};

class FoundObject : public PriorityItem {
public:
    // Parts-mask bits that make a resolution build the handle object.
    static constexpr std::uint32_t kWantContacts = 0x0800;
    static constexpr std::uint32_t kWantPoints = 0x1000;
    static constexpr std::uint32_t kWantNamedPoints = 0x8000;
    static constexpr std::uint32_t kHandleParts = kWantContacts | kWantPoints | kWantNamedPoints;
    static constexpr std::uint32_t kDefaultParts = 0x67FF;
    static constexpr std::uint32_t kAllParts = 0xFFFF;

    FoundObject() = default;
    ~FoundObject() override;
    FoundObject(const FoundObject&) = delete;
    FoundObject& operator=(const FoundObject&) = delete;

    // --- what the producer sets ---
    os::Point position;
    // The atlas's number of the map that holds the object; a resolution is
    // routed by it.
    std::int32_t mapNumber = 0;
    // The object's index in its map, and the further words of its identity
    // that the map's lookup takes with it.
    std::uint32_t objectIndex = 0;
    std::uint32_t objectKey[2] = {0, 0};
    std::int32_t kind = 0;
    std::uint16_t typeCode = 0;
    // Producer-defined; the result mergers order by it before anything else.
    std::uint32_t tag = 0;
    // Accumulated by the route corridor search.
    float routeDistance = 0.0f;
    std::uint16_t bearing = 0;
    std::uint16_t routeCost = 0;

    // The map readers' own words: where they found the record and what they
    // need to read it again.
    std::int32_t requestId = -1;
    std::uint32_t context[2] = {0, 0};
    std::uint32_t dataReference = 0;
    std::uint16_t categoryIndex = 0;
    std::int32_t matchStart = 0;
    os::Point center;

    // The parts a resolution must supply.
    std::uint32_t partsMask() const { return partsMask_; }
    void setPartsMask(std::uint32_t mask) { partsMask_ = mask; }
    bool isResolved() const { return resolved_; }

    // A found object from the pool; never null.  Its information record is
    // kept from its previous use, but unresolved.
    static FoundObject* acquire();
    // Back to the pool: the handle object goes, the mask is the default and
    // the object is unresolved.  The information record stays.
    static void release(FoundObject* object);
    // The information record, resolved through the atlas the first time;
    // the shared empty record while it cannot be resolved (tried again next
    // time).  Exceptions of the map pass through.
    static const ObjectInfo& info(FoundObject& object);
    // Copies record into the object's own and marks it resolved.
    static void setInfo(FoundObject& object, const ObjectInfo& record);
    // The object's own record, for a map that decodes straight into it and
    // then calls setInfo with it (which copies nothing).
    static ObjectInfo& recordToFill(FoundObject& object);
    // The drawable shape and extra texts; a full resolution when there is
    // none yet, the shared do-nothing handle when that fails.
    static const ObjectHandle& handle(FoundObject& object);
    // Takes ownership; the previous handle object is deleted.
    static void setHandle(FoundObject& object, ObjectHandle* handle);
    ObjectHandle* handleObject() const { return handle_.get(); }

    // Null until set.
    const std::vector<RoutePoint>* routeGeometry() const { return routeGeometry_.get(); }
    void setRouteGeometry(const std::vector<RoutePoint>& points);

    // For a map that reads a record in two steps: its place first, which
    // orders the object, and its texts when the object is handed out.
    // While pending the own record holds the place; the object is not
    // resolved.
    bool textsPending() const { return textsPending_; }
    static void setTextsPending(FoundObject& object, bool pending) { object.textsPending_ = pending; }

private:
    friend class SharedObjectList;
    // What a producer fills, back to a new object's values.
    void resetForUse();

    std::unique_ptr<ObjectInfo> info_;
    std::unique_ptr<ObjectHandle> handle_;
    std::unique_ptr<std::vector<RoutePoint>> routeGeometry_;
    std::uint32_t partsMask_ = kDefaultParts;
    bool resolved_ = false;
    bool textsPending_ = false;
    bool free_ = false;
};

// The pool of found objects, in blocks of kBlockSize constructed together.
// Every long-lived stream of found objects is a user while it exists; when
// the last user goes the pool is cleared, so no result outlives the lists
// that handed it out.  Used by one thread at a time.
class SharedObjectList {
public:
    static constexpr std::size_t kBlockSize = 1024;

    virtual ~SharedObjectList();
    static SharedObjectList& instance();

    FoundObject* acquire();
    void release(FoundObject* object);
    // Destroys every block with its objects, free or handed out.
    virtual void clear();

    void addUser() { ++users_; }
    // Clears the pool when this is the last user.
    void removeUser();
    std::uint32_t userCount() const { return users_; }

    std::size_t blockCount() const { return blocks_.size(); }
    // Objects alive, free and handed out.
    std::size_t size() const { return blocks_.size() * kBlockSize; }
    std::size_t freeCount() const { return free_.size(); }

private:
    SharedObjectList() = default;

    std::vector<std::unique_ptr<FoundObject[]>> blocks_;
    std::vector<FoundObject*> free_;
    std::uint32_t users_ = 0;
};

// What every list of found objects offers: the current object (moving to
// the first when there is none yet) and the next one; null at the end.
// An iterator is a user of the pool while it exists.
class FoundObjectIterator {
public:
    virtual ~FoundObjectIterator();
    FoundObjectIterator(const FoundObjectIterator&) = delete;
    FoundObjectIterator& operator=(const FoundObjectIterator&) = delete;

    virtual FoundObject* current() = 0;
    virtual FoundObject* next() = 0;

    // -1 unless the stream's creator set it (the searches tag lists with a
    // language).
    std::int16_t tag() const { return tag_; }
    void setTag(std::int16_t tag) { tag_ = tag; }

protected:
    FoundObjectIterator();

private:
    std::int16_t tag_ = -1;
};

}  // namespace map
