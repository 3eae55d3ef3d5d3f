#include "base/system/WaveOut.h"

#include <atomic>
#include <cstring>

#include "base/memory/Memory.h"
#include "base/system/IntMath.h"
#include "base/system/Registry.h"
#include "base/threads/Event.h"
#include "platform/Audio.h"

namespace os {

// --- Partner notifier -----------------------------------------------------------------

namespace {

// Linux has no partner applications to tell.
class SilentNotifier final : public VoicePromptNotifier {
public:
    void promptBegins() override {}
    void promptEnds(SoundDevice&) override {}
    void volumeChanged(std::uint32_t) override {}
};

std::unique_ptr<VoicePromptNotifier> makeSilent() { return std::make_unique<SilentNotifier>(); }

std::atomic<VoicePromptNotifier::Factory> g_notifierFactory{&makeSilent};

constexpr const char16_t* kProfileKey = u"ControlPanel\\Notifications\\ShellOverrides";

}  // namespace

std::unique_ptr<VoicePromptNotifier> VoicePromptNotifier::create() { return g_notifierFactory.load()(); }

VoicePromptNotifier::Factory VoicePromptNotifier::setFactory(Factory factory) {
    return g_notifierFactory.exchange(factory ? factory : &makeSilent);
}

// --- SoundDevice ----------------------------------------------------------------------

struct SoundDevice::State {
    platform::WaveHeader headers[2];  // the slots with the device; free when data is null
    platform::WaveFormat format;
    platform::WaveStream* stream = nullptr;
    platform::WaveOutput* streamOutput = nullptr;  // the output the stream came from
    platform::WaveHeader pair[2];                  // the caller's buffers
    std::uint32_t pairSize = 0;
    int nextIndex = 0;
    int lastIndex = -1;
};

SoundDevice::SoundDevice(platform::WaveOutput* output)
    : state_(std::make_unique<State>()),
      done_(std::make_unique<Event>(true, false)),
      fixedOutput_(output),
      notifier_(VoicePromptNotifier::create()) {}

SoundDevice::~SoundDevice() {
    close();
    freeBuffers();
}

namespace {
Mutex& instanceLock() {
    static Mutex* lock = new Mutex;  // usable whatever the order of static destruction
    return *lock;
}
SoundDevice* g_instance = nullptr;
}  // namespace

SoundDevice& SoundDevice::instance() {
    MutexLock lock(instanceLock());
    if (!g_instance) g_instance = new SoundDevice;
    return *g_instance;
}

void SoundDevice::shutdown() {
    SoundDevice* device;
    {
        MutexLock lock(instanceLock());
        device = g_instance;
        g_instance = nullptr;
    }
    delete device;  // closes it
    platform::closeSystemAudio();
}

platform::WaveOutput* SoundDevice::output() const {
    return fixedOutput_ ? fixedOutput_ : platform::waveOutput();
}

std::uint32_t SoundDevice::playingTime(std::uint32_t bytes) const {
    const std::uint32_t rate = state_->format.avgBytesPerSec;
    return rate ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(bytes) * 1000 / rate) : 0;
}

std::uint16_t SoundDevice::blockAlign() const { return state_->format.blockAlign; }

std::uint32_t SoundDevice::avgBytesPerSecond() const { return state_->format.avgBytesPerSec; }

std::uint32_t SoundDevice::queuedCount() {
    MutexLock lock(counterLock_);
    return queued_;
}

std::uint32_t SoundDevice::completedCount() {
    MutexLock lock(counterLock_);
    return completed_;
}

std::uint32_t SoundDevice::queuedTime() {
    MutexLock lock(counterLock_);
    return queuedTime_;
}

// --- Opening and closing --------------------------------------------------------------

int SoundDevice::open(std::uint32_t samplesPerSecond, std::uint32_t bitsPerSample, std::uint32_t channels) {
    MutexLock lock(deviceLock_);
    platform::WaveOutput* out = output();
    if (!out || out->deviceCount() == 0) return -1;

    platform::WaveFormat& f = state_->format;
    f.formatTag = platform::kWaveFormatPcm;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samplesPerSec = samplesPerSecond;
    f.blockAlign = static_cast<std::uint16_t>(channels * ((bitsPerSample + 7) / 8));
    f.avgBytesPerSec = samplesPerSecond * f.blockAlign;
    f.bitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    f.extraSize = 0;

    // The old device goes first: its buffers must come back before the
    // slots that describe them are cleared.
    closeLocked();
    {
        MutexLock counters(counterLock_);
        state_->headers[0] = platform::WaveHeader();
        state_->headers[1] = platform::WaveHeader();
    }

    platform::WaveStream* stream = nullptr;
    if (out->open(&stream, platform::kWaveMapper, f, &SoundDevice::onDeviceMessage, this) != 0) return -1;
    state_->stream = stream;
    state_->streamOutput = out;
    return 0;
}

