/*
 * Ranks two entries by a chain of rules that returns at the first one telling them apart, with the
 * online flag choosing which half of the chain applies. The constructor settles once whether
 * distances count, so compare has only hasReference_ to look at for that and changes no state
 * between calls. entryOf builds the entries and points each at what device.position() refers to
 * without copying it, so an entry must not outlive that position.
 */
#include "screens/friends/common/DeviceOrder.h"

#include "base/datetime/DateTime.h"
#include "base/system/Geo.h"
#include "base/text/CharClass.h"
#include "screens/friends/common/FriendsTexts.h"
#include "services/friends/service/FriendsUsers.h"

namespace screens {

namespace {

std::int32_t kindOf(const DeviceOrderEntry& entry) {
    // A null pointer and a position of kind kNoPosition give the same kind, so any other kind also
    // proves the pointer non-null.
    return entry.position != nullptr ? entry.position->kind : services::kNoPosition;
}

std::int32_t byName(const DeviceOrderEntry& a, const DeviceOrderEntry& b) {
    return os::compareNoCase(a.name.c_str(), b.name.c_str());
}

}  // namespace

DeviceOrder::DeviceOrder(std::int32_t mode) : DeviceOrder(mode, ownLastKnownPosition()) {}

DeviceOrder::DeviceOrder(std::int32_t mode, const os::Point& here)
    : mode_(mode), reference_(here), hasReference_(mode == kNearestFirst && !(here == os::Point{0, 0})) {}

std::int32_t DeviceOrder::compare(const DeviceOrderEntry& a, const DeviceOrderEntry& b) const {
    if (a.online != b.online) return a.online ? -1 : 1;
    const std::int32_t kindA = kindOf(a);
    const std::int32_t kindB = kindOf(b);
    if (a.online) {
        const bool currentA = kindA == services::kPlainPosition;
        const bool currentB = kindB == services::kPlainPosition;
        if (hasReference_ && currentA && currentB) {
            const float distanceA = os::geo::distancePrecise(reference_, a.position->point);
            const float distanceB = os::geo::distancePrecise(reference_, b.position->point);
            if (distanceA != distanceB) return distanceA < distanceB ? -1 : 1;
            // Equal distances end as a tie, even when the names differ.
            return 0;
        }
        if (mode_ == kNearestFirst && currentA != currentB) return currentA ? -1 : 1;
        return byName(a, b);
    }
    const bool seenA = kindA != services::kNoPosition;
    const bool seenB = kindB != services::kNoPosition;
    // Negated to put the later time first; both pointers are non-null here because both kinds
    // differ from kNoPosition.
    if (seenA && seenB) return -os::DateTime::compare(a.position->time, b.position->time);
    if (seenA != seenB) return seenA ? -1 : 1;
    return byName(a, b);
}

DeviceOrderEntry DeviceOrder::entryOf(const services::Device& device) {
    return DeviceOrderEntry{device.displayName(), &device.position(), device.online() != 0};
}

}  // namespace screens
