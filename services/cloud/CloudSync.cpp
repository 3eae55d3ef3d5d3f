/*
 * Runs each data kind's channel through a cycle of marked, in flight and settled. A request or a
 * switch change marks channels, poll packs the ready ones into one message under a single
 * transaction id, and the reply finds its channels again by that id and settles or re-marks them.
 * Commits taken from a reply are only flagged there; the next poll confirms them. Both threads
 * share the channels, so their fields are touched under channels_.lock(), and the overall status
 * is recomputed from them after each step. Nothing is sent as client state until turnOn has run.
 */
#include "services/cloud/CloudSync.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/threads/Event.h"
#include "proto/cloud/Cloud.pb.h"
#include "services/transport/MessageBatch.h"
#include "services/transport/NetService.h"
#include "settings/Settings.h"

namespace services {

void CloudSync::EnabledListener::settingsChanged(const os::List<os::Setting*>&) {
    // The current value is read instead of the passed list. Repeated notices do no harm, since
    // turnOn and turnOff return early when the engine is already in that state.
    if (owner_.settings_.CloudServiceEnabled.get())
        owner_.turnOn();
    else
        owner_.turnOff();
}

// The factory gets this object while channels_ is still being built, so a source may keep the
// reference but must not call the engine from its constructor.
CloudSync::CloudSync(NetService& transport, settings::Settings& settings, const os::Path& contentRoot,
                     const SourceFactory& makeSource)
    : NetServiceClient(kServiceId),
      transport_(transport),
      settings_(settings),
      channels_(contentRoot, [this, &makeSource](std::int32_t kind) { return makeSource(kind, *this); }),
      enabledListener_(*this) {
    settings_.registry().addListener(&enabledListener_, settings_.CloudServiceEnabled);
}

CloudSync::~CloudSync() {
    // The listener goes first, because a settings change arriving after detach could call turnOn
    // and attach the engine again.
    settings_.removeListenerFromAll(&enabledListener_);
    detach();
}

bool CloudSync::isResyncPending() {
    os::MutexLock hold(resyncLock_);
    return resyncPending_;
}

void CloudSync::setResyncPending(bool pending) {
    os::MutexLock hold(resyncLock_);
    resyncPending_ = pending;
}

// Called here only once the block holding channels_.lock() has closed; keep it that way when
// adding a caller.
void CloudSync::storeHighestState() { status_.setSyncState(channels_.highestState()); }

// --- Public operations ----------------------------------------------------------------------

bool CloudSync::requestSync(std::int32_t kind) {
    if (status_.code() == kStatusOff) return false;
    return markChannels(kind);
}

// Has no check for the off status, which lets turnOn mark channels while requestSync would still
// refuse. Kind 1 marks channel 1 alone, 7 marks all of them, and a negative kind matches none and
// gives false.
bool CloudSync::markChannels(std::int32_t kind) {
    bool marked = false;
    {
        os::MutexLock hold(channels_.lock());
        for (std::size_t k = 0; k < SyncChannelSet::kChannelCount; ++k) {
            // markChanged stands left of the || so that it runs for every matching channel; with
            // marked first, the loop would stop marking after the first success.
            if (kind > kSettings || kind == static_cast<std::int32_t>(k))
                marked = channels_.channels()[k]->markChanged(SyncChannel::kInProgress) || marked;
        }
    }
    storeHighestState();
    return marked;
}

void CloudSync::syncNow() {
    endRetryWait();
    requestSync(kAllKinds);
}

std::int32_t CloudSync::statusText(os::String& text) {
    // Code and text come from one call so that they belong together; two calls could straddle a
    // status change.
    const std::int32_t code = status_.codeAndText(text);
    if (code == kStatusSynchronized) {
        bool anyOn = false;
        {
            os::MutexLock hold(channels_.lock());
            for (auto& c : channels_.channels()) anyOn = c->source().isEnabled() || anyOn;
        }
        // Nothing is synchronised: shown as off, though with its text.
        return anyOn ? code : kStatusOff;
    }
    if (code == kStatusInProgress) {
        os::String authentication;
        // An authentication error shows up only while work is in progress. It replaces the text
        // and the returned code, but the stored status stays as it was.
        if (transport_.authenticationErrorText(authentication)) {
            text = authentication;
            return kStatusError;
        }
    }
    return code;
}

bool CloudSync::refreshEnabled() {
    if (status_.code() == kStatusOff) return false;
    bool marked = false;
    {
        os::MutexLock hold(channels_.lock());
        for (auto& c : channels_.channels()) {
            // The source's present switch is compared with the value the channel remembers, so a
            // kind that was switched off is passed to markChanged as well.
            if (c->source().isEnabled() != c->enabled)
                marked = c->markChanged(SyncChannel::kInProgress) || marked;
        }
    }
    storeHighestState();
    return marked;
}

// When already on, the result is the current status code; when coming from off, it is 1 or 0 for
// whether a channel was marked. A result of 1 therefore has two meanings.
std::int32_t CloudSync::turnOn() {
    const std::int32_t code = status_.code();
    if (code != kStatusOff) return code;
    attach(transport_);
    // The channels are marked before the switch shows, so that the status
    // goes from off to in progress and never shows a "Synchronized" that
    // nothing has earned yet.
    const bool marked = markChannels(kAllKinds);
    // poll checks the status code, so although the engine is already attached, client state can go
    // out only from here on.
    status_.setTurnedOn(true);
    return marked ? 1 : 0;
}

bool CloudSync::turnOff() {
    if (status_.code() == kStatusOff) return false;
    // Off is set before the teardown, so requestSync refuses new work and poll starts no new
    // client state while ids and channels are being cleared.
    status_.setTurnedOn(false);
    detach();
    transactions_.retireAll();
    channels_.resetAll();
    // A remembered notice can be dropped, since turnOn marks all kinds anyway.
    setResyncPending(false);
    storeHighestState();
    return true;
}

// --- Transport thread -----------------------------------------------------------------------

void CloudSync::onConnectionStatus(std::int32_t code, const os::String& text) {
    status_.setConnection(code, text);
}

void CloudSync::poll(MessageBatch& batch) {
    proto::cloud::PostSyncSucceeded acknowledgement;
    bool acknowledge = false;
    {
        os::MutexLock hold(channels_.lock());
        for (auto& c : channels_.channels()) {
            if (!c->toAcknowledge) continue;
            c->source().writeCommitId(*acknowledgement.mutable_commit_id());
            // The flag is cleared before the message is written, so a failed write is not repeated
            // from here.
            c->toAcknowledge = false;
            acknowledge = true;
        }
    }
    if (acknowledge) {
        try {
            NetService::serializeMessage(batch, MessageDescriptor{kPostSyncSucceeded, 0, false},
                                         acknowledgement);
        } catch (const NetServiceException&) {
            // The server offers the commit again with its next answer.
        }
    }
    if (status_.code() != kStatusOff && channels_.anyCanSend()) sendClientState(batch);
}

void CloudSync::sendClientState(MessageBatch& batch) {
    bool anyReady = false;
    {
        os::MutexLock hold(channels_.lock());
        for (auto& c : channels_.channels()) {
            // Preparing and filling are separate passes, so the lock is free during the sleep
            // between them.
            if (c->canSend()) c->source().prepare();
        }
    }
    // A source that prepares elsewhere may be done by now.
    os::sleep(1);
    {
        os::MutexLock hold(channels_.lock());
        for (auto& c : channels_.channels()) anyReady = c->isReady() || anyReady;
    }
    // No id has been taken yet and the channels keep their marks, so a later poll simply tries
    // again.
    if (!anyReady) return;

    const std::int32_t id = transactions_.allocate();
    try {
        proto::cloud::PostClientState message;
        bool filled = false;
        {
            os::MutexLock hold(channels_.lock());
            for (auto& c : channels_.channels()) {
                // Readiness is tested again because the lock was released in between; if no
                // channel is left, the unused id is given back below.
                if (!c->isReady()) continue;
                c->source().fillSyncData(*message.mutable_sync_data());
                c->source().writeCommitId(*message.mutable_commit_id());
                c->source().setInFlightTransaction(id);
                c->state = SyncChannel::kInProgress;
                // Cleared in the same hold that copies the data, so a local change cannot fall
                // between the copy and the reset and be lost.
                c->changed = false;
                filled = true;
            }
        }
        if (!filled) {
            transactions_.release(id);
            return;
        }
        storeHighestState();
        NetService::serializeMessage(batch, MessageDescriptor{kPostClientState, id, true}, message);
    } catch (const os::Exception&) {
        // A source that cannot produce its data (a history file that cannot
        // be read) fails like a send would; the back-off keeps the retries of
        // the kinds still marked from running every write pass.
        if (transactions_.inUse(id)) transactions_.release(id);
        // Reaches only channels that already carry the id. If kind 0 was filled and kind 1 then
        // throws, kind 0 is failed, while kind 1 has no id yet and keeps its mark.
        channels_.failTransaction(id);
        storeHighestState();
        adjustRetryDelay(RetryDelay::kBackOff);
    }
}

// --- Application thread ---------------------------------------------------------------------

std::int32_t CloudSync::checkReplyTransaction(const MessageDescriptor& descriptor) {
    if (!descriptor.hasTransaction)
        throw UnknownTransactionIdException(u"No transaction_id in message came from server.");
    if (!transactions_.inUse(descriptor.transactionId))
        throw UnknownTransactionIdException(descriptor.transactionId);
    return descriptor.transactionId;
}

void CloudSync::abandonReply(const MessageDescriptor& descriptor) {
    const std::int32_t id = checkReplyTransaction(descriptor);
    transactions_.release(id);
    channels_.failTransaction(id);
}

void CloudSync::handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) {
    try {
        switch (descriptor.messageId) {
        case kPushSyncState:
            onPushSyncState(body, descriptor);
            break;
        case kDataChanged:
            onDataChangedNotice();
            break;
        case kCloudError:
            onError(body, descriptor);
            break;
        default:
            break;
        }
        // A data notice or an unknown message resets the delay too. If handling throws, this line
        // is skipped and the delay stays unchanged.
        adjustRetryDelay(descriptor.messageId == kCloudError ? RetryDelay::kBackOff : RetryDelay::kReset);
    } catch (const os::Exception&) {
        storeHighestState();
        // The reply may have ended the request that held back a notice, so the notice is tried
        // again on the failure path as well.
        if (isResyncPending()) onDataChangedNotice();
        throw;
    }
    if (isResyncPending()) onDataChangedNotice();
}

