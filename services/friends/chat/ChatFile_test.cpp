// "OrvalisTalks.bin": the bytes of version 7, the older versions read with
// their extra fields dropped, the round trip through the service, and the
// files that must leave the service empty or keep what they hold.
#include "services/friends/chat/ChatFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/streams/CrcFile.h"
#include "base/streams/FileStreams.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/testing/FakeChatFriends.h"

namespace services {
namespace {

// Flags of a message that counts as unread in its conversation.
constexpr std::uint32_t kIncomingUnread = MessageRecord::kIncoming | MessageRecord::kUnread;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Little-endian values as the file holds them, written by hand.
struct Bytes {
    // Each call appends and returns the object, so the order of the chained calls is the order of
    // the bytes.
    std::vector<std::uint8_t> data;
    Bytes& u8(std::uint8_t value) {
        data.push_back(value);
        return *this;
    }
    Bytes& u32(std::uint32_t value) {
        // Low byte first on any host, the order in which ChatFileReader::u32 puts them together.
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Bytes& u64(std::uint64_t value) { return u32(static_cast<std::uint32_t>(value)).u32(value >> 32); }
    Bytes& units(const std::u16string& text) {
        for (char16_t unit : text)
            u8(static_cast<std::uint8_t>(unit)).u8(static_cast<std::uint8_t>(unit >> 8));
        return *this;
    }
    Bytes& str(const std::u16string& text) {
        // The count is in UTF-16 units, not bytes: "Ann" gives the word 3 and then six bytes.
        return u32(static_cast<std::uint32_t>(text.size())).units(text);
    }
    // Makes one digit from the number, so it serves versions 0 to 9 only.
    Bytes& header(int version) { return units(u"Tlks" + std::u16string(1, u'0' + version) + u"\r\n"); }
    // flags, id, time, subject, text, location.
    Bytes& message(std::uint32_t flags, std::uint64_t id, std::uint32_t time, const std::u16string& text) {
        // The subject is empty and the closing 0 says that no location follows; with a 1 there,
        // two words for the point come after it.
        return u32(flags).u64(id).u32(time).str(u"").str(text).u8(0);
    }
    // What versions 5 and 6 have after each record: a string, a byte and two words, which the
    // reader must step over to find the next kind.
    Bytes& oldFields() { return str(u"dropped").u8(1).u32(2).u32(3); }
};

// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Puts a valid frame around a payload made by hand, so a test gets past the CRC check to the
// reading of the records.
void writeFramed(const std::string& path, const std::vector<std::uint8_t>& payload) {
    auto* raw = new os::FileOutputStream(os::fromUtf8(path.data(), path.size()), true);
    os::COutputStreamCRC32 out(raw);
    out.write(payload.data(), static_cast<std::uint32_t>(payload.size()));
    out.close();
}

MessageRecord record(std::uint64_t id, std::uint32_t flags, const char16_t* text, std::uint32_t seconds) {
    MessageRecord made;
    made.id = id;
    made.flags = flags;
    made.text = text;
    made.time = os::DateTime::fromUnixTime(seconds);
    return made;
}

class ChatFileTest : public ::testing::Test {
protected:
    // The service loads the folder's file when it is built and saves when it is destroyed. Tests
    // therefore keep it in a block of its own and look at the file after the block.
    std::unique_ptr<ChatService> open() {
        return std::make_unique<ChatService>(
            friends, os::fromUtf8(folder.path().data(), folder.path().size()),
            ChatHooks{{}, nullptr, [](std::int32_t, std::intptr_t) {}, {}, {}});
    }
    std::string file() const { return folder.hostOf("OrvalisTalks.bin"); }

