// The default skin's 3D objects: a halo ring around the position, an arrow
// for the cursor and a dome for the sky, each the drawing data of version 0
// with one mesh leaf at its root (no list, so no box is tested against the
// map's region: the view places the model, the model's own coordinates are
// not map positions).
//
// Positions are 16.16 and the models fit within one unit of their origin, so
// the view scales them to the size it wants; x is east, y north (the way
// the arrow points) and z up.  Every triangle is counter-clockwise seen from
// the side it faces.  The flat models face up and carry no normals: unlit,
// they keep their colours whatever the light.  The dome's normals are unit
// vectors in 16.16, and it is lit.
#pragma once

#include <cstdint>
#include <vector>

#include "mapwriter/TinsVersion0Writer.h"

namespace map::writer {

inline constexpr std::int32_t kSkinModelUnit = 0x10000;

// Each model's type code: drawn as an area of that type, the model takes
// the colour the skin's area style gives the type, so the skin styles these
// codes for the models (no map area uses them).
inline constexpr std::uint16_t kHaloRingType = 1;
inline constexpr std::uint16_t kArrowType = 2;
inline constexpr std::uint16_t kDomeType = 3;

// A flat ring in the ground plane, facing up, without normals: segments
// outer and inner vertices (alternating, the outer first), two triangles a
// segment.
inline constexpr std::uint32_t kHaloRingSegments = 32;
inline constexpr std::int32_t kHaloRingInnerRadius = kSkinModelUnit * 3 / 4;
Version0Node haloRingModel();

// A flat arrow in the ground plane, facing up, without normals, its tip at
// (0, 1): a head of one triangle over a shaft of two.
Version0Node arrowModel();

// The upper half of the unit sphere, seen from inside: rings of
// kDomeSegments vertices from the horizon up and one vertex at the top,
// normals towards the centre.
inline constexpr std::uint32_t kDomeRings = 4;
inline constexpr std::uint32_t kDomeSegments = 16;
Version0Node domeModel();

struct SkinModelFile {
    const char* name;
    Version0Node (*model)();
};

// The skin package's 3D object files, in the order the skin loads them.
inline constexpr SkinModelFile kSkinModelFiles[] = {
    {"aura.y3o", haloRingModel},
    {"cursor.y3o", arrowModel},
    {"sky.y3o", domeModel},
};

}  // namespace map::writer
