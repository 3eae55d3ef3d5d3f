// Fakes for the tests of the warning display: a skin whose pictures are
// known by name and have fixed sizes (every picture is drawn as a box of its
// own colour, so a golden shows the layout without any real picture), fonts
// whose widths follow their pixel size, a gauge environment with a settable
// clock, speed and route state, and warning objects with settable answers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/text/Units.h"
#include "guidance/route/RoutePoint.h"
#include "screens/warnings/WarningIcons.h"
#include "screens/warnings/WarningNotifyGauge.h"
#include "warnings/objects/WarningObject.h"

namespace screens::testing {

// The name of a registered skin picture by its number; "?" when none has it.
std::string warningImageName(std::int32_t id);
// "content", "content on frame", then " WxH" for sized pictures; "none" for
// kind 0; other kinds by their kind number ("kind 2").
std::string describeWarningImage(const graphics::ImageSpec& image);

class FakeWarningSkin final : public WarningSkin {
public:
    struct Drawn {
        std::string image;  // describeWarningImage
        ui::Rect rect;      // where its bitmap landed
    };
    struct Text {
        std::int32_t font = 0;
        std::int32_t pixelSize = 0;
        std::string text;
        ui::Point at;
    };

    FakeWarningSkin();

    bool imageSize(const graphics::ImageSpec& image, ui::Size& size) const override;
    ui::Rect innerRect(const graphics::ImageSpec& frame, const ui::Rect& rect,
                       std::int32_t state) const override;
    std::int32_t frameSpacing(const graphics::ImageSpec&) const override { return spacing; }
    void frameColours(const graphics::ImageSpec&, graphics::Color& value,
                      graphics::Color& unit) const override {
        value = 0xFFFFFFFFu;
        unit = 0xFFC0C0C0u;
    }
    bool drawImage(graphics::Canvas& canvas, const graphics::ImageSpec& image,
                   const ui::Point& at) const override;
    void drawFrame(graphics::Canvas& canvas, const ui::Rect& rect,
                   const graphics::ImageSpec& frame) const override;
    std::int32_t fontPixelSize(std::int32_t font) const override;
    std::int32_t lineHeight(std::int32_t, std::int32_t pixelSize) const override { return pixelSize + 2; }
    // Half the pixel size per character; every size asked for is kept.
    std::int32_t textWidth(std::int32_t font, std::int32_t pixelSize, const os::String& text) const override;
    // The texts drawn, in order.
    std::vector<std::string> drawnTexts() const;
    void drawText(graphics::Canvas& canvas, std::int32_t font, std::int32_t pixelSize, const os::String& text,
                  const ui::Point& at, graphics::Color colour) const override;
    bool colourBox(const os::String& name, std::int32_t size, graphics::ImageSpec& box) const override;
    bool colourBoxForIndex(std::uint32_t index, std::int32_t size, graphics::ImageSpec& box) const override;
    // A FakeWarning of a place category: "exit_to_poi_fuel.png" for the
    // category, "exit_to_poi_food.png" on "exit_to_poi_bl.png" for a brand.
    bool placeIcon(const warnings::WarningObject& place, const os::String& brandName,
                   graphics::ImageSpec& icon, graphics::ImageSpec& background) const override;
    std::int32_t brandNumber(const warnings::WarningObject& place) const override;
    os::String brandName(std::int32_t brandNumber) const override;

    // Natural sizes by picture name (24 x 24 when not given); missing names
    // cannot be had.
    std::map<std::string, ui::Size> sizes;
    std::set<std::string> missing;
    std::map<std::string, graphics::Color> colours;
    std::int32_t spacing = 0;
    std::int32_t margin = 2;
    std::int32_t dataFontSize = 20;
    std::int32_t unitsFontSize = 12;
    std::set<std::string> colourNames;
    std::map<std::int32_t, std::string> brands;

    mutable std::vector<Drawn> drawn;
    mutable std::vector<Text> texts;
    // {font, pixel size} of every measurement.
    mutable std::vector<std::pair<std::int32_t, std::int32_t>> widthSizes;

    // The drawn pictures whose description starts with the text.
    std::vector<Drawn> drawnStarting(const std::string& prefix) const;
    void clear() const {
        drawn.clear();
        texts.clear();
        widthSizes.clear();
    }

private:
    ui::Size naturalOf(const std::string& name) const;
    graphics::Color colourOf(const std::string& name) const;
};

class FakeGaugeEnvironment final : public WarningGaugeEnvironment {
public:
    class Units final : public os::UnitPreferences {
    public:
        void refresh() override {}
        bool groupDigits() const override { return false; }
    };

    std::int32_t routeState() const override { return state; }
    bool fixSpeed(float& kmh) const override {
        kmh = speed;
        return speedValid;
    }
    std::uint32_t tickCount() const override { return ticks; }
    const os::UnitPreferences& units() const override { return unitPreferences; }
    void requestUpdate() override { ++updates; }
    void repaintTopDialog() override { ++repaints; }

    std::int32_t state = 0;
    float speed = 0.0f;
    bool speedValid = false;
    std::uint32_t ticks = 0;
    Units unitPreferences;
    std::int32_t updates = 0;
    std::int32_t repaints = 0;
};

// A warning whose every answer is a field.  With a record it is a speed
// camera (the record's payload), with a route point a route point.
class FakeWarning final : public warnings::WarningObject {
public:
    FakeWarning();
    // A speed-camera warning of the type at distance metres, standing at x.
    static os::RefPtr<FakeWarning> camera(std::int32_t type, float distance, std::int32_t x = 0,
                                          std::int32_t limit = 0);

    warnings::WarningId id() const override { return idValue; }
    std::int32_t category() const override { return categoryValue; }
    std::int32_t sourceKind() const override { return 0; }
    bool isActive() const override { return active; }
    bool isShown() const override { return shown; }
    std::int32_t type() const override { return typeValue; }
    float distanceToAlert() const override { return alertDistance; }
    float distanceToEnd() const override { return endDistance; }
    float distanceAhead() const override { return ahead; }
    os::Point position() const override { return where; }
    void setShown(bool value) override { shown = value; }
    os::RefPtr<warnings::WarningObject> linkedObject() const override { return linked; }
    os::RefPtr<warnings::WarningDataView> dataView() const override;

    // Keeps the record's type and position in step with the object's.
    void useRecord(const warnings::SpeedcamAlertRecord& value);
    void useRoutePoint(const guidance::RoutePoint& value, std::int32_t category);

    warnings::WarningId idValue;
    std::int32_t categoryValue = warnings::kCameraCategory;
    bool active = false;
    bool shown = true;
    std::int32_t typeValue = 0;
    float alertDistance = 0.0f;
    float endDistance = 0.0f;
    float ahead = 0.0f;
    os::Point where{0, 0};
    os::RefPtr<warnings::WarningObject> linked;
    std::int32_t brand = 0;

    warnings::SpeedcamAlertRecord record;
    bool hasRecord = false;
    guidance::RoutePoint routePoint;
    bool hasRoutePoint = false;
};

// The warnings as a list of the display, in that order.
warnings::WarningList warningListOf(std::initializer_list<os::RefPtr<FakeWarning>> warnings);

}  // namespace screens::testing
