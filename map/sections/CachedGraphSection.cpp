#include "map/sections/CachedGraphSection.h"

#include <algorithm>

#include "base/system/IntMath.h"

namespace map {

namespace {

constexpr std::uint16_t kUsEnglish = 1033;
// The language under which a text read stores nothing.
constexpr std::uint16_t kNoLanguage = 0xFFFF;
constexpr std::uint32_t kNoExtras = 0xFFFFFFFFu;
// Turn cost keys pack the table key, the line and the column flag into 32
// bits; what does not fit is read every time.
constexpr std::uint32_t kTurnKeyLimit = 1u << 23;
constexpr std::uint32_t kTurnLineLimit = 256;

// Copies a text into out, keeping out's buffer for the next one: an empty
// text must not free it, or the next hit would allocate again.
void copyText(os::String& out, const os::String& text) {
    if (!text.isEmpty()) {
        out = text;
    } else if (out.capacity() != 0) {
        out.setLength(0);
    }
}

std::int32_t registrationClass(std::uint32_t profile) {
    if (profile == 0) return 1;
    if (profile == 1) return 2;
    return 0;
}

}  // namespace

class CachedGraphSection::Scratch {
public:
    explicit Scratch(CachedGraphSection& section) : section_(section), nested_(section.scratchInUse_) {
        section_.scratchInUse_ = true;
    }
    ~Scratch() {
        if (!nested_) section_.scratchInUse_ = false;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::vector<std::uint32_t>& ids() { return nested_ ? ids_ : section_.scratchIds_; }
    std::vector<EdgeRecord>& edges() { return nested_ ? edges_ : section_.scratchEdges_; }

private:
    CachedGraphSection& section_;
    bool nested_;
    std::vector<std::uint32_t> ids_;
    std::vector<EdgeRecord> edges_;
};

CachedGraphSection::CachedGraphSection(RoadGraphData& data, GraphStreamSet& streams,
                                       MapSectionContext& context)
    : MapGraphSection(data, streams, context), caches_(static_cast<std::int32_t>(context.cacheProfile())) {
    os::MemoryPressure& registry = os::MemoryPressure::instance();
    registration_ = registry.add([this](std::uint32_t bytes) { return releaseCaches(bytes); },
                                 registrationClass(context.cacheProfile()));
    holder_ = os::MemoryPressure::holderOf(registration_);
    try {
        enableEdgeIndexCache();
    } catch (...) {
        registry.remove(registration_);
        throw;
    }
}

CachedGraphSection::~CachedGraphSection() {
    // First, so that no release reaches caches that are going away.
    os::MemoryPressure::instance().remove(registration_);
}

void CachedGraphSection::pin() {
    SectionLock lock(*this);
    ++pinCount_;
}

void CachedGraphSection::unpin() {
    SectionLock lock(*this);
    if (pinCount_ != 0) --pinCount_;
}

std::uint32_t CachedGraphSection::pinCount() {
    SectionLock lock(*this);
    return pinCount_;
}

std::uint32_t CachedGraphSection::releaseCaches(std::uint32_t bytes) {
    SectionLock lock(*this);
    return caches_.release(bytes, pinCount_ != 0);
}

NodeRecord& CachedGraphSection::readNode(std::uint32_t node, NodeRecord& out) {
    SectionLock lock(*this);
    if (caches_.decoded.node(node, out)) return out;
    if (const NodeRecord* hit = caches_.nodes.find(node)) {
        out = *hit;
        return out;
    }
    MapGraphSection::readNode(node, out);
    if (!caches_.decoded.keepNode(node, out)) caches_.nodes.insert(node, out);
    return out;
}

// The decoded store keeps the evaluated reads of plain edges only: a
// composite edge's record follows the request, and raw reads are rarer.
bool CachedGraphSection::keepDecoded(std::uint32_t edge, const EdgeRecord& record) {
    return !isRawMode() && !record.isNewerComposite() && !record.isOlderComposite() &&
           caches_.decoded.keepEdge(edge, record);
}

EdgeRecord& CachedGraphSection::readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint) {
    SectionLock lock(*this);
    if (!isRawMode() && caches_.decoded.edge(edge, out)) return out;
    const std::uint32_t key = edge * 2 + (isRawMode() ? 1u : 0u);
    if (const EdgeRecord* hit = caches_.edges.find(key)) {
        out = *hit;
        return out;
    }
    MapGraphSection::readEdge(edge, out, hint);
    if (!keepDecoded(edge, out)) caches_.edges.insert(key, out);
    return out;
}

const EdgeRecord& CachedGraphSection::readEdgeVirtual(std::uint32_t edge, EdgeRecord& out,
                                                      const EdgeLocation* hint) {
    // Its callers hold the lock already; taking it again costs a counter
    // and keeps a caller that does not from racing a release.
    SectionLock lock(*this);
    if (!isRawMode() && caches_.decoded.edge(edge, out)) return out;
    const std::uint32_t key = edge * 2 + (isRawMode() ? 1u : 0u);
    if (const EdgeRecord* hit = caches_.edges.find(key)) return *hit;
    MapGraphSection::readEdge(edge, out, hint);
    if (keepDecoded(edge, out)) return out;
    if (const EdgeRecord* stored = caches_.edges.insert(key, out)) return *stored;
    return out;
}

void CachedGraphSection::resolveText(std::int32_t textId, os::String& out) {
    if (textId == -1) {
        copyText(out, os::String::emptyString());
        return;
    }
    const std::uint16_t languages[3] = {context().currentLanguage(), kUsEnglish, data().header().language};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0 && languages[i] == languages[i - 1]) continue;
        // A read may leave out as it was (no language): start empty.
        copyText(out, os::String::emptyString());
        if (text(textId, languages[i], out) && !out.isEmpty()) return;
    }
    copyText(out, os::String::emptyString());
}

