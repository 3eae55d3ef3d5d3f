/*
 * Holds the jam levels of road elements per map, sorts levels and speed ratios into jam classes,
 * and saves the levels as pairs of files. A pair is an index file of ascending element ids and a
 * data file with one level byte per id, joined by position and checked against each other on
 * reading. The store lays pending changes and removals over a base, which is the open working copy
 * or else the assigned pair. The file-backed table names its pairs by map number and a generation
 * bit. Its commit writes the generation not in use, reads it back, and only then deletes the old
 * one.
 */
#include "routing/multimap/data/JamTables.h"

#include <algorithm>
#include <cstring>

#include "base/files/File.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"

namespace routing::multimap {

namespace {

// The reader's stream must still hold n bytes: past its end a DataReader
// reads zeros, which would pass for a record.
void requireJamRecordBytes(os::DataReader& reader, std::uint64_t n) {
    os::InputStream& stream = reader.stream();
    const std::int64_t at = stream.tell();
    // The position is compared with the size before the subtraction, which is unsigned: a position
    // past the end would otherwise wrap to a huge remainder and pass.
    const std::uint64_t size = stream.size();
    if (at < 0 || static_cast<std::uint64_t>(at) > size || size - static_cast<std::uint64_t>(at) < n)
        throw os::EOFException();
}

void writeJamByte(os::DataWriter& writer, std::uint8_t byte) { writer.writeBytes(&byte, 1); }

// The cast keeps the bit pattern, so -1 is written as 0xFFFFFFFF and the cast back in the read
// methods gives -1 again.
void writeJamS32(os::DataWriter& writer, std::int32_t value) {
    writer.writeU32(static_cast<std::uint32_t>(value));
}

[[noreturn]] void throwDamagedJamFile(const os::InputStream& stream) {
    throw os::IOException(os::String::format(u"Jam table file is damaged: %ls", stream.name()));
}

// The first size bytes of the stream; fewer throw.
std::vector<std::uint8_t> readJamBytes(os::InputStream& stream, std::uint64_t size) {
    // The size is checked before the buffer is allocated, so a short file cannot cause a large
    // allocation.
    if (stream.size() < size) throwDamagedJamFile(stream);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Reading starts at the front whatever the position was, so the result includes the header and
    // callers must add kHeaderSize to their offsets.
    stream.seek(0, os::kSeekBegin);
    std::uint64_t got = 0;
    while (got < size) {
        const std::uint32_t n = stream.read(bytes.data() + got, static_cast<std::uint32_t>(size - got));
        // One read may deliver fewer bytes than asked for, hence the loop. A read of 0 bytes has
        // to end it, or it would run forever on a file that turns out shorter than its size said.
        if (n == 0) throwDamagedJamFile(stream);
        got += n;
    }
    return bytes;
}

// Low byte first, independent of the machine's byte order: 01 02 00 00 gives 513. The caller must
// make sure that at + 3 lies inside the vector.
std::uint32_t jamFileWord(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// Tag, version and count of a file whose items take itemSize bytes each;
// the file must hold exactly the header and its items.
std::uint32_t readJamFileHeader(os::InputStream& stream, std::uint32_t tag, std::uint32_t itemSize) {
    const std::vector<std::uint8_t> head = readJamBytes(stream, JamLevelFiles::kHeaderSize);
    if (jamFileWord(head, 0) != tag || jamFileWord(head, 4) != JamLevelFiles::kVersion)
        throwDamagedJamFile(stream);
    const std::uint32_t count = jamFileWord(head, 8);
    // The product is taken in 64 bits. With 4-byte items a count of 0x40000000 would come to 0 in
    // 32 bits, and a file holding only a header would pass. Trailing bytes count as damage too.
    if (std::uint64_t{count} * itemSize + JamLevelFiles::kHeaderSize != stream.size())
        throwDamagedJamFile(stream);
    return count;
}

void writeJamFile(const os::Path& path, std::uint32_t tag, std::uint32_t count,
                  const std::vector<std::uint8_t>& items) {
    // The content goes to a neighbouring file with "~" appended, which then replaces the target. A
    // write that breaks off midway therefore leaves the previous file under the real name.
    const os::Path temporary(path.text() + os::String(u"~"));
    {
        // The inner block ends the stream's life before the replace, so the temporary file is no
        // longer held open when it is moved.
        os::FileOutputStream out(temporary, true);
        os::DataWriter writer(out);
        writer.writeU32(tag);
        writer.writeU32(JamLevelFiles::kVersion);
        writer.writeU32(count);
        if (!items.empty()) writer.writeBytes(items.data(), static_cast<std::uint32_t>(items.size()));
        out.close();
    }
    if (!os::File::replace(temporary, path)) {
        os::File::remove(temporary, false);
        throw os::IOException(os::String::format(u"Can't write file: %ls", path.text()));
    }
}

// A file that is not there counts as removed; false means an existing file could not be deleted.
bool removeJamFileIfThere(const os::Path& path) {
    return !os::File::exists(path) || os::File::remove(path, false);
}

[[noreturn]] void throwUnassigned(std::int32_t mapNumber, const os::Path& folder) {
    throw os::IOException(
        os::String::format(u"Can't assign to file for map: %d in %ls", mapNumber, folder.text()));
}

}  // namespace

// Gives the level's factor as a fraction over 128, turned upside down: a table value of 64 yields
// 128/64, that is 2. Levels beyond the table yield 1/1, which changes nothing when multiplied in.
void jamLevelFactor(std::uint32_t level, std::int32_t& numerator, std::int32_t& denominator) {
    if (level < kJamFactorLevels) {
        numerator = 128;
        denominator = kJamSpeedFactors[level];
    } else {
        numerator = 1;
        denominator = 1;
    }
}

// --- MapJamDescriptor ---------------------------------------------------------

void MapJamDescriptor::write(os::DataWriter& writer) const {
    // The field order is the format and must match read(): 2 + 1 + 1 + 4 bytes, four bounds of 4
    // bytes and the flag byte, 25 in all.
    writer.writeU16(code);
    writeJamByte(writer, byteA);
    writeJamByte(writer, byteB);
    writer.writeU32(value);
    writeJamS32(writer, bounds.x0);
    writeJamS32(writer, bounds.y0);
    writeJamS32(writer, bounds.x1);
    writeJamS32(writer, bounds.y1);
    writeJamByte(writer, flag ? 1 : 0);
}

void MapJamDescriptor::read(os::DataReader& reader) {
    // One check up front covers all the reads below, so a short record throws before any field has
    // changed.
    requireJamRecordBytes(reader, kSerializedSize);
    code = reader.readU16();
    byteA = reader.readU8();
    byteB = reader.readU8();
    value = reader.readU32();
    bounds.x0 = static_cast<std::int32_t>(reader.readU32());
    bounds.y0 = static_cast<std::int32_t>(reader.readU32());
    bounds.x1 = static_cast<std::int32_t>(reader.readU32());
    bounds.y1 = static_cast<std::int32_t>(reader.readU32());
    flag = reader.readU8() != 0;
}

// --- ElementLevelTable --------------------------------------------------------

ElementLevelTable::ElementLevelTable(std::vector<Entry> entries) : entries_(std::move(entries)) {
    // The sort must be stable, because the pass below relies on equal elements keeping the order
    // they were given in: (5, 10), (5, 20) ends as (5, 20). The sorted order without duplicates is
    // also what find() needs for its binary search.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    // Of equal elements the last one given stands.
    std::vector<Entry> unique;
    unique.reserve(entries_.size());
    for (const Entry& e : entries_) {
        if (!unique.empty() && unique.back().first == e.first)
            unique.back() = e;
        else
            unique.push_back(e);
    }
    entries_ = std::move(unique);
}

// The level is written only when the element is found; otherwise the caller's value stays.
bool ElementLevelTable::find(std::uint32_t element, std::uint8_t& level) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), element,
                                     [](const Entry& e, std::uint32_t id) { return e.first < id; });
    if (it == entries_.end() || it->first != element) return false;
    level = it->second;
    return true;
}

