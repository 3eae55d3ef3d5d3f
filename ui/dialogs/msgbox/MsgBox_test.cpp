// The message boxes run modally through the window stack on a fake clock:
// taps at the middle of a button and keys through the host, as a user gives
// them, with the answer, the time-out flag and the captured key read after
// the run.
#include "ui/dialogs/msgbox/MsgBox.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/HostFakes.h"
#include "base/testing/MOWriter.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/NinePatchBuilder.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;

// Command id that marks a posted message as a script step; its parameter is the step's index. The
// fixture's onCommand ignores other ids.
constexpr std::int32_t kStep = 70;
constexpr std::uint8_t kKeyDown = 40;  // the named key "Down", taken on its press

// What a script does while the box is on top.
struct Step {
    enum Kind { Tap, Key, Wait } kind;
    // Tap: the button's index (the box's own numbering, see buttonOf);
    // Key: the key code; Wait: milliseconds on the fake clock.
    std::int32_t value;
};
Step tap(std::int32_t index) { return {Step::Tap, index}; }
Step key(std::int32_t code) { return {Step::Key, code}; }
Step wait(std::int32_t ms) { return {Step::Wait, ms}; }

// The box's buttons by index: a question's first and second, a stacked
// box's in order, a prompt's action and cancel.
Widget* buttonOf(MsgBox& box, std::int32_t index) {
    // A question treats every index but 0 as its second button. The cancel box is a question
    // without a first button, so its scripts use tap(1), not tap(0). A stacked box gives null for
    // an index past its count, which runStep reports as a failure.
    if (auto* question = dynamic_cast<QuestionMsgBox*>(&box))
        return index == 0 ? question->firstButton() : question->secondButton();
    if (auto* buttons = dynamic_cast<ButtonsMsgBox*>(&box)) return buttons->button(index);
    if (auto* prompt = dynamic_cast<PromptActionMsgBox*>(&box))
        return index == 0 ? static_cast<Widget*>(prompt->actionButton()) : prompt->cancelButton();
    return nullptr;
}

// The icons are the same for every button made here, since the checks look at texts, faces and
// answers, not at icons.
ButtonsMsgBox::Button button(const char16_t* text) { return {os::String(text), img::kPmOk, img::kPmOkP}; }

