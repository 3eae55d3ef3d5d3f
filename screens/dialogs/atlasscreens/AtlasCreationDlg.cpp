/*
 * Builds map atlases from folders in a modal dialog that a timer drives through a small state
 * machine. A tick in kReady calls start(), which passes a folder to check() or lets the user pick
 * one; check() either reports at once or hands the maps to the indexing thread. Both ways end in
 * indexingDone(), which sets kCompleted and starts the timer again, so that a later tick lets
 * next() move on. built_, stop_ and position_ carry the outcome between these calls. The reindex
 * form closes after its first result, and AtlasManager::reopen runs it for a maps folder whose
 * index is out of date.
 */
#include "screens/dialogs/atlasscreens/AtlasCreationDlg.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "app/content/ContentFolders.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/text/Translator.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasIndexFreshness.h"
#include "map/atlas/AtlasList.h"
#include "map/atlas/IndexingMessages.h"
#include "map/atlas/MapConflicts.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"
#include "screens/dialogs/atlasscreens/AtlasScreenServices.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace {

constexpr graphics::Color kNoSkinColour = 0xFF000000u;
// The kinds of the title buttons.
constexpr std::int32_t kCreationBackKind = 1;
constexpr std::int32_t kCreationOkKind = 2;
constexpr std::int32_t kCreationSpacerHeight = 32;

graphics::Color labelColour(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->colour(index) : kNoSkinColour;
}

// Falls back to 1 without a skin or with a scale of 0, so the dialog's margin cannot shrink to
// nothing: a scale of 2 gives 10 * 2 = 20, no skin gives 10.
std::int32_t dialogMarginUnit() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin && skin->scaleValue() != 0 ? skin->scaleValue() : 1;
}

void setLabelColour(ui::TextLabel* label, graphics::Color colour) {
    ui::TextColors colours;
    colours.text = colour;
    label->setColors(colours);
}

// The conflict report needs a language id even when no translation is loaded or the loaded one has
// id 0; 1033 stands in for both cases.
std::uint16_t reportLanguage() {
    const os::Translator& translator = os::Translator::instance();
    return translator.isLoaded() && translator.languageId() != 0 ? translator.languageId() : 1033;
}

// The files of the atlases the conflict report names for deletion: those of
// the conflicted atlases that the resolver left out.
std::vector<os::String> conflictedFiles(const map::AtlasContent& content) {
    std::vector<os::String> files;
    const std::vector<std::uint32_t>& dropped = content.droppedParts();
    for (const auto& [winner, loser] : content.conflicts()) {
        // A conflict whose loser is not among the dropped parts adds no files, so such a conflict
        // is reported but nothing is offered for deletion.
        if (std::find(dropped.begin(), dropped.end(), loser) == dropped.end()) continue;
        for (const map::AtlasMapEntry& entry : content.parts()[loser].entries) {
            // Two conflicts can name the same loser, and parts can share a file; the search keeps
            // each file in the list once.
            if (std::find_if(files.begin(), files.end(),
                             [&](const os::String& f) { return f.equals(entry.file()); }) == files.end())
                files.push_back(entry.file());
        }
    }
    return files;
}

os::String listedFiles(const std::vector<os::String>& files) {
    os::String out;
    for (const os::String& file : files) {
        // The line break goes before every file but the first, so two files give "a\nb" with no
        // break at the end, and an empty list gives an empty string.
        if (!out.isEmpty()) out = out + os::String(u"\n");
        out = out + file;
    }
    return out;
}

// A long path breaks only after a backslash, which stays at the line's end.
graphics::TextBlock* pathLayout() {
    auto* layout = new graphics::TextBlock();
    layout->separator = u'\\';
    layout->separatorOnly = 1;
    layout->separatorBeginsLine = 0;
    return layout;
}

}  // namespace

// --- ProgressDlg -------------------------------------------------------------------------

ProgressDlg::ProgressDlg(const os::TrText& caption)
    : ui::StdDlg(caption, true, true, false, false),
      services_(AtlasScreenServices::current().indexingServices()),
      thread_(services_) {}

// This body runs before the members are destroyed, so no tick can reach a dialog that is half
// gone. thread_ is declared after services_ and therefore goes before the services it was built
// with.
ProgressDlg::~ProgressDlg() { ui::Toolkit::killTimer(timer_); }

