// A drag of the map window over the demo town at 800x480, top-down, in the
// default skin, in one run, at two views of the town's centre (the whole
// town, and a few streets filling the screen):
//  - a pan frame: the finger, down on the map, moves 30 pixels sideways and
//    the window paints, drawing only the strip the pan uncovered over a
//    shifted copy of its last picture (the set-up checks that it does; the
//    finger goes back and forth so that the view stays on the town);
//  - a full frame of the same view through the window: the map marked
//    dirty, then painted (the maps' decoded rows and the label tiles kept
//    from the frames before, as when the window redraws an unchanged view);
//  - Mapnik drawing the same ground from the town's OpenStreetMap export
//    with the plain style the town frame benchmark measures (areas and lines
//    of the same style table at the view's level, no labels), read into
//    Mapnik's memory before the runs.
// The aim is a pan frame of at most 0.3x the full frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/testing/FreshSettings.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "render/draw/Skin.h"
#include "render/testing/DefaultSkinObjects.h"
#include "render/testing/DemoTownFrame.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapWindow.h"
#include "settings/Settings.h"
#include "tools/demoatlas/TownModel.h"

#include "DemoTownSide.h"
#include "RatioReporter.h"

namespace {

using render::testing::DemoTownFrame;

constexpr int W = DemoTownFrame::kWidth;
constexpr int H = DemoTownFrame::kHeight;
constexpr std::uint32_t kSeed = 1;
constexpr int kTownLevel = static_cast<int>(DemoTownFrame::kTownLevel);
constexpr int kStreetLevel = static_cast<int>(DemoTownFrame::kStreetLevel);
// Where the finger goes down, and how far each move takes it.
constexpr std::int32_t kPressX = 400;
constexpr std::int32_t kPressY = 240;
constexpr std::int32_t kPanStep = 30;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "map_pan_bench: %s\n", why.c_str());
    std::exit(1);
}

class BenchScreenHost final : public screens::MapWindowHost {
public:
    bool initializeMaps() override { return true; }
    void startupFinished() override {}
    void quit(bool) override {}
};

// The default skin installed as the program installs it and the demo town
// as the current map, for the bench's whole run.
struct TownRoot {
    DefaultSkinRoot skin{"map_pan_bench", ORVALIS_DEFAULT_SKIN, W, H};
    std::unique_ptr<DemoTownFrame> town;

    TownRoot() {
        try {
            town = std::make_unique<DemoTownFrame>(os::RefPtr<render::Skin>(skin.objects->skin()), kSeed);
        } catch (const std::runtime_error&) {
            fail("the demo town's maps did not open");
        }
    }
};

TownRoot& townRoot() {
    static TownRoot root;
    return root;
}

// The map window on fresh settings that put its stored view on the town's
// centre at the level, with the frames it needs to show that view whole
// drawn already.
struct WindowOnTown {
    int level;
    std::unique_ptr<screens::MapWindow> window;
    graphics::Painter page{graphics::Argb32, W, H};

    explicit WindowOnTown(int viewLevel) : level(viewLevel) {
        TownRoot& root = townRoot();
        app::testing::freshSettings();
        settings::Settings& s = settings::Settings::instance();
        const map::demo::Node centre = root.town->model().towns.at(0).centre;
        screens::MapPositionStore().centerChanged(centre.x, centre.y);
        s.MapZoom.set(static_cast<std::uint32_t>(level));
        s.MapView.set(0);
        s.HideButtonsTime.set(0);
        s.HideMenuTime.set(0);
        window = std::make_unique<screens::MapWindow>(std::make_unique<BenchScreenHost>());
        window->setScreenSize(W, H);
        window->show();
        // The first paint shows the background only.
        window->paint(page);
        settle();
    }
    // Paints until the window has drawn its view whole: the label tiles take
    // a few frames, and a release asks for a full frame.
    void settle() {
        for (int i = 0;
             i < 8 && (window->framesDrawn() == 0 || window->mapDirty() || !window->frameComplete()); ++i)
            window->paint(page);
        if (window->mapDirty() || !window->frameComplete())
            fail("the window's frames of the town stay incomplete");
    }
    ~WindowOnTown() {
        window.reset();
        app::testing::dropSettings();
    }
    WindowOnTown(const WindowOnTown&) = delete;
    WindowOnTown& operator=(const WindowOnTown&) = delete;
};

// One window at a time (the map window is a single instance); main closes
// it before the town and the skin go.
std::unique_ptr<WindowOnTown>& currentWindow() {
    static std::unique_ptr<WindowOnTown> window;
    return window;
}

