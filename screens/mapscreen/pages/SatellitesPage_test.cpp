// The satellites page on injected fixes and satellites: the values of the
// info panel, the sky icons and their places, the signal bars, the limits
// of what is kept, the subscription and the two buttons; and a look at the
// page in the default skin (satellites_page_look.png).
#include "screens/mapscreen/pages/SatellitesPage.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/FixFacts.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/PageFixture.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

namespace img = graphics::img;
using app::GpsFix;

// Feeds satellites, fixes and status texts to a real page and reads back the widgets built from
// them. Data mostly goes in through setSatellites or onFix followed by refresh, which moves what
// was stored into the labels, sky icons and bars; the tests near the end also use the dispatcher
// and let paint do the refresh. The fixture opens the page before a test and closes it afterwards,
// while the default-skin test does both itself. A page keeps its satellites and its fix between
// deliveries, so table cases that share one page run on top of what the case before left.
SatelliteInfo skySatellite(std::int32_t number, std::int32_t snr,
                           std::int32_t usage = SatelliteInfo::kUsageUsed, std::int32_t system = 0) {
    SatelliteInfo s;
    s.prn = number;
    s.elevation = 45;
    s.azimuth = 30 * number;
    s.snr = snr;
    s.usage = usage;
    s.isGlonass = system;
    return s;
}

// Copies the label's text into a std::u16string, so that comparing it with a u"" literal compares
// characters and not pointers.
std::u16string textOf(const ui::TextLabel* label) { return std::u16string(label->text().c_str()); }

// The page is a member of the derived class, so it is built after the PageFixture base and
// destroyed before it; what the base provides outlives the page.
class SatellitesPageTest : public testing::PageFixture {
protected:
    SatellitesPageTest() {
        // The order counts: create builds the buttons and the layout and subscribes, and resume
        // builds the layout again, so the screen size has to be set before resume.
        page_.create();
        page_.setScreenSize(800, 480);
        page_.show();
        page_.resume();
    }
    ~SatellitesPageTest() override {
        // Ends the subscription while the page still exists. A test may have closed the page
        // already, so killTimers has to stand a second call.
        page_.killTimers();
        // The geoid model is set through a free function and would outlast the test that installed
        // it. Clearing it here also covers a test that stopped early at a failed ASSERT.
        app::setGeoidModel(nullptr);
    }

    // Calls the page directly, not through the dispatcher, and refreshes at once without a paint.
    // An empty vector arrives as count 0 with a data pointer that may be null.
    void showSatellites(const std::vector<SatelliteInfo>& satellites) {
        page_.setSatellites(satellites.data(), static_cast<std::uint32_t>(satellites.size()));
        page_.refresh();
    }
    void showFix(const GpsFix& fix) {
        page_.onFix(fix);
        page_.refresh();
    }
    // The SNRs of the visible bars from left to right. The bound is shownCount because the view
    // also holds entries whose bars did not fit.
    std::vector<std::int32_t> barSnrs() const {
        std::vector<std::int32_t> snrs;
        for (std::int32_t i = 0; i < page_.barView()->shownCount(); ++i)
            snrs.push_back(page_.barView()->entry(static_cast<std::uint32_t>(i)).snr);
        return snrs;
    }

    SatellitesPage page_{0};
};

TEST_F(SatellitesPageTest, WithoutFixAndSatellitesEveryValueIsADash) {
    // A new page starts dirty with an empty fix, so this first refresh fills in the dashes and
    // clears the flag checked at the end.
    page_.refresh();
    for (const ui::TextLabel* value : {page_.usedLabel(), page_.latitudeLabel(), page_.longitudeLabel(),
                                       page_.altitudeLabel(), page_.fixLabel()})
        EXPECT_EQ(textOf(value), u"-");
    EXPECT_EQ(page_.skyView()->iconCount(), 0u);
    EXPECT_EQ(page_.barView()->shownCount(), 0);
    EXPECT_FALSE(page_.isDirty());
}

TEST_F(SatellitesPageTest, ASatelliteWithoutSignalHasAnIconButNoBar) {
    showSatellites({skySatellite(7, 0)});
    EXPECT_EQ(page_.skyView()->iconCount(), 1u);
    EXPECT_EQ(page_.barView()->shownCount(), 0);
    // The used count goes by the usage mark and not by the signal: skySatellite marks number 7 as
    // used, so it counts even with SNR 0.
    EXPECT_EQ(textOf(page_.usedLabel()), u"1");
}

