// Table headers come from map and index files from outside: whatever the
// bytes, reading and skipping a header must end in an answer or a stream
// error, never a crash or a read outside the data.  The first byte picks the
// index version (tagged or not); the header is read at a few positions.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/atlas/PackedTableHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFFFFFFFu) return 0;
    const std::uint32_t version = (data[0] & 1) ? 78 : 70;
    os::CMemoryInputStream stream(data + 1, static_cast<std::uint32_t>(size - 1));
    map::PackedTableHeader header(stream, version);
    for (std::uint64_t position : {0u, 1u, 3u, 0u, 7u}) {
        if (position > size - 1) continue;
        try {
            if (header.read(position)) {
                // What a read accepted lies inside the data.
                if (position + (header.headerBits() + 7) / 8 > size - 1) __builtin_trap();
                // At most C and D thrice at 32 bits, and F, G, H, J and L at 31.
                if (header.indexWidth() > 32 || header.recordBits() > 3 * 64 + 5 * 31) __builtin_trap();
            }
            header.skip(position);
        } catch (const os::Exception&) {
        }
    }
    return 0;
}