// --- MapJamTable --------------------------------------------------------------

MapJamTable::MapJamTable() = default;

// Copies the descriptive fields only. The level table and the listener are left out, so a copy
// does not answer from the source's levels or report to its listener.
MapJamTable::MapJamTable(const MapJamTable& other)
    : descriptor_(other.descriptor_),
      mapNumber_(other.mapNumber_),
      thresholds_(other.thresholds_),
      byteA_(other.byteA_),
      byteB_(other.byteB_) {}

MapJamTable::~MapJamTable() = default;

bool MapJamTable::elementLevel(std::uint32_t element, std::uint8_t& level) const {
    return table_ && table_->find(element, level);
}

void MapJamTable::notifyLevel(std::uint32_t element, std::uint8_t level) {
    if (!listener_) return;
    // Closed is singled out first, since classifyLevel() would compare it with the thresholds like
    // an ordinary level and return a class from 0 to 3.
    const std::uint32_t jamClass = level == kJamLevelClosed ? kJamClassClosed : classifyLevel(level);
    listener_->onLevel(mapNumber_, element, jamClass);
}

// The element levels are not part of this record; derived tables store them in their own way.
void MapJamTable::write(os::DataWriter& writer) const {
    descriptor_.write(writer);
    writeJamS32(writer, mapNumber_);
    for (std::uint8_t t : thresholds_) writeJamByte(writer, t);
    writeJamByte(writer, byteA_);
    writeJamByte(writer, byteB_);
}

