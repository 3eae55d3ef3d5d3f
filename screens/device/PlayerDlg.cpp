/*
 * Builds the music player's page and keeps it in step with a MusicPlayer. Clicks arrive in
 * onWidgetCommand() and become player calls; the play/pause swap is not done there but follows
 * from the player's started and stopped events. A repeating timer runs refresh(), which pulls
 * title, position and length from the player, while a move of the position bar goes the other way
 * through onSeek(). create() starts that timer, and killTimers() or the destructor ends it.
 */
#include "screens/device/PlayerDlg.h"

#include <memory>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingControls.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kButtonFont = 11;   // "ControlsFont"
constexpr std::int32_t kCaptionFont = 76;  // "SettingsHeading2Font"
constexpr std::int32_t kTitleFont = 54;    // "InputFont"
constexpr graphics::Color kTitleColour = 0xFF000000u;
constexpr std::int32_t kTitleHeight = 40;
constexpr std::int32_t kVolumeMaximum = 100;

ui::ImageButton* transportButton(const char16_t* caption) {
    auto* button = new ui::ImageButton(nullptr, os::tr(caption, u"Player"), img::kSmDialogButton,
                                       &img::kSmDialogButtonP, kButtonFont);
    return button;
}

}  // namespace

// Hours are not split off, so the minutes run past 59: 75 gives "1:15", 3600 gives "60:00". The
// seconds are padded to two digits.
os::String playerTimeText(std::uint32_t seconds) {
    return os::String::format(u"%d:%02d", static_cast<std::int32_t>(seconds / 60),
                              static_cast<std::int32_t>(seconds % 60));
}

// --- MusicFolderField ----------------------------------------------------------------------

MusicFolderField::MusicFolderField() : FileButton(nullptr) {
    setFlags(kFillWidth);
    // The binding ties the shown path to the setting, which is why browse() only calls setPath()
    // and does not write Settings itself.
    bindSetting(new ui::StringSettingBinding(settings::Settings::instance().PlayerFolderPath));
}

// --- PlayerPositionBar ---------------------------------------------------------------------

PlayerPositionBar::PlayerPositionBar(PlayerDlg& page)
    : ValueSelector(nullptr, 0, kBarRange, playerTimeText(0), playerTimeText(0), false), page_(page) {
    setFlags(kFillWidth);
}

void PlayerPositionBar::onValueChanged() { page_.onSeek(); }

// --- PlayerDlg -----------------------------------------------------------------------------

PlayerDlg::PlayerDlg(device::MusicPlayer& player, std::function<void()> audioSettings)
    : OkCancelDlg(os::TrText{u"Player", nullptr}, true, false, true),
      player_(player),
      audioSettings_(std::move(audioSettings)) {
    settings::Settings& s = settings::Settings::instance();
    const std::int32_t spacing = 2 * ui::skinLogPixel();

    play_ = transportButton(u"Play");
    pause_ = transportButton(u"Pause");
    stop_ = transportButton(u"Stop");
    next_ = transportButton(u"Next");
    previous_ = transportButton(u"Previous");
    audio_ = transportButton(u"Audio settings");
    audio_->setFlags(ui::Widget::kFillWidth);

    title_ = new ui::TextLabel(nullptr, os::String(), kTitleHeight, ui::Widget::kFillWidth, kTitleFont,
                               kTitleColour, true);
    folder_ = new MusicFolderField();
    // The page hands itself over while still under construction; the bar merely keeps the
    // reference and uses it in onValueChanged().
    position_ = new PlayerPositionBar(*this);

    buttonRow_ = new ui::GridLayout(nullptr, spacing, 0, ui::Widget::kFillWidth);
    buttonRow_->addWidget(previous_, 0, 0);
    // Play and pause take turns in the row: the hidden one gives up its room.
    buttonRow_->addWidget(play_, 1, 0, 1, 1, 1);
    buttonRow_->addWidget(pause_, 2, 0, 1, 1, 1);
    buttonRow_->addWidget(stop_, 3, 0);
    buttonRow_->addWidget(next_, 4, 0);
    buttonRow_->addWidget(nullptr, 5, 0);

    volume_ = new ui::SettingTrackBar(nullptr, 0, kVolumeMaximum, false);
    volume_->setFlags(ui::Widget::kFillWidth);
    volume_->bindSettings(new ui::ValueSettingBinding<os::IntSetting>(s.PlayerSoundVolume), nullptr);

    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* page = new ui::GridLayout(content, 0, spacing, ui::Widget::kFillBoth);
    page->addWidget(new ui::LabeledRow(nullptr, os::tr(u"Music folder", u"Player"), folder_, true, 1,
                                       kCaptionFont),
                    0, 0);
    auto* column = new ui::GridLayout(nullptr, 0, spacing, ui::Widget::kFillWidth);
    column->addWidget(title_, 0, 0);
    column->addWidget(position_, 0, 1);
    column->addWidget(buttonRow_, 0, 2);
    column->addWidget(volume_, 0, 3);
    column->addWidget(audio_, 0, 4);
    page->addWidget(column, 0, 1);

    // The events report only changes, so a player already running when the page opens has to be
    // asked for its state once.
    showPlaying(player_.media().state() == device::MediaPlayerModule::kPlaying);
    subscriptions_.add(player_.events(), &PlayerDlg::onPlayerStarted);
    subscriptions_.add(player_.events(), &PlayerDlg::onPlayerStopped);
}

PlayerDlg::~PlayerDlg() {
    // The event handlers and the timer both lead back into this object, so both are cut before its
    // members go.
    subscriptions_.clear();
    ui::Toolkit::killTimer(refreshTimerId_);
}

