// The view's state: the scale tables, the setters and the perspective terms
// they derive, the scale bar text and the step-wise animation.  The
// transforms that read the state are in MapTransform.cpp.
#include "render/view/MapViewport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Clock.h"
#include "base/system/IntMath.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "settings/MapViewFacts.h"

namespace render {

namespace {

// The word every view reads; constant-initialised, so the main view's static
// initialiser may read it whatever the order of initialisation.
std::int32_t gProjectionMode = ProjectionMode::kGlobeZoomedOut;

// At kUnitsPerDegree this is 180 degrees (1073741824 / 5965232.5), so a full circle is 2^31 map
// units and longitudes lie within plus or minus this value.
constexpr std::int32_t kQuarterTurn = 0x40000000;
// Degrees to map units, as the perspective terms take them.
constexpr float kUnitsPerDegree = 5965232.5f;
// The rows of the perspective terms: view rays 7.6, 13.3 and 18 degrees below
// the horizontal.
constexpr std::int32_t kFarRowAngle = 45335765;
constexpr std::int32_t kFitTopAngle = 79337591;
constexpr std::int32_t kRow18Angle = 107374182;
constexpr float kDefaultPerspective = 10.9f;
// In the kGlobeZoomedOut mode level 20 is still drawn flat and level 21 is the first drawn as a
// globe.
constexpr std::int32_t kGlobeAbove = 20;

// A bar value and whether it is in the larger unit (km, nm or mi).
struct BarValues {
    float metric;
    bool metricLarge;
    float imperial;
    bool imperialLarge;
};

// The row index is the scale level, 0 being the closest. The numerator falls by tens as the bar
// grows, which keeps close levels precise and far levels within 32 bits.
struct DefaultRow {
    std::int32_t zoom;
    BarValues bar;
    std::int32_t numerator;
};

// Bar values: metres up to level 11 and kilometres above; feet up to level 8
// and nautical or statute miles above.
constexpr DefaultRow kDefaultRows[MapViewport::kDefaultLevels] = {
    {29, {5, false, 20, false}, 40000},   {28, {8, false, 30, false}, 40000},
    {27, {12, false, 50, false}, 40000},  {27, {20, false, 80, false}, 40000},
    {26, {30, false, 120, false}, 40000}, {25, {50, false, 200, false}, 40000},
    {25, {80, false, 300, false}, 40000}, {24, {120, false, 500, false}, 4000},
    {23, {200, false, 800, false}, 4000}, {23, {300, false, 0.2f, true}, 4000},
    {22, {500, false, 0.3f, true}, 4000}, {21, {800, false, 0.5f, true}, 4000},
    {21, {1.2f, true, 0.7f, true}, 400},  {20, {2, true, 1, true}, 400},
    {19, {3, true, 1.5f, true}, 400},     {18, {5, true, 2.5f, true}, 400},
    {18, {8, true, 4, true}, 400},        {17, {12, true, 7, true}, 40},
    {16, {20, true, 10, true}, 40},       {16, {30, true, 15, true}, 40},
    {15, {50, true, 25, true}, 40},       {14, {80, true, 40, true}, 40},
    {14, {120, true, 70, true}, 40},      {13, {200, true, 100, true}, 40},
    {12, {300, true, 150, true}, 40},     {12, {500, true, 250, true}, 40},
    {11, {800, true, 400, true}, 40},     {11, {1200, true, 700, true}, 40},
    {11, {2000, true, 1000, true}, 40},
};

// Map units in a distance, truncated: the distance is the bar value in the
// given unit times N / 40, so that 40 pixels at density 1 span the bar.
std::int32_t unitsIn(float value, std::int32_t numerator, float unitsPerMapUnit) {
    // The division is exact because each numerator is a multiple of 40. For level 0 in metres, 5 *
    // (40000 / 40) is 5000 m, and 5000 m over 40000 is 0.125 m per pixel, so 40 pixels cover 5 m.
    const float distance = value * static_cast<float>(numerator / 40);
    return static_cast<std::int32_t>(distance * (1.0f / unitsPerMapUnit));
}

struct Tables {
    ScaleLevel defaults[MapViewport::kDefaultLevels];
    ScaleLevel mercator[MapViewport::kMercatorLevels];
};

// Turns the bar values into map unit denominators. Index 0 is metric, 1 nautical and 2 statute,
// the order that levelRatio and scaleLabel use for the unit system.
Tables makeTables() {
    Tables t{};
    const float metres = os::geo::metresPerUnit;
    const float feet = metres * 3.2808399f;
    const float nauticalMiles = metres * 0.00053995679f;
    const float statuteMiles = metres * 0.00062138814f;
    for (std::uint32_t i = 0; i < MapViewport::kDefaultLevels; ++i) {
        const DefaultRow& row = kDefaultRows[i];
        ScaleLevel& out = t.defaults[i];
        out.zoom = row.zoom;
        out.metricValue = row.bar.metric;
        out.imperialValue = row.bar.imperial;
        out.numerator = row.numerator;
        // The conversion factor is in metres, so kilometre values are multiplied by 1000 first:
        // 1.2 km with numerator 400 becomes 1200 * 10 = 12000 m.
        out.denominators[0] = row.bar.metricLarge ? unitsIn(row.bar.metric * 1000.0f, row.numerator, metres)
                                                  : unitsIn(row.bar.metric, row.numerator, metres);
        // Nautical and statute rows show the same number for different distances, so the map is
        // drawn at a slightly different scale in each system. Below a mile both use feet and the
        // two denominators agree.
        out.denominators[1] =
            unitsIn(row.bar.imperial, row.numerator, row.bar.imperialLarge ? nauticalMiles : feet);
        out.denominators[2] =
            unitsIn(row.bar.imperial, row.numerator, row.bar.imperialLarge ? statuteMiles : feet);
    }
    // The Mercator rows: one distance in metres for all three unit systems,
    // doubling from row to row within each run of rows.
    struct MercatorRow {
        std::int32_t zoom;
        float metric;
        float imperial;
        std::int32_t numerator;
    };
    static constexpr MercatorRow kMercatorRows[MapViewport::kMercatorLevels] = {
        {29, 2.986f, 9.796f, 40000},    {28, 5.972f, 19.592f, 40000},    {27, 11.943f, 39.184f, 40000},
        {26, 23.887f, 78.368f, 40000},  {25, 47.773f, 156.736f, 40000},  {24, 95.546f, 313.472f, 40000},
        {24, 191.093f, 626.944f, 4000}, {22, 382.185f, 1253.888f, 4000}, {21, 764.37f, 2507.777f, 4000},
        {20, 1.529f, 5015.553f, 400},   {19, 3.057f, 1.9f, 400},         {18, 6.115f, 3.8f, 400},
        {17, 12.23f, 7.6f, 40},         {16, 24.46f, 15.199f, 40},       {15, 48.92f, 30.398f, 40},
        {14, 97.839f, 60.796f, 40},     {13, 195.679f, 121.592f, 40},    {13, 391.358f, 243.185f, 40},
        {13, 782.715f, 486.37f, 40},    {13, 1565.43f, 972.74f, 40},     {13, 3130.861f, 1945.48f, 40},
        {13, 6261.721f, 3890.959f, 40},
    };
    struct DistanceRun {
        std::uint32_t first, last;
        float metres;
    };
    // A new run starts where the numerator drops, and its first distance is divided by the same
    // factor. Rows 0 to 5 double from 2985.8213; row 6 would be 191092.56 with 40000, and is
    // 19109.256 with 4000. The runs must cover each row from 0 to 21 once, since a skipped row
    // would stay zero.
    static constexpr DistanceRun kMercatorDistances[] = {{0, 5, 2985.8213f},
                                                         {6, 8, 19109.256f},
                                                         {9, 11, 15287.405f},
                                                         {12, 21, 12229.924f}};
    const float perMetre = 1.0f / metres;
    for (const DistanceRun& run : kMercatorDistances) {
        float distance = run.metres;
        for (std::uint32_t i = run.first; i <= run.last; ++i, distance *= 2.0f) {
            const MercatorRow& row = kMercatorRows[i];
            const auto units = static_cast<std::int32_t>(distance * perMetre);
            // With one distance in all three slots, the unit system changes the label but not the
            // scale of the Mercator map.
            t.mercator[i] =
                ScaleLevel{row.zoom, row.metric, row.imperial, row.numerator, {units, units, units}};
        }
    }
    return t;
}

// Built on first use, because the constructor of gMainView reads the tables during static
// initialisation. A plain global table might not be filled by then.
const Tables& tables() {
    static const Tables t = makeTables();
    return t;
}

// Each row gives a tilt and the highest level that allows it. Tilts and levels must both go down,
// or stay equal, from row to row: tiltRowFor walks towards row 0 until the level fits, and
// rotationLimitLevel and the tilt queries read the same limits.
constexpr TiltLimit kTiltLimits[MapViewport::kTiltRows] = {
    {90, 28, 0}, {65, 9, 0}, {50, 8, 0}, {38, 7, 0}, {33, 6, 0}, {28, 5, 0},
    {25, 4, 0},  {25, 3, 0}, {25, 2, 0}, {25, 1, 0}, {25, 0, 0},
};

// A full turn added or taken in 32-bit arithmetic: the same direction.
std::int32_t turnedOnce(std::int32_t a) {
    // Unsigned arithmetic makes adding and subtracting 2^31 the same operation, so one expression
    // serves both signs without signed overflow. 0x50000000 (225 degrees) becomes -0x30000000
    // (-135 degrees).
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - 0x80000000u);
}

// One turn is enough, since a 32-bit value is at most 360 degrees from zero. Exactly plus and
// minus 180 degrees are both kept as given.
std::int32_t wrapped(std::int32_t a) { return a > kQuarterTurn || a < -kQuarterTurn ? turnedOnce(a) : a; }

// Multiplies a denominator by pi for the globe and rounds to nearest. The half is added in double,
// as a large float could not hold it.
std::int32_t globeRatio(std::int32_t den) {
    const float product = static_cast<float>(den) * 3.14159265f;
    return static_cast<std::int32_t>(static_cast<double>(product) + 0.5);
}

std::int32_t unitSystemOf(const os::UnitPreferences& units) { return units.distanceUnit; }

// The main map view; a static initialiser makes it before main runs.
MapViewport gMainView;

// Advances the caller's pointer and writes no terminator, so that pieces can be chained; the
// caller ends the string.
void writeText(char16_t*& out, const char16_t* text, std::uint32_t limit) {
    for (std::uint32_t i = 0; i < limit && text[i] != 0; ++i) *out++ = text[i];
}

void writeNumber(char16_t*& out, std::int32_t value) {
    // Room for the ten digits of a 32-bit value. They are produced from the last to the first and
    // copied out in reverse.
    char16_t digits[12];
    std::uint32_t n = 0;
    // Negating in unsigned arithmetic also covers the most negative value, which has no positive
    // counterpart in 32 bits.
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // The body runs at least once, so zero is written as one digit.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *out++ = u'-';
    while (n > 0) *out++ = digits[--n];
}

}  // namespace

