/*
 * Turns OpenStreetMap data, from a file or from memory, into the map model. Reading happens first:
 * a handler copies nodes, ways and turn restrictions out of the reader's buffers into an Extract,
 * which stays unchanged from then on. A builder then assigns roles to the ways, merges nodes that
 * round to the same position, and adds roads, streets, buildings, addresses, points of interest,
 * restrictions and the town in a fixed order. The later steps look up the indexes the earlier ones
 * left behind, so the order matters. Failures to read and ways with broken references surface as
 * OsmImportError with the source's name in front.
 */
#include "tools/demoatlas/OsmImport.h"

#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text/Encoding.h"
#include "base/text/String.h"

namespace map::demo {
namespace {

using OsmId = osmium::object_id_type;
using Tags = std::vector<std::pair<std::string, std::string>>;

// Returns a pointer into the given tags, valid only while they live unchanged. Null means the key
// is absent; a key with an empty value still gives a non-null pointer, so callers that care must
// test for emptiness themselves.
const std::string* findTag(const Tags& tags, std::string_view key) {
    for (const auto& [k, v] : tags)
        if (k == key) return &v;
    return nullptr;
}

bool hasTag(const Tags& tags, std::string_view key, std::string_view value) {
    const std::string* found = findTag(tags, key);
    return found && *found == value;
}

// The strings are copied because an osmium tag only points into the reader's current buffer, which
// is gone by the time the model is built.
Tags copyTags(const osmium::TagList& list) {
    Tags tags;
    tags.reserve(list.size());
    for (const osmium::Tag& tag : list) tags.emplace_back(tag.key(), tag.value());
    return tags;
}

// The converted text belongs to a local object, so the result is copied out with its explicit
// length before that object goes away.
std::u16string utf16(const std::string& text) {
    const os::String converted = os::fromUtf8(text.data(), text.size());
    return std::u16string(converted.c_str(), converted.length());
}

// The plain name stands in for a language the data does not give.
Names namesOf(const Tags& tags) {
    const std::string* plain = findTag(tags, "name");
    const std::string* de = findTag(tags, "name:de");
    const std::string* en = findTag(tags, "name:en");
    Names names;
    // With only "name" given, both languages get it; with "name" and "name:en", German gets the
    // plain name and English its own. With neither a language's tag nor a plain name, that
    // language stays empty.
    if (const std::string* text = de ? de : plain) names.de = utf16(*text);
    if (const std::string* text = en ? en : plain) names.en = utf16(*text);
    return names;
}

// What an address's addr:street is matched against: the name a road shows
// on the ground.
std::optional<std::string> streetKey(const Tags& tags) {
    // Unlike namesOf, the plain name comes first and empty values are passed over. A road with no
    // usable name yields no key and so belongs to no street.
    for (const char* key : {"name", "name:de", "name:en"})
        if (const std::string* value = findTag(tags, key); value && !value->empty()) return *value;
    return std::nullopt;
}

// Decides whether a highway value becomes a road at all: a value missing from the table gives
// nothing, and the way is then not a road. Several values share one kind, so trunk roads and their
// links count as Primary, while only motorways keep a separate kind for links.
std::optional<RoadKind> roadKind(const std::string& highway) {
    static const std::map<std::string, RoadKind, std::less<>> kinds = {
        {"motorway", RoadKind::Motorway},
        {"motorway_link", RoadKind::MotorwayLink},
        {"trunk", RoadKind::Primary},
        {"trunk_link", RoadKind::Primary},
        {"primary", RoadKind::Primary},
        {"primary_link", RoadKind::Primary},
        {"secondary", RoadKind::Secondary},
        {"secondary_link", RoadKind::Secondary},
        {"tertiary", RoadKind::Tertiary},
        {"tertiary_link", RoadKind::Tertiary},
        {"residential", RoadKind::Residential},
        {"unclassified", RoadKind::Residential},
        {"living_street", RoadKind::Residential},
        {"road", RoadKind::Residential},
        {"service", RoadKind::Service},
        {"footway", RoadKind::Footway},
        {"path", RoadKind::Footway},
        {"pedestrian", RoadKind::Footway},
        {"cycleway", RoadKind::Footway},
        {"steps", RoadKind::Footway},
        {"track", RoadKind::Footway},
    };
    auto found = kinds.find(highway);
    if (found == kinds.end()) return std::nullopt;
    return found->second;
}

// The first match wins, so a hotel that is also tagged as a restaurant becomes a Restaurant. An
// amenity outside the table does not end the search: amenity=parking with shop=supermarket still
// gives Supermarket.
std::optional<PoiCategory> poiCategory(const Tags& tags) {
    static const std::pair<const char*, PoiCategory> amenities[] = {
        {"restaurant", PoiCategory::Restaurant}, {"cafe", PoiCategory::Cafe}, {"fuel", PoiCategory::Fuel},
        {"pharmacy", PoiCategory::Pharmacy},     {"bank", PoiCategory::Bank},
    };
    if (const std::string* amenity = findTag(tags, "amenity"))
        for (const auto& [value, category] : amenities)
            if (*amenity == value) return category;
    if (hasTag(tags, "shop", "supermarket")) return PoiCategory::Supermarket;
    if (hasTag(tags, "tourism", "hotel")) return PoiCategory::Hotel;
    if (hasTag(tags, "tourism", "museum")) return PoiCategory::Museum;
    return std::nullopt;
}

// A number in metres, "12", "12.5" or "12 m"; anything else (other units,
// text) is no height.
std::optional<float> metres(const std::string& text, bool unitAllowed) {
    float value = 0;
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    // from_chars also accepts "inf" and "nan" as well as a minus sign, hence the tests for a
    // finite and non-negative value. Empty text or leading blanks already count as an error.
    if (error != std::errc() || !std::isfinite(value) || value < 0) return std::nullopt;
    while (rest != end && *rest == ' ') ++rest;
    if (unitAllowed && rest != end && *rest == 'm') ++rest;
    // The whole text must be used up. For "40 ft" the number ends before the blank, the blank is
    // skipped, and the "f" left over makes the value unusable instead of being read as 40 metres.
    if (rest != end) return std::nullopt;
    return value;
}

// An explicit height wins; if it is missing or unreadable, the number of levels is taken at 3
// metres each, so "4" gives 12. Zero means that neither tag gave a height.
float buildingHeight(const Tags& tags) {
    if (const std::string* height = findTag(tags, "height"))
        if (std::optional<float> value = metres(*height, true)) return *value;
    if (const std::string* levels = findTag(tags, "building:levels"))
        if (std::optional<float> value = metres(*levels, false)) return *value * 3.0f;
    return 0;
}

std::optional<std::uint32_t> houseNumber(const std::string& text) {
    std::uint32_t value = 0;
    auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only plain digits that fit 32 bits count. "12a" stops at the letter and is refused, as are
    // "12-14", a negative number and one that overflows.
    if (error != std::errc() || rest != text.data() + text.size()) return std::nullopt;
    return value;
}

// The location may be undefined or out of range; it is stored unchecked, and position() tests it
// when it is needed.
struct RawNode {
    osmium::Location location;
};

// Node ids are kept in the order of the way, including the repeated first id of a ring. The tags
// are copies and do not depend on the reader.
struct RawWay {
    OsmId id = 0;
    std::vector<OsmId> nodes;
    Tags tags;
};

struct RawMember {
    osmium::item_type type = osmium::item_type::undefined;
    OsmId ref = 0;
    std::string role;
};

// Holds the members unresolved, since ids can only be matched to roads once addRoads has run.
struct RawRestriction {
    std::string value;
    std::vector<RawMember> members;
};

// Everything the model is made from, as the file gives it.
struct Extract {
    std::unordered_map<OsmId, RawNode> nodes;
    // Nodes whose tags matter (points of interest, places, house numbers),
    // in file order.
    std::vector<std::pair<OsmId, Tags>> taggedNodes;
    std::vector<RawWay> ways;
    std::vector<RawRestriction> restrictions;
};

// Receives the callbacks of osmium::apply. It keeps references to the extract and the source name,
// so both must outlive it.
class Collector : public osmium::handler::Handler {
public:
    Collector(Extract& extract, const std::string& source) : extract_(extract), source_(source) {}

