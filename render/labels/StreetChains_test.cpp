/*
 * Tests the cutting, joining and path search of the street chains, first on a single set and then
 * through the registry. A small harness adds pieces with fresh keys and requests paths, and a fake
 * tile shifts and mirrors coordinates so that expected paths can be written in map units and
 * converted by the same rule. Most inputs are tables of cases with coordinates simple enough to
 * work out lengths, angles and visible stretches by hand. The latitude enters through a cosine,
 * either 1 or one half.
 */
#include "render/labels/StreetChains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

using os::Point;
using Points = std::vector<Point>;

constexpr std::int32_t kEquator = 0x8000;
// cos 60 degrees: the ground is half as wide as the longitude grid.
constexpr std::int32_t kLat60 = 0x4000;

// The same conversion as in StreetRegistry::setFrame, for tests that use a set without a registry:
// 0x8000 gives 256 and 0x4000 gives 64.
std::int32_t cosSquaredOf(std::int32_t cosLat) {
    return static_cast<std::int32_t>((std::int64_t{cosLat} * cosLat) >> 22);
}

// The point at the given distance from `from`, with the angle counted from the positive x axis
// towards positive y. Coordinates are rounded to whole units, so angles are very slightly off; the
// cases stay at least one degree away from the 60 degree limit.
Point polar(const Point& from, double degrees, double length) {
    const double r = degrees * M_PI / 180.0;
    return Point{from.x + static_cast<std::int32_t>(std::lround(length * std::cos(r))),
                 from.y + static_cast<std::int32_t>(std::lround(length * std::sin(r)))};
}

// A tile whose pixels are map units moved by (-100, +50) and mirrored in y,
// so that a test sees the conversion was made.
class ShiftedTile : public StreetPathTile {
public:
    explicit ShiftedTile(bool confined) : confined_(confined) {}
    bool confined() const override { return confined_; }
    PathPoint mapToPixelZ(const os::Point3& p) const override { return {p.x - 100, 50 - p.y, p.z}; }

private:
    bool confined_;
};

// What ShiftedTile makes of p, with z being the height already multiplied by 65536.
PathPoint pixel(const Point& p, std::int32_t z = 0) { return {p.x - 100, 50 - p.y, z}; }

// Holds one set and the cosine its pieces are measured with, so that adding and path building use
// the same scale.
class Chains {
public:
    explicit Chains(std::int32_t cosLat = kEquator) : cosLat_(cosLat), set_(7, os::String(u"Hauptstraße")) {}

    bool add(const Points& points, std::int32_t key = -1, std::int32_t element = 0,
             const std::vector<std::int16_t>& heights = {}) {
        // A negative key asks for a fresh one, counted up from 1000 and so clear of the small keys
        // that tests pass themselves. An empty height list is passed as null, which stands for a
        // piece without heights.
        return set_.addPolyline(points.data(), static_cast<std::uint32_t>(points.size()), cosLat_,
                                cosSquaredOf(cosLat_), key < 0 ? next_++ : key, element,
                                heights.empty() ? nullptr : heights.data());
    }
    StreetChainSet& set() { return set_; }
    std::uint32_t pieces() const { return set_.pieceCount(); }
    Points points(std::uint32_t i) const {
        const StreetPolyline& p = set_.piece(i);
        return Points(p.points.begin(), p.points.end());
    }
    // Joins before building, in the same order as StreetRegistry::pathFor. The output starts with
    // a stray point, so a failed build that did not empty it would show up in the comparison of
    // the return value with the emptiness of the path.
    std::vector<PathPoint> path(const os::Rect& rect, std::int32_t wanted, bool confined) {
        set_.joinPieces();
        os::Vector<StreetPolyline*> list;
        Path out;
        out.pushBack(PathPoint{1, 2, 3});
        const ShiftedTile tile(confined);
        const bool built = set_.buildPath(rect, cosSquaredOf(cosLat_), wanted, tile, list, out);
        EXPECT_EQ(built, !out.isEmpty());
        return std::vector<PathPoint>(out.begin(), out.end());
    }

private:
    std::int32_t cosLat_;
    std::int32_t next_ = 1000;
    StreetChainSet set_;
};

