// The gauges and bars over the map in the default skin, driven by a route
// manager holding canned routes, a fix history and a fix processor with
// canned answers: the maneuver gauge's distances, pictures and forms, the
// speed gauge's backgrounds, sign and warning in km/h and mph, the status
// bar's fit, the lanes gauge's pictures, placement and progress, the rotate
// strip's angle, the signposts' icons, plates, texts and ranking, the scale
// bar and the information bars.  Every gauge repaints only when what it
// would paint changed.  Pictures go to look/: gauge_speed_<state>.png,
// gauge_maneuver_<form>.png, gauge_signpost.png, gauge_lanes[_off_route].png,
// gauge_lanes_junction.png and gauge_status_bar.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/route/LaneImages.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "base/system/Exception.h"
#include "base/text/SpeedUnits.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "guidance/route/LaneInfo.h"
#include "render/view/MapViewport.h"
#include "screens/dialogs/route/ProgressStatusBar.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "screens/mapscreen/controls/LanesGauge.h"
#include "screens/mapscreen/controls/ManeuverGauge.h"
#include "screens/mapscreen/controls/OnMapButton.h"
#include "screens/mapscreen/controls/Signposts.h"
#include "screens/mapscreen/controls/SpeedGauge.h"
#include "screens/mapscreen/controls/TextGauges.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/core/Frame.h"
#include "ui/core/IconCaption.h"

namespace screens {
namespace {

namespace img = graphics::img;
using graphics::ImageSpec;

// The background of the test pages. A pixel counts as painted when it differs from this colour, so
// a paint that happens to produce exactly this value would go unnoticed.
constexpr graphics::Color kGaugeBlank = 0xFF304050u;

// Turns a gauge text into a plain string that can be compared with a literal. Characters from 0x80
// up become '?', while control characters pass through, which is why the 0x05 marks in joined
// signpost names can still be checked.
std::string gaugeAscii(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.c_str()[i];
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// Gives the skin file name only for named images (kind 1). Other kinds come back as "kind 5" and
// the like, so a failed comparison still tells what the gauge held.
std::string gaugeImageName(const ImageSpec& image) {
    if (image.kind == 0) return "none";
    if (image.kind != 1 || image.named.name == nullptr) return "kind " + std::to_string(image.kind);
    std::string out;
    for (const char16_t* c = image.named.name; *c != 0; ++c) out.push_back(static_cast<char>(*c));
    return out;
}

// A route of items with distance measures, the present position's measure,
// the street, the road candidate and the lanes.
class GaugeRoutes final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return route; }
    // The iterator works on its own copy of the items, so a test may change the list while a gauge
    // still holds an iterator. Without a route there is no iterator at all, and a caller has to
    // cope with the null.
    std::unique_ptr<app::RouteItemIterator> getRouteIterator2(std::int32_t) override {
        if (!route) return nullptr;
        return std::make_unique<Items>(items);
    }
    std::uint32_t positionMeasure() override { return position; }
    os::String currentStreetName() override { return street; }
    // Leaves the output untouched when there is no road, so a gauge that ignores the return value
    // would read whatever its candidate held before.
    bool findRouteCandidate(bool, app::RoadCandidate& out) override {
        if (!hasRoad) return false;
        out = road;
        return true;
    }
    bool firstCandidate(app::RoadCandidate& out) override { return findRouteCandidate(true, out); }
    void getLanes(app::RouteLanes& out) override { out = lanes; }
    // The sign is filled in even without a route; only the return value says that it does not
    // apply. A gauge that looks at the contents alone would go on showing old signposts.
    bool getCurrentSign(app::RouteSign& out) override {
        out = sign;
        return route;
    }
    std::int32_t currentItemIndex() override { return route ? itemIndex : -1; }
    std::uint32_t travelledDistance() override { return travelled; }
    std::uint32_t currentItemStart() override { return itemStart; }
    // Listeners are kept as plain pointers and are not owned. Tests reach into this list to call a
    // listener directly, in the way a route manager announces a change.
    void addListener(app::RouteManagerListener* listener) override { listeners.push_back(listener); }
    void removeListener(app::RouteManagerListener* listener) override { std::erase(listeners, listener); }

    // The junction angle is unsigned, so the turn is stored shifted by half a circle: -90 becomes
    // 90, 0 becomes 180 and 90 becomes 270. Callers pass the plain signed turn, from -180 upwards.
    static app::RouteItem turn(std::uint32_t measure, std::int32_t kind, std::int32_t angle) {
        app::RouteItem item;
        item.hasManeuver = true;
        item.maneuver.kind = kind;
        item.maneuver.junctionAngle = static_cast<std::uint16_t>(angle + 180);
        item.measure = measure;
        return item;
    }
    // A route point carries no maneuver. The via flag alone decides between the checkpoint picture
    // and the finish picture.
    static app::RouteItem point(std::uint32_t measure, bool via) {
        app::RouteItem item;
        item.flags = app::RouteItem::kRoutePoint;
        item.viaPoint = via;
        item.measure = measure;
        return item;
    }

    bool route = false;
    std::vector<app::RouteItem> items;
    // Measures fall towards the destination, so the distance to an item is this position minus the
    // measure of the item. At 4030, an item at 4000 lies 30 m ahead, and one at 5000 has been
    // passed. Lists of items therefore run from the larger measure to the smaller.
    std::uint32_t position = 0;
    os::String street;
    bool hasRoad = false;
    app::RoadCandidate road;
    app::RouteLanes lanes;
    app::RouteSign sign;
    std::int32_t itemIndex = 0;
    std::uint32_t travelled = 0;
    std::uint32_t itemStart = 0;
    std::vector<app::RouteManagerListener*> listeners;

private:
    class Items final : public app::RouteItemIterator {
    public:
        explicit Items(std::vector<app::RouteItem> items) : items_(std::move(items)) {}
        bool isValid() const override { return at_ < items_.size(); }
        // Valid only while isValid() holds; past the end this would index outside the vector.
        const app::RouteItem& current() const override { return items_[at_]; }
        void advance() override { ++at_; }

    private:
        std::vector<app::RouteItem> items_;
        std::size_t at_ = 0;
    };
};

class GaugeFixHistory final : public app::FixHistory {
public:
    // The speed gauge takes this flag as being in a tunnel, in which case it shows no speed value.
    bool matchFlag() override { return tunnel; }
    app::RoutePrediction predictAlongRoute() override { return {}; }
    bool tunnel = false;
};

class GaugeFixProcessor final : public app::FixProcessorAccess {
public:
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    float currentHeading() override { return heading; }
    float heading = 0;
};

class GaugeApplication final : public app::testing::QuietApplication {
public:
    GaugeApplication() {
        auto manager = std::make_unique<GaugeRoutes>();
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        // The application owns the manager, so the pointer is good only as long as the application
        // lives.
        routes = manager.get();
        routeManager_ = std::move(manager);
        fixDispatcher()->setFixHistory(&history);
    }
    // The dispatcher holds a pointer to a member of this class. It is cleared in the destructor's
    // body, while that member still exists, so that nothing is left pointing at a destroyed
    // history.
    ~GaugeApplication() override { fixDispatcher()->setFixHistory(nullptr); }
    void onExit() override {}
    app::FixProcessorAccess* fixProcessorAccess() const override { return &processor; }

    GaugeRoutes* routes = nullptr;
    mutable GaugeFixHistory history;
    // Mutable because fixProcessorAccess() is const and yet has to hand out a pointer through
    // which the processor can be changed.
    mutable GaugeFixProcessor processor;
};

// Stands in for the map's services and counts the speed warnings instead of playing them. It keeps
// the tone and the limit of the last one, so a test can check what would have been heard.
class GaugeSounds final : public MapServices {
public:
    void playSpeedWarning(bool plainTone, std::int32_t limit) override {
        ++warnings;
        lastTone = plainTone;
        lastLimit = limit;
    }
    std::int32_t warnings = 0;
    bool lastTone = false;
    std::int32_t lastLimit = 0;
};

class GaugesTest : public skin::testing::DefaultSkinLook {
protected:
    GaugesTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

    void SetUp() override {
        // The settings come first and are dropped last, so the skin, the services and the
        // application all live within their lifetime. TearDown undoes the steps in the opposite
        // order.
        app::testing::freshSettings();
        DefaultSkinLook::SetUp();
        MapServices::install(&sounds_);
        application_ = std::make_unique<GaugeApplication>();
        routes_ = application_->routes;
    }
    void TearDown() override {
        // The gauges are locals of the test bodies and are gone by now, so a bar that registered
        // with the route manager has already left it. From here on routes_ points at nothing and
        // must not be used.
        application_.reset();
        MapServices::install(nullptr);
        DefaultSkinLook::TearDown();
        app::testing::dropSettings();
    }

    // Paints the widget at (4, 4) on a blank page and saves the page for a
    // look when a name is given; the pixels the paint changed.
    std::int32_t paintOnPage(ui::Widget& widget, const char* look = nullptr) {
        // Four pixels of margin on every side make a paint that strays slightly over the widget's
        // edge count as well. The page size is read before the paint, so the widget must have its
        // size by then.
        graphics::Painter page(graphics::Argb32, widget.width() + 8, widget.height() + 8);
        page.fillRect({0, 0, page.width(), page.height()}, kGaugeBlank);
        graphics::PainterCanvas canvas(&page);
        widget.setPosition(os::Point{4, 4});
        widget.paint(canvas);
        if (look != nullptr) graphics::testing::saveForLooking(page, look);
        return pixelsOtherThan(page, {0, 0, page.width(), page.height()}, kGaugeBlank);
    }

    // Goes through render() where the other helpers call paint(). The lanes test relies on this to
    // have the dirty mark cleared; the pixels are thrown away with the page, so it is not even
    // filled.
    void renderOnPage(ui::Widget& widget) {
        graphics::Painter page(graphics::Argb32, widget.width() + 8, widget.height() + 8);
        graphics::PainterCanvas canvas(&page);
        widget.render(canvas);
    }
    // The pixels of the lanes gauge painted with three lanes that much short
    // of the lanes (of 100).
    std::vector<std::uint32_t> lanesPage(LanesGauge& gauge, float remaining, const char* look);

