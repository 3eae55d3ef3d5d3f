// Frames that meet the same 3D objects again draw them from the instances
// of the map draw state: once two frames have made the instances and the
// draw lists, a third asks nothing of the heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "base/testing/CountedAllocations.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/testing/RecordingGL.h"
#include "map/formats/PackedStyle16.h"
#include "render/gl/Batch3DSets.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {

namespace {

// Counts what it is asked to draw without allocating.
class CountingBatchRenderer final : public Batch3DRenderer {
public:
    void setupSceneState(MapRenderContext&, const std::uint32_t*) override {}
    void resetSceneState(std::int32_t) override {}
    void drawSets(const Batch3DDrawItem*, std::uint32_t count, MapRenderContext&) override {
        entries += count;
    }
    void drawSeeThrough(const Batch3DDrawItem*, std::uint32_t, MapRenderContext&) override {}
    std::uint32_t entries = 0;
};

// Draws two frames, then counts what a third allocates; the renderer
// counts only the third frame's entries.
template <typename Frame>
std::uint64_t allocationsOfThirdFrame(const Frame& frame, CountingBatchRenderer& renderer) {
    frame();
    frame();
    renderer.entries = 0;
    os::testing::CountingScope scope;
    frame();
    return scope.count();
}

TEST(MapDrawStateAllocations, AThirdFrameOfTheSameObjectsAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    graphics::RecordingGL gl;
    graphics::GLState glState(gl);
    CountingBatchRenderer renderer;
    testing::SkinDataBuilder data;
    testing::SkinnedFrame f(data);
    MapDrawStateGL state(&glState, 0, &renderer);
    map::PackedStyle16 key;
    key.set(26, 0, 0, 2);
    state.selectKey(key.value());

    Object3D object;
    object.code = 5;
    object.objectClass = 1;
    object.flags = 3 << 8;
    const auto frame = [&] {
        f.open(&state);
        for (std::uint32_t id = 1; id <= 3; ++id) {
            const os::Point3 at{static_cast<std::int32_t>(id) << 24, 1 << 24, 0};
            if (state.isDrawn(id, at)) continue;
            ASSERT_EQ(state.registerObject(id, at), 1);
            ASSERT_GE(state.beginObject(object, 4), 0);
            ASSERT_NE(state.addVertices(4), nullptr);
            ASSERT_NE(state.addIndices(6, 4, nullptr), nullptr);
            state.forgetCurrent(false);
        }
        state.drawBatches(0);
        f.close();
    };
    EXPECT_EQ(allocationsOfThirdFrame(frame, renderer), 0u);
    // The three instances were drawn, none made anew.
    EXPECT_EQ(renderer.entries, 3u);
    EXPECT_EQ(state.currentSet()->instanceCount(), 3u);
}

// Objects that are not repeated go into the set's own batches, which give
// their meshes back after every drawing: the next frame's buffers take the
// same meshes, holders and arrays, again.
TEST(MapDrawStateAllocations, ASetsOwnBatchesTakeBackTheMeshesTheyGaveBack) {
    os::testing::CountingHeapScope heap;
    graphics::RecordingGL gl;
    graphics::GLState glState(gl);
    CountingBatchRenderer renderer;
    testing::SkinDataBuilder data;
    testing::SkinnedFrame f(data);
    MapDrawStateGL state(&glState, 0, &renderer);
    map::PackedStyle16 key;
    key.set(26, 0, 0, 2);
    state.selectKey(key.value());

    const auto frame = [&] {
        f.open(&state);
        // Two styles and two kinds: three buffers, each of its own mesh.
        for (const auto& [code, kind] : {std::pair{5, 3}, std::pair{6, 3}, std::pair{5, 2}}) {
            Object3D object;
            object.code = static_cast<std::uint16_t>(code);
            object.objectClass = 1;
            object.flags = static_cast<std::uint16_t>(kind << 8);
            ASSERT_GE(state.beginObject(object, 4), 0);
            ASSERT_NE(state.addVertices(4), nullptr);
            ASSERT_NE(state.addIndices(6, 4, nullptr), nullptr);
        }
        state.drawBatches(0);
        f.close();
    };
    EXPECT_EQ(allocationsOfThirdFrame(frame, renderer), 0u);
    EXPECT_EQ(renderer.entries, 2u) << "one entry per kind";
    EXPECT_EQ(state.currentSet()->instanceCount(), 0u);
}

}  // namespace

}  // namespace render
