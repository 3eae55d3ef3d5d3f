/*
 * Tests which class a written map opens as and what the classes answer. writeMap builds the bytes
 * in memory; openMap sends them through the registry, so the header decides the class, while
 * makeMap constructs a given class directly and leaves it unopened. The lifetime tests take
 * references from a map, destroy the map and read use counts in SharedSectionRegistry to see who
 * still holds the road graph. The route hook and the index factory are static settings, so the
 * tests that set them put them back to null.
 */
#include "map/formats/VectorMapClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/route/RouteResult.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadGraphData.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/TestMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/VectorMapWriter.h"

namespace map {
namespace {

using testing::MemorySource;
using testing::putU32;
using Bytes = std::vector<std::uint8_t>;
namespace w = writer;

constexpr std::uint32_t kTopBit = 1u << 31;

// A map of the version; routing maps have a non-zero word at 92.
Bytes writeMap(std::uint32_t version, bool routing, std::uint32_t extraFlags = 0, bool table30 = true,
               std::uint32_t spatialIndex = 0) {
    // Routing maps return from this branch, so table30 and spatialIndex affect classic maps only.
    // The extra flags are added to those the small map already has.
    if (routing) {
        w::RoutingMapDescription d = testing::smallRoutingMap();
        d.header.version = version;
        d.header.flags |= extraFlags;
        return w::writeRoutingMap(d).bytes;
    }
    w::VectorMapDescription d;
    d.header.version = version;
    d.header.flags = w::kClassicLayoutFlag | extraFlags;
    d.header.minX = 0;
    d.header.minY = 0;
    d.header.maxX = 1000;
    d.header.maxY = 1000;
    d.header.dataOffset = routing ? 496 : 0;
    d.header.table30 = table30 ? 1 : 0;
    d.header.spatialIndex = spatialIndex;
    d.extension.tableEncoding = 2;
    d.tables.table30 = table30;
    // Classic maps keep their objects in a table, even an empty one.
    if (!routing) d.objectTable = w::ObjectTableHeader{};
    return w::writeVectorMap(d).bytes;
}

class VectorMapClassesTest : public ::testing::Test {
protected:
    // The map comes back as a plain pointer and is owned here from then on. A header that a class
    // rejects surfaces as an exception, not as a null result.
    static std::unique_ptr<Map> openMap(const Bytes& bytes) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\test.ym2");
        return std::unique_ptr<Map>(
            MapFormatRegistry::instance().createMap(new MemorySource(bytes), location, 0, 1033, nullptr));
    }

    // Skips both the registry and open(), which lets a test look at the state before opening. A
    // test that needs the file's content calls open(0) itself.
    template <class T>
    static std::unique_ptr<T> makeMap(const Bytes& bytes) {
        MapFileLocation location;
        location.streamSource = new MemorySource(bytes);
        return std::make_unique<T>(location);
    }

