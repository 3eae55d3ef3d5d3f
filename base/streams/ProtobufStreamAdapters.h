// An os:: stream presented to the protobuf run time as a zero-copy stream,
// through the run time's copying-stream adaptors.  Used by the entry points of
// ProtobufStreams.h; include this only where the adapters themselves are
// needed, as it brings in the run time's stream headers.
#pragma once

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstdint>

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace os::protobuf {

// The run time's default block size, used for a block size of 0 or less.
inline constexpr int kAdapterBlockSize = 8192;

class OsInputStreamAdapter : public google::protobuf::io::ZeroCopyInputStream {
public:
    // The stream is not owned.
    OsInputStreamAdapter(os::InputStream& stream, int blockSize);

    bool Next(const void** data, int* size) override { return adaptor_.Next(data, size); }
    void BackUp(int count) override { adaptor_.BackUp(count); }
    bool Skip(int count) override { return adaptor_.Skip(count); }
    std::int64_t ByteCount() const override { return adaptor_.ByteCount(); }

private:
    class Reader : public google::protobuf::io::CopyingInputStream {
    public:
        explicit Reader(os::InputStream& stream) : stream_(&stream) {}
        // The stream's read result; an os::IOException gives -1.
        int Read(void* buffer, int size) override;

    private:
        os::InputStream* stream_;
    };

    Reader reader_;
    google::protobuf::io::CopyingInputStreamAdaptor adaptor_;
};

class OsOutputStreamAdapter : public google::protobuf::io::ZeroCopyOutputStream {
public:
    // The stream is not owned.  Destruction writes out what is still
    // buffered; Flush does so and reports whether it worked.
    OsOutputStreamAdapter(os::OutputStream& stream, int blockSize);

    bool Next(void** data, int* size) override { return adaptor_.Next(data, size); }
    void BackUp(int count) override { adaptor_.BackUp(count); }
    std::int64_t ByteCount() const override { return adaptor_.ByteCount(); }
    bool Flush() { return adaptor_.Flush(); }

private:
    class Writer : public google::protobuf::io::CopyingOutputStream {
    public:
        explicit Writer(os::OutputStream& stream) : stream_(&stream) {}
        // os::OutputStream::writeAll; an os::IOException gives false.
        bool Write(const void* buffer, int size) override;

    private:
        os::OutputStream* stream_;
    };

    Writer writer_;
    google::protobuf::io::CopyingOutputStreamAdaptor adaptor_;
};

}  // namespace os::protobuf
