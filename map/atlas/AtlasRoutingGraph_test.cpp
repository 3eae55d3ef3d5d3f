// The atlas's routing graph: made through the installed factory, read from
// the first of the atlas's groups (its own index, then its atlas files) whose
// index of version 76 or later places an image with its appended data
// position, kept when the image is damaged and dropped when reading fails
// otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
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

using Bytes = std::vector<std::uint8_t>;

const Bytes& image() {
    static const Bytes bytes = [] {
        Bytes b(300, 0x59);
        std::copy_n("YRTG", 4, b.begin());
        return b;
    }();
    return bytes;
}

// An atlas file of the folder, merged as a sub-atlas: its index version and
// the image it carries (none when empty), or the position its index header
// gives in place of the image's.
struct GroupFile {
    std::uint16_t version = 78;
    Bytes image;
    std::optional<std::uint32_t> position;
    // The sub-atlas table names the file as lying above the atlas folder.
    bool outside = false;
};

// A group's image as the atlas must find it: its position in the group's
// index and the size of the group's source (its file behind the container
// header).
struct PlacedImage {
    std::uint32_t position = 0;
    std::uint64_t sourceSize = 0;
};

class AtlasRoutingGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphReadLog() = {};
        installTGraphFactory(&makeRecordingTGraph);
    }
    void TearDown() override { installTGraphFactory(nullptr); }

    // "\folder\Index.yti" of the version over three maps (0 a routing map,
    // 1 none, 2 a routing map with another flag), carrying ownImage behind
    // it; the groups' atlas files "s<i>.ym7" merged as its sub-atlases.
    std::unique_ptr<Atlas> openAtlas(const std::string& folder, std::uint16_t version, const Bytes& ownImage,
                                     const std::vector<GroupFile>& groups = {}) {
        w::AtlasIndexDescription d;
        d.version = version;
        d.tableA = {{1033}, {{{1033, u"a"}}}};
        d.languageTable = {{}, 1, {0xFFFF, 0xFFFF, 0xFFFF}, {{}, {}, {}}};
        const std::uint8_t flags[] = {AtlasIndexEntry::kRoutingMap, 0, AtlasIndexEntry::kRoutingMap | 2};
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::string name = "g" + std::to_string(i) + ".ym2";
            w::IndexMapEntry e = testing::datedMapEntry(name, 500 + i);
            e.entryFlags = flags[i];
            e.day = static_cast<std::uint8_t>(1 + i);
            d.entries.push_back(e);
        }
        placed_.clear();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            w::AtlasIndexDescription sub;
            sub.version = groups[i].version;
            w::IndexContainer c;
            c.index = w::writeAtlasIndex(sub).bytes;
            c.appendedData = groups[i].image;
            c.appendedPosition = groups[i].position;
            const w::WrittenIndexContainer written = w::writeIndexContainer(c);
            const std::string name = "s" + std::to_string(i) + ".ym7";
            testing::putFile(root_, folder + "/" + name, written.bytes);
            placed_.push_back({written.appendedPosition, written.bytes.size() - written.headerSize});
            w::IndexSubAtlas s;
            s.folder = std::u16string(name.begin(), name.end());
            if (groups[i].outside) s.folder.insert(0, u"../");
            s.indexOffset = written.headerSize;
            d.subAtlases.push_back(s);
        }
        Bytes index = w::writeAtlasIndex(d).bytes;
        ownImageAt_ = ownImage.empty() ? 0 : w::appendIndexData(index, ownImage);
        ownIndexSize_ = index.size();
        testing::putFile(root_, folder + "/Index.yti", index);
        MapFileLocation location;
        location.path = testing::asciiText("\\" + folder + "\\Index.yti");
        location.streamSource = new os::FileStreamSource(location.path);
        std::unique_ptr<Atlas> atlas(static_cast<Atlas*>(Atlas::create(location)));
        EXPECT_TRUE(atlas->open(0));
        return atlas;
    }

    os::testing::TempDeviceRoot root_;
    std::uint32_t ownImageAt_ = 0;
    std::size_t ownIndexSize_ = 0;
    std::vector<PlacedImage> placed_;
};

