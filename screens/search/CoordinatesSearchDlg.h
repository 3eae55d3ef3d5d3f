// "By coordinates": the user types a latitude and a longitude, and "Result"
// shows that point on the map as a found point and records it in the search
// history.  The fields start from the settings FindByCoordsLat and
// FindByCoordsLon, which the screen reads and never writes.
//
// A latitude beyond 90 degrees either way is refused with a message rather
// than folded into the other hemisphere; a longitude wraps into
// [-180, 180).
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class ImageButton;
}

namespace screens {

class CoordinatesWidget;

// A point typed as degrees, brought into the map's ranges.
struct TypedPoint {
    // False when the latitude lies beyond 90 degrees either way.
    bool valid = false;
    double latitude = 0;
    double longitude = 0;
};

// The numbers of the two fields (an empty text is 0).
TypedPoint typedPoint(const os::String& latitude, const os::String& longitude);

// What the screen hands on; empty members take the program's.
struct CoordinatesHooks {
    // Shows the found point on the map and records it in the history.
    std::function<void(const os::String& name, const os::Point& point)> showPoint;
};

class CoordinatesSearchDlg : public ui::StdDlg {
public:
    // The kind the history keeps a typed point under.
    static constexpr std::int32_t kPointKind = 9;

    explicit CoordinatesSearchDlg(CoordinatesHooks hooks = {});

    // Builds the screen, runs it modally; true when it ended with a result.
    static bool run(CoordinatesHooks hooks = {});

    void setScreenSize(std::int32_t width, std::int32_t height) override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void accept() override;

    // Reads the fields and shows the point; false (with a message) when
    // the latitude is refused.
    bool takeResult();
    // Both fields from the two settings.
    void fillFields();

    bool hasResult() const { return hasResult_; }
    CoordinatesWidget* entry() const { return entry_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    CoordinatesWidget* entry_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    CoordinatesHooks hooks_;
    bool hasResult_ = false;
};

}  // namespace screens
