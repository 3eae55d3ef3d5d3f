/*
 * Exports models and reads the files back in two ways: with libosmium into Contents, to check ids,
 * tags and references, and with importOsm, to compare whole models as text. crossing builds a
 * small model by hand whose counts can be worked out on paper, while generateTown and an installed
 * extract give other input. The failure cases damage that small model one index at a time and
 * expect an exception and an empty folder.
 */
#include "tools/demoatlas/OsmExport.h"

#include <gtest/gtest.h>
#include <osmium/handler.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>
#include <osmium/visitor.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/TempFolder.h"
#include "tools/demoatlas/OsmImport.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/testing/DebianExtracts.h"
#include "tools/demoatlas/testing/ModelText.h"

namespace map::demo {
namespace {

using testing::modelText;

// What a file holds, as libosmium reads it.
struct Contents : osmium::handler::Handler {
    // Keyed by id, so two files compare equal only if they number their objects alike.
    std::map<std::int64_t, std::map<std::string, std::string>> nodes, ways, relations;
    std::map<std::int64_t, std::vector<std::int64_t>> wayNodes;
    // The members of all relations in one list, in file order, each as a type letter and an id.
    std::vector<std::pair<char, std::int64_t>> members;
    // Counts of the raw tags. The maps fold a key given twice in one object into one entry; the
    // counts would still show it.
    std::size_t nodeTags = 0, wayTags = 0, relationTags = 0;

