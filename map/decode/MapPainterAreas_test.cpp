/*
 * Runs a map painter over small hand-built maps of area leaves and checks what reaches the drawing
 * context, the mesh store, the search results or the sink. A test fills an AreaMap with records,
 * calls open() to write them to bytes and parse those back, and then draws frames or walks the
 * tree. Since one painter serves the whole life of an AreaMap, later frames can draw from rows
 * cached by earlier ones. Expected values follow from the numbers in the records, so changing a
 * square's position, size or vertex order changes the checks further down.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/MapPainter.h"
#include "map/decode/MapSearchFilter.h"
#include "map/formats/MapObjectSink.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/DrawingData.h"
#include "map/testing/LeafDrawingContext.h"
#include "map/testing/PainterWalks.h"
#include "map/testing/TypeCodeRanges.h"

namespace map {
namespace {

namespace w = writer;
using testing::DrawingData;
using testing::LeafDrawingContext;
using testing::RecordingMeshStore;
using Triangles = w::AreaRecord::Triangles;

// Area leaves under a root of kind 6 whose box is the data's (origin 0): the
// leaves' boxes are unknown until decoded.
class AreaMap {
public:
    explicit AreaMap(bool heights = true) {
        data_.content().heights = heights;
        data_.content().pointCapacity = 64;
    }
    // The order of add() and addPlain() calls decides the index that offset() takes. Both append
    // one leaf and one record, so the two lists stay in step.
    void add(std::uint8_t kind, const w::AreaRecord& record, std::uint32_t shift = 0) {
        leaves_.push_back(data_.leaf(kind));
        data_.records().area(record, {0, 0, 0}, shift);
    }
    void addPlain(const std::vector<std::array<std::int32_t, 3>>& points) {
        leaves_.push_back(data_.leaf(163));
        data_.records().plainPolygon(points, {0, 0, 0}, 0);
    }
    w::LeafRecordWriter& records() { return data_.records(); }
    // Must follow every add() and dictionary change, because the leaves are copied into the root
    // and the bytes are written here. frame(), offset(), results() and callerWalk() depend on what
    // this call sets up.
    void open() {
        w::TinsNodeContent root;
        root.kind = 6;
        root.children = leaves_;
        data_.content().treeA = root;
        file_ = data_.write();
        block_ = testing::openDrawingData(file_.bytes);
        block_->setTextSource(&names_, DrawingData::kNameWidth);
    }
    // Entry 0 of nodeAt is the root, so leaf i sits at i + 1: offset(0) reads entry 1. An index
    // past the last leaf throws from at().
    std::uint32_t offset(std::size_t i) const { return static_cast<std::uint32_t>(file_.nodeAt.at(i + 1)); }
    // The painter is a member rather than a local, so rows made in one frame are still there for
    // the next.
    void frame(LeafDrawingContext& ctx) { painter_.drawInContext(ctx, *block_); }
    MapDrawParams callerWalk() { return testing::callerWalk(*block_); }
    std::vector<std::uint32_t> results(const MapSearchFilter* filter) {
        return testing::searchWalk(painter_, *block_, filter);
    }
    MapPainter& painter() { return painter_; }

private:
    DrawingData data_;
    std::vector<w::TinsNodeContent> leaves_;
    w::TinsFile file_;
    std::unique_ptr<TinsDataBlock> block_;
    testing::NumberedNames names_;
    MapPainter painter_;
};

// A square of side s at (x, y) as one fan, or as two strip triangles.
w::AreaRecord square(std::uint16_t code, std::int32_t x, std::int32_t y, std::int32_t s,
                     Triangles triangles) {
    w::AreaRecord r;
    r.code = code;
    // The corners run (x, y), (x + s, y), (x + s, y + s), (x, y + s). Tests refer to them by
    // index, for example vertices[2] for the corner opposite the start.
    r.vertices = {{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}};
    r.triangleCount = 2;
    r.triangles = triangles;
    if (triangles == Triangles::kFans) r.fans = {4, 0};
    // Four strip entries give two triangles: 1, 2, 0 and then 2, 0, 3. The second has its first
    // two entries swapped to 0, 2, 3 so that both wind the same way. With kNone neither line
    // applies and the record keeps just its outline.
    if (triangles == Triangles::kAbsoluteStrips) r.strips = {{4, {1, 2, 0, 3}}};
    r.name.subEntries = 0;
    return r;
}

// Passes when f throws os::IOException with exactly this message. A normal return is recorded as a
// failure, and an exception of another type leaves the function and fails the test in the
// framework.
template <class F>
void expectDamage(F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
    }
}

TEST(MapPainterAreasTest, CachedAreasFillFromTheirRowsAndLabelInTheLabelPass) {
    AreaMap map;
    w::AreaRecord park = square(30, 1000, 1000, 1000, Triangles::kFans);
    park.name.nameId = 14;
    park.name.anchor = std::array<std::int32_t, 3>{100, 200, 0};
    park.name.anchorFirst = false;
    map.add(164, park);
    w::AreaRecord marker = square(74, 5000, 5000, 100, Triangles::kFans);
    marker.name.nameId = 15;
    marker.name.anchor = std::array<std::int32_t, 3>{0, 0, 0};
    marker.name.anchorFirst = false;
    map.add(164, marker);
    w::AreaRecord road = square(31, 9000, 9000, 100, Triangles::kFans);
    // With class 1 this record should yield neither a fill nor a row, which the counts of one fill
    // and two rows below rely on.
    road.areaClass = 1;
    map.add(164, road);
    map.open();

    LeafDrawingContext ctx;
    // The first pass decodes the leaves and the second finds their rows in the cache. Both must
    // give the same fill, so the list is emptied before each frame.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ctx.fills.clear();
        map.frame(ctx);
        // Codes 74 and 75 carry only a label point; class 1 is no cached
        // area at all.
        ASSERT_EQ(ctx.fills.size(), 1u);
        EXPECT_EQ(ctx.fills[0].code, 30);
        EXPECT_EQ(ctx.fills[0].points,
                  (std::vector<os::Point>{{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}}));
        EXPECT_EQ(ctx.fills[0].rings, (std::vector<std::uint16_t>{4}));
    }
    // The park and the marker each have a row, although the marker fills nothing: its row is still
    // needed for the label checked below.
    EXPECT_EQ(map.painter().cache().rowCount(), 2u);

    ctx.labels = true;
    map.frame(ctx);
    ASSERT_EQ(ctx.queuedLabels.size(), 2u);
    EXPECT_EQ(ctx.queuedLabels[0].kind, 'a');
    EXPECT_EQ(ctx.queuedLabels[0].text, u"n14");
    // The label of a filled area carries its outline, here the four corners of the park.
    EXPECT_EQ(ctx.queuedLabels[0].count, 4u);
    EXPECT_EQ(ctx.queuedLabels[1].code, 74);
    EXPECT_EQ(ctx.queuedLabels[1].text, u"n15");
}

// A height alone does not defer an area. It also takes a draw state whose flags select 3D, and
// triangles in the record; if one of these is absent, the area is filled at once.
TEST(MapPainterAreasTest, RaisedAreasWaitForTheEndOfTheWalkOnlyIn3D) {
    struct Case {
        bool drawState;
        std::uint32_t flags;
        std::uint16_t recordFlags;
        bool deferred;
    };
    const Case cases[] = {
        {false, 0, 0, false},      // no draw state: drawn flat
        {true, 0x20, 0, true},     // 3D with heights
        {true, 0x22, 0, false},    // flat drawing
        {true, 0x20, 0x2, false},  // no triangles: the height is dropped
    };
    for (const Case& c : cases) {
        // Gives each case its own number in the trace: 0, 512, 544 and 514.
        SCOPED_TRACE(c.recordFlags + 16 * c.flags);
        AreaMap map;
        w::AreaRecord house = square(13, 100, 100, 50, Triangles::kFans);
        house.height = 3;
        house.flags = c.recordFlags;
        // Record flag 0x2 goes with a record that has no triangle list, so both are changed
        // together.
        if (c.recordFlags & 0x2) house.triangles = Triangles::kNone;
        map.add(164, house);
        map.open();
        LeafDrawingContext ctx;
        ctx.drawStateOn = c.drawState;
        ctx.stateFlags = c.flags;
        map.frame(ctx);
        if (c.deferred) {
            ASSERT_EQ(ctx.raised.size(), 1u);
            EXPECT_EQ(ctx.raised[0].height, 3);
            EXPECT_TRUE(ctx.fills.empty());
        } else {
            EXPECT_TRUE(ctx.raised.empty());
            ASSERT_EQ(ctx.fills.size(), 1u);
            // The same single ring of four points is expected with and without triangles, so the
            // outline is enough for a flat fill.
            EXPECT_EQ(ctx.fills[0].rings, (std::vector<std::uint16_t>{4}));
        }
    }
}

TEST(MapPainterAreasTest, MeshesGoToTheMeshStoreWithTheirAttributes) {
    AreaMap map;
    w::AreaRecord mesh = square(40, 2000, 3000, 64, Triangles::kAbsoluteStrips);
    // Raises a single corner, so the check of vertices[2] also shows that z is carried through.
    mesh.vertices[2][2] = 96;
    mesh.areaClass = 3;
    mesh.name.anchor = std::array<std::int32_t, 3>{0, 0, 0};
    mesh.flags = 0x8 | 0x10 | 0x20;
    mesh.normals = {0, 1, 0, 1};
    mesh.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.colours = {0, 0, 1, 1};
    // The record's normals and colours are indices into these tables: vertex 1 takes normal entry
    // 1, and vertex 2 takes colour entry 1. The tables have to be set before open() writes the
    // data.
    map.records().setDictionary(w::leaf_word::kNormalTable, {{0, 0, 0x10000}, {0x400, 0, 0}});
    map.records().setDictionary(w::leaf_word::kColourTable, {{0x11223344}, {0x00323130}});
    map.add(160, mesh);
    map.open();

    LeafDrawingContext ctx;
    RecordingMeshStore store;
    store.storeFlags = 0x8 | 0x10;
    ctx.store = &store;
    map.frame(ctx);
    ASSERT_EQ(store.finished.size(), 1u);
    const RecordingMeshStore::Mesh& m = store.finished[0];
    EXPECT_EQ(m.type.code, 40);
    EXPECT_EQ(m.type.objectClass, 3);
    // Vertices relative to the leaf's origin, which is 0 here.
    EXPECT_EQ(m.vertices[2], (os::Point3{2064, 3064, 96}));
    // The strip 1, 2, 0, 3 unrolled into a triangle list, with the second triangle turned to keep
    // the winding. Two triangles of three indices make the count of 6.
    EXPECT_EQ(m.indices, (std::vector<std::uint16_t>{1, 2, 0, 0, 2, 3}));
    EXPECT_EQ(m.indexCount, 6u);
    // Normals take three values per vertex, so index 2 is the z of vertex 0 and index 3 the x of
    // vertex 1. The table value 0x10000 becomes 127, and 0x400 becomes 1024 * 127 / 65536 = 1.98,
    // rounded to 2.
    EXPECT_EQ(m.normals[2], 127);
    EXPECT_EQ(m.normals[3], 2);
    EXPECT_EQ(m.texCoords[4], 64);
    // Data of version 5 has the old palette.
    EXPECT_EQ(m.colours[0], 0xFFAAFFFFu);
    EXPECT_EQ(m.colours[2], 0xFFFAF5F0u);
    EXPECT_EQ(store.aborted, 0u);

    // A store that refuses the vertices gets the mesh back.
    store.refuseVertices = true;
    map.frame(ctx);
    // The count stays at the one mesh of the first frame, so the refused mesh was aborted and not
    // finished as well.
    EXPECT_EQ(store.finished.size(), 1u);
    EXPECT_EQ(store.aborted, 1u);
}

TEST(MapPainterAreasTest, StoresThatBuildWallsGetRaisedMeshes) {
    AreaMap map;
    w::AreaRecord house = square(13, 100, 100, 50, Triangles::kAbsoluteStrips);
    house.height = 2;
    map.add(160, house);
    map.open();
    LeafDrawingContext ctx;
    ctx.unit = 10;
    RecordingMeshStore store;
    store.storeFlags = 0x900;
    ctx.store = &store;
    map.frame(ctx);
    ASSERT_EQ(store.finished.size(), 1u);
    EXPECT_TRUE(store.finished[0].walls);
    EXPECT_EQ(store.finished[0].type.height, 2);
    // The record has z = 0 here, and the height of 2 times the context's unit of 10 lifts the
    // vertex to 20.
    EXPECT_EQ(store.finished[0].vertices[3], (os::Point3{100, 150, 20}));
}

TEST(MapPainterAreasTest, TexturedMeshesAndLandmarksAreDrawnButNeverFound) {
    AreaMap map;
    w::AreaRecord textured = square(3, 0, 0, 100, Triangles::kAbsoluteStrips);
    textured.areaClass = 4;
    textured.name.nameId = 1;
    map.add(160, textured);
    w::AreaRecord landmark = square(1025, 200, 0, 100, Triangles::kAbsoluteStrips);
    landmark.areaClass = 2;
    landmark.name.nameId = 2;
    landmark.name.anchor = std::array<std::int32_t, 3>{0, 0, 0};
    map.add(160, landmark);
    w::AreaRecord plain = square(20, 400, 0, 100, Triangles::kAbsoluteStrips);
    plain.name.nameId = 3;
    plain.name.anchor = std::array<std::int32_t, 3>{0, 0, 0};
    map.add(160, plain);
    map.open();

    LeafDrawingContext ctx;
    RecordingMeshStore store;
    ctx.store = &store;
    map.frame(ctx);
    ASSERT_EQ(store.finished.size(), 3u);
    // A textured mesh's code is the handle of its entry of the texture table.
    EXPECT_EQ(store.finished[0].type.code, 1003);
    EXPECT_EQ(store.finished[1].type.code, 1025);

    std::vector<std::uint32_t> found;
    MapDrawParams params = map.callerWalk();
    params.results = &found;
    map.painter().draw(params);
    // All three squares were drawn, yet the walk reports only the third leaf. Classes 4 and 2 are
    // left out even though both records have a name.
    EXPECT_EQ(found, (std::vector<std::uint32_t>{map.offset(2)}));
}

TEST(MapPainterAreasTest, LabelsOfMeshesSitAtTheirRaisedLabelPoint) {
    AreaMap map;
    w::AreaRecord house = square(13, 100, 100, 50, Triangles::kAbsoluteStrips);
    house.vertices[0][2] = 5;
    house.height = 2;
    house.name.nameId = 21;
    house.name.anchor = std::array<std::int32_t, 3>{10, 20, 1};
    house.name.anchorFirst = false;
    map.add(160, house);
    map.open();
    LeafDrawingContext ctx;
    ctx.unit = 10;
    ctx.labels = true;
    map.frame(ctx);
    ASSERT_EQ(ctx.queuedLabels.size(), 1u);
    EXPECT_EQ(ctx.queuedLabels[0].kind, 'p');
    EXPECT_EQ(ctx.queuedLabels[0].text, u"n21");
    // The anchor is an offset from the first vertex: 100 + 10 and 100 + 20. The z adds vertex,
    // anchor and height: 5 + 1 + 2 * 10 = 26.
    EXPECT_EQ(ctx.queuedLabels[0].at, (os::Point3{110, 120, 26}));
}

TEST(MapPainterAreasTest, FlatOnlyAreasNeedADrawStateThatDrawsFlat) {
    struct Case {
        std::uint8_t kind;
        bool drawState;
        std::uint32_t flags;
        bool drawn;
    };
    // Flag 0x40 or 0x02 makes the draw state flat, while 0x20 alone selects 3D. Having no draw
    // state does not count as flat here, unlike for raised areas, which are then simply drawn
    // flat.
    const Case cases[] = {{164, false, 0, false},
                          {164, true, 0x20, false},
                          {164, true, 0x40, true},
                          {160, false, 0, false},
                          {160, true, 0x02, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.kind} * 1000 + static_cast<int>(c.flags));
        AreaMap map;
        w::AreaRecord a =
            square(20, 0, 0, 100, c.kind == 164 ? Triangles::kFans : Triangles::kAbsoluteStrips);
        a.flatOnly = true;
        map.add(c.kind, a);
        map.open();
        LeafDrawingContext ctx;
        RecordingMeshStore store;
        ctx.store = &store;
        ctx.drawStateOn = c.drawState;
        ctx.stateFlags = c.flags;
        map.frame(ctx);
        // Kind 164 ends up in the fills and kind 160 in the store, so the sum covers both with one
        // check.
        EXPECT_EQ(ctx.fills.size() + store.finished.size(), c.drawn ? 1u : 0u);
    }
}

TEST(MapPainterAreasTest, WideMeshesGetTextureCoordinatesScaledDown) {
    // One width is well below the limit of 1 << 26 and the other is just past it, where the
    // scaling starts.
    for (const std::int32_t width : {1 << 20, (1 << 26) + 1}) {
        SCOPED_TRACE(width);
        AreaMap map;
        w::AreaRecord mesh;
        mesh.code = 50;
        mesh.vertices = {{0, 0, 0}, {width, 0, 0}, {width, 64, 0}};
        mesh.triangleCount = 1;
        mesh.triangles = Triangles::kAbsoluteStrips;
        mesh.strips = {{3, {0, 1, 2}}};
        mesh.name.subEntries = 0;
        map.add(160, mesh);
        map.open();
        LeafDrawingContext ctx;
        // The view has to be widened to hold a triangle that reaches beyond x = 1 << 26.
        ctx.view.visible = os::Rect(0, 0, 1 << 27, 1 << 27);
        RecordingMeshStore store;
        store.storeFlags = 0x10;
        ctx.store = &store;
        map.frame(ctx);
        ASSERT_EQ(store.finished.size(), 1u);
        const std::int32_t down = width > (1 << 26) ? 1 : 0;
        // Coordinates come in pairs, so index 2 is the x of vertex 1 and index 5 the y of vertex
        // 2. Past the limit both axes are halved together, which keeps the proportions: 67108865
        // becomes 33554432 and 64 becomes 32.
        EXPECT_EQ(store.finished[0].texCoords[2], width >> down);
        EXPECT_EQ(store.finished[0].texCoords[5], 64 >> down);
    }
}

TEST(MapPainterAreasTest, SearchSinkAndIdentifyOfAreas) {
    AreaMap map;
    w::AreaRecord a = square(60, 0, 0, 1000, Triangles::kAbsoluteStrips);
    a.name.nameId = 3;
    a.name.anchor = std::array<std::int32_t, 3>{0, 0, 0};
    a.name.anchorFirst = false;
    map.add(160, a);
    w::AreaRecord b = square(61, 100000, 100000, 1000, Triangles::kFans);
    b.name.nameId = 4;
    b.name.anchor = std::array<std::int32_t, 3>{0, 0, 0};
    b.name.anchorFirst = false;
    map.add(164, b);
    map.open();

    const ObjectTypeSet areas = testing::typeCodes({{2, 60, 62}});
    // Inside the first square: distance 0; the second is far.
    const MapSearchFilter inside({500, 500}, 10.0f, areas, os::String());
    EXPECT_EQ(map.results(&inside), (std::vector<std::uint32_t>{map.offset(0)}));
    // The point lies in the first square but the name belongs to the second, so a hit needs
    // position and name to match the same area.
    const MapSearchFilter wrongName({500, 500}, 10.0f, areas, os::String(u"n4"));
    EXPECT_TRUE(map.results(&wrongName).empty());
    // This point is 10 units outside the second square's edge at y = 100000, exactly the given
    // distance, and it still counts as a hit.
    const MapSearchFilter nearSecond({100000, 99990}, 10.0f, areas, os::String(u"n4"));
    EXPECT_EQ(map.results(&nearSecond), (std::vector<std::uint32_t>{map.offset(1)}));

    struct Sink final : MapObjectSink {
        std::vector<std::uint32_t> triangles;
        std::int32_t chooseLevel() override { return -1; }
        bool wantsKind(std::uint8_t) override { return true; }
        void onArea(std::uint16_t, const os::Point*, std::uint32_t, const os::Rect&,
                    const TriangleRecord* t) override {
            // A null record is noted as 0, so an area that arrives without triangles would show up
            // in the comparison.
            triangles.push_back(t ? t->count : 0);
        }
    } sink;
    MapDrawParams params = map.callerWalk();
    params.sink = &sink;
    map.painter().draw(params);
    // The count is of indices, not triangles: two triangles make 6, whether they were stored as a
    // strip or as a fan.
    EXPECT_EQ(sink.triangles, (std::vector<std::uint32_t>{6, 6}));

    ObjectInfo target;
    // Identify looks for the leaf at this offset, so the target has to be filled in before the
    // walk.
    target.objectRef[2] = map.offset(0);
    // Starts from fresh parameters so that the sink of the previous walk is not called again.
    params = map.callerWalk();
    params.identifyTarget = &target;
    params.identifyFlags = 0x2 | 0x80 | 0x1000;
    map.painter().draw(params);
    EXPECT_EQ(target.kind, 2);
    EXPECT_EQ(target.typeCode, 60);
    EXPECT_EQ(testing::utf16(target.name), u"n3");
    // The middle of the square from 0 to 1000, not its label anchor, which is at the first corner.
    EXPECT_EQ(target.position, (os::Point{500, 500}));
    EXPECT_EQ(target.read.pointCount, 4u);
}

TEST(MapPainterAreasTest, PlainPolygonsEraseTheBackground) {
    AreaMap map;
    map.addPlain({{10, 10, 0}, {90, 10, 0}, {50, 90, 0}});
    map.addPlain({{10, 10, 0}, {90, 10, 0}});
    map.open();
    LeafDrawingContext ctx;
    map.frame(ctx);
    map.frame(ctx);
    // Two points fill nothing; rows draw the second frame.
    ASSERT_EQ(ctx.erased.size(), 2u);
    EXPECT_EQ(ctx.erased[1], (std::vector<os::Point>{{10, 10}, {90, 10}, {50, 90}}));

    struct Sink final : MapObjectSink {
        std::vector<std::uint16_t> codes;
        std::int32_t chooseLevel() override { return -1; }
        bool wantsKind(std::uint8_t) override { return true; }
        void onArea(std::uint16_t code, const os::Point*, std::uint32_t, const os::Rect&,
                    const TriangleRecord*) override {
            codes.push_back(code);
        }
    } sink;
    MapDrawParams params = map.callerWalk();
    params.sink = &sink;
    map.painter().draw(params);
    // The sink is told of both polygons, including the one with two points that erases nothing
    // when drawn.
    EXPECT_EQ(sink.codes,
              (std::vector<std::uint16_t>{MapPainter::kPlainPolygonType, MapPainter::kPlainPolygonType}));
}

TEST(MapPainterAreasTest, StripsPastTheirListAreDamage) {
    AreaMap map;
    w::AreaRecord broken = square(70, 0, 0, 10, Triangles::kAbsoluteStrips);
    // The strip still describes two triangles, one more than the record now declares, so decoding
    // has to stop with an exception.
    broken.triangleCount = 1;
    map.add(160, broken);
    map.open();
    LeafDrawingContext ctx;
    RecordingMeshStore store;
    ctx.store = &store;
    expectDamage([&] { map.frame(ctx); });
    EXPECT_EQ(store.aborted, 1u) << "what the store handed out goes back";
}

TEST(MapPainterAreasTest, DistanceCullComparesSizeWithDepth) {
    struct Camera final : LeafDrawingContext {
        os::Point3 cameraPosition() const override { return {0, 0, 0}; }
        // The view runs along x with length 0x10000, so the depth of a box depends on x alone.
        os::Point3 viewDirection() const override { return {0x10000, 0, 0}; }
    } ctx;
    const MapPainter painter;
    struct Case {
        std::int32_t x;
        std::int32_t size;
        bool drawn;
    };
    // Depth d = the middle's x; drawn when size^2 > 4 d.
    const Case cases[] = {{100, 20, false}, {99, 20, true}, {1000000, 2000, false}, {1000000, 2001, true}};
    for (const Case& c : cases) {
        // Subtracting the half from the full size keeps odd sizes exact: for 2001 the box runs
        // from 999000 to 1001001 and is 2001 wide, where adding the half twice would lose one
        // unit.
        const TinsBox box{c.x - c.size / 2, 0, 0, c.x + c.size - c.size / 2, c.size, 0};
        EXPECT_EQ(painter.isLargeEnough(box, ctx), c.drawn) << c.x << " " << c.size;
    }
}

}  // namespace
}  // namespace map
