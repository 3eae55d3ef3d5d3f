// Routing tiles ("YRTR"): compact graph sections whose nodes and edges are
// named by the bit offsets of their records.  The routing core opens one per
// request and adds its own nodes and edges (the start and the destination of
// a route) beside the file's, under ids above the file's last ones.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/Geometry.h"
#include "map/sections/RoutingProfile.h"

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

class AttributeDictionary;

// The spatial grid of a version 3 tile.  Its layout belongs to the routing
// core, whose reader the program installs as the factory at start-up;
// without one, version 3 tiles find no links by position.
class TileSpatialIndex {
public:
    struct Entry {
        std::uint32_t linkWord = 0;
        os::Rect box;  // grid cells
    };
    // window: the tile from the index's position to its end (borrowed for
    // the index's lifetime).
    using Factory = std::unique_ptr<TileSpatialIndex> (*)(os::InputStream& window);

    virtual ~TileSpatialIndex();
    // The entries whose boxes meet cells (inclusive, grid cells).
    virtual void query(const os::Rect& cells, std::vector<Entry>& out) = 0;

    static void setFactory(Factory factory);
    static Factory factory();
};

struct TileNodeRecord {
    std::uint32_t id = 0;
    std::uint32_t key = 0;
    std::uint32_t value = 0;  // dictionary value, version 5
};

struct RawTileEdge {
    std::uint32_t id = 0;
    std::uint32_t target = 0;
    std::uint32_t length = 0;
    std::uint32_t costValue = 0;
    std::uint32_t accessMask = 0;
    std::array<std::uint32_t, 4> classWords{};
    std::array<std::uint8_t, 2> values{};
};

class RoutingTile;

struct TileEdge {
    const RoutingTile* tile = nullptr;
    RawTileEdge raw;
    std::int32_t cost = 0;  // -1: forbidden to the request
};

struct TileNodeInfo {
    std::uint32_t id = 0;
    // Bit 0: an inner node; bits 1 and up: its dictionary value.
    std::uint32_t flags = 0;
    // Added nodes: the ids of their edges.
    std::vector<std::uint32_t> edges;
};

// A link found by key or position: a node and its value (-1 for none).
struct TileLink {
    std::uint32_t node = 0;
    std::int32_t value = -1;
};

class RoutingTile {
public:
    static constexpr std::uint32_t kShortestBit = 1u << 9;

    // Reads the header of the tile at tileOffset of source (cloned); throws
    // MapFormatException for a tile it cannot read.  A damaged dictionary
    // code of a version 5 tile throws os::IOException, as the dictionary
    // reports it.
    RoutingTile(os::StreamSource& source, std::uint64_t tileOffset);
    ~RoutingTile();
    static std::unique_ptr<RoutingTile> open(os::StreamSource& source, std::uint64_t tileOffset);
    RoutingTile(const RoutingTile&) = delete;
    RoutingTile& operator=(const RoutingTile&) = delete;

    void setCostParameters(const app::RouteOptions& params);
    void setCostMask(std::uint32_t featureMask);

    // The node record and the bit position of its first edge record.
    TileNodeRecord readNode(std::uint32_t nodeId, std::uint64_t& firstEdgeBit);
    // Appends the node's raw edges; returns the id of the next node record.
    std::uint32_t nodeEdges(std::uint32_t nodeId, std::vector<RawTileEdge>& out);
    TileEdge edge(std::uint32_t edgeId);
    void setAddedEdge(std::uint32_t edgeId, std::uint32_t length, std::int32_t cost);
    const TileNodeInfo& nodeInfo(std::uint32_t nodeId);
    std::uint32_t addEdge(std::uint32_t target, std::uint32_t length, std::int32_t cost);
    std::uint32_t addNode(const std::vector<TileEdge>& edges);
    void edgesOfNode(std::uint32_t nodeId, std::vector<TileEdge>& out);
    // Version 3: by point (map units); versions 4 and 5: by key (x).  True
    // when anything was appended.
    bool linksAt(const os::Point& pointOrKey, bool direction, std::vector<TileLink>& out);
    bool linksAtKey(std::uint32_t key, bool direction, std::vector<TileLink>& out);

    std::uint32_t version() const { return version_; }
    std::uint32_t nodeAreaEnd() const { return nodeAreaEnd_; }
    std::uint32_t firstInnerNode() const { return firstInner_; }
    std::uint32_t lastFileEdge() const { return lastEdge_; }
    std::uint32_t nodeIdWidth() const { return nodeIdWidth_; }
    std::uint32_t gridBits() const { return gridBits_; }
    const std::array<std::uint32_t, 3>& storedValues() const { return stored_; }
    const std::vector<RoadClassDescriptor>& classes() const { return classes_; }
    const std::vector<std::uint32_t>& accessMasks() const { return accessMasks_; }
    const RoutingProfile& profile() const { return profile_; }

private:
    void readHeader();
    void readEdgeAt(os::BitReader& bits, std::uint64_t bit, RawTileEdge& edge);
    std::uint32_t readEdgeList(std::uint64_t bit, std::vector<RawTileEdge>& out);
    os::BitReader readerAt(std::uint64_t bit);
    void need(std::uint64_t bit, std::uint64_t count) const;
    std::int32_t costOf(const RawTileEdge& raw) const;
    bool appendNodeList(std::uint64_t listBit, std::vector<TileLink>& out);
    bool appendKeyList(std::uint64_t listBit, bool direction, std::vector<TileLink>& out);
    bool expandLinkWord(std::uint32_t word, bool direction, std::vector<TileLink>& out);
    bool linksAtPoint(const os::Point& point, bool direction, std::vector<TileLink>& out);

    std::unique_ptr<os::StreamSource> source_;
    std::unique_ptr<os::InputStream> stream_;
    std::unique_ptr<AttributeDictionary> dictionary_;
    std::uint64_t tileOffset_;
    std::uint64_t streamBits_ = 0;
    std::uint64_t nodeAreaBit_ = 0;

    std::uint32_t version_ = 0;
    std::array<std::uint32_t, 3> stored_{};
    std::uint32_t nodeAreaEnd_ = 0;
    std::uint32_t firstInner_ = 0;
    std::uint32_t lastEdge_ = 0;
    std::uint32_t keyIndexLimit_ = 0;
    std::uint32_t linkArea_ = 0;
    std::uint32_t indexPosition_ = 0;  // version 3: spatial index; else key table
    std::uint32_t dictionaryPosition_ = 0;
    std::uint32_t linkValueWidth_ = 0;
    std::uint32_t lengthWidth_ = 0;
    std::uint32_t costWidth_ = 0;
    std::uint32_t keyWidth_ = 0;
    std::uint32_t gridBits_ = 0;
    std::uint32_t nodeIdWidth_ = 0;
    std::uint32_t classIndexWidth_ = 0;
    std::uint32_t keyIndexWidth_ = 0;
    std::vector<RoadClassDescriptor> classes_;
    std::vector<std::uint32_t> accessMasks_;
    RoutingProfile profile_;
    std::uint32_t costMask_ = 0;

    std::unordered_map<std::uint32_t, TileNodeInfo> nodeInfo_;
    std::unordered_map<std::uint32_t, TileNodeInfo> addedNodes_;
    std::unordered_map<std::uint32_t, TileEdge> addedEdges_;
    std::vector<RawTileEdge> work_;
    std::uint32_t nextNode_ = 0;
    std::uint32_t nextEdge_ = 0;
};

}  // namespace map
