/*
 * Builds a Mapnik style sheet as one XML string, by plain concatenation from the request's rules.
 * Each rule's type is looked up in the MapLook tables, which give its colours, widths and font,
 * while its key and value become the Mapnik filter that selects the features. All styles are
 * written before the layers, and a layer finds its style by sharing its name, so the two must be
 * written under the same conditions. Tag text goes through a strict check and file paths through
 * XML escaping. No state is kept between calls.
 */
#include "tools/skinmaker/MapnikStyle.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "skin/testing/SkinTextWriter.h"
#include "tools/skinmaker/MapLook.h"

namespace skin::maker {

namespace {

// Only the low 24 bits are printed, red first: 0xFF112233 gives "#112233". The buffer holds
// exactly the '#', six digits and the terminator, so the mask is also what keeps the text from
// being cut off.
std::string hexColour(std::uint32_t rgb) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06X", rgb & 0xFFFFFFu);
    return buffer;
}

// Keys and values go into the filter between quotes and into XML text.
const std::string& plain(const std::string& text) {
    // The loop below would let an empty text through, so it is refused first.
    if (text.empty()) throw std::invalid_argument("an empty tag in a Mapnik rule");
    for (char c : text) {
        // ASCII ranges rather than isalnum, so the answer does not depend on the locale. Quotes,
        // brackets, spaces, XML's special characters and the bytes of non-ASCII letters all fail.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == ':' || c == '-';
        if (!ok) throw std::invalid_argument("the tag text '" + text + "' needs quoting in a Mapnik rule");
    }
    // This is the argument itself, not a copy, so the result lives only as long as the caller's
    // string.
    return text;
}

// Used for file paths, both as element text and inside double-quoted attributes. An apostrophe
// passes unchanged, so the result does not belong in a single-quoted attribute. Working character
// by character into a new string keeps the '&' of an entity from being escaped again: "a&b"
// becomes "a&amp;b".
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string faceOf(const std::string& font) {
    return skin::testing::skinFontBold(font) ? "DejaVu Sans Bold" : "DejaVu Sans Book";
}

// Key highway and value primary give [highway] = 'primary'. The quotes are written here unescaped,
// which works because plain() lets no quote into either part.
std::string filterOf(const MapnikLabelRule& rule) {
    return "[" + plain(rule.key) + "] = '" + plain(rule.value) + "'";
}

// A name in the font, in the label colour with the halo around it.
std::string textSymbolizer(const std::string& font, const char* placement, bool night) {
    return "      <TextSymbolizer face-name=\"" + faceOf(font) + "\" size=\"" +
           std::to_string(skin::testing::skinFontPixels(font)) + "\" fill=\"" +
           hexColour(mapLookLabelColour(night)) + "\" halo-fill=\"" + hexColour(mapLookLabelHalo(night)) +
           "\" halo-radius=\"1\" placement=\"" + placement + "\">[name]</TextSymbolizer>\n";
}

// The one name serves both as the layer's own and as the style it refers to, so it must be the
// name of a style written earlier. ogrLayer matters only when there is a file.
std::string layer(const char* name, const std::string& osmFile, const char* ogrLayer) {
    std::string xml = std::string("  <Layer name=\"") + name + "\" srs=\"" + kMapnikDataSrs + "\">\n";
    xml += std::string("    <StyleName>") + name + "</StyleName>\n";
    if (!osmFile.empty()) {
        xml += "    <Datasource>\n";
        xml += "      <Parameter name=\"type\">ogr</Parameter>\n";
        xml += "      <Parameter name=\"file\">" + escaped(osmFile) + "</Parameter>\n";
        xml += std::string("      <Parameter name=\"layer\">") + ogrLayer + "</Parameter>\n";
        xml += "    </Datasource>\n";
    }
    xml += "  </Layer>\n";
    return xml;
}

// The band's width in pixels at the request's scale.
double lineWidthOf(const MapLookLineBand& band, double metresPerPixel) {
    const double pixels = band.pixels;
    // A band without metres has a fixed width. The second test also keeps the division below from
    // running with a zero scale.
    if (band.metres == 0 || metresPerPixel <= 0) return pixels;
    // The pixel width is a lower limit. With 8 pixels and 24 metres, a scale of 10 metres per
    // pixel gives 2.4 and so stays at 8, while 2 metres per pixel gives 12.
    return std::max(pixels, band.metres / metresPerPixel);
}

std::string widthText(double width) {
    char buffer[32];
    // %g drops trailing zeros, so 12.0 is written as "12" and 2.5 as "2.5"; std::to_string would
    // write "12.000000".
    std::snprintf(buffer, sizeof buffer, "%g", width);
    return buffer;
}

std::string lineStyle(const MapnikStyleRequest& request) {
    const std::vector<MapLookLineBand> bands = mapLookLineBands(request.night);
    std::string xml = std::string("  <Style name=\"") + kMapnikLineLayer + "\">\n";
    for (const MapnikLineRule& rule : request.lines) {
        const MapLookLineBand* band = lineBandAt(bands, rule.type, request.level);
        // A type the skin does not know is an error in the request, whereas a known type that is
        // merely not drawn at this level is skipped by the next line.
        if (!band) throw std::invalid_argument("a line type without a line style");
        if (!band->drawn) continue;
        const bool solid = band->pen == "solid";
        const double full = lineWidthOf(*band, request.metresPerPixel);
        // Only the stroke itself shrinks to one pixel for a broken pen; the outline below still
        // uses the full width.
        const double width = solid ? full : 1;
        xml += "    <Rule>\n";
        xml += "      <Filter>[" + plain(rule.key) + "] = '" + plain(rule.value) + "'</Filter>\n";
        // The outline is a wider line written first, so that the line itself covers its middle and
        // leaves a rim on both sides. That is why the outline counts twice: a width of 8 with a
        // 1-pixel outline gives 10.
        if (band->outlined)
            xml += "      <LineSymbolizer stroke=\"" + hexColour(band->outline) + "\" stroke-width=\"" +
                   widthText(full + 2 * band->outlinePixels) + "\"/>\n";
        xml += "      <LineSymbolizer stroke=\"" + hexColour(band->colour) + "\" stroke-width=\"" +
               widthText(width) + "\"";
        // Any pen other than "solid" and "dash" is drawn as dotted.
        if (!solid) xml += band->pen == "dash" ? " stroke-dasharray=\"6,6\"" : " stroke-dasharray=\"3,3\"";
        xml += "/>\n    </Rule>\n";
    }
    xml += "  </Style>\n";
    return xml;
}

// All three label styles are written even when a list is empty, since mapnikStyleXml then adds all
// three label layers and each refers to its style by name.
std::string labelStyles(const MapnikStyleRequest& request) {
    std::string xml;
    xml += std::string("  <Style name=\"") + kMapnikAreaLabelLayer + "\">\n";
    for (const MapnikLabelRule& rule : request.areaLabels) {
        xml += "    <Rule>\n      <Filter>" + filterOf(rule) + "</Filter>\n";
        xml += textSymbolizer(kMapLookAreaLabelFont, "interior", request.night);
        xml += "    </Rule>\n";
    }
    xml += "  </Style>\n";
    xml += std::string("  <Style name=\"") + kMapnikLineLabelLayer + "\">\n";
    const std::string shieldFont = kMapLookPointLabelFont;
    for (const MapnikLabelRule& rule : request.lineLabels) {
        const std::string font = mapLookLineLabelFont(rule.type);
        // An empty font is how the lookup reports a type without a line style.
        if (font.empty()) throw std::invalid_argument("a line label type without a line style");
        xml += "    <Rule>\n      <Filter>" + filterOf(rule) + "</Filter>\n";
        xml += textSymbolizer(font, "line", request.night);
        xml += "    </Rule>\n";
        if (request.shieldFile.empty()) continue;
        // The shield has a rule of its own, so a road without a number still gets its name from
        // the rule above. The extra condition keeps empty shields off such roads.
        xml += "    <Rule>\n      <Filter>" + filterOf(rule) + " and [ref] != ''</Filter>\n";
        xml += "      <ShieldSymbolizer file=\"" + escaped(request.shieldFile) + "\" face-name=\"" +
               faceOf(shieldFont) + "\" size=\"" + std::to_string(skin::testing::skinFontPixels(shieldFont)) +
               "\" fill=\"" + hexColour(skin::testing::skinColour("HWSign1Text", request.night)) +
               "\" placement=\"line\">[ref]</ShieldSymbolizer>\n";
        xml += "    </Rule>\n";
    }
    xml += "  </Style>\n";
    xml += std::string("  <Style name=\"") + kMapnikPointLabelLayer + "\">\n";
    for (const MapnikLabelRule& rule : request.pointLabels) {
        xml += "    <Rule>\n      <Filter>" + filterOf(rule) + "</Filter>\n";
        xml += textSymbolizer(kMapLookPointLabelFont, "point", request.night);
        xml += "    </Rule>\n";
    }
    xml += "  </Style>\n";
    return xml;
}

}  // namespace

