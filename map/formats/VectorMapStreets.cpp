// The street sub-data of the vector maps: buildings, crossings and house
// number ranges of a street, read from its entry in the map's additional
// information.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "base/text/LocalizedNames.h"
#include "map/formats/StreamHolder.h"
#include "map/formats/StreetData.h"
#include "map/formats/StreetSearch.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/objects/FoundObjectStreams.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/formats/objects/SubObjectFilter.h"

namespace map {

namespace streets {

// Absolute position in the stream, counted in bits; readerAt turns it back into a reader. Base
// 100, word offset 4 and bit 13 give 104 * 8 + 13 = 845, which readerAt splits into byte 105 and
// bit 5.
std::uint64_t bitPosition(const os::BitReader& reader) {
    return static_cast<std::uint64_t>((reader.basePosition + reader.wordOffset) * 8) + reader.bitPosition;
}

// Byte positions are passed on as 32 bits, so a larger one is refused here; the cast would
// otherwise wrap it to an unrelated place in the stream.
os::BitReader readerAt(os::InputStream& stream, std::uint64_t bitPosition) {
    if ((bitPosition >> 3) > 0xFFFFFFFFu)
        throw os::IOException(u"Street data: entry past the end of its section");
    return os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(bitPosition >> 3),
                                      static_cast<std::uint32_t>(bitPosition & 7));
}

// At bit 13 the rest is 5 and 3 bits are skipped. A reader already on a byte boundary stays there;
// without the test it would lose a whole byte.
void alignToByte(os::BitReader& reader) {
    const std::uint32_t rest = reader.bitPosition & 7;
    if (rest != 0) skipStreetBits(reader, 8 - rest);
}

// Called before a count from the entry sizes a vector or drives a loop, so that a damaged count
// ends in an exception and not in a huge allocation. The product is formed in 64 bits. Items of 0
// bits pass with whatever count.
void checkFits(const os::BitReader& reader, std::uint64_t count, std::uint64_t itemBits) {
    if (count * itemBits > bitsLeft(reader))
        throw os::IOException(u"Street data: entry past the end of its section");
}

// An empty result means that buildings are not narrowed by a name; callers test for that before
// they compare.
os::String houseFilterText(MapObject& object) {
    if (object.parent != nullptr && object.parent->detail == 22) return object.parent->displayName();
    return os::String();
}

// Reads the id width, then the ids, and leaves the reader just behind the last one, where the
// crossings or house numbers follow. The stored ids are relative, so the map's id base is added to
// each.
std::vector<std::uint32_t> readBuildingIds(VectorMapBase& map, os::BitReader& reader, std::uint32_t count) {
    std::uint32_t width = reader.read(5);
    // Five bits hold 0 to 31, so 0 stands for the full 32. The places that skip the ids instead of
    // reading them must apply the same rule.
    if (width == 0) width = 32;
    checkFits(reader, count, width);
    std::vector<std::uint32_t> ids(count);
    for (std::uint32_t& id : ids) id = reader.read(width) + map.objectIdBase();
    return ids;
}

// Applies the same two text tests as searchBuildings, so that the question whether there are
// buildings agrees with the later listing. Ids that can't be decoded are passed over, and the
// first match ends the search.
bool hasBuildingNamed(VectorMapBase& map, const std::vector<std::uint32_t>& ids, const os::String& filter) {
    for (std::uint32_t id : ids) {
        ObjectInfo info;
        if (!map.decodeObjects(id, info, os::Point{}, kBuildingCosine, kBuildingTestFlags)) continue;
        if (!info.read.detail.fourthText.isEmpty() && info.read.detail.secondText.equals(filter)) return true;
    }
    return false;
}

// Sorts an item into one of two lists by the filter's verdict: 0 drops it, 1 puts it into whole,
// other values into partial. A list is created with its first item, so a null list means no match;
// mergeLists, handOut and findAddressObjects rely on that.
void StreetLists::add(SubObjectFilter& filter, ObjectInfo& item, std::uint16_t mapNumber,
                      const std::vector<os::LocalizedNames>* furtherNames) {
    std::int32_t start = 0;
    const int result = filter.classify(item, &start, furtherNames);
    if (result == 0) return;
    // A reference to the member's pointer, so that the list created on the next line ends up in
    // the member.
    std::unique_ptr<SortedFoundObjectStream>& list = result == 1 ? whole : partial;
    if (list == nullptr) list = std::make_unique<SortedFoundObjectStream>(1, TextOrder::natural());
    addFoundItem(item, mapNumber, list.get(), start);
}

// Takes over both lists. If one is null the other comes back unchanged, and two nulls give null.
// Otherwise they are merged in TextOrder::natural(), the order StreetLists::add sorts by; a merge
// needs its inputs sorted that way already.
std::unique_ptr<FoundObjectIterator> mergeLists(std::unique_ptr<FoundObjectIterator> a,
                                              std::unique_ptr<FoundObjectIterator> b) {
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    auto merged = std::make_unique<MergedFoundObjectStream>(TextOrder::natural(), 1);
    merged->add(a.release());
    merged->add(b.release());
    return merged;
}

// listA and listB are owning raw pointers that may already hold results. A new list is merged with
// what is there and the pointer replaced; where the new list is null, the caller's pointer is left
// untouched.
void handOut(std::unique_ptr<FoundObjectIterator> a, std::unique_ptr<FoundObjectIterator> b,
             FoundObjectIterator*& listA, FoundObjectIterator*& listB) {
    if (a != nullptr) listA = mergeLists(std::unique_ptr<FoundObjectIterator>(listA), std::move(a)).release();
    if (b != nullptr) listB = mergeLists(std::unique_ptr<FoundObjectIterator>(listB), std::move(b)).release();
}

// Whole matches go to listA and partial ones to listB; findAddressObjects depends on this when it
// puts the whole matches first.
void handOut(StreetLists& lists, FoundObjectIterator*& listA, FoundObjectIterator*& listB) {
    handOut(std::move(lists.whole), std::move(lists.partial), listA, listB);
}

// Decodes the buildings one by one and offers them to the filter. Skipped are ids that don't
// decode, records whose fourth text is empty and, if filterText is given, those whose second text
// differs from it.
void searchBuildings(VectorMapBase& map, const std::vector<std::uint32_t>& ids, const os::String& filterText,
                     const StreetTexts& texts, SubObjectFilter& filter, std::uint16_t mapNumber,
                     StreetLists& out) {
    for (std::uint32_t id : ids) {
        ObjectInfo item;
        if (!map.decodeObjects(id, item, os::Point{}, kBuildingCosine, kBuildingFlags)) continue;
        if (item.read.detail.fourthText.isEmpty()) continue;
        if (!filterText.isEmpty() && !item.read.detail.secondText.equals(filterText)) continue;
        // The filter matches the key text: a record reader that gives only
        // the name to show has the house number there.
        if (item.read.keyText.isEmpty()) item.read.keyText = item.name;
        // Must follow the key text fallback, since it copies the key text. Equal texts are also
        // what readObjectCodesChecked asks for before it reads further names.
        if (item.read.baseName.isEmpty()) item.read.baseName = item.read.keyText;
        std::vector<os::LocalizedNames> further;
        map.readObjectCodesChecked(item, further);
        item.address = texts.ownerText;
        item.street = texts.streetName;
        out.add(filter, item, mapNumber, &further);
    }
}

// Reads the range groups, turns them into single house numbers and offers each as an item of its
// own. The reader must stand just behind the group count. Of the widths, 1 is for the point count,
// 2 for a point, 3 for the range count and 4 to 9 for the six fields of a range.
void searchHouseNumbers(VectorMapBase& map, const StreetDataHeader& header, os::BitReader& reader,
                        std::uint32_t groups, const StreetTexts& texts, SubObjectFilter& filter,
                        std::uint16_t mapNumber, StreetLists& out) {
    const std::array<std::uint8_t, 10>& w = header.widths;
    groups = AdditionalInfo::checkRangeGroupCount(groups, w, reader);
    std::uint64_t rangeBits = 0;
    for (int i = 4; i < 10; ++i) rangeBits += w[i];
    std::vector<HouseNumber> numbers;
    std::vector<os::Point> points;
    std::vector<HouseNumberRange> ranges;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const std::uint32_t pointCount = reader.read(w[1]);
        const std::uint32_t rangeCount = reader.read(w[3]);
        // Points and ranges belong to one group and start empty each time; numbers is not cleared
        // and collects over the groups.
        points.clear();
        ranges.clear();
        if (pointCount != 0) {
            checkFits(reader, pointCount, w[2]);
            // The reader has to be moved past the points even if none are wanted, because the
            // ranges follow directly. VectorMapBase's own version does just that and leaves points
            // empty.
            map.readRoutingBlock(pointCount, w[2], reader, points);
        }
        // Ranges of no bits are all zeros: no length, no numbers.
        if (rangeBits != 0) {
            // With ranges of 0 bits this check would accept whatever count the entry gives, so the
            // surrounding condition also keeps the loop bounded.
            checkFits(reader, rangeCount, rangeBits);
            ranges.reserve(rangeCount);
            for (std::uint32_t r = 0; r < rangeCount; ++r)
                ranges.push_back(AdditionalInfo::readRange(w, reader));
        }
        interpolateHouseNumbers(points, ranges, map.middleCosine(), numbers);
    }
    // Stable, so equal numbers keep the order in which their groups were read.
    std::stable_sort(numbers.begin(), numbers.end(),
                     [](const HouseNumber& a, const HouseNumber& b) { return a.number < b.number; });
    const std::uint8_t coordinateBits = map.header().coordinateBits();
    for (const HouseNumber& n : numbers) {
        ObjectInfo item;
        item.read.keyText = os::String::format(u"%u", n.number);
        item.name = item.read.keyText;
        item.street = texts.streetName;
        item.address = texts.ownerText;
        item.read.coordinateBits = coordinateBits;
        item.read.nameLanguage = map.languageId();
        item.position = os::Point{n.x, n.y};
        // A house number is a single point, so the first point and the bounds corner coincide.
        item.read.firstPoint = item.position;
        item.read.boundsCorner = item.position;
        item.typeCode = kHouseNumberType;
        // The item has no street entry of its own; openStreetEntry turns this value down.
        item.read.dataReference = MapObject::kNoDataReference;
        out.add(filter, item, mapNumber, nullptr);
    }
}

}  // namespace streets

