// Style lookups of the skin: the band of a type for a view, with its pens
// and fill resolved for that view, and the fallbacks of each accessor.
#include <algorithm>
#include <cstring>
#include <memory>

#include "base/system/Exception.h"
#include "graphics/raster/core/Painter.h"
#include "render/draw/BrushStrip.h"
#include "render/draw/MapDrawingConstants.h"
#include "render/draw/Skin.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Besides its own bands, this type has a fallback built from two named pens, so objectStyle() and
// lineWidth() treat it apart from other lines.
constexpr std::uint32_t kRouteManeuverType = 304;
constexpr std::uint32_t kRoadFallbackType = 273;
constexpr std::uint32_t kBackgroundType = 75;
// First level that gets the map background: level 15 still takes kColorBackground, level 16 takes
// kColorBackgroundMap unless useDayBackground_ is set.
constexpr std::int32_t kDayBackgroundBelowLevel = 16;
// Brush tiles of a skin are a few dozen pixels wide; a strip that claims
// more would cost memory for nothing.
constexpr std::int64_t kMaxBrushTilePixels = 512 * 512;

// The view's zoom as the caches' stamp: its float's bits, -0.0 as +0.0.
std::uint32_t stampOf(const MapViewport& view) {
    // -0.0f compares equal to 0.0f, so both zeros become +0.0. Their bits differ, and without this
    // step the same zoom would miss the cache.
    const float zoom = view.scale == 0.0f ? 0.0f : view.scale;
    std::uint32_t bits;
    // memcpy reads the float's bits without breaking the aliasing rules, as a pointer cast would.
    std::memcpy(&bits, &zoom, sizeof bits);
    return bits;
}

bool isTopDown(const MapViewport& view) { return view.tiltInUse == 90; }

// The fraction of the level is cut off, so level 15.9 still picks the bands of 15.
std::int32_t levelOf(const MapViewport& view) { return static_cast<std::int32_t>(view.level); }

// The entry's band for the view: the cached one when the zoom is the same,
// else the band for the view's level, which fresh reports for resolving.
template <class Band>
Band* chooseForView(StyleEntry<Band>* entry, const MapViewport& view, bool& fresh) {
    fresh = false;
    if (!entry) return nullptr;
    const std::uint32_t stamp = stampOf(view);
    // The stamp holds the scale alone, so a band resolved once serves each later view with the
    // same scale bits. The number is checked against the size before it is used as an index.
    if (entry->stamp == stamp && entry->bandNumber >= 0 &&
        static_cast<std::uint32_t>(entry->bandNumber) < entry->bands.size())
        return &entry->bands[static_cast<std::uint32_t>(entry->bandNumber)];
    // A negative number means that no band covers the level. The cache is then left as it was, so
    // the band of the previous zoom stays recorded.
    const std::int32_t n = bandNumberForLevel(entry->bands, levelOf(view));
    if (n < 0) return nullptr;
    // The entry is marked as cached before anything is resolved. A caller whose bands hold
    // resolved values must fill them in when fresh is true, since the next call with this zoom
    // reports false.
    entry->stamp = stamp;
    entry->bandNumber = n;
    fresh = true;
    return &entry->bands[static_cast<std::uint32_t>(n)];
}

// Picks a band by level alone and neither reads nor changes the cached choice. It suits bands that
// need no resolving for a view, such as those of points and markers.
template <class Band>
Band* bandOfEntryForLevel(StyleEntry<Band>* entry, std::int32_t level) {
    if (!entry) return nullptr;
    const std::int32_t n = bandNumberForLevel(entry->bands, level);
    return n < 0 ? nullptr : &entry->bands[static_cast<std::uint32_t>(n)];
}

// A table that is not there gives null like an unknown key, and both choosers accept a null entry,
// so calls can be nested without checks.
template <class Band>
StyleEntry<Band>* entryOf(SkinStyleTable<Band>* table, std::uint16_t key) {
    return table ? table->entryFor(key) : nullptr;
}

}  // namespace

std::int32_t Skin::pixelsOf(const MapViewport& view, const WidthSpec& width) const {
    return WidthSpec::toPixels(view, width);
}