void MapJamTable::read(os::DataReader& reader) {
    // Checks the whole record, descriptor included, so that the descriptor is not replaced when
    // the fields after it are missing.
    requireJamRecordBytes(reader, kRecordSize);
    descriptor_.read(reader);
    mapNumber_ = static_cast<std::int32_t>(reader.readU32());
    for (std::uint8_t& t : thresholds_) t = reader.readU8();
    byteA_ = reader.readU8();
    byteB_ = reader.readU8();
}

void MapJamTable::setThresholds(std::uint8_t t0, std::uint8_t t1, std::uint8_t t2) {
    thresholds_ = {t0, t1, t2};
}

void MapJamTable::setTable(std::uint8_t a, std::uint8_t b, std::unique_ptr<ElementLevelTable> table) {
    byteA_ = a;
    byteB_ = b;
    table_ = std::move(table);
}

// Each threshold is the highest level of its class. With thresholds 3, 6 and 9, level 3 is class
// 0, level 4 is class 1 and level 10 is class 3. They are expected in ascending order; if the
// second is not above the first, class 1 cannot occur.
std::uint32_t MapJamTable::classifyLevel(std::uint32_t level) const {
    if (level == kJamLevelNone) return kJamClassNoData;
    if (level <= thresholds_[0]) return 0;
    if (level <= thresholds_[1]) return 1;
    if (level <= thresholds_[2]) return 2;
    return 3;
}

std::uint32_t MapJamTable::classifyRatio(std::int32_t a, std::int32_t b) const {
    // A zero base has no ratio; it is as fast as a road can be.  The
    // product is taken in 64 bits so that large values cannot overflow.
    if (a == 0) return 3;
    // b/a in 128ths, where adding a/2 rounds to the nearest for positive values: a = 100 and b =
    // 50 give (6400 + 50) / 100 = 64. The loop then takes the first level whose factor is greater
    // than this; an equal factor does not match and the search moves on.
    const std::int64_t level = (std::int64_t{b} * 128 + a / 2) / a;
    for (std::uint32_t i = 0; i < kJamFactorLevels; ++i)
        if (level < kJamSpeedFactors[i]) return classifyLevel(i);
    return 3;
}

