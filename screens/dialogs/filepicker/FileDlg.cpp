/*
 * Lets the user pick a file or folder by walking through a folder list, either in this dialog or
 * through an installed picker. The list model holds the current folder; navigate() changes it,
 * refills the rows, rebuilds the chain of parent folders and then updates the buttons. Row taps,
 * keys and the title button meet in ok(), which builds the path, remembers the folder under the
 * purpose key and closes the dialog. A refusal in ok() leaves the dialog open with its result
 * untouched.
 */
#include "screens/dialogs/filepicker/FileDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "graphics/skin/NamedImages.h"
#include "screens/dialogs/filepicker/FileListModel.h"
#include "settings/Settings.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TextFields.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListViewListener.h"

namespace screens {

namespace img = graphics::img;

namespace {

// A plain pointer that is not owned: whoever installs a picker must keep it alive for as long as
// it is installed. Null means that the dialog itself is used.
FilePicker* g_picker = nullptr;

// Title button kinds.
constexpr std::int32_t kBackKind = 1;
constexpr std::int32_t kOkKind = 2;

// The characters a file or folder name may not hold.
constexpr char16_t kExcludedNameChars[] = u"\\/?:*\"><|.";

// The folder modes share the last caption; the constructor replaces it when a kCallersFolder
// caller brings its own.
const char16_t* captionOf(std::int32_t mode) {
    switch (mode) {
    case FileDlg::kSave:
        return u"Save File";
    case FileDlg::kOpen:
        return u"Open File";
    default:
        return u"Open folder";
    }
}

// The empty path stands for the top level of the device. It is not a real folder, so OK and New
// folder are disabled there.
bool isRealFolder(const os::String& folder) {
    return !folder.isEmpty() && os::File::isDirectory(os::Path(folder));
}

// The skin font of the row captions.
constexpr std::int32_t kRowCaptionFont = 4;

os::Vector<char16_t> excludedNameChars() {
    os::Vector<char16_t> out;
    for (const char16_t* c = kExcludedNameChars; *c; ++c) out.pushBack(*c);
    return out;
}

}  // namespace

// The select-folder rows: a tap on a row's action area (the part of its
// background right of the content) chooses that folder; a tap elsewhere
// enters it.
class SelectFolderActions final : public ui::ListViewListener {
public:
    SelectFolderActions(FileDlg& dialog, ui::ListView& list, FileListModel& model)
        : dialog_(dialog), list_(list), model_(model) {}

    // Returning false leaves the tap to the list, which then activates the row and enters the
    // folder. Once the tap is in the action area it counts as handled even if ok() refuses the
    // folder.
    bool onClick(std::int32_t row, ui::UIEvent& event) override {
        if (!model_.item(row) || !inActionArea(event.x)) return false;
        event.handled = 1;
        dialog_.selectRow(row);
        dialog_.ok();
        return true;
    }

private:
    // The area is as wide as the right margin of the row's background picture. With a list ending
    // at x 800 and a margin of 60, taps from x 740 on choose the folder. Without a margin the row
    // height serves as the width, and at least one pixel is kept.
    bool inActionArea(std::int32_t x) const {
        const graphics::Picture& background = model_.backgroundPicture(ui::ListAdapter::kMiddle);
        std::int32_t area = background.right;
        if (area <= 0) area = std::max(1, model_.rowHeight());
        return x >= list_.bounds().x1 - area;
    }

