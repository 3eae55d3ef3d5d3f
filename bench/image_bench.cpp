// Decoding image files beside the reference decoders, on the same files:
// a 1024x1024 photo-like image and a 256x256 icon set, both made at
// start-up from pixels generated here.
//
// PNG: our reader (premultiplied Argb32, as skins are loaded) against libpng
// reading the same file into 8-bit RGBA rows.  JPEG: our reader into Argb32
// against libjpeg-turbo into RGBA rows.  Each codec's section writes its
// files from the shared source images with the reference library.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <stdio.h>  // jpeglib.h needs FILE first

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "bench/RatioReporter.h"
#include "graphics/codecs/JpegFile.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

using namespace graphics;

namespace {

// --- Source images -----------------------------------------------------------

struct SourceImage {
    int width = 0;
    int height = 0;
    // Decides the PNG colour type in encodePng. It does not change the layout of rgba, which keeps
    // four bytes per pixel even for the opaque photo.
    bool hasAlpha = false;
    std::vector<std::uint8_t> rgba;  // R, G, B, A per pixel, rows top-down
};

// A small deterministic generator, so that every run measures the same files.
struct Noise {
    std::uint32_t state;
    int next(int amplitude) {
        // The multiply and add wrap modulo 2^32. The result uses the upper 16 bits, because the
        // low bits of such a generator repeat after short periods. For amplitude 6 the remainder
        // is 0 to 12, so the value is -6 to 6; the cast to int comes before the subtraction so
        // that it can go negative.
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 16) % (2 * amplitude + 1)) - amplitude;
    }
};

// Rounds to nearest by adding a half before the cast cuts off the fraction: 99.6 becomes 100.1 and
// then 100. The range checks come first, since converting an out-of-range double to a byte is
// undefined.
std::uint8_t clamp(double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }

// Smooth light, a few soft shapes and grain: what a photograph gives a
// filter and a deflate stream to work with.
const SourceImage& photo() {
    // Built once, on the first call, and kept until the process ends, so the PNG and JPEG sections
    // encode the same pixels and may hold the reference.
    static const SourceImage image = [] {
        SourceImage s;
        s.width = s.height = 1024;
        s.rgba.resize(std::size_t{1024} * 1024 * 4);
        // One generator runs through all rows and channels, so the pixels depend on the order of
        // the draws. Swapping the loops or the channel lines below would change the files being
        // measured.
        Noise noise{12345};
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x) {
                const double u = x / 1023.0, v = y / 1023.0;
                const double sky = 1.0 - v;
                const double hill = 0.5 + 0.5 * std::sin(u * 7.0 + std::cos(v * 5.0) * 2.0);
                // A round glow centred at u 0.7, v 0.25, about pixel (716, 256). It falls off with
                // the squared distance: 0.1 away it is exp(-0.4), about 0.67.
                const double sun = std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.25) * (v - 0.25)) * 40);
                std::uint8_t* p = &s.rgba[(std::size_t{1024} * y + x) * 4];
                p[0] = clamp(60 + 120 * sky + 70 * sun + 40 * hill * v + noise.next(6));
                p[1] = clamp(80 + 90 * sky * 0.8 + 60 * sun + 90 * hill * v + noise.next(6));
                // The sum can leave the byte range, which is why it is clamped: on the top row sky
                // is 1, so blue starts at 250, and noise of 6 alone takes it to 256.
                p[2] = clamp(110 + 140 * sky - 40 * v * hill + 20 * sun + noise.next(6));
                p[3] = 255;
            }
        return s;
    }();
    return image;
}

