#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/MapPainter.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/DrawingData.h"
#include "map/testing/RecordingWalkContext.h"
#include "map/testing/TestMap.h"

namespace map {
namespace {

namespace w = writer;
using testing::DrawingData;
using testing::RecordingWalkContext;
using testing::SampleDrawing;

constexpr std::int32_t kHalf = DrawingData::kBox[3] / 2;

// The sample's leaves that a walk looked up as recordings, in walk order.
std::vector<std::uint32_t> leavesLookedUp(const RecordingWalkContext& ctx, const SampleDrawing& sample) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t offset : ctx.lookups)
        if (std::find(sample.leaves.begin(), sample.leaves.end(), offset) != sample.leaves.end())
            out.push_back(offset);
    return out;
}

// A whole walk of data, culling nothing, into sink; with a target, the walk
// of an identify.
void walkInto(TinsDataBlock& data, MapObjectSink& sink, ObjectInfo* target = nullptr) {
    MapDrawParams params;
    params.data = &data;
    params.visibilityMode = MapDrawParams::kNoCulling;
    params.identifyTarget = target;
    params.sink = &sink;
    MapPainter painter;
    painter.draw(params);
}

// A frame over the sample whose draw state holds a recording of every leaf,
// so that the walk shows where it goes without decoding a leaf.
struct SampleFrame {
    SampleFrame() : sample(testing::sampleDrawing()), data(testing::openDrawingData(sample.tins)) {
        ctx.recorded.insert(sample.leaves.begin(), sample.leaves.end());
    }
    std::vector<std::uint32_t> leaves(std::initializer_list<SampleDrawing::Leaf> which) const {
        std::vector<std::uint32_t> out;
        for (SampleDrawing::Leaf leaf : which) out.push_back(sample.leaves[leaf]);
        return out;
    }
    std::vector<std::uint32_t> drawn() {
        ctx.lookups.clear();
        painter.drawInContext(ctx, *data);
        return leavesLookedUp(ctx, sample);
    }

    SampleDrawing sample;
    std::unique_ptr<TinsDataBlock> data;
    RecordingWalkContext ctx;
    MapPainter painter;
};

TEST(MapPainterWalkTest, DataOfVersionZeroOrPastEightDrawsNothingAndThrowsNothing) {
    std::vector<std::uint8_t> v9 = testing::sampleDrawing().tins;
    v9[4] = 9;
    for (const std::vector<std::uint8_t>& bytes : {w::writeTinsVersion0(), v9}) {
        TinsDataBlock data(new testing::MemorySource(bytes), os::String(u"old.y3d"), 0, nullptr);
        TinsHeaderBlock header;
        data.readHeader(&header, nullptr);
        SCOPED_TRACE(data.version());
        RecordingWalkContext ctx;
        MapPainter painter;
        EXPECT_NO_THROW(painter.drawInContext(ctx, data));
        EXPECT_TRUE(ctx.lookups.empty());
        EXPECT_TRUE(ctx.keysSet.empty() || ctx.key == 0x1234);
    }
}

TEST(MapPainterWalkTest, EachPassReachesTheLeavesItDecodes) {
    using L = SampleDrawing;
    const struct {
        bool label;
        bool pointsOnly;
        std::vector<L::Leaf> leaves;
    } cases[] = {
        // Point groups are read only for labels.
        {false, false, {L::kLevel1Line, L::kSplitLine, L::kSplitArea, L::kSplitPlain}},
        {true, false, {L::kLevel1Line, L::kSplitLine, L::kSplitPoints, L::kSplitArea, L::kSplitPlain}},
        // A pass that refreshes only the labels of points reads only points.
        {true, true, {L::kSplitPoints}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.label << c.pointsOnly);
        SampleFrame f;
        f.ctx.levelZoom = 12;
        f.ctx.label = c.label;
        f.ctx.pointsOnlyPass = c.pointsOnly;
        std::vector<std::uint32_t> want;
        for (L::Leaf leaf : c.leaves) want.push_back(f.sample.leaves[leaf]);
        EXPECT_EQ(f.drawn(), want);
    }
}

