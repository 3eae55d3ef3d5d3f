// The GPS state and the local time as the speed-camera objects read them,
// set by the test: a fix with or without a speed, and a wall clock that
// stands still.  Both are installed while the object lives.
#pragma once

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/log/LocalClock.h"
#include "warnings/objects/SpeedcamWarning.h"

namespace warnings::testing {

class FakeGps final : public SpeedcamFixSource, public os::LocalClock {
public:
    // A position without a speed, on a Monday at noon.
    FakeGps() : fixScope_(*this), clockScope_(*this) {
        fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
        time = os::DateTime::fromFields(2027, 1, 4, 12, 0, 0, 0, false);
    }

    void currentFix(app::GpsFix& out) override { out = fix; }
    os::DateTime now() override { return time; }

    void setSpeed(float kmh) {
        fix.speed = kmh;
        fix.flags |= app::GpsFix::FIX_SPEED;
    }
    void clearSpeed() { fix.flags &= ~app::GpsFix::FIX_SPEED; }
    void loseFix() { fix.flags = 0; }

    app::GpsFix fix;
    os::DateTime time;

private:
    ScopedSpeedcamFixSource fixScope_;
    os::ScopedLocalClock clockScope_;
};

}  // namespace warnings::testing
