/*
 * Puts short notices and questions to the user as modal message boxes and turns their answers into
 * plain values. A yes/no question, the never-question and the action prompt first go through
 * askUnseen, a notice through unseenMessageHook; when the hook settles the matter, no box is
 * built. Otherwise the box is made on the stack, handed to run and read once the modal run has
 * returned. The two hook pointers are the state the calls share. Errors have one more way out:
 * without a skin, or when the box throws, they end in the platform's own box.
 */
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

#include "app/base/ApplicationBase.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/msgbox/MsgBox.h"

namespace ui {

namespace img = graphics::img;

namespace {

// Kept as raw text and translated at the point of use, because platformErrorBox needs the
// untranslated form as its last resort.
constexpr os::TrText kProductName{u"Orvalis Navigator", nullptr};

UnseenQuestionHook unseenHook = nullptr;
UnseenMessageHook unseenMessageHook = nullptr;

// The product name as the application gives it, translated.
os::String applicationCaption() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    return application ? application->translatedProductName() : os::tr(kProductName);
}

os::String constantCaption() { return os::tr(kProductName); }

// Runs the box; false when no application could run it (the box's answer
// then stays as it was built).
bool run(MsgBox& box, bool hideSplash) {
    // Answers may be read after a false return too: timedOut() is still false then, so askAction
    // can report 0 without a special case. Callers that map the answer check the result first and
    // give their own "no" value.
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return false;
    if (hideSplash) application->hideSplash();
    application->runModal(&box);
    return true;
}

// A question answered where nobody sees the screen: 1, 0, or -1 to show it.
// The answer texts name the box's own buttons; empty ones are Yes and No.
std::int32_t askUnseen(const os::String& name, const os::String& text,
                       const os::String& yesText = os::String(), const os::String& noText = os::String()) {
    // A missing hook and a hook that declines look the same to callers: both give -1, and the box
    // is shown.
    if (!unseenHook) return -1;
    const os::String yes = yesText.isEmpty() ? os::tr(u"Yes") : yesText;
    const os::String no = noText.isEmpty() ? os::tr(u"No") : noText;
    // The question holds references, and yes and no are locals of this call, so a hook that wants
    // to keep a text has to copy it before returning.
    return unseenHook(UnseenQuestion{name, text, yes, no});
}

// The question box, or its unseen answer: the box's answer word.
std::int32_t askQuestion(const char16_t* name, const os::String& text, std::int32_t timeoutMs,
                         bool hideSplash) {
    const os::String boxName(name);
    const std::int32_t unseen = askUnseen(boxName, text);
    // Any non-negative answer settles the question, but just 1 means Yes: a hook returning 2 would
    // count as No.
    if (unseen >= 0) return unseen == 1 ? 1 : 0;
    QuestionMsgBox box(text, constantCaption(), boxName, MsgBox::kQuestion, timeoutMs);
    if (!run(box, hideSplash)) return 0;
    return box.answer == 1 && !box.timedOut() ? 1 : 0;
}

void showOkBox(const os::String& caption, const char16_t* name, std::int32_t kind, const os::String& text,
               std::int32_t timeoutMs) {
    // The hook is asked before the box is built, so a notice told elsewhere needs neither window
    // nor skin pictures.
    if (unseenMessageHook && unseenMessageHook(caption, text)) return;
    OkMsgBox box(text, caption, os::String(name), kind, timeoutMs, os::tr(u"OK"));
    // The result of run is dropped because a notice has no answer to map; OK, back and the
    // time-out all mean the same to the caller.
    run(box, true);
}

// Both halves are needed: the widgets' image cache and the current skin. With either one null the
// error goes to the platform's box.
bool skinLoaded() { return Toolkit::imageCache() != nullptr && graphics::SkinServices::current() != nullptr; }

// The platform's box needs no skin; without a caption of the caller's it
// names the product untranslated, as the catalogue may be what failed to
// load.
void platformErrorBox(const os::String& caption, const os::String& text) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return;
    const os::TrText name = application->productName();
    application->showErrorBox(caption.isEmpty() ? os::String(name.text ? name.text : kProductName.text)
                                                : caption,
                              text);
}

