/*
 * Draws an on-screen keyboard and turns presses, drags, long taps and hardware key events into
 * KeyDelegate commands. Keyboard holds the layout in use and two arrays indexed like its keys:
 * rects_, filled by layout(), and enabled_, filled by updateKey(). pressed_ links a press to its
 * release, and KeyAlternativesPopup offers the characters of a long-tapped key in between.
 * MultiLayoutKeyboard takes its layouts from a shared KeyboardLayoutSet and reacts to the commands
 * the base has just posted, changing shift, language or symbols. A new layout goes through
 * setLayout(), which rebuilds flags, rectangles and font sizes in that order.
 */
#include "ui/keyboard/Keyboard.h"

#include <algorithm>
#include <cstdint>

#include "app/core/Application.h"
#include "base/text/Locale.h"
#include "base/text/LocaleEntry.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "settings/Settings.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"

namespace ui {

namespace img = graphics::img;
using graphics::ImageSpec;
using graphics::Picture;

namespace {

// Share of the screen height that setSize() uses when there is no layout or the layout's own
// fraction is not above zero.
constexpr double kDefaultHeightFraction = 0.475;
constexpr std::int32_t kLargeFont = 5;
constexpr std::int32_t kLargeBoldFont = 9;
constexpr std::int32_t kKeyboardBackground1 = 61;
constexpr std::int32_t kKeyboardBackground2 = 62;
constexpr std::int32_t kEffectGrey = 2;

// The size is raised to at least 1 by 1, so empty rectangles can be passed in. Without an image
// cache the picture comes back with no image set on it.
Picture pictureFor(const ImageSpec& image, std::int32_t width, std::int32_t height) {
    Picture picture(std::max(width, 1), std::max(height, 1));
    if (graphics::ImageCache* cache = Toolkit::imageCache()) setPictureImage(*cache, picture, image);
    return picture;
}

// The content rectangle of a frame image drawn over rect.
Rect innerOf(const ImageSpec& frame, const Rect& rect) {
    return Frame::innerRect(pictureFor(frame, rect.width(), rect.height()), rect, 0);
}

bool skinHasImage(const ImageSpec& image) {
    graphics::SkinProvider* provider = Toolkit::skinProvider();
    return provider && provider->hasImage(image.named.id);
}

// Returns null for sizes of zero or less and when no skin is current. Callers test for that and
// then leave out the text, so a font size of 0 means no label.
graphics::Font* fontOfSize(std::int32_t size) {
    if (size <= 0) return nullptr;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->getFont(static_cast<std::uint32_t>(size), 0, 1, 1) : nullptr;
}

// Returns 0 when the skin, the font or its descriptor is missing; fontOfSize() then turns that 0
// into a null font.
std::int32_t fontPixelSize(std::int32_t id) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(id) : nullptr;
    if (!font) return 0;
    const graphics::FontDescriptor* d = font->descriptor();
    return d ? static_cast<std::int32_t>(d->pixelSize) : 0;
}

// Pixels the glyph reaches below the baseline.
std::int32_t glyphDescent(graphics::Font& font, char16_t c) {
    graphics::Glyph* g = font.glyph(c, 0);
    if (!g || !g->plain) return 0;
    // top is the offset of the ink's first row from the baseline, negative above it. With top -14
    // and 18 rows the ink ends 4 pixels below the baseline, while glyphHeight() gives 14.
    return std::max(0, g->plain->top + g->plain->rows);
}

// Pixels the glyph's ink reaches above the baseline.
std::int32_t glyphHeight(graphics::Font& font, char16_t c) {
    graphics::Glyph* g = font.glyph(c, 0);
    if (!g || !g->plain) return 0;
    return std::max(0, -g->plain->top);
}

// Halves a sum of coordinates without overflow; equal to (a + b + c) / 2 wherever that is defined.
std::int32_t half(std::int64_t a, std::int64_t b, std::int64_t c = 0) {
    const std::int64_t v = (a + b + c) / 2;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Space is tested by itself, so it passes whatever isGraphic() says about blanks.
bool isTypable(char16_t c) { return c == u' ' || os::Locale::isGraphic(c); }

}  // namespace

// --- KeyAlternativesPopup ------------------------------------------------------------------

KeyAlternativesPopup::KeyAlternativesPopup(const os::String& chars, std::int32_t middleX, std::int32_t bottom,
                                           Size cell, std::int32_t fontSize, const Rect& area,
                                           std::int32_t screenWidth)
    : chars_(chars), fontSize_(fontSize), cell_(cell) {
    // The cell frame is laid out at the origin because just the height of its inner rectangle is
    // needed here.
    const Rect keyBox(0, 0, cell.width, cell.height);
    const Rect innerCell = innerOf(img::kNpKbrdBtn, keyBox);
    std::int32_t e = 0;
    if (graphics::Font* font = fontOfSize(fontSize)) {
        const graphics::FontMetrics* m = font->metrics();
        const std::int32_t ascender = m->lineHeight + m->descender;
        // Extra height for cells whose frame leaves too little room for the font. With line height
        // 20 and descender -4 the ascender is 16, so 2 * 16 + 4 = 36 is wanted; an inner height of
        // 30 gives e = 6. A roomier cell gives 0.
        e = std::max(0, 2 * ascender - m->descender - innerCell.height());
    }
    cell_.height = cell.height + e;
    const std::int32_t n = static_cast<std::int32_t>(chars.length());
    std::int32_t width, height;
    // The product is taken in 64 bits so that it cannot overflow. Seven characters in cells 60
    // wide need 420 pixels; on a screen 400 wide they become two rows, with (7 + 1) / 2 = 4 in the
    // first and 3 in the second.
    if (static_cast<std::int64_t>(n) * cell_.width > screenWidth) {
        perRow_ = (n + 1) / 2;
        rows_ = 2;
    } else {
        perRow_ = n;
        rows_ = 1;
    }
    width = perRow_ * cell_.width;
    height = rows_ * cell_.height;
    const Picture frame = pictureFor(img::kKeyboardHintMiddle, width, height);
    graphics::Point outerSize = Frame::outerSize(frame, {width, height}, 0);
    // Without the hint image there is no frame around the cells.
    if (outerSize.x < width || outerSize.y < height) outerSize = {width, height};
    std::int32_t left = middleX - outerSize.x / 2;
    // The right edge is limited first and the left edge second, so a popup wider than the area
    // starts at area.x0 and runs over on the right.
    left = std::min(left, area.x1 - outerSize.x);
    left = std::max(left, area.x0);
    outer_ = Rect(left, bottom - outerSize.y, left + outerSize.x, bottom);
    inner_ =
        Frame::innerRect(pictureFor(img::kKeyboardHintMiddle, outer_.width(), outer_.height()), outer_, 0);
    // A frame whose inner rectangle cannot hold the cells is ignored, and the cells take the whole
    // outer rectangle.
    if (inner_.width() < width || inner_.height() < height) inner_ = outer_;
    // The cell area grows by e at both ends after the frame is measured. Its height is therefore
    // not rows_ * cell_.height, which is why track() and paint() both divide inner_.height() by
    // the row count instead.
    inner_.y0 -= e;
    inner_.y1 += e;
    std::int32_t imageWidth = 0;
    if (graphics::ImageCache* cache = Toolkit::imageCache())
        imageWidth = cache->naturalSize(img::kKeyboardHintMiddle).x;
    // anchor_ tells where the image's natural width sits within the popup, from 0 at the left to 1
    // at the right, so that its middle lies over middleX. With left 100, outer width 300, image
    // width 60 and middleX 190 it is (190 - 30 - 100) / 240 = 0.25. A popup no wider than the
    // image uses 0.5.
    const std::int32_t spare = outer_.width() - imageWidth;
    anchor_ =
        spare > 0 ? static_cast<float>(middleX - imageWidth / 2 - left) / static_cast<float>(spare) : 0.5f;
    anchor_ = std::clamp(anchor_, 0.0f, 1.0f);
}

// The selection is dropped before the tests, so a finger that leaves the cells or rests on an
// unused one selects nothing.
void KeyAlternativesPopup::track(const Point& point) {
    selected_ = -1;
    if (!inner_.contains(point) || cell_.width <= 0 || cell_.height <= 0) return;
    const std::int32_t rowHeight = inner_.height() / std::max(rows_, 1);
    if (rowHeight <= 0) return;
    const std::int32_t column = (point.x - inner_.x0) / cell_.width;
    const std::int32_t row = (point.y - inner_.y0) / rowHeight;
    // Pixels to the right of the last full column must not count. With four characters per row,
    // column 4 of row 0 would otherwise give index 4, the first character of the second row.
    if (column >= perRow_) return;
    const std::int32_t index = column + row * perRow_;
    if (index >= 0 && index < static_cast<std::int32_t>(chars_.length())) selected_ = index;
}

// An empty result means no character is selected; releaseKey() then falls back to the characters
// of the pressed key.
os::String KeyAlternativesPopup::selectedText() const {
    return selected_ >= 0 ? os::String::fromChar(chars_.c_str()[selected_]) : os::String();
}

void KeyAlternativesPopup::paint(graphics::Canvas& canvas) {
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (cache) {
        ImageSpec background = ImageSpec::scaledImage(graphics::Point{outer_.width(), outer_.height()},
                                                      img::kKeyboardHintMiddle, anchor_, -1.0f);
        Frame::drawBox(*cache, canvas, outer_, background);
    }
    graphics::Font* font = fontOfSize(fontSize_);
    // Must match the row height in track(), or the highlighted cell would differ from the one
    // under the finger.
    const std::int32_t rowHeight = inner_.height() / std::max(rows_, 1);
    const std::int32_t n = static_cast<std::int32_t>(chars_.length());
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t column = i % std::max(perRow_, 1), row = i / std::max(perRow_, 1);
        const Rect cell(inner_.x0 + column * cell_.width, inner_.y0 + row * rowHeight,
                        inner_.x0 + (column + 1) * cell_.width, inner_.y0 + (row + 1) * rowHeight);
        const ImageSpec& frame = i == selected_ ? img::kNpKbrdBtnSel : img::kNpKbrdBtn;
        if (cache) Frame::drawBox(*cache, canvas, cell, frame);
        if (!font) continue;
        const Picture picture = pictureFor(frame, cell.width(), cell.height());
        const Rect inner = Frame::innerRect(picture, cell, 0);
        const char16_t c = chars_.c_str()[i];
        // Uses the keyboard's own baseline rule, so characters here sit in their cells as they do
        // on the keys.
        const Point at = Keyboard::labelAnchor(inner, c, *font);
        graphics::drawTextShadowedAtConverted(*font, canvas, &c, 1, at.x, at.y,
                                              graphics::kTextCenter | graphics::kTextBottom,
                                              picture.colours[0], picture.colours[2], 135, 1);
    }
}

