/*
 * Searches for GPS sources on a background thread while a modal dialog shows the progress, then
 * stores the outcome in the settings. create() starts the search; the thread writes straight into
 * the dialog's foundConfig_ and results_ and finally posts a code to the application thread. There
 * onSearchFinished waits for the thread to end, shows the outcome and updates the buttons. The
 * dialog must not read those two members before thread_ is reset. Accepting or rejecting stores
 * what is due and sets answer, result and closed. A shared Link tells a late message that the
 * dialog is gone.
 */
#include "screens/gps/GpsAutodetectDialog.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "base/log/Log.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Functor.h"
#include "base/text/Translate.h"
#include "base/threads/Progress.h"
#include "base/threads/Thread.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "graphics/skin/SkinServices.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ProgressBar.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace {

constexpr graphics::Color kOpaqueBlack = 0xFF000000u;
constexpr std::int32_t kRequestAutodetect = 3;

graphics::Color skinColour(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->colour(index) : kOpaqueBlack;
}

// Never returns 0, so a margin built from it cannot vanish: a scale of 2 turns 10 into 20, while
// no skin or a scale of 0 leaves it at 10.
std::int32_t marginUnit() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin && skin->scaleValue() != 0 ? skin->scaleValue() : 1;
}

// Starts from a default TextColors, so the label's other colours go back to their defaults with
// each call.
void setColour(ui::TextLabel* label, graphics::Color colour) {
    ui::TextColors colours;
    colours.text = colour;
    label->setColors(colours);
}

}  // namespace

// Shared by the dialog and the result message, so it outlives whichever goes first. It has no
// lock: the pointer may be touched on the application thread only.
struct GpsAutodetectDlg::Link {
    GpsAutodetectDlg* dialog = nullptr;
};

// The search of all sources.  Everything it writes belongs to the dialog,
// which reads it only after the thread has ended.
class GpsAutodetectDlg::SearchThread final : public os::Thread {
public:
    // Keeps references and a raw progress pointer into the dialog. The dialog therefore has to end
    // this thread before it destroys progress_ or itself.
    SearchThread(GpsAutodetectDlg& dialog, std::shared_ptr<Link> link)
        : hub_(dialog.hub_),
          progress_(dialog.progress_.get()),
          found_(dialog.foundConfig_),
          results_(dialog.results_),
          automatic_(dialog.automatic_),
          application_(dialog.application_),
          link_(std::move(link)) {}
    // Stopping belongs in this destructor: once its body is done, the members that run() still
    // uses are destroyed.
    ~SearchThread() override { stop(); }

protected:
    void run() override {
        const bool found = hub_.searchAll(progress_, found_, &results_, automatic_);
        const bool cancelled = progress_ != nullptr && progress_->isCancelled();
        // Found and cancelled are separate bits, so one code can carry both. The message is posted
        // as the last step, after the search has finished writing its results.
        const std::int32_t code = (found ? kFound : 0) | (cancelled ? kCancelled : 0);
        if (application_ != nullptr) application_->postToHandler(new Result(link_, code));
    }

private:
    // Posted once to the application thread, which deletes it after the call.
    class Result final : public os::Functor {
    public:
        Result(std::shared_ptr<Link> link, std::int32_t code) : link_(std::move(link)), code_(code) {}
        void invoke(std::int32_t, std::intptr_t) override {
            // The pointer is null once the dialog has been destroyed. A dialog that is closed but
            // still exists is caught by the closed test in onSearchFinished.
            if (link_->dialog != nullptr) link_->dialog->onSearchFinished(code_);
        }

    private:
        std::shared_ptr<Link> link_;
        std::int32_t code_;
    };

    gps::GpsSourceHub& hub_;
    os::ProgressBase* progress_;
    gps::GpsSourceConfig& found_;
    gps::GpsSourceConfigList& results_;
    bool automatic_;
    app::ApplicationBase* application_;
    std::shared_ptr<Link> link_;
};

