#include "ui/controls/TextFields.h"

#include <algorithm>
#include <utility>

#include "base/text/Locale.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/HighlightTextLayout.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/KeyboardEntryDlg.h"

namespace ui {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

std::u16string unitsOf(const os::String& s) {
    if (s.length() == 0) return {};
    return std::u16string(s.c_str(), s.length());
}

os::String stringOf(const std::u16string& s) {
    return os::String(s.data(), static_cast<std::uint32_t>(s.size()));
}

bool rightToLeft() { return os::Locale::instance().isRightToLeft(); }

// The drawer that shows the selection, filled in the skin's first marked-part colour.
graphics::TextLayoutBase* selectionLayout() {
    os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return new graphics::EditTextLayout(skin ? skin->markColours(0).fill : 0);
}

}  // namespace

TextEdit::TextEdit(Widget* parent, const os::String& text, std::int32_t sizeMode, std::int32_t sizeValue,
                   bool selectable, std::int32_t fontIndex, bool dimWhenDisabled,
                   const graphics::ImageSpec* background, graphics::TextLayoutBase* textLayout)
    : Widget(parent, sizeMode == kSizeByLayout ? kFillBoth | kAlignLeft : kFillWidth | kAlignLeft),
      selectable_(selectable ? 1 : 0),
      sizeMode_(sizeMode),
      sizeValue_(sizeValue),
      dimWhenDisabled_(dimWhenDisabled ? 1 : 0),
      background_(background),
      fontIndex_(fontIndex),
      textLayout_(textLayout ? textLayout : selectionLayout()) {
    // Not the virtual: a derived field is not built yet.
    TextEdit::setText(text);
    updateLayout();
}

TextEdit::~TextEdit() = default;

void TextEdit::setFontParameters(std::int32_t size, std::uint8_t flags0, std::uint8_t flags1,
                                 std::int32_t extra) {
    fontSize_ = size;
    fontFlags_[0] = flags0;
    fontFlags_[1] = flags1;
    fontExtra_ = extra;
    dirty_ = 1;
}

graphics::Font* TextEdit::currentFont() const {
    os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return nullptr;
    if (fontIndex_ != 0) return skin->font(fontIndex_);
    if (fontSize_ <= 0) return nullptr;
    return skin->getFont(static_cast<std::uint32_t>(fontSize_), fontFlags_[0], fontFlags_[1],
                         static_cast<std::uint32_t>(std::max(0, fontExtra_)));
}

std::int32_t TextEdit::lineHeight(graphics::Font& font) const {
    // The drawer's own line height, so that lines land where it draws them.
    static const char16_t kProbe[] = u"X";
    graphics::TextSize size{0, 0};
    textLayout_->measure(graphics::TextRange(kProbe, kProbe + 1), font, size, graphics::kTextSingleLine);
    return size.height > 0 ? size.height : std::max(1, static_cast<int>(font.lineHeight()));
}

std::int32_t TextEdit::textWidth(graphics::Font& font, const std::u16string& s, std::int32_t from,
                                 std::int32_t to) const {
    if (to <= from) return 0;
    graphics::TextSize size{0, 0};
    textLayout_->measure(graphics::TextRange(s.data() + from, s.data() + to), font, size,
                         graphics::kTextSingleLine);
    return size.width;
}

std::int32_t TextEdit::lineLeft(graphics::Font& font, const std::u16string& s, const Line& line,
                                const Rect& area) const {
    const std::uint32_t placement = frame_.placement;
    if ((placement & (graphics::kTextCenter | graphics::kTextRight)) == 0) return area.x0;
    // A line wider than the area starts at the left, where the one-line
    // scroll expects it.
    const std::int32_t spare = area.width() - textWidth(font, s, line.start, line.end);
    if (spare <= 0) return area.x0;
    return (placement & graphics::kTextRight) != 0 ? area.x0 + spare : area.x0 + spare / 2;
}

