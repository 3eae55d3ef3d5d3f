// The sound and voice pages drawn with the default skin at 800 x 480 and
// saved as PNGs to be looked at: the Sound page (sound_page.png), the Voice
// page with an installed, a downloadable and an updatable pack
// (voice_page.png), the same while a sample plays (voice_page_busy.png), and
// the status entry of a running download over the page
// (voice_pack_download_status.png).  The tests check that the parts were
// drawn and that the rows took their pictures, not the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/Functor.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/services/DeviceModules.h"
#include "screens/testing/FakeVoiceServices.h"
#include "screens/testing/PageFixture.h"
#include "screens/voice/SoundPage.h"
#include "screens/voice/VoicePage.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ProgressBar.h"
#include "ui/dialogs/StatusPanel.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/lists/ListView.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

constexpr std::int32_t kLookWidth = 800;
constexpr std::int32_t kLookHeight = 480;
// Opaque green, painted under each dialog. A pixel counts as drawn when it differs from this
// colour, so the skin's own pictures must not consist of exactly this green.
constexpr graphics::Color kLookBlank = 0xFF00FF00u;

// Answers 1, which is yes, to each question. The download test needs it, because tapping a pack
// that is not installed asks before it starts the task.
std::int32_t answerYes(const ui::UnseenQuestion&) { return 1; }

// A device with every output.
class LookModules final : public DeviceModules {
public:
    bool hasFmTransmitter() override { return true; }
    bool hasBluetooth() override { return true; }
};

// Carries a test's own code into the message loop: the functor is registered for a message, and
// step runs when that message is delivered. step must be set before then, since calling an empty
// std::function throws.
class LookStep final : public os::Functor {
public:
    void invoke(std::int32_t, std::intptr_t) override { step(); }
    std::function<void()> step;
};

