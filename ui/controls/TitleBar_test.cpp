// The title bar: what each constructor builds, where layout puts the caption
// box and the field, the caption width modes, tap routing and drawing.
//
// Fonts: the caption's (56) is 10 px a character with 12 px lines, the field's
// (54) 16 px a character with 18 px lines.  The caption frame has margins of 3
// at the sides and 2 above and below, the field frame 1 all round; so a one-line
// caption box is 16 high and a one-line field 20.
#include "ui/controls/TitleBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/text/TextLayout.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/core/WrappingTextLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

namespace img = graphics::img;

// The empty case returns early, so no test leans on what c_str() gives for an empty string.
std::u16string str(const os::String& s) {
    return s.length() ? std::u16string(s.c_str(), s.length()) : std::u16string();
}

// Searches the widgets recorded in an event's path; the tap test uses it to show that the caption
// is not among them.
bool onPath(const UIEvent& e, const Widget* w) {
    for (std::uint32_t i = 0; i < e.path.count(); ++i) {
        if (e.path[i] == w) return true;
    }
    return false;
}

// frames_ is built from cache_, so cache_ has to be declared before it. root_ is declared last and
// therefore destroyed first, while the skin, the cache and the frames still exist.
class TitleBarTest : public ::testing::Test {
protected:
    TitleBarTest() : frames_(cache_) {
        skin_.skin().setFont(TitleBar::kCaptionFont, skin_.skin().getFont(10, 0, 1, 0));
        skin_.skin().setFont(TitleBar::kFieldFont, skin_.skin().getFont(16, 0, 1, 0));
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // Each span is a start and a length: columns 3 and 14 of a 20 px image leave 3 px on
        // either side, rows 2 and 10 of 14 px leave 2 above and below. The expected rectangles of
        // the tests rest on these margins.
        testing::NinePatchBuilder caption(20, 14);
        caption.stretchColumns(4, 12).stretchRows(4, 6).contentColumns(3, 14).contentRows(2, 10);
        cache_.add(img::kNpLabelEditbox.named.id, caption.build());
        testing::NinePatchBuilder field(10, 10);
        field.stretchColumns(2, 6).stretchRows(2, 6).contentColumns(1, 8).contentRows(1, 8);
        cache_.add(img::kNpLabeledEditbox.named.id, field.build());
    }
    // The globals are cleared in the body, before the members they point to are destroyed.
    // Resetting the runner keeps a test's accept() from answering dialogs in a later test.
    ~TitleBarTest() override {
        EntryDialogs::setRunner(nullptr);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // A field of the given height in pixels, framed like the bar's own.
    static TextEdit* fieldOf(std::int32_t height) {
        // Made without a parent, because the bar that receives the field adopts it. The height is
        // in pixels rather than lines, so a test can pick a field lower than the caption box.
        return new TextEdit(nullptr, u"", TextEdit::kSizePixels, height, false, TitleBar::kFieldFont, false,
                            &img::kNpLabeledEditbox);
    }

    // Placed at (10, 20), 300 wide.
    static void place(TitleBar& bar) {
        // Only the width of 300 matters to the results, putting the right edge at 310. The height
        // of 40 is replaced by layout, which takes it from the field.
        bar.setPosition({10, 20});
        bar.setSize({300, 40});
        bar.layout();
    }

    graphics::testing::ScopedSkin skin_;
    testing::FixtureImageCache cache_;
    WidgetFrames frames_;
    Widget root_;
};

TEST_F(TitleBarTest, ConstructorsBuildCaptionAndField) {
    {
        SCOPED_TRACE("caption and no field");
        auto* bar = new TitleBar(&root_, u"Name", nullptr);
        TextLabel* caption = bar->caption();
        ASSERT_NE(caption, nullptr);
        ASSERT_NE(bar->field(), nullptr);
        EXPECT_EQ(caption->parent(), bar);
        EXPECT_EQ(bar->field()->parent(), bar);
        EXPECT_EQ(str(caption->text()), u"Name");
        EXPECT_EQ(caption->colour(), 0xFF000000u);
        // This constructor leaves the caption at the height of its own text, while the one taking
        // a line count gives it the field's height, as the blocks below check.
        EXPECT_EQ(caption->height(), 12);  // a line of font 56
        // Four characters of font 56 and the frame's side margins.
        EXPECT_EQ(bar->captionWidth(), 46);
        // DialogTextEdit is a kind of TextEdit, so only the cast tells whether the bar made a
        // plain field or one with an entry dialog.
        EXPECT_EQ(dynamic_cast<DialogTextEdit*>(bar->field()), nullptr);
        EXPECT_EQ(str(bar->field()->text()), u"");
        EXPECT_EQ(bar->field()->height(), 20);  // one line of font 54 in its frame
    }
    {
        SCOPED_TRACE("a given field");
        TextEdit* field = fieldOf(30);
        auto* bar = new TitleBar(&root_, u"Name", field);
        EXPECT_EQ(bar->field(), field);
        EXPECT_EQ(field->parent(), bar);
    }
    {
        SCOPED_TRACE("plain input kind");
        // Three lines of 18 px and the 1 px frame above and below make 56. The six characters of
        // "Street" take 60 px, and the side margins bring the box to 66.
        auto* bar = new TitleBar(&root_, os::TrText{u"Street", u"address"}, 3, TitleBar::kPlainField);
        EXPECT_EQ(str(bar->caption()->text()), u"Street");
        EXPECT_EQ(bar->caption()->colour(), 0xFF000000u);
        EXPECT_EQ(dynamic_cast<DialogTextEdit*>(bar->field()), nullptr);
        EXPECT_EQ(bar->field()->height(), 56);    // three lines and the frame
        EXPECT_EQ(bar->caption()->height(), 56);  // the caption takes the field's height
        EXPECT_EQ(bar->captionWidth(), 66);
    }
    {
        SCOPED_TRACE("dialog input kind");
        auto* bar = new TitleBar(&root_, os::TrText{u"Street", u"address"}, 1, 2);
        auto* field = dynamic_cast<DialogTextEdit*>(bar->field());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->inputKind(), 2);
        EXPECT_EQ(field->height(), 20);
        EXPECT_EQ(bar->caption()->height(), 20);
    }
}

