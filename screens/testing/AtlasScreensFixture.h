// The atlas screens run modally through the window layer, in the default
// skin, on a fake clock: a test hands a script of steps to play, calls the
// screen's run function, and reads what the screens asked of the program
// and what the boxes said in one log.  A step runs once the window layer
// pumps; the next step is queued before it runs, so that a step that opens
// a box of its own finds its answer waiting.  A script that ends with a
// screen still open closes it and fails, so that no run can hang.
//
// The atlas folders' maps are the test's: each folder path maps to the
// atlases it holds, and the builder is the test's too, so no map file needs
// to be read or written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "app/testing/RootCardOnly.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/raster/core/GeometryNames.h"
#include "map/atlas/AtlasEntry.h"
#include "map/atlas/IndexingThread.h"
#include "render/testing/DefaultSkinObjects.h"
#include "screens/dialogs/atlasscreens/AtlasScreenServices.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "screens/mapscreen/services/UpdateScreens.h"
#include "ui/testing/FakeDialogTimers.h"

namespace graphics {
class Painter;
}
namespace ui {
class Widget;
}

namespace screens::testing {

std::string asUtf8(const os::String& text);

// What the program is asked, as log lines: "closeAtlas", "openMapsAt \B",
// "command 14", "quit", "reroute", "clearPendingReopen".
class RecordingAtlasServices final : public AtlasScreenServices {
public:
    explicit RecordingAtlasServices(std::vector<std::string>& log) : log_(log) {}

    bool isAtlasOpen() override { return atlasOpen; }
    void closeAtlas() override;
    void openMapsAt(const os::String& path) override;
    void reroute() override { log_.push_back("reroute"); }
    void postCommand(std::int32_t command) override { log_.push_back("command " + std::to_string(command)); }
    void clearPendingReopen() override { log_.push_back("clearPendingReopen"); }
    void quitWithoutPrompt() override { log_.push_back("quit"); }
    map::IndexingServices indexingServices() override { return indexing; }
    bool currentDownload(AtlasDownloadTask& task) override;
    bool installation(AtlasInstallation& record) override;

    bool atlasOpen = false;
    // Opening maps opens an atlas.
    bool opensOnOpenMaps = true;
    map::IndexingServices indexing;
    std::optional<AtlasDownloadTask> download;
    std::optional<AtlasInstallation> installed;

private:
    std::vector<std::string>& log_;
};

class AtlasScreensTest : public app::testing::HostTest {
protected:
    AtlasScreensTest();
    ~AtlasScreensTest() override;

    // --- The maps --------------------------------------------------------------------
    // An atlas of the given map files (device paths).
    static map::AtlasEntry atlas(const char16_t* name, const char16_t* title, std::vector<os::String> files);
    // The folder holds these atlases from now on (none: no maps).
    void holds(const char16_t* folder, std::vector<map::AtlasEntry> atlases);
    // A stored atlas record: folder, map count.
    void stored(const char16_t* folder, std::int32_t maps);
    // The records of the atlas list, default first, as "path maps".
    std::vector<std::string> atlasList();
    // The same without the default atlas.
    std::vector<std::string> userAtlases();

    // --- Scripts -----------------------------------------------------------------------
    struct Step {
        template <class F>
        Step(F f, bool runsFirst = false) : action(std::move(f)), waits(runsFirst) {}
        std::function<void()> action;
        // The step runs before the next one is queued.
        bool waits;
    };
    // Queues the steps, once what is left of an earlier script has run;
    // they run while the next call runs its screens.
    void play(std::vector<Step> steps);
    // Fires the fake clock's timers due within ms.
    Step tick(std::uint32_t ms);
    // Waits for the indexing thread of the top dialog to end; its result
    // comes before the next step.
    Step waitForIndexing();
    // Answers the top message box with its button of index (a question's
    // first and second, a stacked box's in order, a prompt's action and
    // cancel), logging "box <name>: <message>" first.
    Step answer(std::int32_t index);
    // A tap at the middle of the widget the getter gives on the top window.
    Step tap(std::function<ui::Widget*()> widget);
    // A key of the given code, pressed and released.
    Step key(std::uint8_t code);
    // Logs "top <caption>" of the top window.
    Step noteTop();
    Step call(std::function<void()> action) { return Step(std::move(action)); }

    // Paints the window at the main window's size and saves it for looking.
    void look(app::Window& window, const char* name, graphics::Painter& page);
    // Pixels of the rectangle of page that differ from colour.
    static std::int32_t pixelsOtherThan(const graphics::Painter& page, const graphics::Rect& r,
                                        graphics::Color colour);

    std::vector<std::string> log;
    os::testing::TempDeviceRoot root_;
    app::testing::RootCardOnly cards_;
    ui::testing::FakeDialogTimers timers_;
    RecordingAtlasServices services{log};
    // The folder the picker chooses; empty: the user cancels.
    os::String pickerChoice;
    std::int32_t pickerRuns = 0;
    // What the builder returns for a folder (default: its number of maps);
    // it may throw what the atlas builder throws.
    std::function<std::int32_t(const map::AtlasContent&, os::ProgressBase&)> builder;
    std::vector<std::string> builtFolders;
    // The folders whose maps were described.
    std::vector<std::string> describedFolders;

private:
    class ScriptedPicker;
    class MarketScreens;
    void runNext();

    std::unique_ptr<ScriptedPicker> picker_;
    std::unique_ptr<MarketScreens> market_;
    std::optional<render::testing::DefaultSkinObjects> skin_;
    std::map<std::u16string, std::vector<map::AtlasEntry>> folders_;
    std::deque<Step> script_;

protected:
    // Runs on the market's map list screen.
    std::function<void()> onMarket;
};

}  // namespace screens::testing
