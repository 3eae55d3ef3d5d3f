/*
 * Plays queued sound buffers through SDL, through a silent device driven by a clock, or through a
 * recorder that saves the played bytes as WAV files. A caller opens a stream, prepares a header,
 * writes it, and gets it back through the callback; reset empties the queue so that close can
 * succeed. WaveStream keeps the queue and the header flags under mutex_. The playing thread takes
 * headers off with finishFront while it holds that lock and reports them with deliver after
 * letting go. waveOutput returns the output set by setWaveOutput, or else one chosen once from the
 * environment.
 */
#include "platform/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

// The acquire load pairs with the release store in storeFlags: a thread that sees the done flag
// without holding mutex_ also sees what the playing thread wrote before setting it. The const_cast
// is there because atomic_ref is formed here over a non-const integer; nothing is written.
std::uint32_t loadWaveFlags(const WaveHeader& header) {
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(header.flags))
        .load(std::memory_order_acquire);
}

namespace {

void storeFlags(WaveHeader& header, std::uint32_t flags) {
    std::atomic_ref<std::uint32_t>(header.flags).store(flags, std::memory_order_release);
}

}  // namespace

// --- WaveStream -----------------------------------------------------------------------

WaveStream::WaveStream(const WaveFormat& format, WaveCallback callback, void* instance)
    : format_(format), callback_(callback), instance_(instance) {}

WaveStream::~WaveStream() = default;

std::uint32_t WaveStream::prepareHeader(WaveHeader* header) {
    // A header without data is accepted as long as its length is 0, since no byte of it will be
    // read.
    if (!header || (!header->data && header->bufferLength != 0)) return kWaveInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    storeFlags(*header, loadWaveFlags(*header) | kWaveHeaderPrepared);
    return kWaveNoError;
}

// A queued header is refused because the playing thread still holds its pointer. A header that was
// never prepared passes without error.
std::uint32_t WaveStream::unprepareHeader(WaveHeader* header) {
    if (!header) return kWaveInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint32_t flags = loadWaveFlags(*header);
    if (flags & kWaveHeaderInQueue) return kWaveStillPlaying;
    storeFlags(*header, flags & ~kWaveHeaderPrepared);
    return kWaveNoError;
}

// Takes a header that is prepared and not yet queued. The checks and the queueing share one hold
// of mutex_, so two threads cannot queue the same header twice.
std::uint32_t WaveStream::write(WaveHeader* header) {
    if (!header) return kWaveInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint32_t flags = loadWaveFlags(*header);
    if (!(flags & kWaveHeaderPrepared)) return kWaveUnprepared;
    if (flags & kWaveHeaderInQueue) return kWaveStillPlaying;
    // The output may refuse the header here. This comes before the flags change, so a refused
    // header stays as it was and can be written again.
    if (std::uint32_t error = admit(header)) return error;
    // A header that is used again still carries the done flag of its last round; it must go before
    // the header is queued, or a thread polling the flags would take it for finished.
    storeFlags(*header, (flags & ~kWaveHeaderDone) | kWaveHeaderInQueue);
    queue_.push_back(header);
    queued(header);
    changed_.notify_all();
    return kWaveNoError;
}

// Needs mutex_ held and a queue that is not empty. It raises delivering_ for each header whose
// callback is still to come, so each call must be followed by a deliver that includes the header.
void WaveStream::finishFront(std::vector<WaveHeader*>& finished) {
    WaveHeader* header = queue_.front();
    queue_.pop_front();
    storeFlags(*header, (loadWaveFlags(*header) & ~kWaveHeaderInQueue) | kWaveHeaderDone);
    finished.push_back(header);
    ++delivering_;
}

// Must be called without mutex_: it takes the lock itself at the end, and a callback may call
// write, which takes it too. Without a callback the done flag is the only sign that a header is
// finished.
void WaveStream::deliver(const std::vector<WaveHeader*>& finished) {
    if (finished.empty()) return;
    for (WaveHeader* header : finished)
        if (callback_) callback_(this, kWomDone, instance_, header);
    std::lock_guard<std::mutex> lock(mutex_);
    // Lowered only after the last callback has returned, which is what reset waits for. The count
    // comes from the list, so a header that its callback has freed is not touched again.
    delivering_ -= static_cast<int>(finished.size());
    changed_.notify_all();
}