    // An SMS, a user and a group conversation with a message each.
    void fill(ChatService& chat) {
        // The id is 0 here; the SMS conversation numbers its messages itself, and the file shows
        // 1.
        chat.addSmsMessage(u"555", u"Mum", record(0, kIncomingUnread, u"hi", 1000));
        MessageRecord located =
            record(9, MessageRecord::kStateSent << MessageRecord::kSendStateShift, u"yo", 2000);
        located.hasLocation = 1;
        located.location = os::Point{10, -20};
        chat.getOrCreate(ChatKey::user(7), u"Ann")->addMessages({located});
        chat.getOrCreate(ChatKey::group(3), u"G")->addMessages({record(4, kIncomingUnread, u"x", 3000)});
    }

    os::testing::TempFolder folder{"chatfile"};
    testing::FakeChatFriends friends;
    ChatContext context{friends, ChatHooks()};
};

TEST_F(ChatFileTest, Version7IsWrittenFieldByFieldInsideTheFrame) {
    {
        auto chat = open();
        fill(*chat);
    }
    Bytes expected;
    expected.header(7).u32(3);
    // Kind 0, the number, the name, the count of messages, the last text and its time, and only
    // then the messages.
    expected.u32(0).str(u"555").str(u"Mum").u32(1).str(u"hi").u32(1000).message(kIncomingUnread, 1, 1000,
                                                                                u"hi");
    expected.u32(2).u32(7).str(u"Ann").u32(1).str(u"yo").u32(2000);
    // The location byte is 1, so x and y follow; -20 is stored as its two's complement,
    // 0xFFFFFFEC.
    expected.u32(0x40).u64(9).u32(2000).str(u"").str(u"yo").u8(1).u32(10).u32(
        static_cast<std::uint32_t>(-20));
    // A group has just its last text and time in the file; the message with id 4 is not written.
    expected.u32(3).u32(3).str(u"G").str(u"x").u32(3000).u32(0);

    const std::vector<std::uint8_t> bytes = fileBytes(file());
    // The frame adds eight bytes: the four of the tag in front and the four of the CRC behind.
    ASSERT_EQ(bytes.size(), expected.data.size() + 8);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CRC2");
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end() - 4), expected.data);
    EXPECT_FALSE(std::ifstream(folder.hostOf("OrvalisTalks.tmp")).good());
}

TEST_F(ChatFileTest, ARoundTripKeepsEveryStoredFieldAndNothingElse) {
    {
        auto chat = open();
        fill(*chat);
        Conversation* group = chat->find(ChatKey::group(3));
        MessageRecord waiting = record(0, 0, u"pending", 0);
        group->send(waiting);
        group->setDraftText(u"draft");
        // Shows that there is an unread message before the save, so the zero found after loading
        // means that the count was dropped.
        ASSERT_EQ(group->unreadCount(), 1);
    }
    const std::vector<std::uint8_t> first = fileBytes(file());
    {
        auto chat = open();
        ASSERT_EQ(chat->count(), 3u);
        auto* sms = static_cast<SmsConversation*>(chat->find(ChatKey::sms(u"555")));
        ASSERT_NE(sms, nullptr);
        EXPECT_EQ(sms->unreadCount(), 1);
        EXPECT_EQ(utf8(sms->title()), "Mum");
        sms->addMessages({record(0, 0, u"next", 1100)});
        // The message read from the file has id 1, so the next one must get 2; starting again from
        // 1 would give two messages the same id.
        EXPECT_EQ(sms->history().back().id, 2u) << "numbers go on after the largest read";
        sms->markRead({1});

        auto* user = static_cast<UserConversation*>(chat->find(ChatKey::user(7)));
        ASSERT_NE(user->cache(), nullptr);
        ASSERT_EQ(user->cache()->size(), 1u);
        const MessageRecord& located = user->cache()->front();
        EXPECT_EQ(located.hasLocation, 1);
        EXPECT_EQ(located.location, (os::Point{10, -20}));
        EXPECT_EQ(located.sendState(), MessageRecord::kStateSent);
        // The request id is not among the stored fields, so a loaded message comes back with -1.
        EXPECT_EQ(located.requestId, -1);

        // The group keeps its summary, without messages, unread or pending.
        Conversation* group = chat->find(ChatKey::group(3));
        EXPECT_EQ(utf8(group->lastMessageText()), "x");
        EXPECT_EQ(group->lastMessageDate().toUnixTime(), 3000u);
        EXPECT_EQ(group->unreadCount(), 0);
        EXPECT_TRUE(group->pendingMessages().empty());
        EXPECT_TRUE(group->draftText().isEmpty());
        EXPECT_EQ(chat->totalUnread(), 1);
        chat->remove(ChatKey::sms(u"555"));
    }
    // The removal was saved when the block above ended, so this service finds two conversations.
    auto chat = open();
    EXPECT_EQ(chat->count(), 2u);
    EXPECT_NE(first, fileBytes(file()));
}

TEST_F(ChatFileTest, AUserConversationKeepsItsFirstFiftyMessagesById) {
    UserConversation user(ChatKey::user(1), context);
    // Added from the largest id to the smallest, so the result is right only if the messages are
    // ordered by id and not by arrival. Of 60 messages, 1 to 50 stay and 51 to 60 are dropped.
    for (std::uint64_t id = 60; id >= 1; --id)
        user.addMessages({record(id, MessageRecord::kIncoming, u"m", 100)});
    const std::vector<std::uint8_t> payload = chatfile::writePayload({&user});
    auto read = chatfile::readPayload(payload.data(), payload.size(), context);
    ASSERT_EQ(read.size(), 1u);
    const auto* cache = static_cast<UserConversation&>(*read[0]).cache();
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->size(), 50u);
    EXPECT_EQ(cache->front().id, 1u);
    EXPECT_EQ(cache->back().id, 50u);
}

