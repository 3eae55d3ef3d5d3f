// The route status panel and its progress bar in the default skin, over
// routes of the test's own: the via marks in ten-thousandths from the
// finish, the segments' styles by traffic level with the route line's
// styles where the skin lacks the bar's, the bar's arithmetic (the arrow,
// the via points, the pieces and joints), the pages and titles, the stop and
// create buttons, and the listeners.  The route page with traffic colours is
// a golden (route_status_traffic.png) and goes to look/, the whole panel too.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "guidance/route/RoutePoint.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "screens/testing/RouteLineFakes.h"
#include "screens/testing/SettingsSkinLook.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/BoxLayout.h"

namespace screens {
namespace {

using Piece = RouteProgressBar::Piece;
using Segment = RouteProgressBar::Segment;
using testing::FakeActiveRoute;
using testing::FakeJams;
using testing::RunLeg;

// The alpha byte is FF, so the ground is opaque. Both pictures start from it, and a pixel the
// panel leaves unpainted has a known colour in the golden comparison.
constexpr graphics::Color kBlank = 0xFF203040u;

// Styles of a skin that has the bar's own styles, or not; pieces drawn in a
// colour per style, joints split between their two.
class TestBarStyles final : public RouteProgressBar::Styles {
public:
    // With own off, types from 300 up are reported missing, which makes the bar fall back: 321
    // becomes 273, while 273 itself still passes as below 300.
    bool hasStyle(std::int16_t type) const override { return own || type < 300; }
    std::int32_t scaleByte() const override { return 1; }
    void drawPiece(graphics::Canvas& canvas, const Piece& piece, const ui::Rect& rect, std::int32_t border,
                   bool first, bool last) override {
        // Joints count as well as plain pieces, so two segments and the joint between them add 3.
        ++drawn;
        canvas.fillRect(rect, graphics::color::make(16, 16, 16));
        // The border is left out on sides where another piece follows or precedes, so neighbours
        // meet without a dark seam. The top and bottom edges keep it in every piece.
        ui::Rect inner(rect.x0 + (first ? border : 0), rect.y0 + border, rect.x1 - (last ? border : 0),
                       rect.y1 - border);
        if (!piece.joint) {
            canvas.fillRect(inner, colourOf(piece.style));
            return;
        }
        // A joint from 110 to 116 that is neither first nor last splits at 113: the left half
        // takes the piece's own style and the right half the style that follows.
        const std::int32_t middle = (inner.x0 + inner.x1) / 2;
        canvas.fillRect(ui::Rect(inner.x0, inner.y0, middle, inner.y1), colourOf(piece.style));
        canvas.fillRect(ui::Rect(middle, inner.y0, inner.x1, inner.y1), colourOf(piece.nextStyle));
    }
    static graphics::Color colourOf(std::int16_t style) {
        switch (style) {
        case 325:
            return graphics::color::make(48, 176, 64);
        case 326:
            return graphics::color::make(160, 192, 64);
        case 327:
            return graphics::color::make(224, 160, 32);
        case 328:
            return graphics::color::make(208, 32, 32);
        case 329:
            return graphics::color::make(128, 16, 16);
        // Style 321 and the route line's fallback styles all end here in one blue. The tests of
        // the fallbacks therefore compare style numbers, not colours.
        default:
            return graphics::color::make(48, 112, 224);
        }
    }

    bool own = true;
    int drawn = 0;
};

class RecordedCommands final : public RouteStatusPanel::Commands {
public:
    // The command is noted and not carried out, so a test can tell what the panel dispatched here
    // from what it attached to the click event.
    void dispatchApplicationCommand(std::int32_t command) override { commands.push_back(command); }
    std::vector<std::int32_t> commands;
};

std::vector<std::int32_t> commandsOf(const ui::UIEvent& event) {
    std::vector<std::int32_t> out;
    // The ids are copied out in the event's order; the commands themselves stay with the event.
    for (const ui::Command* command : event.commands) out.push_back(command->id);
    return out;
}

class RouteStatusPanelTest : public testing::SettingsSkinLook {
protected:
    RouteStatusPanelTest() : SettingsSkinLook(800, 480) {}
    void SetUp() override {
        SettingsSkinLook::SetUp();
        // The bar's styles are installed for the whole class, not for one bar, so this has to
        // happen before a test builds a bar or a panel.
        RouteProgressBar::installStyles(&styles);
    }
    void TearDown() override {
        // The installed pointer leads to a member of this fixture. It is withdrawn here, while
        // that member still exists, so the next test cannot draw through a dangling pointer.
        RouteProgressBar::installStyles(nullptr);
        SettingsSkinLook::TearDown();
    }

