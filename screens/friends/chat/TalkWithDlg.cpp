/*
 * Runs the conversation dialog: it builds the message list, the input row and the keyboard, and
 * links them to the composer and the list model. Hardware and on-screen keys change the composer,
 * and showInput then copies its text, caret, attachment and button states back into the widgets.
 * Sends and service results both reach the model through one shared TalkModelList, which the list
 * view displays. The constructor subscribes to the chat, the conversation and the friends service
 * once everything exists, and the destructor unsubscribes before anything is torn down.
 */
#include "screens/friends/chat/TalkWithDlg.h"

#include <algorithm>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/dialogs/objects/ObjectPicks.h"
#include "screens/friends/chat/MessageListView.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/tracks/PositionSource.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kOkButtonKind = 2;
constexpr std::int32_t kCounterFont = 2;
constexpr std::int32_t kFieldFont = 54;
constexpr std::int32_t kButtonFont = 21;
// The keyboard commands that concern the text: insert, delete, the caret,
// enter.
constexpr std::int32_t kKeyInsert = 1;
constexpr std::int32_t kKeyDelete = 3;
constexpr std::int32_t kKeyLeft = 9;
constexpr std::int32_t kKeyRight = 10;
constexpr std::int32_t kKeyEnter = 20;
// Key types below this refresh the input row after they are handled. Enter is 20, so it skips that
// refresh, and sendNow does its own.
constexpr std::int32_t kTextKeyLimit = 16;
// Hardware key codes (the high byte of the key word).
constexpr std::uint8_t kBackspaceKey = 8;
constexpr std::uint8_t kLeftKey = 0x25;
constexpr std::uint8_t kRightKey = 0x27;
// Commands of the message list view besides its taps.
constexpr std::int32_t kSelectionCleared = 20;

// The list fills the row; the counter overlay lies over its bottom edge.
class ListWithOverlay final : public ui::Widget {
public:
    explicit ListWithOverlay(ui::Widget* parent) : Widget(parent, kFillBoth) {}

    // Places both children by hand so that they overlap. With y 100, height 300 and a picture 40
    // high, the list takes the whole area and the overlay starts at 360. The min keeps the overlay
    // from rising above the area when the area is shorter than the picture. Either pointer may
    // still be null, since both are set after construction.
    void layout() override {
        if (list != nullptr) {
            list->setPosition({x(), y()});
            list->setSize({width(), height()});
            list->layout();
        }
        if (overlay != nullptr) {
            const std::int32_t h =
                std::min(height(), ui::loadPicture(img::kSmChatMsgLengthWarning).naturalHeight);
            overlay->setPosition({x(), y() + height() - h});
            overlay->setSize({width(), h});
            overlay->layout();
        }
    }

    ui::Widget* list = nullptr;
    ui::Widget* overlay = nullptr;
};

// Colours are stored in threes, as text, outline and shadow, so record 1 reads entries 3, 4 and 5.
// The picture must hold at least three colours for each record up to the one asked for.
ui::TextColors styleOf(const graphics::Picture& picture, std::int32_t record) {
    ui::TextColors colours;
    colours.text = picture.colours[record * 3];
    colours.outline = picture.colours[record * 3 + 1];
    colours.shadow = picture.colours[record * 3 + 2];
    return colours;
}

// The location chooser used when the constructor is given an empty one. It opens over the
// application's top window, or with no parent if there is no application, and the return value
// tells whether point and name were filled.
bool programChoose(os::Point& point, os::String& name) {
    PositionSource source;
    source.choose(app::ApplicationBase::instance() != nullptr ? app::ApplicationBase::instance()->topWindow()
                                                              : nullptr);
    return source.result(point, name);
}

// Answers false when the groups or account manager is missing, or the group isn't found. The group
// is read while the cursor it came from is still alive.
bool ownsGroup(services::FriendsService& service, const services::ChatKey& key) {
    services::GroupsManager* groups = service.groups();
    services::OwnAccountManager* account = service.ownAccount();
    if (groups == nullptr || account == nullptr) return false;
    const std::int32_t own = account->ownUserId();
    std::unique_ptr<services::GroupsCursor> cursor = groups->createCursor();
    const services::Group* group = cursor->findGroup(key.id);
    return group != nullptr && group->ownerId() == own;
}

}  // namespace