// Only builds the widgets; the search waits for create(). The automatic dialog gets a Cancel
// button on the left, the interactive one a Back button.
GpsAutodetectDlg::GpsAutodetectDlg(gps::GpsSourceHub& hub, bool automatic, app::ApplicationBase* application)
    : StdDlg({u"GPS settings autodetect", nullptr}, true, true, false, false),
      hub_(hub),
      application_(application != nullptr ? application : app::ApplicationBase::instance()),
      automatic_(automatic),
      link_(std::make_shared<Link>()) {
    link_->dialog = this;
    setButtonBar(false, false);
    leftButton_ = addLeftButton(automatic ? kCancelKind : kBackKind, os::String());
    rightButton_ = addRightButton(kOkKind, os::String());

    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* column = new ui::VBox(nullptr, 0, ui::Widget::kFillBoth);
    resultLine_ =
        new ui::TextLabel(nullptr, os::String(), 40, ui::Widget::kFillWidth, kResultFont, kOpaqueBlack, true);
    middleLine_ = new ui::TextLabel(nullptr, os::String(), 36, ui::Widget::kFillWidth, kTextFont,
                                    skinColour(kTextColour), true);
    detailLine_ = new ui::TextLabel(nullptr, os::String(), 48, ui::Widget::kFillWidth, kTextFont,
                                    skinColour(kTextColour), false);
    // Keeps the text clear of the button bar.
    auto* spacer = new ui::Widget(nullptr, ui::Widget::kFillWidth);
    spacer->setSize(ui::Size{0, rightButton_ != nullptr ? rightButton_->height() : 0});
    column->addWidget(nullptr, 0);
    column->addWidget(resultLine_, 0);
    column->addWidget(middleLine_, 0);
    progressBar_ = new ui::ProgressBar(nullptr);
    progressBar_->setHidden(true);
    column->addWidget(progressBar_, 0);
    column->addWidget(nullptr, 0);
    column->addWidget(detailLine_, 0);
    column->addWidget(nullptr, 0);
    column->addWidget(spacer, 0);
    const std::int32_t margin = 10 * marginUnit();
    auto* padding = new ui::PaddingBox(content, margin, margin, margin, column);
    padding->setFlags(ui::Widget::kFillBoth);
    content->layout();
    updateButtons();
}

GpsAutodetectDlg::~GpsAutodetectDlg() {
    // Cleared before the wait in stopSearch, so a result posted during that wait finds no dialog
    // when it is delivered.
    link_->dialog = nullptr;
    stopSearch();
}

void GpsAutodetectDlg::create() {
    StdDlg::create();
    startSearch();
}

void GpsAutodetectDlg::startSearch() {
    // started_ is not cleared when the search ends, so a dialog searches once at most, even if
    // create() runs again.
    if (thread_ != nullptr || started_) return;
    started_ = true;
    found_ = false;
    cancelled_ = false;
    results_.resize(0);
    // Has to exist before the thread object is made, because the SearchThread constructor copies
    // the raw pointer.
    progress_ = std::make_unique<os::Progress>(os::tr(u"GPS"), os::tr(u"GPS API search.."), 0, 100);
    thread_ = std::make_unique<SearchThread>(*this, link_);
    // The search may take minutes: the log says what the program is doing.
    os::Log::printf(u"gps: searching for GPS sources (%ls)", automatic_ ? u"automatic" : u"interactive");
    if (!thread_->start()) {
        thread_.reset();
        progress_.reset();
    }
}

void GpsAutodetectDlg::stopSearch() {
    // With no thread there is nothing to stop, which lets the destructor call this again after
    // onReject already has.
    if (thread_ == nullptr) return;
    // Cancelling comes first because resetting the thread blocks until run() returns; without it,
    // closing the dialog would wait for the whole search.
    if (progress_ != nullptr) progress_->cancel();
    // Destroying the thread waits for its run to end; its result message
    // may still be on its way and is ignored by then.
    thread_.reset();
    os::Log::printf(u"gps: the search for GPS sources was left while it ran");
}

