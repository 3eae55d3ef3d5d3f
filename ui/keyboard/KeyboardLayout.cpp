/*
 * Builds a layout cell by cell, measures its sheets and turns the sheet that suits an area into
 * key rectangles. Keys, sheets and sizes refer to one another by index, so a key has to be added
 * before a cell can name it. Once the cells are set, computeExtents must run, then chooseSheet,
 * then computeKeyRects, since each step reads what the one before it stored. The filtered layout
 * follows the same path, but makes its keys in code and starts over for each new set of
 * characters.
 */
#include "ui/keyboard/KeyboardLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/text/Locale.h"

namespace ui {

namespace {

os::String firstChar(const os::String& text) {
    return text.isEmpty() ? os::String() : os::String::fromChar(text.c_str()[0]);
}

bool contains(const os::String& text, char16_t c) { return text.find(c) >= 0; }

// The largest cell coordinates a layout takes: a cell index is kept in 16 bits
// and the reader's counts are 16-bit too.
constexpr std::int32_t kMaxCoordinate = 0xFFFF;

}  // namespace

// --- KeyboardKey -------------------------------------------------------------------------

KeyboardKey::KeyboardKey(std::int32_t type, const os::String& chars, const os::String& shiftedChars,
                         const os::String& label)
    : label_(label.isEmpty() ? firstChar(chars) : label),
      shiftedLabel_(label.isEmpty() ? firstChar(shiftedChars) : os::String()),
      chars_(chars),
      shiftedChars_(shiftedChars),
      type_(type) {}

// Clears the shifted label as well; otherwise label(true) would go on showing the old shifted text
// over the new one.
void KeyboardKey::setLabel(const os::String& text) {
    label_ = text;
    shiftedLabel_ = os::String();
}

// Falls back to the plain label, so a key without a shifted label looks the same in both states.
// The reference points into the key and ends with it.
const os::String& KeyboardKey::label(bool shift) const {
    return shift && !shiftedLabel_.isEmpty() ? shiftedLabel_ : label_;
}

const os::String& KeyboardKey::chars(bool shift) const {
    return shift && !shiftedChars_.isEmpty() ? shiftedChars_ : chars_;
}

// With chars "a" and shifted "A", 'A' is found on an ordinary layout even with shift off. On the
// symbols layout the same call finds it only with shift on, because chars(shift) picks a single
// set.
bool KeyboardKey::hasChar(char16_t c, bool symbolsLayout, bool shift) const {
    if (type_ != kKeyChar) return false;
    if (symbolsLayout) return contains(chars(shift), c);
    return contains(chars_, c) || contains(shiftedChars_, c);
}

// --- KeyboardLayout ----------------------------------------------------------------------

KeyboardLayout::KeyboardLayout(std::int32_t kind, std::uint16_t language, const os::String& name)
    : kind_(kind), language_(language), name_(name) {}

// A layout with fixed keys ignores the characters and reports that nothing changed.
bool KeyboardLayout::applyFilter(const std::vector<char16_t>&) { return false; }

std::int32_t KeyboardLayout::addKey(KeyRef key) {
    if (!key) return -1;
    keys_.push_back(std::move(key));
    return static_cast<std::int32_t>(keys_.size()) - 1;
}

// Gives equal factor pairs one shared entry in sizes_. The first 2.0 x 1.0 cell adds entry 0 and
// later ones get 0 back, while 1.0 x 1.0 needs no entry and gives -1.
std::int32_t KeyboardLayout::sizeIndex(float widthFactor, float heightFactor) {
    // Negative, zero or non-finite factors would turn the key geometry into
    // nonsense (and its integer sums into overflows).
    if (!std::isfinite(widthFactor) || !(widthFactor > 0)) widthFactor = 1.0f;
    if (!std::isfinite(heightFactor) || !(heightFactor > 0)) heightFactor = 1.0f;
    if (widthFactor == 1.0f && heightFactor == 1.0f) return -1;
    // The two floats are joined bit by bit into one 64-bit lookup key. This is exact: NaN and zero
    // were replaced above, so equal factors have equal bits.
    std::uint32_t w, h;
    std::memcpy(&w, &widthFactor, sizeof w);
    std::memcpy(&h, &heightFactor, sizeof h);
    const std::uint64_t bits = (static_cast<std::uint64_t>(w) << 32) | h;
    if (const auto it = sizeLookup_.find(bits); it != sizeLookup_.end()) return it->second;
    // A cell keeps the index in 16 bits: past that the size cannot be told apart.
    if (sizes_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) return -1;
    // sizes_ and sizeLookup_ grow together; an entry missing from the lookup would be added a
    // second time.
    sizes_.push_back({widthFactor, heightFactor});
    const std::int32_t index = static_cast<std::int32_t>(sizes_.size()) - 1;
    sizeLookup_.emplace(bits, index);
    return index;
}

// Grows sheets, rows and cells as needed, so cells may arrive in any order and skipped places read
// as empty 1.0 x 1.0 cells. Coordinates out of range are ignored, and setting a cell again
// overwrites it.
void KeyboardLayout::setCell(std::int32_t sheet, std::int32_t row, std::int32_t column, std::int32_t key,
                             float widthFactor, float heightFactor) {
    if (sheet < 0 || row < 0 || column < 0 || sheet > kMaxCoordinate || row > kMaxCoordinate ||
        column > kMaxCoordinate)
        return;
    if (sheets_.size() <= static_cast<std::size_t>(sheet))
        sheets_.resize(static_cast<std::size_t>(sheet) + 1);
    auto& rows = sheets_[static_cast<std::size_t>(sheet)].rows;
    if (rows.size() <= static_cast<std::size_t>(row)) rows.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = rows[static_cast<std::size_t>(row)];
    if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(static_cast<std::size_t>(column) + 1);
    KeyboardCell& target = cells[static_cast<std::size_t>(column)];
    const KeyboardKey* k = this->key(key);
    // A cell that names no key of this layout stays empty but keeps its place,
    // so a damaged index can never reach past the key rectangles.
    target.key = k && k->type() != kKeyGap && key <= std::numeric_limits<std::int16_t>::max()
                     ? static_cast<std::int16_t>(key)
                     : std::int16_t{-1};
    // The size is kept even when the key is -1, so a gap still takes up its own width and height.
    target.size = static_cast<std::int16_t>(sizeIndex(widthFactor, heightFactor));
}

// A negative sheet, the default, means the current one. A cell's size of -1 leaves width and
// height at the 1.0 that CellInfo starts with.
CellInfo KeyboardLayout::cell(std::int32_t column, std::int32_t row, std::int32_t sheet) const {
    CellInfo info;
    if (sheet < 0) sheet = currentSheet_;
    if (sheet < 0 || static_cast<std::size_t>(sheet) >= sheets_.size()) return info;
    const auto& rows = sheets_[static_cast<std::size_t>(sheet)].rows;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return info;
    const auto& cells = rows[static_cast<std::size_t>(row)];
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size()) return info;
    const KeyboardCell& c = cells[static_cast<std::size_t>(column)];
    info.key = c.key;
    if (c.size >= 0 && static_cast<std::size_t>(c.size) < sizes_.size()) {
        info.width = sizes_[static_cast<std::size_t>(c.size)].width;
        info.height = sizes_[static_cast<std::size_t>(c.size)].height;
    }
    return info;
}

