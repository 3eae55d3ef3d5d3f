// The road matcher's questions answered by the atlas: the roads near a fix
// from the routing maps' road queries, the links at a node from the atlas's
// adjacency (junctions between maps included), an element's summary from
// its map.  Every element is a directed one, one global id per way a road
// can be travelled: the map's local id doubled, plus 1 against the road's
// stored way, composed with the map's number, as the road explorer names
// them and as the atlas's element parts and the routes built on it take
// them.
//
// The roads and the ways open on them are those of the matcher's route
// options: a map's one-way roads are open one way only for the profile of
// a request.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "guidance/matching/RoadQueries.h"
#include "routing/multimap/data/AtlasRouting.h"

namespace map {
class Map;
}

namespace routing::multimap {

class AtlasRoadQueries final : public guidance::RoadQueries {
public:
    // Room for the links of a node that joins the roads of several maps.
    static constexpr std::uint32_t kMaxLinksPerNode = 64;
    // The longest link length a RoadLink can carry, in metres.
    static constexpr std::uint32_t kLongestLink = 0xFFFFFFFFu >> guidance::RoadLink::kLengthShift;

    // Over the atlas's routing source, which the queries own.  May throw
    // os::Exception when the atlas's junction table is damaged.
    explicit AtlasRoadQueries(std::unique_ptr<AtlasRoutingSource> source);
    ~AtlasRoadQueries() override;
    AtlasRoadQueries(const AtlasRoadQueries&) = delete;
    AtlasRoadQueries& operator=(const AtlasRoadQueries&) = delete;

    // The queries over map, which must outlive them; null when it is no
    // atlas or its junction table cannot be read.
    static std::unique_ptr<AtlasRoadQueries> forAtlas(map::Map& map);

    void findRoadElements(const os::Point& point, float radius, const app::RouteOptions& options,
                          std::vector<guidance::RoadHit>& out) override;
    // The ways that leave node, the way back along the element's own road
    // left out.
    std::uint32_t elementLinks(std::uint32_t element, std::uint32_t node, const app::RouteOptions& options,
                               std::vector<guidance::RoadLink>& out) override;
    bool elementInfo(std::uint32_t element, map::RoadPoint& out) override;
    std::uint32_t maxLinksPerNode() override { return kMaxLinksPerNode; }

    // The directed id of a map-local directed id; kNoElement when the map
    // number is no routing map's or the id does not fit its map's field.
    static std::uint32_t globalDirectedId(std::int32_t mapNumber, std::uint32_t localDirected);

    AtlasRouting& routing() { return routing_; }

private:
    std::unique_ptr<AtlasRoutingSource> source_;
    AtlasRouting routing_;
    std::vector<NearbyRoadRecord> nearby_;
    std::vector<AdjacentEdgeRecord> adjacency_;
};

}  // namespace routing::multimap
