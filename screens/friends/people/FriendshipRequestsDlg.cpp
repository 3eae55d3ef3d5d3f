/*
 * Shows friendship requests in groups and opens the user behind a tapped row. The adapter's
 * refill() copies the requests into its own rows, sorted so that a group's rows are adjacent, and
 * the header and drawing methods then read only those rows. It runs at construction, when either
 * manager reports a change, and when a child screen returns without closing this one. The list
 * view holds a plain pointer to the adapter, so the adapter is made before the view and destroyed
 * after it.
 */
#include "screens/friends/people/FriendshipRequestsDlg.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendsUsers.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kRowAvatarSizeClass = 1;
constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;

}  // namespace

// The result is also the sort key, so these numbers set the order on screen. Direction matters
// only while the status is 0: status 0 with direction 0 gives 0, with direction 1 it gives 1, but
// status 2 gives 3 in both directions. An unexpected status such as 7 gives 4 and sorts last.
std::int32_t requestGroup(const services::FriendshipRequest& request) {
    switch (request.status) {
    case 0:
        return request.direction == 0 ? 0 : 1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

os::String requestGroupHeader(std::int32_t group) {
    switch (group) {
    case 0:
        return os::tr(u"Incoming requests");
    case 1:
        return os::tr(u"Outgoing requests");
    case 2:
        return os::tr(u"Accepted requests");
    case 3:
        return os::tr(u"Rejected requests");
    default:
        // Rows of such a group still get a header, since hasHeader() looks at the group number and
        // not at this text.
        return os::String();
    }
}

// --- RequestsListAdapter -----------------------------------------------------------------------

RequestsListAdapter::RequestsListAdapter(FriendsUi& friends) : ImageListAdapter(false), friends_(friends) {
    setEmptyText(os::tr(u"The list of friendship requests is empty."));
    for (std::int32_t which = 0; which < kBackgroundCount; ++which)
        setBackground(which, which % 2 == 0 ? img::kNpFriendsListPad : img::kNpFriendsListPadP);
    setHeaderImage(img::kNpFriendsListHeader);
    // A first colour of 0 is replaced by 0xFF000000; the other two are taken as they are, zero
    // included.
    headerColours_ = {headerPicture_.colours[0] != 0 ? headerPicture_.colours[0] : 0xFF000000u,
                      headerPicture_.colours[1], headerPicture_.colours[2]};
    // Listening starts before the first refill, so no change can fall between the two. Either
    // manager can be absent, and the list then works without its events.
    if (services::FriendshipRequestsManager* requests = friends_.service().requests())
        requests->addListener(this);
    if (services::FriendsListManager* list = friends_.service().friendsList()) list->addListener(this);
    refill();
}

// The managers keep a pointer to this adapter, so it must be taken back here; otherwise the next
// change would call a destroyed object.
RequestsListAdapter::~RequestsListAdapter() {
    if (services::FriendsListManager* list = friends_.service().friendsList()) list->removeListener(this);
    if (services::FriendshipRequestsManager* requests = friends_.service().requests())
        requests->removeListener(this);
}

// Destroys every row and starts anew, so a pointer from row() is dead after this call, also when a
// manager's event caused it. Without a requests manager the list is simply empty.
void RequestsListAdapter::refill() {
    rows_.clear();
    services::FriendsService& service = friends_.service();
    services::FriendshipRequestsManager* requests = service.requests();
    if (requests != nullptr) {
        // Both cursors hold their manager's lock: they go before anything runs.
        std::unique_ptr<services::FriendshipRequestIterator> iterator = requests->createIterator();
        services::FriendsListManager* list = service.friendsList();
        std::unique_ptr<services::FriendsListCursor> friends =
            list != nullptr ? list->createCursor() : nullptr;
        while (const services::FriendshipRequest* request = iterator->next()) {
            auto row = std::make_unique<RequestRow>();
            // The row outlives the iterator, so it keeps a copy of the record.
            row->request = *request;
            row->title = request->name;
            row->subtitle = request->text;
            // Only an accepted request, status 1, is looked up among the friends. With another
            // status, no friends list or no match, the row keeps the name and text that came with
            // the request.
            const services::FriendUser* user =
                request->status == 1 && friends != nullptr
                    ? friends->findFriend(static_cast<std::uint32_t>(request->userId))
                    : nullptr;
            if (user != nullptr) {
                row->title = user->displayName();
                row->subtitle = user->privacy() == services::kLocationUndefined
                                    ? os::tr(u"Please define privacy mode for your new friend.")
                                    : os::tr(u"This user is now your friend.");
                row->online = user->online() == 1;
                // Without an avatar field or an avatar store the row keeps its default picture.
                if (user->profile().hasField(services::kAvatarUrlField) != 0 && friends_.avatars() != nullptr)
                    services::requestAvatarImage(row->avatar, user->avatarKey(), kRowAvatarSizeClass,
                                                 *friends_.avatars());
            }
            rows_.push_back(std::move(row));
        }
    }
    // Equal groups and names keep the order in which the manager listed them. Both cursors are
    // gone by now, as they end with the block above.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const std::unique_ptr<RequestRow>& a, const std::unique_ptr<RequestRow>& b) {
                         const std::int32_t first = requestGroup(a->request);
                         const std::int32_t second = requestGroup(b->request);
                         if (first != second) return first < second;
                         // This compares the name in the request, not the title shown: a friend
                         // shown as "Olga K" whose request says "olga" is sorted as "olga".
                         return a->request.name.compareRangeNoCase(b->request.name) < 0;
                     });
    // With row 4 selected and 3 rows left the selection goes to row 0, and with none left to -1. A
    // selection still inside the list keeps its index.
    if (selectedRow_ >= count()) selectedRow_ = count() > 0 ? 0 : -1;
    postChanged();
}

