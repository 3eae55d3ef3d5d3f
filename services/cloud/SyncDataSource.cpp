/*
 * Maps a source's kind to its own field of the commit id message, once for writing and once for
 * reading. Both switches must pair kinds and fields alike, or a number saved for one kind would
 * come back as another's.
 */
#include "services/cloud/SyncDataSource.h"

#include "proto/cloud/Cloud.pb.h"
#include "services/cloud/CloudSyncControl.h"

namespace services {

void SyncDataSource::writeCommitId(proto::cloud::CommitId& ids) {
    switch (kind_) {
    case CloudSyncControl::kWaypoints:
        ids.set_waypoints(commitId_);
        break;
    case CloudSyncControl::kFindHistory:
        ids.set_find_history(commitId_);
        break;
    default:
        ids.set_settings(commitId_);
        break;
    }
}

bool SyncDataSource::takeCommitId(const proto::cloud::CommitId& ids) {
    bool present = false;
    std::uint32_t id = 0;
    switch (kind_) {
    case CloudSyncControl::kWaypoints:
        present = ids.has_waypoints();
        id = ids.waypoints();
        break;
    case CloudSyncControl::kFindHistory:
        present = ids.has_find_history();
        id = ids.find_history();
        break;
    default:
        present = ids.has_settings();
        id = ids.settings();
        break;
    }
    // Presence is tested because an absent field reads as 0: a source at 7 keeps 7.
    if (!present || id == commitId_) return false;
    commitId_ = id;
    return true;
}

}  // namespace services
