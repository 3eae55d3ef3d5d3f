/*
 * Checks how meshes send geometry to OpenGL ES by running them against a recording GL and
 * comparing the calls it logged. makeData fills the arrays, the pool taken from GLState wraps them
 * in a mesh, and the tests then upload, draw and destroy it, looking at the trace, the buffers
 * registered in the state and the arrays returned to the pool. A buffer-object mesh must be
 * uploaded before it draws, while a client-array mesh draws straight from memory. Recorded calls
 * accumulate, so a test clears them before a step it wants to see alone.
 */
#include "graphics/display/gl/Mesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/display/gl/GLState.h"
#include "graphics/testing/RecordingGL.h"

namespace graphics {
namespace {

using ::testing::ElementsAre;

// Tests name the fields they need with designated initializers, which must follow the declaration
// order; fields left out keep their defaults, so a mesh has only the arrays it asks for.
struct Arrays {
    // Filled by position: all(3, 6) becomes {3, true, true, true, 6}, so reordering the fields
    // means changing this line too.
    static Arrays all(std::uint32_t vertices, std::uint32_t indices) {
        return {vertices, true, true, true, indices};
    }

    std::uint32_t vertices = 0;
    bool colours = false;
    bool normals = false;
    bool texCoords = false;
    std::uint32_t indices = 0;
};

// The result is a raw pointer that the tests hand on to createMesh, after which the mesh and its
// pool look after it. Asking for indices requires at least one vertex, because the index values
// are taken modulo the vertex count.
VertexData* makeData(const Arrays& a) {
    auto* data = new VertexData;
    for (std::uint32_t i = 0; i < 3 * a.vertices; ++i) {
        // Coordinates are 16.16 fixed point, so component i has the value i: the second one is
        // 0x10000, which is 1.0.
        data->positions.pushBack(std::int32_t(i) << 16);
        // Runs once per component, giving three bytes a vertex: 3 vertices make the 9 bytes of
        // normals seen in the upload trace.
        if (a.normals) data->byteTriples.pushBack(127);
    }
    for (std::uint32_t i = 0; i < a.vertices; ++i) {
        if (a.colours) data->words.pushBack(0xFF0000FFu);
        // Two 16.16 values a vertex, 0.5 and 0.25. At four bytes each, 3 vertices take 24 bytes.
        if (a.texCoords) data->wordPairs.pushBack(0x8000);
        if (a.texCoords) data->wordPairs.pushBack(0x4000);
    }
    // Indices wrap around the vertices, so 6 indices over 3 vertices read 0, 1, 2, 0, 1, 2 and
    // stay in range however many are asked for.
    for (std::uint32_t i = 0; i < a.indices; ++i)
        data->shortTriples.pushBack(static_cast<std::uint16_t>(i % a.vertices));
    return data;
}

// The pointer argument (as an offset into the bound buffer) of every call of
// the named function.
std::vector<std::intptr_t> offsets(const RecordingGL& gl, const char* name, std::size_t arg) {
    std::vector<std::intptr_t> out;
    for (const GLCall& call : gl.calls()) {
        if (std::strcmp(call.name(), name) == 0)
            out.push_back(reinterpret_cast<std::intptr_t>(call.pointer(arg)));
    }
    return out;
}

// Like offsets, but keeps the arguments as addresses, for comparing with the arrays in memory when
// the pointer is a real one.
std::vector<const void*> pointers(const RecordingGL& gl, const char* name, std::size_t arg) {
    std::vector<const void*> out;
    for (const GLCall& call : gl.calls()) {
        if (std::strcmp(call.name(), name) == 0) out.push_back(call.pointer(arg));
    }
    return out;
}

// The order of the members matters: state is built on gl, and being declared after it is also
// destroyed before it, so gl outlives everything that may still call it.
class MeshTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use pool without
    // checking it again.
    void SetUp() override {
        pool = state.meshPool();
        ASSERT_NE(pool, nullptr);
    }
    // Sums over the size classes, so a test can count the arrays given back without knowing which
    // class their capacity put them in.
    std::uint32_t pooledTotal() {
        std::uint32_t total = 0;
        for (std::uint32_t c = 0; c < os::GeometryBufferPool::kClassCount; ++c) total += pool->pooledCount(c);
        return total;
    }

