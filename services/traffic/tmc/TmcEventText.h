// The sentence the map shows for a TMC message: the translated phrase of its
// event with the optional parts chosen by whether the message carries a
// quantity, the quantity in its unit, and the affected length.
//
// The phrases follow three conventions: "(Q)" or "(... Q ...)" holds the
// quantity, "(s)" a plural ending that a quantity brings, and "(a/Q)" the
// forms without and with a quantity.  Every phrase and unit is translated in
// a context of its own ("traffic message" for the phrases), so catalogues
// can carry them all.
//
// The phrase table holds the events the event attribute table knows by
// text; every other code has no phrase.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/text/Translate.h"

namespace app {
struct StatusText;
}  // namespace app

namespace services::traffic {

struct TmcMessage;

inline constexpr const char16_t* kTmcTextContext = u"traffic message";

class TmcEventTexts {
public:
    // The phrase of an event code, {null, null} for a code without one.
    static const os::TrText& at(std::uint32_t code);
};

// The quantity of a quantifier type (0-12) as text; empty when the value
// is out of range for the type, and for types without a unit.  A value of 0
// stands for 32 in the 5-bit types 0-5 and for 256 in the 8-bit types.
os::String tmcQuantityText(std::uint32_t type, std::uint32_t value);

// The sentence of a message; empty for an event without a phrase and
// without a length.
os::String tmcEventText(const TmcMessage& message);

// The map item of a message: its pictogram kind, blocked lanes and
// sentence, read-only, added now.
app::StatusText tmcMapItem(const TmcMessage& message);

}  // namespace services::traffic
