// The create and edit dialogs over the screens' friends service: the form's
// checks in their order, what each "Ok" sends (the edit only what changed),
// the busy state that ignores a second "Ok" and the back key, the answers
// that close or keep the dialog, and the info screen after a creation.
#include "screens/friends/groups/GroupEditDlgs.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/text/Encoding.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

namespace t = services::testing;

// onlyRequest() compares these two with the type byte of the queued request, so a dialog that
// sends the wrong kind of request fails there, before its body is read.
constexpr std::uint8_t kCreateType = 59;
constexpr std::uint8_t kEditType = 69;
constexpr std::int32_t kGroupId = 4100;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// It sits outside the fixture because recordBox() is handed over as a plain function pointer and
// has no object to write to. The fixture's constructor empties it, so no test sees the boxes of
// the one before.
std::vector<std::string> boxes;
bool recordBox(const os::String&, const os::String& text) {
    boxes.push_back(utf8(text));
    return true;
}

// Records the screens the dialogs open instead of opening them.
class RecordingGroupsUi final : public GroupsUi {
public:
    using GroupsUi::GroupsUi;
    FriendsClose showGroups() override { return {}; }
    bool selectGroup(os::String&, std::int32_t&) override { return false; }
    // Keeps the id and hands back infoClose, which lets a test check both which group was opened
    // and what became of the info screen's close.
    FriendsClose showGroupInfo(std::int32_t groupId) override {
        infoShown.push_back(groupId);
        return infoClose;
    }
    FriendsClose showGroupSearch() override { return {}; }
    FriendsClose createGroupScreen() override { return {}; }
    FriendsClose editGroupScreen(std::int32_t) override { return {}; }
    FriendsClose showGroupmates(std::int32_t, const os::String&, bool) override { return {}; }
    FriendsClose showBannedUsers(std::int32_t, const os::String&) override { return {}; }
    void uploadGroupAvatar(std::int32_t) override {}

    std::vector<std::int32_t> infoShown;
    // A pair for which toMap() is true. It differs from the default close, so a result that
    // carries it can only have come from showGroupInfo().
    FriendsClose infoClose{1, -2};
};

// Catches every message box text in boxes and plays the server's side: onlyRequest() takes what a
// dialog sent, while answer() and created() feed the reply back under the same request id.
class GroupEditDlgsTest : public testing::FriendsScreensFixture {
protected:
    GroupEditDlgsTest() {
        boxes.clear();
        ui::setUnseenMessages(&recordBox);
    }
    // Takes the hook off again, so that recordBox() is not called once the test is over.
    ~GroupEditDlgsTest() override { ui::setUnseenMessages(nullptr); }

    services::GroupsManager& manager() { return *service_->groups(); }

    // The one request queued since the last look, of that type.
    t::FriendsRequest onlyRequest(std::uint8_t type) {
        // Taking the requests also empties the queue. The tests lean on this: after one look,
        // sent().empty() means that nothing new was sent since.
        std::vector<t::FriendsRequest> requests = sent();
        EXPECT_EQ(requests.size(), 1u);
        // The expectation above does not stop the function, so an empty list has to leave here
        // before requests[0] is read. The default request returned has no id, which callers turn
        // into 0.
        if (requests.empty()) return {};
        EXPECT_EQ(requests[0].type, type);
        return requests[0];
    }
    // Reports the result of a request. The tests use code 0 for success and other codes for a
    // failure; pump() then lets the dialog hear of it before the next check.
    void answer(std::uint32_t requestId, std::uint8_t code) {
        service_->onRequestResult(static_cast<std::int32_t>(requestId), code);
        pump();
    }
    // Hands the manager a finished creation directly. The request id decides which dialog takes
    // it, so a test can also pass the id of a request that nobody made.
    void created(std::uint32_t requestId, std::int32_t groupId) {
        services::GroupRecord record;
        record.groupId = groupId;
        record.name = u"Hikers";
        // Marks the name as one of the fields this record carries; the others stay unmarked.
        record.present[services::kGroupName] = 1;
        manager().onGroupCreated(static_cast<std::int32_t>(requestId), &record);
        pump();
    }
    // Puts one group, with the user as its member, into the manager's list. Each field filled in
    // is also marked present, and a field added here needs its mark in the loop as well.
    void knowGroup(std::int32_t groupId, const os::String& name, const os::String& description,
                   std::int32_t type) {
        services::GroupRecord record;
        record.groupId = groupId;
        record.name = name;
        record.description = description;
        record.type = type;
        record.membership = services::kGroupMember;
        for (std::uint32_t field : {services::kGroupName, services::kGroupDescription, services::kGroupType,
                                    services::kGroupMembership})
            record.present[field] = 1;
        // The groups of a session that logged in.
        manager().setOwnDeviceId(0x0000000100000002ull);
        manager().onGroups(true, {}, {record}, {});
        pump();
    }