// The fraction is written only when a class from 0 to 3 is found by level. For no data and for
// closed the caller's numerator and denominator stay as they were, so the class must be looked at
// first.
std::uint32_t MapJamTable::classifyElement(std::uint32_t element, std::int32_t& numerator,
                                           std::int32_t& denominator) const {
    std::uint8_t level = kJamLevelNone;
    if (!elementLevel(element, level) || level == kJamLevelNone) return kJamClassNoData;
    if (level == kJamLevelClosed) return kJamClassClosed;
    jamLevelFactor(level, numerator, denominator);
    return classifyLevel(level);
}

// --- RoutingJamTable ----------------------------------------------------------

bool RoutingJamTable::elementLevel(std::uint32_t element, std::uint8_t& level) const {
    // Answers from this table's own map; the base class's table, which read() resets to null, is
    // not consulted.
    const auto it = levels_.find(element);
    if (it == levels_.end()) return false;
    level = it->second;
    return true;
}

void RoutingJamTable::write(os::DataWriter& writer) const {
    MapJamTable::write(writer);
    // The base record is followed by the count and then 5 bytes per element, a 4-byte id and its
    // level. read() relies on that size.
    writer.writeU32(static_cast<std::uint32_t>(levels_.size()));
    for (const auto& [element, level] : levels_) {
        writer.writeU32(element);
        writeJamByte(writer, level);
    }
}

void RoutingJamTable::read(os::DataReader& reader) {
    // The whole record is checked before the table changes.
    requireJamRecordBytes(reader, kRecordSize + 4);
    // The fixed part goes into a local table, so a bad count further down leaves this object
    // unchanged.
    MapJamTable record;
    record.read(reader);
    const std::uint32_t count = reader.readU32();
    try {
        // A fixed part that is too short passes on as EOFException, while a count that promises
        // more than the stream holds is reported as damage. The check also comes before any
        // element is stored.
        requireJamRecordBytes(reader, std::uint64_t{count} * 5);
    } catch (const os::EOFException&) {
        throw os::IOException(os::String::format(u"Jam table file is damaged: %ls", reader.stream().name()));
    }
    std::map<std::uint32_t, std::uint8_t> levels;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The id is read in a statement of its own because it comes first in the stream: in a
        // single assignment the right-hand side, the level, would be read before it. For a
        // repeated id the last level stands.
        const std::uint32_t element = reader.readU32();
        levels[element] = reader.readU8();
    }
    setDescriptor(record.descriptor());
    setMapNumber(record.mapNumber());
    setThresholds(record.threshold(0), record.threshold(1), record.threshold(2));
    setTable(record.byteA(), record.byteB(), nullptr);
    levels_ = std::move(levels);
}

// --- JamLevelFiles ------------------------------------------------------------

os::Path JamLevelFiles::indexFile(const os::String& prefix) { return os::Path(prefix + os::String(u"t")); }

os::Path JamLevelFiles::dataFile(const os::String& prefix) { return os::Path(prefix + os::String(u"d")); }

ElementLevelTable JamLevelFiles::read(os::InputStream& index, os::InputStream& data) {
    // The headers are compared first, because ids and levels belong together only by position and
    // need equal counts.
    const std::uint32_t count = readJamFileHeader(index, kIndexTag, 4);
    if (readJamFileHeader(data, kDataTag, 1) != count) throwDamagedJamFile(data);
    // Both sizes are now known to match the count: what is allocated is
    // what the files hold.
    const std::vector<std::uint8_t> ids = readJamBytes(index, kHeaderSize + std::uint64_t{count} * 4);
    const std::vector<std::uint8_t> levels = readJamBytes(data, kHeaderSize + std::uint64_t{count});
    std::vector<ElementLevelTable::Entry> entries;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t element = jamFileWord(ids, kHeaderSize + std::size_t{i} * 4);
        const std::uint8_t level = levels[kHeaderSize + i];
        // Ids must rise strictly, which rules out duplicates as well. write() takes them from a
        // sorted table, so any other order means damage.
        if (!entries.empty() && element <= entries.back().first) throwDamagedJamFile(index);
        // An element without a level is simply absent from the files; merged() drops such changes
        // before they are written.
        if (level == kJamLevelNone) throwDamagedJamFile(data);
        entries.emplace_back(element, level);
    }
    return ElementLevelTable(std::move(entries));
}

