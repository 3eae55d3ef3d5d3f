// The program's one waveform-audio output.
//
// The voice player opens it for a PCM format, fills the two buffers of the
// buffer pair in turn (nextBuffer, then write), drains and closes it.  At
// most two buffers are with the device; a third write waits until one has
// played.  The program's volume scales every sample written, and the device
// can keep and give back the system's sound profile so that the program
// leaves the sound settings as it found them.
//
// Results are 0 or -1; nothing throws.  A device that stops reporting
// played buffers is reset after their playing time plus a margin of
// 2000 ms, and its counters start again from zero.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/threads/Mutex.h"

namespace platform {
class WaveOutput;
class WaveStream;
struct WaveHeader;
}  // namespace platform

namespace os {

class Event;
class SoundDevice;

// Tells partner applications on the device when a voice prompt starts and
// ends and when the program's volume changes.  The device services install
// the real notifier; without one nobody is told.
class VoicePromptNotifier {
public:
    virtual ~VoicePromptNotifier() = default;
    virtual void promptBegins() = 0;
    virtual void promptEnds(SoundDevice& device) = 0;
    // volume: the program's volume, 0 to 65025.
    virtual void volumeChanged(std::uint32_t volume) = 0;

    static std::unique_ptr<VoicePromptNotifier> create();
    using Factory = std::unique_ptr<VoicePromptNotifier> (*)();
    // Returns the previous factory; null puts back the notifier that tells
    // nobody.
    static Factory setFactory(Factory factory);
};

class SoundDevice {
public:
    static constexpr std::uint32_t WaitMarginMs = 2000;

    // output null: the system's output installed at the time of each call.
    explicit SoundDevice(platform::WaveOutput* output = nullptr);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // The process's device, made on first use; shutdown closes and destroys it.
    static SoundDevice& instance();
    static void shutdown();

    // 0, or -1 when there is no output device or it refuses the format.  An
    // open device is closed first.
    int open(std::uint32_t samplesPerSecond, std::uint32_t bitsPerSample, std::uint32_t channels);
    // Buffers still playing, in exactly this format.
    bool isPlayingFormat(std::uint32_t samplesPerSecond, std::uint32_t bitsPerSample, std::uint32_t channels);
    // Open, in exactly this format (whether or not anything plays).
    bool isOpenWith(std::uint32_t samplesPerSecond, std::uint32_t bitsPerSample, std::uint32_t channels);

    // Makes sure the buffer pair holds at least size bytes each; false when
    // memory ran out (there is no pair then).
    bool allocBuffers(std::uint32_t size);
    bool setBufferSize(std::uint32_t size) { return allocBuffers(size); }
    // Waits until the device has a free slot, then gives the next buffer of
    // the pair; data is null (and false returned) when there is no pair.
    bool nextBuffer(char*& data, std::uint32_t& size);
    bool getBuffer(char*& data, std::uint32_t& size) { return nextBuffer(data, size); }
    // Scales the samples by the volume (in place) and hands them to the
    // device: 0, or -1 when no slot is free or the device refuses.
    int write(char* data, std::uint32_t byteCount);

    // Waits until every buffer handed over has played.
    void drain();
    // drain, then the partners learn that the prompt has ended.
    void finish();
    void drainAndNotifyEnd() { finish(); }
    void notifyBegin();
    // Stops at once: pending buffers come back unplayed.
    void stop();
    void reset() { stop(); }
    void close();

    // v on a squared scale, 0 to 65025; negative mutes.
    void setVolume(std::int32_t v);
    std::uint32_t getVolume() const;
    std::uint32_t volume() const { return getVolume(); }

    // Captures the sound profile ("Mode", "SavedVolume" and the volume of
    // every output device); saveProfile puts back what was captured.
    void loadProfile();
    void saveProfile();

    // While set, waiting for buffers does nothing.
    void setDisabled(bool disabled) { disabled_ = disabled; }
    // The margin added to the queued time when waiting for the device.
    void setWaitMargin(std::uint32_t milliseconds) { waitMargin_ = milliseconds; }

    std::uint16_t volumeWord() const { return volumeWord_; }
    std::uint32_t queuedCount();
    std::uint32_t completedCount();
    std::uint32_t queuedTime();
    std::uint16_t blockAlign() const;
    std::uint32_t avgBytesPerSecond() const;
    const Vector<std::uint32_t>& savedVolumes() const { return savedVolumes_; }

private:
    struct State;

    static void onDeviceMessage(platform::WaveStream* stream, std::uint32_t message, void* instance,
                                platform::WaveHeader* header);
    platform::WaveOutput* output() const;
    std::uint32_t playingTime(std::uint32_t bytes) const;
    // Under the counter lock: gives back the slots the device has finished.
    void reclaimDone();
    // Waits until no buffer (all) or at most one buffer is queued.
    void reclaim(bool all);
    void closeLocked();
    void freeBuffers();
    void scale(char* data, std::uint32_t byteCount) const;

    std::unique_ptr<State> state_;  // headers, format, stream, buffer pair
    Mutex deviceLock_;
    Mutex drainLock_;
    Mutex counterLock_;
    std::unique_ptr<Event> done_;
    platform::WaveOutput* fixedOutput_;
    Vector<std::uint32_t> savedVolumes_;
    std::uint32_t savedVolume_ = 0xFFFFFFFFu;
    bool savedVolumeRead_ = false;
    std::uint32_t mode_ = 0;
    bool modeRead_ = false;
    std::uint16_t volumeWord_ = 0xFFFF;
    std::uint32_t completed_ = 0;
    std::uint32_t queued_ = 0;
    std::uint32_t queuedTime_ = 0;
    std::atomic<bool> disabled_{false};
    std::uint32_t waitMargin_ = WaitMarginMs;
    std::unique_ptr<VoicePromptNotifier> notifier_;
};

}  // namespace os
