// The friend markers over the program's friends managers, fed as the server
// would feed them, on the calibrated view: which devices share a box, which
// stand on the map at all, what a tap finds, and what a frame draws (through
// a recording canvas over the fixture's pictures).
#include "screens/friends/people/FriendMarkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "graphics/skin/NamedImages.h"
#include "render/context/MapRenderContext.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "screens/friends/testing/FriendRecords.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsOnMap.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens::people {
namespace {

namespace t = services::testing;
namespace img = graphics::img;
using ui::testing::NinePatchBuilder;

constexpr std::int64_t kNow = 1700000000;
// The halves of each id differ, so mixing them up would show. Boris's phone has the top bit set:
// as a signed number it would sort before the others, as an unsigned one it sorts after them, and
// its high half turns negative as a 32-bit integer.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::uint64_t kAnnaPhone = 0x0000000700000009ull;
constexpr std::uint64_t kAnnaCar = 0x0000000800000003ull;
constexpr std::uint64_t kBorisPhone = 0x8000000900000004ull;
constexpr std::uint64_t kCarlaPhone = 0x0000000A00000005ull;
constexpr std::uint64_t kStranger = 0x0000000B00000006ull;
constexpr std::uint64_t kSecondStranger = 0x0000000C00000007ull;
constexpr std::uint64_t kThirdStranger = 0x0000000D00000008ull;
constexpr std::uint64_t kOwnTablet = 0x0000000E00000001ull;
constexpr std::int32_t kMarkerWidth = 60;
constexpr std::int32_t kMarkerHeight = 30;
// Unlike the width of any other picture here, so a drawn shadow can be told by its width alone.
constexpr std::int32_t kShadowWidth = 40;
constexpr std::int32_t kBadgeSide = 9;

services::DeviceRecord device(std::uint64_t id) { return testing::listedDevice(id); }

services::UserRecord user(std::int32_t id, const char16_t* nickname,
                          std::vector<services::DeviceRecord> devices) {
    return testing::userRecord(id, nickname, std::move(devices), services::kLocationExact);
}

// The clock the ages count from; no avatars.
class FixedClock final : public FriendsAccess {
public:
    std::int64_t nowSeconds() const override { return kNow; }
};

// Feeds the friends managers directly and reads the result in two ways: from the markers' list
// after rebuild(), or from the recorded calls of drawFrame(), which rebuilds as well.
class FriendMarkersTest : public testing::FriendsScreensFixture {
protected:
    FriendMarkersTest() {
        // Single and group frames, online and offline, have one size, so the expected boxes do not
        // depend on which frame is chosen.
        for (const graphics::ImageSpec* frame :
             {&img::kNpFriendOnMapFrameOnline, &img::kNpFriendOnMapFrameOffline,
              &img::kNpFriendOnMapMultiframeOnline, &img::kNpFriendOnMapMultiframeOffline})
            cache_.add(frame->named.id, NinePatchBuilder(kMarkerWidth, kMarkerHeight, 0xFF3060C0u)
                                            .contentColumns(3, kMarkerWidth - 6)
                                            .contentRows(3, kMarkerHeight - 6)
                                            .build());
        cache_.add(img::kNpFriendOnMapShadow.named.id,
                   NinePatchBuilder(kShadowWidth, 10, 0x80000000u).build());
        cache_.add(img::kNpFriendOnMapExcessHider.named.id, NinePatchBuilder(8, 20, 0x80FFFFFFu).build());
        for (const graphics::ImageSpec* badge :
             {&img::kPmFriendsPositionAgeOld, &img::kPmFriendsPositionAgeOlder,
              &img::kPmFriendsPositionAgeOldest, &img::kPmFriendsPositionAgeGray})
            cache_.add(badge->named.id, NinePatchBuilder(kBadgeSide, kBadgeSide, 0xFFFFFF00u).build());
        // The members, markers_ among them, exist before this body runs, so the markers cannot
        // rely on the pictures, the font or the clock until a test first rebuilds or draws.
        FriendsAccess::install(&clock_);
        graphics::testing::FakeSkin& skin = skin_.skin();
        skin.setFont(FriendMarkers::kNameFont, skin.getFont(10, 0, 0, 0));

        view_ = render::testing::calibratedView();
        // Two own devices: the one the program runs on and a tablet, which the settings test
        // treats differently.
        services::UserRecord own = user(10, u"Me", {device(kOwnDevice), device(kOwnTablet)});
        service_->ownAccount()->setOwnUser(own, kOwnDevice, u"this phone");
        service_->friendsList()->setOwnDeviceId(kOwnDevice);
    }
    // This body runs before the members are destroyed, so clock_ is no longer installed when it
    // goes.
    ~FriendMarkersTest() override { FriendsAccess::install(nullptr); }

