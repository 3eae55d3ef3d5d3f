#include "screens/warnings/WarningNotifyGauge.h"

#include <algorithm>
#include <cmath>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/route/RouteManagerSeam.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Clock.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "screens/warnings/WarningIcons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/BaseDlg.h"
#include "warnings/types/SpeedcamTypes.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;
using warnings::WarningList;
using warnings::WarningObject;

namespace {

// The speed below which a fix counts as standing still, km/h.
constexpr float kStandingSpeed = 5.0f;

std::int32_t roundStrip(float v) { return static_cast<std::int32_t>(std::lround(v)); }

std::int32_t makeOdd(std::int32_t v) { return v % 2 == 0 ? v + 1 : v; }

os::String withoutSpaces(const os::String& text) {
    os::String out;
    for (std::uint32_t i = 0; i < text.length(); ++i)
        if (text.c_str()[i] != u' ') out.appendChar(text.c_str()[i]);
    return out;
}

bool samePosition(const WarningObject& a, const WarningObject& b) {
    return a.position().x == b.position().x && a.position().y == b.position().y;
}

// Passed, and its zone lies after it.
bool passedWithZoneAfter(const WarningObject& warning, bool alsoBoth) {
    const warnings::SpeedcamAlertRecord* record = warning.alertRecord();
    if (record == nullptr || warning.distanceAhead() > 0.0f) return false;
    return record->directionMode == 1 || (alsoBoth && record->directionMode == 3);
}

bool isPlace(const WarningObject& warning) {
    return warning.category() == warnings::kFuelCategory || warning.category() == warnings::kFoodCategory;
}

ImageSpec pictureOfSize(const ImageSpec& picture, std::int32_t width, std::int32_t height) {
    return ImageSpec::vectorImage(-1, static_cast<std::int16_t>(picture.named.id),
                                  static_cast<std::uint16_t>(std::clamp(width, 1, 0xFFFF)),
                                  static_cast<std::uint16_t>(std::clamp(height, 1, 0xFFFF)), 0, 0, 0.0f,
                                  0.0f);
}

bool sortedByDistance(const os::RefPtr<WarningObject>& a, const os::RefPtr<WarningObject>& b) {
    return warnings::compareWarningsByDistance(*a, *b) < 0;
}

}  // namespace

// --- The environment -------------------------------------------------------------------------

std::int32_t LiveWarningGaugeEnvironment::routeState() const {
    return route_ != nullptr ? route_->getState() : 0;
}

bool LiveWarningGaugeEnvironment::fixSpeed(float& kmh) const {
    if (fixes_ == nullptr) return false;
    app::GpsFix fix;
    fixes_->publishedFix(fix);
    if (!fix.has(app::GpsFix::FIX_SPEED)) return false;
    kmh = fix.speed;
    return true;
}

std::uint32_t LiveWarningGaugeEnvironment::tickCount() const { return os::getTickCount(); }

const os::UnitPreferences& LiveWarningGaugeEnvironment::units() const { return os::ApplicationSeam::units(); }

void LiveWarningGaugeEnvironment::requestUpdate() {
    if (application_ != nullptr) application_->requestUpdate();
}

void LiveWarningGaugeEnvironment::repaintTopDialog() { ui::BaseDlg::markTopDirty(); }

float roundTo20Metres(float metres) { return 20.0f * std::trunc(metres / 20.0f + 0.5f); }

// --- The road strip ----------------------------------------------------------------------------

WarningRoadStrip::WarningRoadStrip(std::int32_t mode, const WarningSkin& skin,
                                   WarningGaugeEnvironment& environment)
    : mode_(mode), skin_(skin), environment_(environment) {}

