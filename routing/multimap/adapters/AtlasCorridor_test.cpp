// The corridor search over the atlas's walk and object search, on a small
// network held in memory, judged by the plain answer: the route distance
// from the start to every object.
#include "routing/multimap/adapters/AtlasCorridor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/testing/FreshSettings.h"
#include "guidance/corridor/RouteCorridorSearch.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/FoundObject.h"
#include "routing/testing/CorridorNetwork.h"
#include "routing/testing/RegionAtlas.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"

namespace routing::multimap {
namespace {

using testing::corridorAt;
using testing::CorridorNetwork;

// A main road east from 0 to 2,000 m (its second road bent 40 m north), a
// one-way branch north from 500 m going on both ways to 800 m north, a
// branch south from 1,500 m, and a one-way road that only leads into the
// main road's end, so the walk never enters it.
class AtlasCorridorTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i <= 4; ++i) net.addNode(500.0 * i, 0);
        const std::uint32_t n5 = net.addNode(500, 400);
        const std::uint32_t n6 = net.addNode(500, 800);
        const std::uint32_t n7 = net.addNode(1500, -300);
        const std::uint32_t n8 = net.addNode(2000, -300);
        main.push_back(net.addRoad(0, 1));
        main.push_back(net.addRoad(1, 2, false, {corridorAt(750, 40)}));
        main.push_back(net.addRoad(2, 3));
        main.push_back(net.addRoad(3, 4));
        net.addRoad(1, n5, true);
        net.addRoad(n5, n6);
        net.addRoad(3, n7);
        net.addRoad(n8, 4, true);
        add("A", 100, 20);  // behind the start on its own road
        add("B", 420, -30);
        add("C", 750, 60);   // beside the bend
        add("I", 480, 300);  // beside the one-way branch
        add("D", 510, 600);
        add("E", 1250, -50);
        add("F", 1520, -200);
        add("G", 1800, 99);
        add("corner", 2080, 90);     // in the last road's rectangle, 120 m from it
        add("one-way", 2000, -200);  // beside the road the walk may not enter
        add("far", 1000, 300);
    }
    void add(const char* name, double east, double north) {
        net.addObject(corridorAt(east, north));
        names.emplace_back(name);
    }

    struct Found {
        std::string name;
        double metres;
        std::vector<os::Point> path;
    };
    std::vector<Found> drain(guidance::RouteCorridorSearch& search) {
        std::vector<Found> out;
        for (const guidance::CorridorResult* r = search.current(); r != nullptr; r = search.next())
            out.push_back({names[r->object->objectKey[0]], r->object->priority(), r->path});
        return out;
    }
    std::unique_ptr<guidance::RouteCorridorSearch> search(os::Point start) {
        std::vector<std::int32_t> elements;
        for (std::uint32_t e : main) elements.push_back(static_cast<std::int32_t>(e));
        elements.push_back(elements.back());
        guidance::CorridorPath path{{}, elements};
        return guidance::RouteCorridorSearch::create(&corridor, options, start, start,
                                                     os::Rect(0, corridorAt(0, -300).y, corridorAt(2000, 0).x,
                                                              corridorAt(0, 800).y),
                                                     path, request, -1);
    }

    CorridorNetwork net;
    AtlasCorridor corridor{net, net};
    std::vector<std::uint32_t> main;
    std::vector<std::string> names;
    app::RouteOptions options;
    map::SearchRequest request;
};

TEST_F(AtlasCorridorTest, ResultsComeInTheOrderOfTheRouteDistances) {
    const os::Point start = corridorAt(250, 3);
    const auto reference = net.reference(start);
    auto s = search(start);
    ASSERT_NE(s, nullptr);
    const std::vector<Found> found = drain(*s);
    std::vector<std::string> want, got;
    for (const auto& r : reference) want.push_back(names[r.object]);
    for (const Found& f : found) got.push_back(f.name);
    EXPECT_EQ(want, (std::vector<std::string>{"A", "B", "C", "I", "D", "E", "F", "G"}));
    EXPECT_EQ(got, want);
    ASSERT_EQ(found.size(), reference.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i].metres, reference[i].metres, 3.0) << found[i].name;
    // Objects more than 100 m from their road, and beside a road the walk
    // may not enter, are not among them.
    for (const char* never : {"corner", "one-way", "far"})
        EXPECT_EQ(std::count(got.begin(), got.end(), never), 0) << never;
    // D's path runs from the start's foot over the main road and up the
    // branch to D.
    const auto d = std::find_if(found.begin(), found.end(), [](const Found& f) { return f.name == "D"; });
    ASSERT_NE(d, found.end());
    EXPECT_EQ(d->path, (std::vector<os::Point>{corridorAt(250, 0), corridorAt(500, 0), corridorAt(500, 400),
                                               corridorAt(500, 600), corridorAt(510, 600)}));
}

