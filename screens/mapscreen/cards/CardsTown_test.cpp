// The cards and their descriptions over the demo town, whose maps answer the
// object queries as the program's atlas does: the records the maps hand out
// become cards with the names and addresses the town was written with.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/testing/TempFolder.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ComposedText.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/cards/ObjectDescription.h"
#include "settings/Settings.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"

namespace screens {
namespace {

// The demo atlas of the town of seed 1, written once for the suite and
// opened as the program opens it.
class CardsOnTheTown : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        model_ = new map::demo::Model(map::demo::generateTown(1));
        folder_ = new os::testing::TempFolder("cards-town");
        const std::string atlasFolder = folder_->path() + "/atlas";
        // The objects are the classic map's; the other maps would only cost
        // time to write and index.
        std::vector<map::demo::AtlasFile> maps;
        maps.emplace_back(map::demo::classicMapFileName(0, model_->towns.size()),
                          map::demo::writeClassicMap(*model_, 0));
        map::demo::writeDemoAtlas(maps, atlasFolder);
        atlas_ = new map::demo::OpenedDemoAtlas(atlasFolder);
    }
    static void TearDownTestSuite() {
        delete atlas_;
        delete folder_;
        delete model_;
    }
    void SetUp() override {
        app::testing::freshSettings();
        map::Map::setCurrentMap(&atlas_->atlas());
    }
    void TearDown() override {
        map::Map::setCurrentMap(nullptr);
        app::testing::dropSettings();
    }

    static os::Point nodePoint(std::uint32_t node) {
        const map::demo::Node& n = model_->nodes[node];
        return {n.x, n.y};
    }

    static map::demo::Model* model_;
    static os::testing::TempFolder* folder_;
    static map::demo::OpenedDemoAtlas* atlas_;
};

map::demo::Model* CardsOnTheTown::model_ = nullptr;
os::testing::TempFolder* CardsOnTheTown::folder_ = nullptr;
map::demo::OpenedDemoAtlas* CardsOnTheTown::atlas_ = nullptr;

// The first points of interest of the town with a name and an address.
std::vector<const map::demo::Poi*> addressedPois(const map::demo::Model& model, std::size_t count) {
    std::vector<const map::demo::Poi*> out;
    for (const map::demo::Poi& poi : model.pois)
        if (!poi.name.empty() && poi.street && !poi.number.empty() && out.size() < count) out.push_back(&poi);
    return out;
}

os::String text(const std::u16string& s) {
    return os::String(s.c_str(), static_cast<std::uint32_t>(s.size()));
}

TEST_F(CardsOnTheTown, APointOfInterestsCardCarriesItsNameAndStreet) {
    const std::vector<const map::demo::Poi*> pois = addressedPois(*model_, 3);
    ASSERT_EQ(pois.size(), 3u);
    for (const map::demo::Poi* poi : pois) {
        const os::Point at = nodePoint(poi->node);
        const os::String street = text(model_->streets[*poi->street].name.en);
        SCOPED_TRACE(os::testing::toUtf8(text(poi->name.en)));

        ObjectCard card;
        settings::Settings::instance().MapLanguage.set(map::demo::kEnglish);
        ASSERT_TRUE(ObjectCard::fromMapObject(5, at, 0, 0, 0, os::String(), false, card));
        EXPECT_EQ(card.name, text(poi->name.en));
        EXPECT_EQ(card.street, street);
        EXPECT_FALSE(card.address.isEmpty());
        EXPECT_EQ(card.position, at);
        EXPECT_NE(card.flags & ObjectCard::kMapCodeKnown, 0);

        // The card of the name asked for, in the map language asked for.
        settings::Settings::instance().MapLanguage.set(map::demo::kGerman);
        ObjectCard german;
        ASSERT_TRUE(ObjectCard::fromMapObject(5, at, 0, 0, 0, text(poi->name.de), false, german));
        EXPECT_EQ(german.name, text(poi->name.de));
        EXPECT_FALSE(ObjectCard::fromMapObject(5, at, 0, 0, 0, os::String(u"No such name"), false, german));
    }
}

TEST_F(CardsOnTheTown, DescriptionsNameThePointAndItsAddress) {
    const std::vector<const map::demo::Poi*> pois = addressedPois(*model_, 3);
    ASSERT_EQ(pois.size(), 3u);
    settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
    for (const map::demo::Poi* poi : pois) {
        const os::Point at = nodePoint(poi->node);
        const os::String street = text(model_->streets[*poi->street].name.en);
        SCOPED_TRACE(os::testing::toUtf8(text(poi->name.en)));

        // The object itself, by its name.
        os::String out;
        std::int32_t type = -1;
        ObjectDescription::describe(out, &CardMapQueries::current(), at.x, at.y, 5, 4, -1,
                                    ObjectDescription::kModeName, os::String(u"fallback"), &type);
        EXPECT_EQ(out, text(poi->name.en));
        EXPECT_NE(type, -1);

        // The best-ranked name near it is the house number's address, street
        // first as the setting asks.
        ObjectDescription::nameNear(out, &CardMapQueries::current(), at.x, at.y);
        const os::String expectStart = street.concat(os::String(u", ")).concat(text(poi->number));
        EXPECT_TRUE(out.startsWith(expectStart)) << os::testing::toUtf8(out);
    }
}