void WarningRoadStrip::begin(graphics::Canvas& canvas, const ui::Rect& box, float range) {
    canvas_ = &canvas;
    savedClip_ = canvas.getClip();
    canvas.setClip(ui::Rect::intersection(savedClip_, box));
    box_ = box;
    if (box_.width() % 2 == 0) box_.x0 += 1;
    const std::int32_t width = box_.width();
    road_ = makeOdd(width * 45 / 100);
    roadCopy_ = road_;
    tenth_ = box_.height() / 10;
    const std::int32_t left = box_.x0 + (width - road_) / 2;
    roadBox_ = ui::Rect(left, box_.y0, left + road_, box_.y1);
    stripBox_ = roadBox_;
    stripBox_.y1 -= road_;
    textHeight_ = skin_.lineHeight(WarningSkin::kDataFont, skin_.fontPixelSize(WarningSkin::kDataFont));
    alert_ = 0;
    range_ = range;
    scale_ = 0.0f;
    const float s = static_cast<float>(environment_.tickCount() - lastTime_) / 1000.0f;
    offset_ = residual_ * std::max(0.0f, 1.0f - s) + speed_ / 3.6f * s;
}

void WarningRoadStrip::end() {
    if (canvas_ != nullptr) canvas_->setClip(savedClip_);
    canvas_ = nullptr;
}

void WarningRoadStrip::advance(float distance) {
    const std::uint32_t now = environment_.tickCount();
    const float driven = static_cast<float>(now - lastTime_) / 1000.0f * speed_ / 3.6f;
    lastTime_ = now;
    float kmh = 0.0f;
    speed_ = environment_.fixSpeed(kmh) && kmh > kStandingSpeed ? kmh : 0.0f;
    residual_ = offset_ = driven - distance;
}

void WarningRoadStrip::clearMotion() {
    speed_ = 0.0f;
    lastTime_ = 0;
    offset_ = 0.0f;
    residual_ = 0.0f;
}

void WarningRoadStrip::setItems(const WarningList& warnings, const os::RefPtr<WarningObject>& first,
                                const WarningList& active, bool alert, std::int32_t top) {
    remaining_ = kNoDistance;
    if (first) {
        remaining_ = first->distanceAhead();
        if (remaining_ <= 0.0f && first->linkedObject()) remaining_ = first->distanceToEnd();
    }
    if (top >= 0) {
        roadBox_.y0 = top;
        stripBox_.y0 = top + roundStrip(1.3f * static_cast<float>(road_)) - road_;
    }

    bool differ = warnings.size() != warnings_.size();
    for (std::size_t i = 0; !differ && i < warnings.size(); ++i)
        differ = !(warnings[i]->id() == warnings_[i]->id()) ||
                 warnings[i]->distanceAhead() != warnings_[i]->distanceAhead();
    if (differ) {
        WarningList all = warnings;
        for (const os::RefPtr<WarningObject>& warning : warnings)
            if (os::RefPtr<WarningObject> linked = warning->linkedObject()) all.push_back(linked);
        std::stable_sort(all.begin(), all.end(), sortedByDistance);
        rows_.clear();
        rowHeights_.clear();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const bool sameSpot = i > 0 && samePosition(*all[i], *all[i - 1]) &&
                                  all[i]->distanceAhead() == all[i - 1]->distanceAhead();
            if (!sameSpot || rows_.empty()) rows_.emplace_back();
            rows_.back().push_back(all[i]);
        }
        for (WarningList& row : rows_) {
            std::stable_sort(row.begin(), row.end(),
                             [](const os::RefPtr<WarningObject>& a, const os::RefPtr<WarningObject>& b) {
                                 return warnings::compareWarningsByType(*a, *b) < 0;
                             });
            if (row.size() > 2) row.resize(2);
            rowHeights_.push_back(
                roundStrip(static_cast<float>(road_) * (1.0f + 0.3f * static_cast<float>(row.size() - 1))));
        }
    }
    warnings_ = warnings;
    active_ = active;
    alert_ = alert ? 1 : 0;
    if (remaining_ != kNoDistance) stripBox_.y1 -= textHeight_ + 2 * tenth_;
    scale_ = range_ > 0.0f && stripBox_.height() > road_
                 ? static_cast<float>(stripBox_.height() - road_) / range_
                 : 0.0f;
}

std::int32_t WarningRoadStrip::px(float metres) const {
    return static_cast<std::int32_t>(scale_ * metres + 0.5f);
}

