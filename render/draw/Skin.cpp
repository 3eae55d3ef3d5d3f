/*
 * Turns the parsed records of a skin into the tables and values the renderer asks for, and answers
 * those queries. The constructor consumes the skin data: it moves or copies the records into style
 * tables, sorted steps, fonts and general values, freeing several source lists on the way, and
 * some later steps read what earlier ones stored. Lookups then work on these members, and an index
 * out of range in general values, colours or pens yields zero or an empty value instead of
 * failing. The fonts come from one font cache, which has to outlive the list of pointers into it.
 * At the end a factory creates skins and can be installed in place of the current one and removed
 * again.
 */
#include "render/draw/Skin.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"
#include "map/formats/decoding/TinsData.h"
#include "render/draw/BrushStrip.h"
#include "render/view/MapViewport.h"

namespace render {

// loadModels tries these in order and leaves out failures, so a position in models_ need not match
// a position here.
const char16_t* const Skin::kModelNames[kModelCount] = {u"aura.y3o", u"cursor.y3o", u"sky.y3o"};

namespace {

// Positions of the general values and colours the skin services answer with.
constexpr std::uint32_t kMainMenuColumns = 2;
constexpr std::uint32_t kMenuColumns = 3;
constexpr std::uint32_t kHorizontalMargin = 6;
constexpr std::uint32_t kMapProgressBarHeight = 1;
constexpr std::uint32_t kBottomMargin = 7;
constexpr std::uint32_t kSmallGaugeRows = 8;
constexpr std::uint32_t kSmallGaugeColumns = 9;
constexpr std::uint32_t kBigGaugeRows = 10;
constexpr std::uint32_t kBigGaugeColumns = 11;
// These two index the general flags, a separate array, so their numbers are independent of the
// integer positions above.
constexpr std::uint32_t kShowKeyboardHints = 0;
constexpr std::uint32_t kFlatKeyboardStyle = 2;
// An index into the colour table, not into the general integers.
constexpr std::int32_t kDialogBackgroundColour = 38;  // "DlgBgColor1"

// A font file of the package, whole in memory: FreeType seeks freely in it,
// which a packed entry's stream cannot do cheaply.
class FontBytesStream final : public os::CMemoryInputStream {
public:
    // The base is constructed before bytes_ exists, so it starts out empty and is pointed at the
    // member's own buffer in the body. Pointing it at the argument would leave it reading a
    // moved-from string.
    explicit FontBytesStream(std::string bytes)
        : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)) {
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    // The base reads straight from this buffer, so it must not change or move while the stream is
    // in use.
    std::string bytes_;
};

// The whole stream, taken over; null for none.
os::InputStream* readWhole(os::InputStream* taken) {
    // Ownership is taken before anything can throw, so the source stream is deleted on every way
    // out. A stream without data gives an empty stream, not null.
    const std::unique_ptr<os::InputStream> stream(taken);
    if (!stream) return nullptr;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const std::uint32_t n = stream->read(buffer, sizeof buffer);
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    return new FontBytesStream(std::move(bytes));
}

// Steps sorted by key (unsigned) with only the first of equal keys kept.
template <class Step>
void sortUnique(os::Vector<Step>& steps) {
    // The sort is stable, so among equal keys the record that came first in the skin stays first
    // and is the one kept.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.key < b.key; });
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < steps.size(); ++i) {
        if (kept > 0 && steps[kept - 1].key == steps[i].key) continue;
        // Compacts in place; kept never passes i, so no step is overwritten before it has been
        // read. Keys 5, 3, 5 become 3 and the first 5.
        steps[kept++] = steps[i];
    }
    steps.resize(kept);
}

// Blend of two step values with a 16.16 weight of the second.
std::int32_t blend(std::int64_t a, std::int64_t b, std::int64_t w) {
    // The weight runs from 0 (all a) to 65536 (all b). Blending 10 and 20 with 16384 gives 819200
    // >> 16 = 12, the fraction being dropped. The 64-bit operands keep the products from
    // overflowing.
    return static_cast<std::int32_t>((a * (65536 - w) + b * w) >> 16);
}

}  // namespace

// --- Construction and teardown -----------------------------------------------------------------

