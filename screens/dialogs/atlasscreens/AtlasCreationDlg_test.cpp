// The atlas creation dialog run modally over folders whose maps the test
// gives: folders taken in turn with the last failure shown, a cancelled
// build that ends the walk, the conflict report's warning and its deletion
// question, the buttons and keys, the single-folder form and the re-opening
// of the chosen maps folder.  Drawn in the default skin it is saved as
// atlas_creation.png in the look folder.
#include "screens/dialogs/atlasscreens/AtlasCreationDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/content/ContentFolders.h"
#include "base/files/Path.h"
#include "base/threads/Progress.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "map/atlas/AtlasContent.h"
#include "screens/testing/AtlasScreensFixture.h"
#include "ui/controls/ImageButtons.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using testing::asUtf8;
using Strings = std::vector<std::string>;

class AtlasCreationTest : public testing::AtlasScreensTest {
protected:
    AtlasCreationDlg* top() { return dynamic_cast<AtlasCreationDlg*>(app.topWindow()); }
    // The three labels of the dialog on top, as "title | info | detail".
    Step noteLabels() {
        return call([this] {
            AtlasCreationDlg* dlg = top();
            ASSERT_NE(dlg, nullptr);
            log.push_back("labels " + asUtf8(dlg->titleLabel()->text()) + " | " +
                          asUtf8(dlg->infoLabel()->text()) + " | " + asUtf8(dlg->detailLabel()->text()));
        });
    }
    Step tapBack() {
        return tap([this] { return top() ? static_cast<ui::Widget*>(top()->backButton()) : nullptr; });
    }
};

TEST_F(AtlasCreationTest, FoldersAreTakenInTurnAndOnlyTheLastFailureShows) {
    holds(u"\\B", {});
    holds(u"\\C", {atlas(u"town", u"Town", {u"\\C\\town.ym7", u"\\C\\roads.ym7"})});
    stored(u"\\A", 4);
    stored(u"\\B", 5);

    // Two folders without maps: the first is passed over in silence, the
    // second's failure stays in the labels; both records count no maps now.
    const std::vector<os::String> empty{os::String(u"\\A"), os::String(u"\\B")};
    play({tick(10), tick(10), noteLabels(), tapBack()});
    os::String path(u"unchanged");
    bool resultNotZero = true;
    EXPECT_FALSE(AtlasCreationDlg::run(empty, false, path, &resultNotZero));
    EXPECT_EQ(log, (Strings{"labels Atlas was not built. | Try to choose another directory or file. | "
                            "No maps found in folder '\\B'"}));
    EXPECT_EQ(describedFolders, (Strings{"\\A", "\\B"}));
    EXPECT_TRUE(builtFolders.empty());
    EXPECT_EQ(asUtf8(path), "");
    EXPECT_FALSE(resultNotZero) << "Back closes with result 0";
    EXPECT_EQ(userAtlases(), (Strings{"\\A 0", "\\B 0"}));

    // A folder with maps after one without: built, recorded and opened.
    log.clear();
    describedFolders.clear();
    const std::vector<os::String> mixed{os::String(u"\\A"), os::String(u"\\C")};
    play({tick(10), tick(10), waitForIndexing()});
    EXPECT_TRUE(AtlasCreationDlg::run(mixed, false, path, &resultNotZero));
    EXPECT_EQ(asUtf8(path), "\\C");
    EXPECT_FALSE(resultNotZero);
    EXPECT_EQ(describedFolders, (Strings{"\\A", "\\C"}));
    EXPECT_EQ(builtFolders, (Strings{"\\C"}));
    EXPECT_EQ(log, (Strings{"openMapsAt \\C"}));
    EXPECT_EQ(userAtlases(), (Strings{"\\A 0", "\\B 0", "\\C 2"}));
}

