#include "gps/demo/DemoRouteSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "base/threads/Thread.h"
#include "gps/demo/DemoRouteHost.h"
#include "gps/demo/PlaybackPacer.h"
#include "settings/Settings.h"

namespace gps {

namespace {

// Bits of a route point's packed word.
constexpr std::uint32_t kRouteDemoSlowBit = 1u << 21;
constexpr std::uint32_t kRouteDemoNoSignalBit = 1u << 23;

std::int32_t routeDemoTurnAngle(std::uint32_t bits) {
    return static_cast<std::int32_t>((bits >> 11) & 0x1FFu) - 180;
}

// The speed every point is driven at for the vehicle setting, or -1 when
// the points keep their own.
std::int32_t routeDemoVehicleSpeed(std::int32_t vehicle) {
    if (vehicle == 0) return 5;
    if (vehicle == 1) return 15;
    return -1;
}

// A demo speed of k plays 2^k times faster; beyond 31 bits nothing is
// left, a negative setting counts as 0.
std::uint32_t routeDemoShiftRight(std::uint32_t value, std::int32_t k) {
    if (k <= 0) return value;
    return k >= 32 ? 0 : value >> k;
}

std::uint64_t routeDemoShiftLeft(std::uint64_t value, std::int32_t k) {
    if (k <= 0) return value;
    return k >= 32 ? value << 32 : value << k;
}

}  // namespace

// Posted work items hold it weakly: once the source is gone they do nothing.
struct DemoRouteSource::Life {
    DemoRouteSource* source;
};

class DemoRouteSource::Player final : public os::Thread {
public:
    Player(DemoRouteSource& source, PlaybackPacer& pacer) : source_(source), pacer_(pacer) {}
    ~Player() override { stop(); }

    // Set before each start.
    std::uint32_t runNumber = 0;

protected:
    // The pending record goes to the file first; a file that cannot be
    // written keeps the player from running.
    bool onInit() override {
        try {
            source_.file_.flushPending();
            return true;
        } catch (const os::IOException&) {
            return false;
        }
    }

    void run() override {
        RouteDemoFile& file = source_.file_;
        if (file.count() < 2) return;
        bool reachedEnd = false;
        bool failed = false;
        try {
            reachedEnd = play(file);
        } catch (const os::Exception&) {
            // The file changed under the player: the demo ends where it is
            // rather than drive on nonsense.
            failed = true;
        }
        source_.reportFix(app::GpsFix::empty(), kCompleteFix);
        if (failed || !reachedEnd || isStopRequested()) return;
        if (pacer_.waitOrStop(stopEvent(), kRestartDelayMs)) return;
        source_.postRestart(runNumber);
    }

private:
    // The record at index, read again only when it is not one of the two
    // read last.
    const RouteDemoRecord& record(RouteDemoFile& file, std::uint32_t index) {
        for (Cached& slot : cache_) {
            if (slot.valid && slot.index == index) return slot.record;
        }
        Cached& slot = cache_[next_];
        next_ ^= 1;
        slot.valid = false;
        slot.record = file.readRecord(index);
        slot.index = index;
        slot.valid = true;
        return slot.record;
    }

    // The first point ahead of segment f within the look-ahead that is a
    // sharp turn or a slow point: whether there is one, whether it is a
    // slow point, and the metres to it.
    struct Stop {
        bool found = false;
        bool slow = false;
        double metres = 0.0;
    };
    Stop lookAhead(RouteDemoFile& file, std::uint32_t f, double remaining) {
        const std::uint32_t n = file.count();
        Stop stop;
        double sum = remaining;
        for (std::uint32_t j = f + 1; j < n; ++j) {
            const RouteDemoRecord& point = record(file, j);
            if (point.sharpTurn || point.slowPoint) {
                stop.found = true;
                stop.slow = point.slowPoint;
                stop.metres = sum;
                return stop;
            }
            if (sum + point.segmentLength >= remaining + kLookAheadMetres) break;
            sum += point.segmentLength;
        }
        return stop;
    }

