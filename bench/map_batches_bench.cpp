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
#include <cstdlib>
#include <string>
#include <vector>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "map/formats/PackedStyle16.h"
#include "render/context/MapRenderContext.h"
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
                map::PackedStyle16 key;
                key.set(t.group, 0, 0, 0);
                keys.push_back(key.value());
            }
    }
    std::size_t size() const { return types.size(); }
};

render::testing::SkinDataBuilder townSkinData() {
    render::testing::SkinDataBuilder data;
    data.colour(render::Skin::kColorBackground, kBackground);
    // Zoom bands as a real skin has them: the lookup picks one by level.
    const std::int32_t bounds[] = {4, 7, 10, 13, 16, 30};
    for (const AreaType& t : kTypes)
        for (const std::int32_t bound : bounds)
            data.add(render::testing::areaRecord(t.type, t.type, bound, t.colour));
    for (std::uint16_t type = 0; type < 16; ++type)
        for (const std::int32_t bound : bounds)
            data.add(render::testing::lineRecord(type, type, bound, 0xFF404040u,
                                                 static_cast<std::uint8_t>(1 + (type + bound) % 5)));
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

// Cairo's words hold blue in the low byte, the painter's red.
std::uint32_t swapRedBlue(std::uint32_t c) {
    return (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);
}

void fillBackground(std::uint32_t* px, bool cairoOrder = false) {
    const std::uint32_t c = cairoOrder ? swapRedBlue(kBackground) : kBackground;
    for (int i = 0; i < W * H; ++i) px[i] = c;
}

const std::uint16_t kOneRing[] = {4, 0};

void addTown(render::MapRenderContext& ctx, const Town& town) {
    for (std::size_t i = 0; i < town.size(); ++i)
        ctx.addPolygon(town.types[i], 0, town.points.data() + 4 * i, kOneRing, nullptr, os::Rect(),
                       map::PackedStyle16(town.keys[i]));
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

// The screen polygons our side draws, taken from its batch storage, with
// their colours.
struct ScreenTown {
    std::vector<std::vector<os::Point>> polygons;
    std::vector<std::uint32_t> colours;

    ScreenTown() {
        graphics::Painter scratch(graphics::Argb32, W, H);
        const render::MapViewport view = townView(3.0f);
        const Town town(view);
        render::testing::FixedUnits units;
        render::MapRenderContext ctx(kScreen, nullptr, &units, nullptr, false);
        ctx.begin(&scratch, os::Rect(0, 0, W, H), view, side().skin, kScreen, nullptr, false, false);
        ctx.beginDraw();
        for (std::size_t i = 0; i < town.size(); ++i) {
            const std::uint32_t first = ctx.batchPoints().size();
            if (!ctx.addPolygonToBatch(town.types[i], town.points.data() + 4 * i, kOneRing,
                                       map::PackedStyle16(town.keys[i])))
                continue;
            polygons.emplace_back(ctx.batchPoints().data() + first, ctx.batchPoints().end());
            for (const AreaType& t : kTypes)
                if (t.type == town.types[i]) colours.push_back(t.colour);
        }
        ctx.resetPolygonBatches();
        ctx.endFrame();
    }
};

// Cairo over pixels it does not own.
class CairoTarget {
public:
    explicit CairoTarget(std::uint32_t* pixels) {
        surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                       CAIRO_FORMAT_ARGB32, W, H, W * 4);
        cr_ = cairo_create(surface_);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    }
    ~CairoTarget() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    CairoTarget(const CairoTarget&) = delete;
    CairoTarget& operator=(const CairoTarget&) = delete;

    void fill(const ScreenTown& town) {
        for (std::size_t i = 0; i < town.polygons.size(); ++i) {
            // Painter colours hold red in the low byte; Cairo's words are
            // 0xAARRGGBB.
            const std::uint32_t c = town.colours[i];
            cairo_set_source_rgba(cr_, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                  ((c >> 16) & 0xFF) / 255.0, 1.0);
            cairo_new_path(cr_);
            const std::vector<os::Point>& p = town.polygons[i];
            // Our pixel middles are at whole coordinates, Cairo's at halves.
            cairo_move_to(cr_, p[0].x / 256.0 + 0.5, p[0].y / 256.0 + 0.5);
            for (std::size_t k = 1; k < p.size(); ++k)
                cairo_line_to(cr_, p[k].x / 256.0 + 0.5, p[k].y / 256.0 + 0.5);
            cairo_close_path(cr_);
            cairo_fill(cr_);
        }
        cairo_surface_flush(surface_);
    }

private:
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

void CairoTownOneByOne(benchmark::State& state) {
    const ScreenTown town;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(W) * H);
    fillBackground(pixels.data(), true);
    CairoTarget cairo(pixels.data());
    for (auto _ : state) {
        cairo.fill(town);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(town.polygons.size()));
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
            // Each entry is asked by the other view than the last time.
            const render::MapViewport& areaView = views[(i / kTypeCount) & 1];
            const render::MapViewport& lineView = views[(i / 16) & 1];
            sum += skin.polygonFill(areaView, kTypes[i % kTypeCount].type).value;
            const render::LineStyleBand* band =
                skin.objectStyle(lineView, static_cast<std::uint32_t>(i % 16), 0);
            sum += band ? static_cast<std::uint32_t>(band->pen1.width) : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups * 2);
}
BENCHMARK(StyleLookupUncached);

