// The System page drawn with the default skin at 800 x 480, day and night,
// top and bottom (system_page_day.png, system_page_day_end.png and the night
// pair): the GPS and audio blocks lent as the program lends them, then the
// clock, power, quit prompt, download folder and display rows in their
// order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/content/ContentFolders.h"
#include "app/testing/TwoCards.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "gps/source/GpsSourceHub.h"
#include "graphics/raster/core/Painter.h"
#include "screens/gps/GpsSettingsPage.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "screens/settings/SystemPage.h"
#include "screens/testing/FakeVoiceServices.h"
#include "screens/testing/SettingsPageLook.h"
#include "screens/voice/SoundPage.h"
#include "settings/Settings.h"
#include "ui/controls/TrackBar.h"
#include "ui/lists/ScrollView.h"

namespace screens {
namespace {

// The GPS side with no source found yet.
class IdleGps final : public GpsSettingsServices {
public:
    explicit IdleGps(gps::GpsSourceHub& hub) : hub_(hub) {}
    gps::GpsSourceHub& sourceHub() override { return hub_; }
    bool isGpsOn() override { return true; }
    void toggleGps() override {}
    void runAutodetectInteractive() override {}
    bool isBluetoothOn() override { return false; }

private:
    gps::GpsSourceHub& hub_;
};

// The bool parameter picks the skin: true draws the page by night, false by day. The fixture sets
// up what the page looks for outside its own arguments, namely the lent blocks and the download
// storage, so SetUp has to finish before a test builds its page.
class SystemPageLook : public testing::SettingsPageLook, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SettingsPageLook::SetUp();
        showNight(GetParam());
        root_.makeFolder("Card");
        // The storage is a process-wide pointer to this fixture's member, so it must be in place
        // before the page asks for folders and be taken back in TearDown.
        app::ContentFolders::setStorage(&cards_);
        SettingsRowRegistry& rows = SettingsRowRegistry::instance();
        // The registry keeps this function and the page calls it while it is being built, passing
        // the column that takes the block. It captures this, so it may not stay registered longer
        // than the fixture lives.
        rows.add(SettingsRowPage::kSystem, 1, [this](ui::Widget& column) -> ui::Widget* {
            auto* block = new GpsSettingsPage(nullptr, gps_);
            ui::makeSectionFrame(&column, block);
            return block;
        });
        rows.add(SettingsRowPage::kSystem, 4,
                 [this](ui::Widget& column) -> ui::Widget* { return new AudioBlock(&column, voice_); });
    }
    void TearDown() override {
        // The registry is a singleton and its functions point into this fixture. Left there, they
        // would run on a dead object when the next page is built.
        SettingsRowRegistry::instance().clear();
        app::ContentFolders::setStorage(nullptr);
        SettingsPageLook::TearDown();
    }

    app::testing::TwoCards cards_;
    // Declared before gps_, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    gps::GpsSourceHub hub_{app_};
    IdleGps gps_{hub_};
    testing::FakeVoiceServices voice_;
};

TEST_P(SystemPageLook, TheRowsGoDownThePageInTheirOrder) {
    const std::string name = GetParam() ? "system_page_night" : "system_page_day";
    settings::Settings& s = settings::Settings::instance();
    s.KeepPowerOn.set(true);
    s.SoundDontChange.set(false);
    os::Vector<os::Path> folders;
    app::ContentFolders::downloadFolders(folders);
    ASSERT_EQ(folders.size(), 2u);
    // The second candidate is chosen so that the row has to show index 1. A row that simply fell
    // back to its first choice would fail the last check.
    s.DownloadFolder.set(folders[1]);
    SystemPageDlg page(false);
    const graphics::Painter top = draw(page, name);
    ASSERT_NE(page.gpsBlock(), nullptr);
    ASSERT_NE(page.audioBlock(), nullptr);
    EXPECT_GT(drawnIn(top, page.gpsBlock()), 0);
    EXPECT_GT(drawnIn(top, page.clockRow()), 0);
    const ui::Widget* rows[] = {page.gpsBlock(),    page.clockRow(),      page.powerRow(),
                                page.audioBlock(),  page.quitPromptRow(), page.downloadFolderRow(),
                                page.displayBlock()};
    for (std::uint32_t i = 1; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // Touching is allowed: a row may start exactly where the one before it ends, but not above
        // that.
        EXPECT_LE(rows[i - 1]->bounds().y1, rows[i]->bounds().y0);
    }

    // Scrolled to the end: the display sliders are on the screen.
    page.scrollView()->scrollTo(page.scrollView()->contentHeight() - page.scrollView()->viewportHeight());
    // The second picture is taken without moving the page back to its top, so it shows the scroll
    // position set just above.
    const graphics::Painter end = drawAsLaidOut(page, name + "_end");
    EXPECT_GT(drawnIn(end, page.displayBlock()->brightnessRow()->trackBar()), 0);
    EXPECT_GT(drawnIn(end, page.displayBlock()->contrastRow()->trackBar()), 0);
    EXPECT_GT(drawnIn(end, page.downloadFolderRow()), 0);
    EXPECT_EQ(page.downloadFolderRow()->currentIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, SystemPageLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The suffix makes the two runs readable in the test list and has to
                             // differ between them, as gtest wants unique names.
                             return info.param ? "Night" : "Day";
                         });

}  // namespace
}  // namespace screens
