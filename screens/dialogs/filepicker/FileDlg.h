// The file picker of the settings pages and the import and export commands:
// the caller hands it a purpose key (under which the picker remembers the
// folder and the file type the user chose last), the filter rows to offer
// and a start path, and gets back the chosen path.  FileDlg is the modal
// list dialog that walks the device's folders; the run functions build it
// and run it through the application.  Tests of the callers install a
// scripted FilePicker in its place.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "base/text/Translate.h"
#include "ui/layouts/RecordWithTwoStrings.h"
#include "ui/lists/ListPageDlg.h"

namespace ui {
class ChoiceButton;
class DialogTextEdit;
class ImageButton;
class ListView;
class ListViewListener;
class UIEvent;
}  // namespace ui

namespace screens {

// One file type of the picker: its display name, the mask that selects
// its files ("first"; several patterns separated by ";", empty for all the
// types of the list) and the extension a saved file gets ("second", without
// the dot, may be empty).
using FilterRow = ui::RecordWithTwoStrings;

// The rows of one run, owned by the caller's list.
using FilterRows = std::vector<std::unique_ptr<FilterRow>>;

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // Lets the user choose an existing file; true with path holding it.
    virtual bool open(const os::String& key, const FilterRows& rows, os::String& path) = 0;
    // Lets the user choose a file name and a row, starting at preselected
    // (which may be one past the last row); the chosen row with path holding
    // the name, -1 when cancelled.
    virtual std::int32_t save(const os::String& key, const FilterRows& rows, os::String& path,
                              std::int32_t preselected) = 0;
    // Lets the user choose a folder under root, starting in start, among
    // folders that hold files of the rows; true with chosen holding it.  A
    // picker without a folder choice chooses nothing.
    virtual bool chooseFolder(const os::String& /*title*/, const FilterRows& /*rows*/,
                              const os::String& /*start*/, const os::String& /*root*/,
                              os::String& /*chosen*/) {
        return false;
    }
    // Lets the user choose the folder of a new atlas, as the atlas creation
    // variant of the dialog does; true with chosen holding it.  A picker
    // without that choice chooses nothing.
    virtual bool chooseAtlasFolder(const FilterRows& /*rows*/, const FilterRows& /*secondRows*/,
                                   os::String& /*chosen*/) {
        return false;
    }
};

class FileListModel;

class FileDlg : public ui::ListPageDlg {
public:
    // Open a file under a name to save, open a file, choose a folder, choose
    // a writable folder, choose a folder of the caller's.
    enum Mode : std::int32_t { kSave = 0, kOpen = 1, kFolder = 2, kWritableFolder = 3, kCallersFolder = 4 };
    // The dialog buttons' commands.
    static constexpr std::int32_t kNewFolderCommand = 1;
    static constexpr std::int32_t kUpCommand = 2;

    // path: the start path (in save mode also the name); root: the top the
    // user may reach ("\" for the whole device); caption: mode 4's own.
    FileDlg(std::int32_t mode, const os::String& purposeKey, const FilterRows& rows, const os::String& path,
            std::int32_t initialType, const os::String& root, const os::String& caption = os::String());
    ~FileDlg() override;

    // Not owned; null removes it.  While one is installed the run
    // functions hand it the run instead of opening the dialog.
    static void install(FilePicker* picker);
    static FilePicker* installed();

    // The atlas creation variant: the path is cleared first; true when a
    // folder was chosen.
    static bool runCreateAtlas(const FilterRows& rows, const FilterRows& secondRows, os::String& path);
    // Mode 4 under a given root; true when chosen.
    static bool runFolder(const os::String& key, const FilterRows& rows, os::String& path,
                          const os::String& root);
    // True when a file was chosen; path then holds it and is otherwise left.
    static bool run(const os::String& key, const FilterRows& rows, os::String& path);
    // The row chosen for saving, -1 when cancelled.
    static std::int32_t runSave(const os::String& key, const FilterRows& rows, os::String& path,
                                std::int32_t preselected);
    // A folder under root, with the caption title (translated here); path
    // is the start folder and, when a folder was chosen, the result.
    static bool pickFolder(const char16_t* title, const FilterRows& rows, os::String& path,
                           const os::String& root);