void ProgressDlg::create() {
    ui::StdDlg::create();
    // The first tick is what calls start(). Starting the timer here and not in the constructor
    // means that a dialog that is only constructed begins no job, and that start() is no longer
    // pure virtual when it is called.
    startTimer();
}

void ProgressDlg::startTimer() {
    // Does nothing while timer_ still holds an id. Otherwise a second call would overwrite the id
    // of a running timer, and the destructor could no longer kill it.
    if (timer_ == -1) timer_ = ui::Toolkit::startTimer(kTimerPeriod, this);
}

void ProgressDlg::invoke(std::int32_t timerId, std::intptr_t flag) {
    // Ticks of other timers belong to the base dialog. The test for -1 keeps a call with id -1
    // from matching while no timer runs.
    if (timerId != timer_ || timer_ == -1) {
        ui::StdDlg::invoke(timerId, flag);
        return;
    }
    // Each tick is used once: the timer stops before the work, which may open a picker or a
    // message box, and indexingDone() starts it again. In state kIndexing neither branch applies
    // and the dialog simply waits for the result.
    ui::Toolkit::killTimer(timer_);
    if (state_ == kReady) {
        start();
    } else if (state_ == kCompleted) {
        // The state goes back first: next may start another job.
        state_ = kReady;
        next();
    }
}

// --- AtlasCreationDlg ------------------------------------------------------------------

AtlasCreationDlg::AtlasCreationDlg(const std::vector<os::String>& folders, bool reindex)
    : ProgressDlg({u"Atlas creation", nullptr}), reindex_(reindex), folders_(folders) {
    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* column = new ui::VBox(nullptr, 0, ui::Widget::kFillBoth);
    const graphics::Color text = labelColour(kTextColour);
    titleLabel_ =
        new ui::TextLabel(nullptr, os::String(), 0, ui::Widget::kFillWidth, kTitleFont, text, false);
    infoLabel_ = new ui::TextLabel(nullptr, os::tr(u"Please wait.\n Atlas creation in progress."), 0,
                                   ui::Widget::kFillWidth, kTextFont, text, false);
    // Failure messages can contain a folder path, so this label alone gets the layout that breaks
    // at backslashes.
    detailLabel_ = new ui::TextLabel(nullptr, os::String(), 0, ui::Widget::kFillWidth, kTextFont, text, false,
                                     pathLayout());
    for (ui::TextLabel* label : {titleLabel_, infoLabel_, detailLabel_}) label->autoHeight = 1;
    auto* spacer = new ui::Widget(nullptr, ui::Widget::kFillWidth);
    spacer->setSize(ui::Size{0, kCreationSpacerHeight});
    column->addWidget(nullptr, 0);
    column->addWidget(titleLabel_, 0);
    column->addWidget(infoLabel_, 0);
    column->addWidget(nullptr, 0);
    column->addWidget(nullptr, 0);
    column->addWidget(detailLabel_, 0);
    column->addWidget(nullptr, 0);
    column->addWidget(spacer, 0);
    const std::int32_t margin = 10 * dialogMarginUnit();
    auto* padding = new ui::PaddingBox(content, margin, margin, margin, column);
    padding->setFlags(ui::Widget::kFillBoth);

    // Matches position_ 0, so the first tick checks the first folder without going through next().
    // With no folders current_ stays empty and start() opens the picker.
    if (!folders_.empty()) current_ = folders_.front();

    setButtonBar(false, false);
    backButton_ = addLeftButton(kCreationBackKind, os::String());
    okButton_ = addRightButton(kCreationOkKind, os::String());
    setFocusOrder(backButton_, 0);
    setFocusOrder(okButton_, 1);
    setFocus(backButton_);
    updateButtons();
}

AtlasCreationDlg::~AtlasCreationDlg() = default;

// path is assigned whatever happens, so the caller's old value is lost even on failure; only the
// return value tells whether an atlas was built.
bool AtlasCreationDlg::run(const std::vector<os::String>& folders, bool reindex, os::String& path,
                           bool* resultNotZero) {
    AtlasCreationDlg dlg(folders, reindex);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dlg);
    if (resultNotZero) *resultNotZero = dlg.result != 0;
    path = dlg.builtPath();
    return dlg.built();
}

