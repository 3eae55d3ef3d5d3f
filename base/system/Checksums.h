// The program's own checksums and digests: CRC-32 (data file trailers, cache
// and index checks), MD5 (request signing, download checks), SHA-1 (hashes of
// downloaded files, with progress and cancellation) and Base64.
//
// They follow their standards exactly and are separate from the digests of
// the TLS library, so the base library needs no cryptography dependency.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

class Event;
class InputStream;
class OutputStream;

// --- CRC-32 --------------------------------------------------------------------
// The CRC-32 of zlib, IEEE 802.3 and PNG: reflected polynomial 0xEDB88320,
// initial value 0xFFFFFFFF, final complement.

class Crc32 {
public:
    Crc32() = default;

    void init() { value_ = 0xFFFFFFFFu; }
    void updateByte(std::uint8_t byte) { value_ = table()[(value_ ^ byte) & 0xFF] ^ (value_ >> 8); }
    // The four bytes of the word, lowest first (the order they lie in a
    // little-endian file).
    void update(std::uint32_t word);
    // Same result as updateByte over each byte in turn.
    void updateBytes(const void* data, std::size_t length);
    // Complements the running value in place and returns it: the CRC of
    // everything fed since init.
    std::uint32_t final() {
        value_ = ~value_;
        return value_;
    }

    // The running (not yet complemented) register.
    std::uint32_t value() const { return value_; }

    // The 256 words of the byte-wise table.
    static const std::uint32_t* table();

private:
    std::uint32_t value_ = 0xFFFFFFFFu;
};

// One-shot CRC-32; 0 for length 0.
std::uint32_t crc32(const void* data, std::size_t length);

// Continues a running (not complemented) CRC register over more bytes.
std::uint32_t crc32Update(std::uint32_t reg, const void* data, std::size_t length);

// --- MD5 (RFC 1321) ------------------------------------------------------------

struct Md5Context {
    std::uint32_t state[4];
    std::uint32_t count[2];  // bit count, low word first
    std::uint8_t buffer[64];

    void init();
    void update(const void* data, std::size_t length);
    // Pads, writes the digest and clears the whole context to zero.
    void final(std::uint8_t digest[16]);
    // Hashes one 64-byte block into the state.
    void transform(const std::uint8_t block[64]);
};

void md5Digest(const void* data, std::size_t length, std::uint8_t digest[16]);
// The digest of the stream's bytes from its position to its size.  Read
// failures propagate as the stream's exceptions; a stream that ends early
// gives the digest of what it held.
void md5Stream(InputStream& stream, std::uint8_t digest[16]);

// --- SHA-1 (FIPS 180-1) --------------------------------------------------------

struct Sha1Context {
    std::uint32_t state[5];
    std::uint32_t count[2];  // bit count, low word first
    std::uint8_t buffer[64];
    std::uint32_t fill;  // bytes waiting in buffer

    void init();
    void update(const void* data, std::size_t length);
    // Pads and writes the five state words big-endian.
    void final(std::uint8_t digest[20]);
    // Hashes one 64-byte block (words read big-endian) into the state.
    void transform(const std::uint8_t block[64]);
};

// What sha1StreamRange tells while it works.
class DigestProgress {
public:
    virtual ~DigestProgress();
    // Before the first read.
    virtual void begin() = 0;
    // After each block: the bytes just hashed (0 for an empty range).
    virtual void advance(std::uint32_t bytes) = 0;
    // The stop event was found set; nothing else follows.
    virtual void cancelled() = 0;
    // After the digest was written.
    virtual void end() = 0;
};

// The digest of the bytes [start, end) of the stream, read in blocks of 4096
// bytes.  After every block the stop event (if any) is tested without
// waiting; when it is set, progress->cancelled() is called and the result is
// false.  Read failures propagate as the stream's exceptions.
bool sha1StreamRange(InputStream& stream, std::int64_t start, std::int64_t end, std::uint8_t digest[20],
                     Event* stop, DigestProgress* progress);

// --- Base64 (RFC 4648, standard alphabet) -----------------------------------------

// The 64 characters of the standard alphabet.
extern const char kBase64Alphabet[65];

// Decoding table marks.
inline constexpr std::uint8_t kBase64Padding = 126;
inline constexpr std::uint8_t kBase64Skip = 127;
inline constexpr std::uint8_t kBase64Invalid = 255;

// An alphabet and its 256-entry decoding table.
struct Base64Codec {
    const char* alphabet;
    const std::uint8_t* table;

    // The standard alphabet: "=" is padding; TAB, LF, VT, CR and space are
    // skipped; every other byte is invalid.
    static const Base64Codec& standard();
};

// Writes 4 * ceil(length / 3) characters and a terminating 0 into out, which
// must have room for them, and returns the number of characters.  No line
// breaks.
std::uint32_t base64Encode(const void* data, std::uint32_t length, char16_t* out);
std::uint32_t base64EncodeWith(const void* data, std::uint32_t length, char16_t* out, const char* alphabet);

// What the decoding loop reads from: readByte gives 255 at the end, which the
// decoding table marks invalid, so the end of input ends decoding.
class Base64ByteSource {
public:
    virtual ~Base64ByteSource();
    virtual std::uint8_t readByte() = 0;
    virtual bool atEnd() = 0;
};

// Bytes of an input stream.
class Base64StreamSource : public Base64ByteSource {
public:
    explicit Base64StreamSource(InputStream& stream) : stream_(&stream) {}
    std::uint8_t readByte() override;
    bool atEnd() override;

private:
    InputStream* stream_;
};

// The units of a wide text; a unit above 0x7F reads as an invalid byte.  A
// null text has length 0.
class Base64TextSource : public Base64ByteSource {
public:
    Base64TextSource(const char16_t* text, std::uint32_t length)
        : text_(text), length_(text ? length : 0), position_(0) {}
    std::uint8_t readByte() override;
    bool atEnd() override { return position_ >= length_; }

private:
    const char16_t* text_;
    std::uint32_t length_;
    std::uint32_t position_;
};

// Decodes groups of four characters until the source ends, a character
// outside the alphabet (white space aside) comes, or a group ends with "=";
// an incomplete last group is dropped.  Returns the number of bytes written
// (the output's tell after minus before).
std::uint32_t base64Decode(const Base64Codec& codec, Base64ByteSource& source, OutputStream& output);

// Decodes the Base64 text of the input stream into the output stream.
std::uint32_t base64DecodeToStream(InputStream& input, OutputStream& output);

}  // namespace os