    static app::GpsFix speedFix(float kmh) {
        app::GpsFix fix;
        // Both flags are set because a gauge trusts a field only when its flag is there. The case
        // without a speed takes this fix and removes the speed flag while leaving the number in
        // place.
        fix.flags = app::GpsFix::FIX_SPEED | app::GpsFix::FIX_POSITION;
        fix.speed = kmh;
        return fix;
    }
    void roadLimit(std::uint8_t kmh) {
        // A limit counts only with a road candidate, and only when that candidate says its limit
        // is known, so all three fields have to be set together.
        routes_->hasRoad = true;
        routes_->road.speedLimitKnown = true;
        routes_->road.speedLimit = kmh;
    }

    GaugeSounds sounds_;
    std::unique_ptr<GaugeApplication> application_;
    GaugeRoutes* routes_ = nullptr;
};

app::RouteLanes gaugeLanes(std::initializer_list<app::LaneDescriptor> lanes, float announce,
                           float remaining) {
    app::RouteLanes out;
    // The count doubles as the write index, so it ends up right without a separate step. Nothing
    // checks the capacity of the array; a caller must not pass more lanes than it holds.
    for (const app::LaneDescriptor& lane : lanes) out.lanes[out.laneCount++] = lane;
    out.totalDistance = announce;
    out.remainingDistance = remaining;
    return out;
}

std::vector<std::uint32_t> GaugesTest::lanesPage(LanesGauge& gauge, float remaining, const char* look) {
    // One lane off the route, one wholly on it and one with two directions of which the route
    // takes one. The announcement distance is 100, so a remaining 50 is half the progress and 0 is
    // all of it.
    gauge.setLanes(gaugeLanes({{0x20, 0x00}, {0x08, 0x08}, {0x0A, 0x02}}, 100, remaining));
    graphics::Painter page(graphics::Argb32, gauge.width() + 8, gauge.height() + 8);
    page.fillRect({0, 0, page.width(), page.height()}, kGaugeBlank);
    graphics::PainterCanvas canvas(&page);
    gauge.setPosition(os::Point{4, 4});
    gauge.paint(canvas);
    if (look != nullptr) graphics::testing::saveForLooking(page, look);
    std::vector<std::uint32_t> pixels;
    // Pixels are stored row by row, so the pixel at x, y has index y * width + x. Two results can
    // be compared index by index only if the gauge kept its size between the calls.
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x) pixels.push_back(*page.target->pixel32(x, y));
    return pixels;
}

// --- Maneuver gauge ------------------------------------------------------------------------------

TEST_F(GaugesTest, TheManeuverDistanceIsRoundedToTwentyMetres) {
    // Below 10 m nothing is shown; from there the distance goes to the nearest multiple of 20,
    // with halves going up. 29 / 20 is 1.45 and gives 20, 30 / 20 is 1.5 and gives 40, and 1490 /
    // 20 is 74.5 and gives 1500. At position 999 the item is already behind, and the unsigned
    // difference would wrap to a huge number, so this row has to be refused and not rounded.
    struct Case {
        std::uint32_t position;
        std::uint32_t item;
        bool shown;
        std::int32_t metres;
    };
    const Case cases[] = {
        {1009, 1000, false, 0}, {1010, 1000, true, 20}, {1029, 1000, true, 20},   {1030, 1000, true, 40},
        {1000, 1000, false, 0}, {999, 1000, false, 0},  {2490, 1000, true, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position - c.item);
        // Starts at a value the function cannot mean, so the check also proves that the output is
        // set to 0 when no distance is shown.
        std::int32_t metres = -1;
        EXPECT_EQ(ManeuverGauge::roundedDistance(c.position, c.item, metres), c.shown);
        EXPECT_EQ(metres, c.metres);
    }
}

TEST_F(GaugesTest, TheManeuverGaugeShowsTheNextManeuverAndItsDistance) {
    // The first item lies at 5000 and is a straight-on, the second is the turn at 4000 that the
    // gauge should name, and the last is the destination. The positions run from 9 m to 30 m
    // before the turn, over both edges of the rounding.
    routes_->route = true;
    routes_->items = {GaugeRoutes::turn(5000, app::RouteManeuver::kStraightOn, 0),
                      GaugeRoutes::turn(4000, 4, 90), GaugeRoutes::point(1000, false)};
    struct Case {
        std::uint32_t position;
        const char* value;
        const char* unit;
    };
    const Case cases[] = {{4009, "", ""}, {4010, "20", "m"}, {4029, "20", "m"}, {4030, "40", "m"}};
    ManeuverGauge gauge(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        routes_->position = c.position;
        // The gauge keeps its distance until something invalidates it. Without this reset each row
        // would be checked against the text of the row before.
        gauge.resetCaches();
        paintOnPage(gauge, c.position == 4030 ? "gauge_maneuver_compact" : nullptr);
        EXPECT_EQ(gaugeAscii(gauge.firstValue()), c.value);
        EXPECT_EQ(gaugeAscii(gauge.firstUnit()), c.unit);
        EXPECT_EQ(gauge.drawnFirstPicture().kind, 5) << "the straight-on item is passed over for the turn";
        EXPECT_FALSE(gauge.changed()) << "a paint remembers what it drew";
    }
    // The distance is worked out once per invalidation: a new position
    // shows only after the next fix.
    routes_->position = 4100;
    EXPECT_FALSE(gauge.changed());
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_POSITION;
    gauge.onFix(fix);
    EXPECT_TRUE(gauge.changed());
    paintOnPage(gauge);
    EXPECT_EQ(gaugeAscii(gauge.firstValue()), "100");
    // A change of the distance unit formats the text again.
    settings::Settings::instance().OptionDistanceUnit.set(2);
    gauge.settingsChanged({});
    EXPECT_TRUE(gauge.changed());
    paintOnPage(gauge);
    EXPECT_EQ(gaugeAscii(gauge.firstUnit()), "ft");
}

TEST_F(GaugesTest, WithoutARouteTheManeuverGaugeShowsItsEmptyFrame) {
    ManeuverGauge gauge(nullptr, nullptr);
    gauge.setSize(ui::Size{});
    EXPECT_TRUE(gauge.changed()) << "never painted";
    EXPECT_GT(paintOnPage(gauge), 0) << "the frame";
    EXPECT_EQ(gauge.drawnFirstPicture().kind, 0);
    EXPECT_TRUE(gauge.firstValue().isEmpty());
    EXPECT_FALSE(gauge.changed());
    // No fix and no cache reset comes between this and the check below: a route that appears must
    // be noticed by changed() itself, or the gauge would keep its empty frame until the next fix.
    routes_->route = true;
    routes_->items = {GaugeRoutes::turn(100, 3, -90)};
    routes_->position = 200;
    EXPECT_TRUE(gauge.changed()) << "a route appeared";
}

// The first distance runs from the position to the turn, 3500 - 3000 = 500, and the second from
// the turn to the destination, 3000 - 2100 = 900. Only the first depends on the position, so
// moving to 3600 makes it 600 and leaves the second at 900.
TEST_F(GaugesTest, TheExtendedFormShowsTheDestinationAfterTheLastManeuver) {
    routes_->route = true;
    routes_->items = {GaugeRoutes::turn(3000, 3, -90), GaugeRoutes::point(2100, false)};
    routes_->position = 3500;
    ManeuverGauge gauge(nullptr, nullptr);
    // The form setters return whether the form changed, so setting the same form twice reports
    // false the second time.
    EXPECT_FALSE(gauge.setCompact()) << "compact from the start";
    EXPECT_TRUE(gauge.setExtended());
    EXPECT_FALSE(gauge.setExtended());
    // A zero size leaves the choice to the gauge, which then takes the size of the frame belonging
    // to its present form. It comes after setExtended() for that reason.
    gauge.setSize(ui::Size{});
    EXPECT_EQ(gauge.size(), gaugeImageSize(img::kMbManeuverExGauge));
    EXPECT_TRUE(gauge.changed());
    paintOnPage(gauge, "gauge_maneuver_extended");
    EXPECT_EQ(gaugeImageName(gauge.drawnImage()), "mb_maneuver_ex_gauge.png");
    EXPECT_EQ(gaugeImageName(gauge.drawnSecondPicture()), "re_finish.vgpb");
    EXPECT_EQ(gaugeAscii(gauge.firstValue()), "500");
    EXPECT_EQ(gaugeAscii(gauge.secondValue()), "900") << "the distance between the two";
    EXPECT_FALSE(gauge.changed());
    // A fix invalidates the pictures and distances; worked out again they
    // are the same, so nothing asks for a repaint.
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_POSITION;
    gauge.onFix(fix);
    EXPECT_FALSE(gauge.changed());
    routes_->position = 3600;
    gauge.onFix(fix);
    EXPECT_TRUE(gauge.changed()) << "the first distance moved";
    // The panel switches the form back: the images and the layout follow,
    // and the gauge repaints once.
    EXPECT_TRUE(gauge.setCompact());
    EXPECT_TRUE(gauge.changed());
    paintOnPage(gauge);
    EXPECT_EQ(gaugeImageName(gauge.drawnImage()), "mb_maneuver_gauge.png");
    EXPECT_EQ(gauge.drawnSecondPicture().kind, 0);
    EXPECT_FALSE(gauge.changed());
}

