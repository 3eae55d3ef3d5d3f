/*
 * Builds the popup menus behind the map's buttons and runs them as modal dialogs. A builder such
 * as viewMenu reads the current state from MapServices, and for the view menu also from the map
 * window, and returns a MapMenuContent: a caption, the rows with their command ids, and the opens
 * flag. The matching show function passes that content straight to run, which fills a dialog
 * through addMenuItems and blocks in runModal. Rows reflect the state at the moment of building.
 * The dialog's receiver comes from the map window, so choosing a row is handled outside the
 * builders, which change no service state themselves.
 */
#include "screens/mapscreen/menus/MapButtonMenus.h"

#include "app/base/ApplicationBase.h"
#include "graphics/skin/NamedImages.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/menus/MapMenuHost.h"
#include "settings/Settings.h"
#include "ui/core/Frame.h"
#include "ui/core/IconCaption.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/daynight/DayNight.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"
#include "ui/menus/PagedMenuGrid.h"

namespace screens::MapButtonMenus {

namespace {

namespace img = graphics::img;
namespace cmd = MenuCommand;
using graphics::ImageSpec;

// The context of the news items' texts, which other menus word alike.
constexpr const char16_t* kNewsContext = u"news popup";

// An item whose normal image stands for its disabled form too.
MapMenuItem item(os::String text, const ImageSpec& image, const ImageSpec& pressed, std::uint16_t command) {
    // The item stores the addresses of the image specs, not copies. They must therefore outlive
    // the item, as the named images passed below do; a temporary ImageSpec would already be gone
    // when addMenuItems dereferences the pointer. The text is taken by value and moved in.
    return MapMenuItem{std::move(text), &image, &pressed, &image, command, false};
}

// An item with a disabled form of its own.
MapMenuItem item(os::String text, const ImageSpec& image, const ImageSpec& pressed,
                 const ImageSpec& disabledImage, std::uint16_t command, bool disabled) {
    // Needed wherever a row can be greyed out by state, since the shorter overload fixes disabled
    // to false. The same lifetime rule holds for all three image specs.
    return MapMenuItem{std::move(text), &image, &pressed, &disabledImage, command, disabled};
}

// The format's translation with the count, or the plain text for none.
os::String counted(const char16_t* format, const char16_t* plain, std::int32_t count) {
    // The translated format must keep exactly one integer placeholder, because count is the only
    // argument. A count of 3 turns "Groups (%d)" into "Groups (3)", while zero and negative counts
    // fall through to "Groups" with no number.
    if (count > 0) return os::String::format(os::tr(format).c_str(), count);
    return os::tr(plain);
}

// Appends behind whatever the caller has already added, so updatesMenu can put "Update all" on top
// by pushing it first.
void addDownloadItems(std::vector<MapMenuItem>& items) {
    items.push_back(
        item(os::tr(u"Purchase maps"), img::kPmMarketMap, img::kPmMarketMapP, cmd::kPurchaseMaps));
    items.push_back(
        item(os::tr(u"Download maps"), img::kPmMapDownload, img::kPmMapDownloadP, cmd::kDownloadMaps));
    items.push_back(item(os::tr(u"Updates"), img::kPmMarketUpdates, img::kPmMarketUpdatesP, cmd::kUpdates));
}

MapMenuItem cancelDownloadItem() {
    return item(os::tr(u"Cancel download"), img::kPmOrvalisUpdateCancel, img::kPmOrvalisUpdateCancelP,
                cmd::kCancelDownload);
}

MapMenuItem detailsItem() {
    return item(os::tr(u"Details"), img::kPmOrvalisUpdateDetails, img::kPmOrvalisUpdateDetailsP,
                cmd::kDownloadDetails);
}

// Off covers the states the synchronisation does not name.
bool isCloudOff(std::int32_t state) {
    // Phrased as "none of the known states" so that a state value added later counts as off until
    // it is listed here. cloudMenu then shows the rows that depend on it disabled.
    return state != MapServices::kCloudSynchronised && state != MapServices::kCloudSyncing &&
           state != MapServices::kCloudProblems;
}

// How much of a row of that width the caption gets beside the icon, laid
// out as the row's button paints them.
std::int32_t captionRoom(graphics::ImageCache& cache, const ImageSpec& face, const ImageSpec& icon,
                         std::int32_t width, std::int32_t height) {
    // A scratch picture of the row's size carries the button face, so the frame functions can work
    // out the same areas for a row that is not on screen yet. Nothing is painted. The result can
    // be negative when the row is narrower than its icon; measureItem relies on that to see how
    // much is missing.
    graphics::Picture picture(width, height);
    ui::setPictureImage(cache, picture, face);
    const graphics::Rect box{0, 0, width, height};
    graphics::Rect iconRect = box;
    // iconRect goes in as the whole row and comes back as the place of the icon, which is only
    // usable when contentRect succeeds. An icon of kind 0 means the row has none, and the fallback
    // below handles it.
    if (icon.kind != 0 && ui::Frame::contentRect(cache, iconRect, picture, icon, 1)) {
        const graphics::Rect area = ui::Frame::innerRect(picture, box, 0);
        // An icon lying outside the inner area takes nothing from the caption, which then gets the
        // full inner width.
        return area.overlaps(iconRect) ? ui::besideIcon(area, iconRect).width() : area.width();
    }
    // Without a usable icon rectangle the room is estimated: inner width of the face, or the full
    // row if the face has no state mode, less the icon's natural width and the gap. With 100 of
    // area, an icon 32 wide and a gap of, say, 4, the caption gets 64. A natural width of 0
    // deducts nothing, not even the gap.
    const graphics::Rect area = picture.stateMode != 0 ? ui::Frame::innerRect(picture, box, 0) : box;
    graphics::Picture content;
    if (icon.kind != 0) ui::setPictureImage(cache, content, icon);
    // Beside the icon, where a row as wide as wanted here puts the caption.
    return area.width() - (content.naturalWidth > 0 ? content.naturalWidth + ui::kIconCaptionGap : 0);
}

// The popup of the map buttons.  Its rows show the icon beside the caption
// on the row's face, while the grids measure an item by its icon alone: the
// popup would then be only as wide as the longest caption, and every caption
// beside an icon came out cut short ("Tur..", "Infor..").  A row is measured
// here as wide as its icon and its whole caption side by side.
class MapButtonMenuGrid final : public ui::PagedMenuGrid {
public:
    // The base constructor receives the addresses of these three values. Being static they exist
    // before the base is constructed and outlive each grid; ordinary members would not be
    // initialised yet at that point.
    static constexpr std::uint8_t kStyle = 255;
    static constexpr std::uint32_t kFirstColour = 0xFF292929u;
    static constexpr std::uint32_t kSecondColour = 0xFFFFFFFFu;

