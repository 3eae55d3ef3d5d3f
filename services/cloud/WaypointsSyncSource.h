// The waypoints as a kind of synchronised data (kind 0): the whole list of
// the waypoint store goes out, and the server's list replaces it.  The list
// is read on the application thread, where the store lives, so preparing
// posts the export there and the data is ready at a later poll.
#pragma once

#include <cstdint>
#include <memory>

#include "base/settingsfile/Setting.h"
#include "base/threads/Mutex.h"
#include "services/cloud/SyncDataSource.h"

namespace os {
class MainThreadQueue;
}  // namespace os

namespace proto::cloud {
class Waypoints;
}  // namespace proto::cloud

namespace settings {
class Settings;
}  // namespace settings

namespace tracks {
class WaypointStore;
}  // namespace tracks

namespace services {

class WaypointsSyncSource final : public SyncDataSource, private os::SettingListener {
public:
    // 0 nothing prepared, 1 the export is on its way, 2 ready.
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kPreparing = 1;
    static constexpr std::int32_t kReady = 2;

    WaypointsSyncSource(settings::Settings& settings, tracks::WaypointStore& store);
    ~WaypointsSyncSource() override;

    void prepare() override;
    bool isPrepared() override;
    void releasePrepared() override;
    void fillSyncData(proto::cloud::SyncData& data) override;
    bool applyServerData(const proto::cloud::SyncData& data, std::int32_t transactionId) override;
    bool isEnabled() override;

    std::int32_t preparationState();

private:
    class ExportTask;
    void runExport();
    // CloudSyncWaypoints switched off: what was prepared is dropped.
    void settingsChanged(const os::List<os::Setting*>& settings) override;

    settings::Settings& settings_;
    tracks::WaypointStore& store_;
    os::Mutex lock_;
    std::unique_ptr<proto::cloud::Waypoints> prepared_;
    std::int32_t state_ = kIdle;
    // Last, so that exports still queued go before anything they use.
    std::unique_ptr<os::MainThreadQueue> applicationThread_;
};

}  // namespace services
