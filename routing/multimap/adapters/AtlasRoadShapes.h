// Road tracing's questions answered by the atlas: an element's shape and
// summary from its map, and the ways that leave its end node from the
// atlas's adjacency, junctions between maps included.  Elements are the
// directed ones of AtlasRoadQueries, which answers the links.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "guidance/ahead/RoadTracing.h"

namespace map {
class Map;
}

namespace routing::multimap {

class AtlasRoadQueries;

class AtlasRoadShapes final : public guidance::RoadShapeQueries {
public:
    explicit AtlasRoadShapes(std::unique_ptr<AtlasRoadQueries> queries);
    ~AtlasRoadShapes() override;
    AtlasRoadShapes(const AtlasRoadShapes&) = delete;
    AtlasRoadShapes& operator=(const AtlasRoadShapes&) = delete;

    // The queries over map, which must outlive them; null when it is no
    // atlas or its junction table cannot be read.
    static std::unique_ptr<AtlasRoadShapes> forAtlas(map::Map& map);

    bool loadElement(std::int32_t element, map::RoadPoint& record, std::uint32_t parts) override;
    std::uint32_t linkCapacity() override;
    std::uint32_t elementLinks(std::int32_t element, std::uint32_t node,
                               std::vector<guidance::RoadLink>& out) override;

private:
    std::unique_ptr<AtlasRoadQueries> queries_;
    // The ways open to a car, as the road matcher asks them, so that the
    // road ahead goes where the match may go.
    app::RouteOptions options_;
};

}  // namespace routing::multimap
