#include "services/friends/protocol/FriendsPacketSender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "services/friends/protocol/PresenceConnection.h"
#include "services/friends/service/UserProfile.h"
#include "services/friends/testing/FriendsPacketDecoder.h"
#include "services/friends/testing/OutgoingTalkHarness.h"
#include "services/transport/TalkExceptions.h"

namespace services {
namespace {

using testing::decodeFriendsRequest;
using testing::decodePresence;
using testing::FriendsRequest;
using testing::OutgoingTalkHarness;
using testing::StopTalkOnExit;
using testing::TalkPeerPacket;

constexpr auto kLimit = std::chrono::seconds(10);

// "01 ff" -> the two bytes; spaces are for the reader.
std::string hex(const std::string& text) {
    std::string out;
    std::string pair;
    for (const char c : text) {
        if (c == ' ') continue;
        pair.push_back(c);
        if (pair.size() == 2) {
            out.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
            pair.clear();
        }
    }
    return out;
}

struct Written {
    std::uint8_t type = 0;
    std::uint8_t version = 0;
    std::string body;
};

// Takes every queued packet off as the talk thread would.
std::vector<Written> drain(TalkPacketSourceBase& source) {
    std::vector<Written> out;
    for (;;) {
        os::CBufferOutputStream stream(64);
        Written written;
        source.lock();
        const bool got = source.writeNext(stream, written.version, written.type);
        source.unlock();
        if (!got) return out;
        written.body.assign(stream.bytes().begin(), stream.bytes().end());
        out.push_back(written);
    }
}

std::array<std::uint8_t, 32> identifier() {
    std::array<std::uint8_t, 32> bytes{};
    for (std::uint8_t i = 0; i < 32; ++i) bytes[i] = i;
    return bytes;
}

constexpr std::uint64_t kDevice = 0x0102030405060708ull;

// Each row is the first request of a fresh sender, so its id is 1.
struct GoldenCase {
    const char* what;
    std::function<void(FriendsPacketSender&)> send;
    std::uint8_t type;
    std::uint8_t version;
    std::string body;
};

const std::string kIdentifierHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

const std::vector<GoldenCase>& goldenCases() {
    static const std::vector<GoldenCase> cases = {
        {"logout is the bare header", [](FriendsPacketSender& s) { s.sendLogout(); }, 20, 1, ""},
        {"messages read: no id, each id followed by 1",
         [](FriendsPacketSender& s) {
             s.sendMessagesRead(1, {5, 0x1122334455667788ull});
         },
         25, 2, hex("01 02000000 0500000000000000 01 8877665544332211 01")},
        {"login kind 7 writes 255",
         [](FriendsPacketSender& s) { s.sendLogin(u"abc", 7, u"px", identifier()); }, 0, 2,
         hex("01000000" + kIdentifierHex + "0300616263 ff 02007078")},
        {"login kind 4 as is", [](FriendsPacketSender& s) { s.sendLogin(u"abc", 4, u"px", identifier()); }, 0,
         2, hex("01000000" + kIdentifierHex + "0300616263 04 02007078")},
        {"login kind -1 writes 255",
         [](FriendsPacketSender& s) { s.sendLogin(u"", -1, u"px", identifier()); }, 0, 2,
         hex("01000000" + kIdentifierHex + "0000 ff 02007078")},
        {"friendship answer 0 (accept) writes 1",
         [](FriendsPacketSender& s) { s.sendFriendshipAnswer(42, 0); }, 6, 1, hex("01000000 2a000000 01")},
        {"friendship answer 1 (reject) writes 0",
         [](FriendsPacketSender& s) { s.sendFriendshipAnswer(42, 1); }, 6, 1, hex("01000000 2a000000 00")},
        {"friendship answer 2 writes 255", [](FriendsPacketSender& s) { s.sendFriendshipAnswer(42, 2); }, 6,
         1, hex("01000000 2a000000 ff")},
        {"message: the empty subject is a zero count",
         [](FriendsPacketSender& s) {
             s.sendMessage(0, 42, u"hi", false, {5, 6});
         },
         22, 2, hex("01000000 00 2a000000 0000 02006869 00")},
        {"message with a location",
         [](FriendsPacketSender& s) {
             s.sendMessage(1, 7, u"", true, {16, -2});
         },
         22, 2, hex("01000000 01 07000000 0000 0000 01 10000000 feffffff")},
        {"find users", [](FriendsPacketSender& s) { s.sendFindUsers(0, u"ab", 100, 0); }, 30, 1,
         hex("01000000 00 02006162 64000000 00000000")},
        {"users info: 32-bit count",
         [](FriendsPacketSender& s) {
             s.sendGetUsersInfo({1, -2});
         },
         71, 1, hex("01000000 02000000 01000000 feffffff")},
        {"friendship request", [](FriendsPacketSender& s) { s.sendFriendshipRequest(42, u"hi"); }, 5, 1,
         hex("01000000 2a000000 02006869")},
        {"cancel friendship request", [](FriendsPacketSender& s) { s.sendCancelFriendshipRequest(42); }, 35,
         1, hex("01000000 2a000000")},
        {"user privacy of three friends: the own device three times",
         [](FriendsPacketSender& s) {
             s.sendUserPrivacy(9, {{1, 1}, {2, 0}, {3, 3}});
         },
         4, 1,
         hex("01000000 0300 0900000000000000 01000000 01 0900000000000000 02000000 00 "
             "0900000000000000 03000000 03")},
        {"remove friend", [](FriendsPacketSender& s) { s.sendRemoveFriend(42); }, 36, 1,
         hex("01000000 2a000000")},
        {"history without a before time: one filter",
         [](FriendsPacketSender& s) { s.sendGetHistory(0, 42, os::DateTime(), 50, 0); }, 28, 2,
         hex("01000000 00 02 32000000 00000000 01 01 2a000000")},
        {"history before a time: two filters",
         [](FriendsPacketSender& s) {
             s.sendGetHistory(1, 7, os::DateTime::fromUnixTime(1700000000), 50, 2);
         },
         28, 2, hex("01000000 01 02 32000000 02000000 02 01 07000000 03 00f15365")},
        {"rename friend", [](FriendsPacketSender& s) { s.sendRenameFriend(42, u"ab"); }, 39, 1,
         hex("01000000 2a000000 02006162")},
        {"rename device", [](FriendsPacketSender& s) { s.sendRenameDevice(kDevice, u"ab"); }, 40, 1,
         hex("01000000 0807060504030201 02006162")},
        {"profile changes: a value that is not present is cleared",
         [](FriendsPacketSender& s) {
             std::vector<ProfileChange> changes(4);
             changes[0].index = 0;
             changes[0].value.text = u"ab";
             changes[1].index = 5;
             changes[1].value.byteValue = 1;
             changes[2].index = 8;
             changes[2].value.intValue = 300;
             changes[3].index = 2;
             changes[3].present = 0;
             s.sendProfileChanges(changes);
         },
         42, 1, hex("01000000 04000000 00 00 02006162 05 00 01 08 00 2c010000 02 01")},
        {"device owners: 16-bit count",
         [](FriendsPacketSender& s) {
             s.sendGetDeviceOwners({1, 2});
         },
         43, 1, hex("01000000 0200 0100000000000000 0200000000000000")},
        {"group privacy",
         [](FriendsPacketSender& s) {
             s.sendGroupPrivacy(9, {{7, 3}});
         },
         52, 1, hex("01000000 0100 0900000000000000 07000000 03")},
        {"create group: name, type, description, third text",
         [](FriendsPacketSender& s) { s.sendCreateGroup(u"ab", u"cd", u"", 2); }, 59, 1,
         hex("01000000 02006162 02 02006364 0000")},
        {"edit group with only a new name writes mask 2",
         [](FriendsPacketSender& s) { s.sendEditGroup(7, os::String(u"ab"), std::nullopt, std::nullopt); },
         69, 1, hex("01000000 07000000 02 02006162")},
        {"edit group with everything: type, name, description",
         [](FriendsPacketSender& s) { s.sendEditGroup(7, os::String(u"ab"), os::String(u"cd"), 1); }, 69, 1,
         hex("01000000 07000000 07 01 02006162 02006364")},
        {"join group", [](FriendsPacketSender& s) { s.sendJoinGroup(7); }, 45, 1, hex("01000000 07000000")},
        {"leave group", [](FriendsPacketSender& s) { s.sendLeaveGroup(7); }, 46, 1, hex("01000000 07000000")},
        {"find groups", [](FriendsPacketSender& s) { s.sendFindGroups(1, u"ab", 20, 2); }, 47, 1,
         hex("01000000 01 02006162 14000000 02000000")},
        {"delete group", [](FriendsPacketSender& s) { s.sendDeleteGroup(7); }, 61, 1,
         hex("01000000 07000000")},
        {"invite to group",
         [](FriendsPacketSender& s) {
             s.sendInviteToGroup(7, {1, 2});
         },
         53, 1, hex("01000000 07000000 0200 01000000 02000000")},
        {"group members: version 2", [](FriendsPacketSender& s) { s.sendGetGroupMembers(7, 20, 3); }, 57, 2,
         hex("01000000 07000000 14000000 03000000")},
        {"delete message", [](FriendsPacketSender& s) { s.sendDeleteMessage(1, kDevice); }, 56, 1,
         hex("01000000 01 0807060504030201")},
        {"edit message", [](FriendsPacketSender& s) { s.sendEditMessage(1, kDevice, u"hi", false, {}); }, 55,
         1, hex("01000000 01 0807060504030201 0000 02006869 00")},
        {"group message notice always writes count 1",
         [](FriendsPacketSender& s) { s.sendGroupMessageNotice(7, kDevice, true); }, 58, 1,
         hex("01000000 0100 0807060504030201 07000000 01")},
        {"banned users: version 1", [](FriendsPacketSender& s) { s.sendGetBannedUsers(7, 20, 3); }, 77, 1,
         hex("01000000 07000000 14000000 03000000")},
        {"ban for seven days", [](FriendsPacketSender& s) { s.sendBanUser(7, 42, 7, false); }, 78, 1,
         hex("01000000 07000000 2a000000 0700 00")},
        {"ban and remove", [](FriendsPacketSender& s) { s.sendBanUser(7, 42, 0, true); }, 78, 1,
         hex("01000000 07000000 2a000000 0000 01")},
        {"unban", [](FriendsPacketSender& s) { s.sendUnbanUser(7, 42); }, 79, 1,
         hex("01000000 07000000 2a000000")},
        {"group flag", [](FriendsPacketSender& s) { s.sendGetGroupFlag(7, 42); }, 80, 1,
         hex("01000000 07000000 2a000000")},
        {"avatar with an empty path: size 0",
         [](FriendsPacketSender& s) { s.sendAvatar(u"", false, nullptr); }, 82, 1, hex("01000000 00000000")},
        {"group avatar with an empty path",
         [](FriendsPacketSender& s) { s.sendGroupAvatar(7, u"", false, nullptr); }, 83, 1,
         hex("01000000 07000000 00000000")},
    };
    return cases;
}

// Bytes written from the wire tables by hand; the decoder, written apart
// from the sender, reads each back whole.
TEST(FriendsPacketSenderTest, EveryRequestWritesItsTypeVersionAndBody) {
    for (const GoldenCase& row : goldenCases()) {
        SCOPED_TRACE(row.what);
        FriendsPacketSender sender(nullptr);
        row.send(sender);
        const std::vector<Written> written = drain(sender);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].type, row.type);
        EXPECT_EQ(written[0].version, row.version);
        EXPECT_EQ(written[0].body, row.body);
        EXPECT_NO_THROW(decodeFriendsRequest(written[0].type, written[0].version, written[0].body));
    }
}

