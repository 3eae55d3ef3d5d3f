/*
 * Answers text and icon measurements from small tables and turns the drawing calls into records in
 * call order. Sizes are set up first through the setters; measuring and iconImage then read them,
 * and fonts without an entry fall back to the default metrics. Drawing calls do not consult the
 * tables: they store the boxes and points as given, in the caller's fixed-point units. The text
 * lookups afterwards walk those records from the first to the last.
 */
#include "render/testing/RecordingLabelTarget.h"

#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinData.h"

namespace render::testing {

RecordingLabelTarget::RecordingLabelTarget() = default;
RecordingLabelTarget::~RecordingLabelTarget() = default;

void RecordingLabelTarget::setFont(std::int32_t font, std::int32_t glyphWidth, std::int32_t lineHeight) {
    fonts_[font] = FontMetrics{glyphWidth, lineHeight};
}

void RecordingLabelTarget::setDefaultFont(std::int32_t glyphWidth, std::int32_t lineHeight) {
    default_ = FontMetrics{glyphWidth, lineHeight};
}

void RecordingLabelTarget::setIconSize(std::int32_t icon, std::int32_t width, std::int32_t height) {
    iconSizes_[icon] = os::Point{width, height};
    // Drops the bitmap made for the old size; without this iconImage would go on returning it.
    images_.erase(icon);
}

RecordingLabelTarget::FontMetrics RecordingLabelTarget::metrics(std::int32_t font) const {
    const auto it = fonts_.find(font);
    return it == fonts_.end() ? default_ : it->second;
}

os::Point RecordingLabelTarget::measureText(const os::String& text, std::int32_t font) {
    // Counted before the empty check, so measuring an empty text counts too.
    ++measures_;
    if (text.length() == 0) return os::Point{0, 0};
    const FontMetrics m = metrics(font);
    // With the default 6 by 12 metrics a text of length 3 measures 18 by 12; line breaks are not
    // treated specially.
    return os::Point{static_cast<std::int32_t>(text.length()) * m.glyphWidth, m.lineHeight};
}

std::int32_t RecordingLabelTarget::lineHeight(std::int32_t font) { return metrics(font).lineHeight; }

void RecordingLabelTarget::drawText(const os::String& text, const LabelTextLook& look, const os::Rect& box,
                                    std::int32_t alignment) {
    Record r;
    r.call = Call::Text;
    r.text = os::toUtf8String(text);
    r.look = look;
    r.box = box;
    r.alignment = alignment;
    records_.push_back(std::move(r));
}

void RecordingLabelTarget::drawTextAlong(const os::String& text, const LabelTextLook& look,
                                         const os::Point* points, std::int32_t count) {
    Record r;
    r.call = Call::TextAlong;
    r.text = os::toUtf8String(text);
    r.look = look;
    for (std::int32_t i = 0; i < count; ++i) {
        r.points.push_back(points[i]);
        // The box gathers the path's points, so a path record can be checked by extent as well as
        // point by point.
        r.box.extendByPoint(points[i]);
    }
    records_.push_back(std::move(r));
}

void RecordingLabelTarget::fillBox(const os::Rect& box, std::uint32_t fill, std::uint32_t frame) {
    Record r;
    r.call = Call::Box;
    r.box = box;
    r.fill = fill;
    r.frame = frame;
    records_.push_back(std::move(r));
}

os::RefPtr<graphics::Bitmap> RecordingLabelTarget::iconImage(const graphics::IconDescription& icon) {
    // iconB wins from 0 upwards, so iconB 0 with iconA 7 looks up number 0; iconA counts only when
    // iconB is negative.
    const std::int32_t number = icon.iconB >= 0 ? icon.iconB : icon.iconA;
    if (number < 0) return nullptr;
    const auto size = iconSizes_.find(number);
    if (size == iconSizes_.end()) return nullptr;
    // The bitmap is made on first request and kept, so later requests for the number return the
    // same object and a record's image pointer can be compared with it.
    auto& image = images_[number];
    if (!image) {
        image = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(size->second.x, size->second.y));
    }
    return image;
}

void RecordingLabelTarget::drawImage(const graphics::Bitmap& image, const os::Point& at) {
    Record r;
    r.call = Call::Image;
    // The corner is stored twice, giving a box without extent; the image's size is not part of the
    // record.
    r.box = os::Rect{at.x, at.y, at.x, at.y};
    r.image = &image;
    records_.push_back(std::move(r));
}

std::vector<std::string> RecordingLabelTarget::texts() const {
    std::vector<std::string> out;
    for (const Record& r : records_) {
        if (r.call == Call::Text || r.call == Call::TextAlong) out.push_back(r.text);
    }
    return out;
}

// The pointer leads into the record vector, so a further drawing call or clear() can invalidate
// it.
const RecordingLabelTarget::Record* RecordingLabelTarget::findText(const std::string& text) const {
    for (const Record& r : records_) {
        if ((r.call == Call::Text || r.call == Call::TextAlong) && r.text == text) return &r;
    }
    return nullptr;
}

}  // namespace render::testing
