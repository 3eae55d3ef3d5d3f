#include "program/root/ProgramSetup.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/startup/StartupOptions.h"
#include "app/window/MainPlatformWindow.h"
#include "app/window/WinMain.h"
#include "base/files/Path.h"
#include "base/text/Encoding.h"
#include "map/atlas/Atlas.h"
#include "map/formats/VectorMapClasses.h"
#include "platform/DesktopEntry.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/SdlDialogs.h"
#include "platform/SdlWindow.h"
#include "platform/Terminal.h"
#include "platform/TerminationSignals.h"
#include "program/ProgramFileNames.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/glue/OnlineIdentity.h"
#include "program/root/CommandLine.h"
#include "program/root/DemoAtlasInstall.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/root/VoicePackInstall.h"

namespace program {

// A start the navigator gives up and one the window layer cannot make end
// alike for whoever started the program.
static_assert(Navigator::kStartFailed == app::kStartFailedExitCode);

bool isProgramFile(const std::string& name) {
    for (const char* placed : kProgramFileNames)
        if (name == placed) return true;
    return false;
}

bool RepeatedQuitSignals::endsProcess(bool firstRequest, Clock::time_point now) {
    // The period runs from the request that asked for the quit; a repeat
    // whose first this object never saw starts it too.
    if (firstRequest || !first_) {
        first_ = now;
        return false;
    }
    return now - *first_ >= grace_;
}

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// What a start without a display says, as the run script does.
constexpr const char* kHeadlessNotice = "No display: running headless (SDL offscreen driver)\n";

// Set once the navigator of the run is gone: nothing is left to save.
std::atomic<bool> gNavigatorGone{false};
// The terminal that asks the questions of a run without a display, while
// there is one: a quit must not wait for a line nobody types.
std::atomic<platform::TerminalInput*> gTerminalInput{nullptr};

void onTerminationSignal(RepeatedQuitSignals& repeats, int signal) {
    // The run has ended: nothing is left to save, and nobody else would
    // take the request.
    if (gNavigatorGone.load(std::memory_order_acquire)) platform::TerminationSignals::endBySignal(signal);
    const bool first = Navigator::requestQuitSilently() != Navigator::QuitRequest::AlreadyRequested;
    // After the request, so that a question it cuts short finds the quit
    // asked for.
    if (platform::TerminalInput* terminal = gTerminalInput.load(std::memory_order_acquire))
        terminal->interrupt();
    if (repeats.endsProcess(first, RepeatedQuitSignals::Clock::now()))
        platform::TerminationSignals::endBySignal(signal);
}

// A command line that asks for no run (the options, the version) is
// answered, and one the program refuses (an unknown option, an option
// without its argument, a screen no skin serves) is said on standard error:
// the exit status.  -1 when the run goes on.
int answerCommandLine(int argc, char** argv) {
    const std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    if (const std::string information = informationRequested(given); !information.empty()) {
        std::fputs(information.c_str(), stdout);
        return 0;
    }
    // A mistyped option is the user's mistake to mend: a start without the
    // rest of the command line would do something else than asked.
    os::Vector<os::String> arguments;
    for (const std::string& token : given) arguments.pushBack(os::fromUtf8(token.c_str(), token.size()));
    if (const app::StartupOptions options(arguments); !options.problem().isEmpty()) {
        std::fprintf(stderr, "orvalis: %s (see orvalis --help)\n",
                     os::toUtf8String(options.problem()).c_str());
        return kUsageError;
    }
    // A screen no skin serves would end in the skin's "reinstall" box, or
    // in gigabytes of frames.
    if (const std::string problem = screenSettingProblem(std::getenv("ORVALIS_SCREEN")); !problem.empty()) {
        std::fprintf(stderr, "orvalis: %s\n", problem.c_str());
        return kUsageError;
    }
    return -1;
}

int runGuardedProgram(int argc, char** argv, const SubsystemsFactory& makeSubsystems);

}  // namespace

int runProgram(int argc, char** argv) {
    // Nothing else is said before the answer to the command line.
    if (const int status = answerCommandLine(argc, argv); status >= 0) return status;
    if (platform::chooseHeadlessVideo()) {
        std::fputs(kHeadlessNotice, stdout);
        std::fflush(stdout);
    }
    // Without a display nobody sees the questions that wait for an answer:
    // the terminal asks them, or the program says what it waits for.
    platform::TerminalInput terminal;
    if (platform::dialogsHeadless()) {
        gTerminalInput.store(&terminal, std::memory_order_release);
        setUnseenQuestions({&terminal.stream(), &std::cout, &std::cerr, platform::standardInputIsTerminal()});
    }
    // The message boxes' questions reach the terminal from the first one
    // on, a quit asked before the skin is loaded included.
    ui::setUnseenQuestions(&answerUnseenQuestion);
    const int status = runProgram(argc, argv, [] { return std::make_unique<ProgramSubsystems>(); });
    setUnseenQuestions({});
    gTerminalInput.store(nullptr, std::memory_order_release);
    return status;
}

int runProgram(int argc, char** argv, const SubsystemsFactory& makeSubsystems) {
    try {
        return runGuardedProgram(argc, argv, makeSubsystems);
    } catch (...) {
        // Out of the set-up or the window thread: the application thread's
        // own handler never saw it.  Better said and ended with the fault's
        // code than left to the runtime's abort.
        std::fprintf(stderr, "orvalis: the program stopped: %s\n",
                     app::describeException(std::current_exception()).c_str());
        return app::kFaultExitCode;
    }
}

