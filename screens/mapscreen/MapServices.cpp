/*
 * Answers the map screen's questions from the program's live objects and settings, looked up anew
 * on each call, so a changed setting shows at the next question. Callers reach the answers through
 * current(), which prefers the installed object to the plain one.
 */
#include "screens/mapscreen/MapServices.h"

#include "app/content/ContentFolders.h"
#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "settings/Settings.h"
#include "ui/daynight/DayNight.h"

namespace screens {

namespace {

// Only the pointer is kept, so an object must be uninstalled before it is destroyed, or current()
// would return a dangling reference.
MapServices* gInstalled = nullptr;

}  // namespace

bool MapServices::hasDefaultAtlas() const {
    if (app::currentMap() == nullptr) return false;
    // The map opening remembers every folder it opened; the content marker
    // it stores for a content maps folder leads back to the default folder.
    const os::Path opened = app::ContentFolders::mapsFolderFor();
    // An empty path answers false before the folder test is reached.
    return !opened.isEmpty() && app::ContentFolders::isContentMapsFolder(opened);
}

std::int32_t MapServices::nextDayNightMode() const {
    const ui::DayNight* dayNight = ui::DayNight::current();
    return dayNight != nullptr ? dayNight->nextMode() : 0;
}

bool MapServices::gpsSwitchedOn() const {
    app::Application* application = app::Application::instance();
    // A missing application yields a null controller, so both cases end in the same false below.
    app::GpsControllerSeam* gps = application != nullptr ? application->gpsController() : nullptr;
    return gps != nullptr && gps->isHubRunning();
}

app::VehiclePosition* MapServices::vehiclePosition() const {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->vehiclePosition() : nullptr;
}

bool MapServices::soundMuted() const { return settings::Settings::instance().SoundMute.get(); }

bool MapServices::clockFormat24H() const { return settings::Settings::instance().ClockFormat24H.get(); }

bool MapServices::friendsServiceEnabled() const {
    return settings::Settings::instance().FriendsServiceEnabled.get();
}

bool MapServices::cloudServiceEnabled() const {
    return settings::Settings::instance().CloudServiceEnabled.get();
}

// The plain object is built on the first call and never stored in gInstalled, so installed() stays
// null while it serves.
MapServices& MapServices::current() {
    static MapServices plain;
    return gInstalled != nullptr ? *gInstalled : plain;
}

MapServices* MapServices::installed() { return gInstalled; }

void MapServices::install(MapServices* services) { gInstalled = services; }

}  // namespace screens
