// Block-buffered wrappers around another stream: almost every file user puts
// one around its file stream (4096-byte blocks as a rule).
//
// Reads of the source always end on a multiple of the block size, large reads
// and writes pass their whole-block part straight through, and a readUInt32
// at an aligned position costs no copy.
#pragma once

#include <cstdint>

#include "base/streams/Stream.h"

namespace os {

class BufferedOutputStream : public OutputStream {
public:
    // Owns the target: it is deleted with the wrapper (see disownTarget).
    BufferedOutputStream(OutputStream* target, std::uint32_t bufferSize);
    // Writes out what is pending, ignoring failures; callers that must know
    // call flush or close themselves.
    ~BufferedOutputStream() override;

    // Flushes and forgets the target (which is not closed).
    void close() override;
    const String& name() const override;
    void flush() override;
    void writeByte(std::uint8_t byte) override;
    // Always takes all count bytes.
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t tell() override;
    void seek(std::int64_t offset, std::int32_t origin) override;

    // The wrapper no longer deletes the target; the caller keeps it.
    void disownTarget() { ownedTarget_ = nullptr; }
    OutputStream* target() const { return target_; }
    std::uint32_t pending() const { return fill_; }

private:
    void drain();

    OutputStream* ownedTarget_;
    std::uint8_t* buffer_;
    OutputStream* target_;
    std::uint32_t bufferSize_;
    std::uint32_t fill_;
};

class BufferedInputStream : public InputStream {
public:
    // Owns the source (see disownSource).  Starts at the source's position.
    BufferedInputStream(InputStream* source, std::uint32_t blockSize);
    ~BufferedInputStream() override;

    // Closes the source; the buffer is kept.
    void close() override;
    const String& name() const override;
    std::uint64_t size() override;
    bool atEnd() override;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    // 0xFFFFFFFF when no byte is left (other streams give 0); 1 to 3 bytes
    // left give those bytes with the missing upper ones 0.
    std::uint32_t readUInt32() override;
    // A target outside [0, size] throws "File seek exception, file: %ls".
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override;

    // Reads the source from the source position up to the next multiple of
    // the block size; true when a byte came.
    virtual bool refill();
    // Forgets the buffered bytes.
    virtual void dropBuffer();

    void disownSource() { ownedSource_ = nullptr; }
    InputStream* source() const { return source_; }

private:
    InputStream* ownedSource_;
    std::uint8_t* buffer_;
    InputStream* source_;
    std::uint32_t blockSize_;
    std::uint32_t readPosition_;
    std::uint32_t fill_;
    // The source position just after the last byte in the buffer.
    std::int64_t sourcePosition_;
};

}  // namespace os