// One item for each source of a picture: a name in the maneuver's text, a picture number, an arrow
// drawn from the angle, and the two kinds of route point. The item called plain has neither a
// maneuver nor the route-point flag and so gives no picture.
TEST_F(GaugesTest, TheManeuverPicturesFollowTheItemKinds) {
    const std::int32_t limit = 40;
    app::RouteItem named = GaugeRoutes::turn(0, app::RouteManeuver::kNamedPicture, 0);
    named.maneuver.text = os::String(u"default");
    app::RouteItem drawn = GaugeRoutes::turn(0, 4, 90);
    app::RouteItem numbered = GaugeRoutes::turn(0, 4, 90);
    numbered.maneuver.picture = 1;
    app::RouteItem plain;
    EXPECT_EQ(ManeuverGauge::pictureOf(drawn, limit).kind, 5) << "a drawn arrow";
    EXPECT_NE(ManeuverGauge::pictureOf(named, limit).kind, 0);
    EXPECT_NE(ManeuverGauge::pictureOf(numbered, limit).kind, 0);
    EXPECT_EQ(gaugeImageName(ManeuverGauge::pictureOf(GaugeRoutes::point(0, true), limit)),
              "re_checkpoint.vgpb");
    EXPECT_EQ(gaugeImageName(ManeuverGauge::pictureOf(GaugeRoutes::point(0, false), limit)),
              "re_finish.vgpb");
    EXPECT_EQ(ManeuverGauge::pictureOf(plain, limit).kind, 0);
}

TEST_F(GaugesTest, TheManeuverLayoutFitsSquaresAndProportions) {
    // The square takes the shorter side and is centred along the longer one. In 100 x 40 the side
    // is 40 and 60 pixels are left over, 30 before and 30 after.
    EXPECT_EQ(ManeuverGauge::fitSquare(ui::Rect(0, 0, 100, 40)), ui::Rect(30, 0, 70, 40));
    EXPECT_EQ(ManeuverGauge::fitSquare(ui::Rect(0, 0, 40, 100)), ui::Rect(0, 30, 40, 70));
    // Too wide: the right edge comes in; too tall: the top goes down.
    EXPECT_EQ(ManeuverGauge::fitProportions(ui::Rect(0, 0, 100, 50), ui::Size{1, 1}), ui::Rect(0, 0, 50, 50));
    // Together with the case above this pins the result to the bottom left corner of the
    // rectangle: 100 x 50 loses its right half and 50 x 100 its upper half.
    EXPECT_EQ(ManeuverGauge::fitProportions(ui::Rect(0, 0, 50, 100), ui::Size{1, 1}),
              ui::Rect(0, 50, 50, 100));
    ManeuverGauge gauge(nullptr, nullptr);
    const ui::Size frame = gaugeNaturalSize(img::kMbManeuverExGauge);
    // Both limits are upper bounds that are cut down to whole pixels: the first picture gets at
    // most 63 percent of the extended frame's natural width, the second at most 56 percent of the
    // first. The last check guards against a second picture that shrinks to nothing.
    EXPECT_LE(gauge.firstPictureLimit(), static_cast<std::int32_t>(frame.width * 0.63f));
    EXPECT_LE(gauge.secondPictureLimit(), static_cast<std::int32_t>(gauge.firstPictureLimit() * 0.56f));
    EXPECT_GT(gauge.secondPictureLimit(), 0);
}

// --- Speed gauge ---------------------------------------------------------------------------------

TEST_F(GaugesTest, SpeedsAndLimitsTurnIntoTheUsersUnit) {
    struct Case {
        std::int32_t system;
        std::int32_t kmh;
        std::int32_t user;
    };
    const Case cases[] = {{0, 50, 50}, {2, 50, 31}, {1, 50, 27}, {2, 100, 62}, {7, 50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        os::SettingsUnitPreferences units;
        units.distanceUnit = c.system;
        EXPECT_EQ(os::Units::speedToUser(c.kmh, units), c.user);
    }
    // This step turns a converted limit into one that a sign would carry: 50 km/h becomes 31 mph
    // and then 30, since 31 / 5 is 6.2. 33 / 5 is 6.6 and goes up to 35, and a value that is a
    // multiple already stays.
    EXPECT_EQ(os::Units::roundToMultiple(31, 5), 30);
    EXPECT_EQ(os::Units::roundToMultiple(33, 5), 35);
    EXPECT_EQ(os::Units::roundToMultiple(155, 5), 155);
}

// Both conditions are needed. The last row holds a three-dimensional mode but lacks the mode flag,
// so the number in the field must not be believed.
TEST_F(GaugesTest, AFixIsThreeDimensionalOnlyWithAKnownThreeDimensionalMode) {
    using F = app::GpsFix;
    struct Case {
        std::uint32_t flags;
        std::int32_t mode;
        bool is3D;
    };
    const Case cases[] = {
        {F::FIX_MODE, F::kMode3D, true},       {F::FIX_MODE, F::kMode3DDiff, true},
        {F::FIX_MODE, F::kMode2D, false},      {F::FIX_MODE, F::kMode2DDiff, false},
        {F::FIX_MODE, F::kModeInvalid, false}, {F::FIX_SPEED, F::kMode3D, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        F fix;
        fix.flags = c.flags;
        fix.fixMode = c.mode;
        EXPECT_EQ(F::is3D(fix), c.is3D);
    }
}

TEST_F(GaugesTest, TheSpeedGaugeNotifiesAtTheLimitAndWarnsOnceAboveTheTolerance) {
    struct Step {
        float kmh;
        const char* background;
        // The running total since the unit's first step, not the count for this step. An unchanged
        // number means that the step made no sound.
        std::int32_t warnings;
    };
    struct Unit {
        const char* what;
        std::int32_t system;
        std::int32_t limitUser;
        std::vector<Step> steps;
    };
    // Limit 50 km/h, tolerance 10 km/h: in mph the limit shows as 30 and the
    // tolerance as 6, so the alert starts at 36 mph (57.9 km/h) and the
    // warning above it (37 mph from 58.7 km/h).
    const Unit units[] = {
        {"km/h",
         0,
         50,
         {{49, "map_speedgauge_bg.png", 0},
          {50, "map_speedgauge_bg_notify.png", 0},
          {60, "map_speedgauge_bg_alert.png", 0},
          {61, "map_speedgauge_bg_alert.png", 1},
          {80, "map_speedgauge_bg_alert.png", 1},
          {60, "map_speedgauge_bg_alert.png", 1},
          {62, "map_speedgauge_bg_alert.png", 2}}},
        {"mph",
         2,
         30,
         {{49, "map_speedgauge_bg.png", 0},
          {50, "map_speedgauge_bg_notify.png", 0},
          {57.9f, "map_speedgauge_bg_alert.png", 0},
          {59.6f, "map_speedgauge_bg_alert.png", 1},
          {90, "map_speedgauge_bg_alert.png", 1}}},
    };
    settings::Settings& s = settings::Settings::instance();
    // The tolerance is set in km/h whatever the display unit is. With a limit of 50 it gives three
    // zones in km/h: plain below 50, notify from 50 and alert from 60.
    s.SpeedometerVisualOverspeed.set(10);
    roadLimit(50);
    for (const Unit& unit : units) {
        SCOPED_TRACE(unit.what);
        s.OptionDistanceUnit.set(unit.system);
        // The count and the gauge start afresh for each unit. A gauge kept from the km/h rows
        // would still be in its warned state and would swallow the first mph warning.
        sounds_.warnings = 0;
        SpeedGauge gauge(nullptr);
        // In km/h, 60 shows the alert without a sound, 61 sounds once, 80 stays silent because the
        // warning has been given, 60 re-arms it and 62 sounds again. In mph, 49 km/h is about 30.4
        // and still plain although the limit shows as 30, so the notify picture does not start at
        // the rounded limit. 59.6 km/h is 37.03 mph, the first value here above the alert's start
        // at 36.
        for (const Step& step : unit.steps) {
            SCOPED_TRACE(step.kmh);
            gauge.onFix(speedFix(step.kmh));
            EXPECT_EQ(gauge.limitUser(), unit.limitUser);
            EXPECT_EQ(gaugeImageName(gauge.alertImage()), step.background);
            EXPECT_EQ(gaugeImageName(gauge.normalImage()), step.background);
            EXPECT_EQ(sounds_.warnings, step.warnings);
        }
        EXPECT_EQ(sounds_.lastLimit, unit.limitUser) << "the warning names the limit in the user's unit";
    }
}

TEST_F(GaugesTest, TheWarningSoundFollowsItsSettings) {
    settings::Settings& s = settings::Settings::instance();
    // Without a tolerance every speed above the limit is a reason to warn, so 40 at a limit of 30
    // is enough and 20 is well below for the re-arming.
    s.SpeedometerVisualOverspeed.set(0);
    roadLimit(30);
    SpeedGauge gauge(nullptr);
    s.SpeedLimitsSoundType.set(1);
    gauge.onFix(speedFix(40));
    EXPECT_EQ(sounds_.warnings, 1);
    EXPECT_TRUE(sounds_.lastTone) << "the plain tone";
    // Dropping below the limit re-arms the warning. Without this fix the next one at 40 would be
    // silent anyway, and the muted case would prove nothing.
    gauge.onFix(speedFix(20));
    s.SpeedLimitsSoundMute.set(true);
    gauge.onFix(speedFix(40));
    EXPECT_EQ(sounds_.warnings, 1) << "muted";
    EXPECT_TRUE(gauge.overWarned()) << "the edge is still taken";
    // A fix without flags knows no limit: it re-arms the warning.
    s.SpeedLimitsSoundMute.set(false);
    // The speed is set but no flag is, so the road's limit of 30 is not applied to this fix. The
    // gauge goes back to unwarned, and the same speed with its flags sounds a second time below.
    app::GpsFix bare;
    bare.speed = 40;
    gauge.onFix(bare);
    EXPECT_EQ(gauge.limitKmh(), SpeedGauge::kUnknownLimit);
    EXPECT_EQ(gauge.limitSignSize(), 0) << "no sign for an unknown limit";
    EXPECT_FALSE(gauge.overWarned());
    gauge.onFix(speedFix(40));
    EXPECT_EQ(sounds_.warnings, 2);
}

TEST_F(GaugesTest, TheSpeedGaugeShowsEachState) {
    settings::Settings& s = settings::Settings::instance();
    s.SpeedometerVisualOverspeed.set(5);
    struct Case {
        const char* look;
        app::GpsFix fix;
        bool tunnel;
        bool knownRoad;
        std::int32_t state;
        const char* value;
        bool sign;
    };
    // Only the speed flag is taken away; the number 70 stays. The gauge must show 0 and yet use
    // the 70 for the sign.
    app::GpsFix noSpeed = speedFix(70);
    noSpeed.flags = app::GpsFix::FIX_POSITION;
    const Case cases[] = {
        {"plain", speedFix(42), false, true, SpeedGauge::kShown, "42", false},
        {"notify", speedFix(51), false, true, SpeedGauge::kShown, "51", true},
        {"alert", speedFix(70), false, true, SpeedGauge::kShown, "70", true},
        // The fix's speed still decides the sign.
        {"no_speed", noSpeed, false, true, SpeedGauge::kNoSpeed, "0", true},
        {"tunnel", speedFix(70), true, true, SpeedGauge::kTunnel, "", true},
        {"no_limit", speedFix(70), false, false, SpeedGauge::kShown, "70", false},
    };
    // With this setting the sign appears only above the limit. The tolerance plays no part in
    // that: 51 is over 50 but still below the alert at 55, and the sign is already there.
    s.SpeedLimitAlertOn.set(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        application_->history.tunnel = c.tunnel;
        routes_->hasRoad = c.knownRoad;
        // The limit is filled in for the row without a road too. That row therefore shows that a
        // missing candidate decides, and not an empty limit.
        routes_->road.speedLimitKnown = true;
        routes_->road.speedLimit = 50;
        SpeedGauge gauge(nullptr);
        // Twice the background's width leaves room for the sign beside the value; the height of 0
        // is left for the gauge to fill in.
        gauge.setSize(ui::Size{gaugeImageSize(img::kMapSpeedgaugeBg).width * 2, 0});
        gauge.onFix(c.fix);
        EXPECT_EQ(gauge.gaugeState(), c.state);
        os::String value;
        os::String unit;
        gauge.valueTexts(value, unit);
        EXPECT_EQ(gaugeAscii(value), c.value);
        EXPECT_EQ(gauge.limitSignSize() > 0, c.sign);
        if (c.sign) {
            // The sign is a tenth taller than the gauge, rounded to the nearest pixel. A gauge 40
            // high gives 44 + 0.5, cut to 44.
            EXPECT_EQ(gauge.limitSignSize(), static_cast<std::int32_t>(gauge.height() * 1.1f + 0.5f));
            ui::Rect title;
            ui::Rect area;
            gauge.textAreas(title, area);
            // The sign's origin is relative to the gauge, while the text area is in the
            // coordinates of the page, so the gauge's own x has to be added before the two can be
            // compared.
            EXPECT_EQ(area.x1, gauge.x() + gauge.limitSignOrigin().x) << "the value ends at the sign";
        }
        EXPECT_TRUE(gauge.changed());
        EXPECT_GT(paintOnPage(gauge, (std::string("gauge_speed_") + c.look).c_str()), 0);
        EXPECT_FALSE(gauge.changed()) << "a paint remembers what it drew";
    }
    // With the alert setting on, the sign goes as the speed drops to the
    // limit; off, it shows whenever the road has one.
    application_->history.tunnel = false;
    roadLimit(50);
    SpeedGauge gauge(nullptr);
    gauge.onFix(speedFix(50));
    EXPECT_EQ(gauge.limitSignSize(), 0);
    // The setting is read whenever the sign size is asked for: the sign appears here without
    // another fix and without settingsChanged().
    s.SpeedLimitAlertOn.set(0);
    EXPECT_GT(gauge.limitSignSize(), 0);
    EXPECT_FALSE(gauge.droppable());
}

// --- Scale gauge ---------------------------------------------------------------------------------

TEST_F(GaugesTest, TheScaleBarRepaintsOnlyWhenTheLevelChanges) {
    render::MapViewport view;
    const os::SettingsUnitPreferences units;
    // The view needs its scale before the gauge is laid out, because the gauge's width is made
    // from the length of the view's scale bar.
    view.setScale(os::Point{800, 480}, units, nullptr, 10.0f);
    ScaleGauge gauge(nullptr, &view);
    gauge.layout();
    const graphics::Picture frame = gaugePicture(img::kMbScale);
    // Which branch applies depends on the skin. A frame that takes the caption makes the gauge
    // exactly as long as the bar plus the left margin, while an icon picture makes it at least
    // that long, with the label beside it.
    if (ui::takesCaption(frame)) {
        EXPECT_EQ(gauge.width(), view.scaleBarLength() + frame.left);
    } else {
        // A skin whose scale picture is an icon: the label goes beside it.
        EXPECT_GE(gauge.width(), view.scaleBarLength() + frame.left);
        EXPECT_GT(gauge.width(), gaugeImageSize(img::kMbScale).width + ui::kIconCaptionGap);
    }
    EXPECT_EQ(gauge.height(), gaugeNaturalSize(img::kMbScale).height);
    EXPECT_TRUE(gauge.scaleChanged());
    paintOnPage(gauge);
    const os::String label = gauge.drawnValue();
    EXPECT_FALSE(label.isEmpty());
    EXPECT_TRUE(gauge.drawnUnit().isEmpty());
    EXPECT_FALSE(gauge.changed());
    view.setCenter(nullptr, os::Point{1000, 1000});
    EXPECT_FALSE(gauge.changed()) << "a pan at the same level";
    view.setScale(os::Point{800, 480}, units, nullptr, 40.0f);
    // Makes sure that the second scale really falls on another level. If both gave the same one,
    // the check below would fail for a reason that has nothing to do with the gauge.
    ASSERT_NE(view.scaleLevel(), gauge.drawnLevel());
    EXPECT_TRUE(gauge.changed());
    paintOnPage(gauge);
    EXPECT_FALSE(gauge.drawnValue().equals(label));
}

// --- Text gauges and information bars --------------------------------------------------------------

class PlainTextGauge final : public TextGauge {
public:
    PlainTextGauge(std::int32_t width, std::int32_t height) : TextGauge(nullptr, width, height, 24, 26) {}
    void texts(os::String& v, os::String& u) override {
        v = value;
        u = unit;
    }
    os::String value;
    os::String unit;
};

// A missing width asks to fill the width and a missing height to fill the height. With both
// missing only the height flag is expected, so the two flags do not add up. Setting the same fixed
// size afterwards has to lead to the same flags as the constructor.
TEST_F(GaugesTest, ATextGaugeFillsTheDirectionsItHasNoSizeFor) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::int32_t flags;
    };
    const Case cases[] = {{0, 30, ui::Widget::kFillWidth},
                          {50, 0, ui::Widget::kFillHeight},
                          {0, 0, ui::Widget::kFillHeight},
                          {50, 30, 0}};
    for (const Case& c : cases) {
        PlainTextGauge gauge(c.width, c.height);
        EXPECT_EQ(gauge.getFlags(), c.flags);
        gauge.setFixedSize(c.width, c.height);
        EXPECT_EQ(gauge.getFlags(), c.flags);
    }
    PlainTextGauge gauge(80, 30);
    gauge.value = os::String(u"12");
    EXPECT_TRUE(gauge.changed());
    paintOnPage(gauge);
    EXPECT_FALSE(gauge.changed());
    gauge.unit = os::String(u"km");
    EXPECT_TRUE(gauge.changed()) << "the unit counts for a plain gauge";
}

