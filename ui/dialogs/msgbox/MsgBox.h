// The program's message boxes: a message in a panel above one, two or three
// buttons, centred over whatever is on top.  Each box is built on the
// caller's stack, run modally and read afterwards: its answer (StdDlg's
// answer word), whether its time-out closed it, and for the key capture the
// key that was pressed.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/dialogs/MessageBoxDlg.h"

namespace ui {

class GridLayout;
class ImageButton;
class ImageWidget;
class TextLabel;

class MsgBox : public MessageBoxDlg {
public:
    static constexpr std::int32_t kTextFont = 2;
    static constexpr std::int32_t kButtonFont = 53;  // "PopupMenuButtonFont"
    // Kinds: the message's purpose.
    static constexpr std::int32_t kInformation = 0;
    static constexpr std::int32_t kWarning = 1;
    static constexpr std::int32_t kError = 2;
    static constexpr std::int32_t kQuestion = 3;
    // Places of a stacked button.
    static constexpr std::int32_t kFirstPlace = 0;
    static constexpr std::int32_t kMiddlePlace = 1;
    static constexpr std::int32_t kLastPlace = 2;

    // timeoutMs 0: no time-out.
    MsgBox(const os::String& caption, const os::String& name, const os::String& text, std::int32_t timeoutMs);
    ~MsgBox() override;

    // Builds the buttons and lays the box out; the modal run calls it.
    void create() override;
    void killTimers() override;
    // The time-out starts when the box is shown; the message takes the
    // panel's colour again.
    void resume() override;
    void suspend() override;
    void invoke(std::int32_t timerId, std::intptr_t value) override;
    void onSkinChanged() override;
    // The box is laid out again for the new screen.
    void setScreenSize(std::int32_t width, std::int32_t height) override;

    // --- The box's own operations ----------------------------------------------
    virtual void buildLayout();
    // The message label in the panel; the panel's size.
    virtual Size createText();
    virtual ImageButton* createMenuButton(const os::String& text, const graphics::ImageSpec& icon,
                                          const graphics::ImageSpec* pressedIcon, std::int32_t place,
                                          bool disabled);
    // Puts the buttons into the grid and focuses one; the size of the area.
    virtual Size layoutButtons() = 0;
    virtual const graphics::ImageSpec& panelImage() const = 0;

    const os::String& name() const { return name_; }
    const os::String& message() const { return text_; }
    bool timedOut() const { return timedOut_ != 0; }
    std::int32_t timeout() const { return timeout_; }
    std::int32_t timeoutTimer() const { return timer_; }
    ImageWidget* panel() const { return panel_; }
    TextLabel* messageLabel() const { return label_; }
    GridLayout* buttonGrid() const { return grid_; }

protected:
    void applyTextColour();
    // Widgets that outlive a new layout: a layout takes them out of the old
    // grid before it goes.
    void keepAcrossLayouts(Widget* widget);

    // The columns the message panel spans.
    std::uint32_t columns_ = 1;
    bool built_ = false;

private:
    void createButtonsOnce();
    virtual void createButtons() {}

    os::Vector<Widget*> kept_;
    Size buttonArea_;
    ImageWidget* panel_ = nullptr;
    GridLayout* grid_ = nullptr;
    TextLabel* label_ = nullptr;
    os::String name_;
    os::String text_;
    std::int32_t fontIndex_ = kTextFont;
    std::int32_t timeout_;
    std::int32_t timer_ = -1;
    std::uint8_t timedOut_ = 0;
    bool buttonsMade_ = false;
};

// Yes and No side by side: 1 for Yes, 0 for No.
class QuestionMsgBox : public MsgBox {
public:
    QuestionMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                   std::int32_t kind, std::int32_t timeoutMs);

    void onWidgetCommand(Widget* widget, Command& command) override;
    Size layoutButtons() override;
    const graphics::ImageSpec& panelImage() const override;

    virtual void createFirstButton(const os::String& text);
    virtual void createSecondButton(const os::String& text);

    Widget* firstButton() const { return first_; }
    Widget* secondButton() const { return second_; }
    std::int32_t boxKind() const { return boxKind_; }

protected:
    void createButtons() override;

    Widget* first_ = nullptr;
    Widget* second_ = nullptr;
    std::int32_t boxKind_;
};

// One button with the given text: 1.
class OkMsgBox : public QuestionMsgBox {
public:
    OkMsgBox(const os::String& text, const os::String& caption, const os::String& name, std::int32_t kind,
             std::int32_t timeoutMs, const os::String& okText);

private:
    void createButtons() override;
    os::String okText_;
};

// One "Cancel" button: 0.
class CancelMsgBox : public QuestionMsgBox {
public:
    CancelMsgBox(const os::String& text, const os::String& caption, const os::String& name, std::int32_t kind,
                 std::int32_t timeoutMs);
    void createSecondButton(const os::String& text) override;

private:
    void createButtons() override;
};

// Waits for a key the program can bind: 1 with its index, 0 for Cancel or
// the Enter key.  Bound actions do not run while it is open.
class KeyCaptureMsgBox : public CancelMsgBox {
public:
    static constexpr std::int32_t kCancelKey = 13;

    KeyCaptureMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                     std::int32_t kind, std::int32_t timeoutMs);
    bool keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) override;

    std::int32_t capturedKey() const { return captured_; }

private:
    std::int32_t captured_ = -1;
};

// Two or three buttons stacked like a popup menu: 2, 1 and 0 for the first,
// second and third.
class ButtonsMsgBox : public MsgBox {
public:
    struct Button {
        os::String text;
        graphics::ImageSpec icon;
        graphics::ImageSpec pressedIcon;
    };

    ButtonsMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                  const Button& first, const Button& second, const Button& third, std::int32_t timeoutMs,
                  std::int32_t focusIndex, std::uint8_t disabledMask);
    // The second button is the last one.
    ButtonsMsgBox(const os::String& text, const os::String& caption, const os::String& name,
                  const Button& first, const Button& second, std::int32_t timeoutMs, std::int32_t focusIndex,
                  std::uint8_t disabledMask);

    void onWidgetCommand(Widget* widget, Command& command) override;
    Size layoutButtons() override;
    const graphics::ImageSpec& panelImage() const override;

    std::int32_t buttonCount() const { return count_; }
    ImageButton* button(std::int32_t index) const {
        return index >= 0 && index < count_ ? buttons_[index] : nullptr;
    }
    std::uint8_t disabledMask() const { return disabledMask_; }

private:
    void createButtons() override;

    Button specs_[3];
    std::int32_t focusIndex_;
    std::int32_t count_;
    ImageButton* buttons_[3] = {nullptr, nullptr, nullptr};
    std::uint8_t disabledMask_;
};

// An action and a cancel button, stacked: 1 for the action, 0 for cancel.
class PromptActionMsgBox : public MsgBox {
public:
    // An empty cancelText shows "Cancel".
    PromptActionMsgBox(const os::String& text, const os::String& caption, const os::String& actionText,
                       const os::String& cancelText, std::int32_t timeoutMs);

    void onWidgetCommand(Widget* widget, Command& command) override;
    Size layoutButtons() override;
    const graphics::ImageSpec& panelImage() const override;

    ImageButton* actionButton() const { return action_; }
    ImageButton* cancelButton() const { return cancel_; }

private:
    ImageButton* action_ = nullptr;
    ImageButton* cancel_ = nullptr;
};

}  // namespace ui
