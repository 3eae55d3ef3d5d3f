/*
 * Chooses which warnings appear as rows, paints each with a frame, an icon and its distance, and
 * turns clicks on them into commands. New lists, a new size or a row that has been passed make
 * selectRows() rebuild rows_ from all_ and active_. Painting then draws rows_ and notes each row's
 * rectangle in rowRects_, which event handling and collectRects() read. Clicks are thus matched
 * against the last painted layout, even if rows_ has changed since.
 */
#include "screens/warnings/WarningEventGauge.h"

#include <algorithm>

#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "screens/warnings/WarningIcons.h"
#include "warnings/types/SpeedcamTypes.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;
using warnings::WarningList;
using warnings::WarningObject;

namespace {

bool rowsSamePosition(const WarningObject& a, const WarningObject& b) {
    return a.position().x == b.position().x && a.position().y == b.position().y;
}

// Compares ids rather than pointers, so two objects with the same id count as one row.
bool rowHasId(const WarningList& rows, const WarningObject& warning) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const os::RefPtr<WarningObject>& row) { return row->id() == warning.id(); });
}

}  // namespace

WarningEventGauge::WarningEventGauge(ui::Widget* parent, const WarningSkin& skin,
                                     WarningGaugeEnvironment& environment)
    : ui::Widget(parent), skin_(skin), environment_(environment), strip_(1, skin, environment) {}

std::int32_t WarningEventGauge::rowHeight() const {
    return WarningIcons::naturalSize(img::kReEventGauge, skin_).height;
}

std::int32_t WarningEventGauge::spacing() const { return skin_.frameSpacing(img::kReEventGauge); }

// Rows need one gap fewer than their number, hence the added s. With a height of 180, a spacing of
// 4 and rows of 40, the inner height is 172 and (172 + 4) / 44 gives 4 rows. Without a usable area
// or step the answer is kMaxRows, which also avoids a division by zero.
std::int32_t WarningEventGauge::rowCount() const {
    const std::int32_t s = spacing();
    const ui::Rect inner(x(), y() + s, x() + width(), y() + height() - s);
    if (inner.isEmpty()) return kMaxRows;
    const std::int32_t step = rowHeight() + s;
    if (step <= 0) return kMaxRows;
    return std::min(kMaxRows, (inner.height() + s) / step);
}

// An object linked to an active warning counts as active as well, so a row showing it keeps its
// active rank and frame.
bool WarningEventGauge::isInActiveList(const WarningObject& warning) const {
    for (const os::RefPtr<WarningObject>& active : active_) {
        if (active->id() == warning.id()) return true;
        const os::RefPtr<WarningObject> linked = active->linkedObject();
        if (linked && linked->id() == warning.id()) return true;
    }
    return false;
}

void WarningEventGauge::setLists(const WarningList& all, const WarningList& active) {
    all_ = all;
    active_ = active;
    selectRows();
    environment_.requestUpdate();
}

void WarningEventGauge::onProgress() {
    for (const os::RefPtr<WarningObject>& row : rows_)
        if (row->distanceAhead() < 0.0f) {
            // selectRows() rewrites rows_, which this loop is walking, so the loop must end right
            // after it.
            selectRows();
            return;
        }
}

void WarningEventGauge::selectRows() {
    // A negative count would become a huge one in the unsigned type.
    const std::size_t f = static_cast<std::size_t>(std::max(0, rowCount()));
    WarningList candidates;
    for (const os::RefPtr<WarningObject>& warning : all_) {
        // A warning that is hidden or already passed gives its place to its linked object, if that
        // one is shown.
        if (warning->isShown() && warning->distanceAhead() >= 0.0f) {
            candidates.push_back(warning);
        } else if (os::RefPtr<WarningObject> linked = warning->linkedObject()) {
            if (linked->isShown()) candidates.push_back(linked);
        }
    }
    const auto activeFirst = [this](const os::RefPtr<WarningObject>& a, const os::RefPtr<WarningObject>& b) {
        const bool activeA = isInActiveList(*a);
        const bool activeB = isInActiveList(*b);
        if (activeA != activeB) return activeA;
        return warnings::compareWarningsByDistance(*a, *b) < 0;
    };
    rows_.clear();
    // The sort is stable, so warnings that compare equal keep their order from the list.
    std::stable_sort(candidates.begin(), candidates.end(), activeFirst);

    // The active ones first, one per position.
    const WarningObject* previous = nullptr;
    for (const os::RefPtr<WarningObject>& candidate : candidates) {
        // The active ones are in front, so the first inactive candidate ends this pass.
        if (rows_.size() >= f || !isInActiveList(*candidate)) break;
        if (previous != nullptr && rowsSamePosition(*candidate, *previous)) continue;
        rows_.push_back(candidate);
        previous = candidate.get();
    }

    // The next pass picks by distance alone, so the active ones lose their lead here.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const os::RefPtr<WarningObject>& a, const os::RefPtr<WarningObject>& b) {
                         return warnings::compareWarningsByDistance(*a, *b) < 0;
                     });
    // Then the nearest, one per position.
    const WarningObject* kept = nullptr;
    for (const os::RefPtr<WarningObject>& candidate : candidates) {
        if (rows_.size() >= f) break;
        if (kept != nullptr && rowsSamePosition(*candidate, *kept)) continue;
        // Set even when the candidate is already a row, so that a second object at the same spot
        // is passed over. Take active A, B at the same position sorted behind it, and C farther
        // away: with room for two the rows are A and C, and only a third place lets B in through
        // the last pass.
        kept = candidate.get();
        if (!rowHasId(rows_, *candidate)) rows_.push_back(candidate);
    }
    // Then whatever room is left.
    for (const os::RefPtr<WarningObject>& candidate : candidates) {
        if (rows_.size() >= f) break;
        if (!rowHasId(rows_, *candidate)) rows_.push_back(candidate);
    }
    // The passes append out of order: A, C, B from the example above becomes A, B, C when B and C
    // are both inactive.
    std::stable_sort(rows_.begin(), rows_.end(), activeFirst);
}

