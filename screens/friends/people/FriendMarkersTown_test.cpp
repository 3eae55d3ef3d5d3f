// The friend markers over the demo town in the default skin, drawn into the
// map frame as the map screen does after the map: two friends sharing a
// group box, an offline friend, positions of several ages with their
// badges, a name too long for its box, and the highlighted device left to
// its balloon; then the same friends on the tilted map with their shadows.
// The pictures are saved for looking; names are text, so no golden.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/Skin.h"
#include "render/testing/DemoTownFrame.h"
#include "render/view/MapViewport.h"
#include "screens/friends/people/FriendMarkers.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "screens/testing/SettingsSkinLook.h"
#include "services/friends/service/FriendsOnMap.h"
#include "services/friends/service/OwnAccountManager.h"
#include "settings/Settings.h"

namespace screens::people {
namespace {

using render::testing::DemoTownFrame;

// Ages are subtracted from this moment, and the result still fits the 32-bit time of a position
// report.
constexpr std::int64_t kNow = 1700000000;

// Time stands still, so age classes and badges come out the same whenever the tests run.
class FixedClock final : public FriendsAccess {
public:
    std::int64_t nowSeconds() const override { return kNow; }
};

services::DeviceRecord device(std::uint64_t id) {
    services::DeviceRecord record;
    record.id = id;
    record.hasListed = 1;
    record.listed = 1;
    return record;
}

services::UserRecord user(std::int32_t id, const char16_t* nickname, std::uint64_t deviceId) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    record.hasPrivacy = 1;
    record.privacy = services::kLocationExact;
    record.hasDevices = 1;
    record.devices = {device(deviceId)};
    return record;
}

// Keeps the friends service, the lookup over it and the markers as one chain. place() feeds the
// service, then a test draws the markers into the town's page and compares pixels with a copy
// taken before.
class FriendMarkersTown : public testing::SettingsSkinLook {
protected:
    FriendMarkersTown() : SettingsSkinLook(DemoTownFrame::kWidth, DemoTownFrame::kHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    void SetUp() override {
        SettingsSkinLook::SetUp();
        // Carla is offline; with offline friends hidden she would have no box to look at.
        settings::Settings::instance().FriendsHideOffline.set(0);
        rig_ = std::make_unique<testing::FriendsServiceRig>();
        services::FriendsService& service = rig_->service();
        // Built from the rig's managers and handed on to the markers by reference, so the order is
        // rig, onMap_, markers_.
        onMap_ = std::make_unique<services::FriendsOnMap>(*service.friendsList(), *service.devicesAround(),
                                                          *service.ownAccount(), *service.userDirectory());
        markers_ = std::make_unique<FriendMarkers>(service, *onMap_);
        service.ownAccount()->setOwnUser(user(10, u"Me", kOwnDevice), kOwnDevice, u"this phone");
        service.friendsList()->setOwnDeviceId(kOwnDevice);
        // Installed by address: clock_ is a member, so TearDown has to uninstall it before the
        // fixture goes.
        FriendsAccess::install(&clock_);
    }
    void TearDown() override {
        // Taken down against the order of SetUp, since the markers refer to onMap_ and the
        // service, and onMap_ to the rig's managers.
        FriendsAccess::install(nullptr);
        markers_.reset();
        onMap_.reset();
        rig_.reset();
        SettingsSkinLook::TearDown();
    }

    // One friend with one device; screen is the pixel the box's tip should stand on, age is in
    // seconds before kNow.
    struct Friend {
        std::uint64_t device;
        const char16_t* name;
        os::Point screen;
        std::int64_t age;
        bool online;
    };

    // The friends stand where the view draws the screen points.
    void place(const render::MapViewport& view, const std::vector<Friend>& friends) {
        std::vector<services::UserRecord> users;
        std::vector<std::uint64_t> online;
        std::vector<std::int32_t> onlineUsers;
        std::vector<services::PositionReport> positions;
        // Raised before use, so the friends get 601, 602 and so on, clear of the own user's 10.
        std::int32_t id = 600;
        for (const Friend& f : friends) {
            users.push_back(user(++id, f.name, f.device));
            if (f.online) {
                online.push_back(f.device);
                onlineUsers.push_back(id);
            }
            services::PositionReport report;
            report.deviceId = f.device;
            // The point goes back through the view that is drawn later, so the same screen points
            // serve the flat and the tilted town.
            view.screenToMap(f.screen.x, f.screen.y, report.point);
            report.time = static_cast<std::int32_t>(kNow - f.age);
            positions.push_back(report);
        }
        services::FriendsListManager& list = *rig_->service().friendsList();
        // The friends and their devices are made known first, because presence and positions name
        // them by id alone.
        list.onFriends(true, users, {});
        list.onPresence({}, online, {}, onlineUsers);
        list.onFriendPositions(positions);
        app::testing::pumpAll(app_.host().pump());
    }

    // Pixels of the rectangle that the markers changed.
    static std::int32_t changed(const graphics::Painter& before, const graphics::Painter& after,
                                const os::Rect& r) {
        std::int32_t n = 0;
        // Clipped to the page, with the right and bottom edges left out; a rectangle wholly
        // outside the page counts 0.
        for (std::int32_t y = std::max(0, r.y0); y < std::min(after.height(), r.y1); ++y)
            for (std::int32_t x = std::max(0, r.x0); x < std::min(after.width(), r.x1); ++x) {
                graphics::Color a = 0, b = 0;
                before.getPixel(a, x, y);
                after.getPixel(b, x, y);
                if (a != b) ++n;
            }
        return n;
    }

    // The markers are painted over the town in the same page, so the comparison needs a separate
    // copy of the town alone.
    static std::unique_ptr<graphics::Painter> copyOf(const graphics::Painter& page) {
        auto copy = std::make_unique<graphics::Painter>(graphics::Argb32, page.width(), page.height());
        for (std::int32_t y = 0; y < page.height(); ++y)
            for (std::int32_t x = 0; x < page.width(); ++x) {
                graphics::Color c = 0;
                page.getPixel(c, x, y);
                copy->setPixel(x, y, c);
            }
        return copy;
    }

    // Points into the markers' own list and is good until the next rebuild. Devices that share a
    // box yield the same pointer, which the tests use to recognise a group; a device without a
    // marker yields nullptr.
    const os::Rect* boxOf(std::uint64_t device) const {
        for (const FriendMarkers::Marker& marker : markers_->markers())
            if (std::find(marker.deviceIds.begin(), marker.deviceIds.end(), device) != marker.deviceIds.end())
                return &marker.box;
        return nullptr;
    }

    static constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
    static constexpr std::uint64_t kAnna = 0x0000000100000011ull;
    static constexpr std::uint64_t kBoris = 0x0000000100000012ull;
    static constexpr std::uint64_t kCarla = 0x0000000100000013ull;
    static constexpr std::uint64_t kDmitri = 0x0000000100000014ull;
    static constexpr std::uint64_t kEva = 0x0000000100000015ull;
    static constexpr std::uint64_t kFedor = 0x0000000100000016ull;
    static constexpr std::uint64_t kGalina = 0x0000000100000017ull;

    // Anna and Boris stand 10 pixels apart, Fedor and Galina 20, so each pair's boxes overlap; the
    // others stand alone. The ages cover every class: seconds or minutes for 0, Dmitri's half hour
    // for 1, Eva's five hours for 2, Carla's two days for 3.
    const std::vector<Friend> friends_ = {
        {kAnna, u"Anna", {230, 250}, 60, true},
        {kBoris, u"Boris", {240, 255}, 120, true},
        {kCarla, u"Carla", {470, 190}, 2 * 86400, false},
        {kDmitri, u"Dmitri", {640, 330}, 30 * 60, true},
        {kEva, u"Evangelina Konstantinopolskaya", {560, 110}, 5 * 3600, true},
        {kFedor, u"Fedor", {360, 400}, 0, true},
        {kGalina, u"Galina", {380, 395}, 0, true},
    };

    testing::ScriptedApplication app_;
    std::unique_ptr<testing::FriendsServiceRig> rig_;
    std::unique_ptr<services::FriendsOnMap> onMap_;
    std::unique_ptr<FriendMarkers> markers_;
    FixedClock clock_;
};

TEST_F(FriendMarkersTown, FriendsOverTheDemoTownWithAGroupAgesAndTheHighlightLeftToItsBalloon) {
    DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin()), 1, false, true};
    const render::MapViewport view = town.view(DemoTownFrame::kStreetLevel, 90);
    ASSERT_TRUE(town.frame(view));
    place(view, friends_);
    graphics::Painter& page = town.page();
    // Taken after the town is painted and before the markers are, so that any difference comes
    // from the markers.
    const std::unique_ptr<graphics::Painter> before = copyOf(page);

