// The music player over a recording media module and real folders under a
// temporary device root: the playlist's order and reloads, the saved current
// file, the transport with wrapping and kept states, the advance at the end
// of a file, prompt ducking, the settings and the device removal.
#include "device/media/MusicPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/events/ApplicationEvents.h"
#include "app/events/WindowEvents.h"
#include "app/modules/FmTransmitterModule.h"
#include "app/modules/ModuleTable.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/MonitorTimers.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "device/testing/FakeMediaPlayer.h"
#include "settings/Settings.h"

namespace device {
namespace {

using os::testing::toUtf8;
using Log = std::vector<std::string>;

using RecordingMedia = testing::FakeMediaPlayer;

class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        root_.makeFolder("Music");
        root_.makeFolder("Other");
        for (const char* file : {"C.mp3", "a.mp3", "B.mp3", "notes.txt"})
            root_.writeFile(std::string("Music/") + file, "x");
        root_.makeFolder("Music/sub.mp3");
        for (const char* file : {"x.mp3", "y.mp3"}) root_.writeFile(std::string("Other/") + file, "x");
    }
    void TearDown() override {
        player_.reset();
        app::testing::dropSettings();
        application_.reset();
        app::testing::openSettingsWithoutStore();
    }
    static settings::Settings& options() { return settings::Settings::instance(); }
    static os::String music() { return os::String(u"\\Music"); }
    static os::String other() { return os::String(u"\\Other"); }
    static os::String file(const char16_t* folder, const char16_t* name) {
        return os::Path(os::String(folder)).join(os::String(name)).text();
    }

    MusicPlayer& build() {
        player_ =
            std::make_unique<MusicPlayer>(*application_, timers_, applicationEvents_, windowEvents_, media_,
                                          [this] { return withPrompts_ ? &prompts_ : nullptr; });
        player_->events().subscribe(PlayerStartedEvent::staticClassId(), &started_);
        player_->events().subscribe(PlayerStoppedEvent::staticClassId(), &stopped_);
        return *player_;
    }
    template <class E>
    void raise(os::EventDispatcher& source) {
        E event;
        source.dispatch(event);
    }
    void resume() { raise<app::ApplicationResumedEvent>(applicationEvents_); }
    // The application thread runs what was posted (setting notices, the
    // prompt message), then the clock moves on.
    void pass(std::uint32_t milliseconds) {
        application_->deliver();
        timers_.advance(milliseconds);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const os::String& path : player_->playlist()) out.push_back(RecordingMedia::name(path));
        return out;
    }
    std::string current() const { return RecordingMedia::name(player_->currentFile()); }
    std::string saved() const { return RecordingMedia::name(options().PlayerCurrentFile.get().text()); }
    Log takeLog() {
        Log out;
        out.swap(media_.log);
        return out;
    }

    struct Counter final : os::EventObserver {
        void onEvent(os::EventBase&) override { ++count; }
        int count = 0;
    };

    os::testing::TempDeviceRoot root_;
    std::unique_ptr<os::testing::FakeApplication> application_ =
        std::make_unique<os::testing::FakeApplication>();
    os::ManualTickSource clock_;
    app::testing::ClockTimers timers_{clock_};
    os::EventDispatcher applicationEvents_;
    os::EventDispatcher windowEvents_;
    os::EventDispatcher prompts_;
    bool withPrompts_ = true;
    RecordingMedia media_;
    Counter started_;
    Counter stopped_;
    std::unique_ptr<MusicPlayer> player_;
};

TEST_F(MusicPlayerTest, ThePlaylistHoldsTheFolderMp3FilesInCodeUnitOrder) {
    MusicPlayer& player = build();
    player.loadFolder(music());
    // Upper case before lower case; no other files, no folders.
    EXPECT_EQ(names(), (std::vector<std::string>{"B.mp3", "C.mp3", "a.mp3"}));
    EXPECT_EQ(current(), "B.mp3");

    // The same folder again keeps the current entry.
    player.next();
    player.loadFolder(music());
    EXPECT_EQ(current(), "C.mp3");

    // A folder without music files gives an empty playlist that does nothing.
    player.loadFolder(os::String(u"\\Nothing"));
    EXPECT_EQ(player.playlistCount(), 0u);
    EXPECT_EQ(player.currentFile(), os::String());
    takeLog();
    player.play();
    player.next();
    player.previous();
    EXPECT_EQ(takeLog(), Log{});
    EXPECT_FALSE(player.isTicking());
}

