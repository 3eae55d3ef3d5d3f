// The window every screen of the program derives from.  It owns a widget
// tree that fills the screen: a root, an optional background and a column
// with the title band (left button, title, right button), the content the
// screen builds, and an optional bar of dialog buttons.  Pointer, key,
// character and timer input become events for the tree (DialogInput.cpp);
// the commands that handlers post run after each event, in order.
//
// Built by its caller, run modally through the window layer, destroyed by
// the caller.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/AppListener.h"
#include "app/window/Window.h"
#include "base/collections/List.h"
#include "base/collections/Vector.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/controls/ImageButtons.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/ImageWidgets.h"

namespace graphics {
class Canvas;
class PainterCanvas;
class TextLayoutBase;
struct Picture;
}  // namespace graphics

namespace ui {

class Command;
class GridLayout;
class HBox;
class PaddingBox;
class TextLabel;
class UIEvent;
class VBox;

// The title band: "dlg_title.png" stretched across the top.
class TitlePanel : public ImageWidget {
public:
    explicit TitlePanel(Widget* parent);
};

// A button that never takes the focus and answers taps 30 pixels around it.
class WideTouchButton : public ImageButton {
public:
    static constexpr std::int32_t kTapMargin = 30;

    WideTouchButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                    const graphics::ImageSpec* pressedImage, std::int32_t fontIndex);
    WideTouchButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                    const graphics::ImageSpec* pressedImage, const graphics::ImageSpec* disabledImage,
                    std::int32_t fontIndex);

    bool canFocus(Widget* candidate) override;
    bool getTapArea(Rect& area) override;
    bool hitTest(const Point& point) override;
};

// A button of the bottom bar: never focused, no tap area of its own.
class DialogBarButton : public ImageButton {
public:
    static constexpr std::int32_t kFont = 20;  // "ButtonsBottomMenuFont"

    DialogBarButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                    const graphics::ImageSpec* pressedImage, const graphics::ImageSpec* disabledImage);

    bool canFocus(Widget* candidate) override;
};

// The images and caption of a title button kind.
struct TitleButtonLook {
    const graphics::ImageSpec* image = nullptr;
    const graphics::ImageSpec* pressedImage = nullptr;
    // Null: the kind has no disabled image.
    const graphics::ImageSpec* disabledImage = nullptr;
    os::String caption;
};

// What a pressed dialog button reports to.
class ButtonCommandHandler {
public:
    virtual ~ButtonCommandHandler();
    virtual void onButtonCommand(std::int32_t commandId, bool& handled, std::int32_t command) = 0;
};

class BaseDlg : public app::Window, public os::Functor, public ButtonCommandHandler, public app::AppListener {
public:
    static constexpr std::int32_t kTitleFont = 50;        // "FullScreenDialogTitleFont"
    static constexpr std::int32_t kTitleButtonFont = 21;  // "DialogTitleButtonFont"
    static constexpr std::int32_t kDialogColour = 38;     // "DlgBgColor1"
    static constexpr std::uint32_t kBlinkPeriod = 500;
    // Press tolerance, in skin size units on each side of the press point.
    static constexpr std::int32_t kPressTolerance = 30;
    // Virtual keys the dialog reacts to itself.
    static constexpr std::uint8_t kTabKey = 9;
    static constexpr std::uint8_t kEnterKey = 13;

    BaseDlg(const os::String& caption, const os::String& sourceCaption, bool showTitle,
            bool withDialogBackground, bool withSideMargins, bool withScreenBackground);
    ~BaseDlg() override;
    BaseDlg(const BaseDlg&) = delete;
    BaseDlg& operator=(const BaseDlg&) = delete;

