/*
 * Checks GaugePanel::draw by comparing recorded rectangles, captions, clips and colours with
 * geometry worked out by hand. The fixture gives all panel kinds the same small header and body
 * pictures, installs the image cache, frame services and registry as globals before each test and
 * removes them afterwards. Its draw() helper sends one cell through the panel: the canvas records
 * the frames, a text wrapper the captions with their clips, and a stub field the value call. The
 * helper returns copies, so a test can hold two drawings side by side.
 */
#include "screens/gauges/GaugePanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "screens/gauges/GaugeField.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/gauges/testing/RecordingGaugeText.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

namespace img = graphics::img;
using ui::testing::NinePatchBuilder;

// PanelValueField ignores the units it is given, so these overrides only make the type concrete
// enough to pass to draw().
class PanelTestUnits final : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

// What the field was asked to draw, and the clip and colours it got.
struct ValueDraw {
    // The six numbers come in the order of GaugeField::draw's arguments; the initialiser lists in
    // the tests rely on this order.
    std::int32_t mode, x, y, width, height, extra;
    graphics::Rect clip;
    graphics::Color text, shadow;
    friend bool operator==(const ValueDraw&, const ValueDraw&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ValueDraw& d) {
        return out << "{mode " << d.mode << " at " << d.x << "," << d.y << " " << d.width << "x" << d.height
                   << " extra " << d.extra << " clip " << d.clip.x0 << "," << d.clip.y0 << "," << d.clip.x1
                   << "," << d.clip.y1 << " colours " << std::hex << d.text << "/" << d.shadow << std::dec
                   << "}";
    }
};

class PanelValueField final : public GaugeField {
public:
    explicit PanelValueField(std::vector<ValueDraw>& draws) : draws_(draws) {}
    void draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, const os::UnitPreferences&, std::int32_t extraSize) override {
        // Clip and colours are read at the moment of the call. The panel restores the clip
        // afterwards, so reading it later would show the caller's clip instead of the one the
        // value was drawn under.
        draws_.push_back({mode, x, y, width, height, extraSize, canvas.getClip(), textColour, shadowColour});
    }
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        value = os::String(u"1");
        unit = os::String();
    }
    // With override_ empty, as it is by default, GaugeKind::shownCaption() falls back to the
    // kind's own caption, "Speed" in the fixture.
    void captionOverride(os::String& text) override { text = override_; }
    os::String override_;

private:
    std::vector<ValueDraw>& draws_;
};

// The recording texts, with the clip each caption was drawn under.
class ClipNotingText final : public GaugeText {
public:
    Size measure(std::int32_t font, const os::String& text) override { return inner.measure(font, text); }
    std::int32_t fontHeight(std::int32_t font) override { return inner.fontHeight(font); }
    std::int32_t pixelUnit() override { return inner.pixelUnit(); }
    void drawAtBaseline(graphics::Canvas& canvas, std::int32_t font, const os::String& text, std::int32_t x,
                        std::int32_t y, graphics::Color colour) override {
        // Noted just before the call is passed on, so clips[i] belongs to inner.draws[i]. The
        // fixture's draw() empties both lists together to keep them in step.
        clips.push_back(canvas.getClip());
        inner.drawAtBaseline(canvas, font, text, x, y, colour);
    }
    testing::RecordingGaugeText inner;
    std::vector<graphics::Rect> clips;
};

constexpr std::int32_t kCaptionFont = 62;
// Corner pixels give text colours as they are; marker colours are stored
// premultiplied and must not be opaque.
constexpr graphics::Color kHeaderText = 0xFF112233u;
// Premultiplying with alpha 0x80 and converting back can change the low bits of a channel. The
// tests therefore compare drawn shadows with headerShadow_, read back from the frame, and not with
// this constant.
constexpr graphics::Color kHeaderShadowMarker = 0x80445566u;
constexpr graphics::Color kBodyText = 0xFF778899u;
constexpr graphics::Color kBodyShadowMarker = 0x80AABBCCu;
// Contains the whole test cell (10, 20, 210, 100) and differs from each clip expected for a
// caption or value, so a clip that was not put back shows up as a mismatch.
const graphics::Rect kOuterClip{5, 6, 700, 400};

