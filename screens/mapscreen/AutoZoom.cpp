/*
 * Picks a scale level as the smallest of three candidates, from the speed, the next warning and
 * the route ahead, where a smaller level is a finer one. A source without an answer returns
 * noCandidate(), which is larger than every real level and so loses the comparison. The warning
 * and route candidates both fill points_ and then call fitLevel, so they run one after the other.
 * Warnings arrive by callback and are held until replaced, and the last route fit is shared by all
 * planners. AutoZoomSample is independent of the planner and damps the level it proposes.
 */
#include "screens/mapscreen/AutoZoom.h"

#include <algorithm>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/system/Geo.h"
#include "render/draw/Skin.h"
#include "render/view/MapViewport.h"
#include "settings/Settings.h"

namespace screens {

namespace {

// Kept across planners: a route fit survives the window while the route is
// calculated again.
std::int32_t gCachedRouteLevel = -1;

// The route manager's states while a new route is calculated.
constexpr std::int32_t kRouteRecalculating = 4;
// In either state levelForRoute answers from the cached level and does not ask for the route's
// elements.
constexpr std::int32_t kRouteCalculating = 5;

// The speeds of the two bands: the lower one runs from AutoZoomMin to the
// middle level over 20 to 70 km/h, the upper one from there to AutoZoomMax
// over 70 to 120 km/h.
constexpr float kLowBandStart = 20.0f;
constexpr float kHighBandStart = 70.0f;
// Both bands are this wide, and the levels in a band share it evenly: five levels give steps of 10
// km/h.
constexpr float kBandSpeeds = 50.0f;

// Looks the application up on every call and keeps no pointer to it, so the one shared object
// works before the application exists and after it is gone.
class ApplicationSources final : public AutoZoomSources {
public:
    bool gpsOn() override {
        app::Application* application = app::Application::instance();
        app::GpsControllerSeam* gps = application ? application->gpsController() : nullptr;
        return gps != nullptr && gps->isHubRunning();
    }
    float speed() override {
        app::Application* application = app::Application::instance();
        app::FixProcessorAccess* processor = application ? application->fixProcessorAccess() : nullptr;
        return processor ? processor->currentSpeed() : 0.0f;
    }
    app::RouteManagerSeam* routeManager() override {
        app::Application* application = app::Application::instance();
        return application ? application->routeManager() : nullptr;
    }
};

// The middle level of the user's range, counted from AutoZoomMin.
std::int32_t middleOfRange(settings::Settings& settings) {
    const std::int32_t span = settings.AutoZoomMax.get() - settings.AutoZoomMin.get();
    // Adding 50 before the division rounds to the nearest level: a span of 10 at 46 % gives 510 /
    // 100 = 5, where plain division would give 4.
    return (span * settings.AutoZoomAverage.get() + 50) / 100;
}

}  // namespace

// --- AutoZoomSample ----------------------------------------------------------

void AutoZoomSample::filter(std::int32_t& newLevel, std::int32_t currentLevel, std::uint32_t now) {
    // Leaves the stored time and direction alone, so an unchanged level does not restart the
    // follow-up window.
    if (newLevel == currentLevel) return;
    const std::int32_t change = newLevel - currentLevel;
    // Unsigned subtraction stays right when the tick counter wraps: 0x10 - 0xFFFFFF00 is 0x110, or
    // 272 ms.
    const std::uint32_t since = now - lastChangeMs_;
    // With lastChange_ at 0, as at start, neither half holds and the change counts as one in the
    // same direction.
    const bool reversal = (change < 0 && lastChange_ > 0) || (change > 0 && lastChange_ < 0);
    // Even in the same direction there is a refused stretch: 500 ms is taken, 501 to 5999 ms is
    // not, and 6000 ms is taken again.
    const bool accepted = reversal ? since > kCalmMs : (since <= kFollowUpMs || since > kCalmMs);
    if (!accepted) {
        newLevel = currentLevel;
        return;
    }
    // Reached only by accepted changes. If refused ones were recorded too, a steady stream of
    // proposals would keep pushing the calm period away.
    lastChangeMs_ = now;
    lastChange_ = change;
}

void AutoZoomSample::clear() {
    lastChangeMs_ = 0;
    lastChange_ = 0;
}

// --- AutoZoomSources ------------------------------------------------------------

AutoZoomSources& AutoZoomSources::application() {
    static ApplicationSources sources;
    return sources;
}

// --- AutoZoomPlanner --------------------------------------------------------------

AutoZoomPlanner::AutoZoomPlanner()
    : AutoZoomPlanner(AutoZoomSources::application(), settings::Settings::instance(), nullptr) {}

AutoZoomPlanner::AutoZoomPlanner(AutoZoomSources& sources, settings::Settings& settings,
                                 std::unique_ptr<UpcomingWarnings> warnings)
    : sources_(sources),
      settings_(settings),
      warnings_(warnings ? std::move(warnings) : UpcomingWarnings::make()) {
    // The listener is registered as a plain pointer to this object, which is why the planner
    // cannot be copied and the destructor must take it out.
    warnings_->addListener(this);
}

// The destructor body runs before the members are destroyed, so warnings_ still exists here.
AutoZoomPlanner::~AutoZoomPlanner() { warnings_->removeListener(this); }

std::int32_t AutoZoomPlanner::noCandidate() {
    return static_cast<std::int32_t>(render::MapViewport::maxScaleLevel()) + 1;
}

std::int32_t AutoZoomPlanner::cachedRouteLevel() { return gCachedRouteLevel; }

void AutoZoomPlanner::clearCachedRouteLevel() { gCachedRouteLevel = -1; }

bool AutoZoomPlanner::computeLevel(render::Skin* skin, const os::UnitPreferences& units,
                                   const render::MapViewport& view, const os::Point& position,
                                   std::span<const os::Rect> controlRects, bool useRoute, bool useSpeed,
                                   std::int32_t& level) {
    // Returns before anything is computed or stored, so level, the cached route level and
    // hadCandidate_ stay as they were.
    if (!settings_.AutoZoom.get() || !settings_.KeepVisible.get() || !sources_.gpsOn()) return false;
    // Taken once and then reused, even if the units or the skin change, until clearLevelWidths()
    // empties the list. Without a skin the fits run with no widths.
    if (levelWidths_.empty() && skin != nullptr) fillLevelWidths(*skin, units, view);

    const std::int32_t none = noCandidate();
    const std::int32_t route = useRoute ? levelForRoute(units, view, position, controlRects) : none;
    const std::int32_t speed = useSpeed ? levelForSpeed(sources_.speed(), view.level) : none;
    const std::int32_t warning = levelForWarning(units, view, position, controlRects);

    const std::int32_t lowest = settings_.AutoZoomMin.get();
    const std::int32_t highest = settings_.AutoZoomMax.get();
    const std::int32_t best = std::min({route, speed, warning});
    if (best < none) {
        // Stays set for the planner's life, so the average level is proposed only until the first
        // candidate turns up.
        hadCandidate_ = true;
        level = best;
    } else if (hadCandidate_) {
        // Nothing to go by now, but there was before: the level stays.
        return false;
    } else {
        level = lowest + middleOfRange(settings_);
    }
    // Not std::clamp: a stored minimum above the maximum must not break it.
    level = std::max(std::min(level, highest), lowest);
    return true;
}

// Finds the band, then the position in it, and drops the fraction. With a range of 5 to 15 and an
// average of 50 %, 95 km/h lies in the upper band from 10 to 15: the step is 10 km/h, (95 - 70) /
// 10 + 10 = 12.5, so level 12.
std::int32_t AutoZoomPlanner::levelForSpeed(float speed, std::uint32_t currentLevel) const {
    const std::int32_t lowest = settings_.AutoZoomMin.get();
    const std::int32_t mid = lowest + middleOfRange(settings_);
    const bool low = speed < kHighBandStart;
    const float start = low ? kLowBandStart : kHighBandStart;
    const std::int32_t lo = low ? lowest : mid;
    const std::int32_t hi = low ? mid : settings_.AutoZoomMax.get();
    // A band of one level (AutoZoomMin equal to AutoZoomMax, or a middle
    // level on a bound) has no speed steps to divide into.
    if (hi <= lo) return lo;

    const float step = kBandSpeeds / static_cast<float>(hi - lo);
    float exact = (speed - start) / step + static_cast<float>(lo);
    // Clamped before the conversion, so that no speed (nor a NaN) leaves
    // the range of an int.
    if (!(exact >= static_cast<float>(lo))) exact = static_cast<float>(lo);
    if (exact > static_cast<float>(hi)) exact = static_cast<float>(hi);
    const auto level = static_cast<std::int32_t>(exact);

    // Zooming in waits until the speed is well inside the new level's span.
    const auto current = static_cast<std::int32_t>(currentLevel);
    // From level 15, a proposed 12 needs a speed below 70 + 2.5 * 10 = 95 km/h: at 95 the view
    // stays at 15, at 94 it goes to 12. A move to a coarser level skips this test.
    if (level < current && !(speed < start + (static_cast<float>(level - lo) + 0.5f) * step)) return current;
    return level;
}

std::int32_t AutoZoomPlanner::levelForWarning(const os::UnitPreferences& units,
                                              const render::MapViewport& view, const os::Point& position,
                                              std::span<const os::Rect> controlRects) {
    // Written as a negated <= so that a NaN distance also gives no candidate.
    if (!nextWarning_ || !(nextWarning_->distance <= kWarningReach)) return noCandidate();
    points_.assign({nextWarning_->point, position});
    return fitLevel(units, view, position, controlRects);
}

std::int32_t AutoZoomPlanner::levelForRoute(const os::UnitPreferences& units, const render::MapViewport& view,
                                            const os::Point& position,
                                            std::span<const os::Rect> controlRects) {
    const std::int32_t none = noCandidate();
    app::RouteManagerSeam* routes = sources_.routeManager();
    if (routes == nullptr) return none;
    // The state is asked before hasRoute(), because a route may be absent while it is being
    // calculated and the cached level has to bridge that time.
    const std::int32_t state = routes->getState();
    if (state == kRouteRecalculating || state == kRouteCalculating)
        return gCachedRouteLevel < 0 ? none : gCachedRouteLevel;
    if (!routes->hasRoute()) return none;

    points_.clear();
    std::unique_ptr<app::RouteElementIterator> elements = routes->getElementsAhead();
    if (!elements || !elements->isValid()) return none;
    // The first element alone decides how the whole route is read: as a polyline through its
    // points ahead, or element by element.
    if (elements->current().polyline) {
        collectPointsAhead(*routes, position);
    } else {
        for (; elements->isValid(); elements->advance()) {
            const app::RouteElementAhead& element = elements->current();
            if (!element.shape.isEmpty())
                points_.insert(points_.end(), element.shape.begin(), element.shape.end());
            else if (element.pointElement)
                points_.push_back(element.position);
        }
    }
    // Leaves the cached level as it was; only a completed fit replaces it.
    if (points_.empty()) return none;

    // Puts the farthest point first, so that the vehicle's position, added next, ends the list.
    std::reverse(points_.begin(), points_.end());
    points_.push_back(position);
    gCachedRouteLevel = fitLevel(units, view, position, controlRects);
    return gCachedRouteLevel;
}

void AutoZoomPlanner::collectPointsAhead(app::RouteManagerSeam& routes, const os::Point& position) {
    const float reach = routes.lookAheadDistance();
    std::unique_ptr<app::RouteIterator> ahead = routes.getPointsAhead();
    if (!ahead) return;
    float travelled = 0;
    os::Point previous = position;
    // The distance is tested before a point is added, so the point that crosses the reach is still
    // taken. With points at 500, 1000 and 1500 m and a reach of 1200 m, all three go in.
    for (; ahead->isValid() && travelled < reach; ahead->advance()) {
        const os::Point point{ahead->current().x, ahead->current().y};
        travelled += os::geo::distance(previous, point);
        points_.push_back(point);
        previous = point;
    }
}

std::int32_t AutoZoomPlanner::fitLevel(const os::UnitPreferences& units, const render::MapViewport& view,
                                       const os::Point& position,
                                       std::span<const os::Rect> controlRects) const {
    return static_cast<std::int32_t>(
        view.levelToFitPoints(view.screenSize, units, points_.data(),
                              static_cast<std::uint32_t>(points_.size()), controlRects.data(),
                              static_cast<std::uint32_t>(controlRects.size()), &position, levelWidths_));
}

void AutoZoomPlanner::fillLevelWidths(render::Skin& skin, const os::UnitPreferences& units,
                                      const render::MapViewport& view) {
    levelWidths_.clear();
    const std::int32_t edge = 2 * static_cast<std::int32_t>(skin.logPixel());
    // The scale is changed on a copy; the caller's view keeps its level.
    render::MapViewport scratch = view;
    // The last level is included, so the list has maxScaleLevel() + 1 entries and its index is the
    // level.
    for (std::uint32_t at = 0; at <= render::MapViewport::maxScaleLevel(); ++at) {
        scratch.setScale(view.screenSize, units, nullptr, static_cast<float>(at));
        levelWidths_.push_back(skin.lineWidth(scratch, kRoadWidthType, 0) + edge);
    }
}

void AutoZoomPlanner::warningsPublished(UpcomingWarnings& source) {
    // Takes the first match in the source's order, not the nearest. If none matches, nextWarning_
    // keeps the earlier warning; as the object is shared, a later change of its distance reaches
    // levelForWarning without another publication.
    for (const os::RefPtr<UpcomingWarning>& warning : source.warnings()) {
        if (warning && std::find(std::begin(kFittedWarningKinds), std::end(kFittedWarningKinds),
                                 warning->kind) != std::end(kFittedWarningKinds)) {
            nextWarning_ = warning;
            return;
        }
    }
}

}  // namespace screens
