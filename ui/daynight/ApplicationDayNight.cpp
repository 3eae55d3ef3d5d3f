#include "ui/daynight/ApplicationDayNight.h"

#include <utility>

namespace ui {

ApplicationDayNight::ApplicationDayNight(app::Application& application, std::unique_ptr<SkinVariants> skin)
    : application_(application),
      skin_(std::move(skin)),
      dayNight_(std::make_unique<DayNight>(*this, *skin_)) {
    if (app::FixDispatcher* fixes = application_.fixDispatcher()) {
        fixes->subscribe(this, kFixPriority, app::FixDispatcher::kCompleteStream, false);
        subscribed_ = true;
    }
}

ApplicationDayNight::~ApplicationDayNight() {
    if (subscribed_)
        if (app::FixDispatcher* fixes = application_.fixDispatcher()) fixes->unsubscribe(this);
    dayNight_.reset();
}

app::GpsFix ApplicationDayNight::currentFix() {
    app::FixDispatcher* fixes = application_.fixDispatcher();
    return fixes != nullptr ? fixes->currentFix(app::FixDispatcher::kCompleteStream) : app::GpsFix();
}

void ApplicationDayNight::onFix(const app::GpsFix&) { dayNight_->update(); }

}  // namespace ui
