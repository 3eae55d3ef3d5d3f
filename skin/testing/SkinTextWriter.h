// Writes a complete skin file: every section, every predefined item, with
// sensible values (a light day palette or a dark night one).  The names come
// from the parser's own tables, so the file can never lack an item the parser
// asks for.  Also compiled into the default-skin tool: no test framework here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skin::testing {

struct SkinTextOptions {
    bool night = false;
    // POI icon numbers the file names; both must be among the package's "poi%d" files.
    std::int32_t iconA = 3;
    std::int32_t iconB = 5;
};

// UTF-8 text with LF line ends.
std::string writeSkinFile(const SkinTextOptions& options = {});

// What the written file gives a font (its size in pixels and whether it is
// bold) and a named colour (0xRRGGBB; 0 for a name the colours section
// lacks), for tools that draw the same look with other renderers.
std::uint32_t skinFontPixels(std::string_view font);
bool skinFontBold(std::string_view font);
std::uint32_t skinColour(std::string_view name, bool night);

// Edits for tests that break one thing in a valid file.  Lines are matched by
// their start (leading blanks ignored) and numbered from 1; 0 means no match.
std::uint32_t lineOf(const std::string& text, std::string_view prefix);
// Replaces the first line starting with prefix; the number of that line.
std::uint32_t replaceLine(std::string& text, std::string_view prefix, std::string_view with);
// Inserts a line after the first line starting with prefix; the new line's number.
std::uint32_t insertAfter(std::string& text, std::string_view prefix, std::string_view line);
// Removes the first line starting with prefix; its number.
std::uint32_t removeLine(std::string& text, std::string_view prefix);
// The records of section name (between its braces) replaced by body (whole lines).
bool replaceSection(std::string& text, std::string_view name, std::string_view body);
// Section name removed with its braces and records.
bool dropSection(std::string& text, std::string_view name);

}  // namespace skin::testing
