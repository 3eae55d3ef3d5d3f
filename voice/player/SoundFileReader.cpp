/*
 * Recognises a sound stream as Ogg Speex or RIFF WAVE by its first bytes, then plays it on a sound
 * device or works out its length. Playing and measuring both go through detect, which reads the
 * headers into the shared State and leaves the stream at the first sound data. WAV data is read
 * straight into device buffers; Speex packets are decoded frame by frame into a device block that
 * writePointer hands out and flush gives back. Playing clears headerRead at its end, so the next
 * play starts again from the top of the stream. Measuring a Speex file reads its packets to the
 * end, which is why measureSound uses a reader of its own.
 */
#include "voice/player/SoundFileReader.h"

#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/system/WaveOut.h"
#include "base/threads/Event.h"
#include "voice/player/OggPacketReader.h"

namespace voice {

namespace {

// The buffer size asked of the device for WAV data; the loop goes by the size getBuffer reports.
constexpr std::uint32_t kWavBlockSize = 4096;
// The format chunk up to and including its extension size field. Plain PCM files often have only
// 16 bytes; the rest of the array then stays zero.
constexpr std::uint32_t kFormatBlockSize = 18;
// The size of the fixed Speex header packet. It is checked before the eight signature bytes are
// compared, so that comparison stays inside the packet.
constexpr std::uint32_t kSpeexHeaderMinBytes = 80;
// Speex frames are grouped up to ten to a packet; a header that claims more
// (or none) is not one an encoder wrote, and would make the frame loop and
// the duration meaningless.
constexpr std::int32_t kMaxFramesPerPacket = 10;
// Rates beyond this are no speech; they would also overflow the device's
// byte rate.
constexpr std::int32_t kMaxSampleRate = 192000;

// Put together from single bytes, so neither the alignment of p nor the byte order of the machine
// matters.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before the shift: a top byte of 0x80 or more shifted by 24 would not fit a
// signed int.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Streams may give fewer bytes than asked before their end.
std::uint32_t readFully(os::InputStream& stream, void* buffer, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t got = stream.read(out + done, count - done);
        // A read of 0 bytes is taken as the end; the caller sees it as a count smaller than asked
        // for.
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Caps at 2147483647 ms, a little under 25 days, instead of wrapping to a negative length.
// Negative input passes through unchanged.
std::int32_t clampMs(std::int64_t ms) {
    return ms > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(ms);
}

// Owns a decoder. An unknown mode or a failed init leaves state null, so users must test it before
// any decoder call.
struct SpeexDecoder {
    explicit SpeexDecoder(const SpeexMode* mode) : state(mode ? speex_decoder_init(mode) : nullptr) {}
    ~SpeexDecoder() {
        if (state) speex_decoder_destroy(state);
    }
    SpeexDecoder(const SpeexDecoder&) = delete;
    SpeexDecoder& operator=(const SpeexDecoder&) = delete;
    void* state;
};

// Ties init and destroy of the bit buffer to a scope, so the early returns of playSpeex release it
// too. Copying is barred because two copies would destroy the same memory.
struct SpeexBitBuffer {
    SpeexBitBuffer() { speex_bits_init(&bits); }
    ~SpeexBitBuffer() { speex_bits_destroy(&bits); }
    SpeexBitBuffer(const SpeexBitBuffer&) = delete;
    SpeexBitBuffer& operator=(const SpeexBitBuffer&) = delete;
    SpeexBits bits;
};

}  // namespace

// Everything the methods share. The stream and the device are not owned and must outlive the
// reader; the Speex header is owned and freed here.
struct SoundFileReader::State {
    State(os::InputStream& in, os::SoundDevice* out)
        : name(in.name()), size(in.size()), stream(in), device(out) {}
    ~State() { freeHeader(); }

    void freeHeader() {
        if (header) speex_header_free(header);
        // Cleared so that close followed by the destructor does not free the header twice.
        header = nullptr;
    }

