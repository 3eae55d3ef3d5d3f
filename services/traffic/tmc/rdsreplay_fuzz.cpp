// The RDS group replay file from arbitrary bytes.  A text that is accepted
// must hold groups, and the groups written back as a replay file must read
// back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "services/traffic/tmc/RdsGroupReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using services::traffic::RdsGroup;
    std::vector<RdsGroup> groups;
    try {
        groups = services::traffic::parseRdsReplay(reinterpret_cast<const char*>(data), size, u"fuzz");
    } catch (const os::FormatException&) {
        return 0;
    }
    if (groups.empty() || groups.size() > size / 7 + 1) __builtin_trap();
    std::string again;
    char line[32];
    for (const RdsGroup& g : groups) {
        std::snprintf(line, sizeof line, "%x %X %04x %4X\n", g.a, g.b, g.c, g.d);
        again += line;
    }
    if (services::traffic::parseRdsReplay(again.data(), again.size(), u"fuzz") != groups) __builtin_trap();
    return 0;
}
