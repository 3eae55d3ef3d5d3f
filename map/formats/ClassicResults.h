// The results a classic map hands out: the record positions of an area
// search, the found objects of a request (all at once, or nearest first),
// their order and the reader that turns a record id into a found object.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "map/formats/MapObjectList.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/objects/FoundObject.h"

namespace map {

class ClassicVectorMap;
class SpatialIndex;

// The records an area search kept, by their byte positions; decoded on
// demand by the map.
class RecordPositionList final : public MapObjectList {
public:
    // Takes the positions over; the caller's vector is left empty.
    RecordPositionList(ClassicVectorMap& map, std::vector<std::uint32_t>&& positions);

    std::uint32_t count() override { return static_cast<std::uint32_t>(positions_.size()); }
    bool get(std::uint32_t index, ObjectInfo& out, std::uint32_t flags) override;
    os::StringMap* readContacts(const ObjectInfo& item) override;
    const std::vector<std::uint32_t>& positions() const { return positions_; }

private:
    ClassicVectorMap& map_;
    std::vector<std::uint32_t> positions_;
};

// Lower distance first; -1, 0 or 1 (0 also for distances that do not compare).
struct FoundObjectScoreOrder {
    static int compare(const FoundObject& a, const FoundObject& b);
};

// Makes the found object of a record id for one request: the request's id
// and context words, the record's position, resolved through the current map.
class RecordReader {
public:
    RecordReader(ClassicVectorMap& map, const SearchRequest& request);
    FoundObject* invoke(std::uint32_t recordId);
    // As invoke, but while the map is the current one the record's texts
    // wait until the object is handed out (ClassicVectorMap::
    // completeFoundObject): a search orders more records than it hands out.
    FoundObject* place(std::uint32_t recordId);
    // The record that orders an object of place or invoke: its place while
    // the texts are pending, else the resolved record.
    static const ObjectInfo& placement(FoundObject& found);

private:
    ClassicVectorMap& map_;
    std::int32_t requestId_;
    std::uint32_t context_[2];
};

// A small result, sorted once: the found objects and the current place.
class FoundObjectList final : public FoundObjectIterator {
public:
    // Takes the objects over; they go back to the pool with the list.
    explicit FoundObjectList(std::vector<FoundObject*>&& objects);
    // The same, for objects of RecordReader::place: map completes each one
    // when it becomes the current one.
    FoundObjectList(std::vector<FoundObject*>&& objects, ClassicVectorMap& map);
    ~FoundObjectList() override;

    FoundObject* current() override;
    FoundObject* next() override;
    std::size_t size() const { return objects_.size(); }

private:
    std::vector<FoundObject*> objects_;
    ClassicVectorMap* map_ = nullptr;
    std::size_t index_ = 0;
};

}  // namespace map
