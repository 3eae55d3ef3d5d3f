/*
 * Opens an atlas, a map whose content is an index of other maps, and lends those maps out by
 * number. Opening finds the index, directly or inside a container file, and reads the entries and
 * the map table from it. getMap then opens a map on first use, keeps it in the table and records a
 * hold that releaseMap ends; closeMap and closeIdleMaps drop maps nobody holds. Look-up, insertion
 * and closing run under the table's lock. Names, types and routes are answered by helper objects
 * and hooks, and many of the remaining map slots give an empty answer.
 */
#include "map/atlas/Atlas.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/route/RouteOptions.h"
#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/text/LocalizedNames.h"
#include "base/threads/Mutex.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasConstants.h"
#include "map/atlas/AtlasSearchHost.h"
#include "map/atlas/SubtypeTable.h"
#include "map/formats/MapFileHeaders.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/objects/MapObject.h"
#include "map/sections/TGraph.h"

namespace map {

namespace {

// Both figures are shared by every atlas in the process: constructing one zeroes the draw time and
// destroying one zeroes the held count.
std::atomic<std::uint32_t> g_atlasHeldMaps{0};
std::atomic<std::uint32_t> g_threeDOnlyDrawMilliseconds{0};

// Index data comes from outside: a count is trusted only when its records
// fit in what is left of the stream.
void needAtlasBytes(os::InputStream& stream, std::uint64_t bytes, const char16_t* what) {
    const std::uint64_t size = stream.size();
    const std::uint64_t at = static_cast<std::uint64_t>(stream.tell());
    // Testing at against size first keeps the unsigned subtraction from wrapping. With a size of
    // 100 and a position of 96, a need of 4 bytes passes and a need of 8 throws.
    if (at > size || size - at < bytes) {
        throw MapFormatException(os::String::format(u"Damaged atlas index: %ls", what));
    }
}

// The atlas's answers about single maps without opening them.
class AtlasInfoReader final : public MapInfoReader {
public:
    explicit AtlasInfoReader(Atlas& atlas) : atlas_(atlas) {}

    bool isValid() override { return true; }

    // flag is the map number.
    bool fill(std::int32_t flag, MapInfo& out, std::uint32_t requestFlags) override {
        // Refused before the cast, which would turn -1 into 4294967295. mapEntry refuses the
        // numbers past the last map.
        if (flag < 0) return false;
        const auto n = static_cast<std::uint32_t>(flag);
        const AtlasIndexEntry* entry = atlas_.mapEntry(n);
        if (!entry) return false;
        // Each group is written only when its request bit is set, so the other fields of out stay
        // as the caller left them; modelLayerFlag below is filled on every success.
        if (requestFlags & MapInfo::kDate) {
            out.year = entry->releaseYear;
            out.month = entry->releaseMonth;
            out.day = entry->releaseDay;
        }
        if (requestFlags & MapInfo::kPath) {
            out.path = atlas_.mapPath(n);
            out.offset = static_cast<std::int32_t>(entry->mapOffset);
        }
        if (requestFlags & MapInfo::kStamp) out.stamp = entry->stamp;
        // entryFlags packs one answer per bit. A value of 0x0A gives routingFlag 0,
        // shortTableListFlag 1 and modelLayerFlag 1.
        if (requestFlags & MapInfo::kRoutingFlag) out.routingFlag = entry->entryFlags & 0x01;
        if (requestFlags & MapInfo::kShortTableList) out.shortTableListFlag = (entry->entryFlags >> 1) & 0x01;
        if (requestFlags & MapInfo::kBounds) {
            // The index holds coordinates at twice the scale of the bounds, so 2001 there becomes
            // 1000 here.
            out.bounds = os::Rect{entry->x0 >> 1, entry->y0 >> 1, entry->x1 >> 1, entry->y1 >> 1};
        }
        if (requestFlags & MapInfo::kLevels) {
            out.levelValue = entry->levelA;
            out.secondLevelValue = entry->levelB;
        }
        out.modelLayerFlag = (entry->entryFlags >> 3) & 0x01;
        return true;
    }

