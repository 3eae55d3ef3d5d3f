// The "Map buttons" dialog: the map buttons and their states as a two-level
// check list, opened from the settings.  Taps edit the choices in memory;
// either title button writes them to the settings, so leaving with Back
// keeps what was changed, and the right button goes straight back to the map.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/dialogs/StdDlg.h"

namespace app {
class ApplicationBase;
}

namespace ui {
class ImageButton;
class SimpleListView;
}  // namespace ui

namespace screens {

class MapButtonListAdapter;

class MapButtonsDlg : public ui::StdDlg {
public:
    // The title button kinds: Back on the left, the map on the right.
    static constexpr std::int32_t kLeftKind = 1;
    static constexpr std::int32_t kRightKind = 1;

    MapButtonsDlg();
    ~MapButtonsDlg() override;

    // Builds the dialog, runs it modally and destroys it; null runs it on
    // the running application.  (The window layer's show, which a window
    // gets when it comes up, stays reachable through app::Window.)
    static void show(app::ApplicationBase* application = nullptr);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    MapButtonListAdapter& adapter() { return *adapter_; }
    ui::SimpleListView* list() const { return list_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    // Writes every offered button's choice to its setting.
    void applyChoices();

    std::unique_ptr<MapButtonListAdapter> adapter_;
    ui::SimpleListView* list_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
};

}  // namespace screens
