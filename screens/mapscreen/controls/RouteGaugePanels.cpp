/*
 * Builds the five arrangements of the map's controls and keeps each in step with the map's state.
 * A variant's constructor hangs the layer's shared controls into its own trees of grids and boxes;
 * update() then gathers the conditions, settles what the variants have in common and leaves the
 * rest to updateVariant(). Controls of one tree are kept clear of another tree's by numbered
 * spacers, whose sizes are copied from the controls they stand for. The helpers record each real
 * change in changed_, which update() returns. The fitting boxes decide again at each layout which
 * gauges have room.
 */
#include "screens/mapscreen/controls/RouteGaugePanels.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "base/system/Exception.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWarningsDisplay.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/OnMapButton.h"
#include "screens/mapscreen/controls/TextGauges.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"

namespace screens {

namespace img = graphics::img;
using K = MapControlKind;
using ui::Widget;

namespace {

constexpr std::int32_t kFill = Widget::kFillBoth;

// A plain widget of the given flags that lets taps through to the map.
class PanelSpacer final : public Widget {
public:
    explicit PanelSpacer(std::int32_t layoutFlags) : Widget(nullptr, layoutFlags) {}
    bool hitTest(const ui::Point&) override { return false; }
};

// A widget that is not a GaugeButton, or a null one, is not droppable and keeps its place however
// little room there is.
bool isDroppable(const Widget* widget) {
    if (const auto* gauge = dynamic_cast<const GaugeButton*>(widget)) return gauge->droppable();
    return false;
}

// The height (or width) the widget takes at the box's width (or height).
std::int32_t preferredExtent(Widget* widget, bool vertical, const ui::Size& box) {
    // Measuring really resizes the widget, hidden or not: it is given the box's extent across and
    // then asked what it takes along. The box's own layout runs after this.
    if (vertical) {
        widget->setSize(ui::Size{box.width, widget->height()});
        return widget->height();
    }
    widget->setSize(ui::Size{widget->width(), box.height});
    return widget->width();
}

// Steps 1 to 4 of fitting: the droppable items come back, in order, while
// they fit with their separators.
void fitItems(Widget& box, const os::Vector<Widget*>& items, const os::Vector<Widget*>& separators,
              bool vertical) {
    // Each run starts with all droppable items hidden, so the result depends on the present room
    // and not on the last run. An item that is not droppable keeps the state its owner gave it.
    for (Widget* item : items)
        if (isDroppable(item)) item->setHidden(true);
    for (Widget* separator : separators) separator->setHidden(true);

    const ui::Size size = box.size();
    std::int32_t free = vertical ? size.height : size.width;
    // One extent serves for all separators, which addWithSeparator() makes from the same picture.
    const std::int32_t sep =
        separators.isEmpty() ? 0 : (vertical ? separators[0]->height() : separators[0]->width());
    // The items that must stay are paid for first, each but the first in the list with a
    // separator. If they already use up the box, free is zero or negative and no droppable item of
    // positive size returns.
    for (std::uint32_t k = 0; k < items.size(); ++k) {
        if (items[k]->isHidden()) continue;
        free -= preferredExtent(items[k], vertical, size) + (k > 0 ? sep : 0);
    }
    // With height 300, separators of 4, a fixed gauge of 100 and three droppable ones of 80, free
    // starts at 200. The first two cost 84 each and leave 32, so the third stays hidden. The loop
    // goes on after a miss, so a smaller item further down can still return.
    for (std::uint32_t j = 0; j < items.size(); ++j) {
        Widget* item = items[j];
        if (item->isHidden() && isDroppable(item)) {
            const std::int32_t need = preferredExtent(item, vertical, size) + (j > 0 ? sep : 0);
            if (free >= need) {
                item->setHidden(false);
                free -= need;
            }
        }
        // Separator j - 1 stands before item j and shows with it. This index holds because
        // addWithSeparator() makes one separator fewer than there are items.
        if (!item->isHidden() && j > 0) separators[j - 1]->setHidden(false);
    }
}

// With a null parent the grid belongs to nobody yet; the constructors below put such a grid into
// another one.
ui::GridLayout* grid(Widget* parent, std::int32_t layoutFlags) {
    return new ui::GridLayout(parent, 0, 0, layoutFlags);
}

// The numbers are column, row, columns covered and rows covered: 0, 1, 2, 1 means the first two
// columns of the second row.
void put(ui::GridLayout* g, Widget* widget, std::uint32_t column, std::uint32_t row, std::uint32_t columns,
         std::uint32_t rows, std::uint8_t cellFlag) {
    g->addWidget(widget, column, row, columns, rows, cellFlag);
}

// Adds the slots in the order listed, which is their order in the box. A null widget is handed to
// addWidget() as it is.
template <class Box>
Box* box(Widget* parent, std::int32_t layoutFlags,
         std::initializer_list<std::pair<Widget*, std::uint8_t>> slots) {
    Box* made = new Box(parent, 0, layoutFlags);
    for (const auto& [widget, stretch] : slots) made->addWidget(widget, stretch);
    return made;
}

// Made without a parent; the tree it is added to takes it in.
ui::BackgroundBox* picture(const graphics::ImageSpec& image, std::int32_t layoutFlags) {
    return new ui::BackgroundBox(nullptr, image, layoutFlags);
}

// Null without an application, which update() treats like a GPS hub that is not running.
app::GpsControllerSeam* gpsController() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->gpsController() : nullptr;
}

}  // namespace

// --- Fitting boxes -------------------------------------------------------------------------------

template <class Box, bool kVertical>
FitBox<Box, kVertical>::FitBox(Widget* parent) : Box(parent, 0, kFill) {}

