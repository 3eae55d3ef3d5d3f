// The height of the geoid above the WGS-84 ellipsoid, from a built-in grid of
// whole metres every 10 degrees.  Receivers that give ellipsoidal heights need
// it to show an altitude above mean sea level, and positions in Earth-fixed
// coordinates need it to come back to a sea-level height.
#pragma once

namespace gps {

// Metres; latitude and longitude in degrees, -90..90 and -180..180.  Outside
// those: a point whose cell would end past the grid's last value (north of
// the north pole, or east of 180 degrees in the far north) gives 0, a
// longitude east of 180 further south reads on into the next row of the
// grid, latitudes below -90 and longitudes below -180 are taken as those
// limits, and NaN gives 0.
float geoidSeparation(float latitude, float longitude);

}  // namespace gps
