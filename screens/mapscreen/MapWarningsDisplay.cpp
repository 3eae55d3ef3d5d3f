#include "screens/mapscreen/MapWarningsDisplay.h"

#include "screens/mapscreen/UpcomingWarnings.h"
#include "ui/core/Widget.h"

namespace screens {

namespace {

// What the layer holds while the warnings subsystem installed nothing: no
// warning is ever shown, and no warning widget posts an event to take.
class NoWarningsDisplay final : public MapWarningsDisplay {
public:
    void attach(ui::Widget*, ui::Widget*, render::MapViewport&) override {}
    bool onEvent(std::int32_t, std::intptr_t) override { return false; }
};

std::unique_ptr<MapWarningsDisplay> makeNoWarningsDisplay() { return std::make_unique<NoWarningsDisplay>(); }

MapWarningsDisplay::Factory gWarningsDisplayFactory = &makeNoWarningsDisplay;

}  // namespace

// Out of line: an empty pointer's destructor needs the whole warning class.
std::unique_ptr<ui::Widget> MapWarningsDisplay::makeWidget(std::int32_t) { return nullptr; }

os::RefPtr<UpcomingWarning> MapWarningsDisplay::firstOfKind(std::int32_t) const { return {}; }

bool MapWarningsDisplay::comesBefore(const UpcomingWarning& a, const UpcomingWarning& b) const {
    return a.distance < b.distance;
}

void MapWarningsDisplay::install(Factory factory) {
    gWarningsDisplayFactory = factory ? factory : &makeNoWarningsDisplay;
}

std::unique_ptr<MapWarningsDisplay> MapWarningsDisplay::make() { return gWarningsDisplayFactory(); }

MapWarningsDisplay::Factory MapWarningsDisplay::installed() {
    return gWarningsDisplayFactory == &makeNoWarningsDisplay ? nullptr : gWarningsDisplayFactory;
}

}  // namespace screens
