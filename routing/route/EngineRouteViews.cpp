// The engine route's iterators and its drawing geometry.
#include "base/collections/Vector.h"
#include "routing/route/EngineRoute.h"

namespace routing {

guidance::RouteIteratorHolder EngineRoute::createManeuverIterator(const render::MapViewport&) {
    return guidance::RouteIteratorHolder();
}

guidance::RouteIteratorHolder EngineRoute::createTurnIterator(std::int32_t) {
    return guidance::RouteIteratorHolder();
}

guidance::RouteIteratorHolder EngineRoute::createPointIterator(std::int32_t) {
    return guidance::RouteIteratorHolder();
}

guidance::RouteIteratorHolder EngineRoute::createShapeIterator(std::int32_t) {
    return guidance::RouteIteratorHolder();
}

guidance::RouteIteratorHolder EngineRoute::createMarkIterator(std::int32_t) {
    return guidance::RouteIteratorHolder();
}

guidance::RouteIteratorHolder EngineRoute::createElementIterator(std::int32_t) {
    return guidance::RouteIteratorHolder();
}

guidance::RouteIteratorHolder EngineRoute::createContinuationIterator(bool) {
    return guidance::RouteIteratorHolder();
}

std::int32_t EngineRoute::remainingPart(const render::MapViewport&, os::Point&, os::Point&,
                                        os::Vector<render::PolylineHandle>&, std::int32_t& status,
                                        app::JamSource*) {
    status = guidance::JamRun::kNoJamInformation;
    return 0;
}

std::int32_t EngineRoute::passedPart(const render::MapViewport&, os::Point&, os::Point&,
                                     os::Vector<render::PolylineHandle>&) {
    return 0;
}

}  // namespace routing
