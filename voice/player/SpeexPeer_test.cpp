// Ogg Speex files made by speexenc (and by our own writer where speexenc has
// no option for the shape) must decode to the PCM speexdec gives.  speexdec
// trims the encoder's look-ahead at the start and the padding of the last
// packet as the granule positions say; we play every frame, so its output
// must lie inside ours, sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/streams/MemoryStreams.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "voice/player/SoundFileReader.h"
#include "voice/testing/NullDevicePlayer.h"
#include "voice/testing/SoundFixtures.h"

namespace voice {
namespace {

using testing::Bytes;

struct PeerCase {
    const char* name;
    const char* encoderArgs;  // null: our own writer makes the file
    int mode;
    int channels;
    int framesPerPacket;
    int extraHeaders;
};

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Where needle starts in haystack, or -1.
std::ptrdiff_t findRun(const std::vector<std::int16_t>& haystack, const std::vector<std::int16_t>& needle) {
    if (needle.empty()) return -1;
    const auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    return at == haystack.end() ? -1 : at - haystack.begin();
}

class SpeexPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(SpeexPeer, DecodesAsSpeexdecDoes) {
    ASSERT_TRUE(os::testing::programInstalled("speexenc"));
    ASSERT_TRUE(os::testing::programInstalled("speexdec"));
    const PeerCase& c = GetParam();
    const os::testing::TempFolder dir("speexpeer");
    ASSERT_FALSE(dir.path().empty());
    const std::string wav = dir.path() + "/in.wav";
    const std::string spx = dir.path() + "/in.spx";
    const std::string raw = dir.path() + "/out.raw";

    const std::uint32_t rate = 8000u << c.mode;
    // 1.3 s: not a whole number of packets, so that the last one is padded.
    const std::vector<std::int16_t> samples = testing::tone(rate * 13 / 10, rate, c.channels);
    Bytes file;
    if (c.encoderArgs) {
        testing::WavShape shape;
        shape.rate = rate;
        shape.channels = static_cast<std::uint16_t>(c.channels);
        testing::writeFile(wav, testing::makeWav(testing::toBytes(samples), shape));
        ASSERT_EQ(0, run(std::string("speexenc ") + c.encoderArgs + " '" + wav + "' '" + spx + "'"));
        file = testing::readFile(spx);
    } else {
        testing::SpeexShape shape;
        shape.mode = c.mode;
        shape.channels = c.channels;
        shape.framesPerPacket = c.framesPerPacket;
        shape.extraHeaders = c.extraHeaders;
        file = testing::makeSpeex(samples, shape).bytes;
        testing::writeFile(spx, file);
    }
    ASSERT_EQ(0, run("speexdec '" + spx + "' '" + raw + "'"));
    const std::vector<std::int16_t> reference = testing::toSamples(testing::readFile(raw));
    ASSERT_GT(reference.size(), samples.size() / 2);

    testing::NullDevicePlayer player;
    const testing::PlayedSound played = player.play(file);
    ASSERT_TRUE(played.played);
    EXPECT_EQ(played.format.channels, static_cast<std::uint16_t>(c.channels));
    EXPECT_EQ(played.format.samplesPerSec, rate);
    const std::vector<std::int16_t> ours = testing::toSamples(played.bytes);

    // speexdec drops at most the look-ahead and one frame at the start, and
    // at most the padding of the last packet at the end.
    const std::ptrdiff_t frame = static_cast<std::ptrdiff_t>(160 << c.mode) * c.channels;
    const std::ptrdiff_t start = findRun(ours, reference);
    ASSERT_GE(start, 0) << "speexdec's samples are not a run of ours";
    EXPECT_LE(start, 2 * frame);
    const std::ptrdiff_t dropped = static_cast<std::ptrdiff_t>(ours.size() - reference.size()) - start;
    EXPECT_GE(dropped, 0);
    EXPECT_LE(dropped, frame * c.framesPerPacket);

    // The measured duration is that of every frame we played.
    os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
    const std::int64_t ms = static_cast<std::int64_t>(ours.size() / c.channels) * 1000 / rate;
    EXPECT_EQ(measureSound(stream), ms);
    EXPECT_NEAR(static_cast<double>(ms), static_cast<double>(reference.size() / c.channels) * 1000 / rate,
                45.0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpeexPeer,
    ::testing::Values(PeerCase{"NarrowbandMono", "-n", 0, 1, 1, 0},
                      PeerCase{"WidebandMono", "-w", 1, 1, 1, 0},
                      PeerCase{"NarrowbandStereo", "-n", 0, 2, 1, 0},
                      PeerCase{"WidebandThreeFramesAPacket", "-w --nframes 3", 1, 1, 3, 0},
                      PeerCase{"OneExtraHeader", nullptr, 0, 1, 1, 1},
                      PeerCase{"StereoExtraHeaderTwoFrames", nullptr, 0, 2, 2, 1}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace voice
