/*
 * Exercises the pixel surface on small images whose every byte can be worked out by hand.
 * Construction, stride checks, reshaping, palettes and failed allocations come first, then fills,
 * single-pixel effects and operations between two surfaces. Most cases fill a surface with one
 * native value, run an operation and compare the pixels that differ with an expected list, which
 * catches stray writes as well as missing ones. The allocation cases share one global record
 * written by an out-of-memory handler, so the record is reset for each size and the earlier
 * handler is put back afterwards. Format 9 stands in several cases for a format that is not
 * drawable.
 */
#include "graphics/raster/core/Surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/memory/Memory.h"
#include "base/system/Exception.h"
#include "base/testing/RefusingHeap.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::nativeAt;
using testing::pixelsOf;

// The formats that have per-pixel routines. Loops over this list use values that fit 15 bits, or
// work out what a 16-bit store keeps of a wider one.
constexpr std::int32_t kFormats[] = {Argb32, Rgb565, Rgb555};

// A surface of the format whose pixels all hold fill.
struct Filled : Surface {
    // The fill is a native value, not a Color: storePixel keeps its low 16 bits on the 16-bit
    // formats. Padding bytes past the width stay unset, so comparisons must go pixel by pixel and
    // not over the raw block.
    Filled(std::int32_t format, std::int32_t w, std::int32_t h, std::uint32_t fill,
           std::int32_t requestedStride = -1)
        : Surface(format, Point{w, h}, requestedStride) {
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) storePixel(x, y, fill);
    }
};

// Gives a braced list the vector type that changedPixels is compared with, and its parentheses
// keep the commas from splitting the macro's arguments. Order matters in the comparison: the lists
// run row by row, left to right.
std::vector<Point> points(std::initializer_list<Point> list) { return list; }

// --- Strides and allocation ----------------------------------------------------

TEST(SurfaceStorage, DefaultStridesByFormatAndPalette) {
    // For width 5, a 16-bit row is 2 * ((5 + 1) & ~1) = 12 bytes and a palette row (5 + 3) & ~3 =
    // 8. The palette wins over the format, so 8 pixels of Rgb565 with one take 8 bytes, not 16.
    // Format 9 falls through to 4 bytes a pixel. A requested stride such as 64 comes back
    // unchecked; allocate and reshape do the checking.
    struct Case {
        std::int32_t width, format, requested;
        bool palette;
        std::int32_t expected;
    } const cases[] = {
        {5, Rgb565, -1, false, 12}, {5, Rgb555, -1, false, 12}, {4, Rgb565, -1, false, 8},
        {5, Argb32, -1, false, 20}, {5, Argb32, -1, true, 8},   {8, Rgb565, -1, true, 8},
        {5, 9, -1, false, 20},      {5, Argb32, 64, false, 64}, {0, Argb32, -1, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Surface::strideFor(c.width, c.format, c.requested, c.palette), c.expected)
            << c.width << " " << c.format << " " << c.requested << " " << c.palette;
    }
}

TEST(SurfaceStorage, ConstructionSizesTheBlock) {
    Surface none(Rgb565);
    EXPECT_EQ(none.refCount, 1);
    EXPECT_FALSE(none.hasPixels());
    EXPECT_EQ(none.bytesPerPixel, 2);

    Surface s(Rgb565, Point{5, 3});
    EXPECT_TRUE(s.hasPixels());
    EXPECT_EQ(s.stride, 12);
    // Capacity is height times stride, 3 * 12, so it includes the two padding bytes of each row.
    EXPECT_EQ(s.capacity, 36u);

    Surface wide(Argb32, Point{5, 3}, 32);
    EXPECT_EQ(wide.stride, 32);
    EXPECT_EQ(wide.capacity, 96u);
    EXPECT_EQ(wide.bytesPerPixel, 4);

    Surface other(9, Point{5, 2});
    EXPECT_EQ(other.bytesPerPixel, 0);
    // No pixel size is known for format 9, yet it is laid out with 4 bytes a pixel and gets a
    // block; the drawing routines are what turn it away.
    EXPECT_EQ(other.stride, 20);

    // An empty surface still has a block, as an empty array would.
    Surface empty(Argb32, Point{0, 0});
    EXPECT_TRUE(empty.hasPixels());
    // newBlock asks for at least 4 bytes, but capacity records the 0 bytes of rows. A later
    // reshape to a non-empty size therefore finds the capacity too small and replaces the block.
    EXPECT_EQ(empty.capacity, 0u);
}

TEST(SurfaceStorage, StrideThatCannotHoldARowIsRejected) {
    // Five Argb32 pixels need 20 bytes: 16 is too short, and 22 is long enough but not a multiple
    // of 4. Five 16-bit pixels need 10, so 8 is short and 11 misaligned. Negative strides other
    // than -1 are refused whatever the width.
    struct Case {
        std::int32_t format, width, stride;
    } const cases[] = {
        {Argb32, 5, 16}, {Argb32, 5, 22}, {Argb32, 5, -2},        {Rgb565, 5, 8},
        {Rgb555, 5, 11}, {Rgb565, 1, 0},  {Argb32, 1, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stride);
        // The stride is checked before any memory is asked for, so this is os::Exception and not
        // an out-of-memory failure.
        EXPECT_THROW((void)Surface(c.format, Point{c.width, 3}, c.stride), os::Exception);

        Surface quiet(c.format);
        // The quiet form still records the size, with the natural stride and a capacity of 0, and
        // leaves pixels null as the sign of failure.
        quiet.allocate(c.width, 3, c.stride, true);
        EXPECT_FALSE(quiet.hasPixels());
        EXPECT_EQ(quiet.width, c.width);

        Surface reshaped(c.format, Point{8, 8});
        // reshape checks the stride before it writes a field or frees the block, which is why the
        // old 8 x 8 surface survives.
        EXPECT_THROW(reshaped.reshape(c.width, 3, c.stride), os::Exception);
        EXPECT_EQ(reshaped.width, 8);  // left as it was
        EXPECT_TRUE(reshaped.hasPixels());
    }
    // A stride of exactly a row is accepted, unrounded.
    Surface tight(Rgb565, Point{5, 3}, 10);
    EXPECT_EQ(tight.stride, 10);
    // The pixel starts at byte 2 * 10 + 4 * 2 = 28 and ends inside the 30 bytes of rows.
    tight.storePixel(4, 2, 0xABCD);  // the last pixel lies inside the block
    EXPECT_EQ(nativeAt(tight, 4, 2), 0xABCDu);
}

