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
    app::GpsFix fix;
    if (app::FixProcessorAccess* processor = application_.fixProcessorAccess()) {
        processor->publishedFix(fix);
        return fix;
    }
    app::FixDispatcher* fixes = application_.fixDispatcher();
    return fixes != nullptr ? fixes->currentFix(app::FixDispatcher::kCompleteStream) : fix;
}

void ApplicationDayNight::onFix(const app::GpsFix&) {
    // The fix processor tells the switch itself once it has published the
    // fix; without one, each complete fix is a decision here.
    if (application_.fixProcessorAccess() == nullptr) dayNight_->update();
}

}  // namespace ui
