// The talk connection over real TLS on 127.0.0.1 with the peer's
// certificate, which the test CA signed for "localhost".
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/files/Path.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/testing/TempDeviceRoot.h"
#include "net/socket/TalkEndpoint.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/TestCertificates.h"
#include "net/tls/TlsConnection.h"
#include "services/testing/TalkPeer.h"
#include "services/transport/TalkConnection.h"
#include "services/transport/TalkString.h"
#include "settings/Settings.h"

namespace services {
namespace {

using services::testing::TalkPeer;
using services::testing::TalkPeerPacket;

// Writes fixed hello blocks, so the test can compare what the peer read with known values.
class TlsTalk final : public TalkConnection {
public:
    using TalkConnection::TalkConnection;
    // By the time the base destructor runs, the overrides below are gone, and a thread still
    // composing a hello would call a pure virtual function.
    ~TlsTalk() override { stop(); }
    void writeClientIdentity(os::OutputStream& output) override {
        for (int i = 0; i < 32; ++i) output.writeByte(0xA0);
    }
    void writeClientVersion(os::DataWriter& writer) override { TalkString::write8(writer, u"1.0.0"); }
    void writeClientKind(os::DataWriter& writer) override { TalkString::write8(writer, u"auto navigators"); }
};

// Counts session starts on the connection's thread while the test's thread waits for them, hence
// the mutex and the condition variable.
class Notices final : public TalkStatusListener {
public:
    void onSessionReset() override {}
    void onSessionStarted() override {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++started;
        }
        // Notified after the guard's block ends, so the woken test thread does not run into a
        // mutex that is still held.
        changed.notify_all();
    }
    void onStatus(bool, const os::String&) override {}
    bool waitStarted() {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate looks at the count, so a start that came before this call is not missed.
        // After 20 seconds without one the result is false.
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return started > 0; });
    }
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
};

// One body of 20000 bytes to send, and the last word at the end.
class BigSource final : public TalkPacketSource {
public:
    bool hasPackets() override { return !sent; }
    bool nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override {
        if (sent) return false;
        // The body goes out once: from here on hasPackets() reports nothing, while finalPacket()
        // still has its word to send.
        sent = true;
        version = 2;
        type = 1;
        // A TLS record carries at most 16384 bytes of plaintext, so 20000 bytes need at least two
        // (16384 + 3616), and the peer must put them together again.
        const std::string bytes(20000, 'q');
        os::OutputStream::writeAll(body, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return true;
    }
    bool finalPacket(os::OutputStream& body, std::uint8_t&, std::uint8_t& type) override {
        type = 8;
        body.writeByte('!');
        return true;
    }
    // Nothing to lock: the flag is touched only by the connection's thread, which runs the
    // sources.
    void lock() override {}
    void unlock() override {}
    bool sent = false;
};

// Decodes each packet as one length-prefixed text and keeps it for the test's thread.
class TextHandler final : public TalkPacketHandler {
public:
    void handlePacket(os::InputStream& packet, std::uint8_t, std::uint8_t, std::int32_t) override {
        os::DataReader reader(packet);
        const os::String text = TalkString::read16(reader);
        {
            std::lock_guard<std::mutex> guard(lock);
            texts.push_back(text);
        }
        changed.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return texts.size() >= count; });
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<os::String> texts;
};

class TalkConnectionTlsTest : public ::testing::Test {
protected:
    TalkConnectionTlsTest() {
        app::testing::freshSettings();
        // The endpoint is given the name and not the address, because the certificate is made out
        // to "localhost"; this answer leads the name to the loopback address.
        lookup.answer("localhost", {{127, 0, 0, 1}});
    }
    ~TalkConnectionTlsTest() override { app::testing::dropSettings(); }

    void trustTestCa() {
        // Written through the host's path, then named in the setting by its device path under the
        // same temporary root.
        ASSERT_TRUE(net::testing::writeCaFile(root.hostOf("ca.pem")));
        settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\ca.pem"));
    }