namespace {

using streets::checkFits;

// A street's entry opened for reading, with what its crossings are read by.
struct StreetEntry {
    StreetDataHeader header;
    os::Rect bounds;
    std::uint32_t coordinateBits = 31;
    // Low bits that stored coordinates lack against 31-bit ones: 24 coordinate bits give a shift
    // of 7.
    std::uint32_t shift = 0;
    std::uint32_t xBits = 0;
    std::uint32_t yBits = 0;
    // Bits of a crossing's text reference, including the leading one that tells whether there is a
    // name.
    std::uint32_t referenceWidth = 0;
    // Start of the entry in bits from the beginning of the stream, with the section's base
    // included.
    std::uint64_t start = 0;

    // Size of one crossing: a text reference and two points. A reference of 9 bits with 10 for x
    // and 8 for y gives 9 + 2 * 18 = 45.
    std::uint64_t crossingBits() const { return referenceWidth + 2 * (std::uint64_t{xBits} + yBits); }
    // Entries below version 3 lack even the crossing count, so readers must test this before they
    // read it.
    bool hasCrossings() const { return header.version >= 3; }
};

}  // namespace

bool VectorMapBase::showsCountryInAddresses() const {
    return header_.kindValue() == 0 || header_.codeValue() == 0;
}

// Fills the header from the holder's stream if a holder is given, otherwise from the map's own
// additional information. False means there is nothing to read: the holder has no stream, or the
// map has no such section.
bool VectorMapBase::readStreetHeader(StreamHolder* holder, bool trafficLayout, StreetDataHeader& out) {
    if (holder != nullptr) {
        if (holder->stream() == nullptr) return false;
        AdditionalInfo::readExternalHeader(*holder->stream(), trafficLayout, out);
        return true;
    }
    const AdditionalInfoHeader* own = getAdditionalInfoHeader();
    if (own == nullptr) return false;
    out.version = own->a;
    out.countWidth = own->b;
    out.extraWidth = trafficLayout ? own->c : 0;
    out.widths = own->widths;
    // For the map's own section the data references already are positions in the map stream, so
    // nothing is added to them.
    out.base = 0;
    out.stream = mapStream();
    return true;
}

