// The tree walk: from the root through the inner nodes, which choose the
// children to visit, to the leaves, which go to the leaf decoders.
#include <algorithm>
#include <array>

#include "base/memory/MemoryPressure.h"
#include "base/streams/Stream.h"
#include "map/decode/DrawConsumer.h"
#include "map/decode/GroupCodes.h"
#include "map/decode/LabelConsumer.h"
#include "map/decode/MapPainter.h"
#include "map/decode/SearchConsumer.h"
#include "map/decode/VisitorConsumer.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

namespace {

// The low 27 bits of an object id: its byte offset in the data.
constexpr std::uint32_t kWalkOffsetMask = 0x07FFFFFF;

// A box holds its low corner (x, y, z) in 0 to 2 and its high corner in 3 to 5, so both heights
// are dropped here.
os::Rect rectOfBox(const TinsBox& b) { return os::Rect(b[0], b[1], b[3], b[4]); }

// The first coordinate alone marks a child without a box; drawNodeChildren visits such a child
// without a region test.
bool hasNoBox(const TinsBox& b) { return b[0] == INT32_MAX; }

// The identify target is an object of one of the group's own cells: the low
// 27 bits of its address are the bit offset of a cell the group references.
bool holdsCell(const TinsInnerNode& group, const ObjectInfo& target) {
    // The upper five bits of the reference take no part in the comparison: (5 << 27) | 1000 is
    // looked up as 1000.
    const std::uint32_t cell = target.objectRef[2] & kWalkOffsetMask;
    // The cap keeps the index below kMaxChildren however large referenceCount is.
    const std::uint32_t n = std::min<std::uint32_t>(group.referenceCount, TinsNode::kMaxChildren);
    for (std::uint32_t i = 0; i < n; ++i)
        if ((group.positions[i] & kWalkOffsetMask) == cell) return true;
    return false;
}

// A node without a box gives a default point, since halving its marker values would yield a
// meaningless position.
os::Point3 middleOf(const TinsBox& b) {
    if (hasNoBox(b)) return os::Point3{};
    // The sum is taken in 64 bits because two large coordinates overflow 32: 2,000,000,000 twice
    // adds up to 4,000,000,000, while the halved result fits again.
    return os::Point3{static_cast<std::int32_t>((std::int64_t{b[0]} + b[3]) / 2),
                      static_cast<std::int32_t>((std::int64_t{b[1]} + b[4]) / 2),
                      static_cast<std::int32_t>((std::int64_t{b[2]} + b[5]) / 2)};
}

// Puts a value back on the way up, also when the subtree throws.
template <class T>
class WalkRestore {
public:
    // The constructor leaves ref as it is and stores what the destructor writes. Passing the
    // variable's own value keeps it for later; passing another value, such as 0, fixes what it
    // becomes afterwards.
    WalkRestore(T& ref, T value) : ref_(ref), value_(value) {}
    ~WalkRestore() { ref_ = value_; }
    // A copy would write the value back a second time, at the end of its own lifetime.
    WalkRestore(const WalkRestore&) = delete;
    WalkRestore& operator=(const WalkRestore&) = delete;

private:
    T& ref_;
    T value_;
};

}  // namespace

// --- draw-order keys ---

void MapPainter::StyleScope::pushStyle(MapRenderContextSeam* ctx, PackedStyle16 key) {
    // A scope that still holds a key gives it back first; otherwise previous_ would be overwritten
    // and the outer key lost.
    popStyle();
    if (!ctx || key.kind() == 0) return;
    std::uint16_t current = 0;
    // When the context reports no key, or already has this one, ctx_ stays null and the later
    // popStyle changes nothing.
    if (!ctx->drawOrderKey(current) || current == key.value()) return;
    ctx_ = ctx;
    previous_ = current;
    ctx->setDrawOrderKey(key.value());
}

// ctx_ doubles as the mark that a key was replaced, so a second call has no effect.
void MapPainter::StyleScope::popStyle() {
    if (!ctx_) return;
    ctx_->setDrawOrderKey(previous_);
    ctx_ = nullptr;
}

// Only the low five bits of the byte count: 0x3F with index 5 gives (5 << 7) | (0x1F << 2) | 2,
// which is 766.
PackedStyle16 MapPainter::styleForLevel(std::uint8_t styleByte, std::uint32_t index) {
    PackedStyle16 key;
    key.setKind2(styleByte & 0x1Fu, index);
    return key;
}