// Every header is 20 x 10 with margins 3, 2, 3, 2 and its text on the left,
// in the middle; every body 20 x 10 with margins 4, 1, 4, 1.
class GaugePanelTest : public ::testing::Test {
protected:
    // The right and bottom margins are what the content marks leave over. Header: 20 - 3 - 14 = 3
    // columns and 10 - 2 - 6 = 2 rows. Body: 20 - 4 - 12 = 4 columns and 10 - 1 - 8 = 1 row.
    void SetUp() override {
        const auto header = NinePatchBuilder(20, 10)
                                .stretchColumns(8, 4)
                                .stretchRows(4, 2)
                                .contentColumns(3, 14, NinePatchBuilder::premultiplied(kHeaderShadowMarker))
                                .contentRows(2, 6)
                                .corner(NinePatchBuilder::Corner::TopLeft, kHeaderText)
                                .build();
        const auto body = NinePatchBuilder(20, 10)
                              .stretchColumns(8, 4)
                              .stretchRows(4, 2)
                              .contentColumns(4, 12, NinePatchBuilder::premultiplied(kBodyShadowMarker))
                              .contentRows(1, 8)
                              .corner(NinePatchBuilder::Corner::TopLeft, kBodyText)
                              .build();
        // All kinds share one header and one body picture, so a difference in geometry between two
        // kinds comes from the panel's own rules and not from the skin.
        for (std::int32_t kind = 0; kind < GaugePanel::kKindCount; ++kind) {
            cache_.add(GaugePanel::headerImage(kind)->named.id, header);
            cache_.add(GaugePanel::bodyImage(kind)->named.id, body);
        }
        ui::Toolkit::setImageCache(&cache_);
        graphics::FrameServices::setCurrent(&frames_);
        // Six wide per character and 12 high: "Speed" measures 30 x 12 and "X" 6 x 12. The
        // expected rectangles are built on these sizes.
        text_.inner.fonts[kCaptionFont] = {6, 12};
        registry_.setGaugesDrawable(true);
        GaugeRegistry::install(&registry_);
        // Must come after the cache and the frame services are set, since the picture is taken
        // through them. Entry 2 of the colours is the shadow; entry 0 is the text colour.
        headerShadow_ = gaugePicture(*GaugePanel::headerImage(0)).colours[2];
        bodyShadow_ = gaugePicture(*GaugePanel::bodyImage(0)).colours[2];
        kind_ = std::make_unique<GaugeKind>(std::make_unique<PanelValueField>(values_),
                                            GaugeRegistry::kNavigation, os::String(u"speed"),
                                            os::String(u"Speed"), os::String(u"How fast"), false, false,
                                            GaugeRegistry::kMapScreen);
        descriptor_ = kind_.get();
    }
    // The globals point at members of this fixture, so they are cleared here, before those members
    // are destroyed. The order is the reverse of SetUp().
    void TearDown() override {
        GaugeRegistry::install(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
        ui::Toolkit::setImageCache(nullptr);
    }

    struct Drawn {
        std::vector<ui::testing::RecordingCanvas::Call> calls;
        std::vector<testing::RecordingGaugeText::Draw> texts;
        std::vector<graphics::Rect> textClips;
        std::vector<ValueDraw> values;
        graphics::Rect clipAfter;
    };

    // The cell (10, 20) 200 x 80 of descriptor_ in mode 2.
    Drawn draw(std::int32_t kind, bool onTop, std::int32_t minWidth = 0, std::int32_t left = 0,
               std::int32_t top = 0, std::int32_t right = 0, std::int32_t bottom = 0) {
        // A new canvas with the outer clip and emptied lists make each call independent of earlier
        // ones. The mode 2 and the cell position are fixed, so expected values can be written as
        // plain numbers.
        ui::testing::RecordingCanvas canvas;
        canvas.setClip(kOuterClip);
        text_.inner.draws.clear();
        text_.clips.clear();
        values_.clear();
        GaugePanel::draw(text_, canvas, 2, 10, 20, units_, 200, 80, descriptor_, kind, kCaptionFont, onTop,
                         minWidth, left, top, right, bottom);
        return {canvas.calls(), text_.inner.draws, text_.clips, values_, canvas.getClip()};
    }

    // The cast holds because SetUp() builds kind_ with a PanelValueField. It goes through kind_,
    // not descriptor_, so it still works while a test has pointed descriptor_ elsewhere.
    PanelValueField& field() { return static_cast<PanelValueField&>(*kind_->source()); }

    // Order matters here: frames_ is built from cache_, and the field inside kind_ keeps a
    // reference to values_. Members are destroyed in reverse, so both users go before what they
    // refer to.
    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_{cache_};
    ClipNotingText text_;
    PanelTestUnits units_;
    GaugeRegistry registry_;
    std::vector<ValueDraw> values_;
    std::unique_ptr<GaugeKind> kind_;
    // Kept apart from kind_ so that a test can hand the panel a null or a different kind while
    // kind_ stays alive.
    const GaugeKind* descriptor_ = nullptr;
    // The shadow colours as the frames give them back.
    graphics::Color headerShadow_ = 0;
    graphics::Color bodyShadow_ = 0;
};

// Keeps the drawing order, so the header frame's rectangle is expected first and the body's
// second.
std::vector<graphics::Rect> frameRects(const std::vector<ui::testing::RecordingCanvas::Call>& calls) {
    std::vector<graphics::Rect> rects;
    for (const auto& call : calls) rects.push_back(call.rect);
    return rects;
}

// Guards the numbers the other tests are built on. If the builder or the frame reader changed a
// margin, this test fails and explains the failures in the geometry tests.
TEST_F(GaugePanelTest, TheFixturePicturesHaveTheirMargins) {
    const graphics::Picture header = gaugePicture(*GaugePanel::headerImage(0));
    EXPECT_EQ((std::vector<std::int32_t>{header.left, header.top, header.right, header.bottom}),
              (std::vector<std::int32_t>{3, 2, 3, 2}));
    EXPECT_EQ(header.naturalHeight, 10);
    const graphics::Picture body = gaugePicture(*GaugePanel::bodyImage(0));
    EXPECT_EQ((std::vector<std::int32_t>{body.left, body.top, body.right, body.bottom}),
              (std::vector<std::int32_t>{4, 1, 4, 1}));
    EXPECT_EQ(header.colours[0], kHeaderText);
    EXPECT_EQ(body.colours[0], kBodyText);
    EXPECT_EQ(graphics::color::alpha(headerShadow_), 0x80);
    EXPECT_NE(headerShadow_, bodyShadow_);
}

TEST_F(GaugePanelTest, CaptionOnTopTakesTheFontHeightWithTheMarginsAndTheValueTheInnerBody) {
    const Drawn d = draw(GaugePanel::kLight, true);
    // Header height: 12 + 2 + 2 = 16 against the frame's 10.
    EXPECT_EQ(frameRects(d.calls), (std::vector<graphics::Rect>{{10, 20, 210, 36}, {10, 36, 210, 100}}));
    // "Speed" is 30 x 12 at the left of (13, 22, 207, 34), in the middle of its height.
    using D = testing::RecordingGaugeText::Draw;
    // The shadow comes first, one pixel right and down, so the caption proper is painted over it.
    // The room is 34 - 22 = 12 high, the same as the font, so centring adds nothing and the
    // baseline is 34.
    EXPECT_EQ(d.texts, (std::vector<D>{{kCaptionFont, "Speed", 14, 35, headerShadow_},
                                       {kCaptionFont, "Speed", 13, 34, kHeaderText}}));
    EXPECT_EQ(d.textClips, (std::vector<graphics::Rect>(2, {13, 22, 207, 34})));
    const graphics::Rect inner{14, 37, 206, 99};
    // The body (10, 36, 210, 100) less its margins 4, 1, 4, 1 gives 14 to 206 and 37 to 99, hence
    // 192 x 62.
    EXPECT_EQ(d.values, (std::vector<ValueDraw>{{2, 14, 37, 192, 62, 0, inner, kBodyText, bodyShadow_}}));
    EXPECT_EQ(d.clipAfter, kOuterClip);
}

// The header width is the larger of text and minimum plus the margins 3 + 3, but at least the
// bitmap's 20. "X" with minimum 14 gives exactly 20, and minimum 15 gives 21, so these two cases
// sit on either side of the limit.
TEST_F(GaugePanelTest, CaptionAtTheLeftIsAsWideAsItsTextOrTheMinimumOrTheBitmap) {
    const struct Case {
        const char16_t* caption;
        std::int32_t minWidth;
        std::int32_t headerWidth;
    } cases[] = {
        {u"Speed", 0, 36},                  // 30 + 3 + 3
        {u"Speed", 50, 56}, {u"X", 0, 20},  // 6 + 6 is narrower than the bitmap
        {u"X", 14, 20},     {u"X", 15, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.caption[0]) + " min " + std::to_string(c.minWidth));
        field().override_ = os::String(c.caption);
        const Drawn d = draw(GaugePanel::kDark, false, c.minWidth);
        // The x where the header ends and the body begins. For "Speed" without a minimum it is 10
        // + 36 = 46, so the value starts at 50 and is 200 - 36 - 8 = 156 wide.
        const std::int32_t split = 10 + c.headerWidth;
        EXPECT_EQ(frameRects(d.calls),
                  (std::vector<graphics::Rect>{{10, 20, split, 100}, {split, 20, 210, 100}}));
        ASSERT_EQ(d.texts.size(), 2u);
        EXPECT_EQ(d.textClips[1], (graphics::Rect{13, 22, split - 3, 98}));
        ASSERT_EQ(d.values.size(), 1u);
        EXPECT_EQ(d.values[0].x, split + 4);
        EXPECT_EQ(d.values[0].width, 200 - c.headerWidth - 8);
    }
    // The dark kind at the left is drawn with the light frames.
    EXPECT_GT(cache_.producedCount(img::kNpGaugeLightHeader.named.id), 0);
    EXPECT_EQ(cache_.producedCount(img::kNpGaugeDarkHeader.named.id), 0);
}

