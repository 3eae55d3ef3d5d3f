// The widget toolkit drawing a screen of 40 widgets with the default skin at
// 800 x 480: laying it out, rendering all of it, and the frame where one
// button changes state.  That frame is rendered the way a window repaints:
// the dirty flags say which widgets changed, their rectangles make the damage,
// and the canvas offers only that rectangle (bounds and clip), so the render
// skips every widget outside it.  The ratio printed after the runs is the
// one-button frame over the full redraw.
//
//   ui_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "graphics/images/ImageCache.h"
#include "graphics/images/ImageServices.h"
#include "graphics/images/ImageSpec.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "platform/FileSystem.h"
#include "skin/testing/DefaultSkinServices.h"
#include "ui/core/Frame.h"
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
    explicit DamageCanvas(graphics::Painter* painter) : PainterCanvas(painter), damage_(PainterCanvas::getBounds()) {}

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

// The union of the rectangles of the dirty widgets below (and with) widget;
// a dirty widget stands for its whole subtree.  Empty when nothing changed.
void collectDamage(ui::Widget* widget, Rect& damage, bool& any) {
    if (widget->isHidden()) return;
    if (widget->isDirty()) {
        const Rect r = widget->bounds();
        if (!any) {
            damage = r;
            any = true;
        } else {
            damage = Rect(std::min(damage.x0, r.x0), std::min(damage.y0, r.y0), std::max(damage.x1, r.x1),
                          std::max(damage.y1, r.y1));
        }
        return;
    }
    for (std::uint32_t i = 0; i < widget->childCount(); ++i) collectDamage(widget->childAt(i), damage, any);
}

// --- The screen -------------------------------------------------------------------------

// A push button drawn from the default skin's menu button frames, with its
// caption in the frame's content area.
class SkinButton final : public ui::Widget {
public:
    SkinButton(ui::Widget* parent, const char16_t* caption) : Widget(parent), caption_(caption) {}

    void setPressed(bool pressed) {
        if (pressed_ == pressed) return;
        pressed_ = pressed;
        markDirty();
    }
    bool pressed() const { return pressed_; }

    void paint(graphics::Canvas& canvas) override {
        graphics::ImageCache& cache = *ui::Toolkit::imageCache();
        const graphics::ImageSpec& frame = pressed_ ? graphics::img::kSmMenuButtonP : graphics::img::kSmMenuButton;
        const Rect r = bounds();
        ui::Frame::drawBox(cache, canvas, r, frame);
        graphics::Picture picture;
        if (ui::Frame::find(cache, cache.pictures(), picture, frame))
            ui::Frame::drawText(canvas, r, picture, caption_, 4, nullptr);
    }

private:
    os::String caption_;
    bool pressed_ = false;
};

// The screen: its background, and the buttons in a grid of 8 x 5 cells.
class Screen final : public ui::Widget {
public:
    static constexpr std::int32_t kColumns = 8;
    static constexpr std::int32_t kRows = 5;
    static constexpr std::int32_t kGap = 6;

    Screen() {
        static const char16_t* const captions[] = {u"Map", u"Route", u"Search", u"Settings", u"Tracks"};
        for (std::int32_t i = 0; i < kColumns * kRows; ++i) buttons_.push_back(new SkinButton(this, captions[i % 5]));
    }

    void layout() override {
        const std::int32_t w = (width() - kGap) / kColumns, h = (height() - kGap) / kRows;
        for (std::int32_t i = 0; i < kColumns * kRows; ++i) {
            ui::Widget* b = buttons_[static_cast<std::size_t>(i)];
            b->setPosition({x() + kGap + (i % kColumns) * w, y() + kGap + (i / kColumns) * h});
            b->setSize({w - kGap, h - kGap});
        }
    }
    void paint(graphics::Canvas& canvas) override {
        canvas.fillRect(bounds(), graphics::SkinServices::current()->colour(0));
    }

