// Cuts a street's label path into runs: stretches along which a band as
// high as the name covers only free cells of the tile's fine grid.  A run is
// a chain of pieces that follow one another without a gap; an occupied
// stretch ends a run, and the next free piece starts a new one.  Pieces and
// runs remember how they lie against the tile's square, so that a run that
// leaves the tile can be split at its edge and continued in a neighbour.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "render/labels/PathCorners.h"

namespace render {

class LabelGrid;

// A free stretch of one path segment, in tile pixels.
struct RunPiece {
    PathPoint start;
    PathPoint end;
    std::int32_t length = 0;
    std::uint8_t flags = 0;
    // Where the piece crosses the tile's border, in the piece's direction.
    PathPoint firstCrossing;
    PathPoint secondCrossing;
};

struct PathRun {
    std::int32_t firstPiece = 0;
    std::int32_t lastPiece = 0;
    std::int32_t length = 0;
    // The part of length inside the tile's square.
    std::int32_t insideLength = 0;
    std::uint8_t flags = 0;
};

// A run cut at the tile's border: the part before it enters (listed from
// the entry point outward), the part inside, and the part after it leaves
// (from the exit point outward), each with its length.
struct RunParts {
    Path before;
    Path inside;
    Path after;
    std::int32_t beforeLength = 0;
    std::int32_t insideLength = 0;
    std::int32_t afterLength = 0;
};

class PathRunFinder {
public:
    // Piece flags.
    static constexpr std::uint8_t kPieceInside = 1;  // both ends in the tile
    static constexpr std::uint8_t kPieceCrosses = 2;
    static constexpr std::uint8_t kPieceCrossesTwice = 4;
    // Run flags.
    static constexpr std::uint8_t kRunInside = 1;   // every piece in the tile
    static constexpr std::uint8_t kRunOutside = 2;  // wholly outside the tile

    PathRunFinder() = default;
    PathRunFinder(const PathRunFinder&) = delete;
    PathRunFinder& operator=(const PathRunFinder&) = delete;

    // The tile's size in pixels and its fine cell; a cell size below 1
    // counts as 1.
    void setTile(std::int32_t pixelWidth, std::int32_t pixelHeight, std::int32_t cellWidth,
                 std::int32_t cellHeight);

    // Cuts the path (kept by reference until the next call) into runs
    // against the grid's occupied cells, for a name labelHeight pixels high.
    // False when the path has fewer than two points or no free piece came
    // out of it.
    bool build(const Path& path, std::int32_t labelHeight, LabelGrid& grid);

    // Starts over on a path: no pieces, one empty run that is inside when
    // the path's first point is; the finder stands at segment 0.
    void start(const Path& path);
    // Stands at the start of the segment from path[segment] on, free.
    void beginSegment(std::uint32_t segment);
    // Moves along the current segment to the point whose dominant
    // coordinate is x (for a segment longer in x) or y.  A free finder adds
    // a piece up to there; a blocked one only moves, and only when the
    // point lies at least two cells beyond its last stop, so that a free
    // piece after an occupied stretch never hugs it.  False when the point
    // is not ahead of the last one on the segment.
    bool advanceTo(std::int32_t x, std::int32_t y);
    void setBlocked(bool blocked) { blocked_ = blocked; }
    bool blocked() const { return blocked_; }
    // Closes the last run; call after the last segment.
    void finish();

    // Runs that leave the tile first, then by inside length and length,
    // shortest first.  Insertion sort: stable and without allocation.
    void sortRuns();
    static bool runBefore(const PathRun& a, const PathRun& b);

    // The first piece's start, then each piece end that differs from the
    // point before it.  False when memory ran out.
    bool runPoints(std::uint32_t run, Path& out) const;
    // False when memory ran out.
    bool splitRunAtEdge(std::uint32_t run, RunParts& parts) const;

    const os::Vector<PathRun>& runs() const { return runs_; }
    const os::Vector<RunPiece>& pieces() const { return pieces_; }

    // Memory held, for the tile's count.
    std::uint32_t byteSize() const;

    // Scratch of the street placement, kept so that a tile laid out again
    // allocates nothing: a path before and after clipping, and a run cut at
    // the tile's edge.
    os::Vector<os::Point3> clipIn;
    os::Vector<os::Point3> clipOut;
    RunParts parts;

private:
    bool inside(const PathPoint& p) const;
    void appendPiece(const PathPoint& from, const PathPoint& to, std::int32_t length);
    void appendOutsidePiece(const PathPoint& from, const PathPoint& to);
    void addPiece(const RunPiece& piece, std::int32_t insideLength);
    // The cell visitor of build's band walk.
    bool visitBandCell(std::int32_t centerColumn, std::int32_t centerRow, std::uint16_t cell);
    void walkSegment(std::uint32_t segment, std::int32_t thickness, LabelGrid& grid);

    const Path* path_ = nullptr;
    os::Vector<PathRun> runs_;
    os::Vector<RunPiece> pieces_;
    std::uint32_t segment_ = 0;
    PathPoint lastPoint_;
    std::int32_t lastDistance_ = -1;
    bool blocked_ = false;
    std::uint32_t currentRun_ = 0;
    bool failed_ = false;

    std::int32_t pixelWidth_ = 0;
    std::int32_t pixelHeight_ = 0;
    std::int32_t cellWidth_ = 1;
    std::int32_t cellHeight_ = 1;

    // The band walk's current center and whether anything lies under it.
    bool firstCell_ = true;
    std::int32_t centerColumn_ = 0;
    std::int32_t centerRow_ = 0;
    bool centerOccupied_ = false;
};

}  // namespace render
