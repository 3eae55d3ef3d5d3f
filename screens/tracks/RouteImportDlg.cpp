/*
 * Lets the user pick one item of an import, or all of them, and optionally ask for reversal. The
 * dialog is filled in steps: addItem() once for each item, then finish() once, which adds the
 * closing entries and settles the focus order. Choosing an option enables OK, and accept() refuses
 * to close without a choice. isSelected() and reverse() then read the answer from the widgets.
 */
#include "screens/tracks/RouteImportDlg.h"

#include "base/text/String.h"
#include "base/text/Translate.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/OptionList.h"
#include "ui/controls/RadioGroup.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ScrollView.h"

namespace screens {

RouteImportDlg::RouteImportDlg() : ListPageDlg(os::TrText{u"Import", nullptr}) {
    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* frame = new ui::GridLayout(content, 0, 0, ui::Widget::kFillBoth);
    auto* scroll = new ui::ScrollView(nullptr, false, false);
    scroll->setFlags(ui::Widget::kFillBoth);
    frame->addWidget(scroll, 0, 0);
    const std::int32_t gap = 2 * ui::skinLogPixel();
    // Row 0 holds the options; row 1 stays free for finish() to put the reverse row in.
    body_ = new ui::GridLayout(nullptr, 0, gap, ui::Widget::kFillWidth);
    options_ = new ui::OptionList(nullptr, os::String(), true, false);
    options_->setFlags(ui::Widget::kFillWidth);
    body_->addWidget(options_, 0, 0);
    scroll->setContent(body_);

    setButtonBar(false, false);
    cancelButton_ = addLeftButton(kCancelKind, os::String());
    okButton_ = addRightButton(kOkKind, os::String());
    setFocusOrder(cancelButton_, 0);
    setFocusOrder(okButton_, 1);
    // No option exists yet, so OK starts disabled.
    updateOk();
}

RouteImportDlg::~RouteImportDlg() = default;

void RouteImportDlg::addItem(const os::String& name) {
    // The value passed equals the option's index, counted from 0.
    options_->addOption(name, items_, 0);
    ++items_;
}

void RouteImportDlg::finish(bool tracks) {
    if (items_ >= 2) {
        // With three items at 0 to 2 this entry gets index 3. It is at least 2 whenever it exists,
        // so 0 can mean that there is none.
        allItems_ = items_;
        options_->addOption(os::tr(u"All items"), allItems_, 0);
    }
    if (tracks) {
        reverse_ = new ui::CheckButton(nullptr, os::tr(u"Reverse"), 0, ui::OptionList::kOptionFont);
        reverse_->setFlags(ui::Widget::kFillWidth);
        auto* row =
            new ui::LabeledRow(nullptr, os::String(), reverse_, false, 1, ui::OptionList::kCaptionFont);
        body_->addWidget(row, 0, 1);
    }
    // A single item needs no choice; OK is enabled at once.
    if (items_ == 1) options_->setChecked(0, true);
    // Replaces the constructor's order: options, reverse when present, Cancel, OK.
    std::int32_t position = options_->orderFocus(root(), 0);
    if (reverse_ != nullptr) setFocusOrder(reverse_, position++);
    setFocusOrder(cancelButton_, position++);
    setFocusOrder(okButton_, position);
    updateOk();
}

void RouteImportDlg::choose(std::int32_t index) {
    // The count includes "All items", so its index is accepted too.
    if (index < 0 || index >= static_cast<std::int32_t>(options_->optionCount())) return;
    options_->setChecked(index, true);
    updateOk();
}

void RouteImportDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ListPageDlg::onWidgetCommand(widget, command);
    if (widget == nullptr) return;
    if (command.id == ui::ClickableImage::kClickCommand) {
        if (widget == okButton_) {
            accept();
        } else if (widget == cancelButton_) {
            reject();
        }
        return;
    }
    if (command.id == ui::RadioItem::kChosenCommand && options_->indexOf(widget) >= 0) updateOk();
}

void RouteImportDlg::accept() {
    // Holds for any caller, not just the OK button.
    if (options_->currentIndex() < 0) return;
    ListPageDlg::accept();
}

bool RouteImportDlg::isSelected(std::int32_t index) const {
    const std::int32_t chosen = options_->currentIndex();
    if (chosen < 0) return false;
    // With "All items" at 3 chosen, indexes 0 to 2 all answer true; with 1 chosen, only 1 does.
    return (allItems_ != 0 && chosen == allItems_) || chosen == index;
}

bool RouteImportDlg::reverse() const { return reverse_ != nullptr && reverse_->isChecked(); }

std::int32_t RouteImportDlg::routeCount() const {
    return static_cast<std::int32_t>(options_->optionCount()) - (allItems_ != 0 ? 1 : 0);
}

void RouteImportDlg::updateOk() { okButton_->setDisabled(options_->currentIndex() < 0); }

}  // namespace screens
