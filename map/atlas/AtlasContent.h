// The maps that make up one atlas right now, as found on disk: plain map
// files, and the maps inside "ym7"/"ym3" containers; the atlases that
// containers describe and the outcome of resolving them against each other.
// Built before every index check and every index creation, and by the atlas
// screens to show conflicts.  Collection only reads files.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/text/String.h"
#include "map/atlas/AtlasEntry.h"
#include "map/atlas/AtlasMapEntry.h"
#include "map/atlas/MapDiscovery.h"

namespace os {
class StreamSource;
}

namespace map {

class AtlasContent {
public:
    // Each constructor copies the location and its lists and collects at
    // once.  Exceptions of a map list (a missing listed file) and of reading
    // files reach the caller.
    explicit AtlasContent(const AtlasLocation& location);
    // chosenParts: atlases the user chose; they are selected in the resolver.
    AtlasContent(const AtlasLocation& location, const std::vector<os::String>& chosenParts);
    // skippedParts: atlases that are always left out.
    AtlasContent(const AtlasLocation& location, const std::vector<os::String>& chosenParts,
                 const std::vector<os::String>& skippedParts);
    // Collects from the map list file at listPath instead of the folders; an
    // empty listPath means the folders.
    AtlasContent(const AtlasLocation& location, const os::String& listPath);

    // Lists the candidates through a map list (listPath not empty) or the
    // location's folders and takes their maps.  A single-file atlas whose
    // file is no recognised map file leaves the content empty.
    void collect(const os::String& listPath);
    // Takes the maps of the containers, else the plain map files, and sorts
    // them; true when at least one map was found.
    bool collectMaps(MapFileSource& source);
    // Takes the maps of one container file; false when it is no container or
    // cannot be read.
    bool addContainer(const MapFileRef& ref);
    // The same over the container's data in source (ref names it).
    bool addContainer(const MapFileRef& ref, os::StreamSource& source);
    // The "*.ysm" files of the source, in listing order.
    void collectStyleFiles(MapFileSource& source);
    // Resolves the atlases of parts against each other and takes the maps of
    // the accepted ones.
    void resolveParts();
    // For every conflict pair in order: the first map file of the losing
    // atlas (atlases without maps give nothing).
    void conflictingFiles(std::vector<os::String>& out) const;
    // Puts the entries in the atlas map order (AtlasMapEntry::less).
    void sortEntries();
    // One key per entry (upper-cased file path, identity word, release date,
    // position), sorted by the key order.
    void sortedKeys(std::vector<AtlasMapKey>& keys) const;

    const std::vector<AtlasMapEntry>& entries() const { return entries_; }
    const std::vector<os::String>& styleFiles() const { return styleFiles_; }
    // The recognised container files whose maps were taken.
    const std::vector<os::String>& mapFiles() const { return mapFiles_; }
    const AtlasLocation& location() const { return location_; }
    // Set when the location is a single container file that could not be
    // read.
    bool failed() const { return failed_; }
    // The files of a folder of plain maps that carry a map's extension but
    // no map header that reads: they are no part of the atlas.
    const std::vector<os::String>& unreadableFiles() const { return unreadableFiles_; }
    // The atlases that containers describe, with their maps.  Open for
    // callers that bring atlas descriptions of their own before resolveParts.
    std::vector<AtlasEntry>& parts() { return parts_; }
    const std::vector<AtlasEntry>& parts() const { return parts_; }
    // {winner, loser} as positions in parts, in the resolver's order.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& conflicts() const { return conflicts_; }
    // Positions in parts of the atlases left out: conflicted or skipped.
    const std::vector<std::uint32_t>& droppedParts() const { return droppedParts_; }
    // Positions in parts of the atlases whose maps were taken.
    const std::vector<std::uint32_t>& acceptedParts() const { return acceptedParts_; }
    const std::vector<os::String>& chosenParts() const { return chosenParts_; }
    const std::vector<os::String>& skippedParts() const { return skippedParts_; }

private:
    // Whether an entry of the content is the same release as header.
    bool hasRelease(const MapFileHeader& header) const;
    // The maps of a folder of plain map files; false when listing failed.
    bool takePlainMaps(MapFileSource& source);

    std::vector<AtlasMapEntry> entries_;
    std::vector<os::String> styleFiles_;
    std::vector<os::String> mapFiles_;
    std::vector<os::String> unreadableFiles_;
    AtlasLocation location_;
    bool failed_ = false;
    std::vector<AtlasEntry> parts_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> conflicts_;
    std::vector<std::uint32_t> droppedParts_;
    std::vector<std::uint32_t> acceptedParts_;
    std::vector<os::String> chosenParts_;
    std::vector<os::String> skippedParts_;
};

}  // namespace map
