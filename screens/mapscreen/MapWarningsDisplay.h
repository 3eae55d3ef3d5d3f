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
#include <span>

#include "base/memory/RefObject.h"

namespace render {
class MapRenderContext;
class MapViewport;
}  // namespace render

namespace ui {
class Widget;
}

namespace screens {

class UpcomingWarning;

// The panel over the map that shows the warnings ahead which share the
// nearest one's value (speed limits of a zone, one camera's readings).
class MapWarningsPanel {
public:
    virtual ~MapWarningsPanel() = default;
    // The panel's widget; the map window puts it on its overlay layer.
    virtual ui::Widget& widget() = 0;
    // Shows the warnings; false when the panel declines them and goes.
    virtual bool takeWarnings(std::span<const os::RefPtr<UpcomingWarning>> warnings) = 0;
};

class MapWarningsDisplay {
public:
    using Factory = std::unique_ptr<MapWarningsDisplay> (*)();

    // The events the warning widgets post on a tap.
    static constexpr std::int32_t kFirstEvent = 32;
    static constexpr std::int32_t kLastEvent = 33;

    // List modes of the two warning widgets.
    static constexpr std::int32_t kFirstListMode = 1;
    static constexpr std::int32_t kSecondListMode = 0;

    virtual ~MapWarningsDisplay() = default;

    // A warning widget of the list mode for the layer's slot; null while the
    // display makes none, and the slot then keeps a hidden spare control.
    virtual std::unique_ptr<ui::Widget> makeWidget(std::int32_t listMode);
    // The render context of the map the widgets lie over, where the display
    // pins its labels; given once, before the first attach.
    virtual void setRenderContext(render::MapRenderContext* /*context*/) {}
    // The two warning widgets of the layer (either may be a spare control)
    // for that view; called again whenever the route panel is rebuilt.
    virtual void attach(ui::Widget* first, ui::Widget* second, render::MapViewport& view) = 0;
    // An event of kFirstEvent to kLastEvent from the widget; true when taken.
    virtual bool onEvent(std::int32_t id, std::intptr_t value) = 0;

    // --- What the route panels ask -------------------------------------------------------
    // Some warning is shown.
    virtual bool hasWarnings() const { return false; }
    // There are more warnings than the widgets show.
    virtual bool crowded() const { return false; }
    // Shows the warning widgets that have warnings, or hides all.
    virtual void updateVisibility(bool /*hideAll*/) {}

    // --- The warnings panel -------------------------------------------------------------
    // The first upcoming warning of the kind; null when there is none.
    virtual os::RefPtr<UpcomingWarning> firstOfKind(std::int32_t kind) const;
    // The display's order of warnings.
    virtual bool comesBefore(const UpcomingWarning& a, const UpcomingWarning& b) const;
    // The number the display shows for the warning (a limit, a distance).
    virtual std::int32_t numericValue(const UpcomingWarning&) const { return 0; }
    // A new panel; null while the display makes none.
    virtual std::unique_ptr<MapWarningsPanel> makePanel() { return nullptr; }

    // A new display from the installed factory (null installs the one that
    // shows no warnings).
    static void install(Factory factory);
    static std::unique_ptr<MapWarningsDisplay> make();
    // The factory installed; null while none is.
    static Factory installed();
};

}  // namespace screens
