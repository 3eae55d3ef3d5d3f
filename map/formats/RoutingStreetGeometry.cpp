// The streets of the routing maps with traffic locations: a street object
// names the road nodes it runs through, and the road network's names (the
// street's and its settlement's) decide which edges belong to it.
//
// A street's road references start at byte (reference + header base) of the
// map stream, after the map's street record header ("YRAI"):
//   name field count (second header field bits), name fields (w0 bits each);
//   items, each: a presence bit (0 ends the list), the item's name text id
//   (w1 bits), a node id (the graph's node id bits), a bit "more nodes", a
//   bit "inline"; more and inline: aligned to a byte, node ids each followed
//   by a continuation bit (1: another follows); more alone: a distance of w2
//   bits back from the entry's first byte to such a list, byte aligned.
#include <memory>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/StreetData.h"
#include "map/formats/StreetSearch.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/formats/objects/SubObjectFilter.h"

namespace map {

namespace streetrefs {
namespace {

// Header levels below this have no road references.
constexpr std::uint8_t kFirstRoadReferenceLevel = 3;

bool hasRoadReference(const MapObject& object) {
    return object.dataReference != 0 && object.dataReference != MapObject::kNoDataReference;
}

bool isComposite(const EdgeRecord& edge) { return edge.isOlderComposite() || edge.isNewerComposite(); }

bool isPassable(const EdgeRecord& edge) {
    return (edge.flags & (EdgeRecord::kForward | EdgeRecord::kBackward)) != 0;
}

std::uint32_t otherEnd(const EdgeRecord& edge, std::uint32_t node) {
    return edge.nodeA == node ? edge.nodeB : edge.nodeA;
}

// One call's street: its names, the map's pieces it reads, and the caller's
// seeds record it fills.
class StreetQuery {
public:
    StreetQuery(RoutingVectorMap& map, MapObject& street, StreetSeeds& seeds,
                std::vector<std::vector<os::Point>>& out)
        : section_(*map.roadSection()), seeds_(seeds), out_(out) {
        MapSectionContext* context = map.sectionContext();
        language_ = context != nullptr ? context->currentLanguage() : map.languageId();
        streetName_ = street.getLocalizedName(language_);
        if (MapObject* area = street.getOwner(false)) areaName_ = area->getLocalizedName(language_);
    }

    // Whether the details at offset belong to the street; details gets them.
    bool passesNameTest(std::uint64_t offset, EdgeDetails& details) {
        section_.readEdgeDetails(offset, details, 0);
        return passesNameTest(details);
    }

    bool passesNameTest(const EdgeDetails& details) {
        if (details.nameA == -1 || details.nameB == -1) return false;
        os::String text;
        if (!section_.text(details.nameA, language_, text) || !text.equals(streetName_)) return false;
        text = os::String();
        return section_.text(details.nameB, language_, text) && text.equals(areaName_);
    }

    // Adds node n and, through the edges whose details name the street,
    // everything connected to it; each such edge's polyline is appended once
    // its far end has been added.  Kept off the call stack: a street may run
    // through thousands of nodes.
    void flood(std::uint32_t start) {
        struct Frame {
            std::uint32_t node;
            std::vector<EdgeRecord> edges;
            std::size_t next = 0;
            // The edge whose far end is being added; drawn when it returns.
            const EdgeRecord* pending = nullptr;
        };
        std::vector<std::unique_ptr<Frame>> stack;
        auto enter = [&](std::uint32_t n) {
            checkNode(n);
            if (seeds_.nodes.find(n) == seeds_.nodes.end()) {
                seeds_.nodes.emplace(n, StreetNodeEntry{});
                seeds_.tree.insert(StreetExpansionKey{0, n, 0});
            }
            auto frame = std::make_unique<Frame>();
            frame->node = n;
            incidentEdges(n, frame->edges);
            stack.push_back(std::move(frame));
        };
        enter(start);
        EdgeDetails details;
        while (!stack.empty()) {
            Frame& top = *stack.back();
            if (top.pending != nullptr) {
                appendPolyline(*top.pending);
                top.pending = nullptr;
            }
            if (top.next == top.edges.size()) {
                stack.pop_back();
                continue;
            }
            const EdgeRecord& edge = top.edges[top.next++];
            if (isComposite(edge)) continue;
            const std::uint64_t offset = section_.edgeGeometryOffset(edge);
            if (seeds_.visited.count(offset) != 0 || !passesNameTest(offset, details)) continue;
            seeds_.visited[offset] = 1;
            top.pending = &edge;
            enter(otherEnd(edge, top.node));
        }
    }

