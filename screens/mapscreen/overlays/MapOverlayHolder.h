// The overlays the map screen keeps for two of its layers: the warning
// objects, whose layer is made anew whenever the display surface is bound
// again, and the weather icons of the places on the map with the forecasts
// they still wait for.  The map screen's installed overlays call these from
// their frame steps: the warnings with the markers, the weather in the pass
// after the map, and the weather request after the frame.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "base/threads/EventHandlers.h"
#include "render/context/WeatherPlace.h"

namespace app {
struct SceneSurfaceBoundEvent;
}

namespace graphics {
class Painter;
struct ImageSpec;
}  // namespace graphics

namespace os {
class EventDispatcher;
}

namespace render {
class MapRenderContext;
class MapViewport;
}  // namespace render

namespace screens {

class WarningsMapLayer;
class WeatherService;

// A place of the frame that can carry a weather icon, as the frame's
// labels found it.
using WeatherPlace = render::WeatherPlace;

// What the weather overlay needs of a frame.
struct WeatherFrame {
    const render::MapViewport* view = nullptr;
    // The screen in pixels.
    os::Point screen{0, 0};
    std::span<const WeatherPlace> places;
    // A special frame of the render context, which draws no overlays.
    bool noOverlays = false;
};

// Where the weather icons go: the skin's pictures on the frame's painter,
// or a recording in tests.
class WeatherIcons {
public:
    virtual ~WeatherIcons() = default;
    // The room an icon takes: the size of "weather_fair_map.png".
    virtual os::Point iconSize() = 0;
    // The picture filling the rectangle (pixels), the text in skin font 84
    // along its bottom.
    virtual void drawIcon(const graphics::ImageSpec& image, const os::String& text, const os::Rect& rect) = 0;
};

// The skin's pictures and font on a painter.
class SkinWeatherIcons final : public WeatherIcons {
public:
    static constexpr std::int32_t kFont = 84;
    explicit SkinWeatherIcons(graphics::Painter& painter) : painter_(painter) {}
    os::Point iconSize() override;
    void drawIcon(const graphics::ImageSpec& image, const os::String& text, const os::Rect& rect) override;

private:
    graphics::Painter& painter_;
};

class MapOverlayHolder {
public:
    static constexpr std::size_t kMaxIcons = 5;
    // The least forecast level the icons take.
    static constexpr std::int32_t kMinimumLevel = 1;

    // events null: the application's (none without an application);
    // weather null: the installed service; redraw empty: the map window's.
    explicit MapOverlayHolder(os::EventDispatcher* events = nullptr, WeatherService* weather = nullptr,
                              std::function<void()> redraw = {});
    ~MapOverlayHolder();
    MapOverlayHolder(const MapOverlayHolder&) = delete;
    MapOverlayHolder& operator=(const MapOverlayHolder&) = delete;

    // --- Warnings --------------------------------------------------------------------------
    // The current layer's drawing; nothing while there is none.
    void drawWarnings(render::MapRenderContext& ctx);
    WarningsMapLayer* warningsLayer() const { return warnings_.get(); }

    // --- Weather ---------------------------------------------------------------------------
    // Up to five icons of the best-ranked places whose icons fit the screen
    // without overlapping; the places without a forecast wait for the next
    // request.  Nothing with "ShowWeatherOnMap" off or for a special frame.
    void drawWeather(const WeatherFrame& frame, WeatherIcons& icons);
    // The same on the frame's painter.
    void drawWeather(render::MapRenderContext& ctx, std::span<const WeatherPlace> places);
    // Asks the weather service for the waiting places; their arrival
    // redraws the map.
    void requestWeather();

    std::span<const os::Point> pendingPlaces() const { return {pending_, pendingCount_}; }

    // "%d%cC": the temperature, the degree sign and C.
    static os::String temperatureText(std::int32_t celsius);

private:
    void onSurfaceBound(app::SceneSurfaceBoundEvent&);
    WeatherService& weather() const;

    std::unique_ptr<WarningsMapLayer> warnings_;
    std::uint32_t pendingCount_ = 0;
    os::Point pending_[kMaxIcons];
    // The frame's places in drawing order, kept from frame to frame for
    // their capacity.
    std::vector<WeatherPlace> sortedPlaces_;
    WeatherService* weather_;
    std::function<void()> redraw_;
    os::EventConnections connections_{this};
};

}  // namespace screens
