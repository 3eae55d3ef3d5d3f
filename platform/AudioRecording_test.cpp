/*
 * Plays short PCM buffers through a recording output in real time, then reads the resulting RIFF
 * files back. playThrough takes one stream from open to close and blocks until the callback in
 * PlayedHeaders has counted its single header, so a file can be examined as soon as the helper
 * returns. readRiff checks the header against the real file size and hands back fields and
 * samples, while soxi serves as an independent reader. The last test makes the choice of output in
 * a child process and checks the file from the parent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/testing/ScratchFolder.h"

namespace platform {
namespace {

// Shared by the output's thread, which counts, and the test's thread, which waits, with done
// guarded by mutex. It must outlive the stream, which holds a bare pointer to it as the callback's
// instance.
struct PlayedHeaders {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = 0;

    static void callback(WaveStream*, std::uint32_t message, void* instance, WaveHeader*) {
        if (message != kWomDone) return;
        auto* self = static_cast<PlayedHeaders*>(instance);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->done;
        self->changed.notify_all();
    }
};

// Opens the output with the format, plays the bytes to their end and closes.
void playThrough(WaveOutput& output, std::uint32_t rate, std::uint16_t bits, std::uint16_t channels,
                 std::vector<std::uint8_t> bytes) {
    WaveFormat format;
    format.formatTag = kWaveFormatPcm;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.bitsPerSample = bits;
    format.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    PlayedHeaders played;
    WaveStream* stream = nullptr;
    ASSERT_EQ(output.open(&stream, kWaveMapper, format, &PlayedHeaders::callback, &played), kWaveNoError);
    // The stream queues a pointer to this header, and the header points into bytes, so both must
    // stay alive until the done message has come.
    WaveHeader header;
    header.data = reinterpret_cast<char*>(bytes.data());
    header.bufferLength = static_cast<std::uint32_t>(bytes.size());
    ASSERT_EQ(stream->prepareHeader(&header), kWaveNoError);
    ASSERT_EQ(stream->write(&header), kWaveNoError);
    {
        std::unique_lock<std::mutex> lock(played.mutex);
        // A generous bound only so that a broken output fails instead of hanging.
        ASSERT_TRUE(
            played.changed.wait_for(lock, std::chrono::seconds(20), [&] { return played.done == 1; }));
    }
    // While the header is still queued this call and close would both return 33, hence the wait
    // above. Closing is what puts the file in place.
    ASSERT_EQ(stream->unprepareHeader(&header), kWaveNoError);
    ASSERT_EQ(output.close(stream), kWaveNoError);
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian number from its highest byte down: 40 1F gives 0x1F, then 0x1F << 8 | 0x40
// = 0x1F40, which is 8000.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

struct RiffFile {
    std::uint32_t rate = 0, channels = 0, bits = 0, byteRate = 0, align = 0;
    std::vector<std::uint8_t> data;
};

// Checks the layout of a plain 44-byte-header PCM file as it reads it.
RiffFile readRiff(const std::string& path) {
    const std::vector<std::uint8_t> b = fileBytes(path);
    RiffFile f;
    EXPECT_GE(b.size(), 44u) << path;
    if (b.size() < 44) return f;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes and the data size all 44: with 2000 bytes of
    // samples the file has 2044 bytes, this field holds 2036 and the one at offset 40 holds 2000.
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(b, 16, 4), 16u);
    EXPECT_EQ(le(b, 20, 2), 1u);
    f.channels = le(b, 22, 2);
    f.rate = le(b, 24, 4);
    f.byteRate = le(b, 28, 4);
    f.align = le(b, 32, 2);
    f.bits = le(b, 34, 2);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le(b, 40, 4), b.size() - 44);
    f.data.assign(b.begin() + 44, b.end());
    return f;
}

// Returns the first line soxi prints for one property, without its line end. If nothing is printed
// the result is empty, which fails the caller's comparison with a number.
std::string soxi(const std::string& flag, const std::string& path) {
    const std::string command = "soxi " + flag + " '" + path + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string text = got ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::vector<std::uint8_t> ramp(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // As 13 is odd, 256 successive values differ before the pattern repeats, so bytes shifted by a
    // few places show up in a comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return bytes;
}

TEST(RecordingWaveOutput, EachFormatGoesToAFileOfItsOwn) {
    ASSERT_EQ(std::system("command -v soxi >/dev/null 2>&1"), 0) << "soxi (package sox) is not installed";
    const testing::ScratchFolder dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.path() + "/talk.wav";
    RecordingWaveOutput output(path);

    const std::vector<std::uint8_t> first = ramp(1600);
    const std::vector<std::uint8_t> again = ramp(400);
    const std::vector<std::uint8_t> stereo = ramp(3200);
    // Widening to 16 bits takes off 128 and multiplies by 256: 0x00 becomes -32768 (bytes 00 80),
    // 0xFF becomes 32512 (00 7F) and 0x40 becomes -16384 (00 C0).
    const std::vector<std::uint8_t> eightBit = {0x00, 0x80, 0xFF, 0x40};
    playThrough(output, 8000, 16, 1, first);
    // The same format again continues the first file.
    playThrough(output, 8000, 16, 1, again);
    playThrough(output, 16000, 16, 2, stereo);
    playThrough(output, 8000, 8, 1, eightBit);
    // An ASSERT that fails inside playThrough leaves only that helper, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;

    struct Expected {
        std::string file;
        std::uint32_t rate, channels;
        std::vector<std::uint8_t> data;
    };
    std::vector<std::uint8_t> both = first;
    both.insert(both.end(), again.begin(), again.end());
    const Expected files[] = {
        {path, 8000, 1, both},
        {dir.path() + "/talk-2.wav", 16000, 2, stereo},
        // 8-bit samples are unsigned: 0x80 is silence.
        {dir.path() + "/talk-3.wav", 8000, 1, {0x00, 0x80, 0x00, 0x00, 0x00, 0x7F, 0x00, 0xC0}},
    };
    // The output still exists at this point, so the files must have been completed when the
    // streams closed, not by its destructor.
    for (const Expected& e : files) {
        SCOPED_TRACE(e.file);
        const RiffFile f = readRiff(e.file);
        EXPECT_EQ(f.rate, e.rate);
        EXPECT_EQ(f.channels, e.channels);
        EXPECT_EQ(f.bits, 16u);
        EXPECT_EQ(f.align, e.channels * 2);
        EXPECT_EQ(f.byteRate, e.rate * e.channels * 2);
        EXPECT_EQ(f.data, e.data);
        EXPECT_EQ(soxi("-r", e.file), std::to_string(e.rate));
        EXPECT_EQ(soxi("-c", e.file), std::to_string(e.channels));
        EXPECT_EQ(soxi("-s", e.file), std::to_string(e.data.size() / 2 / e.channels));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST(RecordingWaveOutput, FinishWritesWhatHasPlayedWhileAStreamIsOpen) {
    const testing::ScratchFolder dir;
    ASSERT_FALSE(dir.path().empty());
    // No extension: the further files still end in .wav.
    RecordingWaveOutput output(dir.path() + "/talk");
    EXPECT_EQ(output.fileFor(1), dir.path() + "/talk");
    EXPECT_EQ(output.fileFor(2), dir.path() + "/talk-2.wav");
    playThrough(output, 8000, 16, 1, ramp(160));
    // playThrough has already closed its stream, so this writes once more and must leave the same
    // 160 bytes of samples.
    output.finish();
    EXPECT_EQ(readRiff(dir.path() + "/talk").data, ramp(160));
}

TEST(RecordingWaveOutput, TheSelectionRecordsOnlyWhenAFileIsNamed) {
    WaveOutput* sdl = chooseWaveOutput(nullptr);
    EXPECT_EQ(chooseWaveOutput(""), sdl);
    EXPECT_EQ(dynamic_cast<RecordingWaveOutput*>(sdl), nullptr);
    const testing::ScratchFolder dir;
    WaveOutput* recording = chooseWaveOutput((dir.path() + "/x.wav").c_str());
    EXPECT_NE(dynamic_cast<RecordingWaveOutput*>(recording), nullptr);
    EXPECT_EQ(recording->deviceCount(), 1u);
}

TEST(RecordingWaveOutputDeathTest, TheProgramsOutputRecordsWhenTheVariableNamesAFile) {
    // The output is chosen once per process: a fresh start of the test
    // program, which inherits the variable, makes the choice.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testing::ScratchFolder dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.path() + "/program.wav";
    // The child runs this line too, but finds the inherited variable and keeps it. Setting it
    // again would send the recording to the child's folder, where the parent does not look.
    if (!std::getenv("ORVALIS_AUDIO_RECORD")) setenv("ORVALIS_AUDIO_RECORD", path.c_str(), 1);
    // Exit code 3 tells a wrong choice of output from success. std::exit does not unwind the
    // stack, so the child's dir is never destroyed and its folder, which must be empty for remove,
    // is deleted by hand.
    EXPECT_EXIT(
        {
            WaveOutput* output = waveOutput();
            if (dynamic_cast<RecordingWaveOutput*>(output) == nullptr) _exit(3);
            playThrough(*output, 8000, 16, 1, ramp(320));
            // The child's own scratch folder; the file goes to the parent's.
            std::filesystem::remove(dir.path());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("ORVALIS_AUDIO_RECORD");
    EXPECT_EQ(readRiff(path).data, ramp(320));
}

}  // namespace
}  // namespace platform
