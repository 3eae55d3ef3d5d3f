/*
 * Decides whether an atlas index on disk can be kept or must be rebuilt. A quick comparison of
 * containers by name and stamp runs first, and only when it finds the index stale does the full
 * comparison of file records with the discovered maps have the last word. Both open the index,
 * pass its header through the same gates and set the map count before they compare any files. Read
 * and format errors count as stale, so callers get an answer instead of an exception for a damaged
 * index. The same container listing also serves callers that want the files of an atlas.
 */
#include "map/atlas/AtlasIndexFreshness.h"

#include <algorithm>
#include <memory>
#include <set>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasFileRecord.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/AtlasMapEntry.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"

namespace map {

std::int32_t AtlasStatistics::indexMilliseconds = 0;

namespace {

// The full check reads indexes that older releases wrote; the quick check
// trusts only those whose sub-atlas table and trailer it knows.
constexpr std::uint16_t kFullCheckOldest = 68;
constexpr std::uint16_t kQuickCheckOldest = 69;
// Inclusive, like the two lower bounds: 78 is accepted and 79 is not.
constexpr std::uint16_t kNewest = 78;
// Indexes whose maps need a lower level than this cannot be drawn.
constexpr std::uint32_t kLowestMinimumLevel = 19;

// Adds the time of its scope to the statistics.
class IndexTimer {
public:
    IndexTimer() : start_(os::getTickCount()) {}
    ~IndexTimer() {
        // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0
        // and an end of 0x10 give 32 milliseconds.
        AtlasStatistics::indexMilliseconds += static_cast<std::int32_t>(os::getTickCount() - start_);
    }
    // A copy would add the same span again when it is destroyed.
    IndexTimer(const IndexTimer&) = delete;
    IndexTimer& operator=(const IndexTimer&) = delete;

private:
    std::uint32_t start_;
};

// A null pointer means the caller does not want the count.
void setCount(std::int32_t* mapCount, std::int32_t value) {
    if (mapCount != nullptr) *mapCount = value;
}

bool usableHeader(const AtlasIndexHeader& header, std::uint16_t oldest) {
    return header.hasMagic() && header.version >= oldest && header.version <= kNewest &&
           header.minimumLevel >= kLowestMinimumLevel && (header.flags & AtlasIndexHeader::kComplete) != 0;
}

// An index finds its maps through the name form it was written in; one
// written in another form than the location asks for (before the index
// kept apart from its maps recorded their folder, say) would open none.
bool nameFormMatches(const AtlasIndexHeader& header, const AtlasLocation& location) {
    const bool rootName = (header.flags & AtlasIndexHeader::kHasRootName) != 0;
    const bool fullPaths = (header.flags & AtlasIndexHeader::kFullPaths) != 0;
    // With the index kept apart, the root name alone decides and the full-path flag is not looked
    // at.
    if (location.indexElsewhere) return rootName;
    return !rootName && fullPaths == location.merged;
}

// The map count the index reports: an index that took its maps over from
// sub-atlases (its first file record lies behind a container header)
// counts the sub-atlases.
std::int32_t reportedMapCount(AtlasIndexFile& index) {
    const AtlasIndexHeader& header = index.header();
    // The second word of the first file record is its map offset, which is 0 for a map in a file
    // of its own. Widening to 64 bits first keeps the addition from wrapping. An index over two
    // containers with three maps reports 2; without a sub-atlas table it reports 3.
    if (header.subAtlasTable != 0 && index.readWord(std::uint64_t{header.fileTable} + 4) != 0)
        return index.readSubAtlasCount();
    return static_cast<std::int32_t>(header.mapCount);
}

bool hasExtension(const os::String& path, const char16_t* extension) {
    return os::Path(path).extension().compareRangeNoCase(os::String(extension)) == 0;
}

bool isContainerPath(const os::String& path) { return isContainerExtension(os::Path(path).extension()); }

// The size of the container header at the start of the file.
std::uint32_t containerHeaderSize(os::InputStream& stream) {
    stream.seek(0, os::kSeekBegin);
    MapContainerHeader container;
    return container.size(stream);
}

// The index stamp of the index inside a nested file.
std::uint32_t nestedIndexStamp(const os::String& path) {
    // The stamp is read from the nested file itself, so it tells what the file holds now, whatever
    // its time says.
    os::FileStreamSource file(path);
    std::uint32_t skip = 0;
    if (isContainerPath(path)) {
        std::unique_ptr<os::InputStream> stream(file.openStream(0, 0));
        skip = containerHeaderSize(*stream);
    }
    AtlasIndexHeader header;
    // Throwing keeps a stamp that was not read from being compared with the record.
    if (!AtlasIndexFile::readHeader(file, skip, header)) throw os::EOFException();
    return header.stamp;
}

// A record of a word sum holds the sum where an identity word would stand:
// such a file, and every file the index does not know by its identity, is
// matched by its path.
AtlasMapKey recordKey(const os::String& path, const AtlasFileRecord& record, std::int32_t index) {
    AtlasMapKey key = AtlasMapKey::fromRecord(path, record, index);
    if (record.checkKind == AtlasFileRecord::kWordSumCheck) key.stamp = 0;
    return key;
}

// The path is put in upper case as filesDiffer does for the records, so letter case cannot part
// the two. The index in the key leads back to the entry once the keys are sorted.
AtlasMapKey entryKey(const AtlasMapEntry& entry, std::int32_t index) {
    AtlasMapKey key = AtlasMapKey::fromEntry(entry.file().upperCopy(), entry, index);
    if (!isKnownByIdentity(entry.file())) key.stamp = 0;
    return key;
}

struct NestedIndex {
    os::String path;
    std::uint32_t record = 0;
};

}  // namespace

// False from the quick check is final, while true is only a suspicion that the full check confirms
// or drops. A version 68 index over containers fails the quick check, passes the full one, and so
// is not out of date.
bool AtlasIndex::isOutOfDate(const AtlasLocation& location, std::int32_t* mapCount) {
    if (!quickCheck(location, mapCount)) return false;
    return fullCheck(location, mapCount);
}

bool AtlasIndex::fullCheck(const AtlasLocation& location, std::int32_t* mapCount) {
    try {
        const AtlasContent content(location);
        return needsRebuild(content, mapCount);
    } catch (const os::Exception&) {
        // A damaged map list or a listed file that went missing: rebuilding
        // is what shows the user what is wrong.
        return true;
    }
}

// The index path is handed out as soon as the index file exists, even if the answer is then true.
// The entries are handed out only with the answer false.
bool AtlasIndex::needsRebuild(const AtlasContent& content, std::int32_t* mapCount, os::String* indexPath,
                              std::vector<AtlasMapEntry>* entries) {
    // This returns before the count is reset, so the caller's value stays as it was.
    if (content.failed()) return true;
    IndexTimer timer;
    setCount(mapCount, 0);
    const AtlasLocation& location = content.location();
    if (!os::File::exists(os::Path(location.indexPath))) return true;
    if (indexPath != nullptr) *indexPath = location.indexPath;
    try {
        os::FileStreamSource file(location.indexPath);
        AtlasIndexFile::Window window;
        if (location.singleFile) {
            // The index of a single-file atlas lies inside the container, so its window has to be
            // found before the index can be opened.
            window = AtlasIndexFile::locate(file);
            if (!window.container) return true;
        }
        AtlasIndexFile index(file, window);
        if (!usableHeader(index.header(), kFullCheckOldest)) return true;
        // Set before the maps are compared, so a stale index still reports its count. A single
        // file counts as one map however many it holds.
        setCount(mapCount, location.singleFile ? 1 : reportedMapCount(index));
        if (content.entries().empty()) return true;
        // In a single file the index lies beside its maps, so neither the name form nor the file
        // records are compared.
        if (!location.singleFile && !nameFormMatches(index.header(), location)) return true;
        if (!location.singleFile && filesDiffer(index, content)) return true;
        if (entries != nullptr) *entries = content.entries();
        return false;
    } catch (const os::IOException&) {
        return true;
    } catch (const MapFormatException&) {
        return true;
    }
}

// Splits the records into nested indexes and maps, pairs the maps with the discovered entries by
// sorted key, then checks each pair and last each nested index. The first difference ends the
// work.
bool AtlasIndex::filesDiffer(AtlasIndexFile& index, const AtlasContent& content) {
    const std::unique_ptr<NameStoreReader> names = index.openNameStore();
    const std::vector<AtlasFileRecord> records = index.readFileRecords();

    const AtlasLocation& location = content.location();
    const MapNameSettings settings{location.merged, location.path};
    std::vector<AtlasMapKey> recordKeys;
    std::vector<NestedIndex> nested;
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        const AtlasFileRecord& record = records[i];
        const os::String path =
            resolveMapName(settings, withBackslashes(index.readName(*names, record.nameOffset)));
        // In a container the index follows directly on the header, so an offset equal to one of
        // the two header sizes marks the record of an index. A larger offset in the same file
        // belongs to a map.
        const bool nestedIndex =
            hasExtension(path, u"yti") ||
            (isContainerPath(path) && (record.mapOffset == MapContainerHeader::kShortSize ||
                                       record.mapOffset == MapContainerHeader::kLongSize));
        if (nestedIndex)
            nested.push_back({path, i});
        else
            recordKeys.push_back(recordKey(path.upperCopy(), record, static_cast<std::int32_t>(i)));
    }

