// The user details screen over the program's friends managers, fed as the
// server would feed them, and a chat service over a fake friends side.
// Modal runs (entry dialogs, questions, menus, the device list) follow the
// test's script; the requests the screen sends are read back as the server
// would read them.
#include "screens/friends/people/UserDetailsDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/KeyboardEntryDlg.h"
#include "ui/dialogs/PasswordEdit.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"
#include "ui/menus/MenuDlg.h"

namespace screens {
namespace {

namespace t = services::testing;

// The fixture puts kOwnUser in the own account and anna() puts kAnna in the friends list.
// kStranger enters neither and appears only in friendship requests, so a screen opened for that id
// starts as kNotKnownYet. Keep the three user ids distinct, or the relations under test collapse
// into each other.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::int32_t kOwnUser = 10;
constexpr std::int32_t kAnna = 501;
constexpr std::int32_t kStranger = 900;
constexpr std::uint64_t kAnnaPhone = 0x0000000700000009ull;
constexpr std::uint64_t kAnnaCar = 0x0000000800000003ull;
constexpr std::uint64_t kAnnaTablet = 0x0000000800000004ull;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Each has flag marks the field that follows it as present in the record. A device built here
// therefore counts as listed and carries a server name, which is the text the device button shows.
services::DeviceRecord device(std::uint64_t id, const char16_t* name) {
    services::DeviceRecord record;
    record.id = id;
    record.hasListed = 1;
    record.listed = 1;
    record.hasServerName = 1;
    record.serverName = name;
    return record;
}

// The first number of each ProfileChange is the field: 0 holds the nickname, 2 the city and 4 the
// e-mail. Tests address rows by these same numbers. A field not listed here, such as 5, is absent
// from the profile and must get no row.
services::UserRecord user(std::int32_t id, const char16_t* nickname, std::int32_t privacy,
                          std::vector<services::DeviceRecord> devices) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1},
                      services::ProfileChange{4, services::ProfileValue{u"who@example.org", 0, -1}, 1},
                      services::ProfileChange{2, services::ProfileValue{u"Riga", 0, -1}, 1}};
    record.hasPrivacy = 1;
    record.privacy = privacy;
    // This has to be read before the next line moves the vector away. An empty list is recorded as
    // no devices at all.
    record.hasDevices = devices.empty() ? 0 : 1;
    record.devices = std::move(devices);
    return record;
}

// Direction 0 is a request the stranger sent to us and 1 is one we sent. Status 0 is waiting, 1
// accepted and 2 rejected, so request(1, 2) is our own request turned down. The user is kStranger
// in every record.
services::FriendshipRequest request(std::int32_t direction, std::int32_t status) {
    services::FriendshipRequest record;
    record.direction = direction;
    record.status = status;
    record.userId = kStranger;
    record.name = u"Stranger";
    record.text = u"hello";
    return record;
}

// What a request asks the server, in a few words.
std::string describe(const t::FriendsRequest& sent) {
    // The named bodies are written with their contents. Anything else falls to the last branch and
    // yields its type number alone, so a test expecting an empty list still fails on an unexpected
    // request of an unlisted kind.
    return std::visit(
        [&](const auto& body) -> std::string {
            using Body = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<Body, t::FriendshipRequestRequest>) {
                return "request " + std::to_string(body.userId) + " " + body.text;
            } else if constexpr (std::is_same_v<Body, t::FriendshipAnswerRequest>) {
                return "answer " + std::to_string(body.userId) + " " + std::to_string(body.accepted);
            } else if constexpr (std::is_same_v<Body, t::RenameFriendRequest>) {
                // The quotes keep an empty name visible: clearing Anna's name reads as rename 501
                // '' and not as a line with a trailing blank.
                return "rename " + std::to_string(body.userId) + " '" + body.name + "'";
            } else if constexpr (std::is_same_v<Body, t::PrivacyRequest>) {
                std::string out = "privacy";
                for (const auto& entry : body.entries)
                    out += " " + std::to_string(entry.id) + "=" + std::to_string(entry.privacy);
                return out;
            } else if constexpr (std::is_same_v<Body, t::IdRequest>) {
                // The body holds just an id, so the type number from the enclosing request is what
                // tells one such request from another.
                return "type " + std::to_string(sent.type) + " " + std::to_string(body.id);
            } else {
                return "type " + std::to_string(sent.type);
            }
        },
        sent.body);
}

// Answers for the screens the details open and records each visit.
class RecordingFriendsUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    std::vector<std::string> visits;
    FriendsClose devicesClose;

