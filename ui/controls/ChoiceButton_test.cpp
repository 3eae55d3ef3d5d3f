// The choice button: its choices and current index, the list it runs
// modally and the command it reports, the pressed look, the list's rows and
// the labelled variant's layout and taps.
#include "ui/controls/ChoiceButton.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/testing/ScopedInterfaceLanguage.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/text/TextTypes.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListView.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixedTextLayout;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;

// Builds the copy from the pointer and the explicit length, so the expectations below can compare
// whole strings with u"" literals.
std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// The hooks that Pictures installs are lambdas without captures, so they count through these
// globals. Its constructor sets both back to 0, which keeps one test's clicks out of the next.
std::int32_t gClicks = 0;
std::int32_t gMapCalls = 0;

// The pictures the button and its list draw, the fonts of the rows, and
// counters for the key click and the return to the map.
class Pictures {
public:
    // The globals set here point at this object's own members, so an instance has to be declared
    // before the controls that use it and outlive them.
    Pictures() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        skin_.skin().setLogPixel(1);
        // Every font id is given the same FakeFont, so the text measures do not depend on which id
        // a control asks for.
        for (std::int32_t id : {ChoiceButton::kValueFont, LabeledChoiceButton::kTitleFont,
                                ListAdapter::kLabelFont, ListAdapter::kDescriptionFont, 4})
            skin_.skin().setFont(id, &font_);
        for (const graphics::ImageSpec* named :
             {&img::kTmOk, &img::kTmOkP, &img::kTmOkD, &img::kTmBack, &img::kTmBackP, &img::kTmBackD,
              &img::kTmMap, &img::kTmMapP, &img::kTmMapD, &img::kTmCancel, &img::kTmCancelP,
              &img::kTmCancelD})
            cache_.add(named->named.id, NinePatchBuilder(40, 20).build());
        cache_.add(
            img::kDlgTitle.named.id,
            NinePatchBuilder(40, 20).stretchColumns(10, 20).contentColumns(0, 40).contentRows(0, 20).build());
        // The content area starts at column 3 and row 2. The face test relies on these numbers
        // when it expects the value label at face x + 3 and y + 2.
        for (const graphics::ImageSpec* face :
             {&img::kNpCombobox, &img::kNpComboboxP, &img::kNpLabeledCombobox, &img::kNpLabeledComboboxP})
            cache_.add(face->named.id, NinePatchBuilder(40, 20)
                                           .stretchColumns(10, 2)
                                           .stretchRows(8, 2)
                                           .contentColumns(3, 30)
                                           .contentRows(2, 16)
                                           .build());
        cache_.add(img::kNpComboboxPanel.named.id, NinePatchBuilder(50, 30)
                                                       .stretchColumns(10, 2)
                                                       .stretchRows(10, 2)
                                                       .contentColumns(5, 40)
                                                       .contentRows(5, 20)
                                                       .build());
        cache_.add(img::kNpLabelEditbox.named.id, NinePatchBuilder(60, 40)
                                                      .stretchColumns(10, 2)
                                                      .stretchRows(10, 2)
                                                      .contentColumns(4, 50)
                                                      .contentRows(3, 30)
                                                      .build());
        gClicks = 0;
        gMapCalls = 0;
        Toolkit::setKeyClick([] { ++gClicks; });
        MapWindowHooks::setShowOnTop([] { ++gMapCalls; });
    }
    // The body runs before the members are destroyed, so the globals let go of frames_ and cache_
    // while both still exist.
    ~Pictures() {
        MapWindowHooks::setShowOnTop(nullptr);
        Toolkit::setKeyClick(nullptr);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Declared first and therefore destroyed last, after skin_, which was handed its address.
    graphics::testing::FakeFont font_;

private:
    // The order matters: frames_ is constructed from cache_, so cache_ has to come before it and
    // is destroyed after it.
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
};

// Feet and Yards share the value 20, which gives a lookup by value two candidates, and only Feet
// carries a detail line. With refresh-on-add active, the button is left at index 0.
void addThree(ChoiceButton& button) {
    button.addChoice(os::String(u"Metres"), 10);
    button.addChoiceWithDetail(os::String(u"Feet"), os::String(u"imperial"), 20);
    button.addChoice(os::String(u"Yards"), 20);
}