    const std::vector<AtlasMapEntry>& entries = content.entries();
    // Equal counts let the loop below walk both lists with one position. Nested indexes are left
    // out: five records, two of them nested, match three entries.
    if (recordKeys.size() != entries.size()) return true;
    std::vector<AtlasMapKey> entryKeys;
    entryKeys.reserve(entries.size());
    for (std::uint32_t i = 0; i < entries.size(); ++i)
        entryKeys.push_back(entryKey(entries[i], static_cast<std::int32_t>(i)));
    // The index and the discovery may list the files in different orders, so both sides are sorted
    // by the same rule before they are paired.
    sortKeys(recordKeys);
    sortKeys(entryKeys);

    for (std::size_t k = 0; k < recordKeys.size(); ++k) {
        if (!AtlasMapKey::equal(recordKeys[k], entryKeys[k])) return true;
        const AtlasFileRecord& record = records[static_cast<std::size_t>(recordKeys[k].index)];
        const AtlasMapEntry& entry = entries[static_cast<std::size_t>(entryKeys[k].index)];
        // Negative means the file differs, positive that size, offset and time agree, and zero
        // that only the time is off. Only zero makes the content checks below necessary.
        const int check = AtlasFileRecord::compareWithFile(record, entry.file(), entry.offset());
        if (check < 0) return true;
        if (check > 0) continue;
        // The time moved: the content decides.
        if (record.checkKind == AtlasFileRecord::kIdentityCheck &&
            record.checkValue != entry.header().identity())
            return true;
        // Summing means reading the file, so it is put off until the time has failed to settle the
        // matter.
        if (record.checkKind == AtlasFileRecord::kWordSumCheck &&
            record.checkValue != fileWordSum(entry.file()))
            return true;
    }

