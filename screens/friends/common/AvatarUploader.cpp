/*
 * Runs one avatar upload at a time, from the choice in a menu through the crop to the hand-over to
 * a manager and the reports that follow. The request id is the state the rest hangs on: -1 means
 * idle, reports with another id are dropped, and reset clears it together with the status entry
 * and the timer. The menu runs modally and leaves its answer in a member, which is read once the
 * menu has closed. While an upload runs, a timer watches the status entry for the user's cancel.
 */
#include "screens/friends/common/AvatarUploader.h"

#include <algorithm>
#include <climits>

#include "app/base/ApplicationBase.h"
#include "app/content/ContentFolders.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/threads/Progress.h"
#include "graphics/codecs/JpegFileWriter.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/ImageCropDlg.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/menus/MenuGrid.h"

namespace screens {

namespace {

namespace img = graphics::img;

constexpr const char16_t* kName = u"AvatarUploader";
// The value 1.0 in 16.16 fractions.
constexpr std::int32_t kWhole = 65536;

os::TrText caption() { return {u"Upload avatar", kName}; }

// The toolkit's crop dialog.
class DialogCropper final : public AvatarCropper {
public:
    bool crop(const os::String& path, os::Rect& fractions, const os::TrText& title) override {
        return ui::cropImage(path, fractions, title);
    }
};

void addType(FilterRows& rows, const char16_t* name, const char16_t* mask, const char16_t* extension) {
    rows.push_back(
        std::make_unique<FilterRow>(os::TrText{name, kName}, os::String(mask), os::String(extension)));
}

// A 16.16 fraction of size in pixels, rounded.  64-bit: a fraction a little
// over the whole of a large picture must not overflow.
std::int32_t toPixels(std::int32_t size, std::int32_t fraction) {
    // Adding half before the division rounds: 1000 pixels at 32768 give 500, and at 100 they give
    // 2 (from 1.53). The division cuts towards zero, so a fraction just below zero still gives 0.
    const std::int64_t pixels = (static_cast<std::int64_t>(size) * fraction + kWhole / 2) / kWhole;
    // Extreme values are pinned rather than wrapped by the cast, so the range check in chooseImage
    // still sees them as out of range.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pixels, INT_MIN, INT_MAX));
}

}  // namespace

AvatarUploader::AvatarUploader(services::FriendsService& service, AvatarCropper* cropper)
    : service_(service), cropper_(cropper) {
    // Both managers report through the same callbacks; either may be absent.
    if (services::OwnAccountManager* own = service_.ownAccount()) own->addUploadListener(this);
    if (services::GroupsManager* groups = service_.groups()) groups->addUploadListener(this);
}

AvatarUploader::~AvatarUploader() {
    // The upload may still be running, so the listeners go first: no later report may reach a
    // destroyed object. The timer holds this object as well and has to end with it.
    if (services::OwnAccountManager* own = service_.ownAccount()) own->removeUploadListener(this);
    if (services::GroupsManager* groups = service_.groups()) groups->removeUploadListener(this);
    status_.reset();
    ui::Toolkit::killTimer(timerId_);
}

void AvatarUploader::uploadOwn() {
    if (requestId_ != -1) return;
    services::OwnAccountManager* own = service_.ownAccount();
    if (own == nullptr) return;
    os::String path;
    bool deleteAfter = false;
    if (!chooseImage(path, deleteAfter)) return;
    // For the standard avatar path is empty and deleteAfter false; otherwise they name the
    // temporary JPEG and mark it as such.
    started(own->uploadAvatar(path, deleteAfter));
}

void AvatarUploader::uploadGroup(std::int32_t groupId) {
    if (requestId_ != -1) return;
    services::GroupsManager* groups = service_.groups();
    if (groups == nullptr) return;
    os::String path;
    bool deleteAfter = false;
    if (!chooseImage(path, deleteAfter)) return;
    // The id is unsigned here but stored signed; runs converts it back before comparing, so an id
    // above INT_MAX still matches.
    started(static_cast<std::int32_t>(groups->uploadAvatar(groupId, path, deleteAfter)));
}

void AvatarUploader::started(std::int32_t requestId) {
    requestId_ = requestId;
    status_ = std::make_unique<os::Progress>(os::tr(u"Uploading avatar", kName),
                                             os::tr(u"Uploading...", kName), 0, 100);
    // Ends an earlier timer before its id is overwritten, since it could not be stopped
    // afterwards.
    ui::Toolkit::killTimer(timerId_);
    timerId_ = ui::Toolkit::startTimer(kTimerMs, this);
}

void AvatarUploader::cancel() {
    if (requestId_ == -1) return;
    // Which manager issued the id is not kept, so both are told.
    if (services::OwnAccountManager* own = service_.ownAccount()) own->cancelUpload(requestId_);
    if (services::GroupsManager* groups = service_.groups())
        groups->cancelUpload(static_cast<std::uint32_t>(requestId_));
    // Goes idle without waiting for a report; one that arrives later no longer matches and is
    // dropped.
    reset();
}

void AvatarUploader::reset() {
    requestId_ = -1;
    status_.reset();
    ui::Toolkit::killTimer(timerId_);
}

void AvatarUploader::onMenuCommand(std::uint16_t commandId, bool& closeMenu) {
    closeMenu = true;
    // The back command's 0 becomes kNoChoice like any other id, which leaves chooseImage three
    // outcomes to tell apart.
    menuChoice_ = (commandId == kStandardItem || commandId == kFromFileItem) ? commandId : kNoChoice;
}

bool AvatarUploader::chooseImage(os::String& path, bool& deleteAfter) {
    // Cleared first, so that a menu closed without a command does not repeat the previous choice.
    // The block below ends the menu's life before the file dialog opens.
    menuChoice_ = kNoChoice;
    {
        // Menu id 0 is also the grid's back command: Cancel chooses nothing.
        ui::PopupMenuDlg menu(this, caption(), std::uint16_t{0}, false);
        menu.menu()->addItem(os::tr(u"Standard", kName), img::kPmFriendsAvatarDefault,
                             img::kPmFriendsAvatarDefaultP, img::kPmFriendsAvatarDefault, kStandardItem,
                             false);
        menu.menu()->addItem(os::tr(u"From file", kName), img::kPmFriendsAvatarFile,
                             img::kPmFriendsAvatarFileP, img::kPmFriendsAvatarFile, kFromFileItem, false);
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->runModal(&menu);
    }
    path = os::String();
    deleteAfter = false;
    if (menuChoice_ == kStandardItem) return true;
    if (menuChoice_ != kFromFileItem) return false;

    FilterRows rows;
    addType(rows, u"All formats", u"*.bmp;*.png;*.jpg;*.jpeg", u"");
    addType(rows, u"BMP", u"*.bmp", u"bmp");
    addType(rows, u"PNG", u"*.png", u"png");
    addType(rows, u"JPG", u"*.jpg", u"jpg");
    addType(rows, u"JPEG", u"*.jpeg", u"jpeg");
    os::String picked;
    if (!FileDlg::run(os::String(u"Images"), rows, picked)) return false;
    const os::String source = os::Path::normalize(picked);

    // An inside-out rectangle stands for empty; if the cropper left it so, the left < right check
    // below would refuse it.
    os::Rect fractions{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    DialogCropper dialog;
    AvatarCropper& cropper = cropper_ != nullptr ? *cropper_ : dialog;
    if (!cropper.crop(source, fractions, caption())) return false;

    os::RefPtr<graphics::Bitmap> picture;
    // A file that cannot be decoded becomes a null picture and so shares the error message of an
    // invalid one.
    try {
        picture = services::loadImageFile(source);
    } catch (const os::Exception&) {
        picture = nullptr;
    }
    if (!services::isValidPicture(picture)) {
        ui::showError(os::tr(u"Error: unknown image format.", kName));
        return false;
    }

    const std::int32_t width = picture->width(), height = picture->height();
    const std::int32_t left = toPixels(width, fractions.x0), right = toPixels(width, fractions.x1);
    const std::int32_t top = toPixels(height, fractions.y0), bottom = toPixels(height, fractions.y1);
    // Right and bottom are exclusive and may equal the size. In a picture of 1000 by 600, x from
    // 13107 to 52429 and y from 0 to 65536 give 200 to 800 and 0 to 600, a square of 600.
    if (!(left < right && top < bottom && left >= 0 && top >= 0 && right <= width && bottom <= height)) {
        ui::showError(os::tr(u"Error: incorrect crop area.", kName));
        return false;
    }
    // Shrinks but never enlarges: 1200 becomes 800, 300 stays 300. The side comes from the width
    // alone; a height that rounding left a pixel off is stretched to match.
    const std::int32_t side = std::min(right - left, kMaxSide);
    graphics::Bitmap square(side, side);
    graphics::Painter::stretchBlit(*picture, square, 0, 0, side, side, left, top, right - left, bottom - top);
    // The source is no longer needed, so its reference is dropped before the JPEG is written.
    picture = nullptr;

    const os::Path file =
        os::File::tempFileName(app::ContentFolders::tracksAndWaypoints(), os::String(u"crop"));
    try {
        // Thrown so that a missing name, a refused save and a write error all end in the one
        // handler below.
        if (file.isEmpty()) throw os::IOException(os::String(u"no temporary file"));
        path = file.text();
        deleteAfter = true;
        if (!graphics::saveJpeg(file, square)) throw os::IOException(os::String(u"no picture to write"));
    } catch (const os::IOException& e) {
        // path and deleteAfter may already be set for success; they are put back so the caller
        // never gets the name of a removed file.
        if (!file.isEmpty()) os::File::remove(file, false);
        path = os::String();
        deleteAfter = false;
        ui::showError(os::tr(u"Error: can't save image file. ", kName) + e.messageText());
        return false;
    }
    return true;
}

void AvatarUploader::invoke(std::int32_t, std::intptr_t) {
    if (!status_) {
        ui::Toolkit::killTimer(timerId_);
        return;
    }
    // A cancel in the status entry takes effect here, at the next tick, about half a second later
    // at most.
    if (status_->isCancelled()) cancel();
}

void AvatarUploader::onProgress(std::uint32_t requestId, std::uint32_t percent) {
    if (!runs(requestId) || !status_) return;
    try {
        // Capped at 100, the end of the entry's range. An os::Exception from the entry is
        // swallowed, so trouble with the display does not break into the manager's report.
        status_->setValue(static_cast<std::int32_t>(std::min<std::uint32_t>(percent, 100)), true);
    } catch (const os::Exception&) {
    }
}

void AvatarUploader::onAllSent(std::uint32_t requestId) {
    if (!runs(requestId) || !status_) return;
    try {
        // Everything sent is not yet success: the entry stays until onDone or onFailed arrives.
        status_->setValue(100, true);
        status_->setText(os::tr(u"Awaiting server response...", kName));
    } catch (const os::Exception&) {
    }
}

void AvatarUploader::onDone(std::uint32_t requestId) {
    if (!runs(requestId)) return;
    ui::showInfoText(os::tr(u"Avatar uploaded successfully.", kName));
    reset();
}

void AvatarUploader::onFailed(std::uint32_t requestId, const os::String& text) {
    if (!runs(requestId)) return;
    // After the user's cancel a failure is expected and gets no error box; the state is reset
    // either way.
    if (status_ && !status_->isCancelled()) ui::showError(text);
    reset();
}

}  // namespace screens
