#include "tracks/messages/TextMessageReceiver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Geo.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "base/threads/MainThreadQueue.h"
#include "tracks/messages/MessageRecord.h"
#include "tracks/messages/ReceivedMessages.h"
#include "tracks/messages/testing/MessageStoreWriter.h"

namespace tracks {
namespace {

using testing::frameCrc2;
using testing::MessageStoreWriter;
using testing::StoredMessage;

struct Received {
    std::u16string address;
    std::u16string name;
    MessageRecord message;
    std::thread::id thread;
};

std::u16string units(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

class RecordingSink final : public ReceivedMessageSink {
public:
    void onMessageReceived(const os::String& address, const os::String& name,
                           const MessageRecord& message) override {
        received.push_back({units(address), units(name), message, std::this_thread::get_id()});
    }
    std::vector<Received> received;
};

class FakeContacts final : public ContactNames {
public:
    os::String findByPhone(const os::String& address) override {
        asked.push_back(units(address));
        threads.push_back(std::this_thread::get_id());
        return units(address) == u"+79161234567" ? os::String(u"Anna") : os::String();
    }
    std::vector<std::u16string> asked;
    std::vector<std::thread::id> threads;
};

class TextMessageReceiverTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("OrvalisContent"); }

    std::unique_ptr<TextMessageReceiver> make(ReceivedMessageSink* sink) {
        return std::make_unique<TextMessageReceiver>(os::String(u"\\OrvalisContent"), enabled_, sink,
                                                     &contacts_);
    }
    void writeStore(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        root_.writeFile("OrvalisContent/" + name, std::string(bytes.begin(), bytes.end()));
    }
    bool storeExists(const std::string& name) { return root_.existsOnHost("OrvalisContent/" + name); }
    std::size_t arrivedPosts() {
        std::size_t n = 0;
        for (const os::testing::PostedMessage& m : application_.posted()) {
            if (m.id == TextMessageReceiver::kMessageArrived && m.parameter == 0) ++n;
        }
        return n;
    }

