// The corridor search's questions answered by the atlas: the walk over the
// roads from the routing maps' road queries, the objects from the atlas's
// object search, and whether an object lies beside a road the vehicle may
// use.  Element ids are the directed global ids of AtlasRoadQueries; the
// start of a walk from a point is a piece of a road under an id of the
// walk's own, which readElement answers while the walk lives.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "guidance/corridor/CorridorAtlas.h"
#include "map/atlas/CorridorObjects.h"
#include "map/atlas/CorridorWalk.h"

namespace map {
class Atlas;
}

namespace routing::multimap {

class AtlasRoadQueries;

// The walk's roads over the road matcher's queries of the atlas.
class AtlasCorridorRoads final : public map::CorridorRoadNetwork {
public:
    // queries must outlive the roads.
    explicit AtlasCorridorRoads(AtlasRoadQueries& queries) : queries_(queries) {}

    bool nearestRoad(const os::Point& point, float radius, const app::RouteOptions& options,
                     map::CorridorRoadHit& out) override;
    bool road(std::uint32_t element, map::CorridorRoad& out) override;
    void next(std::uint32_t element, std::uint32_t node, const app::RouteOptions& options,
              std::vector<map::CorridorNext>& out) override;

private:
    AtlasRoadQueries& queries_;
};

class AtlasCorridor final : public guidance::CorridorAtlas {
public:
    // How far an object may lie from a usable road and still be reached.
    static constexpr float kAccessRadius = 100.0f;

    // roads and objects must outlive the corridor.
    AtlasCorridor(map::CorridorRoadNetwork& roads, map::CorridorObjectFinder& objects);
    ~AtlasCorridor() override;
    AtlasCorridor(const AtlasCorridor&) = delete;
    AtlasCorridor& operator=(const AtlasCorridor&) = delete;

    // Over the open atlas, which must outlive the corridor; null when it
    // has no routing maps to walk.
    static std::unique_ptr<AtlasCorridor> forAtlas(map::Atlas& atlas);

    // Null when the start has no usable road near it or the element cannot
    // be read.
    std::unique_ptr<guidance::CorridorWalker> createCorridorWalker(os::Point start,
                                                                   const app::RouteOptions& options,
                                                                   guidance::CorridorCallbacks& callbacks,
                                                                   std::int32_t walked,
                                                                   std::int32_t elementId) override;
    std::uint64_t enumerateObjects(const os::Rect& area, const map::SearchRequest& request,
                                   guidance::CorridorObjectSink& sink) override;
    std::int32_t isObjectAccessible(std::uint32_t key, std::uint32_t index, std::int32_t elementId,
                                    const app::RouteOptions& options) override;
    bool readElement(std::int32_t elementId, std::int32_t mode, guidance::CorridorElement& out) override;

private:
    class Walker;
    struct Owned;

    map::CorridorRoadNetwork& roads_;
    map::CorridorObjectFinder& objects_;
    std::unique_ptr<Owned> owned_;
    // The live walks by the first of their piece ids.
    std::unordered_map<std::uint32_t, Walker*> walkers_;
    std::uint32_t nextPieceId_ = map::CorridorWalk::kFirstPieceId;
    // Where the objects handed out lie, by their key pair, for the
    // accessibility question that comes later; kept while a walk lives.
    std::unordered_map<std::uint64_t, os::Point> positions_;
};

}  // namespace routing::multimap