// --- ProjectionMode ----------------------------------------------------------------

std::int32_t ProjectionMode::value() { return gProjectionMode; }

// The settings keep just Mercator or standard, so the difference between the flat and globe modes
// is held in gProjectionMode alone. A view's stored ratio and projected centre are brought in line
// by its own setters.
void ProjectionMode::set(std::int32_t mode) {
    gProjectionMode = mode;
    settings::setProjectionMode(mode == kMercator ? settings::ProjectionMode::Mercator
                                                  : settings::ProjectionMode::Standard);
}

// --- Small operations defined with the view -----------------------------------

namespace geo {

Point q8Round(const Point& p) {
    // Divides by 256 to the nearest integer with halves away from zero: 128 gives 1, 127 gives 0
    // and -128 gives -1. The 64-bit sum keeps values near the 32-bit limits from overflowing.
    const auto round = [](std::int32_t v) {
        return static_cast<std::int32_t>(v < 0 ? (std::int64_t{v} - 128) / 256
                                               : (std::int64_t{v} + 128) / 256);
    };
    return Point{round(p.x), round(p.y)};
}

float atan2f(float a, float b) {
    return static_cast<float>(std::atan2(static_cast<double>(a), static_cast<double>(b)));
}

}  // namespace geo

// --- Tables ---------------------------------------------------------------------------

