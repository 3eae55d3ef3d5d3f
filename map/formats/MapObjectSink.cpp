/*
 * Defines both interfaces' virtual destructors out of line, in one place.
 */
#include "map/formats/MapObjectSink.h"

namespace map {

MapObjectSink::~MapObjectSink() = default;
MapObjectVisitor::~MapObjectVisitor() = default;

}  // namespace map
