// The "Event info" dialog: a road event's type, how long ago it was added,
// the lanes it blocks and its description, with "Confirm" and "Reject",
// which hand the user's vote to the road events service.  A read-only item
// (a traffic message) shows neither its age nor the votes; an event that
// carries no time shows no age.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/modules/StatusText.h"
#include "base/geometry/Geometry.h"
#include "ui/dialogs/StdDlg.h"

namespace services::traffic {
class RoadEventsControl;
}

namespace ui {
class ImageButton;
class ImageWidget;
class TextLabel;
class Widget;
}  // namespace ui

namespace screens {

class RoadEventInfoDlg final : public ui::StdDlg {
public:
    // now: seconds since 1970 (UTC), against which the event's age is told.
    // The service outlives the dialog.
    RoadEventInfoDlg(services::traffic::RoadEventsControl& events, const os::Point& position,
                     const app::StatusText& description, std::int64_t now);
    ~RoadEventInfoDlg() override;

    // Runs the dialog modally on the running application; nothing without one.
    static void run(services::traffic::RoadEventsControl& events, const os::Point& position,
                    const app::StatusText& description, std::int64_t now);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // Hands the vote for (confirm) or against (reject) the event to the
    // service; confirming closes the dialog as accepted, rejecting as rejected.
    void confirm();
    void rejectEvent();

    // The time of an event that carries none: it shows no age.
    static constexpr std::uint32_t kNoTime = 0;

    // The age line: "Added %ls ago" with the age in words; empty for kNoTime.
    static os::String ageText(std::uint32_t timeAdded, std::int64_t now);
    // The lanes in words (none for a read-only item), then one space, then
    // the description.
    static os::String detailText(const app::StatusText& description);

    ui::ImageWidget* typeIcon() const { return icon_; }
    ui::TextLabel* typeLabel() const { return typeLabel_; }
    // Null for a read-only item and for an event without a time.
    ui::TextLabel* ageLabel() const { return ageLabel_; }
    ui::TextLabel* detailLabel() const { return detailLabel_; }
    ui::ImageButton* confirmButton() const { return confirm_; }
    ui::ImageButton* rejectButton() const { return reject_; }
    ui::ImageButton* backButton() const { return back_; }
    ui::ImageButton* mapButton() const { return map_; }

private:
    services::traffic::RoadEventsControl& events_;
    os::Point position_;
    ui::ImageWidget* icon_ = nullptr;
    ui::TextLabel* typeLabel_ = nullptr;
    ui::TextLabel* ageLabel_ = nullptr;
    ui::TextLabel* detailLabel_ = nullptr;
    ui::ImageButton* confirm_ = nullptr;
    ui::ImageButton* reject_ = nullptr;
    ui::ImageButton* back_ = nullptr;
    ui::ImageButton* map_ = nullptr;
};

}  // namespace screens
