// The friends service as the program builds it for a navigator: over its
// talk connection, its account session and its position sharing stream;
// the online start's and the shut-down's steps that turn it on and off, the
// offer's setting, and what the map screen reads of it (the state, which
// enables the Find menu's "Friends", and the state text of the login's
// time-out hint).  The talk connection's server is a port nobody listens
// on: the login is answered here, as the service's packet listener hears it.
#include "program/glue/FriendsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/files/File.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Painter.h"
#include "net/requests/EndpointTable.h"
#include "net/testing/AvatarHttpServer.h"
#include "net/testing/LoopbackServer.h"
#include "net/testing/TestCertificates.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/glue/ChatWiring.h"
#include "program/glue/NavigatorMapServices.h"
#include "program/glue/PositionSharingHolder.h"
#include "program/glue/ProfileHost.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/ServicesAccess.h"
#include "screens/friends/FriendsStatus.h"
#include "screens/friends/groups/GroupsScreens.h"
#include "screens/friends/people/FriendMarkers.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/balloons/ServiceNotices.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/mapscreen/services/ChatScreens.h"
#include "services/account/AccountSession.h"
#include "services/friends/avatars/AvatarStoreService.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/protocol/PositionSharingStream.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/testing/FriendsPeer.h"
#include "services/testing/TalkPeer.h"
#include "services/transport/TalkConnection.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace program {
namespace {

using Access = NavigatorServicesAccess;
using os::testing::toUtf8;
using screens::MapServices;

// The navigator's account session: records who asks and why, and logs the
// waiting client in when the test says so.
class FakeAccount final : public services::AccountSession, public app::Service {
public:
    void requestCredentials(services::AccountSessionClient* client, std::int32_t reason) override {
        waiting = client;
        reasons.push_back(reason);
    }
    void rejectCredentials(const services::AccountCredentials&) override {}
    void removeClient(services::AccountSessionClient* client) override {
        if (waiting == client) waiting = nullptr;
    }
    bool hasRememberedCredentials() override { return remembered; }
    bool hasRememberedPassword() override { return false; }
    void storeSecret(const os::String&, std::int32_t) override {}
    void forget() override {}

    bool logIn() {
        services::AccountSessionClient* client = waiting;
        waiting = nullptr;
        if (client == nullptr) return false;
        services::AccountCredentials credentials;
        credentials.login = u"driver";
        credentials.secret = u"secret";
        credentials.kind = 0;
        client->login(credentials);
        return true;
    }

    services::AccountSessionClient* waiting = nullptr;
    std::vector<std::int32_t> reasons;
    bool remembered = false;
};

class FriendsWiringTest : public ::testing::Test {
protected:
    FriendsWiringTest() {
        app::testing::freshSettings();
        std::vector<std::string> problems;
        net::EndpointTable::process().read("talk tls 127.0.0.1 " +
                                               std::to_string(net::testing::LoopbackServer::refusedPort()) +
                                               "\n",
                                           problems);
        EXPECT_TRUE(problems.empty());
        navigator.emplace(subsystems);
        navigator->host().start();
        // Opened again with the application there: setting changes are
        // delivered to their listeners.
        app::testing::freshSettings();
    }
    ~FriendsWiringTest() override {
        // The chat and the friends on the map go before the service, the
        // avatar store after it.
        Access::chatService(*navigator).reset();
        Access::friendsOnMap(*navigator).reset();
        Access::friendsService(*navigator).reset();
        Access::avatarStore(*navigator).reset();
        Access::accountSession(*navigator).reset();
        Access::positionSharing(*navigator).reset();
        if (navigator->talkConnection() != nullptr) {
            subsystems.run(Step::StopTalkConnection);
            navigator->destroyTalkConnection();
        }
        navigator.reset();
        net::EndpointTable::process() = saved;
        app::testing::freshSettings();
    }

