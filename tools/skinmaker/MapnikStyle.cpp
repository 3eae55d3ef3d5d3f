#include "tools/skinmaker/MapnikStyle.h"

#include <cstdio>
#include <stdexcept>

#include "tools/skinmaker/MapLook.h"

namespace skin::maker {

namespace {

std::string hexColour(std::uint32_t rgb) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06X", rgb & 0xFFFFFFu);
    return buffer;
}

// Keys and values go into the filter between quotes and into XML text.
const std::string& plain(const std::string& text) {
    if (text.empty()) throw std::invalid_argument("an empty tag in a Mapnik rule");
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == ':' || c == '-';
        if (!ok) throw std::invalid_argument("the tag text '" + text + "' needs quoting in a Mapnik rule");
    }
    return text;
}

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

}  // namespace

std::string mapnikStyleXml(const MapnikStyleRequest& request) {
    const std::vector<MapLookAreaBand> bands = mapLookAreaBands(request.night);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    xml += std::string("<Map srs=\"") + kMapnikMapSrs + "\" background-color=\"" +
           hexColour(mapLookBackground(request.night)) + "\">\n";
    xml += std::string("  <Style name=\"") + kMapnikAreaLayer + "\">\n";
    for (const MapnikAreaRule& area : request.areas) {
        const MapLookAreaBand* band = areaBandAt(bands, area.type, request.level);
        if (!band || (!band->filled && !band->outlined)) continue;
        xml += "    <Rule>\n";
        xml += "      <Filter>[" + plain(area.key) + "] = '" + plain(area.value) + "'</Filter>\n";
        if (band->filled) xml += "      <PolygonSymbolizer fill=\"" + hexColour(band->fill) + "\"/>\n";
        if (band->outlined)
            xml += "      <LineSymbolizer stroke=\"" + hexColour(band->outline) + "\" stroke-width=\"1\"/>\n";
        xml += "    </Rule>\n";
    }
    xml += "  </Style>\n";
    xml += std::string("  <Layer name=\"") + kMapnikAreaLayer + "\" srs=\"" + kMapnikDataSrs + "\">\n";
    xml += std::string("    <StyleName>") + kMapnikAreaLayer + "</StyleName>\n";
    if (!request.osmFile.empty()) {
        xml += "    <Datasource>\n";
        xml += "      <Parameter name=\"type\">ogr</Parameter>\n";
        xml += "      <Parameter name=\"file\">" + escaped(request.osmFile) + "</Parameter>\n";
        xml += "      <Parameter name=\"layer\">multipolygons</Parameter>\n";
        xml += "    </Datasource>\n";
    }
    xml += "  </Layer>\n";
    xml += "</Map>\n";
    return xml;
}

}  // namespace skin::maker
