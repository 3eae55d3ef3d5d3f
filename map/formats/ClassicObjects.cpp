// The object table and object records of the classic maps: where a record
// id leads, how a record's bits decode into an information record, and the
// texts, contacts and named points that hang off a record.
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/IntMath.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/indexes/AdditionalIndex.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/indexes/CategoryTable.h"
#include "map/formats/indexes/TypeTableReader.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/ObjectPoints.h"

namespace map {

namespace {

// Passed to seek together with absolute positions, so offsets count from the start of the stream.
constexpr std::int32_t kFromStart = 1;
// Stands where an ordinary type code would be. decodeRecord refuses such a record, and
// readNamedPoints goes on for as long as it meets one.
constexpr std::uint32_t kNamedPoint = 0xFFFF;
// Five 32-bit words: the x and y base, the x and y range, and the data size.
constexpr std::uint32_t kObjectTableHeaderBytes = 20;

// Decode flags.
constexpr std::uint32_t kNames = 0x02;
constexpr std::uint32_t kAddressText = 0x04;
constexpr std::uint32_t kSecondText = 0x08;
constexpr std::uint32_t kThirdText = 0x10;
constexpr std::uint32_t kFourthText = 0x20;
constexpr std::uint32_t kFileName = 0x40;
// Two bits tested together; either one alone makes decodeRecord fill the bounds.
constexpr std::uint32_t kBounds = 0x180;
constexpr std::uint32_t kMapFlagByte = 0x200;
constexpr std::uint32_t kRecordEnd = 0x8000;

// The reader's position in bits from the start of the stream. Byte 100, bit 3 gives 803; callers
// split it again with / 8 and % 8 when they store it.
std::uint64_t bitAt(const os::BitReader& r) {
    return static_cast<std::uint64_t>((r.basePosition + r.wordOffset) * 8 + r.bitPosition);
}

// Little-endian whatever the host: 01 02 00 00 gives 0x0201. The caller must guarantee four
// readable bytes.
std::uint32_t wordAt(const std::uint8_t* bytes) {
    return bytes[0] | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

// One string with static lifetime, because readCategory and readPointRecord hand out pointers to
// it that outlive the call.
const os::String& emptyText() {
    static const os::String empty;
    return empty;
}

// The file name part of a path: what follows the last backslash.
os::String fileNamePart(const os::String& path) {
    const char16_t* chars = path.c_str();
    const std::uint32_t length = path.length();
    // Stays 0 without a backslash, so the whole path is returned; a path ending in one gives an
    // empty text. In \maps\town.ym2 the last backslash is at 5, so the name is the 8 characters
    // from 6.
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i < length; ++i)
        if (chars[i] == u'\\') start = i + 1;
    return os::String(chars + start, length - start);
}

// Reads the type table section entry by entry, in file order.
class TypeTableSectionReader final : public TypeTableReader {
public:
    // Takes over the stream and starts at byte 2, behind the 16-bit entry count. The first entry
    // is read here, before any comparison with count, so count must be at least 1; createTypeTable
    // returns null for 0.
    TypeTableSectionReader(ClassicVectorMap& map, std::unique_ptr<os::InputStream> stream,
                           std::uint32_t count)
        : map_(map),
          stream_(std::move(stream)),
          reader_(os::BitReader::BitReaderAt(*stream_, 2, 0)),
          count_(count),
          current_(std::make_unique<TypeTableEntry>()) {
        next();
    }

    const TypeTableEntry* current() override { return current_.get(); }
    // The entry is overwritten in place, so a pointer from an earlier call shows the new entry and
    // is invalid after the last one. With two entries the second call returns null, and so does
    // each call after it.
    const TypeTableEntry* advance() override {
        if (read_ < count_)
            next();
        else
            current_.reset();
        return current();
    }

private:
    void next() {
        if (!current_) return;
        // An entry consists of two name references, each of at least one bit.
        if (bitsLeft(reader_) < 2) throwDamaged(u"type table past the end of the file");
        // Entry numbers count from 1, so the number is taken before read_ is raised.
        map_.readTypeEntry(*current_, reader_, static_cast<std::uint16_t>(read_ + 1));
        ++read_;
    }

