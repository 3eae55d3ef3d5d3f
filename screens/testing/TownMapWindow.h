// The map window over the demo town in the default skin, as its tests open
// it: fresh settings, the view stored on the town's middle at the street
// level, buttons and menus that never hide by themselves, the toolkit's
// timers and the tick clock under the test's hand, labels off (every frame
// complete, two frames of one view alike).  A fixture installs what it needs
// before the window opens and takes it out after the window went.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "base/system/Clock.h"
#include "render/testing/DemoTownFrame.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/testing/SettingsSkinLook.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens::testing {

// Counts what the window asks of the program.
class TownWindowHost final : public MapWindowHost {
public:
    bool initializeMaps() override {
        ++mapsInitialized;
        return true;
    }
    void startupFinished() override { ++finished; }
    void quit(bool prompt) override { quits += prompt ? 10 : 1; }
    guidance::RouteManager* routeManager() override { return routes; }
    app::VehiclePosition* vehiclePosition() override { return vehicle; }
    guidance::RouteManager* routes = nullptr;
    app::VehiclePosition* vehicle = nullptr;
    int mapsInitialized = 0;
    int finished = 0;
    int quits = 0;
};

class TownMapWindowTest : public SettingsSkinLook {
protected:
    static constexpr std::int32_t kWidth = render::testing::DemoTownFrame::kWidth;
    static constexpr std::int32_t kHeight = render::testing::DemoTownFrame::kHeight;

    TownMapWindowTest() : TownMapWindowTest(kWidth, kHeight) {}
    // A window and a town page of another screen's size.
    TownMapWindowTest(std::int32_t width, std::int32_t height)
        : SettingsSkinLook(width, height), pageWidth_(width), pageHeight_(height) {}
    ~TownMapWindowTest() override;

    void SetUp() override;
    void TearDown() override;
    // Before the window opens and after it went; install may set routes_
    // and vehicle_, which the window's host then hands out.
    virtual void install() {}
    virtual void uninstall() {}

    // A new window over the town, shown at the page's size.
    void openWindow();

    std::int32_t pageWidth_;
    std::int32_t pageHeight_;
    os::ManualTickSource clock_;
    os::ScopedTickSource scopedClock_{clock_};
    ui::testing::FakeDialogTimers timers_;
    std::unique_ptr<render::testing::DemoTownFrame> town_;
    std::unique_ptr<MapWindow> window_;
    TownWindowHost* host_ = nullptr;
    // What the window's host hands it.
    guidance::RouteManager* routes_ = nullptr;
    app::VehiclePosition* vehicle_ = nullptr;
};

}  // namespace screens::testing
