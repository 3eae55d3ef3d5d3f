// The voice message rules the program carries built in and the default voice
// packs ship, written from one table so that the two can never drift apart.
// Dependency-free: the generator of the built-in text links nothing else.
#pragma once

#include <string>
#include <vector>

namespace voice::packmaker {

// The built-in rules: metric words only, one line of text.
std::string builtInRuleText();

// The rules of a default pack.  With statute, lines for the statute setting
// (feet, miles, mph) come first; the metric lines carry no unit condition, so
// that the nautical setting still speaks.
std::string packRuleText(bool statute);

// The header block of a pack's rule file.
struct PackHeader {
    std::string name;
    std::string voiceId;
    std::string version;
    std::string langId;
};
std::string packHeaderText(const PackHeader& header);

// Rendered as C++: a definition of a char array named name holding text and
// its terminating zero.
std::string asCppArray(const std::string& name, const std::string& text);

}  // namespace voice::packmaker