// Items of a fitting box have to come in through here. A widget added with addWidget() directly
// would be missing from items_, and fitItems() would not count its room.
template <class Box, bool kVertical>
void FitBox<Box, kVertical>::addWithSeparator(Widget* widget) {
    // The first item gets no separator. A vertical box gets a line that fills the width, a
    // horizontal one a line that fills the height.
    if (this->entryCount() != 0) {
        Widget* separator = kVertical ? picture(img::kRouteGaugeSepH, Widget::kFillWidth)
                                      : picture(img::kRouteGaugeSepV, Widget::kFillHeight);
        this->addWidget(separator, 1);
        separators_.pushBack(separator);
    }
    this->addWidget(widget, 1);
    items_.pushBack(widget);
}

// Visibility has to be settled before the box's own layout, which then places what fitItems() left
// showing.
template <class Box, bool kVertical>
void FitBox<Box, kVertical>::layout() {
    fitItems(*this, items_, separators_, kVertical);
    Box::layout();
}

// The members are defined in this source file, so the two forms in use are instantiated here for
// other files to link to.
template class FitBox<ui::VBox, true>;
template class FitBox<ui::HBox, false>;

// --- The panel base --------------------------------------------------------------------------------

RouteGaugePanel::RouteGaugePanel(MapControlsLayer& layer)
    : RoutePanel(layer.window(), layer),
      statusBar_(new StatusBar(nullptr)),
      statusBarBox_(new StatusBarBox(nullptr)) {
    // Until a variant's tree adopts them, the bars belong to the panel.
    addChild(statusBar_);
    addChild(statusBarBox_);
}

// Looks the control up in the layer, which is shared by the panels. The variants use several
// results without a null check, the warnings and the menu button among them, so the layer must
// hold these before a panel is made.
Widget* RouteGaugePanel::control(MapControlKind kind) const { return layer().control(kind); }

// Files the spacer under n, so that updateVariant() can size or hide it as spacer(n). The numbers,
// 1 to 7, have a meaning only within one variant: spacer 1 stands above the auto-position button
// in PortraitPanel but beside the rotate strip in LandscapePanel.
Widget* RouteGaugePanel::makeSpacer(std::int32_t n, std::int32_t layoutFlags) {
    Widget* spacer = new PanelSpacer(layoutFlags);
    spacers_[static_cast<std::size_t>(n)] = spacer;
    return spacer;
}

// The layer hands out its status buttons by adding them to a parent, so a temporary group receives
// them. Their pointers are copied before any is moved, because moving a button out of the group
// would shift the children still to be visited.
void RouteGaugePanel::fillStatusBar() {
    Widget group(nullptr, 0);
    layer().addStatusButtons(group);
    std::vector<Widget*> buttons;
    for (std::uint32_t i = 0; i < group.childCount(); ++i) buttons.push_back(group.childAt(i));
    for (Widget* button : buttons) statusBar_->addItem(button);
}

// Remembered apart from the tree, because updateVariant() hides it together with the waypoint
// button that follows it.
Widget* RouteGaugePanel::makeCursorSeparator() {
    cursorSeparator_ = picture(img::kRouteGaugeSepV, Widget::kFillHeight);
    return cursorSeparator_;
}

// Counts a hidden widget as 0, while H() and W() give the size even then. For a hidden bar 40
// high, h() is 0 and H() is 40. Use h() for room that should close up and H() for room that should
// stay reserved.
std::int32_t RouteGaugePanel::h(const Widget* widget) {
    return widget == nullptr || widget->isHidden() ? 0 : widget->height();
}
std::int32_t RouteGaugePanel::H(const Widget* widget) { return widget == nullptr ? 0 : widget->height(); }
std::int32_t RouteGaugePanel::W(const Widget* widget) { return widget == nullptr ? 0 : widget->width(); }

// Relies on setHidden() returning true when the state changed. A null widget is skipped, so a
// variant that has no such part needs no check of its own.
void RouteGaugePanel::hideWidget(Widget* widget, bool hidden) {
    if (widget != nullptr && widget->setHidden(hidden)) changed_ = true;
}

// Keeps the current height; setSizeOf() decides whether the width may be set at all.
void RouteGaugePanel::setWidth(Widget* widget, std::int32_t width) {
    if (widget != nullptr) setSizeOf(widget, ui::Size{width, widget->height()});
}

void RouteGaugePanel::setHeight(Widget* widget, std::int32_t height) {
    if (widget != nullptr) setSizeOf(widget, ui::Size{widget->width(), height});
}

// Sizes a widget from outside the layout and sets changed_ when its size really became another
// one.
void RouteGaugePanel::setSizeOf(Widget* widget, const ui::Size& wanted) {
    if (widget == nullptr) return;
    // What the widget fills is the layout's to size: setting it too would
    // undo the layout on every update.
    ui::Size size = wanted;
    const std::int32_t flags = widget->getFlags();
    if (flags & Widget::kFillWidth) size.width = widget->width();
    if (flags & Widget::kFillHeight) size.height = widget->height();
    const ui::Size before = widget->size();
    if (before == size) return;
    // A widget that refuses the size (a picture never shrinks below its
    // image) changed nothing.
    widget->setSize(size);
    if (widget->size() != before) changed_ = true;
}

// The height is set while the gap shows and not otherwise. The callers hide it for any g that is
// not positive, so no zero or negative height gets through.
void RouteGaugePanel::setStatusGap(std::int32_t g, bool hidden) {
    hideWidget(statusGap_, hidden);
    if (!hidden) setHeight(statusGap_, g);
}

// Compares both gauges before and after the display's own update. A warning control the layer does
// not have counts as unchanged.
void RouteGaugePanel::updateWarnings(bool hideAll) {
    // The display hides its gauges itself: the layout hears of it only here.
    const Widget* first = control(K::kFirstWarning);
    const Widget* second = control(K::kSecondWarning);
    const bool firstHidden = first != nullptr && first->isHidden();
    const bool secondHidden = second != nullptr && second->isHidden();
    layer().warningsDisplay().updateVisibility(hideAll);
    if ((first != nullptr && first->isHidden() != firstHidden) ||
        (second != nullptr && second->isHidden() != secondHidden))
        changed_ = true;
}

