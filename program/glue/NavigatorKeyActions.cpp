#include "program/glue/NavigatorKeyActions.h"

#include "program/glue/SoundService.h"
#include "program/root/Navigator.h"
#include "screens/dialogs/atlasscreens/AtlasesDlg.h"
#include "screens/mapscreen/services/SearchScreens.h"
#include "voice/sound/SoundModule.h"
#include "voice/sound/SoundOutput.h"

namespace program {

bool NavigatorKeyActions::openAtlases() {
    bool accepted = false;
    screens::AtlasesDlg::run(&accepted);
    return accepted;
}

// Through the Find menu's screens, as the menu opens them.
void NavigatorKeyActions::openAddressSearch() {
    screens::SearchScreens::current().open(screens::SearchScreens::Screen::kAddress);
}

void NavigatorKeyActions::openSearchHistory() {
    screens::SearchScreens::current().open(screens::SearchScreens::Screen::kHistory);
}

void NavigatorKeyActions::openSearchArea() {
    screens::SearchScreens::current().open(screens::SearchScreens::Screen::kNearest);
}

namespace {

SoundService* soundService() {
    Navigator* navigator = Navigator::instance();
    return navigator != nullptr ? navigator->sound() : nullptr;
}

}  // namespace

void NavigatorKeyActions::toggleMute() {
    if (SoundService* sound = soundService()) sound->module().toggleMute();
}

void NavigatorKeyActions::volumeUp() {
    if (SoundService* sound = soundService()) sound->volume().volumeUp();
}

void NavigatorKeyActions::volumeDown() {
    if (SoundService* sound = soundService()) sound->volume().volumeDown();
}

NavigatorKeyActions& NavigatorKeyActions::instance() {
    static NavigatorKeyActions actions;
    return actions;
}

}  // namespace program
