/*
 * Drives SoundDevice against platform::NullWaveOutput, whose clock stands until advance is called,
 * so playing, waiting and timing out can be told apart without real sound. The buffer tests open a
 * format, write, move the clock and drain, then compare the bytes in played() and the device's
 * counters. Where a call has to wait for a slot, the writer or the clock runs on a second thread.
 * The last tests install a recording notifier and check that the sound profile in the registry and
 * the output volumes are put back.
 */
#include "base/system/WaveOut.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/system/Registry.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Event.h"
#include "platform/Audio.h"
#include "platform/RegistryStore.h"

namespace os {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the samples in the machine's own byte order. Input and expected output both pass through
// here, so the comparison doesn't depend on that order.
Bytes bytesOf(const std::vector<std::int16_t>& samples) {
    Bytes b(samples.size() * 2);
    std::memcpy(b.data(), samples.data(), b.size());
    return b;
}

// A device on the null output whose clock moves only when the test says so:
// 1000 bytes per second of 8-bit mono, so that n bytes play for n ms.
class SoundDeviceTest : public ::testing::Test {
protected:
    platform::NullWaveOutput output_;
    // Declared after output_, whose address it keeps, so it is destroyed first and can still close
    // the output.
    SoundDevice device_{&output_};
};

// blockAlign is the channels times the whole bytes of a sample, with odd bit counts rounded up: 12
// bits take 2 bytes, so 11025 Hz mono gives 22050 bytes per second.
TEST_F(SoundDeviceTest, OpenFillsThePcmFormat) {
    const struct {
        std::uint32_t rate, bits, channels;
        std::uint16_t blockAlign;
        std::uint32_t bytesPerSecond;
    } cases[] = {{22050, 16, 1, 2, 44100},
                 {44100, 16, 2, 4, 176400},
                 {8000, 8, 1, 1, 8000},
                 {11025, 12, 1, 2, 22050}};
    for (const auto& c : cases) {
        ASSERT_EQ(0, device_.open(c.rate, c.bits, c.channels));
        const platform::WaveFormat f = output_.lastFormat();
        EXPECT_EQ(1, f.formatTag);
        EXPECT_EQ(c.channels, f.channels);
        EXPECT_EQ(c.rate, f.samplesPerSec);
        EXPECT_EQ(c.blockAlign, f.blockAlign) << c.rate;
        EXPECT_EQ(c.bytesPerSecond, f.avgBytesPerSec) << c.rate;
        EXPECT_EQ(c.bits, f.bitsPerSample);
        EXPECT_EQ(0, f.extraSize);
    }
    EXPECT_EQ(4u, output_.openCount());  // each open closed the one before
    device_.close();
    EXPECT_FALSE(output_.isOpen());

    // An output with no devices: open has to report this as -1.
    platform::NullWaveOutput none(0);
    SoundDevice silent(&none);
    EXPECT_EQ(-1, silent.open(22050, 16, 1));
}

TEST_F(SoundDeviceTest, IsOpenWithTellsTheOpenFormatWhetherOrNotItPlays) {
    EXPECT_FALSE(device_.isOpenWith(8000, 16, 1));
    ASSERT_EQ(0, device_.open(8000, 16, 1));
    EXPECT_TRUE(device_.isOpenWith(8000, 16, 1));
    EXPECT_FALSE(device_.isPlayingFormat(8000, 16, 1));  // nothing queued
    // Each entry differs from the open format in one value only, so a comparison that forgot rate,
    // bits or channels would fail on its own entry.
    for (const auto& other : {std::array<std::uint32_t, 3>{16000, 16, 1}, {8000, 8, 1}, {8000, 16, 2}})
        EXPECT_FALSE(device_.isOpenWith(other[0], other[1], other[2])) << other[0] << " " << other[1];
    device_.close();
    EXPECT_FALSE(device_.isOpenWith(8000, 16, 1));
}

TEST_F(SoundDeviceTest, ResetFreesAWriterWaitingForASlot) {
    // Only the reset can free the slots: the clock stands and the device
    // would wait an hour before giving up on it.
    device_.setWaitMargin(3600 * 1000);
    ASSERT_EQ(0, device_.open(1000, 8, 1));
    ASSERT_TRUE(device_.setBufferSize(10));
    std::atomic<bool> got{false};
    std::thread writer([&] {
        char* data = nullptr;
        std::uint32_t size = 0;
        for (int i = 0; i < 2; ++i) {
            if (!device_.getBuffer(data, size) || device_.write(data, size) != 0) return;
        }
        // Both slots are with the device: this waits for one.
        got = device_.getBuffer(data, size);
    });
    while (output_.writeCount() != 2) std::this_thread::yield();
    // Two writes have reached the output, but the writer may not have entered its last getBuffer
    // yet. Either order passes: the reset wakes the waiting call or leaves a free slot for it.
    device_.reset();
    writer.join();
    EXPECT_TRUE(got);
    EXPECT_TRUE(output_.played().empty());
}

// 16384 is 128 squared, which gives the word 128 x 255 = 32640, a factor of about 0.498. Results
// are cut towards zero: -1001 becomes -498.5 and then -498, where rounding down would give -499.
TEST(SoundDevice, SamplesAreScaledByTheVolume) {
    const std::vector<std::int16_t> loud = {32767, -32768, 1000, -1001, 1, -1, 0};
    const struct {
        std::int32_t volume;  // below -1000: leave the start volume
        std::vector<std::int16_t> expected;
    } cases[] = {
        {-2000, loud},                                 // word 65535: unchanged
        {16384, {16319, -16320, 498, -498, 0, 0, 0}},  // word 128 x 255, truncated
        {-1, {0, 0, 0, 0, 0, 0, 0}},                   // muted
    };
    for (const auto& c : cases) {
        platform::NullWaveOutput output;
        SoundDevice device(&output);
        // -1 has to pass this check because it is the muting case; only -2000 skips the call and
        // keeps the device's initial word 65535.
        if (c.volume > -1000) device.setVolume(c.volume);
        ASSERT_EQ(0, device.open(8000, 16, 1));
        // A fresh copy for each case, since write scales the samples in place and would otherwise
        // spoil loud for the next case.
        Bytes data = bytesOf(loud);
        ASSERT_EQ(0, device.write(reinterpret_cast<char*>(data.data()), 14));
        // The 14 bytes last less than 1 ms at 16000 bytes per second, so 10 ms plays them out
        // before drain looks.
        output.advance(10);
        device.drain();
        EXPECT_EQ(bytesOf(c.expected), output.played()) << c.volume;
    }
}

// The bytes count as two's complement: 0x80 is -128, scaled to -63.75 and cut to -63, which is
// 0xC1. 0xFF is -1 and becomes 0, not a value near half of 255.
TEST_F(SoundDeviceTest, EightBitSamplesAreScaledAsSigned) {
    device_.setVolume(16384);  // word 32640
    ASSERT_EQ(0, device_.open(1000, 8, 1));
    Bytes data = {0x7F, 0x80, 0x01, 0xFF, 0x40, 0xC0};
    ASSERT_EQ(0, device_.write(reinterpret_cast<char*>(data.data()), 6));
    output_.advance(6);
    device_.drain();
    EXPECT_EQ((Bytes{0x3F, 0xC1, 0x00, 0x00, 0x1F, 0xE1}), output_.played());
}

// The word is 255 times the rounded square root of v, and getVolume gives the level really set: 99
// has the root 9.95, rounded to 10, so the word is 2550 and the level 100. For 70000 the root is
// 265 and the product 67575, which would wrap to 2039 in 16 bits; it is held at 65535 instead.
TEST_F(SoundDeviceTest, VolumeWordAndLevel) {
    const struct {
        std::int32_t v;
        std::uint16_t word;
        std::uint32_t volume;
    } cases[] = {
        {65025, 65025, 65025},
        {-1, 0, 0},
        {0, 0, 0},
        {1, 255, 1},
        {99, 2550, 100},
        {16384, 32640, 16384},
        {66049, 65535, 65535},
        {70000, 65535, 65535},  // beyond the scale: full, not wrapped to a whisper
    };
    for (const auto& c : cases) {
        device_.setVolume(c.v);
        EXPECT_EQ(c.word, device_.volumeWord()) << c.v;
        EXPECT_EQ(c.volume, device_.getVolume()) << c.v;
        std::uint32_t system = 0;
        output_.getVolume(0, &system);
        // The output takes one word for each half of its 32-bit volume, and multiplying by 0x10001
        // puts the same word in both: 0x09F6 becomes 0x09F609F6.
        EXPECT_EQ(c.word * 0x10001u, system) << c.v;
    }
}

TEST_F(SoundDeviceTest, AThirdBufferWaitsUntilOneHasPlayed) {
    ASSERT_EQ(0, device_.open(1000, 8, 1));
    Bytes a(100, 1), b(100, 2), c(100, 3);
    ASSERT_EQ(0, device_.write(reinterpret_cast<char*>(a.data()), 100));
    ASSERT_EQ(0, device_.write(reinterpret_cast<char*>(b.data()), 100));
    EXPECT_EQ(2u, device_.queuedCount());
    EXPECT_EQ(200u, device_.queuedTime());
    EXPECT_TRUE(device_.isPlayingFormat(1000, 8, 1));
    EXPECT_FALSE(device_.isPlayingFormat(1000, 16, 1));

    // A value write doesn't return, so the 0 checked after the join must have come from the
    // thread.
    int third = 99;
    std::thread writer([&] { third = device_.write(reinterpret_cast<char*>(c.data()), 100); });
    // Gives the writer time to reach its wait. A slow thread can't make the next check fail,
    // because the count stays 2 until the clock moves.
    sleep(50);
    EXPECT_EQ(2u, output_.writeCount());  // still waiting: nothing has played
    output_.advance(100);
    writer.join();
    EXPECT_EQ(0, third);
    EXPECT_EQ(3u, output_.writeCount());
    // a has played and c has taken its slot, so b and c are queued with 100 ms each.
    EXPECT_EQ(2u, device_.queuedCount());
    EXPECT_EQ(200u, device_.queuedTime());

    // drain may start before or after the clock moves; it has to return in both cases, since
    // buffers already reported count as played.
    std::thread drainer([&] { device_.drain(); });
    output_.advance(200);
    drainer.join();
    EXPECT_EQ(0u, device_.queuedCount());
    EXPECT_EQ(0u, device_.completedCount());
    EXPECT_EQ(0u, device_.queuedTime());
    EXPECT_FALSE(device_.isPlayingFormat(1000, 8, 1));
    // No volume was set, so scaling left a, b and c as they were and they can serve as the
    // expected bytes.
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    EXPECT_EQ(all, output_.played());
    EXPECT_EQ(0u, output_.resetCount());
}

TEST_F(SoundDeviceTest, ADeviceThatStopsReportingIsResetAfterTheWait) {
    // Keeps the real wait short: 20 ms of queued sound plus this margin, instead of the default
    // two seconds.
    device_.setWaitMargin(20);
    ASSERT_EQ(0, device_.open(1000, 8, 1));
    Bytes a(10, 1), b(10, 2);
    ASSERT_EQ(0, device_.write(reinterpret_cast<char*>(a.data()), 10));
    ASSERT_EQ(0, device_.write(reinterpret_cast<char*>(b.data()), 10));
    device_.drain();  // the clock never moves
    EXPECT_EQ(1u, output_.resetCount());
    EXPECT_EQ(0u, device_.queuedCount());
    EXPECT_EQ(0u, device_.completedCount());  // the reset's own reports are not left over
    EXPECT_EQ(0u, device_.queuedTime());
    EXPECT_TRUE(output_.played().empty());
    EXPECT_FALSE(device_.isPlayingFormat(1000, 8, 1));

    // The device goes on working from zero.
    Bytes c(10, 3);
    // A leftover count from before the reset would show up here as a wrong queuedCount, or as a
    // second reset in the last check.
    ASSERT_EQ(0, device_.write(reinterpret_cast<char*>(c.data()), 10));
    EXPECT_EQ(1u, device_.queuedCount());
    output_.advance(10);
    device_.drain();
    EXPECT_EQ(c, output_.played());
    EXPECT_EQ(1u, output_.resetCount());
}

// The clock stands during stop, so the counters can reach zero only through the buffers it takes
// back, not through playing.
TEST_F(SoundDeviceTest, StopReturnsPendingBuffersUnplayed) {
    ASSERT_EQ(0, device_.open(1000, 8, 1));
    Bytes a(10, 1), b(10, 2);
    device_.write(reinterpret_cast<char*>(a.data()), 10);
    device_.write(reinterpret_cast<char*>(b.data()), 10);
    device_.stop();
    EXPECT_EQ(0u, device_.queuedCount());
    EXPECT_EQ(0u, device_.completedCount());
    EXPECT_EQ(0u, device_.queuedTime());
    EXPECT_TRUE(output_.played().empty());
    EXPECT_EQ(0, device_.write(reinterpret_cast<char*>(a.data()), 10));  // both slots free again
    EXPECT_EQ(0, device_.write(reinterpret_cast<char*>(b.data()), 10));
    output_.advance(20);
    device_.drain();
    // Just the 20 bytes written after stop; the pair it returned adds nothing.
    EXPECT_EQ(20u, output_.played().size());
}

// Disabled means that no wait for buffers takes place, so close meets a buffer that is still
// pending. The counters must be zero even so, or the next open would start with a slot taken.
TEST_F(SoundDeviceTest, ClosingADisabledDeviceLeavesNoCountsBehind) {
    ASSERT_EQ(0, device_.open(1000, 8, 1));
    device_.setDisabled(true);
    Bytes a(10, 1);
    device_.write(reinterpret_cast<char*>(a.data()), 10);
    device_.close();
    EXPECT_FALSE(output_.isOpen());
    EXPECT_EQ(0u, device_.queuedCount());
    EXPECT_EQ(0u, device_.completedCount());
}

// A write counts its buffer and its time only if the output accepts it; after a refusal both must
// be back at their old values.
TEST_F(SoundDeviceTest, RefusedWritesAreUndone) {
    Bytes a(10, 1);
    EXPECT_EQ(-1, device_.write(reinterpret_cast<char*>(a.data()), 10));  // not open
    ASSERT_EQ(0, device_.open(1000, 8, 1));
    output_.setRefuseWrites(true);
    EXPECT_EQ(-1, device_.write(reinterpret_cast<char*>(a.data()), 10));
    EXPECT_EQ(0u, device_.queuedCount());
    EXPECT_EQ(0u, device_.queuedTime());
    output_.setRefuseWrites(false);
    EXPECT_EQ(0, device_.write(reinterpret_cast<char*>(a.data()), 10));
    // Needs the second slot. Had the refused write kept one, this call would wait with the clock
    // standing and end in a reset, which the resetCount check at the end would show.
    EXPECT_EQ(0, device_.write(reinterpret_cast<char*>(a.data()), 10));
    output_.advance(20);
    device_.drain();
    EXPECT_EQ(0u, output_.resetCount());
}

TEST_F(SoundDeviceTest, TheBufferPairAlternates) {
    // Values that are neither null nor zero, so the checks below prove that a failed nextBuffer
    // overwrites both arguments.
    char* data = reinterpret_cast<char*>(1);
    std::uint32_t size = 7;
    EXPECT_FALSE(device_.nextBuffer(data, size));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, size);

