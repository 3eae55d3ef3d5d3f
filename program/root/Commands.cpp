/*
 * Runs the commands that reach the navigator as an id and one integer parameter, which may be a
 * plain value, a borrowed pointer or a record to free. Status commands are offered to the base
 * first, then a switch either acts on the navigator itself or passes a step to the subsystems, and
 * ids it does not know go to the top window. Requests forwarded by another component are unpacked,
 * limited to three commands and sent through the same switch. Commands that will not run go to
 * discardMessage, whose record types must agree with those the switch takes over.
 */
#include "program/root/Commands.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/events/ApplicationEvents.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapWindowSeam.h"
#include "app/route/RouteRecords.h"
#include "app/startup/StartupOptions.h"
#include "app/window/Window.h"
#include "base/streams/BlockCache.h"
#include "base/streams/CrashReport.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/text/Translator.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"
#include "settings/Settings.h"

namespace program {

using settings::Settings;

namespace {

// Turns the parameter back into the owned record it was posted as. T must be the type the poster
// allocated, as nothing here can check it. A parameter of 0 gives an empty pointer, which callers
// test before use.
template <class T>
std::unique_ptr<T> take(std::intptr_t parameter) {
    return std::unique_ptr<T>(reinterpret_cast<T*>(parameter));
}

// Languages are 16-bit ids; a stored value outside that range never equals one.
std::uint16_t storedLanguage(os::IntSetting& setting) { return static_cast<std::uint16_t>(setting.get()); }

// Reads SystemLanguage back from the settings, so callers store the new language first. The id is
// written as four hexadecimal digits: 0x0407 gives "0409 0407", and 1033 gives "0409 0409".
void writeKeyboardLanguages(Settings& settings) {
    settings.KbrdLangs.set(os::String::format(u"0409 %04x", settings.SystemLanguage.get()));
}

}  // namespace

void Navigator::handleCommand(std::int32_t id, std::intptr_t parameter) { runCommand(id, parameter); }

// The result tells whether the command counts as handled, not whether anything ran: 43 and
// kPowerOff do their work and still return false.
bool Navigator::runCommand(std::int32_t id, std::intptr_t parameter) {
    // The status commands and their records belong to the base.
    if (runStatusCommand(id, parameter)) return true;

    switch (id) {
    case os::ApplicationBaseSeam::CommandErrorMessage: {
        auto report = take<os::ErrorMessageReport>(parameter);
        if (report != nullptr && report->message != nullptr) showErrorBox(report->message->c_str());
        // A missing record counts as fatal. The flag is read out because the record is freed
        // before endProcess, which need not come back.
        const bool fatal = report == nullptr || report->fatal;
        report.reset();
        if (fatal) endProcess();
        return true;
    }
    case command::kForwardedRequest: {
        // This layout arrives through one more pointer than the other, so both levels are checked
        // before the request is read.
        auto* const* holder = reinterpret_cast<const ForwardedRequest* const*>(parameter);
        if (holder == nullptr || *holder == nullptr) return false;
        const ForwardedRequest& request = **holder;
        return runForwarded(request.command, request.data, request.length);
    }
    case command::kForwardedRequestAlt: {
        const auto* request = reinterpret_cast<const ForwardedRequestAlt*>(parameter);
        if (request == nullptr) return false;
        return runForwarded(request->command, request->data, request->length);
    }
    case -34:
        storeLanguage(static_cast<std::uint16_t>(parameter));
        applyLanguage();
        return true;
    case -33:
        if (dayNightSwitch_ != nullptr) subsystems_.run(Step::EvaluateDayNight);
        return true;
    case -30:
        terminate(1);
        return false;
    case os::ApplicationBaseSeam::CommandThreadCrash: {
        auto report = take<os::ThreadCrashReport>(parameter);
        if (report == nullptr || report->exception == nullptr) return true;
        if (report->rethrow) {
            // The exception is copied before the record carrying it is freed, so the throw does
            // not depend on the record.
            os::ESEH crash(*report->exception);
            report.reset();
            throw crash;
        }
        os::formatStructuredException(*report->exception);
        return true;
    }
    case os::ApplicationBaseSeam::CommandOutOfMemory: {
        auto report = take<os::OutOfMemoryReport>(parameter);
        if (report == nullptr) return true;
        // Both figures are copied so that the record can be freed before the report is made. A
        // negative request also ends the program: 65536 is reported and the program goes on, -1 is
        // reported and ends it.
        const std::int32_t requested = report->requestedBytes;
        const std::size_t available = report->availableBytes;
        report.reset();
        reportOutOfMemory(requested, available);
        if (requested < 0) endProcess();
        return true;
    }
    case -22:
        os::Cache::instance().purge();
        subsystems_.run(Step::ReloadTracks);
        if (parameter != 0) checkInstallation();
        return true;
    case -20:
    case 3:
        subsystems_.run(Step::WakeSoundPlayer);
        return true;
    case -19:
        return true;
    case command::kQuit:
        quit(false, false);
        return true;
    case 2:
    case 10:
        subsystems_.run(Step::RefreshRouteDisplay);
        return true;
    case command::kStartRouteCalculation:
    case command::kRouteToPoint:
    case command::kAppendRoutePoint: {
        auto point = take<app::RoutePlanPoint>(parameter);
        if (point == nullptr) return true;
        const Step step = id == command::kStartRouteCalculation ? Step::StartRouteCalculation
                          : id == command::kRouteToPoint        ? Step::RouteToPoint
                                                                : Step::AppendRoutePoint;
        // The step only borrows the point. It is freed when this case is left, also by an
        // exception, so a step that needs it later must copy it.
        subsystems_.runWith(step, reinterpret_cast<std::intptr_t>(point.get()));
        return true;
    }
    case 8:
        subsystems_.runWith(Step::QueueTrafficSource, parameter);
        return true;
    case 9:
        // Bit 0 asks for a redraw of the map, which ShowJams causes as well, and bit 1 for the
        // check of alternatives. So 3 finishes the calculation, redraws, checks and refreshes,
        // while 0 only refreshes the route display.
        if (parameter != 0) {
            subsystems_.runWith(Step::FinishRouteCalculation, parameter);
            if ((parameter & 1) != 0 || Settings::instance().ShowJams.get()) redrawMap();
            if ((parameter & 2) != 0) subsystems_.run(Step::CheckRouteAlternatives);
        }
        subsystems_.run(Step::RefreshRouteDisplay);
        return true;
    case command::kRunAfterSplash:
        hideSplash();
        // The splash is hidden even when there is no functor to run.
        if (auto* functor = reinterpret_cast<os::Functor*>(parameter)) functor->invoke(id, 0);
        return true;
    case 13: {
        subsystems_.run(Step::Reroute);
        const auto* maps = modules().find<app::CurrentMapModule>();
        if (!onlineServicesStarted_ && maps != nullptr && maps->map() != nullptr) {
            // Set before the start, so that a command 13 arriving during it, or coming after a
            // failed one, does not start the services again.
            onlineServicesStarted_ = true;
            startOnlineServices();
        }
        return true;
    }
    case 14:
        subsystems_.run(Step::ReopenAtlas);
        return true;
    case 21:
        if (gpsController_ != nullptr) gpsController_->switchOffOrResume(1);
        return true;
    case 22:
        if (gpsController_ != nullptr) gpsController_->switchOnOrHold(1);
        return true;
    case 24:
        subsystems_.run(Step::CalculateRouteFromPlan);
        return true;
    case 25:
        subsystems_.run(Step::ApplyUserJams);
        return true;
    case 26:
        if (suspended_ == 1) suspendGps();
        return true;
    case 27: {
        const auto* maps = modules().find<app::CurrentMapModule>();
        if (!exiting_ && maps != nullptr && maps->map() == nullptr) subsystems_.run(Step::ShowMapNotOpened);
        return true;
    }
    case 28:
        return true;
    case command::kExitStep:
        exitStep();
        return true;
    case command::kBeginExit:
        beginExit();
        return true;
    case command::kSplashGone: {
        // The splash is gone and the map marked before the event goes out, so its handlers already
        // find the program in that state.
        destroySplash();
        subsystems_.run(Step::MarkMapDirty);
        app::ApplicationReadyEvent ready;
        events().dispatch(ready);
        return true;
    }
    case 34:
        subsystems_.run(Step::RecalculateRoute);
        return true;
    case 36:
        if (gpsController_ != nullptr) gpsController_->switchOnOrHold(4);
        return true;
    case 37:
        if (gpsController_ != nullptr) gpsController_->switchOffOrResume(4);
        return true;
    case 43:
        subsystems_.runWith(Step::MarketCommand, parameter);
        return false;
    case 53:
        if (weather_ != nullptr) subsystems_.run(Step::RefreshWeather);
        return true;
    case command::kOpenMapsAt:
        // Without a path no maps are opened, but the map is still brought to the top.
        if (const auto* path = reinterpret_cast<const os::String*>(parameter)) openMapsAt(*path);
        subsystems_.run(Step::ShowMapOnTop);
        return true;
    case command::kSetLanguage:
        if (const auto* language = reinterpret_cast<const std::uint16_t*>(parameter)) setLanguage(*language);
        return true;
    case 56:
        subsystems_.run(Step::RunScript);
        return true;
    case 59:
        subsystems_.runWith(Step::ShowChatDialog, parameter);
        return true;
    case 60:
        // A language or a profile changed: the open menus go, and the main
        // menu comes back built anew.
        subsystems_.run(Step::CloseMenus);
        if (app::MapWindowSeam* window = mapWindow()) window->reopenMainMenu();
        return true;
    case command::kPowerOff:
        // The dialog runs its own message loop, in which this command can
        // come again: only the first of them shows it.
        if (powerDialogCount().fetch_add(1) + 1 == 1) {
            try {
                subsystems_.run(Step::ShowPowerOffDialog);
                // The counter is still held during the quit, so a request arriving then opens no
                // second dialog.
                quit(false, true);
            } catch (...) {
                // The throw skips the decrement after the block, so the count is given back here.
                // Otherwise it would stay above 0 and no later request would show the dialog.
                powerDialogCount().fetch_sub(1);
                throw;
            }
        }
        // Requests that showed nothing give their count back too: a nested one takes it from 1 to
        // 2 and back to 1.
        powerDialogCount().fetch_sub(1);
        return false;
    default:
        if (app::Window* top = topWindow()) return top->onCommand(id, parameter);
        return false;
    }
}

// Each temporary that take returns is destroyed at the end of its statement, which frees the
// record without acting on it. A new command that owns its parameter needs a case here as well as
// in runCommand. The status records are listed although runStatusCommand handles them when they do
// run.
void Navigator::discardMessage(std::int32_t id, std::intptr_t parameter) {
    switch (id) {
    case os::ApplicationBaseSeam::CommandErrorMessage:
        take<os::ErrorMessageReport>(parameter);
        return;
    case os::ApplicationBaseSeam::CommandThreadCrash:
        take<os::ThreadCrashReport>(parameter);
        return;
    case os::ApplicationBaseSeam::CommandOutOfMemory:
        take<os::OutOfMemoryReport>(parameter);
        return;
    case os::ApplicationBaseSeam::CommandBeginStatus:
    case os::ApplicationBaseSeam::CommandUpdateStatus:
    case os::ApplicationBaseSeam::CommandEndStatus:
        take<os::StatusCommand>(parameter);
        return;
    case command::kStartRouteCalculation:
    case command::kRouteToPoint:
    case command::kAppendRoutePoint:
        take<app::RoutePlanPoint>(parameter);
        return;
    default:
        // Every other parameter is a value or stays its poster's.
        return;
    }
}

// Only these three commands are let through, each with a parameter rebuilt here, because
// runCommand treats many parameters as pointers. Anything else returns false without running.
bool Navigator::runForwarded(std::int32_t inner, const void* data, std::int32_t length) {
    switch (inner) {
    case command::kExitStep:
        return runCommand(command::kExitStep, 0);
    case command::kOpenMapsAt: {
        // A record whose size does not fit its data is not read.
        if (data == nullptr || length < 0) return false;
        // The data lies wherever the sender's buffer put it, on any byte:
        // copied out before it is read as 16-bit units.  The sender counts
        // the terminating zero in; the path ends there.
        std::u16string units(static_cast<std::size_t>(length / 2), u'\0');
        // An odd last byte is left out: 5 bytes give two units. A length of 0 or 1 gives none, and
        // the path is empty.
        if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
        const std::size_t end = units.find(u'\0');
        if (end != std::u16string::npos) units.resize(end);
        os::String path(units.c_str(), static_cast<std::uint32_t>(units.size()));
        // The path is a local, which is enough because the command runs before this returns.
        return runCommand(command::kOpenMapsAt, reinterpret_cast<std::intptr_t>(&path));
    }
    case command::kSetLanguage: {
        if (data == nullptr || length < 2) return false;
        std::uint16_t language = 0;
        std::memcpy(&language, data, sizeof language);
        return runCommand(command::kSetLanguage, reinterpret_cast<std::intptr_t>(&language));
    }
    default:
        return false;
    }
}

// Stores the language that catalogueFor returns, which can differ from the one requested, and
// writes all three settings without comparing. Applying it is left to the caller.
void Navigator::storeLanguage(std::uint16_t requested) {
    Settings& settings = Settings::instance();
    const std::uint16_t language = os::Translator::catalogueFor(requested, os::String());
    settings.SystemLanguage.set(language);
    settings.MapLanguage.set(language);
    writeKeyboardLanguages(settings);
}

// Takes the language as given, without asking for a catalogue. If both settings already hold it,
// nothing is written or applied, and the keyboard setting keeps its value. If only one differs,
// only that one is set, but the keyboards are written and the language applied all the same.
void Navigator::setLanguage(std::uint16_t language) {
    Settings& settings = Settings::instance();
    bool changed = false;
    if (language != storedLanguage(settings.SystemLanguage)) {
        settings.SystemLanguage.set(language);
        changed = true;
    }
    if (language != storedLanguage(settings.MapLanguage)) {
        settings.MapLanguage.set(language);
        changed = true;
    }
    if (!changed) return;
    writeKeyboardLanguages(settings);
    // The startup options hold a language too, so they are updated before the new one is applied.
    if (app::StartupOptions* options = startupOptions()) options->setLanguage(language);
    applyLanguage();
}

}  // namespace program