// Drives a box from inside its own modal loop. The steps are posted as messages before the loop
// starts, and runStep carries them out one by one as the loop delivers them. run takes a box the
// test owns; runCall takes a function that opens a box itself, which has to be found through the
// window stack.
class MsgBoxTest : public app::testing::HostTest {
protected:
    // The frames, image cache, fonts and pictures are put in place before bringUp, so the host
    // starts with a complete fake skin. A box that draws on another font or picture needs it added
    // here.
    MsgBoxTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        for (std::int32_t index : {MsgBox::kTextFont, MessageBoxDlg::kHeaderFont, MsgBox::kButtonFont})
            skin_.skin().setFont(index, &font_);
        cache_.add(
            img::kMbHeader.named.id,
            NinePatchBuilder(40, 20).stretchColumns(10, 20).contentColumns(2, 36).contentRows(2, 16).build());
        cache_.add(img::kMbBody.named.id, NinePatchBuilder(100, 30)
                                              .stretchColumns(10, 2)
                                              .stretchRows(10, 2)
                                              .contentColumns(4, 90)
                                              .contentRows(3, 22)
                                              .build());
        for (const graphics::ImageSpec* panel :
             {&img::kMbMessageBody, &img::kMbMessageBody_2, &img::kMbMessageBody_3, &img::kMbMessageBody_4})
            cache_.add(panel->named.id, NinePatchBuilder(40, 20)
                                            .stretchColumns(10, 20)
                                            .stretchRows(5, 10)
                                            .contentColumns(2, 36)
                                            .contentRows(2, 16)
                                            .build());
        for (const graphics::ImageSpec* face :
             {&img::kSmPopupMenuButtonLeft, &img::kSmPopupMenuButtonLeftP, &img::kSmPopupMenuButtonRight,
              &img::kSmPopupMenuButtonRightP, &img::kSmPopupMenuButton, &img::kSmPopupMenuButtonP,
              &img::kSmPopupMenuButtonD, &img::kSmPopupMenuButtonLast, &img::kSmPopupMenuButtonLastP})
            cache_.add(face->named.id,
                       NinePatchBuilder(60, 30).stretchColumns(10, 40).contentColumns(4, 52).build());
        // Holds the dimmed icons as well: kPmOkD is used by askNoMaps(true), kPmConfirmD and
        // kPmConfirmDoubleD by askAvoid with unavailable set.
        for (const graphics::ImageSpec* icon : {&img::kPmOkPopup,
                                                &img::kPmOkPopupP,
                                                &img::kPmCloseMenuPopup,
                                                &img::kPmCloseMenuPopupP,
                                                &img::kPmOk,
                                                &img::kPmOkP,
                                                &img::kPmCloseMenu,
                                                &img::kPmCloseMenuP,
                                                &img::kPmOkD,
                                                &img::kPmNotAsk,
                                                &img::kPmNotAskP,
                                                &img::kPmConfirm,
                                                &img::kPmConfirmP,
                                                &img::kPmConfirmD,
                                                &img::kPmConfirmDouble,
                                                &img::kPmConfirmDoubleP,
                                                &img::kPmConfirmDoubleD,
                                                &img::kPmFriendsRegistration,
                                                &img::kPmFriendsRegistrationP,
                                                &img::kPmCreateAtlas,
                                                &img::kPmCreateAtlasP})
            cache_.add(icon->named.id, NinePatchBuilder(20, 20).build());
        // The capture tests look up kKeyDown with findKey and expect the box to report the same
        // index, so the bindings have to exist before any of them runs.
        KeyBindings::init();
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) {
            if (id == kStep) runStep(static_cast<std::size_t>(parameter));
        };
        bringUp();
    }
    ~MsgBoxTest() override {
        // The toolkit and the frame services hold plain pointers to cache_ and frames_. They are
        // cleared in the destructor's body, which runs before the members are destroyed.
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Runs the box with the script; a script that leaves it open ends with a
    // close, so that no run can hang, and reports it.
    bool run(MsgBox& box, const std::vector<Step>& script) {
        box_ = &box;
        script_ = script;
        // Runs one past the last step on purpose: a script of two steps posts 0, 1 and 2, and
        // index 2 is the closing message runStep uses to end a box still open. They are posted
        // first because runModal does not return until the box has closed.
        for (std::size_t i = 0; i <= script.size(); ++i)
            app.postMessage(kStep, static_cast<std::intptr_t>(i));
        leftOpen_ = false;
        app.runModal(&box);
        // Steps behind the one that closed the box may still be queued. They are drained while
        // box_ still points to the closed box, so runStep sees the closed flag and drops them
        // instead of playing them on the next box.
        pump();
        box_ = nullptr;
        return !leftOpen_;
    }

    // Runs call, which opens a box of its own, with the script.
    void runCall(const std::function<void()>& call, const std::vector<Step>& script) {
        script_ = script;
        // names_ doubles as the mark that no box has been seen yet in this call, so it has to be
        // emptied before the first step arrives.
        names_.clear();
        texts_.clear();
        for (std::size_t i = 0; i <= script.size(); ++i)
            app.postMessage(kStep, static_cast<std::intptr_t>(i));
        leftOpen_ = false;
        // Tells runStep to look for the box on the window stack, as a box local to the called
        // function cannot be passed in.
        calling_ = true;
        box_ = nullptr;
        call();
        calling_ = false;
        // The box lived on the called function's stack and is gone by now. Clearing calling_ and
        // box_ before the pump makes the leftover steps return early instead of touching it. A
        // call that opened no box leaves its closing message to be drained here as well.
        box_ = nullptr;
        pump();
    }

    void runStep(std::size_t index) {
        if (calling_) {
            // Looked up again on each step, because the box may have closed since the last one.
            // When the top window is no MsgBox the step is dropped.
            box_ = dynamic_cast<MsgBox*>(app.topWindow());
            if (!box_) return;
            // Records the first box of a call and no later one. The texts must be copied here,
            // while the box exists, as the checks run after the call has returned.
            if (names_.empty()) {
                names_.push_back(std::u16string(box_->name().c_str(), box_->name().length()));
                texts_.push_back(std::u16string(box_->message().c_str(), box_->message().length()));
                // A stacked box adds its buttons' texts after the message, up to three. For any
                // other box the cast gives null and texts_ holds the message alone.
                for (std::int32_t i = 0; i < 3; ++i) {
                    auto* stacked = dynamic_cast<ButtonsMsgBox*>(box_);
                    if (ImageButton* b = stacked ? stacked->button(i) : nullptr)
                        texts_.push_back(std::u16string(b->text().c_str(), b->text().length()));
                }
            }
        }
        // Steps go to the box just while it is open and on top; one meant for a closed or covered
        // box is skipped without a failure.
        if (!box_ || box_->closed || app.topWindow() != box_) return;
        // The closing message has arrived and the box is still open, so the script did not finish
        // it. Setting closed ends the modal run, and leftOpen_ lets the test report the matter
        // instead of hanging.
        if (index == script_.size()) {
            leftOpen_ = true;
            box_->closed = true;
            return;
        }
        const Step& step = script_[index];
        switch (step.kind) {
        case Step::Tap: {
            Widget* target = buttonOf(*box_, step.value);
            // ASSERT leaves runStep alone, not the test, and needs a void function to do so. The
            // closing message is still queued, so the run ends even after this failure.
            ASSERT_NE(target, nullptr);
            // The tap is aimed at the button's middle but given to the box, so the box's own hit
            // testing and the button's disabled state are part of what is tested. With edges at 10
            // and 70, x is 40.
            const Rect r = target->bounds();
            const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
            box_->pointerDown(x, y);
            box_->pointerUp(x, y);
            break;
        }
        case Step::Key: {
            // Press and release both go through the platform, as the host would raise them, so the
            // key passes the program's own dispatch before it reaches the box.
            app::KeyDownEvent down(1, static_cast<std::uint8_t>(step.value), 0);
            raiseOnPlatform(down);
            app::KeyUpEvent up(1, static_cast<std::uint8_t>(step.value), 0);
            raiseOnPlatform(up);
            break;
        }
        case Step::Wait:
            // Moves the fake clock, on which the box's time-out runs; no real time passes. A box
            // made with 500 is still open after wait(499) and closes on the following wait(1).
            timers_.advance(static_cast<std::uint32_t>(step.value));
            break;
        }
    }

    // The order of these members matters. skin_ holds a pointer to font_, and frames_ is built
    // from cache_, so both font_ and cache_ are declared first and destroyed last.
    graphics::testing::FakeFont font_;
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
    testing::FakeDialogTimers timers_;
    // Null whenever no run is under way, which makes a late step harmless.
    MsgBox* box_ = nullptr;
    std::vector<Step> script_;
    bool leftOpen_ = false;
    bool calling_ = false;
    // The name of the box a call opened, and its message and stacked buttons' texts.
    std::vector<std::u16string> names_;
    std::vector<std::u16string> texts_;
};

