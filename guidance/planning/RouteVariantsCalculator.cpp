/*
 * Turns sets of route options into ranked route variants for one plan of points. calculate builds
 * a request per option set, notes its address in pending_ and gives it to the service; onJobDone
 * posts the finished request to the application thread, where onRequestDone turns its routes into
 * variants, ranks them and sends an event. pending_ ties this together: a request whose address is
 * no longer there is ignored on return, which is how reset disowns work already on its way. Each
 * variant caches its length and time until the next merge.
 */
#include "guidance/planning/RouteVariantsCalculator.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/modules/ModuleSet.h"
#include "app/route/RouteRecords.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/threads/MainThreadQueue.h"
#include "guidance/calc/RouteRequest.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

// The jam source a variant's time is reckoned with: the traffic sources'
// for the options; without them times are those of free roads.
app::JamSource* jamProviderFor(const app::RouteOptions& options) {
    app::Application* application = app::Application::instance();
    app::ModuleSet* traffic =
        application != nullptr ? application->modules().find<app::ModuleSet>() : nullptr;
    // A null here also steers RouteVariant::time: even with optimization 1 it then takes the
    // route's own travel time.
    return traffic != nullptr ? traffic->jamSourceFor(options) : nullptr;
}

// Answers 0 without a fix processor; a length-based time with jams then comes out as {0, 0}.
float currentSpeedKmh() {
    app::Application* application = app::Application::instance();
    app::FixProcessorAccess* processor = application != nullptr ? application->fixProcessorAccess() : nullptr;
    return processor != nullptr ? processor->currentSpeed() : 0.0f;
}

// t x 1.2 truncated toward zero, exactly.
std::int32_t scaledTime(std::int32_t t) {
    // The product is taken in 64 bits, since t * 6 can exceed 32. For 601 it is 3606, and 3606 / 5
    // gives 721.
    const std::int64_t scaled =
        std::int64_t{t} * RouteVariant::kTimeFactorNumerator / RouteVariant::kTimeFactorDenominator;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(scaled));
}

}  // namespace

// --- RouteVariant ---------------------------------------------------------------------------

bool RouteVariant::merge(RouteRequest& request) {
    // Both caches describe the legs held before the merge, so they go whatever the request
    // answers.
    lengthCache_ = -1;
    time_ = {-1, 0};
    return request.apply(route_);
}

std::int32_t RouteVariant::length() {
    if (lengthCache_ == -1) {
        try {
            lengthCache_ = route_.length();
        } catch (const os::IOException&) {
            return 0;
        }
    }
    return lengthCache_;
}

TravelTime RouteVariant::time(app::JamSource* jams, float speedKmh, std::int32_t optimization) {
    // A cached time wins over the arguments: a later change of speed, jams or optimization has no
    // effect until merge clears it.
    if (time_.seconds >= 0) return time_;
    if (optimization == 1 && jams != nullptr) {
        if (speedKmh < kSlowestSpeed) return {0, 0};
        // Metres over km/h times 3.6 gives seconds: 1500 m at 60 km/h is 25 * 3.6 = 90. The
        // negated comparison below also catches a NaN, which would fail a plain "too large" test.
        const float seconds = static_cast<float>(length()) / speedKmh * 3.6f;
        // Beyond any drive; a cast of it would be undefined.
        if (!(seconds < 2147483520.0f)) return {std::numeric_limits<std::int32_t>::max(), 0};
        return {static_cast<std::int32_t>(seconds), 0};
    }
    const TravelTime t = route_.travelTime(jams, speedKmh);
    if (t.seconds < 0) return {-1, 0};
    time_ = {scaledTime(t.seconds), scaledTime(t.delay)};
    return time_;
}

// --- Hand-over to the application thread ---------------------------------------------------

class RouteVariantsCalculator::Delivery final : public os::Functor {
public:
    Delivery(RouteVariantsCalculator& calculator, std::unique_ptr<RouteRequest> request)
        : calculator_(calculator), request_(std::move(request)) {}

    // The request goes with the functor, which removes its progress line.
    void invoke(std::int32_t, std::intptr_t) override { calculator_.onRequestDone(*request_); }

private:
    // A plain reference, so no delivery may run once the calculator is gone.
    RouteVariantsCalculator& calculator_;
    std::unique_ptr<RouteRequest> request_;
};

// --- RouteVariantsCalculator -----------------------------------------------------------------

RouteVariantsCalculator::RouteVariantsCalculator(RouteCalcService* service) : service_(service) {
    // Created before the queue, because onJobDone uses mainThread_ unchecked and the service knows
    // this client from createQueue on.
    os::MainThreadQueue::create(mainThread_);
    if (service_ != nullptr) queue_ = service_->createQueue(*this);
}

RouteVariantsCalculator::~RouteVariantsCalculator() {
    // The queue goes first: while it exists the worker may still call onJobDone, which needs
    // mainThread_.
    if (service_ != nullptr && queue_ != nullptr) service_->removeQueue(queue_);
    mainThread_.reset();
    pending_.clear();
    variants_.clear();
}

