/*
 * Runs the group search: a query field over a list that grows page by page. GroupSearchDlg owns
 * the widgets and the GroupSearchModel; the model sends requests to the groups manager and hears
 * the answers as its listener. The id of each request waits in pending_, and an answer whose id is
 * not there is dropped, which is how an abandoned search ends. Drawing drives the paging: when the
 * list steps past the last loaded row, moveNext() asks for the next page. The list reads the
 * model, so it has to be deleted before it.
 */
#include "screens/friends/groups/GroupSearchDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/groups/GroupInfoDlg.h"
#include "screens/friends/groups/GroupsDlg.h"
#include "screens/friends/groups/GroupsUi.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/avatars/AvatarStore.h"
#include "services/friends/service/FriendsService.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/KeyboardEntryDlg.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListRowHelpers.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kRowAvatarSizeClass = 1;
constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;
constexpr std::int32_t kQueryFont = 4;
// The three grounds: plain, known and pressed, kept in slots the list
// does not otherwise tell apart.
constexpr std::int32_t kPlainSlot = ui::ListAdapter::kMiddle;
constexpr std::int32_t kPressedSlot = ui::ListAdapter::kMiddlePressed;
constexpr std::int32_t kKnownSlot = ui::ListAdapter::kLast;

}  // namespace

// --- GroupSearchModel --------------------------------------------------------------------------

GroupSearchModel::GroupSearchModel(services::FriendsService& service, services::AvatarStore* avatars)
    : ListAdapter(false), service_(service), avatars_(avatars) {
    // Even slots get the normal ground and odd ones the pressed ground. The known ground has to be
    // set after this loop, which would otherwise overwrite it.
    for (std::int32_t which = 0; which < kBackgroundCount; ++which)
        setBackground(which, which % 2 == 0 ? img::kNpFriendsListPad : img::kNpFriendsListPadP);
    setBackground(kKnownSlot, img::kNpFriendsListPadHl);
    // Listening starts before the first search, so that its answer finds the model already
    // registered.
    if (services::GroupsManager* groups = service_.groups()) groups->addListener(this);
    search(os::String());
}

GroupSearchModel::~GroupSearchModel() {
    if (services::GroupsManager* groups = service_.groups()) groups->removeListener(this);
}

// The query may be a reference to query_ itself, as activateRow() passes it, so query_ must not be
// changed before this copy. The flags are reset before loadNextPage(), which does nothing while
// loading_ or ended_ is set.
void GroupSearchModel::search(const os::String& query) {
    query_ = query;
    rows_.clear();
    loading_ = false;
    ended_ = false;
    // loadNextPage() counts up before it asks, so -1 makes the first request one for page 0.
    page_ = -1;
    pending_.clear();
    loadNextPage();
    postChanged();
}

void GroupSearchModel::loadNextPage() {
    if (loading_ || ended_) return;
    services::GroupsManager* groups = service_.groups();
    // This leaves before loading_ is set. Otherwise the flag would stay up with no request out to
    // clear it.
    if (groups == nullptr) return;
    loading_ = true;
    ++page_;
    pending_.push_back(groups->findGroups(kSearchMode, query_, kPageSize, static_cast<std::uint32_t>(page_)));
}

// The manager tells its listeners about answers by request id. An id is taken only once, so a
// repeated answer, or one to a search that search() has forgotten, changes nothing.
bool GroupSearchModel::takePending(std::uint32_t requestId) {
    const auto at = std::find(pending_.begin(), pending_.end(), requestId);
    if (at == pending_.end()) return false;
    pending_.erase(at);
    return true;
}

bool GroupSearchModel::isKnown(services::GroupsCursor& cursor, std::int32_t groupId) {
    return cursor.findGroup(groupId) != nullptr;
}

void GroupSearchModel::onGroupsFound(std::uint32_t requestId,
                                     const std::vector<std::unique_ptr<services::Group>>& groups) {
    if (!takePending(requestId)) return;
    // A short page is the last: 20 groups keep the search open, 19 or none end it. The size is
    // compared before null entries are skipped, so a skipped entry cannot end the search early.
    // When the total is a multiple of 20, one more, empty page ends it.
    if (groups.size() < kPageSize) ended_ = true;
    services::GroupsManager* manager = service_.groups();
    // One cursor serves the whole page. Without a manager there is none, and the rows then count
    // as not known.
    std::unique_ptr<services::GroupsCursor> cursor = manager != nullptr ? manager->createCursor() : nullptr;
    for (const std::unique_ptr<services::Group>& group : groups) {
        if (group == nullptr) continue;
        GroupSearchRow row;
        row.groupId = group->id();
        row.name = group->name();
        row.description = group->description();
        row.avatarText = group->avatarKey();
        // Without an avatar text or a store the row keeps its empty image, and drawContent()
        // passes the group type's icon along with it.
        if (!row.avatarText.isEmpty() && avatars_ != nullptr)
            services::requestAvatarImage(row.avatar, avatars_->registerAvatarUrl(row.avatarText),
                                         kRowAvatarSizeClass, *avatars_);
        row.type = group->type();
        row.known = cursor != nullptr && isKnown(*cursor, row.groupId);
        rows_.push_back(std::move(row));
    }
    loading_ = false;
    postChanged();
}

