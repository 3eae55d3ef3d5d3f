#include "program/glue/AtlasIndexBuild.h"

#include <cstdint>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasMapEntry.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"

namespace program {

namespace {

// Where the creation puts the index of the location: its index file, or
// beside an atlas file the versioned index name.
os::Path writtenIndexPath(const map::AtlasLocation& location) {
    const os::Path index(location.indexPath);
    if (map::isContainerExtension(index.extension()))
        return os::Path::joinPath(index.parent().text(), map::AtlasLocation::indexName(true));
    return index;
}

// The temporary file, gone on every way out unless kept.
class ScratchFile {
public:
    explicit ScratchFile(os::Path path) : path_(std::move(path)) {}
    ~ScratchFile() {
        if (!kept_ && os::File::exists(path_)) os::File::remove(path_, false);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const os::Path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    os::Path path_;
    bool kept_ = false;
};

}  // namespace

AtlasIndexBuild::AtlasIndexBuild(const os::String& location, os::StatusFlagsRef flags)
    : location_(location), flags_(flags ? std::move(flags) : os::StatusFlags::make()) {}

AtlasIndexBuild::~AtlasIndexBuild() {
    // The creation asks the flags between maps: that is where it stops.
    flags_->cancel();
    stop();
}

void AtlasIndexBuild::run() { outcome_.store(build(), std::memory_order_release); }

void AtlasIndexBuild::noteUnreadable(const map::AtlasContent& content) {
    for (const os::String& file : content.unreadableFiles())
        leftOut_.push_back({file, os::tr(u"The file format is not supported or the file is damaged.")});
}

AtlasIndexBuild::Outcome AtlasIndexBuild::build() {
    try {
        map::AtlasLocation location = map::AtlasScan::collectAtlases(location_, true);
        if (location.singleFile && !map::isContainerExtension(os::Path(location.indexPath).extension())) {
            // A map file of its own has no index, and the creation would
            // write one over it.
            message_ =
                os::String::format(os::tr(u"%ls is a single map: it is opened without an index").c_str(),
                                   location.indexPath);
            os::Log::printf(u"atlas: %ls", message_);
            return Outcome::Failed;
        }
        const os::Path target = writtenIndexPath(location);
        indexPath_ = target.text();
        ScratchFile scratch(os::File::tempFileName(target.parent(), os::String(u"aindex")));
        if (scratch.path().isEmpty()) {
            message_ =
                os::String::format(u"Cannot write the index of the maps in %ls", target.parent().text());
            return Outcome::Failed;
        }

        std::int32_t result = 0;
        bool cancelled = false;
        bool placed = false;
        {
            os::Progress progress(os::tr(u"Indexing maps..."), location_, 0, 100, flags_);
            if (!location.singleFile) {
                // The creation writes where the location says: the
                // temporary name, which replaces the index once complete.
                location.indexPath = scratch.path().text();
                const map::AtlasContent content(location);
                noteUnreadable(content);
                result = map::CreateAtlas(content, progress, leftOut_);
                cancelled = progress.isCancelled();
                if (result > 0 && !cancelled) placed = os::File::replace(scratch.path(), target);
            } else {
                // An atlas file is found by its own name, and the creation
                // writes beside it under the fixed one: an index already
                // there waits under the temporary name meanwhile.
                const bool hadIndex = os::File::exists(target);
                if (hadIndex && !os::File::replace(target, scratch.path())) {
                    message_ = os::String::format(u"Cannot write the index %ls", target.text());
                    return Outcome::Failed;
                }
                const auto putBack = [&] {
                    os::File::remove(target, false);
                    if (hadIndex) os::File::replace(scratch.path(), target);
                };
                try {
                    const map::AtlasContent content(location);
                    noteUnreadable(content);
                    result = map::CreateAtlas(content, progress, leftOut_);
                } catch (...) {
                    putBack();
                    throw;
                }
                cancelled = progress.isCancelled();
                placed = result > 0 && !cancelled;
                if (!placed) putBack();
            }
        }
        if (cancelled) {
            os::Log::printf(u"atlas: the indexing of %ls was cancelled", location_);
            return Outcome::Cancelled;
        }
        if (result <= 0) {
            os::Log::printf(u"atlas: %ls holds no map to index", location_);
            return Outcome::NoMaps;
        }
        if (!placed) {
            message_ = os::String::format(u"Cannot write the index %ls", target.text());
            return Outcome::Failed;
        }
        os::Log::printf(u"atlas: built the index %ls of %ls (%d)", target.text(), location_, result);
        return Outcome::Built;
    } catch (const os::OutOfFreeSpaceIOException& error) {
        message_ = error.message();
    } catch (const map::TooManyRoutingMapsException& error) {
        message_ = error.message();
    } catch (const map::CreateAtlasException& error) {
        // Its own text names an internal step only: the user learns which atlas.
        message_ = os::String::format(u"%ls\n%ls", location_, error.message());
    } catch (const os::Exception& error) {
        message_ = error.message();
    }
    os::Log::printf(u"atlas: indexing %ls failed: %ls", location_, message_);
    return Outcome::Failed;
}

}  // namespace program
