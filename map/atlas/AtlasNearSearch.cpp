// Objects near a point over the whole atlas: the maps that may hold such
// objects are chosen from the index alone, then asked one by one, and their
// answers gathered into one list that keeps them open.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/geometry/FixedTrig.h"
#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/threads/Progress.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasConstants.h"
#include "map/atlas/AtlasResultList.h"
#include "map/formats/indexes/ObjectSelection.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

namespace {

// Each successful getMap here must be matched by one release under this same use: by hand when a
// map gives no answer or throws, otherwise through the result list that takes the map over.
constexpr std::uint32_t kUse = AtlasMapTable::kUse;

// Entry flag bits that keep a map out of the search: bit 1 without bit 0
// marks a map that is only drawn, bit 6 one that is never used.
constexpr std::uint8_t kEntryRouting = 1u << 0;
constexpr std::uint8_t kEntryFlag1 = 1u << 1;
// In a one-level search, a map the last frame did not draw is considered only if this bit is set.
constexpr std::uint8_t kEntryFlag2 = 1u << 2;
constexpr std::uint8_t kEntryNeverUsed = 1u << 6;

// The per-map operation takes whole metres; rounding up keeps the edge of
// the area in.
std::int32_t wholeMetres(float radius) {
    // Written as a negated comparison so that NaN also gives 0, not just zero and negative radii.
    if (!(radius > 0.0f)) return 0;
    // As a float the int32 maximum rounds up to 2147483648, so this test catches every radius
    // whose conversion below would overflow.
    if (radius >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::ceil(radius));
}

// The sum is formed in 64 bits because two int32 edges can overflow when added.
os::Point middleOf(const os::Rect& r) {
    return os::Point{static_cast<std::int32_t>((std::int64_t{r.x0} + r.x1) / 2),
                     static_cast<std::int32_t>((std::int64_t{r.y0} + r.y1) / 2)};
}

}  // namespace

// --- choosing the maps ----------------------------------------------------------------

const std::vector<std::uint32_t>& Atlas::nearDrawList() { return lastDrawList_; }

// Gives 0 inside the outline, the distance in metres to its nearest edge outside, and -1 where
// nothing can be measured: no outline, unusable widths, a point outside the bounds, or data that
// ends too early. Callers must treat -1 as unknown, not as near.
float Atlas::coverageDistance(std::uint32_t n, const os::Point& point) {
    const AtlasMapState& state = table_.state(n);
    const AtlasOutlineRef& o = state.outline;
    if (o.position == 0 || o.ringCount == 0 || o.ringWidth == 0) return -1.0f;
    // A coordinate must fit 32 bits, and a precision above 31 would wrap the unsigned shift
    // computed below.
    if (o.ringWidth > 32 || o.xWidth > 32 || o.yWidth > 32 || state.precision > 31) return -1.0f;
    if (!state.bounds.containsPoint(point)) return -1.0f;
    std::unique_ptr<os::InputStream> s(streamSource()->openStream(0, 0));
    const std::uint64_t size = s->size();
    if (o.position >= size) return -1.0f;
    // The reader does not see the end of the data: every count is checked
    // against the bits that are left.
    std::uint64_t bitsLeft = (size - o.position) * 8;
    os::BitReader r = os::BitReader::BitReaderAt(*s, o.position, 0);
    // Outline coordinates keep only their top bits. With a precision of 24 the shift is 7, so one
    // stored step spans 128 map units.
    const std::uint32_t shift = 31u - state.precision;
    const std::uint64_t pointBits = std::uint64_t{o.xWidth} + o.yWidth;
    const auto pointAt = [&](std::uint32_t x, std::uint32_t y) {
        return os::Point{static_cast<std::int32_t>(static_cast<std::uint32_t>(o.baseX + std::int64_t{x})
                                                   << shift),
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(o.baseY + std::int64_t{y})
                                                   << shift)};
    };
    // Distances in map units with x scaled to the point's latitude.
    const double cosine = static_cast<double>(os::fixedCos(point.y)) / 32768.0;
    // The x difference is taken in wrapping 32-bit arithmetic, so an edge just across the end of
    // the coordinate range still comes out close to the point.
    const auto local = [&](const os::Point& p, double& x, double& y) {
        x = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(p.x) -
                                                          static_cast<std::uint32_t>(point.x))) *
            cosine;
        y = static_cast<double>(p.y) - point.y;
    };
    // Toggled over the edges of all rings together, so a ring within another cuts a hole: two
    // crossings leave the point outside.
    bool inside = false;
    double nearest = std::numeric_limits<double>::infinity();
    // Moves the edge so that the point is the origin, then updates both results. A level edge
    // never satisfies the crossing test, which also keeps its division from having a zero divisor.
    const auto edge = [&](const os::Point& a, const os::Point& b) {
        double ax, ay, bx, by;
        local(a, ax, ay);
        local(b, bx, by);
        // A ray from the point towards +x crosses the edge.
        if ((ay > 0) != (by > 0) && ax + (0 - ay) * (bx - ax) / (by - ay) > 0) inside = !inside;
        const double dx = bx - ax, dy = by - ay;
        const double length2 = dx * dx + dy * dy;
        // Position along the edge of the spot closest to the origin. From (-3, 4) to (5, 4), t is
        // 24 / 64 = 0.375, the spot is (0, 4) and the distance 4. An edge of no length uses its
        // start.
        double t = length2 > 0 ? -(ax * dx + ay * dy) / length2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double cx = ax + t * dx, cy = ay + t * dy;
        nearest = std::min(nearest, std::sqrt(cx * cx + cy * cy));
    };
    for (std::uint32_t ring = 0; ring < o.ringCount; ++ring) {
        if (bitsLeft < o.ringWidth) return -1.0f;
        bitsLeft -= o.ringWidth;
        const std::uint32_t count = r.read(o.ringWidth);
        if (count == 0) continue;
        // Points of zero bits would pass the length check below whatever their count, and the loop
        // could then run billions of times; one edge of no length gives the same distance.
        if (pointBits == 0) {
            // Every point of the ring is its base.
            edge(pointAt(0, 0), pointAt(0, 0));
            continue;
        }
        if (std::uint64_t{count} * pointBits > bitsLeft) return -1.0f;
        bitsLeft -= std::uint64_t{count} * pointBits;
        // x is read in a statement of its own because C++ leaves the order of argument evaluation
        // open, and x precedes y in the data.
        const std::uint32_t fx = r.read(o.xWidth);
        const os::Point first = pointAt(fx, r.read(o.yWidth));
        os::Point previous = first;
        for (std::uint32_t i = 1; i < count; ++i) {
            const std::uint32_t x = r.read(o.xWidth);
            const os::Point next = pointAt(x, r.read(o.yWidth));
            edge(previous, next);
            previous = next;
        }
        // Closes the ring. A ring of one point becomes an edge of no length, and a ring of two
        // runs there and back, so it encloses nothing but still has a distance.
        edge(previous, first);
    }
    if (inside) return 0.0f;
    return static_cast<float>(nearest * kMetresPerMapUnit);
}

