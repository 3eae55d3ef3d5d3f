// A screen's mirror of the warnings engine: the engine's whole list and the
// objects active right now (the driver inside their alert zone), sorted for
// the display, with the engine's events turned into the model's own.
// Application thread only.
#pragma once

#include <memory>

#include "base/threads/EventDispatcher.h"
#include "warnings/objects/WarningObject.h"

namespace warnings {

class WarningsEngine;

// The model took a new whole list; its active list is still the old one,
// and ActiveWarningsChangedEvent follows at once.
struct WarningsListReplacedEvent : os::TypedEvent<WarningsListReplacedEvent> {};
// The model rebuilt its active list.
struct ActiveWarningsChangedEvent : os::TypedEvent<ActiveWarningsChangedEvent> {};
// The engine's progress, passed on.
struct WarningsListModelProgressEvent : os::TypedEvent<WarningsListModelProgressEvent> {
    float metres = 0.0f;
};

class WarningsListModel {
public:
    // Over the engine (null: a model that stays empty).
    static std::unique_ptr<WarningsListModel> create(WarningsEngine* engine);
    virtual ~WarningsListModel() = default;

    virtual void update(const WarningList& list) = 0;
    virtual void allWarnings(WarningList& out) const = 0;
    // Sorted with compareWarningsByType.
    virtual void activeWarnings(WarningList& out) const = 0;

    os::EventDispatcher& events() { return events_; }

protected:
    os::EventDispatcher events_;
};

}  // namespace warnings