// The lowest index wins when several keys carry the character. Shift is passed as off, so on a
// symbols layout only the plain characters are searched.
std::int32_t KeyboardLayout::findKeyForChar(char16_t c) const {
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i]->hasChar(c, isSymbols(), false)) return static_cast<std::int32_t>(i);
    return -1;
}

// A sheet is as wide as its widest row and as high as the lowest edge a cell reaches. A key of
// height 2.0 in row 0 makes the sheet 2 units high even if no second row exists. Empty cells count
// too.
void KeyboardLayout::computeExtents() {
    for (std::size_t s = 0; s < sheets_.size(); ++s) {
        KeyboardSheet& sheet = sheets_[s];
        float width = 0, height = 0;
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            float rowWidth = 0;
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const CellInfo info = cell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r),
                                           static_cast<std::int32_t>(s));
                rowWidth += info.width;
                height = std::max(height, static_cast<float>(r) + info.height);
            }
            width = std::max(width, rowWidth);
        }
        sheet.width = width;
        sheet.height = height;
    }
}

// Picks the sheet whose key unit comes closest to 1.1 times as wide as high. For 480 x 200, a 6 x
// 2 sheet has units of 80 x 100 and scores 0.8, while an 11 x 1 sheet scores about 0.22, so the
// first is taken. On a tie the earlier sheet stays, and sheet 0 is kept when none can be scored.
void KeyboardLayout::chooseSheet(std::int32_t width, std::int32_t height) {
    float best = 0;
    currentSheet_ = 0;
    for (std::size_t s = 0; s < sheets_.size(); ++s) {
        const KeyboardSheet& sheet = sheets_[s];
        // A sheet without extent or an area without height has no shape to compare.
        if (!(sheet.width > 0) || !(sheet.height > 0) || height <= 0 || width <= 0) continue;
        float d = (static_cast<float>(width) / sheet.width) / (static_cast<float>(height) / sheet.height);
        // Folds ratios above 1.1 back below it, so units too wide and too tall by the same factor
        // score alike: 2.2 becomes 0.55, the score of a true 0.55.
        if (d > 1.1f) d = 1.21f / d;
        if (d > best) {
            best = d;
            currentSheet_ = static_cast<std::int32_t>(s);
        }
    }
}