ButtonsMsgBox::Button buttonOf(const os::String& text, const graphics::ImageSpec& icon,
                               const graphics::ImageSpec& pressed) {
    return {text, icon, pressed};
}

}  // namespace

void setUnseenQuestions(UnseenQuestionHook hook) { unseenHook = hook; }

UnseenQuestionHook unseenQuestions() { return unseenHook; }

void setUnseenMessages(UnseenMessageHook hook) { unseenMessageHook = hook; }

UnseenMessageHook unseenMessages() { return unseenMessageHook; }

void showErrorWithCaption(const os::String& caption, const os::String& text) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application && skinLoaded()) {
        // Covers building the box as well as running it. An exception of a type other than
        // os::Exception passes through to the caller.
        try {
            showOkBox(caption.isEmpty() ? applicationCaption() : caption, u"ErrorMsgBox", MsgBox::kError,
                      text, 0);
            return;
        } catch (const os::Exception&) {
            // The box itself failed: the platform's box still tells the user.
        }
    }
    platformErrorBox(caption, text);
}

void showErrorText(const os::String& text) { showErrorWithCaption(os::String(), text); }

void showWarningText(const os::String& text) {
    showOkBox(applicationCaption(), u"WarningMsgBox", MsgBox::kWarning, text, 0);
}

void showInfoText(const os::String& text) {
    showOkBox(applicationCaption(), u"InfoMsgBox", MsgBox::kInformation, text, 0);
}

void showInfoBoxWithTimeout(const os::String& text, std::int32_t timeoutMs) {
    showOkBox(applicationCaption(), u"infoMsgBoxWithTimeout", MsgBox::kInformation, text, timeoutMs);
}

bool askYesNoText(const os::String& text) { return askQuestion(u"YesNoMsgBox", text, 0, true) == 1; }

bool askYesNoWithTimeout(const os::String& text, std::int32_t timeoutMs) {
    return askQuestion(u"YesNoMsgBoxWithTimeout", text, timeoutMs, true) == 1;
}

std::int32_t askYesNoNever(const os::String& text, const os::String& yesText, const os::String& noText,
                           const os::String& neverText, std::int32_t timeoutMs) {
    const os::String name(u"yesNoNeverMsgBox");
    // Nobody who answers unseen is offered "never": that choice is stored.
    const std::int32_t unseen = askUnseen(name, text, yesText, noText);
    // The hook's 1 for Yes becomes 0 here and its 0 for No becomes 1, as this function numbers its
    // answers by button order.
    if (unseen >= 0) return unseen == 1 ? 0 : 1;
    ButtonsMsgBox box(text, constantCaption(), name,
                      buttonOf(yesText.isEmpty() ? os::tr(u"Yes") : yesText, img::kPmOk, img::kPmOkP),
                      buttonOf(noText.isEmpty() ? os::tr(u"No") : noText, img::kPmCloseMenu,
                               img::kPmCloseMenuP),
                      buttonOf(neverText.isEmpty() ? os::tr(u"Do not ask") : neverText, img::kPmNotAsk,
                               img::kPmNotAskP),
                      timeoutMs, 0, 0);
    // The time-out has to be tested before the switch: a box closed by it holds answer 0, which
    // the switch would turn into 2, "never".
    if (!run(box, true) || box.timedOut()) return 1;
    // The box counts down from the first button and the result counts up: 2 becomes 0, 1 stays 1
    // and 0 becomes 2. Back also leaves 0 in the box and so comes out as 2.
    switch (box.answer) {
    case 2:
        return 0;
    case 0:
        return 2;
    default:
        return 1;
    }
}

std::int32_t askAvoid(const os::String& text, bool unavailable) {
    // The last argument is a bit mask over the buttons: 3 has bits 0 and 1 set, which disables
    // "Avoid always" and "Avoid now" and leaves "Cancel". The dimmed icons follow the same flag,
    // so the two must change together.
    ButtonsMsgBox box(
        text, constantCaption(), os::String(u"AvoidMsgBox"),
        buttonOf(os::tr(u"Avoid always"), unavailable ? img::kPmConfirmDoubleD : img::kPmConfirmDouble,
                 img::kPmConfirmDoubleP),
        buttonOf(os::tr(u"Avoid now"), unavailable ? img::kPmConfirmD : img::kPmConfirm, img::kPmConfirmP),
        buttonOf(os::tr(u"Cancel"), img::kPmCloseMenu, img::kPmCloseMenuP), 0, 0, unavailable ? 3 : 0);
    if (!run(box, false)) return 0;
    return box.answer;
}

