/*
 * Joins border nodes of different maps that lie close together and writes the tables that describe
 * those groups. Nodes are first collected map by map into one list, then linked through a spatial
 * index, and the linked list is turned into bit-packed tables. A group is a ring: each member
 * holds the list index of the next, and the last leads back to the first. Once linked, the list
 * must therefore keep its order. Separately, id translations read from a map's graph are gathered
 * and later used up, ring by ring, when the value lists are written.
 */
#include "map/atlas/indexwriter/BorderNodeLinks.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "app/modules/RoutingGraph.h"
#include "base/streams/BitWriter.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/IntMath.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoutingTileData.h"

namespace map {

namespace {

using app::RoutingGraph;

// 2^shift, or 0 when shift is 32 or more: a precision above the shift's
// base wraps the unsigned subtraction and so gives a point box.
std::int64_t halfSize(std::uint32_t shift) { return shift >= 32 ? 0 : std::int64_t{1} << shift; }

std::int32_t clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Boxes near the ends of the coordinate range stop at them rather than wrap
// round to the other side.
RTreeBox boxAround(const BorderNode& node, std::int64_t half) {
    // The sums are done in 64 bits so that clamping sees the true value: x = 2147483000 with half
    // 1024 gives 2147484024, which is cut to 2147483647.
    return {clampToInt32(std::int64_t{node.x} - half), clampToInt32(std::int64_t{node.y} - half),
            clampToInt32(std::int64_t{node.x} + half), clampToInt32(std::int64_t{node.y} + half)};
}

// Tables refer to each other by 32-bit positions. Bits still held by a bit writer are not counted,
// which is why the writer is flushed before a position is taken.
std::uint32_t positionOf(os::OutputStream& stream) { return static_cast<std::uint32_t>(stream.tell()); }

}  // namespace

std::int32_t BorderNode::mapNumber() const { return RoutingGraph::mapOfElementId(id); }

// Appends the map's pending nodes to a list shared by all maps and returns how many were added,
// not the length of the list. The map number becomes part of every id, which is how the linker
// later tells the maps apart.
std::uint32_t collectBorderLinks(RoutingVectorMap& map, std::int32_t mapNumber, std::uint32_t edgeSlots,
                                 BorderNodeList& nodes) {
    const auto precision = static_cast<std::uint8_t>(map.getGraphLevel());
    RouteEdgeEntry blank;
    blank.edge = 0xFFFFFFFFu;
    blank.node = 0xFFFFFFFFu;
    blank.endNode = 0xFFFFFFFFu;
    blank.flags = 0x401;
    blank.edgeAgain = 0xFFFFFFFFu;
    // The slots are room for the reader to put edges in; nothing here looks at their content, just
    // at the number returned.
    std::vector<RouteEdgeEntry> slots(edgeSlots, blank);

    std::uint32_t count = 0;
    os::Point point;
    // -1 serves both as the start value and as the sign that no node is left.
    for (std::int32_t node = map.nextPendingNode(-1, point); node != -1;
         node = map.nextPendingNode(node, point)) {
        RoutingNode record;
        const std::uint32_t edges =
            map.readNodeWithEdges(static_cast<std::uint32_t>(node), record,
                                  slots.empty() ? nullptr : slots.data(), edgeSlots, nullptr);
        BorderNode border;
        border.id = RoutingGraph::makeElementId(mapNumber, static_cast<std::uint32_t>(node));
        // Records whether the node has any edge; the flag ends up as one bit in the member and
        // node tables.
        border.flag = edges > 0 ? 1 : 0;
        border.precision = precision;
        border.x = point.x;
        border.y = point.y;
        nodes.push_back(border);
        ++count;
    }
    return count;
}

// Called for a node found near the anchor, and splices it in right behind the anchor. With anchor
// 5, finding 8 gives 5→8→5, and then finding 9 gives 5→9→8→5. Every case returns true, so a
// refused candidate is passed over like an accepted one.
bool BorderRingLinker::operator()(BorderNode* candidate, const RTreeBox&) {
    BorderNode& anchor = nodes_[anchor_];
    // A node already in a ring is left alone: overwriting its link would cut that ring open, and
    // the loops that walk rings would not come back to their start.
    if (candidate == &anchor || candidate->inGroup()) return true;
    // Just the anchor's map is compared, so two nodes of one other map can both join the ring.
    if (candidate->mapNumber() == anchor.mapNumber()) return true;
    // The index comes from pointer distance, so the candidate must point into this very list, and
    // the list must not have been reallocated since the pointers were stored.
    const auto index = static_cast<std::uint32_t>(candidate - nodes_.data());
    candidate->ring = anchor.inGroup() ? anchor.ring : anchor_;
    anchor.ring = index;
    return true;
}

// Works in two passes: all nodes go into the index first, so that a search also finds nodes
// further down the list. Cancelling ends the passes early, leaving the links made so far and a
// count for the nodes visited.
std::uint32_t BorderNodeLinker::link(BorderNodeList& nodes, os::ProgressBase& progress) {
    progress.setInputRange(0, 100);
    AtlasRTree<BorderNode> index;
    for (BorderNode& node : nodes) {
        if (progress.isCancelled()) break;
        // At precision 20 a node's box reaches 2^10 = 1024 to each side and the search box below
        // 2^11 = 2048, so two such nodes can meet when they are less than 3072 apart on both axes.
        const RTreeBox box = boxAround(node, halfSize(30u - node.precision));
        if (!index.insert(box, &node)) throw std::bad_alloc();
    }

    const std::uint64_t total = std::uint64_t{nodes.size()} + 1;
    std::uint32_t grouped = 0;
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        if (progress.isCancelled()) break;
        BorderNode& node = nodes[i];
        // A node that was taken into a ring does not search again, so groups do not grow in
        // chains. If A reaches B, and B but not A reaches C, then A and B form the group and C
        // does not join through B.
        if (!node.inGroup()) {
            const RTreeBox search = boxAround(node, halfSize(31u - node.precision));
            index.search(search, BorderRingLinker(nodes, i));
        }
        if (node.inGroup()) ++grouped;
        // Reported every 100 nodes and staying below 50: with 199 nodes, the hundredth gives 50 *
        // 100 / 200 = 25.
        if ((i + 1) % 100 == 0)
            progress.setValue(
                static_cast<std::int32_t>(std::min<std::uint64_t>(100, 50 * (i + 1ull) / total)));
    }
    return grouped;
}