    ASSERT_TRUE(device_.allocBuffers(64));
    char *first, *second, *third;
    ASSERT_TRUE(device_.nextBuffer(first, size));
    EXPECT_EQ(64u, size);
    ASSERT_TRUE(device_.nextBuffer(second, size));
    ASSERT_TRUE(device_.nextBuffer(third, size));
    EXPECT_NE(first, second);
    EXPECT_EQ(first, third);
    std::memset(first, 1, 64);  // whole buffers are writable (checked by the sanitizer)
    std::memset(second, 2, 64);

    // A smaller request keeps the pair, and nextBuffer reports the size the buffers have, 64,
    // rather than the 32 asked for.
    ASSERT_TRUE(device_.allocBuffers(32));  // large enough already
    ASSERT_TRUE(device_.nextBuffer(data, size));
    EXPECT_EQ(64u, size);
    ASSERT_TRUE(device_.allocBuffers(4096));
    ASSERT_TRUE(device_.nextBuffer(data, size));
    EXPECT_EQ(4096u, size);
    std::memset(data, 3, 4096);
}

// Six buffers of 50 bytes go through two slots, so later rounds reuse memory that has been with
// the device. The order of the bytes holds only if nextBuffer waits until that memory has played
// before the loop fills it again.
TEST_F(SoundDeviceTest, ThePlayerLoopPlaysEveryBufferInOrder) {
    ASSERT_EQ(0, device_.open(1000, 8, 1));
    ASSERT_TRUE(device_.allocBuffers(50));
    Bytes expected;
    std::atomic<bool> finished{false};
    std::thread clock([&] {
        while (!finished) {
            output_.advance(5);
            sleep(1);
        }
    });
    for (int i = 0; i < 6; ++i) {
        char* data;
        std::uint32_t size;
        ASSERT_TRUE(device_.nextBuffer(data, size));
        std::memset(data, i + 1, size);
        expected.insert(expected.end(), size, static_cast<std::uint8_t>(i + 1));
        ASSERT_EQ(0, device_.write(data, size));
    }
    device_.drain();
    // Set after drain, not before: drain needs the clock thread to go on advancing until the last
    // buffer has played.
    finished = true;
    clock.join();
    EXPECT_EQ(expected, output_.played());
    EXPECT_EQ(0u, output_.resetCount());
}

