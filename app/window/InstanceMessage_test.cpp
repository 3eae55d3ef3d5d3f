#include "app/window/InstanceMessage.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/testing/PlatformScopedEnv.h"
#include "base/testing/TempFolder.h"
#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "platform/InstanceChannel.h"

namespace app {

struct InstanceListenerTestAccess {
    static std::uint32_t wakeUps(const InstanceListener& listener) { return listener.wakeUps_.load(); }
    static std::uint32_t waits(const InstanceListener& listener) { return listener.waits_.load(); }
};

namespace {

std::string word(std::uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

std::string bytesOf(const os::ByteBuffer& data) {
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

TEST(InstanceRecord, EncodesIdTagCommandLengthAndData) {
    const std::string path("a\0b\0\0\0", 6);  // u"ab" with its terminator
    EXPECT_EQ(encodeInstanceRecord(54, path.data(), 6), std::string("mppa"
                                                                    "0vay"
                                                                    "\x36\0\0\0"
                                                                    "\x06\0\0\0",
                                                                    16) +
                                                            path);
    EXPECT_EQ(encodeInstanceRecord(65, nullptr, 0), std::string("mppa"
                                                                "0vay"
                                                                "A\0\0\0"
                                                                "\0\0\0\0",
                                                                16));
}

TEST(InstanceRecord, ParsesValidRecordsAndRejectsTheRest) {
    const std::string id = word(kInstanceMessageId);
    const std::string tag = word(kInstanceRecordTag);
    const struct {
        const char* name;
        std::string bytes;
        bool parsed;
        std::uint32_t command;
        std::string data;
    } cases[] = {
        {"map path", id + tag + word(54) + word(4) + std::string("x\0\0\0", 4), true, 54,
         std::string("x\0\0\0", 4)},
        {"language", id + tag + word(55) + word(2) + "\x09\x04", true, 55, "\x09\x04"},
        {"length 0", id + tag + word(65) + word(0), true, 65, ""},
        {"bytes after the data are not data", id + tag + word(55) + word(1) + "abc", true, 55, "a"},
        {"wrong message id", word(0x6170706E) + tag + word(65) + word(0), false, 0, ""},
        {"no message id", "mpp", false, 0, ""},
        {"record of 11 bytes", id + tag + word(65) + std::string(3, '\0'), false, 0, ""},
        {"wrong tag", id + word(0x30766179) + word(65) + word(0), false, 0, ""},
        {"length one past the data", id + tag + word(54) + word(5) + "abcd", false, 0, ""},
        {"length without data", id + tag + word(54) + word(1), false, 0, ""},
        {"negative length", id + tag + word(54) + word(0xFFFFFFFF) + "abcd", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t command = 999;
        os::ByteBuffer data(3, "old");
        EXPECT_EQ(parseInstanceRecord(c.bytes.data(), c.bytes.size(), command, data), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(command, c.command);
            EXPECT_EQ(bytesOf(data), c.data);
        } else {
            // A rejected record leaves the caller's values alone.
            EXPECT_EQ(command, 999u);
            EXPECT_EQ(bytesOf(data), "old");
        }
    }
}

// A temporary runtime folder, so that the channel lies where no running
// copy of the program can see it.
class InstanceChannelFolder : public ::testing::Test {
protected:
    os::testing::TempFolder folder_{"instance"};
    os::testing::ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.path().c_str()};
};

struct Delivered {
    std::uint32_t command;
    std::string data;
    std::thread::id thread;
};

// Collects what the listener delivers and wakes the test at the count it
// waits for.
class Collector {
public:
    InstanceListener::Delivery delivery() {
        return [this](std::uint32_t command, const os::ByteBuffer& data) {
            os::MutexLock lock(mutex_);
            received_.push_back({command, bytesOf(data), std::this_thread::get_id()});
            if (received_.size() >= wanted_) arrived_.set();
        };
    }
    // The records once count of them arrived; fewer when they do not come.
    std::vector<Delivered> waitFor(std::size_t count) {
        {
            os::MutexLock lock(mutex_);
            wanted_ = count;
            if (received_.size() >= count)
                arrived_.set();
            else
                arrived_.reset();
        }
        arrived_.wait(30000);
        os::MutexLock lock(mutex_);
        return received_;
    }

private:
    os::Mutex mutex_;
    os::Event arrived_{true, false};
    std::size_t wanted_ = 1;
    std::vector<Delivered> received_;
};

TEST_F(InstanceChannelFolder, RecordsReachTheCallbackOnTheListenerThreadAndBadOnesAreDropped) {
    EXPECT_EQ(instanceChannelPath(), folder_.path() + "/{EC81C8FC-1DF3-413B-AD57-0A11F928758B}.sock");
    Collector collector;
    InstanceListener listener(collector.delivery());
    ASSERT_TRUE(listener.start());
    EXPECT_TRUE(listener.isListening());

    EXPECT_TRUE(sendInstanceMessage(65, nullptr, 0));
    // Neither a record under another message id nor one with a length past
    // its bytes reaches the callback.
    EXPECT_TRUE(platform::sendToInstance(instanceChannelPath(),
                                         "xxxx" + encodeInstanceRecord(66, nullptr, 0).substr(4), 1000));
    std::string lying = encodeInstanceRecord(54, "ab", 2);
    lying[12] = 3;
    EXPECT_TRUE(platform::sendToInstance(instanceChannelPath(), lying, 1000));
    // Nor is a record larger than the channel takes sent at all.
    const std::string huge(platform::InstanceChannel::MaxMessage, 'x');
    EXPECT_FALSE(sendInstanceMessage(54, huge.data(), static_cast<std::uint32_t>(huge.size())));
    const char16_t path[] = u"\\Maps\\a.ym7";
    EXPECT_TRUE(sendInstanceMessage(54, path, sizeof path));

    const std::vector<Delivered> received = collector.waitFor(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].command, 65u);
    EXPECT_EQ(received[0].data, "");
    EXPECT_EQ(received[1].command, 54u);
    EXPECT_EQ(received[1].data, std::string(reinterpret_cast<const char*>(path), sizeof path));
    EXPECT_NE(received[0].thread, std::this_thread::get_id());
}

TEST_F(InstanceChannelFolder, SenderGivesUpWhenNoInstanceListens) {
    EXPECT_FALSE(sendInstanceMessage(65, nullptr, 0, 50));
    {
        Collector collector;
        InstanceListener listener(collector.delivery());
        ASSERT_TRUE(listener.start());
        listener.stop();
        EXPECT_FALSE(listener.isListening());
    }
    // Stopping took the channel away with it.
    EXPECT_FALSE(sendInstanceMessage(65, nullptr, 0, 50));
}

// Idle, the listener sleeps in one wait on the channel: it wakes for a
// record and for nothing else, and stopping it ends that wait, also while a
// second start that connected has not sent its record.
TEST_F(InstanceChannelFolder, AnIdleListenerWakesOnlyForARecordAndAStopEndsItsWait) {
    Collector collector;
    InstanceListener listener(collector.delivery());
    ASSERT_TRUE(listener.start());
    // Long enough for a listener that looked again now and then to have
    // done so several times.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(InstanceListenerTestAccess::wakeUps(listener), 0u);

    EXPECT_TRUE(sendInstanceMessage(65, nullptr, 0));
    ASSERT_EQ(collector.waitFor(1).size(), 1u);
    EXPECT_EQ(InstanceListenerTestAccess::wakeUps(listener), 1u);
    // The record reached the callback before the thread went back to its
    // wait: on a loaded machine a stop could otherwise come first and end
    // the loop before that wait began.
    for (int i = 0; i < 1000 && InstanceListenerTestAccess::waits(listener) < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(InstanceListenerTestAccess::waits(listener), 2u);

    const int stalled = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, instanceChannelPath().c_str());
    ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(write(stalled, "\x10", 1), 1);
    listener.stop();
    EXPECT_FALSE(listener.isListening());
    EXPECT_EQ(InstanceListenerTestAccess::wakeUps(listener), 2u);
    close(stalled);
    EXPECT_EQ(collector.waitFor(1).size(), 1u);

    // A listener started again listens as before.
    ASSERT_TRUE(listener.start());
    EXPECT_TRUE(sendInstanceMessage(66, nullptr, 0));
    ASSERT_EQ(collector.waitFor(2).size(), 2u);
    EXPECT_EQ(collector.waitFor(2)[1].command, 66u);
}

TEST_F(InstanceChannelFolder, ListenerWithoutAFolderDoesNotStart) {
    Collector collector;
    InstanceListener listener(collector.delivery());
    EXPECT_FALSE(listener.start(folder_.hostOf("missing/channel.sock")));
    EXPECT_FALSE(listener.isListening());
}

}  // namespace
}  // namespace app