std::vector<TextEdit::Line> TextEdit::breakLines(graphics::Font& font, const std::u16string& s,
                                                 std::int32_t from, std::int32_t width) const {
    std::vector<Line> lines;
    const std::int32_t n = static_cast<std::int32_t>(s.size());
    std::int32_t start = std::clamp(from, 0, n);
    while (true) {
        std::int32_t hard = start;
        while (hard < n && s[hard] != kLf && s[hard] != kCr) ++hard;
        // Wrap the paragraph [start, hard) to the width: after the last space that fits,
        // else after the last character that fits (at least one).
        std::int32_t lineStart = start;
        while (width > 0 && textWidth(font, s, lineStart, hard) > width) {
            std::int32_t fit = lineStart + 1;
            while (fit < hard && textWidth(font, s, lineStart, fit + 1) <= width) ++fit;
            std::int32_t cut = fit;
            for (std::int32_t i = fit; i > lineStart; --i) {
                if (s[i - 1] == u' ' || s[i - 1] == u'\t') {
                    cut = i;
                    break;
                }
            }
            std::int32_t end = cut;
            while (end > lineStart && s[end - 1] == u' ') --end;
            lines.push_back({lineStart, end});
            lineStart = cut;
        }
        lines.push_back({lineStart, hard});
        if (hard >= n) break;
        start = hard + ((s[hard] == kCr && hard + 1 < n && s[hard + 1] == kLf) ? 2 : 1);
        if (start >= n) {
            lines.push_back({n, n});
            break;
        }
    }
    return lines;
}

Rect TextEdit::textArea() const {
    // The frame's margins of state 0 around the widget; a frame too small for them leaves
    // an empty area rather than an inverted one.
    const Rect b = bounds();
    const std::int32_t x0 = b.x0 + frame_.left;
    const std::int32_t y0 = b.y0 + frame_.top;
    return Rect(x0, y0, std::max(x0, b.x1 - frame_.right), std::max(y0, b.y1 - frame_.bottom));
}

std::int32_t TextEdit::visibleLines(graphics::Font& font) const {
    return textArea().height() / lineHeight(font);
}

void TextEdit::updateLayout() {
    // Layout runs again at every resize, and the picture is not always set anew: the padding
    // of the last run comes off first, so that it is never counted twice.
    frame_.left -= appliedPadding_;
    frame_.right -= appliedPadding_;
    appliedPadding_ = 0;
    if (graphics::ImageCache* cache = Toolkit::imageCache(); cache && background_) {
        setPictureImage(*cache, frame_, *background_);
    }
    os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t padding = skin ? skin->textPadding() : 0;
    // Both margins move in: the right margin counts from the right edge, and a smaller one
    // would run the text over the frame's border.
    frame_.left += padding;
    frame_.right += padding;
    appliedPadding_ = padding;
    if (sizeMode_ == kSizePixels) {
        height_ = sizeValue_ != 0 ? sizeValue_ : frame_.naturalHeight - 2;
    } else if (sizeMode_ == kSizeLines) {
        if (graphics::Font* font = currentFont()) {
            const std::int32_t inner = sizeValue_ * lineHeight(*font);
            // Without a frame image there is no frame to grow around the lines.
            height_ =
                background_ ? Frame::outerSize(frame_, {0, inner}, 0).y : inner + frame_.top + frame_.bottom;
        }
    }
    dirty_ = 1;
}

void TextEdit::setSize(const Size& size) {
    Size next = this->size();
    if (layoutFlags_ & kFillWidth) next.width = size.width;
    if (layoutFlags_ & kFillHeight) next.height = size.height;
    Widget::setSize(next);
    scrollChars_ = 0;
}

void TextEdit::layout() {
    updateLayout();
    Widget::layout();
}

bool TextEdit::canFocus(Widget*) { return false; }

const os::String& TextEdit::text() const { return text_; }

void TextEdit::setText(const os::String& text) {
    text_ = text;
    firstLine_ = 0;
    scrollChars_ = 0;
    selectionStart_ = selectionEnd_ = static_cast<std::int32_t>(text_.length());
    dirty_ = 1;
}

os::String TextEdit::displayText() const {
    if (text_.length() == 0) return os::String();
    if (password_) return stringOf(std::u16string(text_.length(), kBullet));
    return text_;
}

