// Two names shown as one line in the order the user's address format puts
// them: street before house number, or house number before street.
//
// Application thread only (it reads the settings).
#pragma once

namespace os {
class String;
}  // namespace os

namespace map {
class ComposedText;
}  // namespace map

namespace screens {

// out becomes first and second when OptionPA_StreetAddressFormat is 1, else
// second and first; the later part follows after ", ".  An empty part adds
// nothing.
void formatNamePair(const os::String& first, const os::String& second, map::ComposedText& out);

}  // namespace screens