bool CachedGraphSection::text(std::int32_t textId, std::uint16_t language, os::String& out) {
    if (textId == -1) {
        copyText(out, os::String::emptyString());
        return true;
    }
    // Such a read leaves out as it was: there is nothing to keep.
    if (language == kNoLanguage) return MapGraphSection::text(textId, language, out);
    SectionLock lock(*this);
    const os::PairKey key{static_cast<std::uint32_t>(textId), language};
    if (const CachedText* hit = caches_.texts.find(key)) {
        copyText(out, hit->text);
        return true;
    }
    if (!MapGraphSection::text(textId, language, out)) return false;
    caches_.texts.insert(key, CachedText{textId, language, out});
    return true;
}

void CachedGraphSection::edgeInfo(const EdgeRecord& edge, EdgeInfo& out) {
    SectionLock lock(*this);
    if (const CachedEdgeInfo* hit = caches_.edgeInfos.find(edge.edgeId)) {
        const CachedEdgeInfo words = *hit;
        out.attribute = words.attribute;
        out.classValue = words.classValue;
        out.packed = words.packed;
        out.nameB = words.nameB;
        out.nameA = words.nameA;
        resolveText(words.nameB, out.nameBText);
        resolveText(words.nameA, out.nameAText);
        return;
    }
    MapGraphSection::edgeInfo(edge, out);
    caches_.edgeInfos.insert(edge.edgeId,
                             CachedEdgeInfo{out.attribute, out.classValue, out.packed, out.nameB, out.nameA});
}

std::uint64_t CachedGraphSection::readEdgeDetails(std::uint64_t position, EdgeDetails& out,
                                                  std::uint32_t partMask) {
    SectionLock lock(*this);
    // Positions beyond 32 bits have no key.
    if (position > 0xFFFFFFFFu) return MapGraphSection::readEdgeDetails(position, out, partMask);
    const auto key = static_cast<std::uint32_t>(position);
    const bool wantExtras = (partMask & 3u) != 0;
    const bool wantClassWords = (partMask & 1u) != 0;
    const bool forced = (partMask & 0xCu) != 0;

    if (!forced) {
        const CachedDetails* fixed = caches_.details.find(key);
        const IdBlockCache::Block* ids = fixed ? caches_.detailIds.lookup(key) : nullptr;
        const IdBlockCache::Block* extras = ids && wantExtras ? caches_.detailExtras.lookup(key) : nullptr;
        if (fixed && ids && (!wantExtras || extras) && (!wantClassWords || fixed->classWordsRead)) {
            out.edges.assign(ids->block, ids->block + ids->count);
            if (wantExtras) {
                out.extra.clear();
                if (extras->count == 0 || extras->block[0] != kNoExtras)
                    out.extra.assign(extras->block, extras->block + extras->count);
            }
            out.classWords = fixed->classWords;
            out.packed = fixed->packed;
            out.attribute = fixed->attribute;
            out.classValue = fixed->classValue;
            out.nameB = fixed->nameB;
            out.nameA = fixed->nameA;
            out.flags = fixed->flags;
            out.secondAttribute = fixed->secondAttribute;
            out.secondClassValue = fixed->secondClassValue;
            out.classEntries.clear();
            out.further.clear();
            const std::uint64_t end = fixed->end;
            if ((partMask & 2u) != 0) {
                resolveText(out.nameA, out.nameAText);
                resolveText(out.nameB, out.nameBText);
            }
            return end;
        }
    }

    const std::uint64_t end = MapGraphSection::readEdgeDetails(position, out, partMask);
    // Such a read stopped after the names.
    if ((partMask & 0x10u) != 0 && out.nameB == -1) return end;

    const CachedDetails* fixed = caches_.details.find(key);
    if (!fixed || (wantClassWords && !fixed->classWordsRead)) {
        CachedDetails entry;
        entry.classWords = out.classWords;
        entry.packed = out.packed;
        entry.attribute = out.attribute;
        entry.classValue = out.classValue;
        entry.nameB = out.nameB;
        entry.nameA = out.nameA;
        entry.flags = out.flags;
        entry.end = end;
        entry.secondAttribute = out.secondAttribute;
        entry.secondClassValue = out.secondClassValue;
        entry.classWordsRead = wantClassWords;
        caches_.details.insert(key, entry);
    }
    if (!caches_.detailIds.lookup(key))
        caches_.detailIds.insert(key, out.edges.data(), static_cast<std::uint32_t>(out.edges.size()));
    if (wantExtras && !caches_.detailExtras.lookup(key)) {
        if ((out.flags & (1u << 30)) != 0) {
            caches_.detailExtras.insert(key, out.extra.data(), static_cast<std::uint32_t>(out.extra.size()));
        } else {
            caches_.detailExtras.insert(key, &kNoExtras, 1);
        }
    }
    return end;
}

