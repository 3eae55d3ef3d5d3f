// The segmented bar: each segment's share of the range drawn after the one
// before it, clamping of values and ranges, the fixed height, an empty range
// and the dirty byte, through an image cache of test pictures whose colours
// tell the two segment images apart.
#include "ui/controls/SegmentedBar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/Heap.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/controls/ProgressBar.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

using graphics::Rect;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;

namespace img = graphics::img;

constexpr graphics::Color kContentMarker = 0x40000000u;
constexpr graphics::Color kBackground = 0xFF101010u;
constexpr graphics::Color kFrame = 0xFF606060u;
constexpr graphics::Color kAllocated = 0xFF30A030u;
constexpr graphics::Color kReserved = 0xFF3030C0u;

// A stretch of one segment's colour along the bar: 'a' allocated, 'r' reserved.
struct Stretch {
    char segment;
    std::int32_t x0, x1;
    bool operator==(const Stretch&) const = default;
};
void PrintTo(const Stretch& run, std::ostream* out) {
    *out << run.segment << " " << run.x0 << ".." << run.x1;
}

class SegmentedBarTest : public ::testing::Test {
protected:
    SegmentedBarTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // The frame: 20 x 10 with a content area 2 pixels in from every side.
        NinePatchBuilder line(20, 10, kFrame);
        line.stretchColumns(4, 12)
            .stretchRows(4, 2)
            .contentColumns(2, 16, kContentMarker)
            .contentRows(2, 6, kContentMarker);
        cache_.add(img::kNpProgressLine.named.id, line.build());
        NinePatchBuilder load(6, 6);
        load.stretchColumns(2, 2).stretchRows(2, 2);
        cache_.add(img::kNpProgressLoad.named.id, load.build());
        // The two segment fills, stretching both ways.
        NinePatchBuilder allocated(6, 6, kAllocated);
        allocated.stretchColumns(2, 2).stretchRows(2, 2);
        cache_.add(img::kNpSpaceAllocated.named.id, allocated.build());
        NinePatchBuilder reserved(6, 6, kReserved);
        reserved.stretchColumns(2, 2).stretchRows(2, 2);
        cache_.add(img::kNpSpaceReserved.named.id, reserved.build());
        // A 12-pixel line: the bar is 16 high.
        skin_.skin().setFont(kProgressBarFont, &font_);
        skin_.skin().setLogPixel(3);

        bar_ = new SegmentedBar(&root_);
        bar_->setSize(Size{104, 0});  // inner width 100 from x 2
    }
    ~SegmentedBarTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // The rectangles of the images a paint drew.
    static std::vector<Rect> imagesDrawn(const std::vector<RecordingCanvas::Call>& calls) {
        std::vector<Rect> out;
        for (const RecordingCanvas::Call& call : calls)
            if (call.op == "image") out.push_back(call.rect);
        return out;
    }

    // The bar painted for real; the segment colours met along its middle row.
    std::vector<Stretch> segmentRuns() {
        const os::RefPtr<graphics::Bitmap> bitmap =
            os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(bar_->width(), bar_->height()));
        bitmap->fillRect(Rect{0, 0, bar_->width(), bar_->height()}, kBackground);
        graphics::PainterCanvas canvas(bitmap.get());
        bar_->paint(canvas);
        std::vector<Stretch> runs;
        for (std::int32_t x = 0; x < bar_->width(); ++x) {
            graphics::Color c = 0;
            bitmap->getPixel(c, x, bar_->height() / 2);
            const char segment = c == kAllocated ? 'a' : c == kReserved ? 'r' : 0;
            if (!segment) continue;
            if (!runs.empty() && runs.back().segment == segment && runs.back().x1 == x)
                runs.back().x1 = x + 1;
            else
                runs.push_back(Stretch{segment, x, x + 1});
        }
        return runs;
    }

    void addBothSegments() {
        ASSERT_EQ(bar_->addSegment(img::kNpSpaceAllocated), 0);
        ASSERT_EQ(bar_->addSegment(img::kNpSpaceReserved), 1);
    }

    // What drawProgressText alone draws for the bar's text: glyphs asked for and canvas calls.
    std::pair<std::u16string, std::size_t> textAlone() {
        RecordingCanvas canvas;
        font_.clearCalls();
        drawProgressText(canvas, bar_->text, bar_->bounds());
        return {glyphsAskedFor(), canvas.take().size()};
    }
    std::u16string glyphsAskedFor() {
        std::u16string codes;
        for (const auto& call : font_.calls()) codes.push_back(call.first);
        font_.clearCalls();
        return codes;
    }

    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
    graphics::testing::FakeFont font_;
    RecordingCanvas canvas_;
    Widget root_;
    SegmentedBar* bar_ = nullptr;
};

