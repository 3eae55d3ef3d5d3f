// The jam levels the traffic code keeps for each routing map: one table per
// map with the map's descriptor, its number, the thresholds that sort jam
// levels into classes and the level of every road element with jam data.
//
// The element levels of a file-backed table live in a pair of files per map
// (an index file "t" and a data file "d"), written as a new generation beside
// the current one and then switched over, so that a crash while writing
// never leaves a map without its last good levels.  Everything read from
// these files and from the jam store's session file is checked before use:
// a damaged file gives os::IOException, never a crash or an unbounded
// allocation.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace os {
class DataReader;
class DataWriter;
class InputStream;
}  // namespace os

namespace routing::multimap {

// Level 0: no data; 1 to 32: the road keeps kJamSpeedFactors[L] / 128 of its
// speed; 33 to 254: no slowing; 255: closed.
inline constexpr std::uint8_t kJamLevelNone = 0;
inline constexpr std::uint8_t kJamLevelClosed = 255;
inline constexpr std::uint32_t kJamFactorLevels = 33;
inline constexpr std::array<std::int32_t, kJamFactorLevels> kJamSpeedFactors = {
    1,  4,  8,  12, 16, 20, 24, 28, 32,  36,  40,  44,  48,  52,  56,  60, 64,
    68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 128, 128};

// Jam classes.
inline constexpr std::uint32_t kJamClassNoData = 4;
inline constexpr std::uint32_t kJamClassClosed = 5;

// The cost factor of a level: 128 over F[L] up to level 32, 1 over 1 above.
void jamLevelFactor(std::uint32_t level, std::int32_t& numerator, std::int32_t& denominator);

// Copied from the map's own description record.
struct MapJamDescriptor {
    static constexpr std::uint32_t kSerializedSize = 25;

    std::uint16_t code = 0;
    std::uint8_t byteA = 0;
    std::uint8_t byteB = 0;
    std::uint32_t value = 0;
    os::Rect bounds;
    bool flag = false;

    void write(os::DataWriter& writer) const;
    // Throws os::EOFException when the stream holds fewer bytes than the
    // record.
    void read(os::DataReader& reader);
};

// Told of level changes.
class JamLevelListener {
public:
    virtual ~JamLevelListener() = default;
    virtual void onLevel(std::int32_t mapNumber, std::uint32_t element, std::uint32_t jamClass) = 0;
};

// Jam levels by element, ascending by element.  The element level table a
// jam table owns.
class ElementLevelTable {
public:
    using Entry = std::pair<std::uint32_t, std::uint8_t>;

    ElementLevelTable() = default;
    // Sorts the entries; a later entry of an element replaces an earlier one.
    explicit ElementLevelTable(std::vector<Entry> entries);

    // False when the element has no level.
    bool find(std::uint32_t element, std::uint8_t& level) const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }

private:
    std::vector<Entry> entries_;
};

class MapJamTable {
public:
    // Bytes of the record that write gives and read takes.
    static constexpr std::uint32_t kRecordSize = MapJamDescriptor::kSerializedSize + 4 + 5;

    // Everything 0, map number -1, no element table, no listener.
    MapJamTable();
    // Copies descriptor, map number, thresholds and the two further bytes;
    // the element table is not shared and the listener is not copied.
    MapJamTable(const MapJamTable& other);
    MapJamTable& operator=(const MapJamTable&) = delete;
    virtual ~MapJamTable();

    // The level lookup of the jam store: false when the element has no
    // level.  The plain table answers from its element table.
    virtual bool elementLevel(std::uint32_t element, std::uint8_t& level) const;

    // Tells the listener, when one is set, the class of level.
    void notifyLevel(std::uint32_t element, std::uint8_t level);

    // The record: descriptor, map number, t0, t1, t2 and the two further
    // bytes.
    virtual void write(os::DataWriter& writer) const;
    // Throws os::EOFException when the stream holds fewer bytes than the
    // record; the table is then unchanged.
    virtual void read(os::DataReader& reader);

    void setThresholds(std::uint8_t t0, std::uint8_t t1, std::uint8_t t2);
    // Takes the table, deleting the old one.
    void setTable(std::uint8_t a, std::uint8_t b, std::unique_ptr<ElementLevelTable> table);

