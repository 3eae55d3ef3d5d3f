/*
 * Runs the corridor search and its queue over a small in-memory road network and compares the
 * answers with a brute-force reference. Network implements the atlas: its walker reports roads in
 * the order of their start nodes' distances, and its sources hand out objects keyed by their
 * index, from which the tests get back to the names. Node distances on both sides come from the
 * same shortest-path routine, while bruteForce() matches objects to roads on its own. A network
 * must be complete before a search is created on it, because creation already walks to the first
 * result.
 */
#include "guidance/corridor/RouteCorridorSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Clock.h"
#include "guidance/corridor/CorridorQueue.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/objects/FoundObject.h"

namespace guidance {
namespace {

// Map units of metres.
std::int32_t u(double metres) { return os::geo::metresToUnits(static_cast<float>(metres)); }
os::Point at(double east, double north) { return {u(east), u(north)}; }

// The conversion to double comes before the subtraction, so far apart coordinates cannot overflow
// 32 bits.
double metresBetween(os::Point a, os::Point b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y) * os::geo::metresPerUnit;
}

// A small network of one-way roads and the objects beside them.  Its walker
// settles the nodes nearest first, as a shortest-path search does, and
// reports each road leaving a settled node as one segment.
class Network final : public CorridorAtlas {
public:
    // A road is known by its index in the network's list, and that index serves as its element id.
    // The length is in whole metres, the shape in map units.
    struct Road {
        std::int32_t from;
        std::int32_t to;
        std::vector<os::Point> shape;
        std::int32_t length = 0;
    };
    // Both flags are read when the search asks, not when the object is added, so a test can change
    // them after set-up as long as it does so before creating the search.
    struct Object {
        std::string name;
        os::Point position;
        bool accessible = true;
        bool matches = true;
    };

    std::vector<os::Point> nodes;
    std::vector<Road> roads;
    std::vector<Object> objects;
    // These three record what the search asked for: objects fetched, access questions put, and
    // rectangles enumerated. Nothing resets them, so a count covers the network's whole life.
    std::int32_t fetches = 0;
    std::int32_t accessQuestions = 0;
    std::vector<os::Rect> enumerated;

    std::int32_t addNode(double east, double north) {
        nodes.push_back(at(east, north));
        return static_cast<std::int32_t>(nodes.size()) - 1;
    }
    // Answers the road's element id.
    std::int32_t addRoad(std::int32_t from, std::int32_t to) {
        // The end positions are copied here, so both nodes must have been added first and moving a
        // node later would not move the road.
        Road road{from, to, {nodes[std::size_t(from)], nodes[std::size_t(to)]}, 0};
        // The cast cuts off the fraction: a road of 499.9 m counts as 499. Distances summed over
        // several roads can therefore fall short by up to a metre a road.
        road.length = static_cast<std::int32_t>(metresBetween(road.shape[0], road.shape[1]));
        roads.push_back(road);
        return static_cast<std::int32_t>(roads.size()) - 1;
    }
    void addObject(std::string name, os::Point position) {
        objects.push_back({std::move(name), position, true, true});
    }

    // Metres from the root along the roads to every node.
    std::vector<std::int64_t> nodeDistances(std::int32_t root,
                                            std::vector<std::int32_t>* via = nullptr) const {
        // A distance of -1 marks a node that cannot be reached, and doubles as the mark for "not
        // settled yet" during the search. The root keeps a predecessor of -1.
        std::vector<std::int64_t> dist(nodes.size(), -1);
        std::vector<std::int32_t> pred(nodes.size(), -1);
        using Item = std::pair<std::int64_t, std::int32_t>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        std::vector<std::int64_t> best(nodes.size(), INT64_MAX);
        best[std::size_t(root)] = 0;
        open.push({0, root});
        while (!open.empty()) {
            auto [d, n] = open.top();
            open.pop();
            // A node is pushed again whenever a shorter way to it turns up. The shortest entry is
            // popped first and settles it; the longer ones left in the queue are dropped here.
            if (dist[std::size_t(n)] != -1) continue;
            dist[std::size_t(n)] = d;
            for (std::size_t r = 0; r < roads.size(); ++r) {
                if (roads[r].from != n) continue;
                const std::int64_t nd = d + roads[r].length;
                // With the strict comparison, the first of two equally long ways stays the
                // predecessor, so road paths do not depend on later ties.
                if (nd < best[std::size_t(roads[r].to)]) {
                    best[std::size_t(roads[r].to)] = nd;
                    pred[std::size_t(roads[r].to)] = static_cast<std::int32_t>(r);
                    open.push({nd, roads[r].to});
                }
            }
        }
        if (via != nullptr) *via = pred;
        return dist;
    }