// --- Keyboard ----------------------------------------------------------------------------

MultiLayoutKeyboard* Keyboard::create(Widget* parent, std::int32_t kind) {
    return new MultiLayoutKeyboard(parent, kind);
}

MultiLayoutKeyboard* Keyboard::createAlphabetic(Widget* parent, std::uint16_t language) {
    MultiLayoutKeyboard* keyboard = create(parent, KeyboardLayout::kAlphabetic);
    keyboard->selectLanguageOrDefault(language);
    return keyboard;
}

// Keyboard for capital letters: capitals replace the shift key on letter layouts, and the keys of
// kKeyType4, kKeyLeft and kKeyRight are disabled. updateKey() still enables the shift key on a
// symbols layout.
MultiLayoutKeyboard* Keyboard::createCapitals(Widget* parent, std::uint16_t language, bool generated) {
    MultiLayoutKeyboard* keyboard =
        create(parent, generated ? KeyboardLayout::kGenerated : KeyboardLayout::kAlphabetic);
    keyboard->selectLanguageOrDefault(language);
    keyboard->setShiftKeyEnabled(false);
    keyboard->setCapitals(true);
    keyboard->setType4Enabled(false);
    keyboard->setType10Enabled(false);
    keyboard->setType9Enabled(false);
    return keyboard;
}

MultiLayoutKeyboard* Keyboard::createKind2(Widget* parent) {
    return create(parent, KeyboardLayout::kSpecial2);
}

MultiLayoutKeyboard* Keyboard::createKind3(Widget* parent) {
    return create(parent, KeyboardLayout::kSpecial3);
}

// The screen size is taken from the application if there is one; otherwise the owner has to supply
// it through setScreenSize().
Keyboard::Keyboard(Widget* parent) : Widget(parent, kFillWidth) {
    if (app::Application* application = app::Application::instance())
        setScreenSize(application->screenWidth(), application->screenHeight());
}

Keyboard::~Keyboard() = default;

// The content size starts as the whole screen, so that a sheet can be chosen before layout() has
// measured the real area.
void Keyboard::setScreenSize(std::int32_t width, std::int32_t height) {
    screenWidth_ = width;
    screenHeight_ = height;
    contentW_ = width;
    contentH_ = height;
}