using Make = std::function<std::unique_ptr<MsgBox>()>;

std::unique_ptr<MsgBox> question(std::int32_t timeout = 0) {
    return std::make_unique<QuestionMsgBox>(u"Continue?", u"Orvalis Navigator", u"YesNoMsgBox",
                                            MsgBox::kQuestion, timeout);
}

// Bit i of disabled stands for button i: 3 disables the first two and leaves "Cancel".
std::unique_ptr<MsgBox> threeButtons(std::uint8_t disabled = 0, std::int32_t timeout = 0) {
    return std::make_unique<ButtonsMsgBox>(u"Avoid the country?", u"Orvalis Navigator", u"AvoidMsgBox",
                                           button(u"Always"), button(u"Now"), button(u"Cancel"), timeout, 0,
                                           disabled);
}

// One table for every kind of box, so the answers can be compared: a question gives 1 and 0, a
// stack of three gives 2, 1 and 0, and back and the time-out give 0 throughout. A time-out differs
// from back by its flag alone.
TEST_F(MsgBoxTest, EveryBoxAnswersByItsButtonsKeysAndTimeOut) {
    struct Case {
        const char* name;
        Make make;
        std::vector<Step> script;
        std::int32_t answer;
        bool timedOut;
    };
    const Case cases[] = {
        {"question: Yes", [] { return question(); }, {tap(0)}, 1, false},
        {"question: No", [] { return question(); }, {tap(1)}, 0, false},
        {"question: back key", [] { return question(); }, {key(StdDlg::kBackKey)}, 0, false},
        {"question: the time-out", [] { return question(500); }, {wait(499), wait(1)}, 0, true},
        {"question: Yes before the time-out",
         [] { return question(500); },
         {wait(400), tap(0), wait(200)},
         1,
         false},
        {"ok box",
         [] {
             return std::make_unique<OkMsgBox>(u"Saved.", u"Orvalis Navigator", u"InfoMsgBox",
                                               MsgBox::kInformation, 0, u"OK");
         },
         {tap(0)},
         1,
         false},
        {"ok box: its time-out",
         [] {
             // The time-out of a one-button box gives 0, not the 1 of its OK button, so a box that
             // expired can be told from one that was confirmed.
             return std::make_unique<OkMsgBox>(u"Saved.", u"Orvalis Navigator", u"infoMsgBoxWithTimeout",
                                               MsgBox::kInformation, 300, u"OK");
         },
         {wait(300)},
         0,
         true},
        {"cancel box",
         [] {
             // tap(1) is used although there is one button: it is the question's second, and the
             // first stays null.
             return std::make_unique<CancelMsgBox>(u"Working", u"Orvalis Navigator", u"cancelMsgBox",
                                                   MsgBox::kInformation, 0);
         },
         {tap(1)},
         0,
         false},
        {"three buttons: first", [] { return threeButtons(); }, {tap(0)}, 2, false},
        {"three buttons: second", [] { return threeButtons(); }, {tap(1)}, 1, false},
        {"three buttons: third", [] { return threeButtons(); }, {tap(2)}, 0, false},
        {"three buttons: back", [] { return threeButtons(); }, {key(StdDlg::kBackKey)}, 0, false},
        {"three buttons: the time-out", [] { return threeButtons(0, 1000); }, {wait(1000)}, 0, true},
        // A disabled button takes no tap; the box is still left with back.
        {"disabled first and second",
         [] { return threeButtons(3); },
         {tap(0), tap(1), key(StdDlg::kBackKey)},
         0,
         false},
        {"two buttons: the second is the last",
         [] {
             // Numbering starts at 2 here as well, so the last of two buttons answers 1 where the
             // last of three answers 0.
             return std::make_unique<ButtonsMsgBox>(u"Friends", u"Orvalis Navigator", u"friendsErrorMsgBox",
                                                    button(u"Register"), button(u"OK"), 0, 0, 0);
         },
         {tap(1)},
         1,
         false},
        {"prompt: action",
         [] {
             return std::make_unique<PromptActionMsgBox>(u"Delete maps?", u"Orvalis Navigator", u"Delete",
                                                         os::String(), 0);
         },
         {tap(0)},
         1,
         false},
        {"prompt: cancel",
         [] {
             // A caller's own cancel text takes the place of the default; the case before passes
             // an empty one. The answer is the same for both.
             return std::make_unique<PromptActionMsgBox>(u"Delete maps?", u"Orvalis Navigator", u"Delete",
                                                         u"Keep", 0);
         },
         {tap(1)},
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MsgBox> box = c.make();
        // No box answers 7, so a run that leaves the answer untouched fails the check instead of
        // passing on an old 0.
        box->answer = 7;
        ASSERT_TRUE(run(*box, c.script)) << "left open";
        EXPECT_EQ(box->answer, c.answer);
        EXPECT_EQ(box->timedOut(), c.timedOut);
        EXPECT_EQ(box->timeoutTimer(), -1) << "no time-out timer outlives the run";
    }
    // Checked once after the whole table: a timer left behind by any of the runs would still be
    // counted here.
    EXPECT_EQ(timers_.count(), 0u);
}

// Whatever coloured the message while the box was covered, the box's
// activation gives it the panel's colour again.
TEST_F(MsgBoxTest, TheMessageTakesThePanelsColourWhenTheBoxIsActivated) {
    // Works on the box directly, without a modal run: create builds it and setScreenSize lays it
    // out, so label and panel can be read and recoloured between the calls.
    std::unique_ptr<MsgBox> box = question();
    box->create();
    box->setScreenSize(800, 480);
    ASSERT_NE(box->messageLabel(), nullptr);
    const graphics::Color panel = box->panel()->picture().colours[0];
    // The foreign colour must differ from the panel's; if they were equal, the last check would
    // pass without resume doing anything.
    ASSERT_NE(panel, 0xFF123456u);
    TextColors other;
    other.text = 0xFF123456u;
    box->messageLabel()->setColors(other);
    // Confirms that the recolouring took hold, so the change seen after resume is the work of
    // resume.
    ASSERT_EQ(box->messageLabel()->colour(), 0xFF123456u);
    box->resume();
    EXPECT_EQ(box->messageLabel()->colour(), panel);
    // No modal run ends this box, so the test itself takes back what resume started before the box
    // goes out of scope.
    box->suspend();
    box->killTimers();
}

TEST_F(MsgBoxTest, TheKeyCaptureTakesANamedKeyAndCancelsWithEnter) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        std::int32_t answer;
        std::int32_t captured;
    };
    // The box reports the index of the key in the bindings, not its code 40, so the expected value
    // comes from the same lookup.
    const int down = KeyBindings::findKey(kKeyDown, true, 0);
    // A lookup that failed would give a negative index, which could pass for the -1 of a box that
    // captured nothing.
    ASSERT_GE(down, 0);
    const Case cases[] = {
        {"a named key", {key(kKeyDown)}, 1, down},
        {"Enter cancels", {key(13)}, 0, -1},
        {"an unknown key is ignored", {key(65), key(kKeyDown)}, 1, down},
        {"the Cancel button", {tap(1)}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyCaptureMsgBox box(u"Choose a key", u"Press the set key", u"showKeyEnterDialog",
                             MsgBox::kInformation, 0);
        ASSERT_TRUE(run(box, c.script)) << "left open";
        EXPECT_EQ(box.answer, c.answer);
        EXPECT_EQ(box.capturedKey(), c.captured);
    }
    // An unknown key alone leaves the box open.
    KeyCaptureMsgBox box(u"Choose a key", u"Press the set key", u"showKeyEnterDialog", MsgBox::kInformation,
                         0);
    // Here false is the right result: key 65 is not bound, so the box ignores it and stays open
    // until the closing message ends the run.
    EXPECT_FALSE(run(box, {key(65)}));
    EXPECT_EQ(box.capturedKey(), -1);
}