    // Moves on by count bytes; false when that would pass the end of the file.
    bool skip(std::uint64_t count) {
        const std::int64_t position = stream.tell();
        // count is compared with size first, since size - count would otherwise wrap. In a file of
        // 100 bytes a skip of 30 is allowed from position 70 but not from 71.
        if (position < 0 || count > size || static_cast<std::uint64_t>(position) > size - count) return false;
        stream.seek(static_cast<std::int64_t>(count), os::kSeekCurrent);
        return true;
    }

    // These four read the fixed offsets of a WAVE format chunk and mean something only after
    // readWavHeader has filled the array.
    std::uint16_t channels() const { return le16(format + 2); }
    std::uint32_t samplesPerSecond() const { return le32(format + 4); }
    std::uint32_t avgBytesPerSecond() const { return le32(format + 8); }
    std::uint16_t bitsPerSample() const { return le16(format + 14); }

    os::String name;
    std::uint64_t size;
    os::InputStream& stream;
    os::SoundDevice* device;
    bool isOgg = false;
    bool isWav = false;
    bool headerRead = false;
    // Buffers data beyond the packet it last gave, so the stream's own position no longer tells
    // how far the sound has been read.
    std::unique_ptr<OggPacketReader> packets;
    SpeexHeader* header = nullptr;
    std::uint8_t format[kFormatBlockSize] = {};
    std::uint32_t dataSize = 0;
    // Memory lent by the device, null when none is held. blockSize is its length and fill the
    // number of bytes already decoded into it.
    char* block = nullptr;
    std::uint32_t blockSize = 0;
    std::uint32_t fill = 0;
    std::int32_t duration = -1;
    // Set on the first call of durationMs, so a failed measurement is remembered as well as a good
    // one.
    bool measured = false;
};

SoundFileReader::SoundFileReader(os::InputStream& stream, os::SoundDevice& device)
    : state_(std::make_unique<State>(stream, &device)) {}

// Without a device the reader can only measure; play returns false at once.
SoundFileReader::SoundFileReader(os::InputStream& stream)
    : state_(std::make_unique<State>(stream, nullptr)) {}

// Defined here because State is complete only in this file, and unique_ptr needs the complete type
// to delete it.
SoundFileReader::~SoundFileReader() = default;

bool SoundFileReader::isOgg() const { return state_->isOgg; }
bool SoundFileReader::isWav() const { return state_->isWav; }
bool SoundFileReader::headerRead() const { return state_->headerRead; }

void SoundFileReader::close() {
    State& s = *state_;
    s.freeHeader();
    s.packets.reset();
    s.name = os::String();
}

// --- Recognising the format -------------------------------------------------------------

bool SoundFileReader::detect() {
    State& s = *state_;
    s.isOgg = s.isWav = false;
    if (s.size <= 4) return false;
    std::uint8_t magic[12];
    // Shorter files are read as far as they go: one of 8 bytes can still be recognised as Ogg, but
    // WAVE needs all 12.
    const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(12, s.size));
    s.stream.seek(0, os::kSeekBegin);
    if (readFully(s.stream, magic, want) != want) return false;
    if (want >= 5 && std::memcmp(magic, "OggS", 4) == 0) {
        s.isOgg = true;
        // The Ogg layer has to see the first page from its "OggS" mark on. The WAV branch does not
        // rewind, because its first chunk starts right after these 12 bytes.
        s.stream.seek(0, os::kSeekBegin);
        return readSpeexHeader();
    }
    if (want == 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0) {
        s.isWav = true;
        return readWavHeader();
    }
    return false;
}

bool SoundFileReader::readWavHeader() {
    State& s = *state_;
    // Walks from chunk to chunk and stops at "data" with the stream on the first sample, where
    // playWav expects it. Unknown chunks, and a second "fmt ", are skipped.
    while (!s.stream.atEnd()) {
        std::uint8_t chunk[8];
        if (readFully(s.stream, chunk, 8) != 8) break;
        const std::uint32_t size = le32(chunk + 4);
        // Chunks start on even offsets: an odd chunk is followed by a pad byte.
        const std::uint64_t padded = static_cast<std::uint64_t>(size) + (size & 1);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !s.headerRead) {
            s.headerRead = true;
            // A 16-byte chunk is read whole; of a 40-byte one 18 bytes are read and the other 22
            // skipped.
            const std::uint32_t take = std::min(size, kFormatBlockSize);
            if (readFully(s.stream, s.format, take) != take || !s.skip(padded - take)) break;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            s.dataSize = size;
            // The walk ends here even if no "fmt " came before, and such a file is then refused
            // below.
            break;
        } else if (!s.skip(padded)) {
            break;
        }
    }
    if (s.headerRead && s.dataSize != 0) return true;
    s.headerRead = false;
    return false;
}

