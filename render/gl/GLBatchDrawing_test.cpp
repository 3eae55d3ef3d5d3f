#include "render/gl/GLBatchDrawing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/GeometryBufferPool.h"
#include "base/system/Geo.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/testing/RecordingGL.h"
#include "map/formats/PackedStyle16.h"
#include "render/gl/GLES1MapRenderer.h"
#include "render/gl/GLPassState.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {

namespace {

std::uint16_t drawFullFormStyle(std::uint32_t index, std::uint32_t layer) {
    map::PackedStyle16 s;
    s.set(3, index, 0, layer);
    return s.value();
}

class BatchDrawingTest : public ::testing::Test {
protected:
    BatchDrawingTest() : frame_(data_) {}

    void open(bool tilted) {
        MapViewport view = testing::SkinnedFrame::halfView();
        if (tilted) view.setTilt(testing::SkinnedFrame::kSize, 25);
        frame_.open(nullptr, view);
        gl_.clearCalls();
    }

    // A buffer of one triangle for the key in the batch; its positions are
    // how the draw calls tell buffers apart.
    Batch3DBuffer* triangle(Batch3D& batch, const Batch3DStyleKey& key) {
        const std::int32_t index = batch.findOrAddBuffer(key, 3);
        EXPECT_GE(index, 0);
        if (index < 0) return nullptr;
        std::int32_t* v = batch.addVertices(index, 3);
        EXPECT_NE(v, nullptr);
        if (v != nullptr) std::fill(v, v + 9, 0);
        std::int32_t first = 0;
        std::uint16_t* i = batch.addIndices(index, 3, 3, &first);
        EXPECT_NE(i, nullptr);
        if (i != nullptr) {
            for (std::uint16_t k = 0; k < 3; ++k) i[k] = static_cast<std::uint16_t>(first + k);
        }
        Batch3DBuffer* buffer = batch.buffer(static_cast<std::uint32_t>(index));
        buffer->origin = frame_.ctx.perspective().eye;
        return buffer;
    }

    static Batch3DStyleKey key(std::uint16_t style, std::uint16_t flags,
                               std::uint8_t kind = Batch3DStyleKey::kAreaStyle, std::uint16_t type = 10) {
        Batch3DStyleKey k;
        k.type = type;
        k.flags = flags;
        k.style = style;
        k.kind = kind;
        return k;
    }

    // Which buffer each draw call drew, by its positions; -1 for another.
    std::vector<int> drawnBuffers(const std::vector<Batch3DBuffer*>& buffers) const {
        std::vector<int> out;
        const void* positions = nullptr;
        for (const graphics::GLCall& c : gl_.calls()) {
            if (std::string(c.name()) == "glVertexPointer") positions = c.pointer(3);
            if (std::string(c.name()) != "glDrawElements") continue;
            int which = -1;
            for (std::size_t b = 0; b < buffers.size(); ++b) {
                if (buffers[b]->vertexData() != nullptr &&
                    buffers[b]->vertexData()->positions.begin() == positions)
                    which = static_cast<int>(b);
            }
            out.push_back(which);
        }
        return out;
    }

    graphics::RecordingGL gl_;
    graphics::GLSceneContext scene_{gl_};
    testing::SkinDataBuilder data_;
    testing::SkinnedFrame frame_;
    GLES1MapRenderer renderer_{*scene_.glState()};
};

TEST_F(BatchDrawingTest, AreasByStyleWithSeeThroughBackFacesFirstAndOutlinesAfterEachRun) {
    open(true);
    Batch3D batch;
    batch.init(2, nullptr, scene_.glState());
    const std::uint16_t a = drawFullFormStyle(2, 0);
    const std::uint16_t b = drawFullFormStyle(3, 0);
    std::vector<Batch3DBuffer*> buffers = {
        triangle(batch, key(a, Batch3DStyleKey::kOutlined)),
        triangle(batch, key(b, 0)),
        triangle(batch, key(a, Batch3DStyleKey::kTransparent)),
    };
    const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 0};
    gl_.clearCalls();
    renderer_.drawSets(&item, 1, frame_.ctx);
    // The transparent buffer's back faces, then style a's run (its opaque
    // buffer, then the transparent one's front faces) and a's outline, then
    // style b.
    EXPECT_EQ(drawnBuffers(buffers), (std::vector<int>{2, 0, 2, 0, 1}));
    const std::vector<std::string> winding = gl_.trace({"glFrontFace", "glDrawElements", "glDepthMask"});
    EXPECT_EQ(winding.front(), "glFrontFace(2305)");
    EXPECT_EQ(winding[2], "glFrontFace(2304)");
    // Each run's outline pass writes no depth.
    EXPECT_EQ(gl_.count("glDepthMask"), 4u);
    // The pass bracket: blending on, then off.
    EXPECT_EQ(gl_.trace().front(), "glEnable(3042)");
    // Buffers of the kinds the see-through pass draws again keep their GL
    // buffers until then.
    for (const Batch3DBuffer* buffer : buffers) EXPECT_TRUE(buffer->hasGLBuffer());
}

