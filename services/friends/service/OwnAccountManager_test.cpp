// The own account manager over the real sender (no connection: the test
// takes the packets off as the talk thread would) and a real pending table
// on a UTC clock that moves only when told.  The test thread is the
// application thread: it delivers the events and the redraws.
#include "services/friends/service/OwnAccountManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/testing/FriendsManagersFixture.h"
#include "services/friends/testing/FriendsPacketDecoder.h"
#include "services/friends/testing/FriendsRecordMakers.h"
#include "services/transport/TalkExceptions.h"

namespace services {
namespace {

namespace t = services::testing;

// Bounds the waits for another thread; a wait ends as soon as its future is ready, so a passing
// run does not spend this time.
constexpr auto kPatience = std::chrono::seconds(10);
constexpr std::uint32_t kNow = 1700000000;
// High half 1, low half 2. The halves differ, so a lookup by two 32-bit halves would miss the
// device if it swapped them.
constexpr std::uint64_t kThisDevice = 0x0000000100000002ull;
constexpr std::uint64_t kPhone = 0x0000000700000009ull;
constexpr std::uint64_t kCar = 0x0000000800000003ull;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// What no own handler takes goes here, as it would to the service.
class ServiceHandler final : public PendingRequestHandler {
public:
    // The returned value has no effect, because resolve() ignores what the default handler
    // returns. The list is the only trace that a code got this far.
    bool onResult(PendingRequest& request, std::int32_t code) override {
        seen.push_back("kind " + std::to_string(request.kind()) + " code " + std::to_string(code));
        return true;
    }
    std::vector<std::string> seen;
};

// Both listener interfaces write into one list, so a test can compare the order of account and
// upload events, not just their presence. Upload lines begin with the request id, which tells two
// uploads apart.
class Journal final : public OwnAccountListener, public AvatarUploadListener {
public:
    void onChanged() override { lines.push_back("changed"); }
    void onOnlineChanged() override { lines.push_back("online"); }
    void onProfileChanged() override { lines.push_back("profile"); }
    void onProgress(std::uint32_t id, std::uint32_t percent) override {
        lines.push_back(std::to_string(id) + " progress " + std::to_string(percent));
    }
    void onAllSent(std::uint32_t id) override { lines.push_back(std::to_string(id) + " all sent"); }
    void onDone(std::uint32_t id) override { lines.push_back(std::to_string(id) + " done"); }
    void onFailed(std::uint32_t id, const os::String& text) override {
        lines.push_back(std::to_string(id) + " failed: " + utf8(text));
    }
    std::vector<std::string> lines;
};

UserRecord ownRecord() {
    return t::withProfileText(t::withAvatarUrl(t::userRecord(1001, u"Driver",
                                                             {t::namedDevice(kThisDevice, u"this"),
                                                              t::namedDevice(kPhone, u"phone")}),
                                               u"http://avatars.test/a?id=1"),
                              7, u"Lyon");
}

// Wires one manager to a sender, a pending table and a clock that the tests reach directly. A test
// plays the server by calling the packet methods or resolving a pending entry, and the talk
// connection by calling drain().
class OwnAccountTest : public ::testing::Test {
protected:
    OwnAccountTest() {
        sender.setPendingSink(&pending);
        manager.addListener(&journal);
        manager.addUploadListener(&journal);
    }
    ~OwnAccountTest() override {
        // The journal is declared after the manager and so is destroyed before it. Unregistering
        // in the destructor body, while both exist, leaves the manager no pointer to a dead
        // listener.
        manager.removeListener(&journal);
        manager.removeUploadListener(&journal);
    }

    // Takes every queued packet off as the talk thread does: under the
    // sender's lock.  A packet whose writing throws is dropped.
    std::vector<t::FriendsRequest> drain() {
        std::vector<t::FriendsRequest> out;
        for (;;) {
            os::CBufferOutputStream stream(64);
            std::uint8_t version = 0;
            std::uint8_t type = 0;
            bool got = false;
            sender.lock();
            try {
                got = sender.writeNext(stream, version, type);
            } catch (const PacketEncodeException&) {
                // The lock is taken and released by hand, so this path must release it too before
                // the next round locks it again. One dropped packet does not hide those queued
                // behind it.
                sender.unlock();
                continue;
            }
            sender.unlock();
            if (!got) return out;
            out.push_back(t::decodeFriendsRequest(type, version,
                                                  std::string(stream.bytes().begin(), stream.bytes().end())));
        }
    }
    std::vector<std::string> events() {
        // Events and redraws stay queued until the application delivers them. The swap then
        // empties the journal, so each call returns just what came since the last one.
        application.deliver();
        std::vector<std::string> lines;
        lines.swap(journal.lines);
        return lines;
    }

