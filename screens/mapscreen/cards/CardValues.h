// The text forms of a card's named extra values.  The values of online
// points of interest come from a server, so a value is a number only when
// the whole text is one: "12x" or " 12" is no number, and neither is a
// count too large for 32 bits.
#pragma once

#include <cstdint>

namespace os {
class String;
}  // namespace os

namespace screens {

// The most stars a rating has.
constexpr std::uint32_t kMaxStars = 5;
// The texts a card reads of an object record: names, the address parts,
// the house number and the bounds.
constexpr std::uint32_t kCardReadFlags = 0x13F;

// Decimal digits only, at least one, within 32 bits.
bool parseWholeUnsigned(const os::String& text, std::uint32_t& out);
// An optional sign, digits with at most one decimal point among or after
// them (at least one digit), nothing else; a finite float.
bool parseWholeDecimal(const os::String& text, float& out);

}  // namespace screens