    FileDlg& dialog_;
    ui::ListView& list_;
    FileListModel& model_;
};

namespace {}  // namespace

// --- The run functions ------------------------------------------------------------------------

void FileDlg::install(FilePicker* picker) { g_picker = picker; }

FilePicker* FileDlg::installed() { return g_picker; }

namespace {

// Runs the dialog modally; true with a choice.
bool runModal(FileDlg& dlg) {
    // Without an application there is no modal loop to run in, and the caller sees the same result
    // as for a cancelled dialog.
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    application->runModal(&dlg);
    return dlg.chosen();
}

}  // namespace

// Works on a copy, so path changes only when something was chosen, with an installed picker as
// well as with the dialog.
bool FileDlg::run(const os::String& key, const FilterRows& rows, os::String& path) {
    os::String chosen = path;
    if (g_picker) {
        if (!g_picker->open(key, rows, chosen)) return false;
    } else {
        FileDlg dlg(kOpen, key, rows, path, 0, os::String(u"\\"));
        if (!runModal(dlg)) return false;
        chosen = dlg.chosenPath();
    }
    path = chosen;
    return true;
}

// Returns the index of the chosen file type, or -1 for no choice; path is written only together
// with a valid index.
std::int32_t FileDlg::runSave(const os::String& key, const FilterRows& rows, os::String& path,
                              std::int32_t preselected) {
    os::String chosen = path;
    std::int32_t row = -1;
    if (g_picker) {
        row = g_picker->save(key, rows, chosen, preselected);
    } else {
        FileDlg dlg(kSave, key, rows, path, preselected, os::String(u"\\"));
        if (runModal(dlg)) {
            row = dlg.chosenFilter();
            chosen = dlg.chosenPath();
        }
    }
    // An empty rows list still counts as one type, so that saving without filters can return 0.
    // With three rows 0 to 2 pass, with none just 0. The check also turns an index out of range
    // from a picker into "no choice".
    if (row < 0 || static_cast<std::size_t>(row) >= std::max<std::size_t>(rows.size(), 1)) return -1;
    path = chosen;
    return row;
}

// Unlike run(), this clears path before asking, so a cancelled dialog leaves the caller with an
// empty string and not with the old folder.
bool FileDlg::runCreateAtlas(const FilterRows& rows, const FilterRows& secondRows, os::String& path) {
    path = os::String();
    if (g_picker) return g_picker->chooseAtlasFolder(rows, secondRows, path);
    CreateAtlasDlg dlg(rows, secondRows);
    if (!runModal(dlg)) return false;
    path = dlg.chosenPath();
    return true;
}

bool FileDlg::runFolder(const os::String& key, const FilterRows& rows, os::String& path,
                        const os::String& root) {
    // This one does not consult the installed picker. The key does double duty: untranslated it
    // names the remembered folder, translated it is the caption.
    FileDlg dlg(kCallersFolder, key, rows, path, 0, root.isEmpty() ? os::String(u"\\") : root,
                os::tr(key.c_str()));
    if (!runModal(dlg)) return false;
    path = dlg.chosenPath();
    return true;
}

bool FileDlg::pickFolder(const char16_t* title, const FilterRows& rows, os::String& path,
                         const os::String& root) {
    // The picker works on its own copy, so a cancelled or failed choice
    // leaves the caller's folder as it was.
    os::String chosen = path;
    if (g_picker) {
        if (!g_picker->chooseFolder(os::tr(title), rows, path, root, chosen)) return false;
    } else {
        // The untranslated title is the purpose key, so the folder remembered under it does not
        // depend on the language of the program.
        FileDlg dlg(kCallersFolder, os::String(title), rows, path, 0,
                    root.isEmpty() ? os::String(u"\\") : root, os::tr(title));
        if (!runModal(dlg)) return false;
        chosen = dlg.chosenPath();
    }
    path = chosen;
    return true;
}

// --- The dialog ----------------------------------------------------------------------------------

FileDlg::FileDlg(std::int32_t mode, const os::String& purposeKey, const FilterRows& rows,
                 const os::String& path, std::int32_t initialType, const os::String& root,
                 const os::String& caption)
    : ui::ListPageDlg({purposeKey.c_str(), nullptr}), mode_(mode), purposeKey_(purposeKey), rootPath_(root) {
    for (const auto& row : rows)
        if (row) filters_.push_back(*row);
    setCaption(mode == kCallersFolder && !caption.isEmpty() ? caption : os::tr(captionOf(mode)));

    // The model must exist before buildBody(), which hands it to the list view.
    model_ = std::make_unique<FileListModel>(purposeKey, root);
    // kCallersFolder is not limited to folders here; applyFilter() gives the model the caller's
    // whole filter list instead.
    model_->foldersOnly = mode == kFolder || mode == kWritableFolder ? 1 : 0;
    if (mode == kSave || mode == kOpen) {
        // The remembered index may come from a longer filter list than today's, so one out of
        // range falls back to 0. With no filters it is 0 as well, which is why filters_ is checked
        // for being empty before it is indexed.
        filterIndex_ = settings::Settings::instance().BrowserFilters.get(purposeKey, initialType);
        if (filterIndex_ < 0 || static_cast<std::size_t>(filterIndex_) >= filters_.size()) filterIndex_ = 0;
    }
    buildBody(path);
    // The mode tests depend on the order of the constants: the folder modes are those from kFolder
    // upwards.
    if (mode >= kFolder) {
        model_->setRowLook(FileListModel::RowLook::kSelectFolder);
        rowActions_ = std::make_unique<SelectFolderActions>(*this, *list_, *model_);
        list_->setRowListener(rowActions_.get());
    }

    setButtonBar(true, false);
    backButton_ = addLeftButton(kBackKind, os::String());
    okButton_ = addRightButton(kOkKind, os::String());
    newFolderButton_ = addDialogButton(os::tr(u"New folder"), img::kBmFolderCreate, &img::kBmFolderCreateP,
                                       &img::kBmFolderCreateD, kNewFolderCommand);
    upButton_ =
        addDialogButton(os::tr(u"Up"), img::kBmFolderUp, &img::kBmFolderUpP, &img::kBmFolderUpD, kUpCommand);
    // Focus follows the order of this list. Widgets that the mode did not create are null and take
    // no position.
    std::int32_t position = 0;
    for (ui::Widget* widget : {static_cast<ui::Widget*>(nameField_), static_cast<ui::Widget*>(folderChoice_),
                               static_cast<ui::Widget*>(typeChoice_), static_cast<ui::Widget*>(okButton_),
                               static_cast<ui::Widget*>(newFolderButton_),
                               static_cast<ui::Widget*>(upButton_), static_cast<ui::Widget*>(backButton_)})
        if (widget) position = setFocusOrder(widget, position) + 1;

    if (mode == kSave) name_ = path;
    // When saving, path names a file, so the list starts in its folder; in the other modes path is
    // the start folder itself.
    model_->setStart(mode == kSave ? os::Path(path).folder() : path);
    applyFilter();
    if (mode == kSave) {
        // Adds the extension of the current type when the given path has no dot: "\Data\route"
        // with the type "trk" ends up as "route.trk" in the name field.
        if (name_.find(u'.') < 0 && !filters_.empty()) {
            const os::String& extension = filters_[static_cast<std::size_t>(filterIndex_)].second;
            if (!extension.isEmpty()) {
                name_.appendChar(u'.');
                name_.append(extension);
            }
        }
        setName(os::Path(name_).fileName());
        // setName() has just cut name_ down to the file name, which is what rowOf() looks up, so
        // an existing file of that name appears selected.
        model_->setSelectedRow(model_->rowOf(name_));
    }
    // The chain is read from the model's current folder, and updateButtons() fills the folder
    // choice from the chain, so this order matters.
    buildChain();
    updateButtons();
}

// Puts a panel with the choices above the list. The folder and the file type stand side by side,
// and in save mode the name field lies below them across both columns. Fields that a mode does not
// need stay null, so later code tests them before use.
void FileDlg::buildBody(const os::String& path) {
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    auto* panel = new ui::ImageWidget(nullptr, img::kNpComboboxPanel, 0, 0);
    panel->setFlags(ui::Widget::kFillWidth | ui::Widget::kAlignTop);
    const std::int32_t spacing = 2 * std::max(1, ui::skinLogPixel());
    auto* rows = new ui::GridLayout(panel, spacing, spacing, ui::Widget::kFillWidth);
    folderChoice_ = new ui::ChoiceButton(nullptr, {u"Select folder", nullptr}, false);
    folderChoice_->setFlags(ui::Widget::kFillWidth);
    rows->addWidget(ui::LabeledRow::LabeledRowWithImages(nullptr, os::tr(u"Folder"), folderChoice_,
                                                         img::kNpGroupBoxComboBody,
                                                         &img::kNpGroupBoxComboHeader, kRowCaptionFont),
                    0, 0);
    const bool typeRow = mode_ == kSave || mode_ == kOpen;
    if (typeRow) {
        typeChoice_ = new ui::ChoiceButton(nullptr, {u"File type", nullptr}, false);
        typeChoice_->setFlags(ui::Widget::kFillWidth);
        typeChoice_->refreshOnAdd = 0;
        // The value of an entry is its index in filters_, which is what setFilter() takes back
        // when the user changes the type.
        for (std::size_t i = 0; i < filters_.size(); ++i) {
            const FilterRow& filter = filters_[i];
            const os::String name = filter.name.text ? os::tr(filter.name) : os::String();
            if (filter.first.isEmpty())
                typeChoice_->addChoice(name, static_cast<std::int32_t>(i));
            else
                typeChoice_->addChoiceWithDetail(filter.first, name, static_cast<std::int32_t>(i));
        }
        // Without filters a single "*" entry keeps index 0 meaningful; applyFilter() gives the
        // model the matching filter.
        if (filters_.empty()) typeChoice_->addChoice(os::String(u"*"), 0);
        typeChoice_->setCurrent(filterIndex_);
        rows->addWidget(ui::LabeledRow::LabeledRowWithImages(nullptr, os::tr(u"File type"), typeChoice_,
                                                             img::kNpGroupBoxComboBody,
                                                             &img::kNpGroupBoxComboHeader, kRowCaptionFont),
                        1, 0);
    }
    if (mode_ == kSave) {
        nameField_ =
            new ui::DialogTextEdit(nullptr, path, ui::TextEdit::kSizeLines, 1, ui::ChoiceButton::kValueFont,
                                   &img::kNpCombobox, 0, os::String(u"File name"), os::String());
        nameField_->setFlags(ui::Widget::kFillWidth);
        nameField_->setCharacters(excludedNameChars());
        rows->addWidget(ui::LabeledRow::LabeledRowWithImages(nullptr, os::tr(u"File name"), nameField_,
                                                             img::kNpGroupBoxComboBody,
                                                             &img::kNpGroupBoxComboHeader, kRowCaptionFont),
                        0, 1, typeRow ? 2 : 1);
    }
    grid->addWidget(panel, 0, 0);
    list_ = new ui::ListView(nullptr, model_.get(), true, false);
    list_->setFlags(ui::Widget::kFillBoth);
    list_->setHighlight(false);
    grid->addWidget(list_, 0, 1);
}

void FileDlg::renameForType(const os::String& oldExtension, const os::String& newExtension) {
    // The name carries the extension the previous type gave it, and a dot
    // cannot be typed: left alone, a file of the new type would be written
    // under the old type's extension.
    os::String name = name_;
    os::String current = os::Path(name).extension();
    os::String previous = oldExtension;
    current.toLower();
    previous.toLower();
    // The comparison ignores case: going from "trk" to "gpx" turns "route.TRK" into "route.gpx". A
    // name with some other extension still holds a dot after this line and is kept as it is.
    if (!previous.isEmpty() && current.equals(previous)) name = os::Path(name).withoutExtension();
    if (name.find(u'.') < 0 && !newExtension.isEmpty() && !name.isEmpty()) {
        name.appendChar(u'.');
        name.append(newExtension);
    }
    if (name != name_) setName(name);
}

// Serves both directions, from code to the field and from typing to name_. When the text came from
// the field itself the two are equal, and the field is not rewritten under the user's cursor.
void FileDlg::setName(const os::String& name) {
    name_ = name;
    if (nameField_ && nameField_->text() != name) nameField_->setText(name);
    updateButtons();
}

FileDlg::~FileDlg() {
    // The list goes with the tree before its model.
    root_.reset();
}

const os::String& FileDlg::currentFolder() const { return model_->currentFolder; }

// Meant for display, as in the question about replacing a file; the path handed to the caller is
// not resolved this way.
os::String FileDlg::shownPath(const os::String& path) { return os::Path(path).resolveAlias(); }

void FileDlg::applyFilter() {
    model_->filters.clear();
    if (filters_.empty()) {
        model_->filters.push_back(FilterRow({u"*", nullptr}, os::String(u"*"), os::String()));
    } else {
        const FilterRow& chosen = filters_[static_cast<std::size_t>(filterIndex_)];
        // A type with an empty first text acts as "everything": the model gets the full list of
        // filters. Otherwise it gets the chosen one alone.
        if (chosen.first.isEmpty() || mode_ == kCallersFolder)
            model_->filters = filters_;
        else
            model_->filters.push_back(chosen);
    }
    model_->fill();
}

// The name is adjusted before filterIndex_ changes, because the old index still leads to the
// extension that has to be removed. An index out of range is ignored, which includes the "*" entry
// shown when there are no filters.
void FileDlg::setFilter(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= filters_.size()) return;
    if (mode_ == kSave)
        renameForType(filters_[static_cast<std::size_t>(filterIndex_)].second,
                      filters_[static_cast<std::size_t>(index)].second);
    filterIndex_ = index;
    applyFilter();
    list_->ensureVisible();
}