// What the handler saw and how often it should ask for another attempt.
struct HandlerRecord {
    int calls = 0;
    int retries = 0;  // answers of 1 before the handler gives its bad_alloc
    std::size_t requested = 0;
};
// Global because the handler is a plain function pointer and its argument carries only the
// request. Each user must reset it first, or counts carry over from the case before.
HandlerRecord gHandlerRecord;

// Asks for another attempt while it has retries left, then throws, as the
// handler of the thrower thread does.
int recordingHandler(os::OutOfMemoryInfo* info) {
    // Counted before the answer is chosen, so that the call that ends in bad_alloc is included.
    ++gHandlerRecord.calls;
    gHandlerRecord.requested = info->requestedBytes;
    if (gHandlerRecord.retries > 0) {
        --gHandlerRecord.retries;
        // Any answer but 0 makes failImpossible go round its loop and call the handler again.
        return 1;
    }
    throw std::bad_alloc();
}

// Sizes are given without a stride: the natural one, -1, is accepted before the width is looked
// at, so even negative widths get as far as blockBytes.
struct ImpossibleCase {
    std::int32_t format, width, height;
};
// blockBytes gives -1 for each of these, for one of three reasons: a negative side, a natural row
// above INT_MAX, or more than 0x3FFFFFFF words. The second entry has a stride of 65536, so its
// 65536 * 65537 bytes need 2^30 + 16384 words; the sum has to be done in 64 bits to be noticed.
constexpr ImpossibleCase kImpossibleSizes[] = {
    {Argb32, 65536, 65536},   // 16 GiB
    {Rgb565, 32768, 65537},   // height x stride wraps to 64 KiB in 32 bits
    {Argb32, 0x20000000, 1},  // a row beyond 31 bits
    {Argb32, 0x7FFFFFFF, 0x7FFFFFFF},
    {Rgb555, -5, 4},  // negative sizes
    {Argb32, 4, -1},
    {Argb32, -4, -4},  // whose product would be positive
};

TEST(SurfaceStorage, SizesBeyondTheWordLimitFailTheAllocation) {
    // The handler is shared by the whole process, so the one replaced here is kept and put back
    // after the loop.
    os::OutOfMemoryHandler previous = os::Memory::setOutOfMemoryHandler(&recordingHandler);
    for (const ImpossibleCase& c : kImpossibleSizes) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        gHandlerRecord = {};
        Surface quiet(c.format);
        quiet.allocate(c.width, c.height, -1, true);
        EXPECT_FALSE(quiet.hasPixels());
        EXPECT_EQ(quiet.width, c.width);
        EXPECT_EQ(quiet.height, c.height);
        EXPECT_EQ(gHandlerRecord.calls, 0);  // the no-throw form asks no handler

        // The handler is told the impossible size and asked again for as
        // long as it wants another attempt; its bad_alloc goes on.
        gHandlerRecord.retries = 2;
        EXPECT_THROW((void)Surface(c.format, Point{c.width, c.height}), std::bad_alloc);
        // Two answers of 1 use up the retries and the third call throws.
        EXPECT_EQ(gHandlerRecord.calls, 3);
        EXPECT_EQ(gHandlerRecord.requested, 0xFFFFFFFFu);

        Surface grown(c.format, Point{2, 2});
        // Unlike a resize that keeps its contents, reshape frees the old block before it asks for
        // the new one. A failure therefore leaves the surface without pixels, and callers must not
        // expect the 2 x 2 block back.
        EXPECT_THROW(grown.reshape(c.width, c.height, -1), std::bad_alloc);
        EXPECT_FALSE(grown.hasPixels());
        // The retries are spent by now, so this failure adds a single call to the three above.
        EXPECT_EQ(gHandlerRecord.calls, 4);
    }
    os::Memory::setOutOfMemoryHandler(previous);

    // The throwing handler of the thrower thread, as installed in the program.
    os::ThrowOnOutOfMemory throwing;
    EXPECT_THROW((void)Surface(Argb32, Point{65536, 65536}), std::bad_alloc);
}

