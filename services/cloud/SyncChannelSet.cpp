/*
 * Keeps one channel per kind, each joining a data source to its sending state, and answers
 * questions across all of them. The stored commit ids are loaded before the channels are built, so
 * each source can take its own. A transaction number of 0 or more means a request is out, and -1
 * that none is. Several channels can share a number, so a failed or resent transaction is looked
 * for in every channel.
 */
#include "services/cloud/SyncChannelSet.h"

#include <algorithm>

namespace services {

SyncChannel::SyncChannel(std::unique_ptr<SyncDataSource> source) : source_(std::move(source)) {
    enabled = source_->isEnabled();
}

bool SyncChannel::markChanged(std::int32_t newState) {
    enabled = source_->isEnabled();
    // For a kind that is switched off, state, changed and the prepared data stay as they were.
    if (!enabled) return false;
    if (source_->inFlightTransaction() >= 0) changedInFlight = true;
    // Prepared data is out of date now.
    if (source_->isPrepared()) source_->releasePrepared();
    changed = true;
    state = newState;
    return true;
}

SyncChannelSet::SyncChannelSet(const os::Path& contentRoot, const SourceFactory& makeSource)
    : file_(contentRoot) {
    file_.load(stored_);
    for (std::size_t kind = 0; kind < kChannelCount; ++kind) {
        std::unique_ptr<SyncDataSource> source = makeSource(static_cast<std::int32_t>(kind));
        source->takeCommitId(stored_);
        channels_[kind] = std::make_unique<SyncChannel>(std::move(source));
    }
}

void SyncChannelSet::saveCommitIds() { file_.save(stored_); }

std::int32_t SyncChannelSet::highestState() {
    os::MutexLock hold(lock_);
    std::int32_t highest = SyncChannel::kIdle;
    for (auto& c : channels_) highest = std::max(highest, c->state);
    return highest;
}

bool SyncChannelSet::anyInFlight() {
    os::MutexLock hold(lock_);
    for (auto& c : channels_) {
        if (c->source().inFlightTransaction() >= 0) return true;
    }
    return false;
}

bool SyncChannelSet::anyCanSend() {
    os::MutexLock hold(lock_);
    for (auto& c : channels_) {
        if (c->canSend()) return true;
    }
    return false;
}

void SyncChannelSet::failTransaction(std::int32_t t) {
    os::MutexLock hold(lock_);
    for (auto& c : channels_) {
        if (c->source().inFlightTransaction() != t) continue;
        c->source().setInFlightTransaction(-1);
        // A change made while the request was out still has to be sent, so such a channel counts
        // as in progress and not as failed.
        c->state = c->changedInFlight ? SyncChannel::kInProgress : SyncChannel::kFailed;
        c->changedInFlight = false;
    }
}

void SyncChannelSet::resendTransaction(std::int32_t t, std::int32_t newState) {
    os::MutexLock hold(lock_);
    for (auto& c : channels_) {
        if (c->source().inFlightTransaction() != t) continue;
        c->source().setInFlightTransaction(-1);
        c->changedInFlight = false;
        // This state remains if the kind has been switched off, as markChanged then returns early.
        // The transaction was cleared first, or markChanged would set changedInFlight again.
        c->state = SyncChannel::kFailed;
        c->markChanged(newState);
    }
}

void SyncChannelSet::resetAll() {
    os::MutexLock hold(lock_);
    for (auto& c : channels_) {
        c->source().setInFlightTransaction(-1);
        c->state = SyncChannel::kIdle;
        c->changedInFlight = false;
        c->source().releasePrepared();
    }
}

}  // namespace services
