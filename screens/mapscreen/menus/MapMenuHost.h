// What the popup menus of the map buttons ask of the map window: where the
// chosen command goes, and the view state that picks the view menu's items.
// The map window implements it.
#pragma once

namespace render {
class MapViewport;
}
namespace ui {
class MenuOwner;
}

namespace screens {

class MapMenuHost {
public:
    virtual ~MapMenuHost() = default;
    // The window's command interface, which gets the chosen item's command
    // id while the menu is still open; null sends the choice nowhere.
    virtual ui::MenuOwner* menuReceiver() = 0;
    // The user turned the map by hand, away from where its orientation puts it.
    virtual bool manualRotation() const = 0;
    // The view the map window shows.
    virtual const render::MapViewport& viewport() const = 0;
};

}  // namespace screens