void WarningRoadStrip::computeRowPositions() {
    rowPositions_.clear();
    if (rows_.empty()) return;
    const float d0 = rows_[0].front()->distanceAhead();
    const std::int32_t y0 = stripBox_.y1 - road_ / 2 - px(d0 - offset_);
    for (const WarningList& row : rows_) rowPositions_.push_back(y0 + px(d0 - row.front()->distanceAhead()));
}

bool WarningRoadStrip::isStripActive(const WarningObject& warning) const {
    for (const os::RefPtr<WarningObject>& a : active_)
        if (a->id() == warning.id()) return true;
    return false;
}

void WarningRoadStrip::drawVertical(const ImageSpec& picture, std::int32_t width, std::int32_t top,
                                    std::int32_t length) {
    if (canvas_ == nullptr || length <= 0 || width <= 0) return;
    const std::int32_t middle = roadBox_.x0 + road_ / 2;
    skin_.drawImage(*canvas_, pictureOfSize(picture, width, length), ui::Point{middle - width / 2, top});
}

void WarningRoadStrip::drawRoadLine() {
    const std::int32_t w = makeOdd(tenth_);
    const std::int32_t top = stripBox_.y0;
    const std::int32_t fadeIn = 2 * road_;
    drawVertical(img::kReRoadBlueFadeinVgpb, w, top, fadeIn);
    if (remaining_ == kNoDistance) {
        drawVertical(img::kReRoadBlueVgpb, w, top + fadeIn, stripBox_.y1 + tenth_ - (top + fadeIn));
        return;
    }
    // The line fades out above the distance text and comes back below it.
    const std::int32_t textTop = stripBox_.y1 + tenth_;
    drawVertical(img::kReRoadBlueVgpb, w, top + fadeIn, textTop - 4 * w - (top + fadeIn));
    drawVertical(img::kReRoadBlueFadeoutVgpb, w, textTop - 4 * w, 4 * w);
    drawVertical(img::kReRoadBlueFadeinVgpb, w, textTop + textHeight_, 4 * w);
}

void WarningRoadStrip::drawZoneMarks() {
    const std::int32_t rayWidth = makeOdd(road_ * 70 / 100);
    const bool white = alert_ != 0;
    const ImageSpec& forward = white ? img::kReTraprayWhiteForwardVgpb : img::kReTraprayYellowForwardVgpb;
    const ImageSpec& backward = white ? img::kReTraprayWhiteBackwardVgpb : img::kReTraprayYellowBackwardVgpb;
    const ImageSpec& line = white ? img::kReRayWhiteVgpb : img::kReRayYellowVgpb;
    // Positions already marked, per kind (0 forward, 1 backward, 2 zone).
    std::vector<std::int32_t> marked[3];
    const auto firstAt = [&](std::int32_t kind, std::int32_t y) {
        for (const std::int32_t m : marked[kind])
            if (std::abs(m - y) < 2) return false;
        marked[kind].push_back(y);
        return true;
    };
    const auto rowOf = [&](const WarningObject& target) -> std::int32_t {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            for (const os::RefPtr<WarningObject>& w : rows_[i])
                if (w->id() == target.id()) return static_cast<std::int32_t>(i);
        return -1;
    };

    for (std::size_t i = 0; i < rows_.size() && i < rowPositions_.size(); ++i) {
        const std::int32_t y = rowPositions_[i];
        for (const os::RefPtr<WarningObject>& warning : rows_[i]) {
            const warnings::SpeedcamAlertRecord* record = warning->alertRecord();
            const os::RefPtr<WarningObject> linked = warning->linkedObject();
            if (record == nullptr || !isStripActive(*warning)) continue;
            if (!warnings::SpeedcamTypes::isCameraType(record->type) && !linked) continue;
            if (!linked) {
                const std::int32_t mode = record->directionMode;
                if ((mode == 0 || mode == 2 || mode == 3) && firstAt(0, y))
                    drawVertical(forward, rayWidth, y,
                                 px(warning->distanceAhead() - warning->distanceToAlert()));
                if ((mode == 1 || mode == 3) && firstAt(1, y)) {
                    const std::int32_t length = px(warning->distanceToEnd() - warning->distanceAhead());
                    drawVertical(backward, rayWidth, y - length, length);
                }
                continue;
            }
            if (!firstAt(2, y)) continue;
            const std::int32_t endRow = rowOf(*linked);
            if (endRow >= 0 && endRow < static_cast<std::int32_t>(rowPositions_.size())) {
                const std::int32_t endY = rowPositions_[static_cast<std::size_t>(endRow)];
                drawVertical(line, rayWidth, std::min(y, endY), std::abs(y - endY));
            } else {
                const std::int32_t length = px(linked->distanceAhead() - warning->distanceAhead());
                drawVertical(line, rayWidth, y - length, length);
            }
        }
    }
}