    // The distance from the point to the nearest point of the map's bounds,
    // in metres; -1 past the limit or for no such map.
    float distanceTo(std::int32_t flag, const os::Point& point, float limit) override {
        if (flag < 0 || static_cast<std::uint32_t>(flag) >= atlas_.mapCount()) return -1.0f;
        const os::Rect& b = atlas_.mapState(static_cast<std::uint32_t>(flag)).bounds;
        // Each axis counts only what lies outside the bounds, so a point inside has distance 0. A
        // point 3 units past x1 and 4 units short of y0 is 5 map units away before the conversion
        // to metres. Subtracting in double avoids integer overflow between far-apart coordinates.
        const double dx = point.x < b.x0   ? double(b.x0) - point.x
                          : point.x > b.x1 ? double(point.x) - b.x1
                                           : 0.0;
        const double dy = point.y < b.y0   ? double(b.y0) - point.y
                          : point.y > b.y1 ? double(point.y) - b.y1
                                           : 0.0;
        const auto metres = static_cast<float>(std::sqrt(dx * dx + dy * dy) * kMetresPerMapUnit);
        return metres <= limit ? metres : -1.0f;
    }

private:
    // Borrowed, so a reader must not outlive its atlas.
    Atlas& atlas_;
};

}  // namespace

SubtypeTranslatorHook::SubtypeTranslatorHook(std::unique_ptr<SubtypeTranslator> translator)
    : translator_(std::move(translator)) {}

SubtypeTranslatorHook::~SubtypeTranslatorHook() = default;

// The caller gets an atlas that has read nothing yet; open does the reading.
Map* Atlas::create(MapFileLocation& location) { return new Atlas(location); }

Atlas::Atlas(MapFileLocation& location) : MapWithoutRoadGraph(location) {
    userData_.map = this;
    g_threeDOnlyDrawMilliseconds.store(0);
    // The order matters: the conflict rules take the groups, and the resolver takes the rules. The
    // language is passed as a callable, so the rules see a later setLanguage.
    groups_ = std::make_unique<AtlasGroups>(*this);
    conflictRules_ =
        std::make_unique<AtlasConflictRules>(entries_, *groups_, [this] { return languageId(); });
    conflicts_ = std::make_unique<MapConflictResolver>(*conflictRules_);
}

Atlas::~Atlas() {
    // Reset in the body, while all the other members still exist.
    routingSlot_.reset();
    g_atlasHeldMaps.store(0);
}

// Route work is left to the installed hook. Without one there is no route part, and
// getRoutingFeatures below answers 0.
std::unique_ptr<app::RouteObject> Atlas::readRoutePart(os::InputStream& stream) {
    AtlasRouteHook* hook = atlasRouteHook();
    return hook != nullptr ? hook->readRoutePart(*this, stream) : nullptr;
}

std::uint32_t Atlas::getRoutingFeatures(const app::RouteOptions* options) {
    AtlasRouteHook* hook = atlasRouteHook();
    return hook != nullptr ? hook->routingFeatures(*this, options) : 0;
}

void Atlas::setRoutingSlot(std::unique_ptr<AtlasRoutingSlot> slot) { routingSlot_ = std::move(slot); }

std::uint32_t Atlas::heldMapCount() { return g_atlasHeldMaps.load(); }

std::uint32_t Atlas::threeDOnlyDrawMilliseconds() { return g_threeDOnlyDrawMilliseconds.load(); }

void Atlas::addThreeDOnlyDrawMilliseconds(std::uint32_t milliseconds) {
    g_threeDOnlyDrawMilliseconds.fetch_add(milliseconds);
}

void registerAtlasClass() { MapFormatRegistry::setFactory(MapClass::Atlas, &Atlas::create); }

// --- opening ---------------------------------------------------------------------------

bool Atlas::open(std::uint32_t loadFlags) {
    userData_.map = this;
    // openFromRegistry passes userData_ to each map it creates, so the workspace has to be there
    // before the first map is opened.
    userData_.workspace = std::make_unique<AtlasWorkspace>();
    setUserData(&userData_);
    if (!stream()) return false;
    // A container file holds its header, then the content that begins with the atlas index, then
    // one 4-byte word per map, then perhaps a description record.
    if (AtlasFormat::isContainer(stream())) {
        os::InputStream& s = *stream();
        s.seek(0, os::kSeekBegin);
        MapContainerHeader container;
        container.read(s);
        const std::uint32_t headerSize = container.headerSize();
        AtlasIndexHeader inner;
        // Read ahead of readIndex because the map count is needed to find the end of the word
        // table.
        if (!AtlasIndexFile::readHeader(*streamSource(), headerSize, inner)) return false;
        // The description record stands behind the table of map words.
        description_.reset();
        // Summed in 64 bits so that large lengths cannot wrap. A header of 64 bytes, a content of
        // 1000 and 3 maps put the record at 64 + 1000 + 12 = 1076.
        const std::uint64_t behind =
            std::uint64_t{headerSize} + container.contentLength() + 4 * std::uint64_t{inner.mapCount};
        if (behind < s.size()) {
            s.seek(static_cast<std::int64_t>(behind), os::kSeekBegin);
            auto record = std::make_unique<AtlasEntry>();
            record->read(s);
            // A record with nothing in it counts as no description, and description_ stays null.
            const bool empty = !record->loaded && record->id == 0 && record->version.first == 0 &&
                               record->version.second == 0 && record->name.isEmpty();
            if (!empty) description_ = std::move(record);
        }
        containerLength_ = container.contentLength();
        containerHeaderSize_ = headerSize;
        // From here on every index position counts from the index header.
        fileSource_.reset(streamSource()->clone());
        // Taken out of the map first, so that setting the new source does not replace the one it
        // now reads through.
        os::StreamSource* whole = takeStreamSource();
        setStreamSource(new os::FileSourceStream(whole, headerSize, 0, true));
    }
    // In the container case stream() now reads through the window, so this check meets the index
    // header either way.
    if (!AtlasIndex::isIndexStream(stream())) return false;
    return readIndex(loadFlags);
}

bool Atlas::readIndex(std::uint32_t flags) {
    AtlasIndexFile::Window window;
    // Throughout the class a nonzero containerLength_ marks an atlas inside a container.
    window.container = containerLength_ != 0;
    index_ = std::make_unique<AtlasIndexFile>(*streamSource(), window);
    header_ = index_->header();
    const std::uint16_t version = header_.version;
    // Both ends are included. The version is settled before the tables are read, because it
    // decides which header fields count; see hasSubtypeTable.
    if (version < AtlasIndexHeader::kOldestVersion || version > AtlasIndexHeader::kVersion) return false;

    readAttributeTable();

    nameStore_ = std::make_unique<AtlasNameStore>(*streamSource(), header_, path());

    index_->tableA();
    if (header_.nameTableB != 0) index_->tableB();

    entries_ = index_->readEntries();
    // Taken from the entries actually read, so every n below mapCount_ is a valid index into
    // entries_.
    mapCount_ = static_cast<std::uint32_t>(entries_.size());
    setBounds(os::Rect{header_.x0 >> 1, header_.y0 >> 1, header_.x1 >> 1, header_.y1 >> 1});
    table_.build(entries_);

    // The table is read only when the index has one and the caller asks for it. With subtypes_
    // null, maps are lent without a translator.
    if (hasSubtypeTable() && (flags & kReadSubtypes) != 0) {
        // Read into a local first, so that a throw from read leaves no half-filled table in
        // subtypes_.
        auto table = std::make_unique<SubtypeTable>();
        table->read(mapCount_, *streamSource(), header_.subtypeTable, &index_->tableA());
        subtypes_ = std::move(table);
    }

    // Cleared even when the index names no models, so nothing from an earlier read remains.
    modelMaps_.clear();
    if (header_.modelsIndex != 0) models_.read(*streamSource(), header_.modelsIndex, 0, modelMaps_);
    return true;
}

void Atlas::readAttributeTable() {
    AtlasAttributeTable table;
    // Without a table the attribute members keep the values they had.
    if (!index_->readAttributeTable(table)) return;
    attributeVersion_ = table.version;
    attributeDataWord_ = table.dataWord;
    attributeKeys_ = std::move(table.keys);
    attributeRecords_ = std::move(table.records);
}

// The offset counts only from version 61 on: version 60 answers false even if the field is
// nonzero.
bool Atlas::hasSubtypeTable() const { return header_.version > 60 && header_.subtypeTable != 0; }

std::unique_ptr<SubtypeTranslator> Atlas::subtypeTranslatorFor(std::uint32_t n) const {
    if (!subtypes_) return nullptr;
    return subtypes_->translatorFor(n);
}

// The pointer leads into entries_, so it lasts only until the index is read again.
const AtlasIndexEntry* Atlas::mapEntry(std::uint32_t n) const {
    return n < mapCount_ ? &entries_[n] : nullptr;
}

os::StreamSource& Atlas::typeIndexSource() { return *streamSource(); }
os::StreamSource& Atlas::indexSource() { return *streamSource(); }

// Where the index starts in the file: behind the container header, or at the map's own offset when
// there is no container.
std::uint32_t Atlas::atlasFileOffset() const {
    return containerLength_ != 0 ? containerHeaderSize_ : static_cast<std::uint32_t>(offset());
}

// Without a base map the outputs are left untouched, here and in baseMapTitles. closeMap clears
// baseMap_ when it closes that map.
bool Atlas::baseMapLocation(os::String& path, std::uint32_t& offset) {
    if (!baseMap_) return false;
    path = baseMap_->path();
    offset = static_cast<std::uint32_t>(baseMap_->offset());
    return true;
}

bool Atlas::baseMapTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                          os::LocalizedNames& extra) {
    if (!baseMap_) return false;
    baseMap_->getTitles(names, descriptions, extra);
    return true;
}