    // 0 (level <= t0), 1 (<= t1), 2 (<= t2), 3 above; level 0 gives 4.
    std::uint32_t classifyLevel(std::uint32_t level) const;
    // The class of the level that the ratio b / a of a road's speeds stands
    // for: L = (b x 128 + a / 2) / a; the first i with L < F[i] gives
    // classifyLevel(i), none gives 3.
    std::uint32_t classifyRatio(std::int32_t a, std::int32_t b) const;
    // 5 closed, 4 no data; otherwise the level's class with its cost factor.
    std::uint32_t classifyElement(std::uint32_t element, std::int32_t& numerator,
                                  std::int32_t& denominator) const;

    const MapJamDescriptor& descriptor() const { return descriptor_; }
    void setDescriptor(const MapJamDescriptor& descriptor) { descriptor_ = descriptor; }
    std::int32_t mapNumber() const { return mapNumber_; }
    void setMapNumber(std::int32_t mapNumber) { mapNumber_ = mapNumber; }
    const ElementLevelTable* table() const { return table_.get(); }
    std::uint8_t threshold(std::uint32_t i) const { return thresholds_[i]; }
    std::uint8_t byteA() const { return byteA_; }
    std::uint8_t byteB() const { return byteB_; }
    // Not owned; null for none.
    void setListener(JamLevelListener* listener) { listener_ = listener; }

    // The generation bit of a file-backed table, 0 for the others.
    virtual std::uint8_t generation() const { return 0; }

private:
    MapJamDescriptor descriptor_;
    std::int32_t mapNumber_ = -1;
    std::unique_ptr<ElementLevelTable> table_;
    std::array<std::uint8_t, 3> thresholds_{};
    std::uint8_t byteA_ = 0;
    std::uint8_t byteB_ = 0;
    JamLevelListener* listener_ = nullptr;
};

// The jam store's routing table: the record, then its element-to-level map.
class RoutingJamTable final : public MapJamTable {
public:
    RoutingJamTable() = default;
    RoutingJamTable(const RoutingJamTable& other) : MapJamTable(other), levels_(other.levels_) {}

    bool elementLevel(std::uint32_t element, std::uint8_t& level) const override;

    // The record, a 32-bit count, then per entry a 32-bit element and a
    // level byte, ascending by element.
    void write(os::DataWriter& writer) const override;
    // A count that the stream cannot hold throws os::IOException before
    // anything is allocated; the table keeps its levels then.
    void read(os::DataReader& reader) override;

    std::map<std::uint32_t, std::uint8_t>& levels() { return levels_; }
    const std::map<std::uint32_t, std::uint8_t>& levels() const { return levels_; }

private:
    std::map<std::uint32_t, std::uint8_t> levels_;
};

// The element levels of a file pair: a prefix's index file (prefix + "t")
// and data file (prefix + "d").
class JamLevelFiles {
public:
    static constexpr std::uint32_t kIndexTag = 0x4954414Au;  // "JATI"
    static constexpr std::uint32_t kDataTag = 0x4454414Au;   // "JATD"
    static constexpr std::uint32_t kVersion = 1;
    // Tag, version, count.
    static constexpr std::uint32_t kHeaderSize = 12;

    static os::Path indexFile(const os::String& prefix);
    static os::Path dataFile(const os::String& prefix);

    // Index: header, then count element ids strictly ascending.  Data:
    // header, then count levels (1 to 255) in the same order.  Anything
    // else throws os::IOException ("Jam table file is damaged: %ls").
    static ElementLevelTable read(os::InputStream& index, os::InputStream& data);
    // Under temporary names, then replacing the pair; throws os::IOException.
    static void write(const os::String& prefix, const ElementLevelTable& table);
    // Removes both files; false when either was there and could not go.
    static bool remove(const os::String& prefix);
};

