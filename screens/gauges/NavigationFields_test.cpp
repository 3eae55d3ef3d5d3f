/*
 * Checks the texts and drawings of the navigation gauges against routes, fixes and battery states
 * that the tests lay out by hand. NavigationFix builds what onFix receives, and NavigationRoute
 * stands in for the route manager through sourceOf. Texts are read with textsOf. For drawings,
 * drawWith gets a recording text and either a recording canvas, whose calls are compared, or a
 * Page, whose pixels are compared with an icon drawn directly. The expected text calls come from
 * standardDraws, which runs the same base class drawing with set texts.
 */
#include "screens/gauges/NavigationFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/monitors/BatteryMonitor.h"
#include "app/testing/MonitorTimers.h"
#include "app/testing/QuietRouteManager.h"
#include "base/system/Clock.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageProducerKinds.h"
#include "graphics/pictures/GaugeIcons.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/gauges/testing/RecordingGaugeText.h"
#include "ui/core/Toolkit.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

using RecordingText = testing::RecordingGaugeText;
using Call = ui::testing::RecordingCanvas::Call;

// Keeps the inherited unit settings, since refresh changes nothing, and turns digit grouping off.
// The expected distances rely on that: 1200 and 2226 are written in metres without a separator.
class NavigationUnits final : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

// Fixes as the receivers fill them: each call sets a value and its bit.
class NavigationFix {
public:
    // The setters return the builder, so calls can be chained, and the bits add up across the
    // chain.
    NavigationFix& position(float longitude, float latitude) {
        fix_.longitude = longitude;
        fix_.latitude = latitude;
        fix_.flags |= app::GpsFix::FIX_POSITION;
        return *this;
    }
    NavigationFix& heading(float degrees) {
        fix_.heading = degrees;
        fix_.flags |= app::GpsFix::FIX_HEADING;
        return *this;
    }
    NavigationFix& speed(float kmh) {
        fix_.speed = kmh;
        fix_.flags |= app::GpsFix::FIX_SPEED;
        return *this;
    }
    NavigationFix& climb(float metresPerSecond) {
        fix_.verticalSpeed = metresPerSecond;
        fix_.flags |= app::GpsFix::FIX_VERTICAL_SPEED;
        return *this;
    }
    NavigationFix& variation(float degrees) {
        fix_.magneticVariation = degrees;
        fix_.flags |= app::GpsFix::FIX_MAGNETIC_VARIATION;
        return *this;
    }
    // A value left there without its bit, as a source may leave it.
    NavigationFix& staleSpeeds(float kmh, float metresPerSecond) {
        // Overwrites both speeds and leaves the flags alone. A chain that needs one valid speed
        // must therefore repeat it here, as speed(18).staleSpeeds(18, -0.5) does.
        fix_.speed = kmh;
        fix_.verticalSpeed = metresPerSecond;
        return *this;
    }
    // Lets a chain be passed where a fix is expected. The reference points into the builder, which
    // as a temporary lives only to the end of the full expression, so the case tables copy the fix
    // into a member of their own.
    operator const app::GpsFix&() const { return fix_; }

private:
    app::GpsFix fix_;
};

struct Texts {
    std::string value;
    std::string unit;
};

Texts textsOf(GaugeField& field) {
    // Both strings start with a marker text, so a valueText that returns early without clearing
    // them fails the comparison.
    os::String value(u"stale"), unit(u"stale");
    const NavigationUnits units;
    field.valueText(value, unit, units);
    return {os::toUtf8String(value), os::toUtf8String(unit)};
}

// A route the test lays out: its items ahead, its points ahead and its next
// target.
class NavigationRoute final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return route; }
    std::int32_t getState() override { return state; }
    std::uint32_t positionMeasure() override { return position; }
    // Answers for index 0 only, the one ManeuverField asks for, and gives null otherwise. With a
    // route but no items it returns an iterator that is not valid, so the field's other check is
    // exercised as well.
    std::unique_ptr<app::RouteItemIterator> getRouteIterator2(std::int32_t index) override {
        if (!route || index != 0) return nullptr;
        return std::make_unique<Items>(items);
    }
    std::unique_ptr<app::RouteIterator> getRouteIterator3(std::int32_t fromPoint) override {
        // Never null: another starting point gets an empty list. It does not look at the route
        // flag, so a pointer that skipped hasRoute would still find its points.
        return std::make_unique<Points>(fromPoint == 0 ? points : std::vector<app::RoutePointRecord>{});
    }
    bool getRoutePoint(std::int32_t n, app::RoutePointRecord& out) override {
        // The target is separate from points, so a test can give the pointer a distance without an
        // arrow target, or the other way round.
        if (n != 0 || !target) return false;
        out = *target;
        return true;
    }

    static app::RoutePointRecord pointAt(double longitude, double latitude) {
        app::RoutePointRecord point;
        // Degrees become the map units that PointerField converts back in valueText and compares
        // in relativeBearing.
        point.x = os::geo::degreesToUnits(longitude);
        point.y = os::geo::degreesToUnits(latitude);
        return point;
    }

    // The defaults describe a route that is being followed, with nothing ahead. Tests change these
    // members between calls, and a field sees the change at its next question.
    bool route = true;
    std::int32_t state = 1;
    std::uint32_t position = 0;
    std::vector<app::RouteItem> items;
    std::vector<app::RoutePointRecord> points;
    std::optional<app::RoutePointRecord> target;

