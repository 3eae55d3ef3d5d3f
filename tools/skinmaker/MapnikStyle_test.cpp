// The Mapnik style against the skin file the parser reads: each rule fills
// (and outlines) its type's ways in the colours of the band the parsed skin
// gives that type at the level, hidden types get no rule, and tags that
// would need quoting are refused.
#include "tools/skinmaker/MapnikStyle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "skin/testing/ParseOutcome.h"
#include "tools/demoatlas/OsmExport.h"
#include "tools/skinmaker/MapLook.h"

namespace skin::maker {
namespace {

// What one area rule paints, as "#RRGGBB" texts. An empty string means that the rule has no such
// symbolizer.
struct Rule {
    std::string fill;
    std::string stroke;
};

// Rules by their filter text.
std::map<std::string, Rule> rulesOf(const std::string& xml) {
    // Two rules with the same filter would fall together into one entry, which the tests notice by
    // comparing the map's size with the number of rules they expect.
    std::map<std::string, Rule> out;
    // Groups 2 and 4 are the optional symbolizers as a whole; the colours inside them are groups 3
    // and 5. An unmatched group reads as an empty string, which is how a missing fill or outline
    // reaches the Rule.
    const std::regex rule(
        R"re(<Rule>\s*<Filter>([^<]*)</Filter>\s*(<PolygonSymbolizer fill="(#[0-9A-F]{6})"/>)?\s*)re"
        R"re((<LineSymbolizer stroke="(#[0-9A-F]{6})" stroke-width="1"/>)?\s*</Rule>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), rule), end; it != end; ++it)
        out[(*it)[1]] = {(*it)[3], (*it)[5]};
    return out;
}

// The parser keeps colours with red in the low byte; "none" has no alpha.
std::string htmlColour(std::uint32_t parsed) {
    // For example 0xFF332211 gives "#112233". With a zero top byte the result is the same empty
    // string that rulesOf gives for a missing symbolizer, so the two can be compared directly.
    if ((parsed >> 24) == 0) return "";
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", parsed & 0xFF, (parsed >> 8) & 0xFF,
                  (parsed >> 16) & 0xFF);
    return buffer;
}

// The band the skin's lookup takes at the level: the first whose bound is
// above it, else the last.
const graphics::PolygonStyle* parsedBand(const graphics::SkinData& data, std::uint16_t type, int level) {
    // Relies on the bands of a type standing in ascending order of their bounds. With bounds 4 and
    // 10, level 3 takes the first band, level 4 already the second, and level 12 also the second
    // as the last one seen. The result is null only when the type does not occur at all.
    const graphics::PolygonStyle* last = nullptr;
    for (const graphics::PolygonStyle& s : data.polygons) {
        if (s.typeBegin != type) continue;
        if (level < s.n2) return &s;
        last = &s;
    }
    return last;
}

// Expected colours come from parsing the skin's text and actual ones from the style XML, so the
// two ways of reading the same look are held against each other, by day and by night.
TEST(MapnikStyleTest, RulesTakeTheColoursOfTheParsedSkinAtTheLevel) {
    for (const bool night : {false, true}) {
        os::Vector<std::int32_t> icons;
        // The parser is given icon ids from 1 up to the count, with no gaps.
        for (std::int32_t n = 1; n <= kMapLookIconCount; ++n) icons.pushBack(n);
        graphics::SkinData data;
        // An empty kind stands for a successful parse. Without one there is nothing to compare
        // with, so the test stops here.
        ASSERT_EQ(skin::testing::parseText(defaultSkinFile(night), data, icons).kind, "");
        // Near (outlines), the whole town, a region (buildings gone), the
        // country (parks gone too).
        for (const int level : {3, 8, 12, 18}) {
            MapnikStyleRequest request;
            request.level = level;
            request.night = night;
            for (const map::demo::OsmAreaTag& tag : map::demo::osmAreaTags())
                request.areas.push_back({tag.type, tag.key, tag.value});
            const std::string xml = mapnikStyleXml(request);
            const std::map<std::string, Rule> rules = rulesOf(xml);
            std::size_t expected = 0;
            for (const MapnikAreaRule& area : request.areas) {
                const std::string filter = "[" + area.key + "] = '" + area.value + "'";
                const std::string what =
                    filter + " at level " + std::to_string(level) + (night ? " night" : "");
                const graphics::PolygonStyle* band = parsedBand(data, area.type, level);
                ASSERT_NE(band, nullptr) << what;
                // A pattern index of -2 counts as no fill, whatever colour c1 holds.
                const std::string fill = band->patternIndex == -2 ? "" : htmlColour(band->c1);
                const std::string stroke = htmlColour(band->c2);
                const auto found = rules.find(filter);
                // With neither fill nor outline the generator must leave the rule out altogether;
                // an empty rule would also be a failure.
                if (fill.empty() && stroke.empty()) {
                    EXPECT_EQ(found, rules.end()) << what << ": a hidden type gets no rule";
                    continue;
                }
                ++expected;
                ASSERT_NE(found, rules.end()) << what;
                EXPECT_EQ(found->second.fill, fill) << what;
                EXPECT_EQ(found->second.stroke, stroke) << what;
            }
            // The loop has looked up each expected rule, so equal counts show that there are no
            // further ones.
            EXPECT_EQ(rules.size(), expected);
            // The alpha bits are set by hand because htmlColour would otherwise return an empty
            // string for a default colour stored without them.
            EXPECT_NE(xml.find("background-color=\"" + htmlColour(0xFF000000u | data.defaultPolygonColour) +
                               "\""),
                      std::string::npos);
        }
    }
}

// A line rule's strokes: the wider outline line under it (empty colour
// for none) and the line itself.
struct Stroke {
    std::string outline;
    std::string outlineWidth;
    std::string colour;
    std::string width;
    std::string dashes;
};

// Reads the line rules back out of the XML, keyed by filter text like rulesOf.
std::map<std::string, Stroke> strokesOf(const std::string& xml) {
    std::map<std::string, Stroke> out;
    // The first symbolizer is optional and the second is required. For a rule with just one line
    // the expression first takes it as the outline, finds no second and backs off, so a single
    // line lands in colour and width with the outline empty. Groups 3 and 4 are the outline, 5 and
    // 6 the line, and 8 the dash pattern without its attribute name. Widths may contain only
    // digits and a point.
    const std::regex rule(
        R"re(<Rule>\s*<Filter>([^<]*)</Filter>\s*)re"
        R"re((<LineSymbolizer stroke="(#[0-9A-F]{6})" stroke-width="([0-9.]+)"/>\s*)?)re"
        R"re(<LineSymbolizer stroke="(#[0-9A-F]{6})" stroke-width="([0-9.]+)"( stroke-dasharray="([0-9,]+)")?/>)re"
        R"re(\s*</Rule>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), rule), end; it != end; ++it)
        out[(*it)[1]] = {(*it)[3], (*it)[4], (*it)[5], (*it)[6], (*it)[8]};
    return out;
}

// The line band the skin's lookup takes at the level (subtype 0).
const graphics::PolylineStyle* parsedLineBand(const graphics::SkinData& data, std::uint16_t type, int level) {
    // Same choice as parsedBand, with n as the bound: the first band whose bound lies above the
    // level, otherwise the last one of the type.
    const graphics::PolylineStyle* last = nullptr;
    for (const graphics::PolylineStyle& s : data.polylines) {
        if (s.typeBegin != type || s.subBegin != 0) continue;
        if (level < s.n) return &s;
        last = &s;
    }
    return last;
}

// The roads, the river and the rail stroke as the parsed skin's pens: the
// parser widens pen 1 by the outline on both sides and, for a dashed line
// with an outline, makes pen 1 the solid outline and pen 2 the dashes.
TEST(MapnikStyleTest, LineRulesStrokeWithThePensOfTheParsedSkinAtTheLevel) {
    // metresPerPixel stays 0 throughout, so widths given in metres play no part and the pixel
    // widths can be compared exactly as text.
    for (const bool night : {false, true}) {
        os::Vector<std::int32_t> icons;
        for (std::int32_t n = 1; n <= kMapLookIconCount; ++n) icons.pushBack(n);
        graphics::SkinData data;
        ASSERT_EQ(skin::testing::parseText(defaultSkinFile(night), data, icons).kind, "");
        for (const int level : {3, 8, 12, 18}) {
            MapnikStyleRequest request;
            request.level = level;
            request.night = night;
            for (const map::demo::OsmAreaTag& tag : map::demo::osmRoadTags())
                request.lines.push_back({tag.type, tag.key, tag.value});
            // The river and the rail are not in the road tag table, so they are added by hand with
            // their type numbers.
            request.lines.push_back({0x1F, "waterway", "river"});
            request.lines.push_back({0x14, "railway", "rail"});
            const std::map<std::string, Stroke> strokes = strokesOf(mapnikStyleXml(request));
            std::size_t expected = 0;
            for (const MapnikLineRule& line : request.lines) {
                const std::string filter = "[" + line.key + "] = '" + line.value + "'";
                const std::string what =
                    filter + " at level " + std::to_string(level) + (night ? " night" : "");
                const graphics::PolylineStyle* band = parsedLineBand(data, line.type, level);
                ASSERT_NE(band, nullptr) << what;
                const auto found = strokes.find(filter);
                // Pen 5 means that the line is not drawn at this level, and in outlinePen below
                // that there is no outline.
                if (band->pen == 5) {
                    EXPECT_EQ(found, strokes.end()) << what << ": a hidden type gets no rule";
                    continue;
                }
                ++expected;
                ASSERT_NE(found, strokes.end()) << what;
                const Stroke& stroke = found->second;
                const bool outlined = band->outlinePen != 5;
                const bool dashed = band->outlinePen == 1 || band->outlinePen == 2 || band->pen != 0;
                if (!outlined) {
                    EXPECT_EQ(stroke.outline, "") << what;
                    EXPECT_EQ(stroke.colour, htmlColour(band->t1)) << what;
                    EXPECT_EQ(stroke.width, dashed ? "1" : std::to_string(band->main.first)) << what;
                } else if (band->outlinePen == 0) {
                    // Here the parsed main width already includes the outline, so it is compared
                    // with the wider stroke underneath.
                    EXPECT_EQ(stroke.outline, htmlColour(band->outlineColour)) << what;
                    EXPECT_EQ(stroke.outlineWidth, std::to_string(band->main.first)) << what;
                    EXPECT_EQ(stroke.colour, htmlColour(band->t1)) << what;
                    // Taking the outline off both sides gives back the line's own width: a main
                    // width of 10 with a 1-pixel outline leaves 8, the reverse of the sum that
                    // lineStyle makes.
                    EXPECT_EQ(stroke.width, std::to_string(band->main.first - 2 * band->outline.first))
                        << what;
                } else {
                    // The solid pen 1 under the dashes of pen 2.
                    EXPECT_EQ(stroke.outline, htmlColour(band->t1)) << what;
                    EXPECT_EQ(stroke.outlineWidth, std::to_string(band->main.first)) << what;
                    EXPECT_EQ(stroke.colour, htmlColour(band->outlineColour)) << what;
                    EXPECT_EQ(stroke.width, "1") << what;
                }
                // For a broken line with an outline the pattern sits in outlinePen, in the other
                // cases in pen. Style 1 is dashed and 2 dotted; any other expects no dash
                // attribute.
                const int dashStyle = outlined && band->outlinePen != 0 ? band->outlinePen : band->pen;
                EXPECT_EQ(stroke.dashes, dashStyle == 1 ? "6,6" : dashStyle == 2 ? "3,3" : "") << what;
            }
            // As with the areas, equal counts rule out surplus rules, such as one for a hidden
            // line.
            EXPECT_EQ(strokes.size(), expected);
        }
    }
}

// Covers the choice between pixels and metres in lineWidthOf, using one band that has both.
TEST(MapnikStyleTest, LineWidthsInMetresFollowTheScale) {
    const std::vector<MapLookLineBand> bands = mapLookLineBands(false);
    // The motorway near by: 8 pixels or 24 metres with a 1-pixel outline.
    const MapLookLineBand* near = lineBandAt(bands, 0x01, 3);
    // The widths expected below are worked out from these figures, so a change to the skin's
    // motorway stops the test here instead of showing up as puzzling widths.
    ASSERT_NE(near, nullptr);
    ASSERT_EQ(near->metres, 24);
    ASSERT_EQ(near->pixels, 8);
    MapnikStyleRequest request;
    request.level = 3;
    request.lines = {{0x01, "highway", "motorway"}};
    // 0 turns metres off and leaves 8 pixels; 24 / 10 = 2.4 is below the 8 pixels and loses to
    // them; 24 / 2 = 12 and 24 / 0.5 = 48 win.
    for (const auto& [metresPerPixel, width] :
         {std::pair{0.0, "8"}, std::pair{10.0, "8"}, std::pair{2.0, "12"}, std::pair{0.5, "48"}}) {
        request.metresPerPixel = metresPerPixel;
        const std::map<std::string, Stroke> strokes = strokesOf(mapnikStyleXml(request));
        // Needed before begin() is dereferenced below.
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes.begin()->second.width, width) << metresPerPixel;
    }
    // A line type the skin has no style for.
    request.lines = {{0x7777, "highway", "unknown"}};
    // Line rules are strict about unknown types, whereas an area rule of an unknown type is
    // skipped.
    EXPECT_THROW(mapnikStyleXml(request), std::invalid_argument);
}

// A text symbolizer's attributes by its rule's filter.
struct Text {
    // Everything is kept as the text found in the XML, so the size is compared as a string too.
    std::string face;
    std::string size;
    std::string fill;
    std::string halo;
    std::string placement;
};

std::map<std::string, Text> textsOf(const std::string& xml) {
    std::map<std::string, Text> out;
    // The match ends at [name] and does not need the end of the rule. Shield rules are not picked
    // up, because their filter is followed by a ShieldSymbolizer.
    const std::regex rule(
        R"re(<Rule>\s*<Filter>([^<]*)</Filter>\s*<TextSymbolizer face-name="([^"]*)" size="(\d+)" )re"
        R"re(fill="(#[0-9A-F]{6})" halo-fill="(#[0-9A-F]{6})" halo-radius="1" placement="(\w+)">\[name\])re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), rule), end; it != end; ++it)
        out[(*it)[1]] = {(*it)[2], (*it)[3], (*it)[4], (*it)[5], (*it)[6]};
    return out;
}

// Takes the bold flag from the font record the parser produced, so the expected face does not go
// through the generator's own font lookup.
std::string faceOf(const graphics::SkinFontRecord& font) {
    return font.bold ? "DejaVu Sans Bold" : "DejaVu Sans Book";
}

// Every named feature of the town gets the font and colours that the parsed
// skin gives its type's names: roads along the line in their line style's
// font, points and areas in theirs.
TEST(MapnikStyleTest, LabelRulesTakeTheFontsAndColoursOfTheParsedSkin) {
    // The level is left at its default, as label rules are written without regard to it.
    for (const bool night : {false, true}) {
        os::Vector<std::int32_t> icons;
        for (std::int32_t n = 1; n <= kMapLookIconCount; ++n) icons.pushBack(n);
        graphics::SkinData data;
        ASSERT_EQ(skin::testing::parseText(defaultSkinFile(night), data, icons).kind, "");
        MapnikStyleRequest request;
        request.night = night;
        for (const map::demo::OsmAreaTag& tag : map::demo::osmAreaTags())
            request.areaLabels.push_back({tag.type, tag.key, tag.value});
        for (const map::demo::OsmAreaTag& tag : map::demo::osmRoadTags())
            request.lineLabels.push_back({tag.type, tag.key, tag.value});
        for (const map::demo::OsmAreaTag& tag : map::demo::osmPointTags())
            request.pointLabels.push_back({tag.type, tag.key, tag.value});
        const std::map<std::string, Text> texts = textsOf(mapnikStyleXml(request));
        // The map is keyed by filter, so this also requires that no tag occurs twice across the
        // three lists.
        ASSERT_EQ(texts.size(),
                  request.areaLabels.size() + request.lineLabels.size() + request.pointLabels.size());

        // A failed ASSERT inside the lambda leaves only the lambda, so the remaining rules are
        // still checked.
        const auto check = [&](const MapnikLabelRule& rule, std::int32_t font, std::uint32_t colour,
                               std::uint32_t halo, const char* placement) {
            const std::string filter = "[" + rule.key + "] = '" + rule.value + "'";
            const auto found = texts.find(filter);
            ASSERT_NE(found, texts.end()) << filter;
            // The cast turns a negative font index into a huge number, so this one comparison
            // guards both ends before fonts is indexed.
            ASSERT_LT(static_cast<std::uint32_t>(font), data.fonts.size()) << filter;
            EXPECT_EQ(found->second.face, faceOf(data.fonts[font])) << filter;
            EXPECT_EQ(found->second.size, std::to_string(data.fonts[font].size)) << filter;
            EXPECT_EQ(found->second.fill, htmlColour(colour)) << filter;
            EXPECT_EQ(found->second.halo, htmlColour(halo)) << filter;
            EXPECT_EQ(found->second.placement, placement) << filter;
        };
        for (const MapnikLabelRule& rule : request.lineLabels) {
            const graphics::PolylineStyle* style = nullptr;
            // Takes the first style of the type, whichever band it belongs to, since no level is
            // involved.
            for (const graphics::PolylineStyle& s : data.polylines)
                if (s.typeBegin == rule.type && !style) style = &s;
            ASSERT_NE(style, nullptr) << rule.value;
            // The fields holding the name and halo colours differ by kind of style: c7 and c8 for
            // lines, c1 and c2 for points, c6 and c7 for areas.
            check(rule, style->font, style->c7, style->c8, "line");
        }
        for (const MapnikLabelRule& rule : request.pointLabels) {
            const graphics::PointStyle* style = nullptr;
            for (const graphics::PointStyle& s : data.points)
                if (s.type == rule.type && !style) style = &s;
            ASSERT_NE(style, nullptr) << rule.value;
            check(rule, style->font, style->c1, style->c2, "point");
        }
        for (const MapnikLabelRule& rule : request.areaLabels) {
            const graphics::PolygonStyle* style = nullptr;
            for (const graphics::PolygonStyle& s : data.polygons)
                if (s.typeBegin == rule.type && !style) style = &s;
            ASSERT_NE(style, nullptr) << rule.value;
            check(rule, style->font, style->c6, style->c7, "interior");
        }
    }
}

// The same request is used without and then with an image, so the image path alone accounts for
// the difference.
TEST(MapnikStyleTest, RoadNumbersGetShieldsOnlyWithAnImage) {
    MapnikStyleRequest request;
    request.lineLabels = {{0x02, "highway", "primary"}};
    EXPECT_EQ(mapnikStyleXml(request).find("ShieldSymbolizer"), std::string::npos);
    // The ampersand in the path shows that it is escaped inside the attribute.
    request.shieldFile = "/tmp/a&b/shield.png";
    const std::string xml = mapnikStyleXml(request);
    // The shield rule repeats the filter of the name rule and adds the condition on ref.
    EXPECT_NE(xml.find("<Filter>[highway] = 'primary' and [ref] != ''</Filter>"), std::string::npos);
    EXPECT_NE(xml.find("<ShieldSymbolizer file=\"/tmp/a&amp;b/shield.png\""), std::string::npos);
    EXPECT_NE(xml.find(">[ref]</ShieldSymbolizer>"), std::string::npos);
    // A road type the skin gives no line style has no font for its names.
    request.lineLabels = {{0x7777, "highway", "unknown"}};
    // The font is looked up before anything is written for the rule, so the whole call throws and
    // no partial style comes back.
    EXPECT_THROW(mapnikStyleXml(request), std::invalid_argument);
}

// Without a file the layers are still written, but their data source is left to the user of the
// style.
TEST(MapnikStyleTest, TheLayerReadsTheExportOnlyWhenNamed) {
    MapnikStyleRequest request;
    request.areas = {{0x13, "building", "yes"}};
    EXPECT_EQ(mapnikStyleXml(request).find("<Datasource>"), std::string::npos);
    request.osmFile = "/tmp/a&b/town.osm";
    const std::string xml = mapnikStyleXml(request);
    // Here the path is element text rather than an attribute; it goes through the same escaping.
    EXPECT_NE(xml.find("<Parameter name=\"file\">/tmp/a&amp;b/town.osm</Parameter>"), std::string::npos);
    EXPECT_NE(xml.find("<Parameter name=\"type\">ogr</Parameter>"), std::string::npos);
}

TEST(MapnikStyleTest, TagsThatNeedQuotingAreRefused) {
    // The empty text is caught by its own check, the others by one character each: the quote would
    // end the filter's string, the bracket its field name, and the space is simply not among the
    // allowed characters.
    for (const char* bad : {"", "it's", "a b", "x]"}) {
        MapnikStyleRequest request;
        // Hidden areas are skipped before their tags are checked, so this relies on type 0x13
        // being visible at the default level 8.
        request.areas = {{0x13, "building", bad}};
        EXPECT_THROW(mapnikStyleXml(request), std::invalid_argument) << bad;
        // The same text is tried again as the key, because key and value are checked separately.
        request.areas = {{0x13, bad, "yes"}};
        EXPECT_THROW(mapnikStyleXml(request), std::invalid_argument) << bad;
    }
}

}  // namespace
}  // namespace skin::maker
