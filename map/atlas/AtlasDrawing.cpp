// The atlas's drawing: which of its maps a frame draws, in which order, and
// which maps add nothing because better ones already cover the screen.  The
// choice is made on a coarse grid of screen cells: each candidate paints its
// coverage into the grid with its cell code, and a map of a worse priority
// stays only where it adds enough cells.
#include "map/atlas/AtlasDrawing.h"

#include <algorithm>
#include <cstring>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Clippers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/indexes/ObjectSelection.h"
#include "map/formats/objects/MapObject.h"

namespace map {

namespace {

// A cell code: priority | detail << 8 | map number << 16.
constexpr std::uint32_t kEmptyCode = 0xFFFF7F7Fu;
// An empty cell's code decodes to priority 127, detail 127 and map 0xFFFF. Real distances stay at
// 126 or below, so an empty cell compares as worse than every map.
constexpr std::int32_t kNone = AtlasDrawRecord::kNone;
// Views at least this fine may draw routing maps as detail maps.
constexpr std::int32_t kFineLevel = 25;
constexpr std::int32_t kFineScaleLevel = 6;

// Priority and detail are signed, so both are cut to a byte before they are shifted; without the
// masks the sign bits of a negative detail would run over the map number. Priority 2, detail -4
// and map 5 give 0x0005FC02. The map number keeps 16 bits, so codes tell maps apart only below
// 65536.
std::uint32_t cellCode(std::int32_t priority, std::int32_t detail, std::uint32_t n) {
    return (static_cast<std::uint32_t>(priority) & 0xFF) |
           ((static_cast<std::uint32_t>(detail) & 0xFF) << 8) | ((n & 0xFFFF) << 16);
}
// The cast through int8_t brings the sign back: the byte 0xFC reads as -4, not 252. Comparisons of
// distances depend on that.
std::int32_t codePriority(std::uint32_t code) { return static_cast<std::int8_t>(code & 0xFF); }
std::int32_t codeDetail(std::uint32_t code) { return static_cast<std::int8_t>((code >> 8) & 0xFF); }
std::uint32_t codeMap(std::uint32_t code) { return code >> 16; }

// Twice a level difference, as a draw record holds it: 127 and above mean
// none, and the record's byte cannot go below -128.
std::int32_t levelDistance(std::int32_t difference) {
    // A difference of 63 gives 126, the largest real distance; 64 would give 128, which a signed
    // byte cannot hold. On the other side -63 gives -126, and everything from -64 down becomes
    // -128.
    if (difference >= 64) return kNone;
    if (difference <= -64) return -128;
    return 2 * difference;
}

// The row is read as one 32-bit word per cell, which holds only for grids made with the Argb32
// format, as the three in selectMaps are. y is not checked here.
std::uint32_t* cellRow(graphics::Painter& grid, std::int32_t y) {
    return reinterpret_cast<std::uint32_t*>(grid.target->row(y));
}

// Sizes are taken from the source alone, so the target must be at least as wide and as high. The
// grids of a frame meet this because they are created together with the same columns and rows.
void copyCells(const graphics::Painter& from, graphics::Painter& to) {
    for (std::int32_t y = 0; y < from.height(); ++y)
        std::memcpy(to.target->row(y), from.target->row(y), static_cast<std::size_t>(from.width()) * 4);
}

// The sums are formed in 64 bits because two large coordinates of one sign can pass the 32-bit
// range: 2000000000 and 2100000000 add up to 4100000000, while their middle, 2050000000, fits
// again.
os::Point middleOf(const os::Rect& r) {
    return os::Point{static_cast<std::int32_t>((std::int64_t{r.x0} + r.x1) / 2),
                     static_cast<std::int32_t>((std::int64_t{r.y0} + r.y1) / 2)};
}

// Squared distance from the point to the nearest point of the rectangle.
std::int64_t squaredDistance(const os::Rect& r, const os::Point& p) {
    // An axis on which the point lies within the rectangle adds nothing, so a point inside has
    // distance 0. For a rectangle of x 10..20 and y 0..5, the point (23, 9) gives 3 and 4, and so
    // 25.
    const std::int64_t dx = p.x < r.x0 ? std::int64_t{r.x0} - p.x : p.x > r.x1 ? std::int64_t{p.x} - r.x1 : 0;
    const std::int64_t dy = p.y < r.y0 ? std::int64_t{r.y0} - p.y : p.y > r.y1 ? std::int64_t{p.y} - r.y1 : 0;
    // Each difference is below 2^32: the sum of squares may pass 2^63 only
    // for rectangles across the whole plane, which are then equally far.
    const std::uint64_t s = static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy);
    return s > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(s);
}

// Only the existence of a first range matters; its limits are read and dropped. A selection that
// is neither "all" nor has a range asks for nothing.
bool selectionHasTypes(ObjectSelection& selection) {
    ObjectKey low, high;
    return selection.isAll() || selection.firstRange(low, high);
}

bool isRouting(const AtlasMapState& state) { return (state.mapFlags & AtlasMapState::kRoutingMap) != 0; }
// Maps with this flag get no priority in selectMaps, so they can reach the screen only as detail
// maps: they must be routing maps and the view must be fine.
bool stateFlag1(const AtlasMapState& state) { return (state.mapFlags & AtlasMapState::kEntryFlag1) != 0; }

}  // namespace

// --- the index's outlines ------------------------------------------------------------

IndexOutlineRings::IndexOutlineRings(os::InputStream& stream, const AtlasMapState& state) {
    const AtlasOutlineRef& o = state.outline;
    // A refused outline returns before the bit reader exists, and nextRing tests ringsLeft_ before
    // it touches the reader. Coordinate widths above 32 would not fit the 32-bit values read, and
    // a precision above 31 would make the unsigned shift below wrap round.
    if (o.position == 0 || o.ringCount == 0 || o.ringWidth > kMaxCountWidth || o.xWidth > 32 ||
        o.yWidth > 32 || state.precision > 31)
        return;
    const std::uint64_t size = stream.size();
    // This must come before the subtraction below, which is unsigned and would wrap to a huge bit
    // budget for a position past the end.
    if (o.position >= size) return;
    bits_.emplace(os::BitReader::BitReaderAt(stream, o.position, 0));
    // The budget runs to the end of the whole index, not to the end of this outline: an index of
    // 1000 bytes with the outline at 900 leaves 800 bits.
    bitsLeft_ = (size - o.position) * 8;
    ringsLeft_ = o.ringCount;
    baseX_ = o.baseX;
    baseY_ = o.baseY;
    // Stored coordinates carry only the top bits of a map coordinate. A precision of 25 gives a
    // shift of 6, so neighbouring stored values lie 64 map units apart.
    shift_ = 31u - state.precision;
    countWidth_ = o.ringWidth;
    xWidth_ = o.xWidth;
    yWidth_ = o.yWidth;
}

