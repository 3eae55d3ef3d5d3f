/*
 * Opens a vector map and decodes what its other readers share: header fields, texts, prefix code
 * tables, type records and the address directory. State comes either from open, which parses the
 * file, or from adoptContent, which takes over values parsed elsewhere; load adds further tables
 * later. Texts run from a reference through the string cache, then strings_ for the position and
 * code table, then the decoder on a stream of their own. loadedMask_ records which tables have
 * been dealt with and gates both table() and the text readers. Ranges taken from the file are
 * checked against its size before use, and a bad one ends in throwDamaged.
 */
#include "map/formats/VectorMapBase.h"

#include <cstring>
#include <memory>
#include <utility>

#include "base/collections/StringMap.h"
#include "base/geometry/FixedTrig.h"
#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Geo.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/PoiContactKeys.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

namespace {

constexpr std::int32_t kFromStart = 1;

// Table ids in the order of the decoding-table stream and their slots.
constexpr std::uint32_t kLongTableList[] = {1, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 30};
// The same sequence without 12 to 15. The tables follow one another without an index, so walking
// the wrong list would misread whatever comes after table 10.
constexpr std::uint32_t kShortTableList[] = {1, 3, 5, 6, 7, 8, 9, 10, 16, 30};

// Ids 6 to 10 get -1: their tables are passed over in the stream but not kept. Slots 0 and 1 must
// stay with ids 1 and 3, because openStrings hands those two to the strings by slot.
int tableSlot(std::uint32_t id) {
    switch (id) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 5:
        return 2;
    case 30:
        return 3;
    case 12:
        return 4;
    case 13:
        return 5;
    case 14:
        return 6;
    case 15:
        return 7;
    case 16:
        return 8;
    default:
        return -1;
    }
}

// These four use the "or fixed" form of a table and are in the stream only when the map has an
// address directory.
bool isDirectoryTable(std::uint32_t id) { return id >= 12 && id <= 15; }

// Little-endian, so the bytes 78 56 34 12 give 0x12345678. The widening before the shifts keeps a
// top byte of 0x80 or more out of the sign bit of int. The caller must have four bytes at offset.
std::uint32_t wordAt(const std::uint8_t* bytes, std::size_t offset) {
    return bytes[offset] | (std::uint32_t{bytes[offset + 1]} << 8) |
           (std::uint32_t{bytes[offset + 2]} << 16) | (std::uint32_t{bytes[offset + 3]} << 24);
}

std::uint8_t bit(std::uint32_t word, int n) { return static_cast<std::uint8_t>((word >> n) & 1); }

class VectorMapInfoReader final : public MapInfoReader {
public:
    explicit VectorMapInfoReader(VectorMapBase& map) : map_(map) {}

    bool isValid() override { return true; }

    // Writes just the fields asked for, except modelLayerFlag, which is set on each successful
    // call; the rest of out keeps its old values. There is one entry, number 0; for another number
    // out is untouched.
    bool fill(std::int32_t flag, MapInfo& out, std::uint32_t requestFlags) override {
        if (flag != 0) return false;
        const MapFileHeader& header = map_.header();
        if (requestFlags & MapInfo::kDate) {
            out.year = header.releaseYear();
            out.month = header.releaseMonth();
            out.day = header.releaseDay();
        }
        if (requestFlags & MapInfo::kPath) {
            out.path = map_.path();
            out.offset = map_.offset();
        }
        if (requestFlags & MapInfo::kStamp) out.stamp = map_.getStamp();
        if (requestFlags & MapInfo::kRoutingFlag) out.routingFlag = header.isRoutingMap() ? 1 : 0;
        if (requestFlags & MapInfo::kShortTableList) out.shortTableListFlag = header.flag24() ? 1 : 0;
        if (requestFlags & MapInfo::kBounds) out.bounds = map_.bounds();
        if (requestFlags & MapInfo::kLevels) {
            out.levelValue = header.levelValueA();
            out.secondLevelValue = header.levelValueB();
        }
        out.modelLayerFlag = map_.hasModelLayer() ? 1 : 0;
        return true;
    }

    // Measures to the nearest point of the bounds, so a point inside is at distance 0. -1 means
    // out of reach: with a limit of 0.5, a distance of 0.7 comes back as -1.
    float distanceTo(std::int32_t flag, const os::Point& point, float limit) override {
        if (flag != 0) return -1.0f;
        MapInfo info;
        fill(0, info, MapInfo::kBounds);
        const os::Point inside = info.bounds.clampPoint(point);
        const float distance =
            os::geo::distanceDegrees(static_cast<float>(os::geo::unitsToDegrees(point.x)),
                                     static_cast<float>(os::geo::unitsToDegrees(point.y)),
                                     static_cast<float>(os::geo::unitsToDegrees(inside.x)),
                                     static_cast<float>(os::geo::unitsToDegrees(inside.y)));
        return distance <= limit ? distance : -1.0f;
    }

private:
    VectorMapBase& map_;
};

}  // namespace

