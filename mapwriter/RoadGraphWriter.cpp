/*
 * Builds a road graph section in memory: first the tables, then a header that gives each table as
 * a distance back from itself. FileBuilder appends the tables and records their positions and
 * codes by name, and writeRoadGraph decides which tables exist and writes the header fields in
 * order. The order matters: code tables come before any content coded with them, and the header
 * comes last because its distances need every position. Optional parts depend on the version and
 * on which members of the description are set.
 */
#include "mapwriter/RoadGraphWriter.h"

#include <iterator>
#include <set>
#include <stdexcept>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"

namespace map::writer {
namespace {

// Collects the file's bytes together with the name-to-position and name-to-code maps. It keeps a
// reference to the description, which therefore has to outlive it.
class FileBuilder {
public:
    explicit FileBuilder(const RoadGraphDescription& d) : d_(d) {
        // Something in front of the tables, as the map's own data would be.
        out_.ascii("MAPDATA.");
    }

    // Pads with zeros to a multiple of 4 and returns the new end, so 10 bytes become 12.
    std::uint32_t align() {
        while (out_.size() % 4 != 0) out_.u8(0);
        return static_cast<std::uint32_t>(out_.size());
    }

    std::uint32_t place(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::uint32_t at = align();
        out_.bytes(bytes);
        // Placing a name again moves its position to the new bytes. The earlier bytes stay in the
        // file, but the header no longer points at them; this is how content takes over from a
        // placeholder.
        written_.positions[name] = at;
        return at;
    }

    // One recognisable word, so that each name has bytes and a position of its own.
    std::uint32_t placeholder(const std::string& name) {
        BitSink s;
        s.put(0x5A5A5A5Au, 32);
        return place(name, s.bytes());
    }

    // Writes a code table and keeps its code for later encoding. The values are those in extra
    // joined with those given by name. The default 1, 2, 3 applies when the name is not given and
    // extra is empty, so extra {5} alone yields a table of just 5.
    std::uint32_t table(const std::string& name, const std::set<std::uint32_t>& extra = {}) {
        std::set<std::uint32_t> values = extra;
        auto given = d_.tableValues.find(name);
        if (given != d_.tableValues.end())
            values.insert(given->second.begin(), given->second.end());
        else if (values.empty())
            values = {1, 2, 3};
        std::map<std::uint32_t, std::uint64_t> frequencies;
        // Equal weights keep the lengths within one bit of each other; the default three values
        // get one code of 1 bit and two of 2 bits.
        for (std::uint32_t v : values) frequencies[v] = 1;
        // The last argument gives a lone value one bit instead of none.
        PrefixCode code = PrefixCode::fromFrequencies(frequencies, 32, true);
        BitSink s;
        code.writeCanonical(s);
        written_.codes[name] = code;
        return place(name, s.bytes());
    }

    // Throws std::out_of_range for a table that has not been written, so table() must have run for
    // the name.
    const PrefixCode& code(const std::string& name) { return written_.codes.at(name); }

