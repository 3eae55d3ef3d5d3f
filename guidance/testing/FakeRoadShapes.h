// A small road network near latitude 0 (where the latitude cosine is
// exactly 1), laid out in metres, answering the element and link queries
// of road tracing.  Each element is one-way along its shape; the elements
// linked at a node are those that start there, the way back excepted.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "guidance/ahead/RoadTracing.h"

namespace guidance::testing {

class FakeRoadShapes final : public RoadShapeQueries {
public:
    // Metres east and north of (0, 0) as map units.
    static os::Point unitsAt(double east, double north);

    std::uint32_t addNode(double east, double north);
    // An element from node a to node b through the given points (metres)
    // between them; answers its id.  Its length is that of its shape.
    std::int32_t addElement(std::uint32_t a, std::uint32_t b,
                            const std::vector<std::pair<double, double>>& between = {},
                            std::uint16_t kind = 3);
    // The element from node a straight to a new node metres away at the
    // heading (degrees, 0 east, counter-clockwise); answers its id.
    std::int32_t addElementAt(std::uint32_t a, double heading, double metres, std::uint16_t kind = 3);

    bool loadElement(std::int32_t element, map::RoadPoint& record, std::uint32_t parts) override;
    std::uint32_t linkCapacity() override { return 8; }
    std::uint32_t elementLinks(std::int32_t element, std::uint32_t node, std::vector<RoadLink>& out) override;

    // Every element asked for, in order.
    std::vector<std::int32_t> loads;
    // When set, loading it fails.
    std::int32_t unloadable = -1;

private:
    struct Element {
        std::uint32_t a;
        std::uint32_t b;
        std::vector<os::Point> shape;
        std::uint16_t kind;
        std::uint32_t length;
    };
    std::vector<std::pair<double, double>> nodes_;
    std::vector<Element> elements_;
};

}  // namespace guidance::testing
