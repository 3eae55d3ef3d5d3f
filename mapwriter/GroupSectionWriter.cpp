/*
 * Turns cells of map objects into a coded bit stream and places it inside a drawing data file
 * whose tree refers to the cells by bit offset. Building GroupSections only records the cells,
 * through CellWriter and GroupGeometryWriter; encoding needs content whose level and tables hold
 * codes for the values. writeGroupTinsLevel() makes those codes itself, while writeGroupTins()
 * expects them in place. The latter writes the file twice, first to learn where the data lands and
 * then with the real references.
 */
#include "mapwriter/GroupSectionWriter.h"

#include <stdexcept>

namespace map::writer {

namespace {

constexpr std::uint8_t kThickSegment = 5;

// Writes cells in the order in which their fields are read. One instance serves all cells: the
// first object of a cell has an absolute first point, which resets the running point.
class CellWriter {
public:
    CellWriter(const GroupSectionFormat& format, GroupGeometryWriter& w) : f_(format), w_(w) {}

    void cell(const GroupCell& c) {
        // Notes the cell's start before any of its bits; these marks later become the tree's
        // references, so there must be exactly one per cell, in cell order.
        w_.mark();
        // An override changes the stored count only; all objects are still written.
        w_.header(HeaderField::ObjectCount,
                  c.countOverride ? *c.countOverride : static_cast<std::int32_t>(c.objects.size()));
        if (!f_.styleIndexFlag) w_.flag(c.styleBits);
        for (std::size_t pos = 0; pos < c.objects.size(); ++pos) object(c, c.objects[pos], pos == 0);
        w_.flag(c.trailer.has_value());
        if (!c.trailer) return;
        w_.flag(c.trailer->base.has_value());
        if (c.trailer->base) {
            w_.trailerValue(0, (*c.trailer->base)[0]);
            w_.trailerValue(1, (*c.trailer->base)[1]);
        }
        for (const auto& r : c.trailer->records)
            w_.trailerRecord(r.box, c.trailer->base.has_value(), r.textBits, r.entries, f_.trailerValueWidth);
    }

private:
    void bits(std::uint32_t v, int n) {
        if (n > 0) w_.rawBits(v, n);
    }
    // The presence of a name has its own flag, so the number takes one bit less than the width: 11
    // bits for a width of 12.
    int nameBits() const { return f_.nameWidth > 1 ? f_.nameWidth - 1 : 0; }

    void object(const GroupCell& c, const GroupObject& o, bool first) {
        // Packs four fields into one word: the type from bit 0, the class from bit 16, the row
        // from bit 20 and the flag at bit 24. Type 0x1234, class 5, row 2 and the flag give
        // 0x01251234. A class or row above 15 would run into the next field.
        const std::uint32_t type = o.type | std::uint32_t{o.geometryClass} << 16 |
                                   std::uint32_t{o.zRow} << 20 | (o.flatOnly ? 1u << 24 : 0u);
        w_.header(HeaderField::TypeWord, static_cast<std::int32_t>(type));
        const bool thick = o.geometryClass == kThickSegment;
        if (!thick) {
            w_.header(HeaderField::Detail, static_cast<std::int16_t>(o.detail));
        } else {
            w_.flag(o.number.has_value());
            if (o.number) bits(*o.number, 6);
        }
        // A number stands in for the name; not even the name's flag is written then.
        if (!o.number) {
            w_.flag(o.name >= 0);
            if (o.name >= 0) {
                bits(static_cast<std::uint32_t>(o.name), nameBits());
                if (f_.multipleNames) {
                    // Each further name is followed by a bit that tells whether another comes. Two
                    // of them give 1, name, 1, name, 0.
                    w_.flag(!o.furtherNames.empty());
                    for (std::size_t i = 0; i < o.furtherNames.size(); ++i) {
                        bits(o.furtherNames[i], nameBits());
                        w_.flag(i + 1 < o.furtherNames.size());
                    }
                }
            }
        }
        const bool area = o.geometryClass == 0 || thick;
        if (!area) {
            w_.flag(o.oneWay);
        } else if (f_.styleIndexFlag) {
            // When the cell's style already has a kind, nothing at all is written for the object's
            // style index.
            if (!c.styleHasKind) w_.header(HeaderField::StyleIndex, o.styleIndex);
        } else if (c.styleBits) {
            w_.flag(o.styleBit);
        }
        if (area) {
            w_.flag(o.height.has_value());
            if (o.height) w_.header(HeaderField::Height, *o.height);
        }
        if (!thick)
            w_.header(HeaderField::PartCount,
                      o.partCountOverride ? *o.partCountOverride : static_cast<std::int32_t>(o.parts.size()));
        geometry(o, first);
    }

