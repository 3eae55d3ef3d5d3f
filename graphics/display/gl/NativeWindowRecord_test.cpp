/*
 * Checks the native window record both as raw bytes, the way a renderer reads it, and through its
 * functions. The tests cover the fields set at construction, the values taken over from surfaces
 * of several formats, and the answers of the functions fetched from the record and called with its
 * address.
 */
#include "graphics/display/gl/NativeWindowRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "graphics/raster/core/Surface.h"

namespace graphics {
namespace {

using R = NativeWindowRecord;

// What a 32-bit field can hold of an address; on machines with wider pointers the rest is found
// only through pointer().
std::uint32_t low32(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

TEST(NativeWindowRecord, ConstantFieldsAtTheirOffsets) {
    R record;
    const std::uint8_t* b = record.bytes();
    // Checks the byte order too: 0x5F626672 stored lowest byte first is 72 66 62 5F, which reads
    // "rfb_".
    EXPECT_EQ(std::memcmp(b + 0, "rfb_", 4), 0);
    EXPECT_EQ(std::memcmp(b + 44, "dnw_", 4), 0);
    // Little-endian 32-bit words.
    const std::uint8_t sizes[] = {44, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b + 4, sizes, 4), 0);
    EXPECT_EQ(record.word(R::kBufferMagicAt), 0x5F626672u);
    EXPECT_EQ(record.word(R::kWindowMagicAt), 0x5F776E64u);
    EXPECT_EQ(record.word(R::kWindowSizeAt), 88u);
    // These stay zero until a surface is bound, or for good in the case of the usage and the
    // reserved words.
    for (std::uint32_t offset : {R::kWidthAt, R::kHeightAt, R::kStrideAt, R::kFormatAt, R::kUsageAt,
                                 R::kPixelsAt, R::kReserved0At, R::kReserved1At}) {
        EXPECT_EQ(record.word(offset), 0u) << offset;
    }
    // The handle is the address of the pixels field.
    EXPECT_EQ(record.pointer(R::kHandleAt), b + 36);
    EXPECT_EQ(record.word(R::kHandleAt), low32(b + 36));
    for (std::uint32_t offset : {R::kBufferAddReferenceAt, R::kBufferDropReferenceAt,
                                 R::kWindowAddReferenceAt, R::kWindowDropReferenceAt, R::kTakeBufferAt,
                                 R::kLockBufferAt, R::kPostBufferAt, R::kQueryAt, R::kPerformAt}) {
        EXPECT_NE(record.pointer(offset), nullptr) << offset;
        // The 32-bit field and the full pointer are stored separately, so the test makes sure they
        // agree.
        EXPECT_EQ(record.word(offset), low32(record.pointer(offset))) << offset;
    }
    EXPECT_EQ(record.address(), static_cast<const void*>(b));
}

TEST(NativeWindowRecord, DescribesTheSurfacePerFormat) {
    // The last row has padded lines: 208 bytes at 2 bytes a pixel are 104 pixels for a width of
    // 100, so a stride copied from the width would fail.
    const struct {
        std::int32_t format;
        std::int32_t width;
        std::int32_t strideBytes;
        std::uint32_t stride;
        std::uint32_t code;
    } cases[] = {
        {2, 240, 480, 240, 4},
        {1, 240, 960, 240, 1},
        {3, 100, 208, 104, 6},
    };
    for (const auto& c : cases) {
        Surface surface(c.format, Point{c.width, 3}, c.strideBytes);
        R record;
        record.bindSurface(surface);
        EXPECT_EQ(record.word(R::kWidthAt), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(record.word(R::kHeightAt), 3u);
        EXPECT_EQ(record.word(R::kStrideAt), c.stride) << c.format;
        EXPECT_EQ(record.word(R::kFormatAt), c.code) << c.format;
        EXPECT_EQ(record.pointer(R::kPixelsAt), surface.pixels);
        EXPECT_EQ(record.word(R::kPixelsAt), low32(surface.pixels));
    }
}

TEST(NativeWindowRecord, AnotherFormatLeavesStrideAndFormatAsTheyWere) {
    // Leaves a stride of 20 pixels and format 1 in the record, values the second binding could not
    // produce.
    Surface drawn(1, Point{20, 10});
    R record;
    record.bindSurface(drawn);

    std::uint32_t other[4] = {};
    Surface odd(7);
    odd.width = 2;
    odd.height = 2;
    // 8 bytes would come to 2 or 4 pixels, so a stride still at 20 shows that it was not worked
    // out again.
    odd.stride = 8;
    odd.pixels = other;
    record.bindSurface(odd);
    EXPECT_EQ(record.word(R::kWidthAt), 2u);
    EXPECT_EQ(record.word(R::kHeightAt), 2u);
    EXPECT_EQ(record.pointer(R::kPixelsAt), other);
    EXPECT_EQ(record.word(R::kStrideAt), 20u);
    EXPECT_EQ(record.word(R::kFormatAt), 1u);
    odd.pixels = nullptr;  // not the surface's to free
}

TEST(NativeWindowRecord, FunctionsAnswerAsTheRendererExpects) {
    Surface surface(2, Point{320, 240});
    R record;
    record.bindSurface(surface);
    void* self = record.address();

    // The last two rows are questions the record does not know: the result is 1 and the answer 0.
    const struct {
        std::int32_t what;
        std::int32_t out;
        std::int32_t result;
    } queries[] = {{0, 320, 0}, {1, 240, 0}, {2, 0, 1}, {-1, 0, 1}};
    const auto query = record.function<R::Query>(R::kQueryAt);
    for (const auto& q : queries) {
        // Starts at a value that is no expected answer, which proves that out is written even when
        // the query fails.
        std::int32_t out = 77;
        EXPECT_EQ(query(self, q.what, &out), q.result) << q.what;
        EXPECT_EQ(out, q.out) << q.what;
    }

    void* buffer = nullptr;
    EXPECT_EQ(record.function<R::TakeBuffer>(R::kTakeBufferAt)(self, &buffer), 0);
    // The buffer is the record itself, since the buffer part lies at offset 0.
    EXPECT_EQ(buffer, self);
    EXPECT_EQ(record.function<R::BufferOperation>(R::kLockBufferAt)(self, buffer), 0);
    EXPECT_EQ(record.function<R::BufferOperation>(R::kPostBufferAt)(self, buffer), 0);
    EXPECT_EQ(record.function<R::Perform>(R::kPerformAt)(self, 5), 0);
    // Reference counting does nothing, whichever part it is called with.
    record.function<R::Reference>(R::kBufferAddReferenceAt)(self);
    // Passes the address of the window part, 44 bytes in. A function that took it for the start of
    // the record would touch the wrong fields.
    record.function<R::Reference>(R::kWindowDropReferenceAt)(static_cast<std::uint8_t*>(self) + 44);
    EXPECT_EQ(record.word(R::kWidthAt), 320u);
}

}  // namespace
}  // namespace graphics
