// Controls bound to one typed setting each: a check box for a flag, a choice
// button for an enumeration, a text edit for a text and a path edit for a
// folder.  A control shows the setting's value when its binding is attached,
// writes the user's change back at once inside a settings update batch,
// shows its previous state again when the setting refuses the value, and
// follows changes made elsewhere when the registry tells it of them.
//
// Before a change is shown or written the control asks its binding whether
// it is locked; a locked change is explained by the binding and the control
// keeps what it showed.
//
// A binding is attached once: a later one is destroyed unread.  The control
// owns its binding.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/OptionList.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TrackBar.h"
#include "ui/settings/SettingBindings.h"

namespace ui {

class SettingCheckBox : public CheckButton {
public:
    static constexpr std::int32_t kFont = 11;  // "ControlsFont"

    SettingCheckBox(Widget* parent, const os::String& caption);
    ~SettingCheckBox() override;

    void bindSetting(SettingBinding* binding);
    void setChecked(std::uint8_t checked) override;
    void onSettingChanged();

    bool changedByUser() const { return changedByUser_ != 0; }
    SettingBinding* binding() const { return binding_.get(); }

private:
    BoundSettingListener listener_;
    std::unique_ptr<SettingBinding> binding_;
    std::uint8_t changedByUser_ = 0;
};

class SettingChoiceButton : public ChoiceButton {
public:
    SettingChoiceButton(Widget* parent, const os::TrText& title, bool embedFace,
                        const graphics::ImageSpec* image = nullptr,
                        const graphics::ImageSpec* pressedImage = nullptr,
                        graphics::TextLayoutBase* textLayout = nullptr);
    ~SettingChoiceButton() override;

    void bindSetting(SettingBinding* binding);
    // bindSetting of the binding wrapped in a ForwardingBinding.
    void wrapAndBind(SettingBinding* binding);
    // Writes the chosen item's value; an index outside the choices writes nothing.
    void setCurrentIndex(std::int32_t index);
    void setCurrent(std::int32_t index) override;
    // The setting's value for an item's value; pages with coded values override it.
    virtual std::int32_t toSettingValue(std::int32_t itemValue);
    // Asks the binding first: a locked setting keeps its list shut.
    void openChoiceList() override;
    // Rows that show a value none of their choices has, or that act on a
    // change, override it.
    virtual void onSettingChanged();

    bool changedByUser() const { return changedByUser_ != 0; }
    SettingBinding* binding() const { return binding_.get(); }

private:
    BoundSettingListener listener_;
    std::unique_ptr<SettingBinding> binding_;
    std::uint8_t changedByUser_ = 0;
};

class SettingTextEdit : public TextEdit {
public:
    SettingTextEdit(Widget* parent, const os::String& text, std::int32_t sizeMode, std::int32_t sizeValue,
                    bool selectable, std::int32_t fontIndex, bool dimWhenDisabled,
                    graphics::TextLayoutBase* textLayout = nullptr);
    ~SettingTextEdit() override;

    void bindSetting(SettingBinding* binding);
    // Writes only a text that differs from the one shown.
    void setText(const os::String& text) override;
    // Each edit writes the whole text.
    void insertChar(char16_t c) override;
    void insertText(const os::String& text) override;
    void backspace() override;
    void onSettingChanged();

    bool changedByUser() const { return changedByUser_ != 0; }
    SettingBinding* binding() const { return binding_.get(); }

private:
    // After an edit through the base: writes the text, or brings back previous.
    void writeEdit(const os::String& previous);

    BoundSettingListener listener_;
    std::unique_ptr<SettingBinding> binding_;
    std::uint8_t changedByUser_ = 0;
};

// A folder: shown through the process-wide path aliases, stored unresolved
// and in normal form.  It is not typed into; only setText changes it.
class SettingPathEdit : public TextEdit {
public:
    SettingPathEdit(Widget* parent, const os::String& text, std::int32_t sizeMode, std::int32_t sizeValue,
                    bool selectable, std::int32_t fontIndex, bool dimWhenDisabled,
                    graphics::TextLayoutBase* textLayout = nullptr);
    ~SettingPathEdit() override;

