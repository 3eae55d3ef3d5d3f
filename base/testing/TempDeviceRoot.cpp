/*
 * Points the platform layer's device root at a temporary folder and offers helpers that work on
 * the host's files directly. The folder is a member, so it exists before the constructor body runs
 * and is deleted only after the destructor body has reset the root.
 */
#include "base/testing/TempDeviceRoot.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/FileSystem.h"

namespace os::testing {

TempDeviceRoot::TempDeviceRoot() {
    platform::setDeviceRoot(folder_.path().c_str());
    platform::setMountedVolumeList("");
}

TempDeviceRoot::~TempDeviceRoot() {
    platform::setDeviceRoot(nullptr);
    platform::setMountedVolumeList(nullptr);
}

std::string TempDeviceRoot::hostOf(const std::string& relative) const { return folder_.hostOf(relative); }

void TempDeviceRoot::makeFolder(const std::string& relative) const {
    // Also throws when the folder already exists or its parent is missing; makeFolders accepts
    // both.
    if (mkdir(hostOf(relative).c_str(), 0777) != 0) throw std::runtime_error("mkdir " + relative);
}

void TempDeviceRoot::makeFolders(const std::string& relative) const {
    std::filesystem::create_directories(hostOf(relative));
}

void TempDeviceRoot::putFile(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(hostOf(relative)).parent_path());
    writeFile(relative, bytes);
}

void TempDeviceRoot::writeFile(const std::string& relative, const std::string& bytes) const {
    // Replaces any earlier content; the parent folder must exist, which putFile sees to first.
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
    // With lstat a link counts as existing even when its target is gone.
    return lstat(hostOf(relative).c_str(), &st) == 0;
}

}  // namespace os::testing
