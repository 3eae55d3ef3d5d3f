#include "screens/search/AtlasAddressQueries.h"

#include <algorithm>
#include <utility>

#include "app/core/Application.h"
#include "app/map/CurrentMapModule.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"
#include "base/text/Units.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasMapTable.h"
#include "map/formats/MapTypes.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/MapObjectHandleRecord.h"
#include "map/formats/objects/MapObjectSources.h"
#include "render/view/MapViewport.h"
#include "search/nameindex/NameSearchIndex.h"
#include "ui/lists/CharIndex.h"

namespace screens {
namespace {

bool directoryNumbersFromOne(std::int32_t level) { return level == 4 || level == 5 || level == 8; }

// Makes a vector map the current one while it answers about its objects.
class AddressMapScope {
public:
    explicit AddressMapScope(map::Map* map) : previous_(map::Map::currentMap()) {
        if (map) map::Map::setCurrentMap(map);
    }
    ~AddressMapScope() { map::Map::setCurrentMap(previous_); }
    AddressMapScope(const AddressMapScope&) = delete;
    AddressMapScope& operator=(const AddressMapScope&) = delete;

private:
    map::Map* previous_;
};

class ListedObjects final : public NameResultCursor {
public:
    explicit ListedObjects(std::vector<map::MapObject*> objects) : objects_(std::move(objects)) {}
    map::MapObject* current() override { return at_ < objects_.size() ? objects_[at_] : nullptr; }
    void advance() override {
        if (at_ < objects_.size()) ++at_;
    }

private:
    std::vector<map::MapObject*> objects_;
    std::size_t at_ = 0;
};

// Whether a name matches what was typed; the character after the match (or
// with nothing typed the first one) may follow.
bool addressNameMatches(const os::String& name, const os::SearchPattern& pattern,
                        std::vector<char16_t>& next) {
    if (name.isEmpty()) return false;
    if (pattern.cellCount() == 0) {
        next.push_back(static_cast<char16_t>(os::Locale::toLower(*name.charAt(0))));
        return true;
    }
    const os::TextMatch m = pattern.findIn(name);
    if (!m.found()) return false;
    const auto after = static_cast<std::uint32_t>(m.start + m.length);
    if (after < name.length())
        next.push_back(static_cast<char16_t>(os::Locale::toLower(*name.charAt(after))));
    return true;
}

// A map's name-search section read into memory, for its index reader.
class SectionBytes final : public os::StreamSource {
public:
    explicit SectionBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
        : bytes_(std::move(bytes)) {}
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        const std::uint64_t size = bytes_->size();
        if (offset > size) offset = size;
        const std::uint64_t rest = size - offset;
        const auto n = static_cast<std::uint32_t>(length == 0 || length > rest ? rest : length);
        return new os::CMemoryInputStream(bytes_->data() + offset, n);
    }
    os::StreamSource* clone() override { return new SectionBytes(bytes_); }
    std::uint64_t size() override { return bytes_->size(); }
    const os::String& name() const override { return name_; }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    os::String name_{u"\\names"};
};

// Keeps the entries of one kind (the type group) and one record.
class OneRecordFilter final : public search::NameEntryFilter {
public:
    OneRecordFilter(std::uint32_t group, std::uint32_t id) : group_(group), id_(id) {}
    int accept(std::uint32_t group, std::uint32_t, std::uint16_t, std::uint16_t) override {
        return group == group_ ? 1 : 0;
    }
    int acceptEntry(const search::NameIndexEntry& entry) override {
        return entry.group == group_ && entry.id == id_ ? 1 : 0;
    }

private:
    std::uint32_t group_;
    std::uint32_t id_;
};

// The name-search section of a map, or null when it has none or it does not read.
std::shared_ptr<search::NameSearchIndex> openNames(map::Map& map) {
    std::uint32_t length = 0, header = 0;
    std::unique_ptr<os::InputStream> stream;
    try {
        stream = map.nameData(length, header);
    } catch (const os::Exception&) {
        return nullptr;
    }
    if (!stream || length == 0 || header >= length) return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(length);
    if (stream->read(bytes->data(), length) != length) return nullptr;
    auto index = std::make_shared<search::NameSearchIndex>();
    SectionBytes source(bytes);
    try {
        index->open(source, header, 0);
    } catch (const os::Exception&) {
        return nullptr;
    }
    return index;
}

}  // namespace