// Two ways the walk's order is not yet the order of the distances: an
// object far along a long road that the walk enters first, and an object
// on a road of a loop that the walk reaches first from its farther end.
TEST(AtlasCorridorOrderTest, EachObjectComesAtItsShortestWay) {
    CorridorNetwork net;
    const std::uint32_t n0 = net.addNode(0, 0);
    const std::uint32_t west = net.addNode(-1000, 0);
    const std::uint32_t north = net.addNode(0, 300);
    const std::uint32_t north2 = net.addNode(0, 600);
    const std::uint32_t a = net.addNode(400, 0);
    const std::uint32_t b = net.addNode(400, 400);
    net.addRoad(n0, west);
    net.addRoad(n0, north);
    net.addRoad(north, north2);
    net.addRoad(n0, a);
    net.addRoad(a, b);
    net.addRoad(n0, b);                   // the diagonal: b is nearer this way than through a
    net.addObject(corridorAt(-900, 20));  // 920 m, on the road entered first
    net.addObject(corridorAt(-30, 400));  // 430 m, on a road that starts 300 m out
    net.addObject(corridorAt(410, 350));  // 626 m back from b, 760 m on from a
    const std::vector<std::string> names = {"P", "Q", "R"};

    AtlasCorridor corridor(net, net);
    app::RouteOptions options;
    map::SearchRequest request;
    auto search =
        guidance::RouteCorridorSearch::create(&corridor, options, corridorAt(0, 0), corridorAt(0, 0),
                                              os::Rect(corridorAt(-1000, 0).x, 0, corridorAt(400, 0).x,
                                                       corridorAt(0, 600).y),
                                              guidance::CorridorPath{}, request, -1);
    ASSERT_NE(search, nullptr);
    std::vector<std::string> got;
    std::vector<double> metres;
    for (const guidance::CorridorResult* r = search->current(); r != nullptr; r = search->next()) {
        got.push_back(names[r->object->objectKey[0]]);
        metres.push_back(r->object->priority());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"Q", "R", "P"}));
    const auto reference = net.reference(corridorAt(0, 0));
    ASSERT_EQ(reference.size(), metres.size());
    for (std::size_t i = 0; i < metres.size(); ++i) {
        EXPECT_EQ(names[reference[i].object], got[i]);
        EXPECT_NEAR(metres[i], reference[i].metres, 3.0) << got[i];
    }
}

TEST_F(AtlasCorridorTest, AStartFarFromEveryRoadWalksNothing) {
    auto s = search(corridorAt(5000, 5000));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->current(), nullptr);
    EXPECT_EQ(net.enumerations, 0);
}

// Records what a walk reports.
class Steps final : public map::CorridorWalkListener {
public:
    std::vector<map::CorridorStep> steps;
    std::set<std::uint32_t> route;
    std::int32_t corridorWidth = 1000;
    bool onStep(const map::CorridorStep& step) override {
        steps.push_back(step);
        return false;
    }
    bool onRoute(std::uint32_t element) override { return route.count(element) != 0; }
    std::int32_t width() override { return corridorWidth; }
};