class CannedInfoBar final : public InfoBarGauge {
public:
    CannedInfoBar() : InfoBarGauge(nullptr, img::kNpBottomInfoBarEdged) {}
    void texts(os::String& v, os::String& u) override {
        // Imitates a source that fails while its text is being asked for. The bar has to catch
        // this itself, since setHidden() is called from the test without any guard.
        if (fails) throw os::IOException(u"IO Exception");
        v = value;
        u = unit;
    }
    os::String value;
    os::String unit;
    bool fails = false;
};

TEST_F(GaugesTest, AnInfoBarStaysHiddenWhileItHasNoText) {
    CannedInfoBar bar;
    // A request to show is only a request: the bar looks at its text and stays hidden while that
    // is empty. It has to be asked again once a text is there, as the test does after setting the
    // street.
    bar.setHidden(false);
    EXPECT_TRUE(bar.isHidden());
    bar.fails = true;
    bar.setHidden(false);
    EXPECT_TRUE(bar.isHidden()) << "a text that cannot be told counts as empty";
    bar.fails = false;
    bar.value = os::String(u"Main Street");
    bar.setHidden(false);
    EXPECT_FALSE(bar.isHidden());
    bar.setSize(ui::Size{300, 0});
    EXPECT_TRUE(bar.changed());
    EXPECT_GT(paintOnPage(bar), 0);
    EXPECT_FALSE(bar.changed());
    bar.unit = os::String(u"x");
    EXPECT_FALSE(bar.changed()) << "a framed gauge compares its value only";
    // Going from a text to none is a change, because the old text has to be wiped. The empty paint
    // must then be remembered like any other, or the bar would ask for a repaint at every check.
    bar.value = os::String();
    EXPECT_TRUE(bar.changed());
    EXPECT_EQ(paintOnPage(bar), 0) << "an empty bar paints nothing";
    EXPECT_FALSE(bar.changed()) << "and does not ask for a repaint again";
    // Its default size is the framework's, not its frame's.
    EXPECT_EQ(bar.defaultSize(), ui::Widget(nullptr, 0).size());
    EXPECT_NE(bar.defaultSize(), bar.size());
}

// With a route the street name counts, and an empty one leads straight to the heading: the second
// row has a road and the lock, and still shows East. Without a route the road's name is used only
// when the lock is on and a road is found; otherwise the heading is named, such as 45 degrees as
// Northeast.
TEST_F(GaugesTest, TheBottomBarNamesTheStreetElseTheHeading) {
    struct Case {
        const char* what;
        bool route;
        const char16_t* street;
        std::int32_t lockOnRoad;
        bool road;
        float heading;
        const char* shown;
    };
    const Case cases[] = {
        {"route street", true, u"High Street", 0, true, 0, "High Street"},
        {"route without street", true, u"", 1, true, 90, "East"},
        {"locked road", false, u"High Street", 1, true, 0, "Mill Lane"},
        {"unlocked", false, u"", 0, true, 180, "South"},
        {"locked, no road", false, u"", 1, false, 45, "Northeast"},
    };
    // One bar serves all the rows, so a text kept from an earlier row would show up as a wrong
    // name here.
    BottomInfoBar bar(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        routes_->route = c.route;
        routes_->street = os::String(c.street);
        routes_->hasRoad = c.road;
        routes_->road.name = os::String(u"Mill Lane");
        settings::Settings::instance().LockOnRoad.set(c.lockOnRoad);
        application_->processor.heading = c.heading;
        EXPECT_EQ(gaugeAscii(bar.valueText()), c.shown);
    }
}

