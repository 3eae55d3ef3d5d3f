/*
 * Copies the maps and speed-camera files shipped beside the executable into folders on the device.
 * Both functions turn the device path into a host path, leave the copying to
 * platform::installFolder and read its count: above zero is Installed, zero NoneShipped, below
 * zero Failed. Only the atlas one gives way to maps already present and takes back a folder it
 * made. Reasons for a failure gather in the caller's failures.
 */
#include "program/root/DemoAtlasInstall.h"

#include <filesystem>
#include <system_error>

#include "base/log/Log.h"
#include "base/text/Encoding.h"
#include "map/atlas/MapDiscovery.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"

namespace program {

DemoAtlasInstall installDemoAtlas(const std::string& shippedFolder, const os::Path& mapsFolder,
                                  std::vector<std::string>& failures) {
    // Asked before the maps folder is looked at, so where nothing is shipped the answer is
    // NoneShipped even if maps are present.
    if (!platform::isHostFolder(shippedFolder)) return DemoAtlasInstall::NoneShipped;
    // What the map opening would take for maps: a user's own maps, in any
    // subfolder, keep the demo out.
    if (map::MapScan::isMapLocation(mapsFolder.text())) return DemoAtlasInstall::MapsPresent;

    const std::string devicePath = os::toUtf8String(mapsFolder.text());
    std::string hostPath;
    if (!platform::toHostPath(devicePath.c_str(), hostPath)) {
        failures.push_back("no folder on the host for " + devicePath);
        os::Log::printf(u"atlas: the demo atlas cannot be installed into %ls", mapsFolder.text());
        return DemoAtlasInstall::Failed;
    }
    // The content root is made at every start; the first one comes here
    // before it.
    const std::size_t slash = hostPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0) platform::makeHostFolder(hostPath.substr(0, slash));
    // True only when this call made the folder, never for one that stood there before; the removal
    // below depends on that difference.
    const bool mapsFolderMade = !platform::isHostFolder(hostPath) && platform::makeHostFolder(hostPath);
    // In a subfolder of its own, with its index: the atlas built over the
    // maps folder merges that index as a sub-atlas's, and so gets the
    // address tables that no map file carries.
    const int installed = platform::installFolder(
        shippedFolder, hostPath + "/" + kDemoAtlasSubfolder,
        [](const std::string& name) { return !name.empty() && name[0] != '.'; }, failures);
    // Nothing copied, so the folder made above goes again. std::filesystem::remove takes a
    // directory only when it is empty, so one with anything in it stays, and the error_code form
    // keeps that from throwing.
    if (installed <= 0 && mapsFolderMade) {
        std::error_code ignored;
        std::filesystem::remove(hostPath, ignored);
    }
    if (installed == 0) return DemoAtlasInstall::NoneShipped;
    if (installed < 0) {
        const std::string why = failures.empty() ? std::string() : failures.front();
        os::Log::printf(u"atlas: the demo atlas could not be installed into %ls: %ls", mapsFolder.text(),
                        os::fromUtf8(why.data(), why.size()));
        return DemoAtlasInstall::Failed;
    }
    os::Log::printf(u"atlas: installed the demo atlas of %ls into %ls (%d files)",
                    os::fromUtf8(shippedFolder.data(), shippedFolder.size()), mapsFolder.text(), installed);
    return DemoAtlasInstall::Installed;
}

DemoAtlasInstall installDemoSpeedcams(const std::string& shippedFolder, const os::Path& speedcamFolder,
                                      std::vector<std::string>& failures) {
    if (!platform::isHostFolder(shippedFolder)) return DemoAtlasInstall::NoneShipped;
    const std::string devicePath = os::toUtf8String(speedcamFolder.text());
    std::string hostPath;
    if (!platform::toHostPath(devicePath.c_str(), hostPath)) {
        failures.push_back("no folder on the host for " + devicePath);
        os::Log::printf(u"warnings: the demo speed cameras cannot be installed into %ls",
                        speedcamFolder.text());
        return DemoAtlasInstall::Failed;
    }
    const int installed = platform::installFolder(
        shippedFolder, hostPath,
        [](const std::string& name) {
            // The size test comes first because it keeps size() - 4 from wrapping below zero. For
            // "demo.ysc" the comparison starts at 4 and finds ".ysc"; "index.ind" fails it. The
            // match is by exact case.
            return name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".ysc") == 0;
        },
        failures);
    if (installed == 0) return DemoAtlasInstall::NoneShipped;
    if (installed < 0) {
        // front() needs an entry, so without one the log line ends in an empty reason.
        const std::string why = failures.empty() ? std::string() : failures.front();
        os::Log::printf(u"warnings: the demo speed cameras could not be installed into %ls: %ls",
                        speedcamFolder.text(), os::fromUtf8(why.data(), why.size()));
        return DemoAtlasInstall::Failed;
    }
    os::Log::printf(u"warnings: installed %d speed-camera files of the demo town into %ls", installed,
                    speedcamFolder.text());
    return DemoAtlasInstall::Installed;
}

}  // namespace program
