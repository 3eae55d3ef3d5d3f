#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/diagnostics/DiagnosticCounters.h"
#include "app/map/CurrentMapModule.h"
#include "app/testing/HostFakes.h"
#include "app/testing/TwoCards.h"
#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "program/root/Navigator.h"
#include "program/testing/ServicesAccess.h"
#include "settings/Settings.h"

namespace program {
namespace {

using Access = NavigatorServicesAccess;
using Texts = std::vector<std::string>;

std::string utf8(const os::String& text) { return os::testing::toUtf8(text); }

os::String fromAscii(const std::string& text) {
    const std::u16string units(text.begin(), text.end());
    return os::String(units.c_str());
}

Texts texts(const os::Vector<os::String>& list) {
    Texts out;
    for (const os::String& entry : list) out.push_back(utf8(entry));
    return out;
}

os::Vector<os::String> list(const Texts& entries) {
    os::Vector<os::String> out;
    for (const std::string& entry : entries) out.pushBack(fromAscii(entry));
    return out;
}

settings::Settings& settingsObject() { return settings::Settings::instance(); }

class FakeMap final : public app::OpenedMap {
public:
    explicit FakeMap(bool threeD) : threeD_(threeD) {}
    void setLanguage(std::uint16_t) override {}
    std::vector<app::OpenedMapDescription> descriptions() override { return {}; }
    bool offers3dView() override { return threeD_; }

private:
    bool threeD_;
};

// Opens a map file, an index file or a folder with map files below, as the
// map layer would; a location named "bad" is of an unknown format, one
// named "stale", "broken" or "unreadable" fails with the other errors of the
// map layer.
class RecordingOpener final : public app::MapOpener {
public:
    explicit RecordingOpener(const os::testing::TempDeviceRoot& root) : root_(root) {}

    std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex& location, std::uint16_t,
                                         std::uint16_t) override {
        const std::string path = utf8(location.path);
        opened.push_back(path);
        if (ticks != nullptr) ticks->advance(openingMs);
        if (path.find("bad") != std::string::npos) throw map::UnknownMapFormatException(u"unknown header");
        if (path.find("stale") != std::string::npos) throw map::IndexOutOfDateException(u"index out of date");
        if (path.find("broken") != std::string::npos) throw os::FormatException(u"broken section table");
        if (path.find("unreadable") != std::string::npos) throw os::IOException(u"read error");
        std::string relative = path.substr(1);
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::filesystem::path host(root_.hostOf(relative));
        bool holdsMaps = std::filesystem::is_regular_file(host);
        if (std::filesystem::is_directory(host)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(host))
                if (isMapFile(entry.path())) holdsMaps = true;
        }
        return holdsMaps ? std::make_unique<FakeMap>(threeD) : nullptr;
    }
    Texts opened;
    bool threeD = false;
    // Each open takes this long on the ticks, when given.
    os::ManualTickSource* ticks = nullptr;
    std::uint32_t openingMs = 0;

private:
    static bool isMapFile(const std::filesystem::path& file) {
        std::string extension = file.extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return extension == ".ym7" || extension == ".ym3";
    }
    const os::testing::TempDeviceRoot& root_;
};

// An atlas whose index is out of date for the locations named so.
class FakeAtlas final : public app::AtlasAccess {
public:
    void collectAtlas(const os::String& location, std::int32_t withIndex, os::String& indexPath) override {
        calls.push_back("collect " + utf8(location) + " " + std::to_string(withIndex));
        indexPath = fromAscii(withIndex == 1 ? indexWithIndex : utf8(location) + "\\maps.idx");
    }
    bool isOutOfDate(const os::String& location, bool& mayOpen) override {
        mayOpen = true;
        return outOfDate.count(utf8(location)) != 0;
    }
    // The locations of the test named "maps" in any case.
    bool isMapLocation(const os::String& path) override {
        std::string text = utf8(path);
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text.find("maps") != std::string::npos;
    }
    void storeLocation(const os::String& location) override { calls.push_back("store " + utf8(location)); }
    bool buildAtlas(const os::Vector<os::String>& locations) override {
        built = texts(locations);
        return true;
    }

    std::vector<std::string> calls;
    std::set<std::string> outOfDate;
    std::string indexWithIndex;
    Texts built;
};

