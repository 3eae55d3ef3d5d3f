// The program's music player: a playlist of the "*.mp3" files of one folder
// (PlayerFolderPath), the current file kept in PlayerCurrentFile, moving
// through the list and on to the next file when one ends, and the volume
// lowered to a third while a voice prompt is spoken.  Decoding and sound
// output are the device's media player module's; where the device has none,
// no MusicPlayer is built.
//
// Application thread only; the prompt notifications, which arrive on the
// player thread, only post the module's message.
#pragma once

#include <cstdint>
#include <functional>
#include <list>

#include "app/modules/Module.h"
#include "app/modules/PlaybackEvents.h"
#include "app/window/PlatformWindow.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/EventHandlers.h"

namespace os {
class ApplicationBaseSeam;
}  // namespace os

namespace app {
class TimerService;
struct ApplicationResumedEvent;
struct ApplicationQuittingEvent;
struct DeviceRemovedEvent;
}  // namespace app

namespace device {

// Raised on the player's dispatcher when it starts and stops ticking: the
// events the rest of the program knows as the music playing or not.
using PlayerStartedEvent = app::MusicPlayingStartedEvent;
using PlayerStoppedEvent = app::MusicPlayingStoppedEvent;

// What the module reads from the open file: three texts and the length.
struct MediaTags {
    os::String text1;
    os::String text2;
    os::String text3;
    std::uint32_t lengthSeconds = 0;
};

// The device's audio-file player, in the platform window's extension slot
// mediaSlot().
class MediaPlayerModule : public app::PlatformExtension {
public:
    enum State : std::int32_t { kStopped = 0, kPlaying = 1, kPaused = 2 };

    // Opens the file and starts playing it.
    virtual void open(const os::String& path) = 0;
    virtual void togglePause() = 0;
    virtual void stop() = 0;
    // kStopped also after a file has played to its end.
    virtual std::int32_t state() = 0;
    virtual void tags(MediaTags& out) = 0;
    virtual void seek(std::uint32_t seconds) = 0;
    virtual std::uint32_t position() = 0;
    virtual void setVolume(std::uint8_t volume) = 0;
    virtual void setMute(bool mute) = 0;
    // Once, when the music player goes.
    virtual void close() = 0;

    static std::uint32_t mediaSlot();
    // The player of the platform window, or null where there is none.
    static MediaPlayerModule* find();
};

class MusicPlayer final : public app::ModuleOf<MusicPlayer>, public app::MusicEventSource {
public:
    static constexpr std::uint32_t kTickMs = 1000;

    // The sound module's dispatcher of the prompt notifications, looked up
    // when the application resumes; null while there is none.
    using PromptSource = std::function<os::EventDispatcher*()>;

    // applicationEvents raises the resume and closing notifications,
    // windowEvents the device removal.  Everything given must outlive the
    // player.
    MusicPlayer(os::ApplicationBaseSeam& application, app::TimerService& timers,
                os::EventDispatcher& applicationEvents, os::EventDispatcher& windowEvents,
                MediaPlayerModule& media, PromptSource prompts);
    ~MusicPlayer() override;
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    void loadFolder(const os::String& folder);
    void openFolderAt(const os::String& folder, const os::String& file);
    void restoreCurrentFile();
    void saveCurrentFile();
    // The current entry's path, or the empty text.
    os::String currentFile() const;

    void play();
    void togglePause();
    // True when it paused.
    bool pauseIfPlaying();
    void stop();
    void next();
    void previous();

    os::EventDispatcher& events() { return events_; }
    os::EventDispatcher& musicEvents() override { return events_; }
    MediaPlayerModule& media() { return media_; }

    const os::String& folder() const { return folder_; }
    std::uint32_t playlistCount() const { return static_cast<std::uint32_t>(playlist_.size()); }
    // The playlist in its order.
    std::list<os::String> playlist() const { return playlist_; }
    bool isTicking() const { return timerId_ != -1; }
    bool isDucked() const { return ducked_; }

private:
    struct SettingsPart final : os::SettingListener {
        explicit SettingsPart(MusicPlayer& owner) : owner(owner) {}
        void settingsChanged(const os::List<os::Setting*>& settings) override;
        MusicPlayer& owner;
    };
    struct MessagePart final : os::Functor {
        explicit MessagePart(MusicPlayer& owner) : owner(owner) {}
        void invoke(std::int32_t, std::intptr_t parameter) override { owner.onPromptEvent(parameter); }
        MusicPlayer& owner;
    };
    struct TimerPart final : os::Functor {
        explicit TimerPart(MusicPlayer& owner) : owner(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner.onTick(); }
        MusicPlayer& owner;
    };

    void onTick();
    void onPromptEvent(std::intptr_t begins);
    void onSettingsChanged(const os::List<os::Setting*>& settings);
    void onResumed(app::ApplicationResumedEvent&);
    void onClosing(app::ApplicationQuittingEvent&);
    void onDeviceRemoved(app::DeviceRemovedEvent&);
    void onPromptBegins(app::PromptStartedEvent&);
    void onPromptEnds(app::PromptsEndedEvent&);

    void startTicking();
    void stopTicking();
    // Moves one entry on (forward) or back, wrapping, and keeps the state.
    void step(bool forward);
    void openCurrent();
    bool hasCurrent() const { return current_ != playlist_.end(); }

    SettingsPart settingsPart_{*this};
    MessagePart messagePart_{*this};
    TimerPart timerPart_{*this};
    os::ApplicationBaseSeam& application_;
    app::TimerService& timers_;
    MediaPlayerModule& media_;
    PromptSource prompts_;
    std::int32_t timerId_ = -1;
    os::String folder_;
    std::list<os::String> playlist_;
    // end(): no current entry.
    std::list<os::String>::iterator current_ = playlist_.end();
    os::EventConnections subscriptions_{this};
    os::EventConnections promptSubscriptions_{this};
    std::int32_t messageId_ = 0;
    bool ducked_ = false;
    os::EventDispatcher events_;
};

}  // namespace device