std::string mapnikStyleXml(const MapnikStyleRequest& request) {
    const std::vector<MapLookAreaBand> bands = mapLookAreaBands(request.night);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    xml += std::string("<Map srs=\"") + kMapnikMapSrs + "\" background-color=\"" +
           hexColour(mapLookBackground(request.night)) + "\">\n";
    xml += std::string("  <Style name=\"") + kMapnikAreaLayer + "\">\n";
    for (const MapnikAreaRule& area : request.areas) {
        const MapLookAreaBand* band = areaBandAt(bands, area.type, request.level);
        // Unlike an unknown line type, an area type without a band is passed over silently, just
        // like one that is hidden at this level.
        if (!band || (!band->filled && !band->outlined)) continue;
        xml += "    <Rule>\n";
        xml += "      <Filter>[" + plain(area.key) + "] = '" + plain(area.value) + "'</Filter>\n";
        // The fill comes before the outline so that it does not cover the inner half of the
        // outline.
        if (band->filled) xml += "      <PolygonSymbolizer fill=\"" + hexColour(band->fill) + "\"/>\n";
        if (band->outlined)
            xml += "      <LineSymbolizer stroke=\"" + hexColour(band->outline) + "\" stroke-width=\"1\"/>\n";
        xml += "    </Rule>\n";
    }
    xml += "  </Style>\n";
    // This flag, like the one for labels, decides on both the style and its layer, so neither is
    // written without the other.
    const bool lines = !request.lines.empty();
    if (lines) xml += lineStyle(request);
    const bool labels =
        !request.areaLabels.empty() || !request.lineLabels.empty() || !request.pointLabels.empty();
    if (labels) xml += labelStyles(request);
    // Mapnik draws layers in the order they are listed: areas at the bottom, then lines, then the
    // names on top.
    xml += layer(kMapnikAreaLayer, request.osmFile, "multipolygons");
    if (lines) xml += layer(kMapnikLineLayer, request.osmFile, "lines");
    if (labels) {
        xml += layer(kMapnikAreaLabelLayer, request.osmFile, "multipolygons");
        xml += layer(kMapnikLineLabelLayer, request.osmFile, "lines");
        xml += layer(kMapnikPointLabelLayer, request.osmFile, "points");
    }
    xml += "</Map>\n";
    return xml;
}

}  // namespace skin::maker