    void node(const osmium::Node& node) {
        // Every node's position is kept, tagged or not, because any way may refer to it. A
        // repeated id overwrites the earlier position.
        extract_.nodes[node.id()] = RawNode{node.location()};
        const osmium::TagList& tags = node.tags();
        if (tags.has_key("amenity") || tags.has_key("shop") || tags.has_key("tourism") ||
            tags.has_key("place") || tags.has_key("addr:housenumber"))
            extract_.taggedNodes.emplace_back(node.id(), copyTags(tags));
    }

    void way(const osmium::Way& way) {
        // Later steps take the first and last node of a way without asking whether there is one,
        // so an empty way ends the import here.
        if (way.nodes().empty())
            throw OsmImportError(source_ + ": way " + std::to_string(way.id()) + " has no nodes");
        RawWay raw;
        raw.id = way.id();
        raw.nodes.reserve(way.nodes().size());
        for (const osmium::NodeRef& ref : way.nodes()) raw.nodes.push_back(ref.ref());
        raw.tags = copyTags(way.tags());
        extract_.ways.push_back(std::move(raw));
    }

    void relation(const osmium::Relation& relation) {
        const osmium::TagList& tags = relation.tags();
        const char* type = tags.get_value_by_key("type");
        const char* value = tags.get_value_by_key("restriction");
        // Either tag lookup gives null when the key is absent, so type is tested before it is
        // compared. Relations of other types, and restrictions without a plain "restriction" tag,
        // are dropped.
        if (!type || std::string_view(type) != "restriction" || !value) return;
        RawRestriction raw;
        raw.value = value;
        for (const osmium::RelationMember& member : relation.members())
            raw.members.push_back(RawMember{member.type(), member.ref(), member.role()});
        extract_.restrictions.push_back(std::move(raw));
    }

private:
    Extract& extract_;
    const std::string& source_;
};

Extract readExtract(const osmium::io::File& file, const std::string& source) {
    Extract extract;
    try {
        // Only the three kinds the collector handles are requested, so changesets are not
        // delivered.
        osmium::io::Reader reader(file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way |
                                            osmium::osm_entity_bits::relation);
        Collector collector(extract, source);
        osmium::apply(reader, collector);
        // Closing explicitly lets an error that shows up late in reading be thrown here, where it
        // is turned into an import error; the reader's destructor could not report it.
        reader.close();
    } catch (const OsmImportError&) {
        // The collector's own errors already carry the source name, so they pass unchanged instead
        // of gaining a second prefix.
        throw;
    } catch (const std::exception& error) {
        throw OsmImportError(source + ": cannot be read: " + error.what());
    }
    return extract;
}

// Holds the model under construction together with the maps from OpenStreetMap ids to model
// indexes. An instance is good for one build, since the result is moved out at the end, and it
// refers to the extract and source name without owning them.
class ModelBuilder {
public:
    ModelBuilder(const Extract& extract, const std::string& source) : extract_(extract), source_(source) {}

