/*
 * Builds skins from a fake font package and a hand-made parse result, then checks what drawing
 * code would get from them. Most tests follow one path: fill a SkinDataBuilder, make a Skin from
 * its data, and query it with a view whose level and zoom choose the band. Building a skin takes
 * the parse result apart, while the package is merely borrowed and has to outlive the skin. The
 * later tests cover fog and screen row levels, and then teardown, where the order in which glyph
 * pages and fonts go matters. Several tests compare against a font count read beforehand, because
 * that count belongs to the whole process.
 */
#include "render/draw/Skin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/GlyphPages.h"
#include "graphics/display/gl/RectPacker.h"
#include "graphics/display/gl/TextureStoreBase.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/RecordingGL.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"
#include "map/formats/decoding/TinsData.h"
#include "mapwriter/TinsWriter.h"
#include "render/draw/BrushStrip.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/view/MapViewport.h"

namespace render {
namespace {

using testing::areaRecord;
using testing::FontPackage;
using testing::lineRecord;
using testing::pointRecord;
using testing::SkinDataBuilder;

// The skin moves tables out of the builder's data, so a builder is good for one skin. Callers
// declare the package first so that it is destroyed after the skin.
std::unique_ptr<Skin> skinOf(FontPackage& package, SkinDataBuilder& builder) {
    return std::make_unique<Skin>(package, builder.data());
}

// A top-down view at a level, its zoom the level itself unless given.
MapViewport viewAt(std::uint32_t level, float zoom = -1.0f) {
    MapViewport view;
    view.level = level;
    // A negative zoom means "use the level". -0.0f does not compare below 0, so it passes through
    // as a real zoom, which the cached band test relies on.
    view.scale = zoom < 0 ? static_cast<float>(level) : zoom;
    view.tiltInUse = 90;
    return view;
}

graphics::Color pixelOf(const graphics::Painter& p, std::int32_t x, std::int32_t y) {
    graphics::Color c = 0;
    p.getPixel(c, x, y);
    return c;
}

std::string text(const os::Exception& e) {
    const os::String& m = e.messageText();
    // Narrows the message one character at a time, which keeps ASCII text such as these error
    // messages intact.
    return std::string(m.c_str(), m.c_str() + m.length());
}

TEST(Skin, TakesFontsGeneralValuesAndColoursFromTheParseResult) {
    FontPackage package;
    SkinDataBuilder builder;
    // Three distinct values, so that a mixed-up index shows: 6 is read back as the horizontal
    // margin, 7 as the bottom margin and 2 as the menu columns.
    builder.general(6, 11).general(7, 9).general(2, 4);
    graphics::SkinData& data = builder.data();
    data.generalFlags[2] = 1;
    auto skin = skinOf(package, builder);

    // The font list follows the parse result, the default entry included.
    ASSERT_EQ(skin->fontCount(), 6u);
    for (std::int32_t id = 0; id < 6; ++id) EXPECT_NE(skin->font(id), nullptr) << id;
    // font() answers null outside the list, whereas fontClamped() turns an id past the end into
    // the last font, here 5.
    EXPECT_EQ(skin->font(6), nullptr);
    EXPECT_EQ(skin->font(-1), nullptr);
    EXPECT_EQ(skin->fontClamped(6), skin->font(5));
    EXPECT_EQ(skin->fontClamped(1000), skin->font(5));
    EXPECT_EQ(skin->font(3)->descriptor()->pixelSize, 14u);
    EXPECT_GT(skin->defaultFontMetric(), 0);
    // The metric is the line height of font 4, so it depends on the list reaching that far.
    EXPECT_EQ(skin->defaultFontMetric(), skin->font(4)->metrics()->lineHeight);
    graphics::Font* bold = skin->getFontLike(*skin->font(2));
    EXPECT_EQ(bold->descriptor()->pixelSize, 12u);
    EXPECT_EQ(bold->descriptor()->bold, 1);
    // Fonts of the same size and weight are one font.
    EXPECT_EQ(skin->getFont(16, 1, 0, 2), skin->font(4));

    EXPECT_EQ(skin->logPixel(), 1);
    EXPECT_EQ(skin->pixelFactor(1, 2), 1);
    EXPECT_EQ(skin->greyPen().width, 1);
    EXPECT_EQ(skin->blackPen().color, 0xFF000000u);
    EXPECT_EQ(skin->horizontalMargin(), 11);
    EXPECT_EQ(skin->bottomMargin(), 9);
    EXPECT_EQ(skin->menuColumns(false), 4);
    EXPECT_EQ(skin->menuRows(false), 3.5);
    EXPECT_EQ(skin->menuRows(true), 2.5);
    EXPECT_TRUE(skin->flatKeyboard());
    EXPECT_FALSE(skin->keyboardHints());
    EXPECT_EQ(skin->colour(7), 0xFF000007u);
    EXPECT_EQ(skin->colour(80), 0u);
    EXPECT_EQ(skin->pen(Skin::kPenRouteManeuver2).width.first, 4);
    // What the skin took is gone from the parse result.
    EXPECT_EQ(data.colours.size(), 0u);
    EXPECT_EQ(data.routeStyles.size(), 0u);
    EXPECT_EQ(data.fogs.size(), 0u);
    // No images in this package: no icon sizes, no 3D objects, no brushes.
    EXPECT_EQ(skin->defaultIconSize(), (graphics::Point{0, 0}));
    EXPECT_EQ(skin->flagIconSize(), (graphics::Point{0, 0}));
    EXPECT_EQ(skin->modelCount(), 0u);
    EXPECT_EQ(skin->brushes(), nullptr);
}

TEST(Skin, AFontListOfTheDefaultEntryAlone) {
    FontPackage package;
    SkinDataBuilder builder;
    builder.data().fonts.resize(1);
    auto skin = skinOf(package, builder);
    ASSERT_EQ(skin->fontCount(), 1u);
    EXPECT_NE(skin->font(0), nullptr);
    EXPECT_EQ(skin->fontClamped(4), skin->font(0));
    EXPECT_EQ(skin->font(4), nullptr);
    // This list has no font 4 to measure, so the metric stays 0 instead of being taken from the
    // font that is there.
    EXPECT_EQ(skin->defaultFontMetric(), 0);
}

TEST(Skin, DisplayScaleTwoDoublesThePens) {
    FontPackage package;
    SkinDataBuilder builder;
    builder.general(Skin::kLogPixel, 2);
    auto skin = skinOf(package, builder);
    // The same arguments give 1 at display scale 1, so the result follows the scale set above.
    EXPECT_EQ(skin->pixelFactor(1, 2), 2);
    EXPECT_EQ(skin->greyPen().width, 2);
    EXPECT_EQ(skin->blackPen().width, 2);
}

// A package whose fonts are missing or damaged fails the load with the
// program's error instead of leaving a skin without text.
TEST(Skin, MissingOrDamagedFontsFailTheLoad) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* message;
    };
    // Empty bytes and bytes that are no font end in the same message, which names the file that
    // failed.
    const std::vector<Case> cases = {
        {"Font.ttf", "", "Bad font file Font.ttf"},
        {"FontBD.ttf", "", "Bad font file FontBD.ttf"},
        {"Font.ttf", "not a font at all", "Bad font file Font.ttf"},
    };
    // Other tests may leave fonts alive in the process, so the count is compared with its value
    // beforehand, not with 0.
    const std::int32_t fontsBefore = graphics::GlyphFont::liveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(" ") + c.bytes);
        FontPackage package;
        package.rootFile(c.file, c.bytes);
        SkinDataBuilder builder;
        SkinObjectFactory factory;
        // Written out instead of EXPECT_THROW because the message is checked as well. An exception
        // of another type is not caught here and fails the test.
        try {
            factory.create(package, builder.data());
            ADD_FAILURE() << "a skin was made";
        } catch (const os::FormatException& e) {
            EXPECT_EQ(text(e), c.message);
        }
        // FontBD.ttf is opened before Font.ttf, so a bad Font.ttf can leave a font already loaded.
        // The failed constructor has to give it back.
        EXPECT_EQ(graphics::GlyphFont::liveCount(), fontsBefore);
    }
}

