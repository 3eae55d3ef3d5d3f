#include "screens/gauges/MotionFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageProducerKinds.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/gauges/testing/RecordingGaugeText.h"
#include "ui/core/Toolkit.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

using app::GpsFix;

// Unit choice by plain numbers. As the expected texts show, distance 0, 1 and 2 give km/h, knots
// and mph, and elevation 1 and 0 give metres and feet.
class MotionUnits final : public os::UnitPreferences {
public:
    MotionUnits(std::int32_t distance, std::int32_t elevation) {
        distanceUnit = distance;
        elevationUnit = elevation;
    }
    // Does nothing, so the units given to the constructor stay in force for the whole test.
    void refresh() override {}
    // Without grouping, an altitude of 1025.1 ft has no thousands separator, whatever the
    // machine's settings are.
    bool groupDigits() const override { return false; }
};

// A fix with every value the fields read; each with* sets the value and
// its validity bit, without() clears bits again.
class MotionFix {
public:
    MotionFix& at(std::uint32_t unixSeconds) {
        fix_.time = os::DateTime::fromUnixTime(unixSeconds);
        fix_.flags |= GpsFix::FIX_TIME;
        return *this;
    }
    MotionFix& speed(float kmh) { return set(fix_.speed, kmh, GpsFix::FIX_SPEED); }
    MotionFix& heading(float degrees) { return set(fix_.heading, degrees, GpsFix::FIX_HEADING); }
    MotionFix& mode(std::int32_t mode) { return set(fix_.fixMode, mode, GpsFix::FIX_MODE); }
    MotionFix& hdop(float v) { return set(fix_.hdop, v, GpsFix::FIX_HDOP); }
    MotionFix& vdop(float v) { return set(fix_.vdop, v, GpsFix::FIX_VDOP); }
    MotionFix& error(float metres) { return set(fix_.horizontalError, metres, GpsFix::FIX_HORIZONTAL_ERROR); }
    MotionFix& satellites(std::int32_t n) { return set(fix_.satellitesUsed, n, GpsFix::FIX_SATELLITES_USED); }
    MotionFix& altitude(float metres) { return set(fix_.altitude, metres, GpsFix::FIX_ALTITUDE); }
    MotionFix& simulated() {
        fix_.flags |= GpsFix::FIX_SIMULATED;
        return *this;
    }
    // Only the bit goes; the value stays in the fix. A field that ignored its bit would therefore
    // show a plausible number and fail the test.
    MotionFix& without(std::uint32_t bits) {
        fix_.flags &= ~bits;
        return *this;
    }
    const GpsFix& fix() const { return fix_; }

    // The typical moving fix of these tests.
    static MotionFix typical() {
        MotionFix f;
        f.at(1715076000u)
            .speed(36.0f)
            .heading(123.4f)
            .mode(GpsFix::kMode3D)
            .hdop(0.94f)
            .vdop(1.56f)
            .error(12.4f)
            .satellites(7)
            .altitude(312.46f);
        return f;
    }

private:
    // Returns a reference to the builder itself, so a chain begun on a temporary has to be used or
    // copied within the same statement.
    template <class T>
    MotionFix& set(T& field, T value, std::uint32_t bit) {
        field = value;
        fix_.flags |= bit;
        return *this;
    }

    GpsFix fix_;
};

class MotionFieldsTest : public ::testing::Test {
protected:
    // The azimuth format is a global that several tests change. It is remembered here and restored
    // in the destructor, so the order of the tests does not matter.
    MotionFieldsTest() : savedAzimuthFormat_(os::Units::azimuthFormat) {
        GaugeFactories factories;
        addMotionFields(factories);
        // Altitude is added after the others, as a separate step, and must succeed because none of
        // the other keys is "elev".
        EXPECT_TRUE(addAltitudeField(factories));
        gauges_ = std::make_unique<GaugeRegistry>([](const os::String&) { return true; });
        gauges_->create(factories);
    }
    ~MotionFieldsTest() override { os::Units::azimuthFormat = savedAzimuthFormat_; }

    GaugeKind& kind(const char16_t* key) {
        GaugeKind* k = gauges_->findField(os::String(key));
        if (k == nullptr) ADD_FAILURE() << "no field " << os::toUtf8String(os::String(key));
        return *k;
    }

