// The System page drawn with the default skin at 800 x 480, day and night,
// top and bottom (system_page_day.png, system_page_day_end.png and the night
// pair): the GPS and audio blocks lent as the program lends them, then the
// clock, power, quit prompt, download folder and display rows in their
// order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/content/ContentFolders.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/TwoCards.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/threads/Thread.h"
#include "gps/source/GpsSourceHub.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/gps/GpsSettingsPage.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "screens/settings/SystemPage.h"
#include "screens/testing/FakeVoiceServices.h"
#include "screens/testing/PageFixture.h"
#include "screens/voice/SoundPage.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/TrackBar.h"
#include "ui/lists/ScrollView.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
constexpr graphics::Color kBlank = 0xFF00FF00u;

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

class SystemPageLook : public skin::testing::DefaultSkinLook, public ::testing::WithParamInterface<bool> {
protected:
    SystemPageLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {
        os::Thread::isMainThread();
        night_ = GetParam();
        app_.host().start();
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kWidth, kHeight);
        root_.makeFolder("Card");
        app::ContentFolders::setStorage(&cards_);
        SettingsRowRegistry& rows = SettingsRowRegistry::instance();
        rows.add(SettingsRowPage::kSystem, 1, [this](ui::Widget& column) -> ui::Widget* {
            auto* block = new GpsSettingsPage(nullptr, gps_);
            ui::makeSectionFrame(&column, block);
            return block;
        });
        rows.add(SettingsRowPage::kSystem, 4,
                 [this](ui::Widget& column) -> ui::Widget* { return new AudioBlock(&column, voice_); });
    }
    void TearDown() override {
        SettingsRowRegistry::instance().clear();
        app::ContentFolders::setStorage(nullptr);
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    graphics::Painter draw(ui::BaseDlg& dialog, const std::string& name) {
        graphics::Painter picture(graphics::Argb32, kWidth, kHeight);
        picture.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
        return picture;
    }
    static std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kWidth),
                               std::min(b.y1, kHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kBlank) : 0;
    }

    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kWidth, kHeight};
    app::testing::FakeDisplay display_{nativeWindow_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::PageTestApplication app_;
    app::testing::TwoCards cards_;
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
    s.DownloadFolder.set(folders[1]);
    SystemPageDlg page(false);
    page.setScreenSize(kWidth, kHeight);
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
        EXPECT_LE(rows[i - 1]->bounds().y1, rows[i]->bounds().y0);
    }

    // Scrolled to the end: the display sliders are on the screen.
    page.scrollView()->scrollTo(page.scrollView()->contentHeight() - page.scrollView()->viewportHeight());
    const graphics::Painter end = draw(page, name + "_end");
    EXPECT_GT(drawnIn(end, page.displayBlock()->brightnessRow()->trackBar()), 0);
    EXPECT_GT(drawnIn(end, page.displayBlock()->contrastRow()->trackBar()), 0);
    EXPECT_GT(drawnIn(end, page.downloadFolderRow()), 0);
    EXPECT_EQ(page.downloadFolderRow()->currentIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, SystemPageLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Night" : "Day";
                         });

}  // namespace
}  // namespace screens