    // --- Window ---------------------------------------------------------------
    void setCaption(const os::String& text) override;
    const os::String& caption() const override { return caption_; }
    const os::String& sourceCaption() const override { return sourceCaption_; }
    bool closesWithChild() override { return true; }
    bool needsRepaint(const os::Rect& rect) override;
    bool isOverlay() override { return overlay != 0; }
    // The skin's dialog colour, its red, green and blue halved level times.
    void dimColor(std::uint32_t& colour, std::int32_t level) override;
    void killTimers() override;
    void resume() override;
    void suspend() override;
    // kCloseCommand closes the dialog with the value as its result.
    bool onCommand(std::int32_t id, std::intptr_t value) override;
    bool pointerUp(std::int32_t x, std::int32_t y) override;
    bool pointerDown(std::int32_t x, std::int32_t y) override;
    bool pointerHold(std::int32_t x, std::int32_t y) override;
    bool pointerPress(std::int32_t x, std::int32_t y) override { return pointerDown(x, y); }
    bool pointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void twoFingerDown(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { cancelPress(); }
    bool fling(std::int32_t x, std::int32_t y, float vx, float vy) override;
    // The window's slot has no result; slideInside tells it.
    void slideTo(std::int32_t x, std::int32_t y) override { slideInside(x, y); }
    void keyDown(std::uint16_t key) override;
    bool keyUp(std::uint16_t key) override;
    bool charInput(char16_t character) override;
    bool keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) override;
    void setScreenSize(std::int32_t width, std::int32_t height) override;
    void paint(graphics::Painter& painter) override;
    // The status panel over the whole screen (DialogPopups.cpp).  The flags
    // are the caller's: Cancel marks them cancelled, and a value that
    // arrives after the dialog closed marks them closed.
    void beginStatus(const os::String& text, const os::String& title,
                     const os::StatusFlagsRef& flags) override;
    // Clamped to the bar's range.
    void setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) override;
    void setStatusText(const os::String& text) override;
    void endStatus() override;

    // --- The dialog's own operations --------------------------------------------
    virtual std::int32_t setFocusOrder(Widget* widget, std::int32_t position);
    virtual bool setFocus(Widget* widget);
    virtual bool focusNext();
    virtual bool focusPrev();
    virtual bool focusLeft();
    virtual bool focusRight();
    virtual bool focusUp();
    virtual bool focusDown();
    virtual Widget* focusedWidget();
    virtual void dropFocus();
    virtual Widget* contentWidget() { return content_; }
    virtual bool pointerUpOutside(std::int32_t, std::int32_t) { return false; }
    virtual bool activateFocused();
    virtual bool longTapAt(std::int32_t x, std::int32_t y);
    virtual bool holdAt(std::int32_t x, std::int32_t y);
    virtual bool unhandledKey(std::uint16_t) { return false; }
    virtual void setTitleHidden(bool hidden);
    virtual void beforeEvent(UIEvent&) {}
    virtual void afterEvent(UIEvent&) {}
    virtual void onWidgetCommand(Widget* widget, Command& command);
    virtual void clientSize(Size& out);
    // The key-binding actions; 0 here.
    virtual bool runAction(std::int32_t) { return false; }
    virtual std::int32_t holdDelay() { return 900; }
    virtual std::int32_t repeatDelay() { return 200; }
    // Destroys the popup shown now (and, unless keepPending, every popup
    // waiting its turn); with showNext the oldest waiting one comes up.
    virtual void closePopup(bool keepPending, bool showNext);

    // The timer handler: every timer the dialog starts runs onTimer.
    void invoke(std::int32_t timerId, std::intptr_t) override { onTimer(timerId); }
    void onButtonCommand(std::int32_t, bool& handled, std::int32_t) override { handled = true; }
    void onSkinChanged() override { restyle(); }

    // --- Popups (DialogPopups.cpp) ------------------------------------------------
    // The dialog takes the widget.  It shows for seconds (0: the setting
    // "HideMenuTime", 30 when that is 0 too) unless another popup is up, in
    // which case it waits its turn, first in first out.
    void showPopup(Widget* widget, std::int32_t seconds);
    void startPopupTimer(std::int32_t seconds);
    void showNextPopup();
    // Destroys the popup (and with dropPending the waiting ones) without
    // asking for a redraw or touching the timer.
    void deletePopups(bool dropPending);
    // A balloon whose pointer sits at (x, y), holding widget.
    void showBalloon(std::int32_t x, std::int32_t y, Widget* widget, std::int32_t seconds);
    void showBalloonText(std::int32_t x, std::int32_t y, const os::String& text, std::int32_t seconds);
    // The balloon body's picture, for dialogs that draw balloons themselves.
    static void balloonPicture(graphics::Picture& picture);
    Widget* popup() const { return popup_; }
    std::uint32_t pendingPopupCount() const { return pendingPopups_.count(); }
    std::int32_t popupTimer() const { return popupTimer_; }
    Widget* statusPanel() const { return statusPanel_; }

    // --- Title ------------------------------------------------------------------
    void setSubCaption(const os::String& text);
    void updateTitle();
    // The label owns the drawer from here on.
    void setTitleTextLayout(graphics::TextLayoutBase* drawer);
    void relayoutTitle();
    // Moves the title onto a panel of its own over the content.
    void overlayTitle();
    ImageButton* addLeftButton(std::int32_t kind, const os::String& caption);
    ImageButton* addRightButton(std::int32_t kind, const os::String& caption);
    void setButtonKind(ImageButton* button, std::int32_t rightKind, const os::String& caption);
    // The images of a kind, and its default caption when caption is empty;
    // unknown kinds take kind 0's images and an empty caption.
    static TitleButtonLook leftButtonLook(std::int32_t kind, const os::String& caption);
    static TitleButtonLook rightButtonLook(std::int32_t kind, const os::String& caption);

    // --- Bottom bar -----------------------------------------------------------------
    void setButtonBar(bool inMainBox, bool spread);
    // Null before setButtonBar.  Command id -1: the button reports no
    // command (its clicks are recognised by the widget).
    ImageButton* addDialogButton(const os::String& caption, const graphics::ImageSpec& image,
                                 const graphics::ImageSpec* pressedImage,
                                 const graphics::ImageSpec* disabledImage, std::int32_t commandId);

    // --- Events -----------------------------------------------------------------------
    bool dispatchEvent(UIEvent& event);
    // The press ends without a click.
    void cancelPress();
    // Whether the point lies in the press tolerance rectangle; leaving it
    // forgets that the press stayed inside.
    bool slideInside(std::int32_t x, std::int32_t y);
    void notifyFocusChange(Widget* oldFocus, Widget* newFocus);
    bool activateWidget(Widget* widget);
    void saveFocus();
    void restoreFocus();
    void onTimer(std::int32_t timerId);
    void blinkStep();
    void restartBlink();

    // --- Drawing and animations -------------------------------------------------------
    // The tree (and the popup over it) drawn onto canvas; the update
    // request that follows asks for more frames while animations run.
    void renderTo(graphics::Canvas& canvas);
    void beginAnimation();
    void endAnimation();
    static void beginTopAnimation();
    static void endTopAnimation();
    static void markTopDirty();
    void stopAnimations();
    static void setPendingFrame(std::uint8_t value) { pendingFrame_ = value; }
    // After a skin or day/night change.
    void restyle();

    // Helpers for dialog builders.
    static PaddingBox* paddedBox(Widget* parent);
    static GridLayout* spacedGrid(Widget* parent);

    Widget* root() const { return root_.get(); }
    VBox* mainBox() const { return mainBox_; }
    TitlePanel* titlePanel() const { return titlePanel_; }
    GridLayout* titleGrid() const { return titleGrid_; }
    TextLabel* titleLabel() const { return titleLabel_; }
    PaddingBox* marginBox() const { return marginBox_; }
    HBox* buttonBar() const { return buttonBar_; }
    PaddingBox* barBox() const { return barBox_; }
    const os::Vector<ImageButton*>& dialogButtons() const { return dialogButtons_; }
    const os::String& subCaption() const { return subCaption_; }
    const Rect& pressRect() const { return pressRect_; }
    bool pressInside() const { return pressInside_ != 0; }
    std::uint8_t pressedKey() const { return pressedKey_; }
    std::uint8_t blinkPhase() const { return blinkPhase_; }
    std::int32_t blinkTimer() const { return blinkTimer_; }
    std::int32_t holdTimer() const { return holdTimer_; }
    std::int32_t repeatTimer() const { return repeatTimer_; }

    std::uint8_t overlay = 0;
    std::uint8_t repaintAll = 0;
    // When set, the side margins also leave the skin's bottom margin.
    std::uint8_t bottomMargin = 0;

