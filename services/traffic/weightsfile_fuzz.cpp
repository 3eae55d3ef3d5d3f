// "wts.data" fed with arbitrary bytes, beside the store of map 0.  A file
// that loads opens the stores it lists and saves back as its presence
// bytes; one that does not is deleted with every map file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/files/SystemName.h"
#include "base/testing/FuzzScratch.h"
#include "services/traffic/JamValueFile.h"
#include "services/traffic/WeightsDataSet.h"

namespace {

using services::traffic::JamValueFile;
using services::traffic::WeightsDataSet;

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One directory serves every input of the process, so files of an earlier input can still be
    // there; the store is therefore cleared and "wts.data" truncated on each call.
    static const os::testing::FuzzScratch scratch("weightsfile_fuzz");
    const std::filesystem::path& root = scratch.root();
    const os::Path folder(os::fromSystemName(root.c_str()));
    {
        // The inner block closes this store before the set below opens the same files.
        JamValueFile store(WeightsDataSet::mapBase(folder, 0));
        store.clearValues();
        store.addKey(1, store.appendValues({4, 5}));
        store.commit();
    }
    const std::filesystem::path file = root / "wts.data";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    WeightsDataSet set(folder, true, false);
    // The constructor does the loading, so a vanished file is the sign of a refused one; store 0
    // must have gone with it.
    if (!std::filesystem::exists(file)) {
        if (std::filesystem::exists(root / "map_0") || set.mapCount() != 0) __builtin_trap();
        return 0;
    }
    if (size < 9 || std::memcmp(data, "SWFS\0", 5) != 0) __builtin_trap();
    // Little-endian: bytes 2, 1, 0, 0 give 258. The top byte is widened to unsigned first, since
    // 128 << 24 does not fit an int.
    const std::uint32_t count = data[5] | data[6] << 8 | data[7] << 16 | std::uint32_t{data[8]} << 24;
    // Bytes after the presence bytes are allowed, and the save drops them.
    if (set.mapCount() != count || size < 9 + std::size_t{count}) __builtin_trap();
    std::string expected(reinterpret_cast<const char*>(data), 9);
    for (std::uint32_t i = 0; i < count; ++i) {
        // A presence byte other than 1 counts as absent: 1, 2, 0 loads as one store and saves back
        // as 1, 0, 0.
        const bool listed = data[9 + i] == 1;
        if ((set.store(i) != nullptr) != listed) __builtin_trap();
        expected.push_back(listed ? 1 : 0);
    }
    if (count > 0 && set.store(0) != nullptr) {
        std::vector<std::uint32_t> values;
        set.store(0)->getValues(1, values);
        if (values != std::vector<std::uint32_t>{4, 5}) __builtin_trap();
    }
    set.save();
    if (readAll(file) != expected) __builtin_trap();
    return 0;
}
