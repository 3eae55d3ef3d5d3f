/*
 * Fills in the native window record and supplies the functions a renderer calls through it. The
 * constructor writes the fixed fields and function addresses, and bindSurface adds the size,
 * pixels and format of a surface. The functions get the record's address back as their first
 * argument and read the surface's values from its bytes, so a query follows the latest binding.
 */
#include "graphics/display/gl/NativeWindowRecord.h"

#include <type_traits>

#include "graphics/raster/core/Surface.h"

namespace graphics {
namespace {

// Standard layout guarantees that the record and its first member share an address, which the
// casts from void* in the functions depend on.
static_assert(std::is_standard_layout_v<NativeWindowRecord>);

// The renderer owns nothing of the record: references need no counting.
void keepReference(void*) {}

std::int32_t takeBuffer(void* record, void** buffer) {
    // The buffer part starts the record.
    if (buffer != nullptr) *buffer = record;
    return 0;
}

// Serves for both locking and posting: the renderer draws straight into the surface's pixels, so
// there is no buffer to wait for or to pass on.
std::int32_t acceptBuffer(void*, void*) { return 0; }

// An unknown question returns 1 and still writes 0 to out, so the caller never reads an unset
// value; out may be null.
std::int32_t query(void* record, std::int32_t what, std::int32_t* out) {
    const auto* self = static_cast<const NativeWindowRecord*>(record);
    std::int32_t value = 0;
    std::int32_t result = 0;
    if (what == NativeWindowRecord::kQueryWidth) {
        value = static_cast<std::int32_t>(self->word(NativeWindowRecord::kWidthAt));
    } else if (what == NativeWindowRecord::kQueryHeight) {
        value = static_cast<std::int32_t>(self->word(NativeWindowRecord::kHeightAt));
    } else {
        result = 1;
    }
    if (out != nullptr) *out = value;
    return result;
}

std::int32_t perform(void*, std::int32_t) { return 0; }

// Naming the type at the call, as in code<Query>(query), makes a function whose signature differs
// from the field's a compile error; the cast alone would accept it.
template <class Function>
void* code(Function f) {
    return reinterpret_cast<void*>(f);
}

}  // namespace

NativeWindowRecord::NativeWindowRecord() {
    setWord(kBufferMagicAt, kBufferMagic);
    setWord(kBufferSizeAt, kBufferSize);
    setPointer(kBufferAddReferenceAt, code<Reference>(keepReference));
    setPointer(kBufferDropReferenceAt, code<Reference>(keepReference));
    setWord(kUsageAt, 0);
    // Points into this very object, so the record must stay where it is; a copy would still refer
    // to the first one's pixels field.
    setPointer(kHandleAt, bytes_ + kPixelsAt);
    setWord(kWindowMagicAt, kWindowMagic);
    setWord(kWindowSizeAt, kSize);
    setPointer(kWindowAddReferenceAt, code<Reference>(keepReference));
    setPointer(kWindowDropReferenceAt, code<Reference>(keepReference));
    setWord(kReserved0At, 0);
    setWord(kReserved1At, 0);
    setPointer(kTakeBufferAt, code<TakeBuffer>(takeBuffer));
    setPointer(kLockBufferAt, code<BufferOperation>(acceptBuffer));
    setPointer(kPostBufferAt, code<BufferOperation>(acceptBuffer));
    setPointer(kQueryAt, code<Query>(query));
    setPointer(kPerformAt, code<Perform>(perform));
}

void NativeWindowRecord::bindSurface(const Surface& surface) {
    setWord(kWidthAt, static_cast<std::uint32_t>(surface.width));
    setWord(kHeightAt, static_cast<std::uint32_t>(surface.height));
    // Only the address is kept. The pixels must outlive their use by the renderer, and a surface
    // that gets new pixels has to be bound again.
    setPointer(kPixelsAt, surface.pixels);
    std::int32_t bytesPerPixel = 0;
    std::uint32_t format = 0;
    switch (surface.format) {
    case 1:
        bytesPerPixel = 4;
        format = kFormatRgba8888;
        break;
    case 2:
        bytesPerPixel = 2;
        format = kFormatRgb565;
        break;
    case 3:
        bytesPerPixel = 2;
        format = kFormatRgba5551;
        break;
    default:
        return;
    }
    // The surface counts its stride in bytes and the record in pixels: 208 bytes at 2 bytes a
    // pixel give 104.
    setWord(kStrideAt, static_cast<std::uint32_t>(surface.stride / bytesPerPixel));
    setWord(kFormatAt, format);
}

// Built byte by byte, so the result is the same whatever the byte order of the machine.
std::uint32_t NativeWindowRecord::word(std::uint32_t offset) const {
    const std::uint8_t* p = bytes_ + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void NativeWindowRecord::setWord(std::uint32_t offset, std::uint32_t value) {
    std::uint8_t* p = bytes_ + offset;
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

// Writes both forms together so that they cannot disagree. Offsets are multiples of four, and
// offset 36 uses slot 9.
void NativeWindowRecord::setPointer(std::uint32_t offset, void* value) {
    pointers_[offset / 4] = value;
    setWord(offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value)));
}

}  // namespace graphics
