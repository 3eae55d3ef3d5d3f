// The render context's side of the tilted view's roads: a road polyline with
// heights is cut into pieces that each lie within one height row of the road
// mesh (cut where its height turns and at every level it crosses), junction
// pieces are numbered as they come, and the road pieces that carry chevrons
// are joined end to end into chains so that the chevrons run on across the
// joints.
#include <cstdint>

#include "render/context/MapRenderContext.h"
#include "render/context/RoadMesh.h"
#include "render/context/RoadNodes.h"
#include "render/draw/ChevronStrip.h"
#include "render/view/PolylineStore.h"

namespace render {

namespace {

constexpr std::uint16_t kFirstJunctionType = 272;
constexpr std::uint16_t kLastJunctionType = 287;
// Map units of half a level: the boundaries between height rows.
constexpr std::int32_t kHalfLevel = 256;
// The half-rows a cut piece can be placed in lie strictly between these:
// rows 0..12 are half-rows -4..8, and cut pieces only go to odd ones.
constexpr std::int32_t kLowestCutHalfRow = -5;
constexpr std::int32_t kHighestCutHalfRow = 9;

std::int32_t road3dHeightSign(std::int64_t d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// The point of segment p-q at height z (between the two), x and y by
// linear interpolation truncated toward zero.
os::Point3 road3dPointAtHeight(const os::Point3& p, const os::Point3& q, std::int32_t z) {
    const __int128 num = static_cast<__int128>(std::int64_t{z} - p.z);
    const std::int64_t den = std::int64_t{q.z} - p.z;
    const auto along = [&](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(a + static_cast<std::int64_t>((std::int64_t{b} - a) * num / den));
    };
    return os::Point3{along(p.x, q.x), along(p.y, q.y), z};
}

bool road3dAppend(os::Vector<os::Point3>& v, const os::Point3& p) { return v.pushBack(p); }

}  // namespace

std::int32_t MapRenderContext::addRoad3D(std::int32_t record, std::uint8_t flag, std::uint16_t roadType,
                                         const PolylineStyle& style, const os::Point& start,
                                         const os::Point& end) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    if (record < 0 || static_cast<std::uint32_t>(record) >= pool.count()) return 0;
    const PolylineRecord& line = pool.record(record);
    if (!line.hasPoints() || line.count <= 0) return 0;
    // Without a mesh there are no rows to put the road in: the caller draws
    // it another way.
    if (!roadMesh_) return 0;
    // A run past its buffer is taken and dropped.
    const std::uint64_t runEnd =
        static_cast<std::uint64_t>(line.points3d >= 0 ? line.points3d : line.points2d) +
        static_cast<std::uint32_t>(line.count);
    if (runEnd > (line.points3d >= 0 ? PointBuffer::size() : FlatPointBuffer::size())) return 1;

    RoadPiece piece;
    piece.type = roadType;
    piece.flag = flag;
    const bool tilted = view_.tiltInUse != view_.topDownTilt();
    if (line.points3d < 0 || !tilted || MapViewport::isCoarseLevel(view_.level)) {
        piece.style = style;
        piece.pointCount = line.count;
        piece.start = start;
        piece.end = end;
        if (line.points3d >= 0)
            addRoadPiece(RoadMesh::kGroundRow, piece, PointBuffer::data() + line.points3d);
        else
            addFlatRoadPiece(RoadMesh::kGroundRow, piece, FlatPointBuffer::data() + line.points2d);
        return 1;
    }

    const std::int32_t count = line.count;
    if (count < 2) return 1;
    // The points stay where they are while the pieces are added: the mesh
    // copies them into its own array.
    const os::Point3* p = PointBuffer::data() + line.points3d;
    PolylineStyle source = style;
    bool firstPiece = true;
    // A piece of the scratch points or of n points from first, into a row.
    const auto closePiece = [&](const os::Point3* points, std::int32_t n, std::int32_t halfRow,
                                bool lastPiece) {
        RoadPiece out;
        out.type = roadType;
        out.flag = flag;
        out.style = source;
        source.startCap = 0;
        out.style.endCap = lastPiece ? style.endCap : 0;
        out.pointCount = n;
        if (firstPiece) out.start = start;
        if (lastPiece) out.end = end;
        firstPiece = false;
        const std::int32_t row = halfRow + RoadMesh::kGroundRow;
        if (row >= 0 && row < RoadMesh::kRowCount) addRoadPiece(row, out, points);
    };

