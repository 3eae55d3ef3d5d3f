/*
 * Joins the talk connection, the timer, the setting and the event store. start() creates a sender
 * and a receiver and registers them; a received list goes through the receiver into the store and
 * comes back through onEventsReceived as a queued acknowledgement. stop() unregisters and destroys
 * both but leaves the store, so queries work in either state.
 */
#include "services/traffic/roadevents/RoadEventsService.h"

#include "app/host/TimerService.h"
#include "app/modules/TrafficSource.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "services/traffic/SessionInfo.h"
#include "services/traffic/roadevents/RoadEventsReceiver.h"
#include "services/traffic/roadevents/RoadEventsSender.h"
#include "services/traffic/roadevents/RoadEventsStore.h"
#include "services/transport/TalkConnection.h"
#include "settings/Settings.h"

namespace services::traffic {

void RoadEventsService::EnabledListener::settingsChanged(const os::List<os::Setting*>&) {
    if (owner_.settings_.EnableEvents.get())
        owner_.start();
    else
        owner_.stop();
    owner_.host_.redrawMap();
}

RoadEventsService::RoadEventsService(const os::Path& cacheFolder, TalkConnection& talk,
                                     app::TimerService& timers, RoadEventsHost& host,
                                     settings::Settings& settings)
    : timer_(*this),
      enabledListener_(*this),
      session_(std::make_unique<SessionInfo>(cacheFolder.join(os::String(u"event.session")))),
      cacheFolder_(cacheFolder),
      talk_(talk),
      timers_(timers),
      host_(host),
      settings_(settings) {
    try {
        session_->load();
    } catch (const os::IOException&) {
        // A damaged file that cannot even be deleted: the session counts as
        // expired, so the stored events are not trusted.
        session_->reset();
    }
    // Needs the session loaded or reset above, as its expiry decides whether the stored events are
    // kept. The listener comes last because start() uses the store.
    store_ = std::make_unique<RoadEventsStore>(cacheFolder_, session_->isExpired());
    settings_.registry().addListener(&enabledListener_, settings_.EnableEvents);
}

RoadEventsService::~RoadEventsService() {
    // Stopped first, so that no list from the talk thread touches the
    // session while it is saved.
    stop();
    try {
        session_->save();
    } catch (const os::IOException&) {
        // The next start judges the stored events by the old file, or
        // discards them.
    }
    settings_.removeListenerFromAll(&enabledListener_);
    store_.reset();
}

void RoadEventsService::submitAction(const RoadEventAction& action) {
    {
        os::MutexLock guard(senderLock_);
        if (!sender_) {
            keptAction_ = action;
            return;
        }
        sender_->setAction(action);
    }
    talk_.wake();
}

void RoadEventsService::requestUpdate() {
    {
        os::MutexLock guard(senderLock_);
        // Nothing is lost by returning while stopped: the next start creates a sender that has an
        // update request pending from the beginning.
        if (!started_ || !sender_) return;
        sender_->setUpdatePending();
    }
    talk_.wake();
}

void RoadEventsService::start() {
    if (started_) return;
    auto receiver =
        std::make_unique<RoadEventsReceiver>(*store_, host_, [this](std::uint32_t id, std::uint8_t flag) {
            onEventsReceived(id, flag);
            talk_.wake();
        });
    // An empty store makes the first request ask for the full list.
    auto sender = std::make_unique<RoadEventsSender>(host_, !store_->current()->hasEvents());
    {
        os::MutexLock guard(senderLock_);
        if (keptAction_.action != RoadEventAction::kNone) {
            // Handed over before the sender is registered, so the kept action goes out ahead of
            // the first update request.
            sender->setAction(keptAction_);
            keptAction_ = RoadEventAction();
        }
        sender_ = std::move(sender);
        receiver_ = std::move(receiver);
    }
    talk_.addStatusListener(&statusListener_);
    talk_.setServiceListener(sender_.get(), kTalkService);
    talk_.setServiceHandler(receiver_.get(), kTalkService);
    timerId_ = timers_.startTimer(kUpdatePeriodMs, &timer_);
    started_ = true;
    // Must follow started_ = true, or requestUpdate would return without waking the connection.
    requestUpdate();
}

void RoadEventsService::stop() {
    if (!started_) return;
    // The connection was given plain pointers to the sender and receiver, so both are unregistered
    // before they are destroyed below.
    talk_.setServiceListener(nullptr, kTalkService);
    talk_.setServiceHandler(nullptr, kTalkService);
    talk_.removeStatusListener(&statusListener_);
    if (timerId_ != -1) timers_.killTimer(timerId_);
    timerId_ = -1;
    started_ = false;
    os::MutexLock guard(senderLock_);
    // An action the server has not been sent waits for the next start.
    const RoadEventAction unsent = sender_->pendingAction();
    if (unsent.action != RoadEventAction::kNone) keptAction_ = unsent;
    sender_.reset();
    receiver_.reset();
}

void RoadEventsService::queryEvents(const os::Rect& rectangle, app::TrafficEventSink& sink) {
    RoadEventsStore::Reference database = store_->current();
    database->forEachInRect(rectangle, sink);
    // Let go before the traffic source runs, so that a database replaced meanwhile is not kept
    // alive by this query.
    database.reset();
    if (app::TrafficSource* tmc = host_.tmcSource()) tmc->enumerateEvents(rectangle, sink);
}

void RoadEventsService::onEventsReceived(std::uint32_t listId, std::uint8_t flag) {
    // The session is updated before the acknowledgement is queued, so once the server has the
    // acknowledgement the session is already fresh.
    session_->setSessionId(talk_.sessionId());
    session_->start();
    os::MutexLock guard(senderLock_);
    if (sender_) sender_->queueAcknowledgement(listId, flag);
}

}  // namespace services::traffic