TEST(SoundDeviceInstance, OneDeviceUntilShutdown) {
    platform::NullWaveOutput output;
    platform::setWaveOutput(&output);
    SoundDevice& device = SoundDevice::instance();
    EXPECT_EQ(&device, &SoundDevice::instance());
    ASSERT_EQ(0, device.open(1000, 8, 1));  // on the installed output
    EXPECT_TRUE(output.isOpen());
    // Has to come while output still exists, as the instance lives beyond this test and would
    // otherwise keep a stream on a destroyed object.
    SoundDevice::shutdown();
    EXPECT_FALSE(output.isOpen());
    platform::setWaveOutput(nullptr);
}

// --- Partner notifier -----------------------------------------------------------------

std::vector<std::string> g_told;

// Writes to a global list because the factory is a plain function pointer and can't carry a test's
// own state. The list outlives the device, so it can be read after the device is gone.
class RecordingNotifier final : public VoicePromptNotifier {
public:
    void promptBegins() override { g_told.push_back("begin"); }
    void promptEnds(SoundDevice&) override { g_told.push_back("end"); }
    void volumeChanged(std::uint32_t v) override { g_told.push_back("volume " + std::to_string(v)); }
};

std::unique_ptr<VoicePromptNotifier> makeRecording() { return std::make_unique<RecordingNotifier>(); }