Skin::Skin(graphics::SkinProvider& provider, graphics::SkinData& data) : provider_(&provider) {
    defaultEventStyle_.boundAndFlag = 0x7FFFFFFF;
    defaultWarningStyle_.boundAndFlag = 0x7FFFFFFF;
    openFonts(data);
    // Takes the room up front, so that takeGeneral can append the floats without checking each
    // one.
    if (!generalReals_.reserve(data.generalFloats.size())) throw std::bad_alloc();
    // The icon specs have to be in place before measureIcons loads the images they name.
    iconSpecs_[kDefaultIcon] = data.defaultPointIcon;
    iconSpecs_[kInterfacePoints] = data.interfacePoints;
    iconSpecs_[kInterfacePolygons] = data.interfacePolygons;
    iconSpecs_[kInterfacePolylines] = data.interfacePolylines;

    if (os::InputStream* stream = provider.openBrushes()) {
        // Decoded on first use; a strip that turns out to hold no image
        // leaves patterned areas to the default fill.
        auto strip = std::make_unique<BrushStrip>(stream, 0, true);
        if (strip->isValid()) brushes_ = std::move(strip);
    }

    buildTables(data);
    // Has to come before pixelFactor below: the pixel scale is one of the general integers, and it
    // reads as 0 while they are not loaded.
    takeGeneral(data);
    takeSteps(data);
    loadModels();
    if (data.interfaceIcons.size() != 0) {
        interfaceIcons_ = std::move(data.interfaceIcons);
        // Icons of the same type keep the order they had in the skin.
        std::stable_sort(interfaceIcons_.begin(), interfaceIcons_.end(),
                         [](const graphics::InterfaceIcon& a, const graphics::InterfaceIcon& b) {
                             return a.type < b.type;
                         });
    }
    buildPointMaps(data);
    colors_ = std::move(data.colours);
    pens_ = std::move(data.routeStyles);

    if (!fonts_.reserve(data.fonts.size())) throw std::bad_alloc();
    // Fonts are added in record order because a font id is simply a position in this list.
    for (const graphics::SkinFontRecord& record : data.fonts) {
        graphics::GlyphFont* made = fontCache_->get(
            graphics::FontDescriptor{record.size, record.bold, record.antialiased, record.outline});
        // A font the cache cannot supply ends the construction, since leaving it out would shift
        // the ids of all fonts after it.
        if (!made) throw std::bad_alloc();
        fonts_.pushBack(made);
    }

    blankPolygonFill_ = PolygonFill{1, 0, nullptr};
    defaultPolygonFill_ = PolygonFill{0, data.defaultPolygonColour, nullptr};
    const std::int32_t factor = pixelFactor(1, 2);
    greyPen_ = ResolvedPen{0, factor, 0xFF808080u};
    blackPen_ = ResolvedPen{0, factor, 0xFF000000u};
    measureIcons();

    LineStyleBand& line = defaultPolylineStyle_;
    line.color1 = data.defaultPolylineColour;
    line.width1 = WidthSpec{1, 0, 1};
    line.width2 = WidthSpec{0, 0, 1};
    line.pen1 = ResolvedPen{0, 1, data.defaultPolylineColour};
    line.pen2 = ResolvedPen{0, 0, 0};
    line.style1 = 0;
    line.style2 = 0;
    line.label = LabelStyle{static_cast<std::int32_t>(kDefaultFontId), 0xFF000000u, 0xFFFFFFFFu, 0};
    defaultModelStyle_ = ModelStyleBand{-1, -1, data.default3dColour};
    buildLevelTable();
}

Skin::~Skin() {
    // What the tables hold goes first, the fonts and their faces last: the
    // font cache takes the GL glyph pages of its fonts with it.
    polygonStyles_.reset();
    polylineStyles_.reset();
    pointStyles_.reset();
    brandPointStyles_.reset();
    ratingPointStyles_.reset();
    modelStyles_.reset();
    eventStyles_.reset();
    warningStyles_.reset();
    brushes_.reset();
    models_.clear();
    // The list holds plain pointers obtained from fontCache_, so it is emptied before the cache
    // goes.
    fonts_.clearAndFree();
    fontCache_.reset();
}

