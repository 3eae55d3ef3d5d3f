// The picture strip that carries the route status panel while a route is
// followed.  The route gauge panels place it in route mode; it stays hidden
// while the user switched the "Route" map button off.  The route status
// panel itself comes with the route point list's screens: until then the
// strip shows no panel and repaints on every route change.
//
// Application thread only.
#pragma once

#include "app/route/RouteManagerSeam.h"
#include "ui/layouts/ImageWidgets.h"

namespace screens {

class RouteBackground final : public ui::ImageWidget, public app::RouteManagerListener {
public:
    // Registers with the application's route manager, if there is one.
    explicit RouteBackground(ui::Widget* parent);
    ~RouteBackground() override;

    bool setHidden(bool hidden) override;

    void onRouteAdvanced(std::int32_t, std::int32_t) override {}
    void onRouteChanged() override { refresh(); }
    void onRouteCleared(bool) override { refresh(); }

    std::int32_t refreshes() const { return refreshes_; }

private:
    void refresh();

    app::RouteManagerSeam* routes_ = nullptr;
    std::int32_t refreshes_ = 0;
};

}  // namespace screens
