// The height of the geoid above the WGS-84 ellipsoid, from a built-in grid of
// whole metres every 10 degrees.  Receivers that give ellipsoidal heights need
// it to show an altitude above mean sea level, and positions in Earth-fixed
// coordinates need it to come back to a sea-level height.
#pragma once

namespace gps {

// Metres; latitude and longitude in degrees.  Past the north pole or east of
// 180 degrees, where the grid ends, the answer is 0; latitudes below -90 and
// longitudes below -180 are taken as those limits.  NaN gives 0.
float geoidSeparation(float latitude, float longitude);

}  // namespace gps
