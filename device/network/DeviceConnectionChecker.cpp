/*
 * Reduces a fresh interface list to one kind number, from which the yes-or-no answers follow, so
 * all the questions agree on the same list.
 */
#include "device/network/DeviceConnectionChecker.h"

#include <utility>

#include "platform/NetworkInterfaces.h"

namespace device {

namespace {

bool isConnection(const platform::NetworkInterface& item) {
    return item.up && item.running && !item.loopback && item.routableAddress;
}

}  // namespace

DeviceConnectionChecker::DeviceConnectionChecker(InterfaceList list)
    : list_(list ? std::move(list) : InterfaceList(&platform::networkInterfaces)) {}

bool DeviceConnectionChecker::isConnected() const { return connectionKind() != kNoConnection; }

bool DeviceConnectionChecker::connect() const { return isConnected(); }

std::int32_t DeviceConnectionChecker::connectionKind() const {
    std::int32_t kind = kNoConnection;
    for (const platform::NetworkInterface& item : list_()) {
        if (!isConnection(item)) continue;
        if (!item.wwan) return kOther;
        // No early return here: a later interface that is not cellular still wins, so wwan0
        // followed by wlan0 gives 2.
        kind = kCellular;
    }
    return kind;
}

}  // namespace device