// --- Lines -------------------------------------------------------------------------------------

LineStyleBand* Skin::lineBandForView(const MapViewport& view, std::uint16_t key) {
    bool fresh = false;
    LineStyleBand* band = chooseForView(entryOf(polylineStyles_.get(), key), view, fresh);
    // Widths can depend on the view, so both pens are worked out again when the band is newly
    // chosen. A pen of style kPenNone gets width 0 whatever its width says, and lineWidth() then
    // reports 0 for it.
    if (band && fresh) {
        band->pen1 = ResolvedPen{band->style1, band->style1 == kPenNone ? 0 : pixelsOf(view, band->width1),
                                 band->color1};
        band->pen2 = ResolvedPen{band->style2, band->style2 == kPenNone ? 0 : pixelsOf(view, band->width2),
                                 band->color2};
    }
    return band;
}

// The result points into the skin: at a table band, or at a member that a later call overwrites.
// For the route manoeuvre type it is never null, which routeArrowSizes() relies on; for other
// types it may be.
const LineStyleBand* Skin::objectStyle(const MapViewport& view, std::uint32_t type, std::uint32_t subtype) {
    const LineStyleBand* band = lineBandForView(view, styleKey(type, subtype));
    if (type == kRouteManeuverType) {
        if (band) {
            // A copy, so that this type gives the same address whether its style comes from the
            // table or from the pens below.
            routeManeuverStyle_ = *band;
        } else {
            // Pen 2 is the arrow's inner line, pen 1 its full width.
            const graphics::RouteStyle p1 = pen(kPenRouteManeuver1);
            const graphics::RouteStyle p2 = pen(kPenRouteManeuver2);
            // Pen 2 must be set first because the width of pen 1 is built from it. With 3 pixels
            // for the first named pen and 8 for the second, pen 2 becomes 3 wide and pen 1 becomes
            // 8 + 2 * 3 = 14.
            routeManeuverStyle_.pen2.width = pixelsOf(view, widthSpecOf(p1.width));
            routeManeuverStyle_.pen2.color = p1.colour;
            routeManeuverStyle_.pen1.width =
                pixelsOf(view, widthSpecOf(p2.width)) + 2 * routeManeuverStyle_.pen2.width;
            routeManeuverStyle_.pen1.color = p2.colour;
        }
        return &routeManeuverStyle_;
    }
    // Types 274 to 277 without a band borrow that of type 273, subtype 0. Each has its own slot,
    // 276 for example slot 2, so the borrowed styles of two types can be held at the same time.
    if (!band && type >= 274 && type <= 277) {
        const LineStyleBand* road = lineBandForView(view, styleKey(kRoadFallbackType, 0));
        if (!road) return nullptr;
        LineStyleBand& slot = fallbackStyles_[type - 274];
        slot = *road;
        return &slot;
    }
    return band;
}

// The full width of a line is that of pen 1. Without a band the route manoeuvre type gets the same
// sum as in objectStyle(). Any other type tries 273 with its own subtype, not subtype 0, and ends
// at 0.
std::int32_t Skin::lineWidth(const MapViewport& view, std::uint32_t type, std::uint32_t subtype) {
    if (const LineStyleBand* band = lineBandForView(view, styleKey(type, subtype))) return band->pen1.width;
    if (type == kRouteManeuverType) {
        return pixelsOf(view, widthSpecOf(pen(kPenRouteManeuver2).width)) +
               2 * pixelsOf(view, widthSpecOf(pen(kPenRouteManeuver1).width));
    }
    const LineStyleBand* road = lineBandForView(view, styleKey(kRoadFallbackType, subtype));
    return road ? road->pen1.width : 0;
}

// The three colour getters return the colours as the band states them, even where a pen is
// kPenNone. Without a band they go straight to the default line style and do not try the road
// type.
Color Skin::lineColor0(const MapViewport& view, std::uint32_t type, std::uint32_t subtype) {
    const LineStyleBand* band = lineBandForView(view, styleKey(type, subtype));
    return band ? band->color0 : defaultPolylineStyle_.color0;
}