const ScaleLevel* MapViewport::defaultScaleTable() { return tables().defaults; }
const ScaleLevel* MapViewport::mercatorScaleTable() { return tables().mercator; }
const TiltLimit* MapViewport::tiltTable() { return kTiltLimits; }

// The mode is read on each call, so a level is a valid row just for the mode it was chosen in. The
// two tables differ in length, hence the clamping in levelRatio and the range test in scaleLabel.
const ScaleLevel* MapViewport::scaleTable() {
    return ProjectionMode::isMercator() ? mercatorScaleTable() : defaultScaleTable();
}

std::uint32_t MapViewport::scaleTableSize() {
    return ProjectionMode::isMercator() ? kMercatorLevels : kDefaultLevels;
}

// --- Construction and copying ---------------------------------------------------------

MapViewport::MapViewport() {
    // The middle of the table: with the 29 default rows this is (28 + 1) / 2 = 14.
    level = (maxScaleLevel() + 1) / 2;
    scale = static_cast<float>(level);
    // levelRatio takes the level by reference and may lower it, so it works on a copy here.
    std::uint32_t l = level;
    levelRatio(l, ratioNum, ratioDen, 0, density);
    lengthDen = ratioDen;
    levelDen = ratioDen;
    unitsPerPixelHi = (ratioDen / ratioNum) >> 15;
}

void MapViewport::assign(MapViewport& dst, const MapViewport& src) { dst = src; }

MapViewport& MapViewport::main() { return gMainView; }

// --- Projection --------------------------------------------------------------------------

bool MapViewport::isGlobe() const {
    const std::int32_t mode = ProjectionMode::value();
    return mode == ProjectionMode::kGlobe ||
           (mode == ProjectionMode::kGlobeZoomedOut && level > static_cast<std::uint32_t>(kGlobeAbove));
}

bool MapViewport::isFlatProjection() const {
    const std::int32_t mode = ProjectionMode::value();
    return mode == 0 ||
           (mode == ProjectionMode::kGlobeZoomedOut && level <= static_cast<std::uint32_t>(kGlobeAbove));
}

bool MapViewport::isPlainTopDown() const { return tiltInUse == topDownTilt() && !isGlobe(); }

// --- Levels and tables ---------------------------------------------------------------------

std::uint32_t MapViewport::maxScaleLevel() { return scaleTableSize() - 1; }

// The level from which updateAnchor starts to move the anchor to the screen centre. For Mercator
// it is the last row, so no scale within that table starts the move.
std::uint32_t MapViewport::anchorShiftLevel() { return ProjectionMode::isMercator() ? maxScaleLevel() : 14; }

// The highest level at which some row other than the top-down one still applies; with the present
// limits this is 9.
std::uint32_t MapViewport::rotationLimitLevel() {
    std::int32_t highest = 0;
    for (const TiltLimit& row : kTiltLimits) {
        if (row.tilt != topDownTilt()) highest = std::max(highest, row.highestLevel);
    }
    return static_cast<std::uint32_t>(highest);
}

// Gives the map units per pixel as den / num. The level is clamped in place, so the caller sees
// which row was used.
void MapViewport::levelRatio(std::uint32_t& lvl, std::int32_t& num, std::int32_t& den,
                             std::int32_t unitSystem, std::int32_t dens) {
    const std::uint32_t last = scaleTableSize() - 1;
    if (lvl > last) lvl = last;
    const ScaleLevel& row = scaleTable()[lvl];
    if (unitSystem >= 0 && unitSystem <= 2) den = row.denominators[unitSystem];
    // Density goes into the numerator, as more pixels then span the same ground. Dividing both
    // sides by 8 keeps the ratio while making later products smaller; it is exact for the
    // numerator, as 40 is the smallest in the tables.
    num = dens * row.numerator / 8;
    den = den / 8;
}

