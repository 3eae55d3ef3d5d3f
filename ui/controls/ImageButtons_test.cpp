// Image buttons: their looks by state, their events, captions and the
// factories, through an image cache of marker-bordered test pictures.
#include "ui/controls/ImageButtons.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using graphics::ImageSpec;
using graphics::Point;
using graphics::Rect;
using testing::FixedTextLayout;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;
using testing::TestWidget;

// A content run in this colour marks a content area and nothing more.
constexpr graphics::Color kRun = 0x40000000u;  // content runs that carry no default-state swap
// The fixture registers a font under this number, so a caption built with it can be measured; a
// button built with 99 gets no such help.
constexpr std::int32_t kFont = 11;

// Works on its own copy, so the spec handed in keeps its effect and can serve as the plain image
// in the same test.
ImageSpec withEffect(ImageSpec image, std::int32_t effect) {
    image.effect = effect;
    return image;
}

// Widgets reach the image cache and the frames through static setters, so the fixture installs its
// own before a test builds anything. Members are destroyed in reverse order of declaration, so
// cache_ has to stay declared before frames_, which is built from it.
class ImageButtonsTest : public ::testing::Test {
protected:
    ImageButtonsTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        skin_.skin().setFont(kFont, skin_.skin().getFont(10, 0, 0, 0));
    }
    ~ImageButtonsTest() override {
        // This body runs before the members are destroyed, so none of the three globals outlives
        // what it points to. The repaint hook is cleared here too, which also covers a test that a
        // failed ASSERT ends early.
        Toolkit::setImageCache(nullptr);
        Toolkit::setRepaintRequest(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // A plain icon of 13 x 7 (15 x 9 with its empty border).
    ImageSpec icon(std::int32_t id) { return cache_.add(id, NinePatchBuilder(13, 7).build()); }

    // 20 x 12, stretching inside its content area; content margins 3 left and right, 2 top
    // and bottom.
    ImageSpec face(std::int32_t id) {
        // Content columns 3-16 leave columns 0-2 and 17-19 as margins, and content rows 2-9 leave
        // rows 0-1 and 10-11. The size tests rely on these sums: 6 pixels of the width and 4 of
        // the height are not available to a caption.
        NinePatchBuilder b(20, 12);
        b.stretchColumns(5, 10).stretchRows(4, 4).contentColumns(3, 14, kRun).contentRows(2, 8, kRun);
        return cache_.add(id, b.build());
    }

    // A check box picture of 40 x 16: the caption's content run over columns 2-15, the
    // check mark in the fixed part on the right (mirrored: on the left).
    os::RefPtr<graphics::Bitmap> checkBox(bool markOnLeft) {
        // With the mark on the right the content ends at column 15, so the right margin is 40 - 16
        // = 24. Mirrored, the content starts at column 24, so the left margin is 24 as well. The
        // press test depends on that number.
        NinePatchBuilder b(40, 16);
        if (markOnLeft)
            b.stretchColumns(28, 8).contentColumns(24, 14, kRun);
        else
            b.stretchColumns(4, 8).contentColumns(2, 14, kRun);
        b.stretchRows(6, 4).contentRows(2, 12, kRun);
        return b.build();
    }

    // Gives the checked, unchecked and pressed looks the same geometry under the ids of the named
    // images, so the margin of the mark does not change with the state. The classic style's
    // pictures are not added.
    void addCheckBoxImages(bool markOnLeft) {
        namespace img = graphics::img;
        for (const ImageSpec* named :
             {&img::kDsCheckboxOff, &img::kDsCheckboxOffP, &img::kDsCheckboxOn, &img::kDsCheckboxOnP})
            cache_.add(named->named.id, checkBox(markOnLeft));
    }

    // The tests compare addresses, which works because equal specs lead to the same Image in the
    // cache. The result is a bare pointer that the caller must not delete.
    graphics::Image* imageOf(const ImageSpec& image, std::int32_t flag = 1) {
        return cache_.get(image, flag).get();
    }
    // What drawBox draws for a skin image stretched over a button of that size.
    graphics::Image* boxOf(const ImageSpec& image, Point size) {
        // The scaled spec is a new one around the image, so the effect is set on it again. For a
        // greyed face this asks for the scaled picture with effect 2, the one the button is
        // expected to draw.
        ImageSpec scaled = ImageSpec::scaledImage(size, image, -1.0f, -1.0f);
        scaled.effect = image.effect;
        return imageOf(scaled);
    }

    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
    RecordingCanvas canvas_;
};

// --- ClickableImage --------------------------------------------------------------------------

TEST_F(ImageButtonsTest, AClickableImageKeepsItsImagesSize) {
    // The 13 x 7 picture carries no marks, so its border counts: 13 + 2 by 7 + 2. Neither a larger
    // size nor an empty one changes that.
    ClickableImage button(nullptr, icon(1));
    EXPECT_EQ(button.size(), (Size{15, 9}));
    button.setSize(Size{100, 40});
    EXPECT_EQ(button.size(), (Size{15, 9}));
    button.setSize(Size{0, 0});
    EXPECT_EQ(button.size(), (Size{15, 9}));
}

TEST_F(ImageButtonsTest, MissingStateImagesAreTheMainImageWithAnEffect) {
    const ImageSpec main = icon(1);
    const ImageSpec pressedLook = icon(2);
    ClickableImage plain(nullptr, main);
    ClickableImage withPressed(nullptr, main, &pressedLook);
    plain.setPosition(Point{5, 6});

    struct Case {
        const char* what;
        ClickableImage* button;
        bool pressed, disabled;
        std::int32_t state;
        ImageSpec drawn;
    };
    // The rows share two buttons, and their order matters. Each row gives its button another look
    // than the one it painted last (plain goes through states 3, 4 and 1), so a repaint is due
    // every time.
    const Case cases[] = {
        {"pressed without a pressed image", &plain, true, false, 3, withEffect(main, 1)},
        {"disabled without a disabled image", &plain, false, true, 4, withEffect(main, 2)},
        {"neither again", &plain, false, false, 1, main},
        {"pressed with a pressed image", &withPressed, true, false, 3, pressedLook},
        {"disabled wins over a press", &withPressed, true, true, 4, withEffect(main, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the previous row left on a shared button. Without the release, the press of
        // the fourth row would still be there when the fifth begins.
        c.button->setDisabled(false);
        UIEvent release(UIEvent::kRelease);
        c.button->onRelease(release);
        if (c.pressed) {
            UIEvent press(UIEvent::kPress, Point{6, 7});
            c.button->onPress(press);
        }
        c.button->setDisabled(c.disabled);
        if (c.pressed && c.disabled) {
            // Disabling dropped the press.
            EXPECT_FALSE(c.button->isPressed());
            // Presses again after the disabling, so the row checks that state 4 is shown even when
            // a press arrives at a disabled button.
            UIEvent press(UIEvent::kPress, Point{6, 7});
            c.button->onPress(press);
        }
        EXPECT_EQ(c.button->visualState(), c.state);
        EXPECT_TRUE(c.button->isAnimated());
        // Empties the recording, so the count below covers this row's paint alone.
        canvas_.take();
        c.button->paint(canvas_);
        ASSERT_EQ(canvas_.calls().size(), 1u);
        EXPECT_EQ(canvas_.calls()[0].image, imageOf(c.drawn));
        EXPECT_EQ(canvas_.calls()[0].rect.x0, c.button->x());
        // Painting settles the pending change: the button remembers the image it drew and reports
        // no further repaint until its look differs.
        EXPECT_FALSE(c.button->isAnimated());
        EXPECT_TRUE(ImageSpec::equals(c.button->drawnImage(), c.drawn));
    }
    // The main image itself never keeps an effect.
    EXPECT_EQ(plain.image().effect, 0);
}

// A clickable image that takes the focus, as the controls built on it do.
class FocusableImage : public ClickableImage {
public:
    using ClickableImage::ClickableImage;
    bool canFocus(Widget* candidate) override { return candidate == this; }
};

TEST_F(ImageButtonsTest, SelectedAndFocusedLooks) {
    const ImageSpec main = icon(1);
    const ImageSpec selectedLook = icon(3);
    TestWidget root(nullptr, "root");
    auto* button = new FocusableImage(&root, main);
    // The selection is remembered although it cannot show yet. Once the selected image is supplied
    // below, the button is selected without a second call.
    button->setSelected(1);
    EXPECT_FALSE(button->isSelected());  // selected needs a selected image
    button->setSelectedImage(&selectedLook);
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->visualState(), ClickableImage::kSelected);
    EXPECT_TRUE(ImageSpec::equals(button->imageForState(), selectedLook));
    UIEvent press(UIEvent::kPress);
    button->onPress(press);
    EXPECT_EQ(button->visualState(), ClickableImage::kSelected);  // a press does not show on a selected one

    // setImages clears the selection, the press and the repeat.
    button->setRepeatWhileHeld(true);
    // The selection, the press and the repeat are all set at this point, so each check that
    // follows sees something that really was cleared. The hold event tests the repeat, as it would
    // post a click if that were still on.
    button->setImages(main, nullptr, nullptr);
    EXPECT_FALSE(button->isSelected());
    EXPECT_FALSE(button->isPressed());
    UIEvent hold(UIEvent::kHold);
    button->onHold(hold);
    EXPECT_TRUE(hold.commands.isEmpty());

    // Focused shows the pressed look only while active.
    ASSERT_TRUE(root.setFocus(button));
    button->setActive(false);
    EXPECT_EQ(button->visualState(), ClickableImage::kNormal);
    button->setActive(true);
    EXPECT_EQ(button->visualState(), ClickableImage::kFocused);
    EXPECT_TRUE(ImageSpec::equals(button->imageForState(), withEffect(main, 1)));
}

TEST_F(ImageButtonsTest, AButtonTakesTheFocusOnlyWhileEnabledAndShown) {
    TestWidget root(nullptr, "root");
    auto* button = new ClickableImage(&root, icon(1));
    auto* other = new ClickableImage(&root, icon(2));
    EXPECT_TRUE(root.setFocus(button));
    // Starting from the focused button, the next candidate is its sibling. Disabling that one and
    // hiding the first then shows the two conditions separately, through setFocus and through
    // canFocus.
    EXPECT_EQ(root.focusNext(&root), other);
    other->setDisabled(true);
    EXPECT_FALSE(root.setFocus(other));
    button->setHidden(true);
    EXPECT_FALSE(root.canFocus(button));
    // A plain widget still never takes it.
    auto* plain = new TestWidget(&root, "plain");
    EXPECT_FALSE(root.setFocus(plain));
}

TEST_F(ImageButtonsTest, EventsPostClicksAndTrackThePress) {
    ClickableImage button(nullptr, icon(1));
    UIEvent click(UIEvent::kClick);
    button.onClick(click);
    EXPECT_EQ(click.handled, 1);
    ASSERT_EQ(click.commands.size(), 1u);
    EXPECT_EQ(click.commands[0]->id, ClickableImage::kClickCommand);
    // The command carries the address of the button, which lets a receiver tell which one was
    // clicked.
    EXPECT_EQ(click.commands[0]->value, reinterpret_cast<std::intptr_t>(&button));

    UIEvent press(UIEvent::kPress);
    button.onPress(press);
    EXPECT_EQ(press.handled, 1);
    EXPECT_TRUE(button.isPressed());
    UIEvent release(UIEvent::kRelease);
    button.onRelease(release);
    EXPECT_EQ(release.handled, 1);
    EXPECT_FALSE(button.isPressed());

    UIEvent nine(UIEvent::kType9);
    button.onType9(nine);
    EXPECT_EQ(nine.handled, 1);

    // Holds repeat the click only while asked to.
    UIEvent idle(UIEvent::kHold);
    button.onHold(idle);
    // An unwanted hold is left unhandled as well as unanswered; with the repeat on, it is consumed
    // and posts the same command as a click.
    EXPECT_EQ(idle.handled, 0);
    EXPECT_TRUE(idle.commands.isEmpty());
    button.setRepeatWhileHeld(true);
    UIEvent held(UIEvent::kHold);
    button.onHold(held);
    EXPECT_EQ(held.handled, 1);
    ASSERT_EQ(held.commands.size(), 1u);
    EXPECT_EQ(held.commands[0]->id, ClickableImage::kClickCommand);

    // Showing again and a change of the disabled state drop a press; hiding keeps it.
    UIEvent again(UIEvent::kPress);
    button.onPress(again);
    EXPECT_TRUE(button.setHidden(true));
    EXPECT_TRUE(button.isPressed());
    EXPECT_TRUE(button.setHidden(false));
    EXPECT_FALSE(button.isPressed());
    button.onPress(again);
    // The button is already enabled, so this call changes nothing and the press survives. Only the
    // real change on the next call drops it.
    button.setDisabled(false);
    EXPECT_TRUE(button.isPressed());
    button.setDisabled(true);
    EXPECT_FALSE(button.isPressed());
}

// --- ImageButton -----------------------------------------------------------------------------

TEST_F(ImageButtonsTest, AnOwnersButtonCarriesItsHandlerStateAndTexts) {
    const ImageSpec faceImage = face(1);
    // The 77 and the 3 are the handler and its argument. The button just stores them, and the
    // click below posts the button's address instead of either number.
    OverlayButton button(nullptr, os::String(u"Yes"), faceImage, nullptr, 77, 3, kFont);
    EXPECT_EQ(button.handler(), 77);
    EXPECT_EQ(button.argument(), 3);
    EXPECT_EQ(button.caption(), os::String(u"Yes"));
    EXPECT_EQ(button.stateByte(), 0);
    EXPECT_EQ(button.secondText().length(), 0u);
    button.setStateByte(2);
    button.setSecondText(os::String(u"later"));
    button.setCaption(os::String(u"No"));
    EXPECT_EQ(button.stateByte(), 2);
    EXPECT_EQ(button.secondText(), os::String(u"later"));
    EXPECT_EQ(button.text(), os::String(u"No"));
    EXPECT_TRUE(button.isAnimated()) << "a new caption repaints";
    // The press goes when the button is shown again, not when it is hidden.
    UIEvent press(UIEvent::kPress);
    // Unlike the captions and the state byte, the press is not plain stored data: it depends on
    // the order of the hide and show calls.
    button.onPress(press);
    button.setHidden(true);
    EXPECT_TRUE(button.isPressed());
    button.setHidden(false);
    EXPECT_FALSE(button.isPressed());
    UIEvent click(UIEvent::kClick);
    button.onClick(click);
    ASSERT_EQ(click.commands.size(), 1u);
    EXPECT_EQ(click.commands[0]->value, reinterpret_cast<std::intptr_t>(&button))
        << "the owner reads the handler";
}

TEST_F(ImageButtonsTest, ADisabledImageButtonIsGreyedUnlessItHasALookOfItsOwn) {
    const ImageSpec main = face(10);
    const ImageSpec other = face(11);
    struct Case {
        const char* what;
        const ImageSpec* disabledImage;
        ImageSpec drawn;
    };
    // The middle row is the subtle one. A disabled image equal to the main one counts as none and
    // gets effect 2, as the button would otherwise look enabled. An image of its own is drawn
    // without any effect.
    const Case cases[] = {
        {"no disabled image", nullptr, withEffect(main, 2)},
        {"a disabled image equal to the main one", &main, withEffect(main, 2)},
        {"a disabled image of its own", &other, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageButton button(nullptr, os::String(u"Go"), main, nullptr, c.disabledImage, kFont);
        // With both sides filled the button keeps the 50 x 30 it is given; otherwise layout would
        // measure it around the caption and the expected rectangle would not hold.
        button.setFlags(Widget::kFillBoth);
        button.setSize(Size{50, 30});
        button.setDisabled(true);
        EXPECT_TRUE(button.isAnimated());
        canvas_.take();
        button.paint(canvas_);
        // Painting also draws the caption, so only the image calls are counted here.
        const std::vector<RecordingCanvas::Call> images = canvas_.callsOf("image");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].image, boxOf(c.drawn, Point{50, 30}));
        EXPECT_EQ(images[0].rect, (Rect{0, 0, 50, 30}));
        EXPECT_FALSE(button.isAnimated());
    }
}

TEST_F(ImageButtonsTest, TheCaptionIsDrawnInTheContentAreaAndRepaintsWhenItChanges) {
    ImageButton button(nullptr, os::String(u"Go"), face(10), nullptr, kFont);
    // The button gets this layout and the test does not delete it. The pointer is kept to read the
    // recorded draws, so it may be used only while the button exists.
    auto* layout = new FixedTextLayout;
    button.setTextLayout(layout);
    button.setFlags(Widget::kFillBoth);
    button.setSize(Size{50, 30});
    button.setPosition(Point{10, 20});
    button.paint(canvas_);
    ASSERT_EQ(layout->draws.size(), 1u);
    EXPECT_EQ(layout->draws[0].text, u"Go");
    // The button covers x 10 to 60 and y 20 to 50. Margins of 3 at the sides and 2 above and below
    // leave 13 to 57 and 22 to 48.
    EXPECT_EQ(layout->draws[0].rect, (Rect{13, 22, 57, 48}));
    EXPECT_FALSE(button.isAnimated());

    button.setText(os::String(u"Stop"));
    EXPECT_TRUE(button.text() == os::String(u"Stop"));
    EXPECT_TRUE(button.isAnimated());
    button.paint(canvas_);
    // The list of draws is never emptied, so the newest caption is the last entry.
    EXPECT_EQ(layout->draws.back().text, u"Stop");
    EXPECT_FALSE(button.isAnimated());
}

TEST_F(ImageButtonsTest, LayoutKeepsFilledSidesAndMeasuresTheOthers) {
    const ImageSpec main = face(10);
    // A new button is the frame around an empty caption.
    ImageButton fresh(nullptr, os::String(u"A long caption"), main, nullptr, kFont);
    // The constructor does not measure the long caption; the size is the bare 20 x 12 of the face
    // until a layout takes place.
    EXPECT_EQ(fresh.size(), (Size{20, 12}));

    ImageButton both(nullptr, os::String(u"A long caption"), main, nullptr, kFont);
    both.setFlags(Widget::kFillBoth);
    both.setSize(Size{50, 30});
    EXPECT_EQ(both.size(), (Size{50, 30}));
    // A further layout must not fall back to the measured size while both sides are filled.
    both.layout();
    EXPECT_EQ(both.size(), (Size{50, 30}));

    // Fill width: the caption wraps within the width less the margins, the height follows.
    const std::u16string caption = u"A long caption";
    ImageButton wide(nullptr, os::String(caption.c_str()), main, nullptr, kFont);
    wide.setTextLayout(new FixedTextLayout);
    wide.setFlags(Widget::kFillWidth);
    // Only the width of 60 is kept. The height of 5 is ignored and replaced by the wrapped text's
    // height plus 2 + 2 for the margins.
    wide.setSize(Size{60, 5});
    // The wrap width is 60 - 3 - 3 = 54.
    const graphics::TextSize text = FixedTextLayout::sizeOf(caption, 54);
    // Makes sure the caption really wraps at 54. If it fitted on one line, the height check below
    // could not tell a wrapped caption from an unwrapped one.
    ASSERT_GT(text.height, FixedTextLayout::kLineHeight);
    EXPECT_EQ(wide.size(), (Size{60, text.height + 4}));

    // The functor measures the same way for whoever asks.
    EXPECT_EQ(wide.invoke(true, 60), (Size{std::max(20, text.width + 6), text.height + 4}));
    // Fit with a minimum width below the image's: the image's width is the limit.
    const graphics::TextSize narrow = FixedTextLayout::sizeOf(caption, 14);
    // The requested 5 is raised to the image's 20, which leaves 20 - 6 = 14 for the text. Wrapping
    // at 5 less the margins would give a negative width.
    EXPECT_EQ(wide.invoke(true, 5).height, narrow.height + 4);
}

TEST_F(ImageButtonsTest, WithoutAFontTheButtonIsItsImage) {
    // The fixture sets no font 99, so there is no text to measure and the requested 70 x 70 gives
    // way to the size of the face.
    ImageButton button(nullptr, os::String(u"A long caption"), face(10), nullptr, 99);
    button.setSize(Size{70, 70});
    EXPECT_EQ(button.size(), (Size{20, 12}));
}

// --- CheckButton -----------------------------------------------------------------------------

// Notes how many commands the event held when the check flipped.
class ProbedCheckButton : public CheckButton {
public:
    using CheckButton::CheckButton;
    void setChecked(std::uint8_t checked) override {
        // Three outcomes can be told apart: a count of 0 or more for a flip during a click, -1 for
        // one outside a click, and the initial -2 when no flip took place.
        commandsAtFlip = current ? static_cast<int>(current->commands.size()) : -1;
        CheckButton::setChecked(checked);
    }
    void onClick(UIEvent& event) override {
        // The event belongs to the caller, so its address is held only while the base class
        // handles the click and is cleared right after it.
        current = &event;
        CheckButton::onClick(event);
        current = nullptr;
    }
    UIEvent* current = nullptr;
    int commandsAtFlip = -2;
};

TEST_F(ImageButtonsTest, ACheckButtonCountsOnlyPressesOnTheCheckMark) {
    struct Case {
        const char* what;
        bool markOnLeft;
        std::int32_t x;
        bool handled;
    };
    // The button spans x 100 to 200; the mark's margin is 24 pixels.
    const Case cases[] = {
        {"on the caption, mark on the right", false, 120, false},
        {"just left of the right margin", false, 175, false},
        {"inside the right margin", false, 176, true},
        {"at the right edge", false, 199, true},
        {"inside the left margin", true, 123, true},
        {"on the caption, mark on the left", true, 124, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row adds the pictures for its own side before the button is built, as the margin
        // that accepts a press comes from them.
        addCheckBoxImages(c.markOnLeft);
        CheckButton check(nullptr, os::String(u"Sound"), 0, kFont);
        EXPECT_EQ(check.getFlags(), Widget::kFillWidth);
        check.setSize(Size{100, 16});
        check.setPosition(Point{100, 40});
        ASSERT_EQ(check.width(), 100);
        UIEvent press(UIEvent::kPress, Point{c.x, 45});
        // The button ends at 200, so the right margin starts at 200 - 24 = 176: x 175 misses and
        // 176 hits. On the left it ends before 100 + 24 = 124, so 123 hits and 124 misses.
        check.onPress(press);
        EXPECT_EQ(press.handled, c.handled ? 1 : 0);
        EXPECT_EQ(check.isPressed(), c.handled);

        // Drags stay with a pressed check button only.
        UIEvent drag(UIEvent::kDrag, Point{c.x, 45});
        check.onDrag(drag);
        EXPECT_EQ(drag.handled, c.handled ? 1 : 0);
        // The next row may add a mirrored picture under the same ids, so nothing cached for this
        // one may remain.
        cache_.flush();
    }
}

TEST_F(ImageButtonsTest, TappingACheckButtonFlipsItBeforeThePostedCommand) {
    addCheckBoxImages(false);
    ProbedCheckButton check(nullptr, os::String(u"Sound"), 0, kFont);
    EXPECT_FALSE(check.isChecked());
    EXPECT_EQ(check.image().named.id, graphics::img::kDsCheckboxOff.named.id);

    UIEvent click(UIEvent::kClick);
    check.onClick(click);
    EXPECT_TRUE(check.isChecked());
    // No command was in the event when the check flipped, so whoever receives the toggled command
    // already reads the new state.
    EXPECT_EQ(check.commandsAtFlip, 0);
    ASSERT_EQ(click.commands.size(), 1u);
    EXPECT_EQ(click.commands[0]->id, CheckButton::kToggledCommand);
    EXPECT_EQ(click.commands[0]->value, reinterpret_cast<std::intptr_t>(&check));
    EXPECT_EQ(click.handled, 1);

    // The checked pair is shown, its pressed image while pressed; nothing repainted yet.
    EXPECT_EQ(check.image().named.id, graphics::img::kDsCheckboxOn.named.id);
    EXPECT_TRUE(check.isAnimated());
    // A press counts only on the mark, so the point is put in the last column, inside the right
    // margin.
    UIEvent press(UIEvent::kPress, Point{check.width() - 1, 1});
    check.onPress(press);
    ASSERT_TRUE(check.isPressed());
    EXPECT_EQ(check.imageForState().named.id, graphics::img::kDsCheckboxOnP.named.id);

    UIEvent again(UIEvent::kClick);
    check.onClick(again);
    EXPECT_FALSE(check.isChecked());
    // The button was never released, so the flip changes the pair of pictures while the press goes
    // on choosing the pressed one.
    EXPECT_EQ(check.imageForState().named.id, graphics::img::kDsCheckboxOffP.named.id);

    // The classic style uses its own pictures; an unknown style has none.
    CheckButton classic(nullptr, os::String(u"x"), 1, kFont);
    EXPECT_EQ(classic.image().named.id, graphics::img::kDsCheckboxClassicOff.named.id);
    // Without pictures the image stays empty, with kind 0, and flipping the check does not bring
    // one in.
    CheckButton none(nullptr, os::String(u"x"), 7, kFont);
    EXPECT_EQ(none.image().kind, 0);
    UIEvent flip(UIEvent::kClick);
    none.onClick(flip);
    EXPECT_EQ(none.image().kind, 0);
}

// --- OverlayButton and the factories -----------------------------------------------------------

TEST_F(ImageButtonsTest, CreateButtonUsesAMarkedIconAsTheWholeFace) {
    NinePatchBuilder marked(16, 10);
    // These marks decide the case: an icon with a content area of its own can hold the caption, so
    // the factory makes a plain ImageButton of it and the generic face is not used.
    marked.contentColumns(2, 12, kRun).contentRows(2, 6, kRun);
    const ImageSpec markedIcon = cache_.add(30, marked.build());
    const ImageSpec genericFace = face(31);

    ImageButton* button =
        createButton(nullptr, os::String(u"OK"), genericFace, nullptr, markedIcon, nullptr, kFont);
    EXPECT_EQ(dynamic_cast<OverlayButton*>(button), nullptr);
    EXPECT_TRUE(ImageSpec::equals(button->image(), markedIcon));
    EXPECT_EQ(button->size(), (Size{16, 10}));
    delete button;
}

TEST_F(ImageButtonsTest, CreateButtonDrawsAPlainIconInTheFacesContentAreaOfState1) {
    // A face of 30 x 14 with two side-by-side states: state 1 over columns 18-27.
    NinePatchBuilder twoStates(30, 14);
    // Two separate runs along the columns give two content areas, one for each state; the single
    // run of rows serves both.
    twoStates.contentColumns(1, 10, kRun).contentColumns(18, 10, kRun).contentRows(2, 10, kRun);
    const ImageSpec genericFace = cache_.add(40, twoStates.build());
    const ImageSpec plainIcon = cache_.add(41, NinePatchBuilder(6, 6, 0xFF0000FFu).build());
    const ImageSpec pressedIcon = cache_.add(42, NinePatchBuilder(6, 6, 0xFF00FF00u).build());

    ImageButton* made =
        createButton(nullptr, os::String(), genericFace, nullptr, plainIcon, &pressedIcon, kFont);
    // The factory returns the base type. The cast shows which kind was made and gives access to
    // the icon.
    auto* button = dynamic_cast<OverlayButton*>(made);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(ImageSpec::equals(button->image(), genericFace));
    EXPECT_TRUE(ImageSpec::equals(button->icon(), plainIcon));
    button->setPosition(Point{100, 50});
    ASSERT_EQ(button->size(), (Size{30, 14}));

    struct Case {
        const char* what;
        bool pressed, disabled;
        ImageSpec icon;
    };
    const Case cases[] = {
        {"normal", false, false, plainIcon},
        {"pressed", true, false, pressedIcon},
        {"disabled without a disabled icon", false, true, withEffect(plainIcon, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same button serves all rows. The disabled state is set anew here and the press is
        // released at the end of each row, so no row inherits the look of the one before.
        button->setDisabled(c.disabled);
        if (c.pressed) {
            UIEvent press(UIEvent::kPress);
            button->onPress(press);
        }
        canvas_.take();
        button->paint(canvas_);
        const std::vector<RecordingCanvas::Call> images = canvas_.callsOf("image");
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].rect, (Rect{100, 50, 130, 64}));  // the face first
        // The icon centred in state 1's content area: columns 118-127, rows 52-61.
        EXPECT_EQ(images[1].rect, (Rect{120, 54, 126, 60}));
        // The icon is drawn at 6 x 6, without its empty border. In the 10 x 10 content area that
        // leaves (10 - 6) / 2 = 2 pixels on every side.
        EXPECT_EQ(images[1].image, boxOf(c.icon, Point{6, 6}));
        UIEvent release(UIEvent::kRelease);
        button->onRelease(release);
    }

    // setImage changes the icons and leaves the face; the button is drawn
    // again though its face has not changed.
    button->setDisabled(false);
    // Rendering leaves the button with nothing to redraw, which the ASSERT confirms, so the dirty
    // area seen after setImage can come only from that call.
    button->render(canvas_);
    ASSERT_FALSE(button->isDirtyIn(button->bounds()));
    button->setImage(pressedIcon, nullptr);
    EXPECT_TRUE(ImageSpec::equals(button->icon(), pressedIcon));
    EXPECT_TRUE(ImageSpec::equals(button->image(), genericFace));
    EXPECT_TRUE(button->isDirtyIn(button->bounds()));
    canvas_.take();
    button->render(canvas_);
    const std::vector<RecordingCanvas::Call> images = canvas_.callsOf("image");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].image, boxOf(pressedIcon, Point{6, 6}));
    delete made;
}

