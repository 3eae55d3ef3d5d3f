#include "graphics/text/BidiIterator.h"

#include "base/text/Locale.h"
#include "base/text/String.h"
#include "graphics/text/ArabicLetters.h"

namespace graphics {

namespace {

bool opensBracket(char16_t code) { return code == u'(' || code == u'[' || code == u'{'; }
bool closesBracket(char16_t code) { return code == u')' || code == u']' || code == u'}'; }

}  // namespace

bool TextDir::isNeutralPunct(char16_t code) {
    switch (code) {
    case u',':
    case u'.':
    case u'?':
    case u'!':
    case u':':
    case u';':
    case u'-':
    case u'+':
    case u'*':
    case u'/':
    case u'\\':
    case u'|':
    case u'<':
    case u'>':
    case u'\'':
    case u'"':
    case u'`':
    case u'~':
    case u'$':
    case u'%':
    case u'&':
    case u'^':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
        return true;
    default:
        return false;
    }
}

int TextDir::charClass(char16_t code) {
    if (code < 0x21 || ArabicLetters::isNonJoiningMark(code) || isNeutralPunct(code)) return kNeutral;
    // Digits, Arabic-Indic ones included, read left to right.
    return isArabicShaped(code) ? kRightToLeft : kLeftToRight;
}

BidiIterator::BidiIterator(const char16_t* begin, const char16_t* end, bool rightToLeft,
                           bool placeholderGroups)
    : begin_(begin), end_(end), rtl_(rightToLeft), placeholders_(placeholderGroups) {
    if (begin_ == nullptr || end_ == nullptr || end_ < begin_) end_ = begin_;
    runStart_ = runEnd_ = scan_ = begin_;
}

// A run of one strong direction from start.  It goes on over its own class
// (and placeholders) and ends before a character of the other class or at a
// neutral stretch.
void BidiIterator::scanRun(const char16_t* start, bool rtl) {
    runStart_ = start;
    runRtl_ = rtl;
    stretchEnd_ = nullptr;
    const int own = rtl ? TextDir::kRightToLeft : TextDir::kLeftToRight;
    for (const char16_t* p = start + 1; p < end_; ++p) {
        if (isPlaceholder(*p)) continue;
        const int c = TextDir::charClass(*p);
        if (c == own) continue;
        if (c == TextDir::kNeutral) {
            endAtStretch(p);
            return;
        }
        runEnd_ = p;
        followRtl_ = !rtl;
        return;
    }
    runEnd_ = end_;
}

// Neutrals between two runs of one direction take that direction, any other
// stretch the paragraph's.  Brackets hold on to the word they touch: a
// closing one right after the run stays in it, an opening one right before
// the next strong character goes with that character's run, so that a
// bracketed word of the other direction is mirrored as a whole.
void BidiIterator::endAtStretch(const char16_t* neutral) {
    const char16_t* strong = neutral;
    while (strong < end_ && (isPlaceholder(*strong) || TextDir::charClass(*strong) == TextDir::kNeutral))
        ++strong;
    runEnd_ = closesBracket(*neutral) ? neutral + 1 : neutral;
    if (strong == end_) {
        stretchEnd_ = end_;
        followRtl_ = rtl_;
        return;
    }
    const bool strongRtl = TextDir::charClass(*strong) == TextDir::kRightToLeft;
    const char16_t* stretchEnd = opensBracket(strong[-1]) ? strong - 1 : strong;
    if (stretchEnd <= runEnd_) {
        // The brackets took the whole stretch: the strong run comes next.
        stretchEnd_ = nullptr;
        followRtl_ = strongRtl;
        return;
    }
    stretchEnd_ = stretchEnd;
    followRtl_ = strongRtl == runRtl_ ? runRtl_ : rtl_;
    afterStretchRtl_ = strongRtl;
}

// Each character is classed once by the runs and looked at once more by the
// groups, so long lines cost linear time and nothing is allocated.
bool BidiIterator::nextRun() {
    do {
        if (!started_) {
            started_ = true;
            if (begin_ >= end_) return false;
            const int first = TextDir::charClass(*begin_);
            if (first == TextDir::kNeutral) {
                // A stretch at the start is one after an empty run of the paragraph's direction.
                runStart_ = begin_;
                runRtl_ = rtl_;
                endAtStretch(begin_);
            } else {
                scanRun(begin_, first == TextDir::kRightToLeft);
            }
        } else {
            if (runEnd_ >= end_) return false;
            if (stretchEnd_ != nullptr) {
                runStart_ = runEnd_;
                runEnd_ = stretchEnd_;
                runRtl_ = followRtl_;
                stretchEnd_ = nullptr;
                followRtl_ = afterStretchRtl_;
            } else {
                scanRun(runEnd_, followRtl_);
            }
        }
    } while (runEnd_ <= runStart_);
    return true;
}

// Runs of one direction side by side make one group; a placeholder is a
// group of its own.
bool BidiIterator::nextGroup() {
    if (scan_ >= runEnd_) {
        if (!nextRun()) return false;
        scan_ = runStart_;
    }
    groupStart_ = scan_;
    groupRtl_ = runRtl_;
    if (isPlaceholder(*scan_)) {
        groupEnd_ = ++scan_;
        return true;
    }
    for (;;) {
        while (scan_ < runEnd_ && !isPlaceholder(*scan_)) ++scan_;
        if (scan_ < runEnd_ || !nextRun()) break;
        scan_ = runStart_;
        if (runRtl_ != groupRtl_ || isPlaceholder(*scan_)) break;
    }
    groupEnd_ = scan_;
    return true;
}

bool BidiIterator::next() {
    const bool backwards = groupRtl_ != rtl_;
    if (current_ != nullptr) {
        if (!backwards && current_ + 1 < groupEnd_) {
            ++current_;
        } else if (backwards && current_ > groupStart_) {
            --current_;
        } else {
            current_ = nullptr;
        }
    }
    if (current_ == nullptr) {
        if (!nextGroup()) {
            code_ = 0;
            return false;
        }
        current_ = groupRtl_ != rtl_ ? groupEnd_ - 1 : groupStart_;
    }
    code_ = *current_;
    if (groupRtl_) code_ = mirrorBracket(shapeChar(groupStart_, groupEnd_ - 1, current_));
    return true;
}

void toVisualOrder(const char16_t* text, std::uint32_t length, bool rightToLeft, char16_t* out) {
    if (out == nullptr) return;
    if (text == nullptr) length = 0;
    // A right-to-left line is produced from its right end.
    char16_t* put = rightToLeft ? out + length : out;
    for (BidiIterator it(text, text + length, rightToLeft, true); it.next();) {
        if (rightToLeft)
            *--put = it.code();
        else
            *put++ = it.code();
    }
    out[length] = 0;
}

void toVisualOrder(const os::String& text, char16_t* out) {
    toVisualOrder(text.c_str(), text.length(), os::Locale::instance().isRightToLeft(), out);
}

}  // namespace graphics
