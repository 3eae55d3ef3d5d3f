// List items: their looks by event and state, the toggled byte, the compound
// buttons' grids and the wide button's compact switch.
#include "ui/controls/ImageListItems.h"

#include <gtest/gtest.h>

#include <utility>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Image.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/GridLayout.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using graphics::ImageSpec;
using graphics::Point;
using graphics::Rect;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;
using testing::TestWidget;

constexpr graphics::Color kRun = 0x40000000u;
constexpr std::int32_t kFont = 11;
// The ids differ so that shown() can tell from the id alone which image an item displays.
constexpr std::int32_t kNormal = 71, kPressed = 72, kDisabled = 73, kIcon = 74, kFace = 75, kFaceP = 76;

// Gives each test an image cache, frame services and a skin, reached by the widgets through
// process-wide pointers. cache_ is declared before frames_ because frames_ is built from it, and
// members are destroyed in reverse order.
class ImageListItemsTest : public ::testing::Test {
protected:
    ImageListItemsTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        skin_.skin().setFont(kFont, skin_.skin().getFont(10, 0, 0, 0));
        // Painting a captioned toggle item asks for this font index, so it is registered beside
        // the one the buttons use.
        skin_.skin().setFont(ToggleListItem::kCaptionFont, skin_.skin().getFont(10, 0, 0, 0));
        normal_ = cache_.add(kNormal, panel());
        pressed_ = cache_.add(kPressed, panel());
        disabled_ = cache_.add(kDisabled, panel());
        icon_ = cache_.add(kIcon, NinePatchBuilder(6, 4).build());
        face_ = cache_.add(kFace, panel());
        faceP_ = cache_.add(kFaceP, panel());
    }
    // The body runs before the members are destroyed, so the process-wide pointers are cleared
    // while the cache and the frame services still exist.
    ~ImageListItemsTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // 20 x 12, stretching inside its content area; content margins 3 left and right, 2 top
    // and bottom.
    static os::RefPtr<graphics::Bitmap> panel() {
        NinePatchBuilder b(20, 12);
        // The content run covers columns 3 to 16 of 20 and rows 2 to 9 of 12, which leaves the
        // margins of 3 and 2 that the size checks rely on.
        b.stretchColumns(5, 10).stretchRows(4, 4).contentColumns(3, 14, kRun).contentRows(2, 8, kRun);
        return b.build();
    }

    // Reads the id out of the item's current frame, so it reports the image really set and not the
    // state the item believes it is in.
    static std::int32_t shown(const ImageWidget& item) { return item.frame().scaled.base.id; }

    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
    RecordingCanvas canvas_;
    ImageSpec normal_, pressed_, disabled_, icon_, face_, faceP_;
};

// One event and what it must leave behind: the image id, whether it was taken, and the id of the
// single command posted.
struct EventCase {
    std::int32_t type;
    std::int32_t shownAfter;
    bool handled;
    std::int32_t command;  // 0: none
};

// Every row starts from the disabled image on an enabled item. A row that expects kDisabled
// afterwards therefore proves that the handler did not touch the image, while the others prove
// that it did.
TEST_F(ImageListItemsTest, DataListItemReactsToItsEventsWithItsLooks) {
    const EventCase cases[] = {
        {UIEvent::kPress, kPressed, true, 0},
        {UIEvent::kRelease, kNormal, true, 0},
        {UIEvent::kClick, kDisabled, true, DataListItem::kClickCommand},  // the look stays
        {UIEvent::kFocusIn, kPressed, false, UIEvent::kFocusEnteredCommand},
        {UIEvent::kFocusOut, kNormal, false, 0},
        {UIEvent::kLongTap, kDisabled, false, 0},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh item for each row keeps the look and state of one event out of the next.
        DataListItem item(nullptr, &normal_, &pressed_, &disabled_);
        EXPECT_EQ(shown(item), kNormal);
        // A look none of the reactions shows, to see which leave the image alone.
        item.setImage(disabled_);
        UIEvent event(c.type);
        item.handleEvent(event);
        EXPECT_EQ(shown(item), c.shownAfter);
        EXPECT_EQ(event.handled != 0, c.handled);
        // The target is checked just for events that are taken, because the focus handlers here do
        // not claim it.
        if (c.handled) {
            EXPECT_EQ(event.target, &item);
        }
        if (c.command == 0) {
            EXPECT_EQ(event.commands.size(), 0u);
        } else {
            // An assertion that stops the test, since the next lines index the first command.
            ASSERT_EQ(event.commands.size(), 1u);
            EXPECT_EQ(event.commands[0]->id, c.command);
            // Holds for the focus command as well as the click: both name the item as their
            // sender.
            EXPECT_EQ(event.commands[0]->value, reinterpret_cast<std::intptr_t>(&item));
        }
    }
}

