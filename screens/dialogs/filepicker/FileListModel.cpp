/*
 * Reads one folder into rows for the picker and draws them. setStart() turns a start path into the
 * folder to open, and fill() then lists it, sorts the rows, gives them pictures through
 * updateIcons() and selects the first one. A change of folder or filters therefore needs a new
 * fill(), while a new icon size needs only readThumbnailSize() followed by updateIcons(). The
 * filters choose the files that become rows and also tell which folders hold matching files.
 * drawContent() works from the stored rows and does not read the folder again.
 */
#include "screens/dialogs/filepicker/FileListModel.h"

#include <algorithm>

#include "app/content/ContentFolders.h"
#include "base/collections/Vector.h"
#include "base/datetime/DateTime.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"

namespace screens {

namespace img = graphics::img;

namespace {

// Purpose keys compare without regard to case, so "images" and "Images" are the same key.
bool sameKey(const os::String& a, const char16_t* b) { return a.lowerCopy() == os::String(b).lowerCopy(); }

// The empty path, which stands for the top level, does not count as a folder here.
bool isFolder(const os::String& path) { return !path.isEmpty() && os::File::isDirectory(os::Path(path)); }

// Looks at the files directly in the folder, not in its subfolders, and stops at the first match.
// With no filters it answers before opening the folder, so an empty second list costs no extra
// walk.
bool anyMatch(const os::String& folder, const std::vector<FilterRow>& filters) {
    if (filters.empty()) return false;
    os::RefPtr<os::DirectoryIterator> it =
        os::DirectoryIterator::openIn(os::Path(folder), os::String(u"*"), false);
    for (os::Path entry = it->next(); !entry.isEmpty(); entry = it->next()) {
        if (!it->isFile()) continue;
        for (const FilterRow& filter : filters)
            if (!filter.first.isEmpty() && maskMatches(filter.first, entry.fileName())) return true;
    }
    return false;
}

// One entry is enough for the answer, so the folder is not read to its end.
bool hasSubfolder(const os::String& folder) {
    os::RefPtr<os::DirectoryIterator> it =
        os::DirectoryIterator::openIn(os::Path(folder), os::String(u"*"), true);
    return !it->next().isEmpty();
}

// The image file's picture scaled to the size; null when the file is not
// an image the program reads.
os::RefPtr<graphics::BitmapImage> thumbnailOf(const os::String& path, std::int32_t width,
                                              std::int32_t height) {
    if (width <= 0 || height <= 0) return {};
    try {
        graphics::Bitmap decoded(path);
        if (!graphics::drawableWithFormat(decoded) || decoded.width() <= 0 || decoded.height() <= 0)
            return {};
        // The new bitmap's first reference is taken over by adopt(); the same holds for the image
        // returned below.
        os::RefPtr<graphics::Bitmap> scaled =
            os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(width, height));
        if (!scaled->isValid()) return {};
        // The plain copy is used only between equal formats; otherwise the blend converts, at full
        // opacity. Both stretch the whole picture to the given size, so its proportions are not
        // kept.
        if (decoded.format() == scaled->format())
            graphics::Painter::stretchBlit(decoded, *scaled, 0, 0, width, height, 0, 0, decoded.width(),
                                           decoded.height());
        else
            graphics::Painter::stretchBlend(decoded, *scaled, 0, 0, width, height, 0, 0, decoded.width(),
                                            decoded.height(), 255, false);
        return os::RefPtr<graphics::BitmapImage>::adopt(new graphics::BitmapImage(scaled));
    } catch (const os::Exception&) {
        // A file that cannot be decoded just has no thumbnail, and the listing goes on with its
        // other rows.
        return {};
    }
}

}  // namespace

namespace {

// Date and size with one blank between them when both are there. fill() sets neither for a folder,
// so a folder row has no details.
os::String detailsOf(const FileItem& item) {
    os::String details = item.dateText;
    if (!item.sizeText.isEmpty()) {
        if (!details.isEmpty()) details.appendChar(u' ');
        details.append(item.sizeText);
    }
    return details;
}

}  // namespace

