// A table pair from arbitrary bytes: the first byte picks the kind of entry,
// the next two the length of the table file, the rest is the data file.
// Opening, looking up, walking and merging the pair into a new one must
// never crash or read past the files; a merge that succeeds gives a pair
// that opens and holds what it says.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "base/files/SystemName.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "services/traffic/HashTableStore.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using services::traffic::HashTableStore;
    static const os::testing::FuzzScratch scratch("hashtable_fuzz");
    if (size < 3) return 0;
    const auto kind = static_cast<HashTableStore::Entries>(data[0] % 3);
    const std::size_t tableSize = std::min<std::size_t>(size - 3, data[1] | std::size_t{data[2]} << 8);
    const std::uint8_t* table = data + 3;
    const std::uint8_t* rest = table + tableSize;
    const std::filesystem::path root = scratch.root();
    writeFile(root / "ft", table, tableSize);
    writeFile(root / "fd", rest, size - 3 - tableSize);
    const os::Path folder(os::fromSystemName(root.c_str()));

    HashTableStore store(folder, kind);
    if (!store.open(folder.join(os::String(u"f")))) return 0;
    if (store.bucketCount() == 0) __builtin_trap();

    bool any = false;
    std::uint64_t firstKey = 0;
    const bool whole = store.forEachEntry([&](std::uint64_t key, std::uint32_t) {
        if (!any) firstKey = key;
        any = true;
    });
    std::uint32_t value = 0;
    store.lookup(firstKey, value);
    store.lookup(0, value);

    store.add(firstKey, 1);
    store.add(0x12345678u, 2);
    store.remove(firstKey + 1);
    std::uint32_t total = 0;
    try {
        total = store.saveTo(folder.join(os::String(u"g")));
    } catch (const os::IOException&) {
        return 0;
    }
    // A merge that got through read every bucket whole.
    if (!whole) __builtin_trap();
    if (!store.open(folder.join(os::String(u"g"))) || store.entryCount() != total) __builtin_trap();
    std::uint32_t again = 0;
    if (!store.forEachEntry([&](std::uint64_t, std::uint32_t) { ++again; }) || again != total)
        __builtin_trap();
    if (!store.lookup(0x12345678u, value) || value != 2) __builtin_trap();
    return 0;
}
