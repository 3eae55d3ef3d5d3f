/*
 * Checks the models by their geometry instead of comparing vertex lists. The first test walks
 * kSkinModelFiles beside a table of expectations and tests sizes, winding, use of every vertex and
 * covered area; the second tests the radii and the arrow's direction and symmetry. Both convert
 * the fixed-point values to units first, so tolerances are stated in units.
 */
#include "mapwriter/SkinModelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace map::writer {
namespace {

using SkinVec = std::array<double, 3>;

SkinVec skinVec(const std::array<std::int32_t, 3>& v) {
    return {static_cast<double>(v[0]) / kSkinModelUnit, static_cast<double>(v[1]) / kSkinModelUnit,
            static_cast<double>(v[2]) / kSkinModelUnit};
}
SkinVec skinSub(const SkinVec& a, const SkinVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// For two edges of a triangle the result points to the side from which the corners run
// counter-clockwise, and its length is twice the triangle's area.
SkinVec skinCross(const SkinVec& a, const SkinVec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double skinDot(const SkinVec& a, const SkinVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double skinLength(const SkinVec& a) { return std::sqrt(skinDot(a, a)); }

// The area of a regular polygon of n corners on a circle of radius r.
double skinPolygonArea(std::uint32_t n, double r) {
    // The polygon is n triangles from the centre, each of area r * r * sin(2 pi / n) / 2. For 32
    // corners and radius 1 that gives about 3.12, a little under the full circle's pi.
    return n * r * r * std::sin(2 * std::numbers::pi / n) / 2;
}

// One step of 16.16 rounding, in units.
constexpr double kSkinRounding = 2.0 / kSkinModelUnit;

TEST(SkinModelWriterTest, EveryModelIsOneSoundMeshWoundTheWayItFaces) {
    const struct {
        const char* name;
        // 0x8: with normals, lit; flat models face up without them.
        std::uint16_t flags;
        std::size_t vertices;
        std::size_t triangles;
        // Of the triangles projected onto the ground, counter-clockwise
        // seen from above counting positive: the shape covered once.
        double groundArea;
    } cases[] = {
        {"aura.y3o", 0, 2 * kHaloRingSegments, 2 * kHaloRingSegments,
         skinPolygonArea(kHaloRingSegments, 1) - skinPolygonArea(kHaloRingSegments, 0.75)},
        // A head 1.2 wide and 1 long over a shaft 0.5 wide and 0.9 long.
        {"cursor.y3o", 0, 7, 3, 0.6 + 0.45},
        // Faces looking inwards, so down onto the ground.
        {"sky.y3o", 0x8, kDomeRings * kDomeSegments + 1, (2 * kDomeRings - 1) * kDomeSegments,
         -skinPolygonArea(kDomeSegments, 1)},
    };
    // The loop below indexes both arrays with the same m, so unequal lengths must stop the test
    // here.
    ASSERT_EQ(std::size(kSkinModelFiles), std::size(cases));
    std::set<std::uint16_t> types;
    for (std::size_t m = 0; m < std::size(cases); ++m) {
        const auto& c = cases[m];
        SCOPED_TRACE(c.name);
        // Expectations are matched by position; the name check catches a reordered file list
        // before the wrong model is measured.
        ASSERT_EQ(std::string(kSkinModelFiles[m].name), c.name);
        const Version0Node node = kSkinModelFiles[m].model();
        EXPECT_EQ(node.kind, 160);
        EXPECT_FALSE(node.styleIndex);
        const Version0Mesh& mesh = node.mesh;
        types.insert(mesh.type);
        // Indexed, without texture coordinates.
        EXPECT_EQ(mesh.flags, c.flags);
        const bool lit = (c.flags & 0x8) != 0;
        ASSERT_EQ(mesh.vertices.size(), c.vertices);
        ASSERT_EQ(mesh.normals.size(), lit ? c.vertices : 0);
        // These sizes are asserted, not just expected, because the loops below index the arrays by
        // them.
        ASSERT_EQ(mesh.indices.size(), 3 * c.triangles);

        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            // Rounding moves each coordinate by at most half a step, so a length is off by less
            // than one step, within the tolerance.
            EXPECT_LE(skinLength(skinVec(mesh.vertices[i])), 1 + kSkinRounding) << i;
            if (lit) {
                EXPECT_NEAR(skinLength(skinVec(mesh.normals[i])), 1, kSkinRounding) << i;
            }
        }
        std::set<std::uint16_t> used;
        double groundArea = 0;
        for (std::size_t t = 0; t < c.triangles; ++t) {
            const std::uint16_t* corner = &mesh.indices[3 * t];
            // The corners must be proven in range before they are used to read vertices and
            // normals.
            ASSERT_LT(corner[0], c.vertices);
            ASSERT_LT(corner[1], c.vertices);
            ASSERT_LT(corner[2], c.vertices);
            used.insert(corner, corner + 3);
            const SkinVec a = skinVec(mesh.vertices[corner[0]]);
            const SkinVec face = skinCross(skinSub(skinVec(mesh.vertices[corner[1]]), a),
                                           skinSub(skinVec(mesh.vertices[corner[2]]), a));
            // Repeated or collinear corners give a cross product of zero length, which would leave
            // the triangle without a facing.
            EXPECT_GT(skinLength(face), 1e-4) << "triangle " << t << " has no area";
            // A flat model faces up.
            for (int k = 0; k < 3; ++k)
                EXPECT_GT(skinDot(face, lit ? skinVec(mesh.normals[corner[k]]) : SkinVec{0, 0, 1}), 0)
                    << "triangle " << t << " turns its back on corner " << k;
            // The z part of the cross product is twice the signed area on the ground. Summed over
            // the mesh, a gap, an overlap or a flipped triangle shifts the total away from the
            // expected area.
            groundArea += face[2] / 2;
        }
        // All indices are already known to lie below the vertex count, so an equal number of
        // distinct ones means that none is left out.
        EXPECT_EQ(used.size(), c.vertices) << "a vertex no triangle uses";
        EXPECT_NEAR(groundArea, c.groundArea, 1e-3);
    }
    EXPECT_EQ(types.size(), std::size(cases)) << "two models share a type";
}

TEST(SkinModelWriterTest, TheRingAndTheDomeHaveTheirRadiiAndTheArrowPointsNorth) {
    const Version0Mesh ring = haloRingModel().mesh;
    for (std::size_t i = 0; i < ring.vertices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ring.vertices[i][2], 0);
        // Outer and inner vertices alternate, so odd indices lie on the inner radius of 0.75.
        EXPECT_NEAR(skinLength(skinVec(ring.vertices[i])), i % 2 ? 0.75 : 1.0, kSkinRounding);
    }

    const Version0Mesh dome = domeModel().mesh;
    for (std::size_t i = 0; i < dome.vertices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(skinLength(skinVec(dome.vertices[i])), 1, kSkinRounding);
        EXPECT_GE(dome.vertices[i][2], 0);
        // The horizon first.
        if (i < kDomeSegments) {
            EXPECT_EQ(dome.vertices[i][2], 0);
        }
    }
    EXPECT_EQ(dome.vertices.back(), (std::array<std::int32_t, 3>{0, 0, kSkinModelUnit}));

    const Version0Mesh arrow = arrowModel().mesh;
    std::int32_t north = INT32_MIN;
    // A set makes the mirror test a lookup: for each corner the one with x negated must exist too.
    // The tip, at x = 0, is its own mirror image.
    std::set<std::array<std::int32_t, 3>> corners(arrow.vertices.begin(), arrow.vertices.end());
    for (const auto& v : arrow.vertices) {
        north = std::max(north, v[1]);
        EXPECT_EQ(v[2], 0);
        EXPECT_TRUE(corners.count({-v[0], v[1], 0})) << "not mirrored about the north axis";
    }
    EXPECT_EQ(north, kSkinModelUnit);
    EXPECT_TRUE(corners.count({0, kSkinModelUnit, 0}));
}

}  // namespace
}  // namespace map::writer
