// What a routing map answers for loading, for the routing capability test
// the route calculation makes before it uses a map, for the sections of a
// request, and the small queries over its graph.
//
// Graph fields these read, as the graph's header stores them: the two
// capability bytes are the header's bytes 47 and 51, the conditional rules
// its condition block, the second-mode byte the first of the two stored
// bytes of the version-27 block, the profile masks the sorted class masks,
// and the graph stamp (where the map's routing tile data lies) the optional
// table position.
#include <memory>
#include <new>

#include "app/route/RouteOptions.h"
#include "base/streams/DataWriter.h"
#include "base/streams/StreamSource.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/indexes/ObjectKindIndex.h"

namespace map {

namespace {

std::uint32_t directoryWord(const std::uint8_t* bytes, std::size_t offset) {
    return bytes[offset] | std::uint32_t{bytes[offset + 1]} << 8 | std::uint32_t{bytes[offset + 2]} << 16 |
           std::uint32_t{bytes[offset + 3]} << 24;
}

// The directory word that locates the additional index, forward from the
// directory.
constexpr std::size_t kAdditionalIndexWord = 12;

// Whether the sorted masks hold mask: the two ends first, then halving.
bool holdsMask(const std::vector<std::uint32_t>& masks, std::uint32_t mask) {
    if (masks.empty()) return false;
    std::size_t low = 0;
    std::size_t high = masks.size() - 1;
    if (masks[low] == mask || masks[high] == mask) return true;
    if (mask < masks[low] || mask > masks[high]) return false;
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (masks[middle] == mask) return true;
        if (masks[middle] < mask)
            low = middle;
        else
            high = middle;
    }
    return false;
}

std::uint64_t graphStampOf(const RoadGraphData& data) { return data.header().optionalTable; }

}  // namespace

bool RoutingVectorMap::load(std::uint32_t loadFlags) {
    if (loadedSections_ != kOpenedSections || (loadFlags & kGraphTables) == 0) return true;
    SharedSectionRegistry::instance().loadDetails(graph_->data(), *streamSource());
    loadedSections_ |= kGraphTables;
    return true;
}

std::uint32_t RoutingVectorMap::routingFeatureMask(const app::RouteOptions* parameters) {
    if (!graph_ || !roadSection_) return 0;
    roadSection_->apply(parameters);
    const RoadGraphData& data = graph_->data();
    const RoadGraphHeader& h = data.header();

    std::uint32_t mask = 0;
    if ((roadSection_->profileState().requestMask() & roadSection_->capabilityMask()) == 0) mask |= 1u << 0;
    if (h.storedByte47 != 0) mask |= 1u << 2;
    if (h.storedByte51 != 0) mask |= 1u << 3;
    if (h.version >= 27) mask |= 1u << 4;
    if (h.hasConditions) mask |= 1u << 5;

    const std::vector<std::uint32_t>& profiles = data.classMasks();
    if (h.version >= 29) {
        app::RouteOptions second;
        second.avoidHighways = true;
        if (holdsMask(profiles, second.featureMask())) mask |= 1u << 6;
    }
    if (h.storedBytes76[0] != 0) {
        app::RouteOptions routeType2;
        routeType2.optimization = 2;
        if (holdsMask(profiles, routeType2.featureMask())) mask |= 1u << 7;
    }
    return mask;
}

std::uint32_t RoutingVectorMap::routingCapabilityMask() {
    return roadSection_ ? roadSection_->capabilityMask() : 0;
}

RoutingProfileSection* RoutingVectorMap::createRoutingSection(const app::RouteOptions* parameters) {
    if (!graph_ || !sectionContext_ || !streamSource()) return nullptr;
    try {
        if (!routingStreams_) routingStreams_.reset(new GraphStreamSet(*streamSource()));
        auto section =
            std::make_unique<RoutingProfileSection>(graph_->data(), *routingStreams_, *sectionContext_);
        section->apply(parameters);
        return section.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<RoadGraphSection> RoutingVectorMap::createQuerySection(const app::RouteOptions* parameters) {
    if (!graph_ || !sectionContext_ || !streamSource()) return nullptr;
    try {
        if (!routingStreams_) routingStreams_.reset(new GraphStreamSet(*streamSource()));
        auto section = std::make_unique<RoadGraphSection>(graph_->data(), *routingStreams_, *sectionContext_);
        section->apply(parameters);
        return section;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool RoutingVectorMap::writeGraphStamp(os::OutputStream& stream) {
    if (!roadSection_) return false;
    const std::uint64_t stamp = graphStampOf(graph_->data());
    if (stamp == 0) return false;
    os::DataWriter(stream).writeU32(static_cast<std::uint32_t>(stamp));
    return true;
}

os::StreamSource* RoutingVectorMap::graphStamp(std::uint64_t& out) {
    if (!roadSection_ || !streams_) return nullptr;
    const std::uint64_t stamp = graphStampOf(graph_->data());
    if (stamp == 0) return nullptr;
    out = stamp;
    return streams_->provider().clone();
}

ObjectKindCursor* RoutingVectorMap::objectTypes() {
    std::uint32_t base = 0;
    const std::uint8_t* directory = getAdditionalSections(&base);
    if (directory == nullptr || base == 0 || !streamSource()) return nullptr;
    // A zero offset would read the directory itself as the index.
    const std::uint32_t offset = directoryWord(directory, kAdditionalIndexWord);
    if (offset == 0) return nullptr;
    kindIndex().close();
    kindIndex().open(streamSource(), std::uint64_t{base} + offset, true);
    setKeepKindIndexOpen(1);
    return kindIndex().createCursor();
}

std::int32_t RoutingVectorMap::emptyQuery(std::uint32_t& out) {
    out = 0;
    return 0;
}

bool RoutingVectorMap::getText(std::int32_t textId, os::String& out, std::uint16_t language) {
    return roadSection_ && roadSection_->text(textId, language, out);
}

const RoutingVectorMap::Directory* RoutingVectorMap::additionalIndexDirectory(std::uint64_t* position) const {
    if (position != nullptr) *position = directoryPosition_;
    return directoryPosition_ != 0 ? &directory_ : nullptr;
}

JamsPacketReader* RoutingVectorMap::createJamsReader(const os::String& name) {
    if (!graph_ || !roadSection_ || !sectionContext_) return nullptr;
    const RoadGraphHeader& h = graph_->data().header();
    os::StreamSource& provider = roadSection_->streams().provider();
    try {
        if (h.version <= 26) {
            // Positions within a map lie below 4 GiB, so the high word is 0
            // and the table is read to the end of the map.
            const std::uint64_t at = h.furtherTable;
            return new MapJamsReader(provider, static_cast<std::uint32_t>(at),
                                     static_cast<std::uint32_t>(at >> 32), name);
        }
        std::uint32_t requestMask = 0;
        roadSection_->defaultValue(&requestMask);
        return new OverlayJamsReader(*graph_, *sectionContext_, provider, requestMask);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace map
