// The chat list: the badge text, the order of the rows, the rows' titles and
// availability, "Create new chat" by what the chat can carry, pick mode, edit
// mode and the refills on command 51, over a chat service on a fake friends
// side and the screens' quiet friends service.
#include "screens/friends/chat/ChatListDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "screens/search/ContactsSearchDlg.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "tracks/messages/ReceivedMessages.h"
#include "ui/controls/ImageButtons.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/lists/ListWidget.h"

namespace screens {
namespace {

using services::ChatKey;
using services::Conversation;
using services::MessageRecord;

// Both bits together make a conversation count as unread here; a message with just kIncoming gives
// a read row, which sorts below the unread ones.
constexpr std::uint32_t kIncomingUnread = MessageRecord::kIncoming | MessageRecord::kUnread;
// Unix seconds. The tests add small offsets to it, so the order of two conversations depends on
// the offsets alone.
constexpr std::uint32_t kBaseTime = 1700000000;
// Differs from kAnnaPhone, so presence reported for Anna's phone can't be mistaken for this
// device.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::uint64_t kAnnaPhone = 0x0000000700000009ull;

// Narrow strings compare directly with the literals in the expectations and print readably when
// one fails.
std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Text is the same for every message, so time and flags are what tell two of them apart.
MessageRecord smsAt(std::uint32_t time, std::uint32_t flags) {
    MessageRecord message(flags);
    message.time = os::DateTime::fromUnixTime(time);
    message.text = u"hello";
    return message;
}

// recordBox is a free function with no fixture to reach, so the texts gather at namespace level.
// The fixture constructor clears them, and the create test clears them again before each case.
std::vector<std::string> boxes;
// Keeps the second argument, the text, and ignores the first. Returning true answers the box
// without showing anything.
bool recordBox(const os::String&, const os::String& text) {
    boxes.push_back(utf8(text));
    return true;
}

// Knows a single number. For any other it answers an empty string, and the row keeps the
// conversation's own title: "+15550002" titled "Bob" stays "Bob".
class KnownContacts final : public tracks::ContactNames {
public:
    os::String findByPhone(const os::String& address) override {
        return address == u"+15550001" ? os::String(u"Mum") : os::String();
    }
};

// The pickers and the menu answer as the test says and record each call.
class TestChatListDlg final : public ChatListDlg {
public:
    using ChatListDlg::ChatListDlg;

    // Names of the pickers and the menu in call order. Tests compare the whole vector, so an
    // unexpected extra call fails as surely as a missing one.
    std::vector<std::string> calls;
    // The default 0 means that nothing was chosen, so a test that sets no answer creates no chat
    // through the menu.
    std::int32_t menuAnswer = 0;
    // The items of the last menu call. It stays empty when the menu was skipped, which is how the
    // case with a single possible kind is recognised.
    std::vector<std::int32_t> menuItems;
    bool contactChosen = false;
    os::String contactName;
    os::String contactPhone;
    bool friendChosen = false;
    std::int32_t friendId = 0;
    // The groups screens the friends screens hold choose the group.
    bool groupsScreens = false;

protected:
    std::int32_t chooseCreateItem(const std::vector<std::int32_t>& items) override {
        calls.push_back("menu");
        menuItems = items;
        return menuAnswer;
    }
    // The outputs are filled whatever the answer is. With contactChosen true and contactPhone left
    // empty, this plays a contact that has a name but no number.
    bool pickContact(os::String& name, os::String& phone) override {
        calls.push_back("contacts");
        name = contactName;
        phone = contactPhone;
        return contactChosen;
    }
    bool pickFriend(os::String& name, std::int32_t& userId) override {
        calls.push_back("friends");
        name = u"Anna";
        userId = friendId;
        return friendChosen;
    }
    // The call is recorded first. With groupsScreens false the && stops there and the picker reads
    // as cancelled; with true the real ChatListDlg::pickGroup runs and asks the groups screens
    // held by friends_.
    bool pickGroup(os::String& name, std::int32_t& groupId) override {
        calls.push_back("groups");
        return groupsScreens && ChatListDlg::pickGroup(name, groupId);
    }
};

// The groups screens of a user with one group, which the selection picks.
class OneGroupScreens final : public GroupsUi {
public:
    using GroupsUi::GroupsUi;
    FriendsClose showGroups() override { return {}; }
    // Succeeds without any interaction, so the conversation that follows must have the key
    // ChatKey::group(3) and the title "Riders".
    bool selectGroup(os::String& name, std::int32_t& groupId) override {
        name = u"Riders";
        groupId = 3;
        return true;
    }
    FriendsClose showGroupInfo(std::int32_t) override { return {}; }
    FriendsClose showGroupSearch() override { return {}; }
    FriendsClose createGroupScreen() override { return {}; }
    FriendsClose editGroupScreen(std::int32_t) override { return {}; }
    FriendsClose showGroupmates(std::int32_t, const os::String&, bool) override { return {}; }
    FriendsClose showBannedUsers(std::int32_t, const os::String&) override { return {}; }
    void uploadGroupAvatar(std::int32_t) override {}
};

class ChatListDlgTest : public testing::FriendsScreensFixture {
protected:
    // The hooks must be filled before the chat service is built, because they are handed to its
    // constructor.
    ChatListDlgTest() {
        boxes.clear();
        ui::setUnseenMessages(&recordBox);
        // Posted messages are stored and not delivered. A change in the chat therefore doesn't
        // reach an open dialog by itself; a test passes the command to onCommand when it wants the
        // refill.
        hooks_.post = [this](std::int32_t message, std::intptr_t) { posted_.push_back(message); };
        // Reads the member at each call, so a test can switch SMS on or off after the service
        // exists.
        hooks_.smsAvailable = [this] { return smsAvailable_; };
        chat_ = std::make_unique<services::ChatService>(fake_, os::String(), hooks_);
    }
    // The chat service goes first, while the fixture members declared after it, such as friends_
    // and contacts_, still exist. Then the box recorder is taken out so that it doesn't stay
    // installed for other tests.
    ~ChatListDlgTest() override {
        chat_.reset();
        ui::setUnseenMessages(nullptr);
    }

