// Paths and wildcard patterns from outside (archive entries, folder names
// from URLs, user input).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/files/Path.h"
#include "base/text/String.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t units = size / 2;
    // The spare unit keeps the buffer non-empty for inputs under two bytes.
    std::vector<char16_t> units16(units + 1);
    if (units) std::memcpy(units16.data(), data, units * 2);
    const char16_t* text = units16.data();
    // 7 bytes give 3 units, 1 for the pattern and 2 for the name; the odd byte is dropped.
    const std::size_t half = units / 2;
    os::String pattern(text, static_cast<std::uint32_t>(half));
    os::String name(text + half, static_cast<std::uint32_t>(units - half));
    // No bits, each bit alone, then all four together (30 = 2 + 4 + 8 + 16); results are ignored,
    // so only a crash or sanitizer report fails.
    for (int flags : {0, 2, 4, 8, 16, 30}) os::Path::wildcardMatch(pattern, name, flags);
    os::Path::normalize(pattern);
    os::Path::normalize(name);
    return 0;
}
