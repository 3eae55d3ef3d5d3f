/*
 * Plays the files of one folder in order by driving a media module, with a one-second timer that
 * notices when a file has ended. Settings changes, the resume notification and openFolderAt use
 * loadFolder and then restoreCurrentFile to fill the list and place current_, which the transport
 * methods open, step and save. Prompt notifications are posted as a message and acted on later in
 * onPromptEvent. timerId_ doubles as the ticking flag: startTicking and stopTicking change it and
 * raise the started and stopped events.
 */
#include "device/media/MusicPlayer.h"

#include "app/events/ApplicationEvents.h"
#include "app/events/WindowEvents.h"
#include "app/host/TimerService.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "settings/Settings.h"

namespace device {

namespace {

const std::uint32_t kMediaSlot = app::PlatformWindow::nextExtensionSlot();

settings::Settings& options() { return settings::Settings::instance(); }

// Keeps the low 8 bits rather than clamping: 300 becomes 44.
std::uint8_t low8(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFFu); }

}  // namespace

std::uint32_t MediaPlayerModule::mediaSlot() { return kMediaSlot; }

MediaPlayerModule* MediaPlayerModule::find() {
    app::PlatformWindow* platform = app::PlatformWindow::instance();
    return platform != nullptr ? dynamic_cast<MediaPlayerModule*>(platform->extension(kMediaSlot)) : nullptr;
}

MusicPlayer::MusicPlayer(os::ApplicationBaseSeam& application, app::TimerService& timers,
                         os::EventDispatcher& applicationEvents, os::EventDispatcher& windowEvents,
                         MediaPlayerModule& media, PromptSource prompts)
    : application_(application), timers_(timers), media_(media), prompts_(std::move(prompts)) {
    settings::Settings& s = options();
    os::SettingsRegistry& registry = s.registry();
    // Listeners report later changes only. The stored folder and volume are first read in
    // onResumed, so a newly built player has an empty playlist.
    registry.addListener(&settingsPart_, s.PlayerSoundVolume);
    registry.addListener(&settingsPart_, s.PlayerFolderPath);
    registry.addListener(&settingsPart_, s.PlayerCurrentFile);
    registry.addListener(&settingsPart_, s.SoundMute);
    messageId_ = application_.registerMessage(&messagePart_);
    subscriptions_.add(applicationEvents, &MusicPlayer::onResumed);
    subscriptions_.add(applicationEvents, &MusicPlayer::onClosing);
    subscriptions_.add(windowEvents, &MusicPlayer::onDeviceRemoved);
}

MusicPlayer::~MusicPlayer() {
    // The prompt subscriptions first: dropping them waits for a handler still
    // running on the player thread, which posts the message.
    promptSubscriptions_.clear();
    subscriptions_.clear();
    // The timer is killed directly, not through stopTicking, so destruction raises no stopped
    // event. It goes before the module is closed, as a tick asks the module for its state.
    if (timerId_ != -1) timers_.killTimer(timerId_);
    timerId_ = -1;
    media_.close();
    application_.unregisterMessage(messageId_);
    options().registry().removeListenerFromAll(&settingsPart_);
}

// --- Playlist ------------------------------------------------------------------------------

void MusicPlayer::loadFolder(const os::String& folder) {
    // A repeated notice for the same folder keeps the current entry. An empty list is read again,
    // which lets the folder come back after onDeviceRemoved has cleared it.
    if (folder.equals(folder_) && !playlist_.empty()) return;
    folder_ = folder;
    playlist_.clear();
    current_ = playlist_.end();
    if (!folder.isEmpty()) {
        os::RefPtr<os::DirectoryIterator> files =
            os::DirectoryIterator::openIn(os::Path(folder), os::String(u"*.mp3"), false);
        if (files) {
            // An empty path ends the listing. A folder named like sub.mp3 matches the pattern too,
            // hence the directory test.
            for (os::Path path = files->next(); !path.isEmpty(); path = files->next())
                if (!files->isDirectory()) playlist_.push_back(path.text());
        }
    }
    // std::list::sort is a stable merge sort; String::compare orders by
    // code units, so upper case comes before lower case.
    playlist_.sort([](const os::String& a, const os::String& b) { return os::String::compare(a, b) < 0; });
    // On an empty list begin() equals end(), which hasCurrent() reads as no current entry.
    current_ = playlist_.begin();
}