    // Each call builds a new context over the same friends, chat and contacts. Opening a
    // conversation runs no screen: its title goes to opened_ and childClose_ is returned as the
    // way the child closed. That member is read at the time of the call, so a test may change it
    // between two activations.
    ChatListContext context() {
        return ChatListContext{friends_, *chat_,
                               [this](Conversation& conversation) {
                                   opened_.push_back(utf8(conversation.title()));
                                   return childClose_;
                               },
                               &contacts_};
    }
    // Row titles from top to bottom, so one comparison checks content and order together.
    std::vector<std::string> titles(ChatListModel& model) {
        std::vector<std::string> out;
        for (const ChatListItem& item : model.items()) out.push_back(utf8(item.title));
        return out;
    }

    services::testing::FakeChatFriends fake_;
    services::ChatHooks hooks_;
    std::vector<std::int32_t> posted_;
    bool smsAvailable_ = false;
    std::unique_ptr<services::ChatService> chat_;
    // Can use service_ in its initializer because the base fixture is built before these members.
    // It starts without groups screens; a test sets them with setGroups.
    FriendsUi friends_{*service_, nullptr};
    KnownContacts contacts_;
    std::vector<std::string> opened_;
    // The default value leaves the list open after a child closes; a test assigns kCloseToMap to
    // see the list close too.
    FriendsClose childClose_;
};

// 999 and 1000 sit on either side of the limit. 987654 becomes "98..", which shows that the digits
// are cut from the front, not rounded or scaled to thousands.
TEST(UnreadBadgeText, MoreThanThreeDigitsKeepTheFirstTwoAndTwoDots) {
    const struct {
        std::int32_t count;
        const char* shown;
    } cases[] = {{1, "1"}, {42, "42"}, {999, "999"}, {1000, "10.."}, {1234, "12.."}, {987654, "98.."}};
    for (const auto& c : cases) EXPECT_EQ(utf8(unreadBadgeText(c.count)), c.shown) << c.count;
}

TEST_F(ChatListDlgTest, AnEmptyChatShowsTheEmptyTextAndNoEditButton) {
    TestChatListDlg dialog(context(), false);
    EXPECT_EQ(dialog.model().count(), 0);
    EXPECT_EQ(utf8(dialog.model().emptyText()), "The chat list is empty.");
    EXPECT_TRUE(dialog.rightButton()->isDisabled());
    EXPECT_EQ(utf8(dialog.caption()), "Orvalis.Talks");
}

// Added out of order, so insertion order can't pass. The unread ones come first at +900 and +10,
// then the read ones at +500 and 0. "Old unread" at +10 stands above "New read" at +500, so unread
// outweighs date. "Hikers" has no message, hence no date, and ends last.
TEST_F(ChatListDlgTest, UnreadComeFirstThenDatedOnesNewestFirst) {
    chat_->addSmsMessage(u"+15550010", u"Old read", smsAt(kBaseTime, MessageRecord::kIncoming));
    chat_->addSmsMessage(u"+15550011", u"New read", smsAt(kBaseTime + 500, MessageRecord::kIncoming));
    chat_->addSmsMessage(u"+15550012", u"Old unread", smsAt(kBaseTime + 10, kIncomingUnread));
    chat_->addSmsMessage(u"+15550013", u"New unread", smsAt(kBaseTime + 900, kIncomingUnread));
    chat_->getOrCreate(ChatKey::group(5), u"Hikers");
    TestChatListDlg dialog(context(), false);
    EXPECT_EQ(titles(dialog.model()),
              (std::vector<std::string>{"New unread", "Old unread", "New read", "Old read", "Hikers"}));
    EXPECT_FALSE(dialog.rightButton()->isDisabled());
}

// Three sources of a title meet here: the contact name for a number, the friend's profile name,
// and the conversation's own title when neither is known.
TEST_F(ChatListDlgTest, RowsTakeContactAndFriendNamesAndPrivateRowsNeedTheFriendsService) {
    services::UserRecord anna;
    anna.id = 501;
    anna.hasProfile = 1;
    anna.profile = {services::ProfileChange{0, services::ProfileValue{u"Anna K.", 0, -1}, 1}};
    services::DeviceRecord phone;
    phone.id = kAnnaPhone;
    phone.hasListed = 1;
    phone.listed = 1;
    anna.hasDevices = 1;
    anna.devices = {phone};
    services::FriendsListManager& list = *service_->friendsList();
    list.setOwnDeviceId(kOwnDevice);
    list.onFriends(true, {anna}, {});
    list.onPresence({}, {kAnnaPhone}, {}, {501});
    pump();
    // Titled with its own number, so "Mum" can only come from the contact lookup.
    chat_->addSmsMessage(u"+15550001", u"+15550001", smsAt(kBaseTime, MessageRecord::kIncoming));
    chat_->getOrCreate(ChatKey::user(501), u"anna");
    // 777 isn't in the friends list, so this row keeps its stored title and is offline.
    chat_->getOrCreate(ChatKey::user(777), u"Stranger");
    // State 2 takes the private conversations out of use while SMS rows stay available. Online is
    // separate: Anna's device is present, so her row is online and unavailable at once.
    fake_.currentState = 2;
    TestChatListDlg dialog(context(), false);
    ChatListModel& model = dialog.model();
    ASSERT_EQ(model.count(), 3);
    const struct {
        ChatKey key;
        const char* title;
        bool available;
        bool online;
    } cases[] = {{ChatKey::sms(u"+15550001"), "Mum", true, false},
                 {ChatKey::user(501), "Anna K.", false, true},
                 {ChatKey::user(777), "Stranger", false, false}};
    for (const auto& c : cases) {
        // rowOf gives -1 for a missing key and item(-1) gives null, so the assertion below stops
        // the test before the pointer is used.
        const ChatListItem* item = model.item(model.rowOf(c.key));
        ASSERT_NE(item, nullptr) << c.title;
        EXPECT_EQ(utf8(item->title), c.title);
        EXPECT_EQ(item->available, c.available) << c.title;
        EXPECT_EQ(item->online, c.online) << c.title;
    }
    // Back online, the same rows are usable; a state event refills.
    fake_.currentState = 1;
    // The cast calls the handler through the listener interface, the way the friends service would
    // reach the dialog.
    static_cast<services::FriendsServiceListener&>(dialog).onStateChanged(1);
    dialog.onCommand(services::ChatService::kConversationsChanged, 0);
    EXPECT_TRUE(model.item(model.rowOf(ChatKey::user(501)))->available);
}

// Bob is unread and takes the first row, Zed the second. Zed's availability follows the friends
// state, while the selection is what each refill must restore or drop.
TEST_F(ChatListDlgTest, AnUnavailableCurrentRowIsNotSelectedAgainAfterARefill) {
    chat_->getOrCreate(ChatKey::user(9), u"Zed");
    chat_->addSmsMessage(u"+15550002", u"Bob", smsAt(kBaseTime, kIncomingUnread));
    fake_.currentState = 1;
    TestChatListDlg dialog(context(), false);
    ChatListModel& model = dialog.model();
    const std::int32_t zed = model.rowOf(ChatKey::user(9));
    model.setSelectedRow(zed);
    model.refill();
    EXPECT_EQ(model.currentRow(), zed) << "an available row stays current";
    fake_.currentState = 2;
    // Availability is stored in the items, so this refill is needed to mark Zed unavailable before
    // he is selected. The next refill then finds an unavailable current row and must not select it
    // again.
    model.refill();
    model.setSelectedRow(model.rowOf(ChatKey::user(9)));
    model.refill();
    EXPECT_NE(model.currentRow(), model.rowOf(ChatKey::user(9)));
}

// State 1 lets friends and groups be started, state 2 does not; SMS depends on its own hook. No
// kind gives the message box, a single kind goes straight to its picker, and several give the
// menu. With SMS off and state 1 the menu holds 2 and 3.
TEST_F(ChatListDlgTest, CreateNewChatOffersWhatTheChatCanCarry) {
    const struct {
        bool sms;
        std::int32_t state;
        std::vector<std::string> calls;
        std::vector<std::int32_t> items;
        std::vector<std::string> boxes;
    } cases[] = {
        {false, 2, {}, {}, {"No message transport available right now!"}},
        {true, 2, {"contacts"}, {}, {}},
        {false, 1, {"menu"}, {2, 3}, {}},
        {true, 1, {"menu"}, {1, 2, 3}, {}},
    };
    for (const auto& c : cases) {
        smsAvailable_ = c.sms;
        fake_.currentState = c.state;
        boxes.clear();
        TestChatListDlg dialog(context(), false);
        dialog.createChat();
        EXPECT_EQ(dialog.calls, c.calls) << c.sms << " " << c.state;
        EXPECT_EQ(dialog.menuItems, c.items) << c.sms << " " << c.state;
        EXPECT_EQ(boxes, c.boxes) << c.sms << " " << c.state;
        // The menu answers 0 and the contact picker answers false, so whatever route was taken, no
        // conversation may be left behind.
        EXPECT_EQ(chat_->count(), 0u);
    }
}

// Uses the real ChatListDlg, not the recording subclass, so the real contact picker runs its
// screen.
TEST_F(ChatListDlgTest, WithOnlySmsTheContactsScreenRunsAndATypedNumberStartsTheChat) {
    smsAvailable_ = true;
    fake_.currentState = 2;
    // The script is handed the window being run; any that isn't the contacts screen is left alone.
    app_.script = [](app::Window& window) {
        auto* contacts = dynamic_cast<ContactsDlg*>(&window);
        if (contacts == nullptr) return;
        // No contacts ship: the screen lists nothing and takes what is typed.
        EXPECT_EQ(contacts->adapter()->count(), 0);
        contacts->list()->setSearchText(u"+15550009");
        contacts->onAccept();
    };
    ChatListDlg dialog(context(), false);
    dialog.createChat();
    // Exactly one modal run: with SMS as the single kind, no menu comes before the contacts.
    EXPECT_EQ(app_.runs, (std::vector<std::string>{"Contacts"}));
    ASSERT_NE(chat_->find(ChatKey::sms(u"+15550009")), nullptr);
    EXPECT_EQ(opened_, (std::vector<std::string>{"+15550009"}));
}

// The blocks share chat_ and opened_, so later counts and titles include what earlier blocks
// created.
TEST_F(ChatListDlgTest, TheChosenItemRunsItsPickerAndOpensTheNewConversation) {
    smsAvailable_ = true;
    fake_.currentState = 1;
    {
        TestChatListDlg dialog(context(), false);
        dialog.menuAnswer = ChatListDlg::kCreateFriends;
        dialog.friendChosen = true;
        dialog.friendId = 501;
        dialog.createChat();
        EXPECT_EQ(dialog.calls, (std::vector<std::string>{"menu", "friends"}));
        ASSERT_NE(chat_->find(ChatKey::user(501)), nullptr);
        EXPECT_EQ(opened_, (std::vector<std::string>{"Anna"}));
        // The list was refilled after the child closed, without a command 51 from the test.
        EXPECT_EQ(dialog.model().count(), 1);
    }
    {
        // A contact without a number and a cancelled group picker open nothing.
        TestChatListDlg dialog(context(), false);
        dialog.menuAnswer = ChatListDlg::kCreateSms;
        dialog.contactChosen = true;
        dialog.contactName = u"Nobody";
        dialog.createChat();
        dialog.menuAnswer = ChatListDlg::kCreateGroups;
        dialog.createChat();
        dialog.menuAnswer = 0;
        dialog.createChat();
        // Three calls of createChat: the contact has no number, the group picker is cancelled, and
        // the last menu answers 0, so no picker follows it. The chat still holds just Anna's
        // conversation.
        EXPECT_EQ(dialog.calls, (std::vector<std::string>{"menu", "contacts", "menu", "groups", "menu"}));
        EXPECT_EQ(chat_->count(), 1u);
        EXPECT_EQ(opened_.size(), 1u);
    }
    {
        // The group selection of the groups screens: none given picks
        // nothing, and the group picked opens its conversation.
        TestChatListDlg dialog(context(), false);
        dialog.groupsScreens = true;
        dialog.menuAnswer = ChatListDlg::kCreateGroups;
        dialog.createChat();
        // friends_ holds no groups screens yet, so the real pickGroup picks nothing.
        EXPECT_EQ(chat_->find(ChatKey::group(3)), nullptr);
        OneGroupScreens groups(friends_);
        friends_.setGroups(&groups);
        dialog.createChat();
        // groups is local to this block, so friends_ must let go of it before it is destroyed.
        friends_.setGroups(nullptr);
        ASSERT_NE(chat_->find(ChatKey::group(3)), nullptr);
        EXPECT_EQ(opened_.back(), "Riders");
        // Takes the group out again, leaving Anna's conversation as the only one for the next
        // block.
        chat_->remove(ChatKey::group(3));
    }
    {
        TestChatListDlg dialog(context(), false);
        dialog.menuAnswer = ChatListDlg::kCreateSms;
        dialog.contactChosen = true;
        dialog.contactName = u"Mum";
        dialog.contactPhone = u"+15550001";
        dialog.createChat();
        EXPECT_NE(chat_->find(ChatKey::sms(u"+15550001")), nullptr);
        EXPECT_EQ(opened_, (std::vector<std::string>{"Anna", "Riders", "Mum"}));
    }
}

// Both ways out of pick mode close the screen, but with different answers: a row gives kAccepted
// and kCloseAccepted, the map button gives kRejected and kCloseToMap with nothing picked.
TEST_F(ChatListDlgTest, PickModeReturnsTheRowOrNothingWithMapClosingTheChain) {
    chat_->addSmsMessage(u"+15550002", u"Bob", smsAt(kBaseTime, kIncomingUnread));
    chat_->addSmsMessage(u"+15550003", u"Cleo", smsAt(kBaseTime + 5, MessageRecord::kIncoming));
    {
        TestChatListDlg dialog(context(), true);
        EXPECT_EQ(utf8(dialog.rightButton()->caption()), "Map");
        dialog.activateRow(dialog.model().rowOf(ChatKey::sms(u"+15550003")));
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, ui::StdDlg::kAccepted);
        EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseAccepted);
        ASSERT_NE(dialog.picked(), nullptr);
        EXPECT_EQ(utf8(dialog.picked()->title()), "Cleo");
        EXPECT_TRUE(opened_.empty());
    }
    {
        TestChatListDlg dialog(context(), true);
        dialog.pressMap();
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, ui::StdDlg::kRejected);
        EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseToMap);
        EXPECT_EQ(dialog.picked(), nullptr);
    }
    {
        // A chat made in pick mode is the one picked, without opening it.
        smsAvailable_ = true;
        // With SMS as the only kind the menu is skipped, so menuAnswer needs no value here.
        fake_.currentState = 2;
        TestChatListDlg dialog(context(), true);
        dialog.contactChosen = true;
        dialog.contactName = u"Dan";
        dialog.contactPhone = u"+15550004";
        dialog.createChat();
        ASSERT_NE(dialog.picked(), nullptr);
        EXPECT_EQ(utf8(dialog.picked()->title()), "Dan");
        EXPECT_EQ(dialog.answer, ui::StdDlg::kAccepted);
        EXPECT_TRUE(opened_.empty());
    }
    // The modal entry answers what the screen picked.
    app_.script = [](app::Window& window) {
        // The cast holds because pickChat runs a ChatListDlg and activating a row in pick mode
        // opens no other window.
        auto& dialog = static_cast<ChatListDlg&>(window);
        dialog.activateRow(dialog.model().rowOf(ChatKey::sms(u"+15550002")));
    };
    // The dialog is gone when this returns; the conversation belongs to the chat service, so the
    // pointer can still be read.
    Conversation* picked = ChatListDlg::pickChat(context());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(utf8(picked->title()), "Bob");
    app_.script = [](app::Window& window) { static_cast<ChatListDlg&>(window).pressMap(); };
    EXPECT_EQ(ChatListDlg::pickChat(context()), nullptr);
}

