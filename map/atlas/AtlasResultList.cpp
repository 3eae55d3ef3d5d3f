/*
 * Joins the answers of several maps to one query and routes each call to the answer it concerns.
 * add() stores an answer with its count, read once, and grows the total that bounds get(). get()
 * turns a joined index into an entry and a local index, and writes the entry's map number into the
 * item. readContacts() and readPoints() later find the entry by that number, so a caller must keep
 * it unchanged in the item.
 */
#include "map/atlas/AtlasResultList.h"

#include <utility>

#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasMapTable.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

namespace {

constexpr std::uint32_t kUse = AtlasMapTable::kUse;

}  // namespace

AtlasResultList::AtlasResultList(Atlas& atlas, std::uint32_t expectedMaps) : atlas_(atlas) {
    entries_.reserve(expectedMaps);
}

AtlasResultList::~AtlasResultList() {
    // Every answer goes before any map: an answer may still read its map.
    for (Entry& e : entries_) e.list.reset();
    for (Entry& e : entries_) atlas_.releaseMap(e.mapNumber, kUse);
}

void AtlasResultList::add(Map* map, std::uint32_t mapNumber, std::unique_ptr<MapObjectList> list) {
    std::uint32_t count = 0;
    try {
        // When count() throws, nothing has been stored yet, so the answer and the map's use are
        // given up here, in the destructor's order.
        count = list->count();
    } catch (...) {
        list.reset();
        atlas_.releaseMap(mapNumber, kUse);
        throw;
    }
    if (count == 0) {
        list.reset();
        atlas_.releaseMap(mapNumber, kUse);
        return;
    }
    Entry e;
    e.map = map;
    e.list = std::move(list);
    e.count = count;
    e.mapNumber = mapNumber;
    entries_.push_back(std::move(e));
    total_ += count;
}

bool AtlasResultList::get(std::uint32_t index, ObjectInfo& out, std::uint32_t flags) {
    if (index >= total_) return false;
    for (Entry& e : entries_) {
        // With counts 2 and 3, index 3 passes the first entry, becomes 1 and reads item 1 of the
        // second.
        if (index < e.count) {
            out.mapNumber = e.mapNumber;
            return e.list->get(index, out, flags);
        }
        index -= e.count;
    }
    return false;
}

void AtlasResultList::setReference(const os::Point& point) {
    MapObjectList::setReference(point);
    for (Entry& e : entries_) e.list->setReference(point);
}

AtlasResultList::Entry* AtlasResultList::entryOf(const ObjectInfo& item) {
    for (Entry& e : entries_) {
        if (e.mapNumber == item.mapNumber) return &e;
    }
    return nullptr;
}

os::StringMap* AtlasResultList::readContacts(const ObjectInfo& item) {
    Entry* e = entryOf(item);
    return e ? e->list->readContacts(item) : nullptr;
}

std::uint32_t AtlasResultList::readPoints(const ObjectInfo& item, os::Point* out, std::uint32_t maximum) {
    Entry* e = entryOf(item);
    return e ? e->list->readPoints(item, out, maximum) : 0;
}

}  // namespace map
