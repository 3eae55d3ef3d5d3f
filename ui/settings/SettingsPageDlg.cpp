/*
 * Builds a settings page as a dialog holding one scroll view, and numbers its controls for focus.
 * No pointer to the scroll view or its column is kept: both are looked up in the widget tree on
 * each call, so a replaced content is picked up. Focus ordering threads one running position
 * through the rows, recursing into frames and blocks, and ends with the dialog's buttons.
 */
#include "ui/settings/SettingsPageDlg.h"

#include "app/base/ApplicationBase.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/OptionList.h"
#include "ui/controls/SliderRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/lists/ScrollView.h"
#include "ui/settings/PageRows.h"

namespace ui {

SettingsPageDlg::SettingsPageDlg(const os::TrText& caption) : OkCancelDlg(caption, true, false, true) {
    contentWidget()->setFlags(Widget::kFillBoth);
    auto* scroll = new ScrollView(contentWidget(), false, false);
    scroll->setFlags(Widget::kFillBoth);
    new ScrollContent(scroll, true);
}

SettingsPageDlg::~SettingsPageDlg() = default;

ScrollView* SettingsPageDlg::scrollView() const {
    Widget* body = const_cast<SettingsPageDlg*>(this)->contentWidget();
    for (std::uint32_t i = 0; body && i < body->childCount(); ++i)
        if (auto* scroll = dynamic_cast<ScrollView*>(body->childAt(i))) return scroll;
    return nullptr;
}

Widget* SettingsPageDlg::content() const {
    ScrollView* scroll = scrollView();
    return scroll ? scroll->content() : nullptr;
}

LabeledRow* SettingsPageDlg::addRow(Widget* row) {
    Widget* column = content();
    if (!row || !column) return nullptr;
    return makeSectionFrame(column, row);
}

std::int32_t SettingsPageDlg::orderFocus() {
    // Two plain rows take places 0 and 1, so the buttons start at 2.
    std::int32_t position = 0;
    if (Widget* column = content())
        for (std::uint32_t i = 0; i < column->childCount(); ++i)
            position = orderRowFocus(*root(), column->childAt(i), position);
    return addButtonsToFocusOrder(position);
}

std::int32_t orderRowFocus(Widget& root, Widget* row, std::int32_t position) {
    if (!row) return position;
    if (auto* options = dynamic_cast<OptionList*>(row)) return options->orderFocus(&root, position);
    if (auto* block = dynamic_cast<SettingsBlock*>(row)) return block->orderFocus(root, position);
    if (auto* slider = dynamic_cast<SliderRow*>(row))
        return orderRowFocus(root, slider->trackBar(), position);
    // Frames can nest: a choice row sits in its own frame inside the section frame, so two
    // recursions reach the control.
    if (auto* frame = dynamic_cast<LabeledRow*>(row)) return orderRowFocus(root, frame->control(), position);
    root.joinFocusChain(row);
    const std::int32_t used = root.moveInFocusOrder(row, position);
    // A negative result means no place was taken, so the next control is offered the same
    // position; a result of 3 gives 4.
    return used >= 0 ? used + 1 : position;
}

bool canRunSettingsPages() { return app::ApplicationBase::instance() != nullptr; }

void runSettingsPageModally(SettingsPageDlg& page) {
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&page);
}

// --- SettingsBlock -----------------------------------------------------------------------

SettingsBlock::SettingsBlock(Widget* parent, std::int32_t columnSpacing, std::int32_t rowSpacing)
    : GridLayout(parent, columnSpacing, rowSpacing, kFillWidth) {}

SettingsBlock::~SettingsBlock() {
    // Without this the registry would go on notifying a destroyed block. The pointer is null if no
    // setting had a registry.
    if (registry_) registry_->removeListenerFromAll(this);
}

void SettingsBlock::listenTo(os::Setting& setting) {
    os::SettingsRegistry* registry = setting.registry();
    if (!registry) return;
    // Only one registry is remembered for the destructor, so a block's settings must share it.
    registry_ = registry;
    registry->addListener(this, setting);
}

void SettingsBlock::settingsChanged(const os::List<os::Setting*>&) {
    // Refresh comes first so that the layout sees the rows' new visibility.
    refresh();
    relayoutUp();
}

void SettingsBlock::refresh() {}

std::int32_t SettingsBlock::orderFocus(Widget& root, std::int32_t position) {
    for (std::uint32_t i = 0; i < childCount(); ++i) position = orderRowFocus(root, childAt(i), position);
    return position;
}

}  // namespace ui
