/*
 * Holds what all kinds of map share: the ownership of the stream source and stream, the
 * program-wide current map, the opening of a map, and neutral defaults for the optional
 * operations. Opening runs from open through createStreamSource to the format registry, and the
 * Map constructor then takes the source over and opens its stream. Most defaults answer false, 0
 * or null, so a derived map overrides just what its format offers. A few are real algorithms over
 * other virtual operations, such as drawModelLayer, drawPasses, searchByText, hasObjectSubData and
 * getInitialView, and change their result when those are overridden. The stream reads from the
 * source, so it is closed before the source is replaced, handed out or deleted.
 */
#include "map/formats/Map.h"

#include "base/text/Units.h"

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "base/text/SearchPattern.h"
#include "base/text/Units.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/objects/FoundObject.h"

namespace map {

namespace {

// A plain pointer that owns nothing. Destroying a map does not reset it, so whoever deletes the
// current map has to set another one or null.
Map* g_currentMap = nullptr;

// Puts the render context's two-rectangle clip back however the drawing ends.
class DualClipOff {
public:
    // Remembers whether the clip was on. If it was off, neither the constructor nor the destructor
    // touches the context, so nesting two of these is harmless: the inner one finds the clip off
    // and leaves it so.
    explicit DualClipOff(MapRenderContextSeam& context) : context_(context), wasOn_(context.dualClip()) {
        if (wasOn_) context_.setDualClip(false);
    }
    ~DualClipOff() {
        if (wasOn_) context_.setDualClip(true);
    }
    DualClipOff(const DualClipOff&) = delete;
    DualClipOff& operator=(const DualClipOff&) = delete;

private:
    MapRenderContextSeam& context_;
    bool wasOn_;
};

}  // namespace

MapDescription::~MapDescription() = default;
MapInfoReader::~MapInfoReader() = default;
MapRenderContextSeam::~MapRenderContextSeam() = default;

namespace {

// Metres and no digit grouping, for contexts that keep no preferences.
class PlainUnits final : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

}  // namespace

const os::UnitPreferences& MapRenderContextSeam::units() const {
    // One shared instance, built on the first call. It holds no state of its own, and the returned
    // reference outlives any single context.
    static const PlainUnits units;
    return units;
}

// The offset is only recorded here. The stream starts at position 0 of the source, because
// createStreamSource has already moved the start of the source to the offset. Without a source
// both pointers stay null and stream() returns null.
Map::Map(MapFileLocation& location) : path_(location.path), offset_(location.offset) {
    if (location.streamSource) {
        // Taken before anything can throw, and the field cleared at once: from
        // here on the source is this map's alone, so a derived constructor that
        // throws leaves exactly one owner to delete it.
        streamSource_.reset(location.streamSource);
        location.streamSource = nullptr;
        stream_.reset(streamSource_->openStream(0, 0));
    }
}

// The stream goes first, since it must not outlive the map's hold on the source. Afterwards the
// map has neither, and the caller owns the returned pointer.
os::StreamSource* Map::takeStreamSource() {
    stream_.reset();
    return streamSource_.release();
}

// Deletes the source held so far, so the argument must not be that same pointer unless
// takeStreamSource has released it before. Null is allowed and leaves the map without source and
// stream.
void Map::setStreamSource(os::StreamSource* source) {
    stream_.reset();
    streamSource_.reset(source);
    if (streamSource_) stream_.reset(streamSource_->openStream(0, 0));
}

// Runs after the destructors of the derived classes, so their parts can still use the stream while
// they are torn down.
Map::~Map() {
    stream_.reset();
    streamSource_.reset();
}

// Keeps the position after each backslash it meets, so the last one wins: for a path of
// maps\city.img the name is city.img. A path without a backslash is returned whole, one that ends
// in a backslash gives an empty name, and a forward slash does not separate.
void Map::getName(os::String& out) {
    const char16_t* text = path_.c_str();
    const char16_t* name = text;
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'\\') name = p + 1;
    }
    out = os::String(name);
}

void Map::setLanguage(std::uint16_t languageId) { languageId_ = languageId; }