// The map's entry in the memory-pressure registry: a release empties the
// string cache.  Its class bits are what setCacheCapacity asked for.
class VectorMapBase::Holder final : public os::CacheBase {
public:
    explicit Holder(VectorMapBase& map) : os::CacheBase(0), map_(map) {}
    std::uint32_t release(std::uint32_t bytes) override { return map_.releaseStrings(bytes); }

private:
    VectorMapBase& map_;
};

VectorMapBase::VectorMapBase(MapFileLocation& location, std::uint8_t keepKindIndexOpen)
    : Map(location),
      strings_(os::RefPtr<MapStrings>::adopt(new MapStrings)),
      keepKindIndexOpen_(keepKindIndexOpen) {
    // The cache exists before the entry is registered: from then on a
    // release on another thread may reach it at any moment.
    auto holder = std::make_unique<Holder>(*this);
    stringCache_ = std::make_unique<MapStringCache>(*holder);
    try {
        holder_ = os::MemoryPressure::instance().addHolder(holder.get());
    } catch (...) {
        // The cache was built on the holder, and during unwinding the local holder would die
        // before this member, so the cache has to go first.
        stringCache_.reset();
        throw;
    }
    // Given up only now that the registry has the entry; had addHolder thrown, the unique_ptr
    // would still have freed it.
    static_cast<void>(holder.release());
}

VectorMapBase::~VectorMapBase() {
    // Built on this map and its main stream, so it goes while both are still whole.
    directory_.reset();
    typeRecords_.clear();
    stringStream_.reset();
    indexStream_.reset();
    // Out of the registry first, so that no release reaches a cache that is
    // going away.
    os::MemoryPressure::instance().remove(holder_);
    stringCache_.reset();
    strings_ = nullptr;
}

void VectorMapBase::invoke(std::int32_t, std::intptr_t) {}

// The number of bytes asked for plays no part: the cache is emptied as a whole, and the result is
// what that reports.
std::uint32_t VectorMapBase::releaseStrings(std::uint32_t) {
    return stringCache_ ? stringCache_->releaseMemory() : 0;
}

const PrefixCodeTable* VectorMapBase::table(std::uint32_t id) const {
    const int slot = tableSlot(id);
    // The slot test comes first and bounds the shift as well: an id with a slot is at most 30.
    if (slot < 0 || !(loadedMask_ & (1u << id))) return nullptr;
    // The mask also takes ids that the stream of this map does not hold
    // (12 to 15 with the short list, 16 or 30 without their sections):
    // those tables were never read and must not be handed out.
    const PrefixCodeTable& found = tables_[static_cast<std::size_t>(slot)];
    return found.isLoaded() ? &found : nullptr;
}

std::uint64_t VectorMapBase::fileSize() { return stream()->size(); }

void VectorMapBase::readExactly(std::uint64_t offset, void* buffer, std::uint32_t count,
                                const char16_t* what) {
    // Subtracting after the first test avoids a sum that could overflow. With a file of 1000
    // bytes, offset 990 and count 32, 10 bytes are left and the read is refused.
    if (offset > fileSize() || fileSize() - offset < count) throwDamaged(what);
    stream()->seek(static_cast<std::int64_t>(offset), kFromStart);
    if (stream()->read(buffer, count) != count) throwDamaged(what);
}

