/*
 * Lays out a fictional square region of towns from a seed, using only integer arithmetic and its
 * own random numbers. A builder picks all the town names first, then handles one town at a time:
 * river, street grid with addresses, ring road, motorway, park and points of interest. Streets are
 * collected as lines of node indices with a kind for each piece, and emit() cuts these into roads.
 * Later stages attach to nodes and river heights that earlier ones stored, so the order of the
 * stages matters. Neighbouring towns join through shared border nodes, and the bounds are computed
 * once everything is placed.
 */
#include "tools/demoatlas/TownGenerator.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/demoatlas/TownWords.h"

namespace map::demo {
namespace {

// Everything is laid out in whole metres, east and north of the first
// town's centre, and turned into map units only when a node is made: the
// layout stays integer and the same on every machine.
constexpr std::uint8_t kCoordinateBits = 24;
// With 24 coordinate bits this is 2^7 = 128 map units, so the low seven bits of every generated
// coordinate are zero. One step is about 1.5 m east and 2.4 m north.
constexpr std::int64_t kUnit = std::int64_t{1} << (31 - kCoordinateBits);
// Map units per 100 m near 50.1 N (a degree of longitude is shorter there).
constexpr std::int64_t kUnitsPer100mEast = 8354;
constexpr std::int64_t kUnitsPer100mNorth = 5359;
// The first town's centre, 8.7 E 50.1 N, in steps of kUnit.
constexpr std::int64_t kOriginStepsEast = (std::int64_t{87} << 31) / 3600 / kUnit;
constexpr std::int64_t kOriginStepsNorth = (std::int64_t{501} << 31) / 3600 / kUnit;

// The town's plan (metres from its centre).
constexpr std::int64_t kHalf = 1500;  // to the town's edge, shared with the next town
constexpr std::int64_t kSpacing = 2 * kHalf;
constexpr int kLines = 13;  // grid streets each way, kStep apart
constexpr int kBlocks = kLines - 1;
constexpr std::int64_t kGridMin = -900;
constexpr std::int64_t kStep = 150;
constexpr int kAxis = 6;  // the main streets crossing in the centre
constexpr std::int64_t kRing = 1150;
// The ring is a square of half-width kRing whose corners are cut off between (1150, 750) and (750,
// 1150).
constexpr std::int64_t kRingCorner = 750;
// This is midway between grid row 8 at 300 m and row 9 at 450 m. With the wiggle the river stays
// within 355 to 395, and a bridge reaching 30 m either side stays within 325 to 425, so bridge
// ends never pass a junction.
constexpr std::int64_t kRiverY = 375;
constexpr std::int64_t kRiverStep = 100;
constexpr std::int64_t kRiverWiggle = 20;
constexpr std::int64_t kBridgeHalf = 30;
constexpr int kRiverBlock = 8;  // the blocks between grid rows 8 and 9 hold the river
// From west to east along the main street come the ring at 1150, the west ramps at 1200, the
// tunnel from 1240 to 1360 under both carriageways, the east ramps at 1400 and the town's edge at
// 1500. Moving one of these must keep that order.
constexpr std::int64_t kSouthbound = 1280;
constexpr std::int64_t kNorthbound = 1320;
constexpr std::int64_t kMotorwayMiddle = 1300;
constexpr std::int64_t kMotorwayEnd = 1450;  // where the carriageways meet at the region's edge
constexpr std::int64_t kRampWest = 1200;
constexpr std::int64_t kRampEast = 1400;
constexpr std::int64_t kTunnelWest = 1240;
constexpr std::int64_t kTunnelEast = 1360;
// The ramps leave and join the carriageways this far north and south of the main street. It has to
// stay below the bridge's lowest end at 325 m.
constexpr std::int64_t kRampJoin = 250;
constexpr int kRoundaboutI = 9;
constexpr int kRoundaboutJ = 3;
constexpr std::int64_t kRoundaboutRadius = 25;
constexpr int kParkFirstBlock = 2;
constexpr int kParkLastBlock = 3;
constexpr int kPathLine = 3;  // footways cross the park on this line both ways
// Houses start this far from the street's line. kMargin is kept free at both ends of a street
// segment, kPitch is the length of one house slot and kFrontage the part of it the building fills.
constexpr std::int64_t kSetback = 10;
constexpr std::int64_t kMargin = 30;
constexpr std::int64_t kPitch = 22;
constexpr std::int64_t kFrontage = 16;
constexpr std::int64_t kBend = 3;
// Only buildings whose middle is within this distance of the centre, on each axis separately, can
// hold a point of interest.
constexpr std::int64_t kPoiReach = 650;
constexpr int kPoisPerCategory = 4;

// Position of grid line i in metres from the town's centre; grid(9) is -900 + 9 * 150 = 450.
constexpr std::int64_t grid(int i) { return kGridMin + kStep * i; }
constexpr bool oneWayEastRow(int j) { return j == 1 || j == 4; }
constexpr bool oneWayWestRow(int j) { return j == 5 || j == 11; }
constexpr bool bridgedColumn(int i) { return i == 2 || i == kAxis || i == 10; }
constexpr bool parkBlock(int bi, int bj) {
    return bi >= kParkFirstBlock && bi <= kParkLastBlock && bj >= kParkFirstBlock && bj <= kParkLastBlock;
}

// C++ division truncates towards zero, so the quotient is lowered by one when there is a remainder
// and the signs differ: -7 / 2 gives -3 and becomes -4. This keeps rounding uniform on both sides
// of the origin.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}
// Nearest integer for positive b, with halves going up: 3 / 2 gives 2, and -3 / 2 gives -1.
std::int64_t divRound(std::int64_t a, std::int64_t b) { return floorDiv(2 * a + b, 2 * b); }

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed = 0) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32); }
    // Both ends are included: between(-3, 3) draws below(7), 0 to 6, and shifts it down by 3. It
    // needs lo <= hi and a span that fits in 32 bits.
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(below(static_cast<std::uint32_t>(hi - lo + 1)));
    }
    // Fisher-Yates from the back: each step swaps the last open place with a random one up to and
    // including itself. std::shuffle is not used because its result may differ between standard
    // libraries. Empty and one-element vectors draw no numbers.
    template <class T>
    void shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[below(static_cast<std::uint32_t>(i))]);
    }

private:
    std::uint64_t state_;
};

