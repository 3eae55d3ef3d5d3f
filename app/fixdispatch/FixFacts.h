// What the screens show of a fix beyond its plain numbers: the name of its
// mode, and the height of the geoid that turns an altitude above the
// ellipsoid into one above mean sea level.
//
// The geoid model belongs to the GPS subsystem above this area, which
// installs it at start-up; until it does, the separation is 0 everywhere
// and altitudes above the ellipsoid are shown as they came.
#pragma once

namespace os {
class String;
}

namespace app {

struct GpsFix;

// "-" while the fix has no mode (FIX_MODE clear), else the translated
// name of its mode: "Invalid", "2D", "3D", "2D diff", "3D diff", "PPS",
// "RTK", "Float RTK", "Estimated", and "Unknown" for any other value.
os::String fixModeName(const GpsFix& fix);

// Degrees in, metres out: the geoid's height above the WGS-84 ellipsoid.
using GeoidModel = float (*)(float latitude, float longitude);
// Null puts the flat model (0 everywhere) back.  Application thread only.
void setGeoidModel(GeoidModel model);
// The model installed now, null while the flat one answers.
GeoidModel installedGeoidModel();
float geoidSeparation(float latitude, float longitude);

}  // namespace app