TEST(MapPainterWalkTest, AChoiceNodeDrawsTheChildTheDrawStateSwitches) {
    using L = SampleDrawing;
    SampleFrame f;
    f.ctx.levelZoom = 4;
    f.ctx.choice = 1;
    EXPECT_EQ(f.drawn(), f.leaves({L::kLevel2Line, L::kChoiceCached}));
    // A switch past the node's children draws none of them.
    f.ctx.choice = 5;
    EXPECT_EQ(f.drawn(), f.leaves({L::kLevel2Line}));
}

TEST(MapPainterWalkTest, ALevelNodeDrawsTheCoarsestLevelDetailedEnough) {
    using L = SampleDrawing;
    // Detail bytes 20, 12 and 4 from the finest level down; shift bytes 30,
    // 28 and 26, which the object filter gets less 1.
    const struct {
        std::uint8_t zoom;
        std::vector<L::Leaf> level;
        std::vector<std::int32_t> selected;
    } cases[] = {
        {25, {L::kLevel0Line}, {29}},
        {20, {L::kLevel0Line}, {29}},
        {15, {L::kLevel0Line}, {29}},
        {12, {L::kLevel1Line}, {27}},
        {5, {L::kLevel1Line}, {27}},
        {4, {L::kLevel2Line}, {25}},
        // The coarsest level is still too detailed: nothing.
        {3, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.zoom));
        SampleFrame f;
        f.ctx.levelZoom = c.zoom;
        f.ctx.choice = 5;
        std::vector<std::uint32_t> want;
        for (L::Leaf leaf : c.level) want.push_back(f.sample.leaves[leaf]);
        EXPECT_EQ(f.drawn(), want);
        EXPECT_EQ(f.ctx.selectedMaps, c.selected);
    }
}

// Levels of detail (detail bytes 20, 12, 4) over one line each, of types 10,
// 11 and 12, under a node of the kind and value given.
struct LevelTree {
    LevelTree(std::uint8_t aboveKind, std::uint16_t aboveValue) {
        w::TinsNodeContent levels;
        levels.kind = 3;
        const std::uint8_t detail[] = {20, 12, 4};
        for (std::uint32_t i = 0; i < 3; ++i) {
            levels.levels.push_back({30, detail[i], 30});
            levels.shrinks.push_back({0, 0, 0, 0, 0, 0});
            levels.children.push_back(d.polyline(static_cast<std::uint16_t>(10 + i), 0, false,
                                                 {{4, 4}, {40, 40}}, {0, 0}, 2, 50 + i));
        }
        w::TinsNodeContent above;
        above.kind = aboveKind;
        above.value = aboveValue;
        above.shrinks = {{0, 0, 0, 0, 0, 0}};
        above.children = {levels};
        d.content().treeA = above;
        const w::TinsFile file = d.write();
        tins = file.bytes;
        lines = {static_cast<std::uint32_t>(file.nodeAt[2]), static_cast<std::uint32_t>(file.nodeAt[3]),
                 static_cast<std::uint32_t>(file.nodeAt[4])};
        data = testing::openDrawingData(tins);
    }

    DrawingData d;
    std::vector<std::uint8_t> tins;
    std::vector<std::uint32_t> lines;
    std::unique_ptr<TinsDataBlock> data;
};

