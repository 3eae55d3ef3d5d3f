// The two byte-stream interfaces through which all input and output goes:
// files, memory blocks, buffers, connections and the readers built on them.
//
// Seek origins of every stream: 0 = from the current position, 1 = from the
// beginning, 2 = from the end (not the C order).  The end itself is a valid
// target; a target before the beginning or beyond the end throws
// os::IOException and leaves the position where it was.
//
// Failures are thrown as os::IOException or a subclass.  Streams are created
// with new and deleted through the virtual destructor; they take no locks.
#pragma once

#include <cstdint>

namespace os {

class String;

enum SeekOrigin : std::int32_t {
    kSeekCurrent = 0,
    kSeekBegin = 1,
    kSeekEnd = 2,
};

class InputStream {
public:
    virtual ~InputStream();
    // Releases the source; afterwards the stream only reports the end of data.
    virtual void close() = 0;
    // The class name for memory streams, the path for file streams.
    virtual const String& name() const = 0;
    virtual std::uint64_t size() = 0;
    virtual bool atEnd() = 0;
    // Copies up to count bytes and returns how many: 0 only at the end of data
    // or for count 0.  The base form has no data and returns 0.
    virtual std::uint32_t read(void* buffer, std::uint32_t count);
    // The next byte (0 to 255), or -1 at the end.
    virtual std::int32_t readByte();
    // The next four bytes, little-endian; bytes missing at the end read as 0.
    virtual std::uint32_t readUInt32();
    virtual void seek(std::int64_t offset, std::int32_t origin) = 0;
    virtual std::int64_t tell() = 0;
    // A new stream, owned by the caller, over [offset, offset + length) of
    // this one (length 0: up to the end), or null when this kind of stream
    // has no windows.
    virtual InputStream* subStream(std::uint64_t offset, std::uint32_t length);

protected:
    InputStream() = default;
    InputStream(const InputStream&) = default;
    InputStream& operator=(const InputStream&) = default;
};

class OutputStream {
public:
    virtual ~OutputStream();
    // Writes out what is pending and releases the target.
    virtual void close() = 0;
    virtual const String& name() const = 0;
    // Passes buffered bytes on to the target.
    virtual void flush() = 0;
    // Writes one byte or throws.
    virtual void writeByte(std::uint8_t byte) = 0;
    // Returns how many bytes were accepted, which may be fewer than count.
    virtual std::uint32_t write(const void* buffer, std::uint32_t count) = 0;
    virtual std::int64_t tell() = 0;
    virtual void seek(std::int64_t offset, std::int32_t origin) = 0;

    // Calls write until all count bytes have been accepted.  A write that
    // accepts nothing throws os::IOException "IO Exception" rather than
    // spinning for ever.
    static void writeAll(OutputStream& stream, const void* data, std::uint32_t count);

protected:
    OutputStream() = default;
    OutputStream(const OutputStream&) = default;
    OutputStream& operator=(const OutputStream&) = default;
};

// Copies count bytes from input to output through a buffer of chunkSize
// bytes.  Input that ends before count bytes throws os::EOFException.
void copyStream(OutputStream& output, InputStream& input, std::uint64_t count, std::uint32_t chunkSize);

}  // namespace os
