// The warning objects made from the speed-camera database: one per warning
// type of each controller of a record, measured along the path it was found
// on.  Zones (average speed, no overtaking) carry an extra object at their
// far end.  Each follows the vehicle on the path's position events: its
// distances, whether the driver is inside its alert zone, and how fast he is
// against the limit.  Application thread only.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>

#include "base/datetime/TimeRule.h"
#include "base/threads/EventHandlers.h"
#include "warnings/database/WarnRecord.h"
#include "warnings/engine/WarningSource.h"
#include "warnings/objects/WarningObject.h"

namespace app {
struct GpsFix;
}

namespace warnings {

// Where the speed-camera objects read the GPS state: the program's fix
// processor unless another source is installed (tests).
class SpeedcamFixSource {
public:
    virtual ~SpeedcamFixSource() = default;
    // Flags 0 without a fix.
    virtual void currentFix(app::GpsFix& out) = 0;

    // The installed source, else the application's fix processor.
    static void read(app::GpsFix& out);
    // Returns the previous source; null puts the fix processor back.  The
    // source must outlive its installation.
    static SpeedcamFixSource* install(SpeedcamFixSource* source);
};

class ScopedSpeedcamFixSource {
public:
    explicit ScopedSpeedcamFixSource(SpeedcamFixSource& source)
        : previous_(SpeedcamFixSource::install(&source)) {}
    ~ScopedSpeedcamFixSource() { SpeedcamFixSource::install(previous_); }
    ScopedSpeedcamFixSource(const ScopedSpeedcamFixSource&) = delete;
    ScopedSpeedcamFixSource& operator=(const ScopedSpeedcamFixSource&) = delete;

private:
    SpeedcamFixSource* previous_;
};

class SpeedcamWarning : public WarningObject {
public:
    // Path positions not yet reached.
    static constexpr float kUnset = FLT_MAX;
    // The lead before an object matched through the record's own links.
    static constexpr float kDefaultLead = 300.0f;
    // GPS flag of a known speed.
    static constexpr std::uint32_t kSpeedKnown = 0x100;
    // The scope index of an object matched through the record's own links.
    static constexpr std::int32_t kNoScope = -1;

    // One object per type of the controller, in the controller's type
    // order; zone-end types (43 to 45) and types beyond them are skipped.
    // scope is the index of the controller's scope link through which the
    // path was matched, or kNoScope; iterator is a cursor at or before the
    // object's links.  The distances are path positions until the first
    // position event.
    static WarningList createFor(const WarnRecord& record, std::int32_t controller, std::int32_t scope,
                                 const os::RefPtr<PathContext>& context, const PathIterator& iterator);
    // The alert record of that controller and type (level and speed 0).
    // Indices outside the record give type 46 and nothing else.
    static SpeedcamAlertRecord fillRecord(const WarnRecord& record, std::int32_t controller,
                                          std::int32_t typeIndex);
    // The category of a speed-camera type.
    static std::int32_t categoryOf(std::int32_t type);

    ~SpeedcamWarning() override;

    WarningId id() const override { return id_; }
    std::int32_t category() const override { return categoryOf(record_.type); }
    std::int32_t sourceKind() const override { return kSpeedcamSource; }
    bool isActive() const override { return active_; }
    bool isShown() const override { return shown_; }
    std::int32_t type() const override { return record_.type; }
    float distanceToAlert() const override { return distanceToAlert_; }
    float distanceToEnd() const override { return distanceToEnd_; }
    float distanceAhead() const override { return distanceAhead_; }
    os::Point position() const override { return os::Point{record_.x, record_.y}; }
    void setShown(bool shown) override { shown_ = shown; }
    os::RefPtr<WarningDataView> dataView() const override;

