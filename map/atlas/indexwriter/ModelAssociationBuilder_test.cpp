#include "map/atlas/indexwriter/ModelAssociationBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/atlas/ModelsIndex.h"
#include "map/formats/ModelMap.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/TestMap.h"

namespace map {
namespace {

using Numbers = std::vector<std::uint32_t>;

// A map that lists the models given as its model records.
class ModelListMap final : public testing::TestMap {
public:
    explicit ModelListMap(std::vector<ModelRecord> models)
        : TestMap(location()), models_(std::move(models)) {}
    void getModelRecords(ModelRecordList& out, std::int32_t) override { out.records = models_; }

private:
    static MapFileLocation location() {
        MapFileLocation where;
        where.path = os::String(u"\\maps\\models.y3d");
        where.streamSource = new testing::MemorySource({});
        return where;
    }
    std::vector<ModelRecord> models_;
};

ModelRecord model(std::int32_t id, std::int32_t x, std::vector<std::int32_t> levelIds = {}) {
    ModelRecord r;
    r.modelId = id;
    ModelFootprint part;
    part.points = {{x, 0}, {x + 100, 0}, {x + 100, 100}, {x, 100}};
    for (const os::Point& p : part.points) part.bounds.extendByPoint(p);
    r.bounds = part.bounds;
    r.footprints.push_back(part);
    if (!levelIds.empty()) r.levels.push_back(ModelLevelEntry{21, 29, std::move(levelIds)});
    return r;
}

// Three model maps: the second holds only models the first holds too and is
// left out; the third keeps its own.  Each kept map gets a block for every
// model key of its models and of their level entries, and the index written
// from them names the kept maps with their keys.
TEST(ModelAssociationBuilder, AModelMapWhoseModelsAnotherHoldsIsLeftOut) {
    ModelListMap first({model(1, 0, {1, 7}), model(2, 200)});
    ModelListMap second({model(2, 200)});
    ModelListMap third({model(2, 200), model(3, 400)});
    ModelAssociationBuilder builder;
    builder.addModelMap(4, first);
    builder.addModelMap(5, second);
    builder.addModelMap(6, third);
    builder.resolve();
    EXPECT_EQ(builder.skippedRecords(), 1u);
    const std::vector<ModelMapObjects> records = builder.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FALSE(records[0].skipped);
    EXPECT_TRUE(records[1].skipped);
    EXPECT_FALSE(records[2].skipped);
    EXPECT_EQ(records[0].modelKeys, (Numbers{1, 2, 7}));
    EXPECT_EQ(records[2].modelKeys, (Numbers{2, 3}));
    Numbers blocks;
    for (const ModelBlock& b : records[0].blocks) blocks.push_back(b.modelKey);
    EXPECT_EQ(blocks, (Numbers{1, 2, 7}));
    EXPECT_TRUE(records[1].blocks.empty());

    os::CBufferOutputStream out(256);
    const std::uint32_t at = builder.write(out);
    const std::vector<std::uint8_t> bytes(out.bytes().begin(), out.bytes().end());
    testing::BorrowedSource source(bytes.data(), bytes.size());
    ModelsIndex index;
    Numbers maps;
    index.read(source, at, 0, maps);
    EXPECT_EQ(maps, (Numbers{4, 6}));
    ASSERT_TRUE(index.select(6));
    EXPECT_TRUE(index.hasModel(3));
    EXPECT_FALSE(index.hasModel(1));
    EXPECT_FALSE(index.select(5));
}

// The footprint test: a point on an edge or inside a part meets it, and so
// does a point inside the first part; points that miss every part do not.
TEST(ModelAssociationBuilder, PointsMeetAFootprintOnItsEdgesOrInside) {
    ModelFootprint square;
    square.points = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    ModelFootprint far;
    far.points = {{5000, 5000}, {6000, 5000}, {6000, 6000}};
    const std::vector<ModelFootprint> parts{square, far};
    struct Case {
        const char* what;
        std::vector<os::Point> points;
        bool meets;
    };
    const Case cases[] = {
        {"the same outline", {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true},
        {"a point on an edge, off by less than the grid", {{500, -100}}, true},
        {"a point inside the first part", {{400, 600}}, true},
        {"a point inside the second part", {{5900, 5200}}, true},
        {"points outside every part", {{2000, 2000}, {-800, 300}}, false},
        {"no points", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ModelAssociationBuilder::meetsFootprint(c.points, parts), c.meets);
    }
    EXPECT_FALSE(ModelAssociationBuilder::meetsFootprint({{0, 0}}, {}));
}

}  // namespace
}  // namespace map