void AtlasCreationDlg::updateButtons() {
    // The two buttons exclude each other: Ok is enabled only once an atlas is built, Back only
    // while none is.
    if (okButton_) okButton_->setDisabled(!built_);
    if (backButton_) backButton_->setDisabled(built_);
    if (okButton_) setFocus(okButton_);
    contentWidget()->relayoutUp();
    ui::DialogServices::requestUpdate();
}

// The answer and the result code are separate. The Ok button gives kAccepted with -2, a finished
// build kAccepted with 0 and a cancel kRejected with 0, so run() sets resultNotZero for the first
// but not for the other two.
void AtlasCreationDlg::closeAs(std::int32_t answerValue, std::int32_t resultCode) {
    answer = answerValue;
    result = resultCode;
    closed = true;
}

void AtlasCreationDlg::clearLabels() {
    for (ui::TextLabel* label : {titleLabel_, infoLabel_, detailLabel_}) label->setText(os::String());
}

void AtlasCreationDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == okButton_) {
            // Called as a virtual, so the reindex form closes with its own result code.
            accept();
            return;
        }
        // The Back button on the screen closes the dialog, unlike the back key, whose handler
        // back() opens the picker again.
        if (widget == backButton_) {
            closeAs(kRejected, 0);
            return;
        }
    }
    ProgressDlg::onWidgetCommand(widget, command);
}

void AtlasCreationDlg::accept() { closeAs(kAccepted, kOkResult); }

void AtlasCreationDlg::back() {
    if (built_) {
        built_ = false;
        // builtPath_ is not cleared when built_ is, so it still names the folder to take out of
        // the list.
        map::AtlasList::remove(builtPath_);
    }
    updateButtons();
    choose();
}

void AtlasCreationDlg::resume() {
    // The colours are fetched again from the current skin. The title is left alone and keeps the
    // error colour if a failure gave it one.
    setLabelColour(infoLabel_, labelColour(kTextColour));
    setLabelColour(detailLabel_, labelColour(kTextColour));
    ProgressDlg::resume();
}

void AtlasCreationDlg::start() {
    if (folders_.empty()) {
        choose();
        return;
    }
    // An empty current_ means that next() has gone past the last folder, so everything below runs
    // only after the whole list was tried without success.
    if (!current_.isEmpty()) {
        check(current_);
        updateButtons();
        return;
    }
    // A reindex run has nothing to offer the user once its folders are used up, so it closes in
    // every case here; the plain form stays open with its failure in the labels.
    if (reindex_) {
        const os::Path defaultFolder = app::ContentFolders::defaultMapsFolder();
        if (!defaultFolder.isEmpty()) {
            const bool listed = std::any_of(folders_.begin(), folders_.end(), [&](const os::String& folder) {
                return folder.equals(defaultFolder.text());
            });
            // Shown only if the default folder was not among those tried. With folders {\G} and
            // another default folder the user sees this box; if the default folder was tried, the
            // dialog closes without one.
            if (!listed) ui::showError(os::tr(u"Maps not found."));
        } else {
            os::Vector<os::Path> cards;
            app::ContentFolders::contentRoots(cards);
            // Without a default maps folder the cause may be that there is no content root at all,
            // and only that case gets a message.
            if (cards.isEmpty()) ui::showError(os::tr(u"Error: No storage card available for Orvalis maps!"));
        }
        closeAs(kRejected, 0);
        return;
    }
    updateButtons();
}

void AtlasCreationDlg::choose() {
    clearLabels();
    FilterRows rows;
    for (const char16_t* mask : {u"*.ym2", u"*.ym3", u"*.ym7"})
        rows.push_back(
            std::make_unique<FilterRow>(FilterRow{{nullptr, nullptr}, os::String(mask), os::String()}));
    FilterRows mapRows;
    for (const char16_t* mask : {u"*.ym3", u"*.ym7"})
        mapRows.push_back(
            std::make_unique<FilterRow>(FilterRow{{nullptr, nullptr}, os::String(mask), os::String()}));
    os::String path;
    if (!FileDlg::runCreateAtlas(rows, mapRows, path)) {
        closeAs(kRejected, 0);
        return;
    }
    // Every content "Maps" folder belongs to the one atlas of the default
    // maps folder.
    if (app::ContentFolders::isContentMapsFolder(os::Path(path)))
        path = app::ContentFolders::defaultMapsFolder().text();
    clearLabels();
    // The picked folder goes straight to check() and is not stored in current_. When the dialog
    // was given no folders, next() then only refreshes the buttons and does not open the picker
    // again.
    check(path);
    updateButtons();
}

