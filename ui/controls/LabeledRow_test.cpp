// The labelled row: its frames by caption and style, the layout of caption
// and body around the control, following the control's flags, and the
// caption following its frame's colours.
#include "ui/controls/LabeledRow.h"

#include <gtest/gtest.h>

#include "base/system/Exception.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::TestWidget;
namespace img = graphics::img;

constexpr graphics::Color kRed = 0xFF0000FFu;
constexpr graphics::Color kGreen = 0xFF00FF00u;
constexpr std::int32_t kFont = 55;

// The skin image a panel shows, scaled or not.
std::int32_t frameId(const ImageWidget* panel) {
    // A spec of kind 6 keeps the picture's id one level down, in the base of its scaled form;
    // other kinds are read as named images.
    const graphics::ImageSpec& f = panel->frame();
    return f.kind == 6 ? f.scaled.base.id : f.named.id;
}

// A frame that stretches both ways and keeps 3 pixels around its content.
NinePatchBuilder frame(std::int32_t width, std::int32_t height) {
    // Runs are given as start and length. For a width of 12 the stretch run covers 4 to 8, leaving
    // 4 fixed pixels on each side, and the content run covers 3 to 9, leaving margins of 3.
    NinePatchBuilder b(width, height);
    b.stretchColumns(4, width - 8)
        .stretchRows(4, height - 8)
        .contentColumns(3, width - 6)
        .contentRows(3, height - 6);
    return b;
}

class LabeledRowTest : public ::testing::Test {
protected:
    // The frame services and the toolkit hold plain pointers to members of this fixture, and the
    // pictures are put into the cache before a test builds its first row.
    LabeledRowTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        for (const graphics::ImageSpec* body : {&img::kNpGroupBoxBody, &img::kNpGroupBoxBodyWithoutHeader,
                                                &img::kNpGroupBoxBodyWithoutSpaces, &img::kNpGroupBoxAltBody})
            cache_.add(body->named.id, frame(12, 12).build());
        // The two header pictures differ in their top-left corner colour. That is the colour the
        // caption label reports, which lets a test tell which frame the label follows.
        cache_.add(img::kNpGroupBoxHeader.named.id,
                   frame(12, 16).corner(NinePatchBuilder::Corner::TopLeft, kRed).build());
        cache_.add(img::kNpGroupBoxAltHeader.named.id,
                   frame(12, 16).corner(NinePatchBuilder::Corner::TopLeft, kGreen).build());
        // Rows in these tests ask for kFont, so the skin must know it; the entry reuses a font the
        // fake skin already has. Without one the caption would be built with a font height of 0.
        skin_.skin().setFont(kFont, skin_.skin().getFont(10, 0, 0, 0));
    }
    // Clears the global pointers while the cache and the frames still exist, so nothing is left
    // pointing at destroyed members.
    ~LabeledRowTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // A control that fills the width and keeps its height of 30.
    static TestWidget* control(std::int32_t flags = Widget::kFillWidth) {
        // Made without a parent, since the row puts the control into its own body panel.
        auto* c = new TestWidget(nullptr, "control", nullptr, flags);
        c->keptSize = Size{0, 30};
        return c;
    }

    // Must stay declared before frames_, which is constructed from it and is destroyed first.
    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
};

TEST_F(LabeledRowTest, TheFramesFollowCaptionAndStyle) {
    struct Case {
        bool hasCaption;
        std::uint8_t style;
        const graphics::ImageSpec* body;
    };
    // The first two cases differ only in style and expect the same body, which shows that style is
    // ignored under a caption.
    for (const Case c : {Case{true, 0, &img::kNpGroupBoxBody}, Case{true, 1, &img::kNpGroupBoxBody},
                         Case{false, 1, &img::kNpGroupBoxBodyWithoutHeader},
                         Case{false, 0, &img::kNpGroupBoxBodyWithoutSpaces}}) {
        // The parent lives on the stack and the row is made with new but not deleted here, because
        // the widget tree owns it.
        Widget parent;
        TestWidget* inside = control();
        auto* row = new LabeledRow(&parent, u"Volume", inside, c.hasCaption, c.style, kFont);
        EXPECT_EQ(row->parent(), &parent);
        EXPECT_EQ(frameId(row->bodyPanel()), c.body->named.id);
        EXPECT_EQ(inside->parent(), row->bodyPanel());
        EXPECT_EQ(row->getFlags(), Widget::kFillWidth);
        EXPECT_EQ(row->hasCaption(), c.hasCaption);
        if (c.hasCaption) {
            ASSERT_NE(row->captionPanel(), nullptr);
            EXPECT_EQ(frameId(row->captionPanel()), img::kNpGroupBoxHeader.named.id);
            EXPECT_EQ(row->captionLabel()->text(), os::String(u"Volume"));
            EXPECT_EQ(row->captionLabel()->parent(), row->captionPanel());
            // With a caption the outermost part is the grid that holds both panels; without one it
            // is the body panel itself, a direct child of the row.
            EXPECT_NE(row->inner(), row->bodyPanel());
        } else {
            EXPECT_EQ(row->captionPanel(), nullptr);
            EXPECT_EQ(row->captionLabel(), nullptr);
            EXPECT_EQ(row->inner(), row->bodyPanel());
            EXPECT_EQ(row->bodyPanel()->parent(), row);
            // Nothing to show a caption in.
            row->setCaptionText(u"ignored");
            EXPECT_EQ(row->captionLabel(), nullptr);
        }
    }
}

