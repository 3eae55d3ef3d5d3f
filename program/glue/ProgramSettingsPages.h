// What the map screen's menu tiles of settings pages and the program's own
// dialogs open in the running program.  The pages not built yet open
// nothing and report that the user did not complete them, as before.
//
// Application thread only.
#pragma once

#include "screens/mapscreen/services/SettingsPages.h"

namespace program {

class ProgramSettingsPages final : public screens::SettingsPages {
public:
    // The Interface page (with its way to the "Map buttons" dialog) and the
    // copyrights (the agreement and the licences of what the program ships).
    bool open(Page page) override;

    static ProgramSettingsPages& instance();
};

}  // namespace program
