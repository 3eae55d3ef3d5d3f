// Filling stations (kind 1) and food places (kind 2) near the route ahead on
// a long route.  A query runs a corridor search towards the destination in
// short slices on the application thread and turns what it finds into
// warning objects that follow the vehicle; the engine's place step then keeps
// the next two suitable places of its kind: close to the route first, a place
// off the route only when nothing close follows within 50 km, branded places
// first, and no "Passages" beside a station of the same brand.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "base/memory/RefObject.h"
#include "base/threads/EventHandlers.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "warnings/engine/WarningSource.h"
#include "warnings/objects/WarningObject.h"

namespace app {
struct MapOpenedEvent;
struct MapClosingEvent;
}  // namespace app

namespace warnings {

// The corridor search as a place query drives it.  The program's runs over
// the route corridor search; tests give their own.
class PlaceSearch {
public:
    virtual ~PlaceSearch() = default;
    // The current found object.  A slice that ran out of time last goes on
    // first; null while none is ready (timedOut) or none is left.
    virtual map::FoundObject* current() = 0;
    // Drops the current object and searches on for the next.
    virtual void next() = 0;
    // The last slice ran out of time before an object was ready.
    virtual bool timedOut() const = 0;
};

// What the place queries need of the program around them.
class PlacesHost {
public:
    virtual ~PlacesHost() = default;
    // The route manager's flag: the calculated route is at least 50 km long.
    virtual bool longRoute() = 0;
    // A search for the request's objects from start towards the route's
    // destination within the route's area, slices of budgetMs; null when
    // none can run (no atlas, no destination).
    virtual std::unique_ptr<PlaceSearch> createSearch(os::Point start, const os::Rect& routeArea,
                                                      PathContext& context, const map::SearchRequest& request,
                                                      std::int32_t budgetMs) = 0;
    // app::MapOpenedEvent and app::MapClosingEvent.
    virtual os::EventDispatcher& atlasEvents() = 0;
};

// The place record of a found place and the road path of its detour (map
// points with a third word), as a place's data view shows it.
struct FoundPlace {
    map::ObjectInfo info;
    std::vector<map::RoutePoint> path;
};

class PoiWarning final : public WarningObject {
public:
    // A search slice that runs out leaves this in a query: valid, but no
    // place yet.  Shared by every query; category 0, never shown.
    static const os::RefPtr<PoiWarning>& pending();

    // From a found object of a query of kind (1 or 2) that started at
    // searchStart metres along the path; follows the context's vehicle.
    PoiWarning(map::FoundObject& found, std::int32_t kind, std::uint32_t searchStart,
               os::RefPtr<PathContext> context);
    ~PoiWarning() override;
    PoiWarning(const PoiWarning&) = delete;
    PoiWarning& operator=(const PoiWarning&) = delete;

    WarningId id() const override { return id_; }
    std::int32_t category() const override { return category_; }
    std::int32_t sourceKind() const override;
    bool isActive() const override { return false; }
    bool isShown() const override { return shown_; }
    std::int32_t type() const override { return 0; }
    float distanceToAlert() const override { return distanceAhead_; }
    float distanceToEnd() const override { return distanceAhead_; }
    float distanceAhead() const override { return distanceAhead_; }
    float sideDistance() const override { return sideDistance_; }
    os::Point position() const override { return place_.info.position; }
    void setShown(bool shown) override { shown_ = shown; }
    os::RefPtr<WarningDataView> dataView() const override;

    const FoundPlace& place() const { return place_; }
    std::uint16_t bearing() const { return bearing_; }
    std::uint16_t routeCost() const { return routeCost_; }
    std::uint32_t searchStart() const { return searchStart_; }
    bool isPending() const { return category_ == 0; }

private:
    PoiWarning();
    void onPosition(PathPositionEvent& event);
    void update(const PathIterator& at);