// Builds two parallel lists, paths and names, from the root down to the current folder. With the
// root "\Data" and the current folder "\Data\Maps\Europe" the paths are "\Data", "\Data\Maps" and
// "\Data\Maps\Europe". The loop collects them from the bottom up, hence the reversal.
void FileDlg::buildChain() {
    chainPaths_.clear();
    chainNames_.clear();
    const os::String& root = rootPath_;
    // The device root is entered as the empty path, so choosing its entry leads to the top level
    // and not to the folder "\".
    chainPaths_.push_back(root == u"\\" ? os::String() : root);
    chainNames_.push_back(root == u"\\" ? os::tr(u"My device") : os::tr(purposeKey_.c_str()));
    const os::String& current = model_->currentFolder;
    if (current.isEmpty() || current == chainPaths_.front()) return;
    // Every folder from below the root down to the current one.
    std::vector<os::String> below;
    for (os::Path p(current); !p.isEmpty(); p = p.parent()) {
        if (p.text() == chainPaths_.front()) break;
        below.push_back(p.text());
        // Ends the walk at a file system root as well, so a current folder that does not lie below
        // rootPath_ cannot keep the loop going.
        if (p.isRoot() || p.text() == u"\\") break;
    }
    std::reverse(below.begin(), below.end());
    for (const os::String& p : below) {
        chainPaths_.push_back(p);
        chainNames_.push_back(os::Path(p).displayName());
    }
}

