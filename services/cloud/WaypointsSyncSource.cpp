/*
 * Takes the waypoint list through three states: prepare posts an export, runExport stores the
 * finished list, and fillSyncData or releasePrepared returns to idle. The lock guards the state
 * and the prepared list together, while the store is used outside it.
 */
#include "services/cloud/WaypointsSyncSource.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/threads/MainThreadQueue.h"
#include "proto/cloud/Cloud.pb.h"
#include "services/cloud/CloudSyncControl.h"
#include "settings/Settings.h"
#include "tracks/waypoints/WaypointStore.h"

namespace services {

class WaypointsSyncSource::ExportTask final : public os::Functor {
public:
    explicit ExportTask(WaypointsSyncSource& source) : source_(source) {}
    void invoke(std::int32_t, std::intptr_t) override { source_.runExport(); }

private:
    WaypointsSyncSource& source_;
};

WaypointsSyncSource::WaypointsSyncSource(settings::Settings& settings, tracks::WaypointStore& store)
    : SyncDataSource(CloudSyncControl::kWaypoints),
      settings_(settings),
      store_(store),
      applicationThread_(std::make_unique<os::MainThreadQueue>()) {
    settings_.registry().addListener(this, settings_.CloudSyncWaypoints);
}

WaypointsSyncSource::~WaypointsSyncSource() {
    // Listening ends first, so that no settings change reaches a source being torn down; then the
    // queue goes, since its tasks hold a reference to this object.
    settings_.removeListenerFromAll(this);
    applicationThread_.reset();
}

void WaypointsSyncSource::prepare() {
    os::MutexLock hold(lock_);
    // Repeated calls are harmless: nothing is posted while an export is on its way or a list is
    // waiting.
    if (state_ != kIdle) return;
    state_ = kPreparing;
    applicationThread_->post(new ExportTask(*this));
}

void WaypointsSyncSource::runExport() {
    if (!store_.isLoaded()) {
        // A later poll prepares again.
        os::MutexLock hold(lock_);
        state_ = kIdle;
        return;
    }
    auto exported = std::make_unique<proto::cloud::Waypoints>();
    // Built without the lock, so a poll of isPrepared does not wait for the whole export; only the
    // handover below is guarded.
    store_.exportToCloud(*exported);
    os::MutexLock hold(lock_);
    prepared_ = std::move(exported);
    state_ = kReady;
}

bool WaypointsSyncSource::isPrepared() {
    os::MutexLock hold(lock_);
    return state_ == kReady;
}

void WaypointsSyncSource::releasePrepared() {
    os::MutexLock hold(lock_);
    prepared_.reset();
    state_ = kIdle;
}

std::int32_t WaypointsSyncSource::preparationState() {
    os::MutexLock hold(lock_);
    return state_;
}

void WaypointsSyncSource::fillSyncData(proto::cloud::SyncData& data) {
    os::MutexLock hold(lock_);
    // Without a prepared list the field stays absent: an empty one would
    // empty the account.
    if (prepared_) *data.mutable_waypoints() = *prepared_;
    // A list is sent once; the next send needs a new prepare.
    prepared_.reset();
    state_ = kIdle;
}

bool WaypointsSyncSource::applyServerData(const proto::cloud::SyncData& data, std::int32_t) {
    // A field that is present but holds no waypoints still replaces the store's list.
    if (data.has_waypoints()) store_.replaceFromCloud(data.waypoints().waypoints());
    return true;
}

bool WaypointsSyncSource::isEnabled() { return settings_.CloudSyncWaypoints.get(); }

void WaypointsSyncSource::settingsChanged(const os::List<os::Setting*>&) {
    // Switching on does nothing here; the export waits for the next prepare.
    if (!settings_.CloudSyncWaypoints.get()) releasePrepared();
}

}  // namespace services
