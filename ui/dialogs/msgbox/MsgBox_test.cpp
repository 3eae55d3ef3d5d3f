// The message boxes run modally through the window stack on a fake clock:
// taps at the middle of a button and keys through the host, as a user gives
// them, with the answer, the time-out flag and the captured key read after
// the run.
#include "ui/dialogs/msgbox/MsgBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/HostFakes.h"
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
    if (auto* question = dynamic_cast<QuestionMsgBox*>(&box))
        return index == 0 ? question->firstButton() : question->secondButton();
    if (auto* buttons = dynamic_cast<ButtonsMsgBox*>(&box)) return buttons->button(index);
    if (auto* prompt = dynamic_cast<PromptActionMsgBox*>(&box))
        return index == 0 ? static_cast<Widget*>(prompt->actionButton()) : prompt->cancelButton();
    return nullptr;
}

ButtonsMsgBox::Button button(const char16_t* text) { return {os::String(text), img::kPmOk, img::kPmOkP}; }

class MsgBoxTest : public app::testing::HostTest {
protected:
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
        for (const graphics::ImageSpec* icon :
             {&img::kPmOkPopup, &img::kPmOkPopupP, &img::kPmCloseMenuPopup, &img::kPmCloseMenuPopupP,
              &img::kPmOk, &img::kPmOkP, &img::kPmCloseMenu, &img::kPmCloseMenuP})
            cache_.add(icon->named.id, NinePatchBuilder(20, 20).build());
        KeyBindings::init();
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) {
            if (id == kStep) runStep(static_cast<std::size_t>(parameter));
        };
        bringUp();
    }
    ~MsgBoxTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Runs the box with the script; a script that leaves it open ends with a
    // close, so that no run can hang, and reports it.
    bool run(MsgBox& box, const std::vector<Step>& script) {
        box_ = &box;
        script_ = script;
        for (std::size_t i = 0; i <= script.size(); ++i)
            app.postMessage(kStep, static_cast<std::intptr_t>(i));
        leftOpen_ = false;
        app.runModal(&box);
        pump();
        box_ = nullptr;
        return !leftOpen_;
    }

    void runStep(std::size_t index) {
        if (!box_ || box_->closed || app.topWindow() != box_) return;
        if (index == script_.size()) {
            leftOpen_ = true;
            box_->closed = true;
            return;
        }
        const Step& step = script_[index];
        switch (step.kind) {
        case Step::Tap: {
            Widget* target = buttonOf(*box_, step.value);
            ASSERT_NE(target, nullptr);
            const Rect r = target->bounds();
            const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
            box_->pointerDown(x, y);
            box_->pointerUp(x, y);
            break;
        }
        case Step::Key: {
            app::KeyDownEvent down(1, static_cast<std::uint8_t>(step.value), 0);
            raiseOnPlatform(down);
            app::KeyUpEvent up(1, static_cast<std::uint8_t>(step.value), 0);
            raiseOnPlatform(up);
            break;
        }
        case Step::Wait:
            timers_.advance(static_cast<std::uint32_t>(step.value));
            break;
        }
    }

    graphics::testing::FakeFont font_;
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
    testing::FakeDialogTimers timers_;
    MsgBox* box_ = nullptr;
    std::vector<Step> script_;
    bool leftOpen_ = false;
};

using Make = std::function<std::unique_ptr<MsgBox>()>;

std::unique_ptr<MsgBox> question(std::int32_t timeout = 0) {
    return std::make_unique<QuestionMsgBox>(u"Continue?", u"Orvalis Navigator", u"YesNoMsgBox",
                                            MsgBox::kQuestion, timeout);
}

std::unique_ptr<MsgBox> threeButtons(std::uint8_t disabled = 0, std::int32_t timeout = 0) {
    return std::make_unique<ButtonsMsgBox>(u"Avoid the country?", u"Orvalis Navigator", u"AvoidMsgBox",
                                           button(u"Always"), button(u"Now"), button(u"Cancel"), timeout, 0,
                                           disabled);
}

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
             return std::make_unique<OkMsgBox>(u"Saved.", u"Orvalis Navigator", u"infoMsgBoxWithTimeout",
                                               MsgBox::kInformation, 300, u"OK");
         },
         {wait(300)},
         0,
         true},
        {"cancel box",
         [] {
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
        box->answer = 7;
        ASSERT_TRUE(run(*box, c.script)) << "left open";
        EXPECT_EQ(box->answer, c.answer);
        EXPECT_EQ(box->timedOut(), c.timedOut);
        EXPECT_EQ(box->timeoutTimer(), -1) << "no time-out timer outlives the run";
    }
    EXPECT_EQ(timers_.count(), 0u);
}

TEST_F(MsgBoxTest, TheKeyCaptureTakesANamedKeyAndCancelsWithEnter) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        std::int32_t answer;
        std::int32_t captured;
    };
    const int down = KeyBindings::findKey(kKeyDown, true, 0);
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
    EXPECT_FALSE(run(box, {key(65)}));
    EXPECT_EQ(box.capturedKey(), -1);
}

TEST_F(MsgBoxTest, ButtonsHaveTheFacesOfTheirPlaceAndTheMask) {
    ButtonsMsgBox two(u"Friends", u"Orvalis Navigator", u"friendsErrorMsgBox", button(u"Register"),
                      button(u"OK"), 0, 0, 0);
    two.create();
    ASSERT_EQ(two.buttonCount(), 2);
    EXPECT_EQ(two.button(2), nullptr);
    EXPECT_EQ(two.button(0)->image().named.id, img::kSmPopupMenuButton.named.id);
    EXPECT_EQ(two.button(1)->image().named.id, img::kSmPopupMenuButtonLast.named.id);
    EXPECT_EQ(two.name(), u"friendsErrorMsgBox");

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
    for (int i = 0; i < 200; ++i) text += u"A long line of text that wraps. ";
    QuestionMsgBox box(os::String(text.c_str()), u"Orvalis Navigator", u"YesNoMsgBox", MsgBox::kQuestion, 0);
    box.create();
    box.setScreenSize(800, 480);
    TextLabel* label = box.messageLabel();
    ASSERT_NE(label, nullptr);
    Rect measured{0, 0, label->width(), 100000};
    label->measure(measured, true);
    EXPECT_GT(measured.height(), 480) << "the text alone is taller than the screen";
    EXPECT_LT(label->height(), 480);
    EXPECT_EQ(box.header()->y(), 0);
    EXPECT_EQ(box.header()->height() + box.body()->height(), 480);
    // The buttons stay on the screen under it.
    EXPECT_LE(box.firstButton()->bounds().y1, 480);
    EXPECT_GT(box.firstButton()->y(), label->y());

    // A short message keeps its own height.
    QuestionMsgBox small(u"Continue?", u"Orvalis Navigator", u"YesNoMsgBox", MsgBox::kQuestion, 0);
    small.create();
    small.setScreenSize(800, 480);
    EXPECT_LT(small.header()->height() + small.body()->height(), 200);
}

}  // namespace
}  // namespace ui
