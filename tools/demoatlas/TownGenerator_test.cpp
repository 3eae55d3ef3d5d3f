/*
 * Builds three single towns and one two-by-two region, then checks them against the rules of the
 * model: index ranges, geometry, addresses, landmarks, road numbers, turn restrictions and
 * connectivity. The models are made once in models() and shared read-only; the parameterised tests
 * receive an index into that list, while the plain tests at the end pick entries by position or
 * generate models of their own. Integer geometry helpers decide whether lines meet, and floating
 * point serves only for distances, angles and tolerances. IndicesAndCoordinatesAreSound verifies
 * the indices that the other tests use to address nodes, roads and streets directly, so read its
 * failures first.
 */
#include "tools/demoatlas/TownGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mapwriter/Utf8Text.h"

namespace map::demo::generator_test {
namespace {

// Map units per metre near the town, for checks in metres.
constexpr double kUnitsPerMetreEast = 83.54;
// The two scales differ, so each axis must be converted before lengths or angles are computed: 100
// units are about 1.2 m going east but about 1.9 m going north.
constexpr double kUnitsPerMetreNorth = 53.59;

// The label becomes the suffix of the parameterised test names, so it must be unique and consist
// of characters that GoogleTest accepts in a name.
struct Labelled {
    const char* label;
    Model model;
};

// The list is a function-local static, built on the first call and kept until the program ends, so
// references into it stay valid. Position matters: the tests outside the fixture take entries 0
// and 1 as towns of different seeds and entry 3 as the region of four towns.
const std::vector<Labelled>& models() {
    static const std::vector<Labelled> all = [] {
        std::vector<Labelled> v;
        v.push_back({"town1", generateTown(1)});
        v.push_back({"town2", generateTown(2)});
        v.push_back({"town3", generateTown(3)});
        v.push_back({"region2", generateRegion(5, 2)});
        return v;
    }();
    return all;
}

using writer::utf8Of;

// Everything the model holds, as text, so that two models compare whole.
std::string describe(const Model& m) {
    std::string s = std::to_string(m.coordinateBits) + "|" + utf8Of(m.country.de) + utf8Of(m.country.en) +
                    utf8Of(m.region.de) + utf8Of(m.region.en) + "\n";
    // The comma after each number and the semicolon after the list keep different lists apart: {1,
    // 23} gives "1,23,;" and {12, 3} gives "12,3,;".
    auto list = [&](const std::vector<std::uint32_t>& v) {
        for (std::uint32_t n : v) s += std::to_string(n) + ",";
        s += ";";
    };
    auto names = [&](const Names& n) { s += utf8Of(n.de) + "/" + utf8Of(n.en) + ";"; };
    // An unset value is written as "-", so a feature without a street reads differently from one
    // on street 0.
    auto opt = [&](const std::optional<std::uint32_t>& o) { s += o ? std::to_string(*o) + ";" : "-;"; };
    for (const Node& n : m.nodes) s += std::to_string(n.x) + " " + std::to_string(n.y) + "\n";
    for (const Town& t : m.towns) {
        names(t.name);
        for (const Node& n : {t.centre, t.min, t.max})
            s += std::to_string(n.x) + " " + std::to_string(n.y) + ";";
        s += "\n";
    }
    for (const Road& r : m.roads) {
        list(r.nodes);
        names(r.name);
        opt(r.street);
        s += std::to_string(int(r.kind)) + std::to_string(r.oneWay) + std::to_string(r.roundabout) +
             std::to_string(r.bridge) + std::to_string(r.tunnel) + std::to_string(r.town) + "\n";
    }
    for (const Street& st : m.streets) {
        names(st.name);
        list(st.roads);
        s += std::to_string(st.town) + "\n";
    }
    for (const Restriction& r : m.restrictions)
        s += std::to_string(int(r.kind)) + " " + std::to_string(r.from) + " " + std::to_string(r.via) + " " +
             std::to_string(r.to) + "\n";
    for (const Building& b : m.buildings) {
        list(b.outline);
        opt(b.street);
        s += std::to_string(b.heightMetres) + utf8Of(b.number) + std::to_string(b.town) + "\n";
    }
    for (const Interpolation& i : m.interpolations) {
        list(i.nodes);
        s += std::to_string(i.street) + " " + std::to_string(i.first) + " " + std::to_string(i.last) + " " +
             std::to_string(int(i.scheme)) + " " + std::to_string(i.town) + "\n";
    }
    for (const Poi& p : m.pois) {
        names(p.name);
        opt(p.street);
        s += std::to_string(p.node) + " " + std::to_string(int(p.category)) + utf8Of(p.number) +
             std::to_string(p.town) + "\n";
    }
    for (const Area& a : m.areas) {
        list(a.outline);
        names(a.name);
        s += std::to_string(int(a.kind)) + std::to_string(a.town) + "\n";
    }
    for (const Waterway& w : m.waterways) {
        list(w.nodes);
        names(w.name);
        s += std::to_string(w.town) + "\n";
    }
    return s;
}

// The bounds are inclusive, so a node on a shared border lies inside both neighbouring towns.
bool inside(const Town& t, const Node& p) {
    return p.x >= t.min.x && p.x <= t.max.x && p.y >= t.min.y && p.y <= t.max.y;
}

// Treats the ground as flat with fixed scales, which is close enough over the few kilometres of a
// town. It would drift for points far north or south of it.
double metresBetween(const Node& a, const Node& b) {
    const double dx = (a.x - b.x) / kUnitsPerMetreEast;
    const double dy = (a.y - b.y) / kUnitsPerMetreNorth;
    return std::sqrt(dx * dx + dy * dy);
}

// Motorways and their links count as car roads too; footways are the one exception.
bool isCar(const Road& r) { return r.kind != RoadKind::Footway; }

// Proper or touching intersection of two segments.
std::int64_t orient(const Node& a, const Node& b, const Node& c) {
    // Cross product of a-b and a-c. The operands are widened first because a town is about 250,000
    // units wide and 160,000 high, so a product can reach about 4 * 10^10, beyond 32 bits.
    const std::int64_t v = (std::int64_t{b.x} - a.x) * (std::int64_t{c.y} - a.y) -
                           (std::int64_t{b.y} - a.y) * (std::int64_t{c.x} - a.x);
    // Reduced to 1 when c is left of the direction a to b, -1 when right and 0 when on the line,
    // so that callers can compare sides directly. For a (0,0), b (4,0), c (1,2) the product is 4*2
    // - 0*1 = 8, which gives 1.
    return (v > 0) - (v < 0);
}
// Tests only the bounding box of a-b, so it answers correctly only for a p already known to be
// collinear with a and b. segmentsMeet calls it only after an orientation of 0.
bool onSegment(const Node& a, const Node& b, const Node& p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}
bool segmentsMeet(const Node& a, const Node& b, const Node& c, const Node& d) {
    const auto o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    // The segments meet if each has its ends on different sides of the other. For (0,0)-(4,4) and
    // (0,4)-(4,0) the four orientations are 1, -1, -1 and 1, so both inequalities hold.
    if (o1 != o2 && o3 != o4) return true;
    // Needed for collinear segments, where all four orientations are 0 and the test above fails.
    // Then an end of one must lie within the other: (0,0)-(2,0) and (1,0)-(5,0) meet, (0,0)-(2,0)
    // and (3,0)-(5,0) do not.
    return (o1 == 0 && onSegment(a, b, c)) || (o2 == 0 && onSegment(a, b, d)) ||
           (o3 == 0 && onSegment(c, d, a)) || (o4 == 0 && onSegment(c, d, b));
}

// Compares every segment of one line with every segment of the other, and touching counts as
// crossing. Writing i + 1 < size() rather than i < size() - 1 keeps an empty list from wrapping
// round; a line of fewer than two nodes crosses nothing.
bool lineCrosses(const Model& m, const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (std::size_t j = 0; j + 1 < b.size(); ++j)
            if (segmentsMeet(m.nodes[a[i]], m.nodes[a[i + 1]], m.nodes[b[j]], m.nodes[b[j + 1]])) return true;
    return false;
}

// The parameter is a position in models(), not a seed.
class GeneratedModel : public ::testing::TestWithParam<int> {
protected:
    const Model& m() const { return models()[static_cast<std::size_t>(GetParam())].model; }
};

TEST_P(GeneratedModel, IndicesAndCoordinatesAreSound) {
    const Model& model = m();
    // Coordinates are stored on a 31-bit scale but must be multiples of the step that
    // coordinateBits allows. With 24 bits, for example, the step would be 1 << 7 = 128.
    const std::int64_t unit = std::int64_t{1} << (31 - model.coordinateBits);
    for (const Node& n : model.nodes) ASSERT_TRUE(n.x % unit == 0 && n.y % unit == 0) << n.x << " " << n.y;
    auto nodesValid = [&](const std::vector<std::uint32_t>& v) {
        return std::all_of(v.begin(), v.end(), [&](std::uint32_t n) { return n < model.nodes.size(); });
    };
    const auto towns = model.towns.size();
    // Remembers the first node index seen at each road coordinate. Only road nodes enter, so a
    // building corner may share its place with a road node.
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> roadNodeAt;
    for (std::size_t r = 0; r < model.roads.size(); ++r) {
        const Road& road = model.roads[r];
        SCOPED_TRACE("road " + std::to_string(r));
        ASSERT_GE(road.nodes.size(), 2u);
        // Must come before the coordinate lookups below, which index the node list without a check
        // of their own. The fatal assertion ends the test here if an index is out of range.
        ASSERT_TRUE(nodesValid(road.nodes));
        ASSERT_LT(road.town, towns);
        if (road.street) {
            ASSERT_LT(*road.street, model.streets.size());
        }
        // Rules out segments of zero length, which would have no direction when turns are
        // measured.
        for (std::size_t k = 0; k + 1 < road.nodes.size(); ++k) ASSERT_NE(road.nodes[k], road.nodes[k + 1]);
        std::vector<std::uint32_t> distinct = road.nodes;
        if (road.roundabout) {
            // A roundabout repeats its first node at the end to close the ring. That one copy is
            // dropped before the search for repeats, so any other repeated node is still found.
            ASSERT_EQ(road.nodes.front(), road.nodes.back());
            distinct.pop_back();
        }
        // Sorting brings equal indices together, which adjacent_find needs in order to see repeats
        // that are far apart along the road.
        std::sort(distinct.begin(), distinct.end());
        EXPECT_EQ(std::adjacent_find(distinct.begin(), distinct.end()), distinct.end()) << "a node repeats";
        for (std::uint32_t n : road.nodes) {
            // emplace leaves an existing entry alone and returns it. Meeting the same index again
            // is a junction and passes; a different index at the same coordinates means that two
            // roads touch there without being connected.
            const auto [it, fresh] =
                roadNodeAt.emplace(std::make_pair(model.nodes[n].x, model.nodes[n].y), n);
            ASSERT_TRUE(fresh || it->second == n)
                << "nodes " << it->second << " and " << n << " share a place";
        }
    }
    for (const Street& s : model.streets) {
        ASSERT_LT(s.town, towns);
        for (std::uint32_t r : s.roads) ASSERT_LT(r, model.roads.size());
    }
    for (const Building& b : model.buildings) {
        ASSERT_TRUE(b.outline.size() >= 3 && nodesValid(b.outline) && b.town < towns);
        if (b.street) {
            ASSERT_LT(*b.street, model.streets.size());
        }
    }
    for (const Interpolation& i : model.interpolations)
        ASSERT_TRUE(i.nodes.size() >= 2 && nodesValid(i.nodes) && i.street < model.streets.size() &&
                    i.town < towns);
    for (const Poi& p : model.pois) {
        ASSERT_TRUE(p.node < model.nodes.size() && p.town < towns);
        if (p.street) {
            ASSERT_LT(*p.street, model.streets.size());
        }
    }
    for (const Area& a : model.areas)
        ASSERT_TRUE(a.outline.size() >= 3 && nodesValid(a.outline) && a.town < towns);
    // Outlines run counter-clockwise and do not repeat their first node.
    auto twiceArea = [&](const std::vector<std::uint32_t>& ring) {
        // Sums a fan of triangles from the first node; taking coordinates relative to it keeps the
        // products small. The sum is twice the area, positive for counter-clockwise rings: (0,0),
        // (2,0), (2,2), (0,2) gives 4 + 4 = 8. The ring must not be empty, which the size checks
        // above have established.
        const Node& o = model.nodes[ring.front()];
        std::int64_t sum = 0;
        for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
            const Node& a = model.nodes[ring[k]];
            const Node& b = model.nodes[ring[k + 1]];
            sum += (std::int64_t{a.x} - o.x) * (std::int64_t{b.y} - o.y) -
                   (std::int64_t{a.y} - o.y) * (std::int64_t{b.x} - o.x);
        }
        return sum;
    };
    // The area alone would not reveal a repeated closing node, because it only adds a triangle of
    // area 0; hence the separate comparison of first and last.
    for (const Building& b : model.buildings)
        ASSERT_TRUE(twiceArea(b.outline) > 0 && b.outline.front() != b.outline.back());
    for (const Area& a : model.areas)
        ASSERT_TRUE(twiceArea(a.outline) > 0 && a.outline.front() != a.outline.back());
    for (const Waterway& w : model.waterways)
        ASSERT_TRUE(w.nodes.size() >= 2 && nodesValid(w.nodes) && w.town < towns);
    for (const Restriction& r : model.restrictions)
        ASSERT_TRUE(r.from < model.roads.size() && r.to < model.roads.size() && r.via < model.nodes.size());
}

TEST_P(GeneratedModel, FeaturesLieInTheirTownAndTownsDoNotOverlap) {
    const Model& model = m();
    // The fatal assertion sits inside a lambda, so a failure leaves only this call. One report is
    // made for the feature and the loops below go on to the next.
    auto check = [&](std::uint32_t town, const std::vector<std::uint32_t>& nodes, const char* what) {
        for (std::uint32_t n : nodes)
            ASSERT_TRUE(inside(model.towns[town], model.nodes[n])) << what << " outside town " << town;
    };
    for (const Road& r : model.roads) check(r.town, r.nodes, "road");
    for (const Building& b : model.buildings) check(b.town, b.outline, "building");
    for (const Interpolation& i : model.interpolations) check(i.town, i.nodes, "interpolation");
    for (const Poi& p : model.pois) check(p.town, {p.node}, "point of interest");
    for (const Area& a : model.areas) check(a.town, a.outline, "area");
    for (const Waterway& w : model.waterways) check(w.town, w.nodes, "waterway");
    for (std::size_t t = 0; t < model.towns.size(); ++t) {
        const Town& town = model.towns[t];
        // The limits are in metres and leave some room around the 3 km spacing of the grid: a town
        // may be smaller than its cell, but not by more than about 500 m.
        const double wide = (town.max.x - town.min.x) / kUnitsPerMetreEast;
        const double high = (town.max.y - town.min.y) / kUnitsPerMetreNorth;
        EXPECT_TRUE(wide > 2500 && wide < 3100 && high > 2500 && high < 3100) << wide << " x " << high;
        EXPECT_TRUE(inside(town, town.centre));
        // Neighbours may touch along their border, never overlap.
        for (std::size_t u = t + 1; u < model.towns.size(); ++u) {
            const Town& other = model.towns[u];
            // Length of the stretch the two towns share on this axis: positive when they overlap,
            // 0 when they touch, negative when they are apart. Side-by-side neighbours have 0 here
            // and a positive overlapY, so only two positive values mean a shared area.
            const std::int64_t overlapX =
                std::int64_t{std::min(town.max.x, other.max.x)} - std::max(town.min.x, other.min.x);
            const std::int64_t overlapY =
                std::int64_t{std::min(town.max.y, other.max.y)} - std::max(town.min.y, other.min.y);
            EXPECT_FALSE(overlapX > 0 && overlapY > 0) << "towns " << t << " and " << u;
        }
    }
}

TEST_P(GeneratedModel, EveryStreetHasHouseNumbersOfBothKinds) {
    const Model& model = m();
    std::vector<int> buildings(model.streets.size(), 0);
    // An address is a street index together with a number, so the same number may occur on
    // different streets.
    std::set<std::pair<std::uint32_t, std::u16string>> addresses;
    for (const Building& b : model.buildings) {
        EXPECT_GT(b.heightMetres, 0.0f);
        // A building without a street has no address, so its number is not looked at and it does
        // not count towards any street.
        if (!b.street) continue;
        ASSERT_FALSE(b.number.empty());
        EXPECT_EQ(model.streets[*b.street].town, b.town);
        ++buildings[*b.street];
        EXPECT_TRUE(addresses.emplace(*b.street, b.number).second) << "address twice: " << utf8Of(b.number);
    }
    for (std::size_t s = 0; s < model.streets.size(); ++s) {
        const Street& street = model.streets[s];
        SCOPED_TRACE(utf8Of(street.name.de));
        EXPECT_FALSE(street.name.de.empty() || street.name.en.empty());
        EXPECT_GT(buildings[s], 0) << "no numbered building";
        ASSERT_FALSE(street.roads.empty());
        for (std::uint32_t r : street.roads) {
            // The link must hold in both directions: a road listed by a street has to name that
            // street itself. Comparing with an optional makes a road without a street fail as
            // well.
            EXPECT_EQ(model.roads[r].street, std::optional<std::uint32_t>(s));
            EXPECT_EQ(model.roads[r].town, street.town);
        }
    }
    std::vector<std::set<Interpolation::Scheme>> schemes(model.towns.size());
    for (const Interpolation& i : model.interpolations) {
        schemes[i.town].insert(i.scheme);
        EXPECT_LT(i.first, i.last);
        // Both ends of a range need the parity of its scheme, since the loop below steps by 2 from
        // the first number to the last. An odd range 5..9 stands for 5, 7 and 9.
        const std::uint32_t parity = i.scheme == Interpolation::Scheme::Odd ? 1 : 0;
        EXPECT_TRUE(i.first % 2 == parity && i.last % 2 == parity) << i.first << ".." << i.last;
        // A range does not repeat a building's number.
        for (std::uint32_t n = i.first; n <= i.last; n += 2) {
            // Digits are plain ASCII, so copying them character by character into a UTF-16 string
            // gives the form in which building numbers are stored in the address set.
            const std::string digits = std::to_string(n);
            EXPECT_FALSE(addresses.count({i.street, std::u16string(digits.begin(), digits.end())})) << n;
        }
    }
    // Comparing whole sets demands both schemes in every town, so a town without any interpolation
    // fails too.
    for (const auto& s : schemes)
        EXPECT_EQ(s, (std::set{Interpolation::Scheme::Odd, Interpolation::Scheme::Even}));
}

TEST_P(GeneratedModel, PointsOfInterestOfEveryCategoryNearEachCentre) {
    const Model& model = m();
    // Gathered from the buildings first, so that the address of a point of interest can be checked
    // against a building that exists.
    std::set<std::pair<std::uint32_t, std::u16string>> addresses;
    for (const Building& b : model.buildings)
        if (b.street) addresses.emplace(*b.street, b.number);
    for (std::uint32_t t = 0; t < model.towns.size(); ++t) {
        // One counter per category, starting at zero and indexed by the enumerator's value. The
        // categories must therefore be numbered from 0 to kPoiCategoryCount - 1.
        std::array<int, kPoiCategoryCount> near{};
        int withAddress = 0;
        for (const Poi& p : model.pois) {
            if (p.town != t) continue;
            EXPECT_FALSE(p.name.de.empty() || p.name.en.empty());
            // Only points within 1 km of the centre count towards the three required per category;
            // those further out still have their names and addresses checked.
            if (metresBetween(model.nodes[p.node], model.towns[t].centre) < 1000)
                ++near[static_cast<std::size_t>(p.category)];
            if (p.street) {
                ++withAddress;
                EXPECT_TRUE(addresses.count({*p.street, p.number}))
                    << "no such address: " << utf8Of(p.number);
            }
        }
        for (int c = 0; c < kPoiCategoryCount; ++c)
            EXPECT_GE(near[static_cast<std::size_t>(c)], 3) << "category " << c;
        EXPECT_GT(withAddress, 0);
    }
}

TEST_P(GeneratedModel, EachTownHasItsLandmarks) {
    const Model& model = m();
    EXPECT_FALSE(model.country.de.empty() || model.country.en.empty() || model.region.de.empty() ||
                 model.region.en.empty());
    std::set<std::u16string> townNames;
    for (const Town& t : model.towns) {
        EXPECT_FALSE(t.name.de.empty() || t.name.en.empty());
        EXPECT_TRUE(townNames.insert(t.name.de).second) << "town name twice";
    }
    // Nodes of each kind of road, to tell where ramps lead.
    std::set<std::uint32_t> motorwayNodes, otherNodes;
    // Links and footways go into neither set. A ramp that ends only at another ramp or at a
    // footway therefore fails the test further down.
    for (const Road& r : model.roads) {
        if (r.kind == RoadKind::Motorway)
            motorwayNodes.insert(r.nodes.begin(), r.nodes.end());
        else if (r.kind != RoadKind::MotorwayLink && isCar(r))
            otherNodes.insert(r.nodes.begin(), r.nodes.end());
    }
    for (std::uint32_t t = 0; t < model.towns.size(); ++t) {
        SCOPED_TRACE("town " + std::to_string(t));
        int roundabouts = 0, motorways = 0, ramps = 0, oneWayStreets = 0, bridges = 0, tunnels = 0;
        std::map<std::uint32_t, int> ringDegree;
        for (const Road& r : model.roads) {
            if (r.town != t) continue;
            if (r.roundabout) {
                ++roundabouts;
                // Five entries are at least four distinct nodes plus the repeated closing one.
                EXPECT_TRUE(r.oneWay && r.nodes.front() == r.nodes.back() && r.nodes.size() >= 5);
            }
            if (r.kind == RoadKind::Motorway) {
                ++motorways;
                EXPECT_TRUE(r.oneWay);
            }
            if (r.kind == RoadKind::MotorwayLink) {
                ++ramps;
                EXPECT_TRUE(r.oneWay);
                // Ramps are one-way, so the order of the nodes is the direction of travel: an exit
                // starts on the motorway and ends on another road, and an entry does the reverse.
                const bool leaves = motorwayNodes.count(r.nodes.front()) && otherNodes.count(r.nodes.back());
                const bool joins = otherNodes.count(r.nodes.front()) && motorwayNodes.count(r.nodes.back());
                EXPECT_TRUE(leaves || joins) << "a ramp that does not join the motorway to a road";
            }
            if (r.oneWay && !r.roundabout &&
                (r.kind == RoadKind::Residential || r.kind == RoadKind::Tertiary))
                ++oneWayStreets;
            // Counts how many ring segments end at each node. The ring consists of several roads,
            // and the node between two of them gets one from each: [1,2,3] and [3,4,1] give every
            // node 2. A gap would leave a node with 1, a branch would give 3.
            if (r.kind == RoadKind::Primary)
                for (std::size_t k = 0; k + 1 < r.nodes.size(); ++k) {
                    ++ringDegree[r.nodes[k]];
                    ++ringDegree[r.nodes[k + 1]];
                }
            if (r.bridge) {
                ++bridges;
                bool overWater = false;
                for (const Waterway& w : model.waterways)
                    overWater = overWater || lineCrosses(model, r.nodes, w.nodes);
                EXPECT_TRUE(overWater) << "a bridge over no river";
            }
            if (r.tunnel) {
                ++tunnels;
                bool underMotorway = false;
                for (const Road& o : model.roads)
                    if (o.kind == RoadKind::Motorway)
                        underMotorway = underMotorway || lineCrosses(model, r.nodes, o.nodes);
                EXPECT_TRUE(underMotorway) << "a tunnel under nothing";
            }
        }
        EXPECT_EQ(roundabouts, 1);
        EXPECT_GE(motorways, 2);
        EXPECT_GE(ramps, 4);
        EXPECT_GT(oneWayStreets, 0);
        EXPECT_GT(bridges, 0);
        EXPECT_GT(tunnels, 0);
        // The ring road: every node on it has two neighbours on it.
        EXPECT_GT(ringDegree.size(), 8u);
        for (const auto& [n, degree] : ringDegree) EXPECT_EQ(degree, 2) << "ring node " << n;
        std::set<Area::Kind> areas;
        for (const Area& a : model.areas)
            if (a.town == t) areas.insert(a.kind);
        EXPECT_EQ(areas, (std::set{Area::Kind::Park, Area::Kind::Water}));
        EXPECT_TRUE(std::any_of(model.waterways.begin(), model.waterways.end(),
                                [&](const Waterway& w) { return w.town == t; }));
        std::set<Restriction::Kind> kinds;
        // A restriction is counted for the town of its `from` road.
        for (const Restriction& r : model.restrictions)
            if (model.roads[r.from].town == t) kinds.insert(r.kind);
        EXPECT_EQ(kinds, (std::set{Restriction::Kind::No, Restriction::Kind::Only}));
    }
}

TEST_P(GeneratedModel, RoadsMeetOnlyAtSharedNodesUnlessBridgedOrTunnelled) {
    const Model& model = m();
    struct Segment {
        std::uint32_t road, a, b;
    };
    std::vector<Segment> segments;
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> cells;
    // A cell is 16384 units, about 196 m by 306 m. Sorting segments into cells limits the
    // comparison to near ones instead of every pair in the model.
    constexpr int kCell = 1 << 14;
    for (std::uint32_t r = 0; r < model.roads.size(); ++r)
        for (std::size_t k = 0; k + 1 < model.roads[r].nodes.size(); ++k) {
            const Segment s{r, model.roads[r].nodes[k], model.roads[r].nodes[k + 1]};
            const Node& a = model.nodes[s.a];
            const Node& b = model.nodes[s.b];
            // Enters the segment in every cell its bounding box touches, so two segments that meet
            // share at least the cell of the meeting point. A box from x = 16000 to 33000 covers
            // columns 0 to 2.
            for (int cx = std::min(a.x, b.x) / kCell; cx <= std::max(a.x, b.x) / kCell; ++cx)
                for (int cy = std::min(a.y, b.y) / kCell; cy <= std::max(a.y, b.y) / kCell; ++cy)
                    cells[{cx, cy}].push_back(segments.size());
            segments.push_back(s);
        }
    // A set, because two segments may share several cells and two roads may cross more than once;
    // each pair of roads is reported once. Cell lists keep road order, so a pair does not appear
    // again reversed.
    std::set<std::pair<std::size_t, std::size_t>> faults;
    for (const auto& [cell, list] : cells)
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                const Segment& s = segments[list[i]];
                const Segment& t = segments[list[j]];
                // A shared end node is a proper junction, or the joint between consecutive
                // segments of one road. Without this line every such touch would count as a
                // crossing.
                if (s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b) continue;
                const Road& rs = model.roads[s.road];
                const Road& rt = model.roads[t.road];
                if (rs.bridge || rs.tunnel || rt.bridge || rt.tunnel) continue;
                if (segmentsMeet(model.nodes[s.a], model.nodes[s.b], model.nodes[t.a], model.nodes[t.b]))
                    faults.emplace(s.road, t.road);
            }
    for (const auto& [r, s] : faults)
        ADD_FAILURE() << "roads " << r << " and " << s << " cross without a junction";
}

