// The "New event" dialog (or "Edit event"): the user picks one of the four
// types, the blocked lanes (for road accidents and roadworks) and writes a
// description.  Accepting writes them into the caller's record; going back
// leaves the record as it was.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/modules/StatusText.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class DialogTextEdit;
class ImageButton;
class LabeledRow;
class Widget;
}  // namespace ui

namespace screens {

class RoadEventDlg final : public ui::StdDlg {
public:
    static constexpr std::int32_t kMaxDescription = 512;
    // The lane toggles, left to right, and the bit each stands for.
    static constexpr std::int32_t kLeftLane = 0;
    static constexpr std::int32_t kMiddleLane = 1;
    static constexpr std::int32_t kRightLane = 2;
    static constexpr std::uint8_t kLaneBits[3] = {4, 2, 1};

    // The record must outlive the dialog.
    RoadEventDlg(app::StatusText& description, bool isNew);
    ~RoadEventDlg() override;

    // Runs the dialog modally on the running application; true, with the
    // record updated, when the user accepted it.  False without an
    // application.
    static bool run(app::StatusText& description, bool isNew);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // Writes the type, the lanes and the description into the record.
    void accept() override;

    // Selects type button index (0 to 3): the row's caption names its type,
    // and the lane row shows only for types on a lane.
    void chooseType(std::int32_t index);
    void toggleLane(std::int32_t lane);

    std::int32_t chosenType() const { return chosen_; }
    bool laneOn(std::int32_t lane) const;
    ui::ImageButton* typeButton(std::int32_t index) const { return types_[index]; }
    ui::ImageButton* laneButton(std::int32_t lane) const { return lanes_[lane]; }
    ui::LabeledRow* typeRow() const { return typeRow_; }
    ui::Widget* laneRow() const { return laneRow_; }
    ui::DialogTextEdit* descriptionField() const { return description_; }
    ui::ImageButton* backButton() const { return back_; }
    ui::ImageButton* okButton() const { return ok_; }

private:
    app::StatusText& record_;
    ui::ImageButton* types_[4] = {};
    ui::ImageButton* lanes_[3] = {};
    ui::LabeledRow* typeRow_ = nullptr;
    ui::Widget* laneRow_ = nullptr;
    ui::DialogTextEdit* description_ = nullptr;
    ui::ImageButton* back_ = nullptr;
    ui::ImageButton* ok_ = nullptr;
    std::int32_t chosen_ = 0;
};

}  // namespace screens
