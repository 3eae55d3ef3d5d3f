// What the tests that route on the demo town share with the demo tool's
// edge lists: the interpreter that runs its networkx scripts, the last line
// a script wrote, a route's directed element keys, and the turn list of
// car_turns.edges without one directed edge, so that networkx routes as if
// a jam closed it.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace map::demo::testing {

// Debian's networkx is installed for Debian's interpreter.
inline constexpr const char* kTownPython = "/usr/bin/python3";

inline std::string lastLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string last;
    for (std::string line; std::getline(in, line);) last = line;
    return last;
}

// The directed element references (element x 2, + 1 against) the route
// runs over, each once, in order.
inline std::vector<std::uint32_t> elementsOf(guidance::Route& route) {
    std::vector<std::uint32_t> out;
    for (guidance::RouteIteratorHolder it = route.createElementIterator(0); it.isValid(); it->next()) {
        const std::int32_t id = it->currentConst().elementId;
        if (id >= 0 && (out.empty() || out.back() != static_cast<std::uint32_t>(id)))
            out.push_back(static_cast<std::uint32_t>(id));
    }
    return out;
}

// Rewrites the turn list without the turns into and out of one directed
// edge of the road list: the car may not drive that edge.
inline void dropDirectedEdge(const std::string& roadsPath, const std::string& turnsPath,
                             std::uint32_t element, bool backward) {
    std::int64_t dropped = -1;
    {
        std::ifstream roads(roadsPath);
        std::int64_t line = 0;
        for (std::string text; std::getline(roads, text);) {
            if (text.empty() || text[0] == '#') continue;
            std::istringstream fields(text);
            std::uint32_t u = 0, v = 0, cost = 0, town = 0, edge = 0, back = 0;
            fields >> u >> v >> cost >> town >> edge >> back;
            if (town == 0 && edge == element && (back != 0) == backward) dropped = line;
            ++line;
        }
    }
    ASSERT_GE(dropped, 0) << "the closed edge is one the car may drive";
    std::ifstream turns(turnsPath);
    std::string header;
    std::getline(turns, header);
    std::vector<std::string> comments;
    std::vector<std::string> kept;
    for (std::string text; std::getline(turns, text);) {
        if (text.empty()) continue;
        if (text[0] == '#') {
            comments.push_back(text);
            continue;
        }
        std::istringstream fields(text);
        std::int64_t i = 0, j = 0;
        fields >> i >> j;
        if (i != dropped && j != dropped) kept.push_back(text);
    }
    turns.close();
    // "# nodes N edges M": the count of turns changes.
    std::istringstream words(header);
    std::string hash, nodes, count, edges;
    words >> hash >> nodes >> count >> edges;
    std::ofstream out(turnsPath);
    out << hash << ' ' << nodes << ' ' << count << ' ' << edges << ' ' << kept.size() << '\n';
    for (const std::string& c : comments) out << c << '\n';
    for (const std::string& k : kept) out << k << '\n';
}

}  // namespace map::demo::testing