// --- map sources ---------------------------------------------------------------------

os::String Atlas::mapPath(std::uint32_t n) {
    // Maps in a container share the atlas's own file, and a number past the end gets that path
    // too. Otherwise the name store makes the path from the entry's name; before the index is read
    // there is no store and the path is empty.
    if (containerLength_ != 0 || n >= mapCount_) return path();
    return nameStore_ ? nameStore_->mapPath(entries_[n].name) : os::String();
}

// The caller owns the result. A number past the end gives null, but a damaged container table
// throws.
os::StreamSource* Atlas::mapSource(std::uint32_t n) {
    if (n >= mapCount_) return nullptr;
    if (containerLength_ == 0) {
        MapFileLocation location;
        location.path = mapPath(n);
        location.offset = static_cast<std::int32_t>(entries_[n].mapOffset);
        return Map::createStreamSource(location);
    }
    // Word i of the table behind the content is where map i starts, counted
    // from the start of the content; the last map ends where the content does.
    const std::uint64_t content = containerHeaderSize_;
    // With content at 64, a length of 1000 and the words 0, 400 and 700, the table is at 1064. Map
    // 1 reads its words at 1068 and runs from 464 to 764; map 2, the last, runs from 764 to 1064.
    const std::uint64_t table = content + containerLength_;
    std::unique_ptr<os::InputStream> s(fileSource_->openStream(0, 0));
    s->seek(static_cast<std::int64_t>(table + 4 * std::uint64_t{n}), os::kSeekBegin);
    const bool last = n + 1 == mapCount_;
    // Any map but the last also needs the next map's word, which gives its end.
    needAtlasBytes(*s, last ? 4 : 8, u"map table");
    os::DataReader r(*s);
    const std::uint64_t start = content + r.readU32();
    const std::uint64_t end = last ? table : content + r.readU32();
    // Refuses an empty map, words out of order and a map that reaches past the content. What
    // passes is at most containerLength_ bytes long.
    if (end <= start || end > table) throw MapFormatException(u"Damaged atlas file: map table");
    return new os::FileSourceStream(fileSource_->clone(), start, static_cast<std::uint32_t>(end - start),
                                    true);
}

