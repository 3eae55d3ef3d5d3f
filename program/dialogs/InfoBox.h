// The information box: a message with one OK button, run modally over
// whatever is on top.
#pragma once

#include <cstdint>

#include "app/waypoints/NamedWaypoints.h"
#include "ui/dialogs/MessageBoxDlg.h"

namespace ui {
class CompoundButton;
}  // namespace ui

namespace program {

class InfoBoxDlg final : public ui::MessageBoxDlg {
public:
    static constexpr std::int32_t kKind = 0;
    static constexpr std::int32_t kButtonFont = 53;  // "PopupMenuButtonFont"

    explicit InfoBoxDlg(const os::String& text);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    ui::CompoundButton* okButton = nullptr;
};

// Runs the box for the text; nothing without an application to run it.
void showInfoBox(const os::String& text);

// The program's own app::InfoBox: showInfoBox.
class ProgramInfoBox final : public app::InfoBox {
public:
    void showInfoBox(const os::String& text) override { program::showInfoBox(text); }
};

}  // namespace program
