/*
 * Builds the message transport and the cloud synchronisation and ties them to the navigator. The
 * transport gets the address of an identity and of an account session that forwards to whatever
 * session the navigator holds at the time of the call. Changes of data travel the other way: the
 * search history calls a plain function, which finds the running navigator's synchronisation and
 * asks it to sync that kind. Lookups yield null when a service is absent or of another type.
 */
#include "program/glue/OnlineServices.h"

#include "app/host/ApplicationHost.h"
#include "app/online/ConnectionPermission.h"
#include "app/servertalk/ClientIdentity.h"
#include "base/system/VersionInfo.h"
#include "base/text/Encoding.h"
#include "net/requests/EndpointTable.h"
#include "net/socket/TcpEndpoint.h"
#include "net/tls/TlsConnection.h"
#include "program/root/Navigator.h"
#include "search/history/SearchHistory.h"
#include "services/cloud/CloudSync.h"
#include "services/cloud/StandardSyncSources.h"
#include "services/transport/NetMessageTransport.h"
#include "settings/Settings.h"

namespace program {

// Filled anew at each call; the device identifier must have been set by then, as
// loadInstallationIdentity does.
services::TransportClientInfo ProgramTransportIdentity::clientInfo() {
    services::TransportClientInfo info;
    info.clientId = app::deviceIdentifier();
    const os::VersionInfo& version = os::VersionInfo::instance();
    info.appVersion = os::String(version.versionText());
    info.platformName = os::String(app::kPlatformName);
    info.deviceName = os::String(version.buildFlavour());
    info.osName = os::platformName();
    return info;
}

// The listener is called once, from inside this call, and is not kept; that is why removeListener
// has nothing to do.
void ProgramTransportIdentity::addListener(Listener* listener) {
    if (listener != nullptr) listener->identityChanged();
}

services::AccountSession* NavigatorAccountSession::session() const {
    // The cast also turns a missing session into null, so callers test only the result.
    return dynamic_cast<services::AccountSession*>(navigator_.accountSession());
}

void NavigatorAccountSession::requestCredentials(services::AccountSessionClient* client,
                                                 std::int32_t reason) {
    if (services::AccountSession* held = session()) {
        held->requestCredentials(client, reason);
    } else if (client != nullptr) {
        // The answer comes before requestCredentials returns, so the client must be ready for it
        // when it asks.
        client->cancelled();
    }
}

// Without a session the rejection is dropped, not held for a later one.
void NavigatorAccountSession::rejectCredentials(const services::AccountCredentials& credentials) {
    if (services::AccountSession* held = session()) held->rejectCredentials(credentials);
}

void NavigatorAccountSession::removeClient(services::AccountSessionClient* client) {
    if (services::AccountSession* held = session()) held->removeClient(client);
}

bool NavigatorAccountSession::hasRememberedCredentials() {
    services::AccountSession* held = session();
    return held != nullptr && held->hasRememberedCredentials();
}

bool NavigatorAccountSession::hasRememberedPassword() {
    services::AccountSession* held = session();
    return held != nullptr && held->hasRememberedPassword();
}

void NavigatorAccountSession::storeSecret(const os::String& text, std::int32_t kind) {
    if (services::AccountSession* held = session()) held->storeSecret(text, kind);
}

void NavigatorAccountSession::forget() {
    if (services::AccountSession* held = session()) held->forget();
}

NetServiceHolder::NetServiceHolder(Navigator& navigator, std::unique_ptr<app::Service> policy)
    : policy_(std::move(policy)), account_(navigator) {
    const net::Endpoint& host = net::EndpointTable::process().endpoint(net::Service::Transport);
    services::NetTransportSetup setup;
    // The connection gets a plain pointer to the policy, which stays owned by this holder. A
    // policy that is no ConnectionPermission gives null here.
    setup.connection =
        std::make_unique<net::TlsConnection>(std::make_unique<net::TCPSocket>(host.host, host.port),
                                             dynamic_cast<app::ConnectionPermission*>(policy_.get()));
    setup.timers = &navigator.host();
    setup.traffic = navigator.trafficStats();
    // The identity and the account are members of this holder, so their addresses hold only as
    // long as it lives.
    setup.identity = &identity_;
    setup.account = &account_;
    transport_ = std::make_unique<services::NetMessageTransport>(std::move(setup));
}

// The transport points into the other members, so it is destroyed while they still exist, whatever
// their order in the class.
NetServiceHolder::~NetServiceHolder() { transport_.reset(); }

services::NetService* netServiceOf(const Navigator& navigator) {
    auto* holder = dynamic_cast<NetServiceHolder*>(navigator.netMessageService());
    return holder != nullptr ? &holder->transport() : nullptr;
}

CloudSyncHolder::CloudSyncHolder(services::NetService& transport, tracks::WaypointStore& waypoints,
                                 const os::Path& contentRoot) {
    settings::Settings& settings = settings::Settings::instance();
    sync_ = std::make_unique<services::CloudSync>(transport, settings, contentRoot,
                                                  services::standardSyncSources(settings, waypoints));
    // Set only once the engine exists. The notice carries no object; it looks the holder up
    // through the navigator at each change.
    search::SearchHistory::setCloudNotice(&tellCloudOfChange);
}

CloudSyncHolder::~CloudSyncHolder() {
    // The notice goes first, so the history no longer calls in while the engine is turned off and
    // destroyed.
    search::SearchHistory::setCloudNotice(nullptr);
    sync_->turnOff();
    sync_.reset();
}

services::CloudSyncControl* currentCloudSync() {
    // There may be no navigator at all, so it is tested before its service is asked for.
    Navigator* navigator = Navigator::instance();
    auto* holder = navigator != nullptr ? dynamic_cast<CloudSyncHolder*>(navigator->cloudSync()) : nullptr;
    return holder != nullptr ? &holder->sync() : nullptr;
}

// For example, kind 1 after a search asks for a sync of the history; with no synchronisation the
// notice is lost, not queued.
void tellCloudOfChange(std::int32_t kind) {
    if (services::CloudSyncControl* cloud = currentCloudSync()) cloud->requestSync(kind);
}

}  // namespace program