TEST_F(MsgBoxTest, ButtonsHaveTheFacesOfTheirPlaceAndTheMask) {
    ButtonsMsgBox two(u"Friends", u"Orvalis Navigator", u"friendsErrorMsgBox", button(u"Register"),
                      button(u"OK"), 0, 0, 0);
    // create alone is enough to have the buttons, their faces and their focus; nothing is run or
    // tapped in this test.
    two.create();
    // Checked with ASSERT because the lines below use the buttons without testing them for null.
    ASSERT_EQ(two.buttonCount(), 2);
    // The array behind button() has three places in every stacked box; the count, not the array,
    // sets the limit.
    EXPECT_EQ(two.button(2), nullptr);
    // The face depends on the place: the last button has its own picture, and the ones above it
    // share the plain one. With two buttons the second is already the last.
    EXPECT_EQ(two.button(0)->image().named.id, img::kSmPopupMenuButton.named.id);
    EXPECT_EQ(two.button(1)->image().named.id, img::kSmPopupMenuButtonLast.named.id);
    EXPECT_EQ(two.name(), u"friendsErrorMsgBox");

    // Focus index 2 and mask 3 go together: buttons 0 and 1 are disabled, and the focus is set on
    // the one that can be pressed.
    ButtonsMsgBox three(u"Avoid", u"Orvalis Navigator", u"AvoidMsgBox", button(u"a"), button(u"b"),
                        button(u"c"), 0, 2, 3);
    three.create();
    EXPECT_EQ(three.button(1)->image().named.id, img::kSmPopupMenuButton.named.id);
    EXPECT_EQ(three.button(2)->image().named.id, img::kSmPopupMenuButtonLast.named.id);
    EXPECT_TRUE(three.button(0)->isDisabled());
    EXPECT_TRUE(three.button(1)->isDisabled());
    EXPECT_FALSE(three.button(2)->isDisabled());
    EXPECT_EQ(three.root()->focusedWidget(), three.button(2)) << "the focus index";
    // Stacked under the message, one a row.
    EXPECT_LT(three.button(0)->y(), three.button(1)->y());
    EXPECT_LT(three.button(1)->y(), three.button(2)->y());
}

