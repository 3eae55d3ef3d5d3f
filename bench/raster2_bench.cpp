// Antialiased polygon fill and a 12-pixel wide stroke on an 800x480 Argb32
// surface: the painter's operations beside Cairo drawing the same paths
// (even-odd, default antialiasing) into a copy of the same pixels, in one run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "graphics/raster/core/Painter.h"

using namespace graphics;

namespace {

constexpr int W = 800;
constexpr int H = 480;
constexpr std::uint32_t kColour = 0xFFCC6633u;  // opaque, R 0x33 G 0x66 B 0xCC

// A 200-point star around the middle with radii from a fixed pseudo-random
// sequence; 24.8 points, integer coordinates at pixel middles.
std::vector<Point> starPolygon() {
    std::vector<Point> pts;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double jitter = ((seed >> 16) & 0x7FFF) / 32767.0;
        const double radius = (i % 2 ? 60.0 + 50.0 * jitter : 180.0 + 55.0 * jitter);
        const double angle = i * 2 * M_PI / 200;
        const double x = 400 + radius * std::cos(angle), y = 240 + radius * std::sin(angle);
        pts.push_back({static_cast<std::int32_t>(std::lround(x * 256)),
                       static_cast<std::int32_t>(std::lround(y * 256))});
    }
    return pts;
}

void fillBackground(std::uint32_t* px) {
    for (int i = 0; i < W * H; ++i) px[i] = 0xFF202020u + static_cast<std::uint32_t>(i % 7);
}

void OsPolygonFillAA(benchmark::State& state) {
    Painter p(Argb32, W, H);
    fillBackground(p.target->pixels);
    const std::vector<Point> star = starPolygon();
    p.setAntialias(1, 1);
    for (auto _ : state) {
        p.fillPolygon(star.data(), static_cast<std::int32_t>(star.size()), kColour);
        benchmark::DoNotOptimize(p.target->pixels);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OsPolygonFillAA);

void CairoPolygonFillAA(benchmark::State& state) {
    // Cairo's ARGB32 is a native-endian word; the colour is the same.
    std::vector<std::uint32_t> pixels(static_cast<size_t>(W) * H);
    fillBackground(pixels.data());
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                            CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_source_rgba(cr, 0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0, 1.0);
    const std::vector<Point> star = starPolygon();
    for (auto _ : state) {
        cairo_new_path(cr);
        for (size_t i = 0; i < star.size(); ++i) {
            const double x = star[i].x / 256.0 + 0.5, y = star[i].y / 256.0 + 0.5;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CairoPolygonFillAA);

// --- Wide stroke ---------------------------------------------------------------
// A 200-point open polyline, 12 pixels wide: an elliptic spiral of four
// turns filling the surface, its rings about 50 pixels apart.  The stroke
// does not cross itself: our pieces combine by parity, so a self-crossing
// would draw differently from Cairo's.  Ours has no caps (maskActive off)
// and bevelled joins with a point on the bisector at half the width, nearest
// to Cairo's round joins with butt caps.

std::vector<Point> spiralPolyline() {
    std::vector<Point> pts;
    for (int i = 0; i < 200; ++i) {
        const double t = i / 199.0;
        const double angle = t * 4 * 2 * M_PI;
        const double r = 30 + 195 * t;
        const double x = 400 + 1.65 * r * std::cos(angle);
        const double y = 240 + r * std::sin(angle);
        pts.push_back({static_cast<std::int32_t>(std::lround(x * 256)),
                       static_cast<std::int32_t>(std::lround(y * 256))});
    }
    return pts;
}

void OsWideStroke12(benchmark::State& state) {
    Painter p(Argb32, W, H);
    fillBackground(p.target->pixels);
    const std::vector<Point> line = spiralPolyline();
    for (auto _ : state) {
        p.strokePolylineFixed(line.data(), static_cast<std::uint32_t>(line.size()), kColour, 12 * 256);
        benchmark::DoNotOptimize(p.target->pixels);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OsWideStroke12);

void CairoWideStroke12(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(W) * H);
    fillBackground(pixels.data());
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                            CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_width(cr, 12);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_source_rgba(cr, 0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0, 1.0);
    const std::vector<Point> line = spiralPolyline();
    for (auto _ : state) {
        cairo_new_path(cr);
        for (size_t i = 0; i < line.size(); ++i) {
            // Our pixel middles are at whole coordinates, Cairo's at halves.
            const double x = line[i].x / 256.0 + 0.5, y = line[i].y / 256.0 + 0.5;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CairoWideStroke12);

}  // namespace

int main(int argc, char** argv) {
    return runPairBench(argc, argv, "ours / Cairo",
                        {
                            {"antialiased polygon fill", "OsPolygonFillAA", "CairoPolygonFillAA"},
                            {"wide stroke, 12 px", "OsWideStroke12", "CairoWideStroke12"},
                        });
}
