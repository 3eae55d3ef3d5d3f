// A talk connection joined in memory to a TalkPeer, for tests that check
// what the friends sources put on the wire: the header's service, type and
// version, and the body as the peer read it.  Fresh settings come first, so
// the connection finds internet use allowed; the connection stops before the
// peer and the sources of the test go.
#pragma once

#include <cstdint>

#include "app/testing/FreshSettings.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/testing/FakeApplication.h"
#include "net/testing/MemoryConnection.h"
#include "services/testing/TalkPeer.h"
#include "services/transport/TalkConnection.h"
#include "services/transport/TalkString.h"

namespace services::testing {

class HarnessTalk final : public TalkConnection {
public:
    using TalkConnection::TalkConnection;
    ~HarnessTalk() override { stop(); }

    void writeClientIdentity(os::OutputStream& output) override {
        for (std::uint8_t i = 0; i < 32; ++i) output.writeByte(i);
    }
    void writeClientVersion(os::DataWriter& writer) override { TalkString::write8(writer, u"1.0.0"); }
    void writeClientKind(os::DataWriter& writer) override { TalkString::write8(writer, u"friends test"); }
};

class SilentTalkListener final : public TalkStatusListener {
public:
    void onSessionReset() override {}
    void onSessionStarted() override {}
    void onStatus(bool, const os::String&) override {}
};

class OutgoingTalkHarness {
public:
    struct Settings {
        Settings() { app::testing::freshSettings(); }
        ~Settings() { app::testing::dropSettings(); }
    };

    OutgoingTalkHarness() = default;
    ~OutgoingTalkHarness() { talk.disable(); }

    // The source goes on the service; then the connection starts.
    void start(TalkPacketSource& source, std::uint32_t service) {
        talk.setServiceListener(&source, service);
        talk.addStatusListener(&listener);
        talk.enable();
    }
    // Stops the connection's thread before the sources the test owns go.
    void stop() { talk.disable(); }

    os::testing::FakeApplication application;
    Settings settings;
    net::testing::MemoryConnectionPair pair;
    TalkPeer peer{pair.second()};
    HarnessTalk talk{pair.first(), 0};
    SilentTalkListener listener;
};

// Declared after the sources of a test: the connection's thread stops before
// they go, even when an assertion ends the test early.
struct StopTalkOnExit {
    OutgoingTalkHarness& harness;
    ~StopTalkOnExit() { harness.stop(); }
};

}  // namespace services::testing
