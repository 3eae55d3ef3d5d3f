// The dialog that finds out which position sources the device has: it runs
// the hub's search of all sources on a thread of its own, tells the outcome
// in words and, when accepted, stores the detected sources and the chosen
// one in the settings.  Interactively it is opened from the GPS settings
// (the GPS held meanwhile); automatically when no source is configured yet,
// and then it accepts itself as soon as a receiver was found.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "gps/source/GpsSourceConfig.h"
#include "ui/dialogs/StdDlg.h"

namespace app {
class ApplicationBase;
class GpsControllerSeam;
}  // namespace app
namespace os {
class Progress;
}
namespace ui {
class ImageButton;
class ProgressBar;
class TextLabel;
}  // namespace ui

namespace gps {
class GpsSourceHub;
}  // namespace gps

namespace screens {

class GpsAutodetectDlg : public ui::StdDlg {
public:
    // Result code of the search: bit 0 found, bit 1 cancelled.
    static constexpr std::int32_t kFound = 1;
    static constexpr std::int32_t kCancelled = 2;
    // Button kinds.
    static constexpr std::int32_t kBackKind = 1;
    static constexpr std::int32_t kCancelKind = 2;
    static constexpr std::int32_t kOkKind = 2;
    // Skin fonts and colours.
    static constexpr std::int32_t kResultFont = 6;
    static constexpr std::int32_t kTextFont = 4;
    static constexpr std::int32_t kTextColour = 2;       // "TextColor"
    static constexpr std::int32_t kErrorsColour = 5;     // "ErrorsColor"
    static constexpr std::int32_t kSuccessesColour = 6;  // "SuccessesColor"

    // The search posts its result through application; null means the
    // running one.
    GpsAutodetectDlg(gps::GpsSourceHub& hub, bool automatic, app::ApplicationBase* application = nullptr);
    ~GpsAutodetectDlg() override;

    // What a run nobody watches is told of the outcome, one line.
    using Tell = std::function<void(const os::String&)>;

    // Starts the search (once per dialog).
    void create() override;
    // Shown on top again: the text lines take the skin's text colour.
    void resume() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // The keys that end a dialog: Back and Escape leave as the left button
    // does, also while the search runs; the accept keys count only once a
    // receiver was found, as Ok does.
    void accept() override;
    void reject() override;
    void back() override;

    // The search's status entry is shown in the dialog's own body, above its
    // lines, instead of a panel over the whole dialog: the left button stays
    // within reach, so the search can be left at any time.
    void beginStatus(const os::String& text, const os::String& title,
                     const os::StatusFlagsRef& flags) override;
    void setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) override;
    void setStatusText(const os::String& text) override;
    void endStatus() override;

    // Without a screen nobody reads the outcome or presses a button: tell is
    // given the outcome and the dialog answers as its focused button would
    // (Ok once a receiver was found, else the left button).
    void answerUnattended(Tell tell) { unattended_ = std::move(tell); }

    // The right button, or by itself after a successful automatic search.
    void onAccept();
    // The left button.  A search still running is cancelled and waited for
    // first, so that what it found is stored only once it stopped writing.
    void onReject();
    // On the application thread, when the search thread has ended.
    void onSearchFinished(std::int32_t code);
    // One batch of setting changes: the detected list, with setSource the
    // chosen kind, and a serial receiver's port preferences.
    void applyResults(bool setSource);

    bool isSearching() const { return thread_ != nullptr; }
    bool found() const { return found_; }
    bool cancelled() const { return cancelled_; }
    bool automatic() const { return automatic_; }
    // The search's progress while it runs (its cancel flag is the user's
    // Cancel in the status entry); null otherwise.
    os::Progress* progress() const { return progress_.get(); }
    ui::TextLabel* resultLine() const { return resultLine_; }
    ui::TextLabel* middleLine() const { return middleLine_; }
    ui::TextLabel* detailLine() const { return detailLine_; }
    // Shown while a status entry is.
    ui::ProgressBar* progressBar() const { return progressBar_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }
    const gps::GpsSourceConfig& foundConfig() const { return foundConfig_; }
    const gps::GpsSourceConfigList& results() const { return results_; }

private:
    class SearchThread;
    struct Link;

    void startSearch();
    // Cancels a running search and waits until its thread has ended.
    void stopSearch();
    void showResult();
    void updateButtons();
    // The outcome told, then the focused button's answer.
    void answerForNobody();

    gps::GpsSourceHub& hub_;
    app::ApplicationBase* application_;
    bool automatic_;
    bool found_ = false;
    bool cancelled_ = false;
    bool started_ = false;
    gps::GpsSourceConfig foundConfig_;
    gps::GpsSourceConfigList results_;
    std::unique_ptr<os::Progress> progress_;
    std::unique_ptr<SearchThread> thread_;
    // What the posted result reaches the dialog through; cleared when the
    // dialog goes, so that a late result finds nobody.
    std::shared_ptr<Link> link_;
    ui::TextLabel* resultLine_ = nullptr;
    ui::TextLabel* middleLine_ = nullptr;
    ui::TextLabel* detailLine_ = nullptr;
    ui::ProgressBar* progressBar_ = nullptr;
    Tell unattended_;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
};

// From the GPS settings: holds the GPS (the controller's hold of the
// search), runs the dialog interactively and ends the hold.
void runGpsAutodetectInteractive(gps::GpsSourceHub& hub, app::GpsControllerSeam* controller,
                                 app::ApplicationBase* application = nullptr);
// When no source is configured yet; the callers see to the connection.
// With unattended, nobody watches the run (GpsAutodetectDlg::answerUnattended).
void runGpsAutodetectAuto(gps::GpsSourceHub& hub, app::ApplicationBase* application = nullptr,
                          GpsAutodetectDlg::Tell unattended = {});

}  // namespace screens
