/*
 * Creates and drops the navigator's services, carries out one-off requests, and decides how the
 * program answers second starts, lost files and its own end. Services, steps and dialogs come from
 * subsystems_ by identifier, so the code here mostly settles when to ask for them and what to do
 * when nothing comes back. The index files, the net service and the talk connection change under
 * serviceLock_. Data from a second start passes readHandedPath or readHandedLanguage before
 * handleCommand sees it. A lost installation leads through an error box to terminate, which tells
 * listeners first and ends the process last.
 */
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "app/core/Services.h"
#include "app/events/ApplicationEvents.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapWindowSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "app/sound/SoundModuleSeam.h"
#include "app/uri/HandedLinks.h"
#include "app/window/Display.h"
#include "app/window/NativeWindow.h"
#include "app/window/PlatformWindow.h"
#include "app/window/Window.h"
#include "base/collections/ByteBuffer.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/settingsfile/Setting.h"
#include "base/streams/CrashReport.h"
#include "base/system/Exception.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "base/text/Translator.h"
#include "base/threads/Mutex.h"
#include "gps/controller/GpsController.h"
#include "map/atlas/AtlasMapEntry.h"
#include "program/glue/GpsWiring.h"
#include "program/glue/ScreenOrientationHolder.h"
#include "program/glue/SoundService.h"
#include "program/glue/TrafficWiring.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"
#include "settings/Settings.h"
#include "ui/keyboard/KeyboardLayoutSet.h"

