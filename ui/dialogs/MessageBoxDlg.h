// Message boxes: a header band with the message above a body band, in the
// middle of the screen; and the date picker built on them.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "ui/dialogs/StdDlg.h"

namespace graphics {
class TextLayoutBase;
}

namespace ui {

class CalendarControl;
class CompoundButton;
class GridLayout;
class ImageWidget;
class TextLabel;

class MessageBoxDlg : public StdDlg {
public:
    static constexpr std::int32_t kHeaderFont = 52;  // "PopupMenuTitleFont"

    // kind is kept for the message box classes built on this one.
    MessageBoxDlg(const os::String& text, std::int32_t kind);

    const os::String& sourceCaption() const override { return text_; }
    // Nothing while either side is 0; otherwise the box is centred again.
    void setScreenSize(std::int32_t width, std::int32_t height) override;
    // A message box never shows the status panel.
    void beginStatus(const os::String&, const os::String&, const os::StatusFlagsRef&) override {}
    void setStatusValue(std::int32_t, const os::StatusFlagsRef&) override {}
    void setStatusText(const os::String&) override {}
    void endStatus() override {}
    // Subclasses put their buttons and controls here.
    Widget* contentWidget() override { return inner_; }
    void onSkinChanged() override;

    // Sizes the body to its children and puts header and body in the middle
    // of the client area.
    void centerBox();
    void setHeaderImage(const graphics::ImageSpec& image);
    void setHeaderWidth(std::int32_t width);
    // The label owns the drawer from here on.
    void setTextLayout(graphics::TextLayoutBase* drawer);

    const os::String& text() const { return text_; }
    std::int32_t kind() const { return kind_; }
    ImageWidget* body() const { return body_; }
    ImageWidget* header() const { return header_; }
    TextLabel* textLabel() const { return textLabel_; }
    GridLayout* grid() const { return grid_; }

private:
    void restyleText();

    ImageWidget* body_ = nullptr;
    os::String text_;
    std::int32_t kind_;
    Widget* inner_ = nullptr;
    GridLayout* grid_ = nullptr;
    ImageWidget* header_ = nullptr;
    TextLabel* textLabel_ = nullptr;
};

// A message box with a calendar and Ok and Cancel buttons.
class DatePickerDlg : public MessageBoxDlg {
public:
    static constexpr std::int32_t kKind = 4;
    static constexpr std::int32_t kButtonFont = 53;  // "PopupMenuButtonFont"

    // checkNotFuture: accept refuses a date after now.
    DatePickerDlg(const os::String& text, std::int32_t day, std::int32_t month, std::int32_t year,
                  bool checkNotFuture);

    void onWidgetCommand(Widget* widget, Command& command) override;
    // Shows an error box instead of closing when the date lies ahead and
    // that is not allowed.
    void accept() override;

    // The calendar's selection; 255 (day, month) and -1 (year) without one.
    std::uint8_t day() const;
    std::uint8_t month() const;
    std::int32_t year() const;

    CompoundButton* okButton = nullptr;
    CompoundButton* cancelButton = nullptr;
    CalendarControl* calendar = nullptr;
    std::int32_t checkNotFuture;
};

}  // namespace ui
