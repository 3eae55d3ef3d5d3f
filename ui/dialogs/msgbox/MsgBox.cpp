/*
 * Lays out and runs message boxes: a text panel in row 0 of a grid, with the answer buttons below
 * it. MsgBox drives the work and calls its subclasses for the buttons, their placement and the
 * panel image. The grid, panel and label are rebuilt on each layout, while the buttons are made
 * once, listed in kept_ and moved from the old grid to the new one. A box ends through a button
 * click, a captured key or its timeout, and what ends it sets the result through accept(),
 * reject() or the answer fields.
 */
#include "ui/dialogs/msgbox/MsgBox.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

namespace img = graphics::img;

namespace {

bool isClick(const Command& command) { return command.id == ClickableImage::kClickCommand; }

}  // namespace

// --- MsgBox ---------------------------------------------------------------------------------------

MsgBox::MsgBox(const os::String& caption, const os::String& name, const os::String& text,
               std::int32_t timeoutMs)
    : MessageBoxDlg(caption, 0), name_(name), text_(text), timeout_(timeoutMs) {}

MsgBox::~MsgBox() {
    // The timer was started with this box as its target, so it must not fire after the box is
    // gone.
    Toolkit::killTimer(timer_);
    // The kept widgets that no grid holds any more are this box's to free.
    for (Widget* widget : kept_) {
        if (!widget->parent()) delete widget;
    }
}

// Null is dropped here, so the loops over kept_ can use each entry unchecked. Register a widget
// once only: the destructor deletes every entry without a parent, and would delete a duplicate
// twice.
void MsgBox::keepAcrossLayouts(Widget* widget) {
    if (widget) (void)kept_.pushBack(widget);
}

// Called from both create() and buildLayout(), so whichever runs first makes the buttons. It can't
// move to the constructor, where the call to createButtons() would not reach a subclass's
// override.
void MsgBox::createButtonsOnce() {
    if (buttonsMade_) return;
    buttonsMade_ = true;
    createButtons();
}

void MsgBox::create() {
    createButtonsOnce();
    buildLayout();
}

void MsgBox::setScreenSize(std::int32_t width, std::int32_t height) {
    MessageBoxDlg::setScreenSize(width, height);
    // Before the first layout there is nothing to rebuild, and a zero width or height gives no
    // room to lay out in.
    if (built_ && width != 0 && height != 0) buildLayout();
}

// The order matters: createText() reads the panel's picture for margins and colour and buttonArea_
// for the height the buttons take, so both must be set before it runs.
void MsgBox::buildLayout() {
    createButtonsOnce();
    if (grid_) {
        // The kept buttons leave the old grid before it is deleted, so that they outlive it and
        // can go into the next one.
        for (Widget* widget : kept_) {
            if (widget->parent() == grid_) grid_->removeChild(widget);
        }
        delete grid_;
        // Cleared until the new ones exist, because applyTextColour() tests both for null before
        // it uses them.
        panel_ = nullptr;
        label_ = nullptr;
    }
    // In the tree before the buttons arrive, so that they can take the focus.
    grid_ = new GridLayout(contentWidget(), 0, 0, Widget::kFillWidth);
    buttonArea_ = layoutButtons();
    panel_ = new ImageWidget(nullptr, panelImage(), 1, 1);
    (void)createText();
    // The panel spans all the button columns in row 0, which is why every layoutButtons() starts
    // at row 1. The span is at least 1 even if columns_ is 0.
    grid_->addWidget(panel_, 0, 0, std::max<std::uint32_t>(columns_, 1), 1);
    built_ = true;
    centerBox();
}

