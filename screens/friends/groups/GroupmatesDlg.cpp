/*
 * Shows the members or the banned users of a group, page by page and filtered by nickname.
 * GroupMembersModel does the common work: rows_ keeps what the server sent, visible_ those rows
 * that have a nickname, are not removed and match the filter, and rebuild() makes the second from
 * the first. Users of a page that are not known locally are asked for in a second request, and new
 * rows show only when pending_ is empty. The dialogs address rows by visible index and enter a ban
 * or unban into the model themselves, without loading again. The list has to be deleted before the
 * model.
 */
#include "screens/friends/groups/GroupmatesDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/collections/Vector.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/common/BanDecisionHelper.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/avatars/AvatarStore.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/CharIndex.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kRowAvatarSizeClass = 1;
constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;
// The size beyond which GroupmatesModel::advancePage() no longer doubles its pages.
constexpr std::uint32_t kLargestPage = 400;
constexpr std::int32_t kSecondsPerDay = 86400;
// The colour of the "Loading..." text ("TextColor").
constexpr std::int32_t kLoadingColour = 2;

// The backgrounds: whole rows in the first pair of slots, cut ones (room
// for the ban marker at the right) in the second.
constexpr std::int32_t kWholeRow = ui::ListAdapter::kFirst;
constexpr std::int32_t kCutRow = ui::ListAdapter::kMiddle;

// Expects a ban that is still running; rowText() checks that with the same time before it calls.
os::String banText(const GroupMemberRow& row, const os::DateTime& nowUtc) {
    if (row.bannedForever()) return os::tr(u"Banned forever");
    // Both times are widened to 64 bits so that the difference can be negative. It is cut off at 0
    // below, because -5 as an unsigned 32-bit number would read as 4294967295 - 4 seconds.
    const std::int64_t left =
        static_cast<std::int64_t>(row.banEnd.toUnixTime()) - static_cast<std::int64_t>(nowUtc.toUnixTime());
    os::String words;
    os::Units::formatDurationWords(words, static_cast<std::uint32_t>(std::max<std::int64_t>(left, 0)), false);
    return os::String::format(os::tr(u"Banned, expire in %ls").c_str(), words);
}

// The decision of the banned users' menu.
class BlockedUserChoice final : public ui::MenuOwner {
public:
    // Every command closes the menu, but only the two known entries are remembered.
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override {
        closeMenu = true;
        if (commandId == BlockedUsersDlg::kProfileEntry || commandId == BlockedUsersDlg::kUnbanEntry)
            picked = commandId;
    }
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

    // Stays 0 when the menu is cancelled, which the dialog reads as nothing to do.
    std::uint16_t picked = 0;
};

}  // namespace

// --- GroupMemberRow ------------------------------------------------------------------------------

bool GroupMemberRow::bannedForever() const {
    // An end equal to the epoch marks a ban without an end. It must be tested before the end is
    // compared with a time, or such a ban would look long expired.
    return banned && os::DateTime::compare(banEnd, os::DateTime::epoch) == 0;
}

// The banned flag alone is not enough, since it stays set when the time runs out. A ban that ends
// exactly now is over.
bool GroupMemberRow::bannedAt(const os::DateTime& nowUtc) const {
    return banned && (bannedForever() || banEnd.toUnixTime() > nowUtc.toUnixTime());
}

// --- GroupMembersModel ---------------------------------------------------------------------------

GroupMembersModel::GroupMembersModel(FriendsUi& friends, std::int32_t groupId, const os::String& emptyText)
    : friends_(friends), groupId_(groupId), clock_([] { return os::DateTime(true); }) {
    setEmptyText(emptyText);
    const graphics::ImageSpec* images[] = {&img::kNpFriendsListPad, &img::kNpFriendsListPadP,
                                           &img::kNpFriendsListPadCut, &img::kNpFriendsListPadCutP};
    // Slots below kMiddle take their own image. The later ones alternate between the cut image and
    // its pressed form by parity, so that backgroundFor() can add 0 or 1 to the start of a pair.
    for (std::int32_t which = 0; which < kBackgroundCount; ++which)
        setBackground(which, *images[which < kMiddle ? which : kMiddle + which % 2]);
    matcher_.reset(pattern_, true);
    // The model hears two services: the groups for the pages and the user directory for the
    // profiles of users it does not know. No page is asked for here.
    if (services::GroupsManager* groups = friends_.service().groups()) groups->addListener(this);
    if (services::UserDirectory* directory = friends_.service().userDirectory()) directory->addListener(this);
}

