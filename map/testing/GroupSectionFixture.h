// Group sections made by the map writer and read back: TINS data whose root
// is a kind-8 node over the written cells, opened with its code set taken
// from the data, a render context whose passes, hidden objects, style and
// draw state a test sets, and a consumer that decodes every shape in full
// and records what it was handed.  Header-only, for the tests and the fuzz
// target.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/collections/Vector.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/decode/GroupCodes.h"
#include "map/decode/GroupSections.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/PlainRenderContext.h"
#include "mapwriter/GroupSectionWriter.h"

namespace map::testing {

// The text reference width a map holding the sections gives its drawing
// data: W - 1 (W of 0 and 1 both store no index bits).
inline std::uint32_t groupTextWidth(const writer::GroupSectionFormat& format) {
    return format.nameWidth > 0 ? format.nameWidth - 1u : 0u;
}

// Finds the kind-8 nodes of the drawing data's first tree as the walk
// reaches them: under a kind-3 root each level's child with that level's
// index and coding grid (its shift byte, the content box's low corner),
// elsewhere with the params' as they are; then read(group) with the group
// on the path.  Damage ends the search as it ends a frame's walk
// (os::IOException); depth and the nodes entered are bounded, as damaged
// trees may loop.
class GroupFinder {
public:
    GroupFinder(TinsDataBlock& data, MapDrawParams& params, MapDecodeContext& ctx)
        : data_(data), params_(params), ctx_(ctx) {}

    template <class F>
    void find(F&& read) {
        budget_ = kMostNodes;
        data_.beginWalk(false, true);
        params_.levelIndex = 0;
        params_.shift = 0;
        ctx_.setOrigin(data_.contentBox()[0], data_.contentBox()[1], 32);
        try {
            visit(0, 0, read);
        } catch (const os::IOException&) {
        }
    }

private:
    static constexpr std::uint32_t kMostNodes = 4096;
    static constexpr std::uint32_t kDeepest = 12;

    template <class F>
    void visit(std::uint32_t index, std::uint32_t depth, F& read) {
        if (budget_ == 0) return;
        --budget_;
        bool created;
        TinsNode* node = data_.enterChild(index, params_.levelIndex, params_.shift, false, false, created);
        struct Leave {
            TinsDataBlock& data;
            bool inner;
            ~Leave() { data.leave(inner); }
        } leave{data_, node->isInner()};
        if (!node->isInner()) return;
        auto& inner = *static_cast<TinsInnerNode*>(node);
        if (inner.kind == 8) return read(inner);
        if (inner.kind == 9 || depth >= kDeepest) return;
        for (std::uint32_t i = 0; i < inner.childCount; ++i) {
            if (inner.kind == 3) {
                const std::uint8_t shiftByte = static_cast<TinsLongNode&>(inner).b[i];
                params_.levelIndex = static_cast<std::uint8_t>(i + 1);
                params_.shift = static_cast<std::uint8_t>(shiftByte > 32 ? 0 : 32 - shiftByte);
                ctx_.setOrigin(data_.contentBox()[0], data_.contentBox()[1], shiftByte);
            }
            visit(i, depth + 1, read);
        }
    }

    TinsDataBlock& data_;
    MapDrawParams& params_;
    MapDecodeContext& ctx_;
    std::uint32_t budget_ = 0;
};

// Passes, label mode, hidden objects, the style and the draw state as a test
// sets them; records every style switch.
class GroupRenderContext : public PlainRenderContext {
public:
    GroupRenderContext() { view.visible = os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); }

    std::int32_t stage() const override { return pass; }
    bool labelMode() const override { return labels; }
    bool isObjectHidden(std::uint32_t address) const override { return hidden.count(address) != 0; }
    std::uint16_t styleVariant() const override { return style; }
    void setStyleVariant(std::uint16_t s) override {
        style = s;
        styles.push_back(s);
    }
    bool hasDrawState() const override { return drawState; }
    std::uint32_t drawStateFlags() const override { return flags; }

