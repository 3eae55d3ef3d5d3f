// The controller behind the "Upload avatar" buttons of the own details and
// the group info screens: it asks for the standard avatar or a picture file,
// lets the user crop the picture to a square, scales it to at most 800 by 800
// pixels, saves it as a JPEG in a temporary file and hands that file to the
// own account or the groups manager for the upload, which it shows as a
// status entry the user can cancel.  Each screen owns one for as long as it
// is open.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "services/friends/service/AvatarUploadState.h"
#include "ui/menus/MenuDlg.h"

namespace os {
class Progress;
}

namespace services {
class FriendsService;
}

namespace screens {

// Lets the user choose the square part of a picture file.  The program's one
// runs the toolkit's crop dialog; tests stand in for it.
class AvatarCropper {
public:
    virtual ~AvatarCropper() = default;
    // fractions comes in empty and receives the square in 16.16 fractions of
    // the picture's width and height; true when the user accepted it.
    virtual bool crop(const os::String& path, os::Rect& fractions, const os::TrText& caption) = 0;
};

class AvatarUploader final : public ui::MenuOwner, public services::AvatarUploadListener, public os::Functor {
public:
    // The "Upload avatar" menu's items; kNoChoice when the menu closed
    // without one.
    static constexpr std::int32_t kStandardItem = 1;
    static constexpr std::int32_t kFromFileItem = 3;
    static constexpr std::int32_t kNoChoice = 4;
    static constexpr std::uint32_t kTimerMs = 500;
    static constexpr std::int32_t kMaxSide = 800;

    // service outlives the uploader; cropper (not owned, null: the toolkit's
    // crop dialog) outlives it too.
    explicit AvatarUploader(services::FriendsService& service, AvatarCropper* cropper = nullptr);
    // Leaves a running upload going; only its status entry and timer end.
    ~AvatarUploader() override;
    AvatarUploader(const AvatarUploader&) = delete;
    AvatarUploader& operator=(const AvatarUploader&) = delete;

    // The own avatar; nothing while an upload runs.
    void uploadOwn();
    // The avatar of one of the user's groups; nothing while an upload runs.
    void uploadGroup(std::int32_t groupId);
    // Cancels the running upload in both managers and returns to idle.
    void cancel();
    // Asks for the standard avatar (true, path empty) or a cropped picture
    // (true, path naming the temporary JPEG and deleteAfter set); false when
    // nothing usable was chosen, the reason shown in the error box.
    bool chooseImage(os::String& path, bool& deleteAfter);

    // -1 while idle.
    std::int32_t requestId() const { return requestId_; }
    std::int32_t timerId() const { return timerId_; }
    std::int32_t menuChoice() const { return menuChoice_; }
    // The status entry of the running upload; null while idle.
    os::Progress* status() const { return status_.get(); }

    // --- ui::MenuOwner ---
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override;
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

    // --- services::AvatarUploadListener ---
    void onProgress(std::uint32_t requestId, std::uint32_t percent) override;
    void onAllSent(std::uint32_t requestId) override;
    void onDone(std::uint32_t requestId) override;
    void onFailed(std::uint32_t requestId, const os::String& text) override;

    // --- os::Functor: the 500 ms timer ---
    void invoke(std::int32_t timerId, std::intptr_t flag) override;

private:
    bool runs(std::uint32_t requestId) const {
        return requestId_ != -1 && static_cast<std::uint32_t>(requestId_) == requestId;
    }
    // Shows the status entry and starts the timer for the upload's id.
    void started(std::int32_t requestId);
    void reset();

    services::FriendsService& service_;
    AvatarCropper* cropper_;
    std::int32_t menuChoice_ = kNoChoice;
    std::int32_t requestId_ = -1;
    std::unique_ptr<os::Progress> status_;
    std::int32_t timerId_ = -1;
};

}  // namespace screens
