// A buffer of received jam records made of arbitrary bytes: the walk hands
// on only records that lie whole inside the buffer, stops at the key 255,
// and refuses a record that runs past the end before handing on any of it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/system/Exception.h"
#include "services/traffic/TrafficJamsService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> buffer(data, data + size);
    std::size_t expected = 0;
    bool inside = true;
    try {
        services::traffic::walkJamRecords(buffer, [&](std::uint8_t key, const std::uint8_t* payload,
                                                      std::uint32_t length) {
            // Each record starts where the last one ended.
            if (key == 255 || payload != buffer.data() + expected + 4) __builtin_trap();
            expected += 4 + length;
            if (expected > size) inside = false;
        });
    } catch (const os::IOException&) {
        // Only a record that does not fit may stop the walk.
        if (expected + 4 <= size) {
            const std::size_t length = std::size_t{data[expected + 1]} |
                                       std::size_t{data[expected + 2]} << 8 |
                                       std::size_t{data[expected + 3]} << 16;
            if (expected + 4 + length <= size) __builtin_trap();
        }
    }
    if (!inside) __builtin_trap();
    return 0;
}