void SoundDevice::close() {
    MutexLock lock(deviceLock_);
    closeLocked();
}

void SoundDevice::closeLocked() {
    if (!state_->stream) return;
    drain();
    state_->stream->reset();
    {
        // Whatever is still counted (the device was disabled from waiting)
        // came back with the reset; a closed device holds no buffers.
        MutexLock counters(counterLock_);
        for (platform::WaveHeader& header : state_->headers) {
            if (header.data) state_->stream->unprepareHeader(&header);
            header = platform::WaveHeader();
        }
        completed_ = queued_ = queuedTime_ = 0;
    }
    state_->streamOutput->close(state_->stream);
    state_->stream = nullptr;
    state_->streamOutput = nullptr;
}

bool SoundDevice::isPlayingFormat(std::uint32_t samplesPerSecond, std::uint32_t bitsPerSample,
                                  std::uint32_t channels) {
    MutexLock lock(counterLock_);
    const platform::WaveFormat& f = state_->format;
    return completed_ < queued_ && f.samplesPerSec == samplesPerSecond && f.bitsPerSample == bitsPerSample &&
           f.channels == channels;
}

bool SoundDevice::isOpenWith(std::uint32_t samplesPerSecond, std::uint32_t bitsPerSample,
                             std::uint32_t channels) {
    MutexLock lock(deviceLock_);
    const platform::WaveFormat& f = state_->format;
    return state_->stream && f.samplesPerSec == samplesPerSecond && f.bitsPerSample == bitsPerSample &&
           f.channels == channels;
}

// --- Device messages and reclaiming ---------------------------------------------------

void SoundDevice::onDeviceMessage(platform::WaveStream*, std::uint32_t message, void* instance,
                                  platform::WaveHeader*) {
    if (message != platform::kWomDone) return;
    auto* self = static_cast<SoundDevice*>(instance);
    {
        MutexLock lock(self->counterLock_);
        ++self->completed_;
    }
    self->done_->set();
}

void SoundDevice::reclaimDone() {
    for (platform::WaveHeader& header : state_->headers) {
        if (completed_ == 0) break;
        if (!header.data || !(platform::loadWaveFlags(header) & platform::kWaveHeaderDone)) continue;
        const std::uint32_t time = playingTime(header.bufferLength);
        queuedTime_ = queuedTime_ > time ? queuedTime_ - time : 0;
        if (state_->stream) state_->stream->unprepareHeader(&header);
        header = platform::WaveHeader();
        --completed_;
        if (queued_) --queued_;
    }
}

void SoundDevice::reclaim(bool all) {
    if (disabled_) return;
    MutexLock lock(drainLock_);
    const std::uint32_t limit = all ? 1 : 2;
    for (;;) {
        done_->reset();
        std::uint32_t wait;
        {
            MutexLock counters(counterLock_);
            reclaimDone();
            if (queued_ < limit) return;
            wait = queuedTime_ + waitMargin_;
        }
        if (wait > 0x7FFFFFFFu) wait = 0x7FFFFFFFu;
        if (done_->wait(static_cast<std::int32_t>(wait))) continue;

        // The device stopped reporting: take everything back and start again.
        if (state_->stream) state_->stream->reset();
        MutexLock counters(counterLock_);
        for (platform::WaveHeader& header : state_->headers) {
            if (header.data && state_->stream) state_->stream->unprepareHeader(&header);
            header = platform::WaveHeader();
        }
        completed_ = queued_ = queuedTime_ = 0;
        return;
    }
}

void SoundDevice::drain() { reclaim(true); }

void SoundDevice::finish() {
    drain();
    notifier_->promptEnds(*this);
}

void SoundDevice::notifyBegin() { notifier_->promptBegins(); }

void SoundDevice::stop() {
    // Not under the drain lock: a writer waiting for a free slot holds it,
    // and the reset is what frees the slot.  The reset's done messages wake
    // that writer, so the done event is left set for it.
    if (state_->stream) state_->stream->reset();
    MutexLock counters(counterLock_);
    reclaimDone();
}

// --- Buffers --------------------------------------------------------------------------

bool SoundDevice::allocBuffers(std::uint32_t size) {
    State& s = *state_;
    if (s.pair[0].data && s.pairSize >= size) return true;
    if (s.pair[0].data) drain();  // the device may still be playing the old pair
    freeBuffers();
    if (size == 0) return false;
    char* first = static_cast<char*>(Memory::reallocate(nullptr, size, true));
    char* second = first ? static_cast<char*>(Memory::reallocate(nullptr, size, true)) : nullptr;
    if (!second) {
        Memory::free(first);
        return false;
    }
    s.pair[0].data = first;
    s.pair[1].data = second;
    s.pair[0].bufferLength = s.pair[1].bufferLength = size;
    s.pairSize = size;
    s.nextIndex = 0;
    s.lastIndex = -1;
    return true;
}

