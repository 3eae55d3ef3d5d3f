/*
 * Finds the road elements nearest to a point or inside an area by reading a stored index through a
 * stream opened for each query. The nearest search takes batches of element ids from the index and
 * hands each one to the caller's candidates. Every candidate that is kept tightens the box and the
 * limit used for the rest. The rectangle queries shift their corners to index cells and go through
 * elementsInArea.
 */
#include "routing/graph/NearestRoadElements.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "base/geometry/FixedTrig.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "routing/graph/RoadSpatialIndexFile.h"

namespace routing {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::int32_t clamped(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A float distance as the unsigned best: negative values are 0, and values
// beyond the range stay just below "none".
std::uint32_t asBest(float m) {
    // Written this way round so that NaN gives 0 as well.
    if (!(m > 0)) return 0;
    // The largest float below 2 to the power of 32; converting a greater one would be undefined.
    if (m >= 4294967040.0f) return 4294967040u;
    return static_cast<std::uint32_t>(m);
}

}  // namespace

NearestElementCandidates::~NearestElementCandidates() = default;

// False makes the search keep the projected distance and ignore the output.
bool NearestElementCandidates::adjustDistance(std::uint32_t, float, std::uint8_t, float&) { return false; }

ElementListExpansion::~ElementListExpansion() = default;

// A precision of 29 gives a shift of 2. Above 31 the subtraction would go below zero, so the shift
// is held at 31.
NearestRoadElements::NearestRoadElements(os::StreamSource& source, std::uint64_t offset, std::uint32_t length,
                                         std::uint8_t precision)
    : source_(source), offset_(offset), length_(length), shift_(precision > 31 ? 31 : 31 - precision) {}

std::int32_t NearestRoadElements::findNearestElement(std::int32_t x, std::int32_t y, std::uint8_t direction,
                                                     NearestElementCandidates& candidates) {
    std::unique_ptr<os::InputStream> stream(source_.openStream(offset_, length_));
    if (!stream) return 0;
    SpatialIndex index(*stream);
    const std::int32_t c0 = os::fixedCos(y);
    // The search measures from the corner of the cell: with a shift of 2, x = 13 lies in cell 3
    // and counts as 12.
    const os::Point q{x >> shift_, y >> shift_};
    // Left shifts of negative values are defined from C++20 on.
    const os::Point at{q.x << shift_, q.y << shift_};
    std::vector<std::uint32_t> batch;
    index.nearestStart(*stream, q, os::fixedCos(at.y), batch);

    std::uint32_t best = kNone;
    os::Rect box;
    for (;;) {
        for (const std::uint32_t element : batch) {
            std::uint32_t d = 0;
            if (!candidates.project(element, at, box, d)) continue;
            float m = static_cast<float>(d);
            float adjusted = m;
            if (candidates.adjustDistance(element, m, direction, adjusted)) m = adjusted;
            if (std::isnan(m)) continue;
            // Only a strictly smaller distance wins, so the first of two equals stays. The best is
            // kept as a whole number: after 10.7 it is 10, and a later 10.3 is passed over.
            if (best != kNone && !(m < static_cast<float>(best))) continue;
            // Must come before the next project call, since it keeps the latest projection.
            candidates.keepProjected();
            best = asBest(m);
            const std::int64_t t = static_cast<std::int64_t>(std::floor(m + 0.5f));
            // Near the poles the cosine reaches 0: the box then spans every
            // longitude instead of dividing by it.
            const std::int64_t w = c0 > 0 ? t * 32768 / c0 : INT32_MAX;
            box = os::Rect(clamped(at.x - w), clamped(at.y - t), clamped(at.x + w), clamped(at.y + t));
        }
        batch.clear();
        // The limit stays at -1 until a candidate has been kept.
        const float limit = best == kNone ? -1.0f : static_cast<float>(best >> shift_) * kMetresPerUnit;
        if (index.nearestNext(*stream, limit, batch) == 0) break;
    }
    return candidates.count();
}

std::int32_t NearestRoadElements::elementsInArea(SpatialQuery& query, std::vector<std::uint32_t>& elements) {
    std::unique_ptr<os::InputStream> stream(source_.openStream(offset_, length_));
    if (!stream) return 0;
    SpatialIndex index(*stream);
    return static_cast<std::int32_t>(index.queryArea(*stream, query, elements));
}

std::int32_t NearestRoadElements::elementsInRect(const os::Rect& rect, std::vector<std::uint32_t>& elements) {
    SpatialQuery query(os::Rect(rect.x0 >> shift_, rect.y0 >> shift_, rect.x1 >> shift_, rect.y1 >> shift_));
    return elementsInArea(query, elements);
}

std::int32_t NearestRoadElements::expandedElementsInRect(const os::Rect& rect,
                                                         std::vector<std::uint32_t>& elements,
                                                         ElementListExpansion& expansion) {
    elementsInRect(rect, elements);
    expansion.expand(elements);
    // Counted after the expansion, so it includes what that added or removed.
    return static_cast<std::int32_t>(elements.size());
}

}  // namespace routing
