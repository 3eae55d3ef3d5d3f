#include "render/context/RoadMesh.h"

#include "base/system/Geo.h"

namespace render {

namespace {

std::int32_t rowHeightValue = RoadMesh::kFrameRowHeight;

// More vertices than a frame could show come only from damaged data.
constexpr std::uint32_t kMaxVertices = 0xFFFFFFu;

// The memory-pressure registry's entry of a mesh: its mutex is the mesh's
// lock, and a release asks the mesh for its spare capacity.
class RoadMeshHolder final : public os::CacheBase {
public:
    explicit RoadMeshHolder(RoadMesh& mesh) : os::CacheBase(0), mesh_(mesh) {}
    std::uint32_t release(std::uint32_t bytes) override { return mesh_.releaseMemory(bytes); }

private:
    RoadMesh& mesh_;
};

bool meshIsOtherLine(std::uint16_t type) {
    const std::uint32_t t = type & 0xFFFu;
    return t < 256 || t > 329;
}

bool meshIsJunctionType(std::uint16_t type) { return type >= 272 && type <= 287; }

bool meshSamePoint(const os::Point3& a, const os::Point3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Metres of the map-unit distance, without a latitude factor.
float meshFlatDistance(const os::Point3& a, const os::Point3& b) {
    return os::geo::distanceUnscaled(os::Point{a.x, a.y}, os::Point{b.x, b.y});
}

}  // namespace

std::int32_t RoadMesh::rowHeight() { return rowHeightValue; }

void RoadMesh::setRowHeight(std::int32_t height) { rowHeightValue = height; }

RoadMesh::RoadMesh() {
    holder_ = new RoadMeshHolder(*this);
    registration_ = os::MemoryPressure::instance().addHolder(holder_);
}

RoadMesh::~RoadMesh() {
    // The registry owns the holder (and with it the mutex): once it is
    // removed no release can reach this mesh.
    os::MemoryPressure::instance().remove(registration_);
    holder_ = nullptr;
}

void RoadMesh::lock() const {
    holder_->mutex().lock();
    holder_->raiseBusy();
}

void RoadMesh::unlock() const {
    holder_->lowerBusy();
    holder_->mutex().unlock();
}

void RoadMesh::reset() {
    Lock hold(*this);
    vertices_.resize(0);
    for (os::Vector<RoadPiece>& r : rows_) r.resize(0);
}

bool RoadMesh::appendPoints(const os::Point3* points, std::int32_t count) {
    if (count < 0 || (count > 0 && points == nullptr)) return false;
    const std::uint32_t n = static_cast<std::uint32_t>(count);
    if (n > kMaxVertices - vertices_.size() || !vertices_.reserveMore(n)) return false;
    const std::uint32_t first = vertices_.size();
    if (!vertices_.resize(first + n)) return false;
    for (std::uint32_t i = 0; i < n; ++i) vertices_[first + i] = points[i];
    return true;
}

bool RoadMesh::appendFlatPoints(const os::Point* points, std::int32_t count, std::int32_t z) {
    if (count < 0 || (count > 0 && points == nullptr)) return false;
    const std::uint32_t n = static_cast<std::uint32_t>(count);
    if (n > kMaxVertices - vertices_.size() || !vertices_.reserveMore(n)) return false;
    const std::uint32_t first = vertices_.size();
    if (!vertices_.resize(first + n)) return false;
    for (std::uint32_t i = 0; i < n; ++i) vertices_[first + i] = os::Point3{points[i].x, points[i].y, z};
    return true;
}

bool RoadMesh::appendToRow(std::int32_t row, RoadPiece& piece) {
    os::Vector<RoadPiece>& target = rows_[row];
    piece.indexInRow = static_cast<std::int32_t>(target.size());
    return target.pushBack(piece);
}

bool RoadMesh::addPiece(std::int32_t row, RoadPiece& piece, const os::Point3* points) {
    if (row < 0 || row >= kRowCount) return false;
    Lock hold(*this);
    // The piece's run starts where its points go, whatever the caller
    // counted: a run past the vertices would be read by the row passes.
    piece.firstPoint = static_cast<std::int32_t>(vertices_.size());
    // Points that find no room drop the piece: its row could not name them.
    if (!appendPoints(points, piece.pointCount)) return false;
    return appendToRow(row, piece);
}

bool RoadMesh::addFlatPiece(std::int32_t row, RoadPiece& piece, const os::Point* points) {
    if (row < 0 || row >= kRowCount) return false;
    Lock hold(*this);
    piece.firstPoint = static_cast<std::int32_t>(vertices_.size());
    if (!appendFlatPoints(points, piece.pointCount, (row - kGroundRow) * rowHeight())) return false;
    return appendToRow(row, piece);
}

bool RoadMesh::addCutPart(std::int32_t row, const RoadPiece& piece, std::uint8_t startCap,
                          const os::Point3* points, std::int32_t pointCount) {
    RoadPiece part;
    part.style = piece.style;
    part.style.startCap = startCap;
    part.style.endCap = 0;
    part.firstPoint = piece.firstPoint;
    part.pointCount = pointCount;
    part.indexInRow = -1;
    part.type = piece.type;
    part.junctionSeq = piece.junctionSeq;
    part.flag = piece.flag;
    return addPiece(row, part, points);
}

bool RoadMesh::addPieceLiftingJunctions(std::int32_t row, RoadPiece& piece, const os::Point3* points) {
    if (!meshIsJunctionType(piece.type)) return addPiece(row, piece, points);
    if (row < 0 || row >= kRowCount || piece.pointCount < 1 || points == nullptr) return false;
    Lock hold(*this);
    // The lifted part goes one row up; the top row has none above it.
    const std::int32_t upper = row + 1 < kRowCount ? row + 1 : row;
    const std::uint8_t endCap = piece.style.endCap;
    piece.style.endCap = 0;
    // A piece of two points is cut at its midpoint: it needs a third point.
    os::Point3 three[3];
    const os::Point3* p = points;
    std::int32_t n = piece.pointCount;
    auto splitTwo = [&]() {
        const os::Point3 a = p[0];
        const os::Point3 b = p[n - 1];
        three[0] = a;
        three[1] = os::Point3{static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2),
                              static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2),
                              static_cast<std::int32_t>((std::int64_t{a.z} + b.z) / 2)};
        three[2] = b;
        p = three;
        n = 3;
    };

