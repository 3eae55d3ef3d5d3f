// The data of a hand-over record comes from another process: whatever the
// bytes, the readers refuse them or take exactly what a sender wrote, never
// reading past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/collections/ByteBuffer.h"
#include "base/text/String.h"
#include "program/root/Navigator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    os::ByteBuffer bytes;
    if (size > 0 && bytes.assign(static_cast<std::uint32_t>(size), data) == nullptr) return 0;

    os::String path;
    if (program::Navigator::readHandedPath(bytes, path)) {
        // A path is the text before its terminator, which ends the data.
        const std::size_t units = size / 2 - 1;
        if (size % 2 != 0 || path.length() != units || units == 0) std::abort();
        if (std::memcmp(path.c_str(), data, units * 2) != 0) std::abort();
        for (std::size_t i = 0; i < units; ++i)
            if (path.c_str()[i] == u'\0') std::abort();
        if (data[size - 1] != 0 || data[size - 2] != 0) std::abort();
    }

    std::uint16_t language = 0;
    if (program::Navigator::readHandedLanguage(bytes, language)) {
        if (size != 2 || std::memcmp(&language, data, 2) != 0) std::abort();
    }
    return 0;
}
