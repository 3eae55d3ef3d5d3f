// Outlines parallel to a polyline, and the lengths of short integer vectors.
//
// offsetPolyline describes the band that a polyline of some width covers by
// two outlines, one on each side, in 16.16 fixed point: each turn is mitred
// on its inner side and bevelled on its outer side.  The map code keeps the
// two outlines with their bounding box as the shape of the band.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

// The most input points offsetPolyline looks at; the rest are ignored.
constexpr std::int32_t kOffsetPolylineMaxPoints = 2048;

// Outline A at the signed distance offsetA (16.16) and, when outB is not
// null, outline B at offsetB.  A positive distance moves a point along the
// segment's normal (dy, -dx) / length: for a segment running towards +x,
// towards -y.  markers (optional, parallel to outA) get 1 for the first
// point of each bevel pair and 0 for every other point.  Neither outline
// grows beyond capacity points; twice the point count holds any input.
// Repeated points are skipped; a polyline of one distinct point gives empty
// outlines, and a single input point gives outline A = that point.
void offsetPolyline(const Point* points, std::int32_t count, std::int32_t offsetA, Point* outA,
                    std::int32_t& countA, std::int32_t offsetB, Point* outB, std::int32_t& countB,
                    std::uint8_t* markers, std::int32_t capacity);

// The length of (dx, dy) from a table of the vectors with components up to
// 50 in magnitude; a longer vector is measured directly.
float shortVectorLength(std::int32_t dx, std::int32_t dy);

// The table of sqrt(i * i + j * j) for 1 <= j <= i <= 50, ordered by i and
// then j (entry j + i (i - 1) / 2 - 1); built once, at start-up.
const float* buildLengthTable();

}  // namespace graphics
