/*
 * Checks what the section readers store: each test takes a generated skin text, replaces lines or
 * whole sections, parses it and compares the resulting SkinData or the error with values worked
 * out by hand. The fixture supplies a small icon table and an empty SkinData. Tests of accepted
 * input go through parse, which fails on any message. The last three call parseText themselves,
 * because they expect a refusal and check its kind and text; their oversized inputs are built in
 * loops to pass a limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "skin/skinfile/SkinFileParser.h"
#include "skin/skinfile/SkinNames.h"
#include "skin/testing/ParseOutcome.h"
#include "skin/testing/SkinTextWriter.h"

namespace skin {
namespace {

using testing::iconNumbers;
using testing::insertAfter;
using testing::lineOf;
using testing::Outcome;
using testing::parseText;
using testing::replaceLine;
using testing::replaceSection;
using testing::writeSkinFile;

// Red is in the lowest byte and alpha in the highest, whereas the text writes alpha first and blue
// last: 0x80FF0000 in a skin file is rgba(0xFF, 0, 0, 0x80), stored as 0x800000FF.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// Parses the generated day file after edit; fails the test on any message.
class SkinFileSections : public ::testing::Test {
protected:
    // A failed ASSERT_EQ leaves just this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE; without it they would go on to index tables that may be empty. An
    // empty kind stands for a parse without a message.
    void parse(const std::string& text) {
        const Outcome outcome = parseText(text, data_, icons_);
        ASSERT_EQ(outcome.kind, "") << std::string(outcome.message.begin(), outcome.message.end());
    }

    // Number 3 has position 0, 5 has 1 and 9 has 2, which are the icon values expected below. The
    // list is ascending, as the binary search in readIcon needs.
    os::Vector<std::int32_t> icons_ = iconNumbers({3, 5, 9});
    // GoogleTest builds a new fixture for each test, so no records carry over.
    graphics::SkinData data_;
};

TEST_F(SkinFileSections, ColourFormsNamesAndAddedColours) {
    std::string text = writeSkinFile();
    replaceLine(text, "BackgroundColor ", "BackgroundColor 0x80FF0000");
    replaceLine(text, "TextColor ", "TextColor BackgroundColor");
    // An alpha byte of 00 and a missing one both come out as 0xFF, as entries 5 and 6 show.
    replaceLine(text, "ErrorsColor ", "ErrorsColor 0x00FF0000");
    replaceLine(text, "SuccessesColor ", "SuccessesColor 0xFF0000");
    insertAfter(text, "BackgroundColor ", "MyGrey 0x808080");
    replaceLine(text, "OutlineColor ", "OutlineColor MyGrey");
    // The words fill the fields in the order of readPolygons: MyGrey is c1, none c2, dkcyan c3,
    // black and white c4 and c5, then come the font and 7 for n1. After the slash MyGrey is cn,
    // and the final 9 is n2.
    replaceLine(text, "0x0001 0x000f -1",
                "0x0001 0x000f -1 MyGrey none dkcyan black white PolygonLabelFont 7 / MyGrey none none 9");
    ASSERT_NO_FATAL_FAILURE(parse(text));

    EXPECT_EQ(data_.colours[0], rgba(0xFF, 0, 0, 0x80));
    EXPECT_EQ(data_.colours[2], data_.colours[0]);
    EXPECT_EQ(data_.colours[5], rgba(0xFF, 0, 0, 0xFF));
    EXPECT_EQ(data_.colours[6], rgba(0xFF, 0, 0, 0xFF));
    ASSERT_EQ(data_.colours.size(), 92u);  // the added colour follows the named ones
    EXPECT_EQ(data_.colours[91], rgba(0x80, 0x80, 0x80, 0xFF));
    EXPECT_EQ(data_.colours[7], data_.colours[91]);
    // The named colours fill the entries from 73 to 90, which is why the first added colour is
    // expected at 91.
    for (std::uint32_t i = 0; i < kNamedColourCount; ++i)
        EXPECT_EQ(data_.colours[73 + i], kNamedColours[i].rgba);
    EXPECT_EQ(data_.colours[73], rgba(0, 0, 0, 0xFF));
    EXPECT_EQ(data_.colours[90], 0u);

    ASSERT_EQ(data_.polygons.size(), 2u);
    const graphics::PolygonStyle& polygon = data_.polygons[0];
    EXPECT_EQ(polygon.typeBegin, 1);
    EXPECT_EQ(polygon.typeEnd, 0xf);
    EXPECT_EQ(polygon.patternIndex, -1);
    EXPECT_EQ(polygon.c1, data_.colours[91]);
    EXPECT_EQ(polygon.c2, 0u);
    EXPECT_EQ(polygon.c3, rgba(0, 0x80, 0x80, 0xFF));
    EXPECT_EQ(polygon.n1, 7);
    EXPECT_EQ(polygon.cn, data_.colours[91]);
    EXPECT_EQ(polygon.n2, 9);
    EXPECT_EQ(polygon.font, 13);  // PolygonLabelFont
    // readPolygons assigns neither one nor pattern, so these are the values a new record starts
    // with.
    EXPECT_EQ(polygon.one, 1);
    EXPECT_EQ(polygon.pattern, nullptr);
}

TEST_F(SkinFileSections, FontsPensAndGeneralValues) {
    std::string text = writeSkinFile();
    replaceLine(text, "TinyFont ", "TinyFont 9 TRUE false 2");
    insertAfter(text, "TinyFont ", "MyFont 30 false false 1");
    replaceLine(text, "Track ", "Track 0x112233 7/3");
    replaceLine(text, "PosCursor ", "PosCursor red 5");
    replaceLine(text, "MenuItemsRowsCount ", "MenuItemsRowsCount 4");
    replaceLine(text, "MainMenuItemsRowsCount ", "MainMenuItemsRowsCount 2.75");
    replaceLine(text, "GLInvisibleRouteOpacity ", "GLInvisibleRouteOpacity 0xff");
    replaceLine(text, "LogPixel ", "LogPixel 255");
    replaceLine(text, "OutlineWidth ", "OutlineWidth 10");
    ASSERT_NO_FATAL_FAILURE(parse(text));

    EXPECT_EQ(data_.fonts[0].outline, 1u);
    EXPECT_EQ(data_.fonts[0].size, 0u);
    EXPECT_EQ(data_.fonts[1].size, 9u);
    EXPECT_EQ(data_.fonts[1].bold, 1);
    EXPECT_EQ(data_.fonts[1].antialiased, 0);
    EXPECT_EQ(data_.fonts[1].outline, 2u);
    // The table has 124 fixed entries, so the added MyFont is the 125th, at index 124.
    ASSERT_EQ(data_.fonts.size(), 125u);
    EXPECT_EQ(data_.fonts[124].size, 30u);
    EXPECT_GT(data_.fonts[123].size, 0u);  // EventAgeFont
    EXPECT_EQ(data_.fonts[105].size, 0u);  // no name: untouched

    EXPECT_EQ(data_.routeStyles[3].colour, rgba(0x11, 0x22, 0x33, 0xFF));
    EXPECT_EQ(data_.routeStyles[3].width.first, 7);
    EXPECT_EQ(data_.routeStyles[3].width.second, 3);
    // flags is 3 for "7/3", where both widths are written, and 1 for the plain 5 of PosCursor,
    // whose second width stays 0.
    EXPECT_EQ(data_.routeStyles[3].width.flags, 3);
    EXPECT_EQ(data_.routeStyles[2].colour, rgba(0xFF, 0, 0, 0xFF));
    EXPECT_EQ(data_.routeStyles[2].width.first, 5);
    EXPECT_EQ(data_.routeStyles[2].width.second, 0);
    EXPECT_EQ(data_.routeStyles[2].width.flags, 1);

    EXPECT_EQ(data_.generalNumbers[0], 255u);
    EXPECT_EQ(data_.generalNumbers[12], 10u);
    EXPECT_EQ(data_.generalNumbers[13], 0xFFu);
    EXPECT_EQ(data_.generalNumbers[14], 0x80u);
    // Both values have exact binary forms, so EXPECT_EQ can compare them. The main menu count is
    // entry 0, although its line is edited after the other one.
    EXPECT_EQ(data_.generalFloats[0], 2.75);
    EXPECT_EQ(data_.generalFloats[1], 4.0);
    EXPECT_EQ(data_.generalFlags[0], 1);
    EXPECT_EQ(data_.generalFlags[2], 0);
}

TEST_F(SkinFileSections, PolylinesWidenByTheOutlineAndMoveDashesToIt) {
    std::string text = writeSkinFile();
    // The three records are a dashed line with an outline, a dotted line whose outline colour is
    // none, and a solid line whose widened width no longer fits in 8 bits.
    replaceSection(
        text, "polylines",
        "0x909090\n"
        "0x0001 0x0002 0x0003 0x0004 dash 4 0x0000ff/0x00ff00/0xff0000 1/3 0x101010 Font red green true "
        "blue 77\n"
        "0x0005 0x0005 0x0000 0x0000 dot 4/2 0x0000ff/0x00ff00/0xff0000 1 none Font red green false blue 0\n"
        "0x0006 0x0006 0x0000 0x0000 solid 250 0x0000ff/0x00ff00/0xff0000 5 0x101010 Font red green false "
        "blue 0\n");
    ASSERT_NO_FATAL_FAILURE(parse(text));
    ASSERT_EQ(data_.polylines.size(), 3u);
    EXPECT_EQ(data_.defaultPolylineColour, rgba(0x90, 0x90, 0x90, 0xFF));

    const graphics::PolylineStyle& dashed = data_.polylines[0];
    EXPECT_EQ(dashed.typeBegin, 1);
    EXPECT_EQ(dashed.typeEnd, 2);
    EXPECT_EQ(dashed.subBegin, 3);
    EXPECT_EQ(dashed.subEnd, 4);
    // The written dash has moved to outlinePen, where it is 1, and the line itself is solid, 0.
    // Its width is 4 + 2 * 1 = 6.
    EXPECT_EQ(dashed.pen, 0);
    EXPECT_EQ(dashed.outlinePen, 1);
    EXPECT_EQ(dashed.main.first, 6);
    EXPECT_EQ(dashed.outline.first, 1);
    EXPECT_EQ(dashed.outline.second, 3);
    EXPECT_EQ(dashed.outline.flags, 1);
    EXPECT_EQ(dashed.t1, rgba(0x10, 0x10, 0x10, 0xFF));       // the outline colour
    EXPECT_EQ(dashed.outlineColour, rgba(0, 0, 0xFF, 0xFF));  // the triple's first
    EXPECT_EQ(dashed.t2, rgba(0, 0xFF, 0, 0xFF));
    EXPECT_EQ(dashed.t3, rgba(0xFF, 0, 0, 0xFF));
    EXPECT_EQ(dashed.font, 4);
    EXPECT_EQ(dashed.flag, 1);
    EXPECT_EQ(dashed.c9, rgba(0, 0, 0xFF, 0xFF));
    EXPECT_EQ(dashed.n, 77);

    const graphics::PolylineStyle& dotted = data_.polylines[1];
    // Without an outline colour nothing is moved: the pen stays dot, outlinePen is 5 for none, and
    // t1 keeps the first colour. The width still grows from 4 to 6.
    EXPECT_EQ(dotted.pen, 2);
    EXPECT_EQ(dotted.outlinePen, 5);
    EXPECT_EQ(dotted.main.first, 6);
    EXPECT_EQ(dotted.main.second, 2);
    EXPECT_EQ(dotted.t1, rgba(0, 0, 0xFF, 0xFF));
    EXPECT_EQ(dotted.outlineColour, 0u);

    const graphics::PolylineStyle& wide = data_.polylines[2];
    EXPECT_EQ(wide.pen, 0);
    EXPECT_EQ(wide.outlinePen, 0);
    // 250 + 2 * 5 = 260, which is 4 when kept in 8 bits.
    EXPECT_EQ(wide.main.first, static_cast<std::uint8_t>(260));  // 8-bit arithmetic
}

TEST_F(SkinFileSections, PointIconsTypeListsAndLayers) {
    std::string text = writeSkinFile();
    // The first line is the default icon. The second lists three types and makes three records;
    // the third is a range and makes one, so four points are expected.
    replaceSection(text, "points",
                   "3 9 24\n"
                   "0x2f00, 0x2f01, 0x2f02 5 -1 -1 -1 -1 9 true false Font red green true 4 30\n"
                   "0x2f10 0x2f1f -1 9 3 5 9 -1 false true Font red green false -8 0\n");
    ASSERT_NO_FATAL_FAILURE(parse(text));

    EXPECT_EQ(data_.defaultPointIcon.iconA, 0);
    EXPECT_EQ(data_.defaultPointIcon.iconB, 2);
    // The sole width of the default line goes to widthB; widthA and set are 0.
    EXPECT_EQ(data_.defaultPointIcon.widthB, 24);
    EXPECT_EQ(data_.defaultPointIcon.widthA, 0);
    EXPECT_EQ(data_.defaultPointIcon.set, 0);

    ASSERT_EQ(data_.points.size(), 4u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const graphics::PointStyle& p = data_.points[i];
        EXPECT_EQ(p.type, 0x2f00 + i);
        EXPECT_EQ(p.rangeEnd, 0);
        EXPECT_EQ(p.p1[0], 1);  // '5 -1': the position of 5, twice
        EXPECT_EQ(p.p1[1], 1);
        EXPECT_EQ(p.p2[0], -1);  // '-1 -1'
        EXPECT_EQ(p.p2[1], -1);
        // This pair is '-1 9' too, yet the layers below are not swapped, because the first pair
        // alone decides them.
        EXPECT_EQ(p.p3[0], -1);
        EXPECT_EQ(p.p3[1], 2);
        EXPECT_EQ(p.l1, 0);
        EXPECT_EQ(p.l2, 2);
        EXPECT_EQ(p.f1, 1);
        EXPECT_EQ(p.f2, 0);
        EXPECT_EQ(p.f3, 1);
        EXPECT_EQ(p.n, 4);
        EXPECT_EQ(p.preferredWidth, 30);
        EXPECT_EQ(p.group, 0);
    }
    const graphics::PointStyle& ranged = data_.points[3];
    EXPECT_EQ(ranged.type, 0x2f10);
    EXPECT_EQ(ranged.rangeEnd, 0x2f1f);
    EXPECT_EQ(ranged.p1[0], -1);  // '-1 9': the second layer first
    EXPECT_EQ(ranged.p1[1], 2);
    EXPECT_EQ(ranged.l1, 2);
    EXPECT_EQ(ranged.l2, 0);
    EXPECT_EQ(ranged.p2[0], 0);
    EXPECT_EQ(ranged.p2[1], 1);
    EXPECT_EQ(ranged.n, -8);
}

TEST_F(SkinFileSections, GroupsOfStarAndBrandPoints) {
    std::string text = writeSkinFile();
    // The first word is the rating, and the 5 after the types is an icon number. A rating of 0 is
    // valid. The line with two types gives two records with the same group.
    replaceSection(text, "points_stars_rating",
                   "0 0x10 0x0 3 -1 -1 -1 -1 -1 false false Font red green false 0 0\n"
                   "5 0x11, 0x12 5 -1 -1 -1 -1 -1 false false Font red green false 0 0\n");
    replaceSection(text, "brand_points",
                   "Alpha 0x20 0x0 3 -1 -1 -1 -1 -1 false false Font red green false 0 0\n"
                   "Beta 0x21, 0x22 5 -1 -1 -1 -1 -1 false false Font red green false 0 0\n");
    // The number -1 has its top bit set, but that bit belongs to the flag: with false the stored
    // value is 0x7FFFFFFF.
    replaceSection(text, "events", "1 32 true\n-1 70 false\n");
    replaceSection(text, "warns", "");
    ASSERT_NO_FATAL_FAILURE(parse(text));

    ASSERT_EQ(data_.starPoints.size(), 3u);
    EXPECT_EQ(data_.starPoints[0].group, 0);
    EXPECT_EQ(data_.starPoints[1].group, 5);
    EXPECT_EQ(data_.starPoints[2].type, 0x12);
    EXPECT_EQ(data_.starPoints[2].group, 5);
    ASSERT_EQ(data_.brandNames.size(), 2u);
    EXPECT_EQ(std::u16string(data_.brandNames[1].c_str()), u"Beta");
    ASSERT_EQ(data_.brandPoints.size(), 3u);
    // Brand records carry the index of their name: 0 for Alpha, and 1 for both types of Beta.
    EXPECT_EQ(data_.brandPoints[0].group, 0);
    EXPECT_EQ(data_.brandPoints[1].group, 1);
    EXPECT_EQ(data_.brandPoints[2].group, 1);

    ASSERT_EQ(data_.events.size(), 2u);
    EXPECT_EQ(data_.events[0].numberAndFlag, 0x80000001u);
    EXPECT_EQ(data_.events[0].preferredWidth, 32);
    EXPECT_EQ(data_.events[1].numberAndFlag, 0x7FFFFFFFu);
    EXPECT_TRUE(data_.warnings.isEmpty());
}

TEST_F(SkinFileSections, InterfaceIconsAndBrandRanges) {
    std::string text = writeSkinFile();
    replaceSection(text, "interface_icons",
                   "InterfacePoints 3 5 20 24 fs\n"
                   "interfacepolygons -1 9 0 0 Nca\n"
                   "interfacepolylines 9 -1 1 2 NIA\n"
                   "0x0001, 0x0002 5 -1 24 24 NIA\n"
                   "0x0010 0x0020 -1 -1 0 0 FS\n");
    // One record for the lone type, three for the range from 0x10 to 0x12 and two for the list
    // make the six icons expected below.
    replaceSection(text, "interface_brand_points",
                   "One 0x10 0x0 3 5 7 8 20 24\n"
                   "Range 0x10 0x12 5 -1 0 1 16 16\n"
                   "List 0x30, 0x40 9 9 2 3 4 5\n");
    ASSERT_NO_FATAL_FAILURE(parse(text));

    EXPECT_EQ(data_.interfacePoints.iconA, 0);
    EXPECT_EQ(data_.interfacePoints.iconB, 1);
    EXPECT_EQ(data_.interfacePoints.widthA, 20);
    EXPECT_EQ(data_.interfacePoints.widthB, 24);
    EXPECT_EQ(data_.interfacePoints.set, 1);
    EXPECT_EQ(data_.interfacePoints.layer, 0);
    // A first icon of -1 is kept beside a valid second one.
    EXPECT_EQ(data_.interfacePolygons.iconA, -1);
    EXPECT_EQ(data_.interfacePolygons.iconB, 2);
    EXPECT_EQ(data_.interfacePolygons.layer, 1);
    EXPECT_EQ(data_.interfacePolylines.layer, 2);

    ASSERT_EQ(data_.interfaceIcons.size(), 3u);
    EXPECT_EQ(data_.interfaceIcons[1].type, 2);
    EXPECT_EQ(data_.interfaceIcons[1].rangeEnd, 0);
    EXPECT_EQ(data_.interfaceIcons[1].icon.iconA, 1);
    EXPECT_EQ(data_.interfaceIcons[1].icon.layer, 2);
    EXPECT_EQ(data_.interfaceIcons[2].type, 0x10);
    // The range stays one record here, while the brand section turns its range into separate
    // records.
    EXPECT_EQ(data_.interfaceIcons[2].rangeEnd, 0x20);

    ASSERT_EQ(data_.interfaceBrandNames.size(), 3u);
    ASSERT_EQ(data_.interfaceBrandIcons.size(), 6u);
    const graphics::InterfaceBrandIcon& one = data_.interfaceBrandIcons[0];
    EXPECT_EQ(one.type, 0x10);
    EXPECT_EQ(one.brand, 0);
    EXPECT_EQ(one.icon.iconA, 0);
    EXPECT_EQ(one.icon.iconB, 1);
    EXPECT_EQ(one.icon.widthA, 20);
    EXPECT_EQ(one.icon.widthB, 24);
    EXPECT_EQ(one.icon.set, 1);
    EXPECT_EQ(one.brandPoiA, 7);
    EXPECT_EQ(one.brandPoiB, 8);
    // Records 1 to 3 come from the range, both ends included, and share one brand and icon.
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(data_.interfaceBrandIcons[1 + i].type, 0x10 + i);
        EXPECT_EQ(data_.interfaceBrandIcons[1 + i].brand, 1);
        EXPECT_EQ(data_.interfaceBrandIcons[1 + i].icon.iconA, 1);
    }
    EXPECT_EQ(data_.interfaceBrandIcons[4].type, 0x30);
    EXPECT_EQ(data_.interfaceBrandIcons[5].type, 0x40);
    EXPECT_EQ(data_.interfaceBrandIcons[5].brand, 2);
}

TEST_F(SkinFileSections, ThreeDImagesFogsAndOpacities) {
    std::string text = writeSkinFile();
    replaceSection(text, "images3d", "0x445566\n0x10 0x12 0x336699 0x80 5 7\n0x20 0x20 none 0xff -1 0\n");
    replaceSection(text, "glfogs", "-1 100 0x102030 3 4\n0 50 white -5 0\n");
    replaceSection(text, "gl3dbuildingsopacities", "50 100 7\n0 1 0\n");
    ASSERT_NO_FATAL_FAILURE(parse(text));

    EXPECT_EQ(data_.default3dColour, rgba(0x44, 0x55, 0x66, 0xFF));
    ASSERT_EQ(data_.images3d.size(), 2u);
    EXPECT_EQ(data_.images3d[0].typeBegin, 0x10);
    EXPECT_EQ(data_.images3d[0].typeEnd, 0x12);
    EXPECT_EQ(data_.images3d[0].colour, rgba(0x33, 0x66, 0x99, 0x80));
    EXPECT_EQ(data_.images3d[0].n1, 5);
    EXPECT_EQ(data_.images3d[0].n2, 7);
    // The colour was none, which is 0; the opacity word alone supplies the top byte.
    EXPECT_EQ(data_.images3d[1].colour, rgba(0, 0, 0, 0xFF));

    ASSERT_EQ(data_.fogs.size(), 2u);
    EXPECT_EQ(data_.fogs[0].d1, -1);
    EXPECT_EQ(data_.fogs[0].d2, 100);
    EXPECT_EQ(data_.fogs[0].colour, rgba(0x10, 0x20, 0x30, 0xFF));
    EXPECT_EQ(data_.fogs[0].n, 3);
    EXPECT_EQ(data_.fogs[0].u, 4u);
    EXPECT_EQ(data_.fogs[1].n, -5);

    ASSERT_EQ(data_.buildingOpacities.size(), 2u);
    // 50 * 255 / 100 is 127.5, stored as 127; the 1 percent below is 2.55, stored as 2.
    EXPECT_EQ(data_.buildingOpacities[0].o1, 127u);
    EXPECT_EQ(data_.buildingOpacities[0].o2, 255u);
    EXPECT_EQ(data_.buildingOpacities[0].u, 7u);
    EXPECT_EQ(data_.buildingOpacities[1].o2, 2u);
}

TEST_F(SkinFileSections, IconPositionsAbove32767AreRefused) {
    os::Vector<std::int32_t> many;
    // The numbers 0 to 40000 are ascending and each sits at the position equal to itself, so icon
    // 40000 is found by the search and then refused for its position, not as an unknown icon.
    for (std::int32_t i = 0; i <= 40000; ++i) many.pushBack(i);
    std::string text = writeSkinFile();
    const std::uint32_t line = replaceLine(text, "3 5 24", "3 40000 24");
    const Outcome outcome = parseText(text, data_, many);
    EXPECT_EQ(outcome.kind, "Format");
    EXPECT_EQ(outcome.message, testing::wide("Bad icon index 40000 at line " + std::to_string(line) +
                                             ": its mapped index 40000 must be less than 32767"));
}

TEST_F(SkinFileSections, HugeBrandRangesStopAtTheRecordCap) {
    std::string body;
    // Each line makes 65536 records, so 16 lines reach the cap of 1048576 exactly. The first
    // record of the 17th line is number 1048577, the figure in the message, and that line lies 16
    // below the first Wide line. The ranges also run up to 0xffff, where a 16-bit loop counter
    // would wrap.
    for (int i = 0; i < 17; ++i) body += "Wide 0x0000 0xffff 3 5 0 0 0 0\n";
    std::string text = writeSkinFile();
    replaceSection(text, "interface_brand_points", body);
    const Outcome outcome = parseText(text, data_, icons_);
    EXPECT_EQ(outcome.kind, "Format");
    EXPECT_EQ(outcome.message,
              testing::wide("Bad number 1048577 at line " + std::to_string(lineOf(text, "Wide") + 16) +
                            ": must be in range[0;1048576]"));
}

// Names share one hash table and brand indices are 16-bit: past their caps a file is refused
// with the number message, not parsed for minutes or given wrapped indices.
TEST_F(SkinFileSections, NamesAndBrandsStopAtTheirCaps) {
    {
        std::string text = writeSkinFile();
        std::string many;
        // 4200 names pass the cap of 4096 by themselves. Names already in the table can bring the
        // refusal earlier, so the test reads the line from the message and checks that it lies
        // among the added ones.
        for (int i = 0; i < 4200; ++i) many += "Extra" + std::to_string(i) + " 0x808080\n";
        // The last newline is dropped, since the other calls also give insertAfter a line without
        // one.
        insertAfter(text, "BackgroundColor ", many.substr(0, many.size() - 1));
        const Outcome outcome = parseText(text, data_, icons_);
        EXPECT_EQ(outcome.kind, "Format");
        const std::string message(outcome.message.begin(), outcome.message.end());
        const std::string head = "Bad number 4097 at line ";
        ASSERT_EQ(message.rfind(head, 0), 0u) << message;
        EXPECT_TRUE(message.ends_with(": must be in range[0;4096]")) << message;
        // stoul stops at the colon after the line number, so the rest of the message does not
        // matter.
        const auto line = static_cast<std::uint32_t>(std::stoul(message.substr(head.size())));
        EXPECT_GT(line, lineOf(text, "Extra0 "));  // the refused name is one of the added ones
        EXPECT_LE(line, lineOf(text, "Extra4199 "));
    }
    for (const char* section : {"brand_points", "interface_brand_points"}) {
        SCOPED_TRACE(section);
        const std::string record = std::string(section) == "brand_points"
                                       ? " 0x20 0x0 3 -1 -1 -1 -1 -1 false false Font red green false 0 0\n"
                                       : " 0x10 0x0 3 5 7 8 20 24\n";
        std::string body;
        // B0 to B32767 take the indices 0 to 32767; B32768 is the 32769th name and is refused at
        // its own line.
        for (int i = 0; i < 32769; ++i) body += "B" + std::to_string(i) + record;
        std::string text = writeSkinFile();
        replaceSection(text, section, body);
        // A SkinData of its own for each section, since data_ may still hold what the first block
        // stored before its refusal.
        graphics::SkinData data;
        const Outcome outcome = parseText(text, data, icons_);
        EXPECT_EQ(outcome.kind, "Format");
        EXPECT_EQ(outcome.message,
                  testing::wide("Bad number 32768 at line " + std::to_string(lineOf(text, "B32768 ")) +
                                ": must be in range[0;32767]"));
    }
}

}  // namespace
}  // namespace skin
