#include "app/modules/FmTransmitterModule.h"

#include <cmath>
#include <limits>

#include "app/core/Services.h"
#include "app/events/ApplicationEvents.h"
#include "app/host/TimerService.h"
#include "app/modules/ModuleTable.h"
#include "app/modules/PlaybackEvents.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/threads/Event.h"

namespace app {

namespace {
const std::uint32_t kFmSlot = PlatformWindow::nextExtensionSlot();
}  // namespace

std::uint32_t FmExtension::fmSlot() { return kFmSlot; }

FmExtension* FmExtension::find() {
    PlatformWindow* platform = PlatformWindow::instance();
    return platform != nullptr ? dynamic_cast<FmExtension*>(platform->extension(kFmSlot)) : nullptr;
}

os::EventDispatcher* ApplicationSoundSources::soundEvents() {
    auto* source = dynamic_cast<PlaybackEventSource*>(sound_ ? sound_() : nullptr);
    return source != nullptr ? &source->playbackEvents() : nullptr;
}

os::EventDispatcher* ApplicationSoundSources::musicEvents() {
    for (std::uint32_t id = 0; id < modules_.slotCount(); ++id)
        if (auto* source = dynamic_cast<MusicEventSource*>(modules_.at(id))) return &source->musicEvents();
    return nullptr;
}

FmTransmitterModule::FmTransmitterModule(os::ApplicationBaseSeam& application, os::EventDispatcher& events,
                                         TimerService& timers, FmExtension& extension,
                                         FmSoundSources& sources, os::IntSetting& frequency, Sleep sleep)
    : application_(application),
      timers_(timers),
      extension_(extension),
      sources_(sources),
      frequency_(frequency),
      registry_(frequency.registry()),
      sleep_(sleep ? std::move(sleep) : Sleep([](std::uint32_t ms) { os::sleep(ms); })) {
    applyFrequency(frequency_.get());
    if (registry_ != nullptr) registry_->addListener(&listener_, frequency_);
    applicationConnections_.add(events, &FmTransmitterModule::onReady);
    applicationConnections_.add(events, &FmTransmitterModule::onQuitting);
    messageId_ = application_.registerMessage(&message_);
}

FmTransmitterModule::~FmTransmitterModule() {
    // The sound subscriptions go first: dropping them waits for a playback
    // handler still running on the player thread, which may post the
    // switch-off message.
    soundConnections_.clear();
    applicationConnections_.clear();
    if (registry_ != nullptr) registry_->removeListenerFromAll(&listener_);
    application_.unregisterMessage(messageId_);
    // A switch-off still pending would tick into a destroyed module.
    if (timerId_ != -1) timers_.killTimer(timerId_);
    timerId_ = -1;
}

void FmTransmitterModule::applyFrequency(std::uint32_t steps) {
    float min = 0.0f;
    float max = 0.0f;
    float step = 0.0f;
    extension_.getRange(min, max, step);
    float f = static_cast<float>(steps) * step;
    // Written so that a NaN from a broken range also takes the middle.
    if (!(f >= min && f < max)) {
        f = (min + max) * 0.5f;
        // Divided as floats, like the tuning multiplies: in double, a step
        // such as 0.1 that a float cannot hold exactly puts the quotient of
        // the middle just below a whole number, and the setting would then
        // keep the step below the middle.
        const float quotient = step != 0.0f ? f / step : 0.0f;
        double corrected = std::trunc(static_cast<double>(quotient));
        if (!(corrected >= 0.0)) corrected = 0.0;
        if (corrected > std::numeric_limits<std::uint32_t>::max())
            corrected = std::numeric_limits<std::uint32_t>::max();
        frequency_.set(static_cast<std::uint32_t>(corrected));
    }
    extension_.setFrequency(f);
}

void FmTransmitterModule::FrequencyListener::settingsChanged(const os::List<os::Setting*>&) {
    owner.applyFrequency(owner.frequency_.get());
}

template <typename T>
bool FmTransmitterModule::setAndEvaluate(T& input, T value) {
    {
        os::MutexLock guard(lock_);
        input = value;
    }
    return evaluate();
}

void FmTransmitterModule::setOutputSelected(bool selected) { setAndEvaluate(outputSelected_, selected); }

void FmTransmitterModule::setMode(std::int32_t mode) { setAndEvaluate(mode_, mode); }

std::int32_t FmTransmitterModule::switchState() {
    os::MutexLock guard(lock_);
    return switchState_;
}

bool FmTransmitterModule::isTimerRunning() {
    os::MutexLock guard(lock_);
    return timerId_ != -1;
}

bool FmTransmitterModule::evaluate() {
    os::MutexLock guard(lock_);
    const bool wanted = mode_ == 0 ? outputSelected_ : outputSelected_ && (promptPlaying_ || musicPlaying_);
    if (wanted) {
        if (switchState_ == kOn) return false;
        // From kSwitchOffRequested the transmitter is still on: the pending
        // switch-off is cancelled without touching it.
        if (switchState_ == kOff) extension_.switchOn();
        switchState_ = kOn;
        return true;
    }
    if (switchState_ == kSwitchOffRequested) return false;
    if (switchState_ == kOff) return true;
    switchState_ = kSwitchOffRequested;
    application_.postMessage(messageId_, 0);
    return true;
}

void FmTransmitterModule::startSwitchOffTimer() {
    os::MutexLock guard(lock_);
    if (timerId_ == -1) timerId_ = timers_.startTimer(kSwitchOffDelayMs, &timer_);
}

void FmTransmitterModule::onSwitchOffTimer() {
    os::MutexLock guard(lock_);
    if (timerId_ != -1) timers_.killTimer(timerId_);
    timerId_ = -1;
    if (switchState_ == kSwitchOffRequested) {
        switchState_ = kOff;
        extension_.switchOff();
    }
}

void FmTransmitterModule::onReady(ApplicationReadyEvent&) {
    // A second ready must not double the subscriptions.
    soundConnections_.clear();
    if (os::EventDispatcher* sound = sources_.soundEvents()) {
        soundConnections_.add(*sound, &FmTransmitterModule::onPlaybackBegins);
        soundConnections_.add(*sound, &FmTransmitterModule::onPlaybackEnded);
    }
    if (os::EventDispatcher* music = sources_.musicEvents()) {
        soundConnections_.add(*music, &FmTransmitterModule::onMusicStarted);
        soundConnections_.add(*music, &FmTransmitterModule::onMusicStopped);
    }
}

void FmTransmitterModule::onQuitting(ApplicationQuittingEvent&) { soundConnections_.clear(); }

void FmTransmitterModule::onPlaybackBegins(PromptStartedEvent&) {
    // The wait holds no lock: the application thread may switch meanwhile.
    if (setAndEvaluate(promptPlaying_, true)) sleep_(kWarmUpMs);
}

void FmTransmitterModule::onPlaybackEnded(PromptsEndedEvent&) { setAndEvaluate(promptPlaying_, false); }

void FmTransmitterModule::onMusicStarted(MusicPlayingStartedEvent&) { setAndEvaluate(musicPlaying_, true); }

void FmTransmitterModule::onMusicStopped(MusicPlayingStoppedEvent&) { setAndEvaluate(musicPlaying_, false); }

}  // namespace app