TEST_F(GaugesTest, TheStatusGaugeFollowsTheLongOperation) {
    StatusProgressGauge gauge(nullptr);
    gauge.beginStatus(os::String(u"Indexing maps..."), os::String(), os::StatusFlagsRef());
    EXPECT_TRUE(gauge.active());
    EXPECT_EQ(gauge.setProgress(40), 1);
    gauge.setSize(ui::Size{300, gauge.height()});
    EXPECT_TRUE(gauge.changed());
    EXPECT_GT(paintOnPage(gauge), 0);
    EXPECT_FALSE(gauge.changed());
    // A single step from 40 to 41 is enough for a repaint.
    gauge.setStatusValue(41, os::StatusFlagsRef());
    EXPECT_TRUE(gauge.changed());
    // Ending the operation also clears the progress and its text, so the next operation does not
    // start with the numbers of the last one.
    gauge.endStatus();
    EXPECT_FALSE(gauge.active());
    EXPECT_EQ(gauge.progress(), 0);
    EXPECT_TRUE(gauge.progressText().isEmpty());
}

// --- Status bar ----------------------------------------------------------------------------------

class SizedStatusItem final : public StatusButton {
public:
    SizedStatusItem(std::int32_t width, bool canDrop)
        : StatusButton(nullptr, img::kMbSoundOn, img::kMbSoundOnP), width_(width), canDrop_(canDrop) {}
    ui::Size imageSize() override { return ui::Size{width_, 20}; }
    bool droppable() const override { return canDrop_; }

private:
    std::int32_t width_;
    bool canDrop_;
};

// The cases give the room inside the frame, while fit() takes the width of the whole bar. Adding
// the frame's margins, read from the skin itself, keeps the numbers independent of the skin.
std::int32_t statusBarMargins() {
    const graphics::Picture frame =
        gaugePicture(img::kMbStatusBar, 400, gaugeNaturalSize(img::kMbStatusBar).height);
    return ui::Frame::horizontalMargins(frame, 0);
}

// Items go from the right until the sum fits. Four of 40 need 160 in a room of 100: the fourth
// goes (120), then the third (80), which fits. In the third case the last item may not be dropped,
// so the one before it goes instead. The leading widget is expected only in the rows where a
// single item is left.
TEST_F(GaugesTest, TheStatusBarDropsDroppableItemsFromTheRightUntilTheRestFits) {
    struct Item {
        std::int32_t width;
        bool droppable;
        bool hidden;
    };
    struct Case {
        const char* what;
        std::int32_t inner;
        std::vector<Item> items;
        std::vector<bool> shown;
        std::vector<std::int32_t> align;
        bool leadingShown;
    };
    const Case cases[] = {
        {"room to spare",
         400,
         {{40, true, false}, {40, true, false}, {40, true, false}},
         {true, true, true},
         {1, 0, 2},
         false},
        {"too many",
         100,
         {{40, true, false}, {40, false, false}, {40, true, false}, {40, true, false}},
         {true, true, false, false},
         {1, 2, 0, 0},
         false},
        {"a kept item is passed over",
         100,
         {{40, true, false}, {40, true, false}, {40, false, false}},
         {true, false, true},
         {1, 0, 0},
         false},
        {"one item, first of the row",
         100,
         {{40, true, false}, {40, true, true}},
         {true, false},
         {1, 0},
         true},
        {"one item, not first", 100, {{40, true, true}, {40, true, false}}, {false, true}, {0, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusBar bar(nullptr);
        std::vector<SizedStatusItem*> items;
        for (const Item& i : c.items) {
            items.push_back(new SizedStatusItem(i.width, i.droppable));
            bar.addItem(items.back());
            // Hidden by request, before any fit. Such an item must stay hidden and take no room,
            // which is what separates the last two rows from those where the fit drops something.
            items.back()->setHidden(i.hidden);
        }
        ASSERT_EQ(bar.itemCount(), c.items.size());
        bar.fit(c.inner + statusBarMargins());
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(!items[i]->isHidden(), c.shown[i]);
            EXPECT_EQ(items[i]->alignMode(), c.align[i]);
            ui::Widget* spacer = bar.spacerAfter(static_cast<std::uint32_t>(i));
            // Only items that the fit itself dropped are looked at; those hidden beforehand are
            // left out. The null check covers an item with no spacer behind it.
            if (!c.shown[i] && !c.items[i].hidden && spacer != nullptr) {
                EXPECT_TRUE(spacer->isHidden()) << "dropped with its spacer";
            }
        }
        EXPECT_EQ(!bar.leadingWidget()->isHidden(), c.leadingShown);
    }
}

TEST_F(GaugesTest, TheStatusBarPassesOverTheSpareControlsOfEmptySlots) {
    // The layer puts a spare control where a service has no button.
    StatusBar bar(nullptr);
    auto* a = new SizedStatusItem(40, true);
    auto* spare = new StatusButtonPlaceholder();
    auto* b = new SizedStatusItem(40, true);
    bar.addItem(a);
    bar.addItem(spare);
    bar.addItem(b);
    // Asks for everything to be shown; the spare control has to refuse on its own, since the bar
    // does not treat it differently here.
    bar.applyHidden(false);
    EXPECT_TRUE(spare->isHidden()) << "hidden whatever it is told";
    bar.fit(100 + statusBarMargins());
    EXPECT_FALSE(a->isHidden());
    EXPECT_FALSE(b->isHidden());
    EXPECT_EQ(a->alignMode(), StatusButton::kLeft);
    // The right-hand place goes to the last button that is shown, and the hidden spare between the
    // two does not disturb the alignment.
    EXPECT_EQ(b->alignMode(), StatusButton::kRight);
    EXPECT_FALSE(bar.spacerAfter(0)->isHidden()) << "between the two shown buttons";
    EXPECT_TRUE(bar.spacerAfter(1)->isHidden()) << "behind the hidden spare";
}

TEST_F(GaugesTest, TheStatusBarSpreadsItsItemsByTheStretchFactor) {
    // f = W / (S + W - W1); a division by zero is no stretch at all.
    EXPECT_FLOAT_EQ(statusBarStretch(20, 160, 140), 20.0f / 40.0f);
    EXPECT_FLOAT_EQ(statusBarStretch(0, 100, 0), 0.0f);
    EXPECT_FLOAT_EQ(statusBarStretch(10, 0, 10), 0.0f) << "not a usable float";
    StatusBar bar(nullptr);
    auto* a = new SizedStatusItem(40, true);
    auto* b = new SizedStatusItem(40, true);
    bar.addItem(a);
    bar.addItem(b);
    // Inner 100: W = 20, S = 60 + 60, f = 20 / (120 + 20 - 100) = 0.5.
    bar.fit(100 + statusBarMargins());
    EXPECT_FLOAT_EQ(a->stretch(), 0.5f);
    EXPECT_FLOAT_EQ(b->stretch(), 0.5f);
    // With 920 left over the formula alone would give 920 / (120 + 920 - 1000) = 23. The items are
    // expected to stop at 1, their full stretch.
    bar.fit(1000 + statusBarMargins());
    EXPECT_FLOAT_EQ(a->stretch(), 1.0f) << "room to spare";
}

// hideWhenEmpty() returns whether the bar's own visibility changed, and applyHidden() whether any
// item's did. The bar hides when no item is shown and comes back when one is, so the two calls
// belong together in this order: first the items, then the bar.
TEST_F(GaugesTest, TheStatusBarHidesWithItsItems) {
    StatusBar bar(nullptr);
    EXPECT_TRUE(bar.hideWhenEmpty()) << "no items";
    EXPECT_TRUE(bar.isHidden());
    auto* a = new SizedStatusItem(40, true);
    auto* b = new SizedStatusItem(40, true);
    auto* c = new SizedStatusItem(40, true);
    bar.addItem(a);
    bar.addItem(b);
    bar.addItem(c);
    EXPECT_FALSE(bar.applyHidden(false)) << "all shown already";
    EXPECT_TRUE(bar.applyHidden(true));
    EXPECT_TRUE(bar.spacerAfter(0)->isHidden());
    EXPECT_TRUE(bar.applyHidden(false));
    EXPECT_FALSE(bar.spacerAfter(0)->isHidden());
    EXPECT_FALSE(bar.spacerAfter(1)->isHidden());
    // True because the bar comes back: it was hidden above while it had no items, and adding them
    // did not show it by itself.
    EXPECT_TRUE(bar.hideWhenEmpty());
    EXPECT_FALSE(bar.isHidden());
    bar.applyHidden(true);
    EXPECT_TRUE(bar.hideWhenEmpty());
    EXPECT_TRUE(bar.isHidden());
}

// Three items of 40 in a room of 60: the third is dropped, leaving 80, then the second, leaving
// 40. The dropped list is kept in that order.
TEST_F(GaugesTest, WhatTheFitLeftOutStaysOutUntilAWiderFitSoTheBarSettles) {
    StatusBar bar(nullptr);
    std::vector<SizedStatusItem*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(new SizedStatusItem(40, true));
        bar.addItem(items.back());
    }
    bar.fit(60 + statusBarMargins());
    ASSERT_EQ(bar.dropped().size(), 2u);
    EXPECT_EQ(bar.dropped()[0], items[2]) << "from the right";
    // If this call showed the dropped items again, the next fit would hide them again, and the bar
    // would change at each update without end. The list of dropped items is what tells the two
    // reasons for hiding apart.
    EXPECT_FALSE(bar.applyHidden(false)) << "the next update changes nothing";
    EXPECT_TRUE(items[1]->isHidden());
    EXPECT_TRUE(bar.spacerAfter(0)->isHidden());
    EXPECT_FALSE(bar.hideWhenEmpty());
    bar.fit(200 + statusBarMargins());
    EXPECT_TRUE(bar.dropped().isEmpty()) << "a wider fit brings them back";
    for (const SizedStatusItem* item : items) EXPECT_FALSE(item->isHidden());
    EXPECT_FALSE(bar.applyHidden(false));
    // Narrow again, so that there are dropped items when the request to hide arrives. The request
    // takes them over and empties the list, and the later request to show therefore brings back
    // all three, with no wider fit in between.
    bar.fit(60 + statusBarMargins());
    EXPECT_TRUE(bar.applyHidden(true));
    EXPECT_TRUE(bar.dropped().isEmpty()) << "hidden by request, no longer the fit's";
    EXPECT_TRUE(bar.applyHidden(false));
    for (const SizedStatusItem* item : items) EXPECT_FALSE(item->isHidden());
}

