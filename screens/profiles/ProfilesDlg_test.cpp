// The Profiles screen's actions against real settings files: adding,
// overwriting, renaming, deleting and loading profiles, with the name entry,
// the questions and the error box played by the test.
#include "screens/profiles/ProfilesDlg.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/profiles/ProfileTransaction.h"
#include "app/profiles/Profiles.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// A host that ignores what it is told and reports GPS as not switched off, so loading a profile in
// these tests has no effect beyond the settings and the screen.
class QuietHost : public app::profile::ProfileHost {
public:
    bool isGpsSwitchedOff() override { return false; }
    void switchGpsOnOrHold(std::int32_t) override {}
    void clearRouteHolderFlag() override {}
    void clearRoute() override {}
    void reopenMaps() override {}
};

// The map hook is set as a plain function pointer, which cannot carry the fixture, so the count
// lives in a global that SetUp puts back to zero before each test.
int gMapCalls = 0;
void countMapCall() { ++gMapCalls; }

// Runs the real dialog over a real settings store in a temporary folder. The test queues its input
// in typed and answers, the dialog's hooks take from the front of those queues, and each hook call
// leaves a line in log, so comparing log checks both which boxes appeared and in what order.
class ProfilesDlgTest : public ::testing::Test {
protected:
    // The Settings folder is made before the store is opened, and the map hook is in place before
    // a test can click Reset.
    void SetUp() override {
        root_.makeFolder("Settings");
        settings_ = std::make_unique<settings::Settings>(registry_);
        settings_->openStore();
        gMapCalls = 0;
        ui::MapWindowHooks::setShowOnTop(&countMapCall);
    }
    // The dialog holds references to settings_ and host_, so it goes first. The hook is taken out
    // so that nothing run after this test is counted through it.
    void TearDown() override {
        dlg_.reset();
        ui::MapWindowHooks::setShowOnTop(nullptr);
    }

    // Builds the dialog with scripted hooks. A test that needs certain settings in use when the
    // screen opens has to set them before this call. A second call would replace the first dialog.
    ProfilesDlg& open() {
        ProfileDialogs dialogs;
        // The log line is written before text is replaced, so it shows the name the dialog
        // offered, not the one typed. An empty queue plays the user cancelling the entry.
        dialogs.enterName = [this](const os::String& caption, os::String& text, const char16_t* forbidden) {
            log.push_back("enter " + toUtf8(caption) + ": " + toUtf8(text));
            forbiddenSeen = toUtf8(forbidden);
            if (typed.empty()) return false;
            text = os::String(typed.front().c_str());
            typed.pop_front();
            return true;
        };
        dialogs.askYesNo = [this](const os::String& question) {
            log.push_back("ask " + toUtf8(question));
            // With no answer queued the reply is No, so a test that forgets to queue one sees the
            // question in log but no change.
            const bool yes = !answers.empty() && answers.front();
            if (!answers.empty()) answers.pop_front();
            return yes;
        };
        dialogs.showError = [this](const os::String& text) { log.push_back("error " + toUtf8(text)); };
        dialogs.resetSettings = [this] {
            log.push_back("reset");
            return resetAnswer;
        };
        dlg_ = std::make_unique<ProfilesDlg>(*settings_, host_, dialogs);
        return *dlg_;
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (const os::String& n : dlg_->model().names()) out.push_back(toUtf8(n));
        return out;
    }
    std::string current() { return toUtf8(settings_->CurrentProfile.get()); }
    // Looks for the file on disk rather than for a row in the list, and only for the copy with the
    // .008 store version in its name.
    bool profileFile(const std::string& name) const {
        return root_.existsOnHost("Settings/" + name + ".008.opt");
    }
    // Hands the dialog the command a clicked button would send, without going through hit testing
    // or focus. A button's disabled state is therefore not consulted here.
    void click(ui::Widget* widget) {
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dlg_->onWidgetCommand(widget, command);
    }

    os::testing::TempDeviceRoot root_;
    os::SettingsRegistry registry_;
    std::unique_ptr<settings::Settings> settings_;
    QuietHost host_;
    std::unique_ptr<ProfilesDlg> dlg_;
    // Names are used up across calls: two entries serve either two separate actions or one action
    // that asks twice.
    std::deque<std::u16string> typed;
    std::deque<bool> answers;
    bool resetAnswer = false;
    std::vector<std::string> log;
    std::string forbiddenSeen;
};

