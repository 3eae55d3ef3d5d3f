// The sources of the warnings engine and their queries.  A source makes one
// query per path context; a query hands out its objects one at a time in
// order of distance ahead.  Sources tell the engine on their own dispatcher
// when their objects are no longer valid.
#pragma once

#include <cstdint>
#include <memory>

#include "base/memory/RefObject.h"
#include "base/threads/EventDispatcher.h"
#include "guidance/ahead/PathAhead.h"

namespace warnings {

class WarningObject;

// The path ahead as the warnings see it: the path-ahead module's current
// provider (the route, or the road traced ahead).
using PathContext = guidance::PathProvider;
using PathIterator = guidance::PathPointCursor;
// On the provider's dispatcher: the vehicle's position (before the advance
// of the same fix), the metres advanced, the path gone stale.
using PathPositionEvent = guidance::PathCursorEvent;
using PathAdvancedEvent = guidance::PathMovedEvent;
using PathInvalidatedEvent = guidance::PathChangedEvent;
// On the module's dispatcher: it has a new provider.
using PathContextChangedEvent = guidance::PathProviderChangedEvent;

// Source kinds, which are also the order of the engine's sources.
enum SourceKind : std::int32_t {
    kSpeedcamSource = 0,
    kFuelSource = 1,
    kFoodSource = 2,
    kRoutePointSource = 4,
    kRouteEntrySource = 5,
};

// A source's objects are no longer valid.
struct WarningsSourceChangedEvent : os::TypedEvent<WarningsSourceChangedEvent> {
    std::int32_t kind = 0;
};
// The enable flags of the warning types were re-read.
struct WarningTypesChangedEvent : os::TypedEvent<WarningTypesChangedEvent> {};
// On the engine's dispatcher.
struct WarningsListChangedEvent : os::TypedEvent<WarningsListChangedEvent> {};
struct WarningsProgressEvent : os::TypedEvent<WarningsProgressEvent> {
    // Metres advanced, as the path context reported them.
    float metres = 0.0f;
};

class WarningQuery {
public:
    virtual ~WarningQuery() = default;
    // Null when there is none.
    virtual os::RefPtr<WarningObject> current() = 0;
    virtual bool isValid() = 0;
    // To the next object, computing it when needed; answers isValid.  A new
    // query stands before its first object.
    virtual bool advance() = 0;
    virtual std::int32_t kind() const = 0;
    // The current object's distance ahead rounded to metres; -1 without one.
    virtual std::int32_t distance() = 0;
};

class WarningSource {
public:
    virtual ~WarningSource() = default;
    virtual std::int32_t kind() const = 0;
    // A new query over the context, owned by the caller; the context may be
    // null, and the query then yields nothing.
    virtual std::unique_ptr<WarningQuery> createQuery(const os::RefPtr<PathContext>& context) = 0;
    // WarningsSourceChangedEvent with kind().
    os::EventDispatcher& events() { return events_; }

protected:
    os::EventDispatcher events_;
};

}  // namespace warnings