TEST(FriendsPacketSenderTest, IdsCountFromOneAndLogoutAndReadMarksTakeNone) {
    FriendsPacketSender sender(nullptr);
    EXPECT_EQ(sender.sendLogin(u"a", 0, u"b", identifier()), 1u);
    sender.sendLogout();
    sender.sendMessagesRead(0, {1});
    EXPECT_EQ(sender.sendInviteToGroup(7, {}), FriendsPacketSender::kNoRequestId) << "nobody to invite";
    EXPECT_EQ(sender.sendJoinGroup(7), 2u);
    EXPECT_EQ(sender.sendFindUsers(0, u"x", 100, 0), 3u);

    // Strictly in queue order, the ids in the bodies as returned.
    const std::vector<Written> written = drain(sender);
    ASSERT_EQ(written.size(), 5u);
    const std::uint8_t types[] = {0, 20, 25, 45, 30};
    const std::optional<std::uint32_t> ids[] = {1u, std::nullopt, std::nullopt, 2u, 3u};
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        const FriendsRequest request =
            decodeFriendsRequest(written[i].type, written[i].version, written[i].body);
        EXPECT_EQ(request.type, types[i]);
        EXPECT_EQ(request.requestId, ids[i]);
    }
}

TEST(FriendsPacketSenderTest, TheArgumentsAreCopiedWhenTheCallReturns) {
    FriendsPacketSender sender(nullptr);
    std::vector<std::int32_t> users = {1, 2};
    os::String name = u"ab";
    sender.sendGetUsersInfo(users);
    sender.sendRenameFriend(3, name);
    users.push_back(3);
    name = u"changed";
    const std::vector<Written> written = drain(sender);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].body, hex("01000000 02000000 01000000 02000000"));
    EXPECT_EQ(written[1].body, hex("02000000 03000000 02006162"));
}

