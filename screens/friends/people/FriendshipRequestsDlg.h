// The "Friendship requests" screen: every friendship request the friends
// service knows, grouped under headers into incoming, outgoing, accepted and
// rejected ones.  A row opens the details of the user behind the request,
// where it is answered; "Find new friends" looks for more.  The requests
// count as seen as soon as another window opens over the screen.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/friends/common/FriendsDlg.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/FriendshipRequestsManager.h"
#include "ui/lists/ListAdapters.h"

namespace ui {
class ImageButton;
class ListView;
}  // namespace ui

namespace screens {

class FriendsUi;

// The group of a request: 0 incoming and waiting, 1 outgoing and waiting,
// 2 accepted, 3 rejected, 4 anything else.
std::int32_t requestGroup(const services::FriendshipRequest& request);
// The header above a group's rows; empty for group 4.
os::String requestGroupHeader(std::int32_t group);

struct RequestRow {
    services::FriendshipRequest request;
    os::String title;
    // Kind 0: the default picture.
    graphics::ImageSpec avatar;
    bool online = false;
    os::String subtitle;
};

class RequestsListAdapter final : public ui::ImageListAdapter,
                                  private services::FriendshipRequestsListener,
                                  private services::FriendsListListener {
public:
    // Listens to the requests and the friends list until destroyed.
    explicit RequestsListAdapter(FriendsUi& friends);
    ~RequestsListAdapter() override;
    RequestsListAdapter(const RequestsListAdapter&) = delete;
    RequestsListAdapter& operator=(const RequestsListAdapter&) = delete;

    std::int32_t count() override { return static_cast<std::int32_t>(rows_.size()); }
    // Rebuilds the rows from the requests, sorted by group and name.
    void refill();
    // Null outside the rows.
    const RequestRow* row(std::int32_t index) const;
    // Above the first row and where the group changes.
    bool hasHeader(std::int32_t index) const;
    os::String headerText(std::int32_t index) const;

    bool startsGroup() override { return hasHeader(currentIndex()); }
    void drawHeaderContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

private:
    void onChanged() override { refill(); }
    void onPositionsChanged() override {}

    FriendsUi& friends_;
    std::vector<std::unique_ptr<RequestRow>> rows_;
};

class FriendshipRequestsDlg final : public FriendsDlg {
public:
    explicit FriendshipRequestsDlg(FriendsUi& friends);
    ~FriendshipRequestsDlg() override;

    // A window opened over the screen: the requests count as seen.  The
    // dialog's own deactivation does not run.
    void suspend() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // "Map" closes (1, 0).
    void pressMap();
    // "Find new friends", then a fresh list.
    void findNewFriends();
    // The details of the row's user, then a fresh list.
    void activateRow(std::int32_t row);

    RequestsListAdapter& adapter() const { return *adapter_; }
    ui::ListView* list() const { return list_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }
    ui::ImageButton* findButton() const { return findButton_; }

private:
    FriendsUi& friends_;
    std::unique_ptr<RequestsListAdapter> adapter_;
    ui::ListView* list_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    ui::ImageButton* findButton_ = nullptr;
};

}  // namespace screens
