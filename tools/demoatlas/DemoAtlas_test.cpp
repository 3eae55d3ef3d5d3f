// The demo atlas made from a hand-made town, opened as the program opens it:
// what the atlas answers, one output per model, and runs that fail leave no
// file behind.
#include "tools/demoatlas/DemoAtlas.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/testing/TempFolder.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/OsmImport.h"
#include "tools/demoatlas/SmallTownModel.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownTmc.h"
#include "tools/demoatlas/testing/DebianExtracts.h"

namespace map::demo {
namespace {

namespace fs = std::filesystem;
using demo::testing::kSmallTownUnit;
using demo::testing::smallTownModel;

std::map<std::string, std::string> filesOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::set<std::u16string> houseNumbersOfMainStreet(const Model& model, std::uint32_t town) {
    std::set<std::u16string> out;
    for (const Building& b : model.buildings)
        if (b.town == town && b.street == 2 * town) out.insert(b.number);
    for (const Interpolation& i : model.interpolations)
        if (i.town == town)
            for (const InterpolatedNumber& n : interpolatedNumbers(model, i)) out.insert(n.number);
    return out;
}

// The maps of a model and seed, made once: the earth takes its time.
const std::vector<AtlasFile>& mapsOf(const Model& model, std::uint32_t seed) {
    static std::map<std::pair<std::size_t, std::uint32_t>, std::vector<AtlasFile>> made;
    auto [it, added] = made.try_emplace({model.towns.size(), seed});
    if (added) it->second = demoAtlasMaps(model, seed);
    return it->second;
}

class DemoAtlasTest : public ::testing::Test {
protected:
    std::string make(const Model& model, const std::string& name, std::uint32_t seed = 7) {
        const std::string out = folder_.hostOf(name);
        makeDemoAtlas(model, mapsOf(model, seed), {}, out);
        return out;
    }

