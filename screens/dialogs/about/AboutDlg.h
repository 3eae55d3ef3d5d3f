// The About dialog: what the program is, its version, how old its
// speed-camera data is and, for developers, the screen and the skin's
// resolution folders.  The same module writes the version line and the
// product description that the update service shows for the program itself.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "base/collections/Vector.h"
#include "base/datetime/DateTime.h"
#include "base/text/String.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class ScrollView;
class TextLabel;
}  // namespace ui

namespace screens {

class AboutDlg final : public ui::OkCancelDlg {
public:
    // The skin font of the values ("Font") and the colour they follow
    // ("TextColor").
    static constexpr std::int32_t kValueFont = 4;
    static constexpr std::int32_t kValueColour = 2;
    // The caption font of the rows ("SettingsHeading2Font").
    static constexpr std::int32_t kCaptionFont = 76;
    // How many resolution folders the developer row lists at most.
    static constexpr std::uint32_t kMaxResolutions = 5;

    // speedcamDate is the date of the newest speed-camera database file;
    // none (or a date that is not valid) shows "-".
    explicit AboutDlg(std::optional<os::DateTime> speedcamDate);
    ~AboutDlg() override;

    // Builds the dialog, runs it modally through the application and
    // destroys it; it changes no setting.
    static void show(std::optional<os::DateTime> speedcamDate);

    void show() override;
    // The values follow a change of the day or night style.
    void resume() override;

    // The value labels, row by row.
    const os::Vector<ui::TextLabel*>& valueLabels() const { return valueLabels_; }
    ui::ScrollView* scrollView() const { return scroll_; }

private:
    void addRow(ui::Widget* content, const os::String& caption, const os::String& value);

    ui::ScrollView* scroll_ = nullptr;
    os::Vector<ui::TextLabel*> valueLabels_;
};

// "%ls for %ls": the program's version and what it is for.
void formatVersionLine(os::String& out);
// The marked-up description of the program for a rich-text view.
void formatProductDescription(os::String& out);
// "<H5>%ls</H5>" with the text.
void formatHeading5(os::String& out, const os::String& text);

// The value of the speed-camera row: the date as "%d %B %Y", "-" without
// a valid date.
os::String speedcamDateText(const std::optional<os::DateTime>& date);
// The value of the resolutions row: the first five resolution folders of the
// installed skin package, each "%dx%dx%d\n"; empty when there are none.
os::String bestResolutionsText();

}  // namespace screens
