// The atlas's table of its maps: one small state per map, and the map objects
// that exist, either in use (the open list) or held by nobody (the retained
// list, from which the next request takes a map back without reading its
// file again).  Retained maps go when 128 map objects exist, when the heap
// runs short (the table is a memory holder) or when the view no longer needs
// them.
//
// Locking: the table's lock is the mutex of its memory-holder registration,
// so the registry's release runs under the same lock as every change of the
// lists.  The lock is recursive.  The atlas holds it across look-up, open and
// insert, so one map number never gets two map objects.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "map/atlas/AtlasIndexLayout.h"

namespace map {

class AtlasMapTable;
class Map;

// Where a map's outline lies in the index, as its entry gives it.
struct AtlasOutlineRef {
    std::uint32_t position = 0;
    std::uint32_t ringCount = 0;
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    std::uint8_t ringWidth = 0;
    std::uint8_t xWidth = 0;
    std::uint8_t yWidth = 0;
};

struct AtlasMapState {
    // mapFlags bits.
    static constexpr std::uint8_t kPresent = 1u << 0;
    static constexpr std::uint8_t kEntryFlag1 = 1u << 1;
    static constexpr std::uint8_t kEntryFlag2 = 1u << 2;
    static constexpr std::uint8_t kRoutingMap = 1u << 3;
    static constexpr std::uint8_t kEntryFlag3 = 1u << 4;
    static constexpr std::uint8_t kEntryFlag4 = 1u << 5;
    static constexpr std::uint8_t kEntryFlag5 = 1u << 6;
    // holdFlags bits.
    static constexpr std::uint8_t kKeep = 1u << 0;
    static constexpr std::uint8_t kExtraDetail = 1u << 1;
    static constexpr std::uint8_t kExists = 1u << 4;
    // useWord bits.
    static constexpr std::uint16_t kUseMask = 0x7FFF;
    static constexpr std::uint16_t kClosePending = 0x8000;

    AtlasOutlineRef outline;
    os::Rect bounds{0, 0, 0, 0};  // the entry's, each shifted right by one
    std::uint32_t capabilityMask = 0;
    std::uint32_t featureBits = 0;
    std::uint8_t levelA = 0;
    std::uint8_t levelB = 0;
    std::uint8_t precision = 0;
    std::uint8_t mapFlags = 0;
    AtlasMapTable* table = nullptr;
    std::int32_t mapNumber = -1;
    std::uint32_t lastKeepTime = 0;
    std::uint16_t useWord = 0;
    std::uint8_t holdFlags = 0;
    // Nested takes of the map; a count that wrapped would let a release
    // destroy a map still in use, so it is a byte of its own.
    std::uint8_t busy = 0;

    bool exists() const { return (holdFlags & kExists) != 0; }
    std::uint16_t useCount() const { return useWord & kUseMask; }
    bool closePending() const { return (useWord & kClosePending) != 0; }
    // The object exists and keep, extra detail or a use holds it.
    bool held() const { return exists() && ((holdFlags & (kKeep | kExtraDetail)) != 0 || useCount() != 0); }
    // keep + 2 x extra detail + 4 while used.
    std::int32_t holdValue() const {
        return (holdFlags & kKeep ? 1 : 0) + (holdFlags & kExtraDetail ? 2 : 0) + (useCount() != 0 ? 4 : 0);
    }
    // Fills the fields that come from the entry.
    void fill(const AtlasIndexEntry& entry);
};

class AtlasMapTable {
public:
    // At this many map objects, inserting another first destroys every
    // retained one.
    static constexpr std::uint32_t kAliveLimit = 128;
    // Request flags of Atlas::getMap; the same bits release.
    static constexpr std::uint32_t kKeep = 1u << 0;
    static constexpr std::uint32_t kExtraDetail = 1u << 1;
    static constexpr std::uint32_t kUse = 1u << 2;

    // Milliseconds of a monotonic clock, and bytes of free memory; both
    // replaceable so that tests can set time and memory.
    using Clock = std::function<std::uint32_t()>;
    using FreeMemory = std::function<std::uint64_t()>;
    static std::uint32_t monotonicMilliseconds();
    static std::uint64_t availableMemory();

    // Registers with the memory-pressure registry, hold value 0.
    AtlasMapTable();
    // Leaves the registry first, then destroys every map object.
    ~AtlasMapTable();
    AtlasMapTable(const AtlasMapTable&) = delete;
    AtlasMapTable& operator=(const AtlasMapTable&) = delete;

    // Only while the table is empty: one state per entry, numbered.
    void build(const std::vector<AtlasIndexEntry>& entries);

    std::uint32_t count() const { return static_cast<std::uint32_t>(states_.size()); }
    std::uint32_t alive() const { return alive_; }
    // No range check.
    AtlasMapState& state(std::uint32_t n) { return states_[n]; }
    Map* openMap(std::uint32_t n) const { return open_[n]; }
    Map* retainedMap(std::uint32_t n) const { return retained_[n]; }
    // The existing object of map n, from either list; null when none.
    Map* mapOf(std::uint32_t n) const { return open_[n] ? open_[n] : retained_[n]; }

    os::Mutex& lock();

    // The hold value of the table's registration (the atlas's own).
    std::int32_t holdValue() const;
    void setHoldValue(std::int32_t value);

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setFreeMemory(FreeMemory freeMemory) { freeMemory_ = std::move(freeMemory); }
    std::uint32_t now() const { return clock_(); }

    // Destroys retained maps in map number order until free memory grew by
    // at least bytes (os::MemoryPressure::Everything: all of them); returns
    // the growth seen.  Under the lock.
    std::uint32_t releaseRetained(std::uint32_t bytes);

    // The take step: a retained map moves to the open list and the busy
    // count rises.  Null (and nothing changed) when no object exists.
    Map* take(std::uint32_t n);
    // A map just opened: marks it existing, busy once, and puts it in the
    // open list (destroying the retained maps first at the alive limit).
    void insert(std::uint32_t n, Map* map);
    // The release step that ends a take or an insert: a pending close
    // destroys the map, a map nobody holds moves to the retained list.
    void giveBack(std::uint32_t n);
    // Sets the hold flags of the request (keep, extra detail, one more use),
    // tells the map its hold value and makes sure it is in the open list.
    void hold(std::uint32_t n, std::uint32_t flags);
    // Clears keep and extra detail by the release flags and takes back one
    // use (allUses: every use); a map nobody holds then moves to the
    // retained list.
    void release(std::uint32_t n, std::uint32_t flags, bool allUses);
    // Clears keep, extra detail and uses and destroys the map, or marks the
    // close pending while it is busy.  Nothing for a held map or none.
    // Returns the map destroyed or marked (for the atlas's base map).
    Map* close(std::uint32_t n);

private:
    class Holder;

    Holder* holder() const;
    void moveToRetained(std::uint32_t n);
    void moveToOpen(std::uint32_t n);
    void destroy(std::uint32_t n);
    void tellHoldValue(std::uint32_t n);

    std::vector<AtlasMapState> states_;
    std::vector<Map*> retained_;
    std::vector<Map*> open_;
    std::uint32_t alive_ = 0;
    os::MemoryPressure::Handle registration_ = nullptr;
    Clock clock_;
    FreeMemory freeMemory_;
};

}  // namespace map
