// The next maneuver of the route as a picture with the distance to it, and in
// the extended form also the maneuver after it with the distance between the
// two.  Distances and pictures are worked out at the first paint after a
// fix, a route change or a change of language or distance unit, and kept
// until the next one.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/core/AppListener.h"
#include "app/fixdispatch/FixListener.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/settingsfile/Setting.h"
#include "screens/mapscreen/controls/OnMapButton.h"

namespace screens {

class MapWindow;

class ManeuverGauge final : public OnMapButton,
                            public app::FixListener,
                            public app::AppListener,
                            public app::RouteManagerListener,
                            public os::SettingListener {
public:
    // Forms.
    static constexpr std::int32_t kExtended = 1;
    static constexpr std::int32_t kCompact = 2;

    ManeuverGauge(ui::Widget* parent, MapWindow* window);
    ~ManeuverGauge() override;

    // Both true when the form changed.
    bool setCompact();
    bool setExtended();
    // The route panels' choice, as DrawSecondManeuverGauge asks.
    void setExtended(bool extended) override {
        if (extended)
            setExtended();
        else
            setCompact();
    }
    std::int32_t form() const { return form_; }

    void setSize(const ui::Size& size) override;
    void onTap() override;
    bool changed() override;
    void paint(graphics::Canvas& canvas) override;

    // Forgets the distances and pictures worked out.
    void resetCaches();
    void onFix(const app::GpsFix& fix) override;
    void onSkinChanged() override;
    void onRouteAdvanced(std::int32_t, std::int32_t) override { resetCaches(); }
    void onRouteChanged() override { resetCaches(); }
    void onRouteCleared(bool) override { resetCaches(); }
    void settingsChanged(const os::List<os::Setting*>& settings) override;

    // The distance from measure a to the item's measure m, rounded to the
    // nearest 20 m; false when there is nothing to show (m above a, or
    // under 10 m).
    static bool roundedDistance(std::uint32_t a, std::uint32_t m, std::int32_t& metres);
    // The picture of a route item within an edge of limit pixels; an empty
    // descriptor for an item without one.
    static graphics::ImageSpec pictureOf(const app::RouteItem& item, std::int32_t limit);
    // The square of the rectangle's shorter edge, centred in it.
    static ui::Rect fitSquare(const ui::Rect& r);
    // The rectangle cut to the proportions of the size, keeping its left and
    // bottom edges.
    static ui::Rect fitProportions(const ui::Rect& r, const ui::Size& size);

    std::int32_t firstPictureLimit() const { return firstPictureLimit_; }
    std::int32_t secondPictureLimit() const { return secondPictureLimit_; }
    const ui::Rect& pictureArea() const { return pictureArea_; }
    const ui::Rect& secondPictureArea() const { return secondPictureArea_; }
    const ui::Rect& firstTextRect() const { return firstText_.rect; }
    const ui::Rect& secondTextRect() const { return secondText_.rect; }
    const os::String& firstValue() const { return firstText_.value; }
    const os::String& firstUnit() const { return firstText_.unit; }
    const os::String& secondValue() const { return secondText_.value; }
    const os::String& secondUnit() const { return secondText_.unit; }
    const graphics::ImageSpec& drawnFirstPicture() const { return shownFirst_; }
    const graphics::ImageSpec& drawnSecondPicture() const { return drawnSecond_; }

private:
    struct DrawnText {
        os::String value;
        os::String unit;
        ui::Rect rect;
    };
    struct DistanceCache {
        os::String value;
        os::String unit;
        std::uint8_t shown = 0;
        std::uint8_t computed = 0;
    };

    void relayout();
    // The extended form's two pictures, once per invalidation.
    void computePictures();
    void computeLimits();
    app::RouteManagerSeam* routeManager() const;
    // The first and the second shown item ahead: how many of them there are.
    std::int32_t findItems(app::RouteItem& first, app::RouteItem& second) const;
    const DistanceCache& distance(bool second);
    void drawPicture(graphics::Canvas& canvas, const graphics::ImageSpec& picture, const ui::Rect& area,
                     bool fitted);
    void drawDistance(graphics::Canvas& canvas, const DistanceCache& cache, DrawnText& text,
                      std::int32_t valueFont, std::int32_t unitFont);

    MapWindow* window_;
    std::int32_t valueFont_;
    std::int32_t unitFont_;
    std::int32_t nextValueFont_;
    std::int32_t nextUnitFont_;
    graphics::ImageSpec drawnFrame_;
    graphics::ImageSpec shownFirst_;
    ui::Rect pictureArea_;
    graphics::ImageSpec shownSecond_;
    ui::Rect secondPictureArea_;
    DrawnText firstText_;
    DrawnText secondText_;
    graphics::ImageSpec drawnSecond_;
    graphics::ImageSpec firstPicture_;
    graphics::ImageSpec secondPicture_;
    DistanceCache firstDistance_;
    DistanceCache secondDistance_;
    std::uint8_t routeActive_ = 0;
    std::uint8_t hasFirst_ = 0;
    std::uint8_t hasSecondItem_ = 0;
    std::uint8_t picturesComputed_ = 0;
    std::int32_t form_ = kCompact;
    std::int32_t lastForm_ = kCompact;
    std::int32_t firstPictureLimit_ = 0;
    std::int32_t secondPictureLimit_ = 0;
    app::RouteManagerSeam* subscribedRoute_ = nullptr;
};

}  // namespace screens
