// What the warnings presenter hands its two gauges: the event gauge's column
// of the warnings ahead, and the notify gauge's panel with the road strip
// for the active ones.  The map screen makes the gauges and attaches them to
// the presenter each time it lays out its overlays.
//
// Application thread only.
#pragma once

#include "warnings/objects/WarningObject.h"

namespace ui {
class Widget;
}

namespace screens {

class WarningEventGaugeView {
public:
    virtual ~WarningEventGaugeView() = default;
    // Copies both lists, selects the rows and asks for a screen update.
    virtual void setLists(const warnings::WarningList& all, const warnings::WarningList& active) = 0;
    // Selects the rows again when a shown row has been passed.
    virtual void onProgress() = 0;
    // The warnings of the rows shown, in row order.
    virtual const warnings::WarningList& shownRows() const = 0;
    virtual ui::Widget& widget() = 0;
};

class WarningNotifyGaugeView {
public:
    virtual ~WarningNotifyGaugeView() = default;
    // Copies both lists and asks for a screen update.
    virtual void setLists(const warnings::WarningList& all, const warnings::WarningList& active) = 0;
    // The metres the engine advanced since its last progress event.
    virtual void advance(float metres) = 0;
    virtual ui::Widget& widget() = 0;
};

}  // namespace screens
