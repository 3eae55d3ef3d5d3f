// The talk peer as a judge: driven by raw bytes here, so that what it reads
// and answers is shown apart from the program's own connection.
#include "services/testing/TalkPeer.h"

#include <gtest/gtest.h>

#include <string>

#include "net/testing/MemoryConnection.h"

namespace services::testing {
namespace {

using std::string_literals::operator""s;

std::string hello(const std::string& resume, const std::string& identity = std::string(32, 'i')) {
    std::string body = "\x00\x00\x00\x00\x0c"s + identity +
                       "\x03"
                       "1.0"
                       "\x04"
                       "kind" +
                       resume;
    std::string packet = "\x01\x00\x00\x02\x00"s;
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) packet.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    return packet + body;
}

class TalkPeerTest : public ::testing::Test {
protected:
    TalkPeerTest() { client.open(nullptr, nullptr); }

    void send(const std::string& bytes) {
        ASSERT_EQ(client.write(bytes.data(), static_cast<std::uint32_t>(bytes.size())),
                  static_cast<std::int32_t>(bytes.size()));
    }
    std::string receive(std::size_t count) {
        std::string out(count, '\0');
        std::size_t done = 0;
        while (done < count) {
            const std::int32_t n = client.read(out.data() + done, static_cast<std::uint32_t>(count - done));
            if (n <= 0) return out.substr(0, done);
            done += static_cast<std::size_t>(n);
        }
        return out;
    }

    net::testing::MemoryConnectionPair pair;
    net::NetConnection& client = pair.first();
    TalkPeer peer{pair.second()};
};

TEST_F(TalkPeerTest, AnswersEachHelloAsAServerWould) {
    send(hello("\x00"s));
    EXPECT_EQ(receive(18),
              "\x01\x00\x01\x01\x00\x09\x00\x00\x00"
              "\x00\x00\x00\x00\x00\x4d\x00\x00\x00"s);
    ASSERT_TRUE(peer.waitForHellos(1));
    const TalkPeerHello first = peer.hellos()[0];
    EXPECT_TRUE(first.wellFormed);
    EXPECT_EQ(first.marker, 12);
    EXPECT_EQ(first.identity, std::string(32, 'i'));
    EXPECT_EQ(first.clientVersion, "1.0");
    EXPECT_EQ(first.kind, "kind");

    // A sequenced packet from the client, then a hello that resumes: the
    // reply names the last number the peer got.
    send(
        "\x01\x02\x03\x01\x04\x05\x00\x00\x00\x07\x00"
        "abc"s);
    ASSERT_TRUE(peer.waitForPackets(1));
    send(hello("\x02\x4d\x00\x00\x00\x03\x00"s));
    EXPECT_EQ(receive(20),
              "\x01\x00\x01\x01\x00\x0b\x00\x00\x00"
              "\x00\x00\x00\x00\x02\x4d\x00\x00\x00\x07\x00"s);
    send(hello("\x01\x4d\x00\x00\x00"s));
    EXPECT_EQ(receive(18),
              "\x01\x00\x01\x01\x00\x09\x00\x00\x00"
              "\x00\x00\x00\x00\x01\x4d\x00\x00\x00"s);

    // The peer answers a hello before it records it.
    ASSERT_TRUE(peer.waitForHellos(3));
    const std::vector<TalkPeerHello> hellos = peer.hellos();
    ASSERT_EQ(hellos.size(), 3u);
    EXPECT_EQ(hellos[1].mode, 2);
    EXPECT_EQ(hellos[1].session, 77u);
    EXPECT_EQ(hellos[1].lastSequence, 3);
    EXPECT_EQ(hellos[2].mode, 1);
    const TalkPeerPacket packet = peer.packets()[0];
    EXPECT_EQ(packet.service, 2);
    EXPECT_EQ(packet.type, 3);
    EXPECT_EQ(packet.version, 1);
    EXPECT_EQ(packet.sequence, std::optional<std::int16_t>(7));
    EXPECT_EQ(packet.body, "abc");
}

TEST_F(TalkPeerTest, HandlersAnswerTheirServiceAndBadBytesAreCounted) {
    peer.setHandler(4, [](TalkPeer& self, const TalkPeerPacket& packet) {
        TalkPeerPacket reply;
        reply.service = 4;
        reply.type = 9;
        reply.version = 2;
        reply.body = "re:" + packet.body;
        self.sendPacket(reply);
    });
    send(
        "\x01\x04\x01\x01\x00\x02\x00\x00\x00"
        "hi"s);
    EXPECT_EQ(receive(14),
              "\x01\x04\x09\x02\x00\x05\x00\x00\x00"
              "re:hi"s);

    // A hello too short for its blocks is kept but not answered.
    send("\x01\x00\x00\x02\x00\x03\x00\x00\x00\x00\x00\x00"s);
    ASSERT_TRUE(peer.waitForHellos(1));
    EXPECT_FALSE(peer.hellos()[0].wellFormed);

    send("\x02\x00"s);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (peer.malformed() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    EXPECT_EQ(peer.malformed(), 1);
    EXPECT_EQ(peer.packets().size(), 1u);
}

}  // namespace
}  // namespace services::testing