PackedStyle16 MapPainter::programDefaultStyle() {
    PackedStyle16 key;
    key.set(26, 0, 0, 2);
    return key;
}

// The program's code is the upper limit and a smaller base shift byte replaces it: with code 26, a
// base of 20 gives 20 and a base of 30 gives 26.
PackedStyle16 MapPainter::defaultStyle(const MapDrawParams& params) {
    const PackedStyle16 program = programDefaultStyle();
    std::uint32_t field = 0;
    if (program.kind() == 2 || program.kind() == 3) field = (program.value() >> 2) & 0x1Fu;
    const std::uint32_t base = params.data ? baseShiftByte(*params.data) : 0;
    // A base of 0 means there is no limit; taking the minimum with it would turn every code into
    // 0.
    if (base != 0) field = std::min(field, base);
    PackedStyle16 key;
    key.set(field, 0, 0, 2);
    return key;
}

// --- what the walk reads of the data ---

std::uint8_t MapPainter::baseShiftByte(const TinsDataBlock& data) { return data.header().precision; }

bool MapPainter::hasModelSection(const TinsDataBlock& data) { return data.modelRecordPosition() != 0; }

bool MapPainter::usesAlternativeShifts(const TinsDataBlock& data) { return data.version() >= 5; }

// --- regions ---

std::int32_t MapPainter::regionTest(const MapDrawParams& params, const TinsBox& box) {
    // The label pass goes before the frustum, so a frustum that is also set is not asked.
    if (params.ctx && params.ctx->labelMode()) return params.ctx->labelAreaClassify(rectOfBox(box));
    // Without a frustum nothing can be ruled out, and kPartly lets the walk go on into the box.
    if (!params.frustum) return MapRegion::kPartly;
    return params.frustum->testBox(box);
}

bool MapPainter::isBoxVisible(const MapDrawParams& params, const TinsBox& box) {
    // This asks the context a different question from regionTest, so in the label pass the two can
    // disagree about the same box.
    if (params.ctx && params.ctx->labelMode()) return params.ctx->isRectVisible(rectOfBox(box));
    if (!params.frustum) return true;
    // A box that is partly inside counts as visible.
    return params.frustum->testBox(box) != MapRegion::kOutside;
}

bool MapPainter::isRectHidden(const os::Rect& rect, const MapDrawParams& params) {
    // In this mode an enclosing node has already settled visibility, or the caller wants no
    // culling, so the rectangle is not tested at all.
    if (params.visibilityMode == MapDrawParams::kNoCulling) return false;
    const TinsBox box = {rect.x0, rect.y0, 0, rect.x1, rect.y1, 0};
    return !isBoxVisible(params, box);
}

// Unlike the box tests this never asks the label pass. A mode that is neither of the two named
// ones, such as kNotSet, rejects every point.
bool MapPainter::isPointInRegion(const MapDrawParams& params, const os::Point& point) {
    switch (params.visibilityMode) {
    case MapDrawParams::kNoCulling:
        return true;
    case MapDrawParams::kTestEach:
        return !params.frustum || params.frustum->testPoint(point);
    default:
        return false;
    }
}

// Coordinates are taken relative to the low corner of the data's content box, or to 0, 0 without
// data. drawLevels calls this again for each level it visits.
void MapPainter::setupLevelGeometry(MapDecodeContext& state, std::uint8_t shiftByte,
                                    const MapDrawParams& params) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (params.data) {
        x = params.data->contentBox()[0];
        y = params.data->contentBox()[1];
    }
    state.setOrigin(x, y, shiftByte);
    state.setScaleFactor(params.ctx ? params.ctx->xScale() : 0x10000);
}

// --- the walk ---

void MapPainter::drawInContext(MapRenderContextSeam& ctx, TinsDataBlock& data) {
    MapDrawParams params;
    params.data = &data;
    MapDrawParams::init(params, &ctx);
    // Set after init, so these values hold whatever init has filled in. drawChild narrows the mode
    // on the way down.
    params.visibilityMode = MapDrawParams::kTestEach;
    params.heightUnit = ctx.heightUnit();
    draw(params);
}

