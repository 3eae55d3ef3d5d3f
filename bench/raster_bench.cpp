// Rectangle fill, alpha blit and mask drawing on an 800x480 Argb32 surface,
// each beside a plain reference loop and beside pixman doing the same work.
// Our Argb32 pixel holds R, G, B, A in memory, which pixman calls a8b8g8r8.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "graphics/raster/core/Painter.h"

using namespace graphics;

namespace {

// Times three full-surface operations, and every candidate works on buffers of the same size with
// the same test pattern. The fixtures are filled before each timing loop, so their cost stays out
// of the result. The painter and pixman versions both write to a Painter's pixels, pixman through
// an image laid over that memory, while the plain loops for fill and mask use vectors. Blit and
// mask destinations are not refilled between iterations, so each pass blends onto the result of
// the one before. main pairs the registered runs by name to print the ratios.
constexpr int W = 800;
constexpr int H = 480;

// A premultiplied image with the mix an icon layer has: transparent and
// opaque areas and soft edges between them.
void fillPremultiplied(std::uint32_t* px, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The bands are 40-pixel squares running diagonally: 0 is transparent, 1 opaque, and 2
            // and 3 take a varying alpha. At x = 80, y = 0 the band is 2 and alpha is 560 & 255 =
            // 48.
            const int band = (x / 40 + y / 40) % 4;
            std::uint32_t a = band == 0   ? 0
                              : band == 1 ? 255
                                          : static_cast<std::uint32_t>((x * 7 + y * 3) & 255);
            // Each channel is scaled by alpha, so none exceeds it, which OVER on premultiplied
            // pixels relies on. With alpha 48, blue becomes 128 * 48 / 255 = 24.
            const std::uint32_t r = (x * 255 / w) * a / 255, g = (y * 255 / h) * a / 255, b = 128 * a / 255;
            px[y * w + x] = r | (g << 8) | (b << 16) | (a << 24);
        }
}

void fillMask(std::vector<std::uint8_t>& m, int w, int h) {
    m.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squares of 24 pixels cycle through empty, full and partial coverage, so the
            // shortcuts for 0 and 255 and the blending path all get work. The partial band keeps
            // the low 8 bits of x ^ y, which can itself be 0 or 255.
            const int band = (x / 24 + y / 24) % 3;
            m[y * w + x] = band == 0 ? 0 : band == 1 ? 255 : static_cast<std::uint8_t>(x ^ y);
        }
}

// The image borrows the painter's pixels without copying them, so the painter must outlive it. The
// caller owns the returned reference and must unref it. pixman takes the stride in bytes.
pixman_image_t* wrap(Painter& p) {
    return pixman_image_create_bits(PIXMAN_a8b8g8r8, p.width(), p.height(), p.target->pixels,
                                    p.target->stride);
}

// --- Rectangle fill --------------------------------------------------------

void OsFillRect(benchmark::State& state) {
    Painter p(Argb32, W, H);
    std::uint32_t c = 0xFF204060;
    for (auto _ : state) {
        // The colour changes on every pass, so no fill repeats the previous one; the low byte,
        // red, moves first.
        p.fillRect(Rect{0, 0, W, H}, c++);
        benchmark::DoNotOptimize(p.target->pixels);
    }
}
BENCHMARK(OsFillRect);

