// A street grid for tests while the routing engine installs none: every
// query answers the given details offsets, and the queries are recorded.
// Installed for the object's life; one at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace map {
class MapGraphSection;
}

namespace map::testing {

class TestStreetGrid {
public:
    struct Query {
        os::Point point;
        std::int32_t cosine = 0;
    };

    explicit TestStreetGrid(std::vector<std::uint64_t> offsets);
    ~TestStreetGrid();
    TestStreetGrid(const TestStreetGrid&) = delete;
    TestStreetGrid& operator=(const TestStreetGrid&) = delete;

    // The details offsets of every edge of the section, in edge order.
    static std::vector<std::uint64_t> everyEdge(MapGraphSection& section);

    std::vector<std::uint64_t> offsets;
    std::vector<Query> queries;
    // Readers made by the factory.
    int created = 0;
};

}  // namespace map::testing
