// The jam packet handler and request channel registered for service 1 of a
// real talk connection, against the test peer over a memory connection: the
// request goes out once the server is ready, the answer's levels and records
// arrive, and the acknowledgement goes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/streams/DataWriter.h"
#include "base/testing/FakeApplication.h"
#include "net/testing/MemoryConnection.h"
#include "services/testing/JamPacketEncoder.h"
#include "services/testing/TalkPeer.h"
#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamPacketHandler.h"
#include "services/traffic/JamProtocolListener.h"
#include "services/traffic/JamRequestChannel.h"
#include "services/transport/TalkConnection.h"
#include "services/transport/TalkString.h"

namespace services::traffic {
namespace {

namespace t = services::testing;
using Bytes = std::vector<std::uint8_t>;

// Supplies the three values the connection asks its subclass for, all fixed so that each run
// presents the same client to the peer.
class TestTalk final : public TalkConnection {
public:
    using TalkConnection::TalkConnection;
    // Stopping has to happen here and not in the base destructor: by then the overrides below are
    // gone, while the connection's thread might still call them.
    ~TestTalk() override { stop(); }
    void writeClientIdentity(os::OutputStream& output) override {
        for (std::uint8_t i = 0; i < 32; ++i) output.writeByte(i);
    }
    void writeClientVersion(os::DataWriter& writer) override {
        // The version goes out as one length byte and then the characters without a terminator, so
        // the length must match the literal.
        const std::uint8_t length = 5;
        writer.writeBytes(&length, 1);
        writer.writeBytes("1.0.0", 5);
    }
    void writeClientKind(os::DataWriter& writer) override { TalkString::write8(writer, u"auto navigators"); }
};

// The client's part as far as the packets go: ready on state 0, an
// acknowledgement for every ended transfer, the records kept.
class Client final : public JamProtocolListener, public JamRequestSource, public TalkStatusListener {
public:
    // The channel only records the ready flag and notifies nobody; the wake prompts the connection
    // to look at the channel again.
    void onServerState(std::uint8_t state) override {
        if (state == 0) channel->setServerReady();
        talk->wake();
    }
    // The acknowledgement is queued before the wake, so the connection finds it when it looks. The
    // cast to one byte keeps the listener's transfer codes 0 to 2 unchanged.
    void onTransferDone(std::uint32_t id, std::int32_t code) override {
        channel->queueAcknowledgement(id, static_cast<std::uint8_t>(code));
        talk->wake();
        note("done " + std::to_string(code));
    }
    void onResult(std::int32_t code, std::uint8_t, std::uint32_t) override {
        note("result " + std::to_string(code));
    }
    // Swapping takes the records without a copy and hands the handler the vector held until now,
    // which is empty on the first call.
    void takeRecords(std::vector<std::uint8_t>& r) override {
        std::lock_guard<std::mutex> guard(lock);
        records.swap(r);
    }
    // 338 is 256 + 64 + 16 + 2: class 2 with jams used, highways avoided and toll roads avoided.
    std::uint32_t routingProfile() override { return 338; }
    os::Point requestPosition() override { return os::Point{11, -22}; }
    void onSessionReset() override {}
    void onSessionStarted() override { note("started"); }
    void onStatus(bool, const os::String&) override {}

    // Searches all lines noted so far, so a line that arrived before the call counts too, and
    // finding it does not remove it. Gives up with false after ten seconds.
    bool waitFor(const std::string& line) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10),
                                [&] { return std::find(lines.begin(), lines.end(), line) != lines.end(); });
    }

    // Both pointers are used unchecked in the callbacks, so the test sets them before it enables
    // the connection.
    TalkConnection* talk = nullptr;
    JamRequestChannel* channel = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> lines;
    Bytes records;

private:
    // Called on the connection's thread. The notification comes after the inner block has released
    // the lock, so a woken waiter can take it at once.
    void note(const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(line);
        }
        changed.notify_all();
    }
};

t::TalkPeerPacket jamPacket(std::uint8_t type, std::uint8_t version, const Bytes& body) {
    t::TalkPeerPacket p;
    p.service = 1;
    p.type = type;
    p.version = version;
    p.body.assign(body.begin(), body.end());
    return p;
}

