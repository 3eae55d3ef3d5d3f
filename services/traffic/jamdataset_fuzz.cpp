// "jams.data" ("SJDS") fed with arbitrary bytes.  Reading the bytes and
// loading them from the file must agree and write the same bytes again; a
// refused file is deleted; a set that was read saves into a file that loads
// back to the same content (the level entries may come in another order).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "base/files/SystemName.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "services/traffic/JamDataSet.h"

namespace {

using services::traffic::JamDataSet;
using services::traffic::JamFileReader;
using Bytes = std::vector<std::uint8_t>;

Bytes written(JamDataSet& set) {
    os::CBufferOutputStream out(256);
    set.write(out);
    return Bytes(out.bytes().begin(), out.bytes().end());
}

// A written file with each layer's entries in element order.
struct Canonical {
    Bytes head;
    std::map<std::uint32_t, std::pair<Bytes, std::map<std::uint32_t, std::uint8_t>>> layers;
    bool operator==(const Canonical&) const = default;
};

Canonical canonical(const Bytes& file) {
    JamFileReader in(file.data(), file.size());
    Canonical c;
    const std::size_t headers = 4 + 1 + 8 + 1 + 4;
    Bytes skip(headers);
    in.bytes(skip.data(), skip.size());
    const std::uint32_t h = in.u32();
    c.head.resize(headers + std::size_t{h} * 29);
    in.bytes(c.head.data() + headers, c.head.size() - headers);
    const std::uint32_t n = in.u32();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t key = in.u32();
        auto& [body, levels] = c.layers[key];
        body.resize(25 + 4 + 5);
        in.bytes(body.data(), body.size());
        const std::uint32_t e = in.u32();
        for (std::uint32_t j = 0; j < e; ++j) {
            const std::uint32_t element = in.u32();
            levels[element] = in.u8();
        }
    }
    if (in.remaining() != 0) __builtin_trap();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("jamdataset_fuzz");
    const std::filesystem::path& root = scratch.root();
    const std::filesystem::path file = root / "jams.data";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const os::Path folder(os::fromSystemName(root.c_str()));

    JamDataSet parsed(os::Path(), false, false);
    bool readable = true;
    try {
        parsed.read(data, size);
    } catch (const os::IOException&) {
        readable = false;
    }
    JamDataSet loaded(folder, true, false);
    if (std::filesystem::exists(file) != readable) __builtin_trap();
    if (!readable) {
        if (loaded.headerCount() != 0 || loaded.layerCount() != 0) __builtin_trap();
        return 0;
    }
    const Bytes image = written(loaded);
    if (written(parsed) != image) __builtin_trap();

    loaded.save();
    JamDataSet again(folder, true, false);
    if (!std::filesystem::exists(file) || !(canonical(written(again)) == canonical(image))) __builtin_trap();
    return 0;
}
