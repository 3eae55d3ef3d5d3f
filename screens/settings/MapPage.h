// The Map page: how the map view is shown and moved, from the orientation
// to what the route layer draws.  The page only arranges the rows; each row
// writes its settings as the user changes it, and the map window follows.
//
// Application thread only.
#pragma once

#include "ui/settings/SettingsPageDlg.h"

namespace screens {

class AutoZoomBlock;
class FollowTimeSlider;
class MapOrientationRow;
class MapTiltSlider;
class ModelDistanceSlider;
class RouteDrawingRow;
class SmoothingRow;

class MapPageDlg final : public ui::SettingsPageDlg {
public:
    MapPageDlg();

    MapOrientationRow* orientationRow() const { return orientation_; }
    AutoZoomBlock* autoZoomBlock() const { return autoZoom_; }
    SmoothingRow* smoothingRow() const { return smoothing_; }
    ModelDistanceSlider* modelDistanceSlider() const { return models_; }
    MapTiltSlider* tiltSlider() const { return tilt_; }
    FollowTimeSlider* followTimeSlider() const { return follow_; }
    RouteDrawingRow* routeDrawingRow() const { return routeDrawing_; }

private:
    MapOrientationRow* orientation_ = nullptr;
    AutoZoomBlock* autoZoom_ = nullptr;
    SmoothingRow* smoothing_ = nullptr;
    ModelDistanceSlider* models_ = nullptr;
    MapTiltSlider* tilt_ = nullptr;
    FollowTimeSlider* follow_ = nullptr;
    RouteDrawingRow* routeDrawing_ = nullptr;
};

// Builds the page and runs it modally on the running application (the
// settings menu's "Map").
void showMapPage();

}  // namespace screens
