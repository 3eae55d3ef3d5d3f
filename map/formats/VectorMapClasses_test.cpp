#include "map/formats/VectorMapClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "tools/mapwriter/VectorMapWriter.h"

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

// Opens routing maps as the road graph layer would: the base's open, then
// the graph data; counts what is handed to it.
class FakeLayer : public RoutingSectionLayer {
public:
    bool withGraph = true;
    int drawCalls = 0;
    int lastValue = 0;

    bool open(RoutingVectorMap& map, std::uint32_t loadFlags) override {
        if (!map.openBase(loadFlags)) return false;
        if (withGraph) {
            map.graphData() = os::RefPtr<GraphData>::adopt(new GraphData);
            map.graphData()->idBits = 21;
            map.graphData()->level = 3;
        }
        return true;
    }
    bool load(RoutingVectorMap&, std::uint32_t) override { return true; }
    void draw(RoutingVectorMap&, MapRenderContext&, std::int32_t value) override {
        ++drawCalls;
        lastValue = value;
    }
    MapObjectList* findObjectsNear(RoutingVectorMap&, const NearLevels&, std::int32_t, std::int32_t,
                                   std::int32_t, ObjectSelection*) override {
        return nullptr;
    }
    FoundObjectStream* searchObjects(RoutingVectorMap&, SearchRequest&) override { return nullptr; }
    void readObjectCodes(RoutingVectorMap&, const SearchItem&, std::vector<os::LocalizedNames>&) override {}
    bool resolveObjectInfo(RoutingVectorMap&, FoundObject&) override { return false; }
    TypeCursor* createTypeCursor(RoutingVectorMap&) override { return nullptr; }
    std::uint32_t getObjectCount(RoutingVectorMap&) override { return 77; }
    void readRoutePart(RoutingVectorMap&, os::InputStream&) override {}
    RouteResult& buildRoute(RoutingVectorMap&, RouteResult& result, const RoutingParameters*) override {
        return result;
    }
    RoadGraph* getRoadGraph(RoutingVectorMap&, std::int32_t) override { return nullptr; }
    bool writeGraphInfo(RoutingVectorMap&, std::int32_t) override { return false; }
    bool readGraphInfo(RoutingVectorMap&, std::pair<std::int32_t, std::int32_t>&) override { return false; }
    std::uint32_t getRoutingFeatures(RoutingVectorMap&, const RoutingParameters*) override { return 0; }
    std::uint32_t getRoutingGraphFlags(RoutingVectorMap&) override { return 0; }
    std::int32_t findElementNear(RoutingVectorMap&, const os::Point&, std::int32_t, std::int32_t) override {
        return 0;
    }
    std::int32_t matchRoads(RoutingVectorMap&, const os::Point*, std::uint32_t count, RoadMatch*) override {
        return static_cast<std::int32_t>(count);
    }
    JamProvider* createJamProvider(RoutingVectorMap&) override { return nullptr; }
    std::int32_t collectGraphEntries(RoutingVectorMap&, std::int32_t, std::vector<std::int32_t>&) override {
        return 0;
    }
    std::int32_t snapToRoad(RoutingVectorMap&, const os::Point&, std::int32_t, RoadMatch&) override {
        return 0;
    }
    std::int32_t findNearestRoad(RoutingVectorMap&, const os::Point&, std::int32_t, RoadMatch&) override {
        return 0;
    }
    std::int32_t findRoadsNear(RoutingVectorMap&, const os::Point&, std::int32_t, std::vector<RoadMatch*>&,
                               std::int32_t) override {
        return 0;
    }
    void getElementPoint(RoutingVectorMap&, std::int32_t, os::Point&) override {}
    std::int32_t describeEdge(RoutingVectorMap&, std::int32_t, std::int32_t, EdgeInfo&,
                              std::int32_t) override {
        return 0;
    }
    std::int32_t nextGraphElement(RoutingVectorMap&, std::int32_t, std::int32_t&) override { return 0; }
    bool loadElementParts(RoutingVectorMap&, std::int32_t, RoadPoint*, std::uint32_t, std::int32_t) override {
        return false;
    }
    std::int32_t getElementValue(RoutingVectorMap&, std::int32_t localId) override { return localId * 2; }
    std::int32_t getEdgePair(RoutingVectorMap&, std::int32_t, std::int32_t, std::uint8_t&, std::uint8_t&,
                             std::int32_t) override {
        return 0;
    }
    std::int32_t connectElements(RoutingVectorMap&, std::int32_t, std::int32_t, std::int32_t) override {
        return 0;
    }
    bool hasGraphTable(RoutingVectorMap&) override { return false; }
    void drawGraphTable(RoutingVectorMap&, MapRenderContext&, std::int32_t) override {}
    GraphTableReader* createGraphTableReader(RoutingVectorMap&) override { return nullptr; }
    void getDataBounds(RoutingVectorMap&, os::Rect& bounds, std::vector<os::Point>&) override {
        bounds = os::Rect(1, 2, 3, 4);
    }
    std::int32_t getGraphItem(RoutingVectorMap&, std::int32_t, std::int32_t) override { return 0; }
    void routingTmcHook(RoutingVectorMap&, std::int32_t) override {}
    bool readString(RoutingVectorMap&, std::int32_t, os::String&, std::uint16_t) override { return false; }
    void readOutline(RoutingVectorMap&, os::StreamSource*, const FoundObject&,
                     std::vector<os::Point>&) override {}
};

