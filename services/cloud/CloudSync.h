// The cloud synchronisation: keeps the waypoints, the search history and the
// settings of every profile in step with the user's cloud account, as the
// client of service 7 of the net message transport.
//
// Each kind that changed locally goes out in a PostClientState; the server
// answers with its state of the kinds in a PushSyncState, which takes the
// place of the local data (the client merges nothing), and the commits
// applied are confirmed with PostSyncSucceeded.  One rule keeps local work:
// when a kind changed while its request was out, the answer is not applied
// to it and the newer data goes again.
//
// poll runs on the transport's thread; everything else on the application
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/threads/Mutex.h"
#include "services/cloud/CloudSyncControl.h"
#include "services/cloud/CloudSyncStatus.h"
#include "services/cloud/SyncChannelSet.h"
#include "services/cloud/TransactionIdPool.h"
#include "services/transport/NetServiceClient.h"

namespace settings {
class Settings;
}  // namespace settings

namespace services {

class CloudSync final : public CloudSyncControl, public NetServiceClient {
public:
    static constexpr std::int32_t kServiceId = 7;
    // Message ids of service 7.
    static constexpr std::int32_t kPostClientState = 0;
    static constexpr std::int32_t kPushSyncState = 1;
    static constexpr std::int32_t kDataChanged = 2;
    static constexpr std::int32_t kCloudError = 3;
    static constexpr std::int32_t kPostSyncSucceeded = 4;

    // Makes the data source of one kind; the engine is the one the source
    // tells of local changes.
    using SourceFactory =
        std::function<std::unique_ptr<SyncDataSource>(std::int32_t kind, CloudSyncControl& engine)>;

    // Loads the commit numbers from "cloud0.cid" in contentRoot, makes the
    // three sources and listens to CloudServiceEnabled.  Not attached: turnOn
    // attaches to the transport.
    CloudSync(NetService& transport, settings::Settings& settings, const os::Path& contentRoot,
              const SourceFactory& makeSource);
    // Detaches before anything the transport's thread may reach goes.
    ~CloudSync() override;

    bool requestSync(std::int32_t kind) override;
    void syncNow() override;
    std::int32_t statusText(os::String& text) override;
    bool refreshEnabled() override;
    std::int32_t turnOn() override;
    bool turnOff() override;

    void poll(MessageBatch& batch) override;
    void onConnectionStatus(std::int32_t code, const os::String& text) override;

    CloudSyncStatus& status() { return status_; }
    TransactionIdPool& transactions() { return transactions_; }
    SyncChannelSet& channels() { return channels_; }
    bool isResyncPending();

protected:
    void handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) override;
    void handleTransactionFailure(std::int32_t transactionId, std::int32_t reason) override;

private:
    class EnabledListener final : public os::SettingListener {
    public:
        explicit EnabledListener(CloudSync& owner) : owner_(owner) {}
        void settingsChanged(const os::List<os::Setting*>& settings) override;

    private:
        CloudSync& owner_;
    };

    void sendClientState(MessageBatch& batch);
    // The reply's transaction id, when it answers a request in use.
    std::int32_t checkReplyTransaction(const MessageDescriptor& descriptor);
    void onPushSyncState(os::InputStream& body, const MessageDescriptor& descriptor);
    void onDataChangedNotice();
    void onError(os::InputStream& body, const MessageDescriptor& descriptor);
    // After an answer failed to be handled: the id is let go and its kinds
    // failed, unless it was already let go.
    void abandonReply(const MessageDescriptor& descriptor);
    void storeHighestState();
    // Marks the channels of the kind (all above kSettings) as changed;
    // whether any was.
    bool markChannels(std::int32_t kind);
    void setResyncPending(bool pending);

    NetService& transport_;
    settings::Settings& settings_;
    CloudSyncStatus status_;
    TransactionIdPool transactions_;
    SyncChannelSet channels_;
    EnabledListener enabledListener_;
    os::Mutex resyncLock_;
    bool resyncPending_ = false;
};

}  // namespace services