// A fresh folder has no profiles of its own, yet the screen shows one, with a file behind it, that
// is both selected and marked. The edit button's text is the visible sign of the mode: "Done"
// while editing, "Edit" otherwise.
TEST_F(ProfilesDlgTest, FirstStartListsTheDefaultProfileAsCurrentAndEditToggles) {
    ProfilesDlg& dlg = open();
    EXPECT_EQ(rows(), std::vector<std::string>{"By car"});
    EXPECT_EQ(current(), "By car");
    EXPECT_TRUE(profileFile("By car"));
    EXPECT_EQ(dlg.model().selectedRow(), 0);
    EXPECT_EQ(dlg.model().markedRow(), 0);
    EXPECT_FALSE(dlg.editButton()->isDisabled());

    EXPECT_FALSE(dlg.editMode());
    EXPECT_FALSE(dlg.renderer().isActive());
    click(dlg.editButton());
    EXPECT_TRUE(dlg.editMode());
    EXPECT_TRUE(dlg.renderer().isActive());
    EXPECT_EQ(toUtf8(dlg.editButton()->text()), "Done");
    click(dlg.editButton());
    EXPECT_FALSE(dlg.editMode());
    EXPECT_EQ(toUtf8(dlg.editButton()->text()), "Edit");
}

// The vehicle setting acts as a tag that tells which settings ended up in which file: 1 at the
// start, 3 before the overwrite.
TEST_F(ProfilesDlgTest, AddingSavesTheCurrentProfileFirstAndAsksBeforeOverwriting) {
    settings_->RoutingVehicle.set(1);
    ProfilesDlg& dlg = open();
    // A new name: the settings go to "By car" first, then under the new name.
    typed = {u"Walk"};
    dlg.addProfile();
    // No question appears for a name that is not yet in the list.
    EXPECT_EQ(log, std::vector<std::string>{"enter Save profile as: By car"});
    EXPECT_EQ(forbiddenSeen, "\\/?:*\"><|.");
    EXPECT_EQ(rows(), (std::vector<std::string>{"By car", "Walk"}));
    EXPECT_EQ(current(), "Walk");
    EXPECT_EQ(dlg.model().selectedRow(), 1);

    // An existing name: No shows the entry again with the typed name, Yes
    // replaces the old copy with the settings in use.
    settings_->RoutingVehicle.set(3);
    log.clear();
    // The first name is answered with No and the second with Yes, so a single addProfile call uses
    // up both names and both answers.
    typed = {u"By car", u"By car"};
    answers = {false, true};
    dlg.addProfile();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "enter Save profile as: By car",
                       "ask Profile \"By car\" already exists. Do you really want to overwrite it?",
                       "enter Save profile as: By car",
                       "ask Profile \"By car\" already exists. Do you really want to overwrite it?"}));
    EXPECT_EQ(current(), "By car");
    // Reading the files back through the registry shows what was really written. "Walk" was
    // current when the overwrite began, so it received the 3 before the switch to "By car";
    // without that first save it would still hold 1.
    ASSERT_TRUE(registry_.loadProfile(os::String(u"Walk")));
    EXPECT_EQ(settings_->RoutingVehicle.get(), 3u) << "Walk was saved before the switch";
    ASSERT_TRUE(registry_.loadProfile(os::String(u"By car")));
    EXPECT_EQ(settings_->RoutingVehicle.get(), 3u);

    // Cancelled, or a name a hardware keyboard typed past the disabled keys.
    log.clear();
    // The queue is empty here, so the entry counts as cancelled and leaves just its own line in
    // log, with no error box.
    dlg.addProfile();
    typed = {u"..\\Escape"};
    dlg.addProfile();
    EXPECT_EQ(log, (std::vector<std::string>{"enter Save profile as: By car", "enter Save profile as: By car",
                                             "error Cannot save profile \"..\\Escape\""}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"By car", "Walk"}));
    EXPECT_EQ(current(), "By car");
    // The typed name points one folder up, so a file made from it unchecked would land beside
    // Settings, not in it.
    EXPECT_FALSE(root_.existsOnHost("Escape.008.opt"));
}

// Two files can carry the same profile name with different store versions. If the .009 copy
// survived the overwrite, the load at the end would pick it and give 3 instead of the newly saved
// 1.
TEST_F(ProfilesDlgTest, OverwritingRemovesACopyOfAnotherStoreVersion) {
    ProfilesDlg& dlg = open();
    settings_->RoutingVehicle.set(3);
    typed = {u"Walk"};
    dlg.addProfile();
    ASSERT_TRUE(profileFile("Walk"));
    // A copy written by a later store version, which a load would prefer.
    root_.writeFile("Settings/Walk.009.opt", root_.readFile("Settings/Walk.008.opt"));

    settings_->RoutingVehicle.set(1);
    typed = {u"Walk"};
    answers = {true};
    dlg.addProfile();
    EXPECT_TRUE(profileFile("Walk"));
    EXPECT_FALSE(root_.existsOnHost("Settings/Walk.009.opt"));
    ASSERT_TRUE(registry_.loadProfile(os::String(u"Walk")));
    EXPECT_EQ(settings_->RoutingVehicle.get(), 1u);
}