protected:
    // Replaces the nested device list with a note of the call and returns the prepared
    // devicesClose. A test sets that value beforehand to play a list that was closed in a
    // particular way, for example back to the map.
    FriendsClose showDevices(std::int32_t userId, const os::String& caption, bool own) override {
        visits.push_back("devices " + std::to_string(userId) + " " + utf8(caption) + (own ? " own" : ""));
        return devicesClose;
    }
};

// The question hook is installed as a plain function pointer, which can carry no object, so the
// log and the prepared answer have to be static. An answer of 1 confirms and 0 declines.
struct Questions {
    static inline std::vector<std::string> asked;
    static inline std::int32_t answer = 1;
    static std::int32_t ask(const ui::UnseenQuestion& question) {
        asked.push_back(utf8(question.text));
        return answer;
    }
};

class UserDetailsTest : public testing::FriendsScreensFixture {
protected:
    UserDetailsTest() {
        // Static state outlives a single test, so both values are put back here. Otherwise
        // questions asked in one test would show up in the expectations of the next.
        Questions::asked.clear();
        Questions::answer = 1;
        ui::setUnseenQuestions(&Questions::ask);
        // New friends keep the privacy the server gave them.
        settings::Settings::instance().FriendsNewFriendsPrivacy.set(services::kLocationUndefined);
        service_->ownAccount()->setOwnUser(user(kOwnUser, u"Me", services::kLocationUndefined,
                                                {device(kOwnDevice, u"this phone")}),
                                           kOwnDevice, u"this phone");
        service_->friendsList()->setOwnDeviceId(kOwnDevice);
        // The screen reaches conversations through this pointer. chat_ is declared before friends_
        // and so is destroyed after it, which keeps the pointer valid for the whole life of
        // friends_.
        friends_.setChat(&chat_);
    }
    // Removes the hook, so that questions raised after this test no longer reach Questions.
    ~UserDetailsTest() override { ui::setUnseenQuestions(nullptr); }

    // Calling this again with another privacy updates the same friend, and the pump lets a screen
    // that is already open take the change in before the test looks at it. Without devices the
    // record says that none were shared.
    void anna(std::int32_t privacy, std::vector<services::DeviceRecord> devices = {}) {
        service_->friendsList()->onFriends(true, {user(kAnna, u"Anna", privacy, std::move(devices))}, {});
        pump();
    }
    void strangerRequests(std::vector<services::FriendshipRequest> records) {
        service_->requests()->onFriendshipRequests(records, {}, {});
        pump();
    }
    // Reading the requests also uses them up: a second call returns only what was sent in between.
    // That is why tests call sent() alone to drop what the setup caused, and why an empty result
    // means nothing new went out.
    std::vector<std::string> sentNow() {
        std::vector<std::string> out;
        for (const t::FriendsRequest& one : sent()) out.push_back(describe(one));
        return out;
    }
    // A null widget counts as not shown, so a negative check passes both for a part that was
    // hidden and for one that does not exist.
    static bool shown(const ui::Widget* widget) { return widget != nullptr && !widget->isHidden(); }
    // The entry dialog the script sees: its caption, text and limits, then
    // the text typed over it (or a cancel).
    void typeInEntry(const char16_t* typed, bool accept = true) {
        // The script runs later, when the modal window opens, so it holds the typed pointer and
        // not a copy of the text. Pass string literals, which live long enough. It stays installed
        // for further windows until a test replaces or clears it.
        app_.script = [this, typed, accept](app::Window& window) {
            // The cast to a reference throws if some other kind of window opens, so a wrong dialog
            // cannot be mistaken for the entry dialog.
            auto& entry = dynamic_cast<ui::TextEntryDlg&>(window);
            entryCaption = utf8(entry.caption());
            entryText = utf8(entry.text());
            entryMax = entry.maxLength();
            entryMin = entry.minLength();
            entryMultiLine = entry.multiLine();
            entrySub = utf8(entry.subCaption());
            // Typing comes after the reads above, because it overwrites the proposed text that
            // entryText is meant to capture.
            entry.edit()->setText(typed);
            if (accept) {
                entry.accept();
            } else {
                entry.reject();
            }
        };
    }

