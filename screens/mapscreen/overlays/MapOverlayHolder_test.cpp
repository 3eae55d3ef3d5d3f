// The map screen's overlay holder: the weather icons of the best-ranked
// places that fit (with a fake weather service and the icons recorded), the
// forecasts it asks for and the redraw on their arrival, the warnings layer
// it owns and replaces when the surface is bound again (a layer it dropped
// without destroying would show in the leak check), and a picture of the
// icons in the default skin saved in look/.
#include "screens/mapscreen/overlays/MapOverlayHolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "render/context/MapRenderContext.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/overlays/WarningsMapLayer.h"
#include "screens/mapscreen/overlays/WeatherService.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"

namespace screens {
namespace {

using render::MapViewport;
using render::testing::calibratedView;
using render::testing::kScreen;

// Forecasts by place; a place it does not know has none.
class FakeWeather final : public WeatherService {
public:
    struct Entry {
        os::Point place;
        WeatherForecast forecast;
    };
    bool forecastFor(const os::Point& place, std::int32_t minimumLevel, WeatherForecast& out) override {
        levels.push_back(minimumLevel);
        for (const Entry& e : entries)
            if (e.place == place) {
                out = e.forecast;
                return true;
            }
        return false;
    }
    void requestForecasts(std::span<const os::Point> places,
                          std::unique_ptr<WeatherRequestDone> done) override {
        requests.emplace_back(places.begin(), places.end());
        this->done = std::move(done);
    }
    void add(const os::Point& place, std::int8_t celsius, const graphics::ImageSpec& image) {
        Entry e{place, {}};
        e.forecast.days.push_back(WeatherDay{celsius, image});
        e.forecast.days.push_back(
            WeatherDay{static_cast<std::int8_t>(celsius + 5), graphics::img::kWeatherRainMap});
        entries.push_back(e);
    }

    std::vector<Entry> entries;
    std::vector<std::int32_t> levels;
    std::vector<std::vector<os::Point>> requests;
    std::unique_ptr<WeatherRequestDone> done;
};

class RecordedIcons final : public WeatherIcons {
public:
    struct Icon {
        const graphics::ImageSpec* image;
        std::string text;
        os::Rect rect;
    };
    os::Point iconSize() override { return {40, 30}; }
    void drawIcon(const graphics::ImageSpec& image, const os::String& text, const os::Rect& rect) override {
        icons.push_back({&image, os::toUtf8String(text), rect});
        images.push_back(image);
    }
    std::vector<Icon> icons;
    std::vector<graphics::ImageSpec> images;
};

class WeatherOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::freshSettings(); }

    // The place whose screen point is the pixel.
    WeatherPlace placeAt(std::int32_t sx, std::int32_t sy, std::uint8_t rank, std::uint8_t flags = 0) const {
        os::Point map;
        view.screenToMap(sx, sy, map);
        return WeatherPlace{map.x, map.y, flags, rank};
    }
    static os::Point mapOf(const WeatherPlace& p) { return {p.x, p.y}; }
    WeatherFrame frameOf(const std::vector<WeatherPlace>& places) const {
        WeatherFrame frame;
        frame.view = &view;
        frame.screen = kScreen;
        frame.places = places;
        return frame;
    }
    // The icon rectangle of a place: 40 x 30 with its vertical middle at the
    // place, to the left of it unless flag bit 1 puts it to the right.
    os::Rect iconRect(const WeatherPlace& p) const {
        os::Point s;
        view.mapToScreenQ8(p.x, p.y, s);
        const std::int32_t left = (p.flags & 2) != 0 ? s.x : s.x - 40 * 256;
        const std::int32_t top = s.y - 15 * 256;
        return os::Rect(left / 256, top / 256, left / 256 + 40, top / 256 + 30);
    }

    MapViewport view = calibratedView();
    FakeWeather weather;
    RecordedIcons icons;
    int redraws = 0;
    os::EventDispatcher events;
    MapOverlayHolder holder{&events, &weather, [this] { ++redraws; }};
};