    for (const NestedIndex& index : nested) {
        if (!os::File::exists(os::Path(index.path))) return true;
        const AtlasFileRecord& record = records[index.record];
        std::uint32_t offset = 0;
        // The header is measured in the file as it is now, so a container whose header has changed
        // size no longer agrees with the recorded offset. A plain index file starts at 0.
        if (isContainerPath(index.path)) {
            os::FileInputStream file(index.path);
            offset = containerHeaderSize(file);
        }
        const int check = AtlasFileRecord::compareWithFile(record, index.path, offset);
        if (check < 0) return true;
        // The file is opened for its stamp only if the time moved; a matching time is enough by
        // itself.
        if (check == 0 && nestedIndexStamp(index.path) != record.checkValue) return true;
    }
    return false;
}

// Compares containers only and opens no map, unless it hands over to the full check. It does so
// for an index inside a container, which has no separate table of containers to compare.
bool AtlasIndex::quickCheck(const AtlasLocation& location, std::int32_t* mapCount) {
    if (location.singleFile || isContainerPath(location.indexPath)) return fullCheck(location, mapCount);
    IndexTimer timer;
    setCount(mapCount, 0);
    if (!os::File::exists(os::Path(location.indexPath))) return true;
    try {
        os::FileStreamSource file(location.indexPath);
        AtlasIndexFile index(file, AtlasIndexFile::Window{});
        if (!usableHeader(index.header(), kQuickCheckOldest) || !nameFormMatches(index.header(), location))
            return true;
        setCount(mapCount, reportedMapCount(index));
        const SubAtlasSet containers(location);
        // Without containers there is nothing to compare quickly, and an intact header alone does
        // not show that the maps are unchanged.
        if (containers.paths().empty()) return fullCheck(location, mapCount);
        // The table catches containers added, removed or renamed. The trailer also catches one
        // replaced under the same name, because its key includes the index stamp.
        if (containers.tableDiffers(index)) return true;
        return containers.trailerDiffers(index);
    } catch (const os::IOException&) {
        return true;
    } catch (const MapFormatException&) {
        return true;
    }
}

