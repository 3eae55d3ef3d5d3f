// Radio groups and option lists: option kinds and looks, selection by taps,
// by the knob and by activation, the commands they post, and the option
// list's two modes, over marker-bordered test pictures.
#include "ui/controls/OptionList.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/RadioGroup.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/GridLayout.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;

// Passed as the colour of the content marks in the pictures below.
constexpr graphics::Color kRun = 0x40000000u;

// The option frames (60 x 20 with a 10-pixel left margin: the knob's column)
// and a 6 x 6 knob.  joined frames have no top or bottom margin, so the knob
// can be dragged across them.
class Pictures {
public:
    // Installs the global services and fills the cache and skin. A test makes this object before
    // its widgets, so the widgets are destroyed first and never outlive their pictures.
    explicit Pictures(bool joined = true) : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // With this value the option list's grid spacing of 4 units comes to 8 pixels.
        skin_.skin().setLogPixel(2);
        skin_.skin().setFont(RadioItem::kFont, &font_);
        skin_.skin().setFont(OptionList::kCaptionFont, &font_);
        for (const graphics::ImageSpec* named :
             {&img::kDsRadioFirst, &img::kDsRadioMiddle, &img::kDsRadioLast, &img::kDsRadioFirstP,
              &img::kDsRadioMiddleP, &img::kDsRadioLastP, &img::kDsRadioFirstActive,
              &img::kDsRadioMiddleActive, &img::kDsRadioLastActive, &img::kDsRadioFirstActiveP,
              &img::kDsRadioMiddleActiveP, &img::kDsRadioLastActiveP}) {
            NinePatchBuilder b(60, 20);
            // The content run starts at 10 and is 50 long, so it reaches the right edge at 60: the
            // whole horizontal margin lies on the left, where the knob goes.
            b.stretchColumns(30, 4).stretchRows(8, 4).contentColumns(10, 50, kRun);
            if (joined)
                b.contentRows(0, 20, kRun);
            else
                b.contentRows(3, 14, kRun);
            // Joined frames have content over all 20 rows. Separate ones have it from 3 to 17,
            // which leaves 3 pixels above and 3 below, and these margins are what stops the knob
            // from being dragged.
            cache_.add(named->named.id, b.build());
        }
        // Built from 4 x 4 here, while the group reports the knob as 6 x 6; the position tests
        // count with 6.
        cache_.add(img::kDsRadioHandle.named.id, NinePatchBuilder(4, 4).build());
        cache_.add(img::kDsRadioHandleP.named.id, NinePatchBuilder(4, 4).build());
        // The content runs leave 4 pixels on every side: 4 to 36 of the 40 columns and 4 to 16 of
        // the 20 rows.
        for (const graphics::ImageSpec* named : {&img::kNpGroupBoxAltBody, &img::kNpGroupBoxAltHeader})
            cache_.add(named->named.id, NinePatchBuilder(40, 20)
                                            .stretchColumns(10, 4)
                                            .stretchRows(8, 4)
                                            .contentColumns(4, 32, kRun)
                                            .contentRows(4, 12, kRun)
                                            .build());
        // Here the wide margin is on the right: content covers columns 2 to 16 of 40, leaving 24
        // after it, and rows 2 to 14 of 16.
        for (const graphics::ImageSpec* named :
             {&img::kDsCheckboxOff, &img::kDsCheckboxOffP, &img::kDsCheckboxOn, &img::kDsCheckboxOnP})
            cache_.add(named->named.id, NinePatchBuilder(40, 16)
                                            .stretchColumns(4, 8)
                                            .contentColumns(2, 14, kRun)
                                            .stretchRows(6, 4)
                                            .contentRows(2, 12, kRun)
                                            .build());
    }
    // Resets the globals while the cache and frames they point to are still alive.
    ~Pictures() {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // The skin is given this font's address, so the font is declared first and destroyed after the
    // skin. The same order holds for cache_ and the frames_ built on it.
    graphics::testing::FakeFont font_;
    graphics::testing::ScopedSkin skin_;

private:
    FixtureImageCache cache_;
    WidgetFrames frames_;
};

