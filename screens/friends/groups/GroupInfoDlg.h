// The group info screen ("Group info"): one group under its header (avatar
// with the type badge, name, type, id and description) and what the user
// may do with it.  Which items and bottom buttons show follows the user's
// membership, whether the user owns the group, and the group's type; the
// screen follows the groups part and reloads whenever the groups change.
//
// Application thread only.
#pragma once

#include <array>
#include <cstdint>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/avatars/AvatarStore.h"
#include "services/friends/service/GroupsManager.h"
#include "ui/core/Widget.h"

namespace ui {
class ImageButton;
class ScrollView;
}  // namespace ui

namespace screens {

class CaptionedImageButton;
class GroupsUi;

// The privacy item's second line, naming the group.
os::String groupPrivacyText(std::int32_t privacy, const os::String& groupName);
// "Closed", "Open" or "Hidden"; empty for another type.
os::String groupTypeText(std::int32_t type);

// The head of the screen: the group's avatar with its type badge, then the
// name, the type in its colour, the id on its plate and the description.
class GroupInfoHeader final : public ui::Widget {
public:
    explicit GroupInfoHeader(ui::Widget* parent);

    // Keeps the width; the height is what the avatar and the lines need.
    void setSize(const ui::Size& size) override;
    void layout() override;
    void paint(graphics::Canvas& canvas) override;

    void setGroup(std::int32_t groupId, const os::String& name, std::int32_t type,
                  const os::String& description, const graphics::ImageSpec& avatar);

    const os::String& name() const { return name_; }
    const os::String& typeText() const { return typeText_; }
    const os::String& idText() const { return idText_; }
    const os::String& description() const { return description_; }
    std::int32_t type() const { return type_; }

private:
    std::int32_t neededHeight();

    os::String name_;
    os::String typeText_;
    os::String idText_;
    os::String description_;
    std::int32_t type_ = services::kGroupOpen;
    graphics::ImageSpec avatar_;
};

class GroupInfoDlg final : public FriendsDlg,
                           private services::GroupsListener,
                           private services::AvatarStoreListener {
public:
    // The items, top to bottom.
    enum Item : std::int32_t {
        kUploadItem,
        kMembersItem,
        kInviterItem,
        kChatItem,
        kInviteItem,
        kNoticeItem,
        kPrivacyItem,
        kEditItem,
        kLeaveItem,
        kBanListItem,
        kDeleteItem,
        kWaitingItem,
        kItemCount
    };
    // The bottom bar's dialog buttons.
    enum Button : std::int32_t {
        kJoinButton,
        kCancelRequestButton,
        kAcceptButton,
        kRejectButton,
        kButtonCount
    };
    // The membership while a join waits for the server.
    static constexpr std::int32_t kJoining = -2;

    // What the opener knows of the group; the groups part's record replaces
    // it once the group is found.  groups outlives the dialog.
    GroupInfoDlg(GroupsUi& groups, std::int32_t groupId, const os::String& name,
                 const os::String& description, const os::String& avatarText, std::int32_t type,
                 std::int32_t state);
    ~GroupInfoDlg() override;

    // The screen of a group known only by its id, run modally.
    static FriendsClose showGroupInfo(GroupsUi& groups, std::int32_t groupId);

    // Whether the user's relation to the group changed (a refused join);
    // read by the opener after the modal run.
    bool changed() const { return changed_; }

    // Takes the group's record when the groups part knows the group; a
    // group that is gone closes the screen.
    void load();
    // Shows the current values and applies the visibility rules.
    void refresh();

    // Coming back on top loads the group again.
    void resume() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // What a click on the item or button does.
    void runItem(Item item);
    void pressButton(Button button);

    CaptionedImageButton* item(Item which) const { return items_[static_cast<std::size_t>(which)]; }
    ui::ImageButton* button(Button which) const { return buttons_[static_cast<std::size_t>(which)]; }
    // Whether the item or button is shown now.
    bool isShown(Item which) const;
    bool isShown(Button which) const;
    bool isEnabled(Button which) const;
    // Whether the bottom bar shows.
    bool barShown() const;
    GroupInfoHeader* header() const { return header_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

    std::int32_t groupId() const { return groupId_; }
    std::int32_t state() const { return state_; }
    std::int32_t type() const { return type_; }
    std::int32_t privacy() const { return privacy_; }
    bool notice() const { return notice_ != 0; }
    bool isOwner() const;
    const os::String& inviterLine() const { return inviterText_; }
    // -1 when no join waits.
    std::int32_t joinRequestId() const { return joinRequestId_; }

private:
    void onChanged() override { load(); }
    void onJoinFailed(std::uint32_t requestId) override;
    void onAvatarDownloaded(const os::String& avatarUrl) override;

    bool isMember() const;
    void takeAvatar(const os::String& text, std::uint32_t key);
    void join();
    void askAndLeave(const os::String& question, bool deleteGroup);
    // Follows a child that went back to the map; true when it did.
    bool afterChild(const FriendsClose& child);

    GroupsUi& groups_;
    std::int32_t groupId_;
    os::String name_;
    os::String description_;
    std::int32_t type_;
    std::int32_t state_;
    std::int32_t ownerId_ = -1;
    std::uint8_t notice_ = 0;
    std::int32_t privacy_ = services::kLocationUndefined;
    std::int32_t inviterId_ = -1;
    os::String inviterText_;
    std::int32_t joinRequestId_ = -1;
    bool changed_ = false;
    os::String avatarText_;
    graphics::ImageSpec avatar_;

    GroupInfoHeader* header_ = nullptr;
    ui::ScrollView* scroll_ = nullptr;
    std::array<CaptionedImageButton*, kItemCount> items_{};
    std::array<ui::ImageButton*, kButtonCount> buttons_{};
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
};

}  // namespace screens