    Model build(const std::string& fallbackName) {
        // The references come first so that node lookups for ways cannot miss, and roles come
        // before merging because ways without a role are skipped there. Merging must finish before
        // the first nodeIndex call, as a root that changed later would leave a node with two
        // indexes.
        checkReferences();
        classifyWays();
        mergeCoincidentNodes();
        addRoads();
        // Checked as soon as the roads are known. It also guarantees that the model has nodes, on
        // which addTown relies when it takes the first one.
        if (model_.roads.empty()) throw OsmImportError(source_ + ": the extract holds no roads");
        // Streets must exist before anything that carries an address, because address() and
        // streetNamed() find nothing until the names are indexed. Buildings in turn must precede
        // the address nodes that are placed inside them.
        addStreets();
        addBuildingsAreasAndWaterways();
        addAddressNodes();
        addInterpolations();
        addPois();
        addRestrictions();
        // Last, because the town's bounds are taken over all nodes of the model, including those
        // the points of interest add.
        addTown(fallbackName);
        return std::move(model_);
    }

private:
    // The roles are independent, so one way can fill several: a building tagged tourism=hotel
    // gives both an outline and a point of interest. A way with no role at all leaves no trace in
    // the model.
    struct WayRoles {
        std::optional<RoadKind> road;
        bool building = false;
        std::optional<Area::Kind> area;
        bool waterway = false;
        bool interpolation = false;
        std::optional<PoiCategory> poi;
        bool any() const { return road || building || area || waterway || interpolation || poi; }
    };

    // Covers every way, even one that will have no role. An extract cut off at its border without
    // the outer nodes is therefore refused as a whole.
    void checkReferences() {
        for (const RawWay& way : extract_.ways)
            for (OsmId ref : way.nodes)
                if (!extract_.nodes.count(ref))
                    throw OsmImportError(source_ + ": way " + std::to_string(way.id) + " refers to node " +
                                         std::to_string(ref) + ", which is not in the file");
    }

    void classifyWays() {
        roles_.resize(extract_.ways.size());
        for (std::size_t i = 0; i < extract_.ways.size(); ++i) {
            const Tags& tags = extract_.ways[i].tags;
            WayRoles& roles = roles_[i];
            if (const std::string* highway = findTag(tags, "highway")) roles.road = roadKind(*highway);
            const std::string* building = findTag(tags, "building");
            roles.building = building && *building != "no";
            // A way gets at most one area kind, and park is preferred when it is tagged as water
            // too.
            if (hasTag(tags, "leisure", "park"))
                roles.area = Area::Kind::Park;
            else if (hasTag(tags, "natural", "water"))
                roles.area = Area::Kind::Water;
            const std::string* waterway = findTag(tags, "waterway");
            roles.waterway =
                waterway && (*waterway == "river" || *waterway == "stream" || *waterway == "canal");
            const std::string* scheme = findTag(tags, "addr:interpolation");
            // Other schemes, such as "alphabetic", leave the role unset, so addInterpolations can
            // count on one of these three values.
            roles.interpolation = scheme && (*scheme == "odd" || *scheme == "even" || *scheme == "all");
            roles.poi = poiCategory(tags);
        }
    }

