// The friends list screens: the friends screen ("Orvalis.Friends", and in
// pick mode the friend picker "Select a friend"), the friend locator
// ("Select a friend" from the map) and the multi-select "Select friends".
// Each shows the friends through a filtered list over its own adapter,
// which refills itself whenever the friends list or the own account
// reports a change.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/text/PatternMatcher.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/common/RowButtons.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/lists/ListViewListener.h"
#include "ui/lists/SearchListModel.h"

namespace ui {
class FilteredListWidget;
class ImageButton;
}  // namespace ui

namespace screens {

class FriendsUi;

// One friend as a list row shows it.
struct FriendRow {
    std::int32_t userId = 0;
    os::String name;
    bool online = false;
    std::int32_t privacy = services::kLocationUndefined;
    // 0: the friend has no avatar.
    std::uint32_t avatarKey = 0;
    // The position of the friend's primary device; kind 0 without one.
    services::DevicePosition position;
    os::String placeText;

    bool hasPosition() const { return position.kind != services::kNoPosition; }
    // The time of the position (live while online) and its place, only the
    // place when there is no time text, nothing without a position.
    os::String subtitle() const;
};

// The picture pair of a privacy button: modes 1, 2 and 3 have their own,
// every other value shares one.
const graphics::ImageSpec& privacyButtonImage(std::int32_t privacy, bool pressed);

class FriendsListAdapter final : public ui::FilteredItemSource,
                                 private services::FriendsListListener,
                                 private services::OwnAccountListener {
public:
    // withChecks keeps a check mark per user id; cutRows leaves room for
    // the privacy button at the right of each row.  Listens to the friends
    // list and the own account until destroyed.
    FriendsListAdapter(FriendsUi& friends, bool withChecks, bool cutRows);
    ~FriendsListAdapter() override;
    FriendsListAdapter(const FriendsListAdapter&) = delete;
    FriendsListAdapter& operator=(const FriendsListAdapter&) = delete;

    // Takes the words of the pattern and refills.
    void filter(const os::SearchPattern& pattern, ui::CharIndex& letters) override;
    std::int32_t count() override { return static_cast<std::int32_t>(rows_.size()); }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // Rebuilds the rows from the friends list with the current filter; the
    // letters that can follow go to letters (when given).
    void refill(ui::CharIndex* letters);
    // Null outside the rows.
    FriendRow* row(std::int32_t index);
    const std::vector<std::unique_ptr<FriendRow>>& rows() const { return rows_; }

    // The check marks, by user id; they survive refills.
    bool isChecked(std::int32_t userId) const;
    // Sets a mark that was clear (or never set), clears one that was set.
    void toggleCheck(std::int32_t userId);
    // The user ids whose mark is set, in the map's order.
    std::vector<std::int32_t> checkedUsers();

private:
    void onChanged() override;
    void onPositionsChanged() override { onChanged(); }
    void onOnlineChanged() override { onChanged(); }
    void onProfileChanged() override { onChanged(); }

    FriendsUi& friends_;
    bool withChecks_;
    os::SearchPattern pattern_;
    os::PatternMatcher matcher_;
    std::vector<std::unique_ptr<FriendRow>> rows_;
    os::HashMap<std::uint32_t, std::uint8_t> checks_{16};
};

class FriendsListDlg final : public FriendsDlg, private ui::ListViewListener {
public:
    enum class Mode : std::uint8_t { kBrowse, kPick, kLocate, kSelect };

    FriendsListDlg(FriendsUi& friends, Mode mode);
    ~FriendsListDlg() override;

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // The right button: "Map" closes (1, -1); in pick mode the current row
    // is taken (or nothing, without one) and the screen closes (1, 0);
    // "Select friends" closes (1, 0).
    void pressRight();
    // What choosing a row does in the screen's mode.
    void activateRow(std::int32_t row);
    // The privacy menu of a row; a picked mode is the row's at once and
    // goes to the friends list.
    void choosePrivacy(std::int32_t row);

    Mode mode() const { return mode_; }
    FriendsListAdapter& adapter() const { return *adapter_; }
    ui::FilteredListWidget* list() const { return list_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }
    // Pick mode, after "Ok" or a chosen row.
    std::int32_t chosenUserId() const { return chosenUserId_; }
    bool nothingChosen() const { return nothingChosen_; }
    // Where the last drawing put the row's privacy button; empty when it
    // drew none for the row.
    graphics::Rect privacyButtonOf(std::int32_t row) const;

private:
    // --- the privacy buttons at the right of the rows ---
    void drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void onPaintStart(std::int32_t row) override;
    bool onPress(std::int32_t row, ui::UIEvent& event) override;
    bool onRelease(std::int32_t row, ui::UIEvent& event) override;
    bool onClick(std::int32_t row, ui::UIEvent& event) override;
    // Whether the point is on the privacy button drawn for the row.

    void locate(std::int32_t row);
    std::int32_t currentRow() const;

    FriendsUi& friends_;
    Mode mode_;
    std::unique_ptr<FriendsListAdapter> adapter_;
    ui::FilteredListWidget* list_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    std::int32_t chosenUserId_ = 0;
    bool nothingChosen_ = true;
    RowButtons buttons_;
};

// Whether the locator may show the device: it has a position and passes
// the setting "FriendsHideOffline" (1 online devices only; 2 online
// devices, devices of no known user and the newest device of an offline
// user; any other value every device).
bool isDeviceShown(const services::Device& device, std::int32_t hideOffline);

}  // namespace screens
