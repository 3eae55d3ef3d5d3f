/*
 * Walks UTF-16 text once and reports index ranges around control characters, leaving the text
 * itself untouched. One scanner appends spans to the caller's list, the other fills a single
 * result; both stop at the same place because they share one bound test.
 */
#include "graphics/text/TextControlCodes.h"

namespace graphics {

namespace {

constexpr char16_t kEscape = 0x1B;
constexpr char16_t kFileSeparator = 0x1C;
constexpr char16_t kRecordSeparator = 0x1E;
constexpr char16_t kUnitSeparator = 0x1F;

// The scan stops at count units or a zero unit; a negative count only at the zero unit.
bool inScan(const char16_t* text, std::int32_t count, std::int32_t i) {
    // The bound is tested first, so text[count] is not read.
    return (count < 0 || i < count) && text[i] != 0;
}

}  // namespace

void TextControlCodes::findHiddenParts(const char16_t* text, std::int32_t count,
                                       os::Vector<HiddenSpan>& spans, std::int32_t base) {
    if (text == nullptr) return;
    std::int32_t tailFrom = -1;
    std::int32_t i = 0;
    for (; inScan(text, count, i); ++i) {
        const char16_t ch = text[i];
        // The span covers the text before the control: "ab", escape, "cd" gives {base, base + 2}.
        // At index 0 it would be empty.
        if ((ch == kEscape || ch == kRecordSeparator) && i > 0) {
            // Without memory the part stays shown.
            (void)spans.pushBack(HiddenSpan{base, base + i});
        } else if (ch == kFileSeparator || ch == kUnitSeparator) {
            // A later separator overwrites an earlier one, so only the last tail is hidden.
            tailFrom = i + 1;
        }
    }
    if (tailFrom >= 0 && tailFrom < i) (void)spans.pushBack(HiddenSpan{base + tailFrom, base + i});
}

void findMarkedPart(const char16_t* text, std::int32_t count, MarkedPart& out) {
    out = MarkedPart{};
    if (text == nullptr) return;
    bool open = false;
    for (std::int32_t i = 0; inScan(text, count, i); ++i) {
        const char16_t ch = text[i];
        if (!open && ch >= 1 && ch <= 6) {
            out.kind = ch;
            out.start = i;
            open = true;
        } else if (open && ch < 32) {
            // Counts the opener but not the closer: opened at 2 and closed at 5 gives 3. Without a
            // closer the length stays -1.
            out.length = i - out.start;
            return;
        }
    }
}

}  // namespace graphics
