/*
 * Keeps a small map drawn in an offscreen painter and copies it to the canvas, with one balloon
 * widget painted over it. Changes to the view or the map's data mark the control dirty instead of
 * drawing at once; the frame is built when draw() calls paint(), which opens it on the render
 * context and runs drawFrame(). That order matters: tiles come before labels, friends and vehicles
 * before the balloon choice, and the decision about another frame comes last. The view, context
 * and offscreen painter are shared by all these steps, and a frame that throws is still copied as
 * far as it got.
 */
#include "screens/mapscreen/mapcontrol/MapControl.h"

#include <exception>
#include <initializer_list>

#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/position/VehiclePosition.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/CrashReport.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "map/formats/Map.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/MapFrame.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/view/PositionMarker.h"
#include "screens/mapscreen/MapOverlays.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/OverlayManager.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/route/MapRoutePainters.h"
#include "settings/Settings.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"

namespace screens::mapcontrol {

namespace {

settings::Settings& theSettings() { return settings::Settings::instance(); }

// Null when there is no skin holder; paint() then fills the background with solid black.
os::RefPtr<render::Skin> currentSkin() {
    render::SkinHolder* holder = render::SkinHolder::instance();
    return holder ? holder->skin() : os::RefPtr<render::Skin>();
}

// Holds only the balloon; its area is the balloon's.
class BalloonHolder final : public ui::Widget {
public:
    // The empty layout() leaves the geometry to MapControl::setSize(), which gives the holder the
    // control's own position and size.
    explicit BalloonHolder(ui::Widget* parent) : ui::Widget(parent, kFillBoth) { setContainer(true); }
    void layout() override {}
};

}  // namespace

MapControl::MapControl(ui::Widget* parent, bool extras)
    : ui::Widget(parent, kFillBoth),
      markers_(ControlFriends::current().createMarkers()),
      maxScaleLevel_(render::MapViewport::maxScaleLevel()),
      extras_(extras ? 1 : 0) {
    view_.setCenter(nullptr, os::Point{0, 0});
    applyDisplayMetrics();
    view_.setScale(size(), units_, nullptr, static_cast<float>(maxScaleLevel_));
    lastScale_ = view_.scale;
    app::Application* application = app::Application::instance();
    if (application != nullptr) {
        // Application, fix dispatcher and route manager may each be absent; the control then
        // simply gets no calls from them. The destructor makes the same checks.
        if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->subscribe(this, 0.0f, -1, true);
        if (app::RouteManagerSeam* routes = application->routeManager()) routes->addListener(this);
    }
    ctx_ = std::make_unique<render::MapRenderContext>(render::FrameScreen{width(), height(), 0}, nullptr,
                                                      &units_, nullptr, false);
    ctx_->setLabelLayout(std::make_unique<render::TiledLabelLayout>());
    settings::Settings& s = theSettings();
    ctx_->setShowJams(s.ShowJams.get());
    // A pointer, so later changes of centre or scale are visible through area_ without being
    // copied into it.
    area_.view = &view_;
    manager_ = std::make_unique<OverlayManager>(area_, *ctx_);
    holder_ = new BalloonHolder(this);
    ControlOnlinePois::current().addListener(this);
    s.registry().addListener(this, s.ShowJams);
}

MapControl::~MapControl() {
    // Gives back a busy count this control still holds; otherwise the count would stay one too
    // high after the control is gone.
    if (busy_) BackgroundWork::current().endBusy();
    theSettings().removeListenerFromAll(this);
    ControlOnlinePois::current().removeListener(this);
    layer_.reset();
    painter_.reset();
    if (app::Application* application = app::Application::instance()) {
        if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->unsubscribe(this);
        try {
            if (app::RouteManagerSeam* routes = application->routeManager()) routes->removeListener(this);
        } catch (...) {
            // The control goes anyway; a route manager that cannot let go
            // of it will not call it again through a dead window.
        }
    }
    // The manager was built on *ctx_, so it goes before the context.
    manager_.reset();
    ctx_.reset();
}

// --- The view -------------------------------------------------------------------------------------

void MapControl::setCenter(const os::Point& point) {
    // Compared before view_ changes, since afterwards the two would be equal and no redraw would
    // be marked. setScale() keeps the same order.
    if (point != view_.center) markDirty();
    // Remembers the point last asked for; view_.center can differ later, because view() hands the
    // view out for direct changes.
    lastCenter_ = point;
    view_.setCenter(nullptr, point);
}

void MapControl::setScale(float scale) {
    if (scale != view_.scale) markDirty();
    lastScale_ = scale;
    view_.setScale(size(), units_, nullptr, scale);
}

void MapControl::applyDisplayMetrics() {
    const std::int32_t factor = ui::skinLogPixel();
    // A metric of zero or less becomes 1, so the density is always positive.
    view_.setDensity(factor > 0 ? factor : 1, size(), units_);
}

// --- Cursor card and balloons ----------------------------------------------------------------------

void MapControl::showCard(const os::Point& point, float radius, const ObjectCard* card) {
    if (radius <= 0) radius = view_.tapRadiusAtMapPoint(point);
    card_.set(point, view_, card);
    card_.setRadius(radius);
    // updateBalloon() does nothing while the card is hidden, so this lets the next frame choose a
    // balloon for the new point. With the old balloon hidden below, the cursor marker can show
    // until then.
    card_.setHidden(false);
    manager_->hide();
}

void MapControl::showObjectBalloon(const ObjectCard& card) {
    if (card.kind != 0 || card.source != kCardMapObject) return;
    addBalloon(manager_->showObject(card, false));
}

void MapControl::showFriendBalloon(std::int32_t idA, std::int32_t idB) {
    if (!theSettings().FriendsServiceEnabled.get()) return;
    addBalloon(manager_->showFriend(markers_.get(), idA, idB));
}

void MapControl::showVehicleBalloon(const os::String& id) { addBalloon(manager_->showVehicle(id)); }

void MapControl::addBalloon(OverlayPanel* balloon) {
    if (balloon == nullptr) return;
    // The holder is only the balloon's parent in the widget tree; the manager deletes it.
    holder_->addChild(balloon);
    balloon->layout();
    markDirty();
    ui::DialogServices::requestUpdate();
}

OverlayPanel* MapControl::currentBalloon() const { return manager_->current(); }

std::int32_t MapControl::currentBalloonKind() const {
    const OverlayPanel* balloon = manager_->current();
    return balloon ? balloon->kind() : 0;
}

bool MapControl::isCurrentBalloon(const ui::Widget* widget) const {
    // Without the null test, a null widget would match whenever no balloon is shown.
    return widget != nullptr && widget == manager_->current();
}

bool MapControl::findCardAt(const os::Point& screen, ObjectCard& card) const {
    return manager_->findCardAt(screen, card);
}

void MapControl::setLabelObject(LabelObject* object) {
    // Only the pointer is kept and complete frames draw through it, so null must be set here
    // before the object is destroyed.
    labelObject_ = object;
    markDirty();
}

// Runs late in drawFrame(), because friends and vehicles are looked up by where they were drawn.
// The first hit wins: a friend, then a dispatch vehicle, then a card the manager finds at the
// point, and last the cursor card's own first object.
void MapControl::updateBalloon() {
    if (card_.hidden()) return;
    // A fixed object balloon lets the search run again each frame, so a friend, vehicle or object
    // that turns up at the point can replace it. Any other balloon stays.
    if (manager_->current() && !manager_->isFixedObjectBalloon()) return;
    os::Point screen;
    view_.mapToScreenInt(card_.point().x, card_.point().y, screen);
    if (theSettings().FriendsServiceEnabled.get()) {
        std::int32_t idA = -1, idB = -1;
        // One pixel above the point: the marker's tip stands on it.
        if (markers_->friendAt(os::Point{screen.x, screen.y - 1}, idA, idB)) {
            showFriendBalloon(idA, idB);
            return;
        }
    }
    std::vector<DispatchVehicle> vehicles;
    // The list is checked as well as the answer, since front() on an empty vector is undefined.
    // With several vehicles at the point, the first one gets the balloon.
    if (ControlDispatch::current().vehiclesAt(screen, vehicles) && !vehicles.empty()) {
        showVehicleBalloon(vehicles.front().id);
        return;
    }
    ObjectCard found;
    if (manager_->findCardAt(screen, found)) {
        addBalloon(manager_->showObject(found, false));
        // Moves the cursor card to the position of the object found, so later frames look there
        // and no longer at the original point.
        card_.set(found.position, view_, &found);
        return;
    }
    // A fixed balloon can still be up here; the null test keeps it from being built anew on every
    // frame.
    if (manager_->current() == nullptr && !card_.isEmpty()) {
        const ObjectCard* first = card_.firstCard();
        if (first != nullptr) {
            // A copy, so the balloon can stand at the cursor point while the stored card keeps its
            // own position.
            ObjectCard own = *first;
            own.position = card_.point();
            addBalloon(manager_->showObject(own, true));
        }
    }
}

// --- The control's own operations -----------------------------------------------------------------

void MapControl::markDirty() {
    dirty_ = 1;
    ui::Widget::markDirty();
}

void MapControl::setLayer(std::unique_ptr<ViewAnimation> layer) {
    // The new layer needs the old one, which may be null, so this must come before the assignment
    // destroys it. Passing null just ends the current layer.
    if (layer) layer->takeOver(layer_.get());
    layer_ = std::move(layer);
}

void MapControl::animationStepped(ViewAnimation& animation, bool finished) {
    markDirty();
    ui::DialogServices::requestUpdate();
    // The address test keeps a newer layer when a replaced animation reports its end. On a match
    // the reset destroys the object that animation refers to, so it must not be used after this.
    if (finished && &animation == layer_.get()) layer_.reset();
}

void MapControl::drawLayers(render::MapRenderContext& ctx) {
    const render::FrameRouteList* routes = nullptr;
    // The list is borrowed from the map window's painters; it stays null when there is no window
    // or no painters.
    if (MapWindow* window = MapWindow::instance())
        if (MapRoutePainters* painters = window->routePainters()) routes = &painters->frameRoutes();
    render::MapFrame::drawRoadsAndOverlays(ctx, nullptr, routes, false);
    // The route's markers follow once the frame is complete.
    render::MapFrame::drawRouteLines(ctx, routes);
    ctx.flushSkinOverlays();
}

// --- Widget -----------------------------------------------------------------------------------------

void MapControl::setSize(const ui::Size& newSize) {
    // Needs the old size, so it precedes the base call. The offscreen painter is not resized here;
    // paint() replaces it when it next runs.
    if (newSize.width != width() || newSize.height != height()) markDirty();
    ui::Widget::setSize(newSize);
    area_.width = width();
    area_.height = height();
    // The balloon is drawn only where its holder meets the canvas.
    holder_->setPosition(position());
    holder_->setSize(newSize);
}

void MapControl::paint(graphics::Canvas& canvas) {
    // Cleared first, so that a mark made during the frame, as by addBalloon() or scheduleRedraw(),
    // survives and leads to another one.
    dirty_ = 0;
    if (map::Map::currentMap() == nullptr) return;
    const std::int32_t w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    graphics::Painter& target = canvas.painter();
    // The painter is reused until the size changes: going from 200x100 to 200x150 makes a new one.
    // The old one is released first, so both buffers are not held together.
    if (!painter_ || painter_->width() != w || painter_->height() != h) {
        painter_.reset();
        painter_ = std::make_unique<graphics::Painter>(target.format(), w, h);
        ++paintersMade_;
        ctx_->setScreen(render::FrameScreen{w, h, 0});
    }
    // During an animation or in quick mode the frame counts as interactive: drawFrame() then skips
    // the quality update and tells the friend markers that it is not a full frame.
    ctx_->setInteractive(layer_ != nullptr || quick_ != 0);
    painter_->setAntialias(1, 1);
    view_.clearAnchorOverride();
    view_.setScreenRect(os::Point{w, h}, kAnchorMode);
    const os::RefPtr<render::Skin> skin = currentSkin();
    painter_->fillRect(os::Rect(0, 0, w, h), skin ? skin->polygonColor(view_, kBackgroundType) : 0xFF000000u);

    // Put back when drawing throws, so the next attempt still counts as the first frame.
    const std::uint8_t wasFirst = firstFrame_;
    // Set only once begin() has returned: the error message and endFrame() both need an open
    // frame.
    bool opened = false;
    try {
        ctx_->begin(painter_.get(), os::Rect(0, 0, w, h), view_, skin, render::FrameScreen{w, h, 0}, nullptr,
                    false, true);
        opened = true;
        drawFrame(target);
    } catch (const os::ESEH& e) {
        os::formatStructuredException(e);
        firstFrame_ = wasFirst;
    } catch (...) {
        firstFrame_ = wasFirst;
        if (opened) {
            try {
                render::MapFrame::reportRenderError(*ctx_, render::MapFrame::damagedMapMessage());
            } catch (...) {
                // Not even the message could be drawn: the map stays as far
                // as it got.
            }
        }
    }
    // Reached after a failure too, so the canvas gets at least the background and whatever was
    // drawn before the exception.
    graphics::Painter::blitRect(*painter_, target, x(), y(), w, h, 0, 0);
    canvas.resetClip();
    if (opened) ctx_->endFrame();
}

void MapControl::drawFrame(graphics::Painter& target) {
    (void)target;
    render::MapRenderContext& ctx = *ctx_;
    settings::Settings& s = theSettings();
    ctx.beginDraw();
    ctx.beginLabelFrame();
    const std::uint32_t start = os::getTickCount();

    ctx.setDrawingMapSet(true);
    if (map::Map* atlas = map::Map::currentMap()) render::MapFrame::drawMapSet(ctx, *atlas, nullptr);
    ctx.setDrawingMapSet(false);
    render::MapFrame::prepareRoads(ctx);
    drawLayers(ctx);

    // While tiles are missing or dirty, route markers, labels and waypoints are left out, and
    // scheduleRedraw() sees to a later frame that can show them.
    const bool complete = !ctx.hasMissingTiles() && !ctx.hasDirtyTiles();
    render::RoutePainters* painters = render::RoutePainters::installed();
    if (complete && painters != nullptr) {
        if (extras_) painters->drawRoutePointLabels(ctx);
        painters->drawRouteMarkers(ctx);
    }
    if (complete) {
        // Skipped on the first frame, which shows the map sooner; scheduleRedraw() normally asks
        // for a second frame, where this pass runs.
        if (!firstFrame_) render::MapFrame::drawProgressive(ctx);
        render::MapFrame::drawLabels(ctx);
        if (labelObject_) labelObject_->draw(ctx);
        if (s.ShowWaypoints.get()) {
            MapOverlays::current().drawWaypoints(ctx);
            MapOverlays::current().drawWaypointLabels(ctx);
        }
    } else {
        render::MapFrame::finishLabels(ctx);
    }
    // The time measured ends here, so friends, vehicles and balloons do not count towards it.
    if (!ctx.interactive()) ctx.quality().update(os::getTickCount() - start);

    // Draws on the offscreen painter, so these overlays reach the screen in the same copy as the
    // map.
    graphics::PainterCanvas own(painter_.get());
    if (s.FriendsServiceEnabled.get())
        markers_->draw(own, ctx, !ctx.interactive());
    else
        markers_->clear();
    ControlDispatch::current().drawLayer(own, ctx);
    if (MapServices& services = MapServices::current(); services.gpsSwitchedOn()) {
        if (app::VehiclePosition* vehicle = services.vehiclePosition()) {
            os::Rect covered;
            render::PositionMarker::draw(*painter_, ctx, *vehicle, covered);
        }
    }

    updateBalloon();
    // Follows updateBalloon(), so a balloon created in this frame is placed at once. The widget
    // itself is painted later, by drawChildren() in draw().
    if (OverlayPanel* balloon = manager_->current()) balloon->reposition(view_);
    OverlayPanel* balloon = manager_->current();
    if (showCard_ && (balloon == nullptr || balloon->isHidden())) card_.drawMarker(own, view_, 0, 0);

    // Must run before firstFrame_ is cleared, because that flag alone is enough to request a
    // second frame.
    scheduleRedraw();
    firstFrame_ = 0;
}

void MapControl::scheduleRedraw() {
    BackgroundWork& work = BackgroundWork::current();
    if (!quick_ && work.busy()) {
        // The background work redraws when it is done; until then the top
        // window shows it is busy instead of the map asking for frames.
        if (!busy_) {
            work.beginBusy();
            busy_ = 1;
        }
        return;
    }
    if (busy_) {
        work.endBusy();
        busy_ = 0;
    }
    // Labels waiting for a new layout count like missing tiles, so frames continue until both are
    // settled.
    const bool pending = ctx_->hasMissingTiles() || ctx_->hasDirtyTiles() || ctx_->labelRelayoutNeeded() != 0;
    if (firstFrame_ || pending) {
        markDirty();
        ui::DialogServices::requestUpdate();
    }
}

void MapControl::draw(graphics::Canvas& canvas) {
    paint(canvas);
    // Read after paint(), which resets the clip once it has copied a frame.
    const ui::Rect saved = canvas.getClip();
    canvas.setClip(bounds());
    drawChildren(canvas);
    canvas.setClip(saved);
}

void MapControl::onClick(ui::UIEvent& event) {
    event.postCommand(new ui::Command(ui::UIEvent::kClick, this));
    event.handled = true;
}

// --- Listeners -----------------------------------------------------------------------------------------

void MapControl::onJamsUpdated() { markDirty(); }

void MapControl::onSkinChanged() {
    markDirty();
    // The new density goes in first, since the visible rectangle below is computed from the view.
    applyDisplayMetrics();
    if (ctx_) {
        os::Rect visible;
        view_.visibleMapRect(size(), visible);
        refreshLabels(visible);
    }
}

void MapControl::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& s = theSettings();
    for (os::Setting* setting : changed)
        if (setting == &s.ShowJams) ctx_->setShowJams(s.ShowJams.get());
}

// Marks the labels in the rectangle for a new layout; callers mark the map dirty themselves.
void MapControl::refreshLabels(const os::Rect& rect) {
    os::Vector<os::Rect> rects;
    rects.pushBack(rect);
    ctx_->markLabelsDirty(rects);
}

void MapControl::onPoiChanged(const os::Rect& rect) {
    refreshLabels(rect);
    markDirty();
}

void MapControl::onPoisReset() {
    // A reset names no rectangle, so everything now visible is refreshed.
    os::Rect visible;
    view_.visibleMapRect(size(), visible);
    refreshLabels(visible);
    markDirty();
}

}  // namespace screens::mapcontrol