void RefFillRectLoop(benchmark::State& state) {
    std::vector<std::uint32_t> px(static_cast<size_t>(W) * H);
    std::uint32_t c = 0xFF204060;
    for (auto _ : state) {
        std::uint32_t v = c++;
        for (auto& d : px) d = v;
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(RefFillRectLoop);

// memset repeats one byte value, so it cannot write an arbitrary colour; it serves as a bare
// memory-writing reference for the same 1,536,000 bytes.
void RefFillRectMemset(benchmark::State& state) {
    std::vector<std::uint32_t> px(static_cast<size_t>(W) * H);
    int c = 0;
    for (auto _ : state) {
        std::memset(px.data(), c++ & 0xFF, px.size() * 4);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(RefFillRectMemset);

void PixmanFillRect(benchmark::State& state) {
    Painter p(Argb32, W, H);
    pixman_image_t* dst = wrap(p);
    std::uint32_t c = 0xFF204060;
    for (auto _ : state) {
        pixman_box32_t box{0, 0, W, H};
        // pixman colours have 16 bits per channel in the order red, green, blue, alpha.
        // Multiplying by 257 repeats the byte, so 0x60 becomes 0x6060, and the first colour equals
        // 0xFF204060 in our layout. Only red varies here.
        const pixman_color_t col{static_cast<std::uint16_t>((c++ & 0xFF) * 257), 0x4040, 0x2020, 0xFFFF};
        pixman_image_fill_boxes(PIXMAN_OP_SRC, dst, &col, 1, &box);
        benchmark::DoNotOptimize(p.target->pixels);
    }
    pixman_image_unref(dst);
}
BENCHMARK(PixmanFillRect);

// --- Alpha blit: a premultiplied image with its own alpha OVER ------------

struct BlitFixture {
    Painter src{Argb32, W, H};
    Painter dst{Argb32, W, H};
    BlitFixture() {
        fillPremultiplied(src.target->pixels, W, H);
        dst.fillRect(Rect{0, 0, W, H}, 0xFF808080);
    }
};

void OsAlphaBlit(benchmark::State& state) {
    BlitFixture f;
    for (auto _ : state) {
        Painter::blitAlpha(f.src, f.dst, Rect{0, 0, W, H}, Point{0, 0}, 255, true);
        benchmark::DoNotOptimize(f.dst.target->pixels);
    }
}
BENCHMARK(OsAlphaBlit);

void RefAlphaBlitLoop(benchmark::State& state) {
    BlitFixture f;
    const std::uint32_t* s = f.src.target->pixels;
    std::uint32_t* d = f.dst.target->pixels;
    for (auto _ : state) {
        for (int i = 0; i < W * H; ++i) {
            // The weight 256 - sa allows a shift in place of a division by 255. Alpha 0 gives 256
            // and leaves the destination channel as it was; alpha 255 gives 1, which shifts down
            // to nothing.
            const std::uint32_t sp = s[i], sa = sp >> 24, k = 256 - sa;
            const std::uint32_t dp = d[i];
            std::uint32_t out = 0;
            for (int sh = 0; sh < 24; sh += 8) {
                // For source 24 with alpha 48 over 128 this gives 24 + (128 * 208 >> 8) = 128.
                std::uint32_t ch = ((sp >> sh) & 255) + ((((dp >> sh) & 255) * k) >> 8);
                // Premultiplied input stays within 255; the clamp keeps a channel larger than its
                // alpha from carrying into the next one.
                out |= (ch > 255 ? 255 : ch) << sh;
            }
            d[i] = out | 0xFF000000u;
        }
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(RefAlphaBlitLoop);

void PixmanAlphaBlit(benchmark::State& state) {
    BlitFixture f;
    pixman_image_t* s = wrap(f.src);
    pixman_image_t* d = wrap(f.dst);
    for (auto _ : state) {
        // The null mask leaves the source's own alpha as the only coverage.
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::DoNotOptimize(f.dst.target->pixels);
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(PixmanAlphaBlit);

// --- Mask drawing: one colour through an 8-bit mask -----------------------

void OsDrawMask(benchmark::State& state) {
    Painter dst(Argb32, W, H);
    dst.fillRect(Rect{0, 0, W, H}, 0xFF808080);
    std::vector<std::uint8_t> mask;
    fillMask(mask, W, H);
    for (auto _ : state) {
        dst.drawMask(Rect{0, 0, W, H}, mask.data(), 0, 0xFF2040C0);
        benchmark::DoNotOptimize(dst.target->pixels);
    }
}
BENCHMARK(OsDrawMask);

void RefDrawMaskLoop(benchmark::State& state) {
    std::vector<std::uint32_t> d(static_cast<size_t>(W) * H, 0xFF808080);
    std::vector<std::uint8_t> mask;
    fillMask(mask, W, H);
    const std::uint32_t c = 0xFF2040C0;
    for (auto _ : state) {
        for (int i = 0; i < W * H; ++i) {
            const std::uint32_t m = mask[i];
            if (m == 0) continue;
            // Full coverage is copied because the blend below would give the colour a weight of
            // only 255/256.
            if (m == 255) {
                d[i] = c;
                continue;
            }
            const std::uint32_t dp = d[i];
            std::uint32_t out = 0;
            for (int sh = 0; sh < 24; sh += 8)
                out |= ((((c >> sh) & 255) * m + ((dp >> sh) & 255) * (256 - m)) >> 8) << sh;
            d[i] = out | 0xFF000000u;
        }
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(RefDrawMaskLoop);

void PixmanDrawMask(benchmark::State& state) {
    Painter dst(Argb32, W, H);
    dst.fillRect(Rect{0, 0, W, H}, 0xFF808080);
    std::vector<std::uint8_t> mask;
    fillMask(mask, W, H);
    // pixman wants a4-byte aligned rows: W is a multiple of 4.
    pixman_image_t* m =
        pixman_image_create_bits(PIXMAN_a8, W, H, reinterpret_cast<std::uint32_t*>(mask.data()), W);
    // The same colour as 0xFF2040C0 in our layout, each byte doubled to 16 bits.
    pixman_color_t col{0xC0C0, 0x4040, 0x2020, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&col);
    pixman_image_t* d = wrap(dst);
    for (auto _ : state) {
        // The solid image supplies the colour for every pixel and the a8 image scales it before
        // OVER.
        pixman_image_composite32(PIXMAN_OP_OVER, solid, m, d, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::DoNotOptimize(dst.target->pixels);
    }
    pixman_image_unref(d);
    pixman_image_unref(solid);
    pixman_image_unref(m);
}
BENCHMARK(PixmanDrawMask);

}  // namespace

// The strings repeat the benchmark function names and the compiler does not check them, so
// renaming a function means changing its rows here too.
int main(int argc, char** argv) {
    return runPairBench(argc, argv, "ours / plain loop and pixman",
                        {
                            {"fill rectangle / loop", "OsFillRect", "RefFillRectLoop"},
                            {"fill rectangle / memset", "OsFillRect", "RefFillRectMemset"},
                            {"fill rectangle / pixman", "OsFillRect", "PixmanFillRect"},
                            {"alpha blit / loop", "OsAlphaBlit", "RefAlphaBlitLoop"},
                            {"alpha blit / pixman", "OsAlphaBlit", "PixmanAlphaBlit"},
                            {"draw mask / loop", "OsDrawMask", "RefDrawMaskLoop"},
                            {"draw mask / pixman", "OsDrawMask", "PixmanDrawMask"},
                        });
}