os::StreamSource* Atlas::getStreamSource(std::int32_t mapNumber) {
    return mapNumber < 0 ? nullptr : mapSource(static_cast<std::uint32_t>(mapNumber));
}

// --- the map table ------------------------------------------------------------------

bool Atlas::modeAdmits(std::uint32_t n, std::uint32_t mode) {
    // n is not checked here; getMap does so before it calls. A mode other than the two below
    // admits every map.
    const std::uint8_t flags = table_.state(n).mapFlags;
    if (mode == kRoutingMapsOnly) return (flags & AtlasMapState::kRoutingMap) != 0;
    if (mode == kRoutingAndFlag4)
        return (flags & (AtlasMapState::kRoutingMap | AtlasMapState::kEntryFlag3)) != 0;
    return true;
}

// Gives null when the map has no source or cannot be read, but throws when it opens with a stamp
// other than the one in the index. getMap calls this with the table locked.
Map* Atlas::openFromRegistry(std::uint32_t n, std::uint32_t sections) {
    Map* map = nullptr;
    try {
        std::unique_ptr<os::StreamSource> source(mapSource(n));
        if (!source) return nullptr;
        MapFileLocation location;
        location.path = mapPath(n);
        location.offset = static_cast<std::int32_t>(entries_[n].mapOffset);
        // release hands the source over, so the local pointer no longer frees it.
        map = MapFormatRegistry::instance().createMap(source.release(), location, sections, languageId(),
                                                      &userData_);
    } catch (...) {
        // A map that cannot be read is a map the atlas does without.
        return nullptr;
    }
    if (!map) return nullptr;
    // Placed after the try block so that the exception reaches the caller instead of becoming
    // null. The map is not in the table yet, so it has to be deleted here.
    if (map->getStamp() != entries_[n].stamp) {
        delete map;
        throw IndexOutOfDateException();
    }
    return map;
}