// Answers false when a stream cannot be had, no text language can be selected or a table does not
// decode; data outside the file throws. Either way the fields set up to that point keep their new
// values, so a map whose open failed must not be used. The order of the steps is binding, as later
// ones use flags and positions that earlier ones set.
bool VectorMapBase::open(std::uint32_t loadFlags) {
    // A directory of an earlier open would read the old stream.
    directory_.reset();
    if (!streamSource()) return false;
    // Texts get a stream of their own, so that decoding one does not move the main stream under a
    // reader that is still working through references there.
    stringStream_.reset(streamSource()->openStream(0, 0));
    indexStream_.reset(streamSource()->openStream(0, 0));
    // A source may answer null instead of throwing; every reader below
    // needs all three streams.
    if (!stream() || !stringStream_ || !indexStream_) return false;

    // The detectors have judged the header already; here it only has to
    // come whole.
    if (fileSize() < kHeaderBytes) throwDamaged(u"map header past the end of the file");
    stream()->seek(0, kFromStart);
    header_.read(*stream());
    if (header_.bytesRead() != kHeaderBytes) throwDamaged(u"map header past the end of the file");
    stamp_ = header_.identity();
    const std::uint32_t flags = header_.flagWord();
    flag17_ = bit(flags, 17);
    flag18_ = bit(flags, 18);
    flag20_ = bit(flags, 20);
    flag21_ = header_.isRoutingMap() ? 1 : 0;
    flag22_ = bit(flags, 22);
    shortTableList_ = header_.flag24() ? 1 : 0;
    flag25_ = header_.graphFlag() ? 1 : 0;
    flag26_ = bit(flags, 26);
    flag27_ = header_.hasFirstLayoutFlag() ? 1 : 0;
    setBounds(header_.bounds());
    table30Word_ = static_cast<std::int32_t>(headerWord(104));
    table30Second_ = 0;

    // Indexed by file offset: the extension lies at 208 to 495.
    std::array<std::uint8_t, kExtendedHeaderBytes> work{};
    // Below kHeaderBytes the array stays zero; words from that range have to come from header_ or
    // headerWord instead.
    readExactly(kHeaderBytes, work.data() + kHeaderBytes, kExtendedHeaderBytes - kHeaderBytes,
                u"map header extension past the end of the file");
    namesFlag_ = (header_.optionWord() & 1) ? 0 : 1;
    tablePosition_ = wordAt(work.data(), 256);
    additionalBase_ = wordAt(work.data(), 252);

    // The decoding tables are still unread here. The strings receive the addresses of their slots,
    // which loadTables fills further down; until then readString refuses to decode.
    if (!openStrings(header_.dataOffset() == 0)) return false;

    const std::uint32_t directory = wordAt(work.data(), 240);
    // This flag and tableEncoding_ must be set before loadTables: the flag decides whether tables
    // 12 to 15 are expected in the stream, and the encoding how a table is parsed.
    directoryPresent_ = directory != 0 ? 1 : 0;
    tableEncoding_ = work[281];
    typeRecordCount_ = wordAt(work.data(), 220);
    readTypeRecords(wordAt(work.data(), 216), typeRecordCount_);

    if (directory != 0)
        readExactly(directory, addressDirectory_.data(), 64, u"address directory outside the file");
    else
        addressDirectory_.fill(0);

    objectIdBase_ = wordAt(work.data(), 268);
    std::memcpy(extensionBlock_.data(), work.data() + 320, extensionBlock_.size());

    // With base 0 this reads the first header bytes; nobody uses them then.
    readExactly(additionalBase_, additionalSections_.data(), 32, u"additional sections outside the file");

    // tablesToLoad leaves out what the mask already holds, so a second open without this reset
    // would go on decoding with the tables of the earlier file.
    loadedMask_ = 0;
    if (!loadTables(tablesToLoad(loadFlags))) return false;

    requestedFlags_ = loadFlags;
    const os::Rect& b = bounds();
    // The sum is taken in 64 bits because two large coordinates of the same sign can exceed 32
    // bits, while their mean fits again.
    middleCosine_ = os::fixedCos(static_cast<std::int32_t>((std::int64_t{b.y0} + b.y1) / 2));
    stringCache_->ensureBuckets();
    // Its tables are checked against the file here: a damaged directory
    // fails the open instead of every later address lookup.  A map without
    // one still gets the empty directory, which answers its address objects
    // that nothing is there.
    if (stream()) directory_ = std::make_unique<AddressDirectory>(*this, *stream());
    return true;
}

namespace {

// The kinds the address directory answers for; objects of other kinds go to the general Map code.
bool isAddressKind(std::uint8_t kind) { return kind <= MapObject::kStreet || kind == MapObject::kSubArea; }

}  // namespace

// The main stream is not touched here. The directory goes with the others because it was built on
// that stream and the old content.
void VectorMapBase::closeStreams() {
    directory_.reset();
    stringStream_.reset();
    indexStream_.reset();
}

