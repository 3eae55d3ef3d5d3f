// Sound files made in the test: WAV files in the shapes the player meets
// (short and long "fmt " chunks, chunks it must step over) and Ogg Speex
// files encoded with the Speex library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voice::testing {

using Bytes = std::vector<std::uint8_t>;

struct WavShape {
    std::uint32_t rate = 8000;
    std::uint16_t channels = 1;
    std::uint16_t bits = 16;
    // 16, 18 or 40 bytes; the bytes after the first 16 are an extension.
    std::uint32_t fmtSize = 16;
    // A "LIST" chunk between "fmt " and "data".
    bool extraChunk = false;
    // A chunk of odd size (with its pad byte) between "fmt " and "data".
    bool oddChunk = false;
    // A chunk after "data", which is never read.
    bool trailingChunk = false;
    // The average byte rate written; 0 computes it.
    std::uint32_t avgBytesPerSecond = 0;
    bool zeroAvgBytesPerSecond = false;
};

Bytes makeWav(const Bytes& pcm, const WavShape& shape = {});

struct SpeexShape {
    // 0 narrowband (8 kHz), 1 wideband (16 kHz), 2 ultra-wideband (32 kHz).
    int mode = 0;
    int channels = 1;
    int framesPerPacket = 1;
    // Header packets after the comment packet.
    int extraHeaders = 0;
    int quality = 8;
    // A packet index (from 0, audio packets only) cut to its first byte, so
    // that its first frame fails; -1 for none.
    int truncatedPacket = -1;
    // A header whose rate is 0.
    bool zeroRate = false;
};

struct SpeexFile {
    Bytes bytes;
    int frameSize = 0;  // samples per channel in one frame
    int packets = 0;    // audio packets
    int rate = 0;
};

// samples: interleaved 16-bit; padded with silence to whole packets.
SpeexFile makeSpeex(const std::vector<std::int16_t>& samples, const SpeexShape& shape = {});

// Sets one byte of the first Ogg page's body (the Speex header packet) and
// seals the page again with its checksum.
void patchFirstPage(Bytes& file, std::size_t offset, std::uint8_t value);

// A tone of count frames (one sample per channel each), with a different
// pitch on each channel.
std::vector<std::int16_t> tone(std::uint32_t count, std::uint32_t rate, int channels = 1);

// Little-endian 16-bit samples.
Bytes toBytes(const std::vector<std::int16_t>& samples);
std::vector<std::int16_t> toSamples(const Bytes& bytes);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

}  // namespace voice::testing