    std::int32_t i = 0;
    bool last = false;
    while (!last) {
        // The run: segments whose heights go the same way.
        std::int32_t n = 1;
        if (count - i > 2) {
            const std::int32_t d = road3dHeightSign(std::int64_t{p[i + 1].z} - p[i].z);
            while (i + n < count - 1 && road3dHeightSign(std::int64_t{p[i + n + 1].z} - p[i + n].z) == d) ++n;
        }
        const std::int32_t e = i + n;
        last = e >= count - 1;
        const std::int32_t o = heightHalfRow(p[i].z);
        const std::int32_t t = heightHalfRow(p[e].z);
        const std::int32_t span = o > t ? o - t : t - o;
        if (span > 2 || (span == 2 && (o & 1) != 0)) {
            // Cut at every level crossed.
            const std::int32_t v = o < t ? 1 : -1;
            std::int32_t w = (o & 1) != 0 ? o : o + v;
            // Levels far outside the rows make no pieces: start at the last
            // boundary before the rows and stop past them.
            if (v > 0 && w < kLowestCutHalfRow) w = kLowestCutHalfRow;
            if (v < 0 && w > kHighestCutHalfRow) w = kHighestCutHalfRow;
            bool cutting = v > 0 ? w <= kHighestCutHalfRow : w >= kLowestCutHalfRow;
            std::int64_t boundary = std::int64_t{w + v} * kHalfLevel;
            piecePoints_.resize(0);
            bool dropped = false;
            for (std::int32_t k = i; k < e && !dropped; ++k) {
                const os::Point3& a = p[k];
                const os::Point3& b = p[k + 1];
                if (!road3dAppend(piecePoints_, a)) dropped = true;
                while (!dropped && cutting && (v > 0 ? boundary < b.z : b.z < boundary)) {
                    const std::int32_t z = static_cast<std::int32_t>(boundary);
                    // A segment starting on the boundary ends the piece at
                    // its start; any other is cut where it crosses.
                    const os::Point3 crossing = a.z == z ? a : road3dPointAtHeight(a, b, z);
                    if (a.z != z && !road3dAppend(piecePoints_, crossing)) {
                        dropped = true;
                        break;
                    }
                    closePiece(piecePoints_.data(), static_cast<std::int32_t>(piecePoints_.size()), w, false);
                    piecePoints_.resize(0);
                    piecePoints_.pushBack(crossing);
                    w += 2 * v;
                    boundary = std::int64_t{w + v} * kHalfLevel;
                    cutting = v > 0 ? w <= kHighestCutHalfRow : w >= kLowestCutHalfRow;
                }
            }
            // A scratch array that cannot grow drops the rest of the run.
            if (!dropped && road3dAppend(piecePoints_, p[e]))
                closePiece(piecePoints_.data(), static_cast<std::int32_t>(piecePoints_.size()),
                           (t & 1) != 0 ? t : t - v, last);
        } else {
            std::int32_t halfRow = o;
            if (o != t && (o & 1) == 0) halfRow = (t & 1) != 0 ? t : (o + t) / 2;
            closePiece(p + i, n + 1, halfRow, last);
        }
        i = e;
    }
    return 1;
}

void MapRenderContext::addRoadPiece(std::int32_t row, RoadPiece& piece, const os::Point3* points) {
    if (!roadMesh_) return;
    if (piece.type >= kFirstJunctionType && piece.type <= kLastJunctionType)
        piece.junctionSeq = nextJunctionSeq();
    piece.firstPoint = roadMesh_->pointCount();
    roadMesh_->addPieceLiftingJunctions(row, piece, points);
}

void MapRenderContext::addFlatRoadPiece(std::int32_t row, RoadPiece& piece, const os::Point* points) {
    if (!roadMesh_) return;
    if (piece.type >= kFirstJunctionType && piece.type <= kLastJunctionType)
        piece.junctionSeq = nextJunctionSeq();
    piece.firstPoint = roadMesh_->pointCount();
    roadMesh_->addFlatPiece(row, piece, points);
}

void MapRenderContext::drawChevronChains(std::uint32_t phase) {
    if (roads_.roadLines.isEmpty() || phase == 0) return;
    drawChevronChainsOf(roads_.roadLines, phase);
    roads_.roadLines.resize(0);
}

void MapRenderContext::drawChevronChainsOf(os::Vector<RoadPieceRef>& list, std::uint32_t phase) {
    if (!roadMesh_ || list.isEmpty()) return;
    const RoadMesh& mesh = *roadMesh_;
    // Chains that could not all be found are drawn as far as they were.
    findRoadChains(mesh, list, roads_.segmentStartIndex, roads_.segmentEndIndex, chainTaken_, chainPieces_,
                   chainStarts_);
    if (painter_ == nullptr) return;
    for (std::uint32_t k = 0; k < chainStarts_.size(); ++k) {
        const std::uint32_t from = chainStarts_[k];
        const std::uint32_t to = k + 1 < chainStarts_.size() ? chainStarts_[k + 1] : chainPieces_.size();
        const RoadPieceRef& leadRef = list[static_cast<std::uint32_t>(chainPieces_[from])];
        const RoadPiece& lead = mesh.row(leadRef.row)[static_cast<std::uint32_t>(leadRef.index)];
        const ChevronParams scales = roadTypeScales(lead.type);
        const std::uint32_t halfWidth =
            lead.style.width > 0 ? static_cast<std::uint32_t>(lead.style.width / 2) : 0;
        const os::Point3* points = nullptr;
        std::uint32_t count = 0;
        if (to - from == 1) {
            points = mesh.piecePoints(leadRef.row, leadRef.index);
            count = lead.pointCount > 0 ? static_cast<std::uint32_t>(lead.pointCount) : 0;
        } else if (joinRoadPieces(mesh, list, chainPieces_.data() + from, to - from, chainPoints_)) {
            points = chainPoints_.data();
            count = chainPoints_.size();
        }
        if (count == 0) continue;
        ChevronStrip::drawWithHeight(view_, *painter_, points, count, lead.style.arrowColor,
                                     lead.style.arrowOutlineColor, halfWidth, scales, phase,
                                     roads_.stripPair);
    }
}

}  // namespace render