// Every ring and every point takes at least one bit of the index, also with
// widths of 0, so a short index cannot ask for a long walk.
bool IndexOutlineRings::take(std::uint32_t bits) {
    // On a shortfall both counters go to zero, which ends the walk for good: later calls of
    // nextRing and nextPoint return false without reading. For a width of 0 one bit is charged
    // although none is read, so the budget may run out early but never late.
    const std::uint64_t need = std::max<std::uint32_t>(bits, 1);
    if (bitsLeft_ < need) {
        ringsLeft_ = 0;
        pointsLeft_ = 0;
        return false;
    }
    bitsLeft_ -= need;
    return true;
}

// Rings lie one after another in the bit stream with no offsets between them. Points the caller
// left unread must therefore be consumed first, or the next count would be read from the middle of
// a point.
bool IndexOutlineRings::nextRing(std::uint32_t& count) {
    while (pointsLeft_ != 0) {
        os::Point ignored;
        nextPoint(ignored);
    }
    if (ringsLeft_ == 0 || !take(countWidth_)) return false;
    --ringsLeft_;
    count = bits_->read(countWidth_);
    const std::uint64_t pointBits = std::max<std::uint32_t>(1, std::uint32_t{xWidth_} + yWidth_);
    // The count is checked against the bits left before the caller sees it, so a damaged count
    // cannot drive a long loop. With widths of 10 and 12 a point takes 22 bits; 100 points need
    // 2200, and with 2000 left the outline ends here. Later rings are given up too, since their
    // position is unknown.
    if (std::uint64_t{count} * pointBits > bitsLeft_) {
        ringsLeft_ = 0;
        return false;
    }
    pointsLeft_ = count;
    return true;
}

bool IndexOutlineRings::nextPoint(os::Point& out) {
    if (pointsLeft_ == 0 || !take(std::uint32_t{xWidth_} + yWidth_)) return false;
    --pointsLeft_;
    const std::uint32_t x = bits_->read(xWidth_);
    const std::uint32_t y = bits_->read(yWidth_);
    // The addition and the shift are done unsigned, so a negative base or a carry out of the top
    // bit wraps instead of being a signed overflow. A base of 100, a stored 5 and a shift of 6
    // give 105 * 64 = 6720.
    out.x = static_cast<std::int32_t>((static_cast<std::uint32_t>(baseX_) + x) << shift_);
    out.y = static_cast<std::int32_t>((static_cast<std::uint32_t>(baseY_) + y) << shift_);
    return true;
}

// The result says whether there was a ring, not whether it has points: a ring with count 0 returns
// true with an empty vector. Callers test the size themselves, and they can reuse one vector
// because it is cleared first.
bool IndexOutlineRings::readRing(std::vector<os::Point>& out) {
    out.clear();
    std::uint32_t count = 0;
    if (!nextRing(count)) return false;
    os::Point p;
    while (nextPoint(p)) out.push_back(p);
    return true;
}

AtlasOutlineIterator::AtlasOutlineIterator(Atlas& atlas) : atlas_(atlas) {}
AtlasOutlineIterator::~AtlasOutlineIterator() = default;

// Joins the outlines of all routing maps into one sequence of rings. When one map's rings run out,
// the loop moves on to the next; a map without an outline yields no ring and is passed in the same
// way. False means that the last map is done.
bool AtlasOutlineIterator::nextRing() {
    for (;;) {
        if (rings_) {
            std::uint32_t count = 0;
            if (rings_->nextRing(count)) return true;
            rings_.reset();
        }
        // The next routing map with an outline.
        while (next_ < atlas_.mapCount() && !isRouting(atlas_.mapState(next_))) ++next_;
        if (next_ >= atlas_.mapCount()) return false;
        // The number advances before anything that can throw, so a map whose outline fails is not
        // tried again and the loop is sure to end.
        const AtlasMapState& state = atlas_.mapState(next_++);
        try {
            // One stream serves every map, as each IndexOutlineRings starts its own bit reader at
            // its map's position. If the opening fails, stream_ stays empty and the next map tries
            // again.
            if (!stream_) stream_.reset(atlas_.indexSource().openStream(0, 0));
            rings_ = std::make_unique<IndexOutlineRings>(*stream_, state);
        } catch (const os::Exception&) {
            // A map whose outline cannot be read is passed over.
            rings_.reset();
        }
    }
}

// Before the first successful nextRing there is no ring reader, and the answer is simply false.
bool AtlasOutlineIterator::nextPoint(os::Point& out) { return rings_ && rings_->nextPoint(out); }

// The iterator is a plain new, so the caller owns it. It goes on reading this atlas's map states
// and index source while it is used, so the atlas has to outlive it.
GraphTableReader* Atlas::createGraphTableReader() { return new AtlasOutlineIterator(*this); }

// --- the frame's state ---------------------------------------------------------------

struct Atlas::DrawState {
    // One record per map, rebuilt by each selectMaps. drawSelected only reads them, so they must
    // stay unchanged between the two.
    std::vector<AtlasDrawRecord> records;
    // Per map: in the draw list, in the detail list, painted into the
    // detail clip of the current map.
    std::vector<std::uint8_t> listed;
    std::vector<std::uint8_t> detailed;
    std::vector<std::uint8_t> clipping;
    // The maps whose clipping flag is set at the moment. The list lets the flags be cleared one by
    // one without a pass over every map.
    std::vector<std::uint32_t> clipMaps;
    // coverage holds the code of the map that has each cell after the coverage step, detail the
    // same for the detail maps. spare has two uses in turn: coverageStep keeps its saved grid
    // there, and later a 3D drawSelected paints its masks into it, so nothing may be expected to
    // survive in it.
    std::unique_ptr<graphics::Painter> coverage;
    std::unique_ptr<graphics::Painter> detail;
    std::unique_ptr<graphics::Painter> spare;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t cell = 32;
    // The first row of cells that counts. Under a tilted view the rows above it lie over the
    // horizon, and coverage there must not help a map to be chosen.
    std::int32_t firstRow = 0;
    std::int32_t level = 0;
    os::Rect visible;
    bool fine = false;
    // The starting values form an empty range: -129 lies below every value a signed byte can hold,
    // so a maximum of -128 or more proves that a candidate was found.
    std::int32_t minPriority = kNone;
    std::int32_t maxPriority = -129;
    std::int32_t minDetail = kNone;
    std::int32_t maxDetail = -129;
    std::int32_t minDetailMap = -1;
    // Raised when a candidate equals or lowers the minimum or raises the maximum. A second
    // candidate always does one of these, so a value of 1 means exactly one was met. It is no full
    // count: after distances 2 and 8, a map at 4 leaves it at 2.
    std::uint32_t detailCounted = 0;
    // Detail maps were chosen (step 7 left a smallest detail).
    bool hasDetail = false;
    // The scratch of outline painting and clipping.
    std::unique_ptr<os::InputStream> outlineStream;
    // paintOutline and clipPolygons share this scratch, so the points of one ring are gone as soon
    // as the next ring is read or clipped.
    std::vector<os::Point> ring;
    os::Vector<os::Point> clipped;
    PolygonList clip;
};

