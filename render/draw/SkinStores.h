// The records the skin keeps its map styles in: the bands of one style per
// range of scale levels, the entries that hold them, the keys of the brand,
// star-rating and interface brand maps, and the GL step tables.  Plain
// records; the tables and maps over them are SkinStyleTable.h's.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/HashMap.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinData.h"
#include "render/draw/WidthSpec.h"

namespace render {

using Color = std::uint32_t;
// {style 0 solid, 1 dash, 2 dot, 5 none; width in pixels; colour}.
using ResolvedPen = graphics::StrokePen;
// {kind 0 solid, 1 nothing, 3 pattern; colour; pattern painter}.
using PolygonFill = graphics::FillStyle;
// {first icon, second icon, two numbers, two bytes}; both icons negative
// names no icon.
using IconSpec = graphics::IconDescription;

constexpr std::int16_t kPenSolid = 0;
constexpr std::int16_t kPenNone = 5;

// The label fields of a band: skin font id, text and halo colours and the
// flag (areas have no flag: it stays 0).
struct LabelStyle {
    std::int32_t font = 0;
    Color color = 0;
    Color haloColor = 0;
    std::uint8_t flag = 0;
};

// A line style: pen 1 is the full width, pen 2 the inner line (or the
// dashes over a solid pen 1).  The pens are resolved for the current view.
struct LineStyleBand {
    std::int32_t levelBound = 0;
    Color color0 = 0;
    Color tripleColor2 = 0;
    Color tripleColor3 = 0;
    Color color1 = 0;
    WidthSpec width1;
    Color color2 = 0;
    WidthSpec width2;
    ResolvedPen pen1{0, 0, 0};
    ResolvedPen pen2{0, 0, 0};
    std::int16_t style1 = 0;
    std::int16_t style2 = 0;
    LabelStyle label;
};

// An area style.  The fill is resolved from the pattern index when the band
// is chosen; a brush tile it draws with is held by the band (shared by the
// copies of the band, so that none is freed twice).
struct PolygonStyleBand {
    std::int32_t levelBound = 0;
    std::int32_t number = 0;  // paired with color5
    Color fillColor = 0;
    Color outlineColor = 0;  // drawn thin when its alpha is not 0
    Color color3 = 0;
    Color color4 = 0;
    Color wideOutlineColor = 0;
    Color color5 = 0;
    PolygonFill fill{1, 0, nullptr};
    LabelStyle label;
    // -2 the skin's blank fill, -1 the plain colour, 0 and above a brush.
    std::int8_t pattern = -1;
    std::shared_ptr<graphics::Painter> patternTile;
};

// Icon pairs A, B and C of a point, each {2D icon, 3D icon}; -1 = none.
struct PointStyleBand {
    std::int32_t levelBound = 0;
    std::int16_t iconA[2] = {-1, -1};
    std::int16_t iconB[2] = {-1, -1};
    std::int16_t iconC[2] = {-1, -1};
    std::int16_t number = 0;
    std::uint8_t flag2D = 1;
    std::uint8_t flag3D = 1;
    std::uint8_t layer1 = 0;
    std::uint8_t layer2 = 2;
    LabelStyle label;
};

struct ModelStyleBand {
    std::int32_t levelBound = 0;
    std::int32_t value = 0;
    Color color = 0;  // its alpha is the opacity
};

// Events and warnings: an icon and, in bits 0..30, the level bound.
struct MarkerStyleBand {
    std::int16_t icon = 0;
    std::int16_t zero = 0;
    std::uint32_t boundAndFlag = 0x7FFFFFFF;
    std::int32_t levelBound() const { return static_cast<std::int32_t>(boundAndFlag & 0x7FFFFFFFu); }
    bool flag() const { return (boundAndFlag >> 31) != 0; }
};

// One style: the bands of the record that made it and of later records for
// the same first type and subtype, in file order.  The band last chosen for a
// view is cached with the view's zoom as its stamp.
template <class Band>
struct StyleEntry {
    std::uint16_t type = 0xFFFF;
    std::uint16_t subtype = 0xFFFF;
    std::uint32_t stamp = 0xFFFFFFFFu;
    std::int32_t bandNumber = -1;
    std::int32_t prepared = -1;
    os::Vector<Band> bands;
};

// Steps of the GL tables.  Fog: a near or far of -1 reads as 99 and 100 when
// two steps are blended.
struct FogStep {
    std::uint32_t key = 0;
    std::int32_t value = -1;
    Color color = 0;
    std::int16_t nearPercent = -1;
    std::int16_t farPercent = -1;
};
struct OpacityStep {
    std::uint32_t key = 0;
    std::int32_t opacity1 = 0;  // 0..255
    std::int32_t opacity2 = 0;
};
// The levels of a tilted view by screen row: rows in the first p0 percent
// use l0, the next p1 percent l1, the rest l2.
struct LevelStep {
    std::int32_t p[3] = {};
    std::int32_t l[3] = {};
};

// {type, name} keys of the brand point styles and the interface brand icons.
struct NamedTypeKey {
    std::uint16_t id = 0xFFFF;
    os::String name;
    bool operator==(const NamedTypeKey& o) const;
};
// {type, stars} keys of the star-rating point styles.
struct RatingKey {
    std::uint16_t type = 0xFFFF;
    std::uint8_t stars = 0xFF;
    bool operator==(const RatingKey& o) const { return type == o.type && stars == o.stars; }
};

// An interface brand icon: the icon of a brand's POI category in lists.
struct InterfaceBrandIconRecord {
    std::uint16_t id = 0;
    std::uint16_t nameIndex = 0;
    IconSpec icon{-1, -1, 0, 0, 0, 0};
    std::int16_t brandIcon = -1;
    std::int16_t brandIconB = -1;
};

// True when |x| >= 140, compared in double precision.
bool isAtLeast140(float x);

}  // namespace render

namespace os {
template <>
struct HashKey<render::NamedTypeKey> {
    // The name's string hash plus the id.
    static std::uint32_t hash(const render::NamedTypeKey& k);
    static bool equal(const render::NamedTypeKey& a, const render::NamedTypeKey& b) { return a == b; }
};
template <>
struct HashKey<render::RatingKey> {
    static std::uint32_t hash(const render::RatingKey& k) { return k.type * 31u + k.stars + 961u; }
    static bool equal(const render::RatingKey& a, const render::RatingKey& b) { return a == b; }
};
}  // namespace os
