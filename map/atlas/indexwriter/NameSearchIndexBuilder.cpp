/*
 * Gathers object types and names map by map, then writes them into an atlas index as a sorted type
 * table and, when a factory is installed, a text search index. Types stay in memory in one list
 * ordered by key. Registering a map's or sub-atlas's subtypes can renumber those already held, so
 * the list is renumbered before new types are merged into it. Names pass through two text builders
 * with a scratch file each, because the search index is written twice: the first write yields a
 * tuning value that the second one reads from process-wide state.
 */
#include "map/atlas/indexwriter/NameSearchIndexBuilder.h"

#include <algorithm>
#include <atomic>

#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/streams/TempFile.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "map/formats/Map.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/indexes/ObjectKindIndex.h"

namespace map {
namespace {

const char16_t kScratchPrefix[] = u"aindex.tmp";
constexpr std::int32_t kUntuned = 2147483647;

std::atomic<TextSearchIndexFactory*> gFactory{nullptr};
std::atomic<std::int32_t> gTuning{0};

std::unique_ptr<os::TempFile> scratchFile(const os::Path& folder) {
    auto file =
        std::make_unique<os::TempFile>(folder, os::String(kScratchPrefix), os::TempFile::Naming::kPrivate);
    // An empty path means the file could not be made. Throwing from the constructor destroys the
    // members already built, so a first scratch file goes away when the second one fails.
    if (file->path().isEmpty()) throw os::IOException(u"IO Exception");
    return file;
}

// Restores the process-wide tuning value however the writes end.
class TuningScope {
public:
    TuningScope() : previous_(TextSearchIndexFactory::tuningValue()) {}
    ~TuningScope() { TextSearchIndexFactory::setTuningValue(previous_); }
    TuningScope(const TuningScope&) = delete;
    TuningScope& operator=(const TuningScope&) = delete;
    // Also the fallback when the first pass computes no value of its own.
    std::int32_t previous() const { return previous_; }

private:
    std::int32_t previous_;
};

}  // namespace

TextSearchIndexFactory* TextSearchIndexFactory::installed() { return gFactory.load(); }
// Only the pointer is stored and no ownership is taken, so the installed factory must stay alive
// until another pointer or null replaces it.
void TextSearchIndexFactory::install(TextSearchIndexFactory* factory) { gFactory.store(factory); }
std::int32_t TextSearchIndexFactory::tuningValue() { return gTuning.load(); }
void TextSearchIndexFactory::setTuningValue(std::int32_t value) { gTuning.store(value); }

// When disabled or without a factory, the text members stay null. The other methods test textA_
// for this, so a factory installed later does not switch name collection on for an existing
// builder.
NameSearchIndexBuilder::NameSearchIndexBuilder(const os::Path& atlasFolder, std::uint32_t mapCount,
                                               bool enabled)
    : folder_(atlasFolder), mapCount_(mapCount), enabled_(enabled), registry_(mapCount) {
    TextSearchIndexFactory* factory = TextSearchIndexFactory::installed();
    if (!enabled_ || factory == nullptr) return;
    scratchA_ = scratchFile(folder_);
    scratchB_ = scratchFile(folder_);
    // Both builders are given registry_ by reference. It is declared before them in the class and
    // so is destroyed after them.
    textA_ = factory->createBuilder(mapCount, registry_);
    textB_ = factory->createBuilder(mapCount, registry_);
    collector_ = factory->createCollector(folder_);
}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the full definitions.
NameSearchIndexBuilder::~NameSearchIndexBuilder() = default;

// Finds the entry for key or inserts one with an empty map list at its sorted place. The reference
// holds only until the next insertion into entries_, which may move the elements.
ObjectTypeEntry& NameSearchIndexBuilder::entryFor(const ObjectKey& key) {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const ObjectTypeEntry& e, const ObjectKey& k) { return e.key() < k; });
    if (at != entries_.end() && at->key() == key) return *at;
    ObjectTypeEntry fresh;
    fresh.kind = static_cast<std::uint32_t>(key.kind);
    fresh.code = key.typeCode;
    fresh.subtype = key.subtype;
    return *entries_.insert(at, std::move(fresh));
}

