/*
 * Shows one group's details with the actions its viewer may take. The dialog keeps its own copy of
 * the group's values: load() fills it from the groups manager, and refresh() turns it into the
 * header's content, the tiles' and buttons' visibility and the layout. Clicks arrive in
 * onWidgetCommand() and go on to runItem() or pressButton(), which open child screens or send
 * requests. The membership state steers what is offered, with a local "joining" state between the
 * join request and the manager's news of the group. Closes of some child screens are passed
 * through afterChild(), so that a wish to leave for the map can travel up.
 */
#include "screens/friends/groups/GroupInfoDlg.h"

#include <algorithm>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "screens/friends/chat/TalkWithDlg.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "screens/friends/common/PrivacySelector.h"
#include "screens/friends/groups/GroupsDlg.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/chat/ChatKey.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Frame.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListRowHelpers.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The header's avatar is the avatar store's large size.
constexpr std::int32_t kHeaderAvatarSizeClass = 2;
constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;
// The answer buttons carry no command of their own; onWidgetCommand() tells them apart by their
// pointers.
constexpr std::int32_t kNoCommand = -1;
constexpr std::int32_t kNameFont = ui::ListAdapter::kLabelFont;
constexpr std::int32_t kLineFont = ui::ListAdapter::kDescriptionFont;
// The skin colours of the three types.
constexpr std::int32_t kOpenColour = 63;
constexpr std::int32_t kClosedColour = 64;
constexpr std::int32_t kHiddenColour = 65;
// Used round the whole header and between avatar and texts; neededHeight() counts it twice, for
// top and bottom.
constexpr std::int32_t kHeaderGap = 8;

std::int32_t fontHeight(std::int32_t index) { return ui::skinFontHeight(index); }

// Without a skin the colour is plain black, so the header can still be painted.
graphics::Color skinColour(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->colour(index) : 0xFF000000u;
}

// Any type other than closed or open gets the hidden colour. For an unknown type this doesn't
// show, since groupTypeText() gives it an empty text.
graphics::Color typeColour(std::int32_t type) {
    switch (type) {
    case services::kGroupClosed:
        return skinColour(kClosedColour);
    case services::kGroupOpen:
        return skinColour(kOpenColour);
    default:
        return skinColour(kHiddenColour);
    }
}

// Points at the image constants and owns nothing.
struct PrivacyIcons {
    const graphics::ImageSpec* normal;
    const graphics::ImageSpec* pressed;
    const graphics::ImageSpec* disabled;
};

// A hidden location and a privacy not chosen yet share the closed icon; only groupPrivacyText()
// tells the two apart.
PrivacyIcons privacyIcons(std::int32_t privacy) {
    switch (privacy) {
    case services::kLocationExact:
        return {&img::kPmFriendsPrivacyOpen, &img::kPmFriendsPrivacyOpenP, &img::kPmFriendsPrivacyOpenD};
    case services::kLocationRough:
        return {&img::kPmFriendsPrivacyOpenRough, &img::kPmFriendsPrivacyOpenRoughP,
                &img::kPmFriendsPrivacyOpenRoughD};
    default:
        return {&img::kPmFriendsPrivacyClosed, &img::kPmFriendsPrivacyClosedP,
                &img::kPmFriendsPrivacyClosedD};
    }
}

// The items as tiles, as many to a row as the width allows; hidden items
// leave no gap.
class ItemTiles final : public ui::Widget {
public:
    static constexpr std::int32_t kMinTileWidth = 240;

    explicit ItemTiles(ui::Widget* parent) : ui::Widget(parent, kFillWidth) {}

