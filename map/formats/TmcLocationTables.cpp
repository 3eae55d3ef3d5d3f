/*
 * Answers whether a street's entry holds house numbers, buildings or the crossing bit, and fills
 * result lists with its houses. Both tasks take the same path: find the entry at the data
 * reference plus the header's base, read the count of range groups, pass over or search the
 * ranges, then go on to what follows them. The fields have no positions of their own, so the
 * reader must stand exactly behind the ranges before the next one is read. tmcCheck chooses the
 * layout; as defined here it says no, so the traffic branches need an override.
 */
#include "map/formats/TmcLocationTables.h"

#include <memory>
#include <vector>

#include "base/streams/BitReader.h"
#include "map/formats/StreetData.h"
#include "map/formats/StreetSearch.h"
#include "map/formats/indexes/TmcLocationTable.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/SubObjectFilter.h"

namespace map {

namespace {

bool hasHouseParent(const MapObject& object) {
    return object.parent != nullptr && object.parent->detail == 22;
}

// Zero and kNoDataReference both mean that the street has no entry to read.
bool hasDataReference(const MapObject& object) {
    return object.dataReference != 0 && object.dataReference != MapObject::kNoDataReference;
}

}  // namespace

TmcLocationTables::~TmcLocationTables() = default;

MapFileLocation& TmcLocationTables::unusedLocation() {
    static MapFileLocation location;
    return location;
}

bool TmcLocationTables::tmcCheck(const MapObject&) { return false; }

TmcLocationTable* TmcLocationTables::getTmcLocationTable() { return nullptr; }

// The point is zeroed before the first early return, so a failed lookup gives {0, 0}. The code is
// cut to its low 24 bits: 0x12345678 is looked up as 0x345678.
void TmcLocationTables::lookupTmcLocation(TmcLocation& out, std::uint32_t locationCode) {
    out.first = 0;
    out.second = 0;
    if (header().locationCodes() == 0) return;
    TmcLocationTable* table = getTmcLocationTable();
    if (table == nullptr) return;
    std::int32_t point[2];
    if (!table->findPoint(locationCode & 0xFFFFFF, point)) return;
    out.first = point[0];
    out.second = point[1];
}

bool TmcLocationTables::hasObjectSubData(const MapObject& constObject, std::int32_t query,
                                         StreamHolder* holder) {
    MapObject& object = const_cast<MapObject&>(constObject);
    const bool houseParent = hasHouseParent(object);
    const bool traffic = tmcCheck(object);
    if (query == 1 && !traffic) return false;
    if (query == 0 && houseParent && traffic) return false;
    if (!hasDataReference(object)) return false;
    StreetDataHeader header;
    if (!readStreetHeader(holder, true, header)) return false;
    if (query == 1 && header.version < 3) return false;
    // Summed in 64 bits: a reference of 0xFFFFFFF0 with base 0x20 gives 0x100000010 and is
    // refused, where 32 bits would wrap to 0x10 and read a wrong entry.
    const std::uint64_t start = std::uint64_t{object.dataReference} + header.base;
    if (start > 0xFFFFFFFFu) return false;

    os::BitReader r = streets::readerAt(*header.stream, start * 8);
    const std::uint32_t groups = r.read(header.widths[0]);
    if (groups != 0) {
        // For query 0 one range group settles the answer, unless a house number is the parent:
        // then only the buildings can answer, and the ranges are skipped to reach them.
        if (query == 0 && !houseParent) return true;
        AdditionalInfo::skipRangeGroups(groups, header.widths, r);
    } else if (query == 0 && traffic) {
        return false;
    }
    // Only the traffic layout of a routing map answers for crossings: the
    // bit that follows its ranges.
    if (query == 1) return r.read(1) != 0;
    const std::uint32_t buildings = r.read(header.countWidth);
    if (buildings == 0) return false;
    // Without a house number as parent any building will do; with one, a building must carry that
    // parent's display name as its sub-area.
    if (!houseParent) return true;
    const std::vector<std::uint32_t> ids = streets::readBuildingIds(*this, r, buildings);
    return streets::hasBuildingNamed(*this, ids, object.parent->displayName());
}

void TmcLocationTables::searchHousesByNumber(const MapObject&, SubObjectFilter&, FoundObjectIterator*&,
                                             FoundObjectIterator*&, StreamHolder*) {}

void TmcLocationTables::searchHousesByPlace(const MapObject& constObject, SubObjectFilter& filter,
                                            FoundObjectIterator*& listA, FoundObjectIterator*& listB,
                                            StreamHolder* holder) {
    MapObject& object = const_cast<MapObject&>(constObject);
    if (!hasDataReference(object)) return;
    StreetDataHeader header;
    if (!readStreetHeader(holder, true, header)) return;
    MapObject* owner = object.getOwner(false);
    if (owner == nullptr) return;
    const std::uint64_t start = std::uint64_t{object.dataReference} + header.base;
    if (start > 0xFFFFFFFFu) return;
    const bool houseParent = hasHouseParent(object);
    const bool traffic = tmcCheck(object);
    const std::uint16_t language = languageId();
    streets::StreetTexts texts;
    texts.ownerText = owner->composeAddress(language, showsCountryInAddresses() ? 0 : 1).text();
    texts.streetName = object.getLocalizedName(language);

    os::BitReader r = streets::readerAt(*header.stream, start * 8);
    streets::StreetLists numbers;
    const std::uint32_t groups = r.read(header.widths[0]);
    if (groups != 0) {
        if (houseParent) {
            // Traffic entries are not searched for buildings, so below a house number there is
            // nothing to find and the caller's lists stay as they were.
            if (traffic) return;
            AdditionalInfo::skipRangeGroups(groups, header.widths, r);
        } else {
            // Has to leave the reader behind the last range, because the building count is read
            // from the same reader below.
            streets::searchHouseNumbers(*this, header, r, groups, texts, filter, object.mapNumber, numbers);
            if (traffic) {
                streets::handOut(numbers, listA, listB);
                return;
            }
        }
    } else if (traffic) {
        return;
    }

    // Both are null when no ranges were searched; mergeLists then passes the building list through
    // unchanged.
    std::unique_ptr<FoundObjectIterator> whole = std::move(numbers.whole);
    std::unique_ptr<FoundObjectIterator> partial = std::move(numbers.partial);
    const std::uint32_t count = r.read(header.countWidth);
    if (count != 0) {
        const std::vector<std::uint32_t> ids = streets::readBuildingIds(*this, r, count);
        const os::String filterText = houseParent ? object.parent->displayName() : os::String();
        streets::StreetLists buildings;
        streets::searchBuildings(*this, ids, filterText, texts, filter, object.mapNumber, buildings);
        whole = streets::mergeLists(std::move(whole), std::move(buildings.whole));
        partial = streets::mergeLists(std::move(partial), std::move(buildings.partial));
    }
    streets::handOut(std::move(whole), std::move(partial), listA, listB);
}

}  // namespace map