// Writes five tables and behind them a directory with their positions, counts and field widths;
// the directory's position is returned. A table's widths come from totals, so the steps that count
// have to run before the steps that use the widths. Rings must be closed, or the walks below do
// not end.
std::uint32_t BorderNodeLinks::writeTables(os::OutputStream& stream, const BorderNodeList& nodes) {
    struct Group {
        std::uint32_t leader;
        std::uint32_t firstMember;
        std::uint32_t memberCount;
    };
    struct Entry {
        std::uint32_t id;
        std::uint32_t group;
        bool flagged;
    };
    os::BitWriter bits(stream);

    // Members: each group once, at its leader, sorted by map.
    const std::uint32_t positionA = positionOf(stream);
    std::vector<bool> handled(nodes.size(), false);
    std::vector<Group> groups;
    std::vector<std::uint32_t> members;
    std::uint32_t memberTotal = 0;
    std::uint32_t largestGroup = 0;
    // Stays -1 when there is no group, which makes the map count 0.
    std::int32_t highestMap = -1;
    for (std::uint32_t p = 0; p < nodes.size(); ++p) {
        if (handled[p]) continue;
        handled[p] = true;
        if (!nodes[p].inGroup()) continue;
        // The group's members start where the earlier groups' members stop.
        Group group{p, memberTotal, 0};
        members.clear();
        std::uint32_t q = p;
        // Steps before it stores, so the leader is collected last: the ring 5→9→8→5 gives 9, 8, 5.
        // All members are marked handled, which keeps the outer loop from writing the group again.
        do {
            q = nodes[q].ring;
            members.push_back(q);
            handled[q] = true;
            highestMap = std::max(highestMap, nodes[q].mapNumber());
        } while (q != p);
        group.memberCount = static_cast<std::uint32_t>(members.size());
        memberTotal += group.memberCount;
        largestGroup = std::max(largestGroup, group.memberCount);
        // Members of one map keep their order round the ring.
        std::stable_sort(members.begin(), members.end(), [&](std::uint32_t a, std::uint32_t b) {
            return nodes[a].mapNumber() < nodes[b].mapNumber();
        });
        for (std::uint32_t m : members) {
            bits.write(32, nodes[m].id);
            bits.write(1, 0);
            bits.write(1, nodes[m].flag & 1u);
        }
        groups.push_back(group);
    }
    // Each table starts from a flushed writer, so its position in the directory is a position in
    // the stream.
    bits.flush();

    // Groups: where their members start, how many, and the leader's place;
    // meanwhile every member goes to its map's list.
    const std::uint32_t positionB = positionOf(stream);
    // Wide enough for the total, hence for any start index: 5 members give 3 bits.
    const std::uint32_t memberWidth = os::bitLength(memberTotal);
    const std::uint32_t sizeWidth = os::bitLength(largestGroup);
    const std::uint32_t mapCount = static_cast<std::uint32_t>(highestMap + 1);
    // Indexed directly by map number. The highest number was taken over the same members that are
    // sorted in here, so the index stays below the size.
    std::vector<std::vector<Entry>> byMap(mapCount);
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        const BorderNode& leader = nodes[group.leader];
        bits.write(memberWidth, group.firstMember);
        bits.write(sizeWidth, group.memberCount);
        bits.write(32, static_cast<std::uint32_t>(leader.x));
        bits.write(32, static_cast<std::uint32_t>(leader.y));
        std::uint32_t q = group.leader;
        do {
            q = nodes[q].ring;
            byMap[static_cast<std::uint32_t>(nodes[q].mapNumber())].push_back(
                {nodes[q].id, g, nodes[q].flag != 0});
        } while (q != group.leader);
    }
    bits.flush();

    // Node entries, map by map in id order; one run per map that has any.
    struct Run {
        std::uint32_t firstEntry;
        std::uint32_t length;
    };
    const std::uint32_t positionC = positionOf(stream);
    const auto groupWidth = os::bitLength(static_cast<std::uint32_t>(groups.size()));
    std::vector<Run> runs;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mapRuns;  // first run, run count
    std::uint32_t entryTotal = 0;
    std::uint32_t longestRun = 0;
    std::uint32_t mostRuns = 0;
    for (std::vector<Entry>& entries : byMap) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.id < b.id; });
        for (const Entry& e : entries) {
            bits.write(32, e.id);
            bits.write(groupWidth, e.group);
            bits.write(1, e.flagged ? 1 : 0);
        }
        // Taken before a run is added, so a map without entries points at the next run with a
        // count of 0. With entries in maps 1 and 3, maps 0 to 3 get (0,0), (0,1), (1,0), (1,1).
        const auto firstRun = static_cast<std::uint32_t>(runs.size());
        if (entries.empty()) {
            mapRuns.emplace_back(firstRun, 0);
            continue;
        }
        const auto length = static_cast<std::uint32_t>(entries.size());
        runs.push_back({entryTotal, length});
        mapRuns.emplace_back(firstRun, 1);
        entryTotal += length;
        longestRun = std::max(longestRun, length);
        mostRuns = std::max(mostRuns, 1u);
    }
    bits.flush();

    const std::uint32_t positionD = positionOf(stream);
    const std::uint32_t itemWidth = os::bitLength(entryTotal);
    // At least one bit, even when there are no runs at all.
    const std::uint32_t runLengthWidth = std::max(1u, os::bitLength(longestRun));
    for (const Run& run : runs) {
        bits.write(1, 0);
        bits.write(itemWidth, run.firstEntry);
        bits.write(runLengthWidth, run.length);
    }
    bits.flush();

    // Every map number up to the highest has its line, with runs or not.
    const std::uint32_t positionE = positionOf(stream);
    const auto runWidth = os::bitLength(static_cast<std::uint32_t>(runs.size()));
    const std::uint32_t mapRunWidth = os::bitLength(mostRuns);
    for (const auto& [firstRun, count] : mapRuns) {
        bits.write(runWidth, firstRun);
        bits.write(mapRunWidth, count);
    }
    bits.flush();

    const std::uint32_t positionF = positionOf(stream);
    // The positions do not go out in the order the tables were written: the map lines (E) come
    // before the runs (D), and a reader depends on that.
    for (const std::uint32_t word : {positionA, positionB, positionC, positionE, positionD,
                                     static_cast<std::uint32_t>(groups.size()), mapCount})
        bits.write(32, word);
    // A width of 32 is stored as 0.
    for (const std::uint32_t width :
         {memberWidth, sizeWidth, itemWidth, runLengthWidth, 1u, runWidth, mapRunWidth})
        bits.write(5, width);
    bits.flush();
    return positionF;
}