private:
    // One iterator for both record types. It owns a copy of the list, so changing the route's
    // vectors does not disturb an iterator already handed out. current may be called only while
    // isValid holds.
    template <class Record, class Base>
    class Listed final : public Base {
    public:
        explicit Listed(std::vector<Record> records) : records_(std::move(records)) {}
        bool isValid() const override { return next_ < records_.size(); }
        const Record& current() const override { return records_[next_]; }
        void advance() override { ++next_; }

    private:
        std::vector<Record> records_;
        std::size_t next_ = 0;
    };
    using Items = Listed<app::RouteItem, app::RouteItemIterator>;
    using Points = Listed<app::RoutePointRecord, app::RouteIterator>;
};

RouteManagerSource sourceOf(NavigationRoute& route) {
    // The function holds a reference, so the route must outlive the fields built from it; the
    // tests declare it first.
    return [&route]() -> app::RouteManagerSeam* { return &route; };
}

app::RouteItem turnItem(std::int32_t angle, std::uint32_t measure, bool roundabout = false) {
    app::RouteItem item;
    item.hasManeuver = true;
    // The reverse of the decoding in ManeuverField::drawWith: 90 is stored as 270 in the nine bits
    // from bit 11 up, -45 as 135. Angles from -180 to 331 fit; a larger one would run into the
    // roundabout bit directly above.
    item.flags = static_cast<std::uint32_t>(angle + 180) << 11 | (roundabout ? 0x100000u : 0u);
    item.measure = measure;
    return item;
}

app::RouteItem plainItem(std::uint32_t measure) {
    // Sets the distance alone, for the case in which an item has neither a flag nor a turn to show
    // and only the text is drawn.
    app::RouteItem item;
    item.measure = measure;
    return item;
}

app::RouteItem routePointItem(bool viaPoint, std::uint32_t measure) {
    app::RouteItem item;
    // The flag word holds just the route point bit; viaPoint then chooses between the yellow flag
    // and the red one.
    item.flags = app::RouteItem::kRoutePoint;
    item.viaPoint = viaPoint;
    item.measure = measure;
    return item;
}

// The standard drawing of the texts alone, for the part of the cell the
// field leaves to them.
class ShownTexts final : public GaugeField {
public:
    // Holds UTF-8 texts and hands them out unchanged, whatever the unit preferences are.
    ShownTexts(std::string value, std::string unit) : value_(std::move(value)), unit_(std::move(unit)) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        value = os::fromUtf8(value_.data(), value_.size());
        unit = os::fromUtf8(unit_.data(), unit_.size());
    }

private:
    std::string value_;
    std::string unit_;
};

// Gives the text calls that drawValue makes for a cell, to compare with those of a field's
// drawWith. The width must be the part left beside the symbol, and unit must equal the pixel unit
// of the recording text used with the field, as the layout may depend on both.
std::vector<RecordingText::Draw> standardDraws(const Texts& texts, std::int32_t mode, std::int32_t x,
                                               std::int32_t y, std::int32_t width, std::int32_t height,
                                               std::int32_t unit) {
    RecordingText text;
    text.unit = unit;
    ui::testing::RecordingCanvas canvas;
    ShownTexts field(texts.value, texts.unit);
    const NavigationUnits units;
    field.drawValue(text, canvas, mode, x, y, width, height, units);
    return text.draws;
}

bool samePixels(const graphics::Painter& a, const graphics::Painter& b) {
    // Different sizes count as different and also end the comparison before a pixel outside the
    // smaller picture is read.
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (std::int32_t y = 0; y < a.height(); ++y)
        for (std::int32_t x = 0; x < a.width(); ++x) {
            graphics::Color pa = 0, pb = 0;
            a.getPixel(pa, x, y);
            b.getPixel(pb, x, y);
            if (pa != pb) return false;
        }
    return true;
}

constexpr graphics::Color kPaper = 0xFFF0F0F0u;

// A skin whose arrow styles differ: fill and outline of the turn arrow (16,
// 17), of automatic guidance (18, 19) and off the road (20, 21).
void colourArrows(graphics::testing::FakeSkin& skin) {
    const graphics::Color colours[] = {0xFF2040F0u, 0xFF101060u, 0xFF30C030u,
                                       0xFF003000u, 0xFF808080u, 0xFF202020u};
    for (std::int32_t i = 0; i < 6; ++i) skin.setColour(16 + i, colours[i]);
}

