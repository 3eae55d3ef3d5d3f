// The file picker over a temporary folder tree: what each mode lists and
// chooses, the extension a saved name gets and the question before a file
// is replaced, the writable-folder mode, Up with its scroll position, a new
// folder, the remembered folder and type, the root that keeps the user
// inside, and a modal run driven by taps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "graphics/codecs/BitmapFile.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "screens/dialogs/filepicker/FileListModel.h"
#include "settings/Settings.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/dialogs/msgbox/MsgBox.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/lists/ListView.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens {
namespace {

namespace img = graphics::img;

// The tests compare narrow strings, so a failed expectation prints readable text and can be
// checked against plain literals.
std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// What the boxes were asked or told, in order.
std::vector<std::string> gBoxes;
// The answer the replaced question box gives: true returns 1 (Yes), false returns 0 (No). A test
// sets it before the step that asks.
bool gYes = false;
// The names the entry dialog answers with, first to last; "" cancels.
std::vector<std::string> gEntries;
// The text each entry dialog was opened with, in order. It shows what the picker offers on a
// second try, for example the refused name "Sub" after the first "New Folder".
std::vector<std::string> gEntryTexts;

class FilePickerTest : public app::testing::HostTest {
protected:
    // frames_ is built from cache_, so cache_ must stay declared before it. Both are made current
    // before a test body creates a dialog.
    FilePickerTest() : frames_(cache_) {
        app::testing::freshSettings();
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        skin_.skin().setLogPixel(1);
        // The folder icons share one picture because the tests tell them apart by their spec
        // pointer, not by pixels. The size and colour of the file icon do matter: the images test
        // expects 16 x 16 thumbnails and looks for 0xFFE0B040 where a broken picture falls back to
        // the icon.
        for (const graphics::ImageSpec* image :
             {&img::kDsFolder, &img::kDsFolderF, &img::kDsFolderS, &img::kDsFolderFs, &img::kDsTrackFile})
            cache_.add(image->named.id, ui::testing::NinePatchBuilder(16, 16, 0xFFE0B040u).build());
        for (const graphics::ImageSpec* button :
             {&img::kTmBack, &img::kTmBackP, &img::kTmOk, &img::kTmOkP, &img::kTmOkD, &img::kBmFolderUp,
              &img::kBmFolderUpP, &img::kBmFolderUpD, &img::kBmFolderCreate, &img::kBmFolderCreateP,
              &img::kBmFolderCreateD})
            cache_.add(button->named.id, ui::testing::NinePatchBuilder(48, 32, 0xFF2060A0u).build());
        for (const graphics::ImageSpec* frame :
             {&img::kNpComboboxPanel, &img::kNpGroupBoxComboBody, &img::kNpGroupBoxComboHeader,
              &img::kNpCombobox, &img::kNpComboboxP})
            cache_.add(frame->named.id, ui::testing::NinePatchBuilder(40, 30, 0xFF586878u)
                                            .stretchColumns(4, 32)
                                            .stretchRows(4, 22)
                                            .contentColumns(4, 32)
                                            .contentRows(4, 22)
                                            .build());
        // The title band stretches across the screen, as a skin's does.
        cache_.add(img::kDlgTitle.named.id, ui::testing::NinePatchBuilder(40, 36, 0xFF202830u)
                                                .stretchColumns(10, 20)
                                                .contentColumns(0, 40)
                                                .contentRows(0, 36)
                                                .build());
        // Plain rows, and rows whose right 24 pixels are the select-folder
        // (or create-atlas) action area.
        for (const graphics::ImageSpec* row :
             {&img::kNpListFirstItem, &img::kNpListFirstItemP, &img::kNpListItem, &img::kNpListItemP,
              &img::kNpListLastItem, &img::kNpListLastItemP, &img::kNpListSingleItem,
              &img::kNpListSingleItemP})
            cache_.add(row->named.id, ui::testing::NinePatchBuilder(40, 40, 0xFF404040u)
                                          .stretchColumns(2, 36)
                                          .stretchRows(2, 36)
                                          .contentColumns(2, 36)
                                          .contentRows(2, 36)
                                          .build());
        // These images have the same stretch and content columns as the plain rows but are 64
        // pixels wide instead of 40, so 24 pixels more lie outside both. The other colour,
        // 0xFF305030 against 0xFF404040, lets the drawing test tell which look was used from a
        // single pixel.
        for (const graphics::ImageSpec* row :
             {&img::kNpListFirstItemSelectFolder, &img::kNpListFirstItemSelectFolderP,
              &img::kNpListItemSelectFolder, &img::kNpListItemSelectFolderP,
              &img::kNpListLastItemSelectFolder, &img::kNpListLastItemSelectFolderP,
              &img::kNpListSingleItemSelectFolder, &img::kNpListSingleItemSelectFolderP,
              &img::kNpListFirstItemCreateAtlas, &img::kNpListFirstItemCreateAtlasP,
              &img::kNpListItemCreateAtlas, &img::kNpListItemCreateAtlasP, &img::kNpListLastItemCreateAtlas,
              &img::kNpListLastItemCreateAtlasP, &img::kNpListSingleItemCreateAtlas,
              &img::kNpListSingleItemCreateAtlasP})
            cache_.add(row->named.id, ui::testing::NinePatchBuilder(64, 40, 0xFF305030u)
                                          .stretchColumns(2, 36)
                                          .stretchRows(2, 36)
                                          .contentColumns(2, 36)
                                          .contentRows(2, 36)
                                          .build());
        // The globals outlive a fixture, so what an earlier test recorded or left unanswered must
        // be dropped here, or it would show up in the next test's expectations.
        gBoxes.clear();
        gEntries.clear();
        gEntryTexts.clear();
        gYes = false;
        // Errors are recorded instead of shown, with a prefix that keeps them apart from the
        // questions in the same list.
        ui::setErrorBox(
            [](const os::String&, const os::String& text) { gBoxes.push_back("error: " + utf8(text)); });
        // Records the question and answers at once from gYes, so okButton() returns without a
        // message loop having to run.
        ui::setUnseenQuestions([](const ui::UnseenQuestion& question) -> std::int32_t {
            gBoxes.push_back("ask: " + utf8(question.text));
            return gYes ? 1 : 0;
        });
        // Stands in for the modal entry dialog: returning 0 cancels, returning 1 accepts with the
        // text replaced. With gEntries {"Sub", " Fresh "} the first call answers "Sub", the second
        // " Fresh ", and a third would cancel.
        ui::EntryDialogs::setRunner(
            [](const ui::EntryDialogRequest& request, os::String& text) -> std::int32_t {
                // Recorded before the answer is looked up, so a dialog that is then cancelled is
                // listed too.
                gEntryTexts.push_back(utf8(request.text));
                // When the answers have run out the dialog is cancelled. A picker that keeps
                // asking for another name therefore comes to an end instead of looping.
                if (gEntries.empty()) return 0;
                // Taken as a copy, because erasing the first element would leave a reference to it
                // dangling.
                const std::string next = gEntries.front();
                gEntries.erase(gEntries.begin());
                if (next.empty()) return 0;
                text = os::fromUtf8(next.data(), next.size());
                return 1;
            });
        // The tree gives each rule something to show: B.GPX for matching and sorting without
        // regard to case, c.txt for a file the first type leaves out, Sub with one file of each
        // type, Empty with none, and Locked, which loses its write bits below.
        root_.makeFolder("Data");
        root_.makeFolder("Data/Sub");
        root_.makeFolder("Data/Empty");
        root_.makeFolder("Data/Locked");
        root_.writeFile("Data/a.gpx", "a");
        root_.writeFile("Data/B.GPX", "bb");
        root_.writeFile("Data/c.txt", "c");
        root_.writeFile("Data/Sub/d.gpx", "d");
        root_.writeFile("Data/Sub/e.txt", "e");
        ::chmod(root_.hostOf("Data/Locked").c_str(), 0555);
        // Type 0 has an extension, "gpx", which is added to a saved name that has none. Many
        // expectations count on this index and on type 1 being the text type.
        gpx_.push_back(std::make_unique<FilterRow>(
            FilterRow{{u"GPX", nullptr}, os::String(u"*.gpx"), os::String(u"gpx")}));
        // Type 1 has a mask but an empty extension, so a name saved with it stays as typed:
        // "track" gives "track", not "track.txt".
        gpx_.push_back(
            std::make_unique<FilterRow>(FilterRow{{u"Text", nullptr}, os::String(u"*.txt"), os::String()}));
    }
    // The hooks and current services are taken back in the body, while cache_ and frames_ still
    // exist. The members are destroyed after it, and the toolkit would otherwise be left pointing
    // at them.
    ~FilePickerTest() override {
        ::chmod(root_.hostOf("Data/Locked").c_str(), 0755);
        ui::EntryDialogs::setRunner(nullptr);
        ui::setUnseenQuestions(nullptr);
        ui::setErrorBox(nullptr);
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
        app::testing::dropSettings();
    }