TEST_F(GaugePanelTest, TheCaptionOverrideWinsOverTheKindsCaption) {
    field().override_ = os::String(u"Mine");
    const Drawn d = draw(GaugePanel::kLight, true);
    // Two entries per caption, shadow then text, so index 1 is the caption itself.
    ASSERT_EQ(d.texts.size(), 2u);
    EXPECT_EQ(d.texts[1].text, "Mine");
}

TEST_F(GaugePanelTest, KindsWithoutFramesForTheirPlaceAreDrawnAsKindZeroOnTopWithoutInsets) {
    const Drawn plain = draw(GaugePanel::kLight, true);
    const struct Case {
        std::int32_t kind;
        bool onTop;
    } cases[] = {{3, false}, {2, false}, {5, false}, {11, false}, {-1, false}, {11, true}, {-4, true}};
    // Covers kinds 2, 3 and 5 at the left, and numbers outside 0..10 in both places.
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.onTop ? " on top" : " at the left"));
        // The minimum width and the insets are all non-zero on purpose, while the plain drawing
        // used zeros. If the fallback kept the left inset 1, for example, the value would start at
        // 15 instead of 14.
        const Drawn d = draw(c.kind, c.onTop, 40, 1, 2, 3, 4);
        EXPECT_EQ(frameRects(d.calls), frameRects(plain.calls));
        EXPECT_EQ(d.texts, plain.texts);
        EXPECT_EQ(d.textClips, plain.textClips);
        EXPECT_EQ(d.values, plain.values);
        EXPECT_EQ(d.clipAfter, kOuterClip);
    }
    EXPECT_EQ(cache_.producedCount(img::kNpGaugeLightBlueHeader.named.id), 0);
    // Kinds that have frames at the left keep their own place.
    EXPECT_NE(frameRects(draw(GaugePanel::kWeatherMiddle, false).calls), frameRects(plain.calls));
}

