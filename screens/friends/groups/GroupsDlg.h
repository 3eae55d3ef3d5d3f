// The groups screen ("Orvalis.Groups"): every group the user has to do
// with, under three titled sections (invited in, member in, pending
// requests in), with the ways to the group's info, to the group search and
// to creating a group.  Opened in selection mode it lets another screen
// pick one of the user's own groups.  Rows of the groups the user belongs
// to carry a privacy icon that opens the privacy menu for that group.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/common/RowButtons.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/service/GroupsManager.h"
#include "ui/lists/ListAdapters.h"
#include "ui/lists/ListViewListener.h"

namespace services {
class AvatarStore;
class FriendsService;
}  // namespace services

namespace ui {
class ImageButton;
class ListView;
}  // namespace ui

namespace screens {

class GroupsUi;

// Member (0) or moderator (3): the groups the user belongs to.
bool isGroupMember(std::int32_t membership);

// The line that tells who invited the user: empty for inviter -1, the
// friend's nickname when the inviter is a friend, else that the inviting
// person is not a friend.
os::String inviterText(services::FriendsService& service, std::int32_t inviterId);

// The section of a row by the user's membership: invited 0, member and
// moderator 1, join requested 2, anything else 3.
std::int32_t sectionRank(std::int32_t membership);
// The section's title; rank 3 has none.
os::String sectionTitle(std::int32_t rank);

// The small picture of a group's type beside its avatar, reaching half its
// width into the avatar.  Types other than closed, open and hidden have none.
class GroupTypeIcon final : public AvatarDecoration {
public:
    explicit GroupTypeIcon(std::int32_t type) : type_(type) {}

    // Null for a type without a picture.
    static const graphics::ImageSpec* imageOf(std::int32_t type);

    // Half the picture's width: what the icon adds beside the avatar.
    std::int32_t width() override;
    // The picture's top right corner at rect's top right corner.
    void draw(graphics::Canvas& canvas, const graphics::Rect& rect) override;

    std::int32_t type() const { return type_; }

private:
    std::int32_t type_;
};

// One row, copied out of the group when the rows are built.
struct GroupListRow {
    std::int32_t groupId = 0;
    os::String name;
    // Kind 0 when the group has no avatar.
    graphics::ImageSpec avatar;
    os::String description;
    std::int32_t type = services::kGroupClosed;
    std::int32_t membership = services::kNoMembership;
    std::int32_t privacy = services::kLocationUndefined;
    // Only for an invitation: who sent it.
    os::String invitation;

    // The second line: the description, and the invitation under it.
    os::String secondLine() const;
};

class GroupsListModel final : public ui::ImageListAdapter, private services::GroupsListener {
public:
    // memberGroupsOnly (selection mode) keeps only the groups the user
    // belongs to.  Listens to the groups until destroyed; avatars may be
    // null (default pictures only).
    GroupsListModel(services::FriendsService& service, services::AvatarStore* avatars, bool memberGroupsOnly);
    ~GroupsListModel() override;
    GroupsListModel(const GroupsListModel&) = delete;
    GroupsListModel& operator=(const GroupsListModel&) = delete;

    // Builds the rows afresh from the groups: by section, then by name
    // without regard to case.
    void rebuild();

    std::int32_t count() override { return static_cast<std::int32_t>(rows_.size()); }
    // Null outside the rows.
    GroupListRow* row(std::int32_t index);
    const std::vector<GroupListRow>& rows() const { return rows_; }
    // Whether a section header stands above the row.
    bool hasHeader(std::int32_t index) const;
    bool memberGroupsOnly() const { return memberGroupsOnly_; }

    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void drawHeaderContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    bool startsGroup() override { return hasHeader(currentIndex()); }
    // Rows of member groups leave room for the privacy icon.
    std::int32_t backgroundFor() override;

private:
    void onChanged() override;

    services::FriendsService& service_;
    services::AvatarStore* avatars_;
    bool memberGroupsOnly_;
    std::vector<GroupListRow> rows_;
};

class GroupsDlg final : public FriendsDlg, private ui::ListViewListener {
public:
    // groups outlives the dialog.
    GroupsDlg(GroupsUi& groups, bool selectMode);
    ~GroupsDlg() override;

    // The screen in normal mode, run modally.
    static FriendsClose showGroups(GroupsUi& groups);
    // The screen in selection mode: true with the group's current name and
    // id when a row was chosen and the group still is the user's; otherwise
    // false and the outputs untouched.
    static bool selectGroup(GroupsUi& groups, os::String& name, std::int32_t& groupId);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // Leaving the screen empties the queue of group notices not yet seen.
    void suspend() override;

    // "Map" closes (1, -1); "Ok" takes the current row (or nothing past the
    // rows) and closes (1, 0).
    void pressRight();
    // Normal mode: the group's info, then the rows afresh; selection mode:
    // the row is taken as by "Ok".
    void activateRow(std::int32_t row);
    // "Find" and "Create new": their screen, then the rows afresh.
    void find();
    void createNew();
    // The privacy menu of a member row; a picked mode is the row's at once
    // and goes to the groups part.
    void choosePrivacy(std::int32_t row);

    bool selectMode() const { return selectMode_; }
    GroupsListModel& model() const { return *model_; }
    ui::ListView* list() const { return list_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }
    ui::ImageButton* findButton() const { return findButton_; }
    ui::ImageButton* createButton() const { return createButton_; }
    // Selection mode, after "Ok": the chosen group, -1 for none.
    std::int32_t chosenGroupId() const { return chosenGroupId_; }
    // Where the last drawing put the row's privacy icon; empty without one.
    graphics::Rect privacyButtonOf(std::int32_t row) const;

private:
    void drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void onPaintStart(std::int32_t row) override;
    bool onPress(std::int32_t row, ui::UIEvent& event) override;
    bool onRelease(std::int32_t row, ui::UIEvent& event) override;
    bool onClick(std::int32_t row, ui::UIEvent& event) override;
    // After a child screen: follows its way back to the map, else rebuilds.
    void afterChild(const FriendsClose& child);

    GroupsUi& groups_;
    bool selectMode_;
    std::unique_ptr<GroupsListModel> model_;
    ui::ListView* list_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    ui::ImageButton* findButton_ = nullptr;
    ui::ImageButton* createButton_ = nullptr;
    std::int32_t chosenGroupId_ = -1;
    // The privacy icons of the member rows.
    RowButtons buttons_;
};

}  // namespace screens
