// Finding other users by their login: the list of the users the server
// found for a query ("FindUsersDlg"), and the screen that waits for the
// profile of a user this device does not know yet before it opens the
// user's details ("UserInfoLoadDlg").
//
// Application thread only (the directory's answers arrive there).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/common/OneListFriendsDlg.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/UserDirectory.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListAdapter.h"

namespace ui {
class ImageButton;
class ImageWidget;
class ListView;
class TextLabel;
}  // namespace ui

namespace screens {

class FriendsUi;

// How a found user stands to the user: the source of the lookup that knows
// the user, -1 for a stranger.
inline constexpr std::int32_t kUnknownRelation = -1;

// "your friend", "your groupmate", "its you"; empty for any other value.
os::String foundUserRelationText(std::int32_t relation);

struct FoundUserRow {
    services::FoundUser user;
    std::int32_t relation = kUnknownRelation;
    // Set once the avatar store was asked for the user's picture.
    graphics::ImageSpec avatar;
    bool hasAvatar = false;
};

class FoundUsersAdapter final : public ui::ListAdapter {
public:
    explicit FoundUsersAdapter(FriendsUi& friends);

    // One row per user in the given order, each user the lookup knows with
    // its relation and avatar, then sorted by the first text code unit by
    // code unit.
    void setUsers(const std::vector<services::FoundUser>& users);

    std::int32_t count() override { return static_cast<std::int32_t>(rows_.size()); }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // Null outside the rows.
    const FoundUserRow* row(std::int32_t index) const;
    const std::vector<FoundUserRow>& rows() const { return rows_; }

private:
    FriendsUi& friends_;
    std::vector<FoundUserRow> rows_;
};

class FindUsersDlg final : public OneListFriendsDlg, private services::UserDirectoryListener {
public:
    // Sends the search at once; goToMap names the right button "Map".
    FindUsersDlg(FriendsUi& friends, const os::String& query, bool goToMap);
    ~FindUsersDlg() override;

    // What tapping a found user does.
    void activateRow(std::int32_t row) override;

    const os::String& query() const { return query_; }
    FoundUsersAdapter& adapter() const { return *adapter_; }

private:
    void onUsersFound(const std::vector<services::FoundUser>& users) override;
    void onSearchFailed(const os::String& message) override;
    void onUsersInfo(std::int32_t, const std::vector<std::int32_t>&,
                     const std::vector<services::UserProfile>&) override {}
    void onUsersInfoFailed(std::int32_t, const os::String&) override {}

    FriendsUi& friends_;
    os::String query_;
    bool goToMap_;
    std::unique_ptr<FoundUsersAdapter> adapter_;
};

// The picture and the text of the loading screen; a tap posts the click
// command while it is enabled.
class UserInfoMessage final : public ui::GridLayout {
public:
    static constexpr std::int32_t kClickCommand = 1;

    // The picture must outlive the widget.
    UserInfoMessage(ui::Widget* parent, const os::String& text, const graphics::ImageSpec& picture);

    void onClick(ui::UIEvent& event) override;
    // Another picture and text; the picture must outlive the widget.
    void show(const os::String& text, const graphics::ImageSpec& picture);

    const os::String& text() const;
    const graphics::ImageSpec& picture() const { return *shown_; }

private:
    ui::ImageWidget* picture_ = nullptr;
    ui::TextLabel* label_ = nullptr;
    // The skin image shown, as it was given.
    const graphics::ImageSpec* shown_;
};

class UserInfoLoadDlg final : public FriendsDlg, private services::UserDirectoryListener {
public:
    // Asks for the user's profile at once.
    UserInfoLoadDlg(FriendsUi& friends, const os::String& caption, std::int32_t userId, bool goToMap);
    ~UserInfoLoadDlg() override;

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // "Map" closes (1, -2), "Ok" (1, 0).
    void pressRight();
    // A tap on the message: back, once the loading failed.
    void tapMessage();

    bool isWaiting() const { return waiting_; }
    std::int32_t requestId() const { return requestId_; }
    std::int32_t userId() const { return userId_; }
    UserInfoMessage* message() const { return message_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    void onUsersFound(const std::vector<services::FoundUser>&) override {}
    void onSearchFailed(const os::String& message) override;
    void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                     const std::vector<services::UserProfile>& profiles) override;
    void onUsersInfoFailed(std::int32_t requestId, const os::String& message) override;
    void fail();

    FriendsUi& friends_;
    std::int32_t userId_;
    bool goToMap_;
    bool waiting_ = false;
    std::int32_t requestId_ = -1;
    UserInfoMessage* message_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
};

}  // namespace screens