    os::testing::FakeApplication application;
    os::testing::TempDeviceRoot root;
    std::uint32_t now = kNow;
    ServiceHandler service;
    // The clock reads the fixture's time at every call, so a test moves it by assigning that
    // member. The handler and the time are declared above the table because it refers to both.
    PendingRequestTable pending{&service, [this] { return os::DateTime::fromUnixTime(now); }};
    FriendsPacketSender sender{nullptr};
    int redraws = 0;
    OwnAccountManager manager{sender, pending, nullptr, [this] { ++redraws; }};
    Journal journal;
};

// With no own device known, the packets have nobody to apply to. The complete profile must not
// slip into the stored one either, which getProfile() returns while there is no own user.
TEST_F(OwnAccountTest, PacketsBeforeTheFirstLoginChangeNothingAndTellNobody) {
    manager.onOwnDeviceStates({kPhone}, {kThisDevice});
    manager.onOwnDevicePositions({t::positionReport(kPhone, {10, 11}, kNow)});
    manager.onOwnProfile(true, {ProfileChange{0, ProfileValue{u"Other", 0, -1}, 1}});
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(manager.ownUserId(), OwnAccountManager::kNoUser);
    EXPECT_EQ(manager.ownDeviceId(), kNoDevice);
    UserProfile profile;
    manager.getProfile(profile);
    EXPECT_EQ(profile.hasField(0), 0);
}

TEST_F(OwnAccountTest, TheLoginGivesTheOwnUserAndDevicesThatPacketsThenUpdate) {
    manager.setOwnUser(ownRecord(), kThisDevice, u"Orvalis here");
    EXPECT_EQ(manager.ownUserId(), 1001);
    EXPECT_EQ(manager.ownDeviceId(), kThisDevice);
    EXPECT_EQ(utf8(manager.deviceName()), "Orvalis here");

    // One packet with two reports gives one "changed". Device 0x42 is not among the user's
    // devices, so its report is skipped and adds no device.
    manager.onOwnDevicePositions(
        {t::positionReport(kPhone, {10, 11}, kNow - 60, 20), t::positionReport(0x42, {5, 6}, kNow)});
    manager.onOwnDevicePositions({t::positionReport(kThisDevice, {30, 31}, kNow - 120)});
    manager.onOwnDeviceStates({kThisDevice, 0x42}, {kPhone});
    // The last value of each change tells whether the field is present: 0 removes field 7, 1 sets
    // field 9. The packet is not a complete one, so fields it does not name stay, and the display
    // name is still "Driver".
    manager.onOwnProfile(false, {ProfileChange{7, ProfileValue{}, 0},
                                 ProfileChange{9, ProfileValue{u"Nurse", 0, -1}, 1}});
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "changed", "online", "profile"}));
    // Two position packets, one state packet and one profile packet ask for one redraw each.
    EXPECT_EQ(redraws, 4);

    {
        // The iterator holds the manager's lock, so it lives in a block of its own and is gone
        // before the next profile packet.
        std::unique_ptr<OwnDeviceIterator> own = manager.createIterator();
        EXPECT_EQ(own->devices().count(), 2u);
        Device* phone = own->find(kPhone);
        ASSERT_NE(phone, nullptr);
        EXPECT_EQ(phone->position().point, (os::Point{10, 11}));
        EXPECT_EQ(phone->position().time.toUnixTime(), kNow - 60);
        EXPECT_EQ(phone->position().kind, kPlainPosition);
        EXPECT_EQ(phone->position().hasSpeed, 1);
        EXPECT_EQ(phone->online(), 1);
        Device* self = own->findDevice(0x00000002, 0x00000001);
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(self->online(), 0);
        EXPECT_EQ(self->position().hasSpeed, 0);
        EXPECT_EQ(own->find(0x42), nullptr);

        User* user = own->findUser(1001);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(own->findUser(1002), nullptr);
        EXPECT_EQ(phone->owner(), user);
        EXPECT_EQ(user->online(), 1);
        // The phone's report is 60 seconds old and this device's 120, so the phone is the newest
        // although it was reported first. The report for 0x42 is newer than both and does not
        // count.
        EXPECT_EQ(user->newestDevice(), kPhone);
        EXPECT_EQ(user->avatarKey(), avatarKeyOfUrl(u"http://avatars.test/a?id=1"));
        EXPECT_EQ(user->profile().hasField(7), 0);
        EXPECT_EQ(utf8(user->profile().field(9).text), "Nurse");
        EXPECT_EQ(utf8(user->displayName()), "Driver");
        // The lookups above must not have moved the walk, which still has to meet both devices.
        std::vector<std::uint64_t> walked;
        while (Device* device = own->next()) walked.push_back(device->id());
        EXPECT_EQ(walked.size(), 2u);
    }

    // The complete flag clears the profile first.
    manager.onOwnProfile(true, {ProfileChange{0, ProfileValue{u"Renamed", 0, -1}, 1}});
    UserProfile profile;
    manager.getProfile(profile);
    EXPECT_EQ(utf8(profile.field(0).text), "Renamed");
    // Field 9 came with the earlier packet and is not in the complete one, so it has to be gone.
    EXPECT_EQ(profile.hasField(9), 0);
}

