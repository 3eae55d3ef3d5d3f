/*
 * Splits the maps of an atlas index into groups, one per index file they came from, and answers
 * path, title, region-code, language and object-data queries over that split. The first query that
 * needs the groups runs build(), which fills the group list and two arrays, indexed by map number,
 * that give a map's group and its place in that group. AtlasNameStore turns stored names into
 * paths, for maps and for the sub-atlas files alike. Descriptions are read by opening the atlas
 * file anew, apart from the source a group keeps. The host is held by reference and must outlive
 * the object.
 */
#include "map/atlas/AtlasGroups.h"

#include <algorithm>

#include "base/files/Path.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/IndexTextTables.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFileHeaders.h"

namespace map {
namespace {

// The group byte of a map has room for this many sub-atlases beside the
// atlas's own index.
constexpr std::uint32_t kMaxSubAtlases = 255;

std::unique_ptr<os::InputStream> openAt(os::StreamSource& source, std::uint64_t position) {
    std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
    if (!stream) throw os::IOException(u"IO Exception", -1);
    stream->seek(static_cast<std::int64_t>(position), os::kSeekBegin);
    return stream;
}

// A stored name stays inside its base folder: no drive, no leading
// separator, no ".." part.
bool staysInside(const os::String& name) {
    const std::uint32_t n = name.length();
    if (n == 0) return false;
    const char16_t* c = name.c_str();
    if (c[0] == u'\\') return false;
    std::uint32_t partStart = 0;
    // Runs one step past the last character, so the final part is checked like one closed by a
    // separator. In "x\.." the second part starts at 2 and ends at 4, its length of 2 matches and
    // the name is refused; "a..b" is one part of length 4 and passes.
    for (std::uint32_t i = 0; i <= n; ++i) {
        if (i < n && c[i] == u':') return false;
        // Only a backslash ends a part, so callers pass stored names through withBackslashes
        // first.
        if (i == n || c[i] == u'\\') {
            if (i - partStart == 2 && c[partStart] == u'.' && c[partStart + 1] == u'.') return false;
            partStart = i + 1;
        }
    }
    return true;
}

// One zero part is enough to keep a map out of the newest-date search in mapDescriptions().
bool validDate(const AtlasIndexEntry& e) {
    return e.releaseYear != 0 && e.releaseMonth != 0 && e.releaseDay != 0;
}

void addAll(os::LocalizedNames& to, const os::LocalizedNames& from) {
    for (const os::LocalizedName& n : from) to.add(n.language, n.name);
}

}  // namespace

std::uint32_t regionCodeOf(const AtlasEntry& description) {
    return description.text.compareRangeNoCase(os::String(u"IN")) == 0 ? 1u : 0u;
}

bool isAtlasFilePath(const os::String& path) { return isContainerExtension(os::Path(path).extension()); }

// --- AtlasNameStore ---

AtlasNameStore::AtlasNameStore(os::StreamSource& indexSource, const AtlasIndexHeader& header,
                               const os::String& atlasPath)
    : source_(indexSource),
      alphabetPosition_(header.nameAlphabet),
      textPosition_(header.nameTexts),
      fullPaths_((header.flags & AtlasIndexHeader::kFullPaths) != 0) {
    // With this flag set only the root store can give a base folder; when it is missing or does
    // not read, baseFolder_ stays empty and the index's own folder is not used instead. The root
    // also applies when the full-path flag is set beside it.
    if ((header.flags & AtlasIndexHeader::kHasRootName) != 0) {
        if (header.rootAlphabet != 0) {
            NameStoreReader root(indexSource, header.rootAlphabet, header.rootTexts);
            os::String folder;
            if (root.readText(0, folder)) baseFolder_ = withBackslashes(folder);
        }
    } else if (!fullPaths_) {
        baseFolder_ = os::Path(atlasPath).folder();
    }
}

// Defined here because the header only declares NameStoreReader, and unique_ptr needs the complete
// type to delete it.
AtlasNameStore::~AtlasNameStore() = default;

os::String AtlasNameStore::mapPath(std::uint32_t nameOffset) {
    if (!reader_) reader_ = std::make_unique<NameStoreReader>(source_, alphabetPosition_, textPosition_);
    os::String stored;
    if (!reader_->readText(nameOffset, stored)) return os::String();
    return resolve(withBackslashes(stored));
}

os::String AtlasNameStore::relativeName(const os::String& path) const {
    if (!hasBaseFolder()) return os::Path(path).fileName();
    return os::Path(path).makeRelative(baseFolder_).text();
}

os::String AtlasNameStore::resolve(const os::String& name) const {
    // Also without a base folder (a root store that does not read): only
    // an index that says it stores full paths may name any file.
    if (!fullPaths_ && !staysInside(name)) return os::String();
    if (!hasBaseFolder()) return name;
    return os::Path(baseFolder_).join(name).text();
}

// --- AtlasGroups ---

AtlasGroups::AtlasGroups(AtlasGroupHost& host) : host_(host) {}
AtlasGroups::~AtlasGroups() = default;

// The queries on groups come through here first, since it also fills groupOfMap_ and
// positionOfMap_. After building, this class adds no more elements, so references to them stay
// valid.
std::vector<AtlasGroup>& AtlasGroups::groups() {
    if (!built_) {
        // Built once even when a group file fails: the groups read so far
        // stay, as the atlas has always behaved.
        built_ = true;
        build();
    }
    return groups_;
}

void AtlasGroups::build() {
    const AtlasIndexHeader& h = host_.indexHeader();
    const std::uint32_t mapCount = static_cast<std::uint32_t>(host_.mapEntries().size());

    AtlasGroup own;
    own.path = host_.atlasPath();
    own.fileOffset = host_.atlasFileOffset();
    own.ownIndex = true;
    own.fileRecordCount = static_cast<std::uint16_t>(h.fileRecordCount);
    own.mapCount = static_cast<std::uint16_t>(h.mapCount);
    own.nameSearchWord = h.nameSearchData;
    own.value92 = h.nameSearchExtra;
    own.attributeTable = h.attributeTable;
    own.dataTable = host_.ownDataTable();
    own.attributeVersion = host_.ownAttributeVersion();
    own.subtypeTable = h.subtypeTable;
    own.x0 = h.x0;
    own.y0 = h.y0;
    own.x1 = h.x1;
    own.y1 = h.y1;
    own.version = h.version;
    own.tmcTable = h.tmcTable;
    own.value76 = h.appendedData;

    // Zero means both the own group and the first position, so the arrays hold valid values for
    // every map before a record is read, and still do when reading throws.
    groupOfMap_.assign(mapCount, 0);
    positionOfMap_.assign(mapCount, 0);

    if (h.subAtlasTable == 0) {
        const AtlasEntry* description = host_.ownDescription();
        own.code = description != nullptr ? regionCodeOf(*description) : 0;
        groups_.push_back(std::move(own));
        // The own group has no map list, so a map's position is its number.
        for (std::uint32_t i = 0; i < mapCount; ++i) positionOfMap_[i] = static_cast<std::uint16_t>(i);
        return;
    }

    // The own index goes in first: every map belongs to it until a group
    // claims it, also when the table below does not read.
    groups_.push_back(std::move(own));
    std::vector<AtlasSubAtlasRecord> records;
    {
        AtlasIndexFile index(host_.indexSource(), AtlasIndexFile::Window{});
        records = index.readSubAtlasTable();
    }
    // Record i becomes group i + 1 and that number is kept in a byte: 255 records use 1 to 255,
    // and one more would wrap to 0 and give its maps to the own group.
    if (records.size() > kMaxSubAtlases) {
        throw MapFormatException(u"Atlas index: more sub-atlases than an atlas can hold");
    }
    groups_.reserve(records.size() + 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AtlasSubAtlasRecord& r = records[i];
        AtlasGroup g;
        g.path = host_.nameStore().resolve(withBackslashes(r.folder));
        // Thrown before the push_back below, so a refused record leaves no group behind.
        if (g.path.isEmpty()) throw MapFormatException(u"Atlas index: a sub-atlas outside the atlas folder");
        // The table names a sub-atlas by its folder; a folder's group file
        // is the index in it, the one the creation merged.
        if (r.indexOffset == 0 && !isAtlasFilePath(g.path) &&
            os::Path(g.path).extension().compareRangeNoCase(os::String(u"yti")) != 0)
            g.path = os::Path(g.path).join(AtlasLocation::indexName(true)).text();
        g.fileOffset = r.indexOffset;
        g.fileRecordCount = r.fileRecordCount;
        g.hasMapList = true;
        // Numbers beyond the atlas's maps name nothing the atlas can open.
        for (std::uint16_t m : r.mapNumbers) {
            if (m < mapCount) g.maps.push_back(m);
        }
        g.mapCount = static_cast<std::uint16_t>(g.maps.size());
        g.nameSearchWord = r.nameSearchData;
        g.value92 = r.nameSearchExtra;
        g.attributeTable = r.attributeTable;
        // The record's attribute word is where the group's object data table starts;
        // objectDataSource() takes 0 as none.
        g.dataTable = r.attributeWord;
        // Positions count within the filtered list: for the numbers 2, 0 map 2 gets position 0 and
        // map 0 gets position 1. A number listed twice keeps the later position.
        for (std::size_t p = 0; p < g.maps.size(); ++p)
            positionOfMap_[g.maps[p]] = static_cast<std::uint16_t>(p);
        groups_.push_back(std::move(g));
        // The group is in the list before its file is opened, so it stays there, with just the
        // record's values, when readGroupIndex() throws.
        AtlasGroup& added = groups_.back();
        readGroupIndex(added);
        AtlasEntryExt description;
        // A file without a readable description gives code 0 and does not stop the build.
        added.code = readDescription(added.path, description) ? regionCodeOf(description.entry) : 0;
        // Maps change group only once the group's index has been read. When two records list the
        // same map, the later one wins.
        for (std::uint16_t m : added.maps) groupOfMap_[m] = static_cast<std::uint8_t>(i + 1);
    }
}

// Adds what only the group's own header knows to the values from the table record. The source
// starts at fileOffset, so positions count from the group's index and not from the start of its
// file.
void AtlasGroups::readGroupIndex(AtlasGroup& g) {
    AtlasIndexFile index(source(g), AtlasIndexFile::Window{});
    const AtlasIndexHeader& h = index.header();
    g.x0 = h.x0;
    g.y0 = h.y0;
    g.x1 = h.x1;
    g.y1 = h.y1;
    g.subtypeTable = h.subtypeTable;
    g.version = h.version;
    // Older headers leave these two fields at 0: version 72 gets neither, version 74 only the
    // first, version 78 both.
    if (h.version > 72) g.tmcTable = h.tmcTable;
    if (h.version > 75) g.value76 = h.appendedData;

    if (g.attributeTable == 0) return;
    AtlasAttributeTable table;
    // A table that does not read leaves attributeVersion at 0; one that reads without a key list
    // still sets it.
    if (!index.readGroupAttributeKeys(g.attributeTable, table)) return;
    g.attributeVersion = table.version;
    if (!table.hasKeys) return;
    g.keys = std::move(table.keys);
    g.hasKeys = true;
}

std::uint8_t AtlasGroups::groupOf(std::uint32_t map) {
    groups();
    return map < groupOfMap_.size() ? groupOfMap_[map] : 0;
}

std::uint16_t AtlasGroups::positionOf(std::uint32_t map) {
    groups();
    return map < positionOfMap_.size() ? positionOfMap_[map] : 0;
}

os::StreamSource& AtlasGroups::source(AtlasGroup& group) {
    if (group.ownIndex) return host_.indexSource();
    if (!group.ownSource) {
        if (group.fileOffset == 0) {
            group.ownSource = std::make_shared<os::FileStreamSource>(group.path);
        } else {
            // This window owns the file source made for it, unlike the one objectDataSource()
            // hands out.
            group.ownSource = std::make_shared<os::FileSourceStream>(new os::FileStreamSource(group.path),
                                                                     group.fileOffset, 0, true);
        }
    }
    return *group.ownSource;
}

// Works from the host's entries alone and does not build the groups, so a damaged sub-atlas table
// does not keep a map from being found.
bool AtlasGroups::mapLocation(std::uint32_t map, os::String& path, std::uint32_t& offset) {
    path = os::String();
    offset = 0;
    const std::vector<AtlasIndexEntry>& entries = host_.mapEntries();
    if (map >= entries.size()) return false;
    path = host_.nameStore().mapPath(entries[map].name);
    if (path.isEmpty()) return false;
    offset = entries[map].mapOffset;
    return true;
}

// Reads from the start of the file, so path must name a container and not a bare index. The
// record, the first map and the name row are each optional. When false comes back, out may already
// be partly filled; path is set in any case.
bool AtlasGroups::readDescription(const os::String& path, AtlasEntryExt& out) {
    out.path = path;
    try {
        os::FileStreamSource file(path);
        auto stream = openAt(file, 0);
        MapContainerHeader container;
        if (!container.read(*stream) || !container.isValid(MapContainerHeader::kMaxVersion)) return false;
        const std::uint32_t headerSize = container.headerSize();
        AtlasIndexHeader index;
        if (!AtlasIndexFile::readHeader(file, headerSize, index)) return false;

        const std::uint64_t size = stream->size();
        // Behind the index lies a table of one 4-byte offset per map, then the description record.
        // With a header of 100 bytes, content of 1000 and 3 maps the table starts at 1100 and the
        // record at 1112. The sums are 64 bits wide so that large stored lengths do not wrap.
        const std::uint64_t table = std::uint64_t{headerSize} + container.contentLength();
        const std::uint64_t behind = table + std::uint64_t{index.mapCount} * 4;
        if (behind < size) {
            stream->seek(static_cast<std::int64_t>(behind), os::kSeekBegin);
            out.entry.read(*stream);
        }
        if (index.mapCount != 0 && table + 4 <= size) {
            stream->seek(static_cast<std::int64_t>(table), os::kSeekBegin);
            // Map offsets count from the end of the container header: a stored 1500 behind a
            // header of 100 bytes means position 1600. An offset at or past the end of the file
            // leaves both words 0.
            const std::uint64_t first = std::uint64_t{stream->readUInt32()} + headerSize;
            if (first < size) {
                stream->seek(static_cast<std::int64_t>(first), os::kSeekBegin);
                MapFileHeader map;
                map.read(*stream);
                out.trailingWords[0] = map.descriptionWordA();
                out.trailingWords[1] = map.descriptionWordB();
            }
        }
        if (index.atlasNameRow != AtlasIndexHeader::kNoRow && index.nameTableA != 0) {
            // The window starts behind the container header, because positions inside the index
            // count from the index's own start.
            AtlasIndexFile indexFile(file, AtlasIndexFile::Window{headerSize, AtlasIndexFile::Window::kToEnd,
                                                                  true});
            os::LocalizedNames names;
            if (indexFile.tableA().readRow(index.atlasNameRow, names)) addAll(out.entry.titles, names);
        }
    } catch (const os::Exception&) {
        // A group file that does not read has no description to give.
        return false;
    }
    return true;
}

bool AtlasGroups::firstAtlasFileGroup(AtlasEntryExt& out) {
    for (const AtlasGroup& g : groups()) {
        // The first atlas file decides: when its description does not read, later groups are not
        // tried.
        if (isAtlasFilePath(g.path)) return readDescription(g.path, out);
    }
    return false;
}

void AtlasGroups::name(os::String& out) {
    out = os::String();
    os::String path;
    std::uint32_t offset = 0;
    if (host_.baseMapLocation(path, offset)) {
        out = host_.nameStore().relativeName(path);
        return;
    }
    AtlasEntryExt description;
    if (firstAtlasFileGroup(description)) out = os::Path(description.path).fileName();
}

// Names and extra come from the first source that applies: the atlas file holding the base map,
// the own description, the base map's titles, the first atlas file group. A record's description
// texts go to extra; the atlas name row is added to descriptions at the end.
void AtlasGroups::titles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                         os::LocalizedNames& extra) {
    names.clear();
    descriptions.clear();
    extra.clear();
    os::String basePath;
    std::uint32_t baseOffset = 0;
    const bool hasBase = host_.baseMapLocation(basePath, baseOffset);
    const AtlasEntry* own = host_.ownDescription();
    if (hasBase && baseOffset != 0 && isAtlasFilePath(basePath)) {
        AtlasEntryExt d;
        readDescription(basePath, d);
        // A read that gives no text, failed or not, falls back to the base map's own titles.
        if (!d.entry.titles.isEmpty() || !d.entry.descriptions.isEmpty()) {
            names = d.entry.titles;
            extra = d.entry.descriptions;
        } else {
            host_.baseMapTitles(names, descriptions, extra);
        }
    } else if (own != nullptr) {
        names = own->titles;
        extra = own->descriptions;
    } else if (hasBase) {
        host_.baseMapTitles(names, descriptions, extra);
    } else {
        AtlasEntryExt d;
        // Returning here also skips the atlas name row, so without any source all three lists stay
        // empty.
        if (!firstAtlasFileGroup(d)) return;
        names = d.entry.titles;
        extra = d.entry.descriptions;
    }
    const std::uint32_t row = host_.indexHeader().atlasNameRow;
    if (static_cast<std::int32_t>(row) < 0) return;
    os::LocalizedNames atlasNames;
    if (host_.nameTableA().readRow(row, atlasNames)) addAll(descriptions, atlasNames);
}