// Prepares the state the walk shares, walks the tree once or, for an identify that found nothing,
// twice, and then hands over the deferred rows. The params object belongs to the caller and must
// live until this returns.
void MapPainter::draw(MapDrawParams& params) {
    if (!params.data) return;
    TinsDataBlock& data = *params.data;
    walk_ = WalkRecord{};
    walk_.params = &params;
    walk_.savedMode = MapDrawParams::kNoCulling;
    walk_.recordingActive = true;
    if (params.ctx) walk_.camera = params.ctx->cameraPosition();
    // walk_.params points at the caller's object, so it has to be cleared on every way out,
    // including a throw from damaged data.
    struct EndWalk {
        MapPainter& painter;
        ~EndWalk() {
            painter.walk_.params = nullptr;
            painter.walk_.recordingActive = false;
            painter.depth_ = 0;
        }
    } endWalk{*this};

    const std::uint8_t styleByte = walkStyleByte(data, params);
    // Group sections take their style family from the walk's byte; the data
    // keeps its level records while it is walked.
    prepareGroups(data, styleByte);
    // Above every level node coordinates are not shifted.
    setupLevelGeometry(levelGeometry_, 32, params);
    PackedStyle16 key;
    if (params.alternateTree)
        key = styleForLevel(styleByte, 0);
    else
        key.set(styleByte, 0, 0, 2);
    // This scope outlives both walks and the deferred rows, so the context gets its own key back
    // only after the raised areas are handed over.
    StyleScope style(params.ctx, key);

    // Rows can be left from an earlier walk that threw before reaching drawDeferredRows; they must
    // not show up in this one.
    deferredRows_.resizeNoInit(0);
    identified_ = false;
    drawMap(params);
    // The first walk follows only the children whose position range holds the target. If that
    // finds nothing, a second walk goes through the children without that choice and looks into
    // group sections, until identified_ is set.
    if (params.identifyTarget && !identified_) {
        WalkRestore<bool> scan(identifyScan_, false);
        identifyScan_ = true;
        drawMap(params);
    }
    drawDeferredRows(params);
}

// The context's byte is used only when bit 0x4 of the flags is set and there is a context; in the
// other cases the data's base shift byte stands in.
std::uint8_t MapPainter::walkStyleByte(const TinsDataBlock& data, const MapDrawParams& params) {
    return (data.flagsWord() & 0x4u) && params.ctx ? params.ctx->packedStyleByte() : baseShiftByte(data);
}

GroupSectionReader& MapPainter::prepareGroups(TinsDataBlock& data, std::uint8_t styleFamily) {
    // The codes must be set before the reader below is built from them.
    groupCodes_ = groupCodesOf(data, styleFamily);
    // A negative capacity counts as none. Each point takes three words, so a capacity of 100 gives
    // 300.
    const auto words = static_cast<std::uint32_t>(std::max(data.pointCapacity(), 0)) * 3;
    // A reader left from an earlier walk is replaced, since it was built for that walk's data and
    // codes.
    groups_.emplace(levelGeometry_, groupCodes_, data.points(), words, &cache_, &deferredRows_);
    return *groups_;
}

// Runs after the tree walk and turns each noted row number into a raised area. Rows that are gone
// or incomplete are passed over, and the list ends up empty.
void MapPainter::drawDeferredRows(MapDrawParams& params) {
    if (!params.ctx || deferredRows_.isEmpty()) return;
    for (std::uint32_t i = 0; i < deferredRows_.size(); ++i) {
        // Leaves and group objects defer rows of the same cache.
        const std::uint32_t n = deferredRows_[i];
        if (n >= cache_.rowCount()) continue;
        if (cache_.row(static_cast<std::int32_t>(n)).pointsAndFlags & DecodedObjectRow::kGroupRow) {
            // A group object's row keeps its roof as its vertex list (a
            // count, then the vertex numbers) and its rings as its part list.
            DecodedObject object;
            cache_.readRowForDraw(static_cast<std::int32_t>(n), object);
            // A raised area needs at least a triangle and its ring lengths.
            if (object.pointCount < 3 || !object.partList) continue;
            params.ctx->addRaisedArea(object.typeCode, object.height, object.points, object.partList,
                                      object.vertexList, object.box, object.style);
            continue;
        }
        CachedLeaf row;
        // An ordinary row is looked up again through its key, and a lookup that fails just skips
        // it.
        if (!cache_.find(cache_.row(static_cast<std::int32_t>(n)).key, row) || row.pointCount < 3) continue;
        // The block of a raised row holds 3T, the roof's triangles, then the
        // ring lengths closed by 0 inside the block.
        const std::uint16_t* roof = nullptr;
        // rings is set together with roof, so a null here means that the block did not pass the
        // checks below.
        const std::uint16_t* rings = nullptr;
        if (row.indexBlock) {
            // The first word is the length in bytes of what follows it. For a single triangle 12
            // bytes make 6 entries: 3, three vertex numbers, then the ring length 3 and the
            // closing 0.
            const std::uint32_t entries = row.indexBlock[0] / 2u;
            const std::uint16_t* block = row.indexBlock + 1;
            // The order matters: the count is read only if there are entries, and the search
            // starts only if the rings begin inside the block. In the triangle example they begin
            // at entry 4 of 6 and the 0 is found at entry 5. Without a 0 inside the block, a
            // reader of the rings would run past its end.
            if (entries > 0 && 1u + block[0] < entries &&
                std::find(block + 1 + block[0], block + entries, std::uint16_t{0}) != block + entries) {
                roof = block;
                rings = block + 1 + block[0];
            }
        }
        if (!rings) continue;
        params.ctx->addRaisedArea(row.typeCode, row.height, row.points, rings, roof, row.bounds,
                                  row.drawOrder);
    }
    deferredRows_.resizeNoInit(0);
}

