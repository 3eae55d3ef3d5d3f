// The balloon the map screen announces events in (a news or chat message,
// a friendship answer, a finished map installation): a framed header with an
// icon and a title, a separator, a framed body with the text, and a row of
// two buttons.  It hangs at the top of the map screen in line with the
// on-map button of its event.  Each kind of balloon decides what its buttons
// do; this base builds the look and closes the balloon.
//
// Also here: where a notice is shown (NoticeAnchor), and the map screen's own
// plain title-and-text balloon.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/Widget.h"

namespace graphics {
class TextLayoutBase;
}

namespace ui {
class BaseDlg;
class ClickableImage;
class CompoundButton;
class GridLayout;
class ImageWidget;
class PaddingBox;
class TextLabel;
class UIEvent;
}  // namespace ui

namespace screens {

class OnMapButton;

// Skin fonts the notices use.
namespace NoticeFont {
inline constexpr std::int32_t kFont = 4;
inline constexpr std::int32_t kBold = 6;
inline constexpr std::int32_t kPopupButtons = 53;
inline constexpr std::int32_t kNewsHeader = 116;
inline constexpr std::int32_t kNewsBody = 117;
inline constexpr std::int32_t kNewsButtons = 118;
}  // namespace NoticeFont

// Where a notice goes up: at an on-map button, in the window that owns the
// popups.  Popups wait their turn there, first in first out.
class NoticeAnchor {
public:
    virtual ~NoticeAnchor() = default;
    // Takes the widget, which shows for seconds (0: the "HideMenuTime" time).
    virtual void showPopup(ui::Widget* widget, std::int32_t seconds) = 0;
    // A plain text popup.
    virtual void showHint(const os::String& text, std::int32_t seconds) = 0;
    // The window whose popups the notices are; null when there is none.
    virtual ui::BaseDlg* window() = 0;
};

// An on-map button in the map window.  The button must outlive the anchor.
class ButtonAnchor final : public NoticeAnchor {
public:
    explicit ButtonAnchor(OnMapButton& button) : button_(button) {}
    void showPopup(ui::Widget* widget, std::int32_t seconds) override;
    void showHint(const os::String& text, std::int32_t seconds) override;
    ui::BaseDlg* window() override;

private:
    OnMapButton& button_;
};

// A plain bar of one colour.
class ColourBar final : public ui::Widget {
public:
    ColourBar(ui::Widget* parent, graphics::Color colour, std::int32_t layoutFlags, const ui::Size& size);
    void paint(graphics::Canvas& canvas) override;
    graphics::Color colour() const { return colour_; }

private:
    graphics::Color colour_;
};

class NotificationBalloon : public ui::Widget {
public:
    // The separator's bars: a dark line over a light one.
    static constexpr graphics::Color kDarkBar = 0xFF656565u;
    static constexpr graphics::Color kLightBar = 0xFFFAFAFAu;
    // The text layouts of the labels, by mode (0 plain, 1 one line, 2
    // wrapping); tests put in layouts of fixed metrics.  Null: the program's.
    using LayoutMaker = graphics::TextLayoutBase* (*)(std::int32_t mode);
    static void setLayoutMaker(LayoutMaker maker);
    static graphics::TextLayoutBase* makeLayout(std::int32_t mode);

    // The room the title is measured in, and the width from which the text
    // wraps, on a screen of that width.
    static std::int32_t titleWidthFor(std::int32_t screenWidth, std::int32_t logPixel,
                                      std::int32_t iconWidth);
    static std::int32_t textWrapWidthFor(std::int32_t screenWidth, std::int32_t logPixel);

    // icon: the empty image for none.  The fonts are skin font indexes.
    NotificationBalloon(ui::Widget* parent, const os::String& title, const os::String& text,
                        const os::String& leftCaption, const os::String& rightCaption,
                        const graphics::ImageSpec& icon, std::int32_t titleFont, std::int32_t textFont);
    ~NotificationBalloon() override;