// The whole demo atlas the program installs (the classic, routing and
// drawing maps and the earth texture), current as the program makes it: a
// tap on the town must find the point of interest there, whichever map
// answers first.
class CardsOnTheDemoAtlas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        model_ = new map::demo::Model(map::demo::generateTown(1));
        folder_ = new os::testing::TempFolder("cards-demo-atlas");
        map::demo::writeDemoAtlas(map::demo::demoAtlasMaps(*model_, 1), folder_->path() + "/atlas");
        atlas_ = new map::demo::OpenedDemoAtlas(folder_->path() + "/atlas");
    }
    static void TearDownTestSuite() {
        delete atlas_;
        delete folder_;
        delete model_;
    }
    void SetUp() override {
        app::testing::freshSettings();
        settings::Settings::instance().MapLanguage.set(map::demo::kEnglish);
        map::Map::setCurrentMap(&atlas_->atlas());
    }
    void TearDown() override {
        map::Map::setCurrentMap(nullptr);
        app::testing::dropSettings();
    }

    static map::demo::Model* model_;
    static os::testing::TempFolder* folder_;
    static map::demo::OpenedDemoAtlas* atlas_;
};

map::demo::Model* CardsOnTheDemoAtlas::model_ = nullptr;
os::testing::TempFolder* CardsOnTheDemoAtlas::folder_ = nullptr;
map::demo::OpenedDemoAtlas* CardsOnTheDemoAtlas::atlas_ = nullptr;

TEST_F(CardsOnTheDemoAtlas, ATapFindsThePointOfInterestThere) {
    const std::vector<const map::demo::Poi*> pois = addressedPois(*model_, 3);
    ASSERT_EQ(pois.size(), 3u);
    // The level ranges the map screen asks with: one level, a range, every
    // map, and the most detailed maps first.
    const struct {
        std::uint32_t low, high;
        std::int32_t mode;
    } asks[] = {{0, 0, 0}, {4, 4, 0}, {0, 8, 0}, {0, 0, 1}, {0, 0, 2}};
    for (const map::demo::Poi* poi : pois) {
        const map::demo::Node& node = model_->nodes[poi->node];
        const os::Point at{node.x, node.y};
        const os::String name = text(poi->name.en);
        SCOPED_TRACE(os::testing::toUtf8(name));
        // Every type, and the point's own type as a tap on its icon asks.
        map::ObjectTypeSet every;
        every.setAll();
        map::ObjectTypeSet own;
        own.add(0, static_cast<std::uint16_t>(map::demo::poiCategoryType(poi->category).typeCode), 0);
        const struct {
            map::ObjectTypeSet* types;
            const char* what;
        } selections[] = {{nullptr, "no selection"}, {&every, "every type"}, {&own, "its own type"}};
        for (const auto& ask : asks)
            for (const auto& selection : selections) {
                SCOPED_TRACE(::testing::Message() << "levels " << ask.low << "-" << ask.high << " mode "
                                                  << ask.mode << ", " << selection.what);
                NearQuery query;
                query.lowLevel = ask.low;
                query.highLevel = ask.high;
                query.mode = ask.mode;
                query.point = at;
                query.radius = 30;
                query.types = selection.types;
                std::unique_ptr<ObjectList> near = CardMapQueries::current().objectsNear(query);
                ASSERT_NE(near, nullptr);
                bool found = false;
                map::ObjectInfo info;
                for (std::uint32_t i = 0; i < near->count() && !found; ++i)
                    found = near->read(i, info, 0xFFFFFFFFu) && info.name == name;
                EXPECT_TRUE(found);
            }

        os::String out;
        std::int32_t type = -1;
        ObjectDescription::describe(out, &CardMapQueries::current(), at.x, at.y, 5, 4, -1,
                                    ObjectDescription::kModeName, os::String(u"fallback"), &type);
        EXPECT_EQ(out, name);
        EXPECT_NE(type, -1);
    }
}

// A house is found as an address point by its number, and nothing around
// it counts as a settlement, which would put a town's weather on it.
TEST_F(CardsOnTheDemoAtlas, AHouseIsAnAddressPointNotASettlement) {
    std::size_t checked = 0;
    for (const map::demo::Building& building : model_->buildings) {
        if (!building.street || building.number.empty() || checked == 3) continue;
        ++checked;
        std::int64_t x = 0, y = 0;
        for (std::uint32_t n : building.outline) {
            x += model_->nodes[n].x;
            y += model_->nodes[n].y;
        }
        const auto count = static_cast<std::int64_t>(building.outline.size());
        NearQuery query;
        query.mode = 1;
        query.point = os::Point{static_cast<std::int32_t>(x / count), static_cast<std::int32_t>(y / count)};
        query.radius = 15;
        SCOPED_TRACE(os::testing::toUtf8(text(building.number)));
        std::unique_ptr<ObjectList> near = CardMapQueries::current().objectsNear(query);
        ASSERT_NE(near, nullptr);
        bool found = false;
        for (std::uint32_t i = 0; i < near->count(); ++i) {
            map::ObjectInfo info;
            if (!near->read(i, info, 0xFFFFFFFFu) || info.kind != 0) continue;
            const auto type = static_cast<std::uint16_t>(info.typeCode);
            EXPECT_FALSE(type >= 0x100 && type <= 0x1100 && (type & 0xFF) == 0)
                << "settlement type " << std::hex << type;
            found = found || (info.name == text(building.number) && type == ObjectCard::kAddressPointType);
        }
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(checked, 3u);
}

}  // namespace
}  // namespace screens
