// Map list files: plain text, one map file a line, resolved against the
// atlas folder unless a line names a full path; "#" starts a comment line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace map::writer {

// The lines as they stand (blanks, comments and all), each followed by
// lineEnd; with lastLineEnd false the last line has none.  A line may hold
// "\r" or "\n" itself, to write mixed line ends.
std::vector<std::uint8_t> writeMapList(const std::vector<std::string>& lines,
                                       const std::string& lineEnd = "\r\n", bool lastLineEnd = true);

}  // namespace map::writer