// Bob is the only conversation, so row 0 is his both times. What differs is childClose_: by
// default the list stays open, while kCloseToMap from the child is passed on as the list's own
// close code.
TEST_F(ChatListDlgTest, OpeningARowRefillsAfterwardsAndAChildBackToTheMapClosesTheList) {
    chat_->addSmsMessage(u"+15550002", u"Bob", smsAt(kBaseTime, kIncomingUnread));
    TestChatListDlg dialog(context(), false);
    dialog.activateRow(0);
    EXPECT_EQ(opened_, (std::vector<std::string>{"Bob"}));
    EXPECT_FALSE(dialog.closed);
    childClose_ = FriendsClose{1, FriendsDlg::kCloseToMap};
    dialog.activateRow(0);
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseToMap);
}

// Rows are found by key before the first delete. Once Bob is gone Cleo moves up to row 0, and
// deleting her empties the list, which ends edit mode and disables the button.
TEST_F(ChatListDlgTest, DeletingTheLastRowLeavesEditModeAndDisablesEdit) {
    chat_->addSmsMessage(u"+15550002", u"Bob", smsAt(kBaseTime, kIncomingUnread));
    chat_->addSmsMessage(u"+15550003", u"Cleo", smsAt(kBaseTime + 5, MessageRecord::kIncoming));
    TestChatListDlg dialog(context(), false);
    dialog.toggleEditMode();
    ASSERT_TRUE(dialog.editMode());
    EXPECT_EQ(utf8(dialog.rightButton()->caption()), "Done");
    dialog.deleteRow(dialog.model().rowOf(ChatKey::sms(u"+15550002")));
    EXPECT_EQ(chat_->find(ChatKey::sms(u"+15550002")), nullptr);
    EXPECT_EQ(titles(dialog.model()), (std::vector<std::string>{"Cleo"}));
    EXPECT_TRUE(dialog.editMode());
    // One row is left, so 5 is outside the items; the call must have no effect.
    dialog.deleteRow(5);
    EXPECT_EQ(chat_->count(), 1u) << "a row outside the list deletes nothing";
    dialog.deleteRow(0);
    EXPECT_EQ(chat_->count(), 0u);
    EXPECT_FALSE(dialog.editMode());
    EXPECT_EQ(utf8(dialog.rightButton()->caption()), "Edit");
    EXPECT_TRUE(dialog.rightButton()->isDisabled());
}

