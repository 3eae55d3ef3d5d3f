/*
 * Asks for a login and password in a modal box and hands what was entered back to the account
 * session. AccountSessionScreens::runLoginDialog builds the dialog from the session's form, runs
 * it, and copies the fields into the form only after Ok passed the checks in accept. The entry
 * fields hold what is returned, while credentials_ is a separate copy that registration and
 * rejection work on. Clicks arrive through onWidgetCommand. For an unregistered device, resume
 * starts a timer and invoke then runs the registration. A resume also marks the layout as stale,
 * and the next paint redoes it.
 */
#include "screens/account/AccountLoginDlg.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/account/AccountRegistration.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TitleBar.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace {

namespace img = graphics::img;

// The height follows the skin's scale: with skinLogPixel() at 2 the gap is 16 high. The width of 0
// is left to kFillWidth.
ui::Widget* emptyLine() {
    auto* gap = new ui::Widget(nullptr, ui::Widget::kFillWidth);
    gap->setSize(ui::Size{0, 8 * ui::skinLogPixel()});
    return gap;
}

ui::TitleBar* entryBar(const char16_t* caption, const char16_t* hint, const os::String& text) {
    auto* bar = new ui::TitleBar(nullptr, os::TrText{caption, nullptr}, 1, AccountLoginDlg::kEntryKind);
    bar->field()->setHint(os::tr(hint));
    bar->field()->setText(text);
    return bar;
}

bool isClick(const ui::Command& command) { return command.id == ui::ClickableImage::kClickCommand; }

}  // namespace

// The credentials are copied, but session is kept as a plain pointer, so it must outlive the
// dialog; it may be null. newDevice_ is settled here and does not change afterwards, even once a
// registration succeeded.
AccountLoginDlg::AccountLoginDlg(const services::AccountLoginForm& form, services::AccountSession* session)
    : MessageBoxDlg(os::tr(u"Orvalis.Friends/Cloud"), kKind),
      credentials_(form.credentials),
      session_(session),
      newDevice_(form.reason == services::AccountSession::kDeviceNotRegistered) {
    grid_ = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillWidth);

    auto* fields = new ui::GridLayout(nullptr, 0, 0, ui::Widget::kFillWidth);
    login_ = entryBar(u"Login", u"Enter login", credentials_.login);
    // A token is no password to show.
    const bool typed = credentials_.kind == services::AccountCredentials::kPassword;
    // With a token the field starts empty, so Ok is refused until a password is typed or a
    // registration fills it in.
    password_ = entryBar(u"Password", u"Enter password", typed ? credentials_.secret : os::String());
    password_->field()->setPassword(true);
    // The numbers are column, row, column span and row span: icons in column 0, fields in column
    // 1, and the rows below them spanning both.
    fields->addWidget(new ui::ImageWidget(nullptr, img::kNpFriendsUser, 1, 1), 0, 0);
    fields->addWidget(login_, 1, 0);
    fields->addWidget(new ui::ImageWidget(nullptr, img::kNpFriendsPassword, 1, 1), 0, 1);
    fields->addWidget(password_, 1, 1);
    fields->addWidget(emptyLine(), 0, 2, 2, 1);
    remember_ = new ui::CheckButton(nullptr, os::tr(u"Remember password"), 0, kCheckFont);
    remember_->setChecked(form.remember ? 1 : 0);
    fields->addWidget(remember_, 0, 3, 2, 1);
    grid_->addWidget(fields, 0, 0, 2, 1);

    register_ = new ui::OverlayButton(nullptr, os::tr(u"Register"), img::kSmPopupMenuButton,
                                      &img::kSmPopupMenuButtonP, img::kPmFriendsRegistration,
                                      &img::kPmFriendsRegistrationP, kButtonFont);
    register_->setFlags(ui::Widget::kFillWidth);
    grid_->addWidget(register_, 0, 1, 2, 1);
    // The setting is read once, here; changing it while the dialog is up does not bring the button
    // back.
    register_->setHidden(!settings::Settings::instance().FriendsShowRegisterButton.get());

    ok_ = new ui::CompoundButton(nullptr, os::tr(u"Ok"), &img::kSmPopupMenuButtonLeft,
                                 &img::kSmPopupMenuButtonLeftP, img::kPmOkPopup, &img::kPmOkPopupP,
                                 kButtonFont);
    ok_->setFlags(ui::Widget::kFillWidth);
    grid_->addWidget(ok_, 0, 2);
    cancel_ = new ui::CompoundButton(nullptr, os::tr(u"Cancel"), &img::kSmPopupMenuButtonRight,
                                     &img::kSmPopupMenuButtonRightP, img::kPmCloseMenuPopup,
                                     &img::kPmCloseMenuPopupP, kButtonFont);
    cancel_->setFlags(ui::Widget::kFillWidth);
    grid_->addWidget(cancel_, 1, 2);
    grid_->addWidget(emptyLine(), 0, 3, 2, 1);

    // Focus goes to the entry fields inside the bars, not to the bars themselves. The casts give
    // the list one element type.
    std::int32_t position = 0;
    for (ui::Widget* widget :
         {static_cast<ui::Widget*>(login_->field()), static_cast<ui::Widget*>(password_->field()),
          static_cast<ui::Widget*>(remember_), static_cast<ui::Widget*>(register_),
          static_cast<ui::Widget*>(ok_), static_cast<ui::Widget*>(cancel_)})
        setFocusOrder(widget, position++);
    setFocus(login_->field());
    recolourCaptions();
}

