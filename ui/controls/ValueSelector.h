// The composite control of range settings: a track bar between a minus and
// a plus button, with two range texts under it (the smallest and the largest
// value, say).  The buttons step the low thumb by one; pointer changes of the
// bar reach onValueChanged through the bar's announcements.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "ui/core/Widget.h"

namespace os {
class EventConnections;
}

namespace ui {

class ClickableImage;
class SliderRow;
class TextLabel;
class TrackBar;
class TrackBarChanged;

class ValueSelector : public Widget {
public:
    // The range texts' skin font ("TrackBarRangeFont").
    static constexpr std::int32_t kRangeFont = 12;

    // With a track bar of its own.
    ValueSelector(Widget* parent, std::int32_t minimum, std::int32_t maximum, const os::String& lowText,
                  const os::String& highText, bool twoThumbs);
    // Around a given track bar, which becomes the selector's child.
    static ValueSelector* ValueSelectorWithBar(Widget* parent, TrackBar* trackBar, const os::String& lowText,
                                               const os::String& highText);
    // Unsubscribes from the bar before the parts go.
    ~ValueSelector() override;

    void layout() override;
    // Disables or enables each part; the selector's own state stays.
    void setDisabled(bool disabled) override;
    // After the children: a tap on minus or plus steps the low thumb by one
    // (without announcing).
    void handleEvent(UIEvent& event) override;

    // --- Virtual operations after the widget's ---------------------------------
    virtual std::int32_t partCount() const;
    // 0 minus button, 1 plus button, 2 track bar, 3 low text, 4 high text;
    // null for any other index.
    virtual Widget* part(std::int32_t index) const;
    // The user changed the bar with the pointer.  Empty here.
    virtual void onValueChanged();

    void setRangeTexts(const os::String& low, const os::String& high);

    TrackBar* trackBar() const { return trackBar_; }
    ClickableImage* minusButton() const { return minusButton_; }
    ClickableImage* plusButton() const { return plusButton_; }
    TextLabel* lowLabel() const { return lowLabel_; }
    TextLabel* highLabel() const { return highLabel_; }

protected:
    struct WithBar {};
    ValueSelector(WithBar, Widget* parent, TrackBar* trackBar, const os::String& lowText,
                  const os::String& highText);

private:
    void buildParts(const os::String& lowText, const os::String& highText);
    void updateTextColours();
    static void barChanged(void* selector, TrackBarChanged& event);

    ClickableImage* minusButton_ = nullptr;
    ClickableImage* plusButton_ = nullptr;
    TextLabel* lowLabel_ = nullptr;
    TextLabel* highLabel_ = nullptr;
    TrackBar* trackBar_ = nullptr;
    os::EventConnections* connections_ = nullptr;
};

// The selector of a slider row: the bar's announcements refresh the row's caption.
class SliderValueSelector : public ValueSelector {
public:
    SliderValueSelector(SliderRow* owner, TrackBar* trackBar, const os::String& lowText,
                        const os::String& highText);

    void onValueChanged() override;

    // --- After the selector's ------------------------------------------------
    // Refreshes the owner's caption.
    virtual void valueChanged();

    SliderRow* owner() const { return owner_; }

private:
    SliderRow* owner_;
};

}  // namespace ui
