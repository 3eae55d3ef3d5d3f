// The dialog base: title button kinds, the bottom bar, closing, the dimmed
// background colour, the title text and continuous redrawing.
#include "ui/dialogs/BaseDlg.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

namespace img = graphics::img;
using graphics::ImageSpec;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;
using testing::TestWidget;

// Drives real dialogs over fake graphics services and reads back their widgets, layout, command
// results and redraw requests. The fixture installs an image cache, a frame service, a skin and an
// update-request hook in process-wide slots, so a dialog has to be built after the fixture and
// destroyed before it. Tests that change geometry or margins call setScreenSize again, as that is
// where the new values are laid out. This list is global because the hook is a lambda without
// captures, which cannot reach a test's local variables; it outlives a test, so it is cleared
// before a step whose requests are counted.
std::vector<bool> gUpdates;  // the continuous flag of each update request

// A dialog with a title and the dialog background, but without side margins or the screen
// background. The constructor lays it out at 800 x 480, so positions and sizes can be read without
// a further setScreenSize.
class Dialog : public BaseDlg {
public:
    Dialog() : BaseDlg(u"A", u"A", true, true, false, false) { setScreenSize(800, 480); }
    // Claims the command and keeps its id, so a test can compare which buttons got through and in
    // which order.
    void onButtonCommand(std::int32_t commandId, bool& handled, std::int32_t) override {
        handled = true;
        buttonCommands.push_back(commandId);
    }
    std::vector<std::int32_t> buttonCommands;
};

class BaseDlgTest : public ::testing::Test {
protected:
    BaseDlgTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        skin_.skin().setLogPixel(2);
        // These ten images get pixels, 40 x 20 each. The kinds table below also names images
        // outside this list, but it compares specs by address and needs no bitmap for them.
        for (const ImageSpec* named :
             {&img::kDlgTitle, &img::kTmOk, &img::kTmOkP, &img::kTmOkD, &img::kTmBack, &img::kTmBackP,
              &img::kTmBackD, &img::kTmBoxRight, &img::kTmBoxRightP, &img::kTmBoxRightD})
            cache_.add(named->named.id, NinePatchBuilder(40, 20).build());
        gUpdates.clear();
        DialogServices::setUpdateRequest([](bool continuous) { gUpdates.push_back(continuous); });
    }
    // The body runs before the members are destroyed, so the global slots let go of cache_ and
    // frames_ while both still exist. The pending-frame values are static too, and a 1 left by one
    // test would change how the next one renders.
    ~BaseDlgTest() override {
        DialogServices::setUpdateRequest(nullptr);
        DialogServices::setImagePendingFrame(0);
        BaseDlg::setPendingFrame(0);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Must stay declared before frames_, which is constructed from it: members are built in
    // declaration order and destroyed in reverse.
    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
};