    services::testing::FakeChatFriends chatFriends_;
    services::ChatService chat_{chatFriends_, os::String(), services::ChatHooks()};
    // The position callback writes into cards, which is declared further down and is constructed
    // after friends_. It may therefore be called only once the fixture is complete. Each entry
    // keeps the id, the caption and the x coordinate; y is not recorded.
    RecordingFriendsUi friends_{*service_, nullptr,
                                [this](std::uint64_t id, const os::String& caption, const os::Point& point) {
                                    cards.push_back(std::to_string(id) + " " + utf8(caption) + " " +
                                                    std::to_string(point.x));
                                }};
    std::vector<std::string> cards;
    std::string entryCaption, entryText, entrySub;
    std::int32_t entryMax = 0, entryMin = 0;
    bool entryMultiLine = false;
};

TEST_F(UserDetailsTest, AFriendWithoutALocationShowsTheFriendPartsAndAnUnknownLocation) {
    anna(services::kLocationUndefined);
    UserDetailsDlg dialog(friends_, kAnna, true);
    EXPECT_EQ(dialog.relation(), UserDetailsDlg::kFriend);
    EXPECT_EQ(utf8(dialog.caption()), "Anna");
    EXPECT_EQ(utf8(dialog.sourceCaption()), "UserDetailsDlg");
    EXPECT_EQ(utf8(dialog.statusLabel()->text()), "offline");
    EXPECT_TRUE(shown(dialog.statusLabel()));
    EXPECT_TRUE(shown(dialog.renameButton()));
    EXPECT_TRUE(shown(dialog.breakButton()));
    EXPECT_FALSE(shown(dialog.editProfileButton()));
    EXPECT_FALSE(shown(dialog.uploadButton()));
    EXPECT_FALSE(shown(dialog.requestButton())) << "a friend has nothing to request";
    EXPECT_FALSE(shown(dialog.acceptButton()));

    ASSERT_TRUE(shown(dialog.locationButton()));
    EXPECT_EQ(utf8(dialog.locationButton()->secondText()), "Location is unknown");
    EXPECT_TRUE(dialog.locationButton()->isDisabled());
    // Called directly, past the disabled button, to prove that the method itself opens no card
    // when the position is unknown.
    dialog.showLocation();
    EXPECT_TRUE(cards.empty());

    EXPECT_EQ(utf8(dialog.privacyButton()->secondText()), "You haven't defined privacy mode for Anna yet");
    EXPECT_EQ(utf8(dialog.messagesButton()->secondText()), "No messages");
    EXPECT_EQ(utf8(dialog.messagesButton()->badgeText()), "");
    EXPECT_EQ(utf8(dialog.devicesButton()->secondText()), "Anna hasn't shared any devices");

    // A friend's profile starts folded, and the e-mail is never shown.
    EXPECT_TRUE(dialog.isCollapsed());
    EXPECT_FALSE(dialog.rowShown(2));
    dialog.toggleCollapsed();
    EXPECT_TRUE(dialog.rowShown(2));
    EXPECT_EQ(utf8(dialog.rowValue(2)->text()), "Riga");
    // The record does contain an e-mail in field 4, so this row is missing on purpose even in the
    // unfolded profile. The next check is different: field 5 was never in the record.
    EXPECT_FALSE(dialog.rowShown(4));
    EXPECT_FALSE(dialog.rowShown(5)) << "absent fields have no row";
}

TEST_F(UserDetailsTest, ThePrivacyTextFollowsTheModeAndAPickedNewModeIsSent) {
    // Mode 7 is not a known one and must read like an undefined mode, so an unexpected number from
    // the server never claims that the location is visible or hidden.
    const struct {
        std::int32_t privacy;
        const char* text;
    } texts[] = {
        {0, "Your location is hidden from Anna"},
        {1, "Your exact location is visible to Anna"},
        {2, "You haven't defined privacy mode for Anna yet"},
        {3, "Your rough location is visible to Anna"},
        {7, "You haven't defined privacy mode for Anna yet"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.privacy);
        anna(c.privacy);
        UserDetailsDlg dialog(friends_, kAnna, true);
        EXPECT_EQ(utf8(dialog.privacyButton()->secondText()), c.text);
    }

    anna(services::kLocationExact);
    sent();
    UserDetailsDlg dialog(friends_, kAnna, true);
    // Anna starts with the exact mode. Entry 2 picks the mode already in force and sends nothing,
    // entry 3 sends mode 3 for user 501, and entry 0 sends nothing. Reading the requests in each
    // round keeps one pick from leaking into the next.
    const struct {
        std::uint16_t entry;
        std::vector<std::string> sends;
    } picks[] = {{2, {}}, {3, {"privacy 501=3"}}, {0, {}}};
    for (const auto& c : picks) {
        SCOPED_TRACE(c.entry);
        std::string caption;
        app_.script = [&](app::Window& window) {
            auto& menu = dynamic_cast<ui::PopupMenuDlg&>(window);
            caption = utf8(menu.caption());
            menu.dispatchCommand(c.entry);
        };
        dialog.choosePrivacy();
        EXPECT_EQ(caption, "Privacy");
        EXPECT_EQ(sentNow(), c.sends) << "only a mode other than the current one is sent";
    }
}