    void geometry(const GroupObject& o, bool first) {
        if (o.geometryClass == kThickSegment) {
            firstPoint(o.segment[0], first, true, true);
            // Both ends are passed because deltas() skips the first point; one delta results.
            w_.deltas({o.segment[0], o.segment[1]});
            w_.width(o.width);
            return;
        }
        if (o.parts.empty()) throw std::invalid_argument("an object needs a part");
        const GroupPart& only = o.parts[0];
        // The plain case, one part without refinements, has a ring count of 1 and no shared-edge
        // flag.
        if (o.parts.size() == 1 && only.refinements.empty()) {
            w_.header(HeaderField::RingCount, 1);
            if (o.geometryClass != 0)
                outline(only, first);
            else
                part(only, first, true, {}, -1);
            return;
        }
        if (o.geometryClass == 1) {
            // The ring count includes the outline itself, so two refinements store 3.
            w_.header(HeaderField::RingCount, static_cast<std::int32_t>(only.refinements.size() + 1));
            outline(only, first);
            return;
        }
        std::vector<GeometryPoint> previous;
        std::int16_t insertAt = -1;
        std::int16_t edge = -1;
        for (std::size_t i = 0; i < o.parts.size(); ++i) {
            const GroupPart& p = o.parts[i];
            w_.header(HeaderField::RingCount, static_cast<std::int32_t>(p.refinements.size() + 1));
            // The last part has no successor to share an edge with, so it gets no flag.
            if (i + 1 < o.parts.size()) {
                w_.flag(p.sharedEdge.has_value());
                if (p.sharedEdge) {
                    w_.value(GeometryField::IndexDelta, (*p.sharedEdge)[0]);
                    w_.value(GeometryField::IndexDelta, (*p.sharedEdge)[1]);
                }
            }
            std::vector<GeometryPoint> pair;
            if (insertAt != -1 && edge != -1 && !previous.empty()) {
                // The edge number wraps around the ring of the part before: with 5 vertices, edge
                // 4 joins vertices 4 and 0.
                const std::size_t e = static_cast<std::size_t>(edge) % previous.size();
                const std::size_t e1 = e + 1 == previous.size() ? 0 : e + 1;
                pair = {previous[e], previous[e1]};
                if (!f_.heights) pair[0].z = pair[1].z = 0;
            }
            // The returned ring includes any inserted pair, so the next shared edge is counted
            // over those vertices too. insertAt and edge are replaced only after this call, as
            // they describe the link from the part before.
            previous = part(p, first && i == 0, i == 0, pair, insertAt);
            insertAt = i + 1 < o.parts.size() && p.sharedEdge ? (*p.sharedEdge)[1] : -1;
            edge = i + 1 < o.parts.size() && p.sharedEdge ? (*p.sharedEdge)[0] : -1;
        }
    }

    // The first point of a part, and the cell's running point and the part
    // anchor as the reader keeps them.
    void firstPoint(GeometryPoint p, bool absolute, bool firstPart, bool anchored) {
        if (!f_.heights) p.z = 0;
        if (absolute) {
            w_.absoluteFirst(p);
            // An outline leaves a running height of 0, a triangulated part or thick segment its
            // real one.
            running_ = anchored ? p : GeometryPoint{p.x, p.y, 0};
            if (anchored) anchor_ = p;
            return;
        }
        // The first part of an object is measured from the running point, later parts from the
        // first part's first point. Relative points do not move the running point: later objects
        // of the cell are all measured from its first object.
        const GeometryPoint from = !anchored || firstPart ? running_ : anchor_;
        w_.relativeFirst(p, from);
        if (anchored && firstPart) anchor_ = p;
    }

