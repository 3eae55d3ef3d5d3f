#include "program/glue/WaypointWiring.h"

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "base/text/String.h"
#include "tracks/waypoints/Waypoint.h"

namespace program {

namespace {

tracks::WaypointStoreEnvironment environmentFor(const os::Path& folder,
                                                tracks::WaypointPositionSource* position) {
    tracks::WaypointStoreEnvironment environment;
    environment.folder = folder;
    environment.position = position;
    return environment;
}

}  // namespace

ProgramWaypoints::ProgramWaypoints(const os::Path& folder) : store_(environmentFor(folder, this)) {}

ProgramWaypoints::~ProgramWaypoints() {
    if (following_) gps::removeFixFollower(this);
}

void ProgramWaypoints::load() {
    store_.loadAtStartup();
    if (!following_) gps::addFixFollower(this);
    following_ = true;
}

void ProgramWaypoints::release() {
    if (following_) gps::removeFixFollower(this);
    following_ = false;
    store_.clear();
}

const tracks::Waypoint* ProgramWaypoints::at(std::int32_t index) const {
    if (index < 0) return nullptr;
    const tracks::Waypoint* w = store_.head();
    for (std::int32_t i = 0; w != nullptr && i < index; ++i) w = w->next;
    return w;
}

std::int32_t ProgramWaypoints::waypointCount() const {
    std::int32_t count = 0;
    for (const tracks::Waypoint* w = store_.head(); w != nullptr; w = w->next) ++count;
    return count;
}

bool ProgramWaypoints::isRemoved(std::int32_t index) const {
    const tracks::Waypoint* w = at(index);
    return w == nullptr || w->isRemoved();
}

os::Point ProgramWaypoints::position(std::int32_t index) const {
    const tracks::Waypoint* w = at(index);
    return w != nullptr ? w->position : os::Point{0, 0};
}

os::String ProgramWaypoints::displayName(std::int32_t index) const {
    const tracks::Waypoint* w = at(index);
    return w != nullptr ? w->displayName() : os::String();
}

void ProgramWaypoints::onPositionChanged() { store_.checkProximity(); }

void ProgramWaypoints::onPositionLost() { store_.resetProximity(); }

os::Point ProgramWaypoints::currentPosition() {
    app::Application* application = app::Application::instance();
    app::FixProcessorAccess* fixes = application != nullptr ? application->fixProcessorAccess() : nullptr;
    std::int32_t x = 0, y = 0;
    if (fixes == nullptr || fixes->positionState() == 1 || !fixes->lastFixPosition(x, y)) return {0, 0};
    return {x, y};
}

bool ProgramWaypoints::currentSpeed(float& kmh) {
    app::Application* application = app::Application::instance();
    app::FixProcessorAccess* fixes = application != nullptr ? application->fixProcessorAccess() : nullptr;
    if (fixes == nullptr || fixes->positionState() == 1) return false;
    kmh = fixes->currentSpeed();
    return true;
}

}  // namespace program