    // The bounded expansion from the nodes of the seeds' tree.
    void expand(std::uint32_t limit) {
        std::vector<EdgeRecord> edges;
        EdgeDetails details;
        while (!seeds_.tree.empty()) {
            const StreetExpansionKey smallest = seeds_.tree.takeSmallest();
            const std::uint32_t n = smallest.node;
            checkNode(n);
            incidentEdges(n, edges);
            for (const EdgeRecord& edge : edges) {
                if (isComposite(edge)) continue;
                const std::uint64_t offset = section_.edgeGeometryOffset(edge);
                if (seeds_.visited.count(offset) != 0) continue;
                const std::uint32_t m = otherEnd(edge, n);
                section_.readEdgeDetails(offset, details, 0);
                if (details.nameA != -1) {
                    if (!passesNameTest(details)) continue;
                    seeds_.visited[offset] = 0;
                    flood(m);
                } else {
                    seeds_.visited[offset] = 0;
                }
                step(smallest.cost, n, m, edge, offset, limit);
            }
        }
    }

    // The nodes an item list names, from reader on: each node id followed by
    // a continuation bit.
    void floodList(os::BitReader& reader, std::uint32_t idBits) {
        do {
            flood(reader.read(idBits));
        } while (reader.read(1) != 0);
    }

    void appendPolyline(const EdgeRecord& edge) {
        std::vector<os::Point> points;
        section_.edgePolyline(edge, points);
        out_.push_back(std::move(points));
    }

    // The first edge that the details at offset list; false when they list
    // none the graph has.
    bool firstEdge(std::uint64_t offset, EdgeRecord& out) {
        EdgeDetails details;
        section_.readEdgeDetails(offset, details, 0);
        return firstEdge(details, out);
    }

    bool firstEdge(const EdgeDetails& details, EdgeRecord& out) {
        if (details.edges.empty() || details.edges.front() >= section_.edgeCount()) return false;
        section_.readEdge(details.edges.front(), out);
        return true;
    }

    void checkNode(std::uint32_t n) const {
        if (n >= section_.nodeCount()) throwDamaged(u"street names a node beyond the road graph");
    }

private:
    void incidentEdges(std::uint32_t n, std::vector<EdgeRecord>& out) {
        NodeRecord node;
        section_.readNode(n, node);
        out.clear();
        std::vector<EdgeRecord> outgoing;
        section_.incomingEdges(node, out);
        section_.outgoingEdges(node, outgoing);
        out.insert(out.end(), outgoing.begin(), outgoing.end());
    }

    // The cost step of edge from n (reached at cost c) to m.
    void step(std::uint32_t c, std::uint32_t n, std::uint32_t m, const EdgeRecord& edge, std::uint64_t offset,
              std::uint32_t limit) {
        const std::uint64_t sum = std::uint64_t{c} + edge.length();
        const std::uint32_t cost = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
        auto found = seeds_.nodes.find(m);
        if (found != seeds_.nodes.end()) {
            if (found->second.predecessor == std::int64_t{n}) return;
            // Two fronts meet at m: the way between them belongs to the street.
            seeds_.visited[offset] = 1;
            appendPolyline(edge);
            drawBack(m);
            drawBack(n);
            StreetNodeEntry& entry = seeds_.nodes[m];
            if (cost < entry.cost) {
                if (seeds_.tree.erase(StreetExpansionKey{entry.cost, m, entry.detailsOffset}))
                    seeds_.tree.insert(StreetExpansionKey{cost, m, offset});
                entry.cost = cost;
                entry.detailsOffset = offset;
            }
            return;
        }
        seeds_.nodes.emplace(m, StreetNodeEntry{n, cost, offset});
        if (cost <= limit) seeds_.tree.insert(StreetExpansionKey{cost, m, offset});
    }

