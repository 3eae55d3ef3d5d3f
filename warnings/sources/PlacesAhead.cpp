/*
 * Runs a slice-by-slice search for fuel and food places along the route and turns the results into
 * warning objects. A source makes a query, and each advance of the query resumes its search and
 * publishes one place, the shared placeholder, or nothing. The collector reads the list's old
 * places and then the query's, groups them by equal distance, and writes back at most two shown
 * places plus hidden candidates. Each place recomputes its own distance from path events, so it
 * stays usable after its search is gone. The query's current place and search are guarded by one
 * mutex, which releases under memory pressure take too.
 */
#include "warnings/sources/PlacesAhead.h"

#include <cmath>
#include <exception>
#include <utility>

#include "app/map/CurrentMapModule.h"
#include "app/modules/DevCommandModule.h"
#include "base/memory/MemoryStats.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/threads/Mutex.h"
#include "search/poi/PoiCategories.h"

namespace warnings {

namespace {

constexpr std::int32_t kPlacesMemoryClass = 4;

// The pointer outlives the local view: a PoiWarning hands its view the address of its own place_,
// so the result is good for as long as the object itself, not longer.
const FoundPlace* placeOf(const WarningObject& object) {
    const os::RefPtr<WarningDataView> view = object.dataView();
    return view ? static_cast<const FoundPlace*>(view->as(WarningDataView::foundPlaceClass())) : nullptr;
}

// Both 0 and 0xFFFF count as unbranded; 65534 is still a brand.
bool isBranded(const WarningObject& object) {
    const FoundPlace* place = placeOf(object);
    return place != nullptr && place->info.brandNumber != 0 && place->info.brandNumber != 0xFFFF;
}

bool isPlaceholder(const os::RefPtr<WarningObject>& object) {
    return object.get() == static_cast<WarningObject*>(PoiWarning::pending().get());
}

// A "Passages" object beside a station of the same brand says nothing more.
bool isRedundantPassage(const WarningList& group, std::size_t i) {
    const WarningObject& passage = *group[i];
    const FoundPlace* place = placeOf(passage);
    if (passage.category() != kFuelCategory || place == nullptr ||
        place->info.typeCode != search::PoiCategories::passageTypeCode())
        return false;
    for (std::size_t j = 0; j < group.size(); ++j) {
        if (j == i) continue;
        const WarningObject& other = *group[j];
        const FoundPlace* station = placeOf(other);
        // Distances are compared exactly, so a station 200 m further on does not make a passage
        // redundant. The brand is matched by name here, not by number as in isBranded.
        if (other.category() == kFuelCategory && station != nullptr &&
            other.distanceAhead() == passage.distanceAhead() &&
            station->info.brandName == place->info.brandName &&
            search::PoiCategories::isFuelTypeCode(station->info.typeCode))
            return true;
    }
    return false;
}

// A found place is judged by its detour cost, other objects by their side distance. The limit is
// inclusive: a cost of 200 is close, 201 is not.
bool isCloseToRoute(const WarningObject& object) {
    if (const auto* poi = dynamic_cast<const PoiWarning*>(&object);
        poi != nullptr && placeOf(object) != nullptr)
        return static_cast<float>(poi->routeCost()) <= PoiAheadCollector::kCloseLimit;
    return object.sideDistance() <= PoiAheadCollector::kCloseLimit;
}

}  // namespace

// --- Objects ---------------------------------------------------------------------------------

const os::RefPtr<PoiWarning>& PoiWarning::pending() {
    // Built by the default constructor, so it has category 0 and no context, listens to no events
    // and keeps distance 0. Callers recognise it by its address.
    static const os::RefPtr<PoiWarning> placeholder = os::RefPtr<PoiWarning>::adopt(new PoiWarning());
    return placeholder;
}

PoiWarning::PoiWarning() : connections_(this) {}

// sideDistance_ is what the search's priority adds to the route distance: priority 2530 at 2500 m
// along the route gives 30.
PoiWarning::PoiWarning(map::FoundObject& found, std::int32_t kind, std::uint32_t searchStart,
                       os::RefPtr<PathContext> context)
    : bearing_(found.bearing),
      routeCost_(found.routeCost),
      basePosition_(found.routeDistance),
      distanceAhead_(found.routeDistance),
      sideDistance_(found.priority() - found.routeDistance),
      category_(kind == kFuelSource ? kFuelCategory : kFoodCategory),
      searchStart_(searchStart),
      context_(std::move(context)),
      connections_(this),
      shown_(true) {
    // Record and path are copied because the query calls next() right after construction, which
    // drops the found object.
    place_.info = map::FoundObject::info(found);
    if (const std::vector<map::RoutePoint>* path = found.routeGeometry()) place_.path = *path;
    // The id comes from category, type and position alone, so the same place found by a later
    // search gets the same id.
    id_ = WarningId::fromWords(static_cast<std::uint32_t>(category_), place_.info.typeCode,
                               static_cast<std::uint32_t>(place_.info.position.x),
                               static_cast<std::uint32_t>(place_.info.position.y));
    if (!context_) return;
    connections_.add(context_->events(), &PoiWarning::onPosition);
    // Without this first update the distance would stay the raw search result until the next
    // position event.
    PathIterator at;
    context_->createCursor(at);
    update(at);
}

// Disconnects before any member goes, so no position event reaches a half-destroyed object.
PoiWarning::~PoiWarning() { connections_.clear(); }

std::int32_t PoiWarning::sourceKind() const {
    if (category_ == kFuelCategory) return kFuelSource;
    if (category_ == kFoodCategory) return kFoodSource;
    return 0;
}

os::RefPtr<WarningDataView> PoiWarning::dataView() const {
    return os::RefPtr<WarningDataView>::adopt(
        new WarningDataView(WarningDataView::foundPlaceClass(), &place_));
}

void PoiWarning::onPosition(PathPositionEvent& event) { update(event.cursor); }

// An invalid context or cursor leaves the last distance standing.
void PoiWarning::update(const PathIterator& at) {
    if (!context_ || !context_->isValid() || !at.isValid()) return;
    os::Point vehicle;
    context_->position(vehicle);
    // Converting before subtracting lets a cursor behind searchStart_ give a negative number
    // instead of wrapping. The cursor stands on a path point, so the straight line from the
    // vehicle to it is added back: base 3000, start 0, cursor 2000 and vehicle at 1500 give 3000 -
    // 2000 + 500 = 1500. A passed place goes negative.
    const float travelled = static_cast<float>(at.distanceAhead()) - static_cast<float>(searchStart_);
    distanceAhead_ = (basePosition_ - travelled) + os::geo::distance(vehicle, at.position().xy());
}

// --- Queries ---------------------------------------------------------------------------------

PoiAheadQuery::PoiAheadQuery(std::int32_t kind, os::RefPtr<PathContext> context, PlacesHost& host)
    : placeholder_(PoiWarning::pending()),
      context_(std::move(context)),
      kind_(kind),
      host_(host),
      connections_(this) {
    connections_.add(host_.atlasEvents(), &PoiAheadQuery::onAtlasClosing);
    // lock() goes through this handle, so no locking method can be used before this line has run.
    memory_ = os::MemoryPressure::instance().add(this, &PoiAheadQuery::releaseMemory, kPlacesMemoryClass);
}

// The atlas handler locks through memory_, so the connections must go before the handle is
// removed.
PoiAheadQuery::~PoiAheadQuery() {
    connections_.clear();
    os::MemoryPressure::instance().remove(memory_);
    memory_ = nullptr;
}

os::Mutex& PoiAheadQuery::lock() { return os::MemoryPressure::holderOf(memory_)->mutex(); }

// Returns a counted reference taken under the lock, so the caller's object survives a dropSearch
// that follows.
os::RefPtr<WarningObject> PoiAheadQuery::current() {
    os::MutexLock hold(lock());
    return current_;
}

// Also true on the placeholder, so callers that need a real place must check for it separately.
bool PoiAheadQuery::isValid() { return current() != nullptr; }

// Gives -1 without a current object and 0 on the placeholder; fractions of a metre are cut off.
std::int32_t PoiAheadQuery::distance() {
    os::MutexLock hold(lock());
    if (!current_) return -1;
    return static_cast<std::int32_t>(current_->distanceAhead());
}

bool PoiAheadQuery::hasSearch() {
    os::MutexLock hold(lock());
    return search_ != nullptr;
}

// Called by runSearch with the lock held. A false result leaves search_ null, so the next advance
// tries again from the vehicle's position at that time.
bool PoiAheadQuery::startSearch() {
    if (!context_) return false;
    if (!app::DevCommandFlags::poiFilterWithoutRoute() && !host_.longRoute()) return false;
    const std::int32_t category = kind_ == kFuelSource ? kFuelCategory : search::PoiCategories::foodGroup();
    search::PoiCategories::instance().fillTypeSet(category, types_);

    PathIterator at;
    context_->createCursor(at);
    guidance::RouteIteratorHolder route;
    context_->createElementIterator(route);
    os::Rect area;
    if (!at.isValid() || !route.isValid() || !context_->bounds(area)) return false;

    const os::Point p = at.position().xy();
    os::Point vehicle;
    context_->position(vehicle);
    const auto d = static_cast<std::int32_t>(os::geo::distance(vehicle, p) + 0.5f);
    // The search is centred on the cursor's path point, but its origin is set back to the vehicle:
    // point at 6000 m, vehicle 400 m before it, start 5600. Near the path's beginning the result
    // is clamped to 0, as an unsigned value would wrap.
    searchStart_ = at.distanceAhead() > d ? static_cast<std::uint32_t>(at.distanceAhead() - d) : 0u;

    // The request holds a pointer to types_, which is why both are members and not locals.
    request_.types = &types_;
    request_.center = p;
    request_.filter = nullptr;
    request_.hints = nullptr;
    request_.provider = nullptr;
    request_.id = -1;
    search_ = host_.createSearch(p, area, *context_, request_, kBudgetMs);
    return search_ != nullptr;
}

bool PoiAheadQuery::runSearch() {
    // Busy as well as locked: a release on this thread (the search
    // allocates) would take the recursive lock and pull the search away
    // from under its own slice.
    os::CacheWork hold(*os::MemoryPressure::holderOf(memory_));
    try {
        if (!context_) {
            current_ = nullptr;
            return false;
        }
        if (!search_ && !startSearch()) search_.reset();
        // Set before the loop so that a timeout can simply return: the result is then false while
        // isValid() is true, which tells a pause from the end.
        current_ = os::RefPtr<WarningObject>(placeholder_.get());
        for (;;) {
            // Asking for the current object lets a slice that ran out go on.
            map::FoundObject* found = search_ ? search_->current() : nullptr;
            // Has to come before the null test, because a paused search and a finished one both
            // give a null object.
            if (search_ && search_->timedOut()) return false;
            if (found == nullptr) {
                current_ = nullptr;
                return false;
            }
            PathIterator at;
            context_->createCursor(at);
            const float travelled = static_cast<float>(at.distanceAhead()) - static_cast<float>(searchStart_);
            // Skips places the vehicle has driven past since the search began. With start 0 and
            // the cursor at 3000, a result at 2500 is dropped and one at 4000 is taken.
            if (found->routeDistance > travelled) {
                // The warning must be built before next(), which invalidates found.
                current_ =
                    os::RefPtr<WarningObject>::adopt(new PoiWarning(*found, kind_, searchStart_, context_));
                search_->next();
                return true;
            }
            search_->next();
        }
    } catch (const os::Exception&) {
    } catch (const std::exception&) {
    }
    // Reached only after an exception. The search itself is kept, so the next advance goes on with
    // it.
    current_ = nullptr;
    return false;
}

void PoiAheadQuery::dropSearch() {
    os::MutexLock hold(lock());
    current_ = nullptr;
    search_.reset();
}

// Ignores the requested amount and drops everything. The guard keeps the unsigned difference from
// wrapping when free memory shrank meanwhile.
std::uint32_t PoiAheadQuery::releaseMemory(std::uint32_t) {
    const std::size_t before = os::MemoryStats::availableBytes();
    dropSearch();
    const std::size_t after = os::MemoryStats::availableBytes();
    return after > before ? static_cast<std::uint32_t>(after - before) : 0u;
}

void PoiAheadQuery::onAtlasClosing(app::MapClosingEvent&) { dropSearch(); }

// --- Sources ---------------------------------------------------------------------------------

PoiAheadSource::PoiAheadSource(std::int32_t kind, PlacesHost& host)
    : kind_(kind), host_(host), connections_(this) {
    connections_.add(host_.atlasEvents(), &PoiAheadSource::onAtlasOpened);
}

PoiAheadSource::~PoiAheadSource() { connections_.clear(); }

// No search runs yet; the query starts one on its first advance.
std::unique_ptr<WarningQuery> PoiAheadSource::createQuery(const os::RefPtr<PathContext>& context) {
    return std::make_unique<PoiAheadQuery>(kind_, context, host_);
}

// Announces the kind as changed, so that listeners can ask for a fresh query on the newly opened
// map.
void PoiAheadSource::onAtlasOpened(app::MapOpenedEvent&) {
    WarningsSourceChangedEvent changed;
    changed.kind = kind_;
    events_.dispatch(changed);
}

// --- Collecting ------------------------------------------------------------------------------

PoiMergedIterator::PoiMergedIterator(std::int32_t kind, const WarningList& list, WarningQuery& query)
    : kind_(kind), list_(list), query_(query) {
    skipOthers();
    // A query already standing on a real place is left alone: the previous collection stopped
    // there without using it, and advancing would lose it.
    if (!query_.isValid() || isPlaceholder(query_.current())) query_.advance();
}

void PoiMergedIterator::skipOthers() {
    while (index_ < list_.size() && list_[index_]->sourceKind() != kind_) ++index_;
}

os::RefPtr<WarningObject> PoiMergedIterator::current() { return inList() ? list_[index_] : query_.current(); }

bool PoiMergedIterator::isValid() { return inList() || query_.isValid(); }

// Stepping off the last list entry does not advance the query, whose current place comes next and
// has not been read.
bool PoiMergedIterator::advance() {
    if (inList()) {
        ++index_;
        skipOthers();
        return isValid();
    }
    return query_.advance();
}

PoiAheadCollector::PoiAheadCollector(std::int32_t kind, WarningQuery& query, WarningList& list)
    : kind_(kind), list_(list), merged_(kind, list, query) {}

void PoiAheadCollector::run() {
    bool suspended = false;
    // Even with two places accepted, the loop goes on through the list's own entries, since any
    // not read here would be missing from the rebuilt list.
    while (accepted_.size() < kKept || merged_.inList()) {
        if (!merged_.isValid()) break;
        WarningList group;
        bool onPlaceholder = false;
        os::RefPtr<WarningObject> first = merged_.current();
        if (!first || isPlaceholder(first)) {
            onPlaceholder = first != nullptr;
        } else {
            // A group is a run of consecutive places at exactly this distance. The first one at
            // another distance stays current for the next round.
            const float at = first->distanceAhead();
            for (;;) {
                os::RefPtr<WarningObject> object = merged_.current();
                if (!object) break;
                if (isPlaceholder(object)) {
                    onPlaceholder = true;
                    break;
                }
                if (object->distanceAhead() != at) break;
                group.push_back(std::move(object));
                merged_.advance();
            }
        }
        // More places at this distance may follow once the search resumes, so the group is set
        // aside unfiltered. It returns through the list next time and is filtered then.
        if (onPlaceholder) {
            for (os::RefPtr<WarningObject>& object : group) pending_.push_back(std::move(object));
            suspended = true;
            break;
        }
        if (group.empty()) break;

        WarningList kept;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (!isRedundantPassage(group, i)) kept.push_back(group[i]);
        WarningList branded;
        for (const os::RefPtr<WarningObject>& object : kept)
            if (branded.size() < kKept && isBranded(*object)) branded.push_back(object);
        // With no brand in the group only its first place survives; the others leave the list
        // altogether.
        if (branded.empty() && !kept.empty()) branded.push_back(kept.front());
        group = std::move(branded);
        if (group.empty()) continue;

        // Example: a pending place at 1000 and a group at 51500 are 50500 apart, so the pending
        // one is accepted ahead of the group. At exactly 50000 it would still wait.
        while (!pending_.empty() &&
               group.front()->distanceAhead() - pending_.front()->distanceAhead() > kFarLimit) {
            accepted_.push_back(std::move(pending_.front()));
            pending_.erase(pending_.begin());
        }
        for (os::RefPtr<WarningObject>& object : group) {
            if (isCloseToRoute(*object))
                accepted_.push_back(std::move(object));
            else
                pending_.push_back(std::move(object));
        }
    }
    // Places off the route fill free slots only when the search was not paused; otherwise a close
    // place could still turn up and should win.
    if (!suspended) {
        while (accepted_.size() < kKept && !pending_.empty()) {
            accepted_.push_back(std::move(pending_.front()));
            pending_.erase(pending_.begin());
        }
    }
    // One round can push accepted_ past two, for instance one place followed by a group of two;
    // the surplus stays listed but hidden.
    for (std::size_t i = 0; i < accepted_.size(); ++i) accepted_[i]->setShown(i < kKept);
    for (const os::RefPtr<WarningObject>& object : pending_) object->setShown(false);

    // Built aside because merged_ reads list_ by reference. Other kinds keep their order at the
    // front, and the final assignment makes merged_'s index meaningless, so a collector serves for
    // one run.
    WarningList next;
    next.reserve(list_.size() + accepted_.size() + pending_.size());
    for (const os::RefPtr<WarningObject>& entry : list_)
        if (entry->sourceKind() != kind_) next.push_back(entry);
    for (os::RefPtr<WarningObject>& object : accepted_) next.push_back(std::move(object));
    for (os::RefPtr<WarningObject>& object : pending_) next.push_back(std::move(object));
    accepted_.clear();
    pending_.clear();
    list_ = std::move(next);
}

// Without a query the list stays untouched, places of this kind included.
void collectPlacesAhead(std::int32_t kind, WarningQuery* query, WarningList& list) {
    if (query == nullptr) return;
    PoiAheadCollector collector(kind, *query, list);
    collector.run();
}

}  // namespace warnings
