// Walks a text in the order its characters are shown when right-to-left
// runs are mixed with left-to-right ones.
#pragma once

namespace graphics {
// The characters of [begin, end) in visual order, run by run; inside right-to-left runs the code is
// shaped within the run and bracket-mirrored.  Usage:
//   for (BidiIterator it(text, text + n, rtl); it.next();) use(it.current() - text, it.code());
class BidiIterator {
public:
    BidiIterator(const char16_t* begin, const char16_t* end, bool rightToLeft);
    bool next();                                          // false at the end
    const char16_t* current() const { return current_; }  // null at the end
    char16_t code() const { return code_; }

private:
    bool nextRun();
    const char16_t* begin_;
    const char16_t* end_;
    bool rtl_;
    const char16_t* runStart_ = nullptr;
    const char16_t* runEnd_ = nullptr;
    bool runRtl_ = false;
    const char16_t* current_ = nullptr;
    char16_t code_ = 0;
};
}  // namespace graphics