TEST_P(GeneratedModel, RestrictionsSitAtRealTurns) {
    const Model& model = m();
    ASSERT_FALSE(model.restrictions.empty());
    std::map<std::uint32_t, std::set<std::uint32_t>> arms;  // car roads' neighbours of a node
    for (const Road& r : model.roads) {
        if (!isCar(r)) continue;
        // Neighbours are entered both ways and regardless of one-way rules, because an arm is a
        // matter of layout. The set counts a neighbour once even if two roads lead to it.
        for (std::size_t k = 0; k + 1 < r.nodes.size(); ++k) {
            arms[r.nodes[k]].insert(r.nodes[k + 1]);
            arms[r.nodes[k + 1]].insert(r.nodes[k]);
        }
    }
    for (const Restriction& r : model.restrictions) {
        const Road& from = model.roads[r.from];
        const Road& to = model.roads[r.to];
        ASSERT_NE(r.from, r.to);
        ASSERT_EQ(from.nodes.back(), r.via);
        ASSERT_EQ(to.nodes.front(), r.via);
        EXPECT_TRUE(isCar(from) && isCar(to));
        EXPECT_GE(arms[r.via].size(), 3u) << "no junction at " << r.via;
        // Arrival is measured on the last segment of `from` and departure on the first of `to`, so
        // a bend further along either road does not affect the angle.
        const Node& before = model.nodes[from.nodes[from.nodes.size() - 2]];
        const Node& via = model.nodes[r.via];
        const Node& after = model.nodes[to.nodes[1]];
        const double inX = (via.x - before.x) / kUnitsPerMetreEast,
                     inY = (via.y - before.y) / kUnitsPerMetreNorth;
        const double outX = (after.x - via.x) / kUnitsPerMetreEast,
                     outY = (after.y - via.y) / kUnitsPerMetreNorth;
        // Cosine of the change of direction: 1 is straight on, 0 a right angle, -1 straight back.
        // Arriving along (0,10) and leaving along (10,0) gives 0 and passes; leaving along (0,-10)
        // gives -1 and fails. The limit of -0.9 is a turn of about 154 degrees.
        const double cosine = (inX * outX + inY * outY) / std::hypot(inX, inY) / std::hypot(outX, outY);
        EXPECT_GT(cosine, -0.9) << "a U-turn";
        EXPECT_FALSE(from.oneWay && to.oneWay && from.street == to.street)
            << "a restriction along one one-way street";
    }
}

