// The skin rows over the default skin package as the program loads it: the
// candidate packages (the program folder's first, then the content roots'
// "Skins"), choosing one that opens (stored, the skin changed), and choosing
// one that fails to open, which shows the error box, keeps the skin in force
// and leaves "Skin" and the settings file as they were.  The day/night row
// drives a day/night switch over fake skin variants, one of which can fail
// to show.
#include "screens/settings/SkinRows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/AppListener.h"
#include "app/testing/QuietMapWindow.h"
#include "base/testing/Printers.h"
#include "graphics/skin/SkinProvider.h"
#include "screens/testing/SettingsPageLook.h"
#include "settings/Settings.h"
#include "skin/testing/ZipStoreWriter.h"
#include "ui/core/Toolkit.h"
#include "ui/daynight/DayNight.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

using os::testing::toUtf8;

settings::Settings& s() { return settings::Settings::instance(); }

// It outlives the single test, so SetUp() empties it before each one.
std::vector<std::string> gMessages;
// Keeps the text alone, converted to UTF-8, so that a test can compare a whole message with a
// plain string.
bool tell(const os::String&, const os::String& text) {
    gMessages.push_back(toUtf8(text));
    return true;
}

// Counts the redraws that redrawMap() asks for. Both bindings ask as the last step of set(), after
// the points where they refuse, so the count tells a choice that was taken from one that was not.
class RedrawnMap final : public app::testing::QuietMapWindow {
public:
    void markMapDirty() override { ++redraws; }
    int redraws = 0;
};

class SkinChanges final : public app::AppListener {
public:
    void onSkinChanged() override { ++count; }
    int count = 0;
};

// Binary mode keeps line ends inside a package as they are. A file that cannot be read gives an
// empty string rather than an error.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class SkinRowsTest : public testing::SettingsPageLook {
protected:
    // Set in the constructor so that it is in place before SettingsPageLook::SetUp() runs.
    SkinRowsTest() { savedSettings_ = true; }
    void SetUp() override {
        SettingsPageLook::SetUp();
        gMessages.clear();
        ui::setUnseenMessages(&tell);
        // The same bytes go into two folders below, so the two Orvalis.ys2 files both open and
        // differ in their path alone.
        const std::string package = fileBytes(ORVALIS_DEFAULT_SKIN);
        // The program folder of a test is the device root itself.
        root_.writeFile("Orvalis.ys2", package);
        root_.makeFolder("OrvalisContent");
        root_.makeFolder("OrvalisContent/Skins");
        root_.writeFile("OrvalisContent/Skins/Orvalis.ys2", package);
        root_.writeFile("OrvalisContent/Skins/Garbage.ys2", "not a skin package");
        // Garbage.ys2 is no archive at all, while Empty.ys2 is a proper archive with no skin
        // inside: two different reasons for a package not to open.
        skin::testing::ZipStoreWriter empty;
        empty.addFile("readme.txt", "a package without its skin");
        root_.writeFile("OrvalisContent/Skins/Empty.ys2", empty.bytes());
        // Does not match "*.ys2", so it must not become a candidate: one package in the root and
        // three in Skins make the four that the first test counts.
        root_.writeFile("OrvalisContent/Skins/notes.txt", "no package");
        // Names a path that none of the candidates has, so a test starts with no current choice.
        s().Skin.set(u"\\Program\\Orvalis.ys2");
        app_.setMapWindow(&map_);
    }
    void TearDown() override {
        // The application must let go of the map window before the fixture, and map_ with it, is
        // destroyed.
        app_.setMapWindow(nullptr);
        ui::setUnseenMessages(nullptr);
        SettingsPageLook::TearDown();
    }

    // Looks a package up by path because the tests leave the order inside the Skins folder open.
    // The result also serves as the row's choice index, since SkinRow numbers its choices by
    // candidate.
    static std::int32_t indexOf(const SkinBlock& block, const char16_t* path) {
        for (std::uint32_t i = 0; i < block.candidates().size(); ++i)
            if (block.candidates()[i].text() == os::String(path)) return static_cast<std::int32_t>(i);
        return -1;
    }
    // Asks the skin provider which package is open, not the setting, so that a test can check the
    // two separately.
    static std::string loaded() { return toUtf8(ui::Toolkit::skinProvider()->packagePath()); }

    RedrawnMap map_;
};

