// The main window of the program while the map view is not part of it: an
// empty screen that Back or Escape closes through the quit request.
#pragma once

#include <cstdint>

#include "app/window/Window.h"

namespace program {

class Navigator;

class PlaceholderMapWindow final : public app::Window {
public:
    // The key values windows get (kind 1, code high) for Escape and Back.
    static constexpr std::uint16_t kEscapeKey = 0x0301;
    static constexpr std::uint16_t kBackKey = 0x0801;

    explicit PlaceholderMapWindow(Navigator& navigator) : navigator_(navigator) {}

    void dimColor(std::uint32_t& colour, std::int32_t) override { colour = 0; }
    bool keyUp(std::uint16_t key) override;

private:
    Navigator& navigator_;
};

}  // namespace program