    // "value unit", or "" for the placeholder.
    std::string shown(const char16_t* key, const os::UnitPreferences& units) {
        os::String value;
        os::String unit;
        kind(key).source()->valueText(value, unit, units);
        // An empty value decides alone; a unit left behind without a value would not be noticed
        // here.
        if (value.isEmpty()) return "";
        return unit.isEmpty() ? os::toUtf8String(value)
                              : os::toUtf8String(value) + " " + os::toUtf8String(unit);
    }
    std::string shown(const char16_t* key) { return shown(key, metric_); }

    void send(const MotionFix& f) { gauges_->broadcastFix(f.fix()); }

    MotionUnits metric_{0, 1};
    std::int32_t savedAzimuthFormat_;
    std::unique_ptr<GaugeRegistry> gauges_;
};

// The tests that sweep over all fields use this list, so a new field has to be entered here to be
// covered by them.
const char16_t* const kMotionKeys[] = {u"speed",  u"azimuth",    u"gpsfix", u"hdop",
                                       u"xyprec", u"satellites", u"vdop",   u"elev"};

// The group is not passed to the factories anywhere, so the expected groups check what the
// registry itself assigns to each key.
TEST_F(MotionFieldsTest, EveryKeyHasItsCaptionAndIsNeitherResettableNorBlindToDemos) {
    struct Case {
        const char16_t* key;
        const char* caption;
        std::int32_t group;
    } const cases[] = {
        {u"speed", "Speed", GaugeRegistry::kGpsData},
        {u"azimuth", "Heading", GaugeRegistry::kGpsData},
        {u"gpsfix", "GPS Fix Quality", GaugeRegistry::kPrecision},
        {u"hdop", "HDOP", GaugeRegistry::kPrecision},
        {u"xyprec", "EPE", GaugeRegistry::kPrecision},
        {u"satellites", "Used Satellites", GaugeRegistry::kPrecision},
        {u"vdop", "VDOP", GaugeRegistry::kPrecision},
        {u"elev", "Altitude", GaugeRegistry::kAltitude},
    };
    for (const Case& c : cases) {
        GaugeKind& k = kind(c.key);
        EXPECT_EQ(os::toUtf8String(k.caption()), c.caption);
        EXPECT_EQ(k.group(), c.group) << c.caption;
        EXPECT_FALSE(k.resettable()) << c.caption;
        EXPECT_FALSE(k.ignoresSimulatedFixes()) << c.caption;
    }
    EXPECT_EQ(os::toUtf8String(kind(u"elev").description()), "The elevation above geoid (mean sea level).");
    // The description is put together from several literals; comparing the whole sentence catches
    // a space lost or doubled at a join.
    EXPECT_EQ(os::toUtf8String(kind(u"xyprec").description()),
              "Estimated position error (horizontal) - for 95% probability. The data is available only from "
              "Garmin receivers.");

    // "elev" is added apart, once.
    GaugeFactories factories;
    // A fresh set of factories is used, because the fixture has already added "elev" to its own.
    addMotionFields(factories);
    EXPECT_EQ(factories.find(os::String(u"elev")), nullptr);
    EXPECT_TRUE(addAltitudeField(factories));
    EXPECT_FALSE(addAltitudeField(factories));
}

TEST_F(MotionFieldsTest, ATypicalFixInEachUnitSystem) {
    const MotionUnits nautical{1, 0};
    const MotionUnits imperial{2, 0};
    struct Case {
        const char16_t* key;
        const char* metric;
        const char* nautical;
        const char* imperial;
    } const cases[] = {
        {u"speed", "36.0 km/h", "19.4 kt", "22.4 mph"},
        {u"azimuth", "123.4\u00B0", "123.4\u00B0", "123.4\u00B0"},
        {u"gpsfix", "3D", "3D", "3D"},
        {u"hdop", "0.9", "0.9", "0.9"},
        {u"vdop", "1.6", "1.6", "1.6"},
        {u"xyprec", "12 m", "41 ft", "41 ft"},
        {u"satellites", "7", "7", "7"},
        {u"elev", "312.5 m", "1025.1 ft", "1025.1 ft"},
    };
    os::Units::azimuthFormat = 0;
    send(MotionFix::typical());
    for (const Case& c : cases) {
        const std::string key = os::toUtf8String(os::String(c.key));
        EXPECT_EQ(shown(c.key, metric_), c.metric) << key;
        EXPECT_EQ(shown(c.key, nautical), c.nautical) << key;
        EXPECT_EQ(shown(c.key, imperial), c.imperial) << key;
    }
}

