/*
 * Puts the Map page together: each row is created without a parent and handed to addRow from top
 * to bottom, and the focus order is built last, when all the rows are in place.
 */
#include "screens/settings/MapPage.h"

#include "screens/settings/MapDisplayRows.h"

namespace screens {

MapPageDlg::MapPageDlg() : SettingsPageDlg({u"Map", nullptr}) {
    orientation_ = new MapOrientationRow(nullptr);
    addRow(orientation_);
    autoZoom_ = new AutoZoomBlock(nullptr);
    addRow(autoZoom_);
    smoothing_ = new SmoothingRow(nullptr);
    addRow(smoothing_);
    models_ = new ModelDistanceSlider(nullptr);
    addRow(models_);
    tilt_ = new MapTiltSlider(nullptr);
    addRow(tilt_);
    follow_ = new FollowTimeSlider(nullptr);
    addRow(follow_);
    routeDrawing_ = new RouteDrawingRow(nullptr);
    addRow(routeDrawing_);
    orderFocus();
}

void showMapPage() { ui::runSettingsPage<MapPageDlg>(); }

}  // namespace screens
