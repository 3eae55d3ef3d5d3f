#include "base/testing/TempDeviceRoot.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/FileSystem.h"

namespace os::testing {

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    // Folders a test made read-only must be writable again to be emptied.
    chmod(path, 0700);
    return ::remove(path);
}

}  // namespace

TempDeviceRoot::TempDeviceRoot() {
    char pattern[] = "/tmp/orvalis-root-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    host_ = pattern;
    platform::setDeviceRoot(host_.c_str());
    platform::setMountedVolumeList("");
}

TempDeviceRoot::~TempDeviceRoot() {
    platform::setDeviceRoot(nullptr);
    platform::setMountedVolumeList(nullptr);
    nftw(host_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDeviceRoot::hostOf(const std::string& relative) const { return host_ + "/" + relative; }

void TempDeviceRoot::makeFolder(const std::string& relative) const {
    if (mkdir(hostOf(relative).c_str(), 0777) != 0) throw std::runtime_error("mkdir " + relative);
}

void TempDeviceRoot::writeFile(const std::string& relative, const std::string& bytes) const {
    std::FILE* f = std::fopen(hostOf(relative).c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + relative);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string TempDeviceRoot::readFile(const std::string& relative) const {
    std::FILE* f = std::fopen(hostOf(relative).c_str(), "rb");
    if (!f) return "<missing>";
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

bool TempDeviceRoot::existsOnHost(const std::string& relative) const {
    struct stat st;
    return lstat(hostOf(relative).c_str(), &st) == 0;
}

}  // namespace os::testing
