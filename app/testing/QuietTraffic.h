// Traffic doubles that answer every question as a source without data and
// services without sources would: tests derive from them and override only
// what they look at.
#pragma once

#include <memory>

#include "app/modules/TrafficSource.h"
#include "app/route/JamSource.h"

namespace app::testing {

// Holding, waiting or updating brings no data: hasData and applyPendingData still answer false
// afterwards, whatever was called before.
class QuietTrafficSource : public TrafficSource {
public:
    std::unique_ptr<TrafficSource> createMapSource(std::int32_t, std::int32_t) override { return nullptr; }
    // Neither output is written; only the returned kNoInformation tells the caller that there is
    // no level, so the two variables keep what they held.
    std::int32_t jamLevel(std::uint32_t, std::int32_t&, std::int32_t&) override { return kNoInformation; }
    void stop() override {}
    void start() override {}
    void holdData(std::int32_t) override {}
    void waitData() override {}
    bool hasData(std::int32_t) override { return false; }
    std::int32_t statusLevel() override { return kNotLoaded; }
    std::int32_t dataVersion() override { return 0; }
    void statusText(os::String&) override {}
    void infoText(os::String&) override {}
    void updateNow() override {}
    bool applyPendingData() override { return false; }
    std::int32_t kinds() override { return 0; }
    void drawJams(const os::Rect&, JamLevelVisitor&, std::int32_t) override {}
    // The rectangle is left untouched, so it means nothing after false.
    bool bounds(os::Rect&) override { return false; }
};

// Each factory returns null, so code under test has to cope with getting no client, source or
// store.
class QuietTrafficServices : public TrafficServices {
public:
    std::unique_ptr<TrafficSource> createJamsClient(const os::Path&) override { return nullptr; }
    std::unique_ptr<TrafficSource> createTmcSource(Module&) override { return nullptr; }
    std::shared_ptr<JamStore> openJamStore(const os::String&, std::int32_t, std::int32_t) override {
        return nullptr;
    }
    std::unique_ptr<JamSource> createJamSource(TrafficSource&) override { return nullptr; }
    bool gpsOn() override { return false; }
    bool lastKnownPosition(os::Point&) override { return false; }
    // Unlike lastKnownPosition, this has no way to say "none": the caller gets a
    // default-constructed point and cannot tell it from a real position.
    os::Point mapAnchorPosition() override { return os::Point{}; }
};

}  // namespace app::testing
