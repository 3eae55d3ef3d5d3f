// What the program makes of its command line at the edges: the answers to
// --help and --version, which a start gives before it does anything else,
// and the host paths that options name, which the program reaches as paths
// of its own below the device root.
#pragma once

#include <string>
#include <vector>

namespace app {
class StartupOptions;
}  // namespace app

namespace os {
class String;
}  // namespace os

namespace program {

// The text for standard output when the command line asks for the options
// or the version ("--help", "-h", "--version", in any case, with one or two
// dashes, before "--"); empty when it asks for neither.
std::string informationRequested(const std::vector<std::string>& arguments);

// The personal folder and the map of the options, which the user gave as
// host paths (relative ones from the working folder), as the program's own
// paths: one under the device root becomes its path below the root; one
// that already is the program's own ("\Maps\x.ym7") stays.  A host path
// outside the root is out of the program's reach: false, with error naming
// the path and the root.
bool takeHostPaths(app::StartupOptions& options, std::string& error);

// The smallest and largest screen the program's skins serve, in either
// orientation: the skin's smallest pictures are made for 320 x 240, and
// beyond 4096 pixels a side the screen's frames alone take hundreds of
// megabytes.
constexpr int kMinScreenLong = 320;
constexpr int kMinScreenShort = 240;
constexpr int kMaxScreenSide = 4096;

// What is wrong with the screen size setting (ORVALIS_SCREEN, "WxH"), for
// standard error; empty when it is unset or names a screen the skins serve.
std::string screenSettingProblem(const char* value);

// The host path of one of the program's own paths, for what the program
// tells the user: the file as they find it.
std::string hostPathOf(const os::String& path);

}  // namespace program
