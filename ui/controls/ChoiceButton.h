// The drop-down field of forms and settings pages: a button that shows the
// text of the current choice and, when tapped, runs a full-screen list of all
// choices modally; a changed choice is reported to the dialog with command 5.
// LabeledChoiceButton puts a title above it inside a labelled edit box frame.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/PtrArray.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/Widget.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/lists/ListAdapter.h"

namespace graphics {
class TextLayoutBase;
}

namespace ui {

class ImageWidget;
class ListView;
class TextLabel;

struct Choice {
    os::String text;
    os::String detail;
    std::int32_t value = 0;
};

class ChoiceButton : public Widget {
public:
    // Posted with the button when a tap changed the choice.
    static constexpr std::int32_t kChangedCommand = 5;
    static constexpr std::int32_t kValueFont = 54;  // "InputFont"

    // The images default to "np_combobox.png" and "np_combobox_p.png".  With
    // embedFace the face sits on a panel of its own ("np_combobox_panel.png").
    // The button owns textLayout; null: a plain one-run layout.
    ChoiceButton(Widget* parent, const os::TrText& title, bool embedFace,
                 const graphics::ImageSpec* image = nullptr,
                 const graphics::ImageSpec* pressedImage = nullptr,
                 graphics::TextLayoutBase* textLayout = nullptr);
    ~ChoiceButton() override;

    // --- Widget ---------------------------------------------------------------------
    void layout() override;
    // While enabled and shown: the focused look and Enter open the list.
    bool canFocus(Widget* candidate) override;
    void onClick(UIEvent& event) override;
    void onActivate(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    bool isAnimated() override;
    void paint(graphics::Canvas& canvas) override;

    // --- Operations after the widget's -------------------------------------------------
    // Shows the choice at index; an index outside the choices shows nothing.
    virtual void setCurrent(std::int32_t index);
    // The first choice with that value; nothing when none has it.
    virtual void selectValue(std::int32_t value);
    // Runs the list of choices modally; the current index follows the row chosen.
    virtual void openChoiceList();

    void addChoice(const os::String& text, std::int32_t value);
    void addChoiceWithDetail(const os::String& text, const os::String& detail, std::int32_t value);
    void clear();

    // 0 and the empty string while no choice is current.
    std::int32_t currentValue() const;
    const os::String& currentText() const;
    std::int32_t currentIndex() const { return current_; }
    std::uint32_t choiceCount() const { return choices_.count(); }
    const Choice& choiceAt(std::uint32_t index) const { return *choices_[index]; }
    const os::TrText& title() const { return title_; }
    void setTitle(const os::TrText& title) { title_ = title; }

    ImageWidget* face() const { return face_; }
    ImageWidget* titlePanel() const { return titlePanel_; }
    TextLabel* valueLabel() const { return valueLabel_; }
    bool isPressed() const { return pressed_ != 0; }
    bool showsPressed() const { return pressedLook_ != 0; }

    // With it set, adding a choice while none is current makes it current.
    std::uint8_t refreshOnAdd = 1;

private:
    // The face's text colours and alignment for the value label.
    void applyFaceStyle();
    bool isValid(std::int32_t index) const {
        return index >= 0 && static_cast<std::uint32_t>(index) < choices_.count();
    }
    // Opens the list for a click or an activation.
    void openFromEvent(UIEvent& event);

    ImageWidget* face_ = nullptr;
    TextLabel* valueLabel_ = nullptr;
    ImageWidget* titlePanel_ = nullptr;
    graphics::ImageSpec image_;
    graphics::ImageSpec pressedImage_;
    std::uint8_t pressed_ = 0;
    std::uint8_t pressedLook_ = 0;
    os::PtrArray<Choice> choices_{true};
    std::uint8_t embedFace_;
    os::TrText title_;
    std::int32_t current_ = -1;
};

// The rows of a choice button's list: each choice's text, and its detail on
// a second line.
class ChoiceListAdapter : public ListAdapter {
public:
    // The selected row starts at the button's current index.  textLayout (not
    // owned; null: a plain one) lays the row texts out.
    explicit ChoiceListAdapter(ChoiceButton* button, graphics::TextLayoutBase* textLayout = nullptr);
    ~ChoiceListAdapter() override;

    std::int32_t count() override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    ChoiceButton* button() const { return button_; }

private:
    ChoiceButton* button_;
    std::unique_ptr<graphics::TextLayoutBase> ownLayout_;
    graphics::TextLayoutBase* layout_;
};

// The full-screen list of a choice button's choices.  Modal: the title shows
// Cancel and Ok; otherwise Back and Map, and Map returns to the map screen.
// Ok or a row activated makes the selected row the button's choice and ends
// the dialog with result 1; Cancel or Back leaves the choice as it was.
class ChoiceListDlg : public StdDlg {
public:
    static constexpr std::int32_t kAcceptedResult = 1;

    ChoiceListDlg(ChoiceButton* button, bool modal, graphics::TextLayoutBase* rowLayout = nullptr);
    ~ChoiceListDlg() override;

    // Scrolls the selected row into sight.
    void show() override;
    void onWidgetCommand(Widget* widget, Command& command) override;
    void accept() override;

    ChoiceButton* button() const { return button_; }
    ChoiceListAdapter* adapter() const { return adapter_.get(); }
    ListView* list() const { return list_; }
    bool isModal() const { return modal_ != 0; }

    ImageButton* leftButton = nullptr;
    ImageButton* rightButton = nullptr;

private:
    std::uint8_t modal_;
    ChoiceButton* button_;
    // Declared before the tree's owner would be deleted: the view, which
    // listens to the adapter, dies with the dialog's root first.
    std::unique_ptr<ChoiceListAdapter> adapter_;
    ListView* list_ = nullptr;
};

// A choice button under a title, inside the "np_label_editbox.png" frame.
class LabeledChoiceButton : public Widget {
public:
    static constexpr std::int32_t kTitleFont = 56;  // "LabeledEditBoxTitleFont"

    // The layouts (owned; null: plain ones) lay out the title and the value.
    LabeledChoiceButton(Widget* parent, const os::TrText& title,
                        graphics::TextLayoutBase* titleLayout = nullptr,
                        graphics::TextLayoutBase* valueLayout = nullptr);

    void setSize(const Size& size) override;
    void layout() override;
    // Taps anywhere on the widget go to the choice button.
    bool filterEvent(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    ChoiceButton* button() const { return button_; }
    TextLabel* titleLabel() const { return titleLabel_; }
    const graphics::Picture& framePicture() const { return frame_; }

private:
    graphics::Picture frame_;
    TextLabel* titleLabel_ = nullptr;
    ChoiceButton* button_ = nullptr;
};

}  // namespace ui