TEST_F(UserDetailsTest, TheOwnProfileOffersEditingAndHidesTheFriendParts) {
    UserDetailsDlg dialog(friends_, kOwnUser, true);
    EXPECT_EQ(dialog.relation(), UserDetailsDlg::kOwnUser);
    EXPECT_EQ(utf8(dialog.statusLabel()->text()), "it's you");
    EXPECT_TRUE(shown(dialog.editProfileButton()));
    EXPECT_TRUE(shown(dialog.uploadButton()));
    EXPECT_TRUE(shown(dialog.devicesButton()));
    EXPECT_EQ(utf8(dialog.devicesButton()->secondText()), "1. this phone");
    // The vector type is spelled out because the accessors may return different widget classes,
    // and a bare braced list needs a single element type to be iterated.
    for (const ui::Widget* hidden :
         std::vector<const ui::Widget*>{dialog.requestButton(), dialog.locationButton(),
                                        dialog.messagesButton(), dialog.privacyButton(), dialog.breakButton(),
                                        dialog.renameButton()})
        EXPECT_FALSE(shown(hidden));
    EXPECT_FALSE(dialog.isCollapsed()) << "only a friend's profile starts folded";
    EXPECT_TRUE(dialog.rowShown(4)) << "the own e-mail is shown";
    EXPECT_EQ(utf8(dialog.rowValue(4)->text()), "who@example.org");

    dialog.showDevices();
    EXPECT_EQ(friends_.visits, std::vector<std::string>{"devices 10 Me own"});
}