    // Metres of lead before the object at a speed (km/h): 10 seconds of
    // driving in direction mode 1, else 5; 50 m at 20 km/h or less.
    virtual float alertDistance(float speed) const;
    // The speed to show next to the object, rounded.
    virtual std::int32_t displaySpeed(float speed);
    // 0 to 3 from the displayed speed against the limit and the tolerance.
    virtual std::int32_t overspeedLevel() const;

    const SpeedcamAlertRecord& record() const { return record_; }
    // Path positions of the object and of its zone's end; zone lengths.
    float pathPosition() const { return position_; }
    float endPosition() const { return endPosition_; }
    float before() const { return before_; }
    float after() const { return after_; }

protected:
    SpeedcamWarning(const SpeedcamAlertRecord& record, const os::TimeRule& rule,
                    const os::RefPtr<PathContext>& context);

    // The overspeed level of the record as it stands.
    std::int32_t recordOverspeedLevel() const;
    // Zone ends never alert.
    virtual bool canAlert() const { return true; }

private:
    friend class SpeedcamWarningMaker;

    // Places the object along the path from the cursor on.
    void place(const WarnRecord& record, const WarnController& controller, std::int32_t scope,
               PathIterator cursor);
    // The distances as path positions, the id, the subscription.
    void start();
    void onPosition(PathPositionEvent& event);

    WarningId id_;
    SpeedcamAlertRecord record_;
    os::TimeRule timeRule_;
    os::RefPtr<PathContext> context_;
    float position_ = kUnset;
    float before_ = 0.0f;
    float after_ = 0.0f;
    float endPosition_ = kUnset;
    float distanceAhead_ = 0.0f;
    float distanceToAlert_ = 0.0f;
    float distanceToEnd_ = 0.0f;
    float speedAtChange_ = 0.0f;
    bool active_ = false;
    bool shown_ = true;
    std::unique_ptr<os::EventConnections> connections_;
};

class ZoneEndWarning;

// Types 18 to 30, 33 to 42 and negative types: no speed to judge.
class HazardWarning final : public SpeedcamWarning {
public:
    std::int32_t overspeedLevel() const override { return 0; }

private:
    friend class SpeedcamWarningMaker;
    using SpeedcamWarning::SpeedcamWarning;
};

// The far end of a zone: shown while the zone alerts and its camera point
// lies behind the vehicle.
class ZoneEndWarning final : public SpeedcamWarning {
public:
    bool isActive() const override { return false; }
    bool isShown() const override;
    float alertDistance(float) const override { return 0.0f; }
    // The zone's for an average-speed zone, else 0.
    std::int32_t overspeedLevel() const override;
    const SpeedcamWarning* zone() const { return zone_; }

protected:
    bool canAlert() const override { return false; }

private:
    friend class SpeedcamWarningMaker;
    friend class AverageSpeedZoneWarning;
    friend class NoOvertakingZoneWarning;
    using SpeedcamWarning::SpeedcamWarning;

    // Cleared when the zone goes first.
    const SpeedcamWarning* zone_ = nullptr;
};

// Type 1: the average speed since the camera point, once it is passed.
class AverageSpeedZoneWarning final : public SpeedcamWarning {
public:
    ~AverageSpeedZoneWarning() override;
    os::RefPtr<WarningObject> linkedObject() const override;
    std::int32_t displaySpeed(float speed) override;

private:
    friend class SpeedcamWarningMaker;
    using SpeedcamWarning::SpeedcamWarning;

    // -1 while no measurement runs.
    std::int64_t startTick_ = -1;
    std::int32_t startDistance_ = 0;
    os::RefPtr<ZoneEndWarning> end_;
};

// Types 31 and 32.
class NoOvertakingZoneWarning final : public SpeedcamWarning {
public:
    ~NoOvertakingZoneWarning() override;
    os::RefPtr<WarningObject> linkedObject() const override;

private:
    friend class SpeedcamWarningMaker;
    using SpeedcamWarning::SpeedcamWarning;

    os::RefPtr<ZoneEndWarning> end_;
};

}  // namespace warnings