std::uint32_t CachedGraphSection::outgoingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) {
    SectionLock lock(*this);
    const std::size_t start = out.size();
    if (const IdBlockCache::Block* hit = caches_.outgoing.lookup(node.id)) {
        // readEdge touches the edge cache only, so the block stays put.
        const IdBlockCache::Block ids = *hit;
        out.resize(start + ids.count);
        for (std::uint32_t i = 0; i < ids.count; ++i) readEdge(ids.block[i], out[start + i]);
        return static_cast<std::uint32_t>(out.size());
    }
    const std::uint32_t size = MapGraphSection::outgoingEdges(node, out);
    Scratch scratch(*this);
    std::vector<std::uint32_t>& ids = scratch.ids();
    ids.clear();
    for (std::size_t i = start; i < out.size(); ++i) ids.push_back(out[i].edgeId);
    caches_.outgoing.insert(node.id, ids.data(), static_cast<std::uint32_t>(ids.size()));
    return size;
}

void CachedGraphSection::visitOutgoingEdges(const NodeRecord& node, EdgeVisitor& visitor,
                                            EdgeRecord& buffer) {
    SectionLock lock(*this);
    Scratch scratch(*this);
    std::vector<std::uint32_t>& ids = scratch.ids();
    if (const IdBlockCache::Block* hit = caches_.outgoing.lookup(node.id)) {
        // A copy: the visitor may read other nodes' edges and push this
        // entry out of the cache.
        ids.assign(hit->block, hit->block + hit->count);
        visitor.count(static_cast<std::uint32_t>(ids.size()));
        for (const std::uint32_t id : ids) visitor.visit(readEdgeVirtual(id, buffer, nullptr));
        return;
    }
    std::vector<EdgeRecord>& edges = scratch.edges();
    edges.clear();
    MapGraphSection::outgoingEdges(node, edges);
    visitor.count(static_cast<std::uint32_t>(edges.size()));
    ids.clear();
    for (const EdgeRecord& edge : edges) {
        visitor.visit(edge);
        ids.push_back(edge.edgeId);
    }
    caches_.outgoing.insert(node.id, ids.data(), static_cast<std::uint32_t>(ids.size()));
}

std::uint32_t CachedGraphSection::readEdgeRange(std::uint32_t first, std::uint32_t end,
                                                std::vector<EdgeSummary>& out) {
    SectionLock lock(*this);
    // The older layout takes its summaries from the edge index, which may
    // differ from the record of a composite edge.
    if (data().header().version < 27 || end <= first || end > data().header().edgeCount)
        return MapGraphSection::readEdgeRange(first, end, out);
    const std::uint32_t mode = isRawMode() ? 1u : 0u;
    EdgeRecord decoded;
    for (std::uint32_t id = first; id < end; ++id) {
        if (caches_.decoded.edge(id, decoded)) {
            out.push_back(EdgeSummary{decoded.accessMask, decoded.classWords});
            continue;
        }
        const EdgeRecord* hit = caches_.edges.find(id * 2 + mode);
        if (!hit) hit = caches_.edges.find(id * 2 + (mode ^ 1u));
        if (!hit) {
            // A search reads the edges whose summaries it keeps right after
            // this: the record decoded for the summary is kept for it, as
            // readEdge would keep it.  A fresh record each time, as a
            // composite edge leaves its access mask alone.
            EdgeRecord record;
            MapGraphSection::readEdge(id, record, nullptr);
            if (!keepDecoded(id, record)) caches_.edges.insert(id * 2 + mode, record);
            out.push_back(EdgeSummary{record.accessMask, record.classWords});
            continue;
        }
        out.push_back(EdgeSummary{hit->accessMask, hit->classWords});
    }
    return static_cast<std::uint32_t>(out.size());
}