    // The whole walk is worked out in the constructor; more() then hands out one road a call. It
    // keeps references to the network and the callbacks, so both must outlive it.
    class Walker final : public CorridorWalker {
    public:
        Walker(const Network& network, CorridorCallbacks& callbacks, std::int32_t root, std::int32_t walked)
            : network_(network), callbacks_(callbacks), walked_(walked) {
            std::vector<std::int32_t> pred;
            dist_ = network.nodeDistances(root, &pred);
            for (std::size_t r = 0; r < network.roads.size(); ++r) {
                const Road& road = network.roads[r];
                // Roads that start at an unreachable node get neither a place in the order nor a
                // link, so they are never reported.
                if (dist_[std::size_t(road.from)] < 0) continue;
                order_.push_back(static_cast<std::int32_t>(r));
                const os::Point* s = road.shape.data();
                const std::size_t n = road.shape.size();
                // A link names the road before this one and carries the last two points of its own
                // shape, which gives the direction at its end. The shape must have at least two
                // points, as addRoad() ensures.
                links_.push_back(
                    {pred[std::size_t(road.from)], static_cast<std::int32_t>(r), true, s[n - 2], s[n - 1]});
            }
            // Roads are sorted by the distance of their start, not their end, and the stable sort
            // keeps id order among roads leaving one node. In the fixture below, starts at 0, 500,
            // 500, 900, 1000 and 1500 m give the order 0, 1, 4, 5, 2, 3.
            std::stable_sort(order_.begin(), order_.end(), [this](std::int32_t x, std::int32_t y) {
                return dist_[std::size_t(network_.roads[std::size_t(x)].from)] <
                       dist_[std::size_t(network_.roads[std::size_t(y)].from)];
            });
            pred_ = pred;
        }
        bool more() override {
            if (next_ >= order_.size()) return false;
            // The index moves on before the callback runs, so the segment counts as handed out
            // whatever the callback does.
            const std::int32_t r = order_[next_++];
            const Road& road = network_.roads[std::size_t(r)];
            CorridorSegment segment;
            // Word 1 is the road that leads here, or -1 at the root; word 4 is the road itself.
            // Words 5 and 7 hold the metres walked at its end and word 6 its length: the fixture's
            // road 4 starts at 500 m and is 400 m long, so it reports 900 and 400. Words 8 to 11
            // are its two ends.
            segment.words[1] = pred_[std::size_t(road.from)];
            segment.words[4] = r;
            segment.words[5] =
                walked_ + static_cast<std::int32_t>(dist_[std::size_t(road.from)]) + road.length;
            segment.words[6] = road.length;
            segment.words[7] = segment.words[5];
            segment.words[8] = road.shape.front().x;
            segment.words[9] = road.shape.front().y;
            segment.words[10] = road.shape.back().x;
            segment.words[11] = road.shape.back().y;
            callbacks_.onSegment(segment);
            return true;
        }
        const CorridorLink* link(std::int32_t index) override {
            // The predecessor of a road leaving the root is -1, which matches no link, so the null
            // answered then ends a trace back along the path.
            for (const CorridorLink& l : links_) {
                if (l.elementId == index) return &l;
            }
            return nullptr;
        }

    private:
        const Network& network_;
        CorridorCallbacks& callbacks_;
        std::int32_t walked_;
        std::vector<std::int64_t> dist_;
        std::vector<std::int32_t> pred_;
        std::vector<std::int32_t> order_;
        std::vector<CorridorLink> links_;
        std::size_t next_ = 0;
    };