TEST_F(MsgBoxTest, AMessageTallerThanTheScreenIsCutToWhatTheRestLeaves) {
    std::u16string text;
    // The sentence has 32 characters with its closing space, so the message comes to 6400, far
    // more than 480 pixels of height can hold.
    for (int i = 0; i < 200; ++i) text += u"A long line of text that wraps. ";
    QuestionMsgBox box(os::String(text.c_str()), u"Orvalis Navigator", u"YesNoMsgBox", MsgBox::kQuestion, 0);
    box.create();
    box.setScreenSize(800, 480);
    TextLabel* label = box.messageLabel();
    ASSERT_NE(label, nullptr);
    // Measures the text at the label's final width with a height limit of 100000, so the result is
    // what the text would need if nothing cut it. Without this check a label below 480 might just
    // mean the text was short.
    Rect measured{0, 0, label->width(), 100000};
    label->measure(measured, true);
    EXPECT_GT(measured.height(), 480) << "the text alone is taller than the screen";
    EXPECT_LT(label->height(), 480);
    // The box fills the screen exactly: the header begins at 0, and header and body together make
    // 480. The message gives way, while header and buttons keep their room.
    EXPECT_EQ(box.header()->y(), 0);
    EXPECT_EQ(box.header()->height() + box.body()->height(), 480);
    // The buttons stay on the screen under it.
    EXPECT_LE(box.firstButton()->bounds().y1, 480);
    EXPECT_GT(box.firstButton()->y(), label->y());

    // A short message keeps its own height.
    QuestionMsgBox small(u"Continue?", u"Orvalis Navigator", u"YesNoMsgBox", MsgBox::kQuestion, 0);
    small.create();
    small.setScreenSize(800, 480);
    // Guards the other side: the limit applies to a message that is too tall and must not stretch
    // a short one to the height of the screen.
    EXPECT_LT(small.header()->height() + small.body()->height(), 200);
}

// --- The functions ----------------------------------------------------------------------------------