    // Takes the width only. The height follows from the children, so the one asked for is ignored.
    void setSize(const ui::Size& size) override {
        width_ = size.width;
        layout();
    }
    void layout() override {
        // At least one column, which also keeps the division below from dividing by zero. A width
        // of 500 gives 2 columns of 250; a width of 200 gives 1 column of 200.
        const std::int32_t columns = std::max(1, width_ / kMinTileWidth);
        const std::int32_t tileWidth = width_ / columns;
        std::int32_t column = 0;
        std::int32_t y = y_;
        std::int32_t rowHeight = 0;
        for (std::uint32_t i = 0; i < children_.count(); ++i) {
            ui::Widget* child = children_[i];
            // Skipped before the column is counted, so the next visible tile moves into the place.
            if (child->isHidden()) continue;
            child->setPosition({x_ + column * tileWidth, y});
            // The child gets its width and settles its own height, which is read right after; the
            // two steps can't be swapped.
            child->setSize(ui::Size{tileWidth, 0});
            rowHeight = std::max(rowHeight, child->height());
            // A full row moves y down by its tallest tile. With 2 columns and three tiles 50 high,
            // y grows by 50 after the second tile and by another 50 after the loop, 100 in all.
            if (++column == columns) {
                column = 0;
                y += rowHeight;
                rowHeight = 0;
            }
        }
        // Adds a last row that was not filled. After a full row, or with no visible tile,
        // rowHeight is 0 and nothing is added.
        y += rowHeight;
        // Marked for repainting only when the height really changed.
        if (y - y_ != height_) {
            height_ = y - y_;
            dirty_ = 1;
        }
    }
};

}  // namespace

// A privacy outside the three known values reads as not defined yet, so the function has a
// sentence for every number.
os::String groupPrivacyText(std::int32_t privacy, const os::String& groupName) {
    const char16_t* text = nullptr;
    switch (privacy) {
    case services::kLocationHidden:
        text = u"Your location is hidden from %ls";
        break;
    case services::kLocationExact:
        text = u"Your exact location is visible to %ls";
        break;
    case services::kLocationRough:
        text = u"Your rough location is visible to %ls";
        break;
    default:
        text = u"You haven't defined privacy mode for %ls yet";
        break;
    }
    // The sentence is translated first and the name put in afterwards, since a sentence that
    // already held the name would match no translation. Each translation has to keep the one %ls.
    return os::String::format(os::tr(text).c_str(), groupName);
}

// An unknown type gives an empty string, and the header then leaves that line blank.
os::String groupTypeText(std::int32_t type) {
    switch (type) {
    case services::kGroupClosed:
        return os::tr(u"Closed", u"Orvalis.Groups");
    case services::kGroupOpen:
        return os::tr(u"Open", u"Orvalis.Groups");
    case services::kGroupHidden:
        return os::tr(u"Hidden", u"Orvalis.Groups");
    default:
        return os::String();
    }
}

// --- GroupInfoHeader ---------------------------------------------------------------------------

GroupInfoHeader::GroupInfoHeader(ui::Widget* parent) : ui::Widget(parent, kFillWidth) {}

// The avatar is measured by drawing it without a canvas, which only widens the box. The result is
// the taller of avatar and text lines plus both gaps: an avatar of 100 beside lines of 20, 16 and
// 24 gives max(100, 60) + 16 = 116.
std::int32_t GroupInfoHeader::neededHeight() {
    GroupTypeIcon badge(type_);
    graphics::Rect box(0, 0, 0, 0);
    drawGroupAvatar(nullptr, box, avatar_, &badge);
    const graphics::Picture plate = ui::loadPicture(img::kNpGroupId);
    // The plate grows with the font but never falls below its picture's natural height. paint()
    // works this out in the same way, and the two must stay equal or the lines below the plate
    // shift.
    const std::int32_t idHeight =
        std::max(fontHeight(kLineFont) + ui::Frame::verticalMargins(plate, 0), plate.naturalHeight);
    std::int32_t lines = fontHeight(kNameFont) + fontHeight(kLineFont) + idHeight;
    // Room for one line of description, and none when it is empty. paint() lets the description
    // use whatever is left down to the bottom gap.
    if (!description_.isEmpty()) lines += fontHeight(kLineFont);
    return std::max(box.height(), lines) + 2 * kHeaderGap;
}

