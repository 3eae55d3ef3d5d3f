// The search graph of one route build over all routing maps: it reaches each
// map's search graph by map number, names the virtual edges between a
// junction (map 158) and its members, dispatches turn look-ups to the map
// that owns the node, and (global form) routes the maps between the start
// and the destination over the atlas-level graph file with the vehicle's
// restriction rules.  The overview form reads the maps' overview graph
// data instead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/collections/HashMap.h"
#include "base/geometry/Geometry.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace app {
class RouteOptions;
}
namespace map {
class JunctionTable;
class TGraph;
}  // namespace map

namespace routing::multimap {

class JamCostAdjuster;
class MapSearchGraph;
class OverviewElementRecords;
class OverviewElementTable;
class RestrictionEvaluator;

// Gives the search graph of a routing map (null when the map has none).
class SearchGraphProvider {
public:
    virtual ~SearchGraphProvider();
    virtual MapSearchGraph* graphOf(std::int32_t map) = 0;
};

// Gives the twelve-word overview graph record of a map's local element.
class OverviewRecordSource {
public:
    virtual ~OverviewRecordSource();
    // False when the map has no overview data or no such element.
    virtual bool overviewRecord(std::int32_t map, std::uint32_t localId,
                                std::array<std::uint32_t, TGraphEdgeRef::kRecordWords>& out) = 0;
};

struct GlobalSearchGraphParams {
    GlobalSearchGraphParams();
    ~GlobalSearchGraphParams();
    GlobalSearchGraphParams(GlobalSearchGraphParams&&) noexcept;
    GlobalSearchGraphParams& operator=(GlobalSearchGraphParams&&) noexcept;

    const map::JunctionTable* junctions = nullptr;
    SearchGraphProvider* graphs = nullptr;
    OverviewRecordSource* overview = nullptr;
    // Overview form: what its element table reads the elements' records from.
    OverviewElementRecords* overviewElements = nullptr;
    // Global form: the adjuster over the start map's jam data (the graph
    // takes it, and the jam data with it), the two end maps, the graph file
    // and the request's options.
    std::unique_ptr<JamCostAdjuster> startAdjuster;
    std::int32_t startMap = -1;
    std::int32_t endMap = -1;
    map::TGraph* graphFile = nullptr;
    const app::RouteOptions* options = nullptr;
};

class GlobalSearchGraph {
public:
    static constexpr std::uint32_t kJunctionLinkBase = 0xFE000000u;
    static constexpr std::int32_t kJunctionMap = 158;

    enum class Form { kGlobal, kOverview };

    GlobalSearchGraph(GlobalSearchGraphParams params, Form form);
    ~GlobalSearchGraph();
    GlobalSearchGraph(const GlobalSearchGraph&) = delete;
    GlobalSearchGraph& operator=(const GlobalSearchGraph&) = delete;

    Form form() const { return form_; }
    std::int32_t startMap() const { return startMap_; }
    std::int32_t endMap() const { return endMap_; }
    JamCostAdjuster* jamAdjuster() const { return adjuster_.get(); }
    RestrictionEvaluator* restrictions() const { return evaluator_.get(); }
    const map::JunctionTable* junctions() const { return junctions_; }
    SearchGraphProvider* graphs() const { return graphs_; }
    // Maps 0 to 158 that the build leaves out.
    os::BitSet& excludedMaps() { return excluded_; }
    bool isExcluded(std::int32_t map) const;
    std::vector<SearchEdge>& workEdges() { return work_; }
    // Overview form: the search's element table (null in the global form,
    // and without element records).
    OverviewElementTable* overviewElements() const { return overviewElements_.get(); }
    // The map's search graph; null for maps without one and for map 158.
    MapSearchGraph* graphOf(std::int32_t map) const;

    os::Point nodePoint(std::uint32_t nodeId);
    void turnCost(TurnResult& out, std::uint32_t fromEdge, std::uint32_t node, std::uint32_t toEdge);
    // True when the map is searched over the graph file with the rules.
    bool usesRestrictions(std::int32_t map) const;
    // The junction of the first junction link with that id; 0 when none.
    std::uint32_t lookupByValue(std::uint32_t linkId);

    // The link between a junction and one of its members, named on first use.
    SearchEdgeRef junctionId(std::uint32_t junction, std::uint32_t member);
    // orientation: the direction of the edge descriptor.
    SearchEdgeRef recordOf(std::uint32_t elementId, std::uint32_t orientation);
    TGraphEdgeRef overviewRecordOf(std::uint32_t elementId);
    TGraphEdgeRef overviewJunctionId(std::uint32_t junction, std::uint32_t member);
    void turnEntryAt(TurnResult& out, std::uint32_t fromSlot, std::uint32_t nodeId, std::uint32_t toSlot);

    // How many junction links have been named.
    std::uint32_t junctionLinkCount() const { return linkCounter_; }
    // {member, junction} -> junction link id, for the result cache to keep
    // and restore along with the counter.
    os::HashMap<os::PairKey, std::uint32_t>& junctionLinkIds() { return linkIds_; }
    void setJunctionLinkCount(std::uint32_t count) { linkCounter_ = count; }
    // The first junction link (in the id map's order) with that id: its
    // member and its junction.
    bool junctionLinkOf(std::uint32_t linkId, std::uint32_t& member, std::uint32_t& junction);

private:
    std::uint32_t linkIdOf(std::uint32_t junction, std::uint32_t member);

    Form form_;
    const map::JunctionTable* junctions_;
    SearchGraphProvider* graphs_;
    OverviewRecordSource* overview_;
    std::unique_ptr<JamCostAdjuster> adjuster_;
    std::unique_ptr<RestrictionEvaluator> evaluator_;
    std::int32_t startMap_;
    std::int32_t endMap_;
    map::TGraph* graphFile_;
    // {member, junction} -> junction link id.
    os::HashMap<os::PairKey, std::uint32_t> linkIds_{16};
    std::uint32_t linkCounter_ = 0;
    os::BitSet excluded_;
    std::vector<SearchEdge> work_;
    std::unique_ptr<OverviewElementTable> overviewElements_;
};

// The virtual overview reference of the first junction link whose id is
// linkId; none() when there is none.
TGraphEdgeRef findTGraphEdgeRef(GlobalSearchGraph& owner, std::uint32_t linkId);

// The second word of an edge's three-word record in a bit-packed graph
// section.
class GraphSectionRecords {
public:
    virtual ~GraphSectionRecords();
    virtual std::array<std::uint32_t, 3> readEdgeRecord(std::uint32_t edge) = 0;
};
std::uint32_t graphSectionValue(GraphSectionRecords& section, std::uint32_t edge);

}  // namespace routing::multimap
