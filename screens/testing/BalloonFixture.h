// What the balloon tests share: skin pictures of known sizes for every
// image the balloons use (frames that stretch, tails 30 x 10), fonts for the
// balloons' font ids, text layouts that record what they draw with fixed
// metrics (8 pixels a character, 10 a line), and installable fakes of the
// friends, dispatch and road event services.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render/context/MapRenderContext.h"
#include "render/testing/RecordingFrameParts.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "screens/testing/PageFixture.h"
#include "ui/testing/FixedTextLayout.h"

namespace screens::testing {

inline constexpr std::int32_t kTailWidth = 30;
inline constexpr std::int32_t kTailHeight = 10;
// The balloon buttons' faces and the body frames' margins.
inline constexpr std::int32_t kFaceSide = 20;
inline constexpr std::int32_t kArrowWidth = 24;
inline constexpr std::int32_t kBodyMargin = 3;

class FakeFriends final : public FriendsAccess {
public:
    bool findOnMap(std::int32_t idA, std::int32_t idB, FriendEntry& out, std::int32_t& kind) const override;
    bool findDevice(std::int32_t idA, std::int32_t idB, FriendEntry& out) const override;
    bool friendAt(const os::Point& screen, std::int32_t& idA, std::int32_t& idB) const override;
    FriendMarkers* markers() override { return markersObject; }
    void addFriendsListener(FriendsListener* l) override { friendsListener = l; }
    void removeFriendsListener(FriendsListener* l) override {
        if (friendsListener == l) friendsListener = nullptr;
    }
    void addDevicesListener(DevicesListener* l) override { devicesListener = l; }
    void removeDevicesListener(DevicesListener* l) override {
        if (devicesListener == l) devicesListener = nullptr;
    }
    void requestAvatar(std::int32_t id) override { avatarRequests.push_back(id); }
    void showProfile(std::int32_t idA, std::int32_t) override {
        calls.push_back("profile " + std::to_string(idA));
    }
    void showMarkers(std::int32_t idA, std::int32_t) override {
        calls.push_back("markers " + std::to_string(idA));
    }
    std::int64_t nowSeconds() const override { return now; }

    std::vector<FriendEntry> entries;
    std::vector<std::pair<std::int32_t, std::int32_t>> deviceIds;
    std::vector<FriendEntry> devices;
    // What friendAt reports: (idA, idB) for any point while set.
    bool tapHits = false;
    std::pair<std::int32_t, std::int32_t> tapped{-1, -1};
    FriendMarkers* markersObject = nullptr;
    FriendsListener* friendsListener = nullptr;
    DevicesListener* devicesListener = nullptr;
    std::vector<std::int32_t> avatarRequests;
    std::vector<std::string> calls;
    std::int64_t now = 1'700'000'000;
};

class RecordingMarkers final : public ControlFriendMarkers {
public:
    void highlight(std::int32_t idA, std::int32_t idB) override {
        log += "highlight " + std::to_string(idA) + "," + std::to_string(idB) + " ";
    }
    void clearHighlight() override { log += "clear "; }
    // The frames that drew the markers and those that had them forget.
    void draw(graphics::Canvas&, render::MapRenderContext&, bool) override { ++draws; }
    void clear() override { ++clears; }
    std::string log;
    std::int32_t draws = 0;
    std::int32_t clears = 0;
};

class FakeDispatch final : public DispatchAccess {
public:
    bool findVehicle(const os::String& id, DispatchVehicle& out) const override;
    bool vehicleAt(const os::Point&, float, os::String& id) const override;
    void showVehiclesAt(const os::Point& point) override { shownAt.push_back(point); }
    std::vector<DispatchVehicle> vehicles;
    std::vector<os::Point> shownAt;
};

class FakeRoadEvents final : public RoadEventAccess {
public:
    bool cardEvent(const CursorCard&, RoadEventSummary& out) const override;
    bool pickAt(const CursorCard&, const os::Point&) override { return picks; }
    os::String typeName(std::int32_t type) const override;
    bool vote(const RoadEventSummary&, std::int32_t value) override {
        votes.push_back(value);
        return acceptsVotes;
    }
    void showDetails(const RoadEventSummary&) override { ++detailsShown; }
    std::int64_t nowSeconds() const override { return now; }

    bool hasEvent = false;
    RoadEventSummary event;
    bool picks = false;
    bool acceptsVotes = true;
    std::vector<std::int32_t> votes;
    std::int32_t detailsShown = 0;
    std::int64_t now = 1'700'000'000;
};

// One online hotel at a point, installed while it lives.
class FakeHotel final : public OnlinePoiService {
public:
    FakeHotel(const os::Point& point, const char16_t* name, std::uint32_t stars);
    ~FakeHotel() override;
    void pointsAt(const os::Point& point, std::vector<OnlinePOI>& out) override;
    void pointsIn(const os::Rect&, std::vector<OnlinePOI>&) override {}
    bool isOnlinePoiType(std::int32_t kind, std::uint16_t code) override;
    void addTypes(map::ObjectTypeSet&) override {}

    os::Point at;
    OnlinePOI poi;
    std::vector<os::Point> asked;
};

// The details screen of the places found, as there or not yet built; the
// balloon tests have it there unless a test says otherwise.
class FakeDetailsScreen final : public PlaceSearch {
public:
    bool offersDetails() const override { return offered; }
    bool offered = true;
};

// Every text the balloons' layouts drew since the fixture began (or the
// last clear), in order.
const std::vector<std::u16string>& drawnTexts();
void clearDrawnTexts();
// The balloons' text layouts the fixture installs (PanelTextItem's layout
// maker): fixed metrics, nothing drawn, every text logged for drawnTexts.
graphics::TextLayoutBase* recordingLayout(std::int32_t maxLines, bool plain);

class BalloonFixture : public PageFixture {
protected:
    BalloonFixture();
    ~BalloonFixture() override;

    // A 320 x 240 area over a top-down view centred on centre_.
    render::MapViewport view_;
    BalloonArea area_;
    os::Point centre_;
    FakeFriends friends_;
    FakeDispatch dispatch_;
    FakeRoadEvents events_;
    FakeDetailsScreen details_;
    // The render context of the balloons' map: where its layout says the
    // selected object was drawn (labels_->pinnedRect), and the icons of the
    // last frame as its placed labels.
    render::MapRenderContext frame_{render::FrameScreen{320, 240, 0}, nullptr, nullptr, nullptr, false};
    render::testing::RecordingLabelLayout* labels_ = nullptr;
};

std::string utf8(const os::String& text);

}  // namespace screens::testing