    // Draws the edges of the predecessor chain from node on, up to a seed,
    // a drawn edge or a node without predecessor.
    void drawBack(std::uint32_t node) {
        EdgeRecord edge;
        for (;;) {
            auto at = seeds_.nodes.find(node);
            if (at == seeds_.nodes.end()) return;
            const StreetNodeEntry entry = at->second;
            auto mark = seeds_.visited.find(entry.detailsOffset);
            if (mark == seeds_.visited.end() || mark->second == 1) return;
            mark->second = 1;
            if (firstEdge(entry.detailsOffset, edge)) appendPolyline(edge);
            if (entry.predecessor < 0) return;
            node = static_cast<std::uint32_t>(entry.predecessor);
        }
    }

    MapGraphSection& section_;
    StreetSeeds& seeds_;
    std::vector<std::vector<os::Point>>& out_;
    std::uint16_t language_ = 0;
    os::String streetName_;
    os::String areaName_;
};

// The street's road references, positioned after its name fields; false
// when the street has none or its header is of too low a level.
bool openRoadReferences(const MapObject& street, const StreetDataHeader& header, os::BitReader& out) {
    if (header.version < kFirstRoadReferenceLevel || header.stream == nullptr) return false;
    const std::uint64_t start = std::uint64_t{street.dataReference} + header.base;
    if (start > 0xFFFFFFFFu) return false;
    out = streets::readerAt(*header.stream, start * 8);
    const std::uint32_t names = out.read(header.countWidth);
    skipStreetBits(out, std::uint64_t{names} * header.widths[0]);
    return true;
}

// The next item's name text id, or -1 after the last item.
std::int64_t nextItem(os::BitReader& reader, const StreetDataHeader& header) {
    if (reader.read(1) == 0) return -1;
    return reader.read(header.widths[1]);
}

// The byte at which a shared node list starts: w2 bits back from the entry.
std::uint64_t sharedListAt(os::BitReader& reader, const StreetDataHeader& header, std::uint64_t entryByte) {
    const std::uint32_t back = reader.read(header.widths[2]);
    if (back > entryByte) throwDamaged(u"street node list before the start of the file");
    return entryByte - back;
}

}  // namespace
}  // namespace streetrefs

void RoutingVectorMap::collectStreetGeometry(std::uint32_t, MapObject&, std::vector<std::vector<os::Point>>&,
                                             StreetSeeds&) {}

void RoutingVectorMap::listStreetAddresses(MapObject&, SubObjectFilter&, FoundObjectIterator*&,
                                           FoundObjectIterator*&) {}

void RoutingVectorMapTmc::collectStreetGeometry(std::uint32_t limit, MapObject& street,
                                                std::vector<std::vector<os::Point>>& out,
                                                StreetSeeds& seeds) {
    RoadGraphData* data = graph();
    if (data == nullptr || roadSection() == nullptr) return;
    streetrefs::StreetQuery query(*this, street, seeds, out);
    if (seeds.mode != 0) {
        query.expand(limit);
        return;
    }
    const std::uint32_t idBits = data->header().nodeIdBits;
    if (streetrefs::hasRoadReference(street)) {
        StreetDataHeader header;
        if (!readStreetHeader(nullptr, true, header)) return;
        os::BitReader reader = os::BitReader::BitReaderAt(*mapStream(), 0, 0);
        if (!streetrefs::openRoadReferences(street, header, reader)) return;
        const std::uint64_t entryByte = std::uint64_t{street.dataReference} + header.base;
        while (streetrefs::nextItem(reader, header) >= 0) {
            query.flood(reader.read(idBits));
            const bool more = reader.read(1) != 0;
            const bool inlineList = reader.read(1) != 0;
            if (!more) continue;
            if (inlineList) {
                streets::alignToByte(reader);
                query.floodList(reader, idBits);
            } else {
                os::BitReader list =
                    streets::readerAt(*header.stream,
                                      streetrefs::sharedListAt(reader, header, entryByte) * 8);
                query.floodList(list, idBits);
            }
        }
        return;
    }

    const RoadGraphHeader& h = data->header();
    os::Point position;
    os::Rect bounds;
    if (h.roadSpatialIndex == 0 || !street.getPositionAndBounds(position, bounds, false)) return;
    std::unique_ptr<os::InputStream> gridStream(streamSource()->openStream(h.roadSpatialIndex, 0));
    if (!gridStream) return;
    std::unique_ptr<StreetGridReader> grid = StreetGridReader::create(*data, std::move(gridStream));
    if (!grid) return;
    const std::uint32_t shift = h.coordinateBits >= 31 ? 0 : 31 - h.coordinateBits;
    std::vector<std::uint64_t> offsets;
    grid->query(os::Point{position.x >> shift, position.y >> shift}, os::fixedCos(position.y), offsets);
    EdgeDetails details;
    EdgeRecord edge;
    for (std::uint64_t offset : offsets) {
        if (!query.passesNameTest(offset, details) || !query.firstEdge(details, edge)) continue;
        if (streetrefs::isComposite(edge) || !streetrefs::isPassable(edge)) continue;
        query.flood(roadSection()->edgeStartNode(edge));
    }
}

void RoutingVectorMapTmc::listStreetAddresses(MapObject& street, SubObjectFilter& request,
                                              FoundObjectIterator*& exact, FoundObjectIterator*& other) {
    RoadGraphData* data = graph();
    if (data == nullptr || roadSection() == nullptr || !streetrefs::hasRoadReference(street)) return;
    StreetDataHeader header;
    if (!readStreetHeader(nullptr, true, header)) return;
    os::BitReader reader = os::BitReader::BitReaderAt(*mapStream(), 0, 0);
    if (!streetrefs::openRoadReferences(street, header, reader)) return;
    const std::uint64_t entryByte = std::uint64_t{street.dataReference} + header.base;

    const std::uint16_t language = languageId();
    MapObject* area = street.getOwner(false);
    const os::String fullName = street.addressText(language, showsCountryInAddresses() ? 0 : 1);
    const os::String streetName = street.getLocalizedName(language);
    const os::String areaName = area != nullptr ? area->composeAddress(language, 4).text() : os::String();
    const std::uint32_t idBits = data->header().nodeIdBits;
    MapGraphSection& section = *roadSection();

    streets::StreetLists lists;
    for (std::int64_t code = streetrefs::nextItem(reader, header); code >= 0;
         code = streetrefs::nextItem(reader, header)) {
        ObjectInfo item;
        const auto text = static_cast<std::int32_t>(code);
        localizedNames(text, item.names);
        nameText(text, item.read.keyText, &item.read.nameLanguage);
        item.name = item.read.keyText;
        item.read.addressText = fullName;
        item.street = streetName;
        item.address = areaName;
        item.read.coordinateBits = VectorMapBase::header().coordinateBits();
        const std::uint32_t node = reader.read(idBits);
        if (node >= section.nodeCount()) throwDamaged(u"street names a node beyond the road graph");
        os::Point3 point;
        item.position = section.nodePoint(node, point).xy();
        item.read.firstPoint = item.position;
        item.read.boundsCorner = item.position;
        // Where the item's further nodes are listed (none: no reference).
        item.read.dataReference = MapObject::kNoDataReference;
        const bool more = reader.read(1) != 0;
        const bool inlineList = reader.read(1) != 0;
        if (more && inlineList) {
            streets::alignToByte(reader);
            item.read.dataReference = static_cast<std::uint32_t>(streets::bitPosition(reader) >> 3);
            do {
                if (reader.read(idBits) >= section.nodeCount())
                    throwDamaged(u"street names a node beyond the road graph");
            } while (reader.read(1) != 0);
        } else if (more) {
            item.read.dataReference =
                static_cast<std::uint32_t>(streetrefs::sharedListAt(reader, header, entryByte));
        }
        lists.add(request, item, street.mapNumber, nullptr);
    }
    streets::handOut(lists, exact, other);
}

}  // namespace map