Color Skin::lineColor1(const MapViewport& view, std::uint32_t type, std::uint32_t subtype) {
    const LineStyleBand* band = lineBandForView(view, styleKey(type, subtype));
    return band ? band->color1 : defaultPolylineStyle_.color1;
}

Color Skin::lineColor2(const MapViewport& view, std::uint32_t type, std::uint32_t subtype) {
    const LineStyleBand* band = lineBandForView(view, styleKey(type, subtype));
    return band ? band->color2 : defaultPolylineStyle_.color2;
}

// Tells only that the key has an entry. A view can still find no band in it for its level.
bool Skin::hasLineStyle(std::uint16_t key) { return entryOf(polylineStyles_.get(), key) != nullptr; }

const LabelStyle* Skin::lineLabelStyle(const MapViewport& view, std::uint32_t type, std::uint32_t subtype) {
    const LineStyleBand* band = lineBandForView(view, styleKey(type, subtype));
    return band ? &band->label : nullptr;
}

// For callers without a view: returns the band that the last view to use this entry chose, with
// pens still resolved for that view. bandNumber is -1 whenever the result is null.
const LineStyleBand* Skin::lineStyleNoView(std::uint32_t type, std::uint32_t subtype,
                                           std::int32_t& bandNumber) {
    bandNumber = -1;
    if (type == 0xFFFF) return nullptr;
    StyleEntry<LineStyleBand>* entry = entryOf(polylineStyles_.get(), styleKey(type, subtype));
    if (!entry || entry->bands.size() == 0) return nullptr;
    if (entry->bandNumber < 0) {
        // Called for its side effect: it chooses and resolves a band for the main viewport and
        // records the number in the entry. The number stays negative if no band covers that
        // viewport's level.
        objectStyle(MapViewport::main(), type, subtype);
        if (entry->bandNumber < 0) return nullptr;
    }
    bandNumber = entry->bandNumber;
    return &entry->bands[static_cast<std::uint32_t>(entry->bandNumber)];
}

// Type 321 wins as soon as it has an entry. If that entry then yields no band, or its pen 1 is
// kPenNone, the answer is 0 and type 273 is not tried.
Color Skin::roadPenColor1() {
    const std::uint32_t type = hasLineStyle(styleKey(321, 0)) ? 321 : kRoadFallbackType;
    std::int32_t n = 0;
    const LineStyleBand* band = lineStyleNoView(type, 0, n);
    return band && band->style1 != kPenNone ? band->pen1.color : 0;
}

Color Skin::roadPenColor2() {
    const std::uint32_t type = hasLineStyle(styleKey(321, 0)) ? 321 : kRoadFallbackType;
    std::int32_t n = 0;
    const LineStyleBand* band = lineStyleNoView(type, 0, n);
    return band && band->style2 != kPenNone ? band->pen2.color : 0;
}

// out[0] and out[1] are lengths converted from pixels by the view, out[2] and out[3] the same two
// raised to at least 40.
void Skin::routeArrowSizes(const MapViewport& view, float out[4]) {
    const std::int32_t w = objectStyle(view, kRouteManeuverType, 0)->pen1.width;
    out[0] = view.pixelsToMetres(2 * w);
    // The width of line type 272 is added only in a tilted view; seen straight from above the term
    // is 0.
    const std::int32_t c = isTopDown(view) ? 0 : lineWidth(view, 272, 0);
    // The cast cuts the fraction off before the whole numbers are added: w = 7 and c = 4 give 11 +
    // 14 + 4 = 29 pixels.
    out[1] = view.pixelsToMetres(static_cast<std::int32_t>(1.6 * w) + 2 * w + c);
    out[2] = std::max(40.0f, out[0]);
    out[3] = std::max(40.0f, out[1]);
}