// Row numbers follow the sorted list, which changes with every rename: "By car" is row 0 until it
// becomes "Car", and the current profile stays at row 1 throughout as "Walk" and then "Hike".
TEST_F(ProfilesDlgTest, RenamingAndDeletingRows) {
    ProfilesDlg& dlg = open();
    typed = {u"Walk"};
    dlg.addProfile();
    ASSERT_EQ(rows(), (std::vector<std::string>{"By car", "Walk"}));
    log.clear();

    // To its own name: nothing happens.
    typed = {u"Walk"};
    dlg.renameProfile(1);
    // Only the entry is logged: the profile's own name must not raise the overwrite question,
    // although that name is in the list.
    EXPECT_EQ(log, std::vector<std::string>{"enter Rename profile as: Walk"});

    // The current profile: CurrentProfile follows.
    typed = {u"Hike"};
    dlg.renameProfile(1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"By car", "Hike"}));
    EXPECT_EQ(current(), "Hike");
    EXPECT_EQ(dlg.model().markedRow(), 1);

    // Another profile onto the current one's name is refused; a bad name too.
    log.clear();
    // One name for each of the two calls. The first fails because it is the current profile's
    // name, the second because of the colon, and both leave the row and its file as they were.
    typed = {u"Hike", u"a:b"};
    dlg.renameProfile(0);
    dlg.renameProfile(0);
    EXPECT_EQ(log, (std::vector<std::string>{"enter Rename profile as: By car",
                                             "error Cannot overwrite profile \"Hike\"",
                                             "enter Rename profile as: By car",
                                             "error Cannot rename profile \"By car\" to \"a:b\""}));
    EXPECT_TRUE(profileFile("By car"));
    EXPECT_TRUE(profileFile("Hike"));

    // Another profile: the current one stays.
    typed = {u"Car"};
    dlg.renameProfile(0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Car", "Hike"}));
    EXPECT_EQ(current(), "Hike");

    log.clear();
    EXPECT_TRUE(dlg.deleteProfile(0));
    EXPECT_EQ(rows(), std::vector<std::string>{"Hike"});
    EXPECT_FALSE(profileFile("Car"));
    // A copy that went away under the screen.
    dlg.model().names().pushBack(os::String(u"Gone"));
    // "Gone" was added to the model alone, so there is a row but no file to delete. The failure
    // must come back both as false and as an error box.
    EXPECT_FALSE(dlg.deleteProfile(1));
    EXPECT_EQ(log, std::vector<std::string>{"error Cannot delete profile \"Gone\""});
}

// The old "Walk" holds 3 while the settings in use are changed to 1. Whatever fails on the way,
// loading "Walk" at the end must still give 3, which proves that the old copy was neither removed
// early nor overwritten.
TEST_F(ProfilesDlgTest, OverwritingThatFailsKeepsTheOldProfile) {
    ProfilesDlg& dlg = open();
    settings_->RoutingVehicle.set(3);
    typed = {u"Walk", u"Bike"};
    dlg.addProfile();
    dlg.addProfile();
    ASSERT_EQ(rows(), (std::vector<std::string>{"Bike", "By car", "Walk"}));
    ASSERT_EQ(current(), "Bike");
    settings_->RoutingVehicle.set(1);

    // The new copy of "Walk" cannot be written.
    root_.makeFolder("Settings/Walk.008.opt.tmp");
    // A folder now sits where the temporary file would be written. The folder inside it keeps it
    // from being empty, so a simple remove cannot clear the way either.
    root_.makeFolder("Settings/Walk.008.opt.tmp/blocked");
    log.clear();
    typed = {u"Walk"};
    answers = {true};
    dlg.addProfile();
    // The entry starts with "By car" although "Bike" is current: the offered name does not follow
    // the current profile.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "enter Save profile as: By car",
                       "ask Profile \"Walk\" already exists. Do you really want to overwrite it?",
                       "error Cannot save profile \"Walk\""}));
    EXPECT_EQ(current(), "Bike");
    EXPECT_TRUE(profileFile("Walk"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bike", "By car", "Walk"}));

    // Renaming "By car" onto "Walk" while the settings in use cannot be
    // saved first: "Walk" stays.
    root_.makeFolder("Settings/Bike.008.opt.tmp");
    // This time the block is on "Bike", the current profile, not on either name in the rename. The
    // rename must fail before it touches "Walk".
    root_.makeFolder("Settings/Bike.008.opt.tmp/blocked");
    log.clear();
    typed = {u"Walk"};
    answers = {true};
    dlg.renameProfile(1);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "enter Rename profile as: By car",
                       "ask Profile \"Walk\" already exists. Do you really want to overwrite it?",
                       "error Cannot rename profile \"By car\" to \"Walk\""}));
    EXPECT_TRUE(profileFile("Walk"));
    EXPECT_TRUE(profileFile("By car"));
    ASSERT_TRUE(registry_.loadProfile(os::String(u"Walk")));
    EXPECT_EQ(settings_->RoutingVehicle.get(), 3u) << "the old copy of Walk";
}

