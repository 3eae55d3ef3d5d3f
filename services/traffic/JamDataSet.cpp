/*
 * Keeps the jam layers of a map set in memory, answers speed questions from them and stores the
 * set in one binary file. Layers sit in a map by key, and beside them is a header list that must
 * stay sorted by key, because findHeader searches it by halves. A layer that is made or read goes
 * through fileLayer, which ties it to this set, so its level changes travel through onLevelChanged
 * to the change listener. Loading brings the whole file into memory before parsing it, and a
 * failure there ends in an empty set. The methods here do not take the set's lock themselves.
 */
#include "services/traffic/JamDataSet.h"

#include <algorithm>
#include <cstring>

#include "base/files/File.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "services/traffic/StoreFile.h"

namespace services::traffic {
namespace {

constexpr char kMagic[4] = {'S', 'J', 'D', 'S'};
// Key, header, key, five parameter bytes, entry count: the least a layer
// takes in the file.
constexpr std::uint32_t kSmallestLayer = 4 + JamLayerHeader::kDiskSize + 4 + 5 + 4;

// Throws the one type that load catches, so any damage found while reading ends in the same
// clean-up.
[[noreturn]] void badFile() { throw os::IOException(u"IO Exception", -1); }

void writeU8(os::DataWriter& out, std::uint8_t value) { out.writeBytes(&value, 1); }

}  // namespace

JamDataSet::JamDataSet(const os::Path& folder, bool persistent, bool deleteFiles, os::Mutex* fileLock)
    : folder_(folder), persistent_(persistent), fileLock_(fileLock) {
    // Deleting goes before loading, so a set told to delete starts empty even when it is
    // persistent. When load runs from here, the virtual newLayer resolves to this class's own
    // version, because a derived part does not exist yet.
    if (deleteFiles)
        this->deleteFiles();
    else if (persistent_)
        load();
}

JamDataSet::JamDataSet(const JamDataSet& other)
    : JamDataBase(),
      JamLayerListener(),
      center_(other.center_),
      radius_(other.radius_),
      areaSet_(other.areaSet_),
      headers_(other.headers_),
      folder_(other.folder_),
      persistent_(other.persistent_),
      hasMapList_(other.hasMapList_),
      fileLock_(other.fileLock_) {
    for (const auto& [key, layer] : other.layers_) {
        std::unique_ptr<JamLayer> copy = std::make_unique<JamLayer>(*layer);
        // Without this the copied layer would not report its changes to the new set.
        copy->setListener(this);
        layers_.emplace(key, std::move(copy));
    }
}

JamDataSet::JamDataSet(const JamDataSet& other, const os::Path& folder) : JamDataSet(other) {
    folder_ = folder;
}

JamDataSet::~JamDataSet() = default;

bool JamDataSet::hasJams() {
    for (const auto& entry : layers_)
        if (!entry.second->isEmpty()) return true;
    return false;
}

bool JamDataSet::layerHasJams(std::uint32_t mapKey) {
    const JamLayer* layer = layerByKey(mapKey);
    return layer != nullptr && !layer->isEmpty();
}

JamLayer* JamDataSet::layerAt(std::uint32_t index) {
    // Two steps can end in null: an index past the headers, and a listed map for which no layer
    // has been made.
    if (index >= headers_.size()) return nullptr;
    return layerByKey(headers_[index].key);
}

JamLayer* JamDataSet::layerByKey(std::uint32_t mapKey) {
    const auto it = layers_.find(mapKey);
    return it != layers_.end() ? it->second.get() : nullptr;
}

bool JamDataSet::classifySpeed(std::uint32_t mapKey, std::int32_t a, std::int32_t b,
                               std::int32_t& levelClass) {
    const JamLayer* layer = layerByKey(mapKey);
    if (layer == nullptr) return false;
    if (a <= 0) {
        levelClass = kJamClassNoInfo;
        return false;
    }
    // A rounded ratio out of 128; 64 bits so that a large b cannot overflow.
    const std::int64_t r = (std::int64_t{b} * 128 + a / 2) / a;
    // The first limit above the ratio decides, so a ratio equal to a limit goes on to the next
    // level. One that reaches the last limit falls through to free, without asking the layer.
    for (std::uint32_t i = 0; i < kJamSpeedLevels; ++i) {
        if (r < kJamSpeedTable[i]) {
            levelClass = layer->levelClass(i);
            return true;
        }
    }
    levelClass = kJamClassFree;
    return true;
}

std::int32_t JamDataSet::speedFactor(std::uint32_t mapKey, std::uint32_t element, std::int32_t& first,
                                     std::int32_t& second) {
    const JamLayer* layer = layerByKey(mapKey);
    if (layer == nullptr) return kJamClassNoInfo;
    std::uint8_t v = kJamLevelAbsent;
    if (!layer->level(element, v)) return kJamClassNoInfo;
    if (v == 0) return kJamClassClosed;
    // Levels from here up have no entry in the speed table and get the factor 1 / 1, which also
    // keeps the index below in range. The lower ones get their table value over 128, the same
    // scale that classifySpeed compares with.
    if (v >= kJamSpeedLevels) {
        first = 1;
        second = 1;
    } else {
        first = 128;
        second = kJamSpeedTable[v];
    }
    return layer->levelClass(v);
}

void JamDataSet::bounds(os::Rect& out) {
    out = os::Rect();
    if (areaSet_) out.setAround(center_, static_cast<float>(radius_));
}

std::unique_ptr<JamLayer> JamDataSet::newLayer() { return std::make_unique<JamLayer>(); }

bool JamDataSet::saveIfPersistent() {
    if (!persistent_) return false;
    save();
    return true;
}

bool JamDataSet::loadIfPersistent() { return persistent_ && load(); }

void JamDataSet::save() {
    SafeFileWriter file(dataFilePath(), fileLock_, u"IO Exception");
    write(file.stream());
    // Comes last, so that an exception while writing leaves the commit undone.
    file.commit();
}

bool JamDataSet::load() {
    const os::Path path = dataFilePath();
    try {
        std::vector<std::uint8_t> bytes;
        {
            LockedFileReader file(path, fileLock_, true);
            os::InputStream& in = file.open();
            const std::uint64_t size = file.size();
            // Reads take 32-bit lengths, so a larger file is refused before the size is used.
            if (size > 0xFFFFFFFFu) badFile();
            bytes.resize(static_cast<std::size_t>(size));
            std::size_t got = 0;
            // A read may return fewer bytes than asked for, so it is repeated from where it
            // stopped. Zero bytes before the expected end means the file is shorter than its size
            // said, and without the check the loop would not end.
            while (got < bytes.size()) {
                const std::uint32_t n =
                    in.read(bytes.data() + got, static_cast<std::uint32_t>(bytes.size() - got));
                if (n == 0) badFile();
                got += n;
            }
        }
        read(bytes.data(), bytes.size());
        return true;
    } catch (const os::IOException&) {
        // Removing the file keeps the next load from failing on the same bytes. The clearing is
        // needed because read may have filled part of the set before it threw.
        os::File::remove(path, false);
        layers_.clear();
        headers_.clear();
        hasMapList_ = false;
        return false;
    }
}

// The order of the fields is the format: read takes them back in the same sequence, so both must
// change together, along with kVersion.
void JamDataSet::write(os::OutputStream& stream) {
    os::DataWriter out(stream);
    out.writeBytes(kMagic, 4);
    writeU8(out, kVersion);
    // Coordinates are stored as their bit pattern: -1 becomes 0xFFFFFFFF, and the cast in read
    // turns it back into -1.
    out.writeU32(static_cast<std::uint32_t>(center_.x));
    out.writeU32(static_cast<std::uint32_t>(center_.y));
    writeU8(out, areaSet_ ? 1 : 0);
    out.writeU32(radius_);
    out.writeU32(static_cast<std::uint32_t>(headers_.size()));
    for (const HeaderEntry& entry : headers_) {
        out.writeU32(entry.key);
        entry.header.write(out);
    }
    out.writeU32(static_cast<std::uint32_t>(layers_.size()));
    for (const auto& [key, layer] : layers_) {
        out.writeU32(key);
        layer->writeBody(out);
    }
}

void JamDataSet::read(const std::uint8_t* data, std::size_t size) {
    JamFileReader in(data, size);
    char magic[4];
    in.bytes(magic, 4);
    // Checked before anything is cleared, so a file of another kind or version leaves the present
    // content as it was.
    if (std::memcmp(magic, kMagic, 4) != 0 || in.u8() != kVersion) badFile();
    layers_.clear();
    headers_.clear();
    center_.x = static_cast<std::int32_t>(in.u32());
    center_.y = static_cast<std::int32_t>(in.u32());
    areaSet_ = in.u8() != 0;
    radius_ = in.u32();

    const std::uint32_t headerCount = in.u32();
    // Tests the count against the bytes that remain before the resize, so a damaged count cannot
    // ask for a huge allocation.
    in.need(headerCount, 4 + JamLayerHeader::kDiskSize);
    headers_.resize(headerCount);
    for (HeaderEntry& entry : headers_) {
        entry.key = in.u32();
        entry.header.read(in);
    }
    // Looked up by binary search: a file out of order is put in order.
    std::stable_sort(headers_.begin(), headers_.end(),
                     [](const HeaderEntry& a, const HeaderEntry& b) { return a.key < b.key; });
    // The flag is not in the file. It is taken from the count, so a set saved with an empty map
    // list comes back as one without a list.
    hasMapList_ = headerCount != 0;

    const std::uint32_t layerCount = in.u32();
    in.need(layerCount, kSmallestLayer);
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        const std::uint32_t key = in.u32();
        std::unique_ptr<JamLayer> layer = newLayer();
        layer->readBody(in);
        // Filed only after its body has been read, so a layer that fails halfway does not enter
        // the set. A key that occurs twice keeps the later layer.
        fileLayer(key, std::move(layer));
    }
}

