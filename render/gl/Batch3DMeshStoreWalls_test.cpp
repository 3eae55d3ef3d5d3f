#include <gtest/gtest.h>

#include <cstdint>

#include "base/memory/GeometryBufferPool.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/testing/RecordingGL.h"
#include "map/formats/MapMeshStore.h"
#include "map/formats/PackedStyle16.h"
#include "render/gl/Batch3DMeshStore.h"
#include "render/gl/Batch3DSets.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/gl/WallBuilder.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {

namespace {

// A frame over the draw state, its decoders' mesh store, and a raised
// square put through it as the decoders do.
class Batch3DMeshStoreWalls : public ::testing::Test {
protected:
    Batch3DMeshStoreWalls() {
        map::PackedStyle16 key;
        key.set(26, 0, 0, 2);
        state.selectKey(key.value());
        frame.open(&state);
        eye = frame.ctx.cameraPosition();
    }
    ~Batch3DMeshStoreWalls() override { frame.close(); }

    // A square of three storeys of 100 at the offset from the eye, its roof
    // lifted through the store's array after the walls, as the decoders do.
    void drawRaisedSquare(std::int32_t offset, std::uint16_t flags = 0) {
        map::MapMeshStore& store = *state.meshStore();
        map::MeshTypeRecord type;
        type.code = 5;
        type.flags = flags;
        type.objectClass = 1;
        type.height = 3;
        ASSERT_TRUE(store.begin(type));
        os::Point3* v = store.vertices(4);
        ASSERT_NE(v, nullptr);
        const os::Point3 square[4] = {{0, 0, 0}, {400, 0, 0}, {400, 400, 0}, {0, 400, 0}};
        for (int i = 0; i < 4; ++i)
            v[i] = os::Point3{eye.x + offset + square[i].x, eye.y + offset + square[i].y, 0};
        std::uint16_t* idx = store.indices(6);
        ASSERT_NE(idx, nullptr);
        const std::uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) idx[i] = triangles[i];
        store.buildExtrusion(v, 4, idx, 6, 100, 0x10000);
        for (int i = 0; i < 4; ++i) v[i].z += 300;
        store.finish(6);
    }

    // The wall buffer's vertices hold the ground and top heights given and
    // the square's far corner.
    static void expectWalls(const Batch3D& walls, std::int32_t ground, std::int32_t top, os::Point corner) {
        ASSERT_EQ(walls.bufferCount(), 1u);
        const Batch3DBuffer& buffer = *walls.buffer(0);
        EXPECT_EQ(buffer.flags() >> 8, kWallBatchKind);
        EXPECT_EQ(buffer.count(), 16);
        EXPECT_EQ(buffer.indexCount(), 24);
        const os::GeometryBuffer& d = *buffer.vertexData();
        bool found = false;
        for (std::uint32_t i = 0; i < 16; ++i) {
            EXPECT_TRUE(d.positions[3 * i + 2] == ground || d.positions[3 * i + 2] == top) << i;
            found |= d.positions[3 * i] == corner.x && d.positions[3 * i + 1] == corner.y;
        }
        EXPECT_TRUE(found);
    }

    graphics::RecordingGL gl;
    graphics::GLState glState{gl};
    testing::SkinDataBuilder data;
    testing::SkinnedFrame frame{data};
    MapDrawStateGL state{&glState, 0, nullptr};
    os::Point3 eye;
};

TEST_F(Batch3DMeshStoreWalls, RaisedMeshGetsItsWallsBesideItDrawnFromTheEye) {
    EXPECT_EQ(state.meshStore()->flags() >> 8, map::MapMeshStore::kGeneratedWalls);
    drawRaisedSquare(0);
    // Relative to the eye, as the roof is.
    expectWalls(state.currentSet()->batch(kWallBatchKind), -eye.z, 300 - eye.z, os::Point{400, 400});
    // The roof's own buffer is untouched by the walls.
    EXPECT_EQ(state.currentSet()->batch(0).buffer(0)->count(), 4);
}

TEST_F(Batch3DMeshStoreWalls, RoofOfTheWallsOwnStyleSharesTheirBufferAndKeepsItsPlace) {
    // Lit triangles of the walls' kind with normals: the walls' style key.
    drawRaisedSquare(0, 0x0308);
    const Batch3D& batch = state.currentSet()->batch(kWallBatchKind);
    ASSERT_EQ(batch.bufferCount(), 1u);
    const Batch3DBuffer& buffer = *batch.buffer(0);
    ASSERT_EQ(buffer.count(), 4 + 16);
    ASSERT_EQ(buffer.indexCount(), 6 + 24);
    const os::GeometryBuffer& d = *buffer.vertexData();
    // The roof first, relative to the eye, lifted to the walls' top.
    const os::Point3 roof[4] = {{0, 0, 0}, {400, 0, 0}, {400, 400, 0}, {0, 400, 0}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.positions[3 * i], roof[i].x) << i;
        EXPECT_EQ(d.positions[3 * i + 1], roof[i].y) << i;
        EXPECT_EQ(d.positions[3 * i + 2], 300 - eye.z) << i;
    }
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_LT(d.shortTriples[i], 4u) << i;
    // The walls after it, from the eye too, each index on a wall vertex.
    bool corner = false;
    for (std::uint32_t i = 4; i < 20; ++i) {
        EXPECT_TRUE(d.positions[3 * i + 2] == -eye.z || d.positions[3 * i + 2] == 300 - eye.z) << i;
        corner |= d.positions[3 * i] == 400 && d.positions[3 * i + 1] == 400;
    }
    EXPECT_TRUE(corner);
    for (std::uint32_t i = 6; i < 30; ++i) EXPECT_GE(d.shortTriples[i], 4u) << i;
}

TEST_F(Batch3DMeshStoreWalls, RepeatedObjectsWallsGoIntoItsInstanceDrawnFromThere) {
    const os::Point3 at{eye.x + 1000, eye.y + 1000, 0};
    ASSERT_TRUE(state.addInstance(7, 8, at, 0));
    const os::Point3 position = state.currentSet()->currentInstance->position();
    drawRaisedSquare(1000);
    Batch3DInstance& instance = *state.currentSet()->currentInstance;
    expectWalls(instance.batch(kWallBatchKind), -position.z, 300 - position.z,
                os::Point{eye.x + 1400 - position.x, eye.y + 1400 - position.y});
    EXPECT_EQ(state.currentSet()->batch(kWallBatchKind).bufferCount(), 0u);
}

}  // namespace

}  // namespace render