TEST(Skin, FactoryInstallsItselfAndPutsBackThePreviousOne) {
    graphics::SkinFactory* before = graphics::SkinFactory::current();
    SkinObjectFactory::install();
    graphics::SkinFactory* installed = graphics::SkinFactory::current();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(dynamic_cast<SkinObjectFactory*>(installed), nullptr);
    FontPackage package;
    SkinDataBuilder builder;
    const os::RefPtr<graphics::SkinServices> made = installed->create(package, builder.data());
    ASSERT_TRUE(made);
    // The caller holds the one reference; an extra count left by the factory would keep the skin
    // and its fonts alive for good.
    EXPECT_EQ(made->refCount(), 1);
    EXPECT_NE(dynamic_cast<Skin*>(made.get()), nullptr) << "the factory builds no map skin";
    SkinObjectFactory::uninstall();
    EXPECT_EQ(graphics::SkinFactory::current(), before);
}

// --- Lines ------------------------------------------------------------------------------------

TEST(Skin, RoadTypesWithoutAStyleBorrowACopyOf273) {
    FontPackage package;
    SkinDataBuilder builder;
    // Two bands for 273: level 4 is below the bound 8 and gives width 3, level 12 goes on to the
    // second and gives width 7.
    builder.add(lineRecord(273, 273, 8, 0x273, 3)).add(lineRecord(273, 273, 30, 0x274, 7));
    auto skin = skinOf(package, builder);

    const MapViewport near = viewAt(4);
    const MapViewport far = viewAt(12);
    const LineStyleBand* copy = skin->objectStyle(near, 276, 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->color1, 0x273u);
    EXPECT_EQ(copy->pen1.width, 3);
    // The copy is not 273's own band, and a later call for 273 leaves it.
    EXPECT_NE(copy, skin->objectStyle(near, 273, 0));
    EXPECT_EQ(skin->objectStyle(far, 273, 0)->pen1.width, 7);
    EXPECT_EQ(copy->pen1.width, 3);
    // Until the next call for 276 copies again.
    EXPECT_EQ(skin->objectStyle(far, 276, 0), copy);
    EXPECT_EQ(copy->pen1.width, 7);
    // Other types without a style have none.
    EXPECT_EQ(skin->objectStyle(near, 278, 0), nullptr);
    EXPECT_EQ(skin->lineColor1(near, 278, 0), skin->defaultPolylineStyle().color1);
    // Line widths fall back to 273 of the same subtype.
    EXPECT_EQ(skin->lineWidth(far, 290, 0), 7);
    EXPECT_EQ(skin->lineWidth(far, 290, 1), 0);
}