// Applies the registry's old-to-new table to the entries held so far. It must run once after each
// registration and before new keys are merged: those already carry the new numbers and would
// otherwise be translated twice.
void NameSearchIndexBuilder::remapSubtypes() {
    const std::vector<std::uint16_t>* remap = registry_.remap();
    if (remap == nullptr) return;
    for (ObjectTypeEntry& e : entries_) {
        // kNone is not a number to translate, and a subtype beyond the end of the table keeps its
        // value.
        if (e.subtype != ObjectTypeEntry::kNone && e.subtype < remap->size()) e.subtype = (*remap)[e.subtype];
    }
    // New numbers follow key order, not the order of the old ones.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const ObjectTypeEntry& a, const ObjectTypeEntry& b) { return a.key() < b.key(); });
}

void NameSearchIndexBuilder::addMap(std::uint16_t mapNumber, Map& map) {
    if (std::unique_ptr<TypeTableReader> table{map.createTypeTable()}) {
        registry_.registerMap(mapNumber, *table);
        remapSubtypes();
    }
    std::unique_ptr<ObjectKindCursor> types(map.createTypeCursor());
    if (!types) return;

    // The map's cursor is in its own subtype order and may repeat a type;
    // in the atlas numbering the order can change.
    std::unique_ptr<MapTypeNumbers> translator = registry_.translatorFor(mapNumber);
    std::vector<ObjectKey> keys;
    for (const ObjectKey* k = types->current(); k != nullptr; k = types->next()) {
        ObjectKey key = *k;
        // Without a translator every subtype becomes kNone, so types that differed only by subtype
        // turn equal and the unique step below leaves one of them.
        key.subtype = translator ? translator->translate(key.subtype) : ObjectTypeEntry::kNone;
        keys.push_back(key);
    }
    types.reset();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    // Both lists are sorted, so one pass merges them without shifting elements for each insertion.
    // Entries 0x2800 and 0x2F06 with the new key 0x2A00, all of one kind, come out as 0x2800,
    // 0x2A00, 0x2F06.
    std::vector<ObjectTypeEntry> merged;
    merged.reserve(entries_.size() + keys.size());
    auto e = entries_.begin();
    for (const ObjectKey& key : keys) {
        while (e != entries_.end() && e->key() < key) merged.push_back(std::move(*e++));
        if (e != entries_.end() && e->key() == key) {
            merged.push_back(std::move(*e++));
        } else {
            ObjectTypeEntry fresh;
            fresh.kind = static_cast<std::uint32_t>(key.kind);
            fresh.code = key.typeCode;
            fresh.subtype = key.subtype;
            merged.push_back(std::move(fresh));
        }
        // Looking at the last number is enough to avoid repeats, because maps arrive in ascending
        // order.
        std::vector<std::uint16_t>& maps = merged.back().maps;
        if (maps.empty() || maps.back() != mapNumber) maps.push_back(mapNumber);
    }
    while (e != entries_.end()) merged.push_back(std::move(*e++));
    entries_ = std::move(merged);

    if (!enabled_ || !textA_) return;
    // The factory is looked up again for each map. If it was removed in the meantime, the map's
    // types are kept but its names are skipped.
    TextSearchIndexFactory* factory = TextSearchIndexFactory::installed();
    if (factory == nullptr) return;
    std::uint32_t length = 0;
    std::unique_ptr<os::InputStream> names = factory->nameData(map, length);
    if (!names || length == 0) return;
    const std::int64_t start = names->tell();
    textA_->addMap(*names, length, mapNumber, scratchA_->openWrite(true));
    // Both builders read the same bytes, so the stream goes back to where the names began, which
    // need not be position 0.
    names->seek(start, os::kSeekBegin);
    textB_->addMap(*names, length, mapNumber, scratchB_->openWrite(true));
    error_ = textB_->error();
}