TEST(FriendsPacketSenderTest, TheClosingPacketIsTheLogoutAndPresenceHasNone) {
    FriendsPacketSender sender(nullptr);
    os::CBufferOutputStream stream(16);
    std::uint8_t version = 0;
    std::uint8_t type = 0;
    EXPECT_TRUE(sender.finalPacket(stream, version, type));
    EXPECT_EQ(type, 20);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(stream.bytes().size(), 0u);
    EXPECT_FALSE(sender.hasPending()) << "the closing packet is not queued";

    PresenceConnection presence(nullptr);
    EXPECT_FALSE(presence.finalPacket(stream, version, type));
}

// Senders on several threads while the talk thread takes packets: every
// id is given once, and every packet is written once.
TEST(FriendsPacketSenderTest, SendersOnManyThreadsGetDistinctIdsAndLoseNothing) {
    FriendsPacketSender sender(nullptr);
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::uint32_t> ids[kThreads];
    std::vector<std::future<void>> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.push_back(std::async(std::launch::async, [&, t] {
            for (int i = 0; i < kEach; ++i) ids[t].push_back(sender.sendJoinGroup(t));
        }));
    std::vector<std::uint32_t> written;
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (written.size() < kThreads * kEach && std::chrono::steady_clock::now() < end)
        for (const Written& packet : drain(sender))
            written.push_back(*decodeFriendsRequest(packet.type, packet.version, packet.body).requestId);
    for (auto& done : senders) done.get();

    std::vector<std::uint32_t> given;
    for (const auto& some : ids) given.insert(given.end(), some.begin(), some.end());
    std::sort(given.begin(), given.end());
    std::sort(written.begin(), written.end());
    std::vector<std::uint32_t> expected(kThreads * kEach);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::uint32_t>(i + 1);
    EXPECT_EQ(given, expected);
    EXPECT_EQ(written, expected);
}