void FileDlg::updateButtons() {
    if (folderChoice_) {
        folderChoice_->clear();
        for (std::size_t i = 0; i < chainNames_.size(); ++i)
            folderChoice_->addChoice(chainNames_[i], static_cast<std::int32_t>(i));
        // The last entry of the chain is the current folder, so that is the one shown.
        folderChoice_->setCurrent(static_cast<std::int32_t>(chainNames_.size()) - 1);
    }
    if (okButton_) okButton_->setDisabled(!okEnabled());
    if (upButton_) upButton_->setDisabled(!upEnabled());
    if (newFolderButton_) newFolderButton_->setDisabled(!newFolderEnabled());
}

// In open mode the title button stays disabled: a file is opened by tapping its row, which reaches
// ok() through activateRow(). Saving also needs a name that is more than blanks.
bool FileDlg::okEnabled() const {
    if (mode_ == kOpen) return false;
    if (!isRealFolder(model_->currentFolder)) return false;
    return mode_ != kSave || !name_.trim().isEmpty();
}

bool FileDlg::newFolderEnabled() const {
    return isRealFolder(model_->currentFolder) && os::File::isWritableFolder(os::Path(model_->currentFolder));
}

// Takes three kinds of path: ".." for the parent, an empty or existing folder path used as it
// stands, and otherwise a name that is joined to the current folder.
void FileDlg::navigate(const os::String& path, bool goingUp) {
    const os::String left = model_->currentFolder;
    os::String next;
    if (path == u"..") {
        // Going up stops at the caller's root: at a root of "\Data" the folder stays "\Data". From
        // "\" it leads to the empty top level, and from elsewhere to the parent.
        next = left == u"\\" || left == rootPath_
                   ? (left == rootPath_ && rootPath_ != u"\\" ? left : os::String())
                   : os::Path(left).parent().text();
    } else if (path.isEmpty() || isRealFolder(path)) {
        next = path;
    } else {
        next = os::Path(left).join(path).text();
    }
    model_->currentFolder = next;
    model_->fill();
    if (goingUp) {
        // On the way up the folder just left is looked up in the refilled list, so that it can be
        // selected again.
        const std::int32_t row = model_->rowOf(os::Path(left).fileName());
        std::int32_t top = 0;
        // activateRow() pushed the top row on entering a folder, and going up takes the latest one
        // back. When the dialog started deep in the tree there is nothing to take back and the
        // list starts at row 0.
        if (!scrollHistory_.empty()) {
            top = scrollHistory_.back();
            scrollHistory_.pop_back();
        }
        list_->scrollToRow(top);
        if (row >= 0) model_->setSelectedRow(row);
    } else {
        // On entering a folder its first row is selected, or none (-1) if it is empty.
        model_->setSelectedRow(model_->count() > 0 ? 0 : -1);
    }
    list_->ensureVisible();
    buildChain();
    updateButtons();
}