TEST(MapPainterWalkTest, UnderAChoiceOfValueTwoTheGovernorsLevelZeroDrawsOneLevelCoarser) {
    const struct {
        std::uint16_t choiceValue;
        std::int32_t governor;
        std::uint8_t zoom;
        std::uint32_t line;
    } cases[] = {
        {2, 0, 20, 1},
        {2, 1, 20, 0},
        // Not past the coarsest level.
        {2, 0, 4, 2},
        // Only a choice of value 2 coarsens.
        {3, 0, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.choiceValue << " " << c.governor << " " << int{c.zoom});
        LevelTree tree(2, c.choiceValue);
        RecordingWalkContext ctx;
        ctx.recorded.insert(tree.lines.begin(), tree.lines.end());
        ctx.levelZoom = c.zoom;
        ctx.governor = c.governor;
        MapPainter painter;
        painter.drawInContext(ctx, *tree.data);
        std::vector<std::uint32_t> reached;
        for (std::uint32_t offset : ctx.lookups)
            if (std::count(tree.lines.begin(), tree.lines.end(), offset)) reached.push_back(offset);
        EXPECT_EQ(reached, std::vector<std::uint32_t>{tree.lines[c.line]});
        // The flag lives only while the choice's child is drawn.
        EXPECT_FALSE(painter.coarsening());
    }
}

// A split node (children without boxes) over one line, beside a list whose
// child's box lies in the top right corner, around a line there.
struct SplitTree {
    SplitTree() {
        w::TinsNodeContent split;
        split.kind = 6;
        split.children = {d.polyline(20, 0, false, {{100, 100}, {200, 200}}, {0, 0}, 0, 1)};
        w::TinsNodeContent list;
        list.kind = 1;
        const std::int32_t corner = DrawingData::kBox[3] - 1000;
        list.shrinks = {{corner, corner, 0, 0, 0, 0}};
        list.children = {d.polyline(21, 0, false, {{corner + 10, corner + 10}, {corner + 20, corner + 20}},
                                    {corner, corner}, 0, 2)};
        w::TinsNodeContent root;
        root.kind = 1;
        root.shrinks = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
        root.children = {split, list};
        d.content().treeA = root;
        const w::TinsFile file = d.write();
        splitLine = static_cast<std::uint32_t>(file.nodeAt[2]);
        listLine = static_cast<std::uint32_t>(file.nodeAt[4]);
        data = testing::openDrawingData(file.bytes);
    }

    DrawingData d;
    std::uint32_t splitLine = 0;
    std::uint32_t listLine = 0;
    std::unique_ptr<TinsDataBlock> data;
};

TEST(MapPainterWalkTest, ASplitNodesChildWithoutABoxIsDrawnWhateverTheRegion) {
    const struct {
        os::Rect region;
        bool splitLine;
        bool listLine;
    } cases[] = {
        // Far from both lines: only the split node's unknown child.
        {os::Rect(kHalf, kHalf, kHalf + 10, kHalf + 10), true, false},
        // Over the corner: both.
        {os::Rect(DrawingData::kBox[3] - 500, DrawingData::kBox[4] - 500, DrawingData::kBox[3],
                  DrawingData::kBox[4]),
         true, true},
    };
    for (const auto& c : cases) {
        SplitTree tree;
        RecordingWalkContext ctx;
        ctx.recorded = {tree.splitLine, tree.listLine};
        ctx.region = c.region;
        MapPainter painter;
        painter.drawInContext(ctx, *tree.data);
        const auto reached = [&](std::uint32_t offset) {
            return std::count(ctx.lookups.begin(), ctx.lookups.end(), offset) != 0;
        };
        EXPECT_EQ(reached(tree.splitLine), c.splitLine);
        EXPECT_EQ(reached(tree.listLine), c.listLine);
    }
}

