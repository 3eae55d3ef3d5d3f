// The pages' seam over the program's real voice side: a registry scanning
// pack folders on the device root, the list of packs a server offered, and
// a sound output on a null device.  The pages must see what the registry
// and the list hold (installed, downloadable and updatable packs, the
// download size), choose through the registry, and queue, stop, mute and
// set the volume through the sound output.
#include "screens/voice/VoiceSideServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/sound/SoundItems.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/TwoCards.h"
#include "base/system/WaveOut.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "platform/Audio.h"
#include "settings/Settings.h"
#include "voice/packs/VoicePackList.h"
#include "voice/packs/VoicePackRegistry.h"
#include "voice/sound/SoundModule.h"
#include "voice/sound/SoundOutput.h"

namespace screens {
namespace {

// The test texts are UTF-8 literals, while the seam takes os::String.
os::String sideText(const std::string& value) { return os::fromUtf8(value.data(), value.size()); }

// Reports no active call at any time, so the sound output under test never meets one.
class NoCalls final : public voice::CallState {
public:
    bool isCallActive() override { return false; }
};

class VoiceSideServicesTest : public ::testing::Test {
protected:
    // Settings, storage and the pack folders must stand before the registry is built, because the
    // first test expects both installed packs without a reload.
    VoiceSideServicesTest() {
        app::testing::freshSettings();
        app::ContentFolders::setStorage(&cards_);
        std::filesystem::create_directories(root_.hostOf("Program/wav"));
        pack("0409~Anna", "voice_id = \"anna\";\nversion = \"1\";\n");
        pack("0407~Hans", "voice_id = \"hans\";\nversion = \"2\";\n");
        // Anna is installed as version 1 and offered as 3, Pilar is only offered, and Hans is not
        // on the list at all. The temporary stream closes at the end of the statement, so the file
        // is complete before the list object is made.
        std::ofstream(root_.hostOf(kVoices) + "/vplist.txt")
            << "0409~Anna\thttp://h/0409~Anna.zip\tspx\t10\t3\tanna\n"
               "0c0a~Pilar\thttp://h/0c0a~Pilar.zip\tspx\t2048\t1\tpilar\n";
        registry_ = std::make_unique<voice::VoicePackRegistry>(os::Path(u"\\Program\\wav"));
        list_ = std::make_unique<voice::VoicePackList>(registry_->downloadFolder());
        sound_ = std::make_unique<voice::SoundOutput>(&device_, &calls_);
        services_ = std::make_unique<VoiceSideServices>(*sound_, *registry_, *list_);
    }
    // Takes down the borrower before what it borrows: the services hold references to the other
    // three. The storage pointer is cleared before cards_, to which it points, is destroyed.
    ~VoiceSideServicesTest() override {
        services_.reset();
        sound_.reset();
        list_.reset();
        registry_.reset();
        app::ContentFolders::setStorage(nullptr);
        app::testing::dropSettings();
    }

    // Writes one installed pack: a folder whose config holds the given lines inside a header
    // block, and one sound file beside it.
    void pack(const std::string& folder, const std::string& header) {
        const std::filesystem::path at(root_.hostOf(std::string(kVoices) + "/" + folder));
        std::filesystem::create_directories(at);
        std::ofstream(at / "vmconfig.cfg") << "header {\n" + header + "}\n";
        std::ofstream(at / "a.spx") << "sound";
    }
    std::int32_t byVoice(const char* id) { return registry_->findByVoiceId(sideText(id)); }

    static constexpr const char* kVoices = "OrvalisContent/Voices";
    os::testing::TempDeviceRoot root_;
    app::testing::TwoCards cards_;
    platform::NullWaveOutput wave_;
    // Declared after wave_ and before sound_, since each takes the address of an earlier member;
    // members are destroyed in reverse order.
    os::SoundDevice device_{&wave_};
    NoCalls calls_;
    std::unique_ptr<voice::VoicePackRegistry> registry_;
    std::unique_ptr<voice::VoicePackList> list_;
    std::unique_ptr<voice::SoundOutput> sound_;
    std::unique_ptr<VoiceSideServices> services_;
};

TEST_F(VoiceSideServicesTest, ThePagesSeeTheRegistryMergedWithTheOfferedPacks) {
    EXPECT_EQ(services_->packCount(), 2) << "only the installed packs before the reload";
    services_->reloadPacks();
    ASSERT_EQ(services_->packCount(), 3);
    // Looked up only after the reload, which may move the packs to other indexes.
    const std::int32_t anna = byVoice("anna"), hans = byVoice("hans"), pilar = byVoice("pilar");
    ASSERT_GE(anna, 0);
    ASSERT_GE(hans, 0);
    ASSERT_GE(pilar, 0);
    EXPECT_TRUE(services_->isInstalled(anna));
    // The offered version 3 is above the installed 1. Hans has no list line, so nothing can update
    // it.
    EXPECT_TRUE(services_->hasUpdate(anna));
    EXPECT_TRUE(services_->isInstalled(hans));
    EXPECT_FALSE(services_->hasUpdate(hans));
    EXPECT_FALSE(services_->isInstalled(pilar));
    // 2048 is the size in Pilar's list line, reached through the registry's index.
    EXPECT_EQ(services_->downloadSize(pilar), 2048u);
    EXPECT_EQ(services_->indexOf(services_->packName(hans)), hans);
    EXPECT_EQ(services_->indexOf(sideText("nobody")), -1);
    // Three packs take indexes 0 to 2, so 5 is out of range and yields an empty name instead of
    // failing.
    EXPECT_TRUE(services_->packName(5).isEmpty());

    EXPECT_TRUE(services_->selectPack(hans));
    EXPECT_EQ(services_->currentPack(), hans);
    EXPECT_FALSE(services_->selectPack(pilar)) << "a pack that is not installed";
    // A pack whose list line names no usable download gets no task.
    EXPECT_EQ(services_->createInstallTask(17, 0x7001), nullptr);
}

TEST_F(VoiceSideServicesTest, SoundGoesThroughTheSoundOutput) {
    settings::Settings& s = settings::Settings::instance();
    // The starting state is read rather than assumed; two toggles must bring it back.
    const bool muted = s.SoundMute.get();
    services_->toggleMute();
    EXPECT_EQ(s.SoundMute.get(), !muted);
    services_->toggleMute();
    EXPECT_EQ(s.SoundMute.get(), muted);

    services_->setVolume(1310);
    EXPECT_EQ(services_->volume(), 1310);
    // With this setting on, the sync must leave the stored volume alone instead of copying the
    // device's.
    s.SoundDontChange.set(true);
    services_->syncVolume();
    EXPECT_EQ(services_->volume(), 1310) << "the kept volume stays";

    EXPECT_FALSE(services_->isSoundPlaying());
    // The queue takes over the item. It is forced, so the outcome does not hang on the mute state
    // restored above.
    services_->enqueueSound(new app::RouteSoundItem(app::RouteSoundItem::kEnd), true);
    EXPECT_EQ(sound_->module().queuedCount(), 1u);
    EXPECT_TRUE(services_->isSoundPlaying()) << "a queued sample counts as playing";
    // Kind -1 clears every kind. The last check also needs the player and the device to be idle,
    // not just the queue to be empty.
    services_->stopSounds(-1);
    EXPECT_EQ(sound_->module().queuedCount(), 0u);
    EXPECT_FALSE(services_->isSoundPlaying());
}

}  // namespace
}  // namespace screens
