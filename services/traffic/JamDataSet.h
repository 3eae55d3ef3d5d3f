// The jams of the current map set: one layer per map that has jams, filed
// under the map's key (its index in the map set's list), and the headers of
// every map that can carry them.  Routing and map drawing ask a set for the
// level class and the speed factor of an element; the jams client fills a
// copy from the server's packets, saves it as jams.data ("SJDS") and
// publishes it in place of the old set.
//
// "SJDS" (little-endian): magic, version 5, area center x and y, area flag,
// area radius, header count H, H entries {map key, header (25 bytes)}, layer
// count N, N layers in ascending key order {map key, layer body}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/threads/Mutex.h"
#include "services/traffic/JamLayer.h"

namespace os {
class OutputStream;
}

namespace services::traffic {

// One map of the map set as far as its jams go.
struct JamMapDescription {
    std::uint16_t mapCode = 0;
    std::uint8_t byte0 = 0;
    std::uint8_t byte1 = 0;
    std::uint32_t stamp = 0;
    os::Rect bounds;
    // The two routing flags; a map with neither set has no jams.
    std::uint8_t flag = 0;
    std::uint8_t secondFlag = 0;
};

// What the jam stores and the map sources work on: the set's lock and its
// queries.
class JamDataBase {
public:
    static constexpr const char16_t* kDataFileName = u"jams.data";

    virtual ~JamDataBase() = default;

    // Guards the set while the packet decoder fills it.
    os::Mutex& lock() { return lock_; }

    virtual bool hasJams() = 0;
    virtual bool layerHasJams(std::uint32_t mapKey) = 0;
    virtual std::uint32_t headerCount() const = 0;
    // By header index; null when that map has no layer yet.
    virtual JamLayer* layerAt(std::uint32_t index) = 0;
    virtual JamLayer* layerByKey(std::uint32_t mapKey) = 0;
    // The class of the level that the speed ratio b / a stands for; false
    // when the map has no layer or a is not positive (no information, class
    // 5: the ratio has no meaning then).
    virtual bool classifySpeed(std::uint32_t mapKey, std::int32_t a, std::int32_t b,
                               std::int32_t& levelClass) = 0;
    // The element's class; for a level of 1 to 254 also its speed factor,
    // second / first.  5 when the map or the element has no level; 4 for
    // level 0, the outputs left as they were.
    virtual std::int32_t speedFactor(std::uint32_t mapKey, std::uint32_t element, std::int32_t& first,
                                     std::int32_t& second) = 0;
    // The area of the request the jams answer; empty when it has none.
    virtual void bounds(os::Rect& out) = 0;
    // Where the data file lives; empty for a set that has none.
    virtual const os::Path& folder() const = 0;

    os::Path dataFilePath() const { return folder().join(kDataFileName); }

    // Set while an update fills the set; a store saves only a set so marked.
    void setUpdating(bool updating) { updating_ = updating; }
    bool isUpdating() const { return updating_; }

private:
    os::Mutex lock_;
    bool updating_ = false;
};

class JamDataSet : public JamDataBase, private JamLayerListener {
public:
    static constexpr std::uint8_t kVersion = 5;

    // With deleteFiles the data file and every "map*" file of the folder go
    // and the set starts empty; otherwise a persistent set loads its file.
    // fileLock as for setFileLock.
    JamDataSet(const os::Path& folder, bool persistent, bool deleteFiles, os::Mutex* fileLock = nullptr);
    // Folder, persistence, area, headers and every layer with its levels;
    // the change listener is not copied.
    JamDataSet(const JamDataSet& other);
    // The same copy, living in another folder (an update's new store folder).
    JamDataSet(const JamDataSet& other, const os::Path& folder);
    JamDataSet& operator=(const JamDataSet&) = delete;
    ~JamDataSet() override;

