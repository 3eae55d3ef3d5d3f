// The Sound page over fake voice services and the real settings: which rows
// the audio block has on which device, what the volume slider stores and
// shows, that the block takes the device's volume over before the slider
// reads it, and that "Keep volume" hides the slider through its setting's
// notice.
#include "screens/voice/SoundPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "screens/mapscreen/services/DeviceModules.h"
#include "screens/testing/FakeVoiceServices.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/TrackBar.h"

namespace screens {
namespace {

// Reports whichever modules the test has switched on. Both flags start false, so a page built
// without touching them sees a device with neither module.
class SoundTestModules final : public DeviceModules {
public:
    bool hasFmTransmitter() override { return fm; }
    bool hasBluetooth() override { return bluetooth; }
    bool fm = false;
    bool bluetooth = false;
};

class SoundPageTest : public testing::PageFixture {
protected:
    // The member modules_ is already constructed when this body runs, and it still exists when the
    // destructor body installs nullptr. The installed pointer therefore never outlives the object
    // it points to.
    SoundPageTest() { DeviceModules::install(&modules_); }
    ~SoundPageTest() override { DeviceModules::install(nullptr); }

    settings::Settings& s() { return settings::Settings::instance(); }
    // Reads the position from the track bar itself, not from the binding, so it shows what the
    // page really took over. It also works while the volume row is hidden.
    std::int32_t sliderValue(SoundPageDlg& page) { return page.block()->volumeRow()->trackBar()->lowValue(); }

