/*
 * Builds the Interface page from a button and a column of rows, then runs it modally. The two
 * sliders differ in caption and setting; each hands its own binding to the shared seconds slider.
 * The page constructor creates the rows from top to bottom and then sets the keyboard order in a
 * second pass, which needs the finished rows. Clicks come back through onWidgetCommand.
 */
#include "screens/settings/InterfacePage.h"

#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/settings/MapButtonsDlg.h"
#include "screens/settings/SkinRows.h"
#include "screens/settings/SwitchRows.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"

namespace screens {

namespace img = graphics::img;

// Slider positions 0 to 5 stand for 5 to 30 seconds, so position 2 stores 15; position 6 stores 0.
HideTimeBinding::HideTimeBinding(os::EnumSetting& setting) : SecondsStepBinding(setting, kNever) {}

// The slider and its binding must get the same kNever, or the last step would be shown and stored
// differently.
HideButtonsSlider::HideButtonsSlider(ui::Widget* parent)
    : SecondsStepSlider(parent, os::tr(u"Hide buttons"), HideTimeBinding::kNever,
                        new HideTimeBinding(settings::Settings::instance().HideButtonsTime)) {}

HideMenuSlider::HideMenuSlider(ui::Widget* parent)
    : SecondsStepSlider(parent, os::tr(u"Hide menu"), HideTimeBinding::kNever,
                        new HideTimeBinding(settings::Settings::instance().HideMenuTime)) {}

InterfacePageDlg::InterfacePageDlg() : SettingsPageDlg(os::TrText{u"Interface", nullptr}) {
    mapButtons_ =
        ui::createButton(content(), os::tr(u"Map buttons"), img::kSmDialogButton, &img::kSmDialogButtonP,
                         img::kNpMapButtons, &img::kNpMapButtonsP, kButtonFont);
    mapButtons_->setFlags(ui::Widget::kFillWidth);
    skin_ = new SkinBlock(nullptr);
    addRow(skin_);
    hideButtons_ = new HideButtonsSlider(nullptr);
    addRow(hideButtons_);
    hideMenu_ = new HideMenuSlider(nullptr);
    addRow(hideMenu_);
    scrollBar_ = new ShowScrollBarSwitch(nullptr);
    addRow(scrollBar_);

    // The "Map buttons" button keeps the place it took in the chain.
    std::int32_t position = skin_->addToFocus(*root(), 0);
    // Each call returns the next free position, so these lines must follow the order of the rows
    // on the page.
    position = ui::orderRowFocus(*root(), hideButtons_, position);
    position = ui::orderRowFocus(*root(), hideMenu_, position);
    position = ui::orderRowFocus(*root(), scrollBar_, position);
    addButtonsToFocusOrder(position);
}

void InterfacePageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    // The base class goes first, so Back and Map are dealt with before the page looks for its own
    // button.
    SettingsPageDlg::onWidgetCommand(widget, command);
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr && widget == mapButtons_)
        MapButtonsDlg::show();
}

void showInterfacePage() { ui::runSettingsPage<InterfacePageDlg>(); }

}  // namespace screens