// The field alone decides the height of the bar: the caption box is stretched or cut to it, and
// the text sits inside the box by the frame's margins. The box ends at 10 + 46 = 56, which is
// where the field begins.
TEST_F(TitleBarTest, LayoutFollowsTheFieldHeight) {
    // The fitted caption box of "Name" is 46 x 16.  A box lower than the frame
    // image's 14 px keeps the image's own content height, so the caption reaches
    // its bottom.
    struct Case {
        const char* what;
        std::int32_t fieldHeight;
        Rect captionBox;
        Rect caption;
        Rect field;
    };
    // In the first case the 14 px image keeps its content height of 10, so the caption runs from
    // 22 to 32, the bottom of the box. In the last the box ends at 50 and the lower margin of 2
    // leaves the caption ending at 48.
    const Case cases[] = {
        {"field lower than the box", 12, {10, 20, 56, 32}, {13, 22, 53, 32}, {56, 20, 310, 32}},
        {"field as high as the box", 16, {10, 20, 56, 36}, {13, 22, 53, 34}, {56, 20, 310, 36}},
        {"field taller than the box", 30, {10, 20, 56, 50}, {13, 22, 53, 48}, {56, 20, 310, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TitleBar bar(nullptr, u"Name", fieldOf(c.fieldHeight));
        place(bar);
        EXPECT_EQ(bar.captionRect(), c.captionBox);
        EXPECT_EQ(bar.caption()->bounds(), c.caption);
        EXPECT_EQ(bar.field()->bounds(), c.field);
        // The bar's bottom is the field's, not the 60 that the height set by place() would give.
        EXPECT_EQ(bar.bounds(), Rect(10, 20, 310, c.field.y1));
    }
}

// Switches between a box fitted to the caption and one of fixed width, and checks that only the
// split between caption and field moves while the bar keeps its height and right edge.
TEST_F(TitleBarTest, CaptionWidthModes) {
    struct Case {
        const char* what;
        const char16_t* caption;
        std::int32_t firstWidth;  // applied before width, 0 for none
        std::int32_t width;
        std::int32_t captionWidth;
        bool wraps;
        std::int32_t textHeight;  // of the caption measured at its width
    };
    // "Long street name" has 16 characters, so its fitted box is 160 + 6 = 166 wide. At a fixed 66
    // there are 60 px for text, six characters a line, which breaks it into three words on three
    // lines: 3 x 12 = 36.
    const Case cases[] = {
        {"fitted short caption", u"Name", 0, 0, 46, false, 12},
        {"fitted long caption", u"Long street name", 0, 0, 166, false, 12},
        {"fixed width wraps a long caption", u"Long street name", 0, 66, 66, true, 36},
        {"fixed width with a one-line caption", u"Name", 0, 80, 80, true, 12},
        {"back from fixed to fitted", u"Long street name", 66, 0, 166, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TitleBar bar(nullptr, c.caption, nullptr);
        // Laying the bar out in the first mode before switching makes sure that a caption already
        // wrapped at 66 goes back to one line and to its full width.
        if (c.firstWidth > 0) {
            bar.setCaptionWidth(c.firstWidth);
            place(bar);
        }
        bar.setCaptionWidth(c.width);
        EXPECT_EQ(bar.captionWidth(), c.captionWidth);
        // The layout type follows the mode, not the text: "Name" in a box of 80 fits on one line
        // and still has the wrapping layout.
        EXPECT_EQ(dynamic_cast<WrappingTextLayout*>(bar.caption()->textLayout()) != nullptr, c.wraps);
        place(bar);
        // Whatever the caption's lines, the bar is as high as its one-line field.
        EXPECT_EQ(bar.captionRect(), Rect(10, 20, 10 + c.captionWidth, 40));
        // The right edge is the box's, 10 + captionWidth, less the margin of 3. The caption is 16
        // high here even when its wrapped text measures 36.
        EXPECT_EQ(bar.caption()->bounds(), Rect(13, 22, 7 + c.captionWidth, 38));
        EXPECT_EQ(bar.field()->bounds(), Rect(10 + c.captionWidth, 20, 310, 40));
        EXPECT_EQ(bar.bounds(), Rect(10, 20, 310, 40));
        Rect measured;
        bar.caption()->measure(measured, true);
        EXPECT_EQ(measured.height(), c.textHeight);
    }
}

// Events enter at root_, so the test covers the whole routing from the parent down and not just
// the bar's own handlers.
TEST_F(TitleBarTest, TapsOnTheCaptionReachTheField) {
    auto* bar = new TitleBar(&root_, u"Name", nullptr);
    place(*bar);
    // The caption box spans x 10 to 56 and the field starts at 56. The two assertions below
    // establish that this point belongs to the caption alone; otherwise the click could reach the
    // field directly and prove nothing.
    const Point onCaption{20, 30};
    ASSERT_TRUE(bar->caption()->hitTest(onCaption));
    ASSERT_FALSE(bar->field()->hitTest(onCaption));
    {
        UIEvent e(UIEvent::kClick, onCaption);
        root_.handleEvent(e);
        EXPECT_EQ(e.handled, 1);
        EXPECT_EQ(e.target, bar->field());
        // The one command carries the field's address as its value, so a receiver sees the same
        // command as for a tap on the field itself.
        ASSERT_EQ(e.commands.size(), 1u);
        EXPECT_EQ(e.commands[0]->id, TextEdit::kClickedCommand);
        EXPECT_EQ(e.commands[0]->value, reinterpret_cast<std::intptr_t>(bar->field()));
        EXPECT_FALSE(onPath(e, bar->caption()));
    }
    // Unlike the click, a press or release on the caption is not passed on to the field: the bar
    // ends up as target and marks the event handled.
    for (const std::int32_t type : {UIEvent::kPress, UIEvent::kRelease}) {
        SCOPED_TRACE(type);
        UIEvent e(type, onCaption);
        root_.handleEvent(e);
        EXPECT_EQ(e.handled, 1);
        EXPECT_EQ(e.target, bar);  // the caption lets it pass; the bar takes it
    }
}

// accept() reports through these globals, so a block has to reset whichever of them it checks
// before it sends its tap.
EntryDialogRequest gRequest;
std::int32_t gRuns = 0;
// Stands in for the user: it records the request, replaces the text and returns 1, after which the
// dialog field is expected to hold "Main Road".
std::int32_t accept(const EntryDialogRequest& request, os::String& text) {
    gRequest = request;
    ++gRuns;
    text = u"Main Road";
    return 1;
}

TEST_F(TitleBarTest, TapsOpenTheEntryDialogOnlyForADialogField) {
    EntryDialogs::setRunner(accept);
    {
        SCOPED_TRACE("plain field");
        gRuns = 0;
        // The runner is installed here too, so a count of zero shows that a plain field asks for
        // no dialog at all.
        TitleBar bar(nullptr, os::TrText{u"Street", u"address"}, 1, TitleBar::kPlainField);
        place(bar);
        UIEvent e(UIEvent::kClick, Point{20, 30});
        bar.handleEvent(e);
        EXPECT_EQ(gRuns, 0);
        EXPECT_EQ(str(bar.field()->text()), u"");
    }
    {
        SCOPED_TRACE("dialog field");
        gRuns = 0;
        gRequest = EntryDialogRequest();
        // The caption serves twice: as the label of the bar and, with its context, as the title in
        // the request. Input kind 2 arrives unchanged and selects kSecondEntry, while kind 0 in
        // the next block gives kTextEntry.
        TitleBar bar(nullptr, os::TrText{u"Street", u"address"}, 1, 2);
        place(bar);
        UIEvent e(UIEvent::kClick, Point{20, 30});  // on the caption
        bar.handleEvent(e);
        EXPECT_EQ(gRuns, 1);
        EXPECT_EQ(str(gRequest.caption), u"Street");
        EXPECT_EQ(str(gRequest.captionContext), u"address");
        EXPECT_EQ(gRequest.inputKind, 2);
        EXPECT_EQ(gRequest.kind, EntryDialogRequest::kSecondEntry);
        EXPECT_EQ(str(bar.field()->text()), u"Main Road");
    }
    {
        SCOPED_TRACE("dialog field, caption without context");
        gRequest = EntryDialogRequest();
        // A null context has to arrive as an empty string.
        TitleBar bar(nullptr, os::TrText{u"City", nullptr}, 1, 0);
        place(bar);
        UIEvent e(UIEvent::kClick, Point{200, 30});  // on the field
        bar.handleEvent(e);
        EXPECT_EQ(str(gRequest.caption), u"City");
        EXPECT_EQ(str(gRequest.captionContext), u"");
        EXPECT_EQ(gRequest.kind, EntryDialogRequest::kTextEntry);
    }
}

// One bar goes through all the cases in order, so the second also shows that a bit passed down by
// the first is taken away again.
TEST_F(TitleBarTest, FlagsPassOnlyFillHeightToTheChildren) {
    TitleBar bar(nullptr, u"Name", nullptr);
    EXPECT_EQ(bar.getFlags(), Widget::kFillWidth);
    struct Case {
        std::int32_t flags;
        std::int32_t caption;
        std::int32_t field;
    };
    // Of the bits tried, 0x10 alone reaches the children: it turns 0x01 into 0x11 for the caption
    // and 0x21 into 0x31 for the field. The last case shows that 0x01 and 0x21 are the children's
    // own and survive a bar without flags.
    const Case cases[] = {
        {0x10 | 0x02 | 0x40, 0x11, 0x31},
        {0x20 | 0x04, 0x01, 0x21},
        {0, 0x01, 0x21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        bar.setFlags(c.flags);
        EXPECT_EQ(bar.getFlags(), c.flags);
        EXPECT_EQ(bar.caption()->getFlags(), c.caption);
        EXPECT_EQ(bar.field()->getFlags(), c.field);
    }
}

// The frame may be drawn in several pieces, so the test joins their rectangles and compares the
// union with the caption box. A union ending at 56 also shows that paint draws nothing over the
// field.
TEST_F(TitleBarTest, PaintDrawsTheCaptionFrame) {
    TitleBar bar(nullptr, u"Name", nullptr);
    place(bar);
    testing::RecordingCanvas canvas;
    bar.paint(canvas);
    ASSERT_FALSE(canvas.calls().empty());
    // Seeded from the first call, which the assertion above guarantees to exist; starting from an
    // empty rectangle at 0, 0 would pull the union to the origin.
    Rect covered = canvas.calls().front().rect;
    for (const auto& call : canvas.calls()) {
        // rfind with position 0 is a prefix test: every operation has to be some form of image
        // drawing, so text drawn here would fail.
        EXPECT_EQ(call.op.rfind("image", 0), 0u) << call.op;
        covered = Rect(std::min(covered.x0, call.rect.x0), std::min(covered.y0, call.rect.y0),
                       std::max(covered.x1, call.rect.x1), std::max(covered.y1, call.rect.y1));
    }
    EXPECT_EQ(covered, Rect(10, 20, 56, 40));
    EXPECT_EQ(covered, bar.captionRect());

    // Without images there is no frame to draw.
    Toolkit::setImageCache(nullptr);
    // Drops the calls of the first paint, so that the check below sees only the second.
    canvas.take();
    bar.paint(canvas);
    EXPECT_TRUE(canvas.calls().empty());
}

}  // namespace
}  // namespace ui
