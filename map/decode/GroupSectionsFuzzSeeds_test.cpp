// The groupsections_fuzz corpus, made by the group section writer: TINS data
// whose root is a kind-8 node over written cells, planar and with heights,
// with names, numbers, styles, heights, parts sharing edges, refinements and
// trailers, and the demo town's drawing map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/decode/GroupCodes.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/GroupSectionFixture.h"
#include "mapwriter/GroupSectionWriter.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map {
namespace {

namespace w = writer;
using P = w::GeometryPoint;

std::vector<P> square(std::int32_t x, std::int32_t y, std::int32_t side) {
    return {{x, y, 1}, {x + side, y, 2}, {x + side, y + side, 3}, {x, y + side, 4}};
}

w::GroupObject object(std::uint16_t type, std::uint8_t cls, std::vector<std::vector<P>> parts) {
    w::GroupObject o;
    o.type = type;
    o.geometryClass = cls;
    for (auto& p : parts) {
        w::GroupPart part;
        part.points = std::move(p);
        o.parts.push_back(part);
    }
    return o;
}

std::vector<w::GroupCell> cells(std::int32_t g, bool styleHasKind) {
    w::GroupCell a;
    a.styleBits = true;
    w::GroupObject area = object(19, 0, {square(0, 0, 8 * g)});
    area.name = 3;
    area.furtherNames = {4, 5};
    area.styleBit = true;
    w::GroupObject parts = object(4, 0, {square(16 * g, 0, 8 * g), {{32 * g, 0, 0}, {32 * g, 8 * g, 0}}});
    parts.parts[0].sharedEdge = std::array<std::int16_t, 2>{1, 0};
    w::GroupRefinement r;
    r.edge = 3;
    r.points = {{15 * g, 4 * g, 0}};
    r.form = w::GroupRefinement::Form::Split;
    r.k = 1;
    parts.parts[0].refinements = {r};
    parts.parts[1].fan = false;
    parts.parts[1].strips = {{0, 1, 2, 3}};
    parts.height = 9;
    w::GroupObject thick;
    thick.type = 40;
    thick.geometryClass = 5;
    thick.segment = {P{0, 20 * g, 0}, P{10 * g, 24 * g, 0}};
    thick.width = 3;
    thick.number = 12;
    w::GroupObject line = object(100, 1, {{{0, 30 * g, 0}, {8 * g, 30 * g, 0}, {8 * g, 38 * g, 0}}});
    line.name = 6;
    line.oneWay = true;
    w::GroupRefinement bend;
    bend.edge = 1;
    bend.points = {{9 * g, 34 * g, 0}};
    line.parts[0].refinements = {bend};
    a.objects = {area, parts, thick, line};
    w::GroupTrailer t;
    t.base = std::array<std::uint32_t, 2>{1, 2};
    t.records = {{std::array<std::uint32_t, 4>{0, 0, 3, 4}, 5, {}},
                 {{}, 0, {{7u, {1, 2, 0}}}},
                 {{}, 0, {}},
                 {std::array<std::uint32_t, 4>{0, 0, 8, 9}, 0, {}}};
    a.trailer = t;
    w::GroupCell b;
    b.objects = {object(7, 0, {square(40 * g, 40 * g, 4 * g)}),
                 object(8, 2, {{{40 * g, 50 * g, 0}, {44 * g, 50 * g, 0}}})};
    a.styleHasKind = b.styleHasKind = styleHasKind;
    return {a, b};
}

// Bits of the targets' frame byte.
constexpr std::uint8_t kMerge = 1;
constexpr std::uint8_t kFillRaised = 2;

// The frame byte (its bits, the text width the map gives), then TINS data
// whose kind-3 root holds one level, of the cells' grid, over a kind-8 node
// over the cells.  A level's shift byte has five bits: shifts from 1.
std::vector<std::uint8_t> seedOf(const w::GroupSectionFormat& f, const std::vector<w::GroupCell>& cells,
                                 std::uint8_t frame, std::optional<std::uint8_t> groupStyle) {
    w::TinsContent content;
    content.version = 8;
    content.heights = f.heights;
    content.box = {f.baseX, f.baseY, -1000, 1 << 30, 1 << 30, 1000};
    content.pointCapacity = 64;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t i = 0; i < cells.size(); ++i) indices.push_back(i);
    w::TinsNodeContent root;
    root.kind = 3;
    const auto shiftByte = static_cast<std::uint8_t>(32 - f.shift);
    root.levels = {{shiftByte, 0, shiftByte}};
    root.shrinks = {{0, 0, 0, 0, 0, 0}};
    root.children = {w::groupNode(indices, groupStyle)};
    content.treeA = root;
    const w::GroupTinsFile file = w::writeGroupTinsLevel(content, w::GroupSections(f, cells));
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(frame | testing::groupTextWidth(f) << 2)};
    out.insert(out.end(), file.file.bytes.begin(), file.file.bytes.end());
    return out;
}

std::vector<std::uint8_t> seed(bool heights, std::uint8_t frame, bool styleIndex, std::uint8_t shift) {
    w::GroupSectionFormat f;
    f.heights = heights;
    f.multipleNames = true;
    f.styleIndexFlag = styleIndex;
    f.shift = shift;
    return seedOf(f, cells(1 << shift, styleIndex), frame,
                  styleIndex ? std::optional<std::uint8_t>(101) : std::nullopt);
}

