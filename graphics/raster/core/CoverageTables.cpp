/*
 * Supplies antialiased line walks with their distance increments and with coverage by distance. A
 * stepper gets its increments from init, through the shared reciprocal length table, and its
 * coverage table from select, through a cache with one slot per width. The two calls write
 * different fields, so either may come first. Coverage is the share of a small disc, centred on
 * the pixel, that lies inside the line; softness sets the radius of the disc. The floating-point
 * work is done while tables are built, and afterwards a coverage query is a shift and a lookup.
 */
#include "graphics/raster/core/CoverageTables.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace graphics {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Widths beyond this get no table: the extent, n << shift, would leave
// 32 bits (and the walks would run across thousands of pixels per step).
constexpr std::int32_t kMaxWidth = 16384;

// 65536 / sqrt(1 + m * m) as the table has always held it: the root in
// double precision, scaled in single precision, rounded half up.
std::uint32_t reciprocalEntry(double rootArgument) {
    const float root = static_cast<float>(std::sqrt(rootArgument));
    const float scaled = root * 65536.0f;
    return static_cast<std::uint32_t>(static_cast<double>(scaled) + 0.5);
}

// Here n must not exceed 1024, because entries holds 1025 values. For 1024, g is 10, the shift is
// 6 and the full slope 65536 lands on entry 65536 >> 6 = 1024, the last one.
void buildReciprocal(ReciprocalLengthTable& t, std::int32_t n) {
    // Adding 0.999 before truncation rounds up to the next power of two and absorbs a logarithm
    // that comes out a hair under 10.
    const std::int32_t g =
        static_cast<std::int32_t>(std::log(static_cast<double>(n)) / std::log(2.0) + 0.999);
    const std::int32_t size = (1 << g) + 1;
    t.shift = 16 - g;
    const double step = 1.0 / static_cast<double>(1 << g);
    std::int32_t i = 0;
    for (double m = 0.0; m < 1.0 && i < size - 1; m += step, ++i)
        t.entries[i] = reciprocalEntry(1.0 / (1.0 + m * m));
    // Slope 1 gets its entry outside the loop: 1 / (1 + 1) = 0.5, which gives 46341.
    t.entries[i] = reciprocalEntry(0.5);
}

// The share of a disc of radius r beyond a chord at signed distance x from
// its middle.
double segment(double x, double r) {
    // These two exits also keep the square root and the arcsine within their domains.
    if (x >= r) return 0.0;
    if (x <= -r) return 1.0;
    return 0.5 - x * std::sqrt(r * r - x * x) / (kPi * r * r) - std::asin(x / r) / kPi;
}

// Rounds to the nearest of 0..255, so a share of 0.5 becomes 128; small rounding errors outside
// 0..1 are clamped.
std::uint32_t toCoverage(double share) {
    const double scaled = static_cast<double>(static_cast<float>(share)) * 255.0 + 0.5;
    if (scaled <= 0.0) return 0;
    if (scaled >= 255.0) return 255;
    return static_cast<std::uint32_t>(scaled);
}

// The owner of the cache's tables; frees them at exit.
struct TableSlots {
    os::Vector<CoverageTable*> slots;

    TableSlots() {
        if (slots.reserve(2)) {
            slots.pushBack(nullptr);
            slots.pushBack(nullptr);
        }
    }
    ~TableSlots() {
        for (std::uint32_t i = 0; i < slots.size(); ++i) delete slots[i];
    }
    // The slots own their tables, and a copy would delete them a second time.
    TableSlots(const TableSlots&) = delete;
    TableSlots& operator=(const TableSlots&) = delete;
};

}  // namespace

const ReciprocalLengthTable& ReciprocalLengthTable::instance() {
    static const ReciprocalLengthTable table = [] {
        ReciprocalLengthTable t{};
        buildReciprocal(t, 1024);
        return t;
    }();
    return table;
}