// The caller sets the width; the height asked for is replaced by the one the content needs.
void GroupInfoHeader::setSize(const ui::Size& size) {
    ui::Widget::setSize(ui::Size{size.width, neededHeight()});
}

void GroupInfoHeader::layout() {
    const std::int32_t height = neededHeight();
    if (height != height_) {
        height_ = height;
        dirty_ = 1;
    }
}

// Texts are prepared here once, so paint() only draws them. The dirty mark is set even if layout()
// finds the same height, because a new name or avatar may fit the old size.
void GroupInfoHeader::setGroup(std::int32_t groupId, const os::String& name, std::int32_t type,
                               const os::String& description, const graphics::ImageSpec& avatar) {
    name_ = name;
    type_ = type;
    typeText_ = groupTypeText(type);
    idText_ = os::String::format(u"id: %d", groupId);
    description_ = description;
    avatar_ = avatar;
    layout();
    dirty_ = 1;
}

void GroupInfoHeader::paint(graphics::Canvas& canvas) {
    const graphics::Rect all = bounds();
    GroupTypeIcon badge(type_);
    // Starts as an empty box at the top left corner. The first call, without a canvas, grows it to
    // the avatar's size, the second draws into it, and the texts then begin to the right of its
    // x1.
    graphics::Rect box(all.x0 + kHeaderGap, all.y0 + kHeaderGap, all.x0 + kHeaderGap, all.y0 + kHeaderGap);
    drawGroupAvatar(nullptr, box, avatar_, &badge);
    drawGroupAvatar(&canvas, box, avatar_, &badge);

    const std::int32_t left = box.x1 + kHeaderGap;
    const std::int32_t right = all.x1 - kHeaderGap;
    std::int32_t y = all.y0 + kHeaderGap;
    ui::TextStyle plain;
    plain.colours.text = skinColour(ui::ListView::kEmptyColour);
    ui::drawStyledText(canvas, graphics::Rect(left, y, right, y + fontHeight(kNameFont)), name_, plain,
                       kNameFont, 0);
    y += fontHeight(kNameFont);
    ui::TextStyle typed;
    typed.colours.text = typeColour(type_);
    ui::drawStyledText(canvas, graphics::Rect(left, y, right, y + fontHeight(kLineFont)), typeText_, typed,
                       kLineFont, 0);
    y += fontHeight(kLineFont);

    // The id on its plate, as wide as the text needs.
    const graphics::Picture plate = ui::loadPicture(img::kNpGroupId);
    const std::int32_t plateHeight =
        std::max(fontHeight(kLineFont) + ui::Frame::verticalMargins(plate, 0), plate.naturalHeight);
    std::int32_t textWidth = 0;
    {
        // The font is a bare pointer got from the skin, so the reference to the skin is held until
        // the measuring is done. Without skin or font the text width stays 0 and the plate keeps
        // its natural width.
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        if (graphics::Font* font = skin ? skin->font(kLineFont) : nullptr)
            textWidth =
                font->measureText(idText_.c_str(), static_cast<std::int32_t>(idText_.length()), true).width;
    }
    // Wide enough for the text and its margins, but not past the header's right gap. A text of 50
    // with margins of 12 on a plate 40 wide gives 62, or 55 if only 55 are free.
    const std::int32_t plateWidth =
        std::min(right - left,
                 std::max(plate.naturalWidth, textWidth + ui::Frame::horizontalMargins(plate, 0)));
    const graphics::Rect plateBox(left, y, left + plateWidth, y + plateHeight);
    ui::drawFrameBox(canvas, plateBox, img::kNpGroupId);
    ui::TextStyle onPlate;
    // A plate that names no text colour of its own, marked by 0, takes the colour of the name
    // line.
    onPlate.colours.text = plate.colours[0] != 0 ? plate.colours[0] : plain.colours.text;
    onPlate.alignment = graphics::kTextCenter | graphics::kTextMiddle;
    ui::drawStyledText(canvas, plateBox, idText_, onPlate, kLineFont, 0);
    y += plateHeight;

    if (!description_.isEmpty())
        ui::drawStyledText(canvas, graphics::Rect(left, y, right, all.y1 - kHeaderGap), description_, plain,
                           kLineFont, 0);
}