void GpsAutodetectDlg::onSearchFinished(std::int32_t code) {
    // Left already: what the search had found was dealt with then.
    if (closed) return;
    // Waits for the thread to end before showResult reads foundConfig_. It also turns a later
    // stopSearch into a no-op, so a finished search is not logged as left while it ran.
    thread_.reset();
    found_ = (code & kFound) != 0;
    cancelled_ = (code & kCancelled) != 0;
    showResult();
    os::Log::printf(u"gps: the search for GPS sources ended: %ls %ls", resultLine_->text(),
                    detailLine_->text());
    progress_.reset();
    updateButtons();
    contentWidget()->relayoutUp();
    // In automatic mode a success has already been reported and accepted inside showResult, which
    // set closed. Without that test the unattended callback would be told twice.
    if (unattended_ && !closed) answerForNobody();
}

// Closes the dialog when nobody is there to press a button. The callback gets both lines joined by
// a space, such as "GPS was not found! Please try again." when the texts are untranslated, and it
// is called before the dialog is marked closed.
void GpsAutodetectDlg::answerForNobody() {
    os::String outcome = resultLine_->text();
    if (!detailLine_->text().isEmpty()) outcome = outcome + os::String(u" ") + detailLine_->text();
    unattended_(outcome);
    if (found_)
        onAccept();
    else
        onReject();
}

// Cancellation is tested first, so it decides the text even if a source had been found. After that
// the hub's source named in foundConfig_ counts: an unknown name and a simulated source both read
// as not found. Only automatic mode goes on to accept by itself.
void GpsAutodetectDlg::showResult() {
    if (cancelled_) {
        resultLine_->setText(os::tr(u"GPS was not found!"));
        setColour(resultLine_, skinColour(kErrorsColour));
        detailLine_->setText(os::tr(u"Cancelled by user."));
        return;
    }
    gps::FixSource* source = hub_.findSource(foundConfig_.sourceName);
    if (source == nullptr || source->isSimulation()) {
        resultLine_->setText(os::tr(u"GPS was not found!"));
        setColour(resultLine_, skinColour(kErrorsColour));
        detailLine_->setText(os::tr(u"Please try again."));
        return;
    }
    resultLine_->setText(os::tr(u"Your GPS settings were successfully detected!"));
    setColour(resultLine_, skinColour(kSuccessesColour));
    detailLine_->setText(source->describe(foundConfig_, true));
    if (automatic_) {
        if (unattended_) unattended_(resultLine_->text() + os::String(u" ") + detailLine_->text());
        onAccept();
    }
}

void GpsAutodetectDlg::updateButtons() {
    if (rightButton_ != nullptr) rightButton_->setDisabled(!found_);
    // Focus moves to the right button only when it is enabled; until then the left button has it,
    // so the user can always leave from the keys.
    ui::Widget* focus = found_ ? static_cast<ui::Widget*>(rightButton_) : leftButton_;
    if (focus != nullptr) setFocus(focus);
}

void GpsAutodetectDlg::applyResults(bool setSource) {
    settings::Settings& options = settings::Settings::instance();
    options.registry().beginUpdate();
    os::SettingsUpdateGuard batch(options.registry());
    options.GpsDetectedSources.set(gps::joinDescriptions(hub_, results_, os::String(u";"), false));
    // The list of detected sources is written in any case, but a kind of 0 means there is no
    // source to select, and the GpsSource chosen earlier stays.
    if (setSource && foundConfig_.kind != 0)
        options.GpsSource.set(static_cast<std::uint32_t>(foundConfig_.kind));
    // Only a serial port source has its configuration copied into the settings; this does not
    // depend on setSource.
    if (foundConfig_.kind == gps::kSourceComPorts)
        gps::applyConfigToSettings(foundConfig_, gps::ProtocolMatch::ByKey);
}

