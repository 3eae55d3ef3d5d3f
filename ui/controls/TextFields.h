#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "ui/core/Widget.h"

namespace graphics {
class Font;
class TextLayoutBase;
struct ImageSpec;
}  // namespace graphics

namespace ui {

// What a dialog text field hands to the on-screen keyboard entry dialog.
struct EntryDialogRequest {
    enum Kind : std::int32_t {
        kTextEntry = 0,
        kSecondEntry = 1,
        kFirstLayoutEntry = 2,
        kFurtherEntry = 3,
    };
    Kind kind = kTextEntry;
    std::int32_t mode = 0;  // -1 for input kind 3
    std::int32_t inputKind = 0;
    std::int32_t flag = 1;
    os::String caption;
    os::String captionContext;
    os::String text;
    os::String hint;
    std::int32_t maxLength = 0;
    bool password = false;
    os::Vector<char16_t> characters;
};

// Runs the entry dialog modally and destroys it; 1 when the user accepted, with the
// entered text in `text`.  The toolkit's own keyboard entry dialogs unless another
// runner is installed (tests install one that answers at once).
class EntryDialogs {
public:
    using Runner = std::int32_t (*)(const EntryDialogRequest& request, os::String& text);
    static void setRunner(Runner runner) { runner_ = runner; }
    static bool installed() { return runner_ != nullptr; }
    static std::int32_t run(const EntryDialogRequest& request, os::String& text);

private:
    static inline Runner runner_ = nullptr;
};

class TextEdit : public Widget {
public:
    static constexpr std::int32_t kChangedCommand = 2;
    static constexpr std::int32_t kClickedCommand = 8;
    static constexpr std::uint16_t kBackspaceKey = 8;
    static constexpr char16_t kBullet = 0x2022;

    enum SizeMode : std::int32_t { kSizePixels = 0, kSizeLines = 1, kSizeByLayout = 2 };

    // The field keeps a non-owning pointer to background; textLayout (owned) draws and
    // measures, the plain drawer when null.
    TextEdit(Widget* parent, const os::String& text, std::int32_t sizeMode, std::int32_t sizeValue,
             bool selectable, std::int32_t fontIndex, bool dimWhenDisabled,
             const graphics::ImageSpec* background, graphics::TextLayoutBase* textLayout = nullptr);
    ~TextEdit() override;

    void setSize(const Size& size) override;
    void layout() override;
    bool canFocus(Widget* candidate) override;
    void onClick(UIEvent& event) override;
    void onDrag(UIEvent& event) override;
    void onKey(UIEvent& event) override;
    void onChar(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    virtual const os::String& text() const;
    virtual void setText(const os::String& text);
    virtual void insertChar(char16_t c);
    virtual void insertText(const os::String& text);
    virtual void backspace();
    virtual os::String displayText() const;

    void updateLayout();
    void setCursor(std::int32_t index);
    void setSelection(std::int32_t start, std::int32_t end);
    std::int32_t charIndexAt(std::int32_t x, std::int32_t y);

    std::int32_t selectionStart() const { return selectionStart_; }
    std::int32_t selectionEnd() const { return selectionEnd_; }
    std::int32_t firstLine() const { return firstLine_; }
    std::int32_t scrollChars() const { return scrollChars_; }
    const graphics::Picture& frame() const { return frame_; }

    void setMaxLength(std::int32_t maxLength) { maxLength_ = maxLength; }
    std::int32_t maxLength() const { return maxLength_; }
    void setPassword(bool password) {
        password_ = password ? 1 : 0;
        dirty_ = 1;
    }
    bool password() const { return password_ != 0; }
    // The caret shows without the focus too, while the field is active: its
    // owner hands the dialog's blink on through setActive.
    void setShowCaretAlways(bool show) { showCaretAlways_ = show ? 1 : 0; }
    void setHint(const os::String& hint) {
        hint_ = hint;
        dirty_ = 1;
    }
    const os::String& hint() const { return hint_; }
    void setFontParameters(std::int32_t size, std::uint8_t flags0, std::uint8_t flags1, std::int32_t extra);

    // The text area: the frame's content rectangle over the widget.
    Rect textArea() const;

protected:
    struct Line {
        std::int32_t start = 0;  // display-text indices; end excludes the line break
        std::int32_t end = 0;
    };

    graphics::Font* currentFont() const;
    std::int32_t lineHeight(graphics::Font& font) const;
    std::int32_t textWidth(graphics::Font& font, const std::u16string& s, std::int32_t from,
                           std::int32_t to) const;
    // Where the frame's placement puts the line in area: left-to-right text
    // only (right-to-left text is mirrored from the right edge).
    std::int32_t lineLeft(graphics::Font& font, const std::u16string& s, const Line& line,
                          const Rect& area) const;
    std::vector<Line> breakLines(graphics::Font& font, const std::u16string& s, std::int32_t from,
                                 std::int32_t width) const;
    std::int32_t visibleLines(graphics::Font& font) const;
    bool onCrLf(std::int32_t index) const;
    void replaceSelection(const std::u16string& insert);

    os::String text_;
    std::uint8_t selectable_;
    std::int32_t sizeMode_;
    std::int32_t sizeValue_;
    std::uint8_t password_ = 0;
    std::uint8_t showCaretAlways_ = 0;
    std::int32_t selectionStart_ = 0;
    std::int32_t selectionEnd_ = 0;
    std::int32_t maxLength_ = 0;
    std::int32_t reserved2_ = 0;
    graphics::Picture frame_;
    std::int32_t firstLine_ = 0;
    std::int32_t scrollChars_ = 0;
    std::uint8_t dimWhenDisabled_;
    const graphics::ImageSpec* background_;
    std::int32_t fontIndex_;
    std::int32_t fontSize_ = 0;
    std::uint8_t fontFlags_[2] = {};
    std::int32_t fontExtra_ = 0;
    os::String hint_;
    std::unique_ptr<graphics::TextLayoutBase> textLayout_;
    std::int32_t appliedPadding_ = 0;
};

// A field that opens the keyboard entry dialog when tapped instead of taking typing.
class DialogTextEdit : public TextEdit {
public:
    static constexpr std::int32_t kPasswordBullets = 7;

    DialogTextEdit(Widget* parent, const os::String& text, std::int32_t sizeMode, std::int32_t sizeValue,
                   std::int32_t fontIndex, const graphics::ImageSpec* background, std::int32_t inputKind,
                   const os::String& caption, const os::String& captionContext,
                   graphics::TextLayoutBase* textLayout = nullptr);

    void onClick(UIEvent& event) override;
    os::String displayText() const override;

    void setCharacters(const os::Vector<char16_t>& characters) { characters_ = characters; }
    std::int32_t inputKind() const { return inputKind_; }

private:
    std::int32_t flag_ = 1;
    std::int32_t inputKind_;
    os::String caption_;
    os::String captionContext_;
    os::Vector<char16_t> characters_;
};

}  // namespace ui