// --- GroupInfoDlg ------------------------------------------------------------------------------

GroupInfoDlg::GroupInfoDlg(GroupsUi& groups, std::int32_t groupId, const os::String& name,
                           const os::String& description, const os::String& avatarText, std::int32_t type,
                           std::int32_t state)
    : FriendsDlg(groups.friends().service(), os::TrText{u"Group info", nullptr}),
      groups_(groups),
      groupId_(groupId),
      name_(name),
      description_(description),
      type_(type),
      state_(state) {
    // Shows the avatar the caller already knows, before the manager is asked. load() replaces it
    // if the group is found there with an image of its own.
    if (!avatarText.isEmpty()) {
        if (services::AvatarStore* avatars = groups_.friends().avatars())
            takeAvatar(avatarText, avatars->registerAvatarUrl(avatarText));
    }

    scroll_ = new ui::ScrollView(contentWidget(), false, false);
    scroll_->setFlags(ui::Widget::kFillBoth);
    auto* column = new ui::ScrollContent(scroll_, true);
    header_ = new GroupInfoHeader(column);
    auto* tiles = new ItemTiles(column);

    struct ItemLook {
        const char16_t* caption;
        const graphics::ImageSpec* normal;
        const graphics::ImageSpec* pressed;
    };
    // Rows follow the order of the Item values, because row i becomes items_[i]. The shown table
    // in refresh() uses the same order, so a new item has to be placed alike in both.
    const ItemLook looks[kItemCount] = {
        {u"Upload avatar", &img::kPmFriendsUploadAvatar, &img::kPmFriendsUploadAvatarP},
        {u"Members list", &img::kPmGroupsMembers, &img::kPmGroupsMembersP},
        {u"Show profile of the inviting person", &img::kPmGroupsInviterInfo, &img::kPmGroupsInviterInfoP},
        {u"Chat", &img::kPmGroupsChat, &img::kPmGroupsChatP},
        {u"Invite friends", &img::kPmGroupsInvite, &img::kPmGroupsInviteP},
        {u"Notice about new messages", &img::kPmGroupsMessageNoticeNone, &img::kPmGroupsMessageNoticeNone},
        {u"Privacy", &img::kPmFriendsPrivacyClosed, &img::kPmFriendsPrivacyClosedP},
        {u"Edit group", &img::kPmGroupsEdit, &img::kPmGroupsEditP},
        {u"Leave group", &img::kPmGroupsLeave, &img::kPmGroupsLeaveP},
        {u"Ban list", &img::kPmGroupsBanlist, &img::kPmGroupsBanlistP},
        {u"Delete group", &img::kPmGroupsLeave, &img::kPmGroupsLeaveP},
        {u"Loading info, please wait...", &img::kPmFriendsWait, &img::kPmFriendsWait},
    };
    for (std::int32_t i = 0; i < kItemCount; ++i) {
        const ItemLook& look = looks[i];
        // The normal picture also serves as the disabled one.
        items_[static_cast<std::size_t>(i)] =
            new CaptionedImageButton(tiles, os::tr(look.caption), *look.normal, *look.pressed, *look.normal);
    }

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    rightButton_ = addRightButton(kMapButtonKind, os::tr(u"Map"));
    buttons_[kJoinButton] = addDialogButton(os::tr(u"Join the group"), img::kBmGroupsEnter,
                                            &img::kBmGroupsEnterP, nullptr, kNoCommand);
    buttons_[kCancelRequestButton] = addDialogButton(os::tr(u"Cancel request"), img::kBmGroupsCancelRequest,
                                                     &img::kBmGroupsCancelRequestP, nullptr, kNoCommand);
    buttons_[kAcceptButton] = addDialogButton(os::tr(u"Accept invitation"), img::kBmGroupsEnterByInvite,
                                              &img::kBmGroupsEnterByInviteP, nullptr, kNoCommand);
    buttons_[kRejectButton] = addDialogButton(os::tr(u"Reject invitation"), img::kBmGroupsRejectInvite,
                                              &img::kBmGroupsRejectInviteP, nullptr, kNoCommand);

    // Focus goes from Back and Map through the tiles to the answer buttons. Hidden ones get a
    // position too, so refresh() can show or hide them without numbering them again.
    std::int32_t position = 0;
    setFocusOrder(leftButton_, position++);
    setFocusOrder(rightButton_, position++);
    for (CaptionedImageButton* each : items_) setFocusOrder(each, position++);
    for (ui::ImageButton* each : buttons_) setFocusOrder(each, position++);
    setFocus(leftButton_);

    // Comes after all widgets are built, since refresh() writes to the header, the tiles and the
    // buttons. The listeners are added last, so no callback meets a dialog without its first
    // values.
    load();
    if (services::GroupsManager* manager = friendsService().groups()) manager->addListener(this);
    if (services::AvatarStore* avatars = groups_.friends().avatars()) avatars->addListener(this);
}