    // Map units at the maps' precision, rounded to the nearest step
    // (half away from zero).  Degrees arrive in units of 1e-7.
    std::int32_t toUnits(std::int32_t fixed) const {
        // Widening to 64 bits before the shift keeps the scaled value from overflowing. With 24
        // coordinate bits, 90 degrees arrive as 900000000 and become 4194304 steps; at 128 units a
        // step that is 536870912, a quarter of 2^31.
        const std::int64_t scaled = std::int64_t{fixed} << model_.coordinateBits;
        const std::int64_t turn = 3600000000;  // 360 degrees in units of 1e-7
        // Integer division cuts toward zero, so negative values are mirrored, rounded and mirrored
        // back. A value of 1.5 steps becomes 2 and one of -1.5 becomes -2.
        const std::int64_t steps = scaled >= 0 ? (scaled + turn / 2) / turn : -((-scaled + turn / 2) / turn);
        return static_cast<std::int32_t>(steps * step_);
    }

    // Throws for a node without a usable location, which ends the import. Steps that can do
    // without such a node, the address nodes and the town, test the location first and skip it.
    Node position(OsmId id) const {
        const osmium::Location& location = extract_.nodes.at(id).location;
        if (!location.valid())
            throw OsmImportError(source_ + ": node " + std::to_string(id) + " has no valid position");
        return Node{toUnits(location.x()), toUnits(location.y())};
    }

    // Follows the links to the node that stands for the whole merged group. An id without an entry
    // stands for itself. Links lead from a larger id to a smaller one, so the walk cannot go in
    // circles.
    OsmId root(OsmId id) {
        auto found = parent_.find(id);
        while (found != parent_.end() && found->second != id) {
            id = found->second;
            found = parent_.find(id);
        }
        return id;
    }

    // Neighbours of one way that round to the same position become one node
    // wherever they are used, so that a junction at either stays a junction.
    void mergeCoincidentNodes() {
        for (std::size_t i = 0; i < extract_.ways.size(); ++i) {
            if (!roles_[i].any()) continue;
            const std::vector<OsmId>& nodes = extract_.ways[i].nodes;
            // Only neighbours along a way are compared. Two nodes that share a position but are
            // not neighbours, as where a bridge crosses a road, stay apart and do not turn into a
            // junction.
            for (std::size_t j = 0; j + 1 < nodes.size(); ++j) {
                const Node a = position(nodes[j]);
                const Node b = position(nodes[j + 1]);
                if (a.x != b.x || a.y != b.y) continue;
                const OsmId ra = root(nodes[j]);
                const OsmId rb = root(nodes[j + 1]);
                // Joining the roots rather than the nodes keeps groups whole. If 7, 8 and 9
                // coincide in a row, 8 is linked to 7, then 9 meets the root of 8 and is linked to
                // 7 as well.
                if (ra != rb) parent_[std::max(ra, rb)] = std::min(ra, rb);
            }
        }
    }

    // Gives a node its place in the model on first use and the same index afterwards, so ways that
    // share a node share the index.
    std::uint32_t nodeIndex(OsmId id) {
        const OsmId key = root(id);
        auto found = index_.find(key);
        if (found != index_.end()) return found->second;
        // Using the id's own position instead of the root's makes no difference, since nodes are
        // merged only when their rounded positions are equal.
        const Node node = position(id);
        const auto index = static_cast<std::uint32_t>(model_.nodes.size());
        model_.nodes.push_back(node);
        index_.emplace(key, index);
        return index;
    }

    // The way's nodes with coincident neighbours merged; a ring (first node
    // repeated at the end) loses the repeat.
    std::vector<std::uint32_t> line(const RawWay& way, bool ring) {
        std::vector<std::uint32_t> nodes;
        for (OsmId ref : way.nodes) {
            const std::uint32_t index = nodeIndex(ref);
            if (nodes.empty() || nodes.back() != index) nodes.push_back(index);
        }
        if (ring)
            while (nodes.size() > 1 && nodes.back() == nodes.front()) nodes.pop_back();
        return nodes;
    }

    static bool closed(const RawWay& way) {
        // Four references are the least a ring can have: a triangle is written A, B, C, A. The ids
        // are compared, not the positions.
        return way.nodes.size() >= 4 && way.nodes.front() == way.nodes.back();
    }

