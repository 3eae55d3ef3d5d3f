// A small fake atlas for the reading of routes over several maps, and the
// stream of a route across it, shared by the reading's tests, its fuzz
// target and the fuzz corpus test: map 0 and map 2 are routing maps of two
// edges each (0 -> 1 -> 2, the second one-way), map 1 is no routing map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "guidance/route/Route.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoute.h"

namespace routing::testing {

inline FakeAtlasDescription atlasRouteTestAtlas() {
    FakeAtlasDescription d;
    for (std::int32_t n = 0; n < 3; ++n) {
        FakeAtlasMap m;
        const std::int32_t x = n * 2 * 32 * 1024;
        m.nodes = {{x, 0}, {x + 32 * 1024, 0}, {x + 32 * 1024, 32 * 1024}};
        m.edges = {FakeAtlasEdge{}, FakeAtlasEdge{}};
        m.edges[0].to = 1;
        m.edges[0].cost = 16;
        m.edges[0].length = 100;
        m.edges[1].from = 1;
        m.edges[1].to = 2;
        m.edges[1].cost = 48;
        m.edges[1].length = 300;
        m.edges[1].against = false;
        m.routing = n != 1;
        d.maps.push_back(m);
    }
    return d;
}

// The route of map n's steps (local element, direction); null when one of
// them cannot be travelled so.
inline std::unique_ptr<multimap::MapRoute> atlasRouteTestPart(
    FakeAtlas& atlas, std::uint32_t n, const std::vector<std::pair<std::uint32_t, std::uint8_t>>& steps) {
    std::vector<FakeRouteStep> made;
    for (const auto& [element, direction] : steps) {
        FakeRouteStep step;
        if (!atlas.map(n).stepOf(element, direction, step)) return nullptr;
        made.push_back(step);
    }
    return std::make_unique<multimap::MapRoute>(std::make_unique<FakeMapRoute>(std::move(made)),
                                                static_cast<std::int32_t>(n));
}

// Map 0 along both edges, then map 2 back along its first edge and on
// along both.
inline std::unique_ptr<multimap::MultiMapRoute> atlasRouteTestRoute(FakeAtlas& atlas) {
    auto route = std::make_unique<multimap::MultiMapRoute>();
    route->append(atlasRouteTestPart(atlas, 0, {{0, 1}, {1, 1}}));
    route->append(atlasRouteTestPart(atlas, 2, {{0, 1}, {0, 0}, {0, 1}, {1, 1}}));
    return route;
}

// Where the stream of atlasRouteTestRoute holds the second part's map
// number: after the count, the first map number, the first part's tag and
// step count and its two steps of 32 bytes.
inline constexpr std::size_t kAtlasRouteSecondMap = 4 + 4 + 8 + 2 * 32;
// Where it holds the direction of the second part's step i.
inline constexpr std::size_t atlasRouteSecondPartDirection(std::size_t i) {
    return kAtlasRouteSecondMap + 4 + 8 + i * 32 + 4;
}

// The bytes with a little-endian word put at at.
inline std::vector<std::uint8_t> atlasRouteTestWithWord(std::vector<std::uint8_t> bytes, std::size_t at,
                                                        std::uint32_t word) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
    return bytes;
}

inline std::vector<std::uint8_t> atlasRouteTestBytes(guidance::Route& route) {
    os::CBufferOutputStream out(256);
    route.save(out);
    return {out.bytes().begin(), out.bytes().end()};
}

}  // namespace routing::testing
