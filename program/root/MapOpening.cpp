/*
 * Chooses which maps to open and opens, builds or closes them for the Navigator.
 * openConfiguredMaps gathers locations in order of preference; openMaps takes the first and either
 * opens it through openAtlasAt or, when its index is out of date, has the atlas built over those
 * that hold maps. openAtlasAt then brings the screens, the settings and openedMapPath_ into line
 * with the outcome. The folder it remembers feeds the next collectMapLocations.
 */
#include "app/content/ContentFolders.h"
#include "app/core/Services.h"
#include "app/diagnostics/DiagnosticCounters.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapWindowSeam.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/text/Translate.h"
#include "map/MapExceptions.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"
#include "settings/Settings.h"

namespace program {

namespace {

// The language argument that stands for the interface language.
constexpr std::uint16_t kInterfaceLanguage = 0xFFFF;

class ReopenJob final : public os::Functor {
public:
    explicit ReopenJob(Navigator& navigator) : navigator_(navigator) {}

    void invoke(std::int32_t, std::intptr_t) override {
        try {
            navigator_.openConfiguredMaps();
        } catch (const os::Exception&) {
            // Whatever went wrong, the user learns below that no map is open.
        }
        // Judged by the map itself: an empty list, a missing map and a caught error all end here
        // with none open, and openConfiguredMaps returns nothing to tell them apart.
        app::CurrentMapModule* maps = navigator_.modules().find<app::CurrentMapModule>();
        if (maps == nullptr || maps->map() == nullptr) navigator_.postMessage(command::kMapNotOpened, 0);
    }

private:
    Navigator& navigator_;
};

// The first mention keeps its place, so a remembered folder that is also the default one stays in
// front instead of moving back.
void addOnce(os::Vector<os::String>& locations, const os::String& path) {
    for (const os::String& known : locations) {
        if (known.equals(path)) return;
    }
    locations.pushBack(path);
}

bool holdsFileBelow(const os::Path& folder, const char16_t* pattern) {
    os::RefPtr<os::FileEnumerator> files = os::FileEnumerator::create(folder, os::String(pattern));
    return !files->next().isEmpty();
}

bool isMapOpen(app::CurrentMapModule* maps) { return maps != nullptr && maps->map() != nullptr; }

// A map the user named (on the command line, from another start, from a
// script) that is not there: without a word the program would come up
// empty.
void reportMissing(Navigator& navigator, const os::String& path) {
    // This only reports. The caller carries on with the same path afterwards.
    if (path.isEmpty() || os::File::exists(os::Path(path))) return;
    os::Log::printf(u"atlas: the map %ls was not opened: it does not exist", path);
    navigator.showErrorBox(navigator.translatedProductName(),
                           os::String::format(os::tr(u"The map '%ls' was not found.").c_str(), path));
}

void logNotOpened(const os::String& path, const char16_t* why) {
    os::Log::printf(u"atlas: the map %ls was not opened: %ls", path, why);
}

}  // namespace

app::AtlasAccess* Navigator::atlas() {
    // The flag, not the pointer, marks that the service was asked for. An answer without an atlas
    // is thus kept too, and later calls return null without asking again.
    if (!atlasAsked_) {
        atlasAsked_ = true;
        atlas_ = subsystems_.service(ServiceId::Atlas, *this);
    }
    return atlas_.seams.atlas;
}

bool Navigator::isMapLocation(const os::String& path) {
    if (app::AtlasAccess* access = atlas()) return access->isMapLocation(path);
    // Without the atlas a location is what holds map files by their names.
    const os::Path location(path);
    // A path must exist to count: "\missing.ym7" has a fitting extension but is neither file nor
    // directory, so it is no location.
    if (os::File::isFile(location)) return isYmFileExtension(location.extension());
    return os::File::isDirectory(location) &&
           (holdsFileBelow(location, u"*.ym7") || holdsFileBelow(location, u"*.ym3"));
}

void Navigator::refreshMapScreens() {
    // The filter is refreshed only with a map open, while the map window is told either way, so
    // that it also learns of a map that has gone.
    if (isMapOpen(modules().find<app::CurrentMapModule>())) refreshHotelTypeFilter();
    if (mapWindow() != nullptr) mapWindow()->onMapChanged();
}

void Navigator::openConfiguredMaps() {
    if (startupOptions() != nullptr) reportMissing(*this, startupOptions()->mapPath());
    os::Vector<os::String> locations;
    collectMapLocations(locations);
    openMaps(locations);
}

void Navigator::collectMapLocations(os::Vector<os::String>& locations) {
    // A named map shuts out every other source, even when it does not exist.
    if (startupOptions() != nullptr && !startupOptions()->mapPath().isEmpty()) {
        addOnce(locations, startupOptions()->mapPath());
        return;
    }
    // Checked on disk because openMaps opens only the first entry: a vanished folder or a file
    // such as "\notes.txt" in front would hide the good locations behind it.
    const os::Path remembered = app::ContentFolders::mapsFolderFor();
    if (!remembered.isEmpty() &&
        (os::File::isDirectory(remembered) ||
         (os::File::isFile(remembered) && isYmFileExtension(remembered.extension()))))
        addOnce(locations, remembered.text());
    // The program's own maps folder beside its files, when there is one.
    const os::Path ownMaps = os::Path::joinPath(os::Path::applicationFolder().text(), os::String(u"Maps"));
    if (os::File::isDirectory(ownMaps)) addOnce(locations, ownMaps.text());
    const os::Path defaultFolder = app::ContentFolders::defaultMapsFolder();
    if (!defaultFolder.isEmpty()) addOnce(locations, defaultFolder.text());
    os::Vector<os::Path> folders;
    app::ContentFolders::mapFolders(folders);
    for (const os::Path& folder : folders) {
        if (!folder.isEmpty()) addOnce(locations, folder.text());
    }
}

bool Navigator::openMaps(const os::Vector<os::String>& locations) {
    // An empty list has nothing to open: the caller shows that no map is.
    if (locations.isEmpty()) return false;
    // The other locations matter only for a build. With "\Maps", "\nothing" and "\mapsB", a usable
    // index opens "\Maps" alone; an outdated one leads to a build over those of the three that
    // pass the filter.
    const os::String path = locations[0];
    closeMap();
    bool mayOpen = true;
    bool outOfDate = false;
    if (app::AtlasAccess* access = atlas()) {
        os::String index;
        access->collectAtlas(path, 1, index);
        outOfDate = access->isOutOfDate(path, mayOpen);
    }
    if (!outOfDate) return openAtlasAt(path, mayOpen);
    closeMap();
    os::Vector<os::String> kept;
    filterMapLocations(locations, kept);
    // atlas() cannot be null here, since outOfDate turns true only in the branch that has an
    // atlas. The result is the build's own answer and does not say that a map is open.
    if (!kept.isEmpty()) return atlas()->buildAtlas(kept);
    refreshMapScreens();
    return false;
}

bool Navigator::openMapsAt(const os::String& path) {
    reportMissing(*this, path);
    os::Vector<os::String> locations;
    locations.pushBack(path);
    return openMaps(locations);
}

bool Navigator::openAtlasAt(const os::String& path, bool open) {
    subsystems_.run(Step::CloseOverMapWindow);
    // Unsigned ticks keep the differences below right across a wrap: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    const std::uint32_t started = os::getTickCount();
    app::CurrentMapModule* maps = modules().find<app::CurrentMapModule>();
    // Without an atlas the location itself goes to the map module.
    os::String index = path;
    bool opened = false;
    if (!path.isEmpty() && os::File::exists(os::Path(path))) {
        if (app::AtlasAccess* access = atlas()) {
            access->storeLocation(path);
            access->collectAtlas(path, 1, index);
            // The first answer may name a file that is not there, such as "\Maps\missing.idx";
            // asking again with 0 gets a path that does without that index.
            if (!os::File::exists(os::Path(index))) access->collectAtlas(path, 0, index);
        }
        if (open && maps != nullptr) {
            const auto language =
                static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
            // The handlers below do not return, so after a reported error the screens, the opening
            // time and the remembered folder are still brought up to date. An exception of another
            // kind leaves before those steps.
            try {
                // The module takes a map only when none is open.
                maps->close();
                maps->open(index, kInterfaceLanguage, language);
            } catch (const map::UnknownMapFormatException& error) {
                logNotOpened(index, u"no map format reads it");
                const os::String format =
                    os::tr(u"The file format is not supported or the file is damaged:\n'%ls'.");
                showErrorBox(translatedProductName(), os::String::format(format.c_str(), error.message()));
            } catch (const os::FormatException& error) {
                // Any other damage the map layer finds: an index out of
                // date, a broken header.  The start-up goes on without a map.
                logNotOpened(index, error.message());
                showErrorBox(translatedProductName(), os::String(error.message()));
            } catch (const os::IOException& error) {
                logNotOpened(index, error.message());
                showErrorBox(translatedProductName(), os::String(error.message()));
            }
        }
        // Asked of the module because an opening can end without a map and without an exception.
        opened = isMapOpen(maps);
    }
    // opened implies that maps is not null. After a failure the 3D start setting keeps its earlier
    // value.
    if (opened) {
        const bool threeD = maps->map()->offers3dView();
        if (threeD)
            enableRedraw();
        else
            disableRedraw();
        settings::Settings::instance().isGLViewAtStartup.set(threeD);
    }
    refreshMapScreens();
    // The diagnostics show how long every opening took, a failed one too.
    app::DiagnosticCounters::at(app::DiagnosticCounters::kMapOpeningTime) =
        static_cast<std::int32_t>(os::getTickCount() - started);
    if (!opened) {
        // With the empty path remembered, the next collectMapLocations skips that entry and begins
        // with the program's own folders.
        openedMapPath_ = os::String();
        app::ContentFolders::rememberMapsFolder(os::Path());
        return false;
    }
    os::Log::printf(u"atlas: opened the atlas %ls with %u maps (index %ls)", path, maps->map()->mapCount(),
                    index);
    setSplashMode(1, 0);
    // Measured again after the splash mode is set, so it can exceed the diagnostics time, and it
    // is stored only for a success.
    atlasOpeningMs_ = os::getTickCount() - started;
    // Two different paths are kept: the index that was opened, such as "\Maps\maps.idx", and the
    // location "\Maps", from which the next start collects the index afresh.
    openedMapPath_ = index;
    app::ContentFolders::rememberMapsFolder(os::Path(path));
    return true;
}

// Unlike a failed opening, this does not itself clear the remembered maps folder.
void Navigator::closeAtlas() {
    closeMap();
    openedMapPath_ = os::String();
    refreshMapScreens();
    redrawMap();
}

void Navigator::filterMapLocations(const os::Vector<os::String>& locations, os::Vector<os::String>& kept) {
    // Earlier entries of kept are dropped first, so it must not be the same vector as locations,
    // which would be emptied before it is read.
    kept = os::Vector<os::String>();
    kept.reserve(locations.size());
    for (const os::String& location : locations) {
        if (isMapLocation(location)) kept.pushBack(location);
    }
}

// The caller owns the job and must drop it before this Navigator goes, because the job holds a
// reference to it.
std::unique_ptr<os::Functor> Navigator::makeReopenJob() { return std::make_unique<ReopenJob>(*this); }

}  // namespace program
