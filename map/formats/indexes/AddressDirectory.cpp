/*
 * Decodes the bit-packed address tables of a map, from countries down to streets, with sub-areas
 * and extra names beside them. The constructor takes the table positions and counts from the
 * descriptor and checks that stored tables fit the file; later reads rely on that check. A lookup
 * derives the record layout with table(), turns an index into a bit position and opens a reader
 * there. Fields come in a fixed order: leading bits, parent index, name reference. Parent indexes
 * lead to the level above, which is how address lines and object owners are found.
 */
#include "map/formats/indexes/AddressDirectory.h"

#include <memory>
#include <utility>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/system/IntMath.h"
#include "base/text/Locale.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/objects/MapObject.h"

namespace map {

namespace {

constexpr std::uint32_t kSizeClassBits = 5;
constexpr std::uint32_t kCountryUnusedBits = 12;
// Level number of the extra name table inside this file only: it is no
// address level and readRecord refuses it.
constexpr std::int32_t kExtraNames = 9;

// Reads four bytes, lowest first: hex 10 02 00 00 gives 0x210, or 528. The offset may be at most
// 60, the last one fromBytes uses.
std::uint32_t wordAt(const std::array<std::uint8_t, 64>& b, std::size_t at) {
    // Each byte is widened before its shift, since a byte promoted to int and shifted by 24 could
    // reach the sign bit.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Record numbers of these levels count from 1.
bool oneBased(std::int32_t level) { return level == 4 || level == 5 || level == 8; }

}  // namespace

// The block holds eight pairs of words, position then count. The pairs do not follow level order:
// parishes (level 2) and districts (level 4) come last, after the extra names.
AddressDescriptor AddressDescriptor::fromBytes(const std::array<std::uint8_t, 64>& b) {
    AddressDescriptor d;
    d.countryPosition = wordAt(b, 0);
    d.countryCount = wordAt(b, 4);
    d.regionPosition = wordAt(b, 8);
    d.regionCount = wordAt(b, 12);
    d.cityPosition = wordAt(b, 16);
    d.cityCount = wordAt(b, 20);
    d.subAreaPosition = wordAt(b, 24);
    d.subAreaCount = wordAt(b, 28);
    d.streetPosition = wordAt(b, 32);
    d.streetCount = wordAt(b, 36);
    d.extraNamePosition = wordAt(b, 40);
    d.extraNameCount = wordAt(b, 44);
    d.parishPosition = wordAt(b, 48);
    d.parishCount = wordAt(b, 52);
    d.districtPosition = wordAt(b, 56);
    d.districtCount = wordAt(b, 60);
    return d;
}

AddressDirectory::AddressDirectory(VectorMapBase& map, os::InputStream& stream) : map_(map), stream_(stream) {
    if (!map.directoryPresent()) return;
    descriptor_ = AddressDescriptor::fromBytes(map.addressDirectory());
    present_ = true;
    // Must be set before the loop, because recordWidth adds it to the length of a record and the
    // size check depends on that.
    nameWidth_ = map.strings().referenceWidth();
    for (std::int32_t level : {0, 1, 2, 3, 4, 5, 8, kExtraNames}) {
        const Table t = table(level);
        // Position 0 means no records are stored, so there are no bytes to check, though a virtual
        // level still has a count.
        if (t.position != 0) checkTable(t.position, t.count, recordWidth(t));
    }
}

void AddressDirectory::checkTable(std::uint32_t position, std::uint32_t count, std::uint32_t width) {
    // Works in bits because records need not end on a byte boundary. The start is compared first
    // so that fileBits - start cannot wrap, and the 64-bit product holds any 32-bit count times a
    // 32-bit width.
    const std::uint64_t fileBits = stream_.size() * 8;
    const std::uint64_t start = std::uint64_t{position} * 8;
    // A record's name reference may end early; the whole record must still
    // lie in the file, as the reader does not see the end of its data.
    if (start > fileBits || std::uint64_t{count} * width > fileBits - start)
        throwDamaged(u"address directory table outside the file");
}

AddressDirectory::Table AddressDirectory::table(std::int32_t level) const {
    const AddressDescriptor& d = descriptor_;
    // Virtual levels mirror the level above, so they count as many records.
    const std::uint32_t parishCount = d.parishPosition != 0 ? d.parishCount : d.regionCount;
    // Streets size their parent field by this count even when no district table is stored; a
    // different count could misplace the name reference and the records after it.
    const std::uint32_t districtCount = d.districtPosition != 0 ? d.districtCount : d.cityCount;
    Table t;
    t.valid = true;
    switch (level) {
    case 0:
        t = {d.countryPosition, d.countryCount, 0, kCountryUnusedBits, false, false, true};
        break;
    case 1:
        t = {d.regionPosition, d.regionCount, os::bitsFor(d.countryCount), 0, false, true, true};
        break;
    case 2:
        t = {d.parishPosition, parishCount, os::bitsFor(d.regionCount), 0, false, true, true};
        break;
    case 3:
        t = {d.cityPosition, d.cityCount, os::bitsFor(parishCount), kSizeClassBits, true, true, true};
        break;
    case 4:
        t = {d.districtPosition, districtCount, os::bitsFor(d.cityCount), kSizeClassBits, true, true, true};
        break;
    case 5:
        t = {d.streetPosition, d.streetCount, os::bitsFor(districtCount), 0, false, true, true};
        break;
    // Sub-areas have a parent field of no bits: it reads as 0.
    case 8:
        t = {d.subAreaPosition, d.subAreaCount, 0, 0, false, true, true};
        break;
    case kExtraNames:
        t = {d.extraNamePosition, d.extraNameCount, 0, 0, false, false, true};
        break;
    default:
        t.valid = false;
        break;
    }
    return t;
}

// With 16-bit name references a country record takes 12 + 0 + 16 = 28 bits.
std::uint32_t AddressDirectory::recordWidth(const Table& t) const {
    return t.leading + t.parentWidth + nameWidth_;
}

// Records follow one another without padding: with 28-bit records and a table at byte 100, record
// 1 begins at bit 800 + 28 = 828. The arithmetic is 64-bit because a 32-bit byte position times 8
// may not fit in 32 bits.
std::uint64_t AddressDirectory::recordBit(const Table& t, std::uint32_t index) const {
    return std::uint64_t{t.position} * 8 + std::uint64_t{index} * recordWidth(t);
}

namespace {

// Splits the position into a byte and a bit within it: 828 becomes byte 103, bit 4.
os::BitReader readerAt(os::InputStream& stream, std::uint64_t bit) {
    return os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(bit / 8),
                                      static_cast<std::uint32_t>(bit % 8));
}

}  // namespace

std::int32_t AddressDirectory::nameRefAt(std::uint64_t bit) {
    os::BitReader reader = readerAt(stream_, bit);
    return map_.readNameRef(reader);
}

// The number is in the level's own numbering, while parent is compared with the stored index,
// which counts from 0; kAnyParent accepts whatever is stored. Returns false without a directory,
// for an unknown level, for a number outside the table or for a different parent.
bool AddressDirectory::readRecord(std::int32_t level, std::int32_t parent, std::int32_t number,
                                  AddressRecord& details, std::uint32_t flags) {
    if (!present_) return false;
    const Table t = table(level);
    if (!t.valid || level == kExtraNames) return false;
    // District 1 becomes index 0 and district 0 becomes -1, which is refused; region 0 is index 0
    // already. Subtracting in 64 bits keeps the lowest int32 from wrapping.
    const std::int64_t index = oneBased(level) ? std::int64_t{number} - 1 : number;
    if (index < 0 || index >= t.count) return false;
    const auto at = static_cast<std::uint32_t>(index);

    if (t.position != 0) {
        os::BitReader reader = readerAt(stream_, recordBit(t, at));
        // Fields must be consumed in stored order even when their value is not wanted, or the name
        // reference would be read from the wrong bit.
        if (level == 0) reader.skip(kCountryUnusedBits);
        if (t.sizeClass) details.sizeClass = static_cast<std::uint8_t>(reader.read(kSizeClassBits));
        const std::int32_t stored = static_cast<std::int32_t>(reader.read(t.parentWidth));
        if (t.hasParent && parent != kAnyParent && parent != stored) return false;
        const std::int32_t ref = map_.readNameRef(reader);
        // With kAllLanguages the whole list is filled and the name picked from it; otherwise only
        // the name is looked up and details.names stays as it was.
        if (flags & kAllLanguages) {
            details.names.clear();
            if (!map_.localizedNames(ref, details.names)) return false;
            details.name = details.names.get(map_.languageId());
        } else {
            map_.nameText(ref, details.name, nullptr);
        }
    } else {
        // Nothing is stored to compare with, but a virtual record's parent has the same index:
        // virtual district 7, index 6, matches only parent 6.
        if (parent != kAnyParent && parent != index) return false;
        details.name = MapObject::placeholderName();
        details.names.clear();
        details.names.set(MapObject::kNoLanguage, MapObject::placeholderName());
    }
    details.scale = map_.header().coordinateBits();
    // Turns the index back into the caller's number: the levels above 3 that get here are 4, 5 and
    // 8, the ones that count from 1.
    details.recordNumber = static_cast<std::int32_t>(level > 3 ? index + 1 : index);
    details.flags |= kFromDirectory;
    return true;
}

// Returns an index counted from 0, not a record number: a street that stores 6 belongs to district
// 7. Countries, sub-areas and records that do not exist give -1.
std::int32_t AddressDirectory::parentNumber(std::int32_t level, std::int32_t number) {
    if (!present_ || level <= 0 || level > 5) return -1;
    const Table t = table(level);
    const std::int64_t index = oneBased(level) ? std::int64_t{number} - 1 : number;
    // A virtual record's parent is the record of the same index above; a
    // number below the first record has none (and number - 1 must not wrap).
    if ((level == 2 || level == 4) && t.position == 0)
        return index < 0 ? -1 : static_cast<std::int32_t>(index);
    if (t.position == 0 || index < 0 || index >= t.count) return -1;
    os::BitReader reader = readerAt(stream_, recordBit(t, static_cast<std::uint32_t>(index)));
    reader.skip(t.leading);
    return static_cast<std::int32_t>(reader.read(t.parentWidth));
}

// Suits only tables whose records begin with the name reference, as nothing is skipped first;
// sub-areas and extra names are such tables. If there is no such record, the text is empty and
// language is left unchanged.
os::String AddressDirectory::nameOf(std::int32_t level, std::int32_t index, std::uint16_t& language) {
    const Table t = table(level);
    if (!present_ || t.position == 0 || index < 0 || static_cast<std::uint32_t>(index) >= t.count)
        return os::String();
    os::String text;
    map_.nameText(nameRefAt(recordBit(t, static_cast<std::uint32_t>(index))), text, &language);
    return text;
}

// The index counts from 0 here, while readRecord counts sub-areas from 1: index 4 is its number 5.
os::String AddressDirectory::subAreaName(std::int32_t index) {
    std::uint16_t language = MapObject::kNoLanguage;
    return nameOf(8, index, language);
}

os::String AddressDirectory::extraName(std::int32_t index, std::uint16_t& language) {
    return nameOf(kExtraNames, index, language);
}

// Joins the names from the district upwards, nearest first. The result tells only whether the
// district itself has a real name; out may hold names of higher levels even when it is false.
bool AddressDirectory::addressLine(std::int32_t district, os::String& out, bool full) {
    out = os::String();
    if (!present_) return false;
    const bool showsCountry = map_.showsCountryInAddresses();
    bool named = false;
    os::String last;
    std::int64_t number = district;
    // One step per level: the walk cannot loop, whatever the parents say.
    for (std::int32_t level = 4; level >= 0; --level) {
        if (level == 0 && !showsCountry) break;
        const Table t = table(level);
        const std::int64_t index = oneBased(level) ? number - 1 : number;
        // A number outside the table ends the walk but keeps the names gathered so far.
        if (index < 0 || index >= t.count) break;
        if (t.position == 0) {
            // A virtual record mirrors the record of the level above that
            // parentNumber names: the same index.
            number = index;
            continue;
        }
        os::BitReader reader = readerAt(stream_, recordBit(t, static_cast<std::uint32_t>(index)));
        reader.skip(t.leading);
        const std::uint32_t parent = reader.read(t.parentWidth);
        os::String text;
        map_.nameText(map_.readNameRef(reader), text, nullptr);
        if (!text.isEmpty() && !text.equals(MapObject::placeholderName())) {
            if (level == 4) named = true;
            if (out.isEmpty()) {
                out = text;
                last = text;
                // The short form ends at the first usable name, which may belong to a level above
                // the district.
                if (!full) break;
            } else if (os::Locale::compareText(text.c_str(), last.c_str()) != 0) {
                // Reached only when the text differs from the last one added, so "A", "A", "B"
                // going upwards give "A, B".
                out.append(os::String(u", "));
                out.append(text);
                last = text;
            }
        }
        // The stored index serves as the next number unchanged, since levels 3 to 0 count from 0.
        number = parent;
    }
    return named;
}

void AddressDirectory::loadObjectDetails(MapObject& object) {
    AddressRecord record;
    if (object.kind == MapObject::kStreet) {
        const std::int64_t index = std::int64_t{object.objectId} - 1;
        const Table t = table(5);
        // A street without a parent object gets the placeholder name even if its record exists.
        if (!object.parent || !present_ || t.position == 0 || index < 0 || index >= t.count) {
            record.name = MapObject::placeholderName();
            record.names.set(MapObject::kNoLanguage, MapObject::placeholderName());
        } else {
            os::BitReader reader = readerAt(stream_, recordBit(t, static_cast<std::uint32_t>(index)));
            // Street records have no leading bits, so only the parent field stands before the
            // name.
            reader.skip(t.parentWidth);
            const std::int32_t ref = map_.readNameRef(reader);
            map_.localizedNames(ref, record.names);
            // The list begins with the text in the map's own language; when
            // that is the language asked for, it is the name nameText would
            // look up again.
            if (!record.names.isEmpty() && record.names[0].language == map_.languageId())
                record.name = record.names[0].name;
            else
                map_.nameText(ref, record.name, nullptr);
            record.scale = map_.header().coordinateBits();
            object.getPositionAndBounds(record.labelPoint, record.bounds, true);
        }
    } else {
        readRecord(object.kind, kAnyParent, static_cast<std::int32_t>(object.objectId), record, 0xFF);
    }
    // Existing details are reused, so a field not assigned below keeps its earlier value.
    MapObjectDetails& details = object.details ? *object.details : object.details.emplace();
    details.name = std::move(record.name);
    details.names = std::move(record.names);
    details.labelPoint = record.labelPoint;
    details.scaleByte = record.scale;
    details.bounds = record.bounds;
    details.sizeClass = record.sizeClass;
    details.flags = record.flags;
    details.recordNumber = record.recordNumber;
    object.flags |= MapObject::kDetailsLoaded;
}

MapObject* AddressDirectory::getObjectOwner(const MapObject& object) {
    if (object.kind == MapObject::kCountry) return nullptr;
    const std::int32_t level = object.kind == MapObject::kSubArea ? 4 : object.kind;
    // No record of these levels names a parent; the walk below must not
    // shift by their number either.
    if (level > MapObject::kStreet) return nullptr;
    std::int32_t owner = level - 1;
    if (object.kind != MapObject::kRegion) {
        // The low four bits tell which of levels 1 to 4 can be the owner, bit 0 standing for level
        // 1. Starting at level 2 with bits 0001, the search passes 2 and stops at 1. Level 0 needs
        // no bit and ends it.
        const std::uint32_t inside = object.typeCode & 0xF;
        while (owner > 0 && (inside & (1u << (owner - 1))) == 0) --owner;
    }
    // The parent index counts from 0 but district objects count from 1, hence the added 1 for
    // owner 4: a stored 6 becomes id 7, while for the other levels it stays 6.
    const std::int32_t p = parentNumber(level, static_cast<std::int32_t>(object.objectId));
    if (p == -1) return nullptr;
    // Parent fields are up to 32 bits wide: p + 1 may pass the int32 range.
    const std::uint32_t id = static_cast<std::uint32_t>(p) + (owner == 4 ? 1u : 0u);
    return MapObjectRegistry::instance().obtainTopLevel(static_cast<std::uint8_t>(owner), object.mapNumber,
                                                        id, MapObject::kNoDataReference, nullptr, nullptr,
                                                        object.nameLanguage, object.typeCode, 0, false);
}

}  // namespace map
