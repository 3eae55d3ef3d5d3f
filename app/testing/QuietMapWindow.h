// A map window that is there, on top, and does nothing it is asked; tests
// override what they look at.
#pragma once

#include <cstdint>

#include "app/map/MapWindowSeam.h"

namespace app::testing {

class QuietMapWindow : public MapWindowSeam {
public:
    bool exists() override { return true; }
    bool isOnTop() override { return true; }
    void showOnTop() override {}
    void showMainMenu() override {}
    void showFindMenu() override {}
    void reopenMainMenu() override {}
    bool onCursorCommand(std::int32_t) override { return false; }
    void keepVisible() override {}
    void followStep() override {}
    void clearPressedControl() override {}
    void zoomIn() override {}
    void zoomOut() override {}
    void viewCenter(std::int32_t& x, std::int32_t& y) override { x = y = 0; }
    void showObjectAt(os::Point) override {}
    void showDispatchVehicle(const os::String&) override {}
    void flushMapView() override {}
    void markMapDirty() override {}
    void onMapChanged() override {}
    void unitsChanged(bool, bool) override {}
};

}  // namespace app::testing