bool SoundFileReader::readSpeexHeader() {
    State& s = *state_;
    // An existing packet reader means the header was already tried; the earlier outcome is
    // returned instead of parsing from the middle of the stream.
    if (s.packets) return s.headerRead;
    s.packets = std::make_unique<OggPacketReader>(s.stream);
    ogg_packet packet;
    // The header must be the very first packet of its logical stream, and the length test has to
    // come before the comparison of the signature.
    if (!s.packets->nextPacket(packet) || !packet.b_o_s || packet.packetno != 0 || packet.granulepos != 0 ||
        packet.bytes < static_cast<long>(kSpeexHeaderMinBytes) ||
        std::memcmp(packet.packet, "Speex   ", 8) != 0)
        return false;
    s.header = speex_packet_to_header(reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
    if (!s.header) return false;
    const SpeexHeader& h = *s.header;
    // The values come from the file and are later used to choose a mode, as a divisor, as a loop
    // count and to size buffers, so they are limited here once for all users.
    if (h.mode < 0 || h.mode > 2 || h.rate <= 0 || h.rate > kMaxSampleRate || h.nb_channels < 1 ||
        h.nb_channels > 2 || h.frames_per_packet < 1 || h.frames_per_packet > kMaxFramesPerPacket)
        return false;
    s.headerRead = true;

    // The second packet of a Speex stream holds the comments. It is taken out and dropped so that
    // it does not reach the decoder.
    if (!s.packets->nextPacket(packet) || packet.packetno != 1 || packet.granulepos != 0) {
        s.headerRead = false;
        return false;
    }
    // Packets 0 and 1 are the header and the comments, so extra headers end at extra_headers + 1:
    // with 2 of them, packets 2 and 3 are passed over. The sum is 64 bits wide because the field
    // may hold the largest int.
    const std::int64_t lastHeader = static_cast<std::int64_t>(h.extra_headers) + 1;
    while (packet.packetno < lastHeader) {
        if (!s.packets->nextPacket(packet)) {
            s.headerRead = false;
            return false;
        }
    }
    return true;
}

// --- Playing ------------------------------------------------------------------------

bool SoundFileReader::play(os::Event& stop) {
    State& s = *state_;
    if (!s.device) return false;
    try {
        // After a completed play headerRead is false, so playing again detects and rewinds anew.
        if (!s.headerRead && !detect()) return false;
        if (s.isWav) return playWav(stop);
        if (s.isOgg) return playSpeex(stop);
    } catch (const os::Exception&) {
        // The borrowed block is let go without being written, so no later flush hands over
        // half-decoded data.
        s.block = nullptr;
        s.blockSize = s.fill = 0;
    }
    return false;
}

bool SoundFileReader::playWav(os::Event& stop) {
    State& s = *state_;
    os::SoundDevice& device = *s.device;
    const std::uint32_t rate = s.samplesPerSecond();
    const std::uint32_t bits = s.bitsPerSample();
    const std::uint32_t channels = s.channels();
    // The device is opened again only when the format differs; sounds of one format in a row share
    // the open device. open returns 0 on success.
    if (!device.isOpenWith(rate, bits, channels)) {
        device.drain();
        if (device.open(rate, bits, channels) != 0) return false;
    }
    device.drain();
    if (!device.setBufferSize(kWavBlockSize)) return false;

    // Counted from the first sample, so chunks behind the data are not played as sound. With the
    // data at 44 and 1000 bytes long, end is 1044, and at position 1040 only 4 bytes are asked
    // for.
    const std::int64_t end = s.stream.tell() + static_cast<std::int64_t>(s.dataSize);
    for (;;) {
        if (s.stream.atEnd() || stop.isSet()) break;
        const std::int64_t position = s.stream.tell();
        if (position >= end) break;
        char* data = nullptr;
        std::uint32_t size = 0;
        if (!device.getBuffer(data, size)) break;
        const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::int64_t>(size, end - position));
        const std::uint32_t got = readFully(s.stream, data, want);
        // A file shorter than its data chunk claims ends here.
        if (got == 0) break;
        device.write(data, got);
    }
    s.packets.reset();
    // Makes the next play start with detect. The result is true even when the stop event cut the
    // sound short.
    s.headerRead = false;
    return true;
}