TEST_F(MotionFieldsTest, TheHeadingAsACompassPoint) {
    os::Units::azimuthFormat = 1;
    struct Case {
        float degrees;
        const char* shown;
    } const cases[] = {{0.0f, "N"},    {22.4f, "N"},  {22.6f, "NE"},
                       {123.4f, "SE"}, {270.0f, "W"}, {350.0f, "N"}};
    for (const Case& c : cases) {
        send(MotionFix::typical().heading(c.degrees));
        EXPECT_EQ(shown(u"azimuth"), c.shown) << c.degrees;
    }
}

TEST_F(MotionFieldsTest, EachFixModeHasItsName) {
    // This field supplies the dash as its own value, so the helper returns "-" here where other
    // fields without data give an empty string.
    EXPECT_EQ(shown(u"gpsfix"), "-") << "before the first fix";
    struct Case {
        std::int32_t mode;
        const char* name;
    } const cases[] = {
        {GpsFix::kModeInvalid, "Invalid"},
        {GpsFix::kModeUnknown, "Unknown"},
        {GpsFix::kMode2D, "2D"},
        {GpsFix::kMode3D, "3D"},
        {GpsFix::kMode2DDiff, "2D diff"},
        {GpsFix::kMode3DDiff, "3D diff"},
        {GpsFix::kModePps, "PPS"},
        {GpsFix::kModeRtk, "RTK"},
        {GpsFix::kModeFloatRtk, "Float RTK"},
        {GpsFix::kModeEstimated, "Estimated"},
        {42, "Unknown"},
    };
    // The last row, 42, is not a listed mode and has to fall back to "Unknown" like the mode that
    // really has that name.
    for (const Case& c : cases) {
        send(MotionFix::typical().mode(c.mode));
        EXPECT_EQ(shown(u"gpsfix"), c.name) << c.mode;
    }
    // The mode value is still 2D; only its bit is missing, which must be enough to hide the name.
    send(MotionFix::typical().mode(GpsFix::kMode2D).without(GpsFix::FIX_MODE));
    EXPECT_EQ(shown(u"gpsfix"), "-");
}

TEST_F(MotionFieldsTest, AFixWithoutTheFieldsDataShowsThePlaceholderUntilItComesBack) {
    struct Case {
        const char16_t* key;
        std::uint32_t bit;
        const char* shown;
    } const cases[] = {
        {u"speed", GpsFix::FIX_SPEED, "36.0 km/h"},
        {u"azimuth", GpsFix::FIX_HEADING, "123.4\u00B0"},
        {u"gpsfix", GpsFix::FIX_MODE, "3D"},
        {u"hdop", GpsFix::FIX_HDOP, "0.9"},
        {u"vdop", GpsFix::FIX_VDOP, "1.6"},
        {u"xyprec", GpsFix::FIX_HORIZONTAL_ERROR, "12 m"},
        {u"satellites", GpsFix::FIX_SATELLITES_USED, "7"},
        {u"elev", GpsFix::FIX_ALTITUDE, "312.5 m"},
    };
    // Format 0 makes the heading show as degrees, as the table expects.
    os::Units::azimuthFormat = 0;
    for (const Case& c : cases) {
        const std::string key = os::toUtf8String(os::String(c.key));
        // Wrapping the literal in std::u16string compares the characters; two plain pointers would
        // be compared by address. Only "gpsfix" has a dash of its own.
        EXPECT_EQ(shown(c.key), c.key == std::u16string(u"gpsfix") ? "-" : "") << key << " before any fix";
        send(MotionFix::typical());
        EXPECT_EQ(shown(c.key), c.shown) << key;
        // Every other field keeps its value; this one turns to the placeholder.
        send(MotionFix::typical().without(c.bit));
        EXPECT_EQ(shown(c.key), c.key == std::u16string(u"gpsfix") ? "-" : "") << key;
        for (const char16_t* other : kMotionKeys) {
            if (std::u16string(other) != c.key) {
                EXPECT_NE(shown(other), "") << key << " cleared " << os::toUtf8String(other);
            }
        }
        send(MotionFix::typical());
        EXPECT_EQ(shown(c.key), c.shown) << key << " back";
        // An empty fix takes the data from all fields again, so the "before any fix" check of the
        // next row starts from the same state as the first.
        gauges_->broadcastFix(GpsFix());
    }
}

