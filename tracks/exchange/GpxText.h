// The pieces of GPX text that the track and waypoint halves share: number
// and fix-mode texts both ways, and UTF-8 output of program text.
#pragma once

#include <cstdint>
#include <string>

namespace os {
class String;
struct DateTime;
}  // namespace os

namespace tracks {

// The whole text is a number (optional sign, digits, optional fraction);
// anything else, the empty text included, is no value.
bool parseGpxDouble(const os::String& text, double& value);
bool parseGpxFloat(const os::String& text, float& value);
bool parseGpxUInt(const os::String& text, std::uint32_t& value);

// "3d" 3, "2d" 2, "dgps" 5, "pps" 6, "invalid" and "none" 0, in any case;
// false for other texts.
bool parseGpxFixMode(const os::String& text, std::int32_t& mode);
// "none", "2d", "3d" or "dgps"; null for modes no text stands for.
const char* gpxFixModeText(std::int32_t mode);

// printf's "%.<decimals>f" in the C locale.
void appendGpxFixed(std::string& out, double value, int decimals);
// UTF-8 of the text: a surrogate pair is one four-byte sequence; a lone
// surrogate and the units XML 1.0 cannot hold become U+FFFD.
void appendGpxUtf8(std::string& out, const os::String& text);
// The same after the five markup characters are escaped.
void appendGpxEscaped(std::string& out, const os::String& text);

// The XML declaration and the gpx start tag on one line, then the metadata
// line with the time.
std::string gpxHeaderText(const os::DateTime& time);

}  // namespace tracks
