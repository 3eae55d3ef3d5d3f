// The "index.ind" reader over any bytes: a head that does not fit is
// invalid, and every name the list yields is a plain "*.ysc" file name that
// ends the server path it came from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "warnings/database/SpeedcamFileIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    warnings::SpeedcamIndexHeader header;
    std::vector<warnings::ListedSpeedcamFile> files;
    const bool parsed = warnings::SpeedcamFileIndex::parse(data, size, header, files);
    if (parsed && !header.valid) __builtin_trap();
    if (!parsed && !files.empty()) __builtin_trap();
    for (const warnings::ListedSpeedcamFile& file : files) {
        if (file.name.isEmpty()) continue;
        if (!warnings::SpeedcamFileIndex::isSafeFileName(file.name)) __builtin_trap();
        if (!file.path.endsWith(file.name)) __builtin_trap();
        for (std::uint32_t i = 0; i < file.name.length(); ++i) {
            const char16_t c = *file.name.charAt(i);
            if (c == u'/' || c == u'\\' || c < 0x20) __builtin_trap();
        }
    }
    return 0;
}