void AtlasCreationDlg::check(const os::String& folder) {
    detailLabel_->setText(os::String());
    infoLabel_->setText(os::String());
    map::AtlasStatistics::indexMilliseconds = 0;

    const map::AtlasLocation location = map::AtlasScan::collectAtlases(folder, true);
    std::unique_ptr<map::AtlasContent> content;
    try {
        // A makeContent service, when set, replaces the direct construction. Either way of reading
        // the folder may throw, hence the try around both.
        content = services().makeContent ? services().makeContent(location, {}, {})
                                         : std::make_unique<map::AtlasContent>(location);
    } catch (const os::Exception& e) {
        // A map list naming a file that is gone, a folder that cannot be read.
        indexingDone(map::kIndexingIOError, e.messageText(), false, folder, 0);
        return;
    }
    if (content->entries().empty()) {
        // The folder is passed as the message too, since the text for this code names it. This
        // code does not stop the walk, so the next folder gets its turn.
        indexingDone(map::kIndexingNoMaps, folder, false, folder, 0);
        return;
    }
    AtlasScreenServices& application = AtlasScreenServices::current();
    // The open atlas is closed only once the folder is known to hold maps; a folder that fails the
    // checks above leaves it open.
    if (application.isAtlasOpen()) application.closeAtlas();
    resolveConflictsAndStart(std::move(content), folder);
}

void AtlasCreationDlg::resolveConflictsAndStart(std::unique_ptr<map::AtlasContent> content,
                                                const os::String& folder) {
    // Taken now because content is moved to the indexing thread below and cannot be read here
    // afterwards.
    mapFiles_ = content->mapFiles();
    std::int32_t mapCount = 0;
    // An index that is up to date completes at once with the count it reports. A count of 1 or
    // more is treated as a built atlas and opened; 0 takes the failure path without a detail text,
    // because the code is kIndexingOk.
    if (!map::AtlasIndex::needsRebuild(*content, &mapCount)) {
        indexingDone(map::kIndexingOk, os::String(), false, folder, mapCount);
        return;
    }
    os::String report;
    os::String conflicted;
    bool deleteConflicting = false;
    std::vector<os::String> deletions;
    if (map::MapConflicts::report(*content, reportLanguage(), report, conflicted)) {
        deletions = conflictedFiles(*content);
        if (deletions.empty()) {
            ui::showWarningBox(u"%ls", report);
        } else {
            const os::String question =
                os::String::format(u"%ls\n%ls %ls", report,
                                   os::tr(u"Press button \"Delete\" to delete conflicted maps:"),
                                   listedFiles(deletions));
            // Maps are the user's files: they go only on "Delete" itself,
            // never when the box is left by its back key.
            deleteConflicting =
                ui::askAction(question, os::tr(u"Delete", u"popupDlg"), os::tr(u"Ok", u"popupDlg"), 0);
        }
    }
    // On "Ok" the list must not reach the thread, so it is emptied along with the flag being
    // false.
    if (!deleteConflicting) deletions.clear();
    // Set before the start so that indexingDone(), called here on a refusal or later through the
    // callback, has the last word on the state.
    state_ = kIndexing;
    auto callback = std::make_unique<map::IndexingCallback>(*this);
    if (!thread().startIndexing(std::move(content), std::move(callback), false, deleteConflicting, true,
                                std::move(deletions))) {
        indexingDone(map::kIndexingIOError, os::tr(u"Indexing already in progress"), false, folder, 0);
    }
}

