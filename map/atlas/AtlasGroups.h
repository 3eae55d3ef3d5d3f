// The files an atlas's maps come from.  An atlas index may merge the indexes
// of sub-atlases (other index files or ".ym7" atlas files in its folder) into
// one map numbering; what belongs to such a file rather than to a map (its
// path, its search tables, its description and region code) is kept in one
// AtlasGroup per file.  Element 0 is always the atlas's own index.
//
// The index names its maps through a name store; AtlasNameStore turns those
// names into file paths.  Names come from files that may travel with
// downloaded atlases, so unless the index says it stores full paths, a name
// that would leave its base folder ("..", a drive, a leading separator) is
// not turned into a path at all.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/atlas/AtlasEntry.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/formats/MapTypes.h"

namespace os {
class StreamSource;
}

namespace map {

class LocalizedNameTableReader;
class NameStoreReader;

// An atlas description as the atlas hands it out: the description record of
// a group file, the file it came from and what the file's index adds.
class AtlasEntryExt : public MapDescription {
public:
    AtlasEntry entry;
    os::String path;
    std::vector<std::pair<os::String, os::String>> textPairs;
    // Words 60 and 64 of the header of the file's first map.
    std::uint32_t trailingWords[2] = {0, 0};
    // Packed release date (year << 16 | month << 8 | day); 0 when not valid.
    std::uint32_t date = 0;
};

// 1 when the description's region text is "IN" in any letter case, else 0.
std::uint32_t regionCodeOf(const AtlasEntry& description);

// Whether the path's extension is "ym3" or "ym7", in any letter case.
bool isAtlasFilePath(const os::String& path);

class AtlasNameStore {
public:
    // Reads nothing yet: the store's alphabet and the root folder (flag bit
    // 4) are read over indexSource (positions are index positions), which
    // must outlive the store.  atlasPath is the path of the index or atlas
    // file.
    AtlasNameStore(os::StreamSource& indexSource, const AtlasIndexHeader& header,
                   const os::String& atlasPath);
    ~AtlasNameStore();
    AtlasNameStore(const AtlasNameStore&) = delete;
    AtlasNameStore& operator=(const AtlasNameStore&) = delete;

    // The stored name at nameOffset with "/" turned into "\", joined to the
    // base folder when there is one.  Empty when the name cannot be read or
    // would leave the base folder.
    os::String mapPath(std::uint32_t nameOffset);
    // Without a base folder the file-name part of path; with one, path made
    // relative to it.
    os::String relativeName(const os::String& path) const;
    // name joined to the base folder, or name itself without one; empty when
    // it would leave the base folder.
    os::String resolve(const os::String& name) const;

    bool hasBaseFolder() const { return !baseFolder_.isEmpty(); }
    const os::String& baseFolder() const { return baseFolder_; }

private:
    os::StreamSource& source_;
    std::uint32_t alphabetPosition_;
    std::uint32_t textPosition_;
    bool fullPaths_;
    os::String baseFolder_;
    std::unique_ptr<NameStoreReader> reader_;
};

struct AtlasGroup {
    os::String path;
    // Where the group's index starts in its file.
    std::uint32_t fileOffset = 0;
    std::uint16_t fileRecordCount = 0;
    std::uint16_t mapCount = 0;
    // The group's map numbers in group order; without a list (hasMapList
    // clear) the group holds maps 0 to mapCount - 1.
    bool hasMapList = false;
    std::vector<std::uint16_t> maps;
    std::uint32_t nameSearchWord = 0;  // its header offset 88
    std::uint32_t value92 = 0;         // its header offset 92
    std::uint32_t attributeTable = 0;
    // Per-map object data offsets: word i at dataTable + 4 i; 0 = none.
    std::uint32_t dataTable = 0;
    std::uint32_t subtypeTable = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Element 0: the group reads through the atlas's own source.
    bool ownIndex = false;
    // The key list read with the attribute table; without one the atlas's
    // own list counts.
    bool hasKeys = false;
    std::vector<std::uint16_t> keys;
    std::uint8_t flag = 0;
    std::uint8_t attributeVersion = 0;
    std::uint16_t version = 0;
    std::uint32_t code = 0;
    std::uint32_t tmcTable = 0;
    std::uint32_t value76 = 0;