// Takes content parsed elsewhere in place of reading header, records and directory from the file.
// It neither opens the strings nor loads tables nor builds the directory: until
// buildAddressDirectory runs, address objects fall back to the Map code.
bool VectorMapBase::adoptContent(const MapFileHeader& header, const AdoptedContent& content) {
    closeStreams();
    if (!streamSource()) return false;
    stringStream_.reset(streamSource()->openStream(0, 0));
    indexStream_.reset(streamSource()->openStream(0, 0));
    if (!stream() || !stringStream_ || !indexStream_) return false;

    header_ = header;
    stamp_ = header_.identity();
    namesFlag_ = (header_.optionWord() & 1) ? 0 : 1;
    flag26_ = bit(header_.flagWord(), 26);
    // Set whatever the header says: adopted content counts as a routing map, and hasRoutingGraph
    // answers by this flag.
    flag21_ = 1;
    shortTableList_ = content.flag24 ? 1 : 0;
    flag25_ = content.graphFlag ? 1 : 0;
    objectIdBase_ = 0;
    extensionBlock_.fill(0);
    tableEncoding_ = content.tableEncoding;
    typeRecords_ = content.typeRecords;
    // A record has ten bytes, as in readTypeRecords; the division drops an incomplete one, so 35
    // bytes count as 3.
    typeRecordCount_ = static_cast<std::uint32_t>(typeRecords_.size() / 10);
    addressDirectory_ = content.addressDirectory;
    directoryPresent_ = content.directoryPosition != 0 ? 1 : 0;
    additionalBase_ = content.additionalBase;
    additionalSections_ = content.additionalSections;
    // The cached header belongs to the earlier content; without the reset getAdditionalInfoHeader
    // would keep returning it in place of reading at the new base.
    infoHeaderLoaded_ = false;
    setBounds(content.bounds);
    const os::Rect& b = bounds();
    middleCosine_ = b.isNull() ? 0 : os::fixedCos(static_cast<std::int32_t>((std::int64_t{b.y0} + b.y1) / 2));
    requestedFlags_ = 0;
    return true;
}

// Gives write access to the two text tables: id 3 is slot 1, any other id slot 0.
PrefixCodeTable& VectorMapBase::tableStorage(std::uint32_t id) {
    return tables_[static_cast<std::size_t>(tableSlot(id == 3 ? 3 : 1))];
}

void VectorMapBase::buildAddressDirectory() {
    // Dropped before the new one is built, so that a constructor that throws leaves no directory
    // rather than one for the old content.
    directory_.reset();
    if (stream()) directory_ = std::make_unique<AddressDirectory>(*this, *stream());
}

void VectorMapBase::loadObjectDetails(MapObject& object) {
    if (directory_ && isAddressKind(object.kind))
        directory_->loadObjectDetails(object);
    else
        Map::loadObjectDetails(object);
}

MapObject* VectorMapBase::getObjectOwner(const MapObject& object) {
    if (directory_ && isAddressKind(object.kind)) return directory_->getObjectOwner(object);
    return Map::getObjectOwner(object);
}

// Reads the list of languages, then opens the strings and selects a language. The table's position
// is relative to the string section. A language of 0 in the header means no texts: that succeeds
// with strings_ unopened. False means that none of the candidate languages could be selected.
bool VectorMapBase::openStrings(bool withSecondTable) {
    tableLanguages_.clear();
    const std::uint32_t section = headerWord(80);
    const std::uint32_t languageTable = headerWord(84);

    if (languageTable != 0) {
        // The ids of the language table, read once for the titles and the
        // language list; the list names them even when the map has no texts.
        const std::uint64_t at = std::uint64_t{section} + languageTable;
        // The 6 bytes are the fixed head: 32 bits passed over and a 16-bit count.
        if (at > 0xFFFFFFFFu || at + 6 > fileSize()) throwDamaged(u"string language table outside the file");
        os::BitReader bits = os::BitReader::BitReaderAt(*stream(), static_cast<std::uint32_t>(at), 0);
        bits.skip(32);
        const std::uint32_t count = bits.read(16);
        // 80 bits an entry, but the last one's 64 trailing bits may be absent.
        if (count != 0 && bitsLeft(bits) < std::uint64_t{count - 1} * 80 + 16)
            throwDamaged(u"string language table past the end of the file");
        tableLanguages_.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            tableLanguages_.push_back(static_cast<std::uint16_t>(bits.read(16)));
            if (i + 1 < count) bits.skip(64);
        }
    }

    if (header_.language() == 0) return true;
    if (section >= fileSize()) throwDamaged(u"string section outside the file");
    // Without the second table the strings get null for it and have just table 1 to decode with.
    const PrefixCodeTable* second = withSecondTable ? &tables_[1] : nullptr;
    strings_->open(*streamSource(), section, languageTable, mainLanguage(), &tables_[0], second);
    return selectStringLanguage();
}

bool VectorMapBase::selectStringLanguage() {
    // In order of preference: the language asked for, then English, then the map's main language.
    // The first that can be selected wins.
    const std::uint16_t candidates[] = {languageId(), kEnglish, mainLanguage()};
    for (std::uint16_t language : candidates)
        if (strings_->selectLanguage(language)) return true;
    return false;
}