TEST_F(AtlasRoutingGraphTest, TheAtlasOwnIndexCarriesTheImage) {
    auto atlas = openAtlas("r", 78, image());
    atlas->loadRoutingGraph();
    const GraphReadLog& log = graphReadLog();
    ASSERT_NE(atlas->routingGraph(), nullptr);
    EXPECT_TRUE(atlas->routingGraph()->isLoaded());
    EXPECT_EQ(log.reads, 1);
    EXPECT_NE(ownImageAt_, 0u);
    EXPECT_EQ(log.offset, ownImageAt_);
    EXPECT_EQ(log.sourceSize, ownIndexSize_);
    // Every map by its number; the map that is no routing map is null.
    ASSERT_EQ(log.present, (std::vector<bool>{true, false, true}));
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

// The groups in order: an index of version 75 keeps no appended data, an
// index without image is passed over, the first image found is the one read
// (through the atlas file behind its container header), and no later one.
TEST_F(AtlasRoutingGraphTest, TheFirstAtlasFileWhoseIndexCarriesAnImageIsRead) {
    auto atlas =
        openAtlas("subs", 78, {}, {{75, image(), {}}, {78, {}, {}}, {76, image(), {}}, {78, image(), {}}});
    atlas->loadRoutingGraph();
    const GraphReadLog& log = graphReadLog();
    ASSERT_NE(atlas->routingGraph(), nullptr);
    EXPECT_TRUE(atlas->routingGraph()->isLoaded());
    EXPECT_EQ(log.reads, 1);
    EXPECT_EQ(log.offset, placed_[2].position);
    EXPECT_EQ(log.sourceSize, placed_[2].sourceSize);
    EXPECT_EQ(log.present, (std::vector<bool>{true, false, true}));
}

TEST_F(AtlasRoutingGraphTest, WhenTheAtlasGetsNoGraphOrOneThatIsNotLoaded) {
    {
        SCOPED_TRACE("an atlas of format 75");
        auto atlas = openAtlas("a75", 75, image(), {{78, image(), {}}});
        atlas->loadRoutingGraph();
        EXPECT_EQ(atlas->routingGraph(), nullptr);
        EXPECT_EQ(graphReadLog().created, 0);
    }
    {
        SCOPED_TRACE("no factory installed");
        installTGraphFactory(nullptr);
        auto atlas = openAtlas("none", 78, image());
        atlas->loadRoutingGraph();
        EXPECT_EQ(atlas->routingGraph(), nullptr);
        installTGraphFactory(&makeRecordingTGraph);
    }
    {
        SCOPED_TRACE("no group carries an image");
        auto atlas = openAtlas("a76", 76, {}, {{75, image(), {}}, {76, {}, {}}});
        atlas->loadRoutingGraph();
        ASSERT_NE(atlas->routingGraph(), nullptr);
        EXPECT_FALSE(atlas->routingGraph()->isLoaded());
        EXPECT_EQ(graphReadLog().reads, 0);
    }
    {
        SCOPED_TRACE("an image placed behind the end of its atlas file");
        auto atlas = openAtlas("far", 78, {}, {{78, {}, 0xFFFFFFF0u}, {78, image(), {}}});
        atlas->loadRoutingGraph();
        ASSERT_NE(atlas->routingGraph(), nullptr);
        EXPECT_FALSE(atlas->routingGraph()->isLoaded());
        EXPECT_EQ(graphReadLog().reads, 0);
    }
    {
        SCOPED_TRACE("a sub-atlas table naming a file outside the atlas folder");
        auto atlas = openAtlas("out", 78, {}, {{78, image(), {}, true}});
        atlas->loadRoutingGraph();
        ASSERT_NE(atlas->routingGraph(), nullptr);
        EXPECT_FALSE(atlas->routingGraph()->isLoaded());
        EXPECT_EQ(graphReadLog().reads, 0);
    }
    {
        SCOPED_TRACE("a damaged image: the graph stays, not loaded");
        graphReadLog().failure = 1;
        auto atlas = openAtlas("bad", 78, image());
        atlas->loadRoutingGraph();
        ASSERT_NE(atlas->routingGraph(), nullptr);
        EXPECT_FALSE(atlas->routingGraph()->isLoaded());
    }
    {
        SCOPED_TRACE("another failure passes on and leaves no graph");
        graphReadLog().failure = 2;
        auto atlas = openAtlas("io", 78, {}, {{78, image(), {}}});
        EXPECT_THROW(atlas->loadRoutingGraph(), os::IOException);
        EXPECT_EQ(atlas->routingGraph(), nullptr);
    }
}

}  // namespace
}  // namespace map
