// The jams of one map of the current map set: a level byte per routing
// element id, with the parameters the server sent for the map (the class
// thresholds and the coding of its element ids).
//
// Level bytes: 0 is a level of its own (the road is closed, class 4), 1 to
// 254 are levels, 255 (absent) is no information.  A level maps to a class
// through the layer's thresholds and to a speed factor through a table of 33
// values out of 128.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/collections/HashMap.h"
#include "base/geometry/Geometry.h"
#include "map/formats/decoding/PrefixCodeTable.h"

namespace os {
class DataWriter;
}

namespace services::traffic {

class JamFileReader;

// Level classes as routing and drawing take them (app::JamSource's values
// for the last three).
inline constexpr std::int32_t kJamClassFree = 3;
inline constexpr std::int32_t kJamClassClosed = 4;
inline constexpr std::int32_t kJamClassNoInfo = 5;

inline constexpr std::uint8_t kJamLevelAbsent = 255;

// Speed out of 128 by level 0 to 32: 1, then 4 x i for i = 1 to 30, then 128
// twice.
inline constexpr std::uint32_t kJamSpeedLevels = 33;
inline constexpr std::array<std::int32_t, kJamSpeedLevels> kJamSpeedTable = [] {
    std::array<std::int32_t, kJamSpeedLevels> t{};
    t[0] = 1;
    for (std::int32_t i = 1; i <= 30; ++i) t[static_cast<std::size_t>(i)] = 4 * i;
    t[31] = 128;
    t[32] = 128;
    return t;
}();

// What a map's description gives a layer.  The two bytes after the code are
// copied and never read.
struct JamLayerHeader {
    static constexpr std::uint32_t kDiskSize = 25;

    std::uint16_t mapCode = 0;
    std::uint8_t byte0 = 0;
    std::uint8_t byte1 = 0;
    std::uint32_t stamp = 0;
    os::Rect bounds;
    std::uint8_t flag = 0;

    void write(os::DataWriter& out) const;
    // os::IOException when the file holds fewer bytes.
    void read(JamFileReader& in);
    bool operator==(const JamLayerHeader& o) const;
};

// Told of every level set in a layer.
class JamLayerListener {
public:
    virtual ~JamLayerListener() = default;
    virtual void onLevelChanged(std::uint32_t mapKey, std::uint32_t element, std::int32_t levelClass) = 0;
};

class JamLayer {
public:
    // element, level byte, level class.
    using LevelVisitor = std::function<void(std::uint32_t, std::uint8_t, std::int32_t)>;

    static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;

    // Empty header, no key, no table, zero parameters, no listener.
    JamLayer();
    // Header, key, parameters and every level; neither the delta-width table
    // nor the listener.
    JamLayer(const JamLayer& other);
    JamLayer& operator=(const JamLayer&) = delete;
    virtual ~JamLayer();

    virtual void forEachLevel(const LevelVisitor& visit);
    virtual void clearLevels();
    virtual bool isEmpty() const { return levels_.count() == 0; }
    // False, with level 255, when the element has no level.
    virtual bool level(std::uint32_t element, std::uint8_t& level) const;
    // Tells the listener the class of the new level first.
    virtual void setLevel(std::uint32_t element, std::uint8_t level);
    virtual void removeLevel(std::uint32_t element);
    // Header, key, the five parameter bytes, then the level entries.
    virtual void writeBody(os::DataWriter& out);
    // The same; every count is checked against the bytes left (os::IOException).
    virtual void readBody(JamFileReader& in);

    // 4 for level 0; 0 up to threshold 1, 1 up to threshold 2, 2 up to
    // threshold 3, 3 above.
    std::int32_t levelClass(std::uint32_t level) const;

    const JamLayerHeader& header() const { return header_; }
    void setHeader(const JamLayerHeader& header) { header_ = header; }
    std::uint32_t mapKey() const { return mapKey_; }
    void setMapKey(std::uint32_t key) { mapKey_ = key; }
    std::uint8_t threshold(std::uint32_t i) const { return thresholds_[i]; }
    void setThresholds(std::uint8_t t1, std::uint8_t t2, std::uint8_t t3) { thresholds_ = {t1, t2, t3}; }
    // K: the level codes of the bit stream; code K removes.
    std::uint8_t levelCount() const { return levelCount_; }
    void setLevelCount(std::uint8_t k) { levelCount_ = k; }
    std::uint8_t idWidth() const { return idWidth_; }
    void setIdWidth(std::uint8_t width) { idWidth_ = width; }
    // Null until the server sent one.
    const map::PrefixCodeTable* deltaWidths() const { return deltaWidths_.get(); }
    void setDeltaWidths(std::unique_ptr<map::PrefixCodeTable> table) { deltaWidths_ = std::move(table); }
    // Not owned; null for none.
    void setListener(JamLayerListener* listener) { listener_ = listener; }
    JamLayerListener* listener() const { return listener_; }
    std::uint32_t levelEntries() const { return levels_.count(); }

private:
    JamLayerHeader header_;
    std::uint32_t mapKey_ = kNoKey;
    std::unique_ptr<map::PrefixCodeTable> deltaWidths_;
    std::array<std::uint8_t, 3> thresholds_{};
    std::uint8_t levelCount_ = 0;
    std::uint8_t idWidth_ = 0;
    JamLayerListener* listener_ = nullptr;
    os::HashMap<std::uint32_t, std::uint8_t> levels_{16};
};

// Reads the traffic files' little-endian fields from bytes at hand; every
// read past the end throws os::IOException "IO Exception".
class JamFileReader {
public:
    JamFileReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    void bytes(void* out, std::size_t n);
    std::size_t remaining() const { return size_ - at_; }
    // Throws unless count records of recordSize bytes can still follow.
    void need(std::uint64_t count, std::uint64_t recordSize) const;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace services::traffic
