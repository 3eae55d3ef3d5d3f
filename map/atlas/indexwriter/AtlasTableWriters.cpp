/*
 * Writes two tables of an atlas index at the stream's current position. For the file table, an
 * entry's stored name is looked up in the name store, its size, check value and date are gathered
 * from disk and map header, and the record goes out encoded at a fixed size. The same records feed
 * a running stamp, which the caller gets back through the state. The sub-atlas table is a count
 * followed by entries of varying length, so it has to be read from front to back. Both writers can
 * throw midway, and bytes written by then stay in the stream.
 */
#include "map/atlas/indexwriter/AtlasTableWriters.h"

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasFileRecord.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/AtlasMapEntry.h"
#include "map/atlas/IndexTextTables.h"
#include "map/atlas/SubAtlasIndex.h"

namespace map {

namespace {

// A container's first part (behind a 12- or 24-byte header) is its own
// index or its only map: the file itself is what changes.
bool isFirstPart(std::uint32_t offset) { return offset == 12 || offset == 24; }

// A vector map's header names its release; a drawing map's or a texture's
// does not change with its content, so those are known by their last-write
// time and, when that moves, by the sum of their bytes.
AtlasFileRecord fileRecord(const AtlasMapEntry& entry, std::uint32_t nameOffset) {
    const os::Path path(entry.file());
    const os::String extension = path.extension();
    const bool vectorMap = isVectorMapExtension(extension);
    const bool container = isContainerExtension(extension);
    const MapFileHeader& header = entry.header();

    AtlasFileRecord r;
    r.nameOffset = nameOffset;
    r.mapOffset = entry.offset();
    r.fileSize = static_cast<std::uint32_t>(os::File::size(path));
    if (isKnownByIdentity(entry.file())) {
        r.checkKind = AtlasFileRecord::kIdentityCheck;
        r.checkValue = header.identity();
    } else {
        r.checkKind = AtlasFileRecord::kWordSumCheck;
        // The sum covers the whole file, not just the map at the entry's offset.
        r.checkValue = fileWordSum(entry.file());
    }
    // In a container the offset decides: a map at 500 keeps its own release date, while one at 24
    // takes the file's last-write time. A release date has no time of day, so hour, minute and
    // second keep the record's defaults on this branch.
    if (vectorMap || (container && !isFirstPart(entry.offset()))) {
        r.year = header.releaseYear();
        r.month = header.releaseMonth();
        r.day = header.releaseDay();
    } else {
        const os::DateTime written = os::File::modificationTime(path);
        r.year = static_cast<std::uint16_t>(written.year);
        r.month = static_cast<std::uint8_t>(written.month);
        r.day = static_cast<std::uint8_t>(written.day);
        r.hour = static_cast<std::uint8_t>(written.hour);
        r.minute = static_cast<std::uint8_t>(written.minute);
        r.second = static_cast<std::uint8_t>(written.second);
    }
    return r;
}

// Guards the narrowing casts below: 0xFFFF passes, 0x10000 throws with `what` as its text. The
// 64-bit parameter takes sizes without cutting them before the comparison.
void checkU16(std::uint64_t value, const char16_t* what) {
    if (value > 0xFFFF) throw CreateAtlasException(what, 0);
}

}  // namespace

void writeFileTable(os::OutputStream& stream, FileTableState& state, const NameStoreBuilder& names,
                    const MapNameSettings& settings, const std::vector<AtlasMapEntry>& entries) {
    // The stamp starts from the version, so the caller has to set that before the call.
    IndexStampBuilder stamp(state.version);
    state.recordCount = 0;
    for (const AtlasMapEntry& entry : entries) {
        // The lookup succeeds if the name was added in the form these settings produce; a store
        // filled with full paths does not know the relative ones.
        const std::int32_t nameOffset = names.offsetOf(storedMapName(settings, entry.file()));
        if (nameOffset < 0) throw CreateAtlasException(u"File table: a map name is not in the name store", 0);
        const AtlasFileRecord record = fileRecord(entry, static_cast<std::uint32_t>(nameOffset));
        std::uint8_t bytes[kAtlasFileRecordSize];
        encodeFileRecord(record, bytes);
        os::OutputStream::writeAll(stream, bytes, kAtlasFileRecordSize);
        stamp.add(record);
        ++state.recordCount;
    }
    // Set after the last record, so an exception above leaves the former stamp beside a partial
    // record count.
    state.stamp = stamp.value();
}

void writeSubAtlasTable(os::OutputStream& stream, const MapNameSettings& settings,
                        const std::vector<SubAtlasRecord>& subAtlases) {
    checkU16(subAtlases.size(), u"Sub-atlas table: too many sub-atlases");
    os::DataWriter out(stream);
    out.writeU16(static_cast<std::uint16_t>(subAtlases.size()));
    for (const SubAtlasRecord& sub : subAtlases) {
        // An index offset of 0 marks an index file of its own: `\Atlas\Europe\Index.078.yti` is
        // stored as `Europe`, while `\Atlas\Sub\pack.ym7` with offset 24 keeps its file name.
        const os::Path place = sub.indexOffset != 0 ? os::Path(sub.path) : os::Path(sub.path).parent();
        out.writeChars(storedMapName(settings, place.text()), 0, os::String::npos);
        // No length is written for the name, so this zero byte is what ends it.
        out.writeRepeated(0, 1);
        checkU16(sub.header.fileRecordCount, u"Sub-atlas table: too many files in a sub-atlas");
        checkU16(sub.mapNumbers.size(), u"Sub-atlas table: too many maps in a sub-atlas");
        out.writeU32(sub.indexOffset);
        out.writeU16(static_cast<std::uint16_t>(sub.header.fileRecordCount));
        out.writeU16(static_cast<std::uint16_t>(sub.mapNumbers.size()));
        std::vector<std::uint8_t> numbers;
        numbers.reserve(2 * sub.mapNumbers.size());
        // Low byte first: map number 7 becomes 07 00.
        for (std::uint16_t number : sub.mapNumbers) {
            numbers.push_back(static_cast<std::uint8_t>(number));
            numbers.push_back(static_cast<std::uint8_t>(number >> 8));
        }
        if (!numbers.empty()) out.writeBytes(numbers.data(), static_cast<std::uint32_t>(numbers.size()));
        out.writeU32(sub.header.nameSearchData);
        out.writeU32(sub.header.nameSearchExtra);
        out.writeU32(sub.header.attributeTable);
        out.writeU32(static_cast<std::uint32_t>(sub.attributeWord));
    }
}

}  // namespace map