bool TextEdit::onCrLf(std::int32_t index) const {
    const std::int32_t n = static_cast<std::int32_t>(text_.length());
    if (index <= 0 || index >= n) return false;
    const char16_t* s = text_.c_str();
    return s[index] == kLf && s[index - 1] == kCr;
}

void TextEdit::setCursor(std::int32_t index) {
    const std::int32_t n = static_cast<std::int32_t>(text_.length());
    if (index < 0) {
        index = 0;
    } else if (index > n) {
        index = n;
    } else if (onCrLf(index)) {
        index = index > selectionEnd_ ? index + 1 : index - 1;
    }
    selectionStart_ = selectionEnd_ = index;
    dirty_ = 1;
}

void TextEdit::setSelection(std::int32_t start, std::int32_t end) {
    const std::int32_t n = static_cast<std::int32_t>(text_.length());
    if (!selectable_) {
        selectionStart_ = selectionEnd_ = n;
    } else {
        if (start >= 0 && start <= n) selectionStart_ = onCrLf(start) ? start - 1 : start;
        if (end >= 0 && end <= n) selectionEnd_ = onCrLf(end) ? end - 1 : end;
    }
    dirty_ = 1;
}

void TextEdit::replaceSelection(const std::u16string& insert) {
    const std::u16string s = unitsOf(text_);
    const std::int32_t n = static_cast<std::int32_t>(s.size());
    // The range is used limited to the text, and in order.
    std::int32_t a = std::clamp(selectionStart_, 0, n);
    std::int32_t b = std::clamp(selectionEnd_, 0, n);
    if (b < a) std::swap(a, b);
    const std::u16string left = s.substr(0, static_cast<std::size_t>(a));
    const std::u16string right = s.substr(static_cast<std::size_t>(b));
    if (maxLength_ != 0 &&
        static_cast<std::int64_t>(left.size() + right.size() + insert.size()) > maxLength_) {
        return;
    }
    text_ = stringOf(left + insert + right);
    selectionStart_ = selectionEnd_ = a + static_cast<std::int32_t>(insert.size());
    dirty_ = 1;
}

void TextEdit::insertChar(char16_t c) { replaceSelection(std::u16string(1, c)); }

void TextEdit::insertText(const os::String& text) { replaceSelection(unitsOf(text)); }

void TextEdit::backspace() {
    const std::int32_t n = static_cast<std::int32_t>(text_.length());
    std::int32_t start = std::clamp(selectionStart_, 0, n);
    std::int32_t end = std::clamp(selectionEnd_, 0, n);
    if (end < start) std::swap(start, end);
    if (start == end) {
        --start;
        if (onCrLf(start)) --start;
        if (start < 0) return;
    }
    const std::u16string s = unitsOf(text_);
    text_ = stringOf(s.substr(0, static_cast<std::size_t>(start)) + s.substr(static_cast<std::size_t>(end)));
    selectionStart_ = selectionEnd_ = start;
    dirty_ = 1;
}

void TextEdit::onClick(UIEvent& event) {
    event.handled = 1;
    event.postCommand(new Command(kClickedCommand, this));
}

void TextEdit::onChar(UIEvent& event) {
    if (!isFocused() || event.key < 0x20) return;
    event.handled = 1;
    const os::String before = text_;
    insertChar(static_cast<char16_t>(event.key));
    // A character refused at maxLength changed nothing: nobody is told of a change.
    if (text_ == before) return;
    event.postCommand(new Command(kChangedCommand, this));
}

void TextEdit::onKey(UIEvent& event) {
    if (!isFocused() || (event.key >> 8) != kBackspaceKey || text_.length() == 0) return;
    backspace();
    event.postCommand(new Command(kChangedCommand, this));
    event.handled = 1;
}

void TextEdit::onPress(UIEvent& event) {
    event.handled = 1;
    if (event.hasPosition && hitTest(event.position())) {
        const std::int32_t i = charIndexAt(event.x, event.y);
        selectionStart_ = selectionEnd_ = i;
        dirty_ = 1;
    }
}

void TextEdit::onDrag(UIEvent& event) {
    if (!hitTest(event.current)) return;
    const std::int32_t i = charIndexAt(event.current.x, event.current.y);
    selectionStart_ = i;
    if (!selectable_) selectionEnd_ = i;
    dirty_ = 1;
}