// -2 is in the table to show that -1 alone is special: other negative counts are printed as they
// are.
TEST_F(MotionFieldsTest, TheSatelliteCountMinusOneIsUnknownAndZeroIsShown) {
    struct Case {
        std::int32_t count;
        const char* shown;
    } const cases[] = {{-1, ""}, {0, "0"}, {1, "1"}, {12, "12"}, {-2, "-2"}};
    for (const Case& c : cases) {
        send(MotionFix::typical().satellites(c.count));
        EXPECT_EQ(shown(u"satellites"), c.shown) << c.count;
    }
}

TEST_F(MotionFieldsTest, TheDilutionsFollowOnlyTheirOwnBit) {
    struct Case {
        float hdop, vdop;
        std::uint32_t cleared;
        const char* hdopShown;
        const char* vdopShown;
    } const cases[] = {
        {10.0f, 9.94f, 0, "10.0", "9.9"},
        {1.06f, 25.5f, 0, "1.1", "25.5"},
        {3.0f, 4.0f, GpsFix::FIX_HDOP, "", "4.0"},
        {3.0f, 4.0f, GpsFix::FIX_VDOP, "3.0", ""},
        {3.0f, 4.0f, GpsFix::FIX_HDOP | GpsFix::FIX_VDOP, "", ""},
    };
    for (const Case& c : cases) {
        send(MotionFix::typical().hdop(c.hdop).vdop(c.vdop).without(c.cleared));
        EXPECT_EQ(shown(u"hdop"), c.hdopShown) << c.hdop;
        EXPECT_EQ(shown(u"vdop"), c.vdopShown) << c.vdop;
    }
}

TEST_F(MotionFieldsTest, ALostPositionAResetAndDemosChangeNothing) {
    os::Units::azimuthFormat = 0;
    send(MotionFix::typical());
    std::vector<std::string> before;
    // The texts are taken from the fields themselves, so the later comparison asks only whether
    // something changed, not what the right text is.
    for (const char16_t* key : kMotionKeys) before.push_back(shown(key));
    gauges_->broadcastFixLost();
    ASSERT_TRUE(gauges_->resetAll());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(shown(kMotionKeys[i]), before[i]) << os::toUtf8String(kMotionKeys[i]);

    // 72 and 3 differ from the 36 and 7 of the typical fix, so values left over from the earlier
    // fix cannot pass for the simulated ones.
    send(MotionFix::typical().speed(72.0f).satellites(3).simulated());
    EXPECT_EQ(shown(u"speed"), "72.0 km/h");
    EXPECT_EQ(shown(u"satellites"), "3");
}

// --- Drawing ---------------------------------------------------------------------------------

using MotionText = testing::RecordingGaugeText;

// The draws of the value text in the text colour (not its shadow).
std::vector<MotionText::Draw> motionValueDraws(const MotionText& text, const GaugeField& field) {
    std::vector<MotionText::Draw> out;
    for (const MotionText::Draw& d : text.draws)
        if (d.colour == field.textColour) out.push_back(d);
    return out;
}

struct MotionNeedlePixels {
    std::int32_t grey = 0, blue = 0;
    double blueX = 0, blueY = 0;  // mean position of the blue half
    // Starts far below any real row, so the first blue pixel replaces it. If none is found it
    // stays huge, and a check against an upper limit fails.
    std::int32_t blueTop = 1 << 30;
};