FileItem::FileItem() = default;
FileItem::~FileItem() = default;

// True when at least one pattern of the mask fits, ignoring case. For "*.jpg; *.png" and "A.PNG"
// the second part is trimmed to "*.png" and matches. Empty parts, as after a closing ";", are
// skipped, so an empty mask matches nothing.
bool maskMatches(const os::String& mask, const os::String& fileName) {
    os::Vector<os::String> patterns;
    mask.split(os::String(u";"), patterns);
    for (const os::String& pattern : patterns) {
        const os::String trimmed = pattern.trim();
        // wildcardMatch() reports a match as 0.
        if (!trimmed.isEmpty() && os::Path::wildcardMatch(trimmed, fileName, os::Path::MatchCaseFold) == 0)
            return true;
    }
    return false;
}

// Only the key Images turns thumbnails on. The single "*" row lets a model list all files until
// its filters are replaced.
FileListModel::FileListModel(const os::String& key, const os::String& root)
    : ListAdapter(false), purposeKey(key), rootPath(root), thumbnails(sameKey(key, u"Images") ? 1 : 0) {
    setEmptyText(os::tr(u"Folder is empty."));
    readThumbnailSize();
    filters.push_back(FilterRow({u"*", nullptr}, os::String(u"*"), os::String()));
}

// The folder for a purpose when the start path names none. The fixed keys return their folder
// without a check that it exists; setStart() climbs to a parent if it does not. Other keys use the
// remembered folder, or "\" once that is gone.
os::String FileListModel::defaultFolder(const os::String& key) {
    if (sameKey(key, u"RteExportFormat")) return app::ContentFolders::routeExportFolder();
    if (sameKey(key, u"WptImportFormat")) return app::ContentFolders::waypointImportFolder();
    if (sameKey(key, u"WptExportFormat")) return app::ContentFolders::waypointExportFolder();
    if (sameKey(key, u"TripExportFormat")) return app::ContentFolders::tripExportFolder();
    if (sameKey(key, u"CreateAtlas")) {
        const os::Path maps = app::ContentFolders::defaultMapsFolder();
        return maps.isEmpty() ? os::String(u"\\") : maps.text();
    }
    const os::String stored = settings::Settings::instance().BrowserPaths.get(key, os::String(u"\\"));
    return isFolder(stored) ? stored : os::String(u"\\");
}

// Settles the folder to open from a path that may end in a file name. "\Music\new.mp3" is no
// folder, so the last loop drops the name and leaves "\Music"; a bare "new.mp3" is first joined to
// the default folder and then loses its name the same way.
void FileListModel::setStart(const os::String& path) {
    startPath = path;
    currentFolder = os::Path::normalize(path);
    if (currentFolder.isEmpty())
        currentFolder = defaultFolder(purposeKey);
    else if (!isFolder(currentFolder) && !os::Path(currentFolder).isAbsolute())
        currentFolder = os::Path::joinPath(defaultFolder(purposeKey), currentFolder).text();
    // Done before the climb, so that the loop starts within the root and stops there instead of
    // passing it.
    if (!rootPath.isEmpty() && !os::Path(currentFolder).isUnder(rootPath)) currentFolder = rootPath;
    // "\", the root and the empty path end the loop even if they are not found as folders.
    while (!currentFolder.isEmpty() && currentFolder != u"\\" && currentFolder != rootPath &&
           !isFolder(currentFolder))
        currentFolder = os::Path(currentFolder).parent().text();
}

