// The demo town and region, made from a seed alone: one seed gives the same
// model on every machine and standard library (own integer random numbers,
// integer geometry), another seed a different town.
//
// What consumers may rely on, besides the model's own rules:
//  - A junction is one node shared by the roads that meet there; no two
//    distinct road nodes have the same coordinates; roads cross without a
//    shared node only where one of them is a bridge or a tunnel.
//  - No road repeats a node, except the roundabout: one closed one-way road
//    whose last node is its first, running counter-clockwise.  The ring road
//    is a cycle of several two-way Primary roads (split where it bridges the
//    river), none of them closed on itself.
//  - A turn restriction's `from` road ends at `via` (its last node) and its
//    `to` road starts there (its first node), at a junction of at least
//    three arms, and the turn it names is a real turn (not a U-turn).
//  - Every road but footways belongs to one network that is strongly
//    connected even without U-turns and with every restriction obeyed; there
//    are no dead ends.
//  - In a region, a road that crosses from one town to the next is split at
//    the border; the border node is shared by the pieces of both towns.
//    Every feature names the town it belongs to, and a town's bounds hold
//    all of its features and lie within its own cell of the town grid.
//  - Buildings and areas are counter-clockwise rings.
//  - Every street has house numbers: buildings along it, and on some streets
//    interpolation ranges (odd numbers on the left of the street's direction
//    of drawing, even ones on the right).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// One town, about 3 km across, centred near 50.1 N 8.7 E.  The same as
// generateRegion(seed, 1).
Model generateTown(std::uint32_t seed);

// size x size towns on a grid, 3 km apart, joined by motorways and country
// roads.  Size 1 to kMaxRegionSize (every town gets a name of its own);
// std::invalid_argument otherwise.  kBenchmarkRegionSize gives about 10^6
// road elements.
inline constexpr std::uint32_t kMaxRegionSize = 39;
inline constexpr std::uint32_t kBenchmarkRegionSize = 33;
Model generateRegion(std::uint32_t seed, std::uint32_t size);

// Road elements: the segments between consecutive nodes of every road,
// footways included.
std::size_t roadElementCount(const Model& model);

}  // namespace map::demo
