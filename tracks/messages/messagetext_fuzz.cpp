// Message texts fed with arbitrary UTF-16LE units: every location convention
// is tried, every tag value read with both terminator sets, a position that
// was read must survive our own tag, and phone numbers must compare both ways
// alike.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/system/Geo.h"
#include "base/text/String.h"
#include "tracks/messages/MessageLocation.h"
#include "tracks/messages/MessageRecord.h"

namespace {

int signOf(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const os::String text(units.data(), static_cast<std::uint32_t>(units.size()));

    tracks::MessageRecord message(3);
    if (tracks::MessageLocation::parse(text, message)) {
        const os::String sent =
            tracks::MessageLocation::format(message.text, message.hasLocation != 0, message.location);
        tracks::MessageRecord back;
        if (!tracks::MessageLocation::parse(sent, back)) __builtin_trap();
        if (message.hasLocation != 0) {
            if (back.hasLocation != 1) __builtin_trap();
            // Five decimals and a float on the way: well within 3e-5 degrees.
            const double dx =
                os::geo::unitsToDegrees(message.location.x) - os::geo::unitsToDegrees(back.location.x);
            const double dy =
                os::geo::unitsToDegrees(message.location.y) - os::geo::unitsToDegrees(back.location.y);
            if (dx > 3e-5 || dx < -3e-5 || dy > 3e-5 || dy < -3e-5) __builtin_trap();
        }
    }

    for (std::uint32_t i = 0; i < text.length(); ++i) {
        if (*text.charAt(i) != u'<') continue;
        os::String value;
        for (const char16_t* terminators :
             {tracks::MessageLocation::kOwnTerminators, tracks::MessageLocation::kForeignTerminators}) {
            const std::uint32_t after = tracks::MessageLocation::tagValue(text, i, terminators, value);
            if (after > text.length() || value.length() > text.length() - i) __builtin_trap();
        }
    }

    const std::uint32_t half = text.length() / 2;
    const os::String a = text.substr(0, half);
    const os::String b = text.substr(half);
    if (signOf(tracks::comparePhoneNumbers(a, b)) != -signOf(tracks::comparePhoneNumbers(b, a)))
        __builtin_trap();
    if (tracks::comparePhoneNumbers(a, a) != 0) __builtin_trap();
    (void)tracks::joinMessageTexts(a, b);
    return 0;
}
