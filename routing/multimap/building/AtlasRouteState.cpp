/*
 * Builds the parts that routing over one atlas needs when they are first asked for, and keeps them
 * for later builds. Requests about maps, points and bounds go straight to the source or to the
 * routing over it, while components, overview, result cache and search graphs are held in members
 * that stay null until made. Search graphs are built on the routing, and the routing on the
 * source, so teardown runs in the opposite direction. Data that cannot be read shows up as a null
 * result here, both for the junction table and for the overview.
 */
#include "routing/multimap/building/AtlasRouteState.h"

#include <algorithm>
#include <utility>

#include "base/system/Exception.h"
#include "base/threads/Mutex.h"
#include "map/atlas/Atlas.h"
#include "routing/multimap/building/SearchGraphSet.h"

namespace routing::multimap {

// The initializers rely on the member order in the class: ownedSource_ takes the source first,
// source_ then points at it, and routing_ is built on source_ last.
AtlasRouteState::AtlasRouteState(std::unique_ptr<AtlasRoutingSource> source, map::Atlas* atlas)
    : ownedSource_(std::move(source)),
      source_(ownedSource_.get()),
      atlas_(atlas),
      routing_(std::make_unique<AtlasRouting>(*source_)) {}

AtlasRouteState::AtlasRouteState(AtlasRoutingSource& source)
    : source_(&source), routing_(std::make_unique<AtlasRouting>(source)) {}

AtlasRouteState::~AtlasRouteState() {
    // The cache unregisters first, so that no release reaches it while the
    // rest goes.
    cache_.reset();
    graphs_.reset();
    overview_.reset();
    components_.reset();
    routing_.reset();
}

AtlasRouteState* AtlasRouteState::of(map::Atlas& atlas) {
    // The calculation worker builds while the main thread may read a stored
    // route: the first of them makes the state, the other finds it.
    static os::Mutex making;
    const os::MutexLock lock(making);
    // The cast gives null for an empty slot and also for a slot holding another type; in both
    // cases a new state is put there.
    if (auto* kept = dynamic_cast<AtlasRouteState*>(atlas.routingSlot())) return kept;
    std::unique_ptr<AtlasRoutingSource> source = atlasRoutingSourceFor(atlas);
    // Nothing is stored on this path or after a failed construction, so the next call tries again.
    if (source == nullptr) return nullptr;
    std::unique_ptr<AtlasRouteState> state;
    try {
        state = std::make_unique<AtlasRouteState>(std::move(source), &atlas);
    } catch (const os::Exception&) {
        // A junction table that does not read: the atlas routes nowhere.
        return nullptr;
    }
    // The pointer is taken before the move, which leaves state empty.
    AtlasRouteState* made = state.get();
    atlas.setRoutingSlot(std::move(state));
    return made;
}

std::vector<std::int32_t> AtlasRouteState::listRoutingMaps() {
    std::vector<std::int32_t> maps;
    // With 200 maps in the source, only numbers 0 to 157 are looked at.
    const std::uint32_t count = std::min<std::uint32_t>(source_->mapCount(), kJunctionMap);
    for (std::uint32_t n = 0; n < count; ++n) {
        if (source_->viewRecord(n).routing) maps.push_back(static_cast<std::int32_t>(n));
    }
    return maps;
}

bool AtlasRouteState::findRoutingMapOf(const os::Point& point, const std::vector<std::int32_t>& maps,
                                       std::int32_t& mapNumber, std::uint32_t& polygon) {
    // Where coverages overlap, the order of maps decides; the outputs are written only on a hit.
    for (const std::int32_t n : maps) {
        std::uint32_t index = 0;
        if (routing_->coverageHasPoint(source_->viewRecord(static_cast<std::uint32_t>(n)), point, &index,
                                       nullptr)) {
            mapNumber = n;
            polygon = index;
            return true;
        }
    }
    return false;
}

RoutingMapOperations* AtlasRouteState::getRoutingMap(std::int32_t mapNumber) {
    // A negative number would turn into a huge unsigned one in the cast below.
    if (mapNumber < 0) return nullptr;
    return routing_->getRoutingMap(static_cast<std::uint32_t>(mapNumber), true);
}

void AtlasRouteState::releaseOpenFlags(std::uint32_t flag) { source_->releaseOpenFlags(flag); }

os::Rect AtlasRouteState::bounds() {
    os::Rect all;
    for (const std::int32_t n : listRoutingMaps())
        all.unionWith(source_->viewRecord(static_cast<std::uint32_t>(n)).bounds);
    return all;
}

bool AtlasRouteState::useGlobalSearch() {
    return (source_->routingFlags() & AtlasRoutingSource::kGlobalSearch) != 0;
}

const RoutingComponents& AtlasRouteState::components() {
    if (components_ == nullptr) {
        auto made = std::make_unique<RoutingComponents>();
        routing_->ensureJunctionTable();
        if (const map::JunctionTable* junctions = routing_->junctionTable())
            made->mergeByJunctions(*junctions);
        // Stored only once merging is done, so an exception leaves the member null and the next
        // call starts over.
        components_ = std::move(made);
    }
    return *components_;
}

void AtlasRouteState::setOverviewLocation(const OverviewLocation& location) {
    // The overview was built on a reference to the files, so it goes before ownFiles_ does.
    overview_.reset();
    overviewRead_ = false;
    location_ = location;
    overviewFiles_ = nullptr;
    ownFiles_.reset();
}

void AtlasRouteState::setOverview(std::unique_ptr<OverviewFiles> files, const OverviewLocation& location) {
    // Must come first: it clears both file members, and would drop the new files if it ran after
    // them.
    setOverviewLocation(location);
    ownFiles_ = std::move(files);
    overviewFiles_ = ownFiles_.get();
}

AtlasOverview* AtlasRouteState::overview() {
    if (overviewRead_) return overview_.get();
    // Set before the attempt, so a failed read is remembered too: later calls return null without
    // reading again until a new location is set.
    overviewRead_ = true;
    OverviewLocation location;
    if (location_) {
        location = *location_;
    } else {
        source_->overviewLocation(location);
    }
    OverviewFiles* files = overviewFiles_ != nullptr ? overviewFiles_ : source_->overviewFiles();
    if (files == nullptr || location.directoryPosition == 0 || location.nodePosition == 0) return nullptr;
    auto made = std::make_unique<AtlasOverview>(*files, location);
    try {
        if (made->loadOverviewNodes() == 0) return nullptr;
    } catch (const os::Exception&) {
        // Damaged overview data: the atlas is routed without it.
        return nullptr;
    }
    overview_ = std::move(made);
    return overview_.get();
}

bool AtlasRouteState::hasOverviewGraph() { return overview() != nullptr; }

RouteResultCache& AtlasRouteState::routeResultCache() {
    if (cache_ == nullptr) cache_ = std::make_unique<RouteResultCache>();
    return *cache_;
}

void AtlasRouteState::dropRouteResultCache() { cache_.reset(); }

SearchGraphSet& AtlasRouteState::searchGraphs(const app::RouteOptions& options) {
    // Equal options keep the set, but it must be told that a new request begins; a single
    // differing option replaces it, which ends references handed out earlier.
    if (graphs_ != nullptr && graphs_->options() == options) {
        graphs_->beginRequest();
        return *graphs_;
    }
    // The old set and its caches go first: the two never take memory at once.
    graphs_.reset();
    graphs_ = std::make_unique<SearchGraphSet>(*routing_, options);
    return *graphs_;
}

void AtlasRouteState::dropSearchGraphs() { graphs_.reset(); }

}  // namespace routing::multimap
