/*
 * Feeds made-up interface lists to the checker and to the classes built on it, and compares their
 * answers with one expected kind per list. A table drives the checker, the status and the service
 * in turn from the same callable, which also counts how often it is asked. A second test puts the
 * status under the permission check and changes the interfaces between checks.
 */
#include "device/network/DeviceConnectionChecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/online/ConnectionPermission.h"
#include "app/testing/FreshSettings.h"
#include "device/network/ConnectivityService.h"
#include "net/socket/NetworkServices.h"
#include "platform/NetworkInterfaces.h"
#include "settings/Settings.h"

namespace device {
namespace {

using platform::NetworkInterface;

// An interface that counts as a connection until a case spoils it. The loopback flag is not set
// here, so the cases rely on the struct's own default being false.
NetworkInterface link(const char* name, bool wwan = false) {
    NetworkInterface item;
    item.name = name;
    item.up = true;
    item.running = true;
    item.routableAddress = true;
    item.wwan = wwan;
    return item;
}

// Works on a copy, so each case can spoil one flag of a fresh link in a single expression and keep
// the result const.
template <typename Change>
NetworkInterface changed(NetworkInterface item, Change change) {
    change(item);
    return item;
}

TEST(DeviceConnectionChecker, TheKindAndTheConnectionFollowTheInterfacesThatCarryTraffic) {
    const NetworkInterface loopback = changed(link("lo"), [](NetworkInterface& i) { i.loopback = true; });
    const NetworkInterface down = changed(link("eth0"), [](NetworkInterface& i) { i.up = false; });
    const NetworkInterface noCarrier = changed(link("eth0"), [](NetworkInterface& i) { i.running = false; });
    const NetworkInterface linkLocalOnly =
        changed(link("wlan0"), [](NetworkInterface& i) { i.routableAddress = false; });
    const NetworkInterface modemDown =
        changed(link("wwan0", true), [](NetworkInterface& i) { i.running = false; });
    struct Case {
        const char* name;
        std::vector<NetworkInterface> interfaces;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"nothing", {}, DeviceConnectionChecker::kNoConnection},
        {"only the loopback", {loopback}, DeviceConnectionChecker::kNoConnection},
        {"down, no carrier, link-local only",
         {loopback, down, noCarrier, linkLocalOnly},
         DeviceConnectionChecker::kNoConnection},
        {"a modem without its link", {loopback, modemDown}, DeviceConnectionChecker::kNoConnection},
        {"wired", {loopback, link("eth0")}, DeviceConnectionChecker::kOther},
        {"wireless", {link("wlan0")}, DeviceConnectionChecker::kOther},
        {"cellular", {loopback, link("wwan0", true)}, DeviceConnectionChecker::kCellular},
        {"cellular with a wireless link down",
         {linkLocalOnly, link("wwp0s20", true)},
         DeviceConnectionChecker::kCellular},
        // The other connection is the one traffic takes, whichever is listed first.
        {"cellular and wireless", {link("wwan0", true), link("wlan0")}, DeviceConnectionChecker::kOther},
    };
    for (const Case& c : cases) {
        // Lives outside the lambda and is captured by reference, because the checker holds its own
        // copy of the callable and a count kept inside that copy could not be read here.
        std::int32_t asked = 0;
        const auto list = [&c, &asked] {
            ++asked;
            return c.interfaces;
        };
        const DeviceConnectionChecker checker(list);
        const bool connected = c.kind != DeviceConnectionChecker::kNoConnection;
        EXPECT_EQ(checker.connectionKind(), c.kind) << c.name;
        EXPECT_EQ(checker.isConnected(), connected) << c.name;
        EXPECT_EQ(checker.connect(), connected) << c.name;
        // Every question asks the system again.
        EXPECT_EQ(asked, 3) << c.name;

        // The status and the service below use the same callable and raise the count further, so
        // it has to be compared before this point.
        DeviceConnectionStatus status(list);
        EXPECT_EQ(status.networkUsable(), connected) << c.name;
        EXPECT_EQ(status.cellularDataActive(), c.kind == DeviceConnectionChecker::kCellular) << c.name;
        EXPECT_FALSE(status.radioPresent()) << c.name;
        EXPECT_FALSE(status.roaming()) << c.name;

        // As the last network service it decides the services' state.
        net::NetworkServices services;
        // The expected results hold only if the gate itself starts and runs, which leaves the
        // connectivity service to decide the outcome.
        services.append(std::make_unique<net::NetworkGate>());
        services.append(std::make_unique<ConnectivityService>(list));
        EXPECT_EQ(services.startAll(), connected) << c.name;
        EXPECT_EQ(services.allRunning(), connected) << c.name;
        EXPECT_EQ(services.state(), c.kind) << c.name;
    }
}

// What the permission makes of it under "no cellular connections": a
// machine online only through its modem is refused, one that also has a
// wireless link is let through, and one with neither has no network.
TEST(DeviceConnectionStatus, ThePermissionRefusesOnlyACellularOnlyConnection) {
    app::testing::freshSettings();
    settings::Settings::instance().InetPermission.set(2);
    std::vector<NetworkInterface> interfaces = {link("wwan0", true)};
    // The vector is captured by reference, so the changes below reach the same status and
    // permission objects at their next check.
    DeviceConnectionStatus status([&interfaces] { return interfaces; });
    app::ConnectionPermission permission(&status);
    EXPECT_EQ(permission.check(), app::ConnectionPermission::kCellularForbidden);
    interfaces.push_back(link("wlan0"));
    EXPECT_EQ(permission.check(), app::ConnectionPermission::kAllowed);
    interfaces.clear();
    EXPECT_EQ(permission.check(), app::ConnectionPermission::kNoNetwork);
    // The settings are one shared instance; resetting them keeps the 2 set above from reaching
    // tests that run later in the process.
    app::testing::freshSettings();
}

}  // namespace
}  // namespace device
