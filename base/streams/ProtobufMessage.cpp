#include "base/streams/ProtobufMessage.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstdio>
#include <cstdlib>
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
    bool done = false;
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

void runAtExit() { shutdown(); }

void registerExitHandler(ShutdownList& list) {
    if (list.registered) return;
    list.registered = true;
    std::atexit(runAtExit);
}

// The UTF-8 length of a text, or -1 when it ends in an unpaired high
// surrogate, which the lenient conversion cannot write.
std::int64_t utf8Length(const os::String& text) {
    const char16_t* s = text.c_str();
    const std::uint32_t n = text.length();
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

void shutdown() {
    std::vector<void (*)()> functions;
    {
        ShutdownList& list = shutdownList();
        std::lock_guard<std::mutex> lock(list.mutex);
        if (list.done) return;
        list.done = true;
        functions.swap(list.functions);
    }
    for (void (*function)() : functions) function();
    freeSharedEmpties();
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

void writeInt32(io::CodedOutputStream* output, int number, std::int32_t value) {
    output->WriteTag(makeTag(number, kVarint));
    output->WriteVarint32SignExtended(value);
}

void writeUInt32(io::CodedOutputStream* output, int number, std::uint32_t value) {
    output->WriteTag(makeTag(number, kVarint));
    output->WriteVarint32(value);
}

void writeFixed32(io::CodedOutputStream* output, int number, std::uint32_t value) {
    output->WriteTag(makeTag(number, kFixed32));
    output->WriteLittleEndian32(value);
}

void writeFloat(io::CodedOutputStream* output, int number, float value) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    writeFixed32(output, number, bits);
}

void writeBool(io::CodedOutputStream* output, int number, bool value) {
    output->WriteTag(makeTag(number, kVarint));
    output->WriteVarint32(value ? 1 : 0);
}

bool readVarint(io::CodedInputStream* input, std::uint32_t* value) {
    // The low 32 bits of a varint of up to 10 bytes.
    std::uint64_t wide;
    if (!input->ReadVarint64(&wide)) return false;
    *value = static_cast<std::uint32_t>(wide);
    return true;
}

bool readFixed32(io::CodedInputStream* input, std::uint32_t* value) {
    return input->ReadLittleEndian32(value);
}

bool readFloat(io::CodedInputStream* input, float* value) {
    std::uint32_t bits;
    if (!input->ReadLittleEndian32(&bits)) return false;
    __builtin_memcpy(value, &bits, sizeof bits);
    return true;
}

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
        utf16ToUtf8(src, end, dst, dst + size, true);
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

namespace {

// Converts UTF-8 bytes into text, up to the first zero byte; ill-formed or
// cut input gives the empty text.
void assignUtf8(os::String* text, const char* bytes, int size) {
    const char* end = bytes;
    const char* limit = bytes + size;
    while (end < limit && *end != 0) ++end;
    if (end == bytes) {
        text->setLength(0);
        return;
    }
    char16_t small[256];
    std::vector<char16_t> large;
    char16_t* target = small;
    const std::ptrdiff_t count = end - bytes;
    if (count > std::ptrdiff_t(sizeof small / sizeof small[0])) {
        large.resize(std::size_t(count));
        target = large.data();
    }
    const char* src = bytes;
    char16_t* dst = target;
    const int result = utf8ToUtf16(src, end, dst, target + count, true);
    if (result != UtfOk) {
        text->setLength(0);
        return;
    }
    text->assign(target, static_cast<std::uint32_t>(dst - target));
}

}  // namespace

bool readText(io::CodedInputStream* input, os::String* text) {
    int size;
    if (!input->ReadVarintSizeAsInt(&size)) return false;
    const void* data;
    int available;
    input->GetDirectBufferPointerInline(&data, &available);
    if (available >= size) {
        assignUtf8(text, static_cast<const char*>(data), size);
        input->Skip(size);
        return true;
    }
    // Refuse before allocating for a length the input cannot hold.
    if (size > input->BytesUntilTotalBytesLimit() ||
        (input->BytesUntilLimit() >= 0 && size > input->BytesUntilLimit()))
        return false;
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
    output->WriteRaw(bytes.data(), static_cast<int>(bytes.size()));
}

bool readBytes(io::CodedInputStream* input, os::ByteBuffer* bytes) {
    int size;
    if (!input->ReadVarintSizeAsInt(&size)) return false;
    if (size > input->BytesUntilTotalBytesLimit() ||
        (input->BytesUntilLimit() >= 0 && size > input->BytesUntilLimit()))
        return false;
    if (!bytes->resize(static_cast<std::uint32_t>(size))) return false;
    return size == 0 || input->ReadRaw(bytes->data(), size);
}

void writeMessage(io::CodedOutputStream* output, int number, const Message& message) {
    output->WriteTag(makeTag(number, kLengthDelimited));
    output->WriteVarint32(static_cast<std::uint32_t>(message.GetCachedSize()));
    message.SerializeWithCachedSizes(output);
}

bool readMessage(io::CodedInputStream* input, Message* message) {
    int length;
    if (!input->ReadVarintSizeAsInt(&length)) return false;
    // The coded stream takes the end of the input, or of an enclosing limit
    // that comes first, for the end of the sub-message: a length reaching
    // past either must fail here, as it does for a text.
    if (input->BytesUntilLimit() >= 0 && length > input->BytesUntilLimit()) return false;
    const std::pair<io::CodedInputStream::Limit, int> entered =
        input->IncrementRecursionDepthAndPushLimit(length);
    if (entered.second < 0 || !message->MergePartialFromCodedStream(input)) return false;
    // A stream that ended before the length did.
    if (input->BytesUntilLimit() != 0) return false;
    return input->DecrementRecursionDepthAndPopLimit(entered.first);
}

bool skipField(io::CodedInputStream* input, std::uint32_t tag) {
    return google::protobuf::internal::WireFormatLite::SkipField(input, tag);
}

}  // namespace wire

}  // namespace os::protobuf