// A group of n options laid out at (10, 20), 200 wide.
void buildGroup(RadioGroup& group, std::int32_t n) {
    // There are four names, so n may be at most 4.
    const char16_t* names[] = {u"Fastest", u"Shortest", u"Economical", u"Easy"};
    for (std::int32_t i = 0; i < n; ++i) group.addItem(names[i]);
    group.setPosition(Point{10, 20});
    group.setSize(Size{200, 0});
    // This layout also selects the first option, so a group of at least one option comes back with
    // currentIndex 0.
    group.layout();
}

// Middle of option i, inside the knob's column.
Point knobColumnAt(const RadioGroup& group, std::int32_t i) {
    // Needs a group that has been laid out, since the knob and the items have no useful position
    // before that.
    const RadioItem* item = group.itemAt(static_cast<std::uint32_t>(i));
    return Point{group.knobX() + group.knobWidth() / 2, item->y() + item->height() / 2};
}

// The defaulted comparison lets whole vectors of commands be checked with one EXPECT_EQ.
struct Posted {
    std::int32_t id;
    std::intptr_t value;
    friend bool operator==(const Posted&, const Posted&) = default;
};

std::vector<Posted> commandsOf(const UIEvent& event) {
    std::vector<Posted> out;
    for (std::uint32_t i = 0; i < event.commands.size(); ++i)
        out.push_back({event.commands[i]->id, event.commands[i]->value});
    return out;
}

// A radio group's command carries the chosen option's widget address as its value, so the tests
// compare addresses as integers.
std::intptr_t valueOf(const Widget* w) { return reinterpret_cast<std::intptr_t>(w); }

// A tap as the dialog delivers it: a press, and when it was handled the
// release and the click at the same place, aimed at the group.  Returns the
// click's commands.
std::vector<Posted> tap(RadioGroup& group, Point at) {
    // Copies the helper's result into this file's own Posted type, which has the comparison the
    // tests use.
    const testing::Posted posted = testing::tapTaken(&group, at);
    std::vector<Posted> out;
    for (std::size_t i = 0; i < posted.size(); ++i) out.push_back({posted[i].id, posted[i].value});
    return out;
}

// --- RadioGroup ----------------------------------------------------------------------------

TEST(RadioGroupTest, OptionsTakeTheirPositionKindsAndTheFirstIsSelectedAtLayout) {
    Pictures pictures;
    RadioGroup group(nullptr);
    group.addItem(u"A");
    // A lone option counts as the first. The second becomes the last, and each further one turns
    // the previous last into a middle, so four options end as 0, 1, 1, 2.
    EXPECT_EQ(group.itemAt(0)->kind(), RadioItem::kFirst);
    group.addItem(u"B");
    EXPECT_EQ(group.itemAt(1)->kind(), RadioItem::kLast);
    group.addItem(u"C");
    group.addItem(u"D");
    EXPECT_EQ((std::vector<std::int32_t>{group.itemAt(0)->kind(), group.itemAt(1)->kind(),
                                         group.itemAt(2)->kind(), group.itemAt(3)->kind()}),
              (std::vector<std::int32_t>{0, 1, 1, 2}));
    // Adding options selects nothing; the choice of the first one waits for the layout below.
    EXPECT_EQ(group.currentIndex(), -1);

    group.setPosition(Point{10, 20});
    group.setSize(Size{200, 0});
    group.layout();
    ASSERT_EQ(group.currentIndex(), 0);
    EXPECT_TRUE(group.itemAt(0)->isSelected());
    // Options stack in one column; the knob sits in the middle of the first.
    for (std::uint32_t i = 1; i < 4; ++i) EXPECT_GE(group.itemAt(i)->y(), group.itemAt(i - 1)->y() + 1);
    EXPECT_EQ(group.knobWidth(), 6);
    EXPECT_EQ(group.knobHeight(), 6);
    // The 10 is the left margin of the option picture. The options share one column, so the last
    // one serves as well as the first.
    EXPECT_EQ(group.knobX(), group.itemAt(3)->x() + 10);
    const RadioItem* first = group.itemAt(0);
    // The knob is centred by halving the height left over once its own 6 pixels are taken off.
    EXPECT_EQ(group.knobY(), first->y() + (first->height() - 6) / 2);
}