    bool hasJams() override;
    bool layerHasJams(std::uint32_t mapKey) override;
    std::uint32_t headerCount() const override { return static_cast<std::uint32_t>(headers_.size()); }
    JamLayer* layerAt(std::uint32_t index) override;
    JamLayer* layerByKey(std::uint32_t mapKey) override;
    bool classifySpeed(std::uint32_t mapKey, std::int32_t a, std::int32_t b,
                       std::int32_t& levelClass) override;
    std::int32_t speedFactor(std::uint32_t mapKey, std::uint32_t element, std::int32_t& first,
                             std::int32_t& second) override;
    void bounds(os::Rect& out) override;
    const os::Path& folder() const override { return folder_; }

    // The set's layers are made here.
    virtual std::unique_ptr<JamLayer> newLayer();

    // Saves when persistent (os::IOException on failure); true when saved.
    bool saveIfPersistent();
    // Loads when persistent; true when the file was read.
    bool loadIfPersistent();
    // Writes the data file under a temporary name, then renames it over the
    // old one under the file lock; throws os::IOException.
    void save();
    // A missing or damaged file is deleted and leaves the set empty (false).
    bool load();

    // The whole file, as save writes it.
    void write(os::OutputStream& out);
    // Replaces the set's content by the file's bytes; a wrong magic or
    // version, or counts beyond the bytes, throw os::IOException "IO
    // Exception" and leave the set in an unspecified but sound state.
    void read(const std::uint8_t* data, std::size_t size);

    // --- the layer headers ---
    // Null past the entries.
    const JamLayerHeader* headerAt(std::uint32_t index) const;
    // JamLayer::kNoKey past the entries.
    std::uint32_t keyAt(std::uint32_t index) const;
    // A new layer for the entry, under its key, in place of the old one;
    // null past the entries.
    JamLayer* createLayerAt(std::uint32_t index);
    // The layer of a listed map, made anew (createLayerAt); null when the
    // map is not listed.
    JamLayer* findHeader(std::uint32_t mapKey);
    // The layer filed under the key, made with an empty header when there
    // is none: for a set that lists no maps (the user jams').
    JamLayer* layerFor(std::uint32_t mapKey);
    // One entry per map (by its index) whose either routing flag is set.
    void rebuildHeaders(const std::vector<std::optional<JamMapDescription>>& maps);
    // Whether rebuildHeaders gave the set its maps (or a copy or file did).
    bool hasMapList() const { return hasMapList_; }
    // Every layer and header goes.
    void reset();
    void clearLayers();
    std::uint32_t layerCount() const { return static_cast<std::uint32_t>(layers_.size()); }

    // --- the request area ---
    void setAreaCenter(const os::Point& center);
    const os::Point& areaCenter() const { return center_; }
    bool hasArea() const { return areaSet_; }
    void setAreaRadius(std::uint32_t radius) { radius_ = radius; }
    std::uint32_t areaRadius() const { return radius_; }

    bool isPersistent() const { return persistent_; }
    // A copy that goes into another store folder is given it here.
    void setFolder(const os::Path& folder) { folder_ = folder; }
    // The lock under which the data file is replaced and read (the store's);
    // not owned, null for none.  A copy shares it.
    void setFileLock(os::Mutex* lock) { fileLock_ = lock; }
    // Told (map key, element, class) of every level set; not owned, null
    // for none.
    void setChangeListener(JamLayerListener* listener) { changeListener_ = listener; }

private:
    struct HeaderEntry {
        std::uint32_t key;
        JamLayerHeader header;
    };

    void onLevelChanged(std::uint32_t mapKey, std::uint32_t element, std::int32_t levelClass) override;
    void deleteFiles();
    void fileLayer(std::uint32_t key, std::unique_ptr<JamLayer> layer);

    os::Point center_{0, 0};
    std::uint32_t radius_ = 0;
    bool areaSet_ = false;
    std::vector<HeaderEntry> headers_;
    std::map<std::uint32_t, std::unique_ptr<JamLayer>> layers_;
    os::Path folder_;
    bool persistent_ = false;
    bool hasMapList_ = false;
    JamLayerListener* changeListener_ = nullptr;
    os::Mutex* fileLock_ = nullptr;
};

}  // namespace services::traffic
