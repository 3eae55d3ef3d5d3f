#include "platform/MemoryStatus.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Reads "Key:   123 kB" from a /proc file; 0 when missing.
std::uint64_t readKilobytes(const char* path, const char* key) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char line[256];
    std::uint64_t value = 0;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + keyLength + 1, "%llu", &kb) == 1) value = kb * 1024ull;
            break;
        }
    }
    std::fclose(f);
    return value;
}

// 47 bits of user address space on x86-64 and AArch64 with 4-level tables.
constexpr std::uint64_t kUserAddressSpace = 1ull << 47;

}  // namespace

MemoryStatus queryMemoryStatus() {
    MemoryStatus status;
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        status.totalPhysical = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
        status.availablePhysical = static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
    }
    if (const std::uint64_t available = readKilobytes("/proc/meminfo", "MemAvailable"))
        status.availablePhysical = available;

    status.totalVirtual = kUserAddressSpace;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < kUserAddressSpace)
        status.totalVirtual = limit.rlim_cur;
    const std::uint64_t mapped = readKilobytes("/proc/self/status", "VmSize");
    status.availableVirtual = mapped < status.totalVirtual ? status.totalVirtual - mapped : 0;
    return status;
}

}  // namespace platform