    void addRoads() {
        for (std::size_t i = 0; i < extract_.ways.size(); ++i) {
            if (!roles_[i].road) continue;
            const RawWay& way = extract_.ways[i];
            Road road;
            road.nodes = line(way, false);
            // A road whose nodes all fell together has no length and is left out. Its way then has
            // no entry in roadOfWay_, so restrictions naming it are dropped too.
            if (road.nodes.size() < 2) continue;
            road.kind = *roles_[i].road;
            road.name = namesOf(way.tags);
            if (const std::string* ref = findTag(way.tags, "ref")) road.ref = utf16(*ref);
            road.roundabout = hasTag(way.tags, "junction", "roundabout");
            // Roundabouts and motorways are one-way unless tagged otherwise, so the default is set
            // before the oneway tag is read and may be overruled by it.
            road.oneWay = road.roundabout || road.kind == RoadKind::Motorway;
            if (const std::string* oneway = findTag(way.tags, "oneway")) {
                if (*oneway == "yes" || *oneway == "1" || *oneway == "true") road.oneWay = true;
                if (*oneway == "no" || *oneway == "0" || *oneway == "false") road.oneWay = false;
                if (*oneway == "-1") {
                    road.oneWay = true;
                    // "-1" means travel against the drawn direction. Reversing the nodes lets a
                    // one-way road always run from its first node to its last.
                    std::reverse(road.nodes.begin(), road.nodes.end());
                }
            }
            const std::string* bridge = findTag(way.tags, "bridge");
            road.bridge = bridge && *bridge != "no";
            const std::string* tunnel = findTag(way.tags, "tunnel");
            road.tunnel = tunnel && *tunnel != "no";
            // The index is taken before the road is appended. This entry, the street key and the
            // road must be added together, because roadKeys_ is read by road index.
            roadOfWay_[way.id] = static_cast<std::uint32_t>(model_.roads.size());
            roadKeys_.push_back(streetKey(way.tags));
            model_.roads.push_back(std::move(road));
        }
    }

    void addStreets() {
        for (std::uint32_t r = 0; r < model_.roads.size(); ++r) {
            if (!roadKeys_[r]) continue;
            // try_emplace keeps an existing entry, so the size is used as the new street's index
            // only for a name not seen yet. Roads named A, B, A give street 0 with roads 0 and 2,
            // and street 1 with road 1. The name alone decides, whether or not the roads touch.
            auto [found, added] = streetOfName_.try_emplace(*roadKeys_[r], model_.streets.size());
            if (added) model_.streets.push_back(Street{model_.roads[r].name, 0, {}});
            model_.streets[found->second].roads.push_back(r);
            model_.roads[r].street = found->second;
        }
    }

    std::optional<std::uint32_t> streetNamed(const std::string* name) const {
        if (!name) return std::nullopt;
        auto found = streetOfName_.find(*name);
        if (found == streetOfName_.end()) return std::nullopt;
        return found->second;
    }

    // The street and house number an object's tags give, when the street has
    // a road here.
    std::pair<std::optional<std::uint32_t>, std::u16string> address(const Tags& tags) const {
        const std::string* number = findTag(tags, "addr:housenumber");
        std::optional<std::uint32_t> street = streetNamed(findTag(tags, "addr:street"));
        // Both parts are given or neither is. A number without a known street is dropped, so an
        // empty street is enough to tell that an object has no address.
        if (!number || number->empty() || !street) return {std::nullopt, {}};
        return {street, utf16(*number)};
    }

    void addBuildingsAreasAndWaterways() {
        for (std::size_t i = 0; i < extract_.ways.size(); ++i) {
            const RawWay& way = extract_.ways[i];
            const WayRoles& roles = roles_[i];
            if ((roles.building || roles.area) && closed(way)) {
                std::vector<std::uint32_t> ring = line(way, true);
                // Merging can shrink a ring to a point or a line, which encloses nothing.
                if (ring.size() < 3) continue;
                if (roles.building) {
                    Building building;
                    // The ring is copied rather than moved because the same way may also be an
                    // area.
                    building.outline = ring;
                    building.heightMetres = buildingHeight(way.tags);
                    std::tie(building.street, building.number) = address(way.tags);
                    model_.buildings.push_back(std::move(building));
                }
                if (roles.area) model_.areas.push_back(Area{*roles.area, ring, namesOf(way.tags), 0});
            }
            if (roles.waterway) {
                std::vector<std::uint32_t> nodes = line(way, false);
                if (nodes.size() >= 2)
                    model_.waterways.push_back(Waterway{std::move(nodes), namesOf(way.tags), 0});
            }
        }
    }

    const Tags* nodeTags(OsmId id) const {
        // The index is filled at the first call and points into the extract, which must not change
        // afterwards. Only nodes the collector kept for their tags can be found.
        if (taggedNodeIndex_.empty())
            for (const auto& [nodeId, tags] : extract_.taggedNodes) taggedNodeIndex_[nodeId] = &tags;
        auto found = taggedNodeIndex_.find(id);
        return found == taggedNodeIndex_.end() ? nullptr : found->second;
    }