void AtlasGroups::mapDescriptions(std::vector<std::unique_ptr<MapDescription>>& out) {
    out.clear();
    // An empty cache after a first call means that no group is an atlas file, so going through the
    // groups again opens no description.
    if (descriptions_.empty()) {
        const std::vector<AtlasIndexEntry>& entries = host_.mapEntries();
        std::vector<AtlasGroup>& all = groups();
        for (std::size_t gi = 0; gi < all.size(); ++gi) {
            const AtlasGroup& g = all[gi];
            if (!isAtlasFilePath(g.path)) continue;
            AtlasEntryExt d;
            // A failed read still yields an entry, with its path and the date found below.
            readDescription(g.path, d);
            // Packed dates compare as plain numbers: 7 May 2024 is 0x07E80507 and beats 30 April,
            // 0x07E8041E.
            const auto raise = [&](std::uint32_t map) {
                if (map < entries.size() && validDate(entries[map]))
                    d.date = std::max(d.date, entries[map].packedReleaseDate());
            };
            if (g.hasMapList) {
                for (std::uint16_t m : g.maps) raise(m);
            } else {
                // The own group lists no maps, so its maps are those that no sub-atlas claimed.
                for (std::uint32_t m = 0; m < entries.size(); ++m)
                    if (groupOfMap_[m] == gi) raise(m);
            }
            descriptions_.push_back(std::move(d));
        }
    }
    // Callers get copies they own, so changing them does not touch the cache.
    for (const AtlasEntryExt& d : descriptions_) out.push_back(std::make_unique<AtlasEntryExt>(d));
}