void JamLevelFiles::write(const os::String& prefix, const ElementLevelTable& table) {
    std::vector<std::uint8_t> ids;
    std::vector<std::uint8_t> levels;
    ids.reserve(std::size_t{table.size()} * 4);
    levels.reserve(table.size());
    for (const auto& [element, level] : table.entries()) {
        // Low byte first, as jamFileWord() reads it: 513 becomes 01 02 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            ids.push_back(static_cast<std::uint8_t>(element >> shift));
        levels.push_back(level);
    }
    // The index goes last. Under a new prefix, stopping between the two writes leaves no index
    // file, and loadJamPair() does not accept half a pair.
    writeJamFile(dataFile(prefix), kDataTag, table.size(), levels);
    writeJamFile(indexFile(prefix), kIndexTag, table.size(), ids);
}

bool JamLevelFiles::remove(const os::String& prefix) {
    // Both removals run before the results are combined, so a failure on the index does not keep
    // the data file from being deleted.
    const bool index = removeJamFileIfThere(indexFile(prefix));
    const bool data = removeJamFileIfThere(dataFile(prefix));
    return index && data;
}

// --- JamFileStore -------------------------------------------------------------

namespace {

// The pair at prefix, or false when either file is missing or damaged.
bool loadJamPair(const os::String& prefix, ElementLevelTable& out) {
    const os::Path index = JamLevelFiles::indexFile(prefix);
    const os::Path data = JamLevelFiles::dataFile(prefix);
    if (!os::File::isFile(index) || !os::File::isFile(data)) return false;
    try {
        os::FileInputStream indexStream(index);
        os::FileInputStream dataStream(data);
        // The assignment happens only after the whole pair has been read, so out is unchanged when
        // false is returned.
        out = JamLevelFiles::read(indexStream, dataStream);
        return true;
    } catch (const os::IOException&) {
        return false;
    }
}

}  // namespace

JamFileStore::JamFileStore(const os::Path& folder) : folder_(folder) {
    const os::Path temp = tempFolder();
    if (!os::File::isDirectory(temp)) os::File::createDirectory(temp, true);
}

// The store owns the files of its working copy and deletes them with itself; the assigned pair
// stays on disk.
JamFileStore::~JamFileStore() { dropWorkingCopy(true); }

os::Path JamFileStore::tempFolder() const { return folder_.join(u"temp"); }

bool JamFileStore::assign(const os::String& prefix) {
    // A pair that is not found takes the old assignment with it: the store
    // must not go on answering from a pair it was not given.
    ElementLevelTable levels;
    // On failure levels is still empty, so the old levels and prefix go together with the flag.
    // Pending changes and removals are not touched and still lie over whatever is assigned.
    assigned_ = loadJamPair(prefix, levels);
    assignedLevels_ = std::move(levels);
    assignedPrefix_ = assigned_ ? prefix : os::String();
    return assigned_;
}

// Forgets the pending changes and the assigned pair, in memory only. An open working copy remains,
// and level() then answers from that alone.
void JamFileStore::clear() {
    changed_.clear();
    removed_.clear();
    assignedLevels_ = ElementLevelTable();
    assignedPrefix_ = os::String();
    assigned_ = false;
}

bool JamFileStore::openWorkingCopy(const os::String& prefix) {
    ElementLevelTable levels;
    // Loading comes first, so a pair that cannot be read leaves the present working copy open.
    // Below, the prefixes are compared because reopening the same one must not delete the files
    // just loaded.
    if (!loadJamPair(prefix, levels)) return false;
    // A working copy given up for another one is the store's to delete.
    if (hasWorkingCopy() && !workingCopy_.equals(prefix)) dropWorkingCopy(true);
    workingLevels_ = std::move(levels);
    workingCopy_ = prefix;
    return true;
}

