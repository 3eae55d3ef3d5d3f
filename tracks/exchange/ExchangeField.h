#pragma once
#include <cstdint>
namespace os {
class DataWriter;
class String;
}  // namespace os
namespace tracks {
// Comma-separated fields of the waypoint exchange files, in the interface language's code page.
struct ExchangeField {
    // The position just after the next comma at or after position, or end
    // when the rest holds none.
    static const char* next(const char* position, const char* end);
    // Decodes the field [start, end - 1): end is the position after the
    // field's comma, so a last field that has no comma behind it loses its
    // last byte (the files end their lines in CR LF, which absorbs it).
    // Trailing tabs, line feeds, carriage returns and spaces are dropped.  A
    // byte 0xD1 reads back as ',' when the field holds fewer than two other
    // bytes of 0x80 or more; otherwise it is taken for a letter.
    static void read(const char* start, const char* end, os::String& text);
    // Decimal digits without leading zeros.
    static void writeUnsigned(os::DataWriter& writer, std::uint32_t value);
    // At most maxLength bytes of the text in the code page; line feeds and
    // carriage returns become spaces and commas the byte 0xD1.
    static void writeText(os::DataWriter& writer, const os::String& text, std::uint32_t maxLength);
    // value with decimals digits after the point (at most 5; a negative count
    // writes none, though the point is still written).  The integer part is
    // held to 0..4294967295, NaN giving 0.
    static void writeFloat(os::DataWriter& writer, float value, std::int32_t decimals);
    static void writeDouble(os::DataWriter& writer, double value, std::int32_t decimals);
};
}  // namespace tracks