    // The map point drawn at a screen point.
    os::Point mapAt(os::Point screen) const {
        os::Point point;
        // Goes through view_, the flat view; a point placed this way may land on another pixel
        // when a tilted view draws it.
        view_.screenToMap(screen.x, screen.y, point);
        return point;
    }
    services::PositionReport at(std::uint64_t id, os::Point screen, std::int64_t age = 0) const {
        services::PositionReport report;
        report.deviceId = id;
        report.point = mapAt(screen);
        report.time = static_cast<std::int32_t>(kNow - age);
        return report;
    }

    // Anna (phone and car) and Boris online, Carla offline.
    void threeFriends() {
        services::FriendsListManager& list = *service_->friendsList();
        list.onFriends(true,
                       {user(501, u"Anna", {device(kAnnaPhone), device(kAnnaCar)}),
                        user(502, u"Boris", {device(kBorisPhone)}),
                        user(503, u"Carla", {device(kCarlaPhone)})},
                       {});
        // The first list names devices that went offline, the second those that came online, the
        // fourth the users online. Carla's phone and user 503 appear in none of them.
        list.onPresence({}, {kAnnaPhone, kAnnaCar, kBorisPhone}, {}, {501, 502});
        pump();
    }
    // A later call with the same device replaces its position, as the tilt test does to make an
    // old position fresh.
    void place(const std::vector<services::PositionReport>& positions) {
        service_->friendsList()->onFriendPositions(positions);
        pump();
    }
    void rebuild() { markers_.rebuild(view_, render::testing::kScreen); }

    // The groups in the order of the markers, which is the order of drawing, with the ids inside
    // each group ascending.
    std::vector<std::vector<std::uint64_t>> groups() const {
        std::vector<std::vector<std::uint64_t>> out;
        for (const FriendMarkers::Marker& marker : markers_.markers()) out.push_back(marker.deviceIds);
        return out;
    }

    // A frame of the view through a recording canvas.
    std::vector<ui::testing::RecordingCanvas::Call> drawFrame(const render::MapViewport& view) {
        render::MapRenderContext ctx(render::FrameScreen{render::testing::kScreen.x,
                                                         render::testing::kScreen.y, 0},
                                     nullptr, nullptr, nullptr, false);
        // The visible area is worked out from the view, so the view has to be in the context
        // first.
        ctx.view() = view;
        ctx.computeVisibleArea(
            render::FrameScreen{render::testing::kScreen.x, render::testing::kScreen.y, 0});
        ui::testing::RecordingCanvas canvas(
            graphics::Rect(0, 0, render::testing::kScreen.x, render::testing::kScreen.y));
        // Asks for a rebuild in every frame, so friends moved since the last frame are found at
        // their new places.
        markers_.draw(canvas, ctx, os::Point{0, 0}, true);
        return canvas.take();
    }