// The peer keeps packet bodies as strings, while the jam packet readers take byte vectors.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(JamPacketsOverTalkTest, ARequestAndItsAnswerTravelOnService1) {
    os::testing::FakeApplication application;
    app::testing::freshSettings();
    {
        // The block makes the connection and all it refers to go before the settings are dropped.
        // Inside it the talk is declared after the client, channel, handler and set, so it is
        // destroyed, and thereby stopped, before them.
        net::testing::MemoryConnectionPair pair;
        Client client;
        JamRequestChannel channel(client);
        JamPacketHandler handler;
        JamDataSet set(os::Path(), false, false);
        // Slot 0 stays empty, so the set gets a layer for key 1 alone, the one checked at the end.
        std::vector<std::optional<JamMapDescription>> maps(2);
        maps[1].emplace();
        maps[1]->flag = 1;
        set.rebuildHeaders(maps);
        handler.setListener(&client);
        handler.setTarget(&set);

        TestTalk talk(pair.first(), 0);
        t::TalkPeer peer(pair.second());
        client.talk = &talk;
        client.channel = &channel;
        // Service 1 needs both registrations: the handler takes the packets that come in, the
        // channel supplies those that go out. They are made before enable so that no session
        // starts without them.
        talk.setServiceHandler(&handler, 1);
        talk.setServiceListener(&channel, 1);
        talk.addStatusListener(&client);
        talk.enable();
        ASSERT_TRUE(client.waitFor("started"));

        // The first armed id is 1. The handler has to know it, since the answer packets below
        // carry that id. A new channel counts as ready, so the request can leave on this wake,
        // even before the state packet arrives.
        handler.setRequestId(channel.armRequest());
        talk.wake();
        // Type 10 depends on the direction: from the server it reports the state, from the client
        // it is the acknowledgement checked further down.
        ASSERT_TRUE(peer.sendPacket(jamPacket(10, 1, t::jamStateBody(1, 0))));
        // The count runs from the start of the connection: the request is packet 0, and the later
        // wait for two packets is for the acknowledgement.
        ASSERT_TRUE(peer.waitForPackets(1));
        const t::TalkPeerPacket sent = peer.packets().at(0);
        EXPECT_EQ(sent.service, 1);
        EXPECT_EQ(sent.type, 0);
        EXPECT_EQ(sent.version, 2);
        t::JamRequestPacket request;
        ASSERT_TRUE(t::readJamRequest(bytesOf(sent.body), request));
        EXPECT_EQ(request.requestId, 1u);
        // The full-data flag starts out true and is cleared by sending, so this first request
        // carries 1.
        EXPECT_EQ(request.fullData, 1);
        EXPECT_EQ(request.profile, 338u);
        EXPECT_EQ(request.x, 11);
        EXPECT_EQ(request.y, -22);

        t::JamLayerParameters p;
        p.levelCount = 5;
        p.idWidth = 10;
        p.threshold1 = 1;
        p.threshold2 = 2;
        p.threshold3 = 3;
        p.widths = t::JamDeltaTable::forWidths({0, 4});
        t::JamStreamEncoder bits(1);
        // One run at level 2 that starts at 500 and takes two steps of 1, which gives the elements
        // 500, 501 and 502 looked up at the end.
        bits.add({0, p, {{2, 500, {1, 1}}}});
        const Bytes records = t::jamRecordBuffer({{1, {1, 2, 3}}});
        // The answer is a result packet, then two data packets numbered 0 and 1. Just the last one
        // carries true, which ends the transfer and so brings about the acknowledgement.
        ASSERT_TRUE(peer.sendPacket(jamPacket(1, 2, t::jamResultBody(2, 1, 0, 3, 1000))));
        ASSERT_TRUE(peer.sendPacket(jamPacket(2, 1, t::jamBitsBody(1, 0, false, bits.finish()))));
        ASSERT_TRUE(peer.sendPacket(jamPacket(3, 1, t::jamRecordBody(1, 1, true, records))));
        ASSERT_TRUE(peer.waitForPackets(2));
        const t::TalkPeerPacket ack = peer.packets().at(1);
        EXPECT_EQ(ack.type, 10);
        EXPECT_EQ(ack.version, 1);
        t::JamAcknowledgementPacket acknowledgement;
        ASSERT_TRUE(t::readJamAcknowledgement(bytesOf(ack.body), acknowledgement));
        EXPECT_EQ(acknowledgement.requestId, 1u);
        EXPECT_EQ(acknowledgement.endCode, 0);
        // The client's lines and records are read below without its lock, so the connection is
        // disabled first.
        talk.disable();

        // Comparing the whole list also checks the order and that no callback noted anything
        // twice.
        EXPECT_EQ(client.lines, (std::vector<std::string>{"started", "result 0", "done 0"}));
        EXPECT_EQ(client.records, records);
        std::uint8_t level = 0;
        ASSERT_NE(set.layerByKey(1), nullptr);
        for (std::uint32_t e : {500u, 501u, 502u}) {
            EXPECT_TRUE(set.layerByKey(1)->level(e, level)) << e;
            EXPECT_EQ(level, 2);
        }
        // The registrations are undone while the connection and the registered objects all still
        // exist.
        talk.setServiceHandler(nullptr, 1);
        talk.setServiceListener(nullptr, 1);
        talk.removeStatusListener(&client);
    }
    app::testing::dropSettings();
}

}  // namespace
}  // namespace services::traffic