TEST_F(LabeledRowTest, AFillWidthRowFillsItsParentWithTheCaptionAboveTheBody) {
    Widget parent;
    parent.setPosition({5, 7});
    TestWidget* inside = control();
    auto* row = new LabeledRow(&parent, u"Brightness", inside, true, 0, kFont);
    // The size is set after the row was added, so the row gets its width from the parent's layout.
    parent.setSize(Size{300, 400});

    EXPECT_EQ(row->width(), 300);
    EXPECT_EQ(row->x(), 5);
    const ImageWidget* caption = row->captionPanel();
    const ImageWidget* body = row->bodyPanel();
    EXPECT_EQ(caption->width(), 300);
    EXPECT_EQ(body->width(), 300);
    EXPECT_EQ(caption->y(), row->y());
    EXPECT_EQ(body->y(), caption->y() + caption->height());
    EXPECT_EQ(row->height(), caption->height() + body->height());
    // The control sits inside the body's content margins.
    EXPECT_EQ(inside->x(), body->x() + 3);
    EXPECT_EQ(inside->y(), body->y() + 3);
    // Of the 300 pixels the body takes 3 on each side, which leaves 294. Its height is the
    // control's 30 plus 3 above and 3 below, so 36.
    EXPECT_EQ(inside->width(), 294);
    EXPECT_EQ(body->height(), 36);
    EXPECT_GT(row->captionLabel()->height(), 0);

    row->setCaptionText(u"Brightness 80%");
    EXPECT_EQ(row->captionLabel()->text(), os::String(u"Brightness 80%"));
}

TEST_F(LabeledRowTest, TheControlsFlagsTakeEffectAtTheNextLayout) {
    Widget parent;
    TestWidget* inside = control();
    auto* row = new LabeledRow(&parent, u"", inside, false, 0, kFont);
    parent.setSize(Size{300, 400});
    ASSERT_EQ(row->width(), 300);

    // Now a control 100 wide that no longer fills: the row shrinks around it.
    inside->setFlags(Widget::kAlignLeft | Widget::kAlignTop);
    inside->keptSize = Size{100, 30};
    // Changing the control does not reach the row by itself: it still reports the old flags until
    // the setSize below runs its layout.
    EXPECT_EQ(row->getFlags(), Widget::kFillWidth);
    row->setSize(Size{100, 36});
    EXPECT_EQ(row->getFlags(), Widget::kAlignLeft | Widget::kAlignTop);
    EXPECT_EQ(row->inner()->getFlags(), Widget::kAlignLeft | Widget::kAlignTop);
    // The row is offered 100 but takes its size from the body: 100 for the control plus 3 on each
    // side gives 106, and 30 plus 6 gives 36.
    EXPECT_EQ(row->width(), 106);
    EXPECT_EQ(row->height(), 36);
}

TEST_F(LabeledRowTest, TheCaptionTakesItsFramesColoursAtEachLayout) {
    Widget parent;
    auto* row = new LabeledRow(&parent, u"Zoom", control(), true, 0, kFont);
    parent.setSize(Size{300, 400});
    EXPECT_EQ(row->captionLabel()->colour(), kRed);

    // The frame changes its look: the caption follows at the next layout.
    row->captionPanel()->setImage(img::kNpGroupBoxAltHeader);
    // Swapping the image alone leaves the label's colour as it was; layout is the step that reads
    // the frame's colours again.
    EXPECT_EQ(row->captionLabel()->colour(), kRed);
    row->layout();
    EXPECT_EQ(row->captionLabel()->colour(), kGreen);
}

TEST_F(LabeledRowTest, RowsInGivenFramesAndWithoutAControl) {
    Widget parent;
    LabeledRow* alt = LabeledRow::LabeledRowWithImages(&parent, u"Alt", control(), img::kNpGroupBoxAltBody,
                                                       &img::kNpGroupBoxAltHeader, kFont);
    EXPECT_TRUE(alt->hasCaption());
    EXPECT_EQ(frameId(alt->bodyPanel()), img::kNpGroupBoxAltBody.named.id);
    EXPECT_EQ(frameId(alt->captionPanel()), img::kNpGroupBoxAltHeader.named.id);

    // A null caption image drops the caption although a text was passed.
    LabeledRow* plain = LabeledRow::LabeledRowWithImages(&parent, u"Plain", control(),
                                                         img::kNpGroupBoxAltBody, nullptr, kFont);
    EXPECT_FALSE(plain->hasCaption());
    EXPECT_EQ(plain->captionLabel(), nullptr);

    const std::uint32_t children = parent.childCount();
    EXPECT_THROW(LabeledRow(&parent, u"x", nullptr, true, 0, kFont), os::Exception);
    // The null control is refused before the Widget base is constructed, so the parent's child
    // count has not changed.
    EXPECT_EQ(parent.childCount(), children);
}

}  // namespace
}  // namespace ui