TEST_F(OwnAccountTest, AResetKeepsTheIdsAndAnotherLoginLeavesNoDeviceOfTheOldUser) {
    manager.setOwnUser(ownRecord(), kThisDevice, u"here");
    manager.reset();
    EXPECT_EQ(manager.ownUserId(), 1001);
    EXPECT_EQ(manager.ownDeviceId(), kThisDevice);
    UserProfile profile;
    manager.getProfile(profile);
    EXPECT_EQ(profile.hasField(0), 0) << "the stored profile, not the dropped user's";
    // The temporary iterator is destroyed at the end of this statement, which frees the lock for
    // the login below.
    EXPECT_EQ(manager.createIterator()->next(), nullptr);

    // The second login lists only the car: the phone of the first one must
    // not stay behind with an owner that is gone.
    manager.setOwnUser(ownRecord(), kThisDevice, u"here");
    UserRecord second = ownRecord();
    second.devices = {t::namedDevice(kCar, u"car")};
    // No reset comes in between, so the login itself has to drop the old devices. The record does
    // not list this device either: knowing its id does not put it in the map, and the count is 1.
    manager.setOwnUser(second, kThisDevice, u"here");
    std::unique_ptr<OwnDeviceIterator> own = manager.createIterator();
    EXPECT_EQ(own->devices().count(), 1u);
    ASSERT_NE(own->find(kCar), nullptr);
    EXPECT_EQ(own->find(kCar)->owner(), own->findUser(1001));
    EXPECT_EQ(own->find(kPhone), nullptr);
}

TEST_F(OwnAccountTest, SaveProfileSendsTheChangedFieldsInOrderAndNeverTheAvatar) {
    manager.setOwnUser(ownRecord(), kThisDevice, u"here");
    UserProfile profile;
    manager.getProfile(profile);

    // Field 3 alone: nothing goes out.
    profile.setText(kAvatarUrlField, u"http://elsewhere.test/x.png");
    manager.saveProfile(profile);
    EXPECT_TRUE(drain().empty());
    // Nothing may be registered either: an entry without a packet would get no answer and would
    // just wait for its time-out or a reset.
    EXPECT_EQ(pending.size(), 0u);

    // Set out of order: field 8 first, then the nickname cleared.
    profile.setInt(kNumberField, 1234);
    profile.clearField(0);
    manager.saveProfile(profile);
    const std::vector<t::FriendsRequest> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 42);
    const auto& entries = std::get<t::ProfileChangesRequest>(sent[0].body).entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].field, 0);
    EXPECT_EQ(entries[0].cleared, 1);
    EXPECT_EQ(entries[1].field, 8);
    EXPECT_EQ(entries[1].cleared, 0);
    EXPECT_EQ(entries[1].intValue, 1234u);

    // Taking the entry out does not resolve it, so no handler hears of this request. The second
    // save below therefore shows that the manager keeps the saved profile without waiting for an
    // answer.
    PendingRequestRef entry = pending.take(*sent[0].requestId, OwnAccountManager::kProfileKind);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->handler(), nullptr);
    EXPECT_EQ(entry->deadline().toUnixTime(), kNow + 180);

    // The own user now holds the saved profile: saving it again sends nothing.
    manager.saveProfile(profile);
    EXPECT_TRUE(drain().empty());
}

