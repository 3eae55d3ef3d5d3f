// The strict text forms every setting kind shares, for the texts it gets
// from other devices and from the tags of its stored items.
#pragma once

#include <cstdint>

#include "base/collections/ByteBuffer.h"

namespace os {

class String;

// Room for at least more units behind the text, growing the buffer in
// steps: a string grows to exactly what an append needs, so a list of many
// items appended one by one would otherwise copy its text once per item.
void makeRoom(String& text, std::uint32_t more);

// Decimal digits only, at least one, nothing before or after them, and a
// value that fits: "12abc", " 4" or "5 6" are not numbers here.
bool parseSettingUInt32(const String& text, std::uint32_t& value);
bool parseSettingUInt64(const String& text, std::uint64_t& value);
// An optional minus, then as above, in the int32 range.
bool parseSettingInt32(const String& text, std::int32_t& value);

// Base64 with the standard alphabet and "=" padding; an empty block is the
// empty text.  Decoding stops at the first character outside the alphabet.
String base64Text(const ByteBuffer& bytes);
ByteBuffer bytesOfBase64(const String& text);

}  // namespace os
