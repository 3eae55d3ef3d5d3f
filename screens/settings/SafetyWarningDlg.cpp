/*
 * Builds a modal warning from a three-column grid and writes one setting when it is confirmed. The
 * static runner makes the dialog and hands it to the application's modal loop; a click on the
 * right button comes back as a command and leads through confirm() to the stored setting and the
 * accepted answer. The labels hold the colour they were given, so both a resume and a skin change
 * pass through recolour() before the base class gets its turn.
 */
#include "screens/settings/SafetyWarningDlg.h"

#include "app/base/ApplicationBase.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/OptionList.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The skin's spacing unit, read when the dialog is built.
std::int32_t spacingUnit() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // A missing skin and a scale of 0 both count as 1, so that the paddings built from it do not
    // shrink to nothing. With a scale of 2, 5 * u gives 10.
    return skin && skin->scaleValue() != 0 ? skin->scaleValue() : 1;
}

ui::TextLabel* warningText(const char16_t* text) {
    auto* label =
        new ui::TextLabel(nullptr, os::tr(text), 0, ui::Widget::kFillWidth | ui::Widget::kAlignLeft,
                          SafetyWarningDlg::kTextFont, ui::skinColour(SafetyWarningDlg::kTextColour), false);
    // These labels are made with 0 where the heading passes its font's height, so their height is
    // left to autoHeight.
    label->autoHeight = 1;
    return label;
}

}  // namespace

SafetyWarningDlg::SafetyWarningDlg() : ui::StdDlg({u"WARNING", nullptr}, true, true, true, false) {
    const std::int32_t u = spacingUnit();
    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* grid = new ui::GridLayout(content, 0, 0, ui::Widget::kFillBoth);

    // Every text fills its cells' width, so that the columns the picture
    // leaves share the dialog's width; the heading stays on the left.
    heading_ = new ui::TextLabel(nullptr, os::tr(u"Attention!"), ui::skinFontHeight(kHeadingFont),
                                 ui::Widget::kFillWidth | ui::Widget::kAlignLeft, kHeadingFont,
                                 ui::skinColour(kTextColour), true);
    // The numbers are column, row, columns spanned and rows spanned: the heading takes row 0
    // across all three columns.
    grid->addWidget(new ui::PaddingBox(nullptr, 2 * u, 2 * u, heading_), 0, 0, 3, 1);

    picture_ = new ui::ImageBox(nullptr, img::kDsWarning);
    grid->addWidget(picture_, 0, 1);

    responsibility_ = warningText(
        u"When used in a vehicle, it is the sole responsibility of the driver to operate the vehicle in a "
        u"safe manner.");
    auto* responsibilityBox = new ui::PaddingBox(nullptr, 2 * u, 5 * u, responsibility_);
    // Starts in column 1 and spans two, beside the picture in column 0 of the same row.
    grid->addWidget(responsibilityBox, 1, 1, 2, 1);

    controls_ =
        warningText(u"It is unsafe to operate the controls of the application while you are driving.");
    grid->addWidget(new ui::PaddingBox(nullptr, 4 * u, 2 * u, controls_), 0, 2, 3, 1);

    dontShow_ = new ui::CheckButton(nullptr, os::tr(u"Don't show"), 1, ui::OptionList::kOptionFont);
    dontShow_->setFlags(ui::Widget::kFillWidth);
    grid->addWidget(dontShow_, 0, 4, 3, 1);
    grid->addWidget(nullptr, 0, 5, 3, 1);

    setButtonBar(true, false);
    rightButton_ = addRightButton(kRightKind, os::String());
    leftButton_ = addLeftButton(kLeftKind, os::String());
    leftButton_->setDisabled(true);
    setFocus(dontShow_);
}

SafetyWarningDlg::~SafetyWarningDlg() = default;

bool SafetyWarningDlg::run() {
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) {
        SafetyWarningDlg dialog;
        // The dialog is a local of this block, so it must not be used once the modal run has
        // returned and the block ends.
        application->runModal(&dialog);
    }
    return true;
}

void SafetyWarningDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    // Back is disabled: only Ok ends the warning from the screen.
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr && widget == rightButton_)
        confirm();
}

void SafetyWarningDlg::confirm() {
    // An unticked box leaves the setting as it is instead of writing true. The tick is read before
    // accept() closes the dialog.
    if (dontShow_->isChecked()) settings::Settings::instance().ShowSafetyWarning.set(false);
    accept();
}

void SafetyWarningDlg::recolour() {
    // The heading too: in the day colour it could not be read by night.
    const ui::TextColors colours{ui::skinColour(kTextColour), 0, 0};
    heading_->setColors(colours);
    responsibility_->setColors(colours);
    controls_->setColors(colours);
}

void SafetyWarningDlg::resume() {
    recolour();
    ui::StdDlg::resume();
}

void SafetyWarningDlg::onSkinChanged() {
    recolour();
    ui::StdDlg::onSkinChanged();
}

}  // namespace screens
