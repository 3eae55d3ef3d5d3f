// The music player's page over a MusicPlayer on a recording media module:
// the title from the tags, the position bar and its texts, seeking, the
// transport buttons and the play/pause swap, the refresh timer, browsing to
// another folder, and a look at the page in the default skin
// (player_page.png).
#include "screens/device/PlayerDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "base/files/Path.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "device/testing/FakeMediaPlayer.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TrackBar.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/Gestures.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using Log = std::vector<std::string>;

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

// Answers every open with the path it was given.
class PlayerPicker final : public FilePicker {
public:
    // From here on FileDlg::run() in the page's browse() ends up in open() below. The destructor
    // takes the pointer out again, so that none is left to a destroyed picker.
    PlayerPicker() { FileDlg::install(this); }
    ~PlayerPicker() override { FileDlg::install(nullptr); }
    bool open(const os::String& key, const FilterRows& rows, os::String& path) override {
        // Records the page's request before path is overwritten: the key, the start path and the
        // first row's mask.
        runs.push_back(toUtf8(key) + " from " + toUtf8(path) + " mask " + toUtf8(rows.at(0)->first));
        // An empty answer stands for a cancelled dialog and leaves path as it came.
        if (answer.isEmpty()) return false;
        path = answer;
        return true;
    }
    std::int32_t save(const os::String&, const FilterRows&, os::String&, std::int32_t) override { return -1; }
    os::String answer;
    Log runs;
};

// Runs the page over a real MusicPlayer whose media module is a fake: tests set tagsOfFile and
// positionSeconds on media_ and read the player's calls back from its log. The folders \Music and
// \Other hold two files each, and \Music is loaded first with B.mp3 as the current file. Each test
// calls open() itself, so it can prepare the player before the page exists.
class PlayerDlgTest : public skin::testing::DefaultSkinLook {
protected:
    PlayerDlgTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        for (const char* folder : {"Music", "Other"}) root_.makeFolder(folder);
        for (const char* file : {"Music/B.mp3", "Music/a.mp3", "Other/x.mp3", "Other/y.mp3"})
            root_.writeFile(file, "x");
        options().PlayerFolderPath.set(os::Path(os::String(u"\\Music")));
        player_ = std::make_unique<device::MusicPlayer>(*application_, timers_, applicationEvents_,
                                                        windowEvents_, media_, nullptr);
        player_->loadFolder(os::String(u"\\Music"));
    }
    void TearDown() override {
        // The page goes first, because it holds a reference to the player and its destructor drops
        // the subscriptions to the player's events. The player in turn was built on *application_,
        // so the application has to outlive it.
        dialog_.reset();
        player_.reset();
        app::testing::dropSettings();
        application_.reset();
        app::testing::openSettingsWithoutStore();
        DefaultSkinLook::TearDown();
    }
    static settings::Settings& options() { return settings::Settings::instance(); }

    PlayerDlg& open() {
        dialog_ = std::make_unique<PlayerDlg>(*player_, [this] { ++audioPages_; });
        dialog_->create();
        dialog_->setScreenSize(kWidth, kHeight);
        dialog_->show();
        return *dialog_;
    }
    void click(ui::Widget* widget) {
        // Goes straight to the page's handler without a press on the screen, so a button's place
        // and visibility play no part.
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dialog_->onWidgetCommand(widget, command);
    }
    // The user moved the bar to value.
    void drag(std::int32_t value) {
        ui::TrackBar* bar = dialog_->positionBar()->trackBar();
        // onSeek() reads the value back from the bar, so it has to be set before the change is
        // dispatched.
        bar->setValue(value, 0);
        ui::TrackBarChanged changed;
        bar->changedEvents().dispatch(changed);
    }
    std::string title() const { return toUtf8(dialog_->title()->text()); }
    std::string times() const {
        return toUtf8(dialog_->positionBar()->lowLabel()->text()) + " / " +
               toUtf8(dialog_->positionBar()->highLabel()->text());
    }
    std::int32_t bar() const { return dialog_->positionBar()->trackBar()->lowValue(); }
    // Swapping empties the fake's log, so each check sees only the calls made since the last one.
    Log takeLog() {
        Log out;
        out.swap(media_.log);
        return out;
    }

    std::unique_ptr<os::testing::FakeApplication> application_ =
        std::make_unique<os::testing::FakeApplication>();
    ui::testing::FakeDialogTimers dialogTimers_;
    os::ManualTickSource clock_;
    app::testing::ClockTimers timers_{clock_};
    os::EventDispatcher applicationEvents_;
    os::EventDispatcher windowEvents_;
    device::testing::FakeMediaPlayer media_;
    std::unique_ptr<device::MusicPlayer> player_;
    std::unique_ptr<PlayerDlg> dialog_;
    int audioPages_ = 0;
};