const LineStyleBand* Skin::overlayStyle(std::uint16_t type, std::uint8_t subtype) {
    std::uint32_t t = type;
    std::uint32_t s = subtype;
    // Only types 272 to 287 without an entry of their own fall back, and they lose their subtype:
    // 280 with subtype 2 becomes 273 with subtype 0. A type that has an entry keeps it even if
    // that yields nothing to draw.
    if (!hasLineStyle(styleKey(t, s)) && t >= 272 && t <= 287) {
        t = kRoadFallbackType;
        s = 0;
    }
    std::int32_t n = 0;
    const LineStyleBand* band = lineStyleNoView(t, s, n);
    return band && band->pen1.style != kPenNone ? band : nullptr;
}

// --- Areas -------------------------------------------------------------------------------------

bool Skin::preparePolygonFill(PolygonStyleBand& band) {
    // band.fill may still hold a bare pointer to the tile freed here, so each path below assigns a
    // new fill before it returns.
    band.patternTile.reset();
    if (band.pattern == -2) {
        band.fill = blankPolygonFill_;
        return true;
    }
    // The plain colour until a brush tile is drawn: a brush that cannot be
    // drawn leaves the area plainly filled.
    band.fill = PolygonFill{0, band.fillColor, nullptr};
    // Pattern -1 asks for no brush, so the plain colour set above is the final result.
    if (band.pattern == -1) return true;
    // The only failure: the band wants a brush and no strip is loaded. The callers then withhold
    // the band although its plain colour is set.
    if (!brushes_) return false;
    try {
        const std::int32_t w = brushes_->frameWidth();
        const std::int32_t h = brushes_->height();
        // The product is taken in 64 bits so that two large sides cannot overflow. 512 x 512 still
        // gets a tile, 513 x 512 stays plain.
        if (w <= 0 || h <= 0 || std::int64_t{w} * h > kMaxBrushTilePixels) return true;
        auto tile = std::make_shared<graphics::Painter>(graphics::Argb32, w, h);
        if (!tile->isValid()) return true;
        // The area's colour goes in first as the ground on which the brush frame is drawn.
        tile->fillRect(os::Rect{0, 0, w, h}, band.fillColor);
        brushes_->drawFrame(*tile, 0, 0, band.pattern, 0xFF);
        // The band takes ownership before the fill takes its address, since the local pointer is
        // empty after the move. The fill does not own the tile and is valid only while patternTile
        // keeps it.
        band.patternTile = std::move(tile);
        band.fill = PolygonFill{3, band.fillColor, band.patternTile.get()};
    } catch (const os::Exception&) {
    }
    // Also reached after a caught exception, with the plain fill in place. It counts as prepared,
    // so the brush is not tried again at each call.
    return true;
}

PolygonStyleBand* Skin::polygonBand(const MapViewport& view, std::uint16_t key) {
    StyleEntry<PolygonStyleBand>* entry = entryOf(polygonStyles_.get(), key);
    bool fresh = false;
    PolygonStyleBand* band = chooseForView(entry, view, fresh);
    if (band && fresh && !preparePolygonFill(*band)) {
        // Tried again at the next call rather than handed out unprepared.
        entry->stamp = 0xFFFFFFFFu;
        // The negative number is what makes chooseForView() miss its cache and report the band as
        // fresh again.
        entry->bandNumber = -1;
        return nullptr;
    }
    return band;
}

// Needs no view and takes the entry's first band. prepared is negative before the first attempt,
// then 1 or 0. A failure is remembered here, while polygonBand() tries again at each call.
PolygonStyleBand* Skin::firstPolygonBand(std::uint16_t key) {
    StyleEntry<PolygonStyleBand>* entry = entryOf(polygonStyles_.get(), key);
    if (!entry || entry->bands.size() == 0) return nullptr;
    if (entry->prepared < 0) entry->prepared = preparePolygonFill(entry->bands[0]) ? 1 : 0;
    return entry->prepared == 1 ? &entry->bands[0] : nullptr;
}

const PolygonStyleBand* Skin::polygonBandForView(const MapViewport& view, std::uint32_t type) {
    return polygonBand(view, styleKey(type, 0));
}

