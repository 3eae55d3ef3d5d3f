// The details of one friends user: the avatar, the name and whether the user
// is online, the profile, where the user's device was last seen, the last
// chat message, the devices, the location privacy chosen for the user and
// the friendship actions (send, withdraw, accept or reject a request, rename,
// break the friendship).  The own user gets "Edit profile" and "Upload
// avatar" instead.  Every service event reads the user again, and a timer
// keeps the age of the position current.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/Functor.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/friends/common/FriendsDlg.h"
#include "services/friends/avatars/AvatarStore.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/FriendshipRequestsManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/UserProfile.h"

namespace ui {
class ClickableImage;
class GridLayout;
class ImageButton;
class ScrollView;
class TextLabel;
class Widget;
}  // namespace ui

namespace screens {

class AvatarUploader;
class AvatarWidget;
class CaptionedImageButton;
class FriendsUi;
struct FriendsClose;

// One profile row: its caption and the profile field it shows.
struct ProfileRowEntry {
    const char16_t* caption;
    std::uint32_t field;
};
// The rows in display order (every field but the avatar).
const std::vector<ProfileRowEntry>& profileRowEntries();

// What the request button offers: 0 send a request, 1 withdraw the
// outgoing one, 2 the outgoing one was rejected, 3 answer the incoming one,
// 4 nothing to do (a friend, the own user, an accepted request).
std::int32_t friendshipRequestState(std::int32_t relation, const services::FriendshipRequest* request);

// The text of a profile field as the details show it: "Female" or "Male",
// the ICQ number in decimal, the birth date in the short date form, else
// the field's text.
os::String profileValueText(const services::UserProfile& profile, std::uint32_t field);

class UserDetailsDlg final : public FriendsDlg,
                             private services::FriendsListListener,
                             private services::FriendshipRequestsListener,
                             private services::AvatarStoreListener,
                             private services::OwnAccountListener,
                             private services::ConversationListener {
public:
    static constexpr const char16_t* kName = u"UserDetailsDlg";
    static constexpr std::uint32_t kRefreshMs = 5000;
    static constexpr std::int32_t kMaxRequestText = 512;
    static constexpr std::int32_t kMaxName = 256;

    // Who the user is to the own user.
    static constexpr std::int32_t kFriend = 0;
    static constexpr std::int32_t kKnownUser = 1;
    static constexpr std::int32_t kOwnUser = 2;
    static constexpr std::int32_t kNoLongerFound = 3;
    static constexpr std::int32_t kNotKnownYet = 4;

    // friends outlives the dialog.  goToMap makes the right button "Map",
    // which goes back to the map; otherwise it is "Ok".
    UserDetailsDlg(FriendsUi& friends, std::int32_t userId, bool goToMap);
    // The same with the profile already known (its nickname is the caption
    // until the first refresh).
    UserDetailsDlg(FriendsUi& friends, std::int32_t userId, bool goToMap,
                   const services::UserProfile& profile);
    ~UserDetailsDlg() override;

    // Reads the user again each time the dialog is on top again.
    void resume() override;
    void onStateChanged(std::int32_t state) override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // --- What the buttons do ------------------------------------------------------------
    // Asks for the request text and sends the request.
    void sendFriendshipRequest();
    void pressRequest();
    void answerRequest(bool accept);
    void showLocation();
    void showMessages();
    void choosePrivacy();
    void showDevices();
    void breakFriendship();
    void editProfile();
    void uploadAvatar();
    void rename();
    void toggleCollapsed();
    // "Map" goes back to the map (1, -2); "Ok" closes (1, -1).
    void pressRight();

    // Reads the user, the request and the conversation and rebuilds.
    void refresh();
    // The timer's work: the position's age and the layout.
    void tick();

    // --- What the screen shows ---------------------------------------------------------------
    std::int32_t userId() const { return userId_; }
    std::int32_t relation() const { return relation_; }
    std::int32_t requestState() const;
    const os::String& displayName() const { return name_; }
    bool isCollapsed() const { return collapsed_; }
    std::int32_t timerId() const { return timerId_; }
    const services::DevicePosition& position() const { return position_; }
    ui::TextLabel* nameLabel() const { return nameLabel_; }
    ui::TextLabel* statusLabel() const { return statusLabel_; }
    ui::TextLabel* unknownLabel() const { return unknownLabel_; }
    AvatarWidget* avatar() const { return avatar_; }
    ui::ImageButton* renameButton() const { return renameButton_; }
    ui::ClickableImage* expandButton() const { return expandButton_; }
    CaptionedImageButton* locationButton() const { return locationButton_; }
    CaptionedImageButton* messagesButton() const { return messagesButton_; }
    CaptionedImageButton* devicesButton() const { return devicesButton_; }
    CaptionedImageButton* privacyButton() const { return privacyButton_; }
    CaptionedImageButton* breakButton() const { return breakButton_; }
    CaptionedImageButton* editProfileButton() const { return editProfileButton_; }
    CaptionedImageButton* uploadButton() const { return uploadButton_; }
    ui::ImageButton* requestButton() const { return requestButton_; }
    ui::ImageButton* acceptButton() const { return acceptButton_; }
    ui::ImageButton* rejectButton() const { return rejectButton_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }
    // The caption and value labels of a field's row; null for the avatar.
    ui::TextLabel* rowCaption(std::uint32_t field) const;
    ui::TextLabel* rowValue(std::uint32_t field) const;
    // Whether the field's row is shown.
    bool rowShown(std::uint32_t field) const;

private:
    class RefreshTimer final : public os::Functor {
    public:
        explicit RefreshTimer(UserDetailsDlg& dialog) : dialog_(dialog) {}
        void invoke(std::int32_t, std::intptr_t) override { dialog_.tick(); }

    private:
        UserDetailsDlg& dialog_;
    };
    struct ProfileRow {
        std::uint32_t field;
        ui::TextLabel* caption;
        ui::TextLabel* value;
    };

    void start();
    void build();
    void loadUser();
    void rebuild();
    void updateRows();
    void updateLocation();
    void updateMessages();
    void updateDevices();
    void updatePrivacy();
    void updateRequestButton(std::int32_t state);
    void updateNameLayout();
    void relayout();
    void requestAvatar();
    void listenToConversation();
    // The user's conversation as the chat holds it now, or null.
    services::Conversation* liveConversation() const;
    void styleLabels();
    // A child that went back to the map closes this screen too.
    bool followed(const FriendsClose& child);

    // --- Listeners ---
    void onChanged() override { refresh(); }
    void onPositionsChanged() override { refresh(); }
    void onOnlineChanged() override { refresh(); }
    void onProfileChanged() override { refresh(); }
    void onAvatarDownloaded(const os::String& avatarUrl) override;
    void onMessages(const std::vector<services::MessageRecord>&) override { refresh(); }

    FriendsUi& friends_;
    std::int32_t userId_;
    std::int32_t relation_ = kNotKnownYet;
    os::String name_;
    std::vector<os::String> deviceNames_;
    services::DevicePosition position_;
    os::String placeText_;
    std::int32_t online_ = 0;
    std::int32_t privacy_ = services::kLocationUndefined;
    bool hasRequest_ = false;
    services::FriendshipRequest request_;
    os::String avatarId_;
    graphics::ImageSpec avatarPicture_;
    services::UserProfile profile_;
    bool collapsed_ = true;
    bool goToMap_;
    std::unique_ptr<AvatarUploader> uploader_;
    RefreshTimer refreshTimer_{*this};
    std::int32_t timerId_ = -1;
    services::Conversation* conversation_ = nullptr;
    bool listening_ = false;

    ui::ScrollView* scroll_ = nullptr;
    ui::GridLayout* rowsGrid_ = nullptr;
    ui::TextLabel* unknownLabel_ = nullptr;
    AvatarWidget* avatar_ = nullptr;
    ui::TextLabel* statusLabel_ = nullptr;
    ui::TextLabel* nameLabel_ = nullptr;
    ui::ImageButton* renameButton_ = nullptr;
    std::vector<ProfileRow> rows_;
    ui::ClickableImage* expandButton_ = nullptr;
    CaptionedImageButton* locationButton_ = nullptr;
    CaptionedImageButton* messagesButton_ = nullptr;
    CaptionedImageButton* devicesButton_ = nullptr;
    CaptionedImageButton* privacyButton_ = nullptr;
    CaptionedImageButton* breakButton_ = nullptr;
    CaptionedImageButton* editProfileButton_ = nullptr;
    CaptionedImageButton* uploadButton_ = nullptr;
    ui::ImageButton* requestButton_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    ui::ImageButton* acceptButton_ = nullptr;
    ui::ImageButton* rejectButton_ = nullptr;
};

}  // namespace screens
