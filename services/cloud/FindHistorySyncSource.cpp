/*
 * Joins the search history to the sync messages: export and import go straight to the history, no
 * copy is held here, and one setting turns this kind on or off.
 */
#include "services/cloud/FindHistorySyncSource.h"

#include "proto/cloud/Cloud.pb.h"
#include "search/history/SearchHistory.h"
#include "services/cloud/CloudSyncControl.h"
#include "settings/Settings.h"

namespace services {

FindHistorySyncSource::FindHistorySyncSource(settings::Settings& settings)
    : SyncDataSource(CloudSyncControl::kFindHistory), settings_(settings) {}

void FindHistorySyncSource::fillSyncData(proto::cloud::SyncData& data) {
    search::SearchHistory::exportForCloud(*data.mutable_find_history());
}

bool FindHistorySyncSource::applyServerData(const proto::cloud::SyncData& data, std::int32_t) {
    // A message without a history leaves the local one alone and still counts as applied.
    if (data.has_find_history()) search::SearchHistory::importFromCloud(data.find_history());
    return true;
}

bool FindHistorySyncSource::isEnabled() { return settings_.CloudSyncFindHistory.get(); }

}  // namespace services