// The previous test sends events with no target set and the item takes them. Here the target is
// another widget, and the image, the handled mark, the commands and the target must all come
// through unchanged.
TEST_F(ImageListItemsTest, EventsAimedAtAnotherWidgetAreIgnored) {
    TestWidget other(nullptr, "other");
    DataListItem item(nullptr, &normal_, &pressed_, &disabled_);
    for (const std::int32_t type : {UIEvent::kPress, UIEvent::kClick, UIEvent::kFocusIn}) {
        UIEvent event(type);
        event.target = &other;
        item.handleEvent(event);
        EXPECT_EQ(shown(item), kNormal);
        EXPECT_EQ(event.handled, 0);
        EXPECT_EQ(event.commands.size(), 0u);
        EXPECT_EQ(event.target, &other);
    }
    // Aimed at the item itself it reacts.
    UIEvent press(UIEvent::kPress);
    // The counterpart to the loop: the same item and a press, with just the target changed, so the
    // target is what decides.
    press.target = &item;
    item.handleEvent(press);
    EXPECT_EQ(shown(item), kPressed);
}

TEST_F(ImageListItemsTest, ActiveAndDisabledStatesChooseTheLook) {
    DataListItem item(nullptr, &normal_, &pressed_, &disabled_);
    item.setActive(true);
    EXPECT_EQ(shown(item), kPressed);
    EXPECT_TRUE(item.isActive());
    item.setActive(false);
    EXPECT_EQ(shown(item), kNormal);

    item.setDisabled(true);
    EXPECT_TRUE(item.isDisabled());
    EXPECT_EQ(shown(item), kDisabled);
    // Activating a disabled item changes its recorded state but not its image.
    item.setActive(true);
    EXPECT_EQ(shown(item), kDisabled);
    EXPECT_TRUE(item.isActive());
    item.setDisabled(false);
    EXPECT_FALSE(item.isDisabled());
    // The item was activated while disabled, yet enabling shows the normal look, because
    // setDisabled() chooses by its argument alone.
    EXPECT_EQ(shown(item), kNormal);
}

// The constructor replaces null pressed and disabled pointers with the normal one, so the handlers
// can dereference them without a check.
TEST_F(ImageListItemsTest, MissingLooksShowTheNormalImage) {
    DataListItem item(nullptr, &normal_, nullptr, nullptr);
    UIEvent press(UIEvent::kPress);
    item.handleEvent(press);
    EXPECT_EQ(shown(item), kNormal);
    item.setDisabled(true);
    EXPECT_EQ(shown(item), kNormal);
}

TEST_F(ImageListItemsTest, ToggleItemStaysToggledAndPostsEachTap) {
    ToggleListItem item(nullptr, &normal_, &pressed_);
    EXPECT_FALSE(item.isToggled());
    // Compares addresses, not contents: the disabled look is the very descriptor passed as the
    // normal one.
    EXPECT_EQ(&item.disabledImage(), &normal_);
    // The second tap matters: it must neither switch the item off nor stay silent.
    for (int tap = 0; tap < 2; ++tap) {
        UIEvent click(UIEvent::kClick);
        item.handleEvent(click);
        EXPECT_TRUE(item.isToggled());
        EXPECT_EQ(shown(item), kPressed);
        EXPECT_EQ(click.handled, 1);
        EXPECT_EQ(click.target, &item);
        // Exactly one command shows that the inherited click command is not posted beside the
        // toggled one.
        ASSERT_EQ(click.commands.size(), 1u);
        EXPECT_EQ(click.commands[0]->id, ToggleListItem::kToggledCommand);
    }

    // Press and release are taken without changing the look.
    for (const std::int32_t type : {UIEvent::kRelease, UIEvent::kPress}) {
        UIEvent event(type);
        item.handleEvent(event);
        EXPECT_EQ(event.handled, 1);
        EXPECT_EQ(event.target, &item);
        EXPECT_EQ(shown(item), kPressed);
    }

    // Focus out shows the toggled state's look again, whatever was shown.
    item.setImage(normal_);
    // The normal image was put on by hand while the toggled byte is still 1, so the pressed look
    // can come back only from the byte.
    UIEvent out(UIEvent::kFocusOut);
    item.handleEvent(out);
    EXPECT_EQ(shown(item), kPressed);

    item.setToggled(false);
    EXPECT_FALSE(item.isToggled());
    EXPECT_EQ(shown(item), kNormal);
    // The reverse case: the byte is 0 and the pressed image is on, as it would be after focus came
    // in.
    item.setImage(pressed_);
    UIEvent outAgain(UIEvent::kFocusOut);
    item.handleEvent(outAgain);
    EXPECT_EQ(shown(item), kNormal);
}