// The setting is read again at each update, so switching the second maneuver on or off takes
// effect without building a new panel.
void RouteGaugePanel::showManeuverGauge() {
    hide(K::kManeuverGauge, false);
    if (MapControl* maneuver = layer().controlFace(K::kManeuverGauge))
        maneuver->setExtended(settings::Settings::instance().DrawSecondManeuverGauge.get());
}

// Takes the width from the 3D button's picture: its natural width less the resolved picture's left
// offset, so 60 with an offset of 8 gives 52. The answer is 0 when the button, the image cache or
// the image is missing or when resolving throws an os::Exception; the callers then reckon with no
// column at all.
std::int32_t RouteGaugePanel::routeGaugeColumnWidth() const {
    try {
        const auto* button = dynamic_cast<const OnMapButton*>(control(K::kSwitch3D));
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        if (button == nullptr || cache == nullptr) return 0;
        const graphics::ImageSpec image = button->normalImage();
        if (image.kind == 0) return 0;
        graphics::Picture picture;
        cache->resolvePicture(picture, image);
        return cache->naturalSize(image).x - picture.left;
    } catch (const os::Exception&) {
        return 0;
    }
}

std::int32_t RouteGaugePanel::screenAnchor() const { return anchorX(); }

// Runs in a set order: conditions first, then the controls the variants have in common, then
// updateVariant(), which reads the visibility decided before it. The result is true when any step
// changed a widget.
bool RouteGaugePanel::update() {
    changed_ = false;
    MapWindow& w = window();
    Conditions c;
    c.buttonsHidden = w.buttonsHidden();
    c.cardShown = !w.cursorCard().hidden();
    c.rotating = w.isUserRotating();
    c.freeMap = w.isFreeMap();
    // Two forms of the same condition. The two panels outside route mode drop the cursor buttons
    // while the user rotates the map, since their row then shows the rotate strip. The portrait
    // route panel and the free map panel have no strip and keep the buttons through a rotation.
    c.cursor = c.cardShown && !c.buttonsHidden && !c.rotating;
    c.cursorIgnoringRotation = c.cardShown && !c.buttonsHidden;
    app::GpsControllerSeam* gps = gpsController();
    const bool gpsOn = gps != nullptr && gps->isHubRunning();
    settings::Settings& s = settings::Settings::instance();
    // The LockOnRoad setting alone is not enough: without a running GPS hub the bottom info bar
    // stays hidden.
    c.lockedOnRoad = gpsOn && s.LockOnRoad.get() != 0;

    // Four separate ifs, because each call must run even when an earlier one reported a change.
    // The check for emptiness comes second, so that a bar with nothing in it is hidden although
    // buttons are showing.
    if (statusBar_->applyHidden(c.buttonsHidden)) changed_ = true;
    if (statusBarBox_->applyHidden(c.buttonsHidden)) changed_ = true;
    if (statusBar_->hideWhenEmpty()) changed_ = true;
    if (statusBarBox_->hideWhenEmpty()) changed_ = true;
    const MapControl* balloon = layer().controlFace(K::kStatusBalloon);
    hide(K::kStatusBalloon, balloon == nullptr || !balloon->hasStatus());
    hide(K::kSpeedGauge, false);
    hide(K::kMenuButton, c.buttonsHidden);

    const std::int32_t anchor = anchorX();
    // The lanes gauge and the scale gauge take turns. Lanes win when the setting is on and there
    // are lanes to show; otherwise the scale gauge appears. A variant without a lanes gauge shows
    // the scale in any case.
    if (hasLanesGauge()) {
        const MapControl* lanes = layer().controlFace(K::kLanesGauge);
        const bool lanesShown = s.ShowLanesGauge.get() && lanes != nullptr && lanes->hasLanes();
        // The anchor is passed on even while the gauge is hidden, so it is up to date when the
        // lanes appear.
        if (MapControl* face = layer().controlFace(K::kLanesGauge)) face->setScreenAnchor(anchor);
        hide(K::kLanesGauge, !lanesShown);
        hide(K::kScaleGauge, lanesShown);
    } else {
        hide(K::kScaleGauge, false);
    }
    if (hasBottomBar())
        if (MapControl* bottom = layer().controlFace(K::kBottomInfoBar)) bottom->setScreenAnchor(anchor);

    // Has to come last: the variants look at the balloon, for one, to decide on the top info bar.
    updateVariant(c);
    return changed_;
}

