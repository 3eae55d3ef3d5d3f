// The list view paging through a list of 100 rows and of 100,000 rows, one
// screen per frame, in an 800 x 480 dialog drawn with the default skin.  Each
// frame is the user's page (ListView::page) followed by a full paint of the
// view.  The view keeps only about a screen of row heights around its top,
// so the cost of a frame must not grow with the number of rows: the ratio
// printed after the runs is the 100,000-row frame's cost over the 100-row
// frame's, and the aim is at most 1.2.
//
// Both lists walk the same window of pages: down from their starting row as
// many pages as the 100-row list holds without reaching its end, then up
// again, and so on.  A page that met the end would be shortened and pulled
// back into range, which the long list never does; staying inside the window
// keeps the two lists' frames the same work (same rows drawn, same row
// backgrounds), so any difference is the row count's.  A third run walks the
// window in the middle of the long list, so that a cost that grows with the
// distance from the top shows too.
//
//   list_scroll_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/text/String.h"
#include "bench/DefaultSkinSide.h"
#include "bench/RatioReporter.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/SkinServices.h"
#include "ui/core/Toolkit.h"
#include "ui/core/Widget.h"
#include "ui/core/WidgetFrames.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListView.h"

namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
constexpr std::int32_t kShortList = 100;
constexpr std::int32_t kLongList = 100000;

// --- The default skin ---------------------------------------------------------------------

SkinSide* side = nullptr;

// --- The list -------------------------------------------------------------------------------

// Rows of one label ("Row 12345") on the skin's list backgrounds.  The label
// is formatted when the row is drawn, as an adapter over a model would.  The
// number is padded to five digits: every label then has the same glyphs to
// draw, wherever the row is (unpadded, the middle of the long list draws
// three more digits a row than the short list, about 6% more a frame).
class NumberedRows final : public ui::ListAdapter {
public:
    explicit NumberedRows(std::int32_t rows) : ui::ListAdapter(false), rows_(rows) {}

    std::int32_t count() override { return rows_; }

    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override {
        if (measureOnly || !canvas) {
            rect.y1 = rect.y0 + ui::skinFontHeight(kLabelFont);
            return;
        }
        label_.formatInto(u"Row %05d", currentIndex());
        drawTexts(*canvas, rect, label_, os::String(), os::String());
    }

private:
    std::int32_t rows_;
    os::String label_;
};

// A list view filling the dialog, laid out and painted once, which also warms
// the image cache and the fonts.
struct Stage {
    graphics::Painter surface{graphics::Argb32, kWidth, kHeight};
    graphics::PainterCanvas canvas{&surface};
    NumberedRows adapter;
    ui::Widget root;
    ui::ListView* view;

    Stage(std::int32_t rows, std::int32_t startRow) : adapter(rows) {
        // No row is selected, so every frame draws plain rows only.
        adapter.setSelectedRow(-1);
        view = new ui::ListView(&root, &adapter, true, false);
        root.setSize({kWidth, kHeight});
        view->setSize({kWidth, kHeight});
        if (startRow > 0) view->scrollToRow(startRow);
        view->render(canvas);
    }
    ~Stage() { delete view; }

    // How many pages down the list holds below the start without its last
    // page meeting the end.
    std::int32_t pagesBeforeEnd() {
        const std::int32_t page = view->viewportHeight();
        if (page <= 0) return 0;
        return (view->contentHeight() - view->scrollPosition() - page) / page;
    }
};

// The window of pages both lists walk: the 100-row list's, from its top.
std::int32_t pageWindow() {
    static const std::int32_t window = [] {
        Stage shortList(kShortList, 0);
        return shortList.pagesBeforeEnd();
    }();
    return window;
}

void pageFrames(benchmark::State& state, std::int32_t rows, std::int32_t startRow) {
    if (!side->failure.empty()) return state.SkipWithError(side->failure.c_str());
    const std::int32_t window = pageWindow();
    if (window < 1) return state.SkipWithError("the short list holds less than two screens");
    Stage stage(rows, startRow);
    if (stage.pagesBeforeEnd() < window)
        return state.SkipWithError("the list ends inside the window of pages");
    const std::int32_t startTop = stage.view->topRow();
    std::int32_t step = 0;
    std::int32_t deepest = startTop;
    for (auto _ : state) {
        // window pages down, then window pages up, back to the start.
        const bool down = step < window;
        step = (step + 1) % (2 * window);
        stage.view->page(down);
        stage.view->render(stage.canvas);
        if (stage.view->topRow() > deepest) deepest = stage.view->topRow();
    }
    state.counters["rows"] = rows;
    state.counters["pages"] = window;
    state.counters["rows walked"] = deepest - startTop;
}

void PageShortList(benchmark::State& state) { pageFrames(state, kShortList, 0); }
BENCHMARK(PageShortList)->Unit(benchmark::kMicrosecond);

void PageLongList(benchmark::State& state) { pageFrames(state, kLongList, 0); }
BENCHMARK(PageLongList)->Unit(benchmark::kMicrosecond);

void PageLongListMiddle(benchmark::State& state) { pageFrames(state, kLongList, kLongList / 2); }
BENCHMARK(PageLongListMiddle)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int status = 0;
    {
        SkinSide skinSide("list_scroll_bench", kWidth, kHeight);
        side = &skinSide;
        if (!skinSide.failure.empty()) std::printf("%s: the runs are skipped\n", skinSide.failure.c_str());
        RatioReporter reporter(40);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n%-40s %7s %7s\n", "ratio (aim: at most 1.20)", "real", "cpu");
        reporter.printRatio("100,000 rows / 100 rows", {"PageLongList"}, {"PageShortList"});
        reporter.printRatio("100,000 rows, middle / 100 rows", {"PageLongListMiddle"}, {"PageShortList"});
        // With --benchmark_repetitions: the same of the medians.
        reporter.printRatio("100,000 rows / 100 rows, medians", {"PageLongList_median"},
                            {"PageShortList_median"});
        reporter.printRatio("100,000 rows, middle / 100, medians", {"PageLongListMiddle_median"},
                            {"PageShortList_median"});
        side = nullptr;
        status = skinSide.failure.empty() ? 0 : 1;
    }
    benchmark::Shutdown();
    return status;
}