void FileDlg::up() {
    if (upEnabled()) navigate(os::String(u".."), true);
}

void FileDlg::chooseChainEntry(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= chainPaths_.size()) return;
    // The last entry is the current folder, so the one before it is the parent: in a chain of 4
    // that is index 2. It goes up like the Up button and gets its scroll position back.
    const bool parent = static_cast<std::size_t>(index) + 2 == chainPaths_.size();
    // A jump to another level would leave saved positions that no longer match the folders above,
    // so they are dropped.
    if (!parent) scrollHistory_.clear();
    if (parent)
        navigate(os::String(u".."), true);
    else
        navigate(chainPaths_[static_cast<std::size_t>(index)], false);
}

// In save mode a tapped file lends its name without the extension, and ok() adds that of the
// current type: "route.trk" saved as "gpx" becomes "route.gpx". Folders and the other modes change
// just the selection.
void FileDlg::selectRow(std::int32_t row) {
    model_->setSelectedRow(row);
    const FileItem* item = model_->item(row);
    if (mode_ != kSave || !item || item->isFolder) return;
    const os::String base = os::Path(item->path).withoutExtension();
    if (!base.isEmpty()) setName(base);
}

// A folder is entered; a file is selected and confirmed in one go, which in save mode leads to the
// question about replacing it.
void FileDlg::activateRow(std::int32_t row) {
    const FileItem* item = model_->item(row);
    if (!item) return;
    if (item->isFolder) {
        // Entering a folder keeps the scroll position to come back to.
        scrollHistory_.push_back(list_->topRow());
        navigate(item->path, false);
        return;
    }
    selectRow(row);
    ok();
}

