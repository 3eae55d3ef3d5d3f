/*
 * Builds and takes down a map window over the demo town. The settings are written and install has
 * run before openWindow creates the window, and teardown goes in the reverse order.
 */
#include "screens/testing/TownMapWindow.h"

#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "settings/Settings.h"

namespace screens::testing {

using render::testing::DemoTownFrame;

TownMapWindowTest::~TownMapWindowTest() = default;

void TownMapWindowTest::SetUp() {
    SettingsSkinLook::SetUp();
    town_ = std::make_unique<DemoTownFrame>(os::RefPtr<render::Skin>(skin_->skin()), 1, false, true,
                                            os::Point{pageWidth_, pageHeight_});
    clock_.set(1000);
    settings::Settings& s = settings::Settings::instance();
    const map::demo::Node centre = town_->model().towns.at(0).centre;
    MapPositionStore().centerChanged(centre.x, centre.y);
    s.MapZoom.set(static_cast<std::uint32_t>(DemoTownFrame::kStreetLevel));
    s.HideButtonsTime.set(0);
    s.HideMenuTime.set(0);
    s.MapView.set(0);
    install();
    openWindow();
}

void TownMapWindowTest::TearDown() {
    // The window goes first, while whatever install supplied, the town and the skin still exist.
    window_.reset();
    uninstall();
    town_.reset();
    SettingsSkinLook::TearDown();
}

void TownMapWindowTest::openWindow() {
    auto host = std::make_unique<TownWindowHost>();
    // The window takes over the host below, so host_ is only a borrowed pointer, good as long as
    // that window lives.
    host_ = host.get();
    host->routes = routes_;
    host->vehicle = vehicle_;
    window_ = std::make_unique<MapWindow>(std::move(host));
    window_->setScreenSize(pageWidth_, pageHeight_);
    window_->show();
    window_->renderContext().setLabelLayout(nullptr);
}

}  // namespace screens::testing
