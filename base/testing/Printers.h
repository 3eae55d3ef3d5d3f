// Program text and rectangles in test messages.  GoogleTest finds PrintTo by
// argument-dependent lookup, so with this header included a failed
// expectation on an os::String or os::Path shows the text ("\\Maps\\x.ym7"),
// and one on an os::Rect its corners, instead of the object's bytes.
// Include it in every test file of an executable that compares these types,
// so that all of them print alike.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace os {

class Path;
class String;
struct Rect;

// The text as UTF-8 in double quotes; quotes, backslashes and control
// characters are escaped as in a C string literal.
void PrintTo(const String& text, std::ostream* out);
void PrintTo(const Path& path, std::ostream* out);
// {x0, y0, x1, y1}
void PrintTo(const Rect& rect, std::ostream* out);

}  // namespace os

namespace os::testing {

// The text as UTF-8, every unit kept (zero units too), for tests that build or
// compare byte strings.  A lone surrogate, even one at the very end, takes the
// three-byte form of its own value, so no unit is dropped unseen.
std::string toUtf8(std::u16string_view units);
std::string toUtf8(const String& text);
// Up to the first zero unit; null gives the empty string.
std::string toUtf8(const char16_t* text);

}  // namespace os::testing