// Walks one tree of the data from its root. The node budget is set anew on each call, so the
// second identify walk has the full amount again.
void MapPainter::drawMap(MapDrawParams& params) {
    TinsDataBlock& data = *params.data;
    const std::uint32_t version = data.version();
    if (version == 0) {
        drawMapV0(params);
        return;
    }
    // Versions past 8 are not known.
    if (version > 8) return;
    // A root position of 0 is a tree the data does not have.
    if ((params.alternateTree ? data.rootB() : data.rootA()) == 0) return;
    // The data is held for the whole walk. endTree is declared later and therefore destroyed
    // first, so the pruning still happens under this hold.
    os::CacheWork lock(data.memoryHolder());
    data.beginWalk(params.alternateTree != 0, params.ctx && !params.ctx->labelMode());
    struct EndTree {
        TinsDataBlock& data;
        ~EndTree() { data.pruneUntouched(); }
    } endTree{data};
    const std::array<std::int32_t, 6> content = data.contentBox();
    // The root has no parent to store a box for it, so the content box takes that place.
    rootBox_ = TinsBox{content[0], content[1], content[2], content[3], content[4], content[5]};
    nodeBox_ = &rootBox_;
    // Every stored node takes at least a byte, so a sound walk enters no
    // more nodes than the data has bytes; damaged positions that lead back
    // into the tree would otherwise multiply the walk without end.
    dataSize_ = data.mainStream() ? data.mainStream()->size() : 0;
    // Data of 1000 bytes allows 1064 nodes. drawSections takes one off for each node it enters and
    // throws when none is left.
    nodeBudget_ = dataSize_ + 64;
    drawSections(0, params);
}

