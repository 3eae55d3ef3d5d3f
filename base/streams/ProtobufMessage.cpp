#include "base/streams/ProtobufMessage.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/text/String.h"
#include "base/text/Utf.h"

namespace os::protobuf {

namespace io = google::protobuf::io;

namespace {

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "INFO";
    case LogLevel::Warning:
        return "WARNING";
    case LogLevel::Error:
        return "ERROR";
    case LogLevel::Fatal:
        break;
    }
    return "FATAL";
}

// The file name the run time's own checks are reported under.
constexpr const char* kRuntimeSource = "google/protobuf/wire_format_lite.cc";

struct ShutdownList {
    std::mutex mutex;
    std::vector<void (*)()> functions;
    bool registered = false;
};

ShutdownList& shutdownList() {
    // Never destroyed: the exit handler that reads it may run after the
    // static destructors of this file.
    static ShutdownList* list = new ShutdownList;
    return *list;
}

os::String* emptyText = nullptr;
os::ByteBuffer* emptyBytes = nullptr;

void freeSharedEmpties() {
    delete emptyText;
    emptyText = nullptr;
    delete emptyBytes;
    emptyBytes = nullptr;
}

// The shutdown list, then the shared empty values, which messages of the
// list may still point at while they go.
void runAtExit() {
    std::vector<void (*)()> functions;
    {
        ShutdownList& list = shutdownList();
        std::lock_guard<std::mutex> lock(list.mutex);
        functions.swap(list.functions);
    }
    for (void (*function)() : functions) function();
    freeSharedEmpties();
}

void registerExitHandler(ShutdownList& list) {
    if (list.registered) return;
    list.registered = true;
    std::atexit(runAtExit);
}

