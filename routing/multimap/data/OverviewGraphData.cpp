/*
 * Finds the overview tile of a map through a directory in the atlas file, opens it on first
 * request and answers element, crossing and cost questions from it. AtlasOverview owns the opened
 * OverviewGraphData objects through raw pointers in graphData_ and hands the same object out until
 * clearGraphData. Pricing an edge runs from the reached element's id to its map's data, on to the
 * node record, and then to the cost maps, whose answer is kept both in the edge and in that data.
 */
#include "routing/multimap/data/OverviewGraphData.h"

#include <new>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "routing/multimap/data/OverviewBytes.h"
#include "routing/multimap/data/OverviewTileKeys.h"

namespace routing::multimap {

namespace {

// The 32-bit little-endian word at position of the file; one that does not
// lie wholly in the file is damage.
std::uint32_t overviewWordIn(os::StreamSource& file, std::uint64_t position) {
    const std::uint64_t size = file.size();
    // Testing position first keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. With a size of 10, position 6 passes and 7 fails, as only 3 bytes remain.
    if (position > size || size - position < 4)
        throw map::MapFormatException(u"Damaged atlas file: overview data beyond the file");
    const std::unique_ptr<os::InputStream> stream(file.openStream(position, 4));
    std::uint8_t b[4] = {};
    if (!stream || !readOverviewBytes(*stream, b, 4))
        throw map::MapFormatException(u"Damaged atlas file: overview data beyond the file");
    return overviewWordAt(b);
}

}  // namespace

OverviewFiles::~OverviewFiles() = default;
OverviewCostMaps::~OverviewCostMaps() = default;

os::StreamSource& AtlasOverviewFiles::atlasFile() { return atlas_.indexSource(); }

std::unique_ptr<os::StreamSource> AtlasOverviewFiles::mapFile(std::int32_t mapNumber,
                                                              std::uint64_t& baseOffset) {
    // The atlas's map sources start at the map's first byte.
    baseOffset = 0;
    if (mapNumber < 0) return nullptr;
    return std::unique_ptr<os::StreamSource>(atlas_.mapSource(static_cast<std::uint32_t>(mapNumber)));
}

// The source must not be null, since the tile is built on *source_. Members initialise in
// declaration order, so source_ has to stay declared ahead of tile_.
OverviewGraphData::OverviewGraphData(std::unique_ptr<os::StreamSource> source, std::uint64_t offset,
                                     const app::RouteOptions& options)
    : source_(std::move(source)), tile_(std::make_unique<map::RoutingTile>(*source_, offset)) {
    tile_->setCostParameters(options);
}

OverviewGraphData::~OverviewGraphData() = default;

// Leaves out untouched unless it returns true.
bool OverviewGraphData::elementRecord(std::uint32_t localId, map::TileNodeRecord& out) {
    if (!OverviewTileKeys::fits(localId)) return false;
    std::vector<map::TileLink> links;
    if (!tile_->linksAtKey(OverviewTileKeys::memberKey(localId), true, links) || links.empty()) return false;
    // The key table finds a key by its range: the node must carry the key.
    std::uint64_t firstEdge = 0;
    const map::TileNodeRecord node = tile_->readNode(links.front().node, firstEdge);
    if (node.key != OverviewTileKeys::memberKey(localId)) return false;
    out = node;
    return true;
}

// Appends to out without clearing it, unlike crossings, so results of several calls can be
// gathered in one vector. Reached nodes whose key does not fit a member key are passed over.
void OverviewGraphData::membersReached(std::uint32_t localElement, bool fromElement,
                                       std::vector<std::uint32_t>& out) {
    if (!OverviewTileKeys::fits(localElement)) return;
    std::vector<map::TileLink> links;
    tile_->linksAtKey(OverviewTileKeys::elementKey(localElement), fromElement, links);
    std::uint64_t firstEdge = 0;
    for (const map::TileLink& link : links) {
        const std::uint32_t key = tile_->readNode(link.node, firstEdge).key;
        if (OverviewTileKeys::fits(key)) out.push_back(key);
    }
}

// An element without a record leaves out empty, since it is cleared before the lookup.
void OverviewGraphData::crossings(std::uint32_t localId, std::vector<Crossing>& out) {
    out.clear();
    map::TileNodeRecord node;
    if (!elementRecord(localId, node)) return;
    std::vector<map::TileEdge> edges;
    tile_->edgesOfNode(node.id, edges);
    std::uint64_t firstEdge = 0;
    for (const map::TileEdge& e : edges) {
        // Edges with a negative cost are left out, and so, below, are edges that lead back to the
        // same element or to a node whose key is no member key.
        if (e.cost < 0) continue;
        const std::uint32_t key = tile_->readNode(e.raw.target, firstEdge).key;
        if (!OverviewTileKeys::fits(key) || key == localId) continue;
        out.push_back(Crossing{key, e.cost, e.raw.id});
    }
}

void OverviewGraphData::storeCost(std::uint32_t element, std::int32_t cost) {
    if (costs_.insert(element, cost) == nullptr) throw std::bad_alloc();
}

bool OverviewGraphData::storedCost(std::uint32_t element, std::int32_t& cost) const {
    const std::int32_t* found = costs_.find(element);
    if (!found) return false;
    cost = *found;
    return true;
}

AtlasOverview::AtlasOverview(OverviewFiles& files, const OverviewLocation& location)
    : files_(files), location_(location) {}

// graphData_ holds plain pointers, so its own destruction would not free the objects.
AtlasOverview::~AtlasOverview() { clearGraphData(); }

std::int32_t AtlasOverview::loadOverviewNodes() {
    // The qualified name is needed: inside the class the unqualified one would find this method
    // instead of the free function.
    nodes_ = routing::multimap::loadOverviewNodes(files_.atlasFile(), location_.directoryPosition,
                                                  location_.nodePosition);
    return nodes_ ? 1 : 0;
}

// The junctions are read only when no components are kept; later calls return the kept ones
// whatever table they pass, until dropComponents. That call also ends the life of the reference
// returned here.
const RoutingComponents& AtlasOverview::components(const map::JunctionTable& junctions) {
    if (!components_) {
        // Built aside and moved in when complete, so an exception during the merge leaves nothing
        // half joined behind.
        auto made = std::make_unique<RoutingComponents>();
        made->mergeByJunctions(junctions);
        components_ = std::move(made);
    }
    return *components_;
}

void AtlasOverview::dropComponents() { components_.reset(); }

std::uint64_t AtlasOverview::tilePosition(std::int32_t mapNumber, std::unique_ptr<os::StreamSource>& source) {
    os::StreamSource& atlas = files_.atlasFile();
    const std::uint32_t directory = location_.directoryPosition;
    const std::uint32_t base = overviewWordIn(atlas, directory);
    // The directory starts with its base word, and each map has an 8-byte step after it, of which
    // the word at +4 is read: map 0 at directory + 4, map 3 at directory + 28.
    const std::uint32_t stored =
        overviewWordIn(atlas, std::uint64_t{directory} + 8 * static_cast<std::uint64_t>(mapNumber) + 4);
    // Unsigned 32-bit, as the directory stores it.
    const std::uint32_t position = stored + directory - base;
    if (location_.formatVersion < OverviewLocation::kTilesInMapFiles) {
        source.reset(atlas.clone());
        return position;
    }
    // In this format the atlas position holds a further word, the tile's offset inside the map's
    // own file. The source may come back null, which the caller has to test.
    const std::uint32_t inMap = overviewWordIn(atlas, position);
    std::uint64_t baseOffset = 0;
    source = files_.mapFile(mapNumber, baseOffset);
    return std::uint64_t{inMap} + baseOffset;
}

// The returned pointer stays owned by graphData_ and is valid until clearGraphData. The options
// reach a tile only when it is opened; a kept one is returned with the cost parameters it already
// has.
OverviewGraphData* AtlasOverview::overviewGraphData(std::int32_t mapNumber,
                                                    const app::RouteOptions& options) {
    if (mapNumber < 0 || mapNumber >= app::RoutingGraph::junctionMapNumber) return nullptr;
    if (OverviewGraphData* const* kept = graphData_.find(static_cast<std::uint32_t>(mapNumber))) return *kept;
    if (location_.directoryPosition == 0) return nullptr;
    std::unique_ptr<os::StreamSource> source;
    const std::uint64_t offset = tilePosition(mapNumber, source);
    if (!source) return nullptr;
    auto data = std::make_unique<OverviewGraphData>(std::move(source), offset, options);
    // Ownership is released only after the insert succeeds, so a failed insert still frees the
    // data.
    if (graphData_.insert(static_cast<std::uint32_t>(mapNumber), data.get()) == nullptr)
        throw std::bad_alloc();
    return data.release();
}

// Also discards the costs stored in each object. Emptying the table after the deletes keeps a
// later call, or the destructor, from deleting the same objects again.
void AtlasOverview::clearGraphData() {
    os::HashMap<std::uint32_t, OverviewGraphData*>::Iterator it(graphData_);
    for (OverviewGraphData** data = it.next(); data; data = it.next()) delete *data;
    graphData_.clear(true);
}

// Each early -1 leaves the edge unchanged, with nothing stored for it.
std::int32_t AtlasOverview::overviewEdgeCost(OverviewCostMaps& maps, std::uint32_t reached,
                                             OverviewEdge& edge, std::int32_t costIn, bool forward,
                                             bool withJams, const app::RouteOptions& options,
                                             const OverviewEndPlace& place) {
    if (reached == app::RoutingGraph::kNoElement) return -1;
    std::int32_t mapNumber = -1;
    const std::uint32_t localId = app::RoutingGraph::decodeElementId(reached, mapNumber);
    OverviewGraphData* data = overviewGraphData(mapNumber, options);
    if (!data) return -1;
    if (!maps.openRoutingMap(mapNumber)) return -1;
    map::TileNodeRecord record;
    if (!data->elementRecord(localId, record)) return -1;
    OverviewCostEntry from;
    from.kind = forward ? 1 : 2;
    // The incoming cost is passed on only in the forward direction; backward, from.cost keeps its
    // default.
    if (forward) from.cost = costIn;
    from.place = place;
    OverviewCostEntry to;
    to.kind = 0;
    // Points at the local record, so the entry must not be used beyond this call.
    to.record = &record;
    to.word = edge.word;
    const std::int32_t cost = maps.entryCost(mapNumber, from, to, withJams);
    edge.cost = cost;
    edge.computed = true;
    // The key is edge.element, but the cost lies in the data of the map that reached belongs to,
    // so storedCost has to be asked there.
    data->storeCost(edge.element, cost);
    return cost;
}

}  // namespace routing::multimap