// --- Choices ---------------------------------------------------------------------------------------

TEST(ChoiceButtonTest, TheFirstChoiceAddedIsSelectedAndLaterOnesChangeNothing) {
    Pictures pictures;
    ChoiceButton button(nullptr, {u"Units", nullptr}, false);
    // Index -1 means no choice. The value then reads 0, so a caller that also uses 0 as a real
    // value has to look at the index to tell the two apart.
    EXPECT_EQ(button.currentIndex(), -1);
    EXPECT_EQ(button.currentValue(), 0);
    EXPECT_TRUE(button.currentText().isEmpty());

    button.addChoice(os::String(u"Metres"), 10);
    EXPECT_EQ(button.currentIndex(), 0);
    EXPECT_EQ(u16(button.valueLabel()->text()), u"Metres");
    button.addChoice(os::String(u"Feet"), 20);
    EXPECT_EQ(button.currentIndex(), 0);

    // Two choices exist at this point, so 7 is out of range. The value falls back to 0, and both
    // the current text and the visible label become empty instead of keeping Metres.
    button.setCurrent(7);
    EXPECT_EQ(button.currentValue(), 0) << "an index outside the choices has no value";
    EXPECT_TRUE(button.currentText().isEmpty());
    EXPECT_TRUE(button.valueLabel()->text().isEmpty());
    // An invalid index is replaced by the next choice added.
    button.addChoice(os::String(u"Yards"), 30);
    // The selection goes to index 0, the first choice, although Yards was added behind the two
    // existing ones.
    EXPECT_EQ(button.currentIndex(), 0);

    button.clear();
    EXPECT_EQ(button.choiceCount(), 0u);
    EXPECT_EQ(button.currentIndex(), -1);
    // Switched off only after clear(), so the index is already -1 and the next add shows that it
    // stays there.
    button.refreshOnAdd = 0;
    button.addChoice(os::String(u"Metres"), 10);
    EXPECT_EQ(button.currentIndex(), -1) << "without refresh-on-add nothing is selected";
}

TEST(ChoiceButtonTest, SelectValueTakesTheFirstMatchAndIgnoresUnknownValues) {
    Pictures pictures;
    ChoiceButton button(nullptr, {u"Units", nullptr}, false);
    addThree(button);
    // Both index 1 and index 2 hold the value 20; the search stops at the lower one, Feet.
    button.selectValue(20);
    EXPECT_EQ(button.currentIndex(), 1);
    EXPECT_EQ(u16(button.currentText()), u"Feet");
    // No choice has the value 99, so the earlier selection survives instead of being reset to -1.
    button.selectValue(99);
    EXPECT_EQ(button.currentIndex(), 1);
    EXPECT_EQ(button.currentValue(), 20);
}

TEST(ChoiceButtonTest, TheButtonTakesTheFocusOnlyWhileEnabledAndShown) {
    Pictures pictures;
    ChoiceButton button(nullptr, {u"Units", nullptr}, false);
    EXPECT_TRUE(button.canFocus(&button));
    button.setDisabled(true);
    EXPECT_FALSE(button.canFocus(&button));
    // Enabled again before hiding, so the last refusal can come only from the hidden state.
    button.setDisabled(false);
    button.setHidden(true);
    EXPECT_FALSE(button.canFocus(&button));
}

TEST(ChoiceButtonTest, APressShowsThePressedFaceUntilTheRelease) {
    Pictures pictures;
    ChoiceButton button(nullptr, {u"Units", nullptr}, false);
    button.setSize({120, 30});
    testing::RecordingCanvas canvas;
    // A copy by value, taken before the press, so it still describes the unpressed picture when
    // the face's frame changes.
    const graphics::ImageSpec normal = button.face()->frame();

    UIEvent press(UIEvent::kPress, {5, 5});
    button.onPress(press);
    EXPECT_TRUE(press.handled);
    EXPECT_TRUE(button.isAnimated()) << "the look to draw changed";
    // The press only flags that a new look is due. Painting is what swaps the face's frame and
    // clears the flag, so the frame is compared after paint(), and the release below follows the
    // same two steps.
    button.paint(canvas);
    EXPECT_TRUE(button.showsPressed());
    EXPECT_TRUE(graphics::ImageSpec::differs(button.face()->frame(), normal));
    EXPECT_FALSE(button.isAnimated());

    UIEvent release(UIEvent::kRelease, {5, 5});
    button.onRelease(release);
    EXPECT_TRUE(button.isAnimated());
    button.paint(canvas);
    EXPECT_FALSE(button.showsPressed());
    EXPECT_TRUE(graphics::ImageSpec::equals(button.face()->frame(), normal));
}