class Counter : public ElementCounter {
public:
    std::int32_t countElements(std::int32_t a, std::int32_t b) override { return a * 100 + b; }
};

class VectorMapClassesTest : public ::testing::Test {
protected:
    void SetUp() override { RoutingVectorMap::setSectionLayer(&layer_); }
    void TearDown() override { RoutingVectorMap::setSectionLayer(nullptr); }

    static std::unique_ptr<Map> openMap(const Bytes& bytes) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\test.ym2");
        return std::unique_ptr<Map>(
            MapFormatRegistry::instance().createMap(new MemorySource(bytes), location, 0, 1033, nullptr));
    }

    template <class T>
    static std::unique_ptr<T> makeMap(const Bytes& bytes) {
        MapFileLocation location;
        location.streamSource = new MemorySource(bytes);
        return std::make_unique<T>(location);
    }

    FakeLayer layer_;
    testing::InstalledVectorMapClasses classes_;
};

struct ClassCase {
    std::uint32_t version;
    bool routing;
    const std::type_info& type;
    std::uint8_t keepKindIndexOpen;
};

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
    EXPECT_EQ(alive, 0);
}

TEST_F(VectorMapClassesTest, TheGraphDataReferenceIsSharedAndCounted) {
    std::unique_ptr<Map> map = openMap(writeMap(21, true));
    auto* routing = dynamic_cast<RoutingVectorMap*>(map.get());
    ASSERT_TRUE(routing);
    GraphData* data = routing->graphData().get();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->refCount(), 1);

    os::RefPtr<os::RefObject> out;
    map->getGraphDataRef(out);
    EXPECT_EQ(out.get(), data);
    EXPECT_EQ(data->refCount(), 2);
    map->getGraphDataRef(out);
    EXPECT_EQ(data->refCount(), 2);

    // The reference outlives the map.
    map.reset();
    EXPECT_EQ(out.get(), data);
    EXPECT_EQ(data->refCount(), 1);
}

TEST_F(VectorMapClassesTest, AMapWithoutGraphDataEmptiesTheOutReference) {
    layer_.withGraph = false;
    std::unique_ptr<Map> map = openMap(writeMap(20, true));
    ASSERT_TRUE(map);
    os::RefPtr<os::RefObject> out = os::RefPtr<os::RefObject>::adopt(new GraphData);
    map->getGraphDataRef(out);
    EXPECT_FALSE(out);
    map->getSectionContextRef(out);
    EXPECT_FALSE(out);
    EXPECT_EQ(map->getElementIdBits(), 0);
    EXPECT_EQ(map->getGraphLevel(), 0);
    EXPECT_EQ(map->countGraphElements(1, 2), 0);
}

TEST_F(VectorMapClassesTest, TheSectionContextKeepsTheTextsAfterTheMap) {
    std::unique_ptr<Map> map = openMap(writeMap(22, true));
    auto* routing = dynamic_cast<RoutingVectorMapTmc*>(map.get());
    ASSERT_TRUE(routing);
    MapStrings* strings = &routing->strings();
    routing->sectionContext() = os::RefPtr<MapSectionContext>::adopt(new MapSectionContext(strings, 0));
    const std::int32_t withContext = strings->refCount();

    os::RefPtr<os::RefObject> out;
    map->getSectionContextRef(out);
    ASSERT_TRUE(out);
    map->getSectionContextRef(out);
    EXPECT_EQ(out->refCount(), 2);
    map.reset();
    EXPECT_EQ(out->refCount(), 1);
    EXPECT_EQ(static_cast<MapSectionContext*>(out.get())->texts(), strings);
    EXPECT_EQ(strings->refCount(), withContext - 1);
}