// For a folder only the containers with an index of their own are listed, so a folder of plain
// maps gives an empty list.
void AtlasIndex::atlasFiles(const AtlasLocation& location, std::vector<os::String>& files) {
    files.clear();
    if (location.singleFile) {
        // An unreadable container is still the atlas's one file: the updater
        // may replace it.
        os::String file = location.indexPath;
        // The index path is already in place as the answer, so an exception or an empty content
        // leaves it standing.
        try {
            const AtlasContent content(location);
            if (!content.entries().empty()) file = content.entries().front().file();
        } catch (const os::Exception&) {
        }
        files.push_back(file);
        return;
    }
    const SubAtlasSet containers(location);
    files = containers.paths();
}

SubAtlasSet::SubAtlasSet(const AtlasLocation& location) : atlasPath_(location.path) {
    MapFolderSource source(location);
    std::vector<MapFileRef> refs;
    source.listFiles(os::String(u"*.ym7"), refs);
    std::vector<MapFileRef> ym3;
    source.listFiles(os::String(u"*.ym3"), ym3);
    refs.insert(refs.end(), ym3.begin(), ym3.end());
    for (const MapFileRef& ref : refs) {
        if (ref.file.isEmpty() || !isRecognisedMapFile(ref.file)) continue;
        os::FileStreamSource file(ref.file);
        const AtlasIndexFile::Window window = AtlasIndexFile::locate(file);
        AtlasIndexHeader header;
        // A file with the right extension but no index behind its container header is left out,
        // and so does not upset the counts compared later.
        if (!window.container || !AtlasIndexFile::readHeader(file, window.offset, header)) continue;
        paths_.push_back(ref.file);
        // The path is taken relative to the folder the file was found in, which need not be the
        // atlas path. If that gives nothing, the full path goes into the key.
        os::Path relative = os::Path(ref.file).makeRelative(ref.folder);
        if (relative.isEmpty()) relative = os::Path(ref.file);
        keys_.insert(subAtlasTrailerKey(relative.text(), header.stamp));
    }
}

bool SubAtlasSet::tableDiffers(AtlasIndexFile& index) const {
    const std::vector<AtlasSubAtlasRecord> records = index.readSubAtlasTable();
    if (records.size() != paths_.size()) return true;
    std::set<std::u16string> names;
    for (const AtlasSubAtlasRecord& record : records) {
        const os::String& name = record.folder;
        // A name that starts with a backslash is taken as a full path, any other is joined to the
        // atlas path: "b.ym7" under "\packs" becomes "\packs\b.ym7". The length test comes first
        // so that an empty name is not dereferenced.
        const os::String path =
            name.length() > 0 && *name.c_str() == u'\\' ? name : os::Path(atlasPath_).join(name).text();
        names.emplace(path.c_str(), path.length());
    }
    for (const os::String& path : paths_) {
        if (names.count(std::u16string(path.c_str(), path.length())) == 0) return true;
    }
    return false;
}

bool SubAtlasSet::trailerDiffers(AtlasIndexFile& index) const {
    const std::vector<std::uint32_t> keys = index.readTrailer();
    // The count is compared with the paths because the set of keys holds equal keys only once.
    if (keys.size() != paths_.size()) return true;
    for (const std::uint32_t key : keys) {
        if (keys_.count(key) == 0) return true;
    }
    return false;
}

}  // namespace map