TEST(MapPainterWalkTest, ALanguageNodeSetsTheLanguageForItsChildrenAndZeroAfterEvenWhenTheyThrow) {
    const struct {
        std::uint16_t before;
        std::uint16_t after;
    } cases[] = {{0, 0}, {3, 0}, {7, 7}};
    for (bool fail : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << fail << " " << c.before);
            SampleFrame f;
            f.ctx.levelZoom = 20;
            f.ctx.choice = 5;
            MapDrawParams params;
            params.data = f.data.get();
            MapDrawParams::init(params, &f.ctx);
            params.visibilityMode = MapDrawParams::kTestEach;
            params.language = c.before;
            std::vector<std::uint16_t> languages;
            std::vector<std::int32_t> busy;
            std::vector<std::uint16_t> keys;
            f.ctx.onLookup = [&](std::uint32_t offset) {
                if (offset != f.sample.leaves[SampleDrawing::kLevel0Line]) return;
                languages.push_back(f.painter.walk().params->language);
                busy.push_back(f.data->memoryHolder().busyCount());
                keys.push_back(f.ctx.key);
                if (fail) throwTinsDataError();
            };
            if (fail) {
                EXPECT_THROW(f.painter.draw(params), os::IOException);
            } else
                f.painter.draw(params);
            EXPECT_EQ(languages, std::vector<std::uint16_t>{7});
            EXPECT_EQ(params.language, c.after);
            // The data was held for the walk and is free again; the frame's
            // key is back.
            EXPECT_EQ(busy, std::vector<std::int32_t>{1});
            EXPECT_EQ(f.data->memoryHolder().busyCount(), 0);
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_NE(keys[0], 0x1234);
            EXPECT_EQ(f.ctx.key, 0x1234);
            EXPECT_EQ(f.painter.walk().params, nullptr);
            // Levels and the mode are back as well.
            EXPECT_EQ(params.shift, 0);
            EXPECT_EQ(params.levelIndex, 0);
            EXPECT_EQ(params.sameShift, 1);
            EXPECT_EQ(params.visibilityMode, MapDrawParams::kTestEach);
        }
}

TEST(MapPainterWalkTest, ASplitNodeIsRecordedWhileItIsDrawnAndDrawnFromItsRecordingAfterwards) {
    SampleFrame f;
    f.ctx.levelZoom = 20;
    std::vector<std::uint32_t> first = f.drawn();
    ASSERT_EQ(f.ctx.recordingsBegun.size(), 1u);
    EXPECT_EQ(f.ctx.recordingsEnded, 1u);
    // While the node was recorded nothing in it was tested: its leaves were
    // all reached.
    EXPECT_EQ(std::count(first.begin(), first.end(), f.sample.leaves[SampleDrawing::kSplitArea]), 1);
    // Now the draw state holds the node: none of its leaves is visited.
    f.ctx.recorded.insert(f.ctx.recordingsBegun[0]);
    EXPECT_EQ(f.drawn(), f.leaves({SampleDrawing::kLevel0Line}));
    EXPECT_EQ(f.ctx.recordingsBegun.size(), 1u);
}

// A sink that refuses every leaf and keeps the kinds it was asked about.
class KindLog : public MapObjectSink {
public:
    std::int32_t chooseLevel() override { return level; }
    bool wantsKind(std::uint8_t kind) override {
        kinds.push_back(kind);
        return false;
    }
    bool acceptLevels(const std::uint8_t* detail, const std::uint8_t*, std::uint32_t count) override {
        details.assign(detail, detail + count);
        return accept;
    }

    std::int32_t level = -1;
    bool accept = true;
    std::vector<std::uint8_t> kinds;
    std::vector<std::uint8_t> details;
};

TEST(MapPainterWalkTest, IdentifyVisitsOnlyTheChildWhoseRangeHoldsTheTarget) {
    using L = SampleDrawing;
    const SampleDrawing sample = testing::sampleDrawing();
    const struct {
        L::Leaf target;
        std::uint8_t kind;
    } cases[] = {{L::kLevel0Line, 162}, {L::kLevel2Line, 162}, {L::kSplitPoints, 161},
                 {L::kSplitArea, 160},  {L::kSplitPlain, 163}, {L::kChoiceCached, 164}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::unique_ptr<TinsDataBlock> data = testing::openDrawingData(sample.tins);
        ObjectInfo target;
        target.objectRef[2] = (5u << 27) | sample.leaves[c.target];
        KindLog sink;
        walkInto(*data, sink, &target);
        EXPECT_EQ(sink.kinds, std::vector<std::uint8_t>{c.kind});
    }
}