// Both services would otherwise go on calling a model that no longer exists.
GroupMembersModel::~GroupMembersModel() {
    if (services::UserDirectory* directory = friends_.service().userDirectory())
        directory->removeListener(this);
    if (services::GroupsManager* groups = friends_.service().groups()) groups->removeListener(this);
}

// The extra row is "Loading...", which directly follows the visible ones.
std::int32_t GroupMembersModel::count() { return visibleCount() + (loading_ ? 1 : 0); }

std::int32_t GroupMembersModel::loadMore() {
    // One load at a time: pending_ also holds the profile request that follows a page, so the next
    // page waits for the names of the last one.
    if (!pending_.empty() || ended_) return 0;
    services::GroupsManager* groups = friends_.service().groups();
    if (groups == nullptr) return 0;
    // Remembered so that updateLoading() can tell whether the load brought anything the user can
    // see.
    visibleAtLoad_ = visible_.size();
    // The page has to be advanced before the request is made, since requestPage() reads the size
    // and index it sets.
    advancePage();
    pending_.push_back(requestPage(*groups));
    updateLoading();
    postChanged();
    return 0;
}

// Steps through the visible rows and then onto the "Loading..." row. With 30 visible rows, leaving
// row 29 calls loadMore(), and the step to row 30 is made only if loading_ is set. From row 30
// there is no further step.
bool GroupMembersModel::moveNext() {
    if (currentRow_ < 0) return false;
    const std::int32_t visible = visibleCount();
    if (currentRow_ < visible - 1) {
        ++currentRow_;
        return true;
    }
    if (currentRow_ >= visible) return false;
    if (!ended_) loadMore();
    if (!loading_) return false;
    ++currentRow_;
    return true;
}

std::int32_t GroupMembersModel::backgroundFor() {
    // Only the pressed bit of the base class's slot is used. It is added to the first slot of the
    // pair, so a pressed row with a marker gets kCutRow + 1.
    const std::int32_t pressed = ListAdapter::backgroundFor() % 2;
    return (markerOf(currentRow_, false) != nullptr ? kCutRow : kWholeRow) + pressed;
}

// Rows have no marker by default and so get the whole ground. GroupmatesModel gives its own answer
// for the group's owner.
const graphics::ImageSpec* GroupMembersModel::markerOf(std::int32_t, bool) const { return nullptr; }

// While a request is out, rebuild() returns at once. The new pattern is then applied by the answer
// that empties pending_, because the matcher has already been set to it.
void GroupMembersModel::filter(const os::SearchPattern& pattern, ui::CharIndex&) {
    pattern_ = pattern;
    matcher_.reset(pattern_, true);
    // The widget asked: it takes the rows without being told.
    filtering_ = true;
    rebuild();
    filtering_ = false;
}

void GroupMembersModel::rebuild() {
    // The answer that empties the pending ids rebuilds.
    if (!pending_.empty()) return;
    ui::CharIndex* letters = letterOutput();
    if (letters != nullptr) letters->clear();
    visible_.clear();
    os::Vector<std::uint16_t> next;
    for (const std::shared_ptr<GroupMemberRow>& row : rows_) {
        // A row without a nickname belongs to a user whose profile has not come. It stays in rows_
        // and shows up once onUsersInfo() has filled it in.
        if (row->removed || row->nickname.isEmpty()) continue;
        // Emptied for each row, so that the letters added below are only those of this nickname.
        next.resize(0);
        const int matched = matcher_.matchText(row->nickname, 0, &next, nullptr);
        if (letters != nullptr)
            for (std::uint32_t i = 0; i < next.size(); ++i)
                letters->nextLetters.push_back(static_cast<char16_t>(next[i]));
        if (matched != 0) visible_.push_back(row);
    }
    // Different nicknames can give the same letter, so duplicates are removed once at the end.
    if (letters != nullptr) letters->sortUnique();
    // The filter can leave fewer rows than before. A selection past the end falls back to the
    // first row, or to -1 when no row is left.
    if (selectedRow_ >= visibleCount()) selectedRow_ = visibleCount() > 0 ? 0 : -1;
    postChanged();
    if (!filtering_) reportResults();
}

