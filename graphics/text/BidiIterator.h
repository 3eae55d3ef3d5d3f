// Walks a text in the order its characters are shown when right-to-left
// runs are mixed with left-to-right ones.
#pragma once

#include <cstdint>

namespace os {
class String;
}

namespace graphics {

// The direction classes of the ordering.
struct TextDir {
    static constexpr int kLeftToRight = 0;  // everything else, digits included
    static constexpr int kNeutral = 1;
    static constexpr int kRightToLeft = 2;
    // Stands for something drawn inside a label; with placeholder groups it is
    // shown in its logical place and the text around it is ordered piece by piece.
    static constexpr char16_t kPlaceholder = 0xE000;

    // The brackets and the ASCII punctuation that take their neighbours' direction.
    static bool isNeutralPunct(char16_t code);
    // Neutral: those, space and controls, and the Arabic punctuation marks;
    // right to left: the Arabic block's other codes but its digits, and the
    // letter forms; everything else left to right.
    static int charClass(char16_t code);
};

// The characters of [begin, end) in visual order, group by group; inside right-to-left groups the
// code is shaped within the group and bracket-mirrored.  A group is a stretch of runs of one
// direction; it is walked backward when its direction is not the paragraph's.  Usage:
//   for (BidiIterator it(text, text + n, rtl); it.next();) use(it.current() - text, it.code());
// With placeholderGroups every TextDir::kPlaceholder is a group of its own and cuts the run it
// lies in; without, it is an ordinary left-to-right character.
class BidiIterator {
public:
    BidiIterator(const char16_t* begin, const char16_t* end, bool rightToLeft,
                 bool placeholderGroups = false);
    bool next();                                          // false at the end
    const char16_t* current() const { return current_; }  // null at the end
    char16_t code() const { return code_; }

private:
    bool isPlaceholder(char16_t code) const { return placeholders_ && code == TextDir::kPlaceholder; }
    void scanRun(const char16_t* start, bool rtl);
    void endAtStretch(const char16_t* neutral);
    bool nextRun();
    bool nextGroup();

    const char16_t* begin_;
    const char16_t* end_;
    bool rtl_;
    bool placeholders_;
    // The run being grouped, and what follows it when already known: a
    // neutral stretch [runEnd_, stretchEnd_) of direction followRtl_, after
    // which the strong run goes on with afterStretchRtl_; without a stretch
    // the next run starts at runEnd_ with followRtl_.
    bool started_ = false;
    const char16_t* runStart_;
    const char16_t* runEnd_;
    bool runRtl_ = false;
    const char16_t* stretchEnd_ = nullptr;
    bool followRtl_ = false;
    bool afterStretchRtl_ = false;
    // Where the next group starts, inside or at the end of the run.
    const char16_t* scan_;
    const char16_t* groupStart_ = nullptr;
    const char16_t* groupEnd_ = nullptr;
    bool groupRtl_ = false;
    const char16_t* current_ = nullptr;
    char16_t code_ = 0;
};

// The text in visual order for the interface language's direction (right to
// left for Arabic and Farsi), with placeholder groups, into out, which holds
// text.length() + 1 units: the shown characters left to right, then a 0.  A
// right-to-left interface mirrors the whole line and keeps its left-to-right
// groups readable.
void toVisualOrder(const os::String& text, char16_t* out);
// The same with the paragraph direction given.
void toVisualOrder(const char16_t* text, std::uint32_t length, bool rightToLeft, char16_t* out);

}  // namespace graphics