// No pictures are needed, because imageFor only picks a spec. The selected state chooses the
// Active images and the focused-active state the ones ending in P, independently of each other.
TEST(RadioGroupTest, TheOptionImageFollowsKindFocusAndSelection) {
    struct Case {
        std::int32_t kind;
        bool focusedActive, selected;
        const graphics::ImageSpec* image;
    };
    const Case cases[] = {
        {0, false, false, &img::kDsRadioFirst},     {2, false, false, &img::kDsRadioLast},
        {1, true, false, &img::kDsRadioMiddleP},    {0, false, true, &img::kDsRadioFirstActive},
        {2, true, true, &img::kDsRadioLastActiveP}, {1, false, true, &img::kDsRadioMiddleActive},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(
            graphics::ImageSpec::equals(RadioItem::imageFor(c.kind, c.focusedActive, c.selected), *c.image))
            << c.kind << " " << c.focusedActive << " " << c.selected;
    }
}

TEST(RadioGroupTest, SelectPostsTheChoiceOnlyForAChangeMadeWithAnEvent) {
    Pictures pictures;
    RadioGroup group(nullptr);
    buildGroup(group, 3);

    UIEvent event(UIEvent::kClick);
    group.select(2, &event);
    // The single command has id 9 and names the newly selected option by its widget.
    EXPECT_EQ(commandsOf(event), (std::vector<Posted>{{9, valueOf(group.itemAt(2))}}));
    EXPECT_TRUE(event.handled);
    EXPECT_FALSE(group.itemAt(0)->isSelected());
    EXPECT_TRUE(group.itemAt(2)->isSelected());
    const RadioItem* last = group.itemAt(2);
    EXPECT_EQ(group.knobY(), last->y() + (last->height() - group.knobHeight()) / 2);

    UIEvent again(UIEvent::kClick);
    // Option 2 is already current, so the call changes nothing: no command is posted and the event
    // stays unhandled.
    group.select(2, &again);
    EXPECT_TRUE(commandsOf(again).empty());
    EXPECT_FALSE(again.handled);

    group.select(1, nullptr);
    EXPECT_EQ(group.currentIndex(), 1);
    // Indexes outside the three options are ignored and the selection stays at 1.
    group.select(7, nullptr);
    group.select(-1, nullptr);
    EXPECT_EQ(group.currentIndex(), 1);
}

TEST(RadioGroupTest, ATwoOptionGroupFlipsOnEveryTap) {
    Pictures pictures;
    RadioGroup group(nullptr);
    buildGroup(group, 2);
    // The tap lands on the selected option itself: still the other one is chosen.
    std::vector<std::int32_t> seen;
    // The group starts at option 0 and each tap is aimed at the current option. With just two
    // options that still moves to the other one, which gives 1, 0, 1.
    for (int i = 0; i < 3; ++i) {
        const std::vector<Posted> posted = tap(group, knobColumnAt(group, group.currentIndex()));
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].id, 9);
        seen.push_back(group.currentIndex());
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 0, 1}));
}

TEST(RadioGroupTest, ATapSelectsTheOptionUnderItAndATapBesideTheKnobColumnIsNotTaken) {
    Pictures pictures;
    RadioGroup group(nullptr);
    buildGroup(group, 3);
    EXPECT_EQ(tap(group, knobColumnAt(group, 2)), (std::vector<Posted>{{9, valueOf(group.itemAt(2))}}));
    EXPECT_EQ(group.currentIndex(), 2);
    // The selected option again: nothing changes, nothing is posted.
    EXPECT_TRUE(tap(group, knobColumnAt(group, 2)).empty());
    EXPECT_EQ(group.currentIndex(), 2);

    // The point lies 20 pixels to the right of the knob's edge but at the height of option 1, so
    // only its horizontal position keeps the press from being taken.
    UIEvent press(UIEvent::kPress, Point{group.knobX() + group.knobWidth() + 20, knobColumnAt(group, 1).y});
    Widget::offerEvent(&group, press);
    EXPECT_FALSE(press.handled);
    EXPECT_FALSE(group.isTracking());
}

