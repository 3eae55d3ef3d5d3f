// The map window over the demo town with its balloons and fake friends,
// dispatch and road events: a tap on a friend opens the friend's balloon in
// the overlay layer, taps on the balloon's parts reach the friends service,
// the balloon follows the frames, a road event's buttons vote, the window's
// own balloon operations, and the window refusing a balloon that would not
// lie on the screen.  With the town's labels on, an icon the frame drew
// opens its object's balloon for a tap and the next frame draws the object
// selected; the frame's weather places reach the weather service, and the
// warning objects are drawn with the markers.
#include "screens/mapscreen/MapScreenOverlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "render/context/MapRenderContext.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/testing/RecordingFrameParts.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/overlays/WarningsMapLayer.h"
#include "screens/mapscreen/overlays/WeatherService.h"
#include "screens/testing/BalloonFixture.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "tools/demoatlas/TownModel.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

class BalloonsOnTown : public testing::TownMapWindowTest {
protected:
    void install() override {
        FriendsAccess::install(&friends_);
        DispatchAccess::install(&dispatch_);
        RoadEventAccess::install(&events_);
        friends_.markersObject = &markers_;
    }
    void uninstall() override {
        FriendsAccess::install(nullptr);
        DispatchAccess::install(nullptr);
        RoadEventAccess::install(nullptr);
    }