void TextEdit::onRelease(UIEvent& event) {
    event.handled = 1;
    if (selectionStart_ > selectionEnd_) std::swap(selectionStart_, selectionEnd_);
}

std::int32_t TextEdit::charIndexAt(std::int32_t x, std::int32_t y) {
    if (text_.length() == 0) return 0;
    graphics::Font* font = currentFont();
    if (!font) return 0;
    const Rect area = textArea();
    const std::int32_t lh = lineHeight(*font);
    const std::int32_t shown = std::max(1, area.height() / lh);
    const bool oneLine = shown < 2;
    const std::u16string s = unitsOf(displayText());
    const std::vector<Line> lines =
        breakLines(*font, s, oneLine ? scrollChars_ : 0, oneLine ? 0 : area.width());

    std::int32_t row = y >= area.y1 ? shown - 1 : (y - area.y0) / lh;
    row = std::max(0, row) + (oneLine ? 0 : firstLine_);
    row = std::clamp(row, 0, static_cast<std::int32_t>(lines.size()) - 1);
    const Line& line = lines[static_cast<std::size_t>(row)];

    const bool rtl = rightToLeft();
    std::int32_t index;
    if (x < area.x0) {
        index = rtl ? line.end : line.start;
    } else if (x >= area.x1) {
        index = rtl ? line.start : line.end;
    } else {
        const std::int32_t offset = rtl ? area.x1 - x : x - lineLeft(*font, s, line, area);
        index = line.end;
        for (std::int32_t i = line.start; i < line.end; ++i) {
            if (offset < textWidth(*font, s, line.start, i + 1)) {
                index = i;
                break;
            }
        }
    }
    // A dialog field shows seven bullets for any password: no index past the real text.
    index = std::min(index, static_cast<std::int32_t>(text_.length()));
    if (onCrLf(index)) --index;
    return index;
}

void TextEdit::paint(graphics::Canvas& canvas) {
    if (background_) {
        if (graphics::ImageCache* cache = Toolkit::imageCache()) {
            const std::uint8_t alpha = dimWhenDisabled_ && isDisabled() ? 127 : 255;
            Frame::drawBox(*cache, canvas, bounds(), *background_, alpha);
        }
    }
    const Rect area = textArea();
    graphics::Font* font = currentFont();
    if (!font) return;

    os::String shown = displayText();
    graphics::Color colour = frame_.colours[0];
    const bool showingHint = shown.length() == 0;
    if (showingHint) {
        shown = hint_;
        colour = frame_.colours[3];
    }
    const std::u16string s = unitsOf(shown);
    const std::int32_t n = static_cast<std::int32_t>(s.size());
    // The caret belongs to the text: over the hint it stands at the start.
    const std::int32_t textLength = static_cast<std::int32_t>(text_.length());
    const std::int32_t caret = std::clamp(selectionEnd_, 0, textLength);
    const std::int32_t lh = lineHeight(*font);
    const std::int32_t fits = area.height() / lh;

    std::vector<Line> lines;
    std::int32_t caretLine = 0;
    if (fits < 2) {
        if (isFocused()) {
            if (caret < scrollChars_) {
                scrollChars_ = std::max(caret - 1, 0);
            } else {
                while (scrollChars_ < caret && textWidth(*font, s, scrollChars_, caret) > area.width()) {
                    ++scrollChars_;
                }
            }
        } else {
            scrollChars_ = 0;
        }
        scrollChars_ = std::clamp(scrollChars_, 0, std::max(0, n));
        lines = breakLines(*font, s, scrollChars_, 0);
        firstLine_ = 0;
    } else {
        scrollChars_ = 0;
        lines = breakLines(*font, s, 0, area.width());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (caret >= lines[i].start) caretLine = static_cast<std::int32_t>(i);
        }
        firstLine_ = caretLine < fits ? 0 : caretLine - fits + 1;
    }

    const bool rtl = rightToLeft();
    std::uint32_t flags = frame_.placement & 0xF;
    if (rtl) flags |= graphics::kTextRight;
    if (!s.empty() && firstLine_ < static_cast<std::int32_t>(lines.size())) {
        const std::int32_t first = lines[static_cast<std::size_t>(firstLine_)].start;
        const std::int32_t last = fits < 2 ? lines.front().end : n;
        if (auto* edit = dynamic_cast<graphics::EditTextLayout*>(textLayout_.get())) {
            if (showingHint) {
                edit->setSelection(0, 0);
            } else {
                edit->setSelection(selectionStart_ - first, selectionEnd_ - first);
            }
        }
        graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
        textLayout_->drawIn(pen, area, *font, colour, frame_.colours[2], frame_.colours[1],
                            graphics::TextRange(s.data() + first, s.data() + last),
                            fits < 2 ? flags | graphics::kTextSingleLine : flags);
    }

    // A field that shows its caret without the focus blinks it with the
    // state its owner hands on.
    const bool showCaret = isActive() && (isFocused() || (showCaretAlways_ && !canFocus(this)));
    if (!showCaret) return;
    std::int32_t caretX = area.x0;
    std::int32_t row = 0;
    if (textLength > 0 && !lines.empty()) {
        const std::int32_t lineIndex = fits < 2 ? 0 : caretLine;
        const Line& line = lines[static_cast<std::size_t>(lineIndex)];
        const std::int32_t left = rtl ? area.x0 : lineLeft(*font, s, line, area);
        caretX = left + textWidth(*font, s, line.start, std::clamp(caret, line.start, line.end));
        row = lineIndex - firstLine_;
    }
    if (rtl) caretX = area.x1 - (caretX - area.x0);
    std::int32_t top = area.y0 + row * lh;
    if (frame_.placement & graphics::kTextMiddle) top = area.y0 + (area.height() - lh) / 2;
    os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t w = std::max<std::int32_t>(1, skin ? skin->caretWidth() : 1);
    canvas.drawLine(caretX, top, caretX, top + lh, frame_.colours[0], w);
}

