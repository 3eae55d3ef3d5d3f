/*
 * Implements reading and writing in memory through a start, a limit and a current position. The
 * two block streams hold pointers into the caller's memory, while the growing one indexes its own
 * array. Seeks in each of them go through one helper that accepts only targets from zero to the
 * limit, and reads and writes rely on that to work out the space left without checking for a
 * position beyond it. Closing a block stream drops its pointers, and the methods then treat it as
 * an empty block.
 */
#include "base/streams/MemoryStreams.h"

#include <bit>
#include <cstring>

#include "base/system/Exception.h"
#include "base/text/String.h"

namespace os {

namespace {

// The code is -1 because no system call is involved and there is no error number to pass on.
[[noreturn]] void throwSeekException(const String& name) {
    throw IOException(String::format(u"File seek exception, class: %ls", name), -1);
}

[[noreturn]] void throwIOException() { throw IOException(u"IO Exception", -1); }

// The target of a seek from position within [0, size], or false when it lies
// outside (or the arithmetic would overflow).  An unknown origin keeps the
// position.
bool seekTarget(std::int64_t position, std::int64_t size, std::int64_t offset, std::int32_t origin,
                std::int64_t& target) {
    std::int64_t from;
    switch (origin) {
    case kSeekCurrent:
        from = position;
        break;
    case kSeekBegin:
        from = 0;
        break;
    case kSeekEnd:
        from = size;
        break;
    default:
        target = position;
        return true;
    }
    // The builtin stores a wrapped value on overflow, so target must not be used after false. From
    // 8, an offset of INT64_MAX is refused here.
    if (__builtin_add_overflow(from, offset, &target)) return false;
    // The limit itself is allowed: with size 11, 11 is the end position and 12 is refused.
    return target >= 0 && target <= size;
}

}  // namespace

// --- CMemoryInputStream ------------------------------------------------------

const String& CMemoryInputStream::className() {
    // Returned by reference, so the string has to outlive the call; it is built on first use.
    static const String name(u"CMemoryInputStream");
    return name;
}

// current_ is initialised from data_, which works because data_ is declared before it; keep that
// order in the class.
CMemoryInputStream::CMemoryInputStream(const void* data, std::uint32_t size)
    : data_(static_cast<const std::uint8_t*>(data)), size_(size), current_(data_) {}

void CMemoryInputStream::reset(const void* data, std::uint32_t size) {
    data_ = static_cast<const std::uint8_t*>(data);
    size_ = size;
    current_ = data_;
}

// size_ keeps its value, so the methods have to test data_ and cannot go by the size alone.
void CMemoryInputStream::close() {
    data_ = nullptr;
    current_ = nullptr;
}

const String& CMemoryInputStream::name() const { return className(); }

bool CMemoryInputStream::atEnd() { return !data_ || current_ >= data_ + size_; }

std::int64_t CMemoryInputStream::tell() { return current_ - data_; }

std::uint32_t CMemoryInputStream::read(void* buffer, std::uint32_t count) {
    if (atEnd()) return 0;
    const std::uint32_t left = static_cast<std::uint32_t>(data_ + size_ - current_);
    // With 10 bytes, position 8 and a count of 4, two bytes are copied and 2 is returned.
    const std::uint32_t n = count < left ? count : left;
    auto* out = static_cast<std::uint8_t*>(buffer);
    switch (n) {
    case 0:
        break;
    case 1:
        out[0] = current_[0];
        break;
    case 2:
        out[0] = current_[0];
        out[1] = current_[1];
        break;
    default:
        std::memcpy(out, current_, n);
        break;
    }
    current_ += n;
    return n;
}

std::int32_t CMemoryInputStream::readByte() {
    if (atEnd()) throw EOFException();
    return *current_++;
}

std::uint32_t CMemoryInputStream::readUInt32() {
    // Words are stored low byte first, as the hosts hold them: away from the
    // end a word is one load.  Bit readers fetch every word through here.
    static_assert(std::endian::native == std::endian::little, "readUInt32 loads words in host byte order");
    // The remaining length is a signed pointer difference, compared before anything is loaded, so
    // the load cannot run past the block. memcpy also allows an unaligned position.
    if (data_ && data_ + size_ - current_ >= 4) {
        std::uint32_t word;
        std::memcpy(&word, current_, 4);
        current_ += 4;
        return word;
    }
    if (atEnd()) return 0;
    const std::uint32_t left = static_cast<std::uint32_t>(data_ + size_ - current_);
    const std::uint32_t n = left < 4 ? left : 4;
    // One to three bytes remain here. The missing upper ones read as zero: a rest of 0x39 0x42
    // gives 0x4239, and the position moves by two, not four.
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    std::memcpy(bytes, current_, n);
    current_ += n;
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

void CMemoryInputStream::seek(std::int64_t offset, std::int32_t origin) {
    // A closed stream has no block: its only position is 0.
    const std::int64_t size = data_ ? size_ : 0;
    std::int64_t target;
    if (!seekTarget(tell(), size, offset, origin, target)) throwSeekException(name());
    // Assigned only after the check, so a refused seek leaves the position alone. On a closed
    // stream target is 0 and current_ stays null.
    current_ = data_ + target;
}

InputStream* CMemoryInputStream::subStream(std::uint64_t offset, std::uint32_t length) {
    const std::uint64_t size = data_ ? size_ : 0;
    if (offset > size) return nullptr;
    // Length 0 asks for the rest: with 10 bytes and offset 6 it becomes 4.
    if (length == 0) length = static_cast<std::uint32_t>(size - offset);
    // Compared with the difference, which cannot go below zero after the check above, so no sum
    // can overflow.
    if (length > size - offset) return nullptr;
    // The caller owns the new stream. It starts at its own position 0 and does not move this one;
    // an offset equal to the size gives an empty stream.
    return new CMemoryInputStream(data_ ? data_ + offset : nullptr, length);
}

// --- CMemoryOutputStream -----------------------------------------------------

const String& CMemoryOutputStream::className() {
    static const String name(u"CMemoryOutputStream");
    return name;
}

CMemoryOutputStream::CMemoryOutputStream(void* data, std::uint32_t capacity)
    : begin_(static_cast<std::uint8_t*>(data)), capacity_(capacity), current_(begin_) {}

// Inside a destructor the virtual call reaches this class's close, not an override in a derived
// class.
CMemoryOutputStream::~CMemoryOutputStream() { close(); }

void CMemoryOutputStream::close() {
    begin_ = nullptr;
    current_ = nullptr;
    // With no capacity left, a later writeByte or non-empty write throws before it can touch the
    // null pointer.
    capacity_ = 0;
}

const String& CMemoryOutputStream::name() const { return className(); }

std::int64_t CMemoryOutputStream::tell() { return current_ - begin_; }

void CMemoryOutputStream::writeByte(std::uint8_t byte) {
    if (tell() >= capacity_) throwIOException();
    *current_++ = byte;
}

std::uint32_t CMemoryOutputStream::write(const void* buffer, std::uint32_t count) {
    const std::int64_t position = tell();
    // With capacity 10 and position 8, a write of 4 stores two bytes and returns 2; the next one
    // finds no space and throws. Callers must check the count returned.
    const std::uint32_t free = position >= capacity_ ? 0 : static_cast<std::uint32_t>(capacity_ - position);
    if (position > capacity_ || free < count) {
        count = free;
        if (count == 0) throwIOException();
    }
    // A zero count may come with a null current_ after close, and memcpy must not be given a null
    // pointer even for no bytes.
    if (count) std::memcpy(current_, buffer, count);
    current_ += count;
    return count;
}

void CMemoryOutputStream::seek(std::int64_t offset, std::int32_t origin) {
    std::int64_t target;
    // The limit is the capacity, not the bytes written so far, so a seek may pass over bytes that
    // were never set.
    if (!seekTarget(tell(), capacity_, offset, origin, target)) throwSeekException(name());
    current_ = begin_ + target;
}

// --- CBufferOutputStream -----------------------------------------------------

const String& CBufferOutputStream::className() {
    static const String name(u"CBufferOutputStream");
    return name;
}

CBufferOutputStream::CBufferOutputStream(std::uint32_t initialCapacity) : position_(0) {
    bytes_.reserve(initialCapacity);
}

CBufferOutputStream::~CBufferOutputStream() { close(); }

// Nothing marks the stream as closed: a later write simply starts a new content at position 0.
void CBufferOutputStream::close() {
    bytes_.resize(0);
    position_ = 0;
}

const String& CBufferOutputStream::name() const { return className(); }

void CBufferOutputStream::writeByte(std::uint8_t byte) {
    // The position never exceeds the array's size, so when it is not below it, it equals it and
    // appending puts the byte in the right place.
    if (position_ < bytes_.size()) {
        bytes_[position_] = byte;
    } else if (!bytes_.pushBack(byte)) {
        throwIOException();
    }
    ++position_;
}

std::uint32_t CBufferOutputStream::write(const void* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    // With 10 bytes held, position 8 and a count of 4, end is 12: the array grows by two, then two
    // bytes are overwritten and two added. A sum beyond 32 bits is refused before the array
    // changes.
    std::uint32_t end;
    if (__builtin_add_overflow(position_, count, &end)) throwIOException();
    // Grown by a share of what it holds, not to the exact end: a stream
    // written a few bytes at a time would otherwise copy everything it
    // holds on every write.
    if (end > bytes_.size() && (!bytes_.reserveMore(end - bytes_.size()) || !bytes_.resize(end)))
        throwIOException();
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = end;
    return count;
}

void CBufferOutputStream::seek(std::int64_t offset, std::int32_t origin) {
    std::int64_t target;
    // Bounded by the array's size, so a seek cannot open a gap of unwritten bytes.
    if (!seekTarget(position_, bytes_.size(), offset, origin, target)) throwSeekException(name());
    position_ = static_cast<std::uint32_t>(target);
}

void CBufferOutputStream::swapBuffer(Vector<std::uint8_t>& other) {
    // After ten bytes and a seek back to 6, the caller receives six; the cut must come before the
    // array is moved away.
    bytes_.resize(position_);
    Vector<std::uint8_t> mine(std::move(bytes_));
    bytes_ = std::move(other);
    other = std::move(mine);
    // The array now holds the caller's former bytes. Closing drops them and resets the position,
    // which would otherwise point into the wrong content.
    close();
}

}  // namespace os