TEST(Skin, RouteManeuverWithoutAStyleIsMadeFromItsPens) {
    FontPackage package;
    SkinDataBuilder builder;  // RouteManeuver1 3 pixels, RouteManeuver2 4 pixels
    auto skin = skinOf(package, builder);
    const MapViewport view = viewAt(5);
    const LineStyleBand* band = skin->objectStyle(view, 304, 0);
    ASSERT_NE(band, nullptr);
    // Pen 2, the inner line drawn over pen 1, takes the 3 pixels of RouteManeuver1. Pen 1 lies
    // under it and is wider, and its width is what lineWidth reports for the whole line.
    EXPECT_EQ(band->pen2.width, 3);
    EXPECT_EQ(band->pen2.color, 0xFF0000FFu);
    EXPECT_EQ(band->pen1.width, 10);
    EXPECT_EQ(band->pen1.color, 0xFFFFFFFFu);
    EXPECT_EQ(band->pen1.style, 0);
    EXPECT_EQ(skin->lineWidth(view, 304, 0), 10);

    // With a style of its own the type's band is handed out (in the same slot).
    FontPackage package2;
    SkinDataBuilder styled;
    styled.add(lineRecord(304, 304, 30, 0x304, 9));
    auto skin2 = skinOf(package2, styled);
    // 9 comes from the record, not the 10 made from the pens, so a record of the type's own takes
    // precedence.
    EXPECT_EQ(skin2->objectStyle(view, 304, 0)->pen1.width, 9);
    EXPECT_EQ(skin2->lineWidth(view, 304, 0), 9);
}

// The band of a zoom is chosen and resolved once: the same zoom at another
// level still finds it.
TEST(Skin, TheSameZoomReusesTheCachedBand) {
    FontPackage package;
    SkinDataBuilder builder;
    builder.add(lineRecord(280, 280, 8, 0xA, 3)).add(lineRecord(280, 280, 30, 0xB, 6));
    auto skin = skinOf(package, builder);
    // Level 4 is below the bound 8, so band 0 is chosen and remembered under zoom 4.5.
    const LineStyleBand* first = skin->objectStyle(viewAt(4, 4.5f), 280, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->color1, 0xAu);
    // The cached band, pens unchanged, although level 12 would take band 1.
    EXPECT_EQ(skin->objectStyle(viewAt(12, 4.5f), 280, 0), first);
    // The zoom differs from 4.5, so the band is chosen anew, now at level 12, which gives the
    // second one.
    EXPECT_EQ(skin->objectStyle(viewAt(12, -0.0f), 280, 0)->color1, 0xBu);
    // -0.0 and +0.0 are one zoom.
    EXPECT_EQ(skin->objectStyle(viewAt(4, 0.0f), 280, 0)->color1, 0xBu);
    // Starts at -1 so that the 1 must have been written by the call. The failing lookup after it
    // has to set -1 again and not leave the old number behind.
    std::int32_t number = -1;
    EXPECT_EQ(skin->lineStyleNoView(280, 0, number)->color1, 0xBu);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(skin->lineStyleNoView(0xFFFF, 0, number), nullptr);
    EXPECT_EQ(number, -1);
}

TEST(Skin, NoViewLookupsChooseAtTheMainView) {
    FontPackage package;
    SkinDataBuilder builder;
    graphics::PolylineStyle road = lineRecord(273, 273, 40, 0x111, 5);
    road.outlineColour = 0x222;
    road.outline = graphics::WidthPair{1, 0, 1};
    road.outlinePen = 0;
    builder.add(road);
    auto skin = skinOf(package, builder);
    EXPECT_EQ(skin->roadPenColor1(), 0x111u);
    // The second road colour is the record's outline colour, 0x222.
    EXPECT_EQ(skin->roadPenColor2(), 0x222u);
    // Type 280 has no record and borrows 273's. The borrowing has its limits: 300 gets null, so
    // callers must check.
    ASSERT_NE(skin->overlayStyle(280, 0), nullptr);
    EXPECT_EQ(skin->overlayStyle(280, 0)->color1, 0x111u);
    EXPECT_EQ(skin->overlayStyle(300, 0), nullptr);
}