TEST_F(PlayerDlgTest, TheTitleComesFromTheTagsOrTheFileName) {
    struct Case {
        const char16_t* t1;
        const char16_t* t2;
        const char16_t* t3;
        const char* title;
    } const cases[] = {
        {u"", u"", u"", "B.mp3"},
        {u"", u"", u"Album", "B.mp3"},
        {u"Song", u"Artist", u"Album", "Artist - Song"},
        {u"", u"Artist", u"Album", "Artist - Album"},
        {u"", u"Artist", u"", "Artist - "},
        {u"Song", u"", u"", " - Song"},
    };
    open();
    for (const Case& c : cases) {
        // The fields are text1, text2, text3 and the length. An empty part still leaves the
        // separator, as in "Artist - " and " - Song".
        media_.tagsOfFile = {os::String(c.t1), os::String(c.t2), os::String(c.t3), 100};
        dialog_->refresh();
        EXPECT_EQ(title(), c.title) << c.title;
    }

    // No file is current after this, and the 30 seconds of the media must not show up in the texts
    // or on the bar.
    player_->loadFolder(os::String(u"\\Nothing"));
    media_.positionSeconds = 30;
    dialog_->refresh();
    EXPECT_EQ(title(), "Folder is empty.");
    EXPECT_EQ(times(), "0:00 / 0:00");
    EXPECT_EQ(bar(), 0);
}

// The bar is position * 10000 / length, cut to a whole number: 3599 * 10000 / 3600 is 9997.2 and
// gives 9997, so the bar is not yet at its end one second before the file's.
TEST_F(PlayerDlgTest, TheBarFollowsThePositionOverTheLength) {
    struct Case {
        std::uint32_t position, length;
        std::int32_t bar;
        const char* times;
    } const cases[] = {
        {50, 200, 2500, "0:50 / 3:20"},
        {0, 200, 0, "0:00 / 3:20"},
        {3599, 3600, 9997, "59:59 / 60:00"},
        // A file of length 0: the bar stays at 0, the position still counts.
        {75, 0, 0, "1:15 / 0:00"},
    };
    open();
    for (const Case& c : cases) {
        media_.tagsOfFile.lengthSeconds = c.length;
        media_.positionSeconds = c.position;
        dialog_->refresh();
        EXPECT_EQ(bar(), c.bar) << c.times;
        EXPECT_EQ(times(), c.times);
    }

    // While the user holds the thumb the bar stays where the finger is;
    // the texts go on counting.
    media_.tagsOfFile.lengthSeconds = 100;
    media_.positionSeconds = 50;
    dialog_->refresh();
    ui::TrackBar* track = dialog_->positionBar()->trackBar();
    // The press has to hit the thumb for a drag to begin, hence the point in its middle.
    const ui::Point thumb{track->valueToPixel(1) + track->thumbWidth() / 2, track->y() + track->height() / 2};
    ASSERT_TRUE(ui::testing::send(*track, ui::UIEvent::kPress, thumb));
    ASSERT_TRUE(track->isDragging());
    // Read after the press, in case the press itself moved the bar. At 90 of 100 seconds a free
    // bar would go to 9000, so an unchanged value shows that the drag holds it.
    const std::int32_t held = bar();
    media_.positionSeconds = 90;
    dialog_->refresh();
    EXPECT_EQ(bar(), held);
    EXPECT_EQ(times(), "1:30 / 1:40");
    ui::testing::send(*track, ui::UIEvent::kRelease, thumb);
    // Once released, the bar catches up at the next refresh: 90 * 10000 / 100 = 9000.
    dialog_->refresh();
    EXPECT_EQ(bar(), 9000);
}