// A null pointer allows every typable character, while an empty string allows none. The list is
// copied and sorted because isCharAllowed() searches it by halving.
void Keyboard::setAllowedChars(const os::String* chars) {
    allowed_.clear();
    allowAll_ = chars == nullptr ? 1 : 0;
    if (chars && !chars->isEmpty()) {
        allowed_.assign(chars->c_str(), chars->c_str() + chars->length());
        std::sort(allowed_.begin(), allowed_.end());
    }
    // When the filter changes the layout, the sheet must be chosen before the rectangles are
    // computed, and old rectangles would no longer match the keys.
    if (layout_ && layout_->applyFilter(allowed_)) {
        layout_->chooseSheet(contentW_, contentH_);
        layout_->computeKeyRects(rects_, contentX_, contentY_, contentW_, contentH_);
    }
    refreshAllKeys();
}

// Also true when everything is allowed. It is false for an empty list and for a list holding just
// a zero character, so it tells whether some character can be entered at all.
bool Keyboard::hasCharFilter() const {
    return allowAll_ || allowed_.size() >= 2 || (allowed_.size() == 1 && allowed_[0] != 0);
}

// Tab, carriage return and escape are refused even if the list contains them. Other listed
// characters pass without the isTypable() test, which applies when everything is allowed.
bool Keyboard::isCharAllowed(char16_t c) const {
    if (c == 9 || c == 13 || c == 27) return false;
    if (allowAll_) return isTypable(c);
    return std::binary_search(allowed_.begin(), allowed_.end(), c);
}

// Clears flags directly, on top of what updateKey() worked out. The next refresh of such a key
// computes its flag afresh, so this call has to be repeated after refreshAllKeys() or setLayout().
void Keyboard::disableKeysOf(const std::vector<char16_t>& chars) {
    if (!layout_) return;
    for (char16_t c : chars) {
        const std::int32_t index = layout_->findKeyForChar(c);
        if (index < 0 || static_cast<std::size_t>(index) >= enabled_.size()) continue;
        enabled_[static_cast<std::size_t>(index)] = 0;
        dirty_ = 1;
    }
}

// Accepts any index, including the -1 of pressed_ when no key is held, so callers can pass
// pressed_ unchecked.
bool Keyboard::isKeyEnabled(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < enabled_.size() &&
           enabled_[static_cast<std::size_t>(index)];
}

// The key stores the pointer, not a copy, so the image must outlive its use by the key. Keys that
// are not image keys are left alone.
void Keyboard::setKeyImage(std::int32_t index, const ImageSpec* image) {
    if (!layout_) return;
    KeyboardKey* key = layout_->key(index);
    if (key && key->isImageKey()) static_cast<KeyboardImageKey*>(key)->image = image;
}

// Works out one key's flag from the mode fields and the allowed list. enabled_ must already have
// the layout's size, since an index beyond it is ignored.
void Keyboard::updateKey(std::int32_t index) {
    if (!layout_ || index < 0 || static_cast<std::size_t>(index) >= enabled_.size()) return;
    const KeyboardKey* key = layout_->key(index);
    if (!key) return;
    bool enabled = true;
    switch (key->type()) {
    case kKeyChar:
        if (allowAll_) break;
        // One allowed character is enough to keep a key enabled. Zero characters in the list are
        // skipped, so a list with nothing else disables the character keys.
        enabled = std::any_of(allowed_.begin(), allowed_.end(), [&](char16_t c) {
            return c != 0 && key->hasChar(c, isSymbolsLayout(), shift_ != 0);
        });
        break;
    case kKeyBackspace:
        enabled = backspaceEnabled_ != 0;
        break;
    case kKeyType4:
        enabled = type4Enabled_ != 0;
        break;
    case kKeyLeft:
        enabled = type9Enabled_ != 0;
        break;
    case kKeyRight:
        enabled = type10Enabled_ != 0;
        break;
    case kKeyShift:
        // The picture follows the shift state, which is why toggleShift() refreshes this key even
        // when no flag changes.
        setKeyImage(index, shift_ ? &img::kKeyboard00 : &img::kKeyboard01);
        enabled = shiftKeyEnabled_ || isSymbolsLayout();
        break;
    case kKeyGap:
        enabled = false;
        break;
    default:
        break;
    }
    enabled_[static_cast<std::size_t>(index)] = enabled ? 1 : 0;
    dirty_ = 1;
}

void Keyboard::refreshKeysOfType(std::int32_t type) {
    if (!layout_) return;
    for (std::int32_t i = 0; i < layout_->keyCount(); ++i)
        if (layout_->key(i)->type() == type) updateKey(i);
}

void Keyboard::refreshAllKeys() {
    // The flags must be sized before the loop, because updateKey() ignores an index outside
    // enabled_. Without a layout the array ends up empty and isKeyEnabled() is false for any
    // index.
    enabled_.assign(layout_ ? static_cast<std::size_t>(layout_->keyCount()) : 0, 0);
    if (!layout_) return;
    for (std::int32_t i = 0; i < layout_->keyCount(); ++i) updateKey(i);
}

void Keyboard::setBackspaceEnabled(bool enabled) {
    if ((backspaceEnabled_ != 0) == enabled) return;
    backspaceEnabled_ = enabled ? 1 : 0;
    refreshKeysOfType(kKeyBackspace);
}

// Any nonzero mode counts as 1. Mode 0 wants shift on and mode 1 wants it off: going from 1 to 0
// with shift off toggles it on. With the shift key disabled or capitals set, the mode is stored
// but shift stays as it is.
void Keyboard::setInputMode(std::int32_t mode) {
    mode = mode != 0 ? 1 : 0;
    if (mode == inputMode_) return;
    inputMode_ = mode;
    if (!shiftKeyEnabled_ || capitals_) return;
    if ((shift_ != 0) != (mode == 0)) toggleShift();
}

void Keyboard::setType4Enabled(bool enabled) {
    if ((type4Enabled_ != 0) == enabled) return;
    type4Enabled_ = enabled ? 1 : 0;
    refreshKeysOfType(kKeyType4);
}

// Governs the keys of type kKeyLeft.
void Keyboard::setType9Enabled(bool enabled) {
    if ((type9Enabled_ != 0) == enabled) return;
    type9Enabled_ = enabled ? 1 : 0;
    refreshKeysOfType(kKeyLeft);
}