    RecordingGL gl;
    GLState state{gl};
    MeshPool* pool = nullptr;
};

TEST_F(MeshTest, BufferObjectMeshOfPositionsAndColoursUploadsOneBufferAndDrawsArrays) {
    // 4 vertices give 48 bytes of positions and 16 of colours, the 64 bytes the buffer is created
    // with.
    VertexData* data = makeData({.vertices = 4, .colours = true});
    // The addresses are taken before the upload because the mesh lets go of its data there;
    // afterwards they are only compared, not read.
    const void* positions = data->positions.data();
    const void* colours = data->words.data();
    Mesh* mesh = pool->createMesh(false, false, data);
    ASSERT_NE(mesh, nullptr);

    mesh->upload();
    EXPECT_THAT(gl.trace(),
                ElementsAre("glGenBuffers(1, ptr)", "glBindBuffer(34962, 1)",
                            "glBufferData(34962, 64, null, 35044)", "glBufferSubData(34962, 0, 48, ptr)",
                            "glBufferSubData(34962, 48, 16, ptr)", "glBindBuffer(34962, 0)"));
    // The source addresses are those of the arrays themselves, so the upload makes no intermediate
    // copy.
    EXPECT_THAT(pointers(gl, "glBufferSubData", 3), ElementsAre(positions, colours));
    auto* buffers = dynamic_cast<BufferObjectMesh*>(mesh);
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->vertexBuffer(), 1u);
    EXPECT_EQ(buffers->indexBuffer(), 0u);
    EXPECT_EQ(state.bufferCount(), 1u);
    // The arrays went back to the pool; a second upload has nothing to do.
    EXPECT_EQ(mesh->vertexData(), nullptr);
    EXPECT_EQ(pooledTotal(), 1u);
    gl.clearCalls();
    mesh->upload();
    EXPECT_TRUE(gl.calls().empty());

    // draw returns the number of whole triangles: 4 vertices make 4 / 3 = 1, though all 4 are
    // passed to glDrawArrays.
    EXPECT_EQ(mesh->draw(), 1);
    EXPECT_THAT(gl.trace(),
                ElementsAre("glBindBuffer(34962, 1)", "glEnableClientState(32886)",
                            "glColorPointer(4, 5121, 0, ptr)", "glVertexPointer(3, 5132, 0, null)",
                            "glDrawArrays(4, 0, 4)", "glDisableClientState(32886)", "glBindBuffer(34962, 0)",
                            "glBindBuffer(34963, 0)"));
    // The trace shows a non-null pointer only as "ptr", so the offset is checked apart: the
    // colours start at byte 48, right behind the positions.
    EXPECT_THAT(offsets(gl, "glColorPointer", 3), ElementsAre(48));
    pool->destroyMesh(mesh);
}