AtlasAddressQueries::AtlasAddressQueries(map::Map& map, const render::MapViewport* view, os::Point screenSize,
                                         os::EventDispatcher* mapEvents)
    : map_(map), view_(view), screenSize_(screenSize), mapEvents_(mapEvents) {
    map::MapObjectRegistry::instance().addRef();
    auto* atlas = dynamic_cast<map::Atlas*>(&map_);
    if (atlas != nullptr && atlas->hasAdditionalIndexData()) {
        // Its own tables answer every level; the maps' directories are not asked.
        tables_ = atlas;
    } else if (atlas != nullptr) {
        for (std::uint32_t n = 0; n < atlas->mapCount(); ++n) {
            map::Map* opened = atlas->getMapAll(n, map::AtlasMapTable::kUse);
            auto* vector = dynamic_cast<map::VectorMapBase*>(opened);
            if (vector && vector->directory() && vector->directory()->present()) {
                sources_.push_back({vector, static_cast<std::uint16_t>(n), true, openNames(*vector)});
            } else if (opened) {
                atlas->releaseMap(n, map::AtlasMapTable::kUse);
            }
        }
    } else if (auto* vector = dynamic_cast<map::VectorMapBase*>(&map_)) {
        if (vector->directory() && vector->directory()->present())
            sources_.push_back({vector, 0, false, openNames(*vector)});
    }
}

AtlasAddressQueries::~AtlasAddressQueries() {
    if (auto* atlas = dynamic_cast<map::Atlas*>(&map_))
        for (const Source& s : sources_)
            if (s.taken) atlas->releaseMap(s.mapNumber, map::AtlasMapTable::kUse);
    map::MapObjectRegistry::instance().release();
}

bool AtlasAddressQueries::hasAddressSearch() {
    if (tables_ != nullptr || map_.hasAdditionalIndexData()) return true;
    for (Source& s : sources_)
        if (recordCount(s, 0) > 0) return true;
    return false;
}

void AtlasAddressQueries::addTableObjects(const os::SearchPattern& pattern, std::vector<char16_t>* next,
                                          map::MapObject* parent, std::int32_t kind,
                                          std::vector<map::MapObject*>& found) {
    // The tables' name indexes hold the names as they are written: typed in
    // small letters, a name is also looked for with its words capitalised.
    const os::String typed = pattern.toText();
    std::vector<os::String> texts{typed};
    if (!pattern.caseSensitive) {
        os::String capitalised;
        bool wordStart = true;
        for (std::uint32_t i = 0; i < typed.length(); ++i) {
            const char16_t c = *typed.charAt(i);
            capitalised.appendChar(wordStart ? static_cast<char16_t>(os::Locale::toUpper(c)) : c);
            wordStart = c == u' ';
        }
        if (!capitalised.equals(typed)) texts.push_back(capitalised);
    }
    for (const os::String& text : texts) addTableMatches(text, pattern, next, parent, kind, found);
}

void AtlasAddressQueries::addTableMatches(const os::String& text, const os::SearchPattern& pattern,
                                          std::vector<char16_t>* next, map::MapObject* parent,
                                          std::int32_t kind, std::vector<map::MapObject*>& found) {
    map::Atlas::NameQuery query;
    query.words.push_back(text);
    query.settings = &pattern;
    std::unique_ptr<map::MapObjectSource> source(
        tables_->findObjects(query, {}, parent, parent != nullptr ? 1u : 0u));
    if (!source) return;
    // A parent's tables also list the levels further down (a country its
    // regions and its towns): only the level asked for is kept.  A town
    // listed below its region and below its country is one town.
    for (map::MapObject* o = source->current(); o != nullptr; o = source->next()) {
        if (o->level() != kind) continue;
        const bool known = std::any_of(found.begin(), found.end(), [o](const map::MapObject* f) {
            return f == o ||
                   (f->kind == o->kind && f->mapNumber == o->mapNumber && f->objectId == o->objectId);
        });
        if (known) continue;
        found.push_back(o);
        if (next == nullptr) continue;
        const map::MapObjectDetails* details = o->ensureDetails();
        if (details == nullptr) continue;
        std::vector<char16_t> letters;
        if (!addressNameMatches(details->name, pattern, letters))
            for (const os::LocalizedName& name : details->names)
                if (addressNameMatches(name.name, pattern, letters)) break;
        next->insert(next->end(), letters.begin(), letters.end());
    }
}

