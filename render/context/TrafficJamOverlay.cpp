/*
 * Turns the jam levels of traffic sources into the classes that side lines are drawn in. The
 * overlay asks the combined source for a map source on the first question about a map, wraps it in
 * a provider and keeps the result until prepareFrame. A provider copies the layer's levels once,
 * when it is made; classOf reads that copy first, while the road query methods go straight to the
 * source through sourceClass. Both ways pass through drawnClass, so a class handed out is a
 * drawable one or kNoData.
 */
#include "render/context/TrafficJamOverlay.h"

#include <utility>

#include "app/modules/TrafficSource.h"

namespace render {

namespace {

// The classes a side line has a style for; anything else is no traffic.
std::int32_t drawnClass(std::int32_t jamClass) {
    return jamClass >= 0 && jamClass < map::TrafficProvider::kNoData ? jamClass
                                                                     : map::TrafficProvider::kNoData;
}

class ClassCollector final : public app::JamLevelVisitor {
public:
    explicit ClassCollector(std::unordered_map<std::uint32_t, std::int32_t>& classes) : classes_(classes) {}
    void visitLevel(std::uint32_t element, std::uint8_t, std::int32_t levelClass) override {
        classes_[element] = drawnClass(levelClass);
    }

private:
    std::unordered_map<std::uint32_t, std::int32_t>& classes_;
};

}  // namespace

// --- TrafficLevelProvider ----------------------------------------------------------------

TrafficLevelProvider::TrafficLevelProvider(std::unique_ptr<app::TrafficSource> source, const os::Rect& area)
    : source_(std::move(source)) {
    ClassCollector collector(classes_);
    // The lookup may be null; classes_ then stays empty and classOf asks the source each time.
    if (app::JamLayerLookup* lookup = source_->extraAccessor()) lookup->visitLevels(area, collector, 1);
}

// Defined here because the header only forward-declares TrafficSource, and destroying source_
// needs the full type.
TrafficLevelProvider::~TrafficLevelProvider() = default;

std::int32_t TrafficLevelProvider::sourceClass(std::uint32_t element, std::int32_t& a, std::int32_t& b) {
    // Preset because a source may return without writing them; the ratio is then 1.
    a = 1;
    b = 1;
    return drawnClass(source_->jamLevel(element, a, b));
}

std::int32_t TrafficLevelProvider::classOf(std::uint32_t directionId) {
    // A listed kNoData counts as an answer too: the source is not asked after it.
    if (const auto found = classes_.find(directionId); found != classes_.end()) return found->second;
    std::int32_t a = 1;
    std::int32_t b = 1;
    return sourceClass(directionId, a, b);
}

std::int32_t TrafficLevelProvider::jamLevel(std::uint32_t element) {
    std::int32_t a = 1;
    std::int32_t b = 1;
    return sourceClass(element, a, b);
}

std::int32_t TrafficLevelProvider::jamRecord(std::uint32_t element, std::array<std::uint32_t, 4>& out) {
    std::int32_t a = 1;
    std::int32_t b = 1;
    const std::int32_t jamClass = sourceClass(element, a, b);
    out = {static_cast<std::uint32_t>(jamClass), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
           0};
    return jamClass;
}

std::int32_t TrafficLevelProvider::dataVersion() { return source_->dataVersion(); }

bool TrafficLevelProvider::hasCapability(std::uint32_t capability) {
    return capability == kWeighsEdges && source_->hasData(app::TrafficKind::kAll);
}

bool TrafficLevelProvider::hasData(const map::EdgeCostEvaluator&) {
    return source_->hasData(app::TrafficKind::kAll);
}

std::int32_t TrafficLevelProvider::valueState(std::uint32_t value, std::int32_t& s, std::int32_t& r) {
    std::int32_t a = 1;
    std::int32_t b = 1;
    const std::int32_t jamClass = sourceClass(value, a, b);
    // Times scale by a / b: the free speed is a's share, the jammed b's.
    r = jamClass == kNoData ? 0 : a;
    // With a = 128 and b = 64, r is 128 and s is 64: half the free speed.
    s = jamClass == kNoData ? 0 : b;
    return jamClass;
}

void TrafficLevelProvider::costRecord(std::uint32_t, map::TrafficCostRecord& out) { out = {}; }

// --- TrafficJamOverlay -------------------------------------------------------------------

TrafficJamOverlay::~TrafficJamOverlay() = default;

// Destroys the providers, so pointers handed out by sideLines must not be used after this call.
void TrafficJamOverlay::prepareFrame(map::Map&) { maps_.clear(); }

map::TrafficProvider* TrafficJamOverlay::sideLines(std::int32_t mapNumber, const os::Rect& area) {
    if (const auto found = maps_.find(mapNumber); found != maps_.end()) return found->second.get();
    std::unique_ptr<TrafficLevelProvider> provider;
    if (std::unique_ptr<app::TrafficSource> source =
            combined_.createMapSource(mapNumber, app::TrafficSource::kForDrawing))
        provider = std::make_unique<TrafficLevelProvider>(std::move(source), area);
    TrafficLevelProvider* result = provider.get();
    // A null provider is stored as well, so a map without traffic asks the combined source only
    // once a frame. The raw pointer is read before this line because the move empties provider.
    maps_.emplace(mapNumber, std::move(provider));
    return result;
}

}  // namespace render