std::int32_t MapViewport::levelZoom(std::int32_t lvl) {
    const std::int32_t size = static_cast<std::int32_t>(scaleTableSize());
    // The zoom is taken two rows further out than the level: default level 0 uses row 2, zoom 27.
    // The sum is 64-bit so that the largest level cannot overflow, and the last levels share the
    // final row.
    std::int64_t row = std::int64_t{lvl} + 2;
    if (row < 0) row = 0;
    if (row >= size) row = size - 1;
    return scaleTable()[row].zoom & 0xFF;
}

std::int32_t MapViewport::currentLevelZoom() const {
    return levelZoom(level > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(level));
}

// The inverse of levelZoom. Searching from the far end settles repeated zooms on the highest
// level: in the default table 27 is in rows 2 and 3 and gives level 1. A zoom below the table's
// smallest gives the last level, and another one without a match gives 0.
std::int32_t MapViewport::levelOfZoom(std::int32_t zoom) {
    const std::int32_t last = static_cast<std::int32_t>(scaleTableSize()) - 1;
    const ScaleLevel* table = scaleTable();
    for (std::int32_t n = last; n >= 1; --n) {
        if ((table[n].zoom & 0xFF) == zoom) return std::max(n - 2, 0);
    }
    return zoom < (table[last].zoom & 0xFF) ? last : 0;
}

bool MapViewport::canZoomIn() const { return level != 0; }
bool MapViewport::canZoomOut() const { return level < maxScaleLevel(); }

// The Mercator rows double in distance and so reach the same ground scale at lower levels, which
// is why most of these tests have two limits. Here default level 18 has a 20 km bar and Mercator
// level 13 a 24.46 km one.
bool MapViewport::isFarLevel(std::uint32_t l) { return l > (ProjectionMode::isMercator() ? 13u : 18u); }
bool MapViewport::isLevelAbove16(std::uint32_t l) { return l > (ProjectionMode::isMercator() ? 12u : 16u); }
bool MapViewport::isLevelAbove11(std::uint32_t l) { return l > (ProjectionMode::isMercator() ? 9u : 11u); }
bool MapViewport::isLevelAbove9(std::uint32_t l) { return l > (ProjectionMode::isMercator() ? 7u : 9u); }
bool MapViewport::isLevelAbove7(std::uint32_t l) { return l > (ProjectionMode::isMercator() ? 6u : 7u); }
bool MapViewport::isCoarseLevel(std::uint32_t l) { return l > (ProjectionMode::isMercator() ? 5u : 6u); }
bool MapViewport::isLevelAbove6(std::uint32_t l) { return l > 6u; }
bool MapViewport::isLevelAbove4(std::uint32_t l) { return l > 4u; }
bool MapViewport::isLevelBelow2(std::uint32_t l) { return l < (ProjectionMode::isMercator() ? 1u : 2u); }
bool MapViewport::isDetailLevel(std::uint32_t l) { return l < 2u; }

void MapViewport::scaleRatio(std::int32_t& num, std::int32_t& den) const {
    num = ratioNum;
    den = ratioDen;
}

// Drops the fraction between levels, using the denominator setScale kept from before it
// interpolated. The drawing ratio and the level are not changed here.
void MapViewport::snapToLevel() {
    scale = static_cast<float>(level);
    lengthDen = levelDen;
}

// --- Setters ---------------------------------------------------------------------------------

void MapViewport::setScale(const Point& size, const os::UnitPreferences& units, MapViewportListener* listener,
                           float s) {
    // Ends the timing of a running scale animation. animateTowards also comes through here and
    // sets the start again afterwards.
    scaleAnimStart = 0;
    scale = s;
    std::int32_t whole = static_cast<std::int32_t>(s);
    float fraction = 0;
    // A fractional scale takes the coarser level and a negative fraction: 14.25 becomes level 15
    // with fraction -0.75. Other methods rely on level being scale rounded up.
    if (s != static_cast<float>(whole)) {
        whole += 1;
        fraction = s - static_cast<float>(whole);
    }
    level = static_cast<std::uint32_t>(whole);
    // A copy is clamped, so level itself can lie beyond the table. Readers of level must check it,
    // as scaleLabel and currentLevelZoom do.
    std::uint32_t clamped = level;
    const std::int32_t unitSystem = unitSystemOf(units);
    levelRatio(clamped, ratioNum, ratioDen, unitSystem, density);
    levelDen = ratioDen;
    if (fraction != 0 && clamped > 0) {
        std::uint32_t finer = clamped - 1;
        std::int32_t finerNum = 0;
        std::int32_t finerDen = ratioDen;
        levelRatio(finer, finerNum, finerDen, unitSystem, density);
        // Neighbouring rows can have different numerators, so the finer denominator is first
        // brought to this row's numerator. At scale 14.25 in metric the default bars are 5 km and
        // 3 km, and 5 + (5 - 3) * -0.75 gives 3.5 km, a quarter of the way from level 14 to 15.
        const std::int64_t m = finerNum != 0 ? std::int64_t{finerDen} * ratioNum / finerNum : ratioDen;
        ratioDen += os::floatToInt(static_cast<float>(ratioDen - m) * fraction);
    }
    // Taken before the globe factor is applied below, so lengthDen stays free of pi.
    lengthDen = ratioDen;
    if (!ProjectionMode::isMercator()) {
        // A change of level can switch between flat and globe in the kGlobeZoomedOut mode, so the
        // terms that depend on the longitude are derived again here and not just in setCenter.
        if (isGlobe()) {
            center.x = wrapped(center.x);
            os::fixedSinCos(-center.x, globeSin, globeCos);
            ratioDen = globeRatio(ratioDen);
        } else {
            projectedCenter.x = static_cast<std::int32_t>(std::int64_t{center.x} * latCos / 0x8000);
        }
    }
    unitsPerPixelHi = ratioNum != 0 ? (ratioDen / ratioNum) >> 15 : 0;
    // The order matters: updatePerspective reads the ratio and anchor.y, so both must be final
    // before it runs.
    updateAnchor();
    updatePerspective(size);
    if (listener != nullptr) listener->scaleChanged(whole);
}

