// The routestream_fuzz corpus, made by the map file writer over the fuzz
// target's row of twelve elements (100 m, five points each, element i from
// node i to node i + 1) and its shortcuts 12 to 15: routes along and
// against the row, through shortcuts, on one element, and the broken
// streams the reader rejects.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/RouteStreamWriter.h"

namespace routing {
namespace {

namespace w = map::writer;

// A position on element id of the row, along metres from its start.
w::RouteStreamEnd seedEnd(std::uint32_t id, std::uint32_t along) {
    w::RouteStreamEnd e;
    e.element = id;
    e.cost = 100;
    e.startNode = id;
    e.endNode = id + 1;
    e.lengthFlags = 100;
    e.along = along;
    e.segment = static_cast<std::int32_t>(along / 25 + 1);
    e.x = static_cast<std::int32_t>(id * 1000 + along * 10);
    e.y = static_cast<std::int32_t>((id % 2) * 50);
    e.queryX = e.x;
    e.queryY = e.y + 10;
    return e;
}

w::RouteStreamContent seedRoute(std::uint32_t from, std::uint32_t to, bool forward,
                                std::vector<w::RouteStreamElement> elements) {
    w::RouteStreamContent c;
    c.start = seedEnd(from, 30);
    c.target = seedEnd(to, 60);
    c.startNode.id = static_cast<std::int32_t>(forward ? from + 1 : from);
    c.targetNode.id = static_cast<std::int32_t>(forward ? to : to + 1);
    c.weight = 1234;
    c.elements = std::move(elements);
    return c;
}

map::testing::FuzzSeeds routeStreamFuzzSeeds() {
    map::testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, const w::RouteStreamContent& c) {
        seeds.emplace_back(name, w::writeRouteStream(c));
    };
    std::vector<w::RouteStreamElement> along;
    for (std::int32_t i = 1; i <= 6; ++i) along.push_back({1, i});
    add("along", seedRoute(1, 6, true, along));
    std::vector<w::RouteStreamElement> against;
    for (std::int32_t i = 9; i >= 3; --i) against.push_back({0, i});
    add("against", seedRoute(9, 3, false, against));
    add("shortcuts", seedRoute(0, 4, true, {{1, 0}, {1, 13}, {1, 15}, {1, 14}, {1, 4}}));
    w::RouteStreamContent one = seedRoute(7, 7, true, {{1, 7}});
    one.startNode.id = -1;
    one.targetNode.id = -1;
    add("one_element", one);
    w::RouteStreamContent back = one;
    back.start = seedEnd(7, 80);
    add("one_element_back", back);

    w::RouteStreamContent beyond = seedRoute(1, 3, true, {{1, 1}, {1, 2}, {1, 3}});
    beyond.count = 4;
    add("count_beyond", beyond);
    w::RouteStreamContent huge = beyond;
    huge.count = 0xFFFFFFF0u;
    add("count_huge", huge);
    add("forward_2", seedRoute(1, 3, true, {{1, 1}, {2, 2}, {1, 3}}));
    add("element_outside", seedRoute(1, 3, true, {{1, 1}, {1, 16}, {1, 3}}));
    add("element_negative", seedRoute(1, 3, true, {{1, 1}, {1, -2}, {1, 3}}));
    w::RouteStreamContent candidate = seedRoute(1, 3, true, {{1, 1}, {1, 2}, {1, 3}});
    candidate.target.element = 40;
    add("target_outside", candidate);
    const std::vector<std::uint8_t> whole = w::writeRouteStream(seedRoute(1, 3, true, {}));
    seeds.emplace_back("short", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 300));
    return seeds;
}

TEST(RouteStreamFuzzSeeds, CorpusIsTheWritersStreams) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "routestream_fuzz", routeStreamFuzzSeeds());
}

}  // namespace
}  // namespace routing
