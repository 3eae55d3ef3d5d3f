/*
 * Builds the fixed table of counter names and gives a stage timer its starting value. The names
 * come from three lists, which the constructor writes one after another, so a counter's index is
 * simply its place in that sequence. Nothing here writes a counter: the table fills in names only,
 * and a timer just reads one value when it is made.
 */
#include "routing/search/RoutingStatistics.h"

#include <cstdio>
#include <string>

namespace routing {

namespace {

// Indexes 0 to 43. Inserting or moving an entry shifts the index of each name after it, in the
// later lists too.
const char* const kFirstNames[] = {
    "Route.Length",
    "Route.Weight",
    "Read.Nodes",
    "Read.Node.Coords",
    "Read.Edges",
    "Read.Edges.Header",
    "Read.Roads",
    "Read.Chains",
    "Read.Overlay.Info",
    "Read.EdgePoints.Query",
    "Read.EdgePoints.Count",
    "Read.Strings.Count",
    "Read.OutEdges.Query",
    "Read.InEdges.Query",
    "Read.EdgeAttributes.Query",
    "Read.EdgeParams.Query",
    "Read.EdgeParams.Count",
    "Expand.Edges",
    "Closed.Edges",
    "Closed.Edges.By.ArcFlags",
    "Alloc.SearchNodes",
    "Alloc.SearchEdges",
    "Cache.SearchNodes",
    "Cache.SearchEdges",
    "RTree.VisitNodes",
    "RTree.VisitLeafs",
    "RTree.OverlappedNodes",
    "RTree.OverlappedLeafs",
    "RTree.Items",
    "RTree.Extra.Items",
    "RTree.Extra.Nodes",
    "Dijkstra.Ignored.Nodes",
    "Dijkstra.Inserted.Nodes",
    "Dijkstra.Settled.Nodes",
    "Dijkstra.Maneuver.Lookups",
    "Dijkstra.Via.Checks",
    "Dijkstra.Relaxed.Edges",
    "TGraph.Count",
    "TTests.Count",
    "Routes",
    "Route.Parts",
    "Created.Parsers",
    "Vehicle.Limits",
    "Maneuvers.Vehicle.Limits",
};

// Formatted with the alternative's number, interleaved by alternative.
const char* const kAlternativePatterns[] = {
    "Alt#%d.Route.Length",      "Alt#%d.Route.Weight",     "Alt#%d.Route.Sharing(%)",
    "Alt#%d.Route.Overcost(%)", "Alt#%d.Route.Plateau(%)", "Alt#%d.Route.Subopt(%)",
    "Alt#%d.Route.Score",
};

// Indexes 58 to 93. The leading "+" and "|" marks are part of the stored name, so a lookup by text
// has to include them.
const char* const kTimeNames[] = {
    "Time.Total",
    "+Time.InitContext",
    "+Time.UpgradeContext",
    "+Time.FindNearestEdge",
    "+Time.Parser",
    "|+Time.Read.Edges",
    "|+Time.Read.Edges.Header",
    "|+Time.Read.Chains",
    "|+Time.Read.Overlay.Info",
    "|+Time.Read.In.Edge.Ids",
    "|+Time.Read.Nodes",
    "|+Time.Read.Nodes.Coords",
    "|+Time.Read.Points",
    "|+Time.Read.Attributes",
    "|+Time.Read.Strings",
    "|+Time.Read.Params",
    "|+Time.Read.Roads",
    "+Time.Dijkstra",
    "|+Time.Modify.Edges",
    "|+Time.Graph.Add.Edges",
    "|+Time.Adjacent.Edges",
    "||+Time.Adjacent.Edges.TM",
    "||+Time.Adjacent.Edges.TG",
    "||+Time.Adjacent.Edges.OM",
    "+Time.StoreRouteState",
    "+Time.RestoreRouteState",
    "Time.FindPath",
    "+Time.ComposePath",
    "|+Time.GetAlternativePaths",
    "+Time.SplitIntoRouteParts",
    "+Time.CreateRouteParts",
    "+Time.BuildRouteParts",
    "+Time.Create.Parsers",
    "Time.ExpandPath",
    "Time.TransitRTree",
    "Time.Transit.Dijkstra",
};

// Each pattern counts twice because it yields two names: 44 + 2 * 7 + 36 = 94. This checks the
// total only; two swapped entries would still compile.
static_assert(std::size(kFirstNames) + 2 * std::size(kAlternativePatterns) + std::size(kTimeNames) ==
              RoutingStatistics::kCounterCount);

// Widens char by char without decoding, so it is right for ASCII text only; a multi-byte character
// would become several wrong units.
os::String fromAscii(const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    return os::String(wide.c_str());
}

// The pattern's one %d replaced by the number ("%)" stays as it is).
std::string withNumber(const char* pattern, int number) {
    const std::string text(pattern);
    const std::size_t at = text.find("%d");
    // A pattern without a number comes back unchanged, which would give both alternatives the same
    // name.
    if (at == std::string::npos) return text;
    // Built by appending: gcc's optimiser reads an in-place replace as an
    // overlapping copy.
    return text.substr(0, at) + std::to_string(number) + text.substr(at + 2);
}

}  // namespace

RoutingStatistics& RoutingStatistics::instance() {
    static RoutingStatistics table;
    return table;
}

// One running index crosses all three loops, so their order fixes the numbering.
RoutingStatistics::RoutingStatistics() {
    std::uint32_t i = 0;
    for (const char* name : kFirstNames) names_[i++] = fromAscii(name);
    for (const char* pattern : kAlternativePatterns) {
        // The alternative is the inner loop, so both names of a pattern are neighbours: the third
        // pattern gets 44 + 2 * 2 = 48 for alternative 0 and 49 for alternative 1.
        for (int alternative = 0; alternative < 2; ++alternative)
            names_[i++] = fromAscii(withNumber(pattern, alternative));
    }
    for (const char* name : kTimeNames) names_[i++] = fromAscii(name);
}

// The range test comes before the read because counter() indexes its array unchecked. An index of
// -1 or 94 gives a start value of 0, while counterIndex() still returns the number passed in.
RoutingStageTimer::RoutingStageTimer(const os::String& label, std::int32_t counterIndex)
    : start_(counterIndex >= 0 && static_cast<std::uint32_t>(counterIndex) < RoutingStatistics::kCounterCount
                 ? RoutingStatistics::instance().counter(static_cast<std::uint32_t>(counterIndex))
                 : 0),
      index_(counterIndex),
      label_(label) {}

}  // namespace routing