bool SoundFileReader::playSpeex(os::Event& stop) {
    State& s = *state_;
    os::SoundDevice& device = *s.device;
    const SpeexHeader& h = *s.header;
    const auto rate = static_cast<std::uint32_t>(h.rate);
    const auto channels = static_cast<std::uint32_t>(h.nb_channels);
    // Always 16 bits, because speex_decode_int produces 16-bit samples.
    if (!device.isOpenWith(rate, 16, channels)) {
        device.drain();
        if (device.open(rate, 16, channels) != 0) return false;
    }

    SpeexBitBuffer bits;
    const SpeexMode* mode = speex_lib_get_mode(h.mode);
    // A stream of another bitstream version cannot be decoded by this mode, so it is refused
    // before a decoder is made.
    if (!mode || mode->bitstream_version != h.mode_bitstream_version) return false;
    SpeexDecoder decoder(mode);
    if (!decoder.state) return false;

    SpeexStereoState stereo = SPEEX_STEREO_STATE_INIT;
    // The encoder sends the balance of a stereo file in band; without the
    // handler every frame would come out centred.
    SpeexCallback stereoHandler;
    stereoHandler.callback_id = SPEEX_INBAND_STEREO;
    stereoHandler.func = speex_std_stereo_request_handler;
    // The decoder keeps this pointer: stereo is updated while a frame is decoded and then used to
    // spread that frame over two channels.
    stereoHandler.data = &stereo;
    speex_decoder_ctl(decoder.state, SPEEX_SET_HANDLER, &stereoHandler);
    int frameSize = 0;
    speex_decoder_ctl(decoder.state, SPEEX_GET_FRAME_SIZE, &frameSize);
    int lookahead = 0;
    speex_decoder_ctl(decoder.state, SPEEX_GET_LOOKAHEAD, &lookahead);
    spx_int32_t samplingRate = h.rate;
    speex_decoder_ctl(decoder.state, SPEEX_SET_SAMPLING_RATE, &samplingRate);
    // Also protects the division by frameBytes below.
    if (frameSize <= 0) return false;

    // Bytes of one decoded frame: 160 samples in mono give 320, in stereo 640.
    const auto frameBytes = static_cast<std::uint32_t>(frameSize) * (channels == 2 ? 2 : 1) * 2;
    // A whole number of frames, so a block of this size fills without a remainder: 320-byte frames
    // give (51 + 1) * 320 * 2 = 33280 bytes, or 104 frames.
    const std::uint32_t blockSize = (16384 / frameBytes + 1) * frameBytes * 2;
    if (!device.setBufferSize(blockSize)) return false;
    s.block = nullptr;
    s.blockSize = s.fill = 0;

    ogg_packet packet;
    bool deviceGone = false;
    while (!deviceGone && !stop.isSet() && s.packets->nextPacket(packet)) {
        // Copies the packet into the bit buffer, so the frames below do not depend on the packet's
        // memory.
        speex_bits_read_from(&bits.bits, reinterpret_cast<char*>(packet.packet),
                             static_cast<int>(packet.bytes));
        for (std::int32_t frame = 0; frame < h.frames_per_packet && !stop.isSet(); ++frame) {
            // Room for all channels is asked for before decoding, because the frame is decoded
            // straight into the device's block.
            char* room = writePointer(frameBytes);
            if (!room) {
                deviceGone = true;
                break;
            }
            auto* samples = reinterpret_cast<spx_int16_t*>(room);
            const int result = speex_decode_int(decoder.state, &bits.bits, samples);
            // -1 is the end of the data, -2 a corrupt stream, and a negative remainder means the
            // frame read past the packet. The rest of the packet is dropped; fill has not moved,
            // so the next frame overwrites this room.
            if (result == -1 || result == -2 || speex_bits_remaining(&bits.bits) < 0) break;
            // Expands the mono frame to two channels in place, which needs the doubled frameBytes.
            if (channels == 2) speex_decode_stereo_int(samples, frameSize, &stereo);
            s.fill += frameBytes;
            if (s.fill >= s.blockSize) flush();
        }
    }
    // Sends the last, partly filled block; without it the end of the sound would be lost.
    flush();
    s.block = nullptr;
    s.blockSize = 0;
    s.packets.reset();
    s.headerRead = false;
    return true;
}