// Clearing the selection matters because ok() would otherwise add the name of the selected row to
// the current folder.
void FileDlg::okButton() {
    if (!okEnabled()) return;
    // In the folder modes the current folder itself is chosen.
    if (mode_ >= kFolder) model_->setSelectedRow(-1);
    ok();
}

// Returns false whenever the dialog has to stay open. Those returns come before result_ and the
// settings are written, so a refused attempt leaves no trace in them.
bool FileDlg::ok() {
    os::String chosen;
    const os::String& current = model_->currentFolder;
    if (mode_ == kSave) {
        os::String name = name_.trim();
        if (name.isEmpty()) return false;
        // The name may lack an extension or end in a bare dot: with the type "trk" both "route"
        // and "route." become "route.trk".
        if (os::Path(name).extension().isEmpty() && !filters_.empty()) {
            const os::String& extension = filters_[static_cast<std::size_t>(filterIndex_)].second;
            if (!extension.isEmpty()) {
                if (!name.endsWith(os::String(u"."))) name.appendChar(u'.');
                name.append(extension);
            }
        }
        chosen = os::Path(current).join(name).text();
        // Asked with the final name, after the extension was added, since that is the file that
        // would be overwritten. A No returns to the dialog.
        if (os::File::exists(os::Path(chosen))) {
            const os::String question =
                os::String::format(os::tr(u"'%ls' already exists.\nDo you want to replace it?").c_str(),
                                   shownPath(chosen).c_str());
            if (!ui::askYesNo(u"%ls", question)) return false;
        }
    } else {
        const FileItem* item = model_->item(model_->selectedRow());
        if (mode_ == kOpen && item && item->isFolder) return false;
        // With no row selected the candidate is empty, and joining it gives the current folder
        // itself. This is how okButton() chooses the folder being shown.
        const os::String candidate = item ? os::Path(item->path).fileName() : os::String();
        chosen = current.isEmpty() ? candidate : os::Path(current).join(candidate).text();
        // The selected folder may differ from the current one, so the full chosen path is tested.
        // After the message the user can pick another folder.
        if (mode_ == kWritableFolder && !os::File::isWritableFolder(os::Path(chosen))) {
            ui::showError(os::String(),
                          os::tr(u"Can't write to selected folder. Please choose another one."));
            return false;
        }
    }
    // Happens at the top level with no row selected, where neither part gives a path.
    if (chosen.isEmpty()) return false;
    result_ = chosen;
    settings::Settings& s = settings::Settings::instance();
    {
        os::SettingsUpdateGuard batch(s.registry());
        // The folder being browsed is remembered, not the chosen item, so choosing a subfolder by
        // its row stores the folder that lists it.
        s.BrowserPaths.set(purposeKey_, current);
        if (mode_ == kSave || mode_ == kOpen) {
            chosenFilter_ = filterIndex_;
            s.BrowserFilters.set(purposeKey_, filterIndex_);
        } else {
            chosenFilter_ = 0;
        }
    }
    // result is 0 here too, so runModal() relies on chosen() to tell a choice from a cancelled
    // dialog.
    chosen_ = 1;
    closed = true;
    result = 0;
    return true;
}