// A place or an offset in whole metres, in most uses relative to the centre of the town being laid
// out.
struct P {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

enum class Arm : std::uint8_t { West, South, East, North };
// A turn restriction to place at column i, row j. Only lines that are emitted in their original
// direction can be named here: reversed one-way rows would no longer match the stored piece
// positions.
struct RestrictionPlan {
    int i;
    int j;
    Arm from;  // West or South: the road arriving along the line's direction
    Arm to;    // East or North: the road leaving along the line's direction
    Restriction::Kind kind;
};
// Interior four-way junctions on two-way streets, away from the park, the
// river and the roundabout.
constexpr RestrictionPlan kRestrictionPlans[] = {
    {7, 7, Arm::West, Arm::North, Restriction::Kind::No},     // no left turn
    {4, 10, Arm::South, Arm::East, Restriction::Kind::No},    // no right turn
    {2, 10, Arm::West, Arm::North, Restriction::Kind::No},    // no left turn
    {8, 3, Arm::South, Arm::North, Restriction::Kind::Only},  // straight on only
    {10, 2, Arm::South, Arm::East, Restriction::Kind::Only},  // right turn only
};

// One line of road nodes, cut into roads where the kind of piece changes.
struct Piece {
    bool skip = false;  // no road between these two nodes
    bool bridge = false;
    bool tunnel = false;
    bool footway = false;
    // emit() compares neighbouring pieces with this, so a new flag added to Piece also starts a
    // new road wherever it changes.
    bool operator==(const Piece&) const = default;
};
// Call start() once and then to() for each further node. That keeps nodes and split the same
// length and pieces one shorter, which emit() depends on.
struct Line {
    std::vector<std::uint32_t> nodes;
    std::vector<Piece> pieces;  // pieces[k] joins nodes[k] and nodes[k + 1]
    std::vector<bool> split;    // a road ends at nodes[k] and the next begins
    void start(std::uint32_t n) {
        nodes.push_back(n);
        split.push_back(false);
    }
    void to(std::uint32_t n, Piece p = {}) {
        pieces.push_back(p);
        nodes.push_back(n);
        split.push_back(false);
    }
    // All three lists must turn together. With four nodes, the piece that joined nodes 0 and 1
    // becomes piece 2 and joins the new nodes 2 and 3, which are the same two nodes.
    void reverse() {
        std::reverse(nodes.begin(), nodes.end());
        std::reverse(pieces.begin(), pieces.end());
        std::reverse(split.begin(), split.end());
    }
};

// Digits come out lowest first and are inserted at the front. The loop runs at least once, so 0
// gives "0" and not an empty string.
std::u16string decimal(std::uint32_t n) {
    std::u16string s;
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n != 0);
    return s;
}

