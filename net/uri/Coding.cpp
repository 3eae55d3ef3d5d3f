#include "net/uri/Coding.h"

#include "base/streams/MemoryStreams.h"
#include "base/system/Checksums.h"
#include "base/system/Exception.h"

namespace net {

std::uint32_t Base64::decode(const char16_t* characters, std::uint32_t count, void* buffer,
                             std::uint32_t size) {
    os::Base64TextSource source(characters, count);
    os::CMemoryOutputStream output(buffer, size);
    try {
        return os::base64Decode(os::Base64Codec::standard(), source, output);
    } catch (const os::IOException&) {
        // A full buffer: the caller cannot tell a cut value from a whole one.
        return 0;
    }
}

}  // namespace net