// Enters the given child of the node at the end of the data's path, or the root while the path is
// empty. Callers rely on the path ending at their own node again when this returns, which Leave
// takes care of.
void MapPainter::drawSections(std::uint32_t childIndex, MapDrawParams& params) {
    // A visitor takes the objects of group sections.
    if (!params.ctx && !params.identifyTarget && !params.results && !params.sink && !params.visitor) return;
    // Once the scan has found the object, the remaining calls return at once and the walk unwinds.
    if (identifyScan_ && identified_) return;
    TinsDataBlock& data = *params.data;
    // Bounds the recursion, so that damaged data with very deep nesting ends in an exception and
    // not in an exhausted stack.
    if (depth_ >= kMaxDepth) throwTinsDataError();
    WalkRestore<std::uint32_t> depth(depth_, depth_);
    ++depth_;

    const bool atRoot = data.path().isEmpty();
    TinsInnerNode* parent = atRoot ? nullptr : static_cast<TinsInnerNode*>(data.path().back());
    // An index past the children draws nothing and costs no budget.
    if (parent && childIndex >= parent->childCount) return;
    const std::uint32_t offset =
        parent ? parent->positions[childIndex]
               : static_cast<std::uint32_t>(params.alternateTree ? data.rootB() : data.rootA());
    TinsBox* entry = parent ? &parent->boxes[childIndex] : nullptr;
    if (nodeBudget_ == 0) throwTinsDataError();
    --nodeBudget_;
    // A node read for the first time must lie inside the data.
    const bool stored = !parent || (parent->children[childIndex] == nullptr && parent->kind != 9 &&
                                    !(parent->kind == 8 && childIndex < parent->referenceCount));
    if (stored && offset >= dataSize_) throwTinsDataError();
    const TinsBox& box = entry ? *entry : rootBox_;

    bool created = false;
    TinsNode* node = data.enterChild(childIndex, params.levelIndex, params.shift, false,
                                     params.alternateTree != 0, created);
    const bool inner = node->isInner();
    MapRenderContextSeam* ctx = params.ctx;
    const bool caller = params.identifyTarget || params.results || params.sink;
    // Nodes loaded only for a search, an identify or the label pass go again
    // afterwards; those a frame draws stay for the next frames.
    const bool release = created && parent && (!ctx || ctx->labelMode());
    // Built directly after the node is entered, so it runs last, once the recording, box and key
    // are put back, also when the subtree throws. The node is freed only if the parent's slot
    // still points at it, and the slot is emptied first so that no later walk follows a freed
    // node.
    struct Leave {
        TinsDataBlock& data;
        TinsInnerNode* parent;
        std::uint32_t index;
        TinsNode* node;
        bool inner;
        bool release;
        ~Leave() {
            data.leave(inner);
            if (release && parent->children[index] == node) {
                parent->children[index] = nullptr;
                data.pools().release(node, true);
            }
        }
    } leave{data, parent, childIndex, node, inner, release};

    // Point groups are read only for labels or for a caller that collects objects, so an ordinary
    // frame leaves them here.
    if (node->kind == 161 && !caller && ctx && !ctx->labelMode()) return;
    const bool pointsOnly = !params.alternateTree && ctx && ctx->labelMode() && ctx->labelPassPointsOnly();

    PackedStyle16 key(node->style);
    // Only a key of kind 1 is taken from the node itself; any other is replaced by the default for
    // the tree being walked.
    if (key.kind() != 1)
        key = params.alternateTree ? styleForLevel(baseShiftByte(data), 0) : defaultStyle(params);
    StyleScope style(ctx, key);

    if (inner) {
        auto& innerNode = static_cast<TinsInnerNode&>(*node);
        WalkRestore<const TinsBox*> nodeBox(nodeBox_, nodeBox_);
        // Leaves below take their origin from this box, the one of the inner node above them, and
        // not from their own.
        nodeBox_ = &box;
        const bool recordable = (node->kind == 6 || node->kind == 8) && ctx && ctx->hasDrawState();
        // If the draw state holds this node's recording, the subtree is not visited at all.
        if (recordable && ctx->drawRecorded(offset, ctx->currentMap(), middleOf(box))) return;
        // Recordings nest: each keeps the mode and node it replaced.
        struct Recording {
            MapPainter& painter;
            MapDrawParams& params;
            bool on = false;
            std::int32_t mode = 0;
            std::uint32_t node = 0;
            ~Recording() {
                if (!on) return;
                params.ctx->endRecording();
                // The mode must be read from savedMode before the next line gives savedMode back
                // to the enclosing recording.
                params.visibilityMode = painter.walk_.savedMode;
                painter.walk_.savedMode = mode;
                painter.walk_.recordingNode = node;
            }
        } recording{*this, params};
        if (recordable) {
            ctx->beginRecording(offset, ctx->currentMap());
            recording.mode = walk_.savedMode;
            recording.node = walk_.recordingNode;
            // The values of the enclosing recording are kept above before these lines overwrite
            // them.
            walk_.savedMode = params.visibilityMode;
            walk_.recordingNode = offset;
            // A recording is drawn again in later frames with another view, so it must hold every
            // child and not just those visible now.
            params.visibilityMode = MapDrawParams::kNoCulling;
            // Set last: if beginning the recording throws, the destructor has nothing to undo.
            recording.on = true;
        }
        // The cells of a group are read inside its recording.
        const bool ownCells = node->kind == 8 && innerNode.referenceCount != 0;
        // When the target is one of the group's own cells, the children cannot hold it and
        // drawGroupCells does the identifying.
        if (!(ownCells && params.identifyTarget && holdsCell(innerNode, *params.identifyTarget)))
            drawNodeChildren(innerNode, params);
        if (ownCells) drawGroupCells(innerNode, params, pointsOnly);
        return;
    }
    // The second identify walk looks only into group sections.
    if (node->kind < 160 || identifyScan_) return;
    drawLeaf(*node, offset, entry, params, pointsOnly, key);
}