TEST_F(GaugePanelTest, WeatherKindsDrawTheValueOverTheWholeBody) {
    for (std::int32_t kind = 0; kind < GaugePanel::kKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // Kind 10, the selected cell, is not among them: its value keeps the body margins like the
        // plain colours. A weather value gets the full 200 x 64 of the body instead of 192 x 62.
        const bool weather = kind >= 6 && kind <= 9;
        const Drawn d = draw(kind, true);
        ASSERT_EQ(d.values.size(), 1u);
        const graphics::Rect expected =
            weather ? graphics::Rect{10, 36, 210, 100} : graphics::Rect{14, 37, 206, 99};
        EXPECT_EQ(d.values[0].clip, expected);
        EXPECT_EQ(d.values[0].x, expected.x0);
        EXPECT_EQ(d.values[0].width, expected.width());
        EXPECT_EQ(d.values[0].height, expected.height());
    }
}

// For insets 3, 2, 5, 7 the value starts at (17, 39) and is 192 - 5 - 6 = 181 wide and 62 - 7 - 4
// = 51 high. It ends at x 198, which is the right inset plus a second left inset before the inner
// edge 206.
TEST_F(GaugePanelTest, InsetsMoveTheValueInAndTheLeadingOnesCountTwice) {
    const struct Case {
        std::int32_t left, top, right, bottom;
    } cases[] = {{3, 2, 5, 7}, {0, 0, 5, 0}, {6, 0, 0, 0}, {0, 9, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("insets " + std::to_string(c.left) + " " + std::to_string(c.top) + " " +
                     std::to_string(c.right) + " " + std::to_string(c.bottom));
        const Drawn d = draw(GaugePanel::kLight, true, 0, c.left, c.top, c.right, c.bottom);
        ASSERT_EQ(d.values.size(), 1u);
        // The inner body is (14, 37) 192 x 62; the clip stays the inner body.
        EXPECT_EQ(d.values[0].clip, (graphics::Rect{14, 37, 206, 99}));
        EXPECT_EQ(d.values[0].x, 14 + c.left);
        EXPECT_EQ(d.values[0].y, 37 + c.top);
        EXPECT_EQ(d.values[0].width, 192 - c.right - 2 * c.left);
        EXPECT_EQ(d.values[0].height, 62 - c.bottom - 2 * c.top);
    }
}

// The painter widens an empty clip to the whole surface: a caption or value
// whose room is empty is left out rather than drawn over the neighbours.
TEST_F(GaugePanelTest, ACellTooSmallForItsMarginsLeavesOutWhatHasNoRoom) {
    // Room is counted in whole pixels. At width 6 the header's text runs from 13 to 13, which is
    // empty. At height 18 the body is 36 to 38 and its inside 37 to 37; at height 19 the inside is
    // 37 to 38, a single row, and the value is drawn.
    const struct Case {
        const char* name;
        std::int32_t width, height;
        std::size_t texts;
        bool value;
    } cases[] = {
        {"margins crossing", 6, 80, 0, false},  // body margins 4 + 4, header 3 + 3
        {"header fills the cell", 200, 16, 2, false},
        {"one pixel row of body", 200, 18, 2, false},  // body margins 1 + 1
        {"one pixel of value", 200, 19, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::RecordingCanvas canvas;
        canvas.setClip(kOuterClip);
        text_.inner.draws.clear();
        values_.clear();
        GaugePanel::draw(text_, canvas, 0, 10, 20, units_, c.width, c.height, kind_.get(), GaugePanel::kLight,
                         kCaptionFont, true, 0, 0, 0, 0, 0);
        EXPECT_EQ(text_.inner.draws.size(), c.texts);
        EXPECT_EQ(values_.size(), c.value ? 1u : 0u);
        // Holds already in the first case, where the value is not drawn at all, so the hand-over
        // does not depend on there being room.
        EXPECT_EQ(field().textColour, kBodyText) << "the colours are handed over all the same";
        EXPECT_EQ(canvas.getClip(), kOuterClip);
    }
}

TEST_F(GaugePanelTest, NothingIsDrawnWithoutADescriptorOrWhileGaugesAreNotDrawable) {
    descriptor_ = nullptr;
    const Drawn none = draw(GaugePanel::kLight, true);
    // Put back before the next step, so that the empty result there comes from the registry's
    // switch and not from the null descriptor.
    descriptor_ = kind_.get();
    EXPECT_TRUE(none.calls.empty());
    EXPECT_TRUE(none.texts.empty());
    registry_.setGaugesDrawable(false);
    const Drawn off = draw(GaugePanel::kLight, true);
    EXPECT_TRUE(off.calls.empty());
    EXPECT_TRUE(off.texts.empty());
    EXPECT_TRUE(off.values.empty());
    EXPECT_EQ(off.clipAfter, kOuterClip);
    // Made drawable again first, so that the last check fails to draw for one reason only, the
    // absent registry.
    registry_.setGaugesDrawable(true);
    GaugeRegistry::install(nullptr);
    EXPECT_TRUE(draw(GaugePanel::kLight, true).calls.empty()) << "without a registry";
}

TEST_F(GaugePanelTest, AKindWithoutASourceGetsItsFramesAndCaptionOnly) {
    // With a null source there is no caption override to ask for, so shownCaption() gives the
    // kind's own "Empty". The body frame is still drawn, which makes two frame calls.
    GaugeKind empty(nullptr, GaugeRegistry::kNavigation, os::String(u"empty"), os::String(u"Empty"),
                    os::String(), false, false, GaugeRegistry::kMapScreen);
    descriptor_ = &empty;
    const Drawn d = draw(GaugePanel::kLight, true);
    EXPECT_EQ(d.calls.size(), 2u);
    ASSERT_EQ(d.texts.size(), 2u);
    EXPECT_EQ(d.texts[1].text, "Empty");
    EXPECT_TRUE(d.values.empty());
    EXPECT_EQ(d.clipAfter, kOuterClip);
}

}  // namespace
}  // namespace screens