// The loop repeats only when the name is already taken. Cancelling, a blank name or one with an
// excluded character ends it without a message, and so does an attempt to create the folder,
// whether or not it succeeds.
void FileDlg::newFolder() {
    if (!newFolderEnabled()) return;
    ui::EntryDialogRequest request;
    request.caption = os::tr(u"Create folder");
    request.mode = 1;
    for (const char16_t* c = kExcludedNameChars; *c; ++c) request.characters.pushBack(*c);
    os::String text = os::tr(u"New Folder");
    for (;;) {
        // The first round proposes "New Folder"; after a clash the box opens again with the name
        // the user entered last.
        request.text = text;
        if (ui::EntryDialogs::run(request, text) != 1) return;
        text = text.trim();
        // The text becomes a single path part, so the excluded characters are tested again on what
        // the box returned; a backslash, for example, would point to a deeper folder.
        if (text.isEmpty() || text.findAnyOf(os::String(kExcludedNameChars)) >= 0) return;
        const os::Path folder = os::Path(model_->currentFolder).join(text);
        if (os::File::exists(folder)) {
            ui::showWarningBox(
                os::tr(u"Folder '%ls' already exists. Please select a different name.").c_str(), text);
            continue;
        }
        // A folder that cannot be made leaves the list as it was.
        if (os::File::createDirectory(folder, false)) model_->fill();
        updateButtons();
        return;
    }
}