    std::unique_ptr<CorridorWalker> createCorridorWalker(os::Point start, const app::RouteOptions&,
                                                         CorridorCallbacks& callbacks, std::int32_t walked,
                                                         std::int32_t elementId) override {
        // A given element fixes the root at its start node and the start point is ignored. Without
        // one, the node nearest the start is taken, the lower index winning a tie. The network
        // needs at least one node.
        std::int32_t root = 0;
        if (elementId != -1) {
            root = roads[std::size_t(elementId)].from;
        } else {
            for (std::size_t n = 1; n < nodes.size(); ++n) {
                if (metresBetween(nodes[n], start) < metresBetween(nodes[std::size_t(root)], start)) {
                    root = static_cast<std::int32_t>(n);
                }
            }
        }
        return std::make_unique<Walker>(*this, callbacks, root, walked);
    }

    // Answers for one object of the network. It holds an index and not a pointer, and each fetch
    // is counted so that a test can see repeated ones.
    class Source final : public CorridorObjectSource {
    public:
        Source(Network& network, std::size_t index) : network_(network), index_(index) {}
        map::FoundObject* fetch() override {
            ++network_.fetches;
            map::FoundObject* object = map::SharedObjectList::instance().acquire();
            object->position = network_.objects[index_].position;
            // The key carries the object's index, which is how drain() and the long route test
            // find its name.
            object->objectKey[0] = static_cast<std::uint32_t>(index_);
            return object;
        }
        std::vector<os::Point> shape() override { return {}; }
        bool matches(const map::SearchRequest&) override { return network_.objects[index_].matches; }

    private:
        Network& network_;
        std::size_t index_;
    };

    std::uint64_t enumerateObjects(const os::Rect& area, const map::SearchRequest&,
                                   CorridorObjectSink& sink) override {
        enumerated.push_back(area);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const os::Point p = objects[i].position;
            // The edges count as inside, so an object lying exactly on the border is still
            // offered.
            if (p.x < area.x0 || p.x > area.x1 || p.y < area.y0 || p.y > area.y1) continue;
            Source source(*this, i);
            // The source lives on the stack for one turn of the loop, so a sink has to fetch what
            // it needs before it returns.
            sink.onObject(7, static_cast<std::uint32_t>(i), source, true);
        }
        return 0;
    }
    std::int32_t isObjectAccessible(std::uint32_t, std::uint32_t index, std::int32_t,
                                    const app::RouteOptions&) override {
        ++accessQuestions;
        return objects[index].accessible ? 1 : 0;
    }
    bool readElement(std::int32_t elementId, std::int32_t, CorridorElement& out) override {
        // The sign is tested before the conversion to an unsigned size, where -1 would turn into a
        // huge index.
        if (elementId < 0 || std::size_t(elementId) >= roads.size()) return false;
        out.shape = roads[std::size_t(elementId)].shape;
        out.length = roads[std::size_t(elementId)].length;
        out.classWord = 1;
        return true;
    }
};