TEST(SoundDeviceNotifier, PartnersHearOfPromptsAndVolume) {
    g_told.clear();
    VoicePromptNotifier::setFactory(&makeRecording);
    platform::NullWaveOutput output;
    {
        SoundDevice device(&output);
        device.notifyBegin();
        device.setVolume(99);
        device.finish();
    }
    // The device is destroyed by now; putting back the default keeps devices of later tests from
    // recording.
    VoicePromptNotifier::setFactory(nullptr);
    // The partners hear the level after rounding, 100, not the 99 passed in. The end is told even
    // though nothing was opened or queued.
    EXPECT_EQ((std::vector<std::string>{"begin", "volume 100", "end"}), g_told);
}

// --- Sound profile --------------------------------------------------------------------

class SoundProfileTest : public ::testing::Test {
protected:
    // root_ is built before SetUp and destroyed after TearDown, so the cache is dropped inside the
    // life of this test's root and no values pass from one test to the next.
    void SetUp() override { platform::regDiscardCache(); }
    void TearDown() override { platform::regDiscardCache(); }

    static void writeProfile(const char16_t* name, std::uint32_t value) {
        Registry::Key key;
        key.create(Registry::CurrentUser, u"ControlPanel\\Notifications\\ShellOverrides");
        key.writeDword(name, value);
    }
    static std::uint32_t readProfile(const char16_t* name) {
        Registry::Key key(Registry::CurrentUser, u"ControlPanel\\Notifications\\ShellOverrides");
        // Stays as it is when the value can't be read, so a result of 0xDEAD means the value is
        // absent.
        std::uint32_t value = 0xDEAD;
        key.readDword(name, value);
        return value;
    }
    std::uint32_t volumeOf(std::uint32_t device) {
        std::uint32_t v = 0;
        output_.getVolume(device, &v);
        return v;
    }

