// What the TMC traffic source needs of an FM receiver with RDS: switching
// it on and off, and the dispatcher on which it raises one event per RDS
// group it receives.  The receiver is a module of the application (found by
// its class in the module table); without one there is no TMC source.
#pragma once

#include <cstdint>

#include "app/modules/Module.h"
#include "base/threads/EventDispatcher.h"
#include "services/traffic/tmc/TmcDecoder.h"

namespace services::traffic {

// One received group.  Raised on the receiver's own thread: a subscriber
// that is not thread-safe copies the event into its queue.
struct RdsGroupEvent : os::TypedEvent<RdsGroupEvent> {
    RdsGroupEvent() = default;
    explicit RdsGroupEvent(const RdsGroup& g) : group(g) {}

    RdsGroup group;
};

class TmcReceiver : public app::ModuleOf<TmcReceiver> {
public:
    // Starts reception; the argument is the receiver's own (a tuner takes
    // the frequency).  False when the receiver cannot run.
    virtual bool switchOn(std::int32_t argument) = 0;
    // Stops reception; no group event follows.
    virtual void switchOff() = 0;
    // Where the groups are raised, as RdsGroupEvent.
    virtual os::EventDispatcher& groupEvents() = 0;
};

}  // namespace services::traffic