    // Has to stay above groups_: members are built in the order of their declaration, and groups_
    // is constructed from friends_.
    FriendsUi friends_{*service_, nullptr};
    RecordingGroupsUi groups_{friends_};
};

TEST_F(GroupEditDlgsTest, TheFormStartsWithoutATypeAndOffersTheThreeInOrder) {
    CreateGroupDlg dialog(groups_);
    // No type is preselected, so the user has to choose one; the next test shows what "Ok" does
    // without it.
    EXPECT_EQ(dialog.typeValue(), GroupFormDlg::kNoType);
    // Stops the test on a wrong count, since the loop below asks for the choices 0 to 2.
    ASSERT_EQ(dialog.typeChoice()->choiceCount(), 3u);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{"Open", services::kGroupOpen},
                                                                        {"Closed", services::kGroupClosed},
                                                                        {"Hidden", services::kGroupHidden}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(utf8(dialog.typeChoice()->choiceAt(i).text), expected[i].first);
        EXPECT_EQ(dialog.typeChoice()->choiceAt(i).value, expected[i].second);
    }
    EXPECT_EQ(utf8(dialog.nameCaption()->text()), "Name");
    EXPECT_EQ(utf8(dialog.typeCaption()->text()), "Type");
    EXPECT_EQ(utf8(dialog.descriptionCaption()->text()), "Description");
}

