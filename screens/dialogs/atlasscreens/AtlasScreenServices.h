// What the atlas screens (the atlas creation dialog, the Atlases screen and
// "Map not opened") ask of the application around them: the open atlas,
// the program's commands and quitting, the route to rebuild once an atlas
// closed, and the download manager's state of an atlas being updated.  The
// plain object stands for a program without a map: no atlas is ever open,
// nothing is posted or rerouted and no download runs.  The program installs
// its own; tests install recording fakes.
//
// What the screens find elsewhere is not repeated here: the chosen and the
// default maps folder and the storage cards are app::ContentFolders', the
// open settings pages are SettingsPageRegistry's, the market's map list is
// UpdateScreens', the time spent on atlases is map::AtlasStatistics'.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "map/atlas/IndexingThread.h"
#include "screens/mapscreen/services/Installed.h"

namespace screens {

// The task the download manager is working on.
struct AtlasDownloadTask {
    // The atlas folder the task updates.
    os::String path;
    // 0 checking, 1 preparing, 2 downloading, 4 stopped (subState 2:
    // paused, else failed), 5 ready to install; others are invalid.
    std::int32_t state = 0;
    std::int32_t subState = 0;
    std::int32_t percent = 0;
};

// The download manager's record of the last installation.
struct AtlasInstallation {
    os::String path;
    // 0 none, 1 ready to install, 2 in progress, 3 finished, 4 cancelled;
    // others failed.
    std::int32_t state = 0;
    // What the state's text is formatted with.
    std::int32_t value = 0;
};

class AtlasScreenServices : public Installed<AtlasScreenServices> {
public:
    virtual ~AtlasScreenServices() = default;

    // --- The open atlas -------------------------------------------------------------
    // Whether a map is open (the program's current map is set).
    virtual bool isAtlasOpen() { return false; }
    // Closes the open atlas and redraws the map.
    virtual void closeAtlas() {}
    // Opens the maps of the folder (or single file) at path, as the start-up
    // opens the chosen maps folder.
    virtual void openMapsAt(const os::String& /*path*/) {}
    // Rebuilds the active route, once the maps under it changed.
    virtual void reroute() {}

    // --- The program ----------------------------------------------------------------
    // Posts an application command to the application thread.
    virtual void postCommand(std::int32_t /*command*/) {}
    // Clears the program's pending-reopen word.
    virtual void clearPendingReopen() {}
    // Ends the program without the quit prompt.
    virtual void quitWithoutPrompt() {}

    // --- Indexing -------------------------------------------------------------------
    // The collaborators of the atlas creation dialog's indexing thread (the
    // host, the keep-awake hold); the plain object gives map's defaults.
    virtual map::IndexingServices indexingServices() { return {}; }

    // --- Updates of atlases -----------------------------------------------------------
    // The download manager's current task; false while it has none.
    virtual bool currentDownload(AtlasDownloadTask& /*task*/) { return false; }
    // The download manager's installation record; false while it has none.
    virtual bool installation(AtlasInstallation& /*record*/) { return false; }
};

}  // namespace screens
