// The avoided-countries screens list the open atlas's countries by the
// codes the route calculation avoids: one per atlas file record that names
// a code, each code once, with the titles the record gives.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "map/atlas/AtlasGroups.h"
#include "map/formats/Map.h"
#include "screens/dialogs/route/AtlasCountries.h"

namespace screens {
namespace {

std::unique_ptr<map::MapDescription> atlasFile(const char16_t* code, const char16_t* englishTitle) {
    auto file = std::make_unique<map::AtlasEntryExt>();
    file->entry.name = os::String(code);
    if (englishTitle != nullptr) file->entry.titles.set(1033, os::String(englishTitle));
    return file;
}

TEST(AtlasCountries, EachCodeOnceWithItsTitles) {
    std::vector<std::unique_ptr<map::MapDescription>> files;
    files.push_back(atlasFile(u"DE", u"Germany"));
    // A file without a code names no country; a second file of a code adds
    // none.
    files.push_back(atlasFile(u"", u"Unnamed"));
    files.push_back(atlasFile(u"DE", u"Germany, east"));
    files.push_back(atlasFile(u"FR", nullptr));

    std::vector<CountryRecord> countries{{{}, os::String(u"stale")}};
    AtlasCountries::countriesOf(files, countries);
    ASSERT_EQ(countries.size(), 2u);
    EXPECT_EQ(countries[0].code, os::String(u"DE"));
    EXPECT_EQ(countries[0].names.find(1033), os::String(u"Germany"));
    EXPECT_EQ(countries[1].code, os::String(u"FR"));
    EXPECT_TRUE(countries[1].names.isEmpty());

    // No map open: no countries, and the installed source answers the same.
    AtlasCountries::countriesOf(static_cast<map::Map*>(nullptr), countries);
    EXPECT_TRUE(countries.empty());
    map::Map* previous = map::Map::currentMap();
    map::Map::setCurrentMap(nullptr);
    installAtlasCountries();
    ASSERT_NE(CountrySource::installed(), nullptr);
    countries.push_back({{}, os::String(u"stale")});
    CountrySource::installed()->countries(countries);
    EXPECT_TRUE(countries.empty());
    uninstallAtlasCountries();
    EXPECT_EQ(CountrySource::installed(), nullptr);
    map::Map::setCurrentMap(previous);
}

}  // namespace
}  // namespace screens