// --- Areas ------------------------------------------------------------------------------------

TEST(Skin, BackgroundTakesTheMapColourFromLevel16) {
    FontPackage package;
    SkinDataBuilder builder;
    builder.colour(Skin::kColorBackground, 0xFF111111u).colour(Skin::kColorBackgroundMap, 0xFF222222u);
    auto skin = skinOf(package, builder);
    struct Case {
        std::uint32_t level;
        bool dayBackground;
        std::uint32_t colour;
    };
    for (const Case c :
         {Case{15, false, 0xFF111111u}, Case{16, false, 0xFF222222u}, Case{20, false, 0xFF222222u},
          Case{16, true, 0xFF111111u}, Case{3, true, 0xFF111111u}}) {
        SCOPED_TRACE(c.level);
        // One skin serves all the cases, so the switch has to act at once: level 16 gives the map
        // colour with it off and the plain background with it on.
        skin->setUseDayBackground(c.dayBackground);
        // No area record is added for type 75. Its colour comes from the skin's colour table, and
        // it still counts as filled.
        EXPECT_EQ(skin->polygonColor(viewAt(c.level), 75), c.colour);
        EXPECT_TRUE(skin->polygonDrawsFill(viewAt(c.level), 75));
    }
}

TEST(Skin, AreaFillsFollowThePatternIndex) {
    FontPackage package;
    package.brushes(testing::brushStripPng(4, {0xFF0000FFu, 0xFF00FF00u}));
    SkinDataBuilder builder;
    builder.defaultColours(0xFFABCDEFu, 0);
    // The last argument is the pattern index: -1 is a plain fill, -2 a blank one, and from 0 on it
    // picks a frame of the brush strip. The strip here has frames 0 and 1, so 1 is its last and 9
    // lies past it.
    graphics::PolygonStyle park = areaRecord(0x10, 0x10, 30, 0xFF00AA00u, -1);
    park.c2 = 0x80000001u;
    park.c3 = 0x3;
    // With 0 here polygonAltColor falls back to the fill colour, 0xFF00AA00.
    park.cn = 0;
    builder.add(park)
        .add(areaRecord(0x11, 0x11, 30, 0xFF0000AAu, -2))
        .add(areaRecord(0x12, 0x12, 30, 0xFF000000u, 1))
        .add(areaRecord(0x13, 0x13, 30, 0xFF000000u, 9));
    auto skin = skinOf(package, builder);
    const MapViewport view = viewAt(5);

    EXPECT_EQ(skin->polygonFill(view, 0x10).kind, graphics::FillSolid);
    EXPECT_EQ(skin->polygonFill(view, 0x10).value, 0xFF00AA00u);
    EXPECT_EQ(skin->polygonOutlineColor(view, 0x10), 0x80000001u);
    EXPECT_EQ(skin->polygonWideOutlineColor(view, 0x10), 0x3u);
    EXPECT_EQ(skin->polygonAltColor(view, 0x10), 0xFF00AA00u);
    // Blank: the band's fill draws nothing, so the default fill stands in.
    EXPECT_EQ(skin->polygonFill(view, 0x11).value, 0xFFABCDEFu);
    EXPECT_FALSE(skin->polygonDrawsFill(view, 0x11));
    // The band's own colour comes back even though the area is blank, so the colour alone does not
    // tell whether to fill; polygonDrawsFill does.
    EXPECT_EQ(skin->polygonColor(view, 0x11), 0xFF0000AAu);
    // No style: the default fill.
    EXPECT_EQ(skin->polygonFill(view, 0x40).value, 0xFFABCDEFu);
    EXPECT_EQ(skin->polygonOutlineColor(view, 0x40), 0u);
    EXPECT_EQ(skin->polygonBandForView(view, 0x40), nullptr);

    // Brush 1 of the strip is tiled: the tile holds the green frame.
    const PolygonFill brush = skin->polygonFill(view, 0x12);
    ASSERT_EQ(brush.kind, graphics::FillPattern);
    ASSERT_NE(brush.source, nullptr);
    EXPECT_EQ(brush.source->width(), 4);
    // Alpha is masked off, leaving just the colour of the frame to compare.
    EXPECT_EQ(pixelOf(*brush.source, 1, 1) & 0xFFFFFF, 0x00FF00u);
    // What the fills draw, for a look: plain, blank (the default fill) and two brushes.
    graphics::Painter look(graphics::Argb32, 64, 16);
    look.fillRect(os::Rect{0, 0, 64, 16}, 0xFFFFFFFFu);
    for (std::int32_t i = 0; i < 4; ++i) {
        // Multiplication binds tighter than the shift, so this is the cell's left edge in 24.8
        // pixels: cell 1 starts at 16 * 256 = 4096.
        const std::int32_t x = i * 16 << 8;
        const graphics::Point cell[] = {{x, 0}, {x + (15 << 8), 0}, {x + (15 << 8), 15 << 8}, {x, 15 << 8}};
        look.fillPolygonStyled(cell, 4, skin->polygonFill(view, 0x10 + static_cast<std::uint32_t>(i)));
    }
    graphics::testing::saveForLooking(look, "skin_area_fills");
    // Samples at x = 8, 24 and 40 are the middles of the first three 16-pixel cells, types 0x10 to
    // 0x12.
    EXPECT_EQ(pixelOf(look, 8, 8), 0xFF00AA00u);
    EXPECT_EQ(pixelOf(look, 24, 8), 0xFFABCDEFu);
    EXPECT_EQ(pixelOf(look, 40, 8) & 0xFFFFFF, 0x00FF00u);

    // A brush past the strip leaves the tile in the fill colour.
    const PolygonFill past = skin->polygonFill(view, 0x13);
    ASSERT_EQ(past.kind, graphics::FillPattern);
    // 0 is the record's own 0xFF000000 with the alpha masked off, so no frame of the strip was
    // copied into this tile.
    EXPECT_EQ(pixelOf(*past.source, 1, 1) & 0xFFFFFF, 0u);
}