void MapViewport::setDensity(std::int32_t d, const Point& size, const os::UnitPreferences& units) {
    density = d;
    // Here level itself is passed and so is pulled back to the last row if it lies beyond it,
    // unlike in setScale.
    levelRatio(level, ratioNum, ratioDen, unitSystemOf(units), density);
    if (isGlobe()) ratioDen = globeRatio(ratioDen);
    unitsPerPixelHi = ratioNum != 0 ? (ratioDen / ratioNum) >> 15 : 0;
    updatePerspective(size);
}

void MapViewport::setCenter(MapViewportListener* listener, const Point& p) {
    std::int32_t x = wrapped(p.x);
    std::int32_t y = wrapped(p.y);
    // The flat projection has a smaller latitude range than the wrapped one, so the centre is held
    // inside it before the sine and cosine are taken.
    if (isFlatProjection()) y = std::clamp(y, -kFlatLatitudeLimit, kFlatLatitudeLimit);
    if (ProjectionMode::isMercator()) x = std::clamp(x, -kQuarterTurn, kQuarterTurn);
    center = Point{x, y};
    if (ProjectionMode::isMercator()) {
        // Stands for latitude zero, with 0x8000 as 1.0, so that code scaling by latCos leaves
        // Mercator longitudes unchanged.
        latSin = 0;
        latCos = 0x8000;
        projectedCenter = Point{x, mercatorY(y)};
    } else {
        os::fixedSinCos(y, latSin, latCos);
        if (isGlobe()) {
            // The globe is turned by the negative longitude, and its projected centre remains a
            // pair of angles.
            os::fixedSinCos(-x, globeSin, globeCos);
            projectedCenter = Point{x, y};
        } else {
            // Longitudes shrink with the cosine of the latitude: at 60 degrees latCos is about
            // 0x4000 and x is halved. The product needs 64 bits.
            projectedCenter = Point{static_cast<std::int32_t>(std::int64_t{x} * latCos / 0x8000), y};
        }
    }
    if (listener != nullptr) listener->centerChanged(x, y);
}

void MapViewport::setScreenRect(const Point& size, std::int32_t anchorMode) {
    screenSize = size;
    centerAnchorY = size.y / 2;
    centerAnchorX = size.x / 2;
    std::int32_t x = centerAnchorX;
    std::int32_t y = centerAnchorY;
    // Modes 1 and 2 accept the horizontal override, where -1 stands for none. Mode 2 also places
    // the anchor three quarters down, at 600 on a screen 800 high, so that more map shows above
    // it.
    if (anchorMode == 1 || anchorMode == 2) {
        if (anchorOverrideX != -1) x = anchorOverrideX;
        if (anchorMode == 2) y = size.y * 3 / 4;
    }
    // Must be set here, because updateAnchor returns without writing it when the mode's anchor is
    // the centre.
    anchor = Point{x, y};
    modeAnchorX = x;
    modeAnchorY = y;
    updateAnchor();
    updatePerspective(size);
}

// Adds a margin on all four sides. The anchors move by the same amount, so the map point under
// them keeps its place within the old area.
void MapViewport::growScreen(std::int32_t pixels) {
    screenSize = Point{screenSize.x + 2 * pixels, screenSize.y + 2 * pixels};
    centerAnchorX += pixels;
    centerAnchorY += pixels;
    modeAnchorX += pixels;
    modeAnchorY += pixels;
    anchor = Point{anchor.x + pixels, anchor.y + pixels};
    updatePerspective(screenSize);
}

// Stored for the next setScreenRect, which is where it is read; the current anchor does not move.
void MapViewport::setAnchorOverride(std::int32_t x) { anchorOverrideX = x; }
void MapViewport::clearAnchorOverride() { anchorOverrideX = -1; }
void MapViewport::screenAnchor(Point& out) const { out = anchor; }

// Moves the anchor from the mode's place to the centre over one level. With shift level 14, a mode
// row of 600 and a centre row of 400, scale 14.5 gives 500. From scale 15 on the centre is used.
void MapViewport::updateAnchor() {
    if (modeAnchorX == centerAnchorX && modeAnchorY == centerAnchorY) return;
    const std::uint32_t shift = anchorShiftLevel();
    if (level < shift) {
        anchor = Point{modeAnchorX, modeAnchorY};
        return;
    }
    const float s = static_cast<float>(shift);
    if (scale >= s + 1) {
        anchor = Point{centerAnchorX, centerAnchorY};
        return;
    }
    anchor = Point{modeAnchorX, modeAnchorY};
    if (scale > s) {
        const float f = scale - s;
        anchor.x = static_cast<std::int32_t>(static_cast<float>(modeAnchorX) +
                                             static_cast<float>(centerAnchorX - modeAnchorX) * f);
        anchor.y = static_cast<std::int32_t>(static_cast<float>(modeAnchorY) +
                                             static_cast<float>(centerAnchorY - modeAnchorY) * f);
    }
}

