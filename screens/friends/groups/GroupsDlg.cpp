/*
 * Shows the user's groups as a sorted, sectioned list and runs the dialog around it, either for
 * browsing or for picking one group. The model copies the groups out of the groups manager into
 * its own rows, sorts them by membership and name, and does so again whenever the manager reports
 * a change. The dialog owns the model and the list view, opens the other group screens from its
 * buttons and rows, and rebuilds the rows when such a screen returns and the dialog stays open. It
 * also decorates the rows of member groups with a privacy icon, whose clicks change the setting
 * instead of opening the group. Pointers to rows last only until the next rebuild, so code that
 * runs another window keeps the group's id instead.
 */
#include "screens/friends/groups/GroupsDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/text/CharClass.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/PrivacySelector.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/friends/people/FriendsLists.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/UserProfile.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The avatar pictures of the rows are the avatar store's normal size.
constexpr std::int32_t kRowAvatarSizeClass = 1;
constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;
constexpr std::int32_t kOkButtonKind = 2;
// The dialog buttons report no command: their clicks are told apart by
// the widget.
constexpr std::int32_t kNoCommand = -1;
// Sorts after the three known sections and has an empty title.
constexpr std::int32_t kUnranked = 3;

// Rows of member groups and the other rows take different grounds: the
// former's leave room for the privacy icon.  The adapter keeps them in the
// slots of the middle and last rows, which this list does not otherwise
// tell apart.
constexpr std::int32_t kPlainSlot = ui::ListAdapter::kMiddle;
constexpr std::int32_t kCutSlot = ui::ListAdapter::kLast;

}  // namespace

// Invited users and those whose request is pending do not count as members. The picking filter,
// the row's ground, the privacy icon and the privacy menu all ask here, so that they agree on
// which rows are which.
bool isGroupMember(std::int32_t membership) {
    return membership == services::kGroupMember || membership == services::kGroupModerator;
}

// An inviterId of -1 gives an empty text. A missing friends list and an inviter who is not a
// friend both give the same fallback sentence.
os::String inviterText(services::FriendsService& service, std::int32_t inviterId) {
    if (inviterId == -1) return os::String();
    os::String nickname;
    bool found = false;
    if (services::FriendsListManager* list = service.friendsList()) {
        std::unique_ptr<services::FriendsListCursor> cursor = list->createCursor();
        if (const services::FriendUser* user = cursor->findFriend(static_cast<std::uint32_t>(inviterId))) {
            nickname = user->profile().field(services::kNicknameField).text;
            // Kept apart from the nickname, so a friend whose nickname is empty is still reported
            // as the sender and not as a stranger.
            found = true;
        }
    }
    if (!found) return os::tr(u"The inviting person is not in your list of friends");
    return os::String::format(os::tr(u"Invitation sent by %ls").c_str(), nickname);
}

// The sort, the section headers and their titles all rest on these ranks. Members and moderators
// share rank 1 and so stand in one section, mixed by name.
std::int32_t sectionRank(std::int32_t membership) {
    switch (membership) {
    case services::kGroupInvited:
        return 0;
    case services::kGroupMember:
    case services::kGroupModerator:
        return 1;
    case services::kGroupJoinRequested:
        return 2;
    default:
        return kUnranked;
    }
}

// The cases must follow the numbers given by sectionRank().
os::String sectionTitle(std::int32_t rank) {
    switch (rank) {
    case 0:
        return os::tr(u"Invited in:");
    case 1:
        return os::tr(u"Member in:");
    case 2:
        return os::tr(u"Pending requests in:");
    default:
        return os::String();
    }
}

// --- GroupTypeIcon -----------------------------------------------------------------------------

const graphics::ImageSpec* GroupTypeIcon::imageOf(std::int32_t type) {
    // An unknown type has no picture, so width() is 0 and draw() paints nothing. drawContent()
    // relies on this when it passes -1 for a missing row.
    switch (type) {
    case services::kGroupClosed:
        return &img::kDsGroupsTypeClosed;
    case services::kGroupOpen:
        return &img::kDsGroupsTypeOpen;
    case services::kGroupHidden:
        return &img::kDsGroupsTypeHidden;
    default:
        return nullptr;
    }
}

