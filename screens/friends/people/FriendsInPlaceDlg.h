// "Friends in place": the people whose devices stand under one marker of
// the map, one row per user: the own devices first, then the friends, then
// other people, with headers between the groups when more than one shows.
// Devices whose owner is not known yet are asked from the server ten at a
// time as the list shows rows near its end.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/common/OneListFriendsDlg.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsUsers.h"
#include "ui/lists/ListAdapter.h"

namespace ui {
class ImageButton;
class ListView;
}  // namespace ui

namespace screens {

class FriendsUi;

struct PlaceUserRow {
    std::int32_t userId = 0;
    // "My devices" for the own user, else the display name.
    os::String title;
    std::uint32_t avatarKey = 0;
    bool hasAvatar = false;
    bool online = false;
    // Seen through the devices around.
    bool otherPeople = false;
    bool own = false;
    // The first device's.
    services::DevicePosition position;
    os::String placeText;
    std::int32_t deviceCount = 1;
    // The first device's name, then ", " and each further device's.
    os::String deviceNames;

    bool hasPosition() const { return position.kind != services::kNoPosition; }
    // The device count and names for the own row and every row of several
    // devices; else the time and place of the one device.
    os::String subtitle() const;
};

class FriendsAroundAdapter final : public ui::ListAdapter {
public:
    // Rows ask for the owners of at most this many devices at a time, and
    // while fewer rows than this follow the current one.
    static constexpr std::int32_t kOwnersBatch = 10;

    // Listens to the friends list and the devices around until destroyed.
    FriendsAroundAdapter(FriendsUi& friends, const std::vector<std::uint64_t>& deviceIds);
    ~FriendsAroundAdapter() override;
    FriendsAroundAdapter(const FriendsAroundAdapter&) = delete;
    FriendsAroundAdapter& operator=(const FriendsAroundAdapter&) = delete;

    void refill();
    std::int32_t count() override { return static_cast<std::int32_t>(rows_.size()); }
    // Before the current row is cleared, the next owners are asked for when
    // the list is near its end.
    void endIteration() override;
    std::int32_t measureRow(std::int32_t width, std::int32_t x) override;
    std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                bool autoHeight) override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // Null outside the rows.
    const PlaceUserRow* row(std::int32_t index) const;
    const std::vector<PlaceUserRow>& rows() const { return rows_; }
    // The header above the row; empty for none.
    os::String headerOf(std::int32_t index) const;
    bool headersEnabled() const { return headersEnabled_; }
    // The devices under the marker that are known without an owner.
    const std::vector<std::uint64_t>& unknownDevices() const { return unknown_; }
    bool ownersRequested() const { return ownersRequested_; }

private:
    // A change of the friends list refills.
    class FriendsWatch final : public services::FriendsListListener {
    public:
        explicit FriendsWatch(FriendsAroundAdapter& owner) : owner_(owner) {}
        void onChanged() override { owner_.refill(); }
        void onPositionsChanged() override { owner_.refill(); }

    private:
        FriendsAroundAdapter& owner_;
    };
    // A change of the devices around answers the owners request that is
    // out, whatever it was, and refills.
    class AroundWatch final : public services::DevicesAroundListener {
    public:
        explicit AroundWatch(FriendsAroundAdapter& owner) : owner_(owner) {}
        void onChanged() override { owner_.onAroundChanged(); }
        void onOwnersKnown() override { owner_.onAroundChanged(); }

    private:
        FriendsAroundAdapter& owner_;
    };

    void onAroundChanged();
    std::int32_t headerHeight();

    FriendsUi& friends_;
    std::vector<std::uint64_t> deviceIds_;
    std::vector<PlaceUserRow> rows_;
    std::vector<std::uint64_t> unknown_;
    bool ownersRequested_ = false;
    bool headersEnabled_ = false;
    bool ownRowPresent_ = false;
    FriendsWatch friendsWatch_{*this};
    AroundWatch aroundWatch_{*this};
};

class FriendsInPlaceDlg final : public OneListFriendsDlg {
public:
    FriendsInPlaceDlg(FriendsUi& friends, const std::vector<std::uint64_t>& deviceIds);
    ~FriendsInPlaceDlg() override;

    // The user's details (or the loading of the user's profile first).
    void activateRow(std::int32_t row) override;

    FriendsAroundAdapter& adapter() const { return *adapter_; }
    ui::ListView* list() const { return list_; }

private:
    FriendsUi& friends_;
    std::unique_ptr<FriendsAroundAdapter> adapter_;
};

}  // namespace screens
