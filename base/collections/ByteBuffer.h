// An owned block of raw bytes whose capacity is always its size: every
// resize reallocates to the exact new length, so no spare room is ever held.
#pragma once

#include <cstdint>

namespace os {

class ByteBuffer {
public:
    ByteBuffer() = default;
    // Copies n bytes from source, or zeroes them when source is null.
    ByteBuffer(std::uint32_t n, const void* source);
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ~ByteBuffer();

    // Replaces the contents with n bytes from source (zeroes when source is
    // null).  Returns the data, null for n = 0 or when no block could be had;
    // the buffer is then empty.  source may point into this buffer.
    std::uint8_t* assign(std::uint32_t n, const void* source);
    // Exact reallocation keeping the old bytes; new bytes are zero.  n = 0
    // frees.  False when out of memory, and the buffer is unchanged.
    bool resize(std::uint32_t n);
    // Appends the other buffer's bytes (which may be this buffer's).
    bool append(const ByteBuffer& other);
    void release();

    bool equals(const ByteBuffer& other) const;
    bool notEquals(const ByteBuffer& other) const { return !equals(other); }
    // The shorter buffer is less whatever its content; equal sizes order by
    // the first differing (unsigned) byte.
    bool lessThan(const ByteBuffer& other) const;

    bool operator==(const ByteBuffer& other) const { return equals(other); }
    bool operator<(const ByteBuffer& other) const { return lessThan(other); }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::uint32_t size() const { return size_; }
    // No bounds checks: the caller keeps i < size().
    std::uint8_t* at(std::uint32_t i) { return data_ + i; }
    const std::uint8_t* at(std::uint32_t i) const { return data_ + i; }
    std::uint8_t byteAt(std::uint32_t i) const { return data_[i]; }

private:
    std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
};

}  // namespace os
