// Whether the online services may connect now: the user's InetPermission
// choice weighed against the state of the device's connections.  Every
// plain connection asks before it touches the network, and the screens that
// start online actions ask on their own so that they can say why nothing
// is sent.
//
// Any thread: the connections are opened on the online services' workers.
#pragma once

#include <cstdint>

#include "app/core/Services.h"

namespace os {
class String;
}

namespace app {

// What the system says of its connections.  The program installs its own
// at start-up; until then there is no cellular link, no radio and no
// network.
class ConnectionStatus {
public:
    virtual ~ConnectionStatus() = default;
    // The cellular data connection is the active one.
    virtual bool cellularDataActive() = 0;
    // A radio interface is present.
    virtual bool radioPresent() = 0;
    // The radio is registered in roaming.
    virtual bool roaming() = 0;
    // Either of the connection manager's checks finds a usable network
    // connection.
    virtual bool networkUsable() = 0;

    // The installed status, else the one that has nothing (never null).
    static ConnectionStatus& current();
    // Null puts the plain one back; the status must outlive its installation.
    static void install(ConnectionStatus* status);
};

class ConnectionPermission : public Service {
public:
    // The codes of check().
    static constexpr std::int32_t kAllowed = 0;
    static constexpr std::int32_t kForbidden = 1;
    static constexpr std::int32_t kCellularForbidden = 2;
    static constexpr std::int32_t kRoamingForbidden = 3;
    static constexpr std::int32_t kNoNetwork = 4;

    // Whose connections the permission weighs.  The map market's and the
    // update server's own connections may pass under a MarketGrant; every
    // other service's keep the user's choice.
    enum class Requester : std::uint8_t { Service, Market };

    // Null: the installed status, looked up at each check.
    explicit ConnectionPermission(ConnectionStatus* status = nullptr,
                                  Requester requester = Requester::Service)
        : status_(status), requester_(requester) {}

    // From InetPermission: 0 the general check; 1 forbidden; 2 forbidden
    // while the cellular data connection is active, else the general
    // check; 3 forbidden when a radio is present, the cellular data
    // connection is active and the radio is in roaming, else the general
    // check; any other value forbidden.  The general check allows when the
    // network is usable, else gives kNoNetwork.
    virtual std::int32_t check();
    // The part of check() the setting decides: 1, 2 or 3 when it forbids
    // the current connection, else 0 (the network is not looked at).  A
    // market connection under a grant is never refused by the setting.
    std::int32_t settingsRefusal();
    Requester requester() const { return requester_; }

    // The translated message of a code; empty for 0 and for unknown codes.
    static os::String message(std::int32_t code);

private:
    ConnectionStatus& status() const { return status_ != nullptr ? *status_ : ConnectionStatus::current(); }

    ConnectionStatus* status_;
    Requester requester_;
};

// While one lives, the market's and the update server's connections pass
// whatever InetPermission says (the network must still be there): the user
// asked for maps on the screen that holds it.  The setting itself is never
// changed, so the user's choice holds for every other service and survives
// a crash.  Grants nest; any thread may ask.
class MarketGrant {
public:
    MarketGrant();
    ~MarketGrant();
    MarketGrant(const MarketGrant&) = delete;
    MarketGrant& operator=(const MarketGrant&) = delete;

    static bool active();
};

}  // namespace app