TEST(MapPainterWalkTest, ASinkDecidesALevelNodeFirst) {
    const SampleDrawing sample = testing::sampleDrawing();
    const struct {
        bool accept;
        std::int32_t level;
        std::uint32_t lines;
    } cases[] = {
        // Refused levels end the node: only the right half's line.
        {false, -1, 1},
        // As without a sink: at zoom 0 even the coarsest level is too
        // detailed.
        {true, -1, 1},
        // A level of the sink's own.
        {true, 1, 2},
        {true, 2, 2},
        // Past the node's levels: none.
        {true, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.accept << " " << c.level);
        std::unique_ptr<TinsDataBlock> data = testing::openDrawingData(sample.tins);
        KindLog sink;
        sink.accept = c.accept;
        sink.level = c.level;
        walkInto(*data, sink);
        EXPECT_EQ(sink.details, (std::vector<std::uint8_t>{20, 12, 4}));
        EXPECT_EQ(static_cast<std::uint32_t>(std::count(sink.kinds.begin(), sink.kinds.end(), 162)), c.lines);
    }
}

// Four levels (detail bytes 20, 12, 4, 2; as many as the data has) over one
// line each, of types 10 to 13, followed by the alternative range: lines of
// types 20 and 21 for levels 0 and 1.
struct AlternativeLevelTree {
    explicit AlternativeLevelTree(std::uint32_t version) : d(version) {
        w::TinsNodeContent levels;
        levels.kind = 3;
        const std::uint8_t detail[] = {20, 12, 4, 2};
        for (std::uint32_t i = 0; i < DrawingData::kLevels; ++i) {
            levels.levels.push_back({30, detail[i], 30});
            levels.shrinks.push_back({0, 0, 0, 0, 0, 0});
            levels.children.push_back(d.polyline(static_cast<std::uint16_t>(10 + i), 0, false,
                                                 {{4, 4}, {40, 40}}, {0, 0}, 2, 50 + i));
        }
        for (std::uint32_t i = 0; i < 2; ++i) {
            levels.levels.push_back({30, 0, 30});
            levels.shrinks.push_back({0, 0, 0, 0, 0, 0});
            levels.children.push_back(d.polyline(static_cast<std::uint16_t>(20 + i), 0, false,
                                                 {{8, 8}, {60, 60}}, {0, 0}, 2, 60 + i));
        }
        w::TinsNodeContent above;
        above.kind = 1;
        above.shrinks = {{0, 0, 0, 0, 0, 0}};
        above.children = {levels};
        d.content().treeA = above;
        const w::TinsFile file = d.write();
        tins = file.bytes;
        for (std::size_t i = 0; i < DrawingData::kLevels + 2; ++i)
            lines.push_back(static_cast<std::uint32_t>(file.nodeAt[2 + i]));
        data = testing::openDrawingData(tins);
    }

    // The lines a frame at the zoom reaches, by index into lines.
    std::vector<std::uint32_t> drawnAt(std::uint8_t zoom) {
        RecordingWalkContext ctx;
        ctx.recorded.insert(lines.begin(), lines.end());
        ctx.levelZoom = zoom;
        MapPainter painter;
        painter.drawInContext(ctx, *data);
        std::vector<std::uint32_t> reached;
        for (std::uint32_t offset : ctx.lookups) {
            const auto at = std::find(lines.begin(), lines.end(), offset);
            if (at != lines.end()) reached.push_back(static_cast<std::uint32_t>(at - lines.begin()));
        }
        return reached;
    }

    DrawingData d;
    std::vector<std::uint8_t> tins;
    std::vector<std::uint32_t> lines;
    std::unique_ptr<TinsDataBlock> data;
};

// A sink that takes every line and keeps the type codes it was given.
class LineLog : public MapObjectSink {
public:
    std::int32_t chooseLevel() override { return level; }
    bool wantsKind(std::uint8_t) override { return true; }
    void onPolyline(std::uint16_t type, std::uint8_t, bool, const os::Point*, std::uint32_t,
                    std::uint32_t) override {
        types.push_back(type);
    }

