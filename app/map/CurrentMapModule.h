// Owns the map the program works with (normally the atlas) and keeps the
// process-wide current-map pointer that drawing, routing and the dialogs
// read.  Listeners learn on its dispatcher when a map has opened and when it
// is about to close.
#pragma once

#include <cstdint>
#include <memory>

#include "app/map/MapAccess.h"
#include "app/modules/Module.h"
#include "base/threads/EventDispatcher.h"

namespace app {

struct MapOpenedEvent : os::TypedEvent<MapOpenedEvent> {};
// Dispatched while the map is still there to be looked at.
struct MapClosingEvent : os::TypedEvent<MapClosingEvent> {};

// The map the current map module holds; null while none is open.
OpenedMap* currentMap();

class CurrentMapModule final : public ModuleOf<CurrentMapModule> {
public:
    // Versions of maps whose first number is above this are newer than the
    // drawing rules of older skins.
    static constexpr std::uint32_t kNewerMapVersion = 20181;

    // Both must outlive the module; a null skin source counts as no skin.
    CurrentMapModule(MapOpener& opener, SkinSource* skins);
    // Closes an open map first, so that its listeners hear of it.
    ~CurrentMapModule() override;
    CurrentMapModule(const CurrentMapModule&) = delete;
    CurrentMapModule& operator=(const CurrentMapModule&) = delete;

    // True when a map was opened.  An open map must be closed first.  The
    // map layer's exceptions pass through with nothing changed.
    bool open(const os::String& path, std::uint16_t languageA, std::uint16_t languageB);
    // Nothing when no map is open.
    void close();

    OpenedMap* map() const { return map_.get(); }
    os::EventDispatcher& events() { return events_; }

private:
    MapOpener& opener_;
    SkinSource* skins_;
    os::EventDispatcher events_;
    std::unique_ptr<OpenedMap> map_;
};

}  // namespace app