    // The root grid takes the size asked for; the balloon takes the grid's.
    void setSize(const ui::Size& size) override;
    // Then both labels take the text colour of the balloon body's picture,
    // so that day and night styles follow.
    void layout() override;
    // The Widget's handling, then a click of one of the balloon's buttons
    // or action images goes to onPressed.
    void handleEvent(ui::UIEvent& event) override;
    // The balloon draws only its children.
    void paint(graphics::Canvas&) override {}

    // The row of the two buttons under the body.
    virtual void addButtons();

    // The action image at the end of the header, shown with the header and
    // the separator.
    void showHeaderAction(const graphics::ImageSpec& image, const graphics::ImageSpec& pressed);
    // The action image at the end of the body, shown with the body; an
    // empty text then reads "(Point)".
    void showBodyAction(const graphics::ImageSpec& image, const graphics::ImageSpec& pressed);

    // The window that closes the balloon; the show functions set it.
    void setWindow(ui::BaseDlg* window) { window_ = window; }
    ui::BaseDlg* window() const { return window_; }

    ui::GridLayout* rootGrid() const { return rootGrid_; }
    ui::Widget* leftButton() const { return leftButton_; }
    ui::Widget* rightButton() const { return rightButton_; }
    ui::ClickableImage* headerAction() const { return headerAction_; }
    ui::ClickableImage* bodyAction() const { return bodyAction_; }
    ui::TextLabel* titleLabel() const { return titleLabel_; }
    ui::TextLabel* textLabel() const { return textLabel_; }
    ui::ImageWidget* headerFrame() const { return headerFrame_; }
    ui::PaddingBox* separator() const { return separator_; }
    ui::ImageWidget* bodyFrame() const { return bodyFrame_; }
    const os::String& leftCaption() const { return leftCaption_; }
    const os::String& rightCaption() const { return rightCaption_; }

protected:
    // The kind's answer to a press of one of its widgets.  The balloon may
    // be gone when it returns.
    virtual void onPressed(ui::Widget* pressed) = 0;
    // Takes the buttons out of the keyboard's focus chain.
    void dropButtonsFocus();
    // The label as wide as its text measured in width, wrapping there.
    static void fitLabel(ui::TextLabel* label, std::int32_t width);
    // The frame wraps its grid again after a change of the grid.
    static void refit(ui::ImageWidget* frame);
    // Closes the balloon in its window, which deletes it and shows the next
    // waiting popup.
    void close();
    // A button of the row in the balloon's look.
    static ui::CompoundButton* makeButton(const os::String& caption, const graphics::ImageSpec& face,
                                          const graphics::ImageSpec& pressedFace,
                                          const graphics::ImageSpec& icon,
                                          const graphics::ImageSpec& pressedIcon, std::int32_t font);

    ui::GridLayout* rootGrid_;
    ui::Widget* rightButton_ = nullptr;
    ui::Widget* leftButton_ = nullptr;
    ui::ClickableImage* headerAction_ = nullptr;
    ui::ClickableImage* bodyAction_ = nullptr;
    ui::TextLabel* titleLabel_ = nullptr;
    ui::TextLabel* textLabel_ = nullptr;
    ui::ImageWidget* headerFrame_ = nullptr;
    ui::PaddingBox* separator_ = nullptr;
    ui::ImageWidget* bodyFrame_ = nullptr;
    os::String leftCaption_;
    os::String rightCaption_;
    ui::BaseDlg* window_ = nullptr;
};

// The map screen's own remark: the title alone as a text popup when the
// text is empty (for the default time, whatever seconds say), else a box of
// the title over the text for seconds.  screenSize is the map window's.
void showMessageBalloon(NoticeAnchor& anchor, const ui::Size& screenSize, const os::String& title,
                        const os::String& text, std::int32_t seconds);

// Helpers the notices share.
namespace notices {
// The skin's logical pixel size (1 without a skin).
std::int32_t logPixel();
// The width of the display (0 without an application).
std::int32_t screenWidth();
// The text colour of the balloon body's picture.
graphics::Color bodyTextColour();
// The line height of a skin font (0 without it).
std::int32_t lineHeight(std::int32_t font);
// The pixel size of a skin font (0 without it).
std::int32_t fontSize(std::int32_t font);
// Asks the map screen to lay its on-map buttons out again.
void relayoutButtons();
}  // namespace notices

}  // namespace screens
