/*
 * Keeps one MapLevels per map number in a growing vector and hands queries and changes on to it. A
 * null slot stands for a map without state: queries answer false for it, while a change to a
 * single map goes through stateFor, which creates the state first. A persistent set loads its file
 * when constructed, but no change here writes it back, so save() must be called to keep changes.
 * load() and save() share one layout: a 9-byte header, then for each map a present byte and, when
 * that is 1, the map's body.
 */
#include "services/traffic/LevelsDataSet.h"

#include <cstring>

#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CachedFileStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "services/traffic/StoreFile.h"

namespace services::traffic {

namespace {

[[noreturn]] void throwBadLevelsFile() { throw os::IOException(u"IO Exception"); }

// A read may return fewer bytes than asked for, so this goes on until n are there. A read of 0
// bytes before that means the file is too short, and it throws.
void readLevelsBytes(os::InputStream& in, void* to, std::uint32_t n) {
    auto* at = static_cast<std::uint8_t*>(to);
    while (n > 0) {
        const std::uint32_t got = in.read(at, n);
        if (got == 0) throwBadLevelsFile();
        at += got;
        n -= got;
    }
}

void putLevelsCount(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

LevelsDataSet::LevelsDataSet(const os::Path& folder, bool persistent, bool deleteFile)
    : folder_(folder), persistent_(persistent) {
    // Deleting wins over loading and happens for a set that is not persistent too; the set then
    // starts empty.
    if (deleteFile) {
        os::File::remove(filePath(), false);
    } else if (persistent_) {
        load();
    }
}

// Copies each state, so that later changes to one set do not show in the other. Null slots are
// copied as null, because a map's number is its position.
LevelsDataSet::LevelsDataSet(const LevelsDataSet& other)
    : folder_(other.folder_), persistent_(other.persistent_) {
    maps_.reserve(other.maps_.size());
    for (const auto& map : other.maps_) {
        maps_.push_back(map != nullptr ? std::make_unique<MapLevels>(*map) : nullptr);
    }
}

LevelsDataSet::~LevelsDataSet() = default;

const MapLevels* LevelsDataSet::mapState(std::uint32_t map) const {
    return map < maps_.size() ? maps_[map].get() : nullptr;
}

MapLevels& LevelsDataSet::stateFor(std::uint32_t map) {
    // A first use of map 5 in an empty set makes six slots, of which 0 to 4 stay null. Growing
    // moves the pointers, not the states, so references to other maps' states stay valid.
    if (map >= maps_.size()) maps_.resize(std::size_t{map} + 1);
    if (maps_[map] == nullptr) maps_[map] = std::make_unique<MapLevels>();
    return *maps_[map];
}

bool LevelsDataSet::byteValue(std::uint32_t map, std::uint32_t key, std::uint8_t& out) const {
    const MapLevels* m = mapState(map);
    return m != nullptr && m->byteValue(key, out);
}

bool LevelsDataSet::shift(std::uint32_t map, std::uint8_t& out) const {
    const MapLevels* m = mapState(map);
    if (m == nullptr) return false;
    // Written only when the map has a state; otherwise out keeps the caller's value.
    out = m->shift();
    return true;
}

bool LevelsDataSet::coarseValue(std::uint32_t map, std::uint32_t elementId, std::uint8_t& out) const {
    const MapLevels* m = mapState(map);
    return m != nullptr && m->coarseValue(elementId, out);
}

bool LevelsDataSet::pathsAt(std::uint32_t map, std::uint32_t valueKey, std::uint32_t node, std::uint32_t kind,
                            std::vector<PathRecord>& out) const {
    const MapLevels* m = mapState(map);
    if (m == nullptr) {
        // The caller's vector is emptied here, so records from an earlier query cannot pass for
        // this map's.
        out.clear();
        return false;
    }
    return m->pathsAt(valueKey, node, kind, out);
}

bool LevelsDataSet::elementIds(std::uint32_t map, std::uint32_t record,
                               std::vector<std::uint32_t>& out) const {
    const MapLevels* m = mapState(map);
    return m != nullptr && m->elementIds(record, out);
}

bool LevelsDataSet::parameter(std::uint32_t map, std::uint8_t& out) const {
    const MapLevels* m = mapState(map);
    if (m == nullptr) return false;
    out = m->parameter();
    return true;
}

void LevelsDataSet::clearMap(std::uint32_t map) { stateFor(map).clear(); }

// Empties the states but keeps them in their slots, so the number of maps stays the same.
// clearMap, in contrast, also creates a state for a map that had none.
void LevelsDataSet::clearAll() {
    for (const auto& map : maps_) {
        if (map != nullptr) map->clear();
    }
}

void LevelsDataSet::setByteValue(std::uint32_t map, std::uint32_t key, std::uint8_t value) {
    stateFor(map).setByteValue(key, value);
}

void LevelsDataSet::removeByteValue(std::uint32_t map, std::uint32_t key) {
    stateFor(map).removeByteValue(key);
}

void LevelsDataSet::setCoarseMap(std::uint32_t map, const std::vector<std::uint32_t>& ids,
                                 std::uint8_t start) {
    stateFor(map).setCoarseMap(ids, start);
}

void LevelsDataSet::applyRecord(std::uint32_t map, const PathRecord& change,
                                const std::vector<std::uint32_t>& ids) {
    stateFor(map).applyRecord(change, ids);
}

void LevelsDataSet::rebuildIndexes() {
    for (const auto& map : maps_) {
        if (map != nullptr) map->rebuildIndexes();
    }
}

void LevelsDataSet::clearRecords(std::uint32_t map) { stateFor(map).clearRecords(); }

void LevelsDataSet::setParameter(std::uint32_t map, std::uint8_t value) { stateFor(map).setParameter(value); }

bool LevelsDataSet::load() {
    if (!persistent_) return false;
    const os::Path path = filePath();
    if (!os::File::isFile(path)) return false;
    try {
        // Built apart and taken over whole: a file that fails half-way
        // leaves nothing of itself behind.
        std::vector<std::unique_ptr<MapLevels>> loaded;
        {
            os::BufferedInputStream in(new os::FileSourceInputStream(path.text()), 4096);
            std::uint8_t head[9];
            readLevelsBytes(in, head, sizeof head);
            if (std::memcmp(head, kMagic, 4) != 0 || head[4] != kVersion) throwBadLevelsFile();
            // Little-endian, as putLevelsCount writes it: the bytes 05 01 00 00 give 261.
            const std::uint32_t count = std::uint32_t{head[5]} | std::uint32_t{head[6]} << 8 |
                                        std::uint32_t{head[7]} << 16 | std::uint32_t{head[8]} << 24;
            // One present byte per map at least.
            if (count > in.size() - static_cast<std::uint64_t>(in.tell())) throwBadLevelsFile();
            // The check above has bounded count by the bytes left in the file, so a damaged count
            // cannot ask for a huge reservation.
            loaded.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint8_t present = 0;
                readLevelsBytes(in, &present, 1);
                if (present > 1) throwBadLevelsFile();
                if (present == 0) {
                    // The empty slot must be kept, or the maps after it would move to lower
                    // numbers.
                    loaded.push_back(nullptr);
                    continue;
                }
                auto map = std::make_unique<MapLevels>();
                // The body is read from where the stream stands, with no length before it here, so
                // it must consume exactly what writeBody wrote for the next present byte to be
                // found.
                map->readBody(in);
                loaded.push_back(std::move(map));
            }
        }
        maps_ = std::move(loaded);
        return true;
    } catch (const os::IOException&) {
        // The stream is already destroyed when this runs, as it lives inside the try block. The
        // set's states are emptied and the file deleted, so the next load finds no file and
        // returns false without throwing.
        clearAll();
        os::File::remove(path, false);
        return false;
    }
}

void LevelsDataSet::save() const {
    if (!persistent_) return;
    SafeFileWriter file(filePath(), nullptr, u"IO Exception");
    os::OutputStream& out = file.stream();
    std::uint8_t head[9];
    std::memcpy(head, kMagic, 4);
    head[4] = kVersion;
    // The count covers null slots too, since each of them gets its present byte below.
    putLevelsCount(head + 5, mapCount());
    os::OutputStream::writeAll(out, head, sizeof head);
    for (const auto& map : maps_) {
        out.writeByte(map != nullptr ? 1 : 0);
        if (map != nullptr) map->writeBody(out);
    }
    // Reached only when no write threw, so a half-written set is never committed.
    file.commit();
}

}  // namespace services::traffic