    testing::TempDeviceRoot root_;
    platform::NullWaveOutput output_{2};
};

TEST_F(SoundProfileTest, CapturedProfileIsPutBack) {
    writeProfile(u"Mode", 2);
    writeProfile(u"SavedVolume", 0x1234);
    output_.setVolume(0, 0x11111111);
    output_.setVolume(1, 0x22222222);
    SoundDevice device(&output_);
    device.loadProfile();
    ASSERT_EQ(2u, device.savedVolumes().size());
    EXPECT_EQ(0x11111111u, device.savedVolumes()[0]);

    // Changes the first output through the device and the second directly, so the restore must
    // cover outputs the device didn't set itself.
    device.setVolume(0);
    output_.setVolume(1, 0);
    writeProfile(u"Mode", 0);
    writeProfile(u"SavedVolume", 0);
    device.saveProfile();
    EXPECT_EQ(0x11111111u, volumeOf(0));
    EXPECT_EQ(0x22222222u, volumeOf(1));
    // Makes the reads below come from the store, which shows that saveProfile's values got there
    // and not just into the cache.
    platform::regDiscardCache();
    EXPECT_EQ(2u, readProfile(u"Mode"));
    EXPECT_EQ(0x1234u, readProfile(u"SavedVolume"));
}

TEST_F(SoundProfileTest, OnlyWhatWasReadIsWrittenBack) {
    SoundDevice fresh(&output_);
    output_.setVolume(0, 0x5555);
    fresh.saveProfile();  // nothing captured: nothing written
    EXPECT_EQ(0x5555u, volumeOf(0));
    // saveProfile without a capture must not even create the key.
    EXPECT_FALSE(Registry::Key(Registry::CurrentUser, u"ControlPanel").isOpen());

    // SavedVolume is left out on purpose: loadProfile then captures Mode alone, and saveProfile
    // must turn the 9 back into 1 without inventing a SavedVolume.
    writeProfile(u"Mode", 1);
    SoundDevice device(&output_);
    device.loadProfile();
    writeProfile(u"Mode", 9);
    device.saveProfile();
    EXPECT_EQ(1u, readProfile(u"Mode"));
    EXPECT_EQ(0xDEADu, readProfile(u"SavedVolume"));  // never read, never written
}

}  // namespace
}  // namespace os
