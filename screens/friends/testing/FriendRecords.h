// The friends service's records as the screens' tests hand them to the
// managers: listed devices and users with a nickname.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "services/friends/service/FriendsUsers.h"

namespace screens::testing {

// A listed device with the server's name for it.
inline services::DeviceRecord listedDevice(std::uint64_t id, const char16_t* name = u"phone") {
    services::DeviceRecord record;
    record.id = id;
    record.hasListed = 1;
    record.listed = 1;
    record.hasServerName = 1;
    record.serverName = name;
    return record;
}

// A user with a nickname, the devices when there are any and the privacy
// when one is given (not negative).
inline services::UserRecord userRecord(std::int32_t id, const char16_t* nickname,
                                       std::vector<services::DeviceRecord> devices = {},
                                       std::int32_t privacy = -1) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    if (privacy >= 0) {
        record.hasPrivacy = 1;
        record.privacy = privacy;
    }
    record.hasDevices = devices.empty() ? 0 : 1;
    record.devices = std::move(devices);
    return record;
}

}  // namespace screens::testing