// Opens the bold file first and holds it as a raw pointer, which is why a failure while reading
// the regular one has to delete it by hand. A file that is not there reaches the cache as null.
void Skin::openFonts(graphics::SkinData& data) {
    os::InputStream* bold = readWhole(provider_->openRootFile(os::String(u"FontBD.ttf")));
    os::InputStream* regular = nullptr;
    try {
        regular = readWhole(provider_->openRootFile(os::String(u"Font.ttf")));
    } catch (...) {
        delete bold;
        throw;
    }
    // The cache takes both streams, also when it throws for a missing or
    // damaged one.
    fontCache_ = std::make_unique<graphics::FontCache>(regular, bold);
    if (!fonts_.reserve(data.fonts.size())) throw std::bad_alloc();
}

// Builds the tables one by one from a function that gives a record's key range and one that makes
// its style band. A table whose allocation fails stays null and is skipped, so the skin is still
// built without it.
void Skin::buildTables(graphics::SkinData& data) {
    const auto noSubtypes = [](std::uint16_t first, std::uint16_t last) {
        // Subtypes 0 to 0: these records are told apart by type alone.
        return RecordRange{first, last, 0, 0};
    };
    polygonStyles_.reset(new (std::nothrow) SkinStyleTable<PolygonStyleBand>);
    if (polygonStyles_) {
        polygonStyles_->build(
            data.polygons,
            [&](const graphics::PolygonStyle& r) { return noSubtypes(r.typeBegin, r.typeEnd); },
            polygonBandOf);
    }
    polylineStyles_.reset(new (std::nothrow) SkinStyleTable<LineStyleBand>);
    if (polylineStyles_) {
        // Polylines are the one kind here whose records also span a range of subtypes.
        polylineStyles_->build(
            data.polylines,
            [](const graphics::PolylineStyle& r) {
                return RecordRange{r.typeBegin, r.typeEnd, r.subBegin, r.subEnd};
            },
            lineBandOf);
    }
    pointStyles_.reset(new (std::nothrow) SkinStyleTable<PointStyleBand>);
    if (pointStyles_) {
        pointStyles_->build(
            data.points, [&](const graphics::PointStyle& r) { return noSubtypes(r.type, r.rangeEnd); },
            pointBandOf);
    }
    modelStyles_.reset(new (std::nothrow) SkinStyleTable<ModelStyleBand>);
    if (modelStyles_) {
        modelStyles_->build(
            data.images3d,
            [&](const graphics::Image3dStyle& r) { return noSubtypes(r.typeBegin, r.typeEnd); }, modelBandOf);
    }
    // Events and warnings have one style, key 0: their lines are its bands.
    const auto keyZero = [](const graphics::EventStyle&) { return RecordRange{}; };
    eventStyles_.reset(new (std::nothrow) SkinStyleTable<MarkerStyleBand>);
    if (eventStyles_) eventStyles_->build(data.events, keyZero, markerBandOf);
    warningStyles_.reset(new (std::nothrow) SkinStyleTable<MarkerStyleBand>);
    if (warningStyles_) warningStyles_->build(data.warnings, keyZero, markerBandOf);
}

// Narrows the numbers to 32-bit integers and the doubles to floats. The integers are copied and
// their source list freed, while the flags are moved over whole.
void Skin::takeGeneral(graphics::SkinData& data) {
    if (!generalInts_.resize(data.generalNumbers.size())) throw std::bad_alloc();
    for (std::uint32_t i = 0; i < data.generalNumbers.size(); ++i)
        generalInts_[i] = static_cast<std::int32_t>(data.generalNumbers[i]);
    data.generalNumbers.clearAndFree();
    generalFlags_ = std::move(data.generalFlags);
    for (const double value : data.generalFloats) generalReals_.pushBack(static_cast<float>(value));
}

void Skin::takeSteps(graphics::SkinData& data) {
    if (!fogSteps_.reserve(data.fogs.size())) throw std::bad_alloc();
    for (const graphics::FogRecord& r : data.fogs)
        fogSteps_.pushBack(FogStep{r.u, r.n, r.colour, r.d1, r.d2});
    // The source list is freed before sorting, so both copies do not stay in memory longer than
    // needed.
    data.fogs.clearAndFree();
    // fogAt relies on the result: its search needs rising keys, and its weight divides by the
    // difference of two neighbouring ones.
    sortUnique(fogSteps_);
    if (!opacitySteps_.reserve(data.buildingOpacities.size())) throw std::bad_alloc();
    for (const graphics::BuildingOpacity& r : data.buildingOpacities) {
        opacitySteps_.pushBack(
            OpacityStep{r.u, static_cast<std::int32_t>(r.o1), static_cast<std::int32_t>(r.o2)});
    }
    data.buildingOpacities.clearAndFree();
    sortUnique(opacitySteps_);
}