// Sixteen 64x64 icons: flat colours, outlines and soft edges on transparent
// ground, as skin pictures are.
const SourceImage& iconSet() {
    static const SourceImage image = [] {
        SourceImage s;
        s.width = s.height = 256;
        s.hasAlpha = true;
        // Starts as transparent black everywhere; the loops below then write every pixel of the
        // sixteen cells.
        s.rgba.assign(std::size_t{256} * 256 * 4, 0);
        for (int i = 0; i < 16; ++i) {
            // Icons fill a 4 by 4 grid row by row: icon 6 has its corner at (128, 64).
            const int ox = (i % 4) * 64, oy = (i / 4) * 64;
            const std::uint8_t r = static_cast<std::uint8_t>(40 + 13 * i);
            const std::uint8_t g = static_cast<std::uint8_t>(200 - 9 * i);
            // Red and green stay within a byte for all sixteen icons (at most 235 and 200), but
            // this product does not, so it is wrapped: icon 4 gives 284 & 255 = 28.
            const std::uint8_t b = static_cast<std::uint8_t>((i * 71) & 255);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // The centre lies between pixels 31 and 32, which makes the disc symmetric in
                    // its 64-pixel cell.
                    const double dx = x - 31.5, dy = y - 31.5;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    // The radius runs from 22 to 30. Even the largest disc, with its soft edge
                    // ending at 30.5, stays inside the cell, whose sides are 31.5 from the centre
                    // in pixel steps.
                    const double radius = 22 + (i % 5) * 2;
                    // Coverage falls from 1 to 0 over one pixel around the radius. With radius 22,
                    // a distance of 21.5 gives 1, 22 gives 0.5 and 22.5 gives 0.
                    double a = std::min(1.0, std::max(0.0, radius + 0.5 - d));
                    const bool ring = d > radius - 3 && d <= radius;
                    // Even icons carry an upright cross with bars 8 pixels wide, odd ones a
                    // diagonal band. Where the ring and the glyph overlap, the ring's colour wins
                    // below.
                    const bool glyph =
                        (i % 2 == 0) ? (std::abs(dx) < 4 || std::abs(dy) < 4) : (std::abs(dx - dy) < 5);
                    std::uint8_t* p = &s.rgba[(std::size_t{256} * (oy + y) + ox + x) * 4];
                    p[0] = ring ? 20 : glyph ? 255 : r;
                    p[1] = ring ? 20 : glyph ? 255 : g;
                    p[2] = ring ? 20 : glyph ? 255 : b;
                    p[3] = static_cast<std::uint8_t>(a * 255 + 0.5);
                    // The colour was just written for every pixel, so it is cleared again where
                    // nothing shows; otherwise the invisible ground would carry icon colours into
                    // the encoded files.
                    if (p[3] == 0) p[0] = p[1] = p[2] = 0;
                }
        }
        return s;
    }();
    return image;
}

// --- PNG -----------------------------------------------------------------------

