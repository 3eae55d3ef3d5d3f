#include "program/glue/HostProgramAdapter.h"

#include "app/map/CurrentMapModule.h"
#include "base/system/VersionInfo.h"
#include "program/root/Navigator.h"
#include "settings/Settings.h"

namespace program {

namespace {
// The command whose handler runs the sound module's step.
constexpr std::int32_t kSoundStepCommand = 3;
}  // namespace

HostProgramAdapter::HostProgramAdapter(Navigator& navigator)
    : navigator_(navigator), application_(navigator) {}

os::EventDispatcher& HostProgramAdapter::events() { return application_.events(); }
os::EventQueue& HostProgramAdapter::eventQueue() { return application_.eventQueue(); }

void HostProgramAdapter::postMessage(std::int32_t id, std::intptr_t parameter) {
    navigator_.postMessage(id, parameter);
}

std::int32_t HostProgramAdapter::registerMessage(os::Functor* handler) {
    return navigator_.registerMessage(handler);
}
void HostProgramAdapter::unregisterMessage(std::int32_t& id) { application_.unregisterMessage(id); }
void HostProgramAdapter::terminate(std::int32_t code) { navigator_.terminate(code); }
void HostProgramAdapter::redraw(bool force) { navigator_.redraw(force); }
void HostProgramAdapter::showMainWindow() { navigator_.showMainWindow(); }
void HostProgramAdapter::hideMainWindow() { navigator_.hideMainWindow(); }
void HostProgramAdapter::setGesturesEnabled(bool enabled) { navigator_.setGesturesEnabled(enabled); }

void HostProgramAdapter::soundStep() {
    // The step belongs to the command's handler; the command runs it on the
    // next turn of the message loop.
    navigator_.postMessage(kSoundStepCommand, 0);
}

os::String HostProgramAdapter::versionText() { return os::String(os::VersionInfo::instance().versionText()); }
settings::Settings& HostProgramAdapter::settings() { return settings::Settings::instance(); }
app::FixDispatcher* HostProgramAdapter::fixDispatcher() { return application_.fixDispatcher(); }
app::CurrentMapModule* HostProgramAdapter::currentMapModule() {
    return navigator_.modules().find<app::CurrentMapModule>();
}

app::RouteManagerSeam* HostProgramAdapter::routeManager() { return navigator_.routeManager(); }

app::GpsControllerSeam* HostProgramAdapter::gpsController() { return navigator_.gpsController(); }

app::MapWindowSeam* HostProgramAdapter::mapWindow() { return navigator_.mapWindow(); }

}  // namespace program
