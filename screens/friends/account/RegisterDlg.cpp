/*
 * Builds the registration form, checks what was typed, sends it as one request at a time and turns
 * the answer into a message. A press of the button passes through the checks to the sending step,
 * which marks the dialog busy, makes the client if there is none yet and hands itself over as
 * listener. The answer counts only while the busy flag is up; it drops the flag, and success alone
 * closes the dialog. A small object at the end connects the account code to the friends screens
 * through one file-wide pointer.
 */
#include "screens/friends/account/RegisterDlg.h"

#include <algorithm>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "screens/account/AccountRegistration.h"
#include "screens/friends/people/FriendsUi.h"
#include "settings/Settings.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/OptionList.h"
#include "ui/controls/RadioGroup.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The address of our web site, whose Private Area page tells which account
// holds a device.
constexpr const char16_t* kMakerAddress = u"https://orvalis.invalid";

// A caption of fixed width is aligned as wrapped text, which a box lower
// than one line pushes down out of sight: the fields are made at least as
// tall as a caption line in its frame.
std::int32_t captionBoxHeight() {
    // Stays 0 when there is no current skin or it lacks the caption font; the result is then the
    // frame's margins alone.
    std::int32_t line = 0;
    if (const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current()) {
        if (graphics::Font* font = skin->font(ui::TitleBar::kCaptionFont)) line = font->lineHeight();
    }
    // Only the margins of this picture are wanted, so its own size does not matter. With a 20
    // pixel line and margins of 6 in total the function returns 26.
    graphics::Picture frame(1, 1);
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        ui::setPictureImage(*cache, frame, img::kNpLabelEditbox);
    return line + ui::Frame::verticalMargins(frame, 0);
}

// Builds the row with its standard field first and keeps it if that field is tall enough.
// Otherwise the row is thrown away and built again around a field of exactly the given height:
// with height 26, a field of 22 is replaced and one of 30 stays.
ui::TitleBar* entryBar(const char16_t* caption, const char16_t* hint, const os::String& text, bool masked,
                       std::int32_t height) {
    const os::TrText source{caption, nullptr};
    auto* bar = new ui::TitleBar(nullptr, source, 1, RegisterDlg::kEntryKind);
    if (bar->field()->height() < height) {
        // The row has no parent yet, so nobody else holds it and it can be deleted here.
        delete bar;
        auto* field = new ui::DialogTextEdit(nullptr, os::String(), ui::TextEdit::kSizePixels, height,
                                             ui::TitleBar::kFieldFont, &img::kNpLabeledEditbox,
                                             RegisterDlg::kEntryKind, os::String(caption), os::String());
        bar = new ui::TitleBar(nullptr, os::tr(source), field);
    }
    // The device row passes null and so gets no hint.
    if (hint != nullptr) bar->field()->setHint(os::tr(hint));
    bar->field()->setText(text);
    bar->field()->setPassword(masked);
    return bar;
}

// Not owned. The registration hook is a plain function without an object, so this is how it finds
// the instance to work for; null means there is none.
FriendsRegistration* installedRegistration = nullptr;

// Does nothing when no application object exists.
void setWaitCursor(bool on) {
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->setWaitCursor(on);
}

}  // namespace

// --- RegisterChoiceRow ------------------------------------------------------------------

RegisterChoiceRow::RegisterChoiceRow(const os::TrText& caption, std::int32_t height)
    : TitleBar(nullptr, os::tr(caption),
               new ui::TextEdit(nullptr, os::String(), ui::TextEdit::kSizePixels, height, false, kFieldFont,
                                false, &img::kNpLabeledEditbox)),
      choice_(new ui::ChoiceButton(nullptr, caption, false)) {
    // The field only gives the row its height and the choice its place.
    field()->setHidden(true);
    addChild(choice_);
}

// The base class must place the field first, because the choice copies the field's position and
// size. The hidden field still has bounds and serves as the measure.
void RegisterChoiceRow::layout() {
    TitleBar::layout();
    const ui::Rect place = field()->bounds();
    choice_->setPosition({place.x0, place.y0});
    choice_->setSize({place.width(), place.height()});
}

