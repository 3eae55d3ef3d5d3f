#include "program/ProgramSetup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/window/WinMain.h"
#include "base/files/Path.h"
#include "base/text/Encoding.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/TerminationSignals.h"
#include "program/Commands.h"
#include "program/Navigator.h"
#include "program/ProgramParts.h"

namespace program {

namespace {

// The files shipped beside the executable that the program reads from its
// folder: the skin package and the agreement texts of every language.
bool isProgramFile(const std::string& name) {
    static const std::string kAgreement = "License Agreement (";
    static const std::string kText = ").txt";
    if (name == "Orvalis.ys2") return true;
    return name.size() > kAgreement.size() + kText.size() && name.compare(0, kAgreement.size(), kAgreement) == 0 &&
           name.compare(name.size() - kText.size(), kText.size(), kText) == 0;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

int runProgram(int argc, char** argv) {
    // Before anything starts a thread: every thread inherits the mask, and
    // only the watcher takes the signals.
    platform::TerminationSignals::block();

    const std::string root = platform::chooseRootFolder();
    if (root.empty()) {
        std::fprintf(stderr, "orvalis: no folder for the program's data (set ORVALIS_ROOT)\n");
        return 1;
    }
    platform::setDeviceRoot(root.c_str());

    const std::string programFolder = root + "/Program";
    const std::string executable = platform::executablePath();
    if (!platform::makeHostFolder(programFolder)) {
        std::fprintf(stderr, "orvalis: cannot create %s\n", programFolder.c_str());
        return 1;
    }
    if (!executable.empty() && platform::installFiles(folderOf(executable), programFolder, isProgramFile) < 0)
        std::fprintf(stderr, "orvalis: the program's files could not all be copied into %s\n",
                     programFolder.c_str());
    os::Path::setApplicationFolder(os::Path(u"\\Program"));

    // A signal ends the running navigator as the window manager's close
    // does: without the question, which nobody could answer.
    platform::TerminationSignals signals(
        [](int) { Navigator::postToLive(command::kQuitSilently, 0); });

    app::ApplicationEntry entry;
    for (int i = 1; i < argc; ++i) entry.arguments.pushBack(os::fromUtf8(argv[i], std::strlen(argv[i])));
    entry.startup = [](const os::String& programPath, const os::Vector<os::String>& arguments) {
        ProgramParts parts;
        Navigator navigator(parts);
        return navigator.handleStartup(programPath, arguments);
    };
    entry.checkInstallation = [] {
        if (Navigator* navigator = Navigator::instance()) navigator->checkInstallation();
    };
    entry.terminate = [](std::int32_t code) {
        if (Navigator* navigator = Navigator::instance()) navigator->terminate(code);
    };
    return app::winMain(std::move(entry));
}

}  // namespace program
