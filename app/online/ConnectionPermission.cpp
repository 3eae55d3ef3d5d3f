/*
 * Decides whether a connection may be opened, first by the user's setting and then by whether a
 * network is usable. The system state comes from a status object, either given to the permission
 * or installed for the whole process, with a built-in fallback that reports nothing available.
 * Market grants are a process-wide count that lifts the setting's refusal for market requesters.
 * The installed pointer and the count are atomics, so worker threads can read them without a lock.
 */
#include "app/online/ConnectionPermission.h"

#include <atomic>

#include "base/text/String.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"

namespace app {

namespace {

class NoConnections final : public ConnectionStatus {
public:
    bool cellularDataActive() override { return false; }
    bool radioPresent() override { return false; }
    bool roaming() override { return false; }
    bool networkUsable() override { return false; }
};

NoConnections gNoConnections;
std::atomic<ConnectionStatus*> gInstalled{nullptr};
std::atomic<std::int32_t> gMarketGrants{0};

}  // namespace

ConnectionStatus& ConnectionStatus::current() {
    // Loaded once into a local, so the null test and the dereference see the same pointer even if
    // another thread installs a status in between. The acquire pairs with the release in
    // install().
    ConnectionStatus* installed = gInstalled.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : gNoConnections;
}

void ConnectionStatus::install(ConnectionStatus* status) {
    gInstalled.store(status, std::memory_order_release);
}

MarketGrant::MarketGrant() { gMarketGrants.fetch_add(1, std::memory_order_acq_rel); }

MarketGrant::~MarketGrant() { gMarketGrants.fetch_sub(1, std::memory_order_acq_rel); }

bool MarketGrant::active() { return gMarketGrants.load(std::memory_order_acquire) > 0; }

std::int32_t ConnectionPermission::settingsRefusal() {
    // Tested before the setting is read, so a market requester under a grant passes even with
    // choice 1.
    if (requester_ == Requester::Market && MarketGrant::active()) return kAllowed;
    ConnectionStatus& connections = status();
    switch (settings::Settings::instance().InetPermission.get()) {
    case 0:
        return kAllowed;
    case 2:
        return connections.cellularDataActive() ? kCellularForbidden : kAllowed;
    case 3:
        // Evaluation stops at the first false, so roaming is asked only with a radio present and
        // cellular data active.
        return connections.radioPresent() && connections.cellularDataActive() && connections.roaming()
                   ? kRoamingForbidden
                   : kAllowed;
    default:
        return kForbidden;
    }
}

std::int32_t ConnectionPermission::check() {
    const std::int32_t refusal = settingsRefusal();
    if (refusal != kAllowed) return refusal;
    return status().networkUsable() ? kAllowed : kNoNetwork;
}

os::String ConnectionPermission::message(std::int32_t code) {
    switch (code) {
    case kForbidden:
        return os::tr(u"Connection forbidden by settings.");
    case kCellularForbidden:
        return os::tr(u"GPRS connection forbidden by settings.");
    case kRoamingForbidden:
        return os::tr(u"GPRS connection in roaming forbidden by settings.");
    case kNoNetwork:
        return os::tr(u"Can't establish network connection.");
    default:
        return os::String();
    }
}

}  // namespace app