// The fill is returned by value, but a tile in it still belongs to the band and is replaced when
// the band is prepared again, so the result should be used at once and not stored.
PolygonFill Skin::polygonFill(const MapViewport& view, std::uint32_t type) {
    const PolygonStyleBand* band = polygonBand(view, styleKey(type, 0));
    return band && band->fill.kind != graphics::FillNone ? band->fill : defaultPolygonFill_;
}

Color Skin::polygonFillColor(std::uint32_t type) {
    const PolygonStyleBand* band = firstPolygonBand(styleKey(type, 0));
    // Returns the plain colour even for a band with a brush tile, so the result can stand alone as
    // one colour.
    return band && band->fill.kind != graphics::FillNone ? band->fillColor : defaultPolygonFill_.value;
}

Color Skin::polygonColor(const MapViewport& view, std::uint32_t type) {
    // The background's colour comes from the skin's colour table, and a polygon band for this type
    // is not consulted.
    if (type == kBackgroundType) {
        return colour(useDayBackground_ || levelOf(view) < kDayBackgroundBelowLevel ? kColorBackground
                                                                                    : kColorBackgroundMap);
    }
    const PolygonStyleBand* band = polygonBand(view, styleKey(type, 0));
    // The fill kind is not looked at: a band that draws no fill still gives its colour here,
    // whereas polygonFill() would turn to the default.
    return band ? band->fillColor : defaultPolygonFill_.value;
}

Color Skin::polygonAltColor(const MapViewport& view, std::uint32_t type) {
    const PolygonStyleBand* band = polygonBand(view, styleKey(type, 0));
    if (!band) return defaultPolygonFill_.value;
    // A color5 of 0 counts as not set, so the fill colour stands in for it.
    return band->color5 != 0 ? band->color5 : band->fillColor;
}

Color Skin::polygonOutlineColor(const MapViewport& view, std::uint32_t type) {
    const PolygonStyleBand* band = polygonBand(view, styleKey(type, 0));
    // Without a band the outline is 0 and not a default colour, as are the wide outline, color3
    // and color4 below.
    return band ? band->outlineColor : 0;
}

Color Skin::polygonWideOutlineColor(const MapViewport& view, std::uint32_t type) {
    const PolygonStyleBand* band = polygonBand(view, styleKey(type, 0));
    return band ? band->wideOutlineColor : 0;
}

Color Skin::polygonColor3(const MapViewport& view, std::uint32_t type) {
    const PolygonStyleBand* band = polygonBand(view, styleKey(type, 0));
    return band ? band->color3 : 0;
}

Color Skin::polygonColor4(const MapViewport& view, std::uint32_t type) {
    const PolygonStyleBand* band = polygonBand(view, styleKey(type, 0));
    return band ? band->color4 : 0;
}

const LabelStyle* Skin::polygonLabelStyle(const MapViewport& view, std::uint32_t type) {
    const PolygonStyleBand* band = polygonBand(view, styleKey(type, 0));
    return band ? &band->label : nullptr;
}

// Callers need this test because polygonFill() replaces a band's FillNone by the default fill and
// so hides that the area is not to be filled. The default decides here only when there is no band.
bool Skin::polygonDrawsFill(const MapViewport& view, std::uint32_t type) {
    if (type == kBackgroundType) return true;
    const PolygonStyleBand* band = polygonBand(view, styleKey(type, 0));
    return (band ? band->fill.kind : defaultPolygonFill_.kind) != graphics::FillNone;
}

void Skin::fillPolygonStyled(graphics::Painter& painter, const graphics::Point* points, std::int32_t count,
                             std::uint32_t type) {
    const PolygonStyleBand* band = firstPolygonBand(styleKey(type, 0));
    // Pattern -2 counts as having no fill of its own here, so the default fill is drawn, where
    // polygonFill() can return the blank one.
    const bool own = band && band->fill.kind != graphics::FillNone && band->pattern != -2;
    painter.fillPolygonStyled(points, count, own ? band->fill : defaultPolygonFill_);
}

// --- Points, 3D objects, markers -------------------------------------------------------------------

