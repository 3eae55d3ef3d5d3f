#include "app/window/Window.h"
#include "program/Navigator.h"

namespace program {

void Navigator::beginExit() {
    // Closing the map window ends the modal run of the start-up.
    if (mapWindowObject_ != nullptr) mapWindowObject_->closed = true;
}

}  // namespace program