// DrawState is complete only in this source, so the delete has to be compiled here; elsewhere the
// type is just a declared name.
void Atlas::DrawStateDelete::operator()(DrawState* state) const { delete state; }

Atlas::DrawState& Atlas::drawState() {
    if (!draw_) draw_.reset(new DrawState);
    DrawState& s = *draw_;
    // The per-map arrays are rebuilt only when the number of maps has changed; otherwise the last
    // frame's contents stay, and selectMaps has to clear them. Repeated calls within a frame
    // return the same object, so a reference held by a caller stays good while helpers call this
    // again.
    if (s.records.size() != mapCount_) {
        s.records.assign(mapCount_, AtlasDrawRecord{});
        s.listed.assign(mapCount_, 0);
        s.detailed.assign(mapCount_, 0);
        s.clipping.assign(mapCount_, 0);
        s.clipMaps.reserve(mapCount_);
        lastDrawList_.reserve(mapCount_);
        lastDetailList_.reserve(mapCount_);
    }
    return s;
}

const AtlasDrawRecord& Atlas::drawRecord(std::uint32_t n) const {
    static const AtlasDrawRecord none;
    // Before the first frame, and for a number out of range, the caller gets a shared default
    // record instead of an error.
    return draw_ && n < draw_->records.size() ? draw_->records[n] : none;
}

const graphics::Painter* Atlas::coverageGrid() const { return draw_ ? draw_->coverage.get() : nullptr; }

std::int32_t Atlas::cellSize(MapRenderContextSeam& context) const {
    // A factor of 0 counts as 1, which keeps the cell at 32 pixels and the later divisions by the
    // cell size valid. A factor of 2 gives 64.
    const std::int32_t factor = context.skinCellFactor();
    return 32 * (factor == 0 ? 1 : factor);
}

std::int32_t Atlas::halfCellLength(MapRenderContextSeam& context, std::int32_t cell) const {
    const os::Rect visible = context.viewport().visibleMapRect();
    const os::Point screen = context.screenSize();
    // A result of 0 switches the size test off, since no width is below 0. Otherwise, a visible
    // width of 64000 units on 1000 pixels with cells of 32 gives 2048 units per cell and returns
    // 1024.
    if (screen.x <= 0 || visible.isNull()) return 0;
    const std::int64_t perCell = (std::int64_t{visible.x1} - visible.x0 + 1) * cell / screen.x;
    return static_cast<std::int32_t>(std::min<std::int64_t>(perCell / 2, INT32_MAX));
}

// --- painting into the cells ----------------------------------------------------------

void Atlas::paintCoverage(std::uint32_t n, MapRenderContextSeam& context, std::uint32_t code,
                          std::int32_t firstRow) {
    // Paints with the best shape at hand: the map's own coverage if it can draw one, else its
    // bounds. This may open the map, and a map that cannot be opened leaves the grid untouched, so
    // it fails the tests for cells afterwards.
    if (n >= mapCount_) return;
    Map* map = getMap(n, 0, kAnyMap, kAllSections);
    if (!map) return;
    if (map->drawCoverage(context, code)) return;
    const os::Rect& b = table_.state(n).bounds;
    // When the bounds hold the whole view, no projection is needed and the cells are filled
    // directly. Only this branch honours firstRow; the map's own coverage and the polygon below
    // may also paint rows above it, so callers count from firstRow themselves.
    if (b.containsRect(context.viewport().visibleMapRect())) {
        if (graphics::Painter* grid = context.painter()) {
            grid->fillRect(os::Rect(0, std::max(firstRow, 0), grid->width(), grid->height()), code);
        } else {
            context.fillSurface(code);
        }
        return;
    }
    const os::Point corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    context.fillPolygon(corners, 4, code);
}

void Atlas::paintOutline(std::uint32_t n, MapRenderContextSeam& context, std::uint32_t code) {
    if (n >= mapCount_) return;
    const AtlasMapState& state = table_.state(n);
    // With an outline in the index the map need not be opened at all. Without one it is opened,
    // and its graph table is drawn, or failing that its general coverage.
    if (state.outline.position == 0 || state.outline.ringCount == 0) {
        Map* map = getMap(n, 0, kAnyMap, kAllSections);
        if (!map) return;
        if (map->hasGraphTable()) {
            map->drawGraphTable(context, static_cast<std::int32_t>(code));
            return;
        }
        paintCoverage(n, context, code, 0);
        return;
    }
    DrawState& s = drawState();
    if (!s.outlineStream) s.outlineStream.reset(indexSource().openStream(0, 0));
    const graphics::MapViewportSeam& view = context.viewport();
    const os::Rect visible = view.visibleMapRect();
    IndexOutlineRings rings(*s.outlineStream, state);
    while (rings.readRing(s.ring)) {
        const auto count = static_cast<std::uint32_t>(s.ring.size());
        if (count < 3) continue;
        os::Rect r;
        r.extendPoints(s.ring.data(), count);
        // A ring beyond the 180-degree meridian is cut where it lies.
        const os::Rect clip = view.wrapRectLongitude(visible, middleOf(r).x);
        // A ring wholly inside the view is filled as it is, which saves the clipping. A ring of
        // fewer than 3 points, before or after clipping, has no area and paints nothing.
        if (clip.containsRect(r)) {
            context.fillPolygon(s.ring.data(), count, code);
            continue;
        }
        const std::int32_t kept =
            graphics::clipPolygonToRect(s.ring.data(), static_cast<std::int32_t>(count), clip, s.clipped);
        if (kept >= 3) context.fillPolygon(s.clipped.data(), static_cast<std::uint32_t>(kept), code);
    }
}

