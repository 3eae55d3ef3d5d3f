/*
 * Exercises the coverage masks, the plot policies, the rasterizer flush, the stamps and the level
 * map on surfaces small enough to compare pixel by pixel. A test builds a painter filled with one
 * known value, sets a mode so that the masks get their size, places mask bits, draws, and then
 * reads back both the pixels and the masks. That order matters, because a mask without words
 * silently ignores every write. Drawn values differ from the background, so a skipped pixel can be
 * told from a stored one.
 */
#include "graphics/raster/core/Plot.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/RefusingHeap.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

// --- Coverage masks ------------------------------------------------------------

TEST(CoverageMaskTest, ResizeRoundsWidthAndKeepsBitsForTheSameShape) {
    // Widths round up to whole 32-bit words, so 100 pixels take 128 bits, or 4 words a row and 40
    // for ten rows. The shape is compared after rounding: 97 gives the same 128 bits and keeps the
    // contents, while an eleventh row makes 44 words and starts cleared.
    CoverageMask m;
    ASSERT_TRUE(m.resize(100, 10));
    EXPECT_EQ(m.widthBits, 128);
    EXPECT_EQ(m.height, 10);
    EXPECT_EQ(m.words.size(), 40u);
    EXPECT_TRUE(m.isSized());
    m.set(99, 9);
    m.set(0, 0);
    ASSERT_TRUE(m.resize(97, 10));  // rounds to the same 128 bits
    EXPECT_TRUE(m.test(99, 9));
    EXPECT_TRUE(m.test(0, 0));
    ASSERT_TRUE(m.resize(100, 11));  // a new shape clears
    EXPECT_EQ(m.words.size(), 44u);
    EXPECT_FALSE(m.test(99, 9));
    EXPECT_FALSE(m.test(0, 0));
}

// Width 40 rounds to 64 bits, so a row is two words and row 1 starts at bit 64. Bits count from
// the low end of a word, which puts x = 31 in the top bit. testAndSet returns true only when the
// bit was clear before, and plotMark and plotAlphaOnce depend on that.
TEST(CoverageMaskTest, BitLayoutTestAndSetAndReset) {
    CoverageMask m;
    ASSERT_TRUE(m.resize(40, 3));
    EXPECT_TRUE(m.testAndSet(33, 1));  // bit 33 + 64 = 97: word 3, bit 1
    EXPECT_EQ(m.words[3], 2u);
    EXPECT_FALSE(m.testAndSet(33, 1));
    EXPECT_EQ(m.words[3], 2u);
    m.reset(33, 1);
    EXPECT_EQ(m.words[3], 0u);
    m.set(31, 0);
    EXPECT_EQ(m.words[0], 0x80000000u);
    m.clear();
    EXPECT_EQ(m.words[0], 0u);
}

// The mask has three words a row and two rows, filled with ones so that a bit cleared by mistake
// shows as well as one left over. The run 30..66 covers the top two bits of word 0, the whole of
// word 1 and the low two bits of word 2, because the end is exclusive.
TEST(CoverageMaskTest, ClearRunMasksPartialWordsAndZeroesWholeOnes) {
    struct Case {
        std::int32_t x0, x1, y;
        std::vector<std::uint32_t> expected;  // the words of the mask afterwards
    };
    const Case cases[] = {
        {30, 66, 0, {0x3FFFFFFFu, 0u, 0xFFFFFFFCu, ~0u, ~0u, ~0u}},
        {4, 8, 0, {0xFFFFFF0Fu, ~0u, ~0u, ~0u, ~0u, ~0u}},
        {0, 32, 1, {~0u, ~0u, ~0u, 0u, ~0u, ~0u}},
        {95, 96, 1, {~0u, ~0u, ~0u, ~0u, ~0u, 0x7FFFFFFFu}},
        {-50, 200, 1, {~0u, ~0u, ~0u, 0u, 0u, 0u}},  // cut to the row
        {10, 5, 0, {~0u, ~0u, ~0u, ~0u, ~0u, ~0u}},  // empty
        {0, 96, 2, {~0u, ~0u, ~0u, ~0u, ~0u, ~0u}},  // past the last row
    };
    for (const Case& c : cases) {
        CoverageMask m;
        ASSERT_TRUE(m.resize(96, 2));
        for (std::uint32_t& w : m.words) w = ~0u;
        m.clearRun(c.x0, c.x1, c.y);
        EXPECT_EQ(std::vector<std::uint32_t>(m.words.begin(), m.words.end()), c.expected)
            << c.x0 << ".." << c.x1 << " row " << c.y;
    }
}