// Checks whether the current pass wants the leaf, notes its place in leaf_ and starts a bit reader
// at its first bit. box is null when the leaf is the root.
void MapPainter::drawLeaf(TinsNode& node, std::uint32_t offset, TinsBox* box, MapDrawParams& params,
                          bool pointsOnly, PackedStyle16 key) {
    const std::uint8_t kind = node.kind;
    if (pointsOnly && kind != 161) return;
    TinsDataBlock& data = *params.data;
    MapRenderContextSeam* ctx = params.ctx;
    const bool caller = params.identifyTarget || params.results || params.sink;

    if (ctx && ctx->hasDrawState() &&
        ctx->drawRecorded(offset, ctx->currentMap(), box ? middleOf(*box) : os::Point3{})) {
        if (hasModelSection(data)) ctx->objectFilterRecord(offset);
        return;
    }
    // The sink is asked before any bits are read, so a refused leaf costs no decoding.
    if (params.sink && !params.sink->wantsKind(kind)) return;
    // A walk for a visitor alone has nobody to hand a leaf to.
    if (!ctx && !caller) return;
    // These tests apply to drawing only. A caller that collects objects gets leaves whatever the
    // stage or the object filter says.
    if (ctx && !caller) {
        const bool label = ctx->labelMode();
        if (!label && (kind == 160 || kind == 164) && ctx->objectFilterHolds(offset)) return;
        if (kind == 164 && ctx->stage() != 2 && !label) return;
        if (kind == 162 && !label && ctx->stage() != 1) return;
    }
    if (!data.mainStream()) throwTinsDataError();

    leaf_ = LeafPlace{};
    leaf_.kind = kind;
    leaf_.offset = offset;
    // A leaf has no children; its childCount holds the number of bits to skip after its offset.
    leaf_.startBit = node.childCount;
    const TinsBox& origin = nodeBox_ ? *nodeBox_ : rootBox_;
    leaf_.origin = os::Point3{origin[0], origin[1], origin[2]};
    leaf_.box = box;

    // The product is formed in 64 bits so that a large offset cannot wrap. Offset 1000 with a
    // start bit of 12 gives bit 8012, which is bit 4 of byte 1001.
    const std::uint64_t bit = std::uint64_t{offset} * 8 + node.childCount;
    // The offset was checked when the node was entered, but the start bits can still lead past the
    // end.
    if (bit / 8 >= dataSize_) throwTinsDataError();
    os::BitReader bits = os::BitReader::BitReaderAt(*data.mainStream(), static_cast<std::uint32_t>(bit / 8),
                                                    static_cast<std::uint32_t>(bit % 8));
    if (kind == 163) {
        drawPlainArea(params, bits);
        return;
    }
    if (ctx && hasModelSection(data) && ctx->objectFilterHoldsKey(offset)) return;
    drawSection(kind, params, bits, key);
}

// Relies on positions that rise with the index: the wanted child is the last one that starts at or
// before the target. With positions 100, 300 and 700 a target of 450 gives child 1; a target below
// 100 gives -1.
std::int32_t MapPainter::identifyChild(const TinsInnerNode& node, std::uint32_t first,
                                       const MapDrawParams& params) const {
    const std::uint32_t target = params.identifyTarget->objectRef[2] & kWalkOffsetMask;
    std::int32_t found = -1;
    for (std::uint32_t i = first; i < node.childCount; ++i) {
        if (node.positions[i] > target) break;
        found = static_cast<std::int32_t>(i);
    }
    return found;
}

void MapPainter::drawChild(TinsInnerNode& node, std::uint32_t index, MapDrawParams& params) {
    if (index >= node.childCount) return;
    WalkRestore<std::int32_t> mode(params.visibilityMode, params.visibilityMode);
    if (params.visibilityMode != MapDrawParams::kNoCulling) {
        // The result becomes the mode for the whole subtree without conversion, so the values of
        // MapRegion and of the modes have to match. The old mode returns for the next sibling.
        const std::int32_t result = regionTest(params, node.boxes[index]);
        if (result == MapRegion::kOutside) return;
        params.visibilityMode = result;
    }
    drawSections(index, params);
}

// An identify looks at the target's cell alone and draws no others.
void MapPainter::drawGroupCells(TinsInnerNode& node, MapDrawParams& params, bool pointsOnly) {
    if (params.identifyTarget) {
        if (holdsCell(node, *params.identifyTarget))
            identifyInBlock(params.identifyTarget->objectRef[2], params, node);
        return;
    }
    if (pointsOnly || !groups_) return;
    groups_->drawGroupSection<DrawConsumer, LabelConsumer, SearchConsumer, VisitorConsumer>(node, params);
}