TEST_F(MusicPlayerTest, TheSavedFileIsRestoredInItsFolderAndClearedOutsideIt) {
    struct Case {
        const char16_t* saved;
        const char* current;
        const char* stays;
        Log log;
    } const cases[] = {
        {u"\\Music\\C.mp3", "C.mp3", "C.mp3", {}},
        // Compared without regard to case for the folder, exactly for the file.
        {u"\\MUSIC\\c.mp3", "B.mp3", "c.mp3", {}},
        {u"\\Music\\gone.mp3", "B.mp3", "gone.mp3", {}},
        {u"\\Other\\x.mp3", "B.mp3", "", {}},
        // Nothing saved: the player waits paused on the first file.
        {u"", "B.mp3", "", {"open B.mp3", "toggle"}},
    };
    for (const Case& c : cases) {
        MusicPlayer& player = build();
        player.loadFolder(music());
        options().PlayerCurrentFile.set(os::Path(os::String(c.saved)));
        takeLog();
        player.restoreCurrentFile();
        EXPECT_EQ(current(), c.current) << toUtf8(os::String(c.saved));
        EXPECT_EQ(saved(), c.stays) << toUtf8(os::String(c.saved));
        EXPECT_EQ(takeLog(), c.log) << toUtf8(os::String(c.saved));
        player_.reset();
        media_.state_ = MediaPlayerModule::kStopped;
    }
}

TEST_F(MusicPlayerTest, NextAndPreviousWrapAndKeepThePlayerState) {
    MusicPlayer& player = build();
    player.loadFolder(music());
    player.play();
    EXPECT_EQ(takeLog(), Log{"open B.mp3"});
    EXPECT_EQ(saved(), "B.mp3");
    EXPECT_TRUE(player.isTicking());
    EXPECT_EQ(started_.count, 1);

    player.previous();  // from the first to the last
    EXPECT_EQ(current(), "a.mp3");
    EXPECT_EQ(saved(), "a.mp3");
    EXPECT_EQ(takeLog(), Log{"open a.mp3"});
    player.next();  // from the last to the first
    EXPECT_EQ(current(), "B.mp3");

    // Paused stays paused on the new entry, ticking stopped.
    EXPECT_TRUE(player.pauseIfPlaying());
    EXPECT_FALSE(player.isTicking());
    EXPECT_EQ(stopped_.count, 1);
    takeLog();
    player.next();
    EXPECT_EQ(takeLog(), (Log{"open C.mp3", "toggle"}));
    EXPECT_EQ(media_.state(), MediaPlayerModule::kPaused);
    EXPECT_FALSE(player.pauseIfPlaying());

    // Play resumes the paused file rather than opening it again.
    player.play();
    EXPECT_EQ(takeLog(), Log{"toggle"});
    EXPECT_EQ(started_.count, 2);

    // Stopped stays stopped.
    player.stop();
    EXPECT_EQ(stopped_.count, 2);
    takeLog();
    player.next();
    EXPECT_EQ(takeLog(), (Log{"open a.mp3", "stop"}));
    // Toggling a stopped player does nothing.
    player.togglePause();
    EXPECT_EQ(takeLog(), Log{});
}

TEST_F(MusicPlayerTest, AnEndedFileAdvancesToTheNextAndAPausedOneWaits) {
    options().PlayerFolderPath.set(os::Path(music()));
    MusicPlayer& player = build();
    player.loadFolder(music());
    player.play();
    takeLog();
    pass(3000);
    EXPECT_EQ(takeLog(), Log{});

    media_.endOfFile();
    pass(1000);
    EXPECT_EQ(current(), "C.mp3");
    EXPECT_EQ(takeLog(), (Log{"open C.mp3", "stop", "open C.mp3"}));
    EXPECT_EQ(media_.state(), MediaPlayerModule::kPlaying);

    player.togglePause();
    takeLog();
    pass(5000);
    EXPECT_EQ(takeLog(), Log{});
    EXPECT_EQ(current(), "C.mp3");
}

TEST_F(MusicPlayerTest, PromptsLowerThePlayingVolumeToAThirdAndRestoreIt) {
    options().PlayerSoundVolume.set(100);
    MusicPlayer& player = build();
    resume();
    pass(0);
    media_.volumes.clear();
    player.loadFolder(music());

    // Paused: neither the begin nor the end touches the volume.
    player.play();
    player.togglePause();
    raise<app::PromptStartedEvent>(prompts_);
    raise<app::PromptsEndedEvent>(prompts_);
    pass(0);
    EXPECT_EQ(media_.volumes, std::vector<int>{});

    // Begins while playing, ends after the user paused: restored.
    player.togglePause();
    raise<app::PromptStartedEvent>(prompts_);
    EXPECT_EQ(media_.volumes, std::vector<int>{}) << "the work waits for the application thread";
    pass(0);
    EXPECT_TRUE(player.isDucked());
    player.togglePause();
    raise<app::PromptsEndedEvent>(prompts_);
    pass(0);
    EXPECT_EQ(media_.volumes, (std::vector<int>{33, 100}));
    EXPECT_FALSE(player.isDucked());

    // After closing the prompts are no longer followed.
    raise<app::ApplicationQuittingEvent>(applicationEvents_);
    player.togglePause();
    raise<app::PromptStartedEvent>(prompts_);
    pass(0);
    EXPECT_FALSE(player.isDucked());
}