TEST_F(MeshTest, BufferObjectMeshWithEveryArrayLaysThemOutAndDrawsElements) {
    // The four vertex arrays add up to 36 + 24 + 12 + 9 = 81 bytes in one buffer. The 6 indices,
    // two bytes each, go to a second buffer of 12 bytes.
    Mesh* mesh = pool->createMesh(false, false, makeData(Arrays::all(3, 6)));
    ASSERT_NE(mesh, nullptr);
    mesh->upload();
    // Positions 36, texture coordinates 24, colours 12, normals 9 bytes.
    EXPECT_THAT(gl.trace(),
                ElementsAre("glGenBuffers(1, ptr)", "glBindBuffer(34962, 1)",
                            "glBufferData(34962, 81, null, 35044)", "glBufferSubData(34962, 0, 36, ptr)",
                            "glBufferSubData(34962, 36, 24, ptr)", "glBufferSubData(34962, 60, 12, ptr)",
                            "glBufferSubData(34962, 72, 9, ptr)", "glGenBuffers(1, ptr)",
                            "glBindBuffer(34963, 2)", "glBufferData(34963, 12, ptr, 35044)",
                            "glBindBuffer(34963, 0)", "glBindBuffer(34962, 0)"));
    auto* buffers = dynamic_cast<BufferObjectMesh*>(mesh);
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->indexBuffer(), 2u);
    EXPECT_EQ(buffers->indexCount(), 6);
    EXPECT_EQ(state.bufferCount(), 2u);

    gl.clearCalls();
    // With indices the count comes from them and not from the vertices: 6 / 3 = 2 triangles.
    EXPECT_EQ(mesh->draw(), 2);
    EXPECT_THAT(gl.trace(),
                ElementsAre("glBindBuffer(34962, 1)", "glBindBuffer(34963, 2)", "glEnableClientState(32888)",
                            "glTexCoordPointer(2, 5132, 0, ptr)", "glEnableClientState(32886)",
                            "glColorPointer(4, 5121, 0, ptr)", "glEnableClientState(32885)",
                            "glNormalPointer(5120, 0, ptr)", "glVertexPointer(3, 5132, 0, null)",
                            "glDrawElements(4, 6, 5123, null)", "glDisableClientState(32885)",
                            "glDisableClientState(32888)", "glDisableClientState(32886)",
                            "glBindBuffer(34962, 0)", "glBindBuffer(34963, 0)"));
    // Each offset is the sum of the sizes before it: 36, then 36 + 24 = 60, then 60 + 12 = 72.
    // With the three-byte normals last, the offsets of the wider arrays stay multiples of four.
    EXPECT_THAT(offsets(gl, "glTexCoordPointer", 3), ElementsAre(36));
    EXPECT_THAT(offsets(gl, "glColorPointer", 3), ElementsAre(60));
    EXPECT_THAT(offsets(gl, "glNormalPointer", 2), ElementsAre(72));

    // Without texture coordinates the colours and normals are still read
    // where they were uploaded.
    mesh->dropTexCoords();
    gl.clearCalls();
    EXPECT_EQ(mesh->draw(), 2);
    EXPECT_EQ(gl.count("glTexCoordPointer"), 0u);
    EXPECT_THAT(gl.trace({"glEnableClientState", "glDisableClientState"}),
                ElementsAre("glEnableClientState(32886)", "glEnableClientState(32885)",
                            "glDisableClientState(32885)", "glDisableClientState(32886)"));
    // Dropping the coordinates does not repack the buffer. Their 24 bytes stay unused at offset
    // 36, and offsets worked out again from the remaining arrays would read the wrong data.
    EXPECT_THAT(offsets(gl, "glColorPointer", 3), ElementsAre(60));
    EXPECT_THAT(offsets(gl, "glNormalPointer", 2), ElementsAre(72));
    pool->destroyMesh(mesh);
}

TEST_F(MeshTest, ClientArrayMeshDrawsFromItsArraysInMemory) {
    VertexData* data = makeData(Arrays::all(3, 6));
    // The second argument chooses client arrays, the first would choose lines.
    Mesh* mesh = pool->createMesh(false, true, data);
    ASSERT_NE(dynamic_cast<ClientArrayMesh*>(mesh), nullptr);
    mesh->upload();
    // There is nothing to copy into GL, and the mesh must hold on to its data after upload because
    // every draw reads it.
    EXPECT_TRUE(gl.calls().empty());
    EXPECT_EQ(mesh->vertexData(), data);

    EXPECT_EQ(mesh->draw(), 2);
    // The arrays are enabled in another order than for buffer objects, normals first, and no
    // buffer is bound or unbound.
    EXPECT_THAT(gl.trace(), ElementsAre("glEnableClientState(32885)", "glNormalPointer(5120, 0, ptr)",
                                        "glEnableClientState(32888)", "glTexCoordPointer(2, 5132, 0, ptr)",
                                        "glEnableClientState(32886)", "glColorPointer(4, 5121, 0, ptr)",
                                        "glVertexPointer(3, 5132, 0, ptr)", "glDrawElements(4, 6, 5123, ptr)",
                                        "glDisableClientState(32885)", "glDisableClientState(32888)",
                                        "glDisableClientState(32886)"));
    // Without a bound buffer the pointer arguments are memory addresses, so each must be the start
    // of the matching array.
    EXPECT_THAT(pointers(gl, "glNormalPointer", 2),
                ElementsAre(static_cast<const void*>(data->byteTriples.data())));
    EXPECT_THAT(pointers(gl, "glTexCoordPointer", 3),
                ElementsAre(static_cast<const void*>(data->wordPairs.data())));
    EXPECT_THAT(pointers(gl, "glColorPointer", 3), ElementsAre(static_cast<const void*>(data->words.data())));
    EXPECT_THAT(pointers(gl, "glVertexPointer", 3),
                ElementsAre(static_cast<const void*>(data->positions.data())));
    EXPECT_THAT(pointers(gl, "glDrawElements", 3),
                ElementsAre(static_cast<const void*>(data->shortTriples.data())));

    mesh->dropTexCoords();
    // Here the array itself is emptied; data can still be read because the mesh has not given it
    // back yet.
    EXPECT_TRUE(data->wordPairs.isEmpty());
    gl.clearCalls();
    EXPECT_EQ(mesh->draw(), 2);
    EXPECT_EQ(gl.count("glTexCoordPointer"), 0u);
    EXPECT_THAT(gl.trace({"glEnableClientState"}),
                ElementsAre("glEnableClientState(32885)", "glEnableClientState(32886)"));

    // Destroying gives the arrays back to the pool.
    pool->destroyMesh(mesh);
    EXPECT_EQ(pooledTotal(), 1u);
    // A null mesh is accepted, so callers need not test the result of a failed creation before
    // destroying it.
    pool->destroyMesh(nullptr);
}