    SoundTestModules modules_;
    testing::FakeVoiceServices services_;
};

// The value 0 is offered as soon as one module exists, FM adds 1 and Bluetooth adds 2. The values
// are fixed per output and not counted up, so Bluetooth alone gives {0, 2} and not {0, 1}.
TEST_F(SoundPageTest, TheOutputRowOffersTheModulesTheDeviceHas) {
    const struct Case {
        const char* what;
        bool fm, bluetooth;
        std::vector<std::int32_t> values;  // empty: no row
    } cases[] = {
        {"neither module: no row at all", false, false, {}},
        {"FM transmitter only", true, false, {0, 1}},
        {"Bluetooth only keeps its value 2", false, true, {0, 2}},
        {"both", true, true, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modules_.fm = c.fm;
        modules_.bluetooth = c.bluetooth;
        // The page is built anew for each case, after the flags are set, so that its block is put
        // together for that device.
        SoundPageDlg page(services_);
        AudioOutputRow* row = page.block()->audioOutputRow();
        // An empty list stands for a missing row. The loop must go on to the next case here,
        // because the code below dereferences row.
        if (c.values.empty()) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        std::vector<std::int32_t> values;
        for (std::uint32_t i = 0; i < row->choiceCount(); ++i) values.push_back(row->choiceAt(i).value);
        EXPECT_EQ(values, c.values);
    }
}

// Storing scales 0..50 to 0..65535 and cuts the fraction: 1 * 65535 / 50 = 1310.7 is stored as
// 1310, and 25 gives 32767.5, stored as 32767. Showing rounds to the nearest step instead, which
// is what brings 1310 (0.9995 steps) back to 1.
TEST_F(SoundPageTest, TheSliderStoresAndShowsTheVolumeOnItsFiftySteps) {
    const struct Case {
        std::int32_t slider;
        std::uint32_t stored;
    } stores[] = {{50, 65535}, {1, 1310}, {0, 0}, {25, 32767}};
    for (const Case& c : stores) {
        VolumeBinding binding(services_);
        binding.set(c.slider);
        EXPECT_EQ(s().LastSoundVolume.get(), c.stored) << c.slider;
    }
    // The pairs 655/656 and 33422/33423 sit on either side of a half step: 655 * 50 / 65535 is
    // just under 0.5 and shows 0, 656 is just over and shows 1. In the same way 33422 gives 25.499
    // and 33423 gives 25.5001.
    const struct Shown {
        std::uint32_t stored;
        std::int32_t slider;
    } shown[] = {{65535, 50}, {1310, 1}, {0, 0}, {655, 0}, {656, 1}, {33422, 25}, {33423, 26}};
    for (const Shown& c : shown) {
        s().LastSoundVolume.set(c.stored);
        VolumeBinding binding(services_);
        EXPECT_EQ(binding.get(), c.slider) << c.stored;
    }
    // A volume that cannot be read shows the maximum.
    services_.volumeUnreadable = true;
    // The loop above left 33423 stored, which would show as 26. The expected 50 can therefore come
    // only from the unreadable volume.
    s().SoundDontChange.set(true);
    SoundPageDlg page(services_);
    EXPECT_EQ(sliderValue(page), 50);
}

TEST_F(SoundPageTest, OpeningTakesTheDeviceVolumeOverUnlessTheVolumeIsKept) {
    s().LastSoundVolume.set(1310);
    services_.deviceVolume = 32768;

    s().SoundDontChange.set(true);
    {
        SoundPageDlg page(services_);
        EXPECT_EQ(s().LastSoundVolume.get(), 1310u);
        EXPECT_TRUE(page.block()->volumeRow()->isHidden());
        EXPECT_TRUE(page.block()->optionsRow()->isChecked(SoundOptionsRow::kKeepVolumeOption));
    }
    s().SoundDontChange.set(false);
    SoundPageDlg page(services_);
    // Both openings asked the services for the sync, the first one too, although the kept volume
    // left the stored 1310 alone. The second one stored 32768, which is step 25 on the slider.
    EXPECT_EQ(services_.volumeSyncs, 2);
    EXPECT_EQ(s().LastSoundVolume.get(), 32768u);
    EXPECT_EQ(sliderValue(page), 25);
    EXPECT_FALSE(page.block()->volumeRow()->isHidden());
}

TEST_F(SoundPageTest, KeepVolumeHidesTheSliderAndMuteWritesItsSetting) {
    s().SoundDontChange.set(false);
    s().SoundMute.set(false);
    SoundPageDlg page(services_);
    takeCommands();
    SoundOptionsRow* options = page.block()->optionsRow();
    VolumeRow* volume = page.block()->volumeRow();
    ASSERT_FALSE(volume->isHidden());

    // The option writes its setting at once, so the setting is checked first. Whether the row is
    // hidden is checked only after takeCommands() has let the queued commands through.
    options->setChecked(SoundOptionsRow::kKeepVolumeOption, true);
    EXPECT_TRUE(s().SoundDontChange.get());
    takeCommands();
    EXPECT_TRUE(volume->isHidden());
    options->setChecked(SoundOptionsRow::kKeepVolumeOption, false);
    takeCommands();
    EXPECT_FALSE(volume->isHidden());

    options->setChecked(SoundOptionsRow::kMuteOption, true);
    EXPECT_TRUE(s().SoundMute.get());
    options->setChecked(SoundOptionsRow::kMuteOption, false);
    EXPECT_FALSE(s().SoundMute.get());

    // Sound muted elsewhere shows on the page with the next refresh.
    s().SoundMute.set(true);
    s().SoundDontChange.set(true);
    takeCommands();
    EXPECT_TRUE(options->isChecked(SoundOptionsRow::kMuteOption));
}

// With a single stream there is nothing to choose and the block has no stream row. The ids 7 and 9
// differ from the list positions 0 and 1, so a row that offered positions instead of ids would
// fail here.
TEST_F(SoundPageTest, TheStreamRowShowsOnlyForSeveralStreams) {
    services_.streams = {{7, u"Main", u"Built-in speaker"}};
    {
        SoundPageDlg page(services_);
        EXPECT_EQ(page.block()->soundStreamRow(), nullptr);
    }
    services_.streams = {{7, u"Main", u"Built-in speaker"}, {9, u"Car", u"Line out"}};
    // The default is the second stream, so a row that simply fell back to its first choice would
    // show 7 and be noticed.
    services_.defaultStream = 9;
    SoundPageDlg page(services_);
    SoundStreamRow* row = page.block()->soundStreamRow();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->choiceCount(), 2u);
    EXPECT_EQ(row->choiceAt(0).value, 7);
    EXPECT_EQ(row->choiceAt(1).value, 9);
    // Nothing stored yet: the device's default stream.
    EXPECT_EQ(row->currentValue(), 9);
    SoundStreamBinding binding(services_);
    binding.set(7);
    EXPECT_EQ(s().SoundStream.get(), 7u);
    EXPECT_EQ(binding.get(), 7);
}

}  // namespace
}  // namespace screens