    // Must stay ahead of the resolver scope that refers to it: members are destroyed in reverse
    // order, so the scope ends first.
    net::testing::FakeLookup lookup;
    net::testing::ScopedResolver scoped{lookup};
    os::testing::TempDeviceRoot root;
};

TEST_F(TalkConnectionTlsTest, TalksWithThePeerOverVerifiedTls) {
    trustTestCa();
    TalkPeer peer;
    peer.setNextSessionId(500);
    net::TlsConnection tls(std::make_unique<net::TalkEndpoint>(os::String(u"localhost"), peer.port()),
                           nullptr);
    // Source, handler and listener are declared before the connection, so they outlive its thread
    // even when a failed assertion leaves the test early.
    BigSource source;
    TextHandler handler;
    Notices notices;
    // Session id 0 means there is none to resume, so the peer hands out the 500 set above.
    TlsTalk talk(tls, 0);
    talk.setServiceListener(&source, 1);
    talk.setServiceHandler(&handler, 4);
    talk.addStatusListener(&notices);
    talk.enable();
    ASSERT_TRUE(notices.waitStarted());
    EXPECT_EQ(talk.sessionId(), 500u);
    EXPECT_TRUE(talk.connectionErrorText().isEmpty());
    ASSERT_TRUE(peer.waitForHellos(1));
    const std::vector<services::testing::TalkPeerHello> hellos = peer.hellos();
    ASSERT_EQ(hellos.size(), 1u);
    EXPECT_TRUE(hellos[0].wellFormed);
    EXPECT_EQ(hellos[0].identity, std::string(32, '\xA0'));
    EXPECT_EQ(hellos[0].kind, "auto navigators");

    talk.wake();
    ASSERT_TRUE(peer.waitForPackets(1));
    EXPECT_EQ(peer.packets()[0].body, std::string(20000, 'q')) << "more than one record, whole";

    TalkPeerPacket news;
    news.service = 4;
    news.type = 3;
    news.version = 1;
    news.sequence = 12;
    // The prefix is the byte count 6, low byte first: the é takes two bytes in UTF-8, so five
    // characters make six bytes. The explicit length 2 keeps the zero byte in the string.
    news.body = std::string("\x06\x00", 2) + "h\xc3\xa9llo";
    ASSERT_TRUE(peer.sendPacket(news));
    ASSERT_TRUE(handler.waitFor(1));
    EXPECT_EQ(handler.texts[0], os::String(u"h\u00e9llo"));

    talk.stopGracefully();
    // The graceful stop waits only until the final packet is queued, so its arrival at the peer
    // needs a wait of its own.
    ASSERT_TRUE(peer.waitForPackets(2));
    EXPECT_EQ(peer.packets()[1].type, 8);
    // The large body took sequence number 0, so the final packet carries 1.
    EXPECT_EQ(peer.packets()[1].sequence, std::optional<std::int16_t>(1));
    talk.removeStatusListener(&notices);
}

TEST_F(TalkConnectionTlsTest, APeerWhoseCaIsNotTrustedHearsNoHello) {
    // Only the system's store: the test CA is unknown.
    settings::Settings::instance().TrustedCAFile.set(os::Path(u""));
    TalkPeer peer;
    net::TlsConnection tls(std::make_unique<net::TalkEndpoint>(os::String(u"localhost"), peer.port()),
                           nullptr);
    Notices notices;
    TlsTalk talk(tls, 0);
    talk.addStatusListener(&notices);
    talk.enable();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The two sides notice the failure on their own threads, in either order, so the loop waits
    // for both signs, up to the deadline.
    while ((peer.failedHandshakes() < 1 || talk.connectionErrorText().isEmpty()) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    talk.disable();
    // At least one, not exactly one: the connection tries again after each failure until it is
    // disabled.
    EXPECT_GE(peer.failedHandshakes(), 1);
    EXPECT_FALSE(talk.connectionErrorText().isEmpty()) << "the failure the friends service tells of";
    EXPECT_EQ(peer.handshakes(), 0);
    EXPECT_TRUE(peer.hellos().empty());
    talk.removeStatusListener(&notices);
}

}  // namespace
}  // namespace services