TEST_F(AtlasCorridorTest, TheWalkGoesOutNearestFirstAndStraysNoFartherThanTheWidth) {
    Steps listener;
    listener.route = {main[0], main[1]};
    listener.corridorWidth = 450;
    map::CorridorWalk walk(net, options, listener, 100);
    ASSERT_TRUE(walk.startOn(main[0]));
    while (walk.more()) {
    }
    std::set<std::uint32_t> walked;
    std::int32_t lastStart = 0;
    for (const map::CorridorStep& step : listener.steps) {
        // Every element starts no nearer than the one before, counted on
        // from the 100 m walked before.
        EXPECT_GE(step.a - step.b, lastStart);
        lastStart = step.a - step.b;
        walked.insert(step.element);
        // Following the links back ends at the walk's first element.
        std::int32_t link = step.link;
        std::uint32_t first = step.element;
        for (int guard = 0; link != -1 && guard < 100; ++guard) {
            ASSERT_NE(walk.link(link), nullptr);
            first = walk.link(link)->element;
            link = walk.link(link)->previous;
        }
        EXPECT_EQ(first, main[0]);
    }
    EXPECT_NEAR(listener.steps.front().a, 100 + 500, 1);
    // The route ends at 1,000 m east: a road that starts less than 450 m
    // off it is walked (the branch's second road starts 400 m off), one
    // that starts 500 m off is not.
    EXPECT_EQ(walked.count(main[2]), 1u);
    EXPECT_EQ(walked.count(main[3]), 0u);
    EXPECT_EQ(walked.count(12), 0u);  // south from 1,500 m
    EXPECT_EQ(walked.count(8), 1u);   // 400 m north from 500 m, one-way
    EXPECT_EQ(walked.count(10), 1u);  // on from 400 m off the route
    EXPECT_EQ(walked.count(9), 0u);   // the one-way road against its way
    // The way back west from the walk's first element's start is no road
    // out of its end, and turning back is none either.
    EXPECT_EQ(walked.count(main[0] + 1), 0u);
}

TEST_F(AtlasCorridorTest, AnObjectHandedOutIsReachableBesideItsRoadWhileTheWalkLives) {
    auto s = search(corridorAt(250, 3));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->current(), nullptr);
    const std::uint32_t first = s->current()->object->objectKey[0];
    EXPECT_NE(corridor.isObjectAccessible(7, first, -1, options), 0);
    // Never handed out: nothing is known of it.
    const auto far = static_cast<std::uint32_t>(std::find(names.begin(), names.end(), "far") - names.begin());
    EXPECT_EQ(corridor.isObjectAccessible(7, far, -1, options), 0);
    // The walk gone, its objects are forgotten.
    s.reset();
    EXPECT_EQ(corridor.isObjectAccessible(7, first, -1, options), 0);
}

TEST_F(AtlasCorridorTest, AStartPieceIsReadWhileItsWalkLives) {
    const os::Point start = corridorAt(250, 3);
    auto s = search(start);
    ASSERT_NE(s, nullptr);
    guidance::CorridorElement piece;
    ASSERT_TRUE(corridor.readElement(static_cast<std::int32_t>(map::CorridorWalk::kFirstPieceId),
                                     guidance::CorridorAtlas::kShape, piece));
    EXPECT_EQ(piece.shape, (std::vector<os::Point>{corridorAt(250, 0), corridorAt(500, 0)}));
    EXPECT_NEAR(piece.length, 250, 1);
    s.reset();
    EXPECT_FALSE(corridor.readElement(static_cast<std::int32_t>(map::CorridorWalk::kFirstPieceId),
                                      guidance::CorridorAtlas::kShape, piece));
    // An element of the network reads as it is.
    ASSERT_TRUE(
        corridor.readElement(static_cast<std::int32_t>(main[1] + 1), guidance::CorridorAtlas::kShape, piece));
    EXPECT_EQ(piece.shape,
              (std::vector<os::Point>{corridorAt(1000, 0), corridorAt(750, 40), corridorAt(500, 0)}));
}

// Records a walk's segments.
class Segments final : public guidance::CorridorCallbacks {
public:
    std::vector<guidance::CorridorSegment> segments;
    bool onSegment(const guidance::CorridorSegment& segment) override {
        segments.push_back(segment);
        return false;
    }
    bool isRouteElement(std::int32_t) override { return false; }
    std::int32_t width() override { return 1000; }
};