// Governs the keys of type kKeyRight.
void Keyboard::setType10Enabled(bool enabled) {
    if ((type10Enabled_ != 0) == enabled) return;
    type10Enabled_ = enabled ? 1 : 0;
    refreshKeysOfType(kKeyRight);
}

void Keyboard::setShiftKeyEnabled(bool enabled) {
    if ((shiftKeyEnabled_ != 0) == enabled) return;
    shiftKeyEnabled_ = enabled ? 1 : 0;
    refreshKeysOfType(kKeyShift);
}

void Keyboard::setCapitals(bool capitals) {
    capitals_ = capitals ? 1 : 0;
    dirty_ = 1;
}

// Switches to another layout, or to none with null; the previous one is not deleted here. The old
// rectangles are cleared first so that no touch can be matched against them, and layout() then
// fills them for the new keys.
void Keyboard::setLayout(KeyboardLayout* newLayout) {
    layout_ = newLayout;
    // A held key survives the switch if its index still exists in the new layout.
    if (!layout_ || pressed_ >= layout_->keyCount()) pressed_ = -1;
    rects_.clear();
    refreshAllKeys();
    layout();
}

// Values below -1 become -1, and an index past the last key is ignored, so pressed_ stays a valid
// index or -1.
void Keyboard::setPressedKey(std::int32_t index) {
    if (!layout_ || index == pressed_) return;
    if (index < layout_->keyCount()) {
        pressed_ = index < -1 ? -1 : index;
        dirty_ = 1;
    }
}

// Capitals count as shift on letter layouts but not on a symbols layout, where shift_ alone
// decides.
bool Keyboard::isShifted() const { return shift_ || (capitals_ && !isSymbolsLayout()); }

void Keyboard::toggleShift() {
    shift_ = shift_ ? 0 : 1;
    // On a symbols layout the character keys are worked out again too, since updateKey() passes
    // the shift state to hasChar(). Elsewhere a refresh of the shift key is enough.
    if (isSymbolsLayout())
        refreshAllKeys();
    else
        refreshKeysOfType(kKeyShift);
    dirty_ = 1;
}

// The requested height is ignored; it comes from the screen. A screen 800 high with the default
// fraction gives 800 * 0.475 = 380.
void Keyboard::setSize(const Size& size) {
    double f = kDefaultHeightFraction;
    if (layout_) {
        const double fraction = layout_->heightFraction(screenWidth_, screenHeight_);
        if (fraction > 0) f = fraction;
    }
    Widget::setSize({size.width, static_cast<std::int32_t>(static_cast<double>(screenHeight_) * f)});
}

// Finds the area left free by covering widgets, then derives sheet, key rectangles and font sizes
// from it, in that order, as each step uses the result of the one before. An open popup is closed
// because it was placed by the old rectangles.
void Keyboard::layout() {
    popup_.reset();
    Rect area = bounds();
    os::Vector<Rect> covering;
    if (parent_) parent_->collectCoveringRects(this, covering);
    for (std::uint32_t i = 0; i < covering.size(); ++i) {
        const Rect overlap = Rect::intersection(area, covering[i]);
        if (overlap.isEmpty()) continue;
        // The bands are the parts of the area above, left of, below and right of the overlap. One
        // of them becomes the new area, so every further covering rectangle cuts what the earlier
        // ones left.
        const Rect bands[4] = {Rect(area.x0, area.y0, area.x1, overlap.y0),
                               Rect(area.x0, area.y0, overlap.x0, area.y1),
                               Rect(area.x0, overlap.y1, area.x1, area.y1),
                               Rect(overlap.x1, area.y0, area.x1, area.y1)};
        std::int64_t best = -1;
        Rect chosen(area.x0, area.y0, area.x0, area.y0);
        for (std::int32_t b = 0; b < 4; ++b) {
            // Side bands count half, which favours keeping the full width. If a 400 by 200 area
            // has its top left 200 by 120 covered, the band below scores 400 * 80 = 32000 and the
            // right one 200 * 200 / 2 = 20000, so the band below wins although it is smaller.
            const std::int64_t score =
                bands[b].isEmpty() ? 0 : (b % 2 == 1 ? bands[b].area() / 2 : bands[b].area());
            // Since best starts at -1, even an empty band with score 0 is taken. A fully covered
            // area thus becomes empty, and ties go to the earlier band.
            if (score > best) {
                best = score;
                chosen = bands[b];
            }
        }
        area = chosen;
    }
    // The background's margins are taken off under the same skin test that paint() uses to draw
    // it, so keys stay inside the frame.
    if (!area.isEmpty() && skinHasImage(img::kNpBkKbrd)) area = innerOf(img::kNpBkKbrd, area);
    contentX_ = area.x0;
    contentY_ = area.y0;
    contentW_ = area.width();
    contentH_ = area.height();
    if (layout_) {
        layout_->chooseSheet(contentW_, contentH_);
        layout_->computeKeyRects(rects_, contentX_, contentY_, contentW_, contentH_);
    }
    computeFontSizes();
    Widget::layout();
    dirty_ = 1;
}