std::int32_t GroupTypeIcon::width() {
    const graphics::ImageSpec* image = imageOf(type_);
    // Half the picture's width is reported, while draw() paints all of it leftwards from the right
    // edge. A picture 20 wide reports 10 but covers the 20 units before x1.
    return image != nullptr ? ui::loadPicture(*image).naturalWidth / 2 : 0;
}

void GroupTypeIcon::draw(graphics::Canvas& canvas, const graphics::Rect& rect) {
    const graphics::ImageSpec* image = imageOf(type_);
    if (image == nullptr) return;
    const graphics::Picture picture = ui::loadPicture(*image);
    ui::drawFrameBox(canvas,
                     graphics::Rect(rect.x1 - picture.naturalWidth, rect.y0, rect.x1,
                                    rect.y0 + picture.naturalHeight),
                     *image);
}

// --- GroupListRow ------------------------------------------------------------------------------

os::String GroupListRow::secondLine() const {
    // The line break is added even after an empty description, so an invitation always stands on
    // the second line, matching the two lines that drawContent() reserves.
    if (invitation.isEmpty()) return description;
    return description + os::String::format(u"\n%ls", invitation);
}

// --- GroupsListModel ---------------------------------------------------------------------------

GroupsListModel::GroupsListModel(services::FriendsService& service, services::AvatarStore* avatars,
                                 bool memberGroupsOnly)
    : ImageListAdapter(false), service_(service), avatars_(avatars), memberGroupsOnly_(memberGroupsOnly) {
    setEmptyText(os::tr(u"The list of groups is empty."));
    setHeaderImage(img::kNpFriendsListHeader);
    // The colours come from the header picture, so the picture is set first. A first colour of 0
    // is replaced by opaque white.
    headerColours_ = {headerPicture_.colours[0] != 0 ? headerPicture_.colours[0] : 0xFFFFFFFFu,
                      headerPicture_.colours[1], headerPicture_.colours[2]};
    // Each ground is followed in the next slot by its pressed variant. backgroundFor() depends on
    // that pairing when it adds 1.
    setBackground(kPlainSlot, img::kNpFriendsListPad);
    setBackground(kPlainSlot + 1, img::kNpFriendsListPadP);
    setBackground(kCutSlot, img::kNpFriendsListPadCut);
    setBackground(kCutSlot + 1, img::kNpFriendsListPadCutP);
    setBackground(kFirst, img::kNpFriendsListPad);
    setBackground(kFirstPressed, img::kNpFriendsListPadP);
    setBackground(kSingle, img::kNpFriendsListPad);
    setBackground(kSinglePressed, img::kNpFriendsListPadP);
    // Without a groups manager the model stays empty and is never notified. rebuild() then still
    // runs and leaves no selection.
    if (services::GroupsManager* groups = service_.groups()) groups->addListener(this);
    rebuild();
}

GroupsListModel::~GroupsListModel() {
    // The manager would otherwise go on calling onChanged() on a destroyed model.
    if (services::GroupsManager* groups = service_.groups()) groups->removeListener(this);
}

void GroupsListModel::onChanged() { rebuild(); }