    std::int32_t pass = 1;
    bool labels = false;
    std::set<std::uint32_t> hidden;
    std::uint16_t style = 0;
    std::vector<std::uint16_t> styles;
    bool drawState = false;
    std::uint32_t flags = 0;
};

// What a consumer was handed for one object read to its end.
struct RecordedObject {
    std::uint32_t pos = 0;
    DecodedObject object;
    // 't' thick segment, 'a' area, 'p' parts (with refinements), 'o'
    // outline, '-' passed over.
    char shape = '-';
    std::vector<std::uint16_t> rings;
    // Planar, in ring order.
    std::vector<os::Point> points;
    std::vector<std::uint16_t> indices;
    std::vector<os::Point3> anchors;
};

// Decodes every shape it wants in full, planar (refinements inserted when
// they merge, triangles of parts passed over), and records it.
template <GroupConsumerKind K>
class RecordingConsumer {
public:
    static constexpr GroupConsumerKind kind = K;

    RecordingConsumer() = default;
    RecordingConsumer(GroupSectionReader&, MapDrawParams&) {}

    DecodedObject& object() { return object_; }
    bool wants(const DecodedObject&, std::uint32_t, std::uint32_t pos) {
        current_ = RecordedObject{};
        current_.pos = pos;
        headers.push_back(pos);
        return !refused.count(pos);
    }
    void thickSegment(GeometryCall& call) {
        if (!call.ctx.points)
            return (void)thickSegmentAnchor(call.ctx, call.coders, call.bits, call.absolute, false);
        decodeThickSegment(call.ctx, call.coders, call.bits, call.absolute, false, 0);
        take(call.ctx, 't', 0, 4, true);
    }
    void area(GeometryCall& call) {
        if (!call.ctx.points) return skip(call, 1, false);
        PartRequest part;
        part.absolute = call.absolute;
        const std::uint16_t v = decodePart(call.ctx, call.coders, call.bits, part);
        readTriangulation(call.ctx, call.coders, call.bits, v);
        take(call.ctx, 'a', 0, v, true);
        current_.rings.push_back(1);
    }
    void refinedPart(GeometryCall& call, std::uint16_t rings) {
        if (!call.ctx.points) return skip(call, rings, false);
        const std::uint16_t slot = call.ctx.vertexTotal;
        PartRequest part;
        part.absolute = call.absolute;
        part.slot = slot;
        part.fillBox = false;
        const std::uint16_t v = decodePart(call.ctx, call.coders, call.bits, part);
        skipTriangulation(call.coders, call.bits, v);
        const std::uint16_t n = refine(call, slot, v, rings, true);
        call.ctx.vertexTotal = static_cast<std::uint16_t>(slot + n);
        take(call.ctx, 'p', slot, n, false);
        current_.rings.push_back(rings);
    }
    bool outline(GeometryCall& call, std::uint16_t rings) {
        if (!call.ctx.points) {
            skip(call, rings, true);
            return false;
        }
        PartRequest part;
        part.absolute = call.absolute;
        part.firstPoint = FirstPoint::CellRelative;
        const std::uint16_t n = decodePart(call.ctx, call.coders, call.bits, part);
        take(call.ctx, 'o', 0, refine(call, 0, n, rings, false), false);
        current_.rings.push_back(rings);
        return true;
    }
    void anchor(GeometryCall&, os::Point3 p) { current_.anchors.push_back(p); }
    void finish(GeometryCall&, std::uint32_t, std::uint32_t pos) {
        current_.pos = pos;
        current_.object = object_;
        log.push_back(current_);
    }

