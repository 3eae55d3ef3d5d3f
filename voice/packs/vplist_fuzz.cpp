// The voice pack list reader over any bytes, in both sound formats: a bad
// line must end in the list's format error, and every line kept must have
// a name the folders can take.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "voice/packs/VoicePackList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const bool wavMode : {false, true}) {
        os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
        std::vector<voice::VoicePackListEntry> entries;
        try {
            voice::VoicePackList::read(stream, wavMode, entries);
        } catch (const voice::RVPLFormatException& e) {
            if (e.value() < 1) __builtin_trap();
            continue;
        }
        for (const voice::VoicePackListEntry& entry : entries) {
            if (entry.identityText.isEmpty() || entry.identityText.length() > 256) __builtin_trap();
            if (entry.identityText.findAnyOf(os::String(u":/\\|#?")) >= 0) __builtin_trap();
            if (entry.url.isEmpty()) __builtin_trap();
        }
    }
    return 0;
}