// Works by counting canvas calls. An item without icon or caption gives the number its image
// needs, and an icon must add exactly one call to it.
TEST_F(ImageListItemsTest, CaptionedToggleItemDrawsIconAndCaptionOverItsImage) {
    ToggleListItem plain(nullptr, &normal_, &pressed_, nullptr, os::String());
    plain.setSize(Size{60, 30});
    // Drops whatever was recorded so far, so that the count below belongs to this paint alone.
    canvas_.take();
    plain.paint(canvas_);
    const std::size_t frameCalls = canvas_.take().size();
    // A baseline of zero would mean that the image was not painted and the later comparisons prove
    // little.
    ASSERT_GT(frameCalls, 0u);

    ToggleListItem withIcon(nullptr, &normal_, &pressed_, &icon_, os::String());
    withIcon.setSize(Size{60, 30});
    // A position away from the origin shows that the icon follows the item: 5 + 60 and 7 + 30 give
    // the 65 and 37 of the expected rectangle.
    withIcon.setPosition(Point{5, 7});
    withIcon.paint(canvas_);
    const auto images = canvas_.take();
    ASSERT_EQ(images.size(), frameCalls + 1);
    // A picture of one state takes the icon in the content area of state 0.
    ASSERT_EQ(withIcon.picture().stateCount, 1);
    Rect expected{5, 7, 65, 37};
    // contentRect() narrows the rectangle in place, from the item's bounds to the area where the
    // icon belongs.
    ASSERT_TRUE(Frame::contentRect(cache_, expected, withIcon.picture(), icon_, 0));
    // The icon is painted after the image, so it is the last call recorded.
    EXPECT_EQ(images.back().rect, expected);

    // With two states the icon goes into the content area of state 1.
    NinePatchBuilder twoStates(20, 12);
    // Two separate content runs, rows 1 to 3 and rows 6 to 9, give the picture its second state.
    twoStates.stretchColumns(5, 10)
        .contentColumns(3, 14, kRun)
        .contentRows(1, 3, kRun)
        .contentRows(6, 4, kRun);
    // The id becomes 171, clear of the ids 71 to 76 that the fixture has registered.
    const ImageSpec twoStateImage = cache_.add(kNormal + 100, twoStates.build());
    ToggleListItem stated(nullptr, &twoStateImage, &pressed_, &icon_, os::String());
    stated.setSize(Size{60, 30});
    stated.paint(canvas_);
    ASSERT_GT(stated.picture().stateCount, 1);
    Rect second{0, 0, 60, 30};
    ASSERT_TRUE(Frame::contentRect(cache_, second, stated.picture(), icon_, 1));
    Rect first{0, 0, 60, 30};
    ASSERT_TRUE(Frame::contentRect(cache_, first, stated.picture(), icon_, 0));
    // If both states had the same content area, the check below would pass whichever state paint()
    // chose.
    ASSERT_NE(first, second);
    EXPECT_EQ(canvas_.take().back().rect, second);

    ToggleListItem captioned(nullptr, &normal_, &pressed_, nullptr, os::String(u"Label"));
    captioned.setSize(Size{60, 30});
    captioned.paint(canvas_);
    // The caption goes through the skin font, which the recording canvas does not see;
    // it draws no icon.
    EXPECT_EQ(canvas_.take().size(), frameCalls);
    EXPECT_EQ(captioned.caption(), os::String(u"Label"));
}