    // The group's own file source behind fileOffset, made on first use;
    // null for element 0 until a caller makes one (see AtlasGroups::source).
    std::shared_ptr<os::StreamSource> ownSource;
};

// What the groups need of the atlas that holds them.
class AtlasGroupHost {
public:
    virtual ~AtlasGroupHost() = default;

    virtual const AtlasIndexHeader& indexHeader() const = 0;
    // The index's stream source: positions are index positions.
    virtual os::StreamSource& indexSource() = 0;
    // The atlas's own file and where its index starts in it.
    virtual const os::String& atlasPath() const = 0;
    virtual std::uint32_t atlasFileOffset() const = 0;
    // Read with the atlas's own object attribute table.
    virtual std::uint32_t ownDataTable() const = 0;
    virtual std::uint8_t ownAttributeVersion() const = 0;
    virtual const std::vector<AtlasIndexEntry>& mapEntries() const = 0;
    virtual AtlasNameStore& nameStore() = 0;
    // Localized name table A of the atlas's index, loaded.
    virtual LocalizedNameTableReader& nameTableA() = 0;
    // The description read from behind an atlas file's index; null for a
    // bare index or when none was read.
    virtual const AtlasEntry* ownDescription() const = 0;
    // The map the last drawing chose as base map: its file and offset.
    // False without one.
    virtual bool baseMapLocation(os::String& path, std::uint32_t& offset) = 0;
    // The base map's own titles; false without a base map.
    virtual bool baseMapTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                               os::LocalizedNames& extra) = 0;
};

class AtlasGroups {
public:
    explicit AtlasGroups(AtlasGroupHost& host);
    ~AtlasGroups();
    AtlasGroups(const AtlasGroups&) = delete;
    AtlasGroups& operator=(const AtlasGroups&) = delete;

    // Built on first use from the sub-atlas table; a group file that cannot
    // be read throws the stream's exception and leaves the groups built so
    // far (a later call builds nothing more).
    std::vector<AtlasGroup>& groups();
    // The group index of a map (0 for a map no group lists) and its
    // position in that group's map list; 0 for a number out of range.
    std::uint8_t groupOf(std::uint32_t map);
    std::uint16_t positionOf(std::uint32_t map);

    // The group's stream source: the atlas's own for element 0, else the
    // group file behind fileOffset, made once.
    os::StreamSource& source(AtlasGroup& group);

    // The file of map n and its offset there; false (and both empty) when n
    // is out of range or its name cannot be turned into a path.
    bool mapLocation(std::uint32_t map, os::String& path, std::uint32_t& offset);

    // Reads the description of a group file (a container with an index):
    // its record when it has one, the words of its first map's header and
    // the atlas name row of its table A.  False when the file cannot be read.
    bool readDescription(const os::String& path, AtlasEntryExt& out);
    // The description of the first group whose file is an atlas file.
    bool firstAtlasFileGroup(AtlasEntryExt& out);

    // The atlas's name when it is not an atlas file itself.
    void name(os::String& out);
    // The three name lists of the atlas.
    void titles(os::LocalizedNames& names, os::LocalizedNames& descriptions, os::LocalizedNames& extra);
    // The descriptions of the group files, cached after the first call.
    void mapDescriptions(std::vector<std::unique_ptr<MapDescription>>& out);

    // The region code of the first map (in number order) of a coded group
    // whose bounds hold the point, edges included; 0 when none does.
    std::uint32_t mapCodeAt(const os::Point& point);
    std::uint32_t mapCodeOf(std::uint32_t map);

    // From the language table, read again on every call.
    void languages(std::vector<std::uint16_t>& out);
    // 0xFFFF when the table gives no language for the map.
    std::uint16_t objectLanguage(std::uint32_t map);

    // The object data of a map that reads it from its group file: a window
    // of the group file from the offset its data table gives to the end.
    // False (and out null) when the group has no data table.
    bool objectDataSource(std::uint32_t map, std::unique_ptr<os::StreamSource>& out);

private:
    void build();
    void readGroupIndex(AtlasGroup& group);

    AtlasGroupHost& host_;
    bool built_ = false;
    std::vector<AtlasGroup> groups_;
    std::vector<std::uint8_t> groupOfMap_;
    std::vector<std::uint16_t> positionOfMap_;
    bool descriptionsCached_ = false;
    std::vector<AtlasEntryExt> descriptions_;
};

}  // namespace map