    std::int32_t level = -1;
    std::vector<std::uint16_t> types;
};

TEST(MapPainterWalkTest, ALevelDrawsItsChildOfTheAlternativeRangeAfterIt) {
    const struct {
        std::uint8_t zoom;
        std::vector<std::uint32_t> lines;
    } cases[] = {
        {15, {0, 4}},
        {5, {1, 5}},
        // A level without a child in the alternative range.
        {4, {2}},
        {2, {3}},
        // The alternative range's detail bytes choose nothing.
        {1, {}},
    };
    AlternativeLevelTree tree(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.zoom));
        EXPECT_EQ(tree.drawnAt(c.zoom), c.lines);
    }
}

TEST(MapPainterWalkTest, SinksAndIdentifyReachTheAlternativeRange) {
    AlternativeLevelTree tree(5);
    // A sink's level brings its alternative child; a level past the map's
    // levels ends the node.
    const struct {
        std::int32_t level;
        std::vector<std::uint16_t> types;
    } levels[] = {{0, {10, 20}}, {1, {11, 21}}, {3, {13}}, {4, {}}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.level);
        LineLog sink;
        sink.level = c.level;
        walkInto(*tree.data, sink);
        EXPECT_EQ(sink.types, c.types);
    }
    // Identify visits only the child that holds the object, in either range.
    const struct {
        std::uint32_t line;
        std::uint16_t type;
    } targets[] = {{1, 11}, {4, 20}, {5, 21}};
    for (const auto& c : targets) {
        SCOPED_TRACE(c.line);
        ObjectInfo target;
        target.objectRef[2] = (5u << 27) | tree.lines[c.line];
        LineLog sink;
        walkInto(*tree.data, sink, &target);
        EXPECT_EQ(sink.types, std::vector<std::uint16_t>{c.type});
    }
}

TEST(MapPainterWalkTest, DrawOrderKeysComeFromTheMapAndTheNodes) {
    MapDrawParams params;
    DrawingData d;
    std::unique_ptr<TinsDataBlock> none;
    // Kind 2 from the style byte's low 5 bits and the index.
    EXPECT_EQ(MapPainter::styleForLevel(0x3F, 5).value(), (5u << 7) | (0x1Fu << 2) | 2u);
    // Without a map the program's default (kind 3, code 26, level 2); with a
    // smaller base shift byte that byte.
    EXPECT_EQ(MapPainter::defaultStyle(params).value(), MapPainter::programDefaultStyle().value());
    d.content().precision = 20;
    w::TinsNodeContent leaf = d.polyline(1, 0, false, {{0, 0}, {4, 4}}, {0, 0}, 0, {});
    d.content().treeA = leaf;
    none = d.open();
    params.data = none.get();
    PackedStyle16 expected;
    expected.set(20, 0, 0, 2);
    EXPECT_EQ(MapPainter::defaultStyle(params).value(), expected.value());

    // A scope sets a different key of a kind other than 0 and puts the old
    // one back; without a draw state it does nothing.
    RecordingWalkContext ctx;
    {
        MapPainter::StyleScope scope(&ctx, expected);
        EXPECT_EQ(ctx.key, expected.value());
    }
    EXPECT_EQ(ctx.key, 0x1234);
    {
        MapPainter::StyleScope same(&ctx, PackedStyle16(0x1234));
        MapPainter::StyleScope kind0(&ctx, PackedStyle16(0x1230));
    }
    ctx.drawState = false;
    { MapPainter::StyleScope scope(&ctx, expected); }
    EXPECT_EQ(ctx.keysSet, (std::vector<std::uint16_t>{expected.value(), 0x1234}));
}