// Hands back the queued headers as done, with callbacks on the calling thread. It must not be
// called from a callback that deliver makes, because it waits for that same delivery to end.
std::uint32_t WaveStream::reset() {
    std::vector<WaveHeader*> returned;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (WaveHeader* header : queue_) {
            storeFlags(*header, (loadWaveFlags(*header) & ~kWaveHeaderInQueue) | kWaveHeaderDone);
            returned.push_back(header);
        }
        queue_.clear();
        // Lets the output forget its position in the discarded headers while mutex_ is still held,
        // so that no new header can be queued in between.
        wasReset();
        // Headers that finished before the reset are reported first; the callbacks for the
        // returned ones follow. The wait lets go of mutex_, which deliver needs to lower the
        // count.
        changed_.wait(lock, [this] { return delivering_ == 0; });
    }
    for (WaveHeader* header : returned)
        if (callback_) callback_(this, kWomDone, instance_, header);
    return kWaveNoError;
}

// --- WaveOutput -----------------------------------------------------------------------

WaveOutput::~WaveOutput() = default;

// Closes only a stream with an empty queue, so a caller that stops early has to reset it first.
// The lock is released before destroy, since the mutex belongs to the stream that is about to go.
std::uint32_t WaveOutput::close(WaveStream* stream) {
    if (!stream) return kWaveInvalidHandle;
    {
        std::lock_guard<std::mutex> lock(stream->mutex_);
        if (!stream->queue_.empty()) return kWaveStillPlaying;
    }
    destroy(stream);
    return kWaveNoError;
}

std::uint32_t WaveOutput::setVolume(std::uint32_t device, std::uint32_t volume) {
    const std::uint32_t count = deviceCount();
    if (device >= count) return kWaveBadDeviceId;
    std::lock_guard<std::mutex> lock(volumeMutex_);
    // Devices may appear while the program runs, so the list grows to the current count and new
    // entries start at 0xFFFFFFFF. As device is below count, the index that follows is in range.
    if (volumes_.size() < count) volumes_.resize(count, 0xFFFFFFFFu);
    volumes_[device] = volume;
    return kWaveNoError;
}

std::uint32_t WaveOutput::getVolume(std::uint32_t device, std::uint32_t* volume) {
    if (!volume) return kWaveInvalidParameter;
    const std::uint32_t count = deviceCount();
    if (device >= count) return kWaveBadDeviceId;
    std::lock_guard<std::mutex> lock(volumeMutex_);
    if (volumes_.size() < count) volumes_.resize(count, 0xFFFFFFFFu);
    *volume = volumes_[device];
    return kWaveNoError;
}

// --- SDL2 -----------------------------------------------------------------------------

namespace {

// SDL pulls sound on its audio thread; the headers are copied out in order
// and each one that has been copied to its end is done.
class SdlStream final : public WaveStream {
public:
    SdlStream(const WaveFormat& format, WaveCallback callback, void* instance)
        : WaveStream(format, callback, instance) {}

    SDL_AudioDeviceID device = 0;
    std::uint8_t silence = 0;

    static void SDLCALL pull(void* self, Uint8* out, int length) {
        static_cast<SdlStream*>(self)->fill(out, static_cast<std::size_t>(length));
    }

private:
    // Runs on SDL's audio thread and must fill the whole of out. With 300 bytes left in the front
    // header and 1024 asked for, it copies 300, finishes that header and takes the other 724 from
    // the next ones.
    void fill(Uint8* out, std::size_t length) {
        std::vector<WaveHeader*> finished;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (!queue_.empty()) {
                WaveHeader* header = queue_.front();
                const std::size_t left = header->bufferLength - offset_;
                const std::size_t n = std::min(left, length);
                if (n) std::memcpy(out, header->data + offset_, n);
                out += n;
                length -= n;
                offset_ += n;
                // A header with bytes left stays at the front, and offset_ tells the next pull
                // where to go on. A header of length 0 does not stop here and is finished at once.
                if (offset_ < header->bufferLength) break;
                offset_ = 0;
                finishFront(finished);
            }
        }
        // When the queue runs dry the rest is filled with the device's silence value, because SDL
        // plays whatever the buffer holds.
        if (length) std::memset(out, silence, length);
        deliver(finished);
    }

    // The next header must be read from its first byte, even if the discarded one was partly
    // copied. Called by reset under mutex_, which also guards offset_.
    void wasReset() override { offset_ = 0; }

    std::size_t offset_ = 0;
};

