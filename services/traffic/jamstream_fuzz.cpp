// The jam bit stream of the data packets, decoded into a data set.  The
// first byte gives the set's layer count (its low 4 bits), the rest is the
// stream.  Whatever the bits, decoding ends, and every level it leaves is a
// level code of 6 bits and under.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamPacketHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using services::traffic::JamDataSet;
    using services::traffic::JamMapDescription;
    JamDataSet set(os::Path(), false, false);
    std::vector<std::optional<JamMapDescription>> maps(data[0] & 15u);
    for (auto& m : maps) {
        m.emplace();
        m->flag = 1;
    }
    set.rebuildHeaders(maps);
    services::traffic::JamPacketHandler::parseJamBits(data + 1, size - 1, set, nullptr);
    if (set.layerCount() > set.headerCount()) __builtin_trap();
    for (std::uint32_t i = 0; i < set.headerCount(); ++i) {
        services::traffic::JamLayer* layer = set.layerAt(i);
        if (layer == nullptr) continue;
        if (layer->levelCount() > 63 || layer->idWidth() > 31) __builtin_trap();
        layer->forEachLevel([](std::uint32_t, std::uint8_t level, std::int32_t levelClass) {
            if (level > 127 || levelClass < 0 || levelClass > 4) __builtin_trap();
        });
    }
    return 0;
}