TEST_F(UserDetailsTest, AStrangersRequestDecidesTheRequestButtonAndTheAnswerButtons) {
    // The state sums up direction and status: 0 nothing pending, 1 ours waiting, 2 ours rejected,
    // 3 theirs waiting, 4 accepted. For example request(0, 0) gives 3, which hides the request
    // button and shows the two answers, while request(0, 2) gives 0, so a stranger we turned down
    // can still be sent a request.
    const struct {
        const char* what;
        std::vector<services::FriendshipRequest> records;
        std::int32_t state;
        bool requestShown, requestEnabled, answers;
        const char* text;
    } cases[] = {
        {"no request", {}, 0, true, true, false, "Send request"},
        {"incoming waiting", {request(0, 0)}, 3, false, true, true, ""},
        {"outgoing waiting", {request(1, 0)}, 1, true, true, false, "Cancel request"},
        {"outgoing rejected", {request(1, 2)}, 2, true, false, false, "Your request was rejected"},
        {"incoming rejected", {request(0, 2)}, 0, true, true, false, "Send request"},
        {"accepted", {request(0, 1)}, 4, false, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The third list names users whose requests are removed. Without this step the record from
        // the previous case would remain, and the cases would depend on their order.
        service_->requests()->onFriendshipRequests({}, {}, {kStranger});
        strangerRequests(c.records);
        UserDetailsDlg dialog(friends_, kStranger, true);
        EXPECT_EQ(dialog.relation(), UserDetailsDlg::kNotKnownYet);
        EXPECT_EQ(dialog.requestState(), c.state);
        EXPECT_EQ(shown(dialog.requestButton()), c.requestShown);
        // A hidden button's text and enabled state are not checked, so those columns carry no
        // meaning in the rows where requestShown is false.
        if (c.requestShown) {
            EXPECT_EQ(!dialog.requestButton()->isDisabled(), c.requestEnabled);
            EXPECT_EQ(utf8(dialog.requestButton()->text()), c.text);
        }
        EXPECT_EQ(shown(dialog.acceptButton()), c.answers);
        EXPECT_EQ(shown(dialog.rejectButton()), c.answers);
        for (const ui::Widget* hidden :
             std::vector<const ui::Widget*>{dialog.statusLabel(), dialog.unknownLabel(),
                                            dialog.renameButton(), dialog.locationButton(),
                                            dialog.privacyButton(), dialog.messagesButton(),
                                            dialog.devicesButton(), dialog.breakButton()})
            EXPECT_FALSE(shown(hidden));
    }

    strangerRequests({request(0, 0)});
    sent();
    UserDetailsDlg dialog(friends_, kStranger, true);
    dialog.answerRequest(true);
    dialog.answerRequest(false);
    // Each answer goes out as its own request, with 1 for accept and 0 for reject. The first call
    // does not block the second, since no reply from the server has been fed in.
    EXPECT_EQ(sentNow(), (std::vector<std::string>{"answer 900 1", "answer 900 0"}));
}

TEST_F(UserDetailsTest, ARequestIsWrittenSentAndWithdrawnOnlyWhenConfirmed) {
    sent();
    // The managers know nothing about this user, so the name can come only from the profile handed
    // to the constructor. The lambda is called on the spot to build that profile inside the
    // argument list.
    UserDetailsDlg dialog(friends_, kStranger, true, [] {
        services::UserProfile profile;
        profile.setText(services::kNicknameField, u"Stranger");
        return profile;
    }());
    EXPECT_EQ(utf8(dialog.displayName()), "Stranger");

    typeInEntry(u"", false);
    dialog.pressRequest();
    EXPECT_EQ(entryCaption, "Friendship request for Stranger");
    EXPECT_EQ(entryText,
              "Please accept me as your Orvalis friend so we can exchange our locations and chat online.");
    EXPECT_EQ(entryMax, 512);
    EXPECT_EQ(entryMin, 1);
    EXPECT_TRUE(entryMultiLine);
    EXPECT_TRUE(sentNow().empty()) << "a cancelled entry sends nothing";
    EXPECT_EQ(dialog.requestState(), 0);

    typeInEntry(u"Be my friend");
    dialog.pressRequest();
    EXPECT_EQ(sentNow(), std::vector<std::string>{"request 900 Be my friend"});
    // No server reply has been fed in at this point: the screen moves to the waiting state as soon
    // as it has sent the request, and the same button now withdraws it.
    EXPECT_EQ(dialog.requestState(), 1);
    EXPECT_EQ(utf8(dialog.requestButton()->text()), "Cancel request");

    // Withdrawing asks a question, which Questions answers, so the entry script must not stay
    // installed for this part.
    app_.script = nullptr;
    Questions::answer = 0;
    dialog.pressRequest();
    EXPECT_EQ(Questions::asked,
              std::vector<std::string>{
                  "Do you really want to cancel your request for a friendship with Stranger?"});
    EXPECT_TRUE(sentNow().empty());
    Questions::answer = 1;
    dialog.pressRequest();
    ASSERT_EQ(sentNow().size(), 1u) << "the withdrawal";
}

TEST_F(UserDetailsTest, RenamingAndBreakingAFriendshipSendWhatWasConfirmed) {
    anna(services::kLocationExact);
    sent();
    UserDetailsDlg dialog(friends_, kAnna, true);
    // An empty name is accepted here, unlike the friendship text with its minimum length of 1,
    // because it carries a meaning: it restores the nickname.
    typeInEntry(u"");
    dialog.rename();
    EXPECT_EQ(entryCaption, "Enter new friend name");
    EXPECT_EQ(entryText, "Anna");
    EXPECT_EQ(entryMax, 256);
    EXPECT_FALSE(entryMultiLine);
    EXPECT_EQ(entrySub, "Leave the string empty to restore original nickname.");
    EXPECT_EQ(sentNow(), std::vector<std::string>{"rename 501 ''"})
        << "the empty name brings the nickname back";

    typeInEntry(u"Annie", false);
    dialog.rename();
    EXPECT_TRUE(sentNow().empty());

    app_.script = nullptr;
    // Declining comes first, so the single request counted at the end can belong only to the
    // confirmed second attempt. The question itself is logged both times.
    Questions::answer = 0;
    dialog.breakFriendship();
    EXPECT_TRUE(sentNow().empty());
    Questions::answer = 1;
    dialog.breakFriendship();
    EXPECT_EQ(Questions::asked,
              (std::vector<std::string>{"Are you sure you want to break your friendship with Anna?",
                                        "Are you sure you want to break your friendship with Anna?"}));
    EXPECT_EQ(sentNow().size(), 1u) << "the removal";
}

TEST_F(UserDetailsTest, ThreeDevicesAreNumberedAndManyUnreadMessagesShortenTheBadge) {
    anna(services::kLocationExact,
         {device(kAnnaPhone, u"phone"), device(kAnnaCar, u"car"), device(kAnnaTablet, u"tablet")});
    std::vector<services::IncomingMessage> messages;
    // With 150 unread messages the badge reads 1.. and not the full number, while the count of 3
    // devices is written out. Ids and times rise together, so the highest id is also the latest
    // message.
    for (std::uint64_t id = 1; id <= 150; ++id) {
        services::IncomingMessage one;
        one.message.id = id;
        one.message.flags = services::MessageRecord::kIncoming | services::MessageRecord::kUnread;
        one.message.text = u"see you";
        one.message.time = os::DateTime::fromUnixTime(1700000000u + static_cast<std::uint32_t>(id));
        one.userId = kAnna;
        messages.push_back(one);
    }
    // The conversation exists but is empty before the screen opens. This separates having a
    // conversation from having unread messages, and gives the open screen something to listen to
    // when the messages arrive.
    chat_.getOrCreate(services::ChatKey::user(kAnna), u"Anna");
    UserDetailsDlg dialog(friends_, kAnna, true);
    EXPECT_EQ(utf8(dialog.messagesButton()->badgeText()), "") << "a conversation without messages";
    // The messages arrive while the screen is open.
    chat_.receiveUserMessages(messages);
    EXPECT_EQ(utf8(dialog.devicesButton()->secondText()), "1. phone\n2. car\n3. tablet");
    EXPECT_EQ(utf8(dialog.devicesButton()->badgeText()), "3");
    EXPECT_EQ(utf8(dialog.messagesButton()->badgeText()), "1..");
    const std::string last = utf8(dialog.messagesButton()->secondText());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The text between the prefix and the message is left unchecked.
    EXPECT_EQ(last.rfind("Last message: ", 0), 0u) << last;
    EXPECT_NE(last.find("\nsee you"), std::string::npos) << last;

    dialog.showDevices();
    EXPECT_EQ(friends_.visits, std::vector<std::string>{"devices 501 Anna"});
}

TEST_F(UserDetailsTest, AConversationDeletedWhileTheScreenIsOpenIsLetGo) {
    anna(services::kLocationExact);
    chat_.getOrCreate(services::ChatKey::user(kAnna), u"Anna");
    {
        // The inner block makes the screen's destructor run before the final count, with its
        // conversation already deleted.
        UserDetailsDlg dialog(friends_, kAnna, true);
        chat_.remove(services::ChatKey::user(kAnna));
        // Any event reads the user again, and the screen's destruction
        // lets its listeners go: neither may touch the deleted conversation.
        anna(services::kLocationRough);
        EXPECT_EQ(utf8(dialog.messagesButton()->secondText()), "No messages");
        chat_.getOrCreate(services::ChatKey::user(kAnna), u"Anna");
        // Resuming lets the screen find the newly created conversation. Removing that one as well
        // means the destructor, too, runs right after a deletion.
        dialog.resume();
        chat_.remove(services::ChatKey::user(kAnna));
    }
    EXPECT_EQ(chat_.count(), 0u);
}

TEST_F(UserDetailsTest, APositionIsShownOnTheMapAndItsAgeKeptCurrentByTheTimer) {
    anna(services::kLocationExact, {device(kAnnaPhone, u"phone")});
    services::PositionReport report;
    report.deviceId = kAnnaPhone;
    report.point = os::Point{123456, 654321};
    report.time = 1600000000;
    service_->friendsList()->onFriendPositions({report});
    pump();
    UserDetailsDlg dialog(friends_, kAnna, true);
    const std::string text = utf8(dialog.locationButton()->secondText());
    // Only the fixed beginning is compared, because the age that follows depends on the moment the
    // test runs.
    EXPECT_EQ(text.rfind("Location: Harbour Street\nUpdated: ", 0), 0u) << text;
    EXPECT_FALSE(dialog.locationButton()->isDisabled());
    dialog.showLocation();
    EXPECT_EQ(cards, std::vector<std::string>{std::to_string(kAnnaPhone) + " Anna 123456"});

    ASSERT_TRUE(dialogTimers_.running(dialog.timerId()));
    EXPECT_EQ(dialogTimers_.period(dialog.timerId()), UserDetailsDlg::kRefreshMs);
    dialogTimers_.advance(UserDetailsDlg::kRefreshMs);
    EXPECT_EQ(utf8(dialog.locationButton()->secondText()).rfind("Location: Harbour Street\nUpdated: ", 0), 0u)
        << "the tick writes the text again";
    // Kept to show that a second screen gets a timer of its own, and that closing it leaves this
    // one as the only timer.
    const std::int32_t timer = dialog.timerId();

    // A plain position with a speed tells it; a flagged one tells only the
    // place and the age.  Without an own position there is no distance.
    const struct {
        std::uint8_t flag;
        bool speed;
    } reports[] = {{0, true}, {1, false}};
    for (const auto& c : reports) {
        SCOPED_TRACE(c.flag);
        report.flag = c.flag;
        // The speed is set in both rounds, so when the second report shows none, the flag is the
        // reason and not a missing value.
        report.speed = 50;
        service_->friendsList()->onFriendPositions({report});
        pump();
        const std::string moving = utf8(dialog.locationButton()->secondText());
        EXPECT_EQ(moving.find("\nSpeed: 50 ") != std::string::npos, c.speed) << moving;
        EXPECT_EQ(moving.find("Distance"), std::string::npos) << moving;
    }
    {
        UserDetailsDlg other(friends_, kAnna, false);
        EXPECT_NE(other.timerId(), timer);
    }
    EXPECT_EQ(dialogTimers_.count(), 1u) << "a closed screen's timer is gone";
}

TEST_F(UserDetailsTest, AFriendWhoLeavesTurnsIntoAUserNoLongerFound) {
    anna(services::kLocationExact);
    UserDetailsDlg dialog(friends_, kAnna, true);
    ASSERT_EQ(dialog.relation(), UserDetailsDlg::kFriend);
    // An update that names Anna only in its removed list. The open screen had known her as a
    // friend, so it ends as kNoLongerFound and not as kNotKnownYet, and it offers the friendship
    // request again.
    service_->friendsList()->onFriends(false, {}, {kAnna});
    pump();
    EXPECT_EQ(dialog.relation(), UserDetailsDlg::kNoLongerFound);
    for (const ui::Widget* hidden :
         std::vector<const ui::Widget*>{dialog.privacyButton(), dialog.messagesButton(), dialog.breakButton(),
                                        dialog.renameButton(), dialog.statusLabel()})
        EXPECT_FALSE(shown(hidden));
    EXPECT_EQ(dialog.requestState(), 0);
    EXPECT_TRUE(shown(dialog.requestButton()));
}

TEST_F(UserDetailsTest, TheButtonsCloseAsTheirFlagSaysAndMapClosesTheChain) {
    anna(services::kLocationExact);
    // Closing yields an answer and a code. The right button gives answer 1 with code -2 when it is
    // labelled Map and -1 when it is labelled Ok. Going back gives 0 and 0 even on a screen that
    // has the Map button.
    const struct {
        const char* what;
        bool goToMap;
        bool right;
        FriendsClose closed;
    } cases[] = {
        {"map", true, true, {1, -2}},
        {"ok", false, true, {1, -1}},
        {"back", true, false, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserDetailsDlg dialog(friends_, kAnna, c.goToMap);
        EXPECT_EQ(utf8(dialog.rightButton()->text()), c.goToMap ? "Map" : "Ok");
        if (c.right) {
            dialog.pressRight();
        } else {
            dialog.reject();
        }
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, c.closed.answer);
        EXPECT_EQ(dialog.closeCode(), c.closed.code);
    }

    // The device list went back to the map: the details follow.
    friends_.devicesClose = {1, -2};
    UserDetailsDlg dialog(friends_, kAnna, true);
    dialog.showDevices();
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseToMap);

    // The entry point runs the screen with its "Map" button.
    FriendsUi plain(*service_, nullptr);
    app_.script = [](app::Window& window) { dynamic_cast<UserDetailsDlg&>(window).pressRight(); };
    const FriendsClose closed = plain.showUserDetails(kAnna);
    EXPECT_EQ(app_.runs.back(), "UserDetailsDlg");
    EXPECT_EQ(closed.code, FriendsDlg::kCloseToMap);
}