// Both registrations end here, as the manager and the avatar store would otherwise call into a
// destroyed dialog.
GroupInfoDlg::~GroupInfoDlg() {
    if (services::AvatarStore* avatars = groups_.friends().avatars()) avatars->removeListener(this);
    if (services::GroupsManager* manager = friendsService().groups()) manager->removeListener(this);
}

// Opens the group by its id alone. The starting state is "no membership", so a group the manager
// doesn't know stays open with empty texts instead of being closed by load().
FriendsClose GroupInfoDlg::showGroupInfo(GroupsUi& groups, std::int32_t groupId) {
    GroupInfoDlg dialog(groups, groupId, os::String(), os::String(), os::String(), services::kGroupOpen,
                        services::kNoMembership);
    if (!dialog.closed) {
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->runModal(&dialog);
    }
    return {dialog.answer, dialog.closeCode()};
}

bool GroupInfoDlg::isMember() const { return isGroupMember(state_); }

// An owner id of -1 means that no owner is known. It is ruled out first, so it can't match an own
// id that happens to be -1 as well.
bool GroupInfoDlg::isOwner() const {
    services::OwnAccountManager* own = friendsService().ownAccount();
    return own != nullptr && ownerId_ != -1 && ownerId_ == own->ownUserId();
}

// The old picture is dropped before anything else, so a key of 0 leaves no avatar of an earlier
// state behind. The text is kept even then, as onAvatarDownloaded() compares against it.
void GroupInfoDlg::takeAvatar(const os::String& text, std::uint32_t key) {
    avatarText_ = text;
    avatar_ = graphics::ImageSpec();
    if (key == 0) return;
    if (services::AvatarStore* avatars = groups_.friends().avatars())
        services::requestAvatarImage(avatar_, key, kHeaderAvatarSizeClass, *avatars);
}

