// Automatic zoom of the map screen: while the map follows the vehicle, the
// scale level is chosen from the speed, the next warning ahead and the route
// ahead, within the bounds the user set.  The planner proposes a level, the
// sample damps the changes, and the map window applies what is left:
//
//   std::int32_t level;
//   if (planner.computeLevel(skin, units, view, position, controlRects, true, speedValid, level)) {
//       sample.filter(level, view.level, os::getTickCount());
//       ... apply level when it differs from the view's ...
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "screens/mapscreen/UpcomingWarnings.h"

namespace os {
class UnitPreferences;
}

namespace app {
class RouteManagerSeam;
}

namespace render {
class MapViewport;
class Skin;
}  // namespace render

namespace settings {
class Settings;
}

namespace screens {

// Keeps the automatic level from flapping: a change in the direction of the
// last accepted one is taken at once when it follows closely (the zoom is
// still moving that way) or after a long calm; a change back only after the
// long calm.
class AutoZoomSample {
public:
    static constexpr std::uint32_t kFollowUpMs = 500;
    // Changes more than this many milliseconds apart are always taken.
    static constexpr std::uint32_t kCalmMs = 5999;

    // newLevel is the proposed level; a refused change sets it back to
    // currentLevel.  now: the tick count in milliseconds.
    void filter(std::int32_t& newLevel, std::int32_t currentLevel, std::uint32_t now);
    // Forgets the last change, as at start.
    void clear();

private:
    std::uint32_t lastChangeMs_ = 0;
    std::int32_t lastChange_ = 0;
};

// Where the planner reads the vehicle and the route: by default the
// application's members.
class AutoZoomSources {
public:
    virtual ~AutoZoomSources() = default;
    virtual bool gpsOn() = 0;
    // km/h.
    virtual float speed() = 0;
    // Null while there is none.
    virtual app::RouteManagerSeam* routeManager() = 0;

    // The GPS controller, fix processor and route manager of the live
    // application; GPS off, speed 0 and no route without one.
    static AutoZoomSources& application();
};

class AutoZoomPlanner final : private UpcomingWarningsListener {
public:
    // The road type whose drawn width keeps fitted points off the screen's
    // edges.
    static constexpr std::uint32_t kRoadWidthType = 272;
    // Warnings further ahead than this many metres do not move the view.
    static constexpr float kWarningReach = 2500.0f;
    // The warning kinds the view zooms to.
    static constexpr std::int32_t kFittedWarningKinds[] = {3, 5};

    // Over the application's members, the settings object and a warnings
    // source from the installed factory.
    AutoZoomPlanner();
    // sources and settings are borrowed; a null warnings source is made by
    // the installed factory.
    AutoZoomPlanner(AutoZoomSources& sources, settings::Settings& settings,
                    std::unique_ptr<UpcomingWarnings> warnings);
    ~AutoZoomPlanner() override;
    AutoZoomPlanner(const AutoZoomPlanner&) = delete;
    AutoZoomPlanner& operator=(const AutoZoomPlanner&) = delete;

    // The level for the view while it follows the position (map units).
    // False when automatic zoom does not apply (AutoZoom, KeepVisible or the
    // GPS off) or when the level is to stay; true with level set, within
    // AutoZoomMin and AutoZoomMax.  The road widths are taken from the skin
    // on the first call that has one.  controlRects: screen rectangles the
    // fitted points must keep clear of.
    bool computeLevel(render::Skin* skin, const os::UnitPreferences& units, const render::MapViewport& view,
                      const os::Point& position, std::span<const os::Rect> controlRects, bool useRoute,
                      bool useSpeed, std::int32_t& level);

    // The candidate levels; noCandidate() where there is none.
    std::int32_t levelForSpeed(float speed, std::uint32_t currentLevel) const;
    std::int32_t levelForWarning(const os::UnitPreferences& units, const render::MapViewport& view,
                                 const os::Point& position, std::span<const os::Rect> controlRects);
    std::int32_t levelForRoute(const os::UnitPreferences& units, const render::MapViewport& view,
                               const os::Point& position, std::span<const os::Rect> controlRects);
    // One level past the last.
    static std::int32_t noCandidate();

    // The skin's drawn width of the road type at every level of the view,
    // plus twice the skin's scale factor: the margin fitted points keep.
    void fillLevelWidths(render::Skin& skin, const os::UnitPreferences& units,
                         const render::MapViewport& view);
    std::span<const std::int32_t> levelWidths() const { return levelWidths_; }
    // Taken from the skin again on the next use.
    void clearLevelWidths() { levelWidths_.clear(); }

    // The route level of the last route fit, kept for the time a route is
    // calculated again; -1 when there is none.  Process-wide.
    static std::int32_t cachedRouteLevel();
    static void clearCachedRouteLevel();

private:
    void warningsPublished(UpcomingWarnings& source) override;
    // The fitting level of points_ seen from the position.
    std::int32_t fitLevel(const os::UnitPreferences& units, const render::MapViewport& view,
                          const os::Point& position, std::span<const os::Rect> controlRects) const;
    // The route's points ahead, up to the look-ahead distance, into points_.
    void collectPointsAhead(app::RouteManagerSeam& routes, const os::Point& position);

    AutoZoomSources& sources_;
    settings::Settings& settings_;
    std::vector<std::int32_t> levelWidths_;
    std::vector<os::Point> points_;
    bool hadCandidate_ = false;
    std::unique_ptr<UpcomingWarnings> warnings_;
    os::RefPtr<UpcomingWarning> nextWarning_;
};

}  // namespace screens