std::vector<map::MapObject*> AtlasAddressQueries::tableObjects(const os::SearchPattern& pattern,
                                                               std::vector<char16_t>* next,
                                                               map::MapObject* parent, std::int32_t kind) {
    std::vector<map::MapObject*> found;
    AddressMapScope scope(tables_);
    if (parent != nullptr || kind == map::MapObject::kCountry) {
        addTableObjects(pattern, next, parent, kind, found);
        return found;
    }
    // Anywhere: the tables start at the countries, so the level is looked
    // for below each of them, and streets below each of their towns.
    const os::SearchPattern any(true);
    std::vector<map::MapObject*> countries;
    addTableObjects(any, nullptr, nullptr, map::MapObject::kCountry, countries);
    for (map::MapObject* country : countries) {
        addTableObjects(pattern, next, country, kind, found);
        if (kind != map::MapObject::kStreet) continue;
        std::vector<map::MapObject*> towns;
        addTableObjects(any, nullptr, country, map::MapObject::kCity, towns);
        for (map::MapObject* town : towns) addTableObjects(pattern, next, town, kind, found);
    }
    return found;
}

AtlasAddressQueries::Source* AtlasAddressQueries::sourceOf(const map::MapObject& object) {
    for (Source& s : sources_)
        if (s.mapNumber == object.mapNumber) return &s;
    return nullptr;
}

std::int32_t AtlasAddressQueries::recordCount(Source& source, std::int32_t level) {
    const map::AddressDescriptor* d = source.map->directory()->present();
    if (d == nullptr) return 0;
    switch (level) {
    case 0:
        return static_cast<std::int32_t>(d->countryCount);
    case 1:
        return static_cast<std::int32_t>(d->regionCount);
    case 2:
        return static_cast<std::int32_t>(d->parishPosition != 0 ? d->parishCount : 0);
    case 3:
        return static_cast<std::int32_t>(d->cityCount);
    case 4:
        return static_cast<std::int32_t>(d->districtPosition != 0 ? d->districtCount : 0);
    case 5:
        return static_cast<std::int32_t>(d->streetCount);
    default:
        return 0;
    }
}

os::Point AtlasAddressQueries::namedPoint(Source& source, std::int32_t level, std::int32_t number,
                                          const os::String& name) {
    if (!source.names || name.isEmpty()) return {0, 0};
    const std::int32_t id = directoryNumbersFromOne(level) ? number : number + 1;
    OneRecordFilter filter(static_cast<std::uint32_t>(level), static_cast<std::uint32_t>(id));
    std::vector<search::NameIndexEntry> found;
    try {
        source.names->find(os::SearchPattern(name, true), &filter, found, nullptr, nullptr, 0, 0);
    } catch (const os::Exception&) {
        return {0, 0};
    }
    for (const search::NameIndexEntry& e : found)
        if (e.x != 0 && e.y != 0) return {e.x, e.y};
    return {0, 0};
}

bool AtlasAddressQueries::under(Source& source, std::int32_t level, std::int32_t number,
                                const map::MapObject& ancestor) {
    const std::int32_t top = ancestor.level();
    std::int32_t n = number;
    // One step per level: stored parents cannot make the walk loop.
    for (std::int32_t l = level; l > top; --l) {
        n = source.map->directory()->parentNumber(l, n);
        if (n < 0) return false;
        // A stored parent is the record's place in its table; the levels
        // counted from one number their records one further.
        if (directoryNumbersFromOne(l - 1)) ++n;
    }
    return n == static_cast<std::int32_t>(ancestor.objectId);
}

map::MapObject* AtlasAddressQueries::storedOwner(Source& source, std::int32_t level, std::int32_t number) {
    // The record numbers up the levels, as under() walks them.
    std::vector<std::pair<std::int32_t, std::int32_t>> above;
    std::int32_t n = number;
    for (std::int32_t l = level; l > 0; --l) {
        n = source.map->directory()->parentNumber(l, n);
        if (n < 0) return nullptr;
        if (directoryNumbersFromOne(l - 1)) ++n;
        above.emplace_back(l - 1, n);
    }
    map::MapObjectRegistry& registry = map::MapObjectRegistry::instance();
    map::MapObject* owner = nullptr;
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        const auto [l, record] = *it;
        // A level the map does not keep (its records stand in for those
        // above) is no place of its own.
        if (recordCount(source, l) == 0) continue;
        map::MapObject* object =
            l == map::MapObject::kCountry
                ? registry.obtainTopLevel(map::MapObject::kCountry, source.mapNumber,
                                          static_cast<std::uint32_t>(record),
                                          map::MapObject::kNoDataReference, nullptr, nullptr,
                                          source.map->languageId(), map::MapObject::kDefaultTypeCode, 0,
                                          false)
                : registry.obtain(owner, source.mapNumber, static_cast<std::uint32_t>(record),
                                  map::MapObject::kNoDataReference, nullptr, nullptr,
                                  source.map->languageId(), map::MapObject::kDefaultTypeCode, 0,
                                  static_cast<std::uint8_t>(l), false);
        if (object == nullptr) return nullptr;
        // Its names now, from its own map: the lists draw with the atlas
        // as the current map.
        object->ensureDetails();
        if (object->kind == map::MapObject::kCountry && object->language == map::MapObject::kNoLanguage)
            object->language = source.map->languageId();
        owner = object;
    }
    return owner;
}

