// Streams over memory: a caller's block to read, a caller's block of fixed
// capacity to write, and a growable byte array that the stream owns.
// Their messages are built without translation.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/streams/Stream.h"

namespace os {

// Reads a block that the caller owns and keeps alive for the stream and every
// sub-stream made from it; the stream never frees it.  Classes that own the
// block they read derive from it.
class CMemoryInputStream : public InputStream {
public:
    CMemoryInputStream(const void* data, std::uint32_t size);

    // The stream then stays at its end: atEnd is true and read returns 0.
    void close() override;
    const String& name() const override;
    std::uint64_t size() override { return size_; }
    bool atEnd() override;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    // Throws os::EOFException at the end (other streams return -1).
    std::int32_t readByte() override;
    std::uint32_t readUInt32() override;
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override;
    // A stream over the same block; null when the window does not lie
    // within this stream.
    InputStream* subStream(std::uint64_t offset, std::uint32_t length) override;

    static const String& className();

protected:
    // Lets a derived class point the stream at the block it has filled.
    void reset(const void* data, std::uint32_t size);

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
    const std::uint8_t* current_;
};

// Writes into a block of fixed capacity that the caller owns.  A write that
// does not fit is cut to the free space; only a write into a full block fails.
class CMemoryOutputStream : public OutputStream {
public:
    CMemoryOutputStream(void* data, std::uint32_t capacity);
    ~CMemoryOutputStream() override;

    void close() override;
    const String& name() const override;
    void flush() override {}
    void writeByte(std::uint8_t byte) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t tell() override;
    void seek(std::int64_t offset, std::int32_t origin) override;

    static const String& className();

private:
    std::uint8_t* begin_;
    std::uint32_t capacity_;
    std::uint8_t* current_;
};

// Writes into a byte array that it owns.  The written size is the array's
// size; after a seek back, writes overwrite and may extend.
class CBufferOutputStream : public OutputStream {
public:
    // A refused reservation leaves the array empty and is not reported.
    explicit CBufferOutputStream(std::uint32_t initialCapacity);
    ~CBufferOutputStream() override;

    // Empties the array (its storage is kept); the position becomes 0.
    void close() override;
    const String& name() const override;
    void flush() override {}
    void writeByte(std::uint8_t byte) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t tell() override { return position_; }
    void seek(std::int64_t offset, std::int32_t origin) override;

    // Cuts the array at the position and exchanges it, storage and all, with
    // the given one; then closes the stream.  The caller ends up with exactly
    // the bytes written before the position.
    void swapBuffer(Vector<std::uint8_t>& other);

    // The bytes written so far.
    const Vector<std::uint8_t>& bytes() const { return bytes_; }

    static const String& className();

private:
    Vector<std::uint8_t> bytes_;
    std::uint32_t position_;
};

}  // namespace os
