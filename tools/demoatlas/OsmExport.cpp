/*
 * Turns a Model into an OpenStreetMap file through libosmium, and supplies the tables that pair
 * drawn map types with OSM tags. writeOsm opens a temporary file, lets one Exporter fill it and
 * then renames it. The Exporter checks the model's indexes, settles which node carries which tags,
 * and then writes nodes, ways and relations in that order. Ids are not stored in the model: they
 * follow from positions in its vectors, so the writing order and the id arithmetic in several
 * methods must stay in step.
 */
#include "tools/demoatlas/OsmExport.h"

#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/header.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/io/xml_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm/box.hpp>
#include <osmium/osm/item_type.hpp>
#include <osmium/osm/location.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapwriter/Utf8Text.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DrawnTypes.h"

namespace map::demo {

// The strings are literals, so the pointers in the rows stay valid for the whole run. writeWays
// takes its building and area tags from this same table, so a change here alters the exported file
// too.
const std::vector<OsmAreaTag>& osmAreaTags() {
    static const std::vector<OsmAreaTag> tags = {{kBuildingAreaType, "building", "yes"},
                                                 {areaType(Area::Kind::Park), "leisure", "park"},
                                                 {areaType(Area::Kind::Water), "natural", "water"}};
    return tags;
}

namespace {

// Looks the type up in osmAreaTags; a type without a row adds nothing.
void addAreaTag(std::vector<std::pair<std::string, std::string>>& tags, std::uint16_t type) {
    for (const OsmAreaTag& t : osmAreaTags())
        if (t.type == type) tags.emplace_back(t.key, t.value);
}

using Tags = std::vector<std::pair<std::string, std::string>>;

std::string utf8(const std::u16string& text) { return writer::utf8Of(text); }

// {"Nordweg", ""} gives name:de alone, both languages give three tags, and two empty names give
// none.
void addNames(Tags& tags, const Names& names) {
    if (!names.de.empty() && !names.en.empty()) tags.emplace_back("name", utf8(names.de));
    if (!names.de.empty()) tags.emplace_back("name:de", utf8(names.de));
    if (!names.en.empty()) tags.emplace_back("name:en", utf8(names.en));
}

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a new RoadKind; a value without a case ends at "road".
const char* highwayValue(RoadKind kind) {
    switch (kind) {
    case RoadKind::Motorway:
        return "motorway";
    case RoadKind::MotorwayLink:
        return "motorway_link";
    case RoadKind::Primary:
        return "primary";
    case RoadKind::Secondary:
        return "secondary";
    case RoadKind::Tertiary:
        return "tertiary";
    case RoadKind::Residential:
        return "residential";
    case RoadKind::Service:
        return "service";
    case RoadKind::Footway:
        return "footway";
    }
    return "road";
}

// Shared by osmPointTags and tagPois, so the table and the exported nodes agree on each category's
// tag. A category without a case is tagged as a restaurant.
std::pair<const char*, const char*> poiTag(PoiCategory category) {
    switch (category) {
    case PoiCategory::Restaurant:
        return {"amenity", "restaurant"};
    case PoiCategory::Cafe:
        return {"amenity", "cafe"};
    case PoiCategory::Fuel:
        return {"amenity", "fuel"};
    case PoiCategory::Pharmacy:
        return {"amenity", "pharmacy"};
    case PoiCategory::Bank:
        return {"amenity", "bank"};
    case PoiCategory::Supermarket:
        return {"shop", "supermarket"};
    case PoiCategory::Hotel:
        return {"tourism", "hotel"};
    case PoiCategory::Museum:
        return {"tourism", "museum"};
    }
    return {"amenity", "restaurant"};
}

}  // namespace

// Built once, on the first call, by a lambda whose result initialises the static. The kinds are
// written out by hand, so a new RoadKind needs an entry here as well as a case in highwayValue.
const std::vector<OsmAreaTag>& osmRoadTags() {
    static const std::vector<OsmAreaTag> tags = [] {
        std::vector<OsmAreaTag> out;
        for (RoadKind kind :
             {RoadKind::Motorway, RoadKind::MotorwayLink, RoadKind::Primary, RoadKind::Secondary,
              RoadKind::Tertiary, RoadKind::Residential, RoadKind::Service, RoadKind::Footway})
            out.push_back({roadLineType(kind), "highway", highwayValue(kind)});
        return out;
    }();
    return tags;
}

const std::vector<OsmAreaTag>& osmPointTags() {
    static const std::vector<OsmAreaTag> tags = [] {
        std::vector<OsmAreaTag> out;
        // Walks the categories by number, which needs the enumerators to run from 0 to
        // kPoiCategoryCount - 1 without gaps.
        for (int c = 0; c < kPoiCategoryCount; ++c) {
            const auto category = static_cast<PoiCategory>(c);
            const auto [key, value] = poiTag(category);
            // The record's type has 16 bits, so a type code has to stay below 65536 to arrive
            // unchanged.
            out.push_back({static_cast<std::uint16_t>(poiCategoryType(category).typeCode), key, value});
        }
        return out;
    }();
    return tags;
}

namespace {

// Degrees in units of 1e-7 from map units, rounded half away from zero.
std::int32_t toFixed(std::int32_t units) {
    // A full circle is 2^31 units and 3,600,000,000 steps of 1e-7 degree. The product needs 64
    // bits: for the largest 32-bit input it is about 7.7e18, below the limit of 9.2e18.
    const std::int64_t scaled = std::int64_t{units} * 3600000000;
    const std::int64_t turn = std::int64_t{1} << 31;
    // Integer division cuts towards zero, so half the divisor is added to the magnitude and the
    // sign put back afterwards: 1 unit is 1.68 steps and gives 2, -1 gives -2. As a unit is more
    // than one step, two different coordinates never round to the same value. 180 degrees is 2^30
    // units and becomes 1,800,000,000, which still fits in 32 bits.
    return static_cast<std::int32_t>(scaled >= 0 ? (scaled + turn / 2) / turn
                                                 : -((-scaled + turn / 2) / turn));
}

// x is the longitude and y the latitude. The integer constructor of Location takes steps of 1e-7
// degree, so no floating point comes in between.
osmium::Location location(const Node& node) { return osmium::Location(toFixed(node.x), toFixed(node.y)); }

// std::to_chars without a precision gives the shortest text that reads back as the same float,
// with a decimal point whatever the locale: 12.5f becomes "12.5".
std::string metresText(float metres) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, metres);
    if (error != std::errc()) return "0";
    return std::string(text, end);
}