namespace program {

namespace {

// The longest map path a second start may hand over, in UTF-16 units
// without the terminator: longer than any path the file system takes.
constexpr std::uint32_t kMaxHandedPathUnits = 4096;

// The language loadTranslations falls back to when no catalogue loads for the wanted one.
constexpr std::uint16_t kEnglish = 1033;
// The value of SystemLanguage that means no language has been chosen, so the system's is taken. It
// is compared before the id is cut to 16 bits.
constexpr std::uint32_t kLanguageNotSet = 0xFFFF;

// The installation check reports once per run.
std::atomic<bool> gInstallationCheckFired{false};
// The box text until start-up has translated its own.
constexpr const char16_t* kCardRemoved = u"Card removed!";

}  // namespace

// --- Accessors -------------------------------------------------------------------------

app::TrafficCounters* Navigator::trafficStats() {
    // The lock covers the read of the pointer and is released on return, before the caller uses
    // the counters.
    os::MutexLock hold(serviceLock());
    return trafficCounters_;
}

// Builds the service at first use. Test and build happen under one lock, so two threads that ask
// together get the same object. Callers must be ready for null.
app::Service* Navigator::indexFiles() {
    os::MutexLock lock(serviceLock_);
    if (indexFiles_ == nullptr) {
        try {
            indexFiles_ = subsystems_.service(ServiceId::IndexFiles, *this);
        } catch (const std::bad_alloc&) {
            // The accessor answers null; a later call tries again.
        }
    }
    return indexFiles_.get();
}

// Builds the layout set at first use and returns the same one afterwards. When memory runs out the
// member stays null, so the next call tries again.
app::Service* Navigator::keyboardLayouts() {
    if (keyboardLayouts_ == nullptr) {
        try {
            auto set = std::make_unique<ui::KeyboardLayoutSet>();
            // The keyboards take their layouts from the application's set
            // from now on; deleting it puts their own back.
            ui::KeyboardLayoutSet::setCurrent(set.get());
            // Read before the move on the next line, which leaves set null.
            keyboardLayoutSet_ = set.get();
            keyboardLayouts_ = std::move(set);
        } catch (const std::bad_alloc&) {
        }
    }
    return keyboardLayouts_.get();
}

// --- Service lifetimes -------------------------------------------------------------------

void Navigator::createNetService() {
    // The service is built and stored under the lock, so other code that takes the lock sees the
    // member either before the change or after it.
    os::MutexLock lock(serviceLock_);
    netService_ = subsystems_.service(ServiceId::NetService, *this);
}

void Navigator::destroyNetService() {
    os::MutexLock lock(serviceLock_);
    netService_.reset();
}

// talkHolder_ is cleared before the connection is destroyed, and both happen under one lock, so
// nobody holding the lock finds talkHolder_ set with the connection already gone.
void Navigator::destroyTalkConnection() {
    os::MutexLock lock(serviceLock_);
    talkHolder_ = nullptr;
    talkConnection_.reset();
}

// A new switch is evaluated at once rather than at some later event. When none could be made, the
// step is left out.
void Navigator::createDayNightSwitch() {
    dayNightSwitch_ = subsystems_.service(ServiceId::DayNightSwitch, *this);
    if (dayNightSwitch_ != nullptr) subsystems_.run(Step::EvaluateDayNight);
}

void Navigator::destroyDayNightSwitch() { dayNightSwitch_.reset(); }

// A second call while the listener exists does nothing, so categories are not listened to twice.
// After a failed allocation the member is still null and a later call may succeed.
void Navigator::startPoiCategoryListener() {
    if (poiCategoryListener_ != nullptr) return;
    try {
        poiCategoryListener_ = subsystems_.service(ServiceId::PoiCategoryListener, *this);
    } catch (const std::bad_alloc&) {
    }
}

void Navigator::stopPoiCategoryListener() { poiCategoryListener_.reset(); }

// --- Other operations ----------------------------------------------------------------------

void Navigator::redrawMap() {
    if (app::MapWindowSeam* window = mapWindow()) {
        // Marked before the update is requested, so that the update finds the map dirty.
        window->markMapDirty();
        requestUpdate();
    }
}

// Without an update request object the wish is dropped, not remembered: a caller who needs it must
// ask again once the object exists.
void Navigator::setContinuousRedraw(bool continuous) {
    if (updateRequest_ != nullptr) updateRequest_->setContinuous(continuous);
}

void Navigator::refreshVoicePacks() {
    if (voicePacks_ != nullptr) subsystems_.run(Step::RefreshVoicePacks);
}

// The TMC source's status level; 0 without one.
std::int32_t Navigator::tmcSourceState() {
    app::TrafficSource* tmc = tmcSourceOf(*this);
    return tmc != nullptr ? tmc->statusLevel() : 0;
}

// Makes one kind of GPS source factory and hands it to the controller, which then owns it. The
// parameter made is the navigator's plain pointer to it, kept to recognise it later: the first
// call finds it null and builds, the second finds it in the controller's list and returns.
void Navigator::addGpsSourceFactory(app::Service*& made, ServiceId id) {
    app::GpsControllerSeam* gps = gpsController();
    if (gps == nullptr) return;
    // A pointer the controller no longer lists does not count, so the factory is then built
    // afresh.
    if (made != nullptr && gps->hasSourceFactory(made)) return;
    Member factory = subsystems_.service(id, *this);
    if (factory.object == nullptr) return;
    // Its sources join the hub of the GPS subsystem's controller.
    if (gps::GpsController* controller = programGpsController(*this); controller != nullptr)
        if (gps::GpsSourceFactory* sources = factory.seams.sourceFactory)
            controller->addSourceProvider(sources->takeProvider());
    // The pointer is taken while factory still owns the object; the next line moves the ownership
    // to the controller.
    made = factory.object.get();
    gps->addSourceFactory(std::move(factory.object));
}

// Without a GPS controller both calls return before building, so this has to run after the
// controller exists.
void Navigator::registerGpsSourceFactories() {
    addGpsSourceFactory(serialGpsSourceFactory_, ServiceId::SerialGpsSourceFactory);
    addGpsSourceFactory(demoTrackSourceFactory_, ServiceId::DemoTrackSourceFactory);
}

void Navigator::applyPowerSettings() { subsystems_.run(Step::ApplyPowerSettings); }

// Linux offers no backlight device of that kind: the dialog's request is
// refused.
std::int32_t Navigator::powerOffDialogCallback() { return 0; }

// Picks the interface language, loads its catalogue and answers whether the language came from the
// settings. With SystemLanguage 1031 and no force the answer is true, even if the catalogue is
// missing and English is used; with 0xFFFF, or with force, the system's language is taken and the
// answer is false.
bool Navigator::loadTranslations(bool force) {
    auto& settings = settings::Settings::instance();
    std::uint32_t language = settings.SystemLanguage.get();
    bool fromSettings = true;
    if (language == kLanguageNotSet || force) {
        language = os::Locale::systemLangId();
        fromSettings = false;
    }
    // The catalogues are installed with the program's other files.
    const os::String folder = os::Path::applicationFolder().text();
    os::Locale& locale = os::Locale::instance();
    os::Translator& translator = os::Translator::instance();
    // The locale is set before the load because loadForLanguage takes the language from it.
    locale.setLanguage(os::Translator::catalogueFor(static_cast<std::uint16_t>(language), folder));
    if (!translator.loadForLanguage(locale, folder)) {
        // The locale moves to English together with the texts, so that the two agree. The program
        // goes on whether or not this second load finds a catalogue.
        locale.setLanguage(kEnglish);
        translator.loadForLanguage(locale, folder);
    }
    // Remembers the opposite of the answer for code that runs after this call has returned.
    languageNotChosen_ = !fromSettings;
    return fromSettings;
}

void Navigator::refreshHotelTypeFilter() {
    app::CurrentMapModule* maps = modules().find<app::CurrentMapModule>();
    // The module can be there with no map open, so both are tested; the filter is refreshed for an
    // open map only.
    if (maps == nullptr || maps->map() == nullptr) return;
    subsystems_.run(Step::RefreshHotelTypeFilter);
}

void Navigator::skinSetting(os::String& text) { text = settings::Settings::instance().Skin.get(); }

void Navigator::lastUsedVersion(os::String& text) {
    text = settings::Settings::instance().LastUsedOrvalisVersion.get();
}

void Navigator::currentProfile(os::String& text) {
    text = settings::Settings::instance().CurrentProfile.get();
}

namespace {

// Each offer is made once ever, marked as made whatever happens next, and
// not made to a user who has turned the service on already.
bool offerDue(os::BoolSetting& made, os::BoolSetting& serviceOn) {
    if (made.get()) return false;
    // Set before the caller shows its dialog, so an offer that is cut short still counts as made.
    // With made false and the service off the answer is true once; the next call returns false at
    // the first line.
    made.set(true);
    return !serviceOn.get();
}

}  // namespace

void Navigator::offerJams() {
    auto& settings = settings::Settings::instance();
    // offerDue comes first in the condition, so the offer is marked as made even when UseJams is
    // already on and no question is asked.
    if (!offerDue(settings.EnableOrvalisJams, settings.ShowJams) || settings.UseJams.get()) return;
    if (subsystems_.ask(Dialog::JamsOffer) == 1 && routeManager_ != nullptr)
        routeManager_->setJamsOptions(true, true, false);
}

// Answers whether the user said yes and leaves FriendsServiceEnabled alone; turning the service on
// is up to the caller.
bool Navigator::offerFriends() {
    auto& settings = settings::Settings::instance();
    return offerDue(settings.EnableOrvalisFriends, settings.FriendsServiceEnabled) &&
           subsystems_.ask(Dialog::FriendsOffer) == 1;
}

bool Navigator::offerCloud() {
    auto& settings = settings::Settings::instance();
    return offerDue(settings.EnableOrvalisCloud, settings.CloudServiceEnabled) &&
           subsystems_.ask(Dialog::CloudOffer) == 1;
}

std::unique_ptr<app::Service> Navigator::makeInternetPolicy() {
    return subsystems_.service(ServiceId::InternetPolicy, *this);
}

// The container rule of the atlas files: one rule for both.
bool Navigator::isYmFileExtension(const os::String& text) { return map::isContainerExtension(text); }

// Null when there is no sound module and also when the module is of another class, so callers need
// one test for both.
SoundService* Navigator::sound() const { return dynamic_cast<SoundService*>(soundModule_.get()); }

app::Service* Navigator::soundEvents() const { return memberSeams_.soundModule.soundModule; }

// The volume belongs to the sound service; the pointer must not be kept beyond the life of the
// sound module.
voice::SoundVolume* Navigator::soundOutput() const {
    SoundService* service = sound();
    return service != nullptr ? &service->volume() : nullptr;
}

// 0 stands for the loss of mains power and 1 for a discharged battery; other values play nothing.
void Navigator::playPowerSound(std::int32_t value) {
    if (value == 0) subsystems_.run(Step::PlayAcPowerOff);
    if (value == 1) subsystems_.run(Step::PlayBatteryDischarged);
}

void Navigator::playApplicationSound(std::int32_t value) {
    if (value == 0) subsystems_.run(Step::PlayLaunchSound);
    if (value == 1) subsystems_.run(Step::PlayQuitSound);
}

void Navigator::applyScreenOrientation() {
    std::int32_t orientation =
        static_cast<std::int32_t>(settings::Settings::instance().ScreenOrientation.get());
    // The setting may hold any number, but four orientations are accepted. A stored 4 is applied,
    // while a stored 3 becomes unknown, and the desktop is then turned back if the state flag is
    // set.
    if (orientation != 0 && orientation != 1 && orientation != 2 && orientation != 4)
        orientation = app::Display::kOrientationUnknown;
    if (orientation != app::Display::kOrientationUnknown)
        DesktopRotation::instance().set(orientation, *stateFlag());
    else if (*stateFlag())
        DesktopRotation::instance().restore();
}

// Restores when the state flag is set, so a desktop this program did not turn is left as it is.
void Navigator::endScreenOrientation() {
    if (*stateFlag()) DesktopRotation::instance().restore();
}

// --- The application base's operations ----------------------------------------------------

bool Navigator::isSoundOn() { return !settings::Settings::instance().SoundMute.get(); }

os::TrText Navigator::productName() { return {u"Orvalis Navigator", nullptr}; }

void Navigator::reportOutOfMemory(std::int64_t requestedBytes, std::size_t availableBytes) {
    // The factor turns bytes into units of 1048576: a request of 2097152 bytes is shown as 2.000
    // and 524288 free bytes as 0.500.
    const double megabyte = 1.0 / 1048576.0;
    const os::String format = os::tr(
        u"Not enough free memory:\n %.3f MB are requested.\n %.3f MB are free (but may be highly "
        u"fragmented).\nPress ok to close application.");
    const os::String text = os::String::format(format.c_str(), static_cast<double>(requestedBytes) * megabyte,
                                               static_cast<double>(availableBytes) * megabyte);
    showErrorBox(translatedProductName(), text);
}

// A path that is not known is not looked at: the executable may lie outside
// the device root, where the program has no path for it, and an empty Skin
// setting stands for the default package.
void Navigator::checkInstallation() {
    auto missing = [](const os::String& path) {
        return !path.isEmpty() && !os::File::exists(os::Path(path));
    };
    os::String skin;
    skinSetting(skin);
    bool lost = missing(programPath()) || missing(skin);
    app::CurrentMapModule* maps = modules().find<app::CurrentMapModule>();
    // The map path counts only while a map is open; a path left over without a map is no sign of a
    // loss.
    if (maps != nullptr && maps->map() != nullptr && missing(openedMapPath_)) lost = true;
    // The flag is touched only after a loss has been found, so a check that finds everything
    // leaves the one report unused. The exchange sets and reads in one step, so of two threads
    // that find a loss together only one shows the box.
    if (!lost || gInstallationCheckFired.exchange(true)) return;
    const os::String message =
        missingInstallationText_.isEmpty() ? os::String(kCardRemoved) : missingInstallationText_;
    showErrorBox(translatedProductName(), message);
    // Code 0 ends the process without closing windows or running the shut-down.
    terminate(0);
}

void Navigator::rearmInstallationCheck() { gInstallationCheckFired = false; }

// Ends the program. Listeners are told in both cases; a code other than 0 also closes the windows
// with that code, destroys the map window and shuts down. The map window goes before shutdown
// because it uses objects of the navigator, such as the route manager, that must outlive it.
void Navigator::terminate(std::int32_t code) {
    notifyQuitting();
    if (code != 0) {
        windowStack().closeAll(code);
        // The map window leaves the global before it goes.
        setMapWindow(nullptr);
        mapWindowObject_.reset();
        shutdown();
    }
    endProcess();
}

void Navigator::redraw(bool force) {
    app::VehiclePosition* history = started_ ? memberSeams_.fixHistory.vehiclePosition : nullptr;
    if (history == nullptr) {
        app::Application::redraw(force);
        return;
    }
    // Held for the whole frame, so that everything drawn in it uses the same matched position.
    history->holdSnapshot(true);
    try {
        app::Application::redraw(force);
    } catch (...) {
        // The hold is released before the exception travels on; otherwise the position would stay
        // frozen after a failed frame.
        history->holdSnapshot(false);
        throw;
    }
    history->holdSnapshot(false);
}

void Navigator::setSplashMode(std::int32_t mode, std::intptr_t argument) {
    // The base takes the mode first, because the test below asks for the splash as the new mode
    // leaves it. While a splash is still there, no ready event is sent from here.
    app::Application::setSplashMode(mode, argument);
    if (mode == 0 && splash() == nullptr) {
        app::ApplicationReadyEvent ready;
        events().dispatch(ready);
    }
}

void Navigator::hideSplash() {
    if (splashEnabled_) app::Application::hideSplash();
}

void Navigator::onExit() {
    app::ApplicationExitEvent exit;
    events().dispatch(exit);
}

// Accepts or refuses a whole record and writes path only on success. The text \Maps with its
// terminator is 12 bytes: units is 5 and the first zero is at index 5, so it passes.
bool Navigator::readHandedPath(const os::ByteBuffer& data, os::String& path) {
    // UTF-16 text with its terminator and no other zero unit, not empty.
    const std::uint32_t size = data.size();
    // Four bytes are the least that can hold one character and the terminator.
    if (size < 4 || size % 2 != 0) return false;
    const std::uint32_t units = size / 2 - 1;
    // Tested before the string is allocated, so the size of a record cannot ask for more than the
    // limit.
    if (units > kMaxHandedPathUnits) return false;
    std::u16string text(units + 1, u'\0');
    // Fills the string exactly, terminator included, since size equals (units + 1) * 2. Copying
    // also avoids reading 16-bit units from a byte buffer that may not be aligned for them.
    std::memcpy(text.data(), data.data(), size);
    // The first zero has to be the last unit. An earlier zero gives a smaller index and a missing
    // one gives npos, and both are refused.
    if (text.find(u'\0') != units) return false;
    path = os::String(text.c_str(), units);
    return true;
}

// Takes exactly two bytes in the machine's own byte order and leaves language untouched otherwise.
bool Navigator::readHandedLanguage(const os::ByteBuffer& data, std::uint16_t& language) {
    if (data.size() != 2) return false;
    std::memcpy(&language, data.data(), 2);
    return true;
}

void Navigator::onInstanceMessage(std::uint32_t command, const os::ByteBuffer& data) {
    os::Log::printf(u"instance message %u (%u bytes)", command, static_cast<std::uint32_t>(data.size()));
    // The channel takes records only from this user's own starts; still
    // every record is checked here, since its data decides what is opened.
    try {
        switch (command) {
        case handover::kShowWindow:
            showMainWindow();
            break;
        case handover::kExitOrShow: {
            // A program without a main window, or with its window behind others, is shown rather
            // than led towards its end.
            app::NativeWindow* main = host().mainWindow();
            if (main != nullptr && main->isForeground())
                handleCommand(command::kExitStep, 0);
            else
                showMainWindow();
            break;
        }
        case handover::kOpenMapPath: {
            os::String path;
            // The command gets the address of a local string, so it must be done with it, or have
            // copied it, before handleCommand returns. The same holds for the language below.
            if (readHandedPath(data, path))
                handleCommand(command::kOpenMapsAt, reinterpret_cast<std::intptr_t>(&path));
            break;
        }
        case handover::kOpenLink: {
            os::String link;
            // A link travels in the same form as a path, so the same reader checks it;
            // isLinkArgument then decides whether the text is a link at all.
            if (readHandedPath(data, link) && app::isLinkArgument(link))
                if (app::HandedLinks* source = app::HandedLinks::installIn(app::PlatformWindow::instance()))
                    source->deliver(link);
            break;
        }
        case handover::kLanguage: {
            std::uint16_t language = 0;
            if (readHandedLanguage(data, language))
                handleCommand(command::kSetLanguage, reinterpret_cast<std::intptr_t>(&language));
            break;
        }
        default:
            break;
        }
    } catch (const os::Exception&) {
        // A request from another start never ends this one.
    }
}

void Navigator::reportException(const os::Exception& exception) {
    // Other kinds of exception pass through here without any action.
    if (const auto* structured = dynamic_cast<const os::ESEH*>(&exception))
        os::formatStructuredException(*structured);
}

void Navigator::showException(const os::Exception& exception) {
    showErrorBox(translatedProductName(), os::String(exception.message()));
}

void Navigator::onScreenModeChanged(std::int32_t width, std::int32_t height, std::int32_t scale) {
    // The application and the process-wide record both take the mode; the
    // base has nothing more to do with it in this program.
    setScreenMode(width, height, scale);
}

}  // namespace program