// A click is given the choice as its target before it is passed on, so one on the caption works
// too. Other events keep their target. Widget's handler is called directly, passing over
// TitleBar's own.
void RegisterChoiceRow::handleEvent(ui::UIEvent& event) {
    if (event.type == ui::UIEvent::kClick) event.target = choice_;
    Widget::handleEvent(event);
}

// --- RegisterDlg ----------------------------------------------------------------------------

RegisterDlg::RegisterDlg(const services::AccountCredentials& credentials, bool newDevice,
                         RegistrationClients clients)
    : OkCancelDlg(os::TrText{u"Register", nullptr}, true, true, true),
      credentials_(credentials),
      tokenMode_(newDevice && credentials.isValid() && credentials.kind >= 2),
      clients_(std::move(clients)) {
    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* frame = new ui::GridLayout(content, 0, 0, ui::Widget::kFillBoth);
    scroll_ = new ui::ScrollView(nullptr, false, false);
    scroll_->setFlags(ui::Widget::kFillBoth);
    frame->addWidget(scroll_, 0, 0);
    const std::int32_t gap = 2 * ui::skinLogPixel();
    auto* body = new ui::GridLayout(nullptr, 0, gap, ui::Widget::kFillWidth);
    body_ = body;

    info_ = new ui::TextLabel(
        nullptr,
        os::tr(u"You are going to register the device in ORVALIS system. This will allow you to use the "
               u"Orvalis.Friends service to exchange coordinates of favorite places with other users of the "
               u"service and chat online, as well as show them your real-time position. You can either "
               u"create a new account in Orvalis system or register the device in an existing one. Internet "
               u"connection is required."),
        0, ui::Widget::kFillWidth | ui::Widget::kAlignLeft, kTextFont, ui::skinColour(kTextColour), false);
    info_->autoHeight = 1;

    modes_ = new ui::OptionList(nullptr, os::String(), true, false);
    modes_->setFlags(ui::Widget::kFillWidth);
    modes_->addOption(os::tr(u"Register new account"), kNewAccount, 0);
    modes_->addOption(os::tr(u"Register new device"), kNewDevice, 0);
    modes_->setChecked(newDevice ? kNewDevice : kNewAccount, true);

    // Measured once and shared by the text rows, so that they all follow the same minimum.
    const std::int32_t height = captionBoxHeight();
    login_ = entryBar(u"Login", u"Enter login", credentials_.login, false, height);
    // A token is no password to show.
    const bool typed = credentials_.kind == services::AccountCredentials::kPassword;
    password_ =
        entryBar(u"Password", u"Enter password", typed ? credentials_.secret : os::String(), true, height);
    // Starts empty even when a password was filled in above, so a new account cannot be sent until
    // the password has been retyped.
    verify_ = entryBar(u"Verify", u"Retype password", os::String(), true, height);
    // Takes the height the login field really got, which may be more than the minimum; the login
    // row must therefore exist first.
    sex_ = new RegisterChoiceRow(os::TrText{u"Sex", nullptr}, login_->field()->height());
    sex_->choice()->addChoice(os::tr(u"Male"), kMale);
    sex_->choice()->addChoice(os::tr(u"Female"), kFemale);
    email_ = entryBar(u"Email", u"Enter email", os::String(), false, height);
    device_ = entryBar(u"Device", nullptr, os::String(), false, height);

    register_ = new ui::OverlayButton(nullptr, os::tr(u"Register"), img::kSmPopupMenuButton,
                                      &img::kSmPopupMenuButtonP, img::kPmFriendsRegistration,
                                      &img::kPmFriendsRegistrationP, kButtonFont);
    register_->setFlags(ui::Widget::kFillWidth);

    // Rows are numbered in reading order. Hidden widgets keep their number, so showing them again
    // puts them back in the same place.
    std::uint32_t row = 0;
    for (ui::Widget* widget :
         {static_cast<ui::Widget*>(info_), static_cast<ui::Widget*>(modes_), static_cast<ui::Widget*>(login_),
          static_cast<ui::Widget*>(password_), static_cast<ui::Widget*>(verify_),
          static_cast<ui::Widget*>(sex_), static_cast<ui::Widget*>(email_), static_cast<ui::Widget*>(device_),
          static_cast<ui::Widget*>(register_)})
        body->addWidget(widget, 0, row++, 1, 1, 1);
    scroll_->setContent(body);

    // The device is registered with the token the credentials hold.
    if (tokenMode_) {
        // Token mode requires newDevice, so the list already stands on the new device option when
        // it is hidden, and the user cannot change it from there.
        modes_->setHidden(true);
        login_->setHidden(true);
        password_->setHidden(true);
    }
    // Setting the mode to itself looks redundant, but it gives the account rows their first hidden
    // or shown state.
    setMode(mode());

    // The dialog's buttons take the first positions; each step continues from the number the one
    // before left, and the fields follow in the order they are shown.
    std::int32_t position = addButtonsToFocusOrder(0);
    position = modes_->orderFocus(root(), position);
    for (ui::Widget* widget :
         {static_cast<ui::Widget*>(login_->field()), static_cast<ui::Widget*>(password_->field()),
          static_cast<ui::Widget*>(verify_->field()), static_cast<ui::Widget*>(sex_->choice()),
          static_cast<ui::Widget*>(email_->field()), static_cast<ui::Widget*>(device_->field()),
          static_cast<ui::Widget*>(register_)})
        setFocusOrder(widget, position++);
}