    os::testing::TempFolder folder_{"demoatlas"};
};

// A town and a region of three, each read back: the map count, the bounds
// around every town, both languages, a street by its name in each language
// with its house numbers (buildings and interpolated), and a point of
// interest of every category near every centre.
TEST_F(DemoAtlasTest, TheAtlasAnswersWhatTheModelHolds) {
    for (std::uint32_t towns : {1u, 3u}) {
        SCOPED_TRACE(towns);
        const Model model = smallTownModel(towns);
        const std::string out = make(model, "atlas" + std::to_string(towns));
        std::vector<std::string> expected;
        for (std::uint32_t t = 0; t < towns; ++t) {
            expected.push_back(classicMapFileName(t, towns));
            expected.push_back(routingMapFileName(t, towns));
            expected.push_back(drawingMapFileName(t, towns));
            expected.push_back(modelMapFileName(t, towns));
        }
        expected.push_back("Index.078.yti");
        expected.push_back(kEarthTextureFile);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(out), expected);

        const AtlasReadBack r = readBackDemoAtlas(model, out, 4 * towns + 1);
        EXPECT_TRUE(r.problems.empty()) << r.problems.front();
        EXPECT_EQ(r.mapCount, 4 * towns + 1);
        EXPECT_NE(std::find(r.languages.begin(), r.languages.end(), kGerman), r.languages.end());
        EXPECT_NE(std::find(r.languages.begin(), r.languages.end(), kEnglish), r.languages.end());
        ASSERT_EQ(r.towns.size(), towns);
        // The atlas routes from the first town's centre to its farthest road
        // (these towns share no border).
        EXPECT_TRUE(r.route.found);
        EXPECT_GT(r.route.cost, 0);
        // The atlas loads the routing graph from its index, each town's
        // routing map in the town's slot.
        std::vector<std::int32_t> slots;
        for (std::uint32_t t = 0; t < towns; ++t) slots.push_back(static_cast<std::int32_t>(t));
        EXPECT_EQ(r.graphSlots, slots);
        EXPECT_EQ(r.route.from[0], model.towns[0].centre.x);
        std::set<std::uint32_t> everyCategory;
        for (int c = 0; c < kPoiCategoryCount; ++c)
            everyCategory.insert(poiCategoryType(static_cast<PoiCategory>(c)).typeCode);
        for (std::uint32_t t = 0; t < towns; ++t) {
            SCOPED_TRACE(t);
            const Town& town = model.towns[t];
            EXPECT_LE(r.bounds[0], town.min.x);
            EXPECT_LE(r.bounds[1], town.min.y);
            EXPECT_GE(r.bounds[2], town.max.x);
            EXPECT_GE(r.bounds[3], town.max.y);
            // The town's own maps hold the town and no more than a stored
            // unit beyond it.
            const std::int32_t* b = r.towns[t].bounds;
            EXPECT_TRUE(b[0] <= town.min.x && b[0] >= town.min.x - kSmallTownUnit) << b[0];
            EXPECT_TRUE(b[1] <= town.min.y && b[1] >= town.min.y - kSmallTownUnit) << b[1];
            EXPECT_TRUE(b[2] >= town.max.x && b[2] <= town.max.x + kSmallTownUnit) << b[2];
            EXPECT_TRUE(b[3] >= town.max.y && b[3] <= town.max.y + kSmallTownUnit) << b[3];
            const Street& street = model.streets[2 * t];
            EXPECT_EQ(r.towns[t].streetDe, street.name.de);
            EXPECT_EQ(r.towns[t].streetEn, street.name.en);
            const std::set<std::u16string> listed(r.towns[t].houseNumbers.begin(),
                                                  r.towns[t].houseNumbers.end());
            EXPECT_EQ(listed, (std::set<std::u16string>{u"1", u"2", u"3", u"4", u"5", u"6", u"8", u"10"}));
            EXPECT_EQ(listed, houseNumbersOfMainStreet(model, t));
            // The address search reaches the street through the index by
            // the first letters of its German name, and lists the same.
            EXPECT_EQ(r.towns[t].typedPrefix, street.name.de.substr(0, 4));
            EXPECT_EQ(std::set<std::u16string>(r.towns[t].indexedHouseNumbers.begin(),
                                               r.towns[t].indexedHouseNumbers.end()),
                      listed);
            EXPECT_EQ(r.towns[t].poiTypesNearCentre, everyCategory);
            std::set<std::u16string> de, en;
            for (const Poi& p : model.pois) {
                if (p.town != t) continue;
                de.insert(p.name.de);
                en.insert(p.name.en);
            }
            EXPECT_EQ(r.towns[t].poiNamesDe, de);
            EXPECT_EQ(r.towns[t].poiNamesEn, en);
            // The lane's south end: the main street both ways, the lane out.
            EXPECT_EQ(r.towns[t].junction, model.roads[3 * t + 2].nodes[0]);
            EXPECT_EQ(r.towns[t].leaving.size(), 3u);
            EXPECT_EQ(r.towns[t].arriving.size(), 2u);
        }
    }
}

TEST_F(DemoAtlasTest, OneModelAndSeedGiveOneOutputFileByFile) {
    const Model model = smallTownModel(2);
    const std::map<std::string, std::string> first = filesOf(make(model, "first"));
    // Made anew, not taken from the first run.
    makeDemoAtlas(model, demoAtlasMaps(model, 7), {}, folder_.hostOf("second"));
    const std::map<std::string, std::string> second = filesOf(folder_.hostOf("second"));
    ASSERT_EQ(first.size(), 10u);
    for (const auto& [name, bytes] : first) {
        ASSERT_TRUE(second.count(name)) << name;
        EXPECT_TRUE(bytes == second.at(name)) << name;
    }
    // Another seed gives another earth.
    const std::map<std::string, std::string> other = filesOf(make(model, "other", 8));
    EXPECT_FALSE(other.at(kEarthTextureFile) == first.at(kEarthTextureFile));
}

// Whatever fails, the run ends with the reason and leaves the folder it was
// to write as it was: absent, or the earlier output untouched.
TEST_F(DemoAtlasTest, AFailedRunLeavesNoFiles) {
    const Model model = smallTownModel();
    Model renamed = model;
    renamed.streets[0].name.en = u"High Street 0";
    const struct {
        const char* name;
        std::function<void(std::vector<AtlasFile>&, std::vector<AtlasExport>&)> damage;
        const Model* checked;
        const char* reason;
    } cases[] = {
        {"a classic map cut short",
         [](std::vector<AtlasFile>& maps, std::vector<AtlasExport>&) { maps[0].bytes.resize(600); }, &model,
         "does not read back"},
        {"a street whose name is not the model's", [](std::vector<AtlasFile>&, std::vector<AtlasExport>&) {},
         &renamed, "no street named Hauptstraße 0 / High Street 0"},
        {"no map at all", [](std::vector<AtlasFile>& maps, std::vector<AtlasExport>&) { maps.clear(); },
         &model, "lists no map"},
        {"an export that fails",
         [](std::vector<AtlasFile>&, std::vector<AtlasExport>& exports) {
             exports.push_back({{"town.osm"}, [](const std::vector<std::string>&) {
                                    throw std::runtime_error("disk full");
                                }});
         },
         &model, "disk full"},
        {"an export that writes nothing",
         [](std::vector<AtlasFile>&, std::vector<AtlasExport>& exports) {
             exports.push_back({{"roads.edges", "turns.edges"}, [](const std::vector<std::string>& paths) {
                                    std::ofstream(paths[0]) << "# nodes";
                                }});
         },
         &model, "turns.edges was not written"},
    };
    const std::string earlier = make(model, "earlier");
    const std::map<std::string, std::string> before = filesOf(earlier);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& target : {folder_.hostOf("fresh"), earlier}) {
            std::vector<AtlasFile> maps = mapsOf(model, 7);
            std::vector<AtlasExport> exports;
            c.damage(maps, exports);
            try {
                makeDemoAtlas(*c.checked, maps, exports, target);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            }
            EXPECT_EQ(namesIn(folder_.path()), (std::vector<std::string>{"earlier"}));
        }
        EXPECT_TRUE(filesOf(earlier) == before);
    }
}

