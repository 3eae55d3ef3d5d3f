// The notices of the update and battery buttons: updates are available, a
// map installation has finished, a purchase from the map market is complete,
// and the battery's charge; with what a tap of the update button does.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "screens/mapscreen/balloons/NotificationBalloon.h"
#include "ui/layouts/TextLabel.h"

namespace app {
class BatteryMonitor;
}

namespace screens {

class MapMenuHost;
class NoticeObserver;

// "CONGRATULATIONS!": "Load" fetches the purchased maps and leaves the
// balloon up, any other press closes it.
class PurchaseBalloon final : public NotificationBalloon {
public:
    explicit PurchaseBalloon(ui::Widget* parent);

protected:
    void onPressed(ui::Widget* pressed) override;
};

// A text notice that tells its observer when it comes and when it goes,
// however it goes (timed out, replaced, discarded).
class NoticeLabel final : public ui::TextLabel {
public:
    NoticeLabel(const os::String& text, NoticeObserver* observer);
    ~NoticeLabel() override;

private:
    NoticeObserver* observer_;
};

// The popup of a battery's state: the charging word while charging, else
// the level from 0 up, else nothing.
os::String batteryNoticeText(bool charging, std::int32_t level);

// The completed purchase when the updater reports one, else the "Updates
// available" text.
void showUpdatesAvailable(NoticeAnchor& updateButton);
// observer: the update button's, which keeps it shown while the notice is.
void showInstallationComplete(NoticeAnchor& updateButton, NoticeObserver* observer);
// Only while the map window is on the window stack and the updater reports
// a completed purchase.
void showPurchaseCompleted(NoticeAnchor& updateButton);
// The tap of the update button in its state (MapServices::kUpdate...): the
// remark about "My orvalis" for available updates without the default
// atlas, the completed purchase, else the updates menu over host.
void onUpdateButtonClick(NoticeAnchor& updateButton, std::int32_t state, MapMenuHost* host);
// The tap of the battery button: the battery's state from the monitor (none:
// unknown) in a popup.
void showBatteryInfo(NoticeAnchor& batteryButton, const app::BatteryMonitor* battery);
// The same for a battery read elsewhere; level -1 when unknown.
void showBatteryInfo(NoticeAnchor& batteryButton, bool charging, std::int32_t level);

}  // namespace screens