// The message arrives after the dialog was filled and the post hook merely records, so the count
// stays 0 until the command is given by hand.
TEST_F(ChatListDlgTest, CommandFiftyOneRefillsAndASearchWithoutMatchesTouchesNoConversation) {
    TestChatListDlg dialog(context(), false);
    chat_->addSmsMessage(u"+15550002", u"Bob", smsAt(kBaseTime, kIncomingUnread));
    EXPECT_EQ(dialog.model().count(), 0);
    dialog.onCommand(services::ChatService::kConversationsChanged, 0);
    EXPECT_EQ(dialog.model().count(), 1);
    EXPECT_FALSE(dialog.rightButton()->isDisabled());
    // The filter hides rows but leaves the chat service alone: no rows are shown while its count
    // is still 1.
    dialog.list()->setSearchText(u"zz");
    EXPECT_EQ(dialog.model().count(), 0);
    EXPECT_EQ(chat_->count(), 1u);
    // Lower case "bo" finds "Bob", so the search ignores case. The letter that continues the match
    // is the final "b", which the letter list must then offer.
    dialog.list()->setSearchText(u"bo");
    EXPECT_EQ(titles(dialog.model()), (std::vector<std::string>{"Bob"}));
    // The keyboard offers what can follow the typed text.
    const std::vector<char16_t>& next = dialog.list()->letters().nextLetters;
    EXPECT_NE(std::find(next.begin(), next.end(), u'b'), next.end());
}

TEST_F(ChatListDlgTest, LeavingTheScreenClearsThePendingNotifications) {
    chat_->addSmsMessage(u"+15550002", u"Bob", smsAt(kBaseTime, kIncomingUnread));
    // Makes sure a notification is pending first; otherwise the check after suspend would pass
    // without anything having been cleared.
    ASSERT_NE(chat_->latestNotification(), nullptr);
    TestChatListDlg dialog(context(), false);
    dialog.suspend();
    EXPECT_EQ(chat_->latestNotification(), nullptr);
}

}  // namespace
}  // namespace screens