namespace {

// The common start of the classic layout's operations: the street's own
// bounds, a data reference and a section header.
template <class ReadHeader>
bool openStreetEntry(VectorMapBase& map, const MapObject& constObject, ReadHeader readHeader,
                     StreetEntry& out) {
    MapObject& object = const_cast<MapObject&>(constObject);
    os::Point position;
    if (!object.getPositionAndBounds(position, out.bounds, false)) return false;
    // Both values mean that the street has no entry.
    if (object.dataReference == 0 || object.dataReference == MapObject::kNoDataReference) return false;
    if (!readHeader(out.header)) return false;
    // Added in 64 bits, so that a sum beyond 32 bits is seen and refused by the next line. Only
    // then is the byte position turned into bits.
    out.start = std::uint64_t{object.dataReference} + out.header.base;
    if (out.start > 0xFFFFFFFFu) return false;
    out.start *= 8;
    out.coordinateBits = map.header().coordinateBits();
    out.shift = out.coordinateBits >= 31 ? 0 : 31 - out.coordinateBits;
    // Crossing points are stored relative to the bounds, with just as many bits as their extent
    // needs. At shift 7 a width of 100000 becomes 781, which takes 10 bits. Bounds too small for
    // the resolution give 0, which the callers test for.
    out.xBits = os::bitLength(static_cast<std::uint32_t>(out.bounds.width()) >> out.shift);
    out.yBits = os::bitLength(static_cast<std::uint32_t>(out.bounds.height()) >> out.shift);
    out.referenceWidth = map.strings().referenceWidth();
    return true;
}

}  // namespace