// Runs on each getMap, and does nothing without a subtype table, for a map whose render mode is
// not 0, or when the table has no translator for n. The hook passes to the map, which has to free
// it, as Atlas::setRenderHook does.
void Atlas::lendTranslator(std::uint32_t n, Map& map) {
    if (!subtypes_ || map.getRenderMode() != 0) return;
    std::unique_ptr<SubtypeTranslator> translator = subtypes_->translatorFor(n);
    if (!translator) return;
    map.setRenderHook(new SubtypeTranslatorHook(std::move(translator)));
}

// On success the caller holds the map under flags and ends that with releaseMap and the same
// flags. Null means a number past the end, a map the mode does not admit, or one that cannot be
// opened; an outdated index throws.
Map* Atlas::getMap(std::uint32_t n, std::uint32_t flags, std::uint32_t mode, std::uint32_t sections) {
    if (n >= mapCount_ || !modeAdmits(n, mode)) return nullptr;
    if (flags & AtlasMapTable::kKeep) sections |= 0x80;
    if (flags & AtlasMapTable::kExtraDetail) sections |= 0x40;
    Map* map = nullptr;
    {
        // Held across look-up, open and insert: a second thread asking for
        // the same absent map waits and then finds the first one's object.
        os::MutexLock guard(table_.lock());
        // Whether the map comes from take or from insert, the single giveBack below matches it.
        // The early return for a map that did not open comes before either has succeeded, so
        // nothing is owed.
        map = table_.take(n);
        if (!map) {
            map = openFromRegistry(n, sections);
            if (!map) return nullptr;
            table_.insert(n, map);
        }
        if (flags & AtlasMapTable::kKeep) table_.state(n).lastKeepTime = table_.now();
        // The hold is recorded before the lock is let go, so closeIdleMaps cannot close the map
        // while it loads.
        table_.hold(n, flags);
    }
    // Runs on return and also when load throws, so the table gets the map back either way. It is
    // set up after the lock's scope, which lets load read the file without blocking other threads.
    struct GiveBack {
        AtlasMapTable& table;
        std::uint32_t n;
        ~GiveBack() { table.giveBack(n); }
    } giveBack{table_, n};
    map->load(sections);
    lendTranslator(n, *map);
    return map;
}