TEST_F(VectorMapClassesTest, RoutingMapsAnswerTheirGraphQuestionsAndHandTheRestOn) {
    std::unique_ptr<Map> map = openMap(writeMap(19, true));
    auto* routing = dynamic_cast<RoutingVectorMap*>(map.get());
    ASSERT_TRUE(routing);
    EXPECT_EQ(map->getElementIdBits(), 21);
    routing->graphData()->fullWordIds = true;
    EXPECT_EQ(map->getElementIdBits(), 32);
    EXPECT_EQ(map->getGraphLevel(), 3);
    EXPECT_EQ(map->countGraphElements(4, 5), 0);
    routing->elementCounter() = std::make_unique<Counter>();
    EXPECT_EQ(map->countGraphElements(4, 5), 405);

    std::int32_t offset = 9;
    std::int32_t kind = 0;
    EXPECT_EQ(map->locateKindIndex(offset, kind), nullptr);
    EXPECT_EQ(offset, 0);
    offset = 9;
    EXPECT_EQ(map->locateNamePrefixIndex(offset), nullptr);
    EXPECT_EQ(offset, 0);

    EXPECT_EQ(map->getObjectCount(), 77u);
    EXPECT_EQ(map->getElementValue(21), 42);
    EXPECT_EQ(map->matchRoads(nullptr, 6, nullptr), 6);
    testing::RecordingRenderContext context;
    map->draw(context, 8);
    EXPECT_EQ(layer_.drawCalls, 1);
    EXPECT_EQ(layer_.lastValue, 8);
    os::Rect bounds;
    std::vector<os::Point> polygons;
    map->getDataBounds(bounds, polygons);
    EXPECT_EQ(bounds, os::Rect(1, 2, 3, 4));
}

// Each logs its name when it goes.
class LoggedSection : public ElementCounter {
public:
    LoggedSection(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~LoggedSection() override { log_.push_back(name_); }
    std::int32_t countElements(std::int32_t, std::int32_t) override { return 0; }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

class LoggedGraphData : public GraphData {
public:
    explicit LoggedGraphData(std::vector<std::string>& log) : log_(log) {}
    ~LoggedGraphData() override { log_.push_back("graph data"); }

private:
    std::vector<std::string>& log_;
};

class LoggedContext : public MapSectionContext {
public:
    LoggedContext(std::vector<std::string>& log, MapStrings* strings)
        : MapSectionContext(strings, 0), log_(log) {}
    ~LoggedContext() override { log_.push_back("section context"); }

private:
    std::vector<std::string>& log_;
};

// The section objects may use the shared data to the end, so they go first.
TEST_F(VectorMapClassesTest, ARoutingMapReleasesItsSectionObjectsBeforeTheSharedData) {
    for (bool tmc : {false, true}) {
        std::vector<std::string> log;
        {
            std::unique_ptr<Map> map = openMap(writeMap(tmc ? 22 : 21, true));
            auto* routing = dynamic_cast<RoutingVectorMap*>(map.get());
            ASSERT_TRUE(routing);
            routing->graphData() = os::RefPtr<GraphData>::adopt(new LoggedGraphData(log));
            routing->sectionContext() =
                os::RefPtr<MapSectionContext>::adopt(new LoggedContext(log, &routing->strings()));
            routing->sectionReader(0) = std::make_unique<LoggedSection>(log, "reader 0");
            routing->sectionReader(1) = std::make_unique<LoggedSection>(log, "reader 1");
            routing->elementCounter() = std::make_unique<LoggedSection>(log, "counter");
            routing->routingContext() = std::make_unique<LoggedSection>(log, "routing context");
            routing->furtherSection() = std::make_unique<LoggedSection>(log, "further section");
        }
        EXPECT_EQ(log, (std::vector<std::string>{"routing context", "further section", "counter", "reader 0",
                                                 "reader 1", "section context", "graph data"}))
            << (tmc ? "with" : "without") << " traffic part";
    }
}

TEST_F(VectorMapClassesTest, WithoutARoadGraphLayerARoutingMapDoesNotOpen) {
    RoutingVectorMap::setSectionLayer(nullptr);
    EXPECT_FALSE(openMap(writeMap(21, true)));
    EXPECT_FALSE(openMap(writeMap(22, true)));
    EXPECT_TRUE(openMap(writeMap(21, false)));
}

TEST_F(VectorMapClassesTest, AHostileHeaderGivesTheMapFormatErrorInEveryClass) {
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.routing ? " routing" : " classic"));
        Bytes bytes = writeMap(c.version, c.routing);
        ASSERT_TRUE(openMap(bytes));
        putU32(bytes, 252, 0xFFFFFFF0);  // additional sections far outside the file
        EXPECT_THROW(openMap(bytes), MapFormatException);
        Bytes cut(bytes.begin(), bytes.begin() + 300);  // the header extension is cut
        putU32(cut, 252, 0);
        EXPECT_THROW(openMap(cut), MapFormatException);
    }
}

}  // namespace
}  // namespace map