// The "Loading..." row stays, because ended_ is left alone. If page 1 fails, page_ goes from 1
// back to 0, and the next loadNextPage() asks for page 1 again.
void GroupSearchModel::onGroupSearchFailed(std::uint32_t requestId, std::uint8_t) {
    if (!takePending(requestId)) return;
    loading_ = false;
    // The page did not come: the next try asks for it again rather than
    // for the one after it.
    --page_;
}

// The user's own groups may have changed, so the known flag of every loaded row is worked out
// afresh. The search itself is not repeated, and the rows keep their order.
void GroupSearchModel::onChanged() {
    if (services::GroupsManager* manager = service_.groups()) {
        std::unique_ptr<services::GroupsCursor> cursor = manager->createCursor();
        for (GroupSearchRow& row : rows_) row.known = isKnown(*cursor, row.groupId);
    }
    postChanged();
}

std::int32_t GroupSearchModel::count() { return loadedRows() + (ended_ ? 0 : 1); }

const GroupSearchRow* GroupSearchModel::row(std::int32_t index) const {
    if (index < 0 || index >= loadedRows()) return nullptr;
    return &rows_[static_cast<std::size_t>(index)];
}

bool GroupSearchModel::moveNext() {
    // With 20 rows loaded, leaving row 19 asks for the next page, and the step then lands on the
    // "Loading..." row 20. Repeated drawing is harmless, since loadNextPage() ignores calls while
    // a page is out. The test for >= 0 keeps an empty list, where loadedRows() - 1 is -1, from
    // matching a current row of -1.
    if (currentRow_ >= 0 && currentRow_ == loadedRows() - 1 && !ended_) loadNextPage();
    return ListAdapter::moveNext();
}

std::int32_t GroupSearchModel::backgroundFor() {
    const std::int32_t state = rowState();
    // The pressed look wins over the known one. With the focus look on, any row state is enough
    // for it; otherwise the pressed bit has to be set.
    if ((drawFocusLook_ && state != 0) || (state & kStatePressedBit) != 0) return kPressedSlot;
    const GroupSearchRow* shown = row(currentIndex());
    return shown != nullptr && shown->known ? kKnownSlot : kPlainSlot;
}

void GroupSearchModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const std::int32_t index = currentIndex();
    const GroupSearchRow* shown = row(index);
    // The reference below may bind to this empty image, so it has to live until the drawing is
    // done.
    const graphics::ImageSpec none;
    GroupTypeIcon icon(shown != nullptr ? shown->type : -1);
    const graphics::ImageSpec& picture = shown != nullptr ? shown->avatar : none;
    // The box starts empty, and the call without a canvas only measures the avatar into it. Its
    // size gives the row height here and the avatar's place further down.
    graphics::Rect box(rect.x0, rect.y0, rect.x0, rect.y0);
    drawGroupAvatar(nullptr, box, picture, &icon);
    const std::int32_t height = std::max(minContentHeight(), box.height());
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + height;
        return;
    }
    // row() gives null for the "Loading..." row too, so this case has to come before the null test
    // that leaves other indexes undrawn.
    if (isLoadingRow(index)) {
        ui::TextStyle style;
        const graphics::Picture& ground = currentBackground();
        style.colours.text = ground.colours[0];
        style.colours.outline = ground.colours[1];
        style.colours.shadow = ground.colours[2];
        style.alignment = graphics::kTextCenter | graphics::kTextMiddle;
        ui::drawStyledText(*canvas, rect, os::tr(u"Loading..."), style, kLoadingFont, 0);
        return;
    }
    if (shown == nullptr) return;
    // The avatar is centred in the row: 48 high in a row of 60, it starts 6 below the top. The
    // texts begin at its right edge.
    const std::int32_t top = rect.y0 + (rect.height() - box.height()) / 2;
    graphics::Rect at(rect.x0, top, rect.x0 + box.width(), top + box.height());
    drawGroupAvatar(canvas, at, picture, &icon);
    drawTexts(*canvas, graphics::Rect(at.x1, rect.y0, rect.x1, rect.y1), shown->name, shown->description,
              os::String());
}