    // The listed names in the model's order, with "/" after a folder, so one comparison checks
    // order, filtering and kind together. The top level's entry "\" comes out as "\/".
    static std::vector<std::string> rows(FileDlg& dlg) {
        std::vector<std::string> out;
        for (const auto& item : dlg.model().items())
            out.push_back(utf8(item->displayName) + (item->isFolder ? "/" : ""));
        return out;
    }
    // Gives -1 when the name is not listed. Most callers pass the row straight on, so a test that
    // depends on a file being there should check the row first.
    static std::int32_t rowOf(FileDlg& dlg, const char16_t* name) {
        return dlg.model().rowOf(os::String(name));
    }

    // Paths such as \Data\a.gpx in the tests are found below this temporary root. It is declared
    // first and so destroyed last, after the other members.
    os::testing::TempDeviceRoot root_;
    graphics::testing::ScopedSkin skin_;
    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_;
    FilterRows gpx_;
};

// The same tree goes through all five modes. Open starts with Ok disabled, as a file has yet to be
// picked, while Save has the name "x" from its start path and the folder modes can take the
// current folder as it is. Locked is listed like the others; being unwritable does not hide it.
TEST_F(FilePickerTest, EachModeListsAndEnablesAsItShould) {
    const struct Case {
        std::int32_t mode;
        const char* caption;
        std::vector<std::string> rows;
        bool ok;
    } cases[] = {
        {FileDlg::kSave, "Save File", {"Empty/", "Locked/", "Sub/", "a.gpx", "B.GPX"}, true},
        {FileDlg::kOpen, "Open File", {"Empty/", "Locked/", "Sub/", "a.gpx", "B.GPX"}, false},
        {FileDlg::kFolder, "Open folder", {"Empty/", "Locked/", "Sub/"}, true},
        {FileDlg::kWritableFolder, "Open folder", {"Empty/", "Locked/", "Sub/"}, true},
        {FileDlg::kCallersFolder,
         "Choose maps",
         {"Empty/", "Locked/", "Sub/", "a.gpx", "B.GPX", "c.txt"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Only the save case has a last part that names a file: \Data\x is split into the folder
        // \Data and the name x. The caption is passed in each case, but the expected texts show
        // that just kCallersFolder uses it.
        FileDlg dlg(c.mode, os::String(u"Tracks"), gpx_,
                    os::String(c.mode == FileDlg::kSave ? u"\\Data\\x" : u"\\Data"), 0, os::String(u"\\"),
                    os::String(u"Choose maps"));
        EXPECT_EQ(utf8(dlg.caption()), c.caption);
        EXPECT_EQ(utf8(dlg.currentFolder()), "\\Data");
        EXPECT_EQ(rows(dlg), c.rows);
        EXPECT_EQ(dlg.okEnabled(), c.ok);
        EXPECT_TRUE(dlg.upEnabled());
    }
}

TEST_F(FilePickerTest, FolderIconsTellWhatAFolderHolds) {
    // Sub already holds d.gpx. With a folder inside as well it has both marks and gets
    // kDsFolderFs, while Empty has neither and keeps kDsFolder.
    root_.makeFolder("Data/Sub/Deeper");
    FileDlg dlg(FileDlg::kOpen, os::String(u"Tracks"), gpx_, os::String(u"\\Data"), 0, os::String(u"\\"));
    EXPECT_EQ(dlg.model().item(rowOf(dlg, u"Sub"))->icon, &img::kDsFolderFs);
    EXPECT_EQ(dlg.model().item(rowOf(dlg, u"Empty"))->icon, &img::kDsFolder);
    EXPECT_EQ(dlg.model().item(rowOf(dlg, u"a.gpx"))->icon, &img::kDsTrackFile);
    EXPECT_EQ(utf8(dlg.model().item(rowOf(dlg, u"B.GPX"))->sizeText).empty(), false);
    // A relative name is resolved against the current folder, so "Sub" leads from \Data to
    // \Data\Sub. Deeper holds nothing, hence the unmarked icon.
    dlg.navigate(os::String(u"Sub"), false);
    EXPECT_EQ(dlg.model().item(rowOf(dlg, u"Deeper"))->icon, &img::kDsFolder);
}

// Follows one choice from the list to the settings and back into the next dialogs. Activating a
// folder row moves into it and leaves the dialog open; activating a file row chooses it and
// closes.
TEST_F(FilePickerTest, OpeningEntersFoldersAndChoosesAFileWithItsFolderAndType) {
    FileDlg dlg(FileDlg::kOpen, os::String(u"Tracks"), gpx_, os::String(u"\\Data"), 0, os::String(u"\\"));
    dlg.activateRow(rowOf(dlg, u"Sub"));
    EXPECT_EQ(utf8(dlg.currentFolder()), "\\Data\\Sub");
    EXPECT_EQ(rows(dlg), (std::vector<std::string>{"d.gpx"}));
    EXPECT_FALSE(dlg.chosen());
    // Changing the type lists the current folder again rather than going back to the start: d.gpx
    // disappears and e.txt takes row 0, which the next step activates.
    dlg.setFilter(1);
    EXPECT_EQ(rows(dlg), (std::vector<std::string>{"e.txt"}));
    dlg.activateRow(0);
    EXPECT_TRUE(dlg.chosen());
    EXPECT_TRUE(dlg.closed);
    // The result is 0 although a file was chosen, so chosen() is what tells a choice here, not the
    // result.
    EXPECT_EQ(dlg.result, 0);
    EXPECT_EQ(utf8(dlg.chosenPath()), "\\Data\\Sub\\e.txt");
    EXPECT_EQ(dlg.chosenFilter(), 1);
    // The folder and the type are stored under the purpose key, so dialogs with another key do not
    // see them. The default -1 cannot be mistaken for a stored type, since types count from 0.
    settings::Settings& s = settings::Settings::instance();
    EXPECT_EQ(utf8(s.BrowserPaths.get(os::String(u"Tracks"))), "\\Data\\Sub");
    EXPECT_EQ(s.BrowserFilters.get(os::String(u"Tracks"), -1), 1);

    // The next dialog with the key opens there, with that type.
    FileDlg again(FileDlg::kOpen, os::String(u"Tracks"), gpx_, os::String(), 0, os::String(u"\\"));
    // An empty start path lets the remembered folder in. The remembered type likewise wins over
    // the 0 passed to the constructor.
    EXPECT_EQ(utf8(again.currentFolder()), "\\Data\\Sub");
    EXPECT_EQ(again.filterIndex(), 1);
    // A remembered folder that is gone falls back to the device root.
    root_.writeFile("Data/Sub/d.gpx", "");
    os::File::remove(os::Path(u"\\Data\\Sub"), true);
    FileDlg gone(FileDlg::kOpen, os::String(u"Tracks"), gpx_, os::String(), 0, os::String(u"\\"));
    // The fallback goes to the root and not to \Data, although that parent still exists. A start
    // path handed in by the caller behaves differently: it climbs to the nearest existing folder,
    // as the root test shows.
    EXPECT_EQ(utf8(gone.currentFolder()), "\\");
}

TEST_F(FilePickerTest, SavingAppendsTheTypesExtensionAndAsksBeforeReplacing) {
    // Each case types a name, picks a type and presses Ok. "track" with type 0 becomes track.gpx,
    // with type 1 it stays track, and track.kml keeps its own extension. "a" becomes a.gpx, which
    // exists, so the question names the completed path and not the typed text.
    const struct Case {
        const char* what;
        const char16_t* name;
        std::int32_t type;
        bool yes;
        bool chosen;
        const char* path;
        std::vector<std::string> boxes;
    } cases[] = {
        {"gpx type", u"track", 0, false, true, "\\Data\\track.gpx", {}},
        {"type without extension", u"track", 1, false, true, "\\Data\\track", {}},
        {"an extension of its own", u"track.kml", 0, false, true, "\\Data\\track.kml", {}},
        {"existing, No",
         u"a",
         0,
         false,
         false,
         "",
         {"ask: '" + root_.hostPath().substr(0, 0) +
          "\\Data\\a.gpx' already exists.\nDo you want to replace it?"}},
        {"existing, Yes",
         u"a",
         0,
         true,
         true,
         "\\Data\\a.gpx",
         {"ask: '\\Data\\a.gpx' already exists.\nDo you want to replace it?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is shared by the cases, so it has to be empty before each one for the
        // comparison with c.boxes to hold.
        gBoxes.clear();
        gYes = c.yes;
        FileDlg dlg(FileDlg::kSave, os::String(u"Tracks"), gpx_, os::String(u"\\Data\\x"), 0,
                    os::String(u"\\"));
        // The type is set before the name because a change of type can rewrite the name's
        // extension. The other way round, the name under test would no longer be the one typed.
        dlg.setFilter(c.type);
        dlg.setName(os::String(c.name));
        dlg.okButton();
        EXPECT_EQ(dlg.chosen(), c.chosen);
        EXPECT_EQ(dlg.closed, c.chosen) << "No keeps the dialog open";
        EXPECT_EQ(utf8(dlg.chosenPath()), c.path);
        EXPECT_EQ(gBoxes, c.boxes);
        if (c.chosen) {
            EXPECT_EQ(dlg.chosenFilter(), c.type);
        }
        // After No the name is still "a", not "a.gpx": the extension was added to the path being
        // tried, not to the name the user goes on editing.
        if (!c.chosen) {
            EXPECT_EQ(utf8(dlg.name()), "a") << "the state stays";
        }
    }
}

// A dot cannot be typed in the name, so the extension the first type gave
// the name follows the type the user chooses; a name's own other extension
// stays.
TEST_F(FilePickerTest, TheNamesExtensionFollowsTheChosenType) {
    // Appended as type 2, after GPX (0) and Text (1). Two types with different extensions are
    // needed to see one replaced by the other.
    gpx_.push_back(
        std::make_unique<FilterRow>(FilterRow{{u"KML", nullptr}, os::String(u"*.kml"), os::String(u"kml")}));
    FileDlg dlg(FileDlg::kSave, os::String(u"Tracks"), gpx_, os::String(u"\\Data\\x"), 0, os::String(u"\\"));
    EXPECT_EQ(utf8(dlg.name()), "x.gpx");
    const struct Step {
        // Each step works on the name the step before left, so their order matters. Starting from
        // x.gpx, type 2 swaps the extension, type 1 removes it because it has none, and type 0
        // adds its own again.
        std::int32_t type;
        const char* name;
    } steps[] = {{2, "x.kml"}, {1, "x"}, {0, "x.gpx"}, {1, "x"}, {2, "x.kml"}};
    for (const Step& step : steps) {
        dlg.setFilter(step.type);
        EXPECT_EQ(utf8(dlg.name()), step.name) << "type " << step.type;
    }
    // The text type has the mask *.txt but no extension, so ".txt" belongs to no type here and is
    // kept as part of the name.
    dlg.setName(os::String(u"track.txt"));
    dlg.setFilter(0);
    EXPECT_EQ(utf8(dlg.name()), "track.txt") << "an extension of the name's own";
    // Upper case does not hide a type's extension. Track.KML counts as a KML name, so going back
    // to type 0 gives Track.gpx and not Track.KML.gpx.
    dlg.setName(os::String(u"Track.KML"));
    dlg.setFilter(2);
    dlg.setFilter(0);
    EXPECT_EQ(utf8(dlg.name()), "Track.gpx");
    dlg.okButton();
    // The name already ends in the type's extension, so Ok does not add a second one.
    EXPECT_EQ(utf8(dlg.chosenPath()), "\\Data\\Track.gpx");
}

TEST_F(FilePickerTest, SaveModeStartsWithTheNameAndItsExtensionAndTakesTappedNames) {
    // The start name "b" is first completed to b.gpx and then found in the list as B.GPX, which
    // has to be a comparison without regard to case.
    FileDlg dlg(FileDlg::kSave, os::String(u"Tracks"), gpx_, os::String(u"\\Data\\b"), 0, os::String(u"\\"));
    EXPECT_EQ(utf8(dlg.name()), "b.gpx");
    EXPECT_EQ(dlg.model().selectedRow(), rowOf(dlg, u"B.GPX")) << "the listed file of that name";
    dlg.selectRow(rowOf(dlg, u"a.gpx"));
    // A tapped file gives its name without the type's extension, unlike the start name above,
    // which shows it. Ok adds it again when the path is made.
    EXPECT_EQ(utf8(dlg.name()), "a");
    // A name of blanks alone counts as empty, so there is nothing Ok could save to.
    dlg.setName(os::String(u"  "));
    EXPECT_FALSE(dlg.okEnabled());
}

TEST_F(FilePickerTest, TheWritableFolderModeRefusesAFolderThatCannotBeWritten) {
    // The check goes by the folder's mode bits, so it holds for root too.
    ASSERT_FALSE(os::File::isWritableFolder(os::Path(u"\\Data\\Locked")))
        << "a folder of mode 0555 reads as writable";
    FileDlg dlg(FileDlg::kWritableFolder, os::String(u"Music"), gpx_, os::String(u"\\Data\\Locked"), 0,
                os::String(u"\\"));
    // Ok in a folder mode takes the current folder. Here it is refused, the dialog stays open and
    // nothing is chosen, so the user can go elsewhere.
    dlg.okButton();
    EXPECT_FALSE(dlg.chosen());
    EXPECT_FALSE(dlg.closed);
    EXPECT_EQ(gBoxes,
              std::vector<std::string>{"error: Can't write to selected folder. Please choose another one."});
    // A folder that cannot be written cannot take a new folder either, so the button is off as
    // well.
    EXPECT_FALSE(dlg.newFolderEnabled());
    // The plain folder mode does not ask.
    FileDlg plain(FileDlg::kFolder, os::String(u"Music"), gpx_, os::String(u"\\Data\\Locked"), 0,
                  os::String(u"\\"));
    plain.okButton();
    EXPECT_TRUE(plain.chosen());
    EXPECT_EQ(utf8(plain.chosenPath()), "\\Data\\Locked");
    // A writable one is taken.
    FileDlg writable(FileDlg::kWritableFolder, os::String(u"Music"), gpx_, os::String(u"\\Data"), 0,
                     os::String(u"\\"));
    // The row is entered first, and Ok then takes the folder the dialog is in, which is why the
    // path ends in Sub.
    writable.activateRow(rowOf(writable, u"Sub"));
    writable.okButton();
    EXPECT_TRUE(writable.chosen());
    EXPECT_EQ(utf8(writable.chosenPath()), "\\Data\\Sub");
}

TEST_F(FilePickerTest, UpSelectsTheFolderLeftAndRestoresItsScrollPosition) {
    root_.makeFolder("Many");
    // The numbers are padded to two digits so that sorting by name gives the numeric order: F00 is
    // row 0 and F25 is row 25.
    for (int i = 0; i < 40; ++i)
        root_.makeFolder("Many/F" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    FileDlg dlg(FileDlg::kOpen, os::String(u"Tracks"), gpx_, os::String(u"\\Many"), 0, os::String(u"\\"));
    // The list needs a size before it can scroll; the rows are taller together than this screen.
    dlg.setScreenSize(800, 480);
    dlg.listView()->scrollToRow(20);
    // The top row is read back instead of being assumed to be 20. It must be above 0, or a list
    // that simply went back to the start would pass the check further down.
    const std::int32_t top = dlg.listView()->topRow();
    ASSERT_GT(top, 0);
    dlg.activateRow(rowOf(dlg, u"F25"));
    EXPECT_EQ(utf8(dlg.currentFolder()), "\\Many\\F25");
    // Entering a folder pushes the top row of the list being left, and Up takes it off again. The
    // history thus has one entry per folder entered and is empty when the user is back where the
    // dialog opened.
    EXPECT_EQ(dlg.scrollHistory(), std::vector<std::int32_t>{top});
    dlg.up();
    EXPECT_EQ(utf8(dlg.currentFolder()), "\\Many");
    EXPECT_EQ(dlg.model().selectedRow(), rowOf(dlg, u"F25"));
    EXPECT_EQ(dlg.listView()->topRow(), top);
    EXPECT_TRUE(dlg.scrollHistory().empty());
}

TEST_F(FilePickerTest, TheChainAndTheTopLevel) {
    FileDlg dlg(FileDlg::kFolder, os::String(u"Music"), gpx_, os::String(u"\\Data\\Sub"), 0,
                os::String(u"\\"));
    std::vector<std::string> names;
    for (const os::String& n : dlg.chainNames()) names.push_back(utf8(n));
    // Entry 0 is the top level, whose path is empty, entry 1 the device root, and the last entry
    // the current folder. The tests below pick entries by these indices.
    EXPECT_EQ(names, (std::vector<std::string>{"My device", "\\", "Data", "Sub"}));
    dlg.chooseChainEntry(2);  // the direct parent: as Up
    EXPECT_EQ(utf8(dlg.currentFolder()), "\\Data");
    EXPECT_EQ(dlg.model().selectedRow(), rowOf(dlg, u"Sub"));
    dlg.chooseChainEntry(0);
    EXPECT_EQ(utf8(dlg.currentFolder()), "");
    EXPECT_EQ(rows(dlg), (std::vector<std::string>{"\\/"})) << "the alias table's entries";
    // The top level is a list of aliases and not a folder on the device, so there is nothing above
    // it, nowhere to create a folder and nothing for Ok to choose.
    EXPECT_FALSE(dlg.upEnabled());
    EXPECT_FALSE(dlg.newFolderEnabled());
    EXPECT_FALSE(dlg.okEnabled());
    dlg.activateRow(0);
    EXPECT_EQ(utf8(dlg.currentFolder()), "\\");
}

TEST_F(FilePickerTest, ARootKeepsTheUserInside) {
    // The root is \Data. A start outside it is replaced by the root, one inside is kept, and a
    // missing folder inside gives way to the nearest one that exists: \Data\Sub\Gone opens
    // \Data\Sub.
    const struct Case {
        const char16_t* start;
        const char* current;
    } cases[] = {{u"\\Elsewhere", "\\Data"},
                 {u"\\Data\\Sub", "\\Data\\Sub"},
                 {u"\\Data\\Sub\\Gone", "\\Data\\Sub"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        FileDlg dlg(FileDlg::kCallersFolder, os::String(u"Media files"), gpx_, os::String(c.start), 0,
                    os::String(u"\\Data"));
        EXPECT_EQ(utf8(dlg.currentFolder()), c.current);
        // With a root of its own the chain begins with the purpose key instead of "My device", so
        // it offers no entry that leads out of the root.
        EXPECT_EQ(utf8(dlg.chainNames().front()), "Media files");
    }
    FileDlg dlg(FileDlg::kCallersFolder, os::String(u"Media files"), gpx_, os::String(u"\\Data"), 0,
                os::String(u"\\Data"));
    EXPECT_FALSE(dlg.upEnabled()) << "the root is the top";
}

// The message loop's command that answers the warning box on top.
constexpr std::int32_t kAnswerWarning = 4;
// Fails and closes a box that the answer left open.
constexpr std::int32_t kWarningAnswered = 5;

TEST_F(FilePickerTest, ANewFolderWithAnExistingNameAsksAgain) {
    // The warning is the toolkit's warning box, run modally and closed
    // with the back key, as a user does.
    app.onCommand = [this](std::int32_t id, std::intptr_t) {
        // Runs after the answer. If the back key worked, the box is gone, the cast gives null and
        // nothing happens; otherwise the test fails and the box is closed so that its loop can
        // end.
        if (id == kWarningAnswered) {
            if (auto* open = dynamic_cast<ui::MsgBox*>(app.topWindow())) {
                ADD_FAILURE() << "the back key did not close the box";
                open->closed = true;
            }
            return;
        }
        if (id != kAnswerWarning) return;
        // The cast also checks the kind of box: another window on top gives null and fails here,
        // before any key is sent.
        auto* box = dynamic_cast<ui::OkMsgBox*>(app.topWindow());
        ASSERT_NE(box, nullptr) << "no box on top";
        // Noted before the keys go out, because the box may be gone once they are handled.
        gBoxes.push_back(utf8(box->name()) + ": " + utf8(box->message()));
        app::KeyDownEvent down(1, static_cast<std::uint8_t>(ui::StdDlg::kBackKey), 0);
        raiseOnPlatform(down);
        app::KeyUpEvent up(1, static_cast<std::uint8_t>(ui::StdDlg::kBackKey), 0);
        raiseOnPlatform(up);
    };
    bringUp();
    // Both messages are posted before newFolder(), which does not return while the warning is
    // open. They wait in the queue until the box's own loop takes them, the answer first and the
    // check after it.
    app.postMessage(kAnswerWarning, 0);
    app.postMessage(kWarningAnswered, 0);
    gEntries = {"Sub", " Fresh "};
    FileDlg dlg(FileDlg::kFolder, os::String(u"Music"), gpx_, os::String(u"\\Data"), 0, os::String(u"\\"));
    dlg.newFolder();
    // Two dialogs were opened. The second starts with the refused "Sub", so the user can change it
    // instead of typing a name afresh.
    EXPECT_EQ(gEntryTexts, (std::vector<std::string>{"New Folder", "Sub"}));
    EXPECT_EQ(gBoxes, std::vector<std::string>{
                          "WarningMsgBox: Folder 'Sub' already exists. Please select a different name."});
    // The answer was " Fresh " with blanks around it, and the folder made is "Fresh", so the name
    // is trimmed before it is used.
    EXPECT_TRUE(os::File::isDirectory(os::Path(u"\\Data\\Fresh")));
    EXPECT_EQ(utf8(dlg.currentFolder()), "\\Data") << "the new folder is not entered";
    EXPECT_GE(rowOf(dlg, u"Fresh"), 0);
    // Cancel changes nothing.
    gEntries = {""};
    dlg.newFolder();
    EXPECT_EQ(rows(dlg), (std::vector<std::string>{"Empty/", "Fresh/", "Locked/", "Sub/"}));
}

// Messages into the modal loop.
constexpr std::int32_t kTapRow = 1;  // parameter: the row
constexpr std::int32_t kTapBack = 2;
// Closes a dialog the taps did not close, so that a fault fails instead of
// hanging (parameter: the run it belongs to; it may arrive in the next one).
constexpr std::int32_t kEnd = 3;

// Drives FileDlg::run through its real message loop. run() blocks until the dialog closes, so the
// taps are posted beforehand and handled by app.onCommand while the dialog is on top.
TEST_F(FilePickerTest, TheRunFunctionsOpenTheDialogModally) {
    ASSERT_EQ(FileDlg::installed(), nullptr);
    std::vector<std::string> seen;
    // Tells which run a kEnd belongs to. The first dialog closes on its second tap, which leaves
    // its kEnd with parameter 1 in the queue; if that arrives during run 2 the numbers differ and
    // it is ignored.
    std::intptr_t run = 1;
    app.onCommand = [&](std::int32_t id, std::intptr_t parameter) {
        auto* dlg = dynamic_cast<FileDlg*>(app.topWindow());
        if (id == kEnd) {
            if (dlg && parameter == run) {
                ADD_FAILURE() << "the dialog is still open";
                dlg->closed = true;
            }
            return;
        }
        if (id == kEnd) return;
        ASSERT_NE(dlg, nullptr);
        // Noted before the tap takes effect, so the list holds the folder each tap was made in:
        // \Data for the first, \Data\Sub for the second.
        seen.push_back(utf8(dlg->currentFolder()));
        if (id == kTapBack) {
            const ui::Rect r = dlg->backButton()->bounds();
            dlg->pointerDown((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
            dlg->pointerUp((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
            return;
        }
        ASSERT_EQ(id, kTapRow);
        ui::ListView* list = dlg->listView();
        const ui::Rect bounds = list->bounds();
        const std::int32_t x = (bounds.x0 + bounds.x1) / 2;
        // Finds the row by asking the list about one pixel line after another, so the test does
        // not depend on row heights or the scroll position. The tap lands two pixels below the
        // first line that belongs to the row.
        for (std::int32_t y = bounds.y0; y < bounds.y1; ++y) {
            if (list->rowAt(ui::Point{x, y}, nullptr) != parameter) continue;
            dlg->pointerDown(x, y + 2);
            dlg->pointerUp(x, y + 2);
            return;
        }
        // Reached when no line belongs to the row. The bounds are printed because a list without
        // height is one way to get here.
        ADD_FAILURE() << "row " << parameter << " is not on the screen: " << bounds.x0 << "," << bounds.y0
                      << " " << bounds.x1 << "," << bounds.y1;
    };
    bringUp();
    // Passed in as the start path and filled with the chosen file when run() returns true.
    os::String path(u"\\Data");
    // Rows are counted in the folder shown when the message arrives. Row 2 of \Data follows Empty
    // and Locked; after that tap, row 0 is the first row of \Data\Sub.
    app.postMessage(kTapRow, 2);  // "Sub"
    app.postMessage(kTapRow, 0);  // "d.gpx"
    app.postMessage(kEnd, 1);
    EXPECT_TRUE(FileDlg::run(os::String(u"Tracks"), gpx_, path));
    EXPECT_EQ(utf8(path), "\\Data\\Sub\\d.gpx");
    EXPECT_EQ(seen, (std::vector<std::string>{"\\Data", "\\Data\\Sub"}));

    // Raised before the second dialog opens, so that a kEnd left over from the first cannot close
    // it.
    run = 2;
    app.postMessage(kTapBack, 0);
    app.postMessage(kEnd, 2);
    EXPECT_FALSE(FileDlg::run(os::String(u"Tracks"), gpx_, path));
    EXPECT_EQ(utf8(path), "\\Data\\Sub\\d.gpx") << "Back leaves the path";
    // Both dialogs, the one that chose and the one that was left, must have taken themselves off
    // the window stack.
    EXPECT_TRUE(app.windowStack().isEmpty());
}

TEST_F(FilePickerTest, SelectFolderRowsChooseByTheirActionAreaAndEnterElsewhere) {
    const struct Case {
        const char* what;
        // The action area is the rightmost part of the row image, 24 pixels wide. A tap 10 pixels
        // from the edge falls into it, one 200 pixels away lands on the body.
        std::int32_t fromRight;  // where the tap lands, from the list's right edge
        bool chosen;
        const char* folder;  // the current folder afterwards
    } cases[] = {
        {"action area", 10, true, "\\Data"},
        {"row body", 200, false, "\\Data\\Sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileDlg dlg(FileDlg::kFolder, os::String(u"Music"), gpx_, os::String(u"\\Data"), 0,
                    os::String(u"\\"));
        dlg.setScreenSize(800, 480);
        ASSERT_EQ(dlg.model().rowLook(), FileListModel::RowLook::kSelectFolder);
        ui::ListView* list = dlg.listView();
        const std::int32_t row = rowOf(dlg, u"Sub");
        const ui::Rect bounds = list->bounds();
        // Looks for the first pixel line of the row; y ends at bounds.y1 when the row is not on
        // the screen, which the assertion below catches before a tap goes astray.
        std::int32_t y = bounds.y0;
        while (y < bounds.y1 && list->rowAt(ui::Point{bounds.x0 + 5, y}, nullptr) != row) ++y;
        ASSERT_LT(y, bounds.y1);
        const std::int32_t x = bounds.x1 - c.fromRight;
        dlg.pointerDown(x, y + 5);
        dlg.pointerUp(x, y + 5);
        EXPECT_EQ(dlg.chosen(), c.chosen);
        EXPECT_EQ(utf8(dlg.currentFolder()), c.folder);
        if (c.chosen) {
            // The action area chooses the folder of the tapped row while the current folder stays
            // \Data. Ok, in contrast, would have chosen \Data itself.
            EXPECT_EQ(utf8(dlg.chosenPath()), "\\Data\\Sub");
        }
    }
}

TEST_F(FilePickerTest, TheChoiceButtonsShowTheChainAndTheTypes) {
    FileDlg dlg(FileDlg::kSave, os::String(u"Tracks"), gpx_, os::String(u"\\Data\\Sub\\trip"), 1,
                os::String(u"\\"));
    ASSERT_NE(dlg.folderChoice(), nullptr);
    ASSERT_NE(dlg.typeChoice(), nullptr);
    ASSERT_NE(dlg.nameField(), nullptr);
    std::vector<std::string> chain;
    for (std::uint32_t i = 0; i < dlg.folderChoice()->choiceCount(); ++i)
        chain.push_back(utf8(dlg.folderChoice()->choiceAt(i).text));
    EXPECT_EQ(chain, (std::vector<std::string>{"My device", "\\", "Data", "Sub"}));
    // The current folder is the last of the four entries, hence index 3.
    EXPECT_EQ(dlg.folderChoice()->currentIndex(), 3);
    ASSERT_EQ(dlg.typeChoice()->choiceCount(), 2u);
    // The type's mask is the main text of a choice and its name the detail beside it, not the
    // other way round.
    EXPECT_EQ(utf8(dlg.typeChoice()->choiceAt(0).text), "*.gpx");
    EXPECT_EQ(utf8(dlg.typeChoice()->choiceAt(0).detail), "GPX");
    EXPECT_EQ(dlg.typeChoice()->currentIndex(), 1) << "the initial type";
    EXPECT_EQ(utf8(dlg.nameField()->text()), "trip") << "the text type has no extension to add";
    EXPECT_EQ(dlg.nameField()->text().find(u'.'), -1);

    // The folder choice goes to its entry; the type choice refills the list.
    dlg.folderChoice()->setCurrent(2);
    // No tap takes place here, so the test hands the dialog the command for a changed choice
    // itself. The dialog reads the new index from the button, which is why it is set first.
    ui::Command changed(ui::ChoiceButton::kChangedCommand, dlg.folderChoice());
    dlg.onWidgetCommand(dlg.folderChoice(), changed);
    EXPECT_EQ(utf8(dlg.currentFolder()), "\\Data");
    dlg.typeChoice()->setCurrent(0);
    ui::Command typeChanged(ui::ChoiceButton::kChangedCommand, dlg.typeChoice());
    dlg.onWidgetCommand(dlg.typeChoice(), typeChanged);
    // Back to type 0 in \Data: the list has both GPX files and no longer c.txt. The type also
    // decides the extension that the name typed below receives.
    EXPECT_EQ(rows(dlg), (std::vector<std::string>{"Empty/", "Locked/", "Sub/", "a.gpx", "B.GPX"}));
    // A typed name reaches the dialog.
    dlg.nameField()->setText(os::String(u"route"));
    ui::Command typed(ui::TextEdit::kChangedCommand, dlg.nameField());
    dlg.onWidgetCommand(dlg.nameField(), typed);
    dlg.okButton();
    EXPECT_EQ(utf8(dlg.chosenPath()), "\\Data\\route.gpx");
    // Folder modes have neither a type row nor a name field.
    FileDlg folders(FileDlg::kFolder, os::String(u"Music"), gpx_, os::String(u"\\Data"), 0,
                    os::String(u"\\"));
    // Both accessors return null in a folder mode, so code that works for all modes has to check
    // them.
    EXPECT_EQ(folders.typeChoice(), nullptr);
    EXPECT_EQ(folders.nameField(), nullptr);
}

TEST_F(FilePickerTest, TheConfirmKeyEntersAFolderOrChooses) {
    FileDlg open(FileDlg::kOpen, os::String(u"Tracks"), gpx_, os::String(u"\\Data"), 0, os::String(u"\\"));
    // With a folder row selected the confirm key enters it; it does not choose it, even though the
    // key otherwise stands for Ok.
    open.selectRow(rowOf(open, u"Sub"));
    open.confirmKey();
    EXPECT_EQ(utf8(open.currentFolder()), "\\Data\\Sub");
    EXPECT_FALSE(open.chosen());
    open.confirmKey();  // Ok stays disabled in the open mode
    EXPECT_FALSE(open.chosen());

    FileDlg save(FileDlg::kSave, os::String(u"Tracks"), gpx_, os::String(u"\\Data\\new"), 0,
                 os::String(u"\\"));
    // Row -1 clears the selection. Without a selected folder to enter, the key goes on to Ok,
    // which takes the name "new" and adds the extension.
    save.selectRow(-1);
    save.confirmKey();
    EXPECT_TRUE(save.chosen());
    EXPECT_EQ(utf8(save.chosenPath()), "\\Data\\new.gpx");
}

TEST_F(FilePickerTest, TheAtlasCreationVariantOpensAtTheTopLevelWithItsRows) {
    FilterRows maps;
    // The two filter lists differ on purpose: the first matches *.gpx and the second *.txt, so the
    // rows show which list was used for what.
    maps.push_back(
        std::make_unique<FilterRow>(FilterRow{{u"Maps", nullptr}, os::String(u"*.gpx"), os::String()}));
    FilterRows second;
    second.push_back(
        std::make_unique<FilterRow>(FilterRow{{u"Text", nullptr}, os::String(u"*.txt"), os::String()}));
    CreateAtlasDlg dlg(maps, second);
    EXPECT_EQ(utf8(dlg.caption()), "Create atlas");
    EXPECT_EQ(utf8(dlg.currentFolder()), "");
    EXPECT_EQ(dlg.model().rowLook(), FileListModel::RowLook::kCreateAtlas);
    EXPECT_FALSE(dlg.okEnabled());
    dlg.activateRow(0);  // "\\"
    dlg.activateRow(rowOf(dlg, u"Data"));
    EXPECT_EQ(utf8(dlg.currentFolder()), "\\Data") << "folder rows are entered";
    // The second filters choose the files shown and mark their folders.
    EXPECT_EQ(rows(dlg), (std::vector<std::string>{"Empty/", "Locked/", "Sub/", "c.txt"}));
    // Sub holds d.gpx and e.txt, so it matches both lists, and the two marks are kept separately.
    // In \Data itself just c.txt is shown, because the second filters replace the first for the
    // files.
    EXPECT_EQ(dlg.model().item(rowOf(dlg, u"Sub"))->hasSecondMatches, 1);
    EXPECT_EQ(dlg.model().item(rowOf(dlg, u"Sub"))->hasMatchingFiles, 1);
    dlg.okButton();
    EXPECT_TRUE(dlg.chosen());
    EXPECT_EQ(utf8(dlg.chosenPath()), "\\Data");
}

TEST_F(FilePickerTest, ThePickerIsDrawnInEachRowLook) {
    const struct Case {
        std::int32_t mode;
        const char* look;
        graphics::Color rows;
    } cases[] = {{FileDlg::kSave, "file_picker_save", 0xFF404040u},
                 {FileDlg::kFolder, "file_picker_folders", 0xFF305030u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        FileDlg dlg(c.mode, os::String(u"Tracks"), gpx_, os::String(u"\\Data\\x"), 0, os::String(u"\\"));
        dlg.setScreenSize(400, 300);
        graphics::Painter page(graphics::Argb32, 400, 300);
        // The page starts black, which is neither of the expected row colours, so a row that was
        // not drawn cannot pass.
        page.fillRect(graphics::Rect(0, 0, 400, 300), 0xFF000000u);
        dlg.paint(page);
        EXPECT_FALSE(graphics::testing::saveForLooking(page, c.look).empty());
        // The middle of the first row shows its background.
        ui::ListView* list = dlg.listView();
        const ui::Rect bounds = list->bounds();
        // Finds the top line of row 0 through the list itself; the pixel is then read three lines
        // below it, in the middle of the list's width.
        std::int32_t y = bounds.y0;
        while (y < bounds.y1 && list->rowAt(ui::Point{bounds.x0 + 5, y}, nullptr) != 0) ++y;
        ASSERT_LT(y, bounds.y1);
        graphics::Color colour = 0;
        page.getPixel(colour, (bounds.x0 + bounds.x1) / 2, y + 3);
        EXPECT_EQ(colour, c.rows);
    }
}

// The "Images" purpose shows each picture itself at the size of the file
// icon, which the skin gives; a file that is no picture the program reads
// keeps the icon.  Coming back on top reads the size again.
TEST_F(FilePickerTest, ImagesShowTheirOwnPicturesAtTheFileIconsSize) {
    root_.makeFolder("Pictures");
    // The picture is 8 x 4 while the icon is 16 x 16, so a thumbnail of 16 x 16 shows that it was
    // brought to the icon's size and not kept as stored.
    graphics::Painter red(graphics::Argb32, 8, 4);
    red.fillRect(graphics::Rect(0, 0, 8, 4), 0xFFC02020u);
    graphics::BitmapFile::save(os::Path(u"\\Pictures\\red.bmp"), red);
    // The name matches the mask, so the file is listed, but its content cannot be read as a
    // picture. Its thumbnail stays null and the row must still be drawn.
    root_.writeFile("Pictures/broken.png", "not a picture");
    FilterRows images;
    images.push_back(std::make_unique<FilterRow>(
        FilterRow{{u"Images", nullptr}, os::String(u"*.bmp;*.png;*.jpg;*.jpeg"), os::String()}));

    const struct Case {
        const char16_t* key;
        // The key is compared without regard to case: "IMAGES" gives pictures too, while "Media
        // files" lists the same files with icons alone.
        bool pictures;
    } cases[] = {{u"Images", true}, {u"IMAGES", true}, {u"Media files", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(os::String(c.key)));
        FileDlg dlg(FileDlg::kOpen, os::String(c.key), images, os::String(u"\\Pictures"), 0,
                    os::String(u"\\"));
        FileListModel& model = dlg.model();
        const std::int32_t redRow = rowOf(dlg, u"red.bmp");
        const std::int32_t brokenRow = rowOf(dlg, u"broken.png");
        ASSERT_GE(redRow, 0);
        ASSERT_GE(brokenRow, 0);
        EXPECT_EQ(model.item(brokenRow)->thumbnail.get(), nullptr);
        if (!c.pictures) {
            EXPECT_EQ(model.item(redRow)->thumbnail.get(), nullptr);
            continue;
        }
        ASSERT_NE(model.item(redRow)->thumbnail.get(), nullptr);
        EXPECT_EQ(model.item(redRow)->thumbnail->size().x, 16);
        EXPECT_EQ(model.item(redRow)->thumbnail->size().y, 16);

        // The row draws the picture where the icon stands; the broken file
        // draws the icon.
        const struct Drawn {
            // Both rows are drawn alone on a black page and checked at pixel (8, 8), which lies
            // inside the icon's place: red for the picture, the icon's own colour for the broken
            // file.
            std::int32_t row;
            graphics::Color colour;
        } drawn[] = {{redRow, 0xFFC02020u}, {brokenRow, 0xFFE0B040u}};
        for (const Drawn& d : drawn) {
            graphics::Painter row(graphics::Argb32, 200, 40);
            row.fillRect(graphics::Rect(0, 0, 200, 40), 0xFF000000u);
            graphics::PainterCanvas canvas(&row);
            graphics::Rect rect(0, 0, 200, 40);
            // drawContent() takes no row number. It draws the row set as current, so setCurrent()
            // has to come first, and endIteration() finishes the pass before the next row.
            model.setCurrent(d.row);
            model.drawContent(&canvas, rect, false);
            model.endIteration();
            graphics::Color colour = 0;
            row.getPixel(colour, 8, 8);
            EXPECT_EQ(colour, d.colour) << d.row;
        }

        // Another skin with a larger file icon, then the dialog is on top again.
        cache_.add(img::kDsTrackFile.named.id, ui::testing::NinePatchBuilder(24, 20, 0xFFE0B040u).build());
        // The new 24 x 20 icon has to be in effect before resume(), since that is when the dialog
        // reads the size and makes the thumbnails again.
        cache_.flush();
        dlg.resume();
        // The 16 x 16 icon is put back for the next case of the loop, which expects that size. The
        // dialog keeps 24 x 20 for the checks below, because it has not been resumed again.
        cache_.add(img::kDsTrackFile.named.id, ui::testing::NinePatchBuilder(16, 16, 0xFFE0B040u).build());
        cache_.flush();
        ASSERT_NE(model.item(redRow)->thumbnail.get(), nullptr);
        EXPECT_EQ(model.item(redRow)->thumbnail->size().x, 24);
        EXPECT_EQ(model.item(redRow)->thumbnail->size().y, 20);
        // Undoes the resume() above before the dialog goes out of scope at the end of the case, so
        // that no timer of it is left running.
        dlg.suspend();
        dlg.killTimers();
    }

    // A whole dialog with pictures, drawn to be looked at. The check is merely that an image was
    // saved; sizes and colours were tested above.
    FileDlg dlg(FileDlg::kOpen, os::String(u"Images"), images, os::String(u"\\Pictures"), 0,
                os::String(u"\\"));
    dlg.setScreenSize(400, 300);
    graphics::Painter page(graphics::Argb32, 400, 300);
    page.fillRect(graphics::Rect(0, 0, 400, 300), 0xFF000000u);
    dlg.paint(page);
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "file_picker_images").empty());
}

}  // namespace
}  // namespace screens
