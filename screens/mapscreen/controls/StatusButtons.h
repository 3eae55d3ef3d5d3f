// The buttons of the status strip, each showing the state of one service
// with one small picture: GPS reception, sound, the compass direction of the
// map, the battery, traffic, updates, friends, the cloud, news, chat, the
// weather and the time of day; and the auto-position button.  A tap opens
// the service's popup menu or its screen.
//
// Each answers its id in the map-button table, its present state and the
// pictures of that state; states are never stored but read from the
// services whenever a picture is needed, so the buttons follow the services
// at the next repaint.  The services reach them through MapServices, the
// settings, the fix dispatcher and the GPS controller; a service that does
// not exist yet shows its absent or idle state.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/fixdispatch/FixListener.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Functor.h"
#include "screens/mapscreen/balloons/NoticeObserver.h"
#include "screens/mapscreen/controls/OnMapButton.h"

namespace screens {

class MapWindow;

// The ids of the buttons in the map-button table.
namespace MapButtonId {
inline constexpr std::int32_t kCompass = 0;
inline constexpr std::int32_t kSound = 1;
inline constexpr std::int32_t kChat = 2;
inline constexpr std::int32_t kSatellites = 3;
inline constexpr std::int32_t kBattery = 4;
inline constexpr std::int32_t kJams = 5;
inline constexpr std::int32_t kUpdate = 6;
inline constexpr std::int32_t kWeather = 7;
inline constexpr std::int32_t kClock = 8;
inline constexpr std::int32_t kEvents = 9;
inline constexpr std::int32_t kFriends = 10;
inline constexpr std::int32_t kCloud = 11;
inline constexpr std::int32_t kNews = 12;
inline constexpr std::int32_t kRoute = 13;
inline constexpr std::int32_t kZoom = 14;
inline constexpr std::int32_t kSwitch3D = 15;
}  // namespace MapButtonId

// The skin fonts of the badges.
namespace BadgeFont {
inline constexpr std::int32_t kSmall = 2;
inline constexpr std::int32_t kSmallBold = 8;
inline constexpr std::int32_t kStatusBarTiny = 30;
inline constexpr std::int32_t kStatusBarNews = 119;
}  // namespace BadgeFont

class SatellitesButton final : public BadgeButton, public app::FixListener {
public:
    static constexpr std::int32_t kOff = 0;
    static constexpr std::int32_t kNoFix = 1;
    static constexpr std::int32_t kBadFix = 2;
    static constexpr std::int32_t kGoodFix = 3;
    static constexpr std::int32_t kDemo = 4;

    // Subscribes to the fixes; the current fix is sent at once.
    SatellitesButton(ui::Widget* parent, MapWindow& window);
    ~SatellitesButton() override;

    std::int32_t buttonId() const override { return MapButtonId::kSatellites; }
    std::int32_t state() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    os::String badge() const override;
    void onTap() override;
    void onFix(const app::GpsFix& fix) override;
    void onSatellites(const app::SatelliteList& satellites) override;

private:
    MapWindow& window_;
    std::uint8_t noFix_ = 1;
    std::uint8_t goodFix_ = 0;
    std::uint8_t enoughSatellites_ = 1;
    std::uint8_t countKnown_ = 0;
    std::uint8_t simulated_ = 0;
    std::uint32_t satelliteCount_ = 0;
};

class SoundButton final : public StatusButton {
public:
    explicit SoundButton(ui::Widget* parent, MapWindow& window);

    std::int32_t buttonId() const override { return MapButtonId::kSound; }
    std::int32_t state() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    void onTap() override;

private:
    MapWindow& window_;
};

// Shows the direction the map is turned to, in eight sectors.
class CompassButton final : public StatusButton {
public:
    explicit CompassButton(ui::Widget* parent, MapWindow& window);

    std::int32_t buttonId() const override { return MapButtonId::kCompass; }
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override { return normalImage(); }
    void onTap() override;

    // The picture of a view turned by degrees.
    static const graphics::ImageSpec& pictureFor(std::int32_t degrees);

private:
    MapWindow& window_;
};

class BatteryButton final : public StatusButton, private os::Functor {
public:
    static constexpr std::uint32_t kPollMs = 1000;
    static constexpr std::int32_t kCharging = 5;

    // Polls the battery every kPollMs.
    explicit BatteryButton(ui::Widget* parent);
    ~BatteryButton() override;

    std::int32_t buttonId() const override { return MapButtonId::kBattery; }
    std::int32_t state() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    bool droppable() const override { return false; }
    // The battery notice: charging, or the charge, at the button.
    void onTap() override;
    void paint(graphics::Canvas& canvas) override;

    // The state of a battery at that charge.
    static std::int32_t stateFor(bool charging, std::int32_t percent);
    // The poll: a state other than the one painted asks for a repaint.
    void poll();

private:
    void invoke(std::int32_t, std::intptr_t) override { poll(); }

    std::int32_t drawnState_ = -1;
    std::int32_t timerId_ = -1;
};

class JamsButton final : public StatusButton {
public:
    static constexpr std::int32_t kNoData = 0;
    static constexpr std::int32_t kOldData = 1;
    static constexpr std::int32_t kLoading = 2;
    static constexpr std::int32_t kUpToDate = 3;
    static constexpr std::int32_t kTurnedOff = 4;

    explicit JamsButton(ui::Widget* parent, MapWindow& window);

