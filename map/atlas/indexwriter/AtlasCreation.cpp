/*
 * Builds the index of an atlas: it opens the output, looks for ready indexes of sub-atlases whose
 * records can be reused, visits the maps found on disk, and then writes the tables that depend on
 * what the visit collected. The state of a run lives in one AtlasCreator, whose steps append to a
 * single output stream and note the positions they reach in header_. A map's number is its index
 * in maps_, which differs from its position in entries_ once an entry has been skipped. The order
 * in run() therefore matters: names are stored before maps look up their offsets, covers are known
 * before maps are visited, and sub-atlas numbers are translated only after the visit.
 */
#include "map/atlas/indexwriter/AtlasCreation.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/memory/RefObject.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "base/text/Translate.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasBuildingBlocks.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexFreshness.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/AtlasMapEntry.h"
#include "map/atlas/IndexTextTables.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/SubAtlasIndex.h"
#include "map/atlas/SubtypeTable.h"
#include "map/atlas/indexwriter/AtlasTableWriters.h"
#include "map/atlas/indexwriter/BorderNodeLinks.h"
#include "map/atlas/indexwriter/IndexSectionWriters.h"
#include "map/atlas/indexwriter/ModelAssociationBuilder.h"
#include "map/atlas/indexwriter/ModelsIndexWriter.h"
#include "map/atlas/indexwriter/NameSearchIndexBuilder.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/formats/MapOutlineReader.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadGraphData.h"

