// The globe painted from a cube-map texture at 800 x 480 with a radius of 220
// pixels, by the map's integer painter beside a straightforward
// double-precision painter of the same cube layout written here: for every
// pixel of the disc's bounding square, the inverse projection onto the unit
// sphere (with a square root), the view's rotation, tilt and turn as
// floating-point rotations, the dominant axis, and the face texel by
// division.  Both read the same 768 x 512 texture (faces of 256) and write
// the same kind of 32-bit frame.
//
// The two differ in rounding only: after the runs the share of disc pixels
// on which they agree is printed with the ratio (ours over the double
// painter; the aim is at most 0.5).  On a loaded machine run it with
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and read the ratio of the medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/geometry/FixedTrig.h"
#include "bench/RatioReporter.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/formats/GlobeTexture.h"
#include "mapwriter/RasterTextureWriter.h"

namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
constexpr std::int32_t kRadius = 220;
constexpr std::int32_t kFace = 256;
constexpr double kPi = 3.14159265358979323846;
// The view: centre 35 degrees north, 20 degrees east, turned by 15 degrees.
constexpr std::int32_t kLatitude = 35;
constexpr std::int32_t kLongitude = 20;
constexpr std::int32_t kRotation = 15;
constexpr std::uint32_t kBackground = 0xFF000000u;

struct Scene {
    graphics::Painter texture{graphics::Argb32, 3 * kFace, 2 * kFace};
    graphics::Painter ours{graphics::Argb32, kWidth, kHeight};
    graphics::Painter reference{graphics::Argb32, kWidth, kHeight};
    graphics::GlobeViewValues view;
    os::Point anchor{kWidth / 2, kHeight / 2};

    Scene() {
        const map::writer::TextureImage image = map::writer::cubeTexture(kFace);
        for (std::int32_t v = 0; v < image.height; ++v) {
            for (std::int32_t u = 0; u < image.width; ++u) {
                const std::uint32_t rgb = image.at(u, v);
                // 0xAABBGGRR.
                *texture.target->pixel32(u, v) =
                    0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
            }
        }
        view.setScaleRatio(1, (1 << 30) / kRadius, false);
        view.setRotation(kRotation);
        const std::int32_t degree = 0x20000000 / 90;
        os::fixedSinCos(kLatitude * degree, view.centerLatitudeSin, view.centerLatitudeCos);
        os::fixedSinCos(-kLongitude * degree, view.centerLongitudeSin, view.centerLongitudeCos);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void clear(graphics::Painter& p) { p.fillRect(os::Rect(0, 0, kWidth, kHeight), kBackground); }

void paintOurs(Scene& s) {
    map::GlobeDrawParams params;
    params.view = &s.view;
    params.shape =
        map::GlobeTextureShape{3 * kFace, 2 * kFace, map::GlobeTextureShape::faceExponentOf(2 * kFace)};
    params.texture = &s.texture;
    params.target = &s.ours;
    map::drawGlobeTexture(params, kRadius, s.anchor);
}

// The same layout in floating point: face cell (row, column) from the face
// coordinates in [-1, 1], as the integer painter's table, then the offsets
// of the image.
void paintReference(Scene& s) {
    const double turn = kRotation * kPi / 180.0;
    const double ct = std::cos(turn);
    const double st = std::sin(turn);
    const double lat = kLatitude * kPi / 180.0;
    const double lon = -kLongitude * kPi / 180.0;
    const double cp = std::cos(lat);
    const double sp = std::sin(lat);
    const double cl = std::cos(lon);
    const double sl = std::sin(lon);
    const double half = kFace / 2.0;
    const std::int32_t width = 3 * kFace;
    const std::int32_t height = 2 * kFace;
    graphics::Surface& out = *s.reference.target;
    const graphics::Surface& tex = *s.texture.target;
    for (std::int32_t y = s.anchor.y - kRadius - 1; y <= s.anchor.y + kRadius; ++y) {
        if (y < 0 || y >= kHeight) continue;
        for (std::int32_t x = s.anchor.x - kRadius - 1; x <= s.anchor.x + kRadius; ++x) {
            if (x < 0 || x >= kWidth) continue;
            const double px = (x - s.anchor.x + 0.5) / kRadius;
            const double py = -(y - s.anchor.y + 0.5) / kRadius;
            const double rr = px * px + py * py;
            if (rr > 1.0) continue;
            const double pz = std::sqrt(1.0 - rr);
            const double rx = ct * px + st * py;
            const double ry = ct * py - st * px;
            const double z1 = cp * pz - sp * ry;
            const double y1 = cp * ry + sp * pz;
            const double x1 = cl * rx - sl * z1;
            const double z2 = sl * rx + cl * z1;
            const double ax = std::fabs(x1);
            const double ay = std::fabs(y1);
            const double az = std::fabs(z2);
            double row;
            double column;
            if (ax >= ay && ax >= az) {
                const double a = y1 / ax * half;
                const double b = z2 / ax * half;
                row = std::floor(a) - half + 1;
                column = x1 > 0 ? kFace - std::floor(b) - 1 : std::floor(b) - kFace + 1;
            } else if (ay >= az) {
                const double a = x1 / ay * half;
                const double b = z2 / ay * half;
                row = y1 > 0 ? half - std::floor(b) - 1 : std::floor(b) + half + 1;
                column = y1 > 0 ? std::floor(a) : std::floor(a) - kFace;
            } else {
                const double a = y1 / az * half;
                const double b = x1 / az * half;
                row = z2 > 0 ? std::floor(a) - half + 1 : std::floor(a) + half + 1;
                column = z2 > 0 ? std::floor(b) : kFace - std::floor(b) - 1;
            }
            std::int32_t u = static_cast<std::int32_t>(column) + width / 2;
            std::int32_t v = height / 2 - static_cast<std::int32_t>(row);
            u = u < 0 ? 0 : u >= width ? width - 1 : u;
            v = v < 0 ? 0 : v >= height ? height - 1 : v;
            std::memcpy(out.row(y) + x * 4, tex.row(v) + u * 4, 4);
        }
    }
}

void BM_GlobeInteger(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        paintOurs(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlobeInteger)->Unit(benchmark::kMillisecond);

void BM_GlobeDouble(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        paintReference(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlobeDouble)->Unit(benchmark::kMillisecond);

// How many pixels each painter drew, and on how many of those both wrote
// the same texel.
void printAgreement() {
    Scene& s = scene();
    clear(s.ours);
    clear(s.reference);
    paintOurs(s);
    paintReference(s);
    std::uint32_t ours = 0;
    std::uint32_t reference = 0;
    std::uint32_t same = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const std::uint32_t a = *s.ours.target->pixel32(x, y);
            const std::uint32_t b = *s.reference.target->pixel32(x, y);
            ours += a != kBackground;
            reference += b != kBackground;
            same += a != kBackground && a == b;
        }
    }
    std::printf("disc pixels: ours %u, double painter %u; the same texel on %.1f%% of ours\n", ours,
                reference, ours ? 100.0 * same / ours : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(36);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio, integer / double painter       elapsed    CPU   (aim: 0.5)\n");
    reporter.printRatio("globe 800 x 480, R = 220", {"BM_GlobeInteger"}, {"BM_GlobeDouble"});
    reporter.printRatio("globe 800 x 480, R = 220, medians", {"BM_GlobeInteger_median"},
                        {"BM_GlobeDouble_median"});
    printAgreement();
    benchmark::Shutdown();
    return 0;
}
