/*
 * Drives the channel directly, without a connection: the tests change its state, pull packets one
 * by one and check the raw bytes or the fields decoded by the test readers. They cover the profile
 * word, the life of the armed, ready and full-data flags, the order among pending packets, and the
 * building of the entry list from a data set.
 */
#include "services/traffic/JamRequestChannel.h"

#include <gtest/gtest.h>

#include "base/streams/MemoryStreams.h"
#include "services/testing/JamPacketEncoder.h"
#include "services/traffic/JamDataSet.h"

namespace services::traffic {
namespace {

namespace t = services::testing;
using Bytes = std::vector<std::uint8_t>;

// Both values can be changed between requests, which shows when the channel reads them. The
// negative x checks that the sign survives the unsigned writing.
class FixedSource : public JamRequestSource {
public:
    std::uint32_t routingProfile() override { return profile; }
    os::Point requestPosition() override { return position; }
    std::uint32_t profile = 338;
    os::Point position{-1000, 2000};
};

struct Sent {
    bool written = false;
    std::uint8_t version = 0;
    std::uint8_t type = 0;
    Bytes body;
};

// Pulls one packet into a fresh stream. Check written before type: with nothing pending the type
// stays 0, which is also the type of a request.
Sent next(JamRequestChannel& channel) {
    os::CBufferOutputStream out(16);
    Sent s;
    s.written = channel.nextPacket(out, s.version, s.type);
    s.body.assign(out.bytes().begin(), out.bytes().end());
    return s;
}

// Takes the code before the stamp, whereas the packet holds the stamp first.
JamLayerHeader header(std::uint16_t code, std::uint32_t stamp, std::uint8_t b0, std::uint8_t b1) {
    JamLayerHeader h;
    h.mapCode = code;
    h.stamp = stamp;
    h.byte0 = b0;
    h.byte1 = b1;
    return h;
}

TEST(JamRequestChannelTest, TheProfileWordTakesTheRoutingSettingsBitByBit) {
    // Field order is class, optimisation, toll roads, highways, unpaved roads, jams. In the rows
    // for classes 1 and 7 highways are avoided, yet the flag changes neither word: class 1 has bit
    // 6 anyway and class 7 does not get it.
    const struct {
        JamRoutingProfile profile;
        std::uint32_t word;
    } cases[] = {
        // Class 2 avoiding highways and toll roads, jams used.
        {{2, false, true, true, false, true}, 338},
        {{2, false, false, false, false, false}, 2},
        // Classes 0 and 1 always set bit 6; 7 never does.
        {{0, false, false, false, false, false}, 64},
        {{1, false, false, true, false, false}, 65},
        {{7, false, false, true, false, false}, 7},
        {{2, true, false, false, true, false}, 2 + 8 + 128},
    };
    for (const auto& c : cases) EXPECT_EQ(jamRoutingProfileWord(c.profile), c.word) << c.word;
}

TEST(JamRequestChannelTest, TheFirstRequestGoesWithoutWaitingForTheServer) {
    FixedSource source;
    JamRequestChannel channel(source);
    // Being ready is not enough; without an armed request there is nothing to send.
    EXPECT_FALSE(channel.hasPackets());
    EXPECT_TRUE(channel.isServerReady());
    EXPECT_EQ(channel.armRequest(), 1u);
    ASSERT_TRUE(channel.hasPackets());
    const Sent first = next(channel);
    ASSERT_TRUE(first.written);
    EXPECT_EQ(first.version, 2);
    EXPECT_EQ(first.type, 0);
    t::JamRequestPacket request;
    ASSERT_TRUE(t::readJamRequest(first.body, request));
    EXPECT_EQ(request.requestId, 1u);
    EXPECT_EQ(request.fullData, 1) << "the first request asks for everything";
    EXPECT_EQ(request.profile, 338u);
    EXPECT_EQ(request.x, -1000);
    EXPECT_EQ(request.y, 2000);
    // One arming yields one packet.
    EXPECT_FALSE(channel.hasPackets());

    // The ready flag stays; the full-data flag does not.
    source.profile = 7;
    EXPECT_EQ(channel.armRequest(), 2u);
    // The profile was changed before this packet was pulled, so the new value 7 must appear in it.
    ASSERT_TRUE(t::readJamRequest(next(channel).body, request));
    EXPECT_EQ(request.requestId, 2u);
    EXPECT_EQ(request.fullData, 0);
    EXPECT_EQ(request.profile, 7u);
    // Sending the first request cleared the flag, so asking for everything again takes an explicit
    // call.
    channel.setFullData(true);
    channel.armRequest();
    ASSERT_TRUE(t::readJamRequest(next(channel).body, request));
    EXPECT_EQ(request.fullData, 1);
}

// Makes all three kinds pending at once, and in the reverse of the sending order, so that the
// order of the calls cannot explain the result.
TEST(JamRequestChannelTest, AcknowledgementsGoFirstThenTheEntryListThenTheRequest) {
    FixedSource source;
    JamRequestChannel channel(source);
    channel.setServerReady();
    channel.armRequest();
    // The first stamp and code have distinct bytes, which shows any mix-up in the byte order.
    channel.setEntryList({header(0x0102, 0xAABBCCDDu, 5, 6), header(7, 8, 9, 10)});
    channel.sendEntryList();
    channel.queueAcknowledgement(40, 0);
    channel.queueAcknowledgement(41, 2);

    Sent s = next(channel);
    EXPECT_EQ(s.type, 10);
    EXPECT_EQ(s.version, 1);
    // Four bytes of id, low byte first, then the end code; the two acknowledgements leave in the
    // order they were queued.
    EXPECT_EQ(s.body, (Bytes{40, 0, 0, 0, 0}));
    s = next(channel);
    EXPECT_EQ(s.type, 10);
    EXPECT_EQ(s.body, (Bytes{41, 0, 0, 0, 2}));
    s = next(channel);
    EXPECT_EQ(s.type, 11);
    EXPECT_EQ(s.version, 1);
    // Request id 1 in four bytes and the count 2 in two, then eight bytes for each entry: stamp,
    // code and the two single bytes, 22 bytes in all.
    EXPECT_EQ(s.body, (Bytes{1, 0, 0, 0, 2, 0, 0xDD, 0xCC, 0xBB, 0xAA, 2, 1, 5, 6, 8, 0, 0, 0, 7, 0, 9, 10}));
    t::JamEntryListPacket list;
    ASSERT_TRUE(t::readJamEntryList(s.body, list));
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].mapCode, 0x0102);
    // The list cleared the ready flag: the request waits for the server.
    EXPECT_FALSE(channel.hasPackets());
    // The request is held back, not lost: it stays armed and goes out after the next ready report.
    EXPECT_TRUE(channel.isArmed());
    channel.setServerReady();
    s = next(channel);
    EXPECT_EQ(s.type, 0);
    EXPECT_FALSE(next(channel).written);
}

TEST(JamRequestChannelTest, TheEntryListComesFromTheSetsHeaders) {
    FixedSource source;
    JamRequestChannel channel(source);
    EXPECT_FALSE(channel.hasEntryList());
    JamDataSet set(os::Path(), false, false);
    std::vector<std::optional<JamMapDescription>> maps(4);
    // Slots 0 and 2 stay empty and must not produce entries, so the four slots give a list of two.
    for (std::uint16_t i : {1, 3}) {
        JamMapDescription d;
        d.mapCode = i;
        d.stamp = 100u + i;
        d.flag = 1;
        maps[i] = d;
    }
    set.rebuildHeaders(maps);
    channel.setEntryList(set);
    EXPECT_TRUE(channel.hasEntryList());
    EXPECT_FALSE(channel.hasPackets()) << "set, but not asked for";
    channel.sendEntryList();
    t::JamEntryListPacket list;
    ASSERT_TRUE(t::readJamEntryList(next(channel).body, list));
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].stamp, 101u);
    EXPECT_EQ(list.entries[1].mapCode, 3);
    // No request was armed on this channel, so the list carries the starting id 0.
    EXPECT_EQ(list.requestId, 0u);
}

}  // namespace
}  // namespace services::traffic