    // Copies the strings, because the tag list lies in a reader buffer that does not outlast the
    // pass.
    static std::map<std::string, std::string> tags(const osmium::TagList& list) {
        std::map<std::string, std::string> result;
        for (const osmium::Tag& tag : list) result[tag.key()] = tag.value();
        return result;
    }
    void node(const osmium::Node& node) {
        nodes[node.id()] = tags(node.tags());
        nodeTags += node.tags().size();
    }
    void way(const osmium::Way& way) {
        ways[way.id()] = tags(way.tags());
        wayTags += way.tags().size();
        // A way without nodes leaves no entry in wayNodes, so at() for it would throw and fail the
        // test.
        for (const osmium::NodeRef& ref : way.nodes()) wayNodes[way.id()].push_back(ref.ref());
    }
    void relation(const osmium::Relation& relation) {
        relations[relation.id()] = tags(relation.tags());
        relationTags += relation.tags().size();
        for (const osmium::RelationMember& member : relation.members())
            members.emplace_back(osmium::item_type_to_char(member.type()), member.ref());
    }
};

// libosmium takes the format from the file name, .osm for XML and .osm.pbf for PBF. close throws
// read errors that the reader's destructor would drop.
Contents readBack(const std::string& path) {
    Contents contents;
    osmium::io::Reader reader(path);
    osmium::apply(reader, contents);
    reader.close();
    return contents;
}

void expectEveryReferenceResolves(const Contents& contents) {
    for (const auto& [way, nodes] : contents.wayNodes)
        for (std::int64_t node : nodes)
            EXPECT_TRUE(contents.nodes.count(node)) << "way " << way << " node " << node;
    // Members other than nodes are looked up among the ways, which fits the from, via and to
    // members that the export writes.
    for (const auto& [type, ref] : contents.members)
        EXPECT_TRUE(type == 'n' ? contents.nodes.count(ref) : contents.ways.count(ref)) << type << ref;
}

// Binary mode leaves line ends as they are, so two files can be compared byte for byte.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A crossing of four roads west, east, north and south of node 1, a
// roundabout, and one of everything else; two points of interest share a
// node, one stands on an interpolation's end, and two interpolations share
// an end of one number.
Model crossing() {
    Model model;
    // About 8 degrees east and 50 degrees north. d is 5120 units, about 0.00086 degrees, or some
    // 95 metres from north to south.
    const std::int32_t x0 = 372827 * 128, y0 = 2330169 * 128, d = 40 * 128;
    // Returns the index in model.nodes, counted from 0; the node's id in the file is one more.
    auto add = [&](std::int32_t i, std::int32_t j) {
        model.nodes.push_back(Node{x0 + i * d, y0 + j * d});
        return static_cast<std::uint32_t>(model.nodes.size() - 1);
    };
    // The indexes follow the order of these calls: n0 is 0, b0 is 8, i0 is 12, p0 is 15 and w1,
    // the last, is 21. A node added here shifts the numbers that the tests expect.
    const std::uint32_t n0 = add(0, 0), n1 = add(1, 0), n2 = add(2, 0), n3 = add(1, 1), n4 = add(1, -1);
    const std::uint32_t r0 = add(3, 3), r1 = add(4, 3), r2 = add(4, 4);
    const std::uint32_t b0 = add(5, 0), b1 = add(6, 0), b2 = add(6, 1), b3 = add(5, 1);
    const std::uint32_t i0 = add(0, 2), i1 = add(2, 2), i2 = add(4, 2);
    const std::uint32_t p0 = add(3, 0);
    const std::uint32_t a0 = add(0, 5), a1 = add(2, 5), a2 = add(2, 7), a3 = add(0, 7);
    const std::uint32_t w0 = add(-1, -3), w1 = add(5, -3);

    model.towns.push_back(Town{.name = {u"Musterstadt", u"Sample Town"},
                               .centre = model.nodes[n1],
                               .min = model.nodes[w0],
                               .max = model.nodes[a2]});
    model.roads.push_back(Road{.nodes = {n0, n1, n2},
                               .kind = RoadKind::Residential,
                               .name = {u"Hauptstraße", u"Main Street"},
                               .ref = {},
                               .street = 0});
    // Without an English name the export writes name:de and no plain name.
    model.roads.push_back(Road{.nodes = {n3, n1},
                               .kind = RoadKind::Primary,
                               .name = {u"Nordweg", u""},
                               .ref = {},
                               .oneWay = true,
                               .bridge = true,
                               .street = 1});
    // A motorway that is not one-way, to bring out the explicit oneway=no.
    model.roads.push_back(Road{
        .nodes = {n1, n4}, .kind = RoadKind::Motorway, .name = {}, .ref = {}, .tunnel = true, .street = {}});
    // The ring repeats r0 in the road itself, since the export closes outlines but not roads.
    model.roads.push_back(Road{.nodes = {r0, r1, r2, r0},
                               .kind = RoadKind::Secondary,
                               .name = {},
                               .ref = {},
                               .oneWay = true,
                               .roundabout = true,
                               .street = {}});
    model.streets.push_back(Street{.name = {u"Hauptstraße", u"Main Street"}, .roads = {0}});
    model.streets.push_back(Street{.name = {u"Nordweg", u""}, .roads = {1}});
    model.restrictions.push_back(Restriction{.kind = Restriction::Kind::No, .from = 0, .via = n1, .to = 1});
    model.restrictions.push_back(Restriction{.kind = Restriction::Kind::Only, .from = 1, .via = n1, .to = 2});
    model.buildings.push_back(
        Building{.outline = {b0, b1, b2, b3}, .heightMetres = 12.5f, .street = 0, .number = u"3a"});
    model.interpolations.push_back(Interpolation{
        .nodes = {i0, i1}, .street = 0, .first = 1, .last = 9, .scheme = Interpolation::Scheme::Odd});
    model.interpolations.push_back(Interpolation{
        .nodes = {i1, i2}, .street = 0, .first = 9, .last = 19, .scheme = Interpolation::Scheme::Odd});
    // The café takes p0. The bank's tags differ, so they go on node 23, the first after the
    // model's 22. The museum below takes i0 and pushes number 1 of the first interpolation to
    // another extra node, 24.
    model.pois.push_back(Poi{.node = p0,
                             .category = PoiCategory::Cafe,
                             .name = {u"Café Linde", u"Linden Café"},
                             .street = 0,
                             .number = u"4"});
    model.pois.push_back(
        Poi{.node = p0, .category = PoiCategory::Bank, .name = {}, .street = {}, .number = {}});
    model.pois.push_back(
        Poi{.node = i0, .category = PoiCategory::Museum, .name = {}, .street = {}, .number = {}});
    model.areas.push_back(
        Area{.kind = Area::Kind::Park, .outline = {a0, a1, a2}, .name = {u"Stadtpark", u"City Park"}});
    model.areas.push_back(Area{.kind = Area::Kind::Water, .outline = {a0, a2, a3}, .name = {}});
    model.waterways.push_back(Waterway{.nodes = {w0, w1}, .name = {u"Mühlbach", u"Mill Brook"}});
    return model;
}

TEST(OsmExport, WritesEveryThingOfTheModelAndNothingElse) {
    const Model model = crossing();
    os::testing::TempFolder folder("osm-export");
    const std::string path = folder.hostOf("town.osm");
    writeOsmXml(model, path);
    const Contents contents = readBack(path);

    // The model's 22 nodes, one more for the second point of interest on a
    // node and one for the interpolation end under a point of interest, and
    // the town's place.
    EXPECT_EQ(contents.nodes.size(), model.nodes.size() + 3);
    // Roads, building, interpolations, areas and waterway, in the order that gives the ids 1 to 10
    // used below.
    EXPECT_EQ(contents.ways.size(), 4u + 1 + 2 + 2 + 1);
    EXPECT_EQ(contents.relations.size(), 2u);
    // Points of interest 6 + 1 + 1, interpolation ends 3 x 2, the place 4.
    EXPECT_EQ(contents.nodeTags, 18u);
    // Roads 4 + 4 + 3 + 3, the building 4, interpolations 2, areas 4 + 1,
    // the waterway 4.
    EXPECT_EQ(contents.wayTags, 29u);
    // The tags type and restriction on each of the two relations.
    EXPECT_EQ(contents.relationTags, 4u);
    expectEveryReferenceResolves(contents);

    using TagMap = std::map<std::string, std::string>;
    EXPECT_EQ(contents.ways.at(1), (TagMap{{"highway", "residential"},
                                           {"name", "Hauptstraße"},
                                           {"name:de", "Hauptstraße"},
                                           {"name:en", "Main Street"}}));
    EXPECT_EQ(contents.ways.at(2),
              (TagMap{{"highway", "primary"}, {"name:de", "Nordweg"}, {"oneway", "yes"}, {"bridge", "yes"}}));
    EXPECT_EQ(contents.ways.at(3), (TagMap{{"highway", "motorway"}, {"oneway", "no"}, {"tunnel", "yes"}}));
    EXPECT_EQ(contents.ways.at(4),
              (TagMap{{"highway", "secondary"}, {"oneway", "yes"}, {"junction", "roundabout"}}));
    EXPECT_EQ(contents.ways.at(5), (TagMap{{"building", "yes"},
                                           {"height", "12.5"},
                                           {"addr:street", "Hauptstraße"},
                                           {"addr:housenumber", "3a"}}));
    // The outline lists four nodes once each; the way repeats the first as its fifth reference.
    EXPECT_EQ(contents.wayNodes.at(5).front(), contents.wayNodes.at(5).back());
    // The interpolations share the end numbered 9.
    EXPECT_EQ(contents.wayNodes.at(6).back(), contents.wayNodes.at(7).front());
    // Number 9 sits on the model node i1, as both interpolations ask for the same tags there.
    // Number 1 sits on the extra node, because the museum already holds i0.
    EXPECT_EQ(contents.nodes.at(contents.wayNodes.at(6).back()).at("addr:housenumber"), "9");
    EXPECT_EQ(contents.nodes.at(contents.wayNodes.at(6).front()).at("addr:housenumber"), "1");
    // From n0 east to n1 and then north to n3 is +90 degrees, a left turn. From n3 south to n1 and
    // on to n4 is 0 degrees, straight on.
    EXPECT_EQ(contents.relations.at(1).at("restriction"), "no_left_turn");
    EXPECT_EQ(contents.relations.at(2).at("restriction"), "only_straight_on");

    // One model, one file.
    const std::string again = folder.hostOf("again.osm");
    // Equality down to the byte holds as long as nothing that changes between runs, such as the
    // time, goes into the file.
    writeOsmXml(model, again);
    EXPECT_EQ(fileText(again), fileText(path));
}

TEST(OsmExport, ImportingTheExportGivesTheModelBack) {
    os::testing::TempFolder folder("osm-export");
    {
        const Model model = crossing();
        writeOsmXml(model, folder.hostOf("crossing.osm"));
        // Comparing the models as text shows in a failure which entries differ.
        EXPECT_EQ(modelText(importOsm(folder.hostOf("crossing.osm"))), modelText(model));
    }
    // The generated town: every way and relation of the model, every
    // reference resolved, and the town back.
    {
        const Model town = generateTown(7);
        const std::string path = folder.hostOf("town.osm");
        writeOsmXml(town, path);
        const Contents contents = readBack(path);
        EXPECT_EQ(contents.ways.size(), town.roads.size() + town.buildings.size() +
                                            town.interpolations.size() + town.areas.size() +
                                            town.waterways.size());
        EXPECT_EQ(contents.relations.size(), town.restrictions.size());
        // Only a lower bound: tags that meet on one node add extra nodes, and this test does not
        // work out how many.
        EXPECT_GE(contents.nodes.size(), town.nodes.size() + town.towns.size());
        expectEveryReferenceResolves(contents);
        EXPECT_EQ(modelText(importOsm(path)), modelText(town));
    }
    // A real extract, once through the import, comes back the same.
    const std::string extract = testing::kStreetExtracts[0];
    // ASSERT ends the test here, before an import of an extract that is not installed.
    ASSERT_TRUE(testing::extractInstalled(extract));
    const Model model = importOsm(extract);
    // Fails only when all three are empty, in which case the round trip would show little.
    ASSERT_FALSE(model.restrictions.empty() && model.pois.empty() && model.buildings.empty());
    writeOsmXml(model, folder.hostOf("oakland.osm"));
    std::vector<std::string> expected = modelText(model);
    std::vector<std::string> back = modelText(importOsm(folder.hostOf("oakland.osm")));
    // The town is named after the file when the extract names no place.
    ASSERT_FALSE(expected.empty());
    // front() needs an element, so an empty result has to stop the test first.
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(expected.front(), "town de=West-Oakland en=West-Oakland");
    // The copy has another file name than the extract, so finding the same town line in it shows
    // that the name travelled in the exported place node.
    EXPECT_EQ(back, expected);
}

// The PBF file holds what the XML file holds, and imports as the model.
TEST(OsmExport, PbfHoldsWhatTheXmlHolds) {
    os::testing::TempFolder folder("osm-export");
    // Both rounds use the same file names, so the second also exports over files that already
    // exist.
    for (const Model& model : {crossing(), generateTown(7)}) {
        const std::string xml = folder.hostOf("town.osm"), pbf = folder.hostOf("town.osm.pbf");
        writeOsmXml(model, xml);
        writeOsmPbf(model, pbf);
        // A successful export has renamed its temporary file, so none may remain.
        ASSERT_FALSE(std::filesystem::exists(pbf + ".part"));
        const Contents fromXml = readBack(xml), fromPbf = readBack(pbf);
        // Contents keeps no positions, so these lines compare ids, tags and references; the import
        // below compares the models.
        EXPECT_EQ(fromPbf.nodes, fromXml.nodes);
        EXPECT_EQ(fromPbf.ways, fromXml.ways);
        EXPECT_EQ(fromPbf.wayNodes, fromXml.wayNodes);
        EXPECT_EQ(fromPbf.relations, fromXml.relations);
        EXPECT_EQ(fromPbf.members, fromXml.members);
        EXPECT_EQ(modelText(importOsm(pbf)), modelText(model));
    }
    // No file can be opened in a folder that does not exist. The error from libosmium has to
    // arrive as an OsmExportError, like one found in the model.
    EXPECT_THROW(writeOsmPbf(crossing(), folder.hostOf("no/such/folder/town.osm.pbf")), OsmExportError);
    EXPECT_FALSE(std::filesystem::exists(folder.hostOf("no/such/folder/town.osm.pbf.part")));
}

TEST(OsmExport, AnInconsistentModelLeavesNoFile) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*damage)(Model&);
    };
    // crossing has 22 nodes, 4 roads and 2 streets, so the indexes 22, 4 and 2 are the first past
    // the end and try the limit itself, while 99 lies well beyond it.
    const Case cases[] = {
        {"road node", [](Model& model) { model.roads[2].nodes.push_back(99); }},
        {"restriction road", [](Model& model) { model.restrictions[0].to = 4; }},
        {"building street", [](Model& model) { model.buildings[0].street = 2; }},
        {"poi node", [](Model& model) { model.pois[1].node = 22; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model and a new folder for each case: damage does not add up, and a file left by
        // one case cannot be mistaken for another's.
        Model model = crossing();
        c.damage(model);
        os::testing::TempFolder folder("osm-export");
        EXPECT_THROW(writeOsmXml(model, folder.hostOf("town.osm")), OsmExportError);
        // An empty folder means neither the file nor its .part, although the temporary file was
        // already open when the bad index was found.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
    os::testing::TempFolder folder("osm-export");
    EXPECT_THROW(writeOsmXml(crossing(), folder.hostOf("no/such/folder/town.osm")), OsmExportError);
    // The failed export must not create the missing folders either.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace map::demo
