#include "screens/dialogs/filepicker/FileDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "graphics/skin/NamedImages.h"
#include "screens/dialogs/filepicker/FileListModel.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;

namespace {

FilePicker* g_picker = nullptr;

// Title button kinds.
constexpr std::int32_t kBackKind = 1;
constexpr std::int32_t kOkKind = 2;

// The characters a file or folder name may not hold.
constexpr char16_t kExcludedNameChars[] = u"\\/?:*\"><|.";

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

bool isRealFolder(const os::String& folder) {
    return !folder.isEmpty() && os::File::isDirectory(os::Path(folder));
}

}  // namespace

// --- The run functions ------------------------------------------------------------------------

void FileDlg::install(FilePicker* picker) { g_picker = picker; }

FilePicker* FileDlg::installed() { return g_picker; }

namespace {

// Runs the dialog modally; true with a choice.
bool runModal(FileDlg& dlg) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    application->runModal(&dlg);
    return dlg.chosen();
}

}  // namespace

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
    if (row < 0 || static_cast<std::size_t>(row) >= std::max<std::size_t>(rows.size(), 1)) return -1;
    path = chosen;
    return row;
}

bool FileDlg::pickFolder(const char16_t* title, const FilterRows& rows, os::String& path,
                         const os::String& root) {
    // The picker works on its own copy, so a cancelled or failed choice
    // leaves the caller's folder as it was.
    os::String chosen = path;
    if (g_picker) {
        if (!g_picker->chooseFolder(os::tr(title), rows, path, root, chosen)) return false;
    } else {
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

    model_ = std::make_unique<FileListModel>(purposeKey, root);
    model_->foldersOnly = mode == kFolder || mode == kWritableFolder ? 1 : 0;
    list_ = new ui::ListView(contentWidget(), model_.get(), true, false);
    list_->setHighlight(false);

    if (mode == kSave || mode == kOpen) {
        filterIndex_ = settings::Settings::instance().BrowserFilters.get(purposeKey, initialType);
        if (filterIndex_ < 0 || static_cast<std::size_t>(filterIndex_) >= filters_.size()) filterIndex_ = 0;
    }

    backButton_ = addLeftButton(kBackKind, os::String());
    okButton_ = addRightButton(kOkKind, os::String());
    setButtonBar(true, false);
    newFolderButton_ = addDialogButton(os::tr(u"New folder"), img::kBmFolderCreate, &img::kBmFolderCreateP,
                                       &img::kBmFolderCreateD, kNewFolderCommand);
    upButton_ =
        addDialogButton(os::tr(u"Up"), img::kBmFolderUp, &img::kBmFolderUpP, &img::kBmFolderUpD, kUpCommand);

    if (mode == kSave) name_ = path;
    model_->setStart(mode == kSave ? os::Path(path).folder() : path);
    applyFilter();
    if (mode == kSave) {
        if (name_.find(u'.') < 0 && !filters_.empty()) {
            const os::String& extension = filters_[static_cast<std::size_t>(filterIndex_)].second;
            if (!extension.isEmpty()) {
                name_.appendChar(u'.');
                name_.append(extension);
            }
        }
        name_ = os::Path(name_).fileName();
        model_->setSelectedRow(model_->rowOf(name_));
    }
    buildChain();
    updateButtons();
}

FileDlg::~FileDlg() {
    // The list goes with the tree before its model.
    root_.reset();
}

const os::String& FileDlg::currentFolder() const { return model_->currentFolder; }

os::String FileDlg::shownPath(const os::String& path) { return os::Path(path).resolveAlias(); }

void FileDlg::applyFilter() {
    model_->filters.clear();
    if (filters_.empty()) {
        model_->filters.push_back(FilterRow({u"*", nullptr}, os::String(u"*"), os::String()));
    } else {
        const FilterRow& chosen = filters_[static_cast<std::size_t>(filterIndex_)];
        if (chosen.first.isEmpty() || mode_ == kCallersFolder)
            model_->filters = filters_;
        else
            model_->filters.push_back(chosen);
    }
    model_->fill();
}

void FileDlg::setFilter(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= filters_.size()) return;
    filterIndex_ = index;
    applyFilter();
    list_->ensureVisible();
}

void FileDlg::buildChain() {
    chainPaths_.clear();
    chainNames_.clear();
    const os::String& root = rootPath_;
    chainPaths_.push_back(root == u"\\" ? os::String() : root);
    chainNames_.push_back(root == u"\\" ? os::tr(u"My device") : os::tr(purposeKey_.c_str()));
    const os::String& current = model_->currentFolder;
    if (current.isEmpty() || current == chainPaths_.front()) return;
    // Every folder from below the root down to the current one.
    std::vector<os::String> below;
    for (os::Path p(current); !p.isEmpty(); p = p.parent()) {
        if (p.text() == chainPaths_.front()) break;
        below.push_back(p.text());
        if (p.isRoot() || p.text() == u"\\") break;
    }
    std::reverse(below.begin(), below.end());
    for (const os::String& p : below) {
        chainPaths_.push_back(p);
        chainNames_.push_back(os::Path(p).displayName());
    }
}

bool FileDlg::okEnabled() const {
    if (mode_ == kOpen) return false;
    if (!isRealFolder(model_->currentFolder)) return false;
    return mode_ != kSave || !name_.trim().isEmpty();
}

