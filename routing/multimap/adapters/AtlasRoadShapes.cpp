/*
 * Forwards road tracing's questions to an owned AtlasRoadQueries, turning signed element ids into
 * its unsigned ones and passing the same route options for shapes and links.
 */
#include "routing/multimap/adapters/AtlasRoadShapes.h"

#include <utility>

#include "map/formats/RoadPoint.h"
#include "routing/multimap/adapters/AtlasRoadQueries.h"

namespace routing::multimap {

AtlasRoadShapes::AtlasRoadShapes(std::unique_ptr<AtlasRoadQueries> queries) : queries_(std::move(queries)) {}

// Defined here, where AtlasRoadQueries is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
AtlasRoadShapes::~AtlasRoadShapes() = default;

std::unique_ptr<AtlasRoadShapes> AtlasRoadShapes::forAtlas(map::Map& map) {
    std::unique_ptr<AtlasRoadQueries> queries = AtlasRoadQueries::forAtlas(map);
    if (!queries) return nullptr;
    return std::make_unique<AtlasRoadShapes>(std::move(queries));
}

bool AtlasRoadShapes::loadElement(std::int32_t element, map::RoadPoint& record, std::uint32_t parts) {
    // The cast below would turn -1 into 4294967295, so negative ids stop here and record stays
    // untouched.
    if (element < 0) return false;
    return queries_->routing().loadElementParts(static_cast<std::uint32_t>(element), record, parts,
                                                &options_);
}

std::uint32_t AtlasRoadShapes::linkCapacity() { return AtlasRoadQueries::kMaxLinksPerNode; }

std::uint32_t AtlasRoadShapes::elementLinks(std::int32_t element, std::uint32_t node,
                                            std::vector<guidance::RoadLink>& out) {
    // Cleared before the sign check, so a refused element leaves no links from an earlier call.
    out.clear();
    if (element < 0) return 0;
    return queries_->elementLinks(static_cast<std::uint32_t>(element), node, options_, out);
}

}  // namespace routing::multimap