// A page to draw on, cleared to paper.
struct Page {
    // The canvas draws into the bitmap, so the bitmap is declared first and is built before it.
    // 160 x 80 holds the cells used here, which end at x 130 and y 60 at most. Pages that are
    // compared share the same paper and antialiasing, so a difference comes from the drawing.
    Page() : bitmap(160, 80), canvas(&bitmap) {
        bitmap.fillRect(graphics::Rect(0, 0, 160, 80), kPaper);
        canvas.setAntialias(1, 1);
    }
    graphics::Bitmap bitmap;
    graphics::PainterCanvas canvas;
};

// --- Registration ----------------------------------------------------------------------------

TEST(NavigationFieldsTest, EveryKeyIsRegisteredWithItsCaptionAndFollowsTheFixes) {
    GaugeFactories factories;
    // No route source is given, so the two route fields turn to the application's route manager.
    // Their expected texts are empty, as there is no route to report and the fix below carries no
    // position.
    addNavigationFields(factories, [] { return BatteryStatus{false, 64}; });
    GaugeRegistry registry;
    registry.create(factories);
    struct Case {
        const char16_t* key;
        const char* caption;
        const char* value;  // after the fix below
    } const cases[] = {
        {u"maneuver", "Next Turn", ""},
        {u"pointer", "Pointer", ""},
        {u"magvar", "Magnetic Variation", "-2.5\u00B0"},
        {u"glideratio", "Glide Ratio", "10.0:1"},
        {u"incline", "Climb angle", "-5.7\u00B0"},
        {u"power", "Battery", "64"},
    };
    // One fix feeds several fields. 36 km/h is 10 m/s, so sinking at 1 m/s gives the ratio 10.0:1
    // and the angle atan(-0.1), about -5.7 degrees. The battery field ignores it and shows the
    // reading passed at registration.
    registry.broadcastFix(NavigationFix().speed(36.0f).climb(-1.0f).variation(-2.5f));
    for (const Case& c : cases) {
        // Names the key in a failure message, since the cases share the same expectations.
        SCOPED_TRACE(os::toUtf8String(os::String(c.key)));
        GaugeKind* kind = registry.findField(os::String(c.key));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(os::toUtf8String(kind->caption()), c.caption);
        EXPECT_FALSE(kind->description().isEmpty());
        EXPECT_FALSE(kind->resettable());
        ASSERT_NE(kind->source(), nullptr);
        EXPECT_EQ(textsOf(*kind->source()).value, c.value);
    }
}

// --- Magnetic variation, glide ratio and climb angle -----------------------------------------