TEST_F(OwnAccountTest, WithoutAnOwnUserTheStoredProfileIsCompared) {
    UserProfile profile;
    profile.setText(0, u"Nick");
    manager.saveProfile(profile);
    const std::vector<t::FriendsRequest> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(std::get<t::ProfileChangesRequest>(sent[0].body).entries.size(), 1u);
    EXPECT_EQ(std::get<t::ProfileChangesRequest>(sent[0].body).entries[0].text, "Nick");
}

// Each row: the server's code for an upload, what the screens hear and
// whether the code is left to the service.
TEST_F(OwnAccountTest, UploadAnswersFollowTheResultTable) {
    // An empty event means that the screens hear nothing. The request id is left out because it is
    // known only at run time.
    struct Row {
        std::int32_t code;
        std::string event;
        bool toService;
    };
    // 254 and 255 are the table's own codes: a session reset is taken silently, while a time-out
    // is passed on to the service, as code 10 is.
    const Row rows[] = {
        {0, "done", false},
        {1, "failed: Failed to set up user avatar. Try again later.", false},
        {11, "failed: Failed to set up user avatar. Server cannot recognize uploaded file format.", false},
        {254, "", false},
        {2, "", false},
        {10, "", true},
        {255, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        service.seen.clear();
        const std::int32_t id = manager.uploadAvatar(os::String(), false);
        drain();
        // Sending tells progress of its own. Those events are delivered and thrown away here, so
        // that the next call returns the answer's events alone.
        events();
        t::resolvePending(pending, static_cast<std::uint32_t>(id), row.code);
        const std::vector<std::string> expected =
            row.event.empty() ? std::vector<std::string>{}
                              : std::vector<std::string>{std::to_string(id) + " " + row.event};
        EXPECT_EQ(events(), expected);
        EXPECT_EQ(service.seen.size(), row.toService ? 1u : 0u);
    }

    // A request of another kind is never the manager's.
    service.seen.clear();
    // The manager is named as the handler but must refuse this kind, so that resolve() goes on to
    // the service. Code 0 would be told as "done" if the kind were not checked.
    pending.add(OwnAccountManager::kProfileKind, 77, 180, &manager);
    t::resolvePending(pending, 77, 0);
    EXPECT_EQ(service.seen, (std::vector<std::string>{"kind 13 code 0"}));
    EXPECT_TRUE(events().empty());
}

TEST_F(OwnAccountTest, AnUploadReportsItsProgressAndACancelStopsTheWriter) {
    std::string picture(5000, 'p');
    root.putFile("pic.jpg", picture);
    const std::int32_t sentId = manager.uploadAvatar(u"\\pic.jpg", false);
    PendingRequestRef entry =
        pending.take(static_cast<std::uint32_t>(sentId), OwnAccountManager::kUploadKind);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->handler(), &manager);
    EXPECT_EQ(entry->deadline().toUnixTime(), kNow + 180);
    // The entry was taken out only to be looked at. It goes back with the same terms, or the
    // answer below would find nothing to resolve.
    pending.add(entry->kind(), entry->requestId(), 180, entry->handler());

    const std::vector<t::FriendsRequest> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 82);
    EXPECT_EQ(std::get<t::AvatarRequest>(sent[0].body).bytes, picture);
    const std::string id = std::to_string(sentId);
    // 4096 of the 5000 bytes are 81.92 percent, told as 82. "all sent" marks the end of the
    // writing; "done" has to wait for the server's answer.
    EXPECT_EQ(events(), (std::vector<std::string>{id + " progress 0", id + " progress 82",
                                                  id + " progress 100", id + " all sent"}));
    t::resolvePending(pending, static_cast<std::uint32_t>(sentId), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{id + " done"}));

    // Answered already: the cancel finds nothing and changes nothing.
    manager.cancelUpload(sentId);
    root.putFile("next.jpg", picture);
    // This upload asks for its file to be deleted afterwards, which has to happen on a cancel as
    // well, though no packet goes out.
    const std::int32_t cancelled = manager.uploadAvatar(u"\\next.jpg", true);
    manager.cancelUpload(cancelled);
    EXPECT_EQ(pending.size(), 0u);
    EXPECT_TRUE(drain().empty()) << "the cancelled upload went out";
    EXPECT_FALSE(root.existsOnHost("next.jpg"));
    const std::string other = std::to_string(cancelled);
    EXPECT_EQ(events(), (std::vector<std::string>{other + " progress 0",
                                                  other + " failed: Avatar setup canceled by user."}));
}

