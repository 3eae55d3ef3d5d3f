/*
 * Makes two passes over the ids: the first counts the delta widths to build their prefix code, the
 * second writes each delta behind its width's code.
 */
#include "mapwriter/DeltaListWriter.h"

#include <map>

#include "mapwriter/PrefixCodeWriter.h"

namespace map::writer {

void writeDeltaList(BitSink& out, const std::vector<std::uint32_t>& ids, const DeltaListStyle& style) {
    if (ids.empty()) return;
    const auto widthOf = [&](std::uint32_t delta) {
        return style.forcedWidth != 0 ? style.forcedWidth : static_cast<std::uint32_t>(bitWidth(delta));
    };
    std::map<std::uint32_t, std::uint64_t> widths;
    for (std::size_t i = 1; i < ids.size(); ++i) ++widths[widthOf(ids[i] - ids[i - 1])];
    // A single id has no deltas; one invented width, 0 unless forced, still gives the table a
    // value to code.
    if (widths.empty()) widths[widthOf(0)] = 1;
    const PrefixCode code = PrefixCode::fromFrequencies(widths, 32, style.oneBitCodes);
    code.writeEncoded(out, 1);
    out.put(ids[0], 32);
    for (std::size_t i = 1; i < ids.size(); ++i) {
        const std::uint32_t delta = ids[i] - ids[i - 1];
        const std::uint32_t w = widthOf(delta);
        code.encode(out, w);
        out.put(delta, static_cast<int>(w));
    }
}

}  // namespace map::writer
