// The street bars and the signpost of the next junction, measured and drawn
// through a skin of fixed metrics and a recording canvas, with a route of
// canned items and signposts; and one look at the top bar in the default
// skin (look/street_bars_signpost.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/testing/FreshSettings.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/controls/StreetBars.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

namespace img = graphics::img;
using graphics::ImageSpec;

// Code units from 0x80 up become '?', so texts that differ in such characters alone compare equal;
// kExitArrowGlyph (0xE000) would come out as '?' too.
std::string streetAscii(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.c_str()[i];
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// The name is both the key into the fake skin's images and the label of a drawn box. An image of
// another kind, or one without a name, gives "none", which the fake does not know and so measures
// as 0 x 0.
std::string streetImageName(const ImageSpec& image) {
    if (image.kind != 1 || image.named.name == nullptr) return "none";
    std::string out;
    for (const char16_t* c = image.named.name; *c != 0; ++c) out.push_back(static_cast<char>(*c));
    return out;
}

// An aggregate, so that the case tables can write rectangles as four numbers in the order left,
// top, right, bottom; it also brings the equality and the printing that the gtest macros use.
struct StreetRect {
    std::int32_t x0, y0, x1, y1;
    friend bool operator==(const StreetRect&, const StreetRect&) = default;
};
StreetRect asStreetRect(const ui::Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }
// gtest finds this by the argument's namespace and prints a failed rectangle as numbers instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const StreetRect& r) {
    return out << "(" << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1 << ")";
}

// Images of fixed sizes and margins; every glyph of a font as wide as the
// font's advance, but the exit arrow; everything drawn is written down.
class FakeStreetBarSkin final : public StreetBarSkin {
public:
    struct Drawn {
        std::string what;  // an image name, or "text <font>"
        StreetRect rect;
        std::string text;
        std::uint32_t flags = 0;
        std::int32_t maxLines = 0;
    };

    // Each entry is the size, then the margins left, top, right, bottom. The plate's left and
    // right margins differ (3 and 4), and so do those of the two exit images (5/5 and 4/6), so
    // that a swapped side or the wrong twin changes the expected numbers.
    FakeStreetBarSkin() {
        images["np_top_info_bar_edged.png"] = {{20, 24}, {6, 4, 6, 4}};
        images["np_bottom_info_bar_edged.png"] = {{20, 24}, {6, 4, 6, 4}};
        images["signpost_bg_blue.png"] = {{40, 30}, {3, 2, 4, 2}};
        images["highway_exit_right.png"] = {{30, 20}, {5, 3, 5, 3}};
        images["highway_exit_left.png"] = {{30, 20}, {4, 3, 6, 3}};
        images["signpost_hotel.png"] = {{16, 12}, {0, 0, 0, 0}};
    }

    // An image without an entry is 0 x 0, which keeps the base class's promise for the empty
    // image; a signpost without a sign image relies on that.
    ui::Size imageSize(const ImageSpec& image) const override {
        const auto it = images.find(streetImageName(image));
        return it == images.end() ? ui::Size{} : it->second.size;
    }
    FrameMargins margins(const ImageSpec& image) const override {
        const auto it = images.find(streetImageName(image));
        return it == images.end() ? FrameMargins{} : it->second.margins;
    }
    std::int32_t lineHeight(std::int32_t font) const override { return font == kStreetFont ? 20 : 16; }
    // The width is that of a single line whatever maxLines says; the limit is merely noted in
    // lines for a test to check. In the exit font "12" is 20 wide and an arrow adds 6; in the
    // street font "Lyon" is 32. An empty text has neither width nor height.
    ui::Size textSize(std::int32_t font, const os::String& text, std::int32_t maxLines) const override {
        lines.push_back(maxLines);
        std::int32_t width = 0;
        for (std::uint32_t i = 0; i < text.length(); ++i)
            width += text.c_str()[i] == kExitArrowGlyph ? (font == kExitFont ? 6 : 0)
                                                        : (font == kExitFont ? 10 : 8);
        return {width, text.length() == 0 ? 0 : lineHeight(font)};
    }
    // The box is also filled on the canvas, so that a test can count what reached it; the log
    // alone would not show that the canvas was passed on.
    void drawBox(graphics::Canvas& canvas, const ui::Rect& rect, const ImageSpec& image) const override {
        canvas.fillRect(rect, 0xFF00FF00u);
        drawn.push_back({streetImageName(image), asStreetRect(rect), "", 0, 0});
    }
    // An empty text leaves no entry, so the tests can count on exact positions in drawn. Nothing
    // is put on the canvas, which keeps its fills equal to the number of boxes.
    void drawText(graphics::Canvas&, std::int32_t font, const os::String& text, const ui::Rect& rect,
                  std::uint32_t flags, std::int32_t maxLines) const override {
        if (text.length() == 0) return;
        drawn.push_back(
            {"text " + std::to_string(font), asStreetRect(rect), streetAscii(text), flags, maxLines});
    }