// Yields a bit mask by table id. Tables 1 and 3 are wanted whatever the flags say, since texts
// need them: on a fresh map, flags of 0 give 0xA. The optional ones depend on the flags and, for
// 12 to 16, on what the header announces. Loaded tables are masked out, so a repeated request
// gives 0.
std::uint32_t VectorMapBase::tablesToLoad(std::uint32_t loadFlags) const {
    std::uint32_t wanted = 0;
    wanted |= 1u << 1;
    wanted |= 1u << 3;
    if (loadFlags & kLoadTable5) wanted |= 1u << 5;
    if ((loadFlags & kLoadDirectoryTables) && directoryPresent_) wanted |= 0xFu << 12;
    if ((loadFlags & kLoadDirectoryTables) && flag18_) wanted |= 1u << 16;
    if (loadFlags & kLoadTable30) wanted |= 1u << 30;
    return wanted & ~loadedMask_;
}

// Walks the tables in file order, because where one starts is known only after the one before it
// has been parsed; unwanted ones are therefore skipped bit by bit. An id whose section this map
// lacks takes no bits and must be passed over without reading.
bool VectorMapBase::loadTables(std::uint32_t wanted) {
    if (wanted == 0) return true;
    if (tablePosition_ >= fileSize()) throwDamaged(u"decoding tables outside the file");
    os::BitReader bits = os::BitReader::BitReaderAt(*stream(), static_cast<std::uint32_t>(tablePosition_), 0);
    const bool withTable30 = hasTable30Section();
    const std::uint32_t* ids = shortTableList_ ? kShortTableList : kLongTableList;
    const std::size_t count = shortTableList_ ? std::size(kShortTableList) : std::size(kLongTableList);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = ids[i];
        if (isDirectoryTable(id) && !directoryPresent_) continue;
        if (id == 16 && !flag18_) continue;
        if (id == 30 && !withTable30) continue;
        if (bitsLeft(bits) == 0) throwDamaged(u"decoding tables past the end of the file");
        // Reading and skipping must use the same form, or the walk would lose its place for the
        // tables that follow.
        const bool orFixed = isDirectoryTable(id);
        const int slot = tableSlot(id);
        if (slot >= 0 && (wanted & (1u << id)) && !(loadedMask_ & (1u << id))) {
            PrefixCodeTable& target = tables_[static_cast<std::size_t>(slot)];
            target.clear();
            const bool read =
                orFixed ? target.readOrFixed(bits, tableEncoding_) : target.read(bits, tableEncoding_);
            // loadedMask_ is still unchanged here, so tables read earlier in this pass count as
            // missing and are read afresh by the next attempt.
            if (!read) return false;
        } else if (orFixed) {
            PrefixCodeTable::skipOrFixed(bits, tableEncoding_);
        } else {
            PrefixCodeTable::skip(bits, tableEncoding_);
        }
        // Tables start on byte boundaries: after one that ends at bit 13, 3 bits are skipped to
        // reach 16.
        if (bits.bitPosition % 8 != 0) bits.skip(8 - bits.bitPosition % 8);
    }
    // Marks the wanted ids that this stream lacks as well, so that load does not walk the tables
    // again for them.
    loadedMask_ |= wanted;
    return true;
}

bool VectorMapBase::load(std::uint32_t loadFlags) {
    // Two shortcuts: no flag that is new, or new flags whose tables are already there. Flags are
    // recorded only after a successful read, so a failed load can be tried again.
    if ((loadFlags & ~requestedFlags_) == 0) return true;
    const std::uint32_t wanted = tablesToLoad(loadFlags);
    if (wanted == 0) return true;
    if (!loadTables(wanted)) return false;
    requestedFlags_ |= loadFlags;
    stringCache_->ensureBuckets();
    return true;
}

void VectorMapBase::setLanguage(std::uint16_t language) {
    Map::setLanguage(language);
    selectStringLanguage();
}

std::int32_t VectorMapBase::readTypeRecords(std::uint32_t offset, std::uint32_t count) {
    // Ten bytes a record, multiplied in 64 bits: a damaged count of 500 million gives 5 billion,
    // which 32 bits would cut to a plausible size. The check against the file comes before the
    // resize for the same reason. With a count of 0 the offset is not looked at.
    const std::uint64_t bytes = std::uint64_t{count} * 10;
    typeRecords_.clear();
    if (bytes == 0) return 0;
    if (offset > fileSize() || fileSize() - offset < bytes) throwDamaged(u"type records outside the file");
    typeRecords_.resize(static_cast<std::size_t>(bytes));
    stream()->seek(offset, kFromStart);
    return static_cast<std::int32_t>(stream()->read(typeRecords_.data(), static_cast<std::uint32_t>(bytes)));
}