    testing::InstalledVectorMapClasses classes_;
};

// type is a reference because std::type_info cannot be copied; the objects typeid yields live
// until the program ends, so the table may refer to them.
struct ClassCase {
    std::uint32_t version;
    bool routing;
    const std::type_info& type;
    std::uint8_t keepKindIndexOpen;
};

// The version alone does not settle the class: 20 without the routing word is a ClassicVectorMap,
// 20 with it a RoutingVectorMap.
const ClassCase kClasses[] = {
    {20, false, typeid(ClassicVectorMap), 1},    {21, false, typeid(ClassicVectorMap), 1},
    {22, false, typeid(ClassicVectorMapTmc), 1}, {23, false, typeid(ClassicVectorMapV23), 1},
    {19, true, typeid(RoutingVectorMap), 0},     {20, true, typeid(RoutingVectorMap), 0},
    {21, true, typeid(RoutingVectorMap), 0},     {22, true, typeid(RoutingVectorMapTmc), 0},
};

TEST_F(VectorMapClassesTest, EachHeaderVersionOpensAsItsClass) {
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.routing ? " routing" : " classic"));
        std::unique_ptr<Map> map = openMap(writeMap(c.version, c.routing));
        ASSERT_TRUE(map);
        // typeid on a reference to a polymorphic object gives the dynamic type. The exact
        // comparison also fails for a derived class, which a dynamic_cast would let through.
        const Map& opened = *map;
        EXPECT_EQ(typeid(opened), c.type);
        auto* vector = dynamic_cast<VectorMapBase*>(map.get());
        ASSERT_TRUE(vector);
        EXPECT_EQ(vector->keepKindIndexOpen(), c.keepKindIndexOpen);
        EXPECT_TRUE(map->hasVectorContent());
        EXPECT_FALSE(map->hasModelFlag3());
        if (c.routing) {
            testing::RecordingRenderContext context;
            EXPECT_FALSE(map->drawCoverage(context, 0));
            EXPECT_TRUE(context.log.empty());
        }
        EXPECT_EQ(map->getTmcLocationTable(), nullptr);
        // Versions 22 and 23 must offer the location tables, still without street data. For
        // version 21 the cast gives null and the other branch confirms 21 < 22.
        if (auto* tables = dynamic_cast<TmcLocationTables*>(map.get())) {
            EXPECT_EQ(tables->streetData(), nullptr);
        } else {
            EXPECT_TRUE(c.version < 22);
        }
        if (!c.routing) {
            EXPECT_TRUE(map->hasModelContent());
            EXPECT_EQ(map->getRenderMode(), 0);
        }
    }
}

