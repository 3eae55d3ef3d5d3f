/*
 * Walks a path segment by segment over the occupancy grid and strings the free stretches together
 * into runs. Along the part of a segment that lies in the tile, visitBandCell flips the finder
 * between free and blocked, and advanceTo turns the ground covered while free into a piece.
 * addPiece extends the current run when the piece starts where the last one ended, and otherwise
 * opens a new run. Runs hold index ranges into pieces_, so finish must set the last range before
 * runs are sorted or read. runPoints and splitRunAtEdge rebuild point lists from those ranges.
 */
#include "render/labels/PathRunFinder.h"

#include <cstdlib>

#include "base/system/IntMath.h"
#include "render/labels/GridWalks.h"
#include "render/labels/LabelGrid.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/labels/StreetPaths.h"

namespace render {

namespace {

// Keeps the low 32 bits, so a difference out of range wraps instead of overflowing a signed type:
// 4294967301 becomes 5.
std::int32_t narrow(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// a b / c for differences of 32-bit coordinates, whose products may pass 63
// bits on a damaged path.
std::int64_t wideMulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    // The quotient truncates toward zero: -7 * 1 / 2 gives -3. c must not be zero; advanceTo
    // passes the dominant coordinate difference, which is nonzero once equal positions are ruled
    // out.
    return static_cast<std::int64_t>(static_cast<__int128>(a) * b / c);
}

std::int32_t distance(const PathPoint& a, const PathPoint& b) {
    return static_cast<std::int32_t>(
        os::hypot(narrow(std::int64_t{b.x} - a.x), narrow(std::int64_t{b.y} - a.y)));
}

// A border point of the segment s-e with its height interpolated by the
// distance from s.
PathPoint crossingOn(const PathPoint& s, const PathPoint& e, const os::Point& at) {
    const PathPoint flat{at.x, at.y, s.z};
    if (s.z == e.z) return flat;
    // Only z is taken from the interpolated point. x and y stay those of the clip, so rounding
    // along the segment cannot shift the crossing off the place the clip gave it.
    const PathPoint z = pointAlong(s, e, distance(s, flat), distance(s, e));
    return {at.x, at.y, z.z};
}

// A repeat of the last point counts as success, so false means only that pushBack failed.
bool pushDistinct(Path& out, const PathPoint& p) {
    if (!out.isEmpty() && out.back() == p) return true;
    return out.pushBack(p);
}

}  // namespace

void PathRunFinder::setTile(std::int32_t pixelWidth, std::int32_t pixelHeight, std::int32_t cellWidth,
                            std::int32_t cellHeight) {
    pixelWidth_ = pixelWidth;
    pixelHeight_ = pixelHeight;
    // Both cell sizes are divisors in build and walkSegment, so zero must not get through.
    cellWidth_ = cellWidth < 1 ? 1 : cellWidth;
    cellHeight_ = cellHeight < 1 ? 1 : cellHeight;
}

bool PathRunFinder::inside(const PathPoint& p) const {
    // The far edges are excluded: with a width of 256, x = 255 is inside and x = 256 is not.
    return p.x >= 0 && p.x < pixelWidth_ && p.y >= 0 && p.y < pixelHeight_;
}

void PathRunFinder::start(const Path& path) {
    path_ = &path;
    runs_.resize(0);
    pieces_.resize(0);
    failed_ = false;
    // A run is opened before any piece exists, so that the first piece has one to extend; its
    // default firstPiece of 0 is already that piece's index. The flags judge path[0] alone and are
    // corrected as pieces arrive.
    PathRun first;
    first.flags = !path.isEmpty() && inside(path[0]) ? kRunInside : kRunOutside;
    failed_ = !runs_.pushBack(first);
    currentRun_ = 0;
    beginSegment(0);
}

// Being blocked does not carry over from the segment before. The -1 also lets a blocked finder
// make its first stop without the two-cell gap.
void PathRunFinder::beginSegment(std::uint32_t segment) {
    segment_ = segment;
    lastPoint_ = path_ != nullptr && segment < path_->size() ? (*path_)[segment] : PathPoint{};
    lastDistance_ = -1;
    blocked_ = false;
}

void PathRunFinder::addPiece(const RunPiece& piece, std::int32_t insideLength) {
    // Must be read before the push, which makes this piece the last one. Ends have to match
    // exactly for a run to go on, so even a one-pixel gap splits it.
    const bool continues = pieces_.isEmpty() || pieces_.back().end == piece.start;
    if (!pieces_.pushBack(piece) || runs_.isEmpty()) {
        failed_ = true;
        return;
    }
    const auto index = static_cast<std::int32_t>(pieces_.size() - 1);
    if (continues) {
        PathRun& run = runs_[currentRun_];
        run.length += piece.length;
        run.insideLength += insideLength;
        // A crossing piece has a part in the tile, so the run is no longer wholly outside; unless
        // both its ends are inside, the run is no longer wholly inside either.
        if ((piece.flags & kPieceCrosses) != 0) {
            run.flags &= static_cast<std::uint8_t>(~kRunOutside);
            if ((piece.flags & kPieceInside) == 0) run.flags &= static_cast<std::uint8_t>(~kRunInside);
        }
        return;
    }
    // Only now is the old run's last piece known: lastPiece is not updated while a run grows, and
    // finish does the same for the final run.
    runs_[currentRun_].lastPiece = index - 1;
    PathRun run;
    run.firstPiece = index;
    run.lastPiece = index;
    run.length = piece.length;
    run.insideLength = insideLength;
    if ((piece.flags & (kPieceInside | kPieceCrosses)) == 0) run.flags |= kRunOutside;
    // Copying the bit across works because kPieceInside and kRunInside have the same value;
    // changing one means changing both.
    run.flags |= piece.flags & kPieceInside;
    if (!runs_.pushBack(run)) {
        failed_ = true;
        return;
    }
    currentRun_ = runs_.size() - 1;
}

void PathRunFinder::appendPiece(const PathPoint& from, const PathPoint& to, std::int32_t length) {
    RunPiece piece;
    piece.start = from;
    piece.end = to;
    piece.length = length;
    const bool fromInside = inside(from), toInside = inside(to);
    if (fromInside && toInside) piece.flags |= kPieceInside;
    // Starts as the whole length and is cut down only when the clip reports a crossing. A single
    // crossing with neither end inside is a mere touch and counts 0.
    std::int32_t insideLength = length;
    const SegmentClip clip = clipSegmentToRect({from.x, from.y}, {to.x, to.y}, pixelWidth_, pixelHeight_);
    if (clip.hit) {
        piece.flags |= kPieceCrosses;
        piece.firstCrossing = crossingOn(from, to, clip.firstClip);
        if (clip.twoPoints) {
            piece.flags |= kPieceCrossesTwice;
            piece.secondCrossing = crossingOn(from, to, clip.secondClip);
            insideLength = distance(piece.firstCrossing, piece.secondCrossing);
        } else if (toInside) {
            insideLength = distance(piece.firstCrossing, to);
        } else if (fromInside) {
            insideLength = distance(from, piece.firstCrossing);
        } else {
            insideLength = 0;
        }
    }
    addPiece(piece, insideLength);
}

void PathRunFinder::appendOutsidePiece(const PathPoint& from, const PathPoint& to) {
    RunPiece piece;
    piece.start = from;
    piece.end = to;
    piece.length = distance(from, to);
    // Taken before addPiece, after which back() would be this very piece. If the piece does not
    // continue the run, addPiece has already opened one marked as outside.
    const bool continues = pieces_.isEmpty() || pieces_.back().end == from;
    addPiece(piece, 0);
    // A piece that goes on from the run takes the run out of the tile.
    if (continues && !runs_.isEmpty()) runs_[currentRun_].flags &= static_cast<std::uint8_t>(~kRunInside);
}

bool PathRunFinder::advanceTo(std::int32_t x, std::int32_t y) {
    if (path_ == nullptr || segment_ + 1 >= path_->size()) return false;
    const PathPoint p = (*path_)[segment_];
    const PathPoint q = (*path_)[segment_ + 1];
    if (p.samePosition(q)) return false;
    const std::int64_t dx = std::int64_t{q.x} - p.x;
    const std::int64_t dy = std::int64_t{q.y} - p.y;
    const std::int64_t len = os::hypot(narrow(dx), narrow(dy));
    PathPoint n;
    std::int64_t u = 0;
    // The longer axis drives the interpolation, ties going to y, so the divisor is never zero.
    // From (0, 0) to (30, 40) with y = 20, along is 20, n.x is 20 * 30 / 40 = 15, and u is 20 * 50
    // / 40 = 25.
    if (std::llabs(dy) < std::llabs(dx)) {
        const std::int64_t along = std::int64_t{x} - p.x;
        n.x = x;
        n.y = narrow(p.y + wideMulDiv(along, dy, dx));
        n.z = p.z == q.z ? p.z : narrow(p.z + wideMulDiv(std::int64_t{q.z} - p.z, along, dx));
        u = wideMulDiv(along, len, dx);
    } else {
        const std::int64_t along = std::int64_t{y} - p.y;
        n.y = y;
        n.x = narrow(p.x + wideMulDiv(along, dx, dy));
        n.z = p.z == q.z ? p.z : narrow(p.z + wideMulDiv(std::int64_t{q.z} - p.z, along, dy));
        u = wideMulDiv(along, len, dy);
    }
    // u is the distance from the segment's start. Targets behind the start, on it or past the end
    // are refused, leaving the finder's state untouched.
    if (u < 1 || u > len) return false;
    if (!blocked_ && u <= lastDistance_) return false;
    // With cells 4 wide and the last stop at 10, a blocked finder is refused up to 18 and moves
    // from 19 on. The cell width is the measure on steep segments too.
    if (blocked_ && lastDistance_ >= 0 && u <= std::int64_t{lastDistance_} + 2 * std::int64_t{cellWidth_})
        return false;
    if (!blocked_) {
        // The segment's start is distance 0 (the finder marks it -1 only to
        // tell that nothing has been passed yet).
        const std::int64_t from = lastDistance_ < 0 ? 0 : lastDistance_;
        appendPiece(lastPoint_, n, narrow(u - from));
    }
    // A blocked finder moves its last point without adding a piece. The next piece then starts
    // away from the previous end, which is what makes addPiece open a new run.
    lastDistance_ = narrow(u);
    lastPoint_ = n;
    return true;
}

// Gathers the cells lying under one center of the band and judges that center once the walk has
// moved on to the next.
bool PathRunFinder::visitBandCell(std::int32_t centerColumn, std::int32_t centerRow, std::uint16_t cell) {
    if (firstCell_) {
        firstCell_ = false;
        centerColumn_ = centerColumn;
        centerRow_ = centerRow;
        centerOccupied_ = false;
    } else if (centerColumn != centerColumn_ || centerRow != centerRow_) {
        // Only a change of state needs a stop, at the middle pixel of the finished center. If
        // advanceTo refuses it, blocked_ keeps its value and the next center gets to try again.
        if (centerOccupied_ != blocked_) {
            const std::int32_t mx = centerColumn_ * cellWidth_ + cellWidth_ / 2;
            const std::int32_t my = centerRow_ * cellHeight_ + cellHeight_ / 2;
            if (advanceTo(mx, my)) blocked_ = centerOccupied_;
        }
        centerColumn_ = centerColumn;
        centerRow_ = centerRow;
        centerOccupied_ = false;
    }
    // One cell that is not free, anywhere across the band, marks the whole center.
    if (cellKind(cell) != CellKind::Free) centerOccupied_ = true;
    return true;
}

void PathRunFinder::walkSegment(std::uint32_t segment, std::int32_t thickness, LabelGrid& grid) {
    const PathPoint p = (*path_)[segment];
    const PathPoint q = (*path_)[segment + 1];
    beginSegment(segment);
    const bool pInside = inside(p), qInside = inside(q);
    os::Point a{p.x, p.y}, b{q.x, q.y};
    SegmentClip clip;
    if (!pInside || !qInside) {
        clip = clipSegmentToRect(a, b, pixelWidth_, pixelHeight_);
        if (!clip.hit) {
            // A segment that misses the tile has no cells to test, so it is taken whole as free.
            appendOutsidePiece(p, q);
            return;
        }
        // Moves outer ends to the border before they become cell indexes. With two clip points the
        // second is the exit; a lone one serves as entry, exit or touching point, depending on
        // which ends are outside.
        if (!pInside) a = clip.firstClip;
        if (!qInside) b = clip.twoPoints ? clip.secondClip : clip.firstClip;
    }
    firstCell_ = true;
    walkGridCells(grid, a.x / cellWidth_, a.y / cellHeight_, b.x / cellWidth_, b.y / cellHeight_, thickness,
                  [this](std::int32_t column, std::int32_t row, std::uint16_t cell) {
                      return visitBandCell(column, row, cell);
                  });
    if (blocked_ && clip.hit && !qInside) {
        // The band is occupied up to the border: what lies beyond it may
        // still carry the name into the neighbour.
        lastPoint_ = crossingOn(p, q, clip.twoPoints ? clip.secondClip : clip.firstClip);
        // Must match the new lastPoint_, since advanceTo subtracts it to get the length of the
        // piece beyond the border. Clearing blocked_ also lifts the two-cell gap there.
        lastDistance_ = distance(p, lastPoint_);
        blocked_ = false;
    }
    // At q the interpolation is exact, so a free piece ends precisely on the point where the next
    // segment starts, and the run carries on around the corner. A finder still blocked adds
    // nothing.
    advanceTo(q.x, q.y);
}

bool PathRunFinder::build(const Path& path, std::int32_t labelHeight, LabelGrid& grid) {
    start(path);
    if (path.size() < 2) return false;
    // Rounds up to whole cells: a name 20 high over cells 8 high needs 19 / 8 + 1 = 3 rows.
    // Heights of zero or less end up as 1.
    const std::int32_t thickness = (labelHeight - 1) / cellHeight_ + 1;
    for (std::uint32_t s = 0; s + 1 < path.size(); ++s) walkSegment(s, thickness < 1 ? 1 : thickness, grid);
    finish();
    // Running out of memory does not stop the walk; failed_ stays set until the next start and is
    // reported here.
    return !failed_ && !pieces_.isEmpty();
}

void PathRunFinder::finish() {
    if (!runs_.isEmpty() && !pieces_.isEmpty())
        runs_[currentRun_].lastPiece = static_cast<std::int32_t>(pieces_.size() - 1);
}

// A strict order, false for equal runs, which the stability of sortRuns rests on. Runs wholly
// outside lack the inside flag too, so they also go ahead of the inside ones.
bool PathRunFinder::runBefore(const PathRun& a, const PathRun& b) {
    const bool aInside = (a.flags & kRunInside) != 0, bInside = (b.flags & kRunInside) != 0;
    if (aInside != bInside) return !aInside;
    if (a.insideLength != b.insideLength) return a.insideLength < b.insideLength;
    return a.length < b.length;
}

// Reorders runs_ alone, so piece indexes stay valid, but currentRun_ may then point at a different
// run. No piece should be added afterwards without a new start.
void PathRunFinder::sortRuns() {
    for (std::uint32_t i = 1; i < runs_.size(); ++i) {
        const PathRun run = runs_[i];
        std::uint32_t j = i;
        while (j > 0 && runBefore(run, runs_[j - 1])) {
            runs_[j] = runs_[j - 1];
            --j;
        }
        runs_[j] = run;
    }
}

bool PathRunFinder::runPoints(std::uint32_t run, Path& out) const {
    out.resize(0);
    if (run >= runs_.size()) return true;
    const PathRun& r = runs_[run];
    // Catches the empty run that start opens: its range is 0 to 0 while pieces_ has no element.
    // The result is then an empty path, not a failure.
    if (r.firstPiece < 0 || r.lastPiece >= static_cast<std::int32_t>(pieces_.size())) return true;
    if (r.firstPiece > r.lastPiece) return true;
    if (!out.pushBack(pieces_[static_cast<std::uint32_t>(r.firstPiece)].start)) return false;
    for (std::int32_t i = r.firstPiece; i <= r.lastPiece; ++i)
        if (!pushDistinct(out, pieces_[static_cast<std::uint32_t>(i)].end)) return false;
    return true;
}

// Goes through the pieces in order with a part that only moves forward, from before to inside to
// after. Once the run has left, later pieces stay in the after list even if they enter the tile
// again.
bool PathRunFinder::splitRunAtEdge(std::uint32_t run, RunParts& parts) const {
    parts.before.resize(0);
    parts.inside.resize(0);
    parts.after.resize(0);
    parts.beforeLength = parts.insideLength = parts.afterLength = 0;
    if (run >= runs_.size()) return true;
    const PathRun& r = runs_[run];
    if (r.firstPiece < 0 || r.firstPiece > r.lastPiece ||
        r.lastPiece >= static_cast<std::int32_t>(pieces_.size()))
        return true;
    enum class Part { Before, Inside, After };
    const RunPiece& first = pieces_[static_cast<std::uint32_t>(r.firstPiece)];
    Part part = inside(first.start) ? Part::Inside : Part::Before;
    bool ok = pushDistinct(part == Part::Inside ? parts.inside : parts.before, first.start);
    for (std::int32_t i = r.firstPiece; ok && i <= r.lastPiece; ++i) {
        const RunPiece& piece = pieces_[static_cast<std::uint32_t>(i)];
        const bool crosses = (piece.flags & kPieceCrosses) != 0;
        switch (part) {
        case Part::Before:
            if (!crosses) {
                ok = pushDistinct(parts.before, piece.end);
                break;
            }
            // The crossing goes into both lists, so the two parts meet at the border without a
            // gap.
            ok = pushDistinct(parts.before, piece.firstCrossing) &&
                 pushDistinct(parts.inside, piece.firstCrossing);
            if ((piece.flags & kPieceCrossesTwice) != 0) {
                ok = ok && pushDistinct(parts.inside, piece.secondCrossing) &&
                     pushDistinct(parts.after, piece.secondCrossing) && pushDistinct(parts.after, piece.end);
                part = Part::After;
            } else if (inside(piece.end)) {
                ok = ok && pushDistinct(parts.inside, piece.end);
                part = Part::Inside;
            } else {
                // Only touches the border on its way past.
                ok = ok && pushDistinct(parts.after, piece.firstCrossing) &&
                     pushDistinct(parts.after, piece.end);
                part = Part::After;
            }
            break;
        case Part::Inside:
            if (!crosses || inside(piece.end)) {
                ok = pushDistinct(parts.inside, piece.end);
                break;
            }
            {
                // With two crossings, the second in the piece's direction is where it leaves.
                const PathPoint exit =
                    (piece.flags & kPieceCrossesTwice) != 0 ? piece.secondCrossing : piece.firstCrossing;
                ok = pushDistinct(parts.inside, exit) && pushDistinct(parts.after, exit) &&
                     pushDistinct(parts.after, piece.end);
            }
            part = Part::After;
            break;
        case Part::After:
            ok = pushDistinct(parts.after, piece.end);
            break;
        }
    }
    // On failure the lists may be partly filled while the lengths are still 0.
    if (!ok) return false;
    // Collected in path order, which ends at the entry point; callers expect it to start there.
    parts.before.reverse();
    parts.beforeLength = pathLength(parts.before);
    parts.insideLength = pathLength(parts.inside);
    parts.afterLength = pathLength(parts.after);
    return true;
}

std::uint32_t PathRunFinder::byteSize() const {
    // Capacity rather than size, so room reserved beyond the current elements is counted too.
    return runs_.capacity() * sizeof(PathRun) + pieces_.capacity() * sizeof(RunPiece);
}

}  // namespace render
