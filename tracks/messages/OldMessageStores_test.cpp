#include "tracks/messages/OldMessageStores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "tracks/messages/MessageRecord.h"
#include "tracks/messages/ReceivedMessages.h"
#include "tracks/messages/testing/MessageStoreWriter.h"

namespace tracks {
namespace {

using testing::MessageStoreWriter;
using testing::StoredMessage;

// 2023-03-15 12:00 UTC.
constexpr double kNoonOle = 45000.5;

std::vector<StoredMessage> twoMessages() {
    StoredMessage unread;
    unread.address = u"+79161234567";
    unread.name = u"Anna";
    unread.first = u"first";
    unread.second = u"second";
    unread.x = 100;
    unread.y = -200;
    unread.read = 0;
    unread.oleDate = kNoonOle;
    StoredMessage read;
    read.address = u"8800";
    read.first = u"only";
    read.x = 7;
    read.y = 8;
    read.hasLocation = 0;
    read.oleDate = kNoonOle + 1.25;
    return {unread, read};
}

bool readStore(const std::vector<std::uint8_t>& bytes, ReceivedMessageBatch& batch) {
    return OldMessageStores::read(bytes.data(), bytes.size(), batch);
}

TEST(OldMessageStoresTest, ReadsVersionsOneFiveAndSix) {
    struct Case {
        char version;
        std::u16string firstName;
        std::uint8_t secondHasLocation;
    } const cases[] = {
        {'1', u"", 1},  // version 1 always has a location, and no names
        {'5', u"", 0},
        {'6', u"Anna", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ReceivedMessageBatch batch;
        ASSERT_TRUE(readStore(MessageStoreWriter::store(c.version, twoMessages()), batch));
        ASSERT_EQ(2u, batch.size());

        EXPECT_EQ(os::String(u"+79161234567"), batch[0].address);
        EXPECT_EQ(os::String(c.firstName.c_str()), batch[0].name);
        const MessageRecord& unread = batch[0].message;
        EXPECT_EQ(MessageRecord::kIncoming | MessageRecord::kUnread, unread.flags);
        EXPECT_EQ(os::String(u"second\nfirst"), unread.text);
        EXPECT_EQ(1, unread.hasLocation);
        EXPECT_EQ((os::Point{100, -200}), unread.location);
        EXPECT_EQ(2023, unread.time.year);
        EXPECT_EQ(3, unread.time.month);
        EXPECT_EQ(15, unread.time.day);
        EXPECT_EQ(12, unread.time.hour);
        EXPECT_EQ(0u, unread.id);
        EXPECT_EQ(-1, unread.requestId);
        EXPECT_TRUE(unread.subject.isEmpty());

        EXPECT_EQ(os::String(u"8800"), batch[1].address);
        const MessageRecord& read = batch[1].message;
        EXPECT_EQ(MessageRecord::kIncoming, read.flags);
        EXPECT_EQ(os::String(u"only"), read.text);
        EXPECT_EQ(c.secondHasLocation, read.hasLocation);
        EXPECT_EQ((os::Point{7, 8}), read.location);
        EXPECT_EQ(16, read.time.day);
        EXPECT_EQ(18, read.time.hour);
    }
}

TEST(OldMessageStoresTest, SkipsDeletedMessagesAndDropsTheTrailingLists) {
    std::vector<StoredMessage> messages = twoMessages();
    messages[0].deleted = 1;
    const auto bytes =
        MessageStoreWriter::store('6', messages, {{1, u"list one"}, {2, u"x"}}, {{3, u"list two"}});
    ReceivedMessageBatch batch;
    ASSERT_TRUE(readStore(bytes, batch));
    ASSERT_EQ(1u, batch.size());
    EXPECT_EQ(os::String(u"8800"), batch[0].address);
}

TEST(OldMessageStoresTest, RefusesOtherVersionsAndLeavesTheBatch) {
    const auto good = MessageStoreWriter::store('6', twoMessages());
    std::vector<std::vector<std::uint8_t>> refused;
    for (char version : {'2', '3', '4', '7', '0'}) {
        auto bytes = good;
        bytes[1] = static_cast<std::uint8_t>(version);
        refused.push_back(bytes);
    }
    auto noS = good;
    noS[0] = 'T';
    refused.push_back(noS);
    refused.push_back({});
    refused.push_back({'S'});
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        ReceivedMessageBatch batch;
        batch.append(os::String(u"kept"), os::String(), MessageRecord());
        EXPECT_FALSE(readStore(refused[i], batch));
        ASSERT_EQ(1u, batch.size());
        EXPECT_EQ(os::String(u"kept"), batch[0].address);
    }
}

TEST(OldMessageStoresTest, AStoreCutAnywhereHandsNothingOn) {
    for (char version : {'1', '5', '6'}) {
        SCOPED_TRACE(version);
        const auto whole = MessageStoreWriter::store(version, twoMessages(), {{1, u"ab"}}, {{2, u"c"}});
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE(cut);
            ReceivedMessageBatch batch;
            EXPECT_FALSE(OldMessageStores::read(whole.data(), cut, batch));
            EXPECT_EQ(0u, batch.size());
        }
        ReceivedMessageBatch batch;
        EXPECT_TRUE(readStore(whole, batch));
        EXPECT_EQ(2u, batch.size());
    }
}

TEST(OldMessageStoresTest, RefusesNegativeCounts) {
    MessageStoreWriter negativeMessages;
    negativeMessages.u8('S');
    negativeMessages.u8('5');
    negativeMessages.i32(-1);
    MessageStoreWriter negativeList;
    negativeList.u8('S');
    negativeList.u8('5');
    negativeList.i32(0);
    negativeList.i32(-3);
    negativeList.i32(0);
    for (const auto* w : {&negativeMessages, &negativeList}) {
        ReceivedMessageBatch batch;
        EXPECT_FALSE(readStore(w->bytes, batch));
    }
}

}  // namespace
}  // namespace tracks