TEST(RadioGroupTest, ADraggedKnobSelectsWhereItIsReleasedAndTheClickAfterItDoesNothing) {
    Pictures pictures;
    RadioGroup group(nullptr);
    buildGroup(group, 3);
    ASSERT_TRUE(group.itemAt(0)->isDraggable());
    // One pixel inside the knob's top-left corner, so the press takes hold of the knob itself.
    const Point start{group.knobX() + 1, group.knobY() + 1};

    UIEvent press(UIEvent::kPress, start);
    Widget::offerEvent(&group, press);
    ASSERT_TRUE(press.handled);
    EXPECT_TRUE(group.isDragging());

    UIEvent drag(UIEvent::kDrag, start);
    // The target is set by hand because these events are offered directly; the press alone does
    // not fill it in for the events that follow.
    drag.target = &group;
    // The drag keeps its starting point and carries the pointer's present place separately in
    // current.
    drag.current = knobColumnAt(group, 1);
    Widget::offerEvent(&group, drag);
    EXPECT_TRUE(drag.handled);
    // While dragged, the knob is centred on the pointer: its top is the pointer's y less half of
    // 6, so 3 above it.
    EXPECT_EQ(group.knobY(), knobColumnAt(group, 1).y - group.knobHeight() / 2);

    // Released far below the options: the point is clamped onto the last one.
    const Point below{group.knobX() + 2, group.y() + group.height() + 500};
    UIEvent release(UIEvent::kRelease, below);
    release.target = &group;
    Widget::offerEvent(&group, release);
    EXPECT_EQ(commandsOf(release), (std::vector<Posted>{{9, valueOf(group.itemAt(2))}}));
    // The choice is made on release, not during the drag: the knob passed option 1, yet the one
    // command names option 2.
    EXPECT_EQ(group.currentIndex(), 2);
    EXPECT_FALSE(group.isDragging());

    // A click follows the release at the same point. The drag has already made the choice, so the
    // click must neither post it again nor change it.
    UIEvent click(UIEvent::kClick, below);
    click.target = &group;
    Widget::offerEvent(&group, click);
    EXPECT_TRUE(commandsOf(click).empty());
    EXPECT_EQ(group.currentIndex(), 2);
}

TEST(RadioGroupTest, TheKnobOfSeparateFramesCannotBeDragged) {
    Pictures pictures(false);
    RadioGroup group(nullptr);
    buildGroup(group, 3);
    EXPECT_FALSE(group.itemAt(0)->isDraggable());
    UIEvent press(UIEvent::kPress, Point{group.knobX() + 1, group.knobY() + 1});
    Widget::offerEvent(&group, press);
    // The press on the knob is still taken; it just does not start a drag.
    EXPECT_TRUE(press.handled);
    EXPECT_FALSE(group.isDragging());
    // The knob stays within its places at the first and last option.
    group.setKnobY(-1000);
    EXPECT_EQ(group.knobY(), group.knobPosition(0));
    group.setKnobY(1000);
    EXPECT_EQ(group.knobY(), group.knobPosition(2));
}

TEST(RadioGroupTest, ActivatingAnOptionSelectsItAndAlwaysPostsTheChoice) {
    Pictures pictures;
    RadioGroup group(nullptr);
    buildGroup(group, 3);
    // The same option is activated twice. The second time it is already selected and the command
    // is posted all the same, which is where activation differs from a tap or a select call.
    for (std::int32_t i : {1, 1}) {
        UIEvent activate(UIEvent::kActivate);
        // The event is aimed at the option widget but offered to the group, which handles it.
        activate.target = group.itemAt(static_cast<std::uint32_t>(i));
        Widget::offerEvent(&group, activate);
        EXPECT_TRUE(activate.handled);
        EXPECT_EQ(commandsOf(activate), (std::vector<Posted>{{9, valueOf(group.itemAt(1))}}));
        EXPECT_EQ(group.currentIndex(), 1);
    }
}

TEST(RadioGroupTest, TheKnobIsDrawnOverTheOptions) {
    Pictures pictures;
    RadioGroup group(nullptr);
    buildGroup(group, 2);
    testing::RecordingCanvas canvas;
    group.draw(canvas);
    ASSERT_FALSE(canvas.calls().empty());
    // The knob has to be the last thing drawn, or an option's frame would cover it.
    const testing::RecordingCanvas::Call& last = canvas.calls().back();
    EXPECT_EQ(last.op, "image");
    EXPECT_EQ(last.rect.x0, group.knobX());
    EXPECT_EQ(last.rect.y0, group.knobY());
    EXPECT_EQ(last.extra, 255u);
}

