// A map's value store read from arbitrary files.  The input is split into
// the value file, the record file and the key table pair: three 16-bit
// little-endian lengths, then the first three parts, the rest being the
// table's data file.  Whatever opens is looked up; then the store is filled
// afresh, and what it commits must read back exactly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/files/SystemName.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "services/traffic/JamValueFile.h"

namespace {

using services::traffic::JamRecord;
using services::traffic::JamRecordSource;
using services::traffic::JamValueFile;

void writePart(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

class Numbered : public JamRecordSource {
public:
    void fillRecord(std::uint32_t id, JamRecord& record) override {
        for (int i = 0; i < 4; ++i) record.bytes[i] = static_cast<std::uint8_t>(id >> (8 * i));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("jamvaluefile_fuzz");
    const std::filesystem::path& root = scratch.root();
    if (size < 6) return 0;
    std::size_t lengths[3];
    for (int i = 0; i < 3; ++i) lengths[i] = data[2 * i] | data[2 * i + 1] << 8;
    const std::uint8_t* at = data + 6;
    std::size_t left = size - 6;
    const char* names[] = {"map_0", "map_0.wit", "map_0.scht", "map_0.schd"};
    for (int i = 0; i < 4; ++i) {
        const std::size_t n = i < 3 ? std::min(lengths[i], left) : left;
        writePart(root / names[i], at, n);
        at += n;
        left -= n;
    }

    const os::Path folder(os::fromSystemName(root.c_str()));
    JamValueFile store(folder.join(u"map_0"));
    std::vector<std::uint32_t> values;
    try {
        for (std::uint32_t key = 0; key < 16; ++key) store.getValues(key, values);
        JamRecord record;
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(store.recordCount(), 64); ++i) {
            store.getRecord(i, record);
        }
    } catch (const os::IOException&) {
        // Files shorter than their keys and counts say: a read error.
    }

    Numbered source;
    store.clearValues();
    const std::vector<std::uint32_t> group{static_cast<std::uint32_t>(size & 0x7FFFFFFFu), 1, 0x7FFFFFFF};
    for (std::uint32_t key = 0; key < 8; ++key) store.addKey(key * 3, store.appendValues({key}));
    store.addKey(100, store.appendValues(group));
    store.updateRecords({7, 8}, {}, source);
    store.setTag(static_cast<std::uint8_t>(size));
    store.commit();

    JamValueFile reopened(folder.join(u"map_0"));
    if (reopened.tag() != static_cast<std::uint8_t>(size)) __builtin_trap();
    for (std::uint32_t key = 0; key < 8; ++key) {
        if (reopened.getValues(key * 3, values) != 1 || values[0] != key) __builtin_trap();
    }
    if (reopened.getValues(100, values) != 3 || values != group) __builtin_trap();
    if (reopened.getValues(1, values) != 0) __builtin_trap();
    JamRecord last;
    const std::uint32_t count = reopened.recordCount();
    if (count < 2 || !reopened.getRecord(count - 1, last) || last.id() != 8) __builtin_trap();
    return 0;
}