// Keeps a reference to the model, which must outlive it, and serves one call of write: the way
// counter, the extra nodes and the interpolation ends are filled during that call and not reset.
class Exporter {
public:
    explicit Exporter(const Model& model) : model_(model), nodeTags_(model.nodes.size()) {}

    void write(osmium::io::Writer& writer) {
        // The order matters. Later steps index the vectors without testing, so check comes first;
        // tagPois settles the extra nodes that writeNodes writes and the end ids that writeWays
        // uses.
        check();
        tagPois();
        writeNodes(writer);
        writeWays(writer);
        writeRestrictions(writer);
        // Sends what is left below the chunk size; without it the last objects would not reach the
        // file.
        flush(writer, true);
    }

    // Uses the rounded positions that are also written. Without nodes the box stays undefined, so
    // writeOsm asks for it only when the model has some.
    osmium::Box bounds() const {
        osmium::Box box;
        for (const Node& node : model_.nodes) box.extend(location(node));
        return box;
    }

private:
    void fail(const std::string& what) const { throw OsmExportError("the model is inconsistent: " + what); }

    void checkNodes(const std::vector<std::uint32_t>& nodes, const char* what) const {
        for (std::uint32_t node : nodes)
            if (node >= model_.nodes.size())
                fail(std::string(what) + " refers to node " + std::to_string(node));
    }