// The reference: for every object, the road nearest to it, and the distance
// along the roads from the root to the object's foot on it plus the metres
// from there to the object; objects more than 100 m from every road left out.
std::vector<std::pair<std::string, double>> bruteForce(const Network& network, std::int32_t root) {
    const std::vector<std::int64_t> dist = network.nodeDistances(root);
    std::vector<std::pair<std::string, double>> out;
    for (const Network::Object& object : network.objects) {
        double bestOff = 1e18, bestDistance = 0;
        for (const Network::Road& road : network.roads) {
            // Unreachable roads are left out as in the walker; otherwise their -1 would enter the
            // sum as a distance.
            if (dist[std::size_t(road.from)] < 0) continue;
            const os::Point a = road.shape[0], b = road.shape[1];
            const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
            // The share of the road at which the perpendicular from the object meets it. For A at
            // (200, 30) on the first 500 m road it is 0.4, so the foot is (200, 0) and the
            // distance 0 + 200 + 30 = 230 m.
            double t = ((double(object.position.x) - a.x) * dx + (double(object.position.y) - a.y) * dy) /
                       (dx * dx + dy * dy);
            // Without the clamp the foot could lie beyond the road's end. "corner" would then seem
            // 90 m from the last road instead of about 120 m from its end, and would wrongly be
            // expected.
            t = std::clamp(t, 0.0, 1.0);
            const os::Point foot{static_cast<std::int32_t>(std::lround(a.x + t * dx)),
                                 static_cast<std::int32_t>(std::lround(a.y + t * dy))};
            const double off = metresBetween(foot, object.position);
            // The nearest road decides, even when another would give a shorter way: B lies 40 m
            // from the branch and 150 m from the main road, so it counts as 500 + 150 + 40 = 690
            // m.
            if (off < bestOff) {
                bestOff = off;
                bestDistance = double(dist[std::size_t(road.from)]) + metresBetween(a, foot) + off;
            }
        }
        // The limit is inclusive and is applied to the nearest road alone, so an object is either
        // listed once or not at all.
        if (bestOff <= 100 && object.accessible && object.matches)
            out.emplace_back(object.name, bestDistance);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& x, const auto& y) { return x.second < y.second; });
    return out;
}

// The main road is elements 0 to 3 and is passed as the route; the branch, elements 4 and 5, is
// not part of it. B and D can thus be reached only by leaving the route.
class RouteCorridorSearchTest : public ::testing::Test {
protected:
    // A main road east in four 500 m roads and a branch north from 500 m
    // in two of 400 m.
    void SetUp() override {
        for (int i = 0; i <= 4; ++i) network.addNode(500.0 * i, 0);
        const std::int32_t n5 = network.addNode(500, 400);
        const std::int32_t n6 = network.addNode(500, 800);
        for (int i = 0; i < 4; ++i) main.push_back(network.addRoad(i, i + 1));
        network.addRoad(1, n5);
        network.addRoad(n5, n6);
        network.addObject("A", at(200, 30));
        network.addObject("B", at(460, 150));  // 40 m west of the branch
        network.addObject("C", at(800, -20));
        network.addObject("D", at(510, 600));
        network.addObject("E", at(1250, 60));
        network.addObject("F", at(1600, 0));
        // This object and the next stand one metre inside and one metre outside the 100 m limit,
        // on opposite sides of the road.
        network.addObject("near", at(1400, 99));
        network.addObject("far", at(1300, -101));
        network.addObject("farther", at(700, 150));
        // Inside the last road's rectangle but 120 m from its end.
        network.addObject("corner", at(2080, 90));
    }

    // A copy of what the tests need, because next() drops the result it was read from.
    struct Found {
        std::string name;
        double distance;
        std::vector<os::Point> path;
        std::int16_t bearing;
    };
    std::vector<Found> drain(RouteCorridorSearch& search) {
        std::vector<Found> out;
        const CorridorResult* r = search.current();
        // The guard bounds the loop, so a search that kept timing out without progress would fail
        // a comparison rather than hang.
        for (int guard = 0; guard < 10000; ++guard) {
            if (r != nullptr) {
                out.push_back({network.objects[r->object->objectKey[0]].name, r->object->priority(), r->path,
                               r->bearing});
                r = search.next();
            } else if (search.timedOut()) {
                // After a timeout the walk is resumed with current(); no result has been handed
                // out that next() could drop.
                r = search.current();
            } else {
                break;
            }
        }
        return out;
    }
    std::unique_ptr<RouteCorridorSearch> search(std::int32_t budget) {
        // C lies 20 m south of this rectangle and is still expected among the results.
        return RouteCorridorSearch::create(&network, options, at(0, 0), at(0, 0),
                                           os::Rect(0, 0, u(2000), u(800)), CorridorPath{{}, main}, request,
                                           budget);
    }

    Network network;
    std::vector<std::int32_t> main;
    app::RouteOptions options;
    map::SearchRequest request;
};

