// The atlas creation dialog: it takes the folders it is given one after the
// other (or lets the user choose one), checks the maps in each, asks what to
// do with maps that conflict, builds the folder's index on the indexing
// thread and, once one is built, records the atlas, opens it and closes.
// Folders that fail are skipped while others follow; the last failure stays
// in the dialog's own labels.  AtlasReindexDlg is its form for one folder the
// program must rebuild before it can open it: it ends after the first result.
// AtlasManager::reopen rebuilds the chosen maps folder's index when it is out
// of date.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "map/atlas/IndexingThread.h"
#include "ui/dialogs/StdDlg.h"

namespace map {
class AtlasContent;
}

namespace ui {
class ImageButton;
class TextLabel;
}  // namespace ui

namespace screens {

// A dialog that runs one indexing job at a time on its thread.  A 10 ms
// timer drives it: in state kReady it starts the next job, in state
// kCompleted it goes on to the next step once a result has arrived.
class ProgressDlg : public ui::StdDlg, public map::IndexingCompletion {
public:
    enum State : std::uint8_t { kReady = 0, kIndexing = 1, kCompleted = 2 };
    static constexpr std::uint32_t kTimerPeriod = 10;

    explicit ProgressDlg(const os::TrText& caption);
    // The timer goes first; the thread then cancels a running job, closes its
    // status entry and waits for it.
    ~ProgressDlg() override;

    void create() override;
    void invoke(std::int32_t timerId, std::intptr_t flag) override;

    // Begins the work of state kReady.
    virtual void start() = 0;
    // Goes on after a result (state kCompleted).
    virtual void next() = 0;

    State state() const { return state_; }
    std::int32_t timer() const { return timer_; }
    map::IndexingThread& thread() { return thread_; }
    map::IndexingServices& services() { return services_; }

protected:
    void startTimer();

    State state_ = kReady;
    // The map files of the folder being indexed.
    std::vector<os::String> mapFiles_;

private:
    map::IndexingServices services_;
    map::IndexingThread thread_;
    std::int32_t timer_ = -1;
};

class AtlasCreationDlg : public ProgressDlg {
public:
    // The skin fonts and colours of the labels.
    static constexpr std::int32_t kTitleFont = 6;
    static constexpr std::int32_t kTextFont = 4;
    static constexpr std::int32_t kTextColour = 2;   // "TextColor"
    static constexpr std::int32_t kErrorColour = 5;  // "ErrorsColor"
    // The result of the Ok button.
    static constexpr std::int32_t kOkResult = -2;

    // folders: not owned, it must outlive the dialog.  reindex: the program
    // wants to open these folders and found their index out of date.
    AtlasCreationDlg(const std::vector<os::String>& folders, bool reindex);
    ~AtlasCreationDlg() override;

    // Runs the dialog modally.  path receives the built atlas's folder;
    // resultNotZero, when given, whether the dialog closed with a result
    // code other than 0.  Whether an atlas was built.
    static bool run(const std::vector<os::String>& folders, bool reindex, os::String& path,
                    bool* resultNotZero = nullptr);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void accept() override;
    // The back key: an atlas built here is taken out of the list again, and
    // the user chooses another folder.
    void back() override;
    void resume() override;
    void start() override;
    void next() override;
    void indexingDone(std::int32_t code, const os::String& message, bool cancelled, const os::String& path,
                      std::int32_t result) override;

    // Lets the user choose the folder; cancelling closes the dialog.
    void choose();
    // Examines the folder and starts its indexing (or completes at once).
    void check(const os::String& folder);
    void updateButtons();

    bool built() const { return built_; }
    bool stopped() const { return stop_; }
    const os::String& current() const { return current_; }
    std::uint32_t position() const { return position_; }
    const os::String& builtPath() const { return builtPath_; }
    const os::String& builtName() const { return builtName_; }
    ui::ImageButton* okButton() const { return okButton_; }
    ui::ImageButton* backButton() const { return backButton_; }
    ui::TextLabel* titleLabel() const { return titleLabel_; }
    ui::TextLabel* infoLabel() const { return infoLabel_; }
    ui::TextLabel* detailLabel() const { return detailLabel_; }

protected:
    void closeAs(std::int32_t answerValue, std::int32_t resultCode);

private:
    void clearLabels();
    // The conflict report, then the indexing thread, over the folder's maps.
    void resolveConflictsAndStart(std::unique_ptr<map::AtlasContent> content, const os::String& folder);

    ui::ImageButton* okButton_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    ui::TextLabel* titleLabel_ = nullptr;
    ui::TextLabel* infoLabel_ = nullptr;
    ui::TextLabel* detailLabel_ = nullptr;
    bool built_ = false;
    bool stop_ = false;
    bool reindex_;
    const std::vector<os::String>& folders_;
    std::uint32_t position_ = 0;
    os::String current_;
    os::String builtPath_;
    os::String builtName_;
};

class AtlasReindexDlg : public AtlasCreationDlg {
public:
    explicit AtlasReindexDlg(const std::vector<os::String>& folders) : AtlasCreationDlg(folders, true) {}

    // Rebuilds the index of the one folder; whether an atlas was built.
    static bool run(const os::String& folder);

    void accept() override;
    void indexingDone(std::int32_t code, const os::String& message, bool cancelled, const os::String& path,
                      std::int32_t result) override;
};

class AtlasManager {
public:
    // The application command whose handler calls reopen(true).
    static constexpr std::int32_t kReopenCommand = 14;

    // Without ask only posts kReopenCommand.  With it: rebuilds the index of
    // the chosen maps folder (the default one while no atlas is open) when
    // it is out of date.
    static void reopen(bool ask);
};

}  // namespace screens
