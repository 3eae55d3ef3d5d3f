// The Interface page: how the program looks and behaves on screen.  The
// "Map buttons" button opens the dialog that picks the map's buttons; below
// it the skin package and its day or night variant, the times after which
// the map buttons and the menu hide themselves, and the scroll bar.
//
// Application thread only.
#pragma once

#include "screens/settings/MapDisplayRows.h"
#include "ui/settings/SettingsPageDlg.h"

namespace ui {
class ImageButton;
}  // namespace ui

namespace screens {

class ShowScrollBarSwitch;
class SkinBlock;

// "HideButtonsTime" or "HideMenuTime": 5 to 30 seconds, or 0 for never.
class HideTimeBinding final : public SecondsStepBinding {
public:
    static constexpr std::int32_t kNever = 6;
    explicit HideTimeBinding(os::EnumSetting& setting);
};

class HideButtonsSlider final : public SecondsStepSlider {
public:
    explicit HideButtonsSlider(ui::Widget* parent);
};

class HideMenuSlider final : public SecondsStepSlider {
public:
    explicit HideMenuSlider(ui::Widget* parent);
};

class InterfacePageDlg final : public ui::SettingsPageDlg {
public:
    // The skin font of the page's buttons.
    static constexpr std::int32_t kButtonFont = 10;

    InterfacePageDlg();

    // Back and Map as every page has them; a tap on "Map buttons" then runs
    // that dialog over the page.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    ui::ImageButton* mapButtonsButton() const { return mapButtons_; }
    SkinBlock* skinBlock() const { return skin_; }
    HideButtonsSlider* hideButtonsSlider() const { return hideButtons_; }
    HideMenuSlider* hideMenuSlider() const { return hideMenu_; }
    ShowScrollBarSwitch* scrollBarSwitch() const { return scrollBar_; }

private:
    ui::ImageButton* mapButtons_ = nullptr;
    SkinBlock* skin_ = nullptr;
    HideButtonsSlider* hideButtons_ = nullptr;
    HideMenuSlider* hideMenu_ = nullptr;
    ShowScrollBarSwitch* scrollBar_ = nullptr;
};

// Builds the page and runs it modally on the running application (the
// settings menu's "Interface").
void showInterfacePage();

}  // namespace screens
