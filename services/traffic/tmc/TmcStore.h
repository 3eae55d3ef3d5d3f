// The TMC message stores: the decoded messages of one TMC service and update
// class, kept until they expire or are cancelled and across program runs in a
// small bit-packed file per store ("TMC2" in the cache folder).  Each store
// keeps its messages in two trees ordered by key (the messages that touch
// traffic, and those of traffic class 0 that only inform), places them on
// the open map through its TMC location tables and indexes the placed ones
// by map rectangle.
//
// Nothing here locks: the stores live on the thread that handles the TMC
// receiver's groups (the application thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/collections/RbTreeCore.h"
#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "services/traffic/tmc/RTreeIndex.h"
#include "services/traffic/tmc/TmcMessage.h"

namespace services::traffic {

// --- Time and the map, as the stores see them ---

// Seconds since 1970 UTC.
std::uint64_t tmcNow();
// Installs a clock for tests; null restores the system clock.
void setTmcClock(std::uint64_t (*clock)());

// What the stores and views ask of the open map's TMC location tables.  A
// table is named as CC | ECC << 8 | LTN << 16.
class TmcMapLocations {
public:
    virtual ~TmcMapLocations() = default;
    // Whether a map is open at all; without one nothing is placed.
    virtual bool mapOpen() = 0;
    // The open map's stamp: another map, another stamp.
    virtual std::uint32_t mapStamp() = 0;
    // Empties chain and fills it with the codes from the primary location
    // along the extent; word is the code with the direction bit at bit 16.
    virtual void chain(std::uint32_t word, std::uint32_t table, std::uint32_t extent,
                       std::vector<std::uint16_t>& chain) = 0;
    // The map point of a location in a direction; {0, 0} when unknown.
    virtual os::Point point(std::uint32_t table, std::uint16_t code, std::uint32_t direction) = 0;

    // The look-ups over the program's current map, unless a test installed
    // others (null puts the current map's back).
    static TmcMapLocations& current();
    static void install(TmcMapLocations* locations);
};

// --- Keys and services ---

// Bits 2-5 CC, 6-11 LTN, 12-17 SID, 18-23 update class, 24-31 ECC.
constexpr std::uint32_t tmcStoreKey(std::uint32_t cc, std::uint32_t ecc, std::uint32_t ltn, std::uint32_t sid,
                                    std::uint32_t updateClass) {
    return (cc & 0xF) << 2 | (ltn & 0x3F) << 6 | (sid & 0x3F) << 12 | (updateClass & 0x3F) << 18 |
           (ecc & 0xFF) << 24;
}

struct TmcService {
    std::uint8_t cc = 0;
    std::uint8_t ecc = 0;
    std::uint8_t ltn = 0;
};

// Same CC and LTN, and the same ECC unless one of them is unknown (0).
bool tmcServiceMatches(const TmcService& a, const TmcService& b);
// CC | ECC << 8 | LTN << 16, as the map's tables are named.
constexpr std::uint32_t tmcTableKey(const TmcService& s) {
    return std::uint32_t(s.cc) | std::uint32_t(s.ecc) << 8 | std::uint32_t(s.ltn) << 16;
}

// The routing level of a traffic class: [5, 4, 0, 1, 2, 3].
std::int32_t tmcLevelOfClass(std::uint32_t trafficClass);
// The level of a message's event.
std::int32_t tmcLevel(const TmcMessage& message);
// Levels 0 (stationary traffic) and 4 (closed) make routing look again.
inline bool tmcLevelIsStrong(std::int32_t level) { return level == 0 || level == 4; }
// Whether the message concerns both directions of its road: an event of
// both directions, or one of one direction whose direction was changed.
bool tmcConcernsBothDirections(const TmcMessage& message);

// Bits of the remaining lifetime in a store file: the significant bits of
// 731 days in seconds, worked out when the program starts.
extern const std::uint32_t kTmcLifetimeBits;

// --- The store ---

struct TmcMessageNode {
    // The service word and ECC hold the store's service.
    TmcMessage message;
    TmcMessageNode* left = nullptr;
    TmcMessageNode* right = nullptr;
    TmcMessageNode* parent = nullptr;
    std::uint8_t red = 0;
};

class TmcStore {
public:
    // Receives each message of a region.
    using Sink = std::function<void(const TmcMessage& message)>;

