// Address directories come from map files: whatever the descriptor and its
// tables hold, building the directory and asking it for records, parents,
// names, owners and address lines must end in answers, the map format error
// or the bit reader's IO error, never a read outside the file or an endless
// walk.
//
// Input: a whole vector map file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/TestVectorMap.h"

namespace {

using namespace map;

// The tests' least concrete vector map.
using FuzzVectorMap = map::testing::TestVectorMap;

// Numbers from other files (handles, indexes) reach the ends of the range.
constexpr std::int32_t kNumbers[] = {0, 1, 2, 3, INT32_MAX, INT32_MIN, -1};

void exercise(AddressDirectory& directory) {
    for (std::int32_t level = -1; level <= 9; ++level) {
        for (std::int32_t number : kNumbers) {
            AddressRecord record;
            directory.readRecord(level, -1, number, record, 0);
            directory.readRecord(level, 1, number, record, AddressDirectory::kAllLanguages);
            directory.parentNumber(level, number);
        }
    }
    std::uint16_t language = 0;
    for (std::int32_t index : kNumbers) {
        directory.subAreaName(index);
        directory.extraName(index, language);
        os::String line;
        directory.addressLine(index, line, true);
        directory.addressLine(index, line, false);
    }
    MapObjectRegistry& registry = MapObjectRegistry::instance();
    MapObject* district = registry.obtainTopLevel(MapObject::kDistrict, 1, 1, MapObject::kNoDataReference,
                                                  nullptr, nullptr, 1033, 0xF, 0, false);
    for (std::uint8_t kind :
         {MapObject::kCountry, MapObject::kRegion, MapObject::kParish, MapObject::kCity, MapObject::kDistrict,
          MapObject::kSubArea, std::uint8_t{6}, std::uint8_t{7}, std::uint8_t{200}}) {
        for (std::uint32_t type : {0u, 1u, 7u, 0xFu}) {
            for (std::int32_t id : kNumbers) {
                MapObject* object = registry.obtainTopLevel(kind, 1, static_cast<std::uint32_t>(id),
                                                            MapObject::kNoDataReference, nullptr, nullptr,
                                                            1033, type, 0, false);
                directory.loadObjectDetails(*object);
                if (MapObject* owner = directory.getObjectOwner(*object)) directory.loadObjectDetails(*owner);
            }
        }
    }
    for (std::int32_t id : kNumbers) {
        MapObject* street = registry.obtain(district, 1, static_cast<std::uint32_t>(id), 0, nullptr, nullptr,
                                            1033, 0xF, 1, MapObject::kStreet, false);
        directory.loadObjectDetails(*street);
        directory.getObjectOwner(*street);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    MapFileLocation location;
    location.streamSource = new map::testing::BorrowedSource(data, size);
    try {
        FuzzVectorMap map(location);
        if (map.open(0) && map.load(0x2C) && map.mapStream()) {
            AddressDirectory directory(map, *map.mapStream());
            exercise(directory);
        }
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    MapObjectRegistry::instance().clear();
    return 0;
}