void WarningRoadStrip::drawStrip() {
    if (canvas_ == nullptr || stripBox_.height() <= road_) return;
    const ui::Rect clip = canvas_->getClip();
    canvas_->setClip(ui::Rect::intersection(clip, roadBox_));
    computeRowPositions();
    drawRoadLine();
    drawZoneMarks();
    for (std::size_t i = rows_.size(); i-- > 0;) {
        const WarningList& row = rows_[i];
        for (std::size_t k = row.size(); k-- > 0;) {
            const WarningObject& warning = *row[k];
            if (isPlace(warning) || passedWithZoneAfter(warning, true)) continue;
            const std::int32_t middle =
                rowPositions_[i] -
                static_cast<std::int32_t>(0.3f * static_cast<float>(road_) * static_cast<float>(k));
            const ui::Rect icon(roadBox_.x0, middle - road_ / 2, roadBox_.x0 + road_,
                                middle - road_ / 2 + road_);
            if (!icon.overlapsPixels(stripBox_)) continue;
            WarningIcons::drawInBox(*canvas_, warning, icon, false, skin_);
        }
    }
    canvas_->setClip(clip);
}

void WarningRoadStrip::drawDistance() {
    if (canvas_ == nullptr || remaining_ == kNoDistance) return;
    const float rounded = roundTo20Metres(remaining_);
    os::String value, unit;
    os::Units::distanceParts(value, unit, std::fabs(rounded), environment_.units());
    graphics::Color valueColour = 0, unitColour = 0;
    skin_.frameColours(mode_ == 0 ? img::kReNotifyGauge : img::kReEventGauge, valueColour, unitColour);
    const std::int32_t top = stripBox_.y1 + tenth_;
    const ui::Rect box(box_.x0, top, box_.x1, top + textHeight_);
    drawValueUnit(box, value, unit, valueColour, unitColour, true);
    if (rounded >= 0.0f) return;
    const std::int32_t markerWidth = roundStrip(1.8f * static_cast<float>(tenth_));
    const std::int32_t textLeft = lastGroupLeft_;
    if (markerWidth <= 0 || textLeft - markerWidth < box_.x0) return;
    const ImageSpec marker =
        ImageSpec::vectorImage(-1, static_cast<std::int16_t>(img::kReBehindMarkerVgpb.named.id),
                               static_cast<std::uint16_t>(markerWidth), 1, 0, 0, 0.0f, 0.0f);
    ui::Size size;
    if (!skin_.imageSize(marker, size)) return;
    skin_.drawImage(*canvas_, marker, ui::Point{textLeft - markerWidth, box.y1 - size.height});
}

void WarningRoadStrip::drawCursor() {
    if (canvas_ == nullptr) return;
    const ImageSpec& cursor = alert_ != 0 ? img::kReCursorWhiteVgpb : img::kReCursorBlackVgpb;
    skin_.drawImage(*canvas_, pictureOfSize(cursor, road_, road_), ui::Point{roadBox_.x0, box_.y1 - road_});
}