class SdlWaveOutput final : public WaveOutput {
public:
    std::uint32_t deviceCount() override {
        if (!initialised()) return 0;
        const int count = SDL_GetNumAudioDevices(0);
        // A driver that cannot list its devices still has its default one.
        return count < 0 ? 1 : static_cast<std::uint32_t>(count);
    }

    std::uint32_t open(WaveStream** stream, int device, const WaveFormat& format, WaveCallback callback,
                       void* instance) override {
        if (!stream) return kWaveInvalidParameter;
        *stream = nullptr;
        if (!initialised()) return kWaveBadDeviceId;
        SDL_AudioSpec want;
        SDL_zero(want);
        switch (format.bitsPerSample) {
        case 8:
            want.format = AUDIO_U8;
            break;  // 8-bit PCM is unsigned on the device
        case 16:
            want.format = AUDIO_S16LSB;
            break;
        case 32:
            want.format = AUDIO_S32LSB;
            break;
        default:
            return kWaveBadFormat;
        }
        if (format.formatTag != kWaveFormatPcm || format.channels < 1 || format.channels > 8 ||
            format.samplesPerSec == 0)
            return kWaveBadFormat;
        // A null name asks SDL for the default device. It stays null for kWaveMapper and also when
        // the driver cannot list its devices, in which case an index from 0 up is let through.
        const char* name = nullptr;
        if (device != kWaveMapper) {
            const int count = SDL_GetNumAudioDevices(0);
            if (device < 0 || (count >= 0 && device >= count)) return kWaveBadDeviceId;
            if (count > 0) name = SDL_GetAudioDeviceName(device, 0);
        }
        auto* s = new SdlStream(format, callback, instance);
        want.freq = static_cast<int>(format.samplesPerSec);
        want.channels = static_cast<Uint8>(format.channels);
        // Both sizes keep a pull at about the same duration: 1024 frames at 44100 Hz and 512
        // frames at 22050 Hz each last about 23 ms.
        want.samples = format.samplesPerSec > 22050 ? 1024 : 512;
        want.callback = &SdlStream::pull;
        want.userdata = s;
        SDL_AudioSpec have;
        // Allowing no changes makes SDL convert to the hardware format itself, so fill can copy
        // the header bytes as they are.
        s->device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (s->device == 0) {
            delete s;
            return kWaveBadDeviceId;
        }
        s->silence = have.silence;
        // SDL opens the device paused, so pull does not run until this call. The silence value
        // must be in place before it.
        SDL_PauseAudioDevice(s->device, 0);
        *stream = s;
        return kWaveNoError;
    }

private:
    void destroy(WaveStream* stream) override {
        auto* s = static_cast<SdlStream*>(stream);
        SDL_CloseAudioDevice(s->device);  // waits for the audio thread
        delete s;
    }

    // Starts SDL audio on first use. A failed start is tried again at the next call, and after
    // closeSystemAudio the next use starts it anew. The mutex keeps two threads from starting it
    // twice.
    static bool initialised() {
        std::lock_guard<std::mutex> lock(sdlAudioMutex());
        if (!sdlAudioUp()) sdlAudioUp() = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return sdlAudioUp();
    }

public:
    static std::mutex& sdlAudioMutex() {
        static std::mutex mutex;
        return mutex;
    }
    static bool& sdlAudioUp() {
        static bool up = false;
        return up;
    }
};

SdlWaveOutput& sdlOutput() {
    static SdlWaveOutput* output = new SdlWaveOutput;  // in use until the process ends
    return *output;
}

// Null means that no output has been set and the system's own choice applies.
std::atomic<WaveOutput*> g_output{nullptr};

RecordingWaveOutput* g_recording = nullptr;

void finishRecording() {
    if (g_recording) g_recording->finish();
}

}  // namespace

// An empty or null path selects SDL. There is one recorder for the whole process: a later call
// with another path gets the recorder made for the first.
WaveOutput* chooseWaveOutput(const char* recordTo) {
    if (!recordTo || !*recordTo) return &sdlOutput();
    static std::mutex madeMutex;
    std::lock_guard<std::mutex> lock(madeMutex);
    if (!g_recording) {
        g_recording = new RecordingWaveOutput(recordTo);  // in use until the process ends
        // The recorder is never deleted, so its destructor does not run; this handler writes the
        // last recording at a normal exit instead.
        std::atexit(&finishRecording);
    }
    return g_recording;
}