const JamLayerHeader* JamDataSet::headerAt(std::uint32_t index) const {
    return index < headers_.size() ? &headers_[index].header : nullptr;
}

std::uint32_t JamDataSet::keyAt(std::uint32_t index) const {
    return index < headers_.size() ? headers_[index].key : JamLayer::kNoKey;
}

JamLayer* JamDataSet::createLayerAt(std::uint32_t index) {
    if (index >= headers_.size()) return nullptr;
    std::unique_ptr<JamLayer> layer = newLayer();
    layer->setHeader(headers_[index].header);
    layer->setMapKey(headers_[index].key);
    // The pointer is taken before the move empties the local owner. The set owns the layer, and
    // the pointer ends when that layer is replaced or cleared.
    JamLayer* made = layer.get();
    fileLayer(headers_[index].key, std::move(layer));
    return made;
}

JamLayer* JamDataSet::findHeader(std::uint32_t mapKey) {
    const auto it = std::lower_bound(headers_.begin(), headers_.end(), mapKey,
                                     [](const HeaderEntry& e, std::uint32_t key) { return e.key < key; });
    // The search stops at the first key not below the wanted one. Among 2, 5 and 9, a search for 6
    // stops at 9, hence the comparison. A hit replaces any layer already there, so its levels are
    // lost.
    if (it == headers_.end() || it->key != mapKey) return nullptr;
    return createLayerAt(static_cast<std::uint32_t>(it - headers_.begin()));
}