// The file store of one map's element levels: the pair it is assigned to, a
// working copy (a pair the traffic code wrote under the store's "temp"
// folder) and the changes not yet written.
class JamFileStore {
public:
    // Creates the folder's "temp" sub-folder when missing.
    explicit JamFileStore(const os::Path& folder);
    // Drops the working copy, deleting its files.
    ~JamFileStore();
    JamFileStore(const JamFileStore&) = delete;
    JamFileStore& operator=(const JamFileStore&) = delete;

    const os::Path& folder() const { return folder_; }
    os::Path tempFolder() const;

    // Opens the prefix's pair: true when both files exist and read back
    // sound.  A missing or damaged pair leaves the store unassigned.
    bool assign(const os::String& prefix);
    // Empties the change lists and closes the assigned pair.
    void clear();
    bool isAssigned() const { return assigned_; }
    // The prefix of the assigned pair; empty when unassigned.
    const os::String& assignedPrefix() const { return assignedPrefix_; }

    // Makes the pair at prefix the working copy; false when it is missing or
    // damaged.  The store then reads its levels there.
    bool openWorkingCopy(const os::String& prefix);
    bool hasWorkingCopy() const { return !workingCopy_.isEmpty(); }
    const os::String& workingCopy() const { return workingCopy_; }
    // Forgets the working copy; with deleteFiles its index, data and bare
    // files are removed.
    void dropWorkingCopy(bool deleteFiles);

    // The change lists.
    void setLevel(std::uint32_t element, std::uint8_t level);
    void removeLevel(std::uint32_t element);
    bool hasPendingChanges() const { return !changed_.empty() || !removed_.empty(); }

    // The level by the changes, then the working copy or the assigned pair.
    bool level(std::uint32_t element, std::uint8_t& level) const;
    // The levels as level() answers them.
    ElementLevelTable merged() const;

    // Writes the merged table to the prefix's pair; os::IOException on
    // failure.  The result word is the number of levels written.
    void writeTo(const os::String& prefix);
    std::uint32_t resultWord() const { return resultWord_; }

private:
    os::Path folder_;
    bool assigned_ = false;
    ElementLevelTable assignedLevels_;
    os::String assignedPrefix_;
    os::String workingCopy_;
    ElementLevelTable workingLevels_;
    std::map<std::uint32_t, std::uint8_t> changed_;
    std::vector<std::uint32_t> removed_;
    std::uint32_t resultWord_ = 0;
};

// A table whose element levels live in a file store without generations.
class StoredMapJamTable final : public MapJamTable {
public:
    StoredMapJamTable(const os::Path& folder, const MapJamTable& source);

    bool elementLevel(std::uint32_t element, std::uint8_t& level) const override;
    JamFileStore& store() { return store_; }

private:
    JamFileStore store_;
};

// A table whose element levels live in the file pair of its current
// generation under the jam folder: m_<map>_0.t/d or m_<map>_1.t/d.
class FileMapJamTable final : public MapJamTable {
public:
    // Copies source (its generation bit too), assigns the pair of the
    // current generation (a missing pair is not an error here) and drops
    // the store's working copy.
    FileMapJamTable(const os::Path& folder, const MapJamTable& source);
    ~FileMapJamTable() override;

    bool elementLevel(std::uint32_t element, std::uint8_t& level) const override;

    // The record, then finds the generation on disk: the current one, else
    // the other; neither throws os::IOException "Can't assign to file for
    // map: %d in %ls".
    void read(os::DataReader& reader) override;
    // Writes the store's levels as the other generation, switches to it and
    // deletes the old pair.  A failed write throws os::IOException with the
    // generation bit switched and the old pair kept; the next commit then
    // writes that same free generation, never the pair still in use.
    void commit();

    // The folder joined with "m_<map>_<g>.".
    os::String filePrefix() const;
    std::uint8_t generation() const override { return generation_; }
    JamFileStore& store() { return store_; }

private:
    os::String prefixOf(std::uint8_t generation) const;
    // Both steps of one generation: assign, then drop the working copy.
    bool assignGeneration();
    // The store's working copy when nothing changed since, else its merged
    // levels; false when the generation's files were not made.
    bool writeGeneration(const os::String& prefix);

    JamFileStore store_;
    std::uint8_t generation_ = 0;
};

}  // namespace routing::multimap