TEST_F(UserDetailsTest, EveryButtonDoesItsOwnWork) {
    anna(services::kLocationExact);
    UserDetailsDlg own(friends_, kOwnUser, true);
    std::vector<std::string> windows;
    // Ends each window without making a choice, whether it is a dialog or a menu, and notes its
    // source caption so that the test can tell which button opened what.
    app_.script = [&](app::Window& window) {
        windows.push_back(utf8(window.sourceCaption()));
        if (auto* dialog = dynamic_cast<ui::StdDlg*>(&window)) dialog->reject();
        if (auto* menu = dynamic_cast<ui::PopupMenuDlg*>(&window)) menu->dispatchCommand(0);
    };
    // Hands the click command straight to the screen's handler. This checks which action each
    // widget is wired to, without any pointer events or layout.
    const auto click = [](UserDetailsDlg& dialog, ui::Widget* widget) {
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dialog.onWidgetCommand(widget, command);
    };
    click(own, own.editProfileButton());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], "Profile") << "the profile page";
    click(own, own.uploadButton());
    EXPECT_EQ(windows.size(), 2u) << "the upload's menu";
    click(own, own.devicesButton());
    EXPECT_EQ(friends_.visits, std::vector<std::string>{"devices 10 Me own"});

    UserDetailsDlg dialog(friends_, kAnna, true);
    ASSERT_TRUE(dialog.isCollapsed());
    click(dialog, dialog.expandButton());
    EXPECT_FALSE(dialog.isCollapsed());
    click(dialog, dialog.avatar());
    EXPECT_TRUE(dialog.isCollapsed());
    sent();
    // Replaces the script above, which would have rejected the entry dialog and left no rename to
    // check.
    typeInEntry(u"Annie");
    click(dialog, dialog.renameButton());
    EXPECT_EQ(sentNow(), std::vector<std::string>{"rename 501 'Annie'"});
    click(dialog, dialog.rightButton());
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseToMap);
}

