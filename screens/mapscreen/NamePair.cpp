/*
 * Orders two names by the address format setting, then appends them in turn to a cleared text.
 */
#include "screens/mapscreen/NamePair.h"

#include "base/text/String.h"
#include "map/formats/objects/ComposedText.h"
#include "settings/Settings.h"

namespace screens {

void formatNamePair(const os::String& first, const os::String& second, map::ComposedText& out) {
    out = map::ComposedText();
    const bool firstFirst = settings::Settings::instance().OptionPA_StreetAddressFormat.get() == 1;
    const os::String& leading = firstFirst ? first : second;
    const os::String& trailing = firstFirst ? second : first;
    // Both calls pass the separator, yet it shows only between two non-empty parts: "Main St" and
    // "5" give "Main St, 5" under setting 1.
    out.appendWithSeparator(leading, map::ComposedText::kCommaSeparator);
    out.appendWithSeparator(trailing, map::ComposedText::kCommaSeparator);
}

}  // namespace screens
