// The grid of a version 3 routing tile: the routing core's spatial index
// ("YRRT") over grid cells, whose item ids are the tile's link words.  The
// program installs make() as the tiles' grid reader at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/sections/RoutingTileData.h"
#include "routing/graph/RoadSpatialIndexFile.h"

namespace routing {

class TileGridIndex final : public map::TileSpatialIndex {
public:
    // window: the index from its first byte; borrowed for the index's
    // lifetime.  A damaged header throws MapFormatException.
    explicit TileGridIndex(os::InputStream& window);
    ~TileGridIndex() override;

    // Each link word of the entries that meet cells, with the box of the
    // entry (or of its item) that named it.
    void query(const os::Rect& cells, std::vector<Entry>& out) override;

    static std::unique_ptr<map::TileSpatialIndex> make(os::InputStream& window);

private:
    os::InputStream& window_;
    SpatialIndex index_;
    std::vector<std::uint32_t> words_;
};

}  // namespace routing
