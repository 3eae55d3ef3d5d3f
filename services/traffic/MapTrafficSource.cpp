/*
 * Adapts the jam, weights and levels stores to the per-map interfaces that routing and the jam
 * section reader use. MapTrafficSource takes the current jam set once and shares that pointer with
 * its accessors, so their jam answers agree with each other. Calls then go one of two ways: reads
 * mostly go to a data set held since construction, while edits ask the store for its pending set
 * through beginUpdate. Records crossing the border are converted here, as raw bytes for jam
 * records and field by field for path records.
 */
#include "services/traffic/MapTrafficSource.h"

#include <cstring>

#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamStore.h"
#include "services/traffic/JamValueFile.h"
#include "services/traffic/LevelsDataSet.h"
#include "services/traffic/WeightsDataSet.h"

namespace services::traffic {

namespace {

// The records of new ids come from the caller's source, in its record form.
class RecordSourceBridge final : public JamRecordSource {
public:
    // Keeps only a reference, so the bridge must not outlive the caller's source; updateRecords
    // makes one on the stack for a single call.
    explicit RecordSourceBridge(app::JamRecordSource& source) : source_(source) {}
    void fillRecord(std::uint32_t id, JamRecord& record) override {
        app::JamValueAccessor::Record bytes{};
        // The record's present bytes go in first, so whatever the source leaves unwritten comes
        // back unchanged by the copy below. Both copies take their length from the accessor's
        // Record, so JamRecord must hold at least that many bytes.
        std::memcpy(bytes.data(), record.bytes, bytes.size());
        source_.fillRecord(id, bytes);
        std::memcpy(record.bytes, bytes.data(), bytes.size());
    }

private:
    app::JamRecordSource& source_;
};

// Reserved bytes stay zero from PathRecord's initialisers, and the direction flags become exactly
// 0 or 1. flagsWord is passed on packed: 71, for example, is prepend flag 1, group 3 and own index
// 2 (1 + 3 * 2 + 2 * 32).
PathRecord pathRecordOf(const app::JamChangeRecord& c) {
    PathRecord r;
    r.operation = c.operation;
    r.flags = c.flags;
    r.kind = c.kind;
    r.present[0] = c.direction0 ? 1 : 0;
    r.present[1] = c.direction1 ? 1 : 0;
    r.flagsWord = c.flagsWord;
    r.node[0] = c.fromNode;
    r.node[1] = c.toNode;
    r.value[0] = c.value0;
    r.value[1] = c.value1;
    r.idStart = c.idStart;
    r.idCount = c.idCount;
    r.next[0] = c.next0;
    r.next[1] = c.next1;
    r.valueKey = c.valueKey;
    r.firstLink = c.firstLink;
    return r;
}

}  // namespace

// ---- MapJamLookup ----

std::int32_t MapJamLookup::jamClass(std::uint32_t element, std::int32_t& a, std::int32_t& b) {
    return jams_->speedFactor(mapNumber_, element, a, b);
}

// The rectangle only decides whether the layer is visited at all: once its bounds overlap, each
// level that forEachLevel yields reaches the visitor, with no test of the single element against
// the rectangle.
void MapJamLookup::visitLevels(const os::Rect& rectangle, app::JamLevelVisitor& visitor, std::int32_t flags) {
    // Bit 0 asks for the levels: flags 2 visits nothing, flags 3 goes on.
    if ((flags & 1) == 0) return;
    JamLayer* layer = jams_->layerByKey(mapNumber_);
    if (layer == nullptr || layer->isEmpty() || !layer->header().bounds.overlaps(rectangle)) return;
    layer->forEachLevel([&visitor](std::uint32_t element, std::uint8_t level, std::int32_t levelClass) {
        visitor.visitLevel(element, level, levelClass);
    });
}

// ---- MapJamValueAccessor ----

MapJamValueAccessor::MapJamValueAccessor(std::shared_ptr<JamDataSet> jams, std::uint32_t mapNumber,
                                         std::shared_ptr<WeightsDataSet> snapshot)
    : MapJamLookup(std::move(jams), mapNumber), snapshot_(std::move(snapshot)) {}

// snapshot_ stays null here, and live_ being set is what makes store() choose the pending set. The
// weights store is held by plain pointer and must outlive the accessor.
MapJamValueAccessor::MapJamValueAccessor(std::shared_ptr<JamDataSet> jams, std::uint32_t mapNumber,
                                         JamWeightsStore& live)
    : MapJamLookup(std::move(jams), mapNumber), live_(&live) {}

MapJamValueAccessor::~MapJamValueAccessor() = default;

// Picks the value store for a call; make is true for writes. A live accessor ignores it and goes
// to the pending set even for reads, so it sees its own uncommitted writes, and a mere read also
// calls beginUpdate. A snapshot accessor yields null for writes, which keeps the shared snapshot
// unchanged: the writing methods then silently do nothing. Callers must check for null.
JamValueStore* MapJamValueAccessor::store(bool make) {
    if (live_ != nullptr) return live_->beginUpdate()->storeFor(mapNumber_);
    if (make || !snapshot_) return nullptr;
    return snapshot_->store(mapNumber_);
}

void MapJamValueAccessor::clearRecords() {
    if (JamValueStore* s = store(true)) s->clearRecords();
}

void MapJamValueAccessor::updateRecords(const std::vector<std::uint32_t>& newIds,
                                        const std::vector<std::uint32_t>& removedIds,
                                        app::JamRecordSource& source) {
    if (JamValueStore* s = store(true)) {
        RecordSourceBridge bridge(source);
        s->updateRecords(newIds, removedIds, bridge);
    }
}

std::uint32_t MapJamValueAccessor::recordCount() {
    JamValueStore* s = store(false);
    return s != nullptr ? s->recordCount() : 0;
}

// On failure out is left as it was.
bool MapJamValueAccessor::getRecord(std::uint32_t index, Record& out) {
    JamValueStore* s = store(false);
    JamRecord record;
    if (s == nullptr || !s->getRecord(index, record)) return false;
    std::memcpy(out.data(), record.bytes, out.size());
    return true;
}

void MapJamValueAccessor::clearValues() {
    if (JamValueStore* s = store(true)) s->clearValues();
}

// Without a store nothing is appended and the result is 0.
std::uint32_t MapJamValueAccessor::appendValues(const std::vector<std::uint32_t>& values) {
    JamValueStore* s = store(true);
    return s != nullptr ? s->appendValues(values) : 0;
}

void MapJamValueAccessor::addKey(std::uint32_t key, std::uint32_t startIndex) {
    if (JamValueStore* s = store(true)) s->addKey(key, startIndex);
}

std::uint32_t MapJamValueAccessor::getValues(std::uint32_t key, std::vector<std::uint32_t>& out) {
    JamValueStore* s = store(false);
    return s != nullptr ? s->getValues(key, out) : 0;
}

std::uint8_t MapJamValueAccessor::tagByte() {
    JamValueStore* s = store(false);
    return s != nullptr ? s->tag() : JamValueStore::kNoTag;
}

void MapJamValueAccessor::setTagByte(std::uint8_t tag) {
    if (JamValueStore* s = store(true)) s->setTag(tag);
}

// ---- MapJamLevelAccessor ----

MapJamLevelAccessor::MapJamLevelAccessor(std::shared_ptr<JamDataSet> jams, std::uint32_t mapNumber,
                                         JamLevelsStore& levels)
    : lookup_(std::move(jams), mapNumber),
      mapNumber_(mapNumber),
      current_(levels.current()),
      levels_(levels) {}

MapJamLevelAccessor::~MapJamLevelAccessor() = default;

// Asks the store anew for each edit instead of keeping the set, so use the reference at once and
// don't hold it across calls.
LevelsDataSet& MapJamLevelAccessor::edits() { return *levels_.beginUpdate(); }

// Answers from current_, so a value just written by setByteMapValue does not show here; the live
// weights accessor, by contrast, reads the pending set.
bool MapJamLevelAccessor::byteMapValue(std::uint32_t key, std::uint8_t& out) {
    return current_->byteValue(mapNumber_, key, out);
}

void MapJamLevelAccessor::setByteMapValue(std::uint32_t key, std::uint8_t value) {
    edits().setByteValue(mapNumber_, key, value);
}

void MapJamLevelAccessor::removeByteMapValue(std::uint32_t key) { edits().removeByteValue(mapNumber_, key); }

void MapJamLevelAccessor::clearMap() { edits().clearMap(mapNumber_); }

// Only the low 8 bits of startValue are kept: 300 arrives as 44.
void MapJamLevelAccessor::setCoarseMap(const std::vector<std::uint32_t>& elements, std::uint32_t startValue) {
    edits().setCoarseMap(mapNumber_, elements, static_cast<std::uint8_t>(startValue));
}

bool MapJamLevelAccessor::shiftByte(std::uint8_t& out) { return current_->shift(mapNumber_, out); }

bool MapJamLevelAccessor::coarseValue(std::uint32_t element, std::uint8_t& out) {
    return current_->coarseValue(mapNumber_, element, out);
}

void MapJamLevelAccessor::applyRecord(const app::JamChangeRecord& record,
                                      const std::vector<std::uint32_t>& elements) {
    edits().applyRecord(mapNumber_, pathRecordOf(record), elements);
}

// Reduces the matching records to their own indexes, replacing what out held; when the query
// fails, out is untouched. The indexes belong to current_, so pass them to recordElements of this
// same accessor, which reads the same set.
bool MapJamLevelAccessor::pathsAt(std::uint32_t value, std::uint32_t node, std::uint32_t kind,
                                  std::vector<std::uint32_t>& out) {
    std::vector<PathRecord> found;
    if (!current_->pathsAt(mapNumber_, value, node, kind, found)) return false;
    out.clear();
    for (const PathRecord& r : found) out.push_back(r.ownIndex());
    return true;
}

bool MapJamLevelAccessor::recordElements(std::uint32_t recordIndex, std::vector<std::uint32_t>& out) {
    return current_->elementIds(mapNumber_, recordIndex, out);
}

void MapJamLevelAccessor::clearRecords() { edits().clearRecords(mapNumber_); }

// Unlike the other edits this passes no map number, so the request goes to the pending set as a
// whole.
void MapJamLevelAccessor::rebuildIndexes() { edits().rebuildIndexes(); }

bool MapJamLevelAccessor::parameterA(std::uint8_t& out) { return current_->parameter(mapNumber_, out); }

void MapJamLevelAccessor::setParameterA(std::uint8_t value) { edits().setParameter(mapNumber_, value); }

// ---- MapTrafficSource ----

MapTrafficSource::MapTrafficSource(app::TrafficSource& client, JamDataStore& jams, JamWeightsStore& weights,
                                   JamLevelsStore& levels, std::uint32_t mapNumber, std::int32_t purpose)
    : client_(client),
      mapNumber_(mapNumber),
      jams_(jams.current()),
      jamValues_(jams_, mapNumber, weights.current()),
      weights_(jams_, mapNumber, weights),
      levels_(jams_, mapNumber, levels),
      purpose_(static_cast<std::uint8_t>(purpose)) {}

MapTrafficSource::~MapTrafficSource() = default;

std::int32_t MapTrafficSource::jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) {
    return jams_->speedFactor(mapNumber_, element, a, b);
}

// Mixes two sources: kinds() is asked of the client at each call, while the jams come from the set
// held since construction. A mask sharing no bit with kinds(), such as 0, gives false without
// looking at the layer.
bool MapTrafficSource::hasData(std::int32_t mask) {
    if ((mask & client_.kinds()) == 0) return false;
    return jams_->layerHasJams(mapNumber_);
}

// Flags pass through unchanged, so nothing is drawn unless bit 0 is set.
void MapTrafficSource::drawJams(const os::Rect& rectangle, app::JamLevelVisitor& target, std::int32_t flags) {
    levels_.visitLevels(rectangle, target, flags);
}

bool MapTrafficSource::speedClass(std::int32_t a, std::int32_t b, std::int32_t& out) {
    return jams_->classifySpeed(mapNumber_, a, b, out);
}

}  // namespace services::traffic
