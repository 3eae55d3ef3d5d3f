// The one-line status of a long operation: its text over a bar that fills
// as the operation goes on.  The map screen shows it as its status line,
// the route alternatives screen as the progress of its calculation.  The
// bar is as high as the skin's "MapProgressBarHeight" and as wide as its
// parent makes it.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/threads/StatusFlags.h"
#include "screens/mapscreen/MapControls.h"
#include "screens/mapscreen/controls/TextGauges.h"

namespace screens {

class ProgressStatusBar : public TextGaugeFill {
public:
    static constexpr std::int32_t kValueFont = 25;  // "MapGaugeValueFont"
    static constexpr std::int32_t kUnitFont = 26;   // "MapGaugeUnitsFont"

    explicit ProgressStatusBar(ui::Widget* parent);

    // The skin's "MapProgressBarHeight"; 0 without a skin.
    static std::int32_t barHeight();

    // An operation starts with its text at 0 %.
    void begin(const os::String& text);
    void setText(const os::String& text);
    // Percent; the bar clamps what it draws into 0 to 100.  Answers 1.
    std::int32_t setProgress(std::int32_t value);
    // No operation: no text, 0 %.
    void end();

    bool changed() override;
    void texts(os::String& value, os::String& unit) override;
    void drawTexts(graphics::Canvas& canvas) override;
    // Stretched across the parent at the skin's bar height.
    void onParentSet(ui::Widget* parent) override;

    bool active() const { return active_ != 0; }
    std::int32_t progress() const { return progress_; }
    const os::String& progressText() const { return statusText_; }

private:
    os::String statusText_;
    std::uint8_t active_ = 0;
    std::int32_t progress_ = 0;
    os::String drawnStatus_;
    std::int32_t drawnProgress_ = -1;
};

// The map screen's status line: the bar over the map while the map window
// is on top, which the map window's status calls reach through the layer.
class StatusProgressGauge final : public ProgressStatusBar, public MapControl {
public:
    explicit StatusProgressGauge(ui::Widget* parent) : ProgressStatusBar(parent) {}

    void beginStatus(const os::String& text, const os::String& title,
                     const os::StatusFlagsRef& flags) override;
    void setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) override;
    void setStatusText(const os::String& text) override;
    void endStatus() override;
    // The panels show the balloon only while it has a status to show.
    bool hasStatus() const override { return active(); }
};

}  // namespace screens
