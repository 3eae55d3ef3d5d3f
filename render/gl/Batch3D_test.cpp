#include "render/gl/Batch3D.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/memory/GeometryBufferPool.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/Mesh.h"
#include "graphics/testing/RecordingGL.h"

namespace render {

namespace {

// Kind, transform and extra keep their defaults, so keys made here differ in type, flags and style
// alone.
Batch3DStyleKey batchStyleKey(std::uint16_t type, std::uint16_t flags = 0, std::uint16_t style = 0x1B) {
    Batch3DStyleKey key;
    key.type = type;
    key.flags = flags;
    key.style = style;
    return key;
}

class Batch3DTest : public ::testing::Test {
protected:
    // The order of these members matters: state_ is built on gl_, and batch_, declared last, is
    // destroyed while both still exist.
    graphics::RecordingGL gl_;
    graphics::GLState state_{gl_};
    Batch3D batch_;

    // The draw state is null, so these tests depend on the GL state alone.
    void SetUp() override { batch_.init(2, nullptr, &state_); }
};

// The format is a sum: 1 for indices when flag bit 1 is clear, 2 for normals, 4 for texture
// coordinates, 8 for colours. Flags 0x003A set bit 1 and all three others, giving 2 + 4 + 8 = 14.
TEST(Batch3DBuffer, VertexFormatFollowsTheFlagBits) {
    struct Case {
        std::uint16_t flags;
        std::uint32_t format;
    };
    const Case cases[] = {
        {0x0000, 1},   // indices unless flags bit 1
        {0x0002, 0},   // no indices
        {0x0008, 3},   // normals
        {0x0010, 5},   // texture coordinates
        {0x0020, 9},   // colours
        {0x003A, 14},  // everything but indices
        {0xFFC5, 1},   // the other bits choose nothing
    };
    for (const Case& c : cases) {
        const Batch3DBuffer buffer(batchStyleKey(1, c.flags));
        EXPECT_EQ(buffer.vertexFormat(), c.format) << std::hex << c.flags;
    }
    // The format names the pool's arrays.
    EXPECT_EQ(Batch3DBuffer::kFormatIndices, os::GeometryBuffer::kShortTriples);
    EXPECT_EQ(Batch3DBuffer::kFormatNormals, os::GeometryBuffer::kByteTriples);
    EXPECT_EQ(Batch3DBuffer::kFormatTexCoords, os::GeometryBuffer::kWordPairs);
    EXPECT_EQ(Batch3DBuffer::kFormatColours, os::GeometryBuffer::kWords);
}

TEST(Batch3DBuffer, AKeylessBufferIsAnAreaStyleBuffer) {
    const Batch3DStyleKey key;
    EXPECT_EQ(key.kind, Batch3DStyleKey::kAreaStyle);
    // The fields are joined with OR, so the result is 0 only if every one of them is 0.
    EXPECT_EQ(key.type | key.flags | key.transform | key.style | key.extra, 0);
}

TEST_F(Batch3DTest, AStyleKeyKeepsItsBufferUntilItIsFull) {
    const std::int32_t first = batch_.findOrAddBuffer(batchStyleKey(7), 100);
    ASSERT_EQ(first, 0);
    ASSERT_NE(batch_.addVertices(first, 100), nullptr);
    // Finding a buffer adds nothing to it: it holds 100 vertices before and after this call, and
    // the limits below count on that.
    EXPECT_EQ(batch_.findOrAddBuffer(batchStyleKey(7), 100), first);
    // Another type, other flags or another style each get their own.
    EXPECT_EQ(batch_.findOrAddBuffer(batchStyleKey(8), 1), 1);
    EXPECT_EQ(batch_.findOrAddBuffer(batchStyleKey(7, 0x08), 1), 2);
    EXPECT_EQ(batch_.findOrAddBuffer(batchStyleKey(7, 0, 0x9B), 1), 3);
    // Exactly full still fits; one more vertex makes a new buffer, which
    // notes that it passed a matching one.
    EXPECT_EQ(batch_.findOrAddBuffer(batchStyleKey(7), Batch3DBuffer::kMaxVertices - 100), first);
    EXPECT_EQ(batch_.buffer(0)->reusedFlag, 0);
    // 100 held plus kMaxVertices - 99 is one over the limit. Buffers 0 to 3 exist by now, so the
    // new one gets index 4.
    const std::int32_t second = batch_.findOrAddBuffer(batchStyleKey(7), Batch3DBuffer::kMaxVertices - 99);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(batch_.buffer(4)->reusedFlag, 1);
    // The scan runs from the last buffer back: the new one is found first.
    EXPECT_EQ(batch_.findOrAddBuffer(batchStyleKey(7), 1), second);
}

TEST_F(Batch3DTest, ABufferWhoseStorageWentIntoGLIsNeverReused) {
    const std::int32_t index = batch_.findOrAddBuffer(batchStyleKey(3, Batch3DStyleKey::kBufferObject), 3);
    ASSERT_GE(index, 0);
    ASSERT_NE(batch_.addVertices(index, 3), nullptr);
    ASSERT_NE(batch_.addIndices(index, 3, 3, nullptr), nullptr);
    Batch3DBuffer* buffer = batch_.buffer(static_cast<std::uint32_t>(index));
    // Uploading gives the storage away, after which vertexData is null and nothing more can be
    // added. The key still matches, but the next request must get a new buffer, which carries the
    // reused mark.
    buffer->mesh()->upload();
    ASSERT_EQ(buffer->vertexData(), nullptr);
    EXPECT_EQ(batch_.addVertices(index, 1), nullptr);
    EXPECT_EQ(batch_.findOrAddBuffer(batchStyleKey(3, Batch3DStyleKey::kBufferObject), 3), index + 1);
    EXPECT_EQ(batch_.buffer(static_cast<std::uint32_t>(index + 1))->reusedFlag, 1);
}

TEST_F(Batch3DTest, ArraysGrowAndShrinkByTheirElementsPerVertex) {
    // Flags 0x38 ask for normals, texture coordinates and colours; indices come too because bit 1
    // is clear.
    const std::int32_t index = batch_.findOrAddBuffer(batchStyleKey(5, 0x38), 4);
    ASSERT_EQ(index, 0);
    Batch3DBuffer& buffer = *batch_.buffer(0);
    std::int32_t* v = batch_.addVertices(index, 4);
    ASSERT_NE(v, nullptr);
    // Distinct numbers let the last loop of the test see whether later calls disturbed the first
    // item's coordinates.
    for (std::int32_t i = 0; i < 12; ++i) v[i] = i;
    ASSERT_NE(batch_.addNormals(index, 4), nullptr);
    ASSERT_NE(batch_.addColours(index, 4), nullptr);
    ASSERT_NE(batch_.addTexCoords(index, 4), nullptr);
    std::int32_t firstVertex = -1;
    ASSERT_NE(batch_.addIndices(index, 6, 4, &firstVertex), nullptr);
    // The item's vertices were added before its indices: it counts from 0.
    EXPECT_EQ(firstVertex, 0);
    const os::GeometryBuffer& data = *buffer.vertexData();
    EXPECT_EQ(buffer.count(), 4);
    // Per vertex there are 3 positions, 3 normal bytes, 1 colour word and 2 texture words, so 4
    // vertices give 12, 12, 4 and 8.
    EXPECT_EQ(data.positions.size(), 12u);
    EXPECT_EQ(data.byteTriples.size(), 12u);
    EXPECT_EQ(data.words.size(), 4u);
    EXPECT_EQ(data.wordPairs.size(), 8u);
    EXPECT_EQ(buffer.indexCount(), 6);
    EXPECT_EQ(buffer.primitiveCount(false), 2);

    // A second item counts from the vertices held before it.
    ASSERT_NE(batch_.addVertices(index, 3), nullptr);
    // The third argument is the item's vertex count, and the first vertex is the count held minus
    // it: 7 - 3 = 4. Adding indices before their vertices would give a wrong base.
    ASSERT_NE(batch_.addIndices(index, 3, 3, &firstVertex), nullptr);
    EXPECT_EQ(firstVertex, 4);
    std::int32_t* last = batch_.lastVertices(index, 2);
    ASSERT_NE(last, nullptr);
    // The last 2 of 7 vertices start at vertex 5, which is element 15 at three per vertex.
    EXPECT_EQ(last, buffer.vertexData()->positions.data() + 15);

    batch_.removeIndices(index, 3);
    batch_.removeVertices(index, 3);
    // Each array shrinks by itself. The second item added no normals, colours or texture
    // coordinates, so these go from 4 vertices' worth to 3 while the vertex count stays at 4.
    batch_.removeNormals(index, 1);
    batch_.removeColours(index, 1);
    batch_.removeTexCoords(index, 1);
    EXPECT_EQ(buffer.count(), 4);
    EXPECT_EQ(buffer.indexCount(), 6);
    EXPECT_EQ(buffer.vertexData()->byteTriples.size(), 9u);
    EXPECT_EQ(buffer.vertexData()->words.size(), 3u);
    EXPECT_EQ(buffer.vertexData()->wordPairs.size(), 6u);
    // Shrinking past the start empties, never wraps.
    batch_.removeVertices(index, 1000);
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_EQ(buffer.vertexData()->positions.size(), 0u);
    for (std::int32_t i = 1; i < 12; ++i) EXPECT_EQ(v[i - 1] + 1, v[i]);
}

TEST_F(Batch3DTest, RefusedRequestsChangeNothing) {
    const std::int32_t index = batch_.findOrAddBuffer(batchStyleKey(5), 10);
    ASSERT_EQ(index, 0);
    ASSERT_NE(batch_.addVertices(index, 10), nullptr);
    struct Case {
        const char* what;
        std::int32_t index;
        std::int32_t n;
    };
    // A count of zero is refused like a negative one. In the last row 10 held plus kMaxVertices -
    // 9 comes to one over the limit.
    const Case cases[] = {
        {"index below", -1, 1},
        {"index past", 1, 1},
        {"no elements", 0, 0},
        {"negative", 0, -5},
        {"past 16-bit indices", 0, Batch3DBuffer::kMaxVertices - 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batch_.addVertices(c.index, c.n), nullptr) << c.what;
        EXPECT_EQ(batch_.lastVertices(c.index, c.n), nullptr) << c.what;
    }
    // Asking for the last 11 of 10 vertices is refused rather than cut short, and so is reading
    // from an array that was never filled.
    EXPECT_EQ(batch_.lastVertices(index, 11), nullptr);
    EXPECT_EQ(batch_.lastTexCoords(index, 1), nullptr);
    EXPECT_EQ(batch_.buffer(0)->count(), 10);
    // A batch without GL state makes no buffers.
    Batch3D bare;
    bare.init(0, nullptr, nullptr);
    EXPECT_EQ(bare.findOrAddBuffer(batchStyleKey(5), 1), -1);
    EXPECT_EQ(bare.bufferCount(), 0u);
}

TEST_F(Batch3DTest, AReleasedBufferKeepsItsPlaceAndTakesANewGLBuffer) {
    const std::int32_t index = batch_.findOrAddBuffer(batchStyleKey(9), 3);
    ASSERT_NE(batch_.addVertices(index, 3), nullptr);
    EXPECT_TRUE(batch_.hasItems());
    // Releasing empties the buffer but keeps its slot, so indices held elsewhere still point at
    // the same buffer. Adding fails until findOrAddBuffer has given it a new GL buffer.
    batch_.buffer(0)->releaseGLBuffer();
    EXPECT_FALSE(batch_.buffer(0)->hasGLBuffer());
    EXPECT_EQ(batch_.buffer(0)->count(), 0);
    EXPECT_FALSE(batch_.hasItems());
    EXPECT_EQ(batch_.addVertices(index, 1), nullptr);
    EXPECT_EQ(batch_.findOrAddBuffer(batchStyleKey(9), 3), index);
    EXPECT_TRUE(batch_.buffer(0)->hasGLBuffer());
    EXPECT_EQ(batch_.bufferCount(), 1u);
    EXPECT_NE(batch_.addVertices(index, 3), nullptr);
    batch_.clear();
    EXPECT_EQ(batch_.bufferCount(), 0u);
}

TEST_F(Batch3DTest, ATexturedBufferThatLosesItsTextureDrawsWithoutCoordinates) {
    Batch3DBuffer buffer(batchStyleKey(1, Batch3DStyleKey::kTextured));
    EXPECT_TRUE(buffer.textured());
    EXPECT_EQ(buffer.vertexFormat(), 5u);
    // Clearing the mark takes the 4 for texture coordinates out of the format, 5 becoming 1, so
    // format and flags stay in step.
    buffer.clearTextured();
    EXPECT_FALSE(buffer.textured());
    EXPECT_EQ(buffer.vertexFormat(), 1u);
}

}  // namespace

}  // namespace render