    void frame() {
        window_->paint(page_);
        if (window_->framesDrawn() == 0) window_->paint(page_);
    }
    os::Point middle() const { return os::Point{kWidth / 2, kHeight * 2 / 3}; }
    os::Point mapPointAt(const os::Point& screen) {
        os::Point p;
        window_->view().screenToMap(screen.x, screen.y, p);
        return p;
    }
    // A click where a part of the balloon lies, as the window delivers it.
    void clickOn(const ui::Widget* part) {
        const os::Rect r = part->bounds();
        ui::UIEvent click(ui::UIEvent::kClick, os::Point{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
        window_->dispatchEvent(click);
    }
    OverlayPanel* balloon() { return window_->balloons().manager().current(); }

    testing::FakeFriends friends_;
    testing::FakeDispatch dispatch_;
    testing::FakeRoadEvents events_;
    testing::RecordingMarkers markers_;
    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

TEST_F(BalloonsOnTown, ATappedFriendGetsABalloonWhosePartsReachTheService) {
    frame();
    FriendEntry entry;
    entry.idA = 5;
    entry.idB = 105;
    entry.hasProfile = true;
    entry.name = os::String(u"Ann");
    entry.state = 1;
    entry.hasPosition = true;
    entry.position = mapPointAt(middle());
    friends_.entries.push_back(entry);
    friends_.tapHits = true;
    friends_.tapped = {5, 105};
    settings::Settings::instance().FriendsServiceEnabled.set(true);

    ASSERT_TRUE(window_->onTap(middle().x, middle().y));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(balloon()->kind(), OverlayPanel::kFriend);
    EXPECT_EQ(balloon()->parent(), &window_->overlayLayer());
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kFriend);
    EXPECT_EQ(markers_.log, "highlight 5,105 ");
    EXPECT_TRUE(balloon()->fits());

    clickOn(balloon()->leftPart());
    clickOn(balloon()->rightPart());
    ASSERT_EQ(friends_.calls.size(), 2u);
    // Back on top, the avatar is asked for again.
    friends_.avatarRequests.clear();
    friends_.entries[0].hasAvatar = true;
    friends_.entries[0].avatarId = 31;
    window_->showFriendBalloon(5, 105);
    ASSERT_EQ(friends_.avatarRequests.size(), 1u);
    window_->resume();
    EXPECT_EQ(friends_.avatarRequests.size(), 2u);
    EXPECT_EQ(friends_.avatarRequests.back(), 31);
    EXPECT_EQ(friends_.calls[0], "profile 5");
    EXPECT_EQ(friends_.calls[1], "markers 5");

    // The balloon follows the drawn frames.
    window_->panBy(30, 0);
    frame();
    graphics::testing::saveForLooking(page_, "map_window_friend_balloon");
    os::Point tip;
    window_->lastDrawnView().mapToScreenInt(entry.position.x, entry.position.y, tip);
    EXPECT_EQ(balloon()->anchorOnScreen(), tip);

    // Back closes the card and the balloon with it.
    EXPECT_TRUE(window_->onBack());
    EXPECT_EQ(balloon(), nullptr);
    for (std::uint32_t i = 0; i < window_->overlayLayer().childCount(); ++i) {
        EXPECT_EQ(dynamic_cast<OverlayPanel*>(window_->overlayLayer().childAt(i)), nullptr);
    }
    EXPECT_NE(markers_.log.find("clear"), std::string::npos);
}

TEST_F(BalloonsOnTown, TheFramesDrawTheFriendsMarkersWhileTheServiceIsOn) {
    settings::Settings& s = settings::Settings::instance();
    s.FriendsServiceEnabled.set(true);
    frame();
    EXPECT_GE(markers_.draws, 1);
    EXPECT_EQ(markers_.clears, 0);
    s.FriendsServiceEnabled.set(false);
    const std::int32_t drawn = markers_.draws;
    window_->markMapDirty();
    frame();
    EXPECT_EQ(markers_.draws, drawn);
    EXPECT_GE(markers_.clears, 1) << "what they placed no longer answers a tap";
}

TEST_F(BalloonsOnTown, ARoadEventsButtonsVote) {
    frame();
    events_.picks = true;
    events_.hasEvent = true;
    events_.event.type = 3;
    events_.event.created = events_.now - 60;
    ASSERT_TRUE(window_->onTap(middle().x, middle().y));
    // The card stands at the tapped point; the event must lie there.
    events_.event.position = window_->cursorCard().point();
    window_->balloons().showPopup(MapOverlays::PickKind::kEvent, window_->cursorCard());
    ASSERT_NE(balloon(), nullptr);
    ASSERT_EQ(balloon()->kind(), OverlayPanel::kRoadEvent);
    clickOn(balloon()->rightPart());
    ASSERT_EQ(events_.votes.size(), 1u);
    EXPECT_EQ(balloon(), nullptr) << "a vote closes the card";
}

TEST_F(BalloonsOnTown, TheWindowShowsVehicleBalloonsThatFitOnly) {
    frame();
    dispatch_.vehicles.push_back(
        DispatchVehicle{os::String(u"V-9"), os::String(u"Truck"), mapPointAt(middle())});
    EXPECT_TRUE(window_->showVehicleBalloon(os::String(u"V-9")));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kVehicle);
    clickOn(balloon()->leftPart());
    ASSERT_EQ(dispatch_.shownAt.size(), 1u) << "the vehicles at the balloon's point";

    dispatch_.vehicles[0].position = mapPointAt(os::Point{2, middle().y});
    EXPECT_FALSE(window_->showVehicleBalloon(os::String(u"V-9"))) << "at the edge it would not fit";
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_FALSE(window_->showVehicleBalloon(os::String(u"V-0")));
}

TEST_F(BalloonsOnTown, ATapOnADrawnIconOpensItsObjectsBalloon) {
    frame();
    const os::Point at = mapPointAt(middle());
    testing::FakeHotel hotel(at, u"Grand", 2);
    const os::Point m = middle();
    window_->renderContext().placedLabels().pushBack(
        render::PlacedLabel{at, os::Rect(m.x - 8, m.y - 8, m.x + 8, m.y + 8), OnlinePOI::kTypeCode, 1});
    ASSERT_TRUE(window_->onTap(m.x + 3, m.y + 2));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kObject);
    EXPECT_EQ(window_->cursorCard().point(), at) << "the card on the object's own point";
    os::Point where;
    ASSERT_TRUE(window_->balloons().popupObjectPoint(where));
    EXPECT_EQ(where, at);
    EXPECT_TRUE(window_->renderContext().hasSelection()) << "the map draws it highlighted";
    // The card describes the picked object, not what lies nearest its point.
    const ObjectCard* first = window_->cursorCard().firstCard();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, os::String(u"Grand"));
    EXPECT_TRUE(first->chosen());
    // The town's objects around it follow it, but not the picked one again.
    const std::vector<ObjectCard> cards = window_->cursorCard().cards();
    EXPECT_EQ(std::count_if(cards.begin(), cards.end(),
                            [](const ObjectCard& card) { return card.name == os::String(u"Grand"); }),
              1);
    os::String text;
    window_->cursorCard().text(text);
    EXPECT_NE(std::u16string(text.c_str()).find(u"Grand"), std::u16string::npos)
        << "the card's text names it";
}

TEST_F(BalloonsOnTown, AFriendComingUnderTheCardGetsItsBalloonAfterTheNextFrame) {
    frame();
    ASSERT_TRUE(window_->onTap(middle().x, middle().y));
    ASSERT_FALSE(window_->cursorCard().hidden());
    EXPECT_EQ(balloon(), nullptr) << "nothing there";
    FriendEntry entry;
    entry.idA = 8;
    entry.idB = 9;
    entry.hasProfile = true;
    entry.state = 1;
    entry.hasPosition = true;
    entry.position = window_->cursorCard().point();
    friends_.entries.push_back(entry);
    friends_.tapHits = true;
    friends_.tapped = {8, 9};
    settings::Settings::instance().FriendsServiceEnabled.set(true);
    window_->markMapDirty();
    frame();
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kFriend);
}