// The walk over the demo tool's region of four towns, read through the
// routing maps' road queries: every element joins the one it was reached
// from, its distances go on from there, and the walk keeps within the
// corridor's width of the start.
TEST(AtlasCorridorRegionTest, TheWalkFollowsTheAtlasRoads) {
    app::testing::freshSettings();
    {
        testing::WrittenRegionAtlas made;
        ASSERT_NE(made.atlas, nullptr);
        auto corridor = AtlasCorridor::forAtlas(*made.atlas);
        ASSERT_NE(corridor, nullptr);
        const map::demo::Node& node = made.region->model.nodes[made.region->model.nodes.size() / 2];
        Segments walked;
        auto walker = corridor->createCorridorWalker(os::Point{node.x, node.y}, testing::regionCarOptions(),
                                                     walked, 0, -1);
        ASSERT_NE(walker, nullptr);
        int elements = 0;
        while (walker->more() && elements < 400) ++elements;
        EXPECT_GT(elements, 10);

        std::map<std::int32_t, std::int32_t> endOf;
        std::int32_t lastStart = 0;
        for (const guidance::CorridorSegment& s : walked.segments) {
            EXPECT_GE(s.a() - s.b(), lastStart);
            lastStart = s.a() - s.b();
            EXPECT_LT(lastStart, 1000);
            guidance::CorridorElement own;
            ASSERT_TRUE(corridor->readElement(s.elementId(), guidance::CorridorAtlas::kShape, own));
            ASSERT_FALSE(own.shape.empty());
            EXPECT_NE(std::find(own.shape.begin(), own.shape.end(), s.end1()), own.shape.end());
            EXPECT_EQ(s.b(), own.length);
            endOf[s.elementId()] = s.a();
            if (s.linkIndex() == -1) continue;
            const guidance::CorridorLink* link = walker->link(s.linkIndex());
            ASSERT_NE(link, nullptr);
            guidance::CorridorElement before;
            ASSERT_TRUE(corridor->readElement(link->elementId, guidance::CorridorAtlas::kShape, before));
            // The roads meet where the one before ends, in the way each is
            // driven, and the distances go on from there.
            EXPECT_EQ(before.shape.back(), own.shape.front());
            EXPECT_EQ(link->to, before.shape.back());
            EXPECT_EQ(endOf.at(link->elementId), s.a() - s.b());
        }
        walker.reset();
    }
    app::testing::dropSettings();
}

// The whole search over the demo town's atlas, its classic map's points of
// interest and its routing map's roads: what comes out comes nearest
// first, never nearer than as the crow flies from the start's foot on its
// road, each with its road path from there to the object.
TEST(AtlasCorridorRegionTest, TheDemoTownsPlacesComeNearestFirst) {
    app::testing::freshSettings();
    {
        map::testing::InstalledVectorMapClasses classes;
        map::registerModelAndTextureMapClasses();
        os::testing::TempDeviceRoot root;
        testing::EngineRoutingInstalled engine;
        const map::demo::Model town = map::demo::generateTown(1);
        // Its classic and routing maps, as the demo atlas holds them; the
        // drawing map and the earth texture hold nothing the search reads.
        const std::vector<std::uint8_t> classic = map::demo::writeClassicMap(town, 0);
        const std::vector<std::uint8_t> roads =
            map::demo::writeTownRoutingMap(town, map::demo::buildRoadGraph(town), 0, true);
        map::testing::putFile(root, "Town/" + map::demo::classicMapFileName(0, 1),
                              std::string(classic.begin(), classic.end()));
        map::testing::putFile(root, "Town/" + map::demo::routingMapFileName(0, 1),
                              std::string(roads.begin(), roads.end()));
        const map::AtlasLocation location(u"\\Town", true);
        os::Progress progress(u"", u"", 0, 100);
        ASSERT_GT(map::CreateAtlas(map::AtlasContent(location), progress), 0);
        std::unique_ptr<map::Atlas> atlas = testing::openRegionAtlas(location.indexPath);
        ASSERT_NE(atlas, nullptr);
        map::Map::setCurrentMap(atlas.get());
        {
            auto corridor = AtlasCorridor::forAtlas(*atlas);
            ASSERT_NE(corridor, nullptr);
            const map::demo::Node& node = town.nodes[town.nodes.size() / 3];
            const os::Point start{node.x, node.y};
            map::SearchRequest request;
            auto search = guidance::RouteCorridorSearch::create(corridor.get(), testing::regionCarOptions(),
                                                                start, start, atlas->bounds(),
                                                                guidance::CorridorPath{}, request, -1);
            ASSERT_NE(search, nullptr);
            int found = 0;
            float last = 0;
            for (const guidance::CorridorResult* r = search->current(); r != nullptr && found < 12;
                 r = search->next(), ++found) {
                const float metres = r->object->priority();
                EXPECT_GE(metres + 1.0f, last) << found;
                last = metres;
                ASSERT_GE(r->path.size(), 2u);
                // From the start's foot on its road, in map metres as the
                // corridor measures.
                EXPECT_GE(metres + 3.0f, testing::corridorMetres(r->path.front(), r->object->position))
                    << found;
                EXPECT_EQ(r->path.back(), r->object->position);
                EXPECT_LT(testing::corridorMetres(r->path.front(), start), 1000.0f);
            }
            EXPECT_GT(found, 3);
        }
        map::Map::setCurrentMap(nullptr);
    }
    app::testing::dropSettings();
}

