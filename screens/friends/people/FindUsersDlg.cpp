/*
 * Searches for users and leads from a result to that user's details. The search dialog starts its
 * request when built and receives the answer as a directory listener: no match changes the list's
 * text, several fill the list, and a single match opens at once. A user who is not yet known goes
 * through the loading dialog, which requests the profile and then shows the details. Answers and
 * close codes travel back from the inner screen to the outer one, which decides from them whether
 * to close as well.
 */
#include "screens/friends/people/FindUsersDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/UserLookup.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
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
constexpr std::int32_t kOkButtonKind = 2;
constexpr std::int32_t kSearchMode = 0;
constexpr std::int32_t kSearchLimit = 100;
constexpr std::uint8_t kSearchOffset = 0;
constexpr graphics::Color kMessageColour = 0xFF202020u;

const char16_t kUnavailable[] = u"Information is unavailable, please try again later.";

// Without an application object nothing is run, and the caller reads the answer the window was
// built with.
void runModal(app::Window& window) {
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&window);
}

// Code unit by code unit, case significant.
bool titleBefore(const FoundUserRow& a, const FoundUserRow& b) {
    // Capitals come before small letters, so "Zoe" precedes "anna", and a name precedes a longer
    // one that begins with it, as "Ann" does "Anna".
    const os::String& x = a.user.firstText;
    const os::String& y = b.user.firstText;
    return std::lexicographical_compare(x.c_str(), x.c_str() + x.length(), y.c_str(), y.c_str() + y.length());
}

ui::ImageButton* addRight(FriendsDlg& dialog, bool goToMap) {
    return goToMap ? dialog.addRightButton(kMapButtonKind, os::tr(u"Map"))
                   : dialog.addRightButton(kOkButtonKind, os::tr(u"Ok"));
}

}  // namespace

// A user found in none of these sources gets an empty text, so the row has no second line.
os::String foundUserRelationText(std::int32_t relation) {
    switch (relation) {
    case services::UserLookup::kFriendsSource:
        return os::tr(u"your friend");
    case services::UserLookup::kAroundSource:
        return os::tr(u"your groupmate");
    case services::UserLookup::kOwnSource:
        return os::tr(u"its you");
    default:
        return os::String();
    }
}

// --- FoundUsersAdapter -------------------------------------------------------------------------

FoundUsersAdapter::FoundUsersAdapter(FriendsUi& friends) : ui::ListAdapter(false), friends_(friends) {
    for (std::int32_t which = 0; which < kBackgroundCount; ++which)
        setBackground(which, which % 2 == 0 ? img::kNpFriendsListPad : img::kNpFriendsListPadP);
}

// Replaces the rows, so pointers from row() end here. What the search returned is joined with what
// the directory already knows: relation and avatar are filled in only for users it can find, and
// strangers keep the row's defaults.
void FoundUsersAdapter::setUsers(const std::vector<services::FoundUser>& users) {
    rows_.clear();
    rows_.reserve(users.size());
    std::shared_ptr<services::UserLookup> lookup;
    if (services::UserDirectory* directory = friends_.service().userDirectory())
        lookup = directory->createLookup();
    for (const services::FoundUser& user : users) {
        FoundUserRow row;
        row.user = user;
        if (lookup) {
            // findUser writes the source that knew the user here, and foundUserRelationText later
            // turns it into words.
            std::int32_t source = kUnknownRelation;
            if (const services::User* known = lookup->findUser(user.userId, &source)) {
                row.relation = source;
                // A key of 0 means there is no avatar to ask for, and without an image store there
                // is nobody to ask.
                if (known->avatarKey() != 0 && friends_.avatars() != nullptr) {
                    services::requestAvatarImage(row.avatar, known->avatarKey(), kRowAvatarSizeClass,
                                                 *friends_.avatars());
                    row.hasAvatar = true;
                }
            }
        }
        rows_.push_back(std::move(row));
    }
    // The lookup would otherwise live until the end of the method and keep its locks during the
    // sort and the change notice.
    lookup.reset();
    // Users with the same name stay in the order the search returned them.
    std::stable_sort(rows_.begin(), rows_.end(), titleBefore);
    // A new result can be shorter than the old one: a selection past its end goes back to the
    // first row, or to -1 when there is none.
    if (selectedRow_ >= count()) selectedRow_ = count() > 0 ? 0 : -1;
    postChanged();
}

const FoundUserRow* FoundUsersAdapter::row(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(index)];
}

void FoundUsersAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const FoundUserRow* shown = row(currentRow());
    const graphics::ImageSpec picture =
        shown != nullptr && shown->hasAvatar ? shown->avatar : graphics::ImageSpec();
    // Found users are drawn in the online look whatever their state.
    // The subtitle is made only for a row that is drawn, not measured.
    const bool drawn = shown != nullptr && !measureOnly && canvas != nullptr;
    drawAvatarRow(*this, canvas, rect, measureOnly, shown != nullptr, picture, true, nullptr,
                  shown != nullptr ? shown->user.firstText : os::String(),
                  drawn ? foundUserRelationText(shown->relation) : os::String());
}

// --- FindUsersDlg ------------------------------------------------------------------------------

FindUsersDlg::FindUsersDlg(FriendsUi& friends, const os::String& query, bool goToMap)
    : OneListFriendsDlg(friends.service(), os::TrText{nullptr, nullptr}),
      friends_(friends),
      query_(query),
      goToMap_(goToMap),
      adapter_(std::make_unique<FoundUsersAdapter>(friends)) {
    setCaption(query_);
    // While there are no rows, the empty text serves as the status line; the search callbacks
    // replace it with the outcome.
    adapter_->setEmptyText(os::tr(u"Searching, please wait..."));
    buildList(*adapter_, goToMap_);
    if (services::UserDirectory* directory = friends_.service().userDirectory()) {
        // Listening starts before the search does, so an answer cannot arrive unheard.
        directory->addListener(this);
        directory->searchUsers(kSearchMode, query_, kSearchLimit, kSearchOffset);
    }
}

FindUsersDlg::~FindUsersDlg() {
    // Taken off first, so that no search result can reach the adapter while it is being dropped.
    if (services::UserDirectory* directory = friends_.service().userDirectory())
        directory->removeListener(this);
    // The list draws from the adapter, which goes before the dialog's tree.
    dropList();
    adapter_.reset();
}

void FindUsersDlg::activateRow(std::int32_t index) {
    const FoundUserRow* chosen = adapter_->row(index);
    if (chosen == nullptr) return;
    // Copied before the modal run, because chosen points into rows that a further search result
    // would replace.
    const auto userId = static_cast<std::int32_t>(chosen->user.userId);
    FriendsClose child;
    {
        // The inner dialog lives only in this block: its answer is read before it is destroyed,
        // and it has stopped listening by the time this dialog closes.
        UserInfoLoadDlg loading(friends_, query_, userId, goToMap_);
        runModal(loading);
        child = {loading.answer, loading.closeCode()};
    }
    // Only acceptance closes the search too, handing on the inner code so that a wish to go to the
    // map reaches the caller. After Back the list stays open for another choice.
    if (child.answer == kAccepted) closeWith(kAccepted, child.code);
}

void FindUsersDlg::onUsersFound(const std::vector<services::FoundUser>& users) {
    if (closed) return;
    if (users.empty()) {
        // Set before setUsers, whose change notice then covers the new text as well as the emptied
        // list.
        adapter_->setEmptyText(os::tr(u"No users found."));
        adapter_->setUsers(users);
        return;
    }
    if (users.size() > 1) {
        adapter_->setUsers(users);
        return;
    }
    // One user found: straight to that user.
    const auto userId = static_cast<std::int32_t>(users.front().userId);
    bool known = false;
    // The own user and users the directory can find open their details directly; the others have
    // to be loaded first.
    if (services::OwnAccountManager* own = friends_.service().ownAccount())
        known = own->ownUserId() == userId;
    if (!known) {
        if (services::UserDirectory* directory = friends_.service().userDirectory()) {
            // The lookup holds the sources' locks: it goes before a screen runs.
            const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
            known = lookup->findUser(users.front().userId) != nullptr;
        }
    }
    FriendsClose child;
    if (known) {
        child = friends_.showUserDetails(userId);
    } else {
        UserInfoLoadDlg loading(friends_, query_, userId, goToMap_);
        runModal(loading);
        child = {loading.answer, loading.closeCode()};
    }
    // Unlike a tap on a row, this closes whatever the inner answer was: the single user was never
    // put in the list, so there is nothing to go back to.
    closeWith(child.answer, child.code);
}

void FindUsersDlg::onSearchFailed(const os::String& /*message*/) {
    adapter_->setEmptyText(os::tr(kUnavailable));
    // No rows are set on this path, so the new text needs a change notice of its own.
    adapter_->postChanged();
}

// --- UserInfoMessage ---------------------------------------------------------------------------

UserInfoMessage::UserInfoMessage(ui::Widget* parent, const os::String& text,
                                 const graphics::ImageSpec& picture)
    : ui::GridLayout(parent, 8, 0, ui::Widget::kFillBoth), shown_(&picture) {
    picture_ = new ui::ImageWidget(nullptr, picture, 0, 1);
    label_ = new ui::TextLabel(nullptr, text, 0, ui::Widget::kFillWidth | ui::Widget::kAlignLeft,
                               ui::kDefaultTextFont, kMessageColour, false);
    label_->autoHeight = 1;
    addWidget(picture_, 0, 0);
    addWidget(label_, 1, 0);
}