// Outside the mask test reads as unprotected and testAndSet reports no new bit, so a caller does
// not go on to mark a second mask. Here (0, 2) would be bit 64 of a mask that holds 64 bits, one
// past the end.
TEST(CoverageMaskTest, AccessOutsideTheMaskIsIgnored) {
    CoverageMask m;
    EXPECT_FALSE(m.test(0, 0));
    m.set(0, 0);
    EXPECT_TRUE(m.words.isEmpty());
    ASSERT_TRUE(m.resize(32, 2));
    m.set(INT_MAX, INT_MAX);
    m.set(0, 2);
    EXPECT_FALSE(m.testAndSet(-1, -1));
    EXPECT_EQ(m.words[0] | m.words[1], 0u);
    // A negative width counts as an empty shape, not as a failure. isSized stays true with no
    // words at all, so it does not prove that there are bits to reach.
    ASSERT_TRUE(m.resize(-5, 3));
    EXPECT_EQ(m.words.size(), 0u);
    EXPECT_TRUE(m.isSized());
}

TEST(CoverageMaskTest, ResizeThatRunsOutOfMemoryLeavesAnEmptyMask) {
    CoverageMask m;
    ASSERT_TRUE(m.resize(32, 2));
    m.set(3, 1);
    {
        // The block ends the refusing heap's life before the painter further down has to allocate
        // its surface.
        os::testing::RefusingHeap refuse;
        refuse.refuseAll(true);
        EXPECT_FALSE(m.resize(4096, 4096));
    }
    // Not the new size over the old words: nothing that any bit access of
    // the new size could reach beyond.
    EXPECT_EQ(m.widthBits, 0);
    EXPECT_EQ(m.height, 0);
    EXPECT_EQ(m.words.size(), 0u);
    EXPECT_TRUE(m.isSized());
    // These coordinates lie inside the size that was refused. They are ignored because width and
    // height fell back to 0 together with the words.
    m.set(4000, 4000);
    m.clearRun(0, 4096, 4095);
    EXPECT_FALSE(m.test(3, 1));
    EXPECT_FALSE(m.testAndSet(4000, 4000));

    // The painter's masks follow: a mode set while memory runs out leaves
    // policies that read nothing protected and write no bit.
    Painter p = makePainter(Argb32, 40, 40, 0);
    {
        os::testing::RefusingHeap refuse;
        refuse.refuseAll(true);
        // Setting the mode resizes the masks, and here that allocation is refused.
        p.setMode(DrawModeMarkLine);
    }
    EXPECT_EQ(p.mask1.words.size(), 0u);
    // testAndSet returns false on the empty mask, so mask2 is not touched, yet the pixel is
    // stored. plotUnderMask finds nothing protected and stores too. Running out of memory costs
    // the masking, not the drawing.
    plotMark<Pixel32>(p, 39, 39, 9);
    plotUnderMask<Pixel32>(p, 1, 1, 9);
    EXPECT_EQ(nativeAt(p, 39, 39), 9u);
    EXPECT_EQ(nativeAt(p, 1, 1), 9u);
}

// --- Plotting policies over a 2 x 2 mask fixture ----------------------------
// Pixel (x, y) starts with mask1 = x and mask2 = y: (0,0) free, (1,0)
// protected only, (0,1) drawn this pass only, (1,1) both.

struct Fixture {
    Painter p;
    explicit Fixture(std::int32_t format) : p(makePainter(format, 2, 2, 0)) {
        // Comes before the bits are set, since it gives the masks their size and an unsized mask
        // would drop them.
        p.setMode(DrawModeOnce);
        p.mask1.set(1, 0);
        p.mask1.set(1, 1);
        p.mask2.set(0, 1);
        p.mask2.set(1, 1);
    }
    // The order is x first, then y, the same as in the rows of kPolicyCases and in the pixels that
    // checkPoliciesOn reads.
    std::vector<int> bits(const CoverageMask& m) const {
        return {m.test(0, 0), m.test(1, 0), m.test(0, 1), m.test(1, 1)};
    }
};

using PolicyCall = std::function<void(Painter&, std::int32_t, std::int32_t, std::uint32_t)>;