    // Counts the edges a ray toward larger x crosses; an odd number means inside. In a square from
    // 0 to 4 the point (2, 2) has edges at x 0 and 4 at its height, and only the one at 4 lies
    // ahead, so it is inside.
    static bool inside(const Node& point, const std::vector<Node>& ring) {
        bool in = false;
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const Node& a = ring[i];
            const Node& b = ring[j];
            // Counting an end as above only when it is strictly greater lets a corner on the ray
            // count once for the two edges passing through it. It also skips level edges, which
            // would otherwise divide by zero below.
            if ((a.y > point.y) == (b.y > point.y)) continue;
            const double crossX = a.x + (static_cast<double>(point.y) - a.y) *
                                            (static_cast<double>(b.x) - a.x) /
                                            (static_cast<double>(b.y) - a.y);
            if (point.x < crossX) in = !in;
        }
        return in;
    }

    // An address mapped as a node of its own (no point of interest) is the
    // address of the building it stands in, when that building has none.
    void addAddressNodes() {
        struct Outline {
            std::size_t building;
            std::vector<Node> ring;
            Node min, max;
        };
        std::vector<Outline> outlines;
        for (std::size_t b = 0; b < model_.buildings.size(); ++b) {
            // Only buildings without an address take part, so an address on the building's own way
            // is never replaced.
            if (model_.buildings[b].street) continue;
            Outline outline{b, {}, model_.nodes[model_.buildings[b].outline.front()], {}};
            outline.max = outline.min;
            for (std::uint32_t node : model_.buildings[b].outline) {
                const Node& p = model_.nodes[node];
                outline.ring.push_back(p);
                outline.min = Node{std::min(outline.min.x, p.x), std::min(outline.min.y, p.y)};
                outline.max = Node{std::max(outline.max.x, p.x), std::max(outline.max.y, p.y)};
            }
            outlines.push_back(std::move(outline));
        }
        if (outlines.empty()) return;
        for (const auto& [id, tags] : extract_.taggedNodes) {
            // A point of interest keeps its address for itself and does not hand it to the
            // building around it.
            if (poiCategory(tags) || !extract_.nodes.at(id).location.valid()) continue;
            auto [street, number] = address(tags);
            if (!street) continue;
            const Node point = position(id);
            for (const Outline& outline : outlines) {
                Building& building = model_.buildings[outline.building];
                // The street is tested again because an earlier node may have given this building
                // its address in the meantime. The bounding box comes before inside() to spare the
                // walk round the ring for distant points.
                if (building.street || point.x < outline.min.x || point.x > outline.max.x ||
                    point.y < outline.min.y || point.y > outline.max.y || !inside(point, outline.ring))
                    continue;
                building.street = street;
                building.number = std::move(number);
                // One node addresses at most one building, the first match in model order. The
                // number has been moved from, so the search must end here.
                break;
            }
        }
    }

    // House numbers between two address nodes, the way's ends.
    void addInterpolations() {
        for (std::size_t i = 0; i < extract_.ways.size(); ++i) {
            if (!roles_[i].interpolation) continue;
            const RawWay& way = extract_.ways[i];
            // The ends are looked up by their original ids, since the tags belong to the single
            // node and not to the merged group.
            const Tags* first = nodeTags(way.nodes.front());
            const Tags* last = nodeTags(way.nodes.back());
            if (!first || !last) continue;
            const std::string* firstNumber = findTag(*first, "addr:housenumber");
            const std::string* lastNumber = findTag(*last, "addr:housenumber");
            std::optional<std::uint32_t> from = firstNumber ? houseNumber(*firstNumber) : std::nullopt;
            std::optional<std::uint32_t> to = lastNumber ? houseNumber(*lastNumber) : std::nullopt;
            std::optional<std::uint32_t> street = streetNamed(findTag(way.tags, "addr:street"));
            // The street on the way itself is preferred, then that of the first end, then that of
            // the last. A name without a road here counts as missing and lets the next one be
            // tried.
            if (!street) street = streetNamed(findTag(*first, "addr:street"));
            if (!street) street = streetNamed(findTag(*last, "addr:street"));
            if (!from || !to || !street) continue;
            std::vector<std::uint32_t> nodes = line(way, false);
            if (nodes.size() < 2) continue;
            // The tag is present because classifyWays sets the interpolation role only after
            // finding it.
            const std::string& scheme = *findTag(way.tags, "addr:interpolation");
            Interpolation interpolation;
            interpolation.nodes = std::move(nodes);
            interpolation.street = *street;
            interpolation.first = *from;
            interpolation.last = *to;
            interpolation.scheme = scheme == "odd"    ? Interpolation::Scheme::Odd
                                   : scheme == "even" ? Interpolation::Scheme::Even
                                                      : Interpolation::Scheme::All;
            model_.interpolations.push_back(std::move(interpolation));
        }
    }

    // Brings computed positions onto the same grid toUnits produces, also rounding halves away
    // from zero. With a step of 128, 200 units are 1.5625 steps and become 256.
    std::int32_t snap(double units) const {
        const double steps = std::round(units / static_cast<double>(step_));
        return static_cast<std::int32_t>(static_cast<std::int64_t>(steps) * step_);
    }