TEST_F(MeshTest, MeshesWithoutNormalsNeverEnableTheNormalArray) {
    // Both kinds run through the same checks because each has its own drawing path; the streamed
    // flag tells which one failed.
    for (bool clientArrays : {false, true}) {
        Mesh* mesh = pool->createMesh(false, clientArrays,
                                      makeData({.vertices = 6, .colours = true, .texCoords = true}));
        ASSERT_NE(mesh, nullptr);
        mesh->upload();
        EXPECT_EQ(mesh->draw(), 2) << clientArrays;
        EXPECT_EQ(gl.count("glNormalPointer"), 0u) << clientArrays;
        // Counting glNormalPointer does not show whether the array was enabled. 32885 is the value
        // that comes with the normals in the traces above, and enabling it without a pointer would
        // make GL read from a stale address.
        for (const GLCall& call : gl.calls()) {
            if (std::strcmp(call.name(), "glEnableClientState") == 0) {
                EXPECT_NE(call.integer(0), 32885) << clientArrays;
            }
        }
        // One for the colours and one for the texture coordinates; positions cause no enable call
        // in the mesh's own draw.
        EXPECT_EQ(gl.count("glEnableClientState"), 2u) << clientArrays;
        EXPECT_THAT(gl.trace({"glDrawArrays"}), ElementsAre("glDrawArrays(4, 0, 6)"));
        pool->destroyMesh(mesh);
        // The recorder is shared by both rounds, so without this the second would count the calls
        // of the first.
        gl.clearCalls();
    }
}

TEST_F(MeshTest, LinesMeshesCountEveryVertexOrIndexDrawn) {
    const struct {
        bool clientArrays;
        std::uint32_t indices;
        const char* drawCall;
        // For lines draw returns the raw number of vertices or indices and not of segments: 5
        // vertices count as 5, where triangles would be divided by three.
        std::int32_t primitives;
    } cases[] = {
        {false, 0, "glDrawArrays(1, 0, 5)", 5},
        {false, 8, "glDrawElements(1, 8, 5123, null)", 8},
        {true, 0, "glDrawArrays(1, 0, 5)", 5},
        {true, 8, "glDrawElements(1, 8, 5123, ptr)", 8},
    };
    for (const auto& c : cases) {
        Mesh* mesh = pool->createMesh(true, c.clientArrays, makeData({.vertices = 5, .indices = c.indices}));
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->lines());
        mesh->upload();
        // Drops the calls made by the upload, leaving the draw alone in the trace.
        gl.clearCalls();
        EXPECT_EQ(mesh->draw(), c.primitives) << c.drawCall;
        EXPECT_THAT(gl.trace({"glDrawArrays", "glDrawElements"}), ElementsAre(c.drawCall));
        pool->destroyMesh(mesh);
    }
}

