/*
 * Joins the lines into one byte buffer with lineEnd between them, and after the last one too if
 * asked; no lines give no bytes.
 */
#include "mapwriter/MapListWriter.h"

namespace map::writer {

std::vector<std::uint8_t> writeMapList(const std::vector<std::string>& lines, const std::string& lineEnd,
                                       bool lastLineEnd) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (lastLineEnd || i + 1 < lines.size()) text += lineEnd;
    }
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace map::writer