// Only an earlier atlas is replaced: a folder with other files in it, or a
// file in the folder's place, is refused and left as it was.
TEST_F(DemoAtlasTest, ARunReplacesNothingButAnEarlierAtlas) {
    const Model model = smallTownModel();
    fs::create_directories(folder_.hostOf("own/photos"));
    std::ofstream(folder_.hostOf("notes")) << "mine";
    for (const char* target : {"own", "notes"}) {
        SCOPED_TRACE(target);
        EXPECT_THROW(makeDemoAtlas(model, mapsOf(model, 7), {}, folder_.hostOf(target)), std::runtime_error);
        EXPECT_EQ(namesIn(folder_.path()), (std::vector<std::string>{"notes", "own"}));
    }
    EXPECT_EQ(namesIn(folder_.hostOf("own")), std::vector<std::string>{"photos"});
    const std::string earlier = make(model, "earlier");
    std::ofstream(folder_.hostOf("earlier/readme.txt")) << "mine";
    EXPECT_THROW(makeDemoAtlas(model, mapsOf(model, 7), {}, earlier), std::runtime_error);
    EXPECT_TRUE(fs::exists(folder_.hostOf("earlier/readme.txt")));
}

#ifdef ORVALIS_MAKE_DEMO_ATLAS
int runTool(const std::string& arguments) {
    const std::string command = std::string(ORVALIS_MAKE_DEMO_ATLAS) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool's own output from the generated town: one seed gives one output,
// file by file, and it holds what the program is to find in it.
TEST_F(DemoAtlasTest, TheToolWritesTheGeneratedTownTheSameForOneSeed) {
    ASSERT_EQ(runTool("--out " + folder_.hostOf("a") + " --seed 3"), 0);
    ASSERT_EQ(runTool("--out " + folder_.hostOf("b") + " --seed 3"), 0);
    ASSERT_EQ(runTool("--out " + folder_.hostOf("c") + " --seed 4"), 0);
    const std::map<std::string, std::string> a = filesOf(folder_.hostOf("a"));
    const std::map<std::string, std::string> b = filesOf(folder_.hostOf("b"));
    EXPECT_EQ(namesIn(folder_.hostOf("a")),
              (std::vector<std::string>{"Index.078.yti", "car_roads.edges", "car_shapes.edges",
                                        "car_turns.edges", "drawing.y3d", kEarthTextureFile, "models.y3d",
                                        "roads.edges", "roads.ym2", "town.osm", "town.ym2",
                                        "town_preview.png", "town_tmc.rds", "turns.edges"}));
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) EXPECT_TRUE(bytes == b.at(name)) << name;
    EXPECT_FALSE(filesOf(folder_.hostOf("c")).at("town.ym2") == a.at("town.ym2"));

    const Model model = generateTown(3);
    // The replay of the town's broadcast, for TMCDataPath.
    EXPECT_EQ(a.at("town_tmc.rds"), townTmcReplay(townTmc(model, buildRoadGraph(model))));
    const AtlasReadBack r = readBackDemoAtlas(model, folder_.hostOf("a"), 5);
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.towns.size(), 1u);
    const TownReadBack& town = r.towns[0];
    std::set<std::uint32_t> everyCategory;
    for (int c = 0; c < kPoiCategoryCount; ++c)
        everyCategory.insert(poiCategoryType(static_cast<PoiCategory>(c)).typeCode);
    EXPECT_EQ(town.poiTypesNearCentre, everyCategory);
    EXPECT_FALSE(town.streetDe.empty());
    EXPECT_FALSE(town.streetEn.empty());
    EXPECT_FALSE(town.leaving.empty());
    EXPECT_FALSE(town.arriving.empty());
    // The street asked for lists interpolated numbers beside its buildings'.
    std::set<std::u16string> buildings;
    for (const Building& building : model.buildings)
        if (building.street == town.street) buildings.insert(building.number);
    EXPECT_TRUE(std::any_of(town.houseNumbers.begin(), town.houseNumbers.end(),
                            [&](const std::u16string& n) { return !buildings.count(n); }));
    EXPECT_TRUE(std::any_of(town.houseNumbers.begin(), town.houseNumbers.end(),
                            [&](const std::u16string& n) { return buildings.count(n); }));
}