// Copies the group's values from the manager and refreshes the screen, or closes it if a group the
// user belonged to is gone. It may run any number of times, and on a closed dialog it does
// nothing.
void GroupInfoDlg::load() {
    if (closed) return;
    bool found = false;
    std::int32_t inviter = -1;
    if (services::GroupsManager* manager = friendsService().groups()) {
        std::unique_ptr<services::GroupsCursor> cursor = manager->createCursor();
        if (const services::Group* group = cursor->findGroup(groupId_)) {
            found = true;
            ownerId_ = group->ownerId();
            name_ = group->name();
            description_ = group->description();
            type_ = group->type();
            // Overwrites the local "joining" state too, so the waiting tile disappears as soon as
            // the manager lists the group with its real membership.
            state_ = group->membership();
            notice_ = group->notice();
            privacy_ = group->privacy();
            inviter = group->inviter();
            // A group without an image leaves the avatar given to the constructor in place.
            if (group->avatarImage() != 0) takeAvatar(group->avatarKey(), group->avatarImage());
        }
    }
    if (found) {
        // The friends list is looked at once the groups' cursor is gone.
        inviterId_ = inviter;
        inviterText_ = inviterText(friendsService(), inviterId_);
        refresh();
        return;
    }
    // A group met through search or by its id only, or one whose join
    // waits for the server, is not among the user's groups yet.
    if (state_ == services::kNoMembership || state_ == kJoining) {
        refresh();
        return;
    }
    // Only the screen on top tells; one beneath closes without a word.
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application != nullptr && application->topWindow() == this)
        ui::showInfoText(os::tr(u"Group doesn't exist or you're not a member of this group."));
    // Any other state means the group was the user's and has since vanished, so there is nothing
    // left to show.
    closeWith(kAccepted, kCloseAccepted);
}

// Derives everything visible from the copied fields and asks the manager nothing, which is why
// join() can change state_ and call it directly.
void GroupInfoDlg::refresh() {
    header_->setGroup(groupId_, name_, type_, description_, avatar_);
    const PrivacyIcons icons = privacyIcons(privacy_);
    CaptionedImageButton* privacy = item(kPrivacyItem);
    privacy->setPictures(*icons.normal, *icons.pressed, *icons.disabled);
    privacy->setSecondText(groupPrivacyText(privacy_, name_));
    item(kInviterItem)->setSecondText(inviterText_);
    const graphics::ImageSpec& notice =
        notice_ != 0 ? img::kPmGroupsMessageNoticeP : img::kPmGroupsMessageNoticeNone;
    // This tile is a switch, so its picture shows the setting and is the same for all three button
    // states.
    item(kNoticeItem)->setPictures(notice, notice, notice);

    const bool member = isMember();
    const bool owner = isOwner();
    // One entry per Item, in the enum's order. An owner gets "Delete group" where another member
    // gets "Leave group"; the waiting tile appears only while a join is under way.
    const bool shown[kItemCount] = {
        owner,                              // upload avatar
        member,                             // members list
        state_ == services::kGroupInvited,  // inviter
        member,                             // chat
        member,                             // invite friends
        member,                             // notice
        member,                             // privacy
        owner,                              // edit
        member && !owner,                   // leave
        owner,                              // ban list
        owner,                              // delete
        state_ == kJoining,                 // waiting
    };
    for (std::int32_t i = 0; i < kItemCount; ++i) items_[static_cast<std::size_t>(i)]->setHidden(!shown[i]);

    // An invited user sees Accept and Reject enabled. Someone neither invited nor a member who
    // looks at a closed group sees both, but disabled. For an open group without an invitation
    // both are hidden.
    const bool answer = state_ == services::kGroupInvited || (!member && type_ == services::kGroupClosed);
    // A closed group the user was not invited into takes no answer; nor
    // does any group while a join waits.
    const bool answerable =
        !(state_ != services::kGroupInvited && type_ == services::kGroupClosed && !member) &&
        state_ != kJoining;
    // Pressing it turns the state into "joining", which hides it at once; together with the check
    // in pressButton() this stops a second join request.
    buttons_[kJoinButton]->setHidden(!(state_ == services::kNoMembership && type_ == services::kGroupOpen));
    buttons_[kCancelRequestButton]->setHidden(true);
    for (const Button which : {kAcceptButton, kRejectButton}) {
        buttons_[which]->setHidden(!answer);
        buttons_[which]->setDisabled(!answerable);
    }
    // The bar goes away as a whole when it would have no visible button. The window is laid out
    // again only if setHidden() returns true, as the scroll area's room depends on the bar.
    bool anyButton = false;
    for (ui::ImageButton* each : buttons_) anyButton = anyButton || !each->isHidden();
    ui::Widget* bar = barBox() != nullptr ? static_cast<ui::Widget*>(barBox()) : buttonBar();
    if (bar != nullptr && bar->setHidden(!anyButton)) root()->layout();
    // The content settles its height first, because the scroll view around it has to work with the
    // new one.
    if (scroll_->content() != nullptr) scroll_->content()->layout();
    scroll_->layout();
    scroll_->markDirty();
}