TEST_F(WeatherOverlayTest, OnlyTheFiveBestRankedPlacesThatFitGetIcons) {
    // Seven places in a row, apart enough not to overlap, ranks shuffled;
    // the best-ranked one's icon would cross the left edge of the screen.
    std::vector<WeatherPlace> places = {
        placeAt(20, 100, 0),  placeAt(110, 100, 6), placeAt(170, 100, 2), placeAt(230, 100, 5),
        placeAt(290, 100, 1), placeAt(350, 100, 3), placeAt(410, 100, 4),
    };
    for (const WeatherPlace& p : places) weather.add(mapOf(p), -3, graphics::img::kWeatherFairMap);
    holder.drawWeather(frameOf(places), icons);

    // Ranks 1 to 5; rank 0 takes no slot, rank 6 is the sixth that fits.
    ASSERT_EQ(icons.icons.size(), 5u);
    const std::size_t expected[] = {4, 2, 5, 6, 3};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(icons.icons[i].rect, iconRect(places[expected[i]])) << i;
        // The first day's temperature and picture, not the second's.
        EXPECT_EQ(icons.icons[i].text,
                  "-3\xC2\xB0"
                  "C");
        EXPECT_TRUE(graphics::ImageSpec::equals(icons.images[i], graphics::img::kWeatherFairMap));
    }
    EXPECT_EQ(weather.levels, std::vector<std::int32_t>(5, 1)) << "forecasts of level 1 and above";
    EXPECT_TRUE(holder.pendingPlaces().empty());
}

TEST_F(WeatherOverlayTest, TheTemperatureIsTheNumberTheDegreeSignAndC) {
    struct Case {
        std::int32_t celsius;
        const char16_t* text;
    } const cases[] = {{-3, u"-3\u00B0C"}, {0, u"0\u00B0C"}, {27, u"27\u00B0C"}, {-128, u"-128\u00B0C"}};
    for (const Case& c : cases) EXPECT_EQ(MapOverlayHolder::temperatureText(c.celsius), os::String(c.text));
}

// Overlapping icons: the better rank wins, then the smaller x, then the
// smaller y.  The right-hand flag moves the icon to the right of its place.
TEST_F(WeatherOverlayTest, AnIconOverlappingOnePlacedBeforeIsSkipped) {
    std::vector<WeatherPlace> places = {
        placeAt(200, 100, 3),   placeAt(210, 110, 3), placeAt(205, 60, 1, 2),
        placeAt(210, 62, 2, 2), placeAt(400, 200, 4), placeAt(400, 190, 4),
    };
    for (const WeatherPlace& p : places) weather.add(mapOf(p), 20, graphics::img::kWeatherClearMap);
    holder.drawWeather(frameOf(places), icons);
    ASSERT_EQ(icons.icons.size(), 3u);
    EXPECT_EQ(icons.icons[0].rect, iconRect(places[2]));
    EXPECT_EQ(icons.icons[0].rect.x0, 205) << "to the right of its place";
    EXPECT_EQ(icons.icons[1].rect, iconRect(places[0]));
    EXPECT_EQ(icons.icons[1].rect.x1, 200) << "to the left of its place";
    // Equal rank and x: the smaller map y, the lower one on the screen.
    EXPECT_EQ(icons.icons[2].rect, iconRect(places[4]));
}

