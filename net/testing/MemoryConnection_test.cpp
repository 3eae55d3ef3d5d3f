// The in-memory pair as the net streams see it: bytes cross in order both
// ways, a read waits for them, a close lets the peer take what was sent and
// then ends its reads, a silent peer times a read out, and a refusal is a
// failed open with its code.
#include "net/testing/MemoryConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/system/Exception.h"
#include "net/socket/StreamExceptions.h"
#include "net/tls/NetStream.h"

namespace net::testing {
namespace {

TEST(MemoryConnectionPair, CarriesBytesBothWaysThroughTheNetStreams) {
    MemoryConnectionPair pair;
    NetStream client(pair.takeFirst(), nullptr);
    NetStream server(pair.takeSecond(), nullptr);
    ASSERT_TRUE(client.connection().open(nullptr, nullptr));
    ASSERT_TRUE(server.connection().open(nullptr, nullptr));

    std::thread writer([&] {
        const std::string hello = "hello, server";
        for (char c : hello) client.output().writeByte(static_cast<std::uint8_t>(c));
    });
    char got[13] = {};
    EXPECT_EQ(server.input().read(got, sizeof got), sizeof got) << "a read waits for every byte asked";
    writer.join();
    EXPECT_EQ(std::string(got, sizeof got), "hello, server");

    server.output().write("ok", 2);
    EXPECT_EQ(client.input().peek(), 'o');
    char answer[2] = {};
    EXPECT_EQ(client.input().read(answer, 2), 2u);
    EXPECT_EQ(std::string(answer, 2), "ok");
    EXPECT_EQ(client.connection().endpoint()->port(), 1);
}

TEST(MemoryConnectionPair, ACloseEndsThePeersReadsAfterWhatWasSent) {
    MemoryConnectionPair pair;
    ASSERT_TRUE(pair.first().open(nullptr, nullptr));
    ASSERT_TRUE(pair.second().open(nullptr, nullptr));
    NetInputStream input(pair.second(), nullptr);
    pair.first().write("abc", 3);
    pair.first().close();

    char buffer[10] = {};
    EXPECT_EQ(input.read(buffer, sizeof buffer), 3u) << "what came before the close";
    EXPECT_THROW(input.read(buffer, 1), EStreamReadTimeout);
    EXPECT_LT(pair.second().write("x", 1), 0) << "nobody reads on the other side";
    EXPECT_THROW(pair.first().read(buffer, 1), os::IOException) << "a closed end is not used";

    // Reopened, the pair carries bytes again.
    ASSERT_TRUE(pair.first().open(nullptr, nullptr));
    EXPECT_EQ(pair.second().write("y", 1), 1);
    EXPECT_EQ(pair.first().read(buffer, 1), 1);
}

TEST(MemoryConnectionPair, ASilentPeerTimesAReadOutAndARefusalFailsTheOpen) {
    MemoryConnectionPair pair;
    pair.setReadTimeout(50);
    ASSERT_TRUE(pair.first().open(nullptr, nullptr));
    char buffer[4];
    EXPECT_EQ(pair.first().read(buffer, sizeof buffer), -1);
    EXPECT_FALSE(pair.first().waitReadable(20));

    pair.refuse(4);
    std::int32_t code = -1;
    EXPECT_FALSE(pair.second().open(nullptr, &code));
    EXPECT_EQ(code, 4);
    EXPECT_FALSE(pair.second().errorText().isEmpty());
    EXPECT_TRUE(pair.first().open(nullptr, nullptr)) << "an open end stays open";
}

}  // namespace
}  // namespace net::testing