bool FileDlg::newFolderEnabled() const {
    return isRealFolder(model_->currentFolder) && os::File::isWritableFolder(os::Path(model_->currentFolder));
}

void FileDlg::updateButtons() {
    if (okButton_) okButton_->setDisabled(!okEnabled());
    if (upButton_) upButton_->setDisabled(!upEnabled());
    if (newFolderButton_) newFolderButton_->setDisabled(!newFolderEnabled());
}

void FileDlg::navigate(const os::String& path, bool goingUp) {
    const os::String left = model_->currentFolder;
    os::String next;
    if (path == u"..") {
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
        const std::int32_t row = model_->rowOf(os::Path(left).fileName());
        std::int32_t top = 0;
        if (!scrollHistory_.empty()) {
            top = scrollHistory_.back();
            scrollHistory_.pop_back();
        }
        list_->scrollToRow(top);
        if (row >= 0) model_->setSelectedRow(row);
    } else {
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
    const bool parent = static_cast<std::size_t>(index) + 2 == chainPaths_.size();
    if (!parent) scrollHistory_.clear();
    if (parent)
        navigate(os::String(u".."), true);
    else
        navigate(chainPaths_[static_cast<std::size_t>(index)], false);
}

void FileDlg::selectRow(std::int32_t row) {
    model_->setSelectedRow(row);
    const FileItem* item = model_->item(row);
    if (mode_ != kSave || !item || item->isFolder) return;
    const os::String base = os::Path(item->path).withoutExtension();
    if (!base.isEmpty()) name_ = base;
    updateButtons();
}

void FileDlg::activateRow(std::int32_t row) {
    const FileItem* item = model_->item(row);
    if (!item) return;
    if (item->isFolder && mode_ <= kWritableFolder && mode_ != kCallersFolder) {
        // Entering a folder keeps the scroll position to come back to.
        scrollHistory_.push_back(list_->topRow());
        navigate(item->path, false);
        return;
    }
    selectRow(row);
    ok();
}

void FileDlg::okButton() {
    if (!okEnabled()) return;
    // In the folder modes the current folder itself is chosen.
    if (mode_ >= kFolder) model_->setSelectedRow(-1);
    ok();
}

bool FileDlg::ok() {
    os::String chosen;
    const os::String& current = model_->currentFolder;
    if (mode_ == kSave) {
        os::String name = name_.trim();
        if (name.isEmpty()) return false;
        if (os::Path(name).extension().isEmpty() && !filters_.empty()) {
            const os::String& extension = filters_[static_cast<std::size_t>(filterIndex_)].second;
            if (!extension.isEmpty()) {
                if (!name.endsWith(os::String(u"."))) name.appendChar(u'.');
                name.append(extension);
            }
        }
        chosen = os::Path(current).join(name).text();
        if (os::File::exists(os::Path(chosen))) {
            const os::String question =
                os::String::format(os::tr(u"'%ls' already exists.\nDo you want to replace it?").c_str(),
                                   shownPath(chosen).c_str());
            if (!ui::DialogServices::askYesNo(question)) return false;
        }
    } else {
        const FileItem* item = model_->item(model_->selectedRow());
        if (mode_ == kOpen && item && item->isFolder) return false;
        const os::String candidate = item ? os::Path(item->path).fileName() : os::String();
        chosen = current.isEmpty() ? candidate : os::Path(current).join(candidate).text();
        if (mode_ == kWritableFolder && !os::File::isWritableFolder(os::Path(chosen))) {
            ui::showError(os::String(),
                          os::tr(u"Can't write to selected folder. Please choose another one."));
            return false;
        }
    }
    if (chosen.isEmpty()) return false;
    result_ = chosen;
    settings::Settings& s = settings::Settings::instance();
    {
        os::SettingsUpdateGuard batch(s.registry());
        s.BrowserPaths.set(purposeKey_, current);
        if (mode_ == kSave || mode_ == kOpen) {
            chosenFilter_ = filterIndex_;
            s.BrowserFilters.set(purposeKey_, filterIndex_);
        } else {
            chosenFilter_ = 0;
        }
    }
    chosen_ = 1;
    closed = true;
    result = 0;
    return true;
}

void FileDlg::newFolder() {
    if (!newFolderEnabled()) return;
    ui::EntryDialogRequest request;
    request.caption = os::tr(u"Create folder");
    request.mode = 1;
    for (const char16_t* c = kExcludedNameChars; *c; ++c) request.characters.pushBack(*c);
    os::String text = os::tr(u"New Folder");
    for (;;) {
        request.text = text;
        if (ui::EntryDialogs::run(request, text) != 1) return;
        text = text.trim();
        if (text.isEmpty() || text.findAnyOf(os::String(kExcludedNameChars)) >= 0) return;
        const os::Path folder = os::Path(model_->currentFolder).join(text);
        if (os::File::exists(folder)) {
            ui::showError(os::String(),
                          os::String::format(
                              os::tr(u"Folder '%ls' already exists. Please select a different name.").c_str(),
                              text.c_str()));
            continue;
        }
        // A folder that cannot be made leaves the list as it was.
        if (os::File::createDirectory(folder, false)) model_->fill();
        updateButtons();
        return;
    }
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

void FileDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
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

}  // namespace screens
