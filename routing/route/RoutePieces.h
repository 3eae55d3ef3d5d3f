// The pieces an engine route draws itself with: records of the map frame's
// polyline pool whose points lie in the shared point buffer, one piece per
// stretch of equal jam status (or, tilted, of equal slope).  Pieces join
// without a gap, points that fall into one cell at the view's scale are
// written once, and short elements take the status that covers most of a
// stretch of them instead of a colour of their own.
//
// Drawing thread only, inside a frame of the polyline store.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "render/view/PolylineStore.h"

namespace render {
class MapViewport;
}  // namespace render

namespace routing {

// Bit of PolylineRecord::flags: a piece of the part already driven.
inline constexpr std::uint8_t kPassedPiece = 0x80;
// Jam status of a piece without jam information.
inline constexpr std::uint8_t kNoJamStatus = 5;

// The view's drawing values.
struct RouteDrawingScale {
    // Elements coarser than this level are unpacked.
    std::uint32_t detailLevel = 31;
    // Points whose coordinates agree after this shift fall into one cell.
    std::uint32_t dedupeShift = 0;
    // Tilted at a level that is not coarse: points keep their height and
    // pieces split by slope.
    bool tilted = false;

    static RouteDrawingScale of(const render::MapViewport& view);
    // 31 - the bit length of the view's pixels for the length of one map
    // unit.
    static std::uint32_t detailLevelOf(const render::MapViewport& view);
};

// Writes pieces into the pool and the point buffer, their handles into a
// piece list.  A piece holds at least two points; growth that cannot be had
// ends the drawing (later calls do nothing).
class RoutePieceBuilder {
public:
    // Points are reserved this many at a time.
    static constexpr std::uint32_t kReserveStep = 128;

    RoutePieceBuilder(os::Vector<render::PolylineHandle>& pieces, std::uint32_t dedupeShift);
    ~RoutePieceBuilder();
    RoutePieceBuilder(const RoutePieceBuilder&) = delete;
    RoutePieceBuilder& operator=(const RoutePieceBuilder&) = delete;

    // Finishes the open piece and opens one of that status; the last point
    // of the piece before becomes its first.
    void start(std::uint8_t status, bool passed);
    // Appended to the open piece unless it falls into the cell of the
    // piece's last point.
    void append(const os::Point3& point);
    // Gives back the room not filled; a piece of fewer than two points
    // leaves the list.
    void finish();

    bool isOpen() const { return record_ >= 0; }
    // The open piece's status (kNoJamStatus when none is open).
    std::uint8_t status() const { return status_; }
    bool failed() const { return failed_; }

private:
    render::PolylineRecord& record() const;
    bool sameCell(const os::Point3& a, const os::Point3& b) const;

    os::Vector<render::PolylineHandle>& pieces_;
    std::uint32_t shift_;
    std::int32_t record_ = -1;
    std::int32_t first_ = -1;
    std::uint32_t count_ = 0;
    std::uint32_t reserved_ = 0;
    std::uint8_t status_ = kNoJamStatus;
    bool hasLast_ = false;
    os::Point3 last_;
    bool failed_ = false;
};

// The lengths of a stretch of short elements by jam status.
class JamRunAccumulator {
public:
    explicit JamRunAccumulator(std::uint32_t threshold = 0) : threshold_(threshold) {}

    // Adds an element of that status; true once the stretch has reached the
    // threshold.
    bool add(std::uint32_t length, std::uint8_t status);
    // The status with the most length (the lower one on a tie); fallback
    // when nothing was added.
    std::uint8_t dominant(std::uint8_t fallback) const;
    void clear();

    std::uint32_t threshold() const { return threshold_; }
    void setThreshold(std::uint32_t threshold) { threshold_ = threshold; }
    std::uint32_t accumulated() const { return accumulated_; }
    bool reached() const { return accumulated_ >= threshold_; }

private:
    std::uint32_t lengths_[6] = {};
    std::uint32_t accumulated_ = 0;
    std::uint32_t threshold_;
};

}  // namespace routing
