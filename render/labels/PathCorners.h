// Smoothing of a street's path before its name is fitted along it: a sharp
// corner becomes a circular arc of radius 40 (label tile units) touching
// both legs, and a corner whose neighbours lie close together is dropped.
// The walk over a path that picks the corners lives with the street-name
// placement; this file treats one corner at a time.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"

namespace render {

// x and y are label tile units; z rides along and is interpolated only.
struct PathPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    bool operator==(const PathPoint& o) const { return x == o.x && y == o.y && z == o.z; }
    bool samePosition(const PathPoint& o) const { return x == o.x && y == o.y; }
};

using Path = os::Vector<PathPoint>;

// The angle between neighbouring arc points: acos(0.955), about 17.25
// degrees.
extern const float kArcStep;
// cos(k kArcStep) x 1024 for k = 1..10, truncated: an arc spanning an angle
// whose cosine is g gets as many points as there are leading entries >= g.
extern const std::int32_t kArcCosTable[10];
// A corner whose neighbours are at most this far apart (squared) is removed
// instead of rounded.
inline constexpr std::int32_t kMinChordSquared = 563;
inline constexpr float kFilletRadius = 40.0f;

// Treats the corner at index i (1 <= i <= size - 2).  The caller sets next
// to i and continues its walk at next afterwards.  False only when the
// three points are collinear (or the path could not grow), the path then
// unchanged.
bool roundPathCorner(Path& path, std::uint32_t i, std::uint32_t& next);

// Replaces the points strictly between s and e by up to ten points on the
// circle about center from path[s] to path[e]; next becomes the index after
// the last point inserted.  The caller has room for ten more points.
void appendArc(Path& path, std::uint32_t s, std::uint32_t e, const PathPoint& center, std::uint32_t& next,
               bool turnsLeft);

// The point f of the way from `from` to `to`, truncated toward zero; z
// keeps from.z when both ends share it.
PathPoint interpolatePoint(const PathPoint& from, const PathPoint& to, float f);

// Moves p along the ray from b through it until its squared distance from b
// lies in [2500, 10000], so that the angle products below keep precision
// without overflowing.  p = b stays.
void rescaleArm(PathPoint& p, const PathPoint& b);

// The interior angle at b of the corner a, b, c (x and y only), with both
// arms rescaled first.
float cornerCos(const PathPoint& a, const PathPoint& b, const PathPoint& c);
float cornerSin(const PathPoint& a, const PathPoint& b, const PathPoint& c);
// (1 + cos) / (1 - cos): the squared cotangent of half the angle.
float halfAngleCot2(const PathPoint& a, const PathPoint& b, const PathPoint& c);
float halfAngleCot(const PathPoint& a, const PathPoint& b, const PathPoint& c);

// The cosine of the angle at b times 1024, in integers, arms unscaled.
std::int32_t cornerCosQ10(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
                          std::int32_t cy);

}  // namespace render