    struct Metrics {
        ui::Size size;
        FrameMargins margins;
    };
    // Public, so that a test can change an image's metrics; it has to do so before the widget
    // under test measures them.
    std::map<std::string, Metrics> images;
    // Mutable because the skin's methods are const. Both logs grow over the life of the skin, so a
    // test that paints twice clears drawn in between.
    mutable std::vector<Drawn> drawn;
    mutable std::vector<std::int32_t> lines;
};

// The value comes before the attribute here, unlike the attribute's place next to the kind in
// SignEntry: (1, "Nice", 9, 2) has value 9 and attribute 2.
SignEntry streetSignEntry(std::uint16_t kind, const char16_t* text, std::int32_t value = 0,
                          std::uint16_t attribute = 0) {
    SignEntry entry;
    entry.kind = kind;
    entry.text = os::String(text);
    entry.value = value;
    entry.attribute = attribute;
    return entry;
}

// Entries and arrows keep the order given, which stands for the map's order where entries rank
// alike.
JunctionSignpost streetJunctionSignpost(std::initializer_list<SignEntry> entries,
                                        std::initializer_list<std::int32_t> arrows) {
    JunctionSignpost record;
    for (const SignEntry& e : entries) record.entries.pushBack(e);
    for (std::int32_t a : arrows) record.arrows.pushBack(a);
    return record;
}

// Copied into a std::vector, which gtest can compare and print element by element.
std::vector<std::int32_t> streetArrows(const os::Vector<std::int32_t>& arrows) {
    return std::vector<std::int32_t>(arrows.begin(), arrows.end());
}

// A route with one current item and the signposts of its next junction.
class FakeStreetRoute final : public StreetBarRoute {
public:
    // Without an item, out stays untouched, so the caller must go by the result.
    bool currentItem(StreetRouteItem& out) override {
        if (!hasItem) return false;
        out = item;
        return true;
    }
    bool hasNextManeuver() override { return nextManeuver; }
    // The ids are written even when the result is false; a caller that ignored the result would
    // ask for a junction that is not there.
    bool nextJunction(std::int32_t& a, std::int32_t& b) override {
        a = junction[0];
        b = junction[1];
        return hasJunction;
    }
    // The call is counted and its ids noted before the error is thrown, so a failed lookup counts
    // as well. Records are appended to out, which is not emptied first.
    void junctionSignposts(std::int32_t a, std::int32_t b, os::Vector<JunctionSignpost>& out) override {
        ++lookups;
        asked = {a, b};
        if (failing) throw os::IOException(u"Map read error");
        for (const JunctionSignpost& r : records) out.pushBack(r);
    }
    std::int64_t progress() override { return progressValue; }
    // One listener of each kind is held, so a second bar built on the same route takes the place
    // of the first.
    void addListeners(app::RouteManagerListener* r, app::FixListener* p) override {
        routeListener = r;
        positionListener = p;
    }
    // A listener is dropped only if it is the one held; a bar whose place was taken by a later one
    // therefore cannot unregister its successor.
    void removeListeners(app::RouteManagerListener* r, app::FixListener* p) override {
        if (routeListener == r) routeListener = nullptr;
        if (positionListener == p) positionListener = nullptr;
    }

    // A current item on "Ring Road" with a junction ahead.
    void drive() {
        // These three flags go together: without an item, a next maneuver or a junction the bar
        // looks up no signpost.
        hasItem = true;
        nextManeuver = true;
        hasJunction = true;
        item.hasStreet = true;
        item.street = os::String(u"Ring Road");
        item.elements[0] = 11;
        item.elements[1] = 12;
        // Progress 1100 is 100 past the start at 1000, well within Signpost::kReach (300), so the
        // signpost starts out visible.
        item.start = 1000;
        progressValue = 1100;
        // The junction's ids differ from the item's 11 and 12, so a test can tell which pair was
        // used for the lookup and which was remembered.
        junction[0] = 21;
        junction[1] = 22;
    }

    // The defaults describe a route manager with no route; a test calls drive() to get one.
    bool hasItem = false;
    bool nextManeuver = false;
    bool hasJunction = false;
    bool failing = false;
    StreetRouteItem item;
    std::int32_t junction[2] = {0, 0};
    std::vector<JunctionSignpost> records;
    std::int64_t progressValue = 0;
    std::int32_t lookups = 0;
    std::vector<std::int32_t> asked;
    app::RouteManagerListener* routeListener = nullptr;
    app::FixListener* positionListener = nullptr;
};

// --- The signpost --------------------------------------------------------------------------------