bool GroupInfoDlg::isShown(Item which) const { return !item(which)->isHidden(); }

bool GroupInfoDlg::isShown(Button which) const { return !button(which)->isHidden(); }

bool GroupInfoDlg::isEnabled(Button which) const { return !button(which)->isDisabled(); }

// Looks for the bar in the same way as refresh(), the box first and the plain button bar
// otherwise, so it reports on the widget that was really hidden.
bool GroupInfoDlg::barShown() const {
    const ui::Widget* bar = barBox() != nullptr ? static_cast<ui::Widget*>(barBox()) : buttonBar();
    return bar != nullptr && !bar->isHidden();
}

// While another screen was on top the group may have changed or vanished, so the values are read
// afresh; this can also close the dialog.
void GroupInfoDlg::resume() {
    FriendsDlg::resume();
    load();
}

void GroupInfoDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // Tested after the base class has had its turn, because that may already have closed the
    // dialog.
    if (closed || command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        back();
        return;
    }
    if (widget == rightButton_) {
        // The code tells the screens beneath to close as well; a parent dialog picks it up the way
        // afterChild() does here.
        closeWith(kAccepted, kCloseToMap);
        return;
    }
    // At most one widget matches, and the function returns right after acting, since the action
    // may have closed the dialog.
    for (std::int32_t i = 0; i < kItemCount; ++i)
        if (widget == items_[static_cast<std::size_t>(i)]) {
            runItem(static_cast<Item>(i));
            return;
        }
    for (std::int32_t i = 0; i < kButtonCount; ++i)
        if (widget == buttons_[static_cast<std::size_t>(i)]) {
            pressButton(static_cast<Button>(i));
            return;
        }
}

// True means that this dialog followed the child's close; the callers then stop instead of
// reloading.
bool GroupInfoDlg::afterChild(const FriendsClose& child) { return followChild(child.answer, child.code); }

// Runs one tile's action. The manager may be null, so each case that needs it checks first. Cases
// whose effect shows on this screen end with load().
void GroupInfoDlg::runItem(Item which) {
    services::GroupsManager* manager = friendsService().groups();
    switch (which) {
    case kUploadItem:
        groups_.uploadGroupAvatar(groupId_);
        break;
    case kMembersItem:
        afterChild(groups_.showGroupmates(groupId_, name_, isOwner()));
        break;
    case kInviterItem:
        if (afterChild(groups_.friends().showUserInfo(inviterText_, inviterId_))) return;
        load();
        break;
    case kChatItem:
        // Without a chat service the tile does nothing.
        if (services::ChatService* chat = groups_.chat())
            TalkWithDlg::show(*chat, groups_.friends(), services::ChatKey::group(groupId_), name_);
        break;
    case kInviteItem: {
        std::vector<std::int32_t> userIds;
        // The invitation goes out only when the selection was confirmed; userIds is filled by that
        // call, so it has to be made first.
        if (groups_.friends().selectFriends(userIds) && manager != nullptr)
            manager->invite(groupId_, userIds);
        break;
    }
    case kNoticeItem:
        // Asks for the opposite of the current setting: notice_ 0 requests true, anything else
        // false. The screen is reloaded only if the manager accepts the change.
        if (manager != nullptr && manager->setMessageNotice(groupId_, notice_ == 0)) load();
        break;
    case kPrivacyItem: {
        PrivacyChoice choice(name_);
        // A cancelled choice leaves the privacy as it was and sends nothing.
        if (!PrivacySelector::run(choice)) return;
        if (manager != nullptr) {
            services::PrivacyEntry entry;
            entry.id = groupId_;
            entry.privacy = static_cast<std::uint8_t>(choice.privacy());
            manager->setPrivacy({entry});
        }
        // Reads the privacy back from the manager, so the tile shows what is stored there and not
        // merely what was picked.
        load();
        break;
    }
    case kEditItem:
        afterChild(groups_.editGroupScreen(groupId_));
        break;
    case kLeaveItem:
        askAndLeave(os::tr(u"You are going to leave the group. Are you sure?"), false);
        break;
    case kBanListItem:
        if (afterChild(groups_.showBannedUsers(groupId_, name_))) return;
        load();
        break;
    case kDeleteItem:
        askAndLeave(os::tr(
                        u"You are going to delete the group. This will affect all group members and can not "
                        u"be undone. Are you sure?"),
                    true);
        break;
    case kWaitingItem:
    case kItemCount:
        break;
    }
}