// Draws nothing unless a derived class reports a model layer, as hasModelLayer is false by
// default. A layer without content is painted as a plain area by fillBounds. The dual clip is off
// only while the models are drawn.
void Map::drawModelLayer(MapRenderContextSeam& context, std::int32_t) {
    if (isModelLayerHidden() || !hasModelLayer()) return;
    if (hasModelContent()) {
        DualClipOff clip(context);
        drawModels(context);
    } else {
        fillBounds(context);
    }
}

// The stage reaches draw through the context, so it has to be set before each call. Queued objects
// are drawn before stages 1 and 0, which therefore paint over them. The context is left at stage
// 0.
void Map::drawPasses(MapRenderContextSeam& context, std::int32_t value) {
    for (std::int32_t stage = 2; stage >= 0; --stage) {
        context.setStage(stage);
        draw(context, value);
        if (stage == 2) context.drawQueuedObjects();
    }
}

bool Map::isAtlasFlag3() { return false; }
void Map::getMapDescriptions(std::vector<std::unique_ptr<MapDescription>>& out) { out.clear(); }

void Map::getTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions, os::LocalizedNames& extra) {
    names.clear();
    descriptions.clear();
    extra.clear();
}

std::uint32_t Map::getMapCodeAt(const os::Point&) { return 0; }
std::uint32_t Map::getMapCodeOf(const MapObject&) { return 0; }
// Adds nothing and does not clear the list, unlike getMapDescriptions, so entries the caller
// already had stay in it.
void Map::getLanguages(std::vector<std::uint16_t>&) {}

// Month 0 and day 0 occur in no calendar date, so a caller can tell that there is none.
void Map::getDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) {
    year = 0;
    month = 0;
    day = 0;
}

std::uint32_t Map::getStamp() { return 0; }
AdditionalIndex* Map::getAdditionalIndex() { return nullptr; }
void Map::getModelRecords(ModelRecordList&, std::int32_t) {}
// Leaves both list pointers as they were passed in, so the caller has to set them to null before
// the call to recognise an empty result.
void Map::searchHouses(const MapObject&, SubObjectFilter&, std::int32_t, FoundObjectIterator*&,
                       FoundObjectIterator*&, StreamHolder*) {}
MapInfoReader* Map::createInfoReader() { return nullptr; }

bool Map::hasObjectType(std::uint32_t) { return false; }
std::uint32_t Map::getHeaderWord268() { return 0; }
bool Map::hasAdditionalIndexData() { return false; }
bool Map::hasSearchIndex() { return false; }
MapObjectList* Map::findObjectsNear(const NearLevels&, std::int32_t, std::int32_t, std::int32_t,
                                    ObjectSelection*) {
    return nullptr;
}
bool SearchObjectProvider::put(std::int32_t, os::BitSet&&, std::uint8_t) { return false; }

FoundObjectIterator* Map::searchObjects(SearchRequest&) { return nullptr; }
std::int64_t Map::searchObjectsWithCallback(const os::Rect&, const SearchRequest&, SearchCallback&) {
    return -1;
}
RouteJob* Map::createRouteJob(const app::RouteOptions*) { return nullptr; }
void Map::readObjectCodes(const ObjectInfo&, std::vector<os::LocalizedNames>&) {}
bool Map::resolveObjectInfo(FoundObject&) { return false; }

void Map::loadObjectDetails(MapObject&) {}
MapObject* Map::getObjectOwner(const MapObject&) { return nullptr; }
// The same value languageId_ starts with, so "no language" reads alike for an object and for a
// map.
std::uint16_t Map::getObjectLanguage(const MapObject&) { return kNoLanguage; }
TypeCursor* Map::createTypeCursor() { return nullptr; }

os::StreamSource* Map::getIndexSection(std::int32_t& offset) {
    offset = 0;
    return nullptr;
}

os::StreamSource* Map::locateNamePrefixIndex(std::int32_t& offset) {
    offset = 0;
    return nullptr;
}

// Both outputs are set even though no source is returned, so the caller never reads an
// uninitialised value.
os::StreamSource* Map::locateKindIndex(std::int32_t& offset, std::int32_t& kind) {
    offset = 0;
    kind = 3;
    return nullptr;
}

bool Map::isRecordFilterValid() { return false; }
void Map::setRecordFilterValid(bool) {}
os::BitSet* Map::getRecordFilter() { return nullptr; }