void CloudSync::onPushSyncState(os::InputStream& body, const MessageDescriptor& descriptor) {
    const std::int32_t id = checkReplyTransaction(descriptor);
    try {
        proto::cloud::PushSyncState message;
        NetService::parseMessage(body, message);
        // Tested before any channel is touched, so a refused message leaves no kind half applied.
        if (message.has_sync_data() && !message.has_commit_id()) throw NoCommitIdException();
        {
            os::MutexLock hold(channels_.lock());
            // The loop works on a copy that is stored and saved only after it ends; a source that
            // throws midway leaves the stored ids as they were.
            proto::cloud::CommitId ids = channels_.storedCommitIds();
            for (auto& c : channels_.channels()) {
                SyncDataSource& source = c->source();
                // If request 5 carried kinds 0 and 2, its answer passes over kind 1.
                if (source.inFlightTransaction() != id) continue;
                if (c->changedInFlight) {
                    // Newer local data goes again; the answer is stale for it.
                    source.setInFlightTransaction(-1);
                    c->state = SyncChannel::kInProgress;
                } else if (message.has_sync_data() && !source.applyServerData(message.sync_data(), id)) {
                    source.setInFlightTransaction(-1);
                    c->state = SyncChannel::kInProgress;
                } else {
                    // An answer without data also settles the kind as synchronised, but leaves no
                    // commit to confirm.
                    if (message.has_sync_data() && source.takeCommitId(message.commit_id())) {
                        source.writeCommitId(ids);
                        c->toAcknowledge = true;
                    }
                    source.setInFlightTransaction(-1);
                    c->state = SyncChannel::kSynchronized;
                }
                c->changedInFlight = false;
            }
            channels_.storedCommitIds() = ids;
            channels_.saveCommitIds();
        }
        storeHighestState();
    } catch (const os::Exception&) {
        abandonReply(descriptor);
        throw;
    }
    // Released last, so that abandonReply in the handler above still finds the id in use.
    transactions_.release(id);
}

