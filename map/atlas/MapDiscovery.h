// Where an atlas's maps are and where its index file lives: cheap tests on a
// path given by the user (MapScan), the description of one atlas on disk
// (AtlasLocation) and the two ways of listing its candidate map files
// (MapFolderSource over folders, MapListSource over a map list file).
#pragma once

#include <vector>

#include "base/text/String.h"
#include "map/atlas/AtlasMapEntry.h"

namespace os {
class InputStream;
}

namespace map {

class MapScan {
public:
    // A folder with a "ym7", "ym3" or "ym2" file somewhere below it, or a
    // file with one of those extensions (any case).  Files are not opened.
    static bool isMapLocation(const os::String& path);
    // folderAndMask is a folder joined with a wildcard mask ("\maps\*.ym7"):
    // whether the folder tree holds a matching file.
    static bool hasMatchingFile(const os::String& folderAndMask);
    // How many recognised map files match mask below folder: 0, 1, or 2 for
    // more than one.  firstFile receives the first one found.
    static int countMapFiles(const os::String& folder, const os::String& mask, os::String& firstFile);
    // The folder's one recognised "ym7" or "ym3" file; false (file emptied)
    // when there is none or more than one.
    static bool findSingleMapFile(const os::String& folder, os::String& file);
};

// One atlas on disk.  Copies are deep.
class AtlasLocation {
public:
    // The ordinary form: path is a folder or a single container file.
    AtlasLocation(const os::String& path, bool versioned);
    // The index lies in indexFolder (the atlas folder cannot be written).
    AtlasLocation(const os::String& path, const os::String& indexFolder, bool versioned);
    // The maps are spread over folders (the "Maps" folders of all content
    // roots); never a single-file atlas.  Unless it stores full paths, an
    // index in another folder than path is one kept elsewhere.
    AtlasLocation(const os::String& path, const std::vector<os::String>& folders,
                  const os::String& indexFolder, bool versioned);

    // "Index.078.yti" when versioned, else "Index.yti".
    static os::String indexName(bool versioned);

    std::vector<os::String> folders;
    os::String path;
    bool singleFile = false;
    bool indexElsewhere = false;
    // The maps of several folders in one index (the atlas folder is
    // read-only, or another of the folders holds containers itself): the
    // index then keeps full paths.
    bool merged = false;
    // The container file itself for a single-file atlas, else the index file.
    os::String indexPath;

private:
    void settle(const os::String& indexFolder, bool versioned, bool elsewhere);
};

// Which atlas a path chosen by the user stands for, as the start-up code
// and the atlas screens build it.
class AtlasScan {
public:
    // The default maps folder or one of the content roots' "Maps" folders:
    // the atlas over all "Maps" folders with its index in the content root.
    // Otherwise the ordinary form, whose index goes to the content root when
    // it is missing and the atlas folder is read-only.
    static AtlasLocation collectAtlases(const os::String& path, bool versioned);
    // Whether both paths stand for one atlas: their (versioned) index files
    // are the same.
    static bool sameAtlas(const os::String& a, const os::String& b);
    // Whether path stands for the atlas of the chosen maps folder; false
    // while none is chosen.
    static bool isChosenAtlas(const os::String& path);
    // Whether the chosen atlas is the one of the default maps folder.
    static bool hasDefaultAtlas();
};

class MapFileSource {
public:
    virtual ~MapFileSource() = default;
    // Appends the files matching the wildcard mask; false when listing failed.
    virtual bool listFiles(const os::String& mask, std::vector<MapFileRef>& out) = 0;
};

class MapFolderSource : public MapFileSource {
public:
    explicit MapFolderSource(const AtlasLocation& location);
    // Walks every folder in order; a folder that cannot be listed stops the
    // walk with false, keeping what was appended before it.
    bool listFiles(const os::String& mask, std::vector<MapFileRef>& out) override;

    const std::vector<os::String>& folders() const { return folders_; }

private:
    std::vector<os::String> folders_;
};

class MapListSource : public MapFileSource {
public:
    MapListSource(const os::String& listPath, const os::String& atlasPath);
    // Clears out, then gives the listed files whose names match mask.  The
    // list is read on first use; a line naming a missing file throws
    // os::FileNotFoundException ("File '%ls' was not found").
    bool listFiles(const os::String& mask, std::vector<MapFileRef>& out) override;

    // Reads list lines from stream into files, resolved against baseFolder;
    // files read before a missing one stay.  The list file's reader, open for
    // readers of list data from elsewhere.
    static void readList(os::InputStream& stream, const os::String& baseFolder,
                         std::vector<os::String>& files);

    const os::String& baseFolder() const { return baseFolder_; }

private:
    os::String listPath_;
    os::String baseFolder_;
    std::vector<os::String> files_;
};

}  // namespace map