bool CoverageTable::build(std::int32_t width, std::int32_t softnessIn) {
    if (width <= 0) width = 1;
    if (width > kMaxWidth) return false;
    const std::int32_t b = softnessIn == -1 ? 5 : softnessIn;
    const float h = static_cast<float>(width) * 0.5f;
    // Disc radius in pixels: 0.75 for softness 5 and 0.5 for softness 0.
    const float rf = (static_cast<float>(b) * 0.5f + 5.0f) * 0.1f;
    // A softness of -10 or less would leave no disc to measure with.
    if (!(rf > 0.0f) || rf > 16384.0f) return false;
    const float sf = rf + h;

    const std::int32_t resolutionBits = static_cast<std::int32_t>(std::log2(128.0) + 0.99);
    // Picks a shift that gives 64 to 127 steps once the reach sf is 1 or more. Width 1 with
    // softness 5 has sf = 1.25, so the shift is 0 - 7 + 17 = 10 and n = 81920 >> 10 = 80.
    const std::int32_t newShift =
        static_cast<std::int32_t>(std::log2(static_cast<double>(sf))) - resolutionBits + 17;
    const std::int64_t scaled = std::llround(static_cast<double>(sf) * 65536.0);
    const std::int32_t n = static_cast<std::int32_t>(scaled >> newShift);
    if (n <= 0) return false;

    // Filled apart from the members and moved in at the end, so a failed build leaves the old
    // table intact.
    os::Vector<std::uint32_t> values;
    if (!values.resize(static_cast<std::uint32_t>(n) + 2)) return false;
    for (std::uint32_t i = 0; i < values.size(); ++i) values[i] = 0;

    const double r = rf;
    const double hd = h;
    const double s = sf;
    const double step = s / n;
    // The last two entries stay 0 whatever the rounding of the distances.
    const std::int32_t last = n;
    // The loops share k: each one resumes at the distance where the previous one stopped.
    std::int32_t k = 0;
    auto v = [&] { return k * step; };
    if (r <= hd) {
        for (; k < last && v() < hd - r; ++k) values[k] = 255;
    } else {
        // The disc is wider than half the line, so near the middle it sticks out on both sides and
        // both outer parts are subtracted.
        const double o = std::fmin(r - hd, hd);
        for (; k < last && v() < o; ++k)
            values[k] = toCoverage(1.0 - segment(hd - v(), r) - segment(hd + v(), r));
        for (; k < last && v() < r - hd; ++k)
            values[k] = toCoverage(segment(v() - hd, r) - segment(v() + hd, r));
    }
    // From here the disc crosses the near edge only; its centre is inside the line in this loop
    // and outside in the next, and on the edge the coverage is 128.
    for (; k < last && v() < hd; ++k) values[k] = toCoverage(1.0 - segment(hd - v(), r));
    for (; k < last && v() < r + hd; ++k) values[k] = toCoverage(segment(v() - hd, r));

    entries = std::move(values);
    shift = newShift;
    count = n + 2;
    extent = n << newShift;
    softness = b;
    return true;
}

const CoverageTable* CoverageTableCache::get(std::int32_t width, std::int32_t& softness) {
    static TableSlots cache;
    if (width < 0 || width > kMaxWidth) return nullptr;
    if (width == 0) width = 1;
    os::Vector<CoverageTable*>& slots = cache.slots;
    const std::uint32_t slot = static_cast<std::uint32_t>(width - 1);
    if (slots.size() <= slot) {
        const std::uint32_t old = slots.size();
        if (!slots.resize(slot + 1)) return nullptr;
        // Null marks a width without a table, and the destructor may delete it harmlessly.
        for (std::uint32_t i = old; i < slots.size(); ++i) slots[i] = nullptr;
    }
    // Taken after the resize, which may move the slots. The tables are allocated singly, so
    // pointers to them survive that growth.
    CoverageTable*& table = slots[slot];
    if (table != nullptr) {
        if (softness == -1) {
            softness = table->softness;
            return table;
        }
        if (table->softness == softness) return table;
    }
    auto* built = new CoverageTable;
    if (!built->build(width, softness)) {
        delete built;
        return nullptr;
    }
    // Replaced only after the new build succeeded. Pointers handed out earlier for this width end
    // here, so a stepper holding one has to be selected again.
    delete table;
    table = built;
    if (softness == -1) softness = built->softness;
    return table;
}

void EdgeStepper::init(std::int32_t a, std::int32_t b, std::int32_t major, std::int32_t minor) {
    acrossDx = a;
    acrossDy = b;
    distance = 0;
    std::int64_t slope = 0;
    // Widened to 64 bits because minor * 65536 overflows 32 bits from 32768 on.
    if (major != 0) slope = (static_cast<std::int64_t>(minor) * 65536) / major;
    if (slope < 0) slope = 0;
    if (slope > 65536) slope = 65536;
    const std::uint32_t c = ReciprocalLengthTable::instance().forSlope(static_cast<std::int32_t>(slope));
    across = static_cast<std::int32_t>(c);
    // Slope times cosine is the sine. With major 4 and minor 3 the slope is 49152, across is
    // 52429, along is 39321 and diagonal is -13108.
    along = static_cast<std::int32_t>((slope * static_cast<std::int64_t>(c)) >> 16);
    diagonal = along - across;
}

namespace FixedPointTables {

EdgeStepper& select(EdgeStepper& stepper, std::int32_t width, std::int32_t softness) {
    // Softness is a copy here, so the value that get writes back for -1 does not reach the caller.
    const CoverageTable* table = CoverageTableCache::get(width, softness);
    stepper.table = table;
    stepper.limit = table ? table->extent : 0;
    return stepper;
}

}  // namespace FixedPointTables

}  // namespace graphics