TEST(NavigationFieldsTest, VariationGlideRatioAndClimbAngleTexts) {
    enum Kind { kVariation, kGlide, kIncline };
    // The numbers follow from 3.6 km/h per m/s. Sinking at 0.02 m/s is 0.072 km/h, and 36 / 0.072
    // is 500; climbing at 2.5 m/s is 9 km/h, which with a speed of 9 km/h makes 45 degrees. The
    // values at exactly 0.01 pin the strict comparisons: they count as no movement.
    struct Case {
        const char* what;
        Kind kind;
        app::GpsFix fix;
        const char* value;  // empty: none, drawn as "-"
    } const cases[] = {
        {"a variation", kVariation, NavigationFix().variation(3.04f), "3.0\u00B0"},
        {"west", kVariation, NavigationFix().variation(-12.36f), "-12.4\u00B0"},
        {"no variation bit", kVariation, NavigationFix().speed(50.0f), ""},
        {"gliding down", kGlide, NavigationFix().speed(36.0f).climb(-1.0f), "10.0:1"},
        {"climbing gives a negative ratio", kGlide, NavigationFix().speed(36.0f).climb(2.0f), "-5.0:1"},
        {"exactly 0.01 m/s is level", kGlide, NavigationFix().speed(36.0f).climb(0.01f), ""},
        {"-0.01 m/s too", kGlide, NavigationFix().speed(36.0f).climb(-0.01f), ""},
        {"just above it", kGlide, NavigationFix().speed(36.0f).climb(-0.02f), "500.0:1"},
        {"the speed bit alone is enough", kGlide, NavigationFix().speed(18.0f).staleSpeeds(18.0f, -0.5f),
         "10.0:1"},
        {"neither bit", kGlide, NavigationFix().staleSpeeds(36.0f, -1.0f), ""},
        {"straight up", kIncline, NavigationFix().speed(0.0f).climb(1.0f), "90.0\u00B0"},
        {"straight down", kIncline, NavigationFix().speed(0.0f).climb(-1.0f), "-90.0\u00B0"},
        {"standing still", kIncline, NavigationFix().speed(0.0f).climb(0.0f), ""},
        {"a descent", kIncline, NavigationFix().speed(36.0f).climb(-1.0f), "-5.7\u00B0"},
        {"level but moving", kIncline, NavigationFix().speed(0.02f).climb(0.0f), "0.0\u00B0"},
        {"a crawl at 0.01 km/h", kIncline, NavigationFix().speed(0.01f).climb(0.0f), ""},
        {"the climb bit alone", kIncline, NavigationFix().climb(2.5f).staleSpeeds(9.0f, 2.5f), "45.0\u00B0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<GaugeField> field;
        if (c.kind == kVariation)
            field = std::make_unique<MagneticVariationField>();
        else
            field = std::make_unique<GlideRatioField>(c.kind == kIncline);
        // A new field for each case receives a single fix, so no value is left over from the case
        // before.
        field->onFix(c.fix);
        const Texts texts = textsOf(*field);
        EXPECT_EQ(texts.value, c.value);
        // The degree sign and the ":1" belong to the value; the unit stays empty for these fields.
        EXPECT_EQ(texts.unit, "");
    }
}

TEST(NavigationFieldsTest, AFixWithoutTheBitsClearsWhatTheLastOneGave) {
    MagneticVariationField variation;
    GlideRatioField glide;
    variation.onFix(NavigationFix().variation(4.0f));
    glide.onFix(NavigationFix().speed(36.0f).climb(-1.0f));
    // Asserted, because the empty texts below prove something only if there was a text to lose.
    ASSERT_EQ(textsOf(variation).value, "4.0\u00B0");
    ASSERT_EQ(textsOf(glide).value, "10.0:1");
    variation.onFix(NavigationFix().position(1.0f, 2.0f));
    // Repeats the very same speeds without their bits. The text must vanish all the same, so
    // validity comes from the bits and not from the numbers.
    glide.onFix(NavigationFix().position(1.0f, 2.0f).staleSpeeds(36.0f, -1.0f));
    EXPECT_EQ(textsOf(variation).value, "");
    EXPECT_EQ(textsOf(glide).value, "");
}

// --- Battery ---------------------------------------------------------------------------------

TEST(NavigationFieldsTest, BatteryTexts) {
    // The limits lie at 0 and 100: both still give a figure, while -1 and 101 give none. Charging
    // wins over any percentage, including a missing one, and has no unit.
    struct Case {
        BatteryStatus status;
        const char* value;
        const char* unit;
    } const cases[] = {
        {{false, 57}, "57", "%"},
        {{false, 0}, "0", "%"},
        {{false, 100}, "100", "%"},
        {{false, 101}, "", ""},
        {{false, BatteryStatus::kNoCharge}, "", ""},
        {{false, -1}, "", ""},
        {{true, 40}, "Charging", ""},
        {{true, BatteryStatus::kNoCharge}, "Charging", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status.percent) + (c.status.charging ? " charging" : ""));
        BatteryField field([&c] { return c.status; });
        const Texts texts = textsOf(field);
        EXPECT_EQ(texts.value, c.value);
        EXPECT_EQ(texts.unit, c.unit);
    }
    // Braces are needed here, as parentheses would declare a function. An empty reading gives the
    // default status, which is not charging and has no figure.
    BatteryField none{BatteryReading()};
    EXPECT_EQ(textsOf(none).value, "");
}

// The supply as the monitor polls it.
class NavigationPower final : public app::PowerReading {
public:
    // Returns whatever status holds at the moment of the call, so a test changes the supply by
    // assigning to it.
    platform::PowerStatus read() override { return status; }
    platform::PowerStatus status;
};

