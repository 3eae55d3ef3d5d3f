// Serial ports (real COM ports and Bluetooth serial ports) as the GPS sources
// read them: os::ComPort owns one opened port with its configuration calls,
// ComInputStream and ComOutputStream are the byte streams over its handle.
//
// The port's time-outs are set when it opens: a read waits at most 50 ms for
// its bytes and otherwise gives what came (nothing on a silent line, which is
// no error: the caller polls again); a write may take 10 ms + 10 ms a byte.
// Port names are those of platform/SerialPort.h ("COM3:", a mapped name or a
// host device path).
//
// A port and its streams belong to the one thread that opened it.
#pragma once

#include <cstdint>

#include "base/streams/Stream.h"
#include "base/text/String.h"

namespace os {

// Reads the port: a port never ends and has no position.
class ComInputStream : public InputStream {
public:
    // The handle stays the port's.
    explicit ComInputStream(int handle) : handle_(handle) {}

    void close() override {}
    const String& name() const override;
    // The number of bytes read so far.
    std::uint64_t size() override { return bytesRead_; }
    bool atEnd() override { return false; }
    // What arrived within the read time-out, 0 bytes on a silent line.  A
    // failed read throws os::IOException "Error reading from comport,
    // errno = %d" (error code -1).
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    // 0, not -1, when no byte arrived.
    std::int32_t readByte() override;
    // One read of up to four bytes into a zeroed word, little-endian.
    std::uint32_t readUInt32() override;
    void seek(std::int64_t, std::int32_t) override {}
    std::int64_t tell() override { return -1; }
    InputStream* subStream(std::uint64_t, std::uint32_t) override { return nullptr; }

    static const String& className();

private:
    int handle_;
    std::uint64_t bytesRead_ = 0;
};

// Writes to the port; tell gives the bytes written so far.
class ComOutputStream : public OutputStream {
public:
    explicit ComOutputStream(int handle) : handle_(handle) {}

    void close() override {}
    const String& name() const override;
    void flush() override {}
    void writeByte(std::uint8_t byte) override;
    // The bytes the port took within the write time-out.  A failed write
    // throws os::IOException "Error writing to comport, errno = %d".
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t tell() override { return static_cast<std::int64_t>(bytesWritten_); }
    void seek(std::int64_t, std::int32_t) override {}

    static const String& className();

private:
    int handle_;
    std::uint64_t bytesWritten_ = 0;
};

class ComPort {
public:
    // Access flags of open.
    static constexpr std::uint32_t kRead = 1;
    static constexpr std::uint32_t kWrite = 2;

    ComPort() = default;
    // Deletes the streams, then closes the port when it was opened.
    virtual ~ComPort();
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // Keeps the name, opens the port (a port opened before is closed first),
    // makes its two streams and sets the time-outs.  Throws os::IOException
    // "Failed to open %ls, errno = %d" (name, system error) when the port
    // does not open.
    void open(const String& name, std::uint32_t access);

    // Null until the port is open.
    virtual InputStream* inputStream() { return input_; }
    virtual OutputStream* outputStream() { return output_; }
    // Changes the speed, the byte size, the stop-bit code (0 one, 1 one and a
    // half, 2 two) and whether received bytes are checked for parity; every
    // other setting stays as the driver had it.  False when the settings
    // cannot be read or the new ones are refused.
    virtual bool setCommState(std::uint32_t baudRate, std::uint8_t byteSize, std::uint32_t parityCheck,
                              std::uint8_t stopBits);
    // The error flags since the last call and the bytes waiting to be read.
    virtual bool clearErrors(std::uint32_t& errors, std::uint32_t& bytesWaiting);
    virtual bool setupQueues(std::uint32_t inputSize, std::uint32_t outputSize);
    // Discards what waits to be sent and to be read.
    virtual bool purge();
    virtual const String& name() const { return name_; }

    int handle() const { return handle_; }

private:
    void release();

    ComInputStream* input_ = nullptr;
    ComOutputStream* output_ = nullptr;
    int handle_ = -1;
    String name_;
};

}  // namespace os