TalkWithDlg::TalkWithDlg(services::Conversation& conversation, services::ChatService& chat,
                         FriendsUi& friends, TalkComposer::ChooseLocation choose)
    : ui::StdDlg({u"Talk with", nullptr}, true, true, false, false),
      conversation_(conversation),
      chat_(chat),
      friends_(friends),
      friendsService_(friends.service()),
      choose_(choose ? std::move(choose) : TalkComposer::ChooseLocation(programChoose)) {
    setCaption(os::String::format(os::tr(u"Chat with %ls").c_str(), conversation_.title()));

    const bool group = conversation_.key().kind == services::ChatKey::kGroup;
    // The dialog itself is the history's listener, so fetched pages arrive in onHistoryMessages
    // and errors in onHistoryError.
    os::RefPtr<services::MessageHistory> history = services::openHistory(conversation_, *this);
    // The cast below relies on the key: a conversation whose kind is kGroup must be a
    // GroupConversation.
    if (group) {
        model_ =
            std::make_unique<GroupMessageListModel>(static_cast<services::GroupConversation&>(conversation_),
                                                    history, chat_, friends_);
    } else {
        model_ = std::make_unique<MessageListModel>(conversation_, history, chat_);
    }
    // The composer and the event handler must share this list, as a message added by one is found
    // and replaced by the other. It refers to the model, so the model is made first.
    list_ = std::make_unique<TalkModelList>(*model_);
    composer_ = std::make_unique<TalkComposer>(conversation_, *list_);
    events_ = std::make_unique<TalkListEvents>(conversation_, *list_);

    // Three columns: the list, the input row and the keyboard each span all of them, while the
    // Cancel, Attach and Send buttons take one each in the row between input and keyboard.
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    auto* area = new ListWithOverlay(nullptr);
    // The last argument is true only for a group that this account owns; for other kinds of
    // conversation the ownership lookup isn't made at all.
    listView_ =
        new MessageListView(area, model_.get(), group && ownsGroup(friendsService_, conversation_.key()));
    listView_->setFlags(ui::Widget::kFillBoth);
    listView_->setHighlight(false);
    overlay_ = new ui::ImageWidget(area, img::kSmChatMsgLengthWarning, 0, 0);
    counterLabel_ = new ui::TextLabel(overlay_, os::String(), ui::skinFontHeight(kCounterFont) * 3 / 2,
                                      ui::Widget::kFillBoth, kCounterFont, ui::skinColour(0), true);
    overlay_->setHidden(true);
    area->list = listView_;
    area->overlay = overlay_;
    grid->addWidget(area, 0, 0, 3);

    auto* row = new ui::ImageWidget(nullptr, img::kNpEditbox, 0, 0);
    row->setFlags(ui::Widget::kFillWidth);
    auto* rowGrid = new ui::GridLayout(row, 4, 0, ui::Widget::kFillWidth);
    field_ = new ui::TextEdit(nullptr, composer_->text(), ui::TextEdit::kSizeLines, 1, false, kFieldFont,
                              true, &img::kNpText);
    field_->setFlags(ui::Widget::kFillWidth);
    field_->setShowCaretAlways(true);
    rowGrid->addWidget(field_, 0, 0);
    keyboardIcon_ = new ui::ClickableImage(nullptr, img::kBmShowKeyboard, &img::kBmShowKeyboardP);
    rowGrid->addWidget(keyboardIcon_, 1, 0);
    grid->addWidget(row, 0, 1, 3);

    cancelButton_ = new ui::ImageButton(nullptr, os::tr(u"Cancel"), img::kSmDialogButton,
                                        &img::kSmDialogButtonP, &img::kSmDialogButtonD, kButtonFont);
    attachButton_ = new ui::ImageButton(nullptr, os::tr(u"Attach"), img::kSmDialogButton,
                                        &img::kSmDialogButtonP, &img::kSmDialogButtonD, kButtonFont);
    sendButton_ = new ui::ImageButton(nullptr, os::tr(u"Send"), img::kSmDialogButton, &img::kSmDialogButtonP,
                                      &img::kSmDialogButtonD, kButtonFont);
    // "Attach" on shows its pressed image.
    attachButton_->setSelectedImage(&img::kSmDialogButtonP);
    ui::ImageButton* buttons[] = {cancelButton_, attachButton_, sendButton_};
    for (std::uint32_t i = 0; i < 3; ++i) {
        buttons[i]->setFlags(ui::Widget::kFillWidth);
        // These buttons and the keyboard start hidden and are shown together by setComposing.
        buttons[i]->setHidden(true);
        grid->addWidget(buttons[i], i, 2);
    }
    keyboard_ = ui::Keyboard::createAlphabetic(nullptr, 0);
    keyboard_->setFlags(ui::Widget::kFillWidth);
    keyboard_->setHidden(true);
    grid->addWidget(keyboard_, 0, 3, 3);
    // The composer can already hold text or a location at this point. show() checks the same state
    // to decide whether to open with the keyboard.
    field_->setText(composer_->text());
    field_->setHint(composer_->locationText());
    attachButton_->setSelected(composer_->attached() ? 1 : 0);

    setButtonBar(false, false);
    backButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    okButton_ = addRightButton(kOkButtonKind, os::tr(u"Ok"));
    // The message buttons exist only for those who may moderate. Elsewhere editButton_ stays null,
    // which setSelection uses as its test for all three.
    if (conversation_.canModerate()) {
        editButton_ = addDialogButton(os::tr(u"Edit message"), img::kSmDialogButton, &img::kSmDialogButtonP,
                                      &img::kSmDialogButtonD, kEditCommand);
        mapButton_ = addDialogButton(os::tr(u"Show on map"), img::kSmDialogButton, &img::kSmDialogButtonP,
                                     &img::kSmDialogButtonD, kShowOnMapCommand);
        deleteButton_ = addDialogButton(os::tr(u"Delete message"), img::kSmDialogButton,
                                        &img::kSmDialogButtonP, &img::kSmDialogButtonD, kDeleteCommand);
        setSelection(Selection::kNone);
    }

    setFocus(listView_);
    // The first page is requested only after the model and events_ exist, since its messages are
    // passed to them.
    model_->history().fetchMore();
    chat_.addListener(this);
    conversation_.addListener(this);
    friendsService_.addListener(this);
    // The styles must be read before updateCounter, which applies one of them to the label.
    takeOverlayStyles();
    updateCounter();
}