// Every pointer obtained from row() becomes invalid here.
void GroupsListModel::rebuild() {
    rows_.clear();
    if (services::GroupsManager* groups = service_.groups()) {
        // The invitation texts need the friends list's lock: they are made
        // once the groups' cursor is gone, so that the two locks are never
        // held together.
        std::vector<std::int32_t> inviters;
        {
            std::unique_ptr<services::GroupsCursor> cursor = groups->createCursor();
            while (services::Group* group = cursor->nextGroup()) {
                // When picking a group, only those the user belongs to are offered.
                if (memberGroupsOnly_ && !isGroupMember(group->membership())) continue;
                GroupListRow row;
                row.groupId = group->id();
                row.name = group->name();
                // An image id of 0 means there is no avatar to fetch, and the row keeps its empty
                // picture.
                if (group->avatarImage() != 0 && avatars_ != nullptr)
                    services::requestAvatarImage(row.avatar, group->avatarImage(), kRowAvatarSizeClass,
                                                 *avatars_);
                row.description = group->description();
                row.type = group->type();
                row.membership = group->membership();
                row.privacy = group->privacy();
                // One entry is added for each row, after the filter above, so inviters[i] belongs
                // to rows_[i]. That holds only until the sort, which is why the invitation texts
                // are filled in before it.
                inviters.push_back(row.membership == services::kGroupInvited ? group->inviter() : -1);
                rows_.push_back(std::move(row));
            }
        }
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].membership == services::kGroupInvited)
                rows_[i].invitation = inviterText(service_, inviters[i]);
    }
    // Rank comes before name, so an invitation to "Zebra" stands above a membership in "Alps".
    // hasHeader() needs the rows of one section to be neighbours.
    std::sort(rows_.begin(), rows_.end(), [](const GroupListRow& a, const GroupListRow& b) {
        const std::int32_t rankA = sectionRank(a.membership);
        const std::int32_t rankB = sectionRank(b.membership);
        if (rankA != rankB) return rankA < rankB;
        return os::compareNoCase(a.name.c_str(), b.name.c_str()) < 0;
    });
    // The selection is kept by position, not by group. If row 4 was selected and three rows
    // remain, it moves to row 0, or to -1 when the list is empty.
    if (selectedRow_ >= count()) selectedRow_ = count() > 0 ? 0 : -1;
    postChanged();
}

GroupListRow* GroupsListModel::row(std::int32_t index) {
    if (index < 0 || index >= count()) return nullptr;
    return &rows_[static_cast<std::size_t>(index)];
}

// A header stands above row 0 and wherever the rank differs from that of the row before. For ranks
// 0, 0, 1, 2 these are rows 0, 2 and 3.
bool GroupsListModel::hasHeader(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(rows_.size())) return false;
    if (index == 0) return true;
    return sectionRank(rows_[static_cast<std::size_t>(index)].membership) !=
           sectionRank(rows_[static_cast<std::size_t>(index) - 1].membership);
}

std::int32_t GroupsListModel::backgroundFor() {
    const std::int32_t state = rowState();
    // A pressed row is highlighted in any case, other states only while the focus look is being
    // drawn.
    const bool highlighted = (drawFocusLook_ && state != 0) || (state & kStatePressedBit) != 0;
    const GroupListRow* shown = row(currentIndex());
    const bool member = shown != nullptr && isGroupMember(shown->membership);
    return (member ? kCutSlot : kPlainSlot) + (highlighted ? 1 : 0);
}

void GroupsListModel::drawHeaderContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const GroupListRow* shown = row(currentIndex());
    // The text has to be set before the base class measures or draws the header, since it changes
    // from section to section.
    headerText_ = shown != nullptr ? sectionTitle(sectionRank(shown->membership)) : os::String();
    ImageListAdapter::drawHeaderContent(canvas, rect, measureOnly);
}

void GroupsListModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const GroupListRow* shown = row(currentIndex());
    // The picture reference below may bind to this empty spec, so it has to live as long as the
    // function uses that reference.
    const graphics::ImageSpec none;
    GroupTypeIcon icon(shown != nullptr ? shown->type : -1);
    const graphics::ImageSpec& picture = shown != nullptr ? shown->avatar : none;
    // The box starts with no size, and the call without a canvas only measures, leaving the
    // avatar's size in it for the height and the drawing below.
    graphics::Rect box(rect.x0, rect.y0, rect.x0, rect.y0);
    drawGroupAvatar(nullptr, box, picture, &icon);
    // The invitation adds a line under the description.
    const std::int32_t lines = shown != nullptr && !shown->invitation.isEmpty() ? 2 : 1;
    const std::int32_t texts = ui::skinFontHeight(kLabelFont) + lines * ui::skinFontHeight(kDescriptionFont);
    // The tallest of the minimum height, the avatar and the texts decides. With a minimum of 40,
    // an avatar of 48 and texts of 54, the row is 54 high.
    const std::int32_t height = std::max({minContentHeight(), box.height(), texts});
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + height;
        return;
    }
    if (shown == nullptr) return;
    // The avatar is centred in the row: at a row height of 60 and an avatar height of 48 it starts
    // 6 below the top.
    const std::int32_t top = rect.y0 + (rect.height() - box.height()) / 2;
    graphics::Rect at(rect.x0, top, rect.x0 + box.width(), top + box.height());
    drawGroupAvatar(canvas, at, picture, &icon);
    drawTexts(*canvas, graphics::Rect(at.x1, rect.y0, rect.x1, rect.y1), shown->name, shown->secondLine(),
              os::String());
}