TEST(Skin, WithoutBrushesPatternedAreasTakeTheDefaultFill) {
    FontPackage package;
    SkinDataBuilder builder;
    builder.defaultColours(0xFFABCDEFu, 0).add(areaRecord(0x12, 0x12, 30, 0xFF000000u, 1));
    auto skin = skinOf(package, builder);
    const MapViewport view = viewAt(5);
    // The record exists, but without a strip its pattern cannot be made, and the type then behaves
    // as if it had no band. That differs from a strip that is too short, which still yields a
    // pattern fill.
    EXPECT_EQ(skin->polygonBandForView(view, 0x12), nullptr);
    EXPECT_EQ(skin->polygonFill(view, 0x12).value, 0xFFABCDEFu);
    EXPECT_EQ(skin->polygonFillColor(0x12), 0xFFABCDEFu);
    EXPECT_EQ(skin->polygonColor(view, 0x12), 0xFFABCDEFu);

    // fillPolygonStyled then fills with the default colour.
    graphics::Painter painter(graphics::Argb32, 8, 8);
    // White first, so that a fill that draws nothing would show.
    painter.fillRect(os::Rect{0, 0, 8, 8}, 0xFFFFFFFFu);
    // Corners are 24.8 pixels: 8 << 8 is the full width of the 8-pixel bitmap.
    const graphics::Point square[] = {{0, 0}, {8 << 8, 0}, {8 << 8, 8 << 8}, {0, 8 << 8}};
    skin->fillPolygonStyled(painter, square, 4, 0x12);
    EXPECT_EQ(pixelOf(painter, 4, 4), 0xFFABCDEFu);
}

// --- Points, models, markers -------------------------------------------------------------------

TEST(Skin, PointStylesByRatingThenBrandThenType) {
    FontPackage package;
    SkinDataBuilder builder;
    builder.add(pointRecord(0x2f00, 0x2f02, 30, 1))
        .brand(os::String(u"NORTHFUEL"), pointRecord(0x2f01, 0, 30, 2))
        .brand(os::String(u"lakeoil"), pointRecord(0x2f01, 0, 30, 3))
        .rating(4, pointRecord(0x2f01, 0, 30, 4));
    auto skin = skinOf(package, builder);
    const MapViewport view = viewAt(5);
    struct Case {
        const char16_t* brand;
        std::uint8_t stars;
        std::int16_t icon;
    };
    // A rating record wins over a brand record, which wins over the plain type. Stars 3, 5 and 255
    // match no rating record and fall through: "northfuel" with 3 stars ends at the brand's icon
    // 2. The brand is looked up in upper case, so "NorthFuel" finds NORTHFUEL, while the record
    // stored as "lakeoil" is not found and the type's icon 1 is used.
    for (const Case c :
         {Case{u"", 255, 1}, Case{u"NorthFuel", 255, 2}, Case{u"northfuel", 4, 4}, Case{u"northfuel", 3, 2},
          Case{u"lakeoil", 255, 1}, Case{u"", 4, 4}, Case{u"", 5, 1}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.stars));
        const PointStyleBand* band = skin->pointStyle(0x2f01, os::String(c.brand), c.stars, 5, &view);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->iconB[0], c.icon);
        // Without a view the level argument is enough, and the very same band comes back.
        EXPECT_EQ(skin->pointStyle(0x2f01, os::String(c.brand), c.stars, 5, nullptr), band);
    }
    EXPECT_EQ(skin->pointStyle(0x2f05, os::String(), 255, 5, &view), nullptr);
    // Labels follow the same order; a type without any style gets the light grey default.
    EXPECT_EQ(skin->pointLabelStyle(0x2f01, os::String(u"northfuel"), view)->color,
              skin->pointStyle(0x2f01, os::String(u"NORTHFUEL"), 255, 5, &view)->label.color);
    EXPECT_EQ(skin->pointLabelStyle(0x2f05, os::String(), view)->color, 0xFFC0C0C0u);
}

