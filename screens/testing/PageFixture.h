// What the map-screen pages need around them in a test: an application with
// its fix dispatcher and a map window that counts being brought to the top,
// fresh settings, the toolkit's timers on a test clock, and a fake skin whose
// named images are plain pictures of known sizes.  The page record starts
// over with each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietMapWindow.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/NinePatchBuilder.h"

namespace ui {
class BaseDlg;
class Widget;
}  // namespace ui

namespace screens::testing {

// The application of a page test: it keeps the commands posted to it.
class PageTestApplication final : public app::testing::QuietApplication {
public:
    void handleCommand(std::int32_t id, std::intptr_t parameter) override {
        if (runStatusCommand(id, parameter)) return;
        commands.emplace_back(id, parameter);
    }
    app::FixProcessorAccess* fixProcessorAccess() const override { return fixProcessor; }

    // A route manager and a GPS controller of the test's own.
    void setRoutes(std::unique_ptr<app::RouteManagerSeam> routes) { routeManager_ = std::move(routes); }
    void setGps(std::unique_ptr<app::GpsControllerSeam> gps) { gpsController_ = std::move(gps); }

    std::vector<std::pair<std::int32_t, std::intptr_t>> commands;
    // Not owned; null: the application has no fix processor.
    app::FixProcessorAccess* fixProcessor = nullptr;
};

class CountingMapWindow final : public app::testing::QuietMapWindow {
public:
    void showOnTop() override { ++shownOnTop; }
    std::int32_t shownOnTop = 0;
};

// Natural sizes of the fake skin's pictures.
inline constexpr std::int32_t kGlobeSize = 100;
inline constexpr std::int32_t kIconSize = 10;
inline constexpr std::int32_t kBarWidth = 30;
inline constexpr std::int32_t kBarHeight = 10;

class PageFixture : public ::testing::Test {
protected:
    PageFixture();
    ~PageFixture() override;

    // Runs what was posted to the application; the commands it received.
    std::vector<std::pair<std::int32_t, std::intptr_t>> takeCommands();
    // A click on a widget as the dialog's event handling reports it.
    static void clickOn(ui::BaseDlg& dialog, ui::Widget* widget);

    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    PageTestApplication app_;
    CountingMapWindow map_;
};

}  // namespace screens::testing
