// Waveform audio output in the device's form: a PCM format, wave headers
// handed to an open output, a completion message (kWomDone) for every header
// that has played, delivered to the caller's callback on a thread of the
// output, and per-device volumes.
//
// The system output is SDL2 audio.  NullWaveOutput plays into memory on a
// clock that tests move by hand (or on the real clock), so that nothing ever
// needs a sound card.  Results are the device's codes: 0 success, 2 bad
// device, 5 bad handle, 11 bad parameter, 32 unsupported format, 33 still
// playing, 34 header not prepared.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

constexpr std::uint32_t kWaveNoError = 0;
constexpr std::uint32_t kWaveBadDeviceId = 2;
constexpr std::uint32_t kWaveInvalidHandle = 5;
constexpr std::uint32_t kWaveInvalidParameter = 11;
constexpr std::uint32_t kWaveBadFormat = 32;
constexpr std::uint32_t kWaveStillPlaying = 33;
constexpr std::uint32_t kWaveUnprepared = 34;

constexpr std::uint32_t kWomOpen = 955;
constexpr std::uint32_t kWomClose = 956;
constexpr std::uint32_t kWomDone = 957;

constexpr int kWaveMapper = -1;
constexpr std::uint16_t kWaveFormatPcm = 1;

// Header flags.  The output writes them while the caller may read them on
// another thread: read them with loadWaveFlags.
constexpr std::uint32_t kWaveHeaderDone = 0x01;
constexpr std::uint32_t kWaveHeaderPrepared = 0x02;
constexpr std::uint32_t kWaveHeaderInQueue = 0x10;

struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

struct WaveHeader {
    char* data = nullptr;
    std::uint32_t bufferLength = 0;
    std::uint32_t bytesRecorded = 0;
    std::uintptr_t user = 0;
    std::uint32_t flags = 0;
    std::uint32_t loops = 0;
    WaveHeader* next = nullptr;
    std::uintptr_t reserved = 0;
};

std::uint32_t loadWaveFlags(const WaveHeader& header);

class WaveStream;
// message is kWomDone with the header that has played.
using WaveCallback = void (*)(WaveStream* stream, std::uint32_t message, void* instance, WaveHeader* header);

// One open output.  Headers are played in the order written; each one gets
// the done flag and then its kWomDone message.
class WaveStream {
public:
    virtual ~WaveStream();

    std::uint32_t prepareHeader(WaveHeader* header);
    // 33 while the header is queued.
    std::uint32_t unprepareHeader(WaveHeader* header);
    // 34 for a header that is not prepared.
    std::uint32_t write(WaveHeader* header);
    // Returns every queued header at once, done, each with its kWomDone
    // message.  Those messages are delivered on the calling thread before
    // reset returns, after any message already under way on the output's
    // thread; so once reset returns, no message for an earlier header is
    // still to come.
    std::uint32_t reset();

    const WaveFormat& format() const { return format_; }

protected:
    WaveStream(const WaveFormat& format, WaveCallback callback, void* instance);

    // For the subclasses, under mutex_: the headers waiting to play.
    std::deque<WaveHeader*> queue_;
    std::mutex mutex_;
    std::condition_variable changed_;

    // Called with mutex_ held: the front header has played; it leaves the
    // queue marked done.
    void finishFront(std::vector<WaveHeader*>& finished);
    // Delivers the messages for finished headers; call without mutex_.
    void deliver(const std::vector<WaveHeader*>& finished);
    // Called under mutex_: whether the device takes a header (0) or
    // refuses it; then, once it joined the queue, queued; and when a reset
    // emptied the queue, wasReset.
    virtual std::uint32_t admit(WaveHeader*) { return kWaveNoError; }
    virtual void queued(WaveHeader*) {}
    virtual void wasReset() {}
    // Under mutex_: no message is on its way on the output's thread.
    bool idle() const { return delivering_ == 0; }

private:
    friend class WaveOutput;

    WaveFormat format_;
    WaveCallback callback_;
    void* instance_;
    int delivering_ = 0;
};

// The system's wave output: its devices, their volumes, and opening a stream.
class WaveOutput {
public:
    virtual ~WaveOutput();