// Rebuilds all rows, which frees the old items: pointers got from item() end here. The selection
// goes back to the first row.
void FileListModel::fill() {
    items_.clear();
    // The empty folder is the top level, which lists the alias prefixes. A root below "\" must not
    // show it, so the root itself is listed instead.
    if (currentFolder.isEmpty() && !rootPath.isEmpty() && rootPath != u"\\") currentFolder = rootPath;
    if (currentFolder.isEmpty()) {
        os::Vector<os::String> prefixes;
        os::Path::aliasPrefixes(prefixes);
        for (const os::String& prefix : prefixes) {
            auto item = std::make_unique<FileItem>();
            item->path = prefix;
            item->isFolder = 1;
            item->displayName = os::Path(prefix).displayName();
            items_.push_back(std::move(item));
        }
    } else {
        // The second filters, when given, choose the files shown, while the folder marks below are
        // worked out for both lists separately.
        const std::vector<FilterRow>& shown = secondFilters.empty() ? filters : secondFilters;
        os::RefPtr<os::DirectoryIterator> it =
            os::DirectoryIterator::openIn(os::Path(currentFolder), os::String(u"*"), false);
        for (os::Path entry = it->next(); !entry.isEmpty(); entry = it->next()) {
            const bool folder = it->isDirectory();
            if (!folder) {
                // Folders are listed whatever the filters say, since the user must be able to walk
                // through them.
                if (foldersOnly || !it->isFile()) continue;
                bool matches = false;
                // A row with an empty mask adds no files of its own.
                for (const FilterRow& filter : shown)
                    matches |= !filter.first.isEmpty() && maskMatches(filter.first, entry.fileName());
                if (!matches) continue;
            }
            auto item = std::make_unique<FileItem>();
            item->path = entry.text();
            item->isFolder = folder ? 1 : 0;
            item->displayName = entry.fileName();
            if (folder) {
                // These three answers read the subfolder itself, up to three walks for each folder
                // row. They are kept in the item so that updateIcons() can run again without
                // reading the disk for them.
                item->hasSubfolders = hasSubfolder(item->path) ? 1 : 0;
                item->hasMatchingFiles = anyMatch(item->path, filters) ? 1 : 0;
                item->hasSecondMatches = anyMatch(item->path, secondFilters) ? 1 : 0;
            } else {
                os::Units::formatByteSize(item->sizeText, os::File::size(entry), false);
                // The local time text, a blank and the local date text.
                const os::DateTime modified = os::File::modificationTime(entry);
                if (modified.isValid()) {
                    // Only a time marked as UTC is converted; a local one would otherwise be
                    // shifted twice.
                    const os::DateTime local = modified.utc ? modified.toLocal() : modified;
                    item->dateText = os::Locale::instance().formatDate(local, 1);
                    item->dateText.appendChar(u' ');
                    item->dateText.append(os::Locale::instance().formatDate(local, 2));
                }
            }
            items_.push_back(std::move(item));
        }
    }
    // Folders come before files, then the order is by path without regard to case. Entries that
    // compare equal stay as the iterator gave them.
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        if (a->isFolder != b->isFolder) return a->isFolder > b->isFolder;
        return a->path.lowerCopy().less(b->path.lowerCopy());
    });
    // The pictures and the selection are settled before the change is posted, so whoever reacts to
    // it finds complete rows.
    updateIcons();
    setSelectedRow(items_.empty() ? -1 : 0);
    postChanged();
}

// Thumbnails take the size of the file icon, so rows with and without one line up. The size must
// be read before updateIcons() scales to it.
void FileListModel::readThumbnailSize() {
    const graphics::Picture icon = ui::loadPicture(img::kDsTrackFile);
    thumbWidth = icon.naturalWidth;
    thumbHeight = icon.naturalHeight;
}

// Files get the file icon and, for the image purpose, a thumbnail decoded afresh on each call. A
// folder's icon combines two facts: whether it has subfolders, and whether it holds files of the
// first filters, which counts only while markMatchingFolders is set.
void FileListModel::updateIcons() {
    for (auto& item : items_) {
        if (!item->isFolder) {
            item->icon = &img::kDsTrackFile;
            item->thumbnail = thumbnails ? thumbnailOf(item->path, thumbWidth, thumbHeight)
                                         : os::RefPtr<graphics::BitmapImage>();
            continue;
        }
        const bool files = markMatchingFolders && item->hasMatchingFiles;
        if (files && item->hasSubfolders)
            item->icon = &img::kDsFolderFs;
        else if (files)
            item->icon = &img::kDsFolderF;
        else if (item->hasSubfolders)
            item->icon = &img::kDsFolderS;
        else
            item->icon = &img::kDsFolder;
    }
}

