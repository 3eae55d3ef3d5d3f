// A live map inside a dialog: a small map with its own view, its own
// offscreen painter and render context, drawn by the map screen's frame
// steps, with the cursor card and one balloon, the friends, the dispatch
// vehicles and the position marker on top.  It redraws itself when fixes,
// route changes, online points of interest, the jams setting or the display
// change; it takes no input of its own (the dialogs around it do).
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/AppListener.h"
#include "app/fixdispatch/FixListener.h"
#include "app/route/RouteManagerSeam.h"
#include "base/geometry/Geometry.h"
#include "base/settingsfile/Setting.h"
#include "base/text/Units.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapAnimations.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "ui/core/Widget.h"

namespace graphics {
class Painter;
}

namespace render {
class MapRenderContext;
}

namespace screens {
class ObjectCard;
class OverlayManager;
}  // namespace screens

// Beside the on-map controls' interface of the same name (MapControls.h).
namespace screens::mapcontrol {

class MapControl : public ui::Widget,
                   public AnimationListener,
                   public AnimationArea,
                   public app::FixListener,
                   public app::RouteManagerListener,
                   public app::AppListener,
                   public os::SettingListener,
                   public OnlinePoiListener {
public:
    // The screen rectangle's anchor mode: the middle of the control.
    static constexpr std::int32_t kAnchorMode = 1;
    // The skin's background type of the map.
    static constexpr std::uint16_t kBackgroundType = 75;

    // extras: the route plan's point markers are drawn too.
    MapControl(ui::Widget* parent, bool extras);
    ~MapControl() override;

    // --- The view ---------------------------------------------------------------------------
    // Each marks the map dirty only when the value changes.
    void setCenter(const os::Point& point);
    void setScale(float scale);

    // --- Cursor card and balloons -----------------------------------------------------------
    // Puts the cursor card on the point with the card (may be null); a radius
    // of 0 or less is the view's tap radius there.  The balloon shown goes.
    void showCard(const os::Point& point, float radius, const ObjectCard* card);
    // Only a point map object gets a balloon.
    void showObjectBalloon(const ObjectCard& card);
    // Only while the friends service is enabled.
    void showFriendBalloon(std::int32_t idA, std::int32_t idB);
    void showVehicleBalloon(const os::String& id);
    // Puts a new balloon of the manager on the map; null does nothing.
    void addBalloon(OverlayPanel* balloon);
    OverlayPanel* currentBalloon() const;
    // OverlayPanel::Kind, 0 when there is none.
    std::int32_t currentBalloonKind() const;
    bool isCurrentBalloon(const ui::Widget* widget) const;
    bool findCardAt(const os::Point& screen, ObjectCard& card) const;
    // Which balloon the cursor card should have after a frame.
    void updateBalloon();
    // The object drawn over this map's labels (null for none); the search
    // that found the place keeps it.
    void setLabelObject(LabelObject* object);

    // --- The control's own operations ------------------------------------------------------
    virtual void markDirty();
    // The new layer (an animation) takes over from the old one, which goes.
    virtual void setLayer(std::unique_ptr<ViewAnimation> layer);
    // The roads, jams, tracks and route lines of the frame.
    virtual void drawLayers(render::MapRenderContext& ctx);
    // The map must be drawn again.
    bool isDirty() const { return dirty_ != 0; }

    // --- Widget ----------------------------------------------------------------------------------
    // A new size marks the map dirty.
    void setSize(const ui::Size& size) override;
    // The map.
    void paint(graphics::Canvas& canvas) override;
    // The map, then the balloon clipped to the control.
    void draw(graphics::Canvas& canvas) override;
    // A tap on the map reaches the dialog as a click of the control.
    void onClick(ui::UIEvent& event) override;

    // --- Listeners ------------------------------------------------------------------------------
    void onFix(const app::GpsFix&) override { markDirty(); }
    void onRouteChanged() override { markDirty(); }
    void onRouteCleared(bool) override { markDirty(); }
    void onJamsUpdated() override;
    // The display changed.
    void onSkinChanged() override;
    void settingsChanged(const os::List<os::Setting*>& changed) override;
    void onPoiChanged(const os::Rect& rect) override;
    void onPoisReset() override;
    void onCategoriesChanged() override { markDirty(); }
    void animationStepped(ViewAnimation& animation, bool finished) override;
    os::Point size() const override { return os::Point{width(), height()}; }
    const os::UnitPreferences& units() const override { return units_; }
    void setViewMoved() override { markDirty(); }

    // --- State --------------------------------------------------------------------------------------
    render::MapViewport& view() { return view_; }
    const render::MapViewport& view() const { return view_; }
    render::MapRenderContext& renderContext() { return *ctx_; }
    CursorCard& cursorCard() { return card_; }
    const CursorCard& cursorCard() const { return card_; }
    ControlFriendMarkers& friendMarkers() { return *markers_; }
    OverlayManager& balloons() { return *manager_; }
    ui::Widget* balloonHolder() const { return holder_; }
    ViewAnimation* layer() const { return layer_.get(); }
    LabelObject* labelObject() const { return labelObject_; }
    const graphics::Painter* offscreen() const { return painter_.get(); }
    // Offscreen painters made so far.
    std::uint32_t paintersMade() const { return paintersMade_; }
    bool firstFrame() const { return firstFrame_ != 0; }
    bool holdsBusy() const { return busy_ != 0; }
    bool extras() const { return extras_ != 0; }
    // The cursor marker is drawn while no balloon shows.
    void setShowCard(bool show) { showCard_ = show ? 1 : 0; }
    // A quick frame skips the label passes' time budget and the timing.
    void setQuick(bool quick) { quick_ = quick ? 1 : 0; }
    const os::Point& lastCenter() const { return lastCenter_; }
    float lastScale() const { return lastScale_; }

private:
    void applyDisplayMetrics();
    // The frame's steps between opening and closing it; throws what the
    // map drawing throws.
    void drawFrame(graphics::Painter& target);
    void scheduleRedraw();
    void refreshLabels(const os::Rect& rect);

    std::unique_ptr<ControlFriendMarkers> markers_;
    os::SettingsUnitPreferences units_;
    std::unique_ptr<render::MapRenderContext> ctx_;
    std::unique_ptr<graphics::Painter> painter_;
    render::MapViewport view_;
    os::Point lastCenter_{0, 0};
    float lastScale_ = 0;
    CursorCard card_;
    std::uint8_t dirty_ = 1;
    std::uint32_t maxScaleLevel_;
    std::uint8_t showCard_ = 0;
    std::uint8_t extras_;
    std::uint8_t quick_ = 0;
    std::uint8_t firstFrame_ = 1;
    std::uint8_t busy_ = 0;
    std::unique_ptr<ViewAnimation> layer_;
    LabelObject* labelObject_ = nullptr;
    std::uint32_t paintersMade_ = 0;
    BalloonArea area_;
    // Before the holder goes with the widget tree: the manager deletes the
    // balloon, which leaves the holder on its way out.
    std::unique_ptr<OverlayManager> manager_;
    ui::Widget* holder_;
};

}  // namespace screens::mapcontrol