// Writes one list per ring that has at least two values, and returns where the lists start, or 0
// if none was written. Values are removed as they are looked up, so a ring yields its list at its
// first node, and its other nodes find nothing left; no separate mark for finished rings is
// needed.
std::uint32_t BorderNodeLinks::writeValues(os::OutputStream& stream, const BorderNodeList& nodes,
                                           ElementIdValues& values) {
    if (nodes.empty() || values.count() == 0) return 0;
    const std::uint32_t start = positionOf(stream);
    os::DataWriter out(stream);
    bool wrote = false;
    std::vector<std::uint32_t> collected;
    for (const BorderNode& p : nodes) {
        if (!p.inGroup()) {
            // A node outside any ring has no partner to share a value with, so its value is
            // dropped.
            values.erase(p.id);
            continue;
        }
        collected.clear();
        const BorderNode* q = &p;
        do {
            if (const std::uint32_t* value = values.find(q->id)) {
                // The value is copied before the erase, since the pointer refers to the entry
                // being removed.
                collected.push_back(*value);
                values.erase(q->id);
            }
            q = &nodes[q->ring];
        } while (q != &p);
        // A single value forms no list, yet it has already been removed from the values by now.
        if (collected.size() < 2) continue;
        // The count has one byte: a longer list would be read as another.
        if (collected.size() > 255)
            throw CreateAtlasException(
                u"CreateAtlas exception: more than 255 values in a border node value list",
                static_cast<std::int32_t>(collected.size()));
        stream.writeByte(static_cast<std::uint8_t>(collected.size()));
        for (const std::uint32_t value : collected) out.writeU32(value);
        wrote = true;
    }
    if (!wrote) return 0;
    // Ends the lists. It cannot be mistaken for a count, because every list written has at least
    // two values.
    stream.writeByte(0);
    return start;
}