TEST_F(PlayerDlgTest, MovingTheBarSeeksAndSnapsBackWhileStopped) {
    open();
    media_.tagsOfFile.lengthSeconds = 200;
    media_.positionSeconds = 40;
    // Stopped: nothing is sought, the bar goes back to 0.
    drag(5000);
    EXPECT_EQ(bar(), 0);
    EXPECT_EQ(times(), "0:00 / 0:00");
    EXPECT_EQ(takeLog(), Log{});

    click(dialog_->playButton());
    takeLog();
    // 7500 of 10000 on 200 seconds is second 150.
    drag(7500);
    EXPECT_EQ(takeLog(), Log{"seek 150"});
    // A length whose product with the bar overflows 32 bits.
    media_.tagsOfFile.lengthSeconds = 4000000;
    // 9999 * 4000000 is 39996000000, far above 4294967295; divided by 10000 it gives 3999600.
    drag(9999);
    EXPECT_EQ(takeLog(), Log{"seek 3999600"});
}

TEST_F(PlayerDlgTest, TheButtonsDriveThePlayerAndPlayAndPauseTakeTurns) {
    PlayerDlg& page = open();
    EXPECT_FALSE(page.playButton()->isHidden());
    EXPECT_TRUE(page.pauseButton()->isHidden());

    click(page.playButton());
    EXPECT_EQ(takeLog(), Log{"open B.mp3"});
    EXPECT_TRUE(page.playButton()->isHidden());
    EXPECT_FALSE(page.pauseButton()->isHidden());

    // The list is B.mp3, then a.mp3. Next goes to a.mp3, previous returns to B.mp3, and one more
    // previous wraps from the first file round to the last.
    click(page.nextButton());
    click(page.previousButton());
    click(page.previousButton());
    EXPECT_EQ(takeLog(), (Log{"open a.mp3", "open B.mp3", "open a.mp3"}));

    // The click handler does not touch the buttons' visibility itself, so the swap back shows that
    // the player's stopped event reached the page.
    click(page.pauseButton());
    EXPECT_EQ(takeLog(), Log{"toggle"});
    EXPECT_FALSE(page.playButton()->isHidden());
    EXPECT_TRUE(page.pauseButton()->isHidden());

    // After a pause the play button resumes the open file, which the log shows as "toggle" instead
    // of another "open".
    click(page.playButton());
    media_.tagsOfFile.lengthSeconds = 100;
    media_.positionSeconds = 50;
    page.refresh();
    click(page.stopButton());
    EXPECT_EQ(takeLog(), (Log{"toggle", "stop"}));
    EXPECT_EQ(bar(), 0);
    EXPECT_EQ(times(), "0:00 / 0:00");
    EXPECT_FALSE(page.playButton()->isHidden());

    click(page.audioSettingsButton());
    EXPECT_EQ(audioPages_, 1);

    // A page opened over a playing player shows pause.
    click(page.playButton());
    // The started event went to the old page, so the new one can only learn the state by asking
    // for it in its constructor.
    dialog_.reset();
    PlayerDlg& again = open();
    EXPECT_TRUE(again.playButton()->isHidden());
    EXPECT_FALSE(again.pauseButton()->isHidden());
}

