/*
 * Writes version 0 drawings as a recursive tree of byte-aligned nodes behind the short TINS
 * header, and makes damaged ones from a small sound tree. writeV0Node records where each node and
 * its child positions land in a Version0File. writeBrokenVersion0Drawing then uses those records
 * to overwrite or cut exact bytes, or changes the tree before it is written.
 */
#include "mapwriter/TinsVersion0Writer.h"

#include "mapwriter/ByteSink.h"
#include "mapwriter/TinsWriter.h"

namespace map::writer {

namespace {

// The tag, two 32-bit words, one 16-bit word and five zero bytes come before it: 4 + 8 + 2 + 5.
constexpr std::size_t kV0RootPositionAt = 19;

void writeV0Mesh(ByteSink& out, const Version0Mesh& mesh) {
    const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
    out.u16(mesh.type);
    out.u8(mesh.objectClass);
    out.u16(mesh.flags);
    out.u16(n);
    for (const auto& v : mesh.vertices)
        for (std::int32_t c : v) out.i32(c);
    // With flag 0x2 even the index count is left out, so the optional arrays follow the vertices
    // directly.
    if (!(mesh.flags & 0x2)) {
        out.u16(static_cast<std::uint32_t>(mesh.indices.size()));
        for (std::uint16_t i : mesh.indices) out.u16(i);
    }
    // The count is the vertex count, whatever normals holds: surplus entries are dropped. Texture
    // coordinates below follow the same rule.
    if (mesh.flags & 0x8)
        for (std::uint32_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) out.i32(i < mesh.normals.size() ? mesh.normals[i][c] : 0);
    if (mesh.flags & 0x10)
        for (std::uint32_t i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c) out.i32(i < mesh.texCoords.size() ? mesh.texCoords[i][c] : 0);
}

void writeV0Node(ByteSink& out, const Version0Node& node, Version0File& file) {
    // For a styled node this is the position of the 5 byte, not of the real kind, and it is also
    // where the parent's child position leads.
    file.nodeAt.push_back(out.size());
    file.childPositionsAt.push_back(0);
    // Kept as an index because the recursion below grows the vector, which may move its elements.
    const std::size_t self = file.childPositionsAt.size() - 1;
    if (node.styleIndex) {
        out.u8(5);
        out.u8(*node.styleIndex);
    }
    out.u8(node.kind);
    const bool list = node.kind >= 1 && node.kind <= 3;
    if (node.kind == 160) {
        writeV0Mesh(out, node.mesh);
        return;
    }
    if (!list && node.kind != 4) return;

    const std::size_t n = node.children.size();
    out.u8(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::int32_t c : i < node.boxes.size() ? node.boxes[i] : kVersion0Everywhere) out.i32(c);
    const std::size_t positionsAt = out.size();
    file.childPositionsAt[self] = n ? positionsAt : 0;
    // Child positions are unknown until the children are written, so zeros hold their places and
    // each is patched just before its child.
    out.zeros(4 * n);
    if (node.kind == 2 || node.kind == 4) out.u16(node.value);
    if (node.kind == 3) {
        for (std::int32_t w : node.levelWords) out.i32(w);
        for (std::size_t i = 0; i < n; ++i) out.u32(i < node.thresholds.size() ? node.thresholds[i] : 0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        out.patchU32(positionsAt + 4 * i, static_cast<std::uint32_t>(out.size()));
        writeV0Node(out, node.children[i], file);
    }
}

// The flags stay 0, so the record has its indices: 8 bytes up to the vertex count, 36 of vertices,
// 2 for the index count and 6 of indices, 52 in all.
Version0Node v0MeshNode(std::int32_t x) {
    Version0Node node;
    node.kind = 160;
    node.mesh.type = 7;
    node.mesh.vertices = {{x, 0, 0}, {x + 100, 0, 0}, {x, 100, 0}};
    node.mesh.indices = {0, 1, 2};
    return node;
}

// A list over two meshes, the second styled.
Version0Node v0SoundTree() {
    Version0Node root;
    root.children = {v0MeshNode(0), v0MeshNode(1000)};
    root.children[1].styleIndex = 9;
    return root;
}

void v0PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

void v0PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    v0PutU16(b, at, v);
    v0PutU16(b, at + 2, v >> 16);
}

}  // namespace

Version0File writeVersion0Drawing(const Version0Node& root) {
    Version0File file;
    ByteSink out;
    out.bytes(writeTinsVersion0(0));
    const std::size_t rootAt = out.size();
    out.patchU32(kV0RootPositionAt, static_cast<std::uint32_t>(rootAt));
    writeV0Node(out, root, file);
    file.bytes = out.data();
    return file;
}

Version0File writeBrokenVersion0Drawing(Version0Damage damage) {
    Version0Node tree = v0SoundTree();
    Version0File f;
    // The first mesh's record: kind, type, class, flags, then its count.
    const auto firstMesh = [&f] { return f.nodeAt.at(1); };
    switch (damage) {
    case Version0Damage::TruncatedMesh:
        f = writeVersion0Drawing(tree);
        // Keeps the 8 bytes before the vertices, one whole vertex of 12 bytes and 5 bytes of the
        // second.
        f.bytes.resize(firstMesh() + 8 + 12 + 5);
        break;
    case Version0Damage::RootPastEnd:
        f = writeVersion0Drawing(tree);
        v0PutU32(f.bytes, kV0RootPositionAt, static_cast<std::uint32_t>(f.bytes.size() + 1));
        break;
    case Version0Damage::ChildPastEnd:
        f = writeVersion0Drawing(tree);
        // The 4 skips the first child's position, so the second child's is the one changed.
        v0PutU32(f.bytes, f.childPositionsAt[0] + 4, static_cast<std::uint32_t>(f.bytes.size() + 40));
        break;
    case Version0Damage::ChildIsAncestor:
        f = writeVersion0Drawing(tree);
        v0PutU32(f.bytes, f.childPositionsAt[0] + 4, static_cast<std::uint32_t>(f.nodeAt[0]));
        break;
    case Version0Damage::SharedChildren: {
        Version0Node chain = v0MeshNode(0);
        // Filler children of kind 0 take one byte each, which keeps the data small while each list
        // still gets 255 position slots.
        Version0Node nothing;
        nothing.kind = 0;
        for (int level = 0; level < 4; ++level) {
            Version0Node list;
            list.children.assign(255, nothing);
            list.children[0] = chain;
            chain = list;
        }
        f = writeVersion0Drawing(chain);
        // Every child of a list leads where its first child does.
        for (std::size_t node = 0; node < f.nodeAt.size(); ++node) {
            const std::size_t at = f.childPositionsAt[node];
            // Only the four lists have child positions, so the fixed 255 below fits each node that
            // gets past this check.
            if (!at) continue;
            const std::uint32_t first = f.bytes[at] | f.bytes[at + 1] << 8 | f.bytes[at + 2] << 16 |
                                        static_cast<std::uint32_t>(f.bytes[at + 3]) << 24;
            for (std::size_t i = 1; i < 255; ++i) v0PutU32(f.bytes, at + 4 * i, first);
        }
        break;
    }
    case Version0Damage::VertexCountPastEnd:
        f = writeVersion0Drawing(tree);
        // The kind, type, class and flags take 1 + 2 + 1 + 2 bytes, so the count is at 6.
        v0PutU16(f.bytes, firstMesh() + 6, 0xFFFF);
        break;
    case Version0Damage::IndexCountPastEnd:
        // With the second mesh gone, the first mesh's indices are the last bytes of the data.
        tree.children.resize(1);
        f = writeVersion0Drawing(tree);
        // The index count follows the three vertices, at 8 + 36 = 44 from the node's start.
        v0PutU16(f.bytes, firstMesh() + 8 + 3 * 12, 0x7000);
        break;
    case Version0Damage::IndexPastVertices:
        tree.children[0].mesh.indices = {0, 1, 3};
        f = writeVersion0Drawing(tree);
        break;
    case Version0Damage::ChildCountPastEnd:
        f = writeVersion0Drawing(tree);
        f.bytes[f.nodeAt[0] + 1] = 255;
        // Leaves 48 + 8 = 56 bytes after the count, where 255 boxes would need 6120.
        f.bytes.resize(f.childPositionsAt[0] + 8);
        break;
    }
    return f;
}

}  // namespace map::writer
