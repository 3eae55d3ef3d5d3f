/*
 * Shows the list of atlases as a modal dialog and carries out opening, adding and deleting them.
 * The adapter reads the atlas list into rows, the renderer draws each row's edit controls and
 * hands a delete back to the dialog, and the dialog turns commands into work on the atlas list.
 * Opening a row and adding a folder both go through add(), which runs the creation dialog. Row 0
 * is the default atlas and is exempt from marking and deletion. After a deletion the rows are read
 * afresh, since the adapter holds copies of the records.
 */
#include "screens/dialogs/atlasscreens/AtlasesDlg.h"

#include <algorithm>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/content/ContentFolders.h"
#include "base/files/Path.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "map/atlas/AtlasIndexFreshness.h"
#include "map/atlas/AtlasList.h"
#include "map/atlas/IndexingMessages.h"
#include "map/atlas/MapDiscovery.h"
#include "screens/dialogs/atlasscreens/AtlasCreationDlg.h"
#include "screens/dialogs/atlasscreens/AtlasScreenServices.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace {

namespace img = graphics::img;

// Command ids of the two dialog buttons.
constexpr std::int32_t kAddAtlasCommand = 1;
constexpr std::int32_t kDeleteAllAtlasesCommand = 2;
// The kinds of the title buttons.
constexpr std::int32_t kAtlasesBackKind = 1;
constexpr std::int32_t kAtlasesEditKind = 3;
constexpr std::int32_t kAtlasesPlainKind = 0;

// Colours lie in the picture as consecutive triples, so record 2 reads entries 6, 7 and 8.
// drawContent() asks for records 0 to 2 and thus needs nine entries in the row's background.
graphics::TextColours rowTextColours(const graphics::Picture& picture, std::int32_t record) {
    return {picture.colours[record * 3], picture.colours[record * 3 + 1], picture.colours[record * 3 + 2]};
}

// The state of an update running on the atlas at path, as its row shows it;
// empty when none runs there.
os::String updateStatus(const os::String& path) {
    AtlasScreenServices& services = AtlasScreenServices::current();
    AtlasDownloadTask task;
    // A download task on this path takes precedence over an installation record for the same path.
    // The paths must be equal as text here, while fill() also accepts a match by sameAtlas().
    if (services.currentDownload(task) && task.path.equals(path)) {
        const char16_t* format = u"Invalid state";
        switch (task.state) {
        case 0:
            format = u"Cheking: %d%%";
            break;
        case 1:
            // At 0 percent the figure is left out: 0 gives "Preparing", 40 gives "Preparing: 40%".
            format = task.percent != 0 ? u"Preparing: %d%%" : u"Preparing";
            break;
        case 2:
            format = u"Downloading: %d%%";
            break;
        case 4:
            format = task.subState == 2 ? u"Update paused" : u"Update error";
            break;
        case 5:
            format = u"Ready to Install";
            break;
        default:
            break;
        }
        return os::String::format(os::tr(format).c_str(), task.percent);
    }
    AtlasInstallation record;
    // State 0 means no installation, so it falls through to the empty string and statusOf() shows
    // the map count instead. Any state outside 0 to 4 keeps the failure text set below.
    if (services.installation(record) && record.state != 0 && record.path.equals(path)) {
        const char16_t* format = u"Installation failed";
        switch (record.state) {
        case 1:
            format = u"Ready to Install";
            break;
        case 2:
            format = u"Installation in progress";
            break;
        case 3:
            format = u"Installation finished";
            break;
        case 4:
            format = u"Installation canceled";
            break;
        default:
            break;
        }
        return os::String::format(os::tr(format).c_str(), record.value);
    }
    return os::String();
}

// The width the skin keeps free at the right of a list row.
std::int32_t listRowMargin() {
    // Without a skin the margin is 0, so the row keeps its full width.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->horizontalMargin() : 0;
}

}  // namespace

// --- AtlasListAdapter ------------------------------------------------------------------

AtlasListAdapter::AtlasListAdapter() {
    // A row has up to three lines: it grows with them rather than keep its
    // background's height as the settings rows do.
    fixedSize_ = 0;
    setEmptyText(os::tr(u"The list of atlases is empty."));
}