    virtual std::uint32_t deviceCount() = 0;
    // device: 0 to deviceCount() - 1, or kWaveMapper for the default one.
    virtual std::uint32_t open(WaveStream** stream, int device, const WaveFormat& format,
                               WaveCallback callback, void* instance) = 0;
    // 33 while headers are still queued; the stream is gone otherwise.
    std::uint32_t close(WaveStream* stream);
    // Low word left channel, high word right channel.
    virtual std::uint32_t setVolume(std::uint32_t device, std::uint32_t volume);
    virtual std::uint32_t getVolume(std::uint32_t device, std::uint32_t* volume);

protected:
    // Stops what plays the stream (nothing is queued any more) and frees it.
    virtual void destroy(WaveStream* stream) = 0;
    // The volumes start at full scale; the output only keeps them, since the
    // program scales its samples itself and the host's mixer is the user's.
    std::mutex volumeMutex_;
    std::vector<std::uint32_t> volumes_;
};

// The output the program uses: SDL2 audio unless another one is installed,
// or, when ORVALIS_AUDIO_RECORD names a file, a RecordingWaveOutput into it.
WaveOutput* waveOutput();
// Installs an output and returns the previous one; null puts SDL back.
WaveOutput* setWaveOutput(WaveOutput* output);
// Lets the system's audio go once no stream of it is open any more (the next
// use takes it up again).
void closeSystemAudio();
// Frees what the system's audio library keeps for the calling thread (its
// error text, among others); for a thread that is about to end.
void releaseThreadAudioState();

// Plays into memory.  With the manual clock, buffers play only as advance()
// moves the time; with the real clock, as time passes.  Either way the
// messages come from the output's own thread.
class NullWaveOutput final : public WaveOutput {
public:
    enum class Clock { Manual, Real };

    explicit NullWaveOutput(std::uint32_t devices = 1, Clock clock = Clock::Manual);
    ~NullWaveOutput() override;
    NullWaveOutput(const NullWaveOutput&) = delete;
    NullWaveOutput& operator=(const NullWaveOutput&) = delete;

    std::uint32_t deviceCount() override { return devices_; }
    std::uint32_t open(WaveStream** stream, int device, const WaveFormat& format, WaveCallback callback,
                       void* instance) override;

    // Moves the manual clock on and returns once every header due by then
    // has played and its message has been handled.  A stream that another
    // thread closes meanwhile stays until the advance is over.
    void advance(std::uint32_t milliseconds);
    // Makes writes fail (as a device that refuses), or succeed again.
    void setRefuseWrites(bool refuse);

    // What was played, in order: the bytes of every header that played to
    // its end (headers returned by a reset are not included).
    std::vector<std::uint8_t> played() const;
    std::uint32_t writeCount() const;
    std::uint32_t resetCount() const;
    std::uint32_t openCount() const;
    WaveFormat lastFormat() const;
    bool isOpen() const;

private:
    class Stream;
    friend class Stream;
    void destroy(WaveStream* stream) override;

    const std::uint32_t devices_;
    const Clock clock_;
    mutable std::mutex recordMutex_;
    std::vector<std::uint8_t> played_;
    std::uint32_t writes_ = 0;
    std::uint32_t resets_ = 0;
    std::uint32_t opens_ = 0;
    bool refuseWrites_ = false;
    WaveFormat lastFormat_;
    std::shared_ptr<Stream> stream_;
};

// Plays on the real clock without a sound card and keeps what was played as
// 16-bit PCM RIFF files: path for the first format, then <stem>-2.wav,
// <stem>-3.wav, ... whenever a stream opens with another format than the file
// being written.  Each file is written under a temporary name and renamed
// into place whenever a stream closes and at finish (the end of the process
// for the program's own output), so a reader never sees half a file.
class RecordingWaveOutput final : public WaveOutput {
public:
    explicit RecordingWaveOutput(std::string path);
    ~RecordingWaveOutput() override;
    RecordingWaveOutput(const RecordingWaveOutput&) = delete;
    RecordingWaveOutput& operator=(const RecordingWaveOutput&) = delete;

    std::uint32_t deviceCount() override { return 1; }
    std::uint32_t open(WaveStream** stream, int device, const WaveFormat& format, WaveCallback callback,
                       void* instance) override;
    // Writes the file being recorded with what has played so far.
    void finish();

    // The file of the n-th format (from 1).
    std::string fileFor(std::uint32_t n) const;

private:
    void destroy(WaveStream* stream) override;
    // Under mutex_.
    void writeCurrent();

    const std::string path_;
    NullWaveOutput player_{1, NullWaveOutput::Clock::Real};
    std::mutex mutex_;
    std::uint32_t files_ = 0;    // formats recorded so far
    WaveFormat format_;          // of the file being recorded
    std::size_t fileStart_ = 0;  // where its bytes start in player_.played()
};

// What waveOutput falls back to: a RecordingWaveOutput into recordTo when it
// is a name, else SDL2.  The recording output is made once and kept.
WaveOutput* chooseWaveOutput(const char* recordTo);

}  // namespace platform