const PointStyleBand* Skin::pointBand(StyleEntry<PointStyleBand>* entry, std::int32_t level,
                                      const MapViewport* view) {
    // Without a view the level decides and the cache is left alone. With a view the level argument
    // is ignored, and fresh can be dropped because point bands hold nothing to resolve.
    if (!view) return bandOfEntryForLevel(entry, level);
    bool fresh = false;
    return chooseForView(entry, *view, fresh);
}

// Returns a reference to a member that the next call overwrites, so the key must be used for its
// lookup at once.
const NamedTypeKey& Skin::brandKey(std::uint16_t type, const os::String& brand) {
    // Brands are kept as the skin writes them and looked up upper-cased, in
    // a key whose text keeps its buffer from lookup to lookup.
    brandKey_.id = type;
    brandKey_.name.assign(brand.c_str(), brand.length());
    brandKey_.name.toUpper();
    return brandKey_;
}

const PointStyleBand* Skin::pointStyle(std::uint32_t type, const os::String& brand, std::uint8_t stars,
                                       std::int32_t level, const MapViewport* view) {
    // Only the low 16 bits of the type count: 0x12F10 is looked up as 0x2F10.
    const auto id = static_cast<std::uint16_t>(type);
    // Rating goes before brand and brand before plain type; 255 stars skips the rating table. The
    // first table with an entry decides: if that entry has no band for the level the result is
    // null, and the later tables are not tried.
    if (stars != 255 && ratingPointStyles_) {
        if (StyleEntry<PointStyleBand>* entry = ratingPointStyles_->find(RatingKey{id, stars}))
            return pointBand(entry, level, view);
    }
    if (!brand.isEmpty() && brandPointStyles_) {
        if (StyleEntry<PointStyleBand>* entry = brandPointStyles_->find(brandKey(id, brand)))
            return pointBand(entry, level, view);
    }
    if (StyleEntry<PointStyleBand>* entry = entryOf(pointStyles_.get(), id))
        return pointBand(entry, level, view);
    return nullptr;
}

void Skin::iconOfBand(const PointStyleBand* band, bool threeD, bool alternate, IconSpec& out,
                      std::uint8_t& flag) const {
    // A point without a band still gets an icon, the skin's default one, with flag 1.
    if (!band) {
        out = iconSpecs_[kDefaultIcon];
        flag = 1;
        return;
    }
    // The icon pairs hold the 2D icon at index 0 and the 3D icon at index 1.
    const int d = threeD ? 1 : 0;
    // The alternate form changes only the B icon; the A icon, widths and layers stay the same.
    out.iconB = alternate ? band->iconC[d] : band->iconB[d];
    out.iconA = band->iconA[d];
    out.widthB = static_cast<std::uint16_t>(band->number);
    out.widthA = static_cast<std::uint16_t>(band->number);
    out.set = band->layer1;
    out.layer = band->layer2;
    flag = threeD ? band->flag3D : band->flag2D;
}

void Skin::pointIcon(std::uint32_t type, const os::String& brand, std::uint8_t stars, const MapViewport& view,
                     bool alternate, IconSpec& out, std::uint8_t& flag) {
    iconOfBand(pointStyle(type, brand, stars, levelOf(view), &view), !isTopDown(view), alternate, out, flag);
}

// Takes the 3D icons whatever the tilt, and leaves the band cached for the current view
// undisturbed.
void Skin::pointIconAtLevel(std::uint32_t type, const os::String& brand, std::uint8_t stars,
                            std::int32_t level, bool alternate, IconSpec& out, std::uint8_t& flag) {
    iconOfBand(pointStyle(type, brand, stars, level, nullptr), true, alternate, out, flag);
}

void Skin::pointIconAtRow(std::uint32_t type, const os::String& brand, std::uint8_t stars,
                          const MapViewport& view, std::int32_t screenHeight, std::int32_t row,
                          bool alternate, IconSpec& out, std::uint8_t& flag) {
    if (!isTopDown(view)) {
        // A negative sky row counts as no sky. Height and row are then measured from the sky's
        // lower edge: height 480, sky row 100 and row 300 ask for row 200 of 380.
        const std::int32_t h = std::max(0, view.skyRow);
        const std::int32_t level = levelForScreenRow(screenHeight - h, row - h, levelOf(view));
        // In a tilted view the level can differ from row to row. Where it equals the view's own,
        // the cached path below gives the same 3D icon without a new search.
        if (level != levelOf(view)) return pointIconAtLevel(type, brand, stars, level, alternate, out, flag);
    }
    pointIcon(type, brand, stars, view, alternate, out, flag);
}