// Versions 20 and 21 get the bit too, to show that they ignore it. The cases with flags 0 show
// that from 22 on the answer follows the bit and not just the version.
TEST_F(VectorMapClassesTest, TheReferenceFlagFollowsTheTopFlagBitFromVersion22) {
    const struct {
        std::uint32_t version;
        std::uint32_t flags;
        bool expected;
    } cases[] = {
        {20, kTopBit, false}, {21, kTopBit, false}, {22, kTopBit, true},
        {22, 0, false},       {23, kTopBit, true},  {23, 0, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Map> map = openMap(writeMap(c.version, false, c.flags));
        auto* source = dynamic_cast<ClassicIndexSource*>(map.get());
        ASSERT_TRUE(source) << c.version;
        EXPECT_EQ(source->referenceFlag(), c.expected) << c.version << " flags " << c.flags;
    }
}

TEST_F(VectorMapClassesTest, TheTable30AnswerIsTrueBeforeOpenAndFollowsTheHeaderAfter) {
    for (bool table30 : {false, true}) {
        const Bytes bytes = writeMap(21, false, 0, table30);
        // Built directly, since the answer before open() is part of the test and openMap returns
        // an opened map.
        auto map = makeMap<ClassicVectorMap>(bytes);
        EXPECT_TRUE(map->hasTable30Section());
        ASSERT_TRUE(map->open(0));
        EXPECT_EQ(map->hasTable30Section(), table30);
    }
    auto v23 = makeMap<ClassicVectorMapV23>(writeMap(23, false, 0, false));
    EXPECT_TRUE(v23->hasTable30Section());
    ASSERT_TRUE(v23->open(0));
    EXPECT_FALSE(v23->hasTable30Section());
}

TEST_F(VectorMapClassesTest, IndexesOpenAtTheHeaderOffsetWithTheClassesLayout) {
    const struct {
        std::uint32_t version;
        bool versionByte;
        std::uint8_t variant;
    } cases[] = {{20, false, 0}, {21, false, 0}, {22, false, 1}, {23, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // 300 goes into the header as the spatial index offset and must come back from offset().
        // The layout changes by version: 22 moves to grid variant 1, and 23 adds the version byte.
        std::unique_ptr<Map> map = openMap(writeMap(c.version, false, 0, true, 300));
        auto* classic = dynamic_cast<ClassicVectorMap*>(map.get());
        ASSERT_TRUE(classic);
        classic->openIndex(classic->indexA());
        classic->openIndex(classic->indexB());
        for (SpatialIndex* index : {&classic->indexA(), &classic->indexB()}) {
            EXPECT_TRUE(index->isOpen());
            EXPECT_EQ(index->offset(), 300u);
            EXPECT_EQ(index->hasVersionByte(), c.versionByte);
            EXPECT_EQ(index->gridVariant(), c.variant);
        }
        EXPECT_FALSE(classic->indexC().isOpen());
    }
}

TEST_F(VectorMapClassesTest, AnIndexOffsetPastTheFileLeavesTheIndexClosed) {
    Bytes bytes = writeMap(21, false);
    // The word at 88 is the spatial index offset. The file's size is the smallest value outside
    // the file: with 1000 bytes the last valid offset is 999. The map itself still opens, and
    // openIndex returns without an exception.
    putU32(bytes, 88, static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Map> map = openMap(bytes);
    auto* classic = dynamic_cast<ClassicVectorMap*>(map.get());
    ASSERT_TRUE(classic);
    classic->openIndex(classic->indexA());
    EXPECT_FALSE(classic->indexA().isOpen());
}

class CountedHook : public RenderHook {
public:
    explicit CountedHook(int& alive) : alive_(alive) { ++alive_; }
    ~CountedHook() override { --alive_; }

private:
    int& alive_;
};

TEST_F(VectorMapClassesTest, TheRenderModeSaysWhetherAHookIsSetAndTheMapOwnsTheHook) {
    int alive = 0;
    {
        auto map = makeMap<ClassicVectorMapTmc>(writeMap(22, false));
        map->setRenderHook(new CountedHook(alive));
        EXPECT_EQ(map->getRenderMode(), 1);
        // The second hook exists before setRenderHook runs, so alive goes from 1 to 2 and falls
        // back to 1 when the map deletes the first.
        map->setRenderHook(new CountedHook(alive));
        EXPECT_EQ(alive, 1);
        map->setRenderHook(nullptr);
        EXPECT_EQ(map->getRenderMode(), 0);
        EXPECT_EQ(alive, 0);
        auto* hook = new CountedHook(alive);
        map->setRenderHook(hook);
        map->setRenderHook(hook);  // the same hook again stays alive
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(map->getRenderMode(), 1);
    }
    // The block above has destroyed the map while it still owned a hook, so 0 here shows that the
    // map deleted it.
    EXPECT_EQ(alive, 0);
}

TEST_F(VectorMapClassesTest, TheGraphDataReferenceIsSharedAndCounted) {
    std::unique_ptr<Map> map = openMap(writeMap(21, true));
    auto* routing = dynamic_cast<RoutingVectorMap*>(map.get());
    ASSERT_TRUE(routing);
    os::RefPtr<os::RefObject> out;
    map->getGraphDataRef(out);
    ASSERT_TRUE(out);
    const std::int32_t held = out->refCount();
    EXPECT_EQ(&static_cast<RoadGraphDataRef*>(out.get())->data(), routing->graph());
    // Filling a pointer that already holds the reference must release the old one, or the count
    // would grow with each call.
    map->getGraphDataRef(out);
    EXPECT_EQ(out->refCount(), held);

    // The reference outlives the map, and with it the graph.
    const MapIdentity key = routing->graph()->key();
    // routing dangles from here on, which is why the key was copied first. Only out now holds the
    // reference object, and through it the one remaining use of the graph.
    map.reset();
    EXPECT_EQ(out->refCount(), 1);
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 1u);
    out = nullptr;
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 0u);
}

TEST_F(VectorMapClassesTest, AMapWithoutGraphDataEmptiesTheOutReference) {
    // The map is not opened, so it has no graph. out starts filled in both checks, because an
    // empty pointer could not show that the call clears it.
    auto map = makeMap<RoutingVectorMap>(writeMap(20, true));
    os::RefPtr<os::RefObject> out = os::RefPtr<os::RefObject>::adopt(new os::RefObject);
    map->getGraphDataRef(out);
    EXPECT_FALSE(out);
    out = os::RefPtr<os::RefObject>::adopt(new os::RefObject);
    map->getSectionContextRef(out);
    EXPECT_FALSE(out);
    EXPECT_EQ(map->getElementIdBits(), 0);
    EXPECT_EQ(map->getGraphLevel(), 31);
    EXPECT_EQ(map->countGraphElements(1, 2), 0);
}

TEST_F(VectorMapClassesTest, TheSectionContextKeepsTheTextsAndTheGraphAfterTheMap) {
    std::unique_ptr<Map> map = openMap(writeMap(22, true));
    auto* routing = dynamic_cast<RoutingVectorMapTmc*>(map.get());
    ASSERT_TRUE(routing);
    // A raw pointer adds no count, so the refCount of 1 read after the map is gone belongs to the
    // context alone.
    MapStrings* strings = &routing->strings();
    const MapIdentity key = routing->graph()->key();

    os::RefPtr<os::RefObject> out;
    map->getSectionContextRef(out);
    ASSERT_TRUE(out);
    map->getSectionContextRef(out);
    EXPECT_EQ(out->refCount(), 2);
    map.reset();
    EXPECT_EQ(out->refCount(), 1);
    auto* context = static_cast<MapSectionContext*>(out.get());
    EXPECT_EQ(context->texts(), strings);
    EXPECT_EQ(strings->refCount(), 1);
    // The texts decode with the graph's table, so the graph stays too.
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 1u);
    os::String text;
    EXPECT_TRUE(strings->readText(1, 1049, text));
    EXPECT_EQ(testing::ascii(text), "River Road");
    out = nullptr;
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 0u);
}

