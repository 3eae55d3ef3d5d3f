/*
 * Keeps a plain pointer to the installed service, never deleting it, and falls back to a shared
 * empty one.
 */
#include "screens/mapscreen/overlays/WeatherService.h"

namespace screens {

namespace {

WeatherService gNoWeather;
WeatherService* gInstalled = nullptr;

}  // namespace

WeatherService& WeatherService::current() { return gInstalled != nullptr ? *gInstalled : gNoWeather; }

void WeatherService::install(WeatherService* service) { gInstalled = service; }

}  // namespace screens