void WarningEventGauge::setSize(const ui::Size& size) {
    ui::Size asked = size;
    // The width asked for is ignored in favour of the frame image's. Right alignment adds one
    // spacing, which paint() takes off again at the right edge.
    asked.width = WarningIcons::naturalSize(img::kReEventGauge, skin_).width;
    if ((getFlags() & kAlignRight) != 0) asked.width += spacing();
    ui::Widget::setSize(asked);
    // Must follow the base call, because the number of rows depends on the new height.
    selectRows();
}

void WarningEventGauge::collectRects(os::Vector<ui::Rect>& list) {
    if (isHidden()) return;
    ui::Rect all;
    // Made of the painted rows, so nothing is reported before the first paint.
    for (const ui::Rect& r : rowRects_) all.unionWith(r);
    if (!all.isEmpty()) list.pushBack(all);
}

void WarningEventGauge::handleEvent(ui::UIEvent& event) {
    const ui::Point at = event.position();
    const auto row =
        std::find_if(rowRects_.begin(), rowRects_.end(), [&](const ui::Rect& r) { return r.contains(at); });
    switch (event.type) {
    case ui::UIEvent::kClick: {
        if (row == rowRects_.end()) return;
        const std::size_t index = static_cast<std::size_t>(row - rowRects_.begin());
        event.handled = 1;
        // The rectangles may outnumber the rows if these were selected again since the last paint;
        // such a click is consumed without a command.
        if (index >= rows_.size()) return;
        // An active row asks for the warnings to be restored, while any other row sends its own
        // object along.
        if (isInActiveList(*rows_[index]))
            event.postCommand(new ui::Command(kWarningsRestoreCommand, static_cast<const ui::Widget*>(this)));
        else
            event.postCommand(new WarningObjectCommand(this, rows_[index]));
        return;
    }
    case ui::UIEvent::kPress:
        if (row != rowRects_.end()) event.handled = 1;
        return;
    // Consumed wherever they happen, unlike a press, which counts only on a row.
    case ui::UIEvent::kRelease:
    case ui::UIEvent::kType9:
        event.handled = 1;
        return;
    default:
        ui::Widget::handleEvent(event);
    }
}

void WarningEventGauge::paint(graphics::Canvas& canvas) {
    if (environment_.routeState() == WarningGaugeEnvironment::kCalculatingRoute) return;
    const std::int32_t s = spacing();
    const std::int32_t shift = (getFlags() & kAlignRight) != 0 ? s : 0;
    ui::Rect area = bounds();
    area.x1 -= shift;
    area.y0 += s;
    area.y1 -= s;
    // Cleared before the check for an empty area, so a gauge without room keeps no clickable rows.
    rowRects_.clear();
    if (area.isEmpty()) return;
    strip_.begin(canvas, area, 0.0f);
    const std::int32_t g = rowHeight();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const WarningObject& warning = *rows_[i];
        const warnings::SpeedcamAlertRecord* record = warning.alertRecord();
        const ImageSpec* frame = &img::kReEventGauge;
        // Only an active camera gets a coloured state: the alert frame at overspeed level 3, the
        // warning frame at other levels. The record may be null, so it is tested first.
        if (record != nullptr && warnings::SpeedcamTypes::isCameraType(record->type) &&
            isInActiveList(warning))
            frame = record->overspeedLevel == 3 ? &img::kReEventGaugeAlert : &img::kReEventGaugeWarn;
        // With an area starting at 4, rows of 40 and a spacing of 4, the tops are at 4, 48 and 92.
        const std::int32_t top = area.y0 + static_cast<std::int32_t>(i) * (g + s);
        const ui::Rect rect(area.x0, top, area.x1, top + g);
        skin_.drawFrame(canvas, rect, *frame);
        WarningIcons::drawInBox(canvas, warning, skin_.innerRect(*frame, rect, 1), false, skin_);

        os::String value, unit;
        os::Units::distanceParts(value, unit, roundTo20Metres(warning.distanceAhead()), environment_.units());
        graphics::Color valueColour = 0, unitColour = 0;
        skin_.frameColours(*frame, valueColour, unitColour);
        strip_.drawValueUnit(skin_.innerRect(*frame, rect, 0), value, unit, valueColour, unitColour, false);
        // The clickable part includes the gap above the row and the margin on the right. With the
        // numbers above the rows take 0 to 44 and 44 to 88, leaving no dead strip between them.
        rowRects_.push_back(ui::Rect(rect.x0, rect.y0 - s, rect.x1 + shift, rect.y1));
    }
    strip_.end();
}

}  // namespace screens