TEST(UserDetailsValues, ProfileValuesAndRequestStates) {
    services::UserProfile profile;
    profile.setByte(5, 0);
    EXPECT_EQ(utf8(profileValueText(profile, 5)), "Female");
    profile.setByte(5, 1);
    EXPECT_EQ(utf8(profileValueText(profile, 5)), "Male");
    profile.setInt(8, 123456789);
    EXPECT_EQ(utf8(profileValueText(profile, 8)), "123456789");
    profile.setText(13, u"blog.example.org");
    EXPECT_EQ(utf8(profileValueText(profile, 13)), "blog.example.org");
    // The avatar address is a profile field but not a text row, so the table must leave it out. A
    // field added to the table has to be counted here as well.
    EXPECT_EQ(profileRowEntries().size(), 22u);
    for (const ProfileRowEntry& row : profileRowEntries()) EXPECT_NE(row.field, services::kAvatarUrlField);

    services::FriendshipRequest accepted = request(1, 1);
    // The relation decides first: a friend gives 4 with no record at all. For a user who is merely
    // known the record decides, and an accepted one also gives 4. With neither, the state is 0.
    EXPECT_EQ(friendshipRequestState(UserDetailsDlg::kFriend, nullptr), 4);
    EXPECT_EQ(friendshipRequestState(UserDetailsDlg::kOwnUser, &accepted), 4);
    EXPECT_EQ(friendshipRequestState(UserDetailsDlg::kKnownUser, &accepted), 4);
    EXPECT_EQ(friendshipRequestState(UserDetailsDlg::kNoLongerFound, nullptr), 0);
}