TEST(SurfaceStorage, ImpossibleSizeWithoutAWillingHandlerEndsTheProcess) {
    struct Case {
        const char* name;
        os::OutOfMemoryHandler handler;
    } const cases[] = {
        {"no handler", nullptr},
        {"handler refusing a retry",
         [](os::OutOfMemoryInfo* info) {
             // A lambda without captures converts to the handler's function pointer type. The text
             // on stderr lets the parent process see which size the handler was told.
             std::fprintf(stderr, "told %zu\n", info->requestedBytes);
             return 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the handler installed there goes away with it
        // and nothing has to be restored. With no handler, or with an answer of 0, failImpossible
        // calls os::fatalError, which is expected to end the process with code 3.
        EXPECT_EXIT(
            {
                os::Memory::setOutOfMemoryHandler(c.handler);
                Surface s(Argb32, Point{65536, 65536});
            },
            ::testing::ExitedWithCode(3), c.handler ? "told 4294967295" : "");
    }
}

TEST(SurfaceStorage, NoThrowCopyWithoutMemoryHasSizeButNoPixels) {
    // Built before the heap starts refusing, since its own 64 * 64 * 4 = 16384 bytes are above the
    // limit set below.
    Filled source(Argb32, 64, 64, 0xFF102030u);
    {
        // The inner scope ends the refusal, so the same copy can succeed right after it.
        os::testing::RefusingHeap heap;
        heap.refuseAbove(1024);
        Surface copy(source, true);
        EXPECT_FALSE(copy.hasPixels());
        // allocate writes the size before it asks for the block, so a failed copy still tells how
        // large it would have been.
        EXPECT_EQ(copy.width, 64);
        EXPECT_EQ(copy.height, 64);
    }
    Surface copy(source, true);
    ASSERT_TRUE(copy.hasPixels());
    EXPECT_EQ(pixelsOf(copy), pixelsOf(source));

    // A source without pixels has nothing to copy.
    Surface unusable(Argb32);
    // A stride of 8 cannot hold 64 pixels of 4 bytes, so the quiet allocate leaves a sized surface
    // without pixels.
    unusable.allocate(64, 64, 8, true);
    ASSERT_FALSE(unusable.hasPixels());
    // Even the throwing form does not fail here: a source with null pixels has its size and stride
    // taken over and nothing is allocated.
    Surface none(unusable, false);
    EXPECT_FALSE(none.hasPixels());
    EXPECT_EQ(none.width, 64);
}

TEST(SurfaceStorage, CopyKeepsStrideAndPalette) {
    // A stride of 16 where 8 would be natural shows that the copy takes the source's stride and
    // does not compute its own.
    Filled source(Rgb555, 3, 2, 0x1234, 16);
    source.storePixel(2, 1, 0x7FFF);
    Surface copy(source, false);
    EXPECT_EQ(copy.stride, 16);
    EXPECT_EQ(copy.format, Rgb555);
    EXPECT_EQ(copy.bytesPerPixel, 2);
    EXPECT_EQ(pixelsOf(copy), pixelsOf(source));
    EXPECT_NE(copy.pixels, source.pixels);

    std::uint32_t entries[256];
    for (std::uint32_t i = 0; i < 256; ++i) entries[i] = 0xFF000000u | i * 0x010101u;
    Surface indexed(Argb32, Point{6, 2});
    indexed.setPalette(entries);
    // setPalette kept the original 6 * 4 * 2 = 48-byte block, so capacity still says 48 although
    // the rows now take 16.
    std::memset(indexed.pixels, 0x5A, indexed.capacity);
    Surface indexedCopy(indexed, false);
    ASSERT_NE(indexedCopy.palette, nullptr);
    EXPECT_NE(indexedCopy.palette, indexed.palette);
    EXPECT_EQ(std::memcmp(indexedCopy.palette, entries, sizeof entries), 0);
    // The copy must have its palette before it allocates: without one, a stride of 8 would be
    // refused as too short for six Argb32 pixels.
    EXPECT_EQ(indexedCopy.stride, 8);
    // Two rows of 8 bytes. The copy's block is sized from the rows, not from the source's 48 bytes
    // of capacity, so comparing more would read past it.
    EXPECT_EQ(std::memcmp(indexedCopy.pixels, indexed.pixels, 16), 0);
}

TEST(SurfaceStorage, ReshapeReplacesTheBlockOnlyWhenItGrowsPastTheCapacity) {
    Surface s(Argb32, Point{10, 10});
    std::uint32_t* const block = s.pixels;
    // 5 rows of 16 bytes need 80 of the 400 available. The capacity keeps the block's size, not
    // the current need, which is what lets the surface grow back without a new block.
    s.reshape(4, 5, -1);
    EXPECT_EQ(s.pixels, block);
    EXPECT_EQ(s.capacity, 400u);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.stride, 16);
    s.reshape(10, 10, -1);  // back to the capacity: still the same block
    EXPECT_EQ(s.pixels, block);
    // One more column makes 10 * 44 = 440 bytes, 40 more than the block has.
    s.reshape(11, 10, -1);
    EXPECT_EQ(s.capacity, 440u);
    EXPECT_EQ(s.width, 11);
    s.fillRect(Rect{0, 0, 11, 10}, 0xFFFFFFFFu);  // the whole new block is there
    EXPECT_TRUE(changedPixels(s, 0xFFFFFFFFu).empty());

    Surface empty(Rgb565);
    empty.reshape(3, 3, -1);
    EXPECT_TRUE(empty.hasPixels());
    EXPECT_EQ(empty.stride, 8);
}

TEST(SurfaceStorage, ResizeKeepsTheOverlapInEveryFormat) {
    for (std::int32_t format : kFormats) {
        SCOPED_TRACE(format);
        Surface s(format, Point{10, 10});
        // Each pixel gets its own value, at most 0x90A, so it survives a 16-bit store and a
        // misplaced row or column would show.
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 10; ++x)
                s.storePixel(x, y, static_cast<std::uint32_t>(0x100 * y + x + 1));
        // Five columns and ten rows overlap. Rows 10 to 19 are new and resize does not clear them,
        // so they are not compared.
        s.resize(Point{5, 20}, -1, true);
        EXPECT_EQ(s.width, 5);
        EXPECT_EQ(s.height, 20);
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 5; ++x)
                ASSERT_EQ(nativeAt(s, x, y), static_cast<std::uint32_t>(0x100 * y + x + 1));

        s.resize(Point{2, 2}, -1, false);  // without keep: a reshape
        EXPECT_EQ(s.width, 2);
    }
}

