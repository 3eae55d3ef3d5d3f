/*
 * Keeps one cache entry per device id, holding the text and the point where it was made. A call to
 * placeName finds or inserts the entry and has name() fill it when it is due. Entries leave
 * through clear, or through onChanged, which checks each key against a fresh user lookup.
 */
#include "services/friends/service/DevicePlaceNames.h"

#include <memory>
#include <new>
#include <vector>

#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/PlaceNamesSeam.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/service/UserLookup.h"

namespace services {

DevicePlaceNames::DevicePlaceNames(FriendsListManager& friends, UserDirectory& directory,
                                   PlaceNamesSeam& places)
    : friends_(friends), directory_(directory), places_(places) {
    friends_.addListener(this);
}

DevicePlaceNames::~DevicePlaceNames() { friends_.removeListener(this); }

const os::String& DevicePlaceNames::placeName(const Device& device) {
    const os::PairKey key{device.idLow(), device.idHigh()};
    Entry* entry = cache_.find(key);
    if (entry == nullptr) {
        entry = cache_.insert(key, Entry());
        if (entry == nullptr) throw std::bad_alloc();
    }
    const DevicePosition& position = device.position();
    // Distance is taken from the point of the last naming, so short moves add up: 60 m keeps the
    // text, 60 m further the same way makes 120 m and renames. Without a position the old text
    // stays, and a new entry stays empty until a position comes.
    if (position.kind != kNoPosition &&
        (entry->text.isEmpty() || os::geo::distance(entry->point, position.point) >= kRenameMetres))
        name(*entry, device);
    return entry->text;
}

void DevicePlaceNames::name(Entry& entry, const Device& device) {
    const DevicePosition& position = device.position();
    entry.text = os::String();
    entry.point = position.point;
    if (position.kind == kPlainPosition) {
        entry.text = places_.placeNameNear(entry.point, kNearMetres);
        if (entry.text.isEmpty()) entry.text = places_.placeNameNear(entry.point, kFarMetres);
    } else if (position.kind == kFlaggedPosition) {
        entry.text = places_.objectNameAt(entry.point);
    }
    // The fallback is stored like a found name: an empty text would make placeName ask the map
    // again on every call.
    if (entry.text.isEmpty()) entry.text = os::tr(u"Unknown place");
}

void DevicePlaceNames::clear() { cache_.clear(false); }

void DevicePlaceNames::onChanged() {
    // Keys are collected first, so that nothing is erased from the map while the iterator walks
    // it.
    std::vector<os::PairKey> gone;
    {
        // The lookup holds the sources' locks: it goes before the cache
        // changes, which needs none of them.
        std::shared_ptr<UserLookup> lookup = directory_.createLookup();
        os::HashMap<os::PairKey, Entry>::Iterator walk(cache_);
        while (walk.next() != nullptr) {
            const os::PairKey& key = walk.key();
            // With no lookup, every device counts as gone; the texts are made again when next
            // asked for.
            if (lookup == nullptr || lookup->findDevice(key.k0, key.k1) == nullptr) gone.push_back(key);
        }
    }
    for (const os::PairKey& key : gone) cache_.erase(key);
}

}  // namespace services