void GroupInfoDlg::pressButton(Button which) {
    // Checks visibility and the disabled state itself, so a call that doesn't come from a click
    // can't trigger an answer the screen is not offering.
    if (button(which)->isHidden() || button(which)->isDisabled()) return;
    switch (which) {
    case kJoinButton:
    case kAcceptButton:
        join();
        break;
    case kCancelRequestButton:
        askAndLeave(os::tr(u"You are going to cancel join request. Are you sure?"), false);
        break;
    case kRejectButton:
        askAndLeave(os::tr(u"You are going to reject invitation. Are you sure?"), false);
        break;
    case kButtonCount:
        break;
    }
}

// Sends the join, or the acceptance of an invitation, and keeps the request's id for
// onJoinFailed(). It calls refresh() and not load(), because load() would replace "joining" with
// the old state of a group the manager already lists.
void GroupInfoDlg::join() {
    services::GroupsManager* manager = friendsService().groups();
    if (manager == nullptr) return;
    joinRequestId_ = static_cast<std::int32_t>(manager->join(groupId_));
    state_ = kJoining;
    refresh();
}

// Nothing happens unless the user says yes. The dialog is closed before the request goes out:
// load() ignores a closed dialog, so the group's removal can't bring up the message that it
// doesn't exist.
void GroupInfoDlg::askAndLeave(const os::String& question, bool deleteGroup) {
    if (!ui::askYesNoText(question)) return;
    closeWith(kRejected, kCloseAccepted);
    services::GroupsManager* manager = friendsService().groups();
    if (manager == nullptr) return;
    if (deleteGroup) {
        manager->deleteGroup(groupId_);
    } else {
        manager->leave(groupId_);
    }
}

void GroupInfoDlg::onJoinFailed(std::uint32_t requestId) {
    // -1 means that no join was sent, and it is tested first because as an unsigned number it
    // would be 4294967295. The stored id is turned back to unsigned, so large ids still compare
    // equal.
    if (joinRequestId_ == -1 || static_cast<std::uint32_t>(joinRequestId_) != requestId) return;
    changed_ = true;
    accept();
}

void GroupInfoDlg::onAvatarDownloaded(const os::String& avatarUrl) {
    // The store reports every download, so those for other avatars are passed over, as is
    // everything while this group has no avatar text.
    if (avatarText_.isEmpty() || !(avatarUrl == avatarText_)) return;
    // The arrived picture may differ in size from what was shown before, so the header measures
    // itself again, then the column and the scroll view follow. The dirty mark repaints even if no
    // size changed.
    header_->layout();
    if (scroll_->content() != nullptr) scroll_->content()->layout();
    scroll_->layout();
    scroll_->markDirty();
}

}  // namespace screens
