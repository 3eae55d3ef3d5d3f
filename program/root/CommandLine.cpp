/*
 * Handles what can be settled from the command line and environment as plain text: help and
 * version requests, the screen size setting, and the translation of paths between the host's form
 * and the program's own. The checks report by string, where an empty result means there is nothing
 * to print or complain of. Path translation rests on the platform's device root, so a host path is
 * accepted only if it can be expressed below that root. Nothing here prints or exits; texts and
 * errors go back to the caller.
 */
#include "program/root/CommandLine.h"

#include <cctype>
#include <cstdlib>

#include "app/startup/StartupOptions.h"
#include "base/system/VersionInfo.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"

namespace program {

namespace {

// The options shown here with a separate value (FOLDER, ID and X,Y,W,H) are the ones takesArgument
// names; an option added with a value belongs in both places.
constexpr const char* kHelp =
    "Usage: orvalis [OPTION]... [MAP]\n"
    "Starts the Orvalis navigator.  MAP, a map file or a folder of maps, is opened in place\n"
    "of the maps configured.  While the program runs, a second start hands it the map and\n"
    "the language and shows its window.\n"
    "\n"
    "Options take one dash or two, in any case; an unknown one ends the start (status 2):\n"
    "  -personalDir FOLDER   keep the personal data in FOLDER (created when missing)\n"
    "  -sandbox              keep the personal data in Program/SandboxUserData\n"
    "  -StartInBG            start without showing the window\n"
    "  -SuppressMessages     no splash, and the last route is not loaded again\n"
    "  -Language ID          the interface language as a hexadecimal id (409: English)\n"
    "  -HideActive           to the running program: hide it when in front, else show it\n"
    "  -mute                 taken, but nothing acts on it yet\n"
    "  -wndposition X,Y,W,H  taken, but nothing acts on it yet\n"
    "  -h, --help            print this and exit\n"
    "  --version             print the version and exit\n"
    "\n"
    "Environment:\n"
    "  ORVALIS_ROOT          the program's data folder (default $XDG_DATA_HOME/orvalis, else\n"
    "                        ~/.local/share/orvalis); FOLDER and MAP must lie below it\n"
    "  ORVALIS_VOLUMES       folders of the data folder that count as storage cards, as the\n"
    "                        program's paths separated by ';' (\\Storage Card)\n"
    "  ORVALIS_SCREEN        the screen size WxH (default 800x480)\n"
    "  ORVALIS_DPI           the screen's dots per inch (default: the display's, else 96)\n"
    "  ORVALIS_PIXEL_FORMAT  the screen's pixels: 1 32-bit, 2 RGB565, 3 RGB555 (default 1)\n"
    "  ORVALIS_GPS           the GPS source, kept in the settings: a device path, gpsd,\n"
    "                        gpsd:HOST:PORT, or an NMEA log that scripts/run.sh replays\n"
    "  ORVALIS_GPSD          where gpsd listens, HOST:PORT (default localhost:2947)\n"
    "  ORVALIS_COM_PORTS     the devices of COM1: to COM19:, separated by ':' (default: the\n"
    "                        serial devices present)\n"
    "  ORVALIS_DEVELOPER     1 lets the developer commands of waypoints act, and the\n"
    "                        Settings menu offer User maps\n"
    "  ORVALIS_ENDPOINTS     a table of the online services' servers, lines of \"name scheme\n"
    "                        host port\" (default: endpoints.txt in the Program folder)\n"
    "  ORVALIS_AUDIO_RECORD  a .wav file: sound plays on no sound card and is kept there as\n"
    "                        16-bit PCM (each further format in FILE-2.wav, FILE-3.wav, ...)\n"
    "  SDL_VIDEODRIVER       offscreen runs without a display; with neither DISPLAY nor\n"
    "                        WAYLAND_DISPLAY set the program chooses it itself, and the\n"
    "                        questions of the start are asked on the terminal\n";

// The cast to unsigned char matters because std::tolower is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed.
std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The option's name without its dashes and its "=value"; empty for a token
// that is no option.
std::string optionName(const std::string& token) {
    if (token.size() < 2 || token[0] != '-') return {};
    const std::size_t dashes = token[1] == '-' ? 2 : 1;
    // The length excludes the dashes: in "--Language=409" the '=' is at 10, so 10 - 2 = 8
    // characters from position 2 give "language".
    return lowered(token.substr(dashes, token.find('=') == std::string::npos ? std::string::npos
                                                                             : token.find('=') - dashes));
}

// Expects a name already lowered by optionName; "personalDir" as typed would not match.
bool takesArgument(const std::string& name) {
    return name == "personaldir" || name == "language" || name == "wndposition";
}

// A path the program already knows as its own starts at the device root.
bool isOwnPath(const os::String& path) { return !path.isEmpty() && *path.charAt(0) == u'\\'; }

// Turns a path given in host form into the program's form. An empty path or one that starts with a
// backslash passes through unchanged. On failure taken is left alone and error names the absolute
// path, or the text as given when no absolute path could be formed.
bool takeHostPath(const os::String& given, os::String& taken, std::string& error) {
    if (given.isEmpty() || isOwnPath(given)) {
        taken = given;
        return true;
    }
    const std::string host = platform::absoluteHostPath(os::toUtf8String(given));
    std::string device;
    if (!host.empty() && platform::toDevicePath(host.c_str(), device)) {
        taken = os::fromUtf8(device.c_str(), device.size());
        return true;
    }
    error = (host.empty() ? os::toUtf8String(given) : host) + " lies outside the program's data folder " +
            platform::deviceRoot() +
            ", and the program reaches nothing else: set ORVALIS_ROOT to a folder above it, or link it "
            "into the data folder";
    return false;
}

}  // namespace

// Returns the text for the first help or version option found, or an empty string when neither is
// asked for.
std::string informationRequested(const std::vector<std::string>& arguments) {
    bool argumentSlot = false;
    for (const std::string& token : arguments) {
        if (token == "--") break;
        // The token after an option that takes a value is that value, whatever it looks like: in
        // "-personalDir -h" the "-h" is a folder name and prints no help.
        if (argumentSlot) {
            argumentSlot = false;
            continue;
        }
        const std::string name = optionName(token);
        if (name == "help" || name == "h") return kHelp;
        if (name == "version")
            return "orvalis " + os::toUtf8String(os::String(os::VersionInfo::instance().versionText())) +
                   "\n";
        // With "-Language=409" the value is in the same token, so the next one is read as an
        // option again; with "-Language 409" it is skipped.
        argumentSlot = takesArgument(name) && token.find('=') == std::string::npos;
    }
    return {};
}

// An unset or empty variable is no problem and gives an empty result.
std::string screenSettingProblem(const char* value) {
    if (value == nullptr || *value == '\0') return {};
    const std::string given = std::string("ORVALIS_SCREEN=") + value;
    long sides[2] = {0, 0};
    const char* at = value;
    for (int i = 0; i < 2; ++i) {
        // The digit test comes before strtol because strtol would also accept leading spaces and a
        // sign. It catches a missing side too: for "800x" the second pass meets the terminating
        // zero.
        if (!std::isdigit(static_cast<unsigned char>(*at)))
            return given + " is not a screen size WxH, such as 800x480";
        char* end = nullptr;
        sides[i] = std::strtol(at, &end, 10);
        at = end;
        // Steps over the 'x' only after the first number; whatever follows the second one is
        // caught below, as in "800x480x2".
        if (i == 0 && *at++ != 'x') return given + " is not a screen size WxH, such as 800x480";
    }
    if (*at != '\0') return given + " is not a screen size WxH, such as 800x480";
    const long longSide = sides[0] > sides[1] ? sides[0] : sides[1];
    const long shortSide = sides[0] > sides[1] ? sides[1] : sides[0];
    // Sorting the sides first lets 480x800 pass or fail exactly as 800x480 does. A number too
    // large for long is clamped by strtol to the largest long, so it still arrives here as a huge
    // side.
    if (shortSide < kMinScreenShort || longSide < kMinScreenLong || longSide > kMaxScreenSide)
        return given + " is a screen the skin cannot serve: it takes " + std::to_string(kMinScreenLong) +
               "x" + std::to_string(kMinScreenShort) + " to " + std::to_string(kMaxScreenSide) + "x" +
               std::to_string(kMaxScreenSide) + " pixels, either way round";
    return {};
}

// Falls back to the program's own form of the path when it has no host equivalent, so the result
// is not proof of a host path.
std::string hostPathOf(const os::String& path) {
    const std::string own = os::toUtf8String(path);
    std::string host;
    return platform::toHostPath(own.c_str(), host) ? host : own;
}

// Rewrites the paths in options one after the other and stops at the first that cannot be taken.
// When the map path fails, the personal folder has already been replaced.
bool takeHostPaths(app::StartupOptions& options, std::string& error) {
    os::String taken;
    if (options.personalDirGiven()) {
        if (!takeHostPath(options.personalDir(), taken, error)) return false;
        options.setPersonalDir(taken);
    }
    // Needs no check for a missing map, since takeHostPath hands an empty path back as it is.
    if (!takeHostPath(options.mapPath(), taken, error)) return false;
    options.setMapPath(taken);
    return true;
}

}  // namespace program
