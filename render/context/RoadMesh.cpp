#include "render/context/RoadMesh.h"

namespace render {

namespace {

std::int32_t rowHeightValue = RoadMesh::kFrameRowHeight;

}  // namespace

std::int32_t RoadMesh::rowHeight() { return rowHeightValue; }

void RoadMesh::setRowHeight(std::int32_t height) { rowHeightValue = height; }

RoadMesh::RoadMesh() = default;

RoadMesh::~RoadMesh() = default;

void RoadMesh::lock() const {}

void RoadMesh::unlock() const {}

void RoadMesh::reset() {
    Lock hold(*this);
    vertices_.resize(0);
    for (os::Vector<RoadPiece>& r : rows_) r.resize(0);
}

bool RoadMesh::addPiece(std::int32_t row, RoadPiece& piece, const os::Point3* points) {
    if (row < 0 || row >= kRowCount || piece.pointCount < 0) return false;
    Lock hold(*this);
    const std::uint32_t first = vertices_.size();
    if (!vertices_.resize(first + static_cast<std::uint32_t>(piece.pointCount))) return false;
    for (std::int32_t i = 0; i < piece.pointCount; ++i)
        vertices_[first + static_cast<std::uint32_t>(i)] = points[i];
    os::Vector<RoadPiece>& target = rows_[row];
    piece.indexInRow = static_cast<std::int32_t>(target.size());
    return target.pushBack(piece);
}

bool RoadMesh::addFlatPiece(std::int32_t row, RoadPiece& piece, const os::Point* points) {
    if (row < 0 || row >= kRowCount || piece.pointCount < 0) return false;
    Lock hold(*this);
    const std::int32_t z = (row - kGroundRow) * rowHeight();
    const std::uint32_t first = vertices_.size();
    if (!vertices_.resize(first + static_cast<std::uint32_t>(piece.pointCount))) return false;
    for (std::int32_t i = 0; i < piece.pointCount; ++i)
        vertices_[first + static_cast<std::uint32_t>(i)] = os::Point3{points[i].x, points[i].y, z};
    os::Vector<RoadPiece>& target = rows_[row];
    piece.indexInRow = static_cast<std::int32_t>(target.size());
    return target.pushBack(piece);
}

bool RoadMesh::addPieceLiftingJunctions(std::int32_t row, RoadPiece& piece, const os::Point3* points) {
    return addPiece(row, piece, points);
}

bool RoadMesh::isJunction(const os::Point3&, std::int32_t) const { return false; }

std::uint32_t RoadMesh::releaseMemory(std::uint32_t) { return 0; }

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
