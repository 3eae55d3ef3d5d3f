// The program's side of the service connections: the net message transport
// over a verified TLS connection to the endpoint table's "transport" host,
// named by the installation's identifier and the program's version, logging
// in through the navigator's account session; and the cloud synchronisation
// over it.
#pragma once

#include <memory>

#include "app/core/Services.h"
#include "services/account/AccountSession.h"
#include "services/transport/TransportIdentity.h"

namespace os {
class Path;
}
namespace tracks {
class WaypointStore;
}

namespace services {
class CloudSync;
class CloudSyncControl;
class NetMessageTransport;
class NetService;
}  // namespace services

namespace program {

class Navigator;

// The installation's identifier and the program's version and platform.
// The identifier is fixed for the installation, so it never changes while
// the program runs.
class ProgramTransportIdentity final : public services::TransportIdentity {
public:
    services::TransportClientInfo clientInfo() override;
    void addListener(Listener* listener) override;
    void removeListener(Listener*) override {}
};

// The transport is built before the account session, and asks it only once
// a client that needs a login attaches: this finds the navigator's session
// at each call.  Without one, a request is answered "cancelled" at once.
class NavigatorAccountSession final : public services::AccountSession {
public:
    explicit NavigatorAccountSession(Navigator& navigator) : navigator_(navigator) {}

    void requestCredentials(services::AccountSessionClient* client, std::int32_t reason) override;
    void rejectCredentials(const services::AccountCredentials& credentials) override;
    void removeClient(services::AccountSessionClient* client) override;
    bool hasRememberedCredentials() override;
    bool hasRememberedPassword() override;
    void storeSecret(const os::String& text, std::int32_t kind) override;
    void forget() override;

private:
    services::AccountSession* session() const;

    Navigator& navigator_;
};

// The transport with what it stands on; the transport goes first.
class NetServiceHolder final : public app::Service {
public:
    // The policy is asked before each connection attempt.
    NetServiceHolder(Navigator& navigator, std::unique_ptr<app::Service> policy);
    ~NetServiceHolder() override;

    services::NetMessageTransport& transport() { return *transport_; }

private:
    std::unique_ptr<app::Service> policy_;
    ProgramTransportIdentity identity_;
    NavigatorAccountSession account_;
    std::unique_ptr<services::NetMessageTransport> transport_;
};

// The navigator's transport as its clients see it; null while there is none.
services::NetService* netServiceOf(const Navigator& navigator);

// The cloud synchronisation over the transport, with the program's data
// sources: the waypoint store, the search history and the settings.  While
// it lives, the search history tells it of each change.  It is turned off
// before it goes.
class CloudSyncHolder final : public app::Service {
public:
    CloudSyncHolder(services::NetService& transport, tracks::WaypointStore& waypoints,
                    const os::Path& contentRoot);
    ~CloudSyncHolder() override;

    services::CloudSync& sync() { return *sync_; }

private:
    std::unique_ptr<services::CloudSync> sync_;
};

// The running navigator's cloud synchronisation; null while there is none.
services::CloudSyncControl* currentCloudSync();
// The data owners' notice of a change of their kind (0 waypoints, 1 search
// history); nothing while there is no cloud synchronisation.
void tellCloudOfChange(std::int32_t kind);

}  // namespace program