    // Only a reference: the map must outlive this reader.
    ClassicVectorMap& map_;
    // Must stay declared before reader_, which is initialised from it.
    std::unique_ptr<os::InputStream> stream_;
    os::BitReader reader_;
    std::uint32_t count_;
    // Entries read so far; it equals the number of the current entry.
    std::uint32_t read_ = 0;
    std::unique_ptr<TypeTableEntry> current_;
};

}  // namespace

bool ClassicVectorMap::open(std::uint32_t loadFlags) {
    if (streamSource()) secondStream_.reset(streamSource()->openStream(0, 0));
    // Table 30 is requested whatever the caller asked for, since records with a category cannot be
    // decoded without it.
    const bool opened = VectorMapBase::open(loadFlags | kLoadTable30);
    // Needs the map stream and tablePosition_, which readTypeRecords sets, and so has to wait
    // until the base has opened the map.
    if (opened) initObjectTable();
    kindIndex().setCarriesSubtype(hasTable30Section());
    return opened;
}

std::int32_t ClassicVectorMap::readTypeRecords(std::uint32_t offset, std::uint32_t count) {
    // The base checks that all count records lie in the file and reads
    // them; of these only the first one's bytes 8 and 9 are kept.
    if (count == 0) throwDamaged(u"classic map without type records");
    VectorMapBase::readTypeRecords(offset, count);
    std::vector<std::uint8_t>& records = typeRecordBytes();
    // Bytes 4 to 7 give the position of the object table. They must be taken before the next lines
    // clear them.
    tablePosition_ = wordAt(records.data() + 4);
    std::memset(records.data(), 0, 8);
    // A record has 10 bytes, so with three records bytes 10 to 29 are cleared. Byte 8 has to
    // survive because decodeRecord copies it to mapFlagByte.
    std::memset(records.data() + 10, 0, records.size() - 10);
    return 10;
}

void ClassicVectorMap::initObjectTable() {
    searchIndex_.reset();
    os::InputStream& stream = *mapStream();
    // Added in 64 bits, so a position close to 2^32 cannot wrap round and pass the check.
    if (std::uint64_t{tablePosition_} + kObjectTableHeaderBytes > stream.size())
        throwDamaged(u"object table header outside the file");
    std::uint8_t bytes[kObjectTableHeaderBytes];
    stream.seek(tablePosition_, kFromStart);
    if (stream.read(bytes, kObjectTableHeaderBytes) != kObjectTableHeaderBytes)
        throwDamaged(u"object table header outside the file");
    // The bases are signed, the ranges unsigned: a stored coordinate is a distance upwards from
    // its base.
    xBase_ = static_cast<std::int32_t>(wordAt(bytes));
    yBase_ = static_cast<std::int32_t>(wordAt(bytes + 4));
    xRange_ = wordAt(bytes + 8);
    yRange_ = wordAt(bytes + 12);
    dataSize_ = wordAt(bytes + 16);
    // The bits needed for the largest distance: a range of 1000 takes 10 bits, 7 takes 3, and 0
    // takes none, which puts each point on the base.
    xWidth_ = os::bitLength(xRange_);
    yWidth_ = os::bitLength(yRange_);
    // Bytes per entry of the offsets table, just enough for the data size: 255 needs 1, 256 needs
    // 2, 65536 needs 3. An empty data area has width 0, and recordOffset then answers 0 without
    // reading.
    offsetWidth_ = dataSize_ == 0          ? 0
                   : dataSize_ < 0x100     ? 1
                   : dataSize_ < 0x10000   ? 2
                   : dataSize_ < 0x1000000 ? 3
                                           : 4;
    // Points are shifted left by 31 - bits: more than 31 bits cannot be.
    coordinateBits_ = header().coordinateBits();
    if (coordinateBits_ > 31) throwDamaged(u"coordinate bits beyond 31");

    // A word 88 of 0 (no index section) leaves A and B closed.
    openIndex(indexA_);
    openIndex(indexB_);
    if (headerWord(116) != 0) indexC_.open(streamSource(), headerWord(116), 0, true, 1);
    // B keeps this query running for the coverage drawing.
    if (indexB_.isOpen())
        indexB_.queryRect(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 10, nullptr);

    // Without additional sections there is no kind index to open: type
    // filters then find no filter possible.
    std::uint32_t base = 0;
    // The section's own offsets are relative to base, which this call fills; the word at 12 is 0
    // when there is no kind index.
    const std::uint8_t* sections = getAdditionalSections(&base);
    if (sections != nullptr && wordAt(sections + 12) != 0)
        kindIndex().open(streamSource(), std::uint64_t{base} + wordAt(sections + 12), false);

    // Must follow the opening of index A, which supplies the count. Both containers are sized by
    // it so that record ids can index them.
    const std::uint32_t count = getObjectCount();
    recordFilter().resize(count);
    objectBits_.resize(count);
}

std::uint32_t ClassicVectorMap::getObjectCount() { return indexA_.isOpen() ? indexA_.recordCount() : 0; }

// Reads x before y, as stored. With base 100, a stored 1 and 24 coordinate bits the shift is 7 and
// x becomes 101 << 7 = 12928.
void ClassicVectorMap::decodePoint(os::Point& out, os::BitReader& reader) const {
    // Unsigned throughout: a hostile table's base and range may overflow,
    // which must wrap, not be undefined.
    const std::uint32_t shift = 31u - coordinateBits_;
    const std::uint32_t x = reader.read(xWidth_) + static_cast<std::uint32_t>(xBase_);
    const std::uint32_t y = reader.read(yWidth_) + static_cast<std::uint32_t>(yBase_);
    out.x = static_cast<std::int32_t>(x << shift);
    out.y = static_cast<std::int32_t>(y << shift);
}

// The result is relative to objectIdBase(), which the caller has to add. With width 2, the entry
// of id 2 is bytes 4 and 5 of the table. Reading moves the map stream but leaves the second stream
// alone.
std::uint64_t ClassicVectorMap::recordOffset(std::uint32_t id) {
    if (offsetWidth_ == 0) return 0;
    os::InputStream& stream = *mapStream();
    const std::uint64_t at = std::uint64_t{headerWord(100)} + std::uint64_t{id} * offsetWidth_;
    if (at + offsetWidth_ > stream.size()) throwDamaged(u"record offset outside the file");
    std::uint8_t bytes[8] = {};
    stream.seek(static_cast<std::int64_t>(at), kFromStart);
    if (stream.read(bytes, offsetWidth_) != offsetWidth_) throwDamaged(u"record offset outside the file");
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < offsetWidth_; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

os::BitReader ClassicVectorMap::readerAt(std::uint64_t position, const char16_t* what) {
    // The records are read through the second stream: the address directory
    // moves the map stream while a record is half read.
    os::InputStream& stream = secondStream_ ? *secondStream_ : *mapStream();
    // Only the start is checked here; what becomes the text of the error, so each caller names
    // what it was looking for.
    if (position >= stream.size()) throwDamaged(what);
    return os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(position), 0);
}

// Finds a decoding table and loads it on first need, so a map opened with fewer load flags can
// still decode records. It throws instead of returning null, which lets callers decode from the
// result directly.
const PrefixCodeTable& ClassicVectorMap::recordTable(std::uint32_t id) {
    const PrefixCodeTable* found = table(id);
    if (found == nullptr) {
        load(kLoadTable5 | kLoadDirectoryTables | kLoadTable30);
        found = table(id);
    }
    if (found == nullptr) throwDamaged(u"object records need a decoding table the map lacks");
    return *found;
}

// The code counts from 1: code 2 gives index 1. A code of 0, one beyond the table or a map without
// a table gives -1 and the empty text. The code is decoded in each case, so the reader ends up
// behind it. The text stays owned by the type table.
void ClassicVectorMap::readCategory(os::BitReader& reader, std::int32_t& index, const os::String*& text) {
    const std::uint32_t code = recordTable(30).decode(reader);
    const TypeTable* types = getTypeTable();
    if (types != nullptr && code >= 1 && code <= types->entries.size()) {
        index = static_cast<std::int32_t>(code - 1);
        text = &types->entries[code - 1].name;
    } else {
        index = -1;
        text = &emptyText();
    }
}

// Follows the field order of decodeRecord but stops after the category, leaving the address and
// contact bits unread. The name comes back as a reference for the caller to resolve.
void ClassicVectorMap::readPointRecord(os::BitReader& reader, PointRecord& out, std::int32_t& nameRef,
                                       os::Point& point) {
    nameRef = readNameRefs(reader, referenceFlag(), nullptr);
    out.typeCode = static_cast<std::uint16_t>(recordTable(5).decode(reader));
    decodePoint(point, reader);
    if (hasTable30Section()) {
        readCategory(reader, out.categoryIndex, out.categoryText);
    } else {
        out.categoryIndex = -1;
        out.categoryText = &emptyText();
    }
}

// The point and the number are ignored; this is the full decoding, with texts.
bool ClassicVectorMap::decodeObjects(std::uint32_t offset, ObjectInfo& info, const os::Point&, std::int32_t,
                                     std::uint32_t flags) {
    return decodeRecord(offset, info, flags, false);
}

// Fields are read in file order, and those the flags do not ask for are still decoded, because the
// next field can only be found by reading past the previous one. The result is false for an offset
// outside the stream, unreadable names or a named point; damaged data throws. Fields already
// written stay written on false.
bool ClassicVectorMap::decodeRecord(std::uint32_t offset, ObjectInfo& info, std::uint32_t flags,
                                    bool placeOnly) {
    os::InputStream& stream = secondStream_ ? *secondStream_ : *mapStream();
    if (offset >= stream.size()) return false;
    if ((flags & kFileName) && !placeOnly) info.read.detail.fileName = fileNamePart(path());
    info.read.recordOffset = offset;
    info.objectRef[2] = offset;
    os::BitReader r = readerAt(offset, u"object record outside the file");

    std::uint64_t more = 0;
    const std::int32_t name = readNameRefs(r, referenceFlag(), &more);
    // The bit position is kept as byte and bit so that the further names can be read later. It
    // stays 0 when the record has none.
    info.read.furtherNames.byte = static_cast<std::uint32_t>(more / 8);
    info.read.furtherNames.bit = static_cast<std::uint8_t>(more % 8);
    // placeOnly merely tests the names, so a record whose names cannot be read is refused here as
    // in the full decoding, without building any text.
    if ((flags & kNames) && placeOnly) {
        if (!namesReadable(name)) return false;
    } else if (flags & kNames) {
        info.names.clear();
        if (!localizedNames(name, info.names)) return false;
        info.name = info.names.get(languageId());
        // The result orders compare the key text.
        info.read.keyText = info.name;
    }
    const std::uint32_t type = recordTable(5).decode(r);
    // Tested before typeCode is set, so a named point leaves the caller's type code as it was,
    // though its names are already filled in.
    if (type == kNamedPoint) return false;
    info.kind = 0;
    info.typeCode = static_cast<std::uint16_t>(type);
    // Compared for equality, not as bits: 0x06 or 0 goes on to the position, while 2 and 3 end
    // here.
    if (flags == 2 || flags == 3) return true;

    if (flags & kMapFlagByte) info.read.detail.mapFlagByte = typeRecords().size() > 8 ? typeRecords()[8] : 0;
    info.read.flags &= ~ObjectInfo::ReadState::kOwnName;
    decodePoint(info.position, r);
    info.brandName = os::String();
    if (flags & kBounds) {
        info.read.boundsCorner = info.position;
        info.read.hasBounds = true;
    }
    if (hasTable30Section()) {
        std::int32_t index = -1;
        const os::String* text = nullptr;
        readCategory(r, index, text);
        // An index of -1, no category, is stored as 65535 in the 16-bit field.
        info.brandNumber = static_cast<std::uint16_t>(index);
        if (!placeOnly) info.brandName = *text;
    }

    bool addressProduced = false;
    // Without a directory the presence bit is not read at all; the && must keep this order or the
    // following fields shift by one bit.
    if (directoryPresent() && r.read(1) == 1) {
        if (flagBit17() && flagBit20() && typeRecordCount() == 1) r.skip(1);
        // All four references are decoded before anything is looked up, because the additional
        // information begins right behind them. A reference of 0 means none.
        const std::uint32_t a = recordTable(12).decode(r);
        const std::uint32_t b = recordTable(13).decode(r);
        const std::uint32_t c = recordTable(14).decode(r);
        const std::uint32_t d = recordTable(15).decode(r);
        AddressDirectory* directory = this->directory();
        if (directory != nullptr) {
            if ((flags & kAddressText) && a != 0) {
                directory->addressLine(static_cast<std::int32_t>(a), info.read.addressText, true);
                addressProduced = !info.read.addressText.isEmpty();
            }
            // The references b and d are lowered by 1 for their lookups, while a and c are passed
            // as they stand.
            if ((flags & kSecondText) && b != 0)
                info.read.detail.secondText = directory->subAreaName(static_cast<std::int32_t>(b - 1));
            if ((flags & kThirdText) && c != 0) {
                AddressRecord record;
                if (directory->readRecord(5, AddressDirectory::kAnyParent, static_cast<std::int32_t>(c),
                                          record, 0))
                    info.read.detail.thirdText = record.name;
            }
            if ((flags & kFourthText) && d != 0) {
                std::uint16_t language = 0xFFFF;
                info.read.detail.fourthText =
                    directory->extraName(static_cast<std::int32_t>(d - 1), language);
                info.read.detail.fourthLanguage = language;
            }
        }
    }
    info.read.groupedWithAddress = addressProduced && ObjectType::isGroupedCode(type);

    if (flagBit18()) {
        // Taken before the length is decoded, because readContacts starts here and decodes the
        // length again.
        const std::uint64_t at = bitAt(r);
        const std::uint32_t length = recordTable(16).decode(r);
        if (length == 0) {
            info.read.additionalInfo = {};
        } else {
            info.read.additionalInfo.byte = static_cast<std::uint32_t>(at / 8);
            info.read.additionalInfo.bit = static_cast<std::uint8_t>(at % 8);
            // The length counts bits. Skipping them brings the reader to the end of the record,
            // which kRecordEnd needs.
            r.skip(length);
        }
    }

    info.read.recordEnd = 0;
    info.read.recordsAreaEnd = 0;
    if (flags & kRecordEnd) {
        // Rounded up, since the next record starts on a whole byte: bit 803 gives byte 101.
        const std::uint64_t end = (bitAt(r) + 7) / 8;
        const std::uint64_t areaEnd = std::uint64_t{objectIdBase()} + dataSize_;
        // For the last record of the area end equals areaEnd, so both fields stay 0 and
        // readNamedPoints finds nothing to read.
        if (end < areaEnd && areaEnd <= std::numeric_limits<std::uint32_t>::max()) {
            info.read.recordEnd = static_cast<std::uint32_t>(end);
            info.read.recordsAreaEnd = static_cast<std::uint32_t>(areaEnd);
        }
    }
    return true;
}

// The caller owns the result. Null means no contacts: either decodeRecord stored no position or
// the block's length is 0.
os::StringMap* ClassicVectorMap::readContacts(const ObjectInfo& info) {
    if (info.read.additionalInfo.byte == 0) return nullptr;
    os::BitReader r = readerAt(info.read.additionalInfo.byte, u"contact block outside the file");
    r.skip(info.read.additionalInfo.bit);
    const std::uint32_t length = recordTable(16).decode(r);
    if (length == 0) return nullptr;
    return readContactTexts(r, length);
}

// Reads the records behind the decoded one until an ordinary type code or the end of the area.
// Points and names are appended in pairs, so equal indexes belong together. The info must have
// been decoded with kRecordEnd; otherwise both limits are 0 and the loop does not start.
void ClassicVectorMap::readNamedPoints(const ObjectInfo& info, std::vector<os::Point>& points,
                                       std::vector<os::String>& names) {
    std::uint64_t position = info.read.recordEnd;
    while (position < info.read.recordsAreaEnd) {
        os::BitReader r = readerAt(position, u"named point outside the file");
        const std::int32_t ref = readNameRefs(r, referenceFlag(), nullptr);
        if (recordTable(5).decode(r) != kNamedPoint) break;
        os::Point point;
        decodePoint(point, r);
        const std::uint64_t next = (bitAt(r) + 7) / 8;
        os::String name;
        nameText(ref, name, nullptr);
        points.push_back(point);
        names.push_back(std::move(name));
        position = next;
    }
}

bool ClassicVectorMap::resolveObjectInfo(FoundObject& found) {
    // Decoded in place: a search resolves every record it reaches, and a
    // copy of the record's texts would cost as much as the decoding.
    ObjectInfo& record = FoundObject::recordToFill(found);
    ObjectInfo* item = &record;
    // Three states matter: a resolved object is decoded into a fresh record, a placed one with
    // pending texts is completed in its own record, and any other has its record emptied first.
    const bool resolved = found.isResolved();
    std::unique_ptr<ObjectInfo> fresh;
    // A pooled object keeps the record of its previous use: what this
    // record does not have must not show through.
    if (!resolved && !found.textsPending()) record = ObjectInfo{};
    if (resolved) {
        // Resolved again: the record it holds stays until the new one is read.
        fresh = std::make_unique<ObjectInfo>();
        item = fresh.get();
    }
    try {
        // All flags are set, including kRecordEnd, on which readNamedPoints depends further down.
        if (!decodeObjects(found.objectIndex, *item, os::Point(), 0, 0xFFFFFFFFu)) {
            if (!resolved) record = ObjectInfo{};
            return false;
        }
    } catch (...) {
        if (!resolved) record = ObjectInfo{};
        throw;
    }
    FoundObject::setInfo(found, *item);
    const std::uint32_t wanted = found.partsMask();
    // Without any wanted part no extras are created and the handle is not touched.
    if (!(wanted & (FoundObject::kWantContacts | FoundObject::kWantPoints | FoundObject::kWantNamedPoints)))
        return true;
    auto extras = std::make_unique<ObjectInfoExtras>();
    if (wanted & FoundObject::kWantContacts)
        extras->setContacts(std::unique_ptr<os::StringMap>(readContacts(*item)));
    if (wanted & FoundObject::kWantNamedPoints) {
        std::vector<os::Point> points;
        std::vector<os::String> names;
        readNamedPoints(*item, points, names);
        extras->setNamesAndPoints(std::make_unique<ObjectPointList>(std::move(points), std::move(names)));
    }
    // Point data (0x1000) the classic records do not have: the extras stay
    // without it.
    FoundObject::setHandle(found, extras.release());
    return true;
}

// The quick half of a resolution: type, position and category number without the texts. The
// pending mark is set only on success, and completeFoundObject later fills in the rest. On failure
// the record is left empty.
bool ClassicVectorMap::placeFoundObject(FoundObject& found) {
    ObjectInfo& record = FoundObject::recordToFill(found);
    record = ObjectInfo{};
    try {
        if (!decodeRecord(found.objectIndex, record, 0xFFFFFFFFu, true)) {
            record = ObjectInfo{};
            return false;
        }
    } catch (...) {
        record = ObjectInfo{};
        throw;
    }
    FoundObject::setTextsPending(found, true);
    return true;
}

// Does nothing unless placeFoundObject left texts pending, so it can be called repeatedly. An
// object resolved in the meantime only loses the mark.
void ClassicVectorMap::completeFoundObject(FoundObject& found) {
    if (!found.textsPending()) return;
    // A resolution that throws leaves the texts pending for the next try.
    if (!found.isResolved()) resolveObjectInfo(found);
    FoundObject::setTextsPending(found, false);
}

// Visits the records by id and enters each one that has a second reference into the categories.
// Each record is located afresh through recordOffset, so the loop can leave a record half read.
void ClassicVectorMap::enumerateAddressRefs(CategoryTable& categories) {
    AddressDirectory* directory = this->directory();
    const std::uint32_t count = getObjectCount();
    for (std::uint32_t id = 0; id < count; ++id) {
        os::BitReader r = readerAt(recordOffset(id) + objectIdBase(), u"object record outside the file");
        skipNameRef(r);
        const std::uint32_t type = recordTable(5).decode(r);
        os::Point point;
        decodePoint(point, r);
        if (hasTable30Section()) recordTable(30).decode(r);
        // Unlike decoding, the presence bit is read whether or not the map
        // has a directory, and the extra bit ignores the type record count.
        if (r.read(1) == 0) continue;
        if (flagBit17() && flagBit20()) r.skip(1);
        const std::uint32_t a = recordTable(12).decode(r);
        const std::uint32_t b = recordTable(13).decode(r);
        if (b == 0) continue;
        const std::uint32_t c = recordTable(14).decode(r);
        std::uint32_t u = 0;
        std::int32_t v = -1;
        if (directory != nullptr) {
            // Raised by 1 so that 0 can stand for none: a parent number of -1 gives u = 0, and v
            // then stays -1.
            if (a != 0)
                u = static_cast<std::uint32_t>(directory->parentNumber(4, static_cast<std::int32_t>(a)) + 1);
            if (u != 0) v = directory->parentNumber(3, static_cast<std::int32_t>(u - 1));
        }
        categories.addObject(0, static_cast<std::uint16_t>(type),
                             os::Rect(point.x, point.y, point.x, point.y), CategoryReferences{b, v, u, a, c});
    }
}

// The flag carries the additional index to be filled; a flag that yields no index is ignored.
void ClassicVectorMap::invoke(std::int32_t, std::intptr_t flag) {
    if (AdditionalIndex* index = AdditionalIndex::fromFlag(flag)) enumerateAddressRefs(index->categories());
}

// Two references in fixed order: the first gives the plain name, the second the names by language.
// The names are cleared because TypeTableSectionReader reuses one entry for the whole table.
void ClassicVectorMap::readTypeEntry(TypeTableEntry& entry, os::BitReader& reader, std::uint16_t number) {
    nameText(readNameRef(reader), entry.name, nullptr);
    entry.names.clear();
    localizedNames(readNameRef(reader), entry.names);
    entry.number = number;
}

// Reads the table once and keeps it; later calls return the same pointer, still owned by the map.
// It is stored only when complete, so a throw leaves nothing half filled behind.
TypeTable* ClassicVectorMap::getTypeTable() {
    if (typeTable_) return typeTable_.get();
    const std::uint32_t section = headerWord(104);
    if (section == 0) return nullptr;
    // A stream of its own: the table is read on first use, in the middle
    // of a record read through the second stream.
    if (!streamSource() || section >= streamSource()->size()) throwDamaged(u"type table outside the file");
    std::unique_ptr<os::InputStream> stream(streamSource()->openStream(section, 0));
    if (!stream) throwDamaged(u"type table outside the file");
    os::BitReader r = os::BitReader::BitReaderAt(*stream, 0, 0);
    if (bitsLeft(r) < 16) throwDamaged(u"type table outside the file");
    const std::uint32_t count = r.read(16);
    // Two bits an entry at the least.
    if (bitsLeft(r) < std::uint64_t{count} * 2) throwDamaged(u"type table past the end of the file");
    auto table = std::make_unique<TypeTable>();
    table->entries.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        readTypeEntry(table->entries[i], r, static_cast<std::uint16_t>(i + 1));
    typeTable_ = std::move(table);
    return typeTable_.get();
}

// The caller owns the reader. Unlike getTypeTable, it answers null for a section too short for its
// count, and also for a count of 0.
TypeTableReader* ClassicVectorMap::createTypeTable() {
    const std::uint32_t section = headerWord(104);
    if (section == 0 || !streamSource()) return nullptr;
    std::unique_ptr<os::InputStream> stream(streamSource()->openStream(section, 0));
    if (!stream || stream->size() < 2) return nullptr;
    os::BitReader r = os::BitReader::BitReaderAt(*stream, 0, 0);
    const std::uint32_t count = r.read(16);
    if (count == 0) return nullptr;
    return new TypeTableSectionReader(*this, std::move(stream), count);
}

TypeCursor* ClassicVectorMap::createTypeCursor() { return kindIndex().createCursor(); }

// The base supplies source and offset, but the kind is set to 0 whatever the caller or the base
// put there.
os::StreamSource* ClassicVectorMap::locateKindIndex(std::int32_t& offset, std::int32_t& kind) {
    os::StreamSource* source = VectorMapBase::locateKindIndex(offset, kind);
    kind = 0;
    return source;
}

}  // namespace map