TEST(MapPainterWalkTest, RegionTestsFollowTheModeAndThePass) {
    RecordingWalkContext ctx;
    ctx.region = os::Rect(0, 0, 100, 100);
    MapDrawParams params;
    MapDrawParams::init(params, &ctx);
    const TinsBox inside = {10, 10, 0, 20, 20, 0};
    const TinsBox across = {50, 50, 0, 150, 150, 0};
    const TinsBox outside = {200, 200, 0, 300, 300, 0};
    EXPECT_EQ(MapPainter::regionTest(params, inside), MapRegion::kInside);
    EXPECT_EQ(MapPainter::regionTest(params, across), MapRegion::kPartly);
    EXPECT_EQ(MapPainter::regionTest(params, outside), MapRegion::kOutside);
    EXPECT_FALSE(MapPainter::isBoxVisible(params, outside));
    const struct {
        std::int32_t mode;
        bool in, out;
    } points[] = {{MapDrawParams::kNotSet, false, false},
                  {MapDrawParams::kNoCulling, true, true},
                  {MapDrawParams::kTestEach, true, false}};
    for (const auto& c : points) {
        params.visibilityMode = c.mode;
        EXPECT_EQ(MapPainter::isPointInRegion(params, os::Point{5, 5}), c.in) << c.mode;
        EXPECT_EQ(MapPainter::isPointInRegion(params, os::Point{500, 5}), c.out) << c.mode;
    }
    params.visibilityMode = MapDrawParams::kNoCulling;
    EXPECT_FALSE(MapPainter::isRectHidden(os::Rect(200, 200, 300, 300), params));
    params.visibilityMode = MapDrawParams::kTestEach;
    EXPECT_TRUE(MapPainter::isRectHidden(os::Rect(200, 200, 300, 300), params));
    // The label pass asks the label layout and the frame's rectangle test.
    ctx.label = true;
    ctx.labelClassify = 1;
    ctx.view.visible = os::Rect(0, 0, 10, 10);
    EXPECT_EQ(MapPainter::regionTest(params, outside), MapRegion::kInside);
    EXPECT_FALSE(MapPainter::isBoxVisible(params, across));
    EXPECT_TRUE(MapPainter::isBoxVisible(params, inside));
}

// Keeps what the listing hands over.
class RecordingIndexBuilder : public ModelIndexBuilder {
public:
    struct Object {
        std::uint8_t kind;
        std::uint16_t code;
        os::Rect bounds;
        DescribedObjectReferences refs;
    };
    void addObject(std::uint8_t kind, std::uint16_t code, std::uint16_t, const os::Rect& bounds,
                   const DescribedObjectReferences& refs) override {
        objects.push_back({kind, code, bounds, refs});
    }
    void addTextEntry(std::uint32_t table, std::int32_t, const os::String&) override {
        tables.push_back(table);
    }

    std::vector<Object> objects;
    std::vector<std::uint32_t> tables;
};

TEST(MapPainterWalkTest, ListingHandsTheNamedObjectsOfEveryLevelToTheIndex) {
    const SampleDrawing sample = testing::sampleDrawing();
    std::unique_ptr<TinsDataBlock> data = testing::openDrawingData(sample.tins);
    MapPainter painter;
    RecordingIndexBuilder builder;
    painter.listObjects(*data, builder);
    std::vector<std::pair<int, int>> kinds;
    for (const auto& o : builder.objects) kinds.push_back({o.kind, o.code});
    // The three levels' lines, the split node's line and its named area; the
    // plain polygon and the unnamed cached area stay out, and so do the
    // points: the data has no name source.
    EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{1, 10}, {1, 11}, {1, 12}, {1, 20}, {2, 30}}));
    ASSERT_EQ(builder.objects.size(), 5u);
    EXPECT_EQ(builder.objects[3].bounds, os::Rect(kHalf + 100, 100, kHalf + 900, 700));
    EXPECT_EQ(builder.objects[4].bounds, os::Rect(kHalf + 1000, 1000, kHalf + 2000, 2000));
    // The data has no address directory: no text tables.
    EXPECT_TRUE(builder.tables.empty());
}