void SoundDevice::freeBuffers() {
    State& s = *state_;
    for (platform::WaveHeader& buffer : s.pair) {
        Memory::free(buffer.data);
        buffer = platform::WaveHeader();
    }
    s.pairSize = 0;
}

bool SoundDevice::nextBuffer(char*& data, std::uint32_t& size) {
    reclaim(false);
    State& s = *state_;
    if (!s.pair[0].data) {
        data = nullptr;
        size = 0;
        return false;
    }
    data = s.pair[s.nextIndex].data;
    size = s.pairSize;
    s.lastIndex = s.nextIndex;
    s.nextIndex ^= 1;
    return true;
}

void SoundDevice::scale(char* data, std::uint32_t byteCount) const {
    const std::int64_t w = volumeWord_;
    switch (state_->format.bitsPerSample) {
    case 16:
        for (std::uint32_t i = 0; i + 1 < byteCount; i += 2) {
            std::int16_t sample;
            std::memcpy(&sample, data + i, 2);
            sample = static_cast<std::int16_t>(sample * w / 65535);
            std::memcpy(data + i, &sample, 2);
        }
        break;
    case 8:
        for (std::uint32_t i = 0; i < byteCount; ++i) {
            const auto sample = static_cast<std::int8_t>(data[i]);
            data[i] = static_cast<char>(static_cast<std::int8_t>(sample * w / 65535));
        }
        break;
    default:
        break;
    }
}

int SoundDevice::write(char* data, std::uint32_t byteCount) {
    bool full;
    {
        MutexLock counters(counterLock_);
        full = queued_ >= 2;
    }
    if (full) reclaim(false);  // waiting never happens under the counter lock

    platform::WaveHeader* header = nullptr;
    std::uint32_t time;
    {
        MutexLock counters(counterLock_);
        for (platform::WaveHeader& slot : state_->headers) {
            if (!slot.data) {
                header = &slot;
                break;
            }
        }
        if (!header) return -1;
        *header = platform::WaveHeader();
        header->data = data;
        header->bufferLength = byteCount;
        ++queued_;
        time = playingTime(byteCount);
        queuedTime_ += time;
    }

    scale(data, byteCount);

    platform::WaveStream* stream = state_->stream;
    if (stream && stream->prepareHeader(header) == 0) {
        if (stream->write(header) == 0) return 0;
        stream->unprepareHeader(header);
    }
    MutexLock counters(counterLock_);
    queuedTime_ = queuedTime_ > time ? queuedTime_ - time : 0;
    *header = platform::WaveHeader();
    if (queued_) --queued_;
    return -1;
}

// --- Volume and profile ---------------------------------------------------------------

void SoundDevice::setVolume(std::int32_t v) {
    const std::uint32_t level = v >= 0 ? isqrtRounded(static_cast<std::uint32_t>(v)) : 0;
    // Volumes above the scale would wrap the 16-bit word to near silence.
    const std::uint32_t word = level * 255 > 0xFFFFu ? 0xFFFFu : level * 255;
    volumeWord_ = static_cast<std::uint16_t>(word);
    if (platform::WaveOutput* out = output()) out->setVolume(0, word * 0x10001u);
    notifier_->volumeChanged(getVolume());
}

std::uint32_t SoundDevice::getVolume() const {
    const std::uint32_t level = volumeWord_ / 255u;
    const std::uint32_t v = level * level;
    return v > 65535 ? 65535 : v;
}

void SoundDevice::loadProfile() {
    {
        Registry::Key key(Registry::CurrentUser, kProfileKey);
        std::uint32_t value = 0;
        if (key.readDword(u"Mode", value) == 0) {
            mode_ = value;
            modeRead_ = true;
        }
        if (key.readDword(u"SavedVolume", value) == 0) {
            savedVolume_ = value;
            savedVolumeRead_ = true;
        }
    }
    savedVolumes_.clearAndFree();
    platform::WaveOutput* out = output();
    if (!out) return;
    const std::uint32_t count = out->deviceCount();
    for (std::uint32_t device = 0; device < count; ++device) {
        std::uint32_t volume = 0;
        out->getVolume(device, &volume);
        if (!savedVolumes_.pushBack(volume)) break;
    }
}

void SoundDevice::saveProfile() {
    if (platform::WaveOutput* out = output()) {
        const std::uint32_t count = out->deviceCount();
        for (std::uint32_t device = 0; device < count && device < savedVolumes_.size(); ++device)
            out->setVolume(device, savedVolumes_[device]);
    }
    if (!modeRead_ && !savedVolumeRead_) return;
    Registry::Key key(Registry::CurrentUser, kProfileKey);
    if (modeRead_) key.writeDword(u"Mode", mode_);
    if (savedVolumeRead_) key.writeDword(u"SavedVolume", savedVolume_);
}

}  // namespace os