TEST_F(ImageButtonsTest, CreateButtonWithIconsKeepsTheDisabledIcon) {
    const ImageSpec genericFace = face(50);
    const ImageSpec plainIcon = cache_.add(51, NinePatchBuilder(6, 6).build());
    const ImageSpec greyIcon = cache_.add(52, NinePatchBuilder(6, 6).build());
    ImageButton* made = createButtonWithIcons(nullptr, os::String(u"x"), genericFace, nullptr, nullptr,
                                              plainIcon, nullptr, &greyIcon, kFont);
    auto* button = dynamic_cast<OverlayButton*>(made);
    ASSERT_NE(button, nullptr);
    // setImages keeps the face's disabled image and sets all three icons,
    // and has the button drawn again.
    button->render(canvas_);
    ASSERT_FALSE(button->isDirtyIn(button->bounds()));
    // Plain and grey icon change places here, so the check on the icon cannot pass with the old
    // one still set.
    button->setImages(greyIcon, nullptr, &plainIcon);
    EXPECT_TRUE(ImageSpec::equals(button->icon(), greyIcon));
    EXPECT_TRUE(button->isDirtyIn(button->bounds()));
    delete made;

    NinePatchBuilder marked(16, 10);
    marked.contentColumns(2, 12, kRun).contentRows(2, 6, kRun);
    const ImageSpec markedIcon = cache_.add(53, marked.build());
    made = createButtonWithIcons(nullptr, os::String(u"x"), genericFace, nullptr, nullptr, markedIcon,
                                 nullptr, &greyIcon, kFont);
    EXPECT_EQ(dynamic_cast<OverlayButton*>(made), nullptr);
    made->setDisabled(true);
    // The marked icon is the button's own face, so the grey icon becomes its disabled image and is
    // shown as it is, without the greying effect.
    EXPECT_TRUE(ImageSpec::equals(made->imageForState(), greyIcon));
    delete made;
}