TEST(NavigationFieldsTest, TheBatteryMonitorsLastPollIsWhatTheFieldShows) {
    os::ManualTickSource clock;
    app::testing::ClockTimers timers(clock);
    NavigationPower power;
    // Set before the monitor is built: the first expectation, 72, comes before any call to poll in
    // this test.
    power.status = {true, 72, false};
    app::BatteryMonitor monitor(timers, power, [](std::int32_t) {});
    // The field is created once and kept through all steps, which checks that the reading looks at
    // the monitor anew each time instead of keeping the first level.
    BatteryField field(batteryReadingOf(monitor));
    EXPECT_EQ(textsOf(field).value, "72");
    struct Step {
        platform::PowerStatus status;
        const char* value;
    } const steps[] = {
        {{true, 71, true}, "Charging"},
        {{false, -1, false}, ""},
        // Without a battery the monitor knows no supply either.
        {{false, -1, true}, ""},
        {{true, 5, false}, "5"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        // The new status must be in place before the poll, as the field shows what the monitor
        // last polled and not the supply itself.
        power.status = s.status;
        monitor.poll();
        EXPECT_EQ(textsOf(field).value, s.value);
    }
}

// The cell (10, 20) 100 x 40 with an inset of 3 and a pixel unit of 2.
TEST(NavigationFieldsTest, TheBatterySymbolFillsFromTheBottomBesideTheText) {
    constexpr graphics::Color kWhite = BatteryField::kBodyFill;
    constexpr graphics::Color kGrey = BatteryField::kNoChargeFill;
    constexpr graphics::Color kBlack = BatteryField::kFrame;
    constexpr graphics::Color kBar = BatteryField::kLevel;
    // For 18 units of 2 pixels the body starts at 110 - 36 = 74 and, with the inset, at y 20 - 3 =
    // 17. The cap lies one unit higher at 15 and is 8 pixels shorter on each side. The bar keeps 4
    // pixels from the edges, so it runs from x 78 to 106 and ends at y 56. Half full, its top is
    // 21 + 17 = 38. At zero, top and bottom meet, yet the call is still made.
    struct Case {
        const char* what;
        std::int32_t mode;
        std::int32_t percent;
        graphics::Rect body;
        graphics::Color fill;
        graphics::Rect cap;  // the line's ends
        std::optional<graphics::Rect> bar;
        Texts texts;
    } const cases[] = {
        // 18 units wide; the bar's room is 60 - 8 - 17 = 35 pixels high.
        {"half",
         0,
         50,
         {74, 17, 110, 60},
         kWhite,
         {82, 15, 102, 15},
         graphics::Rect{78, 38, 106, 56},
         {"50", "%"}},
        {"full",
         0,
         100,
         {74, 17, 110, 60},
         kWhite,
         {82, 15, 102, 15},
         graphics::Rect{78, 21, 106, 56},
         {"100", "%"}},
        {"empty",
         0,
         0,
         {74, 17, 110, 60},
         kWhite,
         {82, 15, 102, 15},
         graphics::Rect{78, 56, 106, 56},
         {"0", "%"}},
        // 35 x 0.67 = 23.45: the bar's top is rounded down.
        {"a third",
         0,
         33,
         {74, 17, 110, 60},
         kWhite,
         {82, 15, 102, 15},
         graphics::Rect{78, 44, 106, 56},
         {"33", "%"}},
        {"no figure", 0, 101, {74, 17, 110, 60}, kGrey, {82, 15, 102, 15}, std::nullopt, {"", ""}},
        // Small cells: 13 units wide, the cap 3 units in.
        {"small",
         1,
         50,
         {84, 17, 110, 60},
         kWhite,
         {90, 15, 104, 15},
         graphics::Rect{88, 38, 106, 56},
         {"50", "%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics::testing::ScopedSkin skin;
        // Colour and width differ from the fallbacks used without a skin, black and 1, so the
        // cap's expectations show that the skin was asked.
        skin.skin().setColourSetLead(0, 0xFF123456u);
        skin.skin().setNeedleParameter(3);
        RecordingText text;
        text.unit = 2;
        ui::testing::RecordingCanvas canvas;
        BatteryField field([&c] { return BatteryStatus{false, c.percent}; });
        const NavigationUnits units;
        field.drawWith(text, canvas, c.mode, 10, 20, 100, 40, units, 3);

        // The body has to come first, since the bar is painted over it. Without a figure there is
        // one fill only, the grey body.
        const std::vector<Call> fills = canvas.callsOf("fillBordered");
        ASSERT_EQ(fills.size(), c.bar ? 2u : 1u);
        EXPECT_EQ(fills[0].rect, c.body);
        EXPECT_EQ(fills[0].colour, c.fill);
        EXPECT_EQ(fills[0].extra, kBlack);
        if (c.bar) {
            EXPECT_EQ(fills[1].rect, *c.bar);
            EXPECT_EQ(fills[1].colour, kBar);
            EXPECT_EQ(fills[1].extra, kBar);
        }
        const std::vector<Call> lines = canvas.callsOf("line");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rect, c.cap);
        EXPECT_EQ(lines[0].colour, 0xFF123456u);
        EXPECT_EQ(lines[0].extra, 3u);
        // The text's width is what the body leaves: 100 - 36 = 64 in the normal mode and 100 - 26
        // = 74 in the small one.
        EXPECT_EQ(text.draws, standardDraws(c.texts, c.mode, 10, 20, 100 - (c.body.x1 - c.body.x0), 40, 2));

        // Drawn a second time on a real bitmap, to store a picture for inspection; nothing is
        // compared here.
        Page page;
        field.drawWith(text, page.canvas, c.mode, 10, 20, 100, 40, units, 3);
        std::string name = std::string("gauge_battery_") + c.what;
        // The case names contain spaces, which the picture names should not: "a third" becomes
        // gauge_battery_a_third.
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        graphics::testing::saveForLooking(page.bitmap, name);
    }
}

TEST(NavigationFieldsTest, WhileChargingTheTextFillsTheWholeCellWithoutASymbol) {
    RecordingText text;
    ui::testing::RecordingCanvas canvas;
    BatteryField field([] { return BatteryStatus{true, 30}; });
    const NavigationUnits units;
    field.drawWith(text, canvas, 0, 10, 20, 200, 40, units, 3);
    // The field's text goes to the recording text, so an empty canvas means that neither the body,
    // the cap nor the level bar was drawn, although a percentage is known.
    EXPECT_TRUE(canvas.calls().empty());
    EXPECT_EQ(text.draws, standardDraws({"Charging", ""}, 0, 10, 20, 200, 40, 1));
}

// --- Next turn -------------------------------------------------------------------------------

TEST(NavigationFieldsTest, TheNextTurnsDistanceIsMeasuredFromThePosition) {
    NavigationRoute route;
    // Measured to the end of the route: the turn at 4700 is 5000 - 4700 = 300 m ahead. One at 5100
    // lies behind, where the difference is held at 0 instead of wrapping. Only the first item
    // counts, so the second turn at 1000 has no effect.
    route.position = 5000;
    ManeuverField field(sourceOf(route));
    struct Case {
        const char* what;
        bool hasRoute;
        std::vector<app::RouteItem> items;
        Texts texts;
    } const cases[] = {
        {"a turn 300 m ahead", true, {turnItem(90, 4700), turnItem(-90, 1000)}, {"300", "m"}},
        {"a route point next", true, {routePointItem(true, 3800)}, {"1200", "m"}},
        {"at the turn", true, {turnItem(45, 5000)}, {"0", "m"}},
        {"a turn behind counts as here", true, {turnItem(45, 5100)}, {"0", "m"}},
        {"nothing ahead", true, {}, {"", ""}},
        {"no route", false, {turnItem(90, 4700)}, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same field serves all cases. It stores nothing about the route, so each change shows
        // at the next call.
        route.route = c.hasRoute;
        route.items = c.items;
        const Texts texts = textsOf(field);
        EXPECT_EQ(texts.value, c.texts.value);
        EXPECT_EQ(texts.unit, c.texts.unit);
    }
}

TEST(NavigationFieldsTest, WithoutARouteOrAManeuverTheRouteFieldsDrawNothing) {
    NavigationRoute route;
    // The pointer gets a target, a position and a usable heading, so the missing route alone can
    // keep it from drawing.
    route.target = NavigationRoute::pointAt(13.0, 52.01);
    route.points = {*route.target};
    ManeuverField maneuver(sourceOf(route));
    PointerField pointer(sourceOf(route));
    pointer.onFix(NavigationFix().position(13.0f, 52.0f).heading(0).speed(30.0f));
    const NavigationUnits units;
    struct Case {
        const char* what;
        bool hasRoute;
        bool items;
    } const cases[] = {{"no route", false, true}, {"a route with nothing ahead", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        route.route = c.hasRoute;
        route.items = c.items ? std::vector<app::RouteItem>{turnItem(90, 0)} : std::vector<app::RouteItem>{};
        RecordingText text;
        ui::testing::RecordingCanvas canvas;
        maneuver.drawWith(text, canvas, 0, 10, 20, 120, 40, units, 4);
        // The pointer is left out of the second case, because it needs just a route and would draw
        // there even with no maneuver ahead.
        if (!c.hasRoute) pointer.drawWith(text, canvas, 0, 10, 20, 120, 40, units, 4);
        EXPECT_TRUE(canvas.calls().empty());
        EXPECT_TRUE(text.draws.empty());
    }
}

TEST(NavigationFieldsTest, ARoutePointShowsItsFlagInTheMiddleOfTheSquare) {
    ui::testing::FixtureImageCache cache;
    // The two flags have different sizes, so the expected rectangle tells which image was drawn as
    // well as where. In a square of 44 the 10 x 12 image is moved by 17 and 16, the 8 x 6 one by
    // 18 and 19.
    cache.add(graphics::img::kRpRed.named.id, graphics::newClearedBitmap(10, 12));
    cache.add(graphics::img::kRpYellow.named.id, graphics::newClearedBitmap(8, 6));
    // The toolkit keeps a pointer to this local cache, so it is reset at the end of the test,
    // before the cache is destroyed.
    ui::Toolkit::setImageCache(&cache);
    NavigationRoute route;
    route.position = 1500;
    ManeuverField field(sourceOf(route));
    const NavigationUnits units;
    struct Case {
        bool viaPoint;
        graphics::Rect image;
    } const cases[] = {
        // The square runs from (86, 16) to (130, 60).
        {false, {103, 32, 113, 44}},
        {true, {104, 35, 112, 41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viaPoint ? "via point" : "destination");
        // With the position at 1500 this is 300 m ahead. The flag does not replace the distance,
        // which is drawn 120 - 40 - 4 = 76 wide.
        route.items = {routePointItem(c.viaPoint, 1200)};
        RecordingText text;
        ui::testing::RecordingCanvas canvas;
        field.drawWith(text, canvas, 0, 10, 20, 120, 40, units, 4);
        const std::vector<Call> images = canvas.callsOf("image");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].rect, c.image);
        EXPECT_EQ(images[0].extra, 255u);
        EXPECT_EQ(text.draws, standardDraws({"300", "m"}, 0, 10, 20, 76, 40, 1));
    }
    ui::Toolkit::setImageCache(nullptr);
}

// The turn symbols are the gauge icons themselves: the field's picture is
// compared with the icon drawn straight into the square.
TEST(NavigationFieldsTest, ATurnIsDrawnByItsAngleInTheStyleOfTheRouteState) {
    graphics::testing::ScopedSkin skin;
    // A colour unlike the white fallback, so the roundabout matches only if its island is taken
    // from the skin.
    skin.skin().setColour(0, 0xFF40A040u);
    colourArrows(skin.skin());
    const graphics::Rect square(86, 16, 130, 60);
    enum Symbol { kNone, kTurn, kRoundabout };
    // State 1 draws in style 0 and other states in style 2. State 0 separates the symbols: the
    // plain turn disappears while the roundabout stays, dimmed.
    struct Case {
        const char* what;
        app::RouteItem item;
        std::int32_t state;
        Symbol symbol;
        float angle;
        std::int32_t style;
    } const cases[] = {
        {"a right turn while following", turnItem(90, 100), 1, kTurn, 90.0f, 0},
        {"a left turn off the route", turnItem(-45, 100), 2, kTurn, -45.0f, 2},
        {"a turn without a route state", turnItem(90, 100), 0, kNone, 0, 0},
        {"a roundabout while following", turnItem(120, 100, true), 1, kRoundabout, 120.0f, 0},
        {"a roundabout without a route state", turnItem(-60, 100, true), 0, kRoundabout, -60.0f, 2},
        {"no maneuver at the item", plainItem(100), 1, kNone, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavigationRoute route;
        route.position = 400;
        route.state = c.state;
        route.items = {c.item};
        ManeuverField field(sourceOf(route));
        RecordingText text;
        const NavigationUnits units;
        Page drawn;
        field.drawWith(text, drawn.canvas, 0, 10, 20, 120, 40, units, 4);
        // For kNone nothing is drawn on this page, so the field must have left its own page blank
        // too. The text does not disturb the comparison, as it goes to the recording text.
        Page expected;
        if (c.symbol == kTurn) graphics::ArrowIcon::drawTurnIcon(expected.canvas, square, c.angle, c.style);
        if (c.symbol == kRoundabout)
            graphics::ArrowIcon::drawManeuverIcon(expected.canvas, square, c.angle, 7, c.style, 0xFF40A040u);
        EXPECT_TRUE(samePixels(drawn.bitmap, expected.bitmap));
        if (c.symbol == kTurn) {
            // The comparison tells the styles apart.
            Page other;
            // 2 - style swaps the two styles in use, 0 and 2. If both looked alike, the comparison
            // above could not notice a wrong one.
            graphics::ArrowIcon::drawTurnIcon(other.canvas, square, c.angle, 2 - c.style);
            EXPECT_FALSE(samePixels(drawn.bitmap, other.bitmap));
        }
        if (c.symbol == kRoundabout)
            graphics::testing::saveForLooking(drawn.bitmap, "gauge_next_turn_roundabout");
        EXPECT_EQ(text.draws, standardDraws({"300", "m"}, 0, 10, 20, 76, 40, 1));
    }
}

// --- Pointer ---------------------------------------------------------------------------------

TEST(NavigationFieldsTest, ThePointersDistanceNeedsAPositionAndATarget) {
    // The points list stays empty throughout, as the distance depends on the target alone.
    NavigationRoute route;
    PointerField field(sourceOf(route));
    // One field runs through all cases in order. The second fix has no position, so it must hide
    // the one stored by the first. At the equator 0.02 degrees of longitude are about 0.02 x
    // 111.32 km, hence 2226 m.
    struct Case {
        const char* what;
        app::GpsFix fix;
        std::optional<app::RoutePointRecord> target;
        Texts texts;
    } const cases[] = {
        // 0.001 degrees of latitude at 52 degrees north are 111 m.
        {"a target to the north",
         NavigationFix().position(13.0f, 52.0f),
         NavigationRoute::pointAt(13.0, 52.001),
         {"111", "m"}},
        {"the position lost", NavigationFix().speed(40.0f), NavigationRoute::pointAt(13.0, 52.001), {"", ""}},
        {"no target", NavigationFix().position(13.0f, 52.0f), std::nullopt, {"", ""}},
        {"a target 2.2 km east",
         NavigationFix().position(0.0f, 0.0f),
         NavigationRoute::pointAt(0.02, 0.0),
         {"2226", "m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        route.target = c.target;
        field.onFix(c.fix);
        const Texts texts = textsOf(field);
        EXPECT_EQ(texts.value, c.texts.value);
        EXPECT_EQ(texts.unit, c.texts.unit);
    }
}

TEST(NavigationFieldsTest, ThePointerTurnsByTheTargetsBearingLessTheHeading) {
    // The target lies due east of the position.
    NavigationRoute route;
    // Seen from (0, 0) the bearing is 90, and the result is 90 less the heading. Heading 350 gives
    // -260, which stays because only values below -360 or from 360 up are folded. Heading -300
    // gives 390 and folds to 30, and 460 gives -370 and folds to -10.
    route.points = {NavigationRoute::pointAt(0.01, 0.0)};
    struct Case {
        const char* what;
        std::vector<app::GpsFix> fixes;
        float bearing;
    } const cases[] = {
        {"heading north", {NavigationFix().position(0, 0).heading(0).speed(30.0f)}, 90.0f},
        {"heading east", {NavigationFix().position(0, 0).heading(90.0f).speed(30.0f)}, 0.0f},
        {"heading west", {NavigationFix().position(0, 0).heading(270.0f).speed(30.0f)}, -180.0f},
        {"heading just west of north",
         {NavigationFix().position(0, 0).heading(350.0f).speed(30.0f)},
         -260.0f},
        {"a heading below zero folds once",
         {NavigationFix().position(0, 0).heading(-300.0f).speed(30.0f)},
         30.0f},
        {"a heading beyond a turn folds once",
         {NavigationFix().position(0, 0).heading(460.0f).speed(30.0f)},
         -10.0f},
        {"2.0 km/h keeps the last heading",
         {NavigationFix().position(0, 0).heading(90.0f).speed(30.0f),
          NavigationFix().position(0, 0).heading(180.0f).speed(2.0f)},
         0.0f},
        {"a heading without a speed is kept out",
         {NavigationFix().position(0, 0).heading(90.0f).speed(30.0f),
          NavigationFix().position(0, 0).heading(180.0f)},
         0.0f},
        {"2.1 km/h is moving",
         {NavigationFix().position(0, 0).heading(90.0f).speed(30.0f),
          NavigationFix().position(0, 0).heading(180.0f).speed(2.1f)},
         -90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointerField field(sourceOf(route));
        // Where there are two fixes, the first stores heading 90 and the second offers 180. A
        // result of 0 means that the second heading was refused, -90 that it was taken.
        for (const app::GpsFix& fix : c.fixes) field.onFix(fix);
        // The tolerance leaves room for rounding in the conversion to map units and in float
        // arithmetic.
        EXPECT_NEAR(field.relativeBearing(), c.bearing, 0.05f);
    }
    PointerField field(sourceOf(route));
    // With the point still there this heading would give 45, so the exact 0 below comes from the
    // empty list and not from the angles.
    field.onFix(NavigationFix().position(0, 0).heading(45.0f).speed(30.0f));
    route.points.clear();
    EXPECT_EQ(field.relativeBearing(), 0.0f) << "no point ahead";
}

TEST(NavigationFieldsTest, ThePointerIsDimmedWithoutAHeading) {
    graphics::testing::ScopedSkin skin;
    colourArrows(skin.skin());
    const graphics::Rect square(86, 16, 130, 60);
    NavigationRoute route;
    route.points = {NavigationRoute::pointAt(0.01, 0.0)};
    route.target = route.points.front();
    // Both cases have the bearing 90: while standing, the heading is not taken, but the stored one
    // starts at 0 as well. The pictures can therefore differ only in style.
    struct Case {
        const char* what;
        app::GpsFix fix;
        float bearing;
        std::int32_t style;
    } const cases[] = {
        {"moving north", NavigationFix().position(0, 0).heading(0).speed(30.0f), 90.0f, 0},
        {"standing", NavigationFix().position(0, 0).heading(0).speed(1.0f), 90.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointerField field(sourceOf(route));
        field.onFix(c.fix);
        RecordingText text;
        const NavigationUnits units;
        Page drawn;
        field.drawWith(text, drawn.canvas, 0, 10, 20, 120, 40, units, 4);
        Page expected;
        // Uses the field's own bearing, so that tiny rounding differences cannot change pixels.
        // The angle itself is checked separately on the next line.
        graphics::ArrowIcon::drawDirection(expected.canvas, square, field.relativeBearing(), c.style);
        EXPECT_NEAR(field.relativeBearing(), c.bearing, 0.05f);
        EXPECT_TRUE(samePixels(drawn.bitmap, expected.bitmap));
        Page other;
        // Drawn in the opposite style, 2 for 0 and 0 for 2, to show that the match above depends
        // on the style.
        graphics::ArrowIcon::drawDirection(other.canvas, square, field.relativeBearing(), 2 - c.style);
        EXPECT_FALSE(samePixels(drawn.bitmap, other.bitmap));
        EXPECT_EQ(text.draws, standardDraws(textsOf(field), 0, 10, 20, 76, 40, 1));
        graphics::testing::saveForLooking(drawn.bitmap, std::string("gauge_pointer_") +
                                                            (c.style == 0 ? "moving" : "standing"));
    }
}

TEST(NavigationFieldsTest, ThePointerShowsADashWhileThePositionIsInvalid) {
    NavigationRoute route;
    route.target = NavigationRoute::pointAt(0.01, 0.0);
    PointerField field(sourceOf(route));
    // The speed alone, with neither position nor heading. The target exists, so the missing
    // position is the reason for the missing distance.
    field.onFix(NavigationFix().speed(30.0f));
    RecordingText text;
    ui::testing::RecordingCanvas canvas;
    const NavigationUnits units;
    field.drawWith(text, canvas, 0, 10, 20, 120, 40, units, 4);
    // The field's value is empty, and the standard drawing puts a dash in its place, in the usual
    // width beside the symbol.
    EXPECT_EQ(text.draws, standardDraws({"-", ""}, 0, 10, 20, 76, 40, 1));
    // The direction arrow reaches the canvas as a single image, and it is drawn even though there
    // is no position to point from.
    EXPECT_EQ(canvas.callsOf("image").size(), 1u);
}

}  // namespace
}  // namespace screens
