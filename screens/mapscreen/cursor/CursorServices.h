// What the cursor card asks of the rest of the program beyond the object
// cards' own queries: the outline of a building, the road nearest to the
// point, the open map's file name (for its error text), the user's
// waypoints and the user road events.
//
// The map questions go to the current map unless a test installs its own.
// The waypoints and the road events belong to modules that come later;
// until they install theirs there is no waypoint and no road event.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace screens {

class CardWaypoint;
class ObjectCard;

class CursorMapAccess {
public:
    virtual ~CursorMapAccess() = default;

    // The outline of the map object behind a card (its last two object
    // words): its points and the sizes of its rings.  False without one.
    virtual bool outline(const ObjectCard& card, std::vector<os::Point>& points,
                         std::vector<std::uint32_t>& rings) = 0;
    // The point moved onto the nearest road for a view at that level, with
    // the road match's flags.  False without a map, without a road or at a
    // level too coarse to snap at.
    virtual bool snapToRoad(const os::Point& point, std::int32_t level, os::Point& out,
                            std::int32_t& flags) = 0;
    // The open map's file name; empty without one.
    virtual os::String mapFileName() = 0;

    // The installed access, else the current map's (never null).
    static CursorMapAccess& current();
    // Not owned; null puts the current map's back.
    static void install(CursorMapAccess* access);
};

class CursorWaypoints {
public:
    virtual ~CursorWaypoints() = default;
    // The user's waypoints in list order, removed ones included; the list
    // owns them.
    virtual void waypoints(std::vector<const CardWaypoint*>& out) { out.clear(); }
    virtual bool isRemoved(const CardWaypoint&) { return false; }

    // The installed list, else one without waypoints (never null).
    static CursorWaypoints& current();
    static void install(CursorWaypoints* waypoints);
};

class CursorRoadEvents {
public:
    virtual ~CursorRoadEvents() = default;
    // The user road event at the map point, with its text; false when
    // there is none.
    virtual bool eventAt(const os::Point&, os::String& /*text*/) { return false; }

    // The installed events, else none (never null).
    static CursorRoadEvents& current();
    static void install(CursorRoadEvents* events);
};

}  // namespace screens