TEST_F(BalloonsOnTown, TheWindowShowsAFriendsBalloonByItsIds) {
    frame();
    FriendEntry entry;
    entry.idA = 2;
    entry.idB = 3;
    entry.hasProfile = true;
    entry.name = os::String(u"Bo");
    entry.hasPosition = true;
    entry.position = mapPointAt(middle());
    friends_.entries.push_back(entry);
    EXPECT_FALSE(window_->showFriendBalloon(2, 3)) << "the friends service is off";
    settings::Settings::instance().FriendsServiceEnabled.set(true);
    EXPECT_TRUE(window_->showFriendBalloon(2, 3));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_FALSE(dynamic_cast<FriendPanel*>(balloon())->online());
    EXPECT_FALSE(window_->showFriendBalloon(4, 4));

    // Object balloons: point objects of the map only.
    ObjectCard card;
    card.kind = 0;
    card.source = kCardMapObject;
    card.typeCode = 0x2A00;
    card.name = os::String(u"Mill");
    card.position = mapPointAt(middle());
    EXPECT_TRUE(window_->showObjectBalloon(card));
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kObject);
    card.kind = 2;
    EXPECT_FALSE(window_->showObjectBalloon(card));

    // The window's balloons are the installed overlays while it lives.
    EXPECT_EQ(&MapOverlays::current(), &window_->balloons());
    window_.reset();
    EXPECT_EQ(dynamic_cast<MapScreenOverlays*>(&MapOverlays::current()), nullptr)
        << "the plain overlays again";
}

// --- The town's own icons --------------------------------------------------------------------------

TEST_F(BalloonsOnTown, AnIconOfTheTownsFrameOpensItsObjectsBalloonAndTheNextFrameDrawsItSelected) {
    render::MapRenderContext& ctx = window_->renderContext();
    ctx.setLabelLayout(std::make_unique<render::TiledLabelLayout>());
    // The label passes of the first frames decode the tiles.
    for (int i = 0; i < 8 && !window_->frameComplete(); ++i) {
        window_->markMapDirty();
        window_->paint(page_);
    }
    ASSERT_TRUE(window_->frameComplete());
    const std::vector<render::PlacedLabel> icons(ctx.placedLabels().begin(), ctx.placedLabels().end());
    ASSERT_FALSE(icons.empty()) << "the street view shows points of interest";
    // An icon on the page whose tap square meets no other.
    const render::PlacedLabel* alone = nullptr;
    for (const render::PlacedLabel& icon : icons) {
        const os::Point mid{(icon.rect.x0 + icon.rect.x1) / 2, (icon.rect.y0 + icon.rect.y1) / 2};
        if (mid.x < 40 || mid.y < 40 || mid.x >= kWidth - 40 || mid.y >= kHeight - 40) continue;
        const os::Rect square = ctx.tapSquare(mid);
        std::size_t meets = 0;
        for (const render::PlacedLabel& other : icons) meets += other.rect.overlapsPixels(square) ? 1 : 0;
        if (meets == 1) {
            alone = &icon;
            break;
        }
    }
    ASSERT_NE(alone, nullptr);
    const os::Point tap{(alone->rect.x0 + alone->rect.x1) / 2, (alone->rect.y0 + alone->rect.y1) / 2};
    std::uint16_t type = 0;
    os::Point position{0, 0};
    std::uint8_t id = 0;
    ASSERT_TRUE(ctx.iconAt(tap, type, position, id));
    EXPECT_EQ(position, alone->point);

    // The town's point of interest the icon stands for, which the map's
    // search finds there.
    const map::demo::Model& model = town_->model();
    const auto poi = std::find_if(model.pois.begin(), model.pois.end(), [&](const map::demo::Poi& p) {
        return os::Point{model.nodes[p.node].x, model.nodes[p.node].y} == position;
    });
    ASSERT_NE(poi, model.pois.end());
    // Named in the map language of fresh settings, English.
    const os::String name(poi->name.en.c_str(), static_cast<std::uint32_t>(poi->name.en.size()));
    ASSERT_TRUE(window_->onTap(tap.x, tap.y));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(balloon()->kind(), OverlayPanel::kMapObject);
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kObject);
    os::Point where;
    ASSERT_TRUE(window_->balloons().popupObjectPoint(where));
    EXPECT_EQ(where, alone->point) << "the map object of the icon";
    EXPECT_EQ(window_->cursorCard().point(), alone->point);
    ASSERT_TRUE(ctx.hasSelection());
    EXPECT_EQ(ctx.pendingLabel().type, alone->type);
    EXPECT_EQ(ctx.pendingLabel().text, name);

    // The next frame draws the object selected where its icon was, and the
    // balloon stands on it.
    window_->markMapDirty();
    window_->paint(page_);
    os::Rect shown;
    ASSERT_TRUE(ctx.selectionRect(shown));
    os::Point onPage;
    window_->lastDrawnView().mapToScreenInt(alone->point.x, alone->point.y, onPage);
    os::Rect around = shown;
    around.inflate(1, 1);
    EXPECT_TRUE(around.containsPoint(onPage));
    EXPECT_TRUE(window_->balloons().popupTakesTap(tap)) << "a tap on the selection is the balloon's";
    EXPECT_NEAR(balloon()->anchorOnScreen().x, (shown.x0 + shown.x1) / 2, 1);
    EXPECT_NEAR(balloon()->anchorOnScreen().y, shown.y0, 1);
    graphics::testing::saveForLooking(page_, "map_window_town_object_balloon");

    // Back closes the balloon and the map forgets the selection.
    EXPECT_TRUE(window_->onBack());
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_FALSE(ctx.hasSelection());
    EXPECT_FALSE(ctx.selectionRect(shown));
}

