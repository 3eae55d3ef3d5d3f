/*
 * Ties the strip to the route manager for as long as the strip lives: the constructor registers it
 * as a listener, and the destructor removes it through the same stored pointer. Both skip this
 * when there was no application or route manager at construction.
 */
#include "screens/mapscreen/controls/RouteBackground.h"

#include "app/core/Application.h"
#include "app/mapbuttons/MapButtons.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/controls/StatusButtons.h"

namespace screens {

RouteBackground::RouteBackground(ui::Widget* parent)
    : ui::ImageWidget(parent, graphics::img::kMbRouteBg, 0, 1) {
    layoutFlags_ = kFillBoth;
    if (app::Application* application = app::Application::instance()) routes_ = application->routeManager();
    if (routes_ != nullptr) routes_->addListener(this);
}

RouteBackground::~RouteBackground() {
    if (routes_ != nullptr) routes_->removeListener(this);
}

bool RouteBackground::setHidden(bool hidden) {
    // Turns a request to show into one to hide; a request to hide passes unchanged.
    if (!app::isMapButtonVisible(MapButtonId::kRoute, -1)) hidden = true;
    return ui::ImageWidget::setHidden(hidden);
}

void RouteBackground::refresh() {
    ++refreshes_;
    markDirty();
    if (app::Application* application = app::Application::instance()) application->requestUpdate();
}

}  // namespace screens