// Returns false if the map wrote no graph stamp, and true otherwise, even when no source could be
// had and no translation was added.
bool BorderNodeLinks::collectIdTranslations(Map& map, os::OutputStream& stream, std::int32_t mapNumber,
                                            ElementIdValues& values) {
    if (!map.writeGraphStamp(stream)) return false;
    std::uint64_t position = 0;
    const std::unique_ptr<os::StreamSource> source(map.graphStamp(position));
    if (!source) return true;
    try {
        RoutingTile tile(*source, position);
        std::vector<RawTileEdge> edges;
        std::uint32_t node = 0;
        // The next node's index is what reading the edges returns, so they are read to move on and
        // their content is not used.
        while (node < tile.nodeAreaEnd()) {
            std::uint64_t firstEdge = 0;
            const TileNodeRecord record = tile.readNode(node, firstEdge);
            // Key and value both carry the map number, which lets the values be looked up by the
            // ids of border nodes.
            const auto key = RoutingGraph::makeElementId(mapNumber, record.key);
            const auto value = RoutingGraph::makeElementId(mapNumber, record.id);
            // A failed insert is reported as lack of memory; the handler below takes format errors
            // alone, so this one reaches the caller.
            if (values.insert(key, value) == nullptr) throw std::bad_alloc();
            edges.clear();
            node = tile.nodeEdges(node, edges);
        }
    } catch (const MapFormatException&) {
        // What was read before the damage stays.
    }
    return true;
}

}  // namespace map