TEST(Skin, PointIconsTakeTheViewsDimension) {
    FontPackage package;
    SkinDataBuilder builder;
    graphics::PointStyle r = pointRecord(0x2f00, 0, 30, 1);
    // Index 0 holds the top-down value and index 1 the tilted one. p1 comes back as iconA, 7 or
    // 107; p3 replaces iconB when the bool argument is true, giving 9 or 109.
    r.p1[0] = 7;
    r.p1[1] = 107;
    r.p3[0] = 9;
    r.p3[1] = 109;
    r.preferredWidth = 24;
    // The flag follows the dimension too: f1 is returned for the top-down view and f2 for the
    // tilted one.
    r.f1 = 1;
    r.f2 = 0;
    builder.add(r);
    graphics::SkinData& data = builder.data();
    data.defaultPointIcon = graphics::IconDescription{55, 56, 24, 0, 0, 0};
    auto skin = skinOf(package, builder);

    IconSpec icon;
    std::uint8_t flag = 0;
    MapViewport flat = viewAt(5);
    skin->pointIcon(0x2f00, os::String(), 255, flat, false, icon, flag);
    EXPECT_EQ(icon.iconB, 1);
    EXPECT_EQ(icon.iconA, 7);
    EXPECT_EQ(icon.widthB, 24);
    EXPECT_EQ(icon.layer, 2);
    EXPECT_EQ(flag, 1);
    skin->pointIcon(0x2f00, os::String(), 255, flat, true, icon, flag);
    EXPECT_EQ(icon.iconB, 9);
    MapViewport tilted = viewAt(5);
    tilted.tiltInUse = 30;
    skin->pointIcon(0x2f00, os::String(), 255, tilted, false, icon, flag);
    EXPECT_EQ(icon.iconB, 101);
    EXPECT_EQ(icon.iconA, 107);
    EXPECT_EQ(flag, 0);
    // There is no view here to tell the dimension, and the result is the tilted value, 109.
    skin->pointIconAtLevel(0x2f00, os::String(), 255, 3, true, icon, flag);
    EXPECT_EQ(icon.iconB, 109);
    // No style: the default icon and the byte 1.
    skin->pointIcon(0x3000, os::String(), 255, flat, false, icon, flag);
    EXPECT_EQ(icon.iconB, 55);
    EXPECT_EQ(flag, 1);
}

TEST(Skin, MarkersAndModelsByLevel) {
    FontPackage package;
    SkinDataBuilder builder;
    // Icon 11 is bound to levels below 6 and icon 12 to those below 20, so level 3 shows the first
    // and level 8 the second.
    builder.event(11, 6).event(12, 20);
    graphics::Image3dStyle model;
    model.typeBegin = 0x30;
    model.typeEnd = 0x31;
    model.n2 = 30;
    model.n1 = 5;
    model.colour = 0x80336699u;
    builder.add(model);
    builder.data().default3dColour = 0x11223344u;
    auto skin = skinOf(package, builder);
    EXPECT_EQ(skin->eventMarker(viewAt(3), 480, 100).icon, 11);
    EXPECT_EQ(skin->eventMarker(viewAt(8), 480, 100).icon, 12);
    // No warnings in this skin: the default marker, bound to every level.
    EXPECT_EQ(skin->warningMarker(viewAt(8), 480, 100).levelBound(), 0x7FFFFFFF);
    // In a tilted view the row's level decides: the top rows use level 12.
    MapViewport tilted = viewAt(5);
    tilted.tiltInUse = 30;
    tilted.skyRow = -10;
    EXPECT_EQ(skin->eventMarker(tilted, 480, 10).icon, 12);
    // Rows near the bottom get a level below 6, which is still within the bound of icon 11.
    EXPECT_EQ(skin->eventMarker(tilted, 480, 400).icon, 11);

    EXPECT_EQ(skin->modelStyle(viewAt(5), 0x31).color, 0x80336699u);
    EXPECT_EQ(skin->modelStyle(viewAt(5), 0x31).value, 5);
    EXPECT_EQ(skin->modelStyle(viewAt(5), 0x32).color, 0x11223344u);
    // The default style is told from a real one by its bound of -1.
    EXPECT_EQ(skin->modelStyle(viewAt(5), 0x32).levelBound, -1);
}

TEST(Skin, ADamaged3DObjectIsLeftOut) {
    FontPackage package;
    const std::vector<std::uint8_t> tins = map::writer::writeTinsVersion0();
    const std::string good(tins.begin(), tins.end());
    package.rootFile("aura.y3o", good);
    package.rootFile("cursor.y3o", "TINS but nothing after it");
    package.rootFile("sky.y3o", good);
    SkinDataBuilder builder;
    auto skin = skinOf(package, builder);
    // Unlike a bad font, a bad object does not fail the load. The damaged file starts with the
    // right letters, so it has to be rejected while its body is read. The objects after it move
    // up, and model(1) is sky.y3o; an index therefore does not identify a file.
    ASSERT_EQ(skin->modelCount(), 2u);
    EXPECT_EQ(skin->model(0)->name(), os::String(u"aura.y3o"));
    EXPECT_EQ(skin->model(1)->name(), os::String(u"sky.y3o"));
}

