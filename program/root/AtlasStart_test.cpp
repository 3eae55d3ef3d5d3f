#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/testing/HostFakes.h"
#include "base/system/SingleInstance.h"
#include "base/testing/TempFolder.h"
#include "base/threads/Thread.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasIndexer.h"
#include "map/testing/AtlasFixtures.h"
#include "platform/FileSystem.h"
#include "program/glue/AtlasIndexAccess.h"
#include "program/glue/AtlasMapOpener.h"
#include "program/glue/NavigatorAtlasServices.h"
#include "program/root/DemoAtlasInstall.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"
#include "program/testing/RecordingSubsystems.h"
#include "program/testing/ServicesAccess.h"
#include "program/testing/WrittenMaps.h"

namespace program {
namespace {

// Where the parent test keeps the device root that its child processes
// share: each start of the program runs in a process of its own.
constexpr const char* kSharedRootVariable = "ORVALIS_TEST_ATLAS_START_ROOT";
// The same for the test of the shipped atlas: the folder that holds the
// device root ("root") and the executable's folder ("bin").
constexpr const char* kSharedFolderVariable = "ORVALIS_TEST_SHIPPED_ATLAS_FOLDER";

// The recorded subsystems, with the program's own atlas access.
class AtlasSubsystems final : public Subsystems {
public:
    Member service(ServiceId id, Navigator& navigator) override {
        if (id == ServiceId::Atlas) return std::make_unique<AtlasIndexAccess>(&navigator);
        return recording_.service(id, navigator);
    }
    std::unique_ptr<app::Module> module(ModuleId id, Navigator& navigator) override {
        return recording_.module(id, navigator);
    }
    void run(Step step) override { recording_.run(step); }
    std::int32_t query(Query query) override { return recording_.query(query); }
    std::int32_t ask(Dialog dialog) override { return recording_.ask(dialog); }
    // The atlas creation dialog's work without its screen (these starts
    // load no skin): the first folder's index built on the indexing thread
    // with the program's own host, which then opens the atlas.
    std::int32_t askWith(Dialog dialog, std::intptr_t argument) override {
        if (dialog != Dialog::AtlasBuilding) return recording_.askWith(dialog, argument);
        auto& request = *reinterpret_cast<AtlasBuildingRequest*>(argument);
        struct Outcome final : map::AtlasIndexerClient {
            void done(const os::String& path) override {
                built = path;
                ended = true;
            }
            void failed(const os::String&) override { ended = true; }
            void cancelled() override { ended = true; }
            os::String built;
            bool ended = false;
        } outcome;
        std::unique_ptr<map::AtlasIndexer> indexer =
            map::makeFolderIndexer(NavigatorAtlasServices::instance().indexingServices());
        indexer->start((*request.folders)[0], outcome);
        while (!outcome.ended) Navigator::instance()->host().pump().pumpOnce(20);
        request.built = outcome.built;
        return outcome.built.isEmpty() ? 0 : 1;
    }
    std::unique_ptr<app::Window> mapWindow(Navigator& navigator) override {
        return recording_.mapWindow(navigator);
    }
    testing::RecordingSubsystems& recording() { return recording_; }

private:
    testing::Log log_;
    testing::RecordingSubsystems recording_{log_};
};

// What a start found once its maps were opened.
struct OpenedAtStart {
    bool mapOpen = false;
    std::uint32_t mapCount = 0;
    std::string openedPath;
};

// One start of the program, headless, over the device root at hostRoot,
// quiet (no first-start questions); its second stage opens the maps.
OpenedAtStart startProgram(const std::string& hostRoot) {
    os::Thread::isMainThread();
    platform::setDeviceRoot(hostRoot.c_str());
    platform::setMountedVolumeList("");
    testing::installMapClasses();

    os::testing::TempFolder lockFolder{"lock"};
    os::SingleInstance guard{lockFolder.path().c_str()};
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    nativeWindow.onShow = [&nativeWindow] {
        app::WindowActivatedEvent activated(800, 480);
        nativeWindow.eventDispatcher().dispatch(activated);
    };
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    AtlasSubsystems subsystems;
    std::optional<Navigator> navigator;
    navigator.emplace(subsystems);
    navigator->setSkinLoader([](bool) { return true; });
    OpenedAtStart seen;
    subsystems.recording().setMapWindowShown([&](app::Window& window) {
        const bool started = navigator->initializeMaps();
        EXPECT_TRUE(started);
        if (auto* maps = navigator->modules().find<app::CurrentMapModule>(); maps != nullptr && maps->map()) {
            seen.mapOpen = true;
            auto& opened = dynamic_cast<OpenedAtlas&>(*maps->map());
            if (auto* atlas = dynamic_cast<map::Atlas*>(&opened.map())) seen.mapCount = atlas->mapCount();
        }
        seen.openedPath = map::testing::asciiOf(NavigatorServicesAccess::openedMapPath(*navigator));
        window.closed = true;
    });
    EXPECT_EQ(navigator->handleStartup(u"\\Program\\orvalis", os::Vector<os::String>(), guard), 0);
    navigator.reset();
    platform::setDeviceRoot(nullptr);
    platform::setMountedVolumeList(nullptr);
    return seen;
}

// Runs the body in a fresh process of the test program (the settings of a
// run are the process's own), failing there when it fails.
template <class Body>
void inOwnProcess(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                body();
            }
            int failures = 0;
            for (int i = 0; i < results.size(); ++i) {
                const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                if (!result.failed()) continue;
                ++failures;
                std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                             result.line_number(), result.message());
            }
            std::exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

std::string readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeHostFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh device root with two maps in its content's "Maps" folder: the
// first start indexes them and opens the atlas; the second opens the same
// index without building it again.
TEST(AtlasStart, TheFirstStartBuildsTheIndexAndTheSecondOpensIt) {
    const char* shared = std::getenv(kSharedRootVariable);
    const bool inChild = shared != nullptr;
    // Only the parent makes the root: a start's process ends without
    // unwinding, and a folder of its own would stay behind.
    std::optional<os::testing::TempFolder> own;
    if (!inChild) own.emplace("atlasstart");
    const std::string hostRoot = inChild ? std::string(shared) : own->path();
    const std::string index = hostRoot + "/OrvalisContent/Index.078.yti";
    const auto start = [&hostRoot] {
        const OpenedAtStart seen = startProgram(hostRoot);
        EXPECT_TRUE(seen.mapOpen);
        EXPECT_EQ(seen.mapCount, 2u);
        EXPECT_EQ(seen.openedPath, "\\OrvalisContent\\Index.078.yti");
    };
    if (!inChild) {
        for (const char* folder : {"/OrvalisContent", "/OrvalisContent/Maps", "/Settings"})
            ASSERT_EQ(::mkdir((hostRoot + folder).c_str(), 0777), 0);
        writeHostFile(hostRoot + "/OrvalisContent/Maps/east.ym2", testing::townMap(0x700001));
        writeHostFile(hostRoot + "/OrvalisContent/Maps/west.ym2", testing::townMap(0x700002));
        std::ofstream(hostRoot + "/Settings/settings.008.ini")
            << "GpsSource = 1\r\nShowLicense = 0\r\nShowSafetyWarning = 0\r\nSystemLanguage = 1033\r\n";
        ::setenv(kSharedRootVariable, hostRoot.c_str(), 1);
    }

    inOwnProcess(start);
    struct stat first {};
    ASSERT_EQ(::stat(index.c_str(), &first), 0);
    const std::string built = readHostFile(index);
    EXPECT_NE(
        readHostFile(hostRoot + "/log.txt").find("atlas: built the index \\OrvalisContent\\Index.078.yti"),
        std::string::npos);

    inOwnProcess(start);
    struct stat second {};
    ASSERT_EQ(::stat(index.c_str(), &second), 0);
    // Not written again: the same file, as it was.
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
    EXPECT_EQ(readHostFile(index), built);
    const std::string log = readHostFile(hostRoot + "/log.txt");
    EXPECT_EQ(log.find("atlas: built the index"), log.rfind("atlas: built the index")) << log;
    EXPECT_NE(log.find("atlas: the index \\OrvalisContent\\Index.078.yti is up to date (2 maps)"),
              std::string::npos)
        << log;
    if (!inChild) ::unsetenv(kSharedRootVariable);
}

// How often text occurs in log.
std::size_t occurrences(const std::string& log, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

// A fresh device root and a demo atlas of two maps beside the executable:
// the first start installs the atlas into the content's Maps folder, indexes
// it and opens it, and says so; the second finds its maps there, installs
// nothing and opens the index the first one built, as it was.
TEST(AtlasStart, TheFirstStartInstallsTheShippedAtlasAndTheSecondReusesItsIndex) {
    const char* shared = std::getenv(kSharedFolderVariable);
    const bool inChild = shared != nullptr;
    std::optional<os::testing::TempFolder> own;
    if (!inChild) own.emplace("shippedatlas");
    const std::string folder = inChild ? std::string(shared) : own->path();
    const std::string hostRoot = folder + "/root";
    const std::string shipped = folder + "/bin/demo-atlas";
    const std::string index = hostRoot + "/OrvalisContent/Index.078.yti";
    const std::vector<std::uint8_t> east = testing::townMap(0x720001);
    const std::vector<std::uint8_t> west = testing::townMap(0x720002);
    // One start as the program makes it: the install before the navigator.
    const auto start = [&](DemoAtlasInstall expected) {
        return [&, expected] {
            platform::setDeviceRoot(hostRoot.c_str());
            std::vector<std::string> failures;
            EXPECT_EQ(installDemoAtlas(shipped, os::Path(u"\\OrvalisContent\\Maps"), failures), expected);
            EXPECT_EQ(failures, std::vector<std::string>{});
            const OpenedAtStart seen = startProgram(hostRoot);
            EXPECT_TRUE(seen.mapOpen);
            EXPECT_EQ(seen.mapCount, 2u);
            EXPECT_EQ(seen.openedPath, "\\OrvalisContent\\Index.078.yti");
        };
    };
    if (!inChild) {
        for (const char* made : {"/root", "/root/Settings", "/bin", "/bin/demo-atlas"})
            ASSERT_EQ(::mkdir((folder + made).c_str(), 0700), 0);
        writeHostFile(shipped + "/east.ym2", east);
        writeHostFile(shipped + "/west.ym2", west);
        std::ofstream(hostRoot + "/Settings/settings.008.ini")
            << "GpsSource = 1\r\nShowLicense = 0\r\nShowSafetyWarning = 0\r\nSystemLanguage = 1033\r\n";
        ::setenv(kSharedFolderVariable, folder.c_str(), 1);
    }

    inOwnProcess(start(DemoAtlasInstall::Installed));
    EXPECT_EQ(readHostFile(hostRoot + "/OrvalisContent/Maps/Demo/east.ym2"),
              std::string(east.begin(), east.end()));
    EXPECT_EQ(readHostFile(hostRoot + "/OrvalisContent/Maps/Demo/west.ym2"),
              std::string(west.begin(), west.end()));
    struct stat first {};
    ASSERT_EQ(::stat(index.c_str(), &first), 0);
    const std::string built = readHostFile(index);
    std::string log = readHostFile(hostRoot + "/log.txt");
    EXPECT_EQ(occurrences(log, "atlas: installed the demo atlas of " + shipped +
                                   " into \\OrvalisContent\\Maps (2 files)"),
              1u)
        << log;
    EXPECT_EQ(occurrences(log, "atlas: built the index \\OrvalisContent\\Index.078.yti"), 1u) << log;
    const std::string opened =
        "atlas: opened the atlas \\OrvalisContent\\Maps with 2 maps (index \\OrvalisContent\\Index.078.yti)";
    EXPECT_EQ(occurrences(log, opened), 1u) << log;

    inOwnProcess(start(DemoAtlasInstall::MapsPresent));
    struct stat second {};
    ASSERT_EQ(::stat(index.c_str(), &second), 0);
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
    EXPECT_EQ(readHostFile(index), built);
    log = readHostFile(hostRoot + "/log.txt");
    EXPECT_EQ(occurrences(log, "atlas: installed the demo atlas"), 1u) << log;
    EXPECT_EQ(occurrences(log, "atlas: built the index"), 1u) << log;
    // The second start found the index up to date and built nothing; the
    // first one found it so too, once it had built it.
    const std::string secondStart = log.substr(log.rfind("=== Program start ==="));
    EXPECT_EQ(occurrences(secondStart,
                          "atlas: the index \\OrvalisContent\\Index.078.yti is up to date (2 maps)"),
              1u)
        << log;
    EXPECT_EQ(occurrences(secondStart, "must be built"), 0u) << log;
    EXPECT_EQ(occurrences(secondStart, "atlas: indexing maps"), 0u) << log;
    EXPECT_EQ(occurrences(log, opened), 2u) << log;
    if (!inChild) ::unsetenv(kSharedFolderVariable);
}

}  // namespace
}  // namespace program