TEST_F(SkinRowsTest, CandidatesComeFromTheProgramFolderThenTheSkinsFolders) {
    SkinBlock block(nullptr);
    std::vector<std::string> paths;
    for (const os::Path& path : block.candidates()) paths.push_back(toUtf8(path.text()));
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], "\\Orvalis.ys2");
    // Starts at 1, as the root's package has to be first; the order of the other three is not
    // checked.
    for (std::size_t i = 1; i < paths.size(); ++i)
        EXPECT_EQ(paths[i].rfind("\\OrvalisContent\\Skins\\", 0), 0u);
    // The same file name in two folders: two choices told apart by their folder.
    SkinRow& row = *block.skinRow();
    ASSERT_EQ(row.choiceCount(), 4u);
    const std::int32_t inSkins = indexOf(block, u"\\OrvalisContent\\Skins\\Orvalis.ys2");
    // Greater than 0, not merely found: index 0 is the root's package of the same name.
    ASSERT_GT(inSkins, 0);
    EXPECT_EQ(toUtf8(row.choiceAt(0).text), "Orvalis.ys2");
    EXPECT_EQ(toUtf8(row.choiceAt(static_cast<std::uint32_t>(inSkins)).text), "Orvalis.ys2");
    EXPECT_NE(toUtf8(row.choiceAt(0).detail),
              toUtf8(row.choiceAt(static_cast<std::uint32_t>(inSkins)).detail));
    EXPECT_EQ(toUtf8(row.choiceAt(static_cast<std::uint32_t>(inSkins)).detail), "\\OrvalisContent\\Skins");
    // The package in force lies in no candidate folder: no choice is current.
    EXPECT_EQ(row.currentIndex(), -1);
    // Letters are compared without case.
    s().Skin.set(u"\\orvalisCONTENT\\skins\\ORVALIS.ys2");
    // A new block looks its choice up while it is built. SkinBinding::get() ignores case, so the
    // oddly written path still leads to the candidate in Skins.
    SkinBlock again(nullptr);
    EXPECT_EQ(again.skinRow()->currentIndex(), indexOf(again, u"\\OrvalisContent\\Skins\\Orvalis.ys2"));
}

TEST_F(SkinRowsTest, APackageThatOpensIsStoredAndAPackageThatFailsLeavesEverythingAsItWas) {
    SkinBlock block(nullptr);
    SkinRow& row = *block.skinRow();
    SkinChanges changes;
    const std::int32_t good = indexOf(block, u"\\OrvalisContent\\Skins\\Orvalis.ys2");
    ASSERT_GE(good, 0);
    std::uint32_t saves = testing::settingsSaves();
    // Runs SkinBinding::set(): the package is opened, the skin listeners are told, the path is
    // stored and the map is redrawn, in that order.
    row.setCurrentIndex(good);
    EXPECT_EQ(loaded(), "\\OrvalisContent\\Skins\\Orvalis.ys2");
    EXPECT_EQ(toUtf8(s().Skin.get()), "\\OrvalisContent\\Skins\\Orvalis.ys2");
    EXPECT_EQ(row.currentIndex(), good);
    EXPECT_GE(changes.count, 1) << "the skin listeners hear of the new skin";
    EXPECT_EQ(map_.redraws, 1) << "and the map is drawn anew";
    // One choice costs exactly one save.
    EXPECT_EQ(testing::settingsSaves(), saves + 1);
    EXPECT_TRUE(gMessages.empty());
    ASSERT_NE(skin_->holder().skin(), nullptr);

    for (const char16_t* broken :
         {u"\\OrvalisContent\\Skins\\Garbage.ys2", u"\\OrvalisContent\\Skins\\Empty.ys2"}) {
        SCOPED_TRACE(toUtf8(os::String(broken)));
        gMessages.clear();
        // Reset so that the check below counts the notices of the failed choice alone.
        changes.count = 0;
        const std::string file = testing::settingsFileBytes(root_);
        // set() fails to open the package, opens the previous one again, shows the box, notifies
        // and then throws, so neither the setting nor the map is touched.
        row.setCurrentIndex(indexOf(block, broken));
        ASSERT_EQ(gMessages.size(), 1u);
        EXPECT_EQ(gMessages[0], "Failed to open skin " + toUtf8(os::String(broken)) + " due to errors.");
        EXPECT_EQ(loaded(), "\\OrvalisContent\\Skins\\Orvalis.ys2") << "the previous skin is open again";
        EXPECT_NE(skin_->holder().skin(), nullptr) << "and drawn with";
        EXPECT_EQ(toUtf8(s().Skin.get()), "\\OrvalisContent\\Skins\\Orvalis.ys2");
        EXPECT_EQ(row.currentIndex(), good) << "the row shows the previous choice";
        EXPECT_GE(changes.count, 1) << "the screen is drawn again with the skin in force";
        // Still the 1 from the good choice above.
        EXPECT_EQ(map_.redraws, 1) << "the map needs no redraw of its own";
        takeCommands();
        EXPECT_EQ(testing::settingsFileBytes(root_), file) << "nothing was stored";
    }
}

