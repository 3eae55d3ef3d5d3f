/*
 * Turns key presses into a moving GPS position. The key methods adjust speed, heading and the fix
 * switch in State. Runner's loop wakes about three times a second, advances longitude and latitude
 * by the time that has passed and hands a fix to the FixSource given to start. A restart goes
 * through stop, prepare and start in that order, and the free functions at the end pass the keys
 * on to the process-wide instance.
 */
#include "gps/demo/KeyboardSimulation.h"

#include <cmath>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/system/Clock.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"
#include "gps/demo/PlaybackPacer.h"
#include "gps/source/FixSource.h"

namespace gps {

namespace {

constexpr float kKeyboardDegreesToRadians = 0.0174533f;

}  // namespace

// The key calls come from the application thread, the thread reads the
// values on its own: both under the lock.
struct KeyboardSimulation::State {
    mutable os::Mutex lock;
    float longitude = 0;  // degrees
    float latitude = 0;   // degrees
    float heading = 0;    // degrees
    float speed = 0;      // metres per second
    bool fixOn = true;
};

class KeyboardSimulation::Runner final : public os::Thread {
public:
    Runner(State& state, PlaybackPacer& pacer) : state_(state), pacer_(pacer) {}
    // Stops here rather than leaving it to the base class, because run uses members of Runner that
    // are gone once this destructor has finished.
    ~Runner() override { stop(); }

    void prepare(FixSource& reporter, const os::Point& mapCenter) {
        // Set without the lock: start calls prepare between stopping the old thread and starting
        // the new one. The remaining values do need it, since keys may be pressed at that moment.
        reporter_ = &reporter;
        os::MutexLock guard(state_.lock);
        state_.longitude = static_cast<float>(os::geo::unitsToDegrees(mapCenter.x));
        state_.latitude = static_cast<float>(os::geo::unitsToDegrees(mapCenter.y));
        state_.speed = 0;
        state_.heading = 0;
        state_.fixOn = true;
    }

protected:
    void run() override {
        os::Stopwatch stopwatch(true);
        bool wasOn = true;
        // Waiting comes first, so the first report follows one interval after the start, and a
        // stop during the wait ends the loop without another report.
        while (!pacer_.waitOrStop(stopEvent(), 333)) {
            reporter_->reportStatus(os::String(u"Simulation by keyboard."));
            // The step uses the measured time, not the nominal 333 ms, so a late pass moves the
            // position correspondingly further.
            const float seconds = static_cast<float>(stopwatch.stop()) * 0.001f;
            stopwatch.start();

            app::GpsFix fix;
            bool fixOn = false;
            {
                os::MutexLock guard(state_.lock);
                const float heading = state_.heading * kKeyboardDegreesToRadians;
                const float latitude = state_.latitude * kKeyboardDegreesToRadians;
                // The earth's circumference is taken as 40,000 km, so a metre is 360 / 40000000 =
                // 0.000009 degrees of latitude. A degree of longitude shrinks with the cosine of
                // the latitude: 10 m/s east for 0.333 s adds about 0.00003 degrees at the equator
                // and twice that at 60 degrees north.
                state_.longitude += state_.speed * os::fastSin(heading) * seconds * 360.0f /
                                    (os::fastCos(latitude) * 40000000.0f);
                state_.latitude += state_.speed * os::fastCos(heading) * seconds * 0.000009f;
                fixOn = state_.fixOn;
                fix.longitude = state_.longitude;
                fix.latitude = state_.latitude;
                fix.heading = state_.heading;
                fix.speed = std::fabs(state_.speed) * 3.6f;
            }
            // Losing the fix is reported once, on the pass that first sees it. Later passes send
            // only the status text, while the position above keeps moving.
            if (!fixOn && wasOn) {
                app::GpsFix lost;
                lost.fixMode = app::GpsFix::kModeInvalid;
                lost.flags = app::GpsFix::FIX_MODE | app::GpsFix::FIX_SIMULATED;
                reporter_->reportFix(lost, kCompleteFix);
            }
            wasOn = fixOn;
            if (!fixOn) continue;
            fix.fixMode = app::GpsFix::kMode3D;
            fix.time = os::DateTime(true);
            fix.flags = app::GpsFix::FIX_POSITION | app::GpsFix::FIX_HEADING | app::GpsFix::FIX_SPEED |
                        app::GpsFix::FIX_MODE | app::GpsFix::FIX_TIME | app::GpsFix::FIX_SIMULATED;
            reporter_->reportFix(fix, kCompleteFix);
        }
    }

private:
    State& state_;
    PlaybackPacer& pacer_;
    FixSource* reporter_ = nullptr;
};

KeyboardSimulation::KeyboardSimulation(PlaybackPacer* pacer)
    : state_(std::make_unique<State>()),
      runner_(std::make_unique<Runner>(*state_, pacer != nullptr ? *pacer : PlaybackPacer::realTime())) {}

// Runner holds a reference to State, so it has to go first.
KeyboardSimulation::~KeyboardSimulation() { runner_.reset(); }

KeyboardSimulation& KeyboardSimulation::instance() {
    static KeyboardSimulation simulation;
    return simulation;
}

bool KeyboardSimulation::start(FixSource& reporter, const os::Point& mapCenter) {
    runner_->stop();
    runner_->prepare(reporter, mapCenter);
    return runner_->start();
}

void KeyboardSimulation::stop() { runner_->stop(); }

bool KeyboardSimulation::isRunning() const { return runner_->hasRecord() && !runner_->isFinished(); }

bool KeyboardSimulation::simFaster() {
    {
        os::MutexLock guard(state_->lock);
        state_->speed += 1;
    }
    return isRunning();
}

bool KeyboardSimulation::simSlower() {
    {
        os::MutexLock guard(state_->lock);
        state_->speed -= 1;
        if (state_->speed < 0) state_->speed = 0;
    }
    return isRunning();
}

bool KeyboardSimulation::simTurnRight() {
    {
        os::MutexLock guard(state_->lock);
        state_->heading += 5;
        // Exactly 360 stays: from 355 a right turn gives 360, and the next gives 365 - 360 = 5.
        if (state_->heading > 360) state_->heading -= 360;
    }
    return isRunning();
}

bool KeyboardSimulation::simTurnLeft() {
    {
        os::MutexLock guard(state_->lock);
        state_->heading -= 5;
        // Here 0 stays: 5 becomes 0, and the next left turn gives -5 + 360 = 355.
        if (state_->heading < 0) state_->heading += 360;
    }
    return isRunning();
}

bool KeyboardSimulation::simToggleFix() {
    {
        os::MutexLock guard(state_->lock);
        state_->fixOn = !state_->fixOn;
    }
    return isRunning();
}

float KeyboardSimulation::speed() const {
    os::MutexLock guard(state_->lock);
    return state_->speed;
}

float KeyboardSimulation::heading() const {
    os::MutexLock guard(state_->lock);
    return state_->heading;
}

bool KeyboardSimulation::fixOn() const {
    os::MutexLock guard(state_->lock);
    return state_->fixOn;
}

bool simFaster() { return KeyboardSimulation::instance().simFaster(); }

bool simSlower() { return KeyboardSimulation::instance().simSlower(); }

bool simTurnRight() { return KeyboardSimulation::instance().simTurnRight(); }

bool simTurnLeft() { return KeyboardSimulation::instance().simTurnLeft(); }

bool simToggleFix() { return KeyboardSimulation::instance().simToggleFix(); }

}  // namespace gps