    // A way's point of interest stands at the way's centroid: the area's for
    // a ring that encloses one, else the mean of its nodes.
    std::uint32_t centroidNode(const RawWay& way) {
        std::vector<Node> points;
        for (OsmId ref : way.nodes) points.push_back(position(ref));
        // The repeated first node would weigh double in the mean.
        if (closed(way)) points.pop_back();
        double area = 0, cx = 0, cy = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Node& a = points[i];
            const Node& b = points[(i + 1) % points.size()];
            // Summed over the ring, this gives twice the signed area. For a square with corners
            // (0,0), (2,0), (2,2), (0,2) the terms are 0, 4, 4, 0, so area is 8 and cx is 24.
            const double cross = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            area += cross;
            cx += (static_cast<double>(a.x) + b.x) * cross;
            cy += (static_cast<double>(a.y) + b.y) * cross;
        }
        Node centre;
        if (closed(way) && area != 0) {
            // The usual divisor of six times the area is three times this doubled sum: 24 / (3 *
            // 8) gives 1, the middle of the square. The sign cancels out, so the ring's direction
            // does not matter.
            centre = Node{snap(cx / (3 * area)), snap(cy / (3 * area))};
        } else {
            double sx = 0, sy = 0;
            for (const Node& p : points) {
                sx += p.x;
                sy += p.y;
            }
            centre = Node{snap(sx / points.size()), snap(sy / points.size())};
        }
        const auto index = static_cast<std::uint32_t>(model_.nodes.size());
        // The new node is not entered in index_, since it stands for no OpenStreetMap node; each
        // call adds its own.
        model_.nodes.push_back(centre);
        return index;
    }

    void addPoi(std::uint32_t node, PoiCategory category, const Tags& tags) {
        Poi poi;
        poi.node = node;
        poi.category = category;
        poi.name = namesOf(tags);
        std::tie(poi.street, poi.number) = address(tags);
        model_.pois.push_back(std::move(poi));
    }

    void addPois() {
        for (const auto& [id, tags] : extract_.taggedNodes)
            if (std::optional<PoiCategory> category = poiCategory(tags))
                addPoi(nodeIndex(id), *category, tags);
        for (std::size_t i = 0; i < extract_.ways.size(); ++i)
            if (roles_[i].poi) addPoi(centroidNode(extract_.ways[i]), *roles_[i].poi, extract_.ways[i].tags);
    }

    void addRestrictions() {
        for (const RawRestriction& raw : extract_.restrictions) {
            Restriction::Kind kind;
            // Only the prefix decides: "no_left_turn" gives No and "only_straight_on" gives Only.
            // The direction in the rest of the value is not used, as the from and to roads already
            // fix the turn.
            if (raw.value.rfind("no_", 0) == 0)
                kind = Restriction::Kind::No;
            else if (raw.value.rfind("only_", 0) == 0)
                kind = Restriction::Kind::Only;
            else
                continue;
            std::vector<std::uint32_t> from, to;
            std::vector<OsmId> via;
            bool usable = true;
            for (const RawMember& member : raw.members) {
                const bool isWay = member.type == osmium::item_type::way;
                const bool isNode = member.type == osmium::item_type::node;
                if (member.role == "via") {
                    if (!isNode) usable = false;
                    via.push_back(member.ref);
                } else if (member.role == "from" || member.role == "to") {
                    // Members in these roles must be ways that became roads. One that did not,
                    // such as a way of an unknown highway kind, makes the whole restriction
                    // unusable rather than only shortening the list.
                    auto road = isWay ? roadOfWay_.find(member.ref) : roadOfWay_.end();
                    if (road == roadOfWay_.end()) {
                        usable = false;
                        continue;
                    }
                    (member.role == "from" ? from : to).push_back(road->second);
                }
            }
            // Exactly one via node is required, so restrictions that lead over a via way are left
            // out. Members with other roles were ignored above and do not matter.
            if (!usable || via.size() != 1 || from.empty() || to.empty()) continue;
            // Looks up the merged node without creating one: a via node that nothing in the model
            // uses cannot be a junction.
            auto viaIndex = index_.find(root(via.front()));
            if (viaIndex == index_.end()) continue;
            auto passes = [&](std::uint32_t road) {
                const std::vector<std::uint32_t>& nodes = model_.roads[road].nodes;
                return std::find(nodes.begin(), nodes.end(), viaIndex->second) != nodes.end();
            };
            // Each pair of from and to becomes a restriction of its own, so two from roads and one
            // to road give two. Pairs in which either road does not pass the via node are left
            // out.
            for (std::uint32_t f : from)
                for (std::uint32_t t : to)
                    if (passes(f) && passes(t))
                        model_.restrictions.push_back(Restriction{kind, f, viaIndex->second, t});
        }
    }

