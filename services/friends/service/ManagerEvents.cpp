#include "services/friends/service/ManagerEvents.h"

#include "app/core/Application.h"
#include "app/map/MapWindowSeam.h"

namespace services {

void MapRedrawWork::invoke(std::int32_t, std::intptr_t) {
    if (redraw_) {
        redraw_();
        return;
    }
    app::Application* application = app::Application::instance();
    if (application == nullptr) return;
    app::MapWindowSeam* window = application->mapWindow();
    if (window != nullptr && window->exists()) window->markMapDirty();
}

}  // namespace services