    // No street at all is accepted; an index equal to the number of streets is already out of
    // range.
    void checkStreet(std::optional<std::uint32_t> street, const char* what) const {
        if (street && *street >= model_.streets.size())
            fail(std::string(what) + " refers to street " + std::to_string(*street));
    }

    void check() const {
        for (const Road& road : model_.roads) checkNodes(road.nodes, "a road");
        for (const Building& building : model_.buildings) {
            checkNodes(building.outline, "a building");
            checkStreet(building.street, "a building");
        }
        for (const Interpolation& interpolation : model_.interpolations) {
            checkNodes(interpolation.nodes, "an interpolation");
            // tagPois and writeWays treat front() and back() as two separate ends, which takes two
            // nodes.
            if (interpolation.nodes.size() < 2) fail("an interpolation has fewer than two nodes");
            checkStreet(interpolation.street, "an interpolation");
        }
        for (const Poi& poi : model_.pois) {
            checkNodes({poi.node}, "a point of interest");
            checkStreet(poi.street, "a point of interest");
        }
        for (const Area& area : model_.areas) checkNodes(area.outline, "an area");
        for (const Waterway& waterway : model_.waterways) checkNodes(waterway.nodes, "a waterway");
        // Whether via lies on both roads is not tested here; turn copes with a road that does not
        // hold it.
        for (const Restriction& restriction : model_.restrictions) {
            if (restriction.from >= model_.roads.size() || restriction.to >= model_.roads.size())
                fail("a restriction refers to a road that is not there");
            checkNodes({restriction.via}, "a restriction");
        }
    }

    // Indexes the streets directly, so the number must have passed checkStreet.
    std::string plainStreetName(std::uint32_t street) const {
        const Names& name = model_.streets[street].name;
        return utf8(name.de.empty() ? name.en : name.de);
    }

    void addAddress(Tags& tags, std::optional<std::uint32_t> street, const std::u16string& number) const {
        // An address needs both parts: a number without a street, or a street without a number,
        // writes neither tag.
        if (!street || number.empty()) return;
        tags.emplace_back("addr:street", plainStreetName(*street));
        tags.emplace_back("addr:housenumber", utf8(number));
    }

    // The id of a node at the model node's position that carries the tags:
    // the model node itself while it carries no others.
    std::int64_t tagNode(std::uint32_t node, Tags tags) {
        // Equal tags share one node, so two interpolations of one street that meet at number 9 get
        // the same end. The comparison looks at the model node alone and depends on the order of
        // the tags.
        if (nodeTags_[node].empty() || nodeTags_[node] == tags) {
            nodeTags_[node] = std::move(tags);
            return std::int64_t{node} + 1;
        }
        extraNodes_.emplace_back(node, std::move(tags));
        // The size is taken after the new entry went in: with 22 model nodes the first extra node
        // gets 22 + 1 = 23. writeNodes derives the same id from the entry's index.
        return static_cast<std::int64_t>(model_.nodes.size() + extraNodes_.size());
    }

    void tagPois() {
        for (const Poi& poi : model_.pois) {
            Tags tags;
            const auto [key, value] = poiTag(poi.category);
            tags.emplace_back(key, value);
            addNames(tags, poi.name);
            addAddress(tags, poi.street, poi.number);
            tagNode(poi.node, std::move(tags));
        }
        // Interpolation ends come after the points of interest, so where both want a node the
        // point of interest keeps it and the number moves to an extra node.
        for (const Interpolation& interpolation : model_.interpolations) {
            auto end = [&](std::uint32_t node, std::uint32_t number) {
                return tagNode(node, Tags{{"addr:street", plainStreetName(interpolation.street)},
                                          {"addr:housenumber", std::to_string(number)}});
            };
            // One pair per interpolation in model order; writeWays finds it by the same index.
            interpolationEnds_.emplace_back(end(interpolation.nodes.front(), interpolation.first),
                                            end(interpolation.nodes.back(), interpolation.last));
        }
    }