void NameSearchIndexBuilder::mergeSubAtlas(os::StreamSource& source, const AtlasIndexHeader& header,
                                           const std::vector<std::uint16_t>& translation) {
    std::unique_ptr<OwnedTypeNumbers> subtypes;
    // Without a subtype table, or up to version 60, subtypes stays null and all types below are
    // merged without a subtype.
    if (header.version > 60 && header.subtypeTable != 0) {
        std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
        if (!stream) throwDamaged(u"sub-atlas index without data");
        LocalizedNameTableReader names;
        if (header.nameTableA != 0) {
            stream->seek(header.nameTableA, os::kSeekBegin);
            names.load(*stream);
        }
        SubtypeTable stored;
        stored.read(header.mapCount, source, header.subtypeTable, header.nameTableA != 0 ? &names : nullptr);
        // With Bank 1 and Cafe 2 registered, a sub-atlas that brings Bar makes Bar 2 and Cafe 3.
        // The entries held as 2 must become 3 before the sub-atlas's own types are looked up, or
        // its Cafe would get a second entry.
        subtypes = registry_.registerSubAtlas(header.mapCount, translation, stored);
        remapSubtypes();
    }

    if (header.objectTypeTable == 0) return;
    std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
    if (!stream) throwDamaged(u"sub-atlas index without data");
    StoredObjectTypes table(*stream, header.objectTypeTable, subtypes != nullptr);
    // The width comes from the sub-atlas's own map count, not from mapCount_, because its lists
    // were packed for that count.
    const std::uint32_t width = mapNumberWidth(header.mapCount);
    // A list holds each map once, so no list is longer than the maps its
    // numbers can name; a longer one is damage, not data to copy.
    const std::uint32_t named =
        translation.empty() ? mapCount_ : static_cast<std::uint32_t>(translation.size());
    for (std::uint32_t i = 0; i < table.count(); ++i) {
        const StoredObjectTypes::Entry stored = table.entry(i);
        // The whole table ends here, so entries behind such a kind are not read even if their own
        // kind is valid.
        if (stored.kind > 3) break;
        ObjectKey key{static_cast<std::int32_t>(stored.kind), stored.code,
                      subtypes ? subtypes->translate(stored.subtype) : ObjectTypeEntry::kNone};
        // An older index's kind 3 is the kind 2 of today, without subtype.
        if (stored.kind == 3) key = ObjectKey{2, stored.code, ObjectTypeEntry::kNone};
        const std::vector<std::uint16_t> maps = table.mapList(stored.position, width);
        if (maps.size() > named) throwDamaged(u"sub-atlas map list longer than its maps");
        // Numbers are checked while they are added, so after an exception entries_ can hold part
        // of the sub-atlas.
        ObjectTypeEntry& entry = entryFor(key);
        for (std::uint16_t m : maps) {
            if (m >= named) throwDamaged(u"sub-atlas map number outside its maps");
            // With translation {2, 3} the stored list {0, 1} is appended as 2, 3; an entry that
            // already lists map 0 then holds {0, 2, 3}. Nothing is sorted here, so the order
            // follows the translation.
            entry.maps.push_back(translation.empty() ? m : translation[m]);
        }
    }
}

void NameSearchIndexBuilder::write(os::OutputStream& index, std::uint32_t& typeTable,
                                   std::uint32_t& nameSearchData, std::uint32_t& nameSearchExtra,
                                   os::ProgressBase* progress) {
    // The map count and the number of subtypes are read only now, so setMapCount() and all merging
    // must come before this call.
    typeTable = writeObjectTypeTable(index, entries_, registry_.count(), mapCount_);
    nameSearchData = 0;
    nameSearchExtra = 0;
    if (!enabled_ || !textA_) return;

    TuningScope tuning;
    {
        // The first pass only computes the tuning value for the second; its
        // index goes to a scratch file that is dropped right after.
        std::unique_ptr<os::TempFile> passA = scratchFile(folder_);
        TextSearchIndexFactory::setTuningValue(kUntuned);
        os::FileOutputStream out(passA->path(), true);
        textA_->write(TextSearchIndexBuilder::kIndexFormat, out, progress, scratchA_->openRead(), folder_);
        out.close();
        const std::int32_t computed = textA_->tuningValue();
        // A computed 0 counts as no result. With 17 set before and 4242 computed, the second pass
        // sees 4242 and the scope then restores 17; with 0 computed it would see 17.
        TextSearchIndexFactory::setTuningValue(computed != 0 ? computed : tuning.previous());
    }
    // Only the second builder gets the collector, as the first pass's output is thrown away.
    textB_->setExtraCollector(collector_.get());
    nameSearchData =
        textB_->write(TextSearchIndexBuilder::kIndexFormat, index, progress, scratchB_->openRead(), folder_);
    // The extra data goes out after the search index has been written, since the collector is
    // attached to that pass.
    nameSearchExtra = collector_ ? collector_->write(index) : 0;
    error_ = textB_->error();
}

}  // namespace map
