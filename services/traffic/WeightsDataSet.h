// The jams client's routing weights: one value store per map of the map
// set, "map_%u" in the weights store's folder, and the weights file
// "wts.data" that lists which maps have one.
//
// "wts.data", little-endian: magic "SWFS", version 0, the map count M, then
// M bytes, 1 where the map has a store.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/files/Path.h"

namespace services::traffic {

class JamValueFile;

class WeightsDataSet {
public:
    static constexpr char kMagic[4] = {'S', 'W', 'F', 'S'};
    static constexpr std::uint8_t kVersion = 0;
    static constexpr const char16_t* kFileName = u"wts.data";

    // With deleteFiles, or when load is set and loading fails, the weights
    // file and every file of folder whose name begins with "map" are
    // deleted and the set starts empty.
    WeightsDataSet(const os::Path& folder, bool load, bool deleteFiles);
    // Clones every store of source into folder; a store whose files cannot
    // be copied is left out.
    WeightsDataSet(const os::Path& folder, const WeightsDataSet& source);
    WeightsDataSet(const WeightsDataSet&) = delete;
    WeightsDataSet& operator=(const WeightsDataSet&) = delete;
    virtual ~WeightsDataSet();

    // The store of the map, null when it has none.
    virtual JamValueFile* store(std::uint32_t map) const;
    // The store of the map, made (in direct-read mode) when it has none.
    JamValueFile* storeFor(std::uint32_t map);

    // Opens the stores the weights file lists; false, with no store open,
    // when the file is missing or damaged.
    bool load();
    // Writes the weights file under a temporary name and puts it in place.
    void save() const;
    void commitAll();

    // Set by the jam store while the set is the pending one of an update.
    void setUpdating(bool updating) { updating_ = updating; }
    bool isUpdating() const { return updating_; }

    const os::Path& folder() const { return folder_; }
    os::Path filePath() const { return folder_.join(kFileName); }
    std::uint32_t mapCount() const { return static_cast<std::uint32_t>(stores_.size()); }
    static os::Path mapBase(const os::Path& folder, std::uint32_t map);

private:
    void deleteFiles();

    os::Path folder_;
    bool updating_ = false;
    std::vector<std::unique_ptr<JamValueFile>> stores_;
};

}  // namespace services::traffic