    void addTown(const std::string& fallbackName) {
        Town town;
        town.min = town.max = model_.nodes.front();
        for (const Node& node : model_.nodes) {
            town.min = Node{std::min(town.min.x, node.x), std::min(town.min.y, node.y)};
            town.max = Node{std::max(town.max.x, node.x), std::max(town.max.y, node.y)};
        }
        town.centre = Node{snap((static_cast<double>(town.min.x) + town.max.x) / 2),
                           snap((static_cast<double>(town.min.y) + town.max.y) / 2)};
        // The fallback serves both languages until a place node with a name replaces it.
        town.name = Names{utf16(fallbackName), utf16(fallbackName)};
        int best = 0;
        for (const auto& [id, tags] : extract_.taggedNodes) {
            const std::string* place = findTag(tags, "place");
            const int rank = !place                ? 0
                             : *place == "city"    ? 3
                             : *place == "town"    ? 2
                             : *place == "village" ? 1
                                                   : 0;
            Names names = namesOf(tags);
            // The rank must be strictly higher, so among places of equal rank the first in file
            // order stays. A village followed by two towns gives the first town.
            if (rank <= best || names.empty() || !extract_.nodes.at(id).location.valid()) continue;
            best = rank;
            town.name = std::move(names);
            const Node at = position(id);
            // A place node outside the bounds still gives the name, but the centre then stays in
            // the middle of the box. The node is not added to the model, so it does not stretch
            // the bounds.
            if (at.x >= town.min.x && at.x <= town.max.x && at.y >= town.min.y && at.y <= town.max.y)
                town.centre = at;
        }
        model_.towns.push_back(std::move(town));
    }

    const Extract& extract_;
    const std::string& source_;
    // Must stay declared before step_, whose initial value reads coordinateBits from it.
    Model model_;
    // The maps' precision, in map units.
    const std::int64_t step_ = std::int64_t{1} << (31 - model_.coordinateBits);
    // Runs parallel to the extract's ways.
    std::vector<WayRoles> roles_;
    std::unordered_map<OsmId, OsmId> parent_;
    // Keyed by the root id, so a lookup must go through root() first.
    std::unordered_map<OsmId, std::uint32_t> index_;
    std::unordered_map<OsmId, std::uint32_t> roadOfWay_;
    // Runs parallel to the model's roads; an empty entry marks a road without a name.
    std::vector<std::optional<std::string>> roadKeys_;
    std::map<std::string, std::uint32_t, std::less<>> streetOfName_;
    mutable std::unordered_map<OsmId, const Tags*> taggedNodeIndex_;
};

// The file's name without its folder and its OpenStreetMap suffixes.
std::string stem(const std::string& path) {
    // Without a slash find_last_of gives npos, and adding one wraps it to zero, so the whole path
    // is kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // The order matters, as each suffix is tried once from the outside in: "town.osm.bz2" loses
    // ".bz2", then ".osm". A name consisting of nothing but a suffix is kept, so the fallback name
    // does not become empty.
    for (const char* suffix : {".bz2", ".gz", ".pbf", ".osm"})
        if (name.size() > std::string_view(suffix).size() && name.ends_with(suffix))
            name.resize(name.size() - std::string_view(suffix).size());
    return name;
}

}  // namespace

Model importOsm(const std::string& path) {
    if (path.empty()) throw OsmImportError("no OpenStreetMap file named");
    // A relative name is anchored to the working folder, so that neither "-"
    // (standard input) nor a name that looks like a URL is taken as anything
    // but a file.
    const std::string anchored = path.front() == '/' ? path : "./" + path;
    osmium::io::File file(anchored);
    // The format is derived from the name's suffix, so an unsuitable name is refused before the
    // file is opened. The messages show the path as the caller gave it, without the anchor.
    if (file.format() == osmium::io::file_format::unknown)
        throw OsmImportError(path + ": not an OpenStreetMap file name (.osm, .osm.bz2, .osm.gz, .pbf)");
    // The extract stays a named local because the builder only refers to it and must be finished
    // with it before it goes.
    Extract extract = readExtract(file, path);
    return ModelBuilder(extract, path).build(stem(path));
}

// The bytes must stay valid until the call returns, as the reader works on them directly. The
// source name serves both as the prefix of error messages and, unshortened, as the town's fallback
// name.
Model importOsmData(std::string_view data, const std::string& format, const std::string& source) {
    osmium::io::File file(data.data(), data.size(), format);
    if (file.format() == osmium::io::file_format::unknown)
        throw OsmImportError(source + ": unknown OpenStreetMap format \"" + format + "\"");
    Extract extract = readExtract(file, source);
    return ModelBuilder(extract, source).build(source);
}

}  // namespace map::demo