// pending_ has to be cleared before rebuild() and loadMore(), as both give up while an id is in
// it. Forgetting the ids also makes late answers to the old load ineffective. The page index of -1
// becomes 0 when loadMore() advances it.
void GroupMembersModel::reset() {
    rows_.clear();
    ended_ = false;
    pageIndex_ = -1;
    pending_.clear();
    rebuild();
    loadMore();
}

// Page ids and profile ids share this vector. An id that is not in it belongs to another
// listener's request or to a load before reset().
bool GroupMembersModel::takePending(std::uint32_t requestId) {
    const auto found = std::find(pending_.begin(), pending_.end(), requestId);
    if (found == pending_.end()) return false;
    pending_.erase(found);
    return true;
}

// If 30 rows were visible at the load and the new page holds no nickname that matches the filter,
// 30 is not more than 30. Then loading_ is left as it is, and the "Loading..." row stays although
// no request is out. It goes once rows were gained or the last page has come.
void GroupMembersModel::updateLoading() {
    if (!pending_.empty()) {
        loading_ = true;
    } else if (ended_ || visible_.size() > visibleAtLoad_) {
        loading_ = false;
    }
}

void GroupMembersModel::takePage(std::uint32_t requestId, const std::vector<services::GroupMember>& members) {
    if (!takePending(requestId)) return;
    // The size is compared with the one the page was asked for. It changes only in advancePage(),
    // which loadMore() does not reach while this page is pending.
    if (members.size() < pageSize_) ended_ = true;
    std::vector<std::int32_t> unknown;
    services::FriendsService& service = friends_.service();
    const std::int32_t ownId = service.ownAccount() != nullptr ? service.ownAccount()->ownUserId()
                                                               : services::OwnAccountManager::kNoUser;
    services::UserDirectory* directory = service.userDirectory();
    {
        // The lookup holds the managers' locks: it goes before any request.
        std::shared_ptr<services::UserLookup> lookup =
            directory != nullptr ? directory->createLookup() : nullptr;
        // A row is added for each member, also for unknown users, so that rows_ keeps the server's
        // order and count.
        for (const services::GroupMember& member : members) {
            auto row = std::make_shared<GroupMemberRow>();
            row->userId = member.userId;
            row->isMe = member.userId == ownId;
            row->banned = member.banned;
            row->banEnd = member.banEnd;
            std::int32_t source = -1;
            const services::User* user =
                lookup != nullptr ? lookup->findUser(static_cast<std::uint32_t>(member.userId), &source)
                                  : nullptr;
            if (user != nullptr) {
                row->nickname = user->profile().field(services::kNicknameField).text;
                if (source == services::UserLookup::kOwnSource) row->note = os::tr(u"it's you");
                row->online = user->online() != 0;
                row->hasAvatar = user->profile().hasField(services::kAvatarUrlField) != 0;
                row->avatarKey = user->avatarKey();
            } else {
                // The row keeps its empty nickname, which hides it until the profile arrives.
                unknown.push_back(member.userId);
            }
            rows_.push_back(std::move(row));
        }
    }
    // The new id goes into pending_ before rebuild() runs. That holds the whole page back until
    // the names are there, so the list changes once and not twice.
    if (!unknown.empty() && directory != nullptr)
        pending_.push_back(static_cast<std::uint32_t>(directory->requestUsersInfo(unknown)));
    // The rows have to be rebuilt first, because updateLoading() compares the new number of
    // visible rows with the one before the load.
    rebuild();
    updateLoading();
}

// A failure ends the paging: with ended_ set, loadMore() does nothing until reset(). Rows already
// loaded stay, and those still without a nickname remain hidden.
void GroupMembersModel::takeFailure(std::uint32_t requestId) {
    if (!takePending(requestId)) return;
    ended_ = true;
    updateLoading();
    rebuild();
}

// With a store the address is registered there, so that drawContent() can ask for the picture by
// its key. Without one only the key is worked out.
std::uint32_t GroupMembersModel::avatarKeyOf(const os::String& url) const {
    if (services::AvatarStore* store = friends_.avatars()) return store->registerAvatarUrl(url);
    return services::avatarKeyOfUrl(url);
}

