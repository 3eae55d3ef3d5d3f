/*
 * Lists the voice packs in a modal dialog and drives selecting, sampling and downloading them. The
 * view asks the model for rows; the renderer turns a row's place, pack state and look into a table
 * index and sends taps back to the dialog. A tap either selects a pack and starts a busy wait,
 * polled by a timer until the sound stops, or hands the row to the download object, which reports
 * back through the listener methods. The dialog keeps three pack indexes, for the opening, the
 * last tap and the pack before that tap, and finds them again by name whenever the packs are
 * reloaded.
 */
#include "screens/voice/VoicePage.h"

#include <algorithm>

#include "app/core/Application.h"
#include "app/sound/SoundItems.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "screens/voice/VoiceScreenServices.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace {

namespace img = graphics::img;

// Position x 9 + state + variant.
const graphics::ImageSpec* const kRowImages[VoiceRowRenderer::kImageCount] = {
    &img::kNpListFirstItemPlaySound,
    &img::kNpListFirstItemPlaySoundP,
    &img::kNpListFirstItemPlaySoundD,
    &img::kNpListFirstItemDownloadSound,
    &img::kNpListFirstItemDownloadSoundP,
    &img::kNpListFirstItemDownloadSoundD,
    &img::kNpListFirstItemUpdateSound,
    &img::kNpListFirstItemUpdateSoundP,
    &img::kNpListFirstItemUpdateSoundD,
    &img::kNpListLastItemPlaySound,
    &img::kNpListLastItemPlaySoundP,
    &img::kNpListLastItemPlaySoundD,
    &img::kNpListLastItemDownloadSound,
    &img::kNpListLastItemDownloadSoundP,
    &img::kNpListLastItemDownloadSoundD,
    &img::kNpListLastItemUpdateSound,
    &img::kNpListLastItemUpdateSoundP,
    &img::kNpListLastItemUpdateSoundD,
    &img::kNpListItemPlaySound,
    &img::kNpListItemPlaySoundP,
    &img::kNpListItemPlaySoundD,
    &img::kNpListItemDownloadSound,
    &img::kNpListItemDownloadSoundP,
    &img::kNpListItemDownloadSoundD,
    &img::kNpListItemUpdateSound,
    &img::kNpListItemUpdateSoundP,
    &img::kNpListItemUpdateSoundD,
    &img::kNpListSingleItemPlaySound,
    &img::kNpListSingleItemPlaySoundP,
    &img::kNpListSingleItemPlaySoundD,
    &img::kNpListSingleItemDownloadSound,
    &img::kNpListSingleItemDownloadSoundP,
    &img::kNpListSingleItemDownloadSoundD,
    &img::kNpListSingleItemUpdateSound,
    &img::kNpListSingleItemUpdateSoundP,
    &img::kNpListSingleItemUpdateSoundD,
};

// State values are already multiples of three, so they add straight onto the position's block of
// nine. Single (3), updatable (6) and busy (2) give 3 x 9 + 6 + 2 = 35, the last entry of the
// table. Reordering kRowImages or changing the constants breaks this sum.
std::int32_t rowImageIndex(std::int32_t position, std::int32_t state, std::int32_t variant) {
    return position * 9 + state + variant;
}

}  // namespace

// --- Rows -------------------------------------------------------------------------------------

const graphics::ImageSpec& VoiceRowRenderer::image(std::int32_t position, std::int32_t state,
                                                   std::int32_t variant) {
    const std::int32_t index = rowImageIndex(position, state, variant);
    // The clamp keeps an out-of-range combination inside the table: it then shows the first or
    // last picture instead of reading past the array.
    return *kRowImages[std::clamp(index, 0, kImageCount - 1)];
}

const graphics::ImageSpec& VoiceRowRenderer::rowImage(std::int32_t row, std::int32_t rows, std::int32_t state,
                                                      bool pressed, bool busy) {
    std::int32_t position = kMiddle;
    // Tested before the first-row case, because the sole row of a list is also row 0 and must get
    // the picture made for a single row. An empty count lands here as well.
    if (rows <= 1)
        position = kSingle;
    else if (row == 0)
        position = kFirst;
    else if (row == rows - 1)
        position = kLast;
    // Pressed takes precedence over busy. Row 2 of 3, not installed, pressed while busy: last (1),
    // so 1 x 9 + 3 + 1 = 13, the pressed download picture.
    const std::int32_t variant = pressed ? kPressed : busy ? kBusy : kNormal;
    return image(position, state, variant);
}

bool VoiceRowRenderer::onClick(std::int32_t row, ui::UIEvent&) {
    page_.tapRow(row);
    return true;
}

bool VoiceRowRenderer::onActivate(std::int32_t row, ui::UIEvent&) {
    page_.activateRow(row);
    return true;
}

VoicePackListModel::VoicePackListModel(VoiceScreenServices& services, const VoiceRowRenderer& renderer)
    : ListAdapter(true), services_(services), renderer_(renderer) {}

std::int32_t VoicePackListModel::count() { return services_.packCount(); }