// Picks one size for all character keys and one for the other text keys, so labels in a group look
// alike. It reads rects_, so the key rectangles must be up to date.
void Keyboard::computeFontSizes() {
    std::int32_t first = -1;
    const bool shifted = isShifted();
    if (layout_) {
        // Looks for the first character key with a one-character label and a visible rectangle;
        // its inner size sets the upper limit for the search below.
        for (std::int32_t i = 0; i < layout_->keyCount() && first < 0; ++i) {
            const KeyboardKey* key = layout_->key(i);
            if (key->type() == kKeyChar && key->label(shifted).length() == 1 &&
                static_cast<std::size_t>(i) < rects_.size() && !rects_[static_cast<std::size_t>(i)].isEmpty())
                first = i;
        }
    }
    if (first < 0) {
        // With no such key to measure, the sizes come from the skin's own fonts and are 0 if those
        // are missing.
        charFontSize_ = functionFontSize_ = fontPixelSize(kLargeFont);
        hintFontSize_ = fontPixelSize(kLargeBoldFont);
        return;
    }
    const Rect inner = innerOf(img::kNpKbrdBtnSel, rects_[static_cast<std::size_t>(first)]);
    const std::int32_t s = std::max(1, std::min(inner.width(), inner.height()));
    // The keys whose labels are tallest and widest at size s, among character keys and among the others.
    auto extremes = [&](bool characters, std::int32_t& tallest, std::int32_t& widest) {
        tallest = widest = -1;
        graphics::Font* font = fontOfSize(s);
        if (!font) return;
        std::int32_t bestHeight = -1, bestWidth = -1;
        for (std::int32_t i = 0; i < layout_->keyCount(); ++i) {
            const KeyboardKey* key = layout_->key(i);
            // Image keys are left out of the second group because they show a picture instead of a
            // label.
            if ((key->type() == kKeyChar) != characters || (!characters && key->isImageKey())) continue;
            const os::String& label = key->label(shifted);
            if (label.isEmpty()) continue;
            const graphics::TextSize size =
                font->measureRun(label.c_str(), static_cast<std::int32_t>(label.length()));
            // Height is judged by the first character, while the width covers the whole label.
            const std::int32_t height = glyphHeight(*font, label.c_str()[0]);
            if (height > bestHeight) bestHeight = height, tallest = i;
            if (size.width > bestWidth) bestWidth = size.width, widest = i;
        }
    };
    auto fit = [&](std::int32_t a, std::int32_t b) {
        // Tries sizes from s downwards and takes the first at which both chosen keys fit; an index
        // of -1 sets no condition. Testing two keys instead of the whole group keeps the search
        // short. If not even size 1 fits, s is returned.
        for (std::int32_t size = s; size >= 1; --size)
            if ((a < 0 || labelFits(size, a)) && (b < 0 || labelFits(size, b))) return size;
        return s;
    };
    std::int32_t tallest, widest;
    extremes(true, tallest, widest);
    charFontSize_ = fit(tallest, widest);
    extremes(false, tallest, widest);
    functionFontSize_ = fit(tallest, widest);
    // On a 480 by 800 screen this gives 480 / 6 = 80.
    hintFontSize_ = std::min(screenWidth_, screenHeight_) / 6;
}

// Returns the middle of rect and the baseline for a label. The height of a capital A, or of 1 for
// digits, stands for every character, so neighbouring labels share a baseline. For y from 100 to
// 140 and a height of 20, the baseline is (100 + 140 + 20) / 2 = 130.
Point Keyboard::labelAnchor(const Rect& rect, char16_t first, graphics::Font& font) {
    const std::int32_t h = glyphHeight(font, os::Locale::isDigit(first) ? u'1' : u'A');
    Point p{half(rect.x0, rect.x1), half(rect.y0, rect.y1, h)};
    const std::int32_t below = glyphDescent(font, first);
    // A deep descender lifts the label. In the example above, 12 pixels below 130 would reach 142,
    // so the baseline moves up to 128.
    if (p.y + below > rect.y1) p.y = rect.y1 - below;
    return p;
}

// Tells whether the label's ink stays inside the key's inner rectangle at this size. A key, label
// or font that is missing counts as fitting, so that it does not hold back the size of the others.
bool Keyboard::labelFits(std::int32_t size, std::int32_t keyIndex) {
    if (!layout_ || keyIndex < 0 || static_cast<std::size_t>(keyIndex) >= rects_.size()) return true;
    const os::String& label = layout_->key(keyIndex)->label(isShifted());
    if (label.isEmpty()) return true;
    graphics::Font* font = fontOfSize(size);
    if (!font) return true;
    const Rect inner = innerOf(img::kNpKbrdBtnSel, rects_[static_cast<std::size_t>(keyIndex)]);
    const Point at = labelAnchor(inner, label.c_str()[0], *font);
    const graphics::TextSize box = font->measureRun(label.c_str(), static_cast<std::int32_t>(label.length()));
    std::int32_t above = 0, below = 0;
    for (std::uint32_t i = 0; i < label.length(); ++i) {
        above = std::max(above, glyphHeight(*font, label.c_str()[i]));
        below = std::max(below, glyphDescent(*font, label.c_str()[i]));
    }
    // The right edge is the left edge plus the full width, so an odd width does not lose a pixel
    // to the halving.
    const Rect text(at.x - box.width / 2, at.y - above, at.x - box.width / 2 + box.width, at.y + below);
    return text.x0 >= inner.x0 && text.x1 <= inner.x1 && text.y0 >= inner.y0 && text.y1 <= inner.y1;
}

bool Keyboard::canFocus(Widget* candidate) { return candidate == this && !isDisabled() && !isHidden(); }

// The position in rects_ is also the key's index in the layout. Returns -1 for a point between the
// keys, and the first match if rectangles overlap.
std::int32_t Keyboard::keyAt(const Point& point) const {
    for (std::size_t i = 0; i < rects_.size(); ++i)
        if (rects_[i].contains(point)) return static_cast<std::int32_t>(i);
    return -1;
}

void Keyboard::handleEvent(UIEvent& event) {
    if (layout_ && event.type == UIEvent::kChar) {
        // Set before the test, so characters that cannot be typed are swallowed here too and do
        // not reach the base widget.
        event.handled = 1;
        const char16_t c = static_cast<char16_t>(event.key);
        if (isTypable(c)) event.postCommand(new KeyDelegate(this, kKeyChar, os::String::fromChar(c)));
        return;
    }
    // The key code is compared without the low eight bits of event.key. While backspace is
    // disabled the event goes on to Widget instead.
    if (layout_ && event.type == UIEvent::kKey && (event.key >> 8) == TextEdit::kBackspaceKey &&
        backspaceEnabled_) {
        event.postCommand(new KeyDelegate(this, kKeyBackspace, os::String()));
        event.handled = 1;
        return;
    }
    Widget::handleEvent(event);
}

// Disabled keys can be pressed as well; releaseKey() checks the flag before it posts anything.
void Keyboard::onPress(UIEvent& event) {
    pressed_ = -1;
    pressed_ = keyAt(event.position());
    // A pulse on "KbrdVibration" is asked of the device, which has no motor on this system.
    dirty_ = 1;
    event.handled = 1;
}

// While the popup is open just its selection follows the finger and pressed_ keeps the key that
// opened it. Otherwise the press slides to the key under the finger, or to -1 between keys.
void Keyboard::onDrag(UIEvent& event) {
    const Point at = event.hasPosition ? event.position() : event.current;
    if (popup_) {
        popup_->track(at);
    } else if (pressed_ < 0 || static_cast<std::size_t>(pressed_) >= rects_.size() ||
               !rects_[static_cast<std::size_t>(pressed_)].contains(at)) {
        pressed_ = keyAt(at);
    }
    dirty_ = 1;
    event.handled = 1;
}

void Keyboard::onRelease(UIEvent& event) {
    os::String text;
    if (popup_) {
        // The selection must be read before the popup is destroyed, and pressed_ may be cleared
        // only after releaseKey() has used it.
        text = popup_->selectedText();
        popup_.reset();
    }
    releaseKey(event, text);
    pressed_ = -1;
    event.handled = 1;
    dirty_ = 1;
    Toolkit::requestRepaint();
}

