// The day and night switch as the application runs it: the application's
// fix processor decides it anew after each fix it publishes, and reads it
// the published fix (without a processor, each complete fix of the fix
// dispatcher is a decision, on the dispatcher's fix),
// skin changes go to the application's skin listeners (app::AppListener:
// dialogs and list adapters among them), and the skin is whatever variants
// object the skin installs.
#pragma once

#include <functional>
#include <memory>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/FixListener.h"
#include "ui/daynight/DayNight.h"

namespace ui {

class ApplicationDayNight final : public app::Service, public DayNightHost, public app::FixListener {
public:
    // Tells whether the matched road is covered.  The GPS subsystem's fix
    // history gives it; until then no road is.
    using CoveredRoadProbe = std::function<bool()>;

    // Builds the switch and subscribes to the complete fixes after the fix
    // processing.  The skin variants are owned from now on.  The owner calls
    // dayNight().update() once the object is in place.
    ApplicationDayNight(app::Application& application, std::unique_ptr<SkinVariants> skin);
    ~ApplicationDayNight() override;

    DayNight& dayNight() { return *dayNight_; }
    void setCoveredRoadProbe(CoveredRoadProbe probe) { coveredRoad_ = std::move(probe); }

    app::GpsFix currentFix() override;
    bool onCoveredRoad() override { return coveredRoad_ ? coveredRoad_() : false; }
    void notifySkinChanged() override { application_.notifySkinChanged(); }
    void onFix(const app::GpsFix& fix) override;

    // Just after the fix processing, which publishes the fix this reads.
    static constexpr float kFixPriority = 0.89f;

private:
    app::Application& application_;
    std::unique_ptr<SkinVariants> skin_;
    CoveredRoadProbe coveredRoad_;
    std::unique_ptr<DayNight> dayNight_;
    bool subscribed_ = false;
};

}  // namespace ui
