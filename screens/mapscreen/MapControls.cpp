/*
 * Holds the fixed description of every map control, its image names, texts and command, in a
 * compile-time table indexed by the control's kind. Static assertions tie the table to the
 * enumeration, which lets mapControlSlot() find a row without searching. Beside it are a
 * placeholder widget that stays hidden and empty, a panel bound to its window and layer, and the
 * process-wide pointer to the installed control factory.
 */
#include "screens/mapscreen/MapControls.h"

#include <iterator>

#include "screens/mapscreen/MapCommandIds.h"

namespace screens {

namespace {

using K = MapControlKind;

// Zero could not mark a missing command, because MapCommand::kZoomIn is 0.
constexpr std::int32_t kNoCommand = -1;

// In slot order: the layer makes, detaches and deletes its controls in this
// order, and the later controls are drawn above the earlier ones.
constexpr MapControlSlot kTable[] = {
    {K::kSound, {u"mb_sound_on.png"}, {}, nullptr, kNoCommand},
    {K::kJams, {u"mb_jam_green.png"}, {}, nullptr, kNoCommand},
    {K::kSatellites, {u"mb_satellites_on.png"}, {}, nullptr, kNoCommand},
    {K::kAutoPosition, {u"mb_auto_position_off.png"}, {}, nullptr, kNoCommand},
    {K::kZoomIn, {u"mb_zoom_in.png"}, {}, nullptr, kNoCommand},
    {K::kZoomOut, {u"mb_zoom_out.png"}, {}, nullptr, kNoCommand},
    {K::kSwitch3D, {u"mb_3d.png"}, {}, nullptr, kNoCommand},
    {K::kCompass, {u"mb_compass_0.png"}, {}, nullptr, kNoCommand},
    {K::kManeuverGauge, {u"mb_maneuver_gauge.png"}, {}, nullptr, kNoCommand},
    {K::kBattery, {u"mb_battery_0.png"}, {}, nullptr, kNoCommand},
    {K::kFirstSpare, {}, {}, nullptr, kNoCommand},
    {K::kSecondSpare, {}, {}, nullptr, kNoCommand},
    {K::kChat, {u"mb_sms_none.png"}, {}, nullptr, kNoCommand},
    {K::kUpdate, {u"mb_orvalis_update_idle.png"}, {}, nullptr, kNoCommand},
    {K::kEvents, {u"mb_event.png"}, {}, nullptr, kNoCommand},
    {K::kFriends, {u"mb_friends_off.png"}, {}, nullptr, kNoCommand},
    {K::kCloud, {u"mb_cloud_off.png"}, {}, nullptr, kNoCommand},
    {K::kWeather, {u"mb_weather_clear.png"}, {}, nullptr, kNoCommand},
    {K::kClock, {u"mb_clock_bg.png"}, {}, nullptr, kNoCommand},
    {K::kNews, {u"mb_news.png"}, {}, nullptr, kNoCommand},
    {K::kSpacer, {}, {}, nullptr, kNoCommand},
    {K::kBottomInfoBar, {u"np_bottom_info_bar_edged.png"}, {}, nullptr, kNoCommand},
    {K::kTopInfoBar, {u"np_top_info_bar_edged.png"}, {}, nullptr, kNoCommand},
    {K::kTimeToDestination, {u"route_gauge_bg.png"}, {}, u"ete_final", kNoCommand},
    {K::kDistanceToDestination, {u"route_gauge_bg.png"}, {}, u"distance_final", kNoCommand},
    {K::kArrivalTime, {u"route_gauge_bg.png"}, {}, u"eta_final", kNoCommand},
    {K::kFirstWarning, {}, {}, nullptr, kNoCommand},
    {K::kSecondWarning, {}, {}, nullptr, kNoCommand},
    {K::kScaleGauge, {u"mb_scale.png"}, {}, nullptr, kNoCommand},
    {K::kSpeedGauge, {u"map_speedgauge_bg.png"}, {}, nullptr, kNoCommand},
    {K::kStatusBalloon, {}, {}, nullptr, kNoCommand},
    {K::kRotateStrip, {u"mb_rotate_bg.png"}, {}, nullptr, kNoCommand},
    {K::kLanesGauge, {}, {}, nullptr, kNoCommand},
    {K::kMenuButton, {u"mb_menu.png"}, {}, nullptr, kNoCommand},
    {K::kCursorButton,
     {u"cm_context_button.png", u"cm_onmap.png"},
     {u"Cursor"},
     nullptr,
     CursorCommand::kCursorScreen},
    {K::kWaypointButton,
     {u"cm_create_wp.png", u"cm_delete_wp.png"},
     {u"Save WP", u"Remove WP"},
     nullptr,
     CursorCommand::kWaypoint},
    {K::kRouteBackground, {u"mb_route_bg.png"}, {}, nullptr, kNoCommand},
    {K::kLastControl, {u"mb_zoom_in.png", u"mb_zoom_in_p.png", u"mb_zoom_in_d.png"}, {}, nullptr, kNoCommand},
};

// A new kind needs a row here as well, or the lookup by kind would read past the end of the table.
static_assert(std::size(kTable) == kMapControlCount);

// If the first two rows were swapped, row 0 would hold kJams, whose value is 1, and the result
// would be false.
constexpr bool tableInSlotOrder() {
    for (std::size_t i = 0; i < std::size(kTable); ++i)
        if (static_cast<std::size_t>(kTable[i].kind) != i) return false;
    return true;
}
// The count check alone would accept swapped or duplicated rows; this one stops the build.
static_assert(tableInSlotOrder());

// A plain pointer without ownership or locking, null until install() is called.
MapControlFactory* gControlFactory = nullptr;

}  // namespace

// The span views static storage, so it stays valid after the call, and a row's position equals its
// kind.
std::span<const MapControlSlot> mapControlTable() { return kTable; }

// Indexes directly with no range check, so kind must be below kMapControlCount; kZoomIn, for
// example, is 4 and gives the fifth row.
const MapControlSlot& mapControlSlot(MapControlKind kind) { return kTable[static_cast<std::size_t>(kind)]; }

StatusButtonPlaceholder::StatusButtonPlaceholder() : ui::Widget(nullptr, ui::Widget::kFillWidth) {
    hidden_ = 1;
}

// The argument is ignored: setHidden(false) hides the widget too, and the result is that of the
// base call with true.
bool StatusButtonPlaceholder::setHidden(bool) { return ui::Widget::setHidden(true); }

// Whatever size is asked for, say 48 by 48, becomes 0 by 0.
void StatusButtonPlaceholder::setSize(const ui::Size&) { ui::Widget::setSize(ui::Size{0, 0}); }

// Both references are kept, so the window and the layer must outlive the panel's use of them.
RoutePanel::RoutePanel(MapWindow& window, MapControlsLayer& layer)
    : ui::Widget(nullptr, ui::Widget::kFillBoth), window_(window), layer_(layer) {
    setContainer(true);
}

// May return null, so callers have to check before using the factory.
MapControlFactory* MapControlFactory::current() { return gControlFactory; }

// The previous factory is dropped without being deleted. Whoever owns a factory must install
// another one or null before destroying it, or current() would return a dangling pointer.
void MapControlFactory::install(MapControlFactory* factory) { gControlFactory = factory; }

}  // namespace screens