std::int32_t EntryDialogs::run(const EntryDialogRequest& request, os::String& text) {
    return runner_ ? runner_(request, text) : runEntryDialog(request, text);
}

DialogTextEdit::DialogTextEdit(Widget* parent, const os::String& text, std::int32_t sizeMode,
                               std::int32_t sizeValue, std::int32_t fontIndex,
                               const graphics::ImageSpec* background, std::int32_t inputKind,
                               const os::String& caption, const os::String& captionContext,
                               graphics::TextLayoutBase* textLayout)
    : TextEdit(parent, text, sizeMode, sizeValue, false, fontIndex, false, background, textLayout),
      inputKind_(inputKind),
      caption_(caption),
      captionContext_(captionContext) {
    if (inputKind_ == 1) layoutFlags_ |= kFillHeight;
}

os::String DialogTextEdit::displayText() const {
    if (text_.length() == 0) return os::String();
    // A fixed count: the field does not tell how long the password is.
    if (password_) return stringOf(std::u16string(kPasswordBullets, kBullet));
    return text_;
}

void DialogTextEdit::onClick(UIEvent& event) {
    TextEdit::onClick(event);
    EntryDialogRequest request;
    switch (inputKind_) {
    case 0:
        request.kind = EntryDialogRequest::kTextEntry;
        break;
    case 3:
        request.kind = EntryDialogRequest::kTextEntry;
        request.mode = -1;
        break;
    case 2:
        request.kind = EntryDialogRequest::kSecondEntry;
        break;
    case 4:
    case 5:
        request.kind = EntryDialogRequest::kFirstLayoutEntry;
        break;
    default:
        request.kind = EntryDialogRequest::kFurtherEntry;
        break;
    }
    request.inputKind = inputKind_;
    request.flag = flag_;
    request.caption = caption_;
    request.captionContext = captionContext_;
    request.text = text_;
    request.hint = hint_;
    request.maxLength = maxLength_;
    request.password = password_ != 0;
    if (characters_.size() != 0) request.characters = characters_;
    os::String entered;
    if (EntryDialogs::run(request, entered) == 1) {
        setText(entered);
        event.postCommand(new Command(kChangedCommand, this));
    }
}

}  // namespace ui
