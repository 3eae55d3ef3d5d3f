// The record that describes a painter's pixel memory to an OpenGL ES
// renderer as its native window: 88 bytes of little-endian 32-bit fields, a
// buffer part (offsets 0 to 43) followed by a window part (44 to 87).  Its
// layout is what a renderer of the original 32-bit devices reads, so it is
// kept byte for byte.
//
// Fields holding pointers (the functions, the pixels, the handle) are 32 bits
// wide in that layout.  Where pointers are wider, such a field holds the low
// 32 bits and the record keeps the whole pointer beside the 88 bytes, where
// pointer() finds it.
#pragma once

#include <cstdint>

namespace graphics {

class Surface;

class NativeWindowRecord {
public:
    static constexpr std::uint32_t kSize = 88;
    static constexpr std::uint32_t kBufferSize = 44;
    static constexpr std::uint32_t kBufferMagic = 0x5F626672;  // "rfb_"
    static constexpr std::uint32_t kWindowMagic = 0x5F776E64;  // "dnw_"

    // Offsets of the fields.
    static constexpr std::uint32_t kBufferMagicAt = 0;
    static constexpr std::uint32_t kBufferSizeAt = 4;
    static constexpr std::uint32_t kBufferAddReferenceAt = 8;
    static constexpr std::uint32_t kBufferDropReferenceAt = 12;
    static constexpr std::uint32_t kWidthAt = 16;
    static constexpr std::uint32_t kHeightAt = 20;
    static constexpr std::uint32_t kStrideAt = 24;
    static constexpr std::uint32_t kFormatAt = 28;
    static constexpr std::uint32_t kUsageAt = 32;
    static constexpr std::uint32_t kPixelsAt = 36;
    static constexpr std::uint32_t kHandleAt = 40;
    static constexpr std::uint32_t kWindowMagicAt = 44;
    static constexpr std::uint32_t kWindowSizeAt = 48;
    static constexpr std::uint32_t kWindowAddReferenceAt = 52;
    static constexpr std::uint32_t kWindowDropReferenceAt = 56;
    static constexpr std::uint32_t kReserved0At = 60;
    static constexpr std::uint32_t kReserved1At = 64;
    static constexpr std::uint32_t kTakeBufferAt = 68;
    static constexpr std::uint32_t kLockBufferAt = 72;
    static constexpr std::uint32_t kPostBufferAt = 76;
    static constexpr std::uint32_t kQueryAt = 80;
    static constexpr std::uint32_t kPerformAt = 84;

    // The renderer's pixel-format numbers.
    static constexpr std::uint32_t kFormatRgba8888 = 1;
    static constexpr std::uint32_t kFormatRgb565 = 4;
    static constexpr std::uint32_t kFormatRgba5551 = 6;

    // query's questions.
    static constexpr std::int32_t kQueryWidth = 0;
    static constexpr std::int32_t kQueryHeight = 1;

    // The functions take the record's address first (the window part's
    // reference functions may get the address of offset 44).
    using Reference = void (*)(void* record);
    using TakeBuffer = std::int32_t (*)(void* record, void** buffer);
    using BufferOperation = std::int32_t (*)(void* record, void* buffer);
    using Query = std::int32_t (*)(void* record, std::int32_t what, std::int32_t* out);
    using Perform = std::int32_t (*)(void* record, std::int32_t operation);

    // Zero-filled, then every constant field written.
    NativeWindowRecord();
    NativeWindowRecord(const NativeWindowRecord&) = delete;
    NativeWindowRecord& operator=(const NativeWindowRecord&) = delete;

    // Width, height and pixels of the surface; stride (in pixels) and format
    // for the three drawable formats, left as they were for any other.
    void bindSurface(const Surface& surface);

    // What is handed to the renderer: the address of the 88 bytes.
    void* address() { return bytes_; }
    const std::uint8_t* bytes() const { return bytes_; }
    std::uint32_t word(std::uint32_t offset) const;
    // The whole value of a pointer field.
    void* pointer(std::uint32_t offset) const { return pointers_[offset / 4]; }
    template <class Function>
    Function function(std::uint32_t offset) const {
        return reinterpret_cast<Function>(pointer(offset));
    }

private:
    void setWord(std::uint32_t offset, std::uint32_t value);
    void setPointer(std::uint32_t offset, void* value);

    // First member: the record's address is the address of its bytes, which
    // is how the functions find the record again.
    alignas(4) std::uint8_t bytes_[kSize] = {};
    void* pointers_[kSize / 4] = {};
};

}  // namespace graphics