void MapViewport::setRotation(std::int32_t degrees) {
    // The remainder keeps the sign of its operand, so a negative one is raised by 360 and the
    // stored angle lies in 0 to 359. The sine and cosine below are in 1024ths.
    rotation = degrees % 360;
    if (rotation < 0) rotation += 360;
    const float radians = static_cast<float>(rotation) * 0.017453292f;
    rotationCos = os::floatToInt(os::fastCos(radians) * 1024.0f + 0.5f);
    rotationSin = os::floatToInt(os::fastSin(radians) * 1024.0f + 0.5f);
}

void MapViewport::setTilt(const Point& size, std::int32_t degrees) {
    if (degrees == topDownTilt()) {
        set3D(size, false);
        return;
    }
    // As unsigned, a negative angle becomes very large, so one range test rejects it too. Accepted
    // tilts are 10 to 89.
    const auto t = static_cast<std::uint32_t>(degrees);
    if (t < 10 || t >= 90) return;
    // Nothing to do if this tilt is already asked for and the view is tilted. If the level has
    // forced the view flat, the call goes on and works the tilt out again.
    if (degrees == tiltAsked && tiltInUse != topDownTilt()) return;
    if (ratioNum == 0) return;
    tiltAsked = degrees;
    // set3D takes the tilt from last3DTilt, so this must be stored before the call or the previous
    // tilt would come back.
    last3DTilt = degrees;
    set3D(size, true);
}

void MapViewport::set3D(const Point& size, bool on) {
    if (on) {
        if (last3DTilt == topDownTilt()) last3DTilt = 25;
        tiltAsked = last3DTilt;
    } else {
        // Without this return, a second switch to flat would overwrite the remembered tilt with
        // the top-down one, and switching back on could not restore it.
        if (tiltAsked == topDownTilt()) return;
        last3DTilt = tiltAsked;
        tiltAsked = topDownTilt();
    }
    updatePerspective(size);
}

void MapViewport::setPerspectivePercent(std::int32_t percent, const Point& size) {
    if (percent == perspectivePercent) return;
    perspectivePercent = std::clamp(percent, 0, 100);
    updatePerspective(size);
}

void MapViewport::resetPerspectivePercent(const Point& size) { setPerspectivePercent(100, size); }

// Derives the terms of the tilted view from scale, level, ratio, anchor and screen height, so
// setters that change one of these end with a call to it. When flat it returns early and leaves
// the other terms at their old values, which must then not be used; skyLine checks for this.
void MapViewport::updatePerspective(const Point& size) {
    if (tiltAsked == topDownTilt()) {
        tiltInUse = topDownTilt();
        tiltInUseF = static_cast<float>(topDownTilt());
        return;
    }
    const float f = scale - static_cast<float>(level);
    if (f == 0) {
        // The tilt asked for is raised to what the level allows: 25 at level 8 becomes 50.
        // tiltAsked is kept, so the lower tilt returns when the view zooms in.
        tiltInUse = std::max(tiltAsked, kTiltLimits[tiltRowFor(tiltAsked, level)].tilt);
        tiltInUseF = static_cast<float>(tiltInUse);
    } else {
        tiltInUseF = interpolatedTilt(tiltAsked, level, f);
        tiltInUse = os::floatToInt(tiltInUseF + 0.5f);
    }
    if (tiltInUse == topDownTilt()) return;

    const std::int32_t tu = os::floatToInt(tiltInUseF * kUnitsPerDegree);
    os::fixedSinCos(tu, tiltSin, tiltCos);
    // The eye is taken to be 1.1 screen heights from the screen. With a height of 800 and a tilt
    // of 25 degrees, e is 880, the horizon lies 410 pixels above the anchor and cameraDistPx is
    // 970.
    const std::int32_t e = size.y * 11 / 10;
    // Zero divisors are replaced by 1, so a vertical angle or an unset ratio gives extreme values
    // in place of a division by zero.
    const std::int32_t cosine = tiltCos != 0 ? tiltCos : 1;
    const std::int32_t num = ratioNum != 0 ? ratioNum : 1;
    horizonPx = static_cast<std::int32_t>(std::int64_t{tiltSin} * e / cosine);
    horizonDist = static_cast<std::int32_t>(std::int64_t{horizonPx} * ratioDen / num);
    cameraDistPx = static_cast<std::int32_t>((std::int64_t{e} << 15) / cosine);
    cameraDist = static_cast<std::int32_t>(std::int64_t{cameraDistPx} * ratioDen / num);
    // The 3D drawing of the tilted view needs the scene; it is made here, the
    // first time a view tilts.
    graphics::GLSceneContext::instance();

    perspectiveAngle =
        perspectivePercent == 100
            ? kDefaultPerspective
            : std::min(kDefaultPerspective,
                       kDefaultPerspective + static_cast<float>(100 - perspectivePercent) * 0.2377778f);
    // A view ray at a given angle below the horizontal meets the screen e * tan(tilt - angle)
    // above the anchor. With e at 880 and a tilt of 25 degrees, the 18 degree row is 108 pixels up
    // and the 7.6 degree row 275.
    const std::int32_t a = anchor.y;
    farRow = a - lengthTimesTan(e, tu - kFarRowAngle);
    skyRow = a - lengthTimesTan(e, tu - os::floatToInt(perspectiveAngle * kUnitsPerDegree));
    fitTopRow = a - lengthTimesTan(e, tu - kFitTopAngle);
    row18 = a - lengthTimesTan(e, tu - kRow18Angle);

    // Turns the height of the far row into a distance on the ground, which grows without bound
    // towards the horizon; hence the test before the division and the clamp to about half a turn.
    // In the example above, 275 * 970 / (410 - 275) is about 1976 pixels' worth of map units.
    std::int64_t v = std::int64_t{a - farRow} * ratioDen / num;
    if (v != horizonDist) v = v * cameraDist / (horizonDist - v);
    farLimit = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -0x40000000, 0x3FFFFFFF));

    // Reduces both from 32768ths to 1024ths, the scale of the rotation terms. This has to come
    // last, as the divisions above need the full precision.
    tiltCos >>= 5;
    tiltSin >>= 5;
}