// A reference of -1 or kNoLanguage is no error: the answer is true and out stays as it was.
// Otherwise the cache is asked first, and only a text decoded to its end is stored there.
bool VectorMapBase::readString(std::int32_t ref, os::String& out, std::uint16_t language) {
    if (ref == -1 || language == kNoLanguage) return true;
    if (!(loadedMask_ & ((1u << 1) | (1u << 3)))) return false;
    const std::uint32_t reference = static_cast<std::uint32_t>(ref);
    if (stringCache_->find(reference, language, out)) return true;
    std::uint32_t bytePosition = 0;
    std::uint32_t bitOffset = 0;
    const PrefixCodeTable* code = nullptr;
    if (!strings_->locate(ref, language, bytePosition, bitOffset, code) || !code) return false;
    // A table of the string section that was never read cannot decode.
    if (!code->isLoaded()) return false;
    os::BitReader bits = os::BitReader::BitReaderAt(*stringStream_, bytePosition, bitOffset);
    // On a failed decode out keeps what was read. The answer is then true only if that is nothing;
    // a cut-off text gives false and is not cached.
    if (!decodeString(*code, bits, out)) return out.isEmpty();
    stringCache_->store(reference, language, out);
    return true;
}

// Tries the user's language, English and the main language until one gives a text. If none does,
// out is empty and usedLanguage keeps its old value.
void VectorMapBase::nameText(std::int32_t ref, os::String& out, std::uint16_t* usedLanguage) {
    out = os::String();
    if (ref == -1) return;
    const std::uint16_t candidates[] = {languageId(), kEnglish, mainLanguage()};
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        // Neighbours in the list may be equal: with English as the user's language the second
        // attempt would repeat the first.
        if (i > 0 && candidates[i] == candidates[i - 1]) continue;
        if (readString(ref, out, candidates[i]) && !out.isEmpty()) {
            if (usedLanguage) *usedLanguage = candidates[i];
            return;
        }
        // A failed attempt may have left part of a text, which must not pass for the result.
        out = os::String();
    }
}

// Appends to out the text of each language that has one. The main language decides: if its text
// cannot be read the answer is false, and if it is empty nothing is added and the others are not
// tried. A further language that fails is simply left out.
bool VectorMapBase::localizedNames(std::int32_t ref, os::LocalizedNames& out) {
    os::String text;
    if (!readString(ref, text, mainLanguage())) return false;
    if (text.isEmpty()) return true;
    // Objects keep these lists by the hundred thousand: one block about the
    // size needed, and the decoded texts moved in, not copied.  A list the
    // reserve did not foresee still grows as it must; the language table
    // comes from the file, and its size alone must not make every list big.
    constexpr std::uint32_t kReservedLanguages = 8;
    // Starts at 1 for the main language: three table entries, one of them 0xFFFF, reserve 3
    // places, and twenty valid ones reserve 8.
    std::uint32_t languages = 1;
    for (std::uint16_t language : tableLanguages_) {
        if (language != 0xFFFF && languages < kReservedLanguages) ++languages;
    }
    out.reserve(out.size() + languages);
    auto set = [&out](std::uint16_t language, os::String& name) {
        // The first entry of a language stays. The main language is set first, so a table that
        // lists it again does not replace or double it.
        for (const os::LocalizedName& entry : out)
            if (entry.language == language) return;
        out.add(language, std::move(name));
    };
    set(mainLanguage(), text);
    for (std::uint16_t language : tableLanguages_) {
        if (language == 0xFFFF) continue;
        os::String further;
        if (readString(ref, further, language) && !further.isEmpty()) set(language, further);
    }
    return true;
}

// Finds out what readString would answer without building the text. empty means something only
// when the result is true.
bool VectorMapBase::stringReadable(std::int32_t ref, std::uint16_t language, bool& empty) {
    // In step with readString into an empty text.
    empty = true;
    if (ref == -1 || language == kNoLanguage) return true;
    if (!(loadedMask_ & ((1u << 1) | (1u << 3)))) return false;
    const std::uint32_t reference = static_cast<std::uint32_t>(ref);
    if (stringCache_->holds(reference, language, empty)) return true;
    std::uint32_t bytePosition = 0;
    std::uint32_t bitOffset = 0;
    const PrefixCodeTable* code = nullptr;
    if (!strings_->locate(ref, language, bytePosition, bitOffset, code) || !code) return false;
    if (!code->isLoaded()) return false;
    os::BitReader bits = os::BitReader::BitReaderAt(*stringStream_, bytePosition, bitOffset);
    // Negative for a text without an end, 0 for one that ends with no characters, which counts as
    // readable but empty.
    const int ended = skipString(*code, bits);
    // A text without an end is kept as far as it was read: not empty.
    if (ended < 0) return false;
    empty = ended == 0;
    return true;
}