TEST_F(GaugesTest, TheStatusBarIsSavedForALook) {
    StatusBar bar(nullptr);
    bar.addItem(new StatusButton(nullptr, img::kMbSoundOn, img::kMbSoundOnP));
    bar.addItem(new StatusButton(nullptr, img::kMbSatellitesConnected, img::kMbSatellitesConnectedP));
    bar.addItem(new StatusButton(nullptr, img::kMbBattery75, img::kMbBattery75P));
    bar.applyHidden(false);
    // The frame's natural height with a width of 360. The page is exactly as large as the bar,
    // without the margin that paintOnPage() adds, because the bar is not moved from its origin.
    bar.setSize(ui::Size{360, gaugeNaturalSize(img::kMbStatusBar).height});
    graphics::Painter page(graphics::Argb32, bar.width(), bar.height());
    page.fillRect({0, 0, page.width(), page.height()}, kGaugeBlank);
    graphics::PainterCanvas canvas(&page);
    bar.draw(canvas);
    graphics::testing::saveForLooking(page, "gauge_status_bar");
    EXPECT_GT(pixelsOtherThan(page, {0, 0, page.width(), page.height()}, kGaugeBlank), 0);
}

// --- Lanes gauge and rotate strip -----------------------------------------------------------------

TEST_F(GaugesTest, LaneProgressRunsFromTheAnnouncementToTheLanes) {
    struct Case {
        float announce;
        float remaining;
        float progress;
    };
    const Case cases[] = {{0, 50, 0},    {200, 200, 0}, {200, 50, 75},
                          {200, 0, 100}, {200, 250, 0}, {200, -10, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        EXPECT_FLOAT_EQ(app::laneProgress(gaugeLanes({}, c.announce, c.remaining)), c.progress);
    }
    // The first byte says where the lane leads and the second which of those directions the route
    // takes. 0x28 is left and straight together, 0x08 straight alone, and the last argument picks
    // the picture with the route's arrow.
    EXPECT_EQ(gaugeAscii(app::laneImageName({0x28, 0x08}, false)), "mb_lanes_leftstraight.png");
    EXPECT_EQ(gaugeAscii(app::laneImageName({0x28, 0x08}, true)), "mb_lanes_leftstraight_ourstraight.png");
    EXPECT_NE(app::laneImageNumber({0x28, 0x08}, false), app::laneImageNumber({0x28, 0x08}, true));
}

TEST_F(GaugesTest, TheLanesGaugeTakesNewPicturesOnly) {
    LanesGauge gauge(nullptr);
    EXPECT_FALSE(gauge.hasLanes());
    const app::RouteLanes lanes = gaugeLanes({{0x20, 0x00}, {0x08, 0x08}, {0x0A, 0x02}}, 200, 100);
    gauge.setLanes(lanes);
    EXPECT_TRUE(gauge.hasLanes());
    ASSERT_EQ(gauge.laneImages().size(), 3u);
    EXPECT_EQ(gauge.highlightImages()[0].kind, 0) << "a lane the route does not take";
    EXPECT_NE(gauge.highlightImages()[1].kind, 0);
    EXPECT_NE(gauge.highlightImages()[2].kind, 0);
    EXPECT_FLOAT_EQ(gauge.progress(), 50.0f);
    EXPECT_TRUE(gauge.isDirty());
    // Clears the dirty mark. The assertion after it matters: if the mark stayed set, the checks on
    // the next setLanes() calls could not tell anything.
    renderOnPage(gauge);
    ASSERT_FALSE(gauge.isDirty());
    // Only the remaining distance differs, so the progress goes to (200 - 20) / 200, or 90
    // percent, while the pictures stay as they are. The gauge must not mark itself dirty for every
    // metre driven.
    gauge.setLanes(gaugeLanes({{0x20, 0x00}, {0x08, 0x08}, {0x0A, 0x02}}, 200, 20));
    EXPECT_FALSE(gauge.isDirty()) << "the same lanes, only further on";
    EXPECT_FLOAT_EQ(gauge.progress(), 90.0f);
    // The second lane still leads straight on, but the route no longer takes it. A comparison of
    // the lanes' own directions alone would miss this.
    gauge.setLanes(gaugeLanes({{0x20, 0x00}, {0x08, 0x00}, {0x0A, 0x02}}, 200, 20));
    EXPECT_TRUE(gauge.isDirty()) << "another highlight";
    gauge.setLanes(app::RouteLanes());
    EXPECT_FALSE(gauge.hasLanes());
}

TEST_F(GaugesTest, TheLaneStripSitsOnTheAnchorWithinTheGauge) {
    const std::int32_t left = gaugeImageSize(img::kMbLanesBgLeft).width;
    const std::int32_t centre = gaugeImageSize(img::kMbLanesBgCenter).width;
    const std::int32_t right = gaugeImageSize(img::kMbLanesBgRight).width;
    // With a centre picture of no width the strip would have the same width for any number of
    // lanes, and the placements below would be tested on nothing.
    ASSERT_GT(centre, 0);
    struct Case {
        const char* what;
        std::int32_t lanes;
        std::int32_t gaugeWidth;
        std::int32_t anchor;
        std::int32_t stripLeft;  // -1: centred on the anchor
    };
    // The two outer lanes use the end pictures and the others the centre one, so four lanes are
    // left + 2 * centre + right. The gauge starts at 100 in the table, and the anchor is in page
    // coordinates too: 400 means 400 and not 100 + 400.
    const std::int32_t four = left + 2 * centre + right;
    const Case cases[] = {
        {"middle", 4, 1000, -1, 100 + 500 - four / 2},
        {"anchor", 4, 1000, 400, 400 - four / 2},
        {"anchor left of the gauge", 4, 1000, 50, 100},
        {"anchor right of the gauge", 4, 1000, 1200, 100 + 1000 - four},
        {"wider than the gauge", 4, four - 10, -1, 100 - 10},
        {"one lane", 1, 1000, -1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LanesGauge gauge(nullptr);
        app::RouteLanes lanes;
        // Only the number of lanes matters for the placement, so the descriptors stay at their
        // defaults.
        lanes.laneCount = static_cast<std::uint8_t>(c.lanes);
        gauge.setLanes(lanes);
        gauge.setPosition(os::Point{100, 0});
        gauge.setSize(ui::Size{c.gaugeWidth, 10});
        gauge.setAnchorX(c.anchor);
        std::int32_t x = 0;
        std::int32_t width = 0;
        // The strip is centred on the anchor and then held within the gauge, 100 to 1100 here.
        // When it is 10 pixels too wide, the right edges are lined up and the excess sticks out on
        // the left, at 90. Fewer than two lanes give a width of 0 at the gauge's left edge.
        gauge.stripPlace(x, width);
        EXPECT_EQ(x, c.stripLeft);
        EXPECT_EQ(width, c.lanes < 2 ? 0 : left + centre * (c.lanes - 2) + right);
    }
    EXPECT_EQ(LanesGauge(nullptr).getFlags(), ui::Widget::kFillWidth);
}

TEST_F(GaugesTest, TheLanesGaugeDrawsItsStripAndProgress) {
    LanesGauge gauge(nullptr);
    gauge.setSize(ui::Size{300, 0});
    // The height left at 0 is made up of the lane strip and the progress bar together.
    EXPECT_EQ(gauge.height(), gaugeImageSize(img::kMbLanesBgCenter).height +
                                  gaugeNaturalSize(img::kMbLanesProgressBg).height);
    gauge.setLanes(gaugeLanes({{0x08, 0x00}}, 100, 50));
    EXPECT_EQ(paintOnPage(gauge), 0) << "one lane draws nothing";
    // The strip and the bar show, each lane with its picture and the
    // route's arrows over it; the fill grows with the progress.
    const std::vector<std::uint32_t> empty = lanesPage(gauge, 100, nullptr);
    const std::vector<std::uint32_t> half = lanesPage(gauge, 50, "gauge_lanes");
    const std::vector<std::uint32_t> full = lanesPage(gauge, 0, nullptr);
    std::int32_t emptyToHalf = 0;
    std::int32_t halfToFull = 0;
    for (std::size_t i = 0; i < empty.size(); ++i) {
        emptyToHalf += empty[i] != half[i];
        halfToFull += half[i] != full[i];
    }
    EXPECT_GT(emptyToHalf, 0);
    EXPECT_GT(halfToFull, 0);
    // Some of the page stays blank and some does not. The first check shows that the gauge does
    // not cover its whole page, the second that it paints something even before any progress.
    EXPECT_GT(std::count(empty.begin(), empty.end(), kGaugeBlank), 0);
    EXPECT_LT(std::count(empty.begin(), empty.end(), kGaugeBlank), static_cast<std::ptrdiff_t>(empty.size()))
        << "the strip shows with the progress at 0";

    // The default skin has a picture for every lane and for the arrows the
    // route takes, found by number.
    ASSERT_EQ(gauge.laneImages().size(), 3u);
    for (std::size_t i = 0; i < gauge.laneImages().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(gaugeImageSize(gauge.laneImages()[i]).width, 0);
        // A lane that the route does not take has no highlight picture, and asking for its width
        // would fail the test wrongly.
        if (gauge.highlightImages()[i].kind != 0) {
            EXPECT_GT(gaugeImageSize(gauge.highlightImages()[i]).width, 0);
        }
    }
    // The same lanes without a route: the no-route pictures, no highlight.
    gauge.setLanes(gaugeLanes({{0x20, 0x80}, {0x08, 0x80}, {0x0A, 0x80}}, 100, 50));
    graphics::Painter page(graphics::Argb32, gauge.width() + 8, gauge.height() + 8);
    page.fillRect({0, 0, page.width(), page.height()}, kGaugeBlank);
    graphics::PainterCanvas canvas(&page);
    gauge.setPosition(os::Point{4, 4});
    gauge.paint(canvas);
    graphics::testing::saveForLooking(page, "gauge_lanes_off_route");
    std::int32_t highlight = 0;
    // The page has the size and the gauge the position used by lanesPage(), which makes its
    // row-by-row index valid here.
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x)
            highlight += *page.target->pixel32(x, y) != half[static_cast<std::size_t>(y * page.width() + x)];
    EXPECT_GT(highlight, 0);
}

// A junction of four lanes as the lane guidance describes it from the roads
// each lane leads into: a left turn, straight on, and a slip road off to the
// right; the route goes straight on.
TEST_F(GaugesTest, TheLanesGaugeShowsAJunctionAsTheLaneGuidanceDescribesIt) {
    // Road numbers only have to differ from each other; they link a lane's directions to the road
    // that the route follows.
    enum : std::uint32_t { kLeftRoad = 11, kAheadRoad, kSlipRoad };
    guidance::LaneInfo info;
    // Lane, road and the angle of that road from the direction of travel, negative to the left.
    // -88 is read as a left turn, 4 as straight on and 30 as keeping right. Lanes 1 and 3 are
    // entered twice because they lead into two roads.
    info.addLaneRoad(0, kLeftRoad, -88);
    info.addLaneRoad(1, kLeftRoad, -88);
    info.addLaneRoad(1, kAheadRoad, 4);
    info.addLaneRoad(2, kAheadRoad, 4);
    info.addLaneRoad(3, kAheadRoad, 4);
    info.addLaneRoad(3, kSlipRoad, 30);
    info.laneCount = 4;
    // The route's road has to be marked before the descriptors are computed, since the second half
    // of each descriptor is taken from it. Lane 0 does not reach that road and ends up without a
    // highlight.
    info.markRouteRoad(kAheadRoad);
    info.compute(false);
    using D = app::LaneDescriptor;
    EXPECT_EQ(info.lanes[0], (D{D::kLeft, 0}));
    EXPECT_EQ(info.lanes[1], (D{D::kLeft | D::kStraight, D::kStraight}));
    EXPECT_EQ(info.lanes[2], (D{D::kStraight, D::kStraight}));
    EXPECT_EQ(info.lanes[3], (D{D::kStraight | D::kKeepRight, D::kStraight}));
    os::Vector<guidance::LanePathPoint> approach;
    approach.pushBack({0, 0, 300});
    approach.pushBack({0, 8000, 150});
    approach.pushBack({0, 16000, 0});
    info.setPath(approach);
    // The third number of each path point is the distance left. At 4000 the position is halfway
    // between the points with 300 and 150, so about 225 is left, and (300 - 225) / 300 is 25
    // percent. The bounds of 20 and 30 leave room for inexact arithmetic.
    info.updateRemaining(os::Point{0, 4000}, os::Point{0, 8000});
    ASSERT_GT(info.progressPercent(), 20);
    ASSERT_LT(info.progressPercent(), 30);

    LanesGauge gauge(nullptr);
    gauge.setSize(ui::Size{320, 0});
    gauge.setLanes(info);
    // The gauge must not work the progress out differently from the guidance, or the bar and the
    // lane data would drift apart.
    EXPECT_FLOAT_EQ(gauge.progress(), info.progressPercent());
    ASSERT_EQ(gauge.laneImages().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(gaugeImageSize(gauge.laneImages()[i]).width, 0);
        EXPECT_EQ(gauge.highlightImages()[i].kind != 0, i > 0);
        if (i > 0) {
            EXPECT_GT(gaugeImageSize(gauge.highlightImages()[i]).width, 0);
        }
    }
    graphics::Painter page(graphics::Argb32, gauge.width() + 8, gauge.height() + 8);
    page.fillRect({0, 0, page.width(), page.height()}, kGaugeBlank);
    graphics::PainterCanvas canvas(&page);
    gauge.setPosition(os::Point{4, 4});
    gauge.paint(canvas);
    graphics::testing::saveForLooking(page, "gauge_lanes_junction");
    EXPECT_GT(pixelsOtherThan(page, {0, 0, page.width(), page.height()}, kGaugeBlank), 0);
}

// The compass angle is the view's rotation with its sign turned, brought into 0 to 359. 45 becomes
// -45 and so 315; -450 becomes 450, which is 90 after a full turn is taken off. 360 must give 0
// and not 360.
TEST_F(GaugesTest, TheRotateStripTurnsTheViewIntoACompassAngle) {
    render::MapViewport view;
    RotateControl strip(nullptr, view);
    struct Case {
        std::int32_t rotation;
        std::int32_t angle;
    };
    for (const Case& c : {Case{-90, 90}, Case{0, 0}, Case{360, 0}, Case{45, 315}, Case{-450, 90}}) {
        SCOPED_TRACE(c.rotation);
        view.setRotation(c.rotation);
        EXPECT_EQ(strip.angle(), c.angle);
    }
    strip.setSize(gaugeNaturalSize(img::kMbRotateBg));
    view.setRotation(-30);
    EXPECT_TRUE(strip.changed());
    paintOnPage(strip);
    EXPECT_EQ(strip.drawnAngle(), 30);
    EXPECT_FALSE(strip.changed());
    // One degree is enough for a repaint.
    view.setRotation(-31);
    EXPECT_TRUE(strip.changed());
    // The tape moves under the frame with the angle.
    auto tape = [&](std::int32_t rotation) {
        view.setRotation(rotation);
        graphics::Painter page(graphics::Argb32, strip.width(), strip.height());
        page.fillRect({0, 0, page.width(), page.height()}, kGaugeBlank);
        graphics::PainterCanvas canvas(&page);
        // The earlier paintOnPage() moved the strip to (4, 4), and this page has no margin, so the
        // strip goes back to the corner. Size and position are the same for each call, which makes
        // the pixel lists comparable.
        strip.setPosition(os::Point{0, 0});
        strip.paint(canvas);
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = 0; y < page.height(); ++y)
            for (std::int32_t x = 0; x < page.width(); ++x) pixels.push_back(*page.target->pixel32(x, y));
        return pixels;
    };
    EXPECT_NE(tape(0), tape(-90));
    EXPECT_EQ(tape(0), tape(-360)) << "a full turn shows the same tape";
}

