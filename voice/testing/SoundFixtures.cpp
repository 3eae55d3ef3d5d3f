/*
 * Builds sound files in memory as byte vectors, changes a byte in them and moves them to and from
 * disk. The WAV path appends little-endian fields and chunks to a body and puts the RIFF header in
 * front once the size is known. The Speex path runs samples through an encoder into packets, feeds
 * those to an Ogg stream and copies the finished pages out, so packets must go in with the headers
 * first and their numbers rising. No state outlives a call, and failures the code checks for are
 * thrown as std::runtime_error.
 */
#include "voice/testing/SoundFixtures.h"

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace voice::testing {

namespace {

void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first, so 0x11223344 comes out as 44 33 22 11.
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Copies exactly four characters and no terminator; id must have at least four.
void putId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

// The page libogg hands out points into the stream's own memory, so its bytes are copied before
// the next call. With flush, packets still waiting are forced out; without it, libogg decides when
// a page is full enough.
void appendPages(ogg_stream_state& stream, Bytes& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// libogg copies the packet's bytes on the way in, so the caller may free or reuse data as soon as
// this returns.
void submit(ogg_stream_state& stream, unsigned char* data, long bytes, std::int64_t number,
            std::int64_t granule, bool first, bool last) {
    ogg_packet packet;
    packet.packet = data;
    packet.bytes = bytes;
    packet.b_o_s = first ? 1 : 0;
    packet.e_o_s = last ? 1 : 0;
    packet.granulepos = granule;
    packet.packetno = number;
    if (ogg_stream_packetin(&stream, &packet) != 0) throw std::runtime_error("ogg_stream_packetin failed");
}

}  // namespace

Bytes makeWav(const Bytes& pcm, const WavShape& shape) {
    Bytes body;
    putId(body, "WAVE");
    putId(body, "fmt ");
    put32(body, shape.fmtSize);
    // Bits are rounded up to whole bytes: 16-bit stereo gives 2 * 2 = 4, and 12-bit mono gives 2.
    const std::uint32_t align = shape.channels * ((shape.bits + 7u) / 8u);
    put16(body, 1);
    put16(body, shape.channels);
    put32(body, shape.rate);
    // The zero flag wins over an explicit rate, and the computed value comes last: 8000 Hz at 2
    // bytes a frame gives 16000.
    put32(body, shape.zeroAvgBytesPerSecond ? 0
                : shape.avgBytesPerSecond   ? shape.avgBytesPerSecond
                                            : shape.rate * align);
    put16(body, align);
    put16(body, shape.bits);
    if (shape.fmtSize > 16) {
        // The extension starts with its own length, which leaves out these two bytes: a size of 40
        // writes 22 and then 22 filler bytes, a size of 18 writes 0 and no filler.
        put16(body, shape.fmtSize - 18);
        // 0x7F is far from the test's samples: format bytes read as samples
        // would show.
        for (std::uint32_t i = 18; i < shape.fmtSize; ++i) body.push_back(0x7F);
    }
    if (shape.extraChunk) {
        putId(body, "LIST");
        put32(body, 6);
        for (char c : std::string("INFOab")) body.push_back(static_cast<std::uint8_t>(c));
    }
    if (shape.oddChunk) {
        putId(body, "junk");
        // The size leaves out the pad, so a reader that steps over 3 bytes instead of 4 lands on
        // the last 0x7F.
        put32(body, 3);
        body.insert(body.end(), {0x7F, 0x7F, 0x7F, 0x7F});
    }
    putId(body, "data");
    put32(body, static_cast<std::uint32_t>(pcm.size()));
    body.insert(body.end(), pcm.begin(), pcm.end());
    if (pcm.size() & 1) body.push_back(0);
    if (shape.trailingChunk) {
        putId(body, "note");
        put32(body, 4);
        body.insert(body.end(), {0x7F, 0x7F, 0x7F, 0x7F});
    }
    Bytes out;
    putId(out, "RIFF");
    // The RIFF size counts from "WAVE" on, without the 8 bytes of the id and the size itself.
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

SpeexFile makeSpeex(const std::vector<std::int16_t>& samples, const SpeexShape& shape) {
    const SpeexMode* mode = speex_lib_get_mode(shape.mode);
    void* encoder = speex_encoder_init(mode);
    int quality = shape.quality;
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
    int frameSize = 0;
    speex_encoder_ctl(encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
    int lookahead = 0;
    speex_encoder_ctl(encoder, SPEEX_GET_LOOKAHEAD, &lookahead);
    const int rate = 8000 << shape.mode;

    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5EED);
    SpeexFile file;
    file.frameSize = frameSize;
    file.rate = rate;

    SpeexHeader header;
    speex_init_header(&header, rate, shape.channels, mode);
    // Set after speex_init_header, which fills the whole struct and would overwrite them.
    header.frames_per_packet = shape.framesPerPacket;
    header.extra_headers = shape.extraHeaders;
    if (shape.zeroRate) header.rate = 0;
    int headerBytes = 0;
    char* headerPacket = speex_header_to_packet(&header, &headerBytes);
    submit(stream, reinterpret_cast<unsigned char*>(headerPacket), headerBytes, 0, 0, true, false);
    speex_header_free(headerPacket);
    appendPages(stream, file.bytes, true);

    // The comment packet: vendor string and no comments.
    Bytes comment;
    const std::string vendor = "orvalis tests";
    put32(comment, static_cast<std::uint32_t>(vendor.size()));
    comment.insert(comment.end(), vendor.begin(), vendor.end());
    put32(comment, 0);
    // Each header packet ends a page of its own, which gives it granule
    // position 0 (a packet that does not end its page has none).
    submit(stream, comment.data(), static_cast<long>(comment.size()), 1, 0, false, false);
    appendPages(stream, file.bytes, true);
    // The header and comment packets were 0 and 1. Extra headers take the next numbers, so with
    // two of them audio starts at 4.
    std::int64_t number = 2;
    for (int i = 0; i < shape.extraHeaders; ++i) {
        unsigned char extra[16];
        std::memset(extra, 0x55, sizeof extra);
        submit(stream, extra, sizeof extra, number++, 0, false, false);
        appendPages(stream, file.bytes, true);
    }

    const std::size_t perPacket =
        static_cast<std::size_t>(frameSize) * shape.framesPerPacket * shape.channels;
    // Rounds up: 700 mono samples at 320 per packet make (700 + 319) / 320 = 3 packets, the last
    // one padded. Empty input makes none.
    const std::size_t packets = (samples.size() + perPacket - 1) / perPacket;
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<std::int16_t> frame(static_cast<std::size_t>(frameSize) * shape.channels);
    std::vector<char> coded(4096);
    for (std::size_t p = 0; p < packets; ++p) {
        speex_bits_reset(&bits);
        for (int f = 0; f < shape.framesPerPacket; ++f) {
            const std::size_t start = p * perPacket + static_cast<std::size_t>(f) * frame.size();
            for (std::size_t i = 0; i < frame.size(); ++i)
                frame[i] = start + i < samples.size() ? samples[start + i] : 0;
            // Must come before the encode call: it writes the stereo balance into the bits and
            // mixes the frame down to mono in place, which is what speex_encode_int then reads.
            if (shape.channels == 2) speex_encode_stereo_int(frame.data(), frameSize, &bits);
            speex_encode_int(encoder, frame.data(), &bits);
        }
        // Tells the decoder that no further frame follows, so the leftover bits of the last byte
        // are not taken for one.
        speex_bits_insert_terminator(&bits);
        int bytes = speex_bits_write(&bits, coded.data(), static_cast<int>(coded.size()));
        // Compared as int, so that the default of -1 matches no packet.
        if (static_cast<int>(p) == shape.truncatedPacket) bytes = 1;
        // Samples per channel up to the end of this packet, less the encoder's delay: the second
        // packet of one 160-sample frame gets 320 - lookahead. Silence added as padding is counted
        // too.
        const std::int64_t granule =
            static_cast<std::int64_t>(p + 1) * frameSize * shape.framesPerPacket - lookahead;
        submit(stream, reinterpret_cast<unsigned char*>(coded.data()), bytes, number++, granule, false,
               p + 1 == packets);
        appendPages(stream, file.bytes, false);
    }
    appendPages(stream, file.bytes, true);
    file.packets = static_cast<int>(packets);
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    ogg_stream_clear(&stream);
    return file;
}

void patchFirstPage(Bytes& file, std::size_t offset, std::uint8_t value) {
    if (file.size() < 27 || std::memcmp(file.data(), "OggS", 4) != 0)
        throw std::runtime_error("not an Ogg page");
    // Byte 26 holds the number of segments; their lengths follow one byte each and add up to the
    // body length. One segment of 80 makes a 28-byte header, so offset 0 is byte 28 of the file.
    const std::size_t segments = file[26];
    const std::size_t headerLength = 27 + segments;
    std::size_t bodyLength = 0;
    for (std::size_t i = 0; i < segments; ++i) bodyLength += file[27 + i];
    if (offset >= bodyLength || file.size() < headerLength + bodyLength)
        throw std::runtime_error("offset outside the first page");
    file[headerLength + offset] = value;
    ogg_page page;
    page.header = file.data();
    page.header_len = static_cast<long>(headerLength);
    page.body = file.data() + headerLength;
    page.body_len = static_cast<long>(bodyLength);
    // The page points into file itself, so the new checksum is written in place. With the old one,
    // libogg would reject the page and a test would never reach the patched field.
    ogg_page_checksum_set(&page);
}

std::vector<std::int16_t> tone(std::uint32_t count, std::uint32_t rate, int channels) {
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(count) * channels);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double pitch = 440.0 * (c + 1);
            const double t = static_cast<double>(i) / rate;
            // Louder on the left, so that the balance of a stereo file shows.
            const double level = c == 0 ? 9000.0 : 3000.0;
            out.push_back(static_cast<std::int16_t>(level * std::sin(2 * M_PI * pitch * t)));
        }
    }
    return out;
}

Bytes toBytes(const std::vector<std::int16_t>& samples) {
    Bytes out;
    out.reserve(samples.size() * 2);
    // Going through uint16_t keeps the bit pattern of negative samples: -2 becomes FE FF.
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

std::vector<std::int16_t> toSamples(const Bytes& bytes) {
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows up here as well, since writing to an unopened stream leaves it in a
    // failed state.
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Stream buffer iterators take each byte as it is, whitespace included; an empty file gives an
    // empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace voice::testing