// Pairs each policy with its name, so that one table of expected results serves the three pixel
// types although the function pointers differ for each.
template <class Px>
std::vector<std::pair<std::string, PolicyCall>> policiesOf() {
    // Fixes alpha at 255, where the alpha policies store instead of blending. The pixel then holds
    // exactly the drawn value, and the two kinds of policy can share one signature and one check.
    auto alpha = [](auto f) {
        return [f](Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) { f(p, x, y, v, 255); };
    };
    return {
        {"plotStore", &plotStore<Px>},
        {"plotUnderMask", &plotUnderMask<Px>},
        {"plotMark", &plotMark<Px>},
        {"plotReclaim", &plotReclaim<Px>},
        {"plotSameMasks", &plotSameMasks<Px>},
        {"plotAlpha", alpha(&plotAlpha<Px>)},
        {"plotAlphaOnce", alpha(&plotAlphaOnce<Px>)},
        {"plotAlphaUnderMask", alpha(&plotAlphaUnderMask<Px>)},
        {"plotAlphaReclaim", alpha(&plotAlphaReclaim<Px>)},
    };
}

// What a fresh Fixture holds after a policy has been applied once to each of its four pixels.
struct PolicyCase {
    const char* name;
    std::vector<int> written;  // (0,0), (1,0), (0,1), (1,1)
    std::vector<int> mask1;
    std::vector<int> mask2;
};

// plotMark sets mask2 only where the mask1 bit is new, so (1,0) stays 0 there although it is
// stored. plotReclaim refuses (1,0) but takes (1,1) back and clears its mask1 bit. plotAlphaOnce
// draws (0,0) alone, as the other three are protected or already drawn in this pass, and records
// it in mask2.
const PolicyCase kPolicyCases[] = {
    {"plotStore", {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}},
    {"plotUnderMask", {1, 0, 1, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}},
    {"plotMark", {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 1, 1}},
    {"plotReclaim", {1, 0, 1, 1}, {0, 1, 0, 0}, {0, 0, 1, 1}},
    {"plotSameMasks", {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}},
    {"plotAlpha", {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}},
    {"plotAlphaOnce", {1, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 1}},
    {"plotAlphaUnderMask", {1, 0, 1, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}},
    {"plotAlphaReclaim", {1, 0, 1, 1}, {0, 1, 0, 0}, {0, 0, 1, 1}},
};

// The value must fit the pixel type and must not be 0, because 0 is the background and stands for
// a pixel left alone.
template <class Px>
void checkPoliciesOn(std::uint32_t value) {
    for (const auto& [name, call] : policiesOf<Px>()) {
        const PolicyCase* c = nullptr;
        for (const PolicyCase& k : kPolicyCases)
            if (name == k.name) c = &k;
        // A policy without a row in the table stops the check here, before the null pointer is
        // used.
        ASSERT_NE(c, nullptr) << name;
        // Built anew for each policy, since several of them change the masks.
        Fixture f(Px::format);
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < 2; ++x) call(f.p, x, y, value);
        std::vector<int> written;
        // A pixel that holds neither the value nor the background becomes -1, which matches no
        // expected row, so a wrong store is not mistaken for a skipped one.
        for (std::uint32_t v : pixelsOf(f.p)) written.push_back(v == value ? 1 : v == 0 ? 0 : -1);
        EXPECT_EQ(written, c->written) << name << " format " << Px::format;
        EXPECT_EQ(f.bits(f.p.mask1), c->mask1) << name << " format " << Px::format;
        EXPECT_EQ(f.bits(f.p.mask2), c->mask2) << name << " format " << Px::format;

        // Outside the clip nothing is written and no bit changes.
        Fixture clipped(Px::format);
        // Leaves only (0,0) inside the clip. The pixels tried next include ones whose bits
        // plotMark or plotReclaim would change, which shows that the clip is tested before the
        // masks are touched.
        clipped.p.setClip(Rect(0, 0, 1, 1));
        call(clipped.p, 1, 0, value);
        call(clipped.p, 1, 1, value);
        call(clipped.p, 0, 1, value);
        call(clipped.p, -1, 0, value);
        call(clipped.p, INT_MAX, INT_MIN, value);
        EXPECT_EQ(testing::changedPixels(clipped.p, 0).size(), 0u) << name;
        EXPECT_EQ(clipped.bits(clipped.p.mask1), (std::vector<int>{0, 1, 0, 1})) << name;
        EXPECT_EQ(clipped.bits(clipped.p.mask2), (std::vector<int>{0, 0, 1, 1})) << name;
    }
}

