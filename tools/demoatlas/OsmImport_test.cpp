/*
 * Checks the import from outside: OpenStreetMap XML written by hand goes into a temporary folder,
 * importOsm reads it back, and the resulting Model is compared with values worked out here. osm()
 * wraps a body of nodes, ways and relations, importText() writes and imports it, and at() and
 * pos() bring expected and imported positions into one comparable form. Roads, buildings and
 * points of interest are looked up by index, so many expectations depend on the order in which a
 * body lists its elements. The hamlet serves two tests, one checking its model in detail and one
 * comparing it across file formats. The last test needs extracts installed on the machine.
 */
#include "tools/demoatlas/OsmImport.h"

#include <gtest/gtest.h>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/TempFolder.h"
#include "tools/demoatlas/testing/DebianExtracts.h"
#include "tools/demoatlas/testing/ModelText.h"

namespace map::demo {
namespace {

using testing::modelText;
using testing::utf8;

// A position in map units at the maps' precision (2^7 units a step with 24
// coordinate bits), by floating point, apart from the import's integers.
std::int32_t units(double degrees) {
    // Dividing by 128 before rounding and multiplying after it puts the result on a whole step,
    // where rounding to single units would leave the low seven bits set. lround takes halves away
    // from zero, so southern and western positions mirror northern and eastern ones.
    return static_cast<std::int32_t>(std::lround(degrees * kUnitsPerDegree / 128.0) * 128);
}

using Position = std::pair<std::int32_t, std::int32_t>;

// Takes longitude first, to match x and y, while the XML in the tests writes lat before lon.
// Swapping the two arguments still compiles and gives a wrong position.
Position at(double lon, double lat) { return {units(lon), units(lat)}; }
// Keeps the place alone, so two nodes with different indexes on one position compare equal here.
// Where a shared node matters, the tests compare the indexes instead.
Position pos(const Node& node) { return {node.x, node.y}; }

// The body goes in as it is, without escaping, so it must already be well-formed XML. Characters
// such as & or < inside a tag value have to be written as entities by the caller.
std::string osm(const std::string& body) {
    return "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"hand\">\n" + body +
           "</osm>\n";
}

// The suffix of `name` matters, since importOsm picks the format from it, and the stem can become
// the town's name.
Model importText(const os::testing::TempFolder& folder, const std::string& name, const std::string& text) {
    const std::string path = folder.hostOf(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the import opens the file. A named stream would still be open then and could hold back its
    // last bytes.
    std::ofstream(path, std::ios::binary) << text;
    return importOsm(path);
}

// Packs every case into one extract and imports it once. The roads are then matched to the cases
// by position, which works because the import keeps the roads in way order and leaves out the ways
// that are no roads.
TEST(OsmImport, RoadTagsGiveKindDirectionFlagsAndNames) {
    struct Case {
        std::string tags;
        std::optional<RoadKind> kind;  // none: not a road
        std::string flags;             // oneway, reversed, roundabout, bridge, tunnel
        std::string de, en;
    };
    // The kinds are coarser than the highway values: trunk counts as Primary, and link roads share
    // the kind of their main road except for motorway_link. A plain motorway is one-way without
    // being tagged so, and oneway=no lifts that. An unknown value such as "reversible" leaves the
    // road two-way. For names, German prefers name:de and English name:en, each falling back to
    // the plain name, so "Rue Haute" with name:de "Hochstraße" gives both.
    const std::vector<Case> cases = {
        {R"(<tag k="highway" v="motorway"/>)", RoadKind::Motorway, "oneway", "", ""},
        {R"(<tag k="highway" v="motorway"/><tag k="oneway" v="no"/>)", RoadKind::Motorway, "", "", ""},
        {R"(<tag k="highway" v="motorway_link"/>)", RoadKind::MotorwayLink, "", "", ""},
        {R"(<tag k="highway" v="trunk"/>)", RoadKind::Primary, "", "", ""},
        {R"(<tag k="highway" v="trunk_link"/>)", RoadKind::Primary, "", "", ""},
        {R"(<tag k="highway" v="primary"/>)", RoadKind::Primary, "", "", ""},
        {R"(<tag k="highway" v="primary_link"/>)", RoadKind::Primary, "", "", ""},
        {R"(<tag k="highway" v="secondary"/>)", RoadKind::Secondary, "", "", ""},
        {R"(<tag k="highway" v="secondary_link"/>)", RoadKind::Secondary, "", "", ""},
        {R"(<tag k="highway" v="tertiary"/>)", RoadKind::Tertiary, "", "", ""},
        {R"(<tag k="highway" v="tertiary_link"/>)", RoadKind::Tertiary, "", "", ""},
        {R"(<tag k="highway" v="residential"/>)", RoadKind::Residential, "", "", ""},
        {R"(<tag k="highway" v="unclassified"/>)", RoadKind::Residential, "", "", ""},
        {R"(<tag k="highway" v="living_street"/>)", RoadKind::Residential, "", "", ""},
        {R"(<tag k="highway" v="road"/>)", RoadKind::Residential, "", "", ""},
        {R"(<tag k="highway" v="service"/>)", RoadKind::Service, "", "", ""},
        {R"(<tag k="highway" v="footway"/>)", RoadKind::Footway, "", "", ""},
        {R"(<tag k="highway" v="path"/>)", RoadKind::Footway, "", "", ""},
        {R"(<tag k="highway" v="pedestrian"/>)", RoadKind::Footway, "", "", ""},
        {R"(<tag k="highway" v="cycleway"/>)", RoadKind::Footway, "", "", ""},
        {R"(<tag k="highway" v="steps"/>)", RoadKind::Footway, "", "", ""},
        {R"(<tag k="highway" v="track"/>)", RoadKind::Footway, "", "", ""},
        {R"(<tag k="highway" v="bus_stop"/>)", std::nullopt, "", "", ""},
        {R"(<tag k="highway" v="construction"/>)", std::nullopt, "", "", ""},
        {R"(<tag k="railway" v="rail"/>)", std::nullopt, "", "", ""},
        {R"(<tag k="highway" v="residential"/><tag k="oneway" v="yes"/>)", RoadKind::Residential, "oneway",
         "", ""},
        {R"(<tag k="highway" v="residential"/><tag k="oneway" v="1"/>)", RoadKind::Residential, "oneway", "",
         ""},
        {R"(<tag k="highway" v="residential"/><tag k="oneway" v="true"/>)", RoadKind::Residential, "oneway",
         "", ""},
        {R"(<tag k="highway" v="residential"/><tag k="oneway" v="-1"/>)", RoadKind::Residential,
         "oneway reversed", "", ""},
        {R"(<tag k="highway" v="residential"/><tag k="oneway" v="reversible"/>)", RoadKind::Residential, "",
         "", ""},
        {R"(<tag k="highway" v="primary"/><tag k="junction" v="roundabout"/>)", RoadKind::Primary,
         "oneway roundabout", "", ""},
        {R"(<tag k="highway" v="primary"/><tag k="bridge" v="viaduct"/>)", RoadKind::Primary, "bridge", "",
         ""},
        {R"(<tag k="highway" v="primary"/><tag k="bridge" v="no"/><tag k="tunnel" v="yes"/>)",
         RoadKind::Primary, "tunnel", "", ""},
        {R"(<tag k="highway" v="residential"/><tag k="name" v="Lindenweg"/>)", RoadKind::Residential, "",
         "Lindenweg", "Lindenweg"},
        {R"(<tag k="highway" v="residential"/><tag k="name" v="Marktplatz"/><tag k="name:en" v="Market Square"/>)",
         RoadKind::Residential, "", "Marktplatz", "Market Square"},
        {R"(<tag k="highway" v="residential"/><tag k="name:de" v="Brückenstraße"/><tag k="name:en" v="Bridge Street"/>)",
         RoadKind::Residential, "", "Brückenstraße", "Bridge Street"},
        {R"(<tag k="highway" v="residential"/><tag k="name" v="Rue Haute"/><tag k="name:de" v="Hochstraße"/>)",
         RoadKind::Residential, "", "Hochstraße", "Rue Haute"},
    };
    // Each case is a way of two nodes of its own, going east.
    std::string body;
    // Case i gets nodes 2i+1 and 2i+2 on a latitude of its own, so for i = 3 nodes 7 and 8 lie at
    // 50.003. The rows are 0.001 degrees apart, about 47 steps of the rounding, and the two ends
    // of a row equally so. No nodes merge, and no two cases share a junction.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const double lat = 50 + 0.001 * static_cast<double>(i);
        body += "<node id=\"" + std::to_string(2 * i + 1) + "\" lat=\"" + std::to_string(lat) +
                "\" lon=\"8.0\"/>\n";
        body += "<node id=\"" + std::to_string(2 * i + 2) + "\" lat=\"" + std::to_string(lat) +
                "\" lon=\"8.001\"/>\n";
    }
    // The ways follow in a second loop so that all nodes come first, the usual order of an OSM
    // file. Way ids start at 1, which makes case i way i + 1.
    for (std::size_t i = 0; i < cases.size(); ++i)
        body += "<way id=\"" + std::to_string(i + 1) + "\"><nd ref=\"" + std::to_string(2 * i + 1) +
                "\"/><nd ref=\"" + std::to_string(2 * i + 2) + "\"/>" + cases[i].tags + "</way>\n";
    os::testing::TempFolder folder("osm-import");
    const Model model = importText(folder, "roads.osm", osm(body));

    // Counts the roads consumed so far. It falls behind the case number after each case that is no
    // road.
    std::size_t road = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        if (!c.kind) continue;
        // An assertion that ends the test, since the next line would otherwise index past the end
        // when a road is missing.
        ASSERT_LT(road, model.roads.size());
        const Road& r = model.roads[road++];
        EXPECT_EQ(r.kind, *c.kind);
        // A plain substring search, which works because no flag name is contained in another.
        // "oneway reversed" answers true for both of its words, and a new flag has to keep this
        // property.
        auto flag = [&](const char* name) { return c.flags.find(name) != std::string::npos; };
        EXPECT_EQ(r.oneWay, flag("oneway"));
        EXPECT_EQ(r.roundabout, flag("roundabout"));
        EXPECT_EQ(r.bridge, flag("bridge"));
        EXPECT_EQ(r.tunnel, flag("tunnel"));
        EXPECT_EQ(utf8(r.name.de), c.de);
        EXPECT_EQ(utf8(r.name.en), c.en);
        ASSERT_EQ(r.nodes.size(), 2u);
        // The ways are drawn from 8.0 to 8.001 degrees, so x grows along an unreversed road. With
        // oneway=-1 the import is expected to turn the node order round and still set oneWay, so
        // that the direction of travel always follows the node order.
        const bool goesEast = model.nodes[r.nodes[0]].x < model.nodes[r.nodes[1]].x;
        EXPECT_EQ(goesEast, !flag("reversed"));
    }
    // Catches what the loop can't see: a surplus road at the end, such as one made from a way that
    // should have been skipped.
    EXPECT_EQ(road, model.roads.size());
}

// A hamlet with one of each thing the import reads.
const char* const kHamlet = R"(
<node id="1" lat="50.0" lon="8.0"/>
<node id="2" lat="50.0" lon="8.002"/>
<node id="3" lat="50.0" lon="8.004"/>
<node id="4" lat="50.002" lon="8.002"/>
<node id="5" lat="49.998" lon="8.002"/>
<node id="10" lat="50.0005" lon="8.0005"/>
<node id="11" lat="50.0005" lon="8.0010"/>
<node id="12" lat="50.0010" lon="8.0010"/>
<node id="13" lat="50.0010" lon="8.0005"/>
<node id="20" lat="49.9995" lon="8.0005"/>
<node id="21" lat="49.9995" lon="8.0010"/>
<node id="22" lat="49.9990" lon="8.0010"/>
<node id="23" lat="49.9990" lon="8.0005"/>
<node id="30" lat="50.0003" lon="8.0025">
  <tag k="addr:housenumber" v="1"/><tag k="addr:street" v="Hauptstraße"/>
</node>
<node id="31" lat="50.0003" lon="8.0035">
  <tag k="addr:housenumber" v="9"/><tag k="addr:street" v="Hauptstraße"/>
</node>
<node id="40" lat="50.0004" lon="8.003">
  <tag k="amenity" v="cafe"/><tag k="name" v="Café Linde"/><tag k="name:en" v="Linden Café"/>
  <tag k="addr:street" v="Hauptstraße"/><tag k="addr:housenumber" v="4a"/>
</node>
<node id="41" lat="50.0004" lon="8.0032"><tag k="amenity" v="parking"/></node>
<node id="42" lat="50.0004" lon="8.0034"><tag k="tourism" v="museum"/></node>
<node id="50" lat="50.001" lon="8.003"><tag k="place" v="village"/><tag k="name" v="Kleindorf"/></node>
<node id="51" lat="50.001" lon="8.0031"><tag k="place" v="town"/><tag k="name" v="Großstadt"/></node>
<node id="52" lat="50.001" lon="8.0032"><tag k="place" v="hamlet"/><tag k="name" v="Weiler"/></node>
<node id="70" lat="50.0058" lon="8.0058">
  <tag k="addr:housenumber" v="8"/><tag k="addr:street" v="Hauptstraße"/>
</node>
<node id="71" lat="50.0052" lon="8.0052">
  <tag k="addr:housenumber" v="6"/><tag k="addr:street" v="Hauptstraße"/>
</node>
<node id="72" lat="50.0053" lon="8.0053">
  <tag k="addr:housenumber" v="6b"/><tag k="addr:street" v="Hauptstraße"/>
</node>
<node id="80" lat="50.005" lon="8.005"/>
<node id="81" lat="50.005" lon="8.006"/>
<node id="82" lat="50.0055" lon="8.006"/>
<node id="83" lat="50.0055" lon="8.0055"/>
<node id="84" lat="50.006" lon="8.0055"/>
<node id="85" lat="50.006" lon="8.005"/>
<node id="60" lat="50.003" lon="8.0"/>
<node id="61" lat="50.003" lon="8.004"/>
<node id="62" lat="50.004" lon="8.004"/>
<way id="100"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/><tag k="name" v="Hauptstraße"/></way>
<way id="101"><nd ref="2"/><nd ref="3"/><tag k="highway" v="residential"/><tag k="name" v="Hauptstraße"/></way>
<way id="102"><nd ref="4"/><nd ref="2"/><nd ref="5"/><tag k="highway" v="tertiary"/><tag k="name" v="Kirchgasse"/></way>
<way id="103"><nd ref="5"/><nd ref="3"/><tag k="highway" v="service"/></way>
<way id="110"><nd ref="10"/><nd ref="11"/><nd ref="12"/><nd ref="13"/><nd ref="10"/>
  <tag k="building" v="house"/><tag k="height" v="12 m"/>
  <tag k="addr:street" v="Hauptstraße"/><tag k="addr:housenumber" v="2"/>
</way>
<way id="111"><nd ref="20"/><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="20"/>
  <tag k="building" v="yes"/><tag k="building:levels" v="3"/>
  <tag k="addr:street" v="Elsewhere Road"/><tag k="addr:housenumber" v="7"/>
  <tag k="amenity" v="restaurant"/><tag k="name" v="Zur Post"/>
</way>
<way id="112"><nd ref="10"/><nd ref="11"/><nd ref="12"/><tag k="building" v="yes"/></way>
<way id="113"><nd ref="20"/><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="20"/><tag k="building" v="no"/></way>
<way id="114"><nd ref="80"/><nd ref="81"/><nd ref="82"/><nd ref="83"/><nd ref="84"/><nd ref="85"/><nd ref="80"/>
  <tag k="building" v="yes"/>
</way>
<way id="120"><nd ref="30"/><nd ref="31"/><tag k="addr:interpolation" v="odd"/></way>
<way id="130"><nd ref="60"/><nd ref="61"/><nd ref="62"/><nd ref="60"/><tag k="leisure" v="park"/><tag k="name" v="Stadtpark"/></way>
<way id="131"><nd ref="60"/><nd ref="62"/><nd ref="61"/><nd ref="60"/><tag k="natural" v="water"/></way>
<way id="132"><nd ref="60"/><nd ref="61"/><tag k="waterway" v="stream"/><tag k="name" v="Mühlbach"/></way>
<way id="133"><nd ref="61"/><nd ref="62"/><tag k="waterway" v="ditch"/></way>
<relation id="200"><member type="way" ref="100" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="102" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/></relation>
<relation id="201"><member type="way" ref="101" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="100" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="only_straight_on"/></relation>
<relation id="202"><member type="way" ref="100" role="from"/><member type="way" ref="101" role="via"/>
  <member type="way" ref="103" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_u_turn"/></relation>
<relation id="203"><member type="way" ref="100" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="999" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_right_turn"/></relation>
<relation id="204"><member type="way" ref="100" role="from"/><member type="node" ref="3" role="via"/>
  <member type="way" ref="103" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/></relation>
<relation id="205"><member type="way" ref="102" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="101" role="to"/><tag k="type" v="multipolygon"/><tag k="restriction" v="no_left_turn"/></relation>
)";