// Posts the command for the held key. text is the popup's choice; if it is empty, the key's whole
// character string for the current shift state is sent.
void Keyboard::releaseKey(UIEvent& event, const os::String& text) {
    event.handled = 1;
    if (!layout_ || !isKeyEnabled(pressed_)) return;
    const KeyboardKey* key = layout_->key(pressed_);
    if (!key) return;
    const bool inside = static_cast<std::size_t>(pressed_) < rects_.size() &&
                        rects_[static_cast<std::size_t>(pressed_)].contains(event.position());
    // The finger must still be on the key, with two exceptions: an event without a position, and a
    // popup choice, which is made with the finger away from the key.
    if (!event.hasPosition || inside || !text.isEmpty())
        event.postCommand(
            new KeyDelegate(this, key->type(), text.isEmpty() ? key->chars(shift_ != 0) : text));
}

// The new event does not take over the original position, so where the original took place plays
// no part in the test in releaseKey(). The resulting commands are then moved to the original
// event.
void Keyboard::onActivate(UIEvent& event) {
    UIEvent fresh(event.type);
    releaseKey(fresh, os::String());
    UIEvent::transferCommands(fresh, event);
    event.handled = 1;
}

// Opens the popup above the held key if at least two of its characters may be entered. With fewer
// the press simply continues and ends as a normal release.
void Keyboard::onLongTap(UIEvent& event) {
    event.handled = 1;
    if (!layout_ || !isKeyEnabled(pressed_) || static_cast<std::size_t>(pressed_) >= rects_.size()) return;
    const os::String& chars = layout_->key(pressed_)->chars(shift_ != 0);
    if (chars.length() <= 1) return;
    os::String choices;
    // isCharAllowed() would also apply isTypable(), so it is skipped when everything is allowed
    // and the key's characters are taken as they are.
    for (std::uint32_t i = 0; i < chars.length(); ++i)
        if (allowAll_ || isCharAllowed(chars.c_str()[i])) choices.appendChar(chars.c_str()[i]);
    if (choices.length() <= 1) return;
    const Rect& key = rects_[static_cast<std::size_t>(pressed_)];
    popup_ = std::make_unique<KeyAlternativesPopup>(choices, half(key.x0, key.x1), key.y0,
                                                    Size{key.width(), key.height()}, charFontSize_,
                                                    contentArea(), screenWidth_);
    dirty_ = 1;
}

// An image set on the key through setKeyImage() wins over the default for its type. Null means
// there is no picture, and drawImageKey() then draws nothing.
const ImageSpec* Keyboard::keyImage(std::int32_t index) const {
    const KeyboardKey* key = layout_ ? layout_->key(index) : nullptr;
    if (!key || !key->isImageKey()) return nullptr;
    if (const ImageSpec* own = static_cast<const KeyboardImageKey*>(key)->image) return own;
    switch (key->type()) {
    case kKeyChar:
        // A character image key has a default picture only if its plain label is "sp", in upper or
        // lower case.
        return key->plainLabel().length() == 2 && key->plainLabel().compareRangeNoCase(os::String(u"sp")) == 0
                   ? &img::kKeyboard08
                   : nullptr;
    case kKeyBackspace:
        return &img::kKeyboard02;
    case kKeyType4:
        return &img::kKeyboard03;
    case kKeyLeft:
        return &img::kKeyboard05;
    case kKeyRight:
        return &img::kKeyboard04;
    case kKeyShift:
        return &img::kKeyboard00;
    case kKeyConfirm:
        return &img::kKeyboard07;
    default:
        return nullptr;
    }
}

void Keyboard::paint(graphics::Canvas& canvas) {
    graphics::ImageCache* cache = Toolkit::imageCache();
    // Asked at each drawing, so that a skin change shows at the next one.
    const os::RefPtr<graphics::SkinServices> look = graphics::SkinServices::current();
    // A flat keyboard gets no background here, so what is already on the canvas shows between the
    // keys.
    if (!(look && look->flatKeyboard())) {
        if (cache && skinHasImage(img::kNpBkKbrd)) {
            Frame::drawBox(*cache, canvas, bounds(), img::kNpBkKbrd);
        } else {
            const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
            const graphics::Color top = skin ? skin->colour(kKeyboardBackground1) : 0;
            const graphics::Color bottom = skin ? skin->colour(kKeyboardBackground2) : 0;
            if (top == bottom)
                canvas.fillRect(bounds(), top);
            else
                canvas.fillGradient(bounds(), top, bottom);
        }
    }
    if (layout_)
        for (std::int32_t i = 0; i < layout_->keyCount(); ++i) drawKey(canvas, i);
    // The popup or hint is drawn after the keys because it lies over the row above. An open popup
    // takes the place of the hint.
    if (pressed_ >= 0) {
        if (popup_)
            popup_->paint(canvas);
        else if (hintsAllowed && look && look->keyboardHints())
            drawKeyHint(canvas);
    }
}

void Keyboard::drawKey(graphics::Canvas& canvas, std::int32_t index) {
    const KeyboardKey* key = layout_ ? layout_->key(index) : nullptr;
    if (!key || static_cast<std::size_t>(index) >= rects_.size()) return;
    const Rect rect = rects_[static_cast<std::size_t>(index)];
    // Keys with an empty rectangle, and character keys that have no characters in the current
    // shift state, leave a blank space.
    if (rect.isEmpty() || (key->type() == kKeyChar && key->chars(shift_ != 0).isEmpty())) return;
    const Rect savedClip = canvas.getClip();
    // Frame and label are cut off at the key's edge; the old clip is put back at the end so the
    // next key is not limited by this one.
    canvas.setClip(Rect::intersection(savedClip, rect));
    const bool enabled = isKeyEnabled(index);
    const ImageSpec& frame =
        enabled ? (index == pressed_ ? img::kNpKbrdBtnSel
                                     : (key->type() == kKeyChar ? img::kNpKbrdBtn : img::kNpKbrdFuncBtn))
                : img::kNpKbrdBtnD;
    if (graphics::ImageCache* cache = Toolkit::imageCache()) Frame::drawBox(*cache, canvas, rect, frame);
    if (key->isImageKey()) {
        drawImageKey(canvas, rect, keyImage(index), key->type(), key->plainLabel());
    } else {
        const os::String& label = key->label(isShifted());
        graphics::Font* font = fontOfSize(key->type() == kKeyChar ? charFontSize_ : functionFontSize_);
        if (!label.isEmpty() && font) {
            const Picture picture = pictureFor(frame, rect.width(), rect.height());
            drawKeyLabel(canvas, Frame::innerRect(picture, rect, 0), label, *font, picture.colours[0],
                         picture.colours[2]);
        }
    }
    canvas.setClip(savedClip);
}