TEST(RadioGroupTest, SelectingNoneHidesTheKnobAndSurvivesALayoutUntilTheNextSelection) {
    Pictures pictures;
    RadioGroup group(nullptr);
    buildGroup(group, 3);
    group.select(1, nullptr);
    group.selectNone();
    EXPECT_EQ(group.currentIndex(), -1);
    EXPECT_FALSE(group.itemAt(1)->isSelected());
    // The first layout had chosen option 0 because nothing was selected yet. After selectNone the
    // empty selection is deliberate, so this layout must leave it alone.
    group.layout();
    EXPECT_EQ(group.currentIndex(), -1) << "a layout does not pick the first option";
    testing::RecordingCanvas canvas;
    group.draw(canvas);
    // The knob is recognised by an image call whose left edge is at knobX; the options' own frames
    // start further left.
    for (const testing::RecordingCanvas::Call& call : canvas.calls())
        EXPECT_FALSE(call.op == "image" && call.rect.x0 == group.knobX()) << "no knob";

    // Goes through select and selectNone twice more to show that an emptied group can be used
    // again, and that option 0 is cleared like any other.
    group.select(2, nullptr);
    EXPECT_TRUE(group.itemAt(2)->isSelected());
    group.selectNone();
    group.select(0, nullptr);
    group.selectNone();
    EXPECT_FALSE(group.itemAt(0)->isSelected());
}

// --- OptionList ----------------------------------------------------------------------------