    FixedClock clock_;
    render::MapViewport view_;
    // Declared before markers_, which refers to it, and therefore destroyed after it.
    services::FriendsOnMap onMap_{*service_->friendsList(), *service_->devicesAround(),
                                  *service_->ownAccount(), *service_->userDirectory()};
    FriendMarkers markers_{*service_, onMap_};
};

TEST_F(FriendMarkersTest, FriendsAtOnePlaceShareOneMarkerThatATapFindsWholeAndItsFirstDeviceFirst) {
    threeFriends();
    const os::Point square{200, 150}, apart{380, 60};
    // Boris is reported before Anna, so the ascending ids expected below cannot come from the
    // order of arrival.
    place({at(kBorisPhone, square), at(kAnnaPhone, square), at(kAnnaCar, apart)});
    rebuild();

    ASSERT_EQ(markers_.markers().size(), 2u);
    EXPECT_EQ(markers_.markerSize(), (os::Point{kMarkerWidth, kMarkerHeight}));
    std::vector<std::uint64_t> ids;
    // Boxes stand above their points: this one spans x 170 to 230 and y 120 to 150, and the tap at
    // y 145 falls inside.
    ASSERT_TRUE(markers_.devicesAt(os::Point{square.x, square.y - 5}, ids));
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{kAnnaPhone, kBorisPhone})) << "ascending as unsigned numbers";
    std::uint64_t first = 0;
    ASSERT_TRUE(markers_.getCoordinates(os::Point{square.x, square.y - 5}, first));
    const FriendMarkers::Marker* shared = nullptr;
    for (const FriendMarkers::Marker& marker : markers_.markers())
        if (marker.deviceIds.size() == 2) shared = &marker;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(first, shared->firstDevice);
    EXPECT_EQ(shared->box, (os::Rect{square.x - kMarkerWidth / 2, square.y - kMarkerHeight,
                                     square.x + kMarkerWidth / 2, square.y}))
        << "the box stands on the point with its bottom middle";

    std::int32_t idA = 0, idB = 0;
    ASSERT_TRUE(markers_.friendAt(os::Point{apart.x, apart.y - 1}, idA, idB));
    // The low half goes through an unsigned 32-bit number first. For 0x0000000800000003 idA is 3
    // and idB is 8.
    EXPECT_EQ(idA, static_cast<std::int32_t>(static_cast<std::uint32_t>(kAnnaCar)));
    EXPECT_EQ(idB, static_cast<std::int32_t>(kAnnaCar >> 32));
    EXPECT_FALSE(markers_.devicesAt(os::Point{square.x, square.y + 2}, ids)) << "nothing below the point";
    // Far from both boxes; the second one spans x 350 to 410 and y 30 to 60.
    EXPECT_FALSE(markers_.getCoordinates(os::Point{20, 250}, first));

    // The markers run north to south.
    EXPECT_GT(markers_.markers()[0].point.y, markers_.markers()[1].point.y);

    os::Rect box;
    EXPECT_TRUE(FriendMarkers::markerBoxOf(markers_.markers(), kBorisPhone, box));
    EXPECT_EQ(box, shared->box);
    // Carla is a friend but has no position, so no marker holds her phone.
    EXPECT_FALSE(FriendMarkers::markerBoxOf(markers_.markers(), kCarlaPhone, box));

    markers_.clear();
    EXPECT_FALSE(markers_.valid());
    EXPECT_FALSE(markers_.devicesAt(os::Point{square.x, square.y - 5}, ids))
        << "cleared markers find nothing";
}

TEST_F(FriendMarkersTest, AgeClassesFollowThePositionsAge) {
    // Both sides of every limit: the limit itself already belongs to the older class, as 599 gives
    // 0 and 600 gives 1. A time in the future, here an age of -3600, counts as fresh. An age of
    // 2^32 would turn into 0 if it were cut to 32 bits, and the smallest number must not overflow
    // on its way.
    const struct {
        std::int64_t age;
        std::int32_t ageClass;
    } cases[] = {
        {-3600, 0}, {0, 0},     {599, 0},   {600, 1},       {30 * 60, 1},   {3599, 1},
        {3600, 2},  {86399, 2}, {86400, 3}, {2 * 86400, 3}, {1ll << 32, 3}, {INT64_MIN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(friendMarkerAgeClass(c.age), c.ageClass) << c.age;
}

TEST_F(FriendMarkersTest, TheOfflineSettingAndTheOwnDevicesSettingDecideWhatStandsOnTheMap) {
    threeFriends();
    // Carla offline, and Anna's car offline now too, older than her phone.
    service_->friendsList()->onPresence({kAnnaCar}, {}, {}, {});
    pump();
    // The points lie 140 pixels apart in both directions, well over the 60 by 30 of a box, so
    // nothing is grouped and every shown device is the first of its own marker.
    place({at(kAnnaPhone, {60, 60}, 100), at(kAnnaCar, {200, 60}, 900), at(kBorisPhone, {340, 60}),
           at(kCarlaPhone, {60, 200})});
    // This device never stands on the map; the other own one does.
    service_->ownAccount()->onOwnDevicePositions({at(kOwnDevice, {200, 200}), at(kOwnTablet, {340, 200})});
    // The tablet is online, so the offline setting leaves it alone and only the own devices
    // setting can remove it.
    service_->ownAccount()->onOwnDeviceStates({}, {kOwnTablet});
    pump();

    const auto shown = [&] {
        rebuild();
        std::vector<std::uint64_t> ids;
        for (const FriendMarkers::Marker& marker : markers_.markers()) ids.push_back(marker.firstDevice);
        // Markers are ordered by place on the map; sorting makes the comparison depend on the set
        // of devices alone.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // With 0 offline devices stay. With 1 they go: Anna's car and Carla's phone. With 2 an offline
    // device stays if it is its user's newest: Carla's phone does, while Anna's car, 900 seconds
    // old against her phone's 100, does not.
    const struct {
        std::int32_t hideOffline;
        bool hideOwn;
        std::vector<std::uint64_t> ids;
    } cases[] = {
        {0, false, {kOwnTablet, kAnnaCar, kAnnaPhone, kCarlaPhone, kBorisPhone}},
        {1, false, {kOwnTablet, kAnnaPhone, kBorisPhone}},
        // Carla's only device is her newest; Anna's offline car is not.
        {2, false, {kOwnTablet, kAnnaPhone, kCarlaPhone, kBorisPhone}},
        {0, true, {kAnnaCar, kAnnaPhone, kCarlaPhone, kBorisPhone}},
    };
    settings::Settings& s = settings::Settings::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hideOffline) + (c.hideOwn ? " hide own" : ""));
        s.FriendsHideOffline.set(c.hideOffline);
        s.FriendsHideOwnDevices.set(c.hideOwn);
        std::vector<std::uint64_t> expected = c.ids;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown(), expected);
    }
    // The last case left the setting at 0, so it is set again before the count is taken.
    s.FriendsHideOffline.set(2);
    // Kept in a variable to the end of the test, because the user below is looked up through it.
    std::unique_ptr<services::FriendsListCursor> cursor = service_->friendsList()->createCursor();
    const services::User* anna = cursor->findFriend(501);
    ASSERT_NE(anna, nullptr);
    // Anna has two devices with positions, but the offline car is the older one, which leaves the
    // phone.
    EXPECT_EQ(FriendMarkers::shownDeviceCount(*anna), 1);
}