TEST(SurfaceStorage, ResizeOfAPaletteSurfaceCopiesOneBytePerPixel) {
    std::uint32_t entries[256] = {};
    Surface s(Argb32, Point{6, 3});
    s.setPalette(entries);
    ASSERT_EQ(s.stride, 8);
    // Writes the two padding bytes as well; the value gives the row in its high half and the
    // column in its low half.
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 8; ++x) s.row(y)[x] = static_cast<std::uint8_t>(16 * y + x);

    // Four bytes of each of two rows are kept. Had the copy used Argb32's bytesPerPixel, each row
    // would take 16 bytes and overrun the new 8-byte block.
    s.resize(Point{4, 2}, -1, true);
    ASSERT_EQ(s.stride, 4);
    EXPECT_EQ(s.capacity, 8u);
    const std::uint8_t expected[2][4] = {{0, 1, 2, 3}, {16, 17, 18, 19}};
    for (std::int32_t y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(s.row(y), expected[y], 4), 0) << y;

    s.resize(Point{9, 3}, -1, true);  // wider: the old rows' 4 bytes each
    ASSERT_EQ(s.stride, 12);
    EXPECT_EQ(std::memcmp(s.row(1), expected[1], 4), 0);
}

TEST(SurfaceStorage, FailedResizeLeavesTheSurfaceAsItWas) {
    Filled s(Rgb565, 8, 8, 0x1234);
    std::uint32_t* const block = s.pixels;
    {
        // Without a throwing handler, a refused request of the throwing kind would end the process
        // instead of reaching the catch block in resize.
        os::ThrowOnOutOfMemory throwing;
        os::testing::RefusingHeap heap;
        heap.refuseAbove(64);
        // The new block needs 40 * 80 = 3200 bytes. allocate has already overwritten the size,
        // stride, capacity and pointer when it fails, so resize must restore each of them from its
        // saved copies.
        EXPECT_THROW(s.resize(Point{40, 40}, -1, true), std::bad_alloc);
    }
    EXPECT_EQ(s.pixels, block);
    EXPECT_EQ(s.width, 8);
    EXPECT_EQ(s.height, 8);
    EXPECT_EQ(s.stride, 16);
    EXPECT_TRUE(changedPixels(s, 0x1234).empty());

    // A row of eight 16-bit pixels needs 16 bytes, so the stride of 4 fails before any allocation
    // and the same restore applies.
    EXPECT_THROW(s.resize(Point{8, 8}, 4, true), os::Exception);
    EXPECT_EQ(s.pixels, block);
    EXPECT_EQ(s.stride, 16);
}

TEST(SurfaceStorage, SwapExchangesEverythingButTheCounts) {
    std::uint32_t entries[256] = {};
    Surface a(Argb32, Point{3, 2});
    Surface b(Rgb565, Point{7, 5}, 16);
    b.setPalette(entries);
    // Set by hand so that the two counts differ. Both surfaces are locals and their destructor
    // does not look at the count.
    a.refCount = 4;
    std::uint32_t* const pa = a.pixels;
    std::uint32_t* const pb = b.pixels;
    std::uint32_t* const palette = b.palette;
    Surface::swap(a, b);
    EXPECT_EQ(a.refCount, 4);
    EXPECT_EQ(b.refCount, 1);
    EXPECT_EQ(a.width, 7);
    EXPECT_EQ(a.height, 5);
    EXPECT_EQ(a.format, Rgb565);
    EXPECT_EQ(a.bytesPerPixel, 2);
    EXPECT_EQ(a.stride, 8);
    // b had 5 rows of 16 bytes; its palette cut the stride to 8 but the 80-byte block stayed, and
    // both facts move with the swap.
    EXPECT_EQ(a.capacity, 80u);
    EXPECT_EQ(a.pixels, pb);
    EXPECT_EQ(a.palette, palette);
    EXPECT_EQ(b.pixels, pa);
    EXPECT_EQ(b.palette, nullptr);
    EXPECT_EQ(b.format, Argb32);
    EXPECT_EQ(b.stride, 12);
}

TEST(SurfaceStorage, SetPaletteTurnsRowsIntoBytes) {
    std::uint32_t entries[256];
    for (std::uint32_t i = 0; i < 256; ++i) entries[i] = i;
    Surface s(Rgb565, Point{5, 4});
    std::uint32_t* const block = s.pixels;
    s.setPalette(entries);
    EXPECT_EQ(s.stride, 8);
    EXPECT_EQ(s.pixels, block);  // 32 bytes fit the old 48
    // bytesPerPixel still describes the format. Code that needs the real pixel size of a surface
    // must look at palette first, as resize does.
    EXPECT_EQ(s.bytesPerPixel, 2);
    EXPECT_EQ(s.palette[200], 200u);
    entries[7] = 0xF800;
    s.setPalette(entries);  // a second palette only replaces the entries
    EXPECT_EQ(s.palette[7], 0xF800u);
    EXPECT_EQ(s.stride, 8);

    // Rows of one 16-bit pixel are narrower than the palette's 4 bytes.
    Surface narrow(Rgb565, Point{1, 4}, 2);
    ASSERT_EQ(narrow.capacity, 8u);
    narrow.setPalette(entries);
    // Four rows of 4 bytes need 16, twice the old 8-byte block, so this time setPalette replaces
    // the block and its contents are lost.
    EXPECT_EQ(narrow.stride, 4);
    EXPECT_EQ(narrow.capacity, 16u);
    std::memset(narrow.row(3), 0xEE, 4);  // the last row lies inside the block
}

