/*
 * Assembles a whole map file in one sink: room for the header and its extension, the outline bits,
 * the sections with their table, the road graph, then the directory. Both header parts are written
 * over the reserved room at the end, when all positions are known. While the graph is written it
 * asks for the content of its named areas, and the text area object answers from the description.
 */
#include "mapwriter/RoutingMapWriter.h"

#include <cstring>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/StringSectionWriter.h"

namespace map::writer {
namespace {

// Pads with zero bytes to the next multiple of four, adding none if the size is one already.
void align(ByteSink& out) {
    while (out.size() % 4 != 0) out.u8(0);
}

// Without texts the set has no group at all, rather than one empty group.
BlockSetTexts oneSet(const std::vector<std::u16string>& texts) {
    BlockSetTexts set;
    if (!texts.empty()) set.groups.push_back(TextGroup{texts, 0});
    return set;
}

// The graph's texts, split where its header locates them: the main texts
// at the text area, the language table (with the further languages, placed
// relative to it) at the area's end.  Without further languages the end
// holds an empty table.
class TextArea {
public:
    TextArea(const RoutingMapDescription& d, const RoadGraphDescription& graph) : d_(d), graph_(graph) {}

    // Called back with the name of each area. "text" must be asked for before "textend", because
    // it builds both parts and keeps the second one for the later call. Of the other names, a
    // network answers first, then the caller's own function; with neither, the area is empty.
    std::vector<std::uint8_t> content(const std::string& name, const WrittenRoadGraph& written) {
        if (name == "text") {
            // The texts are written with the graph's "first" code, which is why their characters
            // are entered into that table's values before the graph is written.
            StringSectionWriter writer(written.codes.at("first"), nullptr);
            StringLanguage main;
            main.sets = {oneSet(d_.texts)};
            std::vector<StringLanguage> further;
            for (const RoutingMapTextLanguage& l : d_.furtherTexts) {
                StringLanguage language;
                language.id = l.id;
                language.sets = {oneSet(l.texts)};
                further.push_back(language);
            }
            const StringSection section = writer.write(main, further, 0);
            // An offset of 0 means that no language table was written: the split then falls at the
            // end, and the table kept is the empty one below.
            const std::size_t split =
                section.languageTableOffset != 0 ? section.languageTableOffset : section.bytes.size();
            table_.assign(section.bytes.begin() + static_cast<std::ptrdiff_t>(split), section.bytes.end());
            if (table_.empty()) table_ = {0, 0, 0, 0, 0, 0};  // bound 0, no further language
            std::vector<std::uint8_t> texts(section.bytes.begin(),
                                            section.bytes.begin() + static_cast<std::ptrdiff_t>(split));
            // Something must stand at the area's start even without texts.
            if (texts.empty()) texts.push_back(0);
            return texts;
        }
        if (name == "textend") return table_;
        if (d_.network) return graphRecordContent(*d_.network, graph_, name, written);
        return d_.graphContent ? d_.graphContent(name, written) : std::vector<std::uint8_t>{};
    }

private:
    // Held by reference, so both descriptions must outlive this object.
    const RoutingMapDescription& d_;
    const RoadGraphDescription& graph_;
    std::vector<std::uint8_t> table_;
};

// Stores the value low byte first, whatever the byte order of the machine.
void putWord(std::array<std::uint8_t, 176>& record, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Writes the rings' bits at the sink's end and sets their fields of the
// record.
void writeOutline(const RoutingMapOutline& o, ByteSink& out, std::array<std::uint8_t, 176>& record) {
    // Counted in bits from the start of the file, past the leading bits, and taken before the
    // rings are appended: 100 bytes in the sink and 3 leading bits give 803.
    const auto position = static_cast<std::uint32_t>(out.size() * 8 + o.leadingBits);
    BitSink bits;
    bits.put(0, static_cast<int>(o.leadingBits));
    for (const auto& ring : o.rings) {
        bits.put(ring.size(), o.countWidth);
        for (const auto& [x, y] : ring) {
            bits.put(x, o.xWidth);
            bits.put(y, o.yWidth);
        }
    }
    out.bytes(bits.bytes());
    // Only these fields of the record change; its other bytes stay as the caller gave them.
    putWord(record, 52, static_cast<std::uint32_t>(o.baseX));
    putWord(record, 56, static_cast<std::uint32_t>(o.baseY));
    putWord(record, 76, o.storedRingCount.value_or(static_cast<std::uint32_t>(o.rings.size())));
    putWord(record, 80, o.storedBitPosition.value_or(position));
    record[164] = o.xWidth;
    record[165] = o.yWidth;
    record[169] = o.countWidth;
}

}  // namespace

WrittenRoutingMap writeRoutingMap(const RoutingMapDescription& d) {
    WrittenRoutingMap written;
    ByteSink out;
    // The header parts are filled in last, but their room must come first so that sink sizes are
    // file positions.
    out.zeros(kMapHeaderBytes + kMapExtensionBytes);
    std::array<std::uint8_t, 176> outline = d.outline;
    if (d.outlineRings) writeOutline(*d.outlineRings, out, outline);

    for (std::size_t i = 0; i < d.sections.size(); ++i) {
        // A section without bytes takes no room; its table entry gets distance 0 and the length
        // given in the description.
        if (!d.sections[i].bytes) continue;
        align(out);
        written.sectionPositions[i] = static_cast<std::uint32_t>(out.size());
        out.bytes(*d.sections[i].bytes);
    }
    align(out);
    if (d.withSectionTable) {
        written.sectionTable = static_cast<std::uint32_t>(out.size());
        for (std::size_t i = 0; i < d.sections.size(); ++i) {
            const RoutingMapSection& s = d.sections[i];
            // The distance counts back from the table to the section: a table at 1000 and a
            // section at 900 store 100. This needs the sections to stand before the table.
            out.u32(s.bytes ? written.sectionTable - written.sectionPositions[i] : 0);
            out.u32(s.bytes ? static_cast<std::uint32_t>(s.bytes->size()) : s.length);
        }
    }

    // A copy, since characters are added to it below. A network replaces the given graph
    // description entirely.
    RoadGraphDescription graph = d.graph;
    if (d.network) {
        // With junction records the edge details carry junction values:
        // the records, and the widths of their offsets, are laid out so.
        RoadNetwork network = *d.network;
        if (d.tables && !d.tables->junctions.empty()) network.graph.junctions = true;
        graph = describeRoadNetwork(network);
    }
    std::vector<std::uint32_t>& first = graph.tableValues["first"];
    // Entered even without texts, so the list of values is never empty. Below, each occurrence of
    // a character is added, repeats included.
    first.push_back(0);
    auto addCharacters = [&first](const std::vector<std::u16string>& texts) {
        for (const std::u16string& text : texts)
            for (char16_t c : text) first.push_back(c);
    };
    addCharacters(d.texts);
    for (const RoutingMapTextLanguage& l : d.furtherTexts) addCharacters(l.texts);
    TextArea area(d, graph);
    const RoadGraphContent content = [&area](const std::string& name, const WrittenRoadGraph& g) {
        return area.content(name, g);
    };
    // The callback uses the area and the graph description by reference; both live until this call
    // has returned.
    written.graph =
        d.tables ? writeGraphWithTables(graph, *d.tables, content) : writeRoadGraph(graph, content);
    align(out);
    written.graphBase = static_cast<std::uint32_t>(out.size());
    // The graph's header offset counts from the graph's own first byte, so the base turns it into
    // a file position.
    written.dataOffset = written.graphBase + written.graph.headerOffset;
    out.bytes(written.graph.bytes);
    align(out);

    if (d.withDirectory) {
        written.directory = static_cast<std::uint32_t>(out.size());
        std::array<std::uint32_t, 8> words = d.directory;
        // The eight words take 32 bytes, so an index written right behind them starts at 32 from
        // the directory. This replaces the caller's word.
        if (d.additionalIndex) words[3] = 32;
        for (std::uint32_t word : words) out.u32(word);
        if (d.additionalIndex) out.bytes(*d.additionalIndex);
    }
    out.bytes(d.afterDirectory);

    MapHeader header = d.header;
    header.dataOffset = written.dataOffset;
    // Taken after the last byte is written, so it covers the whole file, header included. Data
    // offset and size override those in the given header.
    header.dataSize = static_cast<std::uint32_t>(out.size());
    MapHeaderExtension extension;
    extension.addressDirectory = written.sectionTable;
    extension.additionalSections = written.directory;
    extension.tableEncoding = d.tableEncoding;
    extension.block = outline;
    const std::vector<std::uint8_t> head = writeMapHeader(header);
    const std::vector<std::uint8_t> tail = writeMapHeaderExtension(extension);
    written.bytes = out.data();
    // The two parts go back to back over the zeros reserved at the start, so together they must
    // not exceed that room, or they would overwrite the data behind it.
    std::memcpy(written.bytes.data(), head.data(), head.size());
    std::memcpy(written.bytes.data() + head.size(), tail.data(), tail.size());
    return written;
}

}  // namespace map::writer