bool VectorMapBase::namesReadable(std::int32_t ref) {
    // In step with localizedNames: the same reads in the same order.
    bool empty = true;
    if (!stringReadable(ref, mainLanguage(), empty)) return false;
    if (empty) return true;
    for (std::uint16_t language : tableLanguages_) {
        if (language == 0xFFFF) continue;
        // The answer is dropped, as localizedNames also passes over a further language it cannot
        // read.
        stringReadable(ref, language, empty);
    }
    return true;
}

// Header words 44 and 48 are name references; 0xFFFFFFFF turns into -1, no name, and leaves its
// list empty. extra is cleared and gets nothing here.
void VectorMapBase::getTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                              os::LocalizedNames& extra) {
    names.clear();
    descriptions.clear();
    extra.clear();
    localizedNames(static_cast<std::int32_t>(headerWord(44)), names);
    localizedNames(static_cast<std::int32_t>(headerWord(48)), descriptions);
}

void VectorMapBase::getLanguages(std::vector<std::uint16_t>& out) {
    out.clear();
    out.push_back(mainLanguage());
    if (headerWord(84) != 0) out.insert(out.end(), tableLanguages_.begin(), tableLanguages_.end());
}

void VectorMapBase::getDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) {
    year = header_.releaseYear();
    month = header_.releaseMonth();
    day = header_.releaseDay();
}

std::uint32_t VectorMapBase::getStamp() { return header_.identity(); }

// The caller owns the reader. It keeps a reference to this map and must not outlive it.
MapInfoReader* VectorMapBase::createInfoReader() { return new VectorMapInfoReader(*this); }

bool VectorMapBase::hasObjectType(std::uint32_t) { return true; }

std::uint32_t VectorMapBase::getHeaderWord268() { return objectIdBase_; }

bool VectorMapBase::hasAdditionalIndexData() {
    // The base has to be tested too: with base 0 open fills the sections with the first header
    // bytes, and their word 16 says nothing about additional data.
    return additionalBase_ != 0 && wordAt(additionalSections_.data(), 16) != 0;
}

bool VectorMapBase::hasRoutingGraph() { return flag21_ != 0; }
bool VectorMapBase::elementHeaderFlag(std::int32_t) { return flag25_ != 0; }
bool VectorMapBase::hasModelContent() { return flag22_ != 0; }
bool VectorMapBase::isModelLayerHidden() { return flag26_ != 0; }
bool VectorMapBase::skipsAtlasLayerPass() { return flag27_ != 0; }

void VectorMapBase::setCacheCapacity(std::int32_t capacity) {
    os::MemoryPressure::holderOf(holder_)->setClassBits(capacity);
}

// The width of a reference comes from the string section, so the strings must have been opened
// before names are read from any data.
std::int32_t VectorMapBase::readNameRef(os::BitReader& reader) {
    return readStringReference(reader, strings_->referenceWidth());
}

std::int32_t VectorMapBase::readNameRefs(os::BitReader& reader, bool withMore, std::uint64_t* more) {
    return readStringReference(reader, strings_->referenceWidth(), withMore, more);
}

// length is in bits. The place of a reference decides its key, so one without text still uses up
// its place: if the second is empty, the third keeps key 2. The length is tested before a
// reference is read, and the reader stays behind the last one read, not at the end of length. The
// caller owns the map returned.
os::StringMap* VectorMapBase::readContactTexts(os::BitReader& reader, std::uint32_t length) {
    constexpr std::uint32_t kContactKinds = 5;
    const auto at = [&reader] {
        return static_cast<std::uint64_t>((reader.basePosition + reader.wordOffset) * 8 + reader.bitPosition);
    };
    auto contacts = std::make_unique<os::StringMap>();
    const std::uint64_t start = at();
    os::String text;
    for (std::uint32_t i = 0; at() - start < length && i < kContactKinds; ++i) {
        nameText(readNameRef(reader), text, nullptr);
        if (!text.isEmpty()) contacts->set(PoiContactKeys::get(static_cast<int>(i)), text);
    }
    return contacts.release();
}

// Must use up the same bits as reading would. A 1 bit announces a value of width - 1 bits, a 0 bit
// none. With width 17, one reference takes 17 bits and a missing one 1 bit; where references can
// be chained, two take 17 + 17 + 1 = 35 bits.
bool VectorMapBase::skipNameRef(os::BitReader& reader) {
    const std::uint32_t width = strings_->referenceWidth();
    const bool further = referenceFlagBit();
    while (true) {
        if (bitsLeft(reader) == 0) throwDamaged(u"name reference past the end of the data");
        if (reader.read(1) == 0) break;
        if (width > 1) reader.skip(width - 1);
        if (!further) break;
    }
    return true;
}

