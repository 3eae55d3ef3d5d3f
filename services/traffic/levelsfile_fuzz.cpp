// "levels.data" fed with arbitrary bytes.  A file that loads is queried and
// edited as the jams client would, and what it saves must load again and
// save to the same size.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/files/SystemName.h"
#include "base/testing/FuzzScratch.h"
#include "services/traffic/LevelsDataSet.h"

namespace {

using services::traffic::LevelsDataSet;
using services::traffic::PathRecord;

// The error_code overload does not throw; a file that cannot be measured counts as size 0.
std::uintmax_t sizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("levelsfile_fuzz");
    const std::filesystem::path& root = scratch.root();
    const std::filesystem::path file = root / "levels.data";
    {
        // The stream lives in its own block so that the bytes are flushed and the file closed
        // before the set opens it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const os::Path folder(os::fromSystemName(root.c_str()));
    LevelsDataSet set(folder, true, false);
    // A file that is gone after loading was refused, and the run ends here. After the second load
    // the same sign traps, because that file was written by the set itself.
    if (!std::filesystem::exists(file)) return 0;

    // Queries and edits of every map on what was read.
    std::vector<PathRecord> found;
    std::vector<std::uint32_t> ids;
    // The last byte fills bits 0 to 7, the one before it bits 8 to 15 and the third from the end
    // bits 24 to 31, while bits 16 to 23 stay 0: an input ending in 03 02 01 gives 0x03000201.
    // Inputs under 4 bytes use 0x100.
    const std::uint32_t key = size >= 4 ? std::uint32_t{data[size - 1]} | std::uint32_t{data[size - 2]} << 8 |
                                              std::uint32_t{data[size - 3]} << 24
                                        : 0x100u;
    // At most 8 maps are worked on, which bounds the time one input can take whatever count it
    // claims.
    for (std::uint32_t map = 0; map < set.mapCount() && map < 8; ++map) {
        for (std::uint32_t node = 0; node < 4; ++node) {
            set.pathsAt(map, key, node, 0, found);
            for (const PathRecord& r : found) set.elementIds(map, r.ownIndex(), ids);
        }
        PathRecord change;
        change.operation = 1;
        change.present[0] = 1;
        change.node[0] = 1;
        change.node[1] = 2;
        change.valueKey = key;
        change.value[0] = 5;
        set.applyRecord(map, change, {1, 2});
        // The same record goes in again with only its operation changed, so the second call meets
        // whatever the first one left.
        change.operation = 2;
        set.applyRecord(map, change, {1, 2});
        std::uint8_t byte = 0;
        set.coarseValue(map, key, byte);
        set.byteValue(map, key, byte);
    }
    set.rebuildIndexes();
    set.save();
    // Measured before the second set saves over the same file. Only the sizes are compared, so a
    // different order of equal content does not trap.
    const std::uintmax_t first = sizeOf(file);
    LevelsDataSet again(folder, true, false);
    if (!std::filesystem::exists(file)) __builtin_trap();
    again.save();
    if (sizeOf(file) != first) __builtin_trap();
    return 0;
}