    std::set<std::uint32_t> refused;
    std::vector<std::uint32_t> headers;
    std::vector<RecordedObject> log;

private:
    void skip(GeometryCall& call, std::uint16_t rings, bool outline) {
        os::Point3 unused;
        passOverPart(call, rings, outline, false, unused);
    }
    std::uint16_t refine(GeometryCall& call, std::uint32_t slot, std::uint16_t n, std::uint16_t rings,
                         bool triangulated) {
        if (rings <= 1) return n;
        const auto more = static_cast<std::uint16_t>(rings - 1);
        if (call.ctx.mergeRefinements)
            return insertRefinements(call.ctx, call.coders, call.bits, slot, n, more, false, triangulated);
        skipRefinements(call.coders, call.bits, more, triangulated, &call.ctx);
        return n;
    }
    void take(const MapDecodeContext& ctx, char shape, std::uint32_t slot, std::uint32_t count,
              bool indices) {
        current_.shape = shape;
        for (std::uint32_t i = 0; i < count; ++i)
            current_.points.push_back({ctx.points[2 * (slot + i)], ctx.points[2 * (slot + i) + 1]});
        if (indices) current_.indices.assign(ctx.indices.data(), ctx.indices.data() + ctx.indices.size());
    }

    DecodedObject object_;
    RecordedObject current_;
};

// Written cells under a kind-8 root of TINS data, opened and ready to read.
// pointCapacity is the header's value: twice as many points from version 5.
struct GroupSectionMap {
    GroupSectionMap(const writer::GroupSectionFormat& format, const std::vector<writer::GroupCell>& cells,
                    std::int32_t pointCapacity = 256, std::optional<std::uint8_t> groupStyle = {}) {
        const writer::GroupSections groups(format, cells);
        writer::TinsContent content;
        content.version = 8;
        content.heights = format.heights;
        content.box = {-(1 << 30), -(1 << 30), -1000, 1 << 30, 1 << 30, 1000};
        content.pointCapacity = pointCapacity;
        content.levelEntries = {};
        std::vector<std::uint32_t> indices;
        for (std::uint32_t i = 0; i < cells.size(); ++i) indices.push_back(i);
        content.treeA = writer::groupNode(indices, groupStyle);
        file = writer::writeGroupTinsLevel(content, groups);
        sections = file.sections;
        open(format);
    }

    // Opens the bytes of file (a test may have damaged them), with the text
    // width the format's names take and the code set the data holds.
    void open(const writer::GroupSectionFormat& format) {
        block = std::make_unique<TinsDataBlock>(new BorrowedSource(file.file.bytes.data(),
                                                                   file.file.bytes.size()),
                                                os::String(u"group.y3d"), 0, nullptr);
        loaded = block->readHeader(&header, nullptr) && block->loadTables(false);
        block->setTextSource(nullptr, groupTextWidth(format));
        codes = groupCodesOf(*block, 0);
        ctx.shift = format.shift;
        ctx.baseX = format.baseX;
        ctx.baseY = format.baseY;
        reader = std::make_unique<GroupSectionReader>(ctx, codes, block->points(),
                                                      static_cast<std::uint32_t>(block->pointCapacity()) * 3,
                                                      nullptr, &deferred);
        params.data = block.get();
        params.visibilityMode = MapDrawParams::kTestEach;
    }

    // A new frame's walk with the group on its path.
    TinsInnerNode& enterGroup() {
        block->beginWalk(false, true);
        bool created;
        TinsNode* root = block->enterChild(0, 0, 0, false, false, created);
        return *static_cast<TinsInnerNode*>(root);
    }

    template <class C>
    void read(C& consumer) {
        TinsInnerNode& group = enterGroup();
        PointBufferScope buffer(ctx, block->points(), reader->pointCapacity());
        ctx.mergeRefinements = params.mergeRefinements;
        GroupReader::readChildren(ctx, group, params, codes, reader->placeholder(), consumer);
    }

    std::uint32_t cellOffset(std::size_t i) const {
        return static_cast<std::uint32_t>(file.dataAt * 8 + sections.cellBits[i]);
    }

    writer::GroupSectionData sections;
    writer::GroupTinsFile file;
    std::unique_ptr<TinsDataBlock> block;
    bool loaded = false;
    // Asked for, so that the block keeps tables 1 to 6.
    TinsHeaderBlock header;
    GroupCodeSet codes;
    MapDecodeContext ctx;
    os::Vector<std::uint32_t> deferred;
    std::unique_ptr<GroupSectionReader> reader;
    MapDrawParams params;
};

}  // namespace map::testing