// Only exact colours are counted. Pixels blended at an edge match neither colour, which is why the
// tests ask for minimum counts and not for exact ones.
MotionNeedlePixels motionNeedlePixels(const graphics::Painter& bitmap) {
    MotionNeedlePixels p;
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
        for (std::int32_t x = 0; x < bitmap.width(); ++x) {
            graphics::Color c = 0;
            bitmap.getPixel(c, x, y);
            if (c == 0xFF808080u) ++p.grey;
            if (c == 0xFFFF0000u) {
                ++p.blue;
                p.blueX += x;
                p.blueY += y;
                if (y < p.blueTop) p.blueTop = y;
            }
        }
    }
    // Turns the sums into means; without blue pixels they stay 0 and nothing is divided by zero.
    if (p.blue > 0) {
        p.blueX /= p.blue;
        p.blueY /= p.blue;
    }
    return p;
}

TEST_F(MotionFieldsTest, TheHeadingNeedleSitsAtTheRightAndNarrowsTheText) {
    // Format 1 turns heading 90 into the single letter "E", whose width is easy to reckon with.
    os::Units::azimuthFormat = 1;
    // drawWith is not part of GaugeField, so the concrete type is needed. A cast to a reference
    // throws if the registry holds another type under this key.
    auto& field = dynamic_cast<HeadingField&>(*kind(u"azimuth").source());
    struct Case {
        bool valid;
        std::int32_t extra;
        // The text is centred in what the needle leaves over. Without a needle that is 10 + (200 -
        // 12) / 2 = 104; with one 40 wide it is 10 + (160 - 12) / 2 = 84; with one 44 wide it is
        // 10 + (156 - 12) / 2 = 82.
        std::int32_t textX;     // the value's left edge
        graphics::Rect needle;  // empty: none drawn
    } const cases[] = {
        // Cell (10, 20) 200 x 40; "E" is 12 wide.
        {false, 0, 104, {0, 0, 0, 0}},
        {true, 0, 84, {169, 20, 209, 60}},
        {true, 4, 82, {165, 24, 209, 68}},
    };
    for (const Case& c : cases) {
        if (c.valid)
            send(MotionFix::typical().heading(90.0f));
        else
            send(MotionFix::typical().without(GpsFix::FIX_HEADING));
        MotionText text;
        ui::testing::RecordingCanvas canvas;
        field.drawWith(text, canvas, 0, 10, 20, 200, 40, metric_, c.extra);
        const auto draws = motionValueDraws(text, field);
        ASSERT_EQ(draws.size(), 1u) << c.extra;
        EXPECT_EQ(draws[0].text, c.valid ? "E" : "-");
        EXPECT_EQ(draws[0].x, c.textX) << c.extra;
        // The baseline is the same in all rows: extraSize enlarges the needle but does not move
        // the text.
        EXPECT_EQ(draws[0].y, 52) << c.extra;
        const auto images = canvas.callsOf("image");
        if (c.needle.isEmpty()) {
            EXPECT_TRUE(images.empty());
            continue;
        }
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].rect, c.needle) << c.extra;
        EXPECT_EQ(images[0].extra, 255u);
    }
}

// Each heading is a quarter turn from the last, so a needle turned the wrong way round would fail
// at 90 and 270 even though 0 and 180 look right.
TEST_F(MotionFieldsTest, TheNeedlePointsNorthAsSeenFromTheHeading) {
    auto& field = dynamic_cast<HeadingField&>(*kind(u"azimuth").source());
    struct Case {
        float heading;
        // A unit vector in picture coordinates, where y grows downwards: (0, -1) is up and (-1, 0)
        // is left.
        double dx, dy;  // where north is in the picture
    } const cases[] = {{0.0f, 0, -1}, {90.0f, -1, 0}, {180.0f, 0, 1}, {270.0f, 1, 0}};
    graphics::Painter* first = nullptr;
    for (const Case& c : cases) {
        send(MotionFix::typical().heading(c.heading));
        MotionText text;
        ui::testing::RecordingCanvas canvas;
        field.drawWith(text, canvas, 0, 0, 0, 300, 60, metric_, 0);
        const auto images = canvas.callsOf("image");
        ASSERT_EQ(images.size(), 1u);
        // The recorded image is the field's own render target, which outlives the draw, so its
        // pixels can be read afterwards.
        auto* target = dynamic_cast<graphics::RenderTarget*>(images[0].image);
        ASSERT_NE(target, nullptr);
        graphics::Painter& bitmap = target->painter();
        ASSERT_EQ(bitmap.width(), 60);
        ASSERT_EQ(bitmap.height(), 60);
        // One bitmap for every draw of the same size, cleared each time: the
        // blue half of an earlier heading must not linger.
        if (first == nullptr) first = &bitmap;
        EXPECT_EQ(&bitmap, first);
        const MotionNeedlePixels p = motionNeedlePixels(bitmap);
        EXPECT_GT(p.grey, 100) << "ring, heading " << c.heading;
        ASSERT_GT(p.blue, 20) << c.heading;
        // The offset of the blue half from the centre (30, 30) is projected on the expected
        // direction. At heading 90 a mean at (18, 30) would give (18 - 30) * -1 = 12, well above
        // the limit; a needle pointing the opposite way gives a negative number.
        EXPECT_GT((p.blueX - 30) * c.dx + (p.blueY - 30) * c.dy, 8.0) << c.heading;
        // The same offset measured across the expected direction. It has to stay near zero, or the
        // needle is tilted.
        EXPECT_LT(std::abs((p.blueX - 30) * c.dy - (p.blueY - 30) * c.dx), 3.0) << c.heading;
    }
}

