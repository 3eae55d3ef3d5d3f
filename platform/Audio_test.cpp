/*
 * Runs the same two-header playback against the in-memory output on the real clock and against SDL
 * with its dummy driver, then checks reset, close and volumes on the manual clock. Completions
 * gathers the messages together with the thread each came on, which is how the tests tell playback
 * (the output's thread) from reset (the caller's own). Streams follow one order throughout: open,
 * prepare, write, wait or reset, unprepare, close.
 */
#include "platform/Audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Collects the completion messages, which come on the output's own thread.
struct Completions {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<WaveHeader*> done;
    std::vector<std::thread::id> threads;

    static void callback(WaveStream*, std::uint32_t message, void* instance, WaveHeader* header) {
        auto* self = static_cast<Completions*>(instance);
        if (message != kWomDone) return;
        std::lock_guard<std::mutex> lock(self->mutex);
        self->done.push_back(header);
        self->threads.push_back(std::this_thread::get_id());
        self->changed.notify_all();
    }
    bool waitFor(std::size_t count) {
        // The condition is tested before the first wait, so messages that arrived earlier count
        // and no wakeup is missed.
        std::unique_lock<std::mutex> lock(mutex);
        // A generous bound only so that a broken output fails instead of hanging.
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return done.size() >= count; });
    }
};

WaveFormat pcm(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    // Rounds each sample up to whole bytes: 24 bits take (24 + 7) / 8 = 3 bytes, 16 bits take 2,
    // so 22050 Hz mono at 16 bits makes 44100 bytes a second.
    f.blockAlign = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = bits;
    return f;
}

void playTwoHeaders(WaveOutput& output) {
    Completions completions;
    WaveStream* stream = nullptr;
    ASSERT_EQ(kWaveNoError,
              output.open(&stream, kWaveMapper, pcm(22050, 16, 1), &Completions::callback, &completions));
    std::vector<char> a(882, 1), b(441, 2);  // 20 ms and 10 ms
    // The stream keeps pointers to these headers, so they stay in scope until it is closed.
    WaveHeader first, second;
    first.data = a.data();
    first.bufferLength = static_cast<std::uint32_t>(a.size());
    second.data = b.data();
    second.bufferLength = static_cast<std::uint32_t>(b.size());
    EXPECT_EQ(kWaveUnprepared, stream->write(&first));
    ASSERT_EQ(kWaveNoError, stream->prepareHeader(&first));
    ASSERT_EQ(kWaveNoError, stream->prepareHeader(&second));
    ASSERT_EQ(kWaveNoError, stream->write(&first));
    ASSERT_EQ(kWaveNoError, stream->write(&second));

    ASSERT_TRUE(completions.waitFor(2));
    // Both messages are in and no other header is queued, so the vectors no longer change and are
    // read without the mutex.
    EXPECT_EQ(&first, completions.done[0]);
    EXPECT_EQ(&second, completions.done[1]);
    EXPECT_NE(std::this_thread::get_id(), completions.threads[0]);
    EXPECT_TRUE(loadWaveFlags(first) & kWaveHeaderDone);
    EXPECT_FALSE(loadWaveFlags(first) & kWaveHeaderInQueue);
    EXPECT_EQ(kWaveNoError, stream->unprepareHeader(&first));
    EXPECT_EQ(kWaveNoError, stream->unprepareHeader(&second));
    EXPECT_EQ(kWaveNoError, output.close(stream));
}

TEST(NullWaveOutput, RealClockPlaysOnItsOwnThread) {
    NullWaveOutput output(1, NullWaveOutput::Clock::Real);
    playTwoHeaders(output);
    EXPECT_EQ(882u + 441u, output.played().size());
}

TEST(SdlWaveOutput, DummyDriverPlaysOnItsOwnThread) {
    // SDL reads this variable when its audio starts, so it has to be set before the output is
    // used.
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // never a sound card in tests
    WaveOutput* output = waveOutput();
    ASSERT_GT(output->deviceCount(), 0u);
    playTwoHeaders(*output);

    // A refused open must leave the pointer null. The callback gets a null instance here, which
    // works only because no stream exists to send it a message.
    WaveStream* stream = nullptr;
    EXPECT_EQ(kWaveBadFormat,
              output->open(&stream, kWaveMapper, pcm(22050, 24, 1), &Completions::callback, nullptr));
    EXPECT_EQ(nullptr, stream);
}

TEST(NullWaveOutput, ResetReturnsQueuedHeadersAtOnce) {
    NullWaveOutput output;
    Completions completions;
    WaveStream* stream = nullptr;
    ASSERT_EQ(kWaveNoError,
              output.open(&stream, kWaveMapper, pcm(1000, 8, 1), &Completions::callback, &completions));
    // At 1000 bytes a second these 100 bytes last 100 ms, so advancing by 99 stops just short of
    // the end.
    std::vector<char> a(100, 1);
    WaveHeader header;
    header.data = a.data();
    header.bufferLength = 100;
    stream->prepareHeader(&header);
    stream->write(&header);
    EXPECT_EQ(kWaveStillPlaying, stream->unprepareHeader(&header));
    EXPECT_EQ(kWaveStillPlaying, output.close(stream));
    output.advance(99);  // not yet played
    EXPECT_TRUE(completions.done.empty());
    EXPECT_EQ(kWaveNoError, stream->reset());
    ASSERT_EQ(1u, completions.done.size());  // reported before reset returned
    EXPECT_EQ(std::this_thread::get_id(), completions.threads[0]);
    EXPECT_TRUE(output.played().empty());
    // Moves far past the header's original end to show that a header returned by reset is not
    // reported a second time.
    output.advance(1000);
    EXPECT_EQ(1u, completions.done.size());
    EXPECT_EQ(kWaveNoError, stream->unprepareHeader(&header));
    EXPECT_EQ(kWaveNoError, output.close(stream));

    // One device means index 0 is the only valid one.
    EXPECT_EQ(kWaveBadDeviceId, output.setVolume(1, 0));
    EXPECT_EQ(kWaveNoError, output.setVolume(0, 0x80008000u));
    std::uint32_t volume = 0;
    EXPECT_EQ(kWaveNoError, output.getVolume(0, &volume));
    EXPECT_EQ(0x80008000u, volume);
}

}  // namespace
}  // namespace platform
