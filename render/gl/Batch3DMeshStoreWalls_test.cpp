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

TEST(Batch3DMeshStoreWalls, RaisedMeshGetsItsWallsBesideItDrawnFromTheEye) {
    graphics::RecordingGL gl;
    graphics::GLState glState{gl};
    testing::SkinDataBuilder data;
    testing::SkinnedFrame frame{data};
    MapDrawStateGL state{&glState, 0, nullptr};
    map::PackedStyle16 key;
    key.set(26, 0, 0, 2);
    state.selectKey(key.value());
    frame.open(&state);
    map::MapMeshStore& store = *state.meshStore();
    EXPECT_EQ(store.flags() >> 8, map::MapMeshStore::kGeneratedWalls);

    const os::Point3 eye = frame.ctx.cameraPosition();
    map::MeshTypeRecord type;
    type.code = 5;
    type.objectClass = 1;
    type.height = 3;
    ASSERT_TRUE(store.begin(type));
    os::Point3* v = store.vertices(4);
    ASSERT_NE(v, nullptr);
    const os::Point3 square[4] = {{0, 0, 0}, {400, 0, 0}, {400, 400, 0}, {0, 400, 0}};
    for (int i = 0; i < 4; ++i) v[i] = os::Point3{eye.x + square[i].x, eye.y + square[i].y, 0};
    std::uint16_t* idx = store.indices(6);
    ASSERT_NE(idx, nullptr);
    const std::uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) idx[i] = triangles[i];
    store.buildExtrusion(v, 4, idx, 6, 100, 0x10000);
    store.finish(6);

    Batch3D& walls = state.currentSet()->batch(kWallBatchKind);
    ASSERT_EQ(walls.bufferCount(), 1u);
    const Batch3DBuffer& buffer = *walls.buffer(0);
    EXPECT_EQ(buffer.flags() >> 8, kWallBatchKind);
    EXPECT_EQ(buffer.count(), 16);
    EXPECT_EQ(buffer.indexCount(), 24);
    // Relative to the eye, as the roof is: the first wall's top at three
    // storeys of 100 above the ground.
    const os::GeometryBuffer& d = *buffer.vertexData();
    bool found = false;
    for (std::uint32_t i = 0; i < 16; ++i) {
        const os::Point3 p{d.positions[3 * i], d.positions[3 * i + 1], d.positions[3 * i + 2]};
        EXPECT_TRUE(p.z == -eye.z || p.z == 300 - eye.z) << i;
        found |= p.x == 400 && p.y == 400;
    }
    EXPECT_TRUE(found);
    // The roof's own buffer is untouched by the walls.
    EXPECT_EQ(state.currentSet()->batch(0).buffer(0)->count(), 4);
    frame.close();
}

}  // namespace

}  // namespace render
