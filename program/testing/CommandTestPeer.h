// What the command and exit-sequence tests reach inside the navigator: the
// map window that start-up would hold and the flag of the second stage.
#pragma once

#include <memory>
#include <utility>

#include "app/core/Services.h"
#include "app/window/Window.h"
#include "program/root/Navigator.h"

namespace program {

struct CommandTestPeer {
    static app::Window& holdMapWindow(Navigator& navigator, std::unique_ptr<app::Window> window) {
        navigator.mapWindowObject_ = std::move(window);
        return *navigator.mapWindowObject_;
    }
    static bool& started(Navigator& navigator) { return navigator.started_; }
    static void setGpsController(Navigator& navigator, std::unique_ptr<app::GpsControllerSeam> controller) {
        navigator.gpsController_ = std::move(controller);
    }
};

}  // namespace program