void MapPainter::drawNodeChildren(TinsInnerNode& node, MapDrawParams& params) {
    TinsDataBlock& data = *params.data;
    // The first referenceCount entries of a group are its cells, which drawGroupCells reads; the
    // children to walk start after them.
    const std::uint32_t first =
        node.kind == 8 ? std::min<std::uint32_t>(node.referenceCount, node.childCount) : 0;
    // The scan turns the position choice off, so the branches below visit children as a search
    // through everything.
    const bool identify = params.identifyTarget != nullptr && !identifyScan_;
    const std::int32_t target = identify ? identifyChild(node, first, params) : -1;
    switch (node.kind) {
    case 1:
        if (identify) {
            if (target >= 0) drawChild(node, static_cast<std::uint32_t>(target), params);
            return;
        }
        for (std::uint32_t i = 0; i < node.childCount; ++i) drawChild(node, i, params);
        return;
    case 2: {
        auto& choice = static_cast<TinsLongNode&>(node);
        if (choice.value == 2) coarsening_ = 1;
        // The guard writes 0 and not the earlier value, so leaving any choice node ends the
        // coarsening.
        WalkRestore<std::uint8_t> coarsening(coarsening_, 0);
        // The first child is the default without a context, and for a value of 0 or from 16 up. A
        // switch past the children draws nothing, because drawChild checks the index.
        std::int32_t index = 0;
        if (identify) {
            index = target;
        } else if (identifyScan_) {
            for (std::uint32_t i = 0; i < node.childCount; ++i) drawChild(node, i, params);
            return;
        } else if (params.ctx && choice.value != 0 && choice.value < 16)
            index = static_cast<std::int32_t>(params.ctx->choiceSwitch(choice.value));
        if (index >= 0) drawChild(node, static_cast<std::uint32_t>(index), params);
        return;
    }
    case 3:
        drawLevels(static_cast<TinsLongNode&>(node), params);
        return;
    case 4: {
        auto& language = static_cast<TinsLongNode&>(node);
        WalkRestore<std::int32_t> mode(params.visibilityMode, params.visibilityMode);
        // Set back to 0 after the children (also when they throw), as for
        // every language node that changed it.
        const bool changes = language.value != params.language;
        // With node language 7, a walk at 3 sees 7 below and 0 afterwards, while a walk already at
        // 7 stays at 7.
        WalkRestore<std::uint16_t> restoreLanguage(params.language, changes ? 0 : params.language);
        if (changes) params.language = language.value;
        // The children are drawn without testing their boxes.
        params.visibilityMode = MapDrawParams::kNoCulling;
        if (identify) {
            if (target >= 0) drawChild(node, static_cast<std::uint32_t>(target), params);
            return;
        }
        for (std::uint32_t i = 0; i < node.childCount; ++i) drawChild(node, i, params);
        return;
    }
    case 6:
    case 8:
        if (identify) {
            if (target < 0) return;
            if (static_cast<std::uint32_t>(target) < first) {
                data.touchChild(&node, static_cast<std::uint32_t>(target));
                return;
            }
        }
        for (std::uint32_t i = first; i < node.childCount; ++i) {
            if (identify && i != static_cast<std::uint32_t>(target)) continue;
            // The missing box must be ruled out before the test, since its marker values would
            // look like a place far outside. Unlike drawChild, the mode passes on unchanged, so
            // deeper nodes are still tested.
            if (params.visibilityMode == MapDrawParams::kNoCulling || hasNoBox(node.boxes[i]) ||
                isBoxVisible(params, node.boxes[i]))
                drawSections(i, params);
            else
                data.touchChild(&node, i);
        }
        return;
    default:
        return;
    }
}