void JamFileStore::dropWorkingCopy(bool deleteFiles) {
    if (!hasWorkingCopy()) return;
    if (deleteFiles) {
        JamLevelFiles::remove(workingCopy_);
        // Besides the pair, a file named by the bare prefix is deleted too, if there is one.
        removeJamFileIfThere(os::Path(workingCopy_));
    }
    workingCopy_ = os::String();
    workingLevels_ = ElementLevelTable();
}

void JamFileStore::setLevel(std::uint32_t element, std::uint8_t level) {
    // An element is in changed_ or in removed_, not in both: setLevel() and removeLevel() each
    // take it out of the other, so the later call wins.
    removed_.erase(std::remove(removed_.begin(), removed_.end(), element), removed_.end());
    changed_[element] = level;
}

void JamFileStore::removeLevel(std::uint32_t element) {
    changed_.erase(element);
    if (std::find(removed_.begin(), removed_.end(), element) == removed_.end()) removed_.push_back(element);
}

// Pending changes come first, then removals, then the base. A working copy hides the assigned pair
// entirely: an element missing from it is not looked up in the assigned levels.
bool JamFileStore::level(std::uint32_t element, std::uint8_t& level) const {
    const auto it = changed_.find(element);
    if (it != changed_.end()) {
        level = it->second;
        return true;
    }
    if (std::find(removed_.begin(), removed_.end(), element) != removed_.end()) return false;
    return hasWorkingCopy() ? workingLevels_.find(element, level)
                            : assigned_ && assignedLevels_.find(element, level);
}

// Base {1: 5, 2: 6, 3: 7} with 2 changed to kJamLevelNone, 4 changed to 9 and 3 removed gives {1:
// 5, 4: 9}. The changes are appended out of order, which the ElementLevelTable constructor puts
// right by sorting.
ElementLevelTable JamFileStore::merged() const {
    const ElementLevelTable& base = hasWorkingCopy() ? workingLevels_ : assignedLevels_;
    std::vector<ElementLevelTable::Entry> entries;
    entries.reserve(base.size() + changed_.size());
    for (const auto& e : base.entries()) {
        if (changed_.count(e.first) != 0) continue;
        if (std::find(removed_.begin(), removed_.end(), e.first) != removed_.end()) continue;
        entries.push_back(e);
    }
    for (const auto& [element, level] : changed_)
        if (level != kJamLevelNone) entries.emplace_back(element, level);
    return ElementLevelTable(std::move(entries));
}

void JamFileStore::writeTo(const os::String& prefix) {
    const ElementLevelTable table = merged();
    JamLevelFiles::write(prefix, table);
    // Set only after both files are written, since a failed write throws; it then holds the number
    // of elements stored.
    resultWord_ = table.size();
}

// --- StoredMapJamTable --------------------------------------------------------

StoredMapJamTable::StoredMapJamTable(const os::Path& folder, const MapJamTable& source)
    : MapJamTable(source), store_(folder) {}

// The store begins without an assigned pair, so no element has a level until one is assigned,
// opened or set.
bool StoredMapJamTable::elementLevel(std::uint32_t element, std::uint8_t& level) const {
    return store_.level(element, level);
}

// --- FileMapJamTable ----------------------------------------------------------

FileMapJamTable::FileMapJamTable(const os::Path& folder, const MapJamTable& source)
    : MapJamTable(source), store_(folder), generation_(source.generation()) {
    // The result is ignored: a map may have no pair for this generation yet, and the store then
    // has no levels to answer with.
    assignGeneration();
}

FileMapJamTable::~FileMapJamTable() = default;

bool FileMapJamTable::elementLevel(std::uint32_t element, std::uint8_t& level) const {
    return store_.level(element, level);
}