TEST_F(MeshTest, DestroyingAnUploadedMeshDeletesAndUnregistersBothBuffers) {
    Mesh* mesh = pool->createMesh(false, false, makeData({.vertices = 3, .indices = 3}));
    ASSERT_NE(mesh, nullptr);
    mesh->upload();
    ASSERT_EQ(state.bufferCount(), 2u);
    gl.clearCalls();
    pool->destroyMesh(mesh);
    EXPECT_EQ(state.bufferCount(), 0u);
    // Each buffer is deleted by a call of its own, hence two calls and not one with two names.
    EXPECT_EQ(gl.count("glDeleteBuffers"), 2u);

    // Buffers that went with the context are not deleted again.
    Mesh* lost = pool->createMesh(false, false, makeData({.vertices = 3, .indices = 3}));
    ASSERT_NE(lost, nullptr);
    lost->upload();
    // Plays the loss of the context. The state reaches the meshes registered with it and sets
    // their names to 0, which is what the next destroy relies on to skip the deletion.
    state.deleteAllBuffers();
    auto* buffers = dynamic_cast<BufferObjectMesh*>(lost);
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->vertexBuffer(), 0u);
    EXPECT_EQ(buffers->indexBuffer(), 0u);
    // Cleared after deleteAllBuffers, so the count below covers the destruction only.
    gl.clearCalls();
    pool->destroyMesh(lost);
    EXPECT_EQ(gl.count("glDeleteBuffers"), 0u);

    // A mesh never uploaded has no buffers and gives its arrays back.
    const std::uint32_t pooled = pooledTotal();
    pool->destroyMesh(pool->createMesh(false, false, makeData({.vertices = 3})));
    EXPECT_EQ(gl.count("glDeleteBuffers"), 0u);
    // Compared with the earlier total, since the two uploads above have already put their arrays
    // into the pool.
    EXPECT_EQ(pooledTotal(), pooled + 1);
}

// A mesh given back is kept and handed out again for the next mesh of its
// kind (client arrays or buffer objects, lines or triangles), with nothing
// of its last life: an uploaded mesh comes back without buffers, drawing
// the new arrays.
TEST_F(MeshTest, MeshesGivenBackAreHandedOutAgainForTheirKindOnly) {
    // Given colours and indices on purpose, so that anything left over from this life would show
    // when the mesh is used again with positions only.
    Mesh* uploaded = pool->createMesh(false, false, makeData({.vertices = 3, .colours = true, .indices = 3}));
    ASSERT_NE(uploaded, nullptr);
    uploaded->upload();
    pool->destroyMesh(uploaded);
    EXPECT_EQ(state.bufferCount(), 0u);
    Mesh* client = pool->createMesh(true, true, makeData({.vertices = 2}));
    pool->destroyMesh(client);
    EXPECT_EQ(pool->spareCount(), 2u);

    // Other kinds are made anew; the same kind takes the spare one.
    Mesh* otherKind = pool->createMesh(false, true, makeData({.vertices = 3}));
    // Comparing with meshes already given back is valid because the pool keeps the objects alive
    // as spares.
    EXPECT_NE(otherKind, uploaded);
    EXPECT_NE(otherKind, client);
    EXPECT_EQ(pool->spareCount(), 2u);
    Mesh* again = pool->createMesh(false, false, makeData({.vertices = 4}));
    EXPECT_EQ(again, uploaded);
    EXPECT_EQ(pool->spareCount(), 1u);
    ASSERT_NE(again->vertexData(), nullptr);
    // 4 is the new data's count; the mesh held 3 vertices before.
    EXPECT_EQ(again->vertexData()->vertexCount(), 4u);
    auto* buffers = dynamic_cast<BufferObjectMesh*>(again);
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->vertexBuffer(), 0u);
    EXPECT_EQ(buffers->indexCount(), 0);
    EXPECT_EQ(again->draw(), 0) << "nothing drawn before the new upload";
    again->upload();
    gl.clearCalls();
    EXPECT_EQ(again->draw(), 1);
    // The filter includes the enable calls: a colour flag left from the first life would show up
    // as glEnableClientState, and a left index count as glDrawElements.
    EXPECT_THAT(gl.trace({"glDrawArrays", "glDrawElements", "glEnableClientState"}),
                ElementsAre("glDrawArrays(4, 0, 4)"));
    pool->destroyMesh(again);
    pool->destroyMesh(otherKind);
    // The client lines mesh was never taken out, so it joins the two just given back.
    EXPECT_EQ(pool->spareCount(), 3u);
}