TEST_F(MsgBoxTest, TheFunctionsTurnTheAnswersIntoTheirValues) {
    // Results are widened to one integer type, so functions returning bool and those returning a
    // number share the table. The expected values are the functions' own: tap(0) gives 2 in
    // askAvoid but 0 in askNoMaps, though both boxes answer 2.
    struct Case {
        const char* name;
        std::function<std::int32_t()> call;
        std::vector<Step> script;
        std::int32_t expected;
        const char16_t* box;
    };
    const os::String text(u"Text");
    const Case cases[] = {
        {"yes/no: Yes", [&] { return std::int32_t{askYesNo(u"%ls", text)}; }, {tap(0)}, 1, u"YesNoMsgBox"},
        {"yes/no: No", [&] { return std::int32_t{askYesNo(u"%ls", text)}; }, {tap(1)}, 0, u"YesNoMsgBox"},
        {"yes/no with time-out: Yes",
         [&] { return std::int32_t{askYesNoWithTimeout(text, 800)}; },
         {tap(0)},
         1,
         u"YesNoMsgBoxWithTimeout"},
        {"yes/no with time-out: expired",
         [&] { return std::int32_t{askYesNoWithTimeout(text, 800)}; },
         {wait(800)},
         0,
         u"YesNoMsgBoxWithTimeout"},
        {"never: yes", [&] { return askYesNoNever(text, {}, {}, {}, 0); }, {tap(0)}, 0, u"yesNoNeverMsgBox"},
        {"never: no", [&] { return askYesNoNever(text, {}, {}, {}, 0); }, {tap(1)}, 1, u"yesNoNeverMsgBox"},
        {"never: never",
         [&] { return askYesNoNever(text, {}, {}, {}, 0); },
         {tap(2)},
         2,
         u"yesNoNeverMsgBox"},
        {"never: back",
         [&] { return askYesNoNever(text, {}, {}, {}, 0); },
         {key(StdDlg::kBackKey)},
         2,
         u"yesNoNeverMsgBox"},
        {"never: the time-out is a No",
         [&] { return askYesNoNever(text, {}, {}, {}, 500); },
         {wait(500)},
         1,
         u"yesNoNeverMsgBox"},
        {"avoid: always", [&] { return askAvoid(text, false); }, {tap(0)}, 2, u"AvoidMsgBox"},
        {"avoid: now", [&] { return askAvoid(text, false); }, {tap(1)}, 1, u"AvoidMsgBox"},
        {"avoid unavailable: only Cancel",
         [&] { return askAvoid(text, true); },
         {tap(0), tap(1), tap(2)},
         0,
         u"AvoidMsgBox"},
        {"quit: Yes", [] { return askQuit(); }, {tap(0)}, 1, u"QuitPromptMsgBox"},
        {"quit: back", [] { return askQuit(); }, {key(StdDlg::kBackKey)}, 0, u"QuitPromptMsgBox"},
        {"simple quit: Yes", [] { return std::int32_t{askQuitSimple()}; }, {tap(0)}, 1, u"quitPromptMsgBox"},
        {"friends: Register",
         [&] { return std::int32_t{showFriendsError(text, true)}; },
         {tap(0)},
         1,
         u"friendsErrorMsgBox"},
        {"friends: OK",
         [&] { return std::int32_t{showFriendsError(text, true)}; },
         {tap(1)},
         0,
         u"friendsErrorMsgBox"},
        {"action: chosen",
         [&] { return std::int32_t{askAction(text, u"Delete", {}, 0)}; },
         {tap(0)},
         1,
         u"promptActionMsgBox"},
        {"no maps: load", [] { return askNoMaps(false); }, {tap(0)}, 0, u"noMapsMsgBox"},
        {"no maps: open existing", [] { return askNoMaps(false); }, {tap(1)}, 1, u"noMapsMsgBox"},
        {"no maps: quit", [] { return askNoMaps(false); }, {tap(2)}, 2, u"noMapsMsgBox"},
        {"no maps: back", [] { return askNoMaps(false); }, {key(StdDlg::kBackKey)}, 2, u"noMapsMsgBox"},
        {"no maps, loading impossible", [] { return askNoMaps(true); }, {tap(0), tap(1)}, 1, u"noMapsMsgBox"},
        {"key: Enter", [] { return captureKey(); }, {key(13)}, -1, u"showKeyEnterDialog"},
        {"key: Cancel", [] { return captureKey(); }, {tap(1)}, -1, u"showKeyEnterDialog"},
        {"key: an unknown one, then Down",
         [] { return captureKey(); },
         {key(65), key(kKeyDown)},
         KeyBindings::findKey(kKeyDown, true, 0),
         u"showKeyEnterDialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No function returns -99, so it shows when a call never delivered its value.
        std::int32_t value = -99;
        runCall([&] { value = c.call(); }, c.script);
        // Some scripts begin with taps on disabled buttons, which do nothing; the box has to be
        // closed by a later step, not by the closing message.
        EXPECT_FALSE(leftOpen_);
        EXPECT_EQ(value, c.expected);
        // Compares the whole list, so it fails when no box was seen as well as when the name is
        // wrong.
        EXPECT_EQ(names_, std::vector<std::u16string>{c.box});
    }
}

TEST_F(MsgBoxTest, TheFunctionsSupplyTheirTexts) {
    // The three empty texts ask for the defaults. tap(1) merely closes the box; the answer is of
    // no interest here.
    runCall([] { (void)askYesNoNever(u"Keep?", {}, {}, {}, 0); }, {tap(1)});
    EXPECT_EQ(texts_, (std::vector<std::u16string>{u"Keep?", u"Yes", u"No", u"Do not ask"}));
    runCall([] { (void)askYesNoNever(u"Keep?", u"Keep", u"Drop", u"Never", 0); }, {tap(1)});
    EXPECT_EQ(texts_, (std::vector<std::u16string>{u"Keep?", u"Keep", u"Drop", u"Never"}));
    // With unavailable set the first two buttons take no tap, so the script has to use the third.
    // Their texts are the same as when they can be pressed.
    runCall([] { (void)askAvoid(u"Avoid?", true); }, {tap(2)});
    EXPECT_EQ(texts_, (std::vector<std::u16string>{u"Avoid?", u"Avoid always", u"Avoid now", u"Cancel"}));
    runCall([] { (void)askNoMaps(false); }, {tap(2)});
    // The message and three buttons make four. ASSERT guards the indexing that follows.
    ASSERT_EQ(texts_.size(), 4u);
    // Two separately translated sentences are joined with one space, which is what the "%ls %ls"
    // format contributes.
    EXPECT_EQ(texts_[0],
              u"Maps which are available to you according to the license have not been downloaded to the "
              u"\"OrvalisContent\" folder. To start using the program press \"Load maps\". If there are maps "
              u"previously downloaded to the storage of your device, select \"Open existing maps\".");
    EXPECT_EQ(texts_[1], u"Load maps");
    // A text from elsewhere is shown as it stands, never read as a format.
    runCall([] { (void)showFriendsError(u"100% of %ls and %d", false); }, {tap(0)});
    // Without the registration offer the call falls back to the plain warning box, so the name
    // differs from friendsErrorMsgBox.
    EXPECT_EQ(names_, std::vector<std::u16string>{u"WarningMsgBox"});
    EXPECT_EQ(texts_, std::vector<std::u16string>{u"100% of %ls and %d"});
    // The counterpart of the case above: here the first argument is a format, and the 3 is put in
    // for "%d".
    runCall([] { showInfoBox(u"%d maps", 3); }, {tap(0)});
    EXPECT_EQ(names_, std::vector<std::u16string>{u"InfoMsgBox"});
    EXPECT_EQ(texts_, std::vector<std::u16string>{u"3 maps"});
}

TEST_F(MsgBoxTest, AskActionTellsATimeOutFromCancel) {
    struct Case {
        std::vector<Step> script;
        bool chosen;
        std::uint8_t timedOut;
    };
    // Cancel and the time-out both give false; the flag alone tells them apart. wait(700) equals
    // the time-out passed to the call.
    const Case cases[] = {{{tap(0)}, true, 0}, {{tap(1)}, false, 0}, {{wait(700)}, false, 1}};
    for (const Case& c : cases) {
        // Starting values are chosen to be wrong: true has to be overwritten in two of the cases,
        // and 9 is neither of the flag's values, so a flag left unwritten is noticed.
        bool chosen = true;
        std::uint8_t timedOut = 9;
        runCall([&] { chosen = askAction(u"Delete?", u"Delete", u"Keep", 700, &timedOut); }, c.script);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(timedOut, c.timedOut);
    }
}

// Before the skin is there the platform's box shows the error, under the
// product's own name even when a catalogue translates it; with the skin the
// program's own box does, and the platform's stays shut.
TEST_F(MsgBoxTest, TheErrorBoxIsThePlatformsUntilASkinExists) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("lang");
    // The catalogue translates the product name itself, so a platform box that used the translated
    // caption would be caught.
    root.writeFile("lang/ru_RU.mo", os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                                          {"Orvalis Navigator", "Translated name"}}));
    os::Translator& translator = os::Translator::instance();
    // Must succeed, or the untranslated caption below would prove nothing: without a catalogue
    // both forms are the same.
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1049), os::String(u"\\lang")));
    // Taking away the image cache is enough for skinLoaded to say no, although the fake skin stays
    // current.
    Toolkit::setImageCache(nullptr);
    // Called directly and not through runCall, as the platform's box is just recorded by the fake
    // and no modal loop has to be fed.
    showErrorBox(u"Skin %ls is damaged", os::String(u"Night"));
    // A percent sign in a finished text survives because showError passes it as an argument of
    // "%ls", not as the format.
    showError(u"50% done");
    using Box = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(platform.boxes, (std::vector<Box>{{u"Orvalis Navigator", u"Skin Night is damaged"},
                                                {u"Orvalis Navigator", u"50% done"}}));

    Toolkit::setImageCache(&cache_);
    // Emptied so that the later check for no platform box speaks of the second half alone.
    platform.boxes.clear();
    runCall([] { showError(u"Route failed"); }, {tap(0)});
    // The translator is one instance for the whole program; left loaded, it would translate the
    // captions of later tests.
    translator.unload();
    EXPECT_EQ(names_, std::vector<std::u16string>{u"ErrorMsgBox"});
    EXPECT_EQ(texts_, std::vector<std::u16string>{u"Route failed"});
    EXPECT_TRUE(platform.boxes.empty());
    // The toolkit's error box goes the same way by default.
    runCall([] { ui::showError(os::String(), os::String(u"Enter correct date.")); }, {tap(0)});
    EXPECT_EQ(names_, std::vector<std::u16string>{u"ErrorMsgBox"});
}