void Skin::loadModels() {
    for (const char16_t* name : kModelNames) {
        // One that does not open, load or throws is left out; the others
        // still come.
        try {
            auto model = std::make_unique<map::TinsDataBlock>(*provider_, os::String(name));
            if (model->readHeader(nullptr, nullptr) && model->loadTables(false))
                models_.push_back(std::move(model));
        } catch (const os::Exception&) {
        } catch (const std::bad_alloc&) {
        }
    }
}

void Skin::buildPointMaps(graphics::SkinData& data) {
    // A record covers its type, or its type range when it has one.
    const auto eachType = [](const graphics::PointStyle& r, auto&& visit) {
        // An end below the type means the record has no range: type 500 with end 0 covers just
        // 500.
        const std::uint32_t last = r.rangeEnd < r.type ? r.type : r.rangeEnd;
        // The counter is wider than the 16-bit types on purpose. With a range ending at 65535, a
        // 16-bit counter would wrap to 0 and the loop would never finish.
        for (std::uint32_t t = r.type; t <= last; ++t) visit(static_cast<std::uint16_t>(t));
    };
    const auto typeCount = [](const graphics::PointStyle& r) -> std::uint64_t {
        // Has to agree with the number of types eachType visits: 10 to 12 counts 3, and a record
        // without a range counts 1.
        return r.rangeEnd < r.type ? 1u : r.rangeEnd - r.type + 1u;
    };
    brandPointStyles_.reset(new (std::nothrow) BrandStyleMap);
    if (brandPointStyles_) {
        const os::Vector<os::String>& names = data.brandNames;
        brandPointStyles_->build(
            data.brandPoints, typeCount,
            [&](const graphics::PointStyle& r, auto&& visit) {
                // For brand records the group is an index into the brand names. One that points
                // outside them visits no key, so the record adds nothing to the map.
                if (r.group < 0 || static_cast<std::uint32_t>(r.group) >= names.size()) return;
                const os::String& name = names[static_cast<std::uint32_t>(r.group)];
                eachType(r, [&](std::uint16_t t) { visit(NamedTypeKey{t, name}); });
            },
            pointBandOf);
    }
    const os::Vector<os::String>& iconNames = data.interfaceBrandNames;
    for (const graphics::InterfaceBrandIcon& r : data.interfaceBrandIcons) {
        // Interface icons have a name list of their own; a record whose brand is not in it is
        // skipped.
        if (r.brand < 0 || static_cast<std::uint32_t>(r.brand) >= iconNames.size()) continue;
        InterfaceBrandIconRecord value;
        value.id = r.type;
        value.nameIndex = 0;
        value.icon = r.icon;
        value.brandIcon = r.brandPoiA;
        value.brandIconB = r.brandPoiB;
        interfaceBrandIcons_.insert(NamedTypeKey{r.type, iconNames[static_cast<std::uint32_t>(r.brand)]},
                                    value);
    }
    ratingPointStyles_.reset(new (std::nothrow) RatingStyleMap);
    if (ratingPointStyles_) {
        ratingPointStyles_->build(
            data.starPoints, typeCount,
            [&](const graphics::PointStyle& r, auto&& visit) {
                // Here the group is the number of stars, which forms the key together with the
                // type.
                const auto stars = static_cast<std::uint8_t>(r.group);
                eachType(r, [&](std::uint16_t t) { visit(RatingKey{t, stars}); });
            },
            pointBandOf);
    }
}

// Loads the images once to learn their sizes. The slots are the default icon, the interface
// points, the numbered waypoint and the flag, in that order; for the first three, an image that is
// missing counts as 0 by 0.
void Skin::measureIcons() {
    for (std::uint32_t i = 0; i < 2; ++i) {
        os::Rect inner;
        const os::RefPtr<graphics::Bitmap> image =
            provider_->iconBitmap(iconSpecs_[i == 0 ? kDefaultIcon : kInterfacePoints], inner);
        iconSizes_[i] = image ? graphics::Point{image->width(), image->height()} : graphics::Point{0, 0};
    }
    const os::RefPtr<graphics::Bitmap> numbered = provider_->waypointBitmap(0);
    iconSizes_[2] = numbered ? graphics::Point{numbered->width(), numbered->height()} : graphics::Point{0, 0};
    iconSizes_[3] = provider_->defaultFlagSize();
}

