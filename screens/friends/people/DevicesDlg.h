// The devices registered under one friends user: "Your devices" for the own
// user, "Friend devices" for anybody else.  Each row tells where and when
// the device was last seen; tapping a device with a known position (not the
// one in hand) opens its card on the map.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/common/OneListFriendsDlg.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/lists/ListAdapter.h"

namespace ui {
class ImageButton;
class ListView;
}  // namespace ui

namespace screens {

class FriendsUi;

struct DeviceRow {
    std::uint64_t deviceId = 0;
    os::String name;
    // The device in hand, or one the server reports online.
    bool online = false;
    // The device in hand.
    bool current = false;
    services::DevicePosition position;
    os::String placeText;

    bool hasPosition() const { return position.kind != services::kNoPosition; }
    // "Your current device." for the device in hand; else the time of the
    // position (live while online) and its place, only the place when there
    // is no time text, nothing without a position.
    os::String subtitle() const;
};

class DevicesListAdapter final : public ui::ListAdapter,
                                 private services::FriendsListListener,
                                 private services::OwnAccountListener {
public:
    // Fills at once and again on every change of the friends list or the
    // own account, to which it listens until destroyed.
    DevicesListAdapter(FriendsUi& friends, std::int32_t userId);
    ~DevicesListAdapter() override;
    DevicesListAdapter(const DevicesListAdapter&) = delete;
    DevicesListAdapter& operator=(const DevicesListAdapter&) = delete;

    void refill();
    std::int32_t count() override { return static_cast<std::int32_t>(rows_.size()); }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // Null outside the rows.
    const DeviceRow* row(std::int32_t index) const;
    const std::vector<DeviceRow>& rows() const { return rows_; }

private:
    void onChanged() override { refill(); }
    void onPositionsChanged() override { refill(); }
    void onOnlineChanged() override { refill(); }
    void onProfileChanged() override { refill(); }

    FriendsUi& friends_;
    std::int32_t userId_;
    std::vector<DeviceRow> rows_;
};

class DevicesDlg final : public OneListFriendsDlg {
public:
    // name captions the device cards; own picks the caption.
    DevicesDlg(FriendsUi& friends, std::int32_t userId, const os::String& name, bool own);
    ~DevicesDlg() override;

    // The device's card on the map when the device has a position and is
    // not the one in hand; nothing otherwise.
    void activateRow(std::int32_t row) override;

    DevicesListAdapter& adapter() const { return *adapter_; }

private:
    FriendsUi& friends_;
    os::String name_;
    std::unique_ptr<DevicesListAdapter> adapter_;
};

}  // namespace screens