// Records what the map passes on and does no routing. lastRoute is a plain pointer kept for
// comparing addresses; the route itself belongs to the caller.
class CountingRouteHook : public RoutingMapRouteHook {
public:
    int routes = 0;
    int parts = 0;
    RoutingVectorMap* lastMap = nullptr;

    app::RouteResult& buildRoute(RoutingVectorMap& map, app::RouteResult& result,
                                 const app::RouteOptions*) override {
        ++routes;
        lastMap = &map;
        return result;
    }
    std::unique_ptr<app::RouteObject> readRoutePart(RoutingVectorMap& map, os::InputStream&) override {
        ++parts;
        lastMap = &map;
        auto route = std::make_unique<app::RouteObject>();
        lastRoute = route.get();
        return route;
    }
    app::RouteObject* lastRoute = nullptr;
};

TEST_F(VectorMapClassesTest, RoutesGoThroughTheInstalledHookAndRoadQueriesFindNoRoadYet) {
    std::unique_ptr<Map> map = openMap(writeMap(19, true));
    auto* routing = dynamic_cast<RoutingVectorMap*>(map.get());
    ASSERT_TRUE(routing);
    app::RouteResult result;
    EXPECT_EQ(&map->buildRoute(result, nullptr), &result);

    CountingRouteHook hook;
    // The hook is static and so shared by all routing maps. It points at a local object and has to
    // be reset before that object goes out of scope.
    RoutingVectorMap::setRouteHook(&hook);
    map->buildRoute(result, nullptr);
    testing::MemorySource source(Bytes{1, 2, 3});
    std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
    // The route the hook read reaches the caller.
    const std::unique_ptr<app::RouteObject> read = map->readRoutePart(*stream);
    EXPECT_NE(read, nullptr);
    EXPECT_EQ(read.get(), hook.lastRoute);
    RoutingVectorMap::setRouteHook(nullptr);
    EXPECT_EQ(map->readRoutePart(*stream), nullptr);
    // Both counters are 1 although both methods were called twice: one buildRoute ran before the
    // hook was set, one readRoutePart after it was removed.
    EXPECT_EQ(hook.routes, 1);
    EXPECT_EQ(hook.parts, 1);
    EXPECT_EQ(hook.lastMap, routing);

    std::int32_t offset = 9;
    std::int32_t kind = 0;
    EXPECT_EQ(map->locateKindIndex(offset, kind), nullptr);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(map->matchRoads(nullptr, 6, nullptr), 0);
    std::int32_t next = 0;
    EXPECT_EQ(map->nextGraphElement(0, next), -1);
    // The graph has four nodes: a fifth has no place.
    os::Point point{5, 5};
    // Nodes count from 0, so index 4 is the first outside 0 to 3. The point starts at 5, 5 to show
    // that it is overwritten with 0, 0.
    map->getElementPoint(4, point);
    EXPECT_EQ(point, (os::Point{0, 0}));
    EXPECT_EQ(map->getGraphLevel(), 24);
}