// items_ and names_ are filled in step and share row numbers: items_ holds what is shown, names_
// the record's own name. Both must change together, or storedName() would answer for another row
// than item().
void AtlasListAdapter::fill(const os::String* selectName) {
    items_.clear();
    names_.clear();
    map::AtlasRecords records;
    map::AtlasList::load(records, true);
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        const map::AtlasRecord& record = records[i];
        auto item = std::make_unique<AtlasListItem>();
        item->name = i == 0 ? os::tr(u"Orvalis maps") : record.name;
        // A negative count shows as "-", whereas an atlas with a count of zero shows "Maps: 0".
        item->countText =
            record.maps < 0 ? os::String(u"-") : os::String::format(os::tr(u"Maps: %d").c_str(), record.maps);
        item->path = record.path;
        items_.push_back(std::move(item));
        names_.push_back(record.name);
    }

    // The selection stays at -1, no row, when the name is not found, when no atlas is open or when
    // the chosen folder is empty.
    std::int32_t selected = -1;
    if (selectName) {
        for (std::int32_t row = 0; row < count(); ++row) {
            if (storedName(row).equals(*selectName)) selected = row;
        }
    } else if (AtlasScreenServices::current().isAtlasOpen()) {
        const os::Path chosen = app::ContentFolders::mapsFolderFor();
        for (std::int32_t row = 0; row < count() && !chosen.isEmpty(); ++row) {
            const os::String& path = item(row).path;
            // The first row that sameAtlas() accepts is taken provisionally, and a later row whose
            // path is exactly the chosen one replaces it. If row 1 matches loosely and row 3
            // exactly, row 1 is selected first and row 3 in the end. A later loose match never
            // displaces an earlier one.
            if (selected == -1 && map::AtlasScan::sameAtlas(path, chosen.text()))
                selected = row;
            else if (selected != -1 && path.equals(chosen.text()))
                selected = row;
        }
    }
    setSelectedRow(selected);
    postChanged();
}

os::String AtlasListAdapter::statusOf(std::int32_t row) const {
    const os::String status = updateStatus(item(row).path);
    return status.isEmpty() ? item(row).countText : status;
}

// Measuring and drawing share the text built in lower, so the height reported for a row fits the
// lines later drawn in it. Anything that adds or drops a line must stay ahead of the measuring
// branch.
void AtlasListAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const std::int32_t row = currentRow_;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // The row may be out of range or the skin absent; the rectangle still gets a usable height of
    // at least one label line.
    if (row < 0 || row >= count() || !skin) {
        rect.y1 = rect.y0 + std::max(ui::skinFontHeight(kLabelFont), minContentHeight());
        return;
    }
    const bool isDefault = row == 0;
    const bool marked = renderer_ && renderer_->isActive() && renderer_->editingRow() == row;
    os::String lower = isDefault ? os::String() : item(row).path;
    // An ordinary row shows path and status, a marked one the path alone, which leaves room for
    // its delete action. The default row has no path line and shows its status in either case.
    if (!marked || isDefault) {
        const os::String status = statusOf(row);
        lower = lower.isEmpty() ? status : lower + os::String(u"\n") + status;
    }
    graphics::TextLayout mainLayout(1), secondaryLayout(2);
    graphics::TextBlockTexts texts;
    texts.mainText = graphics::TextRange(item(row).name);
    texts.mainFont = skin->font(kLabelFont);
    texts.mainLayout = &mainLayout;
    texts.secondaryText = graphics::TextRange(lower);
    texts.secondaryFont = skin->font(kDescriptionFont);
    texts.secondaryLayout = &secondaryLayout;
    const graphics::Picture& background = currentBackground();
    texts.colours = {rowTextColours(background, 0), rowTextColours(background, 1),
                     rowTextColours(background, 2)};
    if (measureOnly || !canvas) {
        // One line for the name, one for each line below it.
        std::int32_t lines = 0;
        // Line breaks are counted and one is added for the last line. A path with a status has one
        // break, so two lines; with a label height of 20 and a description height of 14 the row
        // needs 20 + 2 * 14 = 48, unless the minimum is larger.
        for (std::uint32_t i = 0; i < lower.length(); ++i) lines += lower.c_str()[i] == u'\n' ? 1 : 0;
        if (!lower.isEmpty()) ++lines;
        const std::int32_t height =
            ui::skinFontHeight(kLabelFont) + lines * ui::skinFontHeight(kDescriptionFont);
        rect.y1 = rect.y0 + std::max(height, minContentHeight());
        return;
    }
    graphics::Rect box = rect;
    graphics::TextLayout::drawEx(*canvas, box, graphics::TextSize{}, texts, false);
}

// --- AtlasRowRenderer ------------------------------------------------------------------

AtlasRowRenderer::AtlasRowRenderer(AtlasListAdapter& adapter, AtlasesDlg& owner)
    : ui::ListRowRenderer(adapter, false), adapter_(adapter), owner_(owner) {}

