#include "program/testing/DrivenRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "app/host/ApplicationHost.h"
#include "base/testing/TempFolder.h"
#include "platform/testing/SdlInjection.h"
#include "platform/testing/SoftwareGL.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSetup.h"
#include "program/testing/WrittenMaps.h"
#include "screens/mapscreen/MapWindow.h"

namespace program::testing {

namespace {

using namespace std::chrono_literals;

// The settings of the run: no question before the main window, and levels
// of the scene that differ from the neutral 50.
constexpr const char* kSettings =
    "SystemLanguage = 1033\r\nShowLicense = 0\r\nShowSafetyWarning = 0\r\nGpsSource = 0\r\n"
    "Contrast = 70\r\nBrightness = 30\r\n";

// The start-up is over: the main window is on top and the splash has gone.
void waitForMainWindow() {
    waitOnApplication(
        [] {
            Navigator* navigator = Navigator::instance();
            return dynamic_cast<screens::MapWindow*>(navigator->topWindow()) != nullptr &&
                   !navigator->isSplashActive() && navigator->host().mainWindow() != nullptr;
        },
        "the main window");
}

}  // namespace

void Verdict::check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

void giveUp(const std::string& what) {
    std::fprintf(stderr, "FAIL: gave up waiting for %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

void onApplication(const std::function<void()>& work, const char* what) {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr) giveUp(std::string("the navigator, for ") + what);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    navigator->postToHandler(new Work([work, done] {
        work();
        done->set_value();
    }));
    if (ran.wait_for(kPatience) != std::future_status::ready) giveUp(what);
}

void waitOnApplication(const std::function<bool()>& condition, const char* what) {
    const auto limit = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        if (Navigator::instance() != nullptr) {
            bool met = false;
            onApplication([&] { met = condition(); }, what);
            if (met) return;
        }
        if (std::chrono::steady_clock::now() > limit) giveUp(what);
        std::this_thread::sleep_for(50ms);
    }
}

int runDriven(const char* skinPackage, const std::function<void(Verdict&)>& script,
              const std::function<void(Verdict&)>& afterRun) {
    os::testing::TempFolder root{"program-seams-root"};
    os::testing::TempFolder runtime{"program-seams-runtime"};
    setenv("ORVALIS_ROOT", root.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("ORVALIS_SCREEN", "800x480", 1);
    setenv("ORVALIS_DPI", "96", 1);
    setenv("ORVALIS_PIXEL_FORMAT", "1", 1);
    platform::testing::useHeadlessVideo();
    // The window's GL scene binds over Mesa's software renderer.
    platform::testing::useHeadlessSoftwareGL();
    // The files a start installs from beside the executable: the skin.
    const std::filesystem::path folder(root.path());
    std::filesystem::create_directories(folder / "Program");
    std::filesystem::create_directories(folder / "Settings");
    std::filesystem::copy_file(skinPackage, folder / "Program" / "Orvalis.ys2");
    std::ofstream(folder / "Settings" / "settings.008.ini", std::ios::binary) << kSettings;
    // Two towns in the content's maps folder, without an index: the start
    // indexes them in the atlas creation dialog and opens them, as a first
    // start does (without a map the program shows "Map not opened" on top
    // of the map window).
    std::filesystem::create_directories(folder / "OrvalisContent" / "Maps");
    for (const auto& [name, stamp] : {std::pair{"east.ym2", 0x740001u}, std::pair{"west.ym2", 0x740002u}}) {
        const std::vector<std::uint8_t> bytes = townMap(stamp);
        std::ofstream(folder / "OrvalisContent" / "Maps" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    Verdict verdict;
    std::thread driver([&] {
        waitForMainWindow();
        // The window's surface has bound the GL scene by now: EGL's driver
        // must outlive the run's end, or what it keeps reads as leaked.
        platform::testing::keepGLDriverLoaded();
        script(verdict);
        // As a termination signal ends the program: without the question.
        Navigator::requestQuitSilently();
    });
    char name[] = "orvalis";
    char* argv[] = {name, nullptr};
    const int code = runProgram(1, argv);
    driver.join();
    verdict.check(code == 0, "the run ended with code " + std::to_string(code));
    if (afterRun) afterRun(verdict);
    return verdict.failures;
}

}  // namespace program::testing