bool VectorMapBase::hasObjectSubData(const MapObject& object, std::int32_t query) {
    return hasObjectSubData(object, query, nullptr);
}

// Walks the entry in its stored order: buildings, crossings, then the number of house number
// groups. What doesn't settle the question is skipped, since the later parts can be found only by
// passing the earlier ones.
bool VectorMapBase::hasObjectSubData(const MapObject& constObject, std::int32_t query, StreamHolder* holder) {
    StreetEntry entry;
    if (!openStreetEntry(
            *this, constObject, [&](StreetDataHeader& h) { return readStreetHeader(holder, false, h); },
            entry))
        return false;
    MapObject& object = const_cast<MapObject&>(constObject);
    os::BitReader r = streets::readerAt(*entry.header.stream, entry.start);
    const std::uint32_t buildings = r.read(entry.header.countWidth);
    if (query == 0 && buildings > 0) {
        const os::String filter = streets::houseFilterText(object);
        // Without a name to compare, the count is enough and no building is decoded.
        if (filter.isEmpty()) return true;
        return streets::hasBuildingNamed(*this, streets::readBuildingIds(*this, r, buildings), filter);
    }
    // The width field is there even when the building count is 0, so it is read in either case.
    std::uint32_t idWidth = r.read(5);
    if (idWidth == 0) idWidth = 32;
    skipStreetBits(r, std::uint64_t{buildings} * idWidth);
    if (entry.hasCrossings()) {
        const std::uint32_t crossings = r.read(entry.header.countWidth);
        if (crossings > 0) {
            // Crossings without coordinate bits are treated as absent; both search methods apply
            // the same rule, and neither goes on to the house numbers behind them.
            if (entry.xBits + entry.yBits == 0) return false;
            if (query == 1) return true;
            skipStreetBits(r, crossings * entry.crossingBits());
        }
    } else if (query == 1) {
        return false;
    }
    return r.read(entry.header.widths[0]) != 0;
}

// Query 1 lists the street's crossings; other values list its buildings and house numbers.
void VectorMapBase::searchHouses(const MapObject& object, SubObjectFilter& filter, std::int32_t query,
                                 FoundObjectIterator*& listA, FoundObjectIterator*& listB, StreamHolder* holder) {
    if (query == 1) {
        searchHousesByNumber(object, filter, listA, listB, holder);
    } else {
        searchHousesByPlace(object, filter, listA, listB, holder);
    }
}

