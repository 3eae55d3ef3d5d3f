/*
 * Opens a serial port, gives it an input and an output stream, and passes its settings to the
 * platform layer. open must succeed before the streams exist; both work on the port's handle
 * without owning it, and the port deletes them before it closes the handle. Failed reads, writes
 * and opens throw IOException with the system error, while the configuration calls report failure
 * by returning false.
 */
#include "base/streams/ComPort.h"

#include "base/collections/ByteBuffer.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "platform/SerialPort.h"

namespace os {
namespace {

// The stream-layer messages name no file and are not translated.
[[noreturn]] void throwReadFailure() {
    // The error number is the last one the serial layer kept, so this has to run right after the
    // failed call.
    throw IOException(String::format(u"Error reading from comport, errno = %d",
                                     static_cast<std::int32_t>(platform::lastSerialError())),
                      -1);
}

[[noreturn]] void throwWriteFailure() {
    throw IOException(String::format(u"Error writing to comport, errno = %d",
                                     static_cast<std::int32_t>(platform::lastSerialError())),
                      -1);
}

}  // namespace

const String& ComInputStream::className() {
    static const String name(u"ComInputStream");
    return name;
}

const String& ComInputStream::name() const { return className(); }

std::uint32_t ComInputStream::read(void* buffer, std::uint32_t count) {
    std::uint32_t got = 0;
    if (!platform::readSerial(handle_, buffer, count, got)) throwReadFailure();
    bytesRead_ += got;
    return got;
}

std::int32_t ComInputStream::readByte() {
    std::uint8_t byte = 0;
    // The count from read is dropped, so a received 0 and a silent line look alike here; size()
    // grows only in the first case.
    read(&byte, 1);
    return byte;
}

std::uint32_t ComInputStream::readUInt32() {
    std::uint8_t bytes[4] = {};
    read(bytes, 4);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

const String& ComOutputStream::className() {
    static const String name(u"ComOutputStream");
    return name;
}

const String& ComOutputStream::name() const { return className(); }

std::uint32_t ComOutputStream::write(const void* buffer, std::uint32_t count) {
    std::uint32_t written = 0;
    if (!platform::writeSerial(handle_, buffer, count, written)) throwWriteFailure();
    bytesWritten_ += written;
    return written;
}

void ComOutputStream::writeByte(std::uint8_t byte) { OutputStream::writeAll(*this, &byte, 1); }

ComPort::~ComPort() { release(); }

void ComPort::release() {
    // The streams go before the handle they use. Pointers got earlier from inputStream or
    // outputStream are dead after this, also when open is called again.
    delete input_;
    input_ = nullptr;
    delete output_;
    output_ = nullptr;
    // A descriptor of 0 is a real one on this system: only -1 means "not open".
    if (handle_ != -1) platform::closeSerialPort(handle_);
    handle_ = -1;
}

void ComPort::open(const String& name, std::uint32_t access) {
    release();
    name_ = name;
    // path points into this buffer, so it has to live until the port is opened.
    ByteBuffer utf8;
    // A name that has no UTF-8 form names no port.
    const char* path = toUtf8Buffer(name, utf8) > 0 ? reinterpret_cast<const char*>(utf8.data()) : "";
    handle_ = platform::openSerialPort(path, access);
    if (handle_ == platform::kInvalidSerialHandle) {
        throw IOException(String::format(u"Failed to open %ls, errno = %d", name_,
                                         static_cast<std::int32_t>(platform::lastSerialError())));
    }
    input_ = new ComInputStream(handle_);
    output_ = new ComOutputStream(handle_);
    platform::CommTimeouts timeouts;
    timeouts.readInterval = 0;
    timeouts.readMultiplier = 0;
    // A read waits 0 ms a byte plus 50 ms, so 50 ms whatever its size; a write of 100 bytes may
    // take 100 * 10 + 10 = 1010 ms.
    timeouts.readConstant = 50;
    timeouts.writeMultiplier = 10;
    timeouts.writeConstant = 10;
    platform::setCommTimeouts(handle_, timeouts);
}

bool ComPort::setCommState(std::uint32_t baudRate, std::uint8_t byteSize, std::uint32_t parityCheck,
                           std::uint8_t stopBits) {
    platform::CommState state;  // length 28, the rest zero
    // The current settings are read first so that those not changed below go back as they were.
    if (!platform::getCommState(handle_, state)) return false;
    state.baudRate = baudRate;
    state.byteSize = byteSize;
    state.stopBits = stopBits;
    if (parityCheck != 0) {
        state.flags |= platform::kDcbParity;
    } else {
        state.flags &= ~platform::kDcbParity;
    }
    return platform::setCommState(handle_, state);
}

bool ComPort::clearErrors(std::uint32_t& errors, std::uint32_t& bytesWaiting) {
    return platform::clearCommError(handle_, &errors, &bytesWaiting, nullptr);
}

bool ComPort::setupQueues(std::uint32_t inputSize, std::uint32_t outputSize) {
    return platform::setupComm(handle_, inputSize, outputSize);
}

// Dropped input was never counted in the input stream's size; dropped output stays counted in the
// output stream's tell.
bool ComPort::purge() {
    return platform::purgeComm(handle_, platform::kPurgeTxClear | platform::kPurgeRxClear);
}

}  // namespace os