TEST_F(FriendMarkersTest, AFriendOutsideTheViewGivesNoMarkerAndDrawsNothing) {
    threeFriends();
    // One friend far off to the left and one far below, so neither box reaches into the screen.
    place({at(kAnnaPhone, {-400, 100}), at(kBorisPhone, {240, 2000})});
    EXPECT_TRUE(drawFrame(view_).empty());
    EXPECT_TRUE(markers_.markers().empty());
    // An empty list is still a valid build: the markers were grouped and nothing was in view,
    // unlike after clear().
    EXPECT_TRUE(markers_.valid());
    std::uint64_t id = 0;
    EXPECT_FALSE(markers_.getCoordinates(os::Point{240, 100}, id));
}

TEST_F(FriendMarkersTest, TheHighlightedDeviceSwallowsWhatItCoversAndIsLeftToItsBalloon) {
    threeFriends();
    const os::Point here{200, 150};
    // Boris stands a little to the right of Anna's phone, the car far off.
    place(
        {at(kAnnaPhone, here), at(kBorisPhone, {here.x + kMarkerWidth / 2, here.y}), at(kAnnaCar, {60, 40})});
    rebuild();
    // The boxes span x 170 to 230 and 200 to 260 on the same rows and so share one marker. The car
    // stands further north and comes first.
    EXPECT_EQ(groups(), (std::vector<std::vector<std::uint64_t>>{{kAnnaCar}, {kAnnaPhone, kBorisPhone}}));

    // The high half, 0x80000009, is handed over as a negative number; the id must be put together
    // again without its sign spilling over, or the check below would fail.
    markers_.highlight(static_cast<std::int32_t>(static_cast<std::uint32_t>(kBorisPhone)),
                       static_cast<std::int32_t>(kBorisPhone >> 32));
    EXPECT_TRUE(markers_.isHighlighted(kBorisPhone));
    const std::vector<ui::testing::RecordingCanvas::Call> calls = drawFrame(view_);
    ASSERT_EQ(markers_.markers().size(), 2u);
    const FriendMarkers::Marker& top = markers_.markers().back();
    // firstDevice need not be the lowest id: the list stays ascending and begins with Anna's
    // phone, yet the marker belongs to the highlighted one.
    EXPECT_EQ(top.firstDevice, kBorisPhone) << "the highlighted marker comes last, on top";
    EXPECT_EQ(top.deviceIds, (std::vector<std::uint64_t>{kAnnaPhone, kBorisPhone}));
    // No call may touch the box, not even one for Anna's phone, which the highlighted marker has
    // taken in.
    for (const auto& call : calls)
        EXPECT_FALSE(call.rect.overlapsPixels(top.box)) << call.op << " drawn where the balloon stands";
    EXPECT_FALSE(calls.empty()) << "the car's marker is drawn";
    std::uint64_t id = 0;
    // Boris's box starts at x 200, so a tap on Anna's point, three pixels up, meets its left edge.
    ASSERT_TRUE(markers_.getCoordinates(os::Point{here.x, here.y - 3}, id));
    EXPECT_EQ(id, kBorisPhone) << "its box still answers a tap";

    markers_.clearHighlight();
    EXPECT_FALSE(markers_.isHighlighted(kBorisPhone));
    // Drawn for the regrouping alone; the calls are not looked at.
    drawFrame(view_);
    EXPECT_EQ(groups(), (std::vector<std::vector<std::uint64_t>>{{kAnnaCar}, {kAnnaPhone, kBorisPhone}}));
}