TEST_F(ImageListItemsTest, CompoundButtonHoldsItsButtonInAFillingGrid) {
    CompoundButton item(nullptr, os::String(u"Go"), &normal_, &pressed_, face_, &faceP_, kFont);
    GridLayout* grid = item.grid();
    ASSERT_EQ(item.childCount(), 1u);
    EXPECT_EQ(item.childAt(0), grid);
    EXPECT_EQ(grid->getFlags(), Widget::kFillWidth);
    // Column 0 stays empty in this item; the wide item puts its left filler there.
    EXPECT_EQ(grid->widgetAt(0, 0), nullptr);
    EXPECT_EQ(grid->widgetAt(1, 0), item.button());
    ASSERT_NE(grid->widgetAt(2, 0), nullptr);
    EXPECT_EQ(grid->widgetAt(2, 0)->getFlags(), Widget::kFillWidth);
    EXPECT_EQ(item.button()->text(), os::String(u"Go"));
    EXPECT_EQ(item.button()->fontIndex(), kFont);
    EXPECT_EQ(&item.disabledImage(), &normal_);

    item.setDisabled(true);
    EXPECT_TRUE(item.button()->isDisabled());
    // The item image was also passed as the disabled look, so disabling shows in the inner
    // button's state and not in the item's image.
    EXPECT_EQ(shown(item), kNormal);
    item.setDisabled(false);
    EXPECT_FALSE(item.button()->isDisabled());

    // The item is the grid grown by its image's margins.
    EXPECT_GE(item.width(), grid->width() + 6);
    // The 6 and the 4 are the margins of panel(): 3 + 3 across and 2 + 2 down.
    EXPECT_GE(item.height(), grid->height() + 4);
}

TEST_F(ImageListItemsTest, TapOnTheInnerButtonIsTheItemsClick) {
    // The owner compares the command's widget with the item it made: a click
    // that names the inner button would be lost.
    CompoundButton compound(nullptr, os::String(u"Go"), &normal_, &pressed_, face_, &faceP_, kFont);
    WideCompoundButton wide(nullptr, os::String(u"Go"), &normal_, &pressed_, face_, &faceP_, kFont);
    const std::pair<Widget*, Widget*> items[] = {{&compound, compound.button()}, {&wide, wide.button()}};
    for (const auto& [item, button] : items) {
        const Rect face = button->bounds();
        // An empty face would have no middle to tap, and the click could miss the button.
        ASSERT_GT(face.width(), 0);
        // Aims at the middle of the button: a face from 10 to 30 is tapped at 20.
        UIEvent click(UIEvent::kClick, Point{(face.x0 + face.x1) / 2, (face.y0 + face.y1) / 2});
        Widget::offerEvent(item, click);
        EXPECT_EQ(click.handled, 1);
        // One command, not two: the item must rename the button's click and not post its own
        // beside it.
        ASSERT_EQ(click.commands.size(), 1u);
        EXPECT_EQ(click.commands[0]->id, CompoundButton::kClickCommand);
        EXPECT_EQ(click.commands[0]->value, reinterpret_cast<std::intptr_t>(item));
    }
    // Commands of other senders keep their sender.
    TestWidget other(nullptr, "other");
    UIEvent focus(UIEvent::kFocusIn);
    focus.target = &other;
    // Carries the same click id but another sender, and it is already queued when handleEvent()
    // starts. It therefore lies outside the range that is rewritten and would fail the sender
    // comparison too.
    focus.postCommand(new Command(CompoundButton::kClickCommand, &other));
    compound.handleEvent(focus);
    ASSERT_EQ(focus.commands.size(), 1u);
    EXPECT_EQ(focus.commands[0]->value, reinterpret_cast<std::intptr_t>(&other));
}

TEST_F(ImageListItemsTest, WideCompoundButtonMeasuresItsButtonWithTheItemMargins) {
    WideCompoundButton item(nullptr, os::String(u"A caption"), &normal_, &pressed_, face_, &faceP_, kFont);
    GridLayout* grid = item.grid();
    EXPECT_EQ(grid->widgetAt(0, 0), item.leftFiller());
    EXPECT_EQ(grid->widgetAt(1, 0), item.button());
    EXPECT_EQ(grid->widgetAt(2, 0), item.rightFiller());
    EXPECT_FALSE(item.isCompact());

    for (const bool fit : {false, true}) {
        // Asks the button with the same arguments that measure() passes on, so just the margins
        // can make the difference.
        const Size button = item.button()->invoke(fit, 40);
        const Size measured = item.measure(fit, 40);
        EXPECT_EQ(measured.width, button.width + item.picture().left + item.picture().right);
        EXPECT_EQ(measured.height, button.height + item.picture().top + item.picture().bottom);
    }
}

