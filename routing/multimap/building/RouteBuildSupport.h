// The small pieces every way of building a route over the atlas uses: the
// request record one build works on, the route set that carries a main
// route with its alternatives, the handle a build fills, the progress that
// a build hands on in parts, the forwarders to the jams source, and the
// comparison of route options that ignores the heading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/collections/PtrArray.h"
#include "base/memory/RefObject.h"
#include "base/threads/Progress.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace app {
class JamSource;
class RouteObject;
}  // namespace app

namespace guidance {
class Route;
}

namespace routing::multimap {

class AtlasRouteState;
class MapRoadGraph;
class RoutingJamData;
class RoutingJamsSource;
class RoutingMapOperations;
struct LegElement;

// The caller's progress: positions in percent of its range, parts of it for
// the stages of a build, and the cancel flag.  Null everywhere means "no
// progress": nothing is reported and nothing is cancelled.
using RouteProgress = os::ProgressBase;

// A part from..to (percent) of a parent progress, counting 0..100 on its
// own: what a build stage gets in place of the whole range.  Cancelled when
// the parent is.  The parent must outlive it; a null parent gives a part
// that reports nothing.
class ProgressPart final : public os::ProgressBase {
public:
    ProgressPart(RouteProgress* parent, std::int32_t from, std::int32_t to);

    void setPercent(std::int32_t percent, bool force = false) override;
    void setValue(std::int32_t value, bool force = false) override;
    bool isCancelled() const override;
    void cancel() override;
    // The parent's sub-range for the part from..to of this part's input
    // range: the per-map engines hand it to their searches, which poll it
    // for cancellation while they run.  Owned by the parent; null without
    // one.
    os::Progress* subRange(std::int32_t from, std::int32_t to, std::int32_t minimum,
                           std::int32_t maximum) override;

    std::int32_t from() const { return from_; }
    std::int32_t to() const { return to_; }
    // The parent's percent for percent of this part.
    std::int32_t parentPercent(std::int32_t percent) const;

private:
    // The parent's input value for value of this part's input range.
    std::int32_t parentValue(std::int32_t value) const;

    RouteProgress* parent_;
    std::int32_t from_;
    std::int32_t to_;
};

// Null-safe forms of the progress operations a build uses.
void setProgress(RouteProgress* progress, std::int32_t percent);
bool isCancelled(const RouteProgress* progress);

// A progress range walked in equal steps: each step's part is handed to the
// work of that step, and the position moves on by one step at a time.
class ProgressSteps {
public:
    // Steps of width percent from start on.
    ProgressSteps(RouteProgress* progress, std::int32_t start, std::int32_t width);

    // The part from the current position to position + width.
    ProgressPart subRange() const;
    // Moves the position on by one step and reports it.
    void advance();
    std::int32_t position() const { return position_; }
    std::int32_t width() const { return width_; }

private:
    RouteProgress* progress_;
    std::int32_t position_;
    std::int32_t width_;
};

// A main route and its alternatives.  The alternatives stay in a list that
// does not own them while the set lives; the set deletes what is left of
// them when it goes.
class RouteSet final : public os::RefObject {
public:
    explicit RouteSet(std::unique_ptr<guidance::Route> main);
    ~RouteSet() override;
    RouteSet(const RouteSet&) = delete;
    RouteSet& operator=(const RouteSet&) = delete;

    guidance::Route* route() { return main_.get(); }
    const guidance::Route* route() const { return main_.get(); }
    // The first alternative left becomes the main route (null alternatives
    // are skipped); without one the main route becomes null.
    void nextAlternative();
    bool hasRoute() const { return main_ != nullptr; }

    // Appends an alternative (null allowed); std::bad_alloc when the list
    // cannot grow, the route then deleted.
    void appendAlternative(std::unique_ptr<guidance::Route> alternative);
    std::uint32_t alternativeCount() const { return alternatives_.count(); }
    guidance::Route* alternative(std::uint32_t i) const { return alternatives_[i]; }
    // Hands the main route over; the set keeps null.
    std::unique_ptr<guidance::Route> takeRoute();
    // Hands alternative i over; its place keeps null.
    std::unique_ptr<guidance::Route> takeAlternative(std::uint32_t i);

private:
    std::unique_ptr<guidance::Route> main_;
    os::PtrArray<guidance::Route> alternatives_{false};
};

// What a build hands back: nothing, one route, or a route set.
class RouteHandle {
public:
    RouteHandle() = default;
    RouteHandle(RouteHandle&&) noexcept;
    RouteHandle& operator=(RouteHandle&&) noexcept;
    ~RouteHandle();