void Skin::buildLevelTable() {
    const graphics::ScreenTriple screen = provider_->loadedScreen();
    // A square screen is treated like a portrait one.
    const bool landscape = screen.width > screen.height;
    // The three values are shares of the screen height in percent, from row 0 on. They add up to
    // 100 in both layouts (15 + 25 + 60 and 10 + 20 + 70), so every row on the screen falls into
    // one of them.
    const std::int32_t p0 = landscape ? 15 : 10;
    const std::int32_t p1 = landscape ? 25 : 20;
    const std::int32_t p2 = landscape ? 60 : 70;
    const std::int32_t split = landscape ? 7 : 6;
    for (std::int32_t level = 0; level < 10; ++level) {
        LevelStep& step = levelTable_[level];
        step.p[0] = p0;
        step.p[1] = p1;
        step.p[2] = p2;
        // Row-dependent levels: in landscape, level 6 gives 11, 11, 6 and level 7 gives 12, 11, 7.
        // The last band keeps the level itself.
        step.l[0] = level >= split ? 12 : 11;
        step.l[1] = 11;
        step.l[2] = level;
    }
}

// --- Fonts ---------------------------------------------------------------------------------------

graphics::Font* Skin::font(std::int32_t id) {
    if (id < 0 || static_cast<std::uint32_t>(id) >= fonts_.size()) return nullptr;
    return fonts_[static_cast<std::uint32_t>(id)];
}

// Maps an unknown id to the nearest font instead of null: with four fonts, -1 gives the first and
// 9 the last. Null comes back only when the skin has no fonts at all.
graphics::Font* Skin::fontClamped(std::int32_t id) {
    if (fonts_.size() == 0) return nullptr;
    if (id < 0) return fonts_[0];
    const std::uint32_t i = static_cast<std::uint32_t>(id);
    return fonts_[i < fonts_.size() ? i : fonts_.size() - 1];
}

std::int32_t Skin::defaultFontMetric() {
    // Goes through font(), so a skin with too few fonts yields a height of 0.
    graphics::Font* f = font(static_cast<std::int32_t>(kDefaultFontId));
    return f ? f->metrics()->lineHeight : 0;
}

graphics::Font* Skin::getFont(std::uint32_t pixelSize, std::uint8_t bold, std::uint8_t antialias,
                              std::uint32_t outlineWidth) {
    return fontCache_->get(graphics::FontDescriptor{pixelSize, bold, antialias, outlineWidth});
}

graphics::Font* Skin::getFontLike(graphics::Font& like) {
    // Works on a copy of the descriptor, so the given font is unchanged. The result has the same
    // size, antialiasing and outline but is always bold.
    graphics::FontDescriptor descriptor = *like.descriptor();
    descriptor.bold = 1;
    return fontCache_->get(descriptor);
}

// --- Sizes, general values, colours, pens ----------------------------------------------------------

std::uint8_t Skin::logPixel() const {
    // Only the low byte of the stored number counts, and a skin without that entry reads as 0.
    return generalInts_.size() > kLogPixel ? static_cast<std::uint8_t>(generalInts_[kLogPixel] & 0xFF) : 0;
}

std::int32_t Skin::pixelFactor(std::int32_t a, std::int32_t b) const {
    return pickForScale(logPixel(), a, b);
}

std::int32_t Skin::haloWidth(const MapViewport& view) const {
    // The map length grows with the pixel scale, and toPixels converts it for the current view.
    // The integer halving drops an odd pixel, so 5 gives 2.
    const WidthSpec halo{0, static_cast<std::uint8_t>(logPixel() * 5), 2};
    return WidthSpec::toPixels(view, halo) / 2;
}

std::int32_t Skin::generalInt(std::uint32_t index) const {
    // A skin may hold fewer values than the positions asked for; this getter and the ones below
    // then answer zero, false or an empty pen, and callers cannot tell that from a stored zero.
    return index < generalInts_.size() ? generalInts_[index] : 0;
}

float Skin::generalReal(std::uint32_t index) const {
    return index < generalReals_.size() ? generalReals_[index] : 0.0f;
}

bool Skin::generalFlag(std::uint32_t index) const {
    return index < generalFlags_.size() && generalFlags_[index] != 0;
}