    // A route of L metres with R left and targets at those distances from
    // the finish.
    RunLeg& routeOf(std::uint32_t length, std::uint32_t remaining, std::vector<std::int32_t> distances) {
        // Legs are appended to those already in the plan, so a test that wants a second route
        // clears the plan first. At least one distance is needed, because the first leg is
        // returned by reference.
        route.length = length;
        route.remaining = remaining;
        RunLeg* first = nullptr;
        for (std::int32_t d : distances) {
            auto leg = std::make_unique<RunLeg>();
            leg->ahead({{0, 0, 0}, {100, 0, 0}});
            // The reference is taken before the unique_ptr is moved away. Moving the pointer does
            // not move the leg, so the reference stays good while the route keeps the leg.
            RunLeg& added = *leg;
            route.addLeg(std::move(leg), {100, 0}, guidance::RoutePoint::kPlanTarget, u"", d);
            if (first == nullptr) first = &added;
        }
        return *first;
    }

    // Copying into a std::vector lets a whole list be compared in one expectation, in the bar's
    // own order.
    std::vector<std::int32_t> marksOf(RouteProgressBar& bar) {
        std::vector<std::int32_t> out;
        for (std::int32_t m : bar.viaMarks()) out.push_back(m);
        return out;
    }
    std::vector<std::pair<std::int32_t, std::uint32_t>> segmentsOf(RouteProgressBar& bar) {
        std::vector<std::pair<std::int32_t, std::uint32_t>> out;
        // Style and length are what the segment tests compare.
        for (const Segment& s : bar.segments()) out.emplace_back(s.style, s.length);
        return out;
    }