// The demo town's classic and routing maps made into an atlas, current
// while it lives.
struct CorridorTownAtlas {
    CorridorTownAtlas() : town(map::demo::generateTown(1)) {
        map::registerModelAndTextureMapClasses();
        const std::vector<std::uint8_t> classic = map::demo::writeClassicMap(town, 0);
        const std::vector<std::uint8_t> roads =
            map::demo::writeTownRoutingMap(town, map::demo::buildRoadGraph(town), 0, true);
        map::testing::putFile(root, "Town/" + map::demo::classicMapFileName(0, 1),
                              std::string(classic.begin(), classic.end()));
        map::testing::putFile(root, "Town/" + map::demo::routingMapFileName(0, 1),
                              std::string(roads.begin(), roads.end()));
        const map::AtlasLocation location(u"\\Town", true);
        os::Progress progress(u"", u"", 0, 100);
        if (map::CreateAtlas(map::AtlasContent(location), progress) <= 0) return;
        atlas = testing::openRegionAtlas(location.indexPath);
        map::Map::setCurrentMap(atlas.get());
    }
    ~CorridorTownAtlas() { map::Map::setCurrentMap(nullptr); }

    map::testing::InstalledVectorMapClasses classes;
    os::testing::TempDeviceRoot root;
    testing::EngineRoutingInstalled engine;
    map::demo::Model town;
    std::unique_ptr<map::Atlas> atlas;
};

// Every place of the town the search reaches, by position, with its type.
std::multiset<std::pair<std::pair<std::int32_t, std::int32_t>, std::uint16_t>> corridorTownPlaces(
    map::Atlas& atlas, os::Point start, const map::SearchRequest& request) {
    std::multiset<std::pair<std::pair<std::int32_t, std::int32_t>, std::uint16_t>> out;
    auto corridor = AtlasCorridor::forAtlas(atlas);
    if (corridor == nullptr) return out;
    auto search =
        guidance::RouteCorridorSearch::create(corridor.get(), testing::regionCarOptions(), start, start,
                                              atlas.bounds(), guidance::CorridorPath{}, request, -1);
    for (const guidance::CorridorResult* r = search->current(); r != nullptr; r = search->next()) {
        const map::ObjectInfo& info = map::FoundObject::info(*r->object);
        out.insert({{info.position.x, info.position.y}, info.typeCode});
    }
    return out;
}

// A request for some types gets the places of those types that a search
// for everything reaches, and nothing else: the atlas's index narrows the
// cells by the types, not the records in them.
TEST(AtlasCorridorRegionTest, ARequestsTypesChooseThePlacesFound) {
    app::testing::freshSettings();
    {
        CorridorTownAtlas made;
        ASSERT_NE(made.atlas, nullptr);
        const map::demo::Node& node = made.town.nodes[made.town.nodes.size() / 3];
        const os::Point start{node.x, node.y};
        const auto everything = corridorTownPlaces(*made.atlas, start, map::SearchRequest());
        const struct Case {
            const char* what;
            std::vector<std::uint16_t> codes;
        } cases[] = {
            {"fuel", {0x2F01}},
            {"food", {0x2A00, 0x2A0E}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            map::ObjectTypeSet types;
            for (const std::uint16_t code : c.codes) ASSERT_TRUE(types.add(0, code, 0));
            map::SearchRequest request;
            request.types = &types;
            std::multiset<std::pair<std::pair<std::int32_t, std::int32_t>, std::uint16_t>> expected;
            for (const auto& place : everything)
                if (std::find(c.codes.begin(), c.codes.end(), place.second) != c.codes.end())
                    expected.insert(place);
            ASSERT_FALSE(expected.empty()) << "the town has such places";
            EXPECT_EQ(corridorTownPlaces(*made.atlas, start, request), expected);
        }
    }
    app::testing::dropSettings();
}

}  // namespace
}  // namespace routing::multimap