    SkinButton& button(std::size_t i) { return *buttons_[i]; }
    std::size_t widgetCount() const { return buttons_.size(); }

private:
    std::vector<SkinButton*> buttons_;  // children: owned by the widget tree
};

// --- The default skin ---------------------------------------------------------------------

std::string hostRoot;

// The package in a device root of its own, loaded into the skin services the
// widgets draw with; the image cache is warmed by one full render before any
// run, so that the runs measure drawing, not decoding.
struct SkinSide {
    os::RefPtr<skin::testing::DefaultSkinServices> skin;
    std::unique_ptr<ui::WidgetFrames> frames;
    std::string failure;

    SkinSide() {
        std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        char folder[] = "/tmp/ui_bench_XXXXXX";
        if (bytes.empty() || !mkdtemp(folder)) {
            failure = std::string("no default skin at ") + ORVALIS_DEFAULT_SKIN;
            return;
        }
        hostRoot = folder;
        std::filesystem::create_directories(hostRoot + "/Program");
        std::ofstream(hostRoot + "/Program/Orvalis.ys2", std::ios::binary) << bytes;
        platform::setDeviceRoot(folder);
        try {
            skin = os::RefPtr<skin::testing::DefaultSkinServices>::adopt(
                new skin::testing::DefaultSkinServices(u"\\Program\\Orvalis.ys2", {kWidth, kHeight, 32}));
        } catch (const std::exception&) {
            failure = "the default skin did not load";
            return;
        }
        graphics::SkinServices::setCurrent(skin.get());
        ui::Toolkit::setImageCache(&skin->imageCache());
        ui::Toolkit::setSkinProvider(&skin->resources());
        frames = std::make_unique<ui::WidgetFrames>(skin->imageCache());
        graphics::FrameServices::setCurrent(frames.get());
    }
    ~SkinSide() {
        graphics::FrameServices::setCurrent(nullptr);
        ui::Toolkit::setSkinProvider(nullptr);
        ui::Toolkit::setImageCache(nullptr);
        graphics::SkinServices::setCurrent(nullptr);
    }
};

SkinSide* side = nullptr;

// A laid-out screen on an 800 x 480 surface, rendered once.
struct Stage {
    graphics::Painter surface{graphics::Argb32, kWidth, kHeight};
    DamageCanvas canvas{&surface};
    Screen screen;

    Stage() {
        screen.setSize({kWidth, kHeight});
        screen.render(canvas);
    }
};

void Layout(benchmark::State& state) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    Stage stage;
    std::int32_t grow = 0;
    for (auto _ : state) {
        // A new size each time: the same size would still lay out, but this
        // is the case a rotation or a resized window meets.
        grow ^= 2;
        stage.screen.setSize({kWidth - grow, kHeight});
    }
    state.counters["widgets"] = static_cast<double>(stage.screen.widgetCount());
}
BENCHMARK(Layout)->Unit(benchmark::kMicrosecond);

void FullRedraw(benchmark::State& state) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    Stage stage;
    std::size_t n = 0;
    for (auto _ : state) {
        // The same state change as the one-button frame, drawn the old way.
        SkinButton& b = stage.screen.button(n++ % stage.screen.widgetCount());
        b.setPressed(!b.pressed());
        stage.canvas.wholeSurface();
        stage.screen.render(stage.canvas);
    }
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMicrosecond);

void OneButtonFrame(benchmark::State& state) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    Stage stage;
    std::size_t n = 0;
    std::int64_t damaged = 0;
    for (auto _ : state) {
        SkinButton& b = stage.screen.button(n++ % stage.screen.widgetCount());
        b.setPressed(!b.pressed());
        Rect damage;
        bool any = false;
        collectDamage(&stage.screen, damage, any);
        if (!any) continue;
        stage.canvas.setDamage(damage);
        stage.screen.render(stage.canvas);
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
        SkinSide skinSide;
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
    if (!hostRoot.empty()) std::filesystem::remove_all(hostRoot);
    return status;
}