// Adds to the list without clearing it, so several maps can be gathered in one list and the caller
// empties it beforehand. Unlike paintOutline this never opens a map: without an outline the bounds
// stand in. A list still empty afterwards means that the map has no part in the rectangle, which
// prepareView relies on.
void Atlas::clipPolygons(MapRenderContextSeam&, std::uint32_t n, const os::Rect& rect, PolygonList& list) {
    if (n >= mapCount_) return;
    const AtlasMapState& state = table_.state(n);
    DrawState& s = drawState();
    const auto keep = [&](const os::Point* points, std::uint32_t count) {
        const std::int32_t kept =
            graphics::clipPolygonToRect(points, static_cast<std::int32_t>(count), rect, s.clipped);
        if (kept > 0) list.emplace_back(s.clipped.data(), s.clipped.data() + kept);
    };
    if (state.outline.position == 0 || state.outline.ringCount == 0) {
        const os::Rect& b = state.bounds;
        if (b.isNull()) return;
        const os::Point corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
        keep(corners, 4);
        return;
    }
    if (!s.outlineStream) s.outlineStream.reset(indexSource().openStream(0, 0));
    IndexOutlineRings rings(*s.outlineStream, state);
    while (rings.readRing(s.ring)) {
        if (s.ring.size() >= 3) keep(s.ring.data(), static_cast<std::uint32_t>(s.ring.size()));
    }
}

// --- selection ---------------------------------------------------------------------