TEST(SurfaceStorage, CountedPointerFreesTheSurfaceAtZero) {
    // A new surface already has a count of 1, and adopt takes over that reference without adding
    // another.
    auto held = os::RefPtr<Surface>::adopt(new Surface(Argb32, Point{4, 4}));
    std::uint32_t entries[256] = {};
    held->setPalette(entries);
    {
        os::RefPtr<Surface> second = held;
        EXPECT_EQ(held->refCount, 2);
        EXPECT_EQ(os::RefCounting<Surface>::count(held.get()), 2);
    }
    EXPECT_EQ(held->refCount, 1);
    // Dropping the last reference runs destroy, which frees the buffers and then deletes the
    // object. The destructor calls freeBuffers a second time, which works because the first call
    // set both pointers to null.
    held.release();  // the leak checker sees the block, palette and object go
    EXPECT_EQ(held.get(), nullptr);

    Surface s(Argb32, Point{2, 2});
    s.freeBuffers();
    EXPECT_FALSE(s.hasPixels());
    s.freeBuffers();  // and again: nothing left to free
}

// --- Fills -------------------------------------------------------------------

TEST(SurfaceFill, FillRectStoresTheNativeValueInsideTheRectangleOnly) {
    // Color has red in its low byte: Argb32 stores the word unchanged, alpha included, while the
    // 16-bit formats move red to their top bits and drop the alpha.
    struct Case {
        std::int32_t format;
        std::uint32_t fill, expected;
    } const cases[] = {
        {Argb32, 0, 0x800000FFu},
        {Rgb565, 0, 0xF800},
        {Rgb555, 0, 0x7C00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Filled s(c.format, 6, 4, c.fill);
        s.fillRect(Rect{1, 1, 4, 3}, 0x800000FFu);
        // The right and bottom edges are exclusive: x runs from 1 to 3 and y from 1 to 2.
        EXPECT_EQ(changedPixels(s, c.fill), points({{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
        EXPECT_EQ(nativeAt(s, 3, 2), c.expected);

        Filled one(c.format, 3, 3, c.fill);
        one.fillRectNative(Rect{2, 2, 3, 3}, 0x1234);
        EXPECT_EQ(changedPixels(one, c.fill), points({{2, 2}}));
        one.fillRectNative(Rect{2, 0, 2, 3}, 0x1234);  // empty: nothing
        one.fillRectNative(Rect{0, 2, 3, 1}, 0x1234);
        EXPECT_EQ(changedPixels(one, c.fill).size(), 1u);
    }
    Surface other(9, Point{3, 3});
    // allocate does not clear the block, so it is zeroed here to make any write by the calls below
    // visible.
    std::memset(other.pixels, 0, other.capacity);
    other.fillRect(Rect{0, 0, 3, 3}, 0xFFFFFFFFu);
    other.fillRectAlpha(Rect{0, 0, 3, 3}, 0x80FFFFFFu);
    other.drawFrame(Rect{0, 0, 3, 3}, 0xFFFFFFFFu);
    other.storePixel(1, 1, 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < other.capacity; ++i)
        ASSERT_EQ(reinterpret_cast<std::uint8_t*>(other.pixels)[i], 0) << i;
}

TEST(SurfaceFill, FillRectAlphaBlendsAndReplacesTheAlpha) {
    // Channels are weighted in 256ths: 255 * 128 / 256 gives 0x7F. In the last case alpha 255
    // still goes through the blend, so blue 31 becomes 31 * 255 / 256 = 30, or 0x1E, and not the
    // full 0x1F.
    struct Case {
        std::int32_t format;
        std::uint32_t dest;
        Color colour;
        std::uint32_t expected;
    } const cases[] = {
        {Argb32, 0x00000000u, 0x80FFFFFFu, 0x807F7F7Fu},  // premultiplied onto alpha 0
        {Argb32, 0xFF000000u, 0x80FFFFFFu, 0x807F7F7Fu},  // alpha replaced, not combined
        {Argb32, 0x40FFFFFFu, 0x20000000u, 0x20DFDFDFu},  // 255 * 224 / 256
        {Argb32, 0x00FFFFFFu, 0x000000FFu, 0x00000000u},  // alpha 0 onto alpha 0
        {Rgb565, 0x0000, 0x80FFFFFFu, 0x7BEF},
        {Rgb565, 0xFFFF, 0x80FFFFFFu, 0xFFFF},  // already the value
        {Rgb555, 0x0000, 0x80FFFFFFu, 0x3DEF},
        {Rgb555, 0x7C00, 0xFFFF0000u, 0x001E},  // 0x7C00 / 256 vanishes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << std::hex << c.dest);
        Filled s(c.format, 4, 3, c.dest);
        s.fillRectAlpha(Rect{1, 0, 3, 2}, c.colour);
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 4; ++x) {
                const bool inside = x >= 1 && x < 3 && y < 2;
                ASSERT_EQ(nativeAt(s, x, y), inside ? c.expected : c.dest) << x << "," << y;
            }
    }
}

TEST(SurfaceFill, RowsColumnsAndSinglePixels) {
    for (std::int32_t format : kFormats) {
        SCOPED_TRACE(format);
        Filled s(format, 5, 4, 0);
        s.fillRow(1, 4, 2, 0x12345678u);
        EXPECT_EQ(changedPixels(s, 0), points({{1, 2}, {2, 2}, {3, 2}}));
        const std::uint32_t stored = format == Argb32 ? 0x12345678u : 0x5678u;
        EXPECT_EQ(nativeAt(s, 3, 2), stored);  // the low half on 16-bit formats

        Filled c(format, 5, 4, 0);
        c.fillColumn(0, 4, 4, 0x12345678u);
        c.fillColumn(3, 1, 0, 0x1111u);  // empty
        EXPECT_EQ(changedPixels(c, 0), points({{4, 0}, {4, 1}, {4, 2}, {4, 3}}));
        EXPECT_EQ(nativeAt(c, 4, 3), stored);

        Filled p(format, 3, 3, 0);
        p.storePixel(2, 1, 0x12345678u);
        // Takes a Color and converts it, unlike storePixel above, which expects a value already in
        // the surface's format.
        p.setPixelColor(0, 2, 0xFF00FF00u);
        EXPECT_EQ(changedPixels(p, 0), points({{2, 1}, {0, 2}}));
        EXPECT_EQ(nativeAt(p, 0, 2), color::toNative(format, 0xFF00FF00u));
    }
    Filled s(Argb32, 4, 1, 0);
    s.fillRow32(0, 2, 0, 7);
    s.fillRow32(3, 3, 0, 9);
    EXPECT_EQ(pixelsOf(s), (std::vector<std::uint32_t>{7, 7, 0, 0}));
    Filled h(Rgb565, 4, 1, 0);
    h.fillRow16(2, 4, 0, 0xABCDEF);
    EXPECT_EQ(pixelsOf(h), (std::vector<std::uint32_t>{0, 0, 0xCDEF, 0xCDEF}));
}

TEST(SurfaceFill, PaletteSurfacesAreLeftToTheirOwners) {
    // One byte a pixel: stores of 2 or 4 bytes would run past the rows.
    std::uint32_t entries[256] = {};
    Surface s(Argb32, Point{5, 2});
    s.setPalette(entries);
    // The block still has the 40 bytes of its Argb32 form, so clearing and later scanning the
    // capacity also covers the bytes behind the 16 in use.
    std::memset(s.pixels, 0, s.capacity);
    s.fillRect(Rect{0, 0, 5, 2}, 0xFFFFFFFFu);
    s.fillRow(0, 5, 1, 0xFFFFFFFFu);
    s.fillColumn(0, 2, 4, 0xFFFFFFFFu);
    s.storePixel(4, 1, 0xFFFFFFFFu);
    // Alpha 255 goes through storePixel and 128 through the blend switch; each path has to turn
    // the palette surface away by itself.
    s.blendPixelAt(4, 1, 0xFFFFFFFFu, 255);
    s.blendPixelAt(4, 1, 0xFFFFFFFFu, 128);
    s.halveRow(0, 5, 0);
    s.fillRectAlpha(Rect{0, 0, 5, 2}, 0x80FFFFFFu);
    s.drawFrame(Rect{0, 0, 5, 2}, 0xFFFFFFFFu);
    s.darkenAt(4, 1, 100);
    s.halvePixel(4, 1);
    // A drawable source, so that the refusal can come only from the palette of the destination.
    Filled full(Argb32, 5, 2, 0xFFFFFFFFu);
    Surface::copyRect(full, s, Rect{0, 0, 5, 2}, Point{0, 0});
    Surface::blendKeyed(full, s, 0, 255);
    for (std::uint32_t i = 0; i < s.capacity; ++i)
        ASSERT_EQ(reinterpret_cast<std::uint8_t*>(s.pixels)[i], 0) << i;

    // Nor is a palette surface read as one of 2 or 4 bytes a pixel.
    Surface::copyRect(s, full, Rect{0, 0, 5, 2}, Point{0, 0});
    Surface::blendKeyed(s, full, 0x12345678u, 255);
    EXPECT_TRUE(changedPixels(full, 0xFFFFFFFFu).empty());
    // The bytes are all 0, so a search that read them as Argb32 would find the value.
    EXPECT_FALSE(s.findValue(Rect{0, 0, 1, 1}, 0));
}

// --- Per-pixel effects -------------------------------------------------------

TEST(SurfacePixel, DarkenHalveAndBlendByFormat) {
    // Halving shifts each channel without letting its low bit fall into its neighbour: 0xFFFF
    // masked with 0xF7DF and shifted gives 0x7BEF. Blending red at 128 over white keeps red full
    // and halves the other two. The Argb32 alpha rises from 0x80 to 0xC0, half the way to opaque.
    struct Case {
        std::int32_t format;
        std::uint32_t pixel, halved, darkened100, blended128;
    } const cases[] = {
        // blendPixelAt of 0x000000FF (red; Argb32 alpha byte unused) at 128.
        {Argb32, 0x80FFFFFFu, 0x807F7F7Fu, 0x80CCCCCCu, 0xC07F7FFFu},
        {Rgb565, 0xFFFF, 0x7BEF, 0xC658, 0xFBEF},
        {Rgb555, 0x7FFF, 0x3DEF, 0x6318, 0x7DEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::uint32_t red = color::toNative(c.format, 0x000000FFu);
        Filled s(c.format, 3, 1, c.pixel);
        s.halvePixel(0, 0);
        s.darkenAt(1, 0, 100);
        s.blendPixelAt(2, 0, red, 128);
        EXPECT_EQ(nativeAt(s, 0, 0), c.halved);
        EXPECT_EQ(nativeAt(s, 1, 0), c.darkened100);
        EXPECT_EQ(nativeAt(s, 2, 0), c.blended128);

        Filled t(c.format, 3, 1, c.pixel);
        t.darkenAt(0, 0, 255);
        t.blendPixelAt(1, 0, red, 0);  // alpha 0: nothing
        // Full alpha stores the value as it is, so the Argb32 pixel becomes 0x000000FF and even
        // its alpha byte is replaced.
        t.blendPixelAt(2, 0, red, 255);
        // Darkening at 255 ends at the halved colour, not at black.
        EXPECT_EQ(nativeAt(t, 0, 0), c.halved);
        EXPECT_EQ(nativeAt(t, 1, 0), c.pixel);
        EXPECT_EQ(nativeAt(t, 2, 0), red);

        Filled row(c.format, 5, 2, c.pixel);
        row.halveRow(1, 4, 1);
        row.halveRow(2, 2, 0);  // x0 = x1: nothing
        EXPECT_EQ(changedPixels(row, c.pixel), points({{1, 1}, {2, 1}, {3, 1}}));
        // halveRow shifts first and masks after, the reverse of halvePixel on 16-bit formats, and
        // must reach the same value.
        EXPECT_EQ(nativeAt(row, 3, 1), c.halved);
    }
}

TEST(SurfacePixel, DrawFrameOutlinesTheRectangle) {
    for (std::int32_t format : kFormats) {
        SCOPED_TRACE(format);
        Filled s(format, 6, 5, 0);
        s.drawFrame(Rect{1, 1, 5, 4}, 0xFFFFFFFFu);
        EXPECT_EQ(changedPixels(s, 0),
                  points({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}));
        EXPECT_EQ(nativeAt(s, 4, 3), color::toNative(format, 0xFFFFFFFFu));

        Filled one(format, 3, 3, 0);
        // In a frame of one pixel both columns and both rows fall on the same place; nothing may
        // spill over to x1 or y1.
        one.drawFrame(Rect{2, 0, 3, 1}, 0xFFFFFFFFu);
        EXPECT_EQ(changedPixels(one, 0), points({{2, 0}}));
    }
}

TEST(SurfacePixel, FindValueSearchesArgb32Only) {
    Filled s(Argb32, 4, 4, 0xFF000000u);
    s.storePixel(3, 2, 0x12345678u);
    EXPECT_TRUE(s.findValue(Rect{0, 0, 4, 4}, 0x12345678u));
    EXPECT_TRUE(s.findValue(Rect{3, 2, 4, 3}, 0x12345678u));
    // Column 3 is the exclusive edge here, so the pixel at (3, 2) lies just outside; the next
    // rectangle starts one row below it.
    EXPECT_FALSE(s.findValue(Rect{0, 0, 3, 4}, 0x12345678u));
    EXPECT_FALSE(s.findValue(Rect{0, 3, 4, 4}, 0x12345678u));
    EXPECT_FALSE(s.findValue(Rect{1, 1, 1, 4}, 0xFF000000u));  // empty

    Filled h(Rgb565, 4, 4, 0x5678);
    EXPECT_FALSE(h.findValue(Rect{0, 0, 4, 4}, 0x5678));
}

// --- Two surfaces --------------------------------------------------------------

struct PairCase {
    // Both values are native ones: source in the format from, expected in the format to.
    std::int32_t from, to;
    std::uint32_t source, expected;
};

TEST(SurfaceCopy, CopyRectConvertsEveryFormatPair) {
    // 0x80123456 has red 0x56, green 0x34 and blue 0x12. For Rgb565 they shrink to 10, 13 and 2,
    // which pack to 0x51A2. Widening fills the low bits with zeros, so white from 16 bits becomes
    // 0xFFF8FCF8, and green 31 of Rgb555 becomes 62 in 0xFFDF.
    const PairCase cases[] = {
        {Argb32, Argb32, 0x80123456u, 0x80123456u}, {Argb32, Rgb565, 0x80123456u, 0x51A2},
        {Argb32, Rgb555, 0x80123456u, 0x28C2},      {Rgb565, Argb32, 0xFFFF, 0xFFF8FCF8u},
        {Rgb565, Rgb565, 0xFFFF, 0xFFFF},           {Rgb565, Rgb555, 0xFFFF, 0x7FFF},
        {Rgb555, Argb32, 0x7FFF, 0xFFF8F8F8u},      {Rgb555, Rgb565, 0x7FFF, 0xFFDF},
        {Rgb555, Rgb555, 0x7C1F, 0x7C1F},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        // The source's column 1 of rows 0 and 1 holds the value, the rest 0.
        Filled source(c.from, 3, 2, 0);
        source.storePixel(1, 0, c.source);
        source.storePixel(1, 1, c.source);
        Filled dest(c.to, 4, 4, 0x1111);
        // The point is the source pixel for the rectangle's top left corner: destination (1, 1)
        // reads source (1, 0), and (2, 2) reads (2, 1).
        Surface::copyRect(source, dest, Rect{1, 1, 3, 3}, Point{1, 0});
        // A 16-bit 0 widens to opaque black.
        const std::uint32_t zero = c.to == Argb32 && c.from != Argb32 ? 0xFF000000u : 0;
        EXPECT_EQ(nativeAt(dest, 1, 1), c.expected);
        EXPECT_EQ(nativeAt(dest, 1, 2), c.expected);
        EXPECT_EQ(nativeAt(dest, 2, 1), zero);
        EXPECT_EQ(nativeAt(dest, 2, 2), zero);
        EXPECT_EQ(changedPixels(dest, 0x1111), points({{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    }
    Surface other(9, Point{2, 2});
    Filled dest(Argb32, 2, 2, 5);
    Surface::copyRect(other, dest, Rect{0, 0, 2, 2}, Point{0, 0});
    EXPECT_TRUE(changedPixels(dest, 5).empty());
}

TEST(SurfaceCopy, CopyWithinOneSurfaceReadsEachRowBeforeOverwritingIt) {
    Surface s(Argb32, Point{2, 5});
    for (std::int32_t y = 0; y < 5; ++y) s.fillRow(0, 2, y, static_cast<std::uint32_t>(y));
    // The target lies below the source, so rows are taken from the last to the first. From the
    // top, row 0 would be copied into row 1 and then on into all the others.
    Surface::copyRect(s, s, Rect{0, 1, 2, 5}, Point{0, 0});  // one row down
    EXPECT_EQ(pixelsOf(s), (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 1, 2, 2, 3, 3}));
    // Here the target lies above, and the top row has to go first: rows 2, 3 and 4 land in 0, 1
    // and 2.
    Surface::copyRect(s, s, Rect{0, 0, 2, 3}, Point{0, 2});  // two rows up
    EXPECT_EQ(pixelsOf(s), (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3, 2, 2, 3, 3}));
    Surface::copyRect(s, s, Rect{1, 0, 2, 5}, Point{0, 0});  // one column right
    EXPECT_EQ(pixelsOf(s), (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3, 2, 2, 3, 3}));
}

struct KeyedCase {
    std::int32_t from, to;
    std::uint32_t source, dest;
    // A Color, converted to the source's format before it is compared, while source and dest are
    // native values.
    Color key;
    std::uint32_t opacity, expected;
};

TEST(SurfaceCopy, BlendKeyedForEveryFormatPair) {
    // At opacity 64, white over 0x80204060 gives 255 * 64 / 256 plus three quarters of each
    // channel: 0x20 becomes 0x57. Alpha moves a quarter of the way from 0x80 to opaque, 0xA0. Even
    // at 255 a channel loses a little, 255 * 255 / 256 = 254, hence 0xFE and 0xF7 in the results.
    const KeyedCase cases[] = {
        // The source's alpha byte never enters the arithmetic.
        {Argb32, Argb32, 0x00FFFFFFu, 0xFF000000u, 0x12345678u, 128, 0xFF7F7F7Fu},
        {Argb32, Argb32, 0xFFFFFFFFu, 0x80204060u, 0, 64, 0xA0576F87u},
        // Opacity 0: an opaque destination stays, a transparent one turns to 0.
        {Argb32, Argb32, 0xFFFFFFFFu, 0xFF102030u, 0, 0, 0xFF102030u},
        {Argb32, Argb32, 0xFFFFFFFFu, 0x00102030u, 0, 0, 0x00000000u},
        // The key: the whole word of an Argb32 source, the converted value of a
        // 16-bit one.
        {Argb32, Argb32, 0xFF0000FFu, 0xFF000000u, 0xFF0000FFu, 255, 0xFF000000u},
        {Argb32, Argb32, 0xFF0000FFu, 0xFF000000u, 0x000000FFu, 255, 0xFF0000FEu},
        {Rgb565, Rgb565, 0xF800, 0x0000, 0x000000FFu, 255, 0x0000},
        {Rgb555, Argb32, 0x7C00, 0xFF000000u, 0x000000FFu, 255, 0xFF000000u},
        {Argb32, Rgb565, 0xFFFFFFFFu, 0x0000, 0, 128, 0x7BEF},
        {Argb32, Rgb555, 0xFFFFFFFFu, 0x0000, 0, 128, 0x3DEF},
        {Rgb565, Argb32, 0xFFFF, 0x00000000u, 0, 128, 0x807C7E7Cu},
        {Rgb565, Rgb565, 0xFFFF, 0x0000, 0, 128, 0x7BEF},
        {Rgb565, Rgb555, 0xFFFF, 0x0000, 0, 128, 0x3DEF},
        {Rgb555, Argb32, 0x7FFF, 0xFF000000u, 0, 255, 0xFFF7F7F7u},
        {Rgb555, Rgb565, 0x7FFF, 0x0000, 0, 128, 0x7BEF},
        {Rgb555, Rgb555, 0x7C00, 0x001F, 0, 128, 0x3C0F},
        // A 16-bit destination that already holds the converted pixel stays.
        {Argb32, Rgb565, 0x00FFFFFFu, 0xFFFF, 0, 17, 0xFFFF},
    };
    for (const KeyedCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.from << " -> " << c.to << " " << std::hex << c.source << " over " << c.dest);
        Filled source(c.from, 3, 2, c.source);
        Filled dest(c.to, 3, 2, c.dest);
        Surface::blendKeyed(source, dest, c.key, c.opacity);
        EXPECT_EQ(pixelsOf(dest), std::vector<std::uint32_t>(6, c.expected));
    }
}

TEST(SurfaceCopy, BlendKeyedStaysInsideSurfacesOfUnequalSize) {
    Filled source(Argb32, 2, 6, 0xFFFFFFFFu);
    Filled dest(Argb32, 5, 3, 0xFF000000u);
    // The common part is 2 columns by 3 rows, taken from the top left corner of both surfaces.
    Surface::blendKeyed(source, dest, 0, 255);
    EXPECT_EQ(changedPixels(dest, 0xFF000000u), points({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
    Surface::blendKeyed(dest, source, 0x12345678u, 1000);  // opacity above 255 is 255
    // The first call left 0xFE in the destination's channels. Blended back at 255 that gives (254
    // * 255 + 255) / 256 = 254. Row 2 is the last common row, so row 3 keeps its white.
    EXPECT_EQ(nativeAt(source, 1, 2), 0xFFFEFEFEu);
    EXPECT_EQ(nativeAt(source, 1, 3), 0xFFFFFFFFu);
}

}  // namespace

}  // namespace graphics
