/*
 * Drives SessionInfo with a manual tick source and a UTC clock that advance in step, so forty
 * minutes pass at once. A restart is played by a second object on the same path: one saves, the
 * other loads. File contents are compared with, or prepared from, bytes put together here by hand,
 * which checks the format independently of the writer and reader under test.
 */
#include "services/traffic/SessionInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"

namespace services::traffic {
namespace {

constexpr std::uint32_t kMinute = 60000;
constexpr std::uint32_t kSecond = 1000;

// Lowest byte first: 0x01020304 becomes 04 03 02 01.
std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// The parts add up to the 17 bytes of kFileSize: 4 for the magic, 1 for the version and three
// fields of 4.
std::string asds(std::uint8_t version, std::uint32_t id, std::uint32_t start, std::uint32_t stamp) {
    return "ASDS" + std::string(1, static_cast<char>(version)) + le32(id) + le32(start) + le32(stamp);
}

// The tick counter and the UTC clock move together, as they would in a
// running program.
class SessionInfoTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolders("cache"); }
    // Moving only one of the clocks would make the age after a load differ from the age before the
    // save.
    void advance(std::uint32_t ms) {
        ticks_.advance(ms);
        utcMs_ += ms;
    }
    // Each call makes a fresh, not started object on the same file. Its clock captures the
    // fixture, so the object must not outlive the test.
    std::unique_ptr<SessionInfo> info() {
        return std::make_unique<SessionInfo>(os::Path(os::String(u"\\cache\\jam.session")), true,
                                             [this] { return static_cast<std::uint32_t>(utcMs_ / 1000); });
    }

    os::testing::TempDeviceRoot root_;
    os::ManualTickSource ticks_{5000000};
    // Declared after ticks_ because it refers to it: members are built in this order and destroyed
    // in reverse.
    os::ScopedTickSource installed_{ticks_};
    // Held in 64 bits, as milliseconds since 1970 do not fit in 32.
    std::uint64_t utcMs_ = std::uint64_t{1700000000} * 1000;
};

TEST_F(SessionInfoTest, StartAgeAndExpiryFollowTheTickCounter) {
    auto session = info();
    EXPECT_TRUE(session->isExpired());
    EXPECT_EQ(session->age(), 0xFFFFFFFFu);
    EXPECT_EQ(session->startCount(), 1u);
    session->start();
    EXPECT_EQ(session->startCount(), 2u);
    // The limit itself still counts as live; the single millisecond added below tips it over.
    advance(SessionInfo::kLifetime);
    EXPECT_EQ(session->age(), SessionInfo::kLifetime);
    EXPECT_FALSE(session->isExpired());
    advance(1);
    EXPECT_TRUE(session->isExpired());
    session->start();
    EXPECT_EQ(session->startCount(), 3u);
    EXPECT_EQ(session->age(), 0u);
    session->reset();
    EXPECT_TRUE(session->isExpired());
    EXPECT_EQ(session->startTick(), 0u);
}

