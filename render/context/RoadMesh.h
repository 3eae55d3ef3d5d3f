// The road pieces of one frame of the tilted view, sorted into 13 height
// rows (row 4 the ground, even rows on a level, odd rows between two), with
// one shared array of their vertices.  The render context owns one and
// empties it between frames, keeping the capacity; the memory-pressure
// registry may take the spare capacity back from any thread, so every
// operation that changes or scans the mesh holds its registration's mutex.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "render/draw/PolylineStyle.h"

namespace render {

// The half-row of a height (512 units a level): even on a level, odd
// strictly between two; the division truncates toward zero.
constexpr std::int32_t heightHalfRow(std::int32_t z) {
    return 2 * (z / 512) + (z % 512 == 0 ? 0 : (z > 0 ? 1 : -1));
}

struct RoadPiece {
    PolylineStyle style;
    // The piece's vertices: a run of the mesh's vertex array.
    std::int32_t firstPoint = 0;
    std::int32_t pointCount = 0;
    // Set by the mesh when the piece is added; -1 before.
    std::int32_t indexInRow = -1;
    // The ends the chevron chains join by ({0, 0}: none); 0 in the pieces
    // the mesh cuts off.
    os::Point start{0, 0};
    os::Point end{0, 0};
    // Low 12 bits the type, high 4 bits the subtype.
    std::uint16_t type = 0;
    std::uint16_t junctionSeq = 0;
    // Arrows wanted.
    std::uint8_t flag = 0;
};

class RoadMesh {
public:
    static constexpr std::int32_t kRowCount = 13;
    static constexpr std::int32_t kGroundRow = 4;
    // Map units between two height rows; the frame start sets it.
    static constexpr std::int32_t kFrameRowHeight = 512;
    // A junction piece lifts its part within this many metres of a junction.
    static constexpr float kJunctionLiftMetres = 20.0f;
    static std::int32_t rowHeight();
    static void setRowHeight(std::int32_t height);

    RoadMesh();
    ~RoadMesh();
    RoadMesh(const RoadMesh&) = delete;
    RoadMesh& operator=(const RoadMesh&) = delete;

    // Empties the rows and the vertices, keeping their capacity.
    void reset();

    // The points go to the end of the vertex array (piece.firstPoint is set
    // to where they start) and a copy of the piece (its indexInRow set) to
    // the row; false, the piece dropped, when either could not grow.
    bool addPiece(std::int32_t row, RoadPiece& piece, const os::Point3* points);
    // Each point at the row's height: (row - 4) x rowHeight().
    bool addFlatPiece(std::int32_t row, RoadPiece& piece, const os::Point* points);
    // Junction pieces (types 272..287) lift the part that climbs toward a
    // junction at their higher end one row up.
    bool addPieceLiftingJunctions(std::int32_t row, RoadPiece& piece, const os::Point3* points);
    // More than two pieces of the rows around (other than road types
    // 256..329) start or end at p.
    bool isJunction(const os::Point3& p, std::int32_t row) const;
    // The registry's release: when the bytes held are at least amount (or
    // amount is 0xFFFFFFFF, everything), the spare capacity is given back
    // and the bytes held are the answer; else nothing is done and 0.
    std::uint32_t releaseMemory(std::uint32_t amount);

    // No lock: the row passes read after the frame's pieces are in.
    const os::Vector<RoadPiece>& row(std::int32_t r) const { return rows_[r]; }
    const os::Point3* piecePoints(std::int32_t row, std::int32_t index) const;
    const os::Point3* piecePointsOf(std::int32_t row, const RoadPiece& piece) const;
    std::int32_t pointCount() const;

    // The mutex the registry's release also takes (recursive).
    void lock() const;
    void unlock() const;

    class Lock {
    public:
        explicit Lock(const RoadMesh& mesh) : mesh_(mesh) { mesh_.lock(); }
        ~Lock() { mesh_.unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        const RoadMesh& mesh_;
    };

private:
    // Appends the points (false, nothing appended, when there is no room).
    bool appendPoints(const os::Point3* points, std::int32_t count);
    bool appendFlatPoints(const os::Point* points, std::int32_t count, std::int32_t z);
    // Appends a copy of the piece to the row, its indexInRow set.
    bool appendToRow(std::int32_t row, RoadPiece& piece);
    // A cut-off part of a junction piece: the piece's style without an end
    // cap, pointCount points from points.
    bool addCutPart(std::int32_t row, const RoadPiece& piece, std::uint8_t startCap, const os::Point3* points,
                    std::int32_t pointCount);

    os::Vector<os::Point3> vertices_;
    os::Vector<RoadPiece> rows_[kRowCount];
    // The registry's entry: its mutex is the mesh's (owned by the registry).
    os::CacheBase* holder_ = nullptr;
    os::MemoryPressure::Handle registration_ = nullptr;
};

}  // namespace render