// 0xA5A5 uses the top bit of a 565 pixel, while 0x5A5A stays within the 15 bits of a 555 one.
TEST(PlotPolicies, EveryPolicyAgainstTheMaskFixture) {
    checkPoliciesOn<Pixel32>(0x12345678);
    checkPoliciesOn<Pixel565>(0xA5A5);
    checkPoliciesOn<Pixel555>(0x5A5A);
}

TEST(PlotPolicies, MarkTwiceStoresAgainWithoutNewBits) {
    Painter p = makePainter(Argb32, 3, 1, 0);
    p.setMode(DrawModeMarkLine);
    plotMark<Pixel32>(p, 1, 0, 0xAA);
    EXPECT_TRUE(p.mask1.test(1, 0));
    EXPECT_TRUE(p.mask2.test(1, 0));
    // Stands for the start of a new pass: mask1 still protects the pixel, but nothing counts as
    // drawn yet. The second plotMark finds the mask1 bit already set, so it stores the value and
    // leaves mask2 clear.
    p.mask2.clear();
    plotMark<Pixel32>(p, 1, 0, 0xBB);
    EXPECT_EQ(nativeAt(p, 1, 0), 0xBBu);
    EXPECT_TRUE(p.mask1.test(1, 0));
    EXPECT_FALSE(p.mask2.test(1, 0));
}

// At alpha 255 the value is stored whole, top byte included, so an opaque destination can end with
// alpha 0; the blend would have kept its own alpha. At 128 the red field goes from 31 to 15, which
// is 0x7800 in 565 and 0x3C00 in 555.
TEST(PlotPolicies, AlphaZeroDrawsNothingAndOtherAlphasBlendByFormat) {
    struct Case {
        std::int32_t format;
        std::uint32_t dest, value, alpha, expected;
    };
    const Case cases[] = {
        {Argb32, 0xFF000000, 0x00FFFFFF, 128, 0xFF7F7F7F},
        {Argb32, 0x00000000, 0x00FFFFFF, 128, 0x807F7F7F},
        {Argb32, 0xFF000000, 0x00FFFFFF, 0, 0xFF000000},
        {Argb32, 0x11223344, 0x00FFFFFF, 255, 0x00FFFFFF},  // stored, not blended
        {Rgb565, 0x0000, 0xF800, 128, 0x7800},
        {Rgb565, 0x0000, 0xF800, 0, 0x0000},
        {Rgb565, 0x1234, 0xF800, 255, 0xF800},
        {Rgb555, 0x0000, 0x7C00, 128, 0x3C00},
        {Rgb555, 0x0000, 0x7C00, 0, 0x0000},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(c.format, 1, 1, c.dest);
        withPixelType(c.format, [&](auto px) { plotAlpha<decltype(px)>(p, 0, 0, c.value, c.alpha); });
        EXPECT_EQ(nativeAt(p, 0, 0), c.expected) << c.format << " alpha " << c.alpha;
    }
}

// The callable is compiled for each pixel type but run for the matching one alone. For a refused
// format it is not run at all, so a caller that needs a result has to set a default first, as
// coverageCallbackFor does with null.
TEST(PlotPolicies, WithPixelTypeRefusesOtherFormats) {
    int calls = 0;
    EXPECT_FALSE(withPixelType(0, [&](auto) { ++calls; }));
    EXPECT_FALSE(withPixelType(4, [&](auto) { ++calls; }));
    std::int32_t seen = 0;
    EXPECT_TRUE(withPixelType(Rgb555, [&](auto px) { seen = decltype(px)::format; }));
    EXPECT_EQ(seen, Rgb555);
    EXPECT_EQ(calls, 0);
}

// --- Coverage callbacks and runs of the rasterizer flush ---------------------

