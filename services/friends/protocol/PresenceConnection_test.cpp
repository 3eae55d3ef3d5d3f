/*
 * Checks the exact bytes of presence packets for records with an interval, a position, both or
 * neither. Each row queues one record on a fresh connection, writes it to a memory stream, then
 * compares type, version and body and runs the body through the test decoder.
 */
#include "services/friends/protocol/PresenceConnection.h"

#include <gtest/gtest.h>

#include <string>

#include "base/streams/MemoryStreams.h"
#include "services/friends/testing/FriendsPacketDecoder.h"

namespace services {
namespace {

using std::string_literals::operator""s;

PresenceRecord interval(std::uint32_t seconds) {
    PresenceRecord record;
    record.hasInterval = true;
    record.interval = seconds;
    return record;
}

// The point is stored even when gps is true, so a row can show that it stays out of the body:
// position(true, 7, 8) must give just 02 01.
PresenceRecord position(bool gps, std::uint32_t x = 0, std::uint32_t y = 0) {
    PresenceRecord record;
    record.hasPosition = true;
    record.gpsPosition = gps;
    record.x = x;
    record.y = y;
    return record;
}

TEST(PresenceConnectionTest, EachRecordWritesOnlyWhatItsMaskNames) {
    PresenceRecord both = position(false, 0x01020304, 5);
    both.hasInterval = true;
    both.interval = 30;
    struct Case {
        const char* what;
        PresenceRecord record;
        std::string body;
    };
    // The s suffix keeps zero bytes in the expected bodies. Without it the string would end at the
    // first zero, and the "neither part" row would expect an empty body instead of one zero byte.
    const Case cases[] = {
        {"an interval: 01, then the four bytes of the interval", interval(30), "\x01\x1e\x00\x00\x00"s},
        {"the GPS position: 02 01", position(true, 7, 8), "\x02\x01"s},
        {"a manual position: 02 00, x, y", position(false, 0x01020304, 5),
         "\x02\x00\x04\x03\x02\x01\x05\x00\x00\x00"s},
        {"both parts: mask 3, the interval, then the position", both,
         "\x03\x1e\x00\x00\x00\x00\x04\x03\x02\x01\x05\x00\x00\x00"s},
        {"neither part", PresenceRecord{}, "\x00"s},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        PresenceConnection presence(nullptr);
        presence.sendPresence(row.record);
        os::CBufferOutputStream stream(16);
        std::uint8_t version = 0;
        std::uint8_t type = 0;
        presence.lock();
        ASSERT_TRUE(presence.writeNext(stream, version, type));
        presence.unlock();
        EXPECT_EQ(type, 9);
        EXPECT_EQ(version, 1);
        const std::string body(stream.bytes().begin(), stream.bytes().end());
        EXPECT_EQ(body, row.body);
        EXPECT_NO_THROW(testing::decodePresence(type, version, body));
        // One record makes one packet, so a single write must empty the queue.
        EXPECT_FALSE(presence.hasPending());
    }
}

}  // namespace
}  // namespace services