    // The talk connection, the stream, the account session and the service,
    // in the start-up's order.
    services::FriendsService& build() {
        navigator->createTalkConnection();
        Access::positionSharing(*navigator) = subsystems.service(ServiceId::PositionSharing, *navigator);
        auto owned = std::make_unique<FakeAccount>();
        account = owned.get();
        Access::accountSession(*navigator) = std::move(owned);
        Access::friendsService(*navigator) = subsystems.service(ServiceId::FriendsService, *navigator);
        auto* holder = dynamic_cast<FriendsServiceHolder*>(navigator->friendsService());
        EXPECT_NE(holder, nullptr);
        return holder->service();
    }

    // Delivers the navigator's messages until the condition holds, within a
    // generous bound.
    bool pumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            app::testing::pumpAll(navigator->host().pump());
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool mapStateIs(std::int32_t state) {
        return pumpUntil([&] { return NavigatorMapServices::instance().friendsState() == state; });
    }
    // Whether the Find menu offers "Friends" as the map screen builds it.
    static bool friendsEntryEnabled() {
        for (const screens::MapMenuItem& item :
             screens::MainMenu::findMenuItems(true, NavigatorMapServices::instance().friendsState()).items)
            if (item.commandId == screens::MainMenu::kFriends) return !item.disabled;
        ADD_FAILURE() << "no Friends entry";
        return false;
    }
    services::PositionSharingStream& stream() { return positionSharingOf(*navigator)->stream(); }

    const net::EndpointTable saved = net::EndpointTable::process();
    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    std::optional<Navigator> navigator;
    FakeAccount* account = nullptr;
};

TEST_F(FriendsWiringTest, WithoutTheTalkConnectionOrTheSessionThereIsNoService) {
    EXPECT_EQ(subsystems.service(ServiceId::FriendsService, *navigator).object, nullptr);
    navigator->createTalkConnection();
    EXPECT_EQ(subsystems.service(ServiceId::FriendsService, *navigator).object, nullptr)
        << "no account session to log in through";
    EXPECT_EQ(currentFriendsService(), nullptr);
    EXPECT_EQ(NavigatorMapServices::instance().friendsState(), MapServices::kFriendsOff);
    EXPECT_EQ(toUtf8(NavigatorMapServices::instance().friendsStateText()), "");
}

// The online start turns the service on: it shares the position, asks the
// session for a login and the map shows it connecting, the Find menu's
// "Friends" still greyed; the accepted login puts it online and enables the
// entry; the shut-down's step turns it off.
TEST_F(FriendsWiringTest, TheStepsTurnItOnAndOffAndTheMapFollowsItsState) {
    services::FriendsService& service = build();
    EXPECT_EQ(currentFriendsService(), &service);
    EXPECT_EQ(NavigatorMapServices::instance().friendsState(), MapServices::kFriendsOff);
    EXPECT_FALSE(stream().friendsActive());

    subsystems.run(Step::StartFriendsService);
    EXPECT_EQ(service.state(), services::FriendsService::kStarting);
    EXPECT_TRUE(stream().friendsActive());
    EXPECT_EQ(account->reasons, std::vector<std::int32_t>{0});
    ASSERT_TRUE(mapStateIs(MapServices::kFriendsConnecting));
    EXPECT_FALSE(friendsEntryEnabled());

    // The login goes out as the first request; the server's acceptance of it
    // reaches the service as the packet dispatcher hands it on.
    ASSERT_TRUE(account->logIn());
    service.onLoginAccepted(1, services::UserRecord{}, 7, u"device", u"");
    ASSERT_TRUE(mapStateIs(MapServices::kFriendsOnline));
    EXPECT_TRUE(friendsEntryEnabled());
    // The connection's own failure comes first once its attempt on the
    // refused port has failed, which a slow run reaches by now.
    const std::string text = toUtf8(NavigatorMapServices::instance().friendsStateText());
    EXPECT_TRUE(text == "Authorized" || text == "Server is unavailable. Check your Internet connection.")
        << text;

    subsystems.run(Step::StopOnlineServices);
    EXPECT_EQ(service.state(), services::FriendsService::kTurnedOff);
    EXPECT_FALSE(stream().friendsActive());
    ASSERT_TRUE(mapStateIs(MapServices::kFriendsOff));
    EXPECT_FALSE(friendsEntryEnabled());
}

// The offer's Yes switches FriendsServiceEnabled on, which turns the service
// on; switched off, it goes off.
TEST_F(FriendsWiringTest, TheEnabledSettingTurnsItOnAndOff) {
    services::FriendsService& service = build();
    settings::Settings::instance().FriendsServiceEnabled.set(true);
    ASSERT_TRUE(mapStateIs(MapServices::kFriendsConnecting));
    EXPECT_EQ(service.state(), services::FriendsService::kStarting);
    settings::Settings::instance().FriendsServiceEnabled.set(false);
    ASSERT_TRUE(mapStateIs(MapServices::kFriendsOff));
}

// A login that timed out leaves its text for the friends button's hint,
// told once; then the hint is the state's name.
TEST_F(FriendsWiringTest, TheHintTellsTheLoginTimeOutOnce) {
    services::FriendsService& service = build();
    // No attempt on the refused port: its failure, which a slow run meets
    // first, would stand before the stored text.
    auto* talk = dynamic_cast<services::TalkConnection*>(navigator->talkConnection());
    ASSERT_NE(talk, nullptr);
    talk->disable();
    subsystems.run(Step::StartFriendsService);
    service.handleFailure(services::FriendsService::kLoginKind, 255);
    EXPECT_EQ(toUtf8(NavigatorMapServices::instance().friendsStateText()), "Authentication timed out");
    EXPECT_EQ(toUtf8(NavigatorMapServices::instance().friendsStateText()), "Starting");
    subsystems.run(Step::StopOnlineServices);
}

// On a screen somebody sees, the first start's offer asks its question and
// answers as the user did.
TEST_F(FriendsWiringTest, TheOfferAsksWhetherToTurnOnTheFriendsService) {
    static std::vector<std::string> asked;
    static std::int32_t answer = 0;
    asked.clear();
    ui::setUnseenQuestions([](const ui::UnseenQuestion& question) -> std::int32_t {
        asked.push_back(toUtf8(question.text));
        return answer;
    });
    for (const std::int32_t given : {1, 0}) {
        answer = given;
        EXPECT_EQ(subsystems.ask(Dialog::FriendsOffer), given);
    }
    ui::setUnseenQuestions(nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"Turn on Orvalis.Friends?", "Turn on Orvalis.Friends?"}));
}