// Unsubscribes first, so that no service callback can reach the dialog while its widgets and model
// are going away.
TalkWithDlg::~TalkWithDlg() {
    friendsService_.removeListener(this);
    conversation_.removeListener(this);
    chat_.removeListener(this);
    // The list view reads the model, which goes after the tree.
    root_.reset();
}

void TalkWithDlg::show(services::ChatService& chat, FriendsUi& friends, const services::ChatKey& key,
                       const os::String& title) {
    // No dialog opens when the service returns no conversation for the key.
    services::Conversation* conversation = chat.getOrCreate(key, title);
    if (conversation != nullptr) showChat(chat, friends, *conversation);
}

// The dialog lives on the stack for the length of runModal, so no pointer to it may be kept
// afterwards. Without an application nothing is shown.
void TalkWithDlg::showChat(services::ChatService& chat, FriendsUi& friends,
                           services::Conversation& conversation) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    TalkWithDlg dialog(conversation, chat, friends);
    application->runModal(&dialog);
}

// --- Window -------------------------------------------------------------------------------

void TalkWithDlg::show() {
    ui::StdDlg::show();
    // With nothing composed the dialog opens as a plain list at its last message. Otherwise it
    // opens ready to type, and setComposing does the scrolling.
    if (composer_->text().isEmpty() && !composer_->attached()) {
        model_->scrollToLast();
    } else {
        setComposing(true);
    }
    updateKeyboardState();
}

void TalkWithDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    // The keyboard learns the new size before the base class handles the change.
    keyboard_->setScreenSize(width, height);
    ui::StdDlg::setScreenSize(width, height);
}

// The overlay colours are copies taken from the skin picture, so they are read again here and put
// on the counter at once.
void TalkWithDlg::resume() {
    ui::StdDlg::resume();
    takeOverlayStyles();
    updateCounter();
}

