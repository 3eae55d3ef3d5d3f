// The Interface settings page: how the program looks and behaves on screen.
// So far it holds the button that opens the "Map buttons" dialog; the rows
// of the skin, the hide times and the scroll bar come with the settings
// pages that bind them.
//
// Application thread only.
#pragma once

#include "ui/settings/SettingsPageDlg.h"

namespace ui {
class ImageButton;
}  // namespace ui

namespace screens {

class InterfacePageDlg final : public ui::SettingsPageDlg {
public:
    // The skin font of the page's buttons.
    static constexpr std::int32_t kButtonFont = 10;

    InterfacePageDlg();

    // Back and Map as every page has them; a tap on "Map buttons" then runs
    // that dialog over the page.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    ui::ImageButton* mapButtonsButton() const { return mapButtons_; }

private:
    ui::ImageButton* mapButtons_ = nullptr;
};

// Builds the page and runs it modally on the running application.
void showInterfacePage();

}  // namespace screens