// Reports, when it goes, whether the map still held the graph.
class ProbeIndex : public RoadSpatialIndex {
public:
    static inline std::vector<std::string>* log = nullptr;
    static inline MapIdentity key;

    void edgesIn(const os::Rect&, std::vector<std::uint32_t>&, std::vector<std::uint64_t>&) override {}
    bool projectOnEdge(const os::Point&, std::uint32_t, Projection&) override { return false; }
    void projectWithin(const os::Point&, std::int32_t, std::vector<Projection>&) override {}
    ~ProbeIndex() override {
        log->push_back("index, graph uses " +
                       std::to_string(SharedSectionRegistry::instance().useCount(key)));
    }

    // Stores the key while the data is at hand, since the destructor has no access to the graph it
    // asks about.
    static std::unique_ptr<RoadSpatialIndex> make(RoadGraphData& data, MapGraphSection&) {
        key = data.key();
        return std::make_unique<ProbeIndex>();
    }
};

// The sections read the shared graph to the end, so they go first.
TEST_F(VectorMapClassesTest, ARoutingMapReleasesItsSectionObjectsBeforeTheSharedData) {
    for (bool tmc : {false, true}) {
        std::vector<std::string> log;
        ProbeIndex::log = &log;
        RoadSpatialIndex::setFactory(&ProbeIndex::make);
        std::unique_ptr<Map> map = openMap(writeMap(tmc ? 22 : 21, true));
        // The factory is needed only while the map opens; resetting it at once keeps ProbeIndex
        // out of later tests.
        RoadSpatialIndex::setFactory(nullptr);
        ASSERT_TRUE(map);
        map.reset();
        log.push_back("graph uses " +
                      std::to_string(SharedSectionRegistry::instance().useCount(ProbeIndex::key)));
        // A use count of 1 in the first entry means the map still held the graph when the index
        // was destroyed. The reverse order would log 0 there.
        EXPECT_EQ(log, (std::vector<std::string>{"index, graph uses 1", "graph uses 0"}))
            << (tmc ? "with" : "without") << " traffic part";
    }
}

TEST_F(VectorMapClassesTest, AHostileHeaderGivesTheMapFormatErrorInEveryClass) {
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.routing ? " routing" : " classic"));
        Bytes bytes = writeMap(c.version, c.routing);
        // The untouched bytes must open first, so that a later exception can only come from the
        // changes made to them.
        ASSERT_TRUE(openMap(bytes));
        putU32(bytes, 252, 0xFFFFFFF0);  // additional sections far outside the file
        EXPECT_THROW(openMap(bytes), MapFormatException);
        Bytes cut(bytes.begin(), bytes.begin() + 300);  // the header extension is cut
        // Clears the sections word in the copy, so that only the missing bytes after the first 300
        // can cause the second exception.
        putU32(cut, 252, 0);
        EXPECT_THROW(openMap(cut), MapFormatException);
    }
}

}  // namespace
}  // namespace map
