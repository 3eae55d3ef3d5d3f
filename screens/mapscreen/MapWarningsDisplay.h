// What the map controls layer hands to the warnings display: the two
// warning widgets it keeps over the map, attached again to each new view and
// route panel, and the warning events the widgets post.  The warnings
// subsystem sits above the screens and installs its display's factory at
// start-up; until it does, the display made shows no warnings and takes no
// event.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace render {
class MapViewport;
}

namespace ui {
class Widget;
}

namespace screens {

class MapWarningsDisplay {
public:
    using Factory = std::unique_ptr<MapWarningsDisplay> (*)();

    // The events the warning widgets post on a tap.
    static constexpr std::int32_t kFirstEvent = 32;
    static constexpr std::int32_t kLastEvent = 33;

    virtual ~MapWarningsDisplay() = default;

    // The two warning widgets of the layer (either may be a spare control)
    // for that view; called again whenever the route panel is rebuilt.
    virtual void attach(ui::Widget* first, ui::Widget* second, render::MapViewport& view) = 0;
    // An event of kFirstEvent to kLastEvent from the widget; true when taken.
    virtual bool onEvent(std::int32_t id, std::intptr_t value) = 0;

    // A new display from the installed factory (null installs the one that
    // shows no warnings).
    static void install(Factory factory);
    static std::unique_ptr<MapWarningsDisplay> make();
};

}  // namespace screens