// The third case leaves out both name and type and expects the type's box alone, which proves both
// the order of the checks and that the first failure ends them.
TEST_F(GroupEditDlgsTest, OkChecksTheTypeFirstThenTheNameAndSendsNothingWhenEitherIsMissing) {
    const struct {
        const char16_t* name;
        std::int32_t type;
        const char* box;
    } cases[] = {
        {u"Hikers", GroupFormDlg::kNoType, "Please select type of the group to create."},
        {u"", services::kGroupOpen, "Please enter group name."},
        {u"", GroupFormDlg::kNoType, "Please select type of the group to create."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // The fixture's constructor runs once for the test and not for each case, so the boxes of
        // the previous case are dropped here.
        boxes.clear();
        CreateGroupDlg dialog(groups_);
        dialog.setNameText(c.name);
        dialog.selectType(c.type);
        dialog.pressOk();
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_FALSE(dialog.isBusy());
        EXPECT_FALSE(dialog.closed);
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(GroupEditDlgsTest, ACreationIsSentOnceAndItsAnswerOpensTheNewGroup) {
    // Lives outside the script so that the check after the screen has returned can see that the
    // script ran and that the request carried an id; 0 stands for none.
    std::uint32_t requestId = 0;
    // The script is run on the window the screen opens and acts as its user. The cast to a
    // reference throws if that window is of another type, so a wrong dialog can't pass unnoticed.
    app_.script = [&](app::Window& window) {
        auto& dialog = dynamic_cast<CreateGroupDlg&>(window);
        dialog.setNameText(u"Hikers");
        // Texts go as typed: the blanks stay.
        dialog.setDescriptionText(u" Up the hill ");
        dialog.selectType(services::kGroupHidden);
        dialog.pressOk();
        const t::FriendsRequest request = onlyRequest(kCreateType);
        requestId = request.requestId.value_or(0);
        const auto& body = std::get<t::CreateGroupRequest>(request.body);
        EXPECT_EQ(body.name, "Hikers");
        EXPECT_EQ(body.description, " Up the hill ");
        EXPECT_EQ(body.groupType, services::kGroupHidden);
        EXPECT_EQ(body.thirdText, "");
        EXPECT_TRUE(dialog.isBusy());
        // waitCursor logs each switch of the cursor. One true here and {true, false} at the end
        // show that the ignored second "Ok" did not start the wait again.
        EXPECT_EQ(platform_.waitCursor, std::vector<bool>{true});
        // Busy: a second "Ok" and the back key do nothing.
        dialog.pressOk();
        dialog.reject();
        EXPECT_TRUE(sent().empty());
        EXPECT_FALSE(dialog.closed);
        // Another request's creation is not this dialog's.
        created(requestId + 1, 99);
        EXPECT_FALSE(dialog.closed);
        created(requestId, kGroupId);
        EXPECT_TRUE(dialog.closed);
        EXPECT_FALSE(dialog.isBusy());
    };
    const FriendsClose close = runCreateGroupScreen(groups_);
    EXPECT_NE(requestId, 0u);
    EXPECT_EQ(app_.runs, std::vector<std::string>{"Create new group"});
    // One entry only: the creation with the foreign id, group 99, opened nothing.
    EXPECT_EQ(groups_.infoShown, std::vector<std::int32_t>{kGroupId});
    // The info screen's close is the screen's.
    EXPECT_TRUE(close.toMap());
    EXPECT_EQ(platform_.waitCursor, (std::vector<bool>{true, false}));
}

TEST_F(GroupEditDlgsTest, AFailedCreationEndsTheWaitAndKeepsTheInput) {
    app_.script = [&](app::Window& window) {
        auto& dialog = dynamic_cast<CreateGroupDlg&>(window);
        dialog.setNameText(u"Hikers");
        dialog.selectType(services::kGroupOpen);
        dialog.pressOk();
        // Kept for the answer below; the failure has to name the dialog's own request to end the
        // wait.
        const std::uint32_t requestId = onlyRequest(kCreateType).requestId.value_or(0);
        // "You exceed your groups limit" is the manager's to tell.
        answer(requestId, 60);
        EXPECT_FALSE(dialog.isBusy());
        EXPECT_FALSE(dialog.closed);
        EXPECT_EQ(utf8(dialog.nameText()), "Hikers");
        EXPECT_EQ(dialog.typeValue(), services::kGroupOpen);
        // The user may try again; the back key then closes.
        dialog.pressOk();
        // Only the checks inside matter here: exactly one new request went out, so the failed
        // attempt left the dialog able to send.
        onlyRequest(kCreateType);
        // Request ids go up by one with each request, so the second attempt has the first id plus
        // 1.
        answer(requestId + 1, 60);
        dialog.reject();
        EXPECT_TRUE(dialog.closed);
    };
    const FriendsClose close = runCreateGroupScreen(groups_);
    // A failed creation followed by the back key opens no info screen, and the close stays at its
    // zeros.
    EXPECT_TRUE(groups_.infoShown.empty());
    EXPECT_EQ(close.answer, 0);
    EXPECT_EQ(close.code, 0);
}

TEST_F(GroupEditDlgsTest, AnEditSendsOnlyWhatChanged) {
    const struct {
        const char* what;
        const char16_t* name;
        const char16_t* description;
        std::int32_t type;
        // Bit 1 stands for the type, 2 for the name and 4 for the description. The last case
        // changes name and description, so it expects 2 + 4 = 6.
        std::uint8_t mask;
    } cases[] = {
        {"the type alone", u"Hikers", u"Up the hill", services::kGroupHidden, 1},
        {"the name alone, its case counts", u"hikers", u"Up the hill", services::kGroupOpen, 2},
        {"name and description", u"Walkers", u"Down the hill", services::kGroupOpen, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same group, an open one called "Hikers", so whatever differs
        // in the case's row is what the mask has to show.
        EditGroupDlg dialog(groups_, kGroupId, u"Hikers", u"Up the hill", services::kGroupOpen);
        dialog.setNameText(c.name);
        dialog.setDescriptionText(c.description);
        dialog.selectType(c.type);
        dialog.pressOk();
        const t::FriendsRequest request = onlyRequest(kEditType);
        const auto& body = std::get<t::EditGroupRequest>(request.body);
        EXPECT_EQ(body.groupId, static_cast<std::uint32_t>(kGroupId));
        EXPECT_EQ(body.mask, c.mask);
        // A field travels only when its bit is set: with mask 2 the type must be absent, not
        // merely equal to the old one.
        EXPECT_EQ(body.groupType.has_value(), (c.mask & 1) != 0);
        if (body.groupType) {
            EXPECT_EQ(*body.groupType, c.type);
        }
        // The "-" stands for an absent text, so that a field left out is not mistaken for one sent
        // empty.
        EXPECT_EQ(body.name.value_or("-"), (c.mask & 2) != 0 ? utf8(c.name) : "-");
        EXPECT_EQ(body.description.value_or("-"), (c.mask & 4) != 0 ? utf8(c.description) : "-");
        EXPECT_TRUE(dialog.isBusy());
        dialog.pressOk();
        EXPECT_TRUE(sent().empty()) << "a second Ok while busy";
        answer(request.requestId.value_or(0), 0);
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, 1);
        EXPECT_EQ(dialog.closeCode(), 0);
    }
}

// Walks one dialog through three refusals in turn: no change, an emptied name, and a failure from
// the server. None of them closes it.
TEST_F(GroupEditDlgsTest, AnEditWithoutChangesSaysSoAndAFailedOneStaysOpen) {
    EditGroupDlg dialog(groups_, kGroupId, u"Hikers", u"Up the hill", services::kGroupClosed);
    EXPECT_EQ(utf8(dialog.nameText()), "Hikers");
    EXPECT_EQ(utf8(dialog.descriptionText()), "Up the hill");
    EXPECT_EQ(dialog.typeValue(), services::kGroupClosed);
    dialog.pressOk();
    EXPECT_EQ(boxes, std::vector<std::string>{"No changes were made."});
    // An unchanged form costs no request and does not make the dialog busy, so it can be corrected
    // at once.
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(dialog.closed);
    EXPECT_FALSE(dialog.isBusy());

    // An emptied name is refused before the changes are looked at.
    boxes.clear();
    dialog.setNameText(u"");
    dialog.pressOk();
    EXPECT_EQ(boxes, std::vector<std::string>{"Please enter group name."});

    dialog.setNameText(u"Walkers");
    dialog.pressOk();
    const std::uint32_t requestId = onlyRequest(kEditType).requestId.value_or(0);
    // An id this dialog never sent. Were the id not compared, this failure would end the wait
    // while the real request is still open.
    answer(requestId + 7, 61);
    EXPECT_TRUE(dialog.isBusy()) << "another request's failure";
    // "Only the owner can edit the group." is the manager's to tell.
    answer(requestId, 61);
    EXPECT_FALSE(dialog.isBusy());
    EXPECT_FALSE(dialog.closed);
    EXPECT_EQ(utf8(dialog.nameText()), "Walkers");
}

// The first call runs before the manager knows the group and must open no window. After
// knowGroup() the same call opens the dialog with the values of the manager's record.
TEST_F(GroupEditDlgsTest, TheEditScreenOpensOnlyForAKnownGroupWithItsValues) {
    FriendsClose close = runEditGroupScreen(groups_, kGroupId);
    EXPECT_TRUE(app_.runs.empty());
    EXPECT_EQ(close.answer, 0);

    knowGroup(kGroupId, u"Hikers", u"Up the hill", services::kGroupHidden);
    app_.script = [&](app::Window& window) {
        auto& dialog = dynamic_cast<EditGroupDlg&>(window);
        EXPECT_EQ(dialog.groupId(), kGroupId);
        EXPECT_EQ(utf8(dialog.nameText()), "Hikers");
        EXPECT_EQ(utf8(dialog.descriptionText()), "Up the hill");
        EXPECT_EQ(dialog.typeValue(), services::kGroupHidden);
        // Leaving by the back key gives a close with answer 0 and code 0, as the checks after the
        // run expect.
        dialog.reject();
    };
    close = runEditGroupScreen(groups_, kGroupId);
    EXPECT_EQ(app_.runs, std::vector<std::string>{"Edit group"});
    EXPECT_EQ(close.answer, 0);
    EXPECT_EQ(close.code, 0);
}

}  // namespace
}  // namespace screens