TEST_F(PlayerDlgTest, ThePageRefreshesEverySecondOnlyWhileShown) {
    PlayerDlg& page = open();
    ASSERT_NE(page.refreshTimerId(), -1);
    EXPECT_EQ(dialogTimers_.period(page.refreshTimerId()), PlayerDlg::kRefreshMs);
    media_.tagsOfFile.lengthSeconds = 60;
    media_.positionSeconds = 7;
    // One period, so one refresh, which picks up the 7 seconds.
    dialogTimers_.advance(1000);
    EXPECT_EQ(times(), "0:07 / 1:00");

    page.killTimers();
    EXPECT_EQ(page.refreshTimerId(), -1);
    media_.positionSeconds = 9;
    // Three periods pass without a refresh, so the 9 does not reach the texts.
    dialogTimers_.advance(3000);
    EXPECT_EQ(times(), "0:07 / 1:00");
}

TEST_F(PlayerDlgTest, BrowsingToAFileElsewhereLoadsItsFolderAndPlaysIt) {
    PlayerPicker picker;
    PlayerDlg& page = open();
    EXPECT_EQ(toUtf8(page.folderField()->path()), "\\Music");

    // The picked path names a file, so browse() must split it into \Other for the field and the
    // setting and y.mp3 for the player.
    picker.answer = os::String(u"\\Other\\y.mp3");
    ui::Command browse(FileButton::kValueChangeCommand, page.folderField());
    page.onWidgetCommand(page.folderField(), browse);
    EXPECT_EQ(picker.runs, Log{"Media files from \\Music mask *.mp3;*.MP3"});
    EXPECT_EQ(toUtf8(page.folderField()->path()), "\\Other");
    EXPECT_EQ(toUtf8(options().PlayerFolderPath.get().text()), "\\Other");
    EXPECT_EQ(device::testing::FakeMediaPlayer::name(player_->currentFile()), "y.mp3");
    EXPECT_EQ(takeLog(), Log{"open y.mp3"});
    // The settings' notices keep the file.
    application_->deliver();
    EXPECT_EQ(device::testing::FakeMediaPlayer::name(player_->currentFile()), "y.mp3");

    // A folder: its first file plays.
    picker.answer = os::String(u"\\Music");
    page.onWidgetCommand(page.folderField(), browse);
    application_->deliver();
    EXPECT_EQ(toUtf8(page.folderField()->path()), "\\Music");
    EXPECT_EQ(device::testing::FakeMediaPlayer::name(player_->currentFile()), "B.mp3");

    // Cancelled: nothing changes.
    picker.answer = os::String();
    takeLog();
    page.onWidgetCommand(page.folderField(), browse);
    EXPECT_EQ(takeLog(), Log{});
    EXPECT_EQ(toUtf8(page.folderField()->path()), "\\Music");
}

TEST_F(PlayerDlgTest, ThePageInTheDefaultSkin) {
    media_.tagsOfFile = {os::String(u"Song"), os::String(u"Artist"), os::String(), 200};
    media_.positionSeconds = 65;
    // Started before the page is built, so the pause button is the visible one; the play button is
    // hidden and therefore not in the list of parts below.
    player_->play();
    PlayerDlg& page = open();
    // A fill colour to tell drawn pixels from untouched ones: a part counts as drawn when at least
    // one pixel in its bounds differs.
    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter screen(graphics::Argb32, kWidth, kHeight);
    screen.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    page.paint(screen);
    graphics::testing::saveForLooking(screen, "player_page");

    // Every part has room on the screen and something drawn in it.
    for (ui::Widget* part :
         std::vector<ui::Widget*>{page.folderField(), page.title(), page.positionBar(), page.pauseButton(),
                                  page.stopButton(), page.nextButton(), page.previousButton(),
                                  page.volumeSlider(), page.audioSettingsButton()}) {
        ASSERT_GT(part->width(), 0) << part->x() << "," << part->y();
        ASSERT_GT(part->height(), 0) << part->x() << "," << part->y() << " w " << part->width();
        EXPECT_LE(part->bounds().y1, kHeight);
        EXPECT_GT(pixelsOtherThan(screen, part->bounds(), blank), 0);
    }
    EXPECT_EQ(title(), "Artist - Song");
    EXPECT_EQ(times(), "1:05 / 3:20");
    // 65 * 10000 / 200 = 3250.
    EXPECT_EQ(bar(), 3250);
}

}  // namespace
}  // namespace screens