TEST_F(ChatFileTest, AVersion5FileIsReadWithItsExtraFieldsDropped) {
    Bytes payload;
    payload.header(5).u32(3);
    payload.u32(0).str(u"+79160000001").str(u"").u32(2).str(u"b").u32(20);
    payload.message(kIncomingUnread, 4, 10, u"a").message(MessageRecord::kIncoming, 7, 20, u"b").oldFields();
    // A count of 0 is followed by the extra fields directly: a user conversation without messages
    // has no last text or time in the file.
    payload.u32(2).u32(8).str(u"Bob").u32(0).oldFields();
    payload.u32(3).u32(5).str(u"Club").str(u"last").u32(30).u32(0).oldFields();
    writeFramed(file(), payload.data);

    auto chat = open();
    ASSERT_EQ(chat->count(), 3u);
    // The file has the number with +7 in front, and it is found under the form that begins with 8,
    // so both name one conversation.
    auto* sms = static_cast<SmsConversation*>(chat->find(ChatKey::sms(u"89160000001")));
    ASSERT_NE(sms, nullptr);
    EXPECT_EQ(sms->history().size(), 2u);
    EXPECT_EQ(sms->unreadCount(), 1);
    EXPECT_EQ(utf8(sms->lastMessageText()), "b");
    EXPECT_EQ(utf8(chat->find(ChatKey::user(8))->title()), "Bob");
    EXPECT_EQ(chat->find(ChatKey::user(8))->lastMessageText().isEmpty(), true);
    EXPECT_EQ(utf8(chat->find(ChatKey::group(5))->lastMessageText()), "last");
}