void WarningRoadStrip::drawValueUnit(const ui::Rect& box, const os::String& value, const os::String& unit,
                                     graphics::Color valueColour, graphics::Color unitColour, bool compact) {
    const std::int32_t n = compact ? 2 : 1;
    const std::int32_t boxWidth = box.width();
    std::int32_t valueSize = skin_.fontPixelSize(WarningSkin::kDataFont);
    std::int32_t unitSize = skin_.fontPixelSize(WarningSkin::kUnitsFont);
    const auto valueWidth = [&](const os::String& text) {
        return skin_.textWidth(WarningSkin::kDataFont, valueSize, text);
    };
    const auto unitWidth = [&] { return skin_.textWidth(WarningSkin::kUnitsFont, unitSize, unit); };

    os::String shown = value;
    std::int32_t vw = valueWidth(shown);
    std::int32_t uw = unitWidth();
    std::int32_t gap = 0;
    lastFactor_ = 1.0f;
    if (boxWidth / n < vw / n + uw) {
        shown = withoutSpaces(value);
        vw = valueWidth(shown);
    }
    if (boxWidth / n < vw / n + uw) {
        shown = value;
        vw = valueWidth(shown);
        if (vw + uw > boxWidth) {
            shown = withoutSpaces(value);
            vw = valueWidth(shown);
        }
        const std::int32_t space = valueWidth(os::String(u" "));
        if (unit.length() != 0 && vw + space + uw <= boxWidth) gap = space;
        if (vw + gap + uw > boxWidth) {
            const std::int32_t fullValue = valueSize;
            const std::int32_t fullUnit = unitSize;
            float factor = 0.9f;
            while (factor > 0.4f) {
                valueSize = static_cast<std::int32_t>(static_cast<float>(fullValue) * factor);
                unitSize = static_cast<std::int32_t>(static_cast<float>(fullUnit) * factor);
                vw = valueWidth(shown);
                uw = unitWidth();
                lastFactor_ = factor;
                if (vw + gap + uw <= boxWidth) break;
                factor -= 0.1f;
            }
            // When nothing fitted, the fonts of the last factor (near 0.5)
            // stay.
        }
    }
    if (canvas_ == nullptr) return;
    const std::int32_t group = vw + gap + uw;
    const std::int32_t left = box.x0 + (boxWidth - group) / 2;
    const std::int32_t valueHeight = skin_.lineHeight(WarningSkin::kDataFont, valueSize);
    const std::int32_t unitHeight = skin_.lineHeight(WarningSkin::kUnitsFont, unitSize);
    const std::int32_t top = box.y0 + (box.height() - valueHeight) / 2;
    lastGroupLeft_ = left;
    skin_.drawText(*canvas_, WarningSkin::kDataFont, valueSize, shown, ui::Point{left, top}, valueColour);
    if (unit.length() != 0)
        skin_.drawText(*canvas_, WarningSkin::kUnitsFont, unitSize, unit,
                       ui::Point{left + vw + gap, top + valueHeight - unitHeight}, unitColour);
}

// --- The notify gauge ----------------------------------------------------------------------------

WarningNotifyGauge::WarningNotifyGauge(ui::Widget* parent, const WarningSkin& skin,
                                       WarningGaugeEnvironment& environment)
    : ui::Widget(parent), skin_(skin), environment_(environment), strip_(0, skin, environment) {}

void WarningNotifyGauge::setLists(const WarningList& all, const WarningList& active) {
    all_ = all;
    active_ = active;
    environment_.requestUpdate();
}

void WarningNotifyGauge::setSize(const ui::Size& size) {
    if (size.height != height()) strip_.clearMotion();
    ui::Size asked = size;
    asked.width = WarningIcons::naturalSize(img::kReNotifyGauge, skin_).width;
    if ((getFlags() & kAlignRight) != 0) asked.width += skin_.frameSpacing(img::kReNotifyGauge);
    ui::Widget::setSize(asked);
}

bool WarningNotifyGauge::setHidden(bool hidden) {
    if (hidden) strip_.clearMotion();
    return ui::Widget::setHidden(hidden);
}

void WarningNotifyGauge::handleEvent(ui::UIEvent& event) {
    if (event.type == ui::UIEvent::kClick) {
        event.handled = 1;
        event.postCommand(new ui::Command(kWarningsDismissCommand, static_cast<const ui::Widget*>(this)));
        return;
    }
    if (event.type == ui::UIEvent::kPress) {
        event.handled = 1;
        return;
    }
    ui::Widget::handleEvent(event);
}

