#include "render/context/RoadNodes.h"

#include "base/system/IntMath.h"

namespace render {

bool directionsContinue(const os::Point& u, const os::Point& w) {
    // 128 bits: coordinates far apart give products past 2^63.
    const __int128 dot = static_cast<__int128>(u.x) * w.x + static_cast<__int128>(u.y) * w.y;
    if (dot <= 0) return false;
    const std::uint32_t lu = os::hypot(u.x, u.y);
    const std::uint32_t lw = os::hypot(w.x, w.y);
    if (lu == 0 || lw == 0) return false;
    return 10 * dot > 7 * static_cast<__int128>(lu) * lw;
}

EndPointGroups::EndPointGroups() {
    for (std::int32_t i = 0; i < kBuckets; ++i) heads_[i] = tails_[i] = -1;
}

std::int32_t EndPointGroups::findOrAdd(const os::Point& p) {
    std::int32_t bucket = p.x % kBuckets;
    if (bucket < 0) bucket += kBuckets;
    for (std::int32_t g = heads_[bucket]; g >= 0; g = groups_[static_cast<std::uint32_t>(g)].next) {
        const os::Point& q = groups_[static_cast<std::uint32_t>(g)].point;
        if (q.x == p.x && q.y == p.y) return g;
    }
    if (heads_[bucket] < 0 && !usedBuckets_.pushBack(bucket)) return -1;
    Group group;
    group.point = p;
    if (!groups_.pushBack(group)) {
        if (heads_[bucket] < 0) usedBuckets_.resize(usedBuckets_.size() - 1);
        return -1;
    }
    const std::int32_t index = static_cast<std::int32_t>(groups_.size() - 1);
    if (heads_[bucket] < 0)
        heads_[bucket] = index;
    else
        groups_[static_cast<std::uint32_t>(tails_[bucket])].next = index;
    tails_[bucket] = index;
    return index;
}

bool EndPointGroups::addRef(std::int32_t group, const PolylineHandle& ref) {
    RefNode node;
    node.ref = ref;
    if (!refs_.pushBack(node)) return false;
    const std::int32_t index = static_cast<std::int32_t>(refs_.size() - 1);
    Group& g = groups_[static_cast<std::uint32_t>(group)];
    if (g.firstRef < 0)
        g.firstRef = index;
    else
        refs_[static_cast<std::uint32_t>(g.lastRef)].next = index;
    g.lastRef = index;
    ++g.count;
    return true;
}

void EndPointGroups::clear() {
    for (const std::int32_t bucket : usedBuckets_) heads_[bucket] = tails_[bucket] = -1;
    usedBuckets_.resize(0);
    groups_.resize(0);
    refs_.resize(0);
}

std::uint32_t PointHashMap::bucketOf(const os::Point& p) const {
    const std::uint32_t h =
        static_cast<std::uint32_t>(p.x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(p.y) * 0x85EBCA77u;
    return (h ^ (h >> 15)) & (buckets_.size() - 1);
}

bool PointHashMap::grow() {
    const std::uint32_t count = buckets_.size() == 0 ? 256 : buckets_.size() * 2;
    if (!buckets_.resize(count)) return false;
    for (std::int32_t& head : buckets_) head = -1;
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        const std::uint32_t b = bucketOf(nodes_[i].point);
        nodes_[i].next = buckets_[b];
        buckets_[b] = static_cast<std::int32_t>(i);
    }
    return true;
}

bool PointHashMap::insert(const os::Point& p, std::int32_t value) {
    if (nodes_.size() >= buckets_.size() && !grow()) return false;
    const std::uint32_t b = bucketOf(p);
    for (std::int32_t n = buckets_[b]; n >= 0; n = nodes_[static_cast<std::uint32_t>(n)].next) {
        Node& node = nodes_[static_cast<std::uint32_t>(n)];
        if (node.point.x == p.x && node.point.y == p.y) {
            node.value = value;
            return true;
        }
    }
    Node node;
    node.point = p;
    node.value = value;
    node.next = buckets_[b];
    if (!nodes_.pushBack(node)) return false;
    buckets_[b] = static_cast<std::int32_t>(nodes_.size() - 1);
    return true;
}

std::int32_t PointHashMap::find(const os::Point& p) const {
    if (buckets_.size() == 0) return -1;
    for (std::int32_t n = buckets_[bucketOf(p)]; n >= 0; n = nodes_[static_cast<std::uint32_t>(n)].next) {
        const Node& node = nodes_[static_cast<std::uint32_t>(n)];
        if (node.point.x == p.x && node.point.y == p.y) return node.value;
    }
    return -1;
}

void PointHashMap::clear() {
    for (std::int32_t& head : buckets_) head = -1;
    nodes_.resize(0);
}

}  // namespace render
