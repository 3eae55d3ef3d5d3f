// The on-screen keyboard: the keys of one keyboard layout, pressed with the
// pointer, with an enlarged hint of the pressed key, a choice among a key's
// characters on a long tap, and keys enabled by the characters the entry
// accepts.  Each released key becomes a key command that the owning dialog
// carries out on its text field.  MultiLayoutKeyboard chooses among the
// layouts of a kind: languages, the symbols layout and shift.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"
#include "ui/keyboard/KeyboardLayoutSet.h"

namespace graphics {
class Font;
struct ImageSpec;
}  // namespace graphics

namespace ui {

class MultiLayoutKeyboard;

// What a released key asks of the dialog: type 1 insert the text, 3 delete
// backwards, 9 and 10 move the caret, 20 confirm; the switch keys (16, 17,
// 19) are the keyboard's own matter.
class KeyDelegate final : public Command {
public:
    static constexpr std::int32_t kId = 7;
    KeyDelegate(const Widget* keyboard, std::int32_t keyType, const os::String& keyText)
        : Command(kId, keyboard), type(keyType), text(keyText) {}
    std::int32_t type;
    os::String text;
};

// The choice among a key's characters, shown above the key after a long tap.
class KeyAlternativesPopup {
public:
    // middleX and bottom: where it stands; cell: the key's size; area: the
    // bounds it keeps to horizontally; screenWidth decides on a second row.
    KeyAlternativesPopup(const os::String& chars, std::int32_t middleX, std::int32_t bottom, Size cell,
                         std::int32_t fontSize, const Rect& area, std::int32_t screenWidth);
    // Selects the character under the point, or none.
    void track(const Point& point);
    void paint(graphics::Canvas& canvas);

    const Rect& outer() const { return outer_; }
    const Rect& inner() const { return inner_; }
    const os::String& chars() const { return chars_; }
    std::int32_t perRow() const { return perRow_; }
    std::int32_t selected() const { return selected_; }
    // The selected character, or empty.
    os::String selectedText() const;

private:
    Rect outer_;
    Rect inner_;
    float anchor_ = 0.5f;
    os::String chars_;
    std::int32_t perRow_ = -1;
    std::int32_t fontSize_;
    std::int32_t selected_ = -1;
    Size cell_;
    std::int32_t rows_ = 1;
};

class Keyboard : public Widget {
public:
    // Each returns a new MultiLayoutKeyboard under parent (none: the caller places it).
    static MultiLayoutKeyboard* create(Widget* parent, std::int32_t kind);
    static MultiLayoutKeyboard* createAlphabetic(Widget* parent, std::uint16_t language);
    static MultiLayoutKeyboard* createCapitals(Widget* parent, std::uint16_t language, bool generated);
    static MultiLayoutKeyboard* createKind2(Widget* parent);
    static MultiLayoutKeyboard* createKind3(Widget* parent);

    explicit Keyboard(Widget* parent);
    ~Keyboard() override;

    // --- Keyboard's own operations ---
    // Null: every character.
    virtual void setAllowedChars(const os::String* chars);
    virtual bool hasCharFilter() const;
    virtual bool isCharAllowed(char16_t c) const;
    virtual void updateKey(std::int32_t index);
    virtual void releaseKey(UIEvent& event, const os::String& text);
    virtual void drawKey(graphics::Canvas& canvas, std::int32_t index);
    virtual void drawKeyHint(graphics::Canvas& canvas);
    virtual void drawKeyLabel(graphics::Canvas& canvas, const Rect& rect, const os::String& text,
                              graphics::Font& font, std::uint32_t textColour, std::uint32_t shadowColour);
    virtual void drawImageKey(graphics::Canvas& canvas, const Rect& rect, const graphics::ImageSpec* image,
                              std::int32_t type, const os::String& label);

