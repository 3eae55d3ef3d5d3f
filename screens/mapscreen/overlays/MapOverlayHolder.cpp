/*
 * Draws the warnings layer and the weather icons over the map, and notes the places whose
 * forecasts are still missing. drawWeather picks the places and leaves the painting to a
 * WeatherIcons, while requestWeather, meant to run after it, sends the noted places to the weather
 * service. When the forecasts arrive, the redraw callback has the map drawn again, and that frame
 * can show the icons. The warnings layer is independent of this: it is made in the constructor and
 * replaced on each surface-bound event.
 */
#include "screens/mapscreen/overlays/MapOverlayHolder.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "app/events/WindowEvents.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextDraw.h"
#include "render/context/MapRenderContext.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "screens/mapscreen/overlays/WarningsMapLayer.h"
#include "screens/mapscreen/overlays/WeatherService.h"
#include "settings/Settings.h"
#include "ui/dialogs/DialogServices.h"

namespace screens {

namespace {

// The text colour of the map gauges, which the icons' temperatures share.
constexpr std::int32_t kMapTextColour = 14;

// Lower ranks come first. Position breaks ties, so the choice of icons does not depend on the
// order in which the frame lists its places: of two places with rank 1 at (5, 9) and (5, 3), the
// second wins.
bool ranksBefore(const WeatherPlace& a, const WeatherPlace& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
}

// The map is drawn again once the forecasts it asked for are there.
class RedrawWhenArrived final : public WeatherRequestDone {
public:
    // Holds its own copy of the callback, since the request goes to the service and is answered
    // later.
    explicit RedrawWhenArrived(std::function<void()> redraw) : redraw_(std::move(redraw)) {}
    void forecastsArrived() override {
        // Calling an empty std::function would throw.
        if (redraw_) redraw_();
    }

private:
    std::function<void()> redraw_;
};

void redrawMapWindow() {
    if (MapWindow* window = MapWindow::instance()) window->markMapDirty();
    ui::DialogServices::requestUpdate();
}

}  // namespace

// --- SkinWeatherIcons --------------------------------------------------------------------------

os::Point SkinWeatherIcons::iconSize() {
    // One picture's size stands for all icons, so places can be laid out before their forecasts
    // are known.
    const ui::Size size = gaugeImageSize(graphics::img::kWeatherFairMap);
    return os::Point{size.width, size.height};
}

void SkinWeatherIcons::drawIcon(const graphics::ImageSpec& image, const os::String& text,
                                const os::Rect& rect) {
    graphics::PainterCanvas canvas(&painter_);
    const ui::Rect box{rect.x0, rect.y0, rect.x1, rect.y1};
    drawGaugePicture(canvas, image, box);
    // The reference is held to the end of the function, as the font pointer comes from this skin.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kFont) : nullptr;
    // The picture is already drawn, so a missing font costs only the text. Past this line skin
    // cannot be null, because font was taken from it.
    if (font == nullptr || text.length() == 0) return;
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    graphics::drawTextPlain(*font, pen, text.c_str(), static_cast<std::int32_t>(text.length()),
                            graphics::Rect{rect.x0, rect.y0, rect.x1, rect.y1},
                            graphics::kTextCenter | graphics::kTextBottom | graphics::kTextSingleLine,
                            skin->colour(kMapTextColour));
}

// --- MapOverlayHolder --------------------------------------------------------------------------

MapOverlayHolder::MapOverlayHolder(os::EventDispatcher* events, WeatherService* weather,
                                   std::function<void()> redraw)
    : weather_(weather), redraw_(redraw ? std::move(redraw) : std::function<void()>(&redrawMapWindow)) {
    // With neither a given dispatcher nor an application there is no subscription, and the layer
    // made below stays for the holder's lifetime.
    if (events == nullptr) {
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            events = &application->events();
    }
    if (events != nullptr) connections_.add(*events, &MapOverlayHolder::onSurfaceBound);
    warnings_ = WarningsMapLayer::make();
}

// The subscription ends with the connections, before the layer goes.
MapOverlayHolder::~MapOverlayHolder() { connections_.clear(); }

// The installed service is looked up on each call and not stored, so one installed later is picked
// up.
WeatherService& MapOverlayHolder::weather() const {
    return weather_ != nullptr ? *weather_ : WeatherService::current();
}

// The new layer replaces the current one, which the holder owns and so
// destroys with its object list.
void MapOverlayHolder::onSurfaceBound(app::SceneSurfaceBoundEvent&) { warnings_ = WarningsMapLayer::make(); }

void MapOverlayHolder::drawWarnings(render::MapRenderContext& ctx) {
    if (warnings_ != nullptr) warnings_->draw(ctx);
}

os::String MapOverlayHolder::temperatureText(std::int32_t celsius) {
    // 21 gives "21°C" and -3 gives "-3°C".
    return os::String::format(u"%d%cC", celsius, static_cast<char16_t>(0xB0));
}

void MapOverlayHolder::drawWeather(const WeatherFrame& frame, WeatherIcons& icons) {
    if (!settings::Settings::instance().ShowWeatherOnMap.get() || frame.noOverlays || frame.view == nullptr)
        return;
    std::vector<WeatherPlace>& places = sortedPlaces_;
    places.assign(frame.places.begin(), frame.places.end());
    std::stable_sort(places.begin(), places.end(), ranksBefore);

    // The list covers this frame only. An early return above leaves the previous frame's waiting
    // places as they were.
    pendingCount_ = 0;
    const os::Point size = icons.iconSize();
    // In 1/256 pixel, as the places' screen points.
    const os::Rect screen(0, 0, frame.screen.x * 256, frame.screen.y * 256);
    os::Rect placed[kMaxIcons];
    std::size_t count = 0;
    for (const WeatherPlace& place : places) {
        // This bound guards both arrays: a place can only wait after taking a slot in placed, so
        // pendingCount_ never exceeds count.
        if (count == kMaxIcons) break;
        os::Point s;
        frame.view->mapToScreenQ8(place.x, place.y, s);
        // Flag 0x02 puts the icon to the right of the point, otherwise it ends there; 128 times
        // the height is half of it, which centres the icon vertically. For a 32 by 32 icon at
        // pixel (100, 50), s is (25600, 12800), so left is 17408 (pixel 68), or 25600 with the
        // flag, and top is 8704 (pixel 34).
        const std::int32_t left = (place.flags & 0x02) != 0 ? s.x : s.x - 256 * size.x;
        const std::int32_t top = s.y - 128 * size.y;
        const os::Rect rect(left, top, left + 256 * size.x, top + 256 * size.y);
        const bool inside =
            rect.x0 >= screen.x0 && rect.y0 >= screen.y0 && rect.x1 <= screen.x1 && rect.y1 <= screen.y1;
        // An icon that is partly off the screen is dropped, not clipped, and uses up no slot.
        if (!inside) continue;
        bool overlaps = false;
        for (std::size_t i = 0; i < count && !overlaps; ++i) overlaps = placed[i].overlapsPixels(rect);
        if (overlaps) continue;
        // The room is taken before the forecast is looked up. A waiting place thus keeps its spot,
        // and no lower-ranked icon appears there only to vanish when the forecast comes.
        placed[count++] = rect;

        WeatherForecast forecast;
        if (!weather().forecastFor(os::Point{place.x, place.y}, kMinimumLevel, forecast) ||
            forecast.days.empty()) {
            pending_[pendingCount_++] = os::Point{place.x, place.y};
            continue;
        }
        const WeatherDay& day = forecast.days.front();
        // The forecast is there but has no picture: nothing is drawn or requested, though the slot
        // stays used.
        if (day.dayImage.kind == 0) continue;
        // The corner is not negative after the screen test, so the division simply drops the
        // fraction: 17500 becomes pixel 68.
        const os::Rect pixels(rect.x0 / 256, rect.y0 / 256, rect.x0 / 256 + size.x, rect.y0 / 256 + size.y);
        icons.drawIcon(day.dayImage, temperatureText(day.temperature), pixels);
    }
}

void MapOverlayHolder::drawWeather(render::MapRenderContext& ctx, std::span<const WeatherPlace> places) {
    graphics::Painter* painter = ctx.painter();
    if (painter == nullptr) return;
    WeatherFrame frame;
    frame.view = &ctx.view();
    frame.screen = ctx.screen().size();
    frame.places = places;
    SkinWeatherIcons icons(*painter);
    drawWeather(frame, icons);
}

void MapOverlayHolder::requestWeather() {
    if (pendingCount_ == 0) return;
    // pendingPlaces() is a view of pending_ with the current count, so the count may be cleared
    // only after the call. A place still without a forecast is listed again by the next
    // drawWeather.
    weather().requestForecasts(pendingPlaces(), std::make_unique<RedrawWhenArrived>(redraw_));
    pendingCount_ = 0;
}

}  // namespace screens