// Lists the crossings. The entry is read in three steps: the fixed-width crossing records, the
// range groups, which are passed over, and one outline per crossing. The items are built
// afterwards from the two vectors, which run in parallel. Nothing is listed for a street without
// an owner.
void VectorMapBase::searchHousesByNumber(const MapObject& constObject, SubObjectFilter& filter,
                                         FoundObjectIterator*& listA, FoundObjectIterator*& listB,
                                         StreamHolder* holder) {
    StreetEntry entry;
    if (!openStreetEntry(
            *this, constObject, [&](StreetDataHeader& h) { return readStreetHeader(holder, false, h); },
            entry))
        return;
    if (!entry.hasCrossings()) return;
    MapObject& object = const_cast<MapObject&>(constObject);
    os::BitReader r = streets::readerAt(*entry.header.stream, entry.start);
    const std::uint32_t buildings = r.read(entry.header.countWidth);
    std::uint32_t idWidth = r.read(5);
    if (idWidth == 0) idWidth = 32;
    skipStreetBits(r, std::uint64_t{buildings} * idWidth);
    const std::uint32_t count = r.read(entry.header.countWidth);
    if (count == 0 || entry.xBits + entry.yBits == 0) return;
    MapObject* owner = object.getOwner(false);
    if (owner == nullptr) return;
    checkFits(r, count, entry.crossingBits());

    struct Crossing {
        std::int32_t reference;
        os::Point first;
        os::Point second;
    };
    // Undoes the shortening: origin -1000, value 5 and shift 7 give -1000 + 640 = -360. The sum is
    // unsigned because signed overflow would be undefined.
    auto coordinate = [&entry](std::int32_t origin, std::uint32_t value) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(origin) + (value << entry.shift));
    };
    std::vector<Crossing> crossings(count);
    // One bit of the reference is the name flag and the rest is the index, read as at most 32
    // bits. Width 0 means there is neither, and the crossing stays unnamed.
    const std::uint32_t indexBits = entry.referenceWidth == 0 ? 0 : std::min(entry.referenceWidth - 1, 32u);
    for (Crossing& c : crossings) {
        // A fixed-width field: the index bits are there also without a name.
        const bool named = entry.referenceWidth != 0 && r.read(1) != 0;
        const std::uint32_t index = r.read(indexBits);
        c.reference = named ? static_cast<std::int32_t>(index) : -1;
        c.first.x = coordinate(entry.bounds.x0, r.read(entry.xBits));
        c.first.y = coordinate(entry.bounds.y0, r.read(entry.yBits));
        c.second.x = coordinate(entry.bounds.x0, r.read(entry.xBits));
        c.second.y = coordinate(entry.bounds.y0, r.read(entry.yBits));
    }
    // The outlines lie behind the house number groups, so these must be stepped over although
    // their content isn't used here.
    AdditionalInfo::skipRangeGroups(r.read(entry.header.widths[0]), entry.header.widths, r);
    streets::alignToByte(r);
    // The low four bits of this header word give the width of an outline's point count, 0 to 15
    // bits.
    const std::uint32_t outlineCountBits = headerWord(96) & 15;
    std::vector<std::uint32_t> outlines(count);
    for (std::uint32_t& at : outlines) {
        // Outlines start on byte boundaries, so the shift loses nothing. With a 4-bit count, 3
        // points and 24 coordinate bits, one takes 4 + 144 = 148 bits and is padded to 19 bytes.
        at = static_cast<std::uint32_t>(streets::bitPosition(r) >> 3);
        const std::uint32_t points = r.read(outlineCountBits);
        skipStreetBits(r, std::uint64_t{points} * 2 * entry.coordinateBits);
        streets::alignToByte(r);
    }

    const std::uint16_t language = languageId();
    const os::String streetName = object.getLocalizedName(language);
    const os::String ownerText = owner->composeAddress(language, 4).text();
    const os::String addressText = object.addressText(language, showsCountryInAddresses() ? 0 : 1);
    streets::StreetLists lists;
    for (std::uint32_t i = 0; i < count; ++i) {
        ObjectInfo item;
        // A crossing without a name keeps an empty key text and is still offered to the filter.
        if (crossings[i].reference >= 0) {
            localizedNames(crossings[i].reference, item.names);
            nameText(crossings[i].reference, item.read.keyText, &item.read.nameLanguage);
        }
        item.name = item.read.keyText;
        item.street = streetName;
        item.address = ownerText;
        item.read.addressText = addressText;
        item.position = crossings[i].first;
        item.read.firstPoint = crossings[i].first;
        item.read.boundsCorner = crossings[i].second;
        item.read.coordinateBits = static_cast<std::uint8_t>(entry.coordinateBits);
        item.read.outlinePosition = outlines[i];
        lists.add(filter, item, object.mapNumber, nullptr);
    }
    streets::handOut(lists, listA, listB);
}

