// The settings pages and the program's own dialogs that the menus open.
// Each opens modally and returns when it is closed; until the settings
// pages are built none opens, and every one reports that the user did not
// complete it.
#pragma once

#include <cstdint>

#include "screens/mapscreen/services/Installed.h"

namespace screens {

class SettingsPages : public Installed<SettingsPages> {
public:
    enum class Page : std::int32_t {
        kMap,
        kNavigation,
        kOnlineServices,
        kInterface,
        kSystem,
        kAlerts,
        kButtons,
        kPoiFilter,
        kAtlases,
        kRoutePlanning,
        kAbout,
        kCopyrights,
        kProfiles,
    };

    virtual ~SettingsPages() = default;
    // Whether the user completed the page (for the profiles page: loaded or
    // changed a profile).
    virtual bool open(Page) { return false; }
    // The language the user chose, 0 when the choice was cancelled.
    virtual std::uint16_t chooseLanguage() { return 0; }
    // Has every open settings page read its settings again.
    virtual void refreshAllPages() {}
    // The developer options' switch that offers the user's own maps.
    virtual bool userMapsEnabled() { return false; }
};

}  // namespace screens