std::uint32_t CachedGraphSection::edgePolyline(const EdgeRecord& edge, std::vector<os::Point>& out) {
    if (edge.isOlderComposite()) return MapGraphSection::edgePolyline(edge, out);
    SectionLock lock(*this);
    if (const PointBlockCache::Block* hit = caches_.polylines.lookup(edge.edgeId)) {
        out.assign(hit->block, hit->block + hit->count);
        return hit->count;
    }
    if (const Point3BlockCache::Block* hit = caches_.polylines3D.lookup(edge.edgeId)) {
        out.resize(hit->count);
        for (std::uint32_t i = 0; i < hit->count; ++i) out[i] = hit->block[i].xy();
        return hit->count;
    }
    const std::uint32_t count = MapGraphSection::edgePolyline(edge, out);
    caches_.polylines.insert(edge.edgeId, out.data(), static_cast<std::uint32_t>(out.size()));
    return count;
}

std::uint32_t CachedGraphSection::edgePolyline3D(const EdgeRecord& edge, std::vector<os::Point3>& out) {
    if (edge.isOlderComposite()) return MapGraphSection::edgePolyline3D(edge, out);
    SectionLock lock(*this);
    if (const Point3BlockCache::Block* hit = caches_.polylines3D.lookup(edge.edgeId)) {
        out.assign(hit->block, hit->block + hit->count);
        return hit->count;
    }
    std::uint32_t count = 0;
    if (const PointBlockCache::Block* hit = caches_.polylines.lookup(edge.edgeId)) {
        // Node reads leave the polyline cache alone.
        const PointBlockCache::Block points = *hit;
        liftPolyline(edge, points.block, points.count, out);
        count = points.count;
        caches_.polylines.remove(edge.edgeId);
    } else {
        count = MapGraphSection::edgePolyline3D(edge, out);
    }
    caches_.polylines3D.insert(edge.edgeId, out.data(), static_cast<std::uint32_t>(out.size()));
    return count;
}

void CachedGraphSection::liftPolyline(const EdgeRecord& edge, const os::Point* points, std::uint32_t count,
                                      std::vector<os::Point3>& out) {
    out.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) out[i] = os::Point3{points[i].x, points[i].y, 0};
    spreadHeights(edge, out);
}

std::uint32_t CachedGraphSection::turnCosts(std::uint32_t turnTableKey, std::uint32_t n, bool byRow,
                                            std::vector<os::Point3>& out) {
    if (n == 0) return 0;
    if (turnTableKey >= kTurnKeyLimit || n >= kTurnLineLimit)
        return MapGraphSection::turnCosts(turnTableKey, n, byRow, out);
    SectionLock lock(*this);
    const std::uint32_t key = turnTableKey * 512 + n * 2 + (byRow ? 1u : 0u);
    if (const Point3BlockCache::Block* hit = caches_.turnCosts.lookup(key)) {
        out.assign(hit->block, hit->block + hit->count);
        return hit->count;
    }
    const std::uint32_t count = MapGraphSection::turnCosts(turnTableKey, n, byRow, out);
    caches_.turnCosts.insert(key, out.data(), static_cast<std::uint32_t>(out.size()));
    return count;
}

std::uint32_t CachedGraphSection::linkedEdges(std::uint32_t directedEdge, std::vector<std::uint32_t>& out) {
    SectionLock lock(*this);
    if (const IdBlockCache::Block* hit = caches_.links.lookup(directedEdge)) {
        out.insert(out.end(), hit->block, hit->block + hit->count);
        return hit->count;
    }
    const std::size_t before = out.size();
    const std::uint32_t appended = MapGraphSection::linkedEdges(directedEdge, out);
    caches_.links.insert(directedEdge, out.data() + before, static_cast<std::uint32_t>(out.size() - before));
    return appended;
}

void CachedGraphSection::flush(bool all) {
    SectionLock lock(*this);
    if (all) {
        caches_.edges.clear();
        caches_.decoded.releaseEdges();
        caches_.outgoing.freeEntries();
        caches_.turnCosts.freeEntries();
        return;
    }
    Scratch scratch(*this);
    std::vector<std::uint32_t>& keys = scratch.ids();
    keys.clear();
    caches_.edges.forEach([&keys](const std::uint32_t&, const EdgeRecord& edge) {
        if (edge.isNewerComposite()) keys.push_back(edge.edgeId * 2);
    });
    for (const std::uint32_t key : keys) caches_.edges.remove(key);
}

}  // namespace map