RegisterDlg::~RegisterDlg() {
    // The client goes first: no answer may reach a dialog half destroyed.
    client_.reset();
    // The wait cursor belongs to the application, not to this dialog, so it would stay on after a
    // dialog destroyed in the middle of a request.
    if (busy_) setWaitCursor(false);
}

// The server's text wins for every code, success included. For example, 53 with a text shows that
// text, 53 without one shows the login/password message, and 55 without one falls to the default
// and names the code.
os::String RegisterDlg::resultText(std::int32_t code, const os::String& serverText) {
    if (!serverText.isEmpty()) return serverText;
    switch (code) {
    case 50:
        return os::tr(u"Congratulations! Registration successfull.");
    case 51:
        return os::tr(
            u"Registration failed: you have entered a login which is already owned by someone else.");
    case 52:
        return os::tr(u"Registration failed: you have entered a bad password. Please choose another one.");
    case 53:
        return os::tr(
            u"Registration failed: login/password pair is invalid. If you do not have a Orvalis "
            u"account yet, please use the \"Register new account\" mode.");
    case 54:
        return os::String::format(
            os::tr(
                u"Registration failed: your device is already registered. If you have registered this "
                u"device before, you should use the previous Orvalis account. If you want to register this "
                u"device on a new account, you should make sure it is not registered on an existing "
                u"account (refer to %ls Private Area page). If this doesn't help, please contact technical "
                u"support.")
                .c_str(),
            kMakerAddress);
    case 56:
        return os::tr(u"Registration failed: you have entered a bad email. Please choose another one.");
    case 57:
        return os::tr(u"Registration failed: email you have entered is already owned by someone else.");
    case 58:
        return os::tr(
            u"Registration failed: server connection has timed out. Please make sure that you have a "
            u"working Internet connection and try again.");
    case 59:
        return os::tr(u"Registration failed: registration server is unavailable. Please try again later.");
    default:
        // 55 too, which has no text of its own: an empty error box would
        // tell the user nothing.
        return os::String::format(
            os::tr(u"Registration failed: unexpected error happened (code %d). Please try again later.")
                .c_str(),
            code);
    }
}

void RegisterDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    // The rows are placed first: where they begin bounds their captions.
    OkCancelDlg::setScreenSize(width, height);
    // Needs the row position from the pass above; the pass below then places the fields beside
    // captions of the new width.
    fitCaptions(width);
    OkCancelDlg::setScreenSize(width, height);
}

