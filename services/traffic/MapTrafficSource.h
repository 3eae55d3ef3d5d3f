// The jams client's source for one map: routing reads the map's jam levels,
// weights and routing levels through it, and the map's jam section reader
// writes received data through its weights and levels accessors into the
// pending sets of an update.  It keeps the data sets that were current when
// it was made for its whole life, so a commit meanwhile changes nothing it
// answers.
#pragma once

#include <cstdint>
#include <memory>

#include "app/modules/TrafficSource.h"

namespace services::traffic {

class JamDataSet;
class JamDataStore;
class JamLevelsStore;
class JamValueStore;
class JamWeightsStore;
class LevelsDataSet;
class WeightsDataSet;

// The jam layer of one map in a jam data snapshot.
class MapJamLookup : public app::JamLayerLookup {
public:
    MapJamLookup(std::shared_ptr<JamDataSet> jams, std::uint32_t mapNumber)
        : jams_(std::move(jams)), mapNumber_(mapNumber) {}

    std::int32_t jamClass(std::uint32_t element, std::int32_t& a, std::int32_t& b) override;
    void visitLevels(const os::Rect& rectangle, app::JamLevelVisitor& visitor, std::int32_t flags) override;

protected:
    std::shared_ptr<JamDataSet> jams_;
    std::uint32_t mapNumber_;
};

// The map's value store of the weights data: over a snapshot (reading), or
// over the store itself (live: reads and writes go to the pending set).
class MapJamValueAccessor final : public app::JamValueAccessor, public MapJamLookup {
public:
    MapJamValueAccessor(std::shared_ptr<JamDataSet> jams, std::uint32_t mapNumber,
                        std::shared_ptr<WeightsDataSet> snapshot);
    MapJamValueAccessor(std::shared_ptr<JamDataSet> jams, std::uint32_t mapNumber, JamWeightsStore& live);
    ~MapJamValueAccessor() override;

    void clearRecords() override;
    void updateRecords(const std::vector<std::uint32_t>& newIds, const std::vector<std::uint32_t>& removedIds,
                       app::JamRecordSource& source) override;
    std::uint32_t recordCount() override;
    bool getRecord(std::uint32_t index, Record& out) override;
    void clearValues() override;
    std::uint32_t appendValues(const std::vector<std::uint32_t>& values) override;
    void addKey(std::uint32_t key, std::uint32_t startIndex) override;
    std::uint32_t getValues(std::uint32_t key, std::vector<std::uint32_t>& out) override;
    std::uint8_t tagByte() override;
    void setTagByte(std::uint8_t tag) override;

private:
    JamValueStore* store(bool make);

    std::shared_ptr<WeightsDataSet> snapshot_;
    JamWeightsStore* live_ = nullptr;
};

// The map's routing levels: queries from the levels set current when it was
// made, edits into the levels store's pending set.
class MapJamLevelAccessor final : public app::JamExtraAccessor {
public:
    MapJamLevelAccessor(std::shared_ptr<JamDataSet> jams, std::uint32_t mapNumber, JamLevelsStore& levels);
    ~MapJamLevelAccessor() override;

    std::int32_t jamClass(std::uint32_t element, std::int32_t& a, std::int32_t& b) override {
        return lookup_.jamClass(element, a, b);
    }
    void visitLevels(const os::Rect& rectangle, app::JamLevelVisitor& visitor, std::int32_t flags) override {
        lookup_.visitLevels(rectangle, visitor, flags);
    }

    bool byteMapValue(std::uint32_t key, std::uint8_t& out) override;
    void setByteMapValue(std::uint32_t key, std::uint8_t value) override;
    void removeByteMapValue(std::uint32_t key) override;
    void clearMap() override;
    void setCoarseMap(const std::vector<std::uint32_t>& elements, std::uint32_t startValue) override;
    bool shiftByte(std::uint8_t& out) override;
    bool coarseValue(std::uint32_t element, std::uint8_t& out) override;
    void applyRecord(const app::JamChangeRecord& record, const std::vector<std::uint32_t>& elements) override;
    // The own indexes of the live records found there.
    bool pathsAt(std::uint32_t value, std::uint32_t node, std::uint32_t kind,
                 std::vector<std::uint32_t>& out) override;
    bool recordElements(std::uint32_t recordIndex, std::vector<std::uint32_t>& out) override;
    void clearRecords() override;
    void rebuildIndexes() override;
    bool parameterA(std::uint8_t& out) override;
    void setParameterA(std::uint8_t value) override;

private:
    LevelsDataSet& edits();

    MapJamLookup lookup_;
    std::uint32_t mapNumber_;
    std::shared_ptr<LevelsDataSet> current_;
    JamLevelsStore& levels_;
};

class MapTrafficSource final : public app::TrafficSource {
public:
    // client answers what concerns the whole service; it and the stores
    // must outlive the source.
    MapTrafficSource(app::TrafficSource& client, JamDataStore& jams, JamWeightsStore& weights,
                     JamLevelsStore& levels, std::uint32_t mapNumber, std::int32_t purpose);
    ~MapTrafficSource() override;

    std::unique_ptr<app::TrafficSource> createMapSource(std::int32_t, std::int32_t) override {
        return nullptr;
    }
    app::JamValueAccessor* weightsAccessor() override { return &weights_; }
    app::JamLevelAccessor* levelsAccessor() override { return &levels_; }
    app::JamValueAccessor* jamAccessor() override { return &jamValues_; }
    app::JamExtraAccessor* extraAccessor() override { return &levels_; }
    std::int32_t jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) override;
    void stop() override { client_.stop(); }
    void start() override { client_.start(); }
    void holdData(std::int32_t flag) override { client_.holdData(flag); }
    void waitData() override { client_.waitData(); }
    bool hasData(std::int32_t mask) override;
    std::int32_t statusLevel() override { return client_.statusLevel(); }
    std::int32_t dataVersion() override { return client_.dataVersion(); }
    void statusText(os::String& out) override { client_.statusText(out); }
    void infoText(os::String& out) override { client_.infoText(out); }
    void updateNow() override { client_.updateNow(); }
    bool applyPendingData() override { return client_.applyPendingData(); }
    std::int32_t trafficScore() override { return client_.trafficScore(); }
    std::int32_t kinds() override { return client_.kinds(); }
    void drawJams(const os::Rect& rectangle, app::JamLevelVisitor& target, std::int32_t flags) override;
    bool bounds(os::Rect& out) override { return client_.bounds(out); }
    bool speedClass(std::int32_t a, std::int32_t b, std::int32_t& out) override;

    std::uint32_t mapNumber() const { return mapNumber_; }
    std::int32_t purpose() const { return purpose_; }

private:
    app::TrafficSource& client_;
    std::uint32_t mapNumber_;
    std::shared_ptr<JamDataSet> jams_;
    MapJamValueAccessor jamValues_;
    MapJamValueAccessor weights_;
    MapJamLevelAccessor levels_;
    std::uint8_t purpose_;
};

}  // namespace services::traffic