TEST(PlotCoverage, CallbacksStoreBlendOrSkipByCoverageAndMask) {
    struct Case {
        const char* name;
        CoverageCallback call;
        std::uint32_t coverage;
        bool protectedPixel;
        std::uint32_t expected;
        bool mask1After;
    };
    // With coverage 1 the blend gives 255 * 1 / 256 = 0, so the pixel looks unchanged and yet
    // coverPixelSetMask protects it. Coverage 0 returns before the mask is reached. A full store
    // carries the top byte 0 of the paint value, while a blend over the opaque background keeps
    // alpha 255.
    const Case cases[] = {
        {"plain 0", &coverPixel<Pixel32>, 0, false, 0xFF000000, false},
        {"plain 255", &coverPixel<Pixel32>, 255, false, 0x00FFFFFF, false},
        {"plain 128", &coverPixel<Pixel32>, 128, false, 0xFF7F7F7F, false},
        {"plain ignores mask", &coverPixel<Pixel32>, 255, true, 0x00FFFFFF, true},
        {"under mask, free", &coverPixelUnderMask<Pixel32>, 128, false, 0xFF7F7F7F, false},
        {"under mask, protected", &coverPixelUnderMask<Pixel32>, 255, true, 0xFF000000, true},
        {"set mask", &coverPixelSetMask<Pixel32>, 1, false, 0xFF000000, true},
        {"set mask 255", &coverPixelSetMask<Pixel32>, 255, false, 0x00FFFFFF, true},
        {"set mask 0", &coverPixelSetMask<Pixel32>, 0, false, 0xFF000000, false},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 2, 1, 0xFF000000);
        // The callback comes from the table, so the mode matters here for giving mask1 its size,
        // which must happen before the protected bit is set.
        p.setMode(DrawModeMask);
        if (c.protectedPixel) p.mask1.set(1, 0);
        RowPaint paint{&p, 0x00FFFFFF};
        c.call(paint, 1, 0, c.coverage);
        EXPECT_EQ(nativeAt(p, 1, 0), c.expected) << c.name;
        EXPECT_EQ(nativeAt(p, 0, 0), 0xFF000000u) << c.name;
        EXPECT_EQ(p.mask1.test(1, 0), c.mask1After) << c.name;
        // Outside the surface nothing is touched.
        c.call(paint, 2, 0, 255);
        c.call(paint, -1, 0, 255);
        c.call(paint, 0, 1, 255);
    }
}

// Half coverage turns a full red field of 31 into 15, at bit 11 in 565 and at bit 10 in 555. No
// mode is set first, because coverPixel does not look at the masks.
TEST(PlotCoverage, SixteenBitCallbacksUseTheirFieldLayout) {
    Painter p565 = makePainter(Rgb565, 1, 1, 0);
    RowPaint a{&p565, 0xF800};
    coverPixel<Pixel565>(a, 0, 0, 128);
    EXPECT_EQ(nativeAt(p565, 0, 0), 0x7800u);
    Painter p555 = makePainter(Rgb555, 1, 1, 0);
    RowPaint b{&p555, 0x7C00};
    coverPixel<Pixel555>(b, 0, 0, 128);
    EXPECT_EQ(nativeAt(p555, 0, 0), 0x3C00u);
}

TEST(PlotCoverage, RunFormsOverAMaskedRow) {
    // Row of 8 pixels; mask A has pixels 2, 3 and 6 set, mask B pixels 3 and 4.
    struct Case {
        const char* name;
        RunForm run;
        std::vector<int> written;
        std::vector<int> maskA;
        std::vector<int> maskB;
    };
    // The run covers 1..6, so pixels 0 and 7 show whether either end is overrun. runMark adds a B
    // bit only where A was clear: 1, 4 and 5 are new, 4 was set already, and 2 and 6 get none.
    // runSameMasks writes 1 and 5, where both bits are clear, and 3, where both are set.
    const Case cases[] = {
        {"runStore",
         &runStore<Pixel565>,
         {0, 1, 1, 1, 1, 1, 1, 0},
         {0, 0, 1, 1, 0, 0, 1, 0},
         {0, 0, 0, 1, 1, 0, 0, 0}},
        {"runUnmask",
         &runUnmask<Pixel565>,
         {0, 1, 1, 1, 1, 1, 1, 0},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 1, 1, 0, 0, 0}},
        {"runMark",
         &runMark<Pixel565>,
         {0, 1, 1, 1, 1, 1, 1, 0},
         {0, 1, 1, 1, 1, 1, 1, 0},
         {0, 1, 0, 1, 1, 1, 0, 0}},
        {"runUnderMask",
         &runUnderMask<Pixel565>,
         {0, 1, 0, 0, 1, 1, 0, 0},
         {0, 0, 1, 1, 0, 0, 1, 0},
         {0, 0, 0, 1, 1, 0, 0, 0}},
        {"runSetMask",
         &runSetMask<Pixel565>,
         {0, 1, 1, 1, 1, 1, 1, 0},
         {0, 1, 1, 1, 1, 1, 1, 0},
         {0, 0, 0, 1, 1, 0, 0, 0}},
        {"runSameMasks",
         &runSameMasks<Pixel565>,
         {0, 1, 0, 1, 0, 1, 0, 0},
         {0, 0, 1, 1, 0, 0, 1, 0},
         {0, 0, 0, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Rgb565, 8, 2, 0);
        p.setMode(DrawModeOnce);
        for (std::int32_t x : {2, 3, 6}) p.mask1.set(x, 0);
        for (std::int32_t x : {3, 4}) p.mask2.set(x, 0);
        // The bounds are x0 = 1 and an exclusive x1 = 7.
        c.run(*p.target, p.mask1, p.mask2, 1, 7, 0, 0xBEEF);
        std::vector<int> written, a, b;
        for (std::int32_t x = 0; x < 8; ++x) {
            written.push_back(nativeAt(p, x, 0) == 0xBEEF);
            a.push_back(p.mask1.test(x, 0));
            b.push_back(p.mask2.test(x, 0));
        }
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_EQ(a, c.maskA) << c.name;
        EXPECT_EQ(b, c.maskB) << c.name;
        // The second row is untouched, and runs past the surface are cut.
        c.run(*p.target, p.mask1, p.mask2, INT_MIN, INT_MAX, 5, 0x1111);
        // A row outside the surface is refused as a whole before the x range is cut. As an
        // unsigned number -1 is larger than any height, so one comparison covers both ends.
        c.run(*p.target, p.mask1, p.mask2, INT_MIN, INT_MAX, -1, 0x1111);
        for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(nativeAt(p, x, 1), 0u) << c.name;
    }
}

