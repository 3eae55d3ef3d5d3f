// A session file ("ASDS") made of arbitrary bytes.  Only a whole file of the
// right magic and version loads; anything else is deleted and leaves an
// empty session.  What loads is saved again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/files/SystemName.h"
#include "base/testing/FuzzScratch.h"
#include "services/traffic/SessionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("sessioninfo_fuzz");
    const std::filesystem::path file = scratch.root() / "jam.session";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const os::Path path =
        os::Path(os::fromSystemName(scratch.root().c_str())).join(os::String(u"jam.session"));
    const auto clock = [] { return std::uint32_t{1700000000}; };

    services::traffic::SessionInfo info(path, true, clock);
    const bool sound = size >= 17 && std::memcmp(data, "ASDS", 4) == 0 && data[4] == 4;
    if (info.load() != sound) __builtin_trap();
    if (!sound) {
        if (std::filesystem::exists(file) || info.sessionId() != 0 || info.mapStamp() != 0 ||
            info.isStarted())
            __builtin_trap();
        return 0;
    }
    std::uint32_t id;
    std::memcpy(&id, data + 5, 4);
    if (info.sessionId() != id) __builtin_trap();

    info.save();
    services::traffic::SessionInfo again(path, false, clock);
    if (!again.load() || again.sessionId() != info.sessionId() || again.mapStamp() != info.mapStamp() ||
        again.isStarted() != info.isStarted())
        __builtin_trap();
    return 0;
}