protected:
    // The popup and status panel of the dialog; null while none is shown.
    Widget* popup_ = nullptr;
    Widget* statusPanel_ = nullptr;
    // The status panel's Cancel button, which alone takes Enter while the
    // panel is shown.
    Widget* statusCancel_ = nullptr;
    struct PendingPopup {
        Widget* widget;
        std::int32_t seconds;
    };
    // Owned, in arrival order.
    os::List<PendingPopup> pendingPopups_;
    std::int32_t popupTimer_ = -1;
    std::int32_t savedFocus_ = -1;
    std::unique_ptr<Widget> root_;
    Widget* content_ = nullptr;

private:
    void layoutTitle();
    void applyTitleStyle();
    // The tree that events go to.
    Widget* eventTree() const { return statusPanel_ ? statusPanel_ : root_.get(); }
    Widget* capture();
    void setCaptureWidget(Widget* widget);
    // dispatchEvent; with captureTarget the widget that took the event (or
    // none) becomes the capture before the posted commands run.
    bool deliver(UIEvent& event, bool captureTarget);

    static inline std::uint8_t pendingFrame_ = 0;

    std::int32_t blinkTimer_ = -1;
    std::int32_t holdTimer_ = -1;
    std::int32_t repeatTimer_ = -1;
    std::uint8_t pressedKey_ = 0;
    std::unique_ptr<graphics::PainterCanvas> canvas_;
    os::String caption_;
    os::String sourceCaption_;
    TitlePanel* titlePanel_ = nullptr;
    GridLayout* titleGrid_ = nullptr;
    TextLabel* titleLabel_ = nullptr;
    VBox* mainBox_ = nullptr;
    PaddingBox* marginBox_ = nullptr;
    HBox* buttonBar_ = nullptr;
    std::uint8_t blinkPhase_ = 0;
    std::int32_t pressX_ = 0;
    std::int32_t pressY_ = 0;
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
    std::uint8_t clickDone_ = 1;
    os::String subCaption_;
    std::uint8_t pressInside_ = 0;
    Rect pressRect_{0, 0, 0, 0};
    PaddingBox* barBox_ = nullptr;
    std::uint8_t barSpread_ = 0;
    os::Vector<ImageButton*> dialogButtons_;
};

}  // namespace ui