// In DrawModeUnmask the two halves of the flush differ: partly covered pixels use the plain
// coverPixel, and only the fully covered runs clear mask1. The line modes and unknown formats give
// null, which a caller has to check before calling.
TEST(PlotCoverage, FlushChoosesByModeAndFormat) {
    EXPECT_EQ(coverageCallbackFor(Argb32, DrawModeNormal), &coverPixel<Pixel32>);
    EXPECT_EQ(coverageCallbackFor(Rgb565, DrawModeUnmask), &coverPixel<Pixel565>);
    EXPECT_EQ(coverageCallbackFor(Rgb555, DrawModeUnderMask), &coverPixelUnderMask<Pixel555>);
    EXPECT_EQ(coverageCallbackFor(Argb32, DrawModeMask), &coverPixelSetMask<Pixel32>);
    EXPECT_EQ(coverageCallbackFor(Argb32, DrawModeMarkLine), nullptr);
    EXPECT_EQ(coverageCallbackFor(Argb32, DrawModeUnderLine), nullptr);
    EXPECT_EQ(coverageCallbackFor(0, DrawModeNormal), nullptr);

    EXPECT_EQ(fullRunFor(Argb32, DrawModeOnce), &runStore<Pixel32>);
    EXPECT_EQ(fullRunFor(Argb32, DrawModeUnmask), &runUnmask<Pixel32>);
    EXPECT_EQ(fullRunFor(Rgb565, DrawModeUnderMask), &runUnderMask<Pixel565>);
    EXPECT_EQ(fullRunFor(Rgb555, DrawModeMask), &runSetMask<Pixel555>);
    EXPECT_EQ(fullRunFor(Rgb555, DrawModeMarkLine), nullptr);
    EXPECT_EQ(fullRunFor(7, DrawModeNormal), nullptr);
}

// --- Stamps ---------------------------------------------------------------------

void setStamp(Painter& p, std::initializer_list<Point> offsets) {
    // Emptied first so that the offsets replace the earlier stamp instead of adding to it. A
    // failed ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(p.stamp.resize(0));
    for (const Point& o : offsets) ASSERT_TRUE(p.stamp.pushBack(o));
}