    void clear();
    void setRoute(std::unique_ptr<guidance::Route> route);
    // A set without a main route leaves the handle empty.
    void setRouteSet(os::RefPtr<RouteSet> set);

    bool isEmpty() const { return route() == nullptr; }
    // The single route or the set's main route; null when empty.
    guidance::Route* route() const;
    // Null unless the handle holds a set.
    RouteSet* routeSet() const { return set_.get(); }

    // The handle's routes as the calculation service takes them: the single
    // route, a routing::RouteList of the main route and the alternatives,
    // or null.  The handle is empty afterwards.
    std::unique_ptr<app::RouteObject> takeRouteObject();

private:
    std::unique_ptr<guidance::Route> route_;
    os::RefPtr<RouteSet> set_;
};

// The record one build works on; its fields are filled by
// RouteBuilder::prepareRequest.  With the release flag set, destroying it
// gives back the routing open flag (2) of every map the atlas opened.
struct RouteBuildRequest {
    static constexpr std::uint32_t kRoutingOpenFlag = 2;

    RouteBuildRequest(AtlasRouteState* atlas, bool releaseOnExit);
    ~RouteBuildRequest();
    RouteBuildRequest(const RouteBuildRequest&) = delete;
    RouteBuildRequest& operator=(const RouteBuildRequest&) = delete;

    AtlasRouteState* atlas = nullptr;
    // Map units.
    std::int32_t radius = 0;
    app::RouteOptions options;
    app::RoutePlanPoint from;
    app::RoutePlanPoint to;
    std::int32_t startMap = 0;
    std::int32_t endMap = 0;
    std::uint32_t featureMask = 0;
    // Start and destination lie in routing maps that can be joined.
    bool bothLocated = false;
    // One map, one coverage polygon, and every element of the options'
    // previous-route list in that map.
    bool sameMap = false;
    bool hasOverviewGraph = false;
    bool useGlobalSearch = false;
    bool releaseOnExit = false;
};

// An edge position as the constructor of the record leaves it: record words
// 4 to 8, both points, the segment, offset and further word 0, both flag
// bytes 1.
EdgePosition freshEdgePosition();

// The position at one end of an element: the element's record from the
// graph, and its first point when atStart equals the reference's direction
// flag; otherwise its last point, with the offset the low 26 bits of the
// record's passage word and the segment the number of points minus 1 (-1
// without points).  False when the graph has no record of the element.
bool atElementEnd(EdgePosition& position, MapRoadGraph& graph, const LegElement& element, bool atStart);

// Closes the source when there is one.
void closeIfHeld(RoutingJamsSource* source);
// The source's jam data of the map; null without a source.
std::unique_ptr<RoutingJamData> jamDataIfAny(std::int32_t mapNumber, RoutingJamsSource* source);

// The calculation service's jam source as the build asks it, per map: a
// source over the atlas's maps (MultiMapJamSource) hands out each map's own
// jams, whose statuses and ratios become that map's routing jam data (no
// threshold or levels of its own, and its check answers false, so the jams
// reach every map).  A source of another kind speaks the references of no
// map in particular and gives no map any jams.  Null for a null source.
// With maps, each map's jams are bound to that map's traffic location table
// (attachJams) and kept only when they serve routing there.
std::unique_ptr<RoutingJamsSource> serviceJamsSource(
    app::JamSource* jams, std::function<RoutingMapOperations*(std::int32_t mapNumber)> maps = {});

// Options equal in everything but the byte after the avoid flags (jam
// use), the heading option and the heading.
bool equalIgnoringHeading(const app::RouteOptions& a, const app::RouteOptions& b);

}  // namespace routing::multimap
