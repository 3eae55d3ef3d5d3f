#include "skin/testing/DefaultPackage.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <tuple>

#include "platform/FileSystem.h"
#include "skin/package/SkinResources.h"
#include "skin/testing/SkinPackageBuilder.h"

namespace skin::testing {

namespace {

struct KeptIndex {
    std::filesystem::file_time_type packageTime;
    std::string cache;
};

struct KeptPackage {
    std::string bytes;
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, KeptIndex> indexes;
};

// By host path; tests of one process install one or two packages.
std::map<std::string, KeptPackage>& keptPackages() {
    static std::map<std::string, KeptPackage> kept;
    return kept;
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> keyOf(const graphics::ScreenTriple& screen) {
    return {screen.width, screen.height, screen.depth};
}

std::string readHostFile(const std::string& path) {
    // In one piece: read a character at a time, the 5 MB package cost every
    // test a second and a half under the sanitizers.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::u16string cacheDevicePath(const graphics::ScreenTriple& screen) {
    const os::String name = SkinResources::cacheFileName(os::String(kDefaultPackageDevicePath), screen);
    return std::u16string(u"\\Program\\") + name.c_str();
}

std::string hostPathOf(const std::u16string& devicePath) {
    // The device paths here are ASCII.
    const std::string narrow(devicePath.begin(), devicePath.end());
    std::string host;
    return platform::toHostPath(narrow.c_str(), host) ? host : std::string();
}

}  // namespace

bool writeDefaultPackage(const std::string& hostPackage, const graphics::ScreenTriple& screen) {
    KeptPackage& kept = keptPackages()[hostPackage];
    if (kept.bytes.empty()) kept.bytes = readHostFile(hostPackage);
    if (kept.bytes.empty()) return false;
    // Through the program's own writer, so that no package an earlier test
    // wrote under the same name is still in the file block cache.
    writeDeviceFile(kDefaultPackageDevicePath, kept.bytes);
    const auto index = kept.indexes.find(keyOf(screen));
    if (index == kept.indexes.end()) return true;
    std::error_code failed;
    std::filesystem::last_write_time(hostPathOf(kDefaultPackageDevicePath), index->second.packageTime,
                                     failed);
    // Without the package's time the cache is refused and the load indexes
    // the package itself: slower, not wrong.
    if (!failed) writeDeviceFile(cacheDevicePath(screen).c_str(), index->second.cache);
    return true;
}

void keepDefaultPackageIndex(const std::string& hostPackage, const graphics::ScreenTriple& screen) {
    KeptPackage& kept = keptPackages()[hostPackage];
    if (kept.indexes.count(keyOf(screen)) != 0) return;
    std::error_code failed;
    const auto packageTime = std::filesystem::last_write_time(hostPathOf(kDefaultPackageDevicePath), failed);
    if (failed) return;
    std::string cache = readHostFile(hostPathOf(cacheDevicePath(screen)));
    if (cache.empty()) return;
    kept.indexes[keyOf(screen)] = {packageTime, std::move(cache)};
}

}  // namespace skin::testing