TEST_F(SessionInfoTest, AStoredSessionComesBackWithItsAgeForFortyMinutes) {
    struct Case {
        const char* name;
        std::uint32_t savedAfter;   // since the start
        std::uint32_t loadedAfter;  // since the save
        bool started;
        std::uint32_t age;
    };
    // The ages of both parts add up: 10 and 5 minutes load as 15, while 10 and 40 exceed the
    // lifetime. The last two rows sit on either side of the load limit, which at 2400 s is already
    // closed although isExpired would still accept that age in memory.
    const Case cases[] = {
        {"10 minutes, loaded 5 later", 10 * kMinute, 5 * kMinute, true, 15 * kMinute},
        {"10 minutes, loaded 40 later", 10 * kMinute, 40 * kMinute, false, 0xFFFFFFFFu},
        {"started 2399 s before the load", 0, 2399 * kSecond, true, 2399 * kSecond},
        {"started 2400 s before the load", 0, 2400 * kSecond, false, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file and one running clock; each save replaces the file of the case
        // before.
        auto saved = info();
        saved->setSessionId(0xA1B2C3D4u);
        saved->setMapStamp(77);
        saved->start();
        advance(c.savedAfter);
        saved->save();
        advance(c.loadedAfter);

        auto loaded = info();
        // Expected even in the rows where the session is too old, because the file itself is
        // valid.
        ASSERT_TRUE(loaded->load());
        EXPECT_EQ(loaded->sessionId(), 0xA1B2C3D4u);
        EXPECT_EQ(loaded->mapStamp(), 77u);
        EXPECT_EQ(loaded->isStarted(), c.started);
        EXPECT_EQ(loaded->age(), c.age);
        // The store's start count is its own.
        EXPECT_EQ(loaded->startCount(), 1u);
    }
}

TEST_F(SessionInfoTest, TheFileIsSeventeenBytesReadableByItsOwnerAlone) {
    auto session = info();
    session->setSessionId(0x01020304u);
    session->setMapStamp(0xCAFEu);
    session->start();
    advance(90 * kSecond);
    session->save();
    // The start field holds the second of the start, not of the save 90 s later: 1700000090 less
    // an age of 90.
    EXPECT_EQ(root_.readFile("cache/jam.session"), asds(4, 0x01020304u, 1700000000u, 0xCAFEu));
    struct stat st {};
    ASSERT_EQ(::stat(root_.hostOf("cache/jam.session").c_str(), &st), 0);
    // Owner read and write only, as the file holds the session id.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An expired session stores no start.
    advance(SessionInfo::kLifetime);
    session->save();
    EXPECT_EQ(root_.readFile("cache/jam.session"), asds(4, 0x01020304u, 0, 0xCAFEu));
    auto loaded = info();
    ASSERT_TRUE(loaded->load());
    EXPECT_TRUE(loaded->isExpired());
    EXPECT_EQ(loaded->sessionId(), 0x01020304u);
}

TEST_F(SessionInfoTest, ADamagedFileIsDeletedAndTheSessionStartsEmpty) {
    const std::uint32_t now = 1700000000u;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each row breaks one thing. Versions 3 and 5 flank the accepted 4, and 16 bytes is one short
    // of a full file.
    const Case cases[] = {
        {"version 3", asds(3, 5, now, 9)},
        {"version 5", asds(5, 5, now, 9)},
        {"another magic", "SJDS" + asds(4, 5, now, 9).substr(4)},
        {"cut short", asds(4, 5, now, 9).substr(0, 16)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root_.putFile("cache/jam.session", c.bytes);
        auto session = info();
        // The session is filled and started first, so the zeros checked below prove that load
        // cleared it and did not merely leave it untouched.
        session->setSessionId(3);
        session->setMapStamp(4);
        session->start();
        EXPECT_FALSE(session->load());
        EXPECT_FALSE(root_.existsOnHost("cache/jam.session"));
        EXPECT_FALSE(session->isStarted());
        EXPECT_EQ(session->sessionId(), 0u);
        EXPECT_EQ(session->mapStamp(), 0u);
        EXPECT_EQ(session->startTick(), 0u);
    }
    // A start in the future is no session either, but the file is sound.
    root_.putFile("cache/jam.session", asds(4, 5, now + 60, 9));
    auto future = info();
    EXPECT_TRUE(future->load());
    EXPECT_FALSE(future->isStarted());
    EXPECT_EQ(future->sessionId(), 5u);
}

TEST_F(SessionInfoTest, NoFileChangesNothingAndAnUndeletableOnePassesItsError) {
    auto session = info();
    session->setSessionId(3);
    session->start();
    EXPECT_FALSE(session->load());
    EXPECT_EQ(session->sessionId(), 3u);
    EXPECT_TRUE(session->isStarted());

    // A folder with something in it where the file should be: unreadable,
    // and not removed by a file deletion.
    root_.putFile("cache/jam.session/inside", "x");
    // The path exists, so load tries to read it, fails, then fails to delete it and passes the
    // read error on.
    EXPECT_THROW(session->load(), os::IOException);
    EXPECT_TRUE(root_.existsOnHost("cache/jam.session/inside"));
    // A file cannot take the place of a folder that is not empty, so saving fails as well.
    EXPECT_THROW(session->save(), os::IOException);
}

}  // namespace
}  // namespace services::traffic