// A tap is passed on as a command with this widget as its sender, which is how the dialog
// recognises it and calls tapMessage.
void UserInfoMessage::onClick(ui::UIEvent& event) {
    event.postCommand(new ui::Command(kClickCommand, this));
    event.handled = 1;
}

void UserInfoMessage::show(const os::String& text, const graphics::ImageSpec& picture) {
    // Only the address is kept, here and in the constructor, so the picture must outlive the
    // widget. The dialog passes named images, not temporaries.
    shown_ = &picture;
    picture_->setImage(picture, -1.0f, -1.0f);
    label_->setText(text);
    markDirty();
}

const os::String& UserInfoMessage::text() const { return label_->text(); }

// --- UserInfoLoadDlg ---------------------------------------------------------------------------

UserInfoLoadDlg::UserInfoLoadDlg(FriendsUi& friends, const os::String& caption, std::int32_t userId,
                                 bool goToMap)
    : FriendsDlg(friends.service(), os::TrText{nullptr, nullptr}),
      friends_(friends),
      userId_(userId),
      goToMap_(goToMap) {
    setCaption(caption);
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    message_ =
        new UserInfoMessage(nullptr, os::tr(u"Loading user info, please wait..."), img::kPmFriendsWait);
    grid->addWidget(message_, 0, 0);
    // A tap only means something once the loading failed.
    message_->setDisabled(true);
    leftButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    rightButton_ = addRight(*this, goToMap_);
    setFocusOrder(leftButton_, 0);
    setFocusOrder(rightButton_, 1);
    setFocus(rightButton_);
    if (services::UserDirectory* directory = friends_.service().userDirectory()) {
        directory->addListener(this);
        // Raised before the request, so that a failure reported from within the call is not
        // overwritten afterwards.
        waiting_ = true;
        // The number tells this dialog's answer from those to other requests, since listeners of
        // the directory may hear of both.
        requestId_ = directory->requestUsersInfo({userId_});
    }
}

UserInfoLoadDlg::~UserInfoLoadDlg() {
    if (services::UserDirectory* directory = friends_.service().userDirectory())
        directory->removeListener(this);
}

void UserInfoLoadDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    // The base class goes first and may close the dialog, hence the check that follows.
    FriendsDlg::onWidgetCommand(widget, command);
    if (closed) return;
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        reject();
    } else if (widget == rightButton_) {
        pressRight();
    } else if (widget == message_) {
        tapMessage();
    }
}

// Works while loading and after a failure as well. FindUsersDlg treats it as acceptance, so
// pressing it closes the search too, without any details having been shown.
void UserInfoLoadDlg::pressRight() { closeWith(kAccepted, goToMap_ ? kCloseToMap : kCloseAccepted); }

void UserInfoLoadDlg::tapMessage() {
    if (!waiting_) reject();
}

void UserInfoLoadDlg::onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                                  const std::vector<services::UserProfile>& profiles) {
    // The number must match, and the list must hold an id because front() is used below. An answer
    // that fails these checks leaves the dialog waiting.
    if (closed || requestId != requestId_ || userIds.empty()) return;
    waiting_ = false;
    // The directory keeps no profile: the details screen shows the one
    // that came with the answer.
    const FriendsClose child = profiles.empty()
                                   ? friends_.showUserDetails(userIds.front())
                                   : friends_.showLoadedUserDetails(userIds.front(), profiles.front());
    // The inner answer is kept but its code is not. With goToMap_ set, an accepted details screen
    // gives kCloseToMap, while one left with answer 0 gives 0 and kCloseAccepted.
    closeWith(child.answer, goToMap_ && child.answer == kAccepted ? kCloseToMap : kCloseAccepted);
}

void UserInfoLoadDlg::onUsersInfoFailed(std::int32_t /*requestId*/, const os::String& /*message*/) { fail(); }

void UserInfoLoadDlg::onSearchFailed(const os::String& /*message*/) { fail(); }

// Turns the waiting message into a warning that can be tapped. waiting_ has to drop as well as the
// disabled state, because tapMessage ignores taps while it is set.
void UserInfoLoadDlg::fail() {
    if (closed) return;
    waiting_ = false;
    message_->show(os::tr(kUnavailable), img::kDsWarning);
    message_->setDisabled(false);
    // The new text and picture may need a different size from the old ones, so the content is laid
    // out again before it is redrawn.
    contentWidget()->layout();
    contentWidget()->markDirty();
}

}  // namespace screens
