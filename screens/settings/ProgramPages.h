// The pages of the program itself that the menus open: the Settings menu's
// Map, Navigation, Interface (with its way to the "Map buttons" dialog),
// System and online services pages and the main menu's copyrights (the agreement and the
// licences of what the program ships) and its About dialog, which report
// no completion (the menus do not read it for them); the hardware keys'
// "Buttons" page and the Route page, which report whether they were left
// with the right button.
//
// Application thread only.
#pragma once

namespace screens {

class SettingsPageRegistry;

void addProgramPages(SettingsPageRegistry& pages);

}  // namespace screens