// --- IconButton ------------------------------------------------------------------------------

// A counted picture of a fixed size that draws nothing.
class CountedPicture : public graphics::SharedImage {
public:
    Point size() const override { return {10, 6}; }
    // With no drawable to offer, the picture can be recognised on the canvas only by its address.
    graphics::ImageDrawable* drawable() override { return nullptr; }
    std::int32_t drawableQuery(std::int32_t) override { return 0; }
};

// Kept outside the test so that the hook, a lambda without captures, can count in it. The test
// resets it before use.
int repaintRequests = 0;

TEST_F(ImageButtonsTest, AnIconButtonCentresItsIconOnTheBlankFace) {
    // The blank face has no marks, so its border counts and the button becomes 32 x 22.
    cache_.add(graphics::img::kSmBlank.named.id, NinePatchBuilder(30, 20).build());
    IconButton button(nullptr);
    EXPECT_EQ(button.size(), (Size{32, 22}));
    button.setPosition(Point{10, 10});
    // Draws the button once so that it starts clean; the later dirty state is then the work of
    // setIcon.
    button.render(canvas_);
    ASSERT_FALSE(button.isDirty());

    repaintRequests = 0;
    Toolkit::setRepaintRequest([] { ++repaintRequests; });
    // The test holds a reference of its own, so the address can still be compared after the button
    // has been given the picture.
    const os::RefPtr<CountedPicture> picture = os::RefPtr<CountedPicture>::adopt(new CountedPicture);
    button.setIcon(os::RefPtr<graphics::SharedImage>(picture.get()));
    EXPECT_EQ(repaintRequests, 1);
    EXPECT_TRUE(button.isDirty());

    canvas_.take();
    button.paint(canvas_);
    const std::vector<RecordingCanvas::Call> images = canvas_.callsOf("image");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].rect, (Rect{10, 10, 42, 32}));
    EXPECT_EQ(images[1].image, picture.get());
    // Centred in the 32 x 22 face, the 10 x 6 icon is offset by 11 and 8, which from (10, 10) puts
    // its corner at (21, 18).
    EXPECT_EQ(images[1].rect, (Rect{21, 18, 31, 24}));

    // A null icon is allowed and leaves just the face to draw.
    button.setIcon(nullptr);
    canvas_.take();
    button.paint(canvas_);
    EXPECT_EQ(canvas_.callsOf("image").size(), 1u);
}

}  // namespace
}  // namespace ui
