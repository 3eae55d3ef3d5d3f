// The group search screen ("Groups"): the groups of the friends service
// whose names match the query, page by page as the server gives them; the
// list asks for the next page when the user reaches its end.  Any group
// opens in the group info screen, typically to join an open one.  The
// screen starts with the empty query, so it shows groups at once.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/service/GroupsManager.h"
#include "ui/lists/ListAdapter.h"

namespace services {
class AvatarStore;
class FriendsService;
}  // namespace services

namespace ui {
class ClickableImage;
class ImageButton;
class ListView;
class TextLabel;
}  // namespace ui

namespace screens {

class GroupsUi;

struct GroupSearchRow {
    std::int32_t groupId = 0;
    os::String name;
    os::String description;
    // The avatar as the server gave it; empty without one.
    os::String avatarText;
    graphics::ImageSpec avatar;
    std::int32_t type = services::kGroupClosed;
    // Among the user's own groups.
    bool known = false;
};

class GroupSearchModel final : public ui::ListAdapter, private services::GroupsListener {
public:
    static constexpr std::uint32_t kPageSize = 20;
    // The first argument of every search request.
    static constexpr std::uint8_t kSearchMode = 1;
    // The skin font of the "Loading..." row.
    static constexpr std::int32_t kLoadingFont = 10;

    // Listens to the groups until destroyed and searches for the empty
    // query at once; avatars may be null (default pictures only).
    GroupSearchModel(services::FriendsService& service, services::AvatarStore* avatars);
    ~GroupSearchModel() override;
    GroupSearchModel(const GroupSearchModel&) = delete;
    GroupSearchModel& operator=(const GroupSearchModel&) = delete;

    // Forgets the old search, answers still on the way included, and asks
    // for the first page of the new one.
    void search(const os::String& query);
    // Nothing while a page is out or after the last page.
    void loadNextPage();

    // The loaded rows and, until the last page came, the "Loading..." row.
    std::int32_t count() override;
    // Reaching the "Loading..." row asks for the next page first.
    bool moveNext() override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    // Pressed rows the pressed ground, known groups theirs, the rest plain.
    std::int32_t backgroundFor() override;

    std::int32_t loadedRows() const { return static_cast<std::int32_t>(rows_.size()); }
    // Null outside the loaded rows (the "Loading..." row included).
    const GroupSearchRow* row(std::int32_t index) const;
    bool isLoadingRow(std::int32_t index) const { return !ended_ && index == loadedRows(); }
    const os::String& query() const { return query_; }
    bool loading() const { return loading_; }
    bool ended() const { return ended_; }
    // -1 before the first request.
    std::int32_t page() const { return page_; }
    const std::vector<std::uint32_t>& pendingRequests() const { return pending_; }

private:
    void onChanged() override;
    void onGroupsFound(std::uint32_t requestId,
                       const std::vector<std::unique_ptr<services::Group>>& groups) override;
    void onGroupSearchFailed(std::uint32_t requestId, std::uint8_t code) override;
    // Takes the id out of the pending ones; false when it was not there.
    bool takePending(std::uint32_t requestId);
    bool isKnown(services::GroupsCursor& cursor, std::int32_t groupId);

    services::FriendsService& service_;
    services::AvatarStore* avatars_;
    os::String query_;
    std::vector<GroupSearchRow> rows_;
    bool loading_ = false;
    bool ended_ = false;
    std::int32_t page_ = -1;
    std::vector<std::uint32_t> pending_;
};

class GroupSearchDlg final : public FriendsDlg {
public:
    // groups outlives the dialog.
    explicit GroupSearchDlg(GroupsUi& groups);
    ~GroupSearchDlg() override;

    // The screen, run modally.
    static FriendsClose showGroupSearch(GroupsUi& groups);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // An activation nothing took opens the query's entry.
    void afterEvent(ui::UIEvent& event) override;

    // The entry of the query; an accepted text starts its search.
    void editQuery();
    // The group's info screen; a changed relation searches again.
    void activateRow(std::int32_t row);

    GroupSearchModel& model() const { return *model_; }
    ui::ListView* list() const { return list_; }
    ui::TextLabel* queryField() const { return queryField_; }
    ui::ClickableImage* keyButton() const { return keyButton_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    GroupsUi& groups_;
    std::unique_ptr<GroupSearchModel> model_;
    ui::ListView* list_ = nullptr;
    ui::TextLabel* queryField_ = nullptr;
    ui::ClickableImage* keyButton_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
};

}  // namespace screens