TEST_F(AtlasCreationTest, CancellingTheBuildEndsTheWalkThroughTheFolders) {
    holds(u"\\C", {atlas(u"town", u"Town", {u"\\C\\town.ym7"})});
    holds(u"\\D", {atlas(u"city", u"City", {u"\\D\\city.ym7"})});
    builder = [](const map::AtlasContent&, os::ProgressBase& progress) {
        while (!progress.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    };
    const std::vector<os::String> folders{os::String(u"\\C"), os::String(u"\\D")};
    play({tick(10), call([this] { top()->thread().cancel(); }), waitForIndexing(), tick(10), tick(10),
          noteLabels(), tapBack()});
    os::String path;
    EXPECT_FALSE(AtlasCreationDlg::run(folders, false, path));
    EXPECT_EQ(builtFolders, (Strings{"\\C"}));
    EXPECT_EQ(describedFolders, (Strings{"\\C"})) << "the next folder is not looked at";
    EXPECT_EQ(log,
              (Strings{
                  "labels Atlas was not built. | Try to choose another directory or file. | Cancelled."}));
    EXPECT_TRUE(userAtlases().empty());
}

TEST_F(AtlasCreationTest, ConflictsAreReportedAndConflictedMapsGoOnlyOnDelete) {
    root_.makeFolder("E");
    const struct {
        const char* name;
        bool deletes;        // the newer atlas drops the old one
        std::int32_t reply;  // -1 no question; 0 "Delete", 1 "Ok"
        bool gone;
    } cases[] = {
        {"a replaced atlas is only reported", false, -1, false},
        {"a dropped atlas kept on Ok", true, 1, false},
        {"a dropped atlas deleted on Delete", true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        services.atlasOpen = false;
        root_.writeFile("E/old.ym7", "old");
        map::AtlasEntry fresh = atlas(u"new", u"New", {u"\\E\\new.ym7"});
        std::vector<map::AtlasRelation>& relations = c.deletes ? fresh.conflicts : fresh.replaces;
        relations.push_back(map::AtlasRelation{os::String(u"old"), 0, {}});
        holds(u"\\E", {fresh, atlas(u"old", u"Old", {u"\\E\\old.ym7"})});
        const std::vector<os::String> folders{os::String(u"\\E")};
        play({tick(10), answer(c.reply < 0 ? 0 : c.reply), waitForIndexing()});
        os::String path;
        EXPECT_TRUE(AtlasCreationDlg::run(folders, false, path));
        ASSERT_EQ(log.size(), 2u);
        if (c.reply < 0) {
            EXPECT_EQ(log[0],
                      "box WarningMsgBox: The following maps were loaded: \"New\"\n"
                      "Map conflicts detected: \"Old\" conflicted with \"New\"\n");
        } else {
            EXPECT_EQ(log[0],
                      "box promptActionMsgBox: The following maps were loaded: \"New\"\n"
                      "Following maps will be deleted: \"Old\"\n\n"
                      "Press button \"Delete\" to delete conflicted maps: \\E\\old.ym7");
        }
        EXPECT_EQ(log[1], "openMapsAt \\E");
        EXPECT_EQ(root_.existsOnHost("E/old.ym7"), !c.gone);
    }
}

TEST_F(AtlasCreationTest, TheButtonsAndKeys) {
    pickerChoice = os::String(u"\\F");
    holds(u"\\F", {});
    const std::vector<os::String> none;
    // Without folders the picker comes first; key 8 lets the user choose
    // again, and cancelling the picker closes the dialog.
    play({tick(10), call([this] {
              ASSERT_NE(top(), nullptr);
              EXPECT_TRUE(top()->okButton()->isDisabled()) << "Ok waits for a built atlas";
              EXPECT_FALSE(top()->backButton()->isDisabled());
              pickerChoice = os::String();
          }),
          key(ui::StdDlg::kBackKey)});
    os::String path;
    bool resultNotZero = true;
    EXPECT_FALSE(AtlasCreationDlg::run(none, false, path, &resultNotZero));
    EXPECT_EQ(pickerRuns, 2);
    EXPECT_EQ(log,
              (Strings{"picker *.ym2 *.ym3 *.ym7 / *.ym3 *.ym7", "picker *.ym2 *.ym3 *.ym7 / *.ym3 *.ym7"}));
    EXPECT_EQ(describedFolders, (Strings{"\\F"}));
    EXPECT_FALSE(resultNotZero);

    // The Ok key closes as accepted with result -2.
    const std::vector<os::String> folders{os::String(u"\\F")};
    play({tick(10), key(ui::StdDlg::kAcceptKey)});
    EXPECT_FALSE(AtlasCreationDlg::run(folders, false, path, &resultNotZero));
    EXPECT_TRUE(resultNotZero);
}

TEST_F(AtlasCreationTest, TheReindexFormEndsAfterItsFirstResult) {
    holds(u"\\F", {atlas(u"town", u"Town", {u"\\F\\town.ym7"})});
    play({tick(10), waitForIndexing()});
    EXPECT_TRUE(AtlasReindexDlg::run(os::String(u"\\F")));
    EXPECT_EQ(log, (Strings{"openMapsAt \\F"}));

    // A failure closes it as well, without a box.
    log.clear();
    play({tick(10), noteTop()});
    EXPECT_FALSE(AtlasReindexDlg::run(os::String(u"\\G")));
    pump();
    EXPECT_EQ(log, (Strings{"top none"}));
}

TEST_F(AtlasCreationTest, AReindexRunWithoutTheDefaultFolderEndsWithMapsNotFound) {
    const std::vector<os::String> folders{os::String(u"\\G")};
    play({tick(10), tick(10), answer(0)});
    os::String path;
    EXPECT_FALSE(AtlasCreationDlg::run(folders, true, path));
    EXPECT_EQ(log, (Strings{"box ErrorMsgBox: Maps not found."}));
}

TEST_F(AtlasCreationTest, ReopeningAsksFirstThroughTheCommandAndThenReindexesTheChosenFolder) {
    AtlasManager::reopen(false);
    EXPECT_EQ(log, (Strings{"clearPendingReopen", "command 14"}));
    EXPECT_TRUE(describedFolders.empty()) << "nothing is indexed until the command comes";

    // No atlas open: the default maps folder, whose index is missing.
    log.clear();
    holds(u"\\OrvalisContent\\Maps", {atlas(u"town", u"Town", {u"\\OrvalisContent\\Maps\\town.ym7"})});
    play({tick(10), waitForIndexing()});
    AtlasManager::reopen(true);
    EXPECT_EQ(log, (Strings{"clearPendingReopen", "openMapsAt \\OrvalisContent\\Maps"}));
    EXPECT_EQ(builtFolders, (Strings{"\\OrvalisContent\\Maps"}));
}

TEST_F(AtlasCreationTest, TheDialogIsDrawnWithItsFailure) {
    const std::vector<os::String> folders{os::String(u"\\Storage Card\\Maps\\Europe\\Not here")};
    AtlasCreationDlg dlg(folders, false);
    dlg.check(folders[0]);
    ASSERT_EQ(asUtf8(dlg.titleLabel()->text()), "Atlas was not built.");
    graphics::Painter page(graphics::Argb32, 800, 480);
    page.fillRect(graphics::Rect(0, 0, 800, 480), 0xFF00FF00u);
    look(dlg, "atlas_creation", page);
    EXPECT_GT(dlg.detailLabel()->height(), 0);
    EXPECT_TRUE(dlg.okButton()->isDisabled());
}

}  // namespace
}  // namespace screens