    void node(std::int64_t id, const Node& at, const Tags& tags) {
        {
            // The inner block destroys the tag list and then the node builder, because the object
            // has to be complete in the buffer before commit.
            osmium::builder::NodeBuilder builder(buffer_);
            builder.set_id(id);
            builder.set_location(location(at));
            osmium::builder::TagListBuilder tagList(builder);
            for (const auto& [key, value] : tags) tagList.add_tag(key, value);
        }
        buffer_.commit();
    }

    void writeNodes(osmium::io::Writer& writer) {
        for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
            node(static_cast<std::int64_t>(i) + 1, model_.nodes[i], nodeTags_[i]);
            flush(writer, false);
        }
        for (std::size_t i = 0; i < extraNodes_.size(); ++i) {
            node(static_cast<std::int64_t>(model_.nodes.size() + i) + 1, model_.nodes[extraNodes_[i].first],
                 extraNodes_[i].second);
            flush(writer, false);
        }
        // Town ids go on after the model's nodes and the extra ones. A centre is a position of its
        // own, not an index, so check has nothing to test for it. The towns wait in the buffer for
        // a later flush.
        std::int64_t id = static_cast<std::int64_t>(model_.nodes.size() + extraNodes_.size());
        for (const Town& town : model_.towns) {
            Tags tags{{"place", "town"}};
            addNames(tags, town.name);
            node(++id, town.centre, tags);
        }
    }

    void way(const std::vector<std::int64_t>& nodes, const Tags& tags) {
        {
            osmium::builder::WayBuilder builder(buffer_);
            builder.set_id(++wayId_);
            {
                // Node references and tags are two lists inside one way and are built one at a
                // time, so this builder's block closes before the tag list starts.
                osmium::builder::WayNodeListBuilder refs(builder);
                for (std::int64_t node : nodes) refs.add_node_ref(node);
            }
            osmium::builder::TagListBuilder tagList(builder);
            for (const auto& [key, value] : tags) tagList.add_tag(key, value);
        }
        buffer_.commit();
    }

    static std::vector<std::int64_t> ids(const std::vector<std::uint32_t>& nodes, bool ring) {
        std::vector<std::int64_t> result;
        for (std::uint32_t node : nodes) result.push_back(std::int64_t{node} + 1);
        // An OSM area is a way that ends on the node it began with: the outline {0, 1, 2} becomes
        // 1, 2, 3, 1. An empty outline stays empty, as front() needs an element.
        if (ring && !result.empty()) result.push_back(result.front());
        return result;
    }

    void writeWays(osmium::io::Writer& writer) {
        // Roads must be the first ways: road i then gets id i + 1, which writeRestrictions relies
        // on without looking anything up.
        for (const Road& road : model_.roads) {
            Tags tags{{"highway", highwayValue(road.kind)}};
            addNames(tags, road.name);
            if (!road.ref.empty()) tags.emplace_back("ref", utf8(road.ref));
            // Without a tag, readers following the usual OSM rules take a roundabout or a motorway
            // as one-way, so a two-way one has to say no.
            if (road.oneWay)
                tags.emplace_back("oneway", "yes");
            else if (road.roundabout || road.kind == RoadKind::Motorway)
                tags.emplace_back("oneway", "no");  // against what the kind implies
            if (road.roundabout) tags.emplace_back("junction", "roundabout");
            if (road.bridge) tags.emplace_back("bridge", "yes");
            if (road.tunnel) tags.emplace_back("tunnel", "yes");
            way(ids(road.nodes, false), tags);
            flush(writer, false);
        }
        for (const Building& building : model_.buildings) {
            Tags tags;
            addAreaTag(tags, kBuildingAreaType);
            if (building.heightMetres > 0) tags.emplace_back("height", metresText(building.heightMetres));
            addAddress(tags, building.street, building.number);
            way(ids(building.outline, true), tags);
            flush(writer, false);
        }
        for (std::size_t i = 0; i < model_.interpolations.size(); ++i) {
            const Interpolation& interpolation = model_.interpolations[i];
            std::vector<std::int64_t> nodes = ids(interpolation.nodes, false);
            // An end may sit on an extra node, so the ids settled in tagPois replace the plain
            // ones; the nodes between keep index + 1.
            nodes.front() = interpolationEnds_[i].first;
            nodes.back() = interpolationEnds_[i].second;
            const char* scheme = interpolation.scheme == Interpolation::Scheme::Odd    ? "odd"
                                 : interpolation.scheme == Interpolation::Scheme::Even ? "even"
                                                                                       : "all";
            way(nodes, Tags{{"addr:interpolation", scheme}});
            flush(writer, false);
        }
        for (const Area& area : model_.areas) {
            Tags tags;
            addAreaTag(tags, areaType(area.kind));
            addNames(tags, area.name);
            way(ids(area.outline, true), tags);
            flush(writer, false);
        }
        for (const Waterway& waterway : model_.waterways) {
            Tags tags{{"waterway", "river"}};
            addNames(tags, waterway.name);
            way(ids(waterway.nodes, false), tags);
            flush(writer, false);
        }
    }

    // The road's neighbour of `via` on the side a driver comes from (from
    // side) or goes to: a road that passes through is taken in its node order.
    const Node* neighbour(const Road& road, std::uint32_t via, bool incoming) const {
        // The first match counts if the road visits via more than once. The result is null when
        // via is not on the road or is its single node.
        auto at = std::find(road.nodes.begin(), road.nodes.end(), via);
        if (at == road.nodes.end()) return nullptr;
        const bool last = at + 1 == road.nodes.end();
        const bool first = at == road.nodes.begin();
        if (first && last) return nullptr;
        // The way in prefers the node before via and the way out the node after it; at an end of
        // the road the one neighbour serves for both. With via 1, the road {0, 1, 2} gives 0 in
        // and 2 out, and {3, 1} gives 3 both times.
        const bool before = incoming ? !first : last;
        return &model_.nodes[before ? *(at - 1) : *(at + 1)];
    }

    // The turn's name from the angle between the way in and the way out.
    std::string turn(const Restriction& restriction) const {
        const Node& via = model_.nodes[restriction.via];
        const Node* in = neighbour(model_.roads[restriction.from], restriction.via, true);
        const Node* out = neighbour(model_.roads[restriction.to], restriction.via, false);
        std::string name = "straight_on";
        if (in && out) {
            // Map units to radians: 2^30 units are 180 degrees.
            const double degreesToRadians = std::numbers::pi / 1073741824.0;
            // A step of longitude is shorter on the ground away from the equator, so east-west
            // differences shrink by the cosine of the latitude. At 50 degrees north (factor 0.64)
            // a driver going east who leaves 2 units east and 1 north turns by 38 degrees and not
            // 27, which makes it a left turn.
            const double shrink = std::cos(via.y * degreesToRadians);
            // Converting to double before subtracting keeps the difference of two 32-bit values
            // from overflowing.
            const double ax = (via.x - static_cast<double>(in->x)) * shrink,
                         ay = via.y - static_cast<double>(in->y);
            const double bx = (out->x - static_cast<double>(via.x)) * shrink,
                         by = out->y - static_cast<double>(via.y);
            // Taken from the cross and dot products of way in and way out: 0 is straight ahead,
            // positive turns left because y grows northwards, and 180 either way goes back.
            // Exactly 30 still counts as straight on.
            const double angle = std::atan2(ax * by - ay * bx, ax * bx + ay * by) * 180 / std::numbers::pi;
            if (std::abs(angle) > 150)
                name = "u_turn";
            else if (angle > 30)
                name = "left_turn";
            else if (angle < -30)
                name = "right_turn";
        } else if (restriction.from == restriction.to) {
            // With a neighbour missing there is no angle; the same road in and out then counts as
            // turning back, and otherwise straight_on remains.
            name = "u_turn";
        }
        return (restriction.kind == Restriction::Kind::No ? "no_" : "only_") + name;
    }

    void writeRestrictions(osmium::io::Writer& writer) {
        std::int64_t id = 0;
        for (const Restriction& restriction : model_.restrictions) {
            {
                osmium::builder::RelationBuilder builder(buffer_);
                builder.set_id(++id);
                {
                    osmium::builder::RelationMemberListBuilder members(builder);
                    // The ids repeat the arithmetic of writeNodes and writeWays. via names the
                    // model node, the one the road ways refer to, and not an extra node at the
                    // same position.
                    members.add_member(osmium::item_type::way, std::int64_t{restriction.from} + 1, "from");
                    members.add_member(osmium::item_type::node, std::int64_t{restriction.via} + 1, "via");
                    members.add_member(osmium::item_type::way, std::int64_t{restriction.to} + 1, "to");
                }
                osmium::builder::TagListBuilder tags(builder);
                tags.add_tag("type", "restriction");
                tags.add_tag("restriction", turn(restriction));
            }
            buffer_.commit();
            flush(writer, false);
        }
    }

    // Called between objects, when no builder is open on the buffer. The move gives the buffer
    // away, so a fresh one has to replace it before the next object.
    void flush(osmium::io::Writer& writer, bool all) {
        if (!all && buffer_.committed() < kChunk) return;
        writer(std::move(buffer_));
        buffer_ = osmium::memory::Buffer(kChunk * 2, osmium::memory::Buffer::auto_grow::yes);
    }

    // 4 MiB per hand-over. Buffers start at twice that and can grow, so an object that crosses the
    // mark still fits.
    static constexpr std::size_t kChunk = 4u << 20;
    const Model& model_;
    // One entry per model node, empty where it has no tags. extraNodes_ pairs the index of the
    // model node that lends its position with the tags.
    std::vector<Tags> nodeTags_;
    std::vector<std::pair<std::uint32_t, Tags>> extraNodes_;
    std::vector<std::pair<std::int64_t, std::int64_t>> interpolationEnds_;
    std::int64_t wayId_ = 0;
    osmium::memory::Buffer buffer_{kChunk * 2, osmium::memory::Buffer::auto_grow::yes};
};

