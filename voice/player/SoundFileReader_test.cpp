/*
 * Checks the sound reader by two routes: a NullDevicePlayer plays a file and reports whether it
 * played, its format, the bytes sent and the number of writes, while durationOf measures a file
 * without a device. The files are built in memory, by the fixtures or by hand from string
 * literals, and some broken ones are good files with a few bytes changed or the end cut off. WAV
 * sound must come out byte for byte; Speex is lossy, so its tests compare sizes, loudness or one
 * decoded result with another.
 */
#include "voice/player/SoundFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/streams/MemoryStreams.h"
#include "voice/testing/NullDevicePlayer.h"
#include "voice/testing/SoundFixtures.h"

namespace voice {
namespace {

using testing::Bytes;

// The size is passed in because the literals hold zero bytes, where a length taken from the text
// would stop: "RIFF\4\0\0\0WAVE" is 12 bytes, but its text ends after 5.
Bytes bytesOf(const char* text, std::size_t size) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(text),
                 reinterpret_cast<const std::uint8_t*>(text) + size);
}

std::int32_t durationOf(const Bytes& file) {
    os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
    return measureSound(stream);
}

// Gives the same bytes for the same length, so a test can call it again for the expected value.
// The bytes run 1, 8, 15 and so on and repeat only after 256, so a shift by a few bytes shows in a
// comparison.
Bytes pcmRamp(std::size_t bytes) {
    Bytes pcm(bytes);
    for (std::size_t i = 0; i < bytes; ++i) pcm[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return pcm;
}

// --- Recognising the format ---------------------------------------------------------

TEST(SoundFileReaderDetect, ShortAndForeignFilesAreNotPlayed) {
    struct Case {
        const char* name;
        Bytes file;
        bool ogg;
        bool wav;
    };
    // Recognising a format and accepting the file are separate results: five bytes of OggS set
    // isOgg and a bare 12-byte RIFF WAVE sets isWav, yet detect is false for both because no
    // usable header follows.
    const Case cases[] = {
        {"four bytes of OggS", bytesOf("OggS", 4), false, false},
        {"five bytes of OggS", bytesOf("OggS\0", 5), true, false},
        {"RIFF WAVE without chunks", bytesOf("RIFF\4\0\0\0WAVE", 12), false, true},
        {"RIFF WAVE cut to 11 bytes", bytesOf("RIFF\4\0\0\0WAV", 11), false, false},
        {"RIFX", bytesOf("RIFX\4\0\0\0WAVEfmt ", 16), false, false},
        {"RIFF AVI", bytesOf("RIFF\4\0\0\0AVI fmt ", 16), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the reader, which does not own it, so that it is destroyed after the
        // reader.
        os::CMemoryInputStream stream(c.file.data(), static_cast<std::uint32_t>(c.file.size()));
        SoundFileReader reader(stream);
        EXPECT_FALSE(reader.detect());
        EXPECT_EQ(reader.isOgg(), c.ogg);
        EXPECT_EQ(reader.isWav(), c.wav);
        EXPECT_EQ(durationOf(c.file), -1);
        testing::NullDevicePlayer device;
        const testing::PlayedSound result = device.play(c.file);
        EXPECT_FALSE(result.played);
        EXPECT_EQ(result.writes, 0u);
    }
}

// --- WAV ----------------------------------------------------------------------------

TEST(SoundFileReaderWav, EveryChunkLayoutPlaysItsSamples) {
    struct Case {
        const char* name;
        testing::WavShape shape;
    };
    testing::WavShape fmt40;
    fmt40.fmtSize = 40;
    testing::WavShape extra;
    extra.extraChunk = true;
    // RIFF chunks start at even offsets, so a chunk of odd size is followed by a pad byte its size
    // does not count. A reader that did not skip it would look for the data chunk one byte early.
    testing::WavShape odd;
    odd.oddChunk = true;
    testing::WavShape everything;
    everything.fmtSize = 18;
    // With a chunk after data, the samples must end where the data size says and not at the end of
    // the file; otherwise the trailing chunk would be played as sound.
    everything.extraChunk = everything.oddChunk = everything.trailingChunk = true;
    testing::WavShape stereo8;
    stereo8.rate = 11025;
    stereo8.channels = 2;
    stereo8.bits = 8;
    const Case cases[] = {
        {"fmt of 16 bytes", {}},
        {"fmt of 40 bytes", fmt40},
        {"a LIST chunk before data", extra},
        {"an odd chunk and its pad byte", odd},
        {"fmt of 18, both chunks and one after data", everything},
        {"8-bit stereo", stereo8},
    };
    const Bytes pcm = pcmRamp(10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::NullDevicePlayer device;
        const testing::PlayedSound result = device.play(testing::makeWav(pcm, c.shape));
        EXPECT_TRUE(result.played);
        EXPECT_EQ(result.bytes, pcm);
        EXPECT_EQ(result.format.samplesPerSec, c.shape.rate);
        EXPECT_EQ(result.format.bitsPerSample, c.shape.bits);
        EXPECT_EQ(result.format.channels, c.shape.channels);
        // 4096-byte blocks: 4096, 4096 and the 1808 left.
        EXPECT_EQ(result.writes, 3u);
    }
}

TEST(SoundFileReaderWav, DataIsCutToWhatTheFileHolds) {
    // A data chunk that claims more than the file has plays what is there.
    Bytes file = testing::makeWav(pcmRamp(5000));
    // With a 16-byte fmt chunk the data size stands at 12 + 24 + 4 = 40, low byte first. 5000 is
    // 0x1388, so overwriting the two low bytes makes it 0xFFFF: 65535 bytes claimed, 5000 there.
    file[40] = 0xFF;
    file[41] = 0xFF;  // data size 0x....FFFF
    testing::NullDevicePlayer device;
    const testing::PlayedSound result = device.play(file);
    EXPECT_TRUE(result.played);
    EXPECT_EQ(result.bytes, pcmRamp(5000));
}

TEST(SoundFileReaderWav, BrokenHeadersAreNotPlayed) {
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes noFmt = bytesOf("RIFF\0\0\0\0WAVEdata\4\0\0\0abcd", 24);
    Bytes emptyData = testing::makeWav({});
    // The size is 0xFFFFFFF0. Added to the position after the chunk header, 20, it would wrap to 4
    // in 32 bits and seem to lie inside the file, so the check has to hold without that overflow.
    Bytes chunkPastEnd = bytesOf("RIFF\0\0\0\0WAVELIST\xF0\xFF\xFF\xFF", 20);
    // The fmt chunk claims 0x40, 64 bytes, and only 4 follow its header.
    Bytes fmtPastEnd = bytesOf("RIFF\0\0\0\0WAVEfmt \x40\0\0\0\1\0\1\0", 24);
    Bytes cutInChunkHeader = bytesOf("RIFF\0\0\0\0WAVEfmt", 15);
    const Case cases[] = {
        {"data before any fmt", noFmt},
        {"an empty data chunk", emptyData},
        {"a chunk running past the end", chunkPastEnd},
        {"fmt running past the end", fmtPastEnd},
        {"a cut chunk header", cutInChunkHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::NullDevicePlayer device;
        EXPECT_FALSE(device.play(c.file).played);
        // The header has to be refused before the device is opened, not at the first write.
        EXPECT_EQ(device.output().openCount(), 0u);
    }
}

TEST(SoundFileReaderWav, DurationIsTheFileSizeOverTheByteRate) {
    testing::WavShape shape;
    shape.rate = 8000;  // 16000 bytes a second
    const Bytes file = testing::makeWav(pcmRamp(16000), shape);
    // The whole file counts, headers included: 16000 bytes of sound and 44 of headers give 16044 *
    // 1000 / 16000 = 1002 ms, not 1000.
    EXPECT_EQ(durationOf(file), static_cast<std::int32_t>(file.size() * 1000 / 16000));

    testing::WavShape odd = shape;
    // The byte rate is taken from the header as it stands, not worked out from the sample rate, so
    // 3 bytes a second gives 5348000 ms.
    odd.avgBytesPerSecond = 3;
    const Bytes slow = testing::makeWav(pcmRamp(16000), odd);
    EXPECT_EQ(durationOf(slow), static_cast<std::int32_t>(slow.size() * 1000 / 3));

    testing::WavShape zero = shape;
    // A byte rate of 0 would be a division by zero; the reader answers -1 instead.
    zero.zeroAvgBytesPerSecond = true;
    EXPECT_EQ(durationOf(testing::makeWav(pcmRamp(100), zero)), -1);
}

TEST(SoundFileReaderWav, StopEndsPlayingWithinOneBlock) {
    testing::NullDevicePlayer device;
    // The file is 50 blocks long and the 2 asks for the stop after two, so running on to the end
    // could not pass for stopping.
    const testing::PlayedSound result = device.play(testing::makeWav(pcmRamp(4096 * 50)), 2);
    EXPECT_TRUE(result.played);
    // Two blocks were with the device when stop came; the reader may have
    // been waiting for the third, which it fills, and goes no further.
    EXPECT_GE(result.writes, 2u);
    EXPECT_LE(result.writes, 3u);
    // What was sent is whole blocks only, with no partly filled one after the stop.
    EXPECT_EQ(result.bytes.size(), result.writes * 4096u);
}

TEST(SoundFileReaderWav, TheDeviceIsReopenedOnlyForAnotherFormat) {
    // One player serves all the plays, since the count of openings only means something while the
    // same device is kept.
    testing::NullDevicePlayer device;
    const Bytes first = testing::makeWav(pcmRamp(100));
    device.play(first);
    device.play(first);
    EXPECT_EQ(device.output().openCount(), 1u);
    testing::WavShape other;
    other.rate = 16000;
    device.play(testing::makeWav(pcmRamp(100), other));
    EXPECT_EQ(device.output().openCount(), 2u);
    EXPECT_EQ(device.output().lastFormat().samplesPerSec, 16000u);
}

// --- Ogg Speex ----------------------------------------------------------------------

struct SpeexCase {
    const char* name;
    testing::SpeexShape shape;
};

TEST(SoundFileReaderSpeex, EveryModeDecodesEveryFrame) {
    testing::SpeexShape nb;
    testing::SpeexShape wb;
    wb.mode = 1;
    testing::SpeexShape uwb;
    uwb.mode = 2;
    uwb.framesPerPacket = 3;
    testing::SpeexShape stereo;
    stereo.channels = 2;
    stereo.framesPerPacket = 2;
    const SpeexCase cases[] = {
        {"narrowband mono", nb},
        {"wideband mono", wb},
        {"ultra-wideband, three frames a packet", uwb},
        {"narrowband stereo", stereo},
    };
    for (const SpeexCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each mode doubles the rate: 8000, 16000 and 32000 for modes 0, 1 and 2.
        const std::uint32_t rate = 8000u << c.shape.mode;
        const testing::SpeexFile file =
            testing::makeSpeex(testing::tone(rate / 2, rate, c.shape.channels), c.shape);
        testing::NullDevicePlayer device;
        const testing::PlayedSound result = device.play(file.bytes);
        EXPECT_TRUE(result.played);
        EXPECT_EQ(result.format.samplesPerSec, rate);
        EXPECT_EQ(result.format.bitsPerSample, 16u);
        EXPECT_EQ(result.format.channels, static_cast<std::uint16_t>(c.shape.channels));
        // Two bytes a sample: a narrowband frame of 160 samples is 320 bytes in mono and 640 in
        // stereo. The total below is counted from packets, not from the tone, because its length
        // need not fill the last packet: 16000 ultra-wideband samples are 25 frames of 640, which
        // do not divide into packets of three.
        const std::size_t frameBytes = static_cast<std::size_t>(file.frameSize) * c.shape.channels * 2;
        EXPECT_EQ(result.bytes.size(), frameBytes * file.packets * c.shape.framesPerPacket);

        // Speech, not silence; and a stereo file keeps its balance.
        const std::vector<std::int16_t> samples = testing::toSamples(result.bytes);
        double left = 0;
        double right = 0;
        // Stereo samples are interleaved, so odd indexes are the right channel; in mono everything
        // is added to left.
        for (std::size_t i = 0; i < samples.size(); ++i)
            (c.shape.channels == 2 && i % 2 ? right : left) += std::abs(static_cast<double>(samples[i]));
        EXPECT_GT(left / samples.size(), 500.0);
        if (c.shape.channels == 2) {
            EXPECT_GT(left, right * 1.5);
        }

        // Unlike WAV, the duration comes from the frames and not from the file size: 25 frames of
        // 160 samples at 8000 make 500 ms. The product is taken in 64 bits before it is divided.
        EXPECT_EQ(durationOf(file.bytes),
                  static_cast<std::int32_t>(static_cast<std::int64_t>(file.packets) *
                                            c.shape.framesPerPacket * file.frameSize * 1000 / rate));
    }
}

TEST(SoundFileReaderSpeex, ANarrowbandMonoBlockHolds104Frames) {
    // 110 frames: one block of 33,280 bytes, then the 6 frames left.
    const testing::SpeexFile file = testing::makeSpeex(testing::tone(160 * 110, 8000));
    testing::NullDevicePlayer device;
    const testing::PlayedSound result = device.play(file.bytes);
    EXPECT_EQ(result.writes, 2u);
    EXPECT_EQ(result.bytes.size(), 110u * 320);
}

TEST(SoundFileReaderSpeex, AudioStartsAfterTheExtraHeaders) {
    const std::vector<std::int16_t> samples = testing::tone(8000, 8000);
    testing::SpeexShape plain;
    testing::SpeexShape extra;
    extra.extraHeaders = 1;
    testing::SpeexShape two;
    two.extraHeaders = 2;
    testing::NullDevicePlayer device;
    const Bytes reference = device.play(testing::makeSpeex(samples, plain).bytes).bytes;
    // Without this, two empty results would compare equal and the test would pass with nothing
    // decoded.
    ASSERT_FALSE(reference.empty());
    for (const testing::SpeexShape& shape : {extra, two}) {
        SCOPED_TRACE(shape.extraHeaders);
        testing::NullDevicePlayer other;
        const testing::SpeexFile file = testing::makeSpeex(samples, shape);
        EXPECT_EQ(other.play(file.bytes).bytes, reference);
        // 8000 samples at 8000 a second; an extra header counted as sound would make it longer.
        EXPECT_EQ(durationOf(file.bytes), 1000);
    }
}

TEST(SoundFileReaderSpeex, ACorruptFrameEndsOnlyItsPacket) {
    testing::SpeexShape shape;
    shape.framesPerPacket = 2;
    shape.truncatedPacket = 3;
    const testing::SpeexFile file = testing::makeSpeex(testing::tone(160 * 2 * 20, 8000), shape);
    testing::NullDevicePlayer device;
    const testing::PlayedSound result = device.play(file.bytes);
    EXPECT_TRUE(result.played);
    // Both frames of the damaged packet are missing, and the packets after it still play: of 20
    // packets, 19 * 640 = 12160 bytes remain.
    EXPECT_EQ(result.bytes.size(), 320u * 2 * (file.packets - 1));
}

TEST(SoundFileReaderSpeex, StopEndsPlayingWithinOneFrame) {
    // Six full blocks of 104 frames, so there is plenty left to play when the stop comes after the
    // second.
    const testing::SpeexFile file = testing::makeSpeex(testing::tone(160 * 104 * 6, 8000));
    testing::NullDevicePlayer device;
    const testing::PlayedSound result = device.play(file.bytes, 2);
    EXPECT_TRUE(result.played);
    // At most the one frame the reader was waiting to decode follows the
    // two blocks that were with the device.
    const std::size_t played = result.bytes.size();
    EXPECT_TRUE(played == 2u * 33280 || played == 2u * 33280 + 320) << played;
}

TEST(SoundFileReaderSpeex, BrokenHeadersAreNotPlayed) {
    const std::vector<std::int16_t> samples = testing::tone(1600, 8000);
    testing::SpeexShape zeroRate;
    zeroRate.zeroRate = true;
    // The header packet is the body of the first page, from byte 28.
    Bytes notSpeex = testing::makeSpeex(samples).bytes;
    // Offset 5 is the first of the three spaces, so the padding of the magic has to match too, not
    // just the letters.
    testing::patchFirstPage(notSpeex, 5, 'X');  // "Speex   "
    Bytes badMode = testing::makeSpeex(samples).bytes;
    testing::patchFirstPage(badMode, 40, 7);  // the mode word
    Bytes manyFrames = testing::makeSpeex(samples).bytes;
    testing::patchFirstPage(manyFrames, 64, 0xFF);  // frames per packet
    Bytes noComment = testing::makeSpeex(samples).bytes;
    // 28 bytes of page header and the 80-byte Speex header; the file ends exactly where the page
    // with the comment packet would begin.
    noComment.resize(28 + 80);  // the first page only
    // The header promises an extra header packet that is not there.
    Bytes noExtra = testing::makeSpeex({}, {}).bytes;
    testing::patchFirstPage(noExtra, 68, 1);
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"a rate of 0", testing::makeSpeex(samples, zeroRate).bytes},
        {"no Speex magic", notSpeex},
        {"mode 7", badMode},
        {"255 frames a packet", manyFrames},
        {"no comment packet", noComment},
        {"a missing extra header", noExtra},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Measuring has to refuse these files as well, so it cannot skip the header checks that
        // playing makes.
        EXPECT_EQ(durationOf(c.file), -1);
        testing::NullDevicePlayer device;
        EXPECT_FALSE(device.play(c.file).played);
        EXPECT_EQ(device.output().openCount(), 0u);
    }
}

}  // namespace
}  // namespace voice