// Example with rows starting at x = 10 and a widest caption of 120: a screen 800 wide gives
// min(120, 390) = 120, one 240 wide gives min(120, 110) = 110. Rows hidden at the moment are
// measured too, so the column does not shift when the mode changes.
void RegisterDlg::fitCaptions(std::int32_t screenWidth) {
    ui::TitleBar* const rows[] = {login_, password_, verify_, device_, sex_, email_};
    std::int32_t widest = 0;
    for (ui::TitleBar* row : rows) {
        // Width 0 returns the caption to its natural width. Without this the width set for an
        // earlier screen size would be measured, and captions narrowed once would stay narrow.
        row->setCaptionWidth(0);
        widest = std::max(widest, row->captionWidth());
    }
    const std::int32_t width = std::min(widest, screenWidth / 2 - login_->position().x);
    for (ui::TitleBar* row : rows) row->setCaptionWidth(width);
}

// Before the first setScreenSize the root has no width and there is nothing to lay out, as when
// the constructor sets the mode.
void RegisterDlg::relayout() {
    if (root()->width() > 0) root()->layout();
}

// The label was given its colour when it was built; reading it again on resume picks up a skin
// colour that has changed since.
void RegisterDlg::recolourInfo() {
    ui::TextColors colours;
    colours.text = ui::skinColour(kTextColour);
    info_->setColors(colours);
}

void RegisterDlg::resume() {
    recolourInfo();
    OkCancelDlg::resume();
}

// Any index other than the new device option, including none chosen, counts as a new account.
std::int32_t RegisterDlg::mode() const {
    return modes_->currentIndex() == kNewDevice ? kNewDevice : kNewAccount;
}

// After a tap the list already stands on the mode, so it is not set again. What to show is read
// back from the list rather than from the argument, which keeps the rows in step with the option
// displayed.
void RegisterDlg::setMode(std::int32_t mode) {
    if (mode != modes_->currentIndex()) modes_->setChecked(mode, true);
    const bool account = this->mode() == kNewAccount;
    verify_->setHidden(!account);
    sex_->setHidden(!account);
    email_->setHidden(!account);
    relayout();
}

os::String RegisterDlg::login() const { return login_->field()->text(); }

os::String RegisterDlg::password() const { return password_->field()->text(); }

void RegisterDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    OkCancelDlg::onWidgetCommand(widget, command);
    // The base class has handled the command first and may have closed the dialog; nothing more
    // may be started then.
    if (widget == nullptr || closed) return;
    // indexOf tells the mode list's own options from radio items elsewhere.
    if (command.id == ui::RadioItem::kChosenCommand && modes_->indexOf(widget) >= 0) {
        setMode(mode());
    } else if (command.id == ui::ClickableImage::kClickCommand && widget == register_) {
        accept();
    }
}

// Stops at the first failure, so the user sees one message at a time, in the order of the rows for
// login, password and its repetition. The device name is checked before the email, although its
// row stands below it.
bool RegisterDlg::check() {
    const bool account = mode() == kNewAccount;
    const os::String login = this->login();
    const os::String password = this->password();
    const os::String retyped = verify_->field()->text();
    if (!tokenMode_) {
        if (login.isEmpty()) {
            ui::showError(os::tr(u"Please enter your login."));
            return false;
        }
        // Applies only to new accounts: "a@b" is refused for one, but is accepted as the login of
        // an existing account.
        if (account && login.find(u'@') >= 0) {
            ui::showErrorBox(os::tr(u"You have specified a bad login: symbol '%c' is restricted.").c_str(),
                             u'@');
            return false;
        }
        if (password.isEmpty()) {
            ui::showError(os::tr(u"Please enter a password."));
            return false;
        }
        // For a new device the retype row is hidden and may hold an old text, so it is not
        // compared.
        if (account && retyped != password) {
            ui::showError(os::tr(u"Please retype a password."));
            return false;
        }
    }
    // Required in every mode, since the name is sent with each request, token or not.
    if (device_->field()->text().isEmpty()) {
        ui::showError(os::tr(u"Please enter a name for your device."));
        return false;
    }
    if (account) {
        // Again: in token mode the first round of checks was passed over.
        if (retyped != password) {
            ui::showError(os::tr(u"Please retype a password."));
            return false;
        }
        const os::String email = email_->field()->text();
        if (email.isEmpty() || email.find(u'@') < 0 || email.find(u'.') < 0) {
            ui::showError(os::tr(u"Please enter valid email."));
            return false;
        }
    }
    return true;
}