    void bindSetting(SettingBinding* binding);
    // Writes the path unless it equals the stored one in normal form.
    void setText(const os::String& path) override;
    void insertChar(char16_t c) override;
    void insertText(const os::String& text) override;
    void backspace() override;
    void onSettingChanged();

    bool changedByUser() const { return changedByUser_ != 0; }
    SettingBinding* binding() const { return binding_.get(); }

private:
    // The stored path; the empty text when it cannot be read.
    os::String storedPath();

    BoundSettingListener listener_;
    std::unique_ptr<SettingBinding> binding_;
    std::uint8_t changedByUser_ = 0;
};

// A number per thumb: the primary binding for thumb 0, the secondary one for
// thumb 1 of a two-thumb bar; a thumb the other pushed along to keep their
// gap is written with it.  A refused value is not caught here: the
// exception leaves valueChanged (the batch still closes) and the thumb keeps
// the refused value.
class SettingTrackBar : public TrackBar {
public:
    SettingTrackBar(Widget* parent, std::int32_t minimum, std::int32_t maximum, bool twoThumbs);
    ~SettingTrackBar() override;

    // Wraps each given binding in a ForwardingBinding and attaches them.
    void bindSettings(SettingBinding* primary, SettingBinding* secondary);
    // Both are destroyed unread when a primary binding is attached already.
    void attachBindings(SettingBinding* primary, SettingBinding* secondary);
    // A locked value puts the thumb back where the gesture began.
    void valueChanged(std::int32_t thumb, std::int32_t before) override;
    virtual void onSettingChanged();

    bool changedByUser() const { return changedByUser_ != 0; }
    SettingBinding* primary() const { return primary_.get(); }
    SettingBinding* secondary() const { return secondary_.get(); }

private:
    BoundSettingListener listener_;
    std::unique_ptr<SettingBinding> primary_;
    std::unique_ptr<SettingBinding> secondary_;
    std::uint8_t changedByUser_ = 0;
};

// An exclusive choice stored as the index of the selected option.  Every
// selection made through input is written, the option already selected too.
class SettingRadioGroup : public OptionList {
public:
    SettingRadioGroup(Widget* parent, const os::String& caption, bool header);
    ~SettingRadioGroup() override;

    void bindSetting(SettingBinding* binding);
    void wrapAndBind(SettingBinding* binding);
    // Unchecking is ignored; checking an option that is not selected writes it.
    void setChecked(std::int32_t index, bool checked) override;
    void handleEvent(UIEvent& event) override;
    void onSettingChanged();

    bool changedByUser() const { return changedByUser_ != 0; }
    SettingBinding* binding() const { return binding_.get(); }

private:
    // After a refused write: the option selected before, or the setting's value.
    void showRefused(std::int32_t previous);

    BoundSettingListener listener_;
    std::unique_ptr<SettingBinding> binding_;
    std::uint8_t changedByUser_ = 0;
};

// Independent options, each stored as a flag through its own binding: the
// binding added i-th belongs to option i.  Nothing is written before
// loadValues has shown the stored values.
class SettingOptionList : public OptionList {
public:
    SettingOptionList(Widget* parent, const os::String& caption, bool header);
    ~SettingOptionList() override;

    // Owned from here on; the list listens to it at once.
    void addBinding(SettingBinding* binding);
    // Shows every binding's value, once.
    void loadValues();
    void setChecked(std::int32_t index, bool checked) override;
    void handleEvent(UIEvent& event) override;
    // Every option read again; rows whose options depend on each other
    // override it to enforce that.
    virtual void onSettingChanged();

    bool changedByUser() const { return changedByUser_ != 0; }
    bool isLoaded() const { return loaded_ != 0; }

private:
    // The binding of option index, null for an option without one.
    SettingBinding* bindingOf(std::int32_t index) const;

    BoundSettingListener listener_;
    std::vector<std::unique_ptr<SettingBinding>> bindings_;
    std::uint8_t changedByUser_ = 0;
    std::uint8_t loaded_ = 0;
};

}  // namespace ui