void TalkWithDlg::suspend() {
    // Leaving the screen removes this conversation's notifications; those of other conversations
    // stay.
    chat_.removeNotificationsOf(conversation_.key());
    ui::StdDlg::suspend();
}

bool TalkWithDlg::charInput(char16_t character) {
    // Control characters, below 32, are left to the base class. Anything else is text, and typing
    // it opens the input panel even if only the list was showing.
    if (character < 32) return ui::StdDlg::charInput(character);
    composer_->insert(character);
    setComposing(true);
    showInput();
    return true;
}

// The key code is in the high byte: 0x2501 gives 0x25 and moves the caret left. A word whose low
// byte is zero is not taken. Returning false hands the key back, so only handled keys refresh the
// input row.
bool TalkWithDlg::unhandledKey(std::uint16_t key) {
    if ((key & 0xFF) == 0) return false;
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    switch (code) {
    case kBackspaceKey:
        // With nothing to delete the key goes back, as everywhere.
        if (composer_->text().isEmpty()) return false;
        composer_->deleteBack();
        break;
    case kLeftKey:
        composer_->moveLeft();
        break;
    case kRightKey:
        composer_->moveRight();
        break;
    default:
        return false;
    }
    showInput();
    return true;
}

// Ok has two roles: it closes the dialog when there is no composed text, and otherwise sends and
// leaves the dialog open. The test is on the composed message's text, not on the raw input.
void TalkWithDlg::accept() {
    if (composer_->composed().text.isEmpty()) {
        ui::StdDlg::accept();
        return;
    }
    sendNow();
}

// Sorts commands by source before looking at ids. The keyboard, a field tap and the list return
// early, so a list command number can't be mistaken for one of the message buttons. Those buttons
// are told apart by command id, the remaining ones by widget pointer.
void TalkWithDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    if (command.id == ui::KeyDelegate::kId && widget == keyboard_) {
        onKeyCommand(static_cast<const ui::KeyDelegate&>(command));
        return;
    }
    if (widget == field_ && command.id == ui::TextEdit::kClickedCommand) {
        // A tap on the field opens the keyboard.
        updateKeyboardState();
        // With the keyboard already open, a tap only brings its shift and mode up to date.
        if (keyboard_->isHidden()) setComposing(true);
        return;
    }
    if (widget == listView_) {
        if (command.id == MessageListView::kBodyTapCommand) {
            // A tap on the sender counts only when the list is split into two zones; otherwise it
            // is ignored.
            selectMessage();
        } else if (command.id == MessageListView::kSenderTapCommand && listView_->twoZones()) {
            model_->senderTap(static_cast<std::int32_t>(command.value));
        } else if (command.id == kSelectionCleared) {
            setSelection(Selection::kNone);
        }
        return;
    }
    if (command.id == kEditCommand) {
        editCurrent();
    } else if (command.id == kShowOnMapCommand) {
        showCurrentOnMap();
    } else if (command.id == kDeleteCommand) {
        deleteCurrent();
    }
    // From here on only clicks matter.
    if (command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == backButton_) {
        reject();
    } else if (widget == okButton_) {
        accept();
    } else if (widget == sendButton_) {
        sendNow();
    } else if (widget == attachButton_) {
        attach();
    } else if (widget == cancelButton_) {
        cancelInput();
    } else if (widget == keyboardIcon_) {
        // Closing the panel this way leaves the composer alone, so the text stays; Cancel goes
        // through composer_->cancel().
        setComposing(keyboard_->isHidden());
    }
}

// Focus goes to the list or the keyboard and not to the field, so the field's caret is made to
// blink from here, on for a non-zero phase and off for zero.
void TalkWithDlg::beforeEvent(ui::UIEvent& event) {
    ui::StdDlg::beforeEvent(event);
    if (event.type != ui::UIEvent::kBlink) return;
    field_->setActive(event.phase != 0);
    field_->markDirty();
}

