/*
 * Turns a search path and its resolved ends into an EngineRoute that reads the map through a
 * stream set of its own. RouteSectionSource takes counted references from the map, RouteBuildJob
 * copies them together with the options, ends and path, and build asks the source for a section
 * and hands it to EngineRoute::create. A hold travels with the section and keeps graph, context
 * and streams alive for as long as the section needs them. An invalid source or a failed
 * allocation of the section ends in a null route.
 */
#include "routing/route/RouteBuildJob.h"

#include <new>
#include <utility>

#include "map/formats/RoutingVectorMap.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"
#include "map/sections/RoadGraphSection.h"
#include "map/sections/RoutingProfileSection.h"
#include "routing/graph/SharedGraphSection.h"
#include "routing/route/EngineRoute.h"

namespace routing {

namespace {

// A route's own section: shared by the route and its copies, and its reads
// evaluated for the request the route was built for.
class EvaluatedRouteSection final : public map::ProfileEvaluatingSection<SharedGraphSection> {
public:
    EvaluatedRouteSection(map::RoadGraphData& data, map::GraphStreamSet& streams,
                          map::MapSectionContext& context)
        : map::ProfileEvaluatingSection<SharedGraphSection>(data, streams, context, true) {}
};

// What the section reads from, kept as long as the route keeps the section.
struct SectionHold {
    os::RefPtr<os::RefObject> graph;
    os::RefPtr<os::RefObject> context;
    map::GraphStreamSet* streams = nullptr;

    SectionHold() = default;
    // A copy would release the same streams a second time in its destructor.
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;
    ~SectionHold() {
        if (streams != nullptr) streams->release();
    }
};

}  // namespace

RouteSectionSource::RouteSectionSource(map::RoutingVectorMap& map) {
    map.getGraphDataRef(graph_);
    map.getSectionContextRef(context_);
    streams_ = map.streamSet();
    if (streams_ != nullptr) streams_->addRef();
}

RouteSectionSource::RouteSectionSource(const RouteSectionSource& other)
    : graph_(other.graph_), context_(other.context_), streams_(other.streams_) {
    if (streams_ != nullptr) streams_->addRef();
}

RouteSectionSource::~RouteSectionSource() {
    if (streams_ != nullptr) streams_->release();
}

os::RefPtr<RouteSection> RouteSectionSource::makeSection(const app::RouteOptions& options) const {
    if (!valid()) return nullptr;
    // Made before the section, so that the streams have an owner at once and are released when a
    // later step throws.
    auto hold = std::make_shared<SectionHold>();
    hold->graph = graph_;
    hold->context = context_;
    // Streams of its own: the map reads its streams on the calculation
    // thread while a route read back is built on the application thread.
    hold->streams = new map::GraphStreamSet(streams_->provider());
    auto& data = static_cast<map::RoadGraphDataRef&>(*graph_).data();
    auto& context = static_cast<map::MapSectionContext&>(*context_);
    auto* section = new EvaluatedRouteSection(data, *hold->streams, context);
    try {
        // The options are applied before the profile index is read, so that the mask below belongs
        // to this request.
        section->apply(&options);
        const std::uint32_t index = section->profileState().profileIndex();
        // One bit for the profile, from the low three bits of its index: 2 gives mask 4, and 9
        // wraps round to bit 1 and gives mask 2.
        const auto mask = static_cast<std::uint8_t>(1u << (index & 7));
        return os::RefPtr<RouteSection>::adopt(new MapRouteSection(section, mask, std::move(hold)));
    } catch (...) {
        // Until the route section holds it, the section is this call's to
        // give back.
        SharedGraphSection* owned = section;
        SharedGraphSection::release(owned);
        throw;
    }
}

RouteBuildJob::RouteBuildJob(const RouteSectionSource& source, const app::RouteOptions& options,
                             const RouteEnds& ends, std::vector<RouteElementRef> path, std::uint8_t modeFlag,
                             std::shared_ptr<app::LocationIndex> locations, bool firstPoint)
    : source_(source),
      options_(options),
      ends_(ends),
      path_(std::move(path)),
      modeFlag_(modeFlag),
      locations_(std::move(locations)),
      firstPoint_(firstPoint) {}

RouteBuildJob::~RouteBuildJob() = default;

std::unique_ptr<EngineRoute> RouteBuildJob::build() {
    os::RefPtr<RouteSection> section;
    // The try covers the making of the section alone; what EngineRoute::create throws goes to the
    // caller, as does anything but a failed allocation here.
    try {
        section = source_.makeSection(options_);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!section) return nullptr;
    return EngineRoute::create(std::move(section), ends_, path_, modeFlag_, locations_, firstPoint_);
}

RouteBuildJobFunctor::RouteBuildJobFunctor(std::unique_ptr<RouteBuildJob> job) : job_(std::move(job)) {}

RouteBuildJobFunctor::~RouteBuildJobFunctor() = default;

std::unique_ptr<EngineRoute> RouteBuildJobFunctor::invoke() { return job_ ? job_->build() : nullptr; }

// Gives one reference for each item, in the same order; the item's along becomes the direction and
// its element number the signed id.
std::vector<RouteElementRef> routeElementsOf(const std::vector<PathItem>& path) {
    std::vector<RouteElementRef> out;
    out.reserve(path.size());
    for (const PathItem& item : path)
        out.push_back(RouteElementRef{item.along, static_cast<std::int32_t>(item.element)});
    return out;
}

}  // namespace routing
