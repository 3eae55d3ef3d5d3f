// app::ContentFolders: where downloadable content and some user data live.
//
// Every storage card holds a content root "OrvalisContent" at its top; the
// program has a content root of its own as well.  The functions here find
// those folders, create the missing ones and choose among candidates (the
// download folder, the maps folder, the cache folder, the first folders of
// the exchange dialogs).  None throws: a missing card, a folder that cannot
// be made or a volume whose free space cannot be read is dropped or skipped,
// and the empty path stands for "none".
//
// On Linux the storage cards are the device root followed by the file
// layer's mounted volumes, so the device root's "\OrvalisContent" is both the
// program's content root and the first card's.
#pragma once

#include <cstdint>

#include "base/files/Path.h"

namespace os {
template <class T>
class Vector;
}  // namespace os

namespace app {

class ContentFolders {
public:
    // What the choices ask of the system: the storage cards and the free
    // space of a volume.  Tests install their own to stand for cards of a
    // given size.
    class Storage {
    public:
        virtual ~Storage() = default;
        // The device root, then every mounted volume.
        virtual void listStorageRoots(os::Vector<os::Path>& cards);
        // The bytes free for the caller on the volume holding path.
        virtual bool freeSpace(const os::Path& path, std::uint64_t& bytes);
    };
    // Null puts the system's back.  Not owned.
    static void setStorage(Storage* storage);

    // The program's own content root, created (one level) when missing.
    static os::Path root();
    // base\"OrvalisContent" when it is a folder or can be made; else empty.
    static os::Path contentFolderOn(const os::Path& base);
    // The content roots on the storage cards, the card holding the
    // preferred location first.
    static void contentRoots(os::Vector<os::Path>& roots);
    // root\name for every content root where it is a folder or can be made.
    static void subfolders(os::Vector<os::Path>& folders, const os::String& name);
    // The "Download" subfolders that accept new files.
    static void downloadFolders(os::Vector<os::Path>& folders);
    static void skinFolders(os::Vector<os::Path>& folders);
    static void voiceFolders(os::Vector<os::Path>& folders);
    static void speedcamFolders(os::Vector<os::Path>& folders);
    static void mapFolders(os::Vector<os::Path>& folders);

    // The fixed folder of personal data (trips, GPS logs, scripts), created
    // with its parents when missing.
    static os::Path dataFolder();
    // Appends dataFolder().
    static void dataFolders(os::Vector<os::Path>& folders);
    // The documents folder\"GPS Tracks and Waypoints", created when missing;
    // empty when there is no documents folder.
    static os::Path tracksAndWaypoints();
    static os::Path avatarsFolder();
    static os::Path newsFolder();

    // The cache folder of the run: the first call chooses it (and removes
    // the other candidate), later calls give the same path.
    static os::Path cacheFolder();
    // Forgets the run's cache folder; called when the program ends.
    static void clearCacheFolder();

    // The folder downloads go to, remembered in the setting DownloadFolder.
    static os::Path downloadFolder();
    static os::Path defaultDownloadFolder();
    // The first entry whose volume has the most free bytes; empty for an
    // empty list.
    static os::Path mostFreeSpace(const os::Vector<os::Path>& folders);
    // The maps folder to use when none is configured.
    static os::Path defaultMapsFolder();
    // The maps folder the setting MapFileName names: the default maps folder
    // for the content marker, the stored folder otherwise; empty when none
    // is stored.
    static os::Path mapsFolderFor();
    // Stores the folder in MapFileName, as the content marker when it is one
    // of the content roots' "Maps" folders (letters compared exactly).
    static void rememberMapsFolder(const os::Path& folder);
    static bool isContentMapsFolder(const os::Path& folder);

    // The folder an exchange dialog opens first: the one remembered under key
    // in the setting BrowserPaths when it is still usable, else name in the
    // first content root, else in the documents folder.
    static os::Path exchangeFolder(const os::String& key, const os::String& name);
    static os::Path waypointExportFolder();
    static os::Path waypointImportFolder();
    static os::Path tripExportFolder();
    static os::Path routeExportFolder();

    // Every file matching pattern in the skin folders of the content roots,
    // then in the program folder.
    static void findSkinPackages(const os::String& pattern, os::Vector<os::Path>& packages);
    // The skins a user may choose: every file matching pattern in the
    // program folder, then in the skin folders of the content roots (made
    // when missing), each folder's files in the order it lists them.
    static void skinPackages(os::Vector<os::Path>& packages, const os::String& pattern);
    // Makes sure every storage card has its content root.
    static void createContentRoots();
};

}  // namespace app
