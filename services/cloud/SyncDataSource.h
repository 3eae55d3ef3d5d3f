// One kind of synchronised data as the cloud engine sees it: the engine
// knows nothing of the contents, only how to have them produced, sent,
// replaced by the server's and tied to the server's commit numbers.
#pragma once

#include <cstdint>

namespace proto::cloud {
class CommitId;
class SyncData;
}  // namespace proto::cloud

namespace services {

class SyncDataSource {
public:
    // kind: CloudSyncControl::kWaypoints, kFindHistory or kSettings; it
    // picks the source's field of the commit ids.
    explicit SyncDataSource(std::int32_t kind) : kind_(kind) {}
    virtual ~SyncDataSource() = default;
    SyncDataSource(const SyncDataSource&) = delete;
    SyncDataSource& operator=(const SyncDataSource&) = delete;

    // Starts producing the data to send; it may be ready later.
    virtual void prepare() = 0;
    virtual bool isPrepared() = 0;
    virtual void releasePrepared() = 0;
    // Puts the kind's data into its field.
    virtual void fillSyncData(proto::cloud::SyncData& data) = 0;
    // Hands the server's data to the kind's owner; data without the kind's
    // field is a success that changes nothing.  False on failure.
    virtual bool applyServerData(const proto::cloud::SyncData& data, std::int32_t transactionId) = 0;
    // The kind's switch.
    virtual bool isEnabled() = 0;
    // The kind's field set to the source's commit id.
    virtual void writeCommitId(proto::cloud::CommitId& ids);
    // Keeps the kind's field when it is present and differs from the
    // source's commit id; true then.
    virtual bool takeCommitId(const proto::cloud::CommitId& ids);

    std::int32_t kind() const { return kind_; }
    // The kind's last commit id taken from the server.
    std::uint32_t commitId() const { return commitId_; }
    // The transaction of the request outstanding for the kind, -1 for none.
    std::int32_t inFlightTransaction() const { return inFlight_; }
    void setInFlightTransaction(std::int32_t id) { inFlight_ = id; }

private:
    const std::int32_t kind_;
    std::uint32_t commitId_ = 0;
    std::int32_t inFlight_ = -1;
};

}  // namespace services