    ByteSink& out() { return out_; }
    WrittenRoadGraph& written() { return written_; }

private:
    const RoadGraphDescription& d_;
    ByteSink out_;
    WrittenRoadGraph written_;
};

// Writes one rule in 50 bits: two points of 20 bits, 7 for the weekdays and 3 flags. Rules follow
// each other without padding.
void putRule(BitSink& s, const TimeRuleRecord& r) {
    for (const auto* p : {&r.start, &r.end}) {
        s.put((*p)[0], 4);
        s.put((*p)[1], 5);
        s.put((*p)[2], 5);
        s.put((*p)[3], 6);
    }
    s.put(r.weekdays, 7);
    s.putBit(r.needsConditionA);
    s.putBit(r.needsConditionB);
    s.putBit(r.lastInGroup);
}

}  // namespace

// Writes the whole section and returns its bytes, positions and codes. Every optional table is
// tested twice, once where it is written and once where the header locates it, so a change to one
// condition has to be made in the other as well.
WrittenRoadGraph writeRoadGraph(const RoadGraphDescription& d, const RoadGraphContent& content) {
    FileBuilder f(d);
    const std::uint32_t v = d.version;
    // Used for the tables, the class entries and the header alike, so via tables asked for below
    // version 26 are left out everywhere.
    const bool hasVia = v >= 26 && d.viaTables;

    // The values the class entries code, so that their tables hold them.
    std::set<std::uint32_t> via1, via2, via3, conditionValues;
    // This has to happen before the tables are written, because encoding a value its table lacks
    // throws.
    if (d.classEntryGroups)
        for (const auto& group : *d.classEntryGroups)
            for (const ClassEntryRecord& e : group) {
                // The grouping mirrors the encoding further down: kind and a share via1, b and c
                // share via3, and value has via2 to itself.
                via1.insert(e.kind);
                via2.insert(e.value);
                via3.insert(e.b);
                if (d.newerClassEntryLayout) {
                    via1.insert(e.a);
                    via3.insert(e.c);
                }
                if (e.hasExtra) conditionValues.insert(e.extra);
            }

    // A reference to the live map, so back() below also sees the positions added after this point.
    std::map<std::string, std::uint32_t>& at = f.written().positions;
    static constexpr const char* kLocated[] = {"edgeindex",    "textend",     "adjacency", "text",
                                               "nodes",        "edges",       "details",   "spatial",
                                               "payloads",     "keys",        "further",   "flagmatrix",
                                               "edgeoffsets",  "coordinates", "vianodes",  "recordlist",
                                               "unusedclasses"};
    // Comes before the content, so a name for which no content is supplied still has a position to
    // point at.
    for (const char* name : kLocated) f.placeholder(name);
    f.table("first");
    f.table("x");
    f.table("y");
    f.table("old");
    f.table("shapes");
    f.table("names");
    f.table("attribute");
    if (d.junctions) f.table("junction");
    if (d.restrictionKinds) {
        std::set<std::uint32_t> kinds(d.restrictionKinds->begin(), d.restrictionKinds->end());
        // The listed kinds are joined with any values given for this table by name.
        f.table("restriction", kinds);
    }
    if (hasVia) {
        f.table("via1", via1);
        f.table("via2", via2);
        f.table("via3", via3);
    }
    if (v >= 27) f.table("classmask");
    if (d.conditions) f.table("condition", conditionValues);
    if (v >= 30) {
        f.table("lane1");
        f.table("lane2");
    }
    // The text area before its end, so that content given for both lies in
    // that order.
    static constexpr const char* kContentOrder[] = {"edgeindex",    "text",        "textend",  "adjacency",
                                                    "nodes",        "edges",       "details",  "spatial",
                                                    "payloads",     "keys",        "further",  "flagmatrix",
                                                    "edgeoffsets",  "coordinates", "vianodes", "recordlist",
                                                    "unusedclasses"};
    static_assert(std::size(kContentOrder) == std::size(kLocated));
    if (content)
        for (const char* name : kContentOrder) {
            // The callback sees the codes of all tables written above and the positions so far;
            // the bytes member of the result is still empty at this time.
            std::vector<std::uint8_t> bytes = content(name, f.written());
            if (!bytes.empty()) f.place(name, bytes);
        }

    f.place("descriptors",
            writeRoadClassTable(d.classes, static_cast<int>(d.profileBlock2 ? d.descriptorLevel : 0)));

    {
        const int nodeIdBits = bitWidth(d.nodeCount);
        const int profileIndexBits = bitWidth(d.profileCount);
        BitSink s;
        for (std::uint32_t n : d.borderNodes) s.put(n, nodeIdBits);
        // Widened to 64 bits first, since the product grows with the square of the border nodes.
        // Two nodes, one profile and 8 bits a cost make 32 bits.
        const std::uint64_t matrixBits =
            std::uint64_t{d.costWidth} * d.profileCount * d.borderNodes.size() * d.borderNodes.size();
        // A fixed pattern with bits 0, 3, 6 and so on set; it is not computed from the graph.
        for (std::uint64_t i = 0; i < matrixBits; ++i) s.putBit(i % 3 == 0);
        for (const auto& [key, index] : d.profileKeys) {
            s.put(key, 32);
            s.put(index, profileIndexBits);
        }
        s.put(0, 32);
        f.place("borders", s.bytes());
    }
    if (d.nodeLinks) {
        ByteSink s;
        // After 5 zero bytes come the width at byte 5, a filler at byte 6 and the three integers
        // at bytes 7, 11 and 15, with no alignment in between.
        s.zeros(5);
        s.u8(d.nodeLinks->width);
        s.u8(0xEE);
        s.i32(d.nodeLinks->indexPosition);
        s.i32(d.nodeLinks->listPosition);
        s.i32(d.nodeLinks->totalLinks);
        f.place("links", s.data());
    }
    if (v >= 27) {
        BitSink s;
        // From version 29 the table carries its own count and width and uses full words for the
        // masks. Before that the masks stand alone, with 4 bits for each lane field and 4 more, so
        // one lane field gives 8 bits.
        if (v >= 29) {
            s.put(d.classMasks.size(), 32);
            s.put(d.classMaskWidth, 32);
            for (std::uint32_t m : d.classMasks) s.put(m, 32);
            for (std::uint32_t x : d.classMaskValues) s.put(x, 5);
        } else {
            for (std::uint32_t m : d.classMasks) s.put(m, static_cast<int>(4 * (d.laneFieldCount + 1)));
        }
        s.put(0, 32);
        f.place("classmasks", s.bytes());
    }
    // Written whenever it is given, but the header has a field for its position from version 27
    // on.
    if (d.laneIndex) {
        BitSink s;
        s.put(d.laneIndex->values.size(), 32);
        s.put(d.laneIndex->mask, 32);
        for (std::uint32_t x : d.laneIndex->values) s.put(x, 32);
        f.place("lanes", s.bytes());
    }
    if (d.conditions) {
        BitSink s;
        s.put(d.conditions->size(), 32);
        for (const TimeRuleRecord& r : *d.conditions) putRule(s, r);
        s.put(0, 32);
        f.place("rules", s.bytes());
    }
    if (d.classEntryGroups) {
        // Without the via tables there is no code for the kinds and values, so this stops before
        // anything of the table is written.
        if (!hasVia) throw std::invalid_argument("class entries are coded with the via tables");
        BitSink s;
        std::size_t records = 0;
        // The total over all groups goes into the table's head, ahead of the entries themselves.
        for (const auto& group : *d.classEntryGroups) records += group.size();
        s.put(d.classEntryGroups->size(), 32);
        s.put(records, 32);
        for (const auto& group : *d.classEntryGroups) {
            for (const ClassEntryRecord& e : group) {
                // A set bit announces an entry and a clear bit ends the group: two entries are 1
                // entry 1 entry 0, and an empty group is a single 0.
                s.putBit(true);
                f.code("via1").encode(s, e.kind);
                f.code("via2").encode(s, e.value);
                f.code("via3").encode(s, e.b);
                // The two further values come after b, and they use the codes of via1 and via3
                // again.
                if (d.newerClassEntryLayout) {
                    f.code("via1").encode(s, e.a);
                    f.code("via3").encode(s, e.c);
                }
                s.putBit(e.hasExtra);
                // An extra needs the condition table, which exists when conditions are set;
                // otherwise code() throws.
                if (e.hasExtra) f.code("condition").encode(s, e.extra);
            }
            s.putBit(false);
        }
        s.put(0, 32);
        f.place("entries", s.bytes());
    }
    f.place("dictionary", writeAttributeDictionary(d.dictionary).bytes);

    // The header, behind every table it locates.
    const std::uint32_t h = f.align();
    f.written().headerOffset = h;
    // Distance from the header back to a table, or 0 when no table of that name was placed. With
    // the header at 200, a table at 8 is stored as 192.
    auto back = [&at, h](const std::string& name) {
        auto it = at.find(name);
        return it == at.end() ? 0u : h - it->second;
    };
    // Where the class table is given more than once, the last one counts:
    // the earlier ones point at a table that is not it.
    const bool entries = d.classEntryGroups.has_value();
    const bool block2 = d.profileBlock2.has_value();
    const std::string unused = "unusedclasses";

    BitSink s;
    for (char c : d.magic) s.put(static_cast<std::uint8_t>(c), 8);
    s.put(v, 32);
    s.put(0xFEEDu, 32);
    s.put(d.nodeCount, 32);
    s.put(d.edgeCount, 32);
    s.put(d.incomingShortfall, 32);
    for (int i = 0; i < 4; ++i) s.put(0xAAAAAAAAu, 32);
    for (std::int32_t x : d.minimum) s.put(static_cast<std::uint32_t>(x), 32);
    for (std::int32_t x : d.maximum) s.put(static_cast<std::uint32_t>(x), 32);
    // The override lets the stored count differ from the number of classes written.
    s.put(d.classCountOverride.value_or(static_cast<std::uint32_t>(d.classes.size())), 32);
    s.put(d.borderNodes.size(), 32);
    // The upper half is filled with a marker while the language stays in the lower 16 bits: 1049
    // becomes 0xABCD0419.
    s.put(d.language | 0xABCD0000u, 32);
    s.put(d.profileKeys.size(), 32);
    s.put(d.profileCount, 32);
    for (const char* name : {"edgeindex", "textend", "borders", "adjacency"}) s.put(back(name), 32);
    s.put(back(block2 || entries ? unused : "descriptors"), 32);
    for (const char* name : {"first", "text", "x", "y", "nodes", "edges"}) s.put(back(name), 32);
    s.put(0x99999999u, 32);  // a ninth value nobody reads
    s.put(0, 32);
    s.put(back("details"), 32);
    s.put(0, 64);
    s.put(back("spatial"), 32);
    s.put(0, 32);
    s.put(d.costWidth, 8);
    s.put(d.edgeFieldWidthA, 8);
    s.put(d.edgeFieldWidthB, 8);
    s.put(d.edgeFieldWidthC, 8);
    s.put(d.classIndexWidth, 8);
    s.put(d.edgeFieldWidthD, 8);
    s.put(0, 16);
    s.put(d.storedByte47, 8);
    s.put(0, 8);
    s.put(d.tableEncoding, 8);
    s.put(d.coordinateBits, 8);
    s.put(d.storedByte51, 8);
    s.put(0x12345678u, 32);
    s.put(0x9ABCDEF0u, 32);
    s.put(d.edgeOffsetWidth, 8);
    s.put(back("attribute"), 32);
    // The first single bit of the header. Fields from here on follow without alignment, so a bit
    // added or dropped shifts everything behind it.
    s.putBit(d.junctions);
    if (d.junctions) {
        s.put(d.junctionKeyExtraWidth, 8);
        s.put(back("payloads"), 32);
        s.put(back("keys"), 32);
        s.put(back("junction"), 32);
        s.put(d.junctionCount, 32);
    }
    s.putBit(d.restrictionKinds.has_value());
    if (d.restrictionKinds) s.put(back("restriction"), 32);
    writeRoutingProfile(s, d.profile0);
    // Stored as given and not passed through back(), so the caller has to supply the distance.
    s.put(d.optionalTable, 32);
    s.putBit(d.optionalValue.has_value());
    if (d.optionalValue) s.put(*d.optionalValue, 32);
    s.put(d.storedWidth, 8);
    s.put(d.restrictionValueWidth, 8);
    s.put(back("old"), 32);
    s.put(back("shapes"), 32);
    s.put(back("names"), 32);
    s.put(d.maskA, 32);
    s.put(d.maskB, 32);
    s.put(d.flagFieldWidth, 8);
    s.put(back("further"), 32);
    s.put(back("links"), 32);
    s.putBit(d.extraEdgeLists);
    s.put(back("dictionary"), 32);
    s.putBit(d.profileOverride);
    s.putBit(d.storedFlag74);
    if (v >= 26) {
        // The flag itself exists from version 26 on; the three positions follow when it is set.
        s.putBit(hasVia);
        if (hasVia)
            for (const char* name : {"via1", "via2", "via3"}) s.put(back(name), 32);
    }
    if (v >= 27) {
        s.put(d.laneFieldCount, 8);
        s.put(d.storedBytes76[0], 8);
        s.put(d.storedBytes76[1], 8);
        // From version 29 this byte is a filler, and the real row width follows as 32 bits after
        // the class entry block.
        s.put(v >= 29 ? 0xFFu : d.matrixRowWidth, 8);
        s.put(d.matrixRowCount, 32);
        s.put(d.classMaskCount, 32);
        for (const char* name :
             {"flagmatrix", "classmasks", "lanes", "edgeoffsets", "coordinates", "vianodes", "classmask"})
            s.put(back(name), 32);
    }
    s.putBit(d.profileBlock1.has_value());
    if (d.profileBlock1) writeProfileBlock(s, *d.profileBlock1);
    s.putBit(block2);
    if (block2) {
        s.put(d.descriptorLevel, 8);
        // Has to agree with the choice made for the main list and with the entries block below, so
        // that one field holds the true position.
        s.put(back(entries ? unused : "descriptors"), 32);
        writeProfileBlock(s, *d.profileBlock2);
    }
    s.putBit(d.conditions.has_value());
    if (d.conditions) {
        s.put(back("rules"), 32);
        s.put(back("condition"), 32);
    }
    s.putBit(d.conditionRecordList);
    if (d.conditionRecordList) s.put(back("recordlist"), 32);
    s.putBit(entries);
    if (entries) {
        s.put(back("entries"), 32);
        s.put(back("descriptors"), 32);
    }
    if (v >= 29) {
        s.put(d.matrixRowWidth, 32);
        s.put(d.matrixUnit, 8);
    }
    s.putBit(d.newerClassEntryLayout);
    if (v >= 30) {
        s.put(back("lane1"), 32);
        s.put(back("lane2"), 32);
        s.put(d.maskC, 32);
    }
    if (v >= 31) {
        s.putBit(d.storedBits85[0]);
        s.putBit(d.storedBits85[1]);
    }
    s.putBit(d.profileBlock3.has_value());
    if (d.profileBlock3) writeProfileBlock(s, *d.profileBlock3);
    // The sink still ends at the aligned offset h, so the header starts exactly where the
    // distances were measured from.
    f.out().bytes(s.bytes());
    f.out().zeros(4);

    // Moving out the maps does not touch the byte sink, which is a separate member, so the
    // finished bytes can be added afterwards. The reference at must not be relied on beyond this
    // point.
    WrittenRoadGraph written = std::move(f.written());
    written.bytes = f.out().data();
    return written;
}

}  // namespace map::writer