TEST_F(SegmentedBarTest, StartsEmptyOverZeroToAHundredAndFillsTheWidth) {
    SegmentedBar bar(nullptr);
    EXPECT_EQ(bar.getFlags(), Widget::kFillWidth);
    EXPECT_TRUE(bar.text.isEmpty());
    EXPECT_TRUE(bar.segments().isEmpty());
    EXPECT_EQ(bar.minimum(), 0u);
    EXPECT_EQ(bar.maximum(), 100u);
    EXPECT_FALSE(bar.isAnimated());

    EXPECT_EQ(bar.addSegment(img::kNpSpaceAllocated), 0);
    EXPECT_EQ(bar.addSegment(img::kNpSpaceReserved), 1);
    EXPECT_EQ(bar.addSegment(img::kNpSpaceAllocated), 2);
    ASSERT_EQ(bar.segments().size(), 3u);
    EXPECT_EQ(bar.segments()[0].value, 0u);
    EXPECT_EQ(bar.segments()[1].value, 0u);
    EXPECT_TRUE(graphics::ImageSpec::equals(bar.segments()[0].image, img::kNpSpaceAllocated));
    EXPECT_TRUE(graphics::ImageSpec::equals(bar.segments()[1].image, img::kNpSpaceReserved));
}

TEST_F(SegmentedBarTest, EachSegmentFillsItsShareRightAfterTheOneBefore) {
    addBothSegments();
    struct Case {
        const char* what;
        std::uint64_t minimum, maximum, first, second;
        std::vector<Stretch> runs;
    };
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    const Case cases[] = {
        {"a quarter and then a half", 0, 1000, 250, 500, {{'a', 2, 27}, {'r', 27, 77}}},
        {"the same shares above a minimum", 200, 1200, 450, 700, {{'a', 2, 27}, {'r', 27, 77}}},
        {"the second stops at the end of the bar", 0, 1000, 750, 600, {{'a', 2, 77}, {'r', 77, 102}}},
        {"an empty first segment leaves the second at the left", 0, 1000, 0, 1000, {{'r', 2, 102}}},
        {"both at the minimum fill nothing", 10, 20, 10, 10, {}},
        {"the whole unsigned range", 0, kMost, kMost / 2, kMost / 4, {{'a', 2, 52}, {'r', 52, 77}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar_->setRange(c.minimum, c.maximum);
        ASSERT_TRUE(bar_->setSegmentValue(c.first, 0));
        ASSERT_TRUE(bar_->setSegmentValue(c.second, 1));
        EXPECT_EQ(segmentRuns(), c.runs);
        // The frame under the whole bar, then one fill per segment that has a share.
        bar_->paint(canvas_);
        const std::vector<Rect> drawn = imagesDrawn(canvas_.take());
        ASSERT_EQ(drawn.size(), 1 + c.runs.size());
        EXPECT_EQ(drawn[0], bar_->bounds());
        for (std::size_t i = 0; i < c.runs.size(); ++i)
            EXPECT_EQ(drawn[1 + i], Rect(c.runs[i].x0, 2, c.runs[i].x1, 14));
    }
}

TEST_F(SegmentedBarTest, ARangeEndingBelowItsStartIsEmptyAndAnEmptyRangeFillsNothing) {
    addBothSegments();
    struct Case {
        std::uint64_t a, b, minimum, maximum;
    } cases[] = {{500, 100, 500, 500}, {100, 500, 100, 500}, {7, 7, 7, 7}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "setRange(" << c.a << ", " << c.b << ")");
        bar_->setRange(c.a, c.b);
        EXPECT_EQ(bar_->minimum(), c.minimum);
        EXPECT_EQ(bar_->maximum(), c.maximum);
    }

    // Every share is 0/0 here: the frame and the text only.
    bar_->text = os::String(u"no space");
    bar_->setRange(500, 100);
    ASSERT_TRUE(bar_->setSegmentValue(900, 0));
    ASSERT_TRUE(bar_->setSegmentValue(0, 1));
    EXPECT_EQ(bar_->segments()[0].value, 500u);
    EXPECT_EQ(bar_->segments()[1].value, 500u);
    font_.setRecording(true);
    bar_->paint(canvas_);
    const std::u16string glyphs = glyphsAskedFor();
    EXPECT_EQ(imagesDrawn(canvas_.take()), std::vector<Rect>{bar_->bounds()});
    EXPECT_EQ(glyphs, textAlone().first);
    EXPECT_NE(glyphs.find(u'n'), std::u16string::npos);
}

TEST_F(SegmentedBarTest, ValuesAreClampedIntoTheRangeAndABadIndexChangesNothing) {
    addBothSegments();
    bar_->setRange(100, 500);
    struct Case {
        std::uint64_t value, stored;
    } cases[] = {
        {300, 300},
        {800, 500},
        {50, 100},
        {100, 100},
        {500, 500},
        {0, 100},
        {std::numeric_limits<std::uint64_t>::max(), 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_TRUE(bar_->setSegmentValue(c.value, 1));
        EXPECT_EQ(bar_->segments()[1].value, c.stored);
        EXPECT_EQ(bar_->segments()[0].value, 0u);  // the other record is untouched
    }

    ASSERT_TRUE(bar_->setSegmentValue(200, 0));
    root_.clearDirtyBelow();
    for (std::uint32_t index : {2u, 3u, std::numeric_limits<std::uint32_t>::max()}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(bar_->setSegmentValue(300, index));
        ASSERT_EQ(bar_->segments().size(), 2u);
        EXPECT_EQ(bar_->segments()[0].value, 200u);
        EXPECT_EQ(bar_->segments()[1].value, 500u);
        EXPECT_FALSE(bar_->isDirty());
    }

    SegmentedBar empty(nullptr);
    EXPECT_FALSE(empty.setSegmentValue(1, 0));
    EXPECT_TRUE(empty.segments().isEmpty());
}

TEST_F(SegmentedBarTest, SettingTheRangeOrAValueMarksTheBarForRepainting) {
    addBothSegments();
    root_.clearDirtyBelow();
    ASSERT_FALSE(bar_->isDirty());
    bar_->setRange(0, 1000);
    EXPECT_TRUE(bar_->isDirty());

    root_.clearDirtyBelow();
    // An unchanged range counts as a change too: the owner set it to be drawn.
    bar_->setRange(0, 1000);
    EXPECT_TRUE(bar_->isDirty());

    root_.clearDirtyBelow();
    EXPECT_TRUE(bar_->setSegmentValue(10, 1));
    EXPECT_TRUE(bar_->isDirty());
}

TEST_F(SegmentedBarTest, TheHeightIsAlwaysTheProgressBarsAndTheWidthAsAsked) {
    const std::int32_t height = progressBarHeight();
    ASSERT_EQ(height, 16);
    for (const Size asked : {Size{180, 200}, Size{180, 3}, Size{0, 16}, Size{640, 0}}) {
        SCOPED_TRACE(::testing::Message() << asked.width << " x " << asked.height);
        bar_->setSize(asked);
        EXPECT_EQ(bar_->size(), (Size{asked.width, height}));
    }
}

TEST_F(SegmentedBarTest, WithoutSegmentsOnlyTheFrameAndTheTextAreDrawn) {
    bar_->text = os::String(u"free 3 GB");
    font_.setRecording(true);
    bar_->paint(canvas_);
    const std::u16string glyphs = glyphsAskedFor();
    const std::vector<RecordingCanvas::Call> calls = canvas_.take();
    // The frame first, then the text exactly as drawn on its own.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, "image");
    EXPECT_EQ(calls.front().rect, bar_->bounds());
    EXPECT_EQ(imagesDrawn(calls), std::vector<Rect>{bar_->bounds()});
    const auto [textGlyphs, textCalls] = textAlone();
    EXPECT_EQ(glyphs, textGlyphs);
    EXPECT_NE(glyphs.find(u'G'), std::u16string::npos);
    EXPECT_EQ(calls.size(), 1 + textCalls);
}

TEST_F(SegmentedBarTest, AValueLeftBelowARaisedMinimumTakesNoShare) {
    addBothSegments();
    bar_->setRange(0, 1000);
    ASSERT_TRUE(bar_->setSegmentValue(250, 0));
    ASSERT_TRUE(bar_->setSegmentValue(500, 1));
    // The first value is now below the range; it must not wrap into a huge share
    // that would cover the bar.
    bar_->setRange(400, 1000);
    // 100 of 600 is a sixth: 17 of the 100 pixels.
    EXPECT_EQ(segmentRuns(), (std::vector<Stretch>{{'r', 2, 19}}));
}

// Refuses every request while installed, as a heap that has run dry does.
class DryHeap final : public os::Heap {
public:
    DryHeap() : backing_(os::Heap::install(this)) {}
    ~DryHeap() { os::Heap::install(backing_); }
    DryHeap(const DryHeap&) = delete;
    DryHeap& operator=(const DryHeap&) = delete;

    void* allocate(std::size_t) override { return nullptr; }
    void free(void* p) override { backing_->free(p); }
    void* reallocate(void*, std::size_t) override { return nullptr; }
    void trim(std::size_t pad) override { backing_->trim(pad); }
    os::HeapStatistics statistics() const override { return backing_->statistics(); }

private:
    os::Heap* backing_;
};

TEST_F(SegmentedBarTest, ASegmentThatCouldNotBeAddedIsReportedAndTheOthersStayAsTheyWere) {
    // Fill the segment table's first block so that the next segment needs a larger one.
    std::int32_t added = 0;
    while (bar_->segments().size() == 0 || bar_->segments().size() < bar_->segments().capacity())
        ASSERT_EQ(bar_->addSegment(img::kNpSpaceAllocated), added++);
    const std::uint32_t count = bar_->segments().size();
    ASSERT_TRUE(bar_->setSegmentValue(60, count - 1));

    std::int32_t index = 0;
    {
        DryHeap dry;
        index = bar_->addSegment(img::kNpSpaceReserved);
    }
    // Any index here would be a segment the caller never added: it would set
    // the value of the one before it.
    EXPECT_EQ(index, -1);
    ASSERT_EQ(bar_->segments().size(), count);
    EXPECT_EQ(bar_->segments()[count - 1].value, 60u);
    EXPECT_TRUE(graphics::ImageSpec::equals(bar_->segments()[count - 1].image, img::kNpSpaceAllocated));

    // With memory back the segment goes in after the others.
    EXPECT_EQ(bar_->addSegment(img::kNpSpaceReserved), static_cast<std::int32_t>(count));
}

}  // namespace
}  // namespace ui
