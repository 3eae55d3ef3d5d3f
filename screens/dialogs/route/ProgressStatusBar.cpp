/*
 * Keeps the text and percentage of one running operation and draws both as a single bar. The
 * status calls just store state, and changed() compares it with what drawTexts last recorded, so a
 * new text or value counts as a change until it is drawn. StatusProgressGauge passes the map
 * screen's status calls on to the same state.
 */
#include "screens/dialogs/route/ProgressStatusBar.h"

#include "graphics/skin/SkinServices.h"
#include "ui/controls/ProgressBar.h"

namespace screens {

ProgressStatusBar::ProgressStatusBar(ui::Widget* parent)
    : TextGaugeFill(parent, barHeight(), kValueFont, kUnitFont) {
    layoutFlags_ = kFillWidth;
}

std::int32_t ProgressStatusBar::barHeight() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->mapProgressBarHeight() : 0;
}

void ProgressStatusBar::begin(const os::String& text) {
    statusText_ = text;
    active_ = 1;
    progress_ = 0;
}

void ProgressStatusBar::setText(const os::String& text) { statusText_ = text; }

std::int32_t ProgressStatusBar::setProgress(std::int32_t value) {
    progress_ = value;
    return 1;
}

void ProgressStatusBar::end() {
    statusText_ = os::String();
    active_ = 0;
    progress_ = 0;
}

bool ProgressStatusBar::changed() {
    return TextGaugeFill::changed() || !statusText_.equals(drawnStatus_) || progress_ != drawnProgress_;
}

void ProgressStatusBar::texts(os::String& value, os::String& unit) {
    value = os::String();
    // Both stay empty, because drawTexts draws the status text itself.
    unit = os::String();
}

void ProgressStatusBar::drawTexts(graphics::Canvas& canvas) {
    // Recorded with the drawing, so changed() stops reporting this text and value.
    drawnStatus_ = statusText_;
    drawnProgress_ = progress_;
    // The clamp touches the drawn fraction alone: 130 draws as 1.0, while progress_ keeps 130.
    double fraction = progress_ * 0.01;
    if (fraction < 0.0) fraction = 0.0;
    if (fraction > 1.0) fraction = 1.0;
    ui::drawProgressBar(canvas, fraction, statusText_, bounds());
}

void ProgressStatusBar::onParentSet(ui::Widget* parent) {
    ui::Widget::onParentSet(parent);
    // The skin may have changed since the bar was built.
    layoutFlags_ = kFillWidth;
    width_ = 0;
    height_ = barHeight();
}

void StatusProgressGauge::beginStatus(const os::String& text, const os::String& title,
                                      const os::StatusFlagsRef&) {
    // An operation without a text shows its title.
    begin(text.length() != 0 ? text : title);
}

void StatusProgressGauge::setStatusValue(std::int32_t value, const os::StatusFlagsRef&) {
    setProgress(value);
}

void StatusProgressGauge::setStatusText(const os::String& text) { setText(text); }

void StatusProgressGauge::endStatus() { end(); }

}  // namespace screens