void Atlas::selectMaps(MapRenderContextSeam& context) {
    DrawState& s = drawState();
    const std::uint32_t started = table_.now();
    lastDrawList_.clear();
    lastDetailList_.clear();
    std::fill(s.listed.begin(), s.listed.end(), 0);
    std::fill(s.detailed.begin(), s.detailed.end(), 0);
    s.hasDetail = false;

    // 1. A margin of a cell around the screen lets maps that reach into the
    // screen from just outside it count.
    s.cell = cellSize(context);
    const bool flat = !context.is3D();
    // A map that throws (an index out of date) leaves the frame as it was.
    struct Restore {
        MapRenderContextSeam& context;
        bool flat;
        ~Restore() {
            context.setCellRaster(nullptr, 0);
            if (flat) context.setScreenMargin(0);
        }
    } restore{context, flat};
    // The margin has to be set before the visible rectangle is read, as that rectangle is what the
    // detail maps are clipped to later. Views in 3D get no margin.
    if (flat) context.setScreenMargin(s.cell);
    s.visible = context.viewport().visibleMapRect();
    s.level = context.currentLevelScale();
    releaseAllMaps(AtlasMapTable::kKeep);
    conflicts_->reset();

    // 2.
    const std::int32_t half = halfCellLength(context, s.cell);
    s.fine = s.level >= kFineLevel && context.viewport().scaleLevel() <= kFineScaleLevel &&
             (flat || !context.modelDetail());

    // 3. Candidates.
    s.minPriority = kNone;
    s.maxPriority = -129;
    s.minDetail = kNone;
    s.maxDetail = -129;
    s.minDetailMap = -1;
    s.detailCounted = 0;
    const std::int32_t L = s.level;
    for (std::uint32_t n = 0; n < mapCount_; ++n) {
        AtlasDrawRecord& r = s.records[n];
        // The record is cleared first, so every continue below leaves the map as one that is not
        // drawn, with nothing left from the last frame.
        r = AtlasDrawRecord{};
        const AtlasIndexEntry& entry = entries_[n];
        const AtlasMapState& state = table_.state(n);
        if (entry.entryFlags & 0x40) continue;
        const bool routing = isRouting(state);
        if (stateFlag1(state) && !(s.fine && routing)) continue;
        if (state.mapFlags & AtlasMapState::kEntryFlag5) continue;
        if (!context.isRectVisible(state.bounds)) continue;
        // A map is too small only when both sides are below half a cell; a long, narrow one stays.
        if (state.bounds.width() < half && state.bounds.height() < half) continue;
        // The contest comes after the tests for visibility and size, so a map that fails them
        // cannot push out one that would show. A map admitted here can still lose to a later one;
        // step 4 collects those.
        if (!conflicts_->admit(entry.kindValue, entry.codeValue, n)) continue;
        const std::int32_t A = state.levelA;
        const std::int32_t B = state.levelB;
        if (routing) {
            if (state.precision < kFineLevel) continue;
            // With levels B = 26 and A = 30, level 24 gives 2 * (24 - 26) = -4, level 26 gives 0,
            // level 28 gives none, and level 33 gives 2 * (33 - 30) = 6. Inside the map's own
            // range above B it is no detail map, because it can be drawn with a priority instead.
            const std::int32_t d = L <= B ? levelDistance(L - B) : L <= A ? kNone : levelDistance(L - A);
            r.detail = static_cast<std::int8_t>(d);
            if (d != kNone) {
                bool counted = false;
                if (d <= s.minDetail) {
                    // Only a strictly smaller distance moves the map number, so among equals the
                    // first map is remembered. detailStep uses it when there is a single
                    // candidate.
                    if (d < s.minDetail) s.minDetailMap = static_cast<std::int32_t>(n);
                    s.minDetail = d;
                    counted = true;
                }
                if (d > s.maxDetail) {
                    s.maxDetail = d;
                    counted = true;
                }
                if (counted) ++s.detailCounted;
            }
        } else if (state.mapFlags & AtlasMapState::kEntryFlag2) {
            // Overlays show only what the 3D view asks for.
            ObjectSelection* selection = context.modelTypeSelection();
            if (!selection || !selectionHasTypes(*selection)) continue;
            // Without an object type index nothing can be ruled out in advance, and the overlay
            // stays a candidate.
            if (typeQueries_.hasObjectTypeIndex() &&
                !typeQueries_.mapHasObjectTypes(static_cast<std::uint16_t>(n), *selection))
                continue;
        }
        std::int32_t p = kNone;
        if (!stateFlag1(state)) {
            // 0 is the best priority and means that the view lies within the map's levels. Above A
            // it grows by 2 per level, and the entry flag adds 1 to lose ties: with A = 20 and L =
            // 23 the map gets 6, or 7 with the flag. Below B it gets none. The min catches 64
            // levels, where 128 would not fit the record's byte.
            if (L >= B && L <= A)
                p = 0;
            else if (L > A && L - A < kNone)
                p = std::min<std::int32_t>(2 * (L - A) + ((entry.entryFlags & 0x80) ? 1 : 0), kNone);
        }
        if (p != kNone) {
            s.minPriority = std::min(s.minPriority, p);
            s.maxPriority = std::max(s.maxPriority, p);
        }
        r.priority = static_cast<std::int8_t>(p);
        r.bounds = state.bounds;
        r.stamp = entry.stamp;
        r.overlay = (state.mapFlags & AtlasMapState::kEntryFlag2) ? 1 : 0;
        // This is provisional: coverageStep takes the mark back from every map it does not list.
        r.drawn = p != kNone && !stateFlag1(state) ? 1 : 0;
    }

    // 4.
    for (std::uint32_t lost = 0; conflicts_->nextLost(lost);) {
        if (lost < mapCount_) s.records[lost] = AtlasDrawRecord{};
    }

    // 5. The grid.
    const os::Point screen = context.screenSize();
    if (screen.x > 0 && screen.y > 0) {
        // Rounds up so that a partly filled cell at the edge counts: with cells of 32, 1024 pixels
        // give 32 columns and 1025 give 33.
        const std::int32_t columns = (screen.x - 1) / s.cell + 1;
        const std::int32_t rows = (screen.y - 1) / s.cell + 1;
        const graphics::MapViewportSeam& view = context.viewport();
        // The clamp to rows - 1 leaves at least one row in use even when the horizon lies at or
        // below the lower edge.
        s.firstRow = view.tilt() == graphics::MapViewportSeam::topDownTilt()
                         ? 0
                         : std::clamp(context.horizonOffset() / s.cell, 0, rows - 1);
        // The three grids are replaced together, which keeps their sizes equal for copyCells and
        // for the loops that read two of them side by side.
        if (!s.coverage || columns != s.columns || rows != s.rows) {
            s.coverage = std::make_unique<graphics::Painter>(graphics::Argb32, columns, rows);
            s.detail = std::make_unique<graphics::Painter>(graphics::Argb32, columns, rows);
            s.spare = std::make_unique<graphics::Painter>(graphics::Argb32, columns, rows);
            s.columns = columns;
            s.rows = rows;
        }
        s.coverage->fillRect(os::Rect(0, 0, columns, rows), kEmptyCode);

        // 6 and 7.
        context.setCellRaster(s.coverage.get(), s.cell);
        if (s.minPriority != kNone) coverageStep(context, s.firstRow);
        // The detail step needs at least one map with a priority, and a best detail distance no
        // worse than the worst of those priorities; otherwise detail maps would be coarser than
        // all that is drawn anyway.
        if (s.fine && s.minDetail != kNone && s.maxPriority >= -128 && s.minDetail <= s.maxPriority)
            detailStep(context, s.firstRow);
        context.setCellRaster(nullptr, 0);
    } else {
        for (AtlasDrawRecord& r : s.records) r = AtlasDrawRecord{};
    }
    // A detail-only map that the detail step did not choose is left out.
    for (std::uint32_t n = 0; n < mapCount_; ++n) {
        AtlasDrawRecord& r = s.records[n];
        if (r.detail != kNone && r.priority == kNone && !s.detailed[n]) r.detail = kNone;
    }
    // With no detail map chosen the smallest distance is dropped as well, so drawSelected skips
    // the detail flags and the clipping.
    if (lastDetailList_.empty()) s.minDetail = kNone;
    s.hasDetail = s.minDetail != kNone;

    // 8.  The frame gets its raster and screen back when restore goes.
    selectionMilliseconds_ = table_.now() - started;

    // 9. The detail maps join the draw list; coarse maps draw first.
    for (std::uint32_t n : lastDetailList_) {
        if (!s.listed[n]) {
            s.listed[n] = 1;
            lastDrawList_.push_back(n);
        }
    }
    const std::vector<AtlasDrawRecord>& records = s.records;
    // A drawn map ranks by its priority and a detail-only map by its detail distance. Both are
    // twice a level difference, so they can be compared in one order.
    const auto key = [&](std::uint32_t n) {
        return records[n].drawn ? std::int32_t{records[n].priority} : std::int32_t{records[n].detail};
    };
    // Worse keys come first so that finer maps paint over them. Within a key the drawn maps that
    // are no overlays lead, which drawSelected needs to find the start of a level. The map number
    // comes last, so the order is complete and the same in every frame.
    std::sort(lastDrawList_.begin(), lastDrawList_.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (key(a) != key(b)) return key(a) > key(b);
        if (records[a].overlay != records[b].overlay) return records[a].overlay < records[b].overlay;
        if (records[a].drawn != records[b].drawn) return records[a].drawn > records[b].drawn;
        return a < b;
    });
}