TEST(ChoiceButtonTest, TheFaceTakesTheButtonsSizeAndHoldsTheValueInsideItsMargins) {
    Pictures pictures;
    for (bool embed : {false, true}) {
        ChoiceButton button(nullptr, {u"Units", nullptr}, embed);
        button.setPosition({10, 20});
        button.setSize({120, 30});
        // The embedded form has a title panel around the face and the plain form has none, so the
        // outermost widget that must match the button's bounds differs between the two.
        Widget* outer = embed ? static_cast<Widget*>(button.titlePanel()) : button.face();
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(embed, button.titlePanel() != nullptr);
        // Rect holds edges, not a size: position (10, 20) plus size 120 by 30 gives the right edge
        // 130 and the bottom edge 50.
        EXPECT_EQ(outer->bounds(), Rect(10, 20, 130, 50)) << embed;
        EXPECT_EQ(button.size().width, 120);
        EXPECT_EQ(button.size().height, 30);
        const Rect label = button.valueLabel()->bounds();
        // Measured from the face rather than from the button's position, so the check holds in
        // both forms wherever the title panel places the face.
        EXPECT_EQ(label.x0, button.face()->x() + 3) << embed;
        EXPECT_EQ(label.y0, button.face()->y() + 2) << embed;
    }
}

// --- The list's rows -------------------------------------------------------------------------------

TEST(ChoiceListAdapterTest, RowsShowTheTextAndTheDetailBelowIt) {
    Pictures pictures;
    ChoiceButton button(nullptr, {u"Units", nullptr}, false);
    addThree(button);
    button.setCurrent(2);
    FixedTextLayout layout;
    ChoiceListAdapter adapter(&button, &layout);
    EXPECT_EQ(adapter.count(), 3);
    EXPECT_EQ(adapter.selectedRow(), 2) << "the selection starts at the current choice";

    const std::int32_t line = FixedTextLayout::kLineHeight;
    adapter.setCurrent(0);
    // Starts with no height. With the last argument true and no canvas, drawContent only measures
    // and writes the row's height into this rectangle.
    graphics::Rect measured(0, 5, 100, 5);
    adapter.drawContent(nullptr, measured, true);
    EXPECT_EQ(measured.height(), std::max(line, adapter.minContentHeight()));
    adapter.setCurrent(1);
    adapter.drawContent(nullptr, measured, true);
    // The rectangle still has the first row's height here, so the measurement must replace it, not
    // add to it. Feet has a detail and needs two lines, while minContentHeight() remains the lower
    // bound.
    EXPECT_EQ(measured.height(), std::max(2 * line, adapter.minContentHeight()));

    testing::RecordingCanvas canvas;
    graphics::Rect row(0, 0, 100, 40);
    adapter.setCurrent(0);
    adapter.drawContent(&canvas, row, false);
    ASSERT_EQ(layout.draws.size(), 1u);
    EXPECT_EQ(layout.draws[0].text, u"Metres");
    EXPECT_EQ(layout.draws[0].rect, row) << "a single line is centred in the whole row";
    // The mask looks at two flags only: middle alignment must be set and right alignment must not,
    // as this draw runs outside the Arabic scope used below.
    EXPECT_EQ(layout.draws[0].flags & (graphics::kTextMiddle | graphics::kTextRight), graphics::kTextMiddle);

    layout.draws.clear();
    adapter.setCurrent(1);
    {
        // The language applies only until the end of this block, so just this one draw sees it.
        // Both of its lines must then carry the right-aligned flag.
        os::testing::ScopedInterfaceLanguage arabic(1025);
        adapter.drawContent(&canvas, row, false);
    }
    ASSERT_EQ(layout.draws.size(), 2u);
    EXPECT_EQ(layout.draws[0].text, u"Feet");
    // The two lines form one centred block: each is 10 high, so 20 of the row's 40 remain and are
    // split into 10 above and 10 below. The text takes 10 to 20 and the detail 20 to 30.
    EXPECT_EQ(layout.draws[0].rect, graphics::Rect(0, 10, 100, 20));
    EXPECT_EQ(layout.draws[1].text, u"imperial");
    EXPECT_EQ(layout.draws[1].rect, graphics::Rect(0, 20, 100, 30));
    for (const auto& draw : layout.draws) EXPECT_EQ(draw.flags & graphics::kTextRight, graphics::kTextRight);
}