    void outline(const GroupPart& p, bool absolute) {
        if (p.points.empty()) throw std::invalid_argument("a part needs a point");
        w_.pointCount(static_cast<std::uint16_t>(p.points.size()));
        firstPoint(p.points[0], absolute, true, false);
        w_.deltas(p.points);
        refinements(p, p.points, false);
    }

    // Writes a triangulated part; returns its vertices in ring order (the
    // shared pair of the part before in its place).
    std::vector<GeometryPoint> part(const GroupPart& p, bool absolute, bool firstPart,
                                    const std::vector<GeometryPoint>& pair, std::int16_t insertAt) {
        if (p.points.empty()) throw std::invalid_argument("a part needs a point");
        w_.pointCount(static_cast<std::uint16_t>(p.points.size()));
        firstPoint(p.points[0], absolute, firstPart, true);
        w_.deltas(p.points);
        std::vector<GeometryPoint> ring = p.points;
        if (!f_.heights)
            for (auto& q : ring) q.z = 0;
        // Puts the shared pair into the ring in reverse, as the neighbor runs along the edge the
        // other way. For points a b c and a pair s t, position 0 gives t s a b c, 2 gives a b t s
        // c, and 4 gives s a b c t, where t and s meet across the end. The stored point count
        // leaves the pair out.
        if (pair.size() == 2) {
            const auto k = static_cast<std::size_t>(static_cast<std::uint16_t>(insertAt));
            if (k == 0) {
                ring.insert(ring.begin(), {pair[1], pair[0]});
            } else if (k == p.points.size() + 1) {
                ring.insert(ring.begin(), pair[0]);
                ring.push_back(pair[1]);
            } else if (k <= p.points.size()) {
                ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(k), {pair[1], pair[0]});
            }
        }
        if (p.fan)
            w_.fan();
        else
            w_.strips(p.strips, p.tail);
        refinements(p, ring, true);
        return ring;
    }

    void refinements(const GroupPart& p, const std::vector<GeometryPoint>& ring, bool triangulated) {
        for (const GroupRefinement& r : p.refinements) {
            // An edge number outside the ring uses edge 0 for the midpoint, while the number
            // itself is stored unchanged.
            const std::size_t b = r.edge < ring.size() ? r.edge : 0;
            const std::size_t q = b + 1 == ring.size() ? 0 : b + 1;
            w_.refinement(r.edge, ring[b], ring[q], r.points);
            // Outlines have no triangles, so no form bits follow.
            if (!triangulated) continue;
            switch (r.form) {
            case GroupRefinement::Form::Fan:
                w_.refinementFan();
                break;
            case GroupRefinement::Form::Split:
                w_.refinementSplit(r.k);
                break;
            case GroupRefinement::Form::Explicit:
                w_.refinementExplicit(r.k, r.entries);
                break;
            }
        }
    }

    const GroupSectionFormat& f_;
    GroupGeometryWriter& w_;
    GeometryPoint running_{};
    GeometryPoint anchor_{};
};

// Replaces cell indexes by offsets in place, through the whole tree. It must run only once on a
// given tree, since a second pass would take the offsets for indexes.
void patchReferences(TinsNodeContent& node, const std::vector<std::uint32_t>& offsets) {
    if (node.kind == 8)
        for (std::uint32_t& r : node.references) {
            if (r >= offsets.size()) throw std::invalid_argument("a reference to no cell");
            r = offsets[r];
        }
    for (TinsNodeContent& child : node.children) patchReferences(child, offsets);
}

}  // namespace

std::uint32_t groupCodeLevel(std::size_t levelCount) { return levelCount > 1 ? 1 : 0; }

GroupSections::GroupSections(const GroupSectionFormat& format, const std::vector<GroupCell>& cells)
    : format_(format), writer_(format.shift, format.baseX, format.baseY, format.heights) {
    CellWriter writer(format_, writer_);
    for (const GroupCell& c : cells) writer.cell(c);
}

// Can be called for different contents, as the recorded stream does not change. Content without
// levels throws, and so does a value that the chosen level or the tables have no code for.
GroupSectionData GroupSections::encode(const TinsContent& content) const {
    if (content.heights != format_.heights)
        throw std::invalid_argument("the sections' heights differ from the data's");
    const std::uint32_t level = groupCodeLevel(content.levels.size());
    if (level >= content.levels.size()) throw std::invalid_argument("data without the sections' level");
    GroupGeometryWriter::Output out = writer_.encode(content.levels[level], content.tables);
    return {std::move(out.data), std::move(out.marks)};
}

