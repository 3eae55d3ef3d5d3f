// The status panel: it covers the screen, takes every tap, clamps its value,
// marks the caller's flags cancelled or closed, builds its header only for a
// title and gives the focus back when it goes.
#include "ui/dialogs/StatusPanel.h"

#include <gtest/gtest.h>

#include "app/testing/HostFakes.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ProgressBar.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;
using testing::TestWidget;

constexpr std::int32_t kScreenWidth = 480;
constexpr std::int32_t kScreenHeight = 800;

class Dialog : public BaseDlg {
public:
    Dialog() : BaseDlg(u"", u"", false, false, false, false) { setScreenSize(kScreenWidth, kScreenHeight); }
};

Point centre(const Widget* w) { return {w->x() + w->width() / 2, w->y() + w->height() / 2}; }

class StatusPanelTest : public ::testing::Test {
protected:
    StatusPanelTest() : frames_(cache_) {
        application_.host().setScreenSize({kScreenWidth, kScreenHeight}, true);
        skin_.skin().setLogPixel(1);
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        cache_.add(img::kNpProgressCancel.named.id, NinePatchBuilder(60, 30).build());
        cache_.add(img::kNpProgressCancelP.named.id, NinePatchBuilder(60, 30).build());
        cache_.add(img::kPmCloseMenu.named.id, NinePatchBuilder(10, 10).build());
        cache_.add(img::kPmCloseMenuP.named.id, NinePatchBuilder(10, 10).build());
        // The header's text colour is green.
        NinePatchBuilder header(40, 20);
        header.stretchColumns(5, 30).stretchRows(5, 10);
        header.corner(NinePatchBuilder::Corner::TopLeft, 0xFF00FF00u);
        cache_.add(img::kNpProgressHeader.named.id, header.build());
        cache_.add(img::kNpProgressBg.named.id,
                   NinePatchBuilder(40, 20).stretchColumns(5, 30).stretchRows(5, 10).build());
        DialogServices::setUpdateRequest([](bool) { ++updates_; });
        // A control of the dialog beneath, focused and logging what reaches it.
        // Top left, clear of the panel's centred Cancel whatever lays it out.
        beneath_ =
            new TestWidget(dlg_.contentWidget(), "beneath", &log_, Widget::kAlignLeft | Widget::kAlignTop);
        beneath_->handles = ~0u;
        beneath_->focusable = true;
        beneath_->keptSize = Size{100, 60};
        beneath_->setSize(Size{100, 60});
        beneath_->setPosition({0, 0});
        dlg_.setFocus(beneath_);
        log_.clear();
    }
    ~StatusPanelTest() override {
        DialogServices::setUpdateRequest(nullptr);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    StatusPanel* panel() { return dynamic_cast<StatusPanel*>(dlg_.statusPanel()); }
    void tap(Point at) { testing::tap(dlg_, at); }

    app::testing::TestApplication application_;
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
    TestWidget::Log log_;
    Dialog dlg_;
    TestWidget* beneath_ = nullptr;
    static inline std::int32_t updates_ = 0;
};

TEST_F(StatusPanelTest, ValuesAreClampedToTheBarsRange) {
    const os::StatusFlagsRef flags = os::StatusFlags::make();
    // Without a panel nothing changes and nothing breaks.
    dlg_.setStatusValue(50, flags);
    dlg_.setStatusText(u"none");

    dlg_.beginStatus(u"Loading", u"", flags);
    ASSERT_NE(panel(), nullptr);
    ProgressBar* bar = panel()->progressBar();
    EXPECT_EQ(bar->text, os::String(u"Loading"));
    const struct { std::int32_t value, shown; } cases[] = {{150, 100}, {-5, 0}, {42, 42}, {100, 100}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::int32_t before = updates_;
        dlg_.setStatusValue(c.value, flags);
        EXPECT_EQ(bar->value, c.shown);
        EXPECT_GT(updates_, before);
    }
    dlg_.setStatusText(u"Almost");
    EXPECT_EQ(bar->text, os::String(u"Almost"));
    EXPECT_FALSE(flags->closed());
}

TEST_F(StatusPanelTest, CancelMarksTheFlagsAndOtherTapsReachNothing) {
    const os::StatusFlagsRef flags = os::StatusFlags::make();
    dlg_.beginStatus(u"Loading", u"Title", flags);
    ASSERT_NE(panel(), nullptr);
    ImageButton* cancel = panel()->cancelBox()->button();
    ASSERT_GT(cancel->width(), 0);
    log_.clear();

    // On the control beneath, beside the frame, on the frame, on the bar
    // (at its left end, clear of the centred Cancel), on the title.
    const Rect frame = panel()->background()->bounds();
    const Rect bar = panel()->progressBar()->bounds();
    for (Point at : {centre(beneath_), Point{5, kScreenHeight - 5}, Point{frame.x0 + 1, frame.y0 + 1},
                     Point{bar.x0 + 1, bar.y0 + 1}, centre(panel()->header())}) {
        SCOPED_TRACE(::testing::Message() << at.x << "," << at.y);
        tap(at);
        dlg_.fling(at.x, at.y, 3.0f, 0.0f);
        dlg_.longTapAt(at.x, at.y);
        EXPECT_FALSE(flags->cancelled());
    }
    EXPECT_TRUE(log_.empty()) << log_.front();

    tap(centre(cancel));
    EXPECT_TRUE(flags->cancelled());
    EXPECT_FALSE(flags->closed());
}

TEST_F(StatusPanelTest, ANewCancelBoxForgetsAnEarlierCancelButNotTheClosedMark) {
    // Flags reused from an operation the user cancelled on a screen that is gone.
    const os::StatusFlagsRef flags = os::StatusFlags::make();
    flags->cancel();
    flags->markClosed();
    StatusCancelBox box(nullptr, flags);
    EXPECT_FALSE(flags->cancelled());
    EXPECT_TRUE(flags->closed());
    EXPECT_TRUE(flags->stopRequested());

    // Through the dialog: a panel shown for cancelled flags starts uncancelled.
    const os::StatusFlagsRef again = os::StatusFlags::make();
    again->cancel();
    dlg_.beginStatus(u"Loading", u"", again);
    ASSERT_NE(panel(), nullptr);
    EXPECT_FALSE(again->cancelled());
    tap(centre(panel()->cancelBox()->button()));
    EXPECT_TRUE(again->cancelled());
}

TEST_F(StatusPanelTest, ActivatingCancelMarksTheFlagsAndCharactersStayAway) {
    const os::StatusFlagsRef flags = os::StatusFlags::make();
    dlg_.beginStatus(u"", u"", flags);
    log_.clear();
    EXPECT_EQ(testing::typeText(dlg_, u"x"), 0u);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(dlg_.focusedWidget(), nullptr);  // the dialog's own focus is put away
    dlg_.activateWidget(panel()->cancelBox()->button());
    EXPECT_TRUE(flags->cancelled());
    // A panel without flags has a Cancel that marks nothing: neither the
    // flags of the panel before it nor anything through a null reference.
    dlg_.beginStatus(u"", u"", nullptr);
    ASSERT_EQ(panel()->cancelBox()->flags(), nullptr);
    tap(centre(panel()->cancelBox()->button()));
    EXPECT_FALSE(flags->closed());
    EXPECT_EQ(flags.use_count(), 1) << "the new panel let go of the old flags";
}

TEST_F(StatusPanelTest, AValueForAClosedDialogMarksTheFlagsClosed) {
    const os::StatusFlagsRef flags = os::StatusFlags::make();
    dlg_.setStatusValue(10, flags);
    EXPECT_FALSE(flags->closed());
    dlg_.closed = true;
    dlg_.setStatusValue(10, nullptr);
    dlg_.setStatusValue(10, flags);  // no panel is shown: still marked
    EXPECT_TRUE(flags->closed());
    EXPECT_FALSE(flags->cancelled());
}

TEST_F(StatusPanelTest, HeaderOnlyForATitle) {
    dlg_.beginStatus(u"text", u"", nullptr);
    EXPECT_EQ(panel()->header(), nullptr);
    EXPECT_EQ(panel()->titleLabel(), nullptr);

    dlg_.beginStatus(u"text", u"Copying", nullptr);
    ASSERT_NE(panel()->header(), nullptr);
    ASSERT_NE(panel()->titleLabel(), nullptr);
    EXPECT_EQ(panel()->titleLabel()->text(), os::String(u"Copying"));
    EXPECT_EQ(panel()->titleLabel()->colour(), 0xFF00FF00u);
    EXPECT_EQ(panel()->titleLabel()->parent(), panel()->header());
    // The header stands on the frame, across its width.
    const Rect frame = panel()->background()->bounds();
    const Rect header = panel()->header()->bounds();
    EXPECT_EQ(header.y1, frame.y0);
    EXPECT_EQ(header.x0, frame.x0);
    EXPECT_EQ(header.x1, frame.x1);
    // Only one panel at a time.
    std::uint32_t panels = 0;
    for (std::uint32_t i = 0; i < dlg_.root()->childCount(); ++i)
        panels += dynamic_cast<StatusPanel*>(dlg_.root()->childAt(i)) != nullptr;
    EXPECT_EQ(panels, 1u);
}

TEST_F(StatusPanelTest, PanelCoversTheScreenAndCentresItsFrame) {
    dlg_.beginStatus(u"text", u"", nullptr);
    StatusPanel* p = panel();
    p->setSize({10, 10});
    EXPECT_EQ(p->bounds(), Rect(0, 0, kScreenWidth, kScreenHeight));

    ImageWidget* frame = p->background();
    EXPECT_EQ(frame->width(), kScreenWidth * 5 / 6);
    EXPECT_EQ(frame->x(), (kScreenWidth - frame->width()) / 2);
    EXPECT_EQ(frame->y(), (kScreenHeight - frame->height()) / 2);
    // The bar and the Cancel box lie inside the frame, the bar never lower
    // than it wants to be.
    EXPECT_GE(p->progressBar()->height(), progressBarHeight());
    EXPECT_TRUE(frame->bounds().containsRect(p->progressBar()->bounds()));
    EXPECT_TRUE(frame->bounds().containsRect(p->cancelBox()->bounds()));

    // The panel dims the dialog beneath before its own parts draw.
    RecordingCanvas canvas(Rect(0, 0, kScreenWidth, kScreenHeight));
    p->render(canvas);
    ASSERT_FALSE(canvas.calls().empty());
    EXPECT_EQ(canvas.calls().front().op, "darken");
    EXPECT_EQ(canvas.calls().front().rect, Rect(0, 0, kScreenWidth, kScreenHeight));
}

TEST_F(StatusPanelTest, EndingTheStatusGivesTheFocusBack) {
    dlg_.beginStatus(u"text", u"", nullptr);
    EXPECT_NE(dlg_.focusedWidget(), beneath_);
    // A second status replaces the first and keeps the focus saved before it.
    dlg_.beginStatus(u"more", u"", nullptr);
    dlg_.endStatus();
    EXPECT_EQ(dlg_.statusPanel(), nullptr);
    EXPECT_EQ(dlg_.focusedWidget(), beneath_);

    // Input reaches the dialog again.
    tap(centre(beneath_));
    EXPECT_FALSE(log_.empty());
    // Ending twice does nothing more.
    dlg_.endStatus();
    EXPECT_EQ(dlg_.focusedWidget(), beneath_);
}

}  // namespace
}  // namespace ui