    FoundPlace place_;
    std::uint16_t bearing_ = 0;
    std::uint16_t routeCost_ = 0;
    WarningId id_;
    float basePosition_ = 0.0f;
    float distanceAhead_ = 0.0f;
    float sideDistance_ = 0.0f;
    std::int32_t category_ = 0;
    std::uint32_t searchStart_ = 0;
    os::RefPtr<PathContext> context_;
    // Last: it goes before the context it listens to.
    os::EventConnections connections_;
    bool shown_ = false;
};

class PoiAheadQuery final : public WarningQuery {
public:
    static constexpr std::int32_t kBudgetMs = 100;
    // "Filling stations"; food is PoiCategories::foodGroup().
    static constexpr std::int32_t kFuelCategory = 2;

    // host must outlive the query.
    PoiAheadQuery(std::int32_t kind, os::RefPtr<PathContext> context, PlacesHost& host);
    ~PoiAheadQuery() override;
    PoiAheadQuery(const PoiAheadQuery&) = delete;
    PoiAheadQuery& operator=(const PoiAheadQuery&) = delete;

    os::RefPtr<WarningObject> current() override;
    bool isValid() override;
    bool advance() override { return runSearch(); }
    std::int32_t kind() const override { return kind_; }
    std::int32_t distance() override;

    bool runSearch();
    // Lets go of the current place and of the search; the next advance
    // starts a new one from where the vehicle is then.
    void dropSearch();
    // Under memory pressure: dropSearch; answers the bytes that became free.
    std::uint32_t releaseMemory(std::uint32_t bytes);

    bool hasSearch();
    std::uint32_t searchStart() const { return searchStart_; }

private:
    bool startSearch();
    void onAtlasClosing(app::MapClosingEvent&);
    os::Mutex& lock();

    os::RefPtr<PoiWarning> placeholder_;
    os::RefPtr<PathContext> context_;
    std::uint32_t searchStart_ = 0;
    std::int32_t kind_;
    PlacesHost& host_;
    std::unique_ptr<PlaceSearch> search_;
    os::RefPtr<WarningObject> current_;
    map::SearchRequest request_;
    map::ObjectTypeSet types_;
    os::EventConnections connections_;
    os::MemoryPressure::Handle memory_ = nullptr;
};

// Kind 1 (filling stations) or 2 (food places).
class PoiAheadSource final : public WarningSource {
public:
    // host must outlive the source.
    PoiAheadSource(std::int32_t kind, PlacesHost& host);
    ~PoiAheadSource() override;
    PoiAheadSource(const PoiAheadSource&) = delete;
    PoiAheadSource& operator=(const PoiAheadSource&) = delete;

    std::int32_t kind() const override { return kind_; }
    std::unique_ptr<WarningQuery> createQuery(const os::RefPtr<PathContext>& context) override;

private:
    void onAtlasOpened(app::MapOpenedEvent&);

    std::int32_t kind_;
    PlacesHost& host_;
    os::EventConnections connections_;
};

// The list's places of one kind first, then the query's.
class PoiMergedIterator final : public WarningQuery {
public:
    // A query that is not valid, or stands on the placeholder, is advanced
    // once.
    PoiMergedIterator(std::int32_t kind, const WarningList& list, WarningQuery& query);

    os::RefPtr<WarningObject> current() override;
    bool isValid() override;
    bool advance() override;
    std::int32_t kind() const override { return kind_; }
    std::int32_t distance() override { return query_.distance(); }

    // Still on the list's places.
    bool inList() const { return index_ < list_.size(); }

private:
    void skipOthers();

    std::int32_t kind_;
    const WarningList& list_;
    std::size_t index_ = 0;
    WarningQuery& query_;
};

// The engine's place step for one kind: replaces the list's places of that
// kind with the next two suitable ones, hidden candidates after them.
class PoiAheadCollector {
public:
    // Beyond this many metres of results a place off the route is taken.
    static constexpr float kFarLimit = 50000.0f;
    // Route cost, or metres off the route, of a place close to the route.
    static constexpr float kCloseLimit = 200.0f;
    static constexpr std::size_t kKept = 2;

    PoiAheadCollector(std::int32_t kind, WarningQuery& query, WarningList& list);
    void run();

private:
    std::int32_t kind_;
    WarningList& list_;
    PoiMergedIterator merged_;
    WarningList accepted_;
    WarningList pending_;
};

// The engine's PlaceCollection.
void collectPlacesAhead(std::int32_t kind, WarningQuery* query, WarningList& list);

}  // namespace warnings