const RequestRow* RequestsListAdapter::row(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(index)].get();
}

// Relies on the sort in refill(): groups 0, 0, 1, 3, 4 give headers at rows 0, 2, 3 and 4. The row
// before needs no null check, because index is at least 1 and inside the list by then.
bool RequestsListAdapter::hasHeader(std::int32_t index) const {
    const RequestRow* shown = row(index);
    if (shown == nullptr) return false;
    if (index == 0) return true;
    return requestGroup(row(index - 1)->request) != requestGroup(shown->request);
}

os::String RequestsListAdapter::headerText(std::int32_t index) const {
    const RequestRow* shown = row(index);
    return shown != nullptr ? requestGroupHeader(requestGroup(shown->request)) : os::String();
}

void RequestsListAdapter::drawHeaderContent(graphics::Canvas* canvas, graphics::Rect& rect,
                                            bool measureOnly) {
    // One adapter draws all the headers, so the text has to be set for the current row before the
    // base class measures or draws it.
    headerText_ = headerText(currentIndex());
    ImageListAdapter::drawHeaderContent(canvas, rect, measureOnly);
}

void RequestsListAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const RequestRow* shown = row(currentIndex());
    const graphics::ImageSpec picture = shown != nullptr ? shown->avatar : graphics::ImageSpec();
    drawAvatarRow(*this, canvas, rect, measureOnly, shown != nullptr, picture,
                  shown != nullptr && shown->online, nullptr, shown != nullptr ? shown->title : os::String(),
                  shown != nullptr ? shown->subtitle : os::String());
}

// --- FriendshipRequestsDlg ---------------------------------------------------------------------

FriendshipRequestsDlg::FriendshipRequestsDlg(FriendsUi& friends)
    : FriendsDlg(friends.service(), os::TrText{u"Friendship requests", nullptr}), friends_(friends) {
    adapter_ = std::make_unique<RequestsListAdapter>(friends_);
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::ListView(nullptr, adapter_.get(), true, true);
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);
    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    rightButton_ = addRightButton(kMapButtonKind, os::tr(u"Map"));
    findButton_ = addDialogButton(os::tr(u"Find new friends"), img::kSmDialogButton, &img::kSmDialogButtonP,
                                  &img::kSmDialogButtonD, -1);
    setFocusOrder(list_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);
    setFocus(rightButton_);
}

FriendshipRequestsDlg::~FriendshipRequestsDlg() {
    // The view draws from the adapter, which goes before the dialog's tree.
    delete list_;
    list_ = nullptr;
    adapter_.reset();
}

void FriendshipRequestsDlg::suspend() {
    if (services::FriendshipRequestsManager* requests = friends_.service().requests())
        requests->clearNotifications();
}

void FriendshipRequestsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // The base class sees the command first and may close the dialog; no button may act after
    // that.
    if (closed) return;
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == leftButton_) {
            reject();
        } else if (widget == rightButton_) {
            pressMap();
        } else if (widget == findButton_) {
            findNewFriends();
        }
        return;
    }
    if (command.id == ui::ListView::kActivateCommand) activateRow(static_cast<std::int32_t>(command.value));
}

void FriendshipRequestsDlg::pressMap() { closeWith(kAccepted, kCloseAccepted); }

void FriendshipRequestsDlg::findNewFriends() {
    const FriendsClose child = friends_.findFriendByLogin();
    // True means that the child's close closes this screen too, so there is no list left to
    // refill.
    if (followChild(child.answer, child.code)) return;
    adapter_->refill();
}

void FriendshipRequestsDlg::activateRow(std::int32_t index) {
    const RequestRow* chosen = adapter_->row(index);
    if (chosen == nullptr) return;
    // The name and the id are copied because a request or friends event can refill the list while
    // the user screen is open, which destroys the chosen row.
    const os::String caption = chosen->request.name;
    const std::int32_t userId = chosen->request.userId;
    const FriendsClose child = friends_.showUserInfo(caption, userId);
    if (followChild(child.answer, child.code)) return;
    adapter_->refill();
}

}  // namespace screens