// Borrows the routing map just long enough to make a reader from it. An os::Exception on the way,
// an outdated index included, becomes null, as does a map that is not a RoutingVectorMap.
std::unique_ptr<JamsPacketReader> Atlas::createJamReader(std::uint32_t n, const os::String& dataDirectory) {
    std::unique_ptr<JamsPacketReader> reader;
    try {
        Map* map = getMap(n, AtlasMapTable::kUse, kRoutingMapsOnly, kAllSections);
        if (map == nullptr) return nullptr;
        // Declared inside the try block, so the hold ends on every way out of it, before the
        // reader's type is checked.
        struct Release {
            Atlas& atlas;
            std::uint32_t n;
            ~Release() { atlas.releaseMap(n, AtlasMapTable::kUse); }
        } release{*this, n};
        if (auto* routing = dynamic_cast<RoutingVectorMap*>(map))
            reader.reset(routing->createJamsReader(dataDirectory));
    } catch (const os::Exception&) {
        return nullptr;
    }
    // Only the jam data reader outlives the map it came from.
    if (dynamic_cast<MapJamsReader*>(reader.get()) == nullptr) return nullptr;
    return reader;
}

// A number past the end is ignored, so callers may pass one without checking.
void Atlas::releaseMap(std::uint32_t n, std::uint32_t flags) {
    if (n >= table_.count()) return;
    table_.release(n, flags, false);
}

void Atlas::releaseAllMaps(std::uint32_t flags) {
    for (std::uint32_t n = 0; n < table_.count(); ++n) table_.release(n, flags, true);
}

// A map that is not open or is still held is left alone. closeIdleMaps calls this with the lock
// already taken, so the lock must let one thread take it twice.
void Atlas::closeMap(std::uint32_t n) {
    os::MutexLock guard(table_.lock());
    if (n >= table_.count()) return;
    const AtlasMapState& state = table_.state(n);
    if (!state.exists() || state.held()) return;
    // baseMap_ points at a map of the table, so it is cleared before that map goes away.
    if (table_.mapOf(n) == baseMap_) baseMap_ = nullptr;
    table_.close(n);
}

// Closes the open maps that nobody holds, that were not kept for at least kIdleMilliseconds and
// that lie outside rect. All three must be true, so a map in view stays open however old it is.
void Atlas::closeIdleMaps(const os::Rect& rect, std::uint32_t now) {
    os::MutexLock guard(table_.lock());
    for (std::uint32_t n = 0; n < table_.count(); ++n) {
        const AtlasMapState& state = table_.state(n);
        if (!state.exists() || state.held()) continue;
        Map* map = table_.take(n);
        // The unsigned difference stays right when the clock wraps: now 5 and a last time of
        // 4294967290 give an age of 11.
        const bool idle = now - state.lastKeepTime >= kIdleMilliseconds && !map->bounds().overlaps(rect);
        // Given back first, so that closeMap does not meet a map this loop still has taken.
        table_.giveBack(n);
        if (idle) closeMap(n);
    }
}

// 0 means no refusal. The upper six feature bits are passed on as they are, and bit 0 is added
// when map and request share no capability. Feature bits 0x07, map mask 0x02 and request mask 0x04
// give 0x04 | 0x01 = 0x05.
std::uint32_t Atlas::routingRefusal(const AtlasMapState& state, const app::RouteOptions& request) {
    std::uint32_t refusal = state.featureBits & 0xFC;
    if ((state.capabilityMask & request.featureMask()) == 0) refusal |= 0x01;
    return refusal;
}

// Stricter than findRoutingMapAt, which already takes a precision above 23.
bool Atlas::isFineRoutingMap(const AtlasMapState& state) {
    return (state.mapFlags & AtlasMapState::kRoutingMap) != 0 && state.precision > 25;
}

