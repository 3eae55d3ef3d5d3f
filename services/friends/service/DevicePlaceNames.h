// A short text naming where a friend's or an own device is (the place near
// which it is), kept per device so that lists and cards can show it without
// asking the map at every redraw.  A text is made again only when its
// device moved 100 m or more since, or has none yet; devices that nobody
// knows any more are forgotten when the friends list changes.
//
// Application thread only: the screens ask for the texts, and the friends
// list's events arrive there.
#pragma once

#include <cstdint>

#include "base/collections/HashMap.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "services/friends/service/FriendsListManager.h"

namespace services {

class Device;
class PlaceNamesSeam;
class UserDirectory;

class DevicePlaceNames final : public FriendsListListener {
public:
    // A device is named anew once it moved this far from where it was named.
    static constexpr float kRenameMetres = 100.0f;
    // Named places are looked for this near first, then this far.
    static constexpr float kNearMetres = 100.0f;
    static constexpr float kFarMetres = 500.0f;

    // Listens to friends until destroyed.  Nothing is owned; all of it
    // outlives the names.
    DevicePlaceNames(FriendsListManager& friends, UserDirectory& directory, PlaceNamesSeam& places);
    ~DevicePlaceNames() override;
    DevicePlaceNames(const DevicePlaceNames&) = delete;
    DevicePlaceNames& operator=(const DevicePlaceNames&) = delete;

    // The device's text, made when needed: empty while its position is
    // unknown, else the place or object the map names there, else "Unknown
    // place".  The reference stays valid until the device is forgotten or
    // the names are cleared.
    const os::String& placeName(const Device& device);
    // Forgets every device (a session reset).
    void clear();
    std::uint32_t count() const { return cache_.count(); }

    // --- FriendsListListener: forgets the devices no source knows any more ---
    void onChanged() override;
    void onPositionsChanged() override {}

private:
    struct Entry {
        os::Point point{0, 0};
        os::String text;
    };

    void name(Entry& entry, const Device& device);

    FriendsListManager& friends_;
    UserDirectory& directory_;
    PlaceNamesSeam& places_;
    os::HashMap<os::PairKey, Entry> cache_{16};
};

}  // namespace services