// An installed hook answers the questions of a run nobody sees, and no box
// opens; -1 puts the question on the screen after all.
TEST_F(MsgBoxTest, AnUnseenQuestionIsAnsweredByTheHook) {
    // The hook is a plain function pointer, so its lambda cannot capture. Statics can be used
    // without a capture, but they outlive the test body and are therefore cleared first.
    static std::vector<std::u16string> asked;
    static std::int32_t answer;
    asked.clear();
    setUnseenQuestions([](const UnseenQuestion& q) {
        // Copies the texts into one string, since the question's references are good just for the
        // length of the call.
        asked.push_back(std::u16string(q.name.c_str(), q.name.length()) + u"|" +
                        std::u16string(q.text.c_str(), q.text.length()) + u"|" +
                        std::u16string(q.yes.c_str(), q.yes.length()) + u"|" +
                        std::u16string(q.no.c_str(), q.no.length()));
        return answer;
    });
    answer = 1;
    // The script is empty because no box is expected. Its one closing message finds no box and is
    // drained at the end of runCall.
    runCall([] { EXPECT_TRUE(askYesNo(u"Turn off GPS?")); }, {});
    EXPECT_TRUE(names_.empty()) << "no box opened";
    answer = 0;
    runCall([] { EXPECT_EQ(askQuit(), 0); }, {});
    EXPECT_TRUE(names_.empty());
    // The hook is still asked and declines, so the box opens and the tap supplies the answer. This
    // is why the list below holds the quit question twice.
    answer = -1;
    runCall([] { EXPECT_EQ(askQuit(), 1); }, {tap(0)});
    EXPECT_EQ(names_, std::vector<std::u16string>{u"QuitPromptMsgBox"});
    // The hook is shared by the whole program; if it stayed set, questions in later tests would be
    // answered without a box.
    setUnseenQuestions(nullptr);
    EXPECT_EQ(asked,
              (std::vector<std::u16string>{u"YesNoMsgBox|Turn off GPS?|Yes|No",
                                           u"QuitPromptMsgBox|Are you sure you want to exit?|Yes|No",
                                           u"QuitPromptMsgBox|Are you sure you want to exit?|Yes|No"}));
}

