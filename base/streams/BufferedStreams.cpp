#include "base/streams/BufferedStreams.h"

#include <cstring>

#include "base/memory/Memory.h"
#include "base/system/Exception.h"
#include "base/text/String.h"

namespace os {

namespace {

std::uint8_t* allocateBuffer(std::uint32_t& size) {
    if (size == 0) size = 1;
    return static_cast<std::uint8_t*>(Memory::allocate(size));
}

[[noreturn]] void throwClosed() { throw IOException(u"IO Exception", -1); }

}  // namespace

// --- BufferedOutputStream -------------------------------------------------------------

BufferedOutputStream::BufferedOutputStream(OutputStream* target, std::uint32_t bufferSize)
    : ownedTarget_(target), buffer_(nullptr), target_(target), bufferSize_(bufferSize), fill_(0) {
    try {
        buffer_ = allocateBuffer(bufferSize_);
    } catch (...) {
        delete ownedTarget_;
        throw;
    }
}

BufferedOutputStream::~BufferedOutputStream() {
    if (target_) {
        try {
            flush();
        } catch (...) {
        }
        target_ = nullptr;
    }
    Memory::free(buffer_);
    delete ownedTarget_;
}

void BufferedOutputStream::drain() {
    if (fill_ == 0) return;
    if (!target_) throwClosed();
    OutputStream::writeAll(*target_, buffer_, fill_);
    fill_ = 0;
}

void BufferedOutputStream::close() {
    if (!target_) return;
    flush();
    target_ = nullptr;
}

const String& BufferedOutputStream::name() const { return target_ ? target_->name() : String::emptyString(); }

void BufferedOutputStream::flush() {
    drain();
    if (target_) target_->flush();
}

void BufferedOutputStream::writeByte(std::uint8_t byte) {
    if (fill_ == bufferSize_) drain();
    buffer_[fill_++] = byte;
    if (fill_ == bufferSize_) drain();
}

std::uint32_t BufferedOutputStream::write(const void* buffer, std::uint32_t count) {
    const auto* data = static_cast<const std::uint8_t*>(buffer);
    if (std::uint64_t(fill_) + count <= bufferSize_) {
        if (count) std::memcpy(buffer_ + fill_, data, count);
        fill_ += count;
        return count;
    }
    // Top the buffer up to a whole block and pass it on.
    const std::uint32_t top = bufferSize_ - fill_;
    std::memcpy(buffer_ + fill_, data, top);
    fill_ = bufferSize_;
    drain();
    data += top;
    std::uint32_t rest = count - top;
    // Whole blocks go straight to the target.
    while (rest >= bufferSize_) {
        if (!target_) throwClosed();
        OutputStream::writeAll(*target_, data, bufferSize_);
        data += bufferSize_;
        rest -= bufferSize_;
    }
    if (rest) std::memcpy(buffer_, data, rest);
    fill_ = rest;
    return count;
}

std::int64_t BufferedOutputStream::tell() {
    if (!target_) return fill_;
    return target_->tell() + fill_;
}

void BufferedOutputStream::seek(std::int64_t offset, std::int32_t origin) {
    flush();
    if (!target_) throwClosed();
    target_->seek(offset, origin);
}

// --- BufferedInputStream --------------------------------------------------------------

BufferedInputStream::BufferedInputStream(InputStream* source, std::uint32_t blockSize)
    : ownedSource_(source),
      buffer_(nullptr),
      source_(source),
      blockSize_(blockSize),
      readPosition_(0),
      fill_(0),
      sourcePosition_(0) {
    try {
        if (!source_) throwClosed();
        buffer_ = allocateBuffer(blockSize_);
        sourcePosition_ = source_->tell();
    } catch (...) {
        Memory::free(buffer_);
        delete ownedSource_;
        throw;
    }
}

BufferedInputStream::~BufferedInputStream() {
    Memory::free(buffer_);
    delete ownedSource_;
}

bool BufferedInputStream::refill() {
    source_->seek(sourcePosition_, kSeekBegin);
    const auto want = static_cast<std::uint32_t>(blockSize_ - std::uint64_t(sourcePosition_) % blockSize_);
    const std::uint32_t got = source_->read(buffer_, want);
    fill_ = got;
    sourcePosition_ += got;
    readPosition_ = 0;
    return got > 0;
}

void BufferedInputStream::dropBuffer() {
    readPosition_ = 0;
    fill_ = 0;
}

void BufferedInputStream::close() { source_->close(); }

const String& BufferedInputStream::name() const { return source_->name(); }

std::uint64_t BufferedInputStream::size() { return source_->size(); }

std::int64_t BufferedInputStream::tell() { return sourcePosition_ - fill_ + readPosition_; }

bool BufferedInputStream::atEnd() {
    // Bytes still buffered settle it without asking the system for the size,
    // which a reader calling this once per line would otherwise do.
    if (readPosition_ < fill_) return false;
    return tell() >= static_cast<std::int64_t>(size());
}

std::uint32_t BufferedInputStream::read(void* buffer, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (readPosition_ >= fill_) refill();
    const std::uint32_t available = fill_ - readPosition_;
    if (available >= count) {
        std::memcpy(out, buffer_ + readPosition_, count);
        readPosition_ += count;
        return count;
    }
    std::memcpy(out, buffer_ + readPosition_, available);
    readPosition_ = fill_;
    std::uint32_t total = available;
    std::uint32_t rest = count - available;
    // The whole blocks of the rest go straight into the caller's buffer.
    const std::uint32_t direct = rest - rest % blockSize_;
    if (direct) {
        source_->seek(sourcePosition_, kSeekBegin);
        const std::uint32_t got = source_->read(out + total, direct);
        sourcePosition_ += got;
        total += got;
        rest -= got;
    }
    refill();
    const std::uint32_t n = rest < fill_ ? rest : fill_;
    std::memcpy(out + total, buffer_, n);
    readPosition_ = n;
    return total + n;
}

std::int32_t BufferedInputStream::readByte() {
    if (readPosition_ >= fill_ && !refill()) return -1;
    return buffer_[readPosition_++];
}

std::uint32_t BufferedInputStream::readUInt32() {
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    if (fill_ - readPosition_ >= 4 && readPosition_ % 4 == 0) {
        std::memcpy(bytes, buffer_ + readPosition_, 4);
        readPosition_ += 4;
    } else {
        const std::uint32_t got = read(bytes, 4);
        if (got == 0) return 0xFFFFFFFFu;
    }
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

void BufferedInputStream::seek(std::int64_t offset, std::int32_t origin) {
    const std::int64_t blockStart = sourcePosition_ - fill_;
    std::int64_t relative;
    bool overflow;
    switch (origin) {
    case kSeekCurrent:
        overflow = __builtin_add_overflow(std::int64_t(readPosition_), offset, &relative);
        break;
    case kSeekEnd:
        overflow = __builtin_add_overflow(static_cast<std::int64_t>(size()) - blockStart, offset, &relative);
        break;
    default:
        overflow = __builtin_sub_overflow(offset, blockStart, &relative);
        break;
    }
    if (!overflow && relative >= 0 && relative <= fill_) {
        readPosition_ = static_cast<std::uint32_t>(relative);
        return;
    }
    std::int64_t target;
    // A failed seek leaves the position and the buffer as they were.
    if (overflow || __builtin_add_overflow(blockStart, relative, &target) || target < 0 ||
        target > static_cast<std::int64_t>(size()))
        throw IOException(String::format(u"File seek exception, file: %ls", name()), -1);
    dropBuffer();
    sourcePosition_ = target;
}

}  // namespace os