std::int32_t askQuit() {
    return askQuestion(u"QuitPromptMsgBox", os::tr(u"Are you sure you want to exit?"), 0, true);
}

bool askQuitSimple() {
    return askQuestion(u"quitPromptMsgBox", os::tr(u"Are you sure you want to exit?"), 0, false) == 1;
}

bool showFriendsError(const os::String& text, bool offerRegistration) {
    if (!offerRegistration) {
        showWarningBox(u"%ls", text);
        return false;
    }
    ButtonsMsgBox box(text, constantCaption(), os::String(u"friendsErrorMsgBox"),
                      buttonOf(os::tr(u"Register"), img::kPmFriendsRegistration,
                               img::kPmFriendsRegistrationP),
                      buttonOf(os::tr(u"OK"), img::kPmOk, img::kPmOkP), 0, 0, 0);
    // With two buttons the answers are 2 and 1, not 1 and 0: "Register" gives 2, "OK" gives 1 and
    // back gives 0.
    return run(box, true) && box.answer == 2;
}

bool askAction(const os::String& text, const os::String& actionText, const os::String& cancelText,
               std::int32_t timeoutMs, std::uint8_t* timedOut) {
    // "Cancel" is filled in here because askUnseen would replace an empty text with "No". The box
    // below gets the caller's text unchanged and supplies its own default.
    const std::int32_t unseen = askUnseen(os::String(u"promptActionMsgBox"), text, actionText,
                                          cancelText.isEmpty() ? os::tr(u"Cancel") : cancelText);
    if (unseen >= 0) {
        // Written on this path too, so a caller never reads an old value from its variable when
        // the hook has answered.
        if (timedOut) *timedOut = 0;
        return unseen == 1;
    }
    PromptActionMsgBox box(text, constantCaption(), actionText, cancelText, timeoutMs);
    const bool ran = run(box, true);
    if (timedOut) *timedOut = box.timedOut() ? 1 : 0;
    return ran && box.answer == 1;
}

std::int32_t askNoMaps(bool loadingImpossible) {
    const os::String text = os::String::format(
        u"%ls %ls",
        os::tr(u"Maps which are available to you according to the license have not been downloaded to the "
               u"\"OrvalisContent\" folder. To start using the program press \"Load maps\"."),
        os::tr(
            u"If there are maps previously downloaded to the storage of your device, select \"Open existing "
            u"maps\"."));
    // Mask 1 disables the first button alone, matching its dimmed icon; opening existing maps and
    // quitting stay possible.
    ButtonsMsgBox box(text, constantCaption(), os::String(u"noMapsMsgBox"),
                      buttonOf(os::tr(u"Load maps"), loadingImpossible ? img::kPmOkD : img::kPmOk,
                               img::kPmOkP),
                      buttonOf(os::tr(u"Open existing maps"), img::kPmCreateAtlas, img::kPmCreateAtlasP),
                      buttonOf(os::tr(u"Quit"), img::kPmCloseMenu, img::kPmCloseMenuP), 0, 0,
                      loadingImpossible ? 1 : 0);
    if (!run(box, true)) return 2;
    switch (box.answer) {
    case 2:
        return 0;
    case 1:
        return 1;
    default:
        return 2;
    }
}

std::int32_t captureKey() {
    KeyCaptureMsgBox box(os::tr(u"Choose a key"), os::tr(u"Press the set key"),
                         os::String(u"showKeyEnterDialog"), MsgBox::kInformation, 0);
    // The box answers 1 just when a key was taken, so Cancel and Enter both end here as -1.
    if (!run(box, true) || box.answer != 1) return -1;
    return box.capturedKey();
}

}  // namespace ui