// Chooses the row backgrounds. The plain look is only noted and sets no images.
void FileListModel::setRowLook(RowLook look) {
    struct Images {
        // Index 0 is the normal image and index 1 the pressed one, as in the tables below.
        const graphics::ImageSpec* single[2];
        const graphics::ImageSpec* first[2];
        const graphics::ImageSpec* middle[2];
        const graphics::ImageSpec* last[2];
    };
    static const Images kSelectFolder = {
        {&img::kNpListSingleItemSelectFolder, &img::kNpListSingleItemSelectFolderP},
        {&img::kNpListFirstItemSelectFolder, &img::kNpListFirstItemSelectFolderP},
        {&img::kNpListItemSelectFolder, &img::kNpListItemSelectFolderP},
        {&img::kNpListLastItemSelectFolder, &img::kNpListLastItemSelectFolderP}};
    static const Images kCreateAtlas = {
        {&img::kNpListSingleItemCreateAtlas, &img::kNpListSingleItemCreateAtlasP},
        {&img::kNpListFirstItemCreateAtlas, &img::kNpListFirstItemCreateAtlasP},
        {&img::kNpListItemCreateAtlas, &img::kNpListItemCreateAtlasP},
        {&img::kNpListLastItemCreateAtlas, &img::kNpListLastItemCreateAtlasP}};
    rowLook_ = look;
    if (look == RowLook::kPlain) return;
    const Images& images = look == RowLook::kSelectFolder ? kSelectFolder : kCreateAtlas;
    for (int pressed = 0; pressed < 2; ++pressed) {
        // Adding pressed to the slot relies on each pressed slot directly following its normal
        // one.
        setBackground(kSingle + pressed, *images.single[pressed]);
        setBackground(kFirst + pressed, *images.first[pressed]);
        setBackground(kMiddle + pressed, *images.middle[pressed]);
        setBackground(kLast + pressed, *images.last[pressed]);
    }
}

// Null for a row out of range, -1 of an empty list included. The model keeps ownership.
const FileItem* FileListModel::item(std::int32_t row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size()) return nullptr;
    return items_[static_cast<std::size_t>(row)].get();
}

// Compares the last part of the path, not the display name, and ignores case; -1 when no row has
// the name.
std::int32_t FileListModel::rowOf(const os::String& name) const {
    const os::String wanted = name.lowerCopy();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (os::Path(items_[i]->path).fileName().lowerCopy() == wanted) return static_cast<std::int32_t>(i);
    return -1;
}

void FileListModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    // Measuring sets only the height and draws nothing; a missing canvas is treated the same way.
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + minContentHeight();
        return;
    }
    const FileItem* shown = item(currentRow());
    if (!shown) return;
    graphics::Rect text = rect;
    if (shown->thumbnail) {
        const graphics::Point size = shown->thumbnail->size();
        canvas->drawImage(*shown->thumbnail, graphics::Point{rect.x0, rect.y0}, 255, 1);
        // The text starts 4 pixels right of the picture: with a left edge of 10 and a width of 32
        // it begins at 46.
        text.x0 += size.x + 4;
        drawTexts(*canvas, text, shown->displayName, detailsOf(*shown), os::String());
        return;
    }
    const graphics::Picture icon = ui::loadPicture(shown->icon ? *shown->icon : img::kDsTrackFile);
    // An icon without a width draws nothing, and the text then keeps the row's left edge.
    if (icon.naturalWidth > 0) {
        ui::drawFrameBox(*canvas,
                         graphics::Rect(rect.x0, rect.y0, rect.x0 + icon.naturalWidth,
                                        rect.y0 + icon.naturalHeight),
                         shown->icon ? *shown->icon : img::kDsTrackFile);
        text.x0 += icon.naturalWidth + 4;
    }
    drawTexts(*canvas, text, shown->displayName, detailsOf(*shown), os::String());
}

}  // namespace screens