// The indexes below follow the order of the hamlet's ways. Ways 100 to 103 are roads 0 to 3, and
// ways 110, 111 and 114 are buildings 0 to 2. Inserting a way among them shifts the numbers that
// follow.
TEST(OsmImport, HamletGivesStreetsAddressesPoisAreasAndRestrictions) {
    os::testing::TempFolder folder("osm-import");
    const Model model = importText(folder, "hamlet.osm", osm(kHamlet));
    // at() throws on an index past the end, so a bad node index fails the test rather than reading
    // outside the vector.
    auto node = [&](std::uint32_t index) { return pos(model.nodes.at(index)); };

    // The town: the most important place's name, the bounds of everything.
    ASSERT_EQ(model.towns.size(), 1u);
    // The town node wins over the village listed before it and the hamlet after it, so neither the
    // first nor the last place in the file is simply taken.
    EXPECT_EQ(utf8(model.towns[0].name.de), "Großstadt");
    EXPECT_EQ(pos(model.towns[0].centre), at(8.0031, 50.001));
    // The corners come from different elements: node 1 gives the western edge, node 5 on
    // Kirchgasse the southern, and the outline of way 114 the eastern and northern. Bounds taken
    // from the roads alone would stop at 8.004 and 50.002.
    EXPECT_EQ(pos(model.towns[0].min), at(8.0, 49.998));
    EXPECT_EQ(pos(model.towns[0].max), at(8.006, 50.006));

    // Two roads of one name are one street; the service road has none.
    ASSERT_EQ(model.roads.size(), 4u);
    // Hauptstraße is street 0 because its first road comes first in the file, and Kirchgasse is
    // street 1. The later checks on addresses rely on this numbering.
    ASSERT_EQ(model.streets.size(), 2u);
    EXPECT_EQ(utf8(model.streets[0].name.de), "Hauptstraße");
    EXPECT_EQ(model.streets[0].roads, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(model.streets[1].roads, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(model.roads[0].street, 0u);
    EXPECT_EQ(model.roads[2].street, 1u);
    EXPECT_FALSE(model.roads[3].street);
    // Roads meet at their shared nodes.
    EXPECT_EQ(model.roads[0].nodes[1], model.roads[1].nodes[0]);
    // Kirchgasse runs through nodes 4, 2 and 5, so it crosses Hauptstraße at its middle node. The
    // indexes are compared, not the positions, because two separate nodes on one spot would not
    // connect the roads.
    EXPECT_EQ(model.roads[0].nodes[1], model.roads[2].nodes[1]);
    EXPECT_EQ(node(model.roads[0].nodes[1]), at(8.002, 50.0));

    // Only the closed buildings; heights in metres or from the levels; an
    // address on a street the extract lacks is dropped.  The L-shaped
    // building takes the first address node inside it, not the one in the
    // corner its outline leaves out.
    ASSERT_EQ(model.buildings.size(), 3u);
    // The tag reads "12 m", so the unit has to be dropped. Building 1 has no height but three
    // levels, and at three metres a level this gives the 9 expected below. Both values are exact
    // as floats, so plain equality is enough.
    EXPECT_EQ(model.buildings[0].heightMetres, 12.0f);
    EXPECT_EQ(model.buildings[0].street, 0u);
    EXPECT_EQ(utf8(model.buildings[0].number), "2");
    // The way lists five references, the last repeating the first. The outline keeps four and is
    // closed implicitly. Its third node is the corner at 8.0010, 50.0010.
    ASSERT_EQ(model.buildings[0].outline.size(), 4u);
    EXPECT_EQ(node(model.buildings[0].outline[2]), at(8.001, 50.001));
    EXPECT_EQ(model.buildings[1].heightMetres, 9.0f);
    // The address names "Elsewhere Road", which no road here carries. The number goes along with
    // the street, as a number without its street would mean nothing.
    EXPECT_FALSE(model.buildings[1].street);
    EXPECT_TRUE(model.buildings[1].number.empty());
    // Three address nodes lie within the bounding box of the L. Number 8 at 8.0058, 50.0058 falls
    // in the notch, so testing the box alone would pick it, as it comes first. Numbers 6 and 6b
    // both lie inside the outline, and 6 wins by file order.
    EXPECT_EQ(model.buildings[2].street, 0u);
    EXPECT_EQ(utf8(model.buildings[2].number), "6");

    // The interpolation way carries no street or numbers of its own. Both come from its end nodes
    // 30 and 31, numbered 1 and 9 on Hauptstraße.
    ASSERT_EQ(model.interpolations.size(), 1u);
    EXPECT_EQ(model.interpolations[0].street, 0u);
    EXPECT_EQ(model.interpolations[0].first, 1u);
    EXPECT_EQ(model.interpolations[0].last, 9u);
    EXPECT_EQ(model.interpolations[0].scheme, Interpolation::Scheme::Odd);
    EXPECT_EQ(node(model.interpolations[0].nodes.back()), at(8.0035, 50.0003));

    // Points of interest on nodes first, then those of ways at the way's
    // centroid; parking is none of the categories.
    ASSERT_EQ(model.pois.size(), 3u);
    EXPECT_EQ(model.pois[0].category, PoiCategory::Cafe);
    EXPECT_EQ(utf8(model.pois[0].name.de), "Café Linde");
    EXPECT_EQ(utf8(model.pois[0].name.en), "Linden Café");
    EXPECT_EQ(model.pois[0].street, 0u);
    EXPECT_EQ(utf8(model.pois[0].number), "4a");
    EXPECT_EQ(node(model.pois[0].node), at(8.003, 50.0004));
    EXPECT_EQ(model.pois[1].category, PoiCategory::Museum);
    EXPECT_FALSE(model.pois[1].street);
    EXPECT_EQ(model.pois[2].category, PoiCategory::Restaurant);
    // The centre of the four corners, halfway between 8.0005 and 8.0010 and between 49.9990 and
    // 49.9995. Counting the repeated first node twice would give 8.0007, 49.9993, more than two
    // steps off in each direction.
    EXPECT_EQ(node(model.pois[2].node), at(8.00075, 49.99925));

    // Park and water use the same three nodes in opposite order, so a ring is accepted whichever
    // way it turns.
    ASSERT_EQ(model.areas.size(), 2u);
    EXPECT_EQ(model.areas[0].kind, Area::Kind::Park);
    EXPECT_EQ(utf8(model.areas[0].name.en), "Stadtpark");
    EXPECT_EQ(model.areas[0].outline.size(), 3u);
    EXPECT_EQ(model.areas[1].kind, Area::Kind::Water);
    // The stream is kept and the ditch is not.
    ASSERT_EQ(model.waterways.size(), 1u);
    EXPECT_EQ(utf8(model.waterways[0].name.de), "Mühlbach");

    // A via way, a missing road, a via node off the roads and a relation of
    // another type give nothing.
    ASSERT_EQ(model.restrictions.size(), 2u);
    EXPECT_EQ(model.restrictions[0].kind, Restriction::Kind::No);
    // From and to are road indexes and not way ids: way 100 is road 0 and way 102 is road 2. The
    // via is an index into the model's nodes, hence the lookup.
    EXPECT_EQ(model.restrictions[0].from, 0u);
    EXPECT_EQ(model.restrictions[0].to, 2u);
    EXPECT_EQ(node(model.restrictions[0].via), at(8.002, 50.0));
    EXPECT_EQ(model.restrictions[1].kind, Restriction::Kind::Only);
    EXPECT_EQ(model.restrictions[1].from, 1u);
    EXPECT_EQ(model.restrictions[1].to, 0u);
}

TEST(OsmImport, PositionsAreRoundedAndNeighboursOnOnePositionMerged) {
    // 151.2103 and 151.21031 degrees fall on one step of 2^7 units (about
    // 2.1e-5 degrees); the second node is also the side road's end, which
    // must stay a junction.  The footway collapses to one node.
    const std::string body = R"(
<node id="1" lat="-33.8688" lon="151.2093"/>
<node id="2" lat="-33.8688" lon="151.2103"/>
<node id="3" lat="-33.8688" lon="151.21031"/>
<node id="4" lat="-33.8698" lon="151.2113"/>
<node id="5" lat="-33.8678" lon="151.2103"/>
<node id="6" lat="-33.86781" lon="151.210305"/>
<way id="1"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><tag k="highway" v="primary"/></way>
<way id="2"><nd ref="3"/><nd ref="5"/><tag k="highway" v="residential"/></way>
<way id="3"><nd ref="5"/><nd ref="6"/><tag k="highway" v="footway"/></way>
)";
    os::testing::TempFolder folder("osm-import");
    const Model model = importText(folder, "sydney.osm", osm(body));
    // The footway's ends at 151.2103 and 151.210305, 0.00001 degrees of latitude apart, round to
    // one position. One node is left of it, so the road is gone.
    ASSERT_EQ(model.roads.size(), 2u);
    const std::vector<std::uint32_t>& primary = model.roads[0].nodes;
    // Counted in steps of 360/2^24 degrees, 151.2103 is about 7046910.7 and 151.21031 about
    // 7046911.2, so both round to 7046911. The four nodes of the way become three, with no segment
    // of zero length between them.
    ASSERT_EQ(primary.size(), 3u);
    EXPECT_EQ(pos(model.nodes[primary[0]]), at(151.2093, -33.8688));
    EXPECT_EQ(pos(model.nodes[primary[1]]), at(151.2103, -33.8688));
    EXPECT_EQ(pos(model.nodes[primary[2]]), at(151.2113, -33.8698));
    // The side road refers to node 3, which was merged with node 2. If merging only dropped the
    // node from the primary road, the side road would keep an index of its own and the junction
    // would be lost.
    EXPECT_EQ(model.roads[1].nodes[0], primary[1]);
    for (const Node& n : model.nodes) {
        // The remainder also works for the negative y of a southern latitude, since a multiple of
        // 128 leaves 0 whatever its sign.
        EXPECT_EQ(n.x % 128, 0);
        EXPECT_EQ(n.y % 128, 0);
    }
    EXPECT_EQ(model.coordinateBits, 24);
    // The extract has no place node, so the name comes from sydney.osm without its suffix, and the
    // English name is filled as well.
    EXPECT_EQ(utf8(model.towns[0].name.en), "sydney");
}

// Each case must fail as a whole, with an OsmImportError whose text starts with the path and
// contains the given message.
TEST(OsmImport, DamagedExtractsGiveAnErrorNamingTheProblem) {
    const std::string nodes = R"(<node id="1" lat="50.0" lon="8.0"/><node id="2" lat="50.0" lon="8.001"/>)";
    // `message` is a part of the expected text, so wording around it may change without breaking
    // the test.
    struct Case {
        std::string name;
        std::string file;  // the file's name in the folder; empty: not written
        std::string text;
        std::string message;
    };
    // Way 8 is a fence and still has to refer to existing nodes, so references are checked on ways
    // that give nothing to the model. The collapsing road's ends are 0.000005 degrees apart, under
    // a quarter of a step, which leaves it too short and the extract without roads. The cut at 150
    // characters falls just after the two nodes, two characters into the way's opening tag, so the
    // XML ends in the middle of an element.
    const std::vector<Case> cases = {
        {"missing node", "a.osm",
         osm(nodes + R"(<way id="7"><nd ref="1"/><nd ref="99"/><tag k="highway" v="primary"/></way>)"),
         "way 7 refers to node 99, which is not in the file"},
        {"missing node of a way that is no road", "a.osm",
         osm(nodes + R"(<way id="7"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>
                        <way id="8"><nd ref="98"/><nd ref="2"/><tag k="barrier" v="fence"/></way>)"),
         "way 8 refers to node 98"},
        {"empty way", "a.osm",
         osm(nodes + R"(<way id="7"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>
                        <way id="9"><tag k="highway" v="primary"/></way>)"),
         "way 9 has no nodes"},
        {"no roads", "a.osm",
         osm(nodes + R"(<way id="7"><nd ref="1"/><nd ref="2"/><tag k="waterway" v="river"/></way>)"),
         "the extract holds no roads"},
        {"only a road that collapses", "a.osm",
         osm(R"(<node id="1" lat="50.0" lon="8.0"/><node id="2" lat="50.0" lon="8.000005"/>
                <way id="7"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>)"),
         "the extract holds no roads"},
        {"node without a position", "a.osm", osm(R"(<node id="1" lat="50.0" lon="8.0"/><node id="2"/>
                <way id="7"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>)"),
         "node 2 has no valid position"},
        {"position off the globe", "a.osm",
         osm(R"(<node id="1" lat="50.0" lon="8.0"/><node id="2" lat="91.0" lon="8.0"/>
                <way id="7"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>)"),
         "node 2 has no valid position"},
        {"cut off", "a.osm",
         osm(nodes + R"(<way id="7"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>)")
             .substr(0, 150),
         "cannot be read"},
        {"not XML", "a.osm", "PK\x03\x04 a zip file", "cannot be read"},
        {"not bzip2", "a.osm.bz2", osm(nodes), "cannot be read"},
        {"not PBF", "a.osm.pbf", osm(nodes), "cannot be read"},
        {"no such file", "", "", "cannot be read"},
        {"no known suffix", "a.txt", osm(nodes), "not an OpenStreetMap file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, since most of them reuse the name a.osm and one needs its
        // file to be absent.
        os::testing::TempFolder folder("osm-import");
        const std::string path = folder.hostOf(c.file.empty() ? "absent.osm" : c.file);
        if (!c.file.empty()) std::ofstream(path, std::ios::binary) << c.text;
        try {
            importOsm(path);
            // Reached when the import returns normally. It records the failure and lets the
            // remaining cases run. An exception of another type is not caught here and ends the
            // test as failed.
            ADD_FAILURE() << "imported";
        } catch (const OsmImportError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            // rfind with position 0 matches at the very start or not at all, so this asks whether
            // the message begins with the path.
            EXPECT_EQ(message.rfind(path, 0), 0u) << message;
        }
    }
    // An empty path has neither a suffix nor a file, and must give the same exception type as the
    // other cases.
    EXPECT_THROW(importOsm(""), OsmImportError);
}

TEST(OsmImport, CompressedAndBinaryExtractsGiveTheSameModel) {
    os::testing::TempFolder folder("osm-import");
    const std::string xml = folder.hostOf("hamlet.osm");
    std::ofstream(xml, std::ios::binary) << osm(kHamlet);
    // The model is compared as lines of text, so a mismatch shows up in readable form.
    const std::vector<std::string> expected = modelText(importOsm(xml));
    for (const char* name : {"hamlet.osm.bz2", "hamlet.osm.gz", "hamlet.osm.pbf"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.hostOf(name);
        {
            // libosmium picks the format of both ends from the file names. The inner block
            // destroys reader and writer before the import opens the converted file.
            osmium::io::Reader reader(xml);
            osmium::io::Writer writer(path);
            while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
            // Closing explicitly finishes the file and lets a write error surface as an exception
            // here, whereas the destructor would swallow it.
            writer.close();
            reader.close();
        }
        EXPECT_EQ(modelText(importOsm(path)), expected);
    }
}

// The extracts Debian ships: each street extract imports with named
// streets; the city boundary, which has no road, is refused.
TEST(OsmImport, DebianExtractsImportWithNamedStreets) {
    for (const char* path : testing::kStreetExtracts) {
        SCOPED_TRACE(path);
        // Ends the test at the first extract that is absent, so a machine without them reports a
        // failure rather than passing with nothing checked.
        ASSERT_TRUE(testing::extractInstalled(path));
        const Model model = importOsm(path);
        std::size_t named = 0;
        for (const Street& street : model.streets) {
            EXPECT_FALSE(street.roads.empty());
            // Not every street has to be named, but each extract must yield at least one that is.
            if (!street.name.empty()) ++named;
        }
        EXPECT_GT(named, 0u);
        for (const Road& road : model.roads) {
            // The rules the hand-written cases check on a few nodes, applied to real data: a road
            // keeps at least two nodes, each index points into the model, and neighbours differ
            // because merged nodes must not leave repeats.
            ASSERT_GE(road.nodes.size(), 2u);
            for (std::size_t i = 0; i < road.nodes.size(); ++i) {
                ASSERT_LT(road.nodes[i], model.nodes.size());
                if (i > 0) {
                    EXPECT_NE(road.nodes[i], road.nodes[i - 1]);
                }
            }
        }
    }
    ASSERT_TRUE(testing::extractInstalled(testing::kBoundaryExtract));
    try {
        importOsm(testing::kBoundaryExtract);
        ADD_FAILURE() << "a boundary imported";
    } catch (const OsmImportError& error) {
        // The message matters as well as the type, since an unreadable file would throw the same
        // exception and look like the expected refusal.
        EXPECT_NE(std::string(error.what()).find("holds no roads"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace map::demo