    // An empty store for a new key, its file in folder.
    TmcStore(std::uint32_t key, const os::Path& folder);
    // The store of a file (its name is the key in decimal).  With
    // closuresOnly only closures and stationary traffic are kept and the
    // store never writes or deletes its file.  A file that cannot be read is
    // deleted; what was read before the fault is kept.
    TmcStore(const os::Path& path, bool closuresOnly);
    ~TmcStore();
    TmcStore(const TmcStore&) = delete;
    TmcStore& operator=(const TmcStore&) = delete;

    std::uint32_t key() const { return key_; }
    TmcService service() const;
    std::uint32_t serviceId() const { return (key_ >> 12) & 0x3F; }
    std::uint32_t updateClass() const { return (key_ >> 18) & 0x3F; }
    std::int32_t changeCount() const { return changeCount_; }
    const os::Path& path() const { return path_; }

    // Files a message: true when it is new and closes the road or stands
    // traffic still.  A repetition refreshes the stored one.
    bool insert(const TmcMessage& message);
    // Cancels the messages at location in both directions, or all of them
    // for 0xFFFF: true when a removed message closed the road or stood
    // traffic still.
    bool remove(std::uint16_t location);
    // Writes the file, or deletes it when the store is empty; nothing for a
    // store without a path.  Write failures throw os::IOException.
    void save();

    // Hands out the unexpired messages that touch traffic and drops the
    // expired ones; the earliest expiry of those handed out, or the largest
    // value when there are none.
    std::uint64_t removeExpired(std::uint64_t now, std::vector<const TmcMessage*>& out);
    // Hands the sink each placed message whose rectangle meets region.
    void enumerate(const os::Rect& region, const Sink& sink);

    // Messages that touch traffic, and those that only inform.
    std::uint32_t trafficCount() const { return first_.count(); }
    std::uint32_t informationCount() const { return second_.count(); }
    // Whether a message of the store closes the road or stands traffic still.
    bool hasStrongMessage() const;
    // The stored message of a key (location, direction), or null.
    const TmcMessage* find(std::uint16_t location, bool direction) const;
    // Each message that touches traffic, in key order, then those that inform.
    void forEach(const std::function<void(const TmcMessage&)>& visit) const;

private:
    using Tree = os::detail::RbTreeCore<TmcMessageNode>;

    static std::function<int(const TmcMessageNode&)> compareWith(std::uint32_t key);
    Tree& treeOf(const TmcMessage& message);
    void locate(TmcMessageNode& node);
    void unindex(TmcMessageNode& node);
    // Unlinks and frees the node of key; whether the removed message was strong.
    bool erase(Tree& tree, std::uint32_t key, bool& removed);
    void clearTree(Tree& tree);
    void load(const os::Path& file, bool closuresOnly);
    // Drops the expired messages of the second tree; whether there were any.
    bool dropExpiredInformation(std::uint64_t now);

    std::uint32_t key_ = 0;
    std::int32_t changeCount_ = 0;
    Tree first_;
    Tree second_;
    std::vector<TmcMessageNode*> scratch_;
    os::Path path_;
    std::vector<std::uint16_t> chain_;
    RTreeIndex index_;
    bool located_ = false;
};

// The folder "TMC2" in the cache folder, made when missing.
os::Path tmcStoreFolder();

class TmcStoreList {
public:
    // The stores live in folder.
    explicit TmcStoreList(const os::Path& folder);
    ~TmcStoreList();
    TmcStoreList(const TmcStoreList&) = delete;
    TmcStoreList& operator=(const TmcStoreList&) = delete;

    // Makes the folder when missing and reads a store from each of its
    // files.
    void load(bool closuresOnly);
    // Files a decoded message in its store (made when missing), or runs a
    // cancellation on every store it concerns: true when a message of a
    // closure or of stationary traffic came or went.
    bool dispatch(const TmcMessage& message);

    std::size_t size() const { return stores_.size(); }
    TmcStore& at(std::size_t i) { return *stores_[i]; }
    const TmcStore& at(std::size_t i) const { return *stores_[i]; }
    const os::Path& folder() const { return folder_; }

    // The sum of the stores' change counts.
    std::int32_t totalChangeCount() const;
    // Whether some store holds a message that touches traffic.
    bool hasTrafficMessage() const;
    // Whether some store holds a closure or stationary traffic.
    bool hasStrongMessage() const;

private:
    os::Path folder_;
    std::vector<std::unique_ptr<TmcStore>> stores_;
};

}  // namespace services::traffic
