/*
 * Gives the status buttons over the map their state, pictures, badge text and tap action. A
 * typical button works out state() on demand from MapServices or from members filled by GPS
 * callbacks, and normalImage() and pressedImage() both turn that one state into a picture, so the
 * two forms agree. Where a button remembers what it last drew or was last told, it compares that
 * with the present value to decide whether to ask for a repaint. Taps mainly lead to
 * MapButtonMenus or a balloon anchored to the button. The dispatcher subscription, timers and
 * settings listener taken in constructors are given back in the matching destructors.
 */
#include "screens/mapscreen/controls/StatusButtons.h"

#include <algorithm>
#include <cmath>

#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/IntMath.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/DeviceNotices.h"
#include "screens/mapscreen/balloons/ServiceNotices.h"
#include "screens/mapscreen/menus/MapButtonMenus.h"
#include "screens/mapscreen/services/ChatScreens.h"
#include "screens/mapscreen/services/UpdateScreens.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"

namespace screens {

using graphics::ImageSpec;
namespace img = graphics::img;

namespace {

// HDOP from which a 3D fix no longer counts as good.
constexpr float kGoodHdop = 10.0f;
// Satellites a solution needs to count as good.
constexpr std::int32_t kEnoughSatellites = 4;
// Eight sectors of this width make up the full circle, and each one is centred on its picture's
// angle.
constexpr std::int32_t kSectorDegrees = 45;

app::Application* application() { return app::Application::instance(); }

// Null both when there is no application and when the application has no controller, so callers
// need just one test.
app::GpsControllerSeam* gpsController() {
    app::Application* app = application();
    return app != nullptr ? app->gpsController() : nullptr;
}

void requestUpdate() {
    if (app::Application* app = application()) app->requestUpdate();
}

// Fetched anew on each call, so the buttons read the current values and keep no copy of their own
// unless a member says so.
const MapServices& services() { return MapServices::current(); }

// A picture pair by state, the pressed form beside the normal one.
struct Pictures {
    // Addresses of the named images, not copies: the tables below can be built once and pick()
    // copies just the one image that is asked for.
    const ImageSpec* normal;
    const ImageSpec* pressed;
};

ImageSpec pick(const Pictures& pictures, bool pressed) {
    return pressed ? *pictures.pressed : *pictures.normal;
}

os::DateTime systemNow() { return os::DateTime(false); }

// Shared by all clock buttons; while it is null the system time is used.
ClockButton::TimeSource gTimeSource = nullptr;

}  // namespace

// --- Satellites ----------------------------------------------------------------------------------

SatellitesButton::SatellitesButton(ui::Widget* parent, MapWindow& window)
    : BadgeButton(parent, img::kMbSatellitesOn, img::kMbSatellitesOnP, BadgeFont::kStatusBarTiny),
      window_(window) {
    // The dispatcher is handed this object's address, so the destructor has to unsubscribe it.
    // Both places tolerate a missing application or dispatcher.
    if (app::Application* app = application())
        if (app::FixDispatcher* fixes = app->fixDispatcher()) fixes->subscribe(this, 0, -1, true);
}

SatellitesButton::~SatellitesButton() {
    if (app::Application* app = application())
        if (app::FixDispatcher* fixes = app->fixDispatcher()) fixes->unsubscribe(this);
}

// The order of the tests is the priority: a receiver that is switched off hides everything else,
// and a simulated fix shows as demo however good it is.
std::int32_t SatellitesButton::state() const {
    app::GpsControllerSeam* gps = gpsController();
    if (gps != nullptr && gps->isSwitchedOff()) return kOff;
    if (simulated_ != 0) return kDemo;
    // The satellite list is demanded only while a live source exists. With a live source and 3
    // satellites used, a good 3D fix still falls through to the last line; without a live source
    // the same fix counts as good.
    const bool noSource = gps == nullptr || !gps->hasLiveSource();
    if (goodFix_ != 0 && (enoughSatellites_ != 0 || noSource)) return kGoodFix;
    return noFix_ != 0 ? kNoFix : kBadFix;
}

namespace {

// Each fix state has a second pair of pictures for when the number of satellites is known and
// badge() supplies it. Off and demo have one pair whatever the count.
Pictures satellitePictures(std::int32_t state, bool countKnown) {
    switch (state) {
    case SatellitesButton::kOff:
        return {&img::kMbSatellitesOff, &img::kMbSatellitesOffP};
    case SatellitesButton::kNoFix:
        return countKnown ? Pictures{&img::kMbSatellitesNOn, &img::kMbSatellitesNOnP}
                          : Pictures{&img::kMbSatellitesOn, &img::kMbSatellitesOnP};
    case SatellitesButton::kBadFix:
        return countKnown ? Pictures{&img::kMbSatellitesNBad, &img::kMbSatellitesNBadP}
                          : Pictures{&img::kMbSatellitesBad, &img::kMbSatellitesBadP};
    case SatellitesButton::kGoodFix:
        return countKnown ? Pictures{&img::kMbSatellitesNConnected, &img::kMbSatellitesNConnectedP}
                          : Pictures{&img::kMbSatellitesConnected, &img::kMbSatellitesConnectedP};
    case SatellitesButton::kDemo:
        return {&img::kMbSatellitesDemo, &img::kMbSatellitesDemoP};
    default:
        return {&img::kMbSatellitesOn, &img::kMbSatellitesOnP};
    }
}

}  // namespace

ImageSpec SatellitesButton::normalImage() const {
    return pick(satellitePictures(state(), countKnown_ != 0), false);
}

ImageSpec SatellitesButton::pressedImage() const {
    return pick(satellitePictures(state(), countKnown_ != 0), true);
}

os::String SatellitesButton::badge() const {
    app::GpsControllerSeam* gps = gpsController();
    // The count of the last fix stays in the members after the receiver is switched off, so the
    // switch is tested here as well to keep an old number off the button.
    if (countKnown_ == 0 || (gps != nullptr && gps->isSwitchedOff())) return os::String();
    return os::String::format(u"%u", satelliteCount_);
}

void SatellitesButton::onTap() {
    MapButtonMenus::showGpsMenu(&window_);
    requestUpdate();
}

// Takes the state before and after the flags change, and asks for a repaint only when the picture
// or the number would differ. enoughSatellites_ is not touched here; it comes from onSatellites().
void SatellitesButton::onFix(const app::GpsFix& fix) {
    const std::int32_t before = state();
    const bool modeValid = (fix.flags & app::GpsFix::FIX_MODE) != 0;
    const bool hdopValid = (fix.flags & app::GpsFix::FIX_HDOP) != 0;
    // The HDOP is used only if the fix says it carries one. A 3D fix with 9.9 is good, one with
    // 10.0 is not.
    goodFix_ = app::GpsFix::is3D(fix) && hdopValid && fix.hdop < kGoodHdop ? 1 : 0;
    // A fix that carries no mode counts as no fix, just like one whose mode is invalid or unknown.
    noFix_ = modeValid && fix.fixMode != app::GpsFix::kModeInvalid && fix.fixMode != app::GpsFix::kModeUnknown
                 ? 0
                 : 1;
    simulated_ = (fix.flags & app::GpsFix::FIX_SIMULATED) != 0 ? 1 : 0;
    // Zero satellites used is treated as an unknown count, so the button shows the pictures
    // without a number rather than a "0".
    const bool countValid = (fix.flags & app::GpsFix::FIX_SATELLITES_USED) != 0 && fix.satellitesUsed > 0;
    const std::uint32_t count = static_cast<std::uint32_t>(fix.satellitesUsed);
    // Has to come before the two assignments below, as it compares the new count with the stored
    // one. Going from 7 to 8 satellites repaints although the state is the same; a changed number
    // in a fix whose count is not valid does not.
    if (state() != before || countValid != (countKnown_ != 0) || (countValid && count != satelliteCount_))
        requestUpdate();
    countKnown_ = countValid ? 1 : 0;
    satelliteCount_ = count;
}

// Counts the satellites used in the solution, not those merely in view: 4 used sets the flag, 3
// clears it. The flag matters to state() only together with a good fix and a live source.
void SatellitesButton::onSatellites(const app::SatelliteList& satellites) {
    const std::int32_t before = state();
    std::int32_t used = 0;
    for (const app::SatelliteInfo& satellite : satellites)
        used += satellite.usage == app::SatelliteInfo::kUsageUsed ? 1 : 0;
    enoughSatellites_ = used >= kEnoughSatellites ? 1 : 0;
    if (state() != before) requestUpdate();
}

// --- Sound ---------------------------------------------------------------------------------------

SoundButton::SoundButton(ui::Widget* parent, MapWindow& window)
    : StatusButton(parent, img::kMbSoundOn, img::kMbSoundOnP), window_(window) {}

std::int32_t SoundButton::state() const { return services().soundMuted() ? 1 : 0; }

ImageSpec SoundButton::normalImage() const { return state() == 1 ? img::kMbSoundOff : normal_; }

ImageSpec SoundButton::pressedImage() const { return state() == 1 ? img::kMbSoundOffP : pressedImage_; }

void SoundButton::onTap() { MapButtonMenus::showSoundMenu(&window_); }

// --- Compass -------------------------------------------------------------------------------------

CompassButton::CompassButton(ui::Widget* parent, MapWindow& window)
    : StatusButton(parent, img::kMbCompass0, img::kMbCompass0), window_(window) {}

const ImageSpec& CompassButton::pictureFor(std::int32_t degrees) {
    // The ninth entry repeats the first, because angles just below the full circle round up to
    // sector 8.
    static const ImageSpec* const kSectors[] = {
        &img::kMbCompass0,   &img::kMbCompass45,  &img::kMbCompass90,
        &img::kMbCompass135, &img::kMbCompass180, &img::kMbCompass225,
        &img::kMbCompass270, &img::kMbCompass315, &img::kMbCompass0,
    };
    const float angle = os::normalizeDegrees(static_cast<float>(degrees));
    // Adding a half before the floor rounds to the nearest sector. An angle of 100 gives 100 / 45
    // + 0.5 = 2.72, sector 2, the picture for 90; an angle of 350 gives 8.28, sector 8, the
    // picture for 0 again.
    const auto sector = static_cast<std::int32_t>(std::floor(angle / kSectorDegrees + 0.5f));
    return *kSectors[sector < 0 || sector > 8 ? 0 : sector];
}

ImageSpec CompassButton::normalImage() const { return pictureFor(window_.view().rotation); }

void CompassButton::onTap() { MapButtonMenus::showViewMenu(&window_); }

// --- Battery -------------------------------------------------------------------------------------

BatteryButton::BatteryButton(ui::Widget* parent) : StatusButton(parent, img::kMbBattery0, img::kMbBattery0P) {
    timerId_ = ui::Toolkit::startTimer(kPollMs, this);
}

BatteryButton::~BatteryButton() { ui::Toolkit::killTimer(timerId_); }

// Each step is centred near the picture it selects: 50 gives 2 and the 50 picture, 87 gives 4 and
// the 100 picture. Charging wins over any level. A level outside 0 to 100, such as a negative one
// for unreadable, gives 0 here, and batteryPictureState() then replaces the picture for the
// negative case.
std::int32_t BatteryButton::stateFor(bool charging, std::int32_t p) {
    if (charging) return kCharging;
    if (p < 13 || p > 100) return 0;
    if (p <= 36) return 1;
    if (p <= 62) return 2;
    if (p <= 86) return 3;
    return 4;
}

std::int32_t BatteryButton::state() const {
    return stateFor(services().batteryCharging(), services().batteryLevel());
}

namespace {

// The rows stand in the order of the state values, so a new state needs its row at the same index.
// A value outside the table falls back to the first row.
Pictures batteryPictures(std::int32_t state) {
    static const Pictures kByState[] = {
        {&img::kMbBattery0, &img::kMbBattery0P},     {&img::kMbBattery25, &img::kMbBattery25P},
        {&img::kMbBattery50, &img::kMbBattery50P},   {&img::kMbBattery75, &img::kMbBattery75P},
        {&img::kMbBattery100, &img::kMbBattery100P}, {&img::kMbBatteryCharging, &img::kMbBatteryChargingP},
    };
    return kByState[state < 0 || state > 5 ? 0 : state];
}

// A level that cannot be read shows the charging pictures.
std::int32_t batteryPictureState(std::int32_t state) {
    return services().batteryLevel() < 0 ? BatteryButton::kCharging : state;
}

}  // namespace

ImageSpec BatteryButton::normalImage() const {
    return pick(batteryPictures(batteryPictureState(state())), false);
}

ImageSpec BatteryButton::pressedImage() const {
    return pick(batteryPictures(batteryPictureState(state())), true);
}

void BatteryButton::onTap() {
    const MapServices& power = services();
    ButtonAnchor anchor(*this);
    showBatteryInfo(anchor, power.batteryCharging(), power.batteryLevel());
}

// Runs on the timer and compares with the state noted by paint(), so a level moving within one
// step, say from 40 to 45, causes no repaint.
void BatteryButton::poll() {
    if (state() != drawnState_) requestUpdate();
}

void BatteryButton::paint(graphics::Canvas& canvas) {
    // Noted before the drawing, so that a change during it is still seen as a difference by the
    // next poll().
    drawnState_ = state();
    StatusButton::paint(canvas);
}

// --- Jams ----------------------------------------------------------------------------------------

JamsButton::JamsButton(ui::Widget* parent, MapWindow& window)
    : StatusButton(parent, img::kMbJamGreen, img::kMbJamGreenP), window_(window) {}

std::int32_t JamsButton::state() const {
    // Translates the service's status numbers into the button's states. Values not listed, 1 and 2
    // among them, count as no data.
    switch (services().trafficStatus()) {
    case 0:
        return kTurnedOff;
    case 3:
        return kOldData;
    case 4:
        return kLoading;
    case 5:
        return kUpToDate;
    default:
        return kNoData;
    }
}

const ImageSpec& JamsButton::upToDatePicture(bool pressed) const {
    static const Pictures kByLevel[] = {
        {&img::kMbJamGreen1, &img::kMbJamGreen1P},   {&img::kMbJamGreen2, &img::kMbJamGreen2P},
        {&img::kMbJamGreen3, &img::kMbJamGreen3P},   {&img::kMbJamYellow4, &img::kMbJamYellow4P},
        {&img::kMbJamYellow5, &img::kMbJamYellow5P}, {&img::kMbJamYellow6, &img::kMbJamYellow6P},
        {&img::kMbJamRed7, &img::kMbJamRed7P},       {&img::kMbJamRed8, &img::kMbJamRed8P},
        {&img::kMbJamRed9, &img::kMbJamRed9P},
    };
    // Levels 1 to 9 index the table from 0, so level 4 takes entry 3, the first yellow one. Any
    // other level gets the plain green picture without a number.
    const std::int32_t level = services().jamLevel();
    if (level < 1 || level > 9) return pressed ? img::kMbJamGreenP : img::kMbJamGreen;
    const Pictures& pictures = kByLevel[level - 1];
    return pressed ? *pictures.pressed : *pictures.normal;
}

ImageSpec JamsButton::normalImage() const {
    switch (state()) {
    case kNoData:
        return img::kMbJamExpired;
    case kOldData:
        return img::kMbJamOld;
    case kLoading:
        return img::kMbJamLoadA;
    case kUpToDate:
        return upToDatePicture(false);
    case kTurnedOff:
        return img::kMbJamDisabled;
    default:
        return normal_;
    }
}

ImageSpec JamsButton::pressedImage() const {
    switch (state()) {
    case kNoData:
        return img::kMbJamExpiredP;
    case kOldData:
        return img::kMbJamOldP;
    case kLoading:
        return img::kMbJamLoadP;
    case kUpToDate:
        return upToDatePicture(true);
    case kTurnedOff:
        return img::kMbJamDisabledP;
    default:
        return pressedImage_;
    }
}

void JamsButton::onTap() {
    if (!isHidden()) MapButtonMenus::showJamsMenu(&window_);
}

os::String JamsButton::balloonTitle() const { return os::tr(u"Traffic"); }

os::String JamsButton::statusText() const { return services().trafficStatusText(); }

// --- Update --------------------------------------------------------------------------------------

UpdateButton::UpdateButton(ui::Widget* parent, MapWindow& window)
    : StatusButton(parent, img::kMbOrvalisUpdateIdle, img::kMbOrvalisUpdateIdleP), window_(window) {}

namespace {

bool hasCompletedPurchase() { return UpdateScreens::current().hasCompletedPurchase(); }

}  // namespace

// A completed purchase overrides the updater's own state, so the button reports an available
// update even while the updater says otherwise.
std::int32_t UpdateButton::state() const {
    return hasCompletedPurchase() ? MapServices::kUpdateAvailable : services().updaterState();
}

namespace {

// Indexed by the updater state as MapServices numbers it, so the order of the rows must follow
// that numbering. A value outside the table shows as idle.
Pictures updatePictures(std::int32_t state) {
    static const Pictures kByState[] = {
        {&img::kMbOrvalisUpdateIdle, &img::kMbOrvalisUpdateIdleP},
        {&img::kMbOrvalisUpdateRunning, &img::kMbOrvalisUpdateRunningP},
        {&img::kMbOrvalisUpdatePaused, &img::kMbOrvalisUpdatePausedP},
        {&img::kMbOrvalisUpdateInstall, &img::kMbOrvalisUpdateInstallP},
        {&img::kMbOrvalisUpdateError, &img::kMbOrvalisUpdateErrorP},
        {&img::kMbOrvalisUpdateFound, &img::kMbOrvalisUpdateFoundP},
    };
    return kByState[state < 0 || state > 5 ? 0 : state];
}

}  // namespace

ImageSpec UpdateButton::normalImage() const { return pick(updatePictures(state()), false); }

ImageSpec UpdateButton::pressedImage() const { return pick(updatePictures(state()), true); }

// While work is running or a purchase has been completed the button stays visible, whatever the
// caller asks. The call then goes straight to ui::Widget, past the StatusButton version, with the
// pressed look cleared.
bool UpdateButton::setHidden(bool hidden) {
    if (busyCount_ <= 0 && !hasCompletedPurchase()) return StatusButton::setHidden(hidden);
    pressed_ = 0;
    return ui::Widget::setHidden(false);
}

void UpdateButton::onTap() {
    ButtonAnchor anchor(*this);
    onUpdateButtonClick(anchor, state(), &window_);
}

// The argument is not needed: state() reads the updater afresh when the button is painted.
void UpdateButton::setServiceState(std::int32_t) { requestUpdate(); }

// Calls nest, and the message goes out only when the count leaves zero. With two overlapping jobs
// the first beginBusy() and the last endBusy() post, and the two calls between them are silent.
// Each beginBusy() needs its own endBusy(), or setHidden() keeps the button on screen.
void UpdateButton::beginBusy() {
    if (busyCount_++ == 0)
        if (app::Application* app = application()) app->postMessage(kBusyChangedMessage, 0);
}

void UpdateButton::endBusy() {
    // An endBusy() without a matching beginBusy() is ignored, which keeps the count from going
    // negative and spoiling the zero test in beginBusy().
    if (busyCount_ <= 0) return;
    if (busyCount_-- == 1)
        if (app::Application* app = application()) app->postMessage(kBusyChangedMessage, 0);
}

void UpdateButton::showUpdatesAvailable() {
    ButtonAnchor anchor(*this);
    // The qualifier is needed: inside the class the plain name finds this method, which takes no
    // arguments, and not the free function.
    screens::showUpdatesAvailable(anchor);
}

void UpdateButton::showInstallationComplete() {
    ButtonAnchor anchor(*this);
    screens::showInstallationComplete(anchor, this);
}

void UpdateButton::showMarketError() { showBalloon(os::tr(kMarketErrorText), 0); }

void UpdateButton::showRestorePurchases() { showBalloon(os::tr(kRestorePurchasesText), 0); }

// --- Friends -------------------------------------------------------------------------------------

FriendsButton::FriendsButton(ui::Widget* parent, MapWindow& window)
    : BadgeButton(parent, img::kMbFriendsOff, img::kMbFriendsOffP, BadgeFont::kSmall), window_(window) {}

// 0 is service disabled, 3 enabled but not online, 2 online with requests waiting, 1 online with
// none. Requests are looked at only when online, so trouble takes precedence over news.
std::int32_t FriendsButton::state() const {
    const MapServices& s = services();
    if (!s.friendsServiceEnabled()) return 0;
    if (s.friendsState() != MapServices::kFriendsOnline) return 3;
    return s.pendingFriendshipRequests() > 0 ? 2 : 1;
}

namespace {

Pictures friendsPictures(std::int32_t state) {
    static const Pictures kByState[] = {
        {&img::kMbFriendsOff, &img::kMbFriendsOffP},
        {&img::kMbFriendsOn, &img::kMbFriendsOnP},
        {&img::kMbFriendsHavingNews, &img::kMbFriendsHavingNewsP},
        {&img::kMbFriendsHavingTroubles, &img::kMbFriendsHavingTroublesP},
    };
    return kByState[state < 0 || state > 3 ? 0 : state];
}

}  // namespace

ImageSpec FriendsButton::normalImage() const { return pick(friendsPictures(state()), false); }

ImageSpec FriendsButton::pressedImage() const { return pick(friendsPictures(state()), true); }

os::String FriendsButton::badge() const {
    const std::int32_t pending = services().pendingFriendshipRequests();
    return pending != 0 ? os::String::format(u"%u", static_cast<std::uint32_t>(pending)) : os::String();
}

void FriendsButton::onTap() {
    if (!isHidden()) MapButtonMenus::showFriendsMenu(&window_);
}

void FriendsButton::showServiceBalloon() {
    // A hidden button would use up the service's notice for nothing.
    if (isHidden()) return;
    ButtonAnchor anchor(*this);
    showFriendsNotice(anchor);
}

// The flag's value is ignored; the call is a prompt to show the current status. The button's own
// text comes first, the service's state text stands in when that is empty, and with both empty no
// balloon appears.
void FriendsButton::setFlag(bool) {
    const MapServices& s = services();
    if (isHidden() || s.friendsState() == MapServices::kFriendsOff) return;
    os::String text = statusText();
    if (text.isEmpty()) text = s.friendsStateText();
    if (!text.isEmpty()) showBalloon(text, 0);
}

// --- Cloud ---------------------------------------------------------------------------------------

CloudButton::CloudButton(ui::Widget* parent, MapWindow& window)
    : StatusButton(parent, img::kMbCloudOff, img::kMbCloudOffP), window_(window) {}

std::int32_t CloudButton::state() const {
    const std::int32_t cloud = services().cloudState();
    // Only the range from synchronised to problems passes through; any other value becomes 0, the
    // off pictures.
    return cloud >= MapServices::kCloudSynchronised && cloud <= MapServices::kCloudProblems ? cloud : 0;
}

namespace {

Pictures cloudPictures(std::int32_t state) {
    static const Pictures kByState[] = {
        {&img::kMbCloudOff, &img::kMbCloudOffP},
        {&img::kMbCloudSynced, &img::kMbCloudSyncedP},
        {&img::kMbCloudSyncInProgressA, &img::kMbCloudSyncInProgressP},
        {&img::kMbCloudHavingTroubles, &img::kMbCloudHavingTroublesP},
    };
    return kByState[state < 0 || state > 3 ? 0 : state];
}

}  // namespace

ImageSpec CloudButton::normalImage() const { return pick(cloudPictures(state()), false); }

ImageSpec CloudButton::pressedImage() const { return pick(cloudPictures(state()), true); }

void CloudButton::onTap() {
    if (!isHidden()) MapButtonMenus::showCloudMenu(&window_);
}

// --- News ----------------------------------------------------------------------------------------

NewsButton::NewsButton(ui::Widget* parent, MapWindow& window)
    : BadgeButton(parent, img::kMbNews, img::kMbNewsP, BadgeFont::kStatusBarNews),
      window_(window),
      unreadCount_(services().unreadNewsCount()) {}

ImageSpec NewsButton::normalImage() const { return state() == 1 ? img::kMbNews : img::kMbNewsNone; }

ImageSpec NewsButton::pressedImage() const { return state() == 1 ? img::kMbNewsP : img::kMbNewsNoneP; }

os::String NewsButton::badge() const {
    // Two digits would not be shown: 9 stays "9", while 10 and above become "9+".
    return unreadCount_ > 9 ? os::String(u"9+") : os::String::format(u"%d", unreadCount_);
}

void NewsButton::onTap() {
    if (!isHidden()) MapButtonMenus::showNewsMenu(&window_);
}

void NewsButton::newsArrived() { setUnreadCount(services().unreadNewsCount()); }

void NewsButton::showNewsList() { onTap(); }

// The notice is given the stored count, so newsArrived() or setUnreadCount() must run first if it
// is to include the news just received.
void NewsButton::showNewsNotice(const NewsEvent& event) {
    if (isHidden()) return;
    ButtonAnchor anchor(*this);
    screens::showNewsNotice(anchor, event, unreadCount_);
}

void NewsButton::setUnreadCount(std::int32_t count) {
    // An unchanged count stops here, so repeated news events do not refresh all the window's
    // controls.
    if (count == unreadCount_) return;
    unreadCount_ = count;
    window_.refreshControls();
}

// --- Chat ----------------------------------------------------------------------------------------

ChatButton::ChatButton(ui::Widget* parent)
    : BadgeButton(parent, img::kMbSmsNone, img::kMbSmsNoneP, BadgeFont::kSmall) {}

// Unlike the news button, this one stores no count: state and badge both ask the service each
// time.
std::int32_t ChatButton::state() const { return services().unreadChatCount() != 0 ? 1 : 0; }

ImageSpec ChatButton::normalImage() const { return state() == 1 ? img::kMbSms : img::kMbSmsNone; }

ImageSpec ChatButton::pressedImage() const { return state() == 1 ? img::kMbSmsP : img::kMbSmsNoneP; }

os::String ChatButton::badge() const {
    const std::int32_t unread = services().unreadChatCount();
    return unread != 0 ? os::String::format(u"%u", static_cast<std::uint32_t>(unread)) : os::String();
}

void ChatButton::showServiceBalloon() {
    if (isHidden()) return;
    ButtonAnchor anchor(*this);
    showMessageNotice(anchor);
}

void ChatButton::onTap() {
    if (!isHidden()) ChatScreens::current().openChats();
}

// --- Weather -------------------------------------------------------------------------------------

// There is no weather service yet: no forecast to show.
WeatherButton::WeatherButton(ui::Widget* parent)
    : StatusButton(parent, img::kMbWeatherClear, img::kMbWeatherClearP) {}

// Overrides the clear-sky picture given to the constructor, so that one is not shown as if it were
// a forecast.
ImageSpec WeatherButton::normalImage() const { return img::kMbWeatherNone; }

ImageSpec WeatherButton::pressedImage() const { return img::kMbWeatherNoneP; }

// --- Clock ---------------------------------------------------------------------------------------

void ClockButton::setTimeSource(TimeSource source) { gTimeSource = source; }

os::DateTime ClockButton::now() { return gTimeSource != nullptr ? gTimeSource() : systemNow(); }

ClockButton::ClockButton(ui::Widget* parent, MapWindow& window)
    : BadgeButton(parent, img::kMbClockBg, img::kMbClockBgP, BadgeFont::kSmallBold), window_(window) {
    timerId_ = ui::Toolkit::startTimer(kPollMs, this);
    settings::Settings& s = settings::Settings::instance();
    s.registry().addListener(this, s.ClockFormat24H);
    // Inside the constructor this resolves to ClockButton's own version, which relies on the badge
    // font already set by the base class.
    const ui::Size size = imageSize();
    width_ = size.width;
    height_ = size.height;
}

ClockButton::~ClockButton() {
    // The timer and the settings registry both hold this object's address, so both must be
    // released before it goes.
    ui::Toolkit::killTimer(timerId_);
    settings::Settings& s = settings::Settings::instance();
    s.registry().removeListener(this, s.ClockFormat24H);
}

os::String ClockButton::badge() const {
    return now().format(services().clockFormat24H() ? u"%H:%M" : u"%i:%M %p");
}

ui::Size ClockButton::imageSize() {
    // The qualified call gets the bare picture's size; the unqualified name would call this method
    // again without end.
    const ui::Size picture = OnMapButton::imageSize();
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(badgeFont_) : nullptr;
    // Without a skin or font the text cannot be measured, so the picture's size has to do.
    if (font == nullptr) return picture;
    const os::String text = badge();
    const graphics::TextSize measured =
        font->measureRun(text.c_str(), static_cast<std::int32_t>(text.length()));
    // The picture's own border stays around the text.
    const std::int32_t margins = picture.width > measured.width ? 0 : picture.height / 2;
    // The button grows only in width. With a picture of 60 by 30, a text 50 wide leaves it at 60,
    // while a text 70 wide gets a margin of 15 and makes it 85.
    return ui::Size{std::max(picture.width, measured.width + margins), picture.height};
}

void ClockButton::onTap() { MapButtonMenus::showClockMenu(&window_); }

void ClockButton::paint(graphics::Canvas& canvas) {
    // The time is noted before the base class draws. If the minute turns in between, the noted
    // time is the older one and the next poll() repaints; noted afterwards, the change could be
    // missed.
    const os::DateTime time = now();
    drawnHour_ = time.hour;
    drawnMinute_ = time.minute;
    BadgeButton::paint(canvas);
}

// The two formats differ in text width, so the size is set again first, then the parent lays out
// its children around it, and the repaint comes last.
void ClockButton::settingsChanged(const os::List<os::Setting*>&) {
    setSize(size());
    if (ui::Widget* up = parent()) up->layout();
    requestUpdate();
}

void ClockButton::poll() {
    const os::DateTime time = now();
    // Seconds are not shown by either format, so only a new hour or minute is worth a repaint.
    if (time.hour != drawnHour_ || time.minute != drawnMinute_) requestUpdate();
}

// --- Auto-position -------------------------------------------------------------------------------

AutoPositionButton::AutoPositionButton(ui::Widget* parent, MapWindow& window)
    : OnMapButton(parent, img::kMbAutoPositionOff, img::kMbAutoPositionOffP), window_(window) {}

// Acts on the window directly, without a menu: besides returning to following it drops the pressed
// control and the cursor card.
void AutoPositionButton::onTap() {
    window_.returnToFollowing();
    window_.setBrowse(true);
    window_.clearPressedControl();
    window_.hideCursorCard();
}

}  // namespace screens