// The UTF-8 length of a text, or -1 when it ends in an unpaired high
// surrogate, which the lenient conversion cannot write.  A text without
// surrogates is counted by a loop without branches; one with them unit by
// unit.
std::int64_t utf8Length(const os::String& text) {
    const char16_t* s = text.c_str();
    const std::uint32_t n = text.length();
    std::uint32_t extra = 0;
    std::uint32_t surrogates = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t c = s[i];
        extra += std::uint32_t(c >= 0x80) + std::uint32_t(c >= 0x800);
        surrogates |= std::uint32_t((c & 0xF800) == 0xD800);
    }
    if (surrogates == 0) return std::int64_t(n) + extra;
    std::int64_t bytes = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == n) return -1;
            if (s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                bytes += 4;
                ++i;
            } else {
                bytes += 3;
            }
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// Writes the UTF-8 form of [src, end) at dst, which has room for it, and
// returns its end.  Units outside the surrogates are encoded here; from the
// first surrogate on, the lenient conversion writes the rest.
char* encodeUtf8(const char16_t* src, const char16_t* end, char* dst, char* dstEnd) {
    unsigned char* d = reinterpret_cast<unsigned char*>(dst);
    while (src < end) {
        // Four ASCII units at a time.
        while (end - src >= 4) {
            std::uint64_t units;
            __builtin_memcpy(&units, src, sizeof units);
            if (units & 0xFF80FF80FF80FF80u) break;
            d[0] = static_cast<unsigned char>(units);
            d[1] = static_cast<unsigned char>(units >> 16);
            d[2] = static_cast<unsigned char>(units >> 32);
            d[3] = static_cast<unsigned char>(units >> 48);
            d += 4;
            src += 4;
        }
        if (src == end) break;
        const std::uint32_t c = *src;
        if (c < 0x80) {
            *d++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            d[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            d[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            d += 2;
        } else if ((c & 0xF800) != 0xD800) {
            d[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            d[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            d[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            d += 3;
        } else {
            char* rest = reinterpret_cast<char*>(d);
            utf16ToUtf8(src, end, rest, dstEnd, true);
            return rest;
        }
        ++src;
    }
    return reinterpret_cast<char*>(d);
}

void reportUnconvertibleText() {
    log(LogLevel::Fatal, kRuntimeSource, 386, os::String(u"CHECK failed: cUTFLen <= kint32max: "));
}

}  // namespace

void log(LogLevel level, const char* file, int line, const os::String& message) {
    // One write per line, so that lines of two threads do not interleave.
    const std::string prefix =
        std::string("[libprotobuf ") + levelName(level) + " " + file + ":" + std::to_string(line) + "] ";
    std::string text = prefix;
    text.reserve(prefix.size() + message.length() * 3 + 1);
    const char16_t* src = message.c_str();
    const char16_t* end = src + message.length();
    while (src < end) {
        char chunk[256];
        char* dst = chunk;
        const int result = utf16ToUtf8(src, end, dst, chunk + sizeof chunk, true);
        text.append(chunk, std::size_t(dst - chunk));
        // A trailing high surrogate goes out as its own three bytes, as
        // the wide-text output of the platform writes it.
        if (result == UtfTruncated && src + 1 == end) {
            const char16_t c = *src++;
            text.push_back(char(0xE0 | (c >> 12)));
            text.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(char(0x80 | (c & 0x3F)));
        } else if (result != UtfOk && result != UtfTargetFull) {
            break;
        }
    }
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

Message::~Message() = default;

os::String Message::InitializationErrorString() const {
    return os::String(u"(cannot determine missing fields for lite message)");
}

std::uint8_t* Message::SerializeWithCachedSizesToArray(std::uint8_t* target) const {
    const int size = GetCachedSize();
    io::ArrayOutputStream array(target, size);
    bool failed;
    {
        io::CodedOutputStream coded(&array);
        SerializeWithCachedSizes(&coded);
        coded.Trim();
        failed = coded.HadError();
    }
    if (failed)
        log(LogLevel::Fatal, "google/protobuf/message_lite.cc", 67,
            os::String(u"CHECK failed: !coded_out.HadError(): "));
    return target + size;
}

void verifyVersion(int madeFor, int oldestAccepted, const char* file) {
    if (kInterfaceVersion >= oldestAccepted && madeFor >= kInterfaceVersion) return;
    const std::string text = std::string("This program requires version ") + std::to_string(oldestAccepted) +
                             " of the Protocol Buffer runtime library, but the installed version is " +
                             std::to_string(kInterfaceVersion) + ".  (Version verification failed in \"" +
                             file + "\".)";
    log(LogLevel::Fatal, "google/protobuf/stubs/common.cc", 83,
        os::String(std::u16string(text.begin(), text.end()).c_str()));
}

void onShutdown(void (*function)()) {
    ShutdownList& list = shutdownList();
    std::lock_guard<std::mutex> lock(list.mutex);
    registerExitHandler(list);
    list.functions.push_back(function);
}

os::String* sharedEmptyText() {
    // Made during registration, before other threads exist.
    if (!emptyText) {
        emptyText = new os::String;
        registerExitHandler(shutdownList());
    }
    return emptyText;
}

os::ByteBuffer* sharedEmptyBytes() {
    if (!emptyBytes) {
        emptyBytes = new os::ByteBuffer;
        registerExitHandler(shutdownList());
    }
    return emptyBytes;
}

void reportSelfMerge(const char* file, int line) {
    log(LogLevel::Fatal, file, line, os::String(u"CHECK failed: (&from) != (this): "));
}

namespace wire {

int textSize(const os::String& text) {
    const std::int64_t bytes = utf8Length(text);
    if (bytes < 0 || bytes > 0x7FFFFFFF) {
        reportUnconvertibleText();
        return 1;
    }
    return varintSize(static_cast<std::uint32_t>(bytes)) + static_cast<int>(bytes);
}

void writeText(io::CodedOutputStream* output, int number, const os::String& text) {
    output->WriteTag(makeTag(number, kLengthDelimited));
    const std::int64_t bytes = utf8Length(text);
    if (bytes < 0 || bytes > 0x7FFFFFFF) {
        reportUnconvertibleText();
        output->WriteVarint32(0);
        return;
    }
    const int size = static_cast<int>(bytes);
    output->WriteVarint32(static_cast<std::uint32_t>(size));
    if (size == 0) return;
    const char16_t* src = text.c_str();
    const char16_t* end = src + text.length();
    std::uint8_t* direct = output->GetDirectBufferForNBytesAndAdvance(size);
    if (direct) {
        char* dst = reinterpret_cast<char*>(direct);
        encodeUtf8(src, end, dst, dst + size);
        return;
    }
    while (src < end) {
        char chunk[1024];
        char* dst = chunk;
        utf16ToUtf8(src, end, dst, chunk + sizeof chunk, true);
        output->WriteRaw(chunk, static_cast<int>(dst - chunk));
        if (dst == chunk) break;
    }
}

std::uint8_t* writeTextToArray(int number, const os::String& text, std::uint8_t* target) {
    target = Coded::WriteTagToArray(makeTag(number, kLengthDelimited), target);
    const char16_t* src = text.c_str();
    const std::uint32_t n = text.length();
    // Only a trailing high surrogate makes a text unconvertible.
    if (n != 0 && src[n - 1] >= 0xD800 && src[n - 1] <= 0xDBFF) {
        reportUnconvertibleText();
        *target = 0;
        return target + 1;
    }
    if (n > 0x7FFFFFFF / 3) {
        const std::int64_t bytes = utf8Length(text);
        if (bytes > 0x7FFFFFFF) {
            reportUnconvertibleText();
            *target = 0;
            return target + 1;
        }
        target = Coded::WriteVarint32ToArray(static_cast<std::uint32_t>(bytes), target);
        char* dst = reinterpret_cast<char*>(target);
        return reinterpret_cast<std::uint8_t*>(encodeUtf8(src, src + n, dst, dst + bytes));
    }
    // Encoded first behind the fewest bytes its length can take, then moved
    // down when the length took more: the text is not counted a second time
    // after ByteSize, and nothing lands past where the true bytes end.
    const int low = varintSize(n);
    char* dst = reinterpret_cast<char*>(target + low);
    const char* end = encodeUtf8(src, src + n, dst, dst + 3 * std::size_t(n));
    const std::uint32_t bytes = static_cast<std::uint32_t>(end - dst);
    const int size = varintSize(bytes);
    if (size > low) std::memmove(target + size, dst, bytes);
    Coded::WriteVarint32ToArray(bytes, target);
    return target + size + bytes;
}

namespace {

// Decodes [src, end) at dst, which has room for a unit per byte; false on
// ill-formed or cut input.  The one-, two- and three-byte sequences outside
// the surrogates are decoded here; anything else, and all that follows it,
// goes to the strict conversion, which rejects what it must.
bool decodeUtf8(const char* src, const char* end, char16_t*& dst, char16_t* dstEnd) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* e = reinterpret_cast<const unsigned char*>(end);
    char16_t* d = dst;
    while (s < e) {
        const std::uint32_t lead = s[0];
        if (lead < 0x80) {
            *d++ = static_cast<char16_t>(lead);
            ++s;
            continue;
        }
        if (lead >= 0xC2 && lead < 0xE0 && e - s >= 2 && (s[1] & 0xC0) == 0x80) {
            *d++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
            continue;
        }
        if (lead >= 0xE0 && lead < 0xF0 && e - s >= 3 && (s[2] & 0xC0) == 0x80) {
            const std::uint32_t second = s[1];
            const bool allowed = lead == 0xE0   ? (second >= 0xA0 && second <= 0xBF)
                                 : lead == 0xED ? (second >= 0x80 && second <= 0x9F)
                                                : (second & 0xC0) == 0x80;
            if (allowed) {
                *d++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((second & 0x3F) << 6) | (s[2] & 0x3F));
                s += 3;
                continue;
            }
        }
        const char* rest = reinterpret_cast<const char*>(s);
        const int result = utf8ToUtf16(rest, end, d, dstEnd, true);
        dst = d;
        return result == UtfOk;
    }
    dst = d;
    return true;
}

// Converts UTF-8 bytes into text, up to the first zero byte; ill-formed or
// cut input gives the empty text.
void assignUtf8(os::String* text, const char* bytes, int size) {
    if (size == 0) {
        text->setLength(0);
        return;
    }
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(size));
    const char* const end = zero ? static_cast<const char*>(zero) : bytes + size;
    // The ASCII run at the start, eight bytes at a time first.
    const char* run = bytes;
    while (end - run >= 8) {
        std::uint64_t word;
        __builtin_memcpy(&word, run, sizeof word);
        if (word & 0x8080808080808080u) break;
        run += 8;
    }
    while (run < end && static_cast<signed char>(*run) >= 0) ++run;
    const std::ptrdiff_t ascii = run - bytes;
    const std::ptrdiff_t count = end - bytes;
    if (count == 0) {
        text->setLength(0);
        return;
    }
    // Converted into the text's own storage: no unit is longer than its
    // bytes.  Its old units need no copy when it must grow.
    text->setLength(0);
    text->reserve(static_cast<std::uint32_t>(count));
    text->setLength(static_cast<std::uint32_t>(count));
    char16_t* const start = text->charAt(0);
    char16_t* dst = start;
    for (std::ptrdiff_t i = 0; i < ascii; ++i) *dst++ = static_cast<unsigned char>(bytes[i]);
    if (!decodeUtf8(bytes + ascii, end, dst, start + count)) {
        text->setLength(0);
        return;
    }
    text->setLength(static_cast<std::uint32_t>(dst - start));
}

}  // namespace

bool readLength(io::CodedInputStream* input, int* length) {
    if (!input->ReadVarintSizeAsInt(length)) return false;
    return *length <= input->BytesUntilTotalBytesLimit() &&
           (input->BytesUntilLimit() < 0 || *length <= input->BytesUntilLimit());
}

bool readText(io::CodedInputStream* input, os::String* text) {
    int size;
    if (!readLength(input, &size)) return false;
    const void* data;
    int available;
    input->GetDirectBufferPointerInline(&data, &available);
    if (available >= size) {
        assignUtf8(text, static_cast<const char*>(data), size);
        input->Skip(size);
        return true;
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    if (!input->ReadRaw(bytes.data(), size)) return false;
    assignUtf8(text, bytes.data(), size);
    return true;
}

int bytesSize(const os::ByteBuffer& bytes) {
    return varintSize(bytes.size()) + static_cast<int>(bytes.size());
}

void writeBytes(io::CodedOutputStream* output, int number, const os::ByteBuffer& bytes) {
    output->WriteTag(makeTag(number, kLengthDelimited));
    output->WriteVarint32(bytes.size());
    // An empty buffer may hold no storage at all, which the copy must not see.
    if (bytes.size() != 0) output->WriteRaw(bytes.data(), static_cast<int>(bytes.size()));
}

bool readBytes(io::CodedInputStream* input, os::ByteBuffer* bytes) {
    int size;
    // Refused before allocating for a length the input cannot hold.
    if (!readLength(input, &size)) return false;
    if (!bytes->resize(static_cast<std::uint32_t>(size))) return false;
    return size == 0 || input->ReadRaw(bytes->data(), size);
}

std::uint8_t* writeBytesToArray(int number, const os::ByteBuffer& bytes, std::uint8_t* target) {
    target = Coded::WriteTagToArray(makeTag(number, kLengthDelimited), target);
    target = Coded::WriteVarint32ToArray(bytes.size(), target);
    if (bytes.size() != 0) __builtin_memcpy(target, bytes.data(), bytes.size());
    return target + bytes.size();
}

void writeMessage(io::CodedOutputStream* output, int number, const Message& message) {
    output->WriteTag(makeTag(number, kLengthDelimited));
    output->WriteVarint32(static_cast<std::uint32_t>(message.GetCachedSize()));
    message.SerializeWithCachedSizes(output);
}

bool readMessage(io::CodedInputStream* input, Message* message) {
    int length;
    if (!readLength(input, &length)) return false;
    const std::pair<io::CodedInputStream::Limit, int> entered =
        input->IncrementRecursionDepthAndPushLimit(length);
    if (entered.second < 0 || !message->MergePartialFromCodedStream(input)) return false;
    // The end of a stream ends the read as the limit would: only reaching
    // the limit shows the message whole.
    if (input->BytesUntilLimit() != 0) return false;
    return input->DecrementRecursionDepthAndPopLimit(entered.first);
}

bool skipField(io::CodedInputStream* input, std::uint32_t tag) {
    return google::protobuf::internal::WireFormatLite::SkipField(input, tag);
}

}  // namespace wire

}  // namespace os::protobuf
