/*
 * Builds small version-0 drawings with the writer, walks them with a MapPainter against a
 * recording frame, and checks which meshes reach the store and in what state. A node tree made by
 * v0Mesh and v0List is turned into bytes, Version0Walk opens those bytes and reads their header,
 * and draw() then runs the walk. The frame shares its mesh record and draw-order key with the
 * checks, so each case sets the frame's fields before draw() and reads them afterwards. Meshes are
 * told apart by their type codes, which makes drawn() a list of the nodes visited in order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/MapPainter.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/LeafDrawingContext.h"
#include "map/testing/TestMap.h"
#include "mapwriter/TinsVersion0Writer.h"

namespace map {
namespace {

namespace w = writer;
using V0Box = std::array<std::int32_t, 6>;

// The key the frame holds before a walk. Finding it there again afterwards shows that the walk put
// the key back, also when it ended in an exception.
constexpr std::uint16_t kV0OuterKey = 0x1234;

// A frame whose draw state switches choices as the test sets and keeps the
// draw-order keys it is given, each with the number of meshes finished
// before it.
class Version0Frame : public testing::LeafDrawingContext {
public:
    // The store pointer leads to this object's own member, so a frame has to stay where it was
    // constructed. Both store flags are on by default, so normals and texture coordinates are kept
    // unless a test narrows them. The visible square is what the boxes below are measured against.
    Version0Frame() {
        store = &meshes;
        drawStateOn = true;
        meshes.storeFlags = MapMeshStore::kNormals | MapMeshStore::kTexCoords;
        view.visible = os::Rect(0, 0, 1000, 1000);
    }
    std::uint32_t choiceSwitch(std::uint16_t) const override { return choice; }
    bool drawOrderKey(std::uint16_t& out) const override {
        out = key;
        return drawStateOn;
    }
    // Pairing the key with the finished count places each change between two meshes: (37, 1) means
    // that key 37 was set after the first mesh was finished and before the second.
    void setDrawOrderKey(std::uint16_t value) override {
        key = value;
        keysSet.emplace_back(value, meshes.finished.size());
    }

    testing::RecordingMeshStore meshes;
    std::uint32_t choice = 0;
    std::uint16_t key = kV0OuterKey;
    std::vector<std::pair<std::uint16_t, std::size_t>> keysSet;
};

// One drawing with the frame and painter that walk it. The header is read on construction because
// draw() needs an opened data block; a failure there is reported but does not stop the test.
struct Version0Walk {
    explicit Version0Walk(std::vector<std::uint8_t> bytes)
        : data(new testing::MemorySource(std::move(bytes)), os::String(u"old.y3d"), 0, nullptr) {
        TinsHeaderBlock header;
        EXPECT_TRUE(data.readHeader(&header, nullptr));
    }
    explicit Version0Walk(const w::Version0Node& root) : Version0Walk(w::writeVersion0Drawing(root).bytes) {}

    void draw() { painter.drawInContext(frame, data); }
    // The type codes of the meshes finished, in order.
    std::vector<std::uint16_t> drawn() const {
        std::vector<std::uint16_t> out;
        for (const auto& m : frame.meshes.finished) out.push_back(m.type.code);
        return out;
    }

    TinsDataBlock data;
    Version0Frame frame;
    MapPainter painter;
};

// A single triangle of the given type code. With the default x its corners are (10, 10, 0), (30,
// 10, 0) and (10, 30, 5), which the first test compares literally, so changing the shape here
// breaks that test.
w::Version0Node v0Mesh(std::uint16_t type, std::int32_t x = 10) {
    w::Version0Node node;
    node.kind = 160;
    node.mesh.type = type;
    node.mesh.vertices = {{x, 10, 0}, {x + 20, 10, 0}, {x, 30, 5}};
    node.mesh.indices = {0, 1, 2};
    return node;
}

// Kinds 1 to 3 are the plain, choice and level lists and 4 is the language node. The boxes belong
// to the children by position. Fields that just one kind uses, such as value or thresholds, are
// set by the caller on the returned node.
w::Version0Node v0List(std::uint8_t kind, std::vector<w::Version0Node> children,
                       std::vector<V0Box> boxes = {}) {
    w::Version0Node node;
    node.kind = kind;
    node.children = std::move(children);
    node.boxes = std::move(boxes);
    return node;
}

// Against the frame's region (0, 0) to (1000, 1000).
constexpr V0Box kV0Inside = {100, 100, 0, 200, 200, 0};
constexpr V0Box kV0Outside = {2000, 2000, 0, 3000, 3000, 0};
// Two opposite corners, each as x, y, z. This one spans 900 to 1100 on both axes and so crosses
// the region's edge at 1000.
constexpr V0Box kV0Partly = {900, 900, 0, 1100, 1100, 0};

TEST(MapPainterVersion0Test, MeshesReachTheStoreAsStored) {
    w::Version0Node lit = v0Mesh(21);
    lit.mesh.objectClass = 2;
    // 0x8 for normals and 0x10 for texture coordinates, with 0x2 clear so that index data is
    // present.
    lit.mesh.flags = 0x18;
    lit.mesh.vertices = {{-5, 7, 9}, {100000, -3, 0}, {4, 5, 6}, {0, 0, 1}};
    lit.mesh.indices = {0, 1, 2, 2, 1, 3};
    // Chosen around the limits of the packing, which shifts right by 9 and clamps outside -0x10000
    // to 0xFFFF. 0x10000 clamps to 127, -0x10000 is just in range and gives -128, 0x8000 gives 64,
    // 0x1FF gives 0, and -1 stays -1 because the shift keeps the sign.
    lit.mesh.normals = {{0x10000, -0x10000, 0x8000}, {-0x10001, 0x1FF, -1}, {0, 0x200, -0x200}, {1, 2, 3}};
    lit.mesh.texCoords = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    // Without index data its texture coordinates follow its vertices.
    w::Version0Node bare = v0Mesh(22);
    bare.mesh.flags = 0x2 | 0x10;
    bare.mesh.indices = {};
    bare.mesh.texCoords = {{-1, -2}, {-3, -4}, {-5, -6}};
    const std::vector<std::int8_t> packed = {127, -128, 64, -128, 0, -1, 0, 1, -1, 0, 0, 0};

    const struct {
        std::uint32_t storeFlags;
        bool normals;
        bool texCoords;
    } cases[] = {
        {MapMeshStore::kNormals | MapMeshStore::kTexCoords, true, true},
        {MapMeshStore::kTexCoords, false, true},
        {MapMeshStore::kNormals, true, false},
        {0, false, false},
    };
    // An array the store does not want must still be stepped over at its full size. With texture
    // coordinates alone wanted, the walk skips 4 * 12 = 48 bytes of normals; a wrong skip would
    // deliver normal words as coordinates.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storeFlags);
        Version0Walk walk(v0List(1, {lit, bare}));
        walk.frame.meshes.storeFlags = c.storeFlags;
        walk.draw();
        const auto& got = walk.frame.meshes.finished;
        ASSERT_EQ(got.size(), 2u);

        EXPECT_EQ(got[0].type.code, 21);
        EXPECT_EQ(got[0].type.objectClass, 2);
        EXPECT_EQ(got[0].type.flags, 0x18);
        // The walk fills in code, class, flags and language alone, so height and key keep their
        // initial values.
        EXPECT_EQ(got[0].type.height, 0);
        EXPECT_EQ(got[0].type.key.value(), 0);
        EXPECT_EQ(got[0].vertices,
                  (std::vector<os::Point3>{{-5, 7, 9}, {100000, -3, 0}, {4, 5, 6}, {0, 0, 1}}));
        EXPECT_EQ(got[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
        EXPECT_EQ(got[0].indexCount, 6u);
        EXPECT_EQ(got[0].normals, c.normals ? packed : std::vector<std::int8_t>{});
        const std::vector<std::int32_t> none;
        const std::vector<std::int32_t> coords = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(got[0].texCoords, c.texCoords ? coords : none);

        EXPECT_EQ(got[1].type.code, 22);
        EXPECT_EQ(got[1].vertices, (std::vector<os::Point3>{{10, 10, 0}, {30, 10, 0}, {10, 30, 5}}));
        EXPECT_TRUE(got[1].indices.empty());
        EXPECT_EQ(got[1].indexCount, 0u);
        const std::vector<std::int32_t> bareCoords = {-1, -2, -3, -4, -5, -6};
        EXPECT_EQ(got[1].texCoords, c.texCoords ? bareCoords : none);
    }
}

TEST(MapPainterVersion0Test, AStyleNodeKeysWhatItHoldsAndRestoresTheKey) {
    w::Version0Node styled = v0Mesh(2);
    styled.styleIndex = 9;
    w::Version0Node styledList = v0List(1, {v0Mesh(4)});
    styledList.styleIndex = 44;
    Version0Walk walk(v0List(1, {v0Mesh(1), styled, v0Mesh(3), styledList}));
    walk.draw();
    EXPECT_EQ(walk.drawn(), (std::vector<std::uint16_t>{1, 2, 3, 4}));
    // The walk's own key first; index * 4 + kind 1 for each style node,
    // the previous key again after it.
    const std::uint16_t walkKey = walk.frame.keysSet.at(0).first;
    // Style 9 gives 9 * 4 + 1 = 37 and style 44 gives 44 * 4 + 1 = 177. The second styled node is
    // a list, so its key has to hold for the mesh inside it. The last entry is the frame's own
    // key, put back once the walk is over.
    EXPECT_EQ(walk.frame.keysSet,
              (std::vector<std::pair<std::uint16_t, std::size_t>>{
                  {walkKey, 0}, {37, 1}, {walkKey, 2}, {177, 3}, {walkKey, 4}, {kV0OuterKey, 4}}));

    // Also when the styled mesh is damaged.
    w::Version0File file = w::writeVersion0Drawing(v0List(1, {v0Mesh(1), styled}));
    // Cuts the file inside the styled mesh's vertices: 2 bytes of style node, 8 bytes from the
    // mesh's kind to its vertex count, then 14 of the 36 bytes its three vertices take. The draft
    // has already begun when the read fails, hence one aborted mesh.
    file.bytes.resize(file.nodeAt[2] + 2 + 8 + 14);
    Version0Walk broken(file.bytes);
    EXPECT_THROW(broken.draw(), os::IOException);
    EXPECT_EQ(broken.drawn(), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(broken.frame.meshes.aborted, 1u);
    EXPECT_EQ(broken.frame.key, kV0OuterKey);
}

TEST(MapPainterVersion0Test, EachChildIsTestedWithItsOwnRegionResult) {
    // Inside: drawn, its children untested; outside: skipped; partly: drawn,
    // its children tested in turn.
    const w::Version0Node root =
        v0List(1,
               {v0Mesh(1), v0Mesh(2), v0List(1, {v0Mesh(3), v0Mesh(4)}, {kV0Inside, kV0Outside}),
                v0List(1, {v0Mesh(5)}, {kV0Outside}), v0Mesh(6)},
               {kV0Inside, kV0Outside, kV0Partly, kV0Inside, kV0Partly});
    Version0Walk walk(root);
    walk.draw();
    // Mesh 5 appears although its own box lies outside: its parent list was inside, so culling was
    // off below it. Mesh 4 is dropped because its parent was only partly inside and its box was
    // tested.
    EXPECT_EQ(walk.drawn(), (std::vector<std::uint16_t>{1, 3, 5, 6}));
}

TEST(MapPainterVersion0Test, AChoiceListDrawsTheChildTheDrawStateSwitches) {
    const struct {
        std::uint16_t value;
        std::uint32_t choice;
        std::vector<std::uint16_t> drawn;
    } cases[] = {
        {3, 0, {1}},
        {3, 2, {3}},
        // A switch past the children draws none.
        {3, 3, {}},
        // Values 0 and 16 or above take child 0.
        {0, 2, {1}},
        {16, 2, {1}},
    };
    // The frame returns c.choice for whatever value it is asked about. In the last two cases it
    // would answer 2, so drawing mesh 1 shows that the walk did not use the switch.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " " << c.choice);
        w::Version0Node choice = v0List(2, {v0Mesh(1), v0Mesh(2), v0Mesh(3)});
        choice.value = c.value;
        Version0Walk walk(choice);
        walk.frame.choice = c.choice;
        walk.draw();
        EXPECT_EQ(walk.drawn(), c.drawn);
    }
}

TEST(MapPainterVersion0Test, ALevelListDrawsOneChildWhoseRangeHoldsTheHeightUnit) {
    const struct {
        std::int32_t unit;
        bool secondOutside;
        std::vector<std::uint16_t> drawn;
    } cases[] = {
        {0, false, {1}},
        {99, false, {1}},
        {100, false, {2}},
        {999, false, {2}},
        {5000, false, {3}},
        // Past the last threshold nothing is drawn.
        {10000, false, {}},
        // The range of a child outside the region passes to the next one.
        {500, true, {3}},
        {50, true, {1}},
    };
    // Each range runs from the previous threshold, included, to its own, excluded: unit 99 takes
    // the first child and 100 the second. For unit 500 with the second child outside, the lower
    // bound stays at 100, so the third child's range becomes 100 to 10000 and takes it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        w::Version0Node levels = v0List(3, {v0Mesh(1), v0Mesh(2), v0Mesh(3)},
                                        {kV0Inside, c.secondOutside ? kV0Outside : kV0Inside, kV0Inside});
        // The walk steps over these three words, 12 bytes between the offsets and the thresholds,
        // so their odd values must not affect the result.
        levels.levelWords = {-1, 7, 1 << 30};
        levels.thresholds = {100, 1000, 10000};
        Version0Walk walk(levels);
        walk.frame.objectUnit = c.unit;
        walk.draw();
        EXPECT_EQ(walk.drawn(), c.drawn);
    }
}

TEST(MapPainterVersion0Test, ALanguageNodeSetsTheLanguageOfItsMeshesAndDrawsThemUntested) {
    w::Version0Node same = v0List(4, {v0Mesh(2)});
    same.value = 7;
    w::Version0Node other = v0List(4, {v0Mesh(4)});
    other.value = 9;
    // The first mesh has an outside box, and the root's partly result leaves testing on when this
    // node is entered. Mesh 1 is drawn because a language node turns culling off for its children.
    w::Version0Node outer = v0List(4, {v0Mesh(1), same, v0Mesh(3), other, v0Mesh(5)}, {kV0Outside});
    outer.value = 7;
    Version0Walk walk(v0List(1, {outer, v0Mesh(6)}, {kV0Partly}));
    walk.draw();
    ASSERT_EQ(walk.drawn(), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));
    // An inner node of the same language leaves it; one that changed it
    // leaves 0 behind.
    const std::vector<std::uint16_t> languages = {7, 7, 7, 9, 0, 0};
    for (std::size_t i = 0; i < languages.size(); ++i)
        EXPECT_EQ(walk.frame.meshes.finished[i].type.language, languages[i]) << i;
}

TEST(MapPainterVersion0Test, DamagedDataIsRejectedAndNoMeshIsLeftHalfRead) {
    // The vertex check below covers whatever was finished, so it also holds for data that fails
    // before its first mesh is done.
    for (w::Version0Damage damage : w::kVersion0Damages) {
        SCOPED_TRACE(static_cast<int>(damage));
        Version0Walk walk(w::writeBrokenVersion0Drawing(damage).bytes);
        try {
            walk.draw();
            ADD_FAILURE() << "not rejected";
        } catch (const os::IOException& e) {
            EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        }
        // What was finished is the sound first mesh; the mesh being read
        // went back to the store.
        for (const auto& m : walk.frame.meshes.finished)
            EXPECT_EQ(m.vertices, (std::vector<os::Point3>{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
        EXPECT_EQ(walk.frame.key, kV0OuterKey);
    }
}

TEST(MapPainterVersion0Test, OnlyTheAreasPassOfAFrameDrawsMeshes) {
    w::Version0Node styled = v0Mesh(2);
    styled.styleIndex = 1;
    const std::vector<std::uint8_t> bytes = w::writeVersion0Drawing(v0List(1, {v0Mesh(1), styled})).bytes;
    const struct {
        const char* what;
        std::int32_t stage;
        bool labels;
        bool store;
        std::size_t drawn;
    } cases[] = {
        {"areas", 2, false, true, 2}, {"lines", 1, false, true, 0},          {"last", 0, false, true, 0},
        {"labels", 2, true, true, 0}, {"no mesh store", 2, false, false, 0},
    };
    // The labels case keeps stage 2, so label mode alone is what stops it there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Version0Walk walk(bytes);
        walk.frame.currentStage = c.stage;
        walk.frame.labels = c.labels;
        if (!c.store) walk.frame.store = nullptr;
        EXPECT_NO_THROW(walk.draw());
        EXPECT_EQ(walk.frame.meshes.finished.size(), c.drawn);
    }
    // A store that refuses a mesh's vertices drops it quietly.
    Version0Walk refused(bytes);
    // Both meshes are tried and given back. The list read its child offsets before drawing and
    // each node seeks to its own, so leaving the first mesh half read does not disturb the second.
    refused.frame.meshes.refuseVertices = true;
    EXPECT_NO_THROW(refused.draw());
    EXPECT_TRUE(refused.frame.meshes.finished.empty());
    EXPECT_EQ(refused.frame.meshes.aborted, 2u);

    // Callers get nothing from the older walk.
    Version0Walk search(bytes);
    std::vector<std::uint32_t> found;
    MapDrawParams params;
    params.data = &search.data;
    MapDrawParams::init(params, &search.frame);
    params.visibilityMode = MapDrawParams::kTestEach;
    // A results list is enough to make the version-0 walk return before it reads a node.
    params.results = &found;
    search.painter.draw(params);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(search.frame.meshes.finished.empty());
}

}  // namespace
}  // namespace map