void GroupSections::describe(TinsContent& content) const {
    auto w3 = static_cast<std::uint32_t>(content.w3);
    // Clears just bit 0 and bits 8 to 13 and keeps the rest. A style index flag with a trailer
    // width of 7 sets 0x701.
    w3 &= ~(1u | 63u << 8);
    if (format_.styleIndexFlag) w3 |= 1u;
    w3 |= std::uint32_t{format_.trailerValueWidth & 63u} << 8;
    content.w3 = static_cast<std::int32_t>(w3);
    if (format_.multipleNames)
        content.flags |= 0x20u;
    else
        content.flags &= ~std::uint64_t{0x20u};
}

// The references are positions in the cell list given to GroupSections until writeGroupTins()
// turns them into bit offsets.
TinsNodeContent groupNode(const std::vector<std::uint32_t>& cells, std::optional<std::uint8_t> styleIndex) {
    TinsNodeContent n;
    n.kind = 8;
    n.references = cells;
    n.styleIndex = styleIndex;
    return n;
}

// Takes the values by copy and adds the tree's own, so that one set of coders serves both the tree
// and the sections.
TinsLevelContent sharedLevel(const TinsContent& content, LevelValues values) {
    TinsLevelContent level = tinsTreeLevel(content);
    collectTreeValues(content, values);
    addLevelCoders(level, values, content.heights);
    return level;
}

GroupTinsFile writeGroupTinsLevel(TinsContent content, const GroupSections& sections) {
    LevelValues values;
    // The section values have to be gathered before any code is made, or encode() would meet
    // values without one. Levels already in the content are replaced by the single new one.
    sections.collect(values);
    addSharedTables(content, values);
    content.levels = {sharedLevel(content, values)};
    return writeGroupTins(std::move(content), sections);
}

GroupTinsFile writeGroupTins(TinsContent content, const GroupSections& groups) {
    // Has to precede both writes, as it sets the fields that describe the sections' format in the
    // content.
    groups.describe(content);
    const GroupSectionData sections = groups.encode(content);
    if (!content.extraRecord) content.extraRecord = std::array<std::uint8_t, 32>{};
    // Bytes already in the extra body stay in front, and the sections start behind them.
    const std::size_t dataOffset = content.extraBody.size();
    content.extraBody.insert(content.extraBody.end(), sections.data.begin(), sections.data.end());
    // Room for the reader's look at the word after the last one.
    content.extraBody.insert(content.extraBody.end(), 8, 0);

    // The references are fixed-width: the node records keep their size when
    // the cell indices become offsets, so one trial write places the data.
    const TinsContent indices = content;
    // The zeros stand in for offsets still unknown, yet an index beyond the cell list already
    // throws here.
    std::vector<std::uint32_t> zeros(sections.cellBits.size(), 0);
    if (content.treeA) patchReferences(*content.treeA, zeros);
    if (content.treeB) patchReferences(*content.treeB, zeros);
    const TinsFile trial = writeTins(content);
    const std::size_t dataAt = trial.extraAt + 32 + dataOffset;

    std::vector<std::uint32_t> offsets;
    for (std::size_t bit : sections.cellBits) {
        // For data at byte 100, a cell at bit 13 gets reference 813. The 64-bit product keeps the
        // range check below meaningful, which limits references to below 2^27 bits, or 16 MiB.
        const std::uint64_t at = std::uint64_t{dataAt} * 8 + bit;
        if (at >= (1u << 27)) throw std::invalid_argument("a cell beyond the reach of a reference");
        offsets.push_back(static_cast<std::uint32_t>(at));
    }
    // Brings back the cell indexes that the trial overwrote with zeros.
    content = indices;
    if (content.treeA) patchReferences(*content.treeA, offsets);
    if (content.treeB) patchReferences(*content.treeB, offsets);
    GroupTinsFile out{writeTins(content), dataAt, sections};
    // The offsets were computed from the trial's layout and hold only if the second write puts the
    // data at the same place.
    if (out.file.extraAt != trial.extraAt) throw std::logic_error("the data moved between the two writes");
    return out;
}

}  // namespace map::writer