// States are directed road segments; a turn leads from one arriving at a
// node to one leaving it, never straight back, and obeys the restrictions.
TEST_P(GeneratedModel, CarNetworkIsStronglyConnectedWithoutUTurns) {
    const Model& model = m();
    // `segment` is the position along the road and `forward` tells whether it is travelled in the
    // order of drawing. `from` and `to` follow the travel direction, so they are swapped for a
    // backward state.
    struct State {
        std::uint32_t road;
        std::size_t segment;
        bool forward;
        std::uint32_t from, to;
    };
    std::vector<State> states;
    std::map<std::uint32_t, std::vector<std::size_t>> leaving;
    for (std::uint32_t r = 0; r < model.roads.size(); ++r) {
        const Road& road = model.roads[r];
        if (!isCar(road)) continue;
        for (std::size_t k = 0; k + 1 < road.nodes.size(); ++k) {
            // The index is taken before the state is appended, so states.size() is exactly the
            // place the new state will get. Swapping the two lines would make every entry point
            // one too far.
            leaving[road.nodes[k]].push_back(states.size());
            states.push_back({r, k, true, road.nodes[k], road.nodes[k + 1]});
            // A one-way road gets no backward states, so the search cannot enter it against its
            // direction.
            if (road.oneWay) continue;
            leaving[road.nodes[k + 1]].push_back(states.size());
            states.push_back({r, k, false, road.nodes[k + 1], road.nodes[k]});
        }
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<const Restriction*>> restrictionsAt;
    for (const Restriction& r : model.restrictions) restrictionsAt[{r.from, r.via}].push_back(&r);
    std::vector<std::vector<std::size_t>> next(states.size()), previous(states.size());
    for (std::size_t s = 0; s < states.size(); ++s) {
        const State& in = states[s];
        const auto rules = restrictionsAt.find({in.road, in.to});
        for (std::size_t t : leaving[in.to]) {
            const State& out = states[t];
            // The same segment of the same road can only be the way just come, so this forbids the
            // U-turn.
            if (out.road == in.road && out.segment == in.segment) continue;
            bool allowed = true;
            // The comparison covers both kinds. A No rule forbids the turn when the road is the
            // named one (true == true); an Only rule forbids it when the road is another (false ==
            // false). The two mixed cases stay allowed. With several rules, one objection is
            // enough.
            if (rules != restrictionsAt.end())
                for (const Restriction* r : rules->second)
                    if ((r->kind == Restriction::Kind::No) == (out.road == r->to)) allowed = false;
            if (!allowed) continue;
            next[s].push_back(t);
            previous[t].push_back(s);
        }
    }
    // Depth-first search from state 0, with its own stack instead of recursion. A state is marked
    // when it is pushed, not when it is popped, so it enters the stack and the count once.
    auto reached = [&](const std::vector<std::vector<std::size_t>>& edges) {
        std::vector<bool> seen(states.size(), false);
        std::vector<std::size_t> stack{0};
        seen[0] = true;
        std::size_t count = 1;
        while (!stack.empty()) {
            const std::size_t s = stack.back();
            stack.pop_back();
            for (std::size_t t : edges[s])
                if (!seen[t]) {
                    seen[t] = true;
                    ++count;
                    stack.push_back(t);
                }
        }
        for (std::size_t s = 0; s < states.size(); ++s)
            if (!seen[s])
                ADD_FAILURE() << "road " << states[s].road << ", segment " << states[s].segment
                              << (states[s].forward ? " forward" : " backward") << " is cut off";
        return count;
    };
    // Also guards the calls below, which mark state 0 as seen and so need at least one state.
    ASSERT_GT(states.size(), 1000u);
    // If state 0 reaches every state along `next`, and along the reversed edges every state
    // reaches state 0, then any state can reach any other by way of state 0. Two searches thus
    // replace one from each state.
    EXPECT_EQ(reached(next), states.size());
    EXPECT_EQ(reached(previous), states.size());
}

// Road numbers: the motorway carries one "A" number through a column of
// towns, each town's ring road a "B" number of its own; links and the other
// roads carry none.
TEST_P(GeneratedModel, MotorwaysAndRingRoadsCarryRoadNumbers) {
    const Model& m = models()[static_cast<std::size_t>(GetParam())].model;
    // The side of the square grid, recovered from the number of towns: 4 towns give 2, a single
    // town gives 1. The next line confirms that the count really is a square.
    const auto size = static_cast<std::uint32_t>(std::lround(std::sqrt(static_cast<double>(m.towns.size()))));
    ASSERT_EQ(size * size, m.towns.size());
    std::map<std::uint32_t, std::set<std::u16string>> byColumn;  // motorway numbers
    std::map<std::uint32_t, std::set<std::u16string>> byTown;    // ring numbers
    for (const Road& r : m.roads) {
        SCOPED_TRACE(writer::utf8Of(r.ref));
        const std::u16string prefix = r.ref.substr(0, 2);
        // "A 5" splits into the prefix "A " and the digits "5". The length test is needed because
        // substr(2) throws for a string shorter than two characters, and most kinds of road must
        // have an empty number.
        const std::u16string digits = r.ref.size() > 2 ? r.ref.substr(2) : u"";
        switch (r.kind) {
        case RoadKind::Motorway:
            EXPECT_EQ(prefix, u"A ");
            ASSERT_FALSE(digits.empty());
            EXPECT_TRUE(
                std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }));
            // The last digit settles whether the whole number is odd. back() relies on the
            // assertion above that there is a digit.
            EXPECT_EQ((digits.back() - u'0') % 2, 1) << "motorway numbers are odd";
            // Towns are numbered row by row, so the remainder is the column: in a 2 x 2 region
            // towns 1 and 3 both give 1.
            byColumn[r.town % size].insert(r.ref);
            break;
        case RoadKind::Primary:
            EXPECT_EQ(prefix, u"B ");
            ASSERT_FALSE(digits.empty());
            EXPECT_TRUE(
                std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }));
            EXPECT_FALSE(r.name.empty()) << "a ring road keeps its street name";
            byTown[r.town].insert(r.ref);
            break;
        default:
            EXPECT_TRUE(r.ref.empty());
        }
    }
    // Entries appear only where a numbered road was found, so the sizes prove that no column lacks
    // a motorway and no town a ring road.
    ASSERT_EQ(byColumn.size(), size);
    ASSERT_EQ(byTown.size(), m.towns.size());
    std::set<std::u16string> columns, towns;
    for (const auto& [column, refs] : byColumn) {
        EXPECT_EQ(refs.size(), 1u) << "column " << column;
        columns.insert(*refs.begin());
    }
    for (const auto& [town, refs] : byTown) {
        EXPECT_EQ(refs.size(), 1u) << "town " << town;
        towns.insert(*refs.begin());
    }
    // Each column added one number to the set, so a smaller set would mean that two columns share
    // a motorway number. The next line does the same for the ring roads.
    EXPECT_EQ(columns.size(), byColumn.size());
    EXPECT_EQ(towns.size(), byTown.size());
}

