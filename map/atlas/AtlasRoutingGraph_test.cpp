// The atlas's routing graph: made through the installed factory, read from
// the first map file of format 76 or later that carries an image, kept when
// the image is damaged and dropped when reading fails otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/sections/TGraph.h"
#include "map/testing/AtlasFixtures.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

namespace w = map::writer;

// What the atlas handed the graph.
struct GraphReadLog {
    int created = 0;
    int reads = 0;
    std::uint64_t offset = 0;
    std::uint64_t sourceSize = 0;
    std::vector<bool> present;
    std::vector<RoutableMap> maps;
    // 0 reads, 1 throws the map format error, 2 an IO error.
    int failure = 0;
};

GraphReadLog& graphReadLog() {
    static GraphReadLog log;
    return log;
}

class RecordingTGraph final : public TGraph {
public:
    bool isLoaded() const override { return loaded_; }
    const RoutingProfile* profile(std::uint32_t, std::uint32_t) const override { return nullptr; }
    bool isSharedElement(std::uint32_t, std::uint32_t) const override { return false; }
    void equivalentElements(std::uint32_t, std::vector<std::uint32_t>& out) const override { out.clear(); }
    std::int32_t graphSlotOfMap(std::int32_t) const override { return -1; }
    std::int32_t mapOfGraphSlot(std::int32_t) const override { return -1; }
    TGraphNode& readNode(std::uint32_t, std::uint32_t, std::uint32_t, TGraphNode& out) override {
        return out;
    }
    std::uint32_t turnTableIndex(std::uint32_t, std::uint32_t) override { return 0; }
    const TurnTable* turnTable(std::uint32_t) const override { return nullptr; }
    std::uint32_t conditionGroupCount() const override { return 0; }
    std::uint32_t costClassCount() const override { return 0; }
    std::uint32_t findProfileKey(const std::uint32_t*) const override { return 0; }
    std::uint32_t costColumn(std::uint32_t, std::uint32_t) const override { return 0; }
    const ConditionItem* conditionGroup(std::uint32_t, std::uint32_t& count) const override {
        count = 0;
        return nullptr;
    }
    const DateTimeRule* ruleList(std::uint32_t, std::uint32_t& count) const override {
        count = 0;
        return nullptr;
    }
    void readHeader(os::StreamSource& source, std::uint64_t offset, const RoutableMapList& maps) override {
        GraphReadLog& log = graphReadLog();
        ++log.reads;
        log.offset = offset;
        log.sourceSize = source.size();
        log.present.clear();
        log.maps.clear();
        for (const RoutableMap* m : maps) {
            log.present.push_back(m != nullptr);
            log.maps.push_back(m ? *m : RoutableMap{});
        }
        if (log.failure == 1) throw MapFormatException(u"TG: invalid file signature!");
        if (log.failure == 2) throw os::IOException(u"IO Exception");
        loaded_ = true;
    }

private:
    bool loaded_ = false;
};

std::unique_ptr<TGraph> makeRecordingTGraph() {
    ++graphReadLog().created;
    return std::make_unique<RecordingTGraph>();
}

struct GraphMapFile {
    std::uint32_t version = 21;
    std::uint64_t graphOffset = 0;
    std::uint8_t entryFlags = AtlasIndexEntry::kRoutingMap;
    std::size_t size = 400;
};

class AtlasRoutingGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphReadLog() = {};
        installTGraphFactory(&makeRecordingTGraph);
    }
    void TearDown() override { installTGraphFactory(nullptr); }

    std::unique_ptr<Atlas> openAtlas(const std::string& folder, std::uint16_t version,
                                     const std::vector<GraphMapFile>& files) {
        w::AtlasIndexDescription d;
        d.version = version;
        d.tableA = {{1033}, {{{1033, u"a"}}}};
        d.languageTable = {{}, 1, {0xFFFF}, {{}}};
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string name = "g" + std::to_string(i) + ".ym2";
            w::MapHeader h;
            h.version = files[i].version;
            h.stamp = 500 + static_cast<std::uint32_t>(i);
            h.routingGraphOffset = files[i].graphOffset;
            std::vector<std::uint8_t> bytes = w::writeMapHeader(h);
            bytes.resize(files[i].size);
            testing::putFile(root_, folder + "/" + name, bytes);
            d.files.push_back(testing::datedFileRecord(name, bytes.size(), h.stamp));
            w::IndexMapEntry e = testing::datedMapEntry(name, h.stamp);
            e.entryFlags = files[i].entryFlags;
            e.day = static_cast<std::uint8_t>(1 + i);
            d.entries.push_back(e);
        }
        testing::putFile(root_, folder + "/Index.yti", w::writeAtlasIndex(d).bytes);
        MapFileLocation location;
        location.path = testing::asciiText("\\" + folder + "\\Index.yti");
        location.streamSource = new os::FileStreamSource(location.path);
        std::unique_ptr<Atlas> atlas(static_cast<Atlas*>(Atlas::create(location)));
        EXPECT_TRUE(atlas->open(0));
        return atlas;
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(AtlasRoutingGraphTest, TheFirstMapFileOfFormat76WithAnImageIsRead) {
    auto atlas = openAtlas("r", 78,
                           {{21, 0x99, 0},  // too old: its word is not an offset
                            {76, 0, AtlasIndexEntry::kRoutingMap},
                            {76, 0x123456789ull, AtlasIndexEntry::kRoutingMap | 2, 512},
                            {80, 0x40, AtlasIndexEntry::kRoutingMap}});
    atlas->loadRoutingGraph();
    const GraphReadLog& log = graphReadLog();
    ASSERT_NE(atlas->routingGraph(), nullptr);
    EXPECT_TRUE(atlas->routingGraph()->isLoaded());
    EXPECT_EQ(log.reads, 1);
    EXPECT_EQ(log.offset, 0x123456789ull);
    EXPECT_EQ(log.sourceSize, 512u);
    // Every map by its number; the map that is no routing map is null.
    ASSERT_EQ(log.present, (std::vector<bool>{false, true, true, true}));
    const RoutableMap& m = log.maps[2];
    EXPECT_EQ(m.stamp, 502);
    EXPECT_EQ(m.number, 2024);
    EXPECT_EQ(m.firstPart, 3);
    EXPECT_EQ(m.secondPart, 3);
    EXPECT_EQ(m.type, RoutableMap::kRoutableType);
    EXPECT_EQ(m.flags, AtlasIndexEntry::kRoutingMap | 2);

    // Loaded once; released and made again on the next load.
    TGraph* first = atlas->routingGraph();
    atlas->loadRoutingGraph();
    EXPECT_EQ(atlas->routingGraph(), first);
    EXPECT_EQ(log.created, 1);
    atlas->releaseRoutingGraph();
    EXPECT_EQ(atlas->routingGraph(), nullptr);
    atlas->loadRoutingGraph();
    EXPECT_EQ(log.created, 2);
    EXPECT_EQ(log.reads, 2);
}

TEST_F(AtlasRoutingGraphTest, WhenTheAtlasGetsNoGraphOrOneThatIsNotLoaded) {
    const std::vector<GraphMapFile> withImage = {{76, 0x40}};
    {
        SCOPED_TRACE("an atlas of format 75");
        auto atlas = openAtlas("a75", 75, withImage);
        atlas->loadRoutingGraph();
        EXPECT_EQ(atlas->routingGraph(), nullptr);
        EXPECT_EQ(graphReadLog().created, 0);
    }
    {
        SCOPED_TRACE("no factory installed");
        installTGraphFactory(nullptr);
        auto atlas = openAtlas("none", 78, withImage);
        atlas->loadRoutingGraph();
        EXPECT_EQ(atlas->routingGraph(), nullptr);
        installTGraphFactory(&makeRecordingTGraph);
    }
    {
        SCOPED_TRACE("no map file carries an image");
        auto atlas = openAtlas("a76", 76, {{76, 0}, {75, 0x40}, {21, 0x40}});
        atlas->loadRoutingGraph();
        ASSERT_NE(atlas->routingGraph(), nullptr);
        EXPECT_FALSE(atlas->routingGraph()->isLoaded());
        EXPECT_EQ(graphReadLog().reads, 0);
    }
    {
        SCOPED_TRACE("a damaged image: the graph stays, not loaded");
        graphReadLog().failure = 1;
        auto atlas = openAtlas("bad", 78, withImage);
        atlas->loadRoutingGraph();
        ASSERT_NE(atlas->routingGraph(), nullptr);
        EXPECT_FALSE(atlas->routingGraph()->isLoaded());
    }
    {
        SCOPED_TRACE("another failure passes on and leaves no graph");
        graphReadLog().failure = 2;
        auto atlas = openAtlas("io", 78, withImage);
        EXPECT_THROW(atlas->loadRoutingGraph(), os::IOException);
        EXPECT_EQ(atlas->routingGraph(), nullptr);
    }
}

}  // namespace
}  // namespace map
