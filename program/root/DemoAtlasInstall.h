// The demo atlas the build places beside the executable, installed by the
// first start into the content root's "Maps" folder so that a user without
// maps of their own sees one at once; the usual map opening then finds it,
// indexes it and opens it.
#pragma once

#include <string>
#include <vector>

#include "base/files/Path.h"

namespace program {

// The subfolder of the maps folder that the demo atlas goes into.
inline constexpr const char* kDemoAtlasSubfolder = "Demo";

enum class DemoAtlasInstall {
    // No demo atlas beside the executable, or nothing in it.
    NoneShipped,
    // The maps folder holds a map already: it is left alone.
    MapsPresent,
    Installed,
    // failures tells why; the maps folder is as it was.
    Failed,
};

// When mapsFolder (a device path) holds no map, puts the files of
// shippedFolder (a host path: the folder kDemoAtlasFolder beside the
// executable, which the build fills) into its subfolder kDemoAtlasSubfolder,
// all of them or none, never over a file already there, and logs it.  Hidden files are not part of the
// atlas.
DemoAtlasInstall installDemoAtlas(const std::string& shippedFolder, const os::Path& mapsFolder,
                                  std::vector<std::string>& failures);

// With the demo atlas come the demo town's speed cameras: the "*.ysc" files
// of shippedFolder (the folder kDemoSpeedcamFolder beside the executable) go
// into speedcamFolder (a device path: the content root's "Speedcams"), never
// over a file already there, and the install is logged.  Answers as
// installDemoAtlas does, NoneShipped when nothing is shipped; MapsPresent is
// never answered.
DemoAtlasInstall installDemoSpeedcams(const std::string& shippedFolder, const os::Path& speedcamFolder,
                                      std::vector<std::string>& failures);

}  // namespace program