// A timer still pending must not call invoke on a dialog that is gone.
AccountLoginDlg::~AccountLoginDlg() { ui::Toolkit::killTimer(registrationTimer_); }

void AccountLoginDlg::recolourCaptions() {
    // The bars' own black would not read on the night skin's caption boxes.
    ui::TextColors colours;
    colours.text = ui::skinColour(kCaptionColour);
    login_->caption()->setColors(colours);
    password_->caption()->setColors(colours);
}

// Colours are set again because the skin may have changed while the dialog was covered. Comparing
// the timer with -1 keeps a second resume from starting another one while the first is pending.
void AccountLoginDlg::resume() {
    MessageBoxDlg::resume();
    recolourCaptions();
    relayoutPending_ = true;
    // Opened because the device is not registered: registration comes up at
    // once, over the dialog.
    if (newDevice_ && !registrationStarted_ && registrationTimer_ == -1)
        registrationTimer_ = ui::Toolkit::startTimer(1, this);
}

void AccountLoginDlg::killTimers() {
    ui::Toolkit::killTimer(registrationTimer_);
    MessageBoxDlg::killTimers();
}

// Timers other than the registration's belong to the base class and are passed on.
void AccountLoginDlg::invoke(std::int32_t timerId, std::intptr_t value) {
    if (timerId != -1 && timerId == registrationTimer_) {
        ui::Toolkit::killTimer(registrationTimer_);
        if (!registrationStarted_ && !closed) {
            // Set before the call, because registration can cover the dialog and lead to another
            // resume, which must not start it a second time.
            registrationStarted_ = true;
            registerAccount();
        }
        return;
    }
    MessageBoxDlg::invoke(timerId, value);
}

// The pending layout is done before the base class draws, so the picture already has the new
// places.
void AccountLoginDlg::paint(graphics::Painter& painter) {
    if (relayoutPending_) {
        relayoutPending_ = false;
        relayout();
    }
    MessageBoxDlg::paint(painter);
}

void AccountLoginDlg::relayout() {
    // The widgets stay (a field may still be in the middle of its entry
    // dialog's return); only their places are worked out again.
    contentWidget()->layout();
    // Centring comes last, as the layout can change the box's size, for instance once "Register"
    // is hidden.
    centerBox();
}

// The base class handles the command first and may close the dialog, which is why closed is tested
// after that call.
void AccountLoginDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    MessageBoxDlg::onWidgetCommand(widget, command);
    if (!isClick(command) || widget == nullptr || closed) return;
    if (widget == ok_) {
        accept();
    } else if (widget == cancel_) {
        reject();
    } else if (widget == register_) {
        registerAccount();
    }
}

// The login is checked first, so with both fields empty only the login message appears. Either
// message leaves the dialog open with its text kept.
void AccountLoginDlg::accept() {
    if (login().isEmpty()) {
        ui::showError(os::tr(u"Please enter your login."));
        return;
    }
    if (password().isEmpty()) {
        ui::showError(os::tr(u"Please enter your password."));
        return;
    }
    MessageBoxDlg::accept();
}

void AccountLoginDlg::registerAccount() {
    os::String login, password;
    // The qualifier is needed: inside the class the plain name would find this member and not the
    // free function.
    if (screens::registerAccount(credentials_, login, password, newDevice_)) {
        login_->field()->setText(login);
        password_->field()->setText(password);
        register_->setHidden(true);
        // The place of the hidden button is closed up at once, without waiting for a resume.
        relayout();
        return;
    }
    // The session must get the credentials before the secret is wiped below, or it could not tell
    // which ones failed. The entry fields keep their text, so Ok can still be tried.
    if (session_ != nullptr) session_->rejectCredentials(credentials_);
    credentials_.secret = os::String();
    credentials_.kind = services::AccountCredentials::kNone;
}

os::String AccountLoginDlg::login() const { return login_->field()->text(); }

os::String AccountLoginDlg::password() const { return password_->field()->text(); }

bool AccountLoginDlg::remember() const { return remember_->isChecked(); }

// --- AccountSessionScreens ----------------------------------------------------------------------

bool AccountSessionScreens::askRegisterDevice() {
    return ui::showFriendsError(os::tr(u"Authentication failed: device not registered in current account"),
                                true);
}

bool AccountSessionScreens::runLoginDialog(services::AccountSession& session,
                                           services::AccountLoginForm& form) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    // Without an application there is nothing to run the dialog on; this counts as a cancel.
    if (application == nullptr) return false;
    AccountLoginDlg dialog(form, &session);
    application->runModal(&dialog);
    // A cancel leaves the whole form as it came in. After Ok the results go to login, password and
    // remember, while form.credentials is still what the caller passed.
    if (dialog.answer != ui::StdDlg::kAccepted) return false;
    form.login = dialog.login();
    form.password = dialog.password();
    form.remember = dialog.remember();
    return true;
}

AccountSessionScreens& AccountSessionScreens::instance() {
    static AccountSessionScreens screens;
    return screens;
}

}  // namespace screens