// Each offset goes through the policy as a pixel of its own, so a stamp can be drawn in part when
// some of its pixels are clipped or protected.
TEST(PlotStamps, StampPlotsApplyThePolicyAtEveryOffset) {
    Painter p = makePainter(Argb32, 5, 5, 0);
    p.setMode(DrawModeMarkLine);
    setStamp(p, {Point{0, -1}, Point{0, 0}, Point{1, 1}});
    plotStampStore<Pixel32>(p, 2, 2, 7);
    EXPECT_EQ(testing::changedPixels(p, 0), (std::vector<Point>{Point{2, 1}, Point{2, 2}, Point{3, 3}}));

    Painter m = makePainter(Rgb565, 5, 5, 0);
    m.setMode(DrawModeMarkLine);
    setStamp(m, {Point{0, -1}, Point{0, 0}});
    plotStampMark<Pixel565>(m, 4, 4, 9);
    EXPECT_TRUE(m.mask1.test(4, 3));
    EXPECT_TRUE(m.mask2.test(4, 4));
    EXPECT_EQ(nativeAt(m, 4, 3), 9u);

    // Protects one of the two pixels that the stamp at (1,1) covers. The other one is still drawn.
    m.mask1.set(1, 0);
    plotStampUnderMask<Pixel565>(m, 1, 1, 5);
    EXPECT_EQ(nativeAt(m, 1, 0), 0u);
    EXPECT_EQ(nativeAt(m, 1, 1), 5u);

    // Offsets that would overflow wrap far outside the clip.
    setStamp(p, {Point{INT_MAX, 0}, Point{0, INT_MIN}});
    // 4 + INT_MAX wraps to -2147483645, which the clip rejects. In the next call INT_MIN + INT_MIN
    // wraps to row 0, but x is still INT_MAX there and falls outside as well. The three pixels
    // from the first stamp remain the only ones changed.
    plotStampStore<Pixel32>(p, 4, 4, 1);
    plotStampStore<Pixel32>(p, INT_MAX, INT_MIN, 1);
    EXPECT_EQ(testing::changedPixels(p, 0).size(), 3u);
}

TEST(PlotStamps, StampedLinesWalkBothEndsIncluded) {
    Painter p = makePainter(Rgb555, 8, 5, 0);
    setStamp(p, {Point{0, -1}, Point{0, 0}});
    // Walks from right to left. The two-pixel stamp at five points covers rows 1 and 2, ten pixels
    // in all, listed below row by row as changedPixels returns them.
    stampLineStore<Pixel555>(p, Point{5, 2}, Point{1, 2}, 3);
    std::vector<Point> expected;
    for (std::int32_t y = 1; y <= 2; ++y)
        for (std::int32_t x = 1; x <= 5; ++x) expected.push_back(Point{x, y});
    EXPECT_EQ(testing::changedPixels(p, 0), expected);

    // A diagonal walk: x major on a tie.
    Painter d = makePainter(Argb32, 4, 4, 0);
    // Gives mask1 its size, so that the bit at (2,2) takes effect. The walk steps over that
    // protected pixel and carries on to the end point.
    d.setMode(DrawModeUnderLine);
    setStamp(d, {Point{0, 0}});
    d.mask1.set(2, 2);
    stampLineUnderMask<Pixel32>(d, Point{0, 0}, Point{3, 3}, 1);
    EXPECT_EQ(testing::changedPixels(d, 0), (std::vector<Point>{Point{0, 0}, Point{1, 1}, Point{3, 3}}));

    // A single point, and a walk too long for the stepper, are both safe.
    Painter s = makePainter(Argb32, 4, 4, 0);
    setStamp(s, {Point{0, 0}});
    // With both deltas 0 the walk still plots once, because the stamp is drawn before the first
    // step.
    stampLineStore<Pixel32>(s, Point{2, 1}, Point{2, 1}, 1);
    // The x distance is 4294967295, far above the limit of 0x3FFFFFFF; it is computed in 64 bits
    // so that it cannot wrap to a small value. Nothing is drawn, although the line would pass
    // through the visible part of row 0.
    stampLineStore<Pixel32>(s, Point{INT_MIN, 0}, Point{INT_MAX, 0}, 1);
    EXPECT_EQ(testing::changedPixels(s, 0), (std::vector<Point>{Point{2, 1}}));
}

// --- Level map ------------------------------------------------------------------

