// The horizontal slider of the settings pages: one thumb, or two thumbs that
// select a range kept at least minGap apart.  The pointer drags a thumb or
// taps it to a place; Left and Right move the active thumb by one, Up and
// Down choose the thumb.  The track is rendered once per size into two
// off-screen bitmaps (plain and "selected"); painting copies them and puts
// the thumbs on top.
//
// Changes the user makes with the pointer are announced on the bar's own
// dispatcher (TrackBarChanged, no data: listeners read the bar); a finished
// gesture or a key also calls the virtual valueChanged, the hook through
// which a setting-bound bar writes its setting.
//
// Thumb indexes: 0 is the low thumb, 1 the high one.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/threads/EventDispatcher.h"
#include "graphics/raster/core/Image.h"
#include "ui/core/Widget.h"

namespace graphics {
struct ImageSpec;
}
namespace os {
class EventConnections;
}

namespace ui {

// Announced when the user changed a value of a track bar.
class TrackBarChanged : public os::TypedEvent<TrackBarChanged> {};

class TrackBar : public Widget {
public:
    using Callback = void (*)(void* target, TrackBarChanged& event);

    // Half of the pointer slop around a thumb, in skin size units (the whole
    // slop is 30 units).
    static constexpr std::int32_t kSlopUnits = 30;

    TrackBar(Widget* parent, std::int32_t minimum, std::int32_t maximum, bool twoThumbs);
    ~TrackBar() override;

    void layout() override;
    // Cancels a drag in progress.
    void setDisabled(bool disabled) override;
    // Takes the keyboard focus while enabled and shown, so that the arrow keys reach it.
    bool canFocus(Widget* candidate) override;
    // The focused bar shows its active thumb pressed: a focus change repaints.
    void onFocusChanged() override;
    // The bounds grown by the half slop on every side.
    bool getTapArea(Rect& area) override;
    void onClick(UIEvent& event) override;
    void onDrag(UIEvent& event) override;
    void onKey(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    // --- Virtual operations after the widget's ---------------------------------
    virtual void paintThumbs(graphics::Canvas& canvas);
    // A finished user change of the thumb; before is its value when the
    // gesture began.  Empty here.
    virtual void valueChanged(std::int32_t thumb, std::int32_t before);

    // Sets the thumb, clamped as the user's changes are, without announcing.
    void setValue(std::int32_t value, std::int32_t thumb);
    // A gap the values already miss pushes the high thumb up (and the low
    // one down where the maximum stops it), without announcing.
    void setMinGap(std::int32_t gap);

    // Subscribes callback, called with the connections' owner, to the
    // announcements of dispatcher (a bar's changedEvents()).
    static void addListener(os::EventConnections& connections, os::EventDispatcher& dispatcher,
                            Callback callback);
    os::EventDispatcher& changedEvents() { return *changed_; }

    // The left edge of a thumb's image.  Note the argument: 1 asks for the
    // low thumb, 0 for the high one.
    std::int32_t valueToPixel(std::int32_t which) const;
    // The value at a pointer x, not rounded; the minimum while the bar has
    // no range or no room for its thumb.
    float pixelToValue(std::int32_t px) const;

    std::int32_t minimum() const { return minimum_; }
    std::int32_t maximum() const { return maximum_; }
    std::int32_t lowValue() const { return lowValue_; }
    std::int32_t highValue() const { return highValue_; }
    std::int32_t minGap() const { return minGap_; }
    std::int32_t activeThumb() const { return activeThumb_; }
    bool twoThumbs() const { return twoThumbs_ != 0; }
    bool isDragging() const { return dragging_ != 0; }
    std::int32_t thumbWidth() const { return thumbWidth_; }
    const graphics::RenderTarget& trackImage() const { return trackImage_; }
    const graphics::RenderTarget& selectedTrackImage() const { return selectedTrackImage_; }

protected:
    // The only writer of the values.
    void setValueInternal(double value, std::int32_t thumb, bool announce);
    void dragTo(std::int32_t x);
    void cancelDrag();
    std::int32_t slop() const;
    static void drawTrackImage(graphics::RenderTarget& target, const graphics::ImageSpec& image,
                               const graphics::Point& size);

    std::uint8_t twoThumbs_;
    std::uint8_t activeThumb_ = 0;
    std::int32_t minimum_;
    std::int32_t maximum_;
    std::int32_t lowValue_;
    std::int32_t highValue_;
    std::int32_t minGap_ = 0;
    std::uint8_t dragging_ = 0;
    std::int32_t thumbWidth_ = 0;
    std::int32_t thumbHeight_ = 0;
    graphics::RenderTarget trackImage_;
    graphics::RenderTarget selectedTrackImage_;
    std::int32_t pressLow_ = 0;
    std::int32_t pressHigh_ = 0;
    std::int32_t pressValue_ = 0;
    std::uint8_t dragMoved_ = 0;
    // A press of the current gesture hit a thumb (pressLow and pressHigh are
    // this gesture's).
    std::uint8_t pressFollowed_ = 0;
    std::unique_ptr<os::EventDispatcher> changed_;

private:
    void readThumbSize();
    // The free width over the range; 0 where either is empty.
    float scale() const;
};

}  // namespace ui