TEST_F(ChatFileTest, OnlyOurHeaderWithVersions5To7IsRead) {
    struct Case {
        std::u16string line;
        std::size_t conversations;
    };
    // The last line has a leading zero, more text and a bare LF, and still counts as version 7.
    // The line without a number and the one with another tag are refused.
    const Case cases[] = {
        {u"Tlks7\r\n", 1}, {u"Tlks6\r\n", 1}, {u"Tlks5\r\n", 1}, {u"Tlks4\r\n", 0},
        {u"Tlks8\r\n", 0}, {u"Tlks\r\n", 0},  {u"Talk7\r\n", 0}, {u"Tlks07 more\n", 1},
    };
    for (const Case& c : cases) {
        Bytes payload;
        // One group record in the layout shared by the versions, so the header alone decides
        // whether it is read.
        payload.units(c.line).u32(1).u32(3).u32(1).str(u"G").str(u"t").u32(5).u32(0);
        const bool old =
            c.line.find(u'5') != std::u16string::npos || c.line.find(u'6') != std::u16string::npos;
        // Without these bytes an old version's record would not be complete.
        if (old) payload.oldFields();
        EXPECT_EQ(chatfile::readPayload(payload.data.data(), payload.data.size(), context).size(),
                  c.conversations)
            << utf8(os::String(c.line.c_str()));
    }
}

TEST_F(ChatFileTest, AFileThatEndsEarlyKeepsTheConversationsReadWhole) {
    // Promises three conversations and holds one whole group; each case then adds its own tail
    // behind it.
    Bytes good;
    good.header(7).u32(3).u32(3).u32(1).str(u"G").str(u"t").u32(5).u32(0);
    struct Case {
        const char* name;
        Bytes tail;
        std::size_t conversations;
    };
    // The first three tails run out inside the second record, which leaves the group alone. In the
    // last, 9 uses up the second turn and the following 3 is taken as the kind of the third, so
    // group "H" is read as well.
    Case cases[] = {
        {"a count beyond what remains", Bytes().u32(0).str(u"1").str(u"").u32(100000).str(u"").u32(0), 1},
        {"a text longer than the rest", Bytes().u32(3).u32(2).u32(0x7fffffff), 1},
        {"a record cut short", Bytes().u32(2).u32(9), 1},
        {"an unknown kind reads the next word as a kind",
         Bytes().u32(9).u32(3).u32(2).str(u"H").str(u"").u32(0).u32(0), 2},
    };
    for (Case& c : cases) {
        Bytes payload = good;
        payload.data.insert(payload.data.end(), c.tail.data.begin(), c.tail.data.end());
        EXPECT_EQ(chatfile::readPayload(payload.data.data(), payload.data.size(), context).size(),
                  c.conversations)
            << c.name;
    }
}

TEST_F(ChatFileTest, ADamagedFileStartsTheServiceEmpty) {
    {
        auto chat = open();
        fill(*chat);
    }
    std::vector<std::uint8_t> bytes = fileBytes(file());
    // Flips one bit in the middle of the payload, which leaves the tag and the length as they
    // were; the CRC is what gives it away.
    bytes[bytes.size() / 2] ^= 0x20;
    std::ofstream(file(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(open()->count(), 0u);
}

TEST_F(ChatFileTest, AWriteThatFailsLeavesTheOldFileWhole) {
    {
        auto chat = open();
        fill(*chat);
    }
    const std::vector<std::uint8_t> before = fileBytes(file());
    // The temporary name is taken by a folder that cannot be removed.
    ASSERT_EQ(::mkdir(folder.hostOf("OrvalisTalks.tmp").c_str(), 0700), 0);
    // With a file inside, the folder can be neither removed as an empty one nor replaced by a file
    // of the same name.
    std::ofstream(folder.hostOf("OrvalisTalks.tmp/keep")) << "x";
    {
        auto chat = open();
        // Empties the service, so a save that went through would change the file and the
        // comparison below would notice.
        chat->removeAll();
        // Called by hand to see the result; the save at the end of the block meets the same folder
        // and must leave the old file alone too.
        EXPECT_FALSE(chat->save());
    }
    EXPECT_EQ(fileBytes(file()), before);
    // The kept file is not only equal in bytes but still loads, with its three conversations.
    EXPECT_EQ(open()->count(), 3u);
}

}  // namespace
}  // namespace services