// Lists buildings and, when no building name narrows the search, house numbers as well. Both kinds
// are gathered first and handed out together, whole matches apart from partial ones.
void VectorMapBase::searchHousesByPlace(const MapObject& constObject, SubObjectFilter& filter,
                                        FoundObjectIterator*& listA, FoundObjectIterator*& listB,
                                        StreamHolder* holder) {
    StreetEntry entry;
    if (!openStreetEntry(
            *this, constObject, [&](StreetDataHeader& h) { return readStreetHeader(holder, false, h); },
            entry))
        return;
    MapObject& object = const_cast<MapObject&>(constObject);
    MapObject* owner = object.getOwner(false);
    if (owner == nullptr) return;
    const os::String filterText = streets::houseFilterText(object);
    const std::uint16_t language = languageId();
    streets::StreetTexts texts;
    texts.ownerText = owner->composeAddress(language, showsCountryInAddresses() ? 0 : 1).text();
    texts.streetName = object.getLocalizedName(language);

    os::BitReader r = streets::readerAt(*entry.header.stream, entry.start);
    const std::uint32_t count = r.read(entry.header.countWidth);
    // The ids are read in one go before the first building is decoded, because decoding may move
    // the stream this reader uses.
    const std::vector<std::uint32_t> ids = streets::readBuildingIds(*this, r, count);
    const std::uint64_t afterBuildings = streets::bitPosition(r);
    streets::StreetLists buildings;
    // Decoding moves the map's stream, which may be the entry's.
    streets::searchBuildings(*this, ids, filterText, texts, filter, object.mapNumber, buildings);
    std::unique_ptr<FoundObjectIterator> whole = std::move(buildings.whole);
    std::unique_ptr<FoundObjectIterator> partial = std::move(buildings.partial);

    if (filterText.isEmpty()) {
        // A new reader is opened at the remembered position, as the old one can't be relied on
        // after the decoding.
        r = streets::readerAt(*entry.header.stream, afterBuildings);
        bool numbers = true;
        if (entry.hasCrossings()) {
            const std::uint32_t crossings = r.read(entry.header.countWidth);
            if (crossings > 0 && entry.xBits + entry.yBits == 0) {
                numbers = false;
            } else {
                checkFits(r, crossings, entry.crossingBits());
                skipStreetBits(r, crossings * entry.crossingBits());
            }
        }
        if (numbers) {
            const std::uint32_t groups = r.read(entry.header.widths[0]);
            if (groups > 0) {
                streets::StreetLists houses;
                streets::searchHouseNumbers(*this, entry.header, r, groups, texts, filter, object.mapNumber,
                                            houses);
                whole = streets::mergeLists(std::move(whole), std::move(houses.whole));
                partial = streets::mergeLists(std::move(partial), std::move(houses.partial));
            }
        }
    }
    streets::handOut(std::move(whole), std::move(partial), listA, listB);
}

// Further names are read only while the key text still equals the base name. Otherwise names is
// left as it was and false comes back.
bool VectorMapBase::readObjectCodesChecked(const ObjectInfo& item, std::vector<os::LocalizedNames>& names) {
    if (!item.read.keyText.equals(item.read.baseName)) return false;
    readObjectCodes(item, names);
    return true;
}

void VectorMapBase::readRoutingBlock(std::uint32_t count, std::uint32_t width, os::BitReader& reader,
                                     std::vector<os::Point>&) {
    skipStreetBits(reader, std::uint64_t{count} * width);
}

// Runs the search for one object and returns a single stream that the caller owns, or null if
// nothing matched. Whole matches come before partial ones.
FoundObjectIterator* VectorMapBase::findAddressObjects(const MapObject& constObject,
                                                     const os::SearchPattern& pattern, CharacterIndex* hints,
                                                     std::int32_t query) {
    MapObject& object = const_cast<MapObject&>(constObject);
    // Cleared before the search, so that characters from an earlier call don't remain when nothing
    // is found.
    if (hints != nullptr) {
        hints->characters = os::String();
        hints->nextCharacters = os::String();
    }
    const std::uint16_t objectLanguage = object.getLanguage();
    object.nameInLanguage(objectLanguage);
    // The filter is handed a bare pointer to this buffer, so the buffer must outlive it; declared
    // first, it is destroyed last.
    std::vector<std::uint8_t> characterSet(SubObjectFilter::kCharacterSetBytes, 0);
    SubObjectFilter filter(pattern, hints, characterSet.data(), query, languageId(), objectLanguage);
    FoundObjectIterator* a = nullptr;
    FoundObjectIterator* b = nullptr;
    searchHouses(object, filter, query, a, b, nullptr);
    // searchHouses hands over raw pointers that now belong to this method; wrapping them at once
    // frees them on whichever return is taken.
    std::unique_ptr<FoundObjectIterator> whole(a);
    std::unique_ptr<FoundObjectIterator> partial(b);
    if (whole == nullptr && partial == nullptr) return nullptr;
    const auto tag = static_cast<std::int16_t>(objectLanguage);
    if (partial == nullptr) {
        whole->setTag(tag);
        return whole.release();
    }
    auto both = std::make_unique<ConcatFoundObjectStream>();
    both->add(whole.release());
    both->add(partial.release());
    both->setTag(tag);
    return both.release();
}

}  // namespace map
