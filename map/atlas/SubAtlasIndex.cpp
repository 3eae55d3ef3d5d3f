/*
 * Takes over the index of a sub-atlas by pairing its entries with the maps of the content being
 * indexed. Loading resets the record, opens the index on its own or inside a container, and looks
 * up a key built from each entry among the sorted content keys. Matched entries are stored with
 * their names, followed by the languages and the attribute records. Format errors leave as
 * os::IOException, so callers have one failure type to handle.
 */
#include "map/atlas/SubAtlasIndex.h"

#include <algorithm>
#include <memory>

#include "base/files/Path.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasIndexFile.h"

namespace map {

namespace {

// The content key equal to key, by binary search over keys sorted by the
// key order; null when there is none.
const AtlasMapKey* findKey(const std::vector<AtlasMapKey>& keys, const AtlasMapKey& key) {
    const auto at =
        std::lower_bound(keys.begin(), keys.end(), key,
                         [](const AtlasMapKey& a, const AtlasMapKey& b) { return AtlasMapKey::less(a, b); });
    // lower_bound stops at the first key not less than the one sought, which may be a greater one,
    // hence the test for equality. The result points into keys and lasts only while that vector is
    // unchanged.
    if (at == keys.end() || !AtlasMapKey::equal(*at, key)) return nullptr;
    return &*at;
}

}  // namespace

// The record can be reused, as earlier results are dropped first. After an exception it may be
// partly filled, for instance with the maps matched so far.
void SubAtlasRecord::load(const os::String& indexFile, std::uint32_t offset,
                          const std::vector<AtlasMapKey>& contentKeys,
                          const std::vector<AtlasMapEntry>& contentEntries) {
    path = indexFile;
    indexOffset = offset;
    maps.clear();
    mapNumbers.clear();
    attributeRecords.clear();
    attributeWord = 0;
    try {
        read(contentKeys, contentEntries);
    } catch (const MapFormatException& e) {
        // A damaged index is one the creation cannot take over, as one that
        // does not read: it indexes those maps anew.
        throw os::IOException(e.messageText());
    }
}

void SubAtlasRecord::read(const std::vector<AtlasMapKey>& contentKeys,
                          const std::vector<AtlasMapEntry>& contentEntries) {
    const os::Path folder = os::Path(path).parent();
    os::FileStreamSource file(path);
    AtlasIndexFile::Window window;
    window.offset = indexOffset;
    window.container = indexOffset != 0;
    AtlasIndexFile index(file, window);
    header = index.header();

    const std::vector<AtlasIndexEntry> entries = index.readEntries();
    // Sized by all entries, matched or not, because the slots are addressed by entry number.
    mapNumbers.assign(entries.size(), 0);
    LocalizedNameTableReader& names = index.tableA();

    // A sub-atlas inside a container names every map by the container, so
    // its maps match by stamp and release date alone.
    std::unique_ptr<NameStoreReader> store;
    const os::String containerKey = path.upperCopy();
    if (indexOffset == 0) store = index.openNameStore();

    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const AtlasIndexEntry& entry = entries[i];
        os::String keyPath = containerKey;
        // Names are relative to the index file's folder: deep/b.ym2 in \atlas\sub\Index.yti
        // becomes \ATLAS\SUB\DEEP\B.YM2.
        if (store)
            keyPath = folder.join(withBackslashes(index.readName(*store, entry.name))).text().upperCopy();
        const AtlasMapKey key{keyPath, entry.stamp, entry.packedReleaseDate(), static_cast<std::int32_t>(i)};
        const AtlasMapKey* match = findKey(contentKeys, key);
        // The index comes from the caller's keys and is used as a subscript into a separate
        // vector, so it is checked against that vector first.
        if (match == nullptr || match->index < 0 ||
            static_cast<std::size_t>(match->index) >= contentEntries.size())
            continue;
        SubAtlasMapRecord record;
        record.entry = entry;
        record.mapEntry = contentEntries[static_cast<std::size_t>(match->index)];
        record.version = header.version;
        record.number = i;
        record.contentPosition = static_cast<std::uint32_t>(match->index);
        // An entry without names stores row -1, which leaves the list empty.
        names.readRow(static_cast<std::uint32_t>(entry.firstNameRow), record.firstNames);
        names.readRow(static_cast<std::uint32_t>(entry.secondNameRow), record.secondNames);
        maps.push_back(std::move(record));
    }

    languages = index.readLanguageTable();

    AtlasAttributeTable attributes;
    // An index without attributes is still a complete result: the word stays 0 and the records
    // stay empty, as load set them.
    if (!index.readAttributeTable(attributes)) return;
    attributeWord = static_cast<std::int32_t>(attributes.dataWord);
    attributeRecords.reserve(attributes.records.size());
    for (const AtlasAttributeRecord& r : attributes.records)
        attributeRecords.push_back({static_cast<std::int32_t>(r.key), static_cast<std::int32_t>(r.value),
                                    static_cast<std::int32_t>(r.nameReference)});
}

}  // namespace map