// In a run nobody sees, turning on would ask for a login on the screen and
// wait for ever: without a remembered login the start says so and leaves
// the service off; with one it turns on.
TEST_F(FriendsWiringTest, ARunNobodySeesTurnsOnOnlyWithARememberedLogin) {
    services::FriendsService& service = build();
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered);
        account->remembered = remembered;
        std::istringstream in;
        std::ostringstream out, err;
        setUnseenQuestions({&in, &out, &err, false});
        subsystems.run(Step::StartFriendsService);
        setUnseenQuestions({});
        EXPECT_EQ(service.state(),
                  remembered ? services::FriendsService::kStarting : services::FriendsService::kTurnedOff);
        EXPECT_EQ(err.str().find("orvalis: Orvalis.Friends: not turned on") != std::string::npos, !remembered)
            << err.str();
    }
    subsystems.run(Step::StopOnlineServices);
}

// Against the friends server and the avatar server, the program as it is
// wired logs in and lists a friend whose device stands at a point: the map
// screen finds that device there, with the friend's name, and shows the
// friend's avatar once the store has fetched it; the friend's request
// waits in the friends button's count and its balloon.
TEST_F(FriendsWiringTest, TheMapFindsAFriendsDeviceWhereTheServerPutsItAndItsAvatar) {
    ASSERT_TRUE(net::testing::writeCaFile(root.hostOf("ca.pem")));
    settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\ca.pem"));
    net::testing::AvatarHttpServer avatarServer;
    avatarServer.addAvatar("anna", 0xff3366ccu);
    services::testing::TalkPeer talkPeer;
    services::testing::FriendsPeerAccount world;
    constexpr std::uint64_t kDevice = 0x0000000500000077ull;
    constexpr std::int32_t kIdA = 0x77, kIdB = 5;
    services::testing::addFriend(world, 2002, "anna", kDevice, "Phone", 1500, 2500, 1800000000,
                                 avatarServer.avatarUrl("anna"));
    world.requests.push_back(services::testing::RequestEntry{0, 0, 0, 3003, u"otto", u"Hello"});
    // News of an invitation from the friend.
    services::testing::GroupEntry invitation;
    invitation.kind = 0;
    invitation.record.groupId = 40;
    invitation.record.name = u"Riders";
    invitation.record.membership = 1;
    invitation.record.inviter = 2002;
    for (const std::uint32_t field : {0u, 5u, 6u}) invitation.record.present[field] = 1;
    world.groups.push_back(invitation);
    services::testing::FriendsPeer friendsPeer(talkPeer, world);
    std::vector<std::string> problems;
    net::EndpointTable::process().read("talk tls localhost " + std::to_string(talkPeer.port()) +
                                           "\navatars http 127.0.0.1 " + std::to_string(avatarServer.port()) +
                                           "\n",
                                       problems);
    ASSERT_TRUE(problems.empty());

    // No skin is loaded here: the store is told the width of its picture,
    // which makes the small avatars 32 pixels wide.
    services::AvatarStoreParts avatarParts;
    avatarParts.baseWidth = [] { return 48; };
    Access::avatarStore(*navigator) = std::make_unique<services::AvatarStoreService>(avatarParts);
    build();
    Access::friendsOnMap(*navigator) = subsystems.service(ServiceId::FriendsOnMap, *navigator);
    ASSERT_NE(navigator->friendsOnMap(), nullptr);
    EXPECT_NE(dynamic_cast<screens::FriendsUiScreens*>(&screens::FriendScreens::current()), nullptr)
        << "the main menu's Friends picks through the friends screens";
    auto* onMap = dynamic_cast<FriendsOnMapHolder*>(navigator->friendsOnMap());
    ASSERT_NE(onMap, nullptr);
    EXPECT_NE(dynamic_cast<screens::GroupsScreens*>(onMap->friendsUi().groups()), nullptr)
        << "the friends button's Groups and the chat's group selection run the groups screens";
    EXPECT_NE(dynamic_cast<screens::people::FriendMarkers*>(screens::FriendsAccess::current().markers()),
              nullptr)
        << "the main map draws the friends' markers";
    EXPECT_NE(dynamic_cast<screens::people::FriendMarkers*>(
                  screens::ControlFriends::current().createMarkers().get()),
              nullptr)
        << "so does every map control";
    class Told final : public screens::FriendsListener, public screens::FriendPositionsListener {
    public:
        void onFriendChanged(std::int32_t, std::int32_t) override { ++changed; }
        void onFriendMoved(std::int32_t, std::int32_t) override {}
        void onPositionsChanged() override { ++positions; }
        std::int32_t changed = 0;
        std::int32_t positions = 0;
    } told;
    screens::FriendsAccess::current().addFriendsListener(&told);
    screens::ControlFriends::current().addPositionsListener(&told);
    subsystems.run(Step::StartFriendsService);
    // The session asks again when the connection's first session takes the
    // login queued before it: the account answers each time, as a
    // remembered login does.
    ASSERT_TRUE(pumpUntil([&] {
        account->logIn();
        return NavigatorMapServices::instance().friendsState() == MapServices::kFriendsOnline;
    })) << toUtf8(NavigatorMapServices::instance().friendsStateText());

    screens::FriendsAccess& access = screens::FriendsAccess::current();
    screens::FriendEntry entry;
    std::int32_t kind = -1;
    ASSERT_TRUE(pumpUntil([&] { return access.findOnMap(kIdA, kIdB, entry, kind) && entry.hasPosition; }));
    EXPECT_EQ(entry.position, (os::Point{1500, 2500}));
    EXPECT_EQ(entry.positionTime, 1800000000);
    EXPECT_EQ(kind, screens::FriendsAccess::kFriendEntry);
    EXPECT_TRUE(entry.hasProfile);
    EXPECT_EQ(entry.userId, 2002);
    EXPECT_EQ(toUtf8(entry.name), "anna");
    EXPECT_EQ(toUtf8(entry.caption), "Phone");
    EXPECT_EQ(entry.state, 1);
    ASSERT_TRUE(entry.hasAvatar);
    os::Point at;
    EXPECT_TRUE(screens::ControlFriends::current().positionOf(kIdA, kIdB, at));
    EXPECT_EQ(at, entry.position);
    EXPECT_GT(told.changed, 0);
    EXPECT_GT(told.positions, 0);
    screens::FriendDevicePosition newest;
    ASSERT_TRUE(screens::NoticeServices::current().friendPosition(2002, newest));
    EXPECT_EQ((os::Point{newest.x, newest.y}), entry.position);
    EXPECT_EQ(newest.info1, kIdA);
    EXPECT_EQ(newest.info2, kIdB);
    // The device the program runs on is the user's own.
    screens::FriendEntry own;
    ASSERT_TRUE(access.findOnMap(2, 1, own, kind));
    EXPECT_EQ(kind, screens::FriendsAccess::kDeviceEntry);
    EXPECT_EQ(own.userId, 1001);

    graphics::ImageSpec picture;
    EXPECT_FALSE(access.avatarImage(entry.avatarId, picture)) << "not fetched yet";
    access.requestAvatar(entry.avatarId);
    ASSERT_TRUE(pumpUntil([&] { return access.avatarImage(entry.avatarId, picture); }));
    EXPECT_EQ(picture.kind, 8);
    const std::vector<net::testing::RecordedRequest> asked = avatarServer.http().requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].path, "/avatar?u=anna&size=32&format=png");
    const os::RefPtr<graphics::Bitmap> shown = graphics::AvatarSource::current()->makeFriendAvatar(picture);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 32);

    ASSERT_TRUE(pumpUntil([] { return NavigatorMapServices::instance().pendingFriendshipRequests() == 1; }));
    screens::FriendshipEvent notice;
    ASSERT_TRUE(screens::NoticeServices::current().nextFriendshipEvent(notice));
    EXPECT_EQ(notice.userId, 3003);
    EXPECT_EQ(toUtf8(notice.nickName), "otto");
    EXPECT_EQ(toUtf8(screens::friendshipText(notice)), "otto wants to be your friend.");
    // A second login (see above) hears the same world again, and with it
    // the same notices: whatever else waits is this request.
    while (screens::NoticeServices::current().nextFriendshipEvent(notice)) EXPECT_EQ(notice.userId, 3003);
    EXPECT_EQ(NavigatorMapServices::instance().pendingGroupCount(), 1);
    const std::unique_ptr<screens::GroupEvent> group = screens::NoticeServices::current().nextGroupEvent();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind, screens::GroupEvent::kInvited);
    EXPECT_EQ(toUtf8(screens::groupText(*group,
                                        screens::NoticeServices::current().knownUserNick(group->inviterId))),
              "anna invites you to group Riders.");
    while (const std::unique_ptr<screens::GroupEvent> again =
               screens::NoticeServices::current().nextGroupEvent())
        EXPECT_EQ(again->groupId, 40);
    screens::FriendsAccess::current().removeFriendsListener(&told);
    screens::ControlFriends::current().removePositionsListener(&told);

    // The map screen's friends go with the friends on the map, before the
    // service; the avatar store goes after it.
    Access::friendsOnMap(*navigator).reset();
    EXPECT_FALSE(screens::FriendsAccess::current().findOnMap(kIdA, kIdB, entry, kind));
    EXPECT_EQ(dynamic_cast<screens::FriendsUiScreens*>(&screens::FriendScreens::current()), nullptr);
    Access::friendsService(*navigator).reset();
    Access::avatarStore(*navigator).reset();
}

