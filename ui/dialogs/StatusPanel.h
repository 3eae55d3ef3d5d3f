// The panel that covers a dialog while a long operation runs: a title, a
// progress bar with its text and a Cancel button.  Every input event that
// reaches it stops there, so the dialog beneath stays untouched.  Dialogs
// open and close it through BaseDlg::beginStatus and endStatus.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/threads/StatusFlags.h"
#include "ui/layouts/BoxLayout.h"

namespace ui {

class ImageButton;
class ImageWidget;
class ProgressBar;
class TextLabel;

// The Cancel button's box.  It keeps the operation's flags alive and marks
// them cancelled when its button is clicked or activated.
class StatusCancelBox : public PaddingBox {
public:
    static constexpr std::int32_t kFont = 53;  // "PopupMenuButtonFont"

    StatusCancelBox(Widget* parent, const os::StatusFlagsRef& flags);

    void handleEvent(UIEvent& event) override;
    bool canFocus(Widget* candidate) override;

    ImageButton* button() const { return button_; }
    const os::StatusFlagsRef& flags() const { return flags_; }

private:
    os::StatusFlagsRef flags_;
    ImageButton* button_;
};

class StatusPanel : public Widget {
public:
    static constexpr std::int32_t kTitleFont = 52;  // "PopupMenuTitleFont"

    // An empty title builds no header.
    StatusPanel(Widget* parent, const os::String& text, const os::String& title,
                const os::StatusFlagsRef& flags);
    ~StatusPanel() override;

    // The panel is always as large as the screen.
    void setSize(const Size& size) override;
    void layout() override;
    // Dims what lies beneath before the children draw.
    void paint(graphics::Canvas& canvas) override;

    // Every event that reaches the panel ends here.
    void onClick(UIEvent& event) override;
    void onLongTap(UIEvent& event) override;
    void onDrag(UIEvent& event) override;
    void onKey(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void onActivate(UIEvent& event) override;
    void onType9(UIEvent& event) override;
    void onChar(UIEvent& event) override;
    void onHold(UIEvent& event) override;
    void onFling(UIEvent& event) override;

    ProgressBar* progressBar() const { return progressBar_; }
    TextLabel* titleLabel() const { return titleLabel_; }
    ImageWidget* header() const { return header_; }
    ImageWidget* background() const { return background_; }
    StatusCancelBox* cancelBox() const { return cancelBox_; }

private:
    ProgressBar* progressBar_ = nullptr;
    TextLabel* titleLabel_ = nullptr;
    ImageWidget* header_ = nullptr;
    ImageWidget* background_ = nullptr;
    StatusCancelBox* cancelBox_ = nullptr;
};

}  // namespace ui