// --- The list dialog -------------------------------------------------------------------------------

TEST(ChoiceListDlgTest, ThePageFormShowsBackAndMapAndMapLeavesTheChoice) {
    Pictures pictures;
    ChoiceButton button(nullptr, {u"Units", nullptr}, false);
    addThree(button);
    ChoiceListDlg page(&button, false);
    EXPECT_FALSE(page.isModal());
    EXPECT_EQ(u16(page.caption()), u"Units");
    EXPECT_EQ(page.focusedWidget(), page.list()) << "the list takes the focus";
    // Compared with the caption BaseDlg itself gives for look 1, so the check does not depend on
    // the wording in the current language.
    EXPECT_EQ(u16(page.rightButton->text()), u16(BaseDlg::rightButtonLook(1, os::String()).caption));
    EXPECT_EQ(u16(page.leftButton->text()), u16(BaseDlg::leftButtonLook(1, os::String()).caption));

    // Moves the row selection without confirming it. The button must still be at index 0 after the
    // dialog closes, which shows that selecting a row alone does not commit a choice.
    page.adapter()->setSelectedRow(2);
    Command map(ClickableImage::kClickCommand, page.rightButton);
    page.onWidgetCommand(page.rightButton, map);
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(gMapCalls, 1);
    EXPECT_EQ(button.currentIndex(), 0);

    // The same button opened in the modal form: the right button now has look 2, and the left one
    // closes the dialog with kRejected, again dropping the selected row 2.
    ChoiceListDlg modal(&button, true);
    EXPECT_EQ(u16(modal.rightButton->text()), u16(BaseDlg::rightButtonLook(2, os::String()).caption));
    Command cancel(ClickableImage::kClickCommand, modal.leftButton);
    modal.adapter()->setSelectedRow(2);
    modal.onWidgetCommand(modal.leftButton, cancel);
    EXPECT_TRUE(modal.closed);
    EXPECT_EQ(modal.answer, StdDlg::kRejected);
    EXPECT_EQ(button.currentIndex(), 0);
}

constexpr std::int32_t kClickButton = 1;  // parameter: the ChoiceButton*
constexpr std::int32_t kChoose = 2;       // parameter: the row to choose (command 19)
constexpr std::int32_t kCancel = 3;
constexpr std::int32_t kTapOk = 4;  // parameter: the row selected before the tap
constexpr std::int32_t kCloseTop = 5;
constexpr std::int32_t kProbe = 6;
constexpr std::int32_t kActivateButton = 7;  // parameter: the ChoiceButton*, as Enter activates it

// Scripts a user through nested modal loops. A test posts all its steps first and then runs the
// map window; a click step opens the list inside onClick, so the steps after it reach onCommand
// while that click is still in progress. Each step notes what it saw in the vectors below, which
// the test compares once the outer loop has ended.
class ChoiceModalTest : public app::testing::HostTest {
protected:
    ChoiceModalTest() {
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
        bringUp();
    }