namespace {

WaveOutput* systemOutput() {
    // The variable is read once, at the first use, and later changes to it have no effect.
    static WaveOutput* const chosen = chooseWaveOutput(std::getenv("ORVALIS_AUDIO_RECORD"));
    return chosen;
}

}  // namespace

WaveOutput* waveOutput() {
    WaveOutput* output = g_output.load();
    return output ? output : systemOutput();
}

// Close open streams before this, as it shuts down the SDL audio they play through. It does
// nothing when audio was not started.
void closeSystemAudio() {
    std::lock_guard<std::mutex> lock(SdlWaveOutput::sdlAudioMutex());
    if (!SdlWaveOutput::sdlAudioUp()) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SdlWaveOutput::sdlAudioUp() = false;
}

// SDL clears its per-thread data itself only for threads it created; another thread that has used
// SDL calls this before it ends.
void releaseThreadAudioState() { SDL_TLSCleanup(); }

// Null goes back to the system output. The result is not null even when nothing was set before, so
// a caller can pass it back later to restore the earlier state.
WaveOutput* setWaveOutput(WaveOutput* output) {
    WaveOutput* previous = g_output.exchange(output);
    return previous ? previous : systemOutput();
}

// --- Null output ----------------------------------------------------------------------

class NullWaveOutput::Stream final : public WaveStream {
public:
    Stream(NullWaveOutput& owner, const WaveFormat& format, WaveCallback callback, void* instance)
        : WaveStream(format, callback, instance), owner_(owner), start_(std::chrono::steady_clock::now()) {
        // The thread is started in the constructor body, when the members that run uses are
        // already initialised.
        thread_ = std::thread([this] { run(); });
    }

    ~Stream() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under mutex_ so that run cannot miss the wake-up between testing stopping_ and
            // starting to wait. Headers still queued are left unplayed and unreported.
            stopping_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }

    // Moves the manual clock on and blocks until the stream's thread has dealt with what fell due,
    // so a test can look at the results right afterwards. With the real clock manualNow_ is not
    // read.
    void advance(std::uint32_t milliseconds) {
        std::unique_lock<std::mutex> lock(mutex_);
        manualNow_ += milliseconds;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !frontDue() && idle(); });
    }

private:
    // Under mutex_.
    std::uint64_t now() const {
        if (owner_.clock_ == Clock::Manual) return manualNow_;
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
                .count());
    }
    bool frontDue() const { return !queue_.empty() && queue_.front()->reserved <= now(); }

    std::uint32_t admit(WaveHeader*) override {
        // write calls this with mutex_ held, so the lock order is mutex_ first, then recordMutex_.
        // Code that holds recordMutex_ must not wait for a stream's mutex_.
        std::lock_guard<std::mutex> lock(owner_.recordMutex_);
        if (owner_.refuseWrites_) return kWaveInvalidHandle;
        ++owner_.writes_;
        return kWaveNoError;
    }

    // The header plays after the ones before it, for as long as its bytes last.
    void queued(WaveHeader* header) override {
        // The duration is rounded up to whole milliseconds: 1000 bytes at 44100 bytes per second
        // give (1000000 + 44099) / 44100 = 23.
        const std::uint32_t rate = format().avgBytesPerSec;
        const std::uint64_t length =
            rate ? (static_cast<std::uint64_t>(header->bufferLength) * 1000 + rate - 1) / rate : 0;
        // A header starts when the one before it ends, or now if the queue has run dry. With end_
        // at 50, the clock at 80 and a length of 23, it is due at 103. write calls this under
        // mutex_ before it wakes run, so the time is set when run looks at it.
        end_ = std::max(end_, now()) + length;
        header->reserved = static_cast<std::uintptr_t>(end_);
    }

    void wasReset() override {
        // Without this, the next header would wait until the discarded ones would have ended.
        end_ = now();
        std::lock_guard<std::mutex> lock(owner_.recordMutex_);
        ++owner_.resets_;
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            if (frontDue()) {
                std::vector<WaveHeader*> finished;
                // Takes the headers that are due in one go. Their bytes are added to played_ only
                // when their full time is over, so a header that a reset cuts short leaves nothing
                // there.
                while (frontDue()) {
                    WaveHeader* header = queue_.front();
                    {
                        std::lock_guard<std::mutex> record(owner_.recordMutex_);
                        owner_.played_.insert(owner_.played_.end(), header->data,
                                              header->data + header->bufferLength);
                    }
                    finishFront(finished);
                }
                // deliver takes mutex_ itself, and callbacks may write new headers. The loop then
                // starts again, because the queue, the clock or stopping_ may have changed
                // meanwhile.
                lock.unlock();
                deliver(finished);
                lock.lock();
                continue;
            }
            // Only the real clock moves by itself, so only it needs a timed wait. Otherwise a
            // write, an advance, a reset's finished delivery or the destructor wakes the thread,
            // and the loop tests the state again after each wake-up.
            if (owner_.clock_ == Clock::Real && !queue_.empty()) {
                const auto due = start_ + std::chrono::milliseconds(queue_.front()->reserved);
                changed_.wait_until(lock, due);
            } else {
                changed_.wait(lock);
            }
        }
    }

    NullWaveOutput& owner_;
    const std::chrono::steady_clock::time_point start_;
    std::uint64_t manualNow_ = 0;
    std::uint64_t end_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