TEST_F(SatellitesPageTest, BarsRunFromTheStrongestToTheWeakest) {
    showSatellites({skySatellite(3, 20), skySatellite(5, 45), skySatellite(9, 30)});
    // An ASSERT, since the checks below index three bars and would read past the end if fewer were
    // shown.
    ASSERT_EQ(barSnrs(), (std::vector<std::int32_t>{45, 30, 20}));
    const SnrBarView& bars = *page_.barView();
    EXPECT_EQ(bars.entry(0).number, 5);
    EXPECT_EQ(bars.largestSnr(), 45);
    // Each bar is the image's height and its share of the free height.
    ASSERT_GT(bars.freeHeight(), 0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The product is taken before the integer division, so the share is cut off and not lost.
        // With a free height of 100, SNR 45 adds 100, SNR 30 adds 66 and SNR 20 adds 44.
        EXPECT_EQ(bars.bar(i)->height(), testing::kBarHeight + bars.freeHeight() * bars.entry(i).snr / 45);
        EXPECT_EQ(bars.snrLabel(i)->text(), os::String::format(u"%d", bars.entry(i).snr));
        // The last bar has no right neighbour; it is compared with a huge number instead of
        // reading bar 3.
        EXPECT_LT(bars.bar(i)->x(), i < 2 ? bars.bar(i + 1)->x() : 1 << 30);
    }
    // A later delivery with fewer satellites reuses and drops columns.
    showSatellites({skySatellite(4, 12)});
    EXPECT_EQ(barSnrs(), (std::vector<std::int32_t>{12}));
    // A lone satellite is its own strongest, so 12 against 12 gives the whole free height. A
    // maximum of 45 left from the first delivery would make the bar shorter.
    EXPECT_EQ(page_.barView()->bar(0)->height(), testing::kBarHeight + page_.barView()->freeHeight());
}