    // The highlight takes part in the grouping, so it is set before the draw that builds the
    // boxes.
    markers_->setHighlight(kGalina);
    graphics::PainterCanvas canvas(&page);
    markers_->draw(canvas, town.context(), os::Point{0, 0}, true);
    graphics::testing::saveForLooking(page, "friends_markers");

    // Seven friends make five boxes: Anna with Boris, Fedor with Galina, and Carla, Dmitri and Eva
    // each alone.
    ASSERT_EQ(markers_->markers().size(), 5u);
    const os::Point size = markers_->markerSize();
    EXPECT_GE(size.x, 100) << "the skin's box holds an avatar and a name";
    ASSERT_NE(boxOf(kAnna), nullptr);
    EXPECT_EQ(boxOf(kAnna), boxOf(kBoris)) << "one group box for the two";
    for (const std::uint64_t device : {kAnna, kCarla, kDmitri, kEva}) {
        const os::Rect* box = boxOf(device);
        ASSERT_NE(box, nullptr) << device;
        // More than half of the box's pixels must differ from the town, so a mere outline or a
        // name alone would not do.
        EXPECT_GT(changed(*before, page, *box), box->width() * box->height() / 2) << device;
    }
    // Galina's box swallowed Fedor's and is left to her balloon.
    ASSERT_EQ(boxOf(kFedor), boxOf(kGalina));
    // Not one pixel may differ: neither the marker itself nor a neighbour's paint may reach the
    // place of the balloon.
    EXPECT_EQ(changed(*before, page, *boxOf(kGalina)), 0);
    // The badges stand over the old positions' top right corners.
    const auto badgeCorner = [](const os::Rect& box) {
        // A strip of 8 by 6 pixels that ends just above the box's top edge, so the frame itself
        // cannot count, only what sticks out over it.
        return os::Rect{box.x1 - 4, box.y0 - 6, box.x1 + 4, box.y0};
    };
    EXPECT_GT(changed(*before, page, badgeCorner(*boxOf(kDmitri))), 10);
    EXPECT_GT(changed(*before, page, badgeCorner(*boxOf(kCarla))), 10);
    // Anna's position is 60 seconds old and Boris's 120, both below the 600 at which badges begin.
    EXPECT_EQ(changed(*before, page, badgeCorner(*boxOf(kAnna))), 0) << "a fresh position has none";
}