NullWaveOutput::NullWaveOutput(std::uint32_t devices, Clock clock) : devices_(devices), clock_(clock) {}

// Ends the stream while the other members still exist, since its thread uses owner_ until it is
// joined.
NullWaveOutput::~NullWaveOutput() { stream_.reset(); }

std::uint32_t NullWaveOutput::open(WaveStream** stream, int device, const WaveFormat& format,
                                   WaveCallback callback, void* instance) {
    if (!stream) return kWaveInvalidParameter;
    *stream = nullptr;
    if (device != kWaveMapper && (device < 0 || static_cast<std::uint32_t>(device) >= devices_))
        return kWaveBadDeviceId;
    // kWaveMapper passes the index check above, but there is no default device when there are none
    // at all.
    if (devices_ == 0) return kWaveBadDeviceId;
    if (format.formatTag != kWaveFormatPcm || format.channels == 0 || format.avgBytesPerSec == 0)
        return kWaveBadFormat;
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (stream_) return kWaveBadDeviceId;  // one stream at a time, as the program uses it
    stream_.reset(new Stream(*this, format, callback, instance));
    lastFormat_ = format;
    ++opens_;
    *stream = stream_.get();
    return kWaveNoError;
}

void NullWaveOutput::destroy(WaveStream* stream) {
    // An advance on another thread may still hold the stream: the last of
    // the two lets it go.  The device resets a stream before it closes it,
    // so nothing of it is due any more.
    std::shared_ptr<Stream> closing;
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        // The stream is moved out under the lock but let go after it. Its destructor joins a
        // thread that may itself be waiting for recordMutex_, so destroying it inside the lock
        // could block for good.
        if (stream == stream_.get()) closing = std::move(stream_);
    }
    if (!closing) delete stream;
}

// Works on its own reference, so a close on another thread cannot destroy the stream during the
// wait. recordMutex_ is free by then, because run needs it to add to played_.
void NullWaveOutput::advance(std::uint32_t milliseconds) {
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        stream = stream_;
    }
    if (stream) stream->advance(milliseconds);
}

void NullWaveOutput::setRefuseWrites(bool refuse) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    refuseWrites_ = refuse;
}

std::vector<std::uint8_t> NullWaveOutput::played() const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return played_;
}

std::uint32_t NullWaveOutput::writeCount() const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return writes_;
}

std::uint32_t NullWaveOutput::resetCount() const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return resets_;
}

std::uint32_t NullWaveOutput::openCount() const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return opens_;
}

WaveFormat NullWaveOutput::lastFormat() const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return lastFormat_;
}

bool NullWaveOutput::isOpen() const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return stream_ != nullptr;
}

// --- Recording output -----------------------------------------------------------------

namespace {

// Writes the low byte first, as WAV files need: 0x1234 in 2 bytes becomes 0x34, 0x12.
void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The played bytes as 16-bit samples: 8-bit PCM is unsigned, wider samples
// keep their top 16 bits.
std::vector<std::uint8_t> toSixteenBit(const std::uint8_t* data, std::size_t size, std::uint16_t bits) {
    if (bits == 16) return std::vector<std::uint8_t>(data, data + size);
    std::vector<std::uint8_t> out;
    // Bytes per sample, rounded up: 24 bits give 3. A depth of 0 is treated as single bytes, which
    // also keeps the division below from dividing by zero.
    const std::size_t width = bits ? (bits + 7u) / 8u : 1;
    out.reserve(size / width * 2);
    // A last sample that is cut short is dropped.
    for (std::size_t i = 0; i + width <= size; i += width) {
        if (width == 1) {
            // Moves the middle from 128 to 0 and scales up: 0 becomes -32768, 128 becomes 0 and
            // 255 becomes 32512.
            const auto sample = static_cast<std::int16_t>((static_cast<int>(data[i]) - 128) * 256);
            putLe(out, static_cast<std::uint16_t>(sample), 2);
        } else {
            // Samples are little-endian, so the top 16 bits are the last two bytes, already in the
            // order the file needs.
            out.push_back(data[i + width - 2]);
            out.push_back(data[i + width - 1]);
        }
    }
    return out;
}

}  // namespace

