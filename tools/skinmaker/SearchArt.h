// The pictures of the search screens: the history rows' icons of a house
// ("fba_building.png") and of a crossing ("fba_crossroad.png"), drawn as
// small plates that read as list icons rather than buttons.  The history's
// "Clear list" entry ("sm_delete_all_wp*.png") is a menu icon like the
// others; only its glyph is the search screens' choice.
#pragma once

#include <string>

#include "tools/skinmaker/IconFont.h"

namespace skin::maker {

inline constexpr int kSearchListIconSide = 40;

// Whether the name (state suffixes and extension allowed) is one of the
// search list icons.
bool isSearchListIcon(const std::string& name);

// The SVG of a search list icon on a 24-unit grid, which the skin lays
// inside a clear pixel border (a picture's outermost pixels would be read as
// its frame markers); empty for any other name.
std::string searchListIconSvg(const IconFont& icons, const std::string& name);

// The glyph of the search screens' menu icons ("delete_sweep" for the
// history's "Clear list"); empty for any other name.
std::string searchMenuGlyph(const std::string& name);

}  // namespace skin::maker
