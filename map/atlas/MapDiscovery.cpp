/*
 * Finds map files on disk and decides which folders and which index file make up an atlas. MapScan
 * walks folder trees to recognise map places and to spot a folder with a single map file;
 * AtlasLocation uses that to settle the index path. AtlasScan chooses between the program's own
 * map folders, which share one index, and an ordinary location, and compares atlases by that index
 * path. The two sources then supply file references, one by walking the location's folders and the
 * other from a text list.
 */
#include "map/atlas/MapDiscovery.h"

#include <memory>

#include "app/content/ContentFolders.h"
#include "base/collections/Vector.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/DataReader.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "map/formats/MapFormatRegistry.h"

namespace map {

namespace {

bool sameText(const os::String& a, const char16_t* b) { return a.compareRangeNoCase(os::String(b)) == 0; }

// Walks the files matching mask below folder, depth first, handing each to
// take until it returns false.  False only when the folder tree could not be
// listed; a missing folder just yields nothing.
template <class Take>
bool walkFiles(const os::String& folder, const os::String& mask, Take take) {
    const os::RefPtr<os::FileEnumerator> files = os::FileEnumerator::create(os::Path(folder), mask);
    // An empty path marks the end of the enumeration, whether it ran out or failed, so failed() is
    // asked after the loop. When take stops the walk early, the answer is true.
    for (os::Path file = files->next(); !file.isEmpty(); file = files->next()) {
        if (!take(file.text())) return true;
    }
    return !files->failed();
}

// Lets a path to a single map file stand for the folder it lies in.
os::String folderOf(const os::String& path) {
    return os::File::isDirectory(os::Path(path)) ? path : os::Path(path).parent().text();
}

// A file directly in folder (not below it) that matches mask.
bool holdsDirectly(const os::String& folder, const char16_t* mask) {
    const os::RefPtr<os::DirectoryIterator> entries =
        os::DirectoryIterator::openIn(os::Path(folder), mask, false);
    for (os::Path entry = entries->next(); !entry.isEmpty(); entry = entries->next()) {
        // A folder whose name happens to fit the mask does not count.
        if (entries->isFile()) return true;
    }
    return false;
}

}  // namespace

// --- MapScan ---------------------------------------------------------------

bool MapScan::hasMatchingFile(const os::String& folderAndMask) {
    // The last component is the mask: "\maps\*.ym7" is split into the folder "\maps" and "*.ym7".
    // The walk stops at the first hit.
    const os::Path whole(folderAndMask);
    bool found = false;
    const bool listed = walkFiles(whole.folder(), whole.fileName(), [&found](const os::String&) {
        found = true;
        return false;
    });
    return listed && found;
}

bool MapScan::isMapLocation(const os::String& path) {
    const os::Path place(path);
    if (!os::File::exists(place)) return false;
    if (os::File::isDirectory(place)) {
        // File names alone decide here; unlike countMapFiles, the files are not checked for being
        // recognised maps.
        for (const char16_t* mask : {u"*.ym7", u"*.ym3", u"*.ym2"}) {
            if (hasMatchingFile(place.join(mask).text())) return true;
        }
        return false;
    }
    const os::String extension = place.extension();
    return isContainerExtension(extension) || sameText(extension, u"ym2");
}

// The result is 0, 1 or 2, where 2 stands for more than one, so the walk can stop at the second
// recognised file. firstFile must come in empty, because a filled one is taken for a file already
// found. A tree that could not be listed gives 0 even if firstFile was set, so go by the count.
int MapScan::countMapFiles(const os::String& folder, const os::String& mask, os::String& firstFile) {
    int count = 0;
    const bool listed = walkFiles(folder, mask, [&](const os::String& file) {
        if (!isRecognisedMapFile(file)) return true;
        if (!firstFile.isEmpty()) {
            count = 2;
            return false;
        }
        firstFile = file;
        return true;
    });
    if (!listed) return 0;
    if (count == 2) return 2;
    return firstFile.isEmpty() ? 0 : 1;
}

bool MapScan::findSingleMapFile(const os::String& folder, os::String& file) {
    os::String first7;
    os::String first3;
    const int a = countMapFiles(folder, os::String(u"*.ym7"), first7);
    const int b = countMapFiles(folder, os::String(u"*.ym3"), first3);
    // The sum has to be exactly 1 across both kinds. One ym7 and one ym3 file add up to 2, which
    // leaves file empty and returns false.
    if (a + b != 1) {
        file = os::String();
        return false;
    }
    file = a == 1 ? first7 : first3;
    return true;
}

// --- AtlasLocation -----------------------------------------------------------

os::String AtlasLocation::indexName(bool versioned) {
    // The number is padded to three digits, which gives "Index.078.yti".
    return versioned ? os::String::format(u"Index.%03d.yti", 78) : os::String(u"Index.yti");
}

AtlasLocation::AtlasLocation(const os::String& path, bool versioned)
    : folders{path}, path(path), indexPath(path) {
    settle(path, versioned, false);
}

AtlasLocation::AtlasLocation(const os::String& path, const os::String& indexFolder, bool versioned)
    : folders{path}, path(path), indexPath(path) {
    settle(indexFolder, versioned, true);
}

void AtlasLocation::settle(const os::String& indexFolder, bool versioned, bool elsewhere) {
    os::String single;
    // The member indexPath still holds the atlas path at this point. If that is a file, the search
    // is skipped, single stays empty and the file itself serves as the index path. A folder with
    // exactly one map file points to that file instead. In both cases indexFolder is not used.
    if (os::File::isFile(os::Path(indexPath)) || MapScan::findSingleMapFile(path, single)) {
        if (!single.isEmpty()) indexPath = single;
        singleFile = true;
        return;
    }
    indexPath = os::Path::joinPath(indexFolder, indexName(versioned)).text();
    indexElsewhere = elsewhere;
}

// Unlike the other constructors, this one does not look for a single map file; the index lies in
// indexFolder in any case. The location is merged when the atlas folder is read-only or when
// another listed folder holds maps directly.
AtlasLocation::AtlasLocation(const os::String& path, const std::vector<os::String>& folders,
                             const os::String& indexFolder, bool versioned)
    : folders(folders), path(path), indexPath(os::Path::joinPath(indexFolder, indexName(versioned)).text()) {
    if (os::File::isReadOnlyFolder(os::Path(path))) {
        merged = true;
        return;
    }
    for (const os::String& folder : folders) {
        if (folder.equals(path)) continue;
        if (holdsDirectly(folder, u"*.ym3") || holdsDirectly(folder, u"*.ym7")) {
            merged = true;
            return;
        }
    }
    // The names are kept relative to the atlas folder, and whoever opens
    // the index knows only where the index lies: one kept in another
    // folder (the content root) must record the atlas folder.
    const os::Path atlasFolder(path);
    // Two folders that each lie under the other are the same folder, and then the index is not
    // elsewhere.
    indexElsewhere = !(atlasFolder.isUnder(indexFolder) && os::Path(indexFolder).isUnder(path));
}

// --- AtlasScan ---------------------------------------------------------------

AtlasLocation AtlasScan::collectAtlases(const os::String& path, bool versioned) {
    os::Vector<os::Path> mapFolders;
    app::ContentFolders::mapFolders(mapFolders);
    // The default maps folder is compared separately, so it counts even when the list of map
    // folders does not contain it.
    bool contentMaps = app::ContentFolders::defaultMapsFolder().text().equals(path);
    for (const os::Path& folder : mapFolders) contentMaps = contentMaps || folder.text().equals(path);
    if (contentMaps) {
        // One index over every card's "Maps" folder, kept in the content
        // root whichever of them was named, so that every name of the
        // program's own atlas finds the same file.
        std::vector<os::String> folders;
        for (const os::Path& folder : mapFolders) folders.push_back(folder.text());
        return AtlasLocation(path, folders, app::ContentFolders::root().text(), versioned);
    }
    AtlasLocation location(path, versioned);
    const os::Path folder(path);
    // An index that already exists in a read-only folder stays in use. Only when there is none,
    // and none could be written there, does the content root take it. A folder with a single map
    // file is not redirected either, since its index path is that existing file.
    if (!os::File::exists(os::Path(location.indexPath)) && os::File::isDirectory(folder) &&
        os::File::isReadOnlyFolder(folder)) {
        return AtlasLocation(path, app::ContentFolders::root().text(), versioned);
    }
    return location;
}

// Two paths are the same atlas when they lead to the same index file, so two different map folders
// of the program compare as equal. Both sides use the versioned name, or the comparison would fail
// on the name alone.
bool AtlasScan::sameAtlas(const os::String& a, const os::String& b) {
    return collectAtlases(a, true).indexPath.equals(collectAtlases(b, true).indexPath);
}

bool AtlasScan::isChosenAtlas(const os::String& path) {
    // With no folder chosen the answer is false, and no empty path is handed to the scan.
    const os::Path chosen = app::ContentFolders::mapsFolderFor();
    return !chosen.isEmpty() && sameAtlas(chosen.text(), path);
}

bool AtlasScan::hasDefaultAtlas() { return isChosenAtlas(app::ContentFolders::defaultMapsFolder().text()); }

// --- Map file sources ------------------------------------------------------

MapFolderSource::MapFolderSource(const AtlasLocation& location) {
    for (const os::String& folder : location.folders) folders_.push_back(folderOf(folder));
}

// Matches are appended to out, each with the folder it was found under. A folder that cannot be
// listed ends the call with false, and what earlier folders delivered stays in out.
bool MapFolderSource::listFiles(const os::String& mask, std::vector<MapFileRef>& out) {
    for (const os::String& folder : folders_) {
        const bool listed = walkFiles(folder, mask, [&](const os::String& file) {
            out.push_back({folder, file});
            return true;
        });
        if (!listed) return false;
    }
    return true;
}

MapListSource::MapListSource(const os::String& listPath, const os::String& atlasPath)
    : listPath_(listPath), baseFolder_(folderOf(atlasPath)) {}

bool MapListSource::listFiles(const os::String& mask, std::vector<MapFileRef>& out) {
    // The list file is read on the first call, and later calls with other masks filter the
    // remembered names.
    if (files_.empty()) {
        os::BufferedInputStream stream(new os::FileInputStream(listPath_), 4096);
        readList(stream, baseFolder_, files_);
    }
    out.clear();
    for (const os::String& file : files_) {
        // The mask is tested against the file name alone, ignoring the folder. The base folder is
        // reported even for a file that the list names by a full path elsewhere.
        if (os::Path::matches(mask, os::Path(file).fileName(), false)) out.push_back({baseFolder_, file});
    }
    return true;
}

void MapListSource::readList(os::InputStream& stream, const os::String& baseFolder,
                             std::vector<os::String>& files) {
    os::DataReader reader(stream);
    reader.setStringMode(os::DataReader::kUtf8);
    bool ended = false;
    // The end flag is tested only after a line has been handled, so a last line without a line
    // break still counts.
    while (!ended) {
        // A line ends at a carriage return, a line feed, a character 0 or
        // the end of the data.
        os::String line;
        for (;;) {
            const char16_t c = reader.readChar();
            if (c == os::DataReader::kEndOfData) {
                ended = true;
                break;
            }
            // A carriage return followed by a line feed ends two lines, the second of them empty
            // and skipped below.
            if (c == u'\r' || c == u'\n' || c == 0) break;
            line.appendChar(c);
        }
        line = line.trim();
        // Trimming comes first, so an indented # also marks a comment and a line of blanks counts
        // as empty.
        if (line.isEmpty() || line.startsWith(os::String(u"#"))) continue;
        const os::Path named(line);
        // A full path that exists is taken as it stands; anything else,
        // relative lines above all, lies in the base folder.
        const bool full = named.isAbsolute() && os::File::exists(named);
        const os::Path file = full ? named : os::Path::joinPath(baseFolder, line);
        // One wrong line stops the whole reading. A folder named in the list is refused too, as
        // the test asks for a file.
        if (!os::File::isFile(file)) throw os::FileNotFoundException(u"File '%ls' was not found", line);
        files.push_back(file.text());
    }
}

}  // namespace map