Size MsgBox::createText() {
    Size client;
    clientSize(client);
    const graphics::Picture& body = this->body()->picture();
    const graphics::Picture& frame = panel_->picture();
    // The box takes three quarters of the screen's width (centerBox); the
    // text gets what the body's and the panel's margins leave of it.
    const std::int32_t boxWidth = std::max(client.width * 3 / 4, body.naturalWidth);
    // With a client width of 480, a body picture 300 wide and four margins of 10, the box is
    // max(360, 300) = 360 and the text gets 320. The floor of 1 keeps the width positive when the
    // margins use up the whole box.
    const std::int32_t textWidth = std::max(1, boxWidth - body.left - body.right - frame.left - frame.right);
    label_ = new TextLabel(nullptr, text_, 0, Widget::kFillWidth, fontIndex_, frame.colours[0], false);
    // The width is fixed and the height starts at 0; layout() then finds the height the wrapped
    // text needs, which the check below compares with the screen.
    label_->autoHeight = 1;
    label_->setSize(Size{textWidth, 0});
    label_->layout();
    // A message higher than the screen is cut to the height the rest leaves.
    const std::int32_t rest =
        header()->height() + body.top + body.bottom + frame.top + frame.bottom + buttonArea_.height;
    // With a client height of 800 and a rest of 200, a label higher than 600 is cut to 600.
    // Automatic height is turned off first so that the set height holds, and it goes no lower than
    // 0 when the rest alone exceeds the screen.
    if (client.height > 0 && label_->height() + rest > client.height) {
        label_->autoHeight = 0;
        label_->setSize(Size{textWidth, std::max(0, client.height - rest)});
    }
    panel_->addChild(label_);
    return panel_->size();
}

// Only kLastPlace changes the button's face; the first and middle places look the same. The button
// has no parent until layoutButtons() puts it in a grid, and kept_ covers its ownership until
// then.
ImageButton* MsgBox::createMenuButton(const os::String& text, const graphics::ImageSpec& icon,
                                      const graphics::ImageSpec* pressedIcon, std::int32_t place,
                                      bool disabled) {
    const bool last = place == kLastPlace;
    auto* button =
        new OverlayButton(nullptr, text, last ? img::kSmPopupMenuButtonLast : img::kSmPopupMenuButton,
                          last ? &img::kSmPopupMenuButtonLastP : &img::kSmPopupMenuButtonP,
                          &img::kSmPopupMenuButtonD, icon, pressedIcon, nullptr, kButtonFont);
    button->setFlags(Widget::kFillWidth);
    if (disabled) button->setDisabled(true);
    keepAcrossLayouts(button);
    return button;
}

void MsgBox::killTimers() {
    Toolkit::killTimer(timer_);
    MessageBoxDlg::killTimers();
}

void MsgBox::resume() {
    // A timeout of 0 means the box waits without limit. A timer_ of -1 means none is running, so a
    // repeated resume does not start a second one. A started timer gets the full timeout, not what
    // was left of an earlier one.
    if (timeout_ != 0 && timer_ == -1)
        timer_ = Toolkit::startTimer(static_cast<std::uint32_t>(timeout_), this);
    MessageBoxDlg::resume();
    // Whatever changed the skin or the label while the box was covered, it
    // comes back in the panel's colour.
    applyTextColour();
}

void MsgBox::suspend() {
    // The timeout does not run on while the box is covered.
    Toolkit::killTimer(timer_);
    MessageBoxDlg::suspend();
}

void MsgBox::invoke(std::int32_t timerId, std::intptr_t value) {
    // An idle timer_ is -1 too, so without the first test a call with -1 would count as a timeout.
    if (timerId != -1 && timerId == timer_) {
        Toolkit::killTimer(timer_);
        // Set before reject(), so that a timeout can be told from a refusal by the user.
        timedOut_ = 1;
        reject();
        return;
    }
    MessageBoxDlg::invoke(timerId, value);
}

void MsgBox::onSkinChanged() {
    MessageBoxDlg::onSkinChanged();
    // A skin changed while the box is on top: it is not activated again.
    applyTextColour();
}

void MsgBox::applyTextColour() {
    if (!label_ || !panel_) return;
    TextColors colours;
    colours.text = panel_->picture().colours[0];
    label_->setColors(colours);
}

// --- QuestionMsgBox -------------------------------------------------------------------------------

QuestionMsgBox::QuestionMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                               std::int32_t kind, std::int32_t timeoutMs)
    : MsgBox(caption, name, text, timeoutMs), boxKind_(kind) {
    // The two answers sit side by side, and buildLayout() stretches the panel over both columns.
    columns_ = 2;
}

void QuestionMsgBox::createButtons() {
    createFirstButton(os::tr(u"Yes"));
    createSecondButton(os::tr(u"No"));
}

void QuestionMsgBox::createFirstButton(const os::String& text) {
    first_ = new CompoundButton(nullptr, text, &img::kSmPopupMenuButtonLeft, &img::kSmPopupMenuButtonLeftP,
                                img::kPmOkPopup, &img::kPmOkPopupP, kButtonFont);
    first_->setFlags(Widget::kFillWidth);
    keepAcrossLayouts(first_);
}