void FileDlg::resume() {
    // The thumbnail size is read before the icons are updated, so that they follow the new size,
    // and the list is then marked for redrawing.
    model_->readThumbnailSize();
    model_->updateIcons();
    if (list_) list_->markDirty();
    ListPageDlg::resume();
}

void FileDlg::onButtonCommand(std::int32_t commandId, bool& handled, std::int32_t command) {
    handled = true;
    if (commandId == kNewFolderCommand)
        newFolder();
    else if (commandId == kUpCommand)
        up();
    else
        ListPageDlg::onButtonCommand(commandId, handled, command);
}

// In the modes from kOpen to kWritableFolder the key enters a selected folder instead of choosing
// it. Otherwise it acts only while OK is enabled, and it calls ok() directly, so unlike okButton()
// it keeps the selected row.
void FileDlg::confirmKey() {
    const FileItem* item = model_->item(model_->selectedRow());
    if (item && item->isFolder && mode_ >= kOpen && mode_ <= kWritableFolder) {
        activateRow(model_->selectedRow());
        return;
    }
    if (okButton_ && okButton_->isDisabled()) return;
    ok();
}

bool FileDlg::keyUp(std::uint16_t key) {
    // The key code is in the upper byte: 0x1200 gives 0x12.
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    if (code == kAcceptKey || code == kAcceptKey2) {
        // The focused widget may take the key first (a choice button opens its list).
        if (ui::BaseDlg::keyUp(key)) return true;
        confirmKey();
        return true;
    }
    return ListPageDlg::keyUp(key);
}

// The choices for folder and type send the same command id, so the sending widget decides what it
// means. What is not recognised here goes on to the base class.
void FileDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    if (command.id == ui::ChoiceButton::kChangedCommand && folderChoice_ &&
        widget == static_cast<ui::Widget*>(folderChoice_)) {
        chooseChainEntry(folderChoice_->currentIndex());
        return;
    }
    if (command.id == ui::ChoiceButton::kChangedCommand && typeChoice_ &&
        widget == static_cast<ui::Widget*>(typeChoice_)) {
        setFilter(typeChoice_->currentIndex());
        return;
    }
    if (command.id == ui::TextEdit::kChangedCommand && nameField_ &&
        widget == static_cast<ui::Widget*>(nameField_)) {
        setName(nameField_->text());
        return;
    }
    if (command.id == ui::ListView::kActivateCommand) {
        activateRow(static_cast<std::int32_t>(command.value));
        return;
    }
    if (command.id == ui::ClickableImage::kClickCommand) {
        if (widget == okButton_) {
            okButton();
            return;
        }
        if (widget == backButton_) {
            back();
            return;
        }
    }
    ListPageDlg::onWidgetCommand(widget, command);
}

// Called after the base constructor has built the model and filled it once. The second filters and
// the row look are set before navigate(), whose refill then takes them into account.
void FileDlg::useCreateAtlasRows(const FilterRows& secondRows) {
    for (const auto& row : secondRows)
        if (row) model_->secondFilters.push_back(*row);
    model_->setRowLook(FileListModel::RowLook::kCreateAtlas);
    // It opens at the top level.
    navigate(os::String(), false);
}

// Runs as a kCallersFolder dialog, so ok() remembers its folder under the key "CreateAtlas", apart
// from those of other purposes.
CreateAtlasDlg::CreateAtlasDlg(const FilterRows& rows, const FilterRows& secondRows)
    : FileDlg(kCallersFolder, os::String(u"CreateAtlas"), rows, os::String(), 0, os::String(u"\\"),
              os::tr(u"Create atlas")) {
    useCreateAtlasRows(secondRows);
}

}  // namespace screens