namespace {

// Converting a double outside the int range is undefined, so such values end at the limits. The
// negated comparisons also catch NaN, which becomes the minimum.
std::int32_t truncateToInt(double v) {
    if (!(v > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (!(v < std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// A percent outside 1..100 would make the keyboard vanish, turn negative or outgrow the screen.
bool usablePercent(const KeyboardHeightEntry& e) { return e.percent >= 1 && e.percent <= 100; }

}  // namespace

// Walks the current sheet row by row, and each cell starts where the one before it ended, so
// neighbours leave no gap. The result is indexed like the keys; a key set in several cells keeps
// the rectangle of the last one.
void KeyboardLayout::computeKeyRects(std::vector<os::Rect>& out, std::int32_t x0, std::int32_t y0,
                                     std::int32_t width, std::int32_t height) const {
    out.assign(keys_.size(), os::Rect(0, 0, 0, 0));
    if (currentSheet_ < 0 || static_cast<std::size_t>(currentSheet_) >= sheets_.size()) return;
    const KeyboardSheet& sheet = sheets_[static_cast<std::size_t>(currentSheet_)];
    if (!(sheet.width > 0) || !(sheet.height > 0)) return;
    // Whatever the factors, every key stays inside the area, so that sums of
    // its coordinates cannot overflow.
    const std::int32_t xEnd = clampToInt(static_cast<std::int64_t>(x0) + std::max(width, 0));
    const std::int32_t yEnd = clampToInt(static_cast<std::int64_t>(y0) + std::max(height, 0));
    // The key width keeps its fraction and the row height is cut to whole pixels. Three columns in
    // 100 pixels end at 33, 67 and 100; three rows in 100 pixels are 33 high each and leave one
    // pixel over at the bottom.
    const float kw = static_cast<float>(width) / sheet.width;
    const std::int32_t khi = truncateToInt(static_cast<float>(height) / sheet.height);
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        // std::clamp needs its lower bound at or below the upper one. yEnd is never less than y0,
        // and top and left stay inside the area, so this holds for the calls below as well.
        const std::int32_t top = std::clamp(truncateToInt(y0 + static_cast<double>(i) * khi), y0, yEnd);
        float x = static_cast<float>(x0) + 0.5f;
        std::int32_t left = x0;
        for (std::size_t c = 0; c < sheet.rows[i].size(); ++c) {
            const CellInfo info =
                cell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(i), currentSheet_);
            x += info.width * kw;
            const std::int32_t right = std::clamp(truncateToInt(x), left, xEnd);
            const std::int32_t bottom =
                std::clamp(truncateToInt(static_cast<float>(y0) +
                                         (static_cast<float>(i) + info.height) * khi + 0.5f),
                           top, yEnd);
            if (info.key >= 0 && static_cast<std::size_t>(info.key) < out.size())
                out[static_cast<std::size_t>(info.key)] = os::Rect(left, top, right, bottom);
            // Done for empty cells too, which is how a gap pushes the following keys to the right.
            left = right;
        }
    }
}

// An entry for exactly this screen size goes first; failing that, the entry with the nearest
// aspect decides. A 1280 x 720 screen gives 177, so an entry for 178 beats one for 133. The
// earlier entry wins a tie.
double KeyboardLayout::heightFraction(std::int32_t screenWidth, std::int32_t screenHeight) const {
    for (const KeyboardHeightEntry& e : heights_)
        if (e.screenWidth == screenWidth && e.screenHeight == screenHeight && e.aspect == 0 &&
            usablePercent(e))
            return e.percent * 0.01;
    if (screenHeight <= 0) return 0;
    // Widened to 64 bits before the multiplication, as a large width times 100 would overflow 32.
    const std::int64_t a = static_cast<std::int64_t>(screenWidth) * 100 / screenHeight;
    const KeyboardHeightEntry* best = nullptr;
    std::int64_t bestDistance = 0;
    for (const KeyboardHeightEntry& e : heights_) {
        if (e.aspect == 0 || !usablePercent(e)) continue;
        const std::int64_t distance = a > e.aspect ? a - e.aspect : e.aspect - a;
        if (!best || distance < bestDistance) {
            best = &e;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return best ? best->percent * 0.01 : 0.0;
}

// Language 0x409 becomes "409" and passes a filter such as "409 ffff". The filter is copied
// because toLower changes it in place.
bool KeyboardLayout::matchesFilter(std::uint16_t language, const os::String& name,
                                   const os::String& languageFilter, const os::String& nameFilter) {
    if (language != 0) {
        const os::String hex = os::String::format(u"%x", static_cast<std::uint32_t>(language));
        os::String filter = languageFilter;
        filter.toLower();
        if (filter.findString(hex) < 0) return false;
    }
    if (!name.isEmpty()) {
        if (name.length() != nameFilter.length() || name.compareRangeNoCase(nameFilter) != 0) return false;
    }
    return true;
}

// The height table stays. Sizes and their lookup have to go together, or old indices would point
// into the emptied list. Pointers obtained from key() must not be used afterwards.
void KeyboardLayout::clearKeysAndSheets() {
    keys_.clear();
    sheets_.clear();
    sizes_.clear();
    sizeLookup_.clear();
    currentSheet_ = 0;
}

// --- FilteredKeyboardLayout --------------------------------------------------------------

FilteredKeyboardLayout::FilteredKeyboardLayout() : KeyboardLayout(kAlphabetic, 0, os::String()) {
    rebuild({});
}

// Returns false without touching the keys while setFilter holds its own characters.
bool FilteredKeyboardLayout::applyFilter(const std::vector<char16_t>& allowed) {
    if (fixed_) return false;
    rebuild(allowed);
    return true;
}

// The layout is marked as fixed only after the rebuild. An empty list brings back digits and
// backspace alone and lets applyFilter work again.
void FilteredKeyboardLayout::setFilter(const std::vector<char16_t>& allowed) {
    fixed_ = 0;
    rebuild(allowed);
    fixed_ = allowed.empty() ? 0 : 1;
}

// Fills two sheets with the same keys: sheet 0 is six columns wide, sheet 1 eleven. The current
// sheet returns to 0, so chooseSheet has to run again for the area.
void FilteredKeyboardLayout::rebuild(const std::vector<char16_t>& allowed) {
    clearKeysAndSheets();
    static constexpr char16_t kDigits[] = u"1234567890";
    for (std::int32_t i = 0; i < 10; ++i) {
        const std::int32_t k =
            addKey(std::make_shared<KeyboardKey>(kKeyChar, os::String::fromChar(kDigits[i]), os::String(),
                                                 os::String()));
        // The digit '8' has i = 7 and lands in row 1, column 2 of sheet 0, and in column 7 of the
        // single digit row of sheet 1.
        setCell(0, i / 5, i % 5, k, 1.0f, 1.0f);
        setCell(1, 0, i, k, 1.0f, 1.0f);
    }
    const std::int32_t backspace =
        addKey(std::make_shared<KeyboardImageKey>(kKeyBackspace, os::String(), os::String()));
    // Two rows high here, so it also covers column 5 of row 1, which is left without a cell.
    setCell(0, 0, 5, backspace, 1.0f, 2.0f);
    setCell(1, 0, 10, backspace, 1.0f, 1.0f);
    // Counts places on the six-column sheet, where the digits and the tall backspace fill 0 to 11.
    // The eleven-column sheet has used only 11 places, hence n - 1 there: n = 12 gives row 2,
    // column 0 and row 1, column 0.
    std::int32_t n = 12;
    for (char16_t raw : allowed) {
        const char16_t c = static_cast<char16_t>(os::Locale::toUpper(raw));
        // Comparing after the upper-casing gives 'a' and 'A' one key between them, and digits in
        // the list add nothing to those already there.
        if (c == 0 || findKeyForChar(c) >= 0) continue;
        KeyRef key;
        if (c == u' ')
            key = std::make_shared<KeyboardImageKey>(kKeyChar, os::String(u" "), os::String(u"sp"));
        else
            key =
                std::make_shared<KeyboardKey>(kKeyChar, os::String::fromChar(c), os::String(), os::String());
        const std::int32_t k = addKey(std::move(key));
        setCell(0, n / 6, n % 6, k, 1.0f, 1.0f);
        setCell(1, (n - 1) / 11, (n - 1) % 11, k, 1.0f, 1.0f);
        ++n;
    }
    computeExtents();
}

}  // namespace ui