void TalkWithDlg::onKeyCommand(const ui::KeyDelegate& key) {
    switch (key.type) {
    case kKeyInsert:
        // One key may carry several characters, which are inserted one by one so that the composer
        // handles each as if typed.
        for (std::uint32_t i = 0; i < key.text.length(); ++i) composer_->insert(*key.text.charAt(i));
        break;
    case kKeyDelete:
        composer_->deleteBack();
        break;
    case kKeyLeft:
        composer_->moveLeft();
        break;
    case kKeyRight:
        composer_->moveRight();
        break;
    case kKeyEnter:
        sendNow();
        break;
    default:
        break;
    }
    if (key.type < kTextKeyLimit) showInput();
}

// --- Input ---------------------------------------------------------------------------------

void TalkWithDlg::takeOverlayStyles() {
    const graphics::Picture picture = ui::loadPicture(img::kSmChatMsgLengthWarning);
    normalStyle_ = styleOf(picture, 0);
    excessStyle_ = styleOf(picture, 1);
}

// Applies everything that follows from the composer's state: counter, permitted characters and
// both send buttons. The counter also depends on whether the keyboard is open, so this must run
// again after the keyboard is shown or hidden. While typing is locked the keyboard gets
// noCharacters_ as its allowed set; a null pointer is passed otherwise.
void TalkWithDlg::updateCounter() {
    const TalkCounter counter = composer_->counter(!keyboard_->isHidden());
    counterLabel_->setText(counter.text);
    counterLabel_->setColors(counter.excess ? excessStyle_ : normalStyle_);
    overlay_->setHidden(!counter.visible);
    keyboard_->setAllowedChars(composer_->typingLocked() ? &noCharacters_ : nullptr);
    sendButton_->setDisabled(!composer_->sendEnabled());
    okButton_->setDisabled(!composer_->okEnabled());
}

void TalkWithDlg::updateKeyboardState() {
    keyboard_->setInputMode(composer_->text().isEmpty() ? 0 : 1);
    // The keyboard is only toggled here, so the states are compared first. If both have shift on
    // nothing happens; toggling without the check would turn it off.
    if (keyboard_->shift() != composer_->shift()) keyboard_->toggleShift();
    keyboard_->refreshKeysOfType(ui::kKeyShift);
}

// The composer holds the real input and the widgets are a view of it, so this follows each change
// to the text, caret or attachment. The text is set before the cursor, because the caret position
// counts within the new text.
void TalkWithDlg::showInput() {
    field_->setText(composer_->text());
    field_->setCursor(static_cast<std::int32_t>(composer_->caret()));
    field_->setHint(composer_->locationText());
    attachButton_->setSelected(composer_->attached() ? 1 : 0);
    updateKeyboardState();
    updateCounter();
}

// The refresh shows whatever the composer holds after the attempt. The panel stays open, ready for
// the next message.
void TalkWithDlg::sendNow() {
    composer_->send();
    showInput();
}

void TalkWithDlg::attach() {
    composer_->toggleAttach(choose_);
    showInput();
}

void TalkWithDlg::cancelInput() {
    composer_->cancel();
    showInput();
    setComposing(false);
}

// Opens or closes the input panel as a whole. The layout runs before scrollToLast, since the
// keyboard changes the list's height and the last message has to be found at the new size. The
// counter comes last, as it looks at whether the keyboard is hidden.
void TalkWithDlg::setComposing(bool on) {
    composing_ = on;
    for (ui::Widget* widget :
         {static_cast<ui::Widget*>(cancelButton_), static_cast<ui::Widget*>(attachButton_),
          static_cast<ui::Widget*>(sendButton_), static_cast<ui::Widget*>(keyboard_)})
        widget->setHidden(!on);
    // The icon stays pressed while the keyboard is open.
    keyboardIcon_->setImage(on ? img::kBmShowKeyboardP : img::kBmShowKeyboard, &img::kBmShowKeyboardP);
    root()->layout();
    if (on) {
        model_->scrollToLast();
        updateKeyboardState();
        setFocus(keyboard_);
    } else {
        setFocus(listView_);
    }
    updateCounter();
}

// --- Messages -------------------------------------------------------------------------------