void GroupMembersModel::onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                                    const std::vector<services::UserProfile>& profiles) {
    if (!takePending(static_cast<std::uint32_t>(requestId))) return;
    const os::DateTime nowUtc = now();
    // Ids and profiles are matched by position, so only the part that both lists cover is used.
    const std::size_t answered = std::min(userIds.size(), profiles.size());
    for (std::size_t i = 0; i < answered; ++i) {
        // The newest row of the user is the one still waiting.
        for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
            // This refers to the row that is replaced at the end of the pass and may be destroyed
            // then. Everything needed from it has to be copied before that.
            const GroupMemberRow& old = **it;
            if (old.userId != userIds[i]) continue;
            const services::UserProfile& profile = profiles[i];
            // A new row is made instead of changing the old one, which visible_ may still share
            // until the next rebuild().
            auto row = std::make_shared<GroupMemberRow>();
            row->userId = old.userId;
            row->isMe = old.isMe;
            row->nickname = profile.field(services::kNicknameField).text;
            row->hasAvatar = profile.hasField(services::kAvatarUrlField) != 0;
            if (row->hasAvatar) row->avatarKey = avatarKeyOf(profile.field(services::kAvatarUrlField).text);
            // A ban that ran out while the profile was on its way is dropped here; a running or
            // endless one is kept.
            row->banned = old.bannedAt(nowUtc);
            row->banEnd = old.banEnd;
            // Carried over so that a member the user has removed does not come back with the
            // answer.
            row->removed = old.removed;
            *it = std::move(row);
            break;
        }
    }
    rebuild();
    updateLoading();
}

void GroupMembersModel::onUsersInfoFailed(std::int32_t requestId, const os::String&) {
    takeFailure(static_cast<std::uint32_t>(requestId));
}

// The index counts visible rows, not rows_. The "Loading..." row and anything else out of range
// give null, on which the callers rely.
GroupMemberRow* GroupMembersModel::visibleAt(std::int32_t index) const {
    if (index < 0 || index >= visibleCount()) return nullptr;
    return visible_[static_cast<std::size_t>(index)].get();
}

const GroupMemberRow* GroupMembersModel::visibleRow(std::int32_t index) const { return visibleAt(index); }

bool GroupMembersModel::rowInfo(std::int32_t index, std::int32_t& userId, os::String& nickname,
                                bool& bannedNow, bool& isMe) const {
    const GroupMemberRow* row = visibleAt(index);
    if (row == nullptr) return false;
    userId = row->userId;
    nickname = row->nickname;
    // The state at this moment, not the stored flag, so a ban that has run out is reported as
    // none.
    bannedNow = row->bannedAt(now());
    isMe = row->isMe;
    return true;
}

os::String GroupMembersModel::rowText(std::int32_t index) const {
    const GroupMemberRow* row = visibleAt(index);
    if (row == nullptr) return os::String();
    // The time is read once and used for both the test and the text. Otherwise a ban could end
    // between the two.
    const os::DateTime nowUtc = now();
    if (!row->bannedAt(nowUtc)) return row->note;
    const os::String ban = banText(*row, nowUtc);
    if (row->note.isEmpty()) return ban;
    // A note and a ban together read like "it's you (Banned forever)".
    return row->note + os::String::format(u" (%ls)", ban);
}

// Changes only the local row; tapMarker() has the decision applied before. For 7 days the end lies
// 7 * 86400 = 604800 seconds from now. The row stays visible, so no rebuild() is needed.
void GroupMembersModel::banRow(std::int32_t index, std::int32_t days) {
    GroupMemberRow* row = visibleAt(index);
    if (row == nullptr) return;
    row->banEnd = now().addSeconds(days * kSecondsPerDay);
    row->banned = true;
    postChanged();
}

void GroupMembersModel::unbanRow(std::int32_t index) {
    GroupMemberRow* row = visibleAt(index);
    if (row == nullptr) return;
    row->banned = false;
    postChanged();
}

// The row is only marked and stays in rows_, because advancePage() compares the size of rows_ with
// the page size and needs the full count. If a request is out, the row disappears with the
// rebuild() that follows its answer.
void GroupMembersModel::removeRow(std::int32_t index) {
    GroupMemberRow* row = visibleAt(index);
    if (row == nullptr) return;
    row->removed = true;
    rebuild();
}

void GroupMembersModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const GroupMemberRow* shown = visibleAt(currentRow_);
    graphics::ImageSpec picture;
    // A picture is requested only with a store and a key other than 0; otherwise the empty image
    // goes to drawUserAvatar().
    if (shown != nullptr && shown->hasAvatar && shown->avatarKey != 0 && friends_.avatars() != nullptr)
        services::requestAvatarImage(picture, shown->avatarKey, kRowAvatarSizeClass, *friends_.avatars());
    const bool online = shown != nullptr && shown->online;
    graphics::Rect box(rect.x0, rect.y0, rect.x0, rect.y0);
    // Without a canvas this only measures: the box grows from nothing to the avatar's size, which
    // sets the row height and the place of the texts.
    drawUserAvatar(nullptr, box, picture, online, nullptr, kAvatarRowLook);
    const std::int32_t height = std::max(minContentHeight(), box.height());
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + height;
        return;
    }
    if (shown == nullptr) {
        // The row after the visible ones while a page is awaited.
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        graphics::Font* font = skin ? skin->font(kLoadingFont) : nullptr;
        if (font == nullptr) return;
        graphics::TextLayout layout(1);
        layout.drawOnCanvas(*canvas, rect, *font, ui::skinColour(kLoadingColour), 0, 0,
                            graphics::TextRange(os::tr(u"Loading...")),
                            graphics::kTextCenter | graphics::kTextMiddle);
        return;
    }
    // Centres the avatar in a row that may be higher than it: 40 high in a row of 50, it starts 5
    // below the top.
    const std::int32_t top = rect.y0 + (rect.height() - box.height()) / 2;
    graphics::Rect at(rect.x0, top, rect.x0 + box.width(), top + box.height());
    drawUserAvatar(canvas, at, picture, online, nullptr, kAvatarRowLook);
    drawTexts(*canvas, graphics::Rect(at.x1, rect.y0, rect.x1, rect.y1), shown->nickname,
              rowText(currentRow_), os::String());
}

// --- GroupmatesModel and BannedUsersModel ---------------------------------------------------------

GroupmatesModel::GroupmatesModel(FriendsUi& friends, std::int32_t groupId, bool ownerMode)
    : GroupMembersModel(friends, groupId, os::tr(u"The list of groupmates is empty.")),
      ownerMode_(ownerMode) {}

// Doubling the size leaves the index alone, because page 1 of the doubled size starts right after
// the rows already loaded. With a size of 50 and 100 rows, the next request is page 1 of 100, rows
// 100 to 199. At 200 rows it is page 1 of 200. Once doubling would exceed kLargestPage, or the
// rows are not exactly two pages, the index moves on instead.
void GroupmatesModel::advancePage() {
    if (rows().size() == 2 * static_cast<std::size_t>(pageSize_) && 2 * pageSize_ <= kLargestPage) {
        pageSize_ *= 2;
    } else {
        ++pageIndex_;
    }
}

std::uint32_t GroupmatesModel::requestPage(services::GroupsManager& groups) {
    return groups.requestGroupmates(groupId(), pageSize_, static_cast<std::uint32_t>(pageIndex_));
}

// Only the group's owner sees markers, and not on the own row. The dialog relies on this null: it
// decides about drawing, about taps and about the cut ground.
const graphics::ImageSpec* GroupmatesModel::markerOf(std::int32_t index, bool pressed) const {
    if (!ownerMode_) return nullptr;
    const GroupMemberRow* row = visibleRow(index);
    if (row == nullptr || row->isMe) return nullptr;
    if (row->bannedAt(now())) return pressed ? &img::kNpGroupsMemberBlockedP : &img::kNpGroupsMemberBlocked;
    return pressed ? &img::kNpGroupsMemberUnblockedP : &img::kNpGroupsMemberUnblocked;
}

BannedUsersModel::BannedUsersModel(FriendsUi& friends, std::int32_t groupId)
    : GroupMembersModel(friends, groupId, os::tr(u"The list of banned users is empty.")) {}

std::uint32_t BannedUsersModel::requestPage(services::GroupsManager& groups) {
    return groups.requestBannedUsers(groupId(), pageSize_, static_cast<std::uint32_t>(pageIndex_));
}

// --- GroupMembersDlg -----------------------------------------------------------------------------