// The profile page stores a birth date as signed seconds at 00:00 UTC, so
// every date before 1970 is a negative count.
TEST(UserDetailsValues, BirthdatesBeforeAndAfter1970ShowTheirOwnDay) {
    // Zero is a real date, 1 January 1970, and must not be taken for an empty field. -86400 is
    // exactly one day earlier, 31 December 1969; read as unsigned it would be 4294880896, a day in
    // 2106. The 1902 case lies close to the lower end of 32 bits.
    const struct {
        std::int32_t seconds;
        int year, month, day;
    } cases[] = {
        {320716800, 1980, 3, 1},  {0, 1970, 1, 1},           {-86400, 1969, 12, 31},
        {-309830400, 1960, 3, 8}, {-2145916800, 1902, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        services::UserProfile profile;
        profile.setInt(services::kTimeField, c.seconds);
        const os::DateTime day = os::DateTime::fromFields(c.year, c.month, c.day, 0, 0, 0, 0, true);
        // Comparing with the locale's own formatting of the same day keeps the test independent of
        // the date pattern. The year check that follows guards against both sides being wrong in
        // the same way, for instance both empty.
        EXPECT_EQ(utf8(profileValueText(profile, services::kTimeField)),
                  utf8(os::Locale::instance().formatDate(day, 2)));
        EXPECT_NE(utf8(profileValueText(profile, services::kTimeField)).find(std::to_string(c.year)),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace screens
