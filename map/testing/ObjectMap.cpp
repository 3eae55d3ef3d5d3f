/*
 * Answers object queries from tables keyed by object address, so a lookup has to use the very
 * MapObject a test registered, not a copy. Detail, owner, language and sub-data queries raise
 * their counter first, so failed ones count too. Objects without an entry get a default.
 */
#include "map/testing/ObjectMap.h"

#include "base/system/Exception.h"
#include "map/formats/MapFileLocation.h"

namespace map::testing {

namespace {

MapFileLocation atlasLocation() {
    MapFileLocation location;
    location.path = os::String(u"\\atlas");
    return location;
}

}  // namespace

ObjectMap::ObjectMap() : TestMap(atlasLocation()) { Map::setCurrentMap(this); }

// Leaves no current map at all, rather than the one set before construction, so lifetimes of two
// instances should not overlap.
ObjectMap::~ObjectMap() { Map::setCurrentMap(nullptr); }

void ObjectMap::loadObjectDetails(MapObject& object) {
    ++detailLoads;
    if (auto f = failingDetails.find(&object); f != failingDetails.end()) {
        if (f->second) throw os::IOException(u"IO Exception");
        throw os::Exception(u"names unreadable");
    }
    // Starting at 2, the first load passes, the second throws and the counter rests at 0, so later
    // loads succeed. Loads failed by the table above don't use it up.
    if (loadsUntilFailure > 0 && --loadsUntilFailure == 0) {
        if (failingLoadIsIo) throw os::IOException(u"IO Exception");
        throw os::Exception(u"names unreadable");
    }
    // Reached only past both failure checks: a load that throws leaves the object's details and
    // flags as they were.
    MapObjectDetails& details = object.details.emplace();
    auto it = names.find(&object);
    if (it == names.end() || it->second.empty()) {
        details.names.add(MapObject::kNoLanguage, MapObject::placeholderName());
    } else {
        for (const auto& [language, text] : it->second) details.names.add(language, os::String(text.c_str()));
    }
    if (auto l = labels.find(&object); l != labels.end()) details.labelPoint = l->second;
    if (auto s = scales.find(&object); s != scales.end()) details.scaleByte = s->second;
    object.flags |= MapObject::kDetailsLoaded;
    if (!namesNeverComplete) object.flags |= MapObject::kNamesCompleted;
}

MapObject* ObjectMap::getObjectOwner(const MapObject& object) {
    ++ownerQueries;
    if (throwOnOwner) throw os::IOException(u"IO Exception");
    auto it = owners.find(&object);
    return it == owners.end() ? nullptr : it->second;
}

std::uint16_t ObjectMap::getObjectLanguage(const MapObject& object) {
    ++languageQueries;
    auto it = languages.find(&object);
    return it == languages.end() ? MapObject::kNoLanguage : it->second;
}

bool ObjectMap::hasObjectSubData(const MapObject& object, std::int32_t query) {
    ++subDataQueries;
    auto it = subData.find({&object, query});
    return it != subData.end() && it->second;
}

std::uint32_t ObjectMap::getStamp() { return stamp; }

}  // namespace map::testing
