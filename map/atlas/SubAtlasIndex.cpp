#include "map/atlas/SubAtlasIndex.h"

#include <algorithm>
#include <memory>

#include "base/files/Path.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/streams/SubInputStream.h"
#include "base/system/Exception.h"
#include "map/atlas/AtlasIndexReading.h"
#include "map/atlas/PackedTableHeader.h"

namespace map {

namespace {

// The content key equal to key, by binary search over keys sorted by the
// key order; null when there is none.
const AtlasMapKey* findKey(const std::vector<AtlasMapKey>& keys, const AtlasMapKey& key) {
    const auto at =
        std::lower_bound(keys.begin(), keys.end(), key,
                         [](const AtlasMapKey& a, const AtlasMapKey& b) { return AtlasMapKey::less(a, b); });
    if (at == keys.end() || !AtlasMapKey::equal(*at, key)) return nullptr;
    return &*at;
}

}  // namespace

void SubAtlasRecord::load(const os::String& indexFile, std::uint32_t offset,
                          const std::vector<AtlasMapKey>& contentKeys,
                          const std::vector<AtlasMapEntry>& contentEntries) {
    path = indexFile;
    indexOffset = offset;
    maps.clear();
    mapNumbers.clear();
    attributeRecords.clear();
    attributeWord = 0;
    const os::Path folder = os::Path(indexFile).parent();

    std::unique_ptr<os::InputStream> stream = openIndexStream(indexFile, offset);
    IndexStreamReader in(*stream);

    header = in.readHeader();

    // Entries: the stored length each, into zero-filled 88-byte records.
    const std::uint32_t count = header.mapCount;
    const std::uint32_t length = header.entryLength;
    // Entries of no length would let any map count pass the size check
    // below and ask for that many records.
    if (length == 0 && count != 0) throw os::IOException(u"Sub-atlas index entries of length 0", -1);
    in.seek(header.entryTable);
    in.require(std::uint64_t{count} * length);
    std::vector<AtlasIndexEntry> entries;
    entries.reserve(count);
    std::vector<std::uint8_t> bytes(std::max<std::uint32_t>(length, 1));
    for (std::uint32_t i = 0; i < count; ++i) {
        in.readBytes(bytes.data(), length);
        entries.push_back(
            AtlasIndexEntry::decode(bytes.data(), std::min<std::size_t>(length, AtlasIndexEntry::kSize)));
    }
    mapNumbers.assign(count, 0);

    in.seek(header.nameTableA);
    LocalizedNameTableReader names;
    names.load(*stream);

    // A sub-atlas inside a container names every map by the container, so
    // its maps match by stamp and release date alone.
    std::unique_ptr<IndexNameStore> store;
    const os::String containerKey = indexFile.upperCopy();
    if (offset == 0) store = std::make_unique<IndexNameStore>(*stream, header.nameAlphabet, header.nameTexts);

    for (std::uint32_t i = 0; i < count; ++i) {
        const AtlasIndexEntry& entry = entries[i];
        os::String keyPath = containerKey;
        if (store) {
            os::String name;
            store->read(entry.name, name);
            keyPath = folder.join(withBackslashes(name)).text().upperCopy();
        }
        const AtlasMapKey key{keyPath, entry.stamp, entry.packedReleaseDate(), static_cast<std::int32_t>(i)};
        const AtlasMapKey* match = findKey(contentKeys, key);
        if (match == nullptr || match->index < 0 ||
            static_cast<std::size_t>(match->index) >= contentEntries.size())
            continue;
        SubAtlasMapRecord record;
        record.entry = entry;
        record.mapEntry = contentEntries[static_cast<std::size_t>(match->index)];
        record.version = header.version;
        record.number = i;
        record.contentPosition = static_cast<std::uint32_t>(match->index);
        names.readRow(static_cast<std::uint32_t>(entry.firstNameRow), record.firstNames);
        names.readRow(static_cast<std::uint32_t>(entry.secondNameRow), record.secondNames);
        maps.push_back(std::move(record));
    }

    in.seek(header.languageTable);
    languages.read(*stream);

    if (header.attributeTable != 0) readAttributeTable(in);
}

void SubAtlasRecord::readAttributeTable(IndexStreamReader& in) {
    in.seek(header.attributeTable);
    const bool nameReferences = header.nameTableB != 0;
    if (header.subAtlasTable != 0) {
        // The layout atlas creation writes (an index that merged sub-atlases
        // is the only kind that carries the table): three words, the third
        // being the attribute word, then a count byte and the records.
        in.u32();
        in.u32();
        attributeWord = static_cast<std::int32_t>(in.u32());
    } else {
        // The search-table layout: a packed table head, then the version
        // byte and the words in front of the records.
        PackedTableHeader head(in.stream(), header.version);
        if (!head.skip(header.attributeTable)) return;
        std::uint32_t versionByte = 0;
        if (header.version >= 71 && header.version <= 78) versionByte = in.u8();
        if (versionByte < head.recordCount()) {
            in.varUInt();
            in.u32();
        }
        attributeWord = static_cast<std::int32_t>(in.u32());
        const std::uint32_t keys = in.u8();
        in.skip(2u * keys);
    }
    const std::uint32_t n = in.u8();
    in.require(std::uint64_t{n} * (nameReferences ? 12 : 8));
    attributeRecords.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        SubAtlasAttributeRecord record;
        record.key = static_cast<std::int32_t>(in.u32());
        record.value = static_cast<std::int32_t>(in.u32());
        if (nameReferences) record.nameReference = static_cast<std::int32_t>(in.u32());
        attributeRecords.push_back(record);
    }
}

}  // namespace map