    TestBarStyles styles;
    FakeActiveRoute route;
};

TEST_F(RouteStatusPanelTest, ViaMarksCountTenThousandthsFromTheFinishAndStopAtTheFirstPointThere) {
    // The bar starts over a route without legs: refreshing must then give no marks and must not
    // divide by the zero length.
    RouteProgressBar bar(nullptr, route, true);
    bar.refreshViaMarks();
    EXPECT_TRUE(marksOf(bar).empty());
    routeOf(10000, 10000, {7500, 2500, 0});
    bar.refreshViaMarks();
    // The target at 0 is the finish itself and gets no mark, so three targets leave two marks.
    EXPECT_EQ(marksOf(bar), (std::vector<std::int32_t>{7500, 2500}));

    // Without this the three earlier targets would stay in front of the new ones, as routeOf only
    // appends.
    route.plan.clear();
    routeOf(30000, 30000, {20000, 0, 1000});
    RouteProgressBar third(nullptr, route, true);
    third.refreshViaMarks();
    // 20000 of 30000 metres is 6666.67 ten-thousandths, cut to 6666. The target at 0 ends the
    // walk, so the one at 1000 behind it, which would give 333, is not marked.
    EXPECT_EQ(marksOf(third), (std::vector<std::int32_t>{6666}));
}

TEST_F(RouteStatusPanelTest, WithoutTrafficOneSegmentCoversTheRoute) {
    routeOf(8000, 6000, {0});
    RouteProgressBar bar(nullptr, route, false);
    bar.setSize({300, 0});
    // The single segment has the length of the whole route, 8000, and not the 6000 that remain.
    // The driven part is kept apart as the passed offset, 8000 - 6000 = 2000.
    EXPECT_EQ(segmentsOf(bar), (std::vector<std::pair<std::int32_t, std::uint32_t>>{{321, 8000}}));
    EXPECT_EQ(bar.passedOffset(), 2000u);
    styles.own = false;
    // The style is chosen when the segments are built, so a change of skin shows after a rebuild.
    bar.rebuildSegments();
    EXPECT_EQ(segmentsOf(bar), (std::vector<std::pair<std::int32_t, std::uint32_t>>{{273, 8000}}));
}

TEST_F(RouteStatusPanelTest, TrafficSegmentsTakeTheirLevelsStylesOrTheRouteLinesFallbacks) {
    FakeJams jams;
    route.jams = &jams;
    RunLeg& leg = routeOf(8000, 6000, {0});
    // Each run starts with its level and its length in metres. The three lengths add up to 6000,
    // the remaining route, so the expected segments cover the rest and not the full 8000.
    leg.jamRunList = {{5, 3000, 0}, {2, 1000, 0}, {0, 2000, 0}};
    settings::Settings::instance().RoutingVehicle.set(2);
    RouteProgressBar bar(nullptr, route, false);
    struct Case {
        const char* name;
        bool own;
        std::int32_t vehicle;
        std::vector<std::pair<std::int32_t, std::uint32_t>> segments;
    };
    // Level 5 takes the plain style, the one used without traffic; levels 2 and 0 give 327 and
    // 325, or 280 and 278 from the route line. For vehicles 1 and 0 the jams are ignored and one
    // segment of the full 8000 comes back.
    const Case cases[] = {
        {"the bar's own styles", true, 2, {{321, 3000}, {327, 1000}, {325, 2000}}},
        {"the route line's styles", false, 2, {{273, 3000}, {280, 1000}, {278, 2000}}},
        {"a bicycle sees no traffic", true, 1, {{321, 8000}}},
        {"nor does a pedestrian", true, 0, {{321, 8000}}},
    };
    for (const Case& c : cases) {
        styles.own = c.own;
        settings::Settings::instance().RoutingVehicle.set(c.vehicle);
        bar.setSize({300, 0});
        // Styles and vehicle are changed under a living bar, so each case has to ask for the
        // rebuild itself.
        bar.rebuildSegments();
        EXPECT_EQ(segmentsOf(bar), c.segments) << c.name;
    }
    // The traffic is asked at the length of route that 8 scale units of the
    // bar stand for: the remaining metres over the bar less the finish.
    const std::int32_t finish = ui::Toolkit::imageCache()->imageSize(graphics::img::kMbRouteEnd).x;
    // A finish width of 0 would let the next check pass without proving that the icon is taken off
    // the bar's width.
    ASSERT_GT(finish, 0);
    EXPECT_EQ(leg.lastJamLimit, 6000 * 8 / (300 - finish));
}

TEST_F(RouteStatusPanelTest, TheArrowAndTheViaPointsSitWhereTheirShareOfTheRouteSays) {
    struct Arrow {
        std::uint32_t length, remaining;
        std::int32_t width, arrow, offset;
    };
    // The arrow travels over the width less its own: with 500 of 1000 left it stands at (220 - 20)
    // * 500 / 1000 = 100. The values are unsigned, so 3000 left of 1000 must be caught before a
    // subtraction wraps round; it gives 0, as does a route of length 0.
    for (const Arrow& a :
         {Arrow{1000, 1000, 220, 20, 0}, Arrow{1000, 500, 220, 20, 100}, Arrow{1000, 0, 220, 20, 200},
          Arrow{1000, 3000, 220, 20, 0}, Arrow{0, 0, 220, 20, 0}})
        EXPECT_EQ(RouteProgressBar::arrowOffset(a.length, a.remaining, a.width, a.arrow), a.offset)
            << a.length << " " << a.remaining;
    struct Via {
        std::int32_t mark, width, finish, offset;
    };
    // Marks count from the finish but offsets from the start, so the mark is turned round: 2500
    // gives (220 - 20) * (10000 - 2500) / 10000 = 150.
    for (const Via& v :
         {Via{10000, 220, 20, 0}, Via{0, 220, 20, 200}, Via{5000, 220, 20, 100}, Via{2500, 220, 20, 150}})
        EXPECT_EQ(RouteProgressBar::viaOffset(v.mark, v.width, v.finish), v.offset) << v.mark;
}

TEST_F(RouteStatusPanelTest, TheRemainingRouteIsLaidInPiecesWithJointsBetweenThem) {
    // A bar of 220 with arrow and finish 20 wide: the line runs from 10 to
    // 210; a line 8 thick has joints of 6.
    struct Case {
        // Printed with each expectation, since the cases share one loop and a bare failure would
        // not tell which one broke.
        const char* name;
        std::vector<Segment> segments;
        // When the segments add up to the whole length they start at the route's beginning; when
        // they add up to what remains they start at the arrow. The cases use both kinds.
        std::uint32_t length, remaining;
        std::vector<Piece> pieces;
    };
    // The line is 200 units for 1000 metres, so 500 metres take 100: from 10 to 110. The joint
    // takes its 6 units from the segment after it, which starts at 116 and still ends at 210. A
    // segment of 10 metres is 2 units, less than a joint, and the joint then leads to the style
    // behind it. 995 metres end at 209, within 6 of the end, so that piece is drawn out to 210 and
    // the last segment disappears.
    const Case cases[] = {
        {"one segment", {{321, 1000}}, 1000, 1000, {{321, false, 0, 10, 210}}},
        {"half driven", {{321, 1000}}, 1000, 500, {{321, false, 0, 110, 210}}},
        {"two segments and their joint",
         {{325, 500}, {328, 500}},
         1000,
         1000,
         {{325, false, 0, 10, 110}, {325, true, 328, 110, 116}, {328, false, 0, 116, 210}}},
        {"a segment shorter than a joint is passed over",
         {{325, 500}, {326, 10}, {327, 490}},
         1000,
         1000,
         {{325, false, 0, 10, 110}, {325, true, 327, 110, 116}, {327, false, 0, 116, 210}}},
        {"segments of the rest start at the arrow",
         {{325, 250}, {328, 250}},
         1000,
         500,
         {{325, false, 0, 110, 160}, {325, true, 328, 160, 166}, {328, false, 0, 166, 210}}},
        {"driven segments are skipped", {{325, 400}, {328, 600}}, 1000, 500, {{328, false, 0, 110, 210}}},
        {"a segment within a joint of the end runs to it",
         {{325, 995}, {328, 5}},
         1000,
         1000,
         {{325, false, 0, 10, 210}}},
        {"no route", {{321, 0}}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        os::Vector<Segment> segments;
        for (const Segment& s : c.segments) segments.pushBack(s);
        os::Vector<Piece> out;
        RouteProgressBar::layPieces(segments, c.length, c.remaining, 220, 20, 20, 8, out);
        // This stops the test on a wrong count, as the loop below indexes the expected pieces by
        // the position of the laid ones.
        ASSERT_EQ(out.size(), c.pieces.size()) << c.name;
        for (std::uint32_t i = 0; i < out.size(); ++i) {
            const Piece& got = out[i];
            const Piece& want = c.pieces[i];
            EXPECT_EQ(got.style, want.style) << c.name << " piece " << i;
            EXPECT_EQ(got.joint, want.joint) << c.name << " piece " << i;
            // The next style has meaning in a joint alone; the 0 given for plain pieces in the
            // table is not compared.
            if (want.joint) {
                EXPECT_EQ(got.nextStyle, want.nextStyle) << c.name << " piece " << i;
            }
            EXPECT_EQ(got.from, want.from) << c.name << " piece " << i;
            EXPECT_EQ(got.to, want.to) << c.name << " piece " << i;
        }
    }
}

TEST_F(RouteStatusPanelTest, ThePageAndTitleFollowTheRoute) {
    // Built over a route without legs, the panel has to start on the page for no route without any
    // call to update().
    RouteStatusPanel panel(nullptr, route);
    EXPECT_FALSE(panel.showsRoute());
    EXPECT_EQ(panel.pages()->current(), panel.noRoutePageIndex());
    EXPECT_EQ(panel.title(), os::String(u"No route"));

    struct Case {
        const char* name;
        bool road;
        std::int32_t routingStyle;
        const char16_t* routeName;
        float heading;
        const char16_t* title;
    };
    // The direct line title needs both a route that is not by road and routing style 1; otherwise
    // the name wins. An empty name falls back to the compass point nearest the heading, so 181
    // degrees reads as south although it is not exactly 180.
    const Case cases[] = {
        {"a named route", true, 0, u"Harbour", 0.0f, u"Harbour"},
        {"a straight line route", false, 1, u"Harbour", 0.0f, u"Route on direct line"},
        {"straight legs routed by road", false, 0, u"Harbour", 0.0f, u"Harbour"},
        {"no name: the heading's compass point", true, 0, u"", 315.0f, u"Northwest"},
        {"no name heading south", true, 0, u"", 181.0f, u"South"},
    };
    routeOf(5000, 5000, {0});
    for (const Case& c : cases) {
        route.roadRoute = c.road;
        settings::Settings::instance().RoutingStyle.set(c.routingStyle);
        route.name = os::String(c.routeName);
        route.fixHeading = c.heading;
        // The name, the heading and the routing style are changed behind the panel's back, so each
        // case must call update() before the title is read.
        panel.update(false);
        EXPECT_TRUE(panel.showsRoute()) << c.name;
        EXPECT_EQ(panel.pages()->current(), panel.routePageIndex()) << c.name;
        EXPECT_EQ(panel.title(), os::String(c.title)) << c.name;
    }
    // A route demo shows the route page without a route.
    route.hasRoute = false;
    route.demo = true;
    panel.update(false);
    EXPECT_TRUE(panel.showsRoute());
    // The demo flag has to go before the route is cleared, because it alone is enough to keep the
    // route page up.
    route.demo = false;
    panel.onRouteCleared(true);
    EXPECT_FALSE(panel.showsRoute());
    EXPECT_EQ(panel.title(), os::String(u"No route"));
}

TEST_F(RouteStatusPanelTest, TheButtonsCreateARouteOrStopItAndCloseTheMenu) {
    RecordedCommands commands;
    RouteStatusPanel panel(nullptr, route, &commands);
    {
        ui::UIEvent event(ui::UIEvent::kClick);
        panel.onCreateRoute(event);
        // Creating a route attaches its command to the click event; nothing goes through the
        // recorded commands.
        EXPECT_EQ(commandsOf(event), (std::vector<std::int32_t>{4113}));
    }
    routeOf(5000, 5000, {0});
    route.demo = true;
    {
        ui::UIEvent event(ui::UIEvent::kClick);
        panel.onStop(event);
        // During a demo the stop button dispatches 22 and leaves the route alone, hence no clears.
        EXPECT_EQ(commands.commands, (std::vector<std::int32_t>{22}));
        EXPECT_EQ(route.clears, 0);
        EXPECT_EQ(commandsOf(event), (std::vector<std::int32_t>{24}));
    }
    route.demo = false;
    {
        ui::UIEvent event(ui::UIEvent::kClick);
        panel.onStop(event);
        // The list still holds the one entry from the demo: stopping a real route clears it
        // directly and dispatches nothing more. Both ways attach 24 to the event.
        EXPECT_EQ(commands.commands, (std::vector<std::int32_t>{22}));
        EXPECT_EQ(route.clears, 1);
        EXPECT_EQ(commandsOf(event), (std::vector<std::int32_t>{24}));
    }
}

TEST_F(RouteStatusPanelTest, ThePanelListensWhileItLivesAndRefreshesOnARouteChange) {
    {
        RouteStatusPanel panel(nullptr, route);
        ASSERT_EQ(route.listeners.size(), 1u);
        EXPECT_EQ(route.listeners[0], static_cast<app::RouteManagerListener*>(&panel));
        // The legs arrive after the panel was built, so the marks read below can come from
        // onRouteChanged() alone.
        routeOf(10000, 10000, {5000, 0});
        panel.onRouteChanged();
        EXPECT_TRUE(panel.showsRoute());
        EXPECT_EQ(marksOf(*panel.progressBar()), (std::vector<std::int32_t>{5000}));
    }
    // The panel has left its scope and must have taken itself off the list; otherwise the route
    // would go on calling a destroyed object.
    EXPECT_TRUE(route.listeners.empty());
    // The program's panel is the one the route point list makes.
    ui::Widget* made = RouteStatusPanel::make(nullptr);
    ASSERT_NE(dynamic_cast<RouteStatusPanel*>(made), nullptr);
    // The widget is made without a parent, so the test owns it.
    delete made;
}

TEST_F(RouteStatusPanelTest, ThePanelIsAsHighAsItsPartsSay) {
    RouteStatusPanel panel(nullptr, route);
    RouteProgressBar compact(nullptr, route, true);
    RouteProgressBar full(nullptr, route, false);
    EXPECT_GT(compact.barHeight(), 0);
    // Integer arithmetic: a compact height of 15 would give 22, not 22.5.
    EXPECT_EQ(full.barHeight(), compact.barHeight() * 3 / 2);
    EXPECT_GT(panel.height(), full.barHeight());
}

// The route page half driven, through jams of every level, with two via
// points: pixel-exact in the software path.
TEST_F(RouteStatusPanelTest, TheRoutePageShowsTrafficViaPointsAndTheVehicle) {
    FakeJams jams;
    route.jams = &jams;
    settings::Settings::instance().RoutingVehicle.set(2);
    // The marks come to 7500 and 4500, while the vehicle is 7000 ten-thousandths from the finish.
    // The first via point thus lies behind the arrow and the second ahead of it.
    RunLeg& leg = routeOf(20000, 14000, {15000, 9000, 0});
    // The other two legs have no traffic information: 1000 m each.
    leg.jamRunList = {{5, 2000, 0}, {3, 3000, 0}, {1, 2000, 0}, {4, 1500, 0}, {0, 3500, 0}};
    route.name = os::String(u"Harbour");
    RouteStatusPanel panel(nullptr, route);
    // The width is fixed so that the golden does not depend on a parent; the height stays the
    // panel's own.
    panel.setSize({300, panel.height()});
    panel.layout();
    panel.onRouteChanged();
    ui::Widget& page = *panel.pages();
    ASSERT_LE(page.width(), 320);
    ASSERT_LE(page.height(), 240);
    ASSERT_GT(page.height(), 0);

    graphics::Painter picture(graphics::Argb32, page.width(), page.height());
    picture.fillRect({0, 0, picture.width(), picture.height()}, kBlank);
    graphics::PainterCanvas canvas(&picture);
    // The page lies below the panel's top edge. Moving the panel up by that much brings the page's
    // first row to row 0 of a picture that is just as high as the page.
    panel.setPosition(os::Point{0, -page.y()});
    page.render(canvas);
    // The panel goes back to the origin, or the picture of the whole panel further down would lose
    // its top.
    panel.setPosition(os::Point{0, 0});
    graphics::testing::saveForLooking(picture, "route_status_traffic");
    // Five traffic levels have to give more than four pieces, so a bar drawn in a single style
    // fails here even before the pixels are compared.
    EXPECT_GT(styles.drawn, 4);
    // An empty string means that the pictures agree; otherwise the text tells what differs and
    // shows in the test's output.
    EXPECT_EQ(graphics::testing::compareWithGolden(picture, __FILE__, "route_status_traffic"), "");

    graphics::Painter whole(graphics::Argb32, panel.width(), panel.height());
    whole.fillRect({0, 0, whole.width(), whole.height()}, kBlank);
    graphics::PainterCanvas wholeCanvas(&whole);
    panel.render(wholeCanvas);
    graphics::testing::saveForLooking(whole, "route_status_panel");
    EXPECT_EQ(panel.title(), os::String(u"Harbour"));
}

}  // namespace
}  // namespace screens
