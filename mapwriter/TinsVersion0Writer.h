// Drawing data of version 0: the short TINS header (its root position at 19)
// followed by a tree of byte-aligned nodes, each at an absolute position in
// the data and written before its children (pre-order).  Every integer is
// little-endian.
//
//   [5, style byte]  a style node's prefix before the real kind
//   kind 1, 2, 3     n (byte), n boxes {x0, y0, z0, x1, y1, z1} (six i32),
//                    n child positions (u32); kind 2: the choice (u16);
//                    kind 3: three words, then n thresholds (u32)
//   kind 4           as a list, then the language (u16)
//   kind 160         type (u16), class (byte), flags (u16), n (u16),
//                    n vertices (three i32); without flag 0x2: m (u16) and
//                    m indices (u16); flag 0x8: n normals (three i32);
//                    flag 0x10: n texture coordinates (two i32)
//   any other kind   the kind byte alone
//
// The broken variants damage one thing each, as the reader must reject it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct Version0Mesh {
    std::uint16_t type = 0;
    std::uint8_t objectClass = 0;
    // 0x2: no index data; 0x8: normals; 0x10: texture coordinates.
    std::uint16_t flags = 0;
    std::vector<std::array<std::int32_t, 3>> vertices;
    std::vector<std::uint16_t> indices;
    // Written when the flags ask for them: one per vertex (missing ones as
    // zeros).
    std::vector<std::array<std::int32_t, 3>> normals;
    std::vector<std::array<std::int32_t, 2>> texCoords;
};

// A box around the whole plane: inside every region.
inline constexpr std::array<std::int32_t, 6> kVersion0Everywhere = {INT32_MIN / 2, INT32_MIN / 2, 0,
                                                                    INT32_MAX / 2, INT32_MAX / 2, 0};

struct Version0Node {
    std::uint8_t kind = 1;
    // Written as a style node (kind 5) with this byte before the kind.
    std::optional<std::uint8_t> styleIndex;
    // Lists and language nodes: one box per child; children past the
    // boxes given get kVersion0Everywhere.
    std::vector<std::array<std::int32_t, 6>> boxes;
    std::vector<Version0Node> children;
    // Kind 2: the choice; kind 4: the language.
    std::uint16_t value = 0;
    // Kind 3: the three words the reader drops, and one threshold per
    // child (missing ones as 0).
    std::array<std::int32_t, 3> levelWords{};
    std::vector<std::uint32_t> thresholds;
    // Kind 160.
    Version0Mesh mesh;
};

struct Version0File {
    std::vector<std::uint8_t> bytes;
    // Positions in pre-order (the root first): of each node, and of the
    // first child position each node writes (0 for nodes without).
    std::vector<std::size_t> nodeAt;
    std::vector<std::size_t> childPositionsAt;
};

Version0File writeVersion0Drawing(const Version0Node& root);

enum class Version0Damage {
    // The data ends inside the first mesh's vertices.
    TruncatedMesh,
    // The root position lies past the end of the data.
    RootPastEnd,
    // A child position lies past the end of the data.
    ChildPastEnd,
    // A child position leads back to the root: the walk would never end.
    ChildIsAncestor,
    // Four lists of 255 children, each child of one leading to the next:
    // sound depth, but 255^4 visits.
    SharedChildren,
    // A mesh claims more vertices than the data holds.
    VertexCountPastEnd,
    // A mesh claims more indices than the data holds.
    IndexCountPastEnd,
    // A mesh's index names a vertex it does not have.
    IndexPastVertices,
    // A list claims 255 children and the data ends in their boxes.
    ChildCountPastEnd,
};

inline constexpr Version0Damage kVersion0Damages[] = {
    Version0Damage::TruncatedMesh,     Version0Damage::RootPastEnd,       Version0Damage::ChildPastEnd,
    Version0Damage::ChildIsAncestor,   Version0Damage::SharedChildren,    Version0Damage::VertexCountPastEnd,
    Version0Damage::IndexCountPastEnd, Version0Damage::IndexPastVertices, Version0Damage::ChildCountPastEnd,
};

// A sound tree (a list over two meshes, the second styled) damaged as
// named.
Version0File writeBrokenVersion0Drawing(Version0Damage damage);

}  // namespace map::writer
