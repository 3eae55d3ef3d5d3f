// The routing levels of the jams client, per map, in the one file
// "levels.data" of the client's data directory.  The client edits a copy of
// the current set and saves it when an update is done; readers query the
// set they took.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "services/traffic/MapLevels.h"

namespace services::traffic {

class LevelsDataSet {
public:
    static constexpr char kMagic[4] = {'S', 'L', 'M', 'S'};
    static constexpr std::uint8_t kVersion = 13;
    static constexpr const char16_t* kFileName = u"levels.data";

    // With deleteFile the file is removed; otherwise a persistent set loads
    // it.  A set that is not persistent neither loads nor saves.
    LevelsDataSet(const os::Path& folder, bool persistent, bool deleteFile);
    // Every map's state copied; the indexes are rebuilt.
    LevelsDataSet(const LevelsDataSet& other);
    LevelsDataSet& operator=(const LevelsDataSet&) = delete;
    virtual ~LevelsDataSet();

    // Queries, in the order of the set's query table.  A map past the array
    // or without a state reports not found.
    virtual bool byteValue(std::uint32_t map, std::uint32_t key, std::uint8_t& out) const;
    virtual bool shift(std::uint32_t map, std::uint8_t& out) const;
    virtual bool coarseValue(std::uint32_t map, std::uint32_t elementId, std::uint8_t& out) const;
    virtual bool pathsAt(std::uint32_t map, std::uint32_t valueKey, std::uint32_t node, std::uint32_t kind,
                         std::vector<PathRecord>& out) const;
    virtual bool elementIds(std::uint32_t map, std::uint32_t record, std::vector<std::uint32_t>& out) const;
    virtual bool parameter(std::uint32_t map, std::uint8_t& out) const;
    // True while the set is not marked as being updated (a cleared store's
    // empty set answers true).
    virtual bool stateClear() const { return !updating_; }

    // Edits, in the order of the set's edit table; each makes the map's
    // state when it has none.
    virtual void clearMap(std::uint32_t map);
    virtual void clearAll();
    virtual void setByteValue(std::uint32_t map, std::uint32_t key, std::uint8_t value);
    virtual void removeByteValue(std::uint32_t map, std::uint32_t key);
    virtual void setCoarseMap(std::uint32_t map, const std::vector<std::uint32_t>& ids, std::uint8_t start);
    virtual void applyRecord(std::uint32_t map, const PathRecord& change,
                             const std::vector<std::uint32_t>& ids);
    virtual void rebuildIndexes();
    virtual void clearRecords(std::uint32_t map);
    virtual void setParameter(std::uint32_t map, std::uint8_t value);

    // Set by the jam store while the set is the pending one of an update.
    void setUpdating(bool updating) { updating_ = updating; }
    bool isUpdating() const { return updating_; }

    // Reads the file of a persistent set; a damaged file is deleted and the
    // set starts empty (false).  A missing file gives false too.
    bool load();
    // Writes the file of a persistent set under a temporary name and then
    // puts it in place; failures throw os::IOException.
    void save() const;

    os::Path filePath() const { return folder_.join(kFileName); }
    const os::Path& folder() const { return folder_; }
    bool isPersistent() const { return persistent_; }
    // The number of map slots (some may hold no state).
    std::uint32_t mapCount() const { return static_cast<std::uint32_t>(maps_.size()); }
    // Null when the map has no state.
    const MapLevels* mapState(std::uint32_t map) const;
    MapLevels& stateFor(std::uint32_t map);

private:
    os::Path folder_;
    bool persistent_;
    bool updating_ = false;
    std::vector<std::unique_ptr<MapLevels>> maps_;
};

}  // namespace services::traffic
