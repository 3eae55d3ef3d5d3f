// What the map screen asks of the weather service: the forecast of a place
// and the request of the forecasts it lacks.  The weather subsystem installs
// its service at start-up; until then there are no forecasts and nothing is
// requested.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/geometry/Geometry.h"
#include "graphics/skin/ImageSpec.h"

namespace screens {

struct WeatherDay {
    // Degrees Celsius.
    std::int8_t temperature = 0;
    // The day's weather picture in its daytime variant; kind 0 for none.
    graphics::ImageSpec dayImage;
};

struct WeatherForecast {
    std::vector<WeatherDay> days;
};

// Told on the application thread when requested forecasts arrived.
class WeatherRequestDone {
public:
    virtual ~WeatherRequestDone() = default;
    virtual void forecastsArrived() = 0;
};

class WeatherService {
public:
    // The most places one request asks for.
    static constexpr std::size_t kMaxRequestedPlaces = 5;

    virtual ~WeatherService() = default;
    // The forecast for the map point at the level or above; false when there
    // is none, or when the nearest forecast is for a place farther away than
    // the service's radius.
    virtual bool forecastFor(const os::Point& /*place*/, std::int32_t /*minimumLevel*/,
                             WeatherForecast& /*out*/) {
        return false;
    }
    // Asks for the forecasts of the places; done is told when they arrive.
    virtual void requestForecasts(std::span<const os::Point> /*places*/,
                                  std::unique_ptr<WeatherRequestDone> /*done*/) {}

    // The installed service, else the one that has nothing (never null).
    static WeatherService& current();
    static void install(WeatherService* service);
};

}  // namespace screens