TEST(LevelMap, ResizeRaiseFillAndRead) {
    // Width 7 needs (7 + 1) / 2 = 4 bytes a row, with the last low nibble as padding, and three
    // rows make 12 bytes.
    Painter p(Argb32, 7, 3);
    p.resizeLevelMap();
    EXPECT_EQ(p.levelMapPitch, 4);
    ASSERT_EQ(p.levelMap.size(), 12u);
    // Set by hand, because levelAt answers false while the flag is 0, and neither raiseLevel nor
    // fillLevelSpan sets it.
    p.levelMapDirty = 1;
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 7; ++x) EXPECT_FALSE(p.levelAt(Point{x, y}));

    // Pixel 2 of row 1 is the high nibble of byte 5; pixel 3 its low nibble.
    p.levelMap[5] = 0xC3;
    // A level counts by its top four bits and can only rise. 0x80 gives 8, which is below the
    // stored 0xC, and nothing changes; 0xF0 gives 0xF and replaces it. The other nibble of the
    // byte has to survive each write.
    p.raiseLevel(2, 1, 0x80);
    EXPECT_EQ(p.levelMap[5], 0xC3);
    p.raiseLevel(2, 1, 0xF0);
    EXPECT_EQ(p.levelMap[5], 0xF3);
    p.raiseLevel(3, 1, 0x4F);
    EXPECT_EQ(p.levelMap[5], 0xF4);
    p.raiseLevel(3, 1, 0x10);
    EXPECT_EQ(p.levelMap[5], 0xF4);

    // Pixels 1..4 of row 2: a leading odd x0 and a trailing odd x1.
    p.fillLevelSpan(1, 5, 2);
    // Row 2 starts at byte 8. The odd start fills the low nibble of byte 8 and moves on to 2, the
    // odd end fills the high nibble of byte 10 and moves back to 4, and the pair left between them
    // fills byte 9 whole.
    EXPECT_EQ(p.levelMap[8], 0x0F);
    EXPECT_EQ(p.levelMap[9], 0xFF);
    EXPECT_EQ(p.levelMap[10], 0xF0);
    EXPECT_EQ(p.levelMap[11], 0x00);
    // A span of one pixel uses a single nibble step, after which both ends meet and no whole byte
    // is filled.
    p.fillLevelSpan(2, 3, 0);
    EXPECT_EQ(p.levelMap[1], 0xF0);
    p.fillLevelSpan(3, 4, 0);
    EXPECT_EQ(p.levelMap[1], 0xFF);

    EXPECT_TRUE(p.levelAt(Point{2, 1}));
    EXPECT_TRUE(p.levelAt(Point{1, 2}));
    EXPECT_FALSE(p.levelAt(Point{0, 2}));
    p.setClip(Rect(0, 0, 7, 2));
    EXPECT_FALSE(p.levelAt(Point{1, 2}));  // outside the clip
    p.levelMapDirty = 0;
    EXPECT_FALSE(p.levelAt(Point{2, 1}));  // a clean map reads as empty

    // A clean map of the right size is kept; a dirty one is cleared.
    p.resizeLevelMap();
    // Clean refers to the flag alone: with the size unchanged and the flag 0, the resize returns
    // early and the old levels stay in the bytes.
    EXPECT_EQ(p.levelMap[5], 0xF4);
    p.levelMapDirty = 1;
    p.resizeLevelMap();
    EXPECT_EQ(p.levelMapDirty, 0);
    for (std::uint8_t b : p.levelMap) EXPECT_EQ(b, 0);
}

TEST(LevelMap, WritesOutsideTheMapAreIgnored) {
    Painter p(Argb32, 5, 2);
    // With an empty map even index 0 lies past the end, so drawing before the first resize has no
    // effect.
    p.raiseLevel(0, 0, 0xFF);  // no map yet
    p.fillLevelSpan(0, 5, 0);
    EXPECT_FALSE(p.levelAt(Point{0, 0}));
    p.resizeLevelMap();
    p.raiseLevel(-1, 0, 0xFF);
    // The map has 3 bytes a row, and 6 / 2 = 3 is already the first byte of row 1. The column
    // therefore needs a test of its own, as the index alone would still be inside the map.
    p.raiseLevel(6, 0, 0xFF);
    p.raiseLevel(0, 2, 0xFF);
    p.raiseLevel(INT_MAX, INT_MAX, 0xFF);
    p.fillLevelSpan(INT_MIN, INT_MAX, 2);
    p.fillLevelSpan(INT_MIN, INT_MAX, -1);
    for (std::uint8_t b : p.levelMap) EXPECT_EQ(b, 0);
    // The span is cut to the 6 pixels that the row's bytes can hold, one more than the surface is
    // wide. That is why byte 5 reads 0xFF, with its padding nibble filled too, while row 0 stays
    // empty.
    p.fillLevelSpan(INT_MIN, INT_MAX, 1);
    EXPECT_EQ(p.levelMap[3], 0xFF);
    EXPECT_EQ(p.levelMap[5], 0xFF);
    EXPECT_EQ(p.levelMap[0], 0x00);
}

}  // namespace

}  // namespace graphics