void MusicPlayer::openFolderAt(const os::String& folder, const os::String& file) {
    loadFolder(folder);
    try {
        // restoreCurrentFile takes the file from the setting and checks it against folder_, so
        // both the folder and the setting must be in place before it is called.
        options().PlayerCurrentFile.set(os::Path(file));
        restoreCurrentFile();
    } catch (const os::IOException&) {
    }
    play();
}

void MusicPlayer::restoreCurrentFile() {
    try {
        settings::Settings& s = options();
        const os::String saved = s.PlayerCurrentFile.get().text();
        if (saved.isEmpty()) {
            if (playlist_.empty()) return;
            // The player waits, paused, on the first file.
            current_ = playlist_.begin();
            media_.open(*current_);
            // open() has started playback, so one toggle leaves the module paused.
            media_.togglePause();
            return;
        }
        // Clearing the setting causes a change notice, which leads back here with an empty value
        // and then opens the first file, paused.
        if (!os::Path(saved).isUnder(folder_)) {
            s.PlayerCurrentFile.set(os::Path());
            return;
        }
        // The notice for a file that the player itself has just saved ends here, without moving
        // the position.
        if (hasCurrent() && current_->equals(saved)) return;
        auto found = current_;
        while (found != playlist_.end() && !found->equals(saved)) ++found;
        current_ = found != playlist_.end() ? found : playlist_.begin();
    } catch (const os::IOException&) {
    }
}

void MusicPlayer::saveCurrentFile() {
    try {
        // Without a current entry an empty path is stored. A failure to store it is swallowed, so
        // playback goes on.
        options().PlayerCurrentFile.set(hasCurrent() ? os::Path(*current_) : os::Path());
    } catch (const os::IOException&) {
    }
}

os::String MusicPlayer::currentFile() const { return hasCurrent() ? *current_ : os::String(); }

// --- Transport -----------------------------------------------------------------------------

void MusicPlayer::openCurrent() {
    if (hasCurrent()) media_.open(*current_);
}

void MusicPlayer::play() {
    if (playlist_.empty()) return;
    // A paused module still holds its file, so toggling resumes it; in the other states the
    // current entry is opened.
    if (media_.state() == MediaPlayerModule::kPaused)
        media_.togglePause();
    else
        openCurrent();
    startTicking();
    saveCurrentFile();
}

void MusicPlayer::togglePause() {
    if (media_.state() == MediaPlayerModule::kStopped) return;
    media_.togglePause();
    // The module's state after the toggle decides. A paused file cannot end, so it needs no ticks.
    if (media_.state() == MediaPlayerModule::kPaused)
        stopTicking();
    else
        startTicking();
}

bool MusicPlayer::pauseIfPlaying() {
    if (media_.state() != MediaPlayerModule::kPlaying) return false;
    togglePause();
    return true;
}

void MusicPlayer::stop() {
    // Ticking must end before the module stops, since onTick takes kStopped for the end of a file
    // and would move on to the next one.
    stopTicking();
    media_.stop();
}

void MusicPlayer::next() { step(true); }

void MusicPlayer::previous() { step(false); }

void MusicPlayer::step(bool forward) {
    if (playlist_.empty()) return;
    if (forward) {
        // end() must not be incremented, so it is tested first. With B, C, a in the list, going on
        // from a wraps to B.
        if (current_ == playlist_.end() || ++current_ == playlist_.end()) current_ = playlist_.begin();
    } else {
        // Going back from the first entry passes through end(), so the decrement lands on the
        // last: from B to a. The list is known not to be empty here.
        if (current_ == playlist_.end() || current_ == playlist_.begin()) current_ = playlist_.end();
        --current_;
    }
    // Read before openCurrent, because opening starts playback and would hide whether the player
    // had been paused or stopped.
    const std::int32_t before = media_.state();
    openCurrent();
    saveCurrentFile();
    if (before == MediaPlayerModule::kPaused)
        media_.togglePause();
    else if (before == MediaPlayerModule::kStopped)
        media_.stop();
}

void MusicPlayer::startTicking() {
    // A second call while ticking does nothing, so play() on a running player raises no further
    // started event.
    if (timerId_ != -1) return;
    PlayerStartedEvent event;
    events_.dispatch(event);
    timerId_ = timers_.startTimer(kTickMs, &timerPart_);
}

