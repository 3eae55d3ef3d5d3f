// The pictures of the settings pages that the general glyph table would get
// wrong: the Interface page's "Map buttons" icon ("np_map_buttons*.png"),
// which its family prefix would otherwise make a frame, and the online
// services page's buttons of the friends and the cloud settings
// ("pm_friends_settings*.png", "pm_cloud_settings*.png"), which would show a
// bare gear.  The cloud's gear is a badge on the cloud.
#pragma once

#include <string>

namespace skin::maker {

// Whether the name (state suffixes and extension allowed) is one of these
// icons.
bool isSettingsPageIcon(const std::string& name);

// The icon font glyph of the icon; null for any other name.
const char* settingsPageGlyph(const std::string& name);

// The glyph drawn small in the icon's lower right corner; null when the
// icon has none.
const char* settingsPageBadge(const std::string& name);

}  // namespace skin::maker
