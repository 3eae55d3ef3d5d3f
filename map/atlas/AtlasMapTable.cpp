/*
 * Keeps one slot per map of an atlas and decides how long an opened map stays in memory. A map is
 * in the open list while it is used or held, and moves to the retained list, its cache emptied of
 * capacity, once it is neither. insert and take mark it busy, giveBack ends that, and hold and
 * release change the reasons for keeping it open. Retained maps are the ones given up when memory
 * is short. Slots, lists and the count of living maps change together under one lock, which lives
 * in the registered holder.
 */
#include "map/atlas/AtlasMapTable.h"

#include "base/system/Clock.h"
#include "base/threads/Mutex.h"
#include "map/formats/Map.h"
#include "platform/MemoryStatus.h"

namespace map {

void AtlasMapState::fill(const AtlasIndexEntry& entry) {
    outline.position = entry.outlinePosition;
    outline.ringCount = entry.outlineRingCount;
    outline.baseX = entry.outlineBaseX;
    outline.baseY = entry.outlineBaseY;
    outline.ringWidth = entry.ringWidth;
    outline.xWidth = entry.xWidth;
    outline.yWidth = entry.yWidth;
    // The shift halves the index's coordinates and drops the lowest bit, so 7 becomes 3.
    bounds = os::Rect{entry.x0 >> 1, entry.y0 >> 1, entry.x1 >> 1, entry.y1 >> 1};
    capabilityMask = entry.capabilityMask;
    featureBits = entry.featureBits;
    levelA = entry.levelA;
    levelB = entry.levelB;
    precision = entry.precision;
    const std::uint8_t f = entry.entryFlags;
    // Plain assignment drops flags of an earlier fill. The index numbers its bits differently, so
    // they are moved one by one: 0x03 yields kPresent, kRoutingMap and kEntryFlag1.
    mapFlags = kPresent;
    if (f & 0x02) mapFlags |= kEntryFlag1;
    if (f & 0x04) mapFlags |= kEntryFlag2;
    if (f & 0x01) mapFlags |= kRoutingMap;
    if (f & 0x08) mapFlags |= kEntryFlag3;
    if (f & 0x10) mapFlags |= kEntryFlag4;
    if (f & 0x20) mapFlags |= kEntryFlag5;
}

// Passes requests to free memory on to the table. It keeps a plain reference, so the table must be
// there for as long as the holder is registered.
class AtlasMapTable::Holder final : public os::CacheBase {
public:
    explicit Holder(AtlasMapTable& table) : os::CacheBase(0), table_(table) {}
    std::uint32_t release(std::uint32_t bytes) override { return table_.releaseRetained(bytes); }

private:
    AtlasMapTable& table_;
};

// The tick count wraps; idle tests subtract unsigned, so the wrap does no
// harm.
std::uint32_t AtlasMapTable::monotonicMilliseconds() { return os::getTickCount(); }

std::uint64_t AtlasMapTable::availableMemory() { return platform::queryMemoryStatus().availablePhysical; }

AtlasMapTable::AtlasMapTable() : clock_(&monotonicMilliseconds), freeMemory_(&availableMemory) {
    // Registration comes after the member initialisers, because from then on a request to free
    // memory can reach the table.
    registration_ = os::MemoryPressure::instance().addHolder(new Holder(*this));
}

AtlasMapTable::~AtlasMapTable() {
    // Unregistering first keeps such requests from coming in while the maps are being deleted. A
    // map is in one of the two lists at most, so none is deleted twice.
    os::MemoryPressure::instance().remove(registration_);
    registration_ = nullptr;
    for (std::size_t n = 0; n < states_.size(); ++n) {
        delete open_[n];
        delete retained_[n];
    }
}

AtlasMapTable::Holder* AtlasMapTable::holder() const {
    // The cast holds because the constructor registers a Holder and nothing else.
    return static_cast<Holder*>(os::MemoryPressure::holderOf(registration_));
}

os::Mutex& AtlasMapTable::lock() { return holder()->mutex(); }

std::int32_t AtlasMapTable::holdValue() const { return holder()->classBits(); }

void AtlasMapTable::setHoldValue(std::int32_t value) { holder()->setClassBits(value); }

void AtlasMapTable::build(const std::vector<AtlasIndexEntry>& entries) {
    os::MutexLock guard(lock());
    // A filled table is left as it is, since rebuilding would drop the pointers to living maps.
    // The three lists get the same length and are indexed by map number.
    if (!states_.empty()) return;
    states_.resize(entries.size());
    retained_.assign(entries.size(), nullptr);
    open_.assign(entries.size(), nullptr);
    for (std::size_t n = 0; n < entries.size(); ++n) {
        states_[n].table = this;
        states_[n].mapNumber = static_cast<std::int32_t>(n);
        states_[n].fill(entries[n]);
    }
}

// Walks the slots from the lowest number and stops once enough is gained. The gain is measured as
// the rise in free memory around each deletion: asked for 1000 bytes, with rises of 600 and 700,
// it deletes two maps and returns 1300.
std::uint32_t AtlasMapTable::releaseRetained(std::uint32_t bytes) {
    os::MutexLock guard(lock());
    std::uint64_t gained = 0;
    for (std::size_t n = 0; n < states_.size() && gained < bytes; ++n) {
        Map* map = retained_[n];
        if (!map) continue;
        --alive_;
        states_[n].holdFlags &= static_cast<std::uint8_t>(~AtlasMapState::kExists);
        retained_[n] = nullptr;
        const std::uint64_t before = freeMemory_();
        delete map;
        const std::uint64_t after = freeMemory_();
        // Free memory can also fall meanwhile through other activity; unsigned subtraction would
        // then give a huge gain.
        if (after > before) gained += after - before;
    }
    return gained > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(gained);
}

// Null means that no map is open or retained in this slot, so the caller has to open one and
// insert it. Each map received must be matched by one giveBack. The number must lie within the
// table.
Map* AtlasMapTable::take(std::uint32_t n) {
    os::MutexLock guard(lock());
    AtlasMapState& s = states_[n];
    if (!s.exists()) return nullptr;
    if (retained_[n]) moveToOpen(n);
    ++s.busy;
    return open_[n];
}

void AtlasMapTable::insert(std::uint32_t n, Map* map) {
    os::MutexLock guard(lock());
    // Only retained maps can make room, so the count may still pass the limit when the rest are
    // open. releaseRetained takes the lock again, which therefore has to admit the thread that
    // already holds it.
    if (alive_ >= kAliveLimit) releaseRetained(os::MemoryPressure::Everything);
    AtlasMapState& s = states_[n];
    s.holdFlags |= AtlasMapState::kExists;
    // The new map counts as taken by the caller, who owes a giveBack just as after take.
    ++s.busy;
    open_[n] = map;
    ++alive_;
}

void AtlasMapTable::giveBack(std::uint32_t n) {
    os::MutexLock guard(lock());
    AtlasMapState& s = states_[n];
    if (!s.exists()) {
        // Masking with kUseMask clears a pending close and keeps the use count, which shares the
        // word.
        s.useWord &= AtlasMapState::kUseMask;
        return;
    }
    if (s.busy != 0) --s.busy;
    if (s.closePending()) {
        // The close asked for while the map was busy happens now, unless
        // another take still uses it.
        if (s.busy != 0) return;
        s.useWord &= AtlasMapState::kUseMask;
        destroy(n);
        return;
    }
    // A held map stays open with its cache; otherwise it is kept, but becomes the first to go when
    // memory is needed.
    if (s.busy == 0 && !s.held()) moveToRetained(n);
}

void AtlasMapTable::hold(std::uint32_t n, std::uint32_t flags) {
    os::MutexLock guard(lock());
    AtlasMapState& s = states_[n];
    if (flags & kKeep) s.holdFlags |= AtlasMapState::kKeep;
    if (flags & kExtraDetail) s.holdFlags |= AtlasMapState::kExtraDetail;
    // The count stops at its largest value, because one more would carry into the pending-close
    // bit above it.
    if ((flags & kUse) && s.useCount() < AtlasMapState::kUseMask) ++s.useWord;
    // A map asked for again while a close waits for its release is wanted:
    // closing it then would pull it from under its new holder.
    if (s.held()) s.useWord &= AtlasMapState::kUseMask;
    // The move must come before tellHoldValue, which gives a map still in the retained list a
    // capacity of 0.
    if (retained_[n]) moveToOpen(n);
    tellHoldValue(n);
}

void AtlasMapTable::release(std::uint32_t n, std::uint32_t flags, bool allUses) {
    os::MutexLock guard(lock());
    AtlasMapState& s = states_[n];
    if (flags & kKeep) s.holdFlags &= static_cast<std::uint8_t>(~AtlasMapState::kKeep);
    if (flags & kExtraDetail) s.holdFlags &= static_cast<std::uint8_t>(~AtlasMapState::kExtraDetail);
    if (flags & kUse) {
        if (allUses) {
            // Sets the count to zero but leaves a pending close in force.
            s.useWord &= AtlasMapState::kClosePending;
        } else if (s.useCount() > 0) {
            --s.useWord;
        }
    }
    if (s.exists() && s.busy == 0 && !s.held() && open_[n]) moveToRetained(n);
    if (s.exists()) tellHoldValue(n);
}

Map* AtlasMapTable::close(std::uint32_t n) {
    os::MutexLock guard(lock());
    if (n >= states_.size()) return nullptr;
    AtlasMapState& s = states_[n];
    // A map that is still held is not closed; its holds have to be released first.
    if (!s.exists() || s.held()) return nullptr;
    Map* map = mapOf(n);
    s.holdFlags &= static_cast<std::uint8_t>(~(AtlasMapState::kKeep | AtlasMapState::kExtraDetail));
    s.useWord &= AtlasMapState::kClosePending;
    // Deleting now would take the map from whoever is using it. The mark is left for giveBack,
    // which destroys the map when the busy count reaches 0.
    if (s.busy != 0) {
        s.useWord |= AtlasMapState::kClosePending;
        return map;
    }
    destroy(n);
    return map;
}

void AtlasMapTable::moveToRetained(std::uint32_t n) {
    // Without this test an empty open slot would overwrite the pointer to a map that is already
    // retained.
    if (!open_[n]) return;
    retained_[n] = open_[n];
    open_[n] = nullptr;
    retained_[n]->setCacheCapacity(0);
}

void AtlasMapTable::moveToOpen(std::uint32_t n) {
    if (!retained_[n]) return;
    open_[n] = retained_[n];
    retained_[n] = nullptr;
}

// Expects the lock to be held and the map to be idle. Both slots are cleared before the deletion,
// and the living count drops only if there was a map.
void AtlasMapTable::destroy(std::uint32_t n) {
    AtlasMapState& s = states_[n];
    Map* map = mapOf(n);
    open_[n] = nullptr;
    retained_[n] = nullptr;
    s.holdFlags &= static_cast<std::uint8_t>(~AtlasMapState::kExists);
    if (map) {
        --alive_;
        delete map;
    }
}

void AtlasMapTable::tellHoldValue(std::uint32_t n) {
    if (open_[n]) {
        open_[n]->setCacheCapacity(states_[n].holdValue());
    } else if (retained_[n]) {
        retained_[n]->setCacheCapacity(0);
    }
}

}  // namespace map