graphics::Color Skin::colour(std::int32_t index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= colors_.size()) return 0;
    return colors_[static_cast<std::uint32_t>(index)];
}

graphics::RouteStyle Skin::pen(std::uint32_t index) const {
    return index < pens_.size() ? pens_[index] : graphics::RouteStyle{};
}

graphics::RouteStyleColours Skin::routeStyle() const {
    graphics::RouteStyleColours style;
    style.markerOutline1 = colour(kColorPositionOutline1);
    style.markerOutline2 = colour(kColorPositionOutline2);
    style.missingFixFill = colour(kColorPositionNoGps);
    return style;
}

graphics::MarkerStyle Skin::marker() const {
    const graphics::RouteStyle cursor = pen(kPenPositionCursor);
    // The pen's width sizes the marker too: pixels, a map length, and which
    // of them counts.
    return graphics::MarkerStyle{cursor.colour, cursor.width.first, cursor.width.second, cursor.width.flags};
}

// --- GL tables -----------------------------------------------------------------------------------

void Skin::fogAt(float scale, std::int32_t& nearPercent, std::int32_t& farPercent, Color& color,
                 std::int32_t& value) const {
    // Copies a step unchanged. Each way out of the method writes all four outputs, either through
    // this, as zeros for a skin without fog, or blended at the end.
    const auto stored = [&](const FogStep& s) {
        nearPercent = s.nearPercent;
        farPercent = s.farPercent;
        color = s.color;
        value = s.value;
    };
    const std::uint32_t n = fogSteps_.size();
    if (n == 0) {
        nearPercent = farPercent = value = 0;
        color = 0;
        return;
    }
    const FogStep& first = fogSteps_[0];
    const FogStep& last = fogSteps_[n - 1];
    // A scale that is not a number has no place between the steps.
    if (n == 1 || static_cast<float>(first.key) > scale || scale != scale) return stored(first);
    // At or beyond the last key nothing is extrapolated. Infinite scales end here or in the test
    // above, so the conversion to fixed point below sees finite values.
    if (static_cast<float>(last.key) <= scale) return stored(last);

    // first.key <= scale < last.key here, so the product fits 48 bits.
    const std::uint64_t s = static_cast<std::uint64_t>(static_cast<double>(scale) * 65536.0);
    // The search keeps the scale between the keys at lo and hi and stops when they are neighbours.
    // Meeting a key exactly at mid returns that step as stored, without blending.
    std::uint32_t lo = 0, hi = n - 1;
    while (lo + 1 < hi) {
        const std::uint32_t mid = (lo + hi) / 2;
        // Keys are whole numbers; the shift brings them to the same 16.16 form as the scale.
        const std::uint64_t k = std::uint64_t{fogSteps_[mid].key} << 16;
        if (k == s) return stored(fogSteps_[mid]);
        if (k < s) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    const FogStep& a = fogSteps_[lo];
    const FogStep& b = fogSteps_[hi];
    // Guards the division below. Keys are unique after sortUnique, so neighbours normally differ.
    if (a.key >= b.key) return stored(a);
    const std::uint64_t base = std::uint64_t{a.key} << 16;
    // The distance is already in 16.16, so dividing it by the whole key difference gives a 16.16
    // weight: keys 100 and 200 at scale 150 give 3276800 / 100 = 32768, one half. Large keys round
    // when compared as floats, so the scale can land slightly outside the pair; the test against
    // base prevents an unsigned wrap and the minimum caps the weight.
    const std::int64_t w =
        s <= base ? 0
                  : static_cast<std::int64_t>(std::min<std::uint64_t>((s - base) / (b.key - a.key), 65536));
    // A stored -1 cannot be blended as a number, so it counts as 99 for near and 100 for far: -1
    // and 49 at half weight give 74. Steps returned as stored keep their -1.
    const auto nearOf = [](const FogStep& f) { return f.nearPercent == -1 ? 99 : f.nearPercent; };
    const auto farOf = [](const FogStep& f) { return f.farPercent == -1 ? 100 : f.farPercent; };
    nearPercent = blend(nearOf(a), nearOf(b), w);
    farPercent = blend(farOf(a), farOf(b), w);
    // The mix is always opaque. The alpha of the two steps is ignored here, while a step returned
    // as stored keeps its own.
    Color mixed = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // Channels are blended one at a time so that none carries into its neighbour; 0x00 and
        // 0xFF at half weight give 127.
        const std::uint32_t ca = (a.color >> shift) & 0xFF, cb = (b.color >> shift) & 0xFF;
        mixed |= (static_cast<std::uint32_t>(blend(ca, cb, w)) & 0xFF) << shift;
    }
    color = mixed;
    value = blend(a.value, b.value, w);
}