// candidates is indexed by map number, and a nonzero value marks a candidate. The lowest number
// that fits wins, and mapNumber is written only then. Without a hook nothing can be found.
bool Atlas::findRoutingMapAt(const std::vector<std::uint32_t>& candidates, const os::Point& point,
                             std::int32_t& mapNumber) {
    AtlasRouteHook* hook = atlasRouteHook();
    if (hook == nullptr) return false;
    // The shorter of the two bounds the loop, so neither the list nor the table is read past its
    // end.
    const std::size_t count = std::min<std::size_t>(candidates.size(), table_.count());
    for (std::size_t n = 0; n < count; ++n) {
        if (candidates[n] == 0) continue;
        const AtlasMapState& state = table_.state(static_cast<std::uint32_t>(n));
        // The flag and precision come first, so the hook is asked only about maps that could be
        // chosen.
        if ((state.mapFlags & AtlasMapState::kRoutingMap) == 0 || state.precision <= 23) continue;
        if (!hook->routingDataHolds(*this, static_cast<std::uint32_t>(n), point)) continue;
        mapNumber = static_cast<std::int32_t>(n);
        return true;
    }
    return false;
}

// Also stores the result for heldMapCount, which therefore reports the last count made and not the
// present state.
std::uint32_t Atlas::countHeldMaps() {
    os::MutexLock guard(table_.lock());
    std::uint32_t held = 0;
    for (std::uint32_t n = 0; n < table_.count(); ++n) {
        if (table_.state(n).held()) ++held;
    }
    g_atlasHeldMaps.store(held);
    return held;
}

// --- slots -------------------------------------------------------------------------

bool Atlas::load(std::uint32_t) { return false; }

// Open maps are switched here, while maps opened later get the language in openFromRegistry. The
// lock is kept to the end, so the conflicts are decided again under it too.
void Atlas::setLanguage(std::uint16_t languageId) {
    Map::setLanguage(languageId);
    os::MutexLock guard(table_.lock());
    for (std::uint32_t n = 0; n < table_.count(); ++n) {
        Map* map = table_.take(n);
        // Nothing was taken for a map that is not open, so nothing is given back.
        if (!map) continue;
        map->setLanguage(languageId);
        table_.giveBack(n);
    }
    // Language conflicts are decided by the atlas's language.
    conflicts_->decideAgain();
}

void Atlas::getName(os::String& out) {
    // An atlas in a container uses the name the base class gives; otherwise the groups supply it.
    if (containerLength_ != 0) {
        Map::getName(out);
        return;
    }
    groups_->name(out);
}

void Atlas::getMapDescriptions(std::vector<std::unique_ptr<MapDescription>>& out) {
    groups_->mapDescriptions(out);
}

void Atlas::getTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                      os::LocalizedNames& extra) {
    groups_->titles(names, descriptions, extra);
}

std::uint32_t Atlas::getMapCodeAt(const os::Point& point) { return groups_->mapCodeAt(point); }
std::uint32_t Atlas::getMapCodeOf(const MapObject& object) { return groups_->mapCodeOf(object.mapNumber); }
void Atlas::getLanguages(std::vector<std::uint16_t>& out) { groups_->languages(out); }

std::uint16_t Atlas::getObjectLanguage(const MapObject& object) {
    return groups_->objectLanguage(object.mapNumber);
}

bool Atlas::hasObjectType(const ObjectKey& type) { return typeQueries_.hasObjectType(type); }
bool Atlas::hasAdditionalIndexData() { return typeQueries_.hasAddressIndex(); }
bool Atlas::hasSearchIndex() { return typeQueries_.hasObjectTypeIndex(); }
// release makes the caller the owner of the cursor.
TypeCursor* Atlas::createTypeCursor() { return typeQueries_.objectTypes().release(); }

bool Atlas::isAtlasFlag3() { return (header_.flags & 0x08) != 0; }

// The atlas goes by the date of its base map; without one all three parts are 0.
void Atlas::getDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) {
    if (baseMap_) {
        baseMap_->getDate(year, month, day);
        return;
    }
    year = 0;
    month = 0;
    day = 0;
}