// --- GL tables ------------------------------------------------------------------------------

TEST(Skin, FogBlendsTheStepsAroundTheScale) {
    FontPackage package;
    SkinDataBuilder builder;
    // {key, value, colour, near, far}; out of order, with a repeated key.
    builder.fogs({{30, 300, 0xFF303030u, 40, 80},
                  {10, 100, 0xFF000010u, 20, 60},
                  {20, 200, 0xFF0000F0u, -1, -1},
                  {10, 999, 0xFFFFFFFFu, 1, 1}});
    auto skin = skinOf(package, builder);
    // Four steps go in and three come out, sorted by key. Key 10 occurs twice, and the value 100
    // listed first is kept over 999.
    ASSERT_EQ(skin->fogSteps().size(), 3u);
    EXPECT_EQ(skin->fogSteps()[0].value, 100) << "the first of equal keys stays";
    struct Case {
        float scale;
        std::int32_t nearPercent, farPercent;
        std::uint32_t colour;
        std::int32_t value;
    };
    const Case cases[] = {
        {5.0f, 20, 60, 0xFF000010u, 100},   // below the first: the first as stored
        {10.0f, 20, 60, 0xFF000010u, 100},  // lo = first
        {15.0f, 59, 80, 0xFF000080u, 150},  // halfway, -1 read as 99 and 100
        {20.0f, -1, -1, 0xFF0000F0u, 200},  // an exact key: as stored
        {25.0f, 69, 90, 0xFF181890u, 250},  // halfway to the last
        {30.0f, 40, 80, 0xFF303030u, 300},  // the last as stored
        {1e9f, 40, 80, 0xFF303030u, 300},  {12.5f, 39, 70, 0xFF000048u, 125},  // a quarter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        std::int32_t nearPercent = 0, farPercent = 0, value = 0;
        Color colour = 0;
        skin->fogAt(c.scale, nearPercent, farPercent, colour, value);
        EXPECT_EQ(nearPercent, c.nearPercent);
        EXPECT_EQ(farPercent, c.farPercent);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(value, c.value);
    }
}

TEST(Skin, LevelsOfScreenRowsOnLandscapeAndPortraitScreens) {
    struct Case {
        graphics::ScreenTriple screen;
        std::int32_t level, row, expected;
    };
    const graphics::ScreenTriple wide{800, 480, 32};
    const graphics::ScreenTriple tall{480, 800, 32};
    // The percentages add up to edges: in landscape the top part ends at row 15, the middle at 40
    // and the lowest at 100. Level 6 is under the split at 7, so its top part gets 11 instead of
    // 12. Level 10 comes down to 9 in the lowest part, and a row above the horizon, -5, counts as
    // the top part.
    const Case cases[] = {
        // Landscape: 15, 25, 60 percent, level 12 on top from level 7 on.
        {wide, 7, 0, 12},
        {wide, 7, 14, 12},
        {wide, 7, 15, 11},
        {wide, 7, 39, 11},
        {wide, 7, 40, 7},
        {wide, 7, 99, 7},
        {wide, 7, 100, 7},
        {wide, 6, 0, 11},
        {wide, 6, 50, 6},
        {wide, 10, 0, 12},
        {wide, 10, 60, 9},
        {wide, 0, -5, 11},
        // Portrait: 10, 20, 70 percent, the split at level 6.
        {tall, 6, 9, 12},
        {tall, 6, 10, 11},
        {tall, 6, 29, 11},
        {tall, 6, 30, 6},
        {tall, 5, 0, 11},
        {tall, 9, 100, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.width << " level " << c.level << " row " << c.row);
        // The screen size comes from the package, so each case needs a package and skin of its
        // own.
        FontPackage package(c.screen);
        SkinDataBuilder builder;
        auto skin = skinOf(package, builder);
        // With 100 rows below the horizon the row number equals its percentage.
        EXPECT_EQ(skin->levelForScreenRow(100, c.row, c.level), c.expected);
    }
    // No rows below the horizon: the view's own level.
    FontPackage package;
    SkinDataBuilder builder;
    // With 0 rows no percentage can be formed, so the level 8 must come back before any division.
    EXPECT_EQ(skinOf(package, builder)->levelForScreenRow(0, -3, 8), 8);
}

// --- Teardown -----------------------------------------------------------------------------------

