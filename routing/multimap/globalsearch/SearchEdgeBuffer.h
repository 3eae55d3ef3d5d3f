// The edge buffer of one bidirectional search over several maps: what the
// search keeps of its two seeds, and the listers that fill the buffer with
// the edges of one element at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/atlas/JunctionTable.h"
#include "routing/multimap/mapgraphs/EdgeListers.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"
#include "routing/search/FlatIndex.h"

namespace routing::multimap {

class GlobalSearchGraph;
struct SearchEdgeRef;

class SearchEdgeBuffer {
public:
    // Sides of the search.
    static constexpr int kForward = 0;
    static constexpr int kBackward = 1;

    explicit SearchEdgeBuffer(GlobalSearchGraph& graph);
    virtual ~SearchEdgeBuffer();
    SearchEdgeBuffer(const SearchEdgeBuffer&) = delete;
    SearchEdgeBuffer& operator=(const SearchEdgeBuffer&) = delete;

    // What seeding a side keeps: the seed element and the extra cost word
    // and length of its first listed edge.
    void setSeed(int side, std::uint32_t element, std::uint32_t value, std::uint32_t length);
    std::uint32_t seedElement(int side) const { return seeds_[side].element; }
    std::uint32_t seedValue(int side) const { return seeds_[side].value; }
    std::uint32_t seedLength(int side) const { return seeds_[side].length; }
    std::int32_t seedMap(int side) const { return seedMaps_[side]; }

    // Hands the listers their seed values and cost models for the seeds
    // now held.
    virtual void reset();
    // Replaces the buffer with the edges of element on side; returns their
    // number.
    virtual std::uint32_t fill(int side, std::uint32_t element, std::uint32_t code);

    std::vector<SearchEdgeRef>& edges() { return buffer_; }
    EdgeLister& lister(int side) { return listers_[side]; }
    ClassEdgeLister& classLister() { return classLister_; }

    // Bytes of edges kept from earlier fills of one search at most.
    static constexpr std::size_t kListedBytes = std::size_t{8} << 20;

private:
    // The fill proper; keep tells whether the listing depends on nothing
    // but the element, the side and whether its map is left out.
    std::uint32_t listElement(int side, std::uint32_t element, bool& keep);
    // Whether the lister reads the map without a cost model of its own
    // (none, or jam adjustment without jam data).
    static bool listsPlainly(const EdgeLister& lister);

    // A search takes an element from its queue once for every way of
    // arriving there and lists it each time; the first listing's edges
    // answer the later ones.  (side, element) -> its run of listed_.
    struct ListedRun {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    static std::uint64_t listedKey(int side, std::uint32_t element) {
        return routing::FlatIndex::keyOf(element, static_cast<std::uint32_t>(side & 1));
    }
    const ListedRun* findListed(int side, std::uint32_t element);
    void keepListed(int side, std::uint32_t element);
    void clearListed();

    // The links from a junction to each of its members in maps the build
    // keeps.
    void listJunction(std::uint32_t junction, std::uint32_t index);
    // A border node's link to its junction.
    void addJunctionLink(std::uint32_t element);

    struct Seed {
        std::uint32_t element = 0xFFFFFFFFu;
        std::uint32_t value = 0;
        std::uint32_t length = 0;
    };

    GlobalSearchGraph& graph_;
    Seed seeds_[2];
    std::int32_t seedMaps_[2] = {-1, -1};
    std::vector<SearchEdgeRef> buffer_;
    std::vector<SearchEdge> local_;
    std::vector<map::JunctionTable::Member> members_;
    EdgeLister listers_[2];
    ClassEdgeLister classLister_;
    // Set by reset(): from then on the graph's maps and their seeds stay
    // as they are while the search lists them; only maps may be left out.
    bool keeping_ = false;
    bool plainListers_[2] = {false, false};
    routing::FlatIndex listedIndex_;
    std::vector<ListedRun> listedRuns_;
    std::vector<SearchEdgeRef> listed_;
};

}  // namespace routing::multimap