    ui::ListView* listView() override { return list_; }
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void onButtonCommand(std::int32_t commandId, bool& handled, std::int32_t command) override;

    // --- What the user does --------------------------------------------------------
    // ".." goes up (from "\" to the top level); an empty path or a folder
    // is taken as it is; anything else is a name in the current folder.
    void navigate(const os::String& path, bool goingUp);
    // A tap on a row: a folder is entered, a file (or in the folder modes a
    // folder row's action) chooses.
    void activateRow(std::int32_t row);
    void selectRow(std::int32_t row);
    void up();
    // Goes to the chain's entry.
    void chooseChainEntry(std::int32_t index);
    // Asks for a name and makes the folder in the current one.
    void newFolder();
    // The Ok button: in the folder modes the current folder itself.
    void okButton();
    // Runs OK with the selected row; true when the dialog ended with a choice.
    bool ok();
    void setFilter(std::int32_t index);
    void setName(const os::String& name);
    // The dialog's confirm key: a selected folder row is entered in the
    // modes 1 to 3, otherwise OK runs with the selected row.
    void confirmKey();
    bool keyUp(std::uint16_t key) override;
    // Coming back on top: the skin may have changed the thumbnail size
    // meanwhile, so the rows' pictures are made again.
    void resume() override;

    // --- State -----------------------------------------------------------------------
    const os::String& currentFolder() const;
    // The chain's paths from the root down to the current folder ("" for the
    // top level) and their captions.
    const std::vector<os::String>& chainPaths() const { return chainPaths_; }
    const std::vector<os::String>& chainNames() const { return chainNames_; }
    const os::String& name() const { return name_; }
    const os::String& chosenPath() const { return result_; }
    bool chosen() const { return chosen_ != 0; }
    std::int32_t chosenFilter() const { return chosenFilter_; }
    std::int32_t filterIndex() const { return filterIndex_; }
    std::int32_t mode() const { return mode_; }
    bool okEnabled() const;
    bool upEnabled() const { return chainPaths_.size() >= 2; }
    bool newFolderEnabled() const;
    FileListModel& model() const { return *model_; }
    ui::ImageButton* backButton() const { return backButton_; }
    ui::ChoiceButton* folderChoice() const { return folderChoice_; }
    ui::ChoiceButton* typeChoice() const { return typeChoice_; }
    ui::DialogTextEdit* nameField() const { return nameField_; }
    ui::ImageButton* okButtonWidget() const { return okButton_; }
    const std::vector<std::int32_t>& scrollHistory() const { return scrollHistory_; }

protected:
    // The atlas creation variant's rows and second filters.
    void useCreateAtlasRows(const FilterRows& secondRows);

private:
    void buildBody(const os::String& path);
    void applyFilter();
    // In save mode: the name's extension follows a change of the file type.
    void renameForType(const os::String& oldExtension, const os::String& newExtension);
    void buildChain();
    void updateButtons();
    // The path with its aliases resolved, as the user knows it.
    static os::String shownPath(const os::String& path);

    std::int32_t mode_;
    os::String purposeKey_;
    std::vector<FilterRow> filters_;
    std::unique_ptr<FileListModel> model_;
    ui::ListView* list_ = nullptr;
    ui::ImageButton* okButton_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    ui::ImageButton* upButton_ = nullptr;
    ui::ImageButton* newFolderButton_ = nullptr;
    ui::ChoiceButton* folderChoice_ = nullptr;
    ui::ChoiceButton* typeChoice_ = nullptr;
    ui::DialogTextEdit* nameField_ = nullptr;
    std::unique_ptr<ui::ListViewListener> rowActions_;
    std::vector<std::int32_t> scrollHistory_;
    std::vector<os::String> chainPaths_;
    std::vector<os::String> chainNames_;
    std::int32_t filterIndex_ = 0;
    std::int32_t chosenFilter_ = 0;
    os::String name_;
    os::String result_;
    os::String rootPath_;
    std::uint8_t chosen_ = 0;
};

// The folder choice of the atlas creation screen: mode 4 under the whole
// device, opening at the top level, with rows of its own.
class CreateAtlasDlg : public FileDlg {
public:
    CreateAtlasDlg(const FilterRows& rows, const FilterRows& secondRows);
};

}  // namespace screens
