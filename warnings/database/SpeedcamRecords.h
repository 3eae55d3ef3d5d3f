// What the rest of the warnings asks of the installed speed-camera files:
// every decoded record inside a rectangle, the newest data date, and a look
// for updates.  The file set of the "Speedcams" folders answers over all its
// databases and tells on its dispatcher when it has rescanned them; tests
// answer over a database or a list of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/threads/EventDispatcher.h"
#include "warnings/database/WarnRecord.h"

namespace warnings {

// The set of installed files changed (after a rescan).
struct SpeedcamFilesChangedEvent : os::TypedEvent<SpeedcamFilesChangedEvent> {};

class SpeedcamRecords {
public:
    virtual ~SpeedcamRecords() = default;
    // Appends the records of every database whose index meets rect, in the
    // order the databases and their indexes give them.
    virtual void queryRect(const os::Rect& rect, std::vector<WarnRecord>& out) = 0;
    // Seconds since 1970 of the newest database; 0 without one.
    virtual std::uint32_t newestDataDate() const { return 0; }
    // Asks the server for its index when updates are wanted; nothing
    // without a server.
    virtual void checkUpdates() {}

    // SpeedcamFilesChangedEvent.
    os::EventDispatcher& events() { return events_; }

private:
    os::EventDispatcher events_;
};

}  // namespace warnings