// --- Tilt queries -------------------------------------------------------------------------

std::int32_t MapViewport::tiltRowFor(std::int32_t tilt, std::uint32_t lvl) {
    // Finds the row nearest to the tilt, then moves up until the row allows the level. A tilt of
    // 25 starts at the last row and at level 3 ends at the 25 degree row for level 3. A level
    // beyond every limit ends at row 0.
    std::int32_t row = 0;
    if (tilt >= 90) {
        row = 0;
    } else if (tilt <= 25) {
        row = static_cast<std::int32_t>(kTiltRows) - 1;
    } else {
        for (std::int32_t r = 1; r < static_cast<std::int32_t>(kTiltRows); ++r) {
            if (kTiltLimits[r].tilt == tilt) {
                row = r;
                break;
            }
            if (kTiltLimits[r].tilt < tilt) {
                // Ties go to the steeper row.
                row = tilt - kTiltLimits[r].tilt >= kTiltLimits[r - 1].tilt - tilt ? r - 1 : r;
                break;
            }
        }
    }
    while (row >= 1 && std::int64_t{kTiltLimits[row].highestLevel} < std::int64_t{lvl}) --row;
    return row;
}

// Blends the tilts allowed at this level and at the neighbour on the fraction's side, so the view
// does not jump at a level change. With 25 asked at level 9 and fraction -0.5, 65 and 50 give
// 57.5.
float MapViewport::interpolatedTilt(std::int32_t tilt, std::uint32_t lvl, float fraction) {
    const std::int32_t t1 = std::max(tilt, kTiltLimits[tiltRowFor(tilt, lvl)].tilt);
    const std::uint32_t other = fraction >= 0 ? lvl + 1 : lvl - 1;
    const std::int32_t t2 = std::max(tilt, kTiltLimits[tiltRowFor(tilt, other)].tilt);
    return static_cast<float>(t1 + (t2 - t1) * std::fabs(static_cast<double>(fraction)));
}

bool MapViewport::canLowerTilt() const {
    // The next lower row must allow the current level: at level 8, 65 can be lowered to 50, but 50
    // cannot go to 38, whose limit is 7. On the last row there is just the way down to 25.
    const std::int32_t r = tiltRowFor(tiltInUse, level);
    if (r == static_cast<std::int32_t>(kTiltRows) - 1) return tiltInUse > 25;
    return std::int64_t{kTiltLimits[r + 1].highestLevel} >= std::int64_t{level};
}

bool MapViewport::canRaiseTilt() const {
    const std::int32_t r = tiltRowFor(tiltInUse, level);
    if (r == 0) return tiltInUse < topDownTilt();
    return std::int64_t{kTiltLimits[r - 1].highestLevel} >= std::int64_t{level};
}

// skyRow keeps its last tilted value while the view is flat, so 0, the top of the screen, is
// returned then.
std::int32_t MapViewport::skyLine() const { return tiltInUse != topDownTilt() ? skyRow : 0; }

std::int32_t MapViewport::lengthTimesTan(std::int32_t length, std::int32_t angle) {
    std::int32_t s = 0;
    std::int32_t c = 0;
    os::fixedSinCos(angle, s, c);
    // The tangent has no value at a right angle, so the result saturates with the sign of the
    // sine. Close to it the quotient is clamped to 32 bits.
    if (c == 0) return s >= 0 ? 0x7FFFFFFF : -0x7FFFFFFF;
    return clampToInt32(std::int64_t{length} * s / c);
}

// --- Scale bar --------------------------------------------------------------------------------

void MapViewport::formatScaleValue(char16_t* buffer, float value) {
    const auto whole = static_cast<std::int32_t>(value);
    char16_t* out = buffer;
    writeNumber(out, whole);
    // Whole values have no decimal point; others get one digit from the remainder times ten, so
    // 120 stays 120 and 2.5 is written with its 5.
    if (value != static_cast<float>(whole)) {
        *out++ = u'.';
        writeNumber(out, os::floatToInt((value - static_cast<float>(whole)) * 10.0f));
    }
    *out = 0;
}

void MapViewport::scaleLabel(std::uint32_t lvl, const os::UnitPreferences& units, char16_t* buffer,
                             bool noSpace) {
    // Terminated first, so that a rejected level or unit system leaves an empty string and not old
    // text.
    buffer[0] = 0;
    const std::int32_t system = unitSystemOf(units);
    // A level beyond the table has no bar value: nothing is written rather
    // than a row past the table's end read.
    if (system < 0 || system > 2 || lvl >= scaleTableSize()) return;
    const ScaleLevel& row = scaleTable()[lvl];
    formatScaleValue(buffer, system == 0 ? row.metricValue : row.imperialValue);
    char16_t* out = buffer;
    while (*out != 0) ++out;
    if (!noSpace) *out++ = u' ';
    const bool mercator = ProjectionMode::isMercator();
    const char16_t* unit = nullptr;
    if (system == 0) {
        // These limits must match the tables: the default rows turn to kilometres at level 12 and
        // to miles at level 9, the Mercator rows to kilometres at 9 and to miles at 10. Changing
        // the unit of a table row means changing them too.
        unit = lvl > (mercator ? 8u : 11u) ? u"km" : u"m";
    } else {
        const bool large = lvl > (mercator ? 9u : 8u);
        unit = large ? (system == 1 ? u"nm" : u"mi") : u"ft";
    }
    const os::String translated = os::tr(unit);
    // The translated unit is cut at 20 characters. The buffer must hold the number, the space,
    // these 20 and the terminator.
    writeText(out, translated.c_str(), 20);
    *out = 0;
}

