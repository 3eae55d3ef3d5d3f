// Routing tiles come from map files: whatever a tile holds, opening it and
// asking for nodes, edges, node information and links (and the nodes that
// links and edges name, as the overview build asks them) must end in a result
// or the map format error (or the input error of a damaged dictionary
// code, as the dictionary reports it), never a crash, an endless pass or an unbounded
// allocation.
//
// Input: the tile's bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/sections/RoutingTileData.h"
#include "map/testing/BorrowedSource.h"

namespace {

template <typename F>
void passOverDamage(F&& f) {
    try {
        f();
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    map::testing::BorrowedSource source(data, size);
    try {
        map::RoutingTile tile(source, 0);
        for (const std::uint32_t mask : {0x200u, 0x101u}) {
            tile.setCostMask(mask);
            std::uint32_t id = 0;
            for (int i = 0; i < 8 && id < tile.nodeAreaEnd(); ++i) {
                const std::uint32_t node = id;
                passOverDamage([&] {
                    std::vector<map::TileEdge> edges;
                    tile.edgesOfNode(node, edges);
                    for (const map::TileEdge& e : edges) tile.edge(e.raw.id);
                    tile.nodeInfo(node);
                    std::vector<map::RawTileEdge> raw;
                    id = tile.nodeEdges(node, raw);
                });
                if (id <= node) break;
            }
        }
        passOverDamage([&] { tile.edge(tile.lastFileEdge()); });
        passOverDamage([&] { tile.edge(tile.lastFileEdge() + 1); });
        // Member keys and element keys (bit 23) of an overview tile: the
        // overview build reads the nodes the links name, their edges and
        // the nodes those reach.
        for (const std::uint32_t key :
             {0u, 1u, 2u, 7u, 0x10u, 0x800000u, 0x800001u, 0xFFFFFFu, 0xFFFFFFFFu}) {
            passOverDamage([&] {
                std::vector<map::TileLink> links;
                tile.linksAtKey(key, true, links);
                tile.linksAtKey(key, false, links);
                if (links.size() > 8) links.resize(8);
                for (const map::TileLink& link : links) {
                    std::uint64_t firstEdge = 0;
                    passOverDamage([&] { tile.readNode(link.node, firstEdge); });
                    passOverDamage([&] {
                        std::vector<map::TileEdge> edges;
                        tile.edgesOfNode(link.node, edges);
                        for (const map::TileEdge& e : edges) tile.readNode(e.raw.target, firstEdge);
                    });
                }
            });
        }
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
    return 0;
}