GroupMembersDlg::GroupMembersDlg(FriendsUi& friends, const char16_t* caption, const os::String& groupName,
                                 std::unique_ptr<GroupMembersModel> model)
    : FriendsDlg(friends.service(), os::TrText{caption, nullptr}),
      friends_(friends),
      model_(std::move(model)) {
    // Replaces the plain caption given to the base class by one with the group's name, such as
    // "Groupmates - " and the name.
    setCaption(os::tr(caption) + u" - " + groupName);
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::FilteredListWidget(nullptr, model_.get(), os::Locale::instance().langId(), false);
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);
    back_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    map_ = addRightButton(kMapButtonKind, os::tr(u"Map"));
    setFocusOrder(list_, 0);
    setFocusOrder(back_, 1);
    setFocusOrder(map_, 2);
    setFocus(back_);
    list_->setSearchText(os::String(), nullptr);
    // Started last, when the list is connected and its search text is set, so that the first
    // changes of the model find a finished dialog.
    model_->start();
}

GroupMembersDlg::~GroupMembersDlg() {
    // The list draws from the model, which goes before the dialog's tree.
    if (list_ != nullptr && list_->listView() != nullptr) list_->listView()->setRowListener(nullptr);
    delete list_;
    list_ = nullptr;
    model_.reset();
}

void GroupMembersDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // The base class may have closed the dialog on this command; a closed dialog must not open
    // another screen.
    if (closed) return;
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == back_) {
            reject();
        } else if (widget == map_) {
            closeWith(kAccepted, kCloseToMap);
        }
        return;
    }
    if (command.id == ui::ListView::kActivateCommand) activateRow(static_cast<std::int32_t>(command.value));
}

// --- GroupmatesDlg -------------------------------------------------------------------------------

GroupmatesDlg::GroupmatesDlg(FriendsUi& friends, std::int32_t groupId, const os::String& groupName,
                             bool ownerMode)
    : GroupMembersDlg(friends, u"Groupmates", groupName,
                      std::make_unique<GroupmatesModel>(friends, groupId, ownerMode)),
      groupId_(groupId) {
    // Without owner mode the dialog neither draws markers nor listens to presses, so a tap
    // anywhere on a row just activates it.
    if (ownerMode) {
        model_->setDecorator(this);
        list_->listView()->setRowListener(this);
    }
}

// Runs before the base destructor, which deletes the list and the model. The model is still alive
// here and must not keep a pointer to a decorator whose part of the object is about to end.
GroupmatesDlg::~GroupmatesDlg() {
    if (model_) model_->setDecorator(nullptr);
}

void GroupmatesDlg::activateRow(std::int32_t row) {
    std::int32_t userId = 0;
    os::String nickname;
    bool bannedNow = false;
    bool isMe = false;
    // Fails for the "Loading..." row, so activating that does nothing. The values are copied out,
    // because the rows may change while the next screen runs.
    if (!model_->rowInfo(row, userId, nickname, bannedNow, isMe)) return;
    const FriendsClose child = friends_.showUserInfo(nickname, userId);
    followChild(child.answer, child.code);
}

void GroupmatesDlg::tapMarker(std::int32_t row) {
    // No marker means that there is nothing to decide: the own row, a row out of range, or no
    // owner mode.
    if (model_->markerOf(row, false) == nullptr) return;
    std::int32_t userId = 0;
    os::String nickname;
    bool bannedNow = false;
    bool isMe = false;
    if (!model_->rowInfo(row, userId, nickname, bannedNow, isMe)) return;
    BanDecision decision(nickname, bannedNow, false);
    if (!BanDecisionHelper::run(decision)) return;
    decision.apply(friends_, groupId_, userId);
    // The menu ran modally: find the member's row again.
    std::int32_t index = -1;
    // Rows may have been added, filtered or removed meanwhile, so the old index can name someone
    // else. The user id still identifies the member; if several rows carry it, the last one is
    // taken.
    for (std::int32_t i = 0; i < model_->visibleCount(); ++i)
        if (model_->visibleRow(i)->userId == userId) index = i;
    if (index < 0) return;
    std::int32_t days = 0;
    // Brings the row in line with the decision just applied, without loading the page again. Any
    // other choice leaves the row as it is.
    switch (decision.action(days)) {
    case BanDecision::kUnbanEntry:
        model_->unbanRow(index);
        break;
    case BanDecision::kBanDayEntry:
    case BanDecision::kBanWeekEntry:
        model_->banRow(index, days);
        break;
    case BanDecision::kBanRemoveEntry:
        model_->removeRow(index);
        break;
    default:
        break;
    }
}

void GroupmatesDlg::onPaintStart(std::int32_t row) { markers_.startDrawing(row); }

