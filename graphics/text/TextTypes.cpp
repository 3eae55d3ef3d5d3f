/*
 * Builds ranges that point into text owned elsewhere, which must outlive them, and tests and
 * orders ranges and runs.
 */
#include "graphics/text/TextTypes.h"

#include "base/text/String.h"

namespace graphics {

TextRange::TextRange(const os::String& s) : begin(s.c_str()), end(s.c_str() + s.length()) {}

TextRange TextRange::terminated(const char16_t* text) {
    if (text == nullptr) return {};
    const char16_t* end = text;
    while (*end != 0) ++end;
    return {text, end};
}

bool TextRange::within(const TextRange& a, const TextRange& b) {
    if (a.isEmpty()) return true;
    // This test has to come second: an empty a lies inside everything, even inside an empty b.
    if (b.isEmpty()) return false;
    return a.begin >= b.begin && a.end <= b.end;
}

int StyleRun::compare(const StyleRun& a, const StyleRun& b) {
    if (a.start != b.start) return a.start < b.start ? -1 : 1;
    if (a.end != b.end) return a.end < b.end ? -1 : 1;
    if (a.value != b.value) return a.value < b.value ? -1 : 1;
    return 0;
}

}  // namespace graphics
