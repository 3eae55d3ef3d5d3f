/*
 * Joins one waypoint store to the rest of the program: the store's notices go out to the
 * application's waypoint listeners, position fixes go in to its proximity check, and its records
 * are read by index or as cards. load() fills the store, starts following the fixes and publishes
 * the object through loaded(); release() undoes this, and the destructor covers an object never
 * released. Cards and listener views refer to the store's records instead of copying them, so they
 * are good only while those records exist.
 */
#include "program/glue/WaypointWiring.h"

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/map/MapWindowSeam.h"
#include "app/modules/WaypointListener.h"
#include "base/text/String.h"
#include "program/glue/OnlineServices.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "tracks/waypoints/Waypoint.h"

namespace program {

namespace {

// Looks up the application and its window at each call, so a redraw asked for while either is null
// does nothing.
void redrawRunningMap() {
    app::Application* application = app::Application::instance();
    app::MapWindowSeam* window = application != nullptr ? application->mapWindow() : nullptr;
    if (window != nullptr) window->markMapDirty();
}

tracks::WaypointStoreEnvironment environmentFor(const os::Path& folder,
                                                tracks::WaypointPositionSource* position,
                                                std::function<void()> redraw) {
    tracks::WaypointStoreEnvironment environment;
    environment.folder = folder;
    environment.position = position;
    environment.redraw = redraw ? std::move(redraw) : redrawRunningMap;
    environment.changed = [] { tellCloudOfChange(0); };
    return environment;
}

// A stored waypoint as the application's listeners see it.
class NamedStoreWaypoint final : public app::NamedWaypoint {
public:
    explicit NamedStoreWaypoint(const tracks::Waypoint& waypoint) : waypoint_(waypoint) {}
    os::String displayName() const override { return waypoint_.displayName(); }

private:
    // Held by reference: the view is made for one notification and must not outlive the record.
    const tracks::Waypoint& waypoint_;
};

// The object that loaded last, or null. Release and destruction compare before clearing it, so
// another object's end leaves it alone.
ProgramWaypoints* gLoaded = nullptr;

}  // namespace

// A stored waypoint as the cursor card shows it.
class ProgramWaypoints::Card final : public screens::CardWaypoint {
public:
    explicit Card(const tracks::Waypoint& waypoint) : waypoint_(waypoint) {}
    os::String displayName() const override { return waypoint_.displayName(); }
    os::String description() const override { return waypoint_.description; }
    os::Point position() const override { return waypoint_.position; }
    std::uint8_t typeByte() const override { return waypoint_.typeLow; }
    std::uint8_t secondTypeByte() const override { return waypoint_.labelModeAndTypeHigh; }
    const tracks::Waypoint& waypoint() const { return waypoint_; }

private:
    const tracks::Waypoint& waypoint_;
};

// The store asks this object for position and speed through the pointer given here; as a member it
// cannot outlive what it points to.
ProgramWaypoints::ProgramWaypoints(const os::Path& folder, std::function<void()> redraw)
    : store_(environmentFor(folder, this, std::move(redraw))) {}

ProgramWaypoints::~ProgramWaypoints() {
    // A follower left registered would be called through a dangling pointer. After release() the
    // flag is false and nothing is taken off twice.
    if (following_) gps::removeFixFollower(this);
    if (gLoaded == this) gLoaded = nullptr;
}

ProgramWaypoints* ProgramWaypoints::loaded() { return gLoaded; }

void ProgramWaypoints::load() {
    // The list is filled before this object follows the fixes, so the first proximity check
    // already sees the waypoints. The flag keeps a second load() from registering the follower
    // again.
    store_.loadAtStartup();
    if (!following_) gps::addFixFollower(this);
    following_ = true;
    gLoaded = this;
}

void ProgramWaypoints::release() {
    if (gLoaded == this) gLoaded = nullptr;
    if (following_) gps::removeFixFollower(this);
    following_ = false;
    // Cards refer to records, so they go before the records do. Card pointers handed out earlier
    // are invalid from here on.
    cards_.clear();
    store_.clear();
}

void ProgramWaypoints::waypoints(std::vector<const screens::CardWaypoint*>& out) {
    out.clear();
    for (const tracks::Waypoint* w = store_.head(); w != nullptr; w = w->next) {
        // The first sight of a record inserts an empty slot, filled on the next line; later
        // listings find the same card there. Records marked removed are listed too while they
        // remain in the list.
        std::unique_ptr<Card>& card = cards_[w];
        if (!card) card = std::make_unique<Card>(*w);
        out.push_back(card.get());
    }
}

bool ProgramWaypoints::isRemoved(const screens::CardWaypoint& card) {
    // A card outlives the listing it came from (the cursor card keeps it), so
    // its record is looked for in the list before it is read.
    for (const tracks::Waypoint* w = store_.head(); w != nullptr; w = w->next) {
        // A record that was never listed has no card; find() passes over it without inserting an
        // empty slot.
        auto held = cards_.find(w);
        if (held != cards_.end() && held->second.get() == &card) return w->isRemoved();
    }
    return true;
}

void ProgramWaypoints::onWaypointsReloaded() { app::WaypointListeners::notifyReloaded(); }

void ProgramWaypoints::onWaypointAdded(tracks::Waypoint* waypoint) {
    // The view is a temporary that ends with this statement, so a listener has to take the name
    // during the call.
    if (waypoint != nullptr) app::WaypointListeners::notifyAdded(NamedStoreWaypoint(*waypoint));
}

void ProgramWaypoints::onWaypointChanged(tracks::Waypoint* waypoint) {
    // Removal is the one change the application's listeners hear of.
    if (waypoint != nullptr && waypoint->isRemoved())
        app::WaypointListeners::notifyRemoved(NamedStoreWaypoint(*waypoint));
}

// Walks from the head: index 2 follows next twice, and an index at or past the end runs into null.
// A waypoint put in at the head moves the others up by one index.
const tracks::Waypoint* ProgramWaypoints::at(std::int32_t index) const {
    if (index < 0) return nullptr;
    const tracks::Waypoint* w = store_.head();
    for (std::int32_t i = 0; w != nullptr && i < index; ++i) w = w->next;
    return w;
}

// Records marked removed count too, so 0 to count - 1 are exactly the indexes at() resolves;
// isRemoved(index) tells them apart.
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
    // Tested left to right: the last fix is read only with a processor at hand and a state other
    // than 1. {0, 0} stands for no position.
    if (fixes == nullptr || fixes->positionState() == 1 || !fixes->lastFixPosition(x, y)) return {0, 0};
    return {x, y};
}

bool ProgramWaypoints::currentSpeed(float& kmh) {
    app::Application* application = app::Application::instance();
    app::FixProcessorAccess* fixes = application != nullptr ? application->fixProcessorAccess() : nullptr;
    // On false kmh is left untouched, so the caller must look at the result first.
    if (fixes == nullptr || fixes->positionState() == 1) return false;
    kmh = fixes->currentSpeed();
    return true;
}

}  // namespace program
