// The one ordered list of what lies ahead of the vehicle: speed cameras and
// hazards, the route points and marked entries, filling stations and food
// places along a long route.  The engine does not search: it owns one query
// per source over the path-ahead module's current context, asks each for
// further objects whenever the vehicle advances, drops what has been passed,
// sorts, and tells its listeners.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/modules/Module.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/EventHandlers.h"
#include "warnings/engine/WarningSource.h"
#include "warnings/objects/WarningObject.h"

namespace guidance {
class PathAheadModule;
}

namespace warnings {

// What the engine reads of the path-ahead module: the current context and
// the dispatcher of PathContextChangedEvent.  The program's module answers
// through WarningsEngine's own adapter; tests give a scripted one.
class PathAheadAccess {
public:
    virtual ~PathAheadAccess() = default;
    // Null when there is none.
    virtual os::RefPtr<PathContext> currentContext() = 0;
    virtual os::EventDispatcher& events() = 0;
};

// The place step of kinds 1 and 2: takes the query of that kind and may
// replace the list (the places along a long route).
using PlaceCollection = void (*)(std::int32_t kind, WarningQuery* query, WarningList& list);

class WarningsEngine final : public app::ModuleOf<WarningsEngine> {
public:
    // At most this many camera positions are shown, and one collection
    // stops at the next counted one or beyond kCollectLimit metres.
    static constexpr std::int32_t kShownCameras = 5;
    static constexpr std::int32_t kCollectLimit = 20000;

    // sources in the order they are asked (speed cameras, route points,
    // route entries, fuel, food); none is owned.  speedcamEvents carries
    // WarningTypesChangedEvent.  places runs the place step of kinds 1 and
    // 2 (null: those kinds collect nothing).  Rebuilds once.
    WarningsEngine(std::vector<WarningSource*> sources, guidance::PathAheadModule& pathAhead,
                   os::EventDispatcher& speedcamEvents, PlaceCollection places = nullptr);
    // The same over any path-ahead access, which must outlive the engine.
    WarningsEngine(std::vector<WarningSource*> sources, PathAheadAccess& pathAhead,
                   os::EventDispatcher& speedcamEvents, PlaceCollection places = nullptr);
    ~WarningsEngine() override;
    WarningsEngine(const WarningsEngine&) = delete;
    WarningsEngine& operator=(const WarningsEngine&) = delete;

    // WarningsListChangedEvent and WarningsProgressEvent.
    os::EventDispatcher& events() { return events_; }
    const WarningList& warnings() const { return warnings_; }
    // Milliseconds the last speed-camera collection took.
    std::uint32_t lastSearchTime() const { return lastSpeedcamSearchMs_; }

    void rebuild();
    // True when the list changed.
    bool refreshAll();
    void onSourceChanged(std::int32_t kind);
    void collectKind(std::int32_t kind, WarningList& list);
    WarningQuery* findQuery(std::int32_t kind);
    // Same length, the same id at every index, and every old entry still
    // shown as the snapshot saved it.
    static bool sameList(const WarningList& before, const WarningList& after, const std::vector<bool>& shown);

private:
    // pathAhead null: the owned one.
    WarningsEngine(std::vector<WarningSource*> sources, std::unique_ptr<PathAheadAccess> owned,
                   PathAheadAccess* pathAhead, os::EventDispatcher& speedcamEvents, PlaceCollection places);

    void saveShown();
    void collectSpeedcams(WarningList& list);
    std::unique_ptr<WarningQuery> makeQuery(WarningSource& source);
    void onContextChanged(PathContextChangedEvent&);
    void onTypesChanged(WarningTypesChangedEvent&);
    void onSourceEvent(WarningsSourceChangedEvent& event);
    void onPathAdvanced(PathAdvancedEvent& event);
    void onPathInvalidated(PathInvalidatedEvent&);
    void dispatchListChanged();

    // First: the subscriptions to its dispatcher go before it does.
    std::unique_ptr<PathAheadAccess> ownedPathAhead_;
    PathAheadAccess& pathAhead_;
    PlaceCollection places_;
    os::EventDispatcher events_;
    std::unique_ptr<os::EventConnections> contextConnections_;
    std::unique_ptr<os::EventConnections> moduleConnections_;
    std::vector<WarningSource*> sources_;
    std::vector<std::unique_ptr<WarningQuery>> queries_;
    os::RefPtr<PathContext> pathContext_;
    WarningList warnings_;
    std::vector<bool> shownSnapshot_;
    std::uint32_t lastSpeedcamSearchMs_ = 0;
};

}  // namespace warnings
