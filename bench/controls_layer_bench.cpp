// The map controls layer of the landscape route panel (800 x 480, route mode,
// the map not free) with the default skin, repainted over a map frame:
//
//   AllChanged   every control has changed: the frame is put back and the
//                whole layer is rendered over it, every shown control
//                painting its pictures and texts;
//   NoneChanged  nothing has changed: the layer is asked which controls would
//                paint something new (their remembered pictures and texts
//                compared with what they would paint), and nothing is drawn;
//   DirectBlits  the reference: the frame put back and the same pixels blitted
//                straight with the raster engine, one alpha blit per shown
//                control of what that control painted (the status bar's
//                frame with its buttons as one; captured once before the
//                runs, pictures and texts together).
//
// The ratios printed after the runs are the full repaint over the direct
// blits (aim: at most 1.5), and the unchanged frame over the direct blits;
// the counters give the controls each frame painted (an unchanged frame
// paints none).
//
//   controls_layer_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "bench/DefaultSkinSide.h"
#include "bench/RatioReporter.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/mapscreen/controls/RouteGaugePanels.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/testing/FakeDialogTimers.h"

namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

SkinSide* side = nullptr;

class BenchRoutes final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return true; }
};

class BenchApplication final : public app::testing::QuietApplication {
public:
    BenchApplication() { routeManager_ = std::make_unique<BenchRoutes>(); }
    void onExit() override {}
};

class BenchHost final : public screens::MapWindowHost {
public:
    bool initializeMaps() override { return true; }
    void startupFinished() override {}
    void quit(bool) override {}
};

// The shown controls with an area, leaves of the panel's tree of boxes and
// grids: what a repaint of the layer paints.  A picture holding widgets (the
// status bar's frame with its buttons) counts as one.
void shownControls(ui::Widget* widget, std::vector<ui::Widget*>& out) {
    if (widget->isHidden()) return;
    if (widget->childCount() == 0 || dynamic_cast<screens::MapControl*>(widget) != nullptr ||
        dynamic_cast<ui::ImageWidget*>(widget) != nullptr) {
        if (widget->width() > 0 && widget->height() > 0) out.push_back(widget);
        return;
    }
    for (std::uint32_t i = 0; i < widget->childCount(); ++i) shownControls(widget->childAt(i), out);
}

// How many controls would paint something new; they stand for their
// subtrees.
std::int32_t changedControls(ui::Widget* widget) {
    if (widget->isHidden()) return 0;
    if (widget->isDirty() || widget->isAnimated()) return 1;
    std::int32_t n = 0;
    for (std::uint32_t i = 0; i < widget->childCount(); ++i) n += changedControls(widget->childAt(i));
    return n;
}

// Marks every widget of the tree for a repaint: each control forgets that
// it drew what it shows.
void markAll(ui::Widget* widget) {
    widget->markDirty();
    for (std::uint32_t i = 0; i < widget->childCount(); ++i) markAll(widget->childAt(i));
}

struct Stage {
    ui::testing::FakeDialogTimers timers;
    BenchApplication application;
    std::unique_ptr<screens::MapWindow> window;
    screens::MapControlsLayer* layer = nullptr;
    graphics::Painter map{graphics::Argb32, kWidth, kHeight};
    graphics::Painter frame{graphics::Argb32, kWidth, kHeight};
    graphics::PainterCanvas canvas{&frame};
    std::vector<ui::Widget*> controls;
    // What each shown control painted, on a clear ground, and where.
    std::vector<std::unique_ptr<graphics::Painter>> pictures;
    std::vector<os::Point> places;
    std::string failure;