char* SoundFileReader::writePointer(std::uint32_t n) {
    State& s = *state_;
    // With no block held blockSize is 0, so this flush merely resets fill before a new block is
    // fetched.
    if (s.blockSize < s.fill + n) flush();
    if (!s.block) {
        if (!s.device || !s.device->getBuffer(s.block, s.blockSize)) {
            s.block = nullptr;
            s.blockSize = 0;
            return nullptr;
        }
        s.fill = 0;
    }
    // A block smaller than one frame cannot be filled.
    if (s.blockSize < s.fill + n) return nullptr;
    return s.block + s.fill;
}

void SoundFileReader::flush() {
    State& s = *state_;
    // An empty block is not written but stays held for the next frame.
    if (s.block && s.fill != 0) {
        s.device->write(s.block, s.fill);
        s.block = nullptr;
        s.blockSize = 0;
    }
    s.fill = 0;
}

// --- Measuring ------------------------------------------------------------------------

std::int32_t SoundFileReader::durationMs() {
    State& s = *state_;
    if (s.measured) return s.duration;
    // Set before the work starts, so that every way out below, an exception included, is final.
    s.measured = true;
    try {
        if (!s.headerRead && !detect()) return s.duration = -1;
        if (s.isWav) {
            const std::uint32_t rate = s.avgBytesPerSecond();
            if (rate == 0) return s.duration = -1;
            // Uses the size of the whole file, headers included: 88244 bytes at 88200 a second
            // give 1000 ms. The product is formed in 64 bits.
            return s.duration = clampMs(static_cast<std::int64_t>(s.size) * 1000 / rate);
        }
        if (s.isOgg && s.header && s.packets) {
            int frameSize = 0;
            {
                // The decoder is made only to learn the frame size; nothing is decoded, and the
                // braces release it before the packets are counted.
                SpeexDecoder decoder(speex_lib_get_mode(s.header->mode));
                if (!decoder.state) return s.duration = -1;
                speex_decoder_ctl(decoder.state, SPEEX_GET_FRAME_SIZE, &frameSize);
            }
            std::uint64_t frames = 0;
            ogg_packet packet;
            while (s.packets->nextPacket(packet))
                frames += static_cast<std::uint64_t>(s.header->frames_per_packet);
            // 50 packets of one 160-sample frame at 8000 Hz give 50 * 160 * 1000 / 8000 = 1000 ms.
            // The last frame counts in full even if the encoder padded it.
            const std::uint64_t ms = frames * static_cast<std::uint64_t>(frameSize) * 1000 /
                                     static_cast<std::uint64_t>(s.header->rate);
            return s.duration = clampMs(static_cast<std::int64_t>(std::min<std::uint64_t>(ms, 0x7FFFFFFFu)));
        }
    } catch (const os::Exception&) {
    }
    // Reached for an exception as well; -1 stands for an unknown length.
    return s.duration = -1;
}

// The stream is left wherever measuring ended, not at its start.
std::int32_t measureSound(os::InputStream& stream) {
    SoundFileReader reader(stream);
    return reader.durationMs();
}

}  // namespace voice