// result is the number of maps in the index: below 1 counts as a failure whatever the code says,
// and so does a cancelled job. Every outcome sets kCompleted and starts the timer, so next()
// follows even after a folder that is passed over.
void AtlasCreationDlg::indexingDone(std::int32_t code, const os::String& message, bool cancelled,
                                    const os::String& path, std::int32_t result) {
    state_ = kCompleted;
    startTimer();
    if (result < 1 || cancelled) {
        built_ = false;
        // Assigned and not combined, so a stop left by an earlier folder does not carry over to
        // one the user picks later.
        stop_ = cancelled;
        if (code == map::kIndexingNoMaps) {
            map::AtlasRecord record;
            // Only an atlas already in the list is changed: one recorded with 4 maps drops to 0,
            // while an unknown folder is not added.
            if (map::AtlasList::find(path, &record)) {
                record.maps = 0;
                map::AtlasList::saveRecord(record);
            }
        }
        if (code == map::kIndexingFileNotDeleted || code == map::kIndexingNoSpace ||
            code == map::kIndexingIOError)
            stop_ = true;
        // With two folders, position 0 gives 0 + 1 >= 2, false, so another folder follows;
        // position 1 gives 2 >= 2, true, and its failure is shown.
        const bool last = folders_.empty() || position_ + 1 >= folders_.size();
        // Returns with the labels untouched, so a folder that fails while others follow is passed
        // over in silence.
        if (!stop_ && !last) return;
        if (code != map::kIndexingOk) {
            detailLabel_->setText(map::formatIndexingMessage(code, message));
            setLabelColour(detailLabel_, labelColour(kErrorColour));
        }
        titleLabel_->setText(os::tr(u"Atlas was not built."));
        setLabelColour(titleLabel_, labelColour(kErrorColour));
        infoLabel_->setText(os::tr(u"Try to choose another directory or file."));
        contentWidget()->relayoutUp();
        ui::DialogServices::requestUpdate();
        return;
    }
    map::AtlasList::addOrUpdate(path, result);
    builtPath_ = path;
    builtName_ = map::AtlasList::nameOf(path);
    built_ = true;
    AtlasScreenServices::current().openMapsAt(path);
    // Result 0 and not kOkResult, so callers can tell a dialog that closed itself after a build
    // from one closed with the Ok button.
    closeAs(kAccepted, 0);
}

void AtlasCreationDlg::next() {
    if (!built_ && !stop_ && !folders_.empty()) {
        ++position_;
        // For two folders position_ goes 0, 1, 2; at 2 current_ becomes empty, which start() takes
        // as the end of the list.
        current_ = position_ < folders_.size() ? folders_[position_] : os::String();
        start();
        return;
    }
    updateButtons();
}

// --- AtlasReindexDlg ---------------------------------------------------------------------

bool AtlasReindexDlg::run(const os::String& folder) {
    // The dialog keeps only a reference to the list, so it is a local declared before dlg and is
    // destroyed after it.
    const std::vector<os::String> folders{folder};
    AtlasReindexDlg dlg(folders);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dlg);
    return dlg.built();
}

void AtlasReindexDlg::accept() { closeAs(kAccepted, 0); }

void AtlasReindexDlg::indexingDone(std::int32_t code, const os::String& message, bool cancelled,
                                   const os::String& path, std::int32_t result) {
    // The base goes first because it records the atlas and sets built_, which run() returns. The
    // close after it matters on failure, where the base would keep the dialog open.
    AtlasCreationDlg::indexingDone(code, message, cancelled, path, result);
    closeAs(kAccepted, 0);
}

// --- AtlasManager ------------------------------------------------------------------------

void AtlasManager::reopen(bool ask) {
    AtlasScreenServices& application = AtlasScreenServices::current();
    // Cleared on both paths, before the command is posted or anything is indexed, so the request
    // is no longer pending while it is being handled.
    application.clearPendingReopen();
    if (!ask) {
        application.postCommand(kReopenCommand);
        return;
    }
    const os::Path folder = application.isAtlasOpen() ? app::ContentFolders::mapsFolderFor()
                                                      : app::ContentFolders::defaultMapsFolder();
    if (folder.isEmpty()) return;
    const map::AtlasLocation location = map::AtlasScan::collectAtlases(folder.text(), true);
    // The dialog appears only for an index that is out of date; its outcome is not passed on to
    // the caller.
    if (map::AtlasIndex::isOutOfDate(location)) AtlasReindexDlg::run(folder.text());
}

}  // namespace screens