std::unique_ptr<NameResultCursor> AtlasAddressQueries::nameSearch(const os::SearchPattern& pattern,
                                                                  ui::CharIndex& next, map::MapObject* parent,
                                                                  std::int32_t kind) {
    if (kind < 0 || kind > map::MapObject::kStreet) return nullptr;
    if (tables_ != nullptr)
        return std::make_unique<ListedObjects>(tableObjects(pattern, &next.nextLetters, parent, kind));
    std::vector<map::MapObject*> found;
    map::MapObjectRegistry& registry = map::MapObjectRegistry::instance();
    for (Source& s : sources_) {
        if (parent != nullptr && parent->mapNumber != s.mapNumber) continue;
        AddressMapScope scope(s.map);
        const std::int32_t count = recordCount(s, kind);
        const std::int32_t first = directoryNumbersFromOne(kind) ? 1 : 0;
        for (std::int32_t n = first; n < first + count; ++n) {
            if (parent != nullptr && !under(s, kind, n, *parent)) continue;
            map::AddressRecord record;
            if (!s.map->directory()->readRecord(kind, map::AddressDirectory::kAnyParent, n, record,
                                                map::AddressDirectory::kAllLanguages))
                continue;
            bool matched = false;
            for (const os::LocalizedName& name : record.names)
                matched = addressNameMatches(name.name, pattern, next.nextLetters) || matched;
            if (!matched) continue;
            const os::Point* point =
                record.labelPoint.x != 0 || record.labelPoint.y != 0 ? &record.labelPoint : nullptr;
            const bool hasBounds = record.bounds.x1 > record.bounds.x0 || record.bounds.y1 > record.bounds.y0;
            map::MapObject* object =
                kind == map::MapObject::kCountry
                    ? registry.obtainTopLevel(map::MapObject::kCountry, s.mapNumber,
                                              static_cast<std::uint32_t>(n), map::MapObject::kNoDataReference,
                                              point, hasBounds ? &record.bounds : nullptr,
                                              s.map->languageId(), map::MapObject::kDefaultTypeCode,
                                              record.sizeClass, false)
                    : registry.obtain(parent != nullptr ? parent : storedOwner(s, kind, n), s.mapNumber,
                                      static_cast<std::uint32_t>(n), map::MapObject::kNoDataReference, point,
                                      hasBounds ? &record.bounds : nullptr, s.map->languageId(),
                                      map::MapObject::kDefaultTypeCode, record.sizeClass,
                                      static_cast<std::uint8_t>(kind), false);
            if (object == nullptr) continue;
            // The map loads what the directory record does not give, such
            // as a street's bounds from its geometry.
            map::MapObjectDetails* details = object->ensureDetails();
            if (details && (object->flags & map::MapObject::kGeometrySet) == 0) {
                if (details->labelPoint.x == 0 || details->labelPoint.y == 0)
                    details->labelPoint = namedPoint(s, kind, n, record.name);
                const bool labelled = details->labelPoint.x != 0 && details->labelPoint.y != 0;
                const bool bounded =
                    details->bounds.x1 > details->bounds.x0 || details->bounds.y1 > details->bounds.y0;
                object->setGeometry(labelled ? &details->labelPoint : nullptr,
                                    bounded ? &details->bounds : nullptr);
            }
            if (object->kind == map::MapObject::kCountry && object->language == map::MapObject::kNoLanguage)
                object->language = s.map->languageId();
            if (std::find(found.begin(), found.end(), object) == found.end()) found.push_back(object);
        }
    }
    return std::make_unique<ListedObjects>(std::move(found));
}

std::unique_ptr<map::FoundObjectIterator> AtlasAddressQueries::findAddressItems(
    map::MapObject& street, const os::SearchPattern& pattern, ui::CharIndex& next, std::int32_t kind) {
    Source* s = tables_ != nullptr ? nullptr : sourceOf(street);
    map::Map* answering = s ? static_cast<map::Map*>(s->map) : &map_;
    AddressMapScope scope(answering);
    map::CharacterIndex hints;
    std::unique_ptr<map::FoundObjectIterator> items(
        answering->findAddressObjects(street, pattern, &hints, kind));
    for (const os::String* text : {&hints.characters, &hints.nextCharacters})
        for (std::uint32_t i = 0; i < text->length(); ++i) next.nextLetters.push_back(*text->charAt(i));
    return items;
}