void Atlas::coverageStep(MapRenderContextSeam& context, std::int32_t firstRow) {
    DrawState& s = drawState();
    graphics::Painter& grid = *s.coverage;
    graphics::Painter& saved = *s.spare;
    const std::int32_t columns = s.columns;
    const std::int32_t rows = s.rows;
    bool haveSaved = false;
    // Runs from the best priority to the worst. saved holds the grid as it was after the last
    // priority that kept a map, so a map is measured against better maps and not against those of
    // its own priority.
    for (std::int32_t p = s.minPriority; p <= s.maxPriority; ++p) {
        bool covered = false;
        for (std::uint32_t n = 0; n < mapCount_; ++n) {
            const AtlasDrawRecord& r = s.records[n];
            if (r.priority != p || !r.drawn || s.listed[n]) continue;
            // Two entries of one stamp are one map.
            bool twin = false;
            // Only listed maps are compared, so the first entry of a stamp that is kept wins, and
            // a later one is neither painted nor listed. A rejected first entry does not block the
            // second.
            for (std::uint32_t m : lastDrawList_) twin = twin || s.records[m].stamp == r.stamp;
            if (twin) continue;
            const std::uint32_t code = cellCode(r.priority, r.detail, n);
            paintCoverage(n, context, code, firstRow);
            bool keep;
            if (r.overlay || !haveSaved) {
                // Overlays, and all maps while nothing better is saved, need just one cell in the
                // rows that count.
                keep = grid.hasColor(code, firstRow);
            } else {
                // A map whose border is all its own and largely new covers
                // what the better maps left open; otherwise it must add a
                // third of what it repeats.
                std::uint32_t borderCells = 0, borderHeld = 0, borderNew = 0;
                const auto border = [&](std::int32_t x, std::int32_t y) {
                    ++borderCells;
                    if (cellRow(grid, y)[x] != code) return;
                    ++borderHeld;
                    if (cellRow(saved, y)[x] == kEmptyCode) ++borderNew;
                };
                for (std::int32_t y = firstRow; y < rows; ++y) {
                    const bool edgeRow = y == firstRow || y == rows - 1;
                    for (std::int32_t x = 0; x < columns; ++x) {
                        if (edgeRow || x == 0 || x == columns - 1) border(x, y);
                    }
                }
                // Every border cell must be held, and more than a tenth of them must have been
                // empty: of 60 border cells, 7 new ones are enough (70 > 60) and 6 are not (60 >
                // 60 fails). The top border is firstRow, not row 0.
                keep = borderHeld == borderCells && borderNew * 10 > borderHeld;
                if (!keep) {
                    std::uint32_t fresh = 0, old = 0;
                    for (std::int32_t y = firstRow; y < rows; ++y) {
                        const std::uint32_t* now = cellRow(grid, y);
                        const std::uint32_t* before = cellRow(saved, y);
                        for (std::int32_t x = 0; x < columns; ++x) {
                            if (now[x] != code) continue;
                            if (before[x] == kEmptyCode)
                                ++fresh;
                            else
                                ++old;
                        }
                    }
                    // 10 fresh cells outweigh 29 repeated ones (30 > 29) but not 30. A map that
                    // holds no cell fails as well, since 0 > 0 is false.
                    keep = fresh * 3 > old;
                }
                if (!keep) {
                    // A rejected map's cells go back to the saved state. This starts at row 0 and
                    // not at firstRow, because its polygon may have painted above the horizon too.
                    for (std::int32_t y = 0; y < rows; ++y) {
                        std::uint32_t* now = cellRow(grid, y);
                        const std::uint32_t* before = cellRow(saved, y);
                        for (std::int32_t x = 0; x < columns; ++x) {
                            if (now[x] == code) now[x] = before[x];
                        }
                    }
                }
            }
            if (keep) {
                s.listed[n] = 1;
                lastDrawList_.push_back(n);
                covered = true;
            }
        }
        // With fewer than 3 open cells left, worse maps are not looked at. The test follows the
        // inner loop, so all maps of the current priority have had their turn.
        if (grid.countColor(kEmptyCode, firstRow) < 3) break;
        // The copy is made only when this priority added a map and another priority follows, the
        // one case in which it will be read.
        if (covered && p < s.maxPriority) {
            copyCells(grid, saved);
            haveSaved = true;
        }
    }
    // Only the priority is taken away. The detail distance stays, so a routing map rejected here
    // can still be chosen by detailStep and drawn as a detail map.
    for (std::uint32_t n = 0; n < mapCount_; ++n) {
        if (s.listed[n]) continue;
        s.records[n].priority = kNone;
        s.records[n].drawn = 0;
    }
}

void Atlas::detailStep(MapRenderContextSeam& context, std::int32_t firstRow) {
    DrawState& s = drawState();
    // Maps beyond the worst priority are neither painted nor counted. The caller has made sure
    // that minDetail does not exceed maxPriority, so the range is not empty.
    if (s.maxDetail > s.maxPriority) s.maxDetail = s.maxPriority;
    graphics::Painter& grid = *s.detail;
    grid.fillRect(os::Rect(0, 0, s.columns, s.rows), kEmptyCode);
    context.setCellRaster(&grid, s.cell);
    const auto choose = [&](std::uint32_t n) {
        if (s.detailed[n]) return;
        s.detailed[n] = 1;
        lastDetailList_.push_back(n);
    };
    // The code contains the detail distance, so a record must not change between painting its map
    // and counting its cells; the count would look for a code that is not in the grid.
    const auto codeOf = [&](std::uint32_t n) {
        return cellCode(s.records[n].priority, s.records[n].detail, n);
    };
    if (s.detailCounted < 2) {
        const auto n = static_cast<std::uint32_t>(s.minDetailMap);
        paintOutline(n, context, codeOf(n));
        // The whole-grid test lets a map pass on a grid too small to give 3 cells: on one of 1 by
        // 2 it covers both and is accepted. Otherwise 3 cells below the horizon are needed.
        const bool whole = grid.countColor(codeOf(n), 0) ==
                           static_cast<std::uint32_t>(s.columns) * static_cast<std::uint32_t>(s.rows);
        if (whole || grid.countColor(codeOf(n), firstRow) >= 3)
            choose(n);
        else
            s.records[n].detail = kNone;
    } else {
        // Painted from the worst distance to the best, so finer maps end on top and the counts
        // below see only what each map still shows.
        for (std::int32_t d = s.maxDetail; d >= s.minDetail; --d) {
            for (std::uint32_t n = 0; n < mapCount_; ++n) {
                if (s.records[n].detail == d) paintOutline(n, context, codeOf(n));
            }
        }
        for (std::uint32_t n = 0; n < mapCount_; ++n) {
            if (s.records[n].detail == s.minDetail && grid.hasColor(codeOf(n), firstRow)) choose(n);
        }
        const std::uint32_t inUse =
            static_cast<std::uint32_t>(s.columns) * static_cast<std::uint32_t>(s.rows - firstRow);
        std::uint32_t sum = 0;
        for (std::int32_t d = s.minDetail; d <= s.maxDetail; ++d) {
            for (std::uint32_t n = 0; n < mapCount_; ++n) {
                if (s.records[n].detail != d) continue;
                const std::uint32_t cells = grid.countColor(codeOf(n), firstRow);
                if (cells != 0 && d != s.minDetail) {
                    if (lastDetailList_.empty()) s.minDetail = d;
                    choose(n);
                }
                sum += cells;
            }
            // Stops once all but two of the cells in use are accounted for. With 32 columns, 20
            // rows and firstRow 4 there are 512 cells, and a sum of 510 ends the loop before
            // coarser maps are added.
            if (sum + 2 >= inUse) break;
        }
    }
    // Back to the coverage grid, which selectMaps had set before the call.
    context.setCellRaster(s.coverage.get(), s.cell);
}

// --- drawing -----------------------------------------------------------------------

void Atlas::draw(MapRenderContextSeam& context, std::int32_t value) {
    selectMaps(context);
    drawSelected(context, value);
}

