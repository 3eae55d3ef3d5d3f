/*
 * Keeps one program-wide pointer to the installed calculation and forwards each query to it,
 * answering kNoTime while that pointer is null.
 */
#include "ui/daynight/SunTimes.h"

namespace ui {
namespace {
SunTimes* g_installed = nullptr;
}  // namespace

void SunTimes::install(SunTimes* times) { g_installed = times; }

SunTimes* SunTimes::installed() { return g_installed; }

float SunTimes::at(const os::DateTime& date, float longitude, float latitude, bool rising) {
    return g_installed != nullptr ? g_installed->sunTime(date, longitude, latitude, rising) : kNoTime;
}

}  // namespace ui