// Does not close the dialog as an Ok normally would; that waits for a successful answer. The busy
// test keeps a second press from sending a second request.
void RegisterDlg::accept() {
    if (busy_ || closed) return;
    if (!check()) return;
    send();
}

void RegisterDlg::send() {
    // In token mode the credentials given to the constructor go out untouched; otherwise the typed
    // ones replace them, and a later try replaces them again.
    if (!tokenMode_) credentials_ = {login(), password(), services::AccountCredentials::kPassword};
    // Must come before the request: the answer may arrive inside send, and an answer that finds
    // the dialog not busy is dropped, which would leave it busy for good.
    setBusy(true);
    // The client is kept for later tries. If the maker gave null, it is asked again next time.
    if (client_ == nullptr && clients_) client_ = clients_();
    if (client_ == nullptr) {
        // Takes the same path as a real answer, so the busy state is cleared and the user is told.
        onRegistrationResult(59, os::String());
        return;
    }
    const bool account = mode() == kNewAccount;
    // For a new device the sex goes as false and the email as empty, whatever the hidden rows
    // hold. Nothing may be added after this call that counts on the dialog still being open or
    // busy.
    client_->send(credentials_, device_->field()->text(), account,
                  account && sex_->choice()->currentValue() == kMale,
                  account ? email_->field()->text() : os::String(), *this);
}

// Disabling the body stops typing and the button in it, but Ok and Cancel lie outside it, which is
// why accept and reject test the flag themselves.
void RegisterDlg::setBusy(bool busy) {
    busy_ = busy;
    setWaitCursor(busy);
    body_->setDisabled(busy);
}

void RegisterDlg::onRegistrationResult(std::int32_t code, const os::String& text) {
    if (!busy_) return;
    // Comes before the message and before closing, so that a failed try leaves the form usable and
    // a closed dialog leaves no wait cursor behind.
    setBusy(false);
    const os::String message = resultText(code, text);
    if (code != kSuccess) {
        ui::showError(message);
        return;
    }
    ui::showInfoText(message);
    settings::Settings::instance().FriendsShowRegisterButton.set(false);
    // The base version is named on purpose: this class's accept would check the form and send it
    // again.
    OkCancelDlg::accept();
}

void RegisterDlg::reject() {
    if (busy_) return;
    OkCancelDlg::reject();
}

// --- FriendsRegistration ---------------------------------------------------------------------

FriendsRegistration::FriendsRegistration(FriendsUi& friends) : friends_(friends) {
    // Replaces an earlier instance without remembering it.
    installedRegistration = this;
    installAccountRegistration(&FriendsRegistration::run);
}

FriendsRegistration::~FriendsRegistration() {
    // An instance that has been replaced must leave the newer one installed. With A built and then
    // B, destroying A changes nothing; destroying B clears the hook, and A does not come back.
    if (installedRegistration != this) return;
    installedRegistration = nullptr;
    installAccountRegistration(nullptr);
}

// Static, so that its address fits the hook. False means no registration took place; login and
// password are passed on by reference for registerAccount to use.
bool FriendsRegistration::run(const services::AccountCredentials& credentials, os::String& login,
                              os::String& password, bool newDevice) {
    if (installedRegistration == nullptr) return false;
    return installedRegistration->friends_.registerAccount(credentials, login, password, newDevice);
}

}  // namespace screens
