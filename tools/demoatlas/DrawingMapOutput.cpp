#include "tools/demoatlas/DrawingMapOutput.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <stdexcept>

#include "mapwriter/BitSink.h"
#include "mapwriter/GroupSectionWriter.h"
#include "mapwriter/LeafRecordWriter.h"
#include "mapwriter/ModelMapWriter.h"
#include "mapwriter/StringSectionWriter.h"
#include "mapwriter/TinsWriter.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DrawnTypes.h"

namespace map::demo {

namespace w = map::writer;

namespace {

constexpr std::uint8_t kAreaLeaf = 164;
constexpr std::uint8_t kPointLeaf = 161;
constexpr std::uint8_t kLineLeaf = 162;
// Children of one node, points of one point group and objects of one cell.
constexpr std::size_t kNodeChildren = 33;
constexpr std::size_t kGroupPoints = 32;
constexpr std::size_t kCellObjects = 32;
// The detail bytes of the levels: a level is drawn for view zooms up to its
// byte and above the next level's; the last one only at its own.  The near
// level has no roads: the atlas draws the routing map's as a detail map, and
// only at zooms of 25 and finer (view levels 0 to 4), so the town level with
// its roads starts at zoom 24 (view level 5).  Zoom 20 is view level 11,
// zoom 11 the coarsest the views have.
constexpr std::int32_t kLevels = 4;
constexpr std::uint8_t kDetail[kLevels] = {31, 24, 20, 11};
// The model map stands its blocks up wherever the view may tilt (up to
// view level 9, zoom 21): its near level over the drawing map's, its town
// level down to zoom 21 and no further.
constexpr std::int32_t kModelLevels = 2;
constexpr std::uint8_t kModelDetail[kModelLevels] = {31, 21};
// Half the width of a bridge's parapet and how far it stands out from the
// road's middle, in metres: wider than a step of the model's grid (about
// 2.4 m at 24 coordinate bits), which would fold a thinner wall flat.
constexpr double kParapetHalfWidth = 1.5;
constexpr double kParapetOffset = 6.5;
// Each level's grid is this many bits coarser than the model's.
constexpr std::uint32_t kCoarser[kLevels] = {0, 0, 2, 4};
// The data's own stamp range, apart from the classic and routing maps'.
constexpr std::uint32_t kStampBase = 0x3D5A0000u;
constexpr std::uint32_t kModelStampBase = 0x3D5B0000u;

using Ring = std::vector<Node>;

std::int64_t cross(const Node& a, const Node& b, const Node& c) {
    return (std::int64_t{b.x} - a.x) * (std::int64_t{c.y} - a.y) -
           (std::int64_t{b.y} - a.y) * (std::int64_t{c.x} - a.x);
}

// Triangles of a counter-clockwise simple ring by cutting ears; empty when
// the ring has none to cut (degenerate after snapping to a coarse grid).
std::vector<std::uint16_t> triangulate(const Ring& ring) {
    std::vector<std::uint16_t> out;
    std::vector<std::uint16_t> left;
    for (std::size_t i = 0; i < ring.size(); ++i) left.push_back(static_cast<std::uint16_t>(i));
    while (left.size() > 3) {
        bool cut = false;
        for (std::size_t i = 0; i < left.size() && !cut; ++i) {
            const std::uint16_t a = left[(i + left.size() - 1) % left.size()], b = left[i],
                                c = left[(i + 1) % left.size()];
            if (cross(ring[a], ring[b], ring[c]) <= 0) continue;
            bool inside = false;
            for (std::uint16_t p : left) {
                if (p == a || p == b || p == c) continue;
                if (cross(ring[a], ring[b], ring[p]) >= 0 && cross(ring[b], ring[c], ring[p]) >= 0 &&
                    cross(ring[c], ring[a], ring[p]) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.insert(out.end(), {a, b, c});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        if (!cut) return {};
    }
    if (cross(ring[left[0]], ring[left[1]], ring[left[2]]) <= 0) return {};
    out.insert(out.end(), left.begin(), left.end());
    return out;
}

std::int32_t snap(std::int32_t v, std::uint32_t shift) {
    const std::int64_t unit = std::int64_t{1} << shift;
    const std::int64_t floor = (std::int64_t{v} >> shift) << shift;
    return static_cast<std::int32_t>(std::int64_t{v} - floor >= unit / 2 ? floor + unit : floor);
}

// The points on the level's grid, repeats dropped (a ring's closing repeat
// too).
std::vector<Node> onGrid(const std::vector<Node>& points, std::uint32_t shift, bool ring) {
    std::vector<Node> out;
    for (const Node& p : points) {
        const Node q{snap(p.x, shift), snap(p.y, shift)};
        if (out.empty() || out.back().x != q.x || out.back().y != q.y) out.push_back(q);
    }
    while (ring && out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y)
        out.pop_back();
    return out;
}

std::vector<Node> nodesOf(const Model& model, const std::vector<std::uint32_t>& ids) {
    std::vector<Node> out;
    for (std::uint32_t id : ids) out.push_back(model.nodes.at(id));
    return out;
}

// A building's height in whole steps, at least one.
std::uint8_t heightSteps(const Building& b) {
    const float steps = std::round(b.heightMetres / kMetresPerHeightStep);
    return static_cast<std::uint8_t>(std::clamp(steps, 1.0f, 255.0f));
}

// A lake whose outline has an even number of points, at least six, and
// turns left at every point: the near level holds it as a coarse ring of
// every second point with each edge refined by the point between.
bool refinedLake(const Model& model, const Area& a) {
    if (a.kind != Area::Kind::Water || a.outline.size() < 6 || a.outline.size() % 2) return false;
    const std::vector<Node> ring = nodesOf(model, a.outline);
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (cross(ring[i], ring[(i + 1) % ring.size()], ring[(i + 2) % ring.size()]) <= 0) return false;
    return true;
}

// What one leaf holds, before it is coded.
struct Leaf {
    DrawnObject object;
    std::vector<std::uint16_t> triangles;
    std::vector<DrawnObject> points;  // a point group's
    bool oneWay = false;
    Node centre;
};

// What a file holds: the town's drawing, or its blocks and bridges as the
// models of a model map.
enum class Content { Drawing, Models };

class Writer {
public:
    Writer(const Model& model, std::uint32_t town, Content content)
        : model_(model), town_(town), content_(content) {
        levels_ = content == Content::Models ? kModelLevels : kLevels;
        if (town >= model.towns.size()) throw std::invalid_argument("no such town in the model");
        if (model.coordinateBits < 12 || model.coordinateBits > 27)
            throw std::invalid_argument("coordinate bits the drawing map cannot hold");
        shift_ = 31u - model.coordinateBits;
        const Town& t = model.towns[town];
        // The origin of every leaf: the data's lower corner, on the far
        // level's grid.
        const std::uint32_t coarsest = shift_ + kCoarser[kLevels - 1];
        const std::int64_t margin = std::int64_t{1} << (coarsest + 1);
        origin_ = {static_cast<std::int32_t>(((t.min.x - margin) >> coarsest) << coarsest),
                   static_cast<std::int32_t>(((t.min.y - margin) >> coarsest) << coarsest)};
        top_ = {static_cast<std::int32_t>(t.max.x + margin), static_cast<std::int32_t>(t.max.y + margin)};
    }

    DrawingMap write() {
        for (std::int32_t level = 0; level < levels_; ++level)
            content_ == Content::Models ? collectModels(level) : collect(level);
        collectGroups();
        return encode();
    }

private:
    std::uint32_t shiftOf(std::int32_t level) const { return shift_ + kCoarser[level]; }

    // The German name, or the English one where there is none; the English
    // form goes into the map's English texts.  One text has one English form:
    // the first thing named so decides, as in the classic map.
    std::u16string nameOf(const Names& names) {
        const std::u16string main = names.de.empty() ? names.en : names.de;
        if (!names.en.empty() && names.en != main) english_.emplace(main, names.en);
        return main;
    }
    std::u16string roadNameOf(const Road& road) {
        const std::u16string main = drawnRoadName(road);
        if (!road.name.en.empty() && road.name.en != main) english_.emplace(main, road.name.en);
        return main;
    }

    void addArea(std::int32_t level, std::uint16_t type, const std::vector<Node>& ring, std::uint8_t height,
                 const std::u16string& name) {
        Leaf leaf;
        leaf.object = {static_cast<std::uint8_t>(level + 1), kAreaLeaf, type, height,
                       onGrid(ring, shiftOf(level), true),   name};
        if (leaf.object.points.size() < 3) return;
        // Imported rings may run either way; the map's run counter-clockwise.
        std::int64_t turn = 0;
        const std::vector<Node>& p = leaf.object.points;
        for (std::size_t i = 0; i < p.size(); ++i) turn += cross({0, 0}, p[i], p[(i + 1) % p.size()]);
        if (turn < 0) std::reverse(leaf.object.points.begin(), leaf.object.points.end());
        // A ring that crosses itself, or that a coarse grid folds, has no
        // ears to cut: it is left out of the level.
        leaf.triangles = triangulate(leaf.object.points);
        if (leaf.triangles.empty()) return;
        place(level, std::move(leaf));
    }

    void addLine(std::int32_t level, std::uint16_t type, const std::vector<Node>& points, bool oneWay,
                 const std::u16string& name) {
        Leaf leaf;
        leaf.object = {static_cast<std::uint8_t>(level + 1),  kLineLeaf, type, 0,
                       onGrid(points, shiftOf(level), false), name};
        leaf.oneWay = oneWay;
        if (leaf.object.points.size() < 2) return;
        place(level, std::move(leaf));
    }

    void place(std::int32_t level, Leaf leaf) {
        std::int64_t x = 0, y = 0;
        for (const Node& p : leaf.object.points) {
            x += p.x;
            y += p.y;
        }
        const auto n = static_cast<std::int64_t>(leaf.object.points.size());
        leaf.centre = {static_cast<std::int32_t>(x / n), static_cast<std::int32_t>(y / n)};
        leaves_[level].push_back(std::move(leaf));
    }

    void collect(std::int32_t level) {
        const Town& town = model_.towns[town_];
        const bool far = level == kLevels - 1;
        // The land under the town, named as the town.
        addArea(level, kLandAreaType,
                {town.min, {town.max.x, town.min.y}, town.max, {town.min.x, town.max.y}}, 0,
                nameOf(town.name));
        // The near level's group sections hold its buildings and refined
        // lakes: a leaf there would draw them a second time.
        for (const Area& a : model_.areas) {
            if (a.town != town_ || (far && a.kind != Area::Kind::Water) ||
                (level == 0 && refinedLake(model_, a)))
                continue;
            addArea(level, areaType(a.kind), nodesOf(model_, a.outline), 0, nameOf(a.name));
        }
        if (level == 1)
            for (const Building& b : model_.buildings)
                if (b.town == town_)
                    addArea(level, kBuildingAreaType, nodesOf(model_, b.outline), heightSteps(b), u"");
        if (!far)
            for (const Waterway& river : model_.waterways)
                if (river.town == town_)
                    addLine(level, kRiverLineType, nodesOf(model_, river.nodes), false, nameOf(river.name));
        if (level > 0)
            for (const Road& r : model_.roads) {
                if (r.town != town_ || r.kind == RoadKind::Footway) continue;
                const bool main = r.kind == RoadKind::Motorway || r.kind == RoadKind::MotorwayLink ||
                                  r.kind == RoadKind::Primary;
                const bool minor = r.kind == RoadKind::Residential || r.kind == RoadKind::Service;
                if ((far && !main) || (level == 2 && minor)) continue;
                addLine(level, roadLineType(r.kind), nodesOf(model_, r.nodes), r.oneWay, roadNameOf(r));
            }
        // The points of interest keep their names wherever the streets do.
        if (level < 2) addPoints(level);
    }

    // The model map's levels: the buildings with their heights and a parapet
    // on either side of every bridge, one height step tall, all as leaves:
    // the point buffer that group sections are read into is given up by
    // data with model records.
    void collectModels(std::int32_t level) {
        for (const Building& b : model_.buildings)
            if (b.town == town_)
                addArea(level, kBuildingAreaType, nodesOf(model_, b.outline), heightSteps(b), u"");
        for (const std::vector<Node>& parapet : parapets())
            addArea(level, kBuildingAreaType, parapet, 1, u"");
    }

    // A parapet of every segment of the town's bridges: a thin rectangle
    // beside the road on each side.
    std::vector<std::vector<Node>> parapets() const {
        std::vector<std::vector<Node>> out;
        const double unitsPerMetre = (std::int64_t{1} << 31) / 40075016.7;
        for (const Road& r : model_.roads) {
            if (r.town != town_ || !r.bridge) continue;
            for (std::size_t i = 0; i + 1 < r.nodes.size(); ++i) {
                const Node& a = model_.nodes.at(r.nodes[i]);
                const Node& b = model_.nodes.at(r.nodes[i + 1]);
                const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
                const double length = std::hypot(dx, dy);
                if (length == 0) continue;
                // The unit normal, to the left of the road.
                const double nx = -dy / length, ny = dx / length;
                for (const double side : {-1.0, 1.0}) {
                    const double near = (side * kParapetOffset - kParapetHalfWidth) * unitsPerMetre;
                    const double far = (side * kParapetOffset + kParapetHalfWidth) * unitsPerMetre;
                    const auto at = [&](const Node& p, double off) {
                        return Node{static_cast<std::int32_t>(std::lround(p.x + nx * off)),
                                    static_cast<std::int32_t>(std::lround(p.y + ny * off))};
                    };
                    out.push_back({at(a, near), at(b, near), at(b, far), at(a, far)});
                }
            }
        }
        return out;
    }

    // The model records: every building of the town a model of its own, its
    // footprint its outline.
    std::vector<w::TinsModelContent> modelRecords() const {
        std::vector<w::TinsModelContent> out;
        for (std::size_t i = 0; i < model_.buildings.size(); ++i) {
            const Building& b = model_.buildings[i];
            if (b.town != town_) continue;
            w::TinsModelContent m;
            // The model's id is the building's number in the model: the
            // atlas leaves out a model map whose ids another one holds.  No
            // level entry: the drawing map's buildings, which the atlas
            // would look for on an entry's levels, are drawn only in the
            // flat view, where no model stands in for them.
            m.id = static_cast<std::int32_t>(i + 1);
            std::vector<std::array<std::int32_t, 2>> footprint;
            for (std::uint32_t n : b.outline) {
                const Node& p = model_.nodes.at(n);
                footprint.push_back({p.x >> shift_, p.y >> shift_});
            }
            m.footprints.push_back(std::move(footprint));
            out.push_back(std::move(m));
        }
        return out;
    }

    // Points of interest, in groups of up to 32 from west to east.
    void addPoints(std::int32_t level) {
        std::vector<DrawnObject> points;
        for (const Poi& poi : model_.pois) {
            if (poi.town != town_) continue;
            const Node at = model_.nodes.at(poi.node);
            points.push_back({static_cast<std::uint8_t>(level + 1), kPointLeaf,
                              poiCategoryType(poi.category).typeCode, 0, onGrid({at}, shiftOf(level), false),
                              nameOf(poi.name)});
        }
        std::stable_sort(points.begin(), points.end(), [](const DrawnObject& a, const DrawnObject& b) {
            return a.points[0].x < b.points[0].x;
        });
        for (std::size_t first = 0; first < points.size(); first += kGroupPoints) {
            Leaf leaf;
            leaf.object.level = static_cast<std::uint8_t>(level + 1);
            leaf.object.leafKind = kPointLeaf;
            const std::size_t end = std::min(points.size(), first + kGroupPoints);
            leaf.points.assign(points.begin() + static_cast<std::ptrdiff_t>(first),
                               points.begin() + static_cast<std::ptrdiff_t>(end));
            for (const DrawnObject& p : leaf.points) leaf.object.points.push_back(p.points[0]);
            place(level, std::move(leaf));
        }
    }

    // The near level's group sections: the buildings, then the refined
    // lakes with their names, in cells of up to 32 objects.  The roads there
    // are the routing map's to draw.
    void collectGroups() {
        const auto point = [&](std::uint32_t node) {
            const Node& n = model_.nodes.at(node);
            return w::GeometryPoint{n.x, n.y, 0};
        };
        const auto add = [&](w::GroupObject object, DrawnGroupObject drawn) {
            if (cells_.empty() || cells_.back().objects.size() == kCellObjects) cells_.emplace_back();
            cells_.back().objects.push_back(std::move(object));
            groupObjects_.push_back(std::move(drawn));
        };
        for (const Building& b : model_.buildings) {
            if (content_ == Content::Models || b.town != town_) continue;
            w::GroupObject area;
            area.type = kBuildingAreaType;
            area.height = heightSteps(b);
            w::GroupPart part;
            DrawnGroupObject drawn{kBuildingAreaType, *area.height, {}, false, u""};
            for (std::uint32_t n : b.outline) {
                part.points.push_back(point(n));
                drawn.points.push_back(model_.nodes.at(n));
            }
            area.parts.push_back(std::move(part));
            add(std::move(area), std::move(drawn));
        }
        // A lake is drawn coarse from afar, round when refinements are
        // merged.
        for (const Area& a : model_.areas) {
            if (content_ == Content::Models || a.town != town_ || !refinedLake(model_, a)) continue;
            w::GroupObject lake;
            lake.type = areaType(a.kind);
            const std::u16string name = nameOf(a.name);
            lake.name = nameId(name);
            w::GroupPart part;
            for (std::size_t i = 0; i < a.outline.size(); i += 2) part.points.push_back(point(a.outline[i]));
            // Refinements go in descending order of their edges.
            for (std::size_t e = part.points.size(); e-- > 0;) {
                w::GroupRefinement r;
                r.edge = static_cast<std::uint16_t>(e);
                r.points = {point(a.outline[2 * e + 1])};
                part.refinements.push_back(std::move(r));
            }
            lake.parts.push_back(std::move(part));
            add(std::move(lake),
                DrawnGroupObject{areaType(a.kind), 0, nodesOf(model_, a.outline), true, name});
        }
    }

    // Kind-8 nodes over the cells in order, each over as many as a node
    // holds, with the middle of their objects' first points.
    void groupNodes(std::vector<w::TinsNodeContent>& nodes, std::vector<Node>& centres) const {
        std::size_t object = 0;
        for (std::size_t first = 0; first < cells_.size(); first += kNodeChildren) {
            const std::size_t end = std::min(cells_.size(), first + kNodeChildren);
            std::vector<std::uint32_t> cells;
            std::int64_t x = 0, y = 0, n = 0;
            for (std::size_t c = first; c < end; ++c) {
                cells.push_back(static_cast<std::uint32_t>(c));
                for (std::size_t k = 0; k < cells_[c].objects.size(); ++k, ++object, ++n) {
                    x += groupObjects_[object].points[0].x;
                    y += groupObjects_[object].points[0].y;
                }
            }
            nodes.push_back(w::groupNode(cells));
            centres.push_back({static_cast<std::int32_t>(x / n), static_cast<std::int32_t>(y / n)});
        }
    }

    std::int32_t nameId(const std::u16string& name) {
        if (name.empty()) return -1;
        const auto found = names_.find(name);
        if (found != names_.end()) return found->second;
        const auto id = static_cast<std::int32_t>(texts_.size());
        texts_.push_back(name);
        names_.emplace(name, id);
        return id;
    }

    w::NameRecordContent nameRecord(const std::u16string& name, bool subEntries) {
        w::NameRecordContent record;
        const std::int32_t id = nameId(name);
        if (id >= 0) record.nameId = static_cast<std::uint32_t>(id);
        if (subEntries) record.subEntries = 0;
        return record;
    }

    std::array<std::int32_t, 3> units(const Node& from, const Node& to, std::uint32_t shift) const {
        const auto d = [shift](std::int64_t v) { return static_cast<std::int32_t>(v >> shift); };
        return {d(std::int64_t{to.x} - from.x), d(std::int64_t{to.y} - from.y), 0};
    }

    void record(w::LeafRecordWriter& out, std::int32_t level, const Leaf& leaf) {
        const std::uint32_t shift = shiftOf(level);
        const DrawnObject& o = leaf.object;
        if (o.leafKind == kAreaLeaf) {
            w::AreaRecord area;
            area.code = static_cast<std::uint16_t>(o.type);
            if (o.height != 0) area.height = o.height;
            for (const Node& p : o.points) area.vertices.push_back({p.x, p.y, 0});
            area.triangleCount = static_cast<std::uint16_t>(leaf.triangles.size() / 3);
            area.triangles = w::AreaRecord::Triangles::kFanRings;
            area.fans = {static_cast<std::uint16_t>(o.points.size())};
            area.strips = {{0, leaf.triangles}};
            area.name = nameRecord(o.name, true);
            // The label goes to the middle of the area's points.
            if (area.name.nameId)
                area.name.anchor = units(o.points[0], onGrid({leaf.centre}, shift, false)[0], shift);
            area.name.anchorFirst = false;
            out.area(area, {origin_.x, origin_.y, 0}, shift);
        } else if (o.leafKind == kLineLeaf) {
            w::PolylineRecord line;
            line.code = static_cast<std::uint16_t>(o.type);
            line.oneWay = leaf.oneWay;
            for (const Node& p : o.points) line.points.push_back({p.x, p.y});
            line.name = nameRecord(o.name, false);
            out.polyline(line, {origin_.x, origin_.y}, shift, false);
        } else {
            std::vector<w::GroupPoint> points;
            for (const DrawnObject& p : leaf.points) {
                w::GroupPoint point;
                point.code = static_cast<std::uint16_t>(p.type);
                point.point = {p.points[0].x, p.points[0].y, 0};
                point.name = nameRecord(p.name, true);
                points.push_back(std::move(point));
            }
            out.pointGroup(points, {origin_.x, origin_.y, 0}, shift, false);
        }
    }

    // Lists of leaves split in halves (by x, then y) until each fits one
    // area split of 33 leaves.
    w::TinsNodeContent split(std::vector<w::TinsNodeContent> leaves, std::vector<Node> centres, bool byX) {
        w::TinsNodeContent node;
        if (leaves.size() <= kNodeChildren) {
            node.kind = 6;
            node.children = std::move(leaves);
            return node;
        }
        std::vector<std::size_t> order(leaves.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return byX ? centres[a].x < centres[b].x : centres[a].y < centres[b].y;
        });
        node.kind = 1;
        const std::size_t half = order.size() / 2;
        for (const auto& [from, to] : {std::pair{std::size_t{0}, half}, std::pair{half, order.size()}}) {
            std::vector<w::TinsNodeContent> part;
            std::vector<Node> partCentres;
            for (std::size_t k = from; k < to; ++k) {
                part.push_back(std::move(leaves[order[k]]));
                partCentres.push_back(centres[order[k]]);
            }
            node.children.push_back(split(std::move(part), std::move(partCentres), !byX));
            node.shrinks.push_back({0, 0, 0, 0, 0, 0});
        }
        return node;
    }

    DrawingMap encode() {
        DrawingMap out;
        // The records of all levels coded with one set of coders, every level
        // getting the same set.
        const std::uint32_t textCount = [&] {
            std::map<std::u16string, int> all;
            for (const auto& level : leaves_)
                for (const Leaf& leaf : level) {
                    if (!leaf.object.name.empty()) all[leaf.object.name] = 0;
                    for (const DrawnObject& p : leaf.points)
                        if (!p.name.empty()) all[p.name] = 0;
                }
            for (const DrawnGroupObject& o : groupObjects_)
                if (!o.name.empty()) all[o.name] = 0;
            return static_cast<std::uint32_t>(std::max<std::size_t>(all.size(), 1));
        }();
        std::uint32_t width = 1;
        while ((std::uint64_t{1} << width) < textCount) ++width;
        out.nameWidth = width + 1;
        w::LeafRecordWriter records(out.nameWidth);
        std::vector<std::size_t> marks;
        for (std::int32_t level = 0; level < levels_; ++level)
            for (const Leaf& leaf : leaves_[level]) {
                marks.push_back(records.mark());
                record(records, level, leaf);
            }

        w::TinsContent content;
        content.version = 8;
        content.heights = true;
        content.box = {origin_.x, origin_.y, 0, top_.x, top_.y, 0};
        content.precision = 31;
        content.bounds = {static_cast<std::uint32_t>(origin_.x), static_cast<std::uint32_t>(origin_.y),
                          static_cast<std::uint32_t>(top_.x), static_cast<std::uint32_t>(top_.y)};
        content.pointCapacity = 4096;
        // The group sections on the near level's grid, as the walk sets it
        // from the level's shift and the data's low corner.  W is the map's
        // string reference width plus one; that width is the leaves' name
        // id width (the string section holds the names counted for it).
        w::GroupSectionFormat format;
        format.shift = static_cast<std::uint8_t>(shiftOf(0));
        format.baseX = origin_.x;
        format.baseY = origin_.y;
        format.heights = content.heights;
        format.nameWidth = static_cast<std::uint8_t>(out.nameWidth + 1);
        const w::GroupSections groups(format, cells_);

        // Leaves, group sections and the tree share every level's coders:
        // each word coded over the values of all three, the tables over the
        // leaves' and the trailers' values.  The tree's shape does not
        // depend on the leaves' bits, so it is made once without them.
        content.treeA = tree({}, nullptr);
        w::LevelValues values;
        records.collect(values);
        groups.collect(values);
        w::collectTreeValues(content, values);
        w::TinsLevelContent level = w::tinsTreeLevel(content);
        records.addCoders(level, true);
        w::addLevelCoders(level, values, true);
        // Level 0 reads the root, levels 1 to 3 what lies under each detail.
        content.levels.assign(static_cast<std::size_t>(levels_) + 1, level);
        content.levelEntries.assign(static_cast<std::size_t>(levels_), {0, 0});
        if (content_ == Content::Models) {
            content.models = modelRecords();
            content.modelPrecision = static_cast<std::uint8_t>(32 - shift_);
        }
        records.addTables(content);
        w::addSharedTables(content, values);
        content.treeA =
            tree(records.recordBytes(marks, content, w::groupCodeLevel(content.levels.size())), &out);
        out.groupObjects = groupObjects_;

        // The names: the main language German, English as a further
        // language numbered as the German texts are (as the town's other
        // maps name it), each one group of texts.
        if (texts_.empty()) texts_.push_back(u"");
        std::vector<std::u16string> englishTexts;
        for (const std::u16string& t : texts_) {
            const auto found = english_.find(t);
            englishTexts.push_back(found != english_.end() ? found->second : t);
        }
        std::map<std::uint32_t, std::uint64_t> frequencies;
        for (const std::vector<std::u16string>* language : {&texts_, &englishTexts}) {
            for (const std::u16string& t : *language) {
                for (char16_t c : t) ++frequencies[c];
                ++frequencies[0];
            }
        }
        const w::PrefixCode code = w::PrefixCode::fromFrequencies(frequencies, 24, true);
        content.tables[0].code = code;
        w::StringLanguage german;
        german.id = kGerman;
        german.sets = {w::BlockSetTexts{{w::TextGroup{texts_, 0}}}};
        w::StringLanguage english;
        english.id = kEnglish;
        english.sets = {w::BlockSetTexts{{w::TextGroup{englishTexts, 0}}}};
        const w::StringSection strings = w::StringSectionWriter(code, nullptr).write(german, {english}, 0);
        // The string section lies in the additional-sections body behind a
        // block without object ids or kind index.
        std::vector<std::uint8_t> body(64, 0);
        body.insert(body.end(), strings.bytes.begin(), strings.bytes.end());
        content.extraRecord = w::modelSectionsRecordWithKindOffset(0);
        content.extraBody = std::move(body);
        const w::GroupTinsFile file = w::writeGroupTins(std::move(content), groups);
        const w::TinsFile& tins = file.file;

        const Town& town = model_.towns[town_];
        w::MapHeader header = w::modelMapHeader(1);
        header.stamp = (content_ == Content::Models ? kModelStampBase : kStampBase) + town_;
        // The header counts 2^32 units to a full turn, twice the map's.
        const auto headerUnits = [](std::int32_t units) {
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{units} * 2, INT32_MIN, INT32_MAX));
        };
        header.minX = headerUnits(town.min.x);
        header.minY = headerUnits(town.min.y);
        header.maxX = headerUnits(town.max.x);
        header.maxY = headerUnits(town.max.y);
        header.level = model_.coordinateBits;
        header.language = kGerman;
        header.stringSection = static_cast<std::uint32_t>(tins.extraAt + 32 + 64);
        header.languageTable = strings.languageTableOffset;
        out.bytes = w::writeModelMap(header, tins.bytes);
        return out;
    }

    // The root over the levels of detail, the leaves holding their records'
    // bits (none without payloads), the near level also the group nodes;
    // out, when given, gets the leaves' objects in tree order.
    w::TinsNodeContent tree(const std::vector<std::vector<std::uint8_t>>& payloads, DrawingMap* out) {
        w::TinsNodeContent root;
        root.kind = 3;
        std::size_t next = 0;
        const std::uint8_t* detail = content_ == Content::Models ? kModelDetail : kDetail;
        for (std::int32_t level = 0; level < levels_; ++level) {
            std::vector<w::TinsNodeContent> nodes;
            std::vector<Node> centres;
            for (const Leaf& leaf : leaves_[level]) {
                w::TinsNodeContent node;
                node.kind = leaf.object.leafKind;
                if (!payloads.empty()) node.payload = payloads[next];
                ++next;
                nodes.push_back(std::move(node));
                centres.push_back(leaf.centre);
                if (!out) continue;
                if (leaf.object.leafKind == kPointLeaf)
                    out->objects.insert(out->objects.end(), leaf.points.begin(), leaf.points.end());
                else
                    out->objects.push_back(leaf.object);
            }
            if (level == 0) groupNodes(nodes, centres);
            const auto shiftByte = static_cast<std::uint8_t>(32 - shiftOf(level));
            root.levels.push_back({shiftByte, detail[level], shiftByte});
            root.shrinks.push_back({0, 0, 0, 0, 0, 0});
            root.children.push_back(split(std::move(nodes), std::move(centres), true));
        }
        return root;
    }

    const Model& model_;
    std::uint32_t town_;
    Content content_;
    std::int32_t levels_ = kLevels;
    std::uint32_t shift_ = 7;
    Node origin_;
    Node top_;
    std::array<std::vector<Leaf>, kLevels> leaves_;
    std::vector<std::u16string> texts_;
    // English forms of German texts.
    std::map<std::u16string, std::u16string> english_;
    std::map<std::u16string, std::int32_t> names_;
    std::vector<w::GroupCell> cells_;
    std::vector<DrawnGroupObject> groupObjects_;
};

}  // namespace

std::string drawingMapFileName(std::uint32_t town, std::size_t towns) {
    if (towns <= 1) return "drawing.y3d";
    std::string number = std::to_string(town);
    if (number.size() < 2) number.insert(0, 1, '0');
    return "drawing" + number + ".y3d";
}

std::string modelMapFileName(std::uint32_t town, std::size_t towns) {
    if (towns <= 1) return "models.y3d";
    std::string number = std::to_string(town);
    if (number.size() < 2) number.insert(0, 1, '0');
    return "models" + number + ".y3d";
}

DrawingMap writeTownDrawingMap(const Model& model, std::uint32_t town) {
    return Writer(model, town, Content::Drawing).write();
}

DrawingMap writeTownModelMap(const Model& model, std::uint32_t town) {
    return Writer(model, town, Content::Models).write();
}

}  // namespace map::demo
