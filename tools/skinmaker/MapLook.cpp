#include "tools/skinmaker/MapLook.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapwriter/SkinModelWriter.h"
#include "skin/testing/SkinTextWriter.h"

namespace skin::maker {

namespace {

// Colours are 0xRRGGBB; kNone writes "none" (no colour: the outline or pen
// is not drawn).
constexpr std::uint32_t kNone = 0xFF000000u;

struct Tone {
    std::uint32_t day;
    std::uint32_t night;
    std::uint32_t at(bool night) const { return night ? this->night : day; }
};

constexpr Tone kNoTone{kNone, kNone};
constexpr Tone kLabel{0x1A1A1A, 0xE6E6E6};
constexpr Tone kHalo{0xFFFFFF, 0x000000};

// A band applies while the view's scale level is below its bound; the last
// band of a style also covers every level above.  Level 0 shows 5 m in 40
// pixels, level 8 200 m, level 12 1.2 km, level 16 8 km, level 20 80 km.
constexpr int kEveryLevel = 99;

// Brush patterns of "brushes.png": 8 x 8 frames side by side.
constexpr int kBrushDiagonal = 4;
constexpr int kBrushDots = 7;
// Fill pattern words: no fill at all, and the plain colour.
constexpr int kNoFill = -2;
constexpr int kPlain = -1;

struct AreaBand {
    int levelBound;
    int pattern;  // kNoFill, kPlain or a brush
    Tone fill;
    Tone outline;
    // The walls of an extruded area (buildings), kNoTone for the fill.
    Tone wall;
};

struct AreaStyle {
    std::vector<std::uint16_t> types;
    std::vector<AreaBand> bands;
};

// Hidden from a level on.
constexpr AreaBand hiddenArea() { return {kEveryLevel, kNoFill, kNoTone, kNoTone, kNoTone}; }

const std::vector<AreaStyle>& areaStyles() {
    static const std::vector<AreaStyle> styles = {
        // The land under everything (its colour at draw time is the skin's
        // background colour; the band keeps the type styled).
        {{0x4B}, {{kEveryLevel, kPlain, {0xF4F4F0, 0x1E2328}, kNoTone, kNoTone}}},
        // Water: seas, lakes and river areas, outlined when near.
        {{0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49},
         {{12, kPlain, {0xA8C8F0, 0x1A2A44}, {0x80A8D8, 0x2A4470}, kNoTone},
          {kEveryLevel, kPlain, {0xA8C8F0, 0x1A2A44}, kNoTone, kNoTone}}},
        // Parks and gardens: dotted when near, plain further out, gone at the
        // scale of a region.
        {{0x14, 0x15, 0x16, 0x17, 0x1E, 0x1F, 0x20},
         {{6, kBrushDots, {0xC8E6C0, 0x2A4030}, {0xA8D0A0, 0x3A5840}, kNoTone},
          {16, kPlain, {0xC8E6C0, 0x2A4030}, kNoTone, kNoTone},
          hiddenArea()}},
        // Sports grounds.
        {{0x19}, {{14, kPlain, {0xD0ECD0, 0x24382A}, {0xA0C8A0, 0x3A5840}, kNoTone}, hiddenArea()}},
        // Cemeteries: hatched.
        {{0x1A},
         {{10, kBrushDiagonal, {0xC8DCC0, 0x28382C}, {0xA0B898, 0x405040}, kNoTone},
          {14, kPlain, {0xC8DCC0, 0x28382C}, kNoTone, kNoTone},
          hiddenArea()}},
        // Parkings.
        {{0x05}, {{10, kPlain, {0xECECEC, 0x2C3036}, {0xC0C0C0, 0x40444A}, kNoTone}, hiddenArea()}},
        // Buildings: outlined with their walls when near, a plain block
        // further out, gone where a town is a few hundred pixels wide.
        {{0x13},
         {{7, kPlain, {0xD9D0C9, 0x3A3A42}, {0xB8AA9C, 0x55555E}, {0xC4B6A6, 0x2C2C34}},
          {10, kPlain, {0xD9D0C9, 0x3A3A42}, kNoTone, kNoTone},
          hiddenArea()}},
        // The skin's own 3D objects, drawn in their types' fill colours: a
        // light blue halo, a bright arrow for the position and a sky blue
        // dome (no map area has these types).
        {{map::writer::kHaloRingType}, {{kEveryLevel, kPlain, {0x9CCCF4, 0x4A78A8}, kNoTone, kNoTone}}},
        {{map::writer::kArrowType}, {{kEveryLevel, kPlain, {0xFF5A1E, 0xFF7A3C}, kNoTone, kNoTone}}},
        {{map::writer::kDomeType}, {{kEveryLevel, kPlain, {0x7EB6EC, 0x1E2C4C}, kNoTone, kNoTone}}},
    };
    return styles;
}

struct LineBand {
    int levelBound;
    const char* pen;  // "solid", "dash", "dot" or "none"
    int pixels;
    int metres;  // 0: the pixels alone; else the larger of both
    Tone colour;
    int outlinePixels;
    Tone outline;
};

// The line type the map frame draws the trips with.
constexpr std::uint16_t kTripLineType = 288;

struct LineStyle {
    std::vector<std::uint16_t> types;
    const char* font;
    // One-way arrows and the further line colour.
    bool arrows;
    std::vector<LineBand> bands;
};

constexpr LineBand hiddenLine() { return {kEveryLevel, "none", 1, 0, kNoTone, 0, kNoTone}; }

// Roads in metres when near, so that they widen with the map; in pixels
// further out; far out a thin line without edges, in the road's edge
// colour by day (the light road colours would vanish on the light land) and
// its own colour by night (where the edges are the darker ones).
LineStyle road(std::uint16_t type, int metres, int nearPixels, int midPixels, int farPixels, int midBound,
               int farBound, Tone colour, Tone outline) {
    LineStyle s{{type}, "MediumPolylineFont", true, {}};
    s.bands.push_back({8, "solid", nearPixels, metres, colour, 1, outline});
    s.bands.push_back({midBound, "solid", midPixels, 0, colour, 1, outline});
    if (farPixels > 0)
        s.bands.push_back({farBound, "solid", farPixels, 0, {outline.day, colour.night}, 0, kNoTone});
    else
        s.bands.push_back(hiddenLine());
    return s;
}

const std::vector<LineStyle>& lineStyles() {
    static const std::vector<LineStyle> styles = [] {
        std::vector<LineStyle> s;
        // By road class: motorway, primary, secondary, tertiary, motorway
        // link, residential, service.
        s.push_back(road(0x01, 24, 8, 6, 3, 14, 24, {0xF0A050, 0xC07830}, {0xB06820, 0x6A3A10}));
        s.push_back(road(0x02, 18, 7, 5, 2, 14, 20, {0xF8D070, 0xA08840}, {0xC09030, 0x5A4820}));
        s.push_back(road(0x03, 14, 6, 4, 2, 14, 18, {0xFAE8A0, 0x807850}, {0xC0A860, 0x484228}));
        s.push_back(road(0x04, 12, 6, 4, 1, 13, 16, {0xFFFFFF, 0x6A6E74}, {0xB0B0B0, 0x30343A}));
        s.push_back(road(0x0B, 12, 5, 3, 1, 13, 16, {0xF0A050, 0xC07830}, {0xB06820, 0x6A3A10}));
        s.push_back(road(0x06, 10, 5, 3, 0, 12, 0, {0xFFFFFF, 0x5A5E64}, {0xC0C0C0, 0x30343A}));
        s.push_back(road(0x07, 6, 3, 2, 0, 11, 0, {0xF8F8F8, 0x4A4E54}, {0xD0D0D0, 0x2A2E34}));
        // Foot and cycle ways: dotted, near only.
        s.push_back({{0x16},
                     "SmallPolylineFont",
                     false,
                     {{8, "dot", 2, 0, {0x9A7A6A, 0x8A7A70}, 0, kNoTone},
                      {11, "dot", 1, 0, {0x9A7A6A, 0x8A7A70}, 0, kNoTone},
                      hiddenLine()}});
        // Rail: a dashed line over a light one (a dashed pen with an outline
        // colour draws the outline colour solid under the dashes).
        s.push_back({{0x14},
                     "SmallPolylineFont",
                     false,
                     {{12, "dash", 3, 0, {0x606060, 0x9098A0}, 1, {0xFFFFFF, 0x2A2E34}},
                      {18, "solid", 1, 0, {0x808080, 0x707880}, 0, kNoTone},
                      hiddenLine()}});
        // Rivers and streams.
        s.push_back({{0x1F, 0x26},
                     "SmallPolylineFont",
                     false,
                     {{10, "solid", 3, 8, {0x80A8D8, 0x3A5A88}, 0, kNoTone},
                      {18, "solid", 2, 0, {0x80A8D8, 0x3A5A88}, 0, kNoTone},
                      hiddenLine()}});
        // Route lines (272 to 277) and traffic levels 0 to 4 (278 to 282).
        const Tone route{0x3070E0, 0x4A90FF};
        const Tone routeEdge{0x1A4090, 0x102850};
        for (std::uint16_t t = 272; t <= 277; ++t)
            s.push_back({{t},
                         "SmallPolylineFont",
                         false,
                         {{10, "solid", 6, 10, route, 1, routeEdge},
                          {kEveryLevel, "solid", 4, 0, route, 1, routeEdge}}});
        const Tone traffic[5] = {{0x40B040, 0x309030},
                                 {0xA0C040, 0x809030},
                                 {0xE0A020, 0xB08018},
                                 {0xD02020, 0xE03030},
                                 {0x801010, 0xA83030}};
        for (std::uint16_t level = 0; level < 5; ++level)
            s.push_back({{static_cast<std::uint16_t>(278 + level)},
                         "SmallPolylineFont",
                         false,
                         {{12, "solid", 5, 8, traffic[level], 1, {0x303030, 0x000000}},
                          {kEveryLevel, "solid", 3, 0, traffic[level], 0, kNoTone}}});
        // Side lines beside roads with traffic, one per direction, by the
        // direction's traffic class (256 + class): 0 to 2 slow to slower
        // traffic, 3 free, 4 closed.
        const Tone sides[5] = {{0xE02020, 0xF04040},
                               {0xF08020, 0xF09838},
                               {0xF0D020, 0xE8C838},
                               {0x30B030, 0x40C040},
                               {0x601010, 0xA03030}};
        for (std::uint16_t c = 0; c < 5; ++c)
            s.push_back({{static_cast<std::uint16_t>(256 + c)},
                         "SmallPolylineFont",
                         false,
                         {{kEveryLevel, "solid", 3, 0, sides[c], 0, kNoTone}}});
        // The trips' lines on the map (the track type): purple with a white
        // edge by day, so that they stand apart from the roads and the route.
        s.push_back({{kTripLineType},
                     "SmallPolylineFont",
                     false,
                     {{kEveryLevel, "solid", 4, 0, {0xA0309A, 0xE070D8}, 1, {0xFFFFFF, 0x202020}}}});
        return s;
    }();
    return styles;
}

// A point's icon up to a level, none beyond.
struct PointStyle {
    std::uint16_t type;
    int icon;  // -1: a label alone
    int hiddenFrom;
};

// The icons of the demo atlas's categories; the houses carry only their
// numbers.
const std::vector<PointStyle>& pointStyles() {
    static const std::vector<PointStyle> styles = {
        {0x2A00, 1, 11},  // restaurant
        {0x2A0E, 2, 11},  // cafe
        {0x2F01, 3, 13},  // fuel
        {0x2E05, 4, 11},  // pharmacy
        {0x2F06, 5, 11},  // bank
        {0x2E02, 6, 11},  // supermarket
        {0x2B01, 7, 12},  // hotel
        {0x2C02, 8, 12},  // museum
        {0x4D00, 9, 11},  // parking
        {0x2800, -1, 6},  // houses
    };
    return styles;
}

// Brand keys are written as the lookup finds them: upper case.
struct BrandStyle {
    const char* key;
    std::uint16_t type;
    int icon;
};

const std::vector<BrandStyle>& brandStyles() {
    static const std::vector<BrandStyle> brands = {
        {"FUEL", 0x2F01, 10},
        {"SAVINGSBANK", 0x2F06, 11},
        {"FRESHMARKET", 0x2E02, 12},
    };
    return brands;
}

// Hotels by their stars.
constexpr std::uint16_t kHotelType = 0x2B01;
constexpr int kStarIcons[6] = {7, 13, 13, 14, 15, 16};

std::string hex(std::uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

std::string colour(std::uint32_t value) { return value == kNone ? "none" : hex(value, 6); }
std::string type(std::uint16_t value) { return hex(value, 4); }

std::string width(int pixels, int metres) {
    return metres > 0 ? std::to_string(pixels) + "/" + std::to_string(metres) : std::to_string(pixels);
}

void checkIcon(int icon) {
    if (icon < -1 || icon > kMapLookIconCount) throw std::logic_error("a map look icon the package lacks");
}

std::string polygonRecord(std::uint16_t t, const AreaBand& band, bool night) {
    // Colour 5 (the walls) pairs with its number; C3 and C4 stay unset.
    const std::uint32_t wall = band.wall.day == kNone ? band.fill.at(night) : band.wall.at(night);
    return type(t) + " " + type(t) + " " + std::to_string(band.pattern) + " " + colour(band.fill.at(night)) +
           " " + colour(band.outline.at(night)) + " none none none PolygonLabelFont 0 / " + colour(wall) +
           " " + colour(kLabel.at(night)) + " " + colour(kHalo.at(night)) + " " +
           std::to_string(band.levelBound);
}

std::string polylineRecord(std::uint16_t t, std::uint16_t subtype, const LineStyle& style,
                           const LineBand& band, bool night) {
    const std::uint32_t line = band.colour.at(night);
    const std::uint32_t edge = band.outline.at(night);
    // The side colours of a road texture: the edge where there is one.
    const std::uint32_t side = edge == kNone ? line : edge;
    const std::uint32_t arrow = style.arrows ? (night ? 0xB0B0B0u : 0x505050u) : kNone;
    return type(t) + " " + type(t) + " " + type(subtype) + " " + type(subtype) + " " + band.pen + " " +
           width(band.pixels, band.metres) + " " + colour(line) + "/" + colour(side) + "/" + colour(side) +
           " " + std::to_string(band.outlinePixels) + " " + colour(edge) + " " + style.font + " " +
           colour(kLabel.at(night)) + " " + colour(kHalo.at(night)) + " " +
           (style.arrows ? "true" : "false") + " " + colour(arrow) + " " + std::to_string(band.levelBound);
}

// A point record's types: the first and the last of a range of one.
std::string pointTypes(std::uint16_t t) { return type(t) + " " + type(t); }

// Icon pairs A, B and C (each the 2D and the 3D icon), the flags, the label
// and the level bound, then the preferred width.  The icons are pictures of
// their own size: a preferred width would ask for a vector image of that
// width, which the package does not hold, and leave a one-pixel stand-in.
constexpr const char* kPictureWidth = "0";

std::string pointBand(int icon, int levelBound, bool night) {
    checkIcon(icon);
    const std::string i = std::to_string(icon);
    const std::string pairs =
        icon < 0 ? "-1 -1 -1 -1 -1 -1" : i + " " + i + " " + i + " " + i + " " + i + " " + i;
    return pairs + " false false PointLabelFont " + colour(kLabel.at(night)) + " " + colour(kHalo.at(night)) +
           " false " + std::to_string(levelBound) + " " + kPictureWidth;
}

void addLine(std::string& out, const std::string& line) {
    out += line;
    out += '\n';
}

}  // namespace

std::uint32_t mapLookBackground(bool night) { return night ? 0x202830 : 0xEEEAE0; }

std::vector<MapLookAreaBand> mapLookAreaBands(bool night) {
    std::vector<MapLookAreaBand> out;
    for (const AreaStyle& style : areaStyles())
        for (std::uint16_t t : style.types)
            for (const AreaBand& band : style.bands) {
                MapLookAreaBand b;
                b.type = t;
                b.levelBound = band.levelBound;
                b.filled = band.pattern != kNoFill && band.fill.at(night) != kNone;
                b.patterned = band.pattern >= 0;
                b.fill = b.filled ? band.fill.at(night) : 0;
                b.outlined = band.outline.at(night) != kNone;
                b.outline = b.outlined ? band.outline.at(night) : 0;
                out.push_back(b);
            }
    return out;
}

const MapLookAreaBand* areaBandAt(const std::vector<MapLookAreaBand>& bands, std::uint16_t type, int level) {
    const MapLookAreaBand* last = nullptr;
    for (const MapLookAreaBand& b : bands) {
        if (b.type != type) continue;
        if (level < b.levelBound) return &b;
        last = &b;
    }
    return last;
}

std::vector<MapLookLineBand> mapLookLineBands(bool night) {
    std::vector<MapLookLineBand> out;
    for (const LineStyle& style : lineStyles())
        for (std::uint16_t t : style.types)
            for (const LineBand& band : style.bands) {
                MapLookLineBand b;
                b.type = t;
                b.levelBound = band.levelBound;
                b.drawn = std::string(band.pen) != "none" && band.colour.at(night) != kNone;
                b.pen = b.drawn ? band.pen : "none";
                b.pixels = band.pixels;
                b.metres = band.metres;
                b.colour = b.drawn ? band.colour.at(night) : 0;
                b.outlined = band.outlinePixels > 0 && band.outline.at(night) != kNone;
                b.outlinePixels = b.outlined ? band.outlinePixels : 0;
                b.outline = b.outlined ? band.outline.at(night) : 0;
                out.push_back(b);
            }
    return out;
}

const MapLookLineBand* lineBandAt(const std::vector<MapLookLineBand>& bands, std::uint16_t type, int level) {
    const MapLookLineBand* last = nullptr;
    for (const MapLookLineBand& b : bands) {
        if (b.type != type) continue;
        if (level < b.levelBound) return &b;
        last = &b;
    }
    return last;
}

MapLookSections mapLookSections(bool night) {
    MapLookSections out;
    addLine(out.polygons, colour(mapLookBackground(night)));
    for (const AreaStyle& style : areaStyles())
        for (std::uint16_t t : style.types)
            for (const AreaBand& band : style.bands) addLine(out.polygons, polygonRecord(t, band, night));

    // Every subtype gets the bands: in the tilted view the subtype of a
    // road's style is its height row.
    addLine(out.polylines, colour(night ? 0x707070 : 0x909090));
    for (const LineStyle& style : lineStyles())
        for (std::uint16_t t : style.types)
            for (std::uint16_t subtype = 0; subtype < 16; ++subtype)
                for (const LineBand& band : style.bands)
                    addLine(out.polylines, polylineRecord(t, subtype, style, band, night));

    // The default icon pair, then the styles: the icon up to a level, none
    // beyond.
    addLine(out.points, std::string("1 1 ") + kPictureWidth);
    for (const PointStyle& style : pointStyles()) {
        addLine(out.points, pointTypes(style.type) + " " + pointBand(style.icon, style.hiddenFrom, night));
        addLine(out.points, pointTypes(style.type) + " " + pointBand(-1, kEveryLevel, night));
    }
    for (const BrandStyle& brand : brandStyles()) {
        const std::string head = std::string(brand.key) + " " + pointTypes(brand.type) + " ";
        addLine(out.brandPoints, head + pointBand(brand.icon, 13, night));
        addLine(out.brandPoints, head + pointBand(-1, kEveryLevel, night));
    }
    for (int stars = 0; stars <= 5; ++stars)
        addLine(out.starPoints, std::to_string(stars) + " " + pointTypes(kHotelType) + " " +
                                    pointBand(kStarIcons[stars], 12, night));

    // The icons of points, areas and lines outside the map.  The point
    // icon's size is also the map icon size that the route markers grow
    // from, so it must be a real picture: at its own size, as on the map.
    const std::string pictureWidths = std::string(" ") + kPictureWidth + " " + kPictureWidth + " ";
    addLine(out.interfaceIcons, "interfacepoints 3 5" + pictureWidths + "FS");
    addLine(out.interfaceIcons, "interfacepolygons -1 -1" + pictureWidths + "NCA");
    addLine(out.interfaceIcons, "interfacepolylines -1 -1" + pictureWidths + "NIA");
    addLine(out.interfaceIcons, "0x0001, 0x0002 3 -1" + pictureWidths + "FS");
    // The brands' icons outside the map, at their own size too: a width here
    // would leave the brand a one-pixel icon.  Each record: the brand, its
    // type (no range), the icon pair, the brand icon indices, the widths.
    for (const BrandStyle& brand : brandStyles()) {
        checkIcon(brand.icon);
        const std::string icon = std::to_string(brand.icon);
        addLine(out.interfaceBrandPoints, std::string(brand.key) + " " + type(brand.type) + " 0x0000 " +
                                              icon + " " + icon + " 0 1" + pictureWidths);
    }
    return out;
}

std::string mapLookLineLabelFont(std::uint16_t type) {
    for (const LineStyle& style : lineStyles())
        for (std::uint16_t t : style.types)
            if (t == type) return style.font;
    return "";
}

std::uint32_t mapLookLabelColour(bool night) { return kLabel.at(night); }
std::uint32_t mapLookLabelHalo(bool night) { return kHalo.at(night); }

std::string defaultSkinFile(bool night) {
    skin::testing::SkinTextOptions options;
    options.night = night;
    std::string text = skin::testing::writeSkinFile(options);
    const MapLookSections sections = mapLookSections(night);
    const bool replaced =
        skin::testing::replaceSection(text, "polygons", sections.polygons) &&
        skin::testing::replaceSection(text, "polylines", sections.polylines) &&
        skin::testing::replaceSection(text, "points", sections.points) &&
        skin::testing::replaceSection(text, "brand_points", sections.brandPoints) &&
        skin::testing::replaceSection(text, "points_stars_rating", sections.starPoints) &&
        skin::testing::replaceSection(text, "interface_icons", sections.interfaceIcons) &&
        skin::testing::replaceSection(text, "interface_brand_points", sections.interfaceBrandPoints);
    if (!replaced) throw std::logic_error("the skin file lacks a map section");
    // The vehicle's arrow, in the blue of the skin's own arrow pictures: the
    // pen's width is the marker's size, and at the six pixels of the other
    // pens the arrow is too small to show its heading.
    if (skin::testing::replaceLine(text, "PosCursor ",
                                   night ? "PosCursor 0x5A9BFF 14/3" : "PosCursor 0x1E64C8 14/3") == 0)
        throw std::logic_error("the skin file lacks the position cursor's pen");
    return text;
}

}  // namespace skin::maker
