/*
 * Serializes an OverlayPacket as one bit stream: header and groups first, then the lists, the
 * field widths, the value table and the paths. The seven widths and the table size decide how many
 * bits the path fields take, so both are written before the first path. The reset flag drops the
 * element list and the kind of each value.
 */
#include "mapwriter/OverlayPacketWriter.h"

#include "mapwriter/BitSink.h"
#include "mapwriter/DeltaListWriter.h"

namespace map::writer {
namespace {

void putExtra(BitSink& out, const OverlayExtra& e, int width) {
    out.putBit(e.present);
    if (!e.present) return;
    out.putBit(e.reuse);
    // An absent extra costs one bit, a reused one two, and a given one two plus width.
    if (!e.reuse) out.put(e.value, width);
}

// The kept-value flag, then the value when it is given.
void putOptional(BitSink& out, const std::optional<std::uint32_t>& v, int width) {
    // The flag is inverted: 1 means no value follows.
    out.putBit(!v.has_value());
    if (v) out.put(*v, width);
}

}  // namespace

std::vector<std::uint8_t> writeOverlayPacket(const OverlayPacket& p) {
    BitSink out;
    for (char c : {'Y', 'O', 'V', 'R'}) out.put(static_cast<std::uint8_t>(c), 8);
    out.put(p.version, 8);
    out.putBit(p.reset);
    out.put(p.levelBase, 4);
    out.put(p.groups.size(), 5);
    for (const OverlayGroup& g : p.groups) {
        out.put(g.level, 5);
        out.put(g.ids.size(), 32);
        writeDeltaList(out, g.ids);
    }
    if (!p.reset) {
        out.put(p.elements.size() + p.extraElements, 32);
        writeDeltaList(out, p.elements);
    }
    out.put(p.listValue, 5);
    out.put(p.list.size(), 32);
    writeDeltaList(out, p.list);
    out.put(p.reserved, 5);
    out.put(p.lastValue, 5);

    const auto width = [&](int i) { return static_cast<int>(p.widths[i]); };
    for (std::uint32_t w : p.widths) out.put(w, 6);
    out.put(p.valueTable.size(), width(6));
    for (std::uint32_t v : p.valueTable) out.put(v, 32);
    // Wide enough for the largest index, not the count: 4 entries give 2 bits, 5 give 3, and one
    // entry needs none.
    const int indexWidth = p.valueTable.size() <= 1 ? 0 : bitWidth(p.valueTable.size() - 1);
    out.put(p.paths.size() + p.extraPaths, 32);
    for (const OverlayPath& path : p.paths) {
        // A path without steps throws std::out_of_range here.
        out.put(path.steps.at(0), width(0));
        const bool more = path.steps.size() > 1 || path.countOneStep;
        out.putBit(more);
        if (more) {
            // The count includes the step already written, so three steps store 3 and then two
            // more.
            out.put(path.steps.size(), width(5));
            for (std::size_t i = 1; i < path.steps.size(); ++i) out.put(path.steps[i], width(0));
        }
        putOptional(out, path.c, width(2));
        putOptional(out, path.d, width(3));
        putOptional(out, path.startNode, width(1));
        putOptional(out, path.secondNode, width(1));
        out.put(path.values.size(), width(6));
        for (const OverlayValue& v : path.values) {
            if (!p.reset) out.put(v.kind, 2);
            out.put(v.index, indexWidth);
            // With the reset flag the stored kind is ignored, so both extras are written even when
            // v.kind is 2.
            const std::uint32_t kind = p.reset ? 1 : v.kind;
            if (kind != 2) {
                putExtra(out, v.first, width(4));
                putExtra(out, v.second, width(4));
            }
        }
    }
    out.alignToByte();
    std::vector<std::uint8_t> bytes = out.bytes();
    while (bytes.size() % 4 != 0) bytes.push_back(0);
    return bytes;
}

}  // namespace map::writer