std::int32_t VoicePackListModel::stateOf(std::int32_t row) {
    // Installation is checked first, so hasUpdate is asked only about installed packs.
    if (!services_.isInstalled(row)) return VoiceRowRenderer::kNotInstalled;
    return services_.hasUpdate(row) ? VoiceRowRenderer::kUpdatable : VoiceRowRenderer::kInstalled;
}

const graphics::ImageSpec& VoicePackListModel::currentImage() {
    const std::int32_t state = rowState();
    // With the focus look on, a nonzero row state is enough to draw the row pressed; without it
    // the pressed bit must be set.
    const bool pressed = (drawFocusLook_ && state != 0) || (state & kStatePressedBit) != 0;
    const std::int32_t row = currentIndex();
    return renderer_.imageFor(row, count(), stateOf(row), pressed);
}

// Loads a picture on first use and keeps it in the slot with the same index as its entry in
// kRowImages. The entry is found by address, so image must be a reference taken from that table,
// not a copy of a spec.
const graphics::Picture& VoicePackListModel::pictureOf(const graphics::ImageSpec& image) {
    const auto at = static_cast<std::size_t>(std::find(std::begin(kRowImages), std::end(kRowImages), &image) -
                                             std::begin(kRowImages));
    if (!loaded_[at]) {
        pictures_[at] = ui::loadPicture(image);
        loaded_[at] = 1;
    }
    return pictures_[at];
}

void VoicePackListModel::drawBackground(graphics::Canvas& canvas, graphics::Rect& rect) {
    const graphics::ImageSpec& image = currentImage();
    ui::drawFrameBox(canvas, rect, image);
    // The rectangle is narrowed in place to the area inside the picture's frame, so the caller
    // sees the change.
    rect = ui::Frame::innerRect(pictureOf(image), rect, 0);
}

void VoicePackListModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    if (measureOnly || canvas == nullptr) return;
    const os::String name = services_.packName(currentIndex());
    drawTextsIn(pictureOf(currentImage()), *canvas, rect, name, os::String(), os::String());
}

void VoicePackListModel::onSkinChanged() {
    ListAdapter::onSkinChanged();
    // Clearing the flags is enough: the old pictures stay in their slots until pictureOf next
    // needs each one and overwrites it.
    std::fill(std::begin(loaded_), std::end(loaded_), std::uint8_t{0});
}

std::int32_t VoicePackListModel::measureRow(std::int32_t, std::int32_t) {
    // Without a current row there is no pack whose state could choose a picture, so the height is
    // zero.
    if (currentIndex() < 0) return 0;
    return pictureOf(currentImage()).naturalHeight;
}

// --- The page ---------------------------------------------------------------------------------

VoicePageDlg::VoicePageDlg(VoiceScreenServices& services, std::int32_t currentIndex)
    : ListPageDlg({u"Voice", nullptr}),
      services_(services),
      renderer_(std::make_unique<VoiceRowRenderer>(*this)),
      selectedIndex_(currentIndex) {
    previousIndex_ = 0;
    clickedIndex_ = 0;
    pendingSelect_ = 0;
    download_ = std::make_unique<VoicePackDownload>(services_, *this);
    // Runs after all three indexes have values, since each is turned into a name and looked up
    // again in the reloaded list. The model and the highlight below then start from the new
    // numbering.
    refreshIndexes();

    model_ = std::make_unique<VoicePackListModel>(services_, *renderer_);
    contentWidget()->setFlags(ui::Widget::kFillBoth);
    list_ = new ui::ListView(contentWidget(), model_.get(), false, false);
    list_->setFlags(ui::Widget::kFillBoth);
    list_->setRowListener(renderer_.get());
    model_->setSelectedRow(selectedIndex_);

    cancelButton_ = addLeftButton(kButtonKind, os::String());
    okButton_ = addRightButton(kButtonKind, os::String());
    setFocusOrder(list_, 0);
    setFocusOrder(cancelButton_, 1);
    setFocusOrder(okButton_, 2);
    setFocus(list_);

    settings::Settings& s = settings::Settings::instance();
    // Remembers whether this page did the muting, so that the destructor undoes its own toggle and
    // leaves sound off for a user who had it off.
    soundWasOn_ = s.SoundMute.get() ? 0 : 1;
    if (soundWasOn_)
        services_.toggleMute();
    else
        services_.stopSounds(-1);
    // Must come after the list and both buttons exist, because startBusyWait disables the buttons
    // and marks the list for redrawing.
    if (services_.isSoundPlaying()) startBusyWait();
    services_.refreshList();
}

VoicePageDlg::~VoicePageDlg() {
    if (soundWasOn_) services_.toggleMute();
    ui::Toolkit::killTimer(busyTimerId_);
    // The download holds a reference to this page as its listener, so it goes while the page's
    // members are still there.
    download_.reset();
    // The view listens to the model and the renderer, which die before the
    // dialog's tree.
    delete list_;
    list_ = nullptr;
}

void VoicePageDlg::show() {
    ListPageDlg::show();
    list_->ensureVisible();
}

std::int32_t VoicePageDlg::currentRow() const { return model_->selectedRow(); }

void VoicePageDlg::setCurrentRow(std::int32_t index) {
    model_->setSelectedRow(index);
    list_->markDirty();
}

