// A position on the road graph as routing and guidance keep it: one directed
// edge with its nodes, cost, drawing flags, passability, geometry, names and
// the values its rules give, filled part by part by a map's
// loadElementParts.  The record owns its two point arrays.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/memory/Memory.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/sections/DrawFlags.h"

namespace map {

// Points from the program's allocator, given back to it.
struct MemoryRelease {
    void operator()(void* p) const { os::Memory::free(p); }
};
template <class P>
using OwnedPoints = std::unique_ptr<P[], MemoryRelease>;

struct RoadPoint {
    // Part bits: what a load asks for.
    static constexpr std::uint32_t kSummary = 0x01;  // category, nodes, cost, length, flags, speed
    static constexpr std::uint32_t kPolyline = 0x02;
    static constexpr std::uint32_t kPolyline3D = 0x04;
    static constexpr std::uint32_t kNames = 0x08;
    static constexpr std::uint32_t kText = 0x10;
    static constexpr std::uint32_t kValueA = 0x20;
    static constexpr std::uint32_t kValueC = 0x40;
    // Without these, composite edges of the older and the newer graph
    // layout are refused.
    static constexpr std::uint32_t kOlderComposite = 0x80;
    static constexpr std::uint32_t kBlockReason = 0x100;
    static constexpr std::uint32_t kNewerComposite = 0x200;
    // Either asks for the values that the edge's conditional rules set.
    static constexpr std::uint32_t kRuleValuesA = 0x400;
    static constexpr std::uint32_t kRuleValuesB = 0x800;

    // Passability.
    static constexpr std::uint32_t kPassable = 0;
    static constexpr std::uint32_t kClosed = 3;
    // Block reasons.
    static constexpr std::uint32_t kNotBlocked = 0;
    static constexpr std::uint32_t kClosedByProfile = 1;
    static constexpr std::uint32_t kClosedInGraph = 2;

    // The element's two ids (global ones when an atlas answered).
    std::uint32_t objectId[2] = {0, 0};

    std::uint16_t roadCategory = 0;
    std::uint16_t ruleValue6 = 0;
    std::uint32_t startNode = 0;
    std::uint32_t endNode = 0;
    std::uint32_t cost = 0;
    // Metres.
    std::uint32_t length = 0;
    std::uint32_t ruleValue9 = 0;
    DrawFlags drawFlags;
    std::uint32_t passability = kPassable;
    std::uint32_t blockReason = kNotBlocked;
    OwnedPoints<os::Point> polyline;
    OwnedPoints<os::Point3> polyline3D;
    // The points of whichever polyline was filled last.
    std::uint32_t pointCount = 0;
    os::LocalizedNames names;
    os::String text;
    std::uint8_t valueA = 0;
    std::uint8_t valueB = 0;
    // km/h.
    std::uint8_t classSpeed = 0;
    std::uint8_t valueC = 0;
};

}  // namespace map
