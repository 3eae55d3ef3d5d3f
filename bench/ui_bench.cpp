// The widget toolkit drawing the look test's settings screen (42 widgets)
// with the default skin at 800 x 480: laying it out, rendering all of it,
// and the frame where one check button changes state.  That frame is
// rendered the way a window repaints: the dirty flags (and the widgets whose
// look changed since they were drawn) say what to repaint, their rectangles
// make the damage, and the canvas offers only that rectangle (bounds and
// clip), so the render skips every widget outside it.  The ratio printed
// after the runs is how many times cheaper that frame is than the full
// redraw.
//
//   ui_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/DefaultSkinSide.h"
#include "bench/RatioReporter.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/SkinServices.h"
#include "skin/testing/WidgetScreen.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/Widget.h"
#include "ui/core/WidgetFrames.h"

namespace {

using graphics::Rect;

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

// A canvas whose bounds and clip are the damage rectangle of the frame being
// drawn (the whole surface for a full redraw).
class DamageCanvas final : public graphics::PainterCanvas {
public:
    explicit DamageCanvas(graphics::Painter* painter)
        : PainterCanvas(painter), damage_(PainterCanvas::getBounds()) {}

    Rect getBounds() const override { return damage_; }
    void setDamage(const Rect& damage) {
        damage_ = damage;
        setClip(damage);
    }
    void wholeSurface() {
        resetClip();
        damage_ = PainterCanvas::getBounds();
    }

private:
    Rect damage_;
};

// The union of the rectangles of the widgets below (and with) widget that
// need a repaint: dirty ones, and those whose look changed since they were
// drawn (isAnimated).  Such a widget stands for its whole subtree.  Empty
// when nothing changed.
void collectDamage(ui::Widget* widget, Rect& damage) {
    if (widget->isHidden()) return;
    if (widget->isDirty() || widget->isAnimated()) {
        damage.extendByRect(widget->bounds());
        return;
    }
    for (std::uint32_t i = 0; i < widget->childCount(); ++i) collectDamage(widget->childAt(i), damage);
}

// --- The default skin ---------------------------------------------------------------------

SkinSide* side = nullptr;

// The screen laid out on an 800 x 480 surface and rendered once, which also
// warms the image cache and the fonts.
struct Stage {
    graphics::Painter surface{graphics::Argb32, kWidth, kHeight};
    DamageCanvas canvas{&surface};
    skin::testing::WidgetScreen screen = skin::testing::makeWidgetScreen(kWidth, kHeight);
    std::size_t next = 0;

    Stage() { screen.root->render(canvas); }

    // One check button flips, a different one each time.
    void flipOne() {
        ui::CheckButton* check = screen.checkButtons[next++ % screen.checkButtons.size()];
        check->setChecked(check->isChecked() ? 0 : 1);
    }
};

void Layout(benchmark::State& state) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    Stage stage;
    std::int32_t narrower = 0;
    for (auto _ : state) {
        // A new width each time, as a rotation or a resized window gives:
        // every box, grid and label measures again.
        narrower ^= 2;
        stage.screen.root->setSize({kWidth - narrower, kHeight});
    }
    state.counters["widgets"] = static_cast<double>(stage.screen.widgetCount);
}
BENCHMARK(Layout)->Unit(benchmark::kMicrosecond);

void FullRedraw(benchmark::State& state) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    Stage stage;
    for (auto _ : state) {
        // The one-button frame's change, drawn the old way: everything.
        stage.flipOne();
        stage.canvas.wholeSurface();
        stage.screen.root->render(stage.canvas);
    }
    state.counters["widgets"] = static_cast<double>(stage.screen.widgetCount);
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMicrosecond);

void OneButtonFrame(benchmark::State& state) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    Stage stage;
    std::int64_t damaged = 0;
    for (auto _ : state) {
        stage.flipOne();
        Rect damage;
        collectDamage(stage.screen.root.get(), damage);
        if (damage.isEmpty()) continue;
        stage.canvas.setDamage(damage);
        stage.screen.root->render(stage.canvas);
        damaged += static_cast<std::int64_t>(damage.x1 - damage.x0) * (damage.y1 - damage.y0);
    }
    stage.canvas.wholeSurface();
    state.counters["damage px"] = static_cast<double>(damaged) / static_cast<double>(state.iterations());
}
BENCHMARK(OneButtonFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int status = 0;
    {
        SkinSide skinSide("ui_bench", kWidth, kHeight);
        side = &skinSide;
        if (!skinSide.failure.empty()) std::printf("%s: the runs are skipped\n", skinSide.failure.c_str());
        RatioReporter reporter(36);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n%-36s %7s %7s\n", "ratio", "real", "cpu");
        // How many times cheaper the one-button frame is than the full redraw.
        reporter.printRatio("full redraw / one-button frame", {"FullRedraw"}, {"OneButtonFrame"});
        side = nullptr;
        status = skinSide.failure.empty() ? 0 : 1;
    }
    benchmark::Shutdown();
    return status;
}
