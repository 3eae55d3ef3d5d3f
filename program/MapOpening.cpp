/*
 * Passes map locations down one chain: openConfiguredMaps and openMapsAt both hand a list to
 * openMaps, which picks the location for openAtlasAt. The job from makeReopenJob enters the same
 * chain when it is invoked.
 */
#include "base/system/Functor.h"
#include "program/Navigator.h"

namespace program {

namespace {

class ReopenJob final : public os::Functor {
public:
    explicit ReopenJob(Navigator& navigator) : navigator_(navigator) {}
    void invoke(std::int32_t, std::intptr_t) override { navigator_.openConfiguredMaps(); }

private:
    // Held by reference, so the job must not be invoked after the navigator is gone.
    Navigator& navigator_;
};

}  // namespace

void Navigator::openConfiguredMaps() {
    os::Vector<os::String> locations;
    collectMapLocations(locations);
    openMaps(locations);
}

void Navigator::collectMapLocations(os::Vector<os::String>& locations) { (void)locations; }

bool Navigator::openMaps(const os::Vector<os::String>& locations) {
    if (locations.isEmpty()) return false;
    // Only the first location is used; the test above keeps index 0 valid.
    return openAtlasAt(locations[0], true);
}

bool Navigator::openMapsAt(const os::String& path) {
    os::Vector<os::String> locations;
    locations.pushBack(path);
    return openMaps(locations);
}

bool Navigator::openAtlasAt(const os::String& path, bool open) {
    (void)path;
    (void)open;
    return false;
}

void Navigator::filterMapLocations(const os::Vector<os::String>& locations, os::Vector<os::String>& kept) {
    (void)locations;
    kept = os::Vector<os::String>();
}

std::unique_ptr<os::Functor> Navigator::makeReopenJob() { return std::make_unique<ReopenJob>(*this); }

}  // namespace program