void Keyboard::drawImageKey(graphics::Canvas& canvas, const Rect& rect, const ImageSpec* image,
                            std::int32_t type, const os::String&) {
    // Keys of these three types show just the frame that drawKey() has already drawn.
    if (!image || type == kKeyType14 || type == kKeyType15 || type == kKeyType18) return;
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache) return;
    const graphics::Point size = cache->naturalSize(*image);
    // Centres the image at its natural size. In a key from x 100 to 160, an image 24 wide starts
    // at (100 + 160 - 24) / 2 = 118 and ends at 142.
    const std::int32_t x = half(rect.x0, rect.x1, -static_cast<std::int64_t>(size.x)),
                       y = half(rect.y0, rect.y1, -static_cast<std::int64_t>(size.y));
    ImageSpec look = *image;
    // Greyed when the whole keyboard is disabled; a single disabled key is shown by its frame
    // instead. The effect is set on a copy because the image specification is shared.
    if (isDisabled()) look.effect = kEffectGrey;
    Frame::drawBox(*cache, canvas, Rect(x, y, x + size.x, y + size.y), look);
}

void Keyboard::drawKeyLabel(graphics::Canvas& canvas, const Rect& rect, const os::String& text,
                            graphics::Font& font, std::uint32_t textColour, std::uint32_t shadowColour) {
    // The first character sets the baseline for the whole label, so callers pass a label that is
    // not empty.
    const Point at = labelAnchor(rect, text.c_str()[0], font);
    graphics::drawTextShadowedAtConverted(font, canvas, text.c_str(),
                                          static_cast<std::int32_t>(text.length()), at.x, at.y,
                                          graphics::kTextCenter | graphics::kTextBottom, textColour,
                                          shadowColour, 135, 1);
}

// Draws an enlarged copy of the held key's label directly above the key. Only keys with a
// one-character text label get one.
void Keyboard::drawKeyHint(graphics::Canvas& canvas) {
    const KeyboardKey* key = layout_ ? layout_->key(pressed_) : nullptr;
    if (!key || key->type() != kKeyChar || key->isImageKey() ||
        static_cast<std::size_t>(pressed_) >= rects_.size())
        return;
    const os::String& label = key->label(isShifted());
    const Rect rect = rects_[static_cast<std::size_t>(pressed_)];
    graphics::Font* font = fontOfSize(hintFontSize_);
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (label.length() != 1 || rect.isEmpty() || !font || !cache) return;
    const std::int32_t fontHeight = font->lineHeight();
    // The hint is a fifth wider than the line is high: a line height of 50 gives a width of 60.
    const std::int32_t w = 6 * fontHeight / 5;
    const std::int32_t middle = half(rect.x0, rect.x1);
    std::int32_t left = middle - w / 2, right = left + w;
    const ImageSpec* image = &img::kKeyboardHintMiddle;
    const Rect canvasBounds = canvas.getBounds();
    // A hint that would cross the canvas edge is lined up with the key's own edge on that side
    // instead of being centred, and gets the image made for that side.
    if (left < canvasBounds.x0) {
        left = rect.x0;
        right = left + w;
        image = &img::kKeyboardHintLeft;
    } else if (right > canvasBounds.x1) {
        right = rect.x1;
        left = right - w;
        image = &img::kKeyboardHintRight;
    }
    // This first picture serves to find the frame's vertical margins. Once they are added to the
    // height, a second one at the final size gives the inner rectangle and the colours.
    const Picture picture = pictureFor(*image, w, fontHeight);
    const std::int32_t height = fontHeight + Frame::verticalMargins(picture, 0);
    const Rect hint(left, rect.y0 - height, right, rect.y0);
    const Rect savedClip = canvas.getClip();
    canvas.setClip(Rect::intersection(savedClip, hint));
    Frame::drawBox(*cache, canvas, hint, *image);
    const Picture laid = pictureFor(*image, hint.width(), hint.height());
    drawKeyLabel(canvas, Frame::innerRect(laid, hint, 0), label, *font, laid.colours[0], laid.colours[2]);
    canvas.setClip(savedClip);
}

// --- MultiLayoutKeyboard -------------------------------------------------------------------

MultiLayoutKeyboard::MultiLayoutKeyboard(Widget* parent, std::int32_t kind)
    : Keyboard(parent), set_(KeyboardLayoutSet::current()), use_(set_), kind_(kind) {
    // A damaged layout file throws out of here, and then no destructor would
    // take the keyboard off the set's listeners: it listens only once loaded.
    reloadLayouts();
    // reloadLayouts() leaves current_ at -1, so selecting the first layout's language does go
    // through setLayout().
    selectLanguage(layouts_.empty() ? 0 : layouts_.front()->language());
    set_.addListener(this);
}

MultiLayoutKeyboard::~MultiLayoutKeyboard() { set_.removeListener(this); }

// Drops everything that refers to the old layouts before the set loads, since layouts_ holds bare
// pointers obtained from it. The flags and rectangles are not rebuilt here, so callers must select
// a layout afterwards.
void MultiLayoutKeyboard::reloadLayouts() {
    layouts_.clear();
    current_ = savedIndex_ = -1;
    layout_ = nullptr;
    pressed_ = -1;
    set_.load(kind_);
    for (std::int32_t i = 0; i < set_.count(kind_); ++i)
        if (KeyboardLayout* l = set_.layout(i, kind_)) layouts_.push_back(l);
    const bool symbols =
        std::any_of(layouts_.begin(), layouts_.end(), [](KeyboardLayout* l) { return l->isSymbols(); });
    const bool letters =
        std::any_of(layouts_.begin(), layouts_.end(), [](KeyboardLayout* l) { return !l->isSymbols(); });
    // Switching needs both a symbols layout and a letter layout; with one kind alone the key stays
    // disabled.
    symbolsSwitch_ = symbols && letters ? 1 : 0;
    alternateImage_ = 0;
}

void MultiLayoutKeyboard::onLayoutsChanged() {
    reloadLayouts();
    // If neither the stored nor the system language has a layout, the keyboard is emptied, which
    // also clears flags and rectangles left from the old one.
    if (!selectLanguageOrDefault(0)) setLayout(nullptr);
}

