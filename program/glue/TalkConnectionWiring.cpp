/*
 * Joins the talk connection's hooks to the program's settings, identity and listeners. The
 * constructor hands the base a transport and the stored session id, and the connection's thread
 * then calls the hooks. The write hooks fill the hello; the packet and control hooks let the base
 * work first and then copy its session id into the settings. The notify hooks only queue an event
 * in notifier_, which hands it to the listeners later. makeTalkConnection assembles the whole over
 * TLS.
 */
#include "program/glue/TalkConnectionWiring.h"

#include <string>

#include "app/online/ConnectionPermission.h"
#include "app/servertalk/ClientIdentity.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/VersionInfo.h"
#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "net/socket/TalkEndpoint.h"
#include "net/tls/TlsConnection.h"
#include "program/root/Subsystems.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkString.h"
#include "settings/Settings.h"

namespace program {

namespace {

// Keeps its own copy of the text, because deliver runs after notifyStatus has returned and the
// caller's string may be gone.
class StatusNotice final : public services::ListenerEvent<services::TalkStatusListener> {
public:
    StatusNotice(bool allowed, const os::String& text) : allowed_(allowed), text_(text) {}

protected:
    void deliver(services::TalkStatusListener& listener) override { listener.onStatus(allowed_, text_); }

private:
    bool allowed_;
    os::String text_;
};

class SessionNotice final : public services::ListenerEvent<services::TalkStatusListener> {
public:
    explicit SessionNotice(bool started) : started_(started) {}

protected:
    void deliver(services::TalkStatusListener& listener) override {
        if (started_)
            listener.onSessionStarted();
        else
            listener.onSessionReset();
    }

private:
    bool started_;
};

}  // namespace

// The base order matters: TalkTransportHolder is initialised first, so transport already holds the
// connection when *transport is passed on. The stored id is read once, here.
ProgramTalkConnection::ProgramTalkConnection(std::unique_ptr<net::NetConnection> connection,
                                             app::TrafficCounters* counters, services::TalkClock* clock)
    : TalkTransportHolder{std::move(connection)},
      services::TalkConnection(*transport, settings::Settings::instance().TCPSessionID.get(), clock,
                               counters) {}

// The thread calls the hooks of this class: it ends before they go.
ProgramTalkConnection::~ProgramTalkConnection() { stop(); }

void ProgramTalkConnection::writeClientIdentity(os::OutputStream& output) {
    // The bytes go out as they are, with no length in front, unlike the two strings below, which
    // go through TalkString.
    const app::DeviceIdentifier identity = app::deviceIdentifier();
    os::OutputStream::writeAll(output, identity.data(), static_cast<std::uint32_t>(identity.size()));
}

void ProgramTalkConnection::writeClientVersion(os::DataWriter& writer) {
    services::TalkString::write8(writer, os::String(os::VersionInfo::instance().versionText()));
}

void ProgramTalkConnection::writeClientKind(os::DataWriter& writer) {
    services::TalkString::write8(writer, os::tr(kClientKind));
}

// The notifier learns of the listener before the base does, since the base may start its thread
// for a first listener and a notice posted at once must find it. Removal runs in the opposite
// order.
void ProgramTalkConnection::addStatusListener(services::TalkStatusListener* listener) {
    if (listener == nullptr) return;
    notifier_.addListener(listener);
    services::TalkConnection::addStatusListener(listener);
}

void ProgramTalkConnection::removeStatusListener(services::TalkStatusListener* listener) {
    services::TalkConnection::removeStatusListener(listener);
    notifier_.removeListener(listener);
}

void ProgramTalkConnection::processPacket(services::TalkPacketStream& packet,
                                          const services::TalkHeader& header) {
    try {
        services::TalkConnection::processPacket(packet, header);
    } catch (const services::TalkBrokenException&) {
        // A break dropped the session: the next start must not ask for it.
        storeSession();
        // Rethrown, so that the caller still handles the break; only the stored id is brought up
        // to date here.
        throw;
    }
}

void ProgramTalkConnection::handleControl(const services::TalkControl& control) {
    // The base goes first: it takes the new id from the packet, and storeSession would otherwise
    // save the previous one.
    services::TalkConnection::handleControl(control);
    storeSession();
}

void ProgramTalkConnection::storeSession() { settings::Settings::instance().TCPSessionID.set(sessionId()); }

void ProgramTalkConnection::notifyStatus(bool allowed, const os::String& text) {
    notifier_.post(new StatusNotice(allowed, text));
}

void ProgramTalkConnection::notifySessionStarted() { notifier_.post(new SessionNotice(true)); }

void ProgramTalkConnection::notifySessionReset() { notifier_.post(new SessionNotice(false)); }

std::unique_ptr<ProgramTalkConnection> makeTalkConnection(const TalkConnectionGround& ground,
                                                          app::TrafficCounters* counters) {
    if (ground.endpoint == nullptr) return nullptr;
    // The TLS connection owns the endpoint it walks: it gets one of its own
    // for the holder's host and port.
    auto endpoint = std::make_unique<net::TalkEndpoint>(ground.endpoint->host(), ground.endpoint->port());
    // A policy that is null or of another type becomes null in the cast, and the connection is
    // still built.
    auto tls = std::make_unique<net::TlsConnection>(std::move(endpoint),
                                                    dynamic_cast<app::ConnectionPermission*>(ground.policy));
    return std::make_unique<ProgramTalkConnection>(std::move(tls), counters);
}

}  // namespace program