// --- The queue ---------------------------------------------------------------------------------

// A packet that writes its tag, or throws what it was given; it counts its
// own deletion.
class ScriptedPacket final : public OutgoingPacket {
public:
    ScriptedPacket(std::uint8_t tag, int& deleted, std::function<void()> fail = nullptr)
        : tag_(tag), deleted_(deleted), fail_(std::move(fail)) {}
    ~ScriptedPacket() override { ++deleted_; }
    std::uint8_t write(os::OutputStream& stream, std::uint8_t& version) override {
        if (fail_) fail_();
        stream.writeByte(tag_);
        version = 1;
        return tag_;
    }

private:
    std::uint8_t tag_;
    int& deleted_;
    std::function<void()> fail_;
};

class TestSource final : public TalkPacketSourceBase {
public:
    TestSource() : TalkPacketSourceBase(nullptr) {}
    using TalkPacketSourceBase::queue;
    using TalkPacketSourceBase::queueWithId;
};

TEST(TalkPacketSourceBaseTest, APacketWhoseWriteThrowsIsDeletedAndTheNextIsWritten) {
    struct Case {
        const char* what;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"cannot be encoded", [] { throw PacketEncodeException(u"no"); }},
        {"a file error", [] { throw os::IOException(u"disk"); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        int deleted = 0;
        TestSource source;
        source.queue(std::make_unique<ScriptedPacket>(1, deleted, row.fail));
        source.queue(std::make_unique<ScriptedPacket>(2, deleted));
        os::CBufferOutputStream stream(8);
        std::uint8_t version = 0;
        std::uint8_t type = 0;
        EXPECT_ANY_THROW(source.writeNext(stream, version, type));
        EXPECT_EQ(deleted, 1);
        ASSERT_TRUE(source.hasPending());
        const std::vector<Written> rest = drain(source);
        ASSERT_EQ(rest.size(), 1u);
        EXPECT_EQ(rest[0].type, 2);
        EXPECT_EQ(deleted, 2);
        EXPECT_FALSE(source.hasPending());
    }
}

TEST(TalkPacketSourceBaseTest, TheDestructorDropsWhatIsStillQueued) {
    int deleted = 0;
    {
        TestSource source;
        source.queue(std::make_unique<ScriptedPacket>(1, deleted));
        source.queue(std::make_unique<ScriptedPacket>(2, deleted));
    }
    EXPECT_EQ(deleted, 2);
}

TEST(TalkPacketSourceBaseTest, FlushReturnsAtOnceWhenEmptyAndWhenTheLastPacketIsTaken) {
    int deleted = 0;
    TestSource source;
    auto empty = std::async(std::launch::async, [&] { source.flush(60000); });
    ASSERT_EQ(empty.wait_for(kLimit), std::future_status::ready) << "nothing to wait for";

    source.queue(std::make_unique<ScriptedPacket>(1, deleted));
    source.queue(std::make_unique<ScriptedPacket>(2, deleted));
    auto waiting = std::async(std::launch::async, [&] { source.flush(60000); });
    os::CBufferOutputStream stream(8);
    std::uint8_t version = 0;
    std::uint8_t type = 0;
    ASSERT_TRUE(source.writeNext(stream, version, type));
    EXPECT_NE(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "one packet is still queued";
    ASSERT_TRUE(source.writeNext(stream, version, type));
    ASSERT_EQ(waiting.wait_for(kLimit), std::future_status::ready);

    // Nobody takes it: the time-out ends the wait and the packet stays.
    source.queue(std::make_unique<ScriptedPacket>(3, deleted));
    auto timed = std::async(std::launch::async, [&] { source.flush(20); });
    ASSERT_EQ(timed.wait_for(kLimit), std::future_status::ready);
    EXPECT_TRUE(source.hasPending());
}

// --- Pending entries before the packet can be taken ----------------------------------------------

class RecordingSink final : public PendingRequestSink {
public:
    struct Entry {
        std::uint32_t id;
        std::int32_t kind;
        std::uint32_t timeout;
        bool packetQueued;
        bool packetOnTheWire;
    };
    void addPending(std::uint32_t requestId, const PendingTerms& terms) override {
        bool onTheWire = false;
        if (peer != nullptr)
            for (const TalkPeerPacket& packet : peer->packets())
                if (packet.service == 2 && decodeFriendsRequest(packet).requestId == requestId)
                    onTheWire = true;
        entries.push_back({requestId, terms.kind, terms.timeoutSeconds,
                           sender != nullptr && sender->hasPending(), onTheWire});
    }
    FriendsPacketSender* sender = nullptr;
    testing::TalkPeer* peer = nullptr;
    std::vector<Entry> entries;
};

TEST(FriendsPacketSenderTest, ThePendingEntryIsMadeBeforeThePacketIsQueued) {
    RecordingSink sink;
    FriendsPacketSender sender(nullptr, &sink);
    sink.sender = &sender;
    EXPECT_EQ(sender.sendLogin(u"a", 0, u"b", identifier(), PendingTerms{0, 180, nullptr}), 1u);
    EXPECT_EQ(sender.sendJoinGroup(7), 2u) << "no kind: no entry";
    drain(sender);
    EXPECT_EQ(sender.sendRemoveFriend(3, PendingTerms{4, 15, nullptr}), 3u);
    sender.sendLogout();

    ASSERT_EQ(sink.entries.size(), 2u);
    EXPECT_EQ(sink.entries[0].id, 1u);
    EXPECT_EQ(sink.entries[0].kind, 0);
    EXPECT_EQ(sink.entries[0].timeout, 180u);
    EXPECT_FALSE(sink.entries[0].packetQueued);
    EXPECT_EQ(sink.entries[1].id, 3u);
    EXPECT_EQ(sink.entries[1].kind, 4);
    EXPECT_FALSE(sink.entries[1].packetQueued);
    EXPECT_EQ(drain(sender).size(), 2u) << "the entry is made, then the packet queued";

    sender.setPendingSink(nullptr);
    EXPECT_EQ(sender.sendRemoveFriend(3, PendingTerms{4, 15, nullptr}), 4u);
    EXPECT_EQ(sink.entries.size(), 2u) << "no sink, no entry";
}

// --- On the wire ---------------------------------------------------------------------------------

class SenderOnTalkTest : public ::testing::Test {
protected:
    ~SenderOnTalkTest() override { harness.stop(); }

    OutgoingTalkHarness harness;
    FriendsPacketSender sender{&harness.talk};
    PresenceConnection presence{&harness.talk};
};

// The connection writes the queues of services 2 and 5 with their own
// headers; the pending entry of a request exists before its packet is on
// the wire; closing the connection sends the logout on service 2 alone.
TEST_F(SenderOnTalkTest, RequestsAndPresenceGoOutOnTheirServices) {
    RecordingSink sink;
    sink.sender = &sender;
    sink.peer = &harness.peer;
    sender.setPendingSink(&sink);
    harness.talk.setServiceListener(presence.asPacketSource(), PresenceConnection::kService);
    harness.start(*sender.asPacketSource(), FriendsPacketSender::kService);
    ASSERT_TRUE(harness.peer.waitForHellos(1));

    const std::uint32_t login =
        sender.sendLogin(u"ann", 1, u"token", identifier(), PendingTerms{0, 180, nullptr});
    PresenceRecord record;
    record.hasInterval = true;
    record.interval = 30;
    presence.sendPresence(record);
    const std::uint32_t join = sender.sendJoinGroup(9, PendingTerms{20, 15, nullptr});
    ASSERT_TRUE(harness.peer.waitForPackets(3));
    harness.talk.stopGracefully();
    ASSERT_TRUE(harness.peer.waitForPackets(4));
    harness.stop();

    const std::vector<TalkPeerPacket> packets = harness.peer.packets();
    ASSERT_EQ(packets.size(), 4u);
    std::vector<TalkPeerPacket> friends;
    std::vector<TalkPeerPacket> presences;
    for (const TalkPeerPacket& packet : packets)
        (packet.service == 5 ? presences : friends).push_back(packet);
    ASSERT_EQ(friends.size(), 3u);
    ASSERT_EQ(presences.size(), 1u);

    const FriendsRequest first = decodeFriendsRequest(friends[0]);
    EXPECT_EQ(first.type, 0);
    EXPECT_EQ(first.version, 2);
    EXPECT_EQ(first.requestId, login);
    const auto& body = std::get<testing::LoginRequest>(first.body);
    EXPECT_EQ(body.identifier, identifier());
    EXPECT_EQ(body.login, "ann");
    EXPECT_EQ(body.loginKind, 1);
    EXPECT_EQ(body.secret, "token");

    const FriendsRequest second = decodeFriendsRequest(friends[1]);
    EXPECT_EQ(second.type, 45);
    EXPECT_EQ(second.requestId, join);

    EXPECT_EQ(friends[2].type, 20) << "the closing packet";
    EXPECT_EQ(friends[2].version, 1);
    EXPECT_EQ(friends[2].body, "");

    EXPECT_EQ(presences[0].type, 9);
    EXPECT_EQ(presences[0].version, 1);
    EXPECT_EQ(decodePresence(presences[0]).interval, 30u);

    ASSERT_EQ(sink.entries.size(), 2u);
    for (const RecordingSink::Entry& entry : sink.entries) {
        EXPECT_FALSE(entry.packetOnTheWire) << "request " << entry.id;
    }
}

}  // namespace
}  // namespace services