// libpng writes the files, with its default adaptive filters and level.
std::vector<std::uint8_t> encodePng(const SourceImage& s) {
    // With no error handlers given, libpng reports a failure by jumping to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> out;
    // A libpng error in any later call returns here with a nonzero value. The vector is declared
    // above this point, and no object with a destructor may be alive between here and a failing
    // call, because the jump would skip its destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // The pointer handed over with the callback is the output vector; libpng calls this
            // repeatedly, and the pieces are appended in file order.
            auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                 s.hasAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The photo's file is RGB while its rows hold four bytes per pixel, so libpng is told to drop
    // the fourth. Without this it would read the rows as packed triples and shift the colours.
    if (!s.hasAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // rows are RGBA in memory
    for (int y = 0; y < s.height; ++y) png_write_row(png, s.rgba.data() + std::size_t{4} * s.width * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The first call encodes the file; later calls return the same bytes, so both decoders get
// identical input. The wrappers below evaluate it as an argument, before the timed loop begins.
const std::vector<std::uint8_t>& photoPng() {
    static const std::vector<std::uint8_t> file = encodePng(photo());
    return file;
}

const std::vector<std::uint8_t>& iconSetPng() {
    static const std::vector<std::uint8_t> file = encodePng(iconSet());
    return file;
}

void osPngDecode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    for (auto _ : state) {
        // A new stream for each pass, so that decoding starts at the first byte again. Its set-up
        // and the release of the surface at the end of the pass are both timed.
        os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
        std::unique_ptr<Surface> s(PngFile::read(stream, nullptr, 1, Argb32));
        if (!s) {
            state.SkipWithError("not decoded");
            return;
        }
        benchmark::DoNotOptimize(s->pixels);
    }
    // The rate counts compressed file bytes, not decoded pixels. It compares decoders on the same
    // file, but not the photo with the icon set.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}

// A read position in a borrowed file; the vector must outlive the decode that uses it.
struct MemoryReader {
    const std::vector<std::uint8_t>* data;
    std::size_t at;
};

void refPngDecode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        // A libpng read struct serves one image only, so it is created and destroyed within each
        // timed pass.
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        MemoryReader reader{&file, 0};
        // Any libpng error, including the one raised by the read callback, lands here. The structs
        // are freed before the run is given up.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            return;
        }
        png_set_read_fn(png, &reader, [](png_structp p, png_bytep d, png_size_t n) {
            auto* r = static_cast<MemoryReader*>(png_get_io_ptr(p));
            // Checked before the copy, so a truncated file never reads past the vector. png_error
            // does not return; it jumps to the setjmp point above.
            if (r->at + n > r->data->size()) png_error(p, "short");
            std::memcpy(d, r->data->data() + r->at, n);
            r->at += n;
        });
        // The header must be read before the conversions are requested, and png_read_update_info
        // must follow them so that libpng applies them to the rows.
        png_read_info(png, info);
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        // Together the conversions lead to four 8-bit channels for any input: the RGB photo gains
        // an alpha of 255, while the icon set keeps its own. The row stride of w * 4 below depends
        // on this.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        // A fresh block each time, as a decoded surface is.
        pixels = std::vector<std::uint8_t>(std::size_t{w} * h * 4);
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, pixels.data() + std::size_t{w} * 4 * y, nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}

void OsPngPhoto(benchmark::State& state) { osPngDecode(state, photoPng()); }
// BENCHMARK registers a run under its function's name. The table in main repeats these names as
// strings, so a rename has to be made in both places.
BENCHMARK(OsPngPhoto)->Unit(benchmark::kMillisecond);
void RefLibpngPhoto(benchmark::State& state) { refPngDecode(state, photoPng()); }
BENCHMARK(RefLibpngPhoto)->Unit(benchmark::kMillisecond);

void OsPngIconSet(benchmark::State& state) { osPngDecode(state, iconSetPng()); }
BENCHMARK(OsPngIconSet)->Unit(benchmark::kMicrosecond);
void RefLibpngIconSet(benchmark::State& state) { refPngDecode(state, iconSetPng()); }
BENCHMARK(RefLibpngIconSet)->Unit(benchmark::kMicrosecond);

// --- JPEG ----------------------------------------------------------------------
// libjpeg-turbo writes baseline files at quality 85 with 2x2 chroma, as most
// cameras and web pictures are (the icon set's alpha is left out).  Our
// reader makes an Argb32 surface; libjpeg-turbo decodes into RGBA rows of a
// fresh block with its default (accurate integer) transform.

std::vector<std::uint8_t> encodeJpeg(const SourceImage& s) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager is set before the create call, which may already report through it. The
    // standard one ends the process on a fatal error, so no failure checks follow.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer and size 0, the library allocates the output itself and enlarges it as
    // needed; the caller must release it with free.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(s.width);
    c.image_height = static_cast<JDIMENSION>(s.height);
    c.input_components = 4;
    // Takes the four-byte rows as they are and ignores the fourth byte, so the icon set's
    // transparent ground is encoded as black.
    c.in_color_space = JCS_EXT_RGBX;
    // The defaults are derived from the input colour space, so that is set first. They also reset
    // the quality, so the quality call has to follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // The interface wants a non-const row, though compressing only reads it. The library
        // advances next_scanline with each row written, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(s.rgba.data() + std::size_t{4} * s.width * c.next_scanline);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Copied only after the finish call, which writes out the remaining data and sets the final
    // buffer and size. Destroying the compressor does not free this buffer.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

const std::vector<std::uint8_t>& photoJpeg() {
    static const std::vector<std::uint8_t> file = encodeJpeg(photo());
    return file;
}

const std::vector<std::uint8_t>& iconSetJpeg() {
    static const std::vector<std::uint8_t> file = encodeJpeg(iconSet());
    return file;
}

void osJpegDecode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    for (auto _ : state) {
        os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
        std::unique_ptr<Surface> s(JpegFile::read(stream, nullptr, Argb32));
        if (!s) {
            state.SkipWithError("not decoded");
            return;
        }
        benchmark::DoNotOptimize(s->pixels);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}

void refJpegDecode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        jpeg_decompress_struct d{};
        jpeg_error_mgr err{};
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&d, TRUE);
        // Reading the header chooses a default output colour space, so the override comes after it
        // and before decompression starts.
        d.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&d);
        // The output dimensions are valid only once decompression has started.
        pixels = std::vector<std::uint8_t>(std::size_t{d.output_width} * d.output_height * 4);
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = pixels.data() + std::size_t{d.output_width} * 4 * d.output_scanline;
            jpeg_read_scanlines(&d, &row, 1);
        }
        // Valid only when all rows have been read, which the loop above ensures.
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}

void OsJpegPhoto(benchmark::State& state) { osJpegDecode(state, photoJpeg()); }
BENCHMARK(OsJpegPhoto)->Unit(benchmark::kMillisecond);
void RefLibjpegPhoto(benchmark::State& state) { refJpegDecode(state, photoJpeg()); }
BENCHMARK(RefLibjpegPhoto)->Unit(benchmark::kMillisecond);

void OsJpegIconSet(benchmark::State& state) { osJpegDecode(state, iconSetJpeg()); }
BENCHMARK(OsJpegIconSet)->Unit(benchmark::kMicrosecond);
void RefLibjpegIconSet(benchmark::State& state) { refJpegDecode(state, iconSetJpeg()); }
BENCHMARK(RefLibjpegIconSet)->Unit(benchmark::kMicrosecond);

}  // namespace

// Each entry holds a label and the registered names of our run and the reference run.
int main(int argc, char** argv) {
    return runPairBench(argc, argv, "ours / libpng and libjpeg-turbo",
                        {
                            {"PNG photo", "OsPngPhoto", "RefLibpngPhoto"},
                            {"PNG icon set", "OsPngIconSet", "RefLibpngIconSet"},
                            {"JPEG photo", "OsJpegPhoto", "RefLibjpegPhoto"},
                            {"JPEG icon set", "OsJpegIconSet", "RefLibjpegIconSet"},
                        });
}
