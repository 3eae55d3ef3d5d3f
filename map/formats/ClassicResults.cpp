/*
 * Hands out records and found objects from byte positions and record ids. A position list decodes
 * a record only when get asks for it, using the reference point set beforehand. RecordReader fills
 * a pooled object's request data and position, then has it resolved or merely placed.
 * FoundObjectList owns such objects, completes placed ones as they become current and releases
 * them all at its end.
 */
#include "map/formats/ClassicResults.h"

#include <utility>

#include "base/geometry/FixedTrig.h"
#include "map/formats/ClassicVectorMap.h"

namespace map {

MapObjectList::~MapObjectList() = default;

// The cosine is derived from this point's y, so the two change together; get passes both to the
// decoder.
void MapObjectList::setReference(const os::Point& point) {
    reference_ = point;
    referenceCosine_ = os::fixedCos(point.y);
}

os::StringMap* MapObjectList::readContacts(const ObjectInfo&) { return nullptr; }

std::uint32_t MapObjectList::readPoints(const ObjectInfo&, os::Point*, std::uint32_t) { return 0; }

// The map is held by reference and must outlive the list, which keeps only offsets into it.
RecordPositionList::RecordPositionList(ClassicVectorMap& map, std::vector<std::uint32_t>&& positions)
    : map_(map), positions_(std::move(positions)) {
    positions.clear();
}

// An index at or past the count answers false and leaves out untouched: with 3 positions, 3 is
// refused.
bool RecordPositionList::get(std::uint32_t index, ObjectInfo& out, std::uint32_t flags) {
    if (index >= positions_.size()) return false;
    return map_.decodeObjects(positions_[index], out, reference(), referenceCosine(), flags);
}

os::StringMap* RecordPositionList::readContacts(const ObjectInfo& item) { return map_.readContacts(item); }

// Priorities 2.5 and 4 differ by -1.5 and give -1. A NaN difference fails both tests and gives 0.
int FoundObjectScoreOrder::compare(const FoundObject& a, const FoundObject& b) {
    const float d = a.priority() - b.priority();
    if (d < 0.0f) return -1;
    if (d > 0.0f) return 1;
    return 0;
}

// The id and context words are copied, so the request may go away before the reader; the map may
// not.
RecordReader::RecordReader(ClassicVectorMap& map, const SearchRequest& request)
    : map_(map), requestId_(request.id), context_{request.context[0], request.context[1]} {}

FoundObject* RecordReader::invoke(std::uint32_t recordId) {
    const std::uint64_t position = map_.recordOffset(recordId) + map_.objectIdBase();
    FoundObject* found = FoundObject::acquire();
    found->context[0] = context_[0];
    found->context[1] = context_[1];
    found->objectIndex = static_cast<std::uint32_t>(position);
    found->requestId = requestId_;
    try {
        // info receives only the object, so its position must be set before this call.
        const ObjectInfo& info = FoundObject::info(*found);
        found->objectKey[0] = info.objectRef[2];
        found->objectKey[1] = info.objectRef[3];
        found->dataReference = info.read.dataReference;
    } catch (...) {
        // The caller has no pointer yet, so a failed resolution must give the object back here.
        FoundObject::release(found);
        throw;
    }
    return found;
}

// The object may come back with texts pending, so it belongs in a list built with the map; a list
// without one hands it out as it is.
FoundObject* RecordReader::place(std::uint32_t recordId) {
    // Through another current map the record resolves as it always did.
    if (Map::currentMap() != static_cast<Map*>(&map_)) return invoke(recordId);
    const std::uint64_t position = map_.recordOffset(recordId) + map_.objectIdBase();
    FoundObject* found = FoundObject::acquire();
    found->context[0] = context_[0];
    found->context[1] = context_[1];
    found->objectIndex = static_cast<std::uint32_t>(position);
    found->requestId = requestId_;
    try {
        map_.placeFoundObject(*found);
    } catch (...) {
        FoundObject::release(found);
        throw;
    }
    const ObjectInfo& info = placement(*found);
    found->objectKey[0] = info.objectRef[2];
    found->objectKey[1] = info.objectRef[3];
    found->dataReference = info.read.dataReference;
    return found;
}

// While texts are pending the partly filled record is read as it stands, so ordering does not have
// to wait for them.
const ObjectInfo& RecordReader::placement(FoundObject& found) {
    return found.textsPending() ? FoundObject::recordToFill(found) : FoundObject::info(found);
}

FoundObjectList::FoundObjectList(std::vector<FoundObject*>&& objects) : objects_(std::move(objects)) {
    // The list now owns the pointers; a copy left with the caller could be released twice.
    objects.clear();
}

FoundObjectList::FoundObjectList(std::vector<FoundObject*>&& objects, ClassicVectorMap& map)
    : objects_(std::move(objects)), map_(&map) {
    objects.clear();
}

FoundObject* FoundObjectList::current() {
    if (index_ >= objects_.size()) return nullptr;
    FoundObject* found = objects_[index_];
    // Completing here spares the objects that are never reached. Asking for the same object again
    // finds nothing pending.
    if (map_ != nullptr) map_->completeFoundObject(*found);
    return found;
}

// Objects already handed out are released too, so a pointer from current or next must not be used
// after the list is gone.
FoundObjectList::~FoundObjectList() {
    for (FoundObject* object : objects_) FoundObject::release(object);
}

// A new list already stands at its first object, so read current before the first next. With two
// objects, next gives the second, then null; the index stops at 2 and further calls stay null.
FoundObject* FoundObjectList::next() {
    if (index_ < objects_.size()) ++index_;
    return current();
}

}  // namespace map