    // --- Widget ---
    void setSize(const Size& size) override;
    void layout() override;
    bool canFocus(Widget* candidate) override;
    bool isAnimated() override { return true; }
    void handleEvent(UIEvent& event) override;
    void onLongTap(UIEvent& event) override;
    void onDrag(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void onActivate(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    void setBackspaceEnabled(bool enabled);
    // 0 while the entry is empty (or its caret stands at the start), 1
    // otherwise.  Entering mode 0 shifts the keys, so that an entry starts
    // with a capital; entering mode 1 takes the shift back.  A keyboard
    // without a shift key, or of capitals only, keeps its keys.
    void setInputMode(std::int32_t mode);
    std::int32_t inputMode() const { return inputMode_; }
    void setType4Enabled(bool enabled);
    void setType9Enabled(bool enabled);
    void setType10Enabled(bool enabled);
    void setShiftKeyEnabled(bool enabled);
    void setCapitals(bool capitals);
    // Turns the symbols layout on (remembering the layout shown) or off
    // (showing the remembered one again); nothing when it already is so.  A
    // keyboard of one layout has no symbols layout.
    virtual void setSymbolLayout(bool) {}
    // Disables the key of each character found on the layout shown, until
    // the keys are next refreshed.
    void disableKeysOf(const std::vector<char16_t>& chars);
    void refreshKeysOfType(std::int32_t type);
    void refreshAllKeys();
    void setLayout(KeyboardLayout* layout);
    void setPressedKey(std::int32_t index);
    bool isShifted() const;
    void toggleShift();

    // The screen the keyboard takes its height from (the application's screen
    // at construction).
    void setScreenSize(std::int32_t width, std::int32_t height);

    bool labelFits(std::int32_t size, std::int32_t key);
    // The baseline point of a label drawn in rect.
    static Point labelAnchor(const Rect& rect, char16_t first, graphics::Font& font);

    KeyboardLayout* currentLayout() const { return layout_; }
    std::int32_t pressedKey() const { return pressed_; }
    const std::vector<Rect>& keyRects() const { return rects_; }
    bool isKeyEnabled(std::int32_t index) const;
    bool shift() const { return shift_ != 0; }
    bool capitals() const { return capitals_ != 0; }
    std::int32_t charFontSize() const { return charFontSize_; }
    Rect contentArea() const {
        return Rect(contentX_, contentY_, contentX_ + contentW_, contentY_ + contentH_);
    }
    const KeyAlternativesPopup* popup() const { return popup_.get(); }
    // The first key whose rectangle holds the point, or -1.
    std::int32_t keyAt(const Point& point) const;
    // The image a key is drawn with: its own or the default of its type; null for none.
    const graphics::ImageSpec* keyImage(std::int32_t index) const;

    // Owners write it directly (no setter, as the dialogs expect).
    std::uint8_t hintsAllowed = 1;

protected:
    void computeFontSizes();
    bool isSymbolsLayout() const { return layout_ && layout_->isSymbols(); }
    void setKeyImage(std::int32_t index, const graphics::ImageSpec* image);

    KeyboardLayout* layout_ = nullptr;
    std::int32_t pressed_ = -1;
    std::vector<Rect> rects_;
    std::vector<std::uint8_t> enabled_;
    std::uint8_t allowAll_ = 1;
    std::vector<char16_t> allowed_;
    std::uint8_t shiftKeyEnabled_ = 1;
    std::uint8_t backspaceEnabled_ = 1;
    std::int32_t inputMode_ = 1;
    std::uint8_t type4Enabled_ = 1;
    std::uint8_t type10Enabled_ = 1;
    std::uint8_t type9Enabled_ = 1;
    std::uint8_t shift_ = 0;
    std::uint8_t capitals_ = 0;
    std::int32_t charFontSize_ = 0;
    std::int32_t functionFontSize_ = 0;
    std::int32_t hintFontSize_ = 0;
    std::int32_t contentX_ = 0, contentY_ = 0, contentW_ = 0, contentH_ = 0;
    std::int32_t screenWidth_ = 0, screenHeight_ = 0;
    std::unique_ptr<KeyAlternativesPopup> popup_;
};

class MultiLayoutKeyboard final : public Keyboard, private KeyboardLayoutListener {
public:
    MultiLayoutKeyboard(Widget* parent, std::int32_t kind);
    ~MultiLayoutKeyboard() override;

    void handleEvent(UIEvent& event) override;
    void updateKey(std::int32_t index) override;

    bool selectLanguage(std::uint16_t language);
    bool selectLanguageOrDefault(std::uint16_t language);
    std::uint16_t nextLanguage(bool includeSymbols) const;
    void switchLanguage();
    bool isSymbolsMode() const;
    void setSymbolLayout(bool on) override;
    void onLayoutsChanged();

    // Selects the image of the confirm key.
    void setAlternateImage(bool alternate);
    std::int32_t kind() const { return kind_; }
    const std::vector<KeyboardLayout*>& layouts() const { return layouts_; }
    std::int32_t currentIndex() const { return current_; }
    bool symbolsSwitchEnabled() const { return symbolsSwitch_ != 0; }

private:
    void layoutsChanged() override { onLayoutsChanged(); }
    void reloadLayouts();

    KeyboardLayoutSet& set_;
    KeyboardLayoutUse use_;
    std::int32_t kind_;
    std::vector<KeyboardLayout*> layouts_;
    std::int32_t current_ = -1;
    std::int32_t savedIndex_ = -1;
    std::uint8_t symbolsSwitch_ = 0;
    std::uint8_t alternateImage_ = 0;
};

}  // namespace ui
