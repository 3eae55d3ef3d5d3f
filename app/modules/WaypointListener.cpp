/*
 * Keeps one process-wide list of listener pointers behind a mutex and passes waypoint news to
 * those on it. The notify operations share notifyAll, which copies the list under the lock, then
 * makes the calls with the lock released, asking contains before each one. Listeners are told on
 * the notifying thread, in the order they joined.
 */
#include "app/modules/WaypointListener.h"

#include <algorithm>
#include <vector>

#include "base/threads/Mutex.h"

namespace app {

namespace {

os::Mutex& listMutex() {
    static os::Mutex mutex;
    return mutex;
}

// Built on first use, so add works even while other statics are still being initialized.
std::vector<WaypointListener*>& listeners() {
    static std::vector<WaypointListener*> list;
    return list;
}

// The listeners at the start of the notice; one that left meanwhile is
// skipped, so that nobody is told after its removal.
template <class Call>
void notifyAll(Call call) {
    // A callback may call add or remove, which would invalidate iterators into the shared list; a
    // listener joining now first hears the next notice.
    std::vector<WaypointListener*> snapshot;
    {
        os::MutexLock guard(listMutex());
        snapshot = listeners();
    }
    for (WaypointListener* listener : snapshot)
        if (WaypointListeners::contains(listener)) call(*listener);
}

}  // namespace

void WaypointListeners::add(WaypointListener* listener) {
    if (listener == nullptr) return;
    os::MutexLock guard(listMutex());
    auto& list = listeners();
    if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void WaypointListeners::remove(WaypointListener* listener) {
    os::MutexLock guard(listMutex());
    auto& list = listeners();
    // An unregistered pointer leaves the list unchanged.
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

bool WaypointListeners::contains(const WaypointListener* listener) {
    os::MutexLock guard(listMutex());
    const auto& list = listeners();
    return std::find(list.begin(), list.end(), listener) != list.end();
}

void WaypointListeners::notifyReloaded() {
    notifyAll([](WaypointListener& listener) { listener.waypointsReloaded(); });
}

void WaypointListeners::notifyAdded(const NamedWaypoint& waypoint) {
    notifyAll([&waypoint](WaypointListener& listener) { listener.waypointAdded(waypoint); });
}

void WaypointListeners::notifyRemoved(const NamedWaypoint& waypoint) {
    notifyAll([&waypoint](WaypointListener& listener) { listener.waypointRemoved(waypoint); });
}

}  // namespace app
