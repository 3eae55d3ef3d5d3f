// "UsageStats.bin" fed with arbitrary bytes.  The store's load must take
// exactly what the framing and the reading rule give, never delete a file
// it should not know, and what it saves must load back the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/files/SystemName.h"
#include "base/streams/CrcFile.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/FuzzScratch.h"
#include "services/friends/avatars/AvatarStore.h"

namespace {

// The table the bytes stand for: a tagged frame whose CRC matches, then the
// reading rule on its payload.
services::AvatarUsageTable expected(const std::uint8_t* data, std::size_t size) {
    services::AvatarUsageTable table;
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    std::uint32_t header = 0, trailer = 0;
    if (!os::CrcFileSource::verify(stream, true, header, trailer) || header == 0) return table;
    services::readAvatarUsage(data + header, size - header - trailer, table);
    return table;
}

services::AvatarStoreParts partsIn(const std::filesystem::path& root) {
    services::AvatarStoreParts parts;
    parts.folder = os::Path(os::fromSystemName(root.c_str()));
    parts.baseWidth = [] { return 48; };
    parts.clock = [] { return os::DateTime::fromUnixTime(1800000000u); };
    parts.redrawMap = [] {};
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("usagestats_fuzz");
    const std::filesystem::path& root = scratch.root();
    {
        std::ofstream out(root / "UsageStats.bin", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // A file whose name is no avatar's survives every cleanup.
    std::ofstream(root / "keep.png") << "k";

    services::AvatarUsageTable loaded;
    {
        services::AvatarStore store(partsIn(root));
        loaded = store.usage();
        // No avatar file lies in the folder, so cleanup drops no entry.
        if (loaded != expected(data, size)) __builtin_trap();
    }
    if (!std::filesystem::exists(root / "keep.png")) __builtin_trap();
    {
        services::AvatarStore again(partsIn(root));
        if (again.usage() != loaded) __builtin_trap();
    }
    return 0;
}
