// The speed cameras and hazards on the map: the warnings the engine lists,
// the active ones on top with the direction arrow of their camera, and, for
// developers (DevCmd_ShowSpeedcams), every object of the installed
// databases around the view, kept for a 3 x 3 views area until the view
// leaves it or the files or warning types change.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "screens/mapscreen/overlays/WarningsMapLayer.h"
#include "warnings/database/WarnRecord.h"
#include "warnings/objects/WarningObject.h"

namespace graphics {
class Canvas;
}

namespace os {
class EventConnections;
class EventDispatcher;
}  // namespace os

namespace warnings {
class SpeedcamRecords;
class WarningsListModel;
struct SpeedcamFilesChangedEvent;
struct WarningTypesChangedEvent;
}  // namespace warnings

namespace screens {

class WarningSkin;

// What the layer needs of one map frame.
class SpeedcamLayerView {
public:
    virtual ~SpeedcamLayerView() = default;
    virtual std::int32_t scaleLevel() const = 0;
    // The frame's clip rectangle in map units.
    virtual os::Rect clipRect() const = 0;
    virtual bool isPointVisible(const os::Point& point) const = 0;
    // In 1/256 pixel.
    virtual os::Point toScreen(const os::Point& point) const = 0;
    // The size of a map icon at that screen row.
    virtual std::int32_t iconSizeAtRow(std::int32_t row) const = 0;
    // Degrees.
    virtual float rotation() const = 0;
    virtual float tilt() const = 0;
    virtual graphics::Canvas& canvas() = 0;
};

class SpeedcamLayer final : public WarningsMapLayer {
public:
    // The level above which nothing is drawn while AutoZoom is off.
    static constexpr std::int32_t kPlainScaleLimit = 12;
    // The developer display shows the databases up to this level.
    static constexpr std::int32_t kDeveloperScaleLimit = 7;

    // The alert record of a database object for which no warning object
    // exists: its first controller's first type.
    using RecordFiller = warnings::SpeedcamAlertRecord (*)(const warnings::WarnRecord& record);

    // The alert record of the object's first controller and first type, as
    // a speed-camera warning of it would carry.
    static warnings::SpeedcamAlertRecord databaseRecord(const warnings::WarnRecord& record);

    // files may be null (no developer display); typeEvents is the
    // dispatcher of WarningTypesChangedEvent (the speed-camera module's).
    // None is owned.
    SpeedcamLayer(warnings::WarningsListModel& model, warnings::SpeedcamRecords* files,
                  os::EventDispatcher* typeEvents, const WarningSkin& skin,
                  RecordFiller filler = &SpeedcamLayer::databaseRecord);
    ~SpeedcamLayer() override;
    SpeedcamLayer(const SpeedcamLayer&) = delete;
    SpeedcamLayer& operator=(const SpeedcamLayer&) = delete;

    void draw(render::MapRenderContext& ctx) override;
    void drawFrame(SpeedcamLayerView& view);
    // One icon at its screen point; with direction, a camera with a
    // direction also gets its arrow.
    void drawItem(SpeedcamLayerView& view, const warnings::SpeedcamAlertRecord& record, bool withDirection);

    // The level above which the layer draws nothing.
    static std::int32_t scaleLimit();
    // The rotation of a camera's arrow on a view turned by rotation degrees.
    static float arrowRotation(std::int32_t heading, float rotation);

    // The developer display's records for the view's clip rectangle.
    const std::vector<warnings::WarnRecord>& cachedRecords(const os::Rect& clip);
    const os::Rect& cachedRect() const { return cacheRect_; }
    void resetCache();

private:
    void onFilesChanged(warnings::SpeedcamFilesChangedEvent&) { resetCache(); }
    void onTypesChanged(warnings::WarningTypesChangedEvent&) { resetCache(); }

    warnings::WarningsListModel& model_;
    warnings::SpeedcamRecords* files_;
    const WarningSkin& skin_;
    RecordFiller filler_;
    std::vector<warnings::WarnRecord> cache_;
    os::Rect cacheRect_;
    std::unique_ptr<os::EventConnections> connections_;
};

}  // namespace screens