std::uint32_t AtlasGroups::mapCodeAt(const os::Point& point) {
    std::vector<AtlasGroup>& all = groups();
    const std::vector<AtlasIndexEntry>& entries = host_.mapEntries();
    for (std::uint32_t m = 0; m < entries.size(); ++m) {
        const std::uint32_t code = all[groupOfMap_[m]].code;
        // A map without a code does not end the search, so a coded map further on can still answer
        // for the same point.
        if (code == 0) continue;
        const AtlasIndexEntry& e = entries[m];
        // Entry bounds are on twice the scale of the point: an x1 of 400 reaches point 200, and so
        // does 401, since the shift rounds down.
        if ((e.x0 >> 1) <= point.x && point.x <= (e.x1 >> 1) && (e.y0 >> 1) <= point.y &&
            point.y <= (e.y1 >> 1))
            return code;
    }
    return 0;
}

std::uint32_t AtlasGroups::mapCodeOf(std::uint32_t map) {
    // Must come before the range check, because groupOfMap_ is empty until the groups are built.
    std::vector<AtlasGroup>& all = groups();
    if (map >= groupOfMap_.size()) return 0;
    return all[groupOfMap_[map]].code;
}

void AtlasGroups::languages(std::vector<std::uint16_t>& out) {
    out.clear();
    const std::uint32_t position = host_.indexHeader().languageTable;
    if (position == 0) return;
    auto stream = openAt(host_.indexSource(), position);
    LanguageTableReader table;
    table.read(*stream);
    out = table.languages();
}