// The window at the level, made anew when the level changes.
WindowOnTown& windowAt(int level) {
    std::unique_ptr<WindowOnTown>& current = currentWindow();
    if (!current || current->level != level) {
        current.reset();
        current = std::make_unique<WindowOnTown>(level);
    }
    return *current;
}

void OsPanFrame(benchmark::State& state, int level) {
    WindowOnTown& side = windowAt(level);
    side.settle();
    screens::MapWindow& window = *side.window;
    window.pointerDown(kPressX, kPressY);
    std::int32_t x = kPressX + kPanStep;
    window.pointerMove(x, kPressY, 1);
    window.paint(side.page);
    if (window.dragState() != screens::MapWindow::kPanning || !window.lastFramePartial()) {
        window.pointerUp(x, kPressY);
        state.SkipWithError("a 30-pixel pan did not draw a partial frame");
        return;
    }
    std::int64_t partial = 0;
    for (auto _ : state) {
        x += x > kPressX ? -kPanStep : kPanStep;
        window.pointerMove(x, kPressY, 1);
        window.paint(side.page);
        partial += window.lastFramePartial() ? 1 : 0;
        benchmark::DoNotOptimize(side.page.target->pixels);
    }
    window.pointerUp(x, kPressY);
    if (partial != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("a pan frame in the runs was drawn whole");
}
BENCHMARK_CAPTURE(OsPanFrame, town, kTownLevel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OsPanFrame, streets, kStreetLevel)->Unit(benchmark::kMillisecond);

void OsFullFrame(benchmark::State& state, int level) {
    WindowOnTown& side = windowAt(level);
    side.settle();
    screens::MapWindow& window = *side.window;
    bool whole = true;
    for (auto _ : state) {
        window.markMapDirty();
        window.paint(side.page);
        whole = whole && !window.lastFramePartial() && window.frameComplete();
        benchmark::DoNotOptimize(side.page.target->pixels);
    }
    if (!whole) state.SkipWithError("a full frame was partial or incomplete");
}
BENCHMARK_CAPTURE(OsFullFrame, town, kTownLevel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OsFullFrame, streets, kStreetLevel)->Unit(benchmark::kMillisecond);

// --- Mapnik ------------------------------------------------------------------------------------

const map::demo::Model& exportedTown() {
    static const map::demo::Model model = exportedTownModel(kSeed, "map_pan_bench");
    return model;
}

// Mapnik's map of the ground the window's full frame at the level shows.
PlainMapnikTown& mapnikAt(int level) {
    static std::map<int, std::unique_ptr<PlainMapnikTown>> towns;
    std::unique_ptr<PlainMapnikTown>& town = towns[level];
    if (!town) {
        const render::MapViewport view = windowAt(level).window->lastDrawnView();
        town = std::make_unique<PlainMapnikTown>(exportedTown(), view, level, os::Point{W, H});
    }
    return *town;
}

void MapnikFrame(benchmark::State& state, int level) {
    PlainMapnikTown& town = mapnikAt(level);
    renderMapnikFrames(state, town.map, W, H, town.features);
}
BENCHMARK_CAPTURE(MapnikFrame, town, kTownLevel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MapnikFrame, streets, kStreetLevel)->Unit(benchmark::kMillisecond);

// The window's full frame beside Mapnik's picture of the same ground, by
// their ink; MAP_PAN_PICTURES names a folder to save both pictures in.
void compareInk(const char* name, int level) {
    WindowOnTown& side = windowAt(level);
    side.window->markMapDirty();
    side.window->paint(side.page);
    std::printf("%s: ", name);
    printInkShares(side.page, mapnikAt(level).map, std::getenv("MAP_PAN_PICTURES"),
                   std::string("map_pan_") + name);
}

}  // namespace

int main(int argc, char** argv) {
    return runRatioBench(
        argc, argv, "ratio",
        [](const RatioReporter& reporter, const std::string& s) {
            for (const char* view : {"town", "streets"}) {
                const std::string v(view);
                reporter.printRatio(("pan / full frame, " + v).c_str(), {"OsPanFrame/" + v + s},
                                    {"OsFullFrame/" + v + s});
                reporter.printRatio(("full frame / Mapnik, " + v).c_str(), {"OsFullFrame/" + v + s},
                                    {"MapnikFrame/" + v + s});
            }
        },
        [] {
            compareInk("town", kTownLevel);
            compareInk("streets", kStreetLevel);
            currentWindow().reset();
        });
}
