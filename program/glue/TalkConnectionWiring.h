// The program's talk connection: TLS to the services host's talk endpoint,
// the installation's identifier, the program's version and its kind in the
// hello, the server's session id kept in TCPSessionID (a secret, in the
// credentials file) after each control packet, and the status notices
// delivered to the listeners on the application thread.
#pragma once

#include <memory>

#include "services/notify/AsyncNotifier.h"
#include "services/transport/TalkConnection.h"

namespace app {
class TrafficCounters;
}
namespace net {
class NetConnection;
}

namespace program {

struct TalkConnectionGround;

// Holds the connection so that it is there before the talk connection,
// which is built over it, and outlives it.
struct TalkTransportHolder {
    std::unique_ptr<net::NetConnection> transport;
};

class ProgramTalkConnection final : private TalkTransportHolder, public services::TalkConnection {
public:
    // Takes the connection; the counters and the clock (null: the
    // system's) stay the caller's.  Starts from the stored session id.
    ProgramTalkConnection(std::unique_ptr<net::NetConnection> connection, app::TrafficCounters* counters,
                          services::TalkClock* clock = nullptr);
    ~ProgramTalkConnection() override;

    void writeClientIdentity(os::OutputStream& output) override;
    void writeClientVersion(os::DataWriter& writer) override;
    void writeClientKind(os::DataWriter& writer) override;
    void addStatusListener(services::TalkStatusListener* listener) override;
    void removeStatusListener(services::TalkStatusListener* listener) override;

    // The text of the client kind, translated.
    static constexpr const char16_t* kClientKind = u"auto navigators";

protected:
    void processPacket(services::TalkPacketStream& packet, const services::TalkHeader& header) override;
    void handleControl(const services::TalkControl& control) override;
    void notifyStatus(bool allowed, const os::String& text) override;
    void notifySessionStarted() override;
    void notifySessionReset() override;

private:
    void storeSession();

    services::AsyncNotifier notifier_;
};

// The connection over what the holder keeps: TLS to its endpoint's host and
// port, asked through its policy before each attempt.  Null without an
// endpoint.
std::unique_ptr<ProgramTalkConnection> makeTalkConnection(const TalkConnectionGround& ground,
                                                          app::TrafficCounters* counters);

}  // namespace program