    // The passes; true when the last record was reached, false on a stop.
    bool play(RouteDemoFile& file) {
        const std::uint32_t n = file.count();
        settings::Settings& options = settings::Settings::instance();
        const RouteDemoRecord first = record(file, 0);
        double v = std::min<double>(first.speed, kCruiseBeforeTurn);
        double c = first.segmentLength;
        std::uint32_t f = 0;
        std::uint64_t e = 0;
        bool slowAhead = false;
        std::int32_t silentPasses = 0;
        os::Stopwatch watch(true);
        for (;;) {
            source_.reportStatus(os::String(u"Playing route."));
            std::uint32_t interval = 1000;
            if (!options.GpsEnableExtrapolation.get()) {
                const std::int32_t k = options.GpsDemoSpeed.get();
                interval = routeDemoShiftRight(1000, k);
                e = routeDemoShiftLeft(e, k);
            }

            double m = static_cast<double>(e) * 0.001;
            while (f + 1 < n) {
                const double o = c / v * 3.6;
                const double t = m - o;
                if (t >= 0.0) {
                    ++f;
                    c = record(file, f).segmentLength;
                } else {
                    c -= m * v / 3.6;
                }
                // A copy: the look-ahead reads over the cached records.
                const RouteDemoRecord a = record(file, f);
                const Stop stop = lookAhead(file, f, c);
                slowAhead = stop.slow;
                // The rise is limited by the time spent on the way just
                // driven: the whole pass when the segment goes on, else
                // the part of it the finished segment took, so that a pass
                // across several points still gains at most 16 km/h a
                // second.
                const double own = a.speed;
                const double driven = t >= 0.0 ? o : m;
                v = own > v ? std::min(own, v + kAccelerationPerSecond * driven) : own;
                const double w = slowAhead ? kCruiseBeforeSlowPoint : kCruiseBeforeTurn;
                // Beyond the vehicle's stop, two segments must remain: the
                // last one ends the route anyway.
                if (stop.found && v >= w && n - 1 - f >= 2) {
                    if (stop.metres <= v / 3.6) {
                        v = w;
                    } else {
                        while (v > w && stop.metres <= 2.0 * v / 3.6) v = std::max(v * 0.8, w);
                    }
                }
                m = t;
                if (t < 0.0) break;
            }

            const RouteDemoRecord a = record(file, f);
            silentPasses = a.noSignal ? silentPasses + 1 : 0;
            if (silentPasses < kSilentAfter)
                source_.reportFix(fixAt(file, a, f, c, v, slowAhead), kCompleteFix);

            if (pacer_.waitOrStop(stopEvent(), interval)) return false;
            if (f + 1 >= n) return true;
            e = watch.elapsed();
            watch.start();
        }
    }

    app::GpsFix fixAt(RouteDemoFile& file, const RouteDemoRecord& a, std::uint32_t f, double c, double v,
                      bool slowAhead) {
        app::GpsFix fix;
        fix.flags = app::GpsFix::FIX_MODE | app::GpsFix::FIX_TIME | app::GpsFix::FIX_HORIZONTAL_ERROR |
                    app::GpsFix::FIX_POSITION | app::GpsFix::FIX_HEADING | app::GpsFix::FIX_SPEED |
                    app::GpsFix::FIX_SIMULATED;
        fix.fixMode = app::GpsFix::kMode3D;
        fix.time = os::DateTime(true);
        fix.horizontalError = slowAhead ? 50.0f : 2.0f;
        double x = a.x;
        double y = a.y;
        const bool last = f + 1 >= file.count();
        if (a.segmentLength > 0.0f && !last) {
            const RouteDemoRecord& b = record(file, f + 1);
            const double along = (a.segmentLength - c) / a.segmentLength;
            x += (static_cast<double>(b.x) - a.x) * along;
            y += (static_cast<double>(b.y) - a.y) * along;
        }
        fix.longitude =
            static_cast<float>(os::geo::unitsToDegrees(static_cast<std::int32_t>(std::lround(x))));
        fix.latitude = static_cast<float>(os::geo::unitsToDegrees(static_cast<std::int32_t>(std::lround(y))));
        fix.heading = last ? 0.0f : a.segmentBearing;
        fix.speed = static_cast<float>(v);
        return fix;
    }

    struct Cached {
        bool valid = false;
        std::uint32_t index = 0;
        RouteDemoRecord record;
    };

