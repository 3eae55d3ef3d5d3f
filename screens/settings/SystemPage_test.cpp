// The System page over settings kept in a real file, so that each write can
// be counted as a save: the option rows and what they write, the power row
// that keeps the power on with the backlight, the download folder among the
// candidate folders and its lock while a download runs, the display sliders
// that follow changes made elsewhere and hand them to the GL scene, the
// blocks the row registry lends the page, and the focus order.
#include "screens/settings/SystemPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/TwoCards.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/testing/RecordingGL.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/DownloadLock.h"
#include "screens/settings/ProgramPages.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// No storage card at all: no folder can take downloads.
class NoCards final : public app::ContentFolders::Storage {
public:
    // The list is emptied and not just left alone, so whatever the caller had in it cannot pass
    // for a card.
    void listStorageRoots(os::Vector<os::Path>& cards) override { cards.resize(0); }
};

// A global, because the message hook is given as a plain function that can capture nothing. The
// fixture's constructor empties it, so each test sees just its own boxes.
std::vector<std::string> toldBoxes;

// Takes the place of the message box and keeps the text alone; the caption is ignored. No test has
// to answer a box.
bool tellBox(const os::String&, const os::String& text) {
    toldBoxes.push_back(toUtf8(text));
    return true;
}

// Each test starts from settings opened anew on a temporary device root. The settings, row
// registry, download lock, storage and message hook are all process-wide, so the constructor sets
// them and the destructor puts them back.
class SystemPageTest : public testing::PageFixture {
protected:
    SystemPageTest() {
        root_.makeFolder("cfg");
        root_.makeFolder("Card");
        // The settings of an earlier test are dropped before the registry is opened on this test's
        // folder; the order matters because both are shared by the whole process.
        app::testing::dropSettings();
        os::SettingsRegistry::instance().open(os::Path(u"\\cfg"), 8);
        // Called for its effect alone: the settings exist from here on, over the registry just
        // opened.
        settings::Settings::instance();
        app::ContentFolders::setStorage(&cards_);
        ui::setUnseenMessages(&tellBox);
        toldBoxes.clear();
        SettingsRowRegistry::instance().clear();
    }
    // The body runs before cards_ and root_ are destroyed, so the shared pointers to them are
    // withdrawn while they are still valid. Fresh settings come last, leaving nothing of this
    // test's values to the next one.
    ~SystemPageTest() override {
        SettingsRowRegistry::instance().clear();
        DownloadLock::install(nullptr);
        ui::setUnseenMessages(nullptr);
        app::ContentFolders::setStorage(nullptr);
        app::testing::freshSettings();
    }

    settings::Settings& s() { return settings::Settings::instance(); }
    // A running total for the storage now open. Tests read it before and after a step and compare
    // the two, since the setup has saves of its own.
    static std::uint32_t saves() { return os::SettingsRegistry::instance().storage()->saveCount(); }
    // The notices the writes posted, delivered.
    void deliver() { takeCommands(); }

    // The user drags a slider to value and lets go.
    static void slide(ui::SliderRow& row, std::int32_t value) {
        // The old value is read before the bar moves, because valueChanged wants it. That call is
        // made by hand here, standing for the report that ends a drag; the move alone is not
        // relied on to write the setting.
        ui::TrackBar* bar = row.trackBar();
        const std::int32_t before = bar->lowValue();
        bar->setValue(value, 0);
        bar->valueChanged(0, before);
    }

    os::testing::TempDeviceRoot root_;
    app::testing::TwoCards cards_;
};