void WarningNotifyGauge::paint(graphics::Canvas& canvas) {
    header_.clear();
    if (environment_.routeState() == WarningGaugeEnvironment::kCalculatingRoute || active_.empty()) return;
    bool alert = false;
    for (const os::RefPtr<WarningObject>& warning : active_) {
        const warnings::SpeedcamAlertRecord* record = warning->alertRecord();
        if (record != nullptr && record->overspeedLevel == 3) alert = true;
    }
    const ImageSpec& frame = alert ? img::kReNotifyGaugeAlert : img::kReNotifyGauge;
    const std::int32_t s = skin_.frameSpacing(img::kReNotifyGauge);
    ui::Rect area = bounds();
    if ((getFlags() & kAlignRight) != 0) area.x1 -= s;
    area.y0 += s;
    area.y1 -= s;
    if (area.isEmpty()) return;
    skin_.drawFrame(canvas, area, frame);
    const ui::Rect inner = skin_.innerRect(frame, area, 0);
    strip_.begin(canvas, inner, WarningRoadStrip::kNotifyRange);
    const std::int32_t t = strip_.tenth();
    const std::int32_t h = strip_.textHeight();

    // Header: one icon per type, at most three, overlapping.
    for (std::size_t i = 0; i < active_.size() && header_.size() < 3; ++i) {
        if (i > 0 && active_[i]->type() == active_[i - 1]->type()) continue;
        header_.push_back(active_[i]);
    }
    const std::int32_t n = static_cast<std::int32_t>(header_.size());
    const float spread = 1.0f + static_cast<float>((n - 1) * (n - 1)) / static_cast<float>(n);
    std::int32_t f = 6 * t;
    const std::int32_t innerWidth = inner.width();
    std::int32_t total = roundStrip(static_cast<float>(f) * spread);
    std::int32_t left = inner.x0 + (innerWidth - total) / 2;
    if ((innerWidth - total) / 2 < 0) {
        f = roundStrip(static_cast<float>(innerWidth) / spread);
        total = roundStrip(static_cast<float>(f) * spread);
        left = inner.x1 - total;
    }
    const float shift = static_cast<float>(f) * static_cast<float>(n - 1) / static_cast<float>(n);
    const std::int32_t iconTop = inner.y0;
    for (std::int32_t i = n; i-- > 0;) {
        const std::int32_t x = left + static_cast<std::int32_t>(shift * static_cast<float>(i));
        WarningIcons::drawInBox(canvas, *header_[static_cast<std::size_t>(i)],
                                ui::Rect(x, iconTop, x + f, iconTop + f), true, skin_);
    }
    const std::int32_t iconBottom = iconTop + f;

    // The speed that matters for a speed camera.
    const warnings::SpeedcamAlertRecord* record = active_.front()->alertRecord();
    if (record != nullptr && warnings::SpeedcamTypes::isSpeedType(record->type)) {
        os::String value, unit;
        float kmh = 0.0f;
        bool known = false;
        if (record->type == 1) {
            kmh = static_cast<float>(record->displayedSpeed);
            known = true;
        } else {
            known = environment_.fixSpeed(kmh);
        }
        if (known)
            os::Units::formatSpeed(value, unit, kmh, environment_.units(), false);
        else
            value = os::String(u"-");
        graphics::Color valueColour = 0, unitColour = 0;
        skin_.frameColours(frame, valueColour, unitColour);
        const std::int32_t top = iconBottom + t / 2;
        strip_.drawValueUnit(ui::Rect(inner.x0, top, inner.x1, top + h), value, unit, valueColour, unitColour,
                             false);
    }

    // The strip starts with the nearest warning still ahead of its zone.
    WarningList sorted = active_;
    std::stable_sort(sorted.begin(), sorted.end(), sortedByDistance);
    os::RefPtr<WarningObject> first = sorted.front();
    for (const os::RefPtr<WarningObject>& warning : sorted)
        if (!passedWithZoneAfter(*warning, false)) {
            first = warning;
            break;
        }
    strip_.setItems(all_, first, active_, alert, iconBottom + h + t);
    strip_.drawStrip();
    strip_.drawDistance();
    strip_.drawCursor();
    strip_.end();
    environment_.repaintTopDialog();
}

}  // namespace screens