    DemoRouteSource& source_;
    PlaybackPacer& pacer_;
    Cached cache_[2];
    std::uint32_t next_ = 0;
};

// What the player posts at the end of the route.
class DemoRouteSource::RestartStep final : public os::Functor {
public:
    RestartStep(std::weak_ptr<Life> life, std::uint32_t run) : life_(std::move(life)), run_(run) {}
    void invoke(std::int32_t, std::intptr_t) override {
        if (std::shared_ptr<Life> life = life_.lock()) life->source->restart(run_);
    }

private:
    std::weak_ptr<Life> life_;
    std::uint32_t run_;
};

// Starts the demo again once the route is back.
class DemoRouteSource::Continuation final : public os::Functor {
public:
    explicit Continuation(std::weak_ptr<Life> life) : life_(std::move(life)) {}
    void invoke(std::int32_t, std::intptr_t) override {
        if (std::shared_ptr<Life> life = life_.lock()) life->source->host_->resumeDemoRequest();
    }

private:
    std::weak_ptr<Life> life_;
};

// Posted by stop: gives the kept route back, then runs the continuation.
class DemoRouteSource::RestoreStep final : public os::Functor {
public:
    RestoreStep(std::weak_ptr<Life> life, std::unique_ptr<os::Functor> continuation, bool restore)
        : life_(std::move(life)), continuation_(std::move(continuation)), restore_(restore) {}
    void invoke(std::int32_t, std::intptr_t) override {
        std::shared_ptr<Life> life = life_.lock();
        if (!life) return;
        if (restore_) {
            life->source->host_->restoreRoute(std::move(continuation_));
        } else if (continuation_) {
            continuation_->invoke(0, 0);
        }
    }

private:
    std::weak_ptr<Life> life_;
    std::unique_ptr<os::Functor> continuation_;
    bool restore_;
};

DemoRouteSource::DemoRouteSource(std::unique_ptr<DemoRouteHost> host, PlaybackPacer* pacer, os::Path file)
    : host_(std::move(host)),
      pacer_(pacer != nullptr ? *pacer : PlaybackPacer::realTime()),
      file_(std::move(file)),
      life_(std::make_shared<Life>(Life{this})) {}

DemoRouteSource::~DemoRouteSource() {
    life_.reset();
    // The thread reports through this source: it ends first.
    player_.reset();
}

os::String DemoRouteSource::name() const { return os::String(u"Route Demo"); }

bool DemoRouteSource::isPlaying() const { return player_ != nullptr && !player_->waitFor(0); }

void DemoRouteSource::start(GpsSourceHub* hub) {
    FixSource::start(hub);
    ++run_;
    keptRoute_ = false;
    std::vector<DemoRoutePoint> points;
    if (!host_->routePoints(points) || points.empty()) {
        reportStatus(os::tr(u"Couldn't find route."));
        return;
    }
    if (!host_->hasPendingPoint()) host_->setPendingPoint(points.front());
    host_->keepRoute();
    keptRoute_ = true;

    const std::int32_t vehicleSpeed =
        routeDemoVehicleSpeed(settings::Settings::instance().RoutingVehicle.get());
    // A player left from a route that ended by itself goes before the file
    // is written anew.
    if (player_) player_->stop();
    file_.reset();
    for (const DemoRoutePoint& point : points) {
        RouteDemoPoint recorded;
        recorded.position = point.position;
        recorded.value = point.value;
        recorded.speed = vehicleSpeed >= 0 ? vehicleSpeed : point.speed;
        recorded.turnAngle = routeDemoTurnAngle(point.bits);
        recorded.slowPoint = (point.bits & kRouteDemoSlowBit) != 0;
        recorded.noSignal = (point.bits & kRouteDemoNoSignalBit) != 0;
        file_.append(recorded);
    }
    if (!player_) player_ = std::make_unique<Player>(*this, pacer_);
    player_->runNumber = run_;
    player_->start();
    reportStatus(os::tr(u"Demo route started."));
}

void DemoRouteSource::stop() {
    ++run_;
    const bool kept = keptRoute_;
    keptRoute_ = false;
    if (kept) host_->clearRoute();
    if (player_) player_->stop();
    file_.reset();
    FixSource::stop();
    std::unique_ptr<os::Functor> continuation = std::move(continuation_);
    if (kept || continuation)
        host_->post(std::make_unique<RestoreStep>(life_, std::move(continuation), kept));
}

void DemoRouteSource::postRestart(std::uint32_t run) {
    host_->post(std::make_unique<RestartStep>(life_, run));
}

void DemoRouteSource::restart(std::uint32_t run) {
    // A stop came between the end of the route and this step.
    if (run != run_) return;
    continuation_ = std::make_unique<Continuation>(life_);
    host_->endDemoRequest();
}

}  // namespace gps
