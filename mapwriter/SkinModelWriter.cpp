/*
 * Builds three small triangle meshes in 16.16 fixed point, each in a node of its own. Ring and
 * dome are computed from angles in floating point and rounded only when stored, the arrow in
 * integers throughout. Each function lays down its vertices in a fixed order and then derives the
 * triangle indices from that order, so the two halves must change together.
 */
#include "mapwriter/SkinModelWriter.h"

#include <cmath>
#include <numbers>

namespace map::writer {

namespace {

// The skin's objects are drawn in 3D whatever the skin's styles say
// (class 1), each under a type of its own.  Meshes with normals are lit;
// the flat ones carry none, so that they keep their colours whatever the
// light.
constexpr std::uint16_t kSkinModelNormals = 0x8;
constexpr std::uint8_t kSkinModelClass = 1;

// Rounds to the nearest step, halves away from zero, so mirrored coordinates stay exact mirrors:
// 0.75 gives 49152 and -0.75 gives -49152.
std::int32_t skinModelFixed(double value) {
    return static_cast<std::int32_t>(std::lround(value * kSkinModelUnit));
}

Version0Node skinModelNode(std::uint16_t type, std::uint16_t flags) {
    Version0Node node;
    node.kind = 160;
    node.mesh.type = type;
    node.mesh.objectClass = kSkinModelClass;
    node.mesh.flags = flags;
    return node;
}

// Indices are stored in 16 bits; the largest one made here is 64, the dome's top. The order of a,
// b and c decides which side the triangle faces.
void skinModelTriangle(Version0Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.indices.push_back(static_cast<std::uint16_t>(a));
    mesh.indices.push_back(static_cast<std::uint16_t>(b));
    mesh.indices.push_back(static_cast<std::uint16_t>(c));
}

}  // namespace

Version0Node haloRingModel() {
    Version0Node node = skinModelNode(kHaloRingType, 0);
    Version0Mesh& mesh = node.mesh;
    const double inner = static_cast<double>(kHaloRingInnerRadius) / kSkinModelUnit;
    for (std::uint32_t i = 0; i < kHaloRingSegments; ++i) {
        const double angle = 2 * std::numbers::pi * i / kHaloRingSegments;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        mesh.vertices.push_back({skinModelFixed(c), skinModelFixed(s), 0});
        mesh.vertices.push_back({skinModelFixed(inner * c), skinModelFixed(inner * s), 0});
    }
    for (std::uint32_t i = 0; i < kHaloRingSegments; ++i) {
        const std::uint32_t outer = 2 * i;
        // The remainder closes the ring: segment 31 joins vertices 62 and 63 to 0 and 1. Segment 0
        // gives the triangles 0, 2, 1 and 1, 2, 3.
        const std::uint32_t nextOuter = 2 * ((i + 1) % kHaloRingSegments);
        skinModelTriangle(mesh, outer, nextOuter, outer + 1);
        skinModelTriangle(mesh, outer + 1, nextOuter, nextOuter + 1);
    }
    return node;
}

Version0Node arrowModel() {
    Version0Node node = skinModelNode(kArrowType, 0);
    Version0Mesh& mesh = node.mesh;
    const std::int32_t u = kSkinModelUnit;
    // Multiplied before dividing, as 3 / 5 alone would be 0: 65536 * 3 / 5 is 39321.
    const std::int32_t headHalfWidth = u * 3 / 5;
    const std::int32_t shaftHalfWidth = u / 4;
    // Short of the unit circle at its corners.
    const std::int32_t shaftEnd = -u * 9 / 10;
    // The tip, the head's back corners, the shaft's top and its bottom.
    mesh.vertices = {
        {0, u, 0},
        {-headHalfWidth, 0, 0},
        {headHalfWidth, 0, 0},
        {-shaftHalfWidth, 0, 0},
        {shaftHalfWidth, 0, 0},
        {-shaftHalfWidth, shaftEnd, 0},
        {shaftHalfWidth, shaftEnd, 0},
    };
    skinModelTriangle(mesh, 0, 1, 2);
    // The shaft is split along the diagonal from corner 5 to corner 4, both halves keeping the
    // head's winding.
    skinModelTriangle(mesh, 5, 6, 4);
    skinModelTriangle(mesh, 5, 4, 3);
    return node;
}

Version0Node domeModel() {
    Version0Node node = skinModelNode(kDomeType, kSkinModelNormals);
    Version0Mesh& mesh = node.mesh;
    for (std::uint32_t ring = 0; ring < kDomeRings; ++ring) {
        // Four rings stand at 0, 22.5, 45 and 67.5 degrees. 90 degrees is left out, since a whole
        // ring there would collapse into one point.
        const double elevation = std::numbers::pi / 2 * ring / kDomeRings;
        for (std::uint32_t i = 0; i < kDomeSegments; ++i) {
            const double angle = 2 * std::numbers::pi * i / kDomeSegments;
            const double x = std::cos(elevation) * std::cos(angle);
            const double y = std::cos(elevation) * std::sin(angle);
            const double z = std::sin(elevation);
            mesh.vertices.push_back({skinModelFixed(x), skinModelFixed(y), skinModelFixed(z)});
            mesh.normals.push_back({skinModelFixed(-x), skinModelFixed(-y), skinModelFixed(-z)});
        }
    }
    // The top vertex follows the 4 * 16 ring vertices, so its index is 64.
    const std::uint32_t top = kDomeRings * kDomeSegments;
    mesh.vertices.push_back({0, 0, kSkinModelUnit});
    mesh.normals.push_back({0, 0, -kSkinModelUnit});

    // Counter-clockwise seen from the centre.
    for (std::uint32_t ring = 0; ring < kDomeRings; ++ring) {
        const std::uint32_t base = ring * kDomeSegments;
        for (std::uint32_t i = 0; i < kDomeSegments; ++i) {
            const std::uint32_t a = base + i;
            const std::uint32_t b = base + (i + 1) % kDomeSegments;
            // Above the last ring there is only the top vertex, so each segment closes with one
            // triangle instead of two: 3 * 32 + 16 = 112 in all.
            if (ring + 1 == kDomeRings) {
                skinModelTriangle(mesh, a, top, b);
                continue;
            }
            const std::uint32_t c = a + kDomeSegments;
            const std::uint32_t d = b + kDomeSegments;
            skinModelTriangle(mesh, a, c, b);
            skinModelTriangle(mesh, b, c, d);
        }
    }
    return node;
}

}  // namespace map::writer