// --- Signposts -----------------------------------------------------------------------------------

TEST_F(GaugesTest, SignpostsTakeTheirPlateAndIcon) {
    struct Case {
        std::int32_t colour;
        std::uint16_t code;
        const char* plate;
        const char* icon;
    };
    const Case cases[] = {
        {0, 0x2B01, "signpost_bg_green.png", "signpost_hotel.png"},
        {5, 0x2B01, "signpost_bg_white.png", "signpost_hotel_black.png"},
        {5, 0x3002, "signpost_bg_white.png", "signpost_hospital.png"},
        {5, 0x4B00, "signpost_bg_white.png", "signpost_first-aid_post.png"},
        {6, 0xF006, "signpost_bg_grey.png", "signpost_railway_station.png"},
        {9, 0x5905, "signpost_bg_blue.png", "signpost_airport.png"},
        {-1, 0x1234, "signpost_bg_blue.png", "none"},
        {4, 0xF701, "signpost_bg_yellow.png", "signpost_fair.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SignpostBar bar(nullptr);
        SignpostRecord record;
        record.colour = c.colour;
        record.code = c.code;
        record.text = os::String(u"A1");
        bar.setRecord(record);
        EXPECT_EQ(gaugeImageName(signpostPlate(c.colour)), c.plate);
        EXPECT_EQ(bar.size(), gaugeImageSize(signpostPlate(c.colour))) << "the plate at its natural size";
        const ImageSpec& icon = bar.icon();
        EXPECT_EQ(ImageSpec::equals(icon, ImageSpec::noImage()) ? std::string("none") : gaugeImageName(icon),
                  c.icon);
    }
}

TEST_F(GaugesTest, TheSignpostTextJoinsTheNamesTextAndDistance) {
    SignpostBar bar(nullptr);
    bar.setHidden(false);
    EXPECT_TRUE(bar.isHidden()) << "no content";
    EXPECT_EQ(bar.contentSize(), ui::Size{});
    os::Vector<os::String> names;
    names.pushBack(os::String(u"Hamburg"));
    names.pushBack(os::String());
    names.pushBack(os::String(u"Bremen"));
    // Each name that is not empty is put behind a 0x05 mark, the first one included. The empty
    // name in the middle adds neither text nor mark.
    bar.setNames(names);
    // The literal is split on purpose. A hex escape takes in every hex digit that follows, and the
    // B of Bremen is one, so in one piece the mark would become another character. The H of
    // Hamburg is not a hex digit and can follow directly.
    EXPECT_EQ(bar.joinedNames(), os::String(u"\x0005Hamburg\x0005"
                                            u"Bremen"));
    SignpostRecord record;
    record.text = os::String(u"A1");
    record.distance = 500;
    record.code = 0x4400;
    bar.setRecord(record);
    // The leading space separates the text from the names in front of it. After the reset further
    // down the names are gone, and the same record gives its text without the space.
    EXPECT_EQ(gaugeAscii(bar.composedText()), " A1 500 m");
    bar.setHidden(false);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.contentSize(), bar.size());
    EXPECT_TRUE(bar.changed());
    bar.setSize(ui::Size{240, bar.height()});
    EXPECT_GT(paintOnPage(bar, "gauge_signpost"), 0);
    EXPECT_FALSE(bar.changed());
    // What was painted last is still on the screen after a reset, so an emptied plate has to
    // report a change to be wiped.
    bar.reset();
    EXPECT_FALSE(bar.hasContent());
    EXPECT_TRUE(bar.changed());
    record.distance = 0;
    bar.setRecord(record);
    EXPECT_EQ(gaugeAscii(bar.composedText()), "A1") << "without names and distance";
}

