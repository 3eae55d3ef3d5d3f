// Search results as the map searches hand them out: pooled found objects,
// each resolved to its information record on demand, and the stream
// interface every list of them shares.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/SearchItem.h"

namespace map {

class FoundObject {
public:
    // Request flags the information readers act on.
    static constexpr std::uint32_t kWantContacts = 0x800;
    static constexpr std::uint32_t kWantPoints = 0x1000;
    static constexpr std::uint32_t kWantNamedPoints = 0x8000;

    FoundObject() = default;
    virtual ~FoundObject();
    FoundObject(const FoundObject&) = delete;
    FoundObject& operator=(const FoundObject&) = delete;

    // Metres from the search's point, as the map that made it measured them.
    virtual float distance() const;
    void setDistance(float metres) { distance_ = metres; }

    std::int32_t requestId = -1;
    std::uint32_t recordPosition = 0;
    std::uint32_t context[2] = {0, 0};
    std::uint32_t objectId[2] = {0, 0};
    std::uint32_t dataReference = 0;
    std::uint16_t mapNumber = 0;
    std::int32_t kind = 0;
    std::uint16_t typeCode = 0;
    std::uint16_t categoryIndex = 0;
    std::int32_t matchStart = 0;
    // Opaque to everyone but the search that made the object; the result
    // orders sort on it first.
    std::uint32_t group = 0;
    os::Point position;
    os::Point center;
    // The request's information flags (kWant...).
    std::uint32_t requestValue = 0;

    // A found object from the global pool, every field reset.
    static FoundObject* acquire();
    static void release(FoundObject* object);
    // The information record, resolved through the current map the first
    // time; an empty record while it cannot be resolved (tried again next
    // time).  Exceptions of the map pass through.
    static const SearchItem& info(FoundObject& object);
    static void setInfo(FoundObject& object, const SearchItem& record);
    // The object's own record, for a map that decodes straight into it
    // and then calls setInfo with it (which copies nothing).  Empty while
    // the object is not resolved; a reader that fails leaves it empty.
    static SearchItem& recordToFill(FoundObject& object) { return object.info_; }
    static void setHandle(FoundObject& object, SearchItemExtension* extras);
    SearchItemExtension* extras() const { return extras_.get(); }
    bool isResolved() const { return resolved_; }
    // For a map that reads a record in two steps: its place first, which
    // orders the object, and its texts when the object is handed out.
    // While pending the own record holds the place; the object is not
    // resolved.
    bool textsPending() const { return textsPending_; }
    static void setTextsPending(FoundObject& object, bool pending) { object.textsPending_ = pending; }

private:
    friend class SharedObjectList;
    void reset();

    SearchItem info_;
    bool resolved_ = false;
    bool textsPending_ = false;
    std::unique_ptr<SearchItemExtension> extras_;
    float distance_ = 0.0f;
    bool free_ = false;
};

// The pool of found objects.  Every found-object stream holds it while it
// exists; when the last holder goes, the pool is emptied, so no result
// outlives the lists that handed it out.  Used on the application thread only.
class SharedObjectList {
public:
    static SharedObjectList& instance();

    FoundObject* acquire();
    void release(FoundObject* object);
    void addHolder() { ++holders_; }
    void removeHolder() {
        if (holders_ > 0) --holders_;
    }
    std::uint32_t holderCount() const { return holders_; }
    // Deletes every object, free or handed out.
    void clear();
    // Objects alive (free and handed out), for the tests.
    std::size_t size() const { return all_.size(); }
    std::size_t freeCount() const { return free_.size(); }

private:
    std::vector<std::unique_ptr<FoundObject>> all_;
    std::vector<FoundObject*> free_;
    std::uint32_t holders_ = 0;
};

// What every list of found objects offers: the current object (moving to
// the first when there is none yet) and the next one; null at the end.
// A stream holds the pool while it exists.
class FoundObjectStream {
public:
    virtual ~FoundObjectStream();
    FoundObjectStream(const FoundObjectStream&) = delete;
    FoundObjectStream& operator=(const FoundObjectStream&) = delete;

    virtual FoundObject* current() = 0;
    virtual FoundObject* next() = 0;

    // -1 unless the stream's creator set it (the searches tag lists with a
    // language).
    std::int16_t tag() const { return tag_; }
    void setTag(std::int16_t tag) { tag_ = tag; }

protected:
    FoundObjectStream();

private:
    std::int16_t tag_ = -1;
};

}  // namespace map
