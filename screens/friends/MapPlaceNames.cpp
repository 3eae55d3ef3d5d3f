#include "screens/friends/MapPlaceNames.h"

#include "app/core/Application.h"
#include "app/map/MapWindowSeam.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectDescription.h"

namespace screens {

os::String MapPlaceNames::placeNameNear(const os::Point& point, float radiusMetres) {
    os::String out;
    ObjectDescription::nameAt(out, &CardMapQueries::current(), point.x, point.y, radiusMetres);
    return out;
}

os::String MapPlaceNames::objectNameAt(const os::Point& point) {
    app::Application* application = app::Application::instance();
    if (application == nullptr) return os::String();
    app::MapWindowSeam* window = application->mapWindow();
    if (window == nullptr || !window->exists()) return os::String();
    return window->describePoint(point);
}

}  // namespace screens