    void onCommand(std::int32_t id, std::intptr_t parameter) {
        if (id == kClickButton || id == kActivateButton) {
            auto* button = reinterpret_cast<ChoiceButton*>(parameter);
            UIEvent event(id == kClickButton ? UIEvent::kClick : UIEvent::kActivate);
            event.clickDone = 0;
            if (id == kClickButton) {
                button->onClick(event);
            } else {
                // handleEvent is the general entry, so the event names its target here; the tap
                // branch calls onClick directly instead.
                event.target = button;
                button->handleEvent(event);
            }
            // Reached only after the list has closed, because the call above runs it modally. The
            // results of the inner steps are therefore recorded before this click's own entry.
            handled.push_back(event.handled != 0);
            // The event is local to this call, so the ids and values of its commands are copied
            // out before it goes away.
            for (std::uint32_t i = 0; i < event.commands.size(); ++i)
                commands.push_back({event.commands[i]->id, event.commands[i]->value});
            return;
        }
        // Closes whichever window is on top. Posted last, when the lists are gone, it hits the map
        // window and ends the outer loop.
        if (id == kCloseTop) {
            app.topWindow()->closed = true;
            app.topWindow()->result = static_cast<std::int32_t>(parameter);
            return;
        }
        // The remaining steps work on an open list. If another window is on top, the assertion
        // fails and leaves this function before the pointer is used.
        auto* list = dynamic_cast<ChoiceListDlg*>(app.topWindow());
        ASSERT_NE(list, nullptr);
        // Noted before the step changes anything, so on the first step after opening it shows
        // which row the list started with.
        selectedAtStart.push_back(list->adapter()->selectedRow());
        if (id == kChoose) {
            // As the list view reports an activated row.
            list->adapter()->setSelectedRow(static_cast<std::int32_t>(parameter));
            Command activated(ListView::kActivateCommand, parameter);
            list->onWidgetCommand(list->list(), activated);
        } else if (id == kCancel) {
            Command tap(ClickableImage::kClickCommand, list->leftButton);
            list->onWidgetCommand(list->leftButton, tap);
        } else if (id == kTapOk) {
            list->adapter()->setSelectedRow(static_cast<std::int32_t>(parameter));
            // Sends a real press and release to the centre of the button instead of a ready-made
            // command, so hit testing and the key click take part. Both halves are needed for a
            // tap.
            const Rect r = list->rightButton->bounds();
            const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
            EXPECT_TRUE(list->pointerDown(x, y));
            list->pointerUp(x, y);
        }
        if (id == kProbe) topRows.push_back(list->list()->topRow());
        // -99 stands for a list that is still open after the step, as with kProbe, and cannot be
        // confused with the results 0 and 1 that the test expects from closed lists.
        results.push_back(list->closed ? list->result : -99);
    }
    void post(std::int32_t id, std::intptr_t parameter) { app.postMessage(id, parameter); }

    Pictures pictures_;
    std::vector<bool> handled;
    std::vector<std::pair<std::int32_t, std::intptr_t>> commands;
    std::vector<std::int32_t> selectedAtStart;
    std::vector<std::int32_t> results;
    std::vector<std::int32_t> topRows;
};

TEST_F(ChoiceModalTest, OnlyAChosenRowChangesTheChoiceAndReportsIt) {
    app::testing::RecordingWindow map("map", windowLog);
    ChoiceButton button(nullptr, {u"Units", nullptr}, false);
    addThree(button);
    const auto self = reinterpret_cast<std::intptr_t>(&button);

    // Four rounds of opening and answering. Cancel keeps 0, kChoose moves to 2, Ok on row 1 moves
    // to 1, and the second Ok on row 1 changes nothing.
    post(kClickButton, self);
    post(kCancel, 0);
    post(kClickButton, self);
    post(kChoose, 2);
    post(kClickButton, self);
    post(kTapOk, 1);
    post(kClickButton, self);
    post(kTapOk, 1);  // Ok on the row that is already the choice
    post(kCloseTop, 0);
    app.runModal(&map);

    EXPECT_EQ(handled, (std::vector<bool>{true, true, true, true}));
    // Each list opens on the choice the round before left behind: 0, still 0 after the cancel,
    // then 2, then 1.
    EXPECT_EQ(selectedAtStart, (std::vector<std::int32_t>{0, 0, 2, 1}));
    EXPECT_EQ(results, (std::vector<std::int32_t>{0, 1, 1, 1}));
    // Only rounds two and three changed the index, so there are two reports for four accepted or
    // cancelled lists. The last Ok closes with result 1 but posts no command.
    EXPECT_EQ(commands,
              (std::vector<std::pair<std::int32_t, std::intptr_t>>{{ChoiceButton::kChangedCommand, self},
                                                                   {ChoiceButton::kChangedCommand, self}}));
    EXPECT_EQ(button.currentIndex(), 1);
    EXPECT_EQ(u16(button.valueLabel()->text()), u"Feet");
    // One click per tap on the button, sounded on the tap itself, and one per tap on Ok.
    EXPECT_EQ(gClicks, 6);
    EXPECT_TRUE(app.windowStack().isEmpty());
}

