// A current map for tests of map objects and what builds on them (sources,
// grouping, handle records): it answers the object queries from tables a test
// fills, counts what it is asked, and is the current map while it lives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/TestMap.h"

namespace map::testing {

class ObjectMap : public TestMap {
public:
    ObjectMap();
    ~ObjectMap() override;

    std::map<const MapObject*, std::vector<std::pair<std::uint16_t, std::u16string>>> names;
    std::map<const MapObject*, os::Point> labels;
    std::map<const MapObject*, std::uint8_t> scales;
    std::map<const MapObject*, MapObject*> owners;
    std::map<const MapObject*, std::uint16_t> languages;
    std::map<std::pair<const MapObject*, std::int32_t>, bool> subData;
    // What getStamp answers.
    std::uint32_t stamp = 0;
    int detailLoads = 0;
    int ownerQueries = 0;
    int languageQueries = 0;
    int subDataQueries = 0;
    bool throwOnOwner = false;
    // Loading the details of these objects throws: an I/O error when the
    // value is true, another program exception otherwise.
    std::map<const MapObject*, bool> failingDetails;
    // When positive, the load that brings it to 0 throws (an I/O error when
    // failingLoadIsIo), whatever the object.
    int loadsUntilFailure = 0;
    bool failingLoadIsIo = false;
    // A map that never marks the names complete is asked again on every use.
    bool namesNeverComplete = false;

    void loadObjectDetails(MapObject& object) override;
    MapObject* getObjectOwner(const MapObject& object) override;
    std::uint16_t getObjectLanguage(const MapObject& object) override;
    bool hasObjectSubData(const MapObject& object, std::int32_t query) override;
    std::uint32_t getStamp() override;
};

}  // namespace map::testing