    Stage() {
        screens::MapControlFactory::install(&screens::OnMapControlFactory::instance());
        window = std::make_unique<screens::MapWindow>(std::make_unique<BenchHost>());
        window->setScreenSize(kWidth, kHeight);
        window->show();
        layer = window->controls();
        if (layer == nullptr) {
            failure = "the map window made no controls layer";
            return;
        }
        layer->setSize(ui::Size{kWidth, kHeight});
        window->refreshControls();
        if (auto* panel = dynamic_cast<screens::RouteGaugePanel*>(layer->routePanel()))
            for (int i = 0; i < 5 && panel->update(); ++i) layer->layout();
        if (layer->panelVariant() != 4) failure = "not the landscape route panel";

        // A map-like ground: bands of two greens and a grey road.
        map.fillRect({0, 0, kWidth, kHeight}, 0xFFE8EFD8u);
        for (std::int32_t y = 0; y < kHeight; y += 60) map.fillRect({0, y, kWidth, y + 30}, 0xFFD8E6C4u);
        map.fillRect({0, kHeight / 2 - 12, kWidth, kHeight / 2 + 12}, 0xFFB0B0B0u);

        putFrameBack();
        layer->render(canvas);
        shownControls(layer, controls);
        for (ui::Widget* control : controls) {
            auto picture =
                std::make_unique<graphics::Painter>(graphics::Argb32, control->width(), control->height());
            picture->fillRectArgb({0, 0, control->width(), control->height()}, 0x00000000u);
            graphics::PainterCanvas own(picture.get());
            const os::Point at = control->position();
            control->setPosition(os::Point{0, 0});
            markAll(control);
            control->render(own);
            control->setPosition(at);
            places.push_back(at);
            pictures.push_back(std::move(picture));
        }
        // Everything painted once more where it is, so that it remembers it.
        putFrameBack();
        layer->render(canvas);
    }
    ~Stage() {
        window.reset();
        screens::MapControlFactory::install(nullptr);
    }

    void putFrameBack() { graphics::Painter::blit(map, frame, os::Point{0, 0}, 255, false); }
};

Stage* stage = nullptr;

void AllChanged(benchmark::State& state) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    if (!stage->failure.empty()) return state.SkipWithError(stage->failure.c_str());
    std::int64_t painted = 0;
    for (auto _ : state) {
        markAll(stage->layer);
        painted += changedControls(stage->layer) > 0 ? static_cast<std::int64_t>(stage->controls.size()) : 0;
        stage->putFrameBack();
        stage->layer->render(stage->canvas);
    }
    state.counters["controls painted"] =
        static_cast<double>(painted) / static_cast<double>(state.iterations());
}
BENCHMARK(AllChanged)->Unit(benchmark::kMicrosecond);

void NoneChanged(benchmark::State& state) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    if (!stage->failure.empty()) return state.SkipWithError(stage->failure.c_str());
    std::int64_t painted = 0;
    for (auto _ : state) {
        const std::int32_t changed = changedControls(stage->layer);
        painted += changed;
        if (changed == 0) continue;
        stage->putFrameBack();
        stage->layer->render(stage->canvas);
    }
    state.counters["controls painted"] =
        static_cast<double>(painted) / static_cast<double>(state.iterations());
}
BENCHMARK(NoneChanged)->Unit(benchmark::kMicrosecond);

void DirectBlits(benchmark::State& state) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    if (!stage->failure.empty()) return state.SkipWithError(stage->failure.c_str());
    for (auto _ : state) {
        stage->putFrameBack();
        for (std::size_t i = 0; i < stage->pictures.size(); ++i)
            graphics::Painter::blit(*stage->pictures[i], stage->frame, stage->places[i], 255, true);
    }
    state.counters["controls painted"] = static_cast<double>(stage->pictures.size());
}
BENCHMARK(DirectBlits)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int status = 0;
    {
        app::testing::freshSettings();
        SkinSide skinSide("controls_layer_bench", kWidth, kHeight);
        side = &skinSide;
        if (!skinSide.failure.empty()) std::printf("%s: the runs are skipped\n", skinSide.failure.c_str());
        {
            Stage made;
            stage = &made;
            if (!made.failure.empty()) std::printf("%s: the runs are skipped\n", made.failure.c_str());
            std::printf("%zu controls shown\n", made.controls.size());
            RatioReporter reporter(36);
            benchmark::RunSpecifiedBenchmarks(&reporter);
            std::printf("\n%-36s %7s %7s\n", "ratio", "real", "cpu");
            reporter.printRatio("all changed / direct blits", {"AllChanged"}, {"DirectBlits"});
            reporter.printRatio("none changed / direct blits", {"NoneChanged"}, {"DirectBlits"});
            status = skinSide.failure.empty() && made.failure.empty() ? 0 : 1;
            stage = nullptr;
        }
        side = nullptr;
        app::testing::dropSettings();
    }
    benchmark::Shutdown();
    return status;
}