std::vector<PathPoint> pixels(const Points& points) {
    std::vector<PathPoint> out;
    for (const Point& p : points) out.push_back(pixel(p));
    return out;
}

TEST(StreetChains, PiecesSplitWhereTheyTurnMoreThan60DegreesOnTheGround) {
    const Point a{0, 0};
    const Point b{10000, 0};
    const struct {
        double turn;
        std::int32_t cosLat;
        std::uint32_t pieces;
    } cases[] = {
        {50, kEquator, 1},
        {59, kEquator, 1},
        {61, kEquator, 2},
        {70, kEquator, 2},
        {150, kEquator, 2},
        {-70, kEquator, 2},
        {-50, kEquator, 1},
        // 45 degrees on the longitude grid, 63 on the ground at 60 degrees
        // north.
        {45, kLat60, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turn);
        SCOPED_TRACE(c.cosLat);
        const double turn = c.cosLat == kEquator ? c.turn : 45.0;
        // For the 45 degree case the length is 10000 * sqrt(2), which puts the end 10000 across
        // and 10000 up. At 60 degrees north the 10000 across shrink to 5000 on the ground, and
        // atan(10000 / 5000) is about 63 degrees, enough for a cut.
        const Point end = polar(b, turn, turn == 45.0 ? 10000.0 * std::sqrt(2.0) : 10000.0);
        Chains chains(c.cosLat);
        ASSERT_TRUE(chains.add({a, b, end}));
        ASSERT_EQ(chains.pieces(), c.pieces);
        if (c.pieces == 2) {
            EXPECT_EQ(chains.points(0), (Points{a, b}));
            EXPECT_EQ(chains.points(1), (Points{b, end}));
            // Both pieces meet at the vertex: one node holds both.
            ASSERT_NE(chains.set().nodeAt(b), nullptr);
            EXPECT_EQ(chains.set().nodeAt(b)->lines.size(), 2u);
        }
    }
}