TEST_F(WeatherOverlayTest, PlacesWithoutAForecastAreAskedForAndTheirArrivalRedrawsTheMap) {
    std::vector<WeatherPlace> places = {placeAt(100, 100, 0), placeAt(200, 100, 1), placeAt(300, 100, 2),
                                        placeAt(400, 100, 3)};
    weather.add(mapOf(places[1]), 12, graphics::img::kWeatherFairMap);
    // A forecast without days counts as none; a day without a picture draws
    // nothing and asks for nothing.
    weather.entries.push_back({mapOf(places[2]), {}});
    weather.add(mapOf(places[3]), 5, graphics::ImageSpec());
    holder.drawWeather(frameOf(places), icons);
    ASSERT_EQ(icons.icons.size(), 1u);
    EXPECT_EQ(icons.icons[0].text,
              "12\xC2\xB0"
              "C");
    const std::vector<os::Point> waiting = {mapOf(places[0]), mapOf(places[2])};
    EXPECT_EQ(std::vector<os::Point>(holder.pendingPlaces().begin(), holder.pendingPlaces().end()), waiting);

    holder.requestWeather();
    ASSERT_EQ(weather.requests.size(), 1u);
    EXPECT_EQ(weather.requests[0], waiting);
    EXPECT_TRUE(holder.pendingPlaces().empty());
    holder.requestWeather();
    EXPECT_EQ(weather.requests.size(), 1u) << "nothing waits any more";

    // Each frame asks again until the forecast is there.
    holder.drawWeather(frameOf(places), icons);
    holder.requestWeather();
    EXPECT_EQ(weather.requests.size(), 2u);
    ASSERT_NE(weather.done, nullptr);
    EXPECT_EQ(redraws, 0);
    weather.done->forecastsArrived();
    EXPECT_EQ(redraws, 1);
}

TEST_F(WeatherOverlayTest, NothingIsDrawnOrAskedForWhenTheMapShowsNoWeather) {
    std::vector<WeatherPlace> places = {placeAt(100, 100, 0), placeAt(200, 100, 1)};
    weather.add(mapOf(places[1]), 12, graphics::img::kWeatherFairMap);
    settings::Settings::instance().ShowWeatherOnMap.set(false);
    holder.drawWeather(frameOf(places), icons);
    settings::Settings::instance().ShowWeatherOnMap.set(true);
    WeatherFrame special = frameOf(places);
    special.noOverlays = true;
    holder.drawWeather(special, icons);
    holder.requestWeather();
    EXPECT_TRUE(icons.icons.empty());
    EXPECT_TRUE(weather.levels.empty());
    EXPECT_TRUE(weather.requests.empty());
}

// --- Warnings ------------------------------------------------------------------------------------

class CountedLayer final : public WarningsMapLayer {
public:
    CountedLayer() : number(++made) { ++live; }
    ~CountedLayer() override { --live; }
    void draw(render::MapRenderContext&) override { drawnBy.push_back(number); }

    int number;
    static int made;
    static int live;
    static std::vector<int> drawnBy;
};
int CountedLayer::made = 0;
int CountedLayer::live = 0;
std::vector<int> CountedLayer::drawnBy;

std::unique_ptr<WarningsMapLayer> makeCounted() { return std::make_unique<CountedLayer>(); }

TEST(WarningsLayer, TheHolderMakesItsLayerAnewOnEachSurfaceAndDestroysTheOldOne) {
    CountedLayer::made = 0;
    CountedLayer::live = 0;
    os::EventDispatcher events;
    {
        MapOverlayHolder without(&events, nullptr, [] {});
        EXPECT_EQ(without.warningsLayer(), nullptr) << "no layer while the warnings install none";
        app::SceneSurfaceBoundEvent bound;
        events.dispatch(bound);
        EXPECT_EQ(without.warningsLayer(), nullptr);
        render::MapRenderContext ctx(render::FrameScreen{320, 240, 0}, nullptr, nullptr, nullptr, false);
        without.drawWarnings(ctx);
    }
    WarningsMapLayer::install(&makeCounted);
    {
        MapOverlayHolder holder(&events, nullptr, [] {});
        EXPECT_EQ(CountedLayer::made, 1);
        WarningsMapLayer* first = holder.warningsLayer();
        ASSERT_NE(first, nullptr);
        for (int i = 0; i < 2; ++i) {
            app::SceneSurfaceBoundEvent bound;
            events.dispatch(bound);
        }
        EXPECT_EQ(CountedLayer::made, 3);
        EXPECT_EQ(CountedLayer::live, 1) << "each replaced layer was destroyed";
        EXPECT_EQ(static_cast<CountedLayer*>(holder.warningsLayer())->number, 3);
        // The frame's warnings are drawn by the current layer alone.
        render::MapRenderContext ctx(render::FrameScreen{320, 240, 0}, nullptr, nullptr, nullptr, false);
        CountedLayer::drawnBy.clear();
        holder.drawWarnings(ctx);
        EXPECT_EQ(CountedLayer::drawnBy, std::vector<int>{3});
    }
    EXPECT_EQ(CountedLayer::live, 0) << "the holder destroys its last layer";
    // The subscription ended with the holder.
    app::SceneSurfaceBoundEvent late;
    events.dispatch(late);
    EXPECT_EQ(CountedLayer::made, 3);
    WarningsMapLayer::install(nullptr);
}