TEST_F(BatchDrawingTest, ModelsTwiceInTheTiltedViewOnceFromAbove) {
    for (const bool tilted : {true, false}) {
        open(tilted);
        Batch3D batch;
        batch.init(4, nullptr, scene_.glState());
        triangle(batch, key(0, 0, Batch3DStyleKey::kModel));
        const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 1};
        gl_.clearCalls();
        renderer_.drawSets(&item, 1, frame_.ctx);
        EXPECT_EQ(gl_.count("glDrawElements"), tilted ? 2u : 1u) << tilted;
        frame_.close();
    }
}

TEST_F(BatchDrawingTest, BuffersOfTheSetsOwnBatchesGoBackAfterTheirPassAndInstancesKeepTheirs) {
    open(true);
    Batch3D own;
    Batch3D instance;
    own.init(3, nullptr, scene_.glState());
    instance.init(3, nullptr, scene_.glState());
    Batch3DBuffer* ownBuffer = triangle(own, key(0, 0));
    Batch3DBuffer* instanceBuffer = triangle(instance, key(0, 0));
    const os::Point3 at = frame_.ctx.perspective().eye;
    const Batch3DDrawItem items[2] = {{&own, &at, 0}, {&instance, &at, 1}};
    renderer_.drawSets(items, 2, frame_.ctx);
    EXPECT_EQ(gl_.count("glDrawElements"), 2u);
    EXPECT_FALSE(ownBuffer->hasGLBuffer());
    EXPECT_TRUE(instanceBuffer->hasGLBuffer());
}

TEST_F(BatchDrawingTest, AnIndexPastTheVerticesKeepsTheBufferFromGL) {
    open(true);
    Batch3D batch;
    batch.init(3, nullptr, scene_.glState());
    Batch3DBuffer* sound = triangle(batch, key(drawFullFormStyle(2, 0), 0));
    Batch3DBuffer* damaged = triangle(batch, key(drawFullFormStyle(3, 0), 0));
    damaged->vertexData()->shortTriples[2] = 3;
    BatchArrays arrays;
    EXPECT_TRUE(batchArraysOf(*sound, arrays));
    EXPECT_FALSE(batchArraysOf(*damaged, arrays));
    const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 1};
    gl_.clearCalls();
    renderer_.drawSets(&item, 1, frame_.ctx);
    EXPECT_EQ(drawnBuffers({sound, damaged}), (std::vector<int>{0}));
}

TEST_F(BatchDrawingTest, OriginsAcrossTheAntimeridianAreMovedNextToTheView) {
    // A view just west of the antimeridian, its clip rectangle across it.
    MapViewport view = testing::SkinnedFrame::halfView();
    view.setCenter(nullptr, os::Point{os::geo::degreesToUnits(180) - 200, view.center.y});
    view.setTilt(testing::SkinnedFrame::kSize, 25);
    frame_.open(nullptr, view);
    ASSERT_GT(frame_.ctx.clipRect().x1, os::geo::degreesToUnits(180));
    std::vector<std::vector<std::int32_t>> loaded;
    gl_.onCall("glLoadMatrixx", [&loaded](const graphics::GLCall& c) {
        const auto* m = static_cast<const std::int32_t*>(c.pointer(0));
        loaded.emplace_back(m, m + 16);
        return 0;
    });
    BatchPass pass(renderer_, frame_.ctx, 3, false, false);
    // The same place, once given east of the antimeridian (a turn less).
    const os::Point3 east{view.center.x + 400, view.center.y, 0};
    const os::Point3 wrapped{static_cast<std::int32_t>(static_cast<std::uint32_t>(east.x) + 0x80000000u),
                             east.y, 0};
    ASSERT_LT(wrapped.x, 0);
    pass.setOrigin(east, BatchPass::Origin::kUntextured);
    pass.resetOrigin();
    pass.setOrigin(wrapped, BatchPass::Origin::kUntextured);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[2], loaded[0]);
    EXPECT_NE(loaded[1], loaded[0]);
}

TEST_F(BatchDrawingTest, SeeThroughPassDrawsOnlyRoutesBehindWhatIsThereWithoutDepthWrites) {
    open(true);
    Batch3D batch;
    batch.init(2, nullptr, scene_.glState());
    std::vector<Batch3DBuffer*> buffers = {triangle(batch, key(drawFullFormStyle(2, 0), 0)),
                                           triangle(batch, key(drawFullFormStyle(7, 0), 0)),
                                           triangle(batch, key(drawFullFormStyle(9, 0), 0))};
    const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 0};
    gl_.clearCalls();
    renderer_.drawSeeThrough(&item, 1, frame_.ctx);
    EXPECT_EQ(drawnBuffers(buffers), (std::vector<int>{1, 2}));
    const std::vector<std::string> trace = gl_.trace();
    EXPECT_THAT(std::vector<std::string>(trace.begin(), trace.begin() + 6),
                ::testing::ElementsAre("glDepthMask(0)", "glMatrixMode(5889)", "glPushMatrix()",
                                       "glLoadMatrixx(ptr)", "glEnable(3042)", "glDepthFunc(516)"));
    EXPECT_THAT(std::vector<std::string>(trace.end() - 3, trace.end()),
                ::testing::ElementsAre("glMatrixMode(5889)", "glPopMatrix()", "glDepthMask(1)"));
}

}  // namespace

}  // namespace render
