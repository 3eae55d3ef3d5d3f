// A synthetic town of 5,000 area polygons on an 800x480 Argb32 surface:
// through the map render context's polygon batches (projection from map
// units, batching by draw-order key, antialiased fills of one value
// together) beside Cairo filling the same projected polygons one by one
// with the same colours and its default antialiasing, in one run.  Our side
// also projects every polygon from map units on every frame; Cairo is handed
// the screen points.
//
// Then the skin's style lookups: the same view asked again (the band cached
// with the view's zoom) beside two views of different zoom asked in turn, so
// that every lookup chooses its band anew.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/PackedStyle16.h"
#include "render/draw/Skin.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/ViewFixtures.h"

#include "RatioReporter.h"

namespace {

constexpr int W = 800;
constexpr int H = 480;
constexpr os::Point kSize{W, H};
constexpr render::FrameScreen kScreen{W, H, 0};
// Painter colours: red in the low byte.
constexpr std::uint32_t kBackground = 0xFFE6F0F5u;

// Six area types in three draw-order groups: ground, water, buildings.
struct AreaType {
    std::uint16_t type;
    std::uint32_t colour;
    std::uint32_t group;
};
constexpr AreaType kTypes[] = {
    {20, 0xFF50AF4Cu, 1}, {21, 0xFFA5E1C5u, 1}, {60, 0xFFF39621u, 2},
    {19, 0xFF9E9E9Eu, 4}, {22, 0xFFA4AABCu, 4}, {23, 0xFF80CCFFu, 4},
};
constexpr std::uint32_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

render::MapViewport townView(float scale) {
    render::MapViewport view;
    const render::testing::FixedUnits metric;
    view.setScreenRect(kSize, 2);
    view.setScale(kSize, metric, nullptr, scale);
    view.setCenter(nullptr, render::testing::degrees(37.6, 55.75));
    return view;
}

// A grid of 100 x 50 plots, each a quadrilateral of its own cell with its
// corners moved by a fixed pseudo-random sequence, so that no two overlap.
struct Town {
    std::vector<os::Point> points;  // 4 map points a plot
    std::vector<std::uint16_t> types;
    std::vector<std::uint16_t> keys;

    explicit Town(const render::MapViewport& view) {
        std::uint32_t seed = 12345;
        const auto next = [&seed](std::int32_t range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<std::int32_t>((seed >> 16) % static_cast<std::uint32_t>(range));
        };
        for (std::int32_t row = 0; row < 50; ++row)
            for (std::int32_t col = 0; col < 100; ++col) {
                // Cells of 8 x 9.6 pixels in 1/16 pixels.
                const std::int32_t x0 = col * 128, y0 = row * 154;
                const os::Point corners[4] = {{x0 + 8 + next(24), y0 + 8 + next(24)},
                                              {x0 + 120 - next(24), y0 + 8 + next(24)},
                                              {x0 + 120 - next(24), y0 + 146 - next(24)},
                                              {x0 + 8 + next(24), y0 + 146 - next(24)}};
                for (const os::Point& c : corners) {
                    os::Point m;
                    view.screenToMap(c.x / 16, c.y / 16, m);
                    points.push_back(m);
                }
                const AreaType& t = kTypes[static_cast<std::uint32_t>(next(1000)) % kTypeCount];
                types.push_back(t.type);
                render::PackedStyle16 key;
                key.set(t.group, 0, 0, 0);
                keys.push_back(key.value());
            }
    }
    std::size_t size() const { return types.size(); }
};

render::testing::SkinDataBuilder townSkinData() {
    render::testing::SkinDataBuilder data;
    data.colour(render::Skin::kColorBackground, kBackground);
    for (const AreaType& t : kTypes) data.add(render::testing::areaRecord(t.type, t.type, 30, t.colour));
    for (std::uint16_t type = 0; type < 16; ++type)
        data.add(render::testing::lineRecord(type, type, 30, 0xFF404040u,
                                             static_cast<std::uint8_t>(2 + type % 4)));
    return data;
}

struct Side {
    render::testing::FontPackage package;
    os::RefPtr<render::Skin> skin;
    Side() {
        render::testing::SkinDataBuilder data = townSkinData();
        skin = os::RefPtr<render::Skin>::adopt(new render::Skin(package, data.data()));
    }
};

Side& side() {
    static Side s;
    return s;
}

void fillBackground(std::uint32_t* px) {
    for (int i = 0; i < W * H; ++i) px[i] = kBackground;
}

const std::uint16_t kOneRing[] = {4, 0};

void addTown(render::MapRenderContext& ctx, const Town& town) {
    for (std::size_t i = 0; i < town.size(); ++i)
        ctx.addPolygon(town.types[i], 0, town.points.data() + 4 * i, kOneRing, nullptr, os::Rect(),
                       render::PackedStyle16(town.keys[i]));
}

void OsTownBatches(benchmark::State& state) {
    graphics::Painter painter(graphics::Argb32, W, H);
    fillBackground(painter.target->pixels);
    const render::MapViewport view = townView(3.0f);
    const Town town(view);
    render::testing::FixedUnits units;
    render::MapRenderContext ctx(kScreen, nullptr, &units, nullptr, false);
    ctx.begin(&painter, os::Rect(0, 0, W, H), view, side().skin, kScreen, nullptr, false, false);
    for (auto _ : state) {
        ctx.beginDraw();
        addTown(ctx, town);
        ctx.flushPolygonBatches();
        benchmark::DoNotOptimize(painter.target->pixels);
    }
    ctx.endFrame();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(town.size()));
}
BENCHMARK(OsTownBatches)->Unit(benchmark::kMillisecond);