void GpsAutodetectDlg::onAccept() {
    applyResults(true);
    answer = kAccepted;
    result = -1;
    closed = true;
}

void GpsAutodetectDlg::onReject() {
    // Has to come first: applyResults reads results_ and foundConfig_, which the thread may still
    // be writing.
    stopSearch();
    // cancelled_ is set only by onSearchFinished, so leaving in mid-search gets past the first
    // test. Whatever was found by then is stored if no detected sources were on record; an
    // existing list is not replaced by a partial one.
    if (!cancelled_ && settings::Settings::instance().GpsDetectedSources.get().isEmpty()) applyResults(true);
    answer = kRejected;
    result = 0;
    closed = true;
}

void GpsAutodetectDlg::accept() {
    // Before a source is found this does nothing and the dialog stays open.
    if (found_) onAccept();
}

void GpsAutodetectDlg::reject() { onReject(); }

void GpsAutodetectDlg::back() { onReject(); }

void GpsAutodetectDlg::beginStatus(const os::String& text, const os::String&, const os::StatusFlagsRef&) {
    progressBar_->text = text;
    progressBar_->value = progressBar_->minimum;
    progressBar_->setHidden(false);
    contentWidget()->relayoutUp();
    ui::DialogServices::requestUpdate();
}

void GpsAutodetectDlg::setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) {
    // Clamped to the bar's range: if that is 0 to 100, a value of 130 shows as 100 and -5 as 0.
    progressBar_->value = std::max(std::min(value, progressBar_->maximum), progressBar_->minimum);
    progressBar_->markDirty();
    ui::DialogServices::requestUpdate();
    // A value that comes after the dialog closed tells its sender so.
    if (closed && flags) flags->markClosed();
}

void GpsAutodetectDlg::setStatusText(const os::String& text) {
    progressBar_->text = text;
    progressBar_->markDirty();
    ui::DialogServices::requestUpdate();
}

void GpsAutodetectDlg::endStatus() {
    progressBar_->setHidden(true);
    contentWidget()->relayoutUp();
    ui::DialogServices::requestUpdate();
}

// The colours were read from the skin when the labels were built, so they are read again here.
// resultLine_ is left out because its colour tells success from failure.
void GpsAutodetectDlg::resume() {
    setColour(middleLine_, skinColour(kTextColour));
    setColour(detailLine_, skinColour(kTextColour));
    StdDlg::resume();
}

void GpsAutodetectDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    // Clicks on the two buttons are dealt with here and do not reach the base class. A click on
    // the right one is swallowed while nothing has been found; everything else is passed on.
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == leftButton_) {
            onReject();
            return;
        }
        if (widget == rightButton_) {
            if (found_) onAccept();
            return;
        }
    }
    StdDlg::onWidgetCommand(widget, command);
}

void runGpsAutodetectInteractive(gps::GpsSourceHub& hub, app::GpsControllerSeam* controller,
                                 app::ApplicationBase* application) {
    if (application == nullptr) application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    // Comes after the early return, so a hold is followed by the matching release below with the
    // same request number.
    if (controller != nullptr) controller->switchOnOrHold(kRequestAutodetect);
    {
        // The inner scope destroys the dialog, and with it the search thread, before the
        // controller is allowed to resume.
        GpsAutodetectDlg dialog(hub, false, application);
        application->runModal(&dialog);
    }
    if (controller != nullptr) controller->switchOffOrResume(kRequestAutodetect);
}

void runGpsAutodetectAuto(gps::GpsSourceHub& hub, app::ApplicationBase* application,
                          GpsAutodetectDlg::Tell unattended) {
    if (application == nullptr) application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    GpsAutodetectDlg dialog(hub, true, application);
    // Has to be set before the modal run, during which the result arrives. With an empty callback
    // a failed search leaves the dialog open for the user to answer.
    if (unattended) dialog.answerUnattended(std::move(unattended));
    application->runModal(&dialog);
}

}  // namespace screens