// The share of pixels on which one frame of ours and Cairo's agree within 8
// in every colour channel.
double agreement() {
    graphics::Painter painter(graphics::Argb32, W, H);
    fillBackground(painter.target->pixels);
    {
        const render::MapViewport view = townView(3.0f);
        const Town town(view);
        render::testing::FixedUnits units;
        render::MapRenderContext ctx(kScreen, nullptr, &units, nullptr, false);
        ctx.begin(&painter, os::Rect(0, 0, W, H), view, side().skin, kScreen, nullptr, false, false);
        ctx.beginDraw();
        addTown(ctx, town);
        ctx.flushPolygonBatches();
        ctx.endFrame();
    }
    std::vector<std::uint32_t> pixels(static_cast<size_t>(W) * H);
    fillBackground(pixels.data(), true);
    {
        CairoTarget cairo(pixels.data());
        cairo.fill(ScreenTown());
    }
    std::size_t same = 0;
    for (int i = 0; i < W * H; ++i) {
        const std::uint32_t ours = painter.target->pixels[i];
        const std::uint32_t theirs = pixels[i];
        // Ours: red in the low byte; Cairo: blue in the low byte.
        const int d[3] = {static_cast<int>(ours & 0xFF) - static_cast<int>((theirs >> 16) & 0xFF),
                          static_cast<int>((ours >> 8) & 0xFF) - static_cast<int>((theirs >> 8) & 0xFF),
                          static_cast<int>((ours >> 16) & 0xFF) - static_cast<int>(theirs & 0xFF)};
        if (std::abs(d[0]) <= 8 && std::abs(d[1]) <= 8 && std::abs(d[2]) <= 8) ++same;
    }
    return 100.0 * static_cast<double>(same) / (W * H);
}

}  // namespace

int main(int argc, char** argv) {
    return runRatioBench(
        argc, argv, "ratio (ours / reference)",
        [](const RatioReporter& reporter, const std::string& s) {
            reporter.printRatio("town batches / Cairo one by one", {"OsTownBatches" + s},
                                {"CairoTownOneByOne" + s});
            reporter.printRatio("style lookup cached / uncached", {"StyleLookupCached" + s},
                                {"StyleLookupUncached" + s});
        },
        [] { std::printf("pixels of the town within 8 per channel of Cairo's: %.2f %%\n", agreement()); });
}