TEST(StreetBarsTest, TheSignpostLaysOutNumberArrowsImageAndDestination) {
    // Plate margins 3/2/4/2; street line height 20 (gap 7 with a sign
    // image, else 5); exit digits 10 wide, the arrow 6; street letters 8.
    struct Case {
        const char* name;
        const char16_t* number;
        std::int32_t arrows;
        const char16_t* destination;
        bool signImage;
        std::int32_t gap;
        std::int32_t contentWidth;
        StreetRect numberRect, imageRect, destinationRect;
    };
    // First case: the plate spans 100 to 300, so the number starts at 100 + 3 and is 20 + 30 wide,
    // ending at 153. The missing image leaves an empty rectangle there, at the middle height 25.
    // The destination starts a gap later at 158 and takes the remaining room up to 300 - 4 - 5 =
    // 291, however short its text. With an image the number's rectangle runs one gap further: 103
    // + 32 + 7 = 142.
    const Case cases[] = {
        {"number, two arrows, destination",
         u"12",
         2,
         u"Lyon",
         false,
         5,
         3 + 10 + 4 + (20 + 6 * 5) + 32,
         {103, 12, 153, 38},
         {153, 25, 153, 25},
         {158, 12, 291, 38}},
        {"with a sign image",
         u"A7",
         1,
         u"Nice",
         true,
         7,
         3 + 14 + 4 + (20 + 6 * 2) + 32 + 16,
         {103, 12, 142, 38},
         {142, 19, 158, 31},
         {165, 12, 289, 38}},
        {"a number without arrows keeps its width",
         u"12",
         0,
         u"",
         false,
         5,
         3 + 10 + 4 + 20,
         {103, 12, 123, 38},
         {123, 25, 123, 25},
         {128, 12, 291, 38}},
        {"a destination alone",
         u"",
         0,
         u"Lyon",
         false,
         5,
         3 + 10 + 4 + 32,
         {103, 12, 103, 38},
         {103, 25, 103, 25},
         {108, 12, 291, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStreetBarSkin skin;
        Signpost signpost(nullptr, skin);
        // An empty text is added all the same: an entry without text must count as no number or no
        // destination and take no width.
        signpost.addEntry(streetSignEntry(kExitNumberKind, c.number));
        signpost.addEntry(streetSignEntry(1, c.destination));
        os::Vector<std::int32_t> arrows;
        // The expected widths depend on how many arrows there are, not on their values: one adds
        // 12 to the number, two add 30.
        for (std::int32_t i = 0; i < c.arrows; ++i) arrows.pushBack(i + 1);
        signpost.setArrows(arrows);
        if (c.signImage) signpost.setSignImage(img::kSignpostHotel);
        signpost.setPosition(ui::Point{100, 10});
        // The size comes last because the layout runs on a change of size; entries, arrows or an
        // image set after it would not be in the measured rectangles.
        signpost.setSize(ui::Size{200, 30});
        EXPECT_EQ(signpost.gap(), c.gap);
        EXPECT_EQ(signpost.contentWidth(), c.contentWidth);
        EXPECT_EQ(asStreetRect(signpost.numberRect()), c.numberRect);
        EXPECT_EQ(asStreetRect(signpost.signImageRect()), c.imageRect);
        EXPECT_EQ(asStreetRect(signpost.destinationRect()), c.destinationRect);
    }
}

TEST(StreetBarsTest, TheSignpostDrawsItsPartsAndTellsWhatChanged) {
    FakeStreetBarSkin skin;
    Signpost signpost(nullptr, skin);
    signpost.addEntry(streetSignEntry(kExitNumberKind, u"A7"));
    signpost.addEntry(streetSignEntry(kExitNumberKind, u"A8"));
    signpost.addEntry(streetSignEntry(1, u"Nice"));
    signpost.addEntry(streetSignEntry(1, u"Paris"));
    EXPECT_EQ(streetAscii(signpost.number()), "A7") << "the first number stays";
    EXPECT_EQ(streetAscii(signpost.destination().text), "Nice") << "the first destination stays";
    signpost.setSignImage(img::kSignpostHotel);
    signpost.setPosition(ui::Point{100, 10});
    signpost.setSize(ui::Size{200, 30});
    // Nothing has been painted yet, so the remembered drawn state is empty and differs from the
    // content.
    EXPECT_TRUE(signpost.changed());

    ui::testing::RecordingCanvas canvas;
    signpost.paint(canvas);
    // The order is part of the check: the plate has to come first, or it would cover the number,
    // the sign image and the destination.
    ASSERT_EQ(skin.drawn.size(), 4u);
    EXPECT_EQ(skin.drawn[0].what, "signpost_bg_blue.png");
    EXPECT_EQ(skin.drawn[0].rect, (StreetRect{100, 10, 300, 40}));
    EXPECT_EQ(skin.drawn[1].what, "text 33");
    EXPECT_EQ(skin.drawn[1].text, "A7");
    EXPECT_EQ(skin.drawn[1].rect, asStreetRect(signpost.numberRect()));
    EXPECT_EQ(skin.drawn[2].what, "signpost_hotel.png");
    EXPECT_EQ(skin.drawn[2].rect, asStreetRect(signpost.signImageRect()));
    EXPECT_EQ(skin.drawn[3].what, "text 24");
    EXPECT_EQ(skin.drawn[3].text, "Nice");
    EXPECT_EQ(skin.drawn[3].rect, asStreetRect(signpost.destinationRect()));
    EXPECT_EQ(canvas.callsOf("fill").size(), 2u) << "the plate and the sign image reach the canvas";
    // Painting stores what was drawn, which ends the difference; isAnimated() returns the same
    // answer, so it goes quiet here too.
    EXPECT_FALSE(signpost.changed());

    os::Vector<std::int32_t> arrows;
    arrows.pushBack(3);
    signpost.setArrows(arrows);
    EXPECT_TRUE(signpost.changed()) << "new arrows";

    // Past its reach it hides, and shows again nearer the item's start.
    EXPECT_FALSE(signpost.applyProgress(1300, 1000));
    // 1301 is 301 past the start, one more than kReach. At 1300 the distance was exactly 300, the
    // signpost stayed shown and no change was reported.
    EXPECT_TRUE(signpost.applyProgress(1301, 1000));
    EXPECT_TRUE(signpost.isHidden());
    // The distance is 900 - 1000 = -100, which is not above 300: the reach has no lower limit.
    EXPECT_TRUE(signpost.applyProgress(900, 1000)) << "before the start is within reach";
    EXPECT_FALSE(signpost.isHidden());

    signpost.clear();
    EXPECT_FALSE(signpost.hasContent());
    // The log still holds the earlier paint and would hide whether this one drew anything.
    skin.drawn.clear();
    signpost.paint(canvas);
    EXPECT_TRUE(skin.drawn.empty()) << "an empty signpost draws nothing";
}

// --- The exit sign -------------------------------------------------------------------------------

TEST(StreetBarsTest, TheExitSignGrowsAroundItsNumberWithinItsMaximum) {
    // The image 30 x 20 with margins 5/3/5/3; exit digits 10 x 16.
    struct Case {
        const char16_t* number;
        std::int32_t maxWidth;
        ui::Size size;
    };
    // The height is 16 + 3 + 3 = 22, more than the image's 20. One digit needs 10 + 5 + 5 = 20, so
    // the image's 30 wins; four digits need 40 + 10 = 50, which a maximum of 40 cuts down and one
    // of 80 leaves alone.
    const Case cases[] = {
        {u"", 0, {0, 0}},         // hidden: no room
        {u"1", 0, {30, 22}},      // the image's width, the framed text's height
        {u"1234", 0, {50, 22}},   // the framed text's width
        {u"1234", 40, {40, 22}},  // a smaller maximum limits it
        {u"1234", 80, {50, 22}},  // a larger one does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(streetAscii(os::String(c.number)));
        FakeStreetBarSkin skin;
        ExitSign sign(nullptr, skin);
        // A new sign has an empty number already, so setting an empty one reports no change, and
        // the sign is hidden either way.
        EXPECT_EQ(sign.setNumber(os::String(c.number)), c.number[0] != 0);
        EXPECT_EQ(sign.isHidden(), c.number[0] == 0);
        sign.setMaxWidth(c.maxWidth);
        EXPECT_EQ(sign.preferredSize(), c.size);
        for (const std::int32_t lines : skin.lines) EXPECT_EQ(lines, 1) << "measured on one line";
        // The offset is the image's left margin, 5, and does not depend on the number's width or
        // the maximum.
        EXPECT_EQ(sign.offset(), c.number[0] == 0 ? 0 : 5);
    }
    FakeStreetBarSkin skin;
    ExitSign sign(nullptr, skin);
    sign.setNumber(os::String(u"9"));
    EXPECT_FALSE(sign.setNumber(os::String(u"9"))) << "the same number is no change";
    sign.setSide(true);
    EXPECT_EQ(streetImageName(sign.image()), "highway_exit_left.png");
    // The number did not change; the offset follows the new image, whose left margin is 4.
    EXPECT_EQ(sign.offset(), 4);
}

// --- The street bar ------------------------------------------------------------------------------

TEST(StreetBarsTest, TheStreetBarCentresOnItsAnchorInsideItsBounds) {
    // Frame 20 wide, margins 6 and 6; street letters 8 wide.
    struct Case {
        const char* name;
        std::int32_t x, width, anchor;
        const char16_t* text;
        StreetRect rect;
    };
    // "Main" needs 4 * 8 + 6 + 6 = 44, so around 200 the bar runs from 178 to 222. Around 390 it
    // would end at 412 and is moved back to 356..400; around 105 it would start at 83 and is moved
    // to 100. The long text needs 56 * 8 + 12 = 460 and is held to the 400 there are.
    const Case cases[] = {
        {"the middle of the bounds", 0, 400, -1, u"Main", {178, 0, 222, 24}},
        {"an anchor below 1 is the middle", 100, 400, 0, u"Main", {278, 0, 322, 24}},
        {"at the anchor", 0, 400, 100, u"Main", {78, 0, 122, 24}},
        {"kept from the right edge", 0, 400, 390, u"Main", {356, 0, 400, 24}},
        {"kept from the left edge", 100, 400, 105, u"Main", {100, 0, 144, 24}},
        {"no text: the frame's width", 0, 400, -1, u"", {190, 0, 210, 24}},
        {"too wide: all of it",
         50,
         400,
         -1,
         u"A very long street name that needs more than the bar has",
         {50, 0, 450, 24}},
        {"a negative width is none", 10, -5, -1, u"Main", {10, 0, 10, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStreetBarSkin skin;
        StreetBar bar(nullptr, img::kNpBottomInfoBarEdged, skin);
        bar.setText(os::String(c.text));
        bar.setAnchor(c.anchor);
        bar.setPosition(ui::Point{c.x, 0});
        // The height of 24 comes back unchanged in each expected rectangle: only the width follows
        // the text.
        bar.setSize(ui::Size{c.width, 24});
        EXPECT_EQ(asStreetRect(bar.barRect()), c.rect);
    }
}

TEST(StreetBarsTest, TheStreetBarDrawsItsFrameAndTwoLinesOfText) {
    FakeStreetBarSkin skin;
    StreetBar bar(nullptr, img::kNpBottomInfoBarEdged, skin);
    bar.setText(os::String(u"Main"));
    bar.setSize(ui::Size{400, 24});
    ui::testing::RecordingCanvas canvas;
    bar.paint(canvas);
    ASSERT_EQ(skin.drawn.size(), 2u);
    EXPECT_EQ(skin.drawn[0].what, "np_bottom_info_bar_edged.png");
    EXPECT_EQ(skin.drawn[0].rect, (StreetRect{178, 0, 222, 24}));
    // drawnRect() is set by painting, unlike barRect(), which is worked out when asked.
    EXPECT_EQ(asStreetRect(bar.drawnRect()), (StreetRect{178, 0, 222, 24}));
    EXPECT_EQ(skin.drawn[1].what, "text 24");
    // 178 + 6, 0 + 4, 222 - 6 and 24 - 4: the content is 32 wide, just what "Main" needs.
    EXPECT_EQ(skin.drawn[1].rect, (StreetRect{184, 4, 216, 20})) << "the frame's content";
    EXPECT_EQ(skin.drawn[1].flags, 37u);
    EXPECT_EQ(skin.drawn[1].maxLines, 2);
}

// --- The top bar ---------------------------------------------------------------------------------

class TopStreetBarTest : public ::testing::Test {
protected:
    // The bar keeps references to both, so they are members of the fixture and outlive the bars
    // that the tests create on the stack.
    FakeStreetBarSkin skin_;
    FakeStreetRoute route_;
};

TEST_F(TopStreetBarTest, WithoutARouteThereIsNoSignpostAndNoExitNumber) {
    TopStreetBar bar(nullptr, route_, skin_);
    // The constructor registers the bar itself for both kinds of event; nobody else has to connect
    // it.
    EXPECT_EQ(route_.routeListener, &bar);
    EXPECT_EQ(route_.positionListener, &bar);
    EXPECT_FALSE(bar.signpost().hasContent());
    EXPECT_TRUE(bar.exitSign().isHidden());
    EXPECT_EQ(route_.lookups, 0);

    // A route with a signpost, then none again: all of it goes.
    route_.drive();
    route_.records = {
        streetJunctionSignpost({streetSignEntry(kExitNumberKind, u"17"), streetSignEntry(1, u"Lyon")}, {1})};
    // The route was filled in after the bar was built, so the bar learns of it through this event.
    bar.onRouteChanged();
    ASSERT_TRUE(bar.signpost().hasContent());
    route_.hasItem = false;
    // The argument makes no difference: onRouteCleared() passes straight on to onRouteChanged().
    bar.onRouteCleared(true);
    EXPECT_FALSE(bar.signpost().hasContent());
    EXPECT_TRUE(bar.exitSign().isHidden());
    // The remembered pair is back at its starting value, so the next item is not mistaken for one
    // already looked up.
    EXPECT_EQ(bar.lastElement(0), 0);
    EXPECT_EQ(bar.lastElement(1), 0);

    // No next maneuver clears them as well.
    route_.hasItem = true;
    bar.onRouteChanged();
    ASSERT_TRUE(bar.signpost().hasContent());
    route_.nextManeuver = false;
    // A plain refresh is enough here; the signpost must go although the item's elements are the
    // same as before.
    bar.refresh();
    EXPECT_FALSE(bar.signpost().hasContent());
    EXPECT_TRUE(bar.exitSign().isHidden());
}

TEST_F(TopStreetBarTest, TheSignpostSkipsTheCurrentStreetAndTakesTheNumber) {
    route_.drive();
    route_.item.flags = StreetRouteItem::kExitOnLeft;
    // "Ring Road" has the lowest value but is the street being driven, so it is passed over and
    // "Lyon" becomes the destination. Numbers rank before destinations and then by value, so "17"
    // with 9 comes before "18" with 10.
    route_.records = {
        streetJunctionSignpost({streetSignEntry(1, u"Ring Road", 1),
                                streetSignEntry(kExitNumberKind, u"17", 9),
                                streetSignEntry(kExitNumberKind, u"18", 10), streetSignEntry(1, u"Lyon", 2)},
                               {5, 6})};
    TopStreetBar bar(nullptr, route_, skin_);
    // The lookup happens in the constructor, so a bar created in the middle of a route shows its
    // signpost without waiting for an event.
    EXPECT_EQ(route_.asked, (std::vector<std::int32_t>{21, 22})) << "the next junction's elements";
    EXPECT_EQ(streetAscii(bar.streetName()), "Ring Road");
    EXPECT_EQ(streetAscii(bar.signpost().destination().text), "Lyon");
    EXPECT_EQ(streetAscii(bar.signpost().number()), "17");
    EXPECT_EQ(streetArrows(bar.signpost().arrows()), (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(streetAscii(bar.exitSign().number()), "17");
    EXPECT_TRUE(bar.exitSign().onLeft());
    // What is remembered is the current item's pair, 11 and 12, not the junction's 21 and 22: a
    // new item is what calls for a new lookup.
    EXPECT_EQ(bar.lastElement(0), 11);
    EXPECT_EQ(bar.lastElement(1), 12);

    // A signpost naming only the current street shows no destination.
    route_.records = {streetJunctionSignpost({streetSignEntry(1, u"Ring Road")}, {1})};
    bar.onRouteChanged();
    EXPECT_FALSE(bar.signpost().hasContent());
    EXPECT_TRUE(bar.exitSign().isHidden());
}

TEST_F(TopStreetBarTest, OneDestinationOnSeveralSignpostsCarriesAllTheirArrows) {
    route_.drive();
    // "Nice" with value 5 ranks first. The third signpost names it again with value 9, which is
    // still the same sign since the value is not compared, so its arrow 3 joins 1 and 2. Arrow 4
    // belongs to "Paris" and arrow 8 to a sign of another attribute, so both stay out.
    route_.records = {
        streetJunctionSignpost({streetSignEntry(1, u"Nice", 5)}, {1, 2}),
        streetJunctionSignpost({streetSignEntry(1, u"Paris", 7)}, {4}),
        streetJunctionSignpost({streetSignEntry(1, u"Nice", 9), streetSignEntry(1, u"Gap", 8)}, {3}),
        // The same text under another attribute is another sign.
        streetJunctionSignpost({streetSignEntry(1, u"Nice", 9, 2)}, {8}),
    };
    TopStreetBar bar(nullptr, route_, skin_);
    EXPECT_EQ(streetAscii(bar.signpost().destination().text), "Nice");
    EXPECT_EQ(streetArrows(bar.signpost().arrows()), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(bar.signpost().number().length() == 0);
    EXPECT_TRUE(bar.exitSign().isHidden());
}

TEST_F(TopStreetBarTest, TheSignpostIsLookedUpOncePerItemAndHidesPastItsReach) {
    route_.drive();
    route_.records = {streetJunctionSignpost({streetSignEntry(1, u"Lyon")}, {1})};
    TopStreetBar bar(nullptr, route_, skin_);
    // The height passed in is ignored: the bar works out its own from the frame and the signpost.
    bar.setSize(ui::Size{400, 0});
    ASSERT_EQ(route_.lookups, 1);
    const std::int32_t shown = bar.height();
    // The signpost has no number, so the exit sign is hidden and its offset is 0; the overlap is
    // then the full half of the frame, 12, giving 42.
    EXPECT_EQ(shown, 24 + 30 - 12) << "frame, plate less half the frame";

    route_.progressValue = 1300;
    // A default fix will do, because the progress is read from the route and not from the fix.
    bar.onFix(app::GpsFix());
    EXPECT_FALSE(bar.signpost().isHidden()) << "300 past the start is still within reach";
    route_.progressValue = 1301;
    bar.onFix(app::GpsFix());
    EXPECT_TRUE(bar.signpost().isHidden());
    EXPECT_EQ(bar.height(), 24) << "laid out again without the signpost";
    ui::testing::RecordingCanvas canvas;
    // draw() reaches the child widgets as well, so a plate drawn by the signpost would show up in
    // the log.
    bar.draw(canvas);
    for (const FakeStreetBarSkin::Drawn& d : skin_.drawn)
        EXPECT_NE(d.what, "signpost_bg_blue.png") << "a signpost past its reach is not drawn";
    EXPECT_EQ(route_.lookups, 1) << "the same item keeps its signpost";

    // The next item looks up again; so does a route change.
    route_.item.elements[1] = 13;
    // Progress stays at 1301, now 51 past the new start, so the signpost is within reach again.
    // One changed id of the pair is enough to make the item a new one.
    route_.item.start = 1250;
    bar.onFix(app::GpsFix());
    EXPECT_EQ(route_.lookups, 2);
    EXPECT_FALSE(bar.signpost().isHidden());
    EXPECT_EQ(bar.height(), shown);
    bar.onRouteChanged();
    // The pair is the same as at the last lookup; a route change looks up regardless, since the
    // junction ahead may be another one.
    EXPECT_EQ(route_.lookups, 3);

    // A junction with an element of no map asks the map nothing.
    route_.junction[0] = -1;
    bar.onRouteChanged();
    EXPECT_EQ(route_.lookups, 3);
    // Skipping the lookup must not leave the previous junction's signpost standing.
    EXPECT_FALSE(bar.signpost().hasContent());
}

TEST_F(TopStreetBarTest, AMapReadErrorOnAPositionKeepsTheBarAsItWas) {
    route_.drive();
    route_.records = {
        streetJunctionSignpost({streetSignEntry(kExitNumberKind, u"4"), streetSignEntry(1, u"Lyon")}, {1})};
    TopStreetBar bar(nullptr, route_, skin_);
    // The constructor has already looked up once with success, so there is a state to keep.
    route_.failing = true;
    route_.item.elements[1] = 13;
    // The new street is there to show that the bar takes over nothing of an item whose signposts
    // could not be read; otherwise it would pair the new street with the old signpost.
    route_.item.street = os::String(u"High Street");
    EXPECT_NO_THROW(bar.onFix(app::GpsFix()));
    EXPECT_EQ(streetAscii(bar.signpost().destination().text), "Lyon");
    EXPECT_EQ(streetAscii(bar.exitSign().number()), "4");
    EXPECT_EQ(streetAscii(bar.streetName()), "Ring Road");
    // The failed item is not remembered as looked up. Were 13 stored here, the next fix would take
    // the item as done and its signpost would never come.
    EXPECT_EQ(bar.lastElement(1), 12);
    // Once the map reads again the new item's signpost comes.
    route_.failing = false;
    route_.records = {streetJunctionSignpost({streetSignEntry(1, u"Nice")}, {2})};
    // No route event is needed: the next fix finds the pair still different and tries again.
    bar.onFix(app::GpsFix());
    EXPECT_EQ(streetAscii(bar.signpost().destination().text), "Nice");
    EXPECT_EQ(streetAscii(bar.streetName()), "High Street");
    // Outside a position update the error reaches the caller.
    route_.failing = true;
    EXPECT_THROW(bar.onRouteChanged(), os::IOException);
}

TEST_F(TopStreetBarTest, TheBarStacksTheSignpostOverTheStreetAndTheExitSign) {
    route_.drive();
    route_.records = {
        streetJunctionSignpost({streetSignEntry(kExitNumberKind, u"17"), streetSignEntry(1, u"Lyon")}, {1})};
    TopStreetBar bar(nullptr, route_, skin_);
    bar.setSize(ui::Size{400, 0});
    // Overlap: half the frame (12) less the exit sign's offset (5).
    EXPECT_EQ(bar.height(), 24 + 30 - 7);
    // Signpost: 3 + 2 * 5 + 4 + (20 + 6 * 2) + 32 = 81 wide; the street text
    // needs 9 * 8 + 12 = 84.
    EXPECT_EQ(bar.signpost().contentWidth(), 81);
    // The wider of 81 and 84 sets the common width, centred on 200: 158 to 242. The signpost is
    // stretched to it, at the plate's height of 30.
    EXPECT_EQ(asStreetRect(bar.signpost().bounds()), (StreetRect{158, 0, 242, 30}));
    // The frame starts at 30 - 7 = 23, under the lower edge of the plate, and is 24 high.
    EXPECT_EQ(asStreetRect(bar.signpostRect()), (StreetRect{158, 23, 242, 47}));
    // The sign starts at the frame's top left corner with its preferred size: 20 + 10 = 30 wide
    // and 16 + 6 = 22 high.
    EXPECT_EQ(asStreetRect(bar.exitSign().bounds()), (StreetRect{158, 23, 188, 45}));

    ui::testing::RecordingCanvas canvas;
    bar.draw(canvas);
    ASSERT_GE(skin_.drawn.size(), 2u);
    // The bar paints its frame before its children, so where they overlap the plate lies over the
    // frame.
    EXPECT_EQ(skin_.drawn[0].what, "np_top_info_bar_edged.png");
    EXPECT_EQ(skin_.drawn[0].rect, (StreetRect{158, 23, 242, 47})) << "the frame under the signpost";
    EXPECT_EQ(skin_.drawn[1].text, "Ring Road");
    bool exitDrawn = false;
    // The signpost draws its number in font 33 too, so the rectangle tells the two apart: 158 + 5,
    // 23 + 3 and a content of 20 x 16.
    for (const FakeStreetBarSkin::Drawn& d : skin_.drawn)
        if (d.what == "text 33" && d.text == "17" && d.rect == StreetRect{163, 26, 183, 42}) exitDrawn = true;
    EXPECT_TRUE(exitDrawn) << "the exit number inside its sign's margins";

    // A wider signpost widens the bar; a move takes everything along.
    route_.records = {streetJunctionSignpost({streetSignEntry(1, u"Saint-Etienne-du-Rouvray")}, {1})};
    bar.onRouteChanged();
    // 24 letters of 8 make 192, and with the 17 around them 209, more than the 84 the street
    // needs; around 200 that is 96 to 305. Without an exit number the overlap is 12 again, so the
    // frame starts at 18.
    EXPECT_EQ(bar.signpost().contentWidth(), 3 + 10 + 4 + 24 * 8);
    EXPECT_EQ(asStreetRect(bar.signpostRect()), (StreetRect{200 - 104, 30 - 12, 200 + 105, 24 + 30 - 12}));
    bar.setPosition(ui::Point{10, 100});
    EXPECT_EQ(asStreetRect(bar.signpostRect()), (StreetRect{106, 118, 315, 142}));
    // The child moves with the bar: its x is 96 + 10, and its y is the bar's own top.
    EXPECT_EQ(bar.signpost().position(), (ui::Point{106, 100}));

    // Neither street nor exit: no frame, only the plate.
    route_.item.hasStreet = false;
    route_.records = {streetJunctionSignpost({streetSignEntry(1, u"Lyon")}, {1})};
    TopStreetBar bare(nullptr, route_, skin_);
    bare.setSize(ui::Size{400, 0});
    // With no frame to show, the height is the plate's 30 alone, with no overlap taken off.
    EXPECT_EQ(bare.height(), 30);
    skin_.drawn.clear();
    bare.draw(canvas);
    ASSERT_FALSE(skin_.drawn.empty());
    EXPECT_EQ(skin_.drawn[0].what, "signpost_bg_blue.png");
}

TEST_F(TopStreetBarTest, TheBoxPadsTheBarByATenthOfItsFrame) {
    // Set before the box is built, because the margin comes from the frame's width: a tenth of 47,
    // cut to 4. The usual width of 20 would divide evenly and not show the rounding.
    skin_.images["np_top_info_bar_edged.png"].size = {47, 24};
    TopStreetBarBox box(nullptr, route_, skin_);
    EXPECT_EQ(TopStreetBarBox::marginFor(skin_), 4);
    EXPECT_EQ(box.left(), 4);
    EXPECT_EQ(box.top(), 4);
    EXPECT_EQ(box.bottom(), 4);
    EXPECT_EQ(box.childCount(), 1u);
    EXPECT_EQ(box.childAt(0), &box.bar());
}

// --- A look in the default skin ------------------------------------------------------------------

class StreetBarsLookTest : public skin::testing::DefaultSkinLook {
protected:
    StreetBarsLookTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}
    void SetUp() override {
        // The settings are put in place before the skin is loaded and dropped after it is gone, in
        // the opposite order in TearDown().
        app::testing::freshSettings();
        DefaultSkinLook::SetUp();
    }
    void TearDown() override {
        DefaultSkinLook::TearDown();
        app::testing::dropSettings();
    }
};

TEST_F(StreetBarsLookTest, TheStreetBarsWithASignpostInTheDefaultSkin) {
    FakeStreetRoute route;
    route.drive();
    // Both signposts name "Lyon", with values 1 and 3; being the same sign, their arrows are
    // joined to 1, 2, 3.
    route.records = {
        streetJunctionSignpost({streetSignEntry(kExitNumberKind, u"17"), streetSignEntry(1, u"Lyon", 1)},
                               {1, 2}),
        streetJunctionSignpost({streetSignEntry(1, u"Lyon", 3)}, {3}),
    };
    // The metrics are now those of a real skin, so the checks below ask for something above zero
    // instead of exact numbers.
    const StreetBarSkin& skin = StreetBarSkin::installed();
    TopStreetBar bar(nullptr, route, skin);
    bar.setPosition(ui::Point{0, 4});
    bar.setSize(ui::Size{320, 0});
    ASSERT_GT(bar.height(), 0) << "the default skin has the bar's frame";
    EXPECT_EQ(streetArrows(bar.signpost().arrows()), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_GT(bar.signpost().contentWidth(), 0);

    // The bottom bar with the street being driven, below it.
    StreetBar bottom(nullptr, img::kNpBottomInfoBarEdged, skin);
    bottom.setText(os::String(u"Avenue Jean Jaures"));
    bottom.setAnchor(200);
    // The exit sign hangs below the top bar's frame.
    const std::int32_t below = std::max(bar.y() + bar.height(), bar.exitSign().y() + bar.exitSign().height());
    bottom.setPosition(ui::Point{0, below + 8});
    bottom.setSize(ui::Size{320, skin.imageSize(img::kNpBottomInfoBarEdged).height});
    ASSERT_GT(bottom.height(), 0);

    // The background to compare with: a pixel of any other colour counts as drawn.
    constexpr graphics::Color kBlank = 0xFF304050u;
    // The page is made after both bars are laid out, since its height follows from where the
    // bottom bar ends.
    graphics::Painter page(graphics::Argb32, 320, bottom.y() + bottom.height() + 4);
    page.fillRect({0, 0, page.width(), page.height()}, kBlank);
    graphics::PainterCanvas canvas(&page);
    bar.draw(canvas);
    bottom.draw(canvas);
    EXPECT_GT(pixelsOtherThan(page, bar.signpost().bounds(), kBlank), 0) << "the plate drawn";
    EXPECT_GT(pixelsOtherThan(page, bar.signpostRect(), kBlank), 0) << "the street frame drawn";
    EXPECT_GT(pixelsOtherThan(page, bottom.drawnRect(), kBlank), 0) << "the bottom bar drawn";
    // From the page's left edge to the bar's. The bar's bounds start at 0, so this strip lies
    // inside them and shows that the frame is drawn no wider than its text needs; drawnRect() is
    // valid because the bar has been drawn by now.
    const ui::Rect beside(0, bottom.y(), bottom.drawnRect().x0, bottom.y() + bottom.height());
    EXPECT_EQ(pixelsOtherThan(page, beside, kBlank), 0) << "nothing left of the bottom bar";
    // Saved before the comparison, so that the picture is there to look at when the comparison
    // fails.
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "street_bars_signpost").empty());
    EXPECT_EQ(graphics::testing::compareWithGolden(page, __FILE__, "street_bars_signpost"), "");
}

}  // namespace
}  // namespace screens
