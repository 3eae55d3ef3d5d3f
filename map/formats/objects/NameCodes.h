// Stored map names are UTF-16 texts with control codes below 32: codes 1 to
// 6 open a marked run (a road number, for example), 27, 28, 30 and 31 split
// a line's short form from its full form, and after code 31 a peak's name
// holds its height.  Every display of a map name goes through these
// functions, which drop or interpret the codes and re-express heights and
// depths in the user's altitude unit.
#pragma once

#include <cstdint>

namespace os {
class String;
class UnitPreferences;
}  // namespace os

namespace map {

// Object classes that get their own treatment of the codes.
inline constexpr std::int32_t kPointObjectClass = 0;
inline constexpr std::int32_t kLineObjectClass = 1;

// The first marked run of a text.
struct NameCodeRun {
    // 0 when no run was opened, else the code (1 to 6) that opened it.
    std::int32_t kind = 0;
    // -1 until set; what it counts depends on the function that reports it.
    std::int32_t start = -1;
    // -1 while the run is open.
    std::int32_t length = -1;
};

// Codes 30 and 31 become a blank, every other character below 32 goes.
os::String stripNameCodes(const os::String& text);

// Finds the first marked run; positions count characters of the input, and
// the run starts at the position of its opening code.
void scanNameCodes(const char16_t* text, std::uint32_t length, NameCodeRun& run);

// True when the text is a height (contour line, height point) or a depth
// that the map stores in the other unit than the display's: the buffer then
// holds the number in the display unit, or the text itself when it is not a
// number as a whole (up to its first character 0), terminated within
// capacity.  False writes nothing.
bool formatElevationLabel(std::int32_t objectClass, std::uint32_t typeCode, bool mapInFeet,
                          const char16_t* text, std::uint32_t length, char16_t* out, std::uint32_t capacity,
                          const os::UnitPreferences& units);

// The text as shown, with the run positions counted in the output.  Without
// a changed flag the buffer is always written and terminated.  With one, a
// text without control characters leaves the buffer untouched, the flag
// false and the result the input length (the caller shows its own text);
// otherwise the flag is true and the buffer holds the result unterminated.
std::uint32_t applyNameCodes(std::int32_t objectClass, std::uint32_t typeCode, bool mapInFeet, bool fullForm,
                             const char16_t* text, std::uint32_t length, char16_t* out,
                             std::uint32_t capacity, NameCodeRun& run, const os::UnitPreferences& units,
                             bool* changed);

// formatElevationLabel where it applies (the flag, when given, then stays
// true), else applyNameCodes.
std::uint32_t composeDisplayText(std::int32_t objectClass, std::uint32_t typeCode, bool mapInFeet,
                                 bool fullForm, const char16_t* text, std::uint32_t length, char16_t* out,
                                 std::uint32_t capacity, NameCodeRun& run, const os::UnitPreferences& units,
                                 bool* changed);

// The label of formatElevationLabel, or the first length characters of the
// text where it does not apply.
void elevationLabelText(os::String& out, std::int32_t objectClass, std::uint32_t typeCode, bool mapInFeet,
                        const char16_t* text, std::uint32_t length, const os::UnitPreferences& units);

}  // namespace map
