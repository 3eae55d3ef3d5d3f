#include "program/glue/NavigatorKeyActions.h"

#include "screens/dialogs/atlasscreens/AtlasesDlg.h"

namespace program {

bool NavigatorKeyActions::openAtlases() {
    bool accepted = false;
    screens::AtlasesDlg::run(&accepted);
    return accepted;
}

NavigatorKeyActions& NavigatorKeyActions::instance() {
    static NavigatorKeyActions actions;
    return actions;
}

}  // namespace program
