/*
 * Gathers the maps that belong to an atlas into one sorted entry list. A constructor stores the
 * location and the part lists, then runs collect, which picks a file source and hands it to
 * collectMaps. There containers are opened first: their maps go straight into entries_ or, when a
 * description record decodes, into a part that waits for resolveParts. Plain map files are looked
 * at when that leaves entries_ empty. The positions kept in conflicts_, droppedParts_ and
 * acceptedParts_ index parts_, so they hold good until parts_ changes.
 */
#include "map/atlas/AtlasContent.h"

#include <algorithm>
#include <memory>

#include "base/files/Path.h"
#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/MapDependencies.h"
#include "map/formats/MapFileHeaders.h"

namespace map {

namespace {

bool contains(const std::vector<os::String>& names, const os::String& name) {
    return std::any_of(names.begin(), names.end(), [&name](const os::String& n) { return n.equals(name); });
}

// Reads exactly count bytes; false when the stream ends first.
bool readFully(os::InputStream& stream, std::uint8_t* buffer, std::uint32_t count) {
    // A stream may hand over fewer bytes than asked, so the rest is asked for again: with count
    // 156, a first read of 100 leaves 56 to fetch. A count of 0 succeeds without touching the
    // stream.
    while (count > 0) {
        const std::uint32_t n = stream.read(buffer, count);
        if (n == 0) return false;
        buffer += n;
        count -= n;
    }
    return true;
}

}  // namespace

AtlasContent::AtlasContent(const AtlasLocation& location) : location_(location) { collect(os::String()); }

AtlasContent::AtlasContent(const AtlasLocation& location, const std::vector<os::String>& chosenParts)
    : location_(location), chosenParts_(chosenParts) {
    collect(os::String());
}

AtlasContent::AtlasContent(const AtlasLocation& location, const std::vector<os::String>& chosenParts,
                           const std::vector<os::String>& skippedParts)
    : location_(location), chosenParts_(chosenParts), skippedParts_(skippedParts) {
    // Both lists must be in place before this call, because collect runs resolveParts, which
    // consults them.
    collect(os::String());
}

AtlasContent::AtlasContent(const AtlasLocation& location, const os::String& listPath) : location_(location) {
    collect(listPath);
}

void AtlasContent::collect(const os::String& listPath) {
    std::unique_ptr<MapFileSource> source;
    if (!listPath.isEmpty())
        source = std::make_unique<MapListSource>(listPath, location_.path);
    else
        source = std::make_unique<MapFolderSource>(location_);
    // Leaves before collectMaps, so failed_ is not set: a foreign file counts as empty, not as
    // failed.
    if (location_.singleFile && !isRecognisedMapFile(location_.indexPath)) return;
    collectMaps(*source);
    if (!location_.singleFile) collectStyleFiles(*source);
}

bool AtlasContent::collectMaps(MapFileSource& source) {
    entries_.clear();
    parts_.clear();
    conflicts_.clear();
    acceptedParts_.clear();
    // Positions into the parts just emptied would name other atlases, or
    // none, after a second collection.
    droppedParts_.clear();
    mapFiles_.clear();
    unreadableFiles_.clear();

    if (isContainerExtension(os::Path(location_.indexPath).extension())) {
        // The container's path serves as folder and file alike. A refusal here ends the collection
        // as failed, while a refused container in a folder is merely passed over below.
        if (!addContainer(MapFileRef{location_.indexPath, location_.indexPath})) {
            failed_ = true;
            return false;
        }
    }
    if (!location_.singleFile) {
        std::vector<MapFileRef> sevens;
        std::vector<MapFileRef> threes;
        if (!source.listFiles(os::String(u"*.ym7"), sevens)) return false;
        if (!source.listFiles(os::String(u"*.ym3"), threes)) return false;
        // The order matters: addContainer drops a release that entries_ already holds, so the ym7
        // files have to come first for their copy to be kept.
        sevens.insert(sevens.end(), threes.begin(), threes.end());
        for (const MapFileRef& ref : sevens) {
            if (isRecognisedMapFile(ref.file) && addContainer(ref)) mapFiles_.push_back(ref.file);
        }
    }
    // Accepted parts add their maps to entries_ here, so this must come before the emptiness test;
    // otherwise an atlas made of described containers would be searched for plain maps too.
    resolveParts();
    if (entries_.empty() && !takePlainMaps(source)) return false;
    sortEntries();
    return !entries_.empty();
}

bool AtlasContent::takePlainMaps(MapFileSource& source) {
    std::vector<MapFileRef> files;
    if (!source.listFiles(os::String(u"*"), files)) return false;
    for (const MapFileRef& ref : files) {
        if (!isMapFormatExtension(os::Path(ref.file).extension())) continue;
        // A plain map starts at offset 0 of its file. When two files carry one release, the one
        // listed first stays.
        AtlasMapEntry entry(ref, 0);
        os::FileStreamSource file(ref.file);
        if (!entry.readHeader(file))
            unreadableFiles_.push_back(ref.file);
        else if (!hasRelease(entry.header()))
            entries_.push_back(entry);
    }
    return true;
}

bool AtlasContent::addContainer(const MapFileRef& ref) {
    os::FileStreamSource file(ref.file);
    return addContainer(ref, file);
}

bool AtlasContent::addContainer(const MapFileRef& ref, os::StreamSource& source) {
    const std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
    if (!stream) return false;

    MapContainerHeader container;
    if (!container.read(*stream) || !container.isValid(MapContainerHeader::kMaxVersion)) return false;
    const std::uint32_t headerSize = container.headerSize();

    std::uint8_t indexBytes[AtlasIndexHeader::kSize];
    if (!readFully(*stream, indexBytes, AtlasIndexHeader::kSize)) return false;
    const std::uint32_t mapCount = AtlasIndexHeader::decode(indexBytes, AtlasIndexHeader::kSize).mapCount;

    try {
        // Content that runs past the end of the file is refused here. An IOException from a map
        // header further down is not caught and reaches the caller.
        container.seekBehindContent(*stream);
    } catch (const os::IOException&) {
        return false;
    }

    // The count comes from the file: words it claims past the file's end
    // would read as 0 and be skipped, so the walk stops there rather than
    // spin through billions of them.
    std::vector<AtlasMapEntry> maps;
    os::DataReader reader(*stream);
    for (std::uint32_t i = 0; i < mapCount && !stream->atEnd(); ++i) {
        const std::uint32_t word = reader.readU32();
        if (word == 0) continue;
        // A word so large that the sum leaves 32 bits would wrap round into
        // the container's own header: no map lies there.
        const std::uint64_t offset = std::uint64_t{word} + headerSize;
        // With a 12-byte header, word 156 gives offset 168. The largest word accepted is
        // 0xFFFFFFF3; 0xFFFFFFF4 makes 0x100000000, which the cast below would turn into 0.
        if (offset > 0xFFFFFFFFu) continue;
        AtlasMapEntry entry(ref, static_cast<std::uint32_t>(offset));
        // readHeader gets source instead of stream, whose position has to stay at the next table
        // word.
        if (entry.readHeader(source) && !hasRelease(entry.header())) maps.push_back(entry);
    }

    if (!stream->atEnd()) {
        // A description record follows.  One that cannot be decoded is
        // taken as absent: its maps belong to the content as they would
        // without it.
        parts_.emplace_back();
        // The record is read in place. Once it decodes, the maps belong to the part and stay out
        // of entries_ until resolveParts accepts it.
        if (parts_.back().read(*stream)) {
            parts_.back().entries = std::move(maps);
            return true;
        }
        parts_.pop_back();
    }
    entries_.insert(entries_.end(), maps.begin(), maps.end());
    return true;
}

bool AtlasContent::hasRelease(const MapFileHeader& header) const {
    return std::any_of(entries_.begin(), entries_.end(), [&header](const AtlasMapEntry& e) {
        return MapFileHeader::sameRelease(e.header(), header);
    });
}

void AtlasContent::collectStyleFiles(MapFileSource& source) {
    styleFiles_.clear();
    std::vector<MapFileRef> files;
    source.listFiles(os::String(u"*.ysm"), files);
    for (const MapFileRef& ref : files) styleFiles_.push_back(ref.file);
}

void AtlasContent::resolveParts() {
    conflicts_.clear();
    droppedParts_.clear();
    acceptedParts_.clear();

    std::vector<const AtlasEntry*> all;
    std::vector<const AtlasEntry*> chosen;
    for (const AtlasEntry& part : parts_) {
        all.push_back(&part);
        if (contains(chosenParts_, part.name)) chosen.push_back(&part);
    }
    // The resolver works on pointers into parts_, so parts_ must not grow or be reordered while it
    // is in use; position turns such a pointer back into an index.
    MapDependencies dependencies(all);
    dependencies.select(chosen);
    if (!dependencies.resolve()) return;

    const auto position = [this](const AtlasEntry* entry) {
        return static_cast<std::uint32_t>(entry - parts_.data());
    };
    for (const auto& [winner, loser] : dependencies.conflictPairs())
        conflicts_.emplace_back(position(winner), position(loser));

    for (std::uint32_t j = 0; j < parts_.size(); ++j) {
        const AtlasEntry* part = &parts_[j];
        // Skipping is tested after resolving, so a skipped part can still push out a rival. A part
        // shadowed by a newer version can end up in neither list.
        if (dependencies.isConflicted(part) || contains(skippedParts_, part->name))
            droppedParts_.push_back(j);
        else if (dependencies.isToInstall(part))
            acceptedParts_.push_back(j);
    }
    for (std::uint32_t j : acceptedParts_)
        entries_.insert(entries_.end(), parts_[j].entries.begin(), parts_[j].entries.end());
}

void AtlasContent::conflictingFiles(std::vector<os::String>& out) const {
    for (const auto& [winner, loser] : conflicts_) {
        const AtlasEntry& part = parts_[loser];
        if (!part.entries.empty()) out.push_back(part.entries.front().file());
    }
}

void AtlasContent::sortEntries() {
    if (entries_.size() < 2) return;
    std::stable_sort(entries_.begin(), entries_.end(), AtlasMapEntry::less);
}

void AtlasContent::sortedKeys(std::vector<AtlasMapKey>& keys) const {
    keys.clear();
    keys.reserve(entries_.size());
    // The key remembers the position its entry has now, which leads back to entries_ after the
    // keys are sorted by their own order. Sorting entries_ anew would make existing keys stale.
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
        keys.push_back(AtlasMapKey::fromEntry(entries_[i].file().upperCopy(), entries_[i],
                                              static_cast<std::int32_t>(i)));
    sortKeys(keys);
}

}  // namespace map