// Packs the arguments into a request and leaves the work to searchObjects, so a map that overrides
// that one also gets the text search. The request is local and is gone when this returns: an
// iterator that lives on must copy what it needs from it. A radius the search writes back is lost
// for the same reason.
FoundObjectIterator* Map::searchByText(const os::Point& center, const os::Rect& area,
                                       ObjectTypeSet* typeSelection, const os::SearchPattern& pattern,
                                       os::String* hints, std::uint32_t value) {
    SearchRequest request;
    request.types = typeSelection;
    request.matcher.reset(pattern, true);
    request.hints = hints;
    request.value = value;
    request.id = 0;
    request.center = center;
    // Stored as a pointer to the caller's rectangle, not as a copy, unlike the center.
    request.area = &area;
    request.radius = 0.0f;
    return searchObjects(request);
}
MapObjectList* Map::collectAddressParts(const MapObject&, std::int32_t) { return nullptr; }
FoundObjectIterator* Map::findAddressObjects(const MapObject&, const os::SearchPattern&, CharacterIndex*,
                                             std::int32_t) {
    return nullptr;
}

// Starts the real search and only looks at whether an iterator came back. findAddressObjects must
// therefore return null when there is nothing, as an iterator without entries would count as data.
// The iterator is deleted on return, and the hints are scratch space that nobody reads.
bool Map::hasObjectSubData(const MapObject& object, std::int32_t query) {
    os::SearchPattern pattern(os::String(u""), true);
    CharacterIndex hints;
    std::unique_ptr<FoundObjectIterator> found(findAddressObjects(object, pattern, &hints, query));
    return found != nullptr;
}

RoutingProfileSection* Map::createRoutingSection(const app::RouteOptions*) { return nullptr; }
void Map::getGraphDataRef(os::RefPtr<os::RefObject>&) {}
void Map::getSectionContextRef(os::RefPtr<os::RefObject>&) {}
bool Map::writeGraphStamp(os::OutputStream&) { return false; }

os::StreamSource* Map::graphStamp(std::uint64_t& out) {
    out = 0;
    return nullptr;
}
std::uint32_t Map::getRoutingFeatures(const app::RouteOptions*) { return 0; }
std::uint32_t Map::getRoutingGraphFlags() { return 0; }
std::int32_t Map::findElementNear(const os::Point&, std::int32_t, std::int32_t) { return 0; }
JamProvider* Map::createJamProvider() { return nullptr; }
// Reports -1 rather than 0, so a map without a graph differs from one whose graph yields no
// entries.
std::int32_t Map::collectGraphEntries(std::int32_t, std::vector<std::int32_t>&) { return -1; }

bool Map::hasGraphTable() { return false; }
void Map::drawGraphTable(MapRenderContextSeam&, std::int32_t) {}
GraphTableReader* Map::createGraphTableReader() { return nullptr; }
void Map::routingTmcHook(std::int32_t) {}
void Map::getCoverage(MapRenderContextSeam&, os::Rect& bounds, PolygonList&) { bounds = os::Rect(); }
void Map::getDataBounds(os::Rect& bounds, std::vector<os::Point>&) { bounds = os::Rect(); }

bool Map::isModelLayerHidden() { return false; }
bool Map::skipsAtlasLayerPass() { return false; }
bool Map::hasModelLayer() { return false; }
bool Map::hasVectorContent() { return false; }
bool Map::hasModelFlag3() { return false; }
bool Map::hasTable30Section() { return false; }
bool Map::hasAreaList() { return false; }
bool Map::hasModelFlag7() { return false; }
std::uint8_t Map::getRenderMode() { return 0; }
TypeTable* Map::getTypeTable() { return nullptr; }

void Map::setRenderHook(RenderHook*) {}
TypeTableReader* Map::createTypeTable() { return nullptr; }
std::uint32_t Map::getObjectCount() { return 0; }
void Map::setCacheCapacity(std::int32_t) {}
void Map::drawModels(MapRenderContextSeam&) {}

