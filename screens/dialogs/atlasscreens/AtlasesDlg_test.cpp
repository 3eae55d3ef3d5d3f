// The Atlases screen run modally over a stored atlas list: the default
// atlas alone, deleting the open atlas and all atlases with the questions
// answered, opening a row through the creation dialog, and the status line
// of every row while an update runs.  Drawn in edit mode in the default
// skin it is saved as atlases.png in the look folder.
#include "screens/dialogs/atlasscreens/AtlasesDlg.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "base/files/Path.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "map/atlas/AtlasList.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/testing/AtlasScreensFixture.h"
#include "ui/controls/ImageButtons.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

using testing::asUtf8;
using Strings = std::vector<std::string>;

// Each helper only builds a Step. The steps handed to play() run later, inside the modal
// AtlasesDlg::run(), so a test queues its script first, then calls run(), and checks the log after
// it returns.
class AtlasesTest : public testing::AtlasScreensTest {
protected:
    AtlasesTest() {
        // The page refresh writes to the same log as the fixture's notes, so comparing the whole
        // log also checks its place between "closeAtlas" and "reroute".
        SettingsPageRegistry::instance().addRefresh([this] { log.push_back("refresh pages"); });
    }
    // The registry is shared by the whole process and the refresh captures this; left in place it
    // would be called on a destroyed fixture by a later test.
    ~AtlasesTest() override { SettingsPageRegistry::instance().clear(); }

    // Null when no window is open or when the top one is another screen or a message box.
    AtlasesDlg* top() { return dynamic_cast<AtlasesDlg*>(app.topWindow()); }
    // The dialog is looked up when the step runs, because none exists while the script is being
    // built. ASSERT_NE leaves just the inner lambda, so the action is skipped for a missing
    // screen.
    Step onScreen(std::function<void(AtlasesDlg&)> action) {
        return call([this, action] {
            AtlasesDlg* dlg = top();
            ASSERT_NE(dlg, nullptr) << "the Atlases screen is not on top";
            action(*dlg);
        });
    }
    Step tapBack() {
        return tap([this] { return top() ? static_cast<ui::Widget*>(top()->backButton()) : nullptr; });
    }
    // The open atlas is the one of folder.
    void openIs(const char16_t* folder) {
        // Both halves are needed: the remembered folder says which atlas it is, the flag says that
        // an atlas is open at all.
        app::ContentFolders::rememberMapsFolder(os::Path(folder));
        services.atlasOpen = true;
    }
    // Names come in row order, so a comparison checks the order of the list as well as its
    // content.
    static std::vector<std::string> names(AtlasesDlg& dlg) {
        std::vector<std::string> out;
        for (std::int32_t row = 0; row < dlg.adapter().count(); ++row)
            out.push_back(asUtf8(dlg.adapter().item(row).name));
        return out;
    }
};

TEST_F(AtlasesTest, TheDefaultAtlasAloneCannotBeDeleted) {
    play({onScreen([](AtlasesDlg& dlg) {
              EXPECT_EQ(names(dlg), Strings{"Orvalis maps"});
              EXPECT_EQ(dlg.adapter().selectedRow(), -1) << "no atlas is open";
              EXPECT_TRUE(dlg.deleteAllButton()->isDisabled());
              dlg.toggleEdit();
              EXPECT_TRUE(dlg.editMode());
              EXPECT_EQ(asUtf8(dlg.editButton()->text()), "Done");
              // Neither the list's only row nor "Delete all atlases" asks.
              dlg.deleteAll();
              dlg.renderer().runAction(0);
          }),
          noteTop(), tapBack()});
    // Starts as true so that the false checked below shows that run() wrote the flag.
    bool resultNotZero = true;
    AtlasesDlg::run(&resultNotZero);
    // A question would have added a "box ..." line, so the single entry proves that neither
    // attempt to delete asked anything.
    EXPECT_EQ(log, Strings{"top Atlases"});
    EXPECT_FALSE(resultNotZero) << "Back closes with result 0";
    EXPECT_EQ(atlasList().size(), 1u);
}