// The end of the range is exclusive, giving 0 to 3. It must match the length of the list in
// models(): a model added there is not tested until the range grows, and a longer range would read
// past the end.
INSTANTIATE_TEST_SUITE_P(SeedsAndRegion, GeneratedModel, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(models()[static_cast<std::size_t>(info.param)].label);
                         });

TEST(TownGenerator, OneSeedOneTownAnotherSeedAnotherTown) {
    // Generating the same seed again would expose any state carried over from one call to the
    // next. Comparing with a region of size 1 ties the two entry points together.
    const std::string first = describe(generateTown(42));
    EXPECT_EQ(first, describe(generateTown(42)));
    EXPECT_EQ(first, describe(generateRegion(42, 1)));
    EXPECT_NE(first, describe(generateTown(43)));
    auto streetNames = [](const Model& m) {
        std::set<std::u16string> names;
        for (const Street& s : m.streets) names.insert(s.name.de);
        return names;
    };
    // Compares the sets of names alone, so another seed must change the naming and not just the
    // geometry.
    EXPECT_NE(streetNames(models()[0].model), streetNames(models()[1].model));
    // German and English names both come from the word lists.
    const Model& town = models()[0].model;
    // Both endings must occur on the same street, which shows that its German and English names
    // were formed as a pair.
    EXPECT_TRUE(std::any_of(town.streets.begin(), town.streets.end(), [](const Street& s) {
        return s.name.de.find(u"straße") != std::u16string::npos &&
               s.name.en.find(u" Street") != std::u16string::npos;
    }));
}

