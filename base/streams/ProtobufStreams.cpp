#include "base/streams/ProtobufStreams.h"

#include <google/protobuf/io/coded_stream.h>

#include <climits>

#include "base/collections/ByteBuffer.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreamAdapters.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/String.h"

namespace os::protobuf {

namespace {

int blockSizeOrDefault(int blockSize) { return blockSize > 0 ? blockSize : kAdapterBlockSize; }

}  // namespace

OsInputStreamAdapter::OsInputStreamAdapter(os::InputStream& stream, int blockSize)
    : reader_(stream), adaptor_(&reader_, blockSizeOrDefault(blockSize)) {}

int OsInputStreamAdapter::Reader::Read(void* buffer, int size) {
    try {
        return int(stream_->read(buffer, std::uint32_t(size)));
    } catch (const os::IOException&) {
        return -1;
    }
}

OsOutputStreamAdapter::OsOutputStreamAdapter(os::OutputStream& stream, int blockSize)
    : writer_(stream), adaptor_(&writer_, blockSizeOrDefault(blockSize)) {}

bool OsOutputStreamAdapter::Writer::Write(const void* buffer, int size) {
    try {
        os::OutputStream::writeAll(*stream_, buffer, std::uint32_t(size));
        return true;
    } catch (const os::IOException&) {
        return false;
    }
}

namespace {

// Merges the whole input and requires every required field.  The input
// must end where the message does: a stray end-group tag stops the read
// early and fails the parse.
bool parseCoded(Message& message, google::protobuf::io::CodedInputStream& input) {
    input.SetTotalBytesLimit(kTotalBytesLimit);
    input.SetRecursionLimit(kRecursionLimit);
    message.Clear();
    if (!message.MergePartialFromCodedStream(&input) || !input.ConsumedEntireMessage()) return false;
    if (message.IsInitialized()) return true;
    os::String text(u"Can't parse message of type \"");
    text.append(message.GetTypeName());
    text.append(os::String(u"\" because it is missing required fields: "));
    text.append(message.InitializationErrorString());
    log(LogLevel::Error, "google/protobuf/message_lite.cc", 133, text);
    return false;
}

}  // namespace

bool parseFromData(Message& message, const void* data, std::size_t size) {
    if (size > std::size_t(INT_MAX)) return false;
    google::protobuf::io::CodedInputStream input(static_cast<const std::uint8_t*>(data), int(size));
    return parseCoded(message, input);
}

bool parseFromBuffer(Message& message, const os::ByteBuffer& buffer) {
    return parseFromData(message, buffer.data(), buffer.size());
}

bool appendToBuffer(const Message& message, os::ByteBuffer& buffer) {
    const int n = message.ByteSize();
    const std::uint32_t old = buffer.size();
    // Checked as two steps: INT_MAX - old alone would wrap for a buffer past
    // 2 GiB and let the sum overflow the buffer's 32-bit size.
    if (n < 0 || old > std::uint32_t(INT_MAX) || std::uint32_t(n) > std::uint32_t(INT_MAX) - old)
        return false;
    if (!buffer.resize(old + std::uint32_t(n))) return false;
    std::uint8_t* start = buffer.data() + old;
    const std::uint8_t* end = message.SerializeWithCachedSizesToArray(start);
    const std::ptrdiff_t produced = end - start;
    if (produced != n) {
        // What the run time itself reports when the sizes disagree.
        os::String text(
            u"Byte size calculation and serialization were inconsistent.  This may indicate a bug "
            u"in protocol buffers or it may be caused by concurrent modification of ");
        text.append(message.GetTypeName());
        text.append(os::String(u"."));
        log(LogLevel::Fatal, "google/protobuf/message_lite.cc", 408, text);
    }
    return true;
}

bool serializeToBuffer(const Message& message, os::ByteBuffer& buffer) {
    buffer.release();
    return appendToBuffer(message, buffer);
}

bool parseFromStream(Message& message, os::InputStream& stream) {
    bool parsed;
    {
        OsInputStreamAdapter adapter(stream, -1);
        google::protobuf::io::CodedInputStream input(&adapter);
        parsed = parseCoded(message, input);
    }
    return parsed && stream.atEnd();
}

bool serializeToStream(const Message& message, os::OutputStream& stream) {
    OsOutputStreamAdapter adapter(stream, -1);
    bool written;
    {
        google::protobuf::io::CodedOutputStream coded(&adapter);
        message.ByteSize();
        message.SerializeWithCachedSizes(&coded);
        coded.Trim();
        written = !coded.HadError();
    }
    // The bytes still in the adapter's buffer go out here; a failure of this
    // last write would otherwise pass unnoticed and leave a cut message.
    return adapter.Flush() && written;
}

}  // namespace os::protobuf