class VoiceLook : public skin::testing::DefaultSkinLook {
protected:
    VoiceLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kLookWidth, kLookHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    // The base class is set up first, and the settings are fresh before the application is brought
    // up on the fake window. The packs cover the states the voice page can show: rows 0 and 1 are
    // installed, row 2 is not, and row 3 is installed with an update waiting.
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kLookWidth, kLookHeight);
        services_.packs = {{u"English (Anna)", true, false, 1000},
                           {u"Deutsch (Ben)", true, false, 1000},
                           {u"Francais (Cleo)", false, false, 4 << 20},
                           {u"Italiano (Dora)", true, true, 3 << 20}};
        services_.current = 0;
        ui::setUnseenQuestions(&answerYes);
    }
    // Undoes SetUp() in reverse order. The question hook is global and would otherwise go on
    // answering yes in later tests.
    void TearDown() override {
        ui::setUnseenQuestions(nullptr);
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    // The dialog drawn on a blank screen and saved.
    graphics::Painter draw(ui::BaseDlg& dialog, const std::string& name) {
        graphics::Painter picture(graphics::Argb32, kLookWidth, kLookHeight);
        picture.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
        return picture;
    }
    // Cuts the widget's bounds to the screen before counting. A widget from x 780 to 830 is
    // counted over 780 to 799, and one that lies wholly outside gives 0 without an inverted
    // rectangle being passed on.
    std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kLookWidth),
                               std::min(b.y1, kLookHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kLookBlank) : 0;
    }
    // The pixels of the list's row index that differ from the blank screen.
    std::int32_t rowDrawn(const graphics::Painter& picture, ui::ListView& list, std::int32_t index) {
        // A row starts below the heights of all rows before it: with heights of 60 each, row 2
        // starts at list.y() + 120. The heights must have been laid out already, and the sum holds
        // for a list that is not scrolled.
        std::int32_t y = list.y();
        for (std::int32_t i = 0; i < index; ++i) y += list.heightsBelow()[static_cast<std::uint32_t>(i)];
        const std::int32_t h = list.heightsBelow()[static_cast<std::uint32_t>(index)];
        return pixelsOtherThan(picture, graphics::Rect(list.x(), y, list.x() + list.width(), y + h),
                               kLookBlank);
    }

    // The order of these members matters. The display is built from the window and the platform
    // window from the display, and members are constructed in the order they are declared and
    // destroyed in reverse.
    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kLookWidth, kLookHeight};
    app::testing::FakeDisplay display_{nativeWindow_,
                                       {kLookWidth, kLookHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::PageTestApplication app_;
    testing::FakeVoiceServices services_;
};

TEST_F(VoiceLook, TheSoundPageShowsItsOptionsAndTheSlider) {
    // With the volume kept the page would hide its volume row, and the checks on the slider below
    // would fail.
    settings::Settings::instance().SoundDontChange.set(false);
    services_.deviceVolume = 40000;
    LookModules modules;
    DeviceModules::install(&modules);
    // Two streams, because the page leaves the stream row out for a single one.
    services_.streams = {{1, u"Media", u"Speaker"}, {2, u"Navigation", u"Line out"}};
    SoundPageDlg page(services_);
    // The page has chosen its rows while it was constructed, so the modules can be taken out again
    // here. The output row is still there below, and the pointer to the local object does not stay
    // installed after the test.
    DeviceModules::install(nullptr);
    page.setScreenSize(kLookWidth, kLookHeight);
    const graphics::Painter picture = draw(page, "sound_page");
    EXPECT_GT(drawnIn(picture, page.block()->optionsRow()), 0);
    EXPECT_GT(drawnIn(picture, page.block()->volumeRow()), 0);
    ASSERT_NE(page.block()->audioOutputRow(), nullptr);
    EXPECT_GT(drawnIn(picture, page.block()->audioOutputRow()), 0);
    ASSERT_NE(page.block()->soundStreamRow(), nullptr);
    EXPECT_GT(drawnIn(picture, page.block()->soundStreamRow()), 0);
    EXPECT_FALSE(page.block()->volumeRow()->isHidden());
}

TEST_F(VoiceLook, TheVoicePageDrawsEachRowInItsStateAndGreysThemWhileASamplePlays) {
    VoicePageDlg page(services_, 0);
    page.setScreenSize(kLookWidth, kLookHeight);
    // Laying out the list fills the row heights that rowDrawn() adds up.
    page.listView()->layout();
    const graphics::Painter idle = draw(page, "voice_page");
    ui::ListView& list = *page.listView();
    // An ASSERT, because rowDrawn() indexes the heights without a check of its own.
    ASSERT_EQ(list.heightsBelow().size(), 4u);
    for (std::int32_t row = 0; row < 4; ++row) EXPECT_GT(rowDrawn(idle, list, row), 0) << row;
    EXPECT_EQ(page.model().stateOf(0), VoiceRowRenderer::kInstalled);
    EXPECT_EQ(page.model().stateOf(2), VoiceRowRenderer::kNotInstalled);
    EXPECT_EQ(page.model().stateOf(3), VoiceRowRenderer::kUpdatable);

    // Set before the tap, so that the sample started by tapping the installed row 1 is still
    // playing when the page is drawn again.
    services_.playing = true;
    page.tapRow(1);
    ASSERT_TRUE(page.busy());
    const graphics::Painter busy = draw(page, "voice_page_busy");
    // The rows that are not highlighted change to their busy pictures.
    const std::int32_t y = list.y() + list.heightsBelow()[0] + list.heightsBelow()[1];
    // Row 2 is compared because the tap has highlighted row 1, which would change its look for
    // that reason alone. Its top is the list's top plus the heights of rows 0 and 1.
    const graphics::Rect third(list.x(), y, list.x() + list.width(), y + list.heightsBelow()[2]);
    std::int32_t changed = 0;
    for (std::int32_t py = third.y0; py < third.y1; ++py)
        for (std::int32_t px = third.x0; px < third.x1; ++px) {
            graphics::Color before = 0, after = 0;
            idle.getPixel(before, px, py);
            busy.getPixel(after, px, py);
            changed += before != after ? 1 : 0;
        }
    EXPECT_GT(changed, 0);
}

TEST_F(VoiceLook, ARunningDownloadShowsItsStatusEntryOverThePage) {
    VoicePageDlg page(services_, 0);
    std::int32_t changed = 0;
    // No real percentage is -1, so the check at the end also shows that the step ran as far as the
    // progress bar.
    std::int32_t percent = -1;
    LookStep step;
    // Runs inside runModal(), because the status entry is shown over a page that is open. The
    // picture from before the tap is what the later one is compared with.
    step.step = [&] {
        page.setScreenSize(kLookWidth, kLookHeight);
        const graphics::Painter before = draw(page, "voice_page_before_download");
        page.tapRow(2);
        ASSERT_NE(services_.task, nullptr);
        services_.task->state = VoicePackTask::kDownloading;
        services_.task->done = 40;
        services_.task->total = 100;
        // One period gives exactly one tick of the download's timer, which reads the values set
        // above: 40 * 100 / 100 puts 40 into the status entry.
        timers_.advance(VoicePackDownload::kProgressPeriod);
        auto* panel = dynamic_cast<ui::StatusPanel*>(page.statusPanel());
        ASSERT_NE(panel, nullptr);
        percent = panel->progressBar()->value;
        const graphics::Painter after = draw(page, "voice_pack_download_status");
        // Only the panel's own box is compared, cut to the screen, so a change elsewhere on the
        // page, such as the highlight of the tapped row, does not count unless it lies under the
        // panel.
        const graphics::Rect box = panel->background()->bounds();
        for (std::int32_t y = std::max(box.y0, 0); y < std::min(box.y1, kLookHeight); ++y)
            for (std::int32_t x = std::max(box.x0, 0); x < std::min(box.x1, kLookWidth); ++x) {
                graphics::Color a = 0, b = 0;
                before.getPixel(a, x, y);
                after.getPixel(b, x, y);
                changed += a != b ? 1 : 0;
            }
        // Ends the modal loop, so that runModal() below returns.
        page.closed = true;
    };
    const std::int32_t id = app_.registerMessage(&step);
    // Posted before the loop starts: the message waits in the queue and is delivered once
    // runModal() has the page open.
    app_.postMessage(id, 0);
    app_.runModal(&page);
    std::int32_t unbind = id;
    app_.unregisterMessage(unbind);
    EXPECT_EQ(percent, 40);
    EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace screens