TEST(TownGenerator, RegionTownsShareOnlyTheNodesOnTheirBorders) {
    const Model& region = models()[3].model;
    ASSERT_EQ(region.towns.size(), 4u);
    // Which towns' roads use each node, and which kinds of road.
    std::map<std::uint32_t, std::set<std::uint32_t>> townsAt;
    std::map<std::uint32_t, std::set<RoadKind>> kindsAt;
    for (const Road& r : region.roads)
        for (std::uint32_t n : r.nodes) {
            townsAt[n].insert(r.town);
            kindsAt[n].insert(r.kind);
        }
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::set<RoadKind>> joins;
    for (const auto& [n, towns] : townsAt) {
        // Nodes used by one town only are interior and of no interest here.
        if (towns.size() < 2) continue;
        // Exactly two towns may share a node, so no road node may sit where the corners of four
        // towns meet.
        ASSERT_EQ(towns.size(), 2u) << "node " << n;
        // The set is ordered, so a < b. The check below accepts 0-1 and 2-3 within a row and 0-2
        // and 1-3 within a column; the diagonals 0-3 and 1-2 fail.
        const std::uint32_t a = *towns.begin(), b = *towns.rbegin();
        // Grid neighbours: towns are numbered row by row, two to a row.
        ASSERT_TRUE((b == a + 1 && a % 2 == 0) || b == a + 2) << a << " and " << b;
        const Node& p = region.nodes[n];
        for (std::uint32_t t : towns) {
            const Town& town = region.towns[t];
            EXPECT_TRUE(p.x == town.min.x || p.x == town.max.x || p.y == town.min.y || p.y == town.max.y)
                << "node " << n << " is not on the border of town " << t;
        }
        // Collects the kinds over all nodes that the two towns share, since the motorway and the
        // country road cross the border at different nodes or the same one.
        joins[{a, b}].insert(kindsAt[n].begin(), kindsAt[n].end());
    }
    // East-west neighbours by a country road, north-south ones also by the
    // motorway.
    const std::set<RoadKind> country{RoadKind::Secondary};
    const std::set<RoadKind> both{RoadKind::Motorway, RoadKind::Secondary};
    EXPECT_EQ(joins[std::make_pair(0u, 1u)], country);
    EXPECT_EQ(joins[std::make_pair(2u, 3u)], country);
    EXPECT_EQ(joins[std::make_pair(0u, 2u)], both);
    EXPECT_EQ(joins[std::make_pair(1u, 3u)], both);
    // Looking up a missing pair with [] creates an empty entry, so the four lines above guarantee
    // four keys. A count of exactly 4 then means that no other pair of towns is joined.
    EXPECT_EQ(joins.size(), 4u);
    // A plausibility check on size, not an exact relation: the towns of the region come from
    // another seed than the town they are compared with.
    EXPECT_GT(roadElementCount(region), 4 * roadElementCount(models()[0].model));
}

TEST(TownGenerator, RefusesRegionSizesItCannotName) {
    // The two sizes tried lie just outside the permitted range of 1 to 39: 0 here and 40 below.
    EXPECT_THROW(generateRegion(1, 0), std::invalid_argument);
    EXPECT_THROW(generateRegion(1, kMaxRegionSize + 1), std::invalid_argument);
}

}  // namespace
}  // namespace map::demo::generator_test