std::int32_t MapViewport::scaleBar(const os::UnitPreferences& units, char16_t* buffer) const {
    scaleLabel(level, units, buffer, false);
    return scaleBarLength();
}

// The bar has a fixed length and its value changes with the level. The 40 is the same one that
// unitsIn builds into the denominators, so the two must change together.
std::int32_t MapViewport::scaleBarLength() const { return density * 40; }

// --- Comparison and animation ----------------------------------------------------------------

std::int32_t MapViewport::rotationDelta(std::int32_t a, std::int32_t b) {
    a %= 360;
    if (a < 0) a += 360;
    b %= 360;
    if (b < 0) b += 360;
    // The difference is folded to the shorter way round: from 350 to 10 it is -340, which becomes
    // 20. For opposite directions the sign is kept, so 0 to 180 gives 180 and 180 to 0 gives -180.
    std::int32_t d = b - a;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

bool MapViewport::rotationDiffers(std::int32_t angle) const {
    return std::abs(rotationDelta(rotation, angle)) > 0;
}

bool MapViewport::scaleDiffers(float s) const { return std::fabs(static_cast<double>(scale - s)) > 0; }

// Compares centre, scale and rotation; a difference in tilt, anchor or density does not count.
bool MapViewport::differs(const MapViewport& other) const {
    return !(center == other.center && !scaleDiffers(other.scale) &&
             rotationDelta(rotation, other.rotation) == 0);
}

void MapViewport::animateTowards(const MapViewport& target, const Point& size,
                                 const os::UnitPreferences& units, bool animateScale) {
    // The anchor is copied before the calls below, because the perspective terms they derive
    // depend on it.
    if (!(target.anchor == anchor)) {
        anchor = target.anchor;
        centerAnchorY = target.centerAnchorY;
        modeAnchorY = target.modeAnchorY;
        centerAnchorX = target.centerAnchorX;
        modeAnchorX = target.modeAnchorX;
        anchorOverrideX = target.anchorOverrideX;
    }
    setPerspectivePercent(target.perspectivePercent, size);
    holderFlag = target.holderFlag;
    // Centre and tilt jump to the target at once, while rotation and scale advance by the time
    // passed, so the method has to be called repeatedly until they arrive. No listener is told of
    // these steps.
    setCenter(nullptr, target.center);
    setTilt(size, target.tiltAsked);

    const std::uint32_t now = os::getTickCount();
    const std::int32_t d = rotationDelta(rotation, target.rotation);
    if (d != 0) {
        if (rotationAnimStart == 0 || rotationAnimTarget != target.rotation) {
            // Degrees per second, fixed when a turn starts or its target changes: a turn of 20
            // degrees runs at 20 and takes about a second, one of 90 runs at 45 and takes about
            // two.
            rotationAnimSpeed = std::clamp(std::abs(d), 3, 45);
            rotationAnimTarget = target.rotation;
        }
        if (rotationAnimStart == 0) rotationAnimStart = now;
        std::uint32_t step =
            (static_cast<std::uint32_t>(rotationAnimSpeed) * (now - rotationAnimStart) + 500u) / 1000u;
        if (step != 0) {
            // Capped at the angle left, so the turn cannot overshoot and swing back.
            step = std::min(step, static_cast<std::uint32_t>(std::abs(d)));
            const std::int32_t signedStep =
                d < 0 ? -static_cast<std::int32_t>(step) : static_cast<std::int32_t>(step);
            setRotation(rotation + signedStep);
            // Zero marks that no turn is running; otherwise the next step is timed from now.
            rotationAnimStart = rotationDelta(rotation, target.rotation) == 0 ? 0 : now;
        }
    }

    if (!scaleDiffers(target.scale)) return;
    if (scaleAnimStart == 0) scaleAnimStart = now;
    float next = target.scale;
    if (animateScale) {
        const float gap = target.scale - scale;
        // The speed eases out near the target and approaches two levels per second far from it.
        // With a gap of 0.5, r is 1 - 0.5^4 = 0.9375, and 16 ms move the scale by 0.03.
        const float h = std::min(std::fabs(gap), 0.95f);
        const float rest = 1.0f - h;
        const float r = 1.0f - rest * rest * rest * rest;
        const auto t = static_cast<float>(r * static_cast<float>(now - scaleAnimStart) * 2.0 * 0.001);
        // When less than about 0.01 would remain, next keeps the exact target value. scaleDiffers
        // compares exactly, so the animation could not end otherwise.
        if (std::fabs(gap) - std::fabs(t) > 0.01f) next = gap < 0 ? scale - t : scale + t;
    }
    setScale(size, units, nullptr, next);
    // setScale has just cleared the start time, so it is set again while there is still some way
    // to go, and the next step measures from this one.
    if (scaleDiffers(target.scale)) scaleAnimStart = now;
}

void MapViewport::notifyMainCenter(MapViewportListener* listener) {
    if (listener != nullptr) listener->centerChanged(gMainView.center.x, gMainView.center.y);
}

}  // namespace render
