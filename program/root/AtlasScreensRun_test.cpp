// The atlas screens in the running program: the map opening's atlas
// building is the atlas creation dialog, which indexes a folder of maps on
// its thread and opens the atlas, or, for a folder without a map, builds
// none and says that the maps were not found; the "Map not opened" command shows its dialog,
// whose no-maps box leads to the Atlases screen and to a quit without the
// question; command 14 re-indexes the chosen maps folder in the dialog's
// single-folder form; the pages' "Open atlas" key and the Settings menu's
// "User maps" run the Atlases screen, whose "Add atlas" opens the file
// picker.  The screens as the program showed them are saved in the look
// folder (atlas_run_*.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "map/atlas/AtlasList.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/testing/DrivenRun.h"
#include "program/testing/WrittenMaps.h"
#include "screens/dialogs/atlasscreens/AtlasCreationDlg.h"
#include "screens/dialogs/atlasscreens/AtlasesDlg.h"
#include "screens/dialogs/atlasscreens/MapNotOpenedDlg.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/mapscreen/pages/KeyActionServices.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBox.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"

namespace program {
namespace {

using testing::Verdict;

std::string hostRoot() { return std::getenv("ORVALIS_ROOT"); }

void writeHost(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(hostRoot()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readHost(const std::string& relative) {
    std::ifstream in(std::filesystem::path(hostRoot()) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text(const ui::TextLabel* label) {
    return label != nullptr ? os::toUtf8String(label->text()) : std::string("(none)");
}

template <class Window>
Window* onTop() {
    return dynamic_cast<Window*>(Navigator::instance()->topWindow());
}

template <class Window>
void waitForTop(const char* what) {
    testing::waitOnApplication([] { return onTop<Window>() != nullptr; }, what);
}

// A tap on the dialog's button, as its command arrives.
template <class Dialog>
void click(Dialog* dialog, ui::ImageButton* button) {
    ui::Command command(ui::ClickableImage::kClickCommand, button);
    dialog->onWidgetCommand(button, command);
}

void saveTop(const char* name) {
    testing::onApplication(
        [name] {
            graphics::Painter picture(graphics::Argb32, testing::kRunWidth, testing::kRunHeight);
            Navigator::instance()->topWindow()->paint(picture);
            graphics::testing::saveForLooking(picture, name);
        },
        name);
}

bool mapOpen() {
    const auto* maps = Navigator::instance()->modules().find<app::CurrentMapModule>();
    return maps != nullptr && maps->map() != nullptr;
}

// Work posted to the application thread without waiting for it: it runs a
// modal screen that the script then plays.
void post(std::function<void()> work) {
    Navigator::instance()->postToHandler(new testing::Work(std::move(work)));
}

void playTheAtlasScreens(Verdict& verdict) {
    const std::vector<std::uint8_t> east = testing::townMap(0x730001);
    const std::vector<std::uint8_t> west = testing::townMap(0x730002);
    writeHost("Mine/east.ym2", std::string(east.begin(), east.end()));
    writeHost("Mine/west.ym2", std::string(west.begin(), west.end()));
    const std::string junk(700, '\x5A');
    writeHost("Broken/only.ym2", junk);

    // Command 14 with the open towns' index up to date: no dialog, and the
    // pending-reopen word cleared.
    testing::onApplication(
        [&] {
            Navigator::instance()->setPendingReopen(1);
            Navigator::instance()->postMessage(command::kReopenAtlas, 0);
        },
        "command 14");
    testing::waitOnApplication([] { return Navigator::instance()->pendingReopen() == 0; },
                               "the re-indexing to clear its word");
    testing::onApplication(
        [&] {
            verdict.check(mapOpen(), "the run's towns were closed");
            verdict.check(onTop<screens::MapWindow>() != nullptr, "a dialog stayed over the map");
        },
        "the map after command 14");

    // The pages' "Open atlas" key and the Settings menu's "User maps" (on
    // offer: the run has the developer switch on) both run the Atlases
    // screen; its Back reports that no atlas was opened.
    testing::onApplication(
        [&] {
            verdict.check(screens::SettingsPageRegistry::instance().userMapsOffered(),
                          "the developer switch does not offer User maps");
        },
        "the Settings menu's offer");
    for (const bool fromKey : {true, false}) {
        bool opened = true;
        bool done = false;
        post([&] {
            opened = fromKey ? screens::KeyActionServices::current().openAtlases()
                             : screens::SettingsPageRegistry::instance().open(screens::MainMenu::kUserMaps);
            done = true;
        });
        waitForTop<screens::AtlasesDlg>(fromKey ? "the Atlases screen of the key"
                                                : "the Atlases screen of the menu");
        testing::onApplication(
            [] { click(onTop<screens::AtlasesDlg>(), onTop<screens::AtlasesDlg>()->backButton()); }, "Back");
        testing::waitOnApplication([&] { return done; }, "the Atlases screen to close");
        verdict.check(!opened,
                      fromKey ? "the key reported an atlas opened" : "the menu reported an atlas opened");
    }

    // A folder of maps without an index: the dialog builds it, opens the
    // atlas and goes by itself.
    bool opened = false;
    testing::onApplication([&] { opened = Navigator::instance()->openMapsAt(os::String(u"\\Mine")); },
                           "the maps of \\Mine");
    verdict.check(opened, "the atlas of \\Mine was not opened");
    testing::onApplication(
        [&] {
            verdict.check(mapOpen(), "no map is open after the building");
            verdict.check(os::toUtf8String(Navigator::instance()->openedMapPath()) == "\\Mine\\Index.078.yti",
                          "the open map is " + os::toUtf8String(Navigator::instance()->openedMapPath()));
            verdict.check(onTop<screens::AtlasCreationDlg>() == nullptr, "the creation dialog stayed");
        },
        "the opened atlas");

    // A folder whose only map file holds no map: the dialog tells why and,
    // as it was asked to open a folder other than the default maps folder,
    // that the maps were not found; the opening ends without a map.
    // This run has no display, so the box that only tells is said on
    // standard error rather than left waiting on the screen for an OK: the
    // hook records what the program's own says.
    static std::vector<std::string> told;
    told.clear();
    testing::onApplication(
        [] {
            ui::setUnseenMessages([](const os::String& caption, const os::String& text) {
                told.push_back(os::toUtf8String(text));
                return tellUnseenMessage(caption, text);
            });
        },
        "the telling boxes recorded");
    bool brokenOpened = true;
    bool brokenDone = false;
    post([&] {
        brokenOpened = Navigator::instance()->openMapsAt(os::String(u"\\Broken"));
        brokenDone = true;
    });
    std::vector<std::string> boxes;
    std::string title;
    testing::waitOnApplication(
        [&] {
            if (auto* dialog = onTop<screens::AtlasCreationDlg>()) title = text(dialog->titleLabel());
            if (auto* box = onTop<ui::MsgBox>(); box != nullptr && onTop<ui::ButtonsMsgBox>() == nullptr) {
                boxes.push_back(os::toUtf8String(box->message()));
                box->closed = true;
            }
            return brokenDone;
        },
        "the end of the opening of \\Broken");
    verdict.check(!brokenOpened, "\\Broken was opened");
    testing::onApplication([] { ui::setUnseenMessages(&tellUnseenMessage); }, "the program's hook back");
    verdict.check(told == std::vector<std::string>{"Maps not found."},
                  "the boxes told: " + std::to_string(told.size()));
    verdict.check(boxes.empty(), "boxes waited on the screen: " + std::to_string(boxes.size()));
    verdict.check(title.empty() || title == "Atlas was not built.",
                  "the dialog's title read \"" + title + "\"");
    verdict.check(readHost("Broken/only.ym2") == junk, "the file of \\Broken changed");

    // Back on top without a map, the map window has the program say so:
    // "Map not opened", its no-maps box, the Atlases screen with the
    // atlases recorded so far, its "Add atlas" opening the file picker; the
    // picker's Back, the screen's Back, then the box's Quit, which ends the
    // program without the quit question.
    testing::waitOnApplication([] { return onTop<ui::ButtonsMsgBox>() != nullptr; }, "the no-maps box");
    saveTop("atlas_run_no_maps_box");
    testing::onApplication(
        [&] {
            // The boxes ask through the program's hook for questions nobody
            // sees (a run without a display), and the picker is the dialog
            // itself.
            verdict.check(ui::unseenQuestions() != nullptr, "no hook for the questions nobody sees");
            verdict.check(screens::FileDlg::installed() == nullptr, "a picker stands in for the file dialog");
            verdict.check(onTop<ui::ButtonsMsgBox>()->buttonCount() == 3,
                          "the no-maps box has not 3 answers");
        },
        "the no-maps box's answers");
    testing::onApplication([] { click(onTop<ui::ButtonsMsgBox>(), onTop<ui::ButtonsMsgBox>()->button(1)); },
                           "Open existing maps");
    waitForTop<screens::AtlasesDlg>("the Atlases screen");
    saveTop("atlas_run_atlases");
    testing::onApplication(
        [&] {
            screens::AtlasListAdapter& rows = onTop<screens::AtlasesDlg>()->adapter();
            std::vector<std::string> names;
            for (std::int32_t row = 0; row < rows.count(); ++row)
                names.push_back(os::toUtf8String(rows.item(row).name));
            verdict.check(!names.empty() && names[0] == "Orvalis maps", "the first row is not the default");
            bool mine = false;
            for (std::int32_t row = 0; row < rows.count(); ++row)
                mine = mine || os::toUtf8String(rows.item(row).path) == "\\Mine";
            verdict.check(mine, "the atlas built of \\Mine is not listed");
        },
        "the Atlases screen's rows");
    // The tap runs the picker, which the script then plays.
    post([] { click(onTop<screens::AtlasesDlg>(), onTop<screens::AtlasesDlg>()->addButton()); });
    testing::waitOnApplication([] { return onTop<screens::FileDlg>() != nullptr; }, "the file picker");
    saveTop("atlas_run_picker");
    testing::onApplication([] { onTop<screens::FileDlg>()->back(); }, "the picker's Back");
    waitForTop<screens::AtlasesDlg>("the Atlases screen again");
    testing::onApplication(
        [] { click(onTop<screens::AtlasesDlg>(), onTop<screens::AtlasesDlg>()->backButton()); },
        "the screen's Back");
    testing::waitOnApplication([] { return onTop<ui::ButtonsMsgBox>() != nullptr; }, "the no-maps box again");
    testing::onApplication([] { click(onTop<ui::ButtonsMsgBox>(), onTop<ui::ButtonsMsgBox>()->button(2)); },
                           "Quit");
}

void theRunEndedAfterQuit(Verdict& verdict) {
    const std::string log = readHost("Program/log.txt");
    for (const char* line :
         {"atlas: indexing maps, the device is kept awake", "atlas: indexing ended",
          "atlas: built the index \\Mine\\Index.078.yti of \\Mine", "atlas: no atlas was built of \\Broken"})
        verdict.check(log.find(line) != std::string::npos,
                      std::string("the log has no line \"") + line + "\"");
}

TEST(AtlasScreensRun, TheProgramsAtlasBuildingAndMapNotOpenedAreTheAtlasScreens) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("ORVALIS_DEVELOPER", "1", 1);
            std::exit(testing::runDriven(ORVALIS_DEFAULT_SKIN, playTheAtlasScreens, theRunEndedAfterQuit));
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace program
