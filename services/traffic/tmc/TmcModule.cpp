/*
 * Turns received RDS groups into filed traffic messages and tells the application when the stores
 * changed. A group passes from the receiver through the queue to the decoder, then to the stores,
 * and a rise in their change count leads to a command. If a strong message arrives while a route
 * is being calculated, the route check is put off until the route manager's next notification.
 */
#include "services/traffic/tmc/TmcModule.h"

#include "app/modules/StatusText.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/threads/EventQueue.h"
#include "services/traffic/tmc/TmcEventText.h"

namespace services::traffic {

namespace {

// Command 9's parameter bits.
constexpr std::intptr_t kRefresh = 1;
constexpr std::intptr_t kRouteAffected = 2;

}  // namespace

TmcModule::TmcModule(TmcReceiver& receiver, os::EventQueue& queue, TmcRouteWatch& route,
                     os::ApplicationBaseSeam& app, const os::Path& folder, std::int32_t startArgument)
    : receiver_(receiver), route_(route), app_(app), startArgument_(startArgument), stores_(folder) {
    stores_.load(false);
    connections_.addQueued<RdsGroupEvent>(receiver_.groupEvents(), &TmcModule::onGroupEvent, queue);
}

TmcModule::~TmcModule() {
    connections_.clear();
    // A listener must not outlive its registration; the receiver stays on.
    if (started_) route_.removeListener(this);
}

// The cast holds only because connections_ was built with the module's own pointer; a pointer to
// one of its two bases could carry another address.
void TmcModule::onGroupEvent(void* module, RdsGroupEvent& event) {
    static_cast<TmcModule*>(module)->handleGroup(event.group);
}

bool TmcModule::calculating() {
    const std::int32_t state = route_.routeState();
    return state == 4 || state == 5;
}

void TmcModule::post(std::intptr_t parameter) { app_.postMessage(kTrafficChanged, parameter); }

void TmcModule::handleGroup(const RdsGroup& group) {
    try {
        const std::uint64_t now = tmcNow();
        if (!decoder_.processGroup(static_cast<std::uint32_t>(now), group)) return;
        decoder_.swapOutput(decoded_);
        const std::int32_t before = stores_.totalChangeCount();
        bool strong = false;
        // dispatch stands before the || on purpose: the other way round, the first strong message
        // would keep the rest of the group's messages from being filed.
        for (const TmcMessage& m : decoded_) strong = stores_.dispatch(m) || strong;
        decoded_.clear();
        // A repeated message leaves the count as it was, so even a strong one stops here without a
        // route check.
        if (stores_.totalChangeCount() == before) return;
        std::intptr_t parameter = kRefresh;
        if (strong) {
            if (calculating())
                recheckPending_ = true;
            else if (route_.routeAffectedBy(*this))
                parameter = kRefresh | kRouteAffected;
        }
        post(parameter);
    } catch (...) {
        // The group is lost; the stores keep what they had filed.
        decoded_.clear();
    }
}

void TmcModule::onRouteChanged() {
    if (!recheckPending_) return;
    // Cleared before the question, so one deferral gives one check. The command has bit 1 alone,
    // as the refresh went out when the message was filed.
    recheckPending_ = false;
    if (route_.routeAffectedBy(*this)) post(kRouteAffected);
}

std::unique_ptr<app::TrafficSource> TmcModule::createMapSource(std::int32_t, std::int32_t purpose) {
    if (!stores_.hasTrafficMessage()) return nullptr;
    if (purpose != kClosuresPurpose) return std::make_unique<TmcLevelView>(stores_, levels_, notice_);
    return std::make_unique<TmcClosureView>(stores_.folder(), stores_.totalChangeCount());
}

void TmcModule::stop() {
    if (!started_) return;
    started_ = false;
    route_.removeListener(this);
    receiver_.switchOff();
}

void TmcModule::start() {
    if (started_) return;
    started_ = receiver_.switchOn(startArgument_);
    if (!started_) return;
    route_.addListener(this);
    if (!stores_.hasTrafficMessage()) return;
    // Unlike a new group, stored strong messages do not ask the route: both bits are posted at
    // once, 1 | 2 = 3, unless a calculation is running.
    if (stores_.hasStrongMessage()) {
        if (!calculating()) {
            post(kRefresh | kRouteAffected);
            return;
        }
        recheckPending_ = true;
    }
    post(kRefresh);
}

bool TmcModule::hasData(std::int32_t mask) {
    return (mask & app::TrafficKind::kTmc) != 0 && stores_.hasTrafficMessage();
}

std::int32_t TmcModule::statusLevel() {
    if (!started_) return kNotLoaded;
    return stores_.hasTrafficMessage() ? kUpToDate : kUpdating;
}

void TmcModule::enumerateEvents(const os::Rect& region, app::TrafficEventSink& sink) {
    for (std::size_t i = 0; i < stores_.size(); ++i) {
        stores_.at(i).enumerate(region, [&sink](const TmcMessage& m) {
            try {
                const app::StatusText item = tmcMapItem(m);
                sink.add(m.endPoint, item);
                const TmcPoint primary = m.primaryPoint;
                if (!primary.isZero()) sink.add(primary, item);
            } catch (const os::IOException&) {
                throw;
            } catch (...) {
                // One item that fails does not end the others.
            }
        });
    }
}

}  // namespace services::traffic
