// Drives a built-in FM transmitter that sends the device's sound to the car
// radio: keeps it tuned to "FMFrequency", switches it on when sound is to go
// out through it and off again half a second after the sound stopped.  The
// module exists only where the platform window offers the transmitter.
#pragma once

#include <cstdint>
#include <functional>

#include "app/modules/Module.h"
#include "app/window/PlatformWindow.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Functor.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/Mutex.h"

namespace os {
class ApplicationBaseSeam;
class EventDispatcher;
class IntSetting;
}  // namespace os

namespace app {

class TimerService;
struct ApplicationReadyEvent;
struct ApplicationQuittingEvent;
struct PromptStartedEvent;
struct PromptsEndedEvent;
struct MusicPlayingStartedEvent;
struct MusicPlayingStoppedEvent;

// The transmitter, in the platform window's extension slot fmSlot().  The
// frequency unit is the device's own.
class FmExtension : public PlatformExtension {
public:
    virtual void switchOn() = 0;
    virtual void switchOff() = 0;
    virtual void setFrequency(float frequency) = 0;
    // The tunable range [min, max) and the size of one step.
    virtual void getRange(float& min, float& max, float& step) = 0;

    static std::uint32_t fmSlot();
    // The transmitter of the platform window, or null where there is none.
    static FmExtension* find();
};

// Where the module finds the dispatchers of the sound output and the music
// player once the application is ready; null for one that does not exist.
class FmSoundSources {
public:
    virtual ~FmSoundSources() = default;
    virtual os::EventDispatcher* soundEvents() = 0;
    virtual os::EventDispatcher* musicEvents() = 0;
};

class ModuleTable;
class Service;

// The sources as the application holds them: the sound module's event part
// when it is a PlaybackEventSource, and the module of the table that is a
// MusicEventSource.  Both are looked up when asked.
class ApplicationSoundSources final : public FmSoundSources {
public:
    using SoundPart = std::function<Service*()>;
    ApplicationSoundSources(SoundPart sound, const ModuleTable& modules)
        : sound_(std::move(sound)), modules_(modules) {}
    os::EventDispatcher* soundEvents() override;
    os::EventDispatcher* musicEvents() override;

private:
    SoundPart sound_;
    const ModuleTable& modules_;
};

class FmTransmitterModule final : public ModuleOf<FmTransmitterModule> {
public:
    static constexpr std::uint32_t kSwitchOffDelayMs = 500;
    // How long a run of sounds waits for the transmitter to come on.
    static constexpr std::uint32_t kWarmUpMs = 300;

    enum SwitchState : std::int32_t { kOn = 0, kOff = 1, kSwitchOffRequested = 2 };

    using Sleep = std::function<void(std::uint32_t milliseconds)>;

    // Tunes the transmitter to frequency at once and follows its changes.
    // Everything given must outlive the module; a null sleep is the real one.
    FmTransmitterModule(os::ApplicationBaseSeam& application, os::EventDispatcher& events,
                        TimerService& timers, FmExtension& extension, FmSoundSources& sources,
                        os::IntSetting& frequency, Sleep sleep = nullptr);
    ~FmTransmitterModule() override;
    FmTransmitterModule(const FmTransmitterModule&) = delete;
    FmTransmitterModule& operator=(const FmTransmitterModule&) = delete;

    // The sound output was switched to (true) or away from the transmitter.
    void setOutputSelected(bool selected);
    // 0: on while the output is selected; any other: only while a prompt or
    // music plays as well.
    void setMode(std::int32_t mode);

    std::int32_t switchState();
    std::int32_t messageId() const { return messageId_; }
    bool isTimerRunning();

private:
    struct FrequencyListener final : os::SettingListener {
        explicit FrequencyListener(FmTransmitterModule& owner) : owner(owner) {}
        void settingsChanged(const os::List<os::Setting*>& settings) override;
        FmTransmitterModule& owner;
    };
    struct MessagePart final : os::Functor {
        explicit MessagePart(FmTransmitterModule& owner) : owner(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner.startSwitchOffTimer(); }
        FmTransmitterModule& owner;
    };
    struct TimerPart final : os::Functor {
        explicit TimerPart(FmTransmitterModule& owner) : owner(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner.onSwitchOffTimer(); }
        FmTransmitterModule& owner;
    };

    void applyFrequency(std::uint32_t steps);
    // True whenever a switching path was taken, even one that changed nothing.
    bool evaluate();
    // Sets one of the inputs of the switching under the lock, then evaluates.
    template <typename T>
    bool setAndEvaluate(T& input, T value);
    void startSwitchOffTimer();
    void onSwitchOffTimer();

    void onReady(ApplicationReadyEvent&);
    void onQuitting(ApplicationQuittingEvent&);
    void onPlaybackBegins(PromptStartedEvent&);
    void onPlaybackEnded(PromptsEndedEvent&);
    void onMusicStarted(MusicPlayingStartedEvent&);
    void onMusicStopped(MusicPlayingStoppedEvent&);

    FrequencyListener listener_{*this};
    MessagePart message_{*this};
    TimerPart timer_{*this};
    os::ApplicationBaseSeam& application_;
    TimerService& timers_;
    FmExtension& extension_;
    FmSoundSources& sources_;
    os::IntSetting& frequency_;
    os::SettingsRegistry* registry_;
    Sleep sleep_;
    std::int32_t mode_ = 1;
    bool outputSelected_ = false;
    bool promptPlaying_ = false;
    bool musicPlaying_ = false;
    std::int32_t switchState_ = kOff;
    os::Mutex lock_;
    std::int32_t messageId_ = -1;
    std::int32_t timerId_ = -1;
    os::EventConnections applicationConnections_{this};
    os::EventConnections soundConnections_{this};
};

}  // namespace app
