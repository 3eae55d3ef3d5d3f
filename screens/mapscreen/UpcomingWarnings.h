// The warnings ahead of the vehicle (speed cameras, dangers, places on the
// route), as the map screen reads them.  The warnings subsystem sits above
// the screens and installs its source's factory at start-up; until it does,
// every source made has no warnings.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"

namespace screens {

// One warning ahead.  The source keeps its distance up to date while the
// vehicle moves, so holders keep the warning itself, by reference.
class UpcomingWarning : public os::RefObject {
public:
    // The warning's category: 0 to 2 speed cameras and hazards, 3 a filling
    // station, 5 a food place, 6 a route point, 7 a marked route entry.
    std::int32_t kind = 0;
    // Where the warning stands, map units.
    os::Point point{0, 0};
    // Metres from the position to the warning.
    float distance = 0;
};

class UpcomingWarnings;

class UpcomingWarningsListener {
public:
    virtual ~UpcomingWarningsListener() = default;
    // The source published a new list (UpcomingWarnings::warnings).
    virtual void warningsPublished(UpcomingWarnings& source) = 0;
};

class UpcomingWarnings {
public:
    using Factory = std::unique_ptr<UpcomingWarnings> (*)();

    virtual ~UpcomingWarnings() = default;

    // The warnings ahead, nearest first, as last published.
    virtual std::span<const os::RefPtr<UpcomingWarning>> warnings() const = 0;
    // No duplicates; listeners remove themselves before they go.
    virtual void addListener(UpcomingWarningsListener* listener) = 0;
    virtual void removeListener(UpcomingWarningsListener* listener) = 0;

    // A new source from the installed factory (null installs the one whose
    // sources never have a warning).  Application thread only.
    static void install(Factory factory);
    static std::unique_ptr<UpcomingWarnings> make();
    // The factory installed; null while none is.
    static Factory installed();
};

}  // namespace screens