std::uint16_t AtlasGroups::objectLanguage(std::uint32_t map) {
    const std::uint32_t position = host_.indexHeader().languageTable;
    if (position == 0) return 0xFFFF;
    auto stream = openAt(host_.indexSource(), position);
    LanguageTableReader table;
    table.read(*stream);
    return map < table.defaults().size() ? table.defaults()[map] : std::uint16_t{0xFFFF};
}

bool AtlasGroups::objectDataSource(std::uint32_t map, std::unique_ptr<os::StreamSource>& out) {
    out.reset();
    std::vector<AtlasGroup>& all = groups();
    if (map >= groupOfMap_.size()) return false;
    AtlasGroup& g = all[groupOfMap_[map]];
    if (g.dataTable == 0) return false;
    os::StreamSource& file = source(g);
    // The word is found by the map's position in its group, not by its number. With a table at
    // 1000 and the list 2, 0, map 0 has position 1 and its word lies at 1004.
    const std::uint32_t offset = AtlasIndexFile(file, AtlasIndexFile::Window{})
                                     .readWord(std::uint64_t{g.dataTable} + 4u * positionOfMap_[map]);
    const std::uint64_t size = file.size();
    if (offset >= size) throw MapFormatException(u"Atlas index: object data beyond its file");
    // The window only borrows the group's source, so it must not be used after this object, or
    // after the host's source for element 0, is gone. The check above leaves it at least one byte
    // long.
    out = std::make_unique<os::FileSourceStream>(&file, offset, static_cast<std::uint32_t>(size - offset),
                                                 false);
    return true;
}

}  // namespace map