// --- Picture -------------------------------------------------------------------------------------

class WeatherLookTest : public skin::testing::DefaultSkinLook {
protected:
    WeatherLookTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 320, 240) {}
    void SetUp() override {
        app::testing::freshSettings();
        DefaultSkinLook::SetUp();
    }
    void TearDown() override {
        DefaultSkinLook::TearDown();
        app::testing::freshSettings();
    }
};

TEST_F(WeatherLookTest, TheIconsStandBesideTheirPlacesInTheSkinsPictures) {
    MapViewport view;
    const render::testing::FixedUnits metric;
    const os::Point screen{320, 240};
    view.setScreenRect(screen, 2);
    view.setScale(screen, metric, nullptr, 3.0f);
    view.setCenter(nullptr, render::testing::degrees(37.6, 55.75));
    const auto at = [&view](std::int32_t x, std::int32_t y, std::uint8_t rank, std::uint8_t flags) {
        os::Point map;
        view.screenToMap(x, y, map);
        return WeatherPlace{map.x, map.y, flags, rank};
    };
    const std::vector<WeatherPlace> places = {at(120, 60, 0, 0), at(200, 60, 1, 2), at(120, 160, 2, 0),
                                              at(200, 160, 3, 2)};
    const graphics::ImageSpec pictures[] = {graphics::img::kWeatherFairMap, graphics::img::kWeatherRainMap,
                                            graphics::img::kWeatherSnow1Map, graphics::img::kWeatherStormMap};
    const std::int8_t temperatures[] = {-3, 12, -15, 24};
    FakeWeather weather;
    for (std::size_t i = 0; i < places.size(); ++i)
        weather.add(os::Point{places[i].x, places[i].y}, temperatures[i], pictures[i]);

    constexpr graphics::Color kGround = 0xFFE8EEF0;
    graphics::Painter page(graphics::Argb32, screen.x, screen.y);
    page.fillRect({0, 0, screen.x, screen.y}, kGround);
    os::EventDispatcher events;
    MapOverlayHolder holder(&events, &weather, [] {});
    WeatherFrame frame;
    frame.view = &view;
    frame.screen = screen;
    frame.places = places;
    SkinWeatherIcons icons(page);
    const os::Point size = icons.iconSize();
    ASSERT_GT(size.x, 0) << "the skin has weather_fair_map.png";
    holder.drawWeather(frame, icons);
    graphics::testing::saveForLooking(page, "weather_overlay");

    // Each icon's rectangle holds its picture; the rest stays ground.
    std::int32_t inIcons = 0;
    for (const WeatherPlace& p : places) {
        os::Point s;
        view.mapToScreenQ8(p.x, p.y, s);
        const std::int32_t left = ((p.flags & 2) != 0 ? s.x : s.x - 256 * size.x) / 256;
        const std::int32_t top = (s.y - 128 * size.y) / 256;
        const graphics::Rect r{left, top, left + size.x, top + size.y};
        const std::int32_t changed = pixelsOtherThan(page, r, kGround);
        EXPECT_GT(changed, size.x * size.y / 8) << left;
        inIcons += changed;
    }
    EXPECT_EQ(pixelsOtherThan(page, {0, 0, screen.x, screen.y}, kGround), inIcons);
}

}  // namespace
}  // namespace screens