namespace {

// The events button reports and votes through the road events service; it
// shows while the user wants the events and that service is there.
bool eventsWanted() {
    return settings::Settings::instance().EnableEvents.get() && MapServices::current().hasRoadEventsService();
}

// The card's waypoint button (and the separator before it) only while the
// waypoints are kept somewhere.
bool waypointsKept() { return MapServices::current().hasWaypointStore(); }

// Variant 1: portrait, outside route mode.
class PortraitPanel final : public RouteGaugePanel {
public:
    // Three trees hang on the panel: M with the status rows, gauges and bottom row, a column of
    // zoom, 3D and events buttons, and L with the lanes and scale gauges. The spacers in L stand
    // for controls that live in M.
    explicit PortraitPanel(MapControlsLayer& l) : RouteGaugePanel(l) {
        ui::GridLayout* L = grid(this, 40);
        ui::GridLayout* M = grid(this, 48);
        fillStatusBar();
        put(M, statusBar_, 0, 0, 2, 1, 1);
        put(M, control(K::kStatusBalloon), 0, 1, 2, 1, 1);
        put(M, box<ui::HBox>(nullptr, 32, {{nullptr, 0}, {statusBarBox_, 1}}), 1, 2, 1, 1, 0);
        // The spacer above the auto-position button gets the height of the taller status bar in
        // updateVariant().
        ui::GridLayout* corner = grid(nullptr, 32);
        put(corner, makeSpacer(1, 32), 0, 0, 3, 1, 0);
        put(corner, control(K::kAutoPosition), 1, 1, 1, 1, 1);
        put(M, corner, 1, 3, 1, 1, 0);
        // The warning gauges belong to the layer and keep the flags an earlier panel gave them, so
        // each tree that holds them sets its own: 17 in the two portrait panels, 18 in the
        // landscape ones.
        control(K::kFirstWarning)->setFlags(17);
        control(K::kSecondWarning)->setFlags(17);
        // Covers rows 2 to 4, beside the status bar box and the auto-position corner. Spacer 2
        // closes the column and keeps room of the maneuver gauge's width.
        put(M,
            box<ui::VBox>(nullptr, 16,
                          {{control(K::kSpeedGauge), 1},
                           {control(K::kFirstWarning), 1},
                           {control(K::kSecondWarning), 1},
                           {makeSpacer(2, 0), 0}}),
            0, 2, 1, 3, 0);
        // One row serves the cursor buttons, the rotate strip and the bottom info bar;
        // updateVariant() shows the strip or the bar only when the others are out of the way.
        put(M,
            box<ui::HBox>(nullptr, 32,
                          {{control(K::kMenuButton), 1},
                           {control(K::kCursorButton), 1},
                           {makeCursorSeparator(), 1},
                           {control(K::kWaypointButton), 1},
                           {makeSpacer(3, 48), 1},
                           {control(K::kRotateStrip), 1},
                           {makeSpacer(4, 48), 1},
                           {control(K::kBottomInfoBar), 1},
                           {makeSpacer(5, 48), 1}}),
            0, 5, 2, 1, 0);
        box<ui::VBox>(this, 18,
                      {{nullptr, 0},
                       {control(K::kZoomIn), 1},
                       {control(K::kSwitch3D), 1},
                       {control(K::kZoomOut), 1},
                       {control(K::kEvents), 1},
                       {nullptr, 0}});
        put(L, makeSpacer(6, 16), 0, 1, 1, 1, 0);
        put(L, control(K::kLanesGauge), 0, 0, 4, 1, 1);
        put(L, control(K::kScaleGauge), 2, 1, 1, 1, 1);
        put(L, makeSpacer(7, 32), 0, 2, 4, 1, 0);
    }
    std::int32_t variant() const override { return MapControlsLayer::kPortrait; }

protected:
    // The middle of the map between the menu button and the button column. With width 480, menu 80
    // and column 60 it is 80 + (480 - 60 - 80) / 2 = 250. W() counts the menu button even while
    // hidden, so the anchor does not jump when the buttons go.
    std::int32_t anchorX() const override {
        const std::int32_t menuW = W(control(K::kMenuButton));
        return menuW + (width() - routeGaugeColumnWidth() - menuW) / 2;
    }
    void updateVariant(const Conditions& c) override {
        updateWarnings(false);
        for (K kind : {K::kZoomIn, K::kZoomOut, K::kSwitch3D}) hide(kind, c.buttonsHidden);
        hide(K::kEvents, c.buttonsHidden || !eventsWanted());
        hide(K::kCursorButton, !c.cursor);
        // The separator follows the same condition as the waypoint button, so no line is left
        // beside an empty place.
        hideWidget(cursorSeparator_, !c.cursor || !waypointsKept());
        hide(K::kWaypointButton, !c.cursor || !waypointsKept());
        hide(K::kRotateStrip, !c.rotating);
        hide(K::kAutoPosition, !c.freeMap);
        hide(K::kBottomInfoBar, !c.lockedOnRoad || c.rotating || c.cursor);

        // H() and not h(): the room stays reserved while the bars are hidden, and the
        // auto-position button keeps its place.
        setHeight(spacer(1), std::max(H(statusBarBox_), H(statusBar_)));
        // Asks the strip itself and not c.rotating, because a control's setHidden() may overrule
        // the request.
        const bool rotateHidden = control(K::kRotateStrip)->isHidden();
        hideWidget(spacer(3), rotateHidden);
        hideWidget(spacer(4), rotateHidden);
        hideWidget(spacer(5), c.cursor || c.rotating || control(K::kBottomInfoBar)->isHidden());
        // Moves the middle of the scale gauge's row to the anchor. With the numbers of anchorX(),
        // the spacer is 80 - 60 = 20 wide, and the middle of the remaining 460 is 20 + 230 = 250.
        setWidth(spacer(6), W(control(K::kMenuButton)) - routeGaugeColumnWidth());
        setHeight(spacer(7), H(control(K::kMenuButton)));
        // Stays 0 without an image cache, and spacer 2 then asks for no height.
        std::int32_t pictureHeight = 0;
        if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
            pictureHeight = cache->naturalSize(img::kMbManeuverExGauge).y;
        setSizeOf(spacer(2), ui::Size{W(control(K::kManeuverGauge)), pictureHeight});
    }
};

// Variant 2: portrait, route mode.
class PortraitRoutePanel final : public RouteGaugePanel {
public:
    // T carries the scale gauge, U the lanes gauge and V the rest apart from the button column.
    // Being in separate trees, the two gauges can be kept clear of the bottom row by different
    // spacers.
    explicit PortraitRoutePanel(MapControlsLayer& l) : RouteGaugePanel(l) {
        ui::GridLayout* T = grid(this, 40);
        ui::GridLayout* U = grid(this, 40);
        ui::GridLayout* V = grid(this, 48);
        fillStatusBar();
        ui::GridLayout* top = grid(nullptr, 32);
        put(top, statusBar_, 0, 0, 2, 1, 1);
        put(top, control(K::kRouteBackground), 0, 1, 1, 1, 1);
        put(top, statusBarBox_, 1, 1, 1, 1, 1);
        put(V, top, 0, 0, 3, 1, 0);
        // The balloon and the top info bar have a row each, but updateVariant() shows the bar only
        // while the balloon is hidden.
        ui::GridLayout* side = grid(nullptr, 36);
        put(side, control(K::kStatusBalloon), 0, 0, 3, 1, 1);
        put(side, control(K::kTopInfoBar), 0, 1, 3, 1, 1);
        put(side, control(K::kAutoPosition), 1, 2, 1, 1, 1);
        put(V, side, 2, 1, 1, 1, 0);
        put(V,
            box<ui::VBox>(nullptr, 0,
                          {{control(K::kManeuverGauge), 0},
                           {picture(img::kRouteGaugeSepH, 32), 0},
                           {control(K::kSpeedGauge), 0}}),
            0, 1, 2, 2, 0);
        control(K::kFirstWarning)->setFlags(17);
        control(K::kSecondWarning)->setFlags(17);
        put(V, control(K::kSecondWarning), 0, 3, 1, 2, 1);
        put(V, control(K::kFirstWarning), 1, 3, 1, 1, 1);
        put(V, control(K::kBottomInfoBar), 1, 4, 2, 1, 1);
        // Kept in routeGauges_ so that the three gauges can be hidden as one when the cursor
        // buttons need their row.
        auto* gauges = new FitHBox(nullptr);
        routeGauges_ = gauges;
        put(V,
            box<ui::HBox>(nullptr, 32,
                          {{control(K::kMenuButton), 1},
                           {control(K::kCursorButton), 1},
                           {makeCursorSeparator(), 1},
                           {control(K::kWaypointButton), 1},
                           {gauges, 1}}),
            0, 5, 3, 1, 0);
        // The order decides who gets room first. If all three are droppable and 90 wide, with
        // separators of 2 in a box of 200, time takes 90 and distance 92; 18 are left, and the
        // arrival time stays hidden.
        for (K kind : {K::kTimeToDestination, K::kDistanceToDestination, K::kArrivalTime})
            gauges->addWithSeparator(control(kind));
        box<ui::VBox>(this, 18,
                      {{nullptr, 0},
                       {control(K::kZoomIn), 1},
                       {control(K::kSwitch3D), 1},
                       {control(K::kZoomOut), 1},
                       {control(K::kEvents), 1},
                       {nullptr, 0}});
        put(T, makeSpacer(1, 16), 0, 0, 1, 1, 0);
        put(T, control(K::kScaleGauge), 2, 0, 1, 1, 1);
        put(T, makeSpacer(2, 16), 4, 0, 1, 1, 0);
        put(T, makeSpacer(3, 32), 0, 1, 5, 1, 0);
        put(U, makeSpacer(4, 16), 0, 0, 1, 1, 1);
        put(U, control(K::kLanesGauge), 1, 0, 1, 1, 1);
        put(U, makeSpacer(5, 32), 0, 1, 2, 1, 0);
    }
    std::int32_t variant() const override { return MapControlsLayer::kPortraitRoute; }

protected:
    // The same reckoning as in PortraitPanel, with T's two side spacers as its counterpart: one as
    // wide as the menu button, one as wide as the button column.
    std::int32_t anchorX() const override {
        const std::int32_t menuW = W(control(K::kMenuButton));
        return menuW + (width() - routeGaugeColumnWidth() - menuW) / 2;
    }
    void updateVariant(const Conditions& c) override {
        hide(K::kRouteBackground, c.buttonsHidden);
        showManeuverGauge();
        updateWarnings(false);
        for (K kind : {K::kZoomIn, K::kZoomOut, K::kSwitch3D}) hide(kind, c.buttonsHidden);
        hide(K::kEvents, c.buttonsHidden || !eventsWanted());
        const bool cursor = c.cursorIgnoringRotation;
        hide(K::kCursorButton, !cursor);
        hideWidget(cursorSeparator_, !cursor || !waypointsKept());
        hide(K::kWaypointButton, !cursor || !waypointsKept());
        // The gauges and the cursor buttons share the bottom row, so showing the card's buttons
        // takes the gauges away.
        hideWidget(routeGauges_, cursor);
        hide(K::kAutoPosition, !c.freeMap);
        hide(K::kTopInfoBar, !control(K::kStatusBalloon)->isHidden());
        hide(K::kBottomInfoBar, !c.lockedOnRoad);

        const Widget* menu = control(K::kMenuButton);
        setWidth(spacer(1), W(menu));
        setWidth(spacer(2), routeGaugeColumnWidth());
        const Widget* bottom = control(K::kBottomInfoBar);
        // The height to keep free at the bottom. The menu row counts even when hidden, the info
        // bar only while shown: with 80 and 40 that is 120 or 80. Spacers 3 and 5 both get it, so
        // the scale and lanes gauges rise together.
        const std::int32_t b = H(menu) + (bottom->isHidden() ? 0 : H(bottom));
        setHeight(spacer(3), b);
        setHeight(spacer(5), b);
        // The lanes gauge moves aside by the menu button's width only while the second warning is
        // showing.
        hideWidget(spacer(4), control(K::kSecondWarning)->isHidden());
        setWidth(spacer(4), W(menu));
    }
};

// Variant 3: landscape, outside route mode.
class LandscapePanel final : public RouteGaugePanel {
public:
    // V holds the status rows, the speed gauge with the menu button, and the nested grid E. T
    // holds the lanes and scale gauges, and the upper box the auto-position button below a spacer.
    // This variant does not override anchorX().
    explicit LandscapePanel(MapControlsLayer& l) : RouteGaugePanel(l) {
        ui::GridLayout* T = grid(this, 40);
        Widget* upper = new ui::VBox(this, 0, 36);
        ui::GridLayout* V = grid(this, 48);
        fillStatusBar();
        put(V, statusBar_, 0, 0, 2, 1, 1);
        statusGap_ = picture(img::kMbStatusBarSpacer, 32);
        put(V, statusGap_, 0, 1, 2, 1, 1);
        put(V, control(K::kSpacer), 2, 0, 1, 2, 1);
        put(V, control(K::kStatusBalloon), 0, 2, 3, 1, 1);
        put(V, box<ui::HBox>(nullptr, 32, {{nullptr, 0}, {statusBarBox_, 1}}), 1, 3, 2, 1, 0);
        put(V,
            box<ui::VBox>(nullptr, 16,
                          {{control(K::kSpeedGauge), 1}, {nullptr, 0}, {control(K::kMenuButton), 0}}),
            0, 3, 1, 2, 0);
        ui::GridLayout* E = grid(nullptr, 48);
        put(V, E, 1, 4, 2, 1, 0);
        control(K::kFirstWarning)->setFlags(18);
        control(K::kSecondWarning)->setFlags(18);
        // The first warning shares this column with the zoom buttons, which is why updateVariant()
        // lets the buttons give way to warnings.
        put(E,
            box<ui::VBox>(nullptr, 16,
                          {{control(K::kFirstWarning), 0},
                           {control(K::kZoomIn), 1},
                           {control(K::kSwitch3D), 1},
                           {control(K::kZoomOut), 1},
                           {control(K::kEvents), 0}}),
            1, 0, 1, 1, 0);
        put(E, control(K::kSecondWarning), 2, 0, 1, 2, 1);
        put(E,
            box<ui::HBox>(nullptr, 32,
                          {{control(K::kCursorButton), 1},
                           {makeCursorSeparator(), 1},
                           {control(K::kWaypointButton), 1},
                           {makeSpacer(1, 48), 1},
                           {control(K::kRotateStrip), 1},
                           {makeSpacer(2, 48), 1},
                           {control(K::kBottomInfoBar), 1},
                           {makeSpacer(3, 48), 1},
                           {makeSpacer(4, 16), 1},
                           {makeSpacer(5, 0), 0}}),
            0, 1, 2, 1, 0);
        put(T, control(K::kLanesGauge), 0, 0, 3, 1, 1);
        put(T, control(K::kScaleGauge), 1, 1, 1, 1, 1);
        put(T, makeSpacer(6, 32), 0, 2, 3, 1, 0);
        auto* upperBox = static_cast<ui::VBox*>(upper);
        upperBox->addWidget(makeSpacer(7, 32), 0);
        upperBox->addWidget(box<ui::HBox>(nullptr, 32,
                                          {{nullptr, 0}, {control(K::kAutoPosition), 0}, {nullptr, 0}}),
                            0);
    }
    std::int32_t variant() const override { return MapControlsLayer::kLandscape; }

protected:
    void updateVariant(const Conditions& c) override {
        // Keeps the status bar box at least as wide as a warning gauge, hidden or not. A changed
        // minimum has to be noted by hand, as it does not pass through the sizing helpers.
        if (statusBarBox_->setMinimumWidth(W(control(K::kFirstWarning)))) changed_ = true;
        MapWarningsDisplay& warnings = layer().warningsDisplay();
        // Warnings give way to the cursor card here. This must run before busy is worked out,
        // since that reads the display's state.
        updateWarnings(c.cursor);
        const bool busy = warnings.hasWarnings() || warnings.crowded();
        for (K kind : {K::kZoomIn, K::kZoomOut, K::kSwitch3D})
            hide(kind, c.buttonsHidden || (!c.cursor && busy));
        // The events button is less strict than the zoom buttons: a warning alone leaves it in
        // place, and only a crowded display hides it.
        hide(K::kEvents, c.buttonsHidden || (!c.cursor && warnings.crowded()) || !eventsWanted());
        hide(K::kCursorButton, !c.cursor);
        hideWidget(cursorSeparator_, !c.cursor || !waypointsKept());
        hide(K::kWaypointButton, !c.cursor || !waypointsKept());
        hide(K::kRotateStrip, !c.rotating);
        hide(K::kAutoPosition, !c.freeMap);
        hide(K::kBottomInfoBar, !c.lockedOnRoad || c.cursor || c.rotating);

        // What the layer's spacer needs beyond the status bar. With 60 against a bar of 40 the gap
        // is 20; with the bar hidden the gap takes all 60; with a bar of 60 or more it disappears.
        const std::int32_t g = h(control(K::kSpacer)) - h(statusBar_);
        setStatusGap(g, g <= 0);
        const bool rotateHidden = control(K::kRotateStrip)->isHidden();
        hideWidget(spacer(1), rotateHidden);
        hideWidget(spacer(2), rotateHidden);
        hideWidget(spacer(3), c.cursor || c.rotating || control(K::kBottomInfoBar)->isHidden());
        // Spacer 4 holds the second warning's place at the end of the row, and has no use while
        // that warning is hidden or the cursor buttons are shown. It takes its size from the first
        // warning.
        hideWidget(spacer(4), c.cursor || control(K::kSecondWarning)->isHidden());
        setSizeOf(spacer(4), control(K::kFirstWarning)->size());
        const Widget* menu = control(K::kMenuButton);
        setHeight(spacer(5), H(menu));
        setSizeOf(spacer(6), menu->size());
        // The status bar counts twice: once always, once while it is shown.
        setHeight(spacer(7), H(statusBar_) + h(control(K::kStatusBalloon)) + std::max(g, 0) + h(statusBar_));
    }
};

// The status rows shared by variants 4 and 5: status bar, gap, route
// background, status bar box, layer spacer and status balloon.
void putRouteStatusRows(ui::GridLayout* g, RouteGaugePanel& panel, MapControlsLayer& layer, Widget* gap) {
    // The gap must already exist when this is called; both constructors create statusGap_ just
    // before. The route background and the status bar box stand side by side in row 2, so the
    // taller of them counts in the callers' gap.
    put(g, panel.statusBar(), 0, 0, 3, 1, 1);
    put(g, gap, 1, 1, 2, 1, 1);
    put(g, layer.control(K::kRouteBackground), 1, 2, 1, 1, 1);
    put(g, panel.statusBarBox(), 2, 2, 1, 1, 1);
    put(g, layer.control(K::kSpacer), 3, 0, 1, 3, 1);
    put(g, layer.control(K::kStatusBalloon), 1, 3, 3, 1, 1);
}

// The speed gauge comes first and so has the first claim on room if it is droppable. The column
// has no parent yet; the caller places it in its tree and keeps it in routeGauges_.
FitVBox* routeGaugeColumn(MapControlsLayer& layer) {
    auto* column = new FitVBox(nullptr);
    for (K kind : {K::kSpeedGauge, K::kTimeToDestination, K::kDistanceToDestination, K::kArrivalTime})
        column->addWithSeparator(layer.control(kind));
    return column;
}

// Variant 4: landscape, route mode, the map not free.
class LandscapeRoutePanel final : public RouteGaugePanel {
public:
    // This tree has no zoom, 3D, cursor or auto-position buttons, and updateVariant() accordingly
    // leaves them alone. M holds the status rows, the gauge column and the nested grid B; L holds
    // the lanes and scale gauges.
    explicit LandscapeRoutePanel(MapControlsLayer& l) : RouteGaugePanel(l) {
        ui::GridLayout* L = grid(this, 40);
        ui::GridLayout* M = grid(this, 48);
        fillStatusBar();
        statusGap_ = picture(img::kMbStatusBarSpacer, 32);
        putRouteStatusRows(M, *this, l, statusGap_);
        FitVBox* column = routeGaugeColumn(l);
        routeGauges_ = column;
        put(M,
            box<ui::VBox>(nullptr, 16,
                          {{control(K::kManeuverGauge), 0},
                           {picture(img::kRouteGaugeSepH, 32), 0},
                           {column, 0},
                           {control(K::kMenuButton), 1}}),
            0, 1, 1, 4, 0);
        ui::GridLayout* B = grid(nullptr, 48);
        put(M, B, 1, 4, 3, 1, 0);
        control(K::kFirstWarning)->setFlags(18);
        control(K::kSecondWarning)->setFlags(18);
        // Spacer 1 below the events button takes the menu button's height, which lifts the button
        // by that much, and it is hidden along with the button.
        put(B,
            box<ui::VBox>(nullptr, 16,
                          {{control(K::kFirstWarning), 1},
                           {control(K::kSecondWarning), 1},
                           {control(K::kEvents), 1},
                           {makeSpacer(1, 32), 1}}),
            1, 0, 1, 3, 0);
        put(B, control(K::kTopInfoBar), 0, 0, 1, 1, 0);
        put(B, control(K::kBottomInfoBar), 0, 2, 1, 1, 0);
        put(L, makeSpacer(2, 16), 0, 0, 1, 2, 0);
        put(L, control(K::kLanesGauge), 1, 0, 4, 1, 1);
        put(L, control(K::kScaleGauge), 2, 1, 1, 1, 1);
        put(L, makeSpacer(3, 16), 4, 1, 1, 1, 0);
        put(L, makeSpacer(4, 32), 0, 2, 5, 1, 0);
    }
    std::int32_t variant() const override { return MapControlsLayer::kLandscapeRoute; }

protected:
    // The middle between the menu button and the warning column: with width 800, menu 80 and
    // warning 60 it is 80 + 660 / 2 = 410. Spacers 2 and 3 put the same widths at the two sides of
    // the scale gauge.
    std::int32_t anchorX() const override {
        const std::int32_t menuW = W(control(K::kMenuButton));
        return menuW + (width() - menuW - W(control(K::kFirstWarning))) / 2;
    }
    void updateVariant(const Conditions& c) override {
        if (statusBarBox_->setMinimumWidth(W(control(K::kFirstWarning)))) changed_ = true;
        hide(K::kRouteBackground, c.buttonsHidden);
        showManeuverGauge();
        MapWarningsDisplay& warnings = layer().warningsDisplay();
        updateWarnings(false);
        // Read after updateWarnings(), so that crowded() reflects this update's warnings.
        hide(K::kEvents, c.buttonsHidden || !eventsWanted() || warnings.crowded());
        hide(K::kTopInfoBar, !control(K::kStatusBalloon)->isHidden());
        hide(K::kBottomInfoBar, !c.lockedOnRoad);

        // The status bar box and the route background share a row, so only the taller counts. With
        // a layer spacer of 120, a box of 40, a background of 50 and a bar of 30, the gap is 120 -
        // 50 - 30 = 40.
        const std::int32_t o = std::max(h(statusBarBox_), h(control(K::kRouteBackground)));
        const std::int32_t g = h(control(K::kSpacer)) - o - h(statusBar_);
        setStatusGap(g, g < 1);
        const Widget* menu = control(K::kMenuButton);
        hideWidget(spacer(1), control(K::kEvents)->isHidden());
        setHeight(spacer(1), H(menu));
        setWidth(spacer(2), W(menu));
        setWidth(spacer(3), W(control(K::kFirstWarning)));
        setHeight(spacer(4), H(menu));
    }
};

// Variant 5: landscape, route mode, free map.
class LandscapeFreeMapPanel final : public RouteGaugePanel {
public:
    // The free map brings back the zoom, cursor and auto-position buttons, which the other
    // landscape route panel leaves out. A holds the status rows, gauges and buttons, Wbox the
    // auto-position button below its spacer, and V the scale gauge above its own. The warning
    // gauges are not in any of these trees.
    explicit LandscapeFreeMapPanel(MapControlsLayer& l) : RouteGaugePanel(l) {
        auto* V = new ui::VBox(this, 0, 40);
        auto* Wbox = new ui::VBox(this, 0, 36);
        ui::GridLayout* A = grid(this, 48);
        fillStatusBar();
        statusGap_ = picture(img::kMbStatusBarSpacer, 32);
        putRouteStatusRows(A, *this, l, statusGap_);
        FitVBox* column = routeGaugeColumn(l);
        routeGauges_ = column;
        put(A,
            box<ui::VBox>(
                nullptr, 16,
                {{control(K::kManeuverGauge), 0}, {picture(img::kRouteGaugeSepH, 32), 0}, {column, 0}}),
            0, 1, 1, 4, 0);
        ui::GridLayout* G = grid(nullptr, 48);
        put(G, control(K::kTopInfoBar), 0, 0, 1, 1, 1);
        put(G,
            box<ui::VBox>(nullptr, 16,
                          {{nullptr, 0},
                           {control(K::kZoomIn), 1},
                           {control(K::kSwitch3D), 1},
                           {control(K::kZoomOut), 1},
                           {control(K::kEvents), 0},
                           {makeSpacer(1, 0), 0}}),
            1, 0, 1, 2, 0);
        put(A, G, 1, 4, 3, 1, 0);
        // The menu row runs below the whole grid, unlike in LandscapeRoutePanel, where the menu
        // button ends the gauge column.
        put(A,
            box<ui::HBox>(nullptr, 32,
                          {{control(K::kMenuButton), 1},
                           {control(K::kCursorButton), 1},
                           {makeCursorSeparator(), 1},
                           {control(K::kWaypointButton), 1}}),
            0, 5, 4, 1, 0);
        Wbox->addWidget(makeSpacer(2, 32), 0);
        Wbox->addWidget(box<ui::HBox>(nullptr, 32,
                                      {{nullptr, 0}, {control(K::kAutoPosition), 0}, {nullptr, 0}}),
                        0);
        V->addWidget(box<ui::HBox>(nullptr, 32,
                                   {{makeSpacer(3, 16), 0},
                                    {nullptr, 0},
                                    {control(K::kScaleGauge), 1},
                                    {nullptr, 0},
                                    {makeSpacer(4, 16), 0}}),
                     0);
        V->addWidget(makeSpacer(5, 32), 0);
    }
    std::int32_t variant() const override { return MapControlsLayer::kLandscapeRouteFreeMap; }

protected:
    // These two answers make update() leave the lanes gauge and the bottom info bar alone and show
    // the scale gauge throughout.
    bool hasLanesGauge() const override { return false; }
    bool hasBottomBar() const override { return false; }
    std::int32_t anchorX() const override {
        const std::int32_t menuW = W(control(K::kMenuButton));
        return menuW + (width() - menuW - W(control(K::kFirstWarning))) / 2;
    }
    // Does not call updateWarnings(), since the panel places no warnings; the first warning's
    // width still serves as the measure for the right-hand side.
    void updateVariant(const Conditions& c) override {
        if (statusBarBox_->setMinimumWidth(W(control(K::kFirstWarning)))) changed_ = true;
        hide(K::kRouteBackground, c.buttonsHidden);
        showManeuverGauge();
        for (K kind : {K::kZoomIn, K::kZoomOut, K::kSwitch3D}) hide(kind, c.buttonsHidden);
        hide(K::kEvents, c.buttonsHidden || !eventsWanted());
        const bool cursor = c.cursorIgnoringRotation;
        hide(K::kCursorButton, !cursor);
        hideWidget(cursorSeparator_, !cursor || !waypointsKept());
        hide(K::kWaypointButton, !cursor || !waypointsKept());
        hide(K::kAutoPosition, !c.freeMap);
        hide(K::kTopInfoBar, !control(K::kStatusBalloon)->isHidden());

        const Widget* background = control(K::kRouteBackground);
        // Cut off at 0 here, not only in setStatusGap(), because g is added into the height of
        // spacer 2 below and a negative value would shorten it.
        const std::int32_t g =
            std::max(0, h(control(K::kSpacer)) - std::max(h(statusBarBox_), h(background)) - h(statusBar_));
        setStatusGap(g, g == 0);
        const std::int32_t warningW = W(control(K::kFirstWarning));
        setWidth(spacer(1), warningW);
        // Adds up the rows above the auto-position button. With the balloon hidden, a top info bar
        // of 30, status bars of 40, a gap of 10 and a background of 50, it is 0 + 30 + 40 + 10 +
        // 50 = 130. Since h() is used, hidden rows close up and the button moves higher.
        setHeight(spacer(2), h(control(K::kStatusBalloon)) + h(control(K::kTopInfoBar)) +
                                 std::max(h(statusBarBox_), h(statusBar_)) + g + h(background));
        // Spacers 3 and 4 flank the scale gauge with the widths that anchorX() subtracts, so its
        // row is centred on the same x.
        setWidth(spacer(3), W(control(K::kMenuButton)));
        setWidth(spacer(4), warningW);
        setHeight(spacer(5), H(control(K::kMenuButton)));
    }
};

}  // namespace