void AtlasRowRenderer::drawLeading(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    // The default atlas stays: its row keeps the marker's room, empty, so
    // that its text lines up with the others, and cannot be marked.
    const bool isDefault = adapter_.currentIndex() == 0;
    ui::ListRowRenderer::drawLeading(isDefault ? nullptr : canvas, rect, isDefault || measureOnly);
}

void AtlasRowRenderer::drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    ui::ListRowRenderer::drawTrailing(canvas, rect, measureOnly);
    // The margin comes off in measuring and drawing alike, so that the text gets the same width in
    // both passes.
    rect.x1 -= listRowMargin();
}

void AtlasRowRenderer::clearActions() { setEditingRow(-1); }

void AtlasRowRenderer::deleteRow(std::int32_t row) {
    // This test is what keeps the default atlas in the list, as deleteOne() itself checks only
    // that the row exists.
    if (row > 0) owner_.deleteOne(row);
}

// --- AtlasesDlg ----------------------------------------------------------------------------

AtlasesDlg::AtlasesDlg()
    : ui::StdDlg({u"Atlases", nullptr}, true, true, false, false),
      adapter_(std::make_unique<AtlasListAdapter>()) {
    // Adapter and renderer must both exist before the list view below, which is given pointers to
    // them.
    renderer_ = std::make_unique<AtlasRowRenderer>(*adapter_, *this);
    adapter_->setDecorator(renderer_.get());
    adapter_->setRenderer(renderer_.get());
    adapter_->fill();

    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    listView_ = new ui::ListView(nullptr, adapter_.get(), true, true);
    listView_->setFlags(ui::Widget::kFillBoth);
    listView_->setHighlight(false);
    listView_->setRowListener(renderer_.get());
    grid->addWidget(listView_, 0, 0);

    setButtonBar(false, false);
    backButton_ = addLeftButton(kAtlasesBackKind, os::String());
    addButton_ = addDialogButton(os::tr(u"Add atlas"), img::kBmCreateAtlas, &img::kBmCreateAtlasP, nullptr,
                                 kAddAtlasCommand);
    deleteAllButton_ =
        addDialogButton(os::tr(u"Delete all atlases"), img::kBmDeleteAtlas, &img::kBmDeleteAtlasP,
                        &img::kBmDeleteAtlasD, kDeleteAllAtlasesCommand);
    editButton_ = addRightButton(kAtlasesEditKind, os::String());
    updateDeleteAll();

    // Edit mode starts off, whatever the renderer's own start.
    editMode_ = true;
    // Because editMode_ was just set to true, this call counts as a change and so gives the edit
    // button its kind and requests a layout. It needs editButton_, so it must come after the
    // buttons are made.
    setEditMode(false);
    setFocusOrder(listView_, 0);
    setFocusOrder(backButton_, 1);
    setFocusOrder(addButton_, 2);
    setFocusOrder(deleteAllButton_, 3);
    setFocusOrder(editButton_, 4);
    if (!setFocus(listView_)) setFocus(backButton_);
}

AtlasesDlg::~AtlasesDlg() {
    // The view listens to the adapter and the renderer, which die before the
    // dialog's tree.
    delete listView_;
    listView_ = nullptr;
}

void AtlasesDlg::run(bool* resultNotZero) {
    AtlasesDlg screen;
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&screen);
    // result is read from the dialog after the modal loop has ended; 0 is what the back button
    // leaves, kOpenedResult what open() leaves.
    if (resultNotZero) *resultNotZero = screen.result != 0;
}

void AtlasesDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    // The list's activation carries the row in its value, not the list.
    if (command.id == ui::ListView::kActivateCommand) {
        // open() takes the row from the adapter's selection, not from the command's value, so the
        // activated row must already be selected.
        open();
        return;
    }
    if (widget == nullptr) return;
    // The buttons all send the same click command, so they are told apart by widget pointer below.
    if (command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == backButton_) {
        answer = kRejected;
        result = 0;
        closed = true;
    } else if (widget == addButton_) {
        add(os::String());
    } else if (widget == deleteAllButton_) {
        deleteAll();
    } else if (widget == editButton_) {
        toggleEdit();
    }
}

void AtlasesDlg::accept() { open(); }

void AtlasesDlg::open() {
    map::AtlasStatistics::indexMilliseconds = 0;
    const std::int32_t row = adapter_->selectedRow();
    if (row >= 0 && row < adapter_->count()) {
        // A listed atlas takes the same path as a new folder, including the question about the
        // open atlas. If the user declines or nothing is built, the screen stays open.
        if (!add(adapter_->item(row).path)) return;
    }
    answer = kAccepted;
    result = kOpenedResult;
    closed = true;
}