void VoicePageDlg::showCurrentRow(std::int32_t index) {
    setFocus(list_);
    setCurrentRow(index);
    list_->ensureVisible();
}

void VoicePageDlg::tapRow(std::int32_t index) {
    if (busy()) return;
    clickedIndex_ = index;
    // Recorded before selectPack(-1) can drop the current pack; cancelled() needs it to bring that
    // pack back.
    previousIndex_ = services_.currentPack();
    if (!services_.isInstalled(index)) {
        // Set before the download starts, because a declined question can call cancelled() before
        // start returns, and that call clears the flag.
        pendingSelect_ = 1;
        download_->start(index, true);
    } else if (services_.hasUpdate(index)) {
        pendingSelect_ = 1;
        // The current pack is let go before its own update is offered. If the offer is declined or
        // fails, cancelled() selects it again from previousIndex_.
        if (index == services_.currentPack()) services_.selectPack(-1);
        download_->offerUpdate(index);
    } else {
        selectAndPlay(index);
        setCurrentRow(index);
    }
}

void VoicePageDlg::activateRow(std::int32_t index) {
    clickedIndex_ = index;
    previousIndex_ = services_.currentPack();
    if (!services_.isInstalled(index)) {
        pendingSelect_ = 1;
        download_->start(index, true);
    } else if (services_.hasUpdate(index)) {
        if (index == services_.currentPack()) services_.selectPack(-1);
        download_->offerUpdate(index);
    }
}

void VoicePageDlg::selectAndPlay(std::int32_t index) {
    services_.selectPack(index);
    services_.enqueueSound(new app::RouteSoundItem(app::RouteSoundItem::kEnd), true);
    startBusyWait();
}

void VoicePageDlg::startBusyWait() {
    // One timer serves the whole wait; a second call while it runs changes nothing.
    if (busyTimerId_ != -1) return;
    renderer_->busy = 1;
    cancelButton_->setDisabled(true);
    okButton_->setDisabled(true);
    busyTimerId_ = ui::Toolkit::startTimer(kBusyPeriod, this);
    list_->markDirty();
}

// Polls every kBusyPeriod milliseconds. As only a tick ends the wait, the buttons stay disabled
// until the first tick even if the sample is already over. After killTimer the id must be -1
// again, or startBusyWait would refuse the next wait.
void VoicePageDlg::busyTick() {
    if (services_.isSoundPlaying()) return;
    renderer_->busy = 0;
    cancelButton_->setDisabled(false);
    okButton_->setDisabled(false);
    ui::Toolkit::killTimer(busyTimerId_);
    list_->markDirty();
    if (app::Application* application = app::Application::instance()) application->requestUpdate();
}

void VoicePageDlg::invoke(std::int32_t timerId, std::intptr_t flag) {
    // An idle page holds -1 in busyTimerId_, so the first test stops a call with timer id -1 from
    // being taken for a busy tick.
    if (timerId != -1 && timerId == busyTimerId_) {
        busyTick();
        return;
    }
    ListPageDlg::invoke(timerId, flag);
}

void VoicePageDlg::cancelled() {
    // The current pack goes back while the highlight stays on the tapped row. With pack 1 current
    // and row 2 declined, pack 1 is selected and row 2 is highlighted.
    services_.selectPack(previousIndex_);
    pendingSelect_ = 0;
    showCurrentRow(clickedIndex_);
}

void VoicePageDlg::installed() {
    showCurrentRow(clickedIndex_);
    if (pendingSelect_) selectAndPlay(clickedIndex_);
    pendingSelect_ = 0;
}

bool VoicePageDlg::onCommand(std::int32_t id, std::intptr_t value) {
    if (id != VoicePackDownload::kPacksChangedMessage) return ListPageDlg::onCommand(id, value);
    refreshIndexes();
    setCurrentRow(services_.currentPack());
    return true;
}

void VoicePageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == okButton_) {
            accept();
            return;
        }
        if (widget == cancelButton_) {
            reject();
            return;
        }
    }
    ListPageDlg::onWidgetCommand(widget, command);
}

void VoicePageDlg::refreshIndexes() {
    // Names are taken before the reload, since an index means nothing in the new list. If Ben
    // moves from 1 to 0, an index of 1 becomes 0.
    const os::String selected = services_.packName(selectedIndex_);
    const os::String previous = services_.packName(previousIndex_);
    const os::String clicked = services_.packName(clickedIndex_);
    services_.reloadPacks();
    selectedIndex_ = services_.indexOf(selected);
    previousIndex_ = services_.indexOf(previous);
    clickedIndex_ = services_.indexOf(clicked);
}

void openVoicePage(VoiceScreenServices& services) {
    app::Application* application = app::Application::instance();
    if (application == nullptr) return;
    VoicePageDlg page(services, services.currentPack());
    application->runModal(&page);
    // Done while the page still exists, as its row and index are read here. The pack is therefore
    // chosen before the page's destructor turns sound on again.
    services.selectPack(page.answer == ui::StdDlg::kAccepted ? page.currentRow() : page.selectedIndex());
}

}  // namespace screens