// The talk thread holds the sender's lock while the upload packet tells the
// upload state how far it got; the application thread sending meanwhile
// under the manager's lock must neither wait on the state nor be waited on.
TEST_F(OwnAccountTest, AnUploadBeingWrittenAndSendsUnderTheManagersLockDoNotDeadlock) {
    // Four uploads of 262144 bytes each keep the writer busy, which gives the two threads a long
    // stretch in which their locks can cross.
    root.putFile("big.jpg", std::string(4096 * 64, 'b'));
    manager.setOwnUser(ownRecord(), kThisDevice, u"here");
    for (int i = 0; i < 4; ++i) manager.uploadAvatar(u"\\big.jpg", false);
    // The launch policy forces a second thread. A deferred task would run only in get(), and
    // wait_for() would report it as deferred instead of ready.
    std::future<std::size_t> talk = std::async(std::launch::async, [this] { return drain().size(); });
    UserProfile profile;
    for (std::int32_t i = 0; i < 50; ++i) {
        manager.getProfile(profile);
        // A new number each round keeps the profile different from the one saved before, so that
        // there is something to send.
        profile.setInt(kNumberField, i);
        manager.saveProfile(profile);
        manager.cancelUpload(4);
        manager.onOwnDevicePositions({t::positionReport(kPhone, {i, i + 1}, kNow)});
    }
    ASSERT_EQ(talk.wait_for(kPatience), std::future_status::ready) << "deadlock";
    talk.get();
    // The talk thread may have met an empty queue before the last save; packets queued after that
    // are taken off here.
    drain();
}

// An iterator keeps the devices still: a packet handler on the talk thread
// waits until it goes, and finishes then.
TEST_F(OwnAccountTest, AnIteratorHoldsBackThePositionsUntilItGoes) {
    manager.setOwnUser(ownRecord(), kThisDevice, u"here");
    std::unique_ptr<OwnDeviceIterator> own = manager.createIterator();
    std::promise<void> started;
    std::future<void> handler = std::async(std::launch::async, [&] {
        // Set just before the call, so that the short wait below measures the handler being held
        // back and not the thread starting up.
        started.set_value();
        manager.onOwnDevicePositions({t::positionReport(kPhone, {99, 100}, kNow)});
    });
    started.get_future().wait();
    EXPECT_EQ(handler.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Read through the iterator, whose lock is still held: x is 0 because the handler has not got
    // in yet.
    EXPECT_EQ(own->find(kPhone)->position().point.x, 0);
    own.reset();
    ASSERT_EQ(handler.wait_for(kPatience), std::future_status::ready) << "deadlock";
    EXPECT_EQ(manager.createIterator()->find(kPhone)->position().point.x, 99);
}

// A cancel holds until the upload ends, whichever way it ends, and only for
// its own id.
TEST(AvatarUploadStateTest, ACancelMarkLastsUntilTheUploadEnds) {
    using End = void (*)(AvatarUploadState&, std::uint32_t);
    // The three ways an upload can end. Lambdas without captures convert to plain function
    // pointers, so one loop can check them all.
    const End ends[] = {
        [](AvatarUploadState& state, std::uint32_t id) { state.onUploadDone(id); },
        [](AvatarUploadState& state, std::uint32_t id) { state.onUploadAccepted(id); },
        [](AvatarUploadState& state, std::uint32_t id) { state.onUploadFailed(id, u"no"); },
    };
    os::testing::FakeApplication application;
    for (const End end : ends) {
        AvatarUploadState state;
        state.markCancelled(5);
        state.onUploadProgress(5, 40);
        EXPECT_TRUE(state.isUploadCanceled(5));
        EXPECT_FALSE(state.isUploadCanceled(6));
        // Ending upload 6 must leave the mark of upload 5 alone; the same call with 5 then removes
        // it.
        end(state, 6);
        EXPECT_TRUE(state.isUploadCanceled(5));
        end(state, 5);
        EXPECT_FALSE(state.isUploadCanceled(5));
    }
}

}  // namespace
}  // namespace services