TEST_F(SystemPageTest, TheOptionRowsWriteTheirFlagsOnceAndFollowChangesMadeElsewhere) {
    using Row = ui::SettingOptionList* (*)(SystemPageDlg&);
    // Each case pairs an option with the setting it must write. Row is a plain function that finds
    // the row on a page, as the page is made afresh for each case, and setting is a pointer to
    // member, applied to the live settings in the loop.
    const struct Case {
        const char* text;
        Row row;
        std::int32_t option;
        os::BoolSetting settings::Settings::*setting;
    } cases[] = {
        {"Correct system clock using GPS time",
         [](SystemPageDlg& p) -> ui::SettingOptionList* { return p.clockRow(); }, 0,
         &settings::Settings::FixupClock},
        {"Update time zone automatically",
         [](SystemPageDlg& p) -> ui::SettingOptionList* { return p.clockRow(); }, 1,
         &settings::Settings::FixupTimezone},
        {"Keep power on while the application is active",
         [](SystemPageDlg& p) -> ui::SettingOptionList* { return p.powerRow(); }, 0,
         &settings::Settings::KeepPowerOn},
        {"Quit prompt: Don't ask",
         [](SystemPageDlg& p) -> ui::SettingOptionList* { return p.quitPromptRow(); }, 0,
         &settings::Settings::QuitPromptDontAsk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        os::BoolSetting& setting = s().*c.setting;
        // Off before the page is built, so the row starts unchecked and checking it is a real
        // change.
        setting.set(false);
        SystemPageDlg page(false);
        ui::SettingOptionList& row = *c.row(page);
        auto* option = dynamic_cast<ui::CheckButton*>(row.optionAt(c.option));
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(toUtf8(option->text()), c.text);
        EXPECT_FALSE(row.isChecked(c.option));

        // Read after the reset above, so the difference counts just what the checked option
        // writes.
        const std::uint32_t before = saves();
        row.setChecked(c.option, true);
        EXPECT_TRUE(setting.get());
        EXPECT_EQ(saves(), before + 1) << "one save per change";
        deliver();
        EXPECT_TRUE(row.isChecked(c.option));

        // Changed elsewhere: the open row follows and writes nothing.
        setting.set(false);
        // Read after the outside change has been saved. A row that answered the notice by writing
        // the value back would raise the count during the delivery.
        const std::uint32_t elsewhere = saves();
        deliver();
        EXPECT_FALSE(row.isChecked(c.option));
        EXPECT_EQ(saves(), elsewhere);
    }
}

TEST_F(SystemPageTest, WithoutTheBacklightDeviceThePowerRowHasOneOptionAndTouchesNothingElse) {
    s().KeepPowerOn.set(true);
    s().KeepBackLightOn.set(true);
    // The false says that there is no backlight device. The row then has one option, and
    // backlightOption() gives -1, which is no valid index.
    SystemPageDlg page(false);
    PowerOptionsRow& row = *page.powerRow();
    EXPECT_EQ(row.optionCount(), 1u);
    EXPECT_EQ(row.backlightOption(), -1);
    row.setChecked(row.powerOption(), false);
    // Both settings were on. With the device present, power off would take the backlight down with
    // it; here the backlight setting has to survive the delivery.
    deliver();
    EXPECT_FALSE(s().KeepPowerOn.get());
    EXPECT_TRUE(s().KeepBackLightOn.get()) << "no backlight option to clear";
}

TEST_F(SystemPageTest, KeepingTheBacklightOnKeepsThePowerOn) {
    // The rule behind the table is that the backlight is never left on with the power off.
    // Switching the backlight on pulls the power on, and switching the power off pulls the
    // backlight off; the other two changes leave their partner alone. In the first case both start
    // off, the user checks the backlight, and both end on.
    const struct Case {
        const char* what;
        bool power, backlight;
        // From the page (the user) or from elsewhere (another page, a profile).
        bool fromPage;
        bool changeBacklight;
        bool to;
        bool powerAfter, backlightAfter;
    } cases[] = {
        {"backlight on while power off: both on", false, false, true, true, true, true, true},
        {"power off while both on: both off", true, true, true, false, false, false, false},
        {"backlight off: power stays on", true, true, true, true, false, true, false},
        {"power on: backlight stays off", false, false, true, false, true, true, false},
        {"backlight on elsewhere: power follows", false, false, false, true, true, true, true},
        {"power off elsewhere: backlight follows", true, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s().KeepPowerOn.set(c.power);
        s().KeepBackLightOn.set(c.backlight);
        // The notices of the starting values are delivered before the page exists, so the new row
        // cannot take them for the change under test.
        deliver();
        SystemPageDlg page(true);
        PowerOptionsRow& row = *page.powerRow();
        ASSERT_EQ(row.optionCount(), 2u);
        EXPECT_EQ(toUtf8(dynamic_cast<ui::CheckButton*>(row.optionAt(row.backlightOption()))->text()),
                  "Keep screen backlight on while the application is active");
        if (c.fromPage) {
            // From the page, the change goes through the row's own option; in the other branch the
            // setting is written directly and the row learns of it from the notice.
            row.setChecked(c.changeBacklight ? row.backlightOption() : row.powerOption(), c.to);
        } else {
            (c.changeBacklight ? s().KeepBackLightOn : s().KeepPowerOn).set(c.to);
        }
        // Two rounds are needed: the first may make the partner setting follow, and that write
        // posts a notice of its own. The second round brings it to the row, so that settings and
        // check marks can be compared.
        deliver();
        deliver();
        EXPECT_EQ(s().KeepPowerOn.get(), c.powerAfter);
        EXPECT_EQ(s().KeepBackLightOn.get(), c.backlightAfter);
        EXPECT_EQ(row.isChecked(row.powerOption()), c.powerAfter);
        EXPECT_EQ(row.isChecked(row.backlightOption()), c.backlightAfter);
    }
}

TEST_F(SystemPageTest, TheDownloadFolderIsOneOfTheCandidatesWithTheirFreeSpace) {
    os::Vector<os::Path> folders;
    app::ContentFolders::downloadFolders(folders);
    // Two candidates are what the rest of the test indexes, so it stops here if the storage offers
    // another number.
    ASSERT_EQ(folders.size(), 2u);
    const std::string first = toUtf8(folders[0].text());
    const std::string second = toUtf8(folders[1].text());

    // A folder that is none of the candidates (a card taken out).
    s().DownloadFolder.set(os::Path(u"\\Gone\\OrvalisContent\\Download"));
    SystemPageDlg page(false);
    DownloadFolderRow& row = *page.downloadFolderRow();
    ASSERT_EQ(row.choiceCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        // The volume's free space as the system tells it.
        const std::string text = toUtf8(row.choiceAt(i).text);
        const std::string folder = i == 0 ? first : second;
        // The free space depends on the machine, so it is not compared. The start must be the
        // folder followed by a space and a bracket, hence the size plus 2, and the end must be a
        // unit in bytes and the word free.
        EXPECT_EQ(text.substr(0, folder.size() + 2), folder + " (") << text;
        EXPECT_TRUE(text.ends_with(" free)")) << text;
        EXPECT_TRUE(text.find("B free)") != std::string::npos) << text;
    }
    // A stored folder outside the list gives -1, both in the row and in its binding, and not the
    // first choice. The missing card's path thus stays stored until the user picks another.
    EXPECT_EQ(row.currentIndex(), -1) << "no current choice";
    EXPECT_EQ(row.binding()->get(), -1);

    const std::uint32_t before = saves();
    // Choosing by index must store the path of that candidate, in one save.
    row.setCurrentIndex(1);
    EXPECT_EQ(toUtf8(s().DownloadFolder.get().text()), second);
    EXPECT_EQ(saves(), before + 1);
    deliver();
    EXPECT_EQ(row.currentIndex(), 1);

    // Chosen elsewhere: the row follows; a folder it does not offer keeps
    // the choice it shows.
    s().DownloadFolder.set(folders[0]);
    deliver();
    EXPECT_EQ(row.currentIndex(), 0);
    // The setting takes the unknown path, but the row has no choice for it and stays at index 0
    // from the step before. This differs from a page built with such a path, which starts at -1.
    s().DownloadFolder.set(os::Path(u"\\Elsewhere"));
    deliver();
    EXPECT_EQ(row.currentIndex(), 0);
}

TEST_F(SystemPageTest, WithoutCandidatesTheFolderRowHasNoChoices) {
    // Replaces the fixture's two cards for this test. It is a local, so the fixture's storage is
    // put back at the end before this one goes out of scope.
    NoCards none;
    app::ContentFolders::setStorage(&none);
    SystemPageDlg page(false);
    EXPECT_EQ(page.downloadFolderRow()->choiceCount(), 0u);
    EXPECT_EQ(page.downloadFolderRow()->binding()->get(), -1);
    EXPECT_EQ(page.downloadFolderRow()->currentIndex(), -1);
    app::ContentFolders::setStorage(&cards_);
}

TEST_F(SystemPageTest, WhileADownloadRunsTheFolderListStaysShutAndSaysWhy) {
    bool running = true;
    // The lock keeps a function and not a value. Capturing running by reference lets the test end
    // the download later by changing the variable.
    DownloadLock::install([&running] { return running; });
    s().DownloadFolder.set(os::Path(u"\\Somewhere"));
    SystemPageDlg page(false);
    DownloadFolderRow& row = *page.downloadFolderRow();
    const std::uint32_t before = saves();
    // Opening the list is what the lock stops: one box gives the reason, and neither the folder
    // nor the save count moves.
    row.openChoiceList();
    EXPECT_EQ(toldBoxes,
              std::vector<std::string>{"Download is in progress right now. Folder settings can't be "
                                       "changed before it's finished."});
    EXPECT_EQ(toUtf8(s().DownloadFolder.get().text()), "\\Somewhere");
    EXPECT_EQ(saves(), before);
    running = false;
    // The open page needs no notice that the download has ended, because the binding asks the lock
    // again at each call.
    EXPECT_FALSE(row.binding()->isLocked(0));
    DownloadLock::install(nullptr);
    EXPECT_FALSE(DownloadLock::downloadRunning()) << "no download manager: none runs";
}

TEST_F(SystemPageTest, TheDisplaySlidersFollowChangesAndHandThemToTheGlScene) {
    graphics::RecordingGL gl;
    graphics::GLSceneContext scene(gl);
    // 11 and 12 differ from the settings of 40 and 60 below, so a page that pushed its values into
    // the scene while being built would be caught.
    scene.setBrightness(11);
    scene.setContrast(12);
    s().Brightness.set(40);
    s().Contrast.set(60);
    SystemPageDlg page(false);
    DisplayBlock& block = *page.displayBlock();
    EXPECT_EQ(toUtf8(block.brightnessRow()->captionLabel()->text()), "Display brightness (40%)");
    EXPECT_EQ(toUtf8(block.contrastRow()->captionLabel()->text()), "Display contrast (60%)");
    // The slider runs from 20 to 80 although the captions show percent, so the settings used in
    // this test all lie inside that range.
    EXPECT_EQ(block.brightnessRow()->trackBar()->minimum(), 20);
    EXPECT_EQ(block.brightnessRow()->trackBar()->maximum(), 80);
    EXPECT_EQ(toUtf8(block.brightnessRow()->selector()->lowLabel()->text()), "Min");
    EXPECT_EQ(toUtf8(block.brightnessRow()->selector()->highLabel()->text()), "Max");
    EXPECT_EQ(scene.brightness(), 11) << "nothing applied while the page is built";
    EXPECT_EQ(scene.contrast(), 12);

    // Changed on another screen: the slider moves, its caption follows, and
    // the scene takes both values.
    const std::uint32_t before = saves();
    // Only the brightness changes here, yet afterwards the scene's contrast has gone from 12 to 60
    // as well: one notice hands over both values.
    s().Brightness.set(70);
    const std::uint32_t elsewhere = saves();
    deliver();
    EXPECT_EQ(block.brightnessRow()->trackBar()->lowValue(), 70);
    EXPECT_EQ(toUtf8(block.brightnessRow()->captionLabel()->text()), "Display brightness (70%)");
    EXPECT_EQ(saves(), elsewhere) << "the row writes nothing back";
    EXPECT_EQ(scene.brightness(), 70);
    EXPECT_EQ(scene.contrast(), 60);

    // The opposite direction: the user's drag writes the setting at once, while the caption and
    // the scene follow on delivery.
    slide(*block.contrastRow(), 25);
    EXPECT_EQ(s().Contrast.get(), 25u);
    EXPECT_GT(saves(), before);
    deliver();
    EXPECT_EQ(toUtf8(block.contrastRow()->captionLabel()->text()), "Display contrast (25%)");
    EXPECT_EQ(scene.contrast(), 25);
}

// A stand-in for a block another screen lends the page.
ui::Widget* lentSwitch(ui::Widget& column, const char16_t* caption) {
    // The row is made without a parent and then put in a frame under the column. The row itself is
    // returned, not the frame, so the page knows the block while its direct child is the frame
    // around it.
    auto* row = new ui::SwitchRow(nullptr, os::String(caption));
    ui::makeSectionFrame(&column, row);
    return row;
}

TEST_F(SystemPageTest, TheLentBlocksTakeTheirPlacesAndAnEmptyPlaceLeavesItsRowOut) {
    for (const bool lent : {false, true}) {
        SCOPED_TRACE(lent ? "both blocks lent" : "none lent");
        // The second pass must start from an empty registry, or the places of the first would
        // still be taken into account.
        SettingsRowRegistry::instance().clear();
        if (lent) {
            // Places count from 1 down the finished page: place 1 becomes child 0 of the content
            // and place 4 becomes child 3, after the clock and power rows.
            SettingsRowRegistry::instance().add(SettingsRowPage::kSystem, 1,
                                                [](ui::Widget& c) { return lentSwitch(c, u"GPS"); });
            SettingsRowRegistry::instance().add(SettingsRowPage::kSystem, 4,
                                                [](ui::Widget& c) { return lentSwitch(c, u"Sound"); });
        }
        SystemPageDlg page(false);
        // The expected focus order lists the single controls, not the rows: the clock row gives
        // two entries and the display block two. That makes 9 entries without the lent blocks and
        // 11 with them, ending with the page's two buttons.
        std::vector<ui::Widget*> order;
        if (lent) order.push_back(page.gpsBlock());
        order.push_back(page.clockRow()->optionAt(0));
        order.push_back(page.clockRow()->optionAt(1));
        order.push_back(page.powerRow()->optionAt(0));
        if (lent) order.push_back(page.audioBlock());
        order.push_back(page.quitPromptRow()->optionAt(0));
        order.push_back(page.downloadFolderRow());
        order.push_back(page.displayBlock()->brightnessRow()->trackBar());
        order.push_back(page.displayBlock()->contrastRow()->trackBar());
        order.push_back(page.leftButton);
        order.push_back(page.rightButton);
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(page.root()->focusListAt(static_cast<std::int32_t>(i)), order[i]);
        }
        // Five rows are the page's own. An empty place adds no child at all, so no blank frame is
        // left where a block could have been.
        EXPECT_EQ(page.content()->childCount(), lent ? 7u : 5u);
        EXPECT_EQ(page.gpsBlock() != nullptr, lent);
        EXPECT_EQ(page.audioBlock() != nullptr, lent);
        if (lent) {
            // The GPS block comes first, the audio block after the power row.
            EXPECT_TRUE(page.gpsBlock()->isDescendantOf(page.content()->childAt(0)));
            EXPECT_TRUE(page.audioBlock()->isDescendantOf(page.content()->childAt(3)));
        }
    }
}

TEST_F(SystemPageTest, TheMenusOpenTheSystemAndOnlineServicesPages) {
    // A registry of the test's own, so the two pages can only have come from addProgramPages.
    SettingsPageRegistry pages;
    addProgramPages(pages);
    EXPECT_TRUE(pages.has(MainMenu::kSystemSettings));
    EXPECT_TRUE(pages.has(MainMenu::kOnlineServices));
}

}  // namespace
}  // namespace screens