void PlayerDlg::create() {
    OkCancelDlg::create();
    // -1 means no timer runs; the check keeps a second create() from starting another. The
    // refresh() below fills the page at once instead of one period later.
    if (refreshTimerId_ == -1) refreshTimerId_ = ui::Toolkit::startTimer(kRefreshMs, &refreshPart_);
    refresh();
}

void PlayerDlg::killTimers() {
    ui::Toolkit::killTimer(refreshTimerId_);
    OkCancelDlg::killTimers();
}

void PlayerDlg::showPlaying(bool playing) {
    play_->setHidden(playing);
    pause_->setHidden(!playing);
    // The row is laid out again only after both flags are set, so that it never places both
    // buttons or neither.
    buttonRow_->layout();
}

void PlayerDlg::onPlayerStarted(device::PlayerStartedEvent&) { showPlaying(true); }

void PlayerDlg::onPlayerStopped(device::PlayerStoppedEvent&) { showPlaying(false); }

// Leaves the title alone. Both texts go to 0:00 even when a file is current; the next refresh()
// then shows the media's figures again.
void PlayerDlg::resetPosition() {
    position_->trackBar()->setValue(0, 0);
    position_->setRangeTexts(playerTimeText(0), playerTimeText(0));
}

void PlayerDlg::refresh() {
    const os::String file = player_.currentFile();
    if (file.isEmpty()) {
        title_->setText(os::tr(u"Folder is empty.", u"Player"));
        resetPosition();
    } else {
        device::MediaTags tags;
        player_.media().tags(tags);
        // The file name stands in only when text1 and text2 are both empty; text3 alone does not
        // count. Otherwise text2 comes first and text3 replaces a missing text1: with "Artist" in
        // text2 and "Album" in text3 the title is "Artist - Album".
        if (tags.text1.isEmpty() && tags.text2.isEmpty())
            title_->setText(os::Path(file).fileName());
        else
            title_->setText(
                os::String::format(u"%ls - %ls", tags.text2, tags.text1.isEmpty() ? tags.text3 : tags.text1));
        const std::uint32_t seconds = player_.media().position();
        const std::uint32_t length = tags.lengthSeconds;
        // Without this check the timer would pull the thumb away from the user once a second.
        if (!position_->trackBar()->isDragging()) {
            // The product is taken in 64 bits, as seconds * 10000 can pass 32 bits. 50 of 200
            // seconds gives 50 * 10000 / 200 = 2500; a length of 0 gives 0 instead of a division
            // by zero.
            const std::int64_t bar =
                length == 0 ? 0 : static_cast<std::int64_t>(seconds) * PlayerPositionBar::kBarRange / length;
            position_->trackBar()->setValue(static_cast<std::int32_t>(bar), 0);
        }
        position_->setRangeTexts(playerTimeText(seconds), playerTimeText(length));
    }
    ui::Toolkit::requestRepaint();
}

void PlayerDlg::onSeek() {
    if (player_.media().state() == device::MediaPlayerModule::kStopped) {
        resetPosition();
        return;
    }
    if (player_.currentFile().isEmpty()) return;
    device::MediaTags tags;
    player_.media().tags(tags);
    // The reverse of the scaling in refresh(): 7500 on a file of 200 seconds gives 7500 * 200 /
    // 10000 = 150. Multiplying before dividing keeps the fraction, and 64 bits hold the product.
    const std::int64_t seconds = static_cast<std::int64_t>(position_->trackBar()->lowValue()) *
                                 static_cast<std::int64_t>(tags.lengthSeconds) / PlayerPositionBar::kBarRange;
    player_.media().seek(static_cast<std::uint32_t>(seconds));
}

void PlayerDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    if (command.id == FileButton::kValueChangeCommand && widget == folder_) {
        browse();
        return;
    }
    // Everything but a click from a real widget belongs to the base dialog, and so does a click
    // that matches none of the buttons below.
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) {
        OkCancelDlg::onWidgetCommand(widget, command);
        return;
    }
    if (widget == play_) {
        player_.play();
    } else if (widget == pause_) {
        player_.togglePause();
    } else if (widget == stop_) {
        player_.stop();
        // Clears the bar right away rather than leaving the old position until the timer's next
        // round.
        resetPosition();
    } else if (widget == next_) {
        player_.next();
    } else if (widget == previous_) {
        player_.previous();
    } else if (widget == audio_) {
        if (audioSettings_) audioSettings_();
    } else {
        OkCancelDlg::onWidgetCommand(widget, command);
    }
}

void PlayerDlg::browse() {
    FilterRows rows;
    auto row = std::make_unique<FilterRow>();
    row->name = os::TrText{u"Media files", u"Player"};
    row->first = os::String(u"*.mp3;*.MP3");
    row->second = os::String(u"mp3");
    rows.push_back(std::move(row));
    os::String path = folder_->path();
    // A cancelled dialog returns before anything is written, so the field and the player keep
    // their folder.
    if (!FileDlg::run(os::tr(u"Media files", u"Player"), rows, path)) return;
    // The field writes PlayerFolderPath before the player stores the file,
    // so that the notices of both settings find the new folder.
    if (os::File::isDirectory(os::Path(path))) {
        folder_->setPath(path);
        player_.openFolderAt(path, os::String());
    } else {
        // A chosen file is split: for \Other\y.mp3 the field shows \Other, and the player gets
        // that folder together with the full path of the file to start with.
        const os::String parent = os::Path(path).parent().text();
        folder_->setPath(parent);
        player_.openFolderAt(parent, path);
    }
}

}  // namespace screens