void QuestionMsgBox::createSecondButton(const os::String& text) {
    second_ = new CompoundButton(nullptr, text, &img::kSmPopupMenuButtonRight, &img::kSmPopupMenuButtonRightP,
                                 img::kPmCloseMenuPopup, &img::kPmCloseMenuPopupP, kButtonFont);
    second_->setFlags(Widget::kFillWidth);
    keepAcrossLayouts(second_);
}

// Returns the space the buttons take; createText() subtracts its height from the screen. Two
// buttons of 100 by 60 give 200 by 60, and a lone one of that size gives the same, as it covers
// both columns.
Size QuestionMsgBox::layoutButtons() {
    GridLayout* grid = buttonGrid();
    if (first_ && second_) {
        grid->addWidget(first_, 0, 1);
        grid->addWidget(second_, 1, 1);
        setFocusOrder(first_, 0);
        setFocusOrder(second_, 1);
        setFocus(first_);
        return {first_->width() + second_->width(), first_->height()};
    }
    // A subclass may create just one of the two: OkMsgBox has only first_, CancelMsgBox only
    // second_.
    Widget* only = first_ ? first_ : second_;
    if (!only) return {};
    // Across both columns: a lone answer takes the box's width.
    grid->addWidget(only, 0, 1, 2, 1);
    setFocusOrder(only, 0);
    setFocus(only);
    return {2 * only->width(), only->height()};
}

const graphics::ImageSpec& QuestionMsgBox::panelImage() const {
    // One descriptor per purpose, all of the same picture.
    switch (boxKind_) {
    case kWarning:
        return img::kMbMessageBody;
    case kError:
        return img::kMbMessageBody_2;
    case kQuestion:
        return img::kMbMessageBody_3;
    default:
        return img::kMbMessageBody_4;
    }
}

void QuestionMsgBox::onWidgetCommand(Widget* widget, Command& command) {
    MsgBox::onWidgetCommand(widget, command);
    // closed is tested after the base class has seen the command, so a box that is already
    // finished keeps its result. The null test matters because first_ or second_ may be null and
    // would otherwise equal a null widget.
    if (!isClick(command) || !widget || closed) return;
    if (widget == first_) {
        accept();
    } else if (widget == second_) {
        reject();
    }
}

// --- OkMsgBox, CancelMsgBox, KeyCaptureMsgBox -----------------------------------------------------

OkMsgBox::OkMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                   std::int32_t kind, std::int32_t timeoutMs, const os::String& okText)
    : QuestionMsgBox(text, caption, name, kind, timeoutMs), okText_(okText) {}

void OkMsgBox::createButtons() { createFirstButton(okText_); }

CancelMsgBox::CancelMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                           std::int32_t kind, std::int32_t timeoutMs)
    : QuestionMsgBox(text, caption, name, kind, timeoutMs) {}

void CancelMsgBox::createButtons() { createSecondButton(os::tr(u"Cancel")); }

void CancelMsgBox::createSecondButton(const os::String& text) {
    // The only button has the left face, with the close icon.
    second_ = new CompoundButton(nullptr, text, &img::kSmPopupMenuButtonLeft, &img::kSmPopupMenuButtonLeftP,
                                 img::kPmCloseMenuPopup, &img::kPmCloseMenuPopupP, kButtonFont);
    second_->setFlags(Widget::kFillWidth);
    keepAcrossLayouts(second_);
}

KeyCaptureMsgBox::KeyCaptureMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                                   std::int32_t kind, std::int32_t timeoutMs)
    : CancelMsgBox(text, caption, name, kind, timeoutMs) {}

bool KeyCaptureMsgBox::keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) {
    // Every key is the box's: none reaches a bound action.
    if (closed) return true;
    // The key code is the high byte and the low byte is ignored: 0x4101 gives 0x41.
    const std::int32_t code = key >> 8;
    // Tested before the lookup, so the cancel key can never be captured, and it closes the box on
    // press and release alike.
    if (code == kCancelKey) {
        reject();
        return true;
    }
    const int index = KeyBindings::findKey(code, pressed, extra);
    // A negative index is an unknown key: it is swallowed and the box stays open. captured_ holds
    // the index from findKey(), not the key code, and is set before the box is accepted.
    if (index >= 0) {
        captured_ = index;
        accept();
    }
    return true;
}

// --- ButtonsMsgBox --------------------------------------------------------------------------------

