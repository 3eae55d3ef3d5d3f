// The people of one group, page by page: the groupmates ("Groupmates"),
// where the group's owner bans and unbans members through the ban menu, and
// the users banned from the group ("Banned users"), where the owner shows
// a profile or lifts a ban.  Both lists share one model that fetches pages
// from the groups manager, completes the members the friends service does
// not know yet through the user directory (they stay hidden until then) and
// filters the rows with the friends lists' text filter.  While a page is on
// its way, and while the rows that came are all hidden, a "Loading..." row
// follows the rows; moving onto it asks for the next page.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/text/PatternMatcher.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/common/RowButtons.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/UserDirectory.h"
#include "ui/lists/ListViewListener.h"
#include "ui/lists/SearchListModel.h"

namespace graphics {
struct ImageSpec;
}

namespace ui {
class FilteredListWidget;
class ImageButton;
}  // namespace ui

namespace screens {

struct GroupMemberRow {
    std::int32_t userId = 0;
    // Empty until the user is known: the row is not shown before.
    os::String nickname;
    // "it's you" on the own row of a page.
    os::String note;
    // A friend who is online.
    bool online = false;
    bool isMe = false;
    bool hasAvatar = false;
    std::uint32_t avatarKey = 0;
    bool banned = false;
    // 1970-01-01 00:00:00 UTC: banned forever.
    os::DateTime banEnd;
    // Kept among the rows but never shown.
    bool removed = false;

    bool bannedForever() const;
    bool bannedAt(const os::DateTime& nowUtc) const;
};

class GroupMembersModel : public ui::FilteredItemSource,
                          protected services::GroupsListener,
                          private services::UserDirectoryListener {
public:
    static constexpr std::uint32_t kFirstPageSize = 50;
    // The font of the "Loading..." row.
    static constexpr std::int32_t kLoadingFont = 10;

    using Clock = std::function<os::DateTime()>;

    // Listens to the groups manager and the user directory until
    // destroyed; nothing is asked before start().
    GroupMembersModel(FriendsUi& friends, std::int32_t groupId, const os::String& emptyText);
    ~GroupMembersModel() override;
    GroupMembersModel(const GroupMembersModel&) = delete;
    GroupMembersModel& operator=(const GroupMembersModel&) = delete;

    // Asks for the first page.
    void start() { loadMore(); }

    // --- the list's view of the model ---
    // The visible rows, and the "Loading..." row after them while loading.
    std::int32_t count() override;
    // Sends the next page request when none is pending and the end is not
    // reached; the rows come later, so 0.
    std::int32_t loadMore() override;
    // Onto the next visible row; from the last one onto the "Loading..."
    // row, asking for more first when there may be more.
    bool moveNext() override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    std::int32_t backgroundFor() override;
    void filter(const os::SearchPattern& pattern, ui::CharIndex& letters) override;

    bool hasMore() const { return !ended_; }
    bool isLoading() const { return loading_; }
    std::int32_t visibleCount() const { return static_cast<std::int32_t>(visible_.size()); }
    // Null outside the visible rows.
    const GroupMemberRow* visibleRow(std::int32_t index) const;
    const std::vector<std::shared_ptr<GroupMemberRow>>& rows() const { return rows_; }
    std::uint32_t pageSize() const { return pageSize_; }
    std::int32_t pageIndex() const { return pageIndex_; }
    std::int32_t groupId() const { return groupId_; }

    // A visible row's user, name, whether banned now and whether it is the
    // user's own; false outside the visible rows.
    bool rowInfo(std::int32_t index, std::int32_t& userId, os::String& nickname, bool& bannedNow,
                 bool& isMe) const;
    // The second line of a visible row: the note, the ban text, or both.
    os::String rowText(std::int32_t index) const;
    // Local updates after a ban decision, before the server's word.
    void banRow(std::int32_t index, std::int32_t days);
    void unbanRow(std::int32_t index);
    void removeRow(std::int32_t index);

    // The rows that pass the filter, once no request is pending.
    void rebuild();
    // Everything dropped and asked for again from the first page.
    void reset();

    // The ban marker of a visible row, which then has the cut background;
    // null for none (every row here, the owner's groupmates override it).
    virtual const graphics::ImageSpec* markerOf(std::int32_t index, bool pressed) const;

    // The current UTC time; tests set their own.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    os::DateTime now() const { return clock_(); }

protected:
    // The page index and size of the next request.
    virtual void advancePage() = 0;
    virtual std::uint32_t requestPage(services::GroupsManager& groups) = 0;
    // A page of the model's own kind.
    void takePage(std::uint32_t requestId, const std::vector<services::GroupMember>& members);
    void takeFailure(std::uint32_t requestId);

    std::uint32_t pageSize_ = kFirstPageSize;
    std::int32_t pageIndex_ = -1;

private:
    // --- GroupsListener ---
    void onChanged() override { reset(); }
    void onBanFailed(std::uint32_t) override { reset(); }
    // --- UserDirectoryListener ---
    void onUsersFound(const std::vector<services::FoundUser>&) override {}
    void onSearchFailed(const os::String&) override {}
    void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                     const std::vector<services::UserProfile>& profiles) override;
    void onUsersInfoFailed(std::int32_t requestId, const os::String& message) override;

