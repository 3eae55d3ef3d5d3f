/*
 * Cuts a route's points into polyline records over one shared point buffer, and works out the
 * view's scale values and the jam status of short stretches. start() opens a piece, append() fills
 * it and finish() closes it; start() and the destructor call finish() too. The open piece reserves
 * room at the buffer's end and returns what it did not fill, so nobody else may add to the buffer
 * or the piece list while a piece is open.
 */
#include "routing/route/RoutePieces.h"

#include <algorithm>

#include "base/system/IntMath.h"
#include "render/view/MapViewport.h"

namespace routing {

RouteDrawingScale RouteDrawingScale::of(const render::MapViewport& view) {
    RouteDrawingScale scale;
    scale.tilted =
        view.tilt() != render::MapViewport::topDownTilt() && !render::MapViewport::isCoarseLevel(view.level);
    scale.detailLevel = detailLevelOf(view);
    if (!scale.tilted) {
        // Level zoom 18 gives shift 12, cells of 4096 map units. The clamp keeps the shift below
        // the width of a 32-bit coordinate.
        const std::int32_t shift = 30 - view.currentLevelZoom();
        scale.dedupeShift = static_cast<std::uint32_t>(std::clamp(shift, 0, 31));
    }
    return scale;
}

std::uint32_t RouteDrawingScale::detailLevelOf(const render::MapViewport& view) {
    const std::int32_t pixels = view.mapLengthToPixels(1);
    // 5 pixels have bit length 3 and give level 28. A non-negative 32-bit value has at most 31
    // bits, so the subtraction cannot wrap.
    return 31 - os::bitLength(static_cast<std::uint32_t>(std::max(pixels, 0)));
}

// --- RoutePieceBuilder --------------------------------------------------------------------------

RoutePieceBuilder::RoutePieceBuilder(os::Vector<render::PolylineHandle>& pieces, std::uint32_t dedupeShift)
    : pieces_(pieces), shift_(std::min<std::uint32_t>(dedupeShift, 31)) {}

RoutePieceBuilder::~RoutePieceBuilder() { finish(); }

render::PolylineRecord& RoutePieceBuilder::record() const {
    return render::PolylineRecordPool::instance().record(record_);
}

bool RoutePieceBuilder::sameCell(const os::Point3& a, const os::Point3& b) const {
    // The shift rounds down, so with shift 4 an x of -1 lies in cell -1, not with 0. Height is not
    // compared.
    return (a.x >> shift_) == (b.x >> shift_) && (a.y >> shift_) == (b.y >> shift_);
}

void RoutePieceBuilder::start(std::uint8_t status, bool passed) {
    finish();
    if (failed_) return;
    const std::int32_t index = render::PolylineRecordPool::instance().allocate();
    if (index < 0) {
        failed_ = true;
        return;
    }
    const std::int32_t first = render::PointBuffer::append(kReserveStep);
    render::PolylineHandle handle;
    handle.record = index;
    if (first < 0 || !pieces_.pushBack(handle)) {
        // The handle did not get into the list, so the room goes back while it is still the
        // buffer's tail.
        if (first >= 0) render::PointBuffer::shrinkBy(kReserveStep);
        failed_ = true;
        return;
    }
    record_ = index;
    first_ = first;
    reserved_ = kReserveStep;
    count_ = 0;
    status_ = status;
    render::PolylineRecord& r = record();
    r.points2d = -1;
    r.points3d = first;
    r.count = 0;
    r.trafficLevel = status;
    r.flags = passed ? static_cast<std::uint8_t>(r.flags | kPassedPiece)
                     : static_cast<std::uint8_t>(r.flags & ~kPassedPiece);
    // The joining point is stored a second time, so that the piece's points lie side by side.
    if (hasLast_) {
        render::PointBuffer::data()[first_] = last_;
        count_ = 1;
        r.count = 1;
    }
}

void RoutePieceBuilder::append(const os::Point3& point) {
    if (record_ < 0) return;
    if (count_ > 0 &&
        sameCell(render::PointBuffer::data()[first_ + static_cast<std::int32_t>(count_) - 1], point))
        return;
    if (count_ == reserved_) {
        if (render::PointBuffer::append(kReserveStep) < 0) {
            // No room: what was written stays, the drawing ends.
            failed_ = true;
            finish();
            return;
        }
        reserved_ += kReserveStep;
    }
    render::PointBuffer::data()[first_ + static_cast<std::int32_t>(count_)] = point;
    ++count_;
    record().count = static_cast<std::int32_t>(count_);
}

void RoutePieceBuilder::finish() {
    if (record_ < 0) return;
    render::PointBuffer::shrinkBy(reserved_ - count_);
    // A piece dropped below still hands on its joining point, so the next one starts without a
    // gap.
    hasLast_ = count_ > 0;
    if (hasLast_) last_ = render::PointBuffer::data()[first_ + static_cast<std::int32_t>(count_) - 1];
    if (count_ < 2) {
        render::PointBuffer::shrinkBy(count_);
        render::PolylineRecord& r = record();
        r.points3d = -1;
        r.count = 0;
        // The open piece's handle is the last in the list.
        pieces_.resize(pieces_.size() - 1);
    }
    record_ = -1;
    first_ = -1;
    count_ = 0;
    reserved_ = 0;
    status_ = kNoJamStatus;
}

// --- JamRunAccumulator --------------------------------------------------------------------------

bool JamRunAccumulator::add(std::uint32_t length, std::uint8_t status) {
    const std::uint32_t slot = status < 6 ? status : kNoJamStatus;
    lengths_[slot] += length;
    accumulated_ += length;
    return accumulated_ >= threshold_;
}

std::uint8_t JamRunAccumulator::dominant(std::uint8_t fallback) const {
    if (accumulated_ == 0) return fallback;
    std::uint8_t best = 0;
    for (std::uint8_t s = 1; s < 6; ++s)
        if (lengths_[s] > lengths_[best]) best = s;
    return best;
}

void JamRunAccumulator::clear() {
    // The threshold stays, so the next stretch can be added at once.
    std::fill(std::begin(lengths_), std::end(lengths_), 0u);
    accumulated_ = 0;
}

}  // namespace routing
