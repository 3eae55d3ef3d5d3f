/*
 * Keeps the map's own copy of where the friends' devices, the devices around and the own devices
 * are, with the sorted list of devices to show. Each source notifies a small listener object,
 * which refills the position table concerned from a fresh cursor; a change of the friends list
 * also rebuilds the shown list. Queries by device id read only these copies and never go back to
 * the managers. No lock guards the copies here, so queries and notifications belong on one thread.
 */
#include "services/friends/service/FriendsOnMap.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "base/text/CharClass.h"
#include "base/text/String.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/service/UserLookup.h"

namespace services {

namespace {

// Splits the id into its low and high 32 bits, in that order: 0x0000000200000001 becomes {1, 2}.
// Filling and searching both go through here, so their keys agree.
os::PairKey keyOf(std::uint64_t deviceId) {
    return os::PairKey{static_cast<std::uint32_t>(deviceId), static_cast<std::uint32_t>(deviceId >> 32)};
}

// What the order of the shown devices compares, copied while the lookup
// holds the sources still, so that the sort itself reads no device.
struct ShownKey {
    // Carried through the sort but not compared; it is all that is kept of the key afterwards.
    std::uint64_t id = 0;
    bool online = false;
    os::String ownerName;
    os::String deviceName;
};

// Online first, then the owners' names, then the devices' names, both
// without regard to case.
bool shownBefore(const ShownKey& a, const ShownKey& b) {
    // An online device of "bob" comes before an offline one of "Anna". With both online, "anna"
    // with "phone" comes before "Anna" with "Tablet": the owners tie without case and the device
    // names decide. Full ties give false both ways, as the sort requires.
    if (a.online != b.online) return a.online;
    const int owners = os::compareNoCase(a.ownerName.c_str(), b.ownerName.c_str());
    if (owners != 0) return owners < 0;
    return os::compareNoCase(a.deviceName.c_str(), b.deviceName.c_str()) < 0;
}

}  // namespace

void FriendsOnMap::FriendsSide::onChanged() {
    // Leaves friendsPositions_ as it is; that table is refilled through onPositionsChanged.
    owner_.rebuildShown();
    owner_.refreshAround();
}

void FriendsOnMap::FriendsSide::onPositionsChanged() { owner_.refreshFriends(); }

void FriendsOnMap::AroundSide::onChanged() { owner_.refreshAround(); }

void FriendsOnMap::OwnSide::onChanged() { owner_.refreshOwn(); }

FriendsOnMap::FriendsOnMap(FriendsListManager& friends, DevicesAroundDirectory& around,
                           OwnAccountManager& own, UserDirectory& directory)
    : friends_(friends), around_(around), own_(own), directory_(directory) {
    // Listening starts before the first fill, so a change that falls between the two is still
    // reported.
    friends_.addListener(&friendsSide_);
    around_.addListener(&aroundSide_);
    own_.addListener(&ownSide_);
    refreshFriends();
    refreshAround();
}

FriendsOnMap::~FriendsOnMap() {
    // The sources hold pointers to members of this object, so they must let go of them before it
    // is destroyed, and must themselves outlive it.
    friends_.removeListener(&friendsSide_);
    around_.removeListener(&aroundSide_);
    own_.removeListener(&ownSide_);
}

const MapPositionEntry* FriendsOnMap::findEntry(std::uint64_t deviceId) const {
    const os::PairKey key = keyOf(deviceId);
    // The first table with the device wins, friends before around before own. The entry returned
    // lies inside that table, so use it before the next refresh.
    for (const PositionMap* positions : {&friendsPositions_, &aroundPositions_, &ownPositions_})
        if (const MapPositionEntry* entry = positions->find(key)) return entry;
    return nullptr;
}

bool FriendsOnMap::getPoint(std::uint64_t deviceId, os::Point& out) const {
    const MapPositionEntry* entry = findEntry(deviceId);
    // When no table has a position for the device, the result is false and out keeps its old
    // value.
    if (entry == nullptr) return false;
    out = entry->point;
    return true;
}

bool FriendsOnMap::getTime(std::uint64_t deviceId, os::DateTime& out) const {
    const MapPositionEntry* entry = findEntry(deviceId);
    if (entry == nullptr) return false;
    out = entry->time;
    return true;
}

void FriendsOnMap::getDeviceKeys(std::vector<std::uint64_t>& ids) {
    std::vector<std::uint64_t> keys;
    // Shown devices come first in their sorted order, then the devices around: {5, 3} and {8} give
    // {5, 3, 8}. Shown ones are listed even without a known position, so getPoint may return false
    // for them.
    keys.reserve(shown_.size() + aroundPositions_.count());
    keys.assign(shown_.begin(), shown_.end());
    PositionMap::Iterator walk(aroundPositions_);
    while (const MapPositionEntry* entry = walk.next()) keys.push_back(entry->id());
    // Replaces whatever the caller had in ids, and only once the new list is complete.
    ids.swap(keys);
}

void FriendsOnMap::refresh(PositionMap& positions, UserSourceCursor& cursor) {
    // The table is rebuilt from nothing, which is how devices that have left the source disappear
    // from it.
    positions.clear(false);
    while (const Device* device = cursor.nextDevice()) {
        const DevicePosition& position = device->position();
        // Devices without a position get no entry, so finding an entry means that there is a point
        // to draw.
        if (position.kind == kNoPosition) continue;
        MapPositionEntry entry;
        entry.idLow = device->idLow();
        entry.idHigh = device->idHigh();
        entry.point = position.point;
        entry.time = position.time;
        // A null from insert is treated as lack of memory; the table then holds just the entries
        // made so far.
        if (positions.insert(keyOf(device->id()), entry) == nullptr) throw std::bad_alloc();
    }
}

void FriendsOnMap::refreshFriends() {
    std::unique_ptr<FriendsListCursor> cursor = friends_.createCursor();
    refresh(friendsPositions_, *cursor);
}

void FriendsOnMap::refreshAround() {
    std::unique_ptr<DevicesAroundCursor> cursor = around_.createCursor();
    refresh(aroundPositions_, *cursor);
}

void FriendsOnMap::refreshOwn() {
    std::unique_ptr<OwnDeviceIterator> cursor = own_.createIterator();
    refresh(ownPositions_, *cursor);
}

void FriendsOnMap::rebuildShown() {
    std::vector<std::uint64_t> ids;
    {
        // The block ends this cursor before the own account is asked, and the next one ends before
        // the lookup is made, so no two sources are held open together by this method.
        std::unique_ptr<FriendsListCursor> cursor = friends_.createCursor();
        while (const Device* device = cursor->nextDevice()) ids.push_back(device->id());
    }
    // The user's other devices are shown along with the friends' ones, but the device this runs on
    // is left out.
    const std::uint64_t thisDevice = own_.ownDeviceId();
    {
        std::unique_ptr<OwnDeviceIterator> cursor = own_.createIterator();
        while (const Device* device = cursor->next())
            if (device->id() != thisDevice) ids.push_back(device->id());
    }
    // The sources may have changed between the passes and the lookup: a
    // device that went meanwhile sorts as an offline one without names.
    std::vector<ShownKey> keys(ids.size());
    {
        std::shared_ptr<UserLookup> lookup = directory_.createLookup();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            ShownKey& key = keys[i];
            key.id = ids[i];
            const Device* device = lookup->findDevice(static_cast<std::uint32_t>(key.id),
                                                      static_cast<std::uint32_t>(key.id >> 32));
            if (device == nullptr) continue;
            key.online = device->online() != 0;
            key.deviceName = device->displayName();
            // A device may have no owner; its owner name then stays empty and the device name
            // still counts.
            if (device->owner() != nullptr) key.ownerName = device->owner()->displayName();
        }
    }
    // Runs after the lookup is released, on copies alone. Being stable, it keeps ties in the order
    // collected, friends' devices before own ones.
    std::stable_sort(keys.begin(), keys.end(), shownBefore);
    std::vector<std::uint64_t> shown;
    shown.reserve(keys.size());
    for (const ShownKey& key : keys) shown.push_back(key.id);
    // Swapped in last, so an exception on the way leaves the previous list whole.
    shown_.swap(shown);
}

}  // namespace services