namespace map {

namespace {

os::String damagedMapMessage(const os::String& path, const os::Exception& error) {
    return os::String::format(os::tr(u"The map %ls cannot be read: %ls").c_str(), path, error.message());
}

// Map numbers 0 to 158 are the only ones the routing engine can give a
// routing map.
constexpr std::size_t kRoutingMapLimit = 159;
constexpr std::uint32_t kOutputBuffer = 16384;

// The stages of the progress plan.
enum Stage : std::uint32_t { SubAtlasSearch, Maps, SubAtlasTypes, RoutingLinks, NameSearch, AttributeTable };
// The length of the whole plan in progress units. The shares are derived from it, so the sub-atlas
// search gets at most 30 / 6 = 5 of them.
constexpr std::int32_t kTotal = 30;

// Narrows the stream position to the 32 bits in which this code handles positions, which holds for
// outputs below 4 GB.
std::uint32_t position(os::OutputStream& out) { return static_cast<std::uint32_t>(out.tell()); }

// Pads with zero bytes up to the next multiple of four and returns the position reached: at 13 it
// writes three bytes and returns 16, at 16 it writes none.
std::uint32_t align4(os::OutputStream& out) {
    std::uint32_t at = position(out);
    while (at % 4 != 0) {
        out.writeByte(0);
        ++at;
    }
    return at;
}

// Whether the content entry is numbered: a map of a vector format, or a map
// inside an atlas file.
bool isNumbered(const AtlasMapEntry& entry) {
    // Decided by the extension alone, so a damaged file still counts here and is sorted out when
    // visitEntry tries to open it.
    const os::String extension = os::Path(entry.file()).extension();
    return isMapFormatExtension(extension) || isContainerExtension(extension);
}

bool isRoutingWithDataOffset(const MapFileHeader& header) {
    return header.isRoutingMap() && !header.isRoutingMapWithoutDataOffset();
}

void widen(AtlasIndexHeader& header, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // A map without an extent of its own (a raster texture's header says
    // 0, 0, 0, 0) would pull the atlas's corner to 0, 0.
    if (x1 <= x0 || y1 <= y0) return;
    // The result is the union of both extents: a header spanning 5 to 15 on one axis and a map
    // spanning 10 to 20 give 5 to 20.
    header.x0 = std::min(header.x0, x0);
    header.y0 = std::min(header.y0, y0);
    header.x1 = std::max(header.x1, x1);
    header.y1 = std::max(header.y1, y1);
}

// A map header that carries only an identity word: how a merged sub-atlas's
// index file enters the file table, checked by its index stamp.
MapFileHeader identityHeader(std::uint32_t identity) {
    std::array<std::uint8_t, MapFileHeader::kSize> bytes{};
    // The identity goes into bytes 12 to 15, lowest byte first, so 0x11223344 puts 0x44 at 12 and
    // 0x11 at 15. The remaining bytes stay zero, and read() parses the block just as it would
    // parse a header from a file.
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(identity >> (8 * i));
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    MapFileHeader header;
    header.read(in);
    return header;
}

// The texts of a name list split at "|", empty parts dropped.
void splitParts(const os::String& text, std::vector<std::u16string>& out) {
    // For example, "a||b|" yields "a" and "b".
    std::u16string part;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.c_str()[i];
        if (c == u'|') {
            if (!part.empty()) out.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    // The last part has no separator behind it, so the loop leaves it to be added here.
    if (!part.empty()) out.push_back(part);
}

// Counts the time spent on indexes, as the freshness checks do.
class CreationTimer {
public:
    CreationTimer() : start_(os::getTickCount()) {}
    ~CreationTimer() {
        // Running in the destructor counts the time on early returns and exceptions too. The
        // unsigned subtraction still gives the elapsed time when the tick counter wraps once in
        // between.
        AtlasStatistics::indexMilliseconds += static_cast<std::int32_t>(os::getTickCount() - start_);
    }
    // A copy would add its time to the statistics a second time.
    CreationTimer(const CreationTimer&) = delete;
    CreationTimer& operator=(const CreationTimer&) = delete;

private:
    std::uint32_t start_;
};

// Per map number: what goes into the tables written after the map loop.
struct NumberedMap {
    // The part that becomes the map's entry record, along with its names, its default language and
    // the place of its graph stamp block.
    AtlasMapInfo info;
    // The languages of the map, which become its row in the language table.
    std::vector<std::uint16_t> languages;
};

// Which sub-atlas map record covers a content entry.
struct Cover {
    // Index into subAtlases_, or -1 when no sub-atlas covers the entry and the map has to be
    // opened; record has a meaning only when this is not negative.
    std::int32_t subAtlas = -1;
    std::uint32_t record = 0;
    // Further records of the same sub-atlases for the same entry.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> duplicates;
};

// Made for a single run. It keeps references to the content, the progress and the models
// collector, so these must outlive it, while entries_ is a copy that the sub-atlas search can
// extend.
class AtlasCreator {
public:
    AtlasCreator(const AtlasContent& content, os::ProgressBase& progress, ModelsIndexCollector& models,
                 std::vector<LeftOutMap>* leftOut = nullptr)
        : leftOut_(leftOut),
          content_(content),
          progress_(progress),
          models_(models),
          location_(content.location()),
          entries_(content.entries()),
          visited_(static_cast<std::uint32_t>(entries_.size())) {
        // These settings shape the text under which a map's name is stored. Offsets are later
        // looked up by that same text, so the settings must not change between filling the name
        // store and visiting the maps.
        names_.fullPaths = location_.merged;
        names_.atlasFolder = location_.path;
    }

    std::int32_t run();

private:
    bool cancelled() const { return progress_.isCancelled(); }
    // The child progress over a stage; null when the parent gives none.
    os::ProgressBase* stage(std::uint32_t s, std::int32_t minimum, std::int32_t maximum);
    // Called once at the end of a stage, in the order of the enum. stage() starts where the last
    // fixed stage ends, so a missed call would make the next range reach back over a stage already
    // done.
    void finishStage() { ++steps_.fixed; }

    void openOutput();
    void searchSubAtlases(os::ProgressBase* progress);
    void trySubAtlas(const os::String& folder, const os::String& candidate);
    void markCovered();
    void rescaleStages();
    void visitMaps(os::ProgressBase* progress);
    void visitMap(std::uint32_t position);
    void visitEntry(std::uint32_t position);
    // Null when the map cannot be opened; why then says why, when given.
    std::unique_ptr<Map> openMap(const AtlasMapEntry& entry, std::uint32_t loadFlags,
                                 os::String* why = nullptr);
    void takeCovered(std::uint32_t position, NumberedMap& numbered);
    void takeOpened(const AtlasMapEntry& entry, Map& map, NumberedMap& numbered);
    void takeRouting(Map& map, NumberedMap& numbered);
    void mergeSubAtlasTypes(os::ProgressBase* progress);
    void writeNameTables();
    void writeLinks();
    void writeAttributes();

    // Null when the caller did not ask for the maps that could not be opened.
    std::vector<LeftOutMap>* leftOut_;
    const AtlasContent& content_;
    os::ProgressBase& progress_;
    ModelsIndexCollector& models_;
    // (map number, content position) of the maps models may stand on.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> modelScans_;
    const AtlasLocation& location_;
    MapNameSettings names_;
    os::String atlasFolder_;
    // The content's entries, then those of the merged sub-atlases' indexes.
    std::vector<AtlasMapEntry> entries_;
    // The entries the map loop visits: those found on disk.
    std::uint32_t visited_;
    ProgressSteps steps_{6, kTotal};

    os::String indexPath_;
    std::unique_ptr<os::BufferedOutputStream> out_;
    AtlasIndexHeader header_;
    MinimumMapLevel minimumLevel_;

    std::vector<SubAtlasRecord> subAtlases_;
    // Holds rejected candidates as well as accepted ones, so that a folder with many maps is
    // examined once and not once per map.
    std::vector<os::String> triedCandidates_;
    std::vector<MapFileHeader> subAtlasIndexHeaders_;
    std::vector<AtlasMapEntry> subAtlasEntries_;
    // Set when at least one merged sub-atlas has an attribute table; without it writeAttributes
    // does nothing.
    bool subAtlasAttributes_ = false;
    // Parallel to entries_ and indexed by content position, not by map number.
    std::vector<Cover> covers_;

    NameStoreBuilder nameStore_;
    // The index here is the map number, so an element must not be removed or moved once it has
    // been added.
    std::vector<NumberedMap> maps_;
    std::unique_ptr<NameSearchIndexBuilder> nameSearch_;
    BorderNodeList borderNodes_;
    ElementIdValues idValues_;
    // Handed to the maps that openMap opens and to those opened for object names, so they work on
    // one shared state.
    SharedMapState mapState_;
    // Set once the entry table is in the output; until then run() reports 0 maps.
    bool entriesWritten_ = false;
    // The element counts of the maps opened so far (merged maps keep the
    // numbers of their own index).
    std::uint32_t elements_ = 0;
};

os::ProgressBase* AtlasCreator::stage(std::uint32_t s, std::int32_t minimum, std::int32_t maximum) {
    // A negative fixed means that no stage is finished yet, and the range starts at 0. If the
    // finished stage ends at 5 and stage s ends at 8, the child progress covers 5 to 8 of the
    // parent.
    const std::int32_t from = steps_.fixed < 0 ? 0 : steps_.ends[static_cast<std::uint32_t>(steps_.fixed)];
    return progress_.subRange(from, steps_.ends[s], minimum, maximum);
}

void AtlasCreator::openOutput() {
    const os::Path index(location_.indexPath);
    atlasFolder_ = index.parent().text();
    indexPath_ = location_.indexPath;
    // With a container as the index path, the index is not written into the container but beside
    // it, under the atlas index name.
    if (isContainerExtension(index.extension()))
        indexPath_ = os::Path(atlasFolder_).join(AtlasLocation::indexName(true)).text();
    out_ =
        std::make_unique<os::BufferedOutputStream>(new os::FileOutputStream(indexPath_, true), kOutputBuffer);
    // Takes up the header's room at the start so that tables can follow. The positions, counts and
    // flags gathered in header_ afterwards reach the file through finishIndexHeader.
    writeIndexHeader(*out_, header_);
}

std::int32_t AtlasCreator::run() {
    progress_.setPercent(0, true);
    CreationTimer timer;
    // Leaves before an output file is created. rescaleStages also depends on this, as it divides
    // by the number of entries.
    if (entries_.empty()) return 0;

    // Looks at the entry in position 159, the first one past the numbers 0 to 158. The test stands
    // before openOutput, so a refusal creates no output file.
    if (entries_.size() > kRoutingMapLimit && isRoutingWithDataOffset(entries_[kRoutingMapLimit].header()))
        throw TooManyRoutingMapsException(location_.path);

    openOutput();
    progress_.setInputRange(0, kTotal);
    rescaleProgressSteps(steps_, RoutingLinks, 1);

    // An index kept away from its atlas carries the atlas's path, in a small name store of its own
    // that is separate from the one for the map names.
    if (location_.indexElsewhere) {
        NameStoreBuilder root;
        root.add(location_.path);
        header_.rootAlphabet = root.writeAlphabet(*out_);
        header_.rootTexts = root.writeTexts(*out_);
        header_.flags |= AtlasIndexHeader::kHasRootName;
    } else if (location_.merged) {
        header_.flags |= AtlasIndexHeader::kFullPaths;
    }

    const bool folderIsEmpty =
        content_.mapFiles().empty() && os::Path(atlasFolder_).join(u"*").countFiles() == 0;
    // A width of 0 makes the following test skip the search altogether, which is how a folder
    // without map files and without other content is passed over.
    rescaleProgressSteps(steps_, SubAtlasSearch, folderIsEmpty ? 0 : kTotal / 6);
    if (steps_.width(SubAtlasSearch) > 0) {
        // At least 1, so that the progress range is not empty.
        const auto candidates =
            static_cast<std::int32_t>(std::max<std::size_t>(content_.mapFiles().size(), 1));
        searchSubAtlases(stage(SubAtlasSearch, 0, candidates));
        if (cancelled()) return 0;
    }

    // By now entries_ also holds the index files of the merged sub-atlases, so this must follow
    // the search. takeOpened and takeCovered later ask the store for the offsets of these same
    // names.
    for (const AtlasMapEntry& entry : entries_) nameStore_.add(storedMapName(names_, entry.file()));
    header_.nameAlphabet = nameStore_.writeAlphabet(*out_);
    header_.nameTexts = nameStore_.writeTexts(*out_);
    header_.fileTable = position(*out_);
    FileTableState files;
    writeFileTable(*out_, files, nameStore_, names_, entries_);
    header_.fileRecordCount = files.recordCount;
    header_.stamp = files.stamp;

    // Needs the sub-atlases from the search. The first stage is then finished, and rescaleStages
    // uses both the covers and that stage's end to divide up the rest.
    markCovered();
    finishStage();
    rescaleStages();

    // The names go into the index whenever the search subsystem has
    // installed its builders; without them only the type table is built.
    nameSearch_ = std::make_unique<NameSearchIndexBuilder>(os::Path(atlasFolder_), visited_, true);
    visitMaps(stage(Maps, 0, static_cast<std::int32_t>(visited_)));
    finishStage();
    if (!cancelled()) {
        // The scans wait until the map loop is over: resolve() has to see the model maps that
        // visitEntry added, whichever position they had, before a map is scanned for models
        // standing on it.
        models_.resolve();
        for (const auto& [number, at] : modelScans_) {
            const AtlasIndexEntry& e = maps_[number].info.entry;
            MapFileLocation location;
            location.path = entries_[at].file();
            location.offset = static_cast<std::int32_t>(entries_[at].offset());
            os::Rect bounds;
            // The shift halves the coordinates of the entry, so an edge at 2001 is passed on as
            // 1000.
            bounds.x0 = e.x0 >> 1;
            bounds.y0 = e.y0 >> 1;
            bounds.x1 = e.x1 >> 1;
            bounds.y1 = e.y1 >> 1;
            models_.scanMap(location, bounds, number);
        }
    }

    // Has to follow the map visit, which fills in the sub-atlases' mapNumbers that the merge
    // translates with.
    mergeSubAtlasTypes(
        stage(SubAtlasTypes, 0, static_cast<std::int32_t>(std::max<std::size_t>(subAtlases_.size(), 1))));
    finishStage();

    writeNameTables();
    header_.reservedPosition = position(*out_);
    writeLinks();
    finishStage();

    align4(*out_);
    // When no map received a number the search tables are left out, and their header fields keep
    // their initial values.
    if (!maps_.empty()) {
        nameSearch_->setMapCount(static_cast<std::uint32_t>(maps_.size()));
        nameSearch_->write(*out_, header_.objectTypeTable, header_.nameSearchData, header_.nameSearchExtra,
                           stage(NameSearch, 0, 100));
        // The builder keeps its failures in error() and they would go unnoticed otherwise, so the
        // code is checked after the calls that feed or write it.
        if (nameSearch_->error() != 0)
            throw CreateAtlasException(u"CreateAtlas exception", nameSearch_->error());
    }
    finishStage();

    writeAttributes();

    std::vector<AtlasGraphStampSlot> slots;
    slots.reserve(maps_.size());
    // Maps without routing data get a slot too, so that the place in the table remains the map
    // number.
    for (const NumberedMap& m : maps_) slots.push_back({m.info.graphStampPosition, m.info.graphStampLength});
    header_.graphStampTable = writeGraphStampTable(*out_, slots);

    if (!subAtlases_.empty()) {
        header_.subAtlasTable = position(*out_);
        writeSubAtlasTable(*out_, names_, subAtlases_);
    }
    header_.modelsIndex = models_.write(*out_);
    header_.minimumLevel = minimumLevel_.value();

    // Asked once and remembered: a cancel arriving between the trailer and the header must not
    // leave one written without the other.
    const bool complete = !cancelled();
    if (complete) {
        std::vector<SubAtlasStamp> stamps;
        for (const SubAtlasRecord& sub : subAtlases_) {
            // A sub-atlas whose index sits at an offset inside a container is named by the
            // container file; one with a plain index file is named by the folder that holds it.
            const os::Path place = sub.indexOffset != 0 ? os::Path(sub.path) : os::Path(sub.path).parent();
            // The names here are made with fullPaths off, even when the map names of a merged
            // atlas use full paths.
            stamps.push_back({storedMapName({false, names_.atlasFolder}, place.text()), sub.header.stamp});
        }
        writeTrailer(*out_, stamps);
    }
    // Only a complete index carries the completion flag; an interrupted one
    // keeps the header it started with.
    if (complete) finishIndexHeader(*out_, header_);
    // Flushed and closed here, not left to the destructor, so that the file is finished before a
    // count is returned to the caller.
    out_->flush();
    out_->close();
    out_.reset();

    if (!complete || !entriesWritten_) return 0;
    // The result counts sub-atlases when the first one lies inside a container, and numbered maps
    // otherwise.
    if (!subAtlases_.empty() && subAtlases_.front().indexOffset != 0)
        return static_cast<std::int32_t>(subAtlases_.size());
    return static_cast<std::int32_t>(maps_.size());
}

// --- sub-atlases ---------------------------------------------------------------

void AtlasCreator::searchSubAtlases(os::ProgressBase* progress) {
    std::int32_t tried = 0;
    for (std::uint32_t i = 0; i < visited_; ++i) {
        if (cancelled()) return;
        const AtlasMapEntry& entry = content_.entries()[i];
        const os::Path relative = os::Path(entry.file()).makeRelative(entry.folder());
        const bool inContainer = isContainerExtension(relative.extension());
        if (!inContainer && !isMapFormatExtension(relative.extension())) continue;
        // The candidate is either the container itself or the topmost folder below the content
        // folder: for a map at a/b/c the folder is a/b, and the loop below climbs to a. A map
        // lying directly in the content folder gives an empty candidate, since that folder is the
        // atlas being indexed.
        os::Path candidate = inContainer ? relative : os::Path(relative.folder());
        if (candidate.isEmpty()) continue;
        if (!inContainer) {
            while (!candidate.folder().isEmpty()) candidate = os::Path(candidate.folder());
        }
        const os::String full = os::Path(entry.folder()).join(candidate.text()).text();
        // Paths that differ only in case count as the same candidate. The length test rules out a
        // path that merely begins with the other one.
        if (std::any_of(triedCandidates_.begin(), triedCandidates_.end(), [&](const os::String& t) {
                return t.compareRangeNoCase(full) == 0 && full.length() == t.length();
            }))
            continue;
        triedCandidates_.push_back(full);
        if (progress != nullptr) progress->setValue(++tried);
        trySubAtlas(entry.folder(), full);
    }
    // Appended behind the content's entries, so positions below visited_ keep their meaning for
    // covers_ and for the map loop.
    entries_.insert(entries_.end(), subAtlasEntries_.begin(), subAtlasEntries_.end());
}

// Merges a candidate only if its index is fresh, loads and holds no sub-atlases of its own. A
// candidate turned down for one of these reasons is passed over silently and its maps are then
// opened one by one; nothing is recorded before these checks, so it leaves no trace in the header
// or the file table.
void AtlasCreator::trySubAtlas(const os::String& folder, const os::String& candidate) {
    const AtlasLocation location(candidate, true);
    os::String indexFile;
    try {
        const AtlasContent inner(location);
        if (AtlasIndex::needsRebuild(inner, nullptr, &indexFile)) return;
    } catch (const os::Exception&) {
        return;
    }
    // An offset of 0 stands for a plain index file, and run() relies on this to tell the two kinds
    // apart.
    std::uint32_t indexOffset = 0;
    if (isContainerExtension(os::Path(indexFile).extension())) {
        os::FileStreamSource source(indexFile);
        indexOffset = static_cast<std::uint32_t>(AtlasIndexFile::locate(source).offset);
    }
    // load() needs the keys and entries of this content to match the sub-atlas's maps to positions
    // in it; markCovered works with those positions.
    std::vector<AtlasMapKey> keys;
    content_.sortedKeys(keys);
    SubAtlasRecord sub;
    try {
        sub.load(indexFile, indexOffset, keys, content_.entries());
    } catch (const os::Exception&) {
        return;
    }
    // An index that merged sub-atlases itself is not nested further.
    if (sub.header.subAtlasTable != 0) return;

    subAtlasEntries_.emplace_back(MapFileRef{folder, indexFile}, indexOffset,
                                  identityHeader(sub.header.stamp));
    // Covered maps do not pass through takeOpened, so their extent and flags have to come from the
    // sub-atlas's header.
    widen(header_, sub.header.x0, sub.header.y0, sub.header.x1, sub.header.y1);
    header_.flags |= sub.header.flags & (AtlasIndexHeader::kHasRoadGraph | AtlasIndexHeader::kSubAtlasBit3 |
                                         AtlasIndexHeader::kGraphExtension);
    if ((sub.header.flags & AtlasIndexHeader::kHasAttributeTable) != 0) subAtlasAttributes_ = true;
    subAtlases_.push_back(std::move(sub));
}

void AtlasCreator::markCovered() {
    covers_.assign(entries_.size(), Cover{});
    for (std::uint32_t s = 0; s < subAtlases_.size(); ++s) {
        const SubAtlasRecord& sub = subAtlases_[s];
        for (std::uint32_t r = 0; r < sub.maps.size(); ++r) {
            // at() throws for a record that points outside entries_. The sub-atlas found first
            // supplies the entry; later ones are kept as duplicates because their own numbers for
            // the map must still be translated.
            Cover& cover = covers_.at(sub.maps[r].contentPosition);
            if (cover.subAtlas < 0) {
                cover.subAtlas = static_cast<std::int32_t>(s);
                cover.record = r;
            } else {
                cover.duplicates.emplace_back(s, r);
            }
        }
        // Stands in for the addMap call that covered maps do not get.
        minimumLevel_.addSubAtlas(sub.header.minimumLevel);
    }
}

void AtlasCreator::rescaleStages() {
    const auto count = static_cast<std::int32_t>(visited_);
    const auto covered =
        static_cast<std::int32_t>(std::count_if(covers_.begin(), covers_.begin() + visited_,
                                                [](const Cover& c) { return c.subAtlas >= 0; }));
    // Shares out the units by how many maps must really be opened. With 100 maps, 40 of them
    // covered, and the search ending at 5, x is 30 * 60 / 600 = 3 and y is 15 - 6 - 5 - 1 = 3.
    // With none covered x is 5 and y would be -1, so it is raised to 1; with all covered x would
    // be 0 and is raised to 1 as well.
    const std::int32_t x = std::clamp((kTotal * (count - covered)) / (6 * count), 1, kTotal / 6);
    const std::int32_t y = std::max(kTotal / 2 - 2 * x - steps_.ends[SubAtlasSearch] - 1, 1);
    rescaleProgressSteps(steps_, NameSearch, x);
    rescaleProgressSteps(steps_, AttributeTable, x);
    rescaleProgressSteps(steps_, Maps, y);
    rescaleProgressSteps(steps_, SubAtlasTypes, y);
}

// --- the maps -------------------------------------------------------------------

std::unique_ptr<Map> AtlasCreator::openMap(const AtlasMapEntry& entry, std::uint32_t loadFlags,
                                           os::String* why) {
    MapFileLocation location;
    location.path = entry.file();
    location.offset = static_cast<std::int32_t>(entry.offset());
    try {
        std::unique_ptr<Map> map(Map::open(location, loadFlags, Map::kNoLanguage, &mapState_));
        // open() can also refuse a file by returning null without an exception, in which case
        // there is no message to pass on.
        if (!map && why != nullptr)
            *why = os::tr(u"The file format is not supported or the file is damaged.");
        return map;
    } catch (const MapFormatException& error) {
        if (why != nullptr) *why = os::String(error.message());
        return nullptr;
    } catch (const os::OutOfFreeSpaceIOException&) {
        // A full disk concerns the whole run and not this one map. The handler stands before the
        // general one, which would turn the error into a map left out.
        throw;
    } catch (const os::IOException& error) {
        // A file that cannot be read is a map that cannot be opened.
        if (why != nullptr) *why = os::String(error.message());
        return nullptr;
    }
}

void AtlasCreator::visitMaps(os::ProgressBase* progress) {
    for (std::uint32_t i = 0; i < visited_; ++i) {
        // Entries without a number advance the progress too, so that it reaches visited_ at the
        // end.
        if (progress != nullptr) progress->setValue(static_cast<std::int32_t>(i + 1));
        if (cancelled()) return;
        if (isNumbered(entries_[i])) visitMap(i);
    }
}

// Past its opening a map is read for its names, routing data, outline and
// models: damage found there stops the creation, and the user learns which
// map it was.
void AtlasCreator::visitMap(std::uint32_t position) {
    try {
        visitEntry(position);
    } catch (const os::OutOfFreeSpaceIOException&) {
        // Passed on unchanged, since wrapping it would blame the map for a full disk.
        throw;
    } catch (const os::IOException& error) {
        throw CreateAtlasException(damagedMapMessage(entries_[position].file(), error), 0);
    } catch (const os::FormatException& error) {
        throw CreateAtlasException(damagedMapMessage(entries_[position].file(), error), 0);
    }
}

// Fills one NumberedMap, from a sub-atlas's record or from the opened map, and appends it as the
// last step. Until then maps_.size() is the number of the map in hand, and takeCovered and
// takeRouting rely on that.
void AtlasCreator::visitEntry(std::uint32_t position) {
    const AtlasMapEntry& entry = entries_[position];
    std::unique_ptr<Map> map;
    NumberedMap numbered;
    numbered.info.mapEntry = entry;
    numbered.info.contentPosition = position;
    const auto number = static_cast<std::uint16_t>(maps_.size());

    if (covers_[position].subAtlas >= 0) {
        takeCovered(position, numbered);
    } else {
        os::String why;
        map = openMap(entry, 3, &why);
        // Takes no number and no entry.
        if (!map) {
            // Returning before the append keeps the numbers dense: if the second of three entries
            // cannot be opened, the third becomes map 1.
            if (leftOut_ != nullptr) leftOut_->push_back({entry.file(), why});
            return;
        }
        takeOpened(entry, *map, numbered);
    }
    AtlasIndexEntry& e = numbered.info.entry;

    if ((e.entryFlags & AtlasIndexEntry::kRoutingMap) != 0) {
        // A covered map is opened here despite its reused record, because its id translations and
        // border nodes have to be gathered for the links of this index. If that fails, the map
        // stays in the index without them.
        if (!map) map = openMap(entry, 3);
        if (map && map->hasRoutingGraph()) takeRouting(*map, numbered);
    }
    // A covered map that was not opened above gets no outline block, and its outline fields stay 0
    // as takeCovered left them.
    if (map && map->hasGraphTable()) {
        const std::unique_ptr<GraphTableReader> outline(map->createGraphTableReader());
        if (outline) writeOutlineBlock(*out_, *outline, e);
    }
    // For a covered map the search data comes from mergeSubAtlasTypes and the languages from
    // takeCovered. Here the map is certainly open, since a failed opening has already returned.
    if (covers_[position].subAtlas < 0) {
        nameSearch_->addMap(number, *map);
        if (nameSearch_->error() != 0)
            throw CreateAtlasException(u"CreateAtlas exception", nameSearch_->error());
        map->getLanguages(numbered.languages);
        numbered.info.defaultLanguage =
            numbered.languages.empty() ? Map::kNoLanguage : numbered.languages.front();
    }
    constexpr std::uint8_t kModels = 1u << 6, kDetailed = (1u << 3) | (1u << 4);
    // The model bit takes precedence over the scan. At levelA 24, flags of 0x18 queue the map for
    // scanning, 0x08 alone does not, and 0x58 hands over its own models instead.
    if ((e.entryFlags & kModels) != 0) {
        if (!map) map = openMap(entry, 0);
        if (map) models_.addModelMap(number, *map);
    } else if (e.levelA >= 24 && (e.entryFlags & kDetailed) == kDetailed) {
        modelScans_.emplace_back(number, position);
    }
    maps_.push_back(std::move(numbered));
}

void AtlasCreator::takeCovered(std::uint32_t position, NumberedMap& numbered) {
    const Cover& cover = covers_[position];
    SubAtlasRecord& sub = subAtlases_[static_cast<std::uint32_t>(cover.subAtlas)];
    const SubAtlasMapRecord& record = sub.maps[cover.record];
    const auto number = static_cast<std::uint16_t>(maps_.size());
    AtlasIndexEntry& e = numbered.info.entry;
    // Copies the whole record, after which the fields that depend on this index's own name store
    // and outline data are replaced.
    e = record.entry;
    e.name =
        static_cast<std::uint32_t>(nameStore_.offsetOf(storedMapName(names_, entries_[position].file())));
    e.mapOffset = entries_[position].offset();
    // The stored outline lies in the sub-atlas's index, not in this one; it
    // comes back below when the map is opened here.
    e.outlinePosition = 0;
    e.outlineRingCount = 0;
    e.outlineBaseX = 0;
    e.outlineBaseY = 0;
    e.ringWidth = 0;
    e.xWidth = 0;
    e.yWidth = 0;
    numbered.info.firstNames = record.firstNames;
    numbered.info.secondNames = record.secondNames;
    // Builds the translation from the sub-atlas's numbers to this index's: if its map 4 becomes
    // map 11 here, mapNumbers[4] is 11. The type merge and the attribute table both read it.
    if (record.number < sub.mapNumbers.size()) sub.mapNumbers[record.number] = number;
    // Other sub-atlases holding the same map must point to the same new number, although their
    // records are not used.
    for (const auto& [s, r] : cover.duplicates) {
        SubAtlasRecord& other = subAtlases_[s];
        const std::uint32_t n = other.maps[r].number;
        if (n < other.mapNumbers.size()) other.mapNumbers[n] = number;
    }

    const LanguageTableReader& table = sub.languages;
    const auto columns = static_cast<std::uint32_t>(table.languages().size());
    for (std::uint32_t j = 0; j < columns; ++j) {
        // The matrix has one row per map and one bit per language, packed without padding between
        // rows, lowest bit first. With 3 languages, map 5 and column 2 give bit 17, which is bit 1
        // of byte 2. A matrix that is too short reads as languages not present.
        const std::uint64_t bit = std::uint64_t{record.number} * columns + j;
        if (bit / 8 < table.matrix().size() && (table.matrix()[bit / 8] >> (bit % 8) & 1) != 0)
            numbered.languages.push_back(table.languages()[j]);
    }
    numbered.info.defaultLanguage =
        record.number < table.defaults().size() ? table.defaults()[record.number] : Map::kNoLanguage;
}

void AtlasCreator::takeOpened(const AtlasMapEntry& entry, Map& map, NumberedMap& numbered) {
    const MapFileHeader& h = entry.header();
    if (h.locationCodes() != 0) {
        // Location codes are only looked up when the index carries a table
        // for them, which none does yet; the map itself indexes as any other.
        os::Log::printf(u"Indexing %ls: its location codes are not indexed", entry.file().c_str());
    }
    minimumLevel_.addMap(h);
    if (map.hasRoutingGraph()) {
        if (auto* routing = dynamic_cast<RoutingVectorMap*>(&map);
            routing && routing->graph() && routing->graph()->graphFlag())
            header_.flags |= AtlasIndexHeader::kGraphExtension;
    }

    AtlasIndexEntry& e = numbered.info.entry;
    e = AtlasIndexEntry{};
    e.name = static_cast<std::uint32_t>(nameStore_.offsetOf(storedMapName(names_, entry.file())));
    e.mapOffset = entry.offset();
    e.stamp = h.identity();
    map.getDate(e.releaseYear, e.releaseMonth, e.releaseDay);
    e.levelA = static_cast<std::uint8_t>(h.levelValueA());
    e.levelB = static_cast<std::uint8_t>(h.levelValueB());
    if (h.isRoutingMap()) {
        e.precision = static_cast<std::uint8_t>(map.getGraphLevel());
        e.entryFlags |= AtlasIndexEntry::kRoutingMap;
    }
    if (h.flag24()) e.entryFlags |= AtlasIndexEntry::kHeaderFlag24;
    // Bit 2 keeps a map of typed objects out of the flat frames (an overlay
    // of the 3D view's type selection); bit 3 is what the information
    // provider reports as the map's own layer and what ends a location code
    // look-up; bits 3 and 4 with a fine level send a drawing map to the
    // models index scan; bit 6 hands a model map's models to the index.
    const bool queries[6] = {map.hasTable30Section(), map.hasModelLayer(), map.hasVectorContent(),
                             map.hasModelFlag3(),     map.hasAreaList(),   map.hasModelFlag7()};
    // Query i sets bit 2 + i, so the first answer lands in bit 2 and the last in bit 7; reordering
    // the array would change the meaning of the stored flags.
    for (int i = 0; i < 6; ++i)
        if (queries[i]) e.entryFlags |= static_cast<std::uint8_t>(1u << (2 + i));
    e.x0 = h.x0();
    e.y0 = h.y0();
    e.x1 = h.x1();
    e.y1 = h.y1();
    e.indexWord = map.getHeaderWord268();
    if (isRoutingWithDataOffset(h)) {
        // The features are asked for with default-constructed options, so no route settings are
        // handed in from outside.
        const app::RouteOptions defaults;
        e.capabilityMask = map.getRoutingGraphFlags();
        e.featureBits = map.getRoutingFeatures(&defaults);
    }
    // The opened maps share one running count: maps with 10 and 5 elements start at 0 and 10, and
    // the next one at 15.
    e.firstElement = elements_;
    e.elementCount = map.elementCount();
    elements_ += e.elementCount;
    e.kindValue = h.kindValue();
    e.codeValue = h.codeValue();
    widen(header_, h.x0(), h.y0(), h.x1(), h.y1());

    // getTitles needs a third list to fill, but its contents are not kept.
    os::LocalizedNames extra;
    map.getTitles(numbered.info.firstNames, numbered.info.secondNames, extra);
    if (map.hasRoutingGraph()) header_.flags |= AtlasIndexHeader::kHasRoadGraph;
}

void AtlasCreator::takeRouting(Map& map, NumberedMap& numbered) {
    const auto number = static_cast<std::int32_t>(maps_.size());
    // The block starts on a multiple of four, and its length is measured from the stream because
    // collectIdTranslations writes straight into the output. If nothing was written the position
    // is set back to 0, so that 0 marks a map without a block.
    numbered.info.graphStampPosition = align4(*out_);
    BorderNodeLinks::collectIdTranslations(map, *out_, number, idValues_);
    numbered.info.graphStampLength = position(*out_) - numbered.info.graphStampPosition;
    if (numbered.info.graphStampLength == 0) numbered.info.graphStampPosition = 0;
    // No map reports a graph word, so the total stays 0.
    auto* routing = dynamic_cast<RoutingVectorMap*>(&map);
    if (routing == nullptr) return;
    // The graph tables have to be loaded before collectBorderLinks reads the nodes from them.
    routing->load(RoutingVectorMap::kGraphTables);
    // A node is flagged when any edge leaves it: one slot answers that.
    collectBorderLinks(*routing, number, 1, borderNodes_);
}

void AtlasCreator::mergeSubAtlasTypes(os::ProgressBase* progress) {
    std::int32_t done = 0;
    for (const SubAtlasRecord& sub : subAtlases_) {
        if (progress != nullptr) progress->setValue(++done);
        if (sub.header.objectTypeTable == 0) continue;
        auto* file = new os::FileStreamSource(sub.path);
        // The stream begins at the index's offset, so a plain index file and an index inside a
        // container are read in the same way.
        os::FileSourceStream source(file, sub.indexOffset, 0, true);
        nameSearch_->mergeSubAtlas(source, sub.header, sub.mapNumbers);
        if (nameSearch_->error() != 0)
            throw CreateAtlasException(u"CreateAtlas exception", nameSearch_->error());
    }
}

// --- the tables behind the maps ---------------------------------------------------

void AtlasCreator::writeNameTables() {
    std::vector<std::vector<std::uint16_t>> languages;
    std::vector<std::uint16_t> defaults;
    for (const NumberedMap& m : maps_) {
        languages.push_back(m.languages);
        defaults.push_back(static_cast<std::uint16_t>(m.info.defaultLanguage));
    }
    const auto count = static_cast<std::uint32_t>(maps_.size());
    // Comes first, because both localized name tables take their languages and fallback from it.
    const LanguageTableBuilder languageTable(languages, defaults, count);
    const std::uint16_t mostFrequent = languageTable.mostFrequentDefault();

    LocalizedNameTableBuilder tableA(languageTable.languages(), mostFrequent);
    SubtypeTableWriter subtypes(nameSearch_->registry());
    // The subtype texts, the map names and the atlas name must all be in table A before it is
    // written, while the subtype table itself follows later.
    subtypes.registerTexts(tableA);
    for (const NumberedMap& m : maps_) {
        if (!m.info.firstNames.isEmpty()) tableA.addRow(m.info.firstNames);
        if (!m.info.secondNames.isEmpty()) tableA.addRow(m.info.secondNames);
    }

    // Puts together one atlas name per language from the maps' second names. The first part found
    // leads, and the others follow on lines of their own, sorted and without repeats: "Harz|Nord"
    // and "Nord|Harz|Sued" give Harz, Nord, Sued. A language for which nothing is found still gets
    // an empty text.
    os::LocalizedNames atlasNames;
    for (const std::uint16_t language : languageTable.languages()) {
        std::u16string name;
        std::set<std::u16string> further;
        bool first = true;
        for (const NumberedMap& m : maps_) {
            // A map without a name in this language contributes the one in its default language,
            // so that it is not missing from the atlas name.
            const os::String* text = &m.info.secondNames.find(language);
            if (text->isEmpty())
                text = &m.info.secondNames.find(static_cast<std::uint16_t>(m.info.defaultLanguage));
            std::vector<std::u16string> parts;
            splitParts(*text, parts);
            for (const std::u16string& part : parts) {
                if (first) {
                    name = part;
                    first = false;
                } else if (part != name) {
                    further.insert(part);
                }
            }
        }
        if (!name.empty()) {
            for (const std::u16string& part : further) {
                name.push_back(u'\n');
                name += part;
            }
        }
        atlasNames.add(language, os::String(name.c_str()));
    }
    const std::uint32_t atlasRow = tableA.addRow(atlasNames);

    align4(*out_);
    header_.nameTableA = tableA.write(*out_);
    header_.atlasNameRow = atlasRow;
    std::vector<AtlasIndexEntry> entries;
    entries.reserve(maps_.size());
    for (NumberedMap& m : maps_) {
        // The entries store row numbers of table A, with -1 for a map without such names. The rows
        // are looked up after they were all added, and the entry table is written after that.
        m.info.entry.firstNameRow = m.info.firstNames.isEmpty() ? -1 : tableA.rowOf(m.info.firstNames);
        m.info.entry.secondNameRow = m.info.secondNames.isEmpty() ? -1 : tableA.rowOf(m.info.secondNames);
        entries.push_back(m.info.entry);
    }

    header_.entryTable = writeEntryTable(*out_, entries);
    entriesWritten_ = true;
    header_.languageTable = align4(*out_);
    languageTable.write(*out_);
    header_.mapCount = count;
    if (nameSearch_->registry().count() > 0) {
        align4(*out_);
        header_.subtypeTable = subtypes.write(*out_);
    }

    align4(*out_);
    // Built with the same languages and fallback as table A.
    LocalizedNameTableBuilder tableB(languageTable.languages(), mostFrequent);
    SharedMapState* state = &mapState_;
    resolveObjectNames(subAtlases_, tableB, [state](const MapFileLocation& location) {
        return openMapForObjectNames(location, state);
    });
    header_.nameTableB = tableB.write(*out_);
}

void AtlasCreator::writeLinks() {
    if (!borderNodes_.empty() && !cancelled()) {
        os::ProgressBase* progress = stage(RoutingLinks, 0, 2);
        os::Progress quiet(u"", u"", 0, 2);
        const std::uint32_t linked = BorderNodeLinker::link(borderNodes_, progress ? *progress : quiet);
        // Without a linked node neither table is written, and their header fields keep their
        // initial values.
        if (linked > 0) {
            header_.borderNodeTables = BorderNodeLinks::writeTables(*out_, borderNodes_);
            header_.borderNodeValues = BorderNodeLinks::writeValues(*out_, borderNodes_, idValues_);
        }
    }
    borderNodes_.clear();
    // Releases the memory before the name search index is written, as the nodes are not needed
    // again.
    borderNodes_.shrink_to_fit();
}

void AtlasCreator::writeAttributes() {
    if (!subAtlasAttributes_) return;
    header_.flags |= AtlasIndexHeader::kHasAttributeTable;
    if (cancelled()) return;
    AttributeTableWriter writer;
    for (const SubAtlasRecord& sub : subAtlases_) {
        for (const SubAtlasAttributeRecord& record : sub.attributeRecords) {
            const std::uint32_t key = static_cast<std::uint32_t>(record.key);
            // The upper 16 bits of a key hold the map number within the sub-atlas and the lower 16
            // bits are kept as they are. If mapNumbers[4] is 11, key 0x00040007 becomes
            // 0x000B0007; a number outside the table is left unchanged.
            const std::uint32_t stored = key >> 16;
            const std::uint32_t number = stored < sub.mapNumbers.size() ? sub.mapNumbers[stored] : stored;
            writer.add((number << 16) | (key & 0xFFFF), static_cast<std::uint32_t>(record.value),
                       static_cast<std::uint32_t>(record.nameReference));
        }
    }
    header_.attributeTable = writer.write(*out_);
}

}  // namespace

// Writes a models index over an empty list, so the header receives the position the writer
// returns, as it does with a collector that found models.
std::uint32_t EmptyModelsIndex::write(os::OutputStream& stream) {
    std::vector<ModelMapObjects> none;
    return ModelsIndexWriter::write(stream, none);
}

// Indexes the models with a collector that lives only for this call, and leaves out unopenable
// maps without telling the caller which they were.
std::int32_t CreateAtlas(const AtlasContent& content, os::ProgressBase& progress) {
    ModelAssociationBuilder models;
    return CreateAtlas(content, progress, models);
}

std::int32_t CreateAtlas(const AtlasContent& content, os::ProgressBase& progress,
                         ModelsIndexCollector& models) {
    AtlasCreator creator(content, progress, models);
    return creator.run();
}

std::int32_t CreateAtlas(const AtlasContent& content, os::ProgressBase& progress,
                         std::vector<LeftOutMap>& leftOut) {
    ModelAssociationBuilder models;
    // Maps that cannot be opened are appended to leftOut in the order they are visited, each with
    // its reason; entries already in the list are kept.
    AtlasCreator creator(content, progress, models, &leftOut);
    return creator.run();
}

}  // namespace map