TEST_F(AtlasesTest, DeletingTheOpenAtlasClosesItOnlyAfterYes) {
    // "log" is the expected record, "left" the stored atlases as folder and map count, and
    // "chosen" the remembered maps folder: Yes empties it, No leaves it at \B.
    const struct {
        const char* name;
        std::int32_t reply;  // 0 Yes, 1 No
        Strings log;
        Strings left;
        const char* chosen;
    } cases[] = {
        {"yes",
         0,
         {"box YesNoMsgBox: This atlas is open now. Close it?", "closeAtlas", "refresh pages", "reroute"},
         {"\\D 1"},
         ""},
        {"no", 1, {"box YesNoMsgBox: This atlas is open now. Close it?"}, {"\\B 3", "\\D 1"}, "\\B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Stored again in each round, because the Yes case removes \B and the end of the loop
        // removes \D. With the default atlas in row 0, \B is row 1 and \D row 2.
        stored(u"\\B", 3);
        stored(u"\\D", 1);
        openIs(u"\\B");
        play({onScreen([](AtlasesDlg& dlg) {
                  EXPECT_EQ(dlg.adapter().selectedRow(), 1) << "the open atlas's row";
                  dlg.toggleEdit();
                  // The row is marked before its action runs. Whatever the reply, the mark is gone
                  // afterwards (-1) while edit mode stays on.
                  dlg.renderer().setEditingRow(1);
                  dlg.renderer().runAction(1);
              }),
              answer(c.reply), onScreen([](AtlasesDlg& dlg) {
                  EXPECT_EQ(dlg.renderer().editingRow(), -1);
                  EXPECT_TRUE(dlg.editMode());
              }),
              tapBack()});
        AtlasesDlg::run();
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(userAtlases(), c.left);
        EXPECT_EQ(asUtf8(app::ContentFolders::mapsFolderFor().text()), c.chosen);
        // \D survives both replies, so it is taken out here to let the next round store its
        // atlases in the same order.
        map::AtlasList::remove(os::String(u"\\D"));
    }
}

TEST_F(AtlasesTest, DeletingAllKeepsTheDefaultAndADeclinedOpenAtlas) {
    stored(u"\\B", 1);
    stored(u"\\C", 2);
    stored(u"\\D", 4);
    openIs(u"\\C");
    play({onScreen([](AtlasesDlg& dlg) {
              EXPECT_FALSE(dlg.deleteAllButton()->isDisabled());
              dlg.toggleEdit();
              // Two questions are asked inside this call, and the two answer steps below reply to
              // them. The count in the next line is therefore the final one: of four rows, the
              // default atlas and \C remain.
              dlg.deleteAll();
              EXPECT_EQ(dlg.adapter().count(), 2);
              EXPECT_TRUE(dlg.editMode()) << "only deleting one by one leaves edit mode";
          }),
          answer(0), answer(1), tapBack()});
    AtlasesDlg::run();
    EXPECT_EQ(
        log,
        (Strings{"box YesNoMsgBox: All user atlases will be removed from this list. Do you want to proceed?",
                 "box YesNoMsgBox: This atlas is open now. Close it?"}));
    EXPECT_EQ(userAtlases(), Strings{"\\C 2"});

    // Declining the first question removes nothing.
    log.clear();
    // The first question comes up without edit mode too; a No there ends the deletion before the
    // open atlas is asked about.
    play({onScreen([](AtlasesDlg& dlg) { dlg.deleteAll(); }), answer(1), tapBack()});
    AtlasesDlg::run();
    EXPECT_EQ(userAtlases(), Strings{"\\C 2"});
}

TEST_F(AtlasesTest, OpeningARowIndexesItAndLeavesTheScreen) {
    // Stored with a count of 0 although the folder holds an atlas of two map files, so a count of
    // 2 at the end can come only from indexing.
    stored(u"\\C", 0);
    holds(u"\\C", {atlas(u"town", u"Town", {u"\\C\\town.ym7", u"\\C\\roads.ym7"})});
    // The default atlas is the open one here, which puts the selection on row 0 and makes open()
    // ask before it closes that atlas.
    openIs(u"\\OrvalisContent\\Maps");
    // With an atlas open the user is asked first; No stays on the screen.
    play({onScreen([](AtlasesDlg& dlg) {
              EXPECT_EQ(dlg.adapter().selectedRow(), 0);
              dlg.adapter().setSelectedRow(1);
              dlg.open();
          }),
          answer(1), noteTop(), onScreen([](AtlasesDlg& dlg) { dlg.open(); }), answer(0), tick(10),
          waitForIndexing()});
    bool resultNotZero = false;
    AtlasesDlg::run(&resultNotZero);
    EXPECT_TRUE(resultNotZero) << "an opened atlas closes the screen with -1";
    EXPECT_EQ(log, (Strings{"box YesNoMsgBox: Current atlas will be closed before indexing. Continue?",
                            "top Atlases",
                            "box YesNoMsgBox: Current atlas will be closed before indexing. Continue?",
                            "closeAtlas", "openMapsAt \\C"}));
    // The stored count went from 0 to 2, the number of map files in the Town atlas.
    EXPECT_EQ(userAtlases(), Strings{"\\C 2"});
}

// No atlas is open in this test, so no question is expected and the log holds nothing but the
// opening of the maps.
TEST_F(AtlasesTest, TappingARowOpensItsAtlas) {
    stored(u"\\C", 0);
    holds(u"\\C", {atlas(u"town", u"Town", {u"\\C\\town.ym7", u"\\C\\roads.ym7"})});
    play({call([this] {
              auto* dlg = dynamic_cast<AtlasesDlg*>(app.topWindow());
              ASSERT_NE(dlg, nullptr);
              // A point of the second row, found by walking down the list.
              const ui::Rect r = dlg->listView()->bounds();
              // Starts 2 pixels below the top of the list, in the middle of its width, and goes
              // down 4 pixels at a time. The bound at y1 ends the walk when there is no second
              // row, and the assertion after it then fails.
              ui::Point at{(r.x0 + r.x1) / 2, r.y0 + 2};
              while (dlg->listView()->rowAt(at, nullptr) < 1 && at.y < r.y1) at.y += 4;
              ASSERT_EQ(dlg->listView()->rowAt(at, nullptr), 1);
              app.topWindow()->pointerDown(at.x, at.y);
              app.topWindow()->pointerUp(at.x, at.y);
          }),
          tick(10), waitForIndexing(), tick(10)});
    bool resultNotZero = false;
    AtlasesDlg::run(&resultNotZero);
    EXPECT_TRUE(resultNotZero) << "a tapped row opens its atlas and closes the screen";
    EXPECT_EQ(log, Strings{"openMapsAt \\C"});
}

TEST_F(AtlasesTest, EachRowShowsTheUpdateRunningOnItElseItsCount) {
    // A count of -1 is shown as "-", while a known count is shown as "Maps: 3". The default atlas
    // takes row 0, so \B is row 1 and \C, the one the cases look at, row 2.
    stored(u"\\B", -1);
    stored(u"\\C", 3);
    AtlasesDlg dlg;
    ASSERT_EQ(dlg.adapter().count(), 3);
    EXPECT_EQ(asUtf8(dlg.adapter().statusOf(1)), "-");

    // After the folder, a task holds its state, a reason and a percentage. State 2 with 40 gives
    // "Downloading: 40%"; state 4 is told apart by the reason, 2 for paused and 1 for an error.
    // Preparing at 0 leaves the percentage out. For an installation, state 0 counts as none and
    // the row falls back to its map count.
    const struct {
        const char* name;
        std::optional<AtlasDownloadTask> task;
        std::optional<AtlasInstallation> installation;
        const char* status;
    } cases[] = {
        {"nothing runs", {}, {}, "Maps: 3"},
        {"checking", AtlasDownloadTask{os::String(u"\\C"), 0, 0, 5}, {}, "Cheking: 5%"},
        {"preparing", AtlasDownloadTask{os::String(u"\\C"), 1, 0, 7}, {}, "Preparing: 7%"},
        {"preparing at 0", AtlasDownloadTask{os::String(u"\\C"), 1, 0, 0}, {}, "Preparing"},
        {"downloading", AtlasDownloadTask{os::String(u"\\C"), 2, 0, 40}, {}, "Downloading: 40%"},
        {"paused", AtlasDownloadTask{os::String(u"\\C"), 4, 2, 40}, {}, "Update paused"},
        {"failed", AtlasDownloadTask{os::String(u"\\C"), 4, 1, 40}, {}, "Update error"},
        {"ready", AtlasDownloadTask{os::String(u"\\C"), 5, 0, 100}, {}, "Ready to Install"},
        {"unknown", AtlasDownloadTask{os::String(u"\\C"), 3, 0, 0}, {}, "Invalid state"},
        {"another atlas's task", AtlasDownloadTask{os::String(u"\\B"), 2, 0, 40}, {}, "Maps: 3"},
        {"installing", {}, AtlasInstallation{os::String(u"\\C"), 2, 0}, "Installation in progress"},
        {"installed", {}, AtlasInstallation{os::String(u"\\C"), 3, 0}, "Installation finished"},
        {"installation failed", {}, AtlasInstallation{os::String(u"\\C"), 9, 0}, "Installation failed"},
        {"no installation", {}, AtlasInstallation{os::String(u"\\C"), 0, 0}, "Maps: 3"},
        {"the task comes first", AtlasDownloadTask{os::String(u"\\C"), 2, 0, 10},
         AtlasInstallation{os::String(u"\\C"), 3, 0}, "Downloading: 10%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog was built before these values are set and is not refreshed, so statusOf() has
        // to read the services anew at each call.
        services.download = c.task;
        services.installed = c.installation;
        EXPECT_EQ(asUtf8(dlg.adapter().statusOf(2)), c.status);
    }
}

TEST_F(AtlasesTest, TheScreenIsDrawnInEditModeWithoutTheDefaultAtlassMarker) {
    stored(u"\\Storage Card\\Maps\\Europe", 12);
    stored(u"\\Storage Card\\Maps\\Asia", -1);
    services.download = AtlasDownloadTask{os::String(u"\\Storage Card\\Maps\\Asia"), 2, 0, 40};
    AtlasesDlg dlg;
    dlg.toggleEdit();
    dlg.renderer().setEditingRow(1);
    graphics::Painter page(graphics::Argb32, 800, 480);
    // Fills the page with opaque green first; a pixel of another colour then shows that the screen
    // drew there.
    page.fillRect(graphics::Rect(0, 0, 800, 480), 0xFF00FF00u);
    look(dlg, "atlases", page);
    // The rows show the last part of the folder path and keep the order of storing: Europe stands
    // before Asia.
    EXPECT_EQ(names(dlg), (Strings{"Orvalis maps", "Europe", "Asia"}));
    const ui::ListRowRenderer::RowRecord* first = dlg.renderer().record(0);
    const ui::ListRowRenderer::RowRecord* marked = dlg.renderer().record(1);
    const ui::ListRowRenderer::RowRecord* other = dlg.renderer().record(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(first->icon.width(), 0) << "the default atlas has no marker";
    // An empty action area means that the default atlas offers no Delete, even in edit mode.
    EXPECT_EQ(first->action.width(), 0);
    EXPECT_GT(other->icon.width(), 0);
    EXPECT_GT(marked->action.width(), 0) << "the marked row offers Delete";
    // The casts give the list one element type, so that both buttons can share the loop.
    for (const ui::Widget* button : {static_cast<const ui::Widget*>(dlg.addButton()),
                                     static_cast<const ui::Widget*>(dlg.deleteAllButton())}) {
        ASSERT_GT(button->width(), 0);
        EXPECT_GT(pixelsOtherThan(page, button->bounds(), 0xFF00FF00u), 0);
    }
}

}  // namespace
}  // namespace screens
