// Keyboard layouts: the keys a keyboard offers, arranged in sheets of rows of
// cells, with the sizes of wide or tall keys and the table that tells how
// much of the screen the keyboard takes.  A layout turns into key rectangles
// for an area; which sheet is used depends on the area's shape.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace graphics {
struct ImageSpec;
}

namespace ui {

// Key types: what a keyboard does with a released key.
enum KeyType : std::int32_t {
    kKeyChar = 1,
    kKeyBackspace = 3,
    kKeyType4 = 4,
    // Type 4 in a multi-line entry: a line break.
    kKeyNewLine = 4,
    kKeyLeft = 9,
    kKeyRight = 10,
    // The text entry dialogs' own: confirm, cancel and tab (single-line entries).
    kKeyOk = 11,
    kKeyCancel = 12,
    kKeyTab = 13,
    kKeyType14 = 14,
    kKeyType15 = 15,
    kKeyLanguage = 16,
    kKeySymbols = 17,
    kKeyType18 = 18,
    kKeyShift = 19,
    kKeyConfirm = 20,
    kKeyGap = 21,
};

class KeyboardKey {
public:
    // An empty label shows the first character (and the first shifted
    // character while shift is on).
    KeyboardKey(std::int32_t type, const os::String& chars, const os::String& shiftedChars,
                const os::String& label);
    virtual ~KeyboardKey() = default;
    KeyboardKey(const KeyboardKey&) = delete;
    KeyboardKey& operator=(const KeyboardKey&) = delete;

    virtual bool isImageKey() const { return false; }
    virtual void setLabel(const os::String& text);
    virtual const os::String& label(bool shift) const;
    virtual const os::String& chars(bool shift) const;

    // Only character keys type anything.  On the symbols layout the key types
    // what it shows for the shift state; elsewhere either of its sets counts.
    bool hasChar(char16_t c, bool symbolsLayout, bool shift) const;

    std::int32_t type() const { return type_; }
    const os::String& plainChars() const { return chars_; }
    const os::String& shiftedChars() const { return shiftedChars_; }
    const os::String& plainLabel() const { return label_; }

private:
    os::String label_;
    os::String shiftedLabel_;
    os::String chars_;
    os::String shiftedChars_;
    std::int32_t type_;
};

// A key drawn as an image: the keyboard sets the image, or falls back to the
// default image of the key's type.
class KeyboardImageKey final : public KeyboardKey {
public:
    KeyboardImageKey(std::int32_t type, const os::String& chars, const os::String& label)
        : KeyboardKey(type, chars, os::String(), label) {}
    bool isImageKey() const override { return true; }
    const graphics::ImageSpec* image = nullptr;
};

using KeyRef = std::shared_ptr<KeyboardKey>;

struct KeyboardCell {
    std::int16_t key = -1;   // -1 an empty cell
    std::int16_t size = -1;  // -1 a cell of 1.0 x 1.0
};

struct KeyboardSheet {
    std::vector<std::vector<KeyboardCell>> rows;
    float width = 0;  // key units
    float height = 0;
};

struct KeyboardHeightEntry {
    std::int32_t aspect = 0;  // screen width x 100 / screen height
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    std::int32_t percent = 0;
};

struct KeySize {
    float width = 1.0f;
    float height = 1.0f;
};

struct CellInfo {
    std::int32_t key = -1;
    float width = 1.0f;
    float height = 1.0f;
};

class KeyboardLayout {
public:
    // Layout kinds.
    static constexpr std::int32_t kAlphabetic = 0;
    static constexpr std::int32_t kSpecial2 = 2;
    static constexpr std::int32_t kSpecial3 = 3;
    static constexpr std::int32_t kOther = 4;
    static constexpr std::int32_t kGenerated = 5;
    static constexpr std::uint16_t kSymbolsLanguage = 0xFFFF;

    KeyboardLayout(std::int32_t kind, std::uint16_t language, const os::String& name);
    virtual ~KeyboardLayout() = default;
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // Whether the layout changed; only the generated layout does.
    virtual bool applyFilter(const std::vector<char16_t>& allowed);

    // The key's index, or -1 for null.
    std::int32_t addKey(KeyRef key);
    void setCell(std::int32_t sheet, std::int32_t row, std::int32_t column, std::int32_t key,
                 float widthFactor, float heightFactor);
    // A cell outside the layout reads as an empty 1.0 x 1.0 cell.
    CellInfo cell(std::int32_t column, std::int32_t row, std::int32_t sheet = -1) const;
    std::int32_t findKeyForChar(char16_t c) const;
    // A factor that is not a finite positive number counts as 1.0.
    std::int32_t sizeIndex(float widthFactor, float heightFactor);

    void computeExtents();
    void chooseSheet(std::int32_t width, std::int32_t height);
    // One rectangle per key (empty for keys without a cell) in the current sheet.
    void computeKeyRects(std::vector<os::Rect>& out, std::int32_t x0, std::int32_t y0, std::int32_t width,
                         std::int32_t height) const;
    // The keyboard's share of the screen height for this screen, 0 when no entry fits;
    // entries whose percent lies outside 1..100 are ignored.
    // Kept in double: percent x 0.01 in float makes 40 % of 480 lines come out at 191.
    double heightFraction(std::int32_t screenWidth, std::int32_t screenHeight) const;

    std::int32_t keyCount() const { return static_cast<std::int32_t>(keys_.size()); }
    KeyboardKey* key(std::int32_t index) const {
        return index >= 0 && index < keyCount() ? keys_[static_cast<std::size_t>(index)].get() : nullptr;
    }
    const std::vector<KeyboardSheet>& sheets() const { return sheets_; }
    std::vector<KeyboardHeightEntry>& heightTable() { return heights_; }
    const std::vector<KeySize>& sizes() const { return sizes_; }
    std::int32_t currentSheet() const { return currentSheet_; }
    std::int32_t kind() const { return kind_; }
    std::uint16_t language() const { return language_; }
    const os::String& name() const { return name_; }
    bool isSymbols() const { return language_ == kSymbolsLanguage; }

    // Whether a layout of this language and name passes the filters: the
    // language as lower-case hex must occur in languageFilter (language 0 always
    // passes), and a named layout must carry nameFilter, ignoring case.
    static bool matchesFilter(std::uint16_t language, const os::String& name,
                              const os::String& languageFilter, const os::String& nameFilter);

protected:
    void clearKeysAndSheets();

private:
    std::vector<KeyRef> keys_;
    std::vector<KeyboardSheet> sheets_;
    std::vector<KeyboardHeightEntry> heights_;
    std::vector<KeySize> sizes_;
    // sizes_ by the bits of the pair, so that a file with many sizes reads in linear time.
    std::unordered_map<std::uint64_t, std::int32_t> sizeLookup_;
    std::int32_t currentSheet_ = 0;
    std::int32_t kind_;
    std::uint16_t language_;
    os::String name_;
};

// The layout made in code from the characters an entry accepts: the digits,
// a backspace and one key per other allowed character.
class FilteredKeyboardLayout final : public KeyboardLayout {
public:
    FilteredKeyboardLayout();
    bool applyFilter(const std::vector<char16_t>& allowed) override;
    // Rebuilds with these characters and keeps them against later filters
    // while any were given.
    void setFilter(const std::vector<char16_t>& allowed);
    bool isFixed() const { return fixed_ != 0; }

private:
    void rebuild(const std::vector<char16_t>& allowed);
    std::uint8_t fixed_ = 0;
};

}  // namespace ui
