/*
 * Extends the small routing map with an outline whose ring corners are offsets from a base.
 */
#include "map/testing/OutlineMaps.h"

#include "map/testing/RoutingMaps.h"

namespace map::testing {

writer::RoutingMapDescription threeRingOutlineMap() {
    writer::RoutingMapDescription d = smallRoutingMap();
    writer::RoutingMapOutline o;
    o.baseX = 1000;
    o.baseY = 2000;
    // The largest offset, 160, needs all 8 bits; ring counts 4 and 3 fit in 3.
    o.xWidth = 8;
    o.yWidth = 8;
    o.countWidth = 3;
    o.leadingBits = 5;
    o.rings = {{{10, 15}, {30, 15}, {30, 35}, {10, 35}},
               {{20, 40}, {140, 40}, {140, 45}, {20, 45}},
               {{150, 150}, {160, 150}, {155, 160}}};
    d.outlineRings = o;
    return d;
}

}  // namespace map::testing
