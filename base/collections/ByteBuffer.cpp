/*
 * Manages one heap block through a pointer and a size that change together: the pointer is null
 * exactly when the size is 0. Copies go through assign, which builds a fresh block, while append
 * grows the block through resize. Moves hand the block over and leave the source empty.
 */
#include "base/collections/ByteBuffer.h"

#include <cstring>

#include "base/memory/Memory.h"

namespace os {

ByteBuffer::ByteBuffer(std::uint32_t n, const void* source) { assign(n, source); }

ByteBuffer::ByteBuffer(const ByteBuffer& other) { assign(other.size_, other.data_); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    // Without this reset both destructors would free the same block.
    other.data_ = nullptr;
    other.size_ = 0;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    // Nothing tells the caller that assign got no block; this buffer is then empty and its old
    // bytes are gone.
    if (this != &other) assign(other.size_, other.data_);
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

ByteBuffer::~ByteBuffer() { Memory::free(data_); }

std::uint8_t* ByteBuffer::assign(std::uint32_t n, const void* source) {
    // The new block is filled before the old one goes, so that a source
    // inside this buffer is still readable while it is copied.
    std::uint8_t* block = nullptr;
    if (n != 0) {
        block = static_cast<std::uint8_t*>(Memory::allocate(n));
        if (block) {
            if (source)
                std::memcpy(block, source, n);
            else
                std::memset(block, 0, n);
        }
    }
    Memory::free(data_);
    data_ = block;
    size_ = block ? n : 0;
    return data_;
}

bool ByteBuffer::resize(std::uint32_t n) {
    if (n == 0) {
        release();
        return true;
    }
    if (n == size_) return true;
    auto* block = static_cast<std::uint8_t*>(Memory::reallocate(data_, n, false));
    if (!block) return false;
    // size_ still holds the old length here: growing from 4 to 10 clears 6 bytes from offset 4.
    if (n > size_) std::memset(block + size_, 0, n - size_);
    data_ = block;
    size_ = n;
    return true;
}

bool ByteBuffer::append(const ByteBuffer& other) {
    std::uint32_t add = other.size_;
    if (add == 0) return true;
    std::uint32_t old = size_;
    // Tested by subtraction because the sum could wrap: with old 0xFFFFFFF0 and add 0x20 only 15
    // bytes remain, so it fails before resize could be given 0x10.
    if (add > UINT32_MAX - old) return false;
    if (!resize(old + add)) return false;
    // When appending to itself, other.data_ is already the moved block and
    // its first `add` bytes are the original contents.
    std::memcpy(data_ + old, other.data_, add);
    return true;
}

void ByteBuffer::release() {
    Memory::free(data_);
    data_ = nullptr;
    size_ = 0;
}

bool ByteBuffer::equals(const ByteBuffer& other) const {
    return size_ == other.size_ && (size_ == 0 || std::memcmp(data_, other.data_, size_) == 0);
}

bool ByteBuffer::lessThan(const ByteBuffer& other) const {
    if (size_ != other.size_) return size_ < other.size_;
    // Two empty buffers compare false, and memcmp is not given their null pointers.
    return size_ != 0 && std::memcmp(data_, other.data_, size_) < 0;
}

}  // namespace os
