// The conversation screen: the messages of one conversation of the chat
// service, the row in which the user writes (with a location attached on
// request) and sends, the draft kept with the conversation, the resend
// question of a failed message, its place on the map, and, in groups the
// user moderates, editing and deleting sent messages.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "screens/friends/chat/MessageListModel.h"
#include "screens/friends/chat/TalkComposer.h"
#include "screens/friends/chat/TalkModelList.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/MessageHistory.h"
#include "services/friends/service/FriendsService.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/layouts/TextLabel.h"

namespace ui {
class ClickableImage;
class GridLayout;
class ImageButton;
class ImageWidget;
class Keyboard;
class KeyDelegate;
class TextEdit;
}  // namespace ui

namespace screens {

class FriendsUi;
class MessageListView;

class TalkWithDlg final : public ui::StdDlg,
                          public services::ChatListener,
                          public services::ConversationListener,
                          public services::FriendsServiceListener,
                          public services::MessageHistoryListener {
public:
    // The dialog buttons' commands.
    static constexpr std::int32_t kEditCommand = 1001;
    static constexpr std::int32_t kShowOnMapCommand = 1002;
    static constexpr std::int32_t kDeleteCommand = 1003;

    // Everything outlives the dialog.  An empty choose runs the position
    // source menu.
    TalkWithDlg(services::Conversation& conversation, services::ChatService& chat, FriendsUi& friends,
                TalkComposer::ChooseLocation choose = {});
    ~TalkWithDlg() override;

    // The conversation of key (made with title when new), run modally.
    static void show(services::ChatService& chat, FriendsUi& friends, const services::ChatKey& key,
                     const os::String& title);
    static void showChat(services::ChatService& chat, FriendsUi& friends,
                         services::Conversation& conversation);

    // --- Window -------------------------------------------------------------------
    void show() override;
    // The keyboard takes its height from the screen.
    void setScreenSize(std::int32_t width, std::int32_t height) override;
    void resume() override;
    void suspend() override;
    bool charInput(char16_t character) override;
    // Backspace (while the field holds text), Left and Right edit the field.
    bool unhandledKey(std::uint16_t key) override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // The keyboard holds the focus, so the caret blink reaches the field
    // only through here.
    void beforeEvent(ui::UIEvent& event) override;
    void accept() override;

    // --- Listeners ----------------------------------------------------------------
    void onMessageSent(bool ok, std::int32_t requestId, const MessageRecord& message) override;
    void onGroupMessageDeleted(bool ok, std::int32_t groupId, std::uint32_t idLow,
                               std::uint32_t idHigh) override;
    void onGroupMessageEdited(bool ok, std::int32_t groupId, std::uint32_t idLow,
                              std::uint32_t idHigh) override;
    void onGroupUnavailable() override;
    void onBannedFromGroup() override;
    void onMessages(const std::vector<MessageRecord>& messages) override;
    void onStateChanged(std::int32_t state) override;
    void onHistoryMessages(bool firstPage, const std::vector<MessageRecord>& messages) override;
    void onHistoryError(const os::String& text) override;

    // --- What tests and the look read ---------------------------------------------
    MessageListModel& model() { return *model_; }
    MessageListView* listView() const { return listView_; }
    TalkComposer& composer() { return *composer_; }
    ui::TextEdit* textField() const { return field_; }
    ui::Keyboard* keyboard() const { return keyboard_; }
    ui::ImageWidget* counterOverlay() const { return overlay_; }
    ui::TextLabel* counterLabel() const { return counterLabel_; }
    ui::ImageButton* sendButton() const { return sendButton_; }
    ui::ImageButton* attachButton() const { return attachButton_; }
    ui::ImageButton* cancelButton() const { return cancelButton_; }
    ui::ImageButton* okButton() const { return okButton_; }
    bool composing() const { return composing_; }
    bool actionsShown() const { return actionsShown_ != 0; }
    // The three dialog buttons, when the conversation may be moderated.
    ui::ImageButton* editButton() const { return editButton_; }
    ui::ImageButton* mapButton() const { return mapButton_; }
    ui::ImageButton* deleteButton() const { return deleteButton_; }

    // Compose mode: the keyboard and the three buttons under the field.
    void setComposing(bool on);
    // One key of the on-screen keyboard.
    void onKeyCommand(const ui::KeyDelegate& key);

private:
    enum class Selection { kNone, kWithoutLocation, kWithLocation };

    void updateCounter();
    void takeOverlayStyles();
    void showInput();
    void updateKeyboardState();
    void sendNow();
    void attach();
    void cancelInput();
    void selectMessage();
    void setSelection(Selection selection);
    void editCurrent();
    void deleteCurrent();
    void showCurrentOnMap();
    void showOnMap(const MessageRecord& message);

    services::Conversation& conversation_;
    services::ChatService& chat_;
    FriendsUi& friends_;
    services::FriendsService& friendsService_;
    TalkComposer::ChooseLocation choose_;
    std::unique_ptr<MessageListModel> model_;
    std::unique_ptr<TalkModelList> list_;
    std::unique_ptr<TalkComposer> composer_;
    std::unique_ptr<TalkListEvents> events_;
    MessageListView* listView_ = nullptr;
    ui::ImageWidget* overlay_ = nullptr;
    ui::TextLabel* counterLabel_ = nullptr;
    ui::TextColors normalStyle_;
    ui::TextColors excessStyle_;
    ui::TextEdit* field_ = nullptr;
    ui::ClickableImage* keyboardIcon_ = nullptr;
    ui::ImageButton* cancelButton_ = nullptr;
    ui::ImageButton* attachButton_ = nullptr;
    ui::ImageButton* sendButton_ = nullptr;
    ui::Keyboard* keyboard_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    ui::ImageButton* okButton_ = nullptr;
    ui::ImageButton* editButton_ = nullptr;
    ui::ImageButton* mapButton_ = nullptr;
    ui::ImageButton* deleteButton_ = nullptr;
    bool composing_ = false;
    std::uint8_t actionsShown_ = 0;
    // The keyboard's allowed characters at the limit: none.
    os::String noCharacters_;
};

}  // namespace screens