void MusicPlayer::stopTicking() {
    if (timerId_ == -1) return;
    timers_.killTimer(timerId_);
    // Reset before the event goes out, so handlers see isTicking() as false and a nested
    // stopTicking returns at once.
    timerId_ = -1;
    PlayerStoppedEvent event;
    events_.dispatch(event);
}

void MusicPlayer::onTick() {
    if (media_.state() != MediaPlayerModule::kStopped) return;
    // The file has ended: next leaves the player stopped on the new entry.
    next();
    // next() found the module stopped, so it opened the new file and stopped it again; this second
    // open makes it play. With a single entry the list wraps and the same file repeats.
    if (!playlist_.empty()) openCurrent();
}

// --- Notifications -------------------------------------------------------------------------

void MusicPlayer::onPromptBegins(app::PromptStartedEvent&) { application_.postMessage(messageId_, 1); }

void MusicPlayer::onPromptEnds(app::PromptsEndedEvent&) { application_.postMessage(messageId_, 0); }

// An end counts only if a begin has lowered the volume. A prompt that begins while paused
// therefore changes nothing, while one that begins during playback is undone even if the user has
// paused since.
void MusicPlayer::onPromptEvent(std::intptr_t begins) {
    if (begins != 0) {
        if (media_.state() != MediaPlayerModule::kPlaying) return;
        // The third comes from the setting, not from the module's present volume, so a second
        // begin does not lower it further: 100 gives 33 both times.
        media_.setVolume(low8(options().PlayerSoundVolume.get() / 3));
        ducked_ = true;
    } else if (ducked_) {
        media_.setVolume(low8(options().PlayerSoundVolume.get()));
        ducked_ = false;
    }
}

void MusicPlayer::SettingsPart::settingsChanged(const os::List<os::Setting*>& settings) {
    owner.onSettingsChanged(settings);
}

void MusicPlayer::onSettingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& s = options();
    for (const os::Setting* setting : changed) {
        // The try block sits inside the loop so that a setting that fails does not keep the
        // remaining ones from being applied.
        try {
            if (setting == &s.PlayerSoundVolume) {
                media_.setVolume(low8(s.PlayerSoundVolume.get()));
            } else if (setting == &s.PlayerFolderPath || setting == &s.PlayerCurrentFile) {
                // The folder goes first because restoreCurrentFile searches its playlist. When
                // only the file has changed, loadFolder returns early for a list that is already
                // filled.
                loadFolder(s.PlayerFolderPath.get().text());
                restoreCurrentFile();
            } else if (setting == &s.SoundMute) {
                media_.setMute(s.SoundMute.get());
            }
        } catch (const os::IOException&) {
        }
    }
}

void MusicPlayer::onResumed(app::ApplicationResumedEvent&) {
    try {
        settings::Settings& s = options();
        const os::String folder = s.PlayerFolderPath.get().text();
        if (!folder.isEmpty()) {
            loadFolder(folder);
            restoreCurrentFile();
        }
        media_.setVolume(low8(s.PlayerSoundVolume.get()));
    } catch (const os::IOException&) {
    }
    // Clearing first keeps a repeated resume from subscribing twice, which would post each prompt
    // notification more than once.
    promptSubscriptions_.clear();
    // Both the function and the dispatcher it returns may be null; the player then runs without
    // lowering its volume for prompts.
    if (os::EventDispatcher* prompts = prompts_ ? prompts_() : nullptr) {
        promptSubscriptions_.add(*prompts, &MusicPlayer::onPromptBegins);
        promptSubscriptions_.add(*prompts, &MusicPlayer::onPromptEnds);
    }
}

// Only the prompt subscriptions end here; the timer, the playlist and the module are left as they
// are.
void MusicPlayer::onClosing(app::ApplicationQuittingEvent&) { promptSubscriptions_.clear(); }

void MusicPlayer::onDeviceRemoved(app::DeviceRemovedEvent&) {
    if (playlist_.empty()) return;
    stopTicking();
    media_.stop();
    // folder_ and the saved file setting are kept, so loading the same folder later lists its
    // files again.
    playlist_.clear();
    current_ = playlist_.end();
}

}  // namespace device