void Atlas::drawPasses(MapRenderContextSeam& context, std::int32_t value) { draw(context, value); }

// Works from the lists, records and grids that selectMaps left, so it has to follow a selectMaps
// for the same view.
void Atlas::drawSelected(MapRenderContextSeam& context, std::int32_t value) {
    DrawState& s = drawState();
    const std::vector<AtlasDrawRecord>& records = s.records;
    const auto key = [&](std::uint32_t n) {
        return records[n].drawn ? std::int32_t{records[n].priority} : std::int32_t{records[n].detail};
    };
    std::int32_t highest = 0;
    for (std::uint32_t n : lastDrawList_) {
        if (!(entries_[n].entryFlags & 0x04)) highest = std::max<std::int32_t>(highest, entries_[n].levelA);
    }
    context.setHighestLevel(highest);
    context.setModelsIndex(&models_);
    // A map's own drawing may throw; the frame keeps no mask, clip or
    // models index of this one.
    struct Restore {
        MapRenderContextSeam& context;
        ~Restore() {
            context.setCellMask(nullptr, kEmptyCode, 0);
            context.setClipPolygons(nullptr);
            context.setModelsIndex(nullptr);
        }
    } restore{context};

    // 10.
    drawModelMaps(context);

    // 11.
    const bool flat = !context.is3D();
    // Counts the different keys among the drawn maps. Comparing with the previous key is enough
    // because the list is sorted. With a single level, neither the layer pass nor a mask is
    // needed.
    std::int32_t firstKey = kNone + 1, levels = 0;
    for (std::uint32_t n : lastDrawList_) {
        if (!records[n].drawn || records[n].overlay) continue;
        if (levels == 0 || key(n) != firstKey) ++levels;
        firstKey = key(n);
    }
    const std::size_t count = lastDrawList_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t n = lastDrawList_[i];
        const AtlasDrawRecord& r = records[n];
        const std::int32_t k = key(n);
        bool masked = false;
        if (r.drawn && !r.overlay && levels > 1) {
            if (flat) {
                // True for the first map of a key only. The coarser level is flushed, and then the
                // model layers of all maps of this key are drawn before any of those maps draws
                // itself.
                if (i == 0 || key(lastDrawList_[i - 1]) != k) {
                    if (i != 0) context.flushLevel();
                    for (std::size_t j = i; j < count && key(lastDrawList_[j]) == k; ++j) {
                        const std::uint32_t m = lastDrawList_[j];
                        if (!records[m].drawn || records[m].overlay) continue;
                        Map* map = getMap(m, AtlasMapTable::kKeep, kAnyMap, kAllSections);
                        if (!map || map->skipsAtlasLayerPass()) continue;
                        map->drawModelLayer(context, value);
                    }
                }
            } else {
                // Looks for the first map with a better key. The maps of the last key find none
                // and are drawn without a mask.
                std::size_t j = i + 1;
                while (j < count && key(lastDrawList_[j]) == k) ++j;
                if (j < count) {
                    // This map shows only where the finer maps after it
                    // leave cells open.  The mask is painted into the spare
                    // grid: the detail maps' clips still read the coverage.
                    graphics::Painter& mask = *s.spare;
                    mask.fillRect(os::Rect(0, 0, s.columns, s.rows), kEmptyCode);
                    context.setCellRaster(&mask, s.cell);
                    // Begins at the very next map, so drawn maps of the same key that follow go
                    // into the mask too. Detail-only maps do not. The 0 lets the mask reach above
                    // the horizon, since it governs drawing and not choosing.
                    for (std::size_t f = i + 1; f < count; ++f) {
                        const std::uint32_t m = lastDrawList_[f];
                        if (records[m].drawn)
                            paintCoverage(m, context, cellCode(records[m].priority, records[m].detail, m), 0);
                    }
                    context.setCellRaster(nullptr, 0);
                    context.setCellMask(&mask, kEmptyCode, s.cell);
                    masked = true;
                }
            }
        }
        // A flat view draws each map twice, in stage 2 and then in stage 1; 3D has stage 1 only.
        // Detail-only maps take part in stage 1 alone.
        for (std::int32_t pass = flat ? 2 : 1; pass >= 1; --pass) {
            context.setStage(pass);
            if (pass == 1 && s.hasDetail) {
                if (r.drawn) {
                    // A map gets the detail flag when its key is no better than the best detail
                    // map's. At exactly the first fine level, equality is not enough: key 0 with a
                    // smallest detail of 0 gives false at level 25 and true at 26.
                    const bool detail = s.level == kFineLevel ? k > s.minDetail : k >= s.minDetail;
                    drawMap(n, context, value, detail);
                    continue;
                }
                // A detail-only map shows where the maps under it are
                // coarser than it.
                s.clip.clear();
                s.clipMaps.clear();
                for (std::int32_t y = s.firstRow; y < s.rows; ++y) {
                    const std::uint32_t* coverage = cellRow(*s.coverage, y);
                    const std::uint32_t* detail = cellRow(*s.detail, y);
                    for (std::int32_t x = 0; x < s.columns; ++x) {
                        // 0xFFFF stands for no map. Empty cells carry the same number, and their
                        // 127 is never below k, so they add nothing.
                        std::uint32_t m = 0xFFFF;
                        // Gathers the maps that beat this one somewhere. For k = 4, a cell of
                        // coverage priority 2 adds its map; with coverage priority 6 and detail 0
                        // the map in the detail grid is added instead. The flag keeps a map that
                        // holds many cells from being clipped more than once.
                        if (codePriority(coverage[x]) < k)
                            m = codeMap(coverage[x]);
                        else if (codeDetail(detail[x]) < k)
                            m = codeMap(detail[x]);
                        if (m >= mapCount_ || s.clipping[m]) continue;
                        s.clipping[m] = 1;
                        s.clipMaps.push_back(m);
                    }
                }
                for (std::uint32_t m : s.clipMaps) {
                    // The flag is cleared here because the next detail-only map starts its own
                    // collection and expects all flags at 0.
                    s.clipping[m] = 0;
                    clipPolygons(context, m, s.visible, s.clip);
                }
                if (s.clip.empty()) {
                    drawMap(n, context, value, false);
                } else {
                    context.setClipPolygons(&s.clip);
                    drawMap(n, context, value, false);
                    context.setClipPolygons(nullptr);
                }
            } else if (r.drawn) {
                drawMap(n, context, value, false);
            }
        }
        // The mask belongs to this map alone; the next one repaints the same grid.
        if (masked) context.setCellMask(nullptr, kEmptyCode, s.cell);
    }

    // 12.
    closeIdleMaps(s.visible, table_.now());
    countHeldMaps();
    context.setModelsIndex(nullptr);
}

