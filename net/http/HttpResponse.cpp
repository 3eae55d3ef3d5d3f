/*
 * Turns the bytes of a connection into a status, headers and a decoded body. Control runs in a
 * fixed order: status line, header block, then a body stream built from the framing those headers
 * set, with an inflating stream on top when the content is compressed. HttpStatusInfo is shared
 * state: the body stream holds a reference to it and, for chunked bodies, calls back into it for
 * the next chunk size while reading, so it has to outlive the body. Parsing methods report failure
 * by returning false with a stored text, which the streams and the response turn into exceptions.
 */
#include "net/http/HttpResponse.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "net/socket/StreamExceptions.h"

namespace net {

namespace {

// Kept untranslated; the text goes through os::tr at the moment an error is raised.
const char16_t kResponseInvalid[] = u"Response is invalid";
const char16_t kBodyInvalid[] = u"Response body invalid";
const char16_t kBodyIncomplete[] = u"Response body is incomplete";
const char16_t kBodyTooLarge[] = u"Response body is too large";

// The stream's name() hands out a reference, so the string needs static storage; it is built on
// first use.
const os::String& responseName() {
    static const os::String name(u"HttpResponse");
    return name;
}

// Folds ASCII letters alone, independent of locale: 'A' (65) becomes 'a' (97), and other
// characters pass unchanged.
char16_t responseFold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// b must end in a zero character. The loop stops at the end of the shorter text, so the last test
// is what keeps a mere prefix from matching: "chunk" against "chunked" stops at i = 5 with b[5]
// still 'e'.
bool equalsNoCase(const os::String& a, const char16_t* b) {
    const std::uint32_t length = a.length();
    const char16_t* chars = a.c_str();
    std::uint32_t i = 0;
    for (; i < length && b[i] != 0; ++i)
        if (responseFold(chars[i]) != responseFold(b[i])) return false;
    return i == length && b[i] == 0;
}

bool isDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Gives -1 for a character that is no hex digit, which readChunkSize takes as an invalid body.
int chunkDigit(char16_t c) {
    if (isDecimalDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Characters below 33 (blanks and controls) cut from the ends.
os::String trimHeaderText(const os::String& text, bool left) {
    const char16_t* chars = text.c_str();
    std::uint32_t begin = 0;
    std::uint32_t end = text.length();
    if (left)
        while (begin < end && chars[begin] < 33) ++begin;
    while (end > begin && chars[end - 1] < 33) --end;
    return text.substr(begin, end - begin);
}

[[noreturn]] void throwNoSeek(const os::String& name) {
    throw os::IOException(os::String::format(os::tr(u"%ls is not support seeking.").c_str(), name));
}

}  // namespace

// line is assigned on success alone, so a caller's string is unchanged after false.
bool readHttpLine(os::InputStream& source, os::String& line, std::uint32_t maxLength) {
    std::u16string text;
    for (;;) {
        const std::int32_t byte = source.readByte();
        if (byte < 0) return false;
        if (byte == '\r') {
            if (source.readByte() != '\n') return false;
            line = os::String(text.data(), static_cast<std::uint32_t>(text.size()));
            return true;
        }
        // Tested after the CR check and before the append, so a line of exactly maxLength
        // characters still passes.
        if (text.size() >= maxLength) return false;
        text.push_back(static_cast<char16_t>(byte));
    }
}

// Returns false so that callers can fail and leave in one statement. The first error is kept; a
// later one does not replace it.
bool HttpStatusInfo::fail(const char16_t* text) {
    if (errorText_.isEmpty()) errorText_ = os::tr(text);
    return false;
}

// In "HTTP/1.1 200 OK" the blank is at 8, the code occupies 9 to 11 and the reason starts at 13.
// The length check asks for at least 13 characters, so an empty reason still needs the blank after
// the code. The fields are set after the checks, so a rejected line leaves them as they were.
bool HttpStatusInfo::parseStatusLine(const os::String& line) {
    const int blank = line.find(u' ');
    if (blank <= 0) return false;
    const auto versionLength = static_cast<std::uint32_t>(blank);
    if (line.length() < versionLength + 5) return false;
    const char16_t* chars = line.c_str();
    if (!isDecimalDigit(chars[versionLength + 1])) return false;
    std::int32_t code = 0;
    for (std::uint32_t i = versionLength + 1; i < versionLength + 4 && isDecimalDigit(chars[i]); ++i)
        code = code * 10 + (chars[i] - u'0');
    version_ = line.substr(0, versionLength);
    status_ = code;
    reason_ = line.substr(versionLength + 5);
    return true;
}

bool HttpStatusInfo::readStatus(os::InputStream& source) {
    for (;;) {
        os::String line;
        if (!readHttpLine(source, line, kMaxLineLength) || !parseStatusLine(line))
            return fail(kResponseInvalid);
        // The final answer comes after the interim one on the same stream. The empty line that
        // closes the interim answer has to be consumed first, or it would be parsed as a status
        // line. The next pass overwrites version, code and reason.
        if (status_ >= 100 && status_ <= 199) {
            os::String empty;
            if (!readHttpLine(source, empty, kMaxLineLength) || !empty.isEmpty())
                return fail(kResponseInvalid);
            continue;
        }
        // These answers carry no body even when a header states a length. Without this the body
        // stream would wait for bytes that do not come.
        if (status_ == 204 || status_ == 304) hasBody_ = false;
        return true;
    }
}

// Names that are not recognised are accepted and ignored; false means a line without a name before
// its colon or an unusable length.
bool HttpStatusInfo::parseHeaderLine(const os::String& line) {
    const int colon = line.find(u':');
    if (colon <= 0) return false;
    // Only the right end of the name is trimmed: "Location :" still matches, while a line starting
    // with a blank keeps it and matches none of the names below.
    const os::String name = trimHeaderText(line.substr(0, static_cast<std::uint32_t>(colon)), false);
    const os::String value = trimHeaderText(line.substr(static_cast<std::uint32_t>(colon) + 1), true);
    if (equalsNoCase(name, u"Transfer-Encoding")) {
        chunked_ = !equalsNoCase(value, u"identity");
    } else if (equalsNoCase(name, u"Content-Length")) {
        const char16_t* chars = value.c_str();
        if (value.isEmpty() || !isDecimalDigit(chars[0])) return false;
        std::uint64_t length = 0;
        for (std::uint32_t i = 0; i < value.length() && isDecimalDigit(chars[i]); ++i) {
            // A length beyond 64 bits is no length at all.
            if (__builtin_mul_overflow(length, 10u, &length) ||
                __builtin_add_overflow(length, std::uint64_t(chars[i] - u'0'), &length))
                return false;
        }
        contentLength_ = length;
        chunked_ = false;
        hasLength_ = true;
    } else if (equalsNoCase(name, u"Location")) {
        // locationFor prefers the path, so one left from an earlier Location line would hide the
        // absolute URL of this one.
        locationPath_ = os::String();
        // A value starting with "//" names a host rather than a path, so it goes to the URI parser
        // below.
        if (value.length() >= 2 && value.c_str()[0] == u'/' && value.c_str()[1] != u'/') {
            // Drops the URL an earlier Location line may have stored.
            static_cast<URI&>(*this) = URI();
            locationPath_ = value;
            hasLocation_ = true;
            return true;
        }
        try {
            static_cast<URI&>(*this) = URI(value);
        } catch (const os::InvalidURIException& e) {
            throw HTTPProtocolException(e.messageText());
        }
        hasLocation_ = true;
    } else if (equalsNoCase(name, u"Content-Encoding")) {
        if (equalsNoCase(value, u"gzip") || equalsNoCase(value, u"deflate")) compressed_ = true;
    }
    return true;
}

URI HttpStatusInfo::locationFor(const URI& base) const {
    // Copies just the URI part of this object.
    if (locationPath_.isEmpty()) return *this;
    return URI::fromBaseAndPath(base.toString(), locationPath_);
}

// The empty line is tested before the count, so a block of exactly 100 header lines passes and a
// 101st fails.
bool HttpStatusInfo::readHeaders(os::InputStream& source) {
    for (std::uint32_t count = 0;; ++count) {
        os::String line;
        if (!readHttpLine(source, line, kMaxLineLength)) return fail(kResponseInvalid);
        if (line.isEmpty()) return true;
        if (count >= kMaxHeaderLines || !parseHeaderLine(line)) return fail(kResponseInvalid);
    }
}

// For a chunked body contentLength_ holds the size of the current chunk, not of the whole body. A
// size of 0 marks the end, and the trailer is consumed in the same call.
bool HttpStatusInfo::readChunkSize(os::InputStream& source) {
    os::String line;
    // A chunk's data is followed by its own CR LF, which shows up here as an empty line before the
    // next size.
    do {
        if (!readHttpLine(source, line, kMaxLineLength)) return fail(kResponseInvalid);
    } while (line.isEmpty());
    // Whatever follows a semicolon is a chunk extension and is dropped: "1A;x" leaves "1A", which
    // gives 1 * 16 + 10 = 26.
    const int semicolon = line.find(u';');
    const os::String field = semicolon >= 0 ? line.substr(0, static_cast<std::uint32_t>(semicolon)) : line;
    // Sixteen hex digits fill 64 bits exactly, so the shift below cannot lose high bits.
    if (field.length() > 16) return fail(kBodyInvalid);
    std::uint64_t size = 0;
    for (std::uint32_t i = 0; i < field.length(); ++i) {
        const int digit = chunkDigit(field.c_str()[i]);
        if (digit < 0) return fail(kBodyInvalid);
        size = size << 4 | std::uint64_t(digit);
    }
    contentLength_ = size;
    if (size != 0) return true;
    // The trailer may not change the framing of the body it ends: a length
    // given there would make the next response's bytes part of this body.
    const bool ok = readHeaders(source);
    // HttpBodyStream::read takes this zero as the end of the body.
    contentLength_ = 0;
    chunked_ = true;
    return ok;
}

// The headers must have been read into status before this runs, because the framing is taken from
// it once, here.
HttpBodyStream::HttpBodyStream(os::InputStream& source, std::shared_ptr<void> owner, HttpStatusInfo& status,
                               std::uint64_t limit)
    : source_(source), owner_(std::move(owner)), status_(status), limit_(limit) {
    // remaining_ stays 0 and untilClose_ false, so atEnd() is true from the start.
    if (!status_.hasBody()) return;
    // The first size has to be known now; with remaining_ at 0 atEnd() would report an empty body.
    if (status_.chunked() && !status_.readChunkSize(source_))
        throw HTTPProtocolException(status_.errorText());
    remaining_ = status_.contentLength();
    untilClose_ = status_.closeDelimited();
    // A stated length can be refused before a byte of the body is read. Chunked and
    // close-delimited bodies have no total yet, so read() checks them as bytes arrive.
    if (!status_.chunked() && remaining_ > limit_) throw HTTPProtocolException(os::tr(kBodyTooLarge));
}

HttpBodyStream::~HttpBodyStream() = default;

const os::String& HttpBodyStream::name() const { return responseName(); }

// A chunked body's contentLength() is just the current chunk, so it cannot serve as the size.
std::uint64_t HttpBodyStream::size() {
    return status_.chunked() || untilClose_ ? kOpenEndedSize : status_.contentLength();
}

bool HttpBodyStream::atEnd() {
    if (closed_) return true;
    // Must come before the test of remaining_, which stays 0 for a close-delimited body.
    if (untilClose_) return source_.atEnd();
    return remaining_ == 0;
}

// Keeps reading until count bytes are there or the body ends, crossing chunk borders on the way.
// With count 10 and chunks of 6 and 8 bytes, the first pass takes 6, the next size is read, the
// second pass takes 4, and remaining_ is left at 4.
std::uint32_t HttpBodyStream::read(void* buffer, std::uint32_t count) {
    if (count == 0 || atEnd()) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t sum = 0;
    for (;;) {
        std::uint32_t want = count - sum;
        // Stops at the end of the chunk or body; bytes beyond it are a chunk size line or belong
        // to the next response.
        if (!untilClose_ && remaining_ < want) want = static_cast<std::uint32_t>(remaining_);
        const std::uint32_t got = source_.read(out + sum, want);
        // want is at least 1 here, so zero bytes means the source has ended.
        if (got == 0) {
            if (!untilClose_) throw HTTPProtocolException(os::tr(kBodyIncomplete));
            // The end of the connection is the end of this body.
            closed_ = true;
            break;
        }
        sum += got;
        total_ += got;
        if (total_ > limit_) throw HTTPProtocolException(os::tr(kBodyTooLarge));
        if (!untilClose_) {
            remaining_ -= got;
            if (remaining_ == 0) {
                // The next size is read as soon as a chunk is used up, not on the next call. So
                // atEnd() is right immediately after the last data byte, and the trailer is
                // already off the connection.
                if (status_.chunked()) {
                    if (!status_.readChunkSize(source_)) throw HTTPProtocolException(status_.errorText());
                    remaining_ = status_.contentLength();
                }
                if (remaining_ == 0) break;
            }
        }
        if (sum == count) break;
    }
    delivered_ += sum;
    return sum;
}

// A data byte comes back as 0 to 255, so 0xFF stays distinct from the -1 for the end.
std::int32_t HttpBodyStream::readByte() {
    std::uint8_t byte;
    return read(&byte, 1) == 1 ? byte : -1;
}

std::uint32_t HttpBodyStream::readUInt32() { return readHttpUInt32(*this); }

void HttpBodyStream::seek(std::int64_t, std::int32_t) { throwNoSeek(name()); }

// Lives on the heap for the life of the stream: zlib keeps a pointer into input, and compressed
// bytes left over from one read are used by the next.
struct HttpInflateStream::Inflater {
    // Zeroed because inflateInit2 reads the allocator and input fields; null allocators select
    // zlib's defaults.
    z_stream stream{};
    std::uint8_t input[4096];
    bool finished = false;
};

// Ownership passes to source_ first, so the source is released even if the set-up of zlib throws.
HttpInflateStream::HttpInflateStream(os::InputStream* source, std::uint64_t limit)
    : source_(source), inflater_(std::make_unique<Inflater>()), limit_(limit) {
    // 47: a 15-bit window and either a zlib or a gzip header.
    if (inflateInit2(&inflater_->stream, 47) != Z_OK) throw os::IOException(u"Out of memory");
}

// Frees zlib's internal state while the z_stream still exists; the members are destroyed after
// this body.
HttpInflateStream::~HttpInflateStream() { inflateEnd(&inflater_->stream); }

bool HttpInflateStream::atEnd() { return source_->atEnd() && inflater_->stream.avail_in == 0; }

// Inflates straight into the caller's buffer, refilling input when it runs dry, until the buffer
// is full, the compressed stream ends or the source gives no more. The result is the part of the
// buffer that was filled.
std::uint32_t HttpInflateStream::read(void* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    z_stream& z = inflater_->stream;
    z.next_out = static_cast<Bytef*>(buffer);
    z.avail_out = count;
    while (z.avail_out > 0 && !inflater_->finished) {
        if (z.avail_in == 0) {
            const std::uint32_t got = source_->read(inflater_->input, sizeof inflater_->input);
            if (got == 0) break;
            z.next_in = inflater_->input;
            z.avail_in = got;
        }
        const int result = inflate(&z, Z_SYNC_FLUSH);
        if (result == Z_STREAM_END) {
            inflater_->finished = true;
            break;
        }
        // inflate has both input and output space here, so a result other than Z_OK is a real
        // failure. z.msg may be null, for example when a preset dictionary is wanted, and zError
        // then supplies a text.
        if (result != Z_OK) {
            const char* message = z.msg ? z.msg : zError(result);
            std::u16string text(message, message + std::char_traits<char>::length(message));
            throw os::IOException(os::String(text.data(), static_cast<std::uint32_t>(text.size())));
        }
        if (z.total_out > limit_) throw HTTPProtocolException(os::tr(kBodyTooLarge));
    }
    return count - z.avail_out;
}

std::int32_t HttpInflateStream::readByte() {
    std::uint8_t byte;
    return read(&byte, 1) == 1 ? byte : -1;
}

std::uint32_t HttpInflateStream::readUInt32() { return readHttpUInt32(*this); }

void HttpInflateStream::seek(std::int64_t, std::int32_t) { throwNoSeek(name()); }

// Counts inflated bytes, not those taken from the wire.
std::int64_t HttpInflateStream::tell() { return static_cast<std::int64_t>(inflater_->stream.total_out); }

// The order is fixed by the protocol and by the body stream, which needs the finished header
// state. For a compressed body bodyLimit is applied to the wire bytes and again to the inflated
// ones.
HttpResponse::HttpResponse(os::InputStream& source, std::shared_ptr<void> owner, std::uint64_t bodyLimit)
    : status_(std::make_unique<HttpStatusInfo>()) {
    if (!status_->readStatus(source)) throw HTTPProtocolException(status_->errorText());
    if (!status_->readHeaders(source)) throw HTTPProtocolException(status_->errorText());
    body_ = std::make_unique<HttpBodyStream>(source, std::move(owner), *status_, bodyLimit);
    // A 204 or 304 may still name a content encoding, but there is nothing to inflate.
    if (status_->hasBody() && status_->compressed())
        body_ = std::make_unique<HttpInflateStream>(body_.release(), bodyLimit);
}

HttpResponse::~HttpResponse() {
    // The body refers to the status information.
    body_.reset();
    status_.reset();
}

os::String HttpResponse::getErrorText(const HttpResponse& response) {
    const std::int32_t status = response.status();
    if (status == 200 || status == 206) return os::String();
    if (status < 400) return os::tr(u"Bad server response");
    return response.statusInfo().reason();
}

std::uint32_t HttpResponse::readUInt32() { return readHttpUInt32(*this); }

// Loops because a stream may return fewer bytes than asked for. The bytes 01 02 00 00 give 1 + 2 *
// 256 = 513. A short stream gives 0 after its bytes have been consumed, which a caller cannot tell
// from a stored 0.
std::uint32_t readHttpUInt32(os::InputStream& stream) {
    std::uint8_t bytes[4];
    std::uint32_t got = 0;
    while (got < 4) {
        const std::uint32_t n = stream.read(bytes + got, 4 - got);
        if (n == 0) return 0;
        got += n;
    }
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

void HttpResponse::seek(std::int64_t, std::int32_t) { throwNoSeek(name()); }

// The input is gathered whole before decoding, so a sequence split between two blocks needs no
// special care. If reading fails, text is not touched.
bool readUtf8Text(os::InputStream& input, os::String& text, os::String& errorText) {
    std::string bytes;
    try {
        char block[4096];
        for (;;) {
            const std::uint32_t got = input.read(block, sizeof block);
            if (got == 0) break;
            bytes.append(block, got);
        }
    } catch (const os::IOException& e) {
        errorText = e.messageText();
        return false;
    }
    std::u16string out;
    std::size_t i = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    // char may be signed; without the cast bytes from 0x80 up could compare as negative numbers.
    const auto byteAt = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    while (i < bytes.size()) {
        const std::uint8_t lead = byteAt(i);
        std::size_t need;
        std::uint32_t value;
        // The smallest value that needs this many bytes; it exposes overlong forms. E0 80 AF
        // decodes to 0x2F, below 0x800, and becomes U+FFFD.
        std::uint32_t least;
        if (lead < 0x80) {
            need = 0, value = lead, least = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1, value = lead & 0x1Fu, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2, value = lead & 0x0Fu, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3, value = lead & 0x07u, least = 0x10000;
        } else {
            // A stray continuation byte or a lead that valid UTF-8 does not use. One byte is
            // skipped, so decoding resumes at the next.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign. For E2 82 41 the loop stops at k = 2, giving one U+FFFD, and decoding goes on with
        // the 41.
        std::size_t k = 1;
        for (; k <= need && i + k < bytes.size() && (byteAt(i + k) & 0xC0) == 0x80; ++k)
            value = value << 6 | (byteAt(i + k) & 0x3Fu);
        if (k <= need) {
            // A sequence cut short: the bytes up to the break are one error.
            out.push_back(u'\uFFFD');
            i += k;
            continue;
        }
        i += need + 1;
        if (value == 0) break;
        // Surrogate values are not characters in UTF-8, and one above 0xFFFF does not fit a single
        // char16_t; the whole sequence gives one U+FFFD.
        if (value < least || value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF))
            out.push_back(u'\uFFFD');
        else
            out.push_back(static_cast<char16_t>(value));
    }
    text = os::String(out.data(), static_cast<std::uint32_t>(out.size()));
    return true;
}

}  // namespace net