std::int32_t Skin::levelForScreenRow(std::int32_t height, std::int32_t row, std::int32_t level) const {
    // Tilted views stay at level 9 and below; anything else reads as the
    // nearest row of the table.
    const LevelStep& step = levelTable_[level < 0 ? 0 : level > 9 ? 9 : level];
    // Rows below the screen get the last band, that is the level itself after clamping. The height
    // test also keeps zero out of the division.
    if (row >= height || height <= 0) return step.l[2];
    // Widened before multiplying, as row * 100 can overflow 32 bits.
    std::int64_t pct = std::int64_t{row} * 100 / height;
    for (int i = 0; i < 3; ++i) {
        // Takes off one share after another until the rest turns negative. In portrait at level 8,
        // row 200 of 800 is 25 percent: 25 - 10 = 15, then 15 - 20 = -5, so the second band
        // answers with level 11. Row 40 is 5 percent and gets 12 from the first. A negative row
        // also ends in the first band.
        pct -= step.p[i];
        if (pct < 0) return step.l[i];
    }
    return step.l[2];
}

// --- The rest of the skin services ----------------------------------------------------------------

void Skin::drawDialogBackground(graphics::Canvas& canvas, const graphics::Rect& rect) {
    canvas.fillRect(rect, colour(kDialogBackgroundColour));
}

std::int32_t Skin::horizontalMargin() const { return generalInt(kHorizontalMargin); }

std::int32_t Skin::mapProgressBarHeight() const { return generalInt(kMapProgressBarHeight); }

std::int32_t Skin::bottomMargin() const { return generalInt(kBottomMargin); }

std::int32_t Skin::menuColumns(bool submenu) const {
    return generalInt(submenu ? kMenuColumns : kMainMenuColumns);
}

// Rows come from the float table, where position 0 is the main menu and 1 the submenu, unlike the
// column counts, which are integers.
double Skin::menuRows(bool submenu) const { return generalReal(submenu ? 1 : 0); }

std::int32_t Skin::dashboardColumns(bool big) const {
    return generalInt(big ? kBigGaugeColumns : kSmallGaugeColumns);
}

std::int32_t Skin::dashboardRows(bool big) const { return generalInt(big ? kBigGaugeRows : kSmallGaugeRows); }

bool Skin::keyboardHints() const { return generalFlag(kShowKeyboardHints); }

bool Skin::flatKeyboard() const { return generalFlag(kFlatKeyboardStyle); }

// --- The factory -----------------------------------------------------------------------------------

namespace {
// One static instance, whose address also tells uninstall whether it is still the current factory.
SkinObjectFactory gFactory;
graphics::SkinFactory* gPreviousFactory = nullptr;
bool gInstalled = false;
}  // namespace

os::RefPtr<graphics::SkinServices> SkinObjectFactory::create(graphics::SkinProvider& provider,
                                                             graphics::SkinData& data) {
    // Running out of memory becomes a null result. Other exceptions, such as one from the font
    // cache over a missing or damaged font, go on to the caller.
    Skin* skin = nullptr;
    try {
        skin = new Skin(provider, data);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return os::RefPtr<graphics::SkinServices>::adopt(skin);
}

void SkinObjectFactory::install() {
    // A second call must not get through: it would record gFactory as its own predecessor, and
    // uninstall could then no longer restore the real one.
    if (gInstalled) return;
    gPreviousFactory = graphics::SkinFactory::current();
    graphics::SkinFactory::setCurrent(&gFactory);
    installPolylineDrawer();
    gInstalled = true;
}

void SkinObjectFactory::uninstall() {
    if (!gInstalled) return;
    // The earlier factory comes back only while this one is still current, so a factory set by
    // someone else in the meantime stays in place.
    if (graphics::SkinFactory::current() == &gFactory) graphics::SkinFactory::setCurrent(gPreviousFactory);
    gPreviousFactory = nullptr;
    uninstallPolylineDrawer();
    gInstalled = false;
}

}  // namespace render