TEST_F(MusicPlayerTest, SettingsAndTheResumeNotificationDriveThePlayer) {
    options().PlayerFolderPath.set(os::Path(music()));
    options().PlayerCurrentFile.set(os::Path(file(u"\\Music", u"a.mp3")));
    options().PlayerSoundVolume.set(300);  // low 8 bits: 44
    MusicPlayer& player = build();
    pass(0);
    EXPECT_EQ(player.playlistCount(), 0u) << "loaded on resume, not when built";

    resume();
    EXPECT_EQ(names(), (std::vector<std::string>{"B.mp3", "C.mp3", "a.mp3"}));
    EXPECT_EQ(current(), "a.mp3");
    EXPECT_EQ(media_.volumes, std::vector<int>{44});

    options().PlayerSoundVolume.set(80);
    options().SoundMute.set(true);
    options().PlayerFolderPath.set(os::Path(other()));
    pass(0);
    EXPECT_EQ(media_.volumes, (std::vector<int>{44, 80}));
    // The saved file was not in the new folder: cleared, and the notice of
    // that leaves the player waiting, paused, on the first file.
    EXPECT_EQ(takeLog(), (Log{"mute", "open x.mp3", "toggle"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"x.mp3", "y.mp3"}));
    EXPECT_EQ(current(), "x.mp3");
    EXPECT_EQ(saved(), "");
}

TEST_F(MusicPlayerTest, OpeningAFolderAtAFilePlaysThatFile) {
    MusicPlayer& player = build();
    options().PlayerFolderPath.set(os::Path(other()));
    player.openFolderAt(other(), file(u"\\Other", u"y.mp3"));
    EXPECT_EQ(current(), "y.mp3");
    EXPECT_EQ(takeLog(), Log{"open y.mp3"});
    EXPECT_TRUE(player.isTicking());
    // The notices of the two settings find the same folder and file.
    pass(0);
    EXPECT_EQ(current(), "y.mp3");
    EXPECT_EQ(saved(), "y.mp3");
}

TEST_F(MusicPlayerTest, DeviceRemovalEmptiesThePlaylistAndTheSameFolderListsAgain) {
    MusicPlayer& player = build();
    player.loadFolder(music());
    player.play();
    takeLog();
    raise<app::DeviceRemovedEvent>(windowEvents_);
    EXPECT_FALSE(player.isTicking());
    EXPECT_EQ(stopped_.count, 1);
    EXPECT_EQ(takeLog(), Log{"stop"});
    EXPECT_EQ(player.playlistCount(), 0u);
    EXPECT_EQ(player.currentFile(), os::String());
    pass(3000);
    EXPECT_EQ(takeLog(), Log{});

    player.loadFolder(music());
    EXPECT_EQ(player.playlistCount(), 3u);
    EXPECT_EQ(current(), "B.mp3");

    // Going away closes the module once and leaves no timer behind.
    player.play();
    player_.reset();
    EXPECT_EQ(media_.closes, 1);
    EXPECT_TRUE(timers_.running.empty());
}

}  // namespace
}  // namespace device

namespace device {
namespace {

// The player is the FM module's music source once the application holds
// it, and the platform window offers a media player only in its slot.
TEST_F(MusicPlayerTest, ThePlayerIsTheApplicationsMusicSourceAndFoundOnlyInItsSlot) {
    {
        app::ModuleTable modules;
        app::ApplicationSoundSources sources([] { return nullptr; }, modules);
        EXPECT_EQ(sources.musicEvents(), nullptr);
        auto* player = static_cast<MusicPlayer*>(
            modules.enter(std::make_unique<MusicPlayer>(*application_, timers_, applicationEvents_,
                                                        windowEvents_, media_, nullptr)));
        EXPECT_EQ(sources.musicEvents(), &player->events());
    }
    EXPECT_EQ(media_.closes, 1);

    EXPECT_EQ(MediaPlayerModule::find(), nullptr) << "no platform window";
    app::testing::FakePlatformWindow platform(nullptr);
    EXPECT_EQ(MediaPlayerModule::find(), nullptr) << "this platform offers none";
    auto offered = std::make_unique<RecordingMedia>();
    MediaPlayerModule* expected = offered.get();
    platform.setExtension(MediaPlayerModule::mediaSlot(), std::move(offered));
    EXPECT_EQ(MediaPlayerModule::find(), expected);
}

}  // namespace
}  // namespace device