void Skin::labelIcon(std::uint32_t type, const os::String& iconName, std::uint8_t variant,
                     const MapViewport& view, std::int32_t screenHeight, std::int32_t row, bool alternate,
                     IconSpec& out, std::uint8_t& flag) {
    // The icon name takes the place of the brand and the variant that of the stars, so variant 255
    // skips the rating table.
    pointIconAtRow(type, iconName, variant, view, screenHeight, row, alternate, out, flag);
}

std::uint16_t Skin::iconSizeClass(const MapViewport& view, std::int32_t screenHeight,
                                  std::int32_t row) const {
    const std::int32_t h = std::max(0, view.skyRow);
    // Applies the row's level in every view, with no exception for one seen from above as in
    // pointIconAtRow().
    return static_cast<std::uint16_t>(levelForScreenRow(screenHeight - h, row - h, levelOf(view)));
}

const LabelStyle* Skin::pointLabelStyle(std::uint32_t type, const os::String& brand,
                                        const MapViewport& view) {
    // Static, so the pointer returned at the end stays valid and callers never get null.
    static const LabelStyle kDefault{static_cast<std::int32_t>(kDefaultFontId), kDefaultPointLabelColour,
                                     0xFFFFFFFFu, 0};
    const auto id = static_cast<std::uint16_t>(type);
    if (!brand.isEmpty() && brandPointStyles_) {
        // Unlike pointStyle(), a brand entry without a band for this view falls through to the
        // plain type, and ratings play no part. The 0 is an unused level, as a view is given.
        if (const PointStyleBand* band = pointBand(brandPointStyles_->find(brandKey(id, brand)), 0, &view))
            return &band->label;
    }
    if (const PointStyleBand* band = pointBand(entryOf(pointStyles_.get(), id), 0, &view))
        return &band->label;
    return &kDefault;
}

const ModelStyleBand& Skin::modelStyle(const MapViewport& view, std::uint32_t type) {
    bool fresh = false;
    const ModelStyleBand* band = chooseForView(entryOf(modelStyles_.get(), styleKey(type, 0)), view, fresh);
    // Returns a reference into the table or to the default member, so it must not outlive the
    // loaded styles.
    return band ? *band : defaultModelStyle_;
}

const MarkerStyleBand& Skin::markerFor(SkinStyleTable<MarkerStyleBand>* table,
                                       const MarkerStyleBand& fallback, const MapViewport& view,
                                       std::int32_t screenHeight, std::int32_t row) {
    // A marker table is read only at key 0: markers have no types, just bands by level.
    StyleEntry<MarkerStyleBand>* entry = entryOf(table, 0);
    const MarkerStyleBand* band = nullptr;
    if (isTopDown(view)) {
        bool fresh = false;
        band = chooseForView(entry, view, fresh);
    } else {
        const std::int32_t h = std::max(0, view.skyRow);
        // Each row may need another level, so the tilted case searches directly. Going through the
        // cache would tie one zoom to the band of a single row.
        band = bandOfEntryForLevel(entry, levelForScreenRow(screenHeight - h, row - h, levelOf(view)));
    }
    // fallback is returned by reference and so must outlive the call; both callers pass a member
    // of the skin.
    return band ? *band : fallback;
}

const MarkerStyleBand& Skin::eventMarker(const MapViewport& view, std::int32_t screenHeight,
                                         std::int32_t row) {
    return markerFor(eventStyles_.get(), defaultEventStyle_, view, screenHeight, row);
}

const MarkerStyleBand& Skin::warningMarker(const MapViewport& view, std::int32_t screenHeight,
                                           std::int32_t row) {
    return markerFor(warningStyles_.get(), defaultWarningStyle_, view, screenHeight, row);
}

}  // namespace render