// Arguments the tool refuses end it with exit code 2 before it writes.
TEST_F(DemoAtlasTest, TheToolRefusesBadArguments) {
    const std::string out = folder_.hostOf("out");
    const struct {
        const char* name;
        std::string arguments;
    } cases[] = {
        {"no output folder", "--seed 3"},
        {"an unknown argument", "--out " + out + " --colour red"},
        {"a seed that is no number", "--out " + out + " --seed x1"},
        {"a size of 0", "--out " + out + " --size 0"},
        {"a region of more routing maps than an atlas takes", "--out " + out + " --size 13"},
        {"a flag without its value", "--out " + out + " --seed"},
        {"an extract and a region", "--out " + out + " --osm a.osm --size 2"},
    };
    for (const auto& c : cases) {
        const std::string command = std::string(ORVALIS_MAKE_DEMO_ATLAS) + " " + c.arguments + " 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.name;
    }
    EXPECT_FALSE(fs::exists(out));
    // A folder that cannot be made, or an extract that cannot be read, is
    // an error of the run.
    EXPECT_EQ(runTool("--out " + folder_.hostOf("missing/out")), 1);
    EXPECT_EQ(runTool("--out " + out + " --osm " + folder_.hostOf("missing.osm")), 1);
    EXPECT_EQ(namesIn(folder_.path()), std::vector<std::string>{});
}

// Damaged extracts given to the tool end its run with an error and leave
// nothing beside the extract: no atlas, no half-written folder.
TEST_F(DemoAtlasTest, DamagedExtractsEndTheRunAndLeaveNoFiles) {
    const char* const head = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n";
    const char* const twoNodes = "<node id='1' lat='50.1' lon='8.7'/><node id='2' lat='50.101' lon='8.7'/>\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a way naming a node that is not there",
         std::string(head) + twoNodes +
             "<way id='9'><nd ref='1'/><nd ref='3'/><tag k='highway' v='residential'/></way></osm>\n"},
        {"an empty way",
         std::string(head) + twoNodes + "<way id='9'><tag k='highway' v='residential'/></way></osm>\n"},
        {"no roads", std::string(head) + twoNodes +
                         "<way id='9'><nd ref='1'/><nd ref='2'/><tag k='waterway' v='river'/></way></osm>\n"},
        {"no XML", "this is not an extract"},
        {"cut short", std::string(head) + "<node id='1' lat='50.1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string extract = folder_.hostOf("damaged.osm");
        { std::ofstream(extract, std::ios::binary) << c.text; }
        EXPECT_EQ(runTool("--out " + folder_.hostOf("out") + " --osm " + extract), 1);
        EXPECT_EQ(namesIn(folder_.path()), std::vector<std::string>{"damaged.osm"});
        fs::remove(extract);
    }
}
#endif

// The street extracts Debian ships (osmnx's documentation) become atlases
// that answer for a street of the extract by its name, in both languages.
TEST_F(DemoAtlasTest, DebianStreetExtractsBecomeAtlasesThatFindTheirStreets) {
    int made = 0;
    for (const char* path : testing::kStreetExtracts) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(testing::extractInstalled(path));
        const Model model = importOsm(path);
        const std::string out = folder_.hostOf("extract" + std::to_string(++made));
        const AtlasReadBack r = makeDemoAtlas(model, demoAtlasMaps(model, 1), {}, out);
        ASSERT_TRUE(r.problems.empty()) << r.problems.front();
        EXPECT_EQ(r.mapCount, 5u);
        ASSERT_EQ(r.towns.size(), 1u);
        const Street& street = model.streets.at(r.towns[0].street);
        EXPECT_FALSE(street.name.de.empty());
        EXPECT_EQ(r.towns[0].streetDe, street.name.de);
        EXPECT_EQ(r.towns[0].streetEn, street.name.en);
    }
}

}  // namespace
}  // namespace map::demo