// Checks single segments against values worked out by hand. For (300, 400) the length is 500 and
// the direction y = 400 * 32768 / 500 = 26214, x = 300 * 32768 / 500 = 19660, both cut down to
// whole numbers. An east-west segment at 60 degrees has half the length but still a full unit
// direction, as both the difference and the length shrink.
TEST(StreetChains, LengthsAndDirectionsFollowTheGround) {
    const struct {
        Point to;
        std::int32_t cosLat;
        std::int32_t length;
        UnitDirection start;
    } cases[] = {
        {{1000, 0}, kEquator, 1000, {0, 32768}},
        {{1000, 0}, kLat60, 500, {0, 32768}},
        {{0, -1000}, kLat60, 1000, {-32768, 0}},
        {{300, 400}, kEquator, 500, {26214, 19660}},
        // 600 x cos 60 = 300 across, 400 up.
        {{600, 400}, kLat60, 500, {26214, 19660}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Chains chains(c.cosLat);
        ASSERT_TRUE(chains.add({{0, 0}, c.to}));
        const StreetPolyline& p = chains.set().piece(0);
        EXPECT_EQ(p.length, c.length);
        EXPECT_EQ(p.startDir, c.start);
        // With one segment, the direction at the end is that at the start turned round, since both
        // point into the line.
        EXPECT_EQ(p.endDir, (UnitDirection{-c.start.y, -c.start.x}));
    }
    // A bent piece sums its segments.
    Chains chains(kLat60);
    ASSERT_TRUE(chains.add({{0, 0}, {1000, 0}, {2000, 200}}));
    // The first segment is 1000 * 0.5 = 500 long, the second spans 500 by 200 on the ground, about
    // 539, so 1039 in all.
    EXPECT_EQ(chains.set().piece(0).length,
              500 + static_cast<std::int32_t>(std::lround(std::hypot(500, 200))));
}

// Runs the join for both storage directions of either piece. The first piece entered at the shared
// node is the one that is extended, so its direction alone decides that of the result, while b is
// turned to fit.
TEST(StreetChains, TwoPiecesMeetingStraightEnoughBecomeOne) {
    const Point a0{0, 0};
    const Point a1{1000, 0};
    const Point b1{2000, 100};
    const Points forward{a0, a1, b1};
    const Points backward{b1, a1, a0};
    const struct {
        bool aReversed;
        bool bReversed;
        Points joined;
    } cases[] = {
        {false, false, forward},
        {false, true, forward},
        {true, false, backward},
        {true, true, backward},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aReversed);
        SCOPED_TRACE(c.bReversed);
        Chains chains;
        const Points a = c.aReversed ? Points{a1, a0} : Points{a0, a1};
        const Points b = c.bReversed ? Points{b1, a1} : Points{a1, b1};
        ASSERT_TRUE(chains.add(a, 1, 0, {5, 6}));
        ASSERT_TRUE(chains.add(b));
        // Taken before joining, as the second piece no longer exists afterwards.
        const std::int32_t lengths = chains.set().piece(0).length + chains.set().piece(1).length;
        chains.set().joinPieces();
        ASSERT_EQ(chains.pieces(), 1u);
        EXPECT_EQ(chains.points(0), c.joined);
        const StreetPolyline& p = chains.set().piece(0);
        EXPECT_EQ(p.length, lengths);
        // Heights follow the points; b had none.
        const std::vector<std::int16_t> heights(p.heights.begin(), p.heights.end());
        // Piece a carries 5 and 6 in its own point order and b contributes a zero. With a
        // reversed, b's outer point comes first, so the zero does too.
        EXPECT_EQ(heights,
                  c.aReversed ? (std::vector<std::int16_t>{0, 5, 6}) : (std::vector<std::int16_t>{5, 6, 0}));
        // The outer ends keep their own directions.
        const UnitDirection east{0, 32768};
        if (c.aReversed) {
            EXPECT_EQ(p.endDir, east);
            // At b1 the line runs back 1000 west and 100 down, so x is close to -32768 and y
            // slightly negative.
            EXPECT_LT(p.startDir.x, -30000);
            EXPECT_LT(p.startDir.y, 0);
        } else {
            EXPECT_EQ(p.startDir, east);
            EXPECT_LT(p.endDir.x, -30000);
            EXPECT_LT(p.endDir.y, 0);
        }
        // The node between them is gone; the outer nodes name the piece.
        EXPECT_EQ(chains.set().nodeAt(a1), nullptr);
        ASSERT_NE(chains.set().nodeAt(b1), nullptr);
        // The node at b1 listed b before the join; it has to name the merged piece now, or later
        // joins and path searches would stop there.
        EXPECT_EQ(chains.set().nodeAt(b1)->lines[0], &p);
        EXPECT_TRUE(chains.set().joined());
    }
}