TEST_F(MeshTest, AMeshWithoutItsBuffersKeepsItsArraysAndDrawsNothing) {
    // Buffers gone with the context: nothing reaches GL, nothing is counted.
    Mesh* lost = pool->createMesh(false, false, makeData({.vertices = 6}));
    ASSERT_NE(lost, nullptr);
    lost->upload();
    state.deleteAllBuffers();
    gl.clearCalls();
    // Drawing with the name 0 bound would make GL take the offsets for addresses, so the mesh must
    // stop before its first call.
    EXPECT_EQ(lost->draw(), 0);
    EXPECT_TRUE(gl.calls().empty());
    pool->destroyMesh(lost);

    // No name for the vertex buffer, or none for the index buffer: the
    // arrays stay and the next upload with names succeeds.
    const struct {
        const char* what;
        Arrays arrays;
        // How many usable names glGenBuffers hands out before it answers 0: none makes the vertex
        // buffer fail, one lets it succeed and the index buffer fail.
        GLuint namesBeforeZero;
    } cases[] = {
        {"vertex buffer", {.vertices = 3}, 0},
        {"index buffer", {.vertices = 3, .indices = 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh* mesh = pool->createMesh(false, false, makeData(c.arrays));
        ASSERT_NE(mesh, nullptr);
        GLuint handed = 0;
        GLuint limit = c.namesBeforeZero;
        // The handler holds handed and limit by reference, so raising limit further down lets the
        // same handler succeed. With a limit of 1 the first call writes 41 and the second 0.
        gl.onCall("glGenBuffers", [&](const GLCall& call) -> std::int64_t {
            auto* name = static_cast<GLuint*>(const_cast<void*>(call.pointer(1)));
            *name = handed < limit ? 41 + handed++ : 0u;
            return 0;
        });
        mesh->upload();
        auto* buffers = dynamic_cast<BufferObjectMesh*>(mesh);
        ASSERT_NE(buffers, nullptr);
        // Holds in the index case as well, where the vertex buffer did get a name: a half-finished
        // upload is undone completely, otherwise the mesh would draw without its indices.
        EXPECT_EQ(buffers->vertexBuffer(), 0u);
        EXPECT_EQ(state.bufferCount(), 0u);
        ASSERT_NE(mesh->vertexData(), nullptr);
        // 3 vertices of three components each, so the data is whole and can be uploaded again.
        EXPECT_EQ(mesh->vertexData()->positions.size(), 9u);
        gl.clearCalls();
        EXPECT_EQ(mesh->draw(), 0);
        EXPECT_TRUE(gl.calls().empty());

        // Enough for the retry in both cases: the vertex case gets 41, the index case 42 and 43.
        limit = 10;
        mesh->upload();
        EXPECT_NE(buffers->vertexBuffer(), 0u);
        EXPECT_EQ(mesh->vertexData(), nullptr);
        EXPECT_EQ(mesh->draw(), 1);
        pool->destroyMesh(mesh);
        EXPECT_EQ(state.bufferCount(), 0u);
    }
}

// Stands outside the fixture because the holders must be counted before a GLState exists.
TEST(MeshPool, AcquireMakesClientArrayAndLinesMeshesFromPurposeAndKind) {
    RecordingGL gl;
    // The holder list is shared by the process, so the test compares with this starting value
    // instead of with fixed numbers.
    const std::uint32_t holders = os::MemoryPressure::instance().holderCount();
    {
        GLState state(gl);
        MeshPool* pool = state.meshPool();
        ASSERT_NE(pool, nullptr);
        // Asking again gives the same pool and adds no further holders.
        EXPECT_EQ(state.meshPool(), pool);
        EXPECT_EQ(os::MemoryPressure::instance().holderCount(), holders + 2);

        // Purpose 1 selects client arrays and kind 1 selects lines, independently of each other,
        // so the four rows cover each pairing.
        const struct {
            std::int32_t purpose;
            std::int32_t kind;
            bool clientArrays;
            bool lines;
        } cases[] = {{0, 0, false, false}, {0, 1, false, true}, {1, 0, true, false}, {1, 1, true, true}};
        for (const auto& c : cases) {
            auto* mesh = static_cast<Mesh*>(
                pool->acquire(c.purpose, 5, 10, MeshPool::kColours | MeshPool::kIndices, c.kind));
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(dynamic_cast<ClientArrayMesh*>(mesh) != nullptr, c.clientArrays);
            EXPECT_EQ(mesh->lines(), c.lines);
            ASSERT_NE(mesh->vertexData(), nullptr);
            EXPECT_EQ(mesh->vertexData()->tag, 5);
            // Room for 10 is asked for and rounded up to 256 vertices; the index array gets three
            // times that, 768.
            EXPECT_EQ(mesh->vertexData()->words.capacity(), 256u);
            EXPECT_EQ(mesh->vertexData()->shortTriples.capacity(), 768u);
            pool->destroyMesh(mesh);
        }
    }
    // The pool went with the state.
    EXPECT_EQ(os::MemoryPressure::instance().holderCount(), holders);
}

}  // namespace
}  // namespace graphics
