// The search history and the favourites as a kind of synchronised data
// (kind 1).  The history lives in its file, read and written under its own
// lock, so the export runs on the transport's thread when the request is
// filled and needs no preparing.
#pragma once

#include <cstdint>

#include "services/cloud/SyncDataSource.h"

namespace settings {
class Settings;
}  // namespace settings

namespace services {

class FindHistorySyncSource final : public SyncDataSource {
public:
    explicit FindHistorySyncSource(settings::Settings& settings);

    void prepare() override {}
    bool isPrepared() override { return true; }
    void releasePrepared() override {}
    // net::ProtoDataException when the history file cannot be read.
    void fillSyncData(proto::cloud::SyncData& data) override;
    // Each list the server sent replaces the local one.
    bool applyServerData(const proto::cloud::SyncData& data, std::int32_t transactionId) override;
    bool isEnabled() override;

private:
    settings::Settings& settings_;
};

}  // namespace services