// The skin variants a day/night switch shows; the night one can fail to load.
class FakeVariants final : public ui::SkinVariants, public ui::DayNightHost {
public:
    bool isLoaded() const override { return true; }
    bool isDayShown() const override { return day; }
    // A failure leaves day as it was: with day true and nightFails set, asking for night returns
    // kFailed and day stays true. The day variant cannot fail.
    std::int32_t showVariant(bool wanted) override {
        if (!wanted && nightFails) return kFailed;
        if (wanted == day) return kAlreadyShown;
        day = wanted;
        return kSwitched;
    }
    // An empty fix and no covered road are all that the automatic mode gets to go by; the steps
    // below expect it to show the day.
    app::GpsFix currentFix() override { return app::GpsFix(); }
    bool onCoveredRoad() override { return false; }
    void notifySkinChanged() override {}

    bool day = true;
    bool nightFails = false;
};

TEST_F(SkinRowsTest, TheSkinTypeRowDrivesTheDayNightSwitch) {
    {
        // Without the switch no mark shows and a choice changes nothing.
        SkinTypeRow row(nullptr);
        EXPECT_EQ(row.currentIndex(), -1);
        const std::int32_t before = s().NightMode.get();
        // SkinTypeBinding::set() refuses since there is no current switch, so both the mark and
        // the stored mode stay.
        row.setChecked(1, true);
        EXPECT_EQ(row.currentIndex(), -1);
        EXPECT_EQ(s().NightMode.get(), before);
    }
    FakeVariants variants;
    s().NightMode.set(1);
    // The fake is passed twice, once as the variants and once as the host. From here on the
    // binding finds a current switch, so the row built next can mark the stored mode 1 as option
    // 0.
    ui::DayNight dayNight(variants, variants);
    ASSERT_TRUE(dayNight.update());
    SkinTypeRow row(nullptr);
    EXPECT_EQ(row.currentIndex(), 0);

    // An option is the mode less one: option 1 asks for mode 2 and shows the night. In the fourth
    // step that fails, so mark 0 and mode 1 of the step before stay. The last step still succeeds
    // with nightFails set, because the automatic mode shows the day here.
    const struct Step {
        const char* what;
        std::int32_t option;
        bool nightFails;
        std::int32_t mark, mode;
        bool day;
    } steps[] = {
        {"night", 1, false, 1, 2, false}, {"auto stores mode 3", 2, false, 2, 3, true},
        {"day", 0, false, 0, 1, true},    {"a night that fails keeps the day", 1, true, 0, 1, true},
        {"auto", 2, true, 2, 3, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        variants.nightFails = step.nightFails;
        const int redraws = map_.redraws;
        row.setChecked(step.option, true);
        // The mark ends on the chosen option only if the mode was taken; option 1 with mark 0 is
        // the refused night and adds no redraw.
        EXPECT_EQ(map_.redraws, redraws + (step.mark == step.option ? 1 : 0))
            << "a mode taken redraws the map";
        takeCommands();
        EXPECT_EQ(row.currentIndex(), step.mark);
        EXPECT_EQ(s().NightMode.get(), step.mode);
        EXPECT_EQ(dayNight.mode(), step.mode);
        EXPECT_EQ(variants.day, step.day);
    }
    // The mode set elsewhere (the map's day/night button) moves the mark.
    variants.nightFails = false;
    testing::writeElsewhere([] { s().NightMode.set(2); });
    takeCommands();
    // Mode 2 less one.
    EXPECT_EQ(row.currentIndex(), 1);
}

}  // namespace
}  // namespace screens