// A well-spread 64-bit value of any input (a split-mix finaliser).
std::uint64_t mixed(std::uint64_t v) {
    // These are the steps of Random::next(), so mixed(v) equals the first number of Random(v), but
    // without any state to advance.
    v += 0x9E3779B97F4A7C15ull;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// Holds the model under construction plus the working state of the current town. town() resets
// that state, while m_, townNames_ and border_ last for the whole region.
class RegionBuilder {
public:
    RegionBuilder(std::uint32_t seed, std::uint32_t size) : seed_(seed), size_(size) {}

    // Works once per builder, as the finished model is moved out at the end.
    Model build() {
        m_.coordinateBits = kCoordinateBits;
        // The names of the country, the region and the towns come from this stream in that order.
        // Each town later seeds a stream of its own, so the number of draws made here does not
        // disturb the layouts.
        Random region(std::uint64_t{seed_} * 0x2545F4914F6CDD1Dull + 0x5851F42D4C957F2Dull);
        m_.country = words::compound(
            words::countries()[region.below(static_cast<std::uint32_t>(words::countries().size()))],
            {u"", u""}, false);
        m_.region = words::compound(
            words::regions()[region.below(static_cast<std::uint32_t>(words::regions().size()))], {u"", u""},
            false);
        chooseTownNames(region);
        // Towns are made row by row from the south-west, so their order in m_.towns equals town_ =
        // b * size_ + a. In a region of size 3, town(2, 1) is number 5. Every town field in the
        // model relies on this match.
        for (std::uint32_t b = 0; b < size_; ++b)
            for (std::uint32_t a = 0; a < size_; ++a) town(a, b);
        // Must come after the last town, because it reads the finished roads, buildings and areas.
        computeBounds();
        return std::move(m_);
    }

private:
    // Town names in a seeded order with no repeats: every prefix, suffix
    // and qualifier combination is visited once by a stride prime to their
    // number.
    void chooseTownNames(Random& rng) {
        const auto prefixes = words::townPrefixes();
        const auto suffixes = words::townSuffixes();
        const auto qualifiers = words::townQualifiers();
        const std::uint64_t total = prefixes.size() * suffixes.size() * qualifiers.size();
        const std::uint64_t offset = rng.below(static_cast<std::uint32_t>(total));
        // With gcd(stride, total) == 1, the values offset + t * stride modulo total do not repeat
        // within total steps. For total 10, offset 4 and stride 3 they run 4, 7, 0, 3, 6, 9, 2, 5,
        // 8, 1. A stride of 2 would return to 4 after five steps, so such draws are thrown away.
        std::uint64_t stride = 1;
        do stride = 1 + rng.below(static_cast<std::uint32_t>(total - 1));
        while (std::gcd(stride, total) != 1);
        // Names stay distinct only while the number of towns does not exceed total.
        const std::uint64_t towns = std::uint64_t{size_} * size_;
        for (std::uint64_t t = 0; t < towns; ++t) {
            // c is read as a mixed-radix number: qualifier first, then suffix, and the rest is the
            // prefix. With 3 qualifiers and 4 suffixes, c = 17 gives qualifier 2, then 17 / 3 = 5
            // gives suffix 1 and prefix 1.
            std::uint64_t c = (offset + t * stride) % total;
            const auto& q = qualifiers[c % qualifiers.size()];
            c /= qualifiers.size();
            const auto& s = suffixes[c % suffixes.size()];
            c /= suffixes.size();
            Names n = words::compound(prefixes[c], s, false);
            // An empty qualifier leaves the name as it is, without a trailing space.
            if (q.de[0] != 0) {
                n.de += std::u16string(u" ") + q.de;
                n.en += std::u16string(u" ") + q.en;
            }
            townNames_.push_back(std::move(n));
        }
    }

    // Takes metres from the first town's centre, not from the current one, so the same place gives
    // the same coordinates whichever town asks. Metres are rounded to whole steps before scaling
    // back: 1500 m east is 12531000 / 12800, or 979 steps of 128 units.
    Node project(std::int64_t gx, std::int64_t gy) const {
        const std::int64_t x = kOriginStepsEast + divRound(gx * kUnitsPer100mEast, 100 * kUnit);
        const std::int64_t y = kOriginStepsNorth + divRound(gy * kUnitsPer100mNorth, 100 * kUnit);
        return Node{static_cast<std::int32_t>(x * kUnit), static_cast<std::int32_t>(y * kUnit)};
    }

    // A node at a place of this town; a node on the town's edge is the one
    // node there for every town that touches it.
    std::uint32_t node(std::int64_t lx, std::int64_t ly) {
        // Turns town metres into region metres. The east edge of one town, 0 + 1500, and the west
        // edge of the next, 3000 - 1500, both give 1500 and hence the same key.
        const std::int64_t gx = cx_ + lx;
        const std::int64_t gy = cy_ + ly;
        const bool border = lx == -kHalf || lx == kHalf || ly == -kHalf || ly == kHalf;
        // Packs both coordinates into one key, x in the upper half. Adding 2^31 makes negative
        // values such as -1500 non-negative, so y cannot spill into the bits of x.
        const std::uint64_t key = static_cast<std::uint64_t>(gx + (std::int64_t{1} << 31)) << 32 |
                                  static_cast<std::uint64_t>(gy + (std::int64_t{1} << 31));
        if (border) {
            const auto found = border_.find(key);
            if (found != border_.end()) return found->second;
        }
        // Away from the border each call makes a new node, even at a place already used. Lines
        // that should connect must therefore pass on the same index instead of asking for the same
        // place twice.
        const auto index = static_cast<std::uint32_t>(m_.nodes.size());
        m_.nodes.push_back(project(gx, gy));
        if (border) border_.emplace(key, index);
        return index;
    }
    std::uint32_t node(P p) { return node(p.x, p.y); }

    // The list of roads starts empty and is filled by emit() as the street's roads are made.
    std::uint32_t street(Names name) {
        m_.streets.push_back(Street{std::move(name), town_, {}});
        return static_cast<std::uint32_t>(m_.streets.size() - 1);
    }

    // Height of the river at x, linear between the two nearest of the 31 samples. For x = -1150
    // the distance from the west edge is 350, so k = 3 and part = 50, halfway between river_[3]
    // and river_[4]. makeRiver() must have run for this town, and x must lie within the town.
    std::int64_t riverAt(std::int64_t x) const {
        const std::int64_t from = x + kHalf;
        const auto k = static_cast<std::size_t>(floorDiv(from, kRiverStep));
        const std::int64_t part = from - static_cast<std::int64_t>(k) * kRiverStep;
        // Besides being exact, this keeps x = kHalf from reading one past the last sample.
        if (part == 0) return river_[k];
        return river_[k] + (river_[k + 1] - river_[k]) * part / kRiverStep;
    }

    // Straight on to `to`, through two shape nodes a few metres off the
    // line, as streets are seldom ruler-straight.
    void advance(Line& line, P from, P to, std::uint32_t toNode, Piece piece, bool bends) {
        // Skipped pieces, footways, bridges and tunnels stay straight and draw no random numbers.
        // Changing which pieces bend therefore shifts everything drawn later in the town.
        if (bends && !piece.skip && !piece.footway && !piece.bridge && !piece.tunnel) {
            const P d{to.x - from.x, to.y - from.y};
            for (int k = 1; k <= 2; ++k) {
                const std::int64_t off = rng_.between(-kBend, kBend);
                // The nodes sit at one and two thirds of the way and are moved only sideways: a
                // row from -900 to -750 gets them at x = -850 and -800, with y up to 3 m off.
                P b{from.x + d.x * k / 3, from.y + d.y * k / 3};
                if (d.x == 0)
                    b.x += off;
                else
                    b.y += off;
                line.to(node(b), piece);
            }
        }
        line.to(toNode, piece);
    }

    // Roads from a line: one per run of pieces of one kind, cut where asked.
    // Returns the road of every piece (-1 where none).
    std::vector<std::int64_t> emit(const Line& line, const Road& proto) {
        // Indexed by piece, not by node: entry k is the road that joins nodes k and k + 1.
        std::vector<std::int64_t> roadOf(line.pieces.size(), -1);
        std::int64_t current = -1;
        for (std::size_t k = 0; k < line.pieces.size(); ++k) {
            const Piece& p = line.pieces[k];
            // A gap closes the current road, so the next drawn piece opens a new one even if its
            // kind equals that before the gap.
            if (p.skip) {
                current = -1;
                continue;
            }
            // The test for current < 0 comes first, which also keeps the first piece from looking
            // at pieces[-1]. Plain, bridge, plain over four nodes gives three roads of two nodes
            // each.
            if (current < 0 || line.split[k] || !(p == line.pieces[k - 1])) {
                Road r;
                r.kind = proto.kind;
                r.name = proto.name;
                r.ref = proto.ref;
                r.oneWay = proto.oneWay;
                r.street = proto.street;
                r.town = town_;
                r.bridge = p.bridge;
                r.tunnel = p.tunnel;
                // A footway inside a street's line is not part of that street: it loses name,
                // number, direction and address link, and so is not listed among the street's
                // roads.
                if (p.footway) {
                    r.kind = RoadKind::Footway;
                    r.name = {};
                    r.ref.clear();
                    r.oneWay = false;
                    r.street.reset();
                }
                // The new road starts on the node where the previous piece ended, so roads cut
                // from one line stay connected.
                r.nodes.push_back(line.nodes[k]);
                current = static_cast<std::int64_t>(m_.roads.size());
                if (r.street) m_.streets[*r.street].roads.push_back(static_cast<std::uint32_t>(current));
                m_.roads.push_back(std::move(r));
            }
            // The road is reached by index on purpose, since m_.roads may move its elements when
            // it grows.
            m_.roads[static_cast<std::size_t>(current)].nodes.push_back(line.nodes[k + 1]);
            roadOf[k] = current;
        }
        return roadOf;
    }

    // Builds the pattern that emit() copies from. Nodes, town, bridge and tunnel are left out
    // because emit() sets them for each road.
    static Road roadOf(RoadKind kind, bool oneWay, std::optional<std::uint32_t> street, Names name) {
        Road r;
        r.kind = kind;
        r.oneWay = oneWay;
        r.street = street;
        r.name = std::move(name);
        return r;
    }

    // Lays out the town in column a, row b. makeRiver() comes first because bridges need the
    // river's height, and makeStreets() creates the ring and ramp nodes used by makeRing() and
    // makeMotorway(). makePois() picks from the buildings collected on the way. All stages draw
    // from rng_, so swapping even independent ones changes the result.
    void town(std::uint32_t a, std::uint32_t b) {
        town_ = b * size_ + a;
        cx_ = static_cast<std::int64_t>(a) * kSpacing;
        cy_ = static_cast<std::int64_t>(b) * kSpacing;
        west_ = a > 0;
        east_ = a + 1 < size_;
        south_ = b > 0;
        north_ = b + 1 < size_;
        // A fresh stream from the seed and the town's number, so what one town draws cannot affect
        // the next.
        rng_ = Random((std::uint64_t{seed_} << 32 | town_) ^ 0xD1B54A32D192ED03ull);
        candidates_.clear();

        Town t;
        t.name = townNames_[town_];
        t.centre = project(cx_, cy_);
        m_.towns.push_back(t);

        makeRiver();
        makeStreets();
        makeRing();
        makeMotorway();
        makeParkAndLake();
        makePois();
    }

    // Samples the river every 100 m from edge to edge and keeps the heights in river_ for
    // riverAt(). The bridged columns at -600, 0 and 600 fall exactly on samples.
    void makeRiver() {
        river_.clear();
        Waterway w;
        w.town = town_;
        w.name =
            words::compound(words::rivers()[rng_.below(static_cast<std::uint32_t>(words::rivers().size()))],
                            {u"", u""}, false);
        for (std::int64_t x = -kHalf; x <= kHalf; x += kRiverStep) {
            // The ends stay on the middle line, so rivers of neighbouring
            // towns meet.
            const std::int64_t y =
                (x == -kHalf || x == kHalf) ? kRiverY : kRiverY + rng_.between(-kRiverWiggle, kRiverWiggle);
            river_.push_back(y);
            w.nodes.push_back(node(x, y));
        }
        m_.waterways.push_back(std::move(w));
    }

    // Works in passes: shared nodes, then the lines of all 13 rows and 13 columns, then cuts for
    // the restrictions, then roads, restrictions and addresses. Roads can only be emitted once
    // every cut is marked, and restrictions need the resulting road indices.
    void makeStreets() {
        // Junctions first, so every line shares them.
        std::array<std::array<std::uint32_t, kLines>, kLines> junction{};
        // The roundabout replaces one junction. Its entry stays 0, which is also a real node's
        // index, so no line may use it.
        for (int i = 0; i < kLines; ++i)
            for (int j = 0; j < kLines; ++j)
                if (i != kRoundaboutI || j != kRoundaboutJ) junction[i][j] = node(grid(i), grid(j));
        ringEast_ = node(kRing, 0);
        ringWest_ = node(-kRing, 0);
        ringNorth_ = node(0, kRing);
        ringSouth_ = node(0, -kRing);
        rampWest_ = node(kRampWest, 0);
        rampEast_ = node(kRampEast, 0);

        // The roundabout: eight nodes counter-clockwise from the east.
        const P rc{grid(kRoundaboutI), grid(kRoundaboutJ)};
        // 70 / 99 is close to the cosine of 45 degrees, which keeps the circle in integers: 25 *
        // 70 / 99 = 17.
        constexpr std::int64_t kDiagonal = kRoundaboutRadius * 70 / 99;
        const std::array<P, 8> around = {P{kRoundaboutRadius, 0},  P{kDiagonal, kDiagonal},
                                         P{0, kRoundaboutRadius},  P{-kDiagonal, kDiagonal},
                                         P{-kRoundaboutRadius, 0}, P{-kDiagonal, -kDiagonal},
                                         P{0, -kRoundaboutRadius}, P{kDiagonal, -kDiagonal}};
        std::array<std::uint32_t, 8> circle{};
        for (std::size_t k = 0; k < 8; ++k) circle[k] = node(rc.x + around[k].x, rc.y + around[k].y);
        {
            Road r = roadOf(RoadKind::Tertiary, true, std::nullopt, {});
            r.roundabout = true;
            r.town = town_;
            r.nodes.assign(circle.begin(), circle.end());
            // Repeating the first node closes the loop, so eight distinct nodes give eight pieces.
            r.nodes.push_back(circle[0]);
            m_.roads.push_back(std::move(r));
        }
        // Streets attach at the four compass points, which are the even entries of the circle.
        const std::uint32_t rbEast = circle[0], rbNorth = circle[2], rbWest = circle[4], rbSouth = circle[6];

        // Names: the two main streets, then a base word each for the rest.
        const auto mains = words::mainStreets();
        const std::uint32_t mainH = rng_.below(static_cast<std::uint32_t>(mains.size()));
        // Adds 1 to n - 1 modulo n, so the second main street never gets the first one's name.
        // With five names and mainH = 3 the choices are 4, 0, 1 and 2. It takes at least two names
        // for this to hold.
        const std::uint32_t mainV = (mainH + 1 + rng_.below(static_cast<std::uint32_t>(mains.size() - 1))) %
                                    static_cast<std::uint32_t>(mains.size());
        std::vector<std::uint32_t> bases(words::streetBases().size());
        std::iota(bases.begin(), bases.end(), 0u);
        rng_.shuffle(bases);
        std::size_t nextBase = 0;
        // Each call for a line off the axes uses up one shuffled base, so no base entry serves two
        // streets of a town. There are 24 such lines, and the word list must have at least that
        // many bases because nextBase is not checked.
        auto lineName = [&](bool axis, std::uint32_t main) {
            if (axis) return words::compound(mains[main], {u"", u""}, false);
            const auto& base = words::streetBases()[bases[nextBase++]];
            const auto& kind =
                words::streetKinds()[rng_.below(static_cast<std::uint32_t>(words::streetKinds().size()))];
            return words::compound(base, kind, true);
        };

        // Lines 0..12 run east (rows), 13..25 north (columns).
        std::array<Line, 2 * kLines> lines;
        // Bend nodes, bridge ends and approach nodes make positions uneven, so they are recorded
        // while a line is built. Rows are indexed by j and columns by kLines + i; -1 marks the
        // roundabout, where no single junction exists.
        std::array<std::array<std::int64_t, kLines>, 2 * kLines> at{};  // junction -> position in its line
        std::array<std::uint32_t, 2 * kLines> streets{};
        for (auto& row : at) row.fill(-1);

        for (int j = 0; j < kLines; ++j) {
            Line& line = lines[static_cast<std::size_t>(j)];
            const bool axis = j == kAxis;
            const std::int64_t y = grid(j);
            streets[static_cast<std::size_t>(j)] = street(lineName(axis, mainH));
            if (axis) {
                // The main street reaches the town's edge only if there is a neighbour to meet.
                // Otherwise it begins at the ring.
                if (west_) {
                    line.start(node(-kHalf, 0));
                    line.to(ringWest_);
                } else {
                    line.start(ringWest_);
                }
                line.to(junction[0][j]);
            } else {
                line.start(junction[0][j]);
            }
            at[j][0] = static_cast<std::int64_t>(line.nodes.size() - 1);
            P from{grid(0), y};
            for (int i = 1; i < kLines; ++i) {
                Piece piece;
                piece.footway = j == kPathLine && i - 1 >= kParkFirstBlock && i - 1 <= kParkLastBlock;
                const P to{grid(i), y};
                if (j == kRoundaboutJ && i == kRoundaboutI) {
                    // The row stops at the circle's west side, at x = 425, and goes on from its
                    // east side at 475. The skipped piece between them keeps it one line while
                    // traffic has to use the circle.
                    advance(line, from, P{to.x - kRoundaboutRadius, y}, rbWest, piece, !axis);
                    line.to(rbEast, Piece{.skip = true});
                    from = P{to.x + kRoundaboutRadius, y};
                    continue;
                }
                advance(line, from, to, junction[i][j], piece, !axis);
                at[j][i] = static_cast<std::int64_t>(line.nodes.size() - 1);
                from = to;
            }
            // East of the grid the street always goes on to the east ramps, because the motorway's
            // links end there. The tunnel passes under both carriageways without sharing a node,
            // so no junction arises.
            if (axis) {
                line.to(ringEast_);
                line.to(rampWest_);
                line.to(node(kTunnelWest, 0));
                line.to(node(kTunnelEast, 0), Piece{.tunnel = true});
                line.to(rampEast_);
                if (east_) line.to(node(kHalf, 0));
            }
        }
        for (int i = 0; i < kLines; ++i) {
            const std::size_t id = static_cast<std::size_t>(kLines + i);
            Line& line = lines[id];
            const bool axis = i == kAxis;
            const std::int64_t x = grid(i);
            streets[id] = street(lineName(axis, mainV));
            if (axis) {
                if (south_) {
                    line.start(node(0, -kHalf));
                    line.to(ringSouth_);
                } else {
                    line.start(ringSouth_);
                }
                line.to(junction[i][0]);
            } else {
                line.start(junction[i][0]);
            }
            at[id][0] = static_cast<std::int64_t>(line.nodes.size() - 1);
            P from{x, grid(0)};
            for (int j = 1; j < kLines; ++j) {
                Piece piece;
                piece.footway = i == kPathLine && j - 1 >= kParkFirstBlock && j - 1 <= kParkLastBlock;
                const P to{x, grid(j)};
                // Only three columns cross the river. The others get a gap but keep the junction
                // beyond it, so the line continues on the north bank.
                if (j - 1 == kRiverBlock) {
                    if (bridgedColumn(i)) {
                        const std::int64_t cross = riverAt(x);
                        line.to(node(x, cross - kBridgeHalf));
                        line.to(node(x, cross + kBridgeHalf), Piece{.bridge = true});
                        line.to(junction[i][j]);
                    } else {
                        line.to(junction[i][j], Piece{.skip = true});
                    }
                } else if (i == kRoundaboutI && j == kRoundaboutJ) {
                    advance(line, from, P{x, to.y - kRoundaboutRadius}, rbSouth, piece, !axis);
                    line.to(rbNorth, Piece{.skip = true});
                    from = P{x, to.y + kRoundaboutRadius};
                    continue;
                } else {
                    advance(line, from, to, junction[i][j], piece, !axis);
                }
                at[id][j] = static_cast<std::int64_t>(line.nodes.size() - 1);
                from = to;
            }
            if (axis) {
                line.to(ringNorth_);
                if (north_) line.to(node(0, kHalf));
            }
        }

        // Restrictions need their roads to end and begin at the junction.
        for (const RestrictionPlan& plan : kRestrictionPlans) {
            // Both lines are cut at the junction, whichever arms the plan uses. Without the cut a
            // road could run straight through, and neither "from" nor "to" would end or begin at
            // the via node.
            lines[static_cast<std::size_t>(plan.j)].split[static_cast<std::size_t>(at[plan.j][plan.i])] =
                true;
            lines[static_cast<std::size_t>(kLines + plan.i)]
                .split[static_cast<std::size_t>(at[kLines + plan.i][plan.j])] = true;
        }

        std::array<std::vector<std::int64_t>, 2 * kLines> roadOfPiece;
        for (std::size_t id = 0; id < lines.size(); ++id) {
            const int index = static_cast<int>(id % kLines);
            const bool row = id < static_cast<std::size_t>(kLines);
            const bool axis = index == kAxis;
            RoadKind kind = RoadKind::Residential;
            if (axis)
                kind = RoadKind::Secondary;
            else if (row ? (index == kRoundaboutJ || index == 9) : bridgedColumn(index))
                kind = RoadKind::Tertiary;
            const bool oneWay = row && (oneWayEastRow(index) || oneWayWestRow(index));
            // A copy is reversed so that the direction of a westbound row follows its node order.
            // For such rows the road list below is in reversed order and no longer matches the
            // positions in at.
            Line line = lines[id];
            if (row && oneWayWestRow(index)) line.reverse();
            roadOfPiece[id] = emit(line, roadOf(kind, oneWay, streets[id], m_.streets[streets[id]].name));
        }

        for (const RestrictionPlan& plan : kRestrictionPlans) {
            const std::size_t row = static_cast<std::size_t>(plan.j);
            const std::size_t column = static_cast<std::size_t>(kLines + plan.i);
            // Piece p - 1 arrives at position p and piece p leaves it. For the plan at (7, 7)
            // every block before it added three nodes, so the position is 21 in both lines: "from"
            // is the road of row piece 20 and "to" the road of column piece 21.
            const std::size_t rowAt = static_cast<std::size_t>(at[row][plan.i]);
            const std::size_t columnAt = static_cast<std::size_t>(at[column][plan.j]);
            Restriction r;
            r.kind = plan.kind;
            r.via = junction[plan.i][plan.j];
            r.from = static_cast<std::uint32_t>(plan.from == Arm::West ? roadOfPiece[row][rowAt - 1]
                                                                       : roadOfPiece[column][columnAt - 1]);
            r.to = static_cast<std::uint32_t>(plan.to == Arm::East ? roadOfPiece[row][rowAt]
                                                                   : roadOfPiece[column][columnAt]);
            // Catches a plan placed where its roads do not end and begin at the junction, for
            // example after a change to the cutting or to the one-way rows.
            if (m_.roads[r.from].nodes.back() != r.via || m_.roads[r.to].nodes.front() != r.via)
                throw std::logic_error("demo town: a restriction's roads do not meet at its junction");
            m_.restrictions.push_back(r);
        }

        // Addresses along every block side but the park's and the river's.
        for (std::size_t id = 0; id < lines.size(); ++id) {
            const int index = static_cast<int>(id % kLines);
            const bool row = id < static_cast<std::size_t>(kLines);
            for (int k = 0; k < kBlocks; ++k) {
                for (int side = 0; side < 2; ++side) {
                    const bool left = side == 0;  // north of a row, west of a column
                    // Finds the block this side of the street faces. North of row 2 is block row
                    // 2, south of it block row 1.
                    const int bi = row ? k : (left ? index - 1 : index);
                    const int bj = row ? (left ? index : index - 1) : k;
                    if (parkBlock(bi, bj)) continue;
                    if (!row && k == kRiverBlock) continue;
                    const P a = row ? P{grid(k), grid(index)} : P{grid(index), grid(k)};
                    const P b = row ? P{grid(k + 1), grid(index)} : P{grid(index), grid(k + 1)};
                    // A fixed pattern instead of a random draw. As k grows by one the sum grows by
                    // 3, so for a given street side exactly one of any five consecutive blocks is
                    // chosen.
                    const bool interpolate =
                        (id * 7 + static_cast<std::size_t>(k) * 3 + static_cast<std::size_t>(side)) % 5 == 0;
                    // A 150 m block has four house slots, hence k * 4: the left side of block 0
                    // has 1, 3, 5, 7 and that of block 1 goes on with 9. Changing kStep, kMargin
                    // or kPitch needs a new factor, or numbers would repeat or leave gaps.
                    band(streets[id], a, b, left, static_cast<std::uint32_t>(k) * 4, interpolate);
                }
            }
        }
    }

    // House numbers along a street from a to b (parallel to an axis): the
    // odd numbers on the left, the even ones on the right, counted from
    // ordinalBase, as buildings or one interpolation range.
    void band(std::uint32_t streetIndex, P a, P b, bool left, std::uint32_t ordinalBase, bool interpolate) {
        // Unit vector from a to b. Turning it a quarter counter-clockwise gives the left side:
        // east (1, 0) becomes north (0, 1).
        const P dir{(b.x > a.x) - (b.x < a.x), (b.y > a.y) - (b.y < a.y)};
        const std::int64_t length = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        const P normal = left ? P{-dir.y, dir.x} : P{dir.y, -dir.x};
        // (150 - 60) / 22 gives 4 slots in a grid block. At least one slot is needed for a range,
        // since slots - 1 is unsigned; a segment therefore has to be 82 m or longer.
        const auto slots = static_cast<std::uint32_t>((length - 2 * kMargin) / kPitch);
        auto place = [&](std::int64_t along, std::int64_t across) {
            return P{a.x + dir.x * along + normal.x * across, a.y + dir.y * along + normal.y * across};
        };
        auto number = [&](std::uint32_t slot) {
            const std::uint32_t ordinal = ordinalBase + slot;
            return left ? 2 * ordinal + 1 : 2 * ordinal + 2;
        };
        if (interpolate) {
            Interpolation ip;
            // The range runs from the middle of the first slot to the middle of the last, 41 m and
            // 107 m along a grid block, just where the first and last houses would stand.
            ip.nodes = {node(place(kMargin + kPitch / 2, kSetback)),
                        node(place(kMargin + (slots - 1) * kPitch + kPitch / 2, kSetback))};
            ip.street = streetIndex;
            ip.first = number(0);
            ip.last = number(slots - 1);
            ip.scheme = left ? Interpolation::Scheme::Odd : Interpolation::Scheme::Even;
            ip.town = town_;
            m_.interpolations.push_back(std::move(ip));
            return;
        }
        // Compares the sum of both ends with twice 450, which tests the segment's midpoint without
        // dividing.
        const bool central = std::abs(a.x + b.x) < 2 * 450 && std::abs(a.y + b.y) < 2 * 450;
        for (std::uint32_t s = 0; s < slots; ++s) {
            // The building is centred in its slot: slot 0 covers 33 to 49 m and slot 1 covers 55
            // to 71 m, leaving 6 m between neighbours.
            const std::int64_t t0 =
                kMargin + static_cast<std::int64_t>(s) * kPitch + (kPitch - kFrontage) / 2;
            const std::int64_t t1 = t0 + kFrontage;
            const std::int64_t d0 = kSetback;
            const std::int64_t d1 = kSetback + 8 + rng_.between(0, 4);
            std::array<P, 4> corners = {place(t0, d0), place(t1, d0), place(t1, d1), place(t0, d1)};
            // Counter-clockwise: on the right-hand side the corners above run
            // the other way.
            if (!left) std::reverse(corners.begin(), corners.end());
            Building building;
            for (const P& c : corners) building.outline.push_back(node(c));
            // Half-metre steps from 6 to 36 m in central blocks and from 6 to 18 m elsewhere.
            building.heightMetres = 6.0f + 0.5f * static_cast<float>(rng_.below(central ? 61 : 25));
            building.street = streetIndex;
            building.number = decimal(number(s));
            building.town = town_;
            const P middle = place((t0 + t1) / 2, (d0 + d1) / 2);
            if (std::abs(middle.x) <= kPoiReach && std::abs(middle.y) <= kPoiReach)
                candidates_.push_back({static_cast<std::uint32_t>(m_.buildings.size()), middle});
            m_.buildings.push_back(std::move(building));
        }
    }

    // Runs counter-clockwise from the east crossing back to the same node. The compass nodes come
    // from makeStreets(), which is what joins the ring to the main streets. The two bridges cut
    // the loop into five roads.
    void makeRing() {
        const auto rings = words::ringRoads();
        const std::uint32_t ringStreet = street(
            words::compound(rings[rng_.below(static_cast<std::uint32_t>(rings.size()))], {u"", u""}, false));
        // 1150 lies between two river samples, so these heights are interpolated.
        const std::int64_t crossEast = riverAt(kRing);
        const std::int64_t crossWest = riverAt(-kRing);
        Line line;
        line.start(ringEast_);
        line.to(node(kRing, crossEast - kBridgeHalf));
        line.to(node(kRing, crossEast + kBridgeHalf), Piece{.bridge = true});
        // Cuts a corner with two extra nodes at one and two thirds, then ends on a node at the far
        // corner.
        auto diagonal = [&](P from, P to) {
            for (int k = 1; k <= 2; ++k)
                line.to(node(from.x + (to.x - from.x) * k / 3, from.y + (to.y - from.y) * k / 3));
            line.to(node(to));
        };
        line.to(node(kRing, kRingCorner));
        diagonal({kRing, kRingCorner}, {kRingCorner, kRing});
        line.to(ringNorth_);
        line.to(node(-kRingCorner, kRing));
        diagonal({-kRingCorner, kRing}, {-kRing, kRingCorner});
        // Here the ring runs south, so the bridge's northern end comes first, the reverse of the
        // eastern crossing.
        line.to(node(-kRing, crossWest + kBridgeHalf));
        line.to(node(-kRing, crossWest - kBridgeHalf), Piece{.bridge = true});
        line.to(ringWest_);
        line.to(node(-kRing, -kRingCorner));
        diagonal({-kRing, -kRingCorner}, {-kRingCorner, -kRing});
        line.to(ringSouth_);
        line.to(node(kRingCorner, -kRing));
        diagonal({kRingCorner, -kRing}, {kRing, -kRingCorner});
        line.to(ringEast_);
        Road ring = roadOf(RoadKind::Primary, false, ringStreet, m_.streets[ringStreet].name);
        ring.ref = ringRef();
        emit(line, ring);
        // Outside the southern side: buildings west of the main street,
        // an interpolation range east of it.
        band(ringStreet, {-kRingCorner, -kRing}, {0, -kRing}, false, 0, false);
        // The buildings west of the main street take 31 slots, with numbers 2 to 62. Starting at
        // ordinal 40 makes this range run from 82 to 142, so the two cannot overlap.
        band(ringStreet, {0, -kRing}, {kRingCorner, -kRing}, false, 40, true);
    }

    // Two one-way carriageways, southbound on the west and northbound on the east. Each has its
    // exit before the main street and its entry after it, seen in its own direction of travel.
    void makeMotorway() {
        const std::uint32_t southOff = node(kSouthbound, kRampJoin);
        const std::uint32_t southOn = node(kSouthbound, -kRampJoin);
        const std::uint32_t northOff = node(kNorthbound, -kRampJoin);
        const std::uint32_t northOn = node(kNorthbound, kRampJoin);
        // At the region's edge the carriageways meet, so no one-way road
        // ends in nothing.
        const std::uint32_t top = north_ ? 0 : node(kMotorwayMiddle, kMotorwayEnd);
        const std::uint32_t bottom = south_ ? 0 : node(kMotorwayMiddle, -kMotorwayEnd);

        Line southbound;
        southbound.start(north_ ? node(kSouthbound, kHalf) : top);
        southbound.to(node(kSouthbound, 1000));
        southbound.to(node(kSouthbound, 500));
        const std::int64_t crossSouthbound = riverAt(kSouthbound);
        // Southbound reaches the bridge from the north, so the higher end comes first. The
        // northbound bridge below has the opposite order.
        southbound.to(node(kSouthbound, crossSouthbound + kBridgeHalf));
        southbound.to(node(kSouthbound, crossSouthbound - kBridgeHalf), Piece{.bridge = true});
        southbound.to(southOff);
        southbound.to(southOn);
        southbound.to(node(kSouthbound, -500));
        southbound.to(node(kSouthbound, -1000));
        southbound.to(south_ ? node(kSouthbound, -kHalf) : bottom);

        Line northbound;
        northbound.start(south_ ? node(kNorthbound, -kHalf) : bottom);
        northbound.to(node(kNorthbound, -1000));
        northbound.to(node(kNorthbound, -500));
        northbound.to(northOff);
        northbound.to(northOn);
        const std::int64_t crossNorthbound = riverAt(kNorthbound);
        northbound.to(node(kNorthbound, crossNorthbound - kBridgeHalf));
        northbound.to(node(kNorthbound, crossNorthbound + kBridgeHalf), Piece{.bridge = true});
        northbound.to(node(kNorthbound, 500));
        northbound.to(node(kNorthbound, 1000));
        northbound.to(north_ ? node(kNorthbound, kHalf) : top);

        Road motorway = roadOf(RoadKind::Motorway, true, std::nullopt, {});
        motorway.ref = motorwayRef();
        emit(southbound, motorway);
        emit(northbound, motorway);

        const Road ramp = roadOf(RoadKind::MotorwayLink, true, std::nullopt, {});
        // One ramp as a single road of three nodes. Its ends are existing node indices, which
        // connects it to the carriageway and to the main street.
        auto link = [&](std::uint32_t from, P middle, std::uint32_t to) {
            Line line;
            line.start(from);
            line.to(node(middle));
            line.to(to);
            emit(line, ramp);
        };
        link(northOff, {kRampEast - 30, -120}, rampEast_);
        link(rampEast_, {kRampEast - 30, 120}, northOn);
        link(southOff, {kRampWest + 30, 120}, rampWest_);
        link(rampWest_, {kRampWest + 30, -120}, southOn);
    }

    // Road numbers come from the seed and the town's place in the grid, not
    // from the random stream, so numbering roads changes nothing else the
    // seed makes.  The motorway keeps one number through a column of towns
    // (its pieces meet at the borders); each town's ring has its own.
    std::uint64_t numberSeed(std::uint64_t salt) const { return mixed(std::uint64_t{seed_} << 8 ^ salt); }
    std::u16string motorwayRef() const {
        const std::uint32_t column = town_ % size_;
        // Always odd and two apart between neighbouring columns: a remainder of 5 gives 13 in
        // column 0 and 15 in column 1.
        return u"A " + decimal(3 + 2 * static_cast<std::uint32_t>(numberSeed(0xA1) % 40 + column));
    }
    std::u16string ringRef() const {
        // Adding the town's number keeps the rings of a region distinct: with a remainder of 100,
        // town 0 gets 102 and town 3 gets 105.
        return u"B " + decimal(2 + static_cast<std::uint32_t>(numberSeed(0xB2) % 400) + town_);
    }

    void makeParkAndLake() {
        // The park covers the same block numbers both ways, so one pair of limits serves x and y:
        // -592 to -308, which is 8 m inside the surrounding streets.
        const std::int64_t lo = grid(kParkFirstBlock) + 8;
        const std::int64_t hi = grid(kParkLastBlock + 1) - 8;
        Area park;
        park.kind = Area::Kind::Park;
        park.town = town_;
        park.name =
            words::compound(words::parks()[rng_.below(static_cast<std::uint32_t>(words::parks().size()))],
                            {u"", u""}, false);
        for (const P& c : {P{lo, lo}, P{hi, lo}, P{hi, hi}, P{lo, hi}}) park.outline.push_back(node(c));
        m_.areas.push_back(std::move(park));

        // A pond in the park's north-eastern quarter, clear of its paths.
        const std::int64_t centre = (grid(kPathLine) + hi) / 2;
        constexpr std::int64_t r = 45;
        constexpr std::int64_t d = r * 70 / 99;
        Area lake;
        lake.kind = Area::Kind::Water;
        lake.town = town_;
        lake.name =
            words::compound(words::lakes()[rng_.below(static_cast<std::uint32_t>(words::lakes().size()))],
                            {u"", u""}, false);
        for (const P& c : {P{r, 0}, P{d, d}, P{0, r}, P{-d, d}, P{-r, 0}, P{-d, -d}, P{0, -r}, P{d, -d}})
            lake.outline.push_back(node(centre + c.x, centre + c.y));
        m_.areas.push_back(std::move(lake));
    }

    // Points of interest in buildings near the centre; half of them give
    // the building's address.
    void makePois() {
        // After the shuffle the first entries are a random choice of different buildings, so no
        // building gets two points of interest.
        rng_.shuffle(candidates_);
        const std::size_t wanted = static_cast<std::size_t>(kPoisPerCategory) * kPoiCategoryCount;
        if (candidates_.size() < wanted)
            throw std::logic_error("demo town: too few buildings for its points of interest");
        for (std::size_t k = 0; k < wanted; ++k) {
            // Categories take turns, and nth counts the rounds from 0 to 3. Rounds 0 and 2 carry
            // the address, and names start over if a category has fewer than four.
            const auto category = static_cast<PoiCategory>(k % kPoiCategoryCount);
            const std::size_t nth = k / kPoiCategoryCount;
            const auto names = words::poiNames(category);
            // The reference stays valid through the loop, because node() and the appended points
            // of interest do not touch m_.buildings.
            const Building& building = m_.buildings[candidates_[k].first];
            Poi poi;
            poi.node = node(candidates_[k].second);
            poi.category = category;
            poi.name = words::compound(names[nth % names.size()], {u"", u""}, false);
            if (nth % 2 == 0) {
                poi.street = building.street;
                poi.number = building.number;
            }
            poi.town = town_;
            m_.pois.push_back(std::move(poi));
        }
    }

    void computeBounds() {
        // Starting with inverted limits lets the first node set both ends. Each town owns at least
        // its river and streets, so none keeps these values.
        std::vector<Node> lo(m_.towns.size(), Node{INT32_MAX, INT32_MAX});
        std::vector<Node> hi(m_.towns.size(), Node{INT32_MIN, INT32_MIN});
        // Counts a node for the town that owns the feature, not for the place where it was first
        // made. A shared border node therefore extends the bounds of both towns.
        auto take = [&](std::uint32_t town, std::uint32_t n) {
            const Node& p = m_.nodes[n];
            lo[town].x = std::min(lo[town].x, p.x);
            lo[town].y = std::min(lo[town].y, p.y);
            hi[town].x = std::max(hi[town].x, p.x);
            hi[town].y = std::max(hi[town].y, p.y);
        };
        for (const Road& r : m_.roads)
            for (std::uint32_t n : r.nodes) take(r.town, n);
        for (const Building& b : m_.buildings)
            for (std::uint32_t n : b.outline) take(b.town, n);
        for (const Interpolation& i : m_.interpolations)
            for (std::uint32_t n : i.nodes) take(i.town, n);
        for (const Poi& p : m_.pois) take(p.town, p.node);
        for (const Area& a : m_.areas)
            for (std::uint32_t n : a.outline) take(a.town, n);
        for (const Waterway& w : m_.waterways)
            for (std::uint32_t n : w.nodes) take(w.town, n);
        for (std::size_t t = 0; t < m_.towns.size(); ++t) {
            m_.towns[t].min = lo[t];
            m_.towns[t].max = hi[t];
        }
    }

    std::uint32_t seed_;
    std::uint32_t size_;
    Model m_;
    std::vector<Names> townNames_;
    // Border nodes of all towns so far, keyed by their place in the region. It must outlast the
    // single town, or neighbours would not connect.
    std::unordered_map<std::uint64_t, std::uint32_t> border_;

    // The town being laid out.
    std::uint32_t town_ = 0;
    // The town's centre in metres from the first town's centre; node() adds it to every place.
    std::int64_t cx_ = 0;
    std::int64_t cy_ = 0;
    // These four tell whether a neighbouring town lies on that side, and so whether streets and
    // carriageways run on to the edge.
    bool west_ = false;
    bool east_ = false;
    bool south_ = false;
    bool north_ = false;
    Random rng_;
    // River heights of the current town, one every kRiverStep from the west edge to the east.
    std::vector<std::int64_t> river_;
    // Building index and middle, in town metres, of each building that may hold a point of
    // interest.
    std::vector<std::pair<std::uint32_t, P>> candidates_;
    // Nodes where the main streets meet the ring and the ramps. makeStreets() sets them for each
    // town, and the ring and motorway stages reuse them so that the roads truly join.
    std::uint32_t ringEast_ = 0;
    std::uint32_t ringWest_ = 0;
    std::uint32_t ringNorth_ = 0;
    std::uint32_t ringSouth_ = 0;
    std::uint32_t rampWest_ = 0;
    std::uint32_t rampEast_ = 0;
};

}  // namespace

Model generateTown(std::uint32_t seed) { return generateRegion(seed, 1); }

// The size is the number of towns along one side, so size 3 makes nine. The check runs before
// anything is built, and a size of 0 is refused too.
Model generateRegion(std::uint32_t seed, std::uint32_t size) {
    if (size < 1 || size > kMaxRegionSize)
        throw std::invalid_argument("demo region: size " + std::to_string(size) + " is not between 1 and " +
                                    std::to_string(kMaxRegionSize));
    return RegionBuilder(seed, size).build();
}

// Counts the pieces between neighbouring nodes: a road of nine nodes has eight. An empty road
// counts as none, since size() - 1 would wrap round to a huge unsigned value.
std::size_t roadElementCount(const Model& model) {
    std::size_t count = 0;
    for (const Road& r : model.roads) count += r.nodes.empty() ? 0 : r.nodes.size() - 1;
    return count;
}

}  // namespace map::demo