JamLayer* JamDataSet::layerFor(std::uint32_t mapKey) {
    // Unlike findHeader, this returns an existing layer with its levels intact.
    if (JamLayer* layer = layerByKey(mapKey)) return layer;
    std::unique_ptr<JamLayer> layer = newLayer();
    layer->setMapKey(mapKey);
    JamLayer* made = layer.get();
    fileLayer(mapKey, std::move(layer));
    return made;
}

void JamDataSet::rebuildHeaders(const std::vector<std::optional<JamMapDescription>>& maps) {
    headers_.clear();
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const std::optional<JamMapDescription>& d = maps[i];
        // The index becomes the key, also across skipped maps: if only maps 0 and 3 have a flag,
        // the keys are 0 and 3. Going upwards leaves the list sorted without a further step.
        if (!d || (d->flag == 0 && d->secondFlag == 0)) continue;
        JamLayerHeader header;
        header.mapCode = d->mapCode;
        header.byte0 = d->byte0;
        header.byte1 = d->byte1;
        header.stamp = d->stamp;
        header.bounds = d->bounds;
        header.flag = d->flag;
        headers_.push_back({static_cast<std::uint32_t>(i), header});
    }
    // Set even when no map qualified, which tells a list without jam maps from no list at all.
    hasMapList_ = true;
}

// The area, the folder and the data file stay as they are.
void JamDataSet::reset() {
    clearLayers();
    headers_.clear();
    hasMapList_ = false;
}

void JamDataSet::clearLayers() { layers_.clear(); }

void JamDataSet::setAreaCenter(const os::Point& center) {
    center_ = center;
    areaSet_ = true;
}

void JamDataSet::onLevelChanged(std::uint32_t mapKey, std::uint32_t element, std::int32_t levelClass) {
    if (changeListener_ != nullptr) changeListener_->onLevelChanged(mapKey, element, levelClass);
}

void JamDataSet::deleteFiles() {
    if (folder_.isEmpty()) return;
    os::File::remove(dataFilePath(), false);
    removeFilesMatching(folder_, u"map*");
}

void JamDataSet::fileLayer(std::uint32_t key, std::unique_ptr<JamLayer> layer) {
    layer->setListener(this);
    // Assignment destroys a layer already under the key; emplace would keep the old one and drop
    // the new.
    layers_[key] = std::move(layer);
}

}  // namespace services::traffic