// Paints the map's area in the background colour. With bounds from 0 to 100 on both axes, a view
// from 10 to 50 lies inside and the whole surface is filled; a view from 50 to 150 sticks out, so
// only the rectangle of the bounds is filled and the ground beyond keeps what was drawn there.
void Map::fillBounds(MapRenderContextSeam& context) {
    const os::Rect visible = context.viewport().visibleMapRect();
    const std::uint32_t colour = context.backgroundColour();
    if (bounds_.containsRect(visible)) {
        context.fillSurface(colour);
        return;
    }
    // The corners go round the rectangle in order. Swapping the last two would make the outline
    // cross itself.
    const os::Point corners[4] = {{bounds_.x0, bounds_.y0},
                                  {bounds_.x1, bounds_.y0},
                                  {bounds_.x1, bounds_.y1},
                                  {bounds_.x0, bounds_.y1}};
    context.fillPolygon(corners, 4, colour);
}

// Leaves the pointer untouched, so the caller sets it to null beforehand.
void Map::findObjectsByCode(std::uint32_t, MapObjectList*&) {}

void Map::lookupTmcLocation(TmcLocation& out, std::uint32_t) {
    out.first = 0;
    out.second = 0;
}

TmcLocationTable* Map::getTmcLocationTable() { return nullptr; }
std::int32_t Map::drawAtlasIndex(MapRenderContextSeam&, os::Point&, std::int32_t& level) {
    level = -1;
    return 0;
}
std::int32_t Map::getGraphItem(std::int32_t, std::int32_t) { return 0; }

// Takes the view from the info reader if the map has one, otherwise from its own bounds at level
// 31. In both cases the position is the x0, y0 corner of the bounds and not their middle.
void Map::getInitialView(ViewPoint& out) {
    std::unique_ptr<MapInfoReader> reader(createInfoReader());
    if (reader) {
        MapInfo info;
        // Asks only for the parts named by the flags; of these the bounds and the level are used
        // below.
        reader->fill(0, info, MapInfo::kBounds | MapInfo::kLevels | MapInfo::kPath);
        reader.reset();
        out.x = info.bounds.x0;
        out.y = info.bounds.y0;
        // Keeps the low byte of the level value: 0x0118 becomes 0x18, which is 24.
        out.level = static_cast<std::uint8_t>(info.levelValue & 0xFF);
        return;
    }
    out.x = bounds_.x0;
    out.y = bounds_.y0;
    out.level = 31;
}

os::StreamSource* Map::getStreamSource(std::int32_t) { return nullptr; }

std::unique_ptr<os::InputStream> Map::nameData(std::uint32_t& length, std::uint32_t& header) {
    length = 0;
    header = 0;
    return nullptr;
}

std::uint32_t Map::elementCount() { return 0; }

// Gives 0 without a current map, which is also the default answer of getMapCodeAt, so 0 does not
// tell whether a map is open.
std::uint32_t Map::mapCodeAt(const os::Point& point) {
    return g_currentMap ? g_currentMap->getMapCodeAt(point) : 0;
}

std::uint32_t Map::mapCodeOf(const MapObject& object) {
    return g_currentMap ? g_currentMap->getMapCodeOf(object) : 0;
}

Map* Map::currentMap() { return g_currentMap; }
void Map::setCurrentMap(Map* map) { g_currentMap = map; }

os::StreamSource* Map::createStreamSource(const MapFileLocation& location) {
    if (location.path.isEmpty()) return nullptr;
    // Refused before anything is built: widened to unsigned, a negative offset
    // is a real position in a file of 4 GiB or more, and the map would be read
    // from there.
    if (location.offset < 0)
        throw os::IOException(os::String::format(u"File seek exception, file: %ls", location.path), -1);
    // Built only after the offset has been checked, so the exception above leaves no source
    // behind.
    auto* file = new os::FileStreamSource(location.path);
    if (location.offset == 0) return file;
    // Position 0 of the result is the byte at the offset: with an offset of 4096, reading from 0
    // gives byte 4096 of the file. The cast keeps the value, as negative offsets have been refused
    // above.
    return new os::FileSourceStream(file, static_cast<std::uint64_t>(location.offset), 0, true);
}

// Nothing here deletes the source after the call, so it belongs to the registry from then on, also
// when no map comes of it. Exceptions from either step pass through to the caller.
Map* Map::open(const MapFileLocation& location, std::uint32_t loadFlags, std::uint16_t languageId,
               void* userData) {
    os::StreamSource* source = createStreamSource(location);
    if (!source) return nullptr;
    return MapFormatRegistry::instance().createMap(source, location, loadFlags, languageId, userData);
}

}  // namespace map
