// The incoming packets of the session and the own account: login accepted
// (1), request result (2), own device states (54) and own profile (84).
#include <utility>

#include "services/friends/protocol/FriendsIncoming.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/protocol/ProfileLists.h"

namespace services {

namespace {

// Device id and state.
constexpr std::uint32_t kDeviceStateBytes = 9;
// Any other state value files the device as offline.
constexpr std::uint8_t kDeviceOnline = 1;

}  // namespace

// The fields are read strictly in wire order, and the listeners are called only after the last
// one, so a body that throws half way reaches nobody.
void parseLoginAccepted(FriendsBody& body, const FriendsListeners& listeners) {
    const std::uint32_t requestId = body.u32();
    UserRecord own;
    own.id = body.s32();
    const std::uint64_t ownDeviceId = body.u64();
    const os::String sessionKey = body.text();
    own.hasProfile = 1;
    own.profile = readProfileList(body.reader());
    own.hasDevices = 1;
    os::String ownDeviceName;
    const std::uint32_t devices = body.entries(body.u16(), kNamedDeviceBytes);
    for (std::uint32_t i = 0; i < devices; ++i) {
        own.devices.push_back(readNamedDevice(body));
        // The name stays empty when no listed device has the own id. If the id came twice, the
        // later entry's name would win.
        if (own.devices.back().id == ownDeviceId) ownDeviceName = own.devices.back().serverName;
    }
    listeners.each([&](FriendsPacketListener& listener) {
        listener.onLoginAccepted(requestId, own, ownDeviceId, ownDeviceName, sessionKey);
    });
}

void parseRequestResult(FriendsBody& body, const FriendsListeners& listeners) {
    // Signed here, while the login packet hands its request id on as unsigned.
    const std::int32_t requestId = body.s32();
    const std::uint8_t code = body.u8();
    listeners.each([&](FriendsPacketListener& listener) { listener.onRequestResult(requestId, code); });
}

void parseOwnDeviceStates(FriendsBody& body, const FriendsListeners& listeners) {
    const std::uint32_t count = body.entries(body.u16(), kDeviceStateBytes);
    std::vector<std::uint64_t> offline;
    std::vector<std::uint64_t> online;
    // Each id goes into exactly one of the two lists, in packet order: states 1, 0, 1 for devices
    // A, B, C give online A, C and offline B.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t id = body.u64();
        (body.u8() == kDeviceOnline ? online : offline).push_back(id);
    }
    listeners.each([&](FriendsPacketListener& listener) { listener.onOwnDeviceStates(offline, online); });
}

void parseOwnProfile(FriendsBody& body, const FriendsListeners& listeners) {
    const bool complete = body.exactlyOne();
    // The flag must be taken before this call, because the change list follows it directly in the
    // same body. Cleared entries stay in the list with present 0, so listeners can tell a removed
    // field from one not mentioned.
    const std::vector<ProfileChange> changes = readProfileChanges(body.reader());
    listeners.each([&](FriendsPacketListener& listener) { listener.onOwnProfile(complete, changes); });
}

}  // namespace services