// --- Weather and warnings ---------------------------------------------------------------------------

// Knows no forecast but the one given; records what it is asked.
class RecordingWeather final : public WeatherService {
public:
    bool forecastFor(const os::Point& place, std::int32_t minimumLevel, WeatherForecast& out) override {
        asked.push_back(place);
        levels.push_back(minimumLevel);
        if (place != known) return false;
        out.days.push_back(WeatherDay{-3, graphics::img::kWeatherFairMap});
        return true;
    }
    void requestForecasts(std::span<const os::Point> places,
                          std::unique_ptr<WeatherRequestDone> done) override {
        requests.emplace_back(places.begin(), places.end());
        this->done = std::move(done);
    }

    os::Point known{0, 0};
    std::vector<os::Point> asked;
    std::vector<std::int32_t> levels;
    std::vector<std::vector<os::Point>> requests;
    std::unique_ptr<WeatherRequestDone> done;
};

class DrawCounter final : public WarningsMapLayer {
public:
    void draw(render::MapRenderContext&) override { ++draws; }
    static int draws;
};
int DrawCounter::draws = 0;

std::unique_ptr<WarningsMapLayer> makeDrawCounter() { return std::make_unique<DrawCounter>(); }

class OverlaysOnTown : public BalloonsOnTown {
protected:
    void install() override {
        BalloonsOnTown::install();
        WeatherService::install(&weather_);
        DrawCounter::draws = 0;
        WarningsMapLayer::install(&makeDrawCounter);
    }
    void uninstall() override {
        WarningsMapLayer::install(nullptr);
        WeatherService::install(nullptr);
        BalloonsOnTown::uninstall();
    }
    // The frame's labels are a layout that finds these places.
    render::testing::RecordingLabelLayout& placesLayout() {
        auto layout = std::make_unique<render::testing::RecordingLabelLayout>();
        render::testing::RecordingLabelLayout& out = *layout;
        window_->renderContext().setLabelLayout(std::move(layout));
        return out;
    }

    RecordingWeather weather_;
};

TEST_F(OverlaysOnTown, TheFramesWeatherPlacesReachTheWeatherServiceAndTheirForecastsAreAskedForAfterIt) {
    render::testing::RecordingLabelLayout& labels = placesLayout();
    const os::Point left = mapPointAt(os::Point{200, 200});
    const os::Point right = mapPointAt(os::Point{600, 300});
    const os::Point off = mapPointAt(os::Point{kWidth + 200, 300});
    // The first place's icon stands to its right, the second's to its left.
    labels.places = {render::WeatherPlace{left.x, left.y, 2, 8}, render::WeatherPlace{right.x, right.y, 1, 4},
                     render::WeatherPlace{off.x, off.y, 2, 1}};
    weather_.known = right;
    settings::Settings::instance().ShowWeatherOnMap.set(true);

    frame();
    // By rank; the place off the page takes no icon and asks for nothing.
    EXPECT_EQ(weather_.asked, (std::vector<os::Point>{right, left}));
    EXPECT_EQ(weather_.levels, (std::vector<std::int32_t>{1, 1}));
    ASSERT_EQ(weather_.requests.size(), 1u) << "asked for once the frame is drawn";
    EXPECT_EQ(weather_.requests[0], std::vector<os::Point>{left});
    EXPECT_GE(DrawCounter::draws, 1) << "the warning objects go with the markers";

    // The forecast's arrival draws the map again.
    ASSERT_NE(weather_.done, nullptr);
    const std::uint32_t drawn = window_->framesDrawn();
    weather_.done->forecastsArrived();
    window_->paint(page_);
    EXPECT_GT(window_->framesDrawn(), drawn);

    // With the weather off no place is asked for.
    settings::Settings::instance().ShowWeatherOnMap.set(false);
    weather_.asked.clear();
    weather_.requests.clear();
    window_->markMapDirty();
    window_->paint(page_);
    EXPECT_TRUE(weather_.asked.empty());
    EXPECT_TRUE(weather_.requests.empty());
}

}  // namespace
}  // namespace screens