// format: libosmium's name of the file format.
void writeOsm(const Model& model, const std::string& path, const char* format) {
    const std::string part = path + ".part";
    try {
        Exporter exporter(model);
        osmium::io::Header header;
        header.set("generator", "Orvalis demo atlas");
        if (!model.nodes.empty()) header.add_box(exporter.bounds());
        // The format has to be named, since the suffix .part does not tell it. The file is opened
        // before the exporter checks the model, so an inconsistent model also leaves a temporary
        // file for the handler to remove.
        osmium::io::Writer writer(osmium::io::File(part, format), header, osmium::io::overwrite::allow);
        exporter.write(writer);
        // close waits for the background writing and throws its errors; the destructor would
        // swallow them, and a cut-off file could be renamed into place.
        writer.close();
    } catch (const std::exception& error) {
        // Leaving the try block has destroyed the writer, so the file is closed by now. An
        // OsmExportError passes on unchanged, and other exceptions are wrapped with the path.
        std::remove(part.c_str());
        if (dynamic_cast<const OsmExportError*>(&error)) throw;
        throw OsmExportError(path + ": cannot be written: " + error.what());
    }
    // The path itself is first touched here. On POSIX systems rename replaces an existing file in
    // one step, so a reader sees the earlier file or the whole new one.
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        throw OsmExportError(path + ": cannot be put in place");
    }
}

}  // namespace

void writeOsmXml(const Model& model, const std::string& path) { writeOsm(model, path, "osm"); }

void writeOsmPbf(const Model& model, const std::string& path) { writeOsm(model, path, "pbf"); }

}  // namespace map::demo
