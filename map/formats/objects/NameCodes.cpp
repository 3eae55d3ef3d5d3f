#include "map/formats/objects/NameCodes.h"

#include <algorithm>
#include <cstdint>

#include "base/text/NumberParse.h"
#include "base/text/String.h"
#include "base/text/Units.h"

namespace map {
namespace {

constexpr char16_t kBlank = u' ';

bool isRunOpen(const NameCodeRun& run) { return run.kind != 0 && run.length == -1; }

// A map whose heights are in feet already matches a feet display, and one in
// metres a metre display: nothing needs converting.
bool mapUsesDisplayUnit(bool mapInFeet, const os::UnitPreferences& units) {
    return mapInFeet == (units.elevationUnit == 0);
}

bool inRange(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
    return value >= low && value <= high;
}

bool isHeight(std::int32_t objectClass, std::uint32_t typeCode) {
    return (objectClass == kLineObjectClass && inRange(typeCode, 0x20, 0x22)) ||
           (objectClass == kPointObjectClass && inRange(typeCode, 0x6300, 0x63FF));
}

bool isDepth(std::int32_t objectClass, std::uint32_t typeCode) {
    return (objectClass == kLineObjectClass && inRange(typeCode, 0x23, 0x25)) ||
           (objectClass == kPointObjectClass && inRange(typeCode, 0x6200, 0x62FF));
}

bool isPeakWithHeight(std::int32_t objectClass, std::uint32_t typeCode) {
    return objectClass == kPointObjectClass && inRange(typeCode, 0x6400, 0x66FF);
}

// The number alone, without its unit.
os::String altitudeNumber(float value, bool mapInFeet, const os::UnitPreferences& units, bool integer) {
    os::String number;
    os::String unit;
    os::Units::formatAltitude(number, unit, value, mapInFeet ? 0 : 1, units, integer);
    return number;
}

// Copies up to the first character 0 and at most capacity - 1 characters,
// then terminates.
void copyTerminated(const char16_t* text, std::uint32_t length, char16_t* out, std::uint32_t capacity) {
    if (capacity == 0) return;
    std::uint32_t k = 0;
    while (k < length && k + 1 < capacity && text[k] != 0) {
        out[k] = text[k];
        ++k;
    }
    out[k] = 0;
}

}  // namespace

os::String stripNameCodes(const os::String& text) {
    os::String result;
    const std::uint32_t n = text.length();
    result.reserveIfNeeded(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = *text.charAt(i);
        if (c == 30 || c == 31)
            result.appendChar(kBlank);
        else if (c >= 32)
            result.appendChar(c);
    }
    return result;
}

void scanNameCodes(const char16_t* text, std::uint32_t length, NameCodeRun& run) {
    run = NameCodeRun{};
    for (std::uint32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c == 0) return;
        if (c >= 32) continue;
        if (isRunOpen(run)) {
            run.length = static_cast<std::int32_t>(i) - run.start;
            return;
        }
        if (c >= 1 && c <= 6) {
            run.kind = c;
            if (run.start == -1) run.start = static_cast<std::int32_t>(i);
        }
    }
}

bool formatElevationLabel(std::int32_t objectClass, std::uint32_t typeCode, bool mapInFeet,
                          const char16_t* text, std::uint32_t length, char16_t* out, std::uint32_t capacity,
                          const os::UnitPreferences& units) {
    if (mapUsesDisplayUnit(mapInFeet, units)) return false;
    const bool height = isHeight(objectClass, typeCode);
    if (!height && !isDepth(objectClass, typeCode)) return false;
    // The text ends at a character 0 as copyTerminated takes it; a number
    // followed by anything ("12 m") is not a bare height and stays as it is.
    const char16_t* const textEnd = std::find(text, text + length, u'\0');
    const char16_t* end = nullptr;
    float value = 0;
    if (!os::parseFloat(text, textEnd, end, value) || end != textEnd) {
        copyTerminated(text, length, out, capacity);
        return true;
    }
    const os::String number = altitudeNumber(value, mapInFeet, units, height);
    copyTerminated(number.c_str(), number.length(), out, capacity);
    return true;
}