TEST(Skin, TeardownDestroysEachFontOnceAndLeavesTheProviderUsable) {
    const std::int32_t before = graphics::GlyphFont::liveCount();
    FontPackage package;
    package.brushes(testing::brushStripPng(4, {0xFF0000FFu}));
    {
        SkinDataBuilder builder;
        builder.add(areaRecord(0x12, 0x12, 30, 0xFF000000u, 0));
        SkinObjectFactory factory;
        os::RefPtr<graphics::SkinServices> skin = factory.create(package, builder.data());
        ASSERT_TRUE(skin);
        auto& made = static_cast<Skin&>(*skin);
        // Fonts of the list and fonts asked for later are the cache's alone.
        made.getFont(33, 0, 1, 1);
        const std::int32_t fonts = static_cast<std::int32_t>(made.fontCache().fontCount());
        EXPECT_EQ(fonts, 6 + 1);  // the list's six sizes and weights, and 33
        EXPECT_EQ(graphics::GlyphFont::liveCount(), before + fonts);
        ASSERT_EQ(made.polygonFill(viewAt(3), 0x12).kind, graphics::FillPattern);
        // A second holder keeps it whole.
        os::RefPtr<graphics::SkinServices> other = skin;
        // Dropping one of two references must destroy nothing; the fonts stay until the second
        // holder leaves the scope.
        skin = nullptr;
        EXPECT_EQ(graphics::GlyphFont::liveCount(), before + fonts);
        EXPECT_EQ(other->refCount(), 1);
    }
    // An exact match covers both mistakes: a leaked font would leave the count higher, one
    // destroyed twice would push it lower.
    EXPECT_EQ(graphics::GlyphFont::liveCount(), before);
    // The borrowed provider builds the next skin.
    package.opened.clear();
    SkinDataBuilder again;
    Skin next(package, again.data());
    // The log was cleared above, so this entry is from the new skin, which shows that the package
    // survived the first one's teardown.
    EXPECT_EQ(package.opened.front(), "FontBD.ttf");
    EXPECT_NE(next.font(4), nullptr);
}

// The GL text pages hold glyphs of the skin's fonts: they go while the
// fonts still exist, and the fonts go after them.
TEST(Skin, TeardownEmptiesTheGlGlyphPagesBeforeTheFontsGo) {
    graphics::RecordingGL gl;
    graphics::GLSceneContext scene(gl);
    graphics::GlyphPages* pages = scene.glState()->glyphCache();
    ASSERT_NE(pages, nullptr);
    auto texture = std::make_unique<graphics::GLTexture>();
    // The page needs a texture name so that its removal shows up as a glDeleteTextures call.
    texture->glName = 40;
    auto tree = std::make_unique<graphics::RectPacker>();
    tree->reset(64, 64);
    pages->addPage(std::move(texture), std::move(tree));

    const std::int32_t before = graphics::GlyphFont::liveCount();
    std::vector<std::int32_t> fontsWhenPagesWent;
    // Takes the font count at the very moment a page's texture is deleted, which is how the order
    // of the two steps becomes visible.
    gl.onCall("glDeleteTextures", [&](const graphics::GLCall&) -> std::int64_t {
        fontsWhenPagesWent.push_back(graphics::GlyphFont::liveCount());
        return 0;
    });
    FontPackage package;
    std::int32_t fonts = 0;
    {
        SkinDataBuilder builder;
        // The skin is not handed the scene, so its teardown has to find the glyph pages by itself.
        Skin skin(package, builder.data());
        fonts = static_cast<std::int32_t>(skin.fontCache().fontCount());
        ASSERT_GT(fonts, 0);
    }
    EXPECT_EQ(pages->pageCount(), 0u);
    // One deletion, made while all the skin's fonts were still alive. A lower count would mean
    // that the pages briefly held glyphs of destroyed fonts.
    EXPECT_EQ(fontsWhenPagesWent, (std::vector<std::int32_t>{before + fonts}));
    EXPECT_EQ(graphics::GlyphFont::liveCount(), before);
}

// A band's brush tile goes with the band, and with the last copy of it.
TEST(SkinRecordStores, ShrinkingAreaBandsReleasesTheirTiles) {
    os::Vector<PolygonStyleBand> bands;
    // Weak pointers watch the tiles without keeping them alive.
    std::vector<std::weak_ptr<graphics::Painter>> tiles;
    for (int i = 0; i < 3; ++i) {
        PolygonStyleBand band;
        band.patternTile = std::make_shared<graphics::Painter>(graphics::Argb32, 2, 2);
        tiles.push_back(band.patternTile);
        // The local band dies at the end of each round, which leaves the element in the vector as
        // the tile's one owner.
        ASSERT_TRUE(bands.pushBack(band));
    }
    const PolygonStyleBand copy = bands[0];
    // Shrinking has to destroy the dropped elements at once. Merely lowering the size would keep
    // tiles 1 and 2 alive in the spare capacity.
    ASSERT_TRUE(bands.resize(1));
    EXPECT_FALSE(tiles[0].expired());
    EXPECT_TRUE(tiles[1].expired());
    EXPECT_TRUE(tiles[2].expired());
    bands.resize(0);
    EXPECT_FALSE(tiles[0].expired()) << "the copy still holds it";
}

}  // namespace
}  // namespace render