TEST(MapPainterWalkTest, ASinkThatRefusesLinesGetsNoneAndOneThatTakesThemGetsEachOnce) {
    const SampleDrawing sample = testing::sampleDrawing();
    class Lines : public MapObjectSink {
    public:
        std::int32_t chooseLevel() override { return 1; }
        bool wantsKind(std::uint8_t kind) override { return kind != 162 || takeLines; }
        void onPolyline(std::uint16_t type, std::uint8_t, bool, const os::Point*, std::uint32_t count,
                        std::uint32_t) override {
            lines.push_back({type, count});
        }
        bool takeLines = false;
        std::vector<std::pair<std::uint16_t, std::uint32_t>> lines;
    };
    for (bool take : {false, true}) {
        std::unique_ptr<TinsDataBlock> data = testing::openDrawingData(sample.tins);
        Lines sink;
        sink.takeLines = take;
        walkInto(*data, sink);
        // The sink's level 1 (type 11) and the split node's line (type 20).
        EXPECT_EQ(sink.lines, (take ? std::vector<std::pair<std::uint16_t, std::uint32_t>>{{11, 2}, {20, 3}}
                                    : std::vector<std::pair<std::uint16_t, std::uint32_t>>{}));
    }
}

TEST(MapPainterWalkTest, RaisedAreasAreHandedToTheFrameAfterTheWalkFromTheirRows) {
    DrawingData d;
    w::TinsNodeContent split;
    split.kind = 6;
    split.children = {d.area(164, 40, {{100, 100}, {300, 100}, {300, 300}}, {0, 0, 0}, 0, {}, 3),
                      d.area(164, 41, {{500, 500}, {700, 500}, {700, 700}}, {0, 0, 0}, 0, {})};
    d.content().treeA = split;
    std::unique_ptr<TinsDataBlock> data = d.open();
    RecordingWalkContext ctx;
    ctx.view.visible = os::Rect(0, 0, 1000, 1000);
    MapPainter painter;
    // The first frame decodes into rows, the second draws from them: each
    // time the raised area alone comes after the walk.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ctx.raised.clear();
        painter.drawInContext(ctx, *data);
        ASSERT_EQ(ctx.raised.size(), 1u);
        EXPECT_EQ(ctx.raised[0].code, 40);
        EXPECT_EQ(ctx.raised[0].height, 3);
        EXPECT_EQ(ctx.raised[0].ring, (std::vector<os::Point>{{100, 100}, {300, 100}, {300, 300}}));
        EXPECT_TRUE(painter.deferredRows().isEmpty());
    }
    // A frame that draws flat fills it with the others.
    ctx.drawState = false;
    ctx.raised.clear();
    painter.drawInContext(ctx, *data);
    EXPECT_TRUE(ctx.raised.empty());
}

TEST(MapPainterWalkTest, NestedRecordingsPutBackTheModeEachReplaced) {
    DrawingData d;
    w::TinsNodeContent inner;
    inner.kind = 6;
    inner.children = {d.polyline(20, 0, false, {{100, 100}, {200, 200}}, {0, 0}, 0, 1)};
    w::TinsNodeContent outer;
    outer.kind = 6;
    outer.children = {inner};
    w::TinsNodeContent root;
    root.kind = 1;
    root.shrinks = {{0, 0, 0, 0, 0, 0}};
    root.children = {outer};
    d.content().treeA = root;
    std::unique_ptr<TinsDataBlock> data = d.open();
    RecordingWalkContext ctx;
    ctx.region = os::Rect(0, 0, 1000, 1000);
    MapPainter painter;
    MapDrawParams params;
    params.data = data.get();
    MapDrawParams::init(params, &ctx);
    params.visibilityMode = MapDrawParams::kTestEach;
    painter.draw(params);
    EXPECT_EQ(ctx.recordingsBegun.size(), 2u);
    EXPECT_EQ(ctx.recordingsEnded, 2u);
    EXPECT_EQ(params.visibilityMode, MapDrawParams::kTestEach);
    EXPECT_EQ(painter.walk().recordingNode, 0u);
}

}  // namespace
}  // namespace map