TEST(OptionListTest, IndependentOptionsGoIntoTheirColumnsWithTheirValues) {
    Pictures pictures;
    OptionList list(nullptr, u"Avoid", false, true);
    list.addOption(u"Motorways", 10, 0);
    list.addOption(u"Tolls", 20, 0);
    list.addOption(u"Ferries", 30, 1);
    // Column 5 counts as column 1, so this option goes below Ferries in grid column 2.
    list.addOption(u"Unpaved", 40, 5);
    list.addColumnDivider();

    ASSERT_EQ(list.optionCount(), 4u);
    GridLayout* grid = list.grid();
    ASSERT_NE(grid, nullptr);
    // Four units of spacing at the fixture's 2 pixels per unit.
    EXPECT_EQ(grid->columnSpacing(), 8);
    EXPECT_EQ(grid->widgetAt(0, 0), list.optionAt(0));
    EXPECT_EQ(grid->widgetAt(0, 1), list.optionAt(1));
    EXPECT_EQ(grid->widgetAt(2, 0), list.optionAt(2));
    EXPECT_EQ(grid->widgetAt(2, 1), list.optionAt(3));
    GridCell* divider = grid->cellAt(1, 0);
    ASSERT_NE(divider, nullptr);
    // Both columns hold two options, so the divider in grid column 1 covers two rows.
    EXPECT_EQ(divider->rowSpan, 2u);
    EXPECT_EQ(divider->widget->getFlags(), Widget::kFillHeight);
    // Values are read by option index, which follows the order of adding and not the place in the
    // grid.
    EXPECT_EQ((std::vector<std::int32_t>{list.valueAt(0), list.valueAt(1), list.valueAt(2), list.valueAt(3)}),
              (std::vector<std::int32_t>{10, 20, 30, 40}));
    EXPECT_EQ(list.indexOf(list.optionAt(2)), 2);
    // The list is a widget but not one of its own options, so it is not found.
    EXPECT_EQ(list.indexOf(&list), -1);
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST(OptionListTest, SelectingNoneClearsEveryCheckOrTheGroupsOption) {
    Pictures pictures;
    OptionList independent(nullptr, u"Avoid", false, false);
    independent.addOption(u"Motorways", 10, 0);
    independent.addOption(u"Tolls", 20, 0);
    // Both boxes can be checked together in this mode, so selectNone has two to clear.
    independent.setChecked(0, true);
    independent.setChecked(1, true);
    independent.selectNone();
    EXPECT_FALSE(independent.isChecked(0));
    EXPECT_FALSE(independent.isChecked(1));

    OptionList grouped(nullptr, u"Route", true, false);
    grouped.addOption(u"Fastest", 0, 0);
    grouped.addOption(u"Shortest", 1, 0);
    grouped.setChecked(1, true);
    grouped.selectNone();
    EXPECT_EQ(grouped.currentIndex(), -1);
    EXPECT_FALSE(grouped.isChecked(1));
}

TEST(OptionListTest, ADividerNeedsOptionsInTheSecondColumn) {
    Pictures pictures;
    OptionList list(nullptr, u"Show", false, false);
    list.addOption(u"Speed", 1, 0);
    list.addColumnDivider();
    // Without an option in the second column no divider is made and its grid cell stays empty.
    EXPECT_EQ(list.grid()->cellAt(1, 0), nullptr);
    EXPECT_EQ(list.captionPanel(), nullptr);
}

TEST(OptionListTest, CheckingStaysInsideTheOptions) {
    Pictures pictures;
    OptionList list(nullptr, u"Show", false, true);
    list.addOption(u"Speed", 1, 0);
    list.addOption(u"Height", 2, 0);
    list.setChecked(1, true);
    EXPECT_FALSE(list.isChecked(0));
    EXPECT_TRUE(list.isChecked(1));
    EXPECT_TRUE(static_cast<CheckButton*>(list.optionAt(1))->isChecked());
    // With two options the valid indexes are 0 and 1, so 2 is the first one past the end. Setting
    // outside them does nothing and reading gives false.
    for (std::int32_t outside : {2, 3, -1}) {
        list.setChecked(outside, true);
        EXPECT_FALSE(list.isChecked(outside));
    }
    list.setChecked(1, false);
    EXPECT_FALSE(list.isChecked(1));
}

TEST(OptionListTest, AGroupedListChecksByItsGroup) {
    Pictures pictures;
    OptionList list(nullptr, u"Route", true, true);
    list.addOption(u"Fastest", 7, 0);
    list.addOption(u"Shortest", 8, 1);
    // The position 9, 9 would lie far outside the other rows, but a grouped list drops it and
    // appends the option as the third.
    list.addOptionAt(u"Easy", 9, 9, 9);
    ASSERT_NE(list.group(), nullptr);
    EXPECT_EQ(list.grid(), nullptr);
    ASSERT_EQ(list.optionCount(), 3u);
    // Column and row do not matter: the options form one column in order.
    EXPECT_EQ(list.group()->widgetAt(0, 2), list.optionAt(2));

    // The flag is false, yet the option becomes selected: a group can only move its choice, not
    // uncheck a single option.
    list.setChecked(2, false);
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_TRUE(list.isChecked(2));
    EXPECT_FALSE(list.isChecked(0));
    // Index 3 is one past the end, so the selection stays at 2.
    list.setChecked(3, true);
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_FALSE(list.isChecked(3));
}

TEST(OptionListTest, DisablingReachesEveryOptionAndFocusFollowsOptionOrder) {
    Pictures pictures;
    Widget root(nullptr);
    auto* before = new Widget(&root);
    // Made with new and owned by the root through the widget tree, so the test does not delete it.
    auto& list = *new OptionList(&root, u"Show", false, true);
    // A goes into column 1 and B into column 0, so the focus checks can tell the order of adding
    // from the order of columns.
    list.addOption(u"A", 1, 1);
    list.addOption(u"B", 2, 0);
    root.joinFocusChain(before);
    // The other widget is already in the chain. Both options are moved in ahead of it, at 0 and 1,
    // and the result is the next free position, 2.
    EXPECT_EQ(list.orderFocus(&root, 0), 2);
    EXPECT_EQ(root.focusListAt(0), list.optionAt(0));
    EXPECT_EQ(root.focusListAt(1), list.optionAt(1));

    list.setDisabled(true);
    EXPECT_TRUE(list.isDisabled());
    EXPECT_TRUE(list.optionAt(0)->isDisabled());
    EXPECT_TRUE(list.optionAt(1)->isDisabled());
    // Added while the list is disabled, this option must take over that state and later be enabled
    // along with the rest.
    list.addOption(u"C", 3, 0);
    EXPECT_TRUE(list.optionAt(2)->isDisabled());
    list.setDisabled(false);
    EXPECT_FALSE(list.optionAt(2)->isDisabled());
}

}  // namespace
}  // namespace ui
