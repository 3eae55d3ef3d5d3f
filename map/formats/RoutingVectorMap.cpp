/*
 * Opens vector maps that carry a road graph and answers the map interface from what it built.
 * Opening reads words at fixed places of the extended header, turns the tables they locate into
 * absolute positions, hands these to the base class and then stacks texts, context, streams,
 * sections and index over the shared graph. The layers depend on the ones built before them, so
 * the destructor takes them down in reverse. Route requests go to a hook shared by all routing
 * maps, the outline is decoded ring by ring from the map stream, and a group of queries gives
 * fixed empty answers.
 */
#include "map/formats/RoutingVectorMap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "app/route/RouteResult.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "graphics/raster/core/Clippers.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/formats/MapOutlineReader.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/decoding/MapStrings.h"

namespace map {

namespace {

// Atomic, so the hook can be installed on one thread while maps read it on another. The pointer is
// not owned: whoever installs a hook keeps it alive while maps may call it.
std::atomic<RoutingMapRouteHook*> g_routeHook{nullptr};

// Exists so that the protected constructor has an argument to name for the virtual base. That
// initialiser is skipped when a derived class constructs the base, so the function is then not
// called.
MapFileLocation& unusedLocation() {
    static MapFileLocation location;
    return location;
}

constexpr std::uint8_t kKeepKindIndexOpen = 0;
constexpr std::size_t kHeaderAndExtension = VectorMapBase::kExtendedHeaderBytes;
// Offsets from the start of the file into the block that open reads in one piece. An item must end
// within kHeaderAndExtension, since wordAt and the copies do not check; the outline record ends at
// 320 + 176 = 496.
constexpr std::size_t kSectionTableAt = 240;
constexpr std::size_t kDirectoryAt = 252;
constexpr std::size_t kTableEncodingAt = 281;
constexpr std::size_t kOutlineAt = 320;
// Eight entries of two words, position and length: 8 * 8 = 64 bytes.
constexpr std::size_t kSectionTableBytes = 64;
constexpr std::size_t kDirectoryBytes = sizeof(RoutingVectorMap::Directory);

// Puts a little-endian word together byte by byte, so neither alignment nor the machine's byte
// order matters: the bytes 34 12 00 00 give 0x1234. The caller makes sure that four bytes are
// there.
std::uint32_t wordAt(const std::uint8_t* bytes, std::size_t offset) {
    return bytes[offset] | std::uint32_t{bytes[offset + 1]} << 8 | std::uint32_t{bytes[offset + 2]} << 16 |
           std::uint32_t{bytes[offset + 3]} << 24;
}

// Reads count bytes at offset of the map stream; a range outside the file
// is damage of the map, not a stream failure.
void readAt(os::InputStream& stream, std::uint64_t offset, std::uint8_t* out, std::uint32_t count,
            const char16_t* what) {
    const std::uint64_t size = stream.size();
    // The offset is compared first, so the subtraction cannot wrap. In a file of 100 bytes, 20
    // bytes at offset 90 are refused because only 10 remain.
    if (offset > size || size - offset < count) throwDamaged(what);
    stream.seek(static_cast<std::int64_t>(offset), os::kSeekBegin);
    if (stream.read(out, count) != count) throwDamaged(what);
}

}  // namespace

TmcLocationTable* RoutingVectorMap::getTmcLocationTable() {
    return tmcIndex_ != nullptr ? &tmcIndex_->table() : nullptr;
}

void RoutingVectorMap::lookupTmcLocation(TmcLocation& out, std::uint32_t locationCode) {
    // Cleared before any return, so a map without codes and an unknown code both give (0, 0).
    out.first = 0;
    out.second = 0;
    if (tmcIndex_ == nullptr) return;
    std::int32_t point[2];
    // Only the low 24 bits name the location: 0x02001234 looks up 0x001234.
    if (!tmcIndex_->table().findPoint(locationCode & 0xFFFFFF, point)) return;
    out.first = point[0];
    out.second = point[1];
}

void RoutingVectorMap::setRouteHook(RoutingMapRouteHook* hook) { g_routeHook.store(hook); }

RoutingMapRouteHook* RoutingVectorMap::routeHook() { return g_routeHook.load(); }

RoutingVectorMap::RoutingVectorMap(MapFileLocation& location) : VectorMapBase(location, kKeepKindIndexOpen) {}

// The initialiser of the virtual base runs only in the most derived class.
RoutingVectorMap::RoutingVectorMap() : VectorMapBase(unusedLocation(), kKeepKindIndexOpen) {}

RoutingVectorMap::~RoutingVectorMap() {
    // The sections read the shared graph and the texts of the context to
    // the end, so those go last.
    spatialIndex_.reset();
    directedView_.reset();
    roadSection_.reset();
    streams_.reset();
    // Gives up this map's share of the context and then of the graph; both are counted, and others
    // may have taken a reference.
    sectionContext_ = nullptr;
    graph_ = nullptr;
}

bool RoutingVectorMap::open(std::uint32_t loadFlags) {
    os::StreamSource* source = streamSource();
    os::InputStream* map = stream();
    if (!source || !map) return false;

    // Read in one piece, so a file shorter than the extended header is refused before any field is
    // used.
    std::array<std::uint8_t, kHeaderAndExtension> work{};
    readAt(*map, 0, work.data(), static_cast<std::uint32_t>(work.size()),
           u"map header extension past the end of the file");
    MapFileHeader header;
    // The read above moved the stream, and the header is parsed from the first byte.
    map->seek(0, os::kSeekBegin);
    header.read(*map);

    // Stored positions are distances back from the table itself.
    const std::uint32_t tableAt = wordAt(work.data(), kSectionTableAt);
    sectionTablePresent_ = tableAt != 0;
    sectionTable_ = {};
    if (tableAt != 0) {
        std::array<std::uint8_t, kSectionTableBytes> raw{};
        readAt(*map, tableAt, raw.data(), static_cast<std::uint32_t>(raw.size()),
               u"section table outside the file");
        for (std::size_t i = 0; i < sectionTable_.size(); ++i) {
            const std::uint32_t back = wordAt(raw.data(), 8 * i);
            // A section in front of the file start is damage, not a wrap.
            if (back > tableAt) throwDamaged(u"section before the start of the file");
            // With the table at 1000, a stored distance of 300 puts the section at 700. A distance
            // of 0 stays position 0, which marks an absent section. The length is taken as stored.
            sectionTable_[i] = {back == 0 ? 0 : tableAt - back, wordAt(raw.data(), 8 * i + 4)};
        }
    }

    directoryPosition_ = wordAt(work.data(), kDirectoryAt);
    // The sense is inverted: the flag is true when bit 0 of the option word is clear.
    optionFlag_ = (header.optionWord() & 1) == 0;
    std::memcpy(outline_.data(), work.data() + kOutlineAt, outline_.size());

    // The graph data runs from the data offset to the directory; a directory
    // in front of the data leaves it running to the end of the file.
    const std::uint64_t dataOffset = header.dataOffset();
    // With data at 4096 and the directory at 10000 the length is 5904. A missing directory has
    // position 0 and so also ends in length 0, which asks for the rest of the file.
    const std::uint32_t graphLength =
        directoryPosition_ > dataOffset ? static_cast<std::uint32_t>(directoryPosition_ - dataOffset) : 0;
    if (dataOffset >= map->size()) throwDamaged(u"road graph outside the file");
    std::unique_ptr<os::InputStream> graphStream(source->openStream(dataOffset, graphLength));
    if (!graphStream) return false;

    // Cleared first, so a map without a directory hands zeros to the base class.
    directory_ = {};
    if (directoryPosition_ != 0)
        readAt(*map, directoryPosition_, directory_.data(), static_cast<std::uint32_t>(directory_.size()),
               u"additional-index directory outside the file");

    AdoptedContent content;
    content.tableEncoding = work[kTableEncodingAt];
    // The names cross here: directoryPosition takes the place of the section table, while the
    // place of the additional-index directory goes into additionalBase further down.
    content.directoryPosition = tableAt;
    for (std::size_t i = 0; i < sectionTable_.size(); ++i) {
        for (int b = 0; b < 4; ++b) {
            // Written back as little-endian bytes, but with the absolute positions worked out
            // above in place of the stored distances.
            content.addressDirectory[8 * i + b] =
                static_cast<std::uint8_t>(sectionTable_[i].position >> (8 * b));
            content.addressDirectory[8 * i + 4 + b] =
                static_cast<std::uint8_t>(sectionTable_[i].length >> (8 * b));
        }
    }
    content.additionalBase = static_cast<std::uint32_t>(directoryPosition_);
    std::memcpy(content.additionalSections.data(), directory_.data(), kDirectoryBytes);
    content.bounds = header.bounds();
    content.flag24 = header.flag24();
    content.graphFlag = header.graphFlag();
    // Must come before build, which takes the header and the text reader from the base class.
    if (!adoptContent(header, content)) return false;
    // Without codes the pointer stays null, the case that the two location queries test for. This
    // stands outside the try below, so an exception from opening the block reaches the caller.
    tmcIndex_ =
        header.locationCodes() != 0 ? RoutingTmcIndex::openBlock(*source, header.locationCodes()) : nullptr;

    // From here on a damaged graph or a failing stream makes the map one
    // that does not open, not an error of the caller.
    try {
        // Only os::Exception is turned into false; std::bad_alloc, for one, still passes to the
        // caller.
        return build(loadFlags, *graphStream);
    } catch (const os::Exception&) {
        return false;
    }
}

bool RoutingVectorMap::build(std::uint32_t loadFlags, os::InputStream& graphStream) {
    os::StreamSource& source = *streamSource();
    const MapFileHeader& h = header();

    // The registry looks the graph up by the map's identity, so maps of the same release can share
    // one. It is put into its counted wrapper before the checks that may throw.
    RoadGraphData* data =
        SharedSectionRegistry::instance().acquire(MapIdentity::fromMap(h), graphStream, source,
                                                  h.dataOffset(), h.graphFlag(), false);
    graph_ = os::RefPtr<RoadGraphDataRef>::adopt(new RoadGraphDataRef(*data));

    const RoadGraphHeader& g = data->header();
    // The end is compared with the start before the subtraction, which would otherwise wrap. Start
    // and length must both fit 32 bits because the casts below would cut them: a start of
    // 0x100000000 would become 0.
    if (g.textArea > 0xFFFFFFFFu || g.textAreaEnd < g.textArea || g.textAreaEnd - g.textArea > 0xFFFFFFFFu)
        throwDamaged(u"text area of the road graph outside the file");
    strings().open(source, static_cast<std::uint32_t>(g.textArea),
                   static_cast<std::uint32_t>(g.textAreaEnd - g.textArea), g.language,
                   data->table(RoadGraphData::First), nullptr);
    // The current language, US English, then the map's own.
    if (!selectStringLanguage()) return false;

    sectionContext_ =
        os::RefPtr<MapSectionContext>::adopt(new MapSectionContext(&strings(), loadFlags, graph_.get()));
    // The order from here is one of dependence: the section takes the graph, the streams and the
    // context, and the view and the index take the section.
    streams_.reset(new GraphStreamSet(source));
    roadSection_ = std::make_unique<RoadGraphSection>(*data, *streams_, *sectionContext_);
    directedView_ = std::make_unique<DirectedEdgeView>(*roadSection_);
    // May be null when no index reader is installed. The map opens all the same, and users of the
    // index have to test for it.
    spatialIndex_ = RoadSpatialIndex::create(*data, *roadSection_);
    // Replaces the byte copied from the file, so whoever reads the outline record from now on
    // finds the coordinate bits of the graph.
    outline_[kOutlineCoordinateBits] = static_cast<std::uint8_t>(g.coordinateBits);
    // Set before load is called, since load adds the further tables to what counts as loaded.
    loadedSections_ = kOpenedSections;

    // A missing directory makes the open fail only at this point, with the sections already built;
    // they stay with the map until it is destroyed.
    if (directoryPosition_ == 0) return false;
    // Directory word 12 would locate the additional index, whose entries
    // the map word counts; no layout of that index is stored, so the count
    // stays 0.
    return load(loadFlags);
}

void RoutingVectorMap::getGraphDataRef(os::RefPtr<os::RefObject>& out) {
    // An out that already holds this graph is left alone. The second test keeps two null pointers
    // from counting as a match.
    if (out.get() == graph_.get() && out) return;
    out.copy(graph_.get());
}

void RoutingVectorMap::getSectionContextRef(os::RefPtr<os::RefObject>& out) {
    if (out.get() == sectionContext_.get() && out) return;
    out.copy(sectionContext_.get());
}

// Counts stored edges. Directed ids are two per edge, so they run up to twice this number.
std::uint32_t RoutingVectorMap::elementCount() { return graph_ ? graph_->data().header().edgeCount : 0; }

std::int32_t RoutingVectorMap::getGraphLevel() {
    return graph_ ? static_cast<std::int32_t>(graph_->data().header().coordinateBits) : 31;
}

bool RoutingVectorMap::readString(std::int32_t ref, os::String& out, std::uint16_t languageId) {
    // No reference or no language counts as success, with out left as it was. This comes before
    // the graph test, so it holds without a graph too.
    if (ref == -1 || languageId == kNoLanguage) return true;
    if (!graph_) return false;
    return strings().readText(ref, languageId, out);
}

bool RoutingVectorMap::localizedNames(std::int32_t ref, os::LocalizedNames& out) {
    if (!graph_) return false;
    const MapStringsLanguage* current = strings().currentLanguage();
    // Falls back to the map's main language when none has been selected.
    const std::uint16_t opened = current != nullptr ? current->languageId : strings().mainLanguage();
    os::String text;
    if (!readString(ref, text, opened)) return false;
    // An empty text in the first language ends the search with success; the further languages are
    // then not tried.
    if (text.isEmpty()) return true;
    const std::vector<std::uint16_t>& further = strings().furtherLanguages();
    // Reserves for at most 8 further languages, whatever the list claims: with 12 of them there is
    // room for 9 new entries, and the list grows if more have a text.
    out.reserve(out.size() + 1 + static_cast<std::uint32_t>(std::min<std::size_t>(further.size(), 8)));
    // The first name for a language wins, also against entries the caller already had in out,
    // which is added to and not cleared. The name is moved from, so it must not be used after the
    // call.
    const auto set = [&out](std::uint16_t language, os::String& name) {
        for (const os::LocalizedName& entry : out)
            if (entry.language == language) return;
        out.add(language, std::move(name));
    };
    set(opened, text);
    for (const std::uint16_t language : further) {
        if (language == kNoLanguage) continue;
        os::String name;
        // A further language that cannot be read is passed over; only the first one decides
        // between true and false.
        if (readString(ref, name, language) && !name.isEmpty()) set(language, name);
    }
    return true;
}

std::unique_ptr<app::RouteObject> RoutingVectorMap::readRoutePart(os::InputStream& stream) {
    // Loaded once into a local, so the pointer tested is the one called even if the hook is
    // removed in between.
    RoutingMapRouteHook* hook = routeHook();
    return hook ? hook->readRoutePart(*this, stream) : nullptr;
}

app::RouteResult& RoutingVectorMap::buildRoute(app::RouteResult& result, const app::RouteOptions* options) {
    RoutingMapRouteHook* hook = routeHook();
    // Without a hook the caller gets its own result back unchanged.
    return hook ? hook->buildRoute(*this, result, options) : result;
}

bool RoutingVectorMap::drawCoverage(MapRenderContextSeam&, std::uint32_t) { return false; }

bool RoutingVectorMap::decodeObjects(std::uint32_t, ObjectInfo&, const os::Point&, std::int32_t,
                                     std::uint32_t) {
    return false;
}

os::StreamSource* RoutingVectorMap::locateNamePrefixIndex(std::int32_t& offset) {
    // The offset is set even though no index exists, so the caller does not read an unset value.
    offset = 0;
    return nullptr;
}

os::StreamSource* RoutingVectorMap::locateKindIndex(std::int32_t& offset, std::int32_t&) {
    offset = 0;
    return nullptr;
}

// Here and in the road queries that follow, 0 means nothing found and the output arguments are not
// written, so a caller must go by the return value.
std::int32_t RoutingVectorMap::matchRoads(const os::Point*, std::uint32_t, RoadMatch*) { return 0; }

std::int32_t RoutingVectorMap::snapToRoad(const os::Point&, std::int32_t, RoadMatch&) { return 0; }

std::int32_t RoutingVectorMap::findNearestRoad(const os::Point&, std::int32_t, RoadMatch&) { return 0; }

std::int32_t RoutingVectorMap::findRoadsNear(const os::Point&, std::int32_t, std::vector<RoadMatch*>&,
                                             std::int32_t) {
    return 0;
}

std::int32_t RoutingVectorMap::getElementIdBits() { return 0; }

std::int32_t RoutingVectorMap::countGraphElements(std::int32_t, std::int32_t) { return 0; }

std::int32_t RoutingVectorMap::describeEdge(std::int32_t, std::int32_t, EdgeInfo&, std::int32_t) { return 0; }

bool RoutingVectorMap::hasOutline() const { return MapOutlineLayout::fromRecord(outline_).present(); }

GraphTableReader* RoutingVectorMap::outlineIterator() {
    if (!hasGraphTable() || MapOutlineLayout::fromRecord(outline_).ringCount == 0 || !stream())
        return nullptr;
    // The reader is given the address of the map's own outline record and its stream, so it must
    // not outlive the map. Only a lack of memory becomes null; a damaged outline still throws.
    try {
        return new MapOutlineReader(&outline_, *stream());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// Decodes the outline one ring at a time into a buffer that holds the
// longest ring, with each ring's bounds.
class OutlineRings {
public:
    OutlineRings(const RoutingVectorMap::OutlineRecord& record, os::InputStream& stream)
        : reader_(&record, stream) {}

    // False after the last ring.
    bool next() {
        // The reader stands on the first ring from the start, so the first call must not advance
        // it. With three rings, next returns true three times and false on the fourth call.
        // Callers test for a ring count of 0 before they make this object.
        if (started_ && !reader_.nextRing()) return false;
        started_ = true;
        const std::uint32_t n = reader_.pointCount();
        // The reader has checked that the file holds the ring, so the buffer
        // grows only as far as the map's data reaches.
        if (points_.size() < n) points_.resize(n);
        bounds_ = os::Rect();
        for (std::uint32_t i = 0; i < n; ++i) {
            reader_.nextPoint(points_[i]);
            bounds_.extendByPoint(points_[i]);
        }
        // The buffer never shrinks, so its size is no guide to the ring: after rings of 100 and 40
        // points it still holds 100, of which the first 40 are valid.
        count_ = n;
        return true;
    }
    const os::Point* points() const { return points_.data(); }
    std::uint32_t count() const { return count_; }
    // Belongs to the current ring, like the points, and changes with the next call of next.
    const os::Rect& bounds() const { return bounds_; }

private:
    MapOutlineReader reader_;
    std::vector<os::Point> points_;
    std::uint32_t count_ = 0;
    os::Rect bounds_;
    bool started_ = false;
};

}  // namespace

void RoutingVectorMap::fillOutline(MapRenderContextSeam& context, std::int32_t value) {
    if (!hasOutline() || MapOutlineLayout::fromRecord(outline_).ringCount == 0 || !stream()) return;
    // Shared by every fill: the clip keeps its room between frames.
    static os::Vector<os::Point> clipped;
    OutlineRings rings(outline_, *stream());
    const auto colour = static_cast<std::uint32_t>(value);
    while (rings.next()) {
        if (rings.count() == 0 || !context.isRectVisible(rings.bounds())) continue;
        const os::Rect clip = context.clipRect();
        const os::Rect& box = rings.bounds();
        // Compares sizes, not positions. Under a clip of 1000 by 800 a ring of 600 by 500 is
        // passed on whole, even when it reaches over the border, while one of 1200 by 500 is cut.
        if (clip.width() >= box.width() && clip.height() >= box.height()) {
            context.fillPolygon(rings.points(), rings.count(), colour);
            continue;
        }
        // Added in 64 bits, because two large coordinates of the same sign can exceed 32 bits:
        // 2000000000 and 2100000000 have the middle 2050000000, but their sum does not fit.
        const auto middle = static_cast<std::int32_t>((std::int64_t{box.x0} + box.x1) / 2);
        const std::int32_t n =
            graphics::clipPolygonToRect(rings.points(), static_cast<std::int32_t>(rings.count()),
                                        context.viewport().wrapRectLongitude(clip, middle), clipped);
        // The count returned by the clip is what holds, and a ring with nothing left inside is not
        // drawn.
        if (n > 0) context.fillPolygon(clipped.begin(), static_cast<std::uint32_t>(n), colour);
    }
}

void RoutingVectorMap::clipOutline(os::Rect& area, PolygonList& out) {
    // Copied first, because area is both the request and the answer. It is emptied right after, so
    // the early return also leaves the empty rectangle.
    const os::Rect wanted = area;
    area = os::Rect();
    if (!hasOutline() || MapOutlineLayout::fromRecord(outline_).ringCount == 0 || !stream()) return;
    os::Vector<os::Point> clipped;
    OutlineRings rings(outline_, *stream());
    while (rings.next()) {
        if (rings.count() == 0 || !rings.bounds().overlaps(wanted)) continue;
        // Cuts to the area as given; unlike fillOutline it does not move the rectangle across the
        // 180-degree meridian.
        const std::int32_t n =
            graphics::clipPolygonToRect(rings.points(), static_cast<std::int32_t>(rings.count()), wanted,
                                        clipped);
        if (n <= 0) continue;
        // The points are copied out, since the next ring reuses the clip buffer.
        out.emplace_back(clipped.begin(), clipped.begin() + n);
        // Grows by the cut points and not by the ring's own bounds, so area never covers parts
        // that were clipped away.
        area.extendPoints(out.back().data(), static_cast<std::uint32_t>(n));
    }
}

// As the most derived class this one constructs the virtual base, so the location must be passed
// here; the initialiser in the protected RoutingVectorMap constructor has no effect.
RoutingVectorMapTmc::RoutingVectorMapTmc(MapFileLocation& location)
    : VectorMapBase(location, kKeepKindIndexOpen), RoutingVectorMap(), TmcLocationTables() {}

}  // namespace map