    std::int32_t buttonId() const override { return MapButtonId::kJams; }
    std::int32_t state() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    void onTap() override;
    os::String balloonTitle() const override;
    // What the traffic module tells of itself: its balloon's text.
    os::String statusText() const override;

private:
    const graphics::ImageSpec& upToDatePicture(bool pressed) const;

    MapWindow& window_;
};

// Its notices on the screen keep it shown (NoticeObserver).
class UpdateButton final : public StatusButton, public NoticeObserver {
public:
    static constexpr const char16_t* kMarketErrorText = u"Market error";
    static constexpr const char16_t* kRestorePurchasesText = u"Restore purchases";
    // The application message that tells of a change in the busy count.
    static constexpr std::int32_t kBusyChangedMessage = 2;

    explicit UpdateButton(ui::Widget* parent, MapWindow& window);

    std::int32_t buttonId() const override { return MapButtonId::kUpdate; }
    // A completed purchase from the map market counts as an available
    // update, before what the updater says.
    std::int32_t state() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    // Shown whatever the table says while the button is busy or a completed
    // purchase waits for its maps.
    bool setHidden(bool hidden) override;
    // The updates menu, or the notice that stands in for it.
    void onTap() override;
    // The updater's state changed: the button shows it at the next repaint.
    void setServiceState(std::int32_t state) override;

    // While a balloon of the button is open it stays shown.
    void beginBusy();
    void endBusy();
    std::int32_t busyCount() const { return busyCount_; }
    void noticeShown() override { beginBusy(); }
    void noticeGone() override { endBusy(); }

    // The purchase balloon while a purchase is completed, else the remark.
    void showUpdatesAvailable() override;
    // The notice keeps the button shown while it is up.
    void showInstallationComplete() override;
    void showMarketError();
    void showRestorePurchases();

private:
    MapWindow& window_;
    std::int32_t busyCount_ = 0;
};

class FriendsButton final : public BadgeButton {
public:
    explicit FriendsButton(ui::Widget* parent, MapWindow& window);

    std::int32_t buttonId() const override { return MapButtonId::kFriends; }
    std::int32_t state() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    os::String badge() const override;
    void onTap() override;
    // The next friendship notice, else the next group notice, unless hidden.
    void showServiceBalloon() override;
    // The login timed out: unless the service is off, a hint beside the
    // button tells the service's state text (its last failure first).
    void setFlag(bool on) override;

private:
    MapWindow& window_;
};

class CloudButton final : public StatusButton {
public:
    explicit CloudButton(ui::Widget* parent, MapWindow& window);

    std::int32_t buttonId() const override { return MapButtonId::kCloud; }
    std::int32_t state() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    void onTap() override;

private:
    MapWindow& window_;
};

class NewsButton final : public BadgeButton {
public:
    // Reads the unread news of the news service.
    explicit NewsButton(ui::Widget* parent, MapWindow& window);

    std::int32_t buttonId() const override { return MapButtonId::kNews; }
    std::int32_t state() const override { return unreadCount_ > 0 ? 1 : 0; }
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    os::String badge() const override;
    void onTap() override;
    // The news service has news: the count is read again.
    void newsArrived() override;
    void showNewsList() override;
    // The news balloon, unless hidden.
    void showNewsNotice(const NewsEvent& event) override;

    // A changed count has the window lay its controls out again.
    void setUnreadCount(std::int32_t count);
    std::int32_t unreadCount() const { return unreadCount_; }

private:
    MapWindow& window_;
    std::int32_t unreadCount_ = 0;
};

class ChatButton final : public BadgeButton {
public:
    explicit ChatButton(ui::Widget* parent);

    std::int32_t buttonId() const override { return MapButtonId::kChat; }
    std::int32_t state() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    os::String badge() const override;
    // The balloon of the newest unread message, unless hidden.
    void showServiceBalloon() override;
    // The chats screen, unless hidden.
    void onTap() override;
};

class WeatherButton final : public StatusButton {
public:
    explicit WeatherButton(ui::Widget* parent);

    std::int32_t buttonId() const override { return MapButtonId::kWeather; }
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
};

// The time of day, its width following the text.
class ClockButton final : public BadgeButton, public os::SettingListener, private os::Functor {
public:
    static constexpr std::uint32_t kPollMs = 1000;
    // Where the button reads the local time; tests install a clock of their
    // own.  Null puts the system's clock back.
    using TimeSource = os::DateTime (*)();
    static void setTimeSource(TimeSource source);
    static os::DateTime now();

    explicit ClockButton(ui::Widget* parent, MapWindow& window);
    ~ClockButton() override;

    std::int32_t buttonId() const override { return MapButtonId::kClock; }
    bool droppable() const override { return false; }
    os::String badge() const override;
    ui::Size imageSize() override;
    void onTap() override;
    void paint(graphics::Canvas& canvas) override;
    // ClockFormat24H: the width changes at once.
    void settingsChanged(const os::List<os::Setting*>& settings) override;

    // The tick: a new minute asks for a repaint.
    void poll();

private:
    void invoke(std::int32_t, std::intptr_t) override { poll(); }

    MapWindow& window_;
    std::int32_t drawnMinute_ = -1;
    std::int32_t drawnHour_ = -1;
    std::int32_t timerId_ = -1;
};

// Brings the map back to following the vehicle.
class AutoPositionButton final : public OnMapButton {
public:
    explicit AutoPositionButton(ui::Widget* parent, MapWindow& window);
    void onTap() override;

private:
    MapWindow& window_;
};

}  // namespace screens
