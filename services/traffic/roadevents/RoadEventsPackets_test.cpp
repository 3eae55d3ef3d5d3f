// The packets of talk service 4 as bytes: what the sender writes, and what
// the receiver makes of the server's lists and notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "services/testing/RoadEventsPeer.h"
#include "services/traffic/SessionStore.h"
#include "services/traffic/roadevents/RoadEventsReceiver.h"
#include "services/traffic/roadevents/RoadEventsSender.h"
#include "services/traffic/roadevents/RoadEventsStore.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"

namespace services::traffic {
namespace {

using services::testing::RoadEventsPeer;
using std::string_literals::operator""s;

class FakeHost final : public RoadEventsHost {
public:
    os::Point updatePosition() override { return position; }
    void redrawMap() override { ++redraws; }
    app::TrafficSource* tmcSource() override { return nullptr; }

    // The bytes of x all differ and y is negative, so a wrong byte order or a lost sign shows in
    // the update requests. They travel as 04 03 02 01 and fe ff ff ff.
    os::Point position{0x01020304, -2};
    int redraws = 0;
};

struct Sent {
    std::uint8_t type;
    std::uint8_t version;
    std::string body;
    friend bool operator==(const Sent& a, const Sent& b) {
        return a.type == b.type && a.version == b.version && a.body == b.body;
    }
    // Lets a failed comparison print the bytes. Reading them as unsigned char keeps 0xff from
    // printing as ffffffff, and std::dec returns the stream to decimal after each byte.
    friend std::ostream& operator<<(std::ostream& out, const Sent& s) {
        out << "type " << int(s.type) << " v" << int(s.version) << " [";
        for (unsigned char c : s.body) out << ' ' << std::hex << int(c) << std::dec;
        return out << " ]";
    }
};

// One sending pass as the talk connection makes it.
std::vector<Sent> drain(RoadEventsSender& sender) {
    // Returns the packets in sending order, or nothing when none is pending. Tests also call it
    // just to use up the update request that a new sender starts with.
    std::vector<Sent> sent;
    if (!sender.hasPackets()) return sent;
    sender.lock();
    for (;;) {
        // Each packet gets a fresh body, so its bytes can be compared on their own.
        os::CBufferOutputStream body(64);
        std::uint8_t version = 0;
        std::uint8_t type = 0;
        if (!sender.nextPacket(body, version, type)) break;
        sent.push_back({type, version, std::string(body.bytes().begin(), body.bytes().end())});
    }
    sender.unlock();
    return sent;
}

// The time is nonzero on purpose of the comparison: the expected bodies have no place for it, so a
// sender that wrote it would fail.
RoadEventAction action(std::int32_t what, os::Point at, std::int32_t type = 1, std::uint8_t lanes = 0,
                       const char16_t* text = u"") {
    RoadEventAction a;
    a.action = what;
    a.position = at;
    a.description.kind = type;
    a.description.lanes = lanes;
    a.description.text = os::String(text);
    a.description.time = 123456;
    return a;
}

TEST(RoadEventsSender, WritesEachPacketAsTheServerReadsIt) {
    FakeHost host;
    // The second argument shows up as the fifth byte of the update request: 1 here, 0 in the tests
    // that pass false.
    RoadEventsSender sender(host, true);
    // The first pass: the update request that is pending from the start,
    // asking for the full list.
    EXPECT_EQ(drain(sender), (std::vector<Sent>{{0, 1, "\0\0\0\0\x01\x04\x03\x02\x01\xfe\xff\xff\xff"s}}));
    EXPECT_FALSE(sender.hasPackets());

    struct Case {
        const char* name;
        std::function<void()> before;
        std::vector<Sent> sent;
    };
    // The cases share one sender and must run in this order. Its packet numbers run on from the
    // first request's 0: each action and each update request takes the next one, so the first case
    // sends 1 and 2. The flag byte also carries over, staying 1 until an acknowledgement with flag
    // 0 is queued.
    const Case cases[] = {
        {"a confirmation at longitude 0, latitude 0, and the update after it",
         [&] {
             // The origin is grid step 0x400000 on both axes, hence 00 00 40 00 twice. The last
             // byte is the action: 0 confirms, 1 rejects, 2 reports a new event.
             sender.setAction(action(RoadEventAction::kConfirm, {0, 0}));
         },
         {{3, 1, "\x01\0\0\0\0\0\x40\0\0\0\x40\0\x00"s},
          {0, 1, "\x02\0\0\0\x01\x04\x03\x02\x01\xfe\xff\xff\xff"s}}},
        {"a rejection one grid step north-east of the origin",
         [&] {
             sender.setAction(action(RoadEventAction::kReject, {256, 128}));
         },
         {{3, 1, "\x03\0\0\0\x01\0\x40\0\x01\0\x40\0\x01"s},
          {0, 1, "\x04\0\0\0\x01\x04\x03\x02\x01\xfe\xff\xff\xff"s}}},
        {"a new event: type, lanes, n with the zero byte, the UTF-8 text; no time",
         [&] {
             // The text takes c3 96 for the first letter, 6c for the second and a zero byte, so n
             // is 4.
             sender.setAction(action(RoadEventAction::kNewEvent, {0, 0}, 3, 5, u"\u00d6l"));
         },
         {{3, 1, "\x05\0\0\0\0\0\x40\0\0\0\x40\0\x02\x03\x05\x04\x00\xc3\x96l\0"s},
          {0, 1, "\x06\0\0\0\x01\x04\x03\x02\x01\xfe\xff\xff\xff"s}}},
        {"acknowledgements go oldest first; their flag is what the next request wants",
         [&] {
             // Acknowledgements carry the number of the list they answer and take none of the
             // sender's own, so the update request goes on from 6 to 7.
             sender.queueAcknowledgement(7, 0);
             sender.queueAcknowledgement(0x01020304, 0);
             sender.setUpdatePending();
         },
         {{2, 1, "\x07\0\0\0\0"s},
          {2, 1, "\x04\x03\x02\x01\0"s},
          {0, 1, "\x07\0\0\0\0\x04\x03\x02\x01\xfe\xff\xff\xff"s}}},
        {"an action goes before a queued acknowledgement",
         [&] {
             // Queued before the action, yet sent after it. The update request has the number 9 as
             // well, by its own count.
             sender.queueAcknowledgement(9, 0);
             sender.setAction(action(RoadEventAction::kConfirm, {0, 0}));
         },
         {{3, 1, "\x08\0\0\0\0\0\x40\0\0\0\x40\0\x00"s},
          {2, 1, "\x09\0\0\0\0"s},
          {0, 1, "\x09\0\0\0\0\x04\x03\x02\x01\xfe\xff\xff\xff"s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        EXPECT_EQ(drain(sender), c.sent);
        // One pass has to empty the sender; a leftover would also spoil the next case.
        EXPECT_FALSE(sender.hasPackets());
    }
}

TEST(RoadEventsSender, OfTwoActionsBeforeSendingOnlyTheSecondGoes) {
    FakeHost host;
    RoadEventsSender sender(host, false);
    // Uses up the initial request, which had number 0, so the next packet is number 1.
    drain(sender);
    sender.setAction(action(RoadEventAction::kNewEvent, {0, 0}, 1, 0, u"first"));
    sender.setAction(action(RoadEventAction::kReject, {0, 0}));
    const std::vector<Sent> sent = drain(sender);
    ASSERT_EQ(sent.size(), 2u);
    // Number 1 belongs to the rejection: the replaced action used up no number.
    EXPECT_EQ(sent[0], (Sent{3, 1, "\x01\0\0\0\0\0\x40\0\0\0\x40\0\x01"s}));
    EXPECT_EQ(sent[1].type, 0);
    // Not the full list: the store held events when the sender was made.
    EXPECT_EQ(sent[1].body[4], '\0');
}

TEST(RoadEventsSender, ADescriptionTooLongForItsLengthIsCutAtACharacter) {
    FakeHost host;
    RoadEventsSender sender(host, false);
    drain(sender);
    // 21846 three-byte characters are 65538 bytes; n may count 65535.
    sender.setAction(action(RoadEventAction::kNewEvent, {0, 0}, 2, 0,
                            os::String(std::u16string(21846, u'\u20AC').c_str()).c_str()));
    const std::vector<Sent> sent = drain(sender);
    // Stops the test here when nothing was sent, since the next line reads the first packet.
    ASSERT_FALSE(sent.empty());
    const std::string& body = sent[0].body;
    // n follows the number (4), the position (8), the action, the type and the lanes (1 each), so
    // it starts at byte 15 and the text at 17. The casts keep bytes above 0x7F from turning
    // negative.
    const std::size_t n = static_cast<std::uint8_t>(body[15]) | (static_cast<std::uint8_t>(body[16]) << 8);
    // With the zero byte, 65534 bytes are left for text. That holds 21844 characters of three
    // bytes, 65532 in all, and the zero makes 65533.
    EXPECT_EQ(n, 65533u);
    EXPECT_EQ(body.size(), 17 + n);
    EXPECT_EQ(body.back(), '\0');
    EXPECT_EQ(os::fromUtf8(body.data() + 17, n).length(), 21844u);
}

// --- The receiver ---------------------------------------------------------------------------------

class Collect final : public app::TrafficEventSink {
public:
    // Flattens an event to "x,y kind/lanes text", so that expected lists can be written as plain
    // strings.
    void add(const os::Point& position, const app::StatusText& description) override {
        seen.push_back(std::to_string(position.x) + "," + std::to_string(position.y) + " " +
                       std::to_string(description.kind) + "/" + std::to_string(description.lanes) + " " +
                       os::toUtf8String(description.text));
    }
    std::vector<std::string> seen;
};

// Runs the receiver against a real store in a temporary folder. The callback that would queue
// acknowledgements fills acks_ instead.
class RoadEventsReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        SessionStore::resetFolderCounter();
        root_.makeFolder("cache");
        store_ = std::make_unique<RoadEventsStore>(os::Path(os::String(u"\\cache")), false);
        receiver_ =
            std::make_unique<RoadEventsReceiver>(*store_, host_, [this](std::uint32_t id, std::uint8_t flag) {
                acks_.push_back({id, flag});
            });
    }
    void receive(std::uint8_t type, const std::string& body, std::uint8_t version = 1) {
        TalkPacketStream packet(reinterpret_cast<const std::uint8_t*>(body.data()),
                                static_cast<std::uint32_t>(body.size()));
        // The length handed over is the true body size, so an empty string arrives as length 0.
        receiver_->handlePacket(packet, version, type, static_cast<std::int32_t>(body.size()));
    }
    // Lists the current generation over the whole coordinate range. Sorted, because the listing
    // comes in file order, which the expectations should not depend on.
    std::vector<std::string> stored() {
        Collect sink;
        store_->current()->forEachInRect(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), sink);
        std::sort(sink.seen.begin(), sink.seen.end());
        return sink.seen;
    }
    static RoadEventsPeer::Event at(std::uint32_t x, std::uint32_t y, std::uint8_t type,
                                    const std::string& text) {
        RoadEventsPeer::Event e;
        e.gridX = x;
        e.gridY = y;
        e.type = type;
        // The same for each event, which is the 2 behind the slash in the expected strings.
        e.lanes = 2;
        e.time = 1800000000;
        e.text = text;
        return e;
    }

    // Members are destroyed in reverse order: the receiver goes before the store and host it works
    // on, and the temporary folder goes last.
    os::testing::TempDeviceRoot root_;
    os::testing::FakeApplication application_;
    FakeHost host_;
    std::unique_ptr<RoadEventsStore> store_;
    std::unique_ptr<RoadEventsReceiver> receiver_;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> acks_;
};

TEST_F(RoadEventsReceiverTest, ListsAreStoredWholeAndAcknowledged) {
    RoadEventsPeer::List first;
    first.id = 5;
    // One grid step east of the origin is 256 map units, hence "256,0". Type 25 is accepted here,
    // while 26 is refused in the next test.
    first.added = {at(0x400000, 0x400000, 1, "crash"), at(0x400001, 0x400000, 25, "other")};
    receive(1, RoadEventsPeer::encodeList(first));
    EXPECT_EQ(stored(), (std::vector<std::string>{"0,0 1/2 crash", "256,0 25/2 other"}));
    EXPECT_EQ(host_.redraws, 1);

    using Acks = std::vector<std::pair<std::uint32_t, std::uint8_t>>;
    struct Case {
        const char* name;
        RoadEventsPeer::List list;
        std::vector<std::string> after;
        int redraws;
    };
    RoadEventsPeer::List empty;
    empty.id = 6;
    // The receiver clears the next generation for this list but does not mark it changed, and the
    // stored events are expected to survive.
    RoadEventsPeer::List replaceOnly = empty;
    replaceOnly.id = 7;
    replaceOnly.replace = true;
    RoadEventsPeer::List removal;
    removal.id = 8;
    removal.removed = {{0x400001, 0x400000}, {0x123, 0x456}};
    RoadEventsPeer::List twice;
    twice.id = 9;
    // Grid step 1 is 256 units east and 128 north of the grid's south-west corner: -1073741824 +
    // 256 and -536870912 + 128. Step 2 is both added and removed, so "gone" must not appear.
    twice.added = {at(1, 1, 2, "early"), at(1, 1, 3, "late"), at(2, 2, 4, "gone")};
    twice.removed = {{2, 2}};
    RoadEventsPeer::List replacing;
    replacing.id = 10;
    replacing.replace = true;
    replacing.added = {at(0x400000, 0x400000, 4, "only")};
    // Each case starts from the events the one before it left, so the order matters.
    const Case cases[] = {
        {"an empty list is acknowledged and draws nothing", empty, {"0,0 1/2 crash", "256,0 25/2 other"}, 0},
        {"a replace flag without events keeps the events",
         replaceOnly,
         {"0,0 1/2 crash", "256,0 25/2 other"},
         0},
        {"removals, one of a position without an event", removal, {"0,0 1/2 crash"}, 1},
        {"the last addition of a position stands; a removed one is not added",
         twice,
         {"-1073741568,-536870784 3/2 late", "0,0 1/2 crash"},
         1},
        {"a replacing list drops what it does not hold", replacing, {"0,0 4/2 only"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.redraws = 0;
        acks_.clear();
        receive(1, RoadEventsPeer::encodeList(c.list));
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(host_.redraws, c.redraws);
        // One acknowledgement for each list, even one that changes nothing.
        EXPECT_EQ(acks_, (Acks{{c.list.id, 0}}));
        EXPECT_FALSE(store_->hasNext());
    }
}

TEST_F(RoadEventsReceiverTest, APacketThatDoesNotReadChangesNothingAndIsNotAcknowledged) {
    RoadEventsPeer::List good;
    good.added = {at(0x400000, 0x400000, 1, "stays")};
    receive(1, RoadEventsPeer::encodeList(good));
    acks_.clear();
    host_.redraws = 0;

    // The flag to replace and a good event ahead of the bad one make partial handling visible:
    // either would change what is stored.
    RoadEventsPeer::List type26;
    type26.replace = true;
    type26.added = {at(5, 5, 3, "fine"), at(6, 6, 26, "bad")};
    RoadEventsPeer::List type0 = type26;
    type0.added[1].type = 0;
    const std::string list26 = RoadEventsPeer::encodeList(type26);
    std::string tooMany = RoadEventsPeer::encodeList(good);
    // Byte 5 is the low byte of the added count, behind the id (4) and the replace flag (1). 255
    // events need at least 255 * 16 + 2 = 4082 bytes.
    tooMany[5] = '\xff';  // 255 added events in the bytes of one
    std::string tooManyRemoved = RoadEventsPeer::encodeList(good);
    // The list has no removals, so its last two bytes are the removal count, low byte first.
    tooManyRemoved[tooManyRemoved.size() - 2] = '\x01';  // a removal without its 8 bytes
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t version;
        std::string body;
    };
    const Case cases[] = {
        {"an event of type 26", 1, 1, list26},
        {"an event of type 0", 1, 1, RoadEventsPeer::encodeList(type0)},
        {"more added events than bytes", 1, 1, tooMany},
        {"a removal count beyond the bytes", 1, 1, tooManyRemoved},
        {"a text cut short", 1, 1, list26.substr(0, 30)},
        {"no removal count", 1, 1, RoadEventsPeer::encodeList(good).substr(0, 27)},
        {"an unknown type", 2, 1, RoadEventsPeer::encodeList(good)},
        {"a notice cut short", 4, 1, "\0\0\0\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(receive(c.type, c.body, c.version), PacketParsingException);
        EXPECT_EQ(stored(), std::vector<std::string>{"0,0 1/2 stays"});
        EXPECT_TRUE(acks_.empty());
        EXPECT_EQ(host_.redraws, 0);
        // No half-built generation may stay behind, or a later list would be added on top of it.
        EXPECT_FALSE(store_->hasNext());
    }
    EXPECT_THROW(receive(1, RoadEventsPeer::encodeList(good), 2), WrongPacketVersionException);
    // An empty body is no packet at all.
    EXPECT_NO_THROW(receive(7, ""));
    // The length is tested before the version, so version 9 does not throw either.
    EXPECT_NO_THROW(receive(1, "", 9));
    EXPECT_TRUE(acks_.empty());
}

TEST_F(RoadEventsReceiverTest, NoticeStatus21TellsTheUserOnlyThat) {
    // The neighbours of 21 and both ends of the byte range post nothing.
    for (std::uint8_t status : {0, 20, 22, 255}) receive(4, RoadEventsPeer::encodeNotice(status, 99));
    EXPECT_TRUE(application_.postedIds().empty());
    receive(4, RoadEventsPeer::encodeNotice(21));
    EXPECT_EQ(application_.postedIds(), std::vector<std::int32_t>{RoadEventsService::kTooOftenMessage});
    // A notice leads to no acknowledgement and leaves the store alone.
    EXPECT_TRUE(acks_.empty());
    EXPECT_EQ(stored(), std::vector<std::string>{});
}

}  // namespace
}  // namespace services::traffic