    os::testing::TempDeviceRoot root_;
    os::testing::FakeApplication application_;
    os::BoolSetting enabled_{os::SettingsRegistry::instance(), u"TestTextMessagesEnabled", true};
    RecordingSink sink_;
    FakeContacts contacts_;
};

TEST_F(TextMessageReceiverTest, HandsALocatedMessageOverOnTheApplicationThread) {
    auto receiver = make(&sink_);
    const os::DateTime before(true);
    bool handled = false;
    // The listener's own thread.
    std::thread listener([&] {
        handled =
            receiver->handleRequest(os::String(u"+79161234567"), os::String(),
                                    os::String(u"<OrvalisLoc>N55.75000\u00B0 E37.61667\u00B0<N>Meet here"));
    });
    listener.join();
    const os::DateTime after(true);
    EXPECT_TRUE(handled);
    EXPECT_EQ(1u, arrivedPosts());
    // Nothing reaches the contacts or the sink before the application thread runs.
    EXPECT_TRUE(contacts_.asked.empty());
    EXPECT_TRUE(sink_.received.empty());

    application_.deliver();
    ASSERT_EQ(1u, sink_.received.size());
    const Received& r = sink_.received[0];
    EXPECT_EQ(std::this_thread::get_id(), r.thread);
    ASSERT_EQ(1u, contacts_.threads.size());
    EXPECT_EQ(std::this_thread::get_id(), contacts_.threads[0]);
    EXPECT_EQ(u"+79161234567", r.address);
    EXPECT_EQ(u"Anna", r.name);
    EXPECT_EQ(3u, r.message.flags);
    EXPECT_EQ(0u, r.message.id);
    EXPECT_EQ(-1, r.message.requestId);
    EXPECT_EQ(os::String(u"Meet here"), r.message.text);
    EXPECT_EQ(1, r.message.hasLocation);
    EXPECT_NEAR(55.75, os::geo::unitsToDegrees(r.message.location.y), 1e-5);
    EXPECT_NEAR(37.61667, os::geo::unitsToDegrees(r.message.location.x), 1e-5);
    EXPECT_TRUE(r.message.time.utc);
    EXPECT_LE(before.toUnixTime(), r.message.time.toUnixTime());
    EXPECT_GE(after.toUnixTime(), r.message.time.toUnixTime());
}

TEST_F(TextMessageReceiverTest, TakesOnlyMarkedTextsAndOnlyWhileEnabled) {
    auto receiver = make(&sink_);
    struct Case {
        const char* name;
        bool enabled;
        std::u16string sender;
        std::u16string text;
        bool handled;
        std::size_t posts;
        std::u16string deliveredName;
    } const cases[] = {
        {"marker, unknown sender", true, u"+100", u"PAPAGO:1,0,0.0;2,0,0.0;x;", true, 1, u""},
        {"marker, sender named by the listener", true, u"+79161234567", u"<PeerPoint>p", true, 1, u"given"},
        {"no marker", true, u"+100", u"see you at 5", false, 1, u""},
        {"disabled", false, u"+100", u"<OrvalisLoc>1 2", false, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enabled_.set(c.enabled);
        sink_.received.clear();
        contacts_.asked.clear();
        const std::size_t postsBefore = arrivedPosts();
        const os::String given = c.deliveredName == u"given" ? os::String(u"given") : os::String();
        EXPECT_EQ(c.handled,
                  receiver->handleRequest(os::String(c.sender.c_str()), given, os::String(c.text.c_str())));
        EXPECT_EQ(c.posts, arrivedPosts() - postsBefore);
        application_.deliver();
        ASSERT_EQ(c.handled ? 1u : 0u, sink_.received.size());
        if (c.handled) {
            EXPECT_EQ(c.deliveredName, sink_.received[0].name);
            // A name the listener gave is kept; only unnamed senders are looked up.
            EXPECT_EQ(given.isEmpty() ? 1u : 0u, contacts_.asked.size());
        }
    }
    enabled_.set(true);
}

TEST_F(TextMessageReceiverTest, BatchesWithoutASinkAreDeleted) {
    auto receiver = make(nullptr);
    EXPECT_TRUE(receiver->handleRequest(os::String(u"+1"), os::String(), os::String(u"<OrvalisLoc>1 2")));
    EXPECT_EQ(0u, receiver->mainThread().pendingCount());

    // Posted while a sink was there, arriving after it left.
    receiver->setSink(&sink_);
    EXPECT_TRUE(receiver->handleRequest(os::String(u"+1"), os::String(), os::String(u"<OrvalisLoc>1 2")));
    EXPECT_EQ(1u, receiver->mainThread().pendingCount());
    receiver->setSink(nullptr);
    application_.deliver();
    EXPECT_TRUE(sink_.received.empty());
    EXPECT_TRUE(contacts_.asked.empty());
    EXPECT_EQ(0u, receiver->mainThread().pendingCount());

    // Still queued when the receiver goes: deleted undelivered.
    receiver->setSink(&sink_);
    receiver->deliver(os::String(u"+2"), os::String(u"n"), MessageRecord(3));
    receiver.reset();
    application_.deliver();
    EXPECT_TRUE(sink_.received.empty());
}

TEST_F(TextMessageReceiverTest, ServesTheRequestListenerWhileItLives) {
    auto receiver = make(&sink_);
    os::Vector<os::RequestHandler*>* handlers = os::RequestListener::handlers();
    ASSERT_NE(nullptr, handlers);
    ASSERT_EQ(1u, handlers->size());
    os::RequestHandler* handler = (*handlers)[0];
    EXPECT_EQ(receiver.get(), handler);
    EXPECT_TRUE(handler->handle(os::String(u"+1"), os::String(), os::String(u"<GarminLoc>g")));
    application_.deliver();
    ASSERT_EQ(1u, sink_.received.size());
    EXPECT_EQ(os::String(u"g"), sink_.received[0].message.text);
    receiver.reset();
    EXPECT_EQ(0u, os::RequestListener::handlers()->size());
}

TEST_F(TextMessageReceiverTest, MovesTheNewestOldStoreIntoTheSink) {
    std::vector<StoredMessage> six(1);
    six[0].address = u"+7916";
    six[0].name = u"Six";
    six[0].first = u"from six";
    six[0].read = 0;
    std::vector<StoredMessage> five(1);
    five[0].address = u"5";
    writeStore("DataMessage.06.bin", frameCrc2(MessageStoreWriter::store('6', six)));
    writeStore("DataMessage.05.bin", frameCrc2(MessageStoreWriter::store('5', five)));
    writeStore("DataSMS.bin", frameCrc2(MessageStoreWriter::store('1', five)));

    auto receiver = make(&sink_);
    EXPECT_FALSE(storeExists("DataMessage.06.bin"));
    EXPECT_TRUE(storeExists("DataMessage.05.bin"));
    EXPECT_TRUE(storeExists("DataSMS.bin"));
    application_.deliver();
    ASSERT_EQ(1u, sink_.received.size());
    EXPECT_EQ(u"+7916", sink_.received[0].address);
    EXPECT_EQ(u"Six", sink_.received[0].name);
    EXPECT_EQ(MessageRecord::kIncoming | MessageRecord::kUnread, sink_.received[0].message.flags);
    EXPECT_EQ(os::String(u"from six"), sink_.received[0].message.text);
    // Stored messages are not looked up in the contacts.
    EXPECT_TRUE(contacts_.asked.empty());
    // Nothing is announced for them either.
    EXPECT_EQ(0u, arrivedPosts());

    // The next start takes the next one.
    receiver.reset();
    sink_.received.clear();
    receiver = make(&sink_);
    application_.deliver();
    EXPECT_FALSE(storeExists("DataMessage.05.bin"));
    ASSERT_EQ(1u, sink_.received.size());
    EXPECT_EQ(u"5", sink_.received[0].address);
}

TEST_F(TextMessageReceiverTest, LeavesStoresItCannotHandOn) {
    std::vector<StoredMessage> one(1);
    one[0].address = u"+1";
    auto damaged = frameCrc2(MessageStoreWriter::store('5', one));
    damaged[8] ^= 0x40;
    auto otherVersion = frameCrc2(MessageStoreWriter::store('5', one));
    otherVersion[5] = '3';
    auto cut = MessageStoreWriter::store('5', one);
    cut.resize(cut.size() - 1);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool withSink;
    } const cases[] = {
        {"damaged frame", damaged, true},
        {"version 3", otherVersion, true},
        {"a payload cut short", frameCrc2(cut), true},
        {"a good store but no sink", frameCrc2(MessageStoreWriter::store('5', one)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStore("DataSMS.bin", c.bytes);
        auto receiver = make(c.withSink ? &sink_ : nullptr);
        application_.deliver();
        EXPECT_TRUE(sink_.received.empty());
        EXPECT_EQ(c.bytes.size(), root_.readFile("OrvalisContent/DataSMS.bin").size());
    }
}

}  // namespace
}  // namespace tracks