// Picks a run of levels from c to last, by sink, identify or detail, and draws each with its own
// shifts. Detail bytes are expected to fall from the first level, the finest, to the last.
void MapPainter::drawLevels(TinsLongNode& node, MapDrawParams& params) {
    const std::uint32_t children = std::min<std::uint32_t>(node.childCount, 32);
    if (children == 0) return;
    TinsDataBlock& data = *params.data;
    MapRenderContextSeam* ctx = params.ctx;
    // In maps with alternative shifts the children past the map's levels
    // are the alternative range: child levels + i belongs to level i and
    // is drawn after it.  Only the levels are chosen by their detail bytes.
    const bool alternative = usesAlternativeShifts(data);
    // With 6 children and 4 levels, children 4 and 5 are the alternatives of levels 0 and 1. A
    // level count of 0 makes every child a level.
    const std::uint32_t levels = alternative && data.levelCount() != 0
                                     ? std::min<std::uint32_t>(children, data.levelCount())
                                     : children;
    // Identifying visits the one child that holds the target, an
    // alternative one with its level's parameters.
    bool drawLevel = true;
    bool drawAlternative = true;
    std::int32_t chosen = -1;
    // The sink can refuse the node or name a level. A negative level leaves the choice to the
    // rules below, and one past the levels ends the node.
    if (params.sink) {
        if (!params.sink->acceptLevels(node.a.data(), node.b.data(), children)) return;
        chosen = params.sink->chooseLevel();
        if (chosen >= static_cast<std::int32_t>(levels)) return;
    }
    std::uint32_t c = 0;
    std::uint32_t last = 0;
    if (chosen >= 0) {
        c = last = static_cast<std::uint32_t>(chosen);
    } else if (identifyScan_) {
        last = levels - 1;
    } else if (params.identifyTarget) {
        std::int32_t target = identifyChild(node, 0, params);
        if (target < 0) return;
        drawAlternative = static_cast<std::uint32_t>(target) >= levels;
        drawLevel = !drawAlternative;
        // With 4 levels, target child 5 becomes level 1 with drawLevel off, so only the
        // alternative child is visited.
        if (drawAlternative) target -= static_cast<std::int32_t>(levels);
        c = last = static_cast<std::uint32_t>(target);
    } else {
        const bool range = params.results != nullptr;
        const std::uint8_t z = range ? params.searchDetailHigh : params.level;
        // Even the coarsest level is too detailed for this zoom, so nothing is drawn.
        if (node.a[levels - 1] > z) return;
        // The last level with enough detail wins. For bytes 20, 12 and 4, zoom 15 gives level 0, 5
        // gives level 1 and 4 gives level 2. At zoom 25 none has enough and c stays at the finest,
        // 0.
        for (std::uint32_t i = 0; i < levels; ++i)
            if (node.a[i] >= z) c = i;
        last = c;
        // A search takes in coarser levels down to its low bound: with bytes 20, 12 and 4, a high
        // of 12 and a low of 4 give levels 1 and 2.
        if (range)
            while (last + 1 < levels && node.a[last + 1] >= params.searchDetailLow) ++last;
        // Under a choice of value 2 and governor level 0 the start moves one level coarser, but
        // not past the last. last follows so that the loop still runs.
        if (coarsening_ && ctx && ctx->governorLevel() == 0 && c + 1 < levels) {
            ++c;
            last = std::max(last, c);
        }
    }
    if (ctx && !params.alternateTree) cache_.beginLevel(*ctx, static_cast<std::int32_t>(c + 1));
    if (!params.results && !params.sink && !hasModelSection(data) && !params.alternateTree && ctx &&
        !ctx->labelMode())
        ctx->filterSelectMap(static_cast<std::int32_t>(alternative ? node.c[c] : node.b[c]) - 1);

    // The geometry of the level around this node comes back for the group
    // sections that follow it.
    struct LevelReset {
        MapDrawParams& params;
        MapDecodeContext& geometry;
        std::uint8_t shift;
        std::int32_t baseX;
        std::int32_t baseY;
        ~LevelReset() {
            // These go back to fixed values, not to those found on entry, while the geometry gets
            // back what it had.
            params.shift = 0;
            params.levelIndex = 0;
            params.sameShift = 1;
            geometry.shift = shift;
            geometry.baseX = baseX;
            geometry.baseY = baseY;
        }
    } reset{params, levelGeometry_, levelGeometry_.shift, levelGeometry_.baseX, levelGeometry_.baseY};
    for (std::uint32_t i = c; i <= last; ++i) {
        const std::uint8_t shiftByte = node.b[i];
        // A shift byte of 30 gives a shift of 2; above 32 the subtraction would wrap, so it gives
        // 0.
        params.shift = static_cast<std::uint8_t>(shiftByte > 32 ? 0 : 32 - shiftByte);
        params.levelIndex = static_cast<std::uint8_t>(i + 1);
        params.sameShift = shiftByte == node.c[i] ? 1 : 0;
        // With alternative shifts the geometry uses the second shift byte, while params.shift
        // above still comes from the first.
        setupLevelGeometry(levelGeometry_, alternative ? node.c[i] : shiftByte, params);
        if (drawLevel) drawChild(node, i, params);
        // Not every level has an alternative: with 4 levels and 6 children, levels 2 and 3 have
        // none.
        if (drawAlternative && levels + i < children) drawChild(node, levels + i, params);
    }
}

}  // namespace map