// Takes the first layout with this language. Returns true without a new layout pass if it is
// already in use, and false with everything unchanged if there is none.
bool MultiLayoutKeyboard::selectLanguage(std::uint16_t language) {
    for (std::size_t i = 0; i < layouts_.size(); ++i) {
        if (layouts_[i]->language() != language) continue;
        if (current_ != static_cast<std::int32_t>(i)) {
            current_ = static_cast<std::int32_t>(i);
            setLayout(layouts_[i]);
        }
        return true;
    }
    return false;
}

// Zero stands for no choice: the stored keyboard language is used, and the system language if that
// is zero too.
bool MultiLayoutKeyboard::selectLanguageOrDefault(std::uint16_t language) {
    settings::Settings& s = settings::Settings::instance();
    if (language == 0) language = static_cast<std::uint16_t>(s.KbrdCurrentLang.get());
    if (language == 0) language = static_cast<std::uint16_t>(s.SystemLanguage.get());
    return selectLanguage(language);
}

// Returns the language after the current one in layout order, wrapping at the end, or 0 if there
// is no other. In symbols mode the search starts from the letter layout that was left.
std::uint16_t MultiLayoutKeyboard::nextLanguage(bool includeSymbols) const {
    if (layouts_.empty()) return 0;
    const std::int32_t from = isSymbolsMode() && savedIndex_ >= 0 ? savedIndex_ : current_;
    const std::uint16_t currentLanguage =
        from >= 0 ? layouts_[static_cast<std::size_t>(from)]->language() : std::uint16_t{0};
    const std::size_t n = layouts_.size();
    for (std::size_t step = 1; step <= n; ++step) {
        // With no current layout the -1 wraps round as an unsigned value, so step 1 gives index 0.
        // With three layouts and from 2, step 1 gives (2 + 1) % 3 = 0. The last step returns to
        // the start itself, which the language test skips.
        const std::size_t i = (static_cast<std::size_t>(from < 0 ? -1 : from) + step) % n;
        const std::uint16_t language = layouts_[i]->language();
        if (language == currentLanguage) continue;
        if (!includeSymbols && language == KeyboardLayout::kSymbolsLanguage) continue;
        return language;
    }
    return 0;
}

void MultiLayoutKeyboard::switchLanguage() {
    const std::uint16_t language = nextLanguage(false);
    // The setting is stored only after the switch has worked, so it does not name a language
    // without a layout.
    if (language != 0 && selectLanguage(language))
        settings::Settings::instance().KbrdCurrentLang.set(language);
}

bool MultiLayoutKeyboard::isSymbolsMode() const { return isSymbolsLayout(); }

void MultiLayoutKeyboard::setSymbolLayout(bool on) {
    if (isSymbolsMode() == on) return;
    if (on) {
        // Must be saved before selectLanguage() overwrites current_; it is the way back to the
        // letters and the starting point for nextLanguage().
        savedIndex_ = current_;
        selectLanguage(KeyboardLayout::kSymbolsLanguage);
    } else if (savedIndex_ >= 0 && static_cast<std::size_t>(savedIndex_) < layouts_.size()) {
        selectLanguage(layouts_[static_cast<std::size_t>(savedIndex_)]->language());
    }
}

void MultiLayoutKeyboard::setAlternateImage(bool alternate) {
    alternateImage_ = alternate ? 1 : 0;
    refreshKeysOfType(kKeyConfirm);
}

// Language, symbols and confirm keys are settled here because they depend on the set of layouts or
// on alternateImage_; other types go to the base.
void MultiLayoutKeyboard::updateKey(std::int32_t index) {
    KeyboardKey* key = layout_ ? layout_->key(index) : nullptr;
    if (!key || index < 0 || static_cast<std::size_t>(index) >= enabled_.size()) return;
    switch (key->type()) {
    case kKeyLanguage: {
        // The key shows the language a press would switch to, not the current one. Without another
        // language its label is empty and it is disabled.
        const std::uint16_t next = nextLanguage(false);
        os::String name;
        if (next != 0) {
            const os::LocaleEntry& entry = os::Locale::findByLangId(next);
            name = entry.nativeName.isEmpty() ? entry.englishName : entry.nativeName;
        }
        key->setLabel(name);
        enabled_[static_cast<std::size_t>(index)] = next != 0 ? 1 : 0;
        dirty_ = 1;
        return;
    }
    case kKeySymbols:
        // The label names what a press leads to: "ab" while symbols are shown, "12" while letters
        // are.
        key->setLabel(os::String(isSymbolsMode() ? u"ab" : u"12"));
        enabled_[static_cast<std::size_t>(index)] = symbolsSwitch_;
        dirty_ = 1;
        return;
    case kKeyConfirm:
        setKeyImage(index, alternateImage_ ? &img::kKeyboard06 : &img::kKeyboard07);
        enabled_[static_cast<std::size_t>(index)] = 1;
        dirty_ = 1;
        return;
    default:
        Keyboard::updateKey(index);
    }
}

// The base class posts the command first, and its effect on the keyboard is applied afterwards.
// The text was therefore taken with the old shift state. The command stays in the event for its
// receiver.
void MultiLayoutKeyboard::handleEvent(UIEvent& event) {
    Keyboard::handleEvent(event);
    if (!event.handled || event.commands.size() == 0) return;
    // The newest command is the one the base may just have added. Its id is checked before the
    // cast, and its value must be this widget's address, so commands of other keyboards are
    // ignored.
    Command* last = event.commands[event.commands.size() - 1];
    if (last->id != KeyDelegate::kId) return;
    const auto* command = static_cast<const KeyDelegate*>(last);
    if (command->value != reinterpret_cast<std::intptr_t>(static_cast<const Widget*>(this))) return;
    switch (command->type) {
    case kKeyChar:
        // Shift lasts for one character: it drops after the first one posted, including a shift
        // turned on by setInputMode(0).
        if (shift_) {
            shift_ = 0;
            if (isSymbolsLayout())
                refreshAllKeys();
            else
                refreshKeysOfType(kKeyShift);
        }
        break;
    case kKeyLanguage:
        // Symbols mode must be left first, so that current_ is the letter layout again when the
        // next language is chosen.
        setSymbolLayout(false);
        switchLanguage();
        break;
    case kKeySymbols:
        setSymbolLayout(!isSymbolsMode());
        break;
    case kKeyShift:
        toggleShift();
        break;
    default:
        break;
    }
}

}  // namespace ui