std::int32_t RouteVariantsCalculator::calculate(const os::Vector<app::RoutePlanPoint>& points,
                                                const RouteOptionsList& options) {
    std::int32_t result = kRefused;
    for (const app::RouteOptions& entry : options) {
        std::unique_ptr<RouteRequest> request = PlanRequest::create(entry, nullptr);
        // Short of memory: nothing is queued for this option set.
        if (request == nullptr) continue;
        bool complete = true;
        // Written as i + 1 < size() because size() - 1 would wrap for an empty plan. Three points
        // give legs 0 and 1; one point or none gives a request without legs.
        for (std::uint32_t i = 0; i + 1 < points.size() && complete; ++i)
            complete = request->addLeg(points[i], points[i + 1], static_cast<std::int32_t>(i));
        if (!complete) continue;

        // Asked before the request enters pending_, so returning here leaves no entry for a
        // request that was never submitted.
        switch (askVehicleForLongRoute(*request, question_)) {
        case LongRouteAnswer::kSwitchToCar:
            return kSwitchToCar;
        case LongRouteAnswer::kRefused:
            return kRefused;
        case LongRouteAnswer::kNotAsked:
            break;
        }

        // Read now, as the request is moved away below.
        result = request->options().vehicleClass;
        // Registered before the hand-over: afterwards this method no longer owns the request, and
        // onRequestDone ignores an address it can't find.
        pending_.insert(request.get());
        request->setJamSource(jamSourceFor(request->options()));
        if (service_ != nullptr && queue_ != nullptr)
            service_->submit(*queue_, std::move(request));
        else
            onJobDone(std::move(request));
    }
    return result;
}

void RouteVariantsCalculator::reset() {
    if (service_ != nullptr && queue_ != nullptr) service_->cancelAll(*queue_, false);
    // Noted before the set is emptied; notify then finds nothing pending and sends the ready
    // event.
    const bool wasPending = !pending_.empty();
    pending_.clear();
    variants_.clear();
    plan_.points.clearAndFree();
    plan_.name.release();
    plan_.firstDescription.release();
    plan_.secondDescription.release();
    plan_.followPoints = true;
    if (wasPending) notify();
}

void RouteVariantsCalculator::onJobDone(std::unique_ptr<RouteRequest> request) {
    if (request == nullptr) return;
    try {
        mainThread_->post(new Delivery(*this, std::move(request)));
    } catch (const std::bad_alloc&) {
        // The request is gone; an exception must not end the worker.
    }
}

app::JamSource* RouteVariantsCalculator::jamSourceFor(const app::RouteOptions& options) {
    // Requests take jams from the same traffic sources as the variant times.
    return jamProviderFor(options);
}

void RouteVariantsCalculator::onRequestDone(RouteRequest& request) {
    // Erased before any event goes out, so the last request to succeed makes notify report ready
    // rather than updated.
    if (pending_.erase(&request) == 0) return;
    if (!request.succeeded()) {
        RouteVariantsFailedEvent failed;
        // A failure sends this event alone, even for the last pending request: two failing
        // requests give two failed events and no ready one.
        events_.dispatch(failed);
        return;
    }

    const auto same =
        std::find_if(variants_.begin(), variants_.end(), [&](const std::unique_ptr<RouteVariant>& v) {
            return v->options() == request.options();
        });
    if (same != variants_.end()) {
        if (request.modifiesRoute()) {
            (*same)->merge(request);
            notify();
            return;
        }
        // Removed before the length check below; otherwise a new route as long as the old one
        // would be dropped as its duplicate.
        variants_.erase(same);
    }

    // The first merge takes the main route of every leg, each later one the
    // next alternative the engine found, until a leg has none left.  A
    // request without legs would merge again and again: it gives one.
    for (;;) {
        auto variant = std::make_unique<RouteVariant>(request.options());
        if (!variant->merge(request)) break;
        const std::int32_t length = variant->length();
        // Length in metres is the only test, across the variants of all options. Routes of 1000,
        // 1200, 1000 and 1300 m from one request leave three variants.
        const bool duplicate =
            std::any_of(variants_.begin(), variants_.end(),
                        [&](const std::unique_ptr<RouteVariant>& v) { return v->length() == length; });
        if (!duplicate) {
            // Called for its caching: rank works out no times when there is only one variant.
            timeOf(*variant);
            variants_.push_back(std::move(variant));
        }
        if (request.job().legCount() == 0) break;
    }
    rank();
    notify();
}

TravelTime RouteVariantsCalculator::timeOf(RouteVariant& variant) {
    const std::int32_t optimization = settings::Settings::instance().RoutingOptimization.get();
    return variant.time(jamProviderFor(variant.options()), currentSpeedKmh(), optimization);
}

void RouteVariantsCalculator::rank() {
    if (variants_.size() >= 2) {
        // Times are taken once, before sorting, so the comparison sees fixed values even where
        // time() caches nothing. The variants move out too, leaving null entries in variants_
        // until they are moved back.
        std::vector<std::pair<TravelTime, std::unique_ptr<RouteVariant>>> timed;
        timed.reserve(variants_.size());
        for (std::unique_ptr<RouteVariant>& v : variants_) {
            const TravelTime t = timeOf(*v);
            timed.emplace_back(t, std::move(v));
        }
        // Equal seconds fall back to the delay: {480, 48} comes before {480, 60}. Full ties keep
        // their previous order.
        std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) {
            if (a.first.seconds != b.first.seconds) return a.first.seconds < b.first.seconds;
            return a.first.delay < b.first.delay;
        });
        for (std::size_t i = 0; i < timed.size(); ++i) variants_[i] = std::move(timed[i].second);
        // Gaps count from the first entry: times of 540, 600 and 700 give 0, 60 and 160.
        const std::int32_t fastest = timed.front().first.seconds;
        variants_.front()->setTimeGap(0);
        for (std::size_t i = 1; i < timed.size(); ++i)
            variants_[i]->setTimeGap(timed[i].first.seconds - fastest);
    } else if (!variants_.empty()) {
        variants_.front()->setTimeGap(0);
    }
}

void RouteVariantsCalculator::notify() {
    if (!pending_.empty()) {
        RouteVariantsUpdatedEvent updated;
        events_.dispatch(updated);
    } else {
        RouteVariantsReadyEvent ready;
        events_.dispatch(ready);
    }
}

}  // namespace guidance