// --- GroupsDlg ---------------------------------------------------------------------------------

GroupsDlg::GroupsDlg(GroupsUi& groups, bool selectMode)
    : FriendsDlg(groups.friends().service(), os::TrText{selectMode ? u"Select group" : u"Groups", nullptr}),
      groups_(groups),
      selectMode_(selectMode) {
    // The model comes before the list view, which is given its pointer. In select mode it leaves
    // out the groups the user is not a member of.
    model_ = std::make_unique<GroupsListModel>(groups_.friends().service(), groups_.friends().avatars(),
                                               selectMode);
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::ListView(nullptr, model_.get(), false, false);
    list_->setFlags(ui::Widget::kFillBoth);
    list_->setHighlight(false);
    grid->addWidget(list_, 0, 0);
    // As decorator the dialog adds the privacy icon to each row, and as row listener it gets the
    // presses and clicks that may fall on that icon.
    model_->setDecorator(this);
    list_->setRowListener(this);
    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    rightButton_ = selectMode_ ? addRightButton(kOkButtonKind, os::tr(u"Ok"))
                               : addRightButton(kMapButtonKind, os::tr(u"Map"));
    findButton_ =
        addDialogButton(os::tr(u"Find"), img::kBmGroupsFind, &img::kBmGroupsFindP, nullptr, kNoCommand);
    createButton_ = addDialogButton(os::tr(u"Create new"), img::kBmGroupsCreate, &img::kBmGroupsCreateP,
                                    nullptr, kNoCommand);
    setFocusOrder(list_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);
    setFocusOrder(findButton_, 3);
    setFocusOrder(createButton_, 4);
    setFocus(rightButton_);
}

GroupsDlg::~GroupsDlg() {
    // The list draws from the model, which goes before the dialog's tree.
    if (list_ != nullptr) list_->setRowListener(nullptr);
    // The list is deleted by hand, ahead of the base class, so that nothing can draw from the
    // model once it is reset below.
    delete list_;
    list_ = nullptr;
    model_.reset();
}

FriendsClose GroupsDlg::showGroups(GroupsUi& groups) {
    GroupsDlg dialog(groups, false);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
    return {dialog.answer, dialog.closeCode()};
}

// The two output arguments are written only when the result is true. A cancelled dialog, no
// selected row or a group that can no longer be found all return false and leave them as they
// were.
bool GroupsDlg::selectGroup(GroupsUi& groups, os::String& name, std::int32_t& groupId) {
    std::int32_t chosen = -1;
    {
        // The inner scope ends the dialog, and with it the model's listening, before the groups
        // are locked by the cursor below. Only the id is carried out of it.
        GroupsDlg dialog(groups, true);
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->runModal(&dialog);
        if (dialog.answer != kAccepted || dialog.closeCode() != kCloseAccepted) return false;
        chosen = dialog.chosenGroupId();
    }
    if (chosen == -1) return false;
    services::GroupsManager* manager = groups.friends().service().groups();
    if (manager == nullptr) return false;
    std::unique_ptr<services::GroupsCursor> cursor = manager->createCursor();
    // The group is looked up again by id because it may have disappeared while the dialog was
    // open.
    const services::Group* group = cursor->findGroup(chosen);
    if (group == nullptr) return false;
    name = group->name();
    groupId = group->id();
    return true;
}

void GroupsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // The base class may have closed the dialog while handling the command, in which case nothing
    // more may be started from it.
    if (closed) return;
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == leftButton_) {
            back();
        } else if (widget == rightButton_) {
            pressRight();
        } else if (widget == findButton_) {
            find();
        } else if (widget == createButton_) {
            createNew();
        }
        // A click on any other widget ends here, so its value is never taken for a row index.
        return;
    }
    if (command.id == ui::ListView::kActivateCommand) activateRow(static_cast<std::int32_t>(command.value));
}

void GroupsDlg::suspend() {
    if (services::GroupsManager* groups = friendsService().groups()) groups->clearNotices();
    FriendsDlg::suspend();
}

