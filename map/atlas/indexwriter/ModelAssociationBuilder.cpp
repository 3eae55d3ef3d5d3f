/*
 * Gathers 3D models from model maps and pairs them with buildings of other maps by comparing
 * outlines. The calls build on each other through records_: addModelMap adds one record per model
 * map, resolve needs all of them to decide which are redundant and then creates the blocks,
 * scanMap files buildings into the blocks of the records that remain, and write passes the result
 * to ModelsIndexWriter. A model's done flag lasts from one scanMap call to the next, so the first
 * scanned map with a matching building supplies that model's buildings.
 */
#include "map/atlas/indexwriter/ModelAssociationBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "base/geometry/PolygonGeometry.h"
#include "base/system/Geo.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/MapTypes.h"
#include "map/formats/ModelMap.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

namespace {

// The object information the outline comes with: the points and the
// object's place.
constexpr std::uint32_t kOutlineFlags = 4608;
// Every part of a map: its names and its objects.
constexpr std::uint32_t kAllParts = 0x1C;
// The most points of an outline taken for the test.
constexpr std::uint32_t kMaxOutline = 4096;
// Map units by which a point may miss an edge and still lie on it: the
// grid the maps' points snap to.
constexpr std::int64_t kOnEdge = 1 << 8;

// Finds the nearest point of the segment by projecting p on it, with t held between 0 and 1 so
// that points beyond an end are measured to that end. A segment of length zero uses t = 0 and so
// measures to a. For the edge (0,0) to (1000,0) and p (500,-100), t is 0.5 and the distance 100,
// within the 256 allowed. Squares are compared, which saves the root, and doubles keep the
// differences from overflowing.
bool nearSegment(const os::Point& a, const os::Point& b, const os::Point& p) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 == 0 ? 0 : ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / length2;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey <= double(kOnEdge) * double(kOnEdge);
}

}  // namespace

bool ModelAssociationBuilder::meetsFootprint(const std::vector<os::Point>& points,
                                             const std::vector<ModelFootprint>& parts) {
    for (const ModelFootprint& part : parts) {
        const std::vector<os::Point>& ring = part.points;
        if (ring.empty()) continue;
        for (const os::Point& p : points) {
            // The remainder joins the last point back to the first, so the ring need not repeat
            // its starting point. Edges are tried before the interior because a point slightly
            // outside still counts when it is near enough to an edge.
            for (std::size_t i = 0; i < ring.size(); ++i)
                if (nearSegment(ring[i], ring[(i + 1) % ring.size()], p)) return true;
            if (os::geom::pointInPolygon(ring.data(), static_cast<std::uint32_t>(ring.size()), p))
                return true;
        }
    }
    // front() below needs at least one part; without parts nothing can be met.
    if (parts.empty()) return false;
    const std::vector<os::Point>& first = parts.front().points;
    for (const os::Point& p : points)
        if (os::geom::pointInPolygon(first.data(), static_cast<std::uint32_t>(first.size()), p)) return true;
    return false;
}

// The keys combine the model ids with the ids of their level entries, and the set sorts them and
// drops repeats: models 1 (levels 1 and 7) and 2 give 1, 2, 7. The record's bounds cover all its
// models, so scanMap can pass over the whole record with one test.
void ModelAssociationBuilder::addModelMap(std::uint16_t mapNumber, Map& map) {
    ModelRecordList list;
    map.getModelRecords(list, 0);
    Record record;
    record.objects.map = mapNumber;
    std::set<std::uint32_t> keys;
    for (ModelRecord& r : list.records) {
        record.bounds.unionWith(r.bounds);
        keys.insert(static_cast<std::uint32_t>(r.modelId));
        for (const ModelLevelEntry& level : r.levels)
            for (std::int32_t id : level.ids) keys.insert(static_cast<std::uint32_t>(id));
        // Moved last, since the bounds, id and levels of r are read above.
        record.models.push_back({std::move(r), false});
    }
    record.objects.modelKeys.assign(keys.begin(), keys.end());
    records_.push_back(std::move(record));
}

// Records are judged in the order they were added, and one left out no longer counts as a holder
// for those after it. With maps holding {1,2}, {2} and {2,3}, only the second goes, because models
// 1 and 3 have no other holder. Of two maps with equal models the first is left out and the second
// stays, so no model is lost.
void ModelAssociationBuilder::resolve() {
    // Which records link each model key.
    std::map<std::uint32_t, std::vector<std::size_t>> links;
    for (std::size_t r = 0; r < records_.size(); ++r)
        for (const Model& m : records_[r].models)
            links[static_cast<std::uint32_t>(m.record.modelId)].push_back(r);
    for (std::size_t r = 0; r < records_.size(); ++r) {
        Record& record = records_[r];
        // Without this a record with no models would be left out, since elsewhere starts as true.
        if (record.models.empty()) continue;
        bool elsewhere = true;
        for (const Model& m : record.models) {
            bool other = false;
            // The record itself is among the links of its own models, hence the test against r.
            for (std::size_t o : links[static_cast<std::uint32_t>(m.record.modelId)])
                other = other || (o != r && !records_[o].objects.skipped);
            elsewhere = elsewhere && other;
        }
        if (elsewhere) {
            record.objects.skipped = true;
            ++skipped_;
        }
    }
    // Runs after all decisions are made. Each key of a kept record gets its block even if no
    // building is ever found for it, while records left out have none.
    for (Record& record : records_)
        if (!record.objects.skipped)
            for (std::uint32_t key : record.objects.modelKeys) blockOf(record, key);
}