// The coverage test comes last because it opens and decodes the index stream; maps rejected by
// flags, bounds, levels or types never get that far.
bool Atlas::nearMapPasses(std::uint32_t n, std::uint32_t lowest, std::uint32_t highest, const os::Rect& area,
                          float radius, ObjectSelection* selection) {
    const AtlasIndexEntry* entry = mapEntry(n);
    if (!entry) return false;
    const std::uint8_t flags = entry->entryFlags;
    if ((flags & (kEntryFlag1 | kEntryRouting)) == kEntryFlag1) return false;
    if (flags & kEntryNeverUsed) return false;
    // The index stores bounds at twice the map's units, so they are halved before being compared
    // with the area.
    const os::Rect bounds{entry->x0 >> 1, entry->y0 >> 1, entry->x1 >> 1, entry->y1 >> 1};
    if (!bounds.overlaps(area)) return false;
    // The map's levels run from levelB up to levelA, both included. Levels 10 to 14 meet a request
    // for 14 to 15, while 5 to 9 do not, since 9 < 14.
    if (entry->levelB > highest || entry->levelA < lowest) return false;
    if (selection && !selection->isAll() &&
        !typeQueries_.mapHasObjectTypes(static_cast<std::uint16_t>(n), *selection))
        return false;
    // A routing map answers only where its coverage comes within the radius;
    // where there is no coverage to measure the distance is -1 and lets it in.
    if ((flags & kEntryRouting) && !(coverageDistance(n, middleOf(area)) < radius)) return false;
    return true;
}

// Rebuilds nearCandidates_ from scratch. Conflicts are settled only after all other tests, so a
// map that fails those cannot push out a rival.
void Atlas::chooseNearMaps(const NearLevels& levels, const os::Rect& area, float radius,
                           ObjectSelection* selection) {
    nearCandidates_.clear();
    const auto consider = [&](std::uint32_t n, std::uint32_t lowest, std::uint32_t highest) {
        if (nearMapPasses(n, lowest, highest, area, radius, selection))
            nearCandidates_.push_back(NearCandidate{n, entries_[n].levelA});
    };
    if (levels.mode == 0 && levels.lowest == levels.highest) {
        // One level: the maps that join any level they are asked at, unless
        // the last frame drew them; then those it drew, at every level.
        const std::vector<std::uint32_t>& drawn = nearDrawList();
        for (std::uint32_t n = 0; n < mapCount_; ++n) {
            if (!(entries_[n].entryFlags & kEntryFlag2)) continue;
            // Drawn maps are added by the loop below, so skipping them here avoids listing them
            // twice.
            if (std::find(drawn.begin(), drawn.end(), n) != drawn.end()) continue;
            consider(n, levels.lowest, levels.lowest);
        }
        for (std::uint32_t n : drawn) consider(n, 0, 0xFFFFFFFFu);
    } else {
        // Modes other than 0 keep this full range and ignore the levels in the request.
        std::uint32_t lowest = 0;
        std::uint32_t highest = 0xFFFFFFFFu;
        if (levels.mode == 0) {
            lowest = levels.lowest;
            highest = levels.highest;
        }
        for (std::uint32_t n = 0; n < mapCount_; ++n) consider(n, lowest, highest);
    }
    dropConflictingNearMaps();
}