RecordingWaveOutput::RecordingWaveOutput(std::string path) : path_(std::move(path)) {}

RecordingWaveOutput::~RecordingWaveOutput() { finish(); }

// The first file has the given path, later ones get a number: "out/a.wav" becomes "out/a-2.wav". A
// dot counts as the start of an extension only behind the last slash, so "rec.d/out" becomes
// "rec.d/out-2.wav".
std::string RecordingWaveOutput::fileFor(std::uint32_t n) const {
    if (n <= 1) return path_;
    const std::size_t slash = path_.rfind('/');
    const std::size_t dot = path_.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? path_.substr(0, dot)
                                 : path_;
    return stem + "-" + std::to_string(n) + ".wav";
}

std::uint32_t RecordingWaveOutput::open(WaveStream** stream, int device, const WaveFormat& format,
                                        WaveCallback callback, void* instance) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint32_t result = player_.open(stream, device, format, callback, instance);
    if (result != kWaveNoError) return result;
    // A stream with the format of the one before goes on in the same file, as one WAV header can
    // describe only one format.
    const bool same = files_ > 0 && format.samplesPerSec == format_.samplesPerSec &&
                      format.channels == format_.channels && format.bitsPerSample == format_.bitsPerSample;
    if (!same) {
        // The old file must be written before files_, format_ and fileStart_ change, because
        // writeCurrent takes its name, header and first byte from them.
        if (files_ > 0) writeCurrent();
        ++files_;
        format_ = format;
        // The player keeps the bytes of its streams in one run, so the new file begins where that
        // run ends now.
        fileStart_ = player_.played().size();
    }
    return kWaveNoError;
}

void RecordingWaveOutput::destroy(WaveStream* stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The player's stream ends first, so that nothing more is added to the recording when it is
    // written.
    player_.close(stream);
    writeCurrent();
}

void RecordingWaveOutput::finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    writeCurrent();
}

// Needs mutex_ held. Writes the current file again in full from fileStart_, so repeated calls are
// harmless and a later one replaces the file with a longer one.
void RecordingWaveOutput::writeCurrent() {
    if (files_ == 0) return;
    const std::vector<std::uint8_t> played = player_.played();
    const std::size_t start = std::min(fileStart_, played.size());
    const std::vector<std::uint8_t> samples =
        toSixteenBit(played.data() + start, played.size() - start, format_.bitsPerSample);
    const std::uint32_t channels = format_.channels ? format_.channels : 1;
    const auto dataSize = static_cast<std::uint32_t>(samples.size());

    std::vector<std::uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // This size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk and 8 for the
    // head of the data chunk make 36, plus the samples.
    putLe(header, 36 + dataSize, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(header, 16, 4);
    putLe(header, kWaveFormatPcm, 2);
    putLe(header, channels, 2);
    putLe(header, format_.samplesPerSec, 4);
    // Bytes per second at 2 bytes a sample: 22050 Hz in stereo gives 88200. It is worked out anew
    // because the samples are 16-bit here, whatever depth the stream had.
    putLe(header, format_.samplesPerSec * channels * 2, 4);
    putLe(header, channels * 2, 2);
    putLe(header, 16, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    putLe(header, dataSize, 4);

    const std::string target = fileFor(files_);
    // The data goes to a second name and is renamed once complete, so a failed write leaves an
    // earlier recording at target as it was.
    const std::string temporary = target + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return;
    const bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
                         std::fwrite(samples.data(), 1, samples.size(), out) == samples.size();
    // fclose comes first so that the file is closed in each case, and its result counts because
    // buffered bytes may fail only then. The rename is tried only if everything before it worked.
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0)
        std::remove(temporary.c_str());
}

}  // namespace platform
