// A sub-atlas: a folder or container inside the atlas being indexed that
// already carries an up-to-date index of its own.  Atlas creation reads that
// index instead of opening the maps again, so it needs the sub-atlas's map
// entries matched with the maps of the content it is indexing, their name
// lists, languages and object attribute records.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/AtlasMapEntry.h"
#include "map/atlas/IndexTextTables.h"

namespace map {

// One map of a sub-atlas that is still part of the content.
struct SubAtlasMapRecord {
    // The sub-atlas's own entry of the map, as stored.
    AtlasIndexEntry entry;
    // The content's entry of the same map.
    AtlasMapEntry mapEntry;
    // The sub-atlas index's version.
    std::uint16_t version = 0;
    // The entry's number in the sub-atlas.
    std::uint32_t number = 0;
    // Where mapEntry stands in the content's entries.
    std::uint32_t contentPosition = 0;
    // The rows of the sub-atlas's localized name table A that the entry
    // names (entry offsets 12 and 8).
    os::LocalizedNames firstNames;
    os::LocalizedNames secondNames;
};

// One object attribute record of a sub-atlas.
struct SubAtlasAttributeRecord {
    std::int32_t key = 0;  // (map number << 16) | object number
    std::int32_t value = 0;
    std::int32_t nameReference = 0;  // 1 + row of localized name table B; 0 none
};

struct SubAtlasRecord {
    // The index file, or the container file that holds the index.
    os::String path;
    // Where the index starts in that file: 0 for an index file of its own.
    std::uint32_t indexOffset = 0;
    // The sub-atlas's header; fields from its stored header length on read 0.
    AtlasIndexHeader header;
    // The matched maps, in the sub-atlas's entry order.
    std::vector<SubAtlasMapRecord> maps;
    // One slot per map entry of the sub-atlas: its number in the new atlas,
    // filled by the creation.
    std::vector<std::uint16_t> mapNumbers;
    LanguageTableReader languages;
    std::vector<SubAtlasAttributeRecord> attributeRecords;
    // The word read in front of the attribute records.
    std::int32_t attributeWord = 0;

    // Reads the index at indexOffset of path and matches every entry with
    // the content: contentKeys are the content's keys sorted by the key
    // order (AtlasContent::sortedKeys), contentEntries its entries.  An entry
    // whose map is not in the content is left out.  Short reads and seeks
    // outside the file throw os::IOException.
    void load(const os::String& path, std::uint32_t indexOffset, const std::vector<AtlasMapKey>& contentKeys,
              const std::vector<AtlasMapEntry>& contentEntries);

private:
    void read(const std::vector<AtlasMapKey>& contentKeys, const std::vector<AtlasMapEntry>& contentEntries);
};

}  // namespace map
