#include "program/glue/ProgramSettingsPages.h"

#include "screens/dialogs/InterfacePage.h"
#include "ui/dialogs/AgreementScreen.h"

namespace program {

bool ProgramSettingsPages::open(Page page) {
    switch (page) {
    case Page::kInterface:
        screens::showInterfacePage();
        break;
    case Page::kCopyrights:
        ui::showCopyrights();
        break;
    default:
        break;
    }
    // Neither reports completion: the menus do not read it for them.
    return false;
}

ProgramSettingsPages& ProgramSettingsPages::instance() {
    static ProgramSettingsPages pages;
    return pages;
}

}  // namespace program