TEST_F(GaugesTest, SignpostsRankByKindThenDistanceWithoutDistanceLast) {
    auto sign = [](std::uint16_t code, std::uint16_t distance, const char16_t* text) {
        SignpostRecord r;
        r.code = code;
        r.distance = distance;
        r.text = os::String(text);
        return r;
    };
    // The records are pushed in a mixed order, so neither the kind nor the distance is sorted
    // beforehand. Two of them have the same kind and no distance, which shows that equal signs
    // keep the order in which they came.
    os::Vector<SignpostRecord> records;
    records.pushBack(sign(0x4E00, 100, u"toilet"));
    records.pushBack(sign(0x5905, 0, u"airport, no distance"));
    records.pushBack(sign(0x5905, 900, u"airport far"));
    records.pushBack(sign(0x1234, 10, u"unranked"));
    records.pushBack(sign(0x5905, 300, u"airport near"));
    records.pushBack(sign(0x0000, 50, u"plain"));
    records.pushBack(sign(0x2000, 0, u"first kind"));
    records.pushBack(sign(0x5905, 0, u"airport, no distance 2"));
    sortSignposts(records);
    // The kind decides first: the sign of the first kind leads although it has no distance, and
    // the unranked one is last although it is 10 away. Within the airports 300 comes before 900,
    // and a distance of 0 means unknown and goes behind both.
    const char* expected[] = {"first kind",
                              "plain",
                              "airport near",
                              "airport far",
                              "airport, no distance",
                              "airport, no distance 2",
                              "toilet",
                              "unranked"};
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::uint32_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(gaugeAscii(records[i].text), expected[i]) << i;

    // A strict weak order over every triple (the ranking used to call any two
    // signs with a distance 0 equal, which is not transitive).
    for (const SignpostRecord& a : records) {
        EXPECT_FALSE(signpostBefore(a, a));
        for (const SignpostRecord& b : records) {
            if (signpostBefore(a, b)) {
                EXPECT_FALSE(signpostBefore(b, a));
            }
            for (const SignpostRecord& c : records) {
                // Two signs are equal when neither comes before the other. That equality has to
                // carry over from a to c as well; standard sorts require this of a comparison and
                // have undefined behaviour without it.
                const bool abEqual = !signpostBefore(a, b) && !signpostBefore(b, a);
                const bool bcEqual = !signpostBefore(b, c) && !signpostBefore(c, b);
                if (abEqual && bcEqual) {
                    EXPECT_TRUE(!signpostBefore(a, c) && !signpostBefore(c, a));
                }
                if (signpostBefore(a, b) && signpostBefore(b, c)) {
                    EXPECT_TRUE(signpostBefore(a, c));
                }
            }
        }
    }
    // A smaller rank sorts first. A code that is not in the ranking gets 18, behind the ranks 15
    // and 17 of these known ones.
    EXPECT_EQ(signpostRank(0xF701), 17);
    EXPECT_EQ(signpostRank(0x2900), 15);
    EXPECT_EQ(signpostRank(0xBEEF), 18);
}

TEST_F(GaugesTest, TheTopBarFillsItselfFromTheRoutesSignsAndLetsThemExpire) {
    auto signpost = [](std::uint16_t code, std::uint16_t distance, const char16_t* text) {
        app::RouteSignpost s;
        s.code = code;
        s.distance = distance;
        s.text = os::String(text);
        return s;
    };
    routes_->sign.names.pushBack(os::String(u"Lyon"));
    routes_->sign.names.pushBack(os::String());
    routes_->sign.names.pushBack(os::String(u"Nice"));
    // The restaurant ranks below the airport, the unranked kind last.
    routes_->sign.signposts.pushBack(signpost(0x4500, 800, u"R"));
    routes_->sign.signposts.pushBack(signpost(0x1234, 100, u"X"));
    routes_->sign.signposts.pushBack(signpost(0x5905, 0, u"Airport"));
    routes_->sign.exitText = os::String(u"12");
    routes_->sign.exitOnLeft = true;
    routes_->route = true;
    // The position is 1100 - 1000 = 100 into the item, well within the 300 for which its signposts
    // are shown.
    routes_->itemIndex = 4;
    routes_->travelled = 1100;
    routes_->itemStart = 1000;

    TopInfoBar bar(nullptr);
    ASSERT_EQ(routes_->listeners.size(), 1u) << "a route listener while it lives";
    // The bar is driven through the listener interface, so this also checks that it fills itself
    // when a route changes, without a call to refresh().
    routes_->listeners[0]->onRouteChanged();
    const SignpostBar& plate = bar.signposts();
    EXPECT_EQ(plate.record().code, 0x5905);
    // The empty name between the two cities is left out here as well.
    EXPECT_EQ(gaugeAscii(plate.joinedNames()), "\x05Lyon\x05Nice");
    EXPECT_EQ(gaugeAscii(plate.composedText()), " Airport") << "after the names, without a distance";
    EXPECT_FALSE(plate.isHidden());
    EXPECT_FALSE(bar.isHidden()) << "shown with its signposts";
    EXPECT_EQ(gaugeAscii(bar.exitPlate().text()), "12");
    EXPECT_TRUE(bar.exitPlate().onLeft());
    EXPECT_FALSE(bar.exitPlate().isHidden());

    // Refilled on every update: the composed text does not grow.
    bar.onFix(app::GpsFix());
    EXPECT_EQ(gaugeAscii(plate.composedText()), " Airport");

    // Past the reach of the item the signposts go, and stay gone on the same
    // item; the next item brings them back.
    routes_->travelled = 1301;
    bar.refresh();
    EXPECT_TRUE(plate.isHidden());
    routes_->travelled = 1200;
    bar.refresh();
    EXPECT_TRUE(plate.isHidden()) << "the same item";
    // Only the index changes. The new item clears the expiry, and with 200 travelled since the
    // start the signposts are within reach.
    routes_->itemIndex = 5;
    bar.refresh();
    EXPECT_FALSE(plate.isHidden());

    // Without a route nothing is left on it.
    routes_->route = false;
    routes_->listeners[0]->onRouteCleared(false);
    EXPECT_TRUE(plate.isHidden());
    EXPECT_FALSE(plate.hasContent());
    EXPECT_TRUE(bar.exitPlate().isHidden());
    bar.setHidden(false);
    EXPECT_TRUE(bar.isHidden()) << "nothing to show";
}

TEST_F(GaugesTest, TheTopBarLeavesTheRouteListenersAsItGoes) {
    { TopInfoBar bar(nullptr); }
    EXPECT_TRUE(routes_->listeners.empty());
}

TEST_F(GaugesTest, TheExitPlateAndTheTopBarShowWhatTheyHold) {
    TopInfoBar bar(nullptr);
    HighwayExitSign& exit = bar.exitPlate();
    EXPECT_TRUE(exit.isHidden());
    EXPECT_EQ(exit.textInset(), 0);
    // setText() returns whether the text changed and settles the visibility along with it: a text
    // shows the plate and an empty one hides it, with no call to setHidden().
    EXPECT_TRUE(exit.setText(os::String(u"Exit 12")));
    EXPECT_FALSE(exit.setText(os::String(u"Exit 12"))) << "the same text";
    EXPECT_FALSE(exit.isHidden());
    exit.setSide(true);
    EXPECT_EQ(gaugeImageName(exit.plateImage()), "highway_exit_left.png");
    bar.setPosition(os::Point{10, 20});
    bar.setSize(ui::Size{400, bar.height()});
    // Children are placed in the coordinates of the page, so the plate's x equals that of the bar,
    // 10, and not 0.
    EXPECT_EQ(exit.x(), 10) << "the left plate at the bar's left end";
    exit.setSide(false);
    // Changing the side does not move the plate by itself in this test; the layout puts it at the
    // other end.
    bar.layout();
    EXPECT_EQ(exit.x() + exit.width(), 10 + bar.width()) << "the right plate at its right end";
    EXPECT_TRUE(exit.setText(os::String()));
    EXPECT_TRUE(exit.isHidden());

    bar.setHidden(false);
    EXPECT_TRUE(bar.isHidden()) << "nothing to show";
    exit.setText(os::String(u"Exit 3"));
    bar.setHidden(false);
    EXPECT_FALSE(bar.isHidden()) << "the exit plate alone";
    EXPECT_GE(bar.minimumWidth(), exit.width());

    SignpostRecord record;
    record.text = os::String(u"A7");
    bar.signposts().setRecord(record);
    bar.signposts().setHidden(false);
    struct Case {
        std::uint32_t travelled;
        std::uint32_t start;
        bool shown;
    };
    for (const Case& c : {Case{1000, 1000, true}, Case{1300, 1000, true}, Case{1301, 1000, false}}) {
        SCOPED_TRACE(c.travelled);
        // expireSignposts() only hides, so the plate has to be shown again before each case, or
        // every row after a hidden one would fail.
        bar.signposts().setHidden(false);
        bar.expireSignposts(true, c.travelled, c.start);
        EXPECT_EQ(!bar.signposts().isHidden(), c.shown);
    }
    bar.signposts().setHidden(false);
    // 999 - 1000 wraps around to 4294967295, far beyond 300, so a position before the item's start
    // counts as expired.
    bar.expireSignposts(true, 999, 1000);
    EXPECT_TRUE(bar.signposts().isHidden()) << "before the item's start, compared unsigned";
    // The bar remembers the last index it was given. The first call reports a move because no such
    // index was known, the second does not, and a different index does again.
    EXPECT_TRUE(bar.routeItemMoved(4));
    EXPECT_FALSE(bar.routeItemMoved(4));
    EXPECT_TRUE(bar.routeItemMoved(5));
}

}  // namespace
}  // namespace screens