// Checks the static lookups without a dialog. The same number means different things on the two
// sides: kind 1 is Back on the left and Map on the right.
TEST_F(BaseDlgTest, TitleButtonKindsGiveTheirImagesAndDefaultCaptions) {
    struct Case {
        bool right;
        std::int32_t kind;
        const char16_t* caption;
        const ImageSpec* image;
        const ImageSpec* pressed;
        const ImageSpec* disabled;
        const char16_t* shown;
    };
    // A caption that is passed in wins, so right kind 4 with "Quit" shows "Quit"; with an empty
    // one a known kind supplies its own word. Kind 0 and numbers without an entry of their own,
    // such as left 4, left -1 or right 7, give the plain box images and leave the caption as
    // passed, even when empty. The Exit kinds have no disabled image, hence the null.
    const Case cases[] = {
        {false, 0, u"Mine", &img::kTmBoxLeft, &img::kTmBoxLeftP, &img::kTmBoxLeftD, u"Mine"},
        {false, 0, u"", &img::kTmBoxLeft, &img::kTmBoxLeftP, &img::kTmBoxLeftD, u""},
        {false, 1, u"", &img::kTmBack, &img::kTmBackP, &img::kTmBackD, u"Back"},
        {false, 2, u"", &img::kTmCancel, &img::kTmCancelP, &img::kTmCancelD, u"Cancel"},
        {false, 3, u"", &img::kTmExitLeftProgram, &img::kTmExitLeftProgramP, nullptr, u"Exit"},
        {false, 4, u"", &img::kTmBoxLeft, &img::kTmBoxLeftP, &img::kTmBoxLeftD, u""},
        {false, -1, u"", &img::kTmBoxLeft, &img::kTmBoxLeftP, &img::kTmBoxLeftD, u""},
        {true, 0, u"Box", &img::kTmBoxRight, &img::kTmBoxRightP, &img::kTmBoxRightD, u"Box"},
        {true, 1, u"", &img::kTmMap, &img::kTmMapP, &img::kTmMapD, u"Map"},
        {true, 2, u"", &img::kTmOk, &img::kTmOkP, &img::kTmOkD, u"Ok"},
        {true, 3, u"", &img::kTmEdit, &img::kTmEditP, &img::kTmEditD, u"Edit"},
        {true, 4, u"Quit", &img::kTmExitRightProgram, &img::kTmExitRightProgramP, nullptr, u"Quit"},
        {true, 7, u"", &img::kTmBoxRight, &img::kTmBoxRightP, &img::kTmBoxRightD, u""},
        {true, 7, u"Kept", &img::kTmBoxRight, &img::kTmBoxRightP, &img::kTmBoxRightD, u"Kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.right ? "right " : "left ") << c.kind);
        const TitleButtonLook look = c.right ? BaseDlg::rightButtonLook(c.kind, c.caption)
                                             : BaseDlg::leftButtonLook(c.kind, c.caption);
        EXPECT_EQ(look.image, c.image);
        EXPECT_EQ(look.pressedImage, c.pressed);
        EXPECT_EQ(look.disabledImage, c.disabled);
        EXPECT_EQ(look.caption, os::String(c.shown));
    }
}

TEST_F(BaseDlgTest, TitleButtonsSitBesideTheTitle) {
    Dialog dlg;
    ImageButton* left = dlg.addLeftButton(1, u"");
    ImageButton* right = dlg.addRightButton(2, u"");
    EXPECT_EQ(dlg.titleGrid()->widgetAt(0, 0), left);
    EXPECT_EQ(dlg.titleGrid()->widgetAt(1, 0), dlg.titleLabel());
    EXPECT_EQ(dlg.titleGrid()->widgetAt(2, 0), right);
    EXPECT_EQ(right->text(), os::String(u"Ok"));
    EXPECT_EQ(right->image().named.id, img::kTmOk.named.id);
    EXPECT_EQ(left->text(), os::String(u"Back"));

    // The right button never takes the focus and answers taps 30 pixels around it.
    ASSERT_NE(dynamic_cast<WideTouchButton*>(right), nullptr);
    EXPECT_FALSE(right->canFocus(right));
    Rect area;
    ASSERT_TRUE(right->getTapArea(area));
    // The tap area is the button's rectangle grown on all four sides. Hit testing uses the grown
    // area: 29 pixels left of the edge still hits, 31 does not.
    EXPECT_EQ(area, Rect(right->x() - 30, right->y() - 30, right->x() + right->width() + 30,
                         right->y() + right->height() + 30));
    EXPECT_TRUE(right->hitTest(Point{right->x() - 29, right->y()}));
    EXPECT_FALSE(right->hitTest(Point{right->x() - 31, right->y()}));

    // setButtonKind changes the images and the caption of an existing button.
    dlg.setButtonKind(right, 4, u"");
    // The button was added on the right, and its kind is looked up in the right-hand table: there
    // 4 is Exit, while on the left it would give the plain box with no caption. The empty caption
    // brings in the new kind's word and does not keep "Ok".
    EXPECT_EQ(right->image().named.id, img::kTmExitRightProgram.named.id);
    EXPECT_EQ(right->text(), os::String(u"Exit"));
}

// The two parts are stored apart and joined with " - " only while the sub caption is not empty.
// Changing one keeps the other, so "A - B" becomes "C - B". sourceCaption still gives the
// constructor's text after setCaption.
TEST_F(BaseDlgTest, TheTitleShowsCaptionAndSubCaption) {
    Dialog dlg;
    EXPECT_EQ(dlg.titleLabel()->text(), os::String(u"A"));
    dlg.setSubCaption(u"B");
    EXPECT_EQ(dlg.titleLabel()->text(), os::String(u"A - B"));
    dlg.setCaption(u"C");
    EXPECT_EQ(dlg.titleLabel()->text(), os::String(u"C - B"));
    EXPECT_EQ(dlg.sourceCaption(), os::String(u"A"));
    dlg.setSubCaption(u"");
    EXPECT_EQ(dlg.titleLabel()->text(), os::String(u"C"));
}

TEST_F(BaseDlgTest, TheDialogBarSpreadsOrSurroundsItsButtons) {
    Dialog dlg;
    // Before setButtonBar there is no bar to hold a button, so the call returns null and adds
    // nothing.
    EXPECT_EQ(dlg.addDialogButton(u"x", img::kTmOk, nullptr, nullptr, 1), nullptr);

    dlg.setButtonBar(true, false);
    ImageButton* a = dlg.addDialogButton(u"a", img::kTmOk, &img::kTmOkP, nullptr, 5);
    ImageButton* b = dlg.addDialogButton(u"b", img::kTmOk, &img::kTmOkP, &img::kTmOkD, -1);
    ImageButton* c = dlg.addDialogButton(u"c", img::kTmOk, &img::kTmOkP, nullptr, 7);
    HBox* bar = dlg.buttonBar();
    // A null entry is a gap. Without spread there is one before, between and after the buttons, so
    // three buttons make seven entries.
    const std::vector<Widget*> expected = {nullptr, a, nullptr, b, nullptr, c, nullptr};
    ASSERT_EQ(bar->entryCount(), expected.size());
    for (std::uint32_t i = 0; i < bar->entryCount(); ++i) EXPECT_EQ(bar->entryAt(i), expected[i]) << i;
    EXPECT_EQ(a->getFlags(), 8);
    EXPECT_FALSE(a->canFocus(a));
    // The button without a command is not among the dialog buttons.
    ASSERT_EQ(dlg.dialogButtons().size(), 2u);
    EXPECT_EQ(dlg.dialogButtons()[0], a);
    EXPECT_EQ(dlg.dialogButtons()[1], c);
    EXPECT_EQ(dlg.barBox()->parent(), dlg.mainBox());
    // The bar spans the screen at its bottom.
    dlg.setScreenSize(800, 480);
    EXPECT_EQ(dlg.barBox()->width(), 800);
    EXPECT_EQ(dlg.barBox()->y() + dlg.barBox()->height(), 480);

    // A click reaches onButtonCommand with the button's command id; the
    // button without one never does.
    for (ImageButton* button : {a, b, c}) {
        // The click is built by hand and passed straight to the dialog, so no pointer events or
        // hit areas are involved.
        Command click(ClickableImage::kClickCommand, button);
        dlg.onWidgetCommand(button, click);
    }
    EXPECT_EQ(dlg.buttonCommands, (std::vector<std::int32_t>{5, 7}));

    // A new bar with spread: the buttons share it, no gaps.
    dlg.setButtonBar(true, true);
    ImageButton* d = dlg.addDialogButton(u"d", img::kTmOk, nullptr, nullptr, 3);
    EXPECT_EQ(dlg.buttonBar()->entryCount(), 1u);
    EXPECT_EQ(dlg.buttonBar()->entryAt(0), d);
    // In a spread bar the flags are the 8 of a spaced button plus 32.
    EXPECT_EQ(d->getFlags(), 40);
    // The list starts again with the new bar: it holds d alone, not a and c as well.
    EXPECT_EQ(dlg.dialogButtons().size(), 1u);
}

// The first argument of setButtonBar picks the parent, main box or content; the second picks
// spread or gaps. Calling it again must replace the earlier bar, wherever that one was.
TEST_F(BaseDlgTest, ABarOutsideTheMainBoxLivesInTheContent) {
    Dialog dlg;
    dlg.setButtonBar(false, true);
    EXPECT_EQ(dlg.barBox()->parent(), dlg.contentWidget());

    // A later bar goes where that call asks, once, and takes its buttons along.
    dlg.setButtonBar(true, true);
    EXPECT_EQ(dlg.barBox()->parent(), dlg.mainBox());
    // Taken while the bar is in the main box. A second bar there must leave the count unchanged,
    // and moving the bar to the content must lower it by one.
    const std::uint32_t entries = dlg.mainBox()->entryCount();
    dlg.setButtonBar(true, false);
    EXPECT_EQ(dlg.mainBox()->entryCount(), entries);
    ImageButton* a = dlg.addDialogButton(u"a", img::kTmOk, nullptr, nullptr, 1);
    dlg.setScreenSize(800, 480);
    EXPECT_EQ(dlg.barBox()->y() + dlg.barBox()->height(), 480);
    EXPECT_TRUE(a->isDescendantOf(dlg.barBox()));
    dlg.setButtonBar(false, true);
    EXPECT_EQ(dlg.barBox()->parent(), dlg.contentWidget());
    EXPECT_EQ(dlg.mainBox()->entryCount(), entries - 1);
    // Looks at the entries as well as the parent, since a box that still listed the moved bar
    // would go on laying it out.
    for (std::uint32_t i = 0; i < dlg.mainBox()->entryCount(); ++i)
        EXPECT_NE(dlg.mainBox()->entryAt(i), dlg.barBox()) << i;
}

// An unknown command returns false and leaves closed and result untouched. With the close command
// the second argument becomes the result.
TEST_F(BaseDlgTest, CloseCommandClosesWithItsValue) {
    Dialog dlg;
    EXPECT_FALSE(dlg.onCommand(-5, 3));
    EXPECT_FALSE(dlg.closed);
    EXPECT_EQ(dlg.result, 0);
    EXPECT_TRUE(dlg.onCommand(app::Window::kCloseCommand, 3));
    EXPECT_TRUE(dlg.closed);
    EXPECT_EQ(dlg.result, 3);
}

// Each colour channel is halved once per level while the top byte stays 0x7F. Blue 0xC0 goes to
// 0x60 at level 1 and 0x30 at level 2; by level 9 every channel has reached 0.
TEST_F(BaseDlgTest, DimColourHalvesTheDialogColourPerLevel) {
    skin_.skin().setColour(BaseDlg::kDialogColour, 0x7FC04080u);  // red 0x80, green 0x40, blue 0xC0
    Dialog dlg;
    const struct {
        std::int32_t level;
        std::uint32_t colour;
    } cases[] = {{0, 0x7FC04080u}, {1, 0x7F602040u}, {2, 0x7F301020u}, {9, 0x7F000000u}};
    for (const auto& c : cases) {
        // A start value that matches no expected colour, so a call that failed to write its output
        // would show.
        std::uint32_t colour = 0x12345678u;
        dlg.dimColor(colour, c.level);
        EXPECT_EQ(colour, c.colour) << c.level;
    }
}

TEST_F(BaseDlgTest, BackgroundsFollowTheConstructorFlags) {
    // The screen background takes precedence: with both flags set, the dialog background is not
    // created.
    const struct {
        bool dialog, screen;
        bool hasDialog, hasScreen;
    } cases[] = {{false, false, false, false},
                 {true, false, true, false},
                 {true, true, false, true},
                 {false, true, false, true}};
    for (const auto& c : cases) {
        BaseDlg dlg(u"", u"", false, c.dialog, false, c.screen);
        bool dialog = false, screen = false;
        for (std::uint32_t i = 0; i < dlg.root()->childCount(); ++i) {
            dialog = dialog || dynamic_cast<DialogBackground*>(dlg.root()->childAt(i));
            screen = screen || dynamic_cast<ScreenBackground*>(dlg.root()->childAt(i));
        }
        EXPECT_EQ(dialog, c.hasDialog);
        EXPECT_EQ(screen, c.hasScreen);
        EXPECT_TRUE(dlg.titlePanel()->isHidden());
    }
}

TEST_F(BaseDlgTest, SideMarginsWrapTheContentAndTakeTheSkinMargins) {
    skin_.skin().setHorizontalMargin(12);
    skin_.skin().setBottomMargin(9);
    BaseDlg dlg(u"", u"", true, false, true, false);
    ASSERT_NE(dlg.marginBox(), nullptr);
    EXPECT_EQ(dlg.contentWidget()->parent(), dlg.marginBox());
    // The side margin is already in place after construction, before any setScreenSize.
    EXPECT_EQ(dlg.marginBox()->left(), 12);
    dlg.setScreenSize(800, 480);
    EXPECT_EQ(dlg.marginBox()->left(), 12);
    EXPECT_EQ(dlg.marginBox()->bottom(), 0);
    // This field switches the bottom margin on and is not a width: at 1 the next layout takes the
    // skin's 9, while before it the bottom stayed 0.
    dlg.bottomMargin = 1;
    dlg.setScreenSize(800, 480);
    EXPECT_EQ(dlg.marginBox()->bottom(), 9);
    // A skin change reaches the next layout of the screen.
    skin_.skin().setHorizontalMargin(5);
    dlg.setScreenSize(800, 480);
    EXPECT_EQ(dlg.marginBox()->left(), 5);
}

TEST_F(BaseDlgTest, SideMarginsLeaveTheContentTheScreenLessTheMargins) {
    // The content must get the room the dialog has, with or without the
    // margin box around it: a box that kept only what it holds would leave a
    // filling content nothing.
    skin_.skin().setHorizontalMargin(12);
    skin_.skin().setBottomMargin(9);
    for (const bool margins : {false, true}) {
        SCOPED_TRACE(margins);
        BaseDlg dlg(u"", u"", true, false, margins, false);
        auto* field = new Widget(dlg.contentWidget(), Widget::kFillWidth);
        // The width starts at 0, so the final one can only come from the layout: 800 without
        // margins, 800 - 2 * 12 = 776 with them.
        field->setSize(Size{0, 30});
        dlg.setScreenSize(800, 480);
        const std::int32_t side = margins ? 12 : 0;
        const Rect content = dlg.contentWidget()->bounds();
        EXPECT_EQ(content.x0, side);
        EXPECT_EQ(content.width(), 800 - 2 * side);
        EXPECT_EQ(content.y0, dlg.titlePanel()->height());
        // The content reaches the screen's lower edge in both cases. The skin's bottom margin of 9
        // does not apply, as bottomMargin is not set here.
        EXPECT_EQ(content.y1, 480);
        EXPECT_EQ(field->width(), 800 - 2 * side);
    }
}

TEST_F(BaseDlgTest, AnimationsKeepTheScreenRedrawing) {
    Dialog dlg;
    RecordingCanvas canvas;
    // The first rendering uses up the repaint that a new dialog still needs; without it the check
    // below could not tell an idle dialog from an animated one.
    dlg.renderTo(canvas);
    EXPECT_FALSE(dlg.needsRepaint(Rect(0, 0, 800, 480)));
    gUpdates.clear();

    dlg.beginAnimation();
    EXPECT_EQ(dlg.animations, 1);
    EXPECT_TRUE(dlg.needsRepaint(Rect(0, 0, 800, 480)));
    // Drops whatever beginAnimation may have requested, so the single entry expected below comes
    // from the rendering.
    gUpdates.clear();
    dlg.renderTo(canvas);
    EXPECT_EQ(gUpdates, std::vector<bool>{true});

    dlg.endAnimation();
    dlg.endAnimation();  // never below 0
    EXPECT_EQ(dlg.animations, 0);
    gUpdates.clear();
    dlg.renderTo(canvas);
    EXPECT_TRUE(gUpdates.empty());
    EXPECT_FALSE(dlg.needsRepaint(Rect(0, 0, 800, 480)));

    // A full repaint while the image cache still waits for a frame goes on
    // too; the pending-frame byte is taken over only without either.
    BaseDlg::setPendingFrame(1);
    dlg.renderTo(canvas);
    // Neither an animation nor a full repaint is under way, so this rendering hands the pending
    // value 1 to the dialog services. The next one finds it there together with repaintAll and
    // asks for another frame.
    EXPECT_EQ(DialogServices::imagePendingFrame(), 1);
    gUpdates.clear();
    dlg.repaintAll = 1;
    dlg.renderTo(canvas);
    EXPECT_EQ(gUpdates, std::vector<bool>{true});
    // Rendering consumes the flag, so one request for a full repaint does not repeat itself.
    EXPECT_EQ(dlg.repaintAll, 0);
}

TEST_F(BaseDlgTest, RestyleNoticeReachesEveryDialog) {
    // Compared as a difference, because other listeners may already be registered. The inner block
    // ends the dialog's life before the last check, which shows that its destructor unregisters
    // it.
    const std::uint32_t before = app::AppListener::listenerCount();
    {
        Dialog dlg;
        dlg.setSubCaption(u"B");
        EXPECT_EQ(app::AppListener::listenerCount(), before + 1);
        TestWidget* w = new TestWidget(dlg.contentWidget(), "w");
        // The notice has to release a capture held by a widget, and the title must still show both
        // captions afterwards.
        dlg.root()->setCapture(w);
        app::AppListener::notifySkinChanged();
        EXPECT_EQ(dlg.root()->getCapture(), nullptr);
        EXPECT_EQ(dlg.titleLabel()->text(), os::String(u"A - B"));
    }
    EXPECT_EQ(app::AppListener::listenerCount(), before);
}

}  // namespace
}  // namespace ui