TEST_F(RouteCorridorSearchTest, ResultsComeInTheOrderOfTheRoadDistances) {
    const auto reference = bruteForce(network, 0);
    auto s = search(-1);
    ASSERT_NE(s, nullptr);
    const std::vector<Found> found = drain(*s);
    ASSERT_EQ(found.size(), reference.size());
    // The reference order is A 230, B 690, C 820, D 1110, E 1310, near 1499 and F 1600 m. The gaps
    // are far wider than the 3 m tolerance, so rounding cannot swap two neighbours.
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].name, reference[i].first) << i;
        EXPECT_NEAR(found[i].distance, reference[i].second, 3.0) << found[i].name;
    }
    // D's road path runs back over the branch and the first road; the
    // bearing is that of the first road's last piece, east.
    const auto d = std::find_if(found.begin(), found.end(), [](const Found& f) { return f.name == "D"; });
    ASSERT_NE(d, found.end());
    EXPECT_EQ(d->path,
              (std::vector<os::Point>{at(0, 0), at(500, 0), at(500, 400), at(500, 600), at(510, 600)}));
    EXPECT_EQ(d->bearing, 90);
    // Objects beside two roads became one candidate each and were fetched
    // once; "far" and "farther" lie outside every road's rectangle.
    EXPECT_EQ(network.fetches, static_cast<std::int32_t>(network.objects.size()) - 2);
}

TEST_F(RouteCorridorSearchTest, ObjectsBeyondTheirRoadsMarginOrUnreachableAreNeverReturned) {
    // The indices follow the order of the addObject() calls in SetUp(). The flags must change
    // before search() below, which already looks for the first result.
    network.objects[0].accessible = false;  // A
    network.objects[2].matches = false;     // C
    auto s = search(-1);
    std::set<std::string> names;
    for (const Found& f : drain(*s)) names.insert(f.name);
    // Of the seven reachable objects, A and C drop out. The set checks names alone; the order is
    // the matter of the test above.
    EXPECT_EQ(names, (std::set<std::string>{"B", "D", "E", "F", "near"}));
}

// A clock that moves 60 ms each time it is read.
class RacingClock final : public os::TickSource {
public:
    // The first read gives 60. With a budget of 100 ms, one further read is 60 ms later and still
    // within it, the next 120 ms later and beyond it.
    std::uint32_t ticks() override { return now_ += 60; }

private:
    std::uint32_t now_ = 0;
};

TEST_F(RouteCorridorSearchTest, ABudgetSpreadsTheWalkOverCallsAndNoneNeverRunsOut) {
    RacingClock clock;
    // Set before the searches are created, since creation already spends budget. The checks below
    // are EXPECT and not ASSERT: an early return would leave the global source pointing at a clock
    // that no longer exists.
    os::TickSource* previous = os::setTickSource(&clock);
    const auto reference = bruteForce(network, 0);
    {
        auto unbounded = search(-1);
        EXPECT_FALSE(unbounded->timedOut());
        EXPECT_EQ(drain(*unbounded).size(), reference.size());
    }
    {
        auto bounded = search(100);
        // The budget is used up inside create(), before a first result is ready.
        EXPECT_TRUE(bounded->timedOut());
        EXPECT_EQ(bounded->current() == nullptr, bounded->timedOut());
        std::vector<std::string> names;
        for (const Found& f : drain(*bounded)) names.push_back(f.name);
        std::vector<std::string> expected;
        for (const auto& r : reference) expected.push_back(r.first);
        // Same names in the same order: stopping and resuming neither loses nor repeats an object.
        EXPECT_EQ(names, expected);
    }
    os::setTickSource(previous);
}

TEST_F(RouteCorridorSearchTest, NoAtlasNoSearchAndTheOriginIsWhereThePathRepeats) {
    EXPECT_EQ(RouteCorridorSearch::create(nullptr, options, at(0, 0), at(0, 0), os::Rect(), CorridorPath{},
                                          request, -1),
              nullptr);
    // Of the continuation, the second item, 5, leads the expected list and 9 does not appear. The
    // doubled 0 shows up once, and the last element, 3, is expected as the origin element instead
    // of in the list.
    auto s = RouteCorridorSearch::create(&network, options, at(0, 0), at(0, 0), os::Rect(0, 0, 1, 1),
                                         CorridorPath{{9, 5}, {0, 0, 1, 2, 3}}, request, -1);
    EXPECT_EQ(s->routeElements(), (std::vector<std::int32_t>{5, 0, 1, 2}));
    EXPECT_EQ(s->originElement(), 3);
}

