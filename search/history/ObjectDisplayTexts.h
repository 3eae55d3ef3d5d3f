// The two lines a map object shows in the history lists, made from its name
// and address parts.  An object without a name of its own is shown by the
// translated name of its type; those names belong to the object cards above
// this area, which install the lookup at start-up.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "map/formats/objects/ComposedText.h"

namespace search {

// The translated name of an object type, given as the history item's kind
// and its type code; empty for a type without a name.
using HistoryTypeNames = os::String (*)(std::int32_t kind, std::uint16_t type);
// Null puts back the lookup that names nothing.
void setHistoryTypeNames(HistoryTypeNames lookup);
HistoryTypeNames installedHistoryTypeNames();

// The two lines of every listed object, shared by the history and the
// result lists above.  addressLine: street and houseNumber in the user's
// street address order, then place and address, each after ", " when not
// empty.  title: "(typeName)" when name is empty or is the house number
// (ignoring case); name alone when it is the whole address line, which is
// then emptied; else name, then "(nameInMapLanguage)" after a blank when
// that is neither empty nor name.
void composeObjectTexts(const os::String& name, const os::String& street, const os::String& houseNumber,
                        const os::String& place, const os::String& address,
                        const os::String& nameInMapLanguage, const os::String& typeName,
                        map::ComposedText& title, map::ComposedText& addressLine);

// description: B and C as a name pair (in the order of the user's street
// address format), then D and E, each after ", " when not empty.
// name: A, or "(type name)" when A is empty or equals C.  A description
// equal to A is dropped; a named object without a description is described
// by "(type name)".
void objectDisplayTexts(const os::String& a, const os::String& b, const os::String& c, const os::String& d,
                        const os::String& e, std::int32_t kind, std::int32_t type, map::ComposedText& name,
                        map::ComposedText& description);

}  // namespace search