// A telling box that the hook tells elsewhere opens nothing; one it leaves
// shows as usual.
TEST_F(MsgBoxTest, ATellingBoxTheHookTellsOpensNothing) {
    static std::vector<std::u16string> told;
    static bool tells;
    told.clear();
    setUnseenMessages([](const os::String&, const os::String& text) {
        told.push_back(std::u16string(text.c_str(), text.length()));
        return tells;
    });
    tells = true;
    // Warning and information go through the same showOkBox, so both are expected to reach the
    // hook.
    runCall([] { showWarningBox(u"%ls", os::String(u"Low battery")); }, {});
    runCall([] { showInfoBox(u"%ls", os::String(u"Route saved")); }, {});
    EXPECT_TRUE(names_.empty()) << "no box opened";
    // From here on the hook hears the message but leaves it, so the box has to open and needs a
    // tap to close.
    tells = false;
    runCall([] { showWarningBox(u"%ls", os::String(u"Low battery")); }, {tap(0)});
    EXPECT_EQ(names_, std::vector<std::u16string>{u"WarningMsgBox"});
    setUnseenMessages(nullptr);
    // Three entries for three calls: the hook is told first even when the box is then shown.
    EXPECT_EQ(told, (std::vector<std::u16string>{u"Low battery", u"Route saved", u"Low battery"}));
}

// The never-question and the action prompt ask the hook too, with their own
// button texts; "never" is not offered, and the action is the Yes.  The
// questions whose answers are not a yes or a no stay on the screen.
TEST_F(MsgBoxTest, TheOtherYesOrNoQuestionsAskTheHookToo) {
    static std::vector<std::u16string> asked;
    static std::int32_t answer;
    setUnseenQuestions([](const UnseenQuestion& q) {
        asked.push_back(std::u16string(q.name.c_str(), q.name.length()) + u"|" +
                        std::u16string(q.yes.c_str(), q.yes.length()) + u"|" +
                        std::u16string(q.no.c_str(), q.no.length()));
        return answer;
    });
    // Holds what the hook says beside what the script does. For the boxes that stay on the screen
    // the hook would say 1, and a null asked proves it was never consulted.
    struct Case {
        const char* name;
        std::function<std::int32_t()> call;
        std::int32_t answer;  // the hook's
        std::vector<Step> script;
        std::int32_t expected;
        const char16_t* asked;  // what the hook was told; null: not asked
        const char16_t* box;    // the box that opened; null: none
    };
    // Captured by reference in the two action cases the hook settles; the on-screen action case
    // passes no flag.
    std::uint8_t timedOut = 9;
    const Case cases[] = {
        {"never: yes",
         [] { return askYesNoNever(u"Keep?", {}, {}, {}, 500); },
         1,
         {},
         0,
         u"yesNoNeverMsgBox|Yes|No",
         nullptr},
        {"never: no",
         [] { return askYesNoNever(u"Keep?", u"Keep", u"Drop", {}, 0); },
         0,
         {},
         1,
         u"yesNoNeverMsgBox|Keep|Drop",
         nullptr},
        {"never: on the screen",
         [] { return askYesNoNever(u"Keep?", {}, {}, {}, 0); },
         -1,
         {tap(2)},
         2,
         u"yesNoNeverMsgBox|Yes|No",
         u"yesNoNeverMsgBox"},
        {"action: chosen",
         [&] { return std::int32_t{askAction(u"Delete?", u"Delete", {}, 700, &timedOut)}; },
         1,
         {},
         1,
         u"promptActionMsgBox|Delete|Cancel",
         nullptr},
        {"action: cancelled",
         [&] { return std::int32_t{askAction(u"Delete?", u"Delete", u"Keep", 0, &timedOut)}; },
         0,
         {},
         0,
         u"promptActionMsgBox|Delete|Keep",
         nullptr},
        {"action: on the screen",
         [&] { return std::int32_t{askAction(u"Delete?", u"Delete", {}, 0)}; },
         -1,
         {tap(0)},
         1,
         u"promptActionMsgBox|Delete|Cancel",
         u"promptActionMsgBox"},
        {"avoid stays on the screen",
         [] { return askAvoid(u"Avoid?", false); },
         1,
         {tap(1)},
         1,
         nullptr,
         u"AvoidMsgBox"},
        {"no maps stay on the screen",
         [] { return askNoMaps(false); },
         1,
         {tap(1)},
         1,
         nullptr,
         u"noMapsMsgBox"},
        {"the key capture stays on the screen",
         [] { return captureKey(); },
         1,
         {tap(1)},
         -1,
         nullptr,
         u"showKeyEnterDialog"},
        {"friends stay on the screen",
         [] { return std::int32_t{showFriendsError(u"Gone", true)}; },
         1,
         {tap(0)},
         1,
         nullptr,
         u"friendsErrorMsgBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so asked holds the questions of that case and no others.
        asked.clear();
        answer = c.answer;
        timedOut = 9;
        std::int32_t value = -99;
        runCall([&] { value = c.call(); }, c.script);
        EXPECT_EQ(value, c.expected);
        // A null expectation becomes an empty list, which turns "not asked" and "no box" into
        // checks as strict as the positive ones.
        EXPECT_EQ(asked, c.asked ? std::vector<std::u16string>{c.asked} : std::vector<std::u16string>{});
        EXPECT_EQ(names_, c.box ? std::vector<std::u16string>{c.box} : std::vector<std::u16string>{});
        // rfind with position 0 tests whether the name starts with "action". Together with the
        // other two conditions it picks the cases where the hook answered askAction, which must
        // have overwritten the 9 with 0.
        if (c.asked && !c.box && std::string(c.name).rfind("action", 0) == 0) {
            EXPECT_EQ(timedOut, 0) << "an unseen answer is no time-out";
        }
    }
    setUnseenQuestions(nullptr);
}

}  // namespace
}  // namespace ui
