// The engine's three channels (waypoints, find history, settings, in kind
// order), each with its data source and the flags that decide what is sent
// and what an answer may change, and the commit numbers stored for them.
//
// The set's lock guards the commit numbers and every channel field; it is
// held over whole loops of source operations, so a source's own lock is
// only ever taken inside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/threads/Mutex.h"
#include "proto/cloud/Cloud.pb.h"
#include "services/cloud/CommitIdFile.h"
#include "services/cloud/SyncDataSource.h"

namespace services {

class SyncChannel {
public:
    // 0 nothing done since the start or the turn-off; 1 synchronised;
    // 2 failed; 3 in progress (data waiting to go, or a request out).
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kSynchronized = 1;
    static constexpr std::int32_t kFailed = 2;
    static constexpr std::int32_t kInProgress = 3;

    explicit SyncChannel(std::unique_ptr<SyncDataSource> source);

    SyncDataSource& source() { return *source_; }

    // The switch read and kept; when it is on, the kind is marked to go
    // (and, with a request out, its answer marked stale) with the state.
    bool markChanged(std::int32_t state);
    // Changed, switched on, and no request out.
    bool canSend() const { return changed && enabled && source_->inFlightTransaction() < 0; }
    bool isReady() { return canSend() && source_->isPrepared(); }

    std::int32_t state = kIdle;
    // The local data changed and must be sent.
    bool changed = false;
    // The data changed again while its request was out: the answer must not
    // replace it.
    bool changedInFlight = false;
    // A server commit was applied and must be confirmed.
    bool toAcknowledge = false;
    // The switch as last read.
    bool enabled = false;

private:
    std::unique_ptr<SyncDataSource> source_;
};

class SyncChannelSet {
public:
    static constexpr std::size_t kChannelCount = 3;
    // Makes the source of one kind.
    using SourceFactory = std::function<std::unique_ptr<SyncDataSource>(std::int32_t kind)>;

    // Loads the commit numbers first; each source made then starts from its
    // kind's number, and each channel from its switch.
    SyncChannelSet(const os::Path& contentRoot, const SourceFactory& makeSource);

    os::Mutex& lock() { return lock_; }
    SyncChannel& channel(std::int32_t kind) { return *channels_[static_cast<std::size_t>(kind)]; }
    std::array<std::unique_ptr<SyncChannel>, kChannelCount>& channels() { return channels_; }
    proto::cloud::CommitId& storedCommitIds() { return stored_; }
    const CommitIdFile& commitIdFile() const { return file_; }
    // The stored commit numbers into the file.
    void saveCommitIds();

    std::int32_t highestState();
    bool anyInFlight();
    bool anyCanSend();
    // Every channel of transaction t: no request out, state 3 when the data
    // changed meanwhile (it stays marked and goes again), else 2.
    void failTransaction(std::int32_t t);
    // Every channel of transaction t marked to go again with the state.
    void resendTransaction(std::int32_t t, std::int32_t state);
    // Back to idle for a turn-off; what was marked stays marked.
    void resetAll();

private:
    os::Mutex lock_;
    CommitIdFile file_;
    proto::cloud::CommitId stored_;
    std::array<std::unique_ptr<SyncChannel>, kChannelCount> channels_;
};

}  // namespace services