void Atlas::dropConflictingNearMaps() {
    std::size_t size = nearCandidates_.size();
    // Fills the gap with the last candidate, so order is not kept and the caller must look at
    // index i again. Removing the first of {0, 1, 2} leaves {2, 1}.
    const auto removeAt = [&](std::size_t i) {
        nearCandidates_[i] = nearCandidates_[size - 1];
        --size;
    };
    conflicts_->reset();
    for (std::size_t i = 0; i < size;) {
        const AtlasIndexEntry& e = entries_[nearCandidates_[i].map];
        if (conflicts_->admit(e.kindValue, e.codeValue, nearCandidates_[i].map))
            ++i;
        else
            removeAt(i);
    }
    // A map admitted early can still lose to a later one: key 1031 is let in first, then 1033 wins
    // for an atlas in that language. Such maps are removed in this second pass.
    std::uint32_t lost = 0;
    while (conflicts_->nextLost(lost)) {
        for (std::size_t i = 0; i < size; ++i) {
            if (nearCandidates_[i].map == lost) {
                removeAt(i);
                break;
            }
        }
    }
    nearCandidates_.resize(size);
}

// --- searching ------------------------------------------------------------------------

MapObjectList* Atlas::findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                      std::int32_t radius, ObjectSelection* selection) {
    return findObjectsNear(levels, x, y, static_cast<float>(radius), selection, nullptr);
}

// The caller owns the returned list. Null means no candidate, no answer from any map, or
// cancellation, which also discards answers already gathered.
AtlasResultList* Atlas::findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                        float radius, ObjectSelection* selection,
                                        os::ProgressBase* progress) {
    const std::int32_t start = progress ? progress->minimum() : 0;
    const std::int32_t end = progress ? progress->maximum() : 0;
    os::ProgressBase* step = progress ? progress->subRange(start, end, 0, 100) : nullptr;

    os::Rect area;
    area.setAround(os::Point{x, y}, radius);
    chooseNearMaps(levels, area, radius, selection);
    if (nearCandidates_.empty()) return nullptr;
    // Highest level first, so that the loop can stop at the first level that answered.
    if (levels.mode == 2) {
        std::sort(nearCandidates_.begin(), nearCandidates_.end(),
                  [](const NearCandidate& a, const NearCandidate& b) { return a.sortKey > b.sortKey; });
    }

    // Copied: a map's search may run another near search of this atlas.
    const std::vector<NearCandidate> candidates = nearCandidates_;
    const std::size_t n = candidates.size();
    // Owned here until the end, so a cancelled or failed search destroys the list, and with it the
    // hold on the maps added so far.
    auto result = std::make_unique<AtlasResultList>(*this, static_cast<std::uint32_t>(n));
    std::int32_t stepStart = start;
    for (std::size_t i = 1; i <= n; ++i) {
        const NearCandidate& c = candidates[i - 1];
        // Maps sharing the level that answered are all still asked. A non-empty result means an
        // earlier pass took place, so i is at least 2 and the index is valid.
        if (levels.mode == 2 && !result->entries().empty() && c.sortKey != candidates[i - 2].sortKey) break;
        // End of this map's share, rounded to nearest. Three maps over 0 to 1000 end at 333, 667
        // and 1000, each starting where the previous one stopped.
        const auto p = static_cast<std::int32_t>(
            static_cast<float>(start) +
            static_cast<float>(end - start) * static_cast<float>(i) / static_cast<float>(n) + 0.5f);
        if (progress) step = progress->subRange(stepStart, p, 0, 100);
        stepStart = p;

        if (Map* map = getMap(c.map, kUse, kAnyMap, kAllSections)) {
            std::unique_ptr<MapObjectList> answer;
            // Until the list takes the map over, an exception would leave it in use for good, so
            // it is released before rethrowing.
            try {
                answer.reset(map->findObjectsNear(levels, x, y, wholeMetres(radius), selection));
            } catch (...) {
                releaseMap(c.map, kUse);
                throw;
            }
            if (answer) {
                result->add(map, c.map, std::move(answer));
            } else {
                releaseMap(c.map, kUse);
            }
        }

        // Runs even for a map that could not be opened, so progress still advances and cancelling
        // is noticed between maps.
        if (step) {
            step->setValue(step->maximum());
            if (step->isCancelled()) return nullptr;
        } else if (progress && progress->isCancelled()) {
            return nullptr;
        }
    }
    if (result->entries().empty()) return nullptr;
    return result.release();
}

}  // namespace map