void CairoTownOneByOne(benchmark::State& state) {
    // The screen points our side draws, taken from its batch storage.
    graphics::Painter scratch(graphics::Argb32, W, H);
    const render::MapViewport view = townView(3.0f);
    const Town town(view);
    render::testing::FixedUnits units;
    render::MapRenderContext ctx(kScreen, nullptr, &units, nullptr, false);
    ctx.begin(&scratch, os::Rect(0, 0, W, H), view, side().skin, kScreen, nullptr, false, false);
    ctx.beginDraw();
    std::vector<std::vector<os::Point>> polygons;
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i < town.size(); ++i) {
        const std::uint32_t first = ctx.batchPoints().size();
        if (!ctx.addPolygonToBatch(town.types[i], town.points.data() + 4 * i, kOneRing,
                                   render::PackedStyle16(town.keys[i])))
            continue;
        polygons.emplace_back(ctx.batchPoints().data() + first, ctx.batchPoints().end());
        for (const AreaType& t : kTypes)
            if (t.type == town.types[i]) colours.push_back(t.colour);
    }
    ctx.resetPolygonBatches();
    ctx.endFrame();

    std::vector<std::uint32_t> pixels(static_cast<size_t>(W) * H);
    fillBackground(pixels.data());
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                            CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    for (auto _ : state) {
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            const std::uint32_t c = colours[i];
            cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                  ((c >> 16) & 0xFF) / 255.0, 1.0);
            cairo_new_path(cr);
            const std::vector<os::Point>& p = polygons[i];
            // Our pixel middles are at whole coordinates, Cairo's at halves.
            cairo_move_to(cr, p[0].x / 256.0 + 0.5, p[0].y / 256.0 + 0.5);
            for (std::size_t k = 1; k < p.size(); ++k)
                cairo_line_to(cr, p[k].x / 256.0 + 0.5, p[k].y / 256.0 + 0.5);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polygons.size()));
}
BENCHMARK(CairoTownOneByOne)->Unit(benchmark::kMillisecond);

// --- Style lookups --------------------------------------------------------------------------

constexpr int kLookups = 10000;

void StyleLookupCached(benchmark::State& state) {
    render::Skin& skin = *side().skin;
    const render::MapViewport view = townView(3.0f);
    std::uint32_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) {
            sum += skin.polygonFill(view, kTypes[i % kTypeCount].type).value;
            const render::LineStyleBand* band = skin.objectStyle(view, static_cast<std::uint32_t>(i % 16), 0);
            sum += band ? static_cast<std::uint32_t>(band->pen1.width) : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups * 2);
}
BENCHMARK(StyleLookupCached);

void StyleLookupUncached(benchmark::State& state) {
    render::Skin& skin = *side().skin;
    // Two zooms in turn: every entry's stamp differs from the view asking.
    const render::MapViewport views[2] = {townView(3.0f), townView(3.5f)};
    std::uint32_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) {
            const render::MapViewport& view = views[i & 1];
            sum += skin.polygonFill(view, kTypes[i % kTypeCount].type).value;
            const render::LineStyleBand* band = skin.objectStyle(view, static_cast<std::uint32_t>(i % 16), 0);
            sum += band ? static_cast<std::uint32_t>(band->pen1.width) : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups * 2);
}
BENCHMARK(StyleLookupUncached);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %7s %7s\n", "ratio (ours / reference)", "real", "cpu");
    reporter.printRatio("town batches / Cairo one by one", {"OsTownBatches"}, {"CairoTownOneByOne"});
    reporter.printRatio("style lookup cached / uncached", {"StyleLookupCached"}, {"StyleLookupUncached"});
    benchmark::Shutdown();
    return 0;
}
