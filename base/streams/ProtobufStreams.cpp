#include "base/streams/ProtobufStreams.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message_lite.h>
#include <google/protobuf/stubs/logging.h>

#include <climits>

#include "base/collections/ByteBuffer.h"
#include "base/streams/ProtobufStreamAdapters.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"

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

bool parseFromBuffer(google::protobuf::MessageLite& message, const os::ByteBuffer& buffer) {
    if (buffer.size() > std::uint32_t(INT_MAX)) return false;
    return message.ParseFromArray(buffer.data(), int(buffer.size()));
}

bool appendToBuffer(const google::protobuf::MessageLite& message, os::ByteBuffer& buffer) {
    const std::size_t n = message.ByteSizeLong();
    const std::uint32_t old = buffer.size();
    // Checked as two steps: INT_MAX - old alone would wrap for a buffer past
    // 2 GiB and let the sum overflow the buffer's 32-bit size.
    if (old > std::uint32_t(INT_MAX) || n > std::uint32_t(INT_MAX) - old) return false;
    if (!buffer.resize(old + std::uint32_t(n))) return false;
    std::uint8_t* start = buffer.data() + old;
    const std::uint8_t* end = message.SerializeWithCachedSizesToArray(start);
    const std::size_t produced = std::size_t(end - start);
    if (produced != n) {
        // What the run time itself reports when the sizes disagree.
        GOOGLE_LOG(FATAL)
            << "Byte size calculation and serialization were inconsistent.  This may indicate a bug "
               "in protocol buffers or it may be caused by concurrent modification of "
            << message.GetTypeName() << " (expected " << n << " bytes, wrote " << produced << ").";
    }
    return true;
}

bool serializeToBuffer(const google::protobuf::MessageLite& message, os::ByteBuffer& buffer) {
    buffer.release();
    return appendToBuffer(message, buffer);
}

bool parseFromStream(google::protobuf::MessageLite& message, os::InputStream& stream) {
    bool parsed;
    {
        OsInputStreamAdapter adapter(stream, -1);
        parsed = message.ParseFromZeroCopyStream(&adapter);
    }
    return parsed && stream.atEnd();
}

bool serializeToStream(const google::protobuf::MessageLite& message, os::OutputStream& stream) {
    OsOutputStreamAdapter adapter(stream, -1);
    bool written;
    {
        google::protobuf::io::CodedOutputStream coded(&adapter);
        written = message.SerializePartialToCodedStream(&coded);
    }
    // The bytes still in the adapter's buffer go out here; a failure of this
    // last write would otherwise pass unnoticed and leave a cut message.
    return adapter.Flush() && written;
}

}  // namespace os::protobuf
