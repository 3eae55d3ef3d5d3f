// Single map objects through the atlas: their details (from the index's
// attribute table or from their map), the names a place has in the maps of
// the other groups, their parents, and the flags of their top-level
// ancestor.
#include <algorithm>
#include <memory>
#include <new>

#include "map/atlas/Atlas.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/MapObjectSources.h"

namespace map {

namespace {

constexpr std::uint32_t kUse = AtlasMapTable::kUse;
// What a map loads to describe its objects: the directory tables and the
// tables their records point into.
constexpr std::uint32_t kObjectSections = 12;
// Every address level present, and what an ancestor the table does not
// list stands for.
constexpr std::uint32_t kDefaultTopLevelFlags = 1103;
// Real owner chains are a few levels deep; a damaged map may hand out
// owners that loop.
constexpr int kMaxAncestors = 32;

// Gives map n its use back however the caller leaves.
class TakenMap {
public:
    TakenMap(Atlas& atlas, std::uint32_t n) : atlas_(atlas), n_(n) {}
    ~TakenMap() { atlas_.releaseMap(n_, kUse); }
    TakenMap(const TakenMap&) = delete;
    TakenMap& operator=(const TakenMap&) = delete;

private:
    Atlas& atlas_;
    std::uint32_t n_;
};

void applyDetails(MapObject& object, const os::LocalizedNames& names, std::uint16_t language,
                  std::uint8_t level, bool namesComplete) {
    MapObjectDetails& d = object.details.emplace();
    d.names = names;
    d.name = names.get(language);
    d.scaleByte = level;
    d.recordNumber = static_cast<std::int32_t>(object.objectId);
    object.flags |= MapObject::kDetailsLoaded;
    if (namesComplete) object.flags |= MapObject::kNamesCompleted;
}

std::vector<os::String> wordsOf(const os::String& text) {
    std::vector<os::String> words;
    const std::uint32_t length = text.length();
    std::uint32_t from = 0;
    for (std::uint32_t i = 0; i <= length; ++i) {
        if (i == length || text.c_str()[i] == u' ') {
            if (i > from) words.push_back(text.substr(from, i - from));
            from = i + 1;
        }
    }
    return words;
}

}  // namespace

// --- details --------------------------------------------------------------------------

bool Atlas::detailsFromAttributeTable(MapObject& object) {
    if (object.kind != MapObject::kCountry || header_.nameTableB == 0) return false;
    const std::uint32_t key = (std::uint32_t{object.mapNumber} << 16) + object.objectId;
    const auto at =
        std::lower_bound(attributeRecords_.begin(), attributeRecords_.end(), key,
                         [](const AtlasAttributeRecord& r, std::uint32_t k) { return r.key < k; });
    if (at == attributeRecords_.end() || at->key != key || at->nameReference == 0) return false;
    os::LocalizedNames names;
    if (!tableB().readRow(at->nameReference - 1, names)) return false;
    const AtlasIndexEntry* entry = mapEntry(object.mapNumber);
    const bool referenced = object.dataReference != 0 && object.dataReference != MapObject::kNoDataReference;
    applyDetails(object, names, languageId(), entry ? entry->levelA : 0, referenced);
    return true;
}

void Atlas::loadObjectDetails(MapObject& object) {
    if (!(object.flags & MapObject::kDetailsLoaded)) {
        if (detailsFromAttributeTable(object)) return;
        Map* map = getMap(object.mapNumber, kUse, kAnyMap, kObjectSections);
        if (!map) {
            os::LocalizedNames empty;
            empty.add(MapObject::kNoLanguage, os::String());
            applyDetails(object, empty, languageId(), 0, false);
            return;
        }
        TakenMap taken(*this, object.mapNumber);
        map->loadObjectDetails(object);
    }
    mergePlaceNames(object);
}

MapObject* Atlas::getObjectOwner(const MapObject& object) {
    Map* map = getMap(object.mapNumber, kUse, kAnyMap, kObjectSections);
    if (!map) return nullptr;
    TakenMap taken(*this, object.mapNumber);
    return map->getObjectOwner(object);
}

std::uint32_t Atlas::topLevelFlags(const MapObject& object) {
    const MapObject* at = &object;
    for (int depth = 0; at->kind != MapObject::kCountry && at->parent && depth < kMaxAncestors; ++depth) {
        const MapObject* parent = at->parent;
        // The parent may stand in another map: its alias in the child's map
        // is the one the table knows.
        for (const MapObject* alias = parent; alias && parent->mapNumber != at->mapNumber;
             alias = alias->nextPart) {
            if (alias->mapNumber == at->mapNumber) parent = alias;
        }
        at = parent;
    }
    const std::uint32_t key = (std::uint32_t{at->mapNumber} << 16) + at->objectId;
    const auto found =
        std::lower_bound(attributeRecords_.begin(), attributeRecords_.end(), key,
                         [](const AtlasAttributeRecord& r, std::uint32_t k) { return r.key < k; });
    if (found == attributeRecords_.end() || found->key != key) return kDefaultTopLevelFlags;
    return found->value;
}

// --- name merging ---------------------------------------------------------------------

void Atlas::addNameVariant(const os::String& text, std::uint16_t language, std::size_t searchedUpTo) {
    if (text.isEmpty()) return;
    try {
        for (std::size_t k = 0; k < nameVariants_.size(); ++k) {
            if (!nameVariants_[k].text.equals(text)) continue;
            std::vector<std::uint16_t>& languages = *nameVariants_[k].languages;
            if (std::find(languages.begin(), languages.end(), language) != languages.end()) return;
            if (k >= searchedUpTo) {
                languages.push_back(language);
                return;
            }
            // Searched already without this language: searched again with it.
            break;
        }
        if (nameVariants_.empty()) nameVariants_.reserve(16);
        NameVariant variant;
        variant.text = text;
        variant.languages = std::make_unique<std::vector<std::uint16_t>>(1, language);
        nameVariants_.push_back(std::move(variant));
    } catch (const std::bad_alloc&) {
        // A variant that finds no room is left out.
    }
}

void Atlas::mergePlaceNames(MapObject& object) {
    if (mergeInProgress_ || (object.flags & MapObject::kNamesCompleted) || object.kind != MapObject::kCity)
        return;
    // Cleared however the merge ends; only a merge that ran through marks
    // the names complete.
    struct MergeState {
        Atlas& atlas;
        ~MergeState() {
            atlas.mergeInProgress_ = false;
            atlas.mergeRestriction_ = MergeRestriction{};
            atlas.nameVariants_.clear();
            for (AtlasGroup& group : atlas.groups_->groups()) group.flag = 0;
        }
    } state{*this};
    mergeInProgress_ = true;
    const std::uint8_t kind = MapObject::levelOf(object.kind);
    // A group's flag is its visited byte: the restricted searches skip the
    // groups whose flag is set.
    std::vector<AtlasGroup>& groups = groups_->groups();
    for (AtlasGroup& group : groups) group.flag = 0;
    const std::uint8_t own = groups_->groupOf(object.mapNumber);
    if (own < groups.size()) groups[own].flag = 1;

    nameVariants_.clear();
    if (object.details) {
        for (const os::LocalizedName& name : object.details->names)
            addNameVariant(name.name, name.language, 0);
    }

    std::vector<MapObject*> found;
    for (std::size_t j = 0; j < nameVariants_.size(); ++j) {
        std::vector<std::uint16_t>& languages = *nameVariants_[j].languages;
        std::sort(languages.begin(), languages.end());
        const std::vector<os::String> words = wordsOf(nameVariants_[j].text);
        found.clear();
        mergeRestriction_ = MergeRestriction{true, kind, &languages};
        findSamePlaceCandidates(words, object, kind, found);
        mergeRestriction_.active = false;
        for (MapObject* other : found) {
            if (!other || other->chainHead == object.chainHead) continue;
            const std::uint8_t group = groups_->groupOf(other->mapNumber);
            if (group < groups.size() && groups[group].flag) continue;
            // Its own details do not merge: the merge in progress stops that.
            if (!(other->flags & MapObject::kDetailsLoaded)) loadObjectDetails(*other);
            if (!MapObject::sameObject(&object, other)) continue;
            object.linkParts(other);
            if (group < groups.size()) groups[group].flag = 1;
            if (!other->details) continue;
            // Copied: adding variants never touches the other's names, but a
            // later load may replace them.
            const os::LocalizedNames names = other->details->names;
            for (const os::LocalizedName& name : names) addNameVariant(name.name, name.language, j + 1);
        }
    }
    object.flags |= MapObject::kNamesCompleted;
}

void Atlas::findSamePlaceCandidates(const std::vector<os::String>& words, const MapObject& object,
                                    std::uint8_t kind, std::vector<MapObject*>& out) {
    if (words.empty() || !mergeRestriction_.keys) return;
    restrictSearches(kind, *mergeRestriction_.keys);
    struct Restricted {
        Atlas& atlas;
        ~Restricted() { atlas.endSearchRestriction(); }
    } restricted{*this};
    NameQuery query;
    query.words = words;
    std::unique_ptr<MapObjectSource> found(findObjects(query, {}, object.parent, 1));
    if (!found) return;
    // The objects stay with the registry that the object being merged
    // holds: the list may go.
    for (MapObject* other = found->current(); other != nullptr; other = found->next()) out.push_back(other);
}

}  // namespace map