TEST_F(FriendMarkersTest, OnlyATiltedViewDrawsTheShadowAndOnlyOldPositionsTheirBadge) {
    threeFriends();
    // Half an hour is 1800 seconds, age class 1, the youngest that gets a badge.
    place({at(kAnnaPhone, {240, 200}, 30 * 60)});
    const auto wide = [](const std::vector<ui::testing::RecordingCanvas::Call>& calls, std::int32_t width) {
        std::int32_t count = 0;
        for (const auto& call : calls)
            if (call.rect.width() == width) ++count;
        return count;
    };
    // The badge's left edge two thirds of its width left of the box's right
    // edge, its top a third of its height above the box.
    const auto badges = [&](const std::vector<ui::testing::RecordingCanvas::Call>& calls) {
        // Reads the box of the latest draw, so the calls passed in must come from that same frame.
        const os::Rect box = markers_.markers().front().box;
        std::int32_t count = 0;
        // With the badge's side of 9 its left edge is 6 pixels inside the box's right edge and its
        // top 3 above the box: for a box of x 210 to 270 and y 170 to 200 the badge starts at
        // (264, 167).
        for (const auto& call : calls)
            if (call.op == "image" && call.rect.x0 == box.x1 - 2 * call.rect.width() / 3 &&
                call.rect.y0 == box.y0 - call.rect.height() / 3)
                ++count;
        return count;
    };
    const std::vector<ui::testing::RecordingCanvas::Call> flat = drawFrame(view_);
    ASSERT_FALSE(flat.empty());
    EXPECT_EQ(wide(flat, kShadowWidth), 0) << "no shadow top-down";
    EXPECT_EQ(badges(flat), 1) << "a badge for a half-hour-old position";

    render::MapViewport tilted = view_;
    tilted.setTilt(render::testing::kScreen, 25);
    // Checks that the tilt took hold; otherwise the missing shadow below would say nothing about
    // the markers.
    ASSERT_NE(tilted.tilt(), graphics::MapViewportSeam::topDownTilt());
    const std::vector<ui::testing::RecordingCanvas::Call> raised = drawFrame(tilted);
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(wide(raised, kShadowWidth), 1) << "one shadow under the tilted marker";
    // The shadow comes first, its middle on the box's bottom edge.
    EXPECT_EQ(raised.front().rect.width(), kShadowWidth);
    const FriendMarkers::Marker& marker = markers_.markers().front();
    // Taken from the marker after the tilted frame, since the tilt may move the box; at its
    // picture's height of 10 the shadow starts 5 pixels above the bottom edge.
    EXPECT_EQ(raised.front().rect.y0 + raised.front().rect.height() / 2, marker.box.y1);

    place({at(kAnnaPhone, {240, 200}, 60)});
    // The frame is drawn before badges() starts, as its argument, so the box it reads is already
    // the new one.
    EXPECT_EQ(badges(drawFrame(view_)), 0) << "a fresh position has no badge";
}

TEST_F(FriendMarkersTest, DevicesOfNobodyKnownJoinAMarkerOrHaveTheirOwnersAskedForOncePerPlace) {
    threeFriends();
    place({at(kAnnaPhone, {100, 100})});
    // Takes away the requests sent so far, so that those read later come from the strangers alone.
    sent();
    // The first stranger stands 10 pixels from Anna's phone and falls into her box. The other two
    // are 5 pixels from each other and far from any friend.
    service_->devicesAround()->onOtherPositions({at(kStranger, {100 + 10, 100}),
                                                 at(kSecondStranger, {300, 150}),
                                                 at(kThirdStranger, {305, 150})},
                                                {});
    pump();
    rebuild();
    // The two strangers on their own get no marker: without a known owner there is no name to
    // show.
    EXPECT_EQ(groups(), (std::vector<std::vector<std::uint64_t>>{{kAnnaPhone, kStranger}}));
    const std::vector<t::FriendsRequest> requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    const auto* owners = std::get_if<t::GetDeviceOwnersRequest>(&requests[0].body);
    ASSERT_NE(owners, nullptr);
    ASSERT_EQ(owners->deviceIds.size(), 1u) << "one device asked for per place";
    // Which of the two is asked about is left open; one answer is enough for the place.
    EXPECT_TRUE(owners->deviceIds[0] == kSecondStranger || owners->deviceIds[0] == kThirdStranger);
}

}  // namespace
}  // namespace screens::people