namespace {

int runGuardedProgram(int argc, char** argv, const SubsystemsFactory& makeSubsystems) {
    // Answered before anything is made: asking for the options makes no
    // data folder.
    if (const int status = answerCommandLine(argc, argv); status >= 0) return status;

    // Before anything starts a thread: every thread inherits the mask, and
    // only the watcher takes the signals.
    platform::TerminationSignals::block();

    std::string folderError;
    const std::string root = platform::chooseRootFolder(folderError);
    if (root.empty()) {
        // Pointing at ORVALIS_ROOT helps only a user who has not named a
        // folder there already.
        const char* named = std::getenv("ORVALIS_ROOT");
        std::fprintf(stderr, "orvalis: %s%s\n", folderError.c_str(),
                     named && named[0] != '\0'
                         ? ""
                         : " (set ORVALIS_ROOT to another folder for the program's data)");
        return 1;
    }
    platform::setDeviceRoot(root.c_str());

    const std::string programFolder = root + "/Program";
    const std::string executable = platform::executablePath();
    if (!platform::makeHostFolder(programFolder, folderError)) {
        std::fprintf(stderr, "orvalis: %s\n", folderError.c_str());
        return 1;
    }
    if (!executable.empty() && platform::installFiles(folderOf(executable), programFolder, isProgramFile) < 0)
        std::fprintf(stderr, "orvalis: the program's files could not all be copied into %s\n",
                     programFolder.c_str());
    os::Path::setApplicationFolder(os::Path(u"\\Program"));
    // Before any online service may look up its server.
    readProcessEndpointTable(programFolder);
    // Before any part of the program opens a map.
    map::registerVectorMapClasses();
    map::registerModelAndTextureMapClasses();
    map::registerAtlasClass();
    // A user without maps gets the demo atlas shipped beside the executable;
    // a failed install is said, and the start goes on without it.
    if (!executable.empty()) {
        std::vector<std::string> failures;
        const os::Path maps = app::ContentFolders::root().join(os::String(u"Maps"));
        const DemoAtlasInstall atlas =
            installDemoAtlas(folderOf(executable) + "/" + kDemoAtlasFolder, maps, failures);
        // The town's cameras come with the town, into the content root's
        // speed-camera folder.
        if (atlas == DemoAtlasInstall::Installed)
            installDemoSpeedcams(folderOf(executable) + "/" + kDemoSpeedcamFolder,
                                 app::ContentFolders::root().join(os::String(u"Speedcams")), failures);
        for (const std::string& failure : failures) std::fprintf(stderr, "orvalis: %s\n", failure.c_str());
    }

    // The voice packs the build made, into the built-in "wav" folder.
    if (!executable.empty()) {
        std::vector<std::string> failures;
        if (installBuiltInVoicePacks(folderOf(executable) + "/" + kVoicePackFolder,
                                     programFolder + "/" + kVoicePackFolder, failures) < 0)
            for (const std::string& failure : failures)
                std::fprintf(stderr, "orvalis: %s\n", failure.c_str());
    }

    // The desktop starts this program for the links it serves.  A run on a
    // data folder of its own (ORVALIS_ROOT: a test, a second set-up) leaves
    // the user's desktop alone.
    if (const char* own = std::getenv("ORVALIS_ROOT");
        !executable.empty() && (own == nullptr || *own == '\0')) {
        std::string error;
        const std::string folder = platform::desktopEntryFolder();
        if (!folder.empty() && !platform::installDesktopEntry(folder, executable, error))
            std::fprintf(stderr, "orvalis: the desktop entry was not made: %s\n", error.c_str());
    }

    // A signal ends the running navigator as the window manager's close
    // does: without the question, which nobody could answer.  One that
    // comes before the navigator exists waits for it.
    gNavigatorGone.store(false, std::memory_order_release);
    RepeatedQuitSignals repeats;
    platform::TerminationSignals signals([&repeats](int signal) { onTerminationSignal(repeats, signal); });
    if (!signals.watching()) {
        // Nobody would take them: better their default action than a
        // program that cannot be stopped.
        platform::TerminationSignals::unblock();
    }

    app::ApplicationEntry entry;
    for (int i = 1; i < argc; ++i) entry.arguments.pushBack(os::fromUtf8(argv[i], std::strlen(argv[i])));
    entry.startup = [&makeSubsystems](const os::String& programPath,
                                      const os::Vector<os::String>& arguments) {
        struct MarkGone {
            ~MarkGone() { gNavigatorGone.store(true, std::memory_order_release); }
        } markGone;
        std::unique_ptr<Subsystems> subsystems = makeSubsystems();
        Navigator navigator(*subsystems);
        try {
            return navigator.handleStartup(programPath, arguments);
        } catch (...) {
            // Handled here, while the navigator still lives: its installation
            // check and terminate run, and the exit code tells of the fault.
            app::MainPlatformWindow* platform = app::MainPlatformWindow::instance();
            if (platform == nullptr) throw;
            platform->applicationThread().handleEscape(std::current_exception(), navigator.runPhase());
            return 0;
        }
    };
    entry.checkInstallation = [] {
        if (Navigator* navigator = Navigator::instance()) navigator->checkInstallation();
    };
    entry.terminate = [](std::int32_t code) {
        if (Navigator* navigator = Navigator::instance()) navigator->terminate(code);
    };
    return app::winMain(std::move(entry));
}

}  // namespace

}  // namespace program
