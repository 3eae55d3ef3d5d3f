// The choice of what a route or track file gives as the route: one option
// per item of the file and, when it has two at least, "All items"; for
// tracks a "Reverse" box.  The confirming button stays disabled until an
// option is chosen; a file of one item has it chosen from the start.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "screens/tracks/ImportCommands.h"
#include "ui/lists/ListPageDlg.h"

namespace os {
class String;
}  // namespace os

namespace ui {
class CheckButton;
class GridLayout;
class ImageButton;
class OptionList;
}  // namespace ui

namespace screens {

class RouteImportDlg final : public ui::ListPageDlg, public RouteImportSelection {
public:
    // Title button kinds: Cancel on the left, Ok on the right.
    static constexpr std::int32_t kCancelKind = 2;
    static constexpr std::int32_t kOkKind = 2;

    RouteImportDlg();
    ~RouteImportDlg() override;

    // The next item's option, in file order.
    void addItem(const os::String& name);
    // Ends the options: "All items" after two items or more, the "Reverse"
    // row when the items are tracks, and the one item chosen when it is alone.
    void finish(bool tracks);

    // The dialog is built around its option list, not a list view.
    ui::ListView* listView() override { return nullptr; }
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // Accepted only once an option is chosen.
    void accept() override;

    // Chooses option index ("All items" is the last one); nothing outside them.
    void choose(std::int32_t index);

    // --- RouteImportSelection ---------------------------------------------------------
    bool isSelected(std::int32_t index) const override;
    bool reverse() const override;
    std::int32_t routeCount() const override;

    std::int32_t itemCount() const { return items_; }
    // The index of "All items"; 0 when there is none.
    std::int32_t allItemsIndex() const { return allItems_; }
    ui::OptionList* options() const { return options_; }
    ui::CheckButton* reverseButton() const { return reverse_; }
    ui::ImageButton* cancelButton() const { return cancelButton_; }
    ui::ImageButton* okButton() const { return okButton_; }

private:
    void updateOk();

    ui::OptionList* options_ = nullptr;
    ui::CheckButton* reverse_ = nullptr;
    ui::ImageButton* cancelButton_ = nullptr;
    ui::ImageButton* okButton_ = nullptr;
    ui::GridLayout* body_ = nullptr;
    std::int32_t items_ = 0;
    std::int32_t allItems_ = 0;
};

}  // namespace screens