    // Climbing toward a junction at the start: the start's part goes up.
    if (n >= 2 && p[0].z > p[n - 1].z && isJunction(p[0], row)) {
        std::int32_t k = 1;
        if (n <= 2) {
            splitTwo();
        } else {
            for (std::int32_t i = 2; i <= n - 2; ++i)
                if (meshFlatDistance(p[0], p[i]) >= kJunctionLiftMetres) {
                    k = i;
                    break;
                }
        }
        addCutPart(upper, piece, piece.style.startCap, p, k + 1);
        piece.style.startCap = 0;
        piece.firstPoint = static_cast<std::int32_t>(vertices_.size());
        p += k;
        n -= k;
    }
    // Climbing toward a junction at the end: the rest stays, the end's part
    // goes up.
    if (n >= 2 && p[0].z < p[n - 1].z && isJunction(p[n - 1], row)) {
        std::int32_t m = n - 2;
        if (n <= 2) {
            splitTwo();
            m = 1;
        } else {
            for (std::int32_t i = n - 3; i >= 1; --i)
                if (meshFlatDistance(p[n - 1], p[i]) >= kJunctionLiftMetres) {
                    m = i;
                    break;
                }
        }
        addCutPart(row, piece, piece.style.startCap, p, m + 1);
        piece.style.startCap = 0;
        piece.firstPoint = static_cast<std::int32_t>(vertices_.size());
        p += m;
        n -= m;
        row = upper;
    }
    piece.style.endCap = endCap;
    piece.pointCount = n;
    return addPiece(row, piece, p);
}

bool RoadMesh::isJunction(const os::Point3& p, std::int32_t row) const {
    Lock hold(*this);
    const std::int32_t first = row - 1 > 0 ? row - 1 : 0;
    const std::int32_t last = row + 1 < kRowCount - 1 ? row + 1 : kRowCount - 1;
    std::int32_t ends = 0;
    for (std::int32_t r = first; r <= last; ++r) {
        for (const RoadPiece& piece : rows_[r]) {
            if (!meshIsOtherLine(piece.type) || piece.pointCount < 1) continue;
            const os::Point3* q = vertices_.data() + piece.firstPoint;
            if (meshSamePoint(q[0], p) || meshSamePoint(q[piece.pointCount - 1], p)) ++ends;
        }
    }
    return ends > 2;
}

std::uint32_t RoadMesh::releaseMemory(std::uint32_t amount) {
    Lock hold(*this);
    std::uint64_t held = std::uint64_t{vertices_.size()} * sizeof(os::Point3);
    for (const os::Vector<RoadPiece>& r : rows_) held += std::uint64_t{r.size()} * sizeof(RoadPiece);
    const std::uint32_t bytes = held > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(held);
    if (amount != os::MemoryPressure::Everything && bytes < amount) return 0;
    // Shrinking copies into a smaller block: when that block cannot be had
    // the vector is kept as it is.
    (void)vertices_.shrinkToFit();
    for (os::Vector<RoadPiece>& r : rows_) (void)r.shrinkToFit();
    return bytes;
}

const os::Point3* RoadMesh::piecePoints(std::int32_t row, std::int32_t index) const {
    return vertices_.data() + rows_[row][static_cast<std::uint32_t>(index)].firstPoint;
}

const os::Point3* RoadMesh::piecePointsOf(std::int32_t row, const RoadPiece& piece) const {
    return piecePoints(row, piece.indexInRow);
}

std::int32_t RoadMesh::pointCount() const {
    Lock hold(*this);
    return static_cast<std::int32_t>(vertices_.size());
}

}  // namespace render