os::String FileMapJamTable::prefixOf(std::uint8_t generation) const {
    // For map 7 and generation 0 the prefix ends in "m_7_0.", and the files in "m_7_0.t" and
    // "m_7_0.d". A negative map number appears as its unsigned value.
    const os::String name = os::String::format(u"m_%u_%u.", static_cast<std::uint32_t>(mapNumber()),
                                               static_cast<std::uint32_t>(generation));
    return store_.folder().join(name).text();
}

os::String FileMapJamTable::filePrefix() const { return prefixOf(generation_); }

bool FileMapJamTable::assignGeneration() {
    const bool assigned = store_.assign(filePrefix());
    // The working copy has to go, because level() would prefer it to the pair just assigned.
    store_.dropWorkingCopy(true);
    return assigned;
}

void FileMapJamTable::read(os::DataReader& reader) {
    // The record supplies the map number, which is part of the file names, so it must be read
    // before any pair is looked for.
    MapJamTable::read(reader);
    if (assignGeneration()) return;
    // The generation bit is not in the record. If the current one has no readable pair, the other
    // is tried, and the bit then names the pair actually in use.
    generation_ ^= 1;
    if (assignGeneration()) return;
    throwUnassigned(mapNumber(), store_.folder());
}

bool FileMapJamTable::writeGeneration(const os::String& prefix) {
    // A working copy without pending changes already holds the finished levels, so its files are
    // copied as they are. Otherwise the changes are merged with the base and written out.
    if (store_.hasWorkingCopy() && !store_.hasPendingChanges()) {
        const os::String copy = store_.workingCopy();
        // Nothing is pending here, so this only lets go of the assigned pair; commit() assigns the
        // new one or, on failure, the old one again.
        store_.clear();
        const os::Path index = JamLevelFiles::indexFile(prefix);
        const os::Path data = JamLevelFiles::dataFile(prefix);
        // A pair left over from a crash is replaced: the copy never
        // overwrites.
        JamLevelFiles::remove(prefix);
        const bool copied = os::File::copyEx(JamLevelFiles::indexFile(copy), index, nullptr, nullptr) &&
                            os::File::copyEx(JamLevelFiles::dataFile(copy), data, nullptr, nullptr);
        if (!copied) {
            JamLevelFiles::remove(prefix);
            store_.dropWorkingCopy(true);
            return false;
        }
        // The copy is the new generation; its source has served.
        store_.dropWorkingCopy(true);
        return true;
    }
    try {
        store_.writeTo(prefix);
    } catch (const os::IOException&) {
        store_.dropWorkingCopy(true);
        // The exception passes through commit(). As clear() was not reached, the pending changes
        // and the assigned pair are still in the store.
        throw;
    }
    // The changes are in the new files now.
    store_.clear();
    store_.dropWorkingCopy(true);
    return true;
}

void FileMapJamTable::commit() {
    // A failed commit leaves the bit naming the generation it could not
    // write while the store still reads the other one.  Flipping again would
    // write over the pair in use, and a failure then would leave the map
    // without its last good levels: the free generation is written again.
    const bool bitNamesFreeGeneration =
        store_.isAssigned() && store_.assignedPrefix().equals(prefixOf(generation_ ^ 1));
    // With generation 0 in use, the bit becomes 1 and generation 1 is written. If that fails, the
    // bit stays 1 while the store answers from generation 0. The next commit sees the assigned
    // prefix equal to that of generation 0, skips the flip and writes generation 1 again.
    if (!bitNamesFreeGeneration) generation_ ^= 1;
    const os::String old = prefixOf(generation_ ^ 1);
    const os::String fresh = filePrefix();
    // The old pair goes only once the new one is there and reads back;
    // until then the store keeps answering from it.
    if (!writeGeneration(fresh) || !assignGeneration()) {
        // By now the store has let go of the old pair, in writeGeneration() or in the failed
        // assignment, so it must be loaded again before the error is thrown.
        store_.assign(old);
        throwUnassigned(mapNumber(), store_.folder());
    }
    // The result is not checked: an old pair that stays behind is replaced when its generation is
    // next written.
    JamLevelFiles::remove(old);
}

}  // namespace routing::multimap