// Appends one list of names for each reference kept. Position 0 means no further names. In this
// form the value comes first and the bit after it tells whether another follows, the reverse of
// skipNameRef.
void VectorMapBase::readObjectCodesAt(std::uint64_t bitPosition, std::vector<os::LocalizedNames>& out) {
    if (bitPosition == 0) return;
    const std::uint32_t width = strings_->referenceWidth();
    if (width == 0) return;
    if (bitPosition / 8 >= fileSize()) throwDamaged(u"further names outside the file");
    os::BitReader bits = os::BitReader::BitReaderAt(*stream(), static_cast<std::uint32_t>(bitPosition / 8),
                                                    static_cast<std::uint32_t>(bitPosition % 8));
    std::int32_t refs[kMaxObjectCodes];
    std::uint32_t stored = 0;
    while (true) {
        // Each round takes width bits, so a chain that does not end stops here at the end of the
        // file. out has not been changed by then.
        if (bitsLeft(bits) < width) throwDamaged(u"further names past the end of the file");
        const std::uint32_t ref = bits.read(width - 1);
        // References beyond kMaxObjectCodes are read to follow the chain but dropped.
        if (stored < kMaxObjectCodes) refs[stored++] = static_cast<std::int32_t>(ref);
        if (bits.read(1) == 0) break;
    }
    const std::size_t first = out.size();
    out.resize(first + stored);
    for (std::uint32_t i = 0; i < stored; ++i) localizedNames(refs[i], out[first + i]);
}

void VectorMapBase::readObjectCodes(const ObjectInfo& item, std::vector<os::LocalizedNames>& out) {
    if (item.read.furtherNames.byte == 0) return;
    // Byte 1000 and bit 5 make position 8005, which is split up again there. 64 bits are needed
    // because bit positions pass 32 bits once a file exceeds 512 MiB.
    readObjectCodesAt(std::uint64_t{item.read.furtherNames.byte} * 8 + item.read.furtherNames.bit, out);
}

// base is written even when the result is null; it is 0 then.
const std::uint8_t* VectorMapBase::getAdditionalSections(std::uint32_t* base) {
    if (base) *base = static_cast<std::uint32_t>(additionalBase_);
    return additionalBase_ != 0 ? additionalSections_.data() : nullptr;
}

// Parsed on first use and kept. Null means that the map has no such data or that the magic does
// not match; neither is remembered, so the next call looks again. Data that runs past the file
// throws.
const AdditionalInfoHeader* VectorMapBase::getAdditionalInfoHeader() {
    if (infoHeaderLoaded_) return &infoHeader_;
    const std::uint32_t word16 = wordAt(additionalSections_.data(), 16);
    if (additionalBase_ == 0 || word16 == 0) return nullptr;
    const std::uint64_t position = additionalBase_ + word16;
    if (position > 0xFFFFFFFFu || position >= fileSize())
        throwDamaged(u"additional information outside the file");
    os::BitReader bits = os::BitReader::BitReaderAt(*stream(), static_cast<std::uint32_t>(position), 0);
    // Magic and the four widths before the offsets.
    if (bitsLeft(bits) < 32 + 20) throwDamaged(u"additional information past the end of the file");
    AdditionalInfoHeader header;
    header.magic = bits.read(32);
    if (header.magic != AdditionalInfoHeader::kMagic) return nullptr;
    header.a = static_cast<std::uint8_t>(bits.read(5));
    header.b = static_cast<std::uint8_t>(bits.read(5));
    // This width is stored only when a is at least 5; otherwise no bits are read for it and n
    // follows directly.
    header.c = header.a >= 5 ? static_cast<std::uint8_t>(bits.read(5)) : 0;
    header.n = static_cast<std::uint8_t>(bits.read(5));
    // Covers the offsets of n bits and 50 bits of widths: with n = 20, 150 bits must be left.
    if (bitsLeft(bits) < 5u * header.n + 50) throwDamaged(u"additional information past the end of the file");
    // Offsets are stored as distances back from the start of this header: at position 5000 a
    // stored 1200 means 3800.
    for (std::uint32_t& offset : header.offsets)
        offset = static_cast<std::uint32_t>(position) - bits.read(header.n);
    for (std::uint8_t& width : header.widths) width = static_cast<std::uint8_t>(bits.read(5));
    // Copied only when complete, so an exception on the way leaves no half-filled header marked as
    // loaded.
    infoHeader_ = header;
    infoHeaderLoaded_ = true;
    return &infoHeader_;
}

}  // namespace map