// Both profiles are first saved with language 1031, then "English" is saved again with 1033. That
// leaves 1033 in use, "English" current at row 1, and "German" at row 2 as the one profile that
// changes the language.
TEST_F(ProfilesDlgTest, LoadingAsksReportsFailuresAndClosesOnALanguageChange) {
    ProfilesDlg& dlg = open();
    settings_->SystemLanguage.set(1031);
    typed = {u"German", u"English"};
    dlg.addProfile();
    dlg.addProfile();
    settings_->SystemLanguage.set(1033);
    ASSERT_TRUE(registry_.saveProfile(os::String(u"English")));
    ASSERT_EQ(rows(), (std::vector<std::string>{"By car", "English", "German"}));
    log.clear();

    // No: nothing loaded.
    dlg.model().setSelectedRow(2);
    // No answer is queued, so the question gets No. The selection had been moved to row 2 and must
    // return to the current profile's row.
    dlg.loadProfile();
    EXPECT_EQ(current(), "English");
    EXPECT_EQ(dlg.model().selectedRow(), 1) << "the list was reloaded";

    // A profile whose file went away: the error box, the settings stay.
    ASSERT_TRUE(registry_.deleteProfile(os::String(u"By car")));
    log.clear();
    answers = {true};
    dlg.model().setSelectedRow(0);
    dlg.loadProfile();
    EXPECT_EQ(log, (std::vector<std::string>{"ask Load profile \"By car\"?",
                                             "error Can not load profile \"By car\""}));
    EXPECT_EQ(current(), "English");
    EXPECT_FALSE(dlg.closed);

    // The same language: the screen stays.
    answers = {true};
    dlg.model().setSelectedRow(1);
    dlg.loadProfile();
    EXPECT_FALSE(dlg.closed);
    EXPECT_FALSE(dlg.languageChanged());

    // Another language: closed, and the caller is told.
    answers = {true};
    dlg.model().setSelectedRow(2);
    dlg.loadProfile();
    EXPECT_EQ(current(), "German");
    EXPECT_EQ(settings_->SystemLanguage.get(), 1031u);
    // The flag and the closing belong together: the flag tells the caller to build its screens
    // again, and the result sets this ending apart from an ordinary close.
    EXPECT_TRUE(dlg.languageChanged());
    EXPECT_TRUE(dlg.closed);
    EXPECT_EQ(dlg.result, ProfilesDlg::kClosedResult);
    EXPECT_EQ(dlg.model().markedRow(), 2);
}

// A tapped row is activated by the list, whose command carries the row:
// the dialog base hands that value on as the command's widget.
TEST_F(ProfilesDlgTest, AnActivatedRowAsksToLoadItsProfile) {
    ProfilesDlg& dlg = open();
    typed = {u"Walk"};
    dlg.addProfile();
    ASSERT_EQ(rows(), (std::vector<std::string>{"By car", "Walk"}));
    // Row 0 is the case that matters: its value turned into a pointer is a null widget, so a
    // handler that returned early on a null widget would lose the first row. The question is
    // answered No each time, so the list is unchanged for the second pass.
    for (const std::int32_t row : {0, 1}) {
        SCOPED_TRACE(row);
        log.clear();
        dlg.model().setSelectedRow(row);
        ui::Command activated(ui::ListView::kActivateCommand, static_cast<std::intptr_t>(row));
        dlg.onWidgetCommand(reinterpret_cast<ui::Widget*>(activated.value), activated);
        EXPECT_EQ(log, std::vector<std::string>{"ask Load profile \"" +
                                                rows()[static_cast<std::size_t>(row)] + "\"?"});
    }
}

// The same button is clicked twice with different answers from the reset hook. After the first,
// nothing may close and the map may not be called up; after the second, both happen exactly once.
TEST_F(ProfilesDlgTest, ResetClosesToTheMapOnlyWhenTheSettingsWereReset) {
    ProfilesDlg& dlg = open();
    click(dlg.resetButton());
    EXPECT_FALSE(dlg.closed);
    EXPECT_EQ(gMapCalls, 0);
    resetAnswer = true;
    click(dlg.resetButton());
    EXPECT_TRUE(dlg.closed);
    EXPECT_EQ(dlg.result, ProfilesDlg::kClosedResult);
    EXPECT_EQ(gMapCalls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"reset", "reset"}));
}

}  // namespace
}  // namespace screens