TEST_F(MotionFieldsTest, TheNeedleLengthLeavesTheSkinsPixelUnitFree) {
    auto& field = dynamic_cast<HeadingField&>(*kind(u"azimuth").source());
    // With heading 0 the needle stands upright, so the topmost blue row is its tip.
    send(MotionFix::typical().heading(0.0f));
    std::int32_t tops[2] = {0, 0};
    const std::int32_t units[2] = {2, 10};
    for (int i = 0; i < 2; ++i) {
        MotionText text;
        text.unit = units[i];
        ui::testing::RecordingCanvas canvas;
        field.drawWith(text, canvas, 0, 0, 0, 300, 60, metric_, 0);
        const auto images = canvas.callsOf("image");
        ASSERT_EQ(images.size(), 1u);
        // Measured inside the loop because both draws use the same bitmap; the second would wipe
        // out the first before it was read.
        tops[i] =
            motionNeedlePixels(dynamic_cast<graphics::RenderTarget*>(images[0].image)->painter()).blueTop;
    }
    // The tip lies r = 30 - p above the centre, its last pixels under the
    // needle's halo: a larger unit moves it down by the difference.
    EXPECT_GE(tops[0], 2);
    EXPECT_LE(tops[0], 6);
    // Units 2 and 10 give radii 28 and 20, which puts the tips near rows 2 and 10. The difference
    // of 8 may be off by one through rounding at the tip.
    EXPECT_NEAR(tops[1] - tops[0], 10 - 2, 1);
}

// Supplies arrow pictures of known size. The two differ in width and height, so the recorded
// rectangle tells which arrow was drawn and not merely that there was one.
class AltitudeArrowTest : public MotionFieldsTest {
protected:
    AltitudeArrowTest() {
        cache_.add(graphics::img::kAltitudeArrowUp.named.id, graphics::newClearedBitmap(7, 9));
        cache_.add(graphics::img::kAltitudeArrowDown.named.id, graphics::newClearedBitmap(11, 4));
        ui::Toolkit::setImageCache(&cache_);
    }
    // The toolkit holds only a pointer to cache_. It is cleared here, before the member is
    // destroyed, so it does not dangle into the next test.
    ~AltitudeArrowTest() override { ui::Toolkit::setImageCache(nullptr); }

    ui::testing::FixtureImageCache cache_;
};