// A long route holds places beyond 65 km along it: their route distance is
// the whole way, not what is left of it in 16 bits.
TEST(RouteCorridorSearchLongRoute, RouteDistancesBeyond65KilometresAreWhole) {
    // One road of 70 km is enough: 69020 m cut to 16 bits would read 69020 - 65536 = 3484.
    Network network;
    network.addNode(0, 0);
    network.addNode(70000, 0);
    const std::int32_t road = network.addRoad(0, 1);
    network.addObject("near", at(1000, 20));
    network.addObject("far", at(69000, 20));
    app::RouteOptions options;
    map::SearchRequest request;
    auto search = RouteCorridorSearch::create(&network, options, at(0, 0), at(0, 0),
                                              os::Rect(0, u(-100), u(70000), u(100)),
                                              CorridorPath{{}, {road}}, request, -1);
    ASSERT_NE(search, nullptr);
    std::map<std::string, std::uint32_t> distances;
    // There is no budget, so null here can only mean that no result is left.
    for (const CorridorResult* r = search->current(); r != nullptr; r = search->next())
        distances[network.objects[r->object->objectKey[0]].name] = r->routeDistance;
    ASSERT_EQ(distances.size(), 2u);
    EXPECT_NEAR(distances.at("near"), 1020.0, 2.0);
    EXPECT_NEAR(distances.at("far"), 69020.0, 2.0);
}

TEST(CorridorQueueTest, KeyGrowsAlongTheWalk) {
    Network network;
    network.addNode(0, 0);
    network.addNode(500, 0);
    network.addRoad(0, 1);
    network.addObject("o", at(200, 10));
    app::RouteOptions options;
    map::SearchRequest request;
    // The queue is driven by hand, without a walker, so the segment words below are the whole
    // state of the walk.
    CorridorQueue queue(network, options, request, os::Rect(), at(0, 0), -1);
    CorridorSegment segment;
    segment.words[4] = 0;
    segment.words[5] = 1700;  // a
    segment.words[6] = 500;   // b
    segment.words[7] = 1700;
    segment.words[8] = 0;
    segment.words[10] = u(500);
    // Starts at a value other than 0 to show that setSegment() writes it.
    std::int32_t remaining = 7;
    EXPECT_FALSE(queue.setSegment(segment, remaining));
    EXPECT_EQ(remaining, 0);
    ASSERT_FALSE(queue.empty());
    // Tenths of metres of the whole way: a - b to the road, b - e along it
    // (e = 300 m from the object's foot to the road's end), 10 m across.
    EXPECT_NEAR(static_cast<double>(queue.topKey()), (1200.0 + 500 - 300 + 10) * 10, 2.0);
    // Seen again from the same segment: still one candidate.
    queue.setSegment(segment, remaining);
    EXPECT_EQ(queue.candidateCount(), 2u);  // the sentinel and the object
    // The second offer of the segment did not fetch the object again.
    EXPECT_EQ(network.fetches, 1);
    // The top waits while the walk may still find something nearer.
    CorridorSegment ahead = segment;
    // The two calls differ by 11 m in word 5 alone: at 2700 the object has to wait, at 2711 it is
    // released.
    ahead.words[5] = 1700 + 1000;
    EXPECT_FALSE(queue.popReady(nullptr, ahead, 1000));
    ahead.words[5] = 1700 + 1000 + 11;
    ASSERT_TRUE(queue.popReady(nullptr, ahead, 1000));
    // The priority is in metres where the key is in tenths: 1410 here against 14100 above.
    EXPECT_NEAR(queue.top()->object->priority(), 1200 + 200 + 10, 2.0);
    // The count spans both popReady() calls, so the refusal and the release together put one
    // question.
    EXPECT_EQ(network.accessQuestions, 1);
}

}  // namespace
}  // namespace guidance
