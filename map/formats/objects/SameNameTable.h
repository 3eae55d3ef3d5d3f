// Equal names of different objects below one owner: the same street cut
// into several objects, or different streets that share a name.  The
// same-name table lists, per language, the sorted upper-case names with, for
// each real object, the sorted owner names (districts, towns) it lies in.
// The grouping source joins name-search results with it: objects whose
// owners fall into one entry become one chain, objects of different entries
// stay apart, and a name with more than one entry marks its objects as
// ambiguous, so that their address lines name their owners.
//
// The table reads from any stream: one without the block is left where it
// was and gives an empty table, which groups nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/text/String.h"
#include "map/formats/objects/MapObjectSources.h"

namespace os {
class DataReader;
}

namespace map {

class MapObject;

struct SameNameEntry {
    os::String key;
    // Owned; its address is the entry's identity for the grouping.
    std::unique_ptr<std::vector<os::String>> owners;
};

class SameNameTable {
public:
    using Entries = std::vector<SameNameEntry>;

    // Reads one block.  Without its magic the stream is put back where it
    // was; an unknown version gives an empty table.  Counts that the rest of
    // the stream cannot hold throw MapFormatException, and the stream's own
    // errors (its end inside a count) pass through; the table is then left
    // empty.
    void read(os::DataReader& reader);

    // The entry of key whose owner list holds owner, among entries sorted by
    // key; null when there is none.
    static const SameNameEntry* findEntry(const Entries& entries, const os::String& key,
                                          const os::String& owner);

    // The owner list of the object's entry, or null: no entry for its name
    // language, no named owner, or no entry of that name and owner.  A name
    // with other entries beside the one found marks the object's chain
    // ambiguous.
    const std::vector<os::String>* groupOf(MapObject* object) const;

    const std::vector<std::uint16_t>& languages() const { return languages_; }
    const Entries& entries(std::size_t languageIndex) const { return *perLanguage_[languageIndex]; }

private:
    std::vector<std::unique_ptr<Entries>> perLanguage_;
    std::vector<std::uint16_t> languages_;
};

// Groups the results of an inner source that delivers them sorted by
// MapObject::compareByName: in a run of equal names, the objects of one entry
// come out once, as one chain, the objects of other entries later, and those
// without an entry one by one.
class SameNameGroupingSource : public MapObjectSource {
public:
    // The table is not owned and may be null (nothing is grouped).
    SameNameGroupingSource(const SameNameTable* table, std::unique_ptr<MapObjectSource> inner);
    ~SameNameGroupingSource() override;

    MapObject* next() override;

private:
    using Identity = const std::vector<os::String>*;

    Identity groupOf(MapObject* object) const { return table_ ? table_->groupOf(object) : nullptr; }
    // Joins the group into one chain under its first member in owner order.
    MapObject* finishGroup();

    const SameNameTable* table_;
    std::unique_ptr<MapObjectSource> inner_;
    std::vector<std::pair<MapObject*, Identity>> pending_;
    std::vector<MapObject*> queue_;
    std::size_t queuePosition_ = 0;
    MapObject* lookahead_ = nullptr;
    std::vector<MapObject*> group_;
    bool started_ = false;
};

}  // namespace map