TEST_F(ChoiceModalTest, TheListOpensWithTheCurrentChoiceInSight) {
    app::testing::RecordingWindow map("map", windowLog);
    ChoiceButton button(nullptr, {u"Many", nullptr}, false);
    for (std::int32_t i = 0; i < 60; ++i) button.addChoice(os::String(u"Choice"), i);
    // Row 55 of 60 lies far enough down that the list cannot show it from the top without
    // scrolling.
    button.setCurrent(55);

    post(kActivateButton, reinterpret_cast<std::intptr_t>(&button));
    // Reads the scroll position while the list is open and leaves it open, so the cancel that
    // follows still finds it on top.
    post(kProbe, 0);
    post(kCancel, 0);
    post(kCloseTop, 0);
    app.runModal(&map);

    ASSERT_EQ(topRows.size(), 1u);
    EXPECT_GT(topRows[0], 0) << "the list scrolled towards the selected row";
    // A top row beyond 55 would put the selected row above the visible part.
    EXPECT_LE(topRows[0], 55);
    EXPECT_EQ(selectedAtStart.front(), 55);
    EXPECT_EQ(handled, std::vector<bool>{true}) << "activation opens the list as a tap does";
    EXPECT_EQ(button.currentIndex(), 55);
    EXPECT_TRUE(commands.empty());
}

// --- LabeledChoiceButton ---------------------------------------------------------------------------

TEST(LabeledChoiceButtonTest, TheTitleSitsOnTopOfTheFrameAndTapsAnywhereReachTheButton) {
    Pictures pictures;
    auto* titleLayout = new FixedTextLayout;
    LabeledChoiceButton labeled(nullptr, {u"Units", nullptr}, titleLayout, new FixedTextLayout);
    labeled.button()->addChoice(os::String(u"Metres"), 1);
    labeled.setPosition({0, 0});
    labeled.setSize({200, 60});

    // Worked out from the bounds after layout, not from the 200 by 60 asked for, so the checks
    // below hold for whatever height the control settles on.
    const Rect inner = Frame::innerRect(labeled.framePicture(), labeled.bounds(), 0);
    const Rect title = labeled.titleLabel()->bounds();
    EXPECT_EQ(title, Rect(inner.x0, inner.y0, inner.x1, inner.y0 + FixedTextLayout::kLineHeight));
    const Rect button = labeled.button()->bounds();
    EXPECT_EQ(button.x0, inner.x0);
    EXPECT_EQ(button.y0, title.y1);
    EXPECT_EQ(button.width(), inner.width());
    // Wrapping the frame around the title and the button together must give back the control's own
    // bounds, so no spare space is left below the button.
    EXPECT_EQ(labeled.bounds(),
              Frame::outerRect(labeled.framePicture(), Rect(inner.x0, inner.y0, inner.x1, button.y1), 0));
    EXPECT_EQ(u16(labeled.titleLabel()->text()), u"Units");

    // Two pixels inside the title's corner, which is above the button's top edge, so the button
    // can be pressed only if the control passes the event on.
    UIEvent press(UIEvent::kPress, {title.x0 + 2, title.y0 + 2});
    Widget::offerEvent(&labeled, press);
    EXPECT_TRUE(press.handled);
    EXPECT_TRUE(labeled.button()->isPressed()) << "a press on the title presses the button";

    testing::RecordingCanvas canvas;
    labeled.paint(canvas);
    EXPECT_FALSE(canvas.calls().empty()) << "the frame box is drawn";
}

}  // namespace
}  // namespace ui