bool AtlasesDlg::add(const os::String& folder) {
    // The translated text is passed as an argument to "%ls" rather than as the format, so a
    // percent sign in a translation is not interpreted.
    if (AtlasScreenServices::current().isAtlasOpen() &&
        !ui::askYesNo(u"%ls", os::tr(u"Current atlas will be closed before indexing. Continue?")))
        return false;
    std::vector<os::String> folders;
    if (!folder.isEmpty()) folders.push_back(folder);
    os::String built;
    const bool done = AtlasCreationDlg::run(folders, false, built);
    if (!done) {
        refill();
        updateDeleteAll();
    }
    return done;
}

bool AtlasesDlg::closeOpenAtlas() {
    // On No nothing has been touched yet, and callers must leave the atlas in the list. On Yes the
    // atlas is closed before the settings pages refresh and the route is rebuilt, so both work
    // from the state without it; the remembered maps folder is then emptied.
    if (!ui::askYesNo(u"%ls", os::tr(u"This atlas is open now. Close it?"))) return false;
    AtlasScreenServices& application = AtlasScreenServices::current();
    application.closeAtlas();
    SettingsPageRegistry::instance().refreshAll();
    application.reroute();
    app::ContentFolders::rememberMapsFolder(os::Path());
    return true;
}

void AtlasesDlg::deleteOne(std::int32_t row) {
    if (row < 0 || row >= adapter_->count()) return;
    const os::String path = adapter_->item(row).path;
    // The question is asked only for the chosen atlas. A refusal removes the row's marking and
    // leaves list and edit mode as they were.
    if (map::AtlasScan::isChosenAtlas(path) && !closeOpenAtlas()) {
        renderer_->clearActions();
        return;
    }
    map::AtlasList::remove(path);
    refill();
    // With one row left only the default atlas remains, which has no delete action, so edit mode
    // has nothing to act on.
    if (adapter_->count() < 2) setEditMode(false);
    updateDeleteAll();
}

void AtlasesDlg::deleteAll() {
    if (adapter_->count() <= 1) return;
    if (!ui::askYesNo(u"%ls",
                      os::tr(u"All user atlases will be removed from this list. Do you want to proceed?")))
        return;
    const os::String defaultFolder = app::ContentFolders::defaultMapsFolder().text();
    // The list is read again after every row: closing the open atlas may
    // change it.
    std::vector<os::String> paths;
    // The paths are copied up front and the adapter is refilled only after the loop, so row
    // numbers stay valid while records are removed.
    for (std::int32_t row = 0; row < adapter_->count(); ++row) paths.push_back(adapter_->item(row).path);
    for (std::uint32_t row = 0; row < paths.size(); ++row) {
        const os::String& path = paths[row];
        // The default atlas is skipped by position and also by folder, so a further record with
        // exactly the default folder's path stays too.
        if (row == 0 || path.equals(defaultFolder)) continue;
        // Refusing to close the open atlas spares only that one; the loop goes on with the rest.
        if (map::AtlasScan::isChosenAtlas(path) && !closeOpenAtlas()) continue;
        map::AtlasList::remove(path);
    }
    renderer_->clearActions();
    refill();
    updateDeleteAll();
}

void AtlasesDlg::toggleEdit() { setEditMode(!editMode_); }

void AtlasesDlg::setEditMode(bool on) {
    const bool changed = on != editMode_;
    editMode_ = on;
    renderer_->setActive(on);
    // Marks are dropped even when the mode does not change, so no row keeps a delete action from
    // before.
    renderer_->clearActions();
    if (changed) {
        if (on) {
            setButtonKind(editButton_, kAtlasesPlainKind, os::tr(u"Done"));
        } else {
            setButtonKind(editButton_, kAtlasesEditKind, os::String());
        }
        contentWidget()->relayoutUp();
    }
    ui::DialogServices::requestUpdate();
}

void AtlasesDlg::updateDeleteAll() {
    // The default row counts too, so two rows are the fewest with something to delete.
    if (deleteAllButton_) deleteAllButton_->setDisabled(adapter_->count() < 2);
}

void AtlasesDlg::refill(const os::String* selectName) {
    adapter_->fill(selectName);
    ui::DialogServices::requestUpdate();
}

void AtlasesDlg::indexingDone(std::int32_t code, const os::String& message) {
    map::showIndexingMessage(code, message);
    const std::int32_t row = adapter_->selectedRow();
    if (row >= 0 && row < adapter_->count()) {
        // The name has to be a copy: fill() clears names_ before it looks for the name, and a
        // reference into that vector would dangle. Selecting by name also finds the atlas again if
        // its row number has changed.
        const os::String name = adapter_->storedName(row);
        refill(&name);
    } else {
        refill();
    }
}

}  // namespace screens