void GroupmatesDlg::drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const std::int32_t row = model_->currentIndex();
    // The pressed image is used only for the row whose marker is held down, so pressing the rest
    // of a row does not change its marker.
    const graphics::ImageSpec* image = model_->markerOf(row, row == markers_.pressed());
    if (image == nullptr) return;
    markers_.drawAtEnd(canvas, rect, *image, row, measureOnly);
}

graphics::Rect GroupmatesDlg::markerOf(std::int32_t row) const { return markers_.of(row); }

bool GroupmatesDlg::onPress(std::int32_t row, ui::UIEvent& event) {
    // The marker is pressed, not the row.
    if (!markers_.press(row, event.position())) return false;
    model_->postChanged();
    return true;
}

// The list is redrawn only if a marker was held. The answer is false in either case, so the
// release is not claimed here, and onClick() decides about the tap.
bool GroupmatesDlg::onRelease(std::int32_t, ui::UIEvent&) {
    if (markers_.release()) model_->postChanged();
    return false;
}

bool GroupmatesDlg::onClick(std::int32_t row, ui::UIEvent& event) {
    // A click beside the marker is not taken, which leaves it to the row.
    if (!markers_.hit(row, event.position())) return false;
    tapMarker(row);
    return true;
}

// --- BlockedUsersDlg -----------------------------------------------------------------------------

BlockedUsersDlg::BlockedUsersDlg(FriendsUi& friends, std::int32_t groupId, const os::String& groupName)
    : GroupMembersDlg(friends, u"Banned users", groupName,
                      std::make_unique<BannedUsersModel>(friends, groupId)),
      groupId_(groupId) {}

void BlockedUsersDlg::activateRow(std::int32_t row) {
    std::int32_t userId = 0;
    os::String nickname;
    bool bannedNow = false;
    bool isMe = false;
    if (!model_->rowInfo(row, userId, nickname, bannedNow, isMe)) return;
    // The menu writes its result here, so the choice has to outlive the menu, which ends with the
    // block below.
    BlockedUserChoice choice;
    {
        // Menu id 0 is the grid's back command: Cancel picks nothing.
        ui::PopupMenuDlg menu(&choice, {kMenuName, kMenuName}, std::uint16_t{0}, false);
        menu.setCaption(nickname);
        menu.menu()->addItem(os::tr(u"Show profile", kMenuName), img::kPmGroupsMemberInfo,
                             img::kPmGroupsMemberInfoP, img::kPmGroupsMemberInfo, kProfileEntry, false);
        menu.menu()->addItem(os::tr(u"Unban", kMenuName), img::kPmGroupsMemberUnblock,
                             img::kPmGroupsMemberUnblockP, img::kPmGroupsMemberUnblock, kUnbanEntry, false);
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->runModal(&menu);
    }
    if (choice.picked == kProfileEntry) {
        const FriendsClose child = friends_.showUserInfo(nickname, userId);
        followChild(child.answer, child.code);
    } else if (choice.picked == kUnbanEntry) {
        if (services::GroupsManager* groups = friends_.service().groups())
            groups->unbanUser(groupId_, userId);
        // The index is looked up anew by user id, since the rows may have changed while the menu
        // was open.
        for (std::int32_t i = 0; i < model_->visibleCount(); ++i) {
            if (model_->visibleRow(i)->userId != userId) continue;
            // The ban is cleared first, while i still names this row. removeRow() rebuilds the
            // visible rows, after which i may stand for the next user; the loop must end there.
            model_->unbanRow(i);
            model_->removeRow(i);
            break;
        }
    }
}

// --- the screens ---------------------------------------------------------------------------------

FriendsClose runGroupmatesScreen(FriendsUi& friends, std::int32_t groupId, const os::String& groupName,
                                 bool ownerMode) {
    // The dialog lives only for this call. If there is no application to run it, the caller gets
    // its initial answer and close code.
    GroupmatesDlg dialog(friends, groupId, groupName, ownerMode);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
    return FriendsClose{dialog.answer, dialog.closeCode()};
}

FriendsClose runBannedUsersScreen(FriendsUi& friends, std::int32_t groupId, const os::String& groupName) {
    BlockedUsersDlg dialog(friends, groupId, groupName);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
    return FriendsClose{dialog.answer, dialog.closeCode()};
}

}  // namespace screens