// The view takes as many bars as its width holds; a skin without the bar
// image (no natural width) still shows them, and nothing divides by zero.
TEST_F(SatellitesPageTest, ANarrowViewLeavesTheWeakestOut) {
    struct Case {
        const char* name;
        std::int32_t width;
        bool withImage;
        std::vector<std::int32_t> snrs;
    };
    // The last two cases have the same width and differ in the image alone: with it one bar fits,
    // without it all three are shown. The case without the image has to stay last, because the
    // loop never puts the images back into the cache.
    const std::vector<Case> cases = {
        {"room for all", 3 * testing::kBarWidth + 5, true, {45, 30, 20}},
        {"room for two", 2 * testing::kBarWidth + 5, true, {45, 30}},
        {"room for one", testing::kBarWidth + 15, true, {45}},
        {"no bar image", testing::kBarWidth + 15, false, {45, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withImage) {
            // A null image under both ids takes away the bar for used and for unused satellites,
            // so neither can supply a natural width.
            cache_.add(img::kNpGpsGreen.named.id, nullptr);
            cache_.add(img::kNpGpsYellow.named.id, nullptr);
            cache_.flush();
        }
        ui::Widget parent;
        SnrBarView* view = new SnrBarView(&parent);
        view->setSize({c.width, 120});
        ASSERT_EQ(view->width(), c.width);
        // Added out of order on purpose, as rebuild does the sorting. The 30 is marked not used
        // and still ranks by its SNR alone.
        for (const SnrBarView::Entry& e :
             {SnrBarView::Entry{1, 20, 0}, SnrBarView::Entry{2, 45, 0}, SnrBarView::Entry{3, 30, 1}})
            view->addEntry(e);
        view->rebuild();
        std::vector<std::int32_t> shown;
        for (std::int32_t i = 0; i < view->shownCount(); ++i)
            shown.push_back(view->entry(static_cast<std::uint32_t>(i)).snr);
        EXPECT_EQ(shown, c.snrs);
    }
}

TEST_F(SatellitesPageTest, SkyPositionsPutOverheadInTheMiddleAndTheHorizonOnTheRim) {
    struct Case {
        std::int32_t azimuth;
        std::int32_t elevation;
        os::Point at;
    };
    // In a 100 by 100 view the radius is 50 and the distance from the middle shrinks evenly with
    // elevation: 45 degrees is half way, so due east lands at 50 + 25 = 75. Azimuth 45 on the
    // horizon is 35.36 off on both axes, giving 85 and 15. At elevation 90 the azimuth has no
    // effect.
    const Case cases[] = {
        {0, 90, {50, 50}},   {123, 90, {50, 50}}, {90, 0, {100, 50}}, {0, 0, {50, 0}},
        {180, 0, {50, 100}}, {270, 0, {0, 50}},   {90, 45, {75, 50}}, {45, 0, {85, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.azimuth << " " << c.elevation);
        const os::Point p = SatelliteSkyView::skyPosition(100, 100, c.azimuth, c.elevation);
        EXPECT_EQ(p.x, c.at.x);
        EXPECT_EQ(p.y, c.at.y);
    }
    // The smaller side sets the radius.
    EXPECT_EQ(SatelliteSkyView::skyPosition(200, 100, 90, 0).x, 150);

    // On the page the middle of the icon sits there.
    SatelliteInfo overhead = skySatellite(1, 30);
    overhead.elevation = 90;
    SatelliteInfo east = skySatellite(2, 30);
    east.azimuth = 90;
    east.elevation = 0;
    showSatellites({overhead, east});
    const SatelliteSkyView& sky = *page_.skyView();
    // The expected 50 and 100 below hold for a globe of this size, so a different view size stops
    // the test here.
    ASSERT_EQ(sky.width(), testing::kGlobeSize);
    ASSERT_EQ(sky.iconCount(), 2u);
    // Icon and view positions share one origin, so the view's own corner is subtracted to get a
    // place inside the view. Half the icon's size is added because the middle of the icon, not its
    // corner, marks the satellite.
    const auto middleOf = [&](std::uint32_t i) {
        const ui::ImageBox* icon = sky.icon(i);
        return os::Point{icon->x() + icon->width() / 2 - sky.x(), icon->y() + icon->height() / 2 - sky.y()};
    };
    EXPECT_EQ(middleOf(0).x, 50);
    EXPECT_EQ(middleOf(0).y, 50);
    EXPECT_EQ(middleOf(1).x, 100);
    EXPECT_EQ(middleOf(1).y, 50);
}

// Usage 1 alone is "not used": not reported counts as used, for the icon,
// the bar and the count of used satellites.
TEST_F(SatellitesPageTest, UsageDecidesIconBarAndTheUsedCount) {
    // One row per mix of usage and system. System 3 is there to show that a value other than 1
    // gets the GPS icon.
    struct Case {
        const char* name;
        std::int32_t usage;
        std::int32_t system;
        const graphics::ImageSpec* icon;
        const graphics::ImageSpec* bar;
        const char16_t* used;
    };
    const Case cases[] = {
        {"not reported", SatelliteInfo::kUsageNotReported, 0, &img::kMbSatteliteUsed, &img::kNpGpsGreen,
         u"1"},
        {"in view", SatelliteInfo::kUsageInView, 0, &img::kMbSattelite, &img::kNpGpsYellow, u"-"},
        {"used", SatelliteInfo::kUsageUsed, 0, &img::kMbSatteliteUsed, &img::kNpGpsGreen, u"1"},
        {"GLONASS in view", SatelliteInfo::kUsageInView, 1, &img::kMbSatteliteRu, &img::kNpGpsYellow, u"-"},
        {"GLONASS used", SatelliteInfo::kUsageUsed, 1, &img::kMbSatteliteUsedRu, &img::kNpGpsGreen, u"1"},
        {"other system", SatelliteInfo::kUsageNotReported, 3, &img::kMbSatteliteUsed, &img::kNpGpsGreen,
         u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the single satellite on the same page, so an icon or bar image left
        // over from the previous case would fail the checks.
        showSatellites({skySatellite(11, 40, c.usage, c.system)});
        ASSERT_EQ(page_.skyView()->iconCount(), 1u);
        EXPECT_EQ(page_.skyView()->icon(0)->image().named.id, c.icon->named.id);
        ASSERT_EQ(page_.barView()->shownCount(), 1);
        EXPECT_EQ(page_.barView()->bar(0)->frame().scaled.base.id, c.bar->named.id);
        EXPECT_EQ(textOf(page_.usedLabel()), c.used);
    }
    // GPS and GLONASS counts add up.
    showSatellites(
        {skySatellite(1, 40), skySatellite(2, 40, 2, 1), skySatellite(3, 40, 1), skySatellite(4, 40, 0, 1)});
    // Number 1 is a used GPS satellite and numbers 2 and 4 are GLONASS with usage 2 and 0, which
    // makes 3. Number 3 has usage 1 and is left out.
    EXPECT_EQ(textOf(page_.usedLabel()), u"3");
}

// Sources that report their own count (the simulated ones) are shown with
// it, or "-" without it, whatever satellites there are.
TEST_F(SatellitesPageTest, SimulatedFixesShowTheirOwnUsedCount) {
    showSatellites({skySatellite(1, 40), skySatellite(2, 40)});
    GpsFix fix;
    fix.flags = GpsFix::FIX_SIMULATED | GpsFix::FIX_SATELLITES_USED;
    fix.satellitesUsed = 7;
    showFix(fix);
    EXPECT_EQ(textOf(page_.usedLabel()), u"7");
    // satellitesUsed still holds 7, but without its flag the value does not count as reported. The
    // two satellites marked used do not step in for a simulated fix.
    fix.flags = GpsFix::FIX_SIMULATED;
    showFix(fix);
    EXPECT_EQ(textOf(page_.usedLabel()), u"-");
    // Without the simulated flag the marks on the satellites decide again: two are marked used, so
    // the 7 in the fix gives way.
    fix.flags = GpsFix::FIX_SATELLITES_USED;
    showFix(fix);
    EXPECT_EQ(textOf(page_.usedLabel()), u"2");
}

// A live receiver's count comes from the satellites it marks as used; one
// that marks none (it sends no GSA, or no satellites at all) still gives its
// own count in the fix, which is shown rather than "-".
TEST_F(SatellitesPageTest, ALiveFixGivesTheCountWhenNoSatelliteIsMarkedUsed) {
    struct Case {
        const char* name;
        std::vector<SatelliteInfo> satellites;
        std::int32_t fixCount;
        const char16_t* used;
    };
    // The fix count is a fallback for when no satellite is marked used. In the third case two of
    // three are marked, so 2 is shown and not 8; in the last a reported 0 shows as a dash.
    const Case cases[] = {
        {"no satellites listed", {}, 8, u"8"},
        {"satellites in view, none marked used", {skySatellite(1, 40, SatelliteInfo::kUsageInView)}, 8, u"8"},
        {"the marked ones win", {skySatellite(1, 40), skySatellite(2, 40), skySatellite(3, 40, 1)}, 8, u"2"},
        {"a count of none is no count", {}, 0, u"-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showSatellites(c.satellites);
        GpsFix fix;
        fix.flags = GpsFix::FIX_SATELLITES_USED | GpsFix::FIX_MODE;
        fix.fixMode = GpsFix::kMode3D;
        fix.satellitesUsed = c.fixCount;
        showFix(fix);
        EXPECT_EQ(textOf(page_.usedLabel()), c.used);
    }
}

TEST_F(SatellitesPageTest, TheFixRowShowsTheModeWithItsPrecision) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::int32_t mode;
        const char16_t* shown;
    };
    const std::uint32_t kMode = GpsFix::FIX_MODE;
    const std::uint32_t kError = GpsFix::FIX_HORIZONTAL_ERROR;
    const std::uint32_t kHdop = GpsFix::FIX_HDOP;
    // The error in metres takes precedence over HDOP when both are flagged. A mode without either
    // precision shows a dash, while an error without a mode keeps its place after the dash.
    const Case cases[] = {
        {"error and HDOP", kMode | kError | kHdop, GpsFix::kMode3D, u"3D, \u00B15 m"},
        {"HDOP", kMode | kHdop, GpsFix::kMode2D, u"2D, HDOP 1.2"},
        {"float RTK", kMode | kHdop, GpsFix::kModeFloatRtk, u"Float RTK, HDOP 1.2"},
        {"mode alone", kMode, GpsFix::kMode3D, u"-"},
        {"no mode", kError, GpsFix::kMode3D, u"-, \u00B15 m"},
        {"unknown mode", kMode | kError, 42, u"Unknown, \u00B15 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpsFix fix;
        fix.flags = c.flags;
        fix.fixMode = c.mode;
        // The values are set in every case and the flags alone say which are valid. 4.6 is shown
        // rounded as 5, and 1.23 with one decimal as 1.2.
        fix.horizontalError = 4.6f;
        fix.hdop = 1.23f;
        showFix(fix);
        EXPECT_EQ(textOf(page_.fixLabel()), c.shown);
    }
}

// An altitude above the ellipsoid with a position is lowered by the geoid
// separation there; a sea-level altitude, or one without a position, is not.
TEST_F(SatellitesPageTest, AltitudesAboveTheEllipsoidAreCorrectedByTheGeoid) {
    // Answers 18 at exactly the fix's position and 0 elsewhere, so a lookup with swapped or
    // altered coordinates would leave the altitude at 50 instead of 50 - 18 = 32.
    app::setGeoidModel([](float latitude, float longitude) {
        return latitude == 10.0f && longitude == 20.0f ? 18.0f : 0.0f;
    });
    struct Case {
        const char* name;
        std::uint32_t flags;
        const char16_t* shown;
    };
    const std::uint32_t kAltitude = GpsFix::FIX_ALTITUDE;
    const std::uint32_t kPosition = GpsFix::FIX_POSITION;
    // FIX_GEOID_SEPARATION marks an altitude that is already above sea level; subtracting again
    // would lower it twice.
    const Case cases[] = {
        {"above the ellipsoid", kAltitude | kPosition, u"32 m"},
        {"above sea level", kAltitude | kPosition | GpsFix::FIX_GEOID_SEPARATION, u"50 m"},
        {"no position", kAltitude, u"50 m"},
        {"no altitude", kPosition, u"-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpsFix fix;
        fix.flags = c.flags;
        fix.latitude = 10.0f;
        fix.longitude = 20.0f;
        fix.altitude = 50.0f;
        showFix(fix);
        EXPECT_EQ(textOf(page_.altitudeLabel()), c.shown);
        const bool positioned = (c.flags & kPosition) != 0;
        // Compares two truth values: the label is a dash exactly when the fix has no position.
        EXPECT_EQ(textOf(page_.latitudeLabel()) == u"-", !positioned);
        EXPECT_EQ(textOf(page_.longitudeLabel()) == u"-", !positioned);
    }
}

TEST_F(SatellitesPageTest, AtMostThirtyTwoSatellitesAreKept) {
    std::vector<SatelliteInfo> many;
    // SNR 0 keeps the bars out of it; the icons alone show how many satellites were taken.
    for (std::int32_t i = 1; i <= 40; ++i) many.push_back(skySatellite(i, 0));
    showSatellites(many);
    EXPECT_EQ(page_.satelliteCount(), 32u);
    EXPECT_EQ(page_.skyView()->iconCount(), 32u);
    // The first 32 are kept in the order given, so the last slot holds number 32 and numbers 33 to
    // 40 are dropped.
    EXPECT_EQ(page_.satellites()[31].prn, 32);

    // The dispatcher's list the same way, each record as the source gave
    // it.
    app::SatelliteList list;
    // One more than the limit: number 133 is dropped and the last slot holds 132. The first three
    // records differ in usage and system, to show that both fields are stored as given.
    for (std::int32_t i = 1; i <= 33; ++i) {
        app::SatelliteInfo s;
        s.prn = 100 + i;
        s.snr = 20;
        s.usage = i == 1   ? app::SatelliteInfo::kUsageUsed
                  : i == 3 ? app::SatelliteInfo::kUsageNotReported
                           : app::SatelliteInfo::kUsageInView;
        s.isGlonass = i == 2 ? 1 : 0;
        list.pushBack(s);
    }
    // No refresh follows, as the checks read the stored records and not the widgets.
    page_.onSatellites(list);
    ASSERT_EQ(page_.satelliteCount(), 32u);
    EXPECT_EQ(page_.satellites()[0].usage, SatelliteInfo::kUsageUsed);
    EXPECT_EQ(page_.satellites()[1].usage, SatelliteInfo::kUsageInView);
    EXPECT_EQ(page_.satellites()[2].usage, SatelliteInfo::kUsageNotReported);
    EXPECT_EQ(page_.satellites()[0].isGlonass, 0);
    EXPECT_EQ(page_.satellites()[1].isGlonass, 1);
    EXPECT_EQ(page_.satellites()[31].prn, 132);
}

// The page listens from create to close; what arrives is shown at the next
// paint, and a status text alone waits for the next refresh.
TEST_F(SatellitesPageTest, ListensWhileOpenAndShowsWhatArrivedAtTheNextRefresh) {
    app::FixDispatcher& fixes = *app_.fixDispatcher();
    // The page subscribed in the fixture's constructor, so this count already includes it and
    // falls by one on closing.
    const std::uint32_t listening = fixes.subscriberCount();
    // A new page is dirty; without this refresh the check that a status text leaves it clean would
    // fail.
    page_.refresh();

    fixes.onHubStatusText(u"Searching");
    EXPECT_FALSE(page_.isDirty()) << "a status text alone does not refresh";
    EXPECT_EQ(textOf(page_.statusLabel()), u"");
    app::SatelliteInfo one;
    one.prn = 9;
    one.snr = 33;
    one.usage = app::SatelliteInfo::kUsageUsed;
    // Satellites do set the dirty flag, and the paint they cause also brings out the status text
    // stored earlier.
    fixes.onHubSatellites(&one, 1);
    EXPECT_TRUE(page_.isDirty());
    EXPECT_TRUE(page_.needsRepaint(os::Rect(0, 0, 800, 480)));
    graphics::Painter screen(graphics::Argb32, 800, 480);
    page_.paint(screen);
    EXPECT_FALSE(page_.isDirty());
    EXPECT_EQ(textOf(page_.statusLabel()), u"Searching");
    EXPECT_EQ(page_.skyView()->iconCount(), 1u);

    page_.killTimers();
    EXPECT_EQ(fixes.subscriberCount(), listening - 1);
    EXPECT_EQ(page_.satellites(), nullptr);
    // After closing, the record array is gone, so a late delivery must not reach the page; the
    // count stays 0.
    fixes.onHubSatellites(&one, 1);
    EXPECT_EQ(page_.satelliteCount(), 0u);
}

TEST_F(SatellitesPageTest, RightGoesStraightToTheMapLeftClosesBack) {
    // The right button brings the map to the top and leaves this page open, which is why the same
    // page can then take the click on the left button.
    clickOn(page_, page_.rightButton());
    EXPECT_EQ(map_.shownOnTop, 1);
    EXPECT_FALSE(page_.closed);
    clickOn(page_, page_.leftButton());
    EXPECT_TRUE(page_.closed);
    EXPECT_EQ(page_.result, 1);
    EXPECT_EQ(page_.root()->focusedWidget(), page_.leftButton());
}

// The page in the default skin, with a fix and satellites of both systems,
// used and not.
class SatellitesPageLook : public skin::testing::DefaultSkinLook {
protected:
    SatellitesPageLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}
};

TEST_F(SatellitesPageLook, ShowsSkyBarsAndValues) {
    // The page record is static, so what earlier tests left in it is cleared before the page is
    // made.
    PageDlg::record() = PageRecord();
    SatellitesPage page(0);
    page.create();
    page.setScreenSize(800, 480);
    page.show();
    page.resume();
    const SatelliteInfo satellites[] = {
        skySatellite(2, 44),
        skySatellite(5, 38),
        skySatellite(7, 21, SatelliteInfo::kUsageInView),
        skySatellite(9, 0, SatelliteInfo::kUsageInView),
        skySatellite(10, 31, SatelliteInfo::kUsageUsed, 1),
        skySatellite(12, 15, SatelliteInfo::kUsageInView, 1),
    };
    // The count is written out and has to match the array above.
    page.setSatellites(satellites, 6);
    GpsFix fix;
    // The geoid flag marks the altitude as above sea level, so no geoid model is needed. The fix
    // carries no satellite count, so the used label has to come from the marks.
    fix.flags = GpsFix::FIX_POSITION | GpsFix::FIX_ALTITUDE | GpsFix::FIX_GEOID_SEPARATION |
                GpsFix::FIX_MODE | GpsFix::FIX_HORIZONTAL_ERROR;
    fix.latitude = 48.137f;
    fix.longitude = 11.575f;
    fix.altitude = 519.0f;
    fix.fixMode = GpsFix::kMode3D;
    fix.horizontalError = 6.2f;
    page.onFix(fix);
    page.onStatusText(u"GPS receiver connected");

    graphics::Painter screen(graphics::Argb32, 800, 480);
    // The page is still dirty from the deliveries, so paint first takes them into the widgets; no
    // refresh is called here.
    page.paint(screen);
    graphics::testing::saveForLooking(screen, "satellites_page_look");

    EXPECT_EQ(page.skyView()->iconCount(), 6u);
    // Five satellites have a signal; the skin's bar width decides how many fit.
    ASSERT_GT(page.barView()->shownCount(), 0);
    ASSERT_LE(page.barView()->shownCount(), 5);
    EXPECT_EQ(page.barView()->entry(0).snr, 44);
    // Numbers 2, 5 and 10 are marked used, two GPS and one GLONASS.
    EXPECT_EQ(textOf(page.usedLabel()), u"3");
    const ui::Rect sky = page.skyView()->bounds();
    ASSERT_GT(sky.width(), 0);
    // At least one pixel of the sky area must differ from opaque black, which shows that something
    // was drawn there.
    EXPECT_GT(pixelsOtherThan(screen, sky, 0xFF000000u), 0);
    // No fixture closes this page, so the test ends its subscription before the page goes out of
    // scope.
    page.killTimers();
}

}  // namespace
}  // namespace screens