void CloudSync::onDataChangedNotice() {
    // While a request is out the notice is only remembered, and several collapse into one flag.
    // Each later reply or transaction failure calls this again until nothing is in flight.
    if (channels_.anyInFlight()) {
        setResyncPending(true);
        return;
    }
    setResyncPending(false);
    requestSync(kAllKinds);
}

void CloudSync::onError(os::InputStream& body, const MessageDescriptor& descriptor) {
    const std::int32_t id = checkReplyTransaction(descriptor);
    try {
        proto::cloud::CloudError error;
        NetService::parseMessage(body, error);
        // An unavailable service keeps the kinds in progress, whereas the last branch also resends
        // but shows them as failed.
        if (error.has_common_error() && error.common_error() == proto::SERVICE_UNAVAILABLE) {
            transactions_.release(id);
            channels_.resendTransaction(id, SyncChannel::kInProgress);
        } else if (error.has_code() && error.code() == proto::cloud::CLOUD_NOT_AUTHENTICATED) {
            transactions_.release(id);
            channels_.failTransaction(id);
            transport_.restartAuthentication();
            // Marks every kind, not just those of the rejected request, and does so after
            // failTransaction so that the new marks are not overwritten by the failure.
            requestSync(kAllKinds);
        } else {
            transactions_.release(id);
            channels_.resendTransaction(id, SyncChannel::kFailed);
        }
        storeHighestState();
    } catch (const os::Exception&) {
        abandonReply(descriptor);
        throw;
    }
}

void CloudSync::handleTransactionFailure(std::int32_t transactionId, std::int32_t reason) {
    // Done before the channels are marked for resending, so the longer delay holds even if a later
    // step throws.
    adjustRetryDelay(RetryDelay::kBackOff);
    try {
        if (reason == 0)
            transactions_.release(transactionId);
        else
            transactions_.retire(transactionId);
        // The kinds go out again, so the status reads in progress and not error.
        channels_.resendTransaction(transactionId, SyncChannel::kInProgress);
        storeHighestState();
    } catch (const os::Exception&) {
        if (isResyncPending()) onDataChangedNotice();
        throw;
    }
    if (isResyncPending()) onDataChangedNotice();
}

}  // namespace services