// Each row without an arrow takes away one condition from the rising case: a changed altitude, a
// changed time, or altitude and time in either of the two fixes.
TEST_F(AltitudeArrowTest, TheArrowShowsOnlyWhileTwoTimedFixesDifferInAltitude) {
    auto& field = dynamic_cast<AltitudeField&>(*kind(u"elev").source());
    struct Case {
        const char* name;
        MotionFix first, second;
        graphics::Rect arrow;  // empty: none
        // Value and unit together are 72 wide and centred in the space left. Without an arrow that
        // is 10 + (200 - 72) / 2 = 74; after the arrow 7 wide it is 17 + (193 - 72) / 2 = 77;
        // after the one 11 wide it is 21 + (189 - 72) / 2 = 79. The lone dash is 12 wide and
        // starts at 104.
        std::int32_t textX;    // the value's left edge in cell (10, 20) 200 x 40
        const char* value;
    } const cases[] = {
        {"rising",
         MotionFix().at(100).altitude(300.0f),
         MotionFix().at(101).altitude(312.46f),
         {10, 35, 17, 44},
         77,
         "312.5"},
        {"falling",
         MotionFix().at(100).altitude(320.0f),
         MotionFix().at(101).altitude(312.46f),
         {10, 38, 21, 42},
         79,
         "312.5"},
        {"altitude repeats",
         MotionFix().at(100).altitude(312.46f),
         MotionFix().at(101).altitude(312.46f),
         {0, 0, 0, 0},
         74,
         "312.5"},
        {"time repeats",
         MotionFix().at(100).altitude(300.0f),
         MotionFix().at(100).altitude(312.46f),
         {0, 0, 0, 0},
         74,
         "312.5"},
        {"earlier fix untimed",
         MotionFix().altitude(300.0f),
         MotionFix().at(101).altitude(312.46f),
         {0, 0, 0, 0},
         74,
         "312.5"},
        {"earlier fix without altitude",
         MotionFix().at(100),
         MotionFix().at(101).altitude(312.46f),
         {0, 0, 0, 0},
         74,
         "312.5"},
        {"this fix untimed",
         MotionFix().at(100).altitude(300.0f),
         MotionFix().altitude(312.46f),
         {0, 0, 0, 0},
         74,
         "312.5"},
        {"this fix without altitude",
         MotionFix().at(100).altitude(300.0f),
         MotionFix().at(101),
         {0, 0, 0, 0},
         104,
         "-"},
    };
    for (const Case& c : cases) {
        gauges_->broadcastFix(GpsFix());
        send(c.first);
        // Receiving the second fix moves what the first one stored into the previous values, so
        // each row's pair is exactly what drawWith compares.
        send(c.second);
        MotionText text;
        ui::testing::RecordingCanvas canvas;
        field.drawWith(text, canvas, 0, 10, 20, 200, 40, metric_);
        const auto images = canvas.callsOf("image");
        if (c.arrow.isEmpty()) {
            EXPECT_TRUE(images.empty()) << c.name;
        } else {
            ASSERT_EQ(images.size(), 1u) << c.name;
            EXPECT_EQ(images[0].rect, c.arrow) << c.name;
        }
        const auto draws = motionValueDraws(text, field);
        ASSERT_FALSE(draws.empty()) << c.name;
        EXPECT_EQ(draws[0].text, c.value) << c.name;
        EXPECT_EQ(draws[0].x, c.textX) << c.name;
    }

    // Only the latest pair counts: a third fix at the same altitude drops
    // the arrow again.
    send(MotionFix().at(100).altitude(300.0f));
    send(MotionFix().at(101).altitude(310.0f));
    // The previous altitude is now 310 and no longer 300, so the time has changed but the altitude
    // has not.
    send(MotionFix().at(102).altitude(310.0f));
    MotionText text;
    ui::testing::RecordingCanvas canvas;
    field.drawWith(text, canvas, 0, 10, 20, 200, 40, metric_);
    EXPECT_TRUE(canvas.callsOf("image").empty());
}

// The falling arrow is 11 wide and the cell only 6, so the width left is max(0, -5) = 0. Both the
// arrow and the text are still drawn.
TEST_F(AltitudeArrowTest, ACellNarrowerThanTheArrowLeavesTheTextNoWidth) {
    auto& field = dynamic_cast<AltitudeField&>(*kind(u"elev").source());
    send(MotionFix().at(100).altitude(300.0f));
    send(MotionFix().at(101).altitude(200.0f));
    MotionText text;
    ui::testing::RecordingCanvas canvas;
    field.drawWith(text, canvas, 0, 10, 20, 6, 40, metric_);
    ASSERT_EQ(canvas.callsOf("image").size(), 1u);
    const auto draws = motionValueDraws(text, field);
    ASSERT_FALSE(draws.empty());
    // The text starts where the arrow ends, not to its left.
    EXPECT_EQ(draws[0].x, 21);
}

}  // namespace
}  // namespace screens