// The chat service is built over the friends service: the map screen then
// has its chat button and counts the unread messages, the settings reset
// drops the conversations, and the conversations are in "OrvalisTalks.bin"
// for the next run.
TEST_F(FriendsWiringTest, TheChatKeepsItsConversationsForTheNextRunAndTheResetDropsThem) {
    EXPECT_EQ(subsystems.service(ServiceId::ChatService, *navigator).object, nullptr) << "no friends service";
    build();
    Access::friendsOnMap(*navigator) = subsystems.service(ServiceId::FriendsOnMap, *navigator);
    auto* onMap = dynamic_cast<FriendsOnMapHolder*>(navigator->friendsOnMap());
    ASSERT_NE(onMap, nullptr);
    const screens::ChatScreens* plainScreens = &screens::ChatScreens::current();
    const auto chat = [&] { return subsystems.service(ServiceId::ChatService, *navigator); };
    Access::chatService(*navigator) = chat();
    ASSERT_NE(currentChatService(), nullptr);
    EXPECT_EQ(onMap->friendsUi().chat(), currentChatService())
        << "the friends screens open its conversations";
    EXPECT_NE(&screens::ChatScreens::current(), plainScreens) << "the chat button opens the chats screen";
    subsystems.runWith(Step::ShowChatDialog, 0);  // no conversation: nothing opens
    EXPECT_TRUE(NavigatorMapServices::instance().hasChatService());
    EXPECT_EQ(subsystems.query(Query::ChatServiceAvailable), 1);
    EXPECT_EQ(NavigatorMapServices::instance().unreadChatCount(), 0);

    tracks::MessageRecord message(tracks::MessageRecord::kIncoming | tracks::MessageRecord::kUnread);
    message.text = u"On my way";
    currentChatService()->addSmsMessage(u"+491701234567", u"Anna", message);
    EXPECT_EQ(NavigatorMapServices::instance().unreadChatCount(), 1);
    // The chat button's balloon shows the newest message until dismissed.
    const os::RefPtr<screens::ChatMessage> newest = screens::NoticeServices::current().newestUnreadMessage();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->senderKind, screens::ChatMessage::kFromPhone);
    EXPECT_EQ(toUtf8(newest->senderPhone), "+491701234567");
    EXPECT_EQ(toUtf8(newest->text), "On my way");
    screens::NoticeServices::current().forgetUnreadMessages();
    EXPECT_FALSE(screens::NoticeServices::current().newestUnreadMessage());
    Access::chatService(*navigator).reset();
    EXPECT_EQ(onMap->friendsUi().chat(), nullptr);
    EXPECT_FALSE(NavigatorMapServices::instance().hasChatService());
    EXPECT_FALSE(screens::NoticeServices::current().newestUnreadMessage()) << "the plain notices are back";
    EXPECT_EQ(&screens::ChatScreens::current(), plainScreens);
    EXPECT_TRUE(os::File::isFile(app::ContentFolders::root().join(os::String(u"OrvalisTalks.bin"))));

    Access::chatService(*navigator) = chat();
    ASSERT_NE(currentChatService(), nullptr);
    ASSERT_EQ(currentChatService()->count(), 1u) << "read back from the file";
    EXPECT_EQ(NavigatorMapServices::instance().unreadChatCount(), 1);
    NavigatorProfileHost profiles(*navigator);
    NavigatorSettingsReset reset(*navigator, profiles);
    reset.dropChats();
    EXPECT_EQ(currentChatService()->count(), 0u);
    EXPECT_EQ(NavigatorMapServices::instance().unreadChatCount(), 0);
    Access::chatService(*navigator).reset();
    reset.dropChats();
    Access::friendsOnMap(*navigator).reset();
}

}  // namespace
}  // namespace program
