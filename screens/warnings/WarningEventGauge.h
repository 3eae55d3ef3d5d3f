// The column of warning rows over the map: up to four rows, each the icon of
// a warning ahead and its distance, the active warnings first.  Rows of
// active camera warnings take a warning or alert background.  A tap on an
// active row brings the dismissed alerts back; a tap on any other row shows
// that warning's object.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "screens/warnings/WarningGaugeViews.h"
#include "screens/warnings/WarningNotifyGauge.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"
#include "warnings/objects/WarningObject.h"

namespace screens {

class WarningSkin;

// Command 31: show the row's object; the command carries the warning.
inline constexpr std::int32_t kWarningShowObjectCommand = 31;
// Command 33: an active row was tapped, the dismissed alerts come back.
inline constexpr std::int32_t kWarningsRestoreCommand = 33;

// The command of a tapped row that is not active: the gauge as its value,
// and the row's warning.
class WarningObjectCommand final : public ui::Command {
public:
    WarningObjectCommand(const ui::Widget* sender, os::RefPtr<warnings::WarningObject> warning)
        : ui::Command(kWarningShowObjectCommand, sender), warning(std::move(warning)) {}
    os::RefPtr<warnings::WarningObject> warning;
};

class WarningEventGauge final : public ui::Widget, public WarningEventGaugeView {
public:
    static constexpr std::int32_t kMaxRows = 4;

    WarningEventGauge(ui::Widget* parent, const WarningSkin& skin, WarningGaugeEnvironment& environment);

    // --- WarningEventGaugeView --------------------------------------------------------------
    void setLists(const warnings::WarningList& all, const warnings::WarningList& active) override;
    void onProgress() override;
    const warnings::WarningList& shownRows() const override { return rows_; }
    ui::Widget& widget() override { return *this; }

    // --- ui::Widget ------------------------------------------------------------------------
    void setSize(const ui::Size& size) override;
    void collectRects(os::Vector<ui::Rect>& list) override;
    void handleEvent(ui::UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    void selectRows();
    // How many rows the gauge's height takes, at most four.
    std::int32_t rowCount() const;
    // The warning's id is that of an active warning or of an active
    // warning's linked object.
    bool isInActiveList(const warnings::WarningObject& warning) const;
    // The rows drawn in the last paint, grown by the spacing, for taps.
    const std::vector<ui::Rect>& rowRects() const { return rowRects_; }
    const WarningRoadStrip& strip() const { return strip_; }

private:
    std::int32_t rowHeight() const;
    std::int32_t spacing() const;

    const WarningSkin& skin_;
    WarningGaugeEnvironment& environment_;
    warnings::WarningList all_;
    warnings::WarningList active_;
    warnings::WarningList rows_;
    WarningRoadStrip strip_;
    std::vector<ui::Rect> rowRects_;
};

}  // namespace screens
