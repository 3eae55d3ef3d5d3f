// The texts of talk packet bodies: UTF-8 bytes behind a one-byte or a
// two-byte length.
#pragma once

#include "base/text/String.h"

namespace os {
class DataReader;
class DataWriter;
}  // namespace os

namespace services {

class TalkString {
public:
    // One byte with the length, then the UTF-8 bytes; a text of more than
    // 255 bytes is cut to its first 255.
    static void write8(os::DataWriter& writer, const os::String& text);
    // An unsigned 16-bit length, then the bytes; cut to 65535 bytes.
    static void write16(os::DataWriter& writer, const os::String& text);
    // The length is read unsigned, so that every length write16 gives reads
    // back.  Fewer bytes than the length throw PacketParsingException; bytes
    // that are not UTF-8 give the empty text.
    static os::String read16(os::DataReader& reader);
};

}  // namespace services