    // Menu id 0 is also the grid's back command: Cancel closes the menu and
    // sends nothing.
    MapButtonMenuGrid()
        : ui::PagedMenuGrid(0, &kStyle, &kFirstColour, &kSecondColour, kTitleFont, kItemFont) {}

    // Starts from the base grid's size and only ever widens it; the height stays as the base
    // measured it. Without an image cache or with an empty caption there is nothing to fit, so the
    // base size is returned unchanged.
    ui::Size measureItem(const ui::MenuItem& entry, bool compact) override {
        ui::Size size = ui::PagedMenuGrid::measureItem(entry, compact);
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        const graphics::Point caption = ui::captionSize(entry.caption, itemFont());
        if (cache == nullptr || caption.x <= 0) return size;
        // The room beside the icon grows with the row; a few rounds settle a
        // face that centres its content, one does for the others.
        std::int32_t width = std::max(size.width, 1);
        // Each round measures the room at the current width and adds exactly the shortfall. Say
        // the caption is 100 wide, the gap 4 and a row of 60 leaves room for 20: 84 is missing,
        // the row becomes 144, and if the room grew by the same 84 the next round finds nothing
        // missing and stops. The fixed limit ends the loop even for a face whose room does not
        // grow with the row.
        for (int round = 0; round < 4; ++round) {
            // A gap after the caption too, so that it does not touch the edge.
            const std::int32_t missing = caption.x + ui::kIconCaptionGap -
                                         captionRoom(*cache, buttonImage(), entry.icon, width, size.height);
            if (missing <= 0) break;
            width += missing;
        }
        size.width = width;
        return size;
    }
};

}  // namespace

// The choice of rows follows the update state passed in, not one read from the services; these are
// asked only whether the default atlas is present. Pause and Resume are never offered together,
// and a finished download offers Install alone.
MapMenuContent updatesMenu(std::int32_t updateState, const MapServices& services) {
    MapMenuContent menu;
    // Captions are handed on as plain literals, whereas the row texts are translated while the row
    // is built.
    menu.caption = {u"My Orvalis", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    switch (updateState) {
    case MapServices::kUpdateLoading:
        items.push_back(
            item(os::tr(u"Pause"), img::kPmOrvalisUpdatePause, img::kPmOrvalisUpdatePauseP, cmd::kPause));
        items.push_back(cancelDownloadItem());
        items.push_back(detailsItem());
        break;
    case MapServices::kUpdatePaused:
        items.push_back(
            item(os::tr(u"Resume"), img::kPmOrvalisUpdateResume, img::kPmOrvalisUpdateResumeP, cmd::kResume));
        items.push_back(cancelDownloadItem());
        items.push_back(detailsItem());
        break;
    case MapServices::kUpdateReady:
        items.push_back(item(os::tr(u"Install"), img::kPmOrvalisUpdateInstall, img::kPmOrvalisUpdateInstallP,
                             cmd::kInstall));
        break;
    // A failed update can be neither paused nor resumed from here, so just the cancel and details
    // rows remain.
    case MapServices::kUpdateErrors:
        items.push_back(cancelDownloadItem());
        items.push_back(detailsItem());
        break;
    case MapServices::kUpdateAvailable:
    case MapServices::kUpdateIdle:
        // Buying and loading maps belong to the atlas of the content folders
        // only: a folder of the user's own is not the market's.
        if (!services.hasDefaultAtlas()) {
            // With opens cleared, run returns before creating a dialog, so the button shows
            // nothing rather than an empty popup.
            menu.opens = false;
            break;
        }
        // Both states share this branch and differ only in this first row: available gives four
        // rows, idle gives three.
        if (updateState == MapServices::kUpdateAvailable)
            items.push_back(
                item(os::tr(u"Update all"), img::kNpUpdateNow, img::kNpUpdateNowP, cmd::kUpdateAll));
        addDownloadItems(items);
        break;
    default:
        break;
    }
    return menu;
}

// mapWindow may be null: the map then counts as not turned by hand, and the tilt is taken from the
// main viewport.
MapMenuContent viewMenu(const MapMenuHost* mapWindow, const MapServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Compass", nullptr};
    std::vector<MapMenuItem>& items = menu.items;

    // Track up is offered wherever the map does not show it now: north up
    // and unturned, or track up but turned by hand.
    const bool trackUp = settings::Settings::instance().MapOrientation.get() != 0;
    // Both operands are real bools, which the equality below needs; comparing the raw setting, say
    // 2, with true would fail.
    const bool turnedByHand = mapWindow != nullptr && mapWindow->manualRotation();
    // North Up is left for the two mixed cases: track up and not turned by hand, or north up but
    // turned by hand.
    if (trackUp == turnedByHand) {
        items.push_back(item(os::tr(u"Track Up"), img::kSmRouteUp, img::kSmRouteUpP, cmd::kTrackUp));
    } else {
        items.push_back(item(os::tr(u"North Up"), img::kSmNorthUp, img::kSmNorthUpP, cmd::kNorthUp));
    }

    const render::MapViewport& view =
        mapWindow != nullptr ? mapWindow->viewport() : render::MapViewport::main();
    // Any tilt other than exactly top-down counts as 3D, so the row offers the way back to 2D.
    // Whether the tilt can be lowered matters only from the top-down view; if it cannot, the 3D
    // row stays visible but disabled, keeping the menu's layout.
    if (view.tilt() != render::MapViewport::topDownTilt()) {
        items.push_back(item(os::tr(u"Plain view (2D)"), img::kSm2dView, img::kSm2dViewP, cmd::kPlainView));
    } else if (view.canLowerTilt()) {
        items.push_back(
            item(os::tr(u"Panoramic view (3D)"), img::kSm3dView, img::kSm3dViewP, cmd::kPanoramicView));
    } else {
        items.push_back(item(os::tr(u"Panoramic view (3D)"), img::kSm3dView, img::kSm3dViewP, img::kSm3dViewD,
                             cmd::kPanoramicView, true));
    }

    // The row names the mode that would come next, not the one in force. A mode outside these
    // three adds no row.
    switch (services.nextDayNightMode()) {
    case ui::DayNight::kModeDay:
        items.push_back(item(os::tr(u"Day skin"), img::kSmModeDay, img::kSmModeDayP, cmd::kDaySkin));
        break;
    case ui::DayNight::kModeNight:
        items.push_back(item(os::tr(u"Night skin"), img::kSmModeNight, img::kSmModeNightP, cmd::kNightSkin));
        break;
    case ui::DayNight::kModeAuto:
        items.push_back(item(os::tr(u"Auto"), img::kSmModeAuto, img::kSmModeAutoP, cmd::kAutoSkin));
        break;
    default:
        break;
    }
    return menu;
}

MapMenuContent clockMenu(const MapServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Clock format", nullptr};
    // The text names the format to change to: with the 24 hour clock in use it reads "12 hour
    // format". The command id is the same both ways, so the receiver cannot tell from it which
    // text was shown.
    menu.items.push_back(item(os::tr(services.clockFormat24H() ? u"12 hour format" : u"24 hour format"),
                              img::kPmClockFormat, img::kPmClockFormatP, cmd::kClockFormat));
    return menu;
}

MapMenuContent friendsMenu(const MapServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Select action", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    // Two separate conditions steer the rows: the switch and the connection. With the service on
    // but not online, the menu offers "Turn off" and an enabled Information row, while Friends,
    // Find friends, requests and groups are disabled.
    const bool enabled = services.friendsServiceEnabled();
    const bool offline = services.friendsState() != MapServices::kFriendsOnline;
    if (enabled) {
        items.push_back(
            item(os::tr(u"Turn off"), img::kPmFriendsOff, img::kPmFriendsOffP, cmd::kToggleFriends));
    } else {
        items.push_back(item(os::tr(u"Turn on"), img::kPmFriendsOn, img::kPmFriendsOnP, cmd::kToggleFriends));
    }
    items.push_back(item(os::tr(u"Friends"), img::kPmFriends, img::kPmFriendsP, img::kPmFriendsD,
                         cmd::kFriendsList, offline));
    items.push_back(item(os::tr(u"Find friends"), img::kPmFriendsFind, img::kPmFriendsFindP,
                         img::kPmFriendsFindD, cmd::kFindFriends, offline));
    // The count is shown even when the row is disabled, since the text does not depend on the
    // connection.
    items.push_back(item(counted(u"Friendship requests (%d)", u"Friendship requests",
                                 services.pendingFriendshipRequests()),
                         img::kPmFriendsRequest, img::kPmFriendsRequestP, img::kPmFriendsRequestD,
                         cmd::kFriendshipRequests, offline));
    items.push_back(item(counted(u"Groups (%d)", u"Groups", services.pendingGroupCount()), img::kPmGroups,
                         img::kPmGroupsP, img::kPmGroupsD, cmd::kGroups, offline));
    items.push_back(item(os::tr(u"Settings"), img::kPmFriendsSettings, img::kPmFriendsSettingsP,
                         img::kPmFriendsSettingsD, cmd::kFriendsSettings, false));
    items.push_back(item(os::tr(u"Information"), img::kPmInfo, img::kPmInfoP, img::kPmInfoD,
                         cmd::kFriendsInformation, !enabled));
    return menu;
}

MapMenuContent cloudMenu(const MapServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Orvalis.Cloud", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    // The first row follows the service switch, but Synchronize now and Information follow the
    // cloud state. An enabled service in an unlisted state thus shows "Turn off" above a disabled
    // Synchronize now.
    const bool off = isCloudOff(services.cloudState());
    if (services.cloudServiceEnabled()) {
        items.push_back(item(os::tr(u"Turn off"), img::kPmCloudOff, img::kPmCloudOffP, cmd::kToggleCloud));
    } else {
        items.push_back(item(os::tr(u"Turn on"), img::kPmCloudOn, img::kPmCloudOnP, cmd::kToggleCloud));
    }
    items.push_back(item(os::tr(u"Synchronize now"), img::kPmCloudSync, img::kPmCloudSyncP,
                         img::kPmCloudSyncD, cmd::kSynchronizeNow, off));
    items.push_back(
        item(os::tr(u"Settings"), img::kPmCloudSettings, img::kPmCloudSettingsP, cmd::kCloudSettings));
    items.push_back(item(os::tr(u"Information"), img::kPmInfo, img::kPmInfoP, img::kPmInfoD,
                         cmd::kCloudInformation, off));
    return menu;
}

MapMenuContent gpsMenu(const MapServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Satellites", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    // The row offers the opposite of the current state, under one toggle command for both
    // directions.
    if (services.gpsSwitchedOn()) {
        items.push_back(
            item(os::tr(u"GPS off"), img::kPmSatellitesOff, img::kPmSatellitesOffP, cmd::kToggleGps));
    } else {
        items.push_back(
            item(os::tr(u"GPS on"), img::kPmSatellitesOn, img::kPmSatellitesOnP, cmd::kToggleGps));
    }
    items.push_back(
        item(os::tr(u"Satellites"), img::kPmSatellitesPage, img::kPmSatellitesPageP, cmd::kSatellitesPage));
    items.push_back(item(os::tr(u"Settings"), img::kPmGpsSettings, img::kPmGpsSettingsP, cmd::kGpsSettings));
    return menu;
}

MapMenuContent soundMenu(const MapServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Sound", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    // Muted sound offers "Sound on"; the condition is the reverse of the GPS one, as it asks for
    // the off state.
    if (services.soundMuted()) {
        items.push_back(item(os::tr(u"Sound on"), img::kPmSoundOn, img::kPmSoundOnP, cmd::kToggleSound));
    } else {
        items.push_back(item(os::tr(u"Sound off"), img::kPmSoundOff, img::kPmSoundOffP, cmd::kToggleSound));
    }
    items.push_back(
        item(os::tr(u"Settings"), img::kPmSoundOptions, img::kPmSoundOptionsP, cmd::kSoundSettings));
    return menu;
}

MapMenuContent jamsMenu(const MapServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Traffic jams", nullptr};
    // Without the traffic module none of the rows would apply, so the popup is suppressed before
    // any is built.
    if (!services.hasTrafficModule()) {
        menu.opens = false;
        return menu;
    }
    std::vector<MapMenuItem>& items = menu.items;
    const bool on = services.jamsOn();
    if (on) {
        items.push_back(item(os::tr(u"Turn off"), img::kSmJamOff, img::kSmJamOffP, cmd::kToggleJams));
    } else {
        items.push_back(item(os::tr(u"Turn on"), img::kSmJamOn, img::kSmJamOnP, cmd::kToggleJams));
    }
    // Updating needs both jams switched on and a jams service, while Information needs only the
    // former. With jams on and no service, Update now is disabled and Information is not.
    items.push_back(item(os::tr(u"Update now"), img::kPmReloadJam, img::kPmReloadJamP, img::kPmReloadJamD,
                         cmd::kJamsUpdateNow, !on || !services.hasJamsService()));
    items.push_back(item(os::tr(u"Settings"), img::kPmSettings, img::kPmSettingsP, cmd::kTrafficSettings));
    items.push_back(
        item(os::tr(u"Information"), img::kPmInfo, img::kPmInfoP, img::kPmInfoD, cmd::kJamsInformation, !on));
    return menu;
}

MapMenuContent newsMenu(const MapServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Orvalis.News", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    items.push_back(item(os::tr(u"Read", kNewsContext), img::kPmNewsRead, img::kPmNewsReadP, cmd::kNews));
    items.push_back(
        item(os::tr(u"Settings"), img::kPmNewsSettings, img::kPmNewsSettingsP, cmd::kNewsSettings));
    // Disabled when nothing is unread; a negative count is treated like zero. Reading stays
    // possible either way.
    items.push_back(item(os::tr(u"Mark all as read", kNewsContext), img::kPmNewsReadAll, img::kPmNewsReadAllP,
                         img::kPmNewsReadAllD, cmd::kMarkAllRead, services.unreadNewsCount() <= 0));
    return menu;
}

// Both checks come before the dialog and its grid are created, so an early return leaves nothing
// behind. A null mapWindow still opens the menu, only with no receiver.
void run(const MapMenuContent& content, MapMenuHost* mapWindow) {
    if (!content.opens) return;
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    ui::PopupMenuDlg dialog(mapWindow != nullptr ? mapWindow->menuReceiver() : nullptr, content.caption,
                            new MapButtonMenuGrid(), false);
    // The rows must be in place before runModal, which blocks until the popup is done. The dialog
    // lives on this stack frame and ends with it.
    addMenuItems(*dialog.menu(), content.items);
    application->runModal(&dialog);
}

// The content is a temporary bound to run's reference parameter. It lives until the whole call
// expression ends, and so through the modal loop; the other show functions rely on the same.
void showUpdatesMenu(MapMenuHost* mapWindow, std::int32_t updateState) {
    run(updatesMenu(updateState, MapServices::current()), mapWindow);
}

// Here mapWindow serves twice: its rotation and viewport decide the rows, and run takes the
// receiver from it.
void showViewMenu(MapMenuHost* mapWindow) { run(viewMenu(mapWindow, MapServices::current()), mapWindow); }

void showClockMenu(MapMenuHost* mapWindow) { run(clockMenu(MapServices::current()), mapWindow); }

void showFriendsMenu(MapMenuHost* mapWindow) { run(friendsMenu(MapServices::current()), mapWindow); }

void showCloudMenu(MapMenuHost* mapWindow) { run(cloudMenu(MapServices::current()), mapWindow); }

void showGpsMenu(MapMenuHost* mapWindow) { run(gpsMenu(MapServices::current()), mapWindow); }

void showSoundMenu(MapMenuHost* mapWindow) { run(soundMenu(MapServices::current()), mapWindow); }

void showJamsMenu(MapMenuHost* mapWindow) { run(jamsMenu(MapServices::current()), mapWindow); }

void showNewsMenu(MapMenuHost* mapWindow) { run(newsMenu(MapServices::current()), mapWindow); }

}  // namespace screens::MapButtonMenus

namespace screens {

// Adds the rows in vector order behind any the grid already holds. All three image pointers are
// dereferenced without a check, so they must be set even for a row that is never disabled; the
// item helpers above see to that by reusing the normal image.
void addMenuItems(ui::MenuGrid& grid, const std::vector<MapMenuItem>& items) {
    for (const MapMenuItem& entry : items)
        grid.addItem(entry.text, *entry.image, *entry.pressedImage, *entry.disabledImage, entry.commandId,
                     entry.disabled);
}

}  // namespace screens