// The demo town's drawing map: its near level holds the town's buildings
// and its lake as group sections beside its leaves.
std::vector<std::uint8_t> townSeed() {
    const demo::DrawingMap town = demo::writeTownDrawingMap(demo::generateTown(1), 0);
    // The model map's string reference width is its leaves' name id width.
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(town.nameWidth << 2)};
    out.insert(out.end(), town.bytes.begin() + demo::kDrawingDataAt, town.bytes.end());
    return out;
}

TEST(GroupSectionsFuzzSeeds, CorpusMatchesTheWriter) {
    testing::expectCommittedFuzzSeeds(__FILE__, "groupsections_fuzz",
                                      {{"planar", seed(false, 0, false, 4)},
                                       {"planar_merged", seed(false, kMerge, false, 1)},
                                       {"heights_styles", seed(true, kMerge, true, 6)},
                                       {"town", townSeed()}});
}

// The draw pass takes the same input; its frame byte also says whether the
// draw state fills raised areas.
TEST(GroupSectionsFuzzSeeds, DrawPassCorpusMatchesTheWriter) {
    testing::expectCommittedFuzzSeeds(__FILE__, "drawpass_fuzz",
                                      {{"planar", seed(false, 0, false, 4)},
                                       {"planar_merged", seed(false, kMerge, false, 1)},
                                       {"planar_fill_raised", seed(false, kFillRaised, false, 4)},
                                       {"heights_styles", seed(true, kMerge, true, 6)},
                                       {"town", townSeed()}});
}

// The seeds' cells read back whole, so the fuzzer starts from data that
// reaches every shape.
TEST(GroupSectionsFuzzSeeds, TheSeedCellsReadBack) {
    for (bool heights : {false, true}) {
        SCOPED_TRACE(heights);
        w::GroupSectionFormat f;
        f.heights = heights;
        f.multipleNames = true;
        f.styleIndexFlag = heights;
        f.shift = 6;
        testing::GroupSectionMap map(f, cells(1 << 6, heights), 32,
                                     heights ? std::optional<std::uint8_t>(101) : std::nullopt);
        map.params.mergeRefinements = true;
        testing::RecordingConsumer<GroupConsumerKind::Search> consumer;
        map.read(consumer);
        ASSERT_EQ(consumer.log.size(), 6u);
        std::string shapes;
        for (const auto& o : consumer.log) shapes += o.shape;
        EXPECT_EQ(shapes, "aptoao");
        ObjectLocator l;
        // The cell's style comes with the address: the group's marker 101.
        map.reader->locateObject(objectAddress(map.cellOffset(0), 3), map.params, l,
                                 heights ? 101 * 4 + 1 : 0);
        EXPECT_EQ(l.vertexCount, 4);
        EXPECT_EQ(l.trailer.box, (std::array<std::int32_t, 4>{1, 2, 8, 9}));
    }
}

// The targets find the seeds' groups as the walk would, under the level
// that gives them their grid, and read them with the data's own codes.
TEST(GroupSectionsFuzzSeeds, TheTargetsFindTheGroupsOnTheirLevelsGrid) {
    for (const std::uint8_t shift : {1, 4, 6}) {
        SCOPED_TRACE(int(shift));
        const std::vector<std::uint8_t> bytes = seed(shift == 6, 0, shift == 6, shift);
        TinsDataBlock block(new testing::BorrowedSource(bytes.data() + 1, bytes.size() - 1),
                            os::String(u"seed.y3d"), 0, nullptr);
        TinsHeaderBlock header;
        ASSERT_TRUE(block.readHeader(&header, nullptr) && block.loadTables(false));
        block.setTextSource(nullptr, bytes[0] >> 2);
        const GroupCodeSet codes = groupCodesOf(block, 0);
        MapDecodeContext ctx;
        GroupSectionReader reader(ctx, codes, block.points(),
                                  static_cast<std::uint32_t>(block.pointCapacity()) * 3, nullptr, nullptr);
        MapDrawParams params;
        params.data = &block;
        params.visibilityMode = MapDrawParams::kTestEach;
        testing::GroupFinder finder(block, params, ctx);
        testing::RecordingConsumer<GroupConsumerKind::Search> consumer;
        int groups = 0;
        finder.find([&](TinsInnerNode& group) {
            ++groups;
            EXPECT_EQ(params.levelIndex, 1);
            PointBufferScope buffer(ctx, reader.pointBuffer(), reader.pointCapacity());
            GroupReader::readChildren(ctx, group, params, reader.codes(), reader.placeholder(), consumer);
        });
        EXPECT_EQ(groups, 1);
        ASSERT_EQ(consumer.log.size(), 6u);
        const std::int32_t g = 1 << shift;
        EXPECT_EQ(consumer.log[0].points,
                  (std::vector<os::Point>{{0, 0}, {8 * g, 0}, {8 * g, 8 * g}, {0, 8 * g}}));
        EXPECT_EQ(consumer.log[0].object.nameIndex, 3);
    }
}

}  // namespace
}  // namespace map