void GroupsDlg::pressRight() {
    if (!selectMode_) {
        closeWith(kAccepted, kCloseOrdinary);
        return;
    }
    // With no selection the index is -1, row() gives null and the chosen id becomes -1, which
    // selectGroup() turns into false.
    const GroupListRow* chosen = model_->row(model_->selectedRow());
    chosenGroupId_ = chosen != nullptr ? chosen->groupId : -1;
    closeWith(kAccepted, kCloseAccepted);
}

void GroupsDlg::activateRow(std::int32_t index) {
    const GroupListRow* chosen = model_->row(index);
    if (chosen == nullptr) return;
    if (selectMode_) {
        // Activating a row while picking does the same as selecting it and pressing Ok, so the
        // selection must be set before pressRight() reads it.
        model_->setSelectedRow(index);
        pressRight();
        return;
    }
    afterChild(groups_.showGroupInfo(chosen->groupId));
}

void GroupsDlg::find() { afterChild(groups_.showGroupSearch()); }

void GroupsDlg::createNew() { afterChild(groups_.createGroupScreen()); }

void GroupsDlg::afterChild(const FriendsClose& child) {
    // When followChild() returns true this dialog takes over the child's close, so there is no
    // list left to refresh. Otherwise the child may have changed groups and the rows are read
    // afresh.
    if (followChild(child.answer, child.code)) return;
    model_->rebuild();
}

void GroupsDlg::choosePrivacy(std::int32_t index) {
    GroupListRow* chosen = model_->row(index);
    if (chosen == nullptr || !isGroupMember(chosen->membership)) return;
    // The menu runs modally: the rows may be rebuilt meanwhile, and the row
    // with them, so the group is known by its id from here on.
    const std::int32_t groupId = chosen->groupId;
    PrivacyChoice choice(chosen->name);
    // A cancelled menu leaves both the rows and the manager untouched.
    if (!PrivacySelector::run(choice)) return;
    // The row is changed directly so that the icon shows the new setting without waiting for the
    // manager. If the group has left the list meanwhile, no row matches.
    for (std::int32_t i = 0; i < model_->count(); ++i)
        if (GroupListRow* row = model_->row(i); row->groupId == groupId) row->privacy = choice.privacy();
    if (services::GroupsManager* groups = friendsService().groups()) {
        services::PrivacyEntry entry;
        entry.id = groupId;
        entry.privacy = static_cast<std::uint8_t>(choice.privacy());
        groups->setPrivacy({entry});
    }
    // The rows were edited outside rebuild(), so the list has to be told to redraw.
    model_->postChanged();
}

// --- the privacy icons -------------------------------------------------------------------------

void GroupsDlg::onPaintStart(std::int32_t row) { buttons_.startDrawing(row); }

void GroupsDlg::drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const std::int32_t index = model_->currentIndex();
    const GroupListRow* shown = model_->row(index);
    // Rows without the icon leave the rectangle as it is, in measuring as well as in drawing, and
    // so keep their full width.
    if (shown == nullptr || !isGroupMember(shown->membership)) return;
    buttons_.drawAtEnd(canvas, rect, privacyButtonImage(shown->privacy, index == buttons_.pressed()), index,
                       measureOnly);
}

graphics::Rect GroupsDlg::privacyButtonOf(std::int32_t row) const { return buttons_.of(row); }

bool GroupsDlg::onPress(std::int32_t row, ui::UIEvent& event) {
    if (!buttons_.press(row, event.position())) return false;
    // The redraw brings up the pressed picture, which drawTrailing() chooses by comparing the row
    // with buttons_.pressed().
    model_->postChanged();
    return true;
}

bool GroupsDlg::onRelease(std::int32_t, ui::UIEvent&) {
    // Releasing only restores the icon's normal look. The menu is opened by onClick().
    if (buttons_.release()) model_->postChanged();
    return false;
}

bool GroupsDlg::onClick(std::int32_t row, ui::UIEvent& event) {
    // The position is tested again here, so a click elsewhere on the row returns false and leaves
    // the privacy setting alone.
    if (!buttons_.hit(row, event.position())) return false;
    choosePrivacy(row);
    return true;
}

}  // namespace screens