std::uint32_t applyNameCodes(std::int32_t objectClass, std::uint32_t typeCode, bool mapInFeet, bool fullForm,
                             const char16_t* text, std::uint32_t length, char16_t* out,
                             std::uint32_t capacity, NameCodeRun& run, const os::UnitPreferences& units,
                             bool* changed) {
    run = NameCodeRun{};
    // Signed, so that a capacity of 0 leaves no room rather than wrapping.
    const std::int64_t room = static_cast<std::int64_t>(capacity) - 1;
    std::int64_t k = 0;
    // With a changed flag nothing is written until a code shows that the
    // text needs changing at all.
    bool copying = changed == nullptr;
    auto put = [&](char16_t c) {
        if (k < room) out[k++] = c;
    };
    const bool line = objectClass == kLineObjectClass;
    for (std::uint32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c >= 32) {
            if (copying) put(c);
            continue;
        }
        if (c == 0) break;
        if (!copying) {
            copying = true;
            const std::uint32_t copied = std::min(i, capacity);
            std::copy(text, text + copied, out);
            k = copied;
        }
        if (isRunOpen(run)) run.length = static_cast<std::int32_t>(k) - run.start;
        bool stop = false;
        switch (c) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            run.kind = c;
            break;
        case 9:
        case 10:
        case 13:
            put(c);
            break;
        case 27:
            if (line && !fullForm) k = 0;
            break;
        case 28:
            if (line && !fullForm) stop = true;
            break;
        case 30:
            if (line) {
                if (fullForm)
                    put(kBlank);
                else
                    k = 0;
            }
            break;
        case 31:
            if (line) {
                if (fullForm)
                    put(kBlank);
                else
                    stop = true;
            } else if (isPeakWithHeight(objectClass, typeCode)) {
                put(kBlank);
                // In the display unit already: the number is shown as
                // stored, character by character.
                if (mapUsesDisplayUnit(mapInFeet, units)) break;
                stop = true;
                const char16_t* end = nullptr;
                float value = 0;
                if (!os::parseFloat(text + i + 1, text + length, end, value)) break;
                // Room for the longest whole number ("-2147483648").
                if (k >= static_cast<std::int64_t>(capacity) - 11) break;
                const os::String number = altitudeNumber(value, mapInFeet, units, true);
                for (std::uint32_t j = 0; j < number.length(); ++j) put(*number.charAt(j));
            } else if (objectClass == kPointObjectClass) {
                stop = true;
            }
            break;
        default:
            break;
        }
        if (stop) break;
        if (isRunOpen(run) && run.start == -1) run.start = static_cast<std::int32_t>(k);
    }
    if (changed != nullptr) {
        *changed = copying;
        return copying ? static_cast<std::uint32_t>(k) : length;
    }
    if (capacity > 0) out[k] = 0;
    return static_cast<std::uint32_t>(k);
}

std::uint32_t composeDisplayText(std::int32_t objectClass, std::uint32_t typeCode, bool mapInFeet,
                                 bool fullForm, const char16_t* text, std::uint32_t length, char16_t* out,
                                 std::uint32_t capacity, NameCodeRun& run, const os::UnitPreferences& units,
                                 bool* changed) {
    run = NameCodeRun{};
    if (changed != nullptr) *changed = true;
    if (formatElevationLabel(objectClass, typeCode, mapInFeet, text, length, out, capacity, units)) {
        std::uint32_t n = 0;
        while (n < capacity && out[n] != 0) ++n;
        return n;
    }
    return applyNameCodes(objectClass, typeCode, mapInFeet, fullForm, text, length, out, capacity, run, units,
                          changed);
}

void elevationLabelText(os::String& out, std::int32_t objectClass, std::uint32_t typeCode, bool mapInFeet,
                        const char16_t* text, std::uint32_t length, const os::UnitPreferences& units) {
    char16_t buffer[64];
    if (formatElevationLabel(objectClass, typeCode, mapInFeet, text, length, buffer, 64, units))
        out.assign(buffer);
    else
        out.assign(text, length);
}

}  // namespace map