ButtonsMsgBox::ButtonsMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                             const Button& first, const Button& second, const Button& third,
                             std::int32_t timeoutMs, std::int32_t focusIndex, std::uint8_t disabledMask)
    : MsgBox(caption, name, text, timeoutMs),
      specs_{first, second, third},
      focusIndex_(focusIndex),
      count_(3),
      disabledMask_(disabledMask) {}

// The third spec is only a filler: with count_ at 2 the loops below never reach it.
ButtonsMsgBox::ButtonsMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                             const Button& first, const Button& second, std::int32_t timeoutMs,
                             std::int32_t focusIndex, std::uint8_t disabledMask)
    : MsgBox(caption, name, text, timeoutMs),
      specs_{first, second, Button{}},
      focusIndex_(focusIndex),
      count_(2),
      disabledMask_(disabledMask) {}

void ButtonsMsgBox::createButtons() {
    for (std::int32_t i = 0; i < count_; ++i) {
        // With two buttons the places are first and last; with three, the one between them is the
        // middle.
        const std::int32_t place = i == 0 ? kFirstPlace : (i == count_ - 1 ? kLastPlace : kMiddlePlace);
        // Bit i of the mask disables button i: a mask of 4 gives (4 >> 2) & 1 = 1 for the third
        // button and 0 for the others.
        buttons_[i] = createMenuButton(specs_[i].text, specs_[i].icon, &specs_[i].pressedIcon, place,
                                       (disabledMask_ >> i) & 1);
    }
}

Size ButtonsMsgBox::layoutButtons() {
    Size area;
    for (std::int32_t i = 0; i < count_; ++i) {
        ImageButton* button = buttons_[i];
        if (!button) continue;
        buttonGrid()->addWidget(button, 0, static_cast<std::uint32_t>(i + 1));
        setFocusOrder(button, i);
        // The buttons are stacked, so the area is as wide as the widest and as high as all
        // together: three of height 60 give 180.
        area.width = std::max(area.width, button->width());
        area.height += button->height();
    }
    if (ImageButton* focused = button(focusIndex_)) setFocus(focused);
    return area;
}

const graphics::ImageSpec& ButtonsMsgBox::panelImage() const { return img::kMbMessageBody_4; }

void ButtonsMsgBox::onWidgetCommand(Widget* widget, Command& command) {
    MsgBox::onWidgetCommand(widget, command);
    if (!isClick(command) || !widget || closed) return;
    if (widget == buttons_[0]) {
        // The first button is a third outcome besides accept and reject, so it closes the box by
        // hand with an answer of its own.
        answer = 2;
        closed = true;
        result = 0;
    } else if (widget == buttons_[1]) {
        accept();
    } else if (widget == buttons_[2]) {
        reject();
    }
}

// --- PromptActionMsgBox ---------------------------------------------------------------------------

PromptActionMsgBox::PromptActionMsgBox(const os::String& text, const os::String& caption,
                                       const os::String& actionText, const os::String& cancelText,
                                       std::int32_t timeoutMs)
    : MsgBox(caption, os::String(u"promptActionMsgBox"), text, timeoutMs) {
    // Both buttons are made in the constructor, so layoutButtons() can use them without null
    // tests. If the box is never laid out they have no parent, and the destructor frees them
    // through kept_.
    action_ = createMenuButton(actionText, img::kPmOk, &img::kPmOkP, kMiddlePlace, false);
    cancel_ = createMenuButton(cancelText.isEmpty() ? os::tr(u"Cancel") : cancelText, img::kPmCloseMenu,
                               &img::kPmCloseMenuP, kLastPlace, false);
}

Size PromptActionMsgBox::layoutButtons() {
    buttonGrid()->addWidget(action_, 0, 1);
    buttonGrid()->addWidget(cancel_, 0, 2);
    setFocusOrder(action_, 0);
    setFocusOrder(cancel_, 1);
    setFocus(action_);
    return {std::max(action_->width(), cancel_->width()), action_->height() + cancel_->height()};
}

const graphics::ImageSpec& PromptActionMsgBox::panelImage() const { return img::kMbMessageBody_4; }

void PromptActionMsgBox::onWidgetCommand(Widget* widget, Command& command) {
    MsgBox::onWidgetCommand(widget, command);
    // As in the other boxes, only a click on a box that is still open may set the result.
    if (!isClick(command) || !widget || closed) return;
    if (widget == action_) {
        accept();
    } else if (widget == cancel_) {
        reject();
    }
}

}  // namespace ui