    // Forgets the id; false when it was not pending.
    bool takePending(std::uint32_t requestId);
    void updateLoading();
    std::uint32_t avatarKeyOf(const os::String& url) const;
    GroupMemberRow* visibleAt(std::int32_t index) const;

    FriendsUi& friends_;
    std::int32_t groupId_;
    std::vector<std::shared_ptr<GroupMemberRow>> rows_;
    std::vector<std::shared_ptr<GroupMemberRow>> visible_;
    bool ended_ = false;
    bool loading_ = false;
    std::size_t visibleAtLoad_ = 0;
    std::vector<std::uint32_t> pending_;
    bool filtering_ = false;
    os::SearchPattern pattern_;
    os::PatternMatcher matcher_;
    Clock clock_;
};

class GroupmatesModel final : public GroupMembersModel {
public:
    // ownerMode: the user owns the group and may ban its members.
    GroupmatesModel(FriendsUi& friends, std::int32_t groupId, bool ownerMode);

    const graphics::ImageSpec* markerOf(std::int32_t index, bool pressed) const override;
    bool ownerMode() const { return ownerMode_; }

protected:
    // Pages grow 50, 100, 200, 400 while the rows fill them exactly; the
    // next page always starts after the rows loaded.
    void advancePage() override;
    std::uint32_t requestPage(services::GroupsManager& groups) override;

private:
    void onGroupmates(std::uint32_t requestId, const std::vector<services::GroupMember>& members) override {
        takePage(requestId, members);
    }
    void onGroupmatesFailed(std::uint32_t requestId) override { takeFailure(requestId); }

    bool ownerMode_;
};

class BannedUsersModel final : public GroupMembersModel {
public:
    BannedUsersModel(FriendsUi& friends, std::int32_t groupId);

protected:
    void advancePage() override { ++pageIndex_; }
    std::uint32_t requestPage(services::GroupsManager& groups) override;

private:
    void onBannedUsers(std::uint32_t requestId, const std::vector<services::GroupMember>& members) override {
        takePage(requestId, members);
    }
    void onBannedUsersFailed(std::uint32_t requestId) override { takeFailure(requestId); }
};

// What the two screens share: the filtered list over their model and the
// bottom bar "Back" and "Map".
class GroupMembersDlg : public FriendsDlg {
public:
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // What choosing a visible row does.
    virtual void activateRow(std::int32_t row) = 0;

    ui::FilteredListWidget* list() const { return list_; }
    ui::ImageButton* backButton() const { return back_; }
    ui::ImageButton* mapButton() const { return map_; }

protected:
    // The dialog owns the model.
    GroupMembersDlg(FriendsUi& friends, const char16_t* caption, const os::String& groupName,
                    std::unique_ptr<GroupMembersModel> model);
    ~GroupMembersDlg() override;

    FriendsUi& friends_;
    std::unique_ptr<GroupMembersModel> model_;
    ui::FilteredListWidget* list_ = nullptr;

private:
    ui::ImageButton* back_ = nullptr;
    ui::ImageButton* map_ = nullptr;
};

class GroupmatesDlg final : public GroupMembersDlg, private ui::ListViewListener {
public:
    GroupmatesDlg(FriendsUi& friends, std::int32_t groupId, const os::String& groupName, bool ownerMode);
    ~GroupmatesDlg() override;

    // The row user's details.
    void activateRow(std::int32_t row) override;
    // The ban menu of the row's member, and the row updated by the pick.
    void tapMarker(std::int32_t row);

    GroupmatesModel& model() const { return static_cast<GroupmatesModel&>(*model_); }
    // Where the last drawing put the row's marker; empty without one.
    graphics::Rect markerOf(std::int32_t row) const;

private:
    void drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void onPaintStart(std::int32_t row) override;
    bool onPress(std::int32_t row, ui::UIEvent& event) override;
    bool onRelease(std::int32_t row, ui::UIEvent& event) override;
    bool onClick(std::int32_t row, ui::UIEvent& event) override;

    std::int32_t groupId_;
    RowButtons markers_;
};

class BlockedUsersDlg final : public GroupMembersDlg {
public:
    static constexpr const char16_t* kMenuName = u"BlockedUsersDlg";
    static constexpr std::uint16_t kProfileEntry = 1;
    static constexpr std::uint16_t kUnbanEntry = 2;

    BlockedUsersDlg(FriendsUi& friends, std::int32_t groupId, const os::String& groupName);

    // The menu of the row: the user's profile or the ban lifted.
    void activateRow(std::int32_t row) override;

    BannedUsersModel& model() const { return static_cast<BannedUsersModel&>(*model_); }

private:
    std::int32_t groupId_;
};

// The screens, run modally; how they closed.
FriendsClose runGroupmatesScreen(FriendsUi& friends, std::int32_t groupId, const os::String& groupName,
                                 bool ownerMode);
FriendsClose runBannedUsersScreen(FriendsUi& friends, std::int32_t groupId, const os::String& groupName);

}  // namespace screens