class MapOpeningTest : public ::testing::Test {
protected:
    MapOpeningTest() {
        root.makeFolder("Card");
        root.makeFolder("Documents");
        app::ContentFolders::setStorage(&cards);
        settingsObject().MapFileName.reset();
        settingsObject().isGLViewAtStartup.reset();
        navigator.emplace(subsystems);
        navigator->host().start();
        maps = static_cast<app::CurrentMapModule*>(
            navigator->modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
    }
    ~MapOpeningTest() override {
        navigator.reset();
        app::ContentFolders::setStorage(nullptr);
        settingsObject().MapFileName.reset();
        settingsObject().isGLViewAtStartup.reset();
    }

    void files(const Texts& relatives) {
        for (const std::string& relative : relatives) {
            std::filesystem::create_directories(std::filesystem::path(root.hostOf(relative)).parent_path());
            root.writeFile(relative, "x");
        }
    }
    std::int32_t pump() { return app::testing::pumpAll(navigator->host().pump()); }

    os::testing::TempDeviceRoot root;
    app::testing::TwoCards cards;
    RecordingOpener opener{root};
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    testing::GivenSubsystems subsystems;
    std::optional<Navigator> navigator;
    app::CurrentMapModule* maps = nullptr;
};

// Without a remembered folder the maps folder holding new maps is the one
// opened, and it is remembered for the next start.
TEST_F(MapOpeningTest, TheFolderWithNewMapsOpensFirstAndIsRemembered) {
    files({"OrvalisContent/Maps/a.ym3", "Card/OrvalisContent/Maps/Europe/b.ym7"});
    navigator->openConfiguredMaps();
    EXPECT_EQ(opener.opened, (Texts{"\\Card\\OrvalisContent\\Maps"}));
    ASSERT_NE(maps->map(), nullptr);
    EXPECT_EQ(utf8(app::ContentFolders::mapsFolderFor().text()), "\\Card\\OrvalisContent\\Maps");
    EXPECT_EQ(utf8(Access::openedMapPath(*navigator)), "\\Card\\OrvalisContent\\Maps");

    // The next start goes to the remembered folder first.
    os::Vector<os::String> locations;
    navigator->collectMapLocations(locations);
    EXPECT_EQ(texts(locations), (Texts{"\\Card\\OrvalisContent\\Maps", "\\OrvalisContent\\Maps"}));
}

TEST_F(MapOpeningTest, TheLocationsComeFromTheCommandLineElseTheRememberedAndContentFolders) {
    files({"OrvalisContent/Maps/a.ym3", "notes.txt", "one.YM7"});
    struct Case {
        const char* name;
        Texts arguments;
        std::string remembered;
        Texts expected;
    };
    const Case cases[] = {
        {"command line only", {"\\elsewhere\\x.ym7"}, "\\one.YM7", {"\\elsewhere\\x.ym7"}},
        {"remembered map file first",
         {},
         "\\one.YM7",
         {"\\one.YM7", "\\OrvalisContent\\Maps", "\\Card\\OrvalisContent\\Maps"}},
        {"remembered file of another kind skipped",
         {},
         "\\notes.txt",
         {"\\OrvalisContent\\Maps", "\\Card\\OrvalisContent\\Maps"}},
        {"remembered missing folder skipped",
         {},
         "\\gone",
         {"\\OrvalisContent\\Maps", "\\Card\\OrvalisContent\\Maps"}},
        {"remembered default folder once",
         {},
         "\\OrvalisContent\\Maps",
         {"\\OrvalisContent\\Maps", "\\Card\\OrvalisContent\\Maps"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        navigator->parseCommandLine(list(c.arguments));
        settingsObject().MapFileName.set(os::Path(fromAscii(c.remembered)));
        os::Vector<os::String> locations;
        navigator->collectMapLocations(locations);
        EXPECT_EQ(texts(locations), c.expected);
    }
}

// Without the atlas a map location is a map file by its extension or a
// folder with map files somewhere below; the order of the list is kept.
TEST_F(MapOpeningTest, TheFilterKeepsMapFilesAndFoldersHoldingThemInOrder) {
    files({"a.ym7", "b.txt", "c.ym3x", "Maps/Europe/d.YM3", "Other/e.txt"});
    root.makeFolder("Empty");
    const Texts all = {"\\Maps", "\\b.txt", "\\a.ym7", "\\Empty", "\\c.ym3x", "\\Other", "\\missing.ym7"};
    os::Vector<os::String> kept = list({"stale"});
    navigator->filterMapLocations(list(all), kept);
    EXPECT_EQ(texts(kept), (Texts{"\\Maps", "\\a.ym7"}));
}

// The reopen job tells the user when it found nothing to open, and only then.
TEST_F(MapOpeningTest, TheReopenJobReportsWhenNoMapOpened) {
    pump();
    navigator->makeReopenJob()->invoke(0, 0);
    EXPECT_EQ(maps->map(), nullptr);
    EXPECT_EQ(pump(), 1) << "the \"Map not opened\" command";
    EXPECT_TRUE(settingsObject().MapFileName.get().isEmpty());

    files({"OrvalisContent/Maps/a.ym3"});
    navigator->makeReopenJob()->invoke(0, 0);
    EXPECT_NE(maps->map(), nullptr);
    EXPECT_EQ(pump(), 0);
}

TEST_F(MapOpeningTest, AnEmptyListOpensNothing) {
    EXPECT_FALSE(navigator->openMaps(os::Vector<os::String>()));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(maps->map(), nullptr);
}

// With the atlas: an out-of-date index leads to building it over the map
// locations; a usable one is opened through its index file, collected
// again without the index when that file is missing.
TEST_F(MapOpeningTest, TheAtlasIsBuiltWhenOutOfDateElseOpenedThroughItsIndex) {
    files({"Maps/m.ym7", "Maps/maps.idx"});
    auto atlas = std::make_unique<FakeAtlas>();
    FakeAtlas* access = atlas.get();
    subsystems.give(ServiceId::Atlas, std::move(atlas));

    access->outOfDate = {"\\Maps"};
    EXPECT_TRUE(navigator->openMaps(list({"\\Maps", "\\nothing", "\\mapsB"})));
    EXPECT_EQ(access->built, (Texts{"\\Maps", "\\mapsB"}));
    EXPECT_TRUE(opener.opened.empty());

    access->outOfDate.clear();
    access->calls.clear();
    access->indexWithIndex = "\\Maps\\missing.idx";
    EXPECT_TRUE(navigator->openMapsAt(fromAscii("\\Maps")));
    EXPECT_EQ(access->calls,
              (Texts{"collect \\Maps 1", "store \\Maps", "collect \\Maps 1", "collect \\Maps 0"}));
    EXPECT_EQ(opener.opened, (Texts{"\\Maps\\maps.idx"}));
    EXPECT_EQ(utf8(Access::openedMapPath(*navigator)), "\\Maps\\maps.idx");
}

// A map of an unknown format is reported and leaves no map; a map with the
// 3D view sets the 3D start, one without clears it.
TEST_F(MapOpeningTest, OpeningReportsBadMapsAndFollowsThe3dView) {
    files({"bad.ym7", "good.ym7"});
    EXPECT_FALSE(navigator->openMapsAt(fromAscii("\\bad.ym7")));
    EXPECT_EQ(maps->map(), nullptr);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(os::testing::toUtf8(platform.boxes[0].second),
              "The file format is not supported or the file is damaged:\n'unknown header'.");

    // The other format and file errors show their own text; none ends the
    // opening with an exception.
    struct Case {
        const char* file;
        const char* box;
    };
    for (const Case& c : {Case{"stale.ym7", "index out of date"}, Case{"broken.ym7", "broken section table"},
                          Case{"unreadable.ym7", "read error"}}) {
        SCOPED_TRACE(c.file);
        files({c.file});
        platform.boxes.clear();
        bool opened = true;
        EXPECT_NO_THROW(opened = navigator->openMapsAt(fromAscii(std::string("\\") + c.file)));
        EXPECT_FALSE(opened);
        EXPECT_EQ(maps->map(), nullptr);
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(os::testing::toUtf8(platform.boxes[0].second), c.box);
    }

    for (bool threeD : {true, false}) {
        SCOPED_TRACE(threeD);
        opener.threeD = threeD;
        EXPECT_TRUE(navigator->openMapsAt(fromAscii("\\good.ym7")));
        EXPECT_EQ(settingsObject().isGLViewAtStartup.get(), threeD);
        EXPECT_EQ(navigator->isRedrawEnabled(), threeD);
    }

    // A location that is not there opens nothing and forgets the folder.
    EXPECT_FALSE(navigator->openMapsAt(fromAscii("\\gone")));
    EXPECT_EQ(maps->map(), nullptr);
    EXPECT_TRUE(settingsObject().MapFileName.get().isEmpty());
}

TEST_F(MapOpeningTest, EveryOpeningStoresItsTimeForTheDiagnostics) {
    os::ManualTickSource ticks(70000);
    os::ScopedTickSource installed(ticks);
    opener.ticks = &ticks;
    files({"bad.ym7", "good.ym7"});
    std::int32_t& shown = app::DiagnosticCounters::at(app::DiagnosticCounters::kMapOpeningTime);
    struct Case {
        const char* file;
        std::uint32_t ms;
        bool opens;
    };
    for (const Case& c :
         {Case{"good.ym7", 1234, true}, Case{"bad.ym7", 40, false}, Case{"good.ym7", 0, true}}) {
        SCOPED_TRACE(c.file);
        shown = -1;
        opener.openingMs = c.ms;
        EXPECT_EQ(navigator->openMapsAt(fromAscii(std::string("\\") + c.file)), c.opens);
        EXPECT_EQ(shown, static_cast<std::int32_t>(c.ms));
    }
    app::DiagnosticCounters::resetAll();
}

// A map the user names that is not there is reported by name, whether it
// comes from the command line or is handed over later; the folders the
// program looks in by itself are not.
TEST_F(MapOpeningTest, AMissingMapTheUserNamedIsReported) {
    platform.boxes.clear();
    navigator->parseCommandLine(list({"\\mine\\gone.ym2"}));
    navigator->openConfiguredMaps();
    EXPECT_EQ(maps->map(), nullptr);
    navigator->openMapsAt(fromAscii("\\elsewhere"));
    std::vector<std::string> boxes;
    for (const auto& box : platform.boxes) boxes.push_back(os::testing::toUtf8(box.second));
    EXPECT_EQ(boxes,
              (Texts{"The map '\\mine\\gone.ym2' was not found.", "The map '\\elsewhere' was not found."}));

    platform.boxes.clear();
    navigator->parseCommandLine(list({}));
    navigator->openConfiguredMaps();
    EXPECT_TRUE(platform.boxes.empty());
}

}  // namespace
}  // namespace program