// --- GroupSearchDlg ----------------------------------------------------------------------------

GroupSearchDlg::GroupSearchDlg(GroupsUi& groups)
    : FriendsDlg(groups.friends().service(), os::TrText{u"Groups", nullptr}), groups_(groups) {
    // The model comes first, because the query label and the list below are built from it.
    model_ = std::make_unique<GroupSearchModel>(groups_.friends().service(), groups_.friends().avatars());
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);

    auto* bar = new ui::ImageWidget(nullptr, img::kNpSearchBg, 0, 1);
    bar->setFlags(ui::Widget::kFillWidth);
    auto* row = new ui::HBox(nullptr, 0, ui::Widget::kFillWidth);
    auto* field = new ui::ImageWidget(nullptr, img::kNpSearchlistEditbox, 0, 1);
    field->setFlags(ui::Widget::kFillWidth);
    queryField_ = new ui::TextLabel(nullptr, model_->query(), 0, ui::Widget::kFillWidth, kQueryFont, 0, true);
    queryField_->autoHeight = 1;
    field->addChild(queryField_);
    row->addWidget(field, 1);
    keyButton_ = new ui::ClickableImage(nullptr, img::kSmKeyUp, &img::kSmKeyUpP);
    row->addWidget(keyButton_, 0);
    bar->addChild(row);
    grid->addWidget(bar, 0, 0);

    list_ = new ui::ListView(nullptr, model_.get(), false, false);
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 1);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    rightButton_ = addRightButton(kMapButtonKind, os::tr(u"Map"));
    setFocusOrder(leftButton_, 0);
    setFocusOrder(rightButton_, 1);
    setFocusOrder(keyButton_, 2);
    setFocusOrder(list_, 3);
    setFocus(leftButton_);
}

GroupSearchDlg::~GroupSearchDlg() {
    // The list draws from the model, which goes before the dialog's tree.
    delete list_;
    list_ = nullptr;
    model_.reset();
}

FriendsClose GroupSearchDlg::showGroupSearch(GroupsUi& groups) {
    GroupSearchDlg dialog(groups);
    // Without an application nothing is run, and the dialog's initial answer and close code are
    // returned.
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
    return {dialog.answer, dialog.closeCode()};
}

void GroupSearchDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // The base class sees the command first and may have closed the dialog, after which nothing
    // more may be opened.
    if (closed) return;
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == leftButton_) {
            back();
        } else if (widget == rightButton_) {
            closeWith(kAccepted, kCloseToMap);
        } else if (widget == keyButton_) {
            editQuery();
        }
        return;
    }
    if (command.id == ui::ListView::kActivateCommand) activateRow(static_cast<std::int32_t>(command.value));
}

void GroupSearchDlg::afterEvent(ui::UIEvent& event) {
    FriendsDlg::afterEvent(event);
    if (event.type == ui::UIEvent::kActivate && event.handled == 0 && !closed) editQuery();
}

void GroupSearchDlg::editQuery() {
    // The keyboard opens on its first layout, whatever the last entry left.
    ui::TextEntryDlg entry(os::TrText{u"Search groups", nullptr}, model_->query(), 0, 0, false);
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    application->runModal(&entry);
    // A cancelled entry leaves both the label and the search as they were. An accepted one
    // searches even when the text is the same or empty.
    if (entry.answer != kAccepted) return;
    const os::String text = entry.text();
    queryField_->setText(text);
    model_->search(text);
}

void GroupSearchDlg::activateRow(std::int32_t index) {
    // The pointer leads into the model's rows, which can move or vanish while the info screen
    // runs, as pages arrive. It is therefore used only to build that screen and not after it.
    const GroupSearchRow* chosen = model_->row(index);
    if (chosen == nullptr) return;
    bool changed = false;
    FriendsClose child;
    {
        GroupInfoDlg info(groups_, chosen->groupId, chosen->name, chosen->description, chosen->avatarText,
                          chosen->type, services::kNoMembership);
        // The info screen may already be closed once it is built; it is then not run, but its
        // answer is still read.
        if (!info.closed) {
            if (app::ApplicationBase* application = app::ApplicationBase::instance())
                application->runModal(&info);
        }
        changed = info.changed();
        child = {info.answer, info.closeCode()};
    }
    // The child's close is followed first: when it closes this dialog too, for example on the way
    // to the map, a new search would be pointless.
    if (followChild(child.answer, child.code)) return;
    if (changed) model_->search(model_->query());
}

}  // namespace screens