// The reference points into a vector that grows here, so it holds only until the next call that
// adds a block to the same record. New blocks go to the end, which keeps the sorted key order that
// resolve sets up.
ModelBlock& ModelAssociationBuilder::blockOf(Record& record, std::uint32_t key) {
    std::vector<ModelBlock>& blocks = record.objects.blocks;
    const auto found =
        std::find_if(blocks.begin(), blocks.end(), [&](const ModelBlock& b) { return b.modelKey == key; });
    if (found != blocks.end()) return *found;
    blocks.push_back(ModelBlock{key, {}});
    return blocks.back();
}

// Has to run after resolve, which marks the records to pass over. The bounds tests go from record
// to model before the map is opened, so a map that touches no open model costs no file access.
void ModelAssociationBuilder::scanMap(const MapFileLocation& location, const os::Rect& bounds,
                                      std::uint16_t mapNumber) {
    std::unique_ptr<Map> opened;
    bool tried = false;
    ObjectTypeSet buildings;
    for (std::uint16_t code : kBuildingTypes) buildings.add(2, code, 0);
    // One buffer serves all the objects of this call; the points of each are copied out of it
    // before the test.
    std::vector<os::Point> outline(kMaxOutline);
    for (Record& record : records_) {
        if (record.objects.skipped || !record.bounds.overlaps(bounds)) continue;
        for (Model& model : record.models) {
            const ModelRecord& m = model.record;
            if (model.done || !m.bounds.overlaps(bounds)) continue;
            // Set before the attempt, so the map is opened at most once per call; if that yields
            // no map, the scan ends.
            if (!tried) {
                tried = true;
                MapFileLocation where = location;
                opened.reset(Map::open(where, kAllParts, Map::kNoLanguage, nullptr));
            }
            if (!opened) return;
            // The sum is made in 64 bits because two large 32-bit coordinates would overflow; the
            // mean fits again.
            const os::Point middle{static_cast<std::int32_t>((std::int64_t{m.bounds.x0} + m.bounds.x1) / 2),
                                   static_cast<std::int32_t>((std::int64_t{m.bounds.y0} + m.bounds.y1) / 2)};
            // The distance from the middle to a corner, rounded up so that the circle does not
            // stop short of the model's box. A box shrunk to a point gives 0, which the search
            // call raises to 1.
            const auto radius = static_cast<std::int32_t>(
                std::ceil(os::geo::distancePrecise(middle, os::Point{m.bounds.x0, m.bounds.y0})));
            for (const ModelLevelEntry& level : m.levels) {
                const NearLevels levels{level.first, level.second, 0};
                std::unique_ptr<MapObjectList> near(
                    opened->findObjectsNear(levels, middle.x, middle.y, std::max(radius, 1), &buildings));
                if (!near) continue;
                for (std::uint32_t i = 0; i < near->count(); ++i) {
                    ObjectInfo item;
                    if (!near->get(i, item, kOutlineFlags)) continue;
                    const std::uint32_t n = near->readPoints(item, outline.data(), kMaxOutline);
                    std::vector<os::Point> points(outline.begin(), outline.begin() + n);
                    // An object without outline points is tested by its first point alone.
                    if (points.empty()) points.push_back(item.read.firstPoint);
                    if (!meetsFootprint(points, m.footprints)) continue;
                    os::Rect box;
                    for (const os::Point& p : points) box.extendByPoint(p);
                    // Takes effect from the next scanned map on. The loops here do not look at it
                    // again, so further buildings of this map and the remaining level entries are
                    // still collected.
                    model.done = true;
                    // Files the building under id, then map, then kind, creating each step that is
                    // not there yet. The ids were among the record's keys, so after resolve their
                    // blocks already exist.
                    for (std::int32_t id : level.ids) {
                        ModelBlock& block = blockOf(record, static_cast<std::uint32_t>(id));
                        auto inMap =
                            std::find_if(block.maps.begin(), block.maps.end(),
                                         [&](const ModelMapRecord& r) { return r.map == mapNumber; });
                        if (inMap == block.maps.end()) {
                            block.maps.push_back(ModelMapRecord{mapNumber, {}});
                            // Adding may move the vector's storage and end the old iterator, so it
                            // is taken anew from the end; the same holds for keyed below.
                            inMap = block.maps.end() - 1;
                        }
                        const auto key = static_cast<std::uint8_t>(item.kind);
                        auto keyed = std::find_if(inMap->keys.begin(), inMap->keys.end(),
                                                  [&](const ModelKeyRecord& k) { return k.key == key; });
                        if (keyed == inMap->keys.end()) {
                            inMap->keys.push_back(ModelKeyRecord{key, {}});
                            keyed = inMap->keys.end() - 1;
                        }
                        keyed->items.push_back(ModelItem{static_cast<std::uint32_t>(item.objectRef[2]), box});
                    }
                }
            }
        }
    }
}

// Includes the records left out, with their skipped flag set, so the result has one element per
// added model map in the order of adding.
std::vector<ModelMapObjects> ModelAssociationBuilder::records() const {
    std::vector<ModelMapObjects> out;
    for (const Record& r : records_) out.push_back(r.objects);
    return out;
}

// The writer gets a local copy, so whatever it changes there does not reach the builder's own
// records.
std::uint32_t ModelAssociationBuilder::write(os::OutputStream& stream) {
    std::vector<ModelMapObjects> out = records();
    return ModelsIndexWriter::write(stream, out);
}

}  // namespace map