bool AtlasAddressQueries::hasAddressData(map::MapObject& object, std::int32_t kind) {
    if (tables_ != nullptr) {
        if (object.kind == map::MapObject::kStreet) {
            AddressMapScope scope(tables_);
            return tables_->hasObjectSubData(object, kind);
        }
        for (std::int32_t level = object.level() + 1; level <= map::MapObject::kStreet; ++level)
            if (!tableObjects(os::SearchPattern(true), nullptr, &object, level).empty()) return true;
        return false;
    }
    Source* s = sourceOf(object);
    if (object.kind == map::MapObject::kStreet) {
        map::Map* answering = s ? static_cast<map::Map*>(s->map) : &map_;
        AddressMapScope scope(answering);
        return answering->hasObjectSubData(object, kind);
    }
    if (s == nullptr) return false;
    // Any record of a level below that lies under the object.
    for (std::int32_t level = object.level() + 1; level <= map::MapObject::kStreet; ++level) {
        const std::int32_t count = recordCount(*s, level);
        const std::int32_t first = directoryNumbersFromOne(level) ? 1 : 0;
        for (std::int32_t n = first; n < first + count; ++n)
            if (under(*s, level, n, object)) return true;
    }
    return false;
}

std::uint32_t AtlasAddressQueries::addressFormat(map::MapObject& country) {
    std::uint32_t present = 0;
    if (tables_ != nullptr) {
        for (std::int32_t level = 1; level <= 4; ++level)
            if (!tableObjects(os::SearchPattern(true), nullptr, &country, level).empty())
                present |= 1u << (level - 1);
        return present | present << 4 | 0x4u << 8;
    }
    Source* s = sourceOf(country);
    if (s == nullptr) return 0;
    for (std::int32_t level = 1; level <= 4; ++level)
        if (recordCount(*s, level) > 0) present |= 1u << (level - 1);
    // Shown as they are present; the city level may not be skipped.
    return present | present << 4 | 0x4u << 8;
}

os::String AtlasAddressQueries::descriptionText(map::MapObject& object, std::uint16_t language,
                                                std::uint8_t) {
    os::String out;
    for (map::MapObject* p = object.parent; p != nullptr; p = p->parent) {
        const os::String& name = p->getLocalizedName(language);
        if (name.isEmpty()) continue;
        if (!out.isEmpty()) out.append(os::String(u", "));
        out.append(name);
    }
    return out;
}

std::vector<std::uint8_t> AtlasAddressQueries::serialize(map::MapObject& object, std::int32_t mode) {
    const os::ByteBuffer bytes = map::MapObjectHandleRecord::write(&object, mode == 1);
    return {bytes.data(), bytes.data() + bytes.size()};
}

map::MapObject* AtlasAddressQueries::restore(const std::uint8_t* bytes, std::size_t length,
                                             map::MapObject* parent) {
    if (length > map::MapObjectHandleRecord::kMaxLength) return nullptr;
    return map::MapObjectHandleRecord::read(bytes, static_cast<std::uint32_t>(length), parent);
}

std::int32_t AtlasAddressQueries::scaleLevelShowing(const os::Rect& bounds) {
    if (view_ == nullptr) return -1;
    const os::SettingsUnitPreferences units;
    return static_cast<std::int32_t>(view_->levelToFitRect(screenSize_, units, bounds, nullptr));
}

std::int32_t AtlasAddressQueries::maxScaleLevel() {
    return static_cast<std::int32_t>(render::MapViewport::maxScaleLevel());
}

std::int32_t AtlasAddressQueries::scaleLevelOf(std::int32_t scaleValue) {
    return map::ScaleLevels::levelOf(scaleValue);
}

std::unique_ptr<AtlasAddressQueries> AtlasAddressQueries::ofCurrentMap() {
    map::Map* current = map::Map::currentMap();
    if (current == nullptr) return nullptr;
    os::Point screen{0, 0};
    os::EventDispatcher* events = nullptr;
    if (app::Application* application = app::Application::instance()) {
        screen = {application->screenWidth(), application->screenHeight()};
        if (app::CurrentMapModule* maps = application->modules().find<app::CurrentMapModule>())
            events = &maps->events();
    }
    return std::make_unique<AtlasAddressQueries>(*current, &render::MapViewport::main(), screen, events);
}

}  // namespace screens