// The command that tells the route popup which gauge was tapped; -1 marks a kind that is not a
// route gauge.
std::int32_t routeGaugeCommand(MapControlKind kind) {
    switch (kind) {
    case K::kTimeToDestination:
        return 4154;
    case K::kDistanceToDestination:
        return 4155;
    case K::kArrivalTime:
        return 4156;
    default:
        return -1;
    }
}

// Returns false without opening anything for a kind that has no command, and true once the popup
// has been asked for.
bool routeGaugeTapped(MapWindow& window, MapControlKind kind) {
    const std::int32_t command = routeGaugeCommand(kind);
    if (command < 0) return false;
    MapMenus::current().openRoutePopup(window, command);
    return true;
}

// Creates the panel for a layer variant, or returns null for a number that is none of the five.
// The panel keeps using the layer at each update, so the layer must outlive it.
std::unique_ptr<RoutePanel> makeRouteGaugePanel(std::int32_t variant, MapControlsLayer& layer) {
    switch (variant) {
    case MapControlsLayer::kPortrait:
        return std::make_unique<PortraitPanel>(layer);
    case MapControlsLayer::kPortraitRoute:
        return std::make_unique<PortraitRoutePanel>(layer);
    case MapControlsLayer::kLandscape:
        return std::make_unique<LandscapePanel>(layer);
    case MapControlsLayer::kLandscapeRoute:
        return std::make_unique<LandscapeRoutePanel>(layer);
    case MapControlsLayer::kLandscapeRouteFreeMap:
        return std::make_unique<LandscapeFreeMapPanel>(layer);
    default:
        return nullptr;
    }
}

}  // namespace screens
