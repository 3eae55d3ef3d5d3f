/*
 * Converts parsed skin records into the bands that the style tables store, and supplies equality
 * and hashing for keys that pair an id with a name. The converters only copy fields, so pens and
 * fills keep their defaults until a band is chosen for a view. Equality and hash read the same two
 * fields, which map lookups depend on.
 */
#include "render/draw/SkinStyleTable.h"

#include <cmath>

namespace render {

bool NamedTypeKey::operator==(const NamedTypeKey& o) const {
    if (id != o.id) return false;
    const std::uint32_t n = name.length();
    // Checking lengths first keeps the comparison inside both names; two empty names match without
    // it.
    return n == o.name.length() && (n == 0 || os::compareChars(name.c_str(), o.name.c_str(), n) == 0);
}

bool isAtLeast140(float x) { return std::fabs(static_cast<double>(x)) >= 140.0; }

WidthSpec widthSpecOf(const graphics::WidthPair& pair) {
    return WidthSpec{pair.first, pair.second, pair.flags};
}

LineStyleBand lineBandOf(const graphics::PolylineStyle& r) {
    LineStyleBand band;
    // The bound is exclusive: with bounds 10 and 20, level 10 selects the second band.
    band.levelBound = r.n;
    band.color0 = r.c9;
    band.tripleColor2 = r.t2;
    band.tripleColor3 = r.t3;
    band.color1 = r.t1;
    band.width1 = widthSpecOf(r.main);
    band.color2 = r.outlineColour;
    band.width2 = widthSpecOf(r.outline);
    band.style1 = r.pen;
    band.style2 = r.outlinePen;
    band.label = LabelStyle{r.font, r.c7, r.c8, r.flag};
    return band;
}

PolygonStyleBand polygonBandOf(const graphics::PolygonStyle& r) {
    PolygonStyleBand band;
    band.levelBound = r.n2;
    band.number = r.n1;
    band.fillColor = r.c1;
    band.outlineColor = r.c2;
    band.color3 = r.c6;
    band.color4 = r.c7;
    band.wideOutlineColor = r.c3;
    band.color5 = r.cn;
    band.fill = PolygonFill{1, 0, nullptr};
    band.label = LabelStyle{r.font, r.c4, r.c5, 0};
    band.pattern = r.patternIndex;
    return band;
}

PointStyleBand pointBandOf(const graphics::PointStyle& r) {
    PointStyleBand band;
    band.levelBound = r.n;
    for (int i = 0; i < 2; ++i) {
        band.iconA[i] = r.p1[i];
        band.iconB[i] = r.p2[i];
        band.iconC[i] = r.p3[i];
    }
    band.number = static_cast<std::int16_t>(r.preferredWidth);
    band.flag2D = r.f1;
    band.flag3D = r.f2;
    band.layer1 = r.l1;
    band.layer2 = r.l2;
    band.label = LabelStyle{r.font, r.c1, r.c2, r.f3};
    return band;
}

// The bound comes from n2 and the value from n1, as in polygonBandOf.
ModelStyleBand modelBandOf(const graphics::Image3dStyle& r) { return ModelStyleBand{r.n2, r.n1, r.colour}; }

MarkerStyleBand markerBandOf(const graphics::EventStyle& r) {
    MarkerStyleBand band;
    band.icon = static_cast<std::int16_t>(r.preferredWidth);
    band.zero = 0;
    // Stays packed: 0x80000010 reads back as bound 16 with the flag set.
    band.boundAndFlag = r.numberAndFlag;
    return band;
}

}  // namespace render

namespace os {

std::uint32_t HashKey<render::NamedTypeKey>::hash(const render::NamedTypeKey& k) {
    // Different keys may share a sum, as 100 + 5 and 101 + 4 do; operator== separates them.
    return k.name.hash() + k.id;
}

}  // namespace os