void Atlas::drawMap(std::uint32_t n, MapRenderContextSeam& context, std::int32_t value, bool detail) {
    Map* map = getMap(n, AtlasMapTable::kKeep, kAnyMap, kAllSections);
    if (!map) return;
    // The maps that keep out of the layer pass (the point maps of the first
    // vector layout) draw in 3D only; the drawing and model maps, which have
    // a layer of their own, draw in every view.
    const bool only3D = map->skipsAtlasLayerPass();
    if (only3D && !context.is3D()) return;
    // The list runs from coarse to fine, so the last map drawn with neither flag stays as the base
    // map.
    if ((entries_[n].entryFlags & 0x06) == 0) baseMap_ = map;
    // The destructor puts the per-map settings back when the map's drawing throws as well, so the
    // next map does not start with this one's number, detail flag or models.
    struct Frame {
        MapRenderContextSeam& context;
        ModelsIndex& models;
        ~Frame() {
            context.setDetailFlag(false);
            models.reset();
            context.setCurrentMapNumber(-1);
        }
    } frame{context, models_};
    context.setCurrentMapNumber(static_cast<std::int32_t>(n));
    context.setDetailFlag(detail);
    models_.setMapKey(n);
    const std::uint32_t started = table_.now();
    map->draw(context, value);
    context.finishMapPasses();
    if (only3D) addThreeDOnlyDrawMilliseconds(table_.now() - started);
}

void Atlas::drawModelMaps(MapRenderContextSeam& context) {
    if (context.viewport().isGlobeView()) return;
    const std::int32_t stage = context.stage();
    const std::int32_t level = context.currentLevelScale();
    for (std::uint32_t n : modelMaps_) {
        if (n >= mapCount_) continue;
        const AtlasMapState& state = table_.state(n);
        // levelB is the coarsest level at which a model map shows; below it, or out of view, the
        // map is not even looked up in the models index.
        if (state.levelB > level || !context.isRectVisible(state.bounds)) continue;
        try {
            if (!models_.select(n)) continue;
        } catch (const MapFormatException&) {
            // A damaged object table leaves the model map out.
            continue;
        }
        // drawMap takes the stage as it finds it, so it is set here for every model map; the
        // caller's stage comes back after the loop.
        context.setStage(2);
        drawMap(n, context, 0, false);
        models_.clearCurrent();
    }
    context.setStage(stage);
}

// --- fitting the view ------------------------------------------------------------------

std::int32_t Atlas::drawAtlasIndex(MapRenderContextSeam& context, os::Point& center, std::int32_t& level) {
    return prepareView(context, center, level);
}

// Finds a level and a centre at which some map shows. If one shows already, the level is the
// current one and the centre stays. Otherwise the view is fitted to a map that overlaps it, or
// failing that to the nearest one. The result is always 1; an atlas with no usable map is seen by
// the level -1.
std::int32_t Atlas::prepareView(MapRenderContextSeam& context, os::Point& center, std::int32_t& level) {
    context.beginFrame();
    DrawState& s = drawState();
    const std::int32_t cell = cellSize(context);
    const std::int32_t half = halfCellLength(context, cell);
    const os::Rect visible = context.viewport().visibleMapRect();
    const std::int32_t viewLevel = context.currentLevelScale();
    level = -1;
    std::int32_t remembered = -1;
    bool shows = false;
    for (std::uint32_t n = 0; n < mapCount_ && !shows; ++n) {
        const AtlasMapState& state = table_.state(n);
        if (stateFlag1(state) && !isRouting(state)) continue;
        if (!state.bounds.overlaps(visible)) continue;
        // The same size limit as in selectMaps, so a map that a frame would leave out as too small
        // does not count as showing. The bounds alone are not enough either: a part of the outline
        // must lie in the view.
        if (!(state.bounds.width() < half && state.bounds.height() < half) && viewLevel >= state.levelB) {
            s.clip.clear();
            clipPolygons(context, n, visible, s.clip);
            if (!s.clip.empty()) {
                level = context.viewport().scaleLevel();
                shows = true;
                break;
            }
        }
        // Keeps the overlapping map with the lowest levelB, the one that needs the least zooming
        // in. On a tie the earlier map gives way unless its bounds contain the centre.
        if (remembered < 0 || state.levelB < table_.state(remembered).levelB ||
            (state.levelB == table_.state(remembered).levelB &&
             !table_.state(remembered).bounds.containsPoint(center)))
            remembered = static_cast<std::int32_t>(n);
    }
    if (!shows && remembered >= 0) {
        const AtlasMapState& state = table_.state(static_cast<std::uint32_t>(remembered));
        level = ScaleLevels::levelOf(state.levelB);
        if (!state.bounds.containsPoint(center)) center = middleOf(state.bounds);
    } else if (!shows) {
        // Nothing in view: the map nearest in level, then in place, to the
        // atlas's middle.
        center = middleOf(bounds());
        const std::int32_t b = viewLevel;
        std::int32_t best = -1, bestLevel = 0;
        std::int64_t bestDistance = 0;
        for (std::uint32_t n = 0; n < mapCount_; ++n) {
            const AtlasMapState& state = table_.state(n);
            if (stateFlag1(state) && !isRouting(state)) continue;
            // A map that shows at the view's level or coarser counts as 0, so such maps are told
            // apart by distance alone. For a view level of 10, a levelB of 14 gives 4 and a levelB
            // of 8 gives 0.
            const std::int32_t l = std::max(0, std::int32_t{state.levelB} - b);
            const std::int64_t distance = squaredDistance(state.bounds, center);
            if (best < 0 || l < bestLevel || (l == bestLevel && distance < bestDistance)) {
                best = static_cast<std::int32_t>(n);
                bestLevel = l;
                bestDistance = distance;
            }
        }
        if (best >= 0) {
            // Adding the view level back gives the larger of the two levels: 4 + 10 = 14, or 0 +
            // 10 = 10. The view is thus never made coarser than it was.
            level = ScaleLevels::levelOf(bestLevel + b);
            center = middleOf(table_.state(static_cast<std::uint32_t>(best)).bounds);
        }
    }
    closeIdleMaps(visible, table_.now());
    countHeldMaps();
    return 1;
}

}  // namespace map