std::uint32_t Atlas::getStamp() { return header_.stamp; }
// Many of the slots from here on answer null, 0 or false for the atlas as a whole, so callers must
// take these as normal answers and ask the single maps for such data.
AdditionalIndex* Atlas::getAdditionalIndex() { return nullptr; }
void Atlas::getModelRecords(ModelRecordList&, std::int32_t) {}
void Atlas::searchHouses(const MapObject&, SubObjectFilter&, std::int32_t, FoundObjectIterator*&,
                         FoundObjectIterator*&, StreamHolder*) {}
// The caller owns the reader and must drop it before the atlas.
MapInfoReader* Atlas::createInfoReader() { return new AtlasInfoReader(*this); }

std::uint32_t Atlas::getHeaderWord268() { return 0; }
FoundObjectIterator* Atlas::searchObjects(SearchRequest&) { return nullptr; }

os::StreamSource* Atlas::getIndexSection(std::int32_t& offset) {
    // Set even though there is no section, so the caller does not read an unset offset.
    offset = 0;
    return nullptr;
}

os::StreamSource* Atlas::locateNamePrefixIndex(std::int32_t& offset) {
    offset = 0;
    return nullptr;
}

bool Atlas::isRecordFilterValid() { return false; }
void Atlas::setRecordFilterValid(bool) {}
os::BitSet* Atlas::getRecordFilter() { return nullptr; }

RoutingProfileSection* Atlas::createRoutingSection(const app::RouteOptions*) { return nullptr; }
// The caller's reference is left as it was, here and in getSectionContextRef.
void Atlas::getGraphDataRef(os::RefPtr<os::RefObject>&) {}
void Atlas::getSectionContextRef(os::RefPtr<os::RefObject>&) {}
bool Atlas::writeGraphStamp(os::OutputStream&) { return false; }
os::StreamSource* Atlas::graphStamp(std::uint64_t&) { return nullptr; }
std::uint32_t Atlas::getRoutingGraphFlags() { return 0; }
std::int32_t Atlas::collectGraphEntries(std::int32_t, std::vector<std::int32_t>&) { return -1; }
bool Atlas::hasGraphTable() { return false; }
void Atlas::drawGraphTable(MapRenderContextSeam&, std::int32_t) {}
void Atlas::routingTmcHook(std::int32_t) {}
bool Atlas::hasModelContent() { return false; }
bool Atlas::drawCoverage(MapRenderContextSeam&, std::uint32_t) { return false; }

bool Atlas::isModelLayerHidden() { return false; }
bool Atlas::skipsAtlasLayerPass() { return false; }
bool Atlas::hasModelLayer() { return false; }
bool Atlas::hasVectorContent() { return false; }
bool Atlas::hasModelFlag3() { return false; }
// Answers from the index header, so it is true even when open was not asked to read the subtypes.
bool Atlas::hasTable30Section() { return hasSubtypeTable(); }
bool Atlas::hasAreaList() { return false; }
bool Atlas::hasModelFlag7() { return false; }
std::uint8_t Atlas::getRenderMode() { return 0; }
TypeTable* Atlas::getTypeTable() { return nullptr; }
// The atlas takes the hook over like any other map but has no use for it, so it is freed at once;
// null does no harm.
void Atlas::setRenderHook(RenderHook* hook) { delete hook; }
TypeTableReader* Atlas::createTypeTable() { return nullptr; }
std::uint32_t Atlas::getObjectCount() { return 0; }
// The capacity becomes the map table's hold value, which holdValue below reads back.
void Atlas::setCacheCapacity(std::int32_t capacity) { table_.setHoldValue(capacity); }
void Atlas::drawModels(MapRenderContextSeam&) {}
TmcLocationTable* Atlas::getTmcLocationTable() { return nullptr; }
// Finding the map of a routing element needs the routing engine's
// per-atlas state, which the atlas does not carry yet.
std::int32_t Atlas::getGraphItem(std::int32_t, std::int32_t) { return 0; }

std::int32_t Atlas::holdValue() { return table_.holdValue(); }

}  // namespace map