void TalkWithDlg::setSelection(Selection selection) {
    actionsShown_ = selection == Selection::kNone ? 0 : 1;
    listView_->setHighlight(actionsShown_ != 0);
    if (editButton_ == nullptr) return;
    editButton_->setHidden(selection == Selection::kNone);
    deleteButton_->setHidden(selection == Selection::kNone);
    mapButton_->setHidden(selection != Selection::kWithLocation);
    if (ui::HBox* bar = buttonBar()) bar->setHidden(selection == Selection::kNone);
    root()->layout();
}

void TalkWithDlg::selectMessage() {
    const std::optional<MessageRecord> current = model_->currentMessage();
    // Without a current message the tap can only hide the actions or do nothing. The cases below
    // that read *current can therefore come only from talkTapAction, which is called with a
    // message at hand.
    const TalkTap tap = current ? talkTapAction(actionsShown(), conversation_.canModerate(), *current)
                                : (actionsShown() ? TalkTap::kHideActions : TalkTap::kNothing);
    switch (tap) {
    case TalkTap::kHideActions:
        setSelection(Selection::kNone);
        break;
    case TalkTap::kResend:
        composer_->askResend(*current);
        break;
    case TalkTap::kShowOnMap:
        showOnMap(*current);
        break;
    case TalkTap::kActions:
        setSelection(Selection::kWithoutLocation);
        break;
    case TalkTap::kActionsWithLocation:
        setSelection(Selection::kWithLocation);
        break;
    case TalkTap::kNothing:
        break;
    }
}

void TalkWithDlg::editCurrent() {
    const std::optional<MessageRecord> current = model_->currentMessage();
    // The composer may refuse the edit, and then the input panel stays as it was. The selection is
    // dropped either way.
    if (current && composer_->startEdit(*current)) {
        setComposing(true);
        showInput();
    }
    setSelection(Selection::kNone);
}

void TalkWithDlg::deleteCurrent() {
    const std::optional<MessageRecord> current = model_->currentMessage();
    // The composer carries out the removal; for a group message the service's answer arrives later
    // in onGroupMessageDeleted.
    if (current) composer_->remove(*current);
    setSelection(Selection::kNone);
}

void TalkWithDlg::showCurrentOnMap() {
    const std::optional<MessageRecord> current = model_->currentMessage();
    if (current) showOnMap(*current);
    setSelection(Selection::kNone);
}

void TalkWithDlg::showOnMap(const MessageRecord& message) {
    // Both a tap and the map button lead here, so the check that the message has something to show
    // on the map is made once, for both.
    if (!talkShowsOnMap(message)) return;
    pickMessage(conversation_.title(), message.text, message.location, 0, message.time);
}

// --- Listeners -------------------------------------------------------------------------------

void TalkWithDlg::onMessageSent(bool, std::int32_t requestId, const MessageRecord& message) {
    events_->messageSent(requestId, message);
}

// The service delivers the 64-bit message id as two halves, joined here into the form the list
// model uses. The group id goes along so that events_ can tell which group the answer is for.
void TalkWithDlg::onGroupMessageDeleted(bool ok, std::int32_t groupId, std::uint32_t idLow,
                                        std::uint32_t idHigh) {
    events_->groupMessageDeleted(ok, groupId, services::joinId(idLow, idHigh));
}

void TalkWithDlg::onGroupMessageEdited(bool ok, std::int32_t groupId, std::uint32_t idLow,
                                       std::uint32_t idHigh) {
    events_->groupMessageEdited(ok, groupId, services::joinId(idLow, idHigh));
}

void TalkWithDlg::onGroupUnavailable() { events_->groupUnavailable(); }

void TalkWithDlg::onBannedFromGroup() { events_->bannedFromGroup(); }

void TalkWithDlg::onMessages(const std::vector<MessageRecord>& messages) { events_->messages(messages); }

void TalkWithDlg::onStateChanged(std::int32_t state) { events_->stateChanged(state); }

// Receives the pages asked for by fetchMore, both the first one from the constructor and those
// after a reload. firstPage is passed on so that events_ can treat the start of the history
// differently from later pages.
void TalkWithDlg::onHistoryMessages(bool firstPage, const std::vector<MessageRecord>& messages) {
    events_->historyMessages(firstPage, messages);
}

void TalkWithDlg::onHistoryError(const os::String& text) { events_->historyError(text); }

}  // namespace screens
