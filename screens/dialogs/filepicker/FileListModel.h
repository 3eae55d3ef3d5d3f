// The rows of the file picker: the folders of the current folder first,
// then its files that match the filters, each sorted without regard to
// case.  An empty current folder is the top level ("My device"), which
// lists the path alias table's entries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "ui/lists/ListAdapter.h"

namespace graphics {
class BitmapImage;
struct ImageSpec;
}  // namespace graphics

namespace screens {

struct FileItem {
    FileItem();
    ~FileItem();

    os::String path;
    os::String dateText;
    os::String sizeText;
    std::uint8_t isFolder = 0;
    std::uint8_t hasMatchingFiles = 0;
    std::uint8_t hasSecondMatches = 0;
    std::uint8_t hasSubfolders = 0;
    const graphics::ImageSpec* icon = nullptr;
    // In thumbnail mode the file's own picture at the thumbnail size; null
    // when it could not be read (the icon is drawn then).
    os::RefPtr<graphics::BitmapImage> thumbnail;
    os::String displayName;
};

class FileListModel : public ui::ListAdapter {
public:
    FileListModel(const os::String& purposeKey, const os::String& rootPath);

    // The folder a purpose opens in when nothing else is given.
    static os::String defaultFolder(const os::String& purposeKey);
    // currentFolder from the start path, clamped to the root.
    void setStart(const os::String& startPath);
    // Lists currentFolder again and selects row 0.
    void fill();
    // The thumbnail size: the drawn size of the file icon, which follows the skin.
    void readThumbnailSize();
    // The rows' icons, and in thumbnail mode their pictures, again.
    void updateIcons();

    std::int32_t count() override { return static_cast<std::int32_t>(items_.size()); }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // The row backgrounds: the list's own, or with the select-folder action
    // area (the folder modes), or the atlas creation's.
    enum class RowLook : std::uint8_t { kPlain, kSelectFolder, kCreateAtlas };
    void setRowLook(RowLook look);
    RowLook rowLook() const { return rowLook_; }

    const FileItem* item(std::int32_t row) const;
    // The row whose item has that file name (without regard to case), or -1.
    std::int32_t rowOf(const os::String& name) const;
    const std::vector<std::unique_ptr<FileItem>>& items() const { return items_; }

    // The filters that select the files shown; secondFilters, when not
    // empty, select them instead and mark folders by their own matches.
    std::vector<FilterRow> filters;
    std::vector<FilterRow> secondFilters;
    // The folders that hold files matching a filter get the marked icons.
    std::uint8_t markMatchingFolders = 1;
    os::String purposeKey;
    os::String startPath;
    os::String currentFolder;
    os::String rootPath;
    std::uint8_t foldersOnly = 0;
    // The files of the "Images" purpose show their pictures.
    std::uint8_t thumbnails = 0;
    std::int32_t thumbWidth = 0;
    std::int32_t thumbHeight = 0;

private:
    std::vector<std::unique_ptr<FileItem>> items_;
    RowLook rowLook_ = RowLook::kPlain;
};

// Whether the file name matches one of the mask's ";"-separated patterns.
bool maskMatches(const os::String& mask, const os::String& fileName);

}  // namespace screens