// The straightness at the node decides: a deflection of 50 degrees gives about 21063, above the
// cosine of 60 degrees, and one of 70 degrees about 11207, below it. Three pieces at a node stay
// apart although two of them are in line. The chain of three shows that a merged piece is joined
// again at the next node in the same pass.
TEST(StreetChains, PiecesStayApartAtSharpJunctionsAndWhereThreeMeet) {
    const Point n{1000, 0};
    const struct {
        const char* what;
        std::vector<Points> pieces;
        std::uint32_t after;
    } cases[] = {
        {"deflected by 50 degrees", {{{0, 0}, n}, {n, polar(n, 50, 1000)}}, 1},
        {"deflected by 70 degrees", {{{0, 0}, n}, {n, polar(n, 70, 1000)}}, 2},
        {"a right angle", {{{0, 0}, n}, {n, {1000, 1000}}}, 2},
        {"three at a node", {{{0, 0}, n}, {n, {2000, 0}}, {n, {1000, 1000}}}, 3},
        {"a chain of three", {{{0, 0}, n}, {n, {2000, 0}}, {{2000, 0}, {3000, 0}}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Chains chains;
        for (const Points& p : c.pieces) ASSERT_TRUE(chains.add(p));
        chains.set().joinPieces();
        EXPECT_EQ(chains.pieces(), c.after);
    }
}

// Seen from either shared node the two pieces have the same far end, so both are removed rather
// than merged into a closed line. The bend in each is about 44 degrees, too little for addPolyline
// to cut it, so exactly two pieces meet here.
TEST(StreetChains, TwoPiecesClosingALoopAreRemoved) {
    Chains chains;
    const Point p{0, 0};
    const Point q{1000, 0};
    ASSERT_TRUE(chains.add({p, {500, 200}, q}));
    ASSERT_TRUE(chains.add({q, {500, -200}, p}));
    // A piece elsewhere stays.
    ASSERT_TRUE(chains.add({{0, 5000}, {1000, 5000}}));
    chains.set().joinPieces();
    ASSERT_EQ(chains.pieces(), 1u);
    EXPECT_EQ(chains.points(0), (Points{{0, 5000}, {1000, 5000}}));
    for (std::uint32_t i = 0; i < chains.set().nodeCount(); ++i) {
        // The node at the far side of the loop may remain, but without lines; no node may still
        // point to a removed piece.
        for (const StreetPolyline* line : chains.set().node(i).lines) EXPECT_EQ(line, &chains.set().piece(0));
    }
}

// Goes through the reasons for refusing a polyline. A key pair counts as held only when both parts
// match, so another element key under the same piece key is accepted.
TEST(StreetChains, PiecesThatCannotBeStoredAreIgnored) {
    Chains chains;
    EXPECT_TRUE(chains.add({{0, 0}, {100, 0}}, 1, 2));
    EXPECT_FALSE(chains.add({{0, 0}, {100, 0}}, 1, 2)) << "same keys";
    EXPECT_TRUE(chains.add({{0, 50}, {100, 50}}, 1, 3)) << "another element of the piece";
    EXPECT_FALSE(chains.add({{0, 0}}));
    EXPECT_FALSE(chains.add({{5, 5}, {5, 5}, {5, 5}})) << "one point repeated";
    EXPECT_FALSE(chains.add({{0, 0}, {100, 0}, {100, 100}, {0, 0}})) << "closed ring";
    EXPECT_EQ(chains.pieces(), 2u);
    chains.set().joinPieces();
    EXPECT_TRUE(chains.set().joined());
    // A repeated point gives no segment without a direction.
    EXPECT_TRUE(chains.add({{0, 200}, {0, 200}, {100, 200}, {100, 200}, {200, 200}}));
    // Adding a piece takes back the joined state, so that the next joinPieces looks at the nodes
    // again.
    EXPECT_FALSE(chains.set().joined());
    EXPECT_EQ(chains.points(2), (Points{{0, 200}, {100, 200}, {200, 200}}));
    EXPECT_EQ(chains.set().piece(2).startDir, (UnitDirection{0, 32768}));
}

// A piece that leaves a point and comes back to it smoothly, with sharp turns
// on the way in and out: the loop between the two cuts at that point closes
// on itself and is dropped, like a whole piece that does.
TEST(StreetChains, ALoopCutOutOfAPieceIsDropped) {
    const Point a{0, -1000};
    const Point p{0, 0};
    const Point s{-1000, -500};
    Points piece{a};
    // The points go round a circle of radius 1000 about (0, 1000), starting and ending at p. Each
    // turn on the circle is 45 degrees and is not cut. Coming from a, the line turns by 67.5
    // degrees at p, and leaving for s by about 131, so both visits to p are cut.
    for (int k = 0; k <= 8; ++k) piece.push_back(polar({0, 1000}, -90 + 45 * k, 1000));
    piece.push_back(s);
    ASSERT_EQ(piece[1], p);
    ASSERT_EQ(piece[9], p);
    Chains chains;
    ASSERT_TRUE(chains.add(piece));
    // Of the three stretches the middle one starts and ends at p and is left out, while
    // addPolyline still reports success.
    ASSERT_EQ(chains.pieces(), 2u);
    EXPECT_EQ(chains.points(0), (Points{a, p}));
    EXPECT_EQ(chains.points(1), (Points{p, s}));
    EXPECT_EQ(chains.set().nodeAt(p)->lines.size(), 2u);
}

// S runs east to the junction N, where a straight branch of length `straight`
// and one turning by 40 degrees of length `bent` go on; nothing is joined at
// N, as three pieces meet there.
struct Fork {
    Point s{0, 0};
    Point n{10000, 0};
    Point straightEnd;
    Point bentEnd;

    Fork(Chains& chains, double straight, double bent) {
        straightEnd = polar(n, 0, straight);
        bentEnd = polar(n, 40, bent);
        chains.add({s, n});
        chains.add({n, straightEnd});
        chains.add({n, bentEnd});
    }
};

TEST(StreetChains, ThePathTakesTheBranchThatReachesTheWantedLengthElseTheStraighterLongOne) {
    // Ends one unit before the junction at x = 10000, so that neither branch is visible and the
    // piece from s to n is always the seed.
    const os::Rect seedOnly{-100, -100, 9999, 100};
    // The score is length times straightness, the bent branch having about 25101 for 40 degrees.
    // In the first case 9000 * 32768 = 294912000 beats 10000 * 25101 = 251010000; in the second
    // 5000 * 32768 = 163840000 does not. The wanted length is compared with the branch alone,
    // without the 10000 of the seed.
    const struct {
        const char* what;
        double straight;
        double bent;
        std::int32_t wanted;
        bool takesBent;
    } cases[] = {
        {"both short: length x straightness, the straight one", 9000, 10000, 100000, false},
        {"both short: length x straightness, the long bent one", 5000, 10000, 100000, true},
        {"only the bent one reaches the wanted length", 9000, 10000, 9500, true},
        {"both reach it: the straighter one", 9000, 10000, 8000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Chains chains;
        const Fork fork(chains, c.straight, c.bent);
        const std::vector<PathPoint> path = chains.path(seedOnly, c.wanted, false);
        EXPECT_EQ(path, pixels({fork.s, fork.n, c.takesBent ? fork.bentEnd : fork.straightEnd}));
        EXPECT_EQ(chains.set().wantedLength(), c.wanted);
    }
}

// Follows one street with and without confinement. The side streets make three pieces meet at each
// junction, which prevents joining, and they turn off at 90 degrees, so the path never follows
// them.
TEST(StreetChains, AConfinedTileStopsThePathAtItsEdge) {
    // A straight street cut at two junctions with side streets at right
    // angles, so nothing is joined.
    Chains chains;
    chains.add({{0, 0}, {1000, 0}});
    chains.add({{1000, 0}, {2000, 0}});
    chains.add({{2000, 0}, {3000, 0}});
    chains.add({{1000, 0}, {1000, 1000}});
    chains.add({{2000, 0}, {2000, 1000}});
    const os::Rect tile{0, -10, 2500, 10};
    // The last piece ends at x = 3000, outside the tile that stops at 2500, so a confined path
    // ends at the node before it even though part of that piece is in view.
    EXPECT_EQ(chains.path(tile, 100000, true), pixels({{0, 0}, {1000, 0}, {2000, 0}}));
    EXPECT_EQ(chains.path(tile, 100000, false), pixels({{0, 0}, {1000, 0}, {2000, 0}, {3000, 0}}));
    // The seed is the longest piece in view: here the middle one, extended
    // both ways.
    const os::Rect middle{1100, -10, 2900, 10};
    EXPECT_EQ(chains.path(middle, 100000, false), pixels({{0, 0}, {1000, 0}, {2000, 0}, {3000, 0}}));
    // The second and third pieces both show 900 units, and the earlier one wins the tie. Its first
    // node at x = 1000 lies outside the rectangle, which ends the path there, and the next piece
    // is refused for its far end at 3000. The seed itself is kept whole, including the part
    // outside.
    EXPECT_EQ(chains.path(middle, 100000, true), pixels({{1000, 0}, {2000, 0}}));
    // Nothing in view: no path.
    EXPECT_TRUE(chains.path(os::Rect{50000, 50000, 60000, 60000}, 100, false).empty());
}

// The second piece meets the first at a right angle, so the path is the first piece alone. Its
// heights 3 and -2 come out as 196608 and -131072, and the fake tile passes z through unchanged.
TEST(StreetChains, PathHeightsBecomeZInTilePixels) {
    Chains chains;
    chains.add({{0, 0}, {1000, 0}}, 1, 0, {3, -2});
    chains.add({{1000, 0}, {1000, 1000}}, 2, 0);
    const std::vector<PathPoint> path = chains.path(os::Rect{0, -10, 2000, 10}, 100, false);
    EXPECT_EQ(path, (std::vector<PathPoint>{pixel({0, 0}, 3 * 65536), pixel({1000, 0}, -2 * 65536)}));
}

// A braid: between each pair of junctions along the street six pieces run,
// bowed north and south by different amounts, and every way through is a
// path worth trying.  A search that follows them all takes minutes; it must
// end at once.
TEST(StreetChains, APathSearchThroughABraidEnds) {
    Chains chains;
    // Six ways through each of 24 levels make 6^24, about 4.7 * 10^18 routes; kExtendBudget is
    // what bounds the search.
    constexpr std::int32_t kLevels = 24;
    const std::int32_t bows[] = {-150, -90, -30, 30, 90, 150};
    chains.add({{-1000, 0}, {0, 0}});
    for (std::int32_t i = 0; i < kLevels; ++i) {
        const std::int32_t x = i * 1000;
        for (const std::int32_t bow : bows) chains.add({{x, 0}, {x + 500, bow}, {x + 1000, 0}});
    }
    chains.add({{kLevels * 1000, 0}, {kLevels * 1000 + 1000, 0}});
    // The rectangle shows the lead-in piece alone, which makes it the seed, and the wanted length
    // of 2^30 is far beyond the whole street. Beyond the first two points the route depends on
    // where the budget runs out, so just the start and a minimum size are checked.
    const std::vector<PathPoint> path = chains.path(os::Rect{-1000, -10, -1, 10}, 1 << 30, false);
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path[0], pixel({-1000, 0}));
    EXPECT_EQ(path[1], pixel({0, 0}));
}

// Uses a bare polyline, as the function needs its points and no set. With cosSquared 64 the
// east-west lengths are halved, 400 to 200. In the range 150 to 320, the 50 units of the entering
// segment stand alone, and 100 + 20 make the longest stretch.
TEST(StreetChains, VisibleLengthIsTheLongestStretchInTheRectangle) {
    StreetPolyline line;
    for (const Point& p : Points{{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}}) line.points.pushBack(p);
    const struct {
        os::Rect rect;
        std::int32_t cosSquared;
        std::int32_t visible;
    } cases[] = {
        {{0, -1, 400, 1}, 256, 400},
        {{0, -1, 400, 1}, 64, 200},
        // The entering segment's inside part closes its own stretch.
        {{150, -1, 1000, 1}, 256, 200},
        // The leaving segment's inside part ends the stretch before it.
        {{150, -1, 320, 1}, 256, 120},
        {{150, -1, 180, 1}, 256, 30},
        {{0, 10, 400, 20}, 256, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StreetChainSet::visibleLength(line, c.rect, c.cosSquared), c.visible)
            << c.rect.x0 << ".." << c.rect.x1 << " at " << c.cosSquared;
    }
}

// Follows two names through adding, path request and clearing. A later piece of a known name
// returns the existing set and its id argument is ignored, so the id stays 11.
TEST(StreetRegistry, OneSetPerNameWithTheFirstId) {
    StreetRegistry registry;
    registry.setFrame(0, kEquator);
    const Point piece[] = {{0, 0}, {100, 0}};
    const Point other[] = {{100, 0}, {200, 0}};
    StreetChainSet* a = registry.addPiece(piece, 2, 11, os::String(u"Ring"), 1, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id(), 11);
    EXPECT_EQ(registry.addPiece(other, 2, 12, os::String(u"Ring"), 2, 0), a);
    EXPECT_EQ(a->id(), 11);
    EXPECT_EQ(a->pieceCount(), 2u);
    StreetChainSet* b = registry.addPiece(piece, 2, 12, os::String(u"Gasse"), 1, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(registry.find(os::String(u"Gasse")), b);
    // A single point is refused before a set is looked up or created, so the name stays unknown.
    EXPECT_EQ(registry.addPiece(piece, 1, 13, os::String(u"Weg"), 1, 0), nullptr);
    EXPECT_EQ(registry.find(os::String(u"Weg")), nullptr);
    EXPECT_EQ(registry.setCount(), 2u);

    // The path request joins the pieces first.
    Path path;
    // A leftover point, to show that pathFor empties the output before filling it.
    path.pushBack(PathPoint{9, 9, 9});
    const ShiftedTile tile(false);
    ASSERT_TRUE(registry.pathFor(os::Rect{0, -10, 150, 10}, a, 1000, path, tile));
    EXPECT_TRUE(a->joined());
    EXPECT_EQ(std::vector<PathPoint>(path.begin(), path.end()), pixels({{0, 0}, {100, 0}, {200, 0}}));
    // A null set gives no path, and the path from the previous request must be gone too.
    EXPECT_FALSE(registry.pathFor(os::Rect{0, -10, 150, 10}, nullptr, 1000, path, tile));
    EXPECT_TRUE(path.isEmpty());

    EXPECT_GT(registry.byteSize(), 0u);
    registry.clear();
    EXPECT_EQ(registry.setCount(), 0u);
    EXPECT_EQ(registry.byteSize(), 0u);
    EXPECT_EQ(registry.find(os::String(u"Ring")), nullptr);
    // After clearing, the name has to get a new set instead of leading to an index that no longer
    // exists.
    EXPECT_NE(registry.addPiece(piece, 2, 14, os::String(u"Ring"), 1, 0), nullptr);
}

// The middle point lies 40 units off the line between its neighbours, so a tolerance of 20 keeps
// it and one of 100 drops it. In the 3D version it is expected to go as well, despite its height
// of 70000.
TEST(StreetRegistry, PiecesAreSimplifiedByTheFramesTolerance) {
    const os::Point points[] = {{0, 0}, {500, 40}, {1000, 0}};
    const os::Point3 points3[] = {{0, 0, 1}, {500, 40, 70000}, {1000, 0, -70000}};
    const struct {
        std::int32_t tolerance;
        std::uint32_t kept;
    } cases[] = {{0, 3}, {20, 3}, {100, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tolerance);
        StreetRegistry registry;
        registry.setFrame(c.tolerance, kEquator);
        StreetChainSet* set = registry.addPiece(points, 3, 1, os::String(u"A"), 1, 0);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->piece(0).count(), c.kept);
        set = registry.addPieceWithHeights(points3, 3, 2, os::String(u"B"), 1, 0);
        ASSERT_NE(set, nullptr);
        const StreetPolyline& p = set->piece(0);
        ASSERT_EQ(p.count(), c.kept);
        ASSERT_EQ(p.heights.size(), c.kept);
        EXPECT_EQ(p.heights[0], 1);
        // The heights 70000 and -70000 are limited to 32767 and -32768 rather than wrapped.
        EXPECT_EQ(p.heights[c.kept - 1], -32768) << "heights are 16 bits";
        if (c.kept == 3) {
            EXPECT_EQ(p.heights[1], 32767);
        }
    }
}

// The tolerance depends on the map ratio and the scale factor and is the same at each latitude,
// while the cosine follows the center. North and south 60 degrees have to give the same cosine.
TEST(StreetRegistry, TheFrameComesFromTheView) {
    const double latitudes[] = {0.0, 60.0, -60.0, 89.0};
    for (const double latitude : latitudes) {
        SCOPED_TRACE(latitude);
        MapViewport view;
        view.ratioNum = 4;
        view.ratioDen = 1000;
        view.center = testing::degrees(8.7, latitude);
        StreetRegistry registry;
        registry.prepare(view, 2);
        // 10 x 2 pixels at 1000 / 4 map units a pixel.
        EXPECT_EQ(registry.tolerance(), 5000);
        EXPECT_EQ(registry.cosLat(), os::fixedCos(view.center.y));
        EXPECT_NEAR(registry.cosLat(), 32768.0 * std::cos(latitude * M_PI / 180.0), 40.0);
        EXPECT_EQ(registry.cosSquared(), (registry.cosLat() * registry.cosLat()) >> 22);
        // Lives until the end of the loop body. The next round expects a tolerance of 5000 again,
        // so the projection has to be back by then.
        const testing::ProjectionScope mercator(ProjectionMode::kMercator);
        registry.prepare(view, 2);
        EXPECT_EQ(registry.tolerance(), 0);
    }
    StreetRegistry registry;
    registry.setFrame(0, kLat60);
    // 0x4000 squared is 2^28, and shifted right by 22 that is 64, a quarter of 256.
    EXPECT_EQ(registry.cosSquared(), 64);
}

}  // namespace

}  // namespace render