TEST_F(FriendMarkersTown, OnTheTiltedTownEachMarkerCastsItsShadow) {
    DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin()), 1, false, true};
    const render::MapViewport tilted = town.view(DemoTownFrame::kStreetLevel, 35);
    // With a view from straight above there would be no shadow to look for.
    ASSERT_NE(tilted.tilt(), graphics::MapViewportSeam::topDownTilt());
    ASSERT_TRUE(town.frame(tilted));
    place(tilted, friends_);
    graphics::Painter& page = town.page();
    const std::unique_ptr<graphics::Painter> before = copyOf(page);
    graphics::PainterCanvas canvas(&page);
    markers_->draw(canvas, town.context(), os::Point{0, 0}, true);
    graphics::testing::saveForLooking(page, "friends_markers_tilted");

    // Three friends with boxes of their own; no highlight is set here, so none of them is left out
    // of the drawing.
    for (const std::uint64_t device : {kCarla, kDmitri, kEva}) {
        const os::Rect* box = boxOf(device);
        ASSERT_NE(box, nullptr) << device;
        // Below the tip, beside it: only the shadow reaches there.
        const os::Point tip{(box->x0 + box->x1) / 2, box->y1};
        // An 18 by 5 strip, 90 pixels, starting one row below the box. For a tip at (640, 330) it
        // covers x 610 to 627 and y 331 to 335.
        EXPECT_GT(changed(*before, page, os::Rect{tip.x - 30, tip.y + 1, tip.x - 12, tip.y + 6}), 20)
            << device;
    }
}

}  // namespace
}  // namespace screens::people