TEST_F(ImageListItemsTest, WideCompoundButtonTurnsCompactPastThreeEighthsOfTheWidth) {
    WideCompoundButton item(nullptr, os::String(u"A caption"), &normal_, &pressed_, face_, &faceP_, kFont);
    // Taken with the arguments fitWidth() uses, so the limit computed below is the one the item
    // applies.
    const std::int32_t natural = item.measure(false, 0).width;
    ASSERT_GT(natural, 0);

    // The smallest W with (3W/4)/2 >= natural keeps the wide look; anything below is compact.
    std::int32_t roomy = 0;
    while ((roomy * 3 / 4) / 2 < natural) ++roomy;
    // For a natural width of 40, roomy is 107: 321 / 4 is 80 and half of that is 40, which is not
    // exceeded. At 106 the limit is 39 and the item turns compact. After the first row each one
    // switches the state, so both directions are covered.
    struct Case {
        std::int32_t available;
        bool compact;
    } const cases[] = {{roomy, false}, {roomy - 1, true}, {roomy + 50, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        item.fitWidth(c.available);
        EXPECT_EQ(item.isCompact(), c.compact);
        const std::int32_t fillers = c.compact ? 0 : Widget::kFillWidth;
        EXPECT_EQ(item.leftFiller()->getFlags(), fillers);
        EXPECT_EQ(item.rightFiller()->getFlags(), fillers);
        EXPECT_EQ(item.button()->getFlags(), c.compact ? Widget::kFillWidth : 0);
    }

    // The same result again touches no flags.
    item.fitWidth(roomy - 1);
    // The last row above left the item compact, so the call just made had nothing to change.
    ASSERT_TRUE(item.isCompact());
    // Marks the widgets with flags that setCompact() does not assign; they survive only if it
    // returns before touching them.
    item.leftFiller()->setFlags(Widget::kAlignLeft);
    item.button()->setFlags(Widget::kAlignTop);
    item.fitWidth(roomy - 1);
    item.setCompact(true);
    EXPECT_EQ(item.leftFiller()->getFlags(), Widget::kAlignLeft);
    EXPECT_EQ(item.button()->getFlags(), Widget::kAlignTop);
}

TEST_F(ImageListItemsTest, ItemsTakeTheFocusOnlyWhileEnabledAndShown) {
    TestWidget root(nullptr, "root");
    // Created with root as parent and not deleted here, since a parent owns its children.
    auto* first = new DataListItem(&root, &normal_, &pressed_, &disabled_);
    auto* second = new ToggleListItem(&root, &normal_, &pressed_, &icon_, os::String(u"T"));
    EXPECT_TRUE(root.setFocus(first));
    // Focus moves on from the first item to its sibling, which inherits the same focus rule.
    EXPECT_EQ(root.focusNext(&root), second);
    second->setDisabled(true);
    // Being disabled is enough to refuse the focus, though the item is still shown.
    EXPECT_FALSE(root.setFocus(second));
    first->setHidden(true);
    // The opposite case: this item is hidden but still enabled.
    EXPECT_FALSE(root.canFocus(first));
}

TEST_F(ImageListItemsTest, ItemsLiveInAWidgetTree) {
    TestWidget root(nullptr, "root");
    auto* item = new WideCompoundButton(&root, os::String(u"Go"), &normal_, &pressed_, face_, &faceP_, kFont);
    auto* toggle = new ToggleListItem(&root, &normal_, &pressed_, &icon_, os::String(u"T"));
    EXPECT_EQ(item->parent(), &root);
    EXPECT_EQ(toggle->parent(), &root);
    root.setSize(Size{200, 100});
    root.render(canvas_);
    // Checks only that rendering from the root reaches the canvas; positions and looks are covered
    // by the tests above.
    EXPECT_FALSE(canvas_.calls().empty());
}

}  // namespace
}  // namespace ui
