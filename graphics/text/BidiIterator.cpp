#include "graphics/text/BidiIterator.h"

#include "graphics/text/ArabicLetters.h"

namespace graphics {

namespace {

enum class Direction { kLeftToRight, kNeutral, kRightToLeft };

bool isNeutralPunctuation(char16_t code) {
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

Direction directionOf(char16_t code) {
    if (code < 0x21 || ArabicLetters::isNonJoiningMark(code) || isNeutralPunctuation(code)) {
        return Direction::kNeutral;
    }
    // Digits, Arabic-Indic ones included, read left to right.
    return isArabicShaped(code) ? Direction::kRightToLeft : Direction::kLeftToRight;
}

}  // namespace

BidiIterator::BidiIterator(const char16_t* begin, const char16_t* end, bool rightToLeft)
    : begin_(begin), end_(end), rtl_(rightToLeft) {
    if (begin_ == nullptr || end_ == nullptr || end_ < begin_) end_ = begin_;
}

// Runs are maximal stretches of one strong direction.  Neutrals between two
// stretches of the same direction belong to them; any other neutral stretch is
// a run of the paragraph's direction.  Each unit is looked at no more than
// twice, so long lines cost linear time and nothing is allocated.
bool BidiIterator::nextRun() {
    const char16_t* start = runEnd_ != nullptr ? runEnd_ : begin_;
    if (start == nullptr || start >= end_) return false;

    const Direction first = directionOf(*start);
    const char16_t* p = start + 1;
    if (first == Direction::kNeutral) {
        while (p < end_ && directionOf(*p) == Direction::kNeutral) ++p;
        runStart_ = start;
        runEnd_ = p;
        runRtl_ = rtl_;
        return true;
    }
    while (p < end_) {
        const Direction d = directionOf(*p);
        if (d == first) {
            ++p;
            continue;
        }
        if (d != Direction::kNeutral) break;
        const char16_t* neutralEnd = p + 1;
        while (neutralEnd < end_ && directionOf(*neutralEnd) == Direction::kNeutral) ++neutralEnd;
        if (neutralEnd == end_ || directionOf(*neutralEnd) != first) break;
        p = neutralEnd;
    }
    runStart_ = start;
    runEnd_ = p;
    runRtl_ = first == Direction::kRightToLeft;
    return true;
}

bool BidiIterator::next() {
    const bool backwards = runRtl_ != rtl_;
    if (current_ != nullptr) {
        if (!backwards && current_ + 1 < runEnd_) {
            ++current_;
        } else if (backwards && current_ > runStart_) {
            --current_;
        } else {
            current_ = nullptr;
        }
    }
    if (current_ == nullptr) {
        if (!nextRun()) {
            code_ = 0;
            return false;
        }
        current_ = runRtl_ != rtl_ ? runEnd_ - 1 : runStart_;
    }
    code_ = *current_;
    if (runRtl_) code_ = mirrorBracket(shapeChar(runStart_, runEnd_ - 1, current_));
    return true;
}

}  // namespace graphics
